// The master-server agent's server side, and the socket and utilities it shares with the
// server lists (GameAgentEnum.cpp). Both master servers default to this machine: the game
// announces itself to no outside host unless the player names one.

#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/LineRate.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/PlayerEntity.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

INDEX _socket = -1;
sockaddr_in *_sin = NULL;
sockaddr_in *_sinLocal = NULL;
sockaddr_in _sinFrom;
char *_szBuffer = NULL;
BOOL _bServer = FALSE;
BOOL _bInitialized = FALSE;
FLOAT _tmLastHeartbeat = 0.0f;
char _datetime[128] = "";

static INDEX SendDatagram(INDEX hSocket, const void *pvData, INDEX ctBytes, const sockaddr_in *psin)
{
  return INDEX(sendto(hSocket, pvData, size_t(ctBytes), 0, (const sockaddr *)psin, sizeof(sockaddr_in)));
}
GameAgentSendFunction ga_pfnSend = &SendDatagram;

static sockaddr_in _sinMaster;         // the storage behind _sin
static sockaddr_in _sinBound;          // the storage behind _sinLocal

static const char *GAME_VERSION = "1.10";
static const FLOAT HEARTBEAT_PERIOD = 150.0f;   // seconds between heartbeats
static const INDEX QUERIES_PER_PASS = 128;      // datagrams of the query port read in one pass
static const INDEX LEGACY_SPLIT = 4096;         // characters of player entries in one legacy datagram
static const INDEX GAMEAGENT_SPLIT = 2048;      // the same for a GameAgent players reply

// ---------------------------------------------------------------- shared helpers

std::mutex &GameAgent_Lock(void)
{
  static std::mutex mxAgent;
  return mxAgent;
}

// The time stamp of a log line; log lines come from the probe threads too.
const char *GameAgent_Stamp(void)
{
  static std::mutex mxStamp;
  static thread_local char strStamp[128];
  std::lock_guard<std::mutex> lg(mxStamp);
  DateTime(_datetime);
  memcpy(strStamp, _datetime, sizeof(strStamp));
  return strStamp;
}

SQUAD GameAgent_Milliseconds(void)
{
  return _pTimer->GetHighPrecisionTimer().tv_llValue / (_pTimer->tm_llCounterFrequency / 1000);
}

// A value the agent formats into a legacy reply: a backslash in it would end the pair early.
static CTString ReplyValue(const CTString &strValue)
{
  CTString str = strValue;
  for (char *pch = str.str_String; *pch != 0; pch++) {
    if (*pch == '\\') {
      *pch = '/';
    }
  }
  return str;
}

ULONG resolv(char *strHost)
{
  ULONG ulHost;
  if (NET_LookUpHost(strHost, &ulHost, 1) != 1) {
    return 0;
  }
  return htonl(ulHost);
}

void DateTime(char *strBuffer)
{
  time_t tNow = time(NULL);
  tm tmNow;
  localtime_r(&tNow, &tmNow);
  memset(strBuffer, 0, 21);
  strftime(strBuffer, 21, "%Y-%m-%d %H:%M:%S", &tmNow);
}

INDEX timeout(INDEX hSocket, INDEX iSeconds)
{
  pollfd pfd = {hSocket, POLLIN, 0};
  const int iResult = poll(&pfd, 1, iSeconds * 1000);
  return (iResult > 0 && (pfd.revents & POLLIN)) ? 0 : -1;
}

void _uninitWinsock(void)
{
  if (_socket >= 0) {
    close(_socket);
  }
  _socket = -1;
}

// A finished probe thread leaves the socket for the host's thread to close.
void GameAgent_CloseFinished(void)
{
  BOOL bFinished;
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    bFinished = _bProbeFinished;
    _bProbeFinished = FALSE;
  }
  if (bFinished) {
    _uninitWinsock();
  }
}

