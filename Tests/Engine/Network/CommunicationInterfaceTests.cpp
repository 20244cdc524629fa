// The communication interface on real UDP sockets on 127.0.0.1: preparing providers, the socket
// errors, the datagrams a pass takes from the socket, where they are filed, the packets a pass
// cannot send, and the server's own player served in memory.

#include "NetworkTestSupport.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/ServerDefences.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>

// This file's names, apart from those of the files compiled with it.
namespace communicationinterfacetests {

using namespace nettest;

namespace {

class CommunicationInterface : public SocketTest {};

TEST_F(CommunicationInterface, PreparingAsServerBindsTheGamePortAndAsClientLeavesItToTheSystem)
{
  StartServer();
  EXPECT_EQ(CountPrinted("Initializing TCP/IP...\n"), 1);
  EXPECT_EQ(CountPrinted("  opening as server\n"), 1);
  EXPECT_EQ(CountPrinted("  getting local addresses\n"), 1);
  // every address the name service gives the host name, in its order
  char strHost[256] = "";
  ASSERT_EQ(gethostname(strHost, sizeof(strHost) - 1), 0);
  std::string strAddresses;
  if (const hostent *phe = gethostbyname(strHost)) {
    for (char **ppch = phe->h_addr_list; *ppch != NULL; ppch++) {
      strAddresses += (strAddresses.empty() ? "" : ", ") + std::string(inet_ntoa(*(const in_addr *)*ppch));
    }
  }
  EXPECT_EQ(CountPrinted("  local addresses: " + std::string(strHost) + " (" + strAddresses + ")\n"), 1);
  EXPECT_EQ(CountPrinted(CTString(0, "  port: %d\n", net_iPort).str_String), 1);
  EXPECT_EQ(CountPrinted("  opened socket: \n"), 1);
  EXPECT_TRUE(_cmiComm.IsNetworkEnabled());
  EXPECT_TRUE(_cmiComm.cci_bBound);
  ULONG ulHost, ulPort;
  _cmiComm.GetLocalAddress_t(ulHost, ulPort);
  EXPECT_EQ(ulPort, ULONG(net_iPort));

  // preparing again tears the server's socket down first
  _cmiComm.PrepareForUse_t(TRUE, TRUE);
  EXPECT_EQ(CountPrinted("  opening as client\n"), 1);
  EXPECT_FALSE(_cmiComm.cci_bBound);
  _cmiComm.GetLocalAddress_t(ulHost, ulPort);
  EXPECT_EQ(ulPort, 0u);

  // without the network nothing is opened
  _cmiComm.PrepareForUse_t(FALSE, FALSE);
  EXPECT_FALSE(_cmiComm.IsNetworkEnabled());
  EXPECT_EQ(_cmiComm.cci_hSocket, -1);
}

TEST_F(CommunicationInterface, AForcedLocalAddressIsBoundWhenItIsOne)
{
  struct Case { const char *strLocalHost; ULONG ulBound; int ctInvalid; };
  const Case acases[] = {{"127.0.0.1", LOOPBACK, 0}, {"localhost", LOOPBACK, 0}, {"255.255.255.255", 0, 1},
                         {"0.0.0.0", 0, 1}};
  for (const Case &c : acases) {
    con_strCapture = "";
    net_strLocalHost = c.strLocalHost;
    net_iPort = FreePort();
    _cmiComm.PrepareForUse_t(TRUE, FALSE);
    EXPECT_EQ(CountPrinted(std::string("  user forced local address: ") + c.strLocalHost + "\n"), 1);
    EXPECT_EQ(CountPrinted("  requested local address is invalid\n"), c.ctInvalid) << c.strLocalHost;
    ULONG ulHost, ulPort;
    _cmiComm.GetLocalAddress_t(ulHost, ulPort);
    EXPECT_EQ(ulHost, c.ulBound) << c.strLocalHost;
    EXPECT_EQ(cm_ulLocalHost, c.ulBound);
  }
}

TEST_F(CommunicationInterface, APortHeldByAnotherSocketFailsTheServerWithTheReason)
{
  ScriptedPeer peer;
  net_iPort = peer.sp_uwPort;
  bool bThrown = false;
  try {
    _cmiComm.PrepareForUse_t(TRUE, FALSE);
  } catch (char *strError) {
    bThrown = true;
    EXPECT_NE(std::string(strError).find("Cannot bind socket. "), std::string::npos) << strError;
    EXPECT_NE(std::string(strError).find("(EADDRINUSE)"), std::string::npos) << strError;
  }
  EXPECT_TRUE(bThrown);
  EXPECT_EQ(CountPrinted("  cannot open UDP socket: Cannot bind socket. "), 1);
  EXPECT_EQ(CountPrinted("  opened socket: \n"), 0);

  // the other providers report it and go on
  _cmiComm.PrepareForUse(TRUE, FALSE);
  EXPECT_EQ(CountPrinted("  cannot open UDP socket: "), 2);
  EXPECT_TRUE(_cmiComm.IsNetworkEnabled());
}

TEST_F(CommunicationInterface, SocketErrorsAreNamedByTheTable)
{
  EXPECT_EQ(SocketErrors.et_Count, 36);
  INDEX ctAgain = 0;
  for (INDEX i = 0; i < SocketErrors.et_Count; i++) {
    const ErrorCode &ec = SocketErrors.et_Errors[i];
    EXPECT_STREQ(ec.ec_Name, ec.ec_Description);
    ctAgain += ec.ec_Code == EAGAIN;
  }
  EXPECT_EQ(ctAgain, 2);
  EXPECT_STREQ(SocketErrors.et_Errors[35].ec_Name, "ENOSR");
  EXPECT_EQ(std::string(_cmiComm.GetSocketError(ECONNRESET).str_String),
            CTString(0, "Socket %d, Error %d (ECONNRESET)", _cmiComm.cci_hSocket, ECONNRESET).str_String);
  EXPECT_NE(std::string(_cmiComm.GetSocketError(99999).str_String).find("(Unknown error)"), std::string::npos);
}

TEST_F(CommunicationInterface, DatagramsOfTwelveToFourteenElevenBytesAreFiledOthersDropped)
{
  StartServer();
  net_bReportMiscErrors = 1;
  ScriptedPeer peer;
  peer.sp_uwTo = UWORD(net_iPort);
  struct Case { size_t ctBytes; ULONG ctFiled; int ctWarned; };
  const Case acases[] = {{11, 0, 1}, {12, 1, 0}, {1411, 1, 0}, {1412, 0, 1}, {3000, 0, 1}};
  for (const Case &c : acases) {
    con_strCapture = "";
    std::vector<UBYTE> aub(c.ctBytes, 0x00);
    aub[5] = aub[6] = 0x2F;
    peer.SendRaw(aub);
    _cmiComm.UpdateMasterBuffers();
    EXPECT_EQ(_cmiComm.cci_pbMasterInput.pb_ulNumOfPackets, c.ctFiled) << c.ctBytes;
    EXPECT_EQ(CountPrinted("WARNING: Bad UDP packet from '127.0.0.1'\n"), c.ctWarned) << c.ctBytes;
    if (c.ctFiled > 0) {
      EXPECT_EQ(_cmiComm.cci_pbMasterInput.PeekFirstPacket()->pkt_slSize, SLONG(c.ctBytes));
      EXPECT_EQ(_cmiComm.cci_pbMasterInput.PeekFirstPacket()->pkt_adrAddress.adr_uwPort, peer.sp_uwPort);
    }
    _cmiComm.cci_pbMasterInput.Clear();
  }
}

TEST_F(CommunicationInterface, DroppingEverythingTakesOneDatagramAPass)
{
  StartServer();
  ScriptedPeer peer;
  peer.sp_uwTo = UWORD(net_iPort);
  for (int i = 0; i < 3; i++) {
    peer.SendRaw(Datagram(0, i + 1, BROADCAST_CLIENT_ID, {1, 2, 3}));
  }
  net_fDropPackets = 1.0f;
  for (int i = 0; i < 2; i++) {
    _cmiComm.UpdateMasterBuffers();
    EXPECT_TRUE(_cmiComm.cci_pbMasterInput.IsEmpty());
  }
  // the third is still waiting at the socket
  net_fDropPackets = 0.0f;
  _cmiComm.UpdateMasterBuffers();
  ASSERT_EQ(_cmiComm.cci_pbMasterInput.pb_ulNumOfPackets, 1u);
  EXPECT_EQ(_cmiComm.cci_pbMasterInput.PeekFirstPacket()->pkt_ulSequence, 3u);
}

TEST_F(CommunicationInterface, AClientsIdFromAnotherPortIsDroppedWhileTheClientGoesOn)
{
  StartServer();
  net_bReportMiscErrors = 1;
  ScriptedPeer peer, stranger;
  const UWORD uwID = AdmitPeer(peer);
  ASSERT_EQ(TakeSlot(peer, uwID), 1);
  stranger.sp_uwTo = UWORD(net_iPort);

  stranger.SendRaw(Datagram(PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 1, uwID, {'x'}));
  const std::vector<UBYTE> aubMessage = {'h', 'i'};
  peer.sp_ci.Send(aubMessage.data(), 2, TRUE);
  Advance(0.001);
  peer.Pump();
  _cmiComm.Server_Update();

  EXPECT_EQ(CountPrinted("WARNING: Invalid message from: 127.0.0.1\n"), 1);
  UBYTE aub[16];
  SLONG slSize = sizeof(aub);
  ASSERT_TRUE(_cmiComm.Server_Receive_Reliable(1, aub, slSize));
  EXPECT_EQ(std::vector<UBYTE>(aub, aub + slSize), aubMessage);
  slSize = sizeof(aub);
  EXPECT_FALSE(_cmiComm.Server_Receive_Reliable(1, aub, slSize));
  EXPECT_TRUE(stranger.Receive().empty());     // not even acknowledged
}

// Sends that fail: the sockets' own refusals (a port 0, a broadcast address), and others made by
// the send function for one address. The log's budgets start afresh.
class FailedSend : public CommunicationInterface {
protected:
  static ULONG fs_ulFailing;      // sends to this address fail, host order; 0 none
  static int fs_iError;
  CommSendFunction fs_pfnReal = cm_pfnSend;

