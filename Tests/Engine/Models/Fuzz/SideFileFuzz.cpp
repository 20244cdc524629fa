// Model side files from outside: each input is the ".ini" beside a built model in the target's own
// sandbox; the model takes its textures and attachments from it, and the frames of the attachments
// it got are placed. Beside it lie a model to attach, with a side file of its own, and a texture.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../ModelFileSupport.h"
#include "../SideFileSupport.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static void SaveModel(const char *strName, const BoxModelSpec &bms)
{
  CModelData md;
  BuildBoxModel(md, bms);
  md.Save_t(CTFileName(CTString(strName)));
}

// Every attachment of the tree placed in its parent's frames.
static void PlaceAttachments(CModelObject &mo)
{
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    mo.GetAttachmentPlacement(itamo);
    PlaceAttachments(itamo->amo_moModelObject);
  }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  _pModelStock = new CStock_CModelData;
  mkdir((fuzz::SandboxDir() + "Models").c_str(), 0755);
  mkdir((fuzz::SandboxDir() + "Textures").c_str(), 0755);
  try {
    BoxModelSpec bms;
    bms.bms_ctAttachments = 4;
    bms.bms_ctAnimations = 2;
    SaveModel("Models/Fuzz.mdl", bms);
    bms.bms_ctAttachments = 1;
    SaveModel("Models/Part.mdl", bms);
    modeltest::SideFileWriter sfw;
    sfw.Texture("WTEX", "Textures/Skin.tex");
    fuzz::WriteSandboxFile("Models/Part.ini", sfw.Bytes());
    modeltest::SaveGreyTexture(CTFileName(CTString("Textures/Skin.tex")));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzz::WriteSandboxFile("Models/Fuzz.ini", std::string((const char *)data, size));
  {
    CModelObject mo;
    mo.SetData_t(CTFileName(CTString("Models/Fuzz.mdl")));
    mo.AutoSetTextures();
    mo.AutoSetAttachments();
    PlaceAttachments(mo);
  }
  _pModelStock->FreeUnused();
  _pTextureStock->FreeUnused();
  return 0;
}
