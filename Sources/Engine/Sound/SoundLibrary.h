#pragma once
// The sound library. Until the sound subsystem is built it starts the decoder plug-ins and
// reports the audio devices, keeps the loaded sound data and the frame's listeners, and plays
// nothing.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Sound/WaveFormat.h>

class CEntity;
class CSoundData;

// One point of hearing, filled by the game's player view each frame.
class ENGINE_API CSoundListener {
public:
  CListNode sli_lnInActiveListeners;       // link in the library's listener list
  FLOAT3D sli_vPosition;                   // absolute position
  FLOATmatrix3D sli_mRotation;             // columns: right, up and backward axes in absolute space
  FLOAT3D sli_vSpeed;                      // units per second
  FLOAT sli_fVolume;                       // factor of everything it hears (the game passes 1)
  FLOAT sli_fFilter;                       // extra low-pass strength, 0 for none
  CEntity *sli_penEntity;                  // whose sounds SPF_LOCAL lets it hear
  INDEX sli_iEnvironmentType;              // carried, not applied
  FLOAT sli_fEnvironmentSize;              // carried, not applied
};

class ENGINE_API CSoundLibrary : public CTCriticalSection {
public:
  enum SoundFormat {
    SF_NONE = 0,                           // no device, nothing mixed
    SF_11025_16 = 1,
    SF_22050_16 = 2,
    SF_44100_16 = 3,
  };

  BOOL sl_bInitialized;       // Init ran past the dedicated-server check
  SoundFormat sl_EsfFormat;                // format in effect
  WAVEFORMATEX sl_SwfeFormat;              // the output: 16-bit PCM stereo at the format's rate
  CListHead sl_ClhAwareList;               // every loaded CSoundData
  CListHead sl_lhActiveListeners;          // listeners registered since the last UpdateSounds
  INDEX sl_ctMuted;           // calls of Mute, for those who check that a reload muted first

  CSoundLibrary(void);        // no device
  ~CSoundLibrary(void);       // closes the device, ends the decoder plug-ins
  void Init(void);            // decoders and the device list; nothing on a dedicated server
  void Mute(void);            // silence at once, for long reloads; nothing plays yet
  void Listen(CSoundListener &sl);         // a listener for the next UpdateSounds
  void AddSoundAware(CSoundData &sd);      // a loaded data joins the list
  void RemoveSoundAware(CSoundData &sd);   // and leaves it
};

ENGINE_API extern CSoundLibrary *_pSound;   // the sound library, made at start-up

ENGINE_API extern FLOAT snd_fEarsDistance;       // metres between the ears
ENGINE_API extern FLOAT snd_fDelaySoundSpeed;    // speed of sound for the arrival delay
ENGINE_API extern FLOAT snd_fDopplerSoundSpeed;  // speed of sound for the Doppler shift
ENGINE_API extern FLOAT snd_fPanStrength;
ENGINE_API extern FLOAT snd_fLRFilter;           // low-pass of the far ear
ENGINE_API extern FLOAT snd_fBFilter;            // low-pass of sounds behind
ENGINE_API extern FLOAT snd_fUFilter;            // low-pass of sounds above
ENGINE_API extern FLOAT snd_fDFilter;            // low-pass of sounds below
ENGINE_API extern FLOAT snd_fSoundVolume;        // master volume of sounds
ENGINE_API extern FLOAT snd_fMusicVolume;        // master volume of SPF_MUSIC sounds
