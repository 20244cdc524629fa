// Writes the seed corpus of EntityStateFuzz: rational entity states, among them an entity of the
// test library whose sound object plays and model entities with nested attachments (one in the
// older record without the colour), and an empty terrain archive, stored by the engine's own
// writers.
//   EntityStateSeeds <dir>

#include "../../FuzzSeedSupport.h"
#include "../../Sound/WaveBuilder.h"
#include "../../Models/ModelFileSupport.h"
#include "WorldFuzzSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: EntityStateSeeds <dir>\n");
    return 1;
  }
  const std::string &strApp = worldfuzz::StartEngine();
  CWorld wo;
  const struct { const char *strName; FLOAT fTimer; INDEX ctStates; } aSeeds[] = {
    {"idle", -1.0f, 1}, {"timed", 2.5f, 3}, {"empty", -1.0f, 0},
  };
  for (const auto &s : aSeeds) {
    CRationalEntity en;
    en.en_pwoWorld = &wo;
    en.en_fHealth = 100.0f;
    for (INDEX i = 0; i < s.ctStates; i++) {
      en.en_stslStateStack.Push() = 0x012D0000 + i;
    }
    if (s.fTimer != -1.0f) {
      en.SetTimerAt(s.fTimer);
    }
    CTMemoryStream strm;
    en.Write_t(&strm);
    SaveSeed(argv[1], s.strName, strm);
  }
  // the sound the fuzz target finds in its own directory
  worldfuzz::WriteText(strApp + "Classes/Predictable.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZPredictable\n");
  const std::string strSounds = "mkdir -p '" + strApp + "Sounds/ZTest'";
  if (system(strSounds.c_str()) != 0) {
    return 1;
  }
  worldfuzz::WriteText(strApp + "Sounds/ZTest/Hum.wav", wavetest::WaveBytes(wavetest::WaveShape()));
  try {
    CEntity *pen = wo.CreateEntity_t(CPlacement3D(), CTString("Classes/Predictable.ecl"));
    CSoundObject &so = *(CSoundObject *)((UBYTE *)pen + pen->PropertyForName("Sound")->ep_slOffset);
    so.Play_t(CTString("Sounds/ZTest/Hum.wav"), SPF_LOOP | SPF_3D);
    so.so_fLeftOffset = 3.5f;
    CTMemoryStream strm;
    pen->Write_t(&strm);
    SaveSeed(argv[1], "sounding", strm);
  } catch (char *strError) {
    fprintf(stderr, "EntityStateSeeds: %s\n", strError);
    return 1;
  }
  // the model the fuzz target writes into its own directory, at the same name
  const std::string strModels = "mkdir -p '" + strApp + "Models/ZTest'";
  if (system(strModels.c_str()) != 0) {
    return 1;
  }
  try {
    CModelData md;
    BuildBoxModel(md, modeltest::RichModel());
    md.Save_t(CTString("Models/ZTest/Box.mdl"));
    CRationalEntity en;
    en.en_pwoWorld = &wo;
    en.InitAsModel();
    CModelObject &mo = *en.en_pmoModelObject;
    mo.SetData_t(CTString("Models/ZTest/Box.mdl"));
    mo.mo_colBlendColor = 0xC0804020;
    mo.mo_Stretch = FLOAT3D(2.0f, 1.0f, 0.5f);
    mo.mo_PatchMask = 5;
    mo.mo_ColorMask = 3;
    CModelObject &moAttached = mo.AddAttachmentModel(2)->amo_moModelObject;
    moAttached.SetData_t(CTString("Models/ZTest/Box.mdl"));
    moAttached.AddAttachmentModel(1)->amo_moModelObject.SetData_t(CTString("Models/ZTest/Box.mdl"));
    CTMemoryStream strm;
    en.Write_t(&strm);
    SaveSeed(argv[1], "model", strm);
    // the older record of each model: no "MODT" and no colour
    void *pv;
    SLONG slSize;
    strm.LockBuffer(&pv, &slSize);
    std::string strOld((const char *)pv, (size_t)slSize);
    strm.UnlockBuffer();
    for (size_t i = strOld.find("MODT"); i != std::string::npos; i = strOld.find("MODT", i)) {
      strOld.erase(i, 8);
    }
    SaveSeed(argv[1], "model-without-colour", std::vector<UBYTE>(strOld.begin(), strOld.end()));
    en.End();
  } catch (char *strError) {
    fprintf(stderr, "EntityStateSeeds: %s\n", strError);
    return 1;
  }
  CTerrainArchive ta;
  CTMemoryStream strm;
  ta.Write_t(&strm);
  SaveSeed(argv[1], "terrains", strm);
  return 0;
}
