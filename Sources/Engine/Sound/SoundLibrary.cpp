#include <Engine/Sound/SoundLibrary.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Sound/SoundDecoder.h>

#include <SDL.h>

CSoundLibrary *_pSound = NULL;

CSoundLibrary::CSoundLibrary(void)
{
  sl_bInitialized = FALSE;
  sl_ctMuted = 0;
}

CSoundLibrary::~CSoundLibrary(void)
{
  if (sl_bInitialized) {
    CSoundDecoder::EndPlugins();
  }
}

void CSoundLibrary::Init(void)
{
  if (_bDedicatedServer) {
    CPrintF(TRANS("Dedicated server; not initializing sound.\n"));
    return;
  }
  CPrintF(TRANS("Initializing sound...\n"));
  CSoundDecoder::InitPlugins();
  sl_bInitialized = TRUE;

  INDEX ctDevices = SDL_GetNumAudioDevices(0);
  if (ctDevices < 0) {
    ctDevices = 0;
  }
  CPrintF(TRANS("  Detected devices: %d\n"), ctDevices);
  for (INDEX iDevice = 0; iDevice < ctDevices; iDevice++) {
    const char *strDevice = SDL_GetAudioDeviceName(iDevice, 0);
    CPrintF(TRANS("    device %d: %s\n"), iDevice, strDevice != NULL ? strDevice : "");
  }
  CPrintF("\n");
}

// Nothing is mixed yet, so there is nothing to silence.
void CSoundLibrary::Mute(void)
{
  sl_ctMuted++;
}

FLOAT snd_fSoundVolume = 1.0f;
FLOAT snd_fMusicVolume = 1.0f;
