// The master-server agent's server lists: a master's list or this machine's own addresses
// probed for servers, each answer a found session with its ping.

#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

CDynamicStackArray<CServerRequest> ga_asrRequests;
UBYTE *_szIPPortBuffer = NULL;
INDEX _iIPPortBufferLen = 0;
UBYTE *_szIPPortBufferLocal = NULL;
INDEX _iIPPortBufferLocalLen = 0;
BOOL _bActivated = FALSE;
BOOL _bActivatedLocal = FALSE;
BOOL _bProbeFinished = FALSE;
INDEX ga_iListIdleMs = 1000;

static const char *GAME_NAME = "zelkorvremse";
static const INDEX LOCAL_LIST_SIZE = 1024;
static const INDEX LOCAL_PORTS = 21;              // 25601 to 25621 of every address
static const SQUAD DOWNLOAD_TIME = 10;            // seconds a list download may take

static INDEX LocalAddresses(ULONG *aulAddresses, INDEX ctMax)
{
  char strHost[257];
  if (gethostname(strHost, 256) != 0) {
    return 0;
  }
  strHost[256] = 0;
  const INDEX ct = NET_LookUpHost(strHost, aulAddresses, ctMax);
  for (INDEX i = 0; i < ct; i++) {
    aulAddresses[i] = htonl(aulAddresses[i]);
  }
  return ct;
}
GameAgentLocalHostFunction ga_pfnLocalAddresses = &LocalAddresses;

CServerRequest::CServerRequest(void)
{
  Clear();
}

CServerRequest::~CServerRequest(void)
{
}

void CServerRequest::Clear(void)
{
  sr_ulAddress = 0;
  sr_uwPort = 0;
  sr_llRequestTime = 0;
}

// The probe threads' log lines wait here for the host's thread, which owns the console.
static CTString _strThreadLog;

static void ThreadLog(const char *strLine)
{
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  _strThreadLog += CTString(0, "[%s] %s", GameAgent_Stamp(), strLine);
}

static void PrintThreadLog(void)
{
  CTString strLog;
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    strLog = _strThreadLog;
    _strThreadLog = "";
  }
  if (strLog != "") {
    CPrintF("%s", (const char *)strLog);
  }
}

// Each trigger starts a new enumeration: a probe thread of an older one adds nothing more, so
// that the found sessions the host emptied for the new one hold only its results.
static INDEX _iEnumeration = 0;
// Probe threads that have not finished yet; a cancelled walk ends after its current wait.
static INDEX _ctProbeThreads = 0;

// ---------------------------------------------------------------- pending queries (under the lock)

// The pending queries are kept in the order they were sent: the first is the oldest.
static void RemoveRequest(INDEX iRequest)
{
  for (INDEX i = iRequest + 1; i < ga_asrRequests.Count(); i++) {
    ga_asrRequests[i - 1] = ga_asrRequests[i];
  }
  ga_asrRequests.dsa_ctUsed--;
}

// A new pending query; when GA_MAXPENDING wait already, the oldest of them gives way to it.
static void AddRequest(ULONG ulAddress, UWORD uwPort, SQUAD llNow)
{
  if (ga_asrRequests.Count() >= GA_MAXPENDING) {
    RemoveRequest(0);
  }
  CServerRequest &sr = ga_asrRequests.Push();
  sr.sr_ulAddress = ulAddress;
  sr.sr_uwPort = uwPort;
  sr.sr_llRequestTime = llNow;
}

// The query a sender answers, removed; its time, or -1 when none waits.
static SQUAD TakeRequest(const sockaddr_in &sinFrom)
{
  for (INDEX i = 0; i < ga_asrRequests.Count(); i++) {
    const CServerRequest &sr = ga_asrRequests[i];
    if (sr.sr_ulAddress == sinFrom.sin_addr.s_addr && sr.sr_uwPort == sinFrom.sin_port) {
      const SQUAD llTime = sr.sr_llRequestTime;
      RemoveRequest(i);
      return llTime;
    }
  }
  return -1;
}

