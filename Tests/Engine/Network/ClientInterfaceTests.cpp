// Client interfaces on the hand-moved clock: messages split into packets, resent until
// acknowledged, acknowledged in batches, put in order, rid of duplicates and handed out whole;
// paired interfaces; and hostile input that must neither crash nor block.

#include "TransportTestSupport.h"
#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/ClientInterface.h>

#include <cstring>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace clientinterfacetests {

using namespace nettest;

namespace {

// Most tests talk between a server's slot and its client, connected with client id 3.
class ClientInterface : public TransportTest {
protected:
  CClientInterface ciA, ciB;
  void SetUp() override {
    TransportTest::SetUp();
    Connect(ciA, ciB, 3);
  }
};

typedef std::vector<UBYTE> Bytes;

// Every message an interface hands out now.
std::vector<Bytes> ReceiveAll(CClientInterface &ci, BOOL bReliable, SLONG slCapacity = 8000)
{
  std::vector<Bytes> amsg;
  Bytes aub(slCapacity);
  SLONG slSize = slCapacity;
  while (ci.Receive(aub.data(), slSize, bReliable)) {
    amsg.push_back(Bytes(aub.begin(), aub.begin() + slSize));
    slSize = slCapacity;
  }
  return amsg;
}

// One pass of both interfaces over a perfect line.
void Pass(CClientInterface &ciA, CClientInterface &ciB)
{
  Advance(0.01);
  ASSERT_TRUE(ciA.UpdateOutputBuffers());
  ASSERT_TRUE(ciB.UpdateOutputBuffers());
  for (CPacket *ppkt : TakeOutput(ciA)) Deliver(ciB, ppkt);
  for (CPacket *ppkt : TakeOutput(ciB)) Deliver(ciA, ppkt);
  ciA.UpdateInputBuffers();
  ciB.UpdateInputBuffers();
}

TEST_F(ClientInterface, MessagesAreSplitIntoPacketsOf1400Bytes)
{
  struct Piece { UBYTE ubFlags; SLONG slPayload; };
  const struct { SLONG slSize; BOOL bReliable; std::vector<Piece> apieces; } acases[] = {
    {1400, TRUE, {{0x07, 1400}}},
    {1401, TRUE, {{0x03, 1400}, {0x05, 1}}},
    {0, TRUE, {{0x07, 0}}},
    {4200, TRUE, {{0x03, 1400}, {0x01, 1400}, {0x05, 1400}}},
    {3000, FALSE, {{0x00, 1400}, {0x00, 1400}, {0x00, 200}}},
  };
  for (const auto &c : acases) {
    Connect(ciA, ciB, 0x0102);
    ciA.ci_ulSequence = 40;
    ciA.Send(Message(1, c.slSize).data(), c.slSize, c.bReliable);
    Advance(0.01);
    std::vector<CPacket *> appkt = TakeOutput(ciA);
    ASSERT_EQ(appkt.size(), c.apieces.size()) << c.slSize;
    for (size_t i = 0; i < appkt.size(); i++) {
      EXPECT_EQ(appkt[i]->pkt_ubFlags, c.apieces[i].ubFlags) << c.slSize << " " << i;
      EXPECT_EQ(appkt[i]->GetPayloadSize(), c.apieces[i].slPayload) << c.slSize << " " << i;
      EXPECT_EQ(appkt[i]->pkt_slTransferSize, c.slSize) << c.slSize << " " << i;
      EXPECT_EQ(appkt[i]->pkt_ulSequence, 41 + i) << c.slSize << " " << i;
      EXPECT_EQ(appkt[i]->pkt_adrAddress.adr_uwID, 0x0102);
      EXPECT_EQ(appkt[i]->pkt_adrAddress.adr_uwPort, 25601);
      Deliver(ciB, appkt[i]);
    }
    ciB.UpdateInputBuffers();
    // a reliable message comes out whole; an unreliable one piece by piece
    const std::vector<Bytes> amsg = ReceiveAll(ciB, c.bReliable);
    ASSERT_EQ(amsg.size(), c.bReliable ? 1 : c.apieces.size()) << c.slSize;
    Bytes aubJoined;
    for (const Bytes &msg : amsg) aubJoined.insert(aubJoined.end(), msg.begin(), msg.end());
    EXPECT_EQ(aubJoined, Message(1, c.slSize));
  }
}

TEST_F(ClientInterface, DuplicatesAreAcknowledgedEveryTimeAndHandedOutOnce)
{
  ciA.Send("hello", 5, TRUE);
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciA);
  ASSERT_EQ(appkt.size(), 1u);
  CPacket *ppktAgain = new CPacket(*appkt[0]);
  Deliver(ciB, appkt[0]);
  ciB.UpdateInputBuffers();
  Deliver(ciB, ppktAgain);                  // after the first was acknowledged and is waiting
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ReceiveAll(ciB, TRUE), std::vector<Bytes>{Bytes({'h', 'e', 'l', 'l', 'o'})});
  Deliver(ciB, new CPacket(*ciA.ci_pbWaitAckBuffer.PeekFirstPacket())); // after it was handed out
  ciB.UpdateInputBuffers();
  EXPECT_TRUE(ReceiveAll(ciB, TRUE).empty());
  Advance(0.01);
  std::vector<CPacket *> appktAcks = TakeOutput(ciB);
  EXPECT_EQ(Acknowledged(appktAcks), (std::vector<ULONG>{1, 1, 1}));

  // the acknowledgement clears the sender, a resend queued meanwhile included
  Advance(0.5);
  ASSERT_TRUE(ciA.UpdateOutputBuffers());
  EXPECT_EQ(ciA.ci_pbOutputBuffer.pb_ulNumOfReliablePackets, 1u);
  for (CPacket *ppkt : appktAcks) Deliver(ciA, ppkt);
  ciA.UpdateInputBuffers();
  EXPECT_FALSE(ciA.IsOutputPending());
}

