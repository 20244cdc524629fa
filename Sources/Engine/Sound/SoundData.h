#pragma once
// Sound data as a stocked resource: a wave file or a streamed ".ogg" or ".mp3" sound, kept by
// the sound stock until it frees unused sounds. Decoding and mixing join with the sound
// subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class ENGINE_API CSoundData : public CSerial {
public:
  INDEX sd_slFileSize;    // bytes of the file read
  DOUBLE sd_dSecondsLength; // length of the sound; 0 until the decoders fill it

  CSoundData(void) : sd_slFileSize(0), sd_dSecondsLength(0.0) {} // empty
  CTString GetDescription(void) override;        // one-line summary
  void Read_t(CTStream *inFile) override;        // the sound file; only its size is kept yet
  void Write_t(CTStream *outFile) override;      // nothing: sounds are not written
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused sounds
  INDEX GetUsedMemory(void) override;            // 80 while no samples are held
  DOUBLE GetSecondsLength(void) { return sd_dSecondsLength; } // length in seconds
  void AddReference(void);                       // one user more
  void RemReference(void);                       // released to the sound stock
};