// A found session at the sender's game port, appended to the network library's list.
static CNetworkSession &NewSession(const sockaddr_in &sinFrom, SQUAD llPing)
{
  char strAddress[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &sinFrom.sin_addr, strAddress, sizeof(strAddress));
  CNetworkSession *pns = new CNetworkSession;
  pns->ns_strAddress.PrintF("%s:%d", strAddress, INDEX(ntohs(sinFrom.sin_port)) - 1);
  pns->ns_tmPing = FLOAT(llPing) / 1000.0f;
  _pNetwork->nl_lhFoundSessions.AddTail(pns->ns_lnNode);
  return *pns;
}

// ---------------------------------------------------------------- answers

// The values of a server's answer that a found session shows.
struct ServerAnswer {
  CTString sa_strName, sa_strWorld, sa_strPlayers, sa_strMaxPlayers, sa_strGameType, sa_strMod, sa_strGameName,
           sa_strVersion;
};

// Walks the keys and values of an answer, each ended by the separator, handing each finished
// pair to fnPair. The held key keeps its value open, so that it and the pair after it run
// together; what is open at the end stays in strKey and strValue.
template<class Function>
static void WalkPairs(const char *pch, char chSeparator, const char *strHeldKey, CTString &strKey, CTString &strValue,
                      Function fnPair)
{
  BOOL bKey = TRUE;
  for (; *pch != 0; pch++) {
    if (*pch != chSeparator) {
      char str[2] = {*pch, 0};
      (bKey ? strKey : strValue) += str;
      continue;
    }
    if (!bKey && strKey != strHeldKey) {
      fnPair(strKey, strValue);
      strKey = "";
      strValue = "";
    }
    bKey = !bKey;
  }
}

// A legacy answer: backslash-separated keys and values after the first character. "gamemode"
// holds its value open, so that it and the pair after it run together and are dropped.
static void ParseLegacyAnswer(const char *strAnswer, ServerAnswer &sa)
{
  CTString strKey, strValue;
  WalkPairs(strAnswer + (strAnswer[0] != 0 ? 1 : 0), '\\', "gamemode", strKey, strValue,
            [&](const CTString &strK, const CTString &strV) {
    if (strK == "gamename") sa.sa_strGameName = strV;
    else if (strK == "gamever") sa.sa_strVersion = strV;
    else if (strK == "hostname") sa.sa_strName = strV;
    else if (strK == "mapname") sa.sa_strWorld = strV;
    else if (strK == "gametype") sa.sa_strGameType = strV;
    else if (strK == "activemod") sa.sa_strMod = strV;
    else if (strK == "numplayers") sa.sa_strPlayers = strV;
    else if (strK == "maxplayers") sa.sa_strMaxPlayers = strV;
    // "location" and "hostport" are read and not used, anything else is dropped
  });
}

// A GameAgent answer: ';'-separated keys and values from the third character. "sessionname"
// comes last and takes the rest of the datagram.
static void ParseGameAgentAnswer(const char *strAnswer, ServerAnswer &sa)
{
  CTString strKey, strValue;
  const size_t ctLength = strlen(strAnswer);
  WalkPairs(strAnswer + (ctLength < 2 ? ctLength : 2), ';', "sessionname", strKey, strValue,
            [&](const CTString &strK, const CTString &strV) {
    if (strK == "players") sa.sa_strPlayers = strV;
    else if (strK == "maxplayers") sa.sa_strMaxPlayers = strV;
    else if (strK == "level") sa.sa_strWorld = strV;
    else if (strK == "gametype") sa.sa_strGameType = strV;
    else if (strK == "version") sa.sa_strVersion = strV;
    else if (strK == "gamename") sa.sa_strGameName = strV;
    else CPrintF("[%s] Unknown GameAgent parameter key '%s'!", GameAgent_Stamp(), (const char *)RemoteText(strK));
  });
  if (strKey == "sessionname") {
    sa.sa_strName = strValue;
  }
}

static BOOL HandleProbeAnswer(const UBYTE *pubData, INDEX ctBytes, const sockaddr_in &sinFrom, SQUAD llNow,
                              BOOL bLocal, INDEX iEnumeration);

