// Hostile joins against a dedicated server, an honest headless game client beside them whose game
// time is read: joins that ask for the session's state again and again, the time joins without a
// player leave their address, pauses from many addresses in turn, addresses by the dozen that
// would make another address new again, and registrations that wait for their address.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class HostHostileJoins : public HostPlayers {};

std::vector<uint8_t> PauseRequest(bool bPause)
{
  return (MessageWriter(16) << uint32_t(bPause)).mw_aub;
}

// Four connections of the honest client's address announce a player, take their answers at
// 1000 bytes a second, and ask for the session's state again as soon as it has come, so that an
// answer of the server is always on its way to them; they never add a player. Each is ordered out
// at its second request, its state made once, and the honest client, arriving when they hold every
// place, joins and plays.
TEST_F(HostHostileJoins, JoinsThatAskForTheStateAgainAreOrderedOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  std::vector<ScriptedSlot *> apssGhosts;
  std::vector<int> actAsked;
  for (int i = 0; i < 4; i++) {
    ScriptedSlot &ss = idl.Add(m_iPort, "127.0.0.1");
    ASSERT_TRUE(ss.Admit());
    ss.SendMessage(ConnectRequestAtRate(1000));
    ss.SendMessage({9});   // the state
    apssGhosts.push_back(&ss);
    actAsked.push_back(0);
  }
  // the connection reply comes in two packets, each state in one: each packet past them asks again
  auto AskAgain = [&](void) {
    for (size_t i = 0; i < apssGhosts.size(); i++) {
      ScriptedSlot &ss = *apssGhosts[i];
      for (; ss.ss_strDisconnection == "" && actAsked[i] < ss.ss_ctReliable - 2; actAsked[i]++) ss.SendMessage({9});
    }
    return false;
  };
  // each has its state, and asks again: ordered out (a bound for the server that answers them
  // again and again, as each would hold its place for ever)
  auto AllTold = [&](void) {
    int ct = 0;
    for (const ScriptedSlot *pss : apssGhosts) ct += pss->ss_strDisconnection != "" ? 1 : 0;
    return ct == int(apssGhosts.size());
  };
  idl.Until([&] { AskAgain(); return AllTold(); }, 10.0);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(idl.Until([&] {
    AskAgain();
    return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos;
  })) << prcAnn.Output();
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  for (const ScriptedSlot *pss : apssGhosts) EXPECT_EQ(pss->ss_strDisconnection, "Protocol violation");
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(CountOf(prcServer.Output(), "Server: Sent connection data to"), 5) << prcServer.Output();
}

// Rounds of joins without a player (ghosts) that the honest client's place must not pay for: from
// her own address (a household's), or from addresses she never touched while a refused-connection
// flood from 64 addresses (about a hundred a second) goes on.
struct GhostCase {
  const char *strName;
  std::vector<const char *> astrGhosts;
  bool bRefusedFlood;
};

void PrintTo(const GhostCase &gc, std::ostream *pos)
{
  *pos << gc.strName;
}

class HostHostileGhosts : public HostPlayers, public ::testing::WithParamInterface<GhostCase> {};

