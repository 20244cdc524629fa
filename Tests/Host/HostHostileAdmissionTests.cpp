// Hostile connections against a dedicated server while a headless game client joins and plays:
// refused connections from many addresses, connections that never ask for the session, and
// guessed passwords. Every client but the game's own speaks the transport byte for byte.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class HostHostileAdmission : public HostPlayers {};

// A connect request of this build for one player, offering a password.
std::vector<uint8_t> ConnectRequestWith(const std::string &strPassword)
{
  return (MessageWriter(7) << uint32_t(0x56544147) << uint32_t(10000) << uint32_t(10) << "" << strPassword.c_str()
          << uint32_t(1) << uint32_t(2) << uint32_t(4000) << uint32_t(1000)).mw_aub;
}

// Loops that each shake hands from an address of 127.0.10.x, ask for a session of another build,
// wait 50 ms and close, over and over; the addresses are spread over as many as asked.
class RefusedFlood {
public:
  std::atomic<int> rf_ctConnections{0};   // hand-shakes answered

  RefusedFlood(int iServerPort, int ctLoops, int ctAddresses)
  {
    for (int iLoop = 0; iLoop < ctLoops; iLoop++) {
      rf_athr.emplace_back([=] {
        for (int iRound = 0; !rf_bStop; iRound++) {
          const std::string strAddress = "127.0.10." + std::to_string(1 + (iLoop + ctLoops * iRound) % ctAddresses);
          ScriptedSlot ss(iServerPort, strAddress.c_str());
          if (!ss.Admit(1.0)) continue;
          rf_ctConnections++;
          ss.SendMessage((MessageWriter(7) << uint32_t(0x56544147) << uint32_t(9999) << uint32_t(10)).mw_aub);
          usleep(50000);
        }
      });
    }
  }
  ~RefusedFlood() { Stop(); }
  void Stop(void)
  {
    rf_bStop = true;
    for (std::thread &thr : rf_athr) {
      if (thr.joinable()) thr.join();
    }
  }

private:
  std::atomic<bool> rf_bStop{false};
  std::vector<std::thread> rf_athr;
};

// Sixteen loops make about a hundred refused connections a second over 200 addresses. Each takes a
// slot for a moment, but never the slot of the game client that shook hands a moment before: Ann
// joins, plays and leaves. The log holds back most lines about the refused connections, and tells
// every line about Ann's: admitted, her state and file list sent, her file check, gone.
TEST_F(HostHostileAdmission, RefusedConnectionsNeitherTakeAJoiningClientsSlotNorHideItsLines)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  RefusedFlood rf(m_iPort, 16, 200);
  Idlers idl;
  idl.For(1.0);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos; },
                        60.0));
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_TRUE(idl.Until([&] { return prcServer.Output().find("Server: Client '127.0.0.1' disconnected.\n") != std::string::npos; },
                        20.0));
  rf.Stop();
  m_procs.Note(std::to_string(rf.rf_ctConnections) + " connections");
  EXPECT_GT(rf.rf_ctConnections, 300);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_GT(CountOf(strServer, " more lines about connections from "), 0);
  for (const char *strLine : {"Server: Sent initialization info to '127.0.0.1' (", "Server: Sent connection data to '127.0.0.1' (",
                              "Server: Sent CRC challenge to '127.0.0.1' (", "Server: Client '127.0.0.1', CRC check OK\n",
                              "Server: Client '127.0.0.1' disconnected.\n"}) {
    EXPECT_EQ(CountOf(strServer, strLine), 1) << strLine;
  }
}