TEST_F(ClientInterface, AMessageMissingItsMiddleWaitsForTheResend)
{
  const Bytes msg = Message(9, 3000);
  ciA.Send(msg.data(), 3000, TRUE);
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciA);
  ASSERT_EQ(appkt.size(), 3u);
  delete appkt[1];
  Deliver(ciB, appkt[2]);
  Deliver(ciB, appkt[0]);
  ciB.UpdateInputBuffers();
  EXPECT_TRUE(ReceiveAll(ciB, TRUE).empty());
  EXPECT_EQ(ciB.GetExpectedReliableSize(), 3000);
  EXPECT_EQ(ciB.GetCurrentReliableSize(), 1400);

  for (INDEX i = 0; i < 60 && ReceiveAll(ciB, TRUE, 3000).size() == 0; i++) {
    Pass(ciA, ciB);
    if (!ciB.ci_pbReliableInputBuffer.IsEmpty() && ciB.GetCurrentReliableSize() == 3000) {
      EXPECT_EQ(ReceiveAll(ciB, TRUE, 3000), std::vector<Bytes>{msg});
      break;
    }
  }
  EXPECT_TRUE(ciB.ci_pbReliableInputBuffer.IsEmpty());
  for (INDEX i = 0; i < 5; i++) Pass(ciA, ciB);
  EXPECT_FALSE(ciA.IsOutputPending());
}

