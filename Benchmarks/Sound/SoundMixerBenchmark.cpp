// Times the sound mixer without a device: ResetMixer, MixSound for N playing objects and
// NormalizeMixerBuffer on an 8192-frame pass, 1000 passes, N = 1, 8, 32 and 64. Mono and stereo
// sources at pitch 1 and 1.37, with filtering as 3D sounds get it, in ns per output frame and
// audible channel; a silent channel's cost per pass; the normaliser per frame; and, as the
// baseline, a plain scalar loop (interpolate, scale, add to 32-bit sums) on the same data.
// Each figure is the best of 3 runs.
// Usage: SoundMixerBenchmark [passes]

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Engine/Base/Memory.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Sound/SoundMixer.h>
#include <Engine/Sound/SoundObject.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

static const SLONG _ctFrames = 8192;
static const SLONG _ctSourceFrames = 44100;

// A second of noise at 44100 Hz with the guard frame.
static void MakeData(CSoundData &sd, INDEX ctChannels)
{
  std::mt19937 rng(ctChannels);
  const INDEX ctSamples = (_ctSourceFrames + 1) * ctChannels;
  sd.sd_pswBuffer = (SWORD *)AllocMemory(ctSamples * 2);
  for (INDEX i = 0; i < ctSamples; i++) {
    sd.sd_pswBuffer[i] = (SWORD)std::uniform_int_distribution<int>(-20000, 20000)(rng);
  }
  memcpy(sd.sd_pswBuffer + _ctSourceFrames * ctChannels, sd.sd_pswBuffer, ctChannels * 2);
  sd.sd_wfeFormat.wFormatTag = WAVE_FORMAT_PCM;
  sd.sd_wfeFormat.nChannels = (UWORD)ctChannels;
  sd.sd_wfeFormat.nSamplesPerSec = 44100;
  sd.sd_wfeFormat.wBitsPerSample = 16;
  sd.sd_wfeFormat.nBlockAlign = (UWORD)(2 * ctChannels);
  sd.sd_slBufferSampleSize = _ctSourceFrames;
}

// N looping objects at different places, volumes and filters as distance and direction give them.
static std::vector<std::unique_ptr<CSoundObject>> MakeObjects(CSoundData &sd, INDEX ct, FLOAT fPitch, FLOAT fVolume)
{
  std::vector<std::unique_ptr<CSoundObject>> aso;
  for (INDEX i = 0; i < ct; i++) {
    aso.emplace_back(new CSoundObject);
    CSoundObject &so = *aso.back();
    so.so_psdData = &sd;
    so.so_slFlags = SPF_LOOP | SPF_PLAYING | SPF_PREPARED;
    so.so_fLeftOffset = so.so_fRightOffset = (FLOAT)(i * 997 % _ctSourceFrames);
    so.so_sp.sp_fPitchShift = fPitch;
    so.so_sp.sp_fLeftVolume = so.so_fLastLeftVolume = fVolume;
    so.so_sp.sp_fRightVolume = so.so_fLastRightVolume = fVolume * 0.7f;
    so.so_sp.sp_slLeftFilter = 8192 + i * 100;
    so.so_sp.sp_slRightFilter = 20000 - i * 100;
    so.so_sp.sp_fPhaseShift = 0.0003f;
  }
  return aso;
}

static void Detach(std::vector<std::unique_ptr<CSoundObject>> &aso)
{
  for (auto &pso : aso) {
    pso->so_psdData = NULL;
    pso->so_slFlags = 0;
  }
}

// Seconds of ctPasses mixing passes of the objects.
static double TimeMixer(std::vector<std::unique_ptr<CSoundObject>> &aso, SLONG *pslBuffer, int ctPasses)
{
  return BestTime(3, [&]() {
    FLOAT fLast = 1.0f;
    for (int iPass = 0; iPass < ctPasses; iPass++) {
      ResetMixer(pslBuffer, _ctFrames * 4);
      for (auto &pso : aso) {
        MixSound(pso.get());
      }
      NormalizeMixerBuffer(0.9f, _ctFrames * 4, fLast);
    }
  });
}