// Three rounds of four ghosts: each announces a player, takes the session's reply, adds nobody
// for 6 s and leaves. Then three players of other addresses take three places; the honest
// client, on a slow link (1000 bytes a second), takes the last, and while its answers come a
// player of yet another address finds the server full: a join holds its place for half the
// connection time-out (5 s here) whatever joins came before it, and Ann plays.
TEST_P(HostHostileGhosts, CostAnHonestJoinNoPlace)
{
  const GhostCase &gc = GetParam();
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::unique_ptr<RefusedFlood> prf(gc.bRefusedFlood ? new RefusedFlood(m_iPort, 16, 64) : nullptr);
  Idlers idl;
  idl.For(gc.bRefusedFlood ? 6.0 : 0.0);
  for (int iRound = 0; iRound < 3; iRound++) {
    Idlers idlGhosts;
    std::vector<ScriptedSlot *> apssGhosts;
    for (const char *strAddress : gc.astrGhosts) {
      ScriptedSlot &ss = idlGhosts.Add(m_iPort, strAddress);
      ASSERT_TRUE(ss.Admit());
      ss.AskForSession(ScriptedSlot::ConnectRequest(1));
      apssGhosts.push_back(&ss);
    }
    ASSERT_TRUE(idlGhosts.Until([&] {
      int ctIn = 0;
      for (const ScriptedSlot *pss : apssGhosts) ctIn += pss->ss_ctReliable >= 2 && pss->ss_strDisconnection == "" ? 1 : 0;
      return ctIn == int(apssGhosts.size());
    })) << "round " << iRound;
    idlGhosts.For(6.0);
    for (ScriptedSlot *pss : apssGhosts) pss->SendMessage({48});
    idlGhosts.For(0.5);
  }
  for (const char *strName : {"Bea", "Cid", "Dot"}) {
    const std::string strAddress = "127.0.0." + std::to_string(strName[0] - 'A' + 1);
    ASSERT_TRUE(PlayerIn(idl.Add(m_iPort, strAddress.c_str()), prcServer, strName));
  }
  const std::string strAdmitted = "Server: Sent initialization info to '127.0.0.1'";
  const int ctAdmitted = CountOf(prcServer.Output(), strAdmitted);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, "cli_iMaxBPS=1000;");
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || CountOf(prcServer.Output(), strAdmitted) > ctAdmitted; }));
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  ScriptedSlot &ssLate = idl.Add(m_iPort, "127.0.0.5");
  ASSERT_TRUE(ssLate.Admit());
  ssLate.AskForSession(ScriptedSlot::ConnectRequest(1));
  ASSERT_TRUE(idl.Until([&] { return ssLate.ss_strDisconnection != "" || ssLate.ss_ctReliable >= 2; }));
  EXPECT_EQ(ssLate.ss_strDisconnection, "Server full!");
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos; }))
    << prcAnn.Output();
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  if (prf) {
    prf->Stop();
    m_procs.Note(std::to_string(prf->rf_ctConnections) + " refused connections");
  }
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

