// The sound library on SDL's dummy audio driver: the settings and their reopening of the
// device, the formats' buffers, the ring that the callback drains (directly and on SDL's own
// audio thread), muting, and a dedicated server that opens nothing.

#include "MixerTestSupport.h"
#include "WaveBuilder.h"
#include "../../TextCount.h"

#include <Engine/Engine.h>
#include <Engine/Base/Memory.h>
#include <Engine/Sound/SoundProfile.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using mixertest::TestData;
using mixertest::TestObject;

namespace {

class SoundLibraryTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    m_penv = new mixertest::SoundEnvironment;
  }
  void TearDown() override
  {
    Console();
    delete m_penv;
    _bDedicatedServer = FALSE;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::string Console(void)
  {
    std::string str = con_strCapture.str_String;
    con_strCapture = "";
    return str;
  }

  mixertest::SoundEnvironment *m_penv = NULL;
};

TEST_F(SoundLibraryTest, SettingsAreDeclaredInOrderWithTheirDefaults)
{
  _pSound->Init();
  const char *astrNames[] = {
    "SndPostFunc", "snd_bMono", "snd_fEarsDistance", "snd_fDelaySoundSpeed", "snd_fDopplerSoundSpeed",
    "snd_fPanStrength", "snd_fLRFilter", "snd_fBFilter", "snd_fUFilter", "snd_fDFilter", "snd_fSoundVolume",
    "snd_fMusicVolume", "snd_fNormalizer", "snd_tmMixAhead", "snd_iInterface", "snd_iDevice", "snd_iFormat",
    "snd_iMaxExtraChannels", "snd_iMaxOpenRetries", "snd_tmOpenFailDelay", "snd_fEAXPanning", "snd_strDeviceName",
  };
  std::vector<std::string> astrDeclared;
  for (INDEX i = 0; i < _pShell->sh_assSymbols.Count(); i++) {
    const std::string strName = _pShell->sh_assSymbols[i].ss_strName.str_String;
    if (strName.rfind("snd_", 0) == 0 || strName == "SndPostFunc") {
      astrDeclared.push_back(strName);
    }
  }
  EXPECT_EQ(astrDeclared, std::vector<std::string>(std::begin(astrNames), std::end(astrNames)));

  EXPECT_EQ(_pShell->GetSymbol("snd_bMono", TRUE)->ss_ulFlags & (SSF_USER | SSF_PERSISTENT), SSF_USER);
  for (const char *strName : {"snd_tmMixAhead", "snd_iInterface", "snd_iDevice", "snd_iFormat"}) {
    EXPECT_NE(_pShell->GetSymbol(strName, TRUE)->ss_pPostFunc, nullptr) << strName;
  }
  EXPECT_EQ(_pShell->GetSymbol("snd_iMaxOpenRetries", TRUE)->ss_ulFlags & SSF_PERSISTENT, SSF_PERSISTENT);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("snd_tmMixAhead"), 0.2f);
  EXPECT_EQ(_pShell->GetINDEX("snd_iInterface"), 2);
  EXPECT_EQ(_pShell->GetINDEX("snd_iDevice"), -1);
  EXPECT_EQ(_pShell->GetINDEX("snd_iFormat"), 3);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("snd_fNormalizer"), 0.9f);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("snd_fDopplerSoundSpeed"), 330.0f);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("snd_fDelaySoundSpeed"), 1e10f);
  EXPECT_EQ(_pShell->GetString("snd_strDeviceName"), CTString(""));

  // no device until a device setting is assigned
  EXPECT_EQ(_pSound->GetFormat(), CSoundLibrary::SF_NONE);
  EXPECT_EQ(sdl_audio_device, 0u);
  const std::string strInit = Console();
  EXPECT_EQ(strInit.find("Initializing sound...\n"), 0u) << strInit;
  EXPECT_NE(strInit.find("  Detected devices: 1\n    device 0: "), std::string::npos) << strInit;
}

