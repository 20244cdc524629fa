// libFuzzer target: the input is the stored state of a rational entity (its entity chunk, then
// health, timer, state stack) and, read again from its start, a terrain archive; a state that
// reads is written back. A stored sound object that plays plays again from the sound stock,
// which holds the one sound of the target's directory; a model entity binds the one model
// there, with its attachments. Built by Scripts/fuzz-engine.sh with clang, AddressSanitizer
// and UndefinedBehaviorSanitizer.

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include "../../Base/Fuzz/FuzzSandbox.h"
#include "../../Models/ModelFileSupport.h"
#include "../../Sound/WaveBuilder.h"

#include <stdint.h>
#include <cstdio>
#include <cstdlib>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // the input and its write-back fit; a larger capacity costs the sanitizers time on every stream
  _ulMaxLenghtOfSavingFile = 256 << 10;
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pSoundStock = new CStock_CSoundData;
  _pModelStock = new CStock_CModelData;
  _pTextureStock = new CStock_CTextureData;
  const std::string strSounds = fuzz::SandboxDir() + "Sounds/ZTest";
  const std::string strCommand = "mkdir -p '" + strSounds + "' '" + fuzz::SandboxDir() + "Models/ZTest'";
  if (system(strCommand.c_str()) != 0) {
    abort();
  }
  FILE *f = fopen((strSounds + "/Hum.wav").c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  const std::string strWave = wavetest::WaveBytes(wavetest::WaveShape());
  fwrite(strWave.data(), 1, strWave.size(), f);
  fclose(f);
  try {
    CModelData md;
    BuildBoxModel(md, modeltest::RichModel());
    md.Save_t(CTString("Models/ZTest/Box.mdl"));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static CWorld *pwo = new CWorld;
  {
    CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
    CRationalEntity en;
    en.en_pwoWorld = pwo;
    try {
      en.Read_t(&strm);
      CTMemoryStream strmOut;
      en.Write_t(&strmOut);
    } catch (char *) {
    }
    // the appearance the entity chunk made goes with the entity's end
    en.End();
  }
  {
    CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
    CTerrainArchive ta;
    try {
      ta.Read_t(&strm);
    } catch (char *) {
    }
  }
  return 0;
}
