// libFuzzer target: the input is a sound file read by the sound data as a WAV (its memory stream
// has no ".ogg" or ".mp3" name), converted for a sound library at 44100 Hz on SDL's dummy audio
// driver; then the same headers converted by the wave reader to a third of their own rate, which
// averages three input frames into each output frame. Built by Scripts/fuzz-engine.sh with clang,
// AddressSanitizer and UndefinedBehaviorSanitizer.

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Sound/PCMWaveInput.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundLibrary.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static SQUAD FrozenCounter(void) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  _ulMaxLenghtOfSavingFile = 1;
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "WaveFuzz: no SDL audio: %s\n", SDL_GetError());
    abort();
  }
  _pSound = new CSoundLibrary;
  if (_pSound->SetFormat(CSoundLibrary::SF_44100_16, FALSE) != CSoundLibrary::SF_44100_16) {
    fprintf(stderr, "WaveFuzz: the dummy device did not open\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  {
    CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
    CSoundData sd;
    try {
      sd.Read_t(&strm);
      sd.GetDescription();
      sd.GetUsedMemory();
    } catch (char *) {
    }
  }
  CTMemoryStream strm((void *)data, (SLONG)size, CTStream::OPENMODE_READ);
  PCMWaveInput pwi;
  SWORD *psw = NULL;
  try {
    WAVEFORMATEX wfe = pwi.LoadInfo_t(&strm);
    wfe.nSamplesPerSec = wfe.nSamplesPerSec / 3 > 0 ? wfe.nSamplesPerSec / 3 : 1;
    wfe.wBitsPerSample = 16;
    const ULONG ulSize = pwi.DetermineBufferSize(wfe);
    // as the sound data does: samples the input does not hold are given no memory
    const SQUAD sqLeft = (SQUAD)strm.GetStreamSize() - strm.GetPos_t();
    if (ulSize <= WAVE_MAXDATABYTES && (SQUAD)pwi.GetByteLength() <= sqLeft) {
      psw = (SWORD *)AllocMemory((SLONG)ulSize + 8);
      pwi.LoadData_t(&strm, psw, wfe);
    }
  } catch (char *) {
  }
  if (psw != NULL) {
    FreeMemory(psw);
  }
  return 0;
}
