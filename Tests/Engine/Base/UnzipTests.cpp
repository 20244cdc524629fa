// Group archives made by Python's zipfile and the zip program, mounted once for the whole
// program and read through the archive functions and through file streams.

#include "StreamTestSupport.h"

#include <Engine/Base/Unzip.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace unziptests {

using namespace streamtest;

namespace {

// Every archive of the tests. Names hold the cases: Base1/Base2 override each other,
// Mods/ holds a mod archive, the Bad* archives each fail in their own way.
const char *_strMakeArchives = R"PY(
import os, struct, subprocess, zipfile, zlib

def data(n, seed):
    out = bytearray()
    x = seed
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7fffffff
        out += b'%d ' % (x % 1000)
    return bytes(out[:n])

def patch(path, old, new):
    b = open(path, 'rb').read()
    assert old in b and len(old) == len(new)
    open(path, 'wb').write(b.replace(old, new))

os.makedirs('Mods/M1', exist_ok=True)
os.makedirs('src/Dir/Sub', exist_ok=True)
open('big.bin', 'wb').write(data(10000, 1))

with zipfile.ZipFile('Base1.gro', 'w') as z:
    z.writestr('Shared.txt', 'from base1')
    z.writestr(zipfile.ZipInfo('Dir/'), '')
    z.writestr('Stored.txt', '0123456789', compress_type=zipfile.ZIP_STORED)
    z.writestr('Deflated/Big.bin', data(10000, 1), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('MiXeD/CaSe.TXT', 'case', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Lines.txt', 'one\r\ntwo\nlast', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Ends.txt', 'x\n', compress_type=zipfile.ZIP_STORED)
    z.writestr('Empty.txt', '')
    z.comment = b'c' * 1000

with zipfile.ZipFile('Base2.gro', 'w') as z:
    z.writestr('Shared.txt', 'from base2')
    z.writestr('ModShared.txt', 'base')

with zipfile.ZipFile('Mods/M1/Mod.gro', 'w') as z:
    z.writestr('ModShared.txt', 'mod')

# the zip program: directory entries from a tree; deflated and stored files
open('src/Dir/Sub/Tool.txt', 'w').write('tool\n' * 300)
open('src/Dir/Tiny.txt', 'w').write('t')
subprocess.check_call('cd src && zip -q -r ../ZipTool.gro Dir', shell=True)

# entries with data descriptors, as written to an unseekable stream
class Unseekable:
    def __init__(s, f): s.f = f
    def write(s, b): return s.f.write(b)
    def flush(s): s.f.flush()
    def tell(s): raise OSError()
    def seek(s, *a): raise OSError()
with open('Streamed.gro', 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('Descriptor.txt', 'd' * 5000)

# unsafe names are skipped, the rest of the archive mounts
with zipfile.ZipFile('Unsafe.gro', 'w') as z:
    for name in ['ab/escape.txt', 'Xabsolute.txt', 'a_/b.txt', 'nul_x.txt', 'Safe.txt']:
        z.writestr(name, name)
patch('Unsafe.gro', b'ab/escape.txt', b'../escape.txt')
patch('Unsafe.gro', b'Xabsolute.txt', b'/absolute.txt')
patch('Unsafe.gro', b'a_/b.txt', b'a//b.txt')
patch('Unsafe.gro', b'nul_x.txt', b'nul\0x.txt')

# archives that fail as a whole
with zipfile.ZipFile('BadMethod.gro', 'w') as z:
    z.writestr('Fine.txt', 'fine')
    z.writestr('Sub\\Bzip.txt', 'b' * 100, compress_type=zipfile.ZIP_BZIP2)
open('secret.txt', 'w').write('secret')
subprocess.check_call('zip -q -P pw BadEncrypted.gro secret.txt', shell=True)
with zipfile.ZipFile('BadSize.gro', 'w') as z:
    z.writestr('Sized.txt', 'abc', compress_type=zipfile.ZIP_STORED)
b = bytearray(open('BadSize.gro', 'rb').read())
cd = b.rfind(b'PK\x01\x02')
b[cd + 24:cd + 28] = struct.pack('<I', 0xFFFFFFFF)
open('BadSize.gro', 'wb').write(b)
with zipfile.ZipFile('BadOffset.gro', 'w') as z:
    z.writestr('Offset.txt', 'abc', compress_type=zipfile.ZIP_STORED)
b = bytearray(open('BadOffset.gro', 'rb').read())
cd = b.rfind(b'PK\x01\x02')
b[cd + 42:cd + 46] = struct.pack('<I', 0x80000000)
open('BadOffset.gro', 'wb').write(b)
open('BadNotZip.gro', 'wb').write(b'no archive here' * 100)
with zipfile.ZipFile('BadFarEnd.gro', 'w') as z:
    z.writestr('Far.txt', 'far')
open('BadFarEnd.gro', 'ab').write(b'\0' * 131100)

# the seed of the damaged-archive run: NNN is replaced by the run's number
with zipfile.ZipFile('Seed.zip', 'w') as z:
    z.writestr('FuzzNNN/a.txt', data(3000, 4), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('FuzzNNN/b.txt', 'stored NNN', compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('FuzzNNN/dir/'), '')
    z.writestr('FuzzNNN/c.txt', data(700, 5), compress_type=zipfile.ZIP_DEFLATED)

# archives that mount but whose data is damaged
with zipfile.ZipFile('Damaged.gro', 'w') as z:
    z.writestr('Corrupt.bin', data(20000, 2), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Short.txt', 'short', compress_type=zipfile.ZIP_STORED)
    z.writestr('Long.bin', data(5000, 3), compress_type=zipfile.ZIP_DEFLATED)
b = bytearray(open('Damaged.gro', 'rb').read())
lh = b.find(b'PK\x03\x04')
start = lh + 30 + len('Corrupt.bin')
for i in range(start + 10, start + 400):
    b[i] = 0xFF
# Short.txt claims more bytes than it has; Long.bin more than its deflate stream gives
for name, size in [(b'Short.txt', 50000), (b'Long.bin', 9000)]:
    pos = b.rfind(name)
    hdr = pos - 46
    assert b[hdr:hdr + 4] == b'PK\x01\x02'
    b[hdr + 24:hdr + 28] = struct.pack('<I', size)
    if name == b'Short.txt':
        b[hdr + 20:hdr + 24] = struct.pack('<I', size)
open('Damaged.gro', 'wb').write(b)
)PY";

// Every inflate call of the engine passes through here (the test program's definition comes
// first), so that a test can count the bytes decompressed and see the most input handed over.
unsigned long _ctInflated = 0;
// The largest avail_in seen by the wrapper below since a test last set this to 0. Both counters
// run on across tests, so a test clears the one it needs right before the reads it measures.
unsigned long _ctMostInput = 0;

}  // namespace

// C linkage gives this the plain symbol name inflate even inside a namespace, which is what lets
// it take the place of zlib's function. It passes its arguments and result through unchanged, so
// the engine's decompression behaves as it would without the counting.
extern "C" int inflate(z_streamp pzs, int iFlush)
{
  // RTLD_NEXT looks for the symbol in the objects after this one. A plain lookup could find this
  // function again and recurse without end. Being static, the pointer is looked up at the first
  // call and then kept.
  static int (*pfnInflate)(z_streamp, int) = (int (*)(z_streamp, int))dlsym(RTLD_NEXT, "inflate");
  // inflate lowers avail_out and avail_in as it works, so both have to be read before the real
  // call. With room for 1000 bytes before and 0 left after, the call has produced 1000.
  const uInt ctRoom = pzs->avail_out;
  _ctMostInput = std::max(_ctMostInput, (unsigned long)pzs->avail_in);
  const int iResult = pfnInflate(pzs, iFlush);
  _ctInflated += ctRoom - pzs->avail_out;
  return iResult;
}

namespace {

// What the first mounting threw and printed. SetUpTestSuite fills both once, and
// FailedArchivesAreListedAndTheOthersMount checks them, so archives mounted by later tests do not
// change what it sees.
std::string _strMountError;
std::string _strMountOutput;

// The archives are mounted into the engine's global state and no test takes them out again. A test
// that adds archives therefore needs entry names that no other test relies on.
class UnzipTest : public ::testing::Test {
protected:
  // googletest calls this once, before the first test of the suite. The script writes its archives
  // under relative names and they are added here under InstallDir(), so the script has to run in
  // that directory.
  static void SetUpTestSuite(void) {
    const std::string &strDir = InstallDir();
    RunPython(_strMakeArchives);
    for (const char *strArchive : {"Base1.gro", "Base2.gro", "Mods/M1/Mod.gro", "ZipTool.gro", "Streamed.gro",
         "Unsafe.gro", "BadMethod.gro", "BadEncrypted.gro", "BadSize.gro", "BadOffset.gro", "BadNotZip.gro",
         "BadFarEnd.gro", "Damaged.gro"}) {
      // Adding an archive only notes its path. The directory is read by
      // UNZIPReadDirectoriesReverse_t below, and that is where a bad archive is reported.
      UNZIPAddArchive(CTString((strDir + strArchive).c_str()));
    }
    // Emptied first, so that the text saved afterwards holds just what the mounting printed.
    con_strCapture = "";
    _strMountError = Thrown([] { UNZIPReadDirectoriesReverse_t(); });
    _strMountOutput = con_strCapture.str_String;
  }

  // Reads a whole entry or loose file through a stream, with a buffer of the size the stream
  // reports. An empty entry works too: &str[0] is valid for an empty string and 0 bytes are read.
  // Errors are not caught here, so a name that cannot be opened ends the calling test with a
  // failure.
  static std::string ReadEntry(const char *strName) {
    CTFileStream strm;
    strm.Open_t(Fnm(strName));
    std::string str(strm.GetStreamSize(), '\0');
    strm.Read_t(&str[0], (SLONG)str.size());
    return str;
  }
};

}  // namespace

// Checks the saved results of the one mounting done for the suite: the collected errors, the
// printed counts, and which names can be found afterwards.
TEST_F(UnzipTest, FailedArchivesAreListedAndTheOthersMount)
{
  const std::string &strDir = InstallDir();
  // One thrown text carries a line for each failed archive, in reverse order of their paths, from
  // BadSize down to BadEncrypted. That is not the order in which they were added. The size
  // 0xFFFFFFFF and the offset 0x80000000 written by the script are both beyond what a signed
  // 32-bit number can hold.
  std::string strExpected =
    strDir + "BadSize.gro/Sized.txt: Invalid size or offset in zip\n" +
    strDir + "BadOffset.gro/Offset.txt: Invalid size or offset in zip\n" +
    strDir + "BadNotZip.gro: Cannot find 'end of central directory'\n" +
    strDir + "BadMethod.gro/Sub/Bzip.txt: Only 'deflate' compression is supported\n" +   // the name as an entry's
    strDir + "BadFarEnd.gro: Cannot find 'end of central directory'\n" +
    strDir + "BadEncrypted.gro/secret.txt: Encrypted files are not supported\n";
  EXPECT_EQ(_strMountError, strExpected);
  // an entry read before the failure went again with its archive
  EXPECT_FALSE(UNZIPFileExists(Fnm("Fine.txt")));

  // directory entries are not counted; a 1000-byte archive comment does not hide the end record
  EXPECT_NE(_strMountOutput.find("  " + strDir + "Base1.gro: 7 files\n"), std::string::npos) << _strMountOutput;
  // The script zips a tree with two directories, Dir and Dir/Sub, and two files, so a count of 4
  // here would mean that directory entries are being counted.
  EXPECT_NE(_strMountOutput.find("  " + strDir + "ZipTool.gro: 2 files\n"), std::string::npos);
  // Five entries less the three skipped ones leaves Safe.txt and a//b.txt.
  EXPECT_NE(_strMountOutput.find("  " + strDir + "Unsafe.gro: 2 files\n"), std::string::npos);
  // The third name is stored as "nul", a zero byte and "x.txt". Printed as a C string it stops at
  // the zero byte, so the message shows just "nul".
  for (const char *strName : {"../escape.txt", "/absolute.txt", "nul"}) {
    EXPECT_NE(_strMountOutput.find(strDir + "Unsafe.gro/" + strName + ": Skipped, the name is not a relative path\n"),
      std::string::npos) << strName;
  }
  EXPECT_TRUE(UNZIPFileExists(Fnm("Safe.txt")));
  EXPECT_TRUE(UNZIPFileExists(Fnm("a//b.txt")));   // two separators in a row stay below the installation
  EXPECT_FALSE(UNZIPFileExists(Fnm("../escape.txt")));
  EXPECT_FALSE(UNZIPFileExists(Fnm("Dir")));
}

// Names that occur in more than one archive show which one wins. The rest checks that lookups
// ignore letter case and that entries from the different archive writers read back whole.
TEST_F(UnzipTest, MountOrderDecidesWhichEntryIsFound)
{
  // the archive whose path sorts later wins among base archives; a mod archive beats both
  EXPECT_EQ(ReadEntry("Shared.txt"), "from base2");
  EXPECT_EQ(ReadEntry("ModShared.txt"), "mod");
  INDEX iMod = UNZIPGetFileIndex(Fnm("modshared.TXT"));
  ASSERT_NE(iMod, -1);
  EXPECT_TRUE(UNZIPIsFileAtIndexMod(iMod));
  // The name comes back as the archive spells it, not as the lookup above spelled it.
  EXPECT_STREQ(UNZIPGetFileAtIndex(iMod).str_String, "ModShared.txt");
  EXPECT_FALSE(UNZIPIsFileAtIndexMod(UNZIPGetFileIndex(Fnm("Shared.txt"))));
  // names in other letter case; separators in the platform's form
  EXPECT_EQ(ReadEntry("mixed/case.txt"), "case");
  // The script writes the five characters "tool\n" 300 times, which makes 1500.
  EXPECT_EQ(ReadEntry("Dir/Sub/Tool.txt").size(), 1500u);
  EXPECT_EQ(ReadEntry("Dir/Tiny.txt"), "t");
  // An entry written to an unseekable stream has its sizes after the data and zeros in its local
  // header. Reading all 5000 bytes shows that the size is taken from somewhere other than that
  // header.
  EXPECT_EQ(ReadEntry("Descriptor.txt"), std::string(5000, 'd'));
  EXPECT_EQ(ReadEntry("Empty.txt"), "");
  // An unknown name gives the index -1 from the lookup but an exception from the open.
  EXPECT_EQ(UNZIPGetFileIndex(Fnm("NotThere.txt")), -1);
  EXPECT_EQ(Thrown([] { UNZIPOpen_t(Fnm("NotThere.txt")); }), "File not found: NotThere.txt");
}

TEST_F(UnzipTest, ArchiveEntryThroughAFileStream)
{
  CTFileStream strm;
  strm.Open_t(Fnm("stored.TXT"));
  EXPECT_STREQ(strm.strm_strName.str_String, "stored.TXT");
  EXPECT_FALSE(strm.IsWriteable());
  EXPECT_EQ(strm.GetStreamSize(), 10);
  EXPECT_EQ(strm.GetStreamCRC32_t(), crc32(0, (const Bytef *)"0123456789", 10));
  EXPECT_EQ(Thrown([&] { strm.Write_t("a", 1); }), "Stream is read-only!");
  // Four bytes back from the end of 10 is position 6. Reading 4 bytes from there ends exactly at
  // 10, so AtEOF is true without a failed read first, and one more byte throws.
  strm.Seek_t(-4, CTStream::SEEKDIR_END);
  EXPECT_EQ(strm.GetPos_t(), 6);
  char ach[4];
  strm.Read_t(ach, 4);
  EXPECT_EQ(std::string(ach, 4), "6789");
  EXPECT_TRUE(strm.AtEOF());
  EXPECT_EQ(Thrown([&] { strm.Read_t(ach, 1); }), "Cannot read 1 bytes at position 10 of 10 (stored.TXT)");
  strm.Close();

  // text lines of an entry: the last line keeps its characters, the end is known at once
  CTString strLine;
  strm.Open_t(Fnm("Lines.txt"));
  for (const char *strExpected : {"one", "two", "last"}) {
    // The lines end in "\r\n", in "\n" and in nothing. Both kinds of line end are removed, and the
    // last line must not lose its "t" for want of one.
    strm.GetLine_t(strLine);
    EXPECT_STREQ(strLine.str_String, strExpected);
  }
  strm.Close();
  strm.Open_t(Fnm("Ends.txt"));
  strm.GetLine_t(strLine);
  // "Ends.txt" holds "x\n". After its one line the position is at the end, so the next call throws
  // instead of returning an empty line.
  EXPECT_EQ(Thrown([&] { strm.GetLine_t(strLine); }), "EOF reached, file Ends.txt");
}

// Works on a handle directly, without a stream, because the offset of each block decides whether
// the inflate state carries on or starts anew.
TEST_F(UnzipTest, DeflatedReadsContinueOrRestart)
{
  std::string strExpected = ReadFile(InstallDir() + "big.bin");
  ASSERT_EQ(strExpected.size(), 10000u);
  INDEX iHandle = UNZIPOpen_t(Fnm("Deflated/Big.bin"));
  EXPECT_EQ(UNZIPGetSize(iHandle), 10000);
  EXPECT_EQ(UNZIPGetCRC(iHandle), crc32(0, (const Bytef *)strExpected.data(), 10000));
  CTFileName fnmZip;
  SLONG slOffset = 0, slCompressed = 0, slUncompressed = 0;
  BOOL bCompressed = FALSE;
  UNZIPGetFileInfo(iHandle, fnmZip, slOffset, slCompressed, slUncompressed, bCompressed);
  EXPECT_EQ(std::string(fnmZip.str_String), InstallDir() + "Base1.gro");
  EXPECT_TRUE(bCompressed);
  EXPECT_EQ(slUncompressed, 10000);
  EXPECT_LT(slCompressed, 10000);

  // rising offsets in steps of 1000; then offset 0 again after 5000
  std::string strRead(10000, '\0');
  for (SLONG sl = 0; sl < 10000; sl += 1000) {
    UNZIPReadBlock_t(iHandle, (UBYTE *)&strRead[sl], sl, 1000);
  }
  EXPECT_EQ(strRead, strExpected);
  std::string strBlock(1000, '\0');
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 5000, 1000);
  EXPECT_EQ(strBlock, strExpected.substr(5000, 1000));
  // The last read ended at 6000. Deflate data cannot be read backwards, so offset 0 needs a new
  // start of the decompression.
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 0, 1000);
  EXPECT_EQ(strBlock, strExpected.substr(0, 1000));
  // a skip forward, a count cut at the end, and an offset at the end that reads nothing
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 9500, 1000);
  // From 9500 just 500 of the 1000 bytes asked for exist. The comparison stops there because the
  // rest of the block still holds bytes of the earlier read.
  EXPECT_EQ(strBlock.substr(0, 500), strExpected.substr(9500));
  std::string strUntouched(10, '#');
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strUntouched[0], 10000, 10);
  EXPECT_EQ(strUntouched, std::string(10, '#'));

  // the inflate state survives the handle table growing under it
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 0, 1000);
  std::vector<INDEX> aiOthers;
  // 300 handles are open at once, all on the same entry. The read after this loop goes on at 1000,
  // where the one before it stopped, so it depends on state kept from before the table grew.
  for (int i = 0; i < 300; i++) {
    aiOthers.push_back(UNZIPOpen_t(Fnm("Stored.txt")));
  }
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 1000, 1000);
  EXPECT_EQ(strBlock, strExpected.substr(1000, 1000));
  for (INDEX i : aiOthers) {
    UNZIPClose(i);
  }
  UNZIPClose(iHandle);

  // bad and closed handles answer 0 and do nothing
  for (INDEX iBad : {iHandle, (INDEX)-1, (INDEX)100000}) {
    // The three cases are a handle already closed, a negative one and one far past the table.
    // Nothing is opened between the close above and this loop, so iHandle still stands for a
    // closed handle.
    EXPECT_EQ(UNZIPGetSize(iBad), 0);
    EXPECT_EQ(UNZIPGetCRC(iBad), 0u);
    SLONG slKept = 77;
    // One variable serves as all three output numbers. If it still holds 77 afterwards, none of
    // them was written.
    UNZIPGetFileInfo(iBad, fnmZip, slKept, slKept, slKept, bCompressed);
    EXPECT_EQ(slKept, 77);
    UNZIPReadBlock_t(iBad, (UBYTE *)&strUntouched[0], 0, 10);
    UNZIPClose(iBad);
  }
  EXPECT_EQ(strUntouched, std::string(10, '#'));
}