BOOL GameAgent_HandleProbeAnswer(const UBYTE *pubData, INDEX ctBytes, const sockaddr_in &sinFrom, SQUAD llNow,
                                 BOOL bLocal)
{
  INDEX iEnumeration;
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    iEnumeration = _iEnumeration;
  }
  return HandleProbeAnswer(pubData, ctBytes, sinFrom, llNow, bLocal, iEnumeration);
}

// One answer of a probe thread's walk for an enumeration; FALSE ends the walk.
static BOOL HandleProbeAnswer(const UBYTE *pubData, INDEX ctBytes, const sockaddr_in &sinFrom, SQUAD llNow,
                              BOOL bLocal, INDEX iEnumeration)
{
  if (ctBytes < 101) {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    TakeRequest(sinFrom);
    return TRUE;
  }
  CTString strAnswer;
  char *pchCopy = (char *)AllocMemory(ctBytes + 1);
  memcpy(pchCopy, pubData, size_t(ctBytes));
  pchCopy[ctBytes] = 0;
  strAnswer = pchCopy;
  FreeMemory(pchCopy);
  if (strAnswer.FindSubstr("\\gamename\\zelkorvremse\\") < 0) {
    ThreadLog(bLocal ? "LocalNet_Thread: Unknown query server response!\n" : "MS_Thread: Unknown query server response!\n");
    return FALSE;
  }
  ServerAnswer sa;
  ParseLegacyAnswer(strAnswer, sa);
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  const SQUAD llSent = TakeRequest(sinFrom);
  if (llSent < 0) {
    return TRUE;
  }
  const SQUAD llPing = llNow - llSent;
  if (llPing < 1 || llPing > 2499999 || iEnumeration != _iEnumeration) {
    return TRUE;
  }
  if (bLocal) {
    _pNetwork->nl_strSearchStatus = "";
  }
  CNetworkSession &ns = NewSession(sinFrom, llPing);
  ns.ns_strSession = sa.sa_strName;
  ns.ns_strWorld = sa.sa_strWorld;
  ns.ns_ctPlayers = atoi(sa.sa_strPlayers);
  ns.ns_ctMaxPlayers = atoi(sa.sa_strMaxPlayers);
  ns.ns_strGameType = sa.sa_strGameType;
  ns.ns_strMod = sa.sa_strMod != "" ? sa.sa_strMod : sa.sa_strGameName;
  ns.ns_strVer = sa.sa_strVersion;
  return TRUE;
}

void GameAgent_HandleEnumPacket(const UBYTE *pubData, INDEX ctBytes)
{
  // an empty datagram is its terminating zero
  const UBYTE ubID = ctBytes > 0 ? pubData[0] : 0;
  if (ubID == 's') {
    // only the master's list counts: anyone else could make this machine query third parties
    if (_sin == NULL || _sinFrom.sin_addr.s_addr != _sin->sin_addr.s_addr || _sinFrom.sin_port != _sin->sin_port) {
      return;
    }
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _pNetwork->nl_strSearchStatus = "";
    for (INDEX iEntry = 1; ctBytes - iEntry >= 6; iEntry += 6) {
      const UBYTE *pub = pubData + iEntry;
      sockaddr_in sinServer;
      memset(&sinServer, 0, sizeof(sinServer));
      sinServer.sin_family = AF_INET;
      memcpy(&sinServer.sin_addr.s_addr, pub, 4);
      sinServer.sin_port = htons(UWORD((pub[4] | (pub[5] << 8)) + 1));
      AddRequest(sinServer.sin_addr.s_addr, sinServer.sin_port, GameAgent_Milliseconds());
      const char chStatus = 0x02;
      ga_pfnSend(_socket, &chStatus, 1, &sinServer);
    }
  } else if (ubID == '0') {
    CTString strAnswer;
    char *pchCopy = (char *)AllocMemory(ctBytes + 1);
    memcpy(pchCopy, pubData, size_t(ctBytes));
    pchCopy[ctBytes] = 0;
    strAnswer = pchCopy;
    FreeMemory(pchCopy);
    ServerAnswer sa;
    ParseGameAgentAnswer(strAnswer, sa);
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    const SQUAD llSent = TakeRequest(_sinFrom);
    if (llSent < 0) {
      return;
    }
    CNetworkSession &ns = NewSession(_sinFrom, GameAgent_Milliseconds() - llSent);
    ns.ns_strSession = sa.sa_strName;
    ns.ns_strWorld = sa.sa_strWorld;
    ns.ns_ctPlayers = atoi(sa.sa_strPlayers);
    ns.ns_ctMaxPlayers = atoi(sa.sa_strMaxPlayers);
    ns.ns_strGameType = sa.sa_strGameType;
    ns.ns_strMod = sa.sa_strGameName;
    ns.ns_strVer = sa.sa_strVersion;
  } else {
    CPrintF("[%s] Unknown enum packet ID %x!\n", GameAgent_Stamp(), INDEX((signed char)ubID));
  }
}

