// Connections over real UDP sockets on 127.0.0.1: the hand-shake byte for byte from both sides,
// the admission of requests into slots, client ids, a silent server, and closing.

#include "NetworkTestSupport.h"

// This file's names, apart from those of the files compiled with it.
namespace connectiontests {

using namespace nettest;

namespace {

class Connection : public SocketTest {
protected:
  ScriptedPeer cn_peer;
  // admissions by the peer's address are limited: each test's requests come a second apart
  void NextSecond(void) { Advance(1.0); }
};

TEST_F(Connection, TheServerAcknowledgesARequestAndAnswersWithTheSlotsId)
{
  StartServer();
  cn_peer.sp_uwTo = UWORD(net_iPort);
  FakeCounter() = 0x1000000 | 0x123;       // time bits 0x123
  cn_peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  FakeCounter() += 0x1000;                 // the same time bits
  _cmiComm.Server_Update();

  const auto aaub = cn_peer.Receive();
  ASSERT_EQ(aaub.size(), 2u);
  EXPECT_EQ(aaub[0], Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, {0, 0, 0, 0}));
  EXPECT_EQ(aaub[1], Datagram(0x27, 1, BROADCAST_CLIENT_ID, {0x31, 0x12}));  // slot 1, bits 0x123
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(1));
  EXPECT_EQ(cm_aciClients[1].ci_adrAddress.adr_uwPort, cn_peer.sp_uwPort);
}

TEST_F(Connection, ClientIdsAreTheSlotAndTimeBitsButNeverTheBroadcastId)
{
  StartServer();
  cn_peer.sp_uwTo = UWORD(net_iPort);
  struct Case { INDEX iSlot; SQUAD llTimeBits; UWORD uwID; };
  const Case acases[] = {{3, 0x000, 0x0013}, {15, 0x2F2, 0x2F3F}, {15, 0x2F1, 0x2F1F}};
  SQUAD llSecond = 0x1000000;
  for (const Case &c : acases) {
    _cmiComm.Server_Init_t();
    llSecond += 0x1000000;
    for (INDEX i = 1; i < c.iSlot; i++) {
      cm_aciClients[i].ci_bUsed = TRUE;
      cm_aciClients[i].ci_adrAddress = CAddress{0x0A000001, UWORD(i), UWORD(i)};
    }
    FakeCounter() = llSecond | c.llTimeBits;
    cn_peer.SendRaw(ConnectRequest());
    _cmiComm.Server_Update();
    FakeCounter() += 0x1000;
    _cmiComm.Server_Update();
    const auto aaub = WithFlags(cn_peer.Receive(), 0x27);
    ASSERT_EQ(aaub.size(), 1u) << c.iSlot;
    EXPECT_EQ(ReadLE16(aaub[0].data() + MAX_HEADER_SIZE), c.uwID) << c.iSlot << " " << c.llTimeBits;
    EXPECT_EQ(cm_aciClients[c.iSlot].ci_adrAddress.adr_uwID, c.uwID);
  }
}

TEST_F(Connection, RequestsAreAdmittedOneACallAndOnceForEachAddressAndPort)
{
  StartServer();
  ScriptedPeer peer2;
  cn_peer.sp_uwTo = peer2.sp_uwTo = UWORD(net_iPort);
  cn_peer.SendRaw(ConnectRequest());
  cn_peer.SendRaw(ConnectRequest(1));      // the same client asking again: held once
  peer2.SendRaw(ConnectRequest());         // another client, with the same sequence: held too
  _cmiComm.UpdateMasterBuffers();
  while (!_cmiComm.cci_pbMasterInput.IsEmpty()) {
    cm_ciBroadcast.ci_pbInputBuffer.AppendPacket(*_cmiComm.cci_pbMasterInput.GetFirstPacket(), FALSE);
  }
  cm_ciBroadcast.UpdateInputBuffersBroadcast();
  ASSERT_EQ(cm_ciBroadcast.ci_pbReliableInputBuffer.pb_ulNumOfPackets, 2u);

  _cmiComm.Broadcast_Update_t();
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(1));
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(2));
  _cmiComm.Broadcast_Update_t();
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(2));
  EXPECT_EQ(cm_aciClients[2].ci_adrAddress.adr_uwPort, peer2.sp_uwPort);
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(3));
  EXPECT_TRUE(cm_ciBroadcast.ci_pbReliableInputBuffer.IsEmpty());
}

