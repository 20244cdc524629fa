// Writes the seed corpus of ModelFileFuzz: box models as the engine's writer makes them, 8- and
// 16-bit, with every part a file holds, and one file of every older version and form.
//   ModelFileSeeds <dir>

#include "../../FuzzSeedSupport.h"
#include "../ModelFileSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>

#include <cstdio>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: ModelFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  try {
    BoxModelSpec bmsPlayer;
    BoxModelSpec bmsRich = modeltest::RichModel();
    CModelData md;
    BuildBoxModel(md, bmsPlayer);
    CTMemoryStream strmPlayer;
    md.Write_t(&strmPlayer);
    SaveSeed(strDir, "Player.mdl", strmPlayer);
    BuildBoxModel(md, bmsRich);
    CTMemoryStream strmRich;
    md.Write_t(&strmRich);
    SaveSeed(strDir, "Rich.mdl", strmRich);

    // the older versions; before "V008" vertices are 8-bit
    for (INDEX iVersion = 2; iVersion <= 9; iVersion++) {
      bmsRich.bms_b16Bit = iVersion >= 8;
      BuildBoxModel(md, bmsRich);
      CTMemoryStream strm;
      modeltest::WriteOldModel(strm, md, iVersion);
      char strName[32];
      snprintf(strName, sizeof(strName), "V%03d.mdl", iVersion);
      SaveSeed(strDir, strName, strm);
    }
    bmsRich.bms_b16Bit = TRUE;
    BuildBoxModel(md, bmsRich);
    modeltest::OldForms of;
    of.of_bAV16 = of.of_bMDPL = of.of_bSTMK = of.of_bNoCOLI = true;
    CTMemoryStream strmOld;
    modeltest::WriteOldModel(strmOld, md, 10, of);
    SaveSeed(strDir, "OldForms.mdl", strmOld);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