// ---------------------------------------------------------------- the challenge answer

UBYTE gsvalfunc(UBYTE ubValue)
{
  if (ubValue < 26) return UBYTE('A' + ubValue);
  if (ubValue < 52) return UBYTE('a' + ubValue - 26);
  if (ubValue < 62) return UBYTE('0' + ubValue - 52);
  if (ubValue == 62) return '+';
  if (ubValue == 63) return '/';
  return 0;
}

// The challenge scrambled under the game key by a keyed byte permutation, then written as
// Base64 without padding.
char *gsseckey(const UBYTE *pubChallenge, const UBYTE *pubKey, INDEX iEncType)
{
  static char strAnswer[9];
  UBYTE aubTable[256];
  for (INDEX i = 0; i < 256; i++) {
    aubTable[i] = UBYTE(i);
  }
  UBYTE ubJ = 0;
  for (INDEX i = 0; i < 256; i++) {
    ubJ = UBYTE(ubJ + aubTable[i] + pubKey[i % 6] + iEncType);
    const UBYTE ub = aubTable[i];
    aubTable[i] = aubTable[ubJ];
    aubTable[ubJ] = ub;
  }
  UBYTE aubScrambled[6];
  UBYTE ubI = 0;
  ubJ = 0;
  for (INDEX i = 0; i < 6; i++) {
    ubI = UBYTE(ubI + pubChallenge[i] + 1);
    ubJ = UBYTE(ubJ + aubTable[ubI]);
    const UBYTE ub = aubTable[ubI];
    aubTable[ubI] = aubTable[ubJ];
    aubTable[ubJ] = ub;
    aubScrambled[i] = UBYTE(pubChallenge[i] ^ aubTable[UBYTE(aubTable[ubI] + aubTable[ubJ])]);
  }
  for (INDEX i = 0; i < 2; i++) {
    const UBYTE *pub = aubScrambled + i * 3;
    char *pch = strAnswer + i * 4;
    pch[0] = char(gsvalfunc(pub[0] >> 2));
    pch[1] = char(gsvalfunc(UBYTE(((pub[0] & 3) << 4) | (pub[1] >> 4))));
    pch[2] = char(gsvalfunc(UBYTE(((pub[1] & 15) << 2) | (pub[2] >> 6))));
    pch[3] = char(gsvalfunc(pub[2] & 63));
  }
  strAnswer[8] = 0;
  return strAnswer;
}

// ---------------------------------------------------------------- the legacy list download

static void CloseTCP(int hSocket)
{
  close(hSocket);
}