const GhostCase agcGhosts[] = {
  {"OfItsAddress", {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1"}, false},
  {"OfOtherAddressesInARefusedFlood", {"127.0.4.1", "127.0.4.2", "127.0.4.3", "127.0.4.4"}, true},
};

INSTANTIATE_TEST_SUITE_P(Rounds, HostHostileGhosts, ::testing::ValuesIn(agcGhosts),
                         [](const ::testing::TestParamInfo<GhostCase> &info) { return std::string(info.param.strName); });

// A player of one address pauses the game and leaves: the pause ends with it. A player of another
// address, asking for a pause ten times a second from then on, may not take its turn: remote
// pauses of all addresses begin a minute apart, and the honest client's game goes on.
TEST_F(HostHostileJoins, RemotePausesOfAllAddressesAreBoundedTogether)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  Idlers idl;
  ScriptedSlot &ssFirst = idl.Add(m_iPort, "127.0.7.1");
  ScriptedSlot &ssNext = idl.Add(m_iPort, "127.0.7.2");
  ASSERT_TRUE(PlayerIn(ssFirst, prcServer, "First"));
  ASSERT_TRUE(PlayerIn(ssNext, prcServer, "Next"));
  ASSERT_TRUE(prcAnn.WaitForText("ZV t="));
  ssFirst.SendMessage(PauseRequest(true));
  ASSERT_TRUE(prcAnn.WaitForText("Paused by '127.0.7.1'\n"));
  ssFirst.SendMessage({48});
  double dAsked = 0.0;
  auto AskNext = [&](void) {
    if (hosttest::Now() - dAsked >= 0.1) {
      ssNext.SendUnreliable(PauseRequest(true));
      dAsked = hosttest::Now();
    }
  };
  ASSERT_TRUE(idl.Until([&] { AskNext(); return prcAnn.Output().find("Unpaused by '127.0.7.1'\n") != std::string::npos; }));
  // 4 s of game within 9 s, a bound a loaded machine keeps
  const float tmUnpaused = LastReportTime(prcAnn.Output());
  EXPECT_TRUE(idl.Until([&] { AskNext(); return LastReportTime(prcAnn.Output()) >= tmUnpaused + 4.0f; }, 9.0))
    << "Ann at " << LastReportTime(prcAnn.Output()) << " s of game, unpaused at " << tmUnpaused << " s";
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_EQ(CountOf(prcAnn.Output(), "Paused by '"), 1) << prcAnn.Output();
}

// One address (127.0.8.1) joins players and drops them again at once, five a second; three times
// it stops for a moment while 80 other addresses each make a connection the server refuses (a
// request of another build). The address's new players stay counted (four in a row, then one each
// five seconds), as its record is never handed to another address while its run of the table (of
// thousands) has room: the honest client's console shows few of its players joining, and its game
// goes on.
TEST_F(HostHostileJoins, AddressesByTheDozenMakeNoAddressNewAgain)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcAnn.WaitForText("ZV t="));
  Idlers idl;
  int ctJoins = 0;
  int ctRefused = 0;
  const double dStart = hosttest::Now();
  for (int iRound = 0; iRound < 3; iRound++) {
    for (const double dRound = hosttest::Now(); hosttest::Now() - dRound < 2.0; usleep(200000)) {
      ScriptedSlot ss(m_iPort, "127.0.8.1");
      if (!ss.Admit(1.0)) continue;
      ss.SendMessage(ScriptedSlot::ConnectRequest(1));
      // a GUID of its own beside the one that has just left
      ss.SendMessage(ScriptedSlot::PlayerRequest(std::string(1, char('A' + ctJoins % 20)) + "Churn" +
                                                 std::to_string(ctJoins)));
      ctJoins++;
      ss.SendMessage({48});
      for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 0.02; usleep(2000)) ss.Pump();
    }
    // ten at a time, so that their slots are free again for the next ten
    for (int iBatch = 0; iBatch < 8; iBatch++) {
      std::vector<std::unique_ptr<ScriptedSlot>> apss;
      for (int i = 0; i < 10; i++) {
        const std::string strAddress = "127.0.9." + std::to_string(1 + 10 * iBatch + i);
        apss.emplace_back(new ScriptedSlot(m_iPort, strAddress.c_str()));
      }
      for (std::unique_ptr<ScriptedSlot> &pss : apss) {
        if (!pss->Admit(2.0)) continue;
        std::vector<uint8_t> aubRequest = ScriptedSlot::ConnectRequest(1);
        aubRequest[5] = 0x0F;   // build 9999
        aubRequest[6] = 0x27;
        pss->SendMessage(aubRequest);
      }
      for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 2.0; usleep(2000)) {
        int ctTold = 0;
        for (std::unique_ptr<ScriptedSlot> &pss : apss) {
          pss->Pump();
          ctTold += pss->ss_strDisconnection != "" ? 1 : 0;
        }
        if (ctTold == int(apss.size())) break;
      }
      for (std::unique_ptr<ScriptedSlot> &pss : apss) ctRefused += pss->ss_strDisconnection != "" ? 1 : 0;
    }
  }
  const double dChurned = hosttest::Now() - dStart;
  m_procs.Note(std::to_string(ctJoins) + " joins and " + std::to_string(ctRefused) + " refused connections in " +
               hosttest::Seconds(dChurned));
  EXPECT_GE(ctRefused, 3 * 70);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  int ctChurnJoined = 0;
  const std::string strAnn = prcAnn.Output();
  for (size_t i = strAnn.find("Churn"); i != std::string::npos; i = strAnn.find("Churn", i + 1)) {
    const size_t iEnd = strAnn.find('\n', i);
    ctChurnJoined += iEnd != std::string::npos && strAnn.compare(iEnd - 7, 7, " joined") == 0 ? 1 : 0;
  }
  EXPECT_GE(ctChurnJoined, 4);
  EXPECT_LE(ctChurnJoined, 4 + int(dChurned / 5.0) + 1) << strAnn;
}

