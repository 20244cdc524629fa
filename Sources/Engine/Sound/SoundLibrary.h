#pragma once
// The sound library. Until the sound subsystem is built it starts the decoder plug-ins and
// reports the audio devices, and plays nothing.

#include <Engine/Base/Types.h>

class ENGINE_API CSoundLibrary {
public:
  BOOL sl_bInitialized;       // Init ran past the dedicated-server check
  INDEX sl_ctMuted;           // calls of Mute, for those who check that a reload muted first

  CSoundLibrary(void);        // no device
  ~CSoundLibrary(void);       // closes the device, ends the decoder plug-ins
  void Init(void);            // decoders and the device list; nothing on a dedicated server
  void Mute(void);            // silence at once, for long reloads; nothing plays yet
};

ENGINE_API extern CSoundLibrary *_pSound;   // the sound library, made at start-up

ENGINE_API extern FLOAT snd_fSoundVolume;        // master volume of sounds
ENGINE_API extern FLOAT snd_fMusicVolume;        // master volume of SPF_MUSIC sounds