// Connects to the legacy master's list service; the socket, or -1 after the failure's log line.
static int ConnectMaster(ULONG ulAddress)
{
  const int hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (hSocket < 0) {
    CPrintF("[%s] Error creating TCP socket!\n", GameAgent_Stamp());
    return -1;
  }
  CPrintF("[%s]  Creating TCP socket - Done.\n", GameAgent_Stamp());
  const int iFlags = fcntl(hSocket, F_GETFL);
  if (iFlags == -1) {
    CPrintF("[%s] Error fcntl(..., F_GETFL) (%s)\n", GameAgent_Stamp(), strerror(errno));
    CloseTCP(hSocket);
    return -1;
  }
  if (fcntl(hSocket, F_SETFL, iFlags | O_NONBLOCK) == -1) {
    CPrintF("[%s] Error fcntl(..., F_SETFL) (%s)\n", GameAgent_Stamp(), strerror(errno));
    CloseTCP(hSocket);
    return -1;
  }
  sockaddr_in sinMaster;
  memset(&sinMaster, 0, sizeof(sinMaster));
  sinMaster.sin_family = AF_INET;
  sinMaster.sin_addr.s_addr = ulAddress;
  sinMaster.sin_port = htons(28900);
  if (connect(hSocket, (sockaddr *)&sinMaster, sizeof(sinMaster)) != 0) {
    if (errno != EINPROGRESS) {
      CPrintF("[%s] Error connecting %d - %s\n", GameAgent_Stamp(), errno, strerror(errno));
      CloseTCP(hSocket);
      return -1;
    }
    CPrintF("[%s] GameAgent EINPROGRESS in connect() - selecting\n", GameAgent_Stamp());
    pollfd pfd = {hSocket, POLLOUT, 0};
    const int iReady = poll(&pfd, 1, 2000);
    if (iReady < 0 && errno != EINTR) {
      CPrintF("[%s] Error connecting %d - %s\n", GameAgent_Stamp(), errno, strerror(errno));
      CloseTCP(hSocket);
      return -1;
    }
    if (iReady <= 0) {
      CPrintF("[%s] Timeout in select() - Cancelling!\n", GameAgent_Stamp());
      CloseTCP(hSocket);
      return -1;
    }
    int iError = 0;
    socklen_t slError = sizeof(iError);
    if (getsockopt(hSocket, SOL_SOCKET, SO_ERROR, &iError, &slError) != 0) {
      CPrintF("[%s] Error in getsockopt() %d - %s\n", GameAgent_Stamp(), errno, strerror(errno));
      CloseTCP(hSocket);
      return -1;
    }
    if (iError != 0) {
      CPrintF("[%s] Error in delayed connection() %d - %s\n", GameAgent_Stamp(), iError, strerror(iError));
      CloseTCP(hSocket);
      return -1;
    }
  }
  if (fcntl(hSocket, F_SETFL, iFlags & ~O_NONBLOCK) == -1) {
    CPrintF("[%s] Error fcntl(..., F_SETFL) (%s)\n", GameAgent_Stamp(), strerror(errno));
    CloseTCP(hSocket);
    return -1;
  }
  linger lg = {1, 2};
  if (setsockopt(hSocket, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg)) != 0) {
    CPrintF("[%s] Error setsockopt SO_LINGER to TCP socket!\n", GameAgent_Stamp());
    CloseTCP(hSocket);
    return -1;
  }
  timeval tv = {2, 0};
  if (setsockopt(hSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) {
    CPrintF("[%s] Error setsockopt SO_RCVTIMEO to TCP socket!\n", GameAgent_Stamp());
    CloseTCP(hSocket);
    return -1;
  }
  if (setsockopt(hSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0) {
    CPrintF("[%s] Error setsockopt SO_SNDTIMEO to TCP socket!\n", GameAgent_Stamp());
    CloseTCP(hSocket);
    return -1;
  }
  return hSocket;
}

// Greets the master and asks for the list: FALSE after the failure's log line.
static BOOL RequestList(int hSocket)
{
  char strGreeting[4097];
  const ssize_t slGreeting = recv(hSocket, strGreeting, 4096, 0);
  if (slGreeting <= 0) {
    CPrintF("[%s] Error reading from TCP socket!\n", GameAgent_Stamp());
    return FALSE;
  }
  strGreeting[slGreeting] = 0;
  // the challenge is 6 characters from byte 15: a shorter greeting holds none
  if (slGreeting < 21 || strstr(strGreeting, "\\secure\\") == NULL) {
    CPrintF("[%s] Not valid master server response!\n", GameAgent_Stamp());
    return FALSE;
  }
  // the game key is put together here, at the moment it is needed
  UBYTE aubGameKey[6];
  aubGameKey[0] = 'Z';
  aubGameKey[1] = 'v';
  aubGameKey[2] = '7';
  aubGameKey[3] = 'q';
  aubGameKey[4] = 'L';
  aubGameKey[5] = 'm';
  const char *strValidate = gsseckey((const UBYTE *)strGreeting + 15, aubGameKey, 0);
  CTString strRequest(0, "\\gamename\\%s\\enctype\\%d\\validate\\%s\\final\\\\queryid\\1.1\\list\\cmp\\gamename\\%s"
                         "\\gamever\\1.05%s%s\\final\\",
                      GAME_NAME, 0, strValidate, GAME_NAME, "", "");
  const size_t ctRequest = strlen(strRequest);
  if (send(hSocket, strRequest.str_String, ctRequest, MSG_NOSIGNAL) != ssize_t(ctRequest)) {
    CPrintF("[%s] Error reading from TCP socket!\n", GameAgent_Stamp());
    return FALSE;
  }
  return TRUE;
}

// The list as it comes, until ga_iListIdleMs (a second) pass without data, the list reaches its
// limit or the download its time; NULL after the failure's log line.
static UBYTE *ReceiveList(int hSocket, INDEX &ctReceived)
{
  INDEX ctSize = 8193;
  UBYTE *pubList = (UBYTE *)AllocMemory(ctSize);
  ctReceived = 0;
  CPrintF("[%s] Receiving:   ", GameAgent_Stamp());
  timespec tsStart;
  clock_gettime(CLOCK_MONOTONIC, &tsStart);
  while (ctReceived < GA_MAXLISTSIZE) {
    timespec tsNow;
    clock_gettime(CLOCK_MONOTONIC, &tsNow);
    if (tsNow.tv_sec - tsStart.tv_sec >= DOWNLOAD_TIME) {
      break;
    }
    pollfd pfd = {hSocket, POLLIN, 0};
    if (poll(&pfd, 1, ga_iListIdleMs) <= 0) {
      break;
    }
    INDEX ctRoom = ctSize - ctReceived;
    if (ctReceived + ctRoom > GA_MAXLISTSIZE) {
      ctRoom = GA_MAXLISTSIZE - ctReceived;
    }
    const ssize_t sl = recv(hSocket, pubList + ctReceived, size_t(ctRoom), 0);
    if (sl <= 0) {
      break;
    }
    CPrintF(".");
    ctReceived += INDEX(sl);
    if (ctReceived == ctSize) {
      UBYTE *pubLarger = (UBYTE *)AllocMemory(ctSize + 8192);
      memcpy(pubLarger, pubList, size_t(ctSize));
      FreeMemory(pubList);
      pubList = pubLarger;
      ctSize += 8192;
    }
  }
  CPrintF(" %u bytes\n", ULONG(ctReceived));
  return pubList;
}

static void DownloadList(void)
{
  char strHost[128];
  strncpy(strHost, ga_strMSLegacy, sizeof(strHost) - 1);
  strHost[sizeof(strHost) - 1] = 0;
  const int hSocket = ConnectMaster(resolv(strHost));
  if (hSocket < 0) {
    return;
  }
  if (!RequestList(hSocket)) {
    CloseTCP(hSocket);
    return;
  }
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    if (_szIPPortBuffer != NULL) {
      CloseTCP(hSocket);
      return;
    }
  }
  INDEX ctReceived = 0;
  UBYTE *pubList = ReceiveList(hSocket, ctReceived);
  CloseTCP(hSocket);
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _szIPPortBuffer = pubList;
    _iIPPortBufferLen = ctReceived;
    _bActivated = TRUE;
    _bInitialized = TRUE;
  }
  _initializeWinsock();
}

