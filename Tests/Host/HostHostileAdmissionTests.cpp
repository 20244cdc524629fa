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

// Sixteen loops make about a hundred refused connections a second over 64 addresses for 20 s.
// Nearly every line about them that is printed comes after some held back, with the line that
// tells of those: all these lines together stay within the log's budget of all for lines about
// connections that were not admitted, 16 kB and then 1 kB a second.
TEST_F(HostHostileAdmission, ARefusedFloodsLinesAndTheCountsOfThoseHeldBackStayWithinTheBudget)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  const double dStart = hosttest::Now();
  RefusedFlood rf(m_iPort, 16, 64);
  usleep(20000000);
  rf.Stop();
  EXPECT_EQ(prcServer.Stop(), 0);
  const double dSeconds = hosttest::Now() - dStart;
  m_procs.Note(std::to_string(rf.rf_ctConnections) + " refused connections in " + hosttest::Seconds(dSeconds));
  EXPECT_GT(rf.rf_ctConnections, 1000);
  const std::string strServer = prcServer.Output();
  const std::string strTold = " more lines about connections from ";
  EXPECT_GT(CountOf(strServer, strTold), 0);
  // a refusal's line names the address, and goes on in a line that tells the player what to do
  const std::vector<std::string> astrAbout = {"'127.0.10.", "Please update your game to the version this server runs.\n",
                                              strTold};
  const double dBytes = BytesOfLinesWith(strServer, astrAbout);
  EXPECT_GE(dBytes, 16384.0);
  EXPECT_LE(dBytes, 16384.0 + 1024.0 * dSeconds)
    << BytesOfLinesWith(strServer, {strTold}) << " bytes of them tell of lines held back";
}

// A connection that only shook hands sends what only an admitted client may, 600 datagrams a
// second for 5 s: synchronisation checks with a wrong CRC, requests for the file list and for
// resends, its limits. Its first reliable message asks for no session: nothing takes a slot,
// nothing answers it, no line tells of it, and Ann plays on.
TEST_F(HostHostileAdmission, AConnectionNeverAdmittedIsNotHeard)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_tmConnectionTimeout=3;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  ASSERT_TRUE(prcServer.WaitForText("ZV t=2.00"));
  // no idler's keep-alive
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
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(ss.ss_ctReliable, 0);
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "127.0.0.5"), 0) << strServer.substr(0, 4000);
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

// An "rcmd" datagram: an unreliable packet under the connection-less id, its payload type 47 and
// the request's text with its number, password and command.
void SendRemoteCommand(ScriptedSlot &ss, uint32_t ulRequest, const std::string &strPassword, const std::string &strCommand)
{
  const std::string strText = "rcmd " + std::to_string(ulRequest) + " \"" + strPassword + "\"" + strCommand;
  std::vector<uint8_t> aub = {47};
  aub.insert(aub.end(), strText.begin(), strText.end());
  aub.push_back(0);
  ss.SendPacket(0x00, ulRequest, 0x2F2F, uint32_t(aub.size()), aub);
}

