#pragma once
// A sound channel, normally a member of an entity: it plays one sound data at a time with play
// flags, carries the parameters the mixer applies and the 3D parameters from which the sound
// library derives them each frame, and plays, stops and moves only once for an entity and its
// predictors in a tick.
//
// Life of an object: idle -> playing (Play) -> prepared (the next UpdateSounds; now mixed) ->
// ended (the mixer clears SPF_PLAYING; the next UpdateSounds unlinks it from its data, which it
// keeps until it plays again) or stopped (Stop: unlinked and released at once).
//
// Its saved state, all values little-endian, after the data's file name (empty without data):
// a 32-bit 0, the flags, the new parameters (left and right volume, left and right filter,
// pitch, phase shift, delay), elapsed time, last left and right volume, last left and right
// sample (16 bits each), left and right offset, offset difference, falloff, hot spot, maximum
// volume and 3D pitch: 80 bytes.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Lists.h>

class CTStream;
class CSoundData;
class CSoundDecoder;
class CEntity;

// Play flags.
#define SPF_LOOP         (0x00000001UL) // loop the data; without it the sound ends at its end
#define SPF_3D           (0x00000002UL) // volumes, filters, pitch, delay and phase from the listeners
#define SPF_VOLUMETRIC   (0x00000004UL) // 3D without directional filtering, Doppler or ear delay
#define SPF_SURROUND     (0x00000008UL) // the left channel is inverted when mixing
#define SPF_LOCAL        (0x00000010UL) // only the owner's listeners hear it
#define SPF_SMOOTHCHANGE (0x00000020UL) // replayed while playing: volumes and filter state kept
#define SPF_MUSIC        (0x00000040UL) // scaled by snd_fMusicVolume, not snd_fSoundVolume
#define SPF_NONGAME      (0x00000080UL) // keeps playing while the game is paused
#define SPF_NOFILTER     (0x00000100UL) // the listener's own filter is ignored
#define SPF_PAUSED       (0x10000000UL) // set while the library changes format; not mixed
#define SPF_RESTORING    (0x20000000UL) // resume a saved object where it was
#define SPF_PREPARED     (0x40000000UL) // volumes prepared by UpdateSounds; only these are mixed
#define SPF_PLAYING      (0x80000000UL) // the object plays

// The events of the prediction check: each is done once per tick for an entity and its predictors.
#define SOE_PLAY      257UL
#define SOE_STOP      258UL
#define SOE_SETOFFSET 259UL

// Bytes of the saved state after the data's file name.
#define SO_SAVEDSTATEBYTES 80

// The parameters the mixer applies.
class ENGINE_API CSoundParameters {
public:
  FLOAT sp_fLeftVolume;      // 0 to 1
  FLOAT sp_fRightVolume;
  SLONG sp_slLeftFilter;     // 0 to 32767, 32767 no filtering
  SLONG sp_slRightFilter;
  FLOAT sp_fPhaseShift;      // seconds, the right channel ahead when positive
  FLOAT sp_fPitchShift;      // 1 unchanged
  FLOAT sp_fDelay;           // seconds

  CSoundParameters(void);    // full volume, no filtering, unchanged pitch, no shift or delay
};

class ENGINE_API CSoundObject {
public:
  CListNode so_Node;                   // link in the playing list of its data while linked
  CSoundDecoder *so_psdcDecoder;       // streaming decoder of a streamed data, or NULL
  CSoundData *so_psdData;              // data played, holding one reference, or NULL
  ULONG so_slFlags;                    // play flags
  FLOAT so_fElapsedTime;               // seconds since play began; 10000 once started
  FLOAT so_fLastLeftVolume;            // volumes at the end of the last mix, master volume included
  FLOAT so_fLastRightVolume;
  SWORD so_swLastLeftSample;           // filter state of each channel
  SWORD so_swLastRightSample;
  FLOAT so_fLeftOffset;                // source position of each output channel, in frames
  FLOAT so_fRightOffset;
  FLOAT so_fOffsetDelta;               // right-minus-left position difference
  CEntity *so_penEntity;               // the entity owning the object, or NULL
  CSoundParameters so_sp;              // parameters in use by the mixer
  CSoundParameters so_spNew;           // parameters as last computed or set
  FLOAT so_fPitch;                     // 3D pitch, on top of the Doppler shift
  FLOAT so_fFalloff;                   // distance beyond which it is not heard
  FLOAT so_fHotSpot;                   // distance within which it is heard at full volume
  FLOAT so_fMaxVolume;                 // volume at and inside the hot spot

  CSoundObject(void);                                  // no data, idle
  ~CSoundObject(void);                                 // stops, releasing the data

  void Play_t(const CTFileName &fnmSound, ULONG slFlags); // from the sound stock, then as Play
  void Play(CSoundData *psdSoundData, ULONG slFlags);  // plays that data, once per tick for predictors
  void Stop(void);                                     // idle, data released, once per tick for predictors
  void Stop_internal(void);                            // the same without lock or prediction check
  void Copy(CSoundObject &soOther);                    // parameters and flags; plays what the other plays
  void SetOffset(FLOAT fOffset);                       // both channels to that frame
  void Set3DParameters(FLOAT fFalloff, FLOAT fHotSpot, FLOAT fMaxVolume, FLOAT fPitch); // to the prediction tail while predicting
  CSoundObject *GetPredictionTail(ULONG ulEvent, ULONG ulData); // the object to act on; NULL: skip

  void Play_internal(CSoundData *psdSoundData, ULONG slFlags); // plays without lock or prediction check
  void PrepareSound(void);                             // last volumes from the new ones: no ramp at the start
  void Update3DEffects(void);                          // new parameters from the listeners

  void SetOwner(CEntity *pen) { so_penEntity = pen; }  // the entity owning the object
  BOOL IsPlaying(void) const { return (so_slFlags & SPF_PLAYING) != 0; }

  void Write_t(CTStream *pstr);                        // name of the data, then the saved state
  void Read_t(CTStream *pstr);                         // the same; a playing sound resumes where it was
private:
  CSoundObject(const CSoundObject &);
  CSoundObject &operator=(const CSoundObject &);
  void Unlink(void);                                   // out of its data's list, the data released
  FLOAT MasterVolume(void) const;                      // music or sound volume, by SPF_MUSIC
};
