// Connections over real UDP sockets on 127.0.0.1: the hand-shake byte for byte from both sides,
// session requests waiting for the server, client ids, a silent server, and closing.

#include "NetworkTestSupport.h"

#include <Engine/Network/ServerDefences.h>

#include <set>

// This file's names, apart from those of the files compiled with it.
namespace connectiontests {

using namespace nettest;

namespace {

// The order to disconnect as a refused connection gets it, for a reason: the type 3 and the
// reason as counted characters.
std::vector<UBYTE> Refusal(const std::string &strReason)
{
  std::vector<UBYTE> aub = {3, 0, 0, 0, UBYTE(strReason.size()), 0, 0, 0};
  aub.insert(aub.end(), strReason.begin(), strReason.end());
  return aub;
}

class Connection : public SocketTest {
protected:
  ScriptedPeer cn_peer;
  void NextSecond(void) { Advance(1.0); }
};

// A request is answered with an id, one datagram a byte longer than the request, and
// acknowledged once its client acknowledges the answer (the answer to a forged address goes once,
// and nothing more); no slot is taken by the hand-shake, nor by the client's unreliable word.
TEST_F(Connection, TheServerAnswersARequestWithAnIdAndAcknowledgesItOnceAnswered)
{
  StartServer();
  cn_peer.sp_uwTo = UWORD(net_iPort);
  cn_peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  FakeCounter() += 0x1000;
  _cmiComm.Server_Update();

  auto aaub = cn_peer.Receive();
  ASSERT_EQ(aaub.size(), 1u);
  const UWORD uwID = ReadLE16(aaub[0].data() + MAX_HEADER_SIZE);
  EXPECT_EQ(aaub[0], Datagram(0x27, 0, BROADCAST_CLIENT_ID, {UBYTE(uwID), UBYTE(uwID >> 8)}));
  EXPECT_LE(aaub[0].size(), ConnectRequest().size() + 1);
  // a stranger's acknowledgement of the response does nothing
  ScriptedPeer stranger;
  stranger.sp_uwTo = UWORD(net_iPort);
  stranger.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, {0, 0, 0, 0}));
  FakeCounter() += 0x1000;
  _cmiComm.Server_Update();
  FakeCounter() += 0x1000;
  _cmiComm.Server_Update();
  EXPECT_TRUE(stranger.Receive().empty());
  EXPECT_TRUE(cn_peer.Receive().empty());
  // the client's: its request is acknowledged, once
  for (INDEX i = 0; i < 2; i++) {
    cn_peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, {0, 0, 0, 0}));
    FakeCounter() += 0x1000;
    _cmiComm.Server_Update();
    FakeCounter() += 0x1000;
    _cmiComm.Server_Update();
  }
  aaub = cn_peer.Receive();
  ASSERT_EQ(aaub.size(), 1u);
  EXPECT_EQ(aaub[0], Datagram(PKT_ACKNOWLEDGE, 1, BROADCAST_CLIENT_ID, {0, 0, 0, 0}));
  // an unreliable word under the id takes no slot
  cn_peer.SendRaw(Datagram(0, 1, uwID, {4}));
  FakeCounter() += 0x1000;
  _cmiComm.Server_Update();
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) EXPECT_FALSE(_cmiComm.Server_IsClientUsed(i)) << i;
  EXPECT_EQ(TakeSlot(cn_peer, uwID), 1);
  EXPECT_EQ(cm_aciClients[1].ci_adrAddress.adr_uwPort, cn_peer.sp_uwPort);
  EXPECT_EQ(cm_aciClients[1].ci_adrAddress.adr_uwID, uwID);
}