// ---------------------------------------------------------------- the probe threads

// One walk over a list: a legacy status query to each entry, and a wait of up to 50 ms for an
// answer at each; a cancel or a newer enumeration ends the walk.
static void ProbeList(UBYTE *&pubList, INDEX &ctLength, BOOL bLocal, INDEX iEnumeration)
{
  const int hSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  UBYTE *pubReceive = (UBYTE *)AllocMemory(2049);
  const UBYTE *pubEntry = NULL;
  INDEX ctLeft = 0;
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    pubEntry = pubList;
    ctLeft = ctLength;
  }
  while (hSocket >= 0 && pubEntry != NULL && ctLeft >= 6) {
    if (ctLeft >= 7 && memcmp(pubEntry, "\\final\\", 7) == 0) {
      break;
    }
    sockaddr_in sinServer;
    memset(&sinServer, 0, sizeof(sinServer));
    sinServer.sin_family = AF_INET;
    memcpy(&sinServer.sin_addr.s_addr, pubEntry, 4);
    memcpy(&sinServer.sin_port, pubEntry + 4, 2);
    {
      std::lock_guard<std::mutex> lg(GameAgent_Lock());
      if (iEnumeration != _iEnumeration) {
        break;
      }
      AddRequest(sinServer.sin_addr.s_addr, sinServer.sin_port, GameAgent_Milliseconds());
    }
    ga_pfnSend(hSocket, "\\status\\", 8, &sinServer);
    pollfd pfd = {hSocket, POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0 && (pfd.revents & POLLIN)) {
      sockaddr_in sinFrom;
      socklen_t slFrom = sizeof(sinFrom);
      const ssize_t sl = recvfrom(hSocket, pubReceive, 2048, 0, (sockaddr *)&sinFrom, &slFrom);
      if (sl >= 0 && !HandleProbeAnswer(pubReceive, INDEX(sl), sinFrom, GameAgent_Milliseconds(), bLocal, iEnumeration)) {
        break;
      }
    }
    pubEntry += 6;
    ctLeft -= 6;
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    ctLength = ctLeft;
  }
  if (hSocket >= 0) {
    close(hSocket);
  }
  FreeMemory(pubReceive);
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  FreeMemory(pubList);
  pubList = NULL;
  _ctProbeThreads--;
  if (hSocket < 0 && bLocal) {
    _pNetwork->nl_strSearchStatus = "";
    return;
  }
  _bProbeFinished = TRUE;
  _bInitialized = FALSE;
  _pNetwork->nl_bSearchUpdated = FALSE;
  if (bLocal) {
    _pNetwork->nl_strSearchStatus = "";
  }
}