// The baseline: linear interpolation in 16.16, a volume scale, the add into the sums.
static double TimeBaseline(const CSoundData &sd, INDEX ct, FLOAT fPitch, SLONG *pslBuffer, int ctPasses)
{
  const INDEX ctChannels = sd.sd_wfeFormat.nChannels;
  const SQUAD llStep = (SQUAD)(fPitch * 65536.0f);
  const SQUAD llSize = (SQUAD)_ctSourceFrames << 16;
  std::vector<SQUAD> allPos(ct);
  return BestTime(3, [&]() {
    for (int iPass = 0; iPass < ctPasses; iPass++) {
      memset(pslBuffer, 0, _ctFrames * 8);
      for (INDEX iObject = 0; iObject < ct; iObject++) {
        SQUAD llPos = allPos[iObject];
        const SLONG slVolL = 26000 - iObject, slVolR = 18000 + iObject;
        const SWORD *psw = sd.sd_pswBuffer;
        for (SLONG i = 0; i < _ctFrames; i++) {
          if (llPos >= llSize) {
            llPos -= llSize;
          }
          const SQUAD iFrame = (llPos >> 16) * ctChannels;
          const SLONG slFrac = (SLONG)(llPos & 0xFFFF);
          const SLONG aL = psw[iFrame], bL = psw[iFrame + ctChannels];
          const SLONG aR = psw[iFrame + ctChannels - 1], bR = psw[iFrame + 2 * ctChannels - 1];
          const SLONG xL = aL + (((bL - aL) * slFrac) >> 16);
          const SLONG xR = aR + (((bR - aR) * slFrac) >> 16);
          pslBuffer[2 * i] += (xL * slVolL) >> 15;
          pslBuffer[2 * i + 1] += (xR * slVolR) >> 15;
          llPos += llStep;
        }
        allPos[iObject] = llPos;
      }
    }
  });
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: SoundMixerBenchmark [passes]   (default 1000 passes of 8192 frames, best of 3)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("SoundMixerBenchmark", 1);
  const int ctPasses = argc > 1 ? CountArgument(argv[1], strUsage) : 1000;

  _pSound = new CSoundLibrary;
  _pSound->sl_SwfeFormat.nSamplesPerSec = 44100;
  std::vector<SLONG> aslBuffer(_ctFrames * 2);
  CSoundData sdMono, sdStereo;
  MakeData(sdMono, 1);
  MakeData(sdStereo, 2);

  printf("commit %s on %s; %d passes of %d frames\n", FirstLine("git rev-parse --short HEAD 2>/dev/null").c_str(),
         FirstLine("uname -n").c_str(), ctPasses, (int)_ctFrames);
  printf("%-7s %-6s %4s  %13s  %13s  %6s\n", "source", "pitch", "N", "mixer ns/f/ch", "plain ns/f/ch", "ratio");
  const double dFrames = (double)ctPasses * _ctFrames;
  for (CSoundData *psdData : {&sdMono, &sdStereo}) {
    for (FLOAT fPitch : {1.0f, 1.37f}) {
      for (INDEX ct : {1, 8, 32, 64}) {
        auto aso = MakeObjects(*psdData, ct, fPitch, 0.8f);
        const double dMixer = TimeMixer(aso, aslBuffer.data(), ctPasses) / (dFrames * ct) * 1e9;
        const double dPlain = TimeBaseline(*psdData, ct, fPitch, aslBuffer.data(), ctPasses) / (dFrames * ct) * 1e9;
        printf("%-7s %-6.2f %4d  %13.3f  %13.3f  %6.2f\n", psdData == &sdMono ? "mono" : "stereo", fPitch, ct, dMixer,
               dPlain, dMixer / dPlain);
        Detach(aso);
      }
    }
  }

  // silent channels: the pass without them taken off
  auto asoSilent = MakeObjects(sdStereo, 64, 1.0f, 0.0f);
  std::vector<std::unique_ptr<CSoundObject>> asoNone;
  const double dSilent = TimeMixer(asoSilent, aslBuffer.data(), ctPasses);
  const double dEmpty = TimeMixer(asoNone, aslBuffer.data(), ctPasses);
  printf("silent channel: %.1f ns per pass (%.4f ns per output frame)\n", (dSilent - dEmpty) / (ctPasses * 64.0) * 1e9,
         (dSilent - dEmpty) / (dFrames * 64.0) * 1e9);
  Detach(asoSilent);

  // the normaliser with a gain to apply, against refilling the sums alone
  std::vector<SLONG> aslSums(_ctFrames * 2);
  for (size_t i = 0; i < aslSums.size(); i++) {
    aslSums[i] = (SLONG)((i * 7919) % 120000) - 60000;
  }
  const double dFill = BestTime(3, [&]() {
    for (int iPass = 0; iPass < ctPasses; iPass++) {
      memcpy(aslBuffer.data(), aslSums.data(), _ctFrames * 8);
    }
  });
  const double dNormalize = BestTime(3, [&]() {
    FLOAT fLast = 1.0f;
    for (int iPass = 0; iPass < ctPasses; iPass++) {
      memcpy(aslBuffer.data(), aslSums.data(), _ctFrames * 8);
      pvMixerBuffer = aslBuffer.data();
      NormalizeMixerBuffer(1.0f, _ctFrames * 4, fLast);
    }
  });
  printf("normaliser: %.3f ns per output frame\n", (dNormalize - dFill) / dFrames * 1e9);

  FreeMemory(sdMono.sd_pswBuffer);
  FreeMemory(sdStereo.sd_pswBuffer);
  sdMono.sd_pswBuffer = sdStereo.sd_pswBuffer = NULL;
  delete _pSound;
  _pSound = NULL;
  return 0;
}