TEST_F(ClientInterface, ASilentPeerIsGivenUpAfterTheTenthResend)
{
  ciA.Send("x", 1, TRUE);
  std::vector<DOUBLE> adSent;
  DOUBLE dGivenUp = -1;
  for (INDEX iPass = 0; iPass < 4000; iPass++) {
    Advance(0.01);
    if (!ciA.UpdateOutputBuffers()) {
      dGivenUp = Seconds();
      break;
    }
    std::vector<CPacket *> appkt = TakeOutput(ciA);
    if (!appkt.empty()) adSent.push_back(Seconds());
    DeleteAll(appkt);
  }
  // first sending, then resends 0.5, 1.0, 1.5 ... s after each sending (a pass late at most)
  ASSERT_EQ(adSent.size(), 11u);
  for (size_t i = 1; i < adSent.size(); i++) {
    EXPECT_NEAR(adSent[i] - adSent[i - 1], 0.5 * i, 0.015) << i;
  }
  EXPECT_NEAR(dGivenUp, 27.5, 0.15);
  EXPECT_GT(dGivenUp, adSent.back());
  EXPECT_FALSE(ciA.ci_bUsed);
  EXPECT_FALSE(ciA.IsOutputPending());
  EXPECT_EQ(ciA.ci_ulSequence, 0u);
}

TEST_F(ClientInterface, AMessageThatDoesNotFitStaysQueued)
{
  const Bytes msg = Message(4, 2000);
  ciA.Send(msg.data(), 2000, TRUE);
  Pass(ciA, ciB);
  Bytes aub(2000);
  SLONG slSize = 1999;
  EXPECT_FALSE(ciB.Receive(aub.data(), slSize, TRUE));
  EXPECT_EQ(slSize, 1999);
  slSize = 2000;
  CAddress adr{};
  ASSERT_TRUE(ciB.ReceiveFrom(aub.data(), slSize, &adr, TRUE));
  EXPECT_EQ(slSize, 2000);
  EXPECT_EQ(aub, msg);
  EXPECT_EQ(adr.adr_uwID, 3);
}

TEST_F(ClientInterface, AcknowledgementsGoInBatchesOf350)
{
  for (ULONG ul = 1; ul <= 351; ul++) {
    Deliver(ciB, MakePacket(0x07, ul, 3, {UBYTE(ul)}));
  }
  ciB.UpdateInputBuffers();
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciB);
  ASSERT_EQ(appkt.size(), 2u);
  EXPECT_EQ(appkt[0]->pkt_ubFlags, PKT_ACKNOWLEDGE);
  EXPECT_EQ(appkt[0]->GetPayloadSize(), 1400);
  EXPECT_EQ(appkt[0]->pkt_slTransferSize, 1400);
  EXPECT_EQ(appkt[1]->GetPayloadSize(), 4);
  EXPECT_EQ(appkt[0]->pkt_adrAddress.adr_uwID, 3);
  EXPECT_EQ(Acknowledged(appkt).size(), 351u);
  EXPECT_EQ(Acknowledged({appkt[1]}), std::vector<ULONG>{351});
  EXPECT_EQ(ReceiveAll(ciB, TRUE).size(), 351u);
  DeleteAll(appkt);
}

TEST_F(ClientInterface, PairedInterfacesKeepSeveralReliableMessagesInOrder)
{
  CClientInterface ciServer, ciClient;
  ciServer.SetLocal(NULL);
  ciClient.SetLocal(&ciServer);
  EXPECT_EQ(ciServer.ci_pciOther, &ciClient);
  const Bytes msgSmall = Message(1, 1), msgLarge = Message(2, 5000);
  ciClient.Send(msgSmall.data(), 1, TRUE);
  ciClient.Send(msgLarge.data(), 5000, TRUE);
  ciClient.Send("u", 1, FALSE);
  Advance(0.01);
  ciClient.ExchangeBuffers();
  ciServer.UpdateInputBuffers();
  EXPECT_EQ(ReceiveAll(ciServer, TRUE), (std::vector<Bytes>{msgSmall, msgLarge}));
  EXPECT_EQ(ReceiveAll(ciServer, FALSE), std::vector<Bytes>{Bytes{'u'}});
  // the acknowledgements come back and find nothing to cancel
  Advance(0.01);
  ciServer.ExchangeBuffers();
  EXPECT_FALSE(ciClient.ci_pbInputBuffer.IsEmpty());
  ciClient.UpdateInputBuffers();
  EXPECT_TRUE(ciClient.ci_pbInputBuffer.IsEmpty());
  EXPECT_FALSE(ciClient.IsOutputPending());
}

