#pragma once
// Sound data as a stocked resource, loaded by file name. A ".wav" file is read whole and
// converted to 16-bit samples at the sound library's rate or below; a ".ogg" or ".mp3" file is
// only inspected for its format, and each object playing it decodes it while it plays. Every
// loaded data is linked into the library's list and keeps the list of objects playing it.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Base/Lists.h>
#include <Engine/Sound/WaveFormat.h>

class CSoundObject;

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
  DOUBLE sd_dSecondsLength;    // length of a wave file in seconds

  CSoundData(void);                              // empty, unlinked, no samples
  ~CSoundData(void);                             // cleared and unlinked
  CTString GetDescription(void) override;        // "22kHz 16bit stereo 1.50s"
  void Clear(void) override;                     // no name, no samples, out of the library's list
  void Read_t(CTStream *inFile) override;        // a wave file converted, or a streamed file's format
  void Write_t(CTStream *outFile) override;      // throws: sounds are not written
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused sounds
  INDEX GetUsedMemory(void) override;            // 80, plus the samples while held
  DOUBLE GetSecondsLength(void);                 // of a wave file; 0 for encoded data
  BOOL IsStreamed(void) const { return (sd_ulFlags & SDF_STREAMING) != 0; }

  void ClearBuffer(void);                        // frees the samples only
  void AddReference(void);                       // one user more
  void RemReference(void);                       // released to the sound stock
  void AddObjectLink(CSoundObject &so);          // an object playing it, at the list's tail
  void RemoveObjectLink(CSoundObject &so);       // out of the list
  void PausePlayingObjects(void);                // SPF_PAUSED on every playing object
  void ResumePlayingObjects(void);               // and off again

private:
  void ReadEncoded(const CTFileName &fnmStream); // the decoder's output format
  void ReadWave_t(CTStream *inFile);             // the samples at the library's rate or below
};
