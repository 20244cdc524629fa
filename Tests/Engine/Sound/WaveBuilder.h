#pragma once
// Bytes of small RIFF WAVE files, for the fuzz seeds and for tests that need a sound that loads
// but not its exact samples (the engine writes no WAV; the table tests take theirs from SoX).

#include <cstdint>
#include <string>

namespace wavetest {

struct WaveShape {
  int16_t iTag = 1;            // 1 = PCM
  uint16_t ctChannels = 1;
  uint32_t ulRate = 11025;
  uint16_t ctBits = 8;
  uint32_t ctFrames = 16;
  bool bExtraSize = false;     // an 18-byte "fmt " chunk with a zero extra size
  bool bFact = false;          // a "fact" chunk between "fmt " and "data"
};

inline void PutLE(std::string &str, uint32_t ul, int ctBytes)
{
  for (int i = 0; i < ctBytes; i++) {
    str += (char)((ul >> (8 * i)) & 0xFF);
  }
}

// A saw tooth over the frames, the same in every channel.
inline std::string WaveBytes(const WaveShape &ws)
{
  const uint32_t ctFrameBytes = ws.ctChannels * ws.ctBits / 8;
  std::string strData;
  for (uint32_t iFrame = 0; iFrame < ws.ctFrames; iFrame++) {
    for (uint16_t iChannel = 0; iChannel < ws.ctChannels; iChannel++) {
      const uint32_t ul = ws.ctBits == 8 ? (iFrame * 16) & 0xFF : (uint32_t)(int16_t)(iFrame * 1024 - 16384);
      PutLE(strData, ul, ws.ctBits / 8);
    }
  }
  std::string strFormat;
  PutLE(strFormat, (uint16_t)ws.iTag, 2);
  PutLE(strFormat, ws.ctChannels, 2);
  PutLE(strFormat, ws.ulRate, 4);
  PutLE(strFormat, ws.ulRate * ctFrameBytes, 4);
  PutLE(strFormat, ctFrameBytes, 2);
  PutLE(strFormat, ws.ctBits, 2);
  if (ws.bExtraSize) {
    PutLE(strFormat, 0, 2);
  }
  std::string strBody = "WAVEfmt ";
  PutLE(strBody, (uint32_t)strFormat.size(), 4);
  strBody += strFormat;
  if (ws.bFact) {
    strBody += "fact";
    PutLE(strBody, 4, 4);
    PutLE(strBody, ws.ctFrames, 4);
  }
  strBody += "data";
  PutLE(strBody, (uint32_t)strData.size(), 4);
  strBody += strData;
  std::string str = "RIFF";
  PutLE(str, (uint32_t)strBody.size(), 4);
  return str + strBody;
}

}  // namespace wavetest
