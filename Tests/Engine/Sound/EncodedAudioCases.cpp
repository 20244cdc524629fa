// Streamed sounds: Ogg Vorbis and MPEG audio made by SoX and lame at test time, decoded from
// disk and from a group archive written by Python's zipfile; the plug-ins' start-up and each
// one failing alone; the refusals with their lines; and looping sound objects through the mixer.

#include "EncodedAudioFiles.h"
#include "SoundDataTestSupport.h"

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Engine/Sound/SoundMixer.h>
#include <Engine/Sound/SoundObject.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

using streamtest::Fnm;

// The files, made once: "Sounds/" holds the encoders' files, a copy of the Ogg stream named
// ".OGG", a text named ".mp3" and an Ogg stream whose identification header is damaged;
// "Sounds.gro" holds both stereo streams stored ("Stored/") and deflated ("Deflated/").
void MakeFiles(void)
{
  static bool bMade = false;
  if (bMade) {
    return;
  }
  bMade = true;
  const std::string strSounds = streamtest::InstallDir() + "Sounds/";
  ASSERT_TRUE(encodedtest::MakeEncodedAudio(strSounds));
  std::string strOgg = streamtest::ReadFile(strSounds + "Sine.ogg");
  streamtest::WriteFile(strSounds + "Upper.OGG", strOgg);
  ASSERT_EQ(strOgg.substr(28, 7), "\x01vorbis");
  strOgg[29] = 'x';
  streamtest::WriteFile(strSounds + "Damaged.ogg", strOgg);
  streamtest::WriteFile(strSounds + "Text.mp3", "a text file, not MPEG audio\n");
  streamtest::RunPython("import zipfile\n"
                        "with zipfile.ZipFile('Sounds.gro', 'w') as z:\n"
                        "    for kind, how in (('Stored', zipfile.ZIP_STORED), ('Deflated', zipfile.ZIP_DEFLATED)):\n"
                        "        z.write('Sounds/Sine.ogg', kind + '/Sine.ogg', how)\n"
                        "        z.write('Sounds/Sine.MP3', kind + '/Sine.mp3', how)\n");
  UNZIPAddArchive(CTString((streamtest::InstallDir() + "Sounds.gro").c_str()));
  UNZIPReadDirectoriesReverse_t();
}

// Quorix is found beside the running program (the host's test sees to that); here the loader
// is made first, on the built library, and the start-up takes it.
void LoadPlugins(void)
{
  if (_hQuorix == NULL) {
    _hQuorix = CDynamicLoader::GetInstance(ZE_QUORIX_LIB);
  }
  CSoundDecoder::InitPlugins();
}

class EncodedAudio : public ::testing::Test {
protected:
  void SetUp() override
  {
    soundtest::StartSoundParts();
    streamtest::CaptureConsole();
    soundtest::SetLibraryRate(44100);
    snd_fSoundVolume = 1.0f;
    ASSERT_NO_FATAL_FAILURE(MakeFiles());
    if (!_bOVEnabled || !_bQuorixEnabled) {
      LoadPlugins();
    }
    ASSERT_TRUE(_bOVEnabled && _bQuorixEnabled) << con_strCapture.str_String;
    con_strCapture = "";
  }
  void TearDown() override
  {
    _pSoundStock->FreeUnused();
    soundtest::SetLibraryRate(0);
  }
  // The console since the last call, less the loader's lines about the places it tried.
  static std::string Console(void)
  {
    std::istringstream iss(con_strCapture.str_String);
    con_strCapture = "";
    std::string str;
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.rfind("CUnixDynamicLoader error: ", 0) != 0) {
        str += strLine + "\n";
      }
    }
    return str;
  }
};

// The handle the next archive entry opened gets: a decoder that leaves an entry open moves it on.
INDEX NextZipHandle(void)
{
  const INDEX iHandle = UNZIPOpen_t(Fnm("Stored/Sine.ogg"));
  UNZIPClose(iHandle);
  return iHandle;
}

// Everything a decoder gives, asked for in 4 KB pieces.
std::vector<SWORD> DecodeAll(CSoundDecoder &sdc)
{
  std::vector<SWORD> asw;
  SWORD asPiece[2048];
  for (INDEX ctGot; (ctGot = sdc.Decode(asPiece, sizeof(asPiece))) > 0;) {
    asw.insert(asw.end(), asPiece, asPiece + ctGot / 2);
  }
  return asw;
}

