// Chunks, scalars, text lines and the CRC of streams, on disk files and in memory; the
// file and memory stream kinds themselves.

#include "StreamTestSupport.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/Translation_internal.h>

#include <zlib.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// This file's names, apart from those of the files compiled with it.
namespace streamtests {

using namespace streamtest;

namespace {

enum Kind { DISK, MEMORY };

// A readable stream over the given bytes, of either kind.
std::unique_ptr<CTStream> ReadStream(Kind kind, const std::string &strData)
{
  if (kind == MEMORY) {
    return std::unique_ptr<CTStream>(new CTMemoryStream((void *)strData.data(), (SLONG)strData.size(),
      CTStream::OPENMODE_READ));
  }
  static int iFile = 0;
  std::string strName = "read" + std::to_string(iFile++) + ".bin";
  WriteFile(InstallDir() + strName, strData);
  CTFileStream *pstrm = new CTFileStream;
  pstrm->Open_t(Fnm(strName.c_str()));
  return std::unique_ptr<CTStream>(pstrm);
}

// A writeable stream of either kind and a way to get its bytes back.
struct WriteTarget {
  std::unique_ptr<CTStream> strm;
  std::string strPath;
  std::string Bytes(void) {
    if (strPath.empty()) {
      return MemoryStreamData((CTMemoryStream &)*strm);
    }
    ((CTFileStream &)*strm).Close();
    return ReadFile(strPath);
  }
};

WriteTarget WriteStream(Kind kind)
{
  WriteTarget wt;
  if (kind == MEMORY) {
    wt.strm.reset(new CTMemoryStream);
    return wt;
  }
  static int iFile = 0;
  std::string strName = "write" + std::to_string(iFile++) + ".bin";
  CTFileStream *pstrm = new CTFileStream;
  pstrm->Create_t(Fnm(strName.c_str()));
  wt.strm.reset(pstrm);
  wt.strPath = InstallDir() + strName;
  return wt;
}

class StreamKindTest : public ::testing::TestWithParam<Kind> {
protected:
  void SetUp(void) override { InstallDir(); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, StreamKindTest, ::testing::Values(DISK, MEMORY),
  [](const ::testing::TestParamInfo<Kind> &info) { return info.param == DISK ? "Disk" : "Memory"; });

}  // namespace

TEST_P(StreamKindTest, FullChunkAndScalarsHaveTheirExactBytes)
{
  WriteTarget wt = WriteStream(GetParam());
  char achData[3] = {'x', 'y', 'z'};
  wt.strm->WriteFullChunk_t(CChunkID("ABCD"), achData, 3);
  *wt.strm << (INDEX)-2 << (ULONG)0x01020304 << 1.0f << (BOOL)TRUE << (SWORD)-1 << (UBYTE)7 << 2.0;
  *wt.strm << CTString("hi") << CTString("");
  std::string strExpected("ABCD\x03\x00\x00\x00xyz"
    "\xFE\xFF\xFF\xFF" "\x04\x03\x02\x01" "\x00\x00\x80\x3F" "\x01\x00\x00\x00" "\xFF\xFF" "\x07"
    "\x00\x00\x00\x00\x00\x00\x00\x40" "\x02\x00\x00\x00hi" "\x00\x00\x00\x00", 48);
  std::string strBytes = wt.Bytes();
  ASSERT_EQ(strBytes, strExpected);

  std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), strBytes);
  char achRead[3];
  if (GetParam() == DISK) {
    pstrm->ReadFullChunk_t(CChunkID("ABCD"), achRead, 3);
  } else {
    // a memory stream's chunk size is the size of its whole data, so the size is read raw
    pstrm->ExpectID_t(CChunkID("ABCD"));
    SLONG slSize;
    *pstrm >> slSize;
    EXPECT_EQ(slSize, 3);
    pstrm->ReadRawChunk_t(achRead, 3);
  }
  EXPECT_EQ(std::string(achRead, 3), "xyz");
  INDEX i; ULONG ul; FLOAT f; BOOL b; SWORD sw; UBYTE ub; DOUBLE d; CTString str1, str2;
  *pstrm >> i >> ul >> f >> b >> sw >> ub >> d >> str1 >> str2;
  EXPECT_EQ(i, -2);
  EXPECT_EQ(ul, 0x01020304u);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(b, TRUE);
  EXPECT_EQ(sw, -1);
  EXPECT_EQ(ub, 7);
  EXPECT_EQ(d, 2.0);
  EXPECT_STREQ(str1.str_String, "hi");
  EXPECT_STREQ(str2.str_String, "");
}