  void SetUp() override {
    CommunicationInterface::SetUp();
    Defence_Forget();
    fs_ulFailing = 0;
    cm_pfnSend = &Send;
  }
  void TearDown() override {
    cm_pfnSend = fs_pfnReal;
    CommunicationInterface::TearDown();
  }
  static SLONG Send(SLONG hSocket, const void *pvData, SLONG slSize, const sockaddr_in *psin) {
    if (fs_ulFailing != 0 && ntohl(psin->sin_addr.s_addr) == fs_ulFailing) {
      errno = fs_iError;
      return -1;
    }
    return SLONG(sendto(hSocket, pvData, size_t(slSize), 0, (const sockaddr *)psin, sizeof(*psin)));
  }
  // A packet of one byte queued for the socket.
  static void Queue(ULONG ulHost, UWORD uwPort, ULONG ulSequence) {
    CPacket *ppkt = new CPacket;
    const UBYTE ub = 'x';
    ppkt->WriteToPacket(&ub, 1, 0, ulSequence, BROADCAST_CLIENT_ID, 1);
    ppkt->pkt_adrAddress = CAddress{ulHost, uwPort, BROADCAST_CLIENT_ID};
    _cmiComm.cci_pbMasterOutput.AppendPacket(*ppkt, FALSE);
  }
  static std::string Line(int iError) {
    return "Socket error during UDP send. " + std::string(_cmiComm.GetSocketError(iError).str_String) + "\n";
  }
};
ULONG FailedSend::fs_ulFailing = 0;
int FailedSend::fs_iError = 0;

// A packet whose sending fails is lost, as a datagram on the way may be, and the packets behind
// it go in the same pass; kept at the head it would stop every later packet for good. Only a full
// socket, and the pending answer to an earlier datagram, keep it for the next pass.
TEST_F(FailedSend, APacketThatCannotBeSentIsLostAndThoseBehindItGo)
{
  StartServer();
  ScriptedPeer peer;
  const ULONG ulOther = 0x7F000009;
  struct Case { const char *strWhat; ULONG ulHost; BOOL bPortZero; int iInjected; BOOL bReportICMP; int iError; BOOL bLost; };
  const Case acases[] = {
    {"to port 0", LOOPBACK, TRUE, 0, FALSE, EINVAL, TRUE},
    {"to a broadcast address", 0x7FFFFFFF, FALSE, 0, FALSE, EACCES, TRUE},
    {"not permitted", ulOther, FALSE, EPERM, FALSE, EPERM, TRUE},
    {"no route to the host", ulOther, FALSE, EHOSTUNREACH, FALSE, EHOSTUNREACH, TRUE},
    {"no route to the network", ulOther, FALSE, ENETUNREACH, FALSE, ENETUNREACH, TRUE},
    {"too long", ulOther, FALSE, EMSGSIZE, FALSE, EMSGSIZE, TRUE},
    {"a port refused, reported", ulOther, FALSE, ECONNREFUSED, TRUE, ECONNREFUSED, TRUE},
    {"a full socket", ulOther, FALSE, EAGAIN, FALSE, EAGAIN, FALSE},
    {"a port refused earlier", ulOther, FALSE, ECONNREFUSED, FALSE, ECONNREFUSED, FALSE},
    {"a port reset earlier", ulOther, FALSE, ECONNRESET, FALSE, ECONNRESET, FALSE},
  };
  ULONG ulSequence = 0;
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    con_strCapture = "";
    net_bReportICMPErrors = c.bReportICMP;
    fs_ulFailing = c.iInjected != 0 ? c.ulHost : 0;
    fs_iError = c.iInjected;
    Queue(c.ulHost, c.bPortZero ? 0 : peer.sp_uwPort, ++ulSequence);
    Queue(LOOPBACK, peer.sp_uwPort, ++ulSequence);
    _cmiComm.UpdateMasterBuffers();
    EXPECT_EQ(CountPrinted(Line(c.iError)), c.bLost ? 1 : 0);
    EXPECT_EQ(CountPrinted("Socket error during UDP send. "), c.bLost ? 1 : 0);
    const auto aaub = peer.Receive();
    if (c.bLost) {
      EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
      ASSERT_EQ(aaub.size(), 1u);
      EXPECT_EQ(ReadLE32(aaub[0].data() + 1), ulSequence);
      continue;
    }
    // nothing went; once the socket takes it, both go in order
    EXPECT_EQ(_cmiComm.cci_pbMasterOutput.pb_ulNumOfPackets, 2u);
    EXPECT_TRUE(aaub.empty());
    fs_ulFailing = 0;
    _cmiComm.UpdateMasterBuffers();
    EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
    EXPECT_EQ(peer.Receive().size(), 1u);
  }
}

// A reliable message whose datagram is lost to a send error is resent as after any loss.
TEST_F(FailedSend, AReliableMessageLostToASendErrorIsResent)
{
  StartServer();
  ScriptedPeer peer;
  ASSERT_EQ(TakeSlot(peer, AdmitPeer(peer)), 1);
  // its session request acknowledged
  Advance(0.001);
  _cmiComm.Server_Update();
  const std::vector<UBYTE> aubMessage = {'h', 'i'};
  _cmiComm.Server_Send_Reliable(1, aubMessage.data(), SLONG(aubMessage.size()));
  fs_ulFailing = LOOPBACK;
  fs_iError = EPERM;
  Advance(0.001);
  _cmiComm.Server_Update();
  EXPECT_EQ(CountPrinted(Line(EPERM)), 1);
  EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
  fs_ulFailing = 0;
  UBYTE aub[16];
  SLONG slSize = sizeof(aub);
  BOOL bReceived = FALSE;
  for (INDEX i = 0; i < 20 && !bReceived; i++) {
    Advance(0.1);
    _cmiComm.Server_Update();
    peer.Pump();
    slSize = sizeof(aub);
    bReceived = peer.sp_ci.Receive(aub, slSize, TRUE);
  }
  ASSERT_TRUE(bReceived);
  EXPECT_EQ(std::vector<UBYTE>(aub, aub + slSize), aubMessage);
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(1));
}

