// WAV files made by SoX, read by the sound data and converted to the library's rate; damaged
// headers patched into SoX's files; the wave reader's misuse; the data's description, memory and
// streamed names.

#include "SoundDataTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Sound/PCMWaveInput.h>
#include <Engine/Sound/SoundDecoder.h>

#include <SDL.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using soundtest::Patch;
using soundtest::Sample16;
using streamtest::Fnm;

class WaveInput : public ::testing::Test {
protected:
  void SetUp() override
  {
    soundtest::StartSoundParts();
    streamtest::CaptureConsole();
  }
  void TearDown() override { soundtest::SetLibraryRate(0); }
};

// The samples of a loaded data, with the guard frame after them.
std::vector<int16_t> Samples(const CSoundData &sd, size_t ctSamples)
{
  return std::vector<int16_t>(sd.sd_pswBuffer, sd.sd_pswBuffer + ctSamples);
}

TEST_F(WaveInput, ConvertsToTheLibraryRate)
{
  struct Row {
    const char *strName;
    unsigned uRate;
    const char *strFormat;
    const char *strEffects;
    std::function<void(std::string &)> fnPatch;
    ULONG ulLibraryRate;
    ULONG ulRate, ulBlockAlign, ctFrames;
    // the expected samples from the file's bytes
    std::function<std::vector<int16_t>(const std::string &)> fnExpected;
  };
  auto Unsigned8 = [](const std::string &str) {
    std::vector<int16_t> a;
    for (size_t i = soundtest::WO_DATA; i < str.size(); i++) {
      a.push_back((int16_t)(((uint8_t)str[i] - 128) * 256));
    }
    return a;
  };
  auto Signed16From = [](size_t iStart) {
    return [iStart](const std::string &str) {
      std::vector<int16_t> a;
      for (size_t i = iStart; i + 1 < str.size(); i += 2) {
        a.push_back(Sample16(str, i));
      }
      return a;
    };
  };
  // each output frame the mean of two input frames per channel, rounded down; an odd last one alone
  auto HalvedStereo = [](const std::string &str) {
    std::vector<int16_t> a;
    const size_t ctFrames = (str.size() - soundtest::WO_DATA) / 4;
    for (size_t iFrame = 0; iFrame < ctFrames; iFrame += 2) {
      for (size_t iChannel = 0; iChannel < 2; iChannel++) {
        const int s0 = Sample16(str, soundtest::WO_DATA + iFrame * 4 + iChannel * 2);
        const int s1 = iFrame + 1 < ctFrames ? Sample16(str, soundtest::WO_DATA + (iFrame + 1) * 4 + iChannel * 2) : s0;
        a.push_back((int16_t)((s0 + s1) >> 1));
      }
    }
    return a;
  };
  // each output frame the mean of eight mono input frames, rounded down; the last of fewer
  auto MeanOf8 = [](const std::string &str) {
    std::vector<int16_t> a;
    const size_t ctFrames = (str.size() - soundtest::WO_DATA) / 2;
    for (size_t iFirst = 0; iFirst < ctFrames; iFirst += 8) {
      int iSum = 0, ct = 0;
      for (size_t i = iFirst; i < iFirst + 8 && i < ctFrames; i++, ct++) {
        iSum += Sample16(str, soundtest::WO_DATA + i * 2);
      }
      a.push_back((int16_t)std::floor((double)iSum / ct));
    }
    return a;
  };
  const Row aRows[] = {
    {"8-bit mono below the library's rate keeps its rate", 11025, "-b 8 -c 1", "synth 1000s sine 440 vol 0.5", nullptr,
     44100, 11025, 2, 1000, Unsigned8},
    {"16-bit stereo at twice the library's rate is halved", 44100, "-b 16 -c 2", "synth 1001s sine 440 sine 3000", nullptr,
     22050, 22050, 4, 501, HalvedStereo},
    // SoX writes float samples with an 18-byte "fmt " chunk and a "fact" chunk; as 16-bit PCM
    // the same bytes are 20 frames of plain samples
    {"an 18-byte fmt chunk and a fact chunk", 11025, "-e floating-point -b 32 -c 1", "synth 10s sine 440",
     [](std::string &str) {
       Patch(str, soundtest::WO_TAG, 1, 2);
       Patch(str, soundtest::WO_BLOCKALIGN, 2, 2);
       Patch(str, soundtest::WO_BITS, 16, 2);
     },
     44100, 11025, 2, 20, Signed16From(58)},
    // the six fields are read whatever the chunk's size says
    {"a fmt chunk that says 14 bytes is read as 16", 11025, "-b 16 -c 1", "synth 10s sine 440",
     [](std::string &str) { Patch(str, soundtest::WO_FMTSIZE, 14, 4); }, 44100, 11025, 2, 10,
     Signed16From(soundtest::WO_DATA)},
    {"a rate of 352.8 kHz is lowered to the library's, eight frames a frame", 11025, "-b 16 -c 1", "synth 20s sine 440",
     [](std::string &str) { Patch(str, soundtest::WO_RATE, 352800, 4); }, 44100, 44100, 2, 3, MeanOf8},
    {"an empty data chunk holds no frames and a silent guard frame", 44100, "-b 16 -c 1", "synth 10s sine 440",
     [](std::string &str) {
       str.resize(soundtest::WO_DATA);
       Patch(str, soundtest::WO_DATASIZE, 0, 4);
     },
     22050, 22050, 2, 0, [](const std::string &) { return std::vector<int16_t>(); }},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    std::string strFile = soundtest::Sox("Sounds/Table.wav", r.uRate, r.strFormat, r.strEffects);
    if (r.fnPatch) {
      r.fnPatch(strFile);
      soundtest::PutFile("Sounds/Table.wav", strFile);
    }
    soundtest::SetLibraryRate(r.ulLibraryRate);
    CSoundData sd;
    ASSERT_EQ(soundtest::Thrown([&] { sd.Load_t(Fnm("Sounds/Table.wav")); }), "");
    EXPECT_EQ(sd.sd_wfeFormat.nSamplesPerSec, r.ulRate);
    EXPECT_EQ(sd.sd_wfeFormat.wBitsPerSample, 16);
    EXPECT_EQ(sd.sd_wfeFormat.nBlockAlign, r.ulBlockAlign);
    EXPECT_EQ(sd.sd_slBufferSampleSize, (SLONG)r.ctFrames);
    EXPECT_EQ(sd.sd_ulFlags, 0u);
    const size_t ctSamples = r.ctFrames * sd.sd_wfeFormat.nChannels;
    std::vector<int16_t> aExpected = r.fnExpected(strFile);
    aExpected.resize(ctSamples);
    EXPECT_EQ(Samples(sd, ctSamples), aExpected);
    // the guard frame repeats the first 4 bytes
    const std::vector<int16_t> aGuard(sd.sd_pswBuffer + ctSamples, sd.sd_pswBuffer + ctSamples + 2);
    EXPECT_EQ(aGuard, r.ctFrames > 0 ? Samples(sd, 2) : std::vector<int16_t>({0, 0}));
    EXPECT_EQ(sd.GetUsedMemory(), 80 + (INDEX)ctSamples * 2);
    EXPECT_TRUE(sd.sd_Node.IsLinked());
  }
}

