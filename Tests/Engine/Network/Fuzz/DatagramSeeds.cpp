// Seeds of the datagram fuzz target: the datagrams of a hand-shake (the request, its
// acknowledgement, the response and the acknowledgement of that) and of an exchange (messages
// of 1, 1400, 1401 and 3000 bytes, reliable and not, from the connection's peer, and the
// acknowledgements of what the fuzzed side sends first), as the engine's writers make them.
//   DatagramSeeds <directory>

#include "DatagramFuzzInput.h"
#include "../../FuzzSeedSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/ClientInterface.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace datagramfuzz;

static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }

static const UWORD uwClientID = 0x0101;

static void AppendPacket(std::vector<UBYTE> &aubInput, const CPacket &pkt, Source src, bool bPass)
{
  AppendDatagram(aubInput, pkt.pkt_aubData, pkt.pkt_slSize, src, bPass);
}

static void AppendMade(std::vector<UBYTE> &aubInput, const std::vector<UBYTE> &aubPayload, UBYTE ubFlags,
                       ULONG ulSequence, UWORD uwID, Source src = FROM_PEER, bool bPass = true)
{
  CPacket pkt;
  pkt.WriteToPacket(aubPayload.data(), SLONG(aubPayload.size()), ubFlags, ulSequence, uwID, SLONG(aubPayload.size()));
  AppendPacket(aubInput, pkt, src, bPass);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::string strDir = argv[1];
  new CTimer(CTimerCounter{&ReadCounter, 1000000});

  // the hand-shake: request, acknowledgement, response with the id, acknowledgement
  std::vector<UBYTE> aubHandshake;
  AppendMade(aubHandshake, {0x41}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_REQUEST, 0,
             BROADCAST_CLIENT_ID);
  AppendMade(aubHandshake, {0, 0, 0, 0}, PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID);
  UBYTE aubID[2];
  WriteLE16(aubID, uwClientID);
  AppendMade(aubHandshake, {aubID[0], aubID[1]}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_RESPONSE,
             1, BROADCAST_CLIENT_ID);
  AppendMade(aubHandshake, {1, 0, 0, 0}, PKT_ACKNOWLEDGE, 1, BROADCAST_CLIENT_ID);
  SaveSeed(strDir, "handshake", aubHandshake);

  // requests whose responses are resent until acknowledged: acknowledgements of a response's
  // sequence from elsewhere, then from the requester
  std::vector<UBYTE> aubResent;
  for (Source src : {FROM_PEER, FROM_OTHER_PORT}) {
    AppendMade(aubResent, {0x41}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_REQUEST, 0,
               BROADCAST_CLIENT_ID, src);
  }
  for (Source src : {FROM_OTHER_ADDRESS, FROM_PORT_ZERO, FROM_PEER, FROM_OTHER_PORT}) {
    AppendMade(aubResent, {1, 0, 0, 0, 3, 0, 0, 0}, PKT_ACKNOWLEDGE, 2, BROADCAST_CLIENT_ID, src);
  }
  SaveSeed(strDir, "resent-responses", aubResent);

  // connections without a slot, from the peer's address on another port: a session request of one
  // packet, asked again, and a reliable message after it; from another address, one of two packets
  // (a head of 1400 bytes and its tail), its head asked again
  std::vector<UBYTE> aubAsked;
  for (Source src : {FROM_OTHER_PORT, FROM_OTHER_ADDRESS}) {
    AppendMade(aubAsked, {0x41}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_REQUEST, 0,
               BROADCAST_CLIENT_ID, src);
  }
  AppendMade(aubAsked, {7, 0x47, 0x41, 0x54, 0x56}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 1, PENDING_ID,
             FROM_OTHER_PORT, false);
  AppendMade(aubAsked, {7, 0x47, 0x41, 0x54, 0x56}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 1, PENDING_ID,
             FROM_OTHER_PORT, true);
  AppendMade(aubAsked, {48}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 2, PENDING_ID, FROM_OTHER_PORT);
  {
    CPacket pktHead, pktTail;
    const std::vector<UBYTE> aubLong(1500, 7);
    pktHead.WriteToPacket(aubLong.data(), 1400, PKT_RELIABLE | PKT_RELIABLE_HEAD, 1, PENDING_ID, 1500);
    pktTail.WriteToPacket(aubLong.data() + 1400, 100, PKT_RELIABLE | PKT_RELIABLE_TAIL, 2, PENDING_ID, 1500);
    AppendPacket(aubAsked, pktHead, FROM_OTHER_ADDRESS, false);
    AppendPacket(aubAsked, pktHead, FROM_OTHER_ADDRESS, false);
    AppendPacket(aubAsked, pktTail, FROM_OTHER_ADDRESS, true);
  }
  SaveSeed(strDir, "session-requests", aubAsked);

  // the exchange: what the peer's client interface sends
  CClientInterface ciPeer;
  ciPeer.ci_bUsed = TRUE;
  ciPeer.ci_adrAddress = CAddress{0x7F000001, 25600, uwClientID};
  const std::vector<UBYTE> aubMessage(3000, 0x5A);
  for (BOOL bReliable : {TRUE, FALSE}) {
    for (SLONG slSize : {1, 1400, 1401, 3000}) {
      ciPeer.Send(aubMessage.data(), slSize, bReliable);
    }
  }
  _llCounter += 1000000;
  ciPeer.UpdateOutputBuffers();   // releases held reliable messages one by one
  std::vector<UBYTE> aubExchange;
  // the fuzzed side's first reliable message is two packets, sequences 1 and 2
  AppendMade(aubExchange, {1, 0, 0, 0, 2, 0, 0, 0}, PKT_ACKNOWLEDGE, 1, uwClientID);
  for (INDEX iRound = 0; iRound < 8; iRound++) {
    while (!ciPeer.ci_pbOutputBuffer.IsEmpty()) {
      CPacket *ppkt = ciPeer.ci_pbOutputBuffer.GetFirstPacket();
      AppendPacket(aubExchange, *ppkt, FROM_PEER, ppkt->IsReliableTail() || ppkt->pkt_ubFlags == 0);
      // what the fuzzed side acknowledges lets the next held message go
      if (ppkt->pkt_ubFlags & PKT_RELIABLE) {
        ciPeer.ci_pbWaitAckBuffer.AppendPacket(*ppkt, FALSE);
      } else {
        delete ppkt;
      }
    }
    ciPeer.ci_pbWaitAckBuffer.Clear();
    ciPeer.UpdateOutputBuffers();
  }
  // and one from a stranger with the client's id
  AppendMade(aubExchange, {'x'}, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL, 99, uwClientID, FROM_OTHER_PORT);
  SaveSeed(strDir, "exchange", aubExchange);
  return 0;
}