TEST_P(StreamKindTest, ChunkErrorsGiveTheirMessages)
{
  // a stored size of 5 against an expected 4: the message, and no data consumed
  {
    std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), std::string("ABCD\x05\x00\x00\x00" "12345", 13));
    char ach[5];
    if (GetParam() == DISK) {
      EXPECT_EQ(Thrown([&] { pstrm->ReadFullChunk_t(CChunkID("ABCD"), ach, 4); }),
        "Chunk size not equal as expected size");
      EXPECT_EQ(pstrm->GetPos_t(), 8);
    } else {
      // memory streams take the size of the whole data as the chunk size
      EXPECT_EQ(Thrown([&] { pstrm->ReadChunk_t(ach, 4); }), "Chunk size not equal as expected size");
      EXPECT_EQ(pstrm->GetPos_t(), 0);
    }
  }
  {
    std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), "DEND");
    EXPECT_EQ(Thrown([&] { pstrm->ExpectID_t(CChunkID("DICT")); }),
      "Chunk ID validation failed.\nExpected ID \"DICT\" but found \"DEND\"\n");
  }
  {
    std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), "XYZWrest");
    EXPECT_STREQ(pstrm->PeekID_t().cid_ID, "XYZW");
    EXPECT_EQ(pstrm->GetPos_t(), 0);
    EXPECT_EQ(Thrown([&] { pstrm->ExpectKeyword_t(CTString("")); }), "");
    EXPECT_EQ(pstrm->GetPos_t(), 0);
    EXPECT_EQ(Thrown([&] { pstrm->ExpectKeyword_t(CTString("XYQ")); }), "Expected keyword XYQ not found");
    pstrm->SetPos_t(4);
    EXPECT_EQ(Thrown([&] { pstrm->ExpectKeyword_t(CTString("restX")); }), "Expected keyword restX not found");
  }
}

TEST_P(StreamKindTest, SizesAndLengthsFromDataAreChecked)
{
  struct Case { std::string strData; int iWhat; const char *strMessage; } acases[] = {
    {std::string("\xFF\xFF\xFF\xFF", 4), 0, "Invalid chunk size -1"},
    {std::string("\x10\x00\x00\x00" "abc", 7), 0, "Invalid chunk size 16"},
    {std::string("\xFE\xFF\xFF\xFF", 4), 1, "Invalid string length -2"},
    {std::string("\x00\x00\x00\x40" "abc", 7), 1, "Invalid string length 1073741824"},
  };
  for (const Case &c : acases) {
    std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), c.strData);
    if (c.iWhat == 0) {
      if (GetParam() == MEMORY) {
        continue;  // a memory stream's chunk size is its data size, always valid from position 0
      }
      EXPECT_EQ(Thrown([&] { FreeMemory(pstrm->ReadChunkAlloc_t()); }), c.strMessage);
    } else {
      // a file names itself in the message
      CTString str("old");
      const std::string strShown = std::string(c.strMessage) + (GetParam() == MEMORY ? "" :
                                   " (" + std::string(pstrm->strm_strName.str_String) + ")");
      EXPECT_EQ(Thrown([&] { *pstrm >> str; }), strShown);
      EXPECT_STREQ(str.str_String, "old");
    }
  }
  // from a later position the whole data of a memory stream no longer fits
  std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), std::string("\x04\x00\x00\x00" "abcd", 8));
  void *pv = pstrm->ReadChunkAlloc_t();
  if (GetParam() == DISK) {
    EXPECT_EQ(std::string((char *)pv, 4), "abcd");
  } else {
    EXPECT_EQ(std::string((char *)pv, 8), std::string("\x04\x00\x00\x00" "abcd", 8));
    pstrm->SetPos_t(4);
    EXPECT_EQ(Thrown([&] { FreeMemory(pstrm->ReadChunkAlloc_t()); }), "Invalid chunk size 8");
  }
  FreeMemory(pv);
}