// Clamping, reopening only on a change, the device setting read back as 0.
TEST_F(SoundLibraryTest, DeviceSettingsReopenOnlyWhenTheyChange)
{
  _pSound->Init();
  Console();
  struct { const char *strAssign; const char *strVariable; FLOAT fAfter; int ctOpened; } aCases[] = {
    {"snd_tmMixAhead=5;", "snd_tmMixAhead", 0.9f, 1},
    {"snd_iFormat=7;", "snd_iFormat", 3, 0},        // clamped to 3: what was applied
    {"snd_tmMixAhead=0.9;", "snd_tmMixAhead", 0.9f, 0},
    {"snd_iDevice=0;", "snd_iDevice", 0, 0},
    {"snd_iDevice=4;", "snd_iDevice", 0, 1},
    {"snd_iInterface=-3;", "snd_iInterface", 0, 1},
    {"snd_iFormat=1;", "snd_iFormat", 1, 1},
  };
  for (auto &c : aCases) {
    _pShell->Execute(c.strAssign);
    const std::string strOut = Console();
    EXPECT_EQ(CountOf(strOut, "Setting sound format ...\n"), c.ctOpened) << c.strAssign << "\n" << strOut;
    const FLOAT fAfter = std::string(c.strVariable) == "snd_tmMixAhead" ? _pShell->GetFLOAT(c.strVariable)
                                                                       : (FLOAT)_pShell->GetINDEX(c.strVariable);
    EXPECT_FLOAT_EQ(fAfter, c.fAfter) << c.strAssign;
    EXPECT_NE(sdl_audio_device, 0u) << c.strAssign;
  }
  EXPECT_EQ(_pSound->GetFormat(), CSoundLibrary::SF_11025_16);
}

TEST_F(SoundLibraryTest, FormatsOpenTheirBuffers)
{
  struct { CSoundLibrary::SoundFormat esf; const char *strLines; INDEX ctRing; } aCases[] = {
    {CSoundLibrary::SF_44100_16, "  parameters: 44100 Hz, 16 bit, stereo, mix-ahead: 0.2s\n"
                                 "  output buffers: 2 x 8192 bytes\n  mpx decode: 35840 bytes\n", 32768},
    {CSoundLibrary::SF_22050_16, "  parameters: 22050 Hz, 16 bit, stereo, mix-ahead: 0.2s\n"
                                 "  output buffers: 2 x 4096 bytes\n  mpx decode: 36864 bytes\n", 16384},
    {CSoundLibrary::SF_11025_16, "  parameters: 11025 Hz, 16 bit, stereo, mix-ahead: 0.2s\n"
                                 "  output buffers: 2 x 2048 bytes\n  mpx decode: 36864 bytes\n", 8192},
  };
  for (auto &c : aCases) {
    Console();
    EXPECT_EQ(_pSound->SetFormat(c.esf, TRUE), c.esf);
    const std::string strOut = Console();
    EXPECT_NE(strOut.find(std::string("Setting sound format ...\nSDL audio initialization ...\n"
                                      "  opened device: SDL audio stream\n  ") +
                          std::to_string(_pSound->sl_SwfeFormat.nSamplesPerSec) + "Hz, 16bit, dummy\n" + c.strLines +
                          "\n"), std::string::npos) << strOut;
    EXPECT_EQ(sdl_backbuffer_allocation, c.ctRing);
    EXPECT_EQ(_pSound->sl_SwfeFormat.nAvgBytesPerSec, _pSound->sl_SwfeFormat.nSamplesPerSec * 4);
    EXPECT_TRUE(_pTimer->tm_lhHandlers.Count() == 1);
  }

  // format 0 closes the device and unregisters the mixing
  Console();
  EXPECT_EQ(_pSound->SetFormat(CSoundLibrary::SF_NONE, TRUE), CSoundLibrary::SF_NONE);
  EXPECT_EQ(Console(), "Setting sound format ...\n  (no sound)\n");
  EXPECT_EQ(sdl_audio_device, 0u);
  EXPECT_EQ(sdl_backbuffer, nullptr);
  EXPECT_TRUE(_pTimer->tm_lhHandlers.IsEmpty());
}

// The first device opened in a process tells standard error that its name is not reported;
// later ones say nothing more. A program of its own opens it first, whatever ran here before.
TEST_F(SoundLibraryTest, TheFirstDeviceOfAProcessTellsItsNameIsNotReported)
{
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({
      _pSound->SetFormat(CSoundLibrary::SF_44100_16, TRUE);
      _pSound->SetFormat(CSoundLibrary::SF_22050_16, TRUE);
      fprintf(stderr, "opened twice\n");
      exit(0);
    }, ::testing::ExitedWithCode(0),
    "STUBBED: Report actual SDL device name\\? in Sources/Engine/Sound/SoundLibrary, line 270\\.\nopened twice\n");
  GTEST_FLAG_SET(death_test_style, strStyle);
}

