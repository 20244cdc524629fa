// Writes the seed corpus of MeshFileFuzz: the test builder's mesh as the engine's writer makes
// it, with and without shaders, as version 12 and as version 11. The shaders are obtained from
// the test shader library in a sandbox of the program's own.
//   MeshFileSeeds <dir>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../FuzzSeedSupport.h"
#include "../SkaTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Templates/Stock_CShader.h>

#include <cstdio>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static void SaveMeshSeeds(const std::string &strDir, const char *strName, CMesh &msh)
{
  const std::string strV12 = skatest::MeshBytes(msh);
  const std::string strV11 = skatest::AsVersion11(strV12);
  SaveSeed(strDir, (strName + std::string("12.bm")).c_str(), std::vector<UBYTE>(strV12.begin(), strV12.end()));
  SaveSeed(strDir, (strName + std::string("11.bm")).c_str(), std::vector<UBYTE>(strV11.begin(), strV11.end()));
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: MeshFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  try {
    fuzz::EnableStreamsInSandbox();
    new CTimer(CTimerCounter{&FrozenCounter, 1000000});
    _pShaderStock = new CStock_CShader;
    if (!skatest::InstallTestShaders(fuzz::SandboxDir(), ZE_ZTESTSHADER_LIB)) {
      return 1;
    }
    CMesh mshPlain;
    skatest::BuildBoxMesh(mshPlain);
    SaveMeshSeeds(strDir, "Plain", mshPlain);
    CMesh mshShaded;
    skatest::BuildBoxMesh(mshShaded, skatest::LIT_SHADER, skatest::MANY_SHADER);
    SaveMeshSeeds(strDir, "Shaded", mshShaded);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