// Two connections of the honest client's address (a household behind one address, or a hostile
// one) join, register a player, leave as soon as it is added and join again: their address adds
// one player each five seconds, and always has one of theirs waiting. The honest client joins in
// between, in a later slot than theirs: its registration is served in its turn, before theirs
// that came after it, within its 20 s of waiting.
TEST_F(HostHostileJoins, RegistrationsOfAnAddressAreServedInTheOrderTheyCame)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  struct Churner {
    std::unique_ptr<ScriptedSlot> pss;
    int ctJoins = 0;
    double dLeft = 0.0;
  };
  Churner achn[2];
  // in, registering; out once its player is added (the third reliable message: the reply, then
  // the player's slot), and in again a moment later, once its slot is free
  auto Churn = [&](void) {
    for (Churner &chn : achn) {
      if (chn.pss && chn.pss->ss_ctReliable >= 3) {
        chn.pss->SendMessage({48});
        for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 0.02; usleep(2000)) chn.pss->Pump();
        chn.pss.reset();
        chn.dLeft = hosttest::Now();
      }
      if (!chn.pss && hosttest::Now() - chn.dLeft >= 0.3) {
        chn.pss.reset(new ScriptedSlot(m_iPort, "127.0.0.1"));
        if (!chn.pss->Admit(2.0)) {
          chn.pss.reset();
          continue;
        }
        chn.pss->SendMessage(ScriptedSlot::ConnectRequest(1));
        // a GUID of its own beside the one that has just left
        const int iJoin = 2 * chn.ctJoins++ + int(&chn - achn);
        chn.pss->SendMessage(ScriptedSlot::PlayerRequest(std::string(1, char('A' + iJoin % 20)) + std::to_string(iJoin)));
      }
      if (chn.pss) chn.pss->Pump();
    }
    return false;
  };
  Idlers idl;
  // the address's four in a row, and both waiting
  ASSERT_TRUE(idl.Until([&] { Churn(); return CountOf(prcServer.Output(), "^r joined\n") >= 4; }));
  idl.Until(Churn, 1.0);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, "net_tmConnectionTimeout=20;");
  ASSERT_TRUE(idl.Until([&] {
    Churn();
    return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos;
  })) << prcAnn.Output();
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// Four connections of one address (127.0.0.5) each register a player as they join: past the
// address's four in a row each waits its turn (one each 5 s), and the moment one's player is
// added (its third reliable packet: the reply's two, then the player's slot) it leaves and
// another connects at once. A join waiting its turn holds its place no longer than a join may
// (half the connection time-out, 5 s here) against a client with players of another address: Ann
// joins, then Bob, and with both playing, their friend Cid; all play.
TEST_F(HostHostileJoins, RegistrationsWaitingTheirTurnKeepNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::atomic<int> ctNames{0};
  Joins jns(m_iPort, 4, {"127.0.0.5"}, ScriptedSlot::ConnectRequest(1), [&](Joins::Join &jn) {
    if (jn.j_iStep == 0 && jn.j_pss->ss_ctReliable >= 1) {
      // a GUID of its own beside the one that has just left
      const int iName = ctNames++;
      jn.j_pss->SendMessage(ScriptedSlot::PlayerRequest(std::string(1, char('A' + iName % 20)) + "Reg" + std::to_string(iName)));
      jn.j_iStep = 1;
    }
    return jn.j_pss->ss_ctReliable >= 3;
  });
  // the address's four in a row, and all four waiting
  ASSERT_TRUE(prcServer.WaitForText("Reg3^r joined\n"));
  Idlers idl;
  idl.For(2.0);
  std::vector<Process *> aprc;
  for (const char *strName : {"Ann", "Bob", "Cid"}) {
    aprc.push_back(&StartClient(strName, "Scripts/Walk.ini", 600));
    ASSERT_TRUE(JoinsWithin(m_procs, prcServer, *aprc.back(), 30.0));
  }
  for (Process *pprc : aprc) EXPECT_TRUE(KeepsUp(*pprc, prcServer, idl));
  jns.Stop();
  m_procs.Note(std::to_string(jns.js_ctJoins) + " hostile joins, " + std::to_string(ctNames) + " registrations");
  for (Process *pprc : aprc) EXPECT_EQ(pprc->Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// Joins at the slowest rate a client may announce (100 bytes a second) that ask once for the
// state and once for the file list as their reply comes, add no player, and leave after 8 s to join
// again at once: four from one address, then four at a time from eight addresses in turn. A
// join's answers go at half the server's cap for one client at least, and a join without a player
// holds its place for half the connection time-out (5 s here) at most against a client with
// players: Ann, and then Bob while Ann plays, join within seconds.
TEST_F(HostHostileJoins, SlowJoinsKeepNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  auto Slow = [](Joins::Join &jn) {
    if (jn.j_iStep == 0 && jn.j_pss->ss_ctReliable >= 1) {
      jn.j_pss->SendMessage({9});
      jn.j_pss->SendMessage({11});
      jn.j_iStep = 1;
    }
    return hosttest::Now() - jn.j_dJoined >= 8.0;
  };
  Idlers idl;
  std::unique_ptr<Joins> pjns(new Joins(m_iPort, 4, {"127.0.0.5"}, ConnectRequestAtRate(100), Slow));
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "Server: Sent initialization info to '127.0.0.5'") >= 4; }));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcAnn, 20.0));
  pjns->Stop();
  m_procs.Note(std::to_string(pjns->js_ctJoins) + " slow joins from one address");

  std::vector<std::string> astrAddresses;
  for (int i = 1; i <= 8; i++) astrAddresses.push_back("127.0.2." + std::to_string(i));
  pjns.reset(new Joins(m_iPort, 4, astrAddresses, ConnectRequestAtRate(100), Slow));
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "Server: Sent initialization info to '127.0.2.") >= 3; }));
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcBob, 20.0));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_TRUE(KeepsUp(prcBob, prcServer, idl));
  pjns->Stop();
  m_procs.Note(std::to_string(pjns->js_ctJoins) + " slow joins from eight addresses");
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// Four joins of one address that announce a player and leave 0.6 s after they asked, whether
// admitted or not, in turn: about six a second. Each honest join comes in as a place comes free,
// before the next of theirs: Ann, Bob and Cid, one after another, each join and play.
TEST_F(HostHostileJoins, JoinsThatLeaveAtOnceInTurnKeepNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Joins jns(m_iPort, 4, {"127.0.0.5"}, ScriptedSlot::ConnectRequest(1),
            [](Joins::Join &jn) { return hosttest::Now() - jn.j_dJoined >= 0.6; });
  Idlers idl;
  idl.For(2.0);
  const int ctBefore = jns.js_ctJoins;
  const double dStart = hosttest::Now();
  for (const char *strName : {"Ann", "Bob", "Cid"}) {
    Process &prc = StartClient(strName, "Scripts/Walk.ini", 2);
    EXPECT_EQ(prc.Exit(), 0) << prc.Output();
    EXPECT_NE(prcServer.Output().find(std::string(strName) + "^r joined\n"), std::string::npos) << strName;
  }
  const double dJoined = hosttest::Now() - dStart;
  const int ctJoins = jns.js_ctJoins - ctBefore;
  jns.Stop();
  m_procs.Note(std::to_string(ctJoins) + " hostile joins in " + hosttest::Seconds(dJoined));
  EXPECT_GE(ctJoins, 4 * dJoined);
  EXPECT_EQ(prcServer.Stop(), 0);
}

}  // namespace