// These archives mount without complaint because their directories are well formed. The damage
// shows when an entry is opened, since opening already reads its data, so the error has to come
// from Open_t and leave nothing half open.
TEST_F(UnzipTest, DamagedDataThrowsAndLeavesTheStreamClosed)
{
  const std::string strArchive = InstallDir() + "Damaged.gro";
  // Corrupt.bin has 390 bytes of its deflate stream overwritten with 0xFF. Short.txt claims 50000
  // bytes in both size fields, more than the whole archive holds. Long.bin claims 9000, which its
  // compressed size could give, but its stream ends after 5000, so that one fails during
  // decompression.
  struct Case { const char *strName; std::string strMessage; } acases[] = {
    {"Corrupt.bin", "(" + strArchive + "/Corrupt.bin) Error reading from zip - ZLIB error: Z_DATA_ERROR        - "},
    {"Short.txt", strArchive + "/Short.txt: Compressed size reaches past the end of the archive"},
    {"Long.bin", "(" + strArchive + "/Long.bin) Error reading from zip - ZLIB error: Z_DATA_ERROR        - "},
  };
  for (const Case &c : acases) {
    CTFileStream strm;
    std::string strError = Thrown([&] { strm.Open_t(Fnm(c.strName)); });
    // Only the beginning is compared, because zlib's own description follows the status name and
    // its wording belongs to the library.
    EXPECT_EQ(strError.substr(0, c.strMessage.size()), c.strMessage) << c.strName;
    EXPECT_EQ(strm.fs_iArchiveHandle, -1);
    EXPECT_EQ(strm.fs_pubArchiveData, nullptr);
    EXPECT_FALSE(strm.strm_lnOpened.IsLinked());
  }
}

