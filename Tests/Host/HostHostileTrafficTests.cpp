// What a hostile client's traffic draws from a dedicated server on the repository's level: the
// answers it asks for again and again stay within the server's own settings, answers that cannot
// be sent hold nothing up, and the honest player's game goes on.

#include "HostMultiplayerTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/ip.h>
#include <netinet/udp.h>

#include <atomic>
#include <cerrno>
#include <memory>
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

// Hand-shake requests from sources that no answer can reach: port 0 (a send to it fails with
// EINVAL) and the loopback network's broadcast address (EACCES, for a socket that may not
// broadcast). They go through a raw socket, their IP and UDP headers made here. Where the machine
// refuses the test a raw socket, they come from ordinary sockets on addresses of their own, and
// the server runs with a sendto that fails to those addresses with the same errors.
class UnreachableSources {
public:
  UnreachableSources() : us_hRaw(socket(AF_INET, SOCK_RAW, IPPROTO_RAW)) {}
  ~UnreachableSources() { if (us_hRaw >= 0) close(us_hRaw); }

  bool Raw(void) const { return us_hRaw >= 0; }
  // What the server's environment needs for them.
  std::vector<std::string> ServerEnvironment(void) const
  {
    if (Raw()) return {};
    return {"LD_PRELOAD=" ZE_FAILING_SENDS_LIB,
            "ZE_FAILING_SENDS=" + std::string(PORT_ZERO_STAND_IN) + "=" + std::to_string(EINVAL) + "," +
                BROADCAST_STAND_IN + "=" + std::to_string(EACCES),
            // the sanitizers' runtime comes after the preloaded library
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  void RequestFromPortZero(int iServerPort) { Request(iServerPort, "127.0.0.1", 0, PORT_ZERO_STAND_IN); }
  void RequestFromBroadcast(int iServerPort) { Request(iServerPort, "127.255.255.255", 25600, BROADCAST_STAND_IN); }

private:
  static constexpr const char *PORT_ZERO_STAND_IN = "127.0.0.5";
  static constexpr const char *BROADCAST_STAND_IN = "127.0.0.6";
  int us_hRaw;

  void Request(int iServerPort, const char *strSource, uint16_t uwSourcePort, const char *strStandIn)
  {
    const std::vector<uint8_t> aubRequest = {0x17, 0, 0, 0, 0, 0x2F, 0x2F, 1, 0, 0, 0, 0x41};
    sockaddr_in sinServer = {};
    sinServer.sin_family = AF_INET;
    sinServer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sinServer.sin_port = htons(uint16_t(iServerPort));
    if (!Raw()) {
      ScriptedSlot ss(iServerPort, strStandIn);
      ss.SendDatagram(aubRequest);
      return;
    }
    // the kernel fills in the IP header's length, identification and checksum; a UDP checksum of
    // 0 is none
    std::vector<uint8_t> aub(sizeof(iphdr) + sizeof(udphdr));
    iphdr &ip = *(iphdr *)aub.data();
    ip.version = 4;
    ip.ihl = 5;
    ip.ttl = 64;
    ip.protocol = IPPROTO_UDP;
    inet_pton(AF_INET, strSource, &ip.saddr);
    ip.daddr = sinServer.sin_addr.s_addr;
    udphdr &udp = *(udphdr *)(aub.data() + sizeof(iphdr));
    udp.source = htons(uwSourcePort);
    udp.dest = sinServer.sin_port;
    udp.len = htons(uint16_t(sizeof(udphdr) + aubRequest.size()));
    aub.insert(aub.end(), aubRequest.begin(), aubRequest.end());
    EXPECT_EQ(sendto(us_hRaw, aub.data(), aub.size(), 0, (sockaddr *)&sinServer, sizeof(sinServer)), ssize_t(aub.size()))
        << strerror(errno);
  }
};

// One hand-shake request from port 0 and one from a broadcast address, while Ann plays: the
// server's answers to them fail in the socket and are dropped as lost ones, each failure printed
// within the log's bounds. Ann's game goes on, Bob can still join, and the log stays short.
TEST_F(HostPlayers, AnswersThatCannotBeSentHoldUpNobody)
{
  UnreachableSources us;
  m_procs.Note(us.Raw() ? "the requests come through a raw socket" : "no raw socket: the server's sends fail for it");
  Process &prcServer = StartServer("Levels/ZT_Room.wld", "", us.ServerEnvironment());
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  Idlers idl;
  ASSERT_TRUE(KeepsUp(prcAnn, prcServer, idl));

  us.RequestFromPortZero(m_iPort);
  us.RequestFromBroadcast(m_iPort);
  EXPECT_TRUE(prcServer.WaitForText("Error " + std::to_string(EINVAL) + " (EINVAL)\n", 30.0));
  EXPECT_TRUE(prcServer.WaitForText("Error " + std::to_string(EACCES) + " (EACCES)\n", 30.0));
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));

