#pragma once
// What the tests of several players at once share: a dedicated server on the repository's level
// and headless clients on loopback, each process with its own user directory, all from one copy
// of the laid-out installation in /tmp; and scripted clients that speak the transport byte for
// byte from an address of their own.

#include "HostProcessTestSupport.h"
#include "../TextCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using hosttest::Process;
using hosttest::ReadFile;

// The "ZV t=..." lines of a console, in the order printed.
inline std::vector<std::string> ReportLines(const std::string &strOut)
{
  std::vector<std::string> astr;
  std::istringstream iss(strOut);
  for (std::string strLine; std::getline(iss, strLine);) {
    if (strLine.compare(0, 5, "ZV t=") == 0) astr.push_back(strLine);
  }
  return astr;
}

// The game time of a report and where a player stood then; false when the player is absent.
inline bool PlayerAt(const std::string &strReport, int iSlot, float &tm, float &fX)
{
  const size_t iPlayer = strReport.find(" p" + std::to_string(iSlot) + "=(");
  float fY, fZ;
  return sscanf(strReport.c_str(), "ZV t=%f", &tm) == 1 && iPlayer != std::string::npos &&
         sscanf(strReport.c_str() + iPlayer + 4 + (iSlot > 9), "(%f,%f,%f)", &fX, &fY, &fZ) == 3;
}

// A client the test scripts, from a UDP socket of its own: it speaks the transport's hand-shake
// and one-packet messages byte for byte, acknowledges what the server sends reliably, and then
// sends whatever the test wants at any rate. It never resends: it is on loopback.
class ScriptedSlot {
public:
  std::string ss_strDisconnection;   // the reason of the server's order to disconnect, "" when none came
  int ss_ctReliable = 0;             // reliable packets received under its id
  std::vector<std::vector<uint8_t>> ss_aaubHeard;   // the last datagrams from the server, newest last

  // From a loopback address of its own choice, so that the server's lines about it can be told
  // from those about the clients on 127.0.0.1.
  explicit ScriptedSlot(int iServerPort, const char *strAddress = "127.0.0.1")
  {
    ss_hSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    inet_pton(AF_INET, strAddress, &sin.sin_addr);
    bind(ss_hSocket, (sockaddr *)&sin, sizeof(sin));
    fcntl(ss_hSocket, F_SETFL, fcntl(ss_hSocket, F_GETFL) | O_NONBLOCK);
    ss_sinServer = sin;
    ss_sinServer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ss_sinServer.sin_port = htons(iServerPort);
  }
  ~ScriptedSlot() { close(ss_hSocket); }

  uint16_t ID(void) const { return ss_uwID; }
  // Anything at all, as one datagram.
  void SendDatagram(const std::vector<uint8_t> &aub)
  {
    sendto(ss_hSocket, aub.data(), aub.size(), 0, (sockaddr *)&ss_sinServer, sizeof(ss_sinServer));
  }
  // A packet with whatever header the test wants.
  void SendPacket(uint8_t ubFlags, uint32_t ulSequence, uint16_t uwID, uint32_t ulTransfer,
                  const std::vector<uint8_t> &aubPayload)
  {
    std::vector<uint8_t> aub = {ubFlags};
    Append(aub, ulSequence);
    aub.push_back(uint8_t(uwID));
    aub.push_back(uint8_t(uwID >> 8));
    Append(aub, ulTransfer);
    aub.insert(aub.end(), aubPayload.begin(), aubPayload.end());
    SendDatagram(aub);
  }
  uint32_t NextSequence(void) { return ++ss_ulSequence; }

