// Reads every entry of a 200 MB archive of deflated and stored entries through CTFileStream
// and reports the throughput beside zlib's own inflate of the same entries and `unzip -p` of
// the same archive, all measured in this run.
//
// Usage: StreamsBenchmark [work directory]   (default /tmp/ze_streams_bench; the archive is
// made there on first use with Python's zipfile and kept for later runs)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const char *_strMakeArchive = R"PY(
import os, random, zipfile
random.seed(7)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9)))
         for _ in range(5000)]
block = ' '.join(random.choice(words) for _ in range(400000)).encode()[:2 << 20]
with zipfile.ZipFile('Bench.gro', 'w') as z:
    for i in range(100):
        # compressible text with some noise, so inflate has real work
        data = bytearray(block[(i * 9973) % len(block):] + block[:(i * 9973) % len(block)])
        for j in range(0, len(data), 4096):
            data[j:j + 16] = os.urandom(16)
        method = zipfile.ZIP_STORED if i % 4 == 0 else zipfile.ZIP_DEFLATED
        z.writestr('Data/Entry%03d.bin' % i, bytes(data), compress_type=method)
)PY";

static double Seconds(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, "Usage: StreamsBenchmark [work directory]   (default /tmp/ze_streams_bench)\n");
  PrintReportHead("StreamsBenchmark", 1);
  std::string strDir = argc > 1 ? argv[1] : "/tmp/ze_streams_bench";
  std::string strArchive = strDir + "/Bench.gro";
  if (system(("mkdir -p '" + strDir + "'").c_str()) != 0) {
    return 1;
  }
  FILE *f = fopen(strArchive.c_str(), "rb");
  if (f == NULL) {
    printf("making %s ...\n", strArchive.c_str());
    FILE *fScript = fopen((strDir + "/make.py").c_str(), "w");
    fputs(_strMakeArchive, fScript);
    fclose(fScript);
    if (system(("cd '" + strDir + "' && python3 make.py").c_str()) != 0) {
      return 1;
    }
  } else {
    fclose(f);
  }

  CTStream::EnableStreamHandling();
  _fnmApplicationPath = CTString((strDir + "/").c_str());
  UNZIPAddArchive(CTString(strArchive.c_str()));
  UNZIPReadDirectoriesReverse_t();
  INDEX ctEntries = UNZIPGetFileCount();

  // warm the page cache so every contender reads from memory
  if (system(("cat '" + strArchive + "' > /dev/null").c_str()) != 0) {
    return 1;
  }

  double fBytes = 0;
  const int ctRuns = 3;
  double fStreamBest = 1e9, fZlibBest = 1e9, fUnzipBest = 1e9;
  for (int iRun = 0; iRun < ctRuns; iRun++) {
    // through the engine's file streams, as every loader reads; the loader's own buffer
    // is made once, so only the stream's work is timed
    static std::vector<char> ach(4 << 20);
    fBytes = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (INDEX i = 0; i < ctEntries; i++) {
      CTFileStream strm;
      strm.Open_t(UNZIPGetFileAtIndex(i));
      SLONG slSize = strm.GetStreamSize();
      if ((size_t)slSize > ach.size()) {
        ach.resize(slSize);
      }
      strm.Read_t(ach.data(), slSize);
      fBytes += slSize;
    }
    double fStream = Seconds(t0);

    // zlib's own inflate of the same entries, compressed bytes read with plain stdio
    t0 = std::chrono::steady_clock::now();
    FILE *fArchive = fopen(strArchive.c_str(), "rb");
    for (INDEX i = 0; i < ctEntries; i++) {
      INDEX iHandle = UNZIPOpen_t(UNZIPGetFileAtIndex(i));
      CTFileName fnmZip;
      SLONG slOffset, slCompressed, slUncompressed;
      BOOL bCompressed;
      UNZIPGetFileInfo(iHandle, fnmZip, slOffset, slCompressed, slUncompressed, bCompressed);
      UNZIPClose(iHandle);
      std::vector<unsigned char> aubIn(slCompressed), aubOut(slUncompressed);
      fseek(fArchive, slOffset, SEEK_SET);
      if (fread(aubIn.data(), 1, slCompressed, fArchive) != (size_t)slCompressed) {
        return 1;
      }
      if (bCompressed) {
        z_stream zs = {};
        inflateInit2(&zs, -15);
        zs.next_in = aubIn.data();
        zs.avail_in = slCompressed;
        zs.next_out = aubOut.data();
        zs.avail_out = slUncompressed;
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
      } else {
        aubOut.assign(aubIn.begin(), aubIn.end());
      }
    }
    fclose(fArchive);
    double fZlib = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    if (system(("unzip -p '" + strArchive + "' > /dev/null").c_str()) != 0) {
      return 1;
    }
    double fUnzip = Seconds(t0);

    fStreamBest = fStream < fStreamBest ? fStream : fStreamBest;
    fZlibBest = fZlib < fZlibBest ? fZlib : fZlibBest;
    fUnzipBest = fUnzip < fUnzipBest ? fUnzip : fUnzipBest;
  }

  double fMB = fBytes / (1024.0 * 1024.0);
  printf("%d entries, %.1f MB uncompressed, best of %d runs\n", ctEntries, fMB, ctRuns);
  printf("  CTFileStream:      %7.3f s  %8.1f MB/s\n", fStreamBest, fMB / fStreamBest);
  printf("  zlib inflate:      %7.3f s  %8.1f MB/s\n", fZlibBest, fMB / fZlibBest);
  printf("  unzip -p:          %7.3f s  %8.1f MB/s\n", fUnzipBest, fMB / fUnzipBest);
  printf("  CTFileStream / zlib time: %.2fx (target at most 1.20x)\n", fStreamBest / fZlibBest);
  return 0;
}
