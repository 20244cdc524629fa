// libFuzzer target: the input is a group archive. Its central directory is mounted, and every
// entry it adds is opened and read whole through a file stream, as the loaders read it, then
// read again at a later and an earlier offset through a handle. A damaged or hostile archive
// may be refused; it may never end the process or make it allocate more than its data backs.
//
// Mounted entries stay for the life of the process, so the table grows with every archive
// that mounts; an entry hidden by an earlier input's entry of the same name is skipped.

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static CTFileName _fnmArchive;   // the mounted entries point at it

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char strTemplate[] = "/tmp/ze_archive_fuzz_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) abort();
  const std::string strDir = std::string(strTemplate) + "/";
  _fnmApplicationPath = CTString(strDir.c_str());
  _fnmArchive = CTString((strDir + "Fuzz.gro").c_str());
  CTStream::EnableStreamHandling();
  _pConsole = new CConsole;
  return 0;
}

static void ReadEntry_t(const CTFileName &fnm)
{
  {
    CTFileStream strm;
    strm.Open_t(fnm);
  }
  const INDEX iHandle = UNZIPOpen_t(fnm);
  try {
    UBYTE aub[64];
    UNZIPReadBlock_t(iHandle, aub, UNZIPGetSize(iHandle) / 2, sizeof(aub));
    UNZIPReadBlock_t(iHandle, aub, 0, sizeof(aub));
  } catch (char *) {
    UNZIPClose(iHandle);
    throw;
  }
  UNZIPClose(iHandle);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubData, size_t ctSize)
{
  FILE *f = fopen(_fnmArchive.str_String, "wb");
  if (f == NULL) return 0;
  fwrite(pubData, 1, ctSize, f);
  fclose(f);

  const INDEX ctBefore = UNZIPGetFileCount();
  try {
    ReadOneArchiveDir_t(_fnmArchive);
  } catch (char *) {
    return 0;
  }
  for (INDEX iEntry = ctBefore; iEntry < UNZIPGetFileCount(); iEntry++) {
    const CTFileName fnm = UNZIPGetFileAtIndex(iEntry);
    if (UNZIPGetFileIndex(fnm) != iEntry) continue;
    try {
      ReadEntry_t(fnm);
    } catch (char *) {
    }
  }
  return 0;
}
