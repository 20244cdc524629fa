// The skeletal string table's lookups in a table of 2000 names: a known name (one from the middle
// of the table, so half of it is walked) and an unknown one (the whole table is walked). Each
// figure is the best of several runs, in microseconds per lookup.
//   StringTableBenchmark [lookups]     (lookups per run, 20000 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Ska/StringTable.h>

#include <string>

static const char *_strUsage =
  "Usage: StringTableBenchmark [lookups]\n"
  "  Times string-table lookups of a known and of an unknown name in a table of 2000 names.\n";

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const int ctLookups = argc > 1 ? CountArgument(argv[1], _strUsage) : 20000;
  const int ctNames = 2000;
  // names alike in their first letters, as bone names of one skeleton are
  for (int i = 0; i < ctNames; i++) {
    ska_GetIDFromStringTable(CTString(("Bip01_Spine_Bone_" + std::to_string(i)).c_str()));
  }
  const CTString strKnown = CTString(("BIP01_SPINE_BONE_" + std::to_string(ctNames / 2)).c_str());
  const CTString strUnknown = "Bip01_Spine_Bone_Unknown";

  PrintReportHead("StringTableBenchmark", 1);
  volatile INDEX iSink = 0;
  const double dKnown = BestTime(5, [&] {
    for (int i = 0; i < ctLookups; i++) {
      iSink = iSink + ska_GetIDFromStringTable(strKnown);
    }
  });
  const double dUnknown = BestTime(5, [&] {
    for (int i = 0; i < ctLookups; i++) {
      iSink = iSink + ska_FindStringInTable(strUnknown);
    }
  });
  PrintFigure("known name, 1000th of 2000 (ska_GetIDFromStringTable)", dKnown * 1e6 / ctLookups, "us per lookup", 3);
  PrintFigure("unknown name, 2000 compared (ska_FindStringInTable)", dUnknown * 1e6 / ctLookups, "us per lookup", 3);
  return 0;
}