// A string's length is bound only by the bytes left in the stream: saves and demos read whole
// into memory hold strings of any length.
TEST_P(StreamKindTest, StringsAreAsLongAsTheBytesLeft)
{
  const INDEX ctLength = 2 * 1024 * 1024;
  std::string strData(4 + ctLength, 'x');
  memcpy(&strData[0], &ctLength, 4);
  std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), strData);
  CTString str;
  EXPECT_EQ(Thrown([&] { *pstrm >> str; }), "");
  EXPECT_EQ(strlen(str.str_String), size_t(ctLength));
}

TEST_P(StreamKindTest, TextLinesAreWrittenWithCRLFAndReadWithout)
{
  WriteTarget wt = WriteStream(GetParam());
  wt.strm->PutString_t("a\nb");
  wt.strm->PutLine_t("a");
  wt.strm->FPrintF_t("%d\n", 42);
  EXPECT_EQ(wt.Bytes(), "a\r\nba\r\n42\r\n");

  std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), "ab\r\ncd\nabc\nlast");
  CTString strLine;
  pstrm->GetLine_t(strLine);
  EXPECT_STREQ(strLine.str_String, "ab");
  pstrm->GetLine_t(strLine);
  EXPECT_STREQ(strLine.str_String, "cd");
  // a full buffer returns unterminated and leaves the rest of the line in the stream
  char ach[3] = {'#', '#', '#'};
  pstrm->GetLine_t(ach, 2, '\n');
  EXPECT_EQ(std::string(ach, 3), "ab#");
  pstrm->GetLine_t(strLine);
  EXPECT_STREQ(strLine.str_String, "c");
  // the last line without a delimiter keeps all its characters
  pstrm->GetLine_t(strLine);
  EXPECT_STREQ(strLine.str_String, "last");
  EXPECT_EQ(Thrown([&] { pstrm->GetLine_t(strLine); }).substr(0, 17), "EOF reached, file");
}

TEST_P(StreamKindTest, EndOfDataAfterALastDelimiter)
{
  std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), "x\n");
  CTString strLine;
  pstrm->GetLine_t(strLine);
  EXPECT_STREQ(strLine.str_String, "x");
  // every kind, a disk file too, knows its end before a read finds nothing
  EXPECT_TRUE(pstrm->AtEOF());
  std::string strError = Thrown([&] { pstrm->GetLine_t(strLine); });
  EXPECT_EQ(strError, "EOF reached, file " + std::string(pstrm->strm_strName.str_String));
}

TEST_P(StreamKindTest, CRCOfTheWholeContentMatchesZlib)
{
  std::string strData;
  for (int i = 0; i < 10000; i++) {
    strData += (char)(i * 7 + i / 13);
  }
  for (const std::string &str : {std::string("123456789"), strData, std::string()}) {
    std::unique_ptr<CTStream> pstrm = ReadStream(GetParam(), str);
    if (str.size() > 3) {
      pstrm->SetPos_t(3);
    }
    ULONG ulExpected = crc32(0, (const Bytef *)str.data(), str.size());
    EXPECT_EQ(pstrm->GetStreamCRC32_t(), ulExpected);
    EXPECT_EQ(pstrm->GetPos_t(), str.size() > 3 ? 3 : 0);
  }
  EXPECT_EQ(crc_aulCRCTable[1], 0x77073096u);
}