TEST(ZlibErrorTest, StatusNames)
{
  // The known names are padded with spaces to one width and the padding is part of the result, so
  // the expected strings carry it as well. An unknown status gives its number instead.
  struct Case { int iStatus; const char *strName; } acases[] = {
    {Z_OK, "Z_OK               "}, {Z_STREAM_END, "Z_STREAM_END       "}, {Z_NEED_DICT, "Z_NEED_DICT        "},
    {Z_STREAM_ERROR, "Z_STREAM_ERROR     "}, {Z_DATA_ERROR, "Z_DATA_ERROR       "},
    {Z_MEM_ERROR, "Z_MEM_ERROR        "}, {Z_BUF_ERROR, "Z_BUF_ERROR        "},
    {Z_VERSION_ERROR, "Z_VERSION_ERROR    "}, {-42, "Unknown ZLIB error: -42"},
  };
  for (const Case &c : acases) {
    EXPECT_STREQ(GetZlibError(c.iStatus).str_String, c.strName);
  }
  // For Z_ERRNO the text comes from errno, so errno is set directly before the call, with nothing
  // in between that could change it.
  errno = ENOENT;
  EXPECT_STREQ(GetZlibError(Z_ERRNO).str_String, "Z_ERRNO: No such file or directory");
}

// Archives with random bytes changed must fail cleanly: a message, never a crash or a read
// outside the data (this runs under the sanitizers too).
TEST_F(UnzipTest, RandomlyDamagedArchivesFailCleanly)
{
  const std::string strSeed = ReadFile(InstallDir() + "Seed.zip");
  ASSERT_FALSE(strSeed.empty());
  // A fixed seed makes every execution damage the same bytes in the same way, so a failing run can
  // be repeated.
  unsigned int uiRandom = 12345;
  auto Random = [&](unsigned int uiRange) {
    uiRandom = uiRandom * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return (uiRandom >> 8) % uiRange;
  };
  int ctMounted = 0, ctRead = 0;
  for (int iRun = 0; iRun < 300; iRun++) {
    std::string strData = strSeed;
    char strRun[4];
    snprintf(strRun, sizeof(strRun), "%03d", iRun);
    // Each run gets entry names of its own, so a lookup cannot land on an entry of an earlier run.
    // The number has three digits like "NNN", which keeps every offset and length in the archive
    // valid until the damage below is done.
    for (size_t i = strData.find("NNN"); i != std::string::npos; i = strData.find("NNN", i)) {
      strData.replace(i, 3, strRun);
    }
    for (unsigned int ctChanges = 1 + Random(4); ctChanges > 0; ctChanges--) {
      strData[Random((unsigned int)strData.size())] = (char)Random(256);
    }
    std::string strArchive = InstallDir() + "Fuzz" + strRun + ".gro";
    WriteFile(strArchive, strData);
    // New entries are added at the end of the list, so those from ctBefore on belong to this run.
    // When the mounting fails its entries are gone again and the loop below has nothing to read.
    INDEX ctBefore = UNZIPGetFileCount();
    UNZIPAddArchive(CTString(strArchive.c_str()));
    if (Thrown([] { UNZIPReadDirectoriesReverse_t(); }).empty()) {
      ctMounted++;
    }
    for (INDEX i = ctBefore; i < UNZIPGetFileCount(); i++) {
      CTFileStream strm;
      std::string strError = Thrown([&] {
        strm.Open_t(UNZIPGetFileAtIndex(i));
        std::string str(strm.GetStreamSize(), '\0');
        strm.Read_t(&str[0], (SLONG)str.size());
      });
      // A read that throws is an accepted outcome and adds 0. The test is after crashes and bad
      // memory accesses, so the content is not compared.
      ctRead += strError.empty();
    }
  }
  // most damage hits the compressed data, so most archives still mount
  EXPECT_GT(ctMounted, 100);
  // Up to three files can be read from one archive. The two lower limits make sure that the runs
  // get as far as mounting and reading, instead of passing because everything was refused early.
  EXPECT_GT(ctRead, 100);
}

