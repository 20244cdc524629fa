#pragma once
// The engine's sound format record: what a wave file's "fmt " chunk says, held in the order the
// sound library has always kept it (not the file's order), 20 bytes with its padding.

#include <Engine/Base/Types.h>

#include <cstddef>

#define WAVE_FORMAT_PCM 1   // the one format tag the engine reads and plays

struct WAVEFORMATEX {
  SWORD wFormatTag;        // 1 = PCM
  UWORD nChannels;         // 1 or 2
  ULONG nSamplesPerSec;    // rate in Hz
  UWORD wBitsPerSample;    // 8 or 16 on input, 16 after conversion
  UWORD nBlockAlign;       // bytes per frame
  ULONG nAvgBytesPerSec;   // as read
  SWORD cbSize;            // extra size, always 0 here
};

static_assert(sizeof(WAVEFORMATEX) == 20, "the format record keeps its size");
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 10 && offsetof(WAVEFORMATEX, cbSize) == 16,
              "the format record keeps its member order");