// Ids are drawn at random over all 16 bits, whatever the clock or the slots say: a forger that
// shakes hands a moment before another client learns nothing of the id the other is given. None
// is 0 or the broadcast id.
TEST_F(Connection, ClientIdsAreDrawnOverAllSixteenBits)
{
  StartServer();
  std::set<UWORD> setIDs;
  ULONG ulOnes = 0;
  ULONG ulZeros = 0;
  for (ULONG ul = 0; ul < 2000; ul++) {
    ScriptedPeer peer(0x7F010000 + ul);
    peer.sp_uwTo = UWORD(net_iPort);
    peer.SendRaw(ConnectRequest());
    _cmiComm.Server_Update();
    Advance(0.001);
    _cmiComm.Server_Update();
    const auto aaub = WithFlags(peer.Receive(), 0x27);
    ASSERT_EQ(aaub.size(), 1u) << ul;
    const UWORD uwID = ReadLE16(aaub[0].data() + MAX_HEADER_SIZE);
    EXPECT_NE(uwID, 0);
    EXPECT_NE(uwID, BROADCAST_CLIENT_ID);
    setIDs.insert(uwID);
    ulOnes |= uwID;
    ulZeros |= UWORD(~uwID);
  }
  EXPECT_EQ(ulOnes, 0xFFFFu);
  EXPECT_EQ(ulZeros, 0xFFFFu);
  // 2000 draws of 65534 ids repeat about 30 of them
  EXPECT_GT(setIDs.size(), 1900u);
}

// The session request, the client's first reliable packet under its id, waits for the server in
// the table of pending hand-shakes and holds no slot: it is acknowledged under the id (and its
// hand-shake's request with it, as its client shows it reads at its address), each time it comes,
// and kept once. A refusal without a slot goes once under the id. Another reliable packet of the
// client before it has a slot is dropped, but while its request waits for a place it says the
// client leaves: its request goes.
TEST_F(Connection, ASessionRequestWaitsForTheServerHoldingNoSlot)
{
  StartServer();
  cn_peer.sp_uwTo = UWORD(net_iPort);
  cn_peer.SendRaw(ConnectRequest());
  _cmiComm.Server_Update();
  Advance(0.01);
  _cmiComm.Server_Update();
  const auto aaubResponse = WithFlags(cn_peer.Receive(), 0x27);
  ASSERT_EQ(aaubResponse.size(), 1u);
  const UWORD uwID = ReadLE16(aaubResponse[0].data() + MAX_HEADER_SIZE);
  for (INDEX i = 0; i < 2; i++) {
    cn_peer.SendRaw(Datagram(0x07, 1, uwID, {4}));
    Advance(0.01);
    _cmiComm.Server_Update();
    Advance(0.01);
    _cmiComm.Server_Update();
    const auto aaubAcks = WithFlags(cn_peer.Receive(), PKT_ACKNOWLEDGE);
    ASSERT_EQ(aaubAcks.size(), i == 0 ? 2u : 1u) << i;
    EXPECT_EQ(ReadLE16(aaubAcks[0].data() + 5), uwID);
    EXPECT_EQ(ReadLE32(aaubAcks[0].data() + MAX_HEADER_SIZE), 1u);
    if (i == 0) {
      EXPECT_EQ(ReadLE16(aaubAcks[1].data() + 5), BROADCAST_CLIENT_ID);
      EXPECT_EQ(ReadLE32(aaubAcks[1].data() + MAX_HEADER_SIZE), 0u);
    }
  }
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) EXPECT_FALSE(_cmiComm.Server_IsClientUsed(i)) << i;
  CAddress adr;
  ULONG ulAsked = 0;
  UBYTE aub[MAX_PACKET_SIZE];
  SLONG slSize = sizeof(aub);
  ASSERT_TRUE(_cmiComm.Server_ReceiveAsk(adr, ulAsked, aub, slSize));
  EXPECT_EQ(adr.adr_uwPort, cn_peer.sp_uwPort);
  EXPECT_EQ(adr.adr_uwID, uwID);
  EXPECT_EQ(ulAsked, 1u);
  EXPECT_EQ(std::vector<UBYTE>(aub, aub + slSize), std::vector<UBYTE>{4});
  slSize = sizeof(aub);
  EXPECT_FALSE(_cmiComm.Server_ReceiveAsk(adr, ulAsked, aub, slSize));

  _cmiComm.Server_TellOnce(adr, "Server full!");
  Advance(0.01);
  _cmiComm.Server_Update();
  const auto aaubTold = WithFlags(cn_peer.Receive(), 0x07);
  ASSERT_EQ(aaubTold.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubTold[0].data() + 5), uwID);
  EXPECT_EQ(std::vector<UBYTE>(aaubTold[0].begin() + MAX_HEADER_SIZE, aaubTold[0].end()), Refusal("Server full!"));
  // another reliable message before the server decides is dropped, to come again; once the
  // request waits for a place, one says its client leaves
  for (const BOOL bWaits : {FALSE, TRUE}) {
    ConnectionAsk *pca = Defence_FindAsk(LOOPBACK, cn_peer.sp_uwPort);
    ASSERT_NE(pca, nullptr) << bWaits;
    if (bWaits) Defence_AskWaits(*pca);
    cn_peer.SendRaw(Datagram(0x07, 2, uwID, {48}));
    Advance(0.01);
    _cmiComm.Server_Update();
    EXPECT_TRUE(WithFlags(cn_peer.Receive(), PKT_ACKNOWLEDGE).empty()) << bWaits;
  }
  EXPECT_EQ(Defence_FindAsk(LOOPBACK, cn_peer.sp_uwPort), nullptr);
}