TEST_F(UnzipTest, LooseFilesAndArchiveEntries)
{
  const std::string &strDir = InstallDir();
  // Stored.txt now exists twice, as this loose file and as the ten digits in Base1.gro, so the
  // content tells which one was opened. Lines.txt exists in the archive alone.
  WriteFile(strDir + "Stored.txt", "loose");
  CTFileName fnmExpanded;
  // A result on disk expands to the full path, an archive entry to its bare name.
  // EXPAND_NOARCHIVES overrides iPreferZips. Even with EXPANDED_NONE the path is filled in, and
  // for writing or without flags the disk path counts as a file although none is there.
  struct Case { const char *strName; ULONG ulFlags; INDEX iPreferZips; INDEX iResult; std::string strExpanded; } acases[] = {
    {"Stored.txt", EXPAND_READ, 0, EXPANDED_FILE, strDir + "Stored.txt"},
    {"Stored.txt", EXPAND_READ, 1, EXPANDED_ARCHIVE, "Stored.txt"},
    {"Stored.txt", EXPAND_READ | EXPAND_NOARCHIVES, 1, EXPANDED_FILE, strDir + "Stored.txt"},
    {"Lines.txt", EXPAND_READ, 0, EXPANDED_ARCHIVE, "Lines.txt"},
    {"Lines.txt", EXPAND_READ | EXPAND_NOARCHIVES, 0, EXPANDED_NONE, strDir + "Lines.txt"},
    {"Lines.txt", EXPAND_WRITE, 0, EXPANDED_FILE, strDir + "Lines.txt"},
    {"Lines.txt", 0, 0, EXPANDED_FILE, strDir + "Lines.txt"},
  };
  for (const Case &c : acases) {
    fil_bPreferZips = c.iPreferZips;
    EXPECT_EQ(ExpandFilePath(c.ulFlags, Fnm(c.strName), fnmExpanded), c.iResult) << c.strName << c.ulFlags;
    EXPECT_EQ(std::string(fnmExpanded.str_String), c.strExpanded) << c.strName << c.ulFlags;
  }
  // The setting is global, so it goes back to 0 for the read below and for later tests.
  fil_bPreferZips = 0;
  EXPECT_EQ(ReadEntry("Stored.txt"), "loose");
  // Left in place, the loose file would come before the archive entry whenever a later test opens
  // Stored.txt through a stream.
  remove((strDir + "Stored.txt").c_str());
}