TEST_F(WaveInput, RefusesDamagedHeaders)
{
  const std::string strBadTag = "PCM Wave Input (input): Invalid format tag, not a PCM Wave file!";
  const std::string strEof = "EOF reached, file " + std::string(_fnmApplicationPath.str_String) + "Sounds/Bad.wav";
  struct Row {
    const char *strName;
    const char *strFormat;
    std::function<void(std::string &)> fnPatch;
    std::string strError;
    off_t ctFileBytes = 0;   // the file grown to this length by a hole at its end (0: as made)
  };
  const Row aRows[] = {
    {"float samples, tag 3", "-e floating-point -b 32 -c 1", nullptr, strBadTag},
    {"24 bits, extensible", "-b 24 -c 1", nullptr, strBadTag},
    {"24 bits as PCM", "-b 24 -c 1", [](std::string &str) { Patch(str, soundtest::WO_TAG, 1, 2); },
     "PCM Wave Input (input): Unknown Bits Per Sample value!"},
    {"4 channels as PCM", "-b 16 -c 4", [](std::string &str) { Patch(str, soundtest::WO_TAG, 1, 2); },
     "PCM Wave Input (input): Invalid number of channels!"},
    {"rate 0", "-b 16 -c 1", [](std::string &str) { Patch(str, soundtest::WO_RATE, 0, 4); },
     "PCM Wave Input (input): Invalid sample rate!"},
    {"a fmt chunk beyond the file", "-b 16 -c 1",
     [](std::string &str) { Patch(str, soundtest::WO_FMTSIZE, 0x7FFFFFF0, 4); }, "Invalid chunk size 2147483616"},
    {"another chunk before data", "-b 16 -c 1",
     [](std::string &str) { str.insert(soundtest::WO_DATASIZE - 4, std::string("LIST\0\0\0\0", 8)); },
     "Chunk ID validation failed.\nExpected ID \"data\" but found \"LIST\"\n"},
    // samples beyond the file end the reading there, before they are given memory
    {"a data chunk claiming 1 GB", "-b 16 -c 1",
     [](std::string &str) { Patch(str, soundtest::WO_DATASIZE, 0x40000000, 4); }, strEof},
    {"a data chunk half a frame short", "-b 16 -c 2", [](std::string &str) { str.resize(str.size() - 2); }, strEof},
    // 1 GB of 8-bit samples that the file holds are 2 GB at 16 bits: more than a block's 32-bit size
    {"8-bit data of 1 GB", "-b 8 -c 1", [](std::string &str) { Patch(str, soundtest::WO_DATASIZE, 0x40000000, 4); },
     "PCM Wave Input (desired): Wave data larger than 2147483392 bytes!", soundtest::WO_DATA + 0x40000000},
    {"no RIFF", "-b 16 -c 1", [](std::string &str) { str[0] = 'X'; },
     "Chunk ID validation failed.\nExpected ID \"RIFF\" but found \"XIFF\"\n"},
  };
  soundtest::SetLibraryRate(44100);
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    std::string strFile = soundtest::Sox("Sounds/Bad.wav", 11025, r.strFormat, "synth 10s sine 440");
    if (r.fnPatch) {
      r.fnPatch(strFile);
    }
    soundtest::PutFile("Sounds/Bad.wav", strFile);
    if (r.ctFileBytes != 0) {
      ASSERT_EQ(truncate((streamtest::InstallDir() + "Sounds/Bad.wav").c_str(), r.ctFileBytes), 0);
    }
    CSoundData sd;
    EXPECT_EQ(soundtest::Thrown([&] { sd.Load_t(Fnm("Sounds/Bad.wav")); }), r.strError);
    EXPECT_EQ(sd.sd_pswBuffer, nullptr);
  }
}

