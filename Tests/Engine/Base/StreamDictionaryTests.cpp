// File names in streams: the full form, the dictionary block written and read back, a
// dictionary imported from a file on disk, damaged dictionaries and the preload.

#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Timer.h>

#include "VfsTestSupport.h"

#include <algorithm>
#include <cstring>

// This file's names, apart from those of the files compiled with it.
namespace streamdictionarytests {

using namespace vfstest;
using streamtest::MemoryStreamData;

namespace {

// Ends in a slash, so relative paths are appended to it directly.
std::string _strInstall;

class StreamDictionary : public ::testing::Test {
protected:
  // A new directory tree for each test, so files written by one are not found by the next.
  // Capturing also empties the text captured so far.
  void SetUp() override
  {
    const std::string strRoot = MakeTempDir();
    _strInstall = strRoot + "Install/";
    UseTree(_strInstall, strRoot + "User/");
    MakeDirs(_strInstall + "Levels/");
    CaptureConsole();
  }
  void TearDown() override { con_bCapture = 0; }
};

// The bytes as they lie in memory, so the expected data follows the byte order of the machine.
std::string Long(int i)
{
  return std::string((const char *)&i, 4);
}

// Tag, length, then the characters without a closing zero: "a" takes 4 + 4 + 1 = 9 bytes.
std::string FullForm(const std::string &strName)
{
  return "DFNM" + Long((int)strName.size()) + strName;
}

// A memory stream holding the given bytes, positioned at the start.
struct BytesStream {
  CTMemoryStream bs_strm;
  explicit BytesStream(const std::string &str)
  {
    // Writing leaves the position at the end, hence the step back to 0 before anything is read.
    bs_strm.Write_t(str.data(), (SLONG)str.size());
    bs_strm.SetPos_t(0);
  }
};

// The stream's dictionary mode decides what is read here: an index inside a dictionary, the full
// form otherwise.
std::string ReadName(CTStream &strm)
{
  CTFileName fnm;
  strm >> fnm;
  return fnm.str_String;
}

TEST_F(StreamDictionary, NamesAreWrittenOnceAndReadBackByIndex)
{
  CTMemoryStream strm;
  strm.DictionaryWriteBegin_t(CTFileName(), 0);
  for (const char *str : {"a", "b", "A", "c"}) strm << Fnm(str);  // A is a again: case is ignored
  // Writes the names and fills in the position after "DPOS", which is known only now: 4 bytes of
  // tag, 4 of position and four indices of 4 put the block at 24.
  strm.DictionaryWriteEnd_t();
  strm << (INDEX)0x7A7A7A7A;                                        // data after the block

  const std::string strExpected = "DPOS" + Long(24) + Long(0) + Long(1) + Long(0) + Long(2)
    + "DICT" + Long(3) + FullForm("a") + FullForm("b") + FullForm("c") + "DEND" + Long(0x7A7A7A7A);
  EXPECT_EQ(MemoryStreamData(strm), strExpected);
  EXPECT_EQ(strm.strm_iDictMode, 0);

  strm.SetPos_t(0);
  EXPECT_EQ(strm.DictionaryReadBegin_t(), 24);
  std::vector<std::string> astr;
  for (int i = 0; i < 4; i++) astr.push_back(ReadName(strm));
  // The third name comes back as "a", the spelling that was written first.
  EXPECT_EQ(astr, (std::vector<std::string>{"a", "b", "a", "c"}));
  // Moves past the block, so reading goes on with the data behind it: 24 + 8 + 3 * 9 + 4 = 63.
  strm.DictionaryReadEnd_t();
  INDEX iAfter = 0;
  strm >> iAfter;
  EXPECT_EQ(iAfter, 0x7A7A7A7A);
  // a second end does nothing
  const SLONG slPos = strm.GetPos_t();
  strm.DictionaryReadEnd_t();
  EXPECT_EQ(strm.GetPos_t(), slPos);
}

TEST_F(StreamDictionary, WithoutDictionaryNamesAreWrittenInFullWithBackslashes)
{
  CTMemoryStream strm;
  strm << Fnm("Models/Plain.mdl");
  EXPECT_EQ(MemoryStreamData(strm), FullForm("Models\\Plain.mdl"));

  // a reader that finds no dictionary gets 0 and reads names in full
  for (const std::string &strData : {FullForm("Models\\Plain.mdl"), std::string()}) {
    // The second round is an empty stream: looking for a dictionary must not fail there, nor move
    // the position.
    BytesStream bs(strData);
    EXPECT_EQ(bs.bs_strm.DictionaryReadBegin_t(), 0);
    EXPECT_EQ(bs.bs_strm.GetPos_t(), 0);
    EXPECT_EQ(bs.bs_strm.strm_iDictMode, 0);
  }
  BytesStream bs(FullForm("Models\\Plain.mdl"));
  bs.bs_strm.DictionaryReadBegin_t();
  EXPECT_EQ(ReadName(bs.bs_strm), "Models/Plain.mdl");
}

// Names longer than the 1023 characters the conversion holds are refused on both ends, in
// full form and in a dictionary, instead of turning into the empty name.
TEST_F(StreamDictionary, NamesTooLongToConvertAreRefusedOnBothEnds)
{
  // 1023 is the longest length accepted and 1024 the first refused, so the two names sit on either
  // side of the limit.
  const std::string strFits(1023, 'f');
  const std::string strLong = std::string(1024, 'l');
  const std::string strRefused = "File name too long (1024 characters): " + std::string(64, 'l') + "...";

  CTMemoryStream strm;
  strm << Fnm(strFits.c_str());
  EXPECT_EQ(MemoryStreamData(strm), FullForm(strFits));
  EXPECT_EQ(streamtest::Thrown([&] { strm << Fnm(strLong.c_str()); }), strRefused);
  CTMemoryStream strmDict;
  strmDict.DictionaryWriteBegin_t(CTFileName(), 0);
  // In dictionary mode this notes the name and writes an index. The characters are written at the
  // end of the dictionary, so the refusal comes there.
  strmDict << Fnm(strLong.c_str());
  EXPECT_EQ(streamtest::Thrown([&] { strmDict.DictionaryWriteEnd_t(); }), strRefused);

  BytesStream bsFits(FullForm(strFits));
  EXPECT_EQ(ReadName(bsFits.bs_strm), strFits);
  // Built by hand, because the writer refuses to produce such a name.
  BytesStream bsLong(FullForm(strLong));
  EXPECT_EQ(streamtest::Thrown([&] { ReadName(bsLong.bs_strm); }), strRefused);
}

TEST_F(StreamDictionary, AStreamImportsTheDictionaryOfAFile)
{
  // the world file: names x and y, then its block
  SLONG slWorldDict = 0;
  {
    CTFileStream strmWorld;
    strmWorld.Create_t(Fnm("Levels/World.wld"));
    strmWorld.DictionaryWriteBegin_t(CTFileName(), 0);
    strmWorld << Fnm("Textures/x.tex") << Fnm("Textures/y.tex");
    // Taken before the end call, which writes the block here: tag, position and two indices make 4
    // + 4 + 8 = 16. An importer needs this offset to find the block.
    slWorldDict = strmWorld.GetPos_t();
    strmWorld.DictionaryWriteEnd_t();
    strmWorld.Close();
  }
  ASSERT_EQ(slWorldDict, 16);

  CTMemoryStream strm;
  strm.DictionaryWriteBegin_t(Fnm("Levels/World.wld"), slWorldDict);
  // The imported names hold indices 0 and 1, so y is written as 1 and z, new to this stream, gets
  // 2.
  strm << Fnm("Textures/y.tex") << Fnm("Textures/z.tex");
  strm.DictionaryWriteEnd_t();
  const std::string strHeader = "DIMP" + FullForm("Levels\\World.wld") + Long(16);
  // The header is 4 + 24 + 4 = 32 bytes; "DPOS" with its position adds 8 and the two indices 8,
  // which puts the block at 48.
  const SLONG slBlock = (SLONG)strHeader.size() + 8 + 8;
  // The block lists z alone, since x and y stay in the world file. A reader therefore needs that
  // file too.
  EXPECT_EQ(MemoryStreamData(strm), strHeader + "DPOS" + Long(slBlock) + Long(1) + Long(2)
                         + "DICT" + Long(1) + FullForm("Textures\\z.tex") + "DEND");

  strm.SetPos_t(0);
  // With an import, the value returned is the block's offset in the imported file, not the 48 of
  // this stream's own block.
  EXPECT_EQ(strm.DictionaryReadBegin_t(), 16);
  EXPECT_EQ(ReadName(strm), "Textures/y.tex");
  EXPECT_EQ(ReadName(strm), "Textures/z.tex");
  strm.DictionaryReadEnd_t();
  EXPECT_EQ(strm.GetPos_t(), strm.GetStreamSize());

  // a missing import file fails the begin
  CTMemoryStream strmLost;
  EXPECT_THROW(strmLost.DictionaryWriteBegin_t(Fnm("Levels/Lost.wld"), 16), const char *);
}

TEST_F(StreamDictionary, DamagedDictionariesThrowInsteadOfReadingOutside)
{
  // A sound block with one name. In the cases below it starts at 12, after "DPOS", the position
  // and a single index.
  const std::string strBlock = "DICT" + Long(1) + FullForm("a") + "DEND";
  struct Case { std::string strData; const char *strMessage; };
  // Most cases spoil one value. The count 0x10000000 promises more names than follow, so reading
  // stops at "DEND" where a second name should begin. The count -2 yields no names, which leaves
  // even index 0 out of range.
  const Case acases[] = {
    {"DPOS" + Long(12) + Long(1) + strBlock, "Invalid file name index 1"},
    {"DPOS" + Long(12) + Long(-1) + strBlock, "Invalid file name index -1"},
    {"DPOS" + Long(1000) + Long(0) + strBlock, "Cannot read 4 bytes at position 1000"},
    {"DPOS" + Long(-8) + Long(0) + strBlock, "Cannot read 4 bytes at position -8"},
    {"DPOS" + Long(12) + Long(0) + "DICT" + Long(0x10000000) + FullForm("a") + "DEND",
     "Expected ID \"DFNM\" but found \"DEND\""},
    {"DPOS" + Long(12) + Long(0) + "DICT" + Long(-2) + "DEND", "Invalid file name index 0"},
    {"DPOS" + Long(12) + Long(0) + "DICX" + Long(1) + FullForm("a") + "DEND", "Expected ID \"DICT\""},
    {"DPOS" + Long(12) + Long(0) + "DICT" + Long(1) + FullForm("a") + "DENX", "Expected ID \"DEND\""},
    {"DIMP" + FullForm("Levels\\World.wld") + Long(1 << 20) + "DPOS" + Long(0), "Cannot read 4 bytes at position 1048576"},
  };
  {
    CTFileStream strmWorld;
    // Serves the "DIMP" case: the file exists and holds a block at 0, so what fails is the offset
    // 1048576, far past its end.
    strmWorld.Create_t(Fnm("Levels/World.wld"));
    strmWorld.Write_t(strBlock.data(), (SLONG)strBlock.size());
  }
  for (const Case &c : acases) {
    BytesStream bs(c.strData);
    std::string strError = "<nothing thrown>";
    try {
      // Either call may throw, depending on the damage, so both stand inside the try.
      bs.bs_strm.DictionaryReadBegin_t();
      ReadName(bs.bs_strm);
    } catch (const char *strMessage) {
      strError = strMessage;
    }
    EXPECT_NE(strError.find(c.strMessage), std::string::npos) << c.strMessage << "\ngot: " << strError;
  }
}

// The timer merely has to exist here, so its count can stand still.
SQUAD FrozenCounter(void) { return 0; }
std::vector<float> _afProgress;
void RecordProgress(CProgressHookInfo *pphi) { _afProgress.push_back(pphi->phk_fCompleted); }

TEST_F(StreamDictionary, PreloadObtainsTexturesAndModelsAndGoesOnAfterAFailure)
{
  // loaded resources take their change stamps from the timer
  if (_pTimer == NULL) new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  // The stocks are global and outlive the test, so one that already exists is used as it is.
  if (_pTextureStock == NULL) _pTextureStock = new CStock_CTextureData;
  if (_pModelStock == NULL) _pModelStock = new CStock_CModelData;
  // a texture of no frames: its version and its animations, none
  const std::string strEmptyAnims = "TVER" + Long(4) + "ANIM" + "ADAT" + Long(0);
  // a model as the engine writes it; the extension compares ignoring case
  CModelData mdOk;
  BuildBoxModel(mdOk, BoxModelSpec());
  CTMemoryStream strmModel;
  mdOk.Write_t(&strmModel);
  void *pvModel;
  SLONG slModel;
  strmModel.LockBuffer(&pvModel, &slModel);
  // The string copies the model's bytes while the buffer is still locked.
  WriteFile(_strInstall + "Models/Ok.MDL", std::string((const char *)pvModel, (size_t)slModel));
  strmModel.UnlockBuffer();
  WriteFile(_strInstall + "Textures/Ok.tex", strEmptyAnims);
  SetProgressHook(&RecordProgress);

  CTMemoryStream strm;
  strm.DictionaryWriteBegin_t(CTFileName(), 0);
  // The missing texture comes first, so the later loads show that the preload went on. The sound
  // is a type that the preload passes over.
  strm << Fnm("Textures/Missing.tex") << Fnm("Models/Ok.MDL") << Fnm("Sounds/Skipped.wav") << Fnm("Textures/Ok.tex");
  strm.DictionaryWriteEnd_t();
  strm.SetPos_t(0);
  strm.DictionaryReadBegin_t();
  // Needs the names that DictionaryReadBegin_t has just read.
  strm.DictionaryPreload_t();
  SetProgressHook(NULL);

  const std::string strPrinted = Printed();
  EXPECT_EQ(strPrinted.rfind("Cannot preload Textures/Missing.tex: ", 0), 0u) << strPrinted;
  // One line in all: the skipped sound prints no message.
  EXPECT_EQ(std::count(strPrinted.begin(), strPrinted.end(), '\n'), 1) << strPrinted;
  // Reported before each of the four names as index / 4, also for the failed and the skipped one,
  // so 1.0 never appears.
  EXPECT_EQ(_afProgress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
  CModelData *pmd = _pModelStock->Obtain_t(Fnm("Models/Ok.MDL"));
  // One use is held by the preload, the other by the Obtain_t above.
  EXPECT_EQ(pmd->GetUsedCount(), 2);
  _pModelStock->Release(pmd);

  // a name read from the dictionary carries its preloaded resource
  CTFileName fnmTexture, fnmModel;
  strm >> fnmTexture >> fnmModel;
  // The load failed, so the name carries no resource but can still be read.
  EXPECT_EQ(fnmTexture.fnm_pserPreloaded, (CSerial *)NULL);
  EXPECT_EQ(fnmModel.fnm_pserPreloaded, (CSerial *)pmd);
  strm.DictionaryReadEnd_t();
  // Ending the dictionary gives back the preload's use. The stock keeps the unused model, so the
  // pointer can still be read here.
  EXPECT_EQ(pmd->GetUsedCount(), 0);
  CTextureData *ptd = _pTextureStock->Obtain_t(Fnm("Textures/Ok.tex"));
  // The preload's use is already gone, so this one comes from the Obtain_t above.
  EXPECT_EQ(ptd->GetUsedCount(), 1);
  _pTextureStock->Release(ptd);
}

} // namespace

}  // namespace streamdictionarytests