// A forger that never reads the server's answers guesses ids: under other ids than its own, a
// hand-shake's address and port send three reliable packets at most before the hand-shake goes,
// and the right id after that takes nothing; acknowledgements and unreliable words under other ids
// (an earlier connection's of the port) count nothing. A new hand-shake answers again.
TEST_F(Connection, AHandShakeGoesAfterThreePacketsUnderOtherIds)
{
  StartServer();
  net_bReportMiscErrors = 1;
  const UWORD uwID = AdmitPeer(cn_peer);
  ASSERT_NE(uwID, 0);
  for (INDEX i = 0; i < 5; i++) {
    cn_peer.SendRaw(Datagram(i % 2 == 0 ? 0x00 : PKT_ACKNOWLEDGE, 1, UWORD(uwID + 1 + i), {4, 0, 0, 0}));
    Advance(0.01);
    _cmiComm.Server_Update();
  }
  for (INDEX i = 0; i < 3; i++) {
    ASSERT_NE(Defence_FindAsk(LOOPBACK, cn_peer.sp_uwPort), nullptr) << i;
    cn_peer.SendRaw(Datagram(0x07, 1, UWORD(uwID + 1 + i), {4}));
    Advance(0.01);
    _cmiComm.Server_Update();
  }
  EXPECT_EQ(Defence_FindAsk(LOOPBACK, cn_peer.sp_uwPort), nullptr);
  EXPECT_EQ(TakeSlot(cn_peer, uwID), -1);
  EXPECT_EQ(CountPrinted("WARNING: Invalid message from: 127.0.0.1\n"), 9);
  const UWORD uwAgain = AdmitPeer(cn_peer);
  ASSERT_NE(uwAgain, 0);
  EXPECT_EQ(TakeSlot(cn_peer, uwAgain), 1);
}

// Every request is answered in the pass it comes in, a hand-shake costing no slot: the same client
// asking again within the pass is held once, another with the same sequence is held too, and both
// are answered at once. A request that comes again later (its answer lost, so it was never
// acknowledged) gets the same id again; once its client holds a slot, a request from its address
// and port gets no answer.
TEST_F(Connection, EveryRequestIsAnsweredAndTheSameClientGetsTheSameId)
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
  EXPECT_TRUE(cm_ciBroadcast.ci_pbReliableInputBuffer.IsEmpty());
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) EXPECT_FALSE(_cmiComm.Server_IsClientUsed(i));
  Advance(0.01);
  _cmiComm.Server_Update();
  const auto aaubFirst = WithFlags(cn_peer.Receive(), 0x27);
  const auto aaubOther = WithFlags(peer2.Receive(), 0x27);
  ASSERT_EQ(aaubFirst.size(), 1u);
  ASSERT_EQ(aaubOther.size(), 1u);
  const UWORD uwFirst = ReadLE16(aaubFirst[0].data() + MAX_HEADER_SIZE);

  // asked again a second later: the same id, once more
  NextSecond();
  cn_peer.SendRaw(ConnectRequest(2));
  _cmiComm.Server_Update();
  Advance(0.01);
  _cmiComm.Server_Update();
  const auto aaubAgain = WithFlags(cn_peer.Receive(), 0x27);
  ASSERT_EQ(aaubAgain.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubAgain[0].data() + MAX_HEADER_SIZE), uwFirst);
  // nothing of it comes again by itself
  for (INDEX i = 0; i < 10; i++) {
    Advance(0.5);
    _cmiComm.Server_Update();
  }
  EXPECT_TRUE(WithFlags(cn_peer.Receive(), 0x27).empty());
  EXPECT_GT(TakeSlot(cn_peer, uwFirst), 0);
  cn_peer.SendRaw(ConnectRequest(3));
  _cmiComm.Server_Update();
  Advance(0.01);
  _cmiComm.Server_Update();
  EXPECT_TRUE(WithFlags(cn_peer.Receive(), 0x27).empty());
}