// Wrong "rcmd" passwords come without a hand-shake, from anywhere: they cost nobody else anything.
// On a server with a connect and an administration password, 64 addresses each send a wrong one
// every second, a 65th five, and the honest client's own address (a household's) five as well.
// The operator's right command, from yet another address, runs; the household's member, who
// knows the connect password, joins and plays.
TEST_F(HostHostileAdmission, WrongRemoteCommandsLockNobodyOut)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_strConnectPassword=\"Xyzzy\"; net_strAdminPassword=\"Secret\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  // 64 addresses one each a second, spread over the second
  auto papssGuessers = std::make_shared<std::vector<std::unique_ptr<ScriptedSlot>>>();
  for (int i = 1; i <= 64; i++) papssGuessers->emplace_back(new ScriptedSlot(m_iPort, ("127.0.20." + std::to_string(i)).c_str()));
  std::atomic<int> ctGuesses{0};
  OnTheSide osGuesses([papssGuessers, &ctGuesses] {
    const int iGuess = ctGuesses++;
    SendRemoteCommand(*(*papssGuessers)[iGuess % 64], 100 + iGuess, "Guess" + std::to_string(iGuess), "ListPlayers();");
    usleep(1000000 / 64);
  });
  Idlers idl;
  idl.For(1.5);
  // then a 65th address five at once, and the household's address five (the broadcast interface
  // takes one datagram of each sequence number a pass: each has its own)
  uint32_t ulRequest = 1;
  for (const char *strAddress : {"127.0.20.65", "127.0.0.1"}) {
    ScriptedSlot ss(m_iPort, strAddress);
    for (int i = 0; i < 5; i++, ulRequest++) SendRemoteCommand(ss, ulRequest, "Guess" + std::to_string(ulRequest), "ListPlayers();");
  }
  idl.For(1.0);

  // the operator
  ScriptedSlot ssOperator(m_iPort, "127.0.0.2");
  SendRemoteCommand(ssOperator, 1000000, "Secret", "Echo(\"Operator heard\");");
  auto Heard = [&](void) {
    ssOperator.Pump();
    for (const std::vector<uint8_t> &aub : ssOperator.ss_aaubHeard) {
      if (aub[11] == 47 && std::string(aub.begin() + 12, aub.end()).find("Operator heard") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(idl.Until(Heard, 5.0)) << "the operator's command did not run";

  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, " net_strConnectPassword=\"Xyzzy\";");
  ASSERT_TRUE(idl.Until([&] { return !prcAnn.Running() || prcServer.Output().find("Ann^r joined\n") != std::string::npos; }))
    << prcAnn.Output();
  ASSERT_TRUE(prcAnn.Running()) << prcAnn.Output();
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  osGuesses.Stop();
  m_procs.Note(std::to_string(ctGuesses) + " wrong passwords from 64 addresses besides the first ten");
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "Server: Client '127.0.0.2', Admin cmd: Echo(\"Operator heard\");\n"), 1) << strServer;
  EXPECT_EQ(CountOf(strServer, "Too many wrong passwords"), 0);
}

// Hand-shakes that never ask for their session: 64 addresses each shake hands once every 2 s (32
// hand-shakes a second in all), acknowledge the server's response and ask for nothing, or send one
// reliable message that asks for nothing (a request for the file list). A hand-shake holds no slot
// until its client asks for a session, and a slot whose client said nothing the server could admit
// or refuse holds nothing once the server has read it: three game clients that come together join
// and play.
class HostHandShakes : public HostPlayers, public ::testing::WithParamInterface<bool> {};

TEST_P(HostHandShakes, ThatNeverAskForTheirSessionKeepNobodyOut)
{
  const bool bSaysAWord = GetParam();
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  auto papss = std::make_shared<std::vector<std::unique_ptr<ScriptedSlot>>>();
  for (int i = 1; i <= 64; i++) papss->emplace_back(new ScriptedSlot(m_iPort, ("127.0.30." + std::to_string(i)).c_str()));
  std::atomic<int> ctShaken{0}, ctAnswered{0};
  OnTheSide osHandShakes([papss, bSaysAWord, &ctShaken, &ctAnswered] {
    ScriptedSlot &ss = *(*papss)[ctShaken++ % 64];
    ss.SendPacket(0x17, 0, 0x2F2F, 1, {0x41});
    if (bSaysAWord && ss.ID() != 0) ss.SendMessage({11});
    for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 1.0 / 32.0; usleep(2000)) {
      for (std::unique_ptr<ScriptedSlot> &pss : *papss) {
        pss->ss_aaubHeard.clear();
        pss->Pump();
        for (const std::vector<uint8_t> &aub : pss->ss_aaubHeard) ctAnswered += (aub[0] & 0x20) ? 1 : 0;
      }
    }
  });
  Idlers idl;
  idl.For(2.0);
  std::vector<Process *> aprcPlayers;
  for (const char *strName : {"Ann", "Bob", "Cid"}) aprcPlayers.push_back(&StartClient(strName, "Scripts/Walk.ini", 3));
  for (Process *pprc : aprcPlayers) {
    EXPECT_EQ(pprc->Exit(), 0) << pprc->Output();
    EXPECT_NE(prcServer.Output().find(pprc->Name() + "^r joined\n"), std::string::npos) << pprc->Name();
  }
  osHandShakes.Stop();
  m_procs.Note(std::to_string(ctShaken) + " hand-shakes, " + std::to_string(ctAnswered) + " answered");
  EXPECT_GE(ctAnswered, 64);
  EXPECT_EQ(prcServer.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(FromManyAddresses, HostHandShakes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AndAReliableMessage" : "Alone");
                         });

