// Times the streamed-sound decoders: 60 s of a 1 kHz stereo sine at 44.1 kHz, encoded by lame at
// 192 kbit/s and by SoX's Vorbis writer at quality 5, decoded through CSoundDecoder::Decode in
// 4 KB pieces, against the same pieces taken with Quorix's and vorbisfile's own calls directly
// (alRead on alOpenDecoder; ov_read on ov_fopen). Each figure is the best of 5 runs, opening
// included, in microseconds per second of audio; the ratio is the engine's share on top.
// Usage: DecoderBenchmark [runs]

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Quorix/Quorix.h>

#include <vorbis/vorbisfile.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static const int _ctPieceBytes = 4096;
static const double _dSeconds = 60.0;
static char _achPiece[_ctPieceBytes];

// Quorix as the engine binds it, typed by its header.
struct QuorixCalls {
  decltype(&alInitLibrary) pInit;
  decltype(&alOpenInputFile) pOpenInputFile;
  decltype(&alOpenDecoder) pOpenDecoder;
  decltype(&alRead) pRead;
  decltype(&alClose) pClose;
};

template <class F>
static void Bind(void *pvLib, F &pfn, const char *strName)
{
  pfn = reinterpret_cast<F>(dlsym(pvLib, strName));
  if (pfn == NULL) {
    fprintf(stderr, "DecoderBenchmark: Quorix has no %s\n", strName);
    exit(1);
  }
}

static long long DecodeEngine(const char *strName)
{
  const CTFileName fnm = CTString(strName);
  CSoundDecoder sdc(fnm);
  if (!sdc.IsOpen()) {
    fprintf(stderr, "DecoderBenchmark: the engine did not open %s\n", strName);
    exit(1);
  }
  long long ct = 0;
  for (INDEX ctGot; (ctGot = sdc.Decode(_achPiece, _ctPieceBytes)) > 0;) {
    ct += ctGot;
  }
  return ct;
}

static long long DecodeQuorix(const QuorixCalls &qc, const std::string &strPath)
{
  const int hFile = qc.pOpenInputFile(strPath.c_str());
  const int hDecoder = qc.pOpenDecoder(hFile);
  long long ct = 0;
  for (int ctGot; (ctGot = qc.pRead(hDecoder, _achPiece, _ctPieceBytes)) > 0;) {
    ct += ctGot;
  }
  qc.pClose(hDecoder);
  qc.pClose(hFile);
  return ct;
}

static long long DecodeVorbis(const std::string &strPath)
{
  OggVorbis_File ovf;
  if (ov_fopen(strPath.c_str(), &ovf) != 0) {
    fprintf(stderr, "DecoderBenchmark: vorbisfile did not open %s\n", strPath.c_str());
    exit(1);
  }
  long long ct = 0;
  int iSection = 0;
  for (long slGot; (slGot = ov_read(&ovf, _achPiece, _ctPieceBytes, 0, 2, 1, &iSection)) > 0;) {
    ct += slGot;
  }
  ov_clear(&ovf);
  return ct;
}

// One pair of figures and their ratio; both ways must give the same number of bytes.
static void Report(const char *strWhat, int ctRuns, long long (*pfnEngine)(void), long long (*pfnDirect)(void))
{
  long long ctEngine = 0, ctDirect = 0;
  const double dEngine = BestTime(ctRuns, [&] { ctEngine = pfnEngine(); });
  const double dDirect = BestTime(ctRuns, [&] { ctDirect = pfnDirect(); });
  if (ctEngine != ctDirect) {
    fprintf(stderr, "DecoderBenchmark: %s: the engine gave %lld bytes, the library %lld\n", strWhat, ctEngine,
            ctDirect);
    exit(1);
  }
  PrintFigure(std::string(strWhat) + " through CSoundDecoder", dEngine * 1e6 / _dSeconds, "us per second of audio");
  PrintFigure(std::string(strWhat) + " through the library's own calls", dDirect * 1e6 / _dSeconds,
              "us per second of audio");
  PrintFigure(std::string(strWhat) + " engine / library", dEngine / dDirect, "(target at most 1.10)", 3);
}

static std::string _strDir;
static QuorixCalls _qc;

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, "Usage: DecoderBenchmark [runs]\n"
                                  "  decodes 60 s of 192 kbit/s MP3 and quality-5 Ogg Vorbis, best of [runs] (5)\n");
  const int ctRuns = argc > 1 ? atoi(argv[1]) : 5;
  if (ctRuns <= 0) {
    fprintf(stderr, "DecoderBenchmark: runs must be a whole number above 0\n");
    return 2;
  }
  PrintReportHead("DecoderBenchmark", 1);

  char strTemplate[] = "/tmp/ze_decoderbench_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    return 1;
  }
  _strDir = std::string(strTemplate) + "/";
  const std::string strMake = "cd '" + _strDir + "' && sox -D -r 44100 -n -b 16 -c 2 Sine.wav synth 60 sine 1000 "
                              "vol 0.5 && lame --quiet -b 192 Sine.wav Sine.mp3 && sox Sine.wav -C 5 Sine.ogg";
  if (system(strMake.c_str()) != 0) {
    fprintf(stderr, "DecoderBenchmark: sox or lame failed\n");
    return 1;
  }

  _pConsole = new CConsole;
  _fnmApplicationPath = CTString(_strDir.c_str());
  CTStream::EnableStreamHandling();
  // without the engine's file system the loader does not look beside this program: it is
  // given the built Quorix, which the start-up then binds
  _hQuorix = CDynamicLoader::GetInstance(QUORIX_LIBRARY);
  CSoundDecoder::InitPlugins();
  if (!_bOVEnabled || !_bQuorixEnabled) {
    fprintf(stderr, "DecoderBenchmark: the decoders did not load\n");
    return 1;
  }
  // the same copy of Quorix the engine loaded
  void *pvQuorix = dlopen(QUORIX_LIBRARY, RTLD_NOW);
  if (pvQuorix == NULL) {
    fprintf(stderr, "DecoderBenchmark: %s\n", dlerror());
    return 1;
  }
  Bind(pvQuorix, _qc.pInit, "alInitLibrary");
  Bind(pvQuorix, _qc.pOpenInputFile, "alOpenInputFile");
  Bind(pvQuorix, _qc.pOpenDecoder, "alOpenDecoder");
  Bind(pvQuorix, _qc.pRead, "alRead");
  Bind(pvQuorix, _qc.pClose, "alClose");
  _qc.pInit();

  Report("MP3 192 kbit/s", ctRuns, [] { return DecodeEngine("Sine.mp3"); },
         [] { return DecodeQuorix(_qc, _strDir + "Sine.mp3"); });
  Report("Ogg Vorbis q5", ctRuns, [] { return DecodeEngine("Sine.ogg"); },
         [] { return DecodeVorbis(_strDir + "Sine.ogg"); });

  CSoundDecoder::EndPlugins();
  dlclose(pvQuorix);
  system(("rm -rf '" + _strDir + "'").c_str());
  return 0;
}