  // The transport's hand-shake, asked again every half second; false when no id came in time.
  bool Admit(double dBound = hosttest::WAIT_BOUND)
  {
    const double dStart = hosttest::Now();
    for (double dAsked = -1.0; ss_uwID == 0 && hosttest::Now() - dStart < dBound; usleep(2000)) {
      if (hosttest::Now() - dAsked >= 0.5) {
        Send(0x17, 0, 0x2F2F, {0x41});
        dAsked = hosttest::Now();
      }
      Pump();
    }
    return ss_uwID != 0;
  }
  // A message of one packet, reliable as the game's messages are, or unreliable.
  void SendMessage(const std::vector<uint8_t> &aubMessage) { Send(0x07, ++ss_ulSequence, ss_uwID, aubMessage); }
  // The session request, sent again by Pump every half second while nothing reliable has come,
  // as the transport resends what is not acknowledged: a server that finds every slot held by
  // requests it has not read yet leaves it for its client to ask again.
  void AskForSession(const std::vector<uint8_t> &aubRequest)
  {
    ss_aubAsked = aubRequest;
    ss_ulAsked = ++ss_ulSequence;
    ss_dAsked = hosttest::Now();
    Send(0x07, ss_ulAsked, ss_uwID, ss_aubAsked);
  }
  void SendUnreliable(const std::vector<uint8_t> &aubMessage) { Send(0x00, ++ss_ulSequence, ss_uwID, aubMessage); }
  // What came: each reliable packet acknowledged, an order to disconnect noted.
  void Pump(void)
  {
    uint8_t aub[2048];
    ssize_t sl;
    while ((sl = recv(ss_hSocket, aub, sizeof(aub), 0)) > 11) {
      ss_aaubHeard.emplace_back(aub, aub + sl);
      if (ss_aaubHeard.size() > 32) ss_aaubHeard.erase(ss_aaubHeard.begin());
      const uint8_t ubFlags = aub[0];
      const uint16_t uwID = uint16_t(aub[5] | aub[6] << 8);
      if (!(ubFlags & 0x01)) {
        continue;
      }
      const std::vector<uint8_t> aubSequence(aub + 1, aub + 5);
      if (ubFlags & 0x20) {
        // the response: the id it hands out, acknowledged as every connection response is
        ss_uwID = ss_uwID != 0 ? ss_uwID : uint16_t(aub[11] | aub[12] << 8);
        Send(0x08, ++ss_ulSequence, 0x2F2F, aubSequence);
        continue;
      }
      if (uwID != ss_uwID) {
        continue;
      }
      ss_ctReliable++;
      Send(0x08, ++ss_ulSequence, ss_uwID, aubSequence);
      // MSG_INF_DISCONNECTED: as a message its reason up to the zero, as a stream (a refused
      // connection) the type and the reason as 4-byte numbers and the reason's characters
      const bool bWhole = (ubFlags & 0x06) == 0x06;
      if (bWhole && sl >= 19 && memcmp(aub + 11, "\3\0\0\0", 4) == 0) {
        const size_t ctChars = std::min<size_t>(aub[15] | aub[16] << 8, sl - 19);
        ss_strDisconnection = std::string((const char *)aub + 19, ctChars);
      } else if (bWhole && aub[11] == 3) {
        ss_strDisconnection = std::string((const char *)aub + 12, strnlen((const char *)aub + 12, sl - 12));
      }
    }
    if (!ss_aubAsked.empty() && ss_ctReliable == 0 && hosttest::Now() - ss_dAsked >= 0.5) {
      ss_dAsked = hosttest::Now();
      Send(0x07, ss_ulAsked, ss_uwID, ss_aubAsked);
    }
  }

  // The connect request of a client of this build without mod and password, for that many players.
  static std::vector<uint8_t> ConnectRequest(int ctPlayers)
  {
    std::vector<uint8_t> aub = {7};
    for (const uint32_t ul : {0x56544147u, 10000u, 10u}) Append(aub, ul);
    aub.push_back(0);   // the mod
    aub.push_back(0);   // the password
    for (const uint32_t ul : {uint32_t(ctPlayers), 2u, 4000u, 1000u}) Append(aub, ul);
    return aub;
  }
  // A request for a player of that name; the GUID is the name's first byte, repeated.
  static std::vector<uint8_t> PlayerRequest(const std::string &strName)
  {
    std::vector<uint8_t> aub = {14};
    aub.insert(aub.end(), strName.begin(), strName.end());
    aub.push_back(0);   // the name's end
    aub.push_back(0);   // the team
    aub.insert(aub.end(), 16, uint8_t(strName[0]));
    aub.insert(aub.end(), 32, 0);   // the appearance
    return aub;
  }

private:
  int ss_hSocket = -1;
  sockaddr_in ss_sinServer;
  uint16_t ss_uwID = 0;
  uint32_t ss_ulSequence = 0;
  std::vector<uint8_t> ss_aubAsked;   // the session request while it may have to be asked again
  uint32_t ss_ulAsked = 0;
  double ss_dAsked = 0.0;

