// Seeds of the transport fuzz target: datagrams as client interfaces send them (messages of
// 0, 1, 1400, 1401 and 3000 bytes, reliable and not), the acknowledgements they answer with,
// and a connection request and response.
//   TransportSeeds <directory>

#include "TransportFuzzInput.h"
#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Network/ClientInterface.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Lets one client interface send messages, feeds copies of its packets to a second one to obtain
// the acknowledgements, and builds the two handshake packets by hand. TakeOutput collects what an
// interface has queued and WriteSeed turns such a list into one fuzz input. The packets stay alive
// until the end of main, because they are used again after their first seed is written. Time comes
// from a counter that only TakeOutput moves, so real time has no part in the seeds.
static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }

static std::vector<CPacket *> TakeOutput(CClientInterface &ci)
{
  // At 1000000 counts a second this is one millisecond for each call.
  _llCounter += 1000;
  std::vector<CPacket *> appkt;
  while (!ci.ci_pbOutputBuffer.IsEmpty()) {
    // The packet leaves the buffer and now belongs to the caller, whatever its send time.
    appkt.push_back(ci.ci_pbOutputBuffer.GetFirstPacket());
  }
  return appkt;
}

static void WriteSeed(const std::string &strDir, const char *strName, const std::vector<CPacket *> &appkt)
{
  std::vector<UBYTE> aubInput;
  for (size_t i = 0; i < appkt.size(); i++) {
    // Only the last datagram asks for an update pass, so the target has filed the whole list
    // before it processes it.
    transportfuzz::AppendDatagram(aubInput, appkt[i]->pkt_aubData, appkt[i]->pkt_slSize, i + 1 == appkt.size());
  }
  SaveSeed(strDir, strName, aubInput);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::string strDir = argv[1];
  new CTimer(CTimerCounter{&ReadCounter, 1000000});
  const std::vector<UBYTE> aubMessage(3000, 0x5A);

  CClientInterface ciPeer, ciConnected;
  ciPeer.ci_bUsed = ciConnected.ci_bUsed = TRUE;
  ciPeer.ci_adrAddress = CAddress{0x7F000001, 25601, 0x0102};
  ciConnected.ci_adrAddress = CAddress{0x7F000001, 25600, 0x0102};
  std::vector<CPacket *> appktAll;
  for (BOOL bReliable : {TRUE, FALSE}) {
    // The sizes lie around MAX_PACKET_SIZE, 1400: exactly at it, one byte over and more than twice
    // as much.
    for (SLONG slSize : {0, 1, 1400, 1401, 3000}) {
      ciPeer.Send(aubMessage.data(), slSize, bReliable);
      std::vector<CPacket *> appkt = TakeOutput(ciPeer);
      WriteSeed(strDir, ((bReliable ? "reliable-" : "unreliable-") + std::to_string(slSize)).c_str(), appkt);
      appktAll.insert(appktAll.end(), appkt.begin(), appkt.end());
    }
  }
  WriteSeed(strDir, "all-messages", appktAll);

  // the acknowledgements of all those
  for (CPacket *ppkt : appktAll) {
    // The buffer gets copies, since the originals are deleted at the end of main.
    ciConnected.ci_pbInputBuffer.AppendPacket(*new CPacket(*ppkt), FALSE);
  }
  ciConnected.UpdateInputBuffers();
  std::vector<CPacket *> appktAcks = TakeOutput(ciConnected);
  WriteSeed(strDir, "acknowledgements", appktAcks);

  // the hand-shake: a client's request and the server's answer with the new client id
  std::vector<CPacket *> appktHandshake = {new CPacket, new CPacket};
  const UBYTE ubRequest = 0x41;
  // The message fits in one packet, which is therefore both head and tail. No client id has been
  // given out yet, so the packet carries the broadcast id.
  appktHandshake[0]->WriteToPacket(&ubRequest, 1, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_REQUEST,
                                   0, BROADCAST_CLIENT_ID, 1);
  UBYTE aubID[2];
  // The id is stored low byte first, so 0x0102 becomes 02 01.
  WriteLE16(aubID, 0x0102);
  appktHandshake[1]->WriteToPacket(aubID, 2, PKT_RELIABLE | PKT_RELIABLE_HEAD | PKT_RELIABLE_TAIL | PKT_CONNECT_RESPONSE,
                                   0, BROADCAST_CLIENT_ID, 2);
  WriteSeed(strDir, "handshake", appktHandshake);

  for (CPacket *ppkt : appktAll) delete ppkt;
  for (CPacket *ppkt : appktAcks) delete ppkt;
  for (CPacket *ppkt : appktHandshake) delete ppkt;
  return 0;
}