void _initializeWinsock(void)
{
  GameAgent_CloseFinished();
  if (_socket >= 0) {
    CPrintF("[%s] GameAgent: socket already created and binding\n", GameAgent_Stamp());
    return;
  }
  if (_szBuffer != NULL) {
    FreeMemory(_szBuffer);
  }
  _szBuffer = (char *)AllocMemory(2050);
  memset(_szBuffer, 0, 2050);

  // the master's address
  const CTString strMaster = ga_bMSLegacy ? ga_strMSLegacy : ga_strServer;
  ULONG ulMaster;
  if (NET_LookUpHost(strMaster, &ulMaster, 1) != 1) {
    CPrintF("[%s] Couldn't resolve GameAgent server %s.\n", GameAgent_Stamp(), (const char *)strMaster);
    return;
  }
  memset(&_sinMaster, 0, sizeof(_sinMaster));
  _sinMaster.sin_family = AF_INET;
  _sinMaster.sin_addr.s_addr = htonl(ulMaster);
  _sinMaster.sin_port = htons(ga_bMSLegacy ? 27900 : 9005);
  _sin = &_sinMaster;

  _socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (_socket < 0) {
    _socket = -1;
    CPrintF("[%s] Error creating GameAgent socket!\n", GameAgent_Stamp());
    return;
  }
  CPrintF("[%s] Creating GameAgent socket.\n", GameAgent_Stamp());

  if (_bServer) {
    memset(&_sinBound, 0, sizeof(_sinBound));
    _sinBound.sin_family = AF_INET;
    _sinBound.sin_addr.s_addr = htonl(INADDR_ANY);
    _sinBound.sin_port = htons(UWORD(_pShell->GetINDEX("net_iPort") + 1));
    _sinLocal = &_sinBound;
    // a query port that another program holds is not this server's: the agent neither answers
    // on it nor announces it, and the server runs on without the agent
    if (bind(_socket, (sockaddr *)_sinLocal, sizeof(sockaddr_in)) != 0) {
      CPrintF("[%s] Server: Couldn't bind GameAgent socket to port %hu (%s)!\n", GameAgent_Stamp(),
              ntohs(_sinBound.sin_port), strerror(errno));
      _uninitWinsock();
      return;
    }
    CPrintF("[%s] Server: Bind GameAgent socket.\n", GameAgent_Stamp());
  }

  const int iFlags = fcntl(_socket, F_GETFL);
  if (iFlags == -1 || fcntl(_socket, F_SETFL, iFlags | O_NONBLOCK) == -1) {
    CPrintF("[%s] Error setting socket to nonblocking!\n", GameAgent_Stamp());
    _uninitWinsock();
  }
}

INDEX _sendPacketTo(const char *strData, sockaddr_in *psin)
{
  return ga_pfnSend(_socket, strData, INDEX(strlen(strData)), psin);
}

INDEX _sendPacket(const char *strData)
{
  return _sendPacketTo(strData, _sin);
}

INDEX _sendPacketB(const char *strData)
{
  _initializeWinsock();
  return _sendPacketTo(strData, _sin);
}

INDEX _recvPacket(void)
{
  socklen_t slFrom = sizeof(_sinFrom);
  return INDEX(recvfrom(_socket, _szBuffer, 2048, 0, (sockaddr *)&_sinFrom, &slFrom));
}

void *_getSP(void)
{
  return _pNetwork->GetSessionProperties();
}

// One datagram of raw bytes; nothing goes out while the socket is closed or no master is known.
static void SendBytes(const char *pchData, INDEX ctBytes, const sockaddr_in *psin)
{
  if (_socket < 0 || psin == NULL) {
    return;
  }
  ga_pfnSend(_socket, pchData, ctBytes, psin);
}

// Bytes of the answers sent to the sender of the query handled now.
static SLONG _slAnswered = 0;

static void SendText(const CTString &str, const sockaddr_in *psin)
{
  const INDEX ctBytes = INDEX(strlen(str.str_String));
  SendBytes(str.str_String, ctBytes, psin);
  if (psin == &_sinFrom) {
    _slAnswered += ctBytes;
  }
}

// A heartbeat of the legacy protocol to the master, and its line: neither while the socket is
// closed (its set-up failed) or no master is known.
static void SendLegacyHeartbeat(const CTString &strPacket, const char *strTail)
{
  if (_socket < 0 || _sin == NULL) {
    return;
  }
  CPrintF("[%s] Send heartbeat - zelkorvremse%s\n", GameAgent_Stamp(), strTail);
  SendText(strPacket, _sin);
}

// ---------------------------------------------------------------- the game's values

static INDEX PlayersCount(void)
{
  return _pNetwork->nl_psrvServer->GetPlayersCount();
}

static INDEX MaxPlayers(void)
{
  return _pNetwork->nl_psesState->sst_ctMaxPlayers;
}

static CTString MapName(void)
{
  return _pNetwork->nl_wldGame.GetName();
}