TEST(StreamTest, ThrownMessagesNameTheStream)
{
  InstallDir();
  CTFileStream strm;
  strm.Create_t(Fnm("Levels/A.wld"));
  EXPECT_STREQ(strm.strm_strName.str_String, "Levels/A.wld");
  EXPECT_EQ(Thrown([&] { strm.Throw_t("Bad value %d", 7); }), "Bad value 7 (Levels/A.wld)");
  std::string strLong(300, 'x');
  EXPECT_EQ(Thrown([&] { strm.Throw_t("%s", strLong.c_str()); }), strLong.substr(0, 255));
  CTMemoryStream strmMem;
  EXPECT_EQ(Thrown([&] { strmMem.Throw_t("Bad"); }), "Bad (dynamic memory stream)");
}

TEST(FileStreamTest, CreateOpenAndClose)
{
  const std::string &strDir = InstallDir();
  CTFileStream strm;
  // missing directories are made first
  strm.Create_t(Fnm("Temp/New/x.txt"));
  EXPECT_STREQ(strm.strm_strName.str_String, "Temp/New/x.txt");
  EXPECT_TRUE(strm.IsWriteable());
  EXPECT_TRUE(strm.strm_lnOpened.IsLinked());
  strm.PutLine_t("one");
  strm.Close();
  EXPECT_FALSE(strm.strm_lnOpened.IsLinked());
  EXPECT_STREQ(strm.strm_strName.str_String, "");
  strm.Close();  // closing twice does nothing
  EXPECT_EQ(ReadFile(strDir + "Temp/New/x.txt"), "one\r\n");
  struct stat st;
  ASSERT_EQ(stat((strDir + "Temp/New").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // opened for reading, the name is the full path and writing is refused
  strm.Open_t(Fnm("Temp/New/x.txt"));
  EXPECT_EQ(std::string(strm.strm_strName.str_String), strDir + "Temp/New/x.txt");
  EXPECT_FALSE(strm.IsWriteable());
  EXPECT_EQ(strm.GetStreamSize(), 5);
  EXPECT_EQ(Thrown([&] { strm.Write_t("a", 1); }), "Stream is read-only!");
  // the end shows at the last byte, and a read past it throws as in memory
  char ach[5];
  EXPECT_FALSE(strm.AtEOF());
  strm.Read_t(ach, 5);
  EXPECT_TRUE(strm.AtEOF());
  INDEX iUntouched = 1234;
  EXPECT_EQ(Thrown([&] { strm >> iUntouched; }),
            "Cannot read 4 bytes at position 5 of 5 (" + strDir + "Temp/New/x.txt)");
  EXPECT_EQ(iUntouched, 1234);
  strm.Close();

  // read and write on an existing file
  strm.Open_t(Fnm("Temp/New/x.txt"), CTStream::OPENMODE_READWRITE);
  EXPECT_TRUE(strm.IsWriteable());
  strm.Write_t("T", 1);
  strm.Close();
  EXPECT_EQ(ReadFile(strDir + "Temp/New/x.txt"), "Tne\r\n");
}

TEST(FileStreamTest, OpenFailures)
{
  const std::string &strDir = InstallDir();
  CTFileStream strm;
  EXPECT_EQ(Thrown([&] { strm.Open_t(Fnm("Missing.txt")); }),
    "Cannot open file `" + strDir + "Missing.txt' (No such file or directory) ()");
  EXPECT_EQ(Thrown([&] { strm.Open_t(Fnm("Missing.txt"), CTStream::OPENMODE_READWRITE); }),
    "Cannot open file `" + strDir + "Missing.txt' (No such file or directory) ()");
  EXPECT_FALSE(strm.strm_lnOpened.IsLinked());

  // names that do not fit the name buffers are refused whole, never cut
  std::string strLong(1030, 'n');
  CTFileName fnmExpanded;
  EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(strLong.c_str()), fnmExpanded), EXPANDED_NONE);
  // (the message is cut at 255 characters, inside the name)
  EXPECT_EQ(Thrown([&] { strm.Open_t(Fnm(strLong.c_str())); }), ("Cannot open file `" + strLong).substr(0, 255));
  EXPECT_EQ(Thrown([&] { strm.Create_t(Fnm(strLong.c_str())); }), ("Cannot create file `" + strLong).substr(0, 255));
  EXPECT_STREQ(Fnm(("../" + strLong).c_str()).FileName().str_String, "");
  std::string strJustFits(1023 - strDir.size(), 'm');
  EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm(strJustFits.c_str()), fnmExpanded), EXPANDED_FILE);
  EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm((strJustFits + "m").c_str()), fnmExpanded), EXPANDED_NONE);

  // a file replaced whole is an opened stream like any other while it is written
  const INDEX ctOpened = _plhOpenedStreams->Count();
  {
    CTFileReplacement strmReplaced;
    strmReplaced.CreateTemp_t(Fnm("Replaced.txt"));
    EXPECT_EQ(_plhOpenedStreams->Count(), ctOpened + 1);
  }
  EXPECT_EQ(_plhOpenedStreams->Count(), ctOpened);

  CTStream::DisableStreamHandling();
  EXPECT_EQ(Thrown([&] { strm.Open_t(Fnm("x")); }),
    "Cannot open file `x', stream handling is not enabled for this thread");
  EXPECT_EQ(Thrown([&] { strm.Create_t(Fnm("x")); }),
    "Cannot create file `x', stream handling is not enabled for this thread");
  EXPECT_EQ(Thrown([&] { CTString("text").Save_t(Fnm("x")); }),
    "Cannot create file `x', stream handling is not enabled for this thread");
  CTStream::EnableStreamHandling();
}

