#pragma once
// The reader of RIFF WAVE files: the headers first, then the samples converted to 16 bits at the
// desired rate (the same rate, or a lower one by averaging). A reader is used once.
//
// The file, all values little-endian:
//   "RIFF" size "WAVE"
//   "fmt " size, then format tag (16), channels (16), rate (32), average bytes per second (32),
//          block align (16), bits per sample (16); a longer chunk's rest is skipped
//   "fact" size and its bytes, skipped when present
//   "data" size, then the samples: 8-bit unsigned or 16-bit signed, interleaved when stereo
// Any other chunk between "fmt " and "data" fails the chunk check. Every field is read on its
// own, never as a record, since the record's member order differs from the file's.

#include <Engine/Base/Types.h>
#include <Engine/Sound/WaveFormat.h>

class CTStream;

// The converted samples may not exceed this: their block, with its 8-byte guard frame, and the
// data's used memory, 80 bytes more, are counted in 32-bit signed integers.
#define WAVE_MAXDATABYTES 0x7FFFFF00UL

class ENGINE_API PCMWaveInput {
public:
  WAVEFORMATEX pwi_wfeInput;     // as read from the "fmt " chunk
  WAVEFORMATEX pwi_wfeDesired;   // the format to convert to
  ULONG pwi_ulRiffLength;        // read and not used
  ULONG pwi_ulDataLength;        // bytes of the "data" chunk, as its header says
  BOOL pwi_bInfoLoaded;          // LoadInfo_t ran
  BOOL pwi_bDataLoaded;          // LoadData_t ran
  SWORD *pwi_pswMemory;          // write cursor: the next output sample
  DOUBLE pwi_dRatio;             // input rate / desired rate while shrinking

  PCMWaveInput(void);                                  // nothing loaded

  WAVEFORMATEX LoadInfo_t(CTStream *pstrInput);       // the headers, checked; the input format
  void LoadData_t(CTStream *pstrInput, SWORD *pswMemory, WAVEFORMATEX &wfeDesired); // converted samples into the buffer
  static void CheckWaveFormat_t(WAVEFORMATEX wfeCheck, const char *strName); // tag, bits, channels, a rate

  void CopyData_t(CTStream *pstrInput);                // the 1:1 conversion, at the cursor
  void ShrinkData_t(CTStream *pstrInput);              // the averaging conversion by pwi_dRatio, at the cursor

  ULONG GetByteLength(void) const { return pwi_ulDataLength; } // bytes of the "data" chunk
  ULONG GetDataLength(void) const;                     // input frames
  DOUBLE GetSecondsLength(void) const;                 // input frames / input rate
  ULONG DetermineBufferSize(void) const;               // bytes of the samples in the input format
  ULONG DetermineBufferSize(WAVEFORMATEX wfeDesired) const; // bytes of the samples converted
  ULONG GetDataLength(WAVEFORMATEX wfeDesired) const; // frames of the samples converted

private:
  void WriteSample(ULONG ulSample);                    // one 24-bit offset-binary sample out as 16 bits
};