static INDEX GameModeIndex(void)
{
  const UBYTE *pub = (const UBYTE *)_getSP() + 24;
  return INDEX(ULONG(pub[0]) | (ULONG(pub[1]) << 8) | (ULONG(pub[2]) << 16) | (ULONG(pub[3]) << 24));
}

static CTString GameModeName(void)
{
  return _getGameModeName(GameModeIndex());
}

CTString _getGameModeName(INDEX iGameMode)
{
  CShellSymbol *pss = _pShell->GetSymbol("GetGameTypeNameZV", TRUE);
  if (pss == NULL || pss->ss_pvValue == NULL) {
    return "";
  }
  CTString (*pfnName)(INDEX) = (CTString (*)(INDEX))pss->ss_pvValue;
  return pfnName(iGameMode);
}

static const char *DifficultyName(INDEX iDifficulty)
{
  switch (iDifficulty) {
  case -1: return "Tourist";
  case 0:  return "Easy";
  case 1:  return "Normal";
  case 2:  return "Hard";
  case 3:  return "Zelkor";
  case 4:  return "Mental";
  default: return "Normal";
  }
}

static UWORD QueryPort(void)
{
  return UWORD(_pShell->GetINDEX("net_iPort") + 1);
}

static CTString ShellText(const char *strName)
{
  return _pShell->GetString(strName);
}

static INDEX ShellNumber(const char *strName)
{
  return _pShell->GetINDEX(strName);
}

// ---------------------------------------------------------------- heartbeats

void _sendHeartbeat(INDEX iChallenge)
{
  CTString strPacket;
  if (ga_bMSLegacy) {
    strPacket.PrintF("\\heartbeat\\%hu\\gamename\\zelkorvremse", QueryPort());
    SendLegacyHeartbeat(strPacket, "");
  } else {
    strPacket.PrintF("0;challenge;%d;players;%d;maxplayers;%d;level;%s;gametype;%s;version;%s;product;%s",
                     iChallenge, PlayersCount(), MaxPlayers(), (const char *)MapName(),
                     (const char *)GameModeName(), GAME_VERSION, (const char *)ShellText("vrem_strGameName"));
    SendText(strPacket, _sin);
  }
  _tmLastHeartbeat = _pTimer->GetRealTimeTick();
}

static void SendStateChanged(void)
{
  if (ga_bMSLegacy) {
    CTString strPacket(0, "\\heartbeat\\%hu\\gamename\\zelkorvremse\\statechanged", QueryPort());
    SendLegacyHeartbeat(strPacket, "\\statechanged");
  } else {
    SendText("u", _sin);
  }
}

void GameAgent_ServerInit(void)
{
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _bServer = TRUE;
    _bInitialized = TRUE;
  }
  if (ga_bMSLegacy) {
    // told once the socket is set up, as the heartbeat goes, and not when it cannot go
    CTString strPacket(0, "\\heartbeat\\%hu\\gamename\\zelkorvremse", QueryPort());
    _initializeWinsock();
    SendLegacyHeartbeat(strPacket, "");
  } else {
    _initializeWinsock();
    SendText("q", _sin);
  }
}

// The flag a probe thread may clear.
static BOOL Initialized(void)
{
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  return _bInitialized;
}

void GameAgent_ServerStateChanged(void)
{
  if (!Initialized()) {
    return;
  }
  SendStateChanged();
}

void GameAgent_ServerEnd(void)
{
  if (!Initialized()) {
    return;
  }
  if (ga_bMSLegacy) {
    SendStateChanged();
  }
  _uninitWinsock();
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  _bInitialized = FALSE;
}

// ---------------------------------------------------------------- answers

// Bytes (or answers) that may be sent, refilled with time up to a second's worth; an answer is
// sent while some are left, and may leave a debt that later answers wait for.
struct ByteBudget {
  DOUBLE bb_dBytes;
  SQUAD bb_llWhen;
  BOOL bb_bStarted;
};

static BOOL HasBytesLeft(ByteBudget &bb, DOUBLE dPerSecond, SQUAD llNow)
{
  if (!bb.bb_bStarted || llNow < bb.bb_llWhen) {
    bb.bb_bStarted = TRUE;
    bb.bb_dBytes = dPerSecond;
    bb.bb_llWhen = llNow;
  }
  const DOUBLE dBytes = bb.bb_dBytes + DOUBLE(llNow - bb.bb_llWhen) * dPerSecond / 1000.0;
  bb.bb_dBytes = dBytes < dPerSecond ? dBytes : dPerSecond;
  bb.bb_llWhen = llNow;
  return bb.bb_dBytes > 0.0;
}

