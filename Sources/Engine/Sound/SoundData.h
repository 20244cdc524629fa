#pragma once
// Sound data as a stocked resource: a wave file or a streamed ".ogg" or ".mp3" sound, kept by
// the sound stock until it frees unused sounds. Decoding and mixing join with the sound
// subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Base/Lists.h>
#include <Engine/Sound/WaveFormat.h>

// Data flags.
#define SDF_ENCODED   (1UL << 0)   // ".ogg" or ".mp3"
#define SDF_STREAMING (1UL << 1)   // decoded while it plays, by each playing object's decoder

class ENGINE_API CSoundData : public CSerial {
public:
  CListNode sd_Node;           // link in the sound library's data list
  ULONG sd_ulFlags;            // SDF_ flags
  CListHead sd_ClhLinkList;    // the sound objects playing this data
  WAVEFORMATEX sd_wfeFormat;   // format of the samples (of the decoder's output when streamed)
  SWORD *sd_pswBuffer;         // samples, interleaved when stereo, plus a copy of the first frame; or NULL
  SLONG sd_slBufferSampleSize; // frames in the sample buffer, the copy not counted
  INDEX sd_slFileSize;    // bytes of the file read
  DOUBLE sd_dSecondsLength; // length of the sound; 0 until the decoders fill it

  CSoundData(void);                              // empty
  CTString GetDescription(void) override;        // one-line summary
  void Read_t(CTStream *inFile) override;        // the sound file; only its size is kept yet
  void Write_t(CTStream *outFile) override;      // nothing: sounds are not written
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused sounds
  INDEX GetUsedMemory(void) override;            // 80 while no samples are held
  DOUBLE GetSecondsLength(void) { return sd_dSecondsLength; } // length in seconds
  void AddReference(void);                       // one user more
  void RemReference(void);                       // released to the sound stock
  void ClearBuffer(void);                        // frees the samples only
  void PausePlayingObjects(void);                // SPF_PAUSED on every playing object
  void ResumePlayingObjects(void);               // and off again
};
