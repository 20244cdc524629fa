// The master-server agent's server lists against test masters and test servers on 127.0.0.1:
// the GameAgent master's list on UDP 9005, the legacy master's list over TCP 28900 and the
// local probe list. The probe threads run for real while the host's thread reads the found
// sessions every frame, as a server browser does; the ThreadSanitizer build runs these tests.

#include "NetworkTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/Network.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<UBYTE> Bytes;

// A clock of 1 MHz that the test moves and the probe threads read.
std::atomic<SQUAD> _llClock(1000000);
SQUAD ReadClock(void) { return _llClock.load(); }
void AdvanceMs(INDEX ctMs) { _llClock += SQUAD(ctMs) * 1000; }

const ULONG LOOPBACK = htonl(0x7F000001);

// The game key the legacy master knows this game by.
const UBYTE *GameKey(void) { return (const UBYTE *)"Zv7qLm"; }

sockaddr_in Loopback(UWORD uwPort)
{
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = LOOPBACK;
  sin.sin_port = htons(uwPort);
  return sin;
}

// A UDP socket of the test on 127.0.0.1 (port 0: any free one).
struct TestSocket {
  int ts_h = -1;
  UWORD ts_uwPort = 0;
  explicit TestSocket(UWORD uwPort = 0) {
    ts_h = nettest::OpenLoopbackSocket(uwPort, ts_uwPort);
  }
  TestSocket(const TestSocket &) = delete;
  ~TestSocket() { if (ts_h >= 0) close(ts_h); }
  void SendTo(const std::string &str, const sockaddr_in &sin) {
    sendto(ts_h, str.data(), str.size(), 0, (const sockaddr *)&sin, sizeof(sin));
  }
  // Every datagram waiting, with the sender of the last one.
  std::vector<std::string> Receive(sockaddr_in *psinFrom = NULL) {
    std::vector<std::string> astr;
    char ach[65536];
    sockaddr_in sin;
    socklen_t sl = sizeof(sin);
    ssize_t ct;
    while ((ct = recvfrom(ts_h, ach, sizeof(ach), 0, (sockaddr *)&sin, &sl)) >= 0) {
      astr.emplace_back(ach, ct);
      if (psinFrom != NULL) *psinFrom = sin;
      sl = sizeof(sin);
    }
    return astr;
  }
};

// What a found session shows, copied under the agent's lock.
struct Found {
  std::string strAddress, strSession, strWorld, strGameType, strMod, strVer;
  INDEX ctPlayers, ctMaxPlayers;
  FLOAT tmPing;
  bool operator==(const Found &f) const {
    return strAddress == f.strAddress && strSession == f.strSession && strWorld == f.strWorld &&
           strGameType == f.strGameType && strMod == f.strMod && strVer == f.strVer && ctPlayers == f.ctPlayers &&
           ctMaxPlayers == f.ctMaxPlayers && tmPing == f.tmPing;
  }
};
std::ostream &operator<<(std::ostream &os, const Found &f)
{
  return os << f.strAddress << " '" << f.strSession << "' " << f.strWorld << " " << f.strGameType << " " << f.strMod
            << " " << f.strVer << " " << f.ctPlayers << "/" << f.ctMaxPlayers << " " << f.tmPing;
}

void DeleteFound(void)
{
  CListHead &lh = _pNetwork->nl_lhFoundSessions;
  while (!lh.IsEmpty()) {
    delete (CNetworkSession *)((UBYTE *)&lh.RemHead() - offsetof(CNetworkSession, ns_lnNode));
  }
}

std::vector<Found> FoundSessions(void)
{
  std::vector<Found> af;
  std::lock_guard<std::mutex> lg(GameAgent_Lock());
  FOREACHINLIST(CNetworkSession, ns_lnNode, _pNetwork->nl_lhFoundSessions, itns) {
    af.push_back({itns->ns_strAddress.str_String, itns->ns_strSession.str_String, itns->ns_strWorld.str_String,
                  itns->ns_strGameType.str_String, itns->ns_strMod.str_String, itns->ns_strVer.str_String,
                  itns->ns_ctPlayers, itns->ns_ctMaxPlayers, itns->ns_tmPing});
  }
  return af;
}