// Failures without end, to one address or to thousands, print a few lines: within an address's
// budget of log bytes and within that of all addresses. The lines held back are counted and told
// before the next line printed.
TEST_F(FailedSend, FailedSendsPrintWithinTheLogsBounds)
{
  StartServer();
  ScriptedPeer peer;
  const std::string strLine = Line(EINVAL);
  con_strCapture = "";
  for (ULONG i = 0; i < 1000; i++) Queue(LOOPBACK, 0, i);
  Queue(LOOPBACK, peer.sp_uwPort, 1000);
  _cmiComm.UpdateMasterBuffers();
  EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
  EXPECT_EQ(peer.Receive().size(), 1u);
  const int ctPrinted = CountPrinted(strLine);
  EXPECT_GE(ctPrinted, 1);
  EXPECT_LE(ctPrinted * strLine.size(), 1024u);     // an address's lines in a row
  EXPECT_EQ(strlen(con_strCapture.str_String), ctPrinted * strLine.size());   // and nothing else

  // a minute later, the next failure tells of those held back
  con_strCapture = "";
  Advance(60.0);
  Queue(LOOPBACK, 0, 1001);
  _cmiComm.UpdateMasterBuffers();
  EXPECT_EQ(CountPrinted(CTString(0, "Server: \xE2\x80\xA6 and %d more lines about datagrams from 1 addresses\n",
                                  1000 - ctPrinted).str_String), 1);
  EXPECT_EQ(CountPrinted(strLine), 1);

  // one failure to each of four thousand addresses
  con_strCapture = "";
  Advance(60.0);
  fs_iError = EHOSTUNREACH;
  for (ULONG i = 0; i < 4000; i++) {
    fs_ulFailing = 0x0A000000 + i;
    Queue(fs_ulFailing, 25600, i);
    _cmiComm.UpdateMasterBuffers();
  }
  EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
  EXPECT_GE(CountPrinted("Socket error during UDP send. "), 1);
  EXPECT_LE(strlen(con_strCapture.str_String), 8192u);  // all addresses' lines in a row
}

