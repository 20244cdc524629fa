// libFuzzer target: the input is what the network brings in. As a received message it is
// unpacked as its flags say, its block entries read into a game stream, the actions of each
// all-actions block read, and its content taken apart as sub-messages; packed again by every
// compressor it must come back unchanged. By its first byte it is instead a packed stream or
// the block records of a demo.

#include "NetworkMessageFuzzInput.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/Compression.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerAction.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // memory streams allocate their whole capacity: keep it small, outputs beyond it throw
  _ulMaxLenghtOfSavingFile = 4 * 1024 * 1024;
  return 0;
}

// Every compressor must give back what it packed.
static void CheckRoundTrips(const CNetworkMessage &nm)
{
  CRLEBBCompressor rle;
  CLZCompressor lz;
  CzlibCompressor zlib;
  CCompressor *apcomp[] = {&rle, &lz, &zlib};
  const SLONG slSize = nm.nm_slUsed;
  for (CCompressor *pcomp : apcomp) {
    SLONG slPacked = pcomp->NeededDestinationSize(slSize);
    UBYTE *pubPacked = new UBYTE[slPacked];
    UBYTE *pubOut = new UBYTE[slSize > 0 ? slSize : 1];
    SLONG slOut = slSize;
    if (!pcomp->Pack(nm.nm_pBuffer, slSize, pubPacked, slPacked)
     || !pcomp->Unpack(pubPacked, slPacked, pubOut, slOut) || slOut != slSize
     || memcmp(pubOut, nm.nm_pBuffer, slSize) != 0) {
      abort();
    }
    delete[] pubPacked;
    delete[] pubOut;
  }
}

static void ReadActions(CNetworkStreamBlock &nsb)
{
  FLOAT tmTick;
  nsb >> tmTick;
  for (INDEX iPlayer = 0; iPlayer < 16 && !nsb.EndOfMessage(); iPlayer++) {
    CPlayerAction pa;
    nsb >> pa;
  }
}

static void FuzzMessage(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return;
  }
  const SLONG slSize = size > 2048 ? 2048 : SLONG(size);
  CNetworkMessage nmReceived((NetworkMessageType)data[0]);
  nmReceived.Write(data + 1, slSize - 1);
  nmReceived.Rewind();

  CNetworkMessage nmUnpacked(NetworkMessageType(nmReceived.nm_iType & 0x3F));
  nmReceived.UnpackDefault(nmUnpacked);
  if (nmUnpacked.nm_slUsed > 0) {
    CheckRoundTrips(nmUnpacked);
  }

  // a reader of block entries must always reach the end
  CNetworkStream ns;
  while (!nmUnpacked.EndOfMessage()) {
    ns.ReadBlock(nmUnpacked);
  }
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns.ns_lhBlocks, itnsb) {
    if ((itnsb->nm_iType & 0x3F) == MSG_SEQ_ALLACTIONS) {
      ReadActions(*itnsb);
    }
  }
  // written again and read back, the stream keeps its blocks
  CNetworkMessage nmBlocks(MSG_GAMESTREAMBLOCKS);
  const INDEX ctWritten = ns.WriteBlocksToMessage(nmBlocks, 4);
  CNetworkStream nsAgain;
  nmBlocks.Rewind();
  while (!nmBlocks.EndOfMessage()) {
    nsAgain.ReadBlock(nmBlocks);
  }
  if (nsAgain.GetUsedBlocks() > ctWritten) {
    abort();
  }

  // the same content taken as sub-messages, strings and bits
  nmUnpacked.Rewind();
  for (INDEX i = 0; i < 8 && !nmUnpacked.EndOfMessage(); i++) {
    CNetworkMessage nmSub;
    nmUnpacked.ExtractSubMessage(nmSub);
    CTString str;
    nmSub >> str;
    UBYTE aub[5];
    nmSub.ReadBits(aub, 37);
  }
}

static void FuzzPackedStream(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return;
  }
  CRLEBBCompressor rle;
  CLZCompressor lz;
  CzlibCompressor zlib;
  CCompressor *apcomp[] = {&rle, &lz, &zlib};
  CTMemoryStream strmPacked((void *)(data + 1), SLONG(size - 1), CTStream::OPENMODE_READ);
  CTMemoryStream strmOut;
  try {
    apcomp[data[0] % 3]->UnpackStream_t(strmPacked, strmOut);
  } catch (const char *) {
  }
}

static void FuzzDemoRecords(const uint8_t *data, size_t size)
{
  CTMemoryStream strm((void *)data, SLONG(size), CTStream::OPENMODE_READ);
  CNetworkStream ns;
  try {
    while (!strm.AtEOF()) {
      CNetworkStreamBlock nsb;
      nsb.Read_t(strm);
      ns.AddBlock(nsb);
      if (nsb.nm_iType == MSG_SEQ_ALLACTIONS) {
        ReadActions(nsb);
      }
    }
  } catch (const char *) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return 0;
  }
  if (data[0] == FUZZ_PACKED_STREAM) {
    FuzzPackedStream(data + 1, size - 1);
  } else if (data[0] == FUZZ_DEMO_RECORDS) {
    FuzzDemoRecords(data + 1, size - 1);
  } else {
    FuzzMessage(data, size);
  }
  return 0;
}
