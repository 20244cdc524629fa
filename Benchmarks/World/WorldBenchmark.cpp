// Times loading a world of N x N rooms joined by doorways (about 20k polygons for N = 34) from
// memory, with the stored portal links and sector trees and without them, and the geometric
// linking of portals and sectors alone. No textures.
// Usage: WorldBenchmark [rooms per side] [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "RoomGrid.h"
#include "Brushes/RoomTestSupport.h"

#include <Engine/Base/ByteOrder.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static INDEX _ctRepeats = 5;

// Rooms of 4 x 3 x 4 in a square, each with a doorway of 1 x 2 to its neighbour on x and z.
static void BuildGrid(CWorld &wo, INDEX ctSide)
{
  CEntity *penBase = enttest::Create(wo, "RoomBase");
  penBase->Initialize(_eVoidEvent);
  BuildRoomGrid(wo, penBase->en_pbrBrush->GetFirstMip(), ctSide, 4.0f, 3.0f, 1.0f, 2.0f);
}

static std::string Saved(CWorld &wo)
{
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  wo.Write_t(&strm);
  return streamtest::MemoryStreamData(strm);
}

static void Load(CWorld &wo, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  BOOL bNeedsReSave;
  CNetworkLibrary::CheckVersion_t(strm, TRUE, bNeedsReSave);
  wo.Read_t(&strm);
}

// Cuts every record from one chunk ID to the end of the next closing ID; dictionary positions
// behind a cut move with it.
static std::string WithoutRecords(std::string strData, const char *strBegin, const char *strEnd)
{
  for (size_t i = strData.find(strBegin); i != std::string::npos; i = strData.find(strBegin, i)) {
    const size_t iEnd = strData.find(strEnd, i) + 4;
    const size_t ctCut = iEnd - i;
    strData.erase(i, ctCut);
    for (size_t j = strData.find("DPOS"); j != std::string::npos; j = strData.find("DPOS", j + 4)) {
      const ULONG ulPos = ReadLE32((const UBYTE *)&strData[j + 4]);
      if (ulPos > i) {
        WriteLE32((UBYTE *)&strData[j + 4], ulPos - (ULONG)ctCut);
      }
    }
  }
  return strData;
}

int main(int argc, char **argv)
{
  const char *strUsage =
    "Usage: WorldBenchmark [rooms per side] [repeats]   (default 34 and 5; the best is reported)\n";
  CheckCommandLine(argc, argv, 2, strUsage);
  PrintReportHead("WorldBenchmark", 1);
  const INDEX ctSide = argc > 1 ? CountArgument(argv[1], strUsage) : 34;
  if (argc > 2) {
    _ctRepeats = CountArgument(argv[2], strUsage);
  }
  enttest::StartEntityParts();
  CWorld wo;
  BuildGrid(wo, ctSide);
  wo.wo_baBrushes->MakeIndices();
  const std::string strStored = Saved(wo);
  const std::string strBare = WithoutRecords(WithoutRecords(strStored, "PSLS", "PSLE"), "BSP0", "BSPE");
  printf("%d rooms, %d polygons, %zu bytes (%zu without stored links and trees)\n", wo.wo_baBrushes->ba_apbscSectors.Count(),
         wo.wo_baBrushes->ba_apbpoPolygons.Count(), strStored.size(), strBare.size());

  CWorld woLoaded;
  const double dStored = BestTime(_ctRepeats, [&] { Load(woLoaded, strStored); });
  printf("load with stored links and trees:    %8.3f s\n", dStored);
  const double dBare = BestTime(_ctRepeats, [&] { Load(woLoaded, strBare); });
  printf("load without stored links and trees: %8.3f s\n", dBare);
  CBrushMip *pbm = woLoaded.wo_baBrushes->ba_abrBrushes[0].GetFirstMip();
  const double dLink = BestTime(_ctRepeats, [&] {
    for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
      pbm->bm_abscSectors[i].bsc_rdOtherSidePortals.Clear();
    }
    woLoaded.wo_baBrushes->LinkPortalsAndSectors();
  });
  printf("LinkPortalsAndSectors:               %8.3f s\n", dLink);
  return 0;
}
