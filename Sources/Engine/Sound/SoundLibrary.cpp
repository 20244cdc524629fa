#include <Engine/Sound/SoundLibrary.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Sound/SoundDecoder.h>

#include <Engine/Sound/SoundData.h>

#include <SDL.h>

#include <cstring>

CSoundLibrary *_pSound = NULL;

CSoundLibrary::CSoundLibrary(void)
{
  sl_bInitialized = FALSE;
  sl_EsfFormat = SF_NONE;
  memset(&sl_SwfeFormat, 0, sizeof(sl_SwfeFormat));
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

FLOAT snd_fEarsDistance = 0.2f;
FLOAT snd_fDelaySoundSpeed = 1e10f;
FLOAT snd_fDopplerSoundSpeed = 330.0f;
FLOAT snd_fPanStrength = 0.1f;
FLOAT snd_fLRFilter = 3.0f;
FLOAT snd_fBFilter = 5.0f;
FLOAT snd_fUFilter = 1.0f;
FLOAT snd_fDFilter = 3.0f;
FLOAT snd_fSoundVolume = 1.0f;
FLOAT snd_fMusicVolume = 1.0f;

void CSoundLibrary::Listen(CSoundListener &sl)
{
  if (sl.sli_lnInActiveListeners.IsLinked()) {
    sl.sli_lnInActiveListeners.Remove();
  }
  sl_lhActiveListeners.AddTail(sl.sli_lnInActiveListeners);
}

void CSoundLibrary::AddSoundAware(CSoundData &sd)
{
  sl_ClhAwareList.AddTail(sd.sd_Node);
}

void CSoundLibrary::RemoveSoundAware(CSoundData &sd)
{
  sd.sd_Node.Remove();
}
