// Datagrams from anyone, filed into a connected client interface and the broadcast interface
// as the server files them (by client id), with update passes and hand-outs to memory and to a
// stream between them.

#include "TransportFuzzInput.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/ClientInterface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }

// Sends what went out to nowhere, keeping the copies that wait for acknowledgement.
static void DrainOutput(CClientInterface &ci, BOOL bKeepForResend)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  while (!ci.ci_pbOutputBuffer.IsEmpty() && ci.ci_pbOutputBuffer.PeekFirstPacket()->pkt_tvSendTime < tvNow) {
    CPacket *ppkt = ci.ci_pbOutputBuffer.GetFirstPacket();
    if (bKeepForResend && (ppkt->pkt_ubFlags & PKT_RELIABLE)) {
      ci.ci_pbWaitAckBuffer.AppendPacket(*new CPacket(*ppkt), FALSE);
    }
    delete ppkt;
  }
}

static void HandOut(CClientInterface &ci, SLONG slCapacity)
{
  static UBYTE aub[8000];
  SLONG slSize = slCapacity;
  while (ci.Receive(aub, slSize, TRUE)) slSize = slCapacity;
  slSize = slCapacity;
  while (ci.Receive(aub, slSize, FALSE)) slSize = slCapacity;
  // one stream for the whole run: each memory stream reserves a large buffer
  static CTMemoryStream *pstrm = new CTMemoryStream;
  pstrm->SetPos_t(0);
  while (ci.Receive(*pstrm, TRUE)) {}
  ci.GetCurrentReliableSize();
  ci.GetExpectedReliableSize();
}

static void Pass(CClientInterface &ciConnected, CClientInterface &ciBroadcast, SLONG slCapacity)
{
  ciConnected.UpdateOutputBuffers();
  ciConnected.UpdateInputBuffers();
  ciBroadcast.UpdateOutputBuffers();
  ciBroadcast.UpdateInputBuffersBroadcast();
  DrainOutput(ciConnected, TRUE);
  DrainOutput(ciBroadcast, FALSE);
  HandOut(ciConnected, slCapacity);
  HandOut(ciBroadcast, slCapacity);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (_pTimer == NULL) {
    new CTimer(CTimerCounter{&ReadCounter, 1000000});
    CTStream::EnableStreamHandling();
  }
  CClientInterface ciConnected, ciBroadcast;
  ciConnected.ci_bUsed = TRUE;
  ciConnected.ci_adrAddress = CAddress{0x7F000001, 25600, 0x0102};
  ciBroadcast.SetLocal(NULL);
  // something of ours for acknowledgements to find
  static const std::vector<UBYTE> aubMessage(3000, 0x5A);
  ciConnected.Send(aubMessage.data(), 1401, TRUE);
  ciConnected.Send(aubMessage.data(), 10, TRUE);
  ciConnected.Send(aubMessage.data(), 3000, FALSE);

  size_t iOffset = 0;
  const UBYTE *pubDatagram;
  SLONG slSize;
  bool bPass;
  INDEX iDatagram = 0;
  while (transportfuzz::NextDatagram(pubInput, ctInput, iOffset, pubDatagram, slSize, bPass)) {
    CPacket *ppkt = new CPacket;
    ppkt->WriteToPacketRaw(pubDatagram, slSize);
    (ppkt->IsBroadcast() ? ciBroadcast : ciConnected).ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
    _llCounter += 300000;  // resends fall due now and then
    if (bPass) {
      Pass(ciConnected, ciBroadcast, (iDatagram++ & 1) ? 100 : 8000);
    }
  }
  Pass(ciConnected, ciBroadcast, 8000);
  return 0;
}