// The threads' argument is the enumeration that started them.
void *_MS_Thread(void *pvEnumeration)
{
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _pNetwork->nl_strSearchStatus = "";
    _pNetwork->nl_bSearchUpdated = TRUE;
  }
  ProbeList(_szIPPortBuffer, _iIPPortBufferLen, FALSE, INDEX(intptr_t(pvEnumeration)));
  return NULL;
}

void *_LocalNet_Thread(void *pvEnumeration)
{
  ProbeList(_szIPPortBufferLocal, _iIPPortBufferLocalLen, TRUE, INDEX(intptr_t(pvEnumeration)));
  return NULL;
}

static void StartThread(void *(*pfnThread)(void *), INDEX iEnumeration)
{
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _ctProbeThreads++;
  }
  try {
    std::thread(pfnThread, (void *)intptr_t(iEnumeration)).detach();
  } catch (...) {
    // no thread: the list waits for the next trigger of its kind
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _ctProbeThreads--;
  }
}

// Waits until the probe threads of cancelled walks are gone: each ends after its current wait
// of 50 ms; a thread that does not come back within a second is left to end by itself.
static void WaitForEndedProbes(void)
{
  for (INDEX iWait = 0; iWait < 1000; iWait++) {
    {
      std::lock_guard<std::mutex> lg(GameAgent_Lock());
      if (_ctProbeThreads <= 0) {
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---------------------------------------------------------------- the enumeration

// Ports 25601 to 25621 of each of this machine's addresses, then "\final\".
static void MakeLocalList(void)
{
  ULONG aulAddresses[2 * GA_MAXLOCALHOSTS];
  INDEX ctAddresses = ga_pfnLocalAddresses(aulAddresses, 2 * GA_MAXLOCALHOSTS);
  if (ctAddresses > GA_MAXLOCALHOSTS) {
    ctAddresses = GA_MAXLOCALHOSTS;
  }
  UBYTE *pubList = (UBYTE *)AllocMemory(LOCAL_LIST_SIZE);
  memset(pubList, 0, LOCAL_LIST_SIZE);
  INDEX ctLength = 0;
  for (INDEX iAddress = 0; iAddress < ctAddresses; iAddress++) {
    for (INDEX iPort = 0; iPort < LOCAL_PORTS; iPort++) {
      const UWORD uwPort = htons(UWORD(25601 + iPort));
      memcpy(pubList + ctLength, &aulAddresses[iAddress], 4);
      memcpy(pubList + ctLength + 4, &uwPort, 2);
      ctLength += 6;
    }
  }
  if (ctAddresses > 0) {
    memcpy(pubList + ctLength, "\\final\\", 7);
    ctLength += 7;
  }
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  _szIPPortBufferLocal = pubList;
  _iIPPortBufferLocalLen = ctLength;
  _bActivatedLocal = TRUE;
  _bInitialized = TRUE;
}

void GameAgent_EnumTrigger(BOOL bInternet)
{
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    // a GameAgent search stays open: the trigger does nothing while it is
    if (_pNetwork->nl_bSearchUpdated && _ctProbeThreads == 0) {
      return;
    }
    // the queries of an earlier search are answered to no avail
    _iEnumeration++;
    ga_asrRequests.PopAll();
  }
  // the walk of an earlier search ends here, so that this one can start
  WaitForEndedProbes();
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    if (_pNetwork->nl_bSearchUpdated) {
      return;
    }
    _bServer = FALSE;
    if (ga_bMSLegacy) {
      _pNetwork->nl_strSearchStatus = ".";
    }
  }
  if (ga_bMSLegacy && !bInternet) {
    {
      std::lock_guard<std::mutex> lg(GameAgent_Lock());
      if (_szIPPortBufferLocal != NULL) {
        return;
      }
    }
    MakeLocalList();
    _initializeWinsock();
  } else if (ga_bMSLegacy) {
    DownloadList();
  } else {
    {
      std::lock_guard<std::mutex> lg(GameAgent_Lock());
      _bInitialized = TRUE;
    }
    _initializeWinsock();
    const char chEnum = 'e';
    ga_pfnSend(_socket, &chEnum, 1, _sin);
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    _pNetwork->nl_bSearchUpdated = TRUE;
    _pNetwork->nl_strSearchStatus = ".";
  }
}

void GameAgent_EnumUpdate(void)
{
  PrintThreadLog();
  GameAgent_CloseFinished();
  BOOL bStartMS = FALSE, bStartLocal = FALSE;
  INDEX iEnumeration;
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    if (_socket < 0 || !_bInitialized) {
      return;
    }
    iEnumeration = _iEnumeration;
    if (ga_bMSLegacy) {
      bStartMS = _bActivated;
      bStartLocal = _bActivatedLocal;
      _bActivated = FALSE;
      _bActivatedLocal = FALSE;
    }
  }
  if (ga_bMSLegacy) {
    if (bStartMS) {
      StartThread(&_MS_Thread, iEnumeration);
    }
    if (bStartLocal) {
      StartThread(&_LocalNet_Thread, iEnumeration);
    }
    return;
  }
  const INDEX ctReceived = _recvPacket();
  if (ctReceived >= 0) {
    _szBuffer[ctReceived] = 0;
    GameAgent_HandleEnumPacket((const UBYTE *)_szBuffer, ctReceived);
  }
}

void GameAgent_EnumCancel(void)
{
  {
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    if (!_bInitialized) {
      return;
    }
    // a probe thread's walk ends with the wait it is in
    _iEnumeration++;
    CPrintF("[%s]...GameAgent_EnumCancel!\n", GameAgent_Stamp());
    ga_asrRequests.PopAll();
  }
  _uninitWinsock();
}
