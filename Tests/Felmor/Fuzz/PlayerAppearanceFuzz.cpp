// libFuzzer target: a player's appearance file from outside, read into a model object in the
// target's own sandbox, without and with its preview blocks. Beside it lie what its statements
// may name: a model of three animations and 16 attachment positions, a texture, and a block to
// include, which includes the fuzzed file in turn.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"
#include "../../Engine/Models/ModelFileSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Felmor/World/Common/Common.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  _pModelStock = new CStock_CModelData;
  mkdir((fuzz::SandboxDir() + "Models").c_str(), 0755);
  try {
    BoxModelSpec bms;
    bms.bms_ctAnimations = 3;
    bms.bms_ctAttachments = 16;
    CModelData md;
    BuildBoxModel(md, bms);
    md.Save_t(CTFileName(CTString("Models/Box.mdl")));
    modeltest::SaveGreyTexture(CTFileName(CTString("Models/Skin.tex")));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  fuzz::WriteSandboxFile("Models/Part.amc", "{\nTexture: TFNM Models\\Skin.tex\nInclude: TFNM Models\\Fuzz.amc\n}\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  fuzz::WriteSandboxFile("Models/Fuzz.amc", std::string((const char *)pData, ctSize));
  for (const BOOL bPreview : {FALSE, TRUE}) {
    CModelObject mo;
    CTString strName;
    SetPlayerAppearance_internal(&mo, CTFileName(CTString("Models/Fuzz.amc")), strName, bPreview);
  }
  _pModelStock->FreeUnused();
  _pTextureStock->FreeUnused();
  return 0;
}