namespace {

// Connections of a hostile client, each from an address of its own choosing (join i from the
// address i names, modulo their count), that ask for a session announcing a player and never add
// it; one told to go asks again at once. They say a word every second while they wait or hold
// their place.
class KeptJoins {
public:
  std::atomic<int> kj_ctRequests{0};

  KeptJoins(int iServerPort, int ctJoins, const std::vector<std::string> &astrAddresses)
    : kj_apss(ctJoins), kj_os([=] {
        const bool bSpeak = hosttest::Now() - kj_dSpoken >= 1.0;
        kj_dSpoken = bSpeak ? hosttest::Now() : kj_dSpoken;
        for (size_t i = 0; i < kj_apss.size(); i++) {
          std::unique_ptr<ScriptedSlot> &pss = kj_apss[i];
          if (pss) {
            pss->Pump();
            if (pss->ss_strDisconnection != "") {
              pss.reset();
            } else if (bSpeak) {
              pss->SendUnreliable({2});
            }
          }
          if (!pss) {
            pss.reset(new ScriptedSlot(iServerPort, astrAddresses[i % astrAddresses.size()].c_str()));
            if (!pss->Admit(2.0)) {
              pss.reset();
              continue;
            }
            pss->AskForSession(ScriptedSlot::ConnectRequest(1));
            kj_ctRequests++;
          }
        }
        usleep(2000);
      })
  {
  }
  void Stop(void)
  {
    kj_os.Stop();
    for (std::unique_ptr<ScriptedSlot> &pss : kj_apss) {
      if (pss) pss->SendMessage({48});
    }
  }

private:
  std::vector<std::unique_ptr<ScriptedSlot>> kj_apss;
  double kj_dSpoken = 0.0;
  OnTheSide kj_os;
};

std::vector<std::string> Addresses(const std::string &strPrefix, int ct)
{
  std::vector<std::string> astr;
  for (int i = 1; i <= ct; i++) astr.push_back(strPrefix + std::to_string(i));
  return astr;
}

// On a server of 16 places (net_iMaxClients=16) the places are as many as the 15 client slots, and
// one address's connections hold every slot: a player takes a slot by the rule of places. Fifteen
// observers: Ann takes an observer's place and slot at once. Fifteen joins that announce a player
// and never add it: Ann waits, holding no slot, for the first to have held its place past its time
// (5 s here), and takes it. She joins and plays.
struct HeldCase {
  const char *strName;
  int ctPlayers;
  double dBound;   // how long Ann may take to join
};

void PrintTo(const HeldCase &hc, std::ostream *pos)
{
  *pos << hc.strName;
}

class HostSlots : public HostPlayers, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HostSlots, GoToAPlayerByTheRuleOfPlaces)
{
  const HeldCase &hc = GetParam();
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_iMaxClients=16; net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  std::vector<ScriptedSlot *> apss;
  for (int i = 0; i < 15; i++) {
    ScriptedSlot &ss = idl.Add(m_iPort, "127.0.3.1");
    apss.push_back(&ss);
    ASSERT_TRUE(ss.Admit()) << i;
    ss.AskForSession(ScriptedSlot::ConnectRequest(hc.ctPlayers));
  }
  ASSERT_TRUE(idl.Until([&] {
    int ctIn = 0;
    for (const ScriptedSlot *pss : apss) ctIn += pss->ss_ctReliable >= 1 ? 1 : 0;
    return ctIn == 15;
  }));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcAnn, hc.dBound));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  int ctTold = 0;
  for (const ScriptedSlot *pss : apss) ctTold += pss->ss_strDisconnection == "Server full!" ? 1 : 0;
  EXPECT_EQ(ctTold, 1);
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

