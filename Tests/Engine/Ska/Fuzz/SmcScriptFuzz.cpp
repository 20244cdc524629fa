// Model scripts from outside: each input is parsed into one instance as the text of a script
// file of the target's own sandbox. Beside it lie the builders' mesh, skeleton and animation
// set, a texture, and one script to include, which ends in the middle of a child's header.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/SmcScript_internal.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../Graphics/TestFont.h"
#include "../SkaTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static CModelInstance *_pmiHolder = NULL;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // animations are stamped with the game clock, which stands still here
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pShell = new CShell;
  _pMeshStock = new CStock_CMesh;
  _pSkeletonStock = new CStock_CSkeleton;
  _pAnimSetStock = new CStock_CAnimSet;
  _pTextureStock = new CStock_CTextureData;
  _ulMaxLenghtOfSavingFile = 1 << 20;
  const std::string strDir = fuzz::SandboxDir() + "Models/Fuzz";
  if (system(("mkdir -p '" + strDir + "'").c_str()) != 0) {
    abort();
  }
  try {
    skatest::SaveScriptAssets_t("Models/Fuzz/");
    fonttest::WriteTexture(CTString("Models/Fuzz/Red.tex"), 4, 4, [](INDEX, INDEX) { return 0xFF0000FFUL; });
    fuzz::WriteSandboxFile("Models/Fuzz/Part.smc", "COLISION { \"Part\" { 0, 0, 0, 1, 1, 1; } }\n"
                                             "SKELETON TFNM \"Models\\Fuzz\\Body.bs\";\nPARENTBONE \"Head\"");
    // one instance holds every asset for the whole run, so that inputs find them loaded
    _pmiHolder = CreateModelInstance("Holder");
    _pmiHolder->AddMesh_t(CTString("Models/Fuzz/Box.bm"));
    _pmiHolder->AddTexture_t(CTString("Models/Fuzz/Red.tex"), "Skin", NULL);
    _pmiHolder->AddSkeleton_t(CTString("Models/Fuzz/Body.bs"));
    _pmiHolder->AddAnimSet_t(CTString("Models/Fuzz/Moves.ba"));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  // the assets are written: the parse itself makes no memory streams worth a megabyte each
  _ulMaxLenghtOfSavingFile = 1 << 12;
  return 0;
}

// The script is parsed from memory as its file would be once loaded: its includes are read from
// the sandbox, the input itself needs no file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // the loader drops carriage returns and stops at a zero byte
  std::string strText;
  for (size_t i = 0; i < size && data[i] != 0; i++) {
    if (data[i] != '\r') {
      strText += (char)data[i];
    }
  }
  CModelInstance mi;
  try {
    SMCParseText_t(mi, "Models/Fuzz/Input.smc", strText.c_str());
    mi.GetUsedMemory();
  } catch (char *) {
  }
  mi.Clear();
  return 0;
}