// Paired interfaces never resend: what the receiver has no room for waits in the sender.
TEST_F(ClientInterface, PairedInterfacesLoseNothingBeyondTheReceiversRoom)
{
  CClientInterface ciServer, ciClient;
  ciServer.SetLocal(NULL);
  ciClient.SetLocal(&ciServer);
  for (ULONG ul = 0; ul < 5000; ul++) {
    const Bytes msg = Message(ul, 4);
    ciClient.Send(msg.data(), 4, TRUE);
  }
  std::vector<Bytes> amsg;
  for (INDEX i = 0; i < 3; i++) {
    Advance(0.01);
    ciClient.ExchangeBuffers();
    EXPECT_LE(ciServer.ci_pbInputBuffer.pb_ulNumOfPackets, ULONG(CClientInterface::MAX_QUEUED_PACKETS));
    ciServer.UpdateInputBuffers();
    for (const Bytes &msg : ReceiveAll(ciServer, TRUE)) amsg.push_back(msg);
  }
  ASSERT_EQ(amsg.size(), 5000u);
  for (ULONG ul = 0; ul < 5000; ul++) {
    EXPECT_EQ(amsg[ul], Message(ul, 4));
  }
}

TEST_F(ClientInterface, AConnectionResponseWaitsAsSequenceZeroInAnUnusedInterface)
{
  CClientInterface ciClient;
  Deliver(ciClient, MakePacket(0x27, 77, 0x2F2F, {5, 0}));
  Deliver(ciClient, MakePacket(0x27, 78, 0x2F2F, {5, 0}));  // a resend: refused as sequence 0 again
  ciClient.UpdateInputBuffers();
  ASSERT_EQ(ciClient.ci_pbReliableInputBuffer.pb_ulNumOfPackets, 1u);
  EXPECT_EQ(ciClient.ci_pbReliableInputBuffer.GetFirstSequence(), 0u);
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciClient);
  EXPECT_EQ(Acknowledged(appkt), (std::vector<ULONG>{77, 78}));
  EXPECT_EQ(appkt[0]->pkt_adrAddress.adr_uwID, 0x2F2F);
  DeleteAll(appkt);
}

// A one-packet reliable message lost once while the next one is sent must not be lost: the
// next leaves only once the first is acknowledged, with the bytes it had when it was sent.
TEST_F(ClientInterface, AReliableMessageLostOnceIsNotOvertakenByTheNext)
{
  ciA.Send("1", 1, TRUE);
  ciA.Send("22", 2, TRUE);
  ciA.Send("u", 1, FALSE);
  ciA.Send("333", 3, TRUE);
  EXPECT_EQ(ciA.ci_ulSequence, 4u);
  EXPECT_TRUE(ciA.IsOutputPending());
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciA);
  ASSERT_EQ(appkt.size(), 2u);              // the first reliable message and the unreliable one
  EXPECT_EQ(appkt[0]->pkt_ulSequence, 1u);
  EXPECT_EQ(appkt[1]->pkt_ulSequence, 3u);
  DeleteAll(appkt);                         // both lost

  std::vector<Bytes> amsg;
  for (INDEX i = 0; i < 300 && amsg.size() < 3; i++) {
    Pass(ciA, ciB);
    for (const Bytes &msg : ReceiveAll(ciB, TRUE)) amsg.push_back(msg);
  }
  EXPECT_EQ(amsg, (std::vector<Bytes>{Bytes{'1'}, Bytes{'2', '2'}, Bytes{'3', '3', '3'}}));
  for (INDEX i = 0; i < 5; i++) Pass(ciA, ciB);
  EXPECT_FALSE(ciA.IsOutputPending());

  // a held message is sent as it was made: its sequence, flags and sizes
  ciA.Send("4", 1, TRUE);
  ciA.Send("55", 2, TRUE);
  Advance(0.01);
  DeleteAll(TakeOutput(ciA));
  EXPECT_EQ(ciA.ci_pbHeldOutputBuffer.pb_ulNumOfPackets, 1u);
  CPacket pktExpected;
  pktExpected.WriteToPacket("55", 2, 0x07, ciA.ci_ulSequence, 3, 2);
  const CPacket &pktHeld = *ciA.ci_pbHeldOutputBuffer.PeekFirstPacket();
  EXPECT_EQ(Bytes(pktHeld.pkt_aubData, pktHeld.pkt_aubData + pktHeld.pkt_slSize),
            Bytes(pktExpected.pkt_aubData, pktExpected.pkt_aubData + pktExpected.pkt_slSize));
  // and dropped with everything else when the connection is cleared
  ciA.Clear();
  EXPECT_FALSE(ciA.IsOutputPending());
}