// Whoever sends the agent a query gets at most one answer each 100 ms, and answers of at most
// 8 kB a second (long player names make a reply of kilobytes for a query of eight bytes), so
// that the agent cannot be used to flood a third party with replies larger than the queries.
static const SQUAD ANSWER_INTERVAL = 100;   // milliseconds
static const DOUBLE ANSWER_BYTES_PER_SECOND = 8192.0;
static const INDEX ANSWERED_SLOTS = 64;
static struct {
  ULONG ulAddress;
  SQUAD llWhen;        // its last answer; -1 none
  BOOL bUsed;
  ByteBudget bbBytes;
  SQUAD llAsked;       // its last query
} _aAnswered[ANSWERED_SLOTS];
// Queries cost no password: the lines about them are printed at most once a second for each
// sender, so that a flood of queries cannot fill the log. The queries not printed are counted,
// and the count goes before the sender's next line.
static const SQUAD QUERY_LINE_INTERVAL = 1000;   // milliseconds
static struct { ULONG ulAddress; SQUAD llWhen; INDEX ctUnprinted; BOOL bUsed; } _aQueryLines[ANSWERED_SLOTS];

// A sender's record in a table of recent senders: its own, else a free one, else the one whose
// time is oldest, which then starts afresh. Each record has its address, its time and its use.
template<class Record>
static Record &SenderRecord(Record (&arec)[ANSWERED_SLOTS], ULONG ulAddress)
{
  for (INDEX i = 0; i < ANSWERED_SLOTS; i++) {
    if (arec[i].bUsed && arec[i].ulAddress == ulAddress) {
      return arec[i];
    }
  }
  INDEX iSlot = 0;
  for (INDEX i = 0; i < ANSWERED_SLOTS; i++) {
    if (!arec[i].bUsed) {
      iSlot = i;
      break;
    }
    if (arec[i].llWhen < arec[iSlot].llWhen) {
      iSlot = i;
    }
  }
  memset(&arec[iSlot], 0, sizeof(Record));
  arec[iSlot].bUsed = TRUE;
  arec[iSlot].ulAddress = ulAddress;
  arec[iSlot].llWhen = -1;
  return arec[iSlot];
}

// Senders' addresses cost nothing to forge: beside each sender's limit, the answers and their
// bytes have a budget shared by every sender, refilled with time, and so have the lines about
// queries, so that queries from many addresses make neither the agent a flood of replies nor the
// log a flood of lines. Once less than half of a second's worth of the answers for all is left,
// they are shared among the addresses that asked lately: each gets its part, one part being kept
// for an address that has not asked yet, so that a few addresses asking as fast as they may leave
// answers for a server browser that asks now and then.
static const INDEX ANSWERS_PER_SECOND = 32;
static const DOUBLE ALL_ANSWER_BYTES_PER_SECOND = 65536.0;
static const SQUAD ASKING_LATELY = 2000;   // milliseconds
static const INDEX QUERY_LINES_PER_SECOND = 10;
static ByteBudget _bbAllAnswerCount;
static ByteBudget _bbAllAnswers;
static AllSendersLines _aslAllQueryLines;

// The parts the answers for all are shared in when this address asks now: one for each address
// that asked lately, this one among them, and one more.
static INDEX AnswerShares(ULONG ulAddress, SQUAD llNow)
{
  INDEX ctShares = 2;
  for (INDEX i = 0; i < ANSWERED_SLOTS; i++) {
    const auto &rec = _aAnswered[i];
    if (rec.bUsed && rec.ulAddress != ulAddress && llNow >= rec.llAsked && llNow - rec.llAsked < ASKING_LATELY) {
      ctShares++;
    }
  }
  return ctShares;
}

