// Loading skeletal models: a tree of three meshes with their textures, a skeleton, two
// animation sets and children, parsed from its model script, read from its stream form (as a
// world or a saved game holds it) and written to it, with the assets already in the stocks; and
// an instance whose animation queue holds many states, read. Each figure is the median of the
// runs after a warm-up, in milliseconds per model (per read for the queue).
//   SkaLoadBenchmark [models]     (models per run, 200 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "Base/StreamTestSupport.h"
#include "Ska/InstanceTreeSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Ska/ModelInstance.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static const char *_strUsage =
  "Usage: SkaLoadBenchmark [models]\n"
  "  Times parsing, reading and writing a skeletal model tree whose assets are in the stocks.\n";

static std::string _strInstallDir;

static void RemoveInstallDir(void)
{
  if (system(("rm -rf '" + _strInstallDir + "'").c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", _strInstallDir.c_str());
  }
}

static const INDEX _ctQueuedStates = 20000;

// The stream form of an instance without assets whose queue holds that many empty states.
static std::string LongQueue(void)
{
  CModelInstance *pmi = CreateModelInstance("Queue");
  CTMemoryStream strmEmpty;
  WriteModelInstance_t(strmEmpty, *pmi);
  DeleteModelInstance(pmi);
  CTMemoryStream strmQueue;
  strmQueue.WriteID_t("MIAQ");
  strmQueue << _ctQueuedStates;
  for (INDEX iState = 0; iState < _ctQueuedStates; iState++) {
    strmQueue.WriteID_t("AQAL");
    strmQueue << 0.0f << 0.0f << (INDEX)0;
  }
  const std::string strEmpty = streamtest::MemoryStreamData(strmEmpty);
  // the empty queue: its ID and a count of 0
  const size_t iQueue = strEmpty.find("MIAQ");
  return strEmpty.substr(0, iQueue) + streamtest::MemoryStreamData(strmQueue) + strEmpty.substr(iQueue + 8);
}

// The engine's parts that loading needs, in a temporary installation directory holding the
// tree's assets.
static bool StartEngine(void)
{
  char strTemplate[] = "/tmp/ze_skaload_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    return false;
  }
  _strInstallDir = std::string(strTemplate) + "/";
  atexit(RemoveInstallDir);
  _fnmApplicationPath = CTString(_strInstallDir.c_str());
  CTStream::EnableStreamHandling();
  _ulMaxLenghtOfSavingFile = 1 << 20;
  skatest::StartSkaStocks();
  return skatest::WriteTreeAssets(_strInstallDir);
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const int ctModels = argc > 1 ? CountArgument(argv[1], _strUsage) : 200;
  if (!StartEngine()) {
    fprintf(stderr, "SkaLoadBenchmark: cannot lay out the assets\n");
    return 1;
  }
  PrintReportHead("SkaLoadBenchmark", 1);
  try {
    // the stocks keep the assets loaded while the tree holds them
    CModelInstance *pmiTree = ParseSmcFile_t(CTString(skatest::TREE_SCRIPT));
    const double dParse = MedianTime(7, [&] {
      for (int i = 0; i < ctModels; i++) {
        DeleteModelInstance(ParseSmcFile_t(CTString(skatest::TREE_SCRIPT)));
      }
    });
    CTMemoryStream strmTree;
    WriteModelInstance_t(strmTree, *pmiTree);
    const std::string strTree = streamtest::MemoryStreamData(strmTree);

    const double dRead = MedianTime(7, [&] {
      for (int i = 0; i < ctModels; i++) {
        CTMemoryStream strm((void *)strTree.data(), (SLONG)strTree.size(), CTStream::OPENMODE_READ);
        CModelInstance *pmi = CreateModelInstance("Temp");
        ReadModelInstance_t(strm, *pmi);
        DeleteModelInstance(pmi);
      }
    });
    const double dWrite = MedianTime(7, [&] {
      for (int i = 0; i < ctModels; i++) {
        CTMemoryStream strm;
        WriteModelInstance_t(strm, *pmiTree);
      }
    });
    PrintFigure("ParseSmcFile_t", dParse * 1e3 / ctModels, "ms per model", 4);
    PrintFigure("ReadModelInstance_t, " + std::to_string(strTree.size()) + " bytes", dRead * 1e3 / ctModels,
                "ms per model", 4);
    const std::string strQueue = LongQueue();
    const double dQueue = MedianTime(7, [&] {
      CTMemoryStream strm((void *)strQueue.data(), (SLONG)strQueue.size(), CTStream::OPENMODE_READ);
      CModelInstance *pmi = CreateModelInstance("Temp");
      ReadModelInstance_t(strm, *pmi);
      DeleteModelInstance(pmi);
    });
    PrintFigure("WriteModelInstance_t", dWrite * 1e3 / ctModels, "ms per model", 4);
    PrintFigure("ReadModelInstance_t, a queue of " + std::to_string(_ctQueuedStates) + " states", dQueue * 1e3,
                "ms", 4);
    DeleteModelInstance(pmiTree);
  } catch (char *strError) {
    fprintf(stderr, "SkaLoadBenchmark: %s\n", strError);
    return 1;
  }
  return 0;
}