TEST_F(ClientInterface, TheStreamFormHandsOutAWholeReliableMessage)
{
  const Bytes msg = Message(5, 2900);
  ciA.Send(msg.data(), 2900, TRUE);
  ciA.Send("late", 4, FALSE);
  Pass(ciA, ciB);
  streamtest::EnableStreamsOnce();
  CTMemoryStream strm;
  EXPECT_FALSE(ciB.Receive(strm, FALSE));
  ASSERT_TRUE(ciB.Receive(strm, TRUE));
  EXPECT_EQ(strm.GetStreamSize(), 2900);
  EXPECT_EQ(Bytes(strm.ms_pubBuffer, strm.ms_pubBuffer + 2900), msg);
  EXPECT_FALSE(ciB.Receive(strm, TRUE));
  // the reliable message raised the unreliable side's last sequence too; "late" came after it
  EXPECT_EQ(ciB.ci_pbInputBuffer.pb_ulLastSequenceOut, 3u);
  EXPECT_EQ(ReceiveAll(ciB, FALSE), std::vector<Bytes>{Bytes({'l', 'a', 't', 'e'})});
}

// Unreliable packets filed before a reliable message that a stream takes are older than what
// the stream handed out: the next update drops them, and only later ones are handed out.
TEST_F(ClientInterface, AStreamHandedOutDropsTheUnreliablePacketsFiledBeforeIt)
{
  ciA.Send("early", 5, FALSE);
  const Bytes msg = Message(5, 2900);
  ciA.Send(msg.data(), 2900, TRUE);
  ciA.Send("late", 4, FALSE);
  Advance(0.01);
  const std::vector<CPacket *> appkt = TakeOutput(ciA);
  ASSERT_EQ(appkt.size(), 5u);
  Deliver(ciB, appkt[0]);
  ciB.UpdateInputBuffers();
  for (size_t i = 1; i < appkt.size(); i++) Deliver(ciB, appkt[i]);
  ciB.UpdateInputBuffers();
  streamtest::EnableStreamsOnce();
  CTMemoryStream strm;
  ASSERT_TRUE(ciB.Receive(strm, TRUE));
  EXPECT_EQ(ciB.ci_pbInputBuffer.pb_ulLastSequenceOut, 4u);
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ReceiveAll(ciB, FALSE), std::vector<Bytes>{Bytes({'l', 'a', 't', 'e'})});
}