// Every new client numbers its first request 0. A flood of requests from one address, a
// thousand a second, from one port or from a new port each time, comes before an honest
// client's request in every pass: the honest request is acknowledged and admitted all the same,
// since requests are held by sender, and one address holds a few at a time.
TEST_F(Connection, AFloodOfRequestsFromOneAddressKeepsNoOtherSenderOut)
{
  StartServer();
  ULONG ulFlood = 0x7F000002;
  for (const BOOL bNewPorts : {FALSE, TRUE}) {
    SCOPED_TRACE(bNewPorts ? "a new port each time" : "one port");
    ScriptedPeer peerHonest;
    ScriptedPeer peerFlood(ulFlood++);
    peerHonest.sp_uwTo = peerFlood.sp_uwTo = UWORD(net_iPort);
    BOOL bAcknowledged = FALSE;
    BOOL bAdmitted = FALSE;
    for (INDEX iPass = 0; iPass < 40 && !bAdmitted; iPass++) {
      for (INDEX i = 0; i < 50; i++) {
        if (bNewPorts) {
          ScriptedPeer peer(ulFlood - 1);
          peer.sp_uwTo = UWORD(net_iPort);
          peer.SendRaw(ConnectRequest());
        } else {
          peerFlood.SendRaw(ConnectRequest());
        }
        // the honest client asks every half second until it is acknowledged
        if (i == 0 && iPass % 10 == 0 && !bAcknowledged) {
          peerHonest.SendRaw(ConnectRequest());
        }
      }
      _cmiComm.Server_Update();
      Advance(0.05);
      for (const auto &aub : peerHonest.Receive()) {
        bAcknowledged |= aub[0] == PKT_ACKNOWLEDGE;
        bAdmitted |= aub[0] == 0x27;
      }
    }
    EXPECT_TRUE(bAcknowledged);
    EXPECT_TRUE(bAdmitted);
    NextSecond();
  }
}

TEST_F(Connection, AFullServerSaysSoOnceASecondAndGoesOn)
{
  StartServer();
  std::vector<ScriptedPeer *> apeers;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    apeers.push_back(new ScriptedPeer);
    const UWORD uwID = AdmitPeer(*apeers.back());
    EXPECT_NE(uwID, 0);
    // each client joins (the server tells the transport): every slot holds a connection
    apeers.back()->SendRaw(Datagram(0, 1, uwID, {4}));
    _cmiComm.Server_ClientJoined(i);
    NextSecond();
  }
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(15));
  cn_peer.sp_uwTo = UWORD(net_iPort);
  cn_peer.SendRaw(ConnectRequest());
  EXPECT_TRUE(_cmiComm.Server_Update());
  cn_peer.SendRaw(ConnectRequest(1));
  Advance(0.1);
  EXPECT_TRUE(_cmiComm.Server_Update());
  EXPECT_EQ(CountPrinted("Server: Cannot accept new clients, all slots used!\n"), 1);
  NextSecond();
  cn_peer.SendRaw(ConnectRequest(2));
  _cmiComm.Server_Update();
  EXPECT_EQ(CountPrinted("Server: Cannot accept new clients, all slots used!\n"), 2);
  Advance(0.1);
  _cmiComm.Server_Update();
  EXPECT_TRUE(WithFlags(cn_peer.Receive(), 0x27).empty());
  for (ScriptedPeer *ppeer : apeers) delete ppeer;
}

// The order to disconnect as a refused connection gets it, for a reason: the type 3 and the
// reason as counted characters.
std::vector<UBYTE> Refusal(const std::string &strReason)
{
  std::vector<UBYTE> aub = {3, 0, 0, 0, UBYTE(strReason.size()), 0, 0, 0};
  aub.insert(aub.end(), strReason.begin(), strReason.end());
  return aub;
}