// The sine's frequency from the left channel's rises through zero, each counted only after a
// trough, so that the codecs' low noise around silence counts none.
double Frequency(const std::vector<SWORD> &asw)
{
  INDEX iFirst = -1, iLast = -1, ctRises = 0;
  bool bArmed = false;
  for (size_t i = 0; i < asw.size(); i += 2) {
    if (asw[i] < -1000) {
      bArmed = true;
    } else if (bArmed && asw[i] >= 0) {
      bArmed = false;
      iFirst = iFirst < 0 ? (INDEX)i / 2 : iFirst;
      iLast = (INDEX)i / 2;
      ctRises++;
    }
  }
  return ctRises < 2 ? 0.0 : (ctRises - 1) * 44100.0 / (iLast - iFirst);
}

double Rms(const std::vector<SWORD> &asw)
{
  double fSum = 0;
  for (SWORD sw : asw) {
    fSum += (double)sw * sw;
  }
  return asw.empty() ? 0.0 : sqrt(fSum / asw.size());
}

// The plug-ins load both, unload both, and load again; a vorbisfile that cannot be found or a
// Quorix without one of its functions disables only its own format.
TEST_F(EncodedAudio, EachPluginFailsAlone)
{
  auto Plays = [](const char *strName) {
    CSoundDecoder sdc(Fnm(strName));
    return sdc.IsOpen() && Rms(DecodeAll(sdc)) > 1000.0;
  };
  CSoundDecoder::EndPlugins();
  EXPECT_TRUE(_hOV == NULL && _hQuorix == NULL && !_bOVEnabled && !_bQuorixEnabled);
  EXPECT_FALSE(Plays("Sounds/Sine.ogg"));
  EXPECT_FALSE(Plays("Sounds/Sine.MP3"));
  EXPECT_EQ(Console(), "");
  LoadPlugins();
  EXPECT_EQ(Console(), "  vorbisfile shared library loaded, ogg playing enabled\n"
                       "  Quorix shared library loaded, mpx playing enabled\n");
  EXPECT_TRUE(Plays("Sounds/Sine.ogg"));
  EXPECT_TRUE(Plays("Sounds/Sine.MP3"));

  // a loader made before start-up is the one used: here one that found nothing
  CSoundDecoder::EndPlugins();
  _hOV = CDynamicLoader::GetInstance("NoVorbisfile");
  Console();
  LoadPlugins();
  std::string strOut = Console();
  EXPECT_EQ(strOut.find("OGG playing disabled: Cannot load vorbisfile shared library: "), 0u) << strOut;
  EXPECT_NE(strOut.find("libNoVorbisfile.so"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find(".\n  Quorix shared library loaded, mpx playing enabled\n"), std::string::npos) << strOut;
  EXPECT_FALSE(Plays("Sounds/Sine.ogg"));
  EXPECT_TRUE(Plays("Sounds/Sine.MP3"));
  EXPECT_EQ(Console(), "");
  CSoundDecoder::EndPlugins();
  EXPECT_EQ(_hQuorix, nullptr);
  delete _hOV;   // a disabled library keeps its loader
  _hOV = NULL;

  _hQuorix = CDynamicLoader::GetInstance(ZE_TEST_BINARY_DIR "/Tests/QuorixWithoutLength");
  CSoundDecoder::InitPlugins();
  EXPECT_EQ(Console(), "  vorbisfile shared library loaded, ogg playing enabled\n"
                       "MPX playing disabled: Function alDecGetLen not found.\n");
  EXPECT_TRUE(Plays("Sounds/Sine.ogg"));
  EXPECT_FALSE(Plays("Sounds/Sine.MP3"));
  CSoundDecoder::EndPlugins();
  EXPECT_EQ(_hOV, nullptr);
  delete _hQuorix;
  _hQuorix = NULL;
}

// Both formats from disk and from stored archive entries, in any case of the extension: 16-bit
// stereo at the sine's rate, the whole length, the tone at its level; Reset starts again.
TEST_F(EncodedAudio, StreamsDecodeTheWholeToneFromDiskAndArchive)
{
  const std::vector<SWORD> aswWave = [] {
    const std::string str = streamtest::ReadFile(streamtest::InstallDir() + "Sounds/Sine.wav");
    std::vector<SWORD> asw((str.size() - soundtest::WO_DATA) / 2);
    memcpy(asw.data(), str.data() + soundtest::WO_DATA, asw.size() * 2);
    return asw;
  }();
  const INDEX iZipHandle = NextZipHandle();
  for (const char *strName :
       {"Sounds/Sine.ogg", "Sounds/Upper.OGG", "Sounds/Sine.MP3", "Stored/Sine.ogg", "Stored/Sine.mp3"}) {
    SCOPED_TRACE(strName);
    CSoundDecoder sdc(Fnm(strName));
    ASSERT_TRUE(sdc.IsOpen());
    WAVEFORMATEX wfe;
    memset(&wfe, 0xFF, sizeof(wfe));
    sdc.GetFormat(wfe);
    EXPECT_EQ(wfe.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wfe.nChannels, 2);
    EXPECT_EQ(wfe.nSamplesPerSec, 44100u);
    EXPECT_EQ(wfe.wBitsPerSample, 16);
    EXPECT_EQ(wfe.nBlockAlign, 4);
    EXPECT_EQ(wfe.nAvgBytesPerSec, 44100u * 4);
    EXPECT_EQ(wfe.cbSize, 0);

    const std::vector<SWORD> asw = DecodeAll(sdc);
    // MPEG adds the encoder's delay, lame's information frame and the padding of its last frame
    EXPECT_GE(asw.size(), aswWave.size());
    EXPECT_LE(asw.size(), aswWave.size() + 2 * 4 * 1152);
    EXPECT_NEAR(Frequency(asw), 1000.0, 5.0);
    EXPECT_NEAR(20 * log10(Rms(asw) / Rms(aswWave)), 0.0, 1.0);

    sdc.Reset();
    EXPECT_EQ(DecodeAll(sdc).size(), asw.size());
    EXPECT_EQ(Console(), "");
  }
  EXPECT_EQ(NextZipHandle(), iZipHandle);
}

// What cannot be streamed says so with the file's name; the decoder stays closed, gives silence
// of the length asked for and leaves a format untouched; a sound object on it is skipped by the
// mixer. Other extensions leave the decoder closed without a word.
TEST_F(EncodedAudio, RefusalsNameTheFileAndStaySilent)
{
  struct Row {
    const char *strName;
    const char *strLine;
  };
  const Row aRows[] = {
    {"Sounds/Mono.ogg", "Cannot open encoded audio 'Sounds/Mono.ogg' for streaming: not stereo\n"},
    {"Sounds/Mono.mp3", "Cannot open mpx 'Sounds/Mono.mp3' for streaming: not stereo\n"},
    {"Deflated/Sine.ogg", "Cannot open encoded audio 'Deflated/Sine.ogg' for streaming: "
                          "encoded audio in archives must not be compressed!\n\n"},
    {"Deflated/Sine.mp3", "Cannot open mpx 'Deflated/Sine.mp3' for streaming: "
                          "encoded audio in archives must not be compressed!\n\n"},
    {"Sounds/Missing.ogg", "Cannot open encoded audio 'Sounds/Missing.ogg' for streaming: file not found\n"},
    {"Sounds/Missing.mp3", "Cannot open mpx 'Sounds/Missing.mp3' for streaming: file not found\n"},
    {"Sounds/Text.mp3", "Cannot open mpx 'Sounds/Text.mp3' for streaming: not a valid mpeg audio file.\n"},
    {"Sounds/Damaged.ogg", "Cannot open encoded audio 'Sounds/Damaged.ogg' for streaming: cannot open ogg decoder\n"},
    {"Sounds/Sine.wav", ""},
    {"Sounds/Sine.ogg.txt", ""},
  };
  const INDEX iZipHandle = NextZipHandle();
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    {
      CSoundDecoder sdc(Fnm(r.strName));
      EXPECT_EQ(Console(), r.strLine);
      EXPECT_FALSE(sdc.IsOpen());
      WAVEFORMATEX wfe;
      memset(&wfe, 0x5A, sizeof(wfe));
      sdc.GetFormat(wfe);
      EXPECT_EQ(wfe.nChannels, 0x5A5A);
      std::vector<UBYTE> aub(1000, 0xA5);
      EXPECT_EQ(sdc.Decode(aub.data(), 999), 999);
      EXPECT_EQ(aub, [] { std::vector<UBYTE> a(999, 0); a.push_back(0xA5); return a; }());
    }
    if (std::string(r.strLine) == "" || std::string(r.strName).find("Missing") != std::string::npos) {
      continue;
    }
    // the data loads streamed with no format, its probe of the format refusing with the
    // decoder's line about the stream it read (a file on the disk by its full path, a file of
    // an archive by its name there); each play opens a decoder again on the sound's name,
    // which refuses with the line above
    std::string strProbe = r.strLine;
    if (std::string(r.strName).rfind("Sounds/", 0) == 0) {
      const size_t iName = strProbe.find(r.strName);
      strProbe.insert(iName, streamtest::InstallDir());
    }
    CSoundObject so;
    for (INDEX iPlay = 0; iPlay < 2; iPlay++) {
      so.Play_t(Fnm(r.strName), SPF_LOOP);
      EXPECT_EQ(Console(), iPlay == 0 ? strProbe + r.strLine : std::string(r.strLine)) << iPlay;
    }
    ASSERT_NE(so.so_psdcDecoder, nullptr);
    so.so_slFlags |= SPF_PREPARED;
    std::vector<SLONG> asl(2 * 1000 + 2, 0x5A5A5A5A);
    ResetMixer(asl.data(), 1000 * 4);
    MixSound(&so);
    EXPECT_EQ(asl, [] { std::vector<SLONG> a(2000, 0); a.push_back(0x5A5A5A5A); a.push_back(0x5A5A5A5A); return a; }());
    EXPECT_TRUE(so.so_slFlags & SPF_PLAYING);
    so.Stop();
  }
  EXPECT_EQ(NextZipHandle(), iZipHandle);
}