TEST_F(ClientInterface, TheBroadcastInterfaceServesEverySender)
{
  CClientInterface ciBroadcast;
  ciBroadcast.SetLocal(NULL);
  // one sender's huge sequence does not silence the others
  CPacket *ppktHigh = MakePacket(0x00, 0xFFFFFFFF, 0, {'h'});
  ppktHigh->pkt_adrAddress.adr_ulAddress = 0x0A000001;
  Deliver(ciBroadcast, ppktHigh);
  ciBroadcast.UpdateInputBuffersBroadcast();
  EXPECT_EQ(ReceiveAll(ciBroadcast, FALSE).size(), 1u);
  CPacket *ppktLow = MakePacket(0x00, 1, 0, {'l'});
  ppktLow->pkt_adrAddress.adr_ulAddress = 0x0A000002;
  Deliver(ciBroadcast, ppktLow);
  ciBroadcast.UpdateInputBuffersBroadcast();
  CAddress adr{};
  char ch = 0;
  SLONG slSize = 1;
  ASSERT_TRUE(ciBroadcast.ReceiveFrom(&ch, slSize, &adr, FALSE));
  EXPECT_EQ(ch, 'l');
  EXPECT_EQ(adr.adr_ulAddress, 0x0A000002u);

  // a connection request is kept, unacknowledged: the server acknowledges it once it has answered
  // it and its requester shows it reads at its address
  CPacket *ppktRequest = MakePacket(0x17, 1, 0x2F2F, {0x41});
  ppktRequest->pkt_adrAddress = CAddress{0x0A000003, 4000, 0x2F2F};
  Deliver(ciBroadcast, ppktRequest);
  ciBroadcast.UpdateInputBuffersBroadcast();
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciBroadcast, FALSE);
  EXPECT_TRUE(appkt.empty());
  DeleteAll(appkt);
  ASSERT_EQ(ciBroadcast.ci_pbReliableInputBuffer.pb_ulNumOfPackets, 1u);
  delete ciBroadcast.ci_pbReliableInputBuffer.GetConnectRequestPacket();
  // requests are held by sender, in the order they came: another new client's request with the
  // same sequence is held too, and so is each of an address's from ports of their own, however
  // many; the same sender's again is dropped
  auto Request = [&](ULONG ulAddress, UWORD uwPort) {
    CPacket *ppkt = MakePacket(0x17, 1, 0x2F2F, {0x41});
    ppkt->pkt_adrAddress = CAddress{ulAddress, uwPort, 0x2F2F};
    Deliver(ciBroadcast, ppkt);
    ciBroadcast.UpdateInputBuffersBroadcast();
  };
  Request(0x0A000003, 4000);
  Request(0x0A000003, 4000);
  Request(0x0A000005, 4000);
  for (UWORD uwPort = 4001; uwPort < 4010; uwPort++) Request(0x0A000005, uwPort);
  EXPECT_EQ(ciBroadcast.ci_pbReliableInputBuffer.pb_ulNumOfPackets, 11u);
  for (const UWORD uwPort : {4000, 4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007, 4008, 4009}) {
    CPacket *ppktKept = ciBroadcast.ci_pbReliableInputBuffer.GetConnectRequestPacket();
    ASSERT_NE(ppktKept, nullptr);
    EXPECT_EQ(ppktKept->pkt_adrAddress.adr_uwPort, uwPort);
    delete ppktKept;
  }

  // any other reliable packet is acknowledged but not kept: nothing would ever take it, and
  // unreliable traffic waits while a reliable packet does
  CPacket *ppktStray = MakePacket(0x01, 2, 0x2F2F, {'s'});
  ppktStray->pkt_adrAddress = CAddress{0x0A000004, 4000, 0x2F2F};
  Deliver(ciBroadcast, ppktStray);
  Deliver(ciBroadcast, MakePacket(0x00, 3, 0, {'u'}));
  ciBroadcast.UpdateInputBuffersBroadcast();
  EXPECT_TRUE(ciBroadcast.ci_pbReliableInputBuffer.IsEmpty());
  EXPECT_EQ(ReceiveAll(ciBroadcast, FALSE), std::vector<Bytes>{Bytes{'u'}});
  Advance(0.01);
  appkt = TakeOutput(ciBroadcast, FALSE);
  EXPECT_EQ(Acknowledged(appkt), std::vector<ULONG>{2});
  DeleteAll(appkt);
}