const HeldCase ahcHeld[] = {
  {"Observers", 0, 10.0},
  {"JoinsWithoutAPlayer", 1, 20.0},
};

INSTANTIATE_TEST_SUITE_P(OfOneAddress, HostSlots, ::testing::ValuesIn(ahcHeld),
                         [](const ::testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.strName); });

// Fifteen addresses each keep one join that announces a player and never adds it: four hold the
// places and the others wait, holding no slot. Each join is put out once it has held its place past
// its time (5 s here) for the request that waited longest, and its address waits behind newcomers
// for a while after. Ann, coming now and then for a short game, gets in within 30 s at least three
// times of four.
TEST_F(HostHostileJoins, FifteenAddressesKeepingJoinsKeepNoPlayerOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  KeptJoins kj(m_iPort, 15, Addresses("127.0.5.", 15));
  Idlers idl;
  idl.For(20.0);
  int ctIn = 0;
  for (int iTry = 0; iTry < 4; iTry++) {
    Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 2);
    const int ctJoined = CountOf(prcServer.Output(), "Ann^r joined\n");
    const double dStart = hosttest::Now();
    idl.Until([&] { return !prcAnn.Running() || CountOf(prcServer.Output(), "Ann^r joined\n") > ctJoined; }, 30.0);
    const bool bIn = CountOf(prcServer.Output(), "Ann^r joined\n") > ctJoined;
    m_procs.Tell("try " + std::to_string(iTry) + (bIn ? ": in after " + hosttest::Seconds(hosttest::Now() - dStart) : ": out"));
    ctIn += bIn ? 1 : 0;
    prcAnn.Exit();
  }
  kj.Stop();
  m_procs.Note(std::to_string(kj.kj_ctRequests) + " hostile session requests");
  EXPECT_GE(ctIn, 3);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// Four addresses keep four joins each that announce a player and never add it, asking again at once