// Every line of the honest client's join on the server's log: admitted, its state and file list
// sent, its file check, its player.
::testing::AssertionResult AnnsLinesAreAllThere(const std::string &strServer)
{
  for (const char *strLine : {"Server: Sent initialization info to '127.0.0.1' (", "Server: Sent connection data to '127.0.0.1' (",
                              "Server: Sent CRC challenge to '127.0.0.1' (", "Server: Client '127.0.0.1', CRC check OK\n",
                              "Ann^r joined\n"}) {
    if (CountOf(strServer, strLine) != 1) return ::testing::AssertionFailure() << CountOf(strServer, strLine) << " times " << strLine;
  }
  return ::testing::AssertionSuccess();
}

// Admissions from 64 addresses, about fifteen a second on a server of 16 places: each announces a
// player, takes the reply, asks for the state and the file list, and leaves once they have come,
// six lines on the log each. Their lines take the log's bytes of lines about admitted connections for their addresses
// and for all, never the budget of the honest client's address: every line of Ann's join reaches
// the log.
TEST_F(HostHostileAdmission, AdmissionsFromManyAddressesHideNoneOfAJoiningClientsLines)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_iMaxClients=16;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<std::string> astrAddresses;
  for (int i = 1; i <= 64; i++) astrAddresses.push_back("127.0.5." + std::to_string(i));
  Joins jns(m_iPort, 12, astrAddresses, ConnectRequestAtRate(100000), [](Joins::Join &jn) {
    if (jn.j_iStep == 0 && jn.j_pss->ss_ctReliable >= 2) {
      jn.j_pss->SendMessage({9});
      jn.j_pss->SendMessage({11});
      jn.j_iStep = 1;
    }
    return jn.j_pss->ss_ctReliable >= 4 && hosttest::Now() - jn.j_dJoined >= 0.5;
  });
  Idlers idl;
  idl.For(3.0);
  const double dStart = hosttest::Now();
  const int ctBefore = jns.js_ctJoins;
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcAnn, 30.0));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  const double dJoined = hosttest::Now() - dStart;
  const int ctJoins = jns.js_ctJoins - ctBefore;
  jns.Stop();
  m_procs.Note(std::to_string(ctJoins) + " admissions in " + hosttest::Seconds(dJoined));
  EXPECT_GE(ctJoins, 10.0 * dJoined);
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_TRUE(AnnsLinesAreAllThere(strServer));
  EXPECT_LE(BytesOfLinesWith(strServer, {"'127.0.5."}), 65536.0 + 8192.0 * (hosttest::Now() - dStart + 3.0));
}

