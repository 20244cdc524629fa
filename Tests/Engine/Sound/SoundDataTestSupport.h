#pragma once
// Shared set-up of the tests of sound data and sound objects: the resource tests' installation
// directory and stocks, a sound library, WAV files made by SoX below the installation directory,
// and byte patches for the damaged ones.

#include "../Base/ResourceTestSupport.h"
#include "WaveBuilder.h"

#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundLibrary.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace soundtest {

inline void StartSoundParts(void)
{
  restest::StartEngineParts();
  if (_pSound == NULL) {
    _pSound = new CSoundLibrary;
  }
}

// The library as the sound data sees it with a device open at that rate (0: none), without a
// device: loading converts to this rate.
inline void SetLibraryRate(ULONG ulRate)
{
  static const struct { ULONG ulRate; CSoundLibrary::SoundFormat sf; } aFormats[] = {
    {0, CSoundLibrary::SF_NONE}, {11025, CSoundLibrary::SF_11025_16},
    {22050, CSoundLibrary::SF_22050_16}, {44100, CSoundLibrary::SF_44100_16},
  };
  for (const auto &f : aFormats) {
    if (f.ulRate == ulRate) {
      _pSound->sl_EsfFormat = f.sf;
    }
  }
  _pSound->sl_SwfeFormat.wFormatTag = WAVE_FORMAT_PCM;
  _pSound->sl_SwfeFormat.nChannels = 2;
  _pSound->sl_SwfeFormat.nSamplesPerSec = ulRate;
  _pSound->sl_SwfeFormat.wBitsPerSample = 16;
  _pSound->sl_SwfeFormat.nBlockAlign = 4;
  _pSound->sl_SwfeFormat.nAvgBytesPerSec = ulRate * 4;
}

// Runs SoX to make a file below the installation directory and returns its bytes: the rate
// goes before "-n" and the dither off ("-D"), so that the samples are exactly SoX's.
//   Sox("Sounds/A.wav", 11025, "-b 8 -c 1", "synth 1000s sine 440")
inline std::string Sox(const std::string &strRelative, unsigned uRate, const std::string &strFormat,
                       const std::string &strEffects)
{
  const std::string strPath = streamtest::InstallDir() + strRelative;
  streamtest::MakeDirs(strPath.substr(0, strPath.rfind('/')));
  const std::string strCommand = "sox -D -r " + std::to_string(uRate) + " -n " + strFormat + " '" + strPath +
                                 "' " + strEffects;
  EXPECT_EQ(system(strCommand.c_str()), 0) << strCommand;
  return streamtest::ReadFile(strPath);
}

inline void PutFile(const std::string &strRelative, const std::string &strBytes)
{
  restest::WriteInstallFile(strRelative, strBytes);
}

inline void Patch(std::string &str, size_t iOffset, uint32_t ul, int ctBytes)
{
  for (int i = 0; i < ctBytes; i++) {
    str[iOffset + i] = (char)((ul >> (8 * i)) & 0xFF);
  }
}

inline int16_t Sample16(const std::string &str, size_t iOffset)
{
  return (int16_t)((uint8_t)str[iOffset] | ((uint8_t)str[iOffset + 1] << 8));
}

// Offsets of a plain SoX WAV: a 16-byte "fmt " chunk straight before "data".
enum WaveOffset { WO_TAG = 20, WO_CHANNELS = 22, WO_RATE = 24, WO_BLOCKALIGN = 32, WO_BITS = 34, WO_FMTSIZE = 16, WO_DATASIZE = 40, WO_DATA = 44 };

using streamtest::Thrown;

}  // namespace soundtest