// when told to go. A household of three (Ann, Bob and Cid from one address) come a second apart:
// each member waits behind no stranger for the place the one before holds while it joins, and all
// three get in and play.
TEST_F(HostHostileJoins, AHouseholdGetsInBesideStrangersKeepingJoins)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=10;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  KeptJoins kj(m_iPort, 16, Addresses("127.0.6.", 4));
  Idlers idl;
  idl.For(12.0);
  std::vector<Process *> aprc;
  for (const char *strName : {"Ann", "Bob", "Cid"}) {
    aprc.push_back(&StartClient(strName, "Scripts/Walk.ini", 600));
    idl.For(1.0);
  }
  for (Process *pprc : aprc) EXPECT_TRUE(JoinsWithin(m_procs, prcServer, *pprc, 30.0));
  for (Process *pprc : aprc) EXPECT_TRUE(KeepsUp(*pprc, prcServer, idl));
  kj.Stop();
  m_procs.Note(std::to_string(kj.kj_ctRequests) + " hostile session requests");
  for (Process *pprc : aprc) EXPECT_EQ(pprc->Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// Ann's game is killed after a few seconds of play and started again at once, with her player:
// its connection, silent, holds her character and her place, and her new connection from the same
// address takes them (the silent one goes), on an empty server and on a full one (four places, the
// three others held by players of other addresses). She joins within seconds and plays.
class HostCrashes : public HostPlayers, public ::testing::WithParamInterface<bool> {};

TEST_P(HostCrashes, AClientStartedAgainAtOnceComesBackAtOnce)
{
  const bool bFull = GetParam();
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  if (bFull) {
    for (const char *strName : {"Bea", "Cid", "Dot"}) {
      const std::string strAddress = "127.0.0." + std::to_string(strName[0] - 'A' + 1);
      ASSERT_TRUE(PlayerIn(idl.Add(m_iPort, strAddress.c_str()), prcServer, strName));
    }
  }
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcAnn, hosttest::WAIT_BOUND));
  const float tmJoined = LastReportTime(prcServer.Output());
  ASSERT_TRUE(idl.Until([&] { return LastReportTime(prcAnn.Output()) >= tmJoined + 5.0f; }));
  kill(prcAnn.Pid(), SIGKILL);
  m_procs.Note("Ann killed");
  EXPECT_EQ(prcAnn.Exit(), 128 + SIGKILL);
  Process &prcAgain = StartClient("Ann", "Scripts/Walk.ini", 600);
  const double dStart = hosttest::Now();
  ASSERT_TRUE(idl.Until([&] { return !prcAgain.Running() || CountOf(prcServer.Output(), "Ann^r joined\n") == 2; }))
    << prcAgain.Output();
  ASSERT_TRUE(prcAgain.Running()) << prcAgain.Output();
  m_procs.Tell("Ann back in " + hosttest::Seconds(hosttest::Now() - dStart));
  EXPECT_LT(hosttest::Now() - dStart, 15.0);
  EXPECT_TRUE(KeepsUp(prcAgain, prcServer, idl));
  EXPECT_EQ(prcAgain.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(strServer.find("already exists"), std::string::npos) << strServer.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(OnAServer, HostCrashes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "Full" : "Empty"); });

}  // namespace
