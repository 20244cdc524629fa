// Writes the seed corpus of ModelInstanceStreamFuzz: the tree builders' instance (every kind of
// part, two levels of children) and an empty one as the engine's writer makes them, and a tree
// in the older form with a child of either form.
//   ModelInstanceStreamSeeds <dir>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../FuzzSeedSupport.h"
#include "../InstanceTreeSupport.h"


#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: ModelInstanceStreamSeeds <dir>\n");
    return 1;
  }
  fuzz::EnableStreamsInSandbox();
  skatest::StartSkaStocks();
  _ulMaxLenghtOfSavingFile = 1 << 20;
  try {
    if (!skatest::WriteTreeAssets(fuzz::SandboxDir())) {
      return 1;
    }
    CModelInstance *pmiTree = skatest::BuildInstanceTree();
    CTMemoryStream strmTree;
    WriteModelInstance_t(strmTree, *pmiTree);
    SaveSeed(argv[1], "Tree.mi", strmTree);
    CModelInstance *pmiEmpty = CreateModelInstance("A");
    CTMemoryStream strmEmpty;
    WriteModelInstance_t(strmEmpty, *pmiEmpty);
    SaveSeed(argv[1], "Empty.mi", strmEmpty);
    void *pv;
    SLONG slSize;
    strmEmpty.LockBuffer(&pv, &slSize);
    const std::string strEmpty((const char *)pv, (size_t)slSize);
    strmEmpty.UnlockBuffer();
    const std::string strOld = skatest::OldForm("Old", {skatest::OldForm("OldChild", {}), strEmpty});
    SaveSeed(argv[1], "Old.mi", std::vector<UBYTE>(strOld.begin(), strOld.end()));
    DeleteModelInstance(pmiTree);
    DeleteModelInstance(pmiEmpty);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
