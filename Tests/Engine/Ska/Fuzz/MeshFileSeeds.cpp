// Writes the seed corpus of MeshFileFuzz: the test builder's mesh as the engine's writer makes
// it, as version 12 and as version 11.
//   MeshFileSeeds <dir>

#include "../../FuzzSeedSupport.h"
#include "../SkaTestSupport.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: MeshFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  try {
    CTStream::EnableStreamHandling();
    CMesh msh;
    skatest::BuildBoxMesh(msh);
    const std::string strV12 = skatest::MeshBytes(msh);
    const std::string strV11 = skatest::AsVersion11(strV12);
    SaveSeed(strDir, "Box12.bm", std::vector<UBYTE>(strV12.begin(), strV12.end()));
    SaveSeed(strDir, "Box11.bm", std::vector<UBYTE>(strV11.begin(), strV11.end()));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