TEST_F(ClientInterface, HostileInputNeitherCrashesNorBlocks)
{

  // an acknowledgement with a 2-byte tail: whole entries only
  ciA.Send("a", 1, TRUE);
  ciA.Send("b", 1, FALSE);
  ciA.Send("c", 1, TRUE);
  Advance(0.01);
  DeleteAll(TakeOutput(ciA));
  Advance(1.0);
  ciA.UpdateOutputBuffers();                // the first is resent, the held one released later
  ASSERT_EQ(ciA.ci_pbOutputBuffer.pb_ulNumOfReliablePackets, 1u);
  const UBYTE aubAck[MAX_HEADER_SIZE + 6] = {0x08, 9, 0, 0, 0, 3, 0, 6, 0, 0, 0, 1, 0, 0, 0, 3, 0};
  CPacket *ppktAck = new CPacket;
  memset(ppktAck->pkt_aubData, 0, sizeof(ppktAck->pkt_aubData));
  ppktAck->WriteToPacketRaw(aubAck, sizeof(aubAck));
  Deliver(ciA, ppktAck);
  ciA.UpdateInputBuffers();
  EXPECT_TRUE(ciA.ci_pbWaitAckBuffer.IsEmpty());
  EXPECT_EQ(ciA.ci_pbOutputBuffer.pb_ulNumOfReliablePackets, 0u);
  EXPECT_EQ(ciA.ci_pbHeldOutputBuffer.pb_ulNumOfPackets, 1u);   // sequence 3 is not acknowledged

  // unreliable heads no caller can take are dropped instead of blocking what follows
  Deliver(ciB, MakePacket(0x00, 10, 3, Bytes(1400, 'x'), 10));  // claims 10 bytes, carries 1400
  Deliver(ciB, MakePacket(0x02, 11, 3, {'y'}));
  Deliver(ciB, MakePacket(0x00, 12, 3, {'z'}));
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ReceiveAll(ciB, FALSE, 100), std::vector<Bytes>{Bytes{'z'}});
  EXPECT_TRUE(ciB.ci_pbInputBuffer.IsEmpty());
}

// Reliable packets are kept up to 4096 and the rest is resent; unreliable ones of a remote peer
// up to 256, the rest lost.
TEST_F(ClientInterface, AFloodIsCutAt4096PacketsAndTheRestIsResent)
{
  for (ULONG ul = 1; ul <= 5000; ul++) {
    Deliver(ciB, MakePacket(0x07, ul, 3, {UBYTE(ul)}));
  }
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ciB.ci_pbReliableInputBuffer.pb_ulNumOfPackets, 4096u);
  Advance(0.01);
  std::vector<CPacket *> appkt = TakeOutput(ciB);
  EXPECT_EQ(Acknowledged(appkt).size(), 4096u);   // the rest is not acknowledged
  DeleteAll(appkt);
  EXPECT_EQ(ReceiveAll(ciB, TRUE).size(), 4096u);
  for (ULONG ul = 4097; ul <= 5000; ul++) {       // their resends
    Deliver(ciB, MakePacket(0x07, ul, 3, {UBYTE(ul)}));
  }
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ReceiveAll(ciB, TRUE).size(), 904u);

  for (ULONG ul = 1; ul <= 5000; ul++) {
    Deliver(ciB, MakePacket(0x00, 10000 + ul, 3, {UBYTE(ul)}));
  }
  ciB.UpdateInputBuffers();
  EXPECT_EQ(ciB.ci_pbInputBuffer.pb_ulNumOfPackets, ULONG(CClientInterface::MAX_WAITING_UNRELIABLE));
  EXPECT_EQ(ReceiveAll(ciB, FALSE).size(), 256u);
}

}  // namespace

}  // namespace clientinterfacetests