TEST_F(CommunicationInterface, TheServersOwnPlayerIsServedInMemory)
{
  StartServer();
  _cmiComm.Client_Init_t(LOOPBACK);
  EXPECT_TRUE(_cmiComm.cci_bClientInitialized);
  EXPECT_TRUE(_cmiComm.Client_IsConnected());
  EXPECT_TRUE(_cmiComm.Server_IsClientLocal(0));
  EXPECT_EQ(std::string(_cmiComm.Server_GetClientName(0).str_String), "Local machine");
  net_bReportPackets = 1;

  const std::vector<UBYTE> aubUp = {1, 2, 3}, aubDown(2000, 7), aubNews = {9};
  _cmiComm.Client_Send_Reliable(aubUp.data(), SLONG(aubUp.size()));
  _cmiComm.Server_Send_Reliable(0, aubDown.data(), SLONG(aubDown.size()));
  _cmiComm.Server_Send_Unreliable(0, aubNews.data(), SLONG(aubNews.size()));
  for (int i = 0; i < 3; i++) {
    Advance(0.01);
    _cmiComm.Server_Update();
    _cmiComm.Client_Update();
  }
  std::vector<UBYTE> aub(4000);
  SLONG slSize = SLONG(aub.size());
  ASSERT_TRUE(_cmiComm.Server_Receive_Reliable(0, aub.data(), slSize));
  EXPECT_EQ(std::vector<UBYTE>(aub.begin(), aub.begin() + slSize), aubUp);
  slSize = SLONG(aub.size());
  ASSERT_TRUE(_cmiComm.Client_Receive_Reliable(aub.data(), slSize));
  EXPECT_EQ(std::vector<UBYTE>(aub.begin(), aub.begin() + slSize), aubDown);
  slSize = SLONG(aub.size());
  ASSERT_TRUE(_cmiComm.Client_Receive_Unreliable(aub.data(), slSize));
  EXPECT_EQ(std::vector<UBYTE>(aub.begin(), aub.begin() + slSize), aubNews);
  EXPECT_EQ(CountPrinted(": Sent sequence: "), 0);
  EXPECT_EQ(CountPrinted(": Received sequence: "), 0);
}