  Process &prcBob = StartClient("Bob", "Scripts/Walk.ini", 3);
  EXPECT_EQ(prcBob.Exit(), 0) << prcBob.Output();
  EXPECT_NE(prcServer.Output().find("Bob^r joined\n"), std::string::npos);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  // the lines of the failures: a few, well within a kilobyte of log for each source
  const std::string strServer = prcServer.Output();
  std::string strFailures;
  for (size_t iLine = strServer.find("Socket error during UDP send. "); iLine != std::string::npos;
       iLine = strServer.find("Socket error during UDP send. ", iLine + 1)) {
    strFailures += strServer.substr(iLine, strServer.find('\n', iLine) + 1 - iLine);
  }
  m_procs.Note(std::to_string(CountOf(strServer, "Socket error during UDP send. ")) + " lines of failed sends");
  EXPECT_LE(strFailures.size(), 2u * 1024u);
}

// Two observers of two addresses chat lines of 300 control bytes, ten a second each: every line
// prints four times as long (each byte as \xNN), and the log takes of an address's chat no more
// than that address's budget of lines about admitted connections (4 kB in a row, then 256 bytes a
// second), fewer than the count of chat lines would let through. Ann plays on.
TEST_F(HostPlayers, ChatOfControlBytesStaysWithinItsAddresssLogBytes)
{
  Process &prcServer = StartServer("Levels/ZT_Room.wld");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  Idlers idl;
  ScriptedSlot &ssFirst = idl.Add(m_iPort, "127.0.0.2");
  ScriptedSlot &ssSecond = idl.Add(m_iPort, "127.0.0.3");
  ASSERT_TRUE(ObserverIn(ssFirst));
  ASSERT_TRUE(ObserverIn(ssSecond));
  const std::vector<uint8_t> aubFirst = ChatRequest(std::string(300, '\x01'));
  const std::vector<uint8_t> aubSecond = ChatRequest(std::string(300, '\x02'));
  const double dStart = hosttest::Now();
  double dSent = 0.0;
  idl.Until([&] {
    if (hosttest::Now() - dSent >= 0.1) {
      ssFirst.SendMessage(aubFirst);
      ssSecond.SendMessage(aubSecond);
      dSent = hosttest::Now();
    }
    return false;
  }, 8.0);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  const double dChatted = hosttest::Now() - dStart;
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServer = prcServer.Output();
  for (const char *strPiece : {"\\x01\\x01\\x01\\x01", "\\x02\\x02\\x02\\x02"}) {
    const double dBytes = BytesOfLinesWith(strServer, {strPiece});
    m_procs.Note(std::to_string(int(dBytes)) + " bytes of chat lines with " + strPiece + " in " + hosttest::Seconds(dChatted));
    EXPECT_GE(dBytes, 1200.0);
    EXPECT_LE(dBytes, 4096.0 + 256.0 * dChatted) << strPiece;
  }
}

// One address (127.0.0.5) joins again and again as fast as it is answered, eight joins at a time,
// each announcing the highest rate a client may, asking for the state and the file list as its
// reply comes and leaving once nothing more comes. The answers of its joins come within its share
// of the server's cap for one client (2000 bytes a second here, the share 2048 at least), 16 s of it
// at once: counted at its sockets over 10 s, with a tenth more for the headers (which covers the
// share's 48 bytes more) and 8 kB for what goes beyond the share with its last answer. Ann plays on
// meanwhile.
TEST_F(HostPlayers, JoiningAgainAndAgainDrawsAnAddressShareAtMost)
{
  const double dCap = 2000.0;
  Process &prcServer = StartServer("Levels/ZT_Room.wld", " ser_iMaxAllowedBPS=2000; net_iMaxClients=16;");
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
  ASSERT_TRUE(prcServer.WaitForText("Ann^r joined\n"));
  Idlers idl;
  ASSERT_TRUE(KeepsUp(prcAnn, prcServer, idl));

  std::atomic<size_t> ctBytes{0};
  const double dStart = hosttest::Now();
  std::unique_ptr<Joins> pjns(new Joins(m_iPort, 8, {"127.0.0.5"}, ConnectRequestAtRate(1000000), [&](Joins::Join &jn) {
    ScriptedSlot &ss = *jn.j_pss;
    if (!ss.ss_aaubHeard.empty()) {
      for (const std::vector<uint8_t> &aub : ss.ss_aaubHeard) ctBytes += aub.size();
      ss.ss_aaubHeard.clear();
      jn.j_dJoined = hosttest::Now();
    }
    if (jn.j_iStep == 0 && ss.ss_ctReliable >= 1) {
      ss.SendMessage({9});
      ss.SendMessage({11});
      jn.j_iStep = 1;
    }
    // quiet for a moment once it asked, or for long before
    return hosttest::Now() - jn.j_dJoined >= (jn.j_iStep == 1 ? 0.25 : 2.0);
  }));
  idl.For(10.0);
  pjns->Stop();
  const double dJoined = hosttest::Now() - dStart;
  m_procs.Note(std::to_string(ctBytes) + " bytes to " + std::to_string(pjns->js_ctJoins) + " joins in " +
               hosttest::Seconds(dJoined));
  EXPECT_GE(double(ctBytes), 16.0 * dCap);
  EXPECT_LE(double(ctBytes), 1.1 * dCap * (16.0 + dJoined) + 8192.0);
  EXPECT_TRUE(KeepsUp(prcAnn, prcServer, idl));
  EXPECT_EQ(prcAnn.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

}  // namespace