  static void Append(std::vector<uint8_t> &aub, uint32_t ul)
  {
    for (int i = 0; i < 4; i++) aub.push_back(uint8_t(ul >> (8 * i)));
  }
  void Send(uint8_t ubFlags, uint32_t ulSequence, uint16_t uwID, const std::vector<uint8_t> &aubPayload)
  {
    SendPacket(ubFlags, ulSequence, uwID, uint32_t(aubPayload.size()), aubPayload);
  }
};

// A UDP socket bound to a loopback address of its own (host order), non-blocking.
inline int LoopbackSocket(uint32_t ulAddress)
{
  const int h = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(ulAddress);
  bind(h, (sockaddr *)&sin, sizeof(sin));
  fcntl(h, F_SETFL, fcntl(h, F_GETFL) | O_NONBLOCK);
  return h;
}

// The bytes of the lines of a text that hold any of those pieces, line ends counted.
inline double BytesOfLinesWith(const std::string &str, const std::vector<std::string> &astrPieces)
{
  double dBytes = 0.0;
  std::istringstream iss(str);
  for (std::string strLine; std::getline(iss, strLine);) {
    const std::string strWhole = strLine + "\n";
    for (const std::string &strPiece : astrPieces) {
      if (strWhole.find(strPiece) != std::string::npos) {
        dBytes += double(strWhole.size());
        break;
      }
    }
  }
  return dBytes;
}

// The resident memory of a process, in kB (VmRSS of its status), 0 when it cannot be read.
inline long ResidentKB(pid_t pid)
{
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string strLine; std::getline(f, strLine);) {
    if (strLine.compare(0, 6, "VmRSS:") == 0) return atol(strLine.c_str() + 6);
  }
  return 0;
}

