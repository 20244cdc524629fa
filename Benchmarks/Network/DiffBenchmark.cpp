// Milliseconds to diff and undiff session states of 1000 and 10,000 "ENT4" entity blocks of
// 100 to 400 bytes, one in ten of them changed (a few bytes, or a new size), best of 20 runs.
// The target is 10,000 entities under 10 ms for the undiff; the diff pairs each new entity by a
// search from the front of the old ones, so its time grows with the square of the entities.
// The rebuilt state is checked against the new one outside the timed runs.
//
// Usage: DiffBenchmark

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/Diff.h>

#include <cstdio>
#include <random>
#include <vector>

typedef std::vector<UBYTE> Bytes;

static void AppendEntity(Bytes &aub, ULONG ulID, const Bytes &aubData)
{
  UBYTE aubHead[12] = {'E', 'N', 'T', '4'};
  WriteLE32(aubHead + 4, ulID);
  WriteLE32(aubHead + 8, ULONG(aubData.size()));
  aub.insert(aub.end(), aubHead, aubHead + 12);
  aub.insert(aub.end(), aubData.begin(), aubData.end());
}

// The default state and the state some ticks later.
static void MakeStates(INDEX ctEntities, Bytes &aubOld, Bytes &aubNew)
{
  std::mt19937 rng(ctEntities);
  aubOld.assign(256, 0);
  aubNew.assign(256, 0);
  for (INDEX iEntity = 0; iEntity < ctEntities; iEntity++) {
    Bytes aubData(100 + rng() % 300);
    for (UBYTE &ub : aubData) {
      ub = UBYTE(rng() % 16);
    }
    AppendEntity(aubOld, iEntity, aubData);
    if (rng() % 10 == 0) {
      if (rng() % 2 == 0) {
        aubData.resize(aubData.size() + 8);
      } else {
        aubData[rng() % aubData.size()] ^= 0x55;
        aubData[rng() % aubData.size()] ^= 0x55;
      }
    }
    AppendEntity(aubNew, iEntity, aubData);
  }
}

static void Load(CTMemoryStream &strm, const Bytes &aub)
{
  strm.SetPos_t(0);
  strm.Write_t(aub.data(), SLONG(aub.size()));
  strm.SetPos_t(0);
}

// The best run is the least disturbed; a loaded machine needs many to have one.
static const int ctRuns = 20;

static void Report(INDEX ctEntities)
{
  Bytes aubOld, aubNew;
  MakeStates(ctEntities, aubOld, aubNew);
  CTMemoryStream strmOld, strmNew, strmDiff;
  Load(strmOld, aubOld);
  Load(strmNew, aubNew);
  SLONG slDiff = 0;
  CTMemoryStream strm;
  const double dDiff = BestTime(ctRuns, [&] {
    strmOld.SetPos_t(0);
    strmNew.SetPos_t(0);
    strm.SetPos_t(0);
    DIFF_Diff_t(&strmOld, &strmNew, &strm);
    slDiff = strm.GetPos_t();
  });
  Load(strmDiff, Bytes(strm.ms_pubBuffer, strm.ms_pubBuffer + slDiff));
  CTMemoryStream strmOut;
  const double dUndiff = BestTime(ctRuns, [&] {
    strmOld.SetPos_t(0);
    strmDiff.SetPos_t(0);
    strmOut.SetPos_t(0);
    DIFF_Undiff_t(&strmOld, &strmDiff, &strmOut);
  });
  if (Bytes(strmOut.ms_pubBuffer, strmOut.ms_pubBuffer + strmOut.GetPos_t()) != aubNew) {
    printf("undiff did not rebuild the state\n");
    exit(1);
  }
  char ach[100];
  snprintf(ach, sizeof(ach), "%d entities, state %zu bytes, difference %d bytes", ctEntities, aubNew.size(), slDiff);
  PrintFigure(std::string(ach) + ", diff", dDiff * 1000.0, "ms", 3);
  PrintFigure(std::string(ach) + ", undiff", dUndiff * 1000.0, "ms", 3);
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 0, "Usage: DiffBenchmark   (no arguments; ms to diff and undiff session states)\n");
  CTStream::EnableStreamHandling();
  PrintReportHead("DiffBenchmark", 1);
  Report(1000);
  Report(10000);
  return 0;
}