TEST_F(SoundLibraryTest, UnknownDeviceLeavesNoSound)
{
  snd_strDeviceName = "No Such Device";
  EXPECT_EQ(_pSound->SetFormat(CSoundLibrary::SF_44100_16, TRUE), CSoundLibrary::SF_NONE);
  EXPECT_NE(Console().find("SDL_OpenAudioDevice() error: "), std::string::npos);
  EXPECT_EQ(sdl_audio_device, 0u);
  _pSound->MixSounds();   // nothing to mix into
}

TEST_F(SoundLibraryTest, DedicatedServerOpensNothing)
{
  _bDedicatedServer = TRUE;
  _pSound->Init();
  EXPECT_EQ(Console(), "Dedicated server; not initializing sound.\n");
  EXPECT_EQ(_pShell->GetINDEX("snd_iFormat"), 3);
  _pShell->Execute("snd_iFormat=2;");
  EXPECT_EQ(_pSound->SetFormat(CSoundLibrary::SF_44100_16, TRUE), CSoundLibrary::SF_NONE);
  EXPECT_EQ(sdl_audio_device, 0u);
  EXPECT_EQ(Console(), "");
}

// A data whose file is gone when the format changes cannot be read again: the message is printed,
// the data stays known, without samples, and the new format is set all the same.
TEST_F(SoundLibraryTest, AFailedReloadKeepsTheDataKnown)
{
  const std::string strFile = streamtest::InstallDir() + "Gone.wav";
  streamtest::WriteFile(strFile, wavetest::WaveBytes(wavetest::WaveShape()));
  CSoundData sd;
  sd.Load_t(CTFileName(CTString("Gone.wav")));
  ASSERT_TRUE(sd.sd_Node.IsLinked());
  remove(strFile.c_str());
  Console();
  EXPECT_EQ(_pSound->SetFormat(CSoundLibrary::SF_22050_16, FALSE), CSoundLibrary::SF_22050_16);
  const std::string strOut = Console();
  EXPECT_NE(strOut.find("Cannot open file `" + strFile + "' (No such file or directory)"), std::string::npos)
    << strOut;
  EXPECT_TRUE(sd.sd_Node.IsLinked());
  EXPECT_EQ(sd.sd_pswBuffer, nullptr);
}

// The callback on a ring of the test's: it copies what remains up to the ring's end, wraps,
// and pads the rest of the request with the silence byte.
TEST_F(SoundLibraryTest, CallbackCopiesWhatRemainsAndPadsWithSilence)
{
  struct { INDEX iPos, ctRemain, ctRequest, ctCopied, iPosAfter; } aCases[] = {
    {0, 100, 300, 100, 100},
    {900, 50, 40, 40, 940},
    {900, 300, 200, 200, 100},    // 100 at the end, 100 from the start
    {950, 50, 100, 50, 0},        // the ring's end reached exactly
    {0, 0, 64, 0, 0},
  };
  for (auto &c : aCases) {
    std::vector<UBYTE> aubRing(1000);
    for (size_t i = 0; i < aubRing.size(); i++) {
      aubRing[i] = (UBYTE)(i % 251);
    }
    sdl_backbuffer = aubRing.data();
    sdl_backbuffer_allocation = 1000;
    sdl_backbuffer_pos = c.iPos;
    sdl_backbuffer_remain = c.ctRemain;
    sdl_silence = 0x80;
    std::vector<UBYTE> aubOut(c.ctRequest, 0x11);
    sdl_audio_callback(NULL, aubOut.data(), c.ctRequest);
    for (INDEX i = 0; i < c.ctRequest; i++) {
      const UBYTE ubExpected = i < c.ctCopied ? (UBYTE)(((c.iPos + i) % 1000) % 251) : 0x80;
      ASSERT_EQ(aubOut[i], ubExpected) << c.iPos << "/" << c.ctRemain << " byte " << i;
    }
    EXPECT_EQ(sdl_backbuffer_pos, c.iPosAfter);
    EXPECT_EQ(sdl_backbuffer_remain, c.ctRemain - c.ctCopied);
  }
  sdl_backbuffer = NULL;
  sdl_backbuffer_allocation = sdl_backbuffer_pos = sdl_backbuffer_remain = 0;
}