// Hostile size claims are refused when the entry is opened, before the stream allocates the
// claimed size; honest entries at deflate's highest ratio still open.
TEST_F(UnzipTest, SizeClaimsTheDataCannotBackAreRefused)
{
  // claim() edits the central directory record, which the last occurrence of the name belongs to.
  // The fixed part of that record is 46 bytes long and ends where the name begins, with the
  // compressed size at byte 20 and the uncompressed size at byte 24. None leaves the compressed
  // size as it was.
  RunPython(R"PY(
import struct, zipfile
def claim(path, name, compressed, uncompressed):
    b = bytearray(open(path, 'rb').read())
    hdr = b.rfind(name) - 46
    assert b[hdr:hdr + 4] == b'PK\x01\x02'
    if compressed is not None:
        b[hdr + 20:hdr + 24] = struct.pack('<I', compressed)
    b[hdr + 24:hdr + 28] = struct.pack('<I', uncompressed)
    open(path, 'wb').write(b)
with zipfile.ZipFile('Hostile.gro', 'w') as z:
    z.writestr('Claim.bin', 'abcd', compress_type=zipfile.ZIP_STORED)
claim('Hostile.gro', b'Claim.bin', 0x7FFFFFFF, 0x7FFFFFFF)
with zipfile.ZipFile('Claims.gro', 'w') as z:
    z.writestr('Stored.bin', 'abcd', compress_type=zipfile.ZIP_STORED)
    z.writestr('Shorter.bin', 'abcd', compress_type=zipfile.ZIP_STORED)
    z.writestr('Deflated.bin', 'a' * 100, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Zeros.bin', bytes(4 << 20), compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
claim('Claims.gro', b'Stored.bin', None, 5)
claim('Claims.gro', b'Shorter.bin', None, 3)
claim('Claims.gro', b'Deflated.bin', None, 0x7FFFFFFF)
)PY");
  const std::string strHostile = InstallDir() + "Hostile.gro";
  const std::string strClaims = InstallDir() + "Claims.gro";
  // The file has 120 bytes: 43 for the local header, name and data, 55 for the directory record
  // and 22 for the end record. Against that stands a claim of 0x7FFFFFFF bytes.
  ASSERT_LE(ReadFile(strHostile).size(), 121u);
  UNZIPAddArchive(CTString(strHostile.c_str()));
  UNZIPAddArchive(CTString(strClaims.c_str()));
  // The claims still fit a signed 32-bit number, so mounting accepts them and the refusal is left
  // to the open. The archives that failed in SetUpTestSuite are not reported a second time.
  ASSERT_EQ(Thrown([] { UNZIPReadDirectoriesReverse_t(); }), "");

  // Stored.bin claims 5 bytes but holds 4. Deflated.bin claims about 2 GiB from a handful of
  // compressed bytes, while deflate gives at most about 1032 bytes for one. Zeros.bin comes close
  // to that limit, with 4 MiB from roughly 4 KB, and has to pass.
  struct Case { const char *strName; std::string strMessage; } acases[] = {
    {"Claim.bin", strHostile + "/Claim.bin: Compressed size reaches past the end of the archive"},
    {"Stored.bin", strClaims + "/Stored.bin: Uncompressed size is more than the compressed data can give"},
    {"Deflated.bin", strClaims + "/Deflated.bin: Uncompressed size is more than the compressed data can give"},
    {"Shorter.bin", ""},
    {"Zeros.bin", ""},
  };
  for (const Case &c : acases) {
    CTFileStream strm;
    EXPECT_EQ(Thrown([&] { strm.Open_t(Fnm(c.strName)); }), c.strMessage) << c.strName;
    EXPECT_EQ(strm.fs_iArchiveHandle == -1, !c.strMessage.empty()) << c.strName;
  }
  CTFileStream strm;
  strm.Open_t(Fnm("Zeros.bin"));
  EXPECT_EQ(strm.GetStreamSize(), 4 << 20);
  // a stored entry that claims less than it holds gives what it claims
  EXPECT_EQ(ReadEntry("Shorter.bin"), "abc");
}

// The end record lies within the last 128 KiB and 20 bytes: a full-length archive comment does
// not hide it, and a record one byte further from the end is not found.
TEST_F(UnzipTest, EndRecordIsSearchedForInTheLast128KiBAnd20Bytes)
{
  // The end record has 22 bytes before its comment of 65535, so it starts 65557 bytes before the
  // end of EndComment.gro. The zeros appended to the other two move that to 131091 for EndInside
  // and 131092 for EndOutside, one byte on either side of the limit.
  RunPython(R"PY(
import zipfile
for name, tail in [('EndComment', 0), ('EndInside', 65534), ('EndOutside', 65535)]:
    with zipfile.ZipFile(name + '.gro', 'w') as z:
        z.writestr(name + '.txt', name)
        z.comment = b'c' * 65535
    open(name + '.gro', 'ab').write(b'\0' * tail)
)PY");
  for (const char *strName : {"EndComment", "EndInside", "EndOutside"}) {
    UNZIPAddArchive(CTString((InstallDir() + strName + ".gro").c_str()));
  }
  EXPECT_EQ(Thrown([] { UNZIPReadDirectoriesReverse_t(); }),
            InstallDir() + "EndOutside.gro: Cannot find 'end of central directory'\n");
  EXPECT_EQ(ReadEntry("EndComment.txt"), "EndComment");
  EXPECT_EQ(ReadEntry("EndInside.txt"), "EndInside");
  EXPECT_FALSE(UNZIPFileExists(Fnm("EndOutside.txt")));
}

// A deflated entry read in pieces is decompressed once: each piece continues where the last
// one ended, and only an earlier offset starts over.
TEST_F(UnzipTest, DeflatedPiecesAreDecompressedOnce)
{
  INDEX iHandle = UNZIPOpen_t(Fnm("Deflated/Big.bin"));
  std::string strBlock(1000, '\0');
  // Cleared after the open, so that only the block reads are counted.
  _ctInflated = 0;
  for (SLONG sl = 0; sl < 10000; sl += 1000) {
    UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], sl, 1000);
  }
  // Starting over for each piece would give 1000 + 2000 + ... + 10000 = 55000 bytes instead.
  EXPECT_EQ(_ctInflated, 10000u);
  // an earlier offset: from the start again, skipping up to the offset
  _ctInflated = 0;
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strBlock[0], 4000, 1000);
  // The 4000 bytes before the offset have to be decompressed too, although they are thrown away,
  // and the 1000 wanted ones come on top.
  EXPECT_EQ(_ctInflated, 5000u);
  UNZIPClose(iHandle);
}