// Every slot used, some by clients that never joined the session (they spoke under their id all
// the same): each new request takes the slot of the one admitted longest ago that did not join,
// whose id is nobody's then. With every slot's client joined, a request is answered with the
// order to disconnect for "Server full!". (The server tells the transport of a join.)
TEST_F(Connection, UnjoinedHandShakesGiveWayAndAFullServerAnswersSo)
{
  StartServer();
  net_bReportMiscErrors = 1;
  std::vector<ScriptedPeer *> apeers;
  std::vector<UWORD> auwIDs;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    apeers.push_back(new ScriptedPeer);
    auwIDs.push_back(AdmitPeer(*apeers.back()));
    EXPECT_NE(auwIDs.back(), 0);
    apeers.back()->SendRaw(Datagram(0, 1, auwIDs.back(), {4}));
    _cmiComm.Server_Update();
    // all but the clients of slots 3 and 5 join
    if (i != 3 && i != 5) {
      _cmiComm.Server_ClientJoined(i);
    }
    NextSecond();
  }
  _cmiComm.Server_Update();
  for (const INDEX iSlot : {3, 5}) {
    SCOPED_TRACE(iSlot);
    ScriptedPeer *ppeer = new ScriptedPeer;
    apeers.push_back(ppeer);
    const UWORD uwID = AdmitPeer(*ppeer);
    ASSERT_NE(uwID, 0);
    EXPECT_EQ(uwID & 0x0F, iSlot);
    EXPECT_EQ(cm_aciClients[iSlot].ci_adrAddress.adr_uwPort, ppeer->sp_uwPort);
    // the slot's first client speaks again, under an id that is no longer its own
    apeers[iSlot - 1]->SendRaw(Datagram(0, 2, auwIDs[iSlot - 1], {4}));
    Advance(0.01);
    _cmiComm.Server_Update();
    EXPECT_EQ(CountPrinted("WARNING: Invalid message from: 127.0.0.1\n"), iSlot == 3 ? 1 : 2);
    _cmiComm.Server_ClientJoined(iSlot);
    NextSecond();
  }
  EXPECT_EQ(CountPrinted("all slots used"), 0);

  cn_peer.sp_uwTo = UWORD(net_iPort);
  cn_peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  Advance(0.01);
  _cmiComm.Server_Update();
  EXPECT_EQ(CountPrinted("Server: Cannot accept new clients, all slots used!\n"), 1);
  const auto aaub = cn_peer.Receive();
  EXPECT_TRUE(WithFlags(aaub, 0x27).empty());
  const auto aaubRefusal = WithFlags(aaub, 0x07);
  ASSERT_EQ(aaubRefusal.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubRefusal[0].data() + 5), BROADCAST_CLIENT_ID);
  EXPECT_EQ(std::vector<UBYTE>(aaubRefusal[0].begin() + MAX_HEADER_SIZE, aaubRefusal[0].end()), Refusal("Server full!"));
  // resent until the requester acknowledges it
  for (const DOUBLE dSeconds : {0.6, 0.01}) {
    Advance(dSeconds);
    _cmiComm.Server_Update();
  }
  EXPECT_EQ(WithFlags(cn_peer.Receive(), 0x07).size(), 1u);
  cn_peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID,
                           std::vector<UBYTE>(aaubRefusal[0].begin() + 1, aaubRefusal[0].begin() + 5)));
  for (const DOUBLE dSeconds : {0.01, 2.0, 0.01}) {
    Advance(dSeconds);
    _cmiComm.Server_Update();
  }
  EXPECT_TRUE(WithFlags(cn_peer.Receive(), 0x07).empty());
  for (ScriptedPeer *ppeer : apeers) delete ppeer;
}

TEST_F(Connection, OneAddressIsAdmittedSixteenTimesASecondAtMost)
{
  StartServer();
  std::vector<ScriptedPeer *> apeers;
  INDEX ctAnswered = 0;
  for (INDEX i = 0; i < MAX_ADMISSIONS_PER_SECOND + 1; i++) {
    apeers.push_back(new ScriptedPeer);
    ctAnswered += AdmitPeer(*apeers.back()) != 0;
    _cmiComm.Server_ClearClient(1);          // room for the next, as time-outs would make it
    Advance(0.01);
  }
  EXPECT_EQ(ctAnswered, MAX_ADMISSIONS_PER_SECOND);
  // the window is a whole second from the oldest admission: at 0.77 s the address still waits
  Advance(0.6);
  apeers.push_back(new ScriptedPeer);
  EXPECT_EQ(AdmitPeer(*apeers.back()), 0);
  _cmiComm.Server_ClearClient(1);
  // a second later the address is welcome again
  NextSecond();
  apeers.push_back(new ScriptedPeer);
  EXPECT_NE(AdmitPeer(*apeers.back()), 0);
  for (ScriptedPeer *ppeer : apeers) delete ppeer;
}

