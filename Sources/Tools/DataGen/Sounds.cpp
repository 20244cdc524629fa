// Sound placeholders: RIFF WAVE files of 16-bit mono samples at 22,050 Hz, which the engine reads
// whole. A tone whose pitch comes from the path's CRC, 0.15 s long with 5 ms fades at both ends;
// music, ambience and loops 2 s of whole periods without fades, so that looping them does not
// click; the player's voices a 0.3 s chirp rising an octave.

#include "Placeholders.h"
#include "Manifest.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace datagen {

namespace {

const double AMPLITUDE = 0.5 * 32767.0;
const INDEX FADE_SAMPLES = SOUND_RATE * 5 / 1000;

bool Contains(const std::string &strLower, const char *strPart)
{
  return strLower.find(strPart) != std::string::npos;
}

void PutLE(std::string &str, ULONG ul, INDEX ctBytes)
{
  for (INDEX i = 0; i < ctBytes; i++) {
    str += (char)(ul >> (8 * i));
  }
}

}  // namespace

std::vector<SWORD> SoundSamples(const std::string &strPath)
{
  const std::string strLower = ToLower(strPath);
  const ULONG ulCRC = crc32(0, (const Bytef *)strLower.data(), (uInt)strLower.size());
  const bool bLoop = Contains(strLower, "music") || Contains(strLower, "ambient") || Contains(strLower, "loop");
  const bool bVoice = !bLoop && Contains(strLower, "/player/");
  // 220 to 880 Hz in steps of half a hertz: 2 s hold whole periods of any of them
  const double dPitch = 220.0 + (ulCRC % 1320) * 0.5;
  const double dSeconds = bLoop ? 2.0 : bVoice ? 0.3 : 0.15;
  const INDEX ctSamples = (INDEX)std::lround(dSeconds * SOUND_RATE);

  std::vector<SWORD> asw(ctSamples);
  for (INDEX i = 0; i < ctSamples; i++) {
    const double dT = (double)i / SOUND_RATE;
    // a chirp's frequency rises linearly from the pitch to twice it: its phase is the integral
    const double dCycles = bVoice ? dPitch * (dT + dT * dT / (2.0 * dSeconds)) : dPitch * dT;
    double dGain = 1.0;
    if (!bLoop) {
      dGain = std::min(1.0, std::min((double)i, (double)(ctSamples - 1 - i)) / FADE_SAMPLES);
    }
    asw[i] = (SWORD)std::lround(AMPLITUDE * dGain * std::sin(2.0 * M_PI * dCycles));
  }
  return asw;
}

void WriteSound(const std::string &strPath)
{
  if (ToLower(strPath).compare(strPath.size() - 4, 4, ".wav") != 0) {
    throw std::runtime_error("only WAV sounds are made; name the file as .wav");
  }
  const std::vector<SWORD> asw = SoundSamples(strPath);
  const ULONG ulData = (ULONG)asw.size() * 2;
  std::string str = "RIFF";
  PutLE(str, 36 + ulData, 4);
  str += "WAVEfmt ";
  PutLE(str, 16, 4);
  PutLE(str, 1, 2);                 // PCM
  PutLE(str, 1, 2);                 // mono
  PutLE(str, SOUND_RATE, 4);
  PutLE(str, SOUND_RATE * 2, 4);    // bytes a second
  PutLE(str, 2, 2);                 // bytes a frame
  PutLE(str, 16, 2);                // bits a sample
  str += "data";
  PutLE(str, ulData, 4);
  for (SWORD sw : asw) {
    PutLE(str, (UWORD)sw, 2);
  }
  WriteInstalled(strPath, str);
}

}  // namespace datagen