// The compressed data reaches inflate through an input buffer of 1024 bytes.
TEST_F(UnzipTest, DeflatedDataIsReadInBlocksOf1024Bytes)
{
  INDEX iHandle = UNZIPOpen_t(Fnm("Deflated/Big.bin"));
  CTFileName fnmZip;
  SLONG slOffset = 0, slCompressed = 0, slUncompressed = 0;
  BOOL bCompressed = FALSE;
  UNZIPGetFileInfo(iHandle, fnmZip, slOffset, slCompressed, slUncompressed, bCompressed);
  // With more than two buffers' worth of compressed data, the input has to be refilled at least
  // twice. A shorter entry might never fill the buffer, and the check for exactly 1024 below would
  // say nothing.
  ASSERT_GT(slCompressed, 2048);
  std::string strAll(10000, '\0');
  _ctMostInput = 0;
  // Everything is asked for in one call, so it is the input buffer and not the size of the request
  // that limits how much inflate is given at a time.
  UNZIPReadBlock_t(iHandle, (UBYTE *)&strAll[0], 0, 10000);
  EXPECT_EQ(_ctMostInput, 1024u);
  EXPECT_EQ(strAll, ReadFile(InstallDir() + "big.bin"));
  UNZIPClose(iHandle);
}

}  // namespace unziptests
