#pragma once
// Ogg Vorbis and MPEG audio files made by the real encoders (SoX's Vorbis writer and lame) from
// one SoX sine: 1 kHz at -6 dBFS, 44.1 kHz, 16-bit; stereo for the streams that play, mono for
// the ones refused. Shared by the decoder tests and the fuzz target's seed program.

#include <cstdio>
#include <string>

namespace encodedtest {

const double SINE_SECONDS = 3.0;      // the length of the stereo streams
const unsigned SINE_FREQUENCY = 1000;

// Writes into strDir (made when missing): Sine.wav, Sine.ogg (quality 5) and Sine.MP3
// (192 kbit/s) of the stereo sine, Mono.ogg and Mono.mp3 of a half second mono sine, and
// Short.ogg and Short.mp3 of a tenth of a second stereo. False when a tool fails.
inline bool MakeEncodedAudio(const std::string &strDir)
{
  const std::string strScript =
    "set -e; mkdir -p '" + strDir + "'; cd '" + strDir + "'\n"
    "sox -D -r 44100 -n -b 16 -c 2 Sine.wav synth " + std::to_string(SINE_SECONDS) + " sine " +
    std::to_string(SINE_FREQUENCY) + " vol 0.5\n"
    "sox Sine.wav -C 5 Sine.ogg\n"
    "lame --quiet -b 192 Sine.wav Sine.MP3\n"
    "sox -D -r 44100 -n -b 16 -c 1 Mono.wav synth 0.5 sine 1000 vol 0.5\n"
    "sox Mono.wav -C 5 Mono.ogg\n"
    "lame --quiet -m m -b 64 Mono.wav Mono.mp3\n"
    "sox -D -r 44100 -n -b 16 -c 2 Short.wav synth 0.1 sine 1000 vol 0.5\n"
    "sox Short.wav -C 0 Short.ogg\n"
    "lame --quiet -b 32 Short.wav Short.mp3\n";
  FILE *pf = popen("sh >/dev/null 2>&1", "w");
  if (pf == NULL) {
    return false;
  }
  fputs(strScript.c_str(), pf);
  return pclose(pf) == 0;
}

}  // namespace encodedtest
