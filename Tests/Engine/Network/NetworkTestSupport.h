#pragma once
// Shared helpers of the network tests: captured console warnings, message bytes, streams.

#include "../../TextCount.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/NetworkMessage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nettest {

// Console output is captured from here on, starting empty.
inline void CaptureConsole(void)
{
  if (_pConsole == NULL) {
    _pConsole = new CConsole;
  }
  con_bCapture = 1;
  con_strCapture = "";
}

// Memory streams need the engine's stream handling, switched on once per process.
inline void EnableStreamsOnce(void)
{
  static bool bEnabled = false;
  if (!bEnabled) {
    CTStream::EnableStreamHandling();
    bEnabled = true;
  }
}

// How often a text was printed since the capture started.
inline int CountPrinted(const std::string &strWhat)
{
  return CountOf(con_strCapture.str_String, strWhat);
}

inline int OverReadings(void) { return CountPrinted("Warning: Message over-reading!\n"); }
inline int OverWritings(void) { return CountPrinted("Warning: Message over-writing!\n"); }

// The content of a message, type byte included.
inline std::vector<UBYTE> Content(const CNetworkMessage &nm)
{
  return std::vector<UBYTE>(nm.nm_pBuffer, nm.nm_pBuffer + (nm.nm_slUsed > 0 ? nm.nm_slUsed : 0));
}

// A received message: the given bytes as its content (the first its whole type byte), read
// from after the type byte.
inline void Receive(CNetworkMessage &nm, const std::vector<UBYTE> &aub)
{
  ASSERT_FALSE(aub.empty());
  ASSERT_LE(aub.size(), (size_t)nm.nm_slCapacity);
  CNetworkMessage nmMade((NetworkMessageType)aub[0]);
  nmMade.Write(aub.data() + 1, (SLONG)aub.size() - 1);
  nm = nmMade;
}

// The cursor's offset in a message's buffer.
inline SLONG Offset(const CNetworkMessage &nm)
{
  return SLONG(nm.nm_pCursor - nm.nm_pBuffer);
}

}  // namespace nettest

// ---------------------------------------------------------------- sockets and the transport

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/ClientInterface.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/Network.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>

namespace nettest {

const ULONG LOOPBACK = 0x7F000001;   // 127.0.0.1, host order

// A UDP socket on a loopback address, non-blocking; port 0 lets the system choose a free one.
inline int OpenLoopbackSocket(UWORD uwPort, UWORD &uwBound, ULONG ulHost = LOOPBACK)
{
  int hSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(ulHost);
  sin.sin_port = htons(uwPort);
  if (hSocket < 0 || bind(hSocket, (sockaddr *)&sin, sizeof(sin)) != 0) {
    if (hSocket >= 0) close(hSocket);
    return -1;
  }
  socklen_t slSize = sizeof(sin);
  getsockname(hSocket, (sockaddr *)&sin, &slSize);
  uwBound = ntohs(sin.sin_port);
  fcntl(hSocket, F_SETFL, fcntl(hSocket, F_GETFL) | O_NONBLOCK);
  return hSocket;
}

// A port no socket holds at the moment: ctest runs test programs side by side.
inline UWORD FreePort(void)
{
  UWORD uwPort = 0;
  const int hSocket = OpenLoopbackSocket(0, uwPort);
  close(hSocket);
  return uwPort;
}

// Whether a UDP port is free on every address.
inline bool PortFreeEverywhere(UWORD uwPort)
{
  UWORD uwBound = 0;
  const int hSocket = OpenLoopbackSocket(uwPort, uwBound, INADDR_ANY);
  if (hSocket < 0) return false;
  close(hSocket);
  return true;
}

// A port for a server the test starts: a server takes two, its own and the next one, on which
// its master-server agent answers queries. The pair is claimed as the host tests claim theirs
// (an even port and the odd one after it, below the range the system hands to sockets bound to
// port 0, each pair held by a lock file for as long as the program runs), so that no server
// another test program starts takes either port between this choice and this server's start.
// A program's tests run one after another: each gets the pair claimed first while it is free
// (a test that runs two servers at once gets a second pair).
inline UWORD FreeServerPort(void)
{
  static int iClaimed = 0;
  if (iClaimed > 0 && PortFreeEverywhere(UWORD(iClaimed)) && PortFreeEverywhere(UWORD(iClaimed + 1))) {
    return UWORD(iClaimed);
  }
  int iSystemFirst = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> iSystemFirst;
  const int iFirst = 10000, ctPairs = std::max(1000, (iSystemFirst - iFirst) / 2);
  static int iNext = int(getpid());
  for (int iTry = 0; iTry < ctPairs; iTry++) {
    const int iPort = iFirst + 2 * (iNext++ % ctPairs);
    const std::string strLock = "/tmp/ze_udp_port_" + std::to_string(iPort) + ".lock";
    const int hLock = open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (hLock < 0) continue;
    // the lock lives as long as its descriptor, which stays open until the program ends
    if (flock(hLock, LOCK_EX | LOCK_NB) == 0 && PortFreeEverywhere(UWORD(iPort)) && PortFreeEverywhere(UWORD(iPort + 1))) {
      iClaimed = iClaimed > 0 ? iClaimed : iPort;
      return UWORD(iPort);
    }
    close(hLock);
  }
  return FreePort();
}

// The hand-shake's first datagram, as a client sends it.
inline std::vector<UBYTE> ConnectRequest(ULONG ulSequence = 0)
{
  std::vector<UBYTE> aub = {0x17, 0, 0, 0, 0, 0x2F, 0x2F, 1, 0, 0, 0, 0x41};
  WriteLE32(aub.data() + 1, ulSequence);
  return aub;
}

// A datagram as bytes: header and payload.
inline std::vector<UBYTE> Datagram(UBYTE ubFlags, ULONG ulSequence, UWORD uwID, const std::vector<UBYTE> &aubPayload,
                                   SLONG slTransferSize = -1)
{
  std::vector<UBYTE> aub(MAX_HEADER_SIZE + aubPayload.size());
  aub[0] = ubFlags;
  WriteLE32(aub.data() + 1, ulSequence);
  WriteLE16(aub.data() + 5, uwID);
  WriteLE32(aub.data() + 7, ULONG(slTransferSize < 0 ? SLONG(aubPayload.size()) : slTransferSize));
  std::copy(aubPayload.begin(), aubPayload.end(), aub.begin() + MAX_HEADER_SIZE);
  return aub;
}

// A clock the test moves by hand, whose sleeps pass at once and let a test's peer answer.
inline SQUAD &FakeCounter(void) { static SQUAD llCounter = 0; return llCounter; }
inline std::function<void(void)> &OnSleep(void) { static std::function<void(void)> fn; return fn; }
inline SQUAD ReadFakeCounter(void) { return FakeCounter(); }
inline void FakeSleep(ULONG ulMilliseconds)
{
  FakeCounter() += SQUAD(ulMilliseconds) * 1000;
  if (OnSleep()) OnSleep()();
}

// The other end of socket tests: its own UDP socket on 127.0.0.1 (or another loopback address)
// and its own client interface.
// It sends raw datagrams or messages through the interface, and receives datagrams raw or,
// once connected, into the interface.
class ScriptedPeer {
public:
  int sp_hSocket = -1;
  UWORD sp_uwPort = 0;                 // where the peer receives
  UWORD sp_uwTo = 0;                   // where it sends: the port of _cmiComm
  CClientInterface sp_ci;              // its end of a connection, once it has an id
  std::vector<std::vector<UBYTE>> sp_aaubReceived; // raw datagrams taken by Receive, kept in order