// Two games saving one file at once: each one's temporary stays while it is written, whichever
// commits first, so both renames land; one that nobody holds (its writer killed) goes with the
// first commit.
TEST(FileStreamTest, AReplacementLeavesTheTemporaryAnotherWriterHolds)
{
  const std::string strPath = InstallDir() + "Shared.txt";
  WriteFile(strPath + ".tmp0000BEEF", "left by a killed process");
  CTFileReplacement frFirst, frSecond;
  frFirst.CreateTemp_t(Fnm("Shared.txt"));
  frFirst.Write_t("first", 5);
  frSecond.CreateTemp_t(Fnm("Shared.txt"));
  frSecond.Write_t("second", 6);
  frSecond.Commit_t();
  EXPECT_EQ(ReadFile(strPath), "second");
  struct stat st;
  EXPECT_NE(stat((strPath + ".tmp0000BEEF").c_str(), &st), 0);
  EXPECT_EQ(Thrown([&] { frFirst.Commit_t(); }), "");
  EXPECT_EQ(ReadFile(strPath), "first");
  EXPECT_FALSE(TemporaryBeside(strPath));
}

TEST(FileStreamTest, FailedWritesAreReported)
{
  // /dev/full accepts the open and refuses every byte
  InstallDir();
  CTFileName fnmOldPath = _fnmApplicationPath;
  _fnmApplicationPath = CTString("/dev/");
  {
    CTFileStream strm;
    strm.Create_t(Fnm("full"));
    strm.Write_t("abc", 3);  // still in the buffer
    EXPECT_EQ(Thrown([&] { strm.Close(); }), "Cannot write to file `full' (No space left on device)");
    EXPECT_FALSE(strm.strm_lnOpened.IsLinked());
  }
  {
    CTFileStream strm;
    strm.Create_t(Fnm("full"));
    std::string strBig(100000, 'z');
    EXPECT_EQ(Thrown([&] { strm.Write_t(strBig.data(), (SLONG)strBig.size()); }),
      "Cannot write to file `full' (No space left on device)");
  }
  _fnmApplicationPath = fnmOldPath;
}

// Engine errors are char* texts in the shared throw buffer, never literals: a catcher may
// change the text it receives. This one is never translated.
TEST(FileStreamTest, AWriteToAReadOnlyStreamThrowsAnUntranslatedEngineError)
{
  WriteFile(InstallDir() + "ReadOnly.txt", "data");
  CTFileStream strm;
  strm.Open_t(Fnm("ReadOnly.txt"));
  InitTranslation();
  CTranslationPair &tp = _atpPairs.New(1)[0];
  tp.tp_strSrc = "Stream is read-only!";
  tp.tp_strDst = "Translated";
  _nttpPairs.Add(&tp);
  std::string strMessage;
  try {
    strm.Write_t("x", 1);
  } catch (char *strError) {
    strError[0] = 's';
    strMessage = strError;
  }
  InitTranslation();
  EXPECT_EQ(strMessage, "stream is read-only!");
}

