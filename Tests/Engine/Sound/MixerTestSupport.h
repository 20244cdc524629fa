#pragma once
// Sound data and objects made by hand for the mixer and the library: samples with their guard
// frame, an object playing them, and a library at a given rate, with or without a device.

#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Sound/SoundMixer.h>
#include <Engine/Sound/SoundObject.h>

#include <cstring>
#include <string>
#include <vector>

namespace mixertest {

// A timer on a counter of its own, so that nothing waits to measure the processor's.
inline SQUAD ReadTestCounter(void)
{
  return 0;
}

// Samples of 16-bit PCM at a rate, the first frame repeated after the last as the mixer expects;
// in engine memory, as the library frees a data's samples when it clears or reloads it.
struct TestData {
  CSoundData sd;

  TestData(INDEX ctChannels, INDEX iRate, const std::vector<SWORD> &aswFrames)
  {
    std::vector<SWORD> asw = aswFrames;
    for (INDEX i = 0; i < ctChannels && i < (INDEX)aswFrames.size(); i++) {
      asw.push_back(aswFrames[i]);
    }
    sd.sd_wfeFormat.wFormatTag = WAVE_FORMAT_PCM;
    sd.sd_wfeFormat.nChannels = (UWORD)ctChannels;
    sd.sd_wfeFormat.nSamplesPerSec = iRate;
    sd.sd_wfeFormat.wBitsPerSample = 16;
    sd.sd_wfeFormat.nBlockAlign = (UWORD)(2 * ctChannels);
    if (!asw.empty()) {
      sd.sd_pswBuffer = (SWORD *)AllocMemory((INDEX)(asw.size() * 2));
      memcpy(sd.sd_pswBuffer, asw.data(), asw.size() * 2);
    }
    sd.sd_slBufferSampleSize = (SLONG)aswFrames.size() / ctChannels;
    sd.ser_FileName = CTString("Sounds/Test.wav");
  }
  ~TestData()
  {
    FreeMemory(sd.sd_pswBuffer);
    sd.sd_pswBuffer = NULL;
    if (sd.sd_Node.IsLinked()) {
      sd.sd_Node.Remove();
    }
  }
};

// An object playing a data, prepared for mixing at full volume without filtering.
struct TestObject {
  CSoundObject so;

  TestObject(TestData &td, ULONG ulFlags)
  {
    so.so_psdData = &td.sd;
    so.so_slFlags = ulFlags | SPF_PLAYING | SPF_PREPARED;
    td.sd.sd_ClhLinkList.AddTail(so.so_Node);
  }
  ~TestObject()
  {
    // the data is the test's, holding no reference of the object's
    if (so.so_Node.IsLinked()) {
      so.so_Node.Remove();
    }
    so.so_psdData = NULL;
    so.so_slFlags = 0;
  }
};

// The console captured, a shell and a timer, and a sound library without a device whose output
// rate is iRate; the mixer runs on it directly.
class SoundEnvironment {
public:
  explicit SoundEnvironment(INDEX iRate = 44100)
  {
    streamtest::EnableStreamsOnce();
    streamtest::CaptureConsole();
    _pShell = new CShell;
    _pShell->Initialize();
    CTimerCounter tc = {&ReadTestCounter, 1000000};
    _pTimer = new CTimer(tc);
    _pSound = new CSoundLibrary;
    _pSound->sl_SwfeFormat.nSamplesPerSec = iRate;
    snd_fSoundVolume = 1.0f;
    snd_fMusicVolume = 1.0f;
    snd_bMono = 0;
    snd_tmMixAhead = 0.2f;
    snd_iInterface = 2;
    snd_iDevice = -1;
    snd_iFormat = 3;
    snd_fNormalizer = 0.9f;
    snd_strDeviceName = "";
  }
  ~SoundEnvironment()
  {
    delete _pSound;
    _pSound = NULL;
    delete _pTimer;
    _pTimer = NULL;
    delete _pShell;
    _pShell = NULL;
  }
};

}  // namespace mixertest
