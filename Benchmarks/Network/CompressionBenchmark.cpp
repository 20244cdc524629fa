// Packs and unpacks with each message compressor and reports MB/s beside zlib's own compress
// and uncompress of the same data, all measured in this run. The data: the game-stream
// message of one tick of 16 players (all idle, then half of them moving), as the server sends
// it, and 1 MB of mixed data like a packed session state.
//
// Usage: CompressionBenchmark

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Network/Compression.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerAction.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

typedef std::vector<UBYTE> Bytes;

static double Seconds(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The content after the type byte of a message with one all-actions block of 16 players,
// the first of them this client's own. Moving players turn, strafe and change buttons.
static Bytes AllActionsMessage(INDEX ctMoving, INDEX iTick)
{
  std::mt19937 rng(iTick);
  CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iTick);
  nsb << FLOAT(iTick * 0.05f);
  for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
    CPlayerAction paOld, paNew;
    paOld.pa_llTimeStamp = 100000 + iTick * 50;
    paNew.pa_llTimeStamp = paOld.pa_llTimeStamp + 50;
    if (iPlayer < ctMoving) {
      paNew.pa_vTranslation = FLOAT3D(FLOAT(rng() % 3) - 1.0f, 0.0f, -10.0f * (rng() % 2));
      paNew.pa_aRotation = ANGLE3D(FLOAT(rng() % 1000) / 100.0f, 0.0f, 0.0f);
      paNew.pa_aViewRotation = ANGLE3D(0.0f, FLOAT(rng() % 1000) / 100.0f, 0.0f);
      paNew.pa_ulButtons = rng() % 4;
    }
    CPlayerAction paDiff;
    paDiff.MakeDifference(paOld, paNew, iPlayer == 0);
    nsb << paDiff;
  }
  CNetworkMessage nm(MSG_GAMESTREAMBLOCKS);
  nsb.WriteToMessage(nm);
  return Bytes(nm.nm_pBuffer + 1, nm.nm_pBuffer + nm.nm_slUsed);
}

// Text of names and numbers with runs of zeros and some noise.
static Bytes MixedData(size_t ct)
{
  Bytes aub;
  std::mt19937 rng(3);
  while (aub.size() < ct) {
    const std::string str = "entity " + std::to_string(rng() % 500) + " placement "
                          + std::to_string(rng() % 100000) + " ";
    aub.insert(aub.end(), str.begin(), str.end());
    aub.insert(aub.end(), rng() % 40, UBYTE(0));
    for (int i = rng() % 8; i > 0; i--) {
      aub.push_back(UBYTE(rng()));
    }
  }
  aub.resize(ct);
  return aub;
}

struct Result {
  SLONG slPacked;
  double dPackMBs;
  double dUnpackMBs;
};

// MB/s of unpacked data: the best of 5 rounds of about 0.1 s each, so that a busy machine
// disturbs the comparison less.
template<class F>
static double MBs(size_t ctBytes, F f)
{
  f();
  double dBest = 0.0;
  for (int iRound = 0; iRound < 5; iRound++) {
    size_t ctRuns = 0;
    auto t0 = std::chrono::steady_clock::now();
    double dSeconds;
    do {
      f();
      ctRuns++;
      dSeconds = Seconds(t0);
    } while (dSeconds < 0.1);
    const double dMBs = ctRuns * ctBytes / dSeconds / 1e6;
    dBest = dMBs > dBest ? dMBs : dBest;
  }
  return dBest;
}

static Result MeasureCompressor(CCompressor &comp, const Bytes &aub)
{
  Bytes aubPacked(comp.NeededDestinationSize((SLONG)aub.size()));
  Bytes aubOut(aub.size());
  Result r;
  r.slPacked = (SLONG)aubPacked.size();
  r.dPackMBs = MBs(aub.size(), [&] {
    r.slPacked = (SLONG)aubPacked.size();
    comp.Pack(aub.data(), (SLONG)aub.size(), aubPacked.data(), r.slPacked);
  });
  r.dUnpackMBs = MBs(aub.size(), [&] {
    SLONG slOut = (SLONG)aubOut.size();
    if (!comp.Unpack(aubPacked.data(), r.slPacked, aubOut.data(), slOut) || aubOut != aub) {
      printf("round trip failed\n");
      exit(1);
    }
  });
  return r;
}

static Result MeasureZlibItself(const Bytes &aub)
{
  Bytes aubPacked(compressBound(aub.size()));
  Bytes aubOut(aub.size());
  Result r;
  uLongf ulPacked = 0;
  r.dPackMBs = MBs(aub.size(), [&] {
    ulPacked = aubPacked.size();
    compress(aubPacked.data(), &ulPacked, aub.data(), aub.size());
  });
  r.slPacked = (SLONG)ulPacked;
  r.dUnpackMBs = MBs(aub.size(), [&] {
    uLongf ulOut = aubOut.size();
    uncompress(aubOut.data(), &ulOut, aubPacked.data(), ulPacked);
  });
  return r;
}

static Result Best(const Result &r1, const Result &r2)
{
  return {r1.slPacked, std::max(r1.dPackMBs, r2.dPackMBs), std::max(r1.dUnpackMBs, r2.dUnpackMBs)};
}

static void Report(const char *strData, const Bytes &aub)
{
  CLZCompressor lz;
  CzlibCompressor zlib;
  CRLEBBCompressor rle;
  printf("%s: %zu bytes\n", strData, aub.size());
  // the two zlib rows are measured in turns, twice each, so that neither gets the quieter moments
  const Result rZlib1 = MeasureCompressor(zlib, aub);
  const Result rOwn1 = MeasureZlibItself(aub);
  const Result rOwn2 = MeasureZlibItself(aub);
  const Result rZlib2 = MeasureCompressor(zlib, aub);
  struct {
    const char *strName;
    Result r;
  } aRows[] = {
    {"CLZCompressor", MeasureCompressor(lz, aub)},
    {"CRLEBBCompressor", MeasureCompressor(rle, aub)},
    {"CzlibCompressor", Best(rZlib1, rZlib2)},
    {"zlib compress/uncompress", Best(rOwn1, rOwn2)},
  };
  for (const auto &row : aRows) {
    printf("  %-26s packed %8d bytes   pack %9.1f MB/s   unpack %9.1f MB/s\n", row.strName,
           row.r.slPacked, row.r.dPackMBs, row.r.dUnpackMBs);
  }
  printf("  CzlibCompressor / zlib's own time: pack %.3f, unpack %.3f\n",
         aRows[3].r.dPackMBs / aRows[2].r.dPackMBs, aRows[3].r.dUnpackMBs / aRows[2].r.dUnpackMBs);
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 0, "Usage: CompressionBenchmark   (no arguments; MB/s of each compressor beside zlib)\n");
  PrintReportHead("CompressionBenchmark", 1);
  Report("16 players idle", AllActionsMessage(0, 10));
  Report("16 players, 8 moving", AllActionsMessage(8, 10));
  Report("mixed data", MixedData(1 << 20));
  return 0;
}