  explicit ScriptedPeer(ULONG ulHost = LOOPBACK, UWORD uwPort = 0) { sp_hSocket = OpenLoopbackSocket(uwPort, sp_uwPort, ulHost); }
  ~ScriptedPeer() { if (sp_hSocket >= 0) close(sp_hSocket); }

  void SendRaw(const std::vector<UBYTE> &aub) {
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(LOOPBACK);
    sin.sin_port = htons(sp_uwTo);
    sendto(sp_hSocket, aub.data(), aub.size(), 0, (sockaddr *)&sin, sizeof(sin));
  }

  // Every datagram waiting at the socket, appended to sp_aaubReceived; the new ones returned.
  std::vector<std::vector<UBYTE>> Receive(void) {
    std::vector<std::vector<UBYTE>> aaubNew;
    UBYTE aub[65536];
    ssize_t sl;
    while ((sl = recv(sp_hSocket, aub, sizeof(aub), 0)) >= 0) {
      aaubNew.emplace_back(aub, aub + sl);
      sp_aaubReceived.emplace_back(aub, aub + sl);
    }
    return aaubNew;
  }

  // The peer's interface speaks to _cmiComm under a client id.
  void Connect(UWORD uwID) {
    sp_ci.Clear();
    sp_ci.ci_bUsed = TRUE;
    sp_ci.ci_adrAddress = CAddress{LOOPBACK, sp_uwTo, uwID};
  }