// A full ring is not mixed again; a muted library mixes nothing, so the device plays silence
// until the next frame's update.
TEST_F(SoundLibraryTest, FullRingAndMuteMixNothing)
{
  ASSERT_EQ(_pSound->SetFormat(CSoundLibrary::SF_44100_16, FALSE), CSoundLibrary::SF_44100_16);
  SDL_PauseAudioDevice(sdl_audio_device, 1);
  TestData td(2, 44100, std::vector<SWORD>(2000, 12000));
  _pSound->AddSoundAware(td.sd);
  TestObject to(td, SPF_LOOP);

  const INDEX ctPasses = _pfSoundProfile->GetCounterCount(CSoundProfile::PCI_MIXINGS);
  _pSound->MixSounds();
  EXPECT_EQ(sdl_backbuffer_remain, sdl_backbuffer_allocation);
  const FLOAT fOffset = to.so.so_fLeftOffset;
  _pSound->MixSounds();
  EXPECT_EQ(_pfSoundProfile->GetCounterCount(CSoundProfile::PCI_MIXINGS), ctPasses + 1);
  EXPECT_EQ(to.so.so_fLeftOffset, fOffset);

  _pSound->Mute();
  EXPECT_EQ(sdl_backbuffer_remain, 0);
  _pSound->MixSounds();
  EXPECT_EQ(sdl_backbuffer_remain, 0);
  std::vector<UBYTE> aubOut(4096, 1);
  SDL_LockAudioDevice(sdl_audio_device);
  sdl_audio_callback(NULL, aubOut.data(), (int)aubOut.size());
  SDL_UnlockAudioDevice(sdl_audio_device);
  EXPECT_EQ(aubOut, std::vector<UBYTE>(4096, sdl_silence));

  _pSound->UpdateSounds();
  _pSound->MixSounds();
  EXPECT_EQ(sdl_backbuffer_remain, sdl_backbuffer_allocation);
  _pSound->RemoveSoundAware(td.sd);
}

// At a mix-ahead of 0.1 s the mixing buffers sized from it hold less than the ring: a full
// ring of a stereo sound at a high pitch is still mixed inside them (the sanitizer build
// watches the bounds).
TEST_F(SoundLibraryTest, ShortMixAheadMixesAFullRing)
{
  snd_tmMixAhead = 0.1f;
  ASSERT_EQ(_pSound->SetFormat(CSoundLibrary::SF_44100_16, FALSE), CSoundLibrary::SF_44100_16);
  SDL_PauseAudioDevice(sdl_audio_device, 1);
  EXPECT_EQ(_pSound->sl_slMixerBufferSize, 18432);
  TestData td(2, 44100, std::vector<SWORD>(3001 * 2, -9000));
  _pSound->AddSoundAware(td.sd);
  TestObject to(td, SPF_LOOP);
  to.so.so_sp.sp_fPitchShift = 2.7f;
  _pSound->MixSounds();
  EXPECT_EQ(sdl_backbuffer_remain, 32768);
  const SWORD *psw = (const SWORD *)sdl_backbuffer;
  EXPECT_LT(psw[2 * 8191], -4000);
  _pSound->RemoveSoundAware(td.sd);
}

// The device's own audio thread drains the ring while this thread mixes, mutes, updates and
// reopens the device, as a game's frames do.
TEST_F(SoundLibraryTest, CallbackThreadAndMixingShareTheRing)
{
  snd_tmMixAhead = 0.1f;
  ASSERT_EQ(_pSound->SetFormat(CSoundLibrary::SF_22050_16, FALSE), CSoundLibrary::SF_22050_16);
  TestData td(1, 22050, std::vector<SWORD>(5000, 3000));
  _pSound->AddSoundAware(td.sd);
  TestObject to(td, SPF_LOOP);
  const Uint64 ullStart = SDL_GetTicks64();
  INDEX ctPlayed = 0;
  for (INDEX iPass = 0; SDL_GetTicks64() - ullStart < 600; iPass++) {
    _pSound->UpdateSounds();
    _pSound->MixSounds();
    if (iPass % 40 == 17) {
      _pSound->Mute();
    }
    if (iPass == 50) {
      _pSound->SetFormat(CSoundLibrary::SF_44100_16, FALSE);
    }
    SDL_LockAudioDevice(sdl_audio_device);
    EXPECT_GE(sdl_backbuffer_remain, 0);
    EXPECT_LE(sdl_backbuffer_remain, sdl_backbuffer_allocation);
    ctPlayed += sdl_backbuffer_remain < sdl_backbuffer_allocation;
    SDL_UnlockAudioDevice(sdl_audio_device);
    SDL_Delay(2);
  }
  EXPECT_GT(ctPlayed, 0);   // the callback took bytes out of the ring
  _pSound->RemoveSoundAware(td.sd);
}

}  // namespace