// A looping stream runs out, is reset by the mixer and goes on in the same pass: three loops and
// more of tone with no silence as long as a mixing pass (MPEG's encoder delay and padding are
// silent for a few hundredths of a second at each loop).
TEST_F(EncodedAudio, LoopingStreamsPlayOnWithoutGaps)
{
  const SLONG ctPassFrames = 4410;
  const INDEX ctPasses = (INDEX)(3.3 * encodedtest::SINE_SECONDS * 44100 / ctPassFrames);
  std::vector<SWORD> aswDecode(2 * ctPassFrames + 4);
  _pSound->sl_pswDecodeBuffer = aswDecode.data();
  for (const char *strName : {"Sounds/Sine.ogg", "Sounds/Sine.MP3"}) {
    SCOPED_TRACE(strName);
    CSoundObject so;
    so.Play_t(Fnm(strName), SPF_LOOP);
    so.so_slFlags |= SPF_PREPARED;
    CSoundDecoder *psdc = so.so_psdcDecoder;
    ASSERT_TRUE(psdc != NULL && psdc->IsOpen());
    std::vector<SLONG> aslPass(2 * ctPassFrames + 2);
    SLONG ctSilent = 0, ctLongestSilence = 0, ctAudible = 0;
    for (INDEX iPass = 0; iPass < ctPasses; iPass++) {
      ResetMixer(aslPass.data(), ctPassFrames * 4);
      MixSound(&so);
      for (SLONG i = 0; i < ctPassFrames; i++) {
        const bool bSilent = abs(aslPass[2 * i]) < 100 && abs(aslPass[2 * i + 1]) < 100;
        ctSilent = bSilent ? ctSilent + 1 : 0;
        ctLongestSilence = std::max(ctLongestSilence, ctSilent);
        ctAudible += !bSilent;
      }
    }
    EXPECT_LT(ctLongestSilence, ctPassFrames);
    EXPECT_GT(ctAudible, ctPasses * ctPassFrames * 9 / 10);
    // the same decoder all along, still playing
    EXPECT_EQ(so.so_psdcDecoder, psdc);
    EXPECT_TRUE(so.so_slFlags & SPF_PLAYING);
    so.Stop();
  }
  _pSound->sl_pswDecodeBuffer = NULL;
  EXPECT_EQ(Console(), "");
}

