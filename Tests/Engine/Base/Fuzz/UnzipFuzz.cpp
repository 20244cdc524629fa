// Group archives from outside: each input is mounted as an archive; every entry is opened,
// read forwards in pieces, read again from its start (a deflated entry restarts) and at its tail.

// The archive reader is compiled into this target, so that each input can start from empty
// tables: the engine itself never unmounts an archive.
#include <Engine/Base/Unzip.cpp>

#include "FuzzSandbox.h"

#include <cstdint>
#include <string>

// The engine library holds its own copy of the reader's one global: not a fault here.
extern "C" const char *__asan_default_options(void)
{
  return "detect_odr_violation=0";
}

namespace {

const std::string &ArchivePath(void)
{
  static const std::string strPath = fuzz::SandboxDir() + "Fuzz.gro";
  return strPath;
}

void ReadEntry(const CTFileName &fnm)
{
  INDEX iHandle = UNZIPOpen_t(fnm);
  // the size comes from the archive: reading stops within the first 128 KiB, whose end stands
  // for the tail of a larger entry
  const SLONG slSize = UNZIPGetSize(iHandle);
  const SLONG slEnd = slSize < 128 * 1024 ? slSize : 128 * 1024;
  const SLONG slPiece = 700;
  UBYTE aub[slPiece];
  try {
    for (SLONG sl = 0; sl < slEnd / 2; sl += slPiece) {
      UNZIPReadBlock_t(iHandle, aub, sl, slPiece);
    }
    UNZIPReadBlock_t(iHandle, aub, 0, slPiece);
    UNZIPReadBlock_t(iHandle, aub, slEnd - slPiece, slPiece);
  } catch (char *) {
  }
  UNZIPClose(iHandle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  const std::string &strPath = ArchivePath();
  // a new file each time: overwriting one in place makes the file system flush it to disk
  remove(strPath.c_str());
  FILE *f = fopen(strPath.c_str(), "wb");
  if (f == NULL || fwrite(pData, 1, ctSize, f) != ctSize || fclose(f) != 0) {
    abort();
  }

  static CTFileName fnmArchive;
  fnmArchive = CTString(strPath.c_str());
  try {
    ReadOneArchiveDir_t(fnmArchive);
  } catch (char *) {
  }
  for (INDEX i = 0; i < UNZIPGetFileCount(); i++) {
    // only the first entry with a name can be opened
    if (UNZIPGetFileIndex(_azeFiles[i].zent_fnmName) != i) {
      continue;
    }
    try {
      ReadEntry(_azeFiles[i].zent_fnmName);
    } catch (char *) {
    }
  }
  _azeFiles.PopAll();
  return 0;
}
