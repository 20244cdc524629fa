// Writes the seed corpus of SkeletonFileFuzz: the test builder's skeletons of 2 and 5 bones as
// the engine's writer makes them.
//   SkeletonFileSeeds <dir>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../FuzzSeedSupport.h"
#include "../SkaTestSupport.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: SkeletonFileSeeds <dir>\n");
    return 1;
  }
  fuzz::EnableStreamsInSandbox();
  for (INDEX ctBones : {2, 5}) {
    CSkeleton skl;
    skatest::BuildSkeleton(skl, ctBones);
    const std::string str = skatest::SerialBytes(skl);
    SaveSeed(argv[1], ctBones == 2 ? "Bones2.bs" : "Bones5.bs", std::vector<UBYTE>(str.begin(), str.end()));
  }
  return 0;
}
