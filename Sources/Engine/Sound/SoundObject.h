#pragma once
// A sound channel as far as entity streams need it: the sound data it plays, its play flags
// and the parameters of its saved state. Mixing and 3D effects join with the sound subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

class CTStream;
class CSoundData;
class CEntity;

#define SPF_LOOP       (1UL << 0)     // loop the data
#define SPF_RESTORING  (0x20000000UL) // resume a saved object where it was
#define SPF_PLAYING    (0x80000000UL) // the object plays

// The parameters the mixer applies.
class ENGINE_API CSoundParameters {
public:
  FLOAT sp_fLeftVolume;      // 0 to 1
  FLOAT sp_fRightVolume;
  SLONG sp_slLeftFilter;     // 0 to 32767, 32767 no filtering
  SLONG sp_slRightFilter;
  FLOAT sp_fPitchShift;      // 1 unchanged
  FLOAT sp_fPhaseShift;      // seconds
  FLOAT sp_fDelay;           // seconds

  CSoundParameters(void);    // full volume, no filtering, unchanged pitch, no shift or delay
};

class ENGINE_API CSoundObject {
public:
  CSoundData *so_psdData;              // data played, holding one reference, or NULL
  ULONG so_slFlags;                    // play flags
  FLOAT so_fElapsedTime;               // seconds since play began
  FLOAT so_fLastLeftVolume;            // volumes at the end of the last mix
  FLOAT so_fLastRightVolume;
  SWORD so_swLastLeftSample;           // filter state of each channel
  SWORD so_swLastRightSample;
  FLOAT so_fLeftOffset;                // source position of each output channel, in frames
  FLOAT so_fRightOffset;
  FLOAT so_fOffsetDelta;               // right-minus-left position difference
  CSoundParameters so_spNew;           // parameters as last set
  CSoundParameters so_sp;              // parameters in use
  FLOAT so_fPitch;                     // 3D pitch
  FLOAT so_fFalloff;                   // distance beyond which it is not heard
  FLOAT so_fHotSpot;                   // distance within which it is heard at full volume
  FLOAT so_fMaxVolume;                 // volume at and inside the hot spot
  CEntity *so_penEntity;               // the entity owning the object, or NULL

  CSoundObject(void);                                  // no data, idle
  ~CSoundObject(void);                                 // stops, releasing the data

  void Play_t(const CTFileName &fnmSound, ULONG slFlags); // from the sound stock, then playing
  void Play(CSoundData *psdSoundData, ULONG slFlags);  // plays that data, holding a reference
  void Stop(void);                                     // idle, data released
  void Stop_internal(void);                            // the same without lock or prediction check
  void Copy(CSoundObject &soOther);                    // parameters; plays the same data when the other plays
  void SetOwner(CEntity *pen) { so_penEntity = pen; }  // the entity owning the object
  BOOL IsPlaying(void) const { return (so_slFlags & SPF_PLAYING) != 0; }

  void Write_t(CTStream *pstr);                        // name of the data, then the saved state
  void Read_t(CTStream *pstr);                         // the same; a playing sound plays again
private:
  CSoundObject(const CSoundObject &);
  CSoundObject &operator=(const CSoundObject &);
};