// The library's decode buffer holds eight source frames an output frame and the partner frame:
// a stream pitched up twentyfold takes eight, and nothing after the buffer is written.
TEST_F(EncodedAudio, AHighPitchTakesNoMoreThanTheDecodeBufferHolds)
{
  const SLONG ctPassFrames = 441;
  const size_t ctBufferSamples = ctPassFrames * 8 * 2 + 2;
  std::vector<SWORD> aswDecode(ctBufferSamples + 4096, 0x7A7A);
  _pSound->sl_pswDecodeBuffer = aswDecode.data();
  for (const char *strName : {"Sounds/Sine.ogg", "Sounds/Sine.MP3"}) {
    SCOPED_TRACE(strName);
    CSoundObject so;
    so.Play_t(Fnm(strName), 0);
    so.so_slFlags |= SPF_PREPARED;
    so.so_sp.sp_fPitchShift = 20.0f;
    std::vector<SLONG> aslPass(2 * ctPassFrames + 2);
    ResetMixer(aslPass.data(), ctPassFrames * 4);
    MixSound(&so);
    EXPECT_TRUE(so.so_slFlags & SPF_PLAYING);
    EXPECT_EQ(std::count(aswDecode.begin() + ctBufferSamples, aswDecode.end(), (SWORD)0x7A7A), 4096);
    so.Stop();
  }
  _pSound->sl_pswDecodeBuffer = NULL;
}

}  // namespace