static BOOL MayAnswer(ULONG ulAddress)
{
  const SQUAD llNow = GameAgent_Milliseconds();
  auto &rec = SenderRecord(_aAnswered, ulAddress);
  rec.llAsked = llNow;
  // both budgets of all refilled to now; an answer takes a whole one
  HasBytesLeft(_bbAllAnswerCount, ANSWERS_PER_SECOND, llNow);
  const BOOL bAllBytesLeft = HasBytesLeft(_bbAllAnswers, ALL_ANSWER_BYTES_PER_SECOND, llNow);
  SQUAD llInterval = ANSWER_INTERVAL;
  DOUBLE dBytesPerSecond = ANSWER_BYTES_PER_SECOND;
  if (_bbAllAnswerCount.bb_dBytes < ANSWERS_PER_SECOND / 2.0 || _bbAllAnswers.bb_dBytes < ALL_ANSWER_BYTES_PER_SECOND / 2.0) {
    const INDEX ctShares = AnswerShares(ulAddress, llNow);
    const SQUAD llShare = 1000 * SQUAD(ctShares) / ANSWERS_PER_SECOND;
    const DOUBLE dShare = ALL_ANSWER_BYTES_PER_SECOND / ctShares;
    llInterval = llShare > llInterval ? llShare : llInterval;
    dBytesPerSecond = dShare < dBytesPerSecond ? dShare : dBytesPerSecond;
  }
  if (!HasBytesLeft(rec.bbBytes, dBytesPerSecond, llNow) || !bAllBytesLeft || _bbAllAnswerCount.bb_dBytes < 1.0
   || TooSoon(rec, llInterval, llNow)) {
    return FALSE;
  }
  _bbAllAnswerCount.bb_dBytes -= 1.0;
  return TRUE;
}

// The bytes of the answers just sent to a sender count toward its budget and the one of all.
static void ChargeAnswer(ULONG ulAddress)
{
  SenderRecord(_aAnswered, ulAddress).bbBytes.bb_dBytes -= _slAnswered;
  _bbAllAnswers.bb_dBytes -= _slAnswered;
  _slAnswered = 0;
}

void GameAgent_ForgetAnswered(void)
{
  memset(_aAnswered, 0, sizeof(_aAnswered));
  memset(_aQueryLines, 0, sizeof(_aQueryLines));
  memset(&_bbAllAnswerCount, 0, sizeof(_bbAllAnswerCount));
  memset(&_bbAllAnswers, 0, sizeof(_bbAllAnswers));
  ForgetAllSendersLines(_aslAllQueryLines);
}

// The player entries of a reply: a datagram of its own whenever the next entry would take the
// reply past the limit. One entry is never longer than the limit.
static void AppendPlayerEntries(CTString &strReply, INDEX ctLimit, BOOL bGameAgent)
{
  CServer &srv = *_pNetwork->nl_psrvServer;
  CSessionState &ses = *_pNetwork->nl_psesState;
  const INDEX ctPlayers = PlayersCount();
  for (INDEX i = 0; i < ctPlayers; i++) {
    CPlayerTarget &pt = ses.sst_aptTargets[i];
    if (!pt.pt_bActive || pt.pt_penPlayerEntity == NULL) {
      continue;
    }
    CTString strEntry;
    const INDEX iClient = srv.srv_aPlayerBuffers[i].pbf_iClient;
    if (bGameAgent) {
      pt.pt_penPlayerEntity->GetGameAgentPlayerInfo(iClient, strEntry);
    } else {
      pt.pt_penPlayerEntity->GetMSLegacyPlayerInf(iClient, strEntry);
    }
    if (INDEX(strlen(strEntry)) > ctLimit) {
      strEntry.TrimRight(ctLimit);
    }
    if (INDEX(strlen(strReply) + strlen(strEntry)) > ctLimit) {
      SendText(strReply, &_sinFrom);
      strReply = "";
    }
    strReply += strEntry;
  }
}

static CTString Extras(void)
{
  // the host's own pairs: its backslashes are separators
  return _pShell->GetString("gam_strGameAgentExtras");
}

static CTString RulesPairs(void)
{
  return CTString(0, "\\difficulty\\%s\\friendlyfire\\%d\\weaponsstay\\%d\\ammosstay\\%d\\healthandarmorstays\\%d"
                     "\\allowhealth\\%d\\allowarmor\\%d\\infinitearmor\\%d\\respawninplace\\%d\\password\\0\\vipplayers\\0",
                  DifficultyName(ShellNumber("gam_iStartDifficulty")), ShellNumber("gam_bFriendlyFire"),
                  ShellNumber("gam_bWeaponsStay"), ShellNumber("gam_bAmmoStays"), ShellNumber("gam_bHealthArmorStays"),
                  ShellNumber("gam_bAllowHealth"), ShellNumber("gam_bAllowArmor"), ShellNumber("gam_bInfiniteAmmo"),
                  ShellNumber("gam_bRespawnInPlace"));
}