// A legacy status reply of a server, as long as wanted.
std::string LegacyAnswer(const std::string &strName, const std::string &strMod, size_t ctAtLeast = 0)
{
  std::string str = "\\gamename\\zelkorvremse\\gamever\\1.10\\location\\Heartland\\hostname\\" + strName +
                    "\\hostport\\25600\\mapname\\Arena\\gametype\\Coop\\activemod\\" + strMod +
                    "\\numplayers\\3\\maxplayers\\8\\gamemode\\openplaying\\difficulty\\Normal";
  while (str.size() < ctAtLeast) str += "\\x\\y";
  return str + "\\final\\\\queryid\\333.1";
}

class AgentEnum : public ::testing::Test {
protected:
  CTimer *ae_ptm = NULL;

  void SetUp() override {
    nettest::EnableStreamsOnce();
    ae_ptm = new CTimer(CTimerCounter{&ReadClock, 1000000});
    _pShell = new CShell;
    _pShell->Initialize();
    _pNetwork = new CNetworkLibrary;
    nettest::ResetTransport();
    _cmiComm.Init();
    nettest::CaptureConsole();
    ResetAgent();
  }
  void TearDown() override {
    WaitForProbes();
    GameAgent_EnumCancel();
    nettest::ResetTransport();
    ResetAgent();
    DeleteFound();
    delete _pNetwork;
    _pNetwork = NULL;
    delete _pShell;
    _pShell = NULL;
    con_bCapture = 0;
    delete ae_ptm;
  }
  static void ResetAgent(void) {
    _uninitWinsock();
    ga_bMSLegacy = 1;
    ga_strMSLegacy = "127.0.0.1";
    ga_strServer = "127.0.0.1";
    ga_asrRequests.PopAll();
    FreeMemory(_szIPPortBuffer);
    _szIPPortBuffer = NULL;
    FreeMemory(_szIPPortBufferLocal);
    _szIPPortBufferLocal = NULL;
    _iIPPortBufferLen = _iIPPortBufferLocalLen = 0;
    _bActivated = _bActivatedLocal = _bProbeFinished = FALSE;
    _bInitialized = _bServer = FALSE;
    ga_pfnSend = _pfnRealSend;
    ga_pfnLocalAddresses = _pfnRealLocalAddresses;
    ga_iListIdleMs = 1000;
  }
  static GameAgentSendFunction _pfnRealSend;
  static GameAgentLocalHostFunction _pfnRealLocalAddresses;

