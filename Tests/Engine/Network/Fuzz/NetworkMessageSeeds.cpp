// Writes the seed corpus of the network message fuzz target with the engine's own writers:
// game-stream messages in each packed form, a message of sub-messages, packed streams of
// each compressor and demo block records.  Usage: NetworkMessageSeeds <dir>

#include "NetworkMessageFuzzInput.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/Compression.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerAction.h>

#include <cstdio>
#include <string>
#include <vector>

// One game stream feeds two kinds of seed: its blocks are gathered into a message that is packed
// once per compression setting, and written again at the end as demo records. The sub-message and
// packed-stream seeds are built from data of their own. Each seed ends as a byte vector that goes
// to the directory held here, so main sets it before the first write.
static std::string _strDir;

// Replaces a seed of the same name. If the file can't be opened the program exits with 1, leaving
// the seeds already written.
static void WriteSeed(const std::string &strName, const std::vector<UBYTE> &aub)
{
  FILE *f = fopen((_strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName.c_str());
    exit(1);
  }
  fwrite(aub.data(), 1, aub.size(), f);
  fclose(f);
}

// The buffer starts with the message's type byte, which the target reads as its first input byte,
// so no selector is put in front.
static std::vector<UBYTE> Bytes(const CNetworkMessage &nm)
{
  return std::vector<UBYTE>(nm.nm_pBuffer, nm.nm_pBuffer + nm.nm_slUsed);
}

static std::vector<UBYTE> StreamBytes(CTMemoryStream &strm)
{
  return std::vector<UBYTE>(strm.ms_pubBuffer, strm.ms_pubBuffer + strm.GetStreamSize());
}

// A few ticks of a 4-player game: all-actions blocks with some players moving, a pause.
static void MakeGameStream(CNetworkStream &ns)
{
  // Each player's last full action, the base of the next tick's difference.
  CPlayerAction apaLast[4];
  for (INDEX iSeq = 0; iSeq < 6; iSeq++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    nsb << FLOAT(iSeq * 0.05f);
    for (INDEX iPlayer = 0; iPlayer < 4; iPlayer++) {
      CPlayerAction pa = apaLast[iPlayer];
      pa.pa_llTimeStamp += 50;
      // Players 0 and 2 move; for 1 and 3 only the time stamp advances.
      if (iPlayer % 2 == 0) {
        pa.pa_vTranslation(3) = -10.0f;
        pa.pa_aRotation(1) = FLOAT(iSeq);
        pa.pa_ulButtons = 1 << iSeq;
      }
      CPlayerAction paDiff;
      paDiff.MakeDifference(apaLast[iPlayer], pa, iPlayer == 0);
      nsb << paDiff;
      // Keep the full action, not the difference, or the next tick would be diffed against the
      // wrong base.
      apaLast[iPlayer] = pa;
    }
    ns.AddBlock(nsb);
  }
  CNetworkStreamBlock nsbPause(MSG_SEQ_SETPAUSE, 6);
  nsbPause << INDEX(1) << CTString("Player");
  ns.AddBlock(nsbPause);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: NetworkMessageSeeds <dir>\n");
    return 2;
  }
  _strDir = argv[1];
  CTStream::EnableStreamHandling();

  CNetworkStream ns;
  MakeGameStream(ns);
  CNetworkMessage nmBlocks(MSG_GAMESTREAMBLOCKS);
  // Seven blocks: ticks 0 to 5 and the pause at sequence 6.
  ns.WriteBlocksToMessage(nmBlocks, 7);
  for (INDEX iCompression = 0; iCompression < 3; iCompression++) {
    net_iCompression = iCompression;
    CNetworkMessage nmPacked(MSG_GAMESTREAMBLOCKS);
    nmBlocks.PackDefault(nmPacked);
    WriteSeed("blocks" + std::to_string(iCompression), Bytes(nmPacked));
  }

  CNetworkMessage nmSubs(MSG_REQ_CHATLINE);
  CNetworkMessage nmSub(MSG_INF_CHATLINE);
  nmSub << ULONG(3) << CTString("hello");
  nmSubs.InsertSubMessage(nmSub);
  nmSubs.InsertSubMessage(nmSub);
  WriteSeed("submessages", Bytes(nmSubs));

  CTMemoryStream strmData;
  for (INDEX i = 0; i < 200; i++) {
    strmData << i << CTString("state of an entity");
  }
  CRLEBBCompressor rle;
  CLZCompressor lz;
  CzlibCompressor zlib;
  // The index goes into the seed and the target picks its compressor by it, so the order must
  // match the target's array.
  CCompressor *apcomp[] = {&rle, &lz, &zlib};
  for (INDEX iComp = 0; iComp < 3; iComp++) {
    // Writing, and each packing, leaves the position at the end; without this there would be
    // nothing to pack.
    strmData.SetPos_t(0);
    CTMemoryStream strmPacked;
    apcomp[iComp]->PackStream_t(strmData, strmPacked);
    std::vector<UBYTE> aub = {FUZZ_PACKED_STREAM, UBYTE(iComp)};
    const std::vector<UBYTE> aubPacked = StreamBytes(strmPacked);
    aub.insert(aub.end(), aubPacked.begin(), aubPacked.end());
    WriteSeed("stream" + std::to_string(iComp), aub);
  }

  CTMemoryStream strmDemo;
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns.ns_lhBlocks, itnsb) {
    // Records follow each other with no count, as the target reads until the end of the stream.
    itnsb->Write_t(strmDemo);
  }
  std::vector<UBYTE> aubDemo = {FUZZ_DEMO_RECORDS};
  const std::vector<UBYTE> aubRecords = StreamBytes(strmDemo);
  aubDemo.insert(aubDemo.end(), aubRecords.begin(), aubRecords.end());
  WriteSeed("demo", aubDemo);
  return 0;
}
