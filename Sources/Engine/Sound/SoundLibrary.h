#pragma once
// The sound library: the one SDL audio device, the ring of four device buffers that the
// device's callback drains, and the timer-driven mixing into it.
//
// SoundLibrary.cpp holds the device, the ring, the settings and the frame's sound update;
// SoundMixer.cpp the mixer that MixSounds runs once per timer pass; SoundProfile.cpp the
// profiling form. Mixing runs on the host's thread, ahead of the callback, which only copies
// mixed bytes out of the ring (and pads with silence) on SDL's audio thread.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Base/Timer.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Sound/WaveFormat.h>

class CEntity;
class CSoundData;
class CSoundObject;

// Mixes every playing sound object into the ring at each timer pass.
class ENGINE_API CSoundTimerHandler : public CTimerHandler {
public:
  void HandleTimer(void) override;         // MixSounds of _pSound
};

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

  CSoundTimerHandler sl_thTimerHandler;    // the library's mixing handler
  INDEX sl_ctWaveDevices;                  // SDL playback devices found by Init, as SDL counts them
  ULONG sl_ulReserved0;                    // always 0
  ULONG sl_ulReserved1;                    // always 0; what SetEnvironment reports
  void *sl_pvSpareBuffer;                  // always NULL; freed by ClearLibrary if ever set
  SoundFormat sl_EsfFormat;                // format in effect
  WAVEFORMATEX sl_SwfeFormat;              // the output: 16-bit PCM stereo at the format's rate
  SLONG *sl_pslMixerBuffer;                // two 32-bit sums (left, right) per output frame
  SWORD *sl_pswDecodeBuffer;               // streamed sounds are decoded here before mixing
  SLONG sl_slMixerBufferSize;              // bytes of 16-bit stereo output (the buffer is twice that)
  SLONG sl_slDecodeBufferSize;             // bytes
  CListHead sl_ClhAwareList;               // every loaded CSoundData
  CListHead sl_lhActiveListeners;          // listeners registered since the last UpdateSounds

  CSoundLibrary(void);                     // no device, empty lists
  ~CSoundLibrary(void);                    // clears, ends the decoder plug-ins, unlinks the handler
  void Init(void);                         // shell symbols, plug-ins, device list; no device yet

  SoundFormat SetFormat(SoundFormat EsfNew, BOOL bReport = FALSE); // reopen the device; the format in effect
  SoundFormat GetFormat(void) const { return sl_EsfFormat; }
  void ClearLibrary(void);                 // free the ring and the buffers, close the device
  void Clear(void);                        // stop every object, free every sample buffer, ClearLibrary
  void Mute(void);                         // silence at once, until the next UpdateSounds

  void UpdateSounds(void);                 // once per frame: the listeners' effects on every object
  void MixSounds(void);                    // at each timer pass: fill the free part of the ring
  void Listen(CSoundListener &sl);         // a listener for the next UpdateSounds
  void AddSoundAware(CSoundData &sd);      // a loaded data joins the list
  void RemoveSoundAware(CSoundData &sd);   // and leaves it
  BOOL SetEnvironment(INDEX iEnvType, FLOAT fEnvSize); // not supported: FALSE
};

ENGINE_API extern CSoundLibrary *_pSound;   // the sound library, made at start-up

// The settings the library declares; the mixer and the sound objects read them.
ENGINE_API extern INDEX snd_bMono;               // mix everything to mono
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
ENGINE_API extern FLOAT snd_fNormalizer;         // normaliser strength, 0..1
ENGINE_API extern FLOAT snd_tmMixAhead;          // seconds mixed ahead, 0.1..0.9; sizes the buffers
ENGINE_API extern INDEX snd_iInterface;          // 0..2; only its change matters
ENGINE_API extern INDEX snd_iDevice;             // -1..15; only its change matters, 0 once applied
ENGINE_API extern INDEX snd_iFormat;             // the SoundFormat to use
ENGINE_API extern CTString snd_strDeviceName;    // SDL playback device to open; "" the default

// The ring shared with SDL's audio thread; position and remainder change only under the
// device's lock.
ENGINE_API extern ULONG sdl_audio_device;        // the open device, 0 when none
ENGINE_API extern UBYTE *sdl_backbuffer;         // the ring
ENGINE_API extern INDEX sdl_backbuffer_allocation; // ring bytes: 4 device buffers
ENGINE_API extern INDEX sdl_backbuffer_pos;      // the callback's read position
ENGINE_API extern INDEX sdl_backbuffer_remain;   // bytes mixed and not yet played
ENGINE_API extern UBYTE sdl_silence;             // SDL's silence byte for the format
ENGINE_API extern FLOAT _fLastNormalizeValue;    // the normaliser's gain at the end of its last pass

ENGINE_API void sdl_audio_callback(void *pvUserData, UBYTE *pubStream, int iLength); // SDL's audio thread
