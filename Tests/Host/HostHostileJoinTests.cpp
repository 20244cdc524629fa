// Hostile joins against a dedicated server, an honest headless game client beside them whose game
// time is read: joins that ask for the session's state again and again, the time joins without a
// player leave their address, pauses from many addresses in turn, addresses by the dozen that
// would make another address new again, and registrations that wait for their address.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HostHostileJoins : public HostPlayers {};

// A connect request of this build for one player, the client's rates set to that many bytes a
// second.
std::vector<uint8_t> ConnectRequestAtRate(uint32_t ulRate)
{
  std::vector<uint8_t> aub = ScriptedSlot::ConnectRequest(1);
  for (int iRate = 0; iRate < 2; iRate++) {
    for (int i = 0; i < 4; i++) aub[aub.size() - 8 + 4 * iRate + i] = uint8_t(ulRate >> (8 * i));
  }
  return aub;
}

std::vector<uint8_t> PauseRequest(bool bPause)
{
  return (MessageWriter(16) << uint32_t(bPause)).mw_aub;
}

// A scripted slot admitted, connected for one player and registered as one named so; the
// player's "joined" line on the server's console is waited for.
::testing::AssertionResult PlayerIn(ScriptedSlot &ss, Process &prcServer, const std::string &strName)
{
  if (!ss.Admit()) return ::testing::AssertionFailure() << "no id for " << strName;
  ss.SendMessage(ScriptedSlot::ConnectRequest(1));
  ss.SendMessage(ScriptedSlot::PlayerRequest(strName));
  if (!prcServer.WaitForText(strName + "^r joined\n")) return ::testing::AssertionFailure() << strName << " never joined";
  return ::testing::AssertionSuccess();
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

// Four connections of the honest client's address announce a player each, take the session's
// reply and add nobody for 5 s, then leave: none of that counts against the address's next join. Three players of other addresses take three places; the
// honest client, on a slow link (1000 bytes a second), takes the last, and while its answers come
// a player of yet another address finds the server full: a join that takes its answers as fast as
// it asked for them keeps its place, and plays.
TEST_F(HostHostileJoins, GhostsOfItsAddressCostAnHonestJoinNoPlace)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=15;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  std::vector<ScriptedSlot *> apssGhosts;
  for (int i = 0; i < 4; i++) {
    ScriptedSlot &ss = idl.Add(m_iPort, "127.0.0.1");
    ASSERT_TRUE(ss.Admit());
    ss.SendMessage(ScriptedSlot::ConnectRequest(1));
    apssGhosts.push_back(&ss);
  }
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "Server: Sent initialization info to '127.0.0.1'") == 4; }));
  idl.For(5.0);
  for (ScriptedSlot *pss : apssGhosts) pss->SendMessage({48});
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "Server: Client '127.0.0.1' disconnected.\n") == 4; }));
  for (const char *strName : {"Bea", "Cid", "Dot"}) {
    const std::string strAddress = "127.0.0." + std::to_string(strName[0] - 'A' + 1);
    ASSERT_TRUE(PlayerIn(idl.Add(m_iPort, strAddress.c_str()), prcServer, strName));
  }
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, "cli_iMaxBPS=1000;");
  ASSERT_TRUE(idl.Until([&] { return CountOf(prcServer.Output(), "Server: Sent initialization info to '127.0.0.1'") == 5; }));
  ScriptedSlot &ssLate = idl.Add(m_iPort, "127.0.0.5");
  ASSERT_TRUE(ssLate.Admit());
  ssLate.SendMessage(ScriptedSlot::ConnectRequest(1));
  ASSERT_TRUE(idl.Until([&] { return ssLate.ss_strDisconnection != "" || ssLate.ss_ctReliable >= 2; }));
  EXPECT_EQ(ssLate.ss_strDisconnection, "Server full!");
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos; }))
    << prcAnn.Output();
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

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
// five seconds), as its record is never handed to another address while the table has room (it
// holds thousands): the honest client's console shows few of its players joining, and its game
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

}  // namespace