TEST_F(CommunicationInterface, AClientThatStopsAcknowledgingIsDisconnected)
{
  _pNetwork = new CNetworkLibrary;
  StartServer();
  ScriptedPeer peer;
  ASSERT_EQ(TakeSlot(peer, AdmitPeer(peer)), 1);
  // the session's server knows the client and one player of it
  CServer &srv = *_pNetwork->nl_psrvServer;
  srv.srv_aSockets[1].Activate();
  srv.srv_aPlayerBuffers[3].Activate(1);
  // short lines about refused connections of new addresses, 8 kB a second, use up their budget of
  // all: the line about an admitted client is of its own kind, and still printed
  Defence_Forget();
  ULONG ulRefused = 0x7F010000;
  const std::vector<UBYTE> aub = {1, 2, 3};
  _cmiComm.Server_Send_Reliable(1, aub.data(), 3);
  for (int i = 0; i < 200 && _cmiComm.Server_IsClientUsed(1); i++) {
    Advance(0.5);
    for (INDEX iLine = 0; iLine < 200; iLine++) Defence_PrintF(ulRefused++, LK_CONNECTION, "refused\n");
    _cmiComm.Server_Update();
    peer.Pump(FALSE);
  }
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(1));
  EXPECT_EQ(CountPrinted("Unable to deliver data to client '127.0.0.1', disconnecting.\n"), 1);
  // ten resends and the first sending
  EXPECT_EQ(WithFlags(peer.sp_aaubReceived, 0x07).size(), 11u);
  // the server forgot it, and its player left
  EXPECT_FALSE(srv.srv_aSockets[1].sso_bInUse);
  EXPECT_FALSE(srv.srv_aPlayerBuffers[3].pbf_bActive);
  delete _pNetwork;
  _pNetwork = NULL;
}

}  // namespace

}  // namespace communicationinterfacetests