TEST_F(WaveInput, ReportsMisuse)
{
  const std::string strFile = wavetest::WaveBytes(wavetest::WaveShape());
  WAVEFORMATEX wfe = {};
  SWORD aswBuffer[64];
  {
    PCMWaveInput pwi;
    CTMemoryStream strm((void *)strFile.data(), (SLONG)strFile.size(), CTStream::OPENMODE_READ);
    EXPECT_EQ(soundtest::Thrown([&] { pwi.LoadData_t(&strm, aswBuffer, wfe); }), "PCM Wave Input: Info not loaded.");
    wfe = pwi.LoadInfo_t(&strm);
    EXPECT_EQ(soundtest::Thrown([&] { pwi.LoadInfo_t(&strm); }), "PCM Wave Input: Info already loaded.");
    WAVEFORMATEX wfeBad = wfe;
    wfeBad.nChannels = 3;
    EXPECT_EQ(soundtest::Thrown([&] { pwi.LoadData_t(&strm, aswBuffer, wfeBad); }),
              "PCM Wave Input (desired): Invalid number of channels!");
    pwi.LoadData_t(&strm, aswBuffer, wfe);
    EXPECT_EQ(soundtest::Thrown([&] { pwi.LoadData_t(&strm, aswBuffer, wfe); }), "PCM Wave Input: Data already loaded");
  }
  CSoundData sd;
  CTMemoryStream strmOut;
  EXPECT_EQ(soundtest::Thrown([&] { sd.Write_t(&strmOut); }), "Cannot write sounds!");
}