  // Frames of the host while the probe threads run: each starts what waits, reads the found
  // sessions and lets the test's servers answer; until no thread runs (at most 10 s).
  void WaitForProbes(const std::function<void(void)> &fnServers = nullptr) {
    for (INDEX i = 0; i < 10000; i++) {
      GameAgent_EnumUpdate();
      FoundSessions();
      if (fnServers) fnServers();
      BOOL bRunning;
      {
        // a list is probed until its thread frees it; one whose thread cannot start stays
        std::lock_guard<std::mutex> lg(GameAgent_Lock());
        const BOOL bList = _szIPPortBuffer != NULL || _szIPPortBufferLocal != NULL;
        const BOOL bStuck = (_bActivated || _bActivatedLocal) && _socket < 0;
        bRunning = bList && !bStuck;
      }
      if (!bRunning) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GameAgent_EnumUpdate();
  }
};
GameAgentSendFunction AgentEnum::_pfnRealSend = ga_pfnSend;
GameAgentLocalHostFunction AgentEnum::_pfnRealLocalAddresses = ga_pfnLocalAddresses;

// ---------------------------------------------------------------- GameAgent lists

class AgentEnumGameAgent : public AgentEnum {
protected:
  TestSocket ag_tsMaster{9005};
  void SetUp() override {
    AgentEnum::SetUp();
    ASSERT_GE(ag_tsMaster.ts_h, 0) << "the master's port is taken";
    ga_bMSLegacy = 0;
  }
  // The agent's address, where the master sends.
  sockaddr_in Agent(void) {
    sockaddr_in sin;
    socklen_t sl = sizeof(sin);
    getsockname(_socket, (sockaddr *)&sin, &sl);
    return Loopback(ntohs(sin.sin_port));
  }
  // A list entry: a server's address and its game port, little-endian.
  static std::string Entry(UWORD uwGamePort) {
    std::string str("\x7f\x00\x00\x01", 4);
    str += char(uwGamePort & 0xFF);
    str += char(uwGamePort >> 8);
    return str;
  }
};

TEST_F(AgentEnumGameAgent, ListQueriesEachServerAndItsAnswersBecomeSessions)
{
  GameAgent_EnumTrigger(FALSE);
  EXPECT_EQ(ag_tsMaster.Receive(), std::vector<std::string>{"e"});
  EXPECT_TRUE(_pNetwork->nl_bSearchUpdated);
  EXPECT_EQ(std::string(_pNetwork->nl_strSearchStatus), ".");

  TestSocket tsA, tsB, tsStranger;
  // one entry and a stray byte: only the entry counts, queried at its port plus one
  ag_tsMaster.SendTo("s" + Entry(tsA.ts_uwPort - 1) + "x", Agent());
  GameAgent_EnumUpdate();
  EXPECT_EQ(tsA.Receive(), std::vector<std::string>{"\x02"});
  EXPECT_EQ(std::string(_pNetwork->nl_strSearchStatus), "");
  ag_tsMaster.SendTo("s" + Entry(tsB.ts_uwPort - 1), Agent());
  GameAgent_EnumUpdate();
  EXPECT_EQ(tsB.Receive().size(), 1u);
  // a list from anyone else queries nobody
  tsStranger.SendTo("s" + Entry(tsB.ts_uwPort - 1), Agent());
  GameAgent_EnumUpdate();
  EXPECT_TRUE(tsB.Receive().empty());
  EXPECT_EQ(ga_asrRequests.Count(), 2);

  AdvanceMs(30);
  const std::string strAnswer = "0;players;3;maxplayers;8;level;Arena;gametype;Coop;version;1.10;gamename;zelkorvremse";
  tsStranger.SendTo(strAnswer + ";sessionname;Nobody", Agent());
  tsA.SendTo(strAnswer + ";sessionname;Box One", Agent());
  tsB.SendTo(strAnswer, Agent());
  tsB.SendTo("0;players;1;odd;value;sessionname;Again", Agent());
  tsB.SendTo("?", Agent());
  tsB.SendTo("", Agent());
  for (INDEX i = 0; i < 6; i++) {
    GameAgent_EnumUpdate();
  }
  const std::vector<Found> afExpected = {
    {"127.0.0.1:" + std::to_string(tsA.ts_uwPort - 1), "Box One", "Arena", "Coop", "zelkorvremse", "1.10", 3, 8, 0.03f},
    // an answer ends with its session name: a last pair of another key is not taken
    {"127.0.0.1:" + std::to_string(tsB.ts_uwPort - 1), "", "Arena", "Coop", "", "1.10", 3, 8, 0.03f},
  };
  EXPECT_EQ(FoundSessions(), afExpected);
  EXPECT_EQ(ga_asrRequests.Count(), 0);
  EXPECT_EQ(nettest::CountPrinted("Unknown enum packet ID 3f!\n"), 1);
  EXPECT_EQ(nettest::CountPrinted("Unknown enum packet ID 0!\n"), 1);
  // a key it does not know is logged without a line end of its own
  EXPECT_EQ(nettest::CountPrinted("] Unknown GameAgent parameter key 'odd'!["), 1) << con_strCapture.str_String;
  // the enumeration stays open: a second trigger does nothing
  GameAgent_EnumTrigger(FALSE);
  EXPECT_TRUE(ag_tsMaster.Receive().empty());
}

// A list of 1,500 entries, in datagrams of 341, whose first 1,200 servers do not answer in time:
// every entry is queried as it comes, and of the queries at most 1,000 wait, the oldest giving
// way, so that the live servers at the list's end are found. A late answer to a query that gave
// way finds nothing to match and is dropped.
TEST_F(AgentEnumGameAgent, EveryEntryOfALongListIsQueried)
{
  static INDEX _ctSent;
  _ctSent = 0;
  ga_pfnSend = [](INDEX h, const void *pv, INDEX ct, const sockaddr_in *psin) -> INDEX {
    _ctSent++;
    return _pfnRealSend(h, pv, ct, psin);
  };
  GameAgent_EnumTrigger(FALSE);
  ag_tsMaster.Receive();
  TestSocket tsLate, tsSilent;
  std::deque<TestSocket> atsLive(300);
  std::string strEntries = Entry(tsLate.ts_uwPort - 1);
  for (INDEX i = 1; i < 1200; i++) strEntries += Entry(tsSilent.ts_uwPort - 1);
  for (const TestSocket &ts : atsLive) strEntries += Entry(ts.ts_uwPort - 1);
  for (size_t i = 0; i < strEntries.size(); i += 341 * 6) {
    ag_tsMaster.SendTo("s" + strEntries.substr(i, 341 * 6), Agent());
    GameAgent_EnumUpdate();
  }
  EXPECT_EQ(_ctSent, 1 + 1500);   // the "e" and the queries
  EXPECT_EQ(ga_asrRequests.Count(), GA_MAXPENDING);

  AdvanceMs(20);
  std::vector<Found> afExpected;
  for (TestSocket &ts : atsLive) {
    sockaddr_in sinFrom;
    EXPECT_EQ(ts.Receive(&sinFrom), std::vector<std::string>{"\x02"});
    ts.SendTo("0;players;1;maxplayers;8;level;Arena;gametype;Coop;version;1.10;gamename;zelkorvremse;sessionname;Live",
              sinFrom);
    GameAgent_EnumUpdate();
    afExpected.push_back({"127.0.0.1:" + std::to_string(ts.ts_uwPort - 1), "Live", "Arena", "Coop", "zelkorvremse",
                          "1.10", 1, 8, 0.02f});
  }
  sockaddr_in sinFrom;
  EXPECT_EQ(tsLate.Receive(&sinFrom), std::vector<std::string>{"\x02"});
  tsLate.SendTo("0;players;1;maxplayers;8;level;Arena;gametype;Coop;version;1.10;gamename;zelkorvremse;sessionname;Late",
                sinFrom);
  GameAgent_EnumUpdate();
  EXPECT_EQ(FoundSessions(), afExpected);
}

// ---------------------------------------------------------------- legacy lists

TEST(AgentChallenge, AnswerIsEightBase64CharactersOfTheChallenge)
{
  const struct { UBYTE ubValue; UBYTE ubChar; } aCases[] = {
    {0, 'A'}, {25, 'Z'}, {26, 'a'}, {51, 'z'}, {52, '0'}, {61, '9'}, {62, '+'}, {63, '/'}, {64, 0}, {255, 0},
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(gsvalfunc(c.ubValue), c.ubChar) << INDEX(c.ubValue);
  }
  const std::string strA = gsseckey((const UBYTE *)"QWERTY", GameKey(), 0);
  const std::string strB = gsseckey((const UBYTE *)"QWERTZ", GameKey(), 0);
  const std::string strC = gsseckey((const UBYTE *)"QWERTY", (const UBYTE *)"other!", 0);
  for (const std::string &str : {strA, strB, strC}) {
    EXPECT_EQ(str.size(), 8u);
    EXPECT_EQ(str.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"), std::string::npos);
  }
  EXPECT_EQ(gsseckey((const UBYTE *)"QWERTY", GameKey(), 0), strA);
  EXPECT_NE(strA, strB);
  EXPECT_NE(strA, strC);
}

// The legacy master on TCP 28900 of 127.0.0.1: greets, takes one request and sends its list.
class TestListMaster {
public:
  std::string lm_strRequest;
  // bHoldOpen: after the list the connection stays open, silent, until the agent closes it.
  TestListMaster(const std::string &strGreeting, const std::string &strList, size_t ctRepeat = 1,
                 bool bHoldOpen = false) {
    lm_h = socket(AF_INET, SOCK_STREAM, 0);
    const int iOn = 1;
    setsockopt(lm_h, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof(iOn));
    sockaddr_in sin = Loopback(28900);
    lm_bListening = bind(lm_h, (sockaddr *)&sin, sizeof(sin)) == 0 && listen(lm_h, 1) == 0;
    if (lm_bListening) {
      lm_th = std::thread([=] { Serve(strGreeting, strList, ctRepeat, bHoldOpen); });
    }
  }
  ~TestListMaster() {
    if (lm_th.joinable()) lm_th.join();
    close(lm_h);
  }
  bool Listening(void) const { return lm_bListening; }
  std::string Request(void) { if (lm_th.joinable()) lm_th.join(); return lm_strRequest; }
private:
  int lm_h = -1;
  bool lm_bListening = false;
  std::thread lm_th;
  void Serve(const std::string &strGreeting, const std::string &strList, size_t ctRepeat, bool bHoldOpen) {
    pollfd pfd = {lm_h, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) return;
    const int h = accept(lm_h, NULL, NULL);
    send(h, strGreeting.data(), strGreeting.size(), MSG_NOSIGNAL);
    char ach[4096];
    pollfd pfdRequest = {h, POLLIN, 0};
    if (poll(&pfdRequest, 1, 3000) > 0) {
      const ssize_t ct = recv(h, ach, sizeof(ach), 0);
      if (ct > 0) lm_strRequest.assign(ach, ct);
    }
    for (size_t i = 0; i < ctRepeat; i++) {
      if (send(h, strList.data(), strList.size(), MSG_NOSIGNAL) < 0) break;
    }
    // the agent's close reads as the end of the stream (at most 10 s)
    while (bHoldOpen && poll(&pfdRequest, 1, 10000) > 0 && recv(h, ach, sizeof(ach), 0) > 0) {
    }
    close(h);
  }
};

// A test server of a list: how it answers a legacy status query.
struct ListedServer {
  std::string strAnswer;       // "" when it stays silent
  INDEX ctDelayMs = 0;         // the measured time of its answer
  TestSocket ts;
  explicit ListedServer(UWORD uwPort = 0) : ts(uwPort) {}
};
typedef std::deque<ListedServer> ListedServers;

std::string ListEntry(const TestSocket &ts)
{
  std::string str((const char *)&LOOPBACK, 4);
  const UWORD uwPort = htons(ts.ts_uwPort);
  str.append((const char *)&uwPort, 2);
  return str;
}

// Answers each query as it comes, after moving the clock on by the server's delay.
void AnswerQueries(ListedServers &als, std::vector<bool> &abProbed)
{
  for (size_t i = 0; i < als.size(); i++) {
    sockaddr_in sinFrom;
    const std::vector<std::string> astr = als[i].ts.Receive(&sinFrom);
    if (astr.empty()) continue;
    EXPECT_EQ(astr, std::vector<std::string>{"\\status\\"});
    abProbed[i] = true;
    AdvanceMs(als[i].ctDelayMs);
    if (!als[i].strAnswer.empty()) als[i].ts.SendTo(als[i].strAnswer, sinFrom);
  }
}

TEST_F(AgentEnum, LegacyListIsDownloadedAndEveryServerProbed)
{
  const std::string strFull = LegacyAnswer("Box One", "");
  std::string strPadded100 = "\\gamename\\zelkorvremse\\";
  strPadded100.resize(100, 'x');
  std::string strStranger101 = "\\gamename\\othergame\\";
  strStranger101.resize(101, 'x');
  struct Case {
    const char *strCase;
    std::vector<std::pair<std::string, INDEX>> aAnswers;   // answer and delay of each listed server
    std::vector<bool> abProbed;
    std::vector<std::string> astrFoundMods;                // the found sessions, by their mods
  } aCases[] = {
    {"two servers", {{strFull, 5}, {LegacyAnswer("Box Two", "Mod"), 7}}, {true, true}, {"zelkorvremse", "Mod"}},
    {"short answer, answer at 0 ms, silence", {{strPadded100, 3}, {strFull, 0}, {"", 0}, {strFull, 4}},
     {true, true, true, true}, {"zelkorvremse"}},
    {"another game ends the walk", {{strFull, 2}, {strStranger101, 2}, {strFull, 2}}, {true, true, false},
     {"zelkorvremse"}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strCase);
    ListedServers als(c.aAnswers.size());
    std::string strList;
    for (size_t i = 0; i < als.size(); i++) {
      als[i].strAnswer = c.aAnswers[i].first;
      als[i].ctDelayMs = c.aAnswers[i].second;
      strList += ListEntry(als[i].ts);
    }
    strList += "\\final\\";
    TestListMaster lm("\\basic\\\\secure\\QWERTY", strList);
    ASSERT_TRUE(lm.Listening()) << "the master's port is taken";
    GameAgent_EnumTrigger(TRUE);
    EXPECT_EQ(lm.Request(), std::string("\\gamename\\zelkorvremse\\enctype\\0\\validate\\") +
                            gsseckey((const UBYTE *)"QWERTY", GameKey(), 0) +
                            "\\final\\\\queryid\\1.1\\list\\cmp\\gamename\\zelkorvremse\\gamever\\1.05\\final\\");
    EXPECT_EQ(_iIPPortBufferLen, INDEX(strList.size()));
    std::vector<bool> abProbed(als.size(), false);
    WaitForProbes([&] { AnswerQueries(als, abProbed); });
    EXPECT_EQ(abProbed, c.abProbed);
    std::vector<std::string> astrMods;
    for (const Found &f : FoundSessions()) astrMods.push_back(f.strMod);
    EXPECT_EQ(astrMods, c.astrFoundMods);
    EXPECT_FALSE(_pNetwork->nl_bSearchUpdated);
    EXPECT_EQ(_socket, -1);
    EXPECT_EQ(_szIPPortBuffer, nullptr);
    DeleteFound();
  }
  EXPECT_EQ(nettest::CountPrinted("MS_Thread: Unknown query server response!\n"), 1);
}

// A long list of a server that never answers: its walk, 50 ms an entry, would take hours; a
// cancel ends it within the wait it is in.
TEST_F(AgentEnum, ALongListIsCancelledAtOnce)
{
  TestSocket tsSilent;
  std::string strList;
  for (int i = 0; i < 200000; i++) strList += ListEntry(tsSilent);
  strList += "\\final\\";
  TestListMaster lm("\\basic\\\\secure\\QWERTY", strList);
  ASSERT_TRUE(lm.Listening()) << "the master's port is taken";
  GameAgent_EnumTrigger(TRUE);
  ASSERT_GT(_iIPPortBufferLen, 100000 * 6);
  GameAgent_EnumUpdate();
  // the walk is under way once the first queries come
  size_t ctQueries = 0;
  for (INDEX i = 0; i < 10000 && ctQueries < 3; i++) {
    ctQueries += tsSilent.Receive().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(ctQueries, 3u);

  const auto tmCancel = std::chrono::steady_clock::now();
  GameAgent_EnumCancel();
  bool bEnded = false;
  while (!bEnded && std::chrono::steady_clock::now() - tmCancel < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    bEnded = _szIPPortBuffer == NULL;
  }
  EXPECT_TRUE(bEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - tmCancel, std::chrono::seconds(1));
  EXPECT_LT(tsSilent.Receive().size(), 1000u);
  EXPECT_FALSE(_pNetwork->nl_bSearchUpdated);
}

// A downloaded list of 1,500 entries whose first 1,200 servers never answer; a stranger's short
// datagram ends each of their waits at once, so that 1,000 queries are soon pending. The oldest
// give way to the next ones, and the walk goes on to the live servers at the list's end.
TEST_F(AgentEnum, EveryEntryOfALongListIsProbedInTurn)
{
  static TestSocket *_ptsStranger;
  static UWORD _uwSilent;
  TestSocket tsSilent, tsStranger;
  _ptsStranger = &tsStranger;
  _uwSilent = htons(tsSilent.ts_uwPort);
  ga_pfnSend = [](INDEX h, const void *pv, INDEX ct, const sockaddr_in *psin) -> INDEX {
    const INDEX ctSent = _pfnRealSend(h, pv, ct, psin);
    if (psin->sin_port == _uwSilent) {
      sockaddr_in sinThread;
      socklen_t sl = sizeof(sinThread);
      getsockname(h, (sockaddr *)&sinThread, &sl);
      _ptsStranger->SendTo("short", Loopback(ntohs(sinThread.sin_port)));
    }
    return ctSent;
  };
  ListedServers als(300);
  std::string strList;
  for (INDEX i = 0; i < 1200; i++) strList += ListEntry(tsSilent);
  for (ListedServer &ls : als) {
    ls.strAnswer = LegacyAnswer("Live", "");
    ls.ctDelayMs = 1;
    strList += ListEntry(ls.ts);
  }
  strList += "\\final\\";
  TestListMaster lm("\\basic\\\\secure\\QWERTY", strList);
  ASSERT_TRUE(lm.Listening()) << "the master's port is taken";
  GameAgent_EnumTrigger(TRUE);
  std::vector<bool> abProbed(als.size(), false);
  WaitForProbes([&] {
    AdvanceMs(5);
    AnswerQueries(als, abProbed);
  });
  EXPECT_EQ(abProbed, std::vector<bool>(als.size(), true));
  EXPECT_EQ(FoundSessions().size(), als.size());
  EXPECT_EQ(_szIPPortBuffer, nullptr);
}

TEST_F(AgentEnum, LegacyAnswerFillsTheSessionFromTheQueryPort)
{
  ListedServers als(1);
  als[0].strAnswer = LegacyAnswer("Box One", "");
  als[0].ctDelayMs = 12;
  TestListMaster lm("\\basic\\\\secure\\ABCDEF", ListEntry(als[0].ts) + "\\final\\");
  ASSERT_TRUE(lm.Listening());
  GameAgent_EnumTrigger(TRUE);
  std::vector<bool> abProbed(1, false);
  WaitForProbes([&] { AnswerQueries(als, abProbed); });
  const std::vector<Found> afExpected = {
    {"127.0.0.1:" + std::to_string(als[0].ts.ts_uwPort - 1), "Box One", "Arena", "Coop", "zelkorvremse", "1.10", 3, 8, 0.012f},
  };
  EXPECT_EQ(FoundSessions(), afExpected);
}

TEST_F(AgentEnum, BadGreetingsEndlessListsAndSilentMastersEndTheDownload)
{
  struct Case {
    const char *strGreeting;
    size_t ctRepeat;
    bool bHoldOpen;
    INDEX iIdleMs;
    const char *strMessage;
    BOOL bActivated;
    INDEX ctList;
  } aCases[] = {
    {"\\secure\\ABC", 1, false, 1000, "] Not valid master server response!\n", FALSE, 0},
    {"\\basic\\\\nothing\\ABCDEF", 1, false, 1000, "] Not valid master server response!\n", FALSE, 0},
    // the list's limit ends it; the sending thread of this test may stall on a loaded machine,
    // so the wait for more data is long here
    {"\\basic\\\\secure\\ABCDEF", 200, false, 10000, " 1048576 bytes\n", TRUE, GA_MAXLISTSIZE},
    // a master that falls silent without closing: the wait for more data ends it
    {"\\basic\\\\secure\\ABCDEF", 1, true, 100, " 8192 bytes\n", TRUE, 8192},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strGreeting);
    nettest::CaptureConsole();
    ga_iListIdleMs = c.iIdleMs;
    TestListMaster lm(c.strGreeting, std::string(8192, 'x'), c.ctRepeat, c.bHoldOpen);
    ASSERT_TRUE(lm.Listening());
    GameAgent_EnumTrigger(TRUE);
    lm.Request();
    EXPECT_EQ(nettest::CountPrinted(c.strMessage), 1) << con_strCapture.str_String;
    EXPECT_EQ(_bActivated, c.bActivated);
    EXPECT_EQ(_iIPPortBufferLen, c.ctList);
    // the list is not probed here
    ResetAgent();
  }
}

// ---------------------------------------------------------------- local lists

ULONG _aulLocal[16];
INDEX _ctLocal = 0;
INDEX LocalAddresses(ULONG *aul, INDEX ctMax)
{
  const INDEX ct = _ctLocal < ctMax ? _ctLocal : ctMax;
  std::copy(_aulLocal, _aulLocal + ct, aul);
  return ct;
}

TEST_F(AgentEnum, LocalListHoldsThePortsOfAtMost8Addresses)
{
  ga_pfnLocalAddresses = &LocalAddresses;
  struct Case {
    INDEX ctAddresses;
    INDEX ctLength;
  } aCases[] = {{0, 0}, {1, 126 + 7}, {9, 8 * 126 + 7}};
  for (const Case &c : aCases) {
    ResetAgent();
    ga_pfnLocalAddresses = &LocalAddresses;
    _ctLocal = c.ctAddresses;
    for (INDEX i = 0; i < c.ctAddresses; i++) _aulLocal[i] = htonl(0x7F000001 + i);
    GameAgent_EnumTrigger(FALSE);
    ASSERT_NE(_szIPPortBufferLocal, nullptr);
    ASSERT_EQ(_iIPPortBufferLocalLen, c.ctLength);
    const UBYTE *pub = _szIPPortBufferLocal;
    for (INDEX i = 0; i + 7 < c.ctLength; i += 6) {
      const INDEX iEntry = i / 6;
      EXPECT_EQ(memcmp(pub + i, &_aulLocal[iEntry / 21], 4), 0) << iEntry;
      EXPECT_EQ(pub[i + 4] * 256 + pub[i + 5], 25601 + iEntry % 21) << iEntry;
    }
    if (c.ctLength > 0) {
      EXPECT_EQ(std::string((const char *)pub + c.ctLength - 7, 7), "\\final\\");
    }
    // a second trigger before the update changes nothing
    UBYTE *pubBefore = _szIPPortBufferLocal;
    GameAgent_EnumTrigger(FALSE);
    EXPECT_EQ(_szIPPortBufferLocal, pubBefore);
    EXPECT_EQ(_iIPPortBufferLocalLen, c.ctLength);
  }
  // the lists are not probed here
  ResetAgent();
}

TEST_F(AgentEnum, UnresolvableHostGivesAThreadThatEndsAtOnce)
{
  ga_pfnLocalAddresses = [](ULONG *, INDEX) -> INDEX { return 0; };
  GameAgent_EnumTrigger(FALSE);
  EXPECT_EQ(std::string(_pNetwork->nl_strSearchStatus), ".");
  GameAgent_EnumUpdate();
  WaitForProbes();
  EXPECT_EQ(_szIPPortBufferLocal, nullptr);
  EXPECT_EQ(std::string(_pNetwork->nl_strSearchStatus), "");
  EXPECT_EQ(_socket, -1);
  EXPECT_FALSE(_bInitialized);
  EXPECT_TRUE(FoundSessions().empty());
}

TEST_F(AgentEnum, LocalServerIsFoundAtItsGamePort)
{
  ListedServers als;
  als.emplace_back(25601);
  ASSERT_GE(als[0].ts.ts_h, 0) << "port 25601 is taken";
  als[0].strAnswer = LegacyAnswer("Local", "");
  als[0].ctDelayMs = 2;
  _ctLocal = 1;
  _aulLocal[0] = LOOPBACK;
  ga_pfnLocalAddresses = &LocalAddresses;
  GameAgent_EnumTrigger(FALSE);
  std::vector<bool> abProbed(1, false);
  WaitForProbes([&] { AnswerQueries(als, abProbed); });
  const std::vector<Found> af = FoundSessions();
  ASSERT_EQ(af.size(), 1u);
  EXPECT_EQ(af[0].strAddress, "127.0.0.1:25600");
  EXPECT_EQ(af[0].strSession, "Local");
  EXPECT_FLOAT_EQ(af[0].tmPing, 0.002f);
  EXPECT_EQ(std::string(_pNetwork->nl_strSearchStatus), "");
}

}  // namespace

namespace {

// The host's start of an enumeration: the found sessions emptied, the network prepared on a
// free port, the trigger.
void NewEnumeration(BOOL bInternet)
{
  if (!CNetworkLibrary::IsNetworkEnabled()) {
    net_iPort = nettest::FreeServerPort();
  }
  _pNetwork->EnumSessions(bInternet);
}

// A GameAgent search stays open: a second one asks the master nothing, and the first one's
// answers still come.
TEST_F(AgentEnumGameAgent, ASecondEnumerationLeavesTheOpenOneAlone)
{
  NewEnumeration(FALSE);
  EXPECT_EQ(ag_tsMaster.Receive(), std::vector<std::string>{"e"});
  TestSocket ts;
  ag_tsMaster.SendTo("s" + Entry(ts.ts_uwPort - 1), Agent());
  GameAgent_EnumUpdate();
  ASSERT_EQ(ts.Receive().size(), 1u);
  NewEnumeration(FALSE);
  EXPECT_TRUE(ag_tsMaster.Receive().empty());
  AdvanceMs(5);
  ts.SendTo("0;players;1;sessionname;Late", Agent());
  GameAgent_EnumUpdate();
  const std::vector<Found> af = FoundSessions();
  ASSERT_EQ(af.size(), 1u);
  EXPECT_EQ(af[0].strSession, "Late");
}

TEST_F(AgentEnum, ASecondLocalEnumerationEndsTheFirstAndKeepsOnlyItsOwnResults)
{
  // the last port of the list: its query comes about a second after the thread starts
  ListedServers als;
  als.emplace_back(25621);
  ASSERT_GE(als[0].ts.ts_h, 0) << "port 25621 is taken";
  als[0].strAnswer = LegacyAnswer("Local", "");
  als[0].ctDelayMs = 3;
  _ctLocal = 1;
  _aulLocal[0] = LOOPBACK;
  ga_pfnLocalAddresses = &LocalAddresses;
  std::vector<bool> abProbed(1, false);

  // the second search ends the first one's walk before it reaches the last port, and starts
  // its own, which finds the server
  NewEnumeration(FALSE);
  GameAgent_EnumUpdate();
  NewEnumeration(FALSE);
  EXPECT_FALSE(abProbed[0]);
  WaitForProbes([&] { AnswerQueries(als, abProbed); });
  EXPECT_TRUE(abProbed[0]);
  const std::vector<Found> af = FoundSessions();
  ASSERT_EQ(af.size(), 1u);
  EXPECT_EQ(af[0].strAddress, "127.0.0.1:25620");
}

}  // namespace
