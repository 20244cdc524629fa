// Writes the seed corpus of WaveFuzz: one RIFF WAVE file of each shape the reader takes, made by
// the tests' small builder since the engine writes no WAV.
//   WaveSeeds <dir>

#include "../WaveBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: WaveSeeds <dir>\n");
    return 1;
  }
  struct Seed {
    const char *strName;
    wavetest::WaveShape ws;
  };
  auto Shape = [](uint16_t ctChannels, uint32_t ulRate, uint16_t ctBits, uint32_t ctFrames, bool bExtraSize, bool bFact) {
    wavetest::WaveShape ws;
    ws.ctChannels = ctChannels;
    ws.ulRate = ulRate;
    ws.ctBits = ctBits;
    ws.ctFrames = ctFrames;
    ws.bExtraSize = bExtraSize;
    ws.bFact = bFact;
    return ws;
  };
  const Seed aSeeds[] = {
    {"mono8", Shape(1, 11025, 8, 64, false, false)},
    {"stereo8", Shape(2, 22050, 8, 64, false, false)},
    {"mono16", Shape(1, 44100, 16, 64, false, false)},
    {"stereo16", Shape(2, 44100, 16, 64, false, false)},
    {"stereo16_48k", Shape(2, 48000, 16, 97, false, false)},
    {"extra_fact", Shape(1, 22050, 16, 33, true, true)},
    {"empty", Shape(2, 96000, 16, 0, false, false)},
  };
  for (const Seed &s : aSeeds) {
    const std::string strBytes = wavetest::WaveBytes(s.ws);
    const std::string strPath = std::string(argv[1]) + "/" + s.strName;
    FILE *f = fopen(strPath.c_str(), "wb");
    if (f == NULL) {
      perror(strPath.c_str());
      return 1;
    }
    fwrite(strBytes.data(), 1, strBytes.size(), f);
    fclose(f);
  }
  return 0;
}