TEST_F(WaveInput, DescriptionMemoryAndStreamedNames)
{
  soundtest::Sox("Sounds/Long.wav", 22050, "-b 16 -c 2", "synth 1.5 sine 440");
  soundtest::SetLibraryRate(44100);
  {
    CSoundData sd;
    sd.Load_t(Fnm("Sounds/Long.wav"));
    EXPECT_STREQ(sd.GetDescription().str_String, "22kHz 16bit stereo 1.50s");
    EXPECT_DOUBLE_EQ(sd.GetSecondsLength(), 1.5);
  }
  // without a device the data is linked but holds no samples
  soundtest::SetLibraryRate(0);
  {
    CSoundData sd;
    sd.Load_t(Fnm("Sounds/Long.wav"));
    EXPECT_EQ(sd.sd_pswBuffer, nullptr);
    EXPECT_EQ(sd.GetUsedMemory(), 80);
    EXPECT_TRUE(sd.sd_Node.IsLinked());
    sd.Clear();
    EXPECT_FALSE(sd.sd_Node.IsLinked());
  }
  // encoded names in any case are streamed, whatever their bytes
  for (const char *strName : {"Sounds/Music.OGG", "Sounds/Music.ogg", "Sounds/Speech.Mp3"}) {
    SCOPED_TRACE(strName);
    soundtest::PutFile(strName, "not audio");
    CSoundData sd;
    con_strCapture = "";
    ASSERT_EQ(soundtest::Thrown([&] { sd.Load_t(Fnm(strName)); }), "");
    EXPECT_EQ(sd.sd_ulFlags, (ULONG)(SDF_ENCODED | SDF_STREAMING));
    EXPECT_EQ(sd.GetSecondsLength(), 0.0);
    EXPECT_EQ(sd.sd_pswBuffer, nullptr);
    EXPECT_TRUE(sd.sd_Node.IsLinked());
    // a decoder that does not open leaves a format the mixer refuses; the load says what a
    // decoder says, which is nothing while no decoding library is loaded
    EXPECT_EQ(sd.sd_wfeFormat.nChannels, 0);
    const std::string strLoad = con_strCapture.str_String;
    con_strCapture = "";
    { CSoundDecoder sdc(Fnm(strName)); }
    EXPECT_EQ(strLoad, con_strCapture.str_String);
  }
}

// Data loaded while no device is open gets its samples when the library opens one, at its rate.
TEST_F(WaveInput, OpeningTheDeviceConvertsLoadedData)
{
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  soundtest::Sox("Sounds/Early.wav", 44100, "-b 16 -c 1", "synth 1001s sine 440");
  CSoundData *psd = _pSoundStock->Obtain_t(Fnm("Sounds/Early.wav"));
  EXPECT_EQ(psd->sd_pswBuffer, nullptr);
  ASSERT_EQ(_pSound->SetFormat(CSoundLibrary::SF_22050_16, FALSE), CSoundLibrary::SF_22050_16);
  EXPECT_EQ(psd->sd_wfeFormat.nSamplesPerSec, 22050u);
  EXPECT_EQ(psd->sd_slBufferSampleSize, 501);
  EXPECT_NE(psd->sd_pswBuffer, nullptr);
  EXPECT_STREQ(psd->GetName().str_String, "Sounds/Early.wav");
  _pSound->SetFormat(CSoundLibrary::SF_NONE, FALSE);
  // read again without a device it holds no samples, and counts none
  psd->Reload();
  EXPECT_EQ(psd->sd_pswBuffer, nullptr);
  EXPECT_EQ(psd->sd_slBufferSampleSize, 0);
  _pSoundStock->Release(psd);
  _pSoundStock->FreeUnused();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
