// The master-server agent's server side, and the socket and utilities it shares with the
// server lists (GameAgentEnum.cpp). Both master servers default to this machine: the game
// announces itself to no outside host unless the player names one.

#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Network/CommunicationInterface.h>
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
#include <Engine/Network/ServerDefences.h>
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
static SQUAD _llLastChallenge = -1;    // when the last challenge was answered, -1 none since the start
static sockaddr_in _sinBound;          // the storage behind _sinLocal

static const char *GAME_VERSION = "1.10";
static const FLOAT HEARTBEAT_PERIOD = 150.0f;   // seconds between heartbeats
static const INDEX QUERIES_PER_PASS = 128;      // datagrams of the query port read in one pass
// Every answer goes as one datagram of at most this many bytes, whatever the players' names: a
// sender of a forged address gets no more than a small multiple of its query, and the answers of
// fifty addresses asking once a second fit the answers' budget of all (ServerDefences.cpp). The
// host's own text (the session's values, the extras) and the tail always go whole.
static const INDEX ANSWER_MOST = 1024;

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
  _llLastChallenge = -1;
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

// The answers and the log lines a query may cost are the server's defences' (ServerDefences.h):
// they know each sender by its address, in host order.
static ULONG SenderAddress(void)
{
  return ntohl(_sinFrom.sin_addr.s_addr);
}

// The bytes of the answers just sent to the sender count toward its budget and the one of all.
static void ChargeAnswer(void)
{
  Defence_ChargeQuery(SenderAddress(), _slAnswered);
  _slAnswered = 0;
}

// The player entries that fit a reply of one datagram with its end (ctEnd bytes) still to come,
// in slot order: an entry that would take the reply past ANSWER_MOST is left out whole, and the
// next ones are tried.
static void AppendPlayerEntries(CTString &strReply, INDEX ctEnd, BOOL bGameAgent)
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
    if (INDEX(strlen(strReply) + strlen(strEntry)) + ctEnd <= ANSWER_MOST) {
      strReply += strEntry;
    }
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
  const CTString strEnd = Extras() + "\\final\\\\queryid\\333.1";
  AppendPlayerEntries(strReply, INDEX(strlen(strEnd)), FALSE);
  strReply += strEnd;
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
  const CTString strEnd = "\\final\\\\queryid\\332.1";
  AppendPlayerEntries(strReply, INDEX(strlen(strEnd)), FALSE);
  strReply += strEnd;
  SendText(strReply, &_sinFrom);
}

static void AnswerRules(void)
{
  CTString strReply = RulesPairs();
  strReply += Extras();
  strReply += "\\final\\\\queryid\\330.1";
  SendText(strReply, &_sinFrom);
}

// A query is logged with at most this many of its bytes, so that its line is short whatever comes
// (each control byte takes four characters in the log).
static const INDEX QUERY_LOGGED_BYTES = 64;

// The query's text as its line shows it: its first bytes, and an ellipsis when there were more.
static CTString LoggedQuery(const char *strQuery)
{
  const size_t ctBytes = strlen(strQuery);
  if (ctBytes <= size_t(QUERY_LOGGED_BYTES)) {
    return RemoteText(strQuery);
  }
  CTString strCut;
  strCut.PrintF("%.*s", int(QUERY_LOGGED_BYTES), strQuery);
  return RemoteText(strCut) + "\xE2\x80\xA6";
}

// A legacy query: TRUE when it was one the agent knows.
static BOOL HandleLegacyQuery(const char *strQuery)
{
  static const struct { const char *strKeyword; void (*pfnAnswer)(void); } aQueries[] = {
    {"\\status\\", &AnswerStatus}, {"\\info\\", &AnswerInfo}, {"\\basic\\", &AnswerBasic},
    {"\\players\\", &AnswerPlayers}, {"\\rules\\", &AnswerRules},
  };
  void (*pfnAnswer)(void) = NULL;
  for (const auto &q : aQueries) {
    if (strstr(strQuery, q.strKeyword) != NULL) {
      pfnAnswer = q.pfnAnswer;
      break;
    }
  }
  const BOOL bSecure = pfnAnswer == NULL && strstr(strQuery, "\\secure\\") != NULL;

  // the query's line and what became of it, both within the sender's share of the log, or neither
  const char *strStamp = GameAgent_Stamp();
  CTString strLines(0, "[%s] GameAgent query: %s\n", strStamp, (const char *)LoggedQuery(strQuery));
  if (bSecure) {
    strLines += CTString(0, "[%s] GameAgent: \\secure\\ query\n", strStamp);
  } else if (pfnAnswer == NULL) {
    strLines += CTString(0, "[%s] GameAgent_ServerUpdate: Unknown query server response!\n", strStamp);
  }
  Defence_PrintF(SenderAddress(), LK_QUERY, "%s", (const char *)strLines);

  if (pfnAnswer != NULL && Defence_MayAnswerQuery(SenderAddress())) {
    pfnAnswer();
    ChargeAnswer();
  }
  return pfnAnswer != NULL || bSecure;
}

static void HandleGameAgentCommand(const UBYTE *pubData, INDEX ctBytes)
{
  const UBYTE ubCommand = pubData[0];
  if (ubCommand < 1 || ubCommand > 4 || !Defence_MayAnswerQuery(SenderAddress())) {
    return;
  }
  switch (ubCommand) {
  case 1: {
    // a challenge is answered with a heartbeat to the master when the master's address sent it: a
    // challenge of another address is ignored, and forged ones in the master's name make one
    // heartbeat a second at most
    if (_sin == NULL || _sinFrom.sin_addr.s_addr != _sin->sin_addr.s_addr) {
      break;
    }
    const SQUAD llNow = GameAgent_Milliseconds();
    if (_llLastChallenge >= 0 && llNow >= _llLastChallenge && llNow - _llLastChallenge < 1000) {
      break;
    }
    _llLastChallenge = llNow;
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
    const CTString strEnd = "\x04";
    AppendPlayerEntries(strReply, INDEX(strlen(strEnd)), TRUE);
    strReply += strEnd;
    SendText(strReply, &_sinFrom);
    break;
  }
  case 4: {
    CTString strReply(0, "\x04%d", PlayersCount());
    SendText(strReply, &_sinFrom);
    break;
  }
  }
  ChargeAnswer();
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