static CTString Location(void)
{
  CTString strLocation = ReplyValue(ShellText("net_strLocalHost"));
  return strLocation == "" ? CTString("Heartland") : strLocation;
}

static void AnswerStatus(void)
{
  CTString strReply(0, "\\gamename\\%s\\gamever\\%s\\location\\%s\\hostname\\%s\\hostport\\%hu\\mapname\\%s"
                       "\\gametype\\%s\\activemod\\%s\\numplayers\\%d\\maxplayers\\%d\\gamemode\\openplaying",
                    (const char *)ReplyValue(ShellText("vrem_strGameName")), GAME_VERSION, (const char *)Location(),
                    (const char *)ReplyValue(ShellText("gam_strSessionName")), UWORD(ShellNumber("net_iPort")),
                    (const char *)ReplyValue(MapName()), (const char *)ReplyValue(GameModeName()),
                    (const char *)ReplyValue(_strModName), PlayersCount(), MaxPlayers());
  strReply += RulesPairs();
  AppendPlayerEntries(strReply, LEGACY_SPLIT, FALSE);
  strReply += Extras();
  strReply += "\\final\\\\queryid\\333.1";
  SendText(strReply, &_sinFrom);
}

static void AnswerInfo(void)
{
  CTString strReply(0, "\\hostname\\%s\\hostport\\%hu\\mapname\\%s\\gametype\\%s\\activemod\\%s\\numplayers\\%d"
                       "\\maxplayers\\%d\\gamemode\\openplaying\\final\\\\queryid\\334.1",
                    (const char *)ReplyValue(ShellText("gam_strSessionName")), UWORD(ShellNumber("net_iPort")),
                    (const char *)ReplyValue(MapName()), (const char *)ReplyValue(GameModeName()),
                    (const char *)ReplyValue(_strModName), PlayersCount(), MaxPlayers());
  SendText(strReply, &_sinFrom);
}

static void AnswerBasic(void)
{
  CTString strReply(0, "\\gamename\\%s\\gamever\\%s\\location\\%s\\final\\\\queryid\\331.1",
                    (const char *)ReplyValue(ShellText("vrem_strGameName")), GAME_VERSION, (const char *)Location());
  SendText(strReply, &_sinFrom);
}

static void AnswerPlayers(void)
{
  CTString strReply;
  AppendPlayerEntries(strReply, LEGACY_SPLIT, FALSE);
  strReply += "\\final\\\\queryid\\332.1";
  SendText(strReply, &_sinFrom);
}

static void AnswerRules(void)
{
  CTString strReply = RulesPairs();
  strReply += Extras();
  strReply += "\\final\\\\queryid\\330.1";
  SendText(strReply, &_sinFrom);
}

// Whether the lines about this sender's query may be printed now.
static BOOL MayPrintQuery(ULONG ulAddress)
{
  const SQUAD llNow = GameAgent_Milliseconds();
  INDEX ctHeldBack = 0;
  if (!MayPrintLine(SenderRecord(_aQueryLines, ulAddress), QUERY_LINE_INTERVAL, llNow, ctHeldBack)) {
    return FALSE;
  }
  INDEX ctAllHeldBack = 0, ctSenders = 0;
  BOOL bMoreSenders = FALSE;
  if (!MayPrintAnyLine(_aslAllQueryLines, QUERY_LINES_PER_SECOND, ulAddress, 1 + ctHeldBack, llNow, ctAllHeldBack,
                       ctSenders, bMoreSenders)) {
    return FALSE;
  }
  if (ctAllHeldBack > 0) {
    CPrintF("[%s] \xE2\x80\xA6 and %d more queries from %s%d addresses\n", GameAgent_Stamp(), ctAllHeldBack,
            bMoreSenders ? "over " : "", ctSenders);
  }
  if (ctHeldBack > 0) {
    in_addr ia;
    ia.s_addr = ulAddress;
    char strAddress[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &ia, strAddress, sizeof(strAddress));
    CPrintF("[%s] \xE2\x80\xA6 and %d more queries from %s\n", GameAgent_Stamp(), ctHeldBack, strAddress);
  }
  return TRUE;
}