// A response lost on the way is resent until the client acknowledges it: the request was
// acknowledged, so the client asks no more and would wait for nothing. Only the requester's own
// acknowledgement ends it; one never acknowledged is given up alone; a new admission of the
// same address supersedes the old response.
TEST_F(Connection, ALostAnswerIsResentUntilItsClientAcknowledgesIt)
{
  StartServer();
  net_iMaxSendRetries = 2;
  ScriptedPeer stranger, silent;
  cn_peer.sp_uwTo = stranger.sp_uwTo = silent.sp_uwTo = UWORD(net_iPort);
  silent.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  Advance(0.001);
  _cmiComm.Server_Update();
  ASSERT_EQ(WithFlags(silent.Receive(), 0x27).size(), 1u);
  NextSecond();
  cn_peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  Advance(0.001);
  _cmiComm.Server_Update();
  const auto aaubFirst = WithFlags(cn_peer.Receive(), 0x27);
  ASSERT_EQ(aaubFirst.size(), 1u);
  const std::vector<UBYTE> aubSequence(aaubFirst[0].begin() + 1, aaubFirst[0].begin() + 5);

  // lost: it comes again after the retry wait, the same datagram; a stranger's acknowledgement
  // of its sequence changes nothing
  stranger.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, aubSequence));
  Advance(0.6);
  _cmiComm.Server_Update();
  Advance(0.001);
  _cmiComm.Server_Update();
  EXPECT_EQ(WithFlags(cn_peer.Receive(), 0x27), aaubFirst);
  // acknowledged by its client: never again, while the silent peer's goes on to its limit
  cn_peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, aubSequence));
  for (INDEX i = 0; i < 20; i++) {
    Advance(0.5);
    _cmiComm.Server_Update();
  }
  EXPECT_TRUE(WithFlags(cn_peer.Receive(), 0x27).empty());
  EXPECT_EQ(WithFlags(silent.Receive(), 0x27).size(), 2u);
  EXPECT_TRUE(cm_ciBroadcast.ci_pbWaitAckBuffer.IsEmpty());

  // the broadcast interface goes on for the next requester
  ScriptedPeer peer3;
  EXPECT_NE(AdmitPeer(peer3), 0);
  // an address admitted again while its old response still waits: only the new id goes out
  ScriptedPeer late;
  late.sp_uwTo = UWORD(net_iPort);
  for (INDEX iAdmission = 0; iAdmission < 2; iAdmission++) {
    NextSecond();
    late.SendRaw(ConnectRequest());
    _cmiComm.Server_Update();
    Advance(0.001);
    _cmiComm.Server_Update();
    if (iAdmission == 0) {
      _cmiComm.Server_ClearClient(4);
    }
  }
  Advance(0.6);
  _cmiComm.Server_Update();
  Advance(0.001);
  _cmiComm.Server_Update();
  const auto aaubLate = WithFlags(late.Receive(), 0x27);
  ASSERT_EQ(aaubLate.size(), 3u);
  const UWORD uwNewID = cm_aciClients[4].ci_adrAddress.adr_uwID;
  EXPECT_NE(ReadLE16(aaubLate[0].data() + MAX_HEADER_SIZE), uwNewID);
  EXPECT_EQ(ReadLE16(aaubLate[1].data() + MAX_HEADER_SIZE), uwNewID);
  EXPECT_EQ(ReadLE16(aaubLate[2].data() + MAX_HEADER_SIZE), uwNewID);
}

TEST_F(Connection, AClientIsNamedOncePerAdmission)
{
  StartServer();
  ASSERT_NE(AdmitPeer(cn_peer), 0);
  EXPECT_EQ(std::string(_cmiComm.Server_GetClientName(1).str_String), "127.0.0.1");
  // the name it was given stays for as long as it holds the slot
  net_bLookupHostNames = 1;
  EXPECT_EQ(std::string(_cmiComm.Server_GetClientName(1).str_String), "127.0.0.1");
  _cmiComm.Server_ClearClient(1);
  NextSecond();
  ScriptedPeer peer2;
  ASSERT_NE(AdmitPeer(peer2), 0);
  EXPECT_EQ(std::string(cm_aciClients[1].ci_strAddress.str_String), "");
  const CTString strName = _cmiComm.Server_GetClientName(1);
  EXPECT_NE(std::string(strName.str_String), "");
  EXPECT_EQ(std::string(cm_aciClients[1].ci_strAddress.str_String), strName.str_String);
}