class HostPlayers : public ::testing::Test {
protected:
  std::string m_strRoot;   // the installation in game/, the user directories beside it
  std::string m_strPort;   // "net_iPort=N;"
  int m_iPort = 0;
  hosttest::Processes m_procs;

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_hostplayers_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strRoot = std::string(strTemplate) + "/";
    const std::string strTop = m_strRoot + "game/";
    const std::string strCommand = "mkdir -p '" + strTop + "Bin' '" + strTop + "Levels' '" + strTop + "Models' && cp '"
                                   ZE_HOST_EXE "' '" ZE_ZTEST_LIB "' '" + strTop + "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" +
                                   strTop + "Bin/' && cp -r '" ZE_HOST_DATA
                                   "/Classes' '" ZE_HOST_DATA "/Scripts' '" + strTop + "' && cp '" ZE_HOST_LEVEL "' '" +
                                   strTop + "Levels/' && cp '" ZE_HOST_DATA "/Levels/ZT_Room.zlv' '" + strTop +
                                   "Levels/' && cp '" ZE_HOST_MODEL "' '" + strTop + "Models/' && cp -r '" ZE_HOST_TEXTURES
                                   "' '" + strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
    m_iPort = hosttest::FreeUdpPort();
    ASSERT_GT(m_iPort, 0);
    m_strPort = "net_iPort=" + std::to_string(m_iPort) + ";";
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  Process &Start(const std::string &strWho, const std::vector<std::string> &astrArgs,
                 const std::vector<std::string> &astrEnv = {})
  {
    std::vector<std::string> astrAll = {"XDG_DATA_HOME=" + m_strRoot + strWho, "SDL_VIDEODRIVER=dummy",
                                        "SDL_AUDIODRIVER=dummy"};
    astrAll.insert(astrAll.end(), astrEnv.begin(), astrEnv.end());
    return m_procs.Start(strWho, m_strRoot + "game/Bin/ZelkorVrem", astrArgs, astrAll);
  }
  Process &StartServer(const std::string &strWorld, const std::string &strExec = "",
                       const std::vector<std::string> &astrEnv = {})
  {
    return Start("server", {"--dedicated", "--game-id", "ZelkorTest", "--no-persist", "--world", strWorld, "--exec",
                            m_strPort + " ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";" + strExec},
                 astrEnv);
  }
  Process &StartClient(const std::string &strName, const std::string &strScript, double dSeconds,
                       const std::string &strExec = "")
  {
    return Start(strName, {"--game-id", "ZelkorTest", "--no-persist", "--client", "127.0.0.1", "--player", strName,
                           "--seconds", std::to_string(dSeconds), "--script", strScript, "--exec", m_strPort + strExec});
  }
  // "Levels/Change.wld": the repository's room with these level changers in it; the exit code of
  // the program that builds it.
  int BuildChangingLevel(const std::string &strChangers)
  {
    const std::string strTop = m_strRoot + "game/";
    std::ofstream(strTop + "Classes/LevelChanger.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZLevelChanger\n";
    std::ofstream(strTop + "Levels/Change.zlv") << ReadFile(strTop + "Levels/ZT_Room.zlv") << strChangers;
    return Start("builder", {"--dedicated", "--game-id", "ZelkorEditor", "--portable", "--mkworld", "Levels/Change.zlv",
                             "Levels/Change.wld"}).Exit();
  }
  // The on-tick script of every machine in a level-change game: a report each second, and once,
  // at that game time, how many level changes the machine has seen; what else each tick does
  // comes first.
  static std::string TellingOnTick(const std::string &strWhen, const std::string &strEachTick = "")
  {
    return " extern INDEX zt_bTold=0; cmd_cmdOnTick=\"" + strEachTick + "ZV_ReportEachSecond(); if (cmd_tmTick >= " + strWhen +
           " && zt_bTold == 0) { zt_bTold = 1; NetworkInfo(); }\";";
  }
  // The server of a level-change game that waits for its first player, with a time-out of 5 s,
  // and Ann killed as soon as she has joined; NULL when either does not start.
  Process *ServerWithAnnKilled(const std::string &strOnTick)
  {
    Process &prcServer = StartServer("Levels/Change.wld", " ser_bWaitFirstPlayer=1; net_tmDisconnectTimeout=5;" +
                                                          strOnTick);
    if (!prcServer.WaitForText("  started.\n")) return nullptr;
    Process &prcAnn = StartClient("Ann", "Scripts/Walk.ini", 600);
    if (!prcServer.WaitForText("Ann^r joined\n")) return nullptr;
    kill(prcAnn.Pid(), SIGKILL);
    m_procs.Note("Ann killed");
    EXPECT_EQ(prcAnn.Exit(), 128 + SIGKILL);
    return &prcServer;
  }
  // Ann's character joins again once the server has dropped her, and nothing is left of her.
  void AnnJoinsAgain(Process &prcServer)
  {
    Process &prcAgain = StartClient("Ann", "Scripts/Walk.ini", 2);
    EXPECT_EQ(prcAgain.Exit(), 0) << prcAgain.Output();
    EXPECT_EQ(prcServer.Stop(), 0);
    const std::string strServer = prcServer.Output();
    EXPECT_EQ(CountOf(strServer, "Ann^r joined\n"), 2) << strServer;
    EXPECT_EQ(strServer.find("already exists"), std::string::npos) << strServer;
  }
  // The GUID a client keeps for its player's name.
  std::string Guid(const std::string &strWho)
  {
    const std::string strFile = ReadFile(m_strRoot + strWho + "/Zelkor-Engine/ZelkorTest/Players/" + strWho + ".plr");
    // "PLC4", the name and the empty team as counted strings, then the GUID
    const size_t iGuid = 4 + 4 + strWho.size() + 4;
    return strFile.size() >= iGuid + 16 ? strFile.substr(iGuid, 16) : "";
  }
  int PlayDemo(const std::string &strDemo)
  {
    return Start("demo " + strDemo, {"--game-id", "ZelkorTest", "--no-persist", "--exec", "dem_fSyncRate=20;", "--demo",
                                     strDemo}).Exit();
  }
};

// The game time of a console's last report, -1 when there is none.
inline float LastReportTime(const std::string &strOut)
{
  const std::vector<std::string> astr = ReportLines(strOut);
  float tm = -1.0f;
  return !astr.empty() && sscanf(astr.back().c_str(), "ZV t=%f", &tm) == 1 ? tm : -1.0f;
}

// A message as the engine writes one: bytes, and bit fields packed least significant bit first
// into bytes of their own, which the next byte written closes.
class MessageWriter {
public:
  std::vector<uint8_t> mw_aub;

  explicit MessageWriter(uint8_t ubType) : mw_aub{ubType} {}
  MessageWriter &Bytes(const void *pv, size_t ct)
  {
    mw_aub.insert(mw_aub.end(), (const uint8_t *)pv, (const uint8_t *)pv + ct);
    mw_iBit = 0;
    return *this;
  }
  template<class T> MessageWriter &operator<<(const T &t) { return Bytes(&t, sizeof(t)); }
  MessageWriter &operator<<(const char *str) { return Bytes(str, strlen(str) + 1); }
  MessageWriter &Bits(uint32_t ul, int ctBits)
  {
    for (int i = 0; i < ctBits; i++) {
      if (mw_iBit == 0) mw_aub.push_back(0);
      mw_aub.back() |= uint8_t(((ul >> i) & 1) << mw_iBit);
      mw_iBit = (mw_iBit + 1) & 7;
    }
    return *this;
  }

private:
  int mw_iBit = 0;
};

// What one process has used: its processor time in seconds (user and system, from its stat)
// and its resident memory in kB.
inline double ProcessorSeconds(pid_t pid)
{
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string strStat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t iAfterName = strStat.rfind(')');
  if (iAfterName == std::string::npos) return 0.0;
  std::istringstream iss(strStat.substr(iAfterName + 2));
  std::string str;
  // the fields after the name: state is the 3rd, utime the 14th and stime the 15th
  double dUser = 0.0, dSystem = 0.0;
  for (int iField = 3; iss >> str && iField <= 15; iField++) {
    if (iField == 14) dUser = atof(str.c_str());
    if (iField == 15) dSystem = atof(str.c_str());
  }
  return (dUser + dSystem) / sysconf(_SC_CLK_TCK);
}

// A message of any size as the transport sends a reliable one: 1400 bytes a packet, each with
// the whole size, the first flagged as the head and the last as the tail.
inline void SendReliable(ScriptedSlot &ss, const std::vector<uint8_t> &aubMessage)
{
  const size_t ctPackets = std::max<size_t>(1, (aubMessage.size() + 1399) / 1400);
  for (size_t i = 0; i < ctPackets; i++) {
    const uint8_t ubFlags = uint8_t(0x01 | (i == 0 ? 0x02 : 0) | (i + 1 == ctPackets ? 0x04 : 0));
    const auto itFirst = aubMessage.begin() + std::min(aubMessage.size(), i * 1400);
    const auto itEnd = aubMessage.begin() + std::min(aubMessage.size(), (i + 1) * 1400);
    ss.SendPacket(ubFlags, ss.NextSequence(), ss.ID(), uint32_t(aubMessage.size()), std::vector<uint8_t>(itFirst, itEnd));
  }
}

// A chat request from nobody in particular to everyone.
inline std::vector<uint8_t> ChatRequest(const std::string &strText)
{
  return (MessageWriter(28) << uint32_t(0) << uint32_t(0xFFFFFFFF) << strText.c_str()).mw_aub;
}

// A connect request of this build for one player, the client's rates set to that many bytes a
// second.
inline std::vector<uint8_t> ConnectRequestAtRate(uint32_t ulRate)
{
  std::vector<uint8_t> aub = ScriptedSlot::ConnectRequest(1);
  for (int iRate = 0; iRate < 2; iRate++) {
    for (int i = 0; i < 4; i++) aub[aub.size() - 8 + 4 * iRate + i] = uint8_t(ulRate >> (8 * i));
  }
  return aub;
}

// A scripted slot admitted and connected as an observer, its connection reply in.
inline ::testing::AssertionResult ObserverIn(ScriptedSlot &ss)
{
  if (!ss.Admit()) return ::testing::AssertionFailure() << "no id for the slot";
  ss.SendMessage(ScriptedSlot::ConnectRequest(0));
  for (const double dStart = hosttest::Now(); ss.ss_ctReliable < 2 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(2000);
    ss.Pump();
  }
  if (ss.ss_ctReliable < 2) return ::testing::AssertionFailure() << "no reply to the connect request";
  return ::testing::AssertionSuccess();
}

// A scripted slot admitted, connected for one player and registered as one named so, once the
// reply to its request has begun to come; the player's "joined" line on the server's console is
// waited for.
inline ::testing::AssertionResult PlayerIn(ScriptedSlot &ss, Process &prcServer, const std::string &strName)
{
  if (!ss.Admit()) return ::testing::AssertionFailure() << "no id for " << strName;
  ss.AskForSession(ScriptedSlot::ConnectRequest(1));
  for (const double dStart = hosttest::Now(); ss.ss_ctReliable == 0 && hosttest::Now() - dStart < hosttest::WAIT_BOUND;) {
    usleep(2000);
    ss.Pump();
  }
  ss.SendMessage(ScriptedSlot::PlayerRequest(strName));
  if (!prcServer.WaitForText(strName + "^r joined\n")) return ::testing::AssertionFailure() << strName << " never joined";
  return ::testing::AssertionSuccess();
}

// Scripted slots that stay: each says a word (a keep-alive) every second, and takes in what
// comes, while the test waits for something else.
class Idlers {
public:
  std::vector<std::unique_ptr<ScriptedSlot>> id_apss;

  ScriptedSlot &Add(int iServerPort, const char *strAddress)
  {
    id_apss.emplace_back(new ScriptedSlot(iServerPort, strAddress));
    return *id_apss.back();
  }
  // An observer of each address, admitted and connected in turn, added to apss.
  ::testing::AssertionResult AddObservers(int iServerPort, std::initializer_list<const char *> astrAddresses,
                                          std::vector<ScriptedSlot *> &apss)
  {
    for (const char *strAddress : astrAddresses) {
      apss.push_back(&Add(iServerPort, strAddress));
      ::testing::AssertionResult ar = ObserverIn(*apss.back());
      if (!ar) return ar << " (" << strAddress << ")";
    }
    return ::testing::AssertionSuccess();
  }
  // Until the condition holds, at most that long; whether it held.
  bool Until(const std::function<bool(void)> &fnDone, double dBound = hosttest::WAIT_BOUND)
  {
    for (const double dStart = hosttest::Now(); hosttest::Now() - dStart < dBound; usleep(10000)) {
      Pump();
      if (fnDone()) return true;
    }
    return fnDone();
  }
  void For(double dSeconds)
  {
    Until([] { return false; }, dSeconds);
  }

private:
  double id_dSpoken = 0.0;

  void Pump(void)
  {
    const bool bSpeak = hosttest::Now() - id_dSpoken >= 1.0;
    id_dSpoken = bSpeak ? hosttest::Now() : id_dSpoken;
    for (const std::unique_ptr<ScriptedSlot> &pss : id_apss) {
      pss->Pump();
      if (bSpeak && pss->ID() != 0 && pss->ss_strDisconnection == "") pss->SendUnreliable({2});
    }
  }
};

// Whether the client's game reaches, within the bound, the game time the server reports now
// and two seconds more; the idlers go on meanwhile.
inline ::testing::AssertionResult KeepsUp(Process &prcClient, Process &prcServer, Idlers &idl, double dBound = 30.0)
{
  const float tmServer = LastReportTime(prcServer.Output());
  if (idl.Until([&] { return LastReportTime(prcClient.Output()) >= tmServer + 2.0f; }, dBound)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << prcClient.Name() << " at " << LastReportTime(prcClient.Output())
                                       << " s of game, the server at " << tmServer << " s " << dBound << " s before";
}

// What the test does beside the processes it waits for, on a thread of its own: a step, over and
// over, until it is stopped (at the latest as it goes). The step's sockets are the thread's.
class OnTheSide {
public:
  explicit OnTheSide(std::function<void(void)> fnStep) : os_thr([this, fnStep] { while (!os_bStop) fnStep(); }) {}
  ~OnTheSide() { Stop(); }
  void Stop(void)
  {
    os_bStop = true;
    if (os_thr.joinable()) os_thr.join();
  }

private:
  std::atomic<bool> os_bStop{false};
  std::thread os_thr;
};

// Loops that each shake hands from an address of 127.0.10.x, ask for a session of another build,
// take in what comes for 50 ms (its refusal, acknowledged) and close, over and over; the addresses
// are spread over as many as asked. Sixteen loops make about a hundred refused connections a
// second.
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
          ss.AskForSession((MessageWriter(7) << uint32_t(0x56544147) << uint32_t(9999) << uint32_t(10)).mw_aub);
          for (const double dAsked = hosttest::Now(); hosttest::Now() - dAsked < 0.05; usleep(2000)) ss.Pump();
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

// Joins that never end, each a connection of its own from the next of the addresses given, on a
// thread of their own: each asks for a session (AskForSession) and says a word every second, and
// what it does then is the step's; one that leaves, or is told to go, is opened again at once.
class Joins {
public:
  struct Join {
    std::unique_ptr<ScriptedSlot> j_pss;
    double j_dJoined = 0.0;   // when it asked for its session
    int j_iStep = 0;          // what the step has done with it
  };
  std::atomic<int> js_ctJoins{0};

  // Each join is asked for by the request; the step is called for each join at every pass, and
  // says whether it leaves.
  Joins(int iServerPort, int ctJoins, std::vector<std::string> astrAddresses, std::vector<uint8_t> aubRequest,
        std::function<bool(Join &)> fnStep)
    : js_os([=]() mutable {
        if (js_ajn.empty()) js_ajn.resize(ctJoins);
        const bool bSpeak = hosttest::Now() - js_dSpoken >= 1.0;
        js_dSpoken = bSpeak ? hosttest::Now() : js_dSpoken;
        for (Join &jn : js_ajn) {
          if (jn.j_pss) {
            jn.j_pss->Pump();
            const bool bTold = jn.j_pss->ss_strDisconnection != "";
            if (bTold || fnStep(jn)) {
              if (!bTold) {
                jn.j_pss->SendMessage({48});
                for (const double dSent = hosttest::Now(); hosttest::Now() - dSent < 0.02; usleep(2000)) jn.j_pss->Pump();
              }
              jn.j_pss.reset();
            } else if (bSpeak) {
              jn.j_pss->SendUnreliable({2});
            }
          }
          if (!jn.j_pss) {
            const std::string &strAddress = astrAddresses[js_iNextAddress++ % astrAddresses.size()];
            jn.j_pss.reset(new ScriptedSlot(iServerPort, strAddress.c_str()));
            if (!jn.j_pss->Admit(2.0)) {
              jn.j_pss.reset();
              continue;
            }
            jn.j_pss->AskForSession(aubRequest);
            jn.j_dJoined = hosttest::Now();
            jn.j_iStep = 0;
            js_ctJoins++;
          }
        }
        usleep(2000);
      })
  {
  }
  // They stop, and those under way leave.
  void Stop(void)
  {
    js_os.Stop();
    for (Join &jn : js_ajn) {
      if (jn.j_pss) jn.j_pss->SendMessage({48});
    }
  }

private:
  std::vector<Join> js_ajn;
  size_t js_iNextAddress = 0;
  double js_dSpoken = 0.0;
  OnTheSide js_os;
};

// A real client joins while hostile joins are under way: whether it joined (its player on the
// server's console) within the bound; the time it took is noted.
inline ::testing::AssertionResult JoinsWithin(hosttest::Processes &procs, Process &prcServer, Process &prcClient, double dBound)
{
  const double dStart = hosttest::Now();
  const std::string strJoined = prcClient.Name() + "^r joined\n";
  while (prcClient.Running() && prcServer.Output().find(strJoined) == std::string::npos && hosttest::Now() - dStart < dBound) {
    usleep(20000);
  }
  if (prcServer.Output().find(strJoined) == std::string::npos) {
    return ::testing::AssertionFailure() << prcClient.Name() << " did not join within " << dBound << " s:\n" << prcClient.Output();
  }
  procs.Tell(prcClient.Name() + " joined in " + hosttest::Seconds(hosttest::Now() - dStart));
  return ::testing::AssertionSuccess();
}

}  // namespace