// Three observers of three addresses and Ann hold the four places; a refused-connection flood from
// 64 addresses (about a hundred a second) begins, and Bob joins: the observer admitted first gives
// him its place ("Server full!"). The lines of that admitted connection, ordered out and gone, are
// lines about an admitted connection: the flood's refusals, however many, hide neither.
TEST_F(HostHostileAdmission, AClientOrderedOutOfItsPlaceDuringARefusedFloodKeepsItsLines)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Idlers idl;
  std::vector<ScriptedSlot *> apssObservers;
  ASSERT_TRUE(idl.AddObservers(m_iPort, {"127.0.0.2", "127.0.0.3", "127.0.0.4"}, apssObservers));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return prcServer.Output().find("Ann^r joined\n") != std::string::npos; }));
  RefusedFlood rf(m_iPort, 8, 64);
  idl.For(2.0);
  Process &prcBob = StartClient("Bob", "Scripts/Walk2.ini", 600);
  ASSERT_TRUE(idl.Until([&] { return !prcBob.Running() || prcServer.Output().find("Bob^r joined\n") != std::string::npos; }))
    << prcBob.Output();
  ASSERT_TRUE(prcBob.Running()) << prcBob.Output();
  std::string strTold;
  for (const char *strAddress : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    if (apssObservers[strAddress[8] - '2']->ss_strDisconnection == "Server full!") strTold = strAddress;
  }
  ASSERT_NE(strTold, "");
  const std::string strGone = "Server: Client '" + strTold + "' disconnected.\n";
  EXPECT_TRUE(idl.Until([&] { return prcServer.Output().find(strGone) != std::string::npos; }, 10.0));
  EXPECT_TRUE(KeepsUp(prcBob, prcServer, idl));
  rf.Stop();
  m_procs.Note(std::to_string(rf.rf_ctConnections) + " refused connections");
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcBob.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_GT(CountOf(strServer, " more lines about connections from "), 0);
  EXPECT_EQ(CountOf(strServer, "Client '" + strTold + "' ordered to disconnect: Server full!\n"), 1) << strServer.substr(0, 4000);
  EXPECT_EQ(CountOf(strServer, strGone), 1);
}

// A forger that never reads what the server sends joins in the honest client's name, as ids made
// of a slot and twelve bits of the clock would let it: it shakes hands from its own address to
// learn which slot is offered, then from the honest client's address (127.0.0.1, on ports of its
// own) sends a hand-shake and a session request with a wrong connect password under each of the
// 4096 ids of the slot after it, round after round. With ids drawn at random over 16 bits, and a
// hand-shake that goes after three wrong ids, none of its joins comes through: no wrong password
// is counted against 127.0.0.1, and Ann, with the right one, joins and plays.
TEST_F(HostHostileAdmission, ABlindForgerCompletesNoHandShakeInAnothersName)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " net_strConnectPassword=\"Xyzzy\";");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  const std::vector<uint8_t> aubWrong = ConnectRequestWith("Guess");
  std::atomic<int> ctSent{0}, ctRounds{0};
  OnTheSide osForger([&] {
    uint16_t uwSpied = 0;
    {
      ScriptedSlot ssSpy(m_iPort, "127.0.31.1");
      if (ssSpy.Admit(1.0)) uwSpied = ssSpy.ID();
    }
    // from the honest client's address, on a port of its own; what comes back is never read
    ScriptedSlot ssForged(m_iPort, "127.0.0.1");
    ssForged.SendPacket(0x17, 0, 0x2F2F, 1, {0x41});
    // the slot offered after the spy's, as ids named the next free slot
    const uint16_t uwSlot = uint16_t((uwSpied & 0x0F) % 15 + 1);
    for (uint16_t uwBits = 1; uwBits < 0x1000; uwBits++) {
      const uint16_t uwID = uint16_t(uwSlot | (uwBits << 4));
      std::vector<uint8_t> aub = {0x07, 1, 0, 0, 0, uint8_t(uwID), uint8_t(uwID >> 8)};
      for (int i = 0; i < 4; i++) aub.push_back(uint8_t(aubWrong.size() >> (8 * i)));
      aub.insert(aub.end(), aubWrong.begin(), aubWrong.end());
      ssForged.SendDatagram(aub);
      ctSent++;
      if (uwBits % 64 == 0) usleep(20000);
    }
    ctRounds++;
  });
  Idlers idl;
  idl.For(12.0);
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600, "net_strConnectPassword=\"Xyzzy\";");
  ASSERT_TRUE(JoinsWithin(m_procs, prcServer, prcAnn, 30.0));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  osForger.Stop();
  m_procs.Note(std::to_string(ctRounds) + " rounds, " + std::to_string(ctSent) + " forged session requests");
  EXPECT_GE(ctRounds, 3);
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strServer, "ordered to disconnect: Wrong password!"), 0) << strServer.substr(0, 4000);
  EXPECT_EQ(CountOf(prcAnn.Output(), "Too many wrong passwords"), 0);
}

}  // namespace