// _cmiComm as a client of the scripted peer: the peer answers as a server would, from its sleeps.
class ClientConnection : public Connection {
protected:
  void SetUp() override {
    Connection::SetUp();
    net_iPort = cn_peer.sp_uwPort;
    _cmiComm.PrepareForUse_t(TRUE, TRUE);
  }
  // On every sleep the peer acknowledges a request and answers it with a payload, if any, as a
  // response or with other flags.
  void Answer(ScriptedPeer &peer, std::vector<UBYTE> aubResponse, UBYTE ubFlags = 0x27) {
    OnSleep() = [this, &peer, aubResponse, ubFlags]() {
      for (const std::vector<UBYTE> &aub : peer.Receive()) {
        if (aub[0] != 0x17) continue;
        peer.sp_uwTo = ClientPort();
        peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, {aub[1], aub[2], aub[3], aub[4]}));
        if (!aubResponse.empty()) peer.SendRaw(Datagram(ubFlags, 0, BROADCAST_CLIENT_ID, aubResponse));
      }
    };
  }
  UWORD ClientPort(void) {
    ULONG ulHost, ulPort;
    _cmiComm.GetLocalAddress_t(ulHost, ulPort);
    return UWORD(ulPort);
  }
  // Seconds the hand-shake took on the fake clock, and its error ("" when connected).
  std::string Open(ULONG ulServer, DOUBLE &dSeconds) {
    const SQUAD llStart = FakeCounter();
    std::string strError;
    try {
      _cmiComm.Client_Init_t(ulServer);
    } catch (char *str) {
      strError = str;
    }
    dSeconds = DOUBLE(FakeCounter() - llStart) / 1000000.0;
    return strError;
  }
};

TEST_F(ClientConnection, TheClientAsksWithTwelveBytesAndTakesTheIdFromTheAnswer)
{
  Answer(cn_peer, {0x37, 0x12});
  DOUBLE dSeconds;
  ASSERT_EQ(Open(LOOPBACK, dSeconds), "");
  ASSERT_FALSE(cn_peer.sp_aaubReceived.empty());
  EXPECT_EQ(cn_peer.sp_aaubReceived[0], std::vector<UBYTE>({0x17, 0, 0, 0, 0, 0x2F, 0x2F, 1, 0, 0, 0, 0x41}));
  EXPECT_TRUE(_cmiComm.Client_IsConnected());
  EXPECT_TRUE(_cmiComm.cci_bClientInitialized);
  EXPECT_EQ(cm_ciLocalClient.ci_adrAddress.adr_uwID, 0x1237);
  EXPECT_EQ(cm_ciLocalClient.ci_adrAddress.adr_uwPort, cn_peer.sp_uwPort);

  // the client acknowledged the answer, and now speaks with its id
  _cmiComm.Client_Update();
  const std::vector<UBYTE> aubHello = {'h'};
  _cmiComm.Client_Send_Unreliable(aubHello.data(), 1);
  Advance(0.01);
  _cmiComm.Client_Update();
  cn_peer.Receive();
  EXPECT_EQ(WithFlags(cn_peer.sp_aaubReceived, PKT_ACKNOWLEDGE).size(), 1u);
  const auto aaubData = WithFlags(cn_peer.sp_aaubReceived, 0x00);
  ASSERT_EQ(aaubData.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubData[0].data() + 5), 0x1237);

  // the client's id from anywhere but the server is nobody's
  net_bReportMiscErrors = 1;
  ScriptedPeer stranger;
  stranger.sp_uwTo = ClientPort();
  stranger.SendRaw(Datagram(0, 9, 0x1237, {'x'}));
  stranger.SendRaw(Datagram(PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 10, 0x1237, {'y'}));
  Advance(0.01);
  _cmiComm.Client_Update();
  EXPECT_EQ(CountPrinted("WARNING: Invalid message from: 127.0.0.1\n"), 2);
  UBYTE aub[8];
  SLONG slSize = sizeof(aub);
  EXPECT_FALSE(_cmiComm.Client_Receive_Unreliable(aub, slSize));
  slSize = sizeof(aub);
  EXPECT_FALSE(_cmiComm.Client_Receive_Reliable(aub, slSize));
  EXPECT_TRUE(stranger.Receive().empty());
}