// Every new client numbers its first request 0. A flood of requests from one address, a
// thousand a second, from one port or from a new port each time, comes before an honest
// client's request in every pass: the honest request is acknowledged and answered all the same,
// since every request is answered in the pass it comes in.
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
    BOOL bAnswered = FALSE;
    for (INDEX iPass = 0; iPass < 40 && !bAcknowledged; iPass++) {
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
        if (aub[0] == 0x27 && !bAnswered) {
          // the client acknowledges the answer, and so has its request acknowledged
          peerHonest.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, std::vector<UBYTE>(aub.begin() + 1, aub.begin() + 5)));
        }
        bAnswered |= aub[0] == 0x27;
      }
    }
    EXPECT_TRUE(bAcknowledged);
    EXPECT_TRUE(bAnswered);
    NextSecond();
  }
}

TEST_F(Connection, AClientIsNamedOncePerAdmission)
{
  StartServer();
  ASSERT_EQ(TakeSlot(cn_peer, AdmitPeer(cn_peer)), 1);
  EXPECT_EQ(std::string(_cmiComm.Server_GetClientName(1).str_String), "127.0.0.1");
  // the name it was given stays for as long as it holds the slot
  net_bLookupHostNames = 1;
  EXPECT_EQ(std::string(_cmiComm.Server_GetClientName(1).str_String), "127.0.0.1");
  _cmiComm.Server_ClearClient(1);
  NextSecond();
  ScriptedPeer peer2;
  const INDEX iSlot = TakeSlot(peer2, AdmitPeer(peer2));
  ASSERT_GT(iSlot, 0);
  EXPECT_EQ(std::string(cm_aciClients[iSlot].ci_strAddress.str_String), "");
  const CTString strName = _cmiComm.Server_GetClientName(iSlot);
  EXPECT_NE(std::string(strName.str_String), "");
  EXPECT_EQ(std::string(cm_aciClients[iSlot].ci_strAddress.str_String), strName.str_String);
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

// A server that stopped acknowledging is given up, and the client's address with it: what the
// client would still say (that it leaves, as a failed join or a stopping game does) is not
// queued, where it would fail at the socket at every pass and hold up all that follows.
TEST_F(ClientConnection, AClientWhoseServerWasGivenUpQueuesNothing)
{
  Answer(cn_peer, {0x31, 0x00});
  DOUBLE dSeconds;
  ASSERT_EQ(Open(LOOPBACK, dSeconds), "");
  OnSleep() = nullptr;
  net_iMaxSendRetries = 2;
  const std::vector<UBYTE> aub = {'x'};
  _cmiComm.Client_Send_Reliable(aub.data(), 1);
  for (INDEX i = 0; i < 100 && _cmiComm.Client_IsConnected(); i++) {
    Advance(0.5);
    _cmiComm.Client_Update();
  }
  ASSERT_FALSE(_cmiComm.Client_IsConnected());
  _cmiComm.Client_Send_Reliable(aub.data(), 1);
  _cmiComm.Client_Send_Unreliable(aub.data(), 1);
  EXPECT_TRUE(cm_ciLocalClient.ci_pbOutputBuffer.IsEmpty());
  Advance(0.5);
  _cmiComm.Client_Update();
  EXPECT_TRUE(_cmiComm.cci_pbMasterOutput.IsEmpty());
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
