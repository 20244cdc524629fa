// Writes the seed corpus of AnimSetFileFuzz: the test builder's set (a looping animation with a
// morph envelope and a compressed one) as the engine's writer makes it.
//   AnimSetFileSeeds <dir>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../FuzzSeedSupport.h"
#include "../SkaTestSupport.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: AnimSetFileSeeds <dir>\n");
    return 1;
  }
  fuzz::EnableStreamsInSandbox();
  CAnimSet as;
  skatest::BuildAnimSet(as);
  const std::string str = skatest::SerialBytes(as);
  SaveSeed(argv[1], "WalkJump.ba", std::vector<UBYTE>(str.begin(), str.end()));
  return 0;
}