// The whole capacity is taken at construction and never grows or moves: a locked buffer is
// written like any other, and every address of the capacity is in the stream. Untouched, the
// capacity costs no memory.
TEST(MemoryStreamTest, DataSizeLocksAndBounds)
{
  InstallDir();
  char achData[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  CTMemoryStream strmRead(achData, 10, CTStream::OPENMODE_READ);
  EXPECT_FALSE(strmRead.IsWriteable());
  EXPECT_TRUE(strmRead.IsReadable());
  EXPECT_EQ(strmRead.GetStreamSize(), 10);
  EXPECT_EQ(strmRead.GetSize_t(), 10);
  EXPECT_EQ(strmRead.GetPos_t(), 0);
  EXPECT_STREQ(strmRead.strm_strName.str_String, "dynamic memory stream");
  EXPECT_TRUE(strmRead.strm_lnOpened.IsLinked());
  EXPECT_EQ(strmRead.ms_pubBufferEnd - strmRead.ms_pubBuffer, (ptrdiff_t)_ulMaxLenghtOfSavingFile);

  // reading beyond the data throws instead of copying what lies behind it
  char ach[8];
  strmRead.SetPos_t(6);
  EXPECT_EQ(Thrown([&] { strmRead.Read_t(ach, 5); }),
    "Cannot read 5 bytes at position 6 of 10 (dynamic memory stream)");
  strmRead.Seek_t(-4, CTStream::SEEKDIR_END);
  strmRead.Read_t(ach, 4);
  EXPECT_EQ(std::string(ach, 4), "6789");
  EXPECT_TRUE(strmRead.AtEOF());

  CTMemoryStream strm;
  UBYTE *const pubBuffer = strm.ms_pubBuffer;
  EXPECT_EQ(strm.ms_pubBufferEnd, pubBuffer + _ulMaxLenghtOfSavingFile);
  strm.SetPos_t(8);
  strm.Write_t("abcd", 4);
  EXPECT_EQ(strm.GetStreamSize(), 12);
  void *pvBuffer;
  SLONG slSize;
  strm.LockBuffer(&pvBuffer, &slSize);
  EXPECT_EQ(pvBuffer, pubBuffer);
  EXPECT_EQ(slSize, 12);
  EXPECT_FALSE(strm.IsReadable());
  EXPECT_FALSE(strm.IsWriteable());
  strm.UnlockBuffer();
  EXPECT_TRUE(strm.IsReadable());
  EXPECT_TRUE(strm.IsWriteable());
  // the bytes a seek skipped read as zeros
  char achGap[8];
  strm.SetPos_t(0);
  strm.Read_t(achGap, 8);
  EXPECT_EQ(std::string(achGap, 8), std::string(8, '\0'));

  // written while locked, the data goes where the lock showed it
  std::string strWritten;
  strm.LockBuffer(&pvBuffer, &slSize);
  strm.SetPos_t(12);
  for (INDEX i = 0; i < 100000; i++) {
    const char ach[3] = {char('a' + i % 26), char('0' + i % 10), char(i)};
    strm.Write_t(ach, 3);
    strWritten.append(ach, 3);
  }
  strm.UnlockBuffer();
  EXPECT_EQ(strm.ms_pubBuffer, pubBuffer);
  EXPECT_EQ(strm.GetStreamSize(), 300012);
  EXPECT_EQ(std::string((const char *)pvBuffer + 12, 300000), strWritten);
  EXPECT_TRUE(strm.PointerInStream(pubBuffer));
  EXPECT_TRUE(strm.PointerInStream(pubBuffer + _ulMaxLenghtOfSavingFile - 1));
  EXPECT_FALSE(strm.PointerInStream(pubBuffer + _ulMaxLenghtOfSavingFile));
  EXPECT_FALSE(strm.PointerInStream(pubBuffer - 1));

  // sixteen streams of the full capacity, written a little: resident memory hardly moves
  auto ResidentBytes = [] {
    long lPages = 0, lResident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    EXPECT_EQ(fscanf(f, "%ld %ld", &lPages, &lResident), 2);
    fclose(f);
    return lResident * sysconf(_SC_PAGESIZE);
  };
  const long lBefore = ResidentBytes();
  {
    std::vector<std::unique_ptr<CTMemoryStream> > astrm;
    for (INDEX i = 0; i < 16; i++) {
      astrm.emplace_back(new CTMemoryStream);
      astrm.back()->Write_t("data", 4);
    }
    EXPECT_LT(ResidentBytes() - lBefore, 16L << 20);
  }

  // the capacity is fixed at construction; writes beyond it throw
  ULONG ulOld = _ulMaxLenghtOfSavingFile;
  _ulMaxLenghtOfSavingFile = 16;
  CTMemoryStream strmSmall;
  // data larger than the capacity gets a buffer of its own size, never cut
  CTMemoryStream strmOver((void *)"0123456789abcdefXYZW", 20, CTStream::OPENMODE_READ);
  _ulMaxLenghtOfSavingFile = ulOld;
  EXPECT_EQ(strmOver.GetStreamSize(), 20);
  EXPECT_EQ(strmOver.ms_pubBufferEnd - strmOver.ms_pubBuffer, 20);
  strmOver.SetPos_t(16);
  EXPECT_STREQ(strmOver.GetID_t().cid_ID, "XYZW");
  strmSmall.Write_t("0123456789", 10);
  EXPECT_EQ(Thrown([&] { strmSmall.Write_t("0123456789", 10); }),
    "Cannot write 10 bytes at position 10 of 16 (dynamic memory stream)");
  EXPECT_EQ(strmSmall.GetStreamSize(), 10);
}

// A file read whole into memory is refused at its size, before any of it is read: beyond what
// the memory stream can take from its position, or beyond the reader's own bound.
TEST(MemoryStreamTest, AWholeFileLargerThanItsRoomIsRefusedUnread)
{
  const std::string &strDir = InstallDir();
  WriteFile(strDir + "Whole.bin", "0123456789abcdefg");
  const ULONG ulOld = _ulMaxLenghtOfSavingFile;
  _ulMaxLenghtOfSavingFile = 20;
  struct Case { SLONG slMaxSize; SLONG slAt; const char *strError; } acases[] = {
    {0x7FFFFFFF, 0, ""},
    {17, 0, ""},
    {16, 0, "File too large: 17 bytes, at most 16 ("},
    {0x7FFFFFFF, 3, ""},
    {0x7FFFFFFF, 4, "File too large: 17 bytes, at most 16 ("},
  };
  for (const Case &c : acases) {
    CTFileStream strmFile;
    strmFile.Open_t(Fnm("Whole.bin"));
    CTMemoryStream strmMemory;
    strmMemory.SetPos_t(c.slAt);
    const std::string strError = Thrown([&] { STREAM_ReadWholeFile_t(strmFile, strmMemory, c.slMaxSize); });
    if (c.strError[0] == 0) {
      EXPECT_EQ(strError, "") << c.slMaxSize << " at " << c.slAt;
      EXPECT_EQ(MemoryStreamData(strmMemory).substr(c.slAt), "0123456789abcdefg");
    } else {
      EXPECT_EQ(strError, c.strError + strDir + "Whole.bin)") << c.slMaxSize << " at " << c.slAt;
      EXPECT_EQ(strmMemory.GetStreamSize(), 0);
    }
  }
  _ulMaxLenghtOfSavingFile = ulOld;
}

TEST(StringStreamTest, FilesAndVariables)
{
  const std::string &strDir = InstallDir();
  WriteFile(strDir + "crlf.txt", std::string("a\r\nb\r\n\0tail", 11));
  CTString str;
  str.Load_t(Fnm("crlf.txt"));
  EXPECT_STREQ(str.str_String, "a\nb\n");
  str.LoadKeepCRLF_t(Fnm("crlf.txt"));
  EXPECT_STREQ(str.str_String, "a\r\nb\r\n");

  CTString("x\ny").Save_t(Fnm("saved.txt"));
  EXPECT_EQ(ReadFile(strDir + "saved.txt"), "x\r\ny");
  CTString("x\ny").SaveKeepCRLF_t(Fnm("saved.txt"));
  EXPECT_EQ(ReadFile(strDir + "saved.txt"), "x\ny");

  WriteFile(strDir + "keyed.txt", "Name: Some text\r\nNext");
  CTFileStream strm;
  strm.Open_t(Fnm("keyed.txt"));
  str.ReadFromText_t(strm, "Name: ");
  EXPECT_STREQ(str.str_String, "Some text");
  str.ReadUntilEOF_t(strm);
  EXPECT_STREQ(str.str_String, "Next");
  strm.Close();

  struct Case { const char *strFile; INDEX iExpected; } acases[] = {
    {"0x1F", 31}, {"0X1f", 31}, {"-12", -12}, {"", 5}, {"zz", 5},
  };
  for (const Case &c : acases) {
    WriteFile(strDir + "int.txt", c.strFile);
    INDEX i = 5;
    LoadIntVar(Fnm("int.txt"), i);
    EXPECT_EQ(i, c.iExpected) << c.strFile;
  }
  INDEX i = 77;
  SaveIntVar(Fnm("int.txt"), i);
  EXPECT_EQ(ReadFile(strDir + "int.txt"), "77");

  con_strCapture = "";
  i = 5;
  LoadIntVar(Fnm("NoSuchVar.txt"), i);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(std::string(con_strCapture.str_String), "Cannot load variable from 'NoSuchVar.txt':\nCannot open file `"
    + strDir + "NoSuchVar.txt' (No such file or directory) ()\n");
}

// A text file past 2 GiB is refused at its size: as an SLONG it reads negative (a 3 GiB file
// asked for a negative buffer and ended the run; one byte short of 4 GiB wrote a terminator
// before its buffer) or wraps round (4 GiB and 7 bytes read as 7). The files are sparse.
TEST(StringStreamTest, TextFilesPastTwoGigabytesAreRefusedAtTheirSize)
{
  const std::string &strDir = InstallDir();
  for (long long llSize : {3LL << 30, (4LL << 30) - 1, (4LL << 30) + 7}) {
    const std::string strFile = strDir + "huge.txt";
    FILE *pf = fopen(strFile.c_str(), "wb");
    ASSERT_NE(pf, nullptr);
    ASSERT_EQ(ftruncate(fileno(pf), (off_t)llSize), 0);
    fclose(pf);
    const std::string strError = "File too large: " + std::to_string(llSize) + " bytes, at most 2147483646 (" +
                                 strFile + ")";
    CTString str = "kept";
    EXPECT_EQ(Thrown([&] { str.Load_t(Fnm("huge.txt")); }), strError) << llSize;
    EXPECT_EQ(Thrown([&] { str.LoadKeepCRLF_t(Fnm("huge.txt")); }), strError) << llSize;
    CTFileStream strm;
    strm.Open_t(Fnm("huge.txt"));
    EXPECT_EQ(Thrown([&] { str.ReadUntilEOF_t(strm); }), strError) << llSize;
    EXPECT_STREQ(str.str_String, "kept");
    strm.Close();
    remove(strFile.c_str());
  }
}

TEST(StreamDeathTest, MisuseEndsTheProcess)
{
  // without a display the fatal-error box cannot appear, so the message goes to stderr
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  InstallDir();
  EXPECT_EXIT({
      CTFileStream strm;
      strm.Open_t(Fnm("x"), (CTStream::OpenMode)3);
    }, ::testing::ExitedWithCode(1), "File stream opening requested with unknown open mode: 3");
  EXPECT_EXIT({
      CTStream::DisableStreamHandling();
      CTMemoryStream strm;
    }, ::testing::ExitedWithCode(1), "Can create memory stream, stream handling is not enabled for this thread");
}

}  // namespace streamtests