// An answer too short for an id, or with id 0, which the server would take for broadcast traffic,
// connects nothing: the client waits on and times out.
TEST_F(ClientConnection, AnAnswerWithNoUsableIdIsIgnored)
{
  const struct {
    ULONG ulServer;
    std::vector<UBYTE> aubID;
  } aAnswers[] = {
    {0x7F000002, {0x37}},
    {0x7F000003, {0x00, 0x00}},
  };
  for (const auto &a : aAnswers) {
    SCOPED_TRACE(a.aubID.size());
    ScriptedPeer peer(a.ulServer, cn_peer.sp_uwPort);
    Answer(peer, a.aubID);
    DOUBLE dSeconds;
    EXPECT_EQ(Open(a.ulServer, dSeconds), "Client: Timeout receiving UDP port");
    EXPECT_FALSE(_cmiComm.Client_IsConnected());
  }
}

// A full server's order to disconnect in place of the response ends the hand-shake with its
// reason, the client acknowledging it.
TEST_F(ClientConnection, ARefusalInPlaceOfTheAnswerIsTheReason)
{
  Answer(cn_peer, Refusal("Server full!"), 0x07);
  DOUBLE dSeconds;
  EXPECT_EQ(Open(LOOPBACK, dSeconds), "Disconnected: Server full!\n");
  EXPECT_FALSE(_cmiComm.Client_IsConnected());
  _cmiComm.Client_Close();
  cn_peer.Receive();
  const auto aaubAcknowledged = WithFlags(cn_peer.sp_aaubReceived, PKT_ACKNOWLEDGE);
  ASSERT_EQ(aaubAcknowledged.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubAcknowledged[0].data() + 5), BROADCAST_CLIENT_ID);
}

TEST_F(ClientConnection, ASilentServerTimesOutAfterThreeAttemptsAndAfter1800WhenTriedAgain)
{
  // nothing answers at 127.0.0.3
  DOUBLE dSeconds;
  EXPECT_EQ(Open(0x7F000003, dSeconds), "Client: Timeout receiving UDP port");
  EXPECT_NEAR(dSeconds, 0.3, 0.001);
  EXPECT_FALSE(_cmiComm.cci_bBound);
  EXPECT_FALSE(_cmiComm.cci_bClientInitialized);

  // a server that acknowledges but never admits, asked twice
  ScriptedPeer peer(0x7F000004, cn_peer.sp_uwPort);
  Answer(peer, {});
  EXPECT_EQ(Open(0x7F000004, dSeconds), "Client: Timeout receiving UDP port");
  EXPECT_NEAR(dSeconds, 0.3, 0.001);
  EXPECT_EQ(Open(0x7F000004, dSeconds), "Client: Timeout receiving UDP port");
  EXPECT_NEAR(dSeconds, 180.0, 0.001);
}

TEST_F(ClientConnection, AnUnknownHostIsReported)
{
  bool bThrown = false;
  try {
    _cmiComm.Client_Init_t(CTString(""));
  } catch (char *strError) {
    bThrown = true;
    EXPECT_STREQ(strError, "Host '' not found!\n");
  }
  EXPECT_TRUE(bThrown);
}

TEST_F(ClientConnection, ClosingWaitsForTheServersAcknowledgementHalfASecondAtMost)
{
  Answer(cn_peer, {0x31, 0x00});
  DOUBLE dSeconds;
  ASSERT_EQ(Open(0x7F000001, dSeconds), "");
  OnSleep() = nullptr;
  const std::vector<UBYTE> aubBye = {'b'};
  _cmiComm.Client_Send_Reliable(aubBye.data(), 1);
  const SQUAD llStart = FakeCounter();
  _cmiComm.Client_Close();                 // nobody acknowledges
  EXPECT_EQ(FakeCounter() - llStart, 500000);
  EXPECT_FALSE(_cmiComm.Client_IsConnected());
  EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
  EXPECT_EQ(WithFlags(cn_peer.Receive(), 0x07).size(), 1u);
}

}  // namespace

}  // namespace connectiontests