// A connection that only shook hands sends what only an admitted client may, 600 datagrams a
// second for 5 s: synchronisation checks with a wrong CRC, requests for the file list and for
// resends, its limits. Nothing answers it, no line tells of it, and once it falls silent its slot
// is freed after the connection time-out (3 s here), while Ann plays on.
TEST_F(HostHostileAdmission, AConnectionNeverAdmittedIsNotHeard)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=3;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcServer.WaitForText("ZV t=2.00"));
  // no idler's keep-alive: the connection falls silent
  Idlers idl;
  ScriptedSlot ss(m_iPort, "127.0.0.5");
  ASSERT_TRUE(ss.Admit());
  const std::vector<uint8_t> aubSync = (MessageWriter(19) << 1.0f << int32_t(0) << uint32_t(0xBAD) << int32_t(1)).mw_aub;
  int ctSent = 0;
  for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < 5.0; usleep(1500)) {
    ss.SendUnreliable(aubSync);
    if (++ctSent % 200 == 0) {
      ss.SendMessage({11});   // the file list
      ss.SendMessage((MessageWriter(27) << int32_t(0) << int32_t(1)).mw_aub);   // a resend
      ss.SendMessage((MessageWriter(30) << int32_t(20) << int32_t(1000000) << int32_t(1000000)).mw_aub);
    }
    ss.Pump();
  }
  m_procs.Note(std::to_string(ctSent) + " synchronisation checks sent");
  EXPECT_TRUE(idl.Until([&] { return prcServer.Output().find("127.0.0.5") != std::string::npos; }, 10.0));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(ss.ss_ctReliable, 0);
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "127.0.0.5"), 1) << strServer.substr(0, 4000);
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.5' never connected, slot freed.\n"), 1);
  EXPECT_EQ(CountOf(strServer, "SYNCBAD"), 0);
  EXPECT_EQ(CountOf(strServer, "Sending CRC response\n"), 1);
}

// Four addresses guess the connect password as fast as the server answers: each is refused with
// "Wrong password!" five times and then, for the rest of the minute, with "Too many wrong
// passwords, try again in a minute.", even when it offers the right one. Another address that
// finds it after two wrong ones is let in, and the log says so without the password. Ann, who
// knows it, joins from her own address and plays.
TEST_F(HostHostileAdmission, PasswordsAreGuessedFiveTimesAMinuteFromEachAddress)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_strConnectPassword=\"Xyzzy\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  auto Offer = [&](const char *strAddress, const std::string &strPassword) {
    ScriptedSlot ss(m_iPort, strAddress);
    if (!ss.Admit(1.0)) return std::string("no id");
    ss.SendMessage(ConnectRequestWith(strPassword));
    for (const double dSent = hosttest::Now(); ss.ss_strDisconnection == "" && ss.ss_ctReliable < 2 &&
                                               hosttest::Now() - dSent < 2.0; usleep(2000)) {
      ss.Pump();
    }
    ss.SendMessage({48});
    return ss.ss_strDisconnection;
  };
  const char *astrGuessers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  int ctWrong = 0, ctTooMany = 0, ctGuesses = 0;
  for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < 5.0; ctGuesses++) {
    const std::string strRefusal = Offer(astrGuessers[ctGuesses % 4], "Guess" + std::to_string(ctGuesses));
    ctWrong += strRefusal == "Wrong password!" ? 1 : 0;
    ctTooMany += strRefusal == "Too many wrong passwords, try again in a minute." ? 1 : 0;
  }
  m_procs.Note(std::to_string(ctGuesses) + " guesses");
  EXPECT_EQ(ctWrong, 4 * 5);
  EXPECT_EQ(ctWrong + ctTooMany, ctGuesses);
  EXPECT_EQ(Offer("127.0.0.2", "xyzzy"), "Too many wrong passwords, try again in a minute.");
  for (const char *strGuess : {"Guess1", "Guess2"}) {
    EXPECT_EQ(Offer("127.0.0.6", strGuess), "Wrong password!");
  }
  EXPECT_EQ(Offer("127.0.0.6", "Xyzzy"), "");
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, " net_strConnectPassword=\"Xyzzy\";");
  Idlers idl;
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos; }));
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.6', password accepted after 2 wrong ones.\n"), 1) << strServer;
  EXPECT_EQ(CountOf(strServer, "password accepted"), 1);
  EXPECT_EQ(CountOf(strServer, "too many wrong passwords, ignored for a minute.\n"), 4);
  const size_t iAccepted = strServer.find("password accepted");
  EXPECT_EQ(strServer.substr(iAccepted, strServer.find('\n', iAccepted) - iAccepted).find("yzzy"), std::string::npos);
}

}  // namespace