// A legacy query: TRUE when it was one the agent knows.
static BOOL HandleLegacyQuery(const char *strQuery)
{
  const BOOL bPrint = MayPrintQuery(_sinFrom.sin_addr.s_addr);
  if (bPrint) {
    CPrintF("[%s] GameAgent query: %s\n", GameAgent_Stamp(), (const char *)RemoteText(strQuery));
  }
  static const struct { const char *strKeyword; void (*pfnAnswer)(void); } aQueries[] = {
    {"\\status\\", &AnswerStatus}, {"\\info\\", &AnswerInfo}, {"\\basic\\", &AnswerBasic},
    {"\\players\\", &AnswerPlayers}, {"\\rules\\", &AnswerRules},
  };
  for (const auto &q : aQueries) {
    if (strstr(strQuery, q.strKeyword) != NULL) {
      if (MayAnswer(_sinFrom.sin_addr.s_addr)) {
        q.pfnAnswer();
        ChargeAnswer(_sinFrom.sin_addr.s_addr);
      }
      return TRUE;
    }
  }
  if (strstr(strQuery, "\\secure\\") != NULL) {
    if (bPrint) {
      CPrintF("[%s] GameAgent: \\secure\\ query\n", GameAgent_Stamp());
    }
    return TRUE;
  }
  if (bPrint) {
    CPrintF("[%s] GameAgent_ServerUpdate: Unknown query server response!\n", GameAgent_Stamp());
  }
  return FALSE;
}

static void HandleGameAgentCommand(const UBYTE *pubData, INDEX ctBytes)
{
  const UBYTE ubCommand = pubData[0];
  if (ubCommand < 1 || ubCommand > 4 || !MayAnswer(_sinFrom.sin_addr.s_addr)) {
    return;
  }
  switch (ubCommand) {
  case 1: {
    // the challenge's bytes that did not come read as zero
    UBYTE aub[4] = {0, 0, 0, 0};
    memcpy(aub, pubData + 1, size_t(ctBytes - 1 < 4 ? ctBytes - 1 : 4));
    _sendHeartbeat(INDEX(ULONG(aub[0]) | (ULONG(aub[1]) << 8) | (ULONG(aub[2]) << 16) | (ULONG(aub[3]) << 24)));
    break;
  }
  case 2: {
    CTString strReply(0, "0;players;%d;maxplayers;%d;level;%s;gametype;%s;version;%s;gamename;%s;sessionname;%s",
                      PlayersCount(), MaxPlayers(), (const char *)MapName(), (const char *)GameModeName(),
                      GAME_VERSION, (const char *)ShellText("vrem_strGameName"),
                      (const char *)ShellText("gam_strSessionName"));
    SendText(strReply, &_sinFrom);
    break;
  }
  case 3: {
    CTString strReply(0, "\x01players\x02%d\x03", PlayersCount());
    AppendPlayerEntries(strReply, GAMEAGENT_SPLIT, TRUE);
    strReply += "\x04";
    SendText(strReply, &_sinFrom);
    break;
  }
  case 4: {
    CTString strReply(0, "\x04%d", PlayersCount());
    SendText(strReply, &_sinFrom);
    break;
  }
  }
  ChargeAnswer(_sinFrom.sin_addr.s_addr);
}

BOOL GameAgent_HandleQuery(const UBYTE *pubData, INDEX ctBytes)
{
  if (ctBytes <= 0) {
    return TRUE;
  }
  if (!ga_bMSLegacy) {
    HandleGameAgentCommand(pubData, ctBytes);
    return TRUE;
  }
  char *pchCopy = (char *)AllocMemory(ctBytes + 1);
  memcpy(pchCopy, pubData, size_t(ctBytes));
  pchCopy[ctBytes] = 0;
  const BOOL bKnown = HandleLegacyQuery(pchCopy);
  FreeMemory(pchCopy);
  return bKnown;
}

void GameAgent_ServerUpdate(void)
{
  if (_socket < 0 || !Initialized()) {
    return;
  }
  // what waits, within a bound, so that one sender's datagrams cannot keep the others' queries
  // waiting; whatever they hold, the heartbeat keeps its time
  for (INDEX iDatagram = 0; iDatagram < QUERIES_PER_PASS; iDatagram++) {
    const INDEX ctReceived = _recvPacket();
    if (ctReceived < 0) {
      break;
    }
    if (ctReceived > 0) {
      _szBuffer[ctReceived] = 0;
      GameAgent_HandleQuery((const UBYTE *)_szBuffer, ctReceived);
    }
  }
  if (_pTimer->GetRealTimeTick() - _tmLastHeartbeat >= HEARTBEAT_PERIOD) {
    _sendHeartbeat(0);
  }
}