  // One pass of the peer's transport: what arrived into its interface, its due output out.
  // With bAcknowledge false it takes nothing in, so it acknowledges nothing either.
  void Pump(BOOL bAcknowledge = TRUE) {
    for (const std::vector<UBYTE> &aub : Receive()) {
      if (!bAcknowledge || aub.size() <= MAX_HEADER_SIZE) continue;
      CPacket *ppkt = new CPacket;
      ppkt->WriteToPacketRaw(aub.data(), SLONG(aub.size()));
      ppkt->pkt_adrAddress.adr_ulAddress = LOOPBACK;
      ppkt->pkt_adrAddress.adr_uwPort = sp_uwTo;
      sp_ci.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
    }
    sp_ci.UpdateInputBuffers();
    sp_ci.UpdateOutputBuffers();
    const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
    while (!sp_ci.ci_pbOutputBuffer.IsEmpty() && sp_ci.ci_pbOutputBuffer.PeekFirstPacket()->pkt_tvSendTime < tvNow) {
      CPacket *ppkt = sp_ci.ci_pbOutputBuffer.GetFirstPacket();
      if (ppkt->pkt_ubFlags & PKT_RELIABLE) {
        sp_ci.ci_pbWaitAckBuffer.AppendPacket(*new CPacket(*ppkt), FALSE);
      }
      SendRaw(std::vector<UBYTE>(ppkt->pkt_aubData, ppkt->pkt_aubData + ppkt->pkt_slSize));
      delete ppkt;
    }
  }
};

// Datagrams of some flags among raw ones.
inline std::vector<std::vector<UBYTE>> WithFlags(const std::vector<std::vector<UBYTE>> &aaub, UBYTE ubFlags)
{
  std::vector<std::vector<UBYTE>> aaubFound;
  for (const std::vector<UBYTE> &aub : aaub) {
    if (!aub.empty() && aub[0] == ubFlags) aaubFound.push_back(aub);
  }
  return aaubFound;
}

// A remote client through the hand-shake, the peer then speaking as it under the id the server
// answered (no slot is taken until its first reliable packet): the id, or 0 when the server did
// not answer.
inline UWORD AdmitPeer(ScriptedPeer &peer)
{
  peer.sp_uwTo = UWORD(net_iPort);
  peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();       // filed
  FakeCounter() += 1000;
  _cmiComm.Server_Update();       // answered
  const auto aaubResponse = WithFlags(peer.Receive(), 0x27);
  if (aaubResponse.size() != 1) {
    return 0;
  }
  const UWORD uwID = ReadLE16(aaubResponse[0].data() + MAX_HEADER_SIZE);
  // acknowledged, as a client does, so that the server acknowledges the request in turn
  peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID,
                        std::vector<UBYTE>(aaubResponse[0].begin() + 1, aaubResponse[0].begin() + 5)));
  peer.Connect(uwID);
  return uwID;
}

// The slot a peer's first reliable packet under its id, the session request a client sends, takes
// once the server reads it (here the test stands for the server) and gives it the first free slot:
// its index, or -1 when the transport kept no request of it, or no slot is free.
inline INDEX TakeSlot(ScriptedPeer &peer, UWORD uwID)
{
  peer.SendRaw(Datagram(0x07, 1, uwID, {4}));
  // what the peer's interface sends next comes after it
  peer.sp_ci.ci_ulSequence = std::max<ULONG>(peer.sp_ci.ci_ulSequence, 1);
  FakeCounter() += 1000;
  _cmiComm.Server_Update();
  CAddress adr;
  ULONG ulAsked = 0;
  UBYTE aubRequest[MAX_PACKET_SIZE];
  for (SLONG slSize = sizeof(aubRequest); _cmiComm.Server_ReceiveAsk(adr, ulAsked, aubRequest, slSize);
       slSize = sizeof(aubRequest)) {
    if (adr.adr_uwPort != peer.sp_uwPort || adr.adr_uwID != uwID) continue;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      if (!cm_aciClients[i].ci_bUsed) {
        _cmiComm.Server_OpenSlot(i, adr, ulAsked);
        return i;
      }
    }
    return -1;
  }
  return -1;
}

// The transport back to where a fresh process has it: no socket, no server, no client.
inline void ResetTransport(void)
{
  _cmiComm.Server_Close();
  _cmiComm.Unprepare();
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  cm_ciBroadcast.Clear();
  cm_ciBroadcast.ci_bClientLocal = FALSE;
  _cmiComm.cci_bClientInitialized = FALSE;
  _cmiComm.cci_bBound = FALSE;
  net_bReportMiscErrors = 0;
  net_bReportPackets = 0;
  net_bReportICMPErrors = 0;
  net_bLookupHostNames = 0;
  net_fDropPackets = 0.0f;
  net_strLocalHost = "";
  net_iPort = 25600;
}

// Socket tests: a fresh fake clock of 1 MHz, the transport reset before and after, the console
// captured.
class SocketTest : public ::testing::Test {
protected:
  CTimer *st_ptm = NULL;
  void SetUp() override {
    FakeCounter() = 1000000;     // the clock only moves on: links stamp no packet in the past
    OnSleep() = nullptr;
    st_ptm = new CTimer(CTimerCounter{&ReadFakeCounter, 1000000, &FakeSleep});
    net_iMaxSendRetries = 10;
    net_fSendRetryWait = 0.5f;
    ResetTransport();
    _cmiComm.Init();
    CaptureConsole();
  }
  void TearDown() override {
    ResetTransport();
    OnSleep() = nullptr;
    con_bCapture = 0;
    delete st_ptm;
  }
  void Advance(DOUBLE dSeconds) { FakeCounter() += SQUAD(dSeconds * 1000000); }

  // _cmiComm prepared as a server on a free port, with the server side running.
  void StartServer(void) {
    net_iPort = FreeServerPort();
    _cmiComm.PrepareForUse_t(TRUE, FALSE);
    Defence_Forget();
    _cmiComm.Server_Init_t();
  }
};

}  // namespace nettest
