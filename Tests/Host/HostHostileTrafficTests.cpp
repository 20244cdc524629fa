// What a hostile client's traffic draws from a dedicated server on the repository's level: the
// answers it asks for again and again stay within the server's own settings, and the honest
// player's game goes on.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An observer that announces the highest rate a client may and asks for held blocks of the game
// stream again and again: below the rate at which a client could have lost them it is answered
// within the server's cap for one client (here 4000 bytes a second), whatever rate it announced;
// a flood of such requests (3,000 a second) orders it out at once. Ann plays on meanwhile.
TEST_F(HostPlayers, ResendsStayWithinTheServersCapAndAFloodIsOrderedOut)
{
  // the server tells the sequence of its newest block at 5 s of game
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_iMaxAllowedBPS=4000;" + TellingOnTick("5.0"));
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // the observer holds every block made since it came
  ScriptedSlot ss(m_iPort, "127.0.0.2");
  ASSERT_TRUE(ObserverIn(ss));
  ss.SendUnreliable((MessageWriter(30) << uint32_t(2) << uint32_t(1000000) << uint32_t(1000)).mw_aub);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  Idlers idl;
  ASSERT_TRUE(idl.Until([&] { ss.Pump(); return LastReportTime(prcServer.Output()) >= 10.0f; }));
  ASSERT_NE(prcServer.Output().find("Ann^r joined\n"), std::string::npos);
  const std::string strServer = prcServer.Output();
  const size_t iSequence = strServer.find("  last processed sequence: ");
  ASSERT_NE(iSequence, std::string::npos);
  const uint32_t ulHeld = uint32_t(atol(strServer.c_str() + iSequence + 27));
  ASSERT_NE(strServer.find(":'127.0.0.2'\n", iSequence), std::string::npos) << "the observer came too late";
  ASSERT_EQ(ss.ss_strDisconnection, "");

  // a hundred blocks from one of them: as many as pack to 512 bytes are sent
  const std::vector<uint8_t> aubResend = (MessageWriter(27) << ulHeld << uint32_t(100)).mw_aub;
  // the bytes that reached the slot while it asked so many times a second for that long
  auto Ask = [&](int ctPerSecond, double dSeconds) {
    size_t ctBytes = 0;
    int ctAsked = 0;
    for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < dSeconds; usleep(1000)) {
      for (; ctAsked < (hosttest::Now() - dStart) * ctPerSecond; ctAsked++) ss.SendUnreliable(aubResend);
      ss.ss_aaubHeard.clear();
      ss.Pump();
      for (const std::vector<uint8_t> &aub : ss.ss_aaubHeard) ctBytes += aub.size();
    }
    return ctBytes;
  };

  // fifteen a second, twice what the cap carries: answered within 4000 bytes a second, and a
  // second's worth more for what it may have at once, the answer on its way and the headers
  const size_t ctSlow = Ask(15, 4.0);
  m_procs.Note(std::to_string(ctSlow) + " bytes for 60 resend requests in 4 s");
  EXPECT_GT(ctSlow, 2u * 4000u);
  EXPECT_LE(ctSlow, 5u * 4000u);
  EXPECT_EQ(ss.ss_strDisconnection, "");

  const size_t ctFlood = Ask(3000, 2.0);
  m_procs.Note(std::to_string(ctFlood) + " bytes for 6,000 resend requests in 2 s");
  EXPECT_EQ(ss.ss_strDisconnection, "Protocol violation");
  EXPECT_LE(ctFlood, 3u * 4000u);

  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  EXPECT_NE(prcServer.Output().find("Client '127.0.0.2' ordered to disconnect: Protocol violation\n"), std::string::npos);
}

}  // namespace
