// Animation data: scripts, the "ADAT" chunk, editing operations and the header export.

#include "ResourceTestSupport.h"

#include <Engine/Base/Anim.h>

#include <gtest/gtest.h>

// This file's names, apart from those of the files compiled with it.
namespace animdatatests {

using namespace restest;
using streamtest::Thrown;

namespace {

// Scripts go in through LoadScript_t, which also collects their frame files in adt_lhFrames;
// FrameFiles reads that list back as strings in list order, and TearDown frees its nodes. The list
// lasts for the whole test, so several scripts loaded in one test share it.
class AnimDataTest : public ::testing::Test {
protected:
  CListHead adt_lhFrames;     // the frame-file list of the script under test
  void SetUp() override { StartEngineParts(); }
  void TearDown() override {
    // The list links each node through its cfnn_Node member, so the address of the whole object is
    // that of the link less the member's offset, and this is what delete needs. A node is unlinked
    // before it is freed, so the list never leads through freed memory.
    while (!adt_lhFrames.IsEmpty()) {
      CListNode &ln = adt_lhFrames.RemHead();
      delete (CFileNameNode *)((UBYTE *)&ln - offsetof(CFileNameNode, cfnn_Node));
    }
  }
  // An error thrown by the parser passes through to the caller, where the error cases collect it
  // with Thrown.
  void LoadScript_t(CAnimData &ad, const std::string &strScript) {
    CTMemoryStream strm((void *)strScript.data(), (SLONG)strScript.size(), CTStream::OPENMODE_READ);
    ad.LoadFromScript_t(&strm, &adt_lhFrames);
  }
  std::vector<std::string> FrameFiles(void) {
    std::vector<std::string> astr;
    for (INDEX i = 0; i < adt_lhFrames.Count(); i++) {
      astr.push_back((const char *)GetFrameFileName(&adt_lhFrames, i));
    }
    return astr;
  }
};

// A vector lets EXPECT_EQ compare length and contents at once; an animation with no frames gives
// an empty one.
std::vector<int32_t> Frames(const COneAnim &oa)
{
  return std::vector<int32_t>(oa.oa_aiFrames, oa.oa_aiFrames + oa.oa_ctFrames);
}

}  // namespace

TEST_F(AnimDataTest, ScriptSharesFrameFilesAndCopiesEarlierAnimations)
{
  CAnimData ad;
  // The ANIMATION inside the block comment would make a fourth animation if it were read. FRAMES 3
  // stands before only two names, so the listed lines decide the count. WALK's list ends at the
  // empty line, RUN's at the next ANIMATION.
  LoadScript_t(ad,
    "; a comment\n"
    "/* a block\n"
    "ANIMATION NotAnAnimation\n"
    "*/ ends it\n"
    "DIRECTORY Textures\\Walk\n"
    "animation walk\n"
    "speed 0.1\n"
    "FRAMES 3\n"
    "a.tga\n"
    "b.tga trailing words ignored\n"
    "\n"
    "ANIMATION RUN\n"
    "SPEED 0.05\n"
    "B.tga\n"
    "c.tga\n"
    "ANIMATION BOTH\n"
    "SPEED 0.2\n"
    "ANIM WALK\n"
    "ANIM RUN\n"
    "ANIM NOSUCH\n"
    "ANIM_END\n");
  ASSERT_EQ(ad.GetAnimsCt(), 3);
  EXPECT_STREQ(ad.ad_aAnims[0].oa_achName, "WALK");
  EXPECT_EQ(ad.ad_aAnims[0].oa_tmFrame, 0.1f);
  EXPECT_STREQ(ad.ad_aAnims[1].oa_achName, "RUN");
  EXPECT_STREQ(ad.ad_aAnims[2].oa_achName, "BOTH");
  // frame names are upper case; the second spelling of b.tga is the same file
  EXPECT_EQ(FrameFiles(), (std::vector<std::string>{"Textures\\Walk\\A.TGA", "Textures\\Walk\\B.TGA",
                                                    "Textures\\Walk\\C.TGA"}));
  // The indices point into the shared list: A.TGA is 0, B.TGA 1 and C.TGA 2. BOTH is WALK's {0, 1}
  // followed by RUN's {1, 2}, with the repeated 1 kept; the unknown NOSUCH adds nothing and raises
  // no error.
  EXPECT_EQ(Frames(ad.ad_aAnims[0]), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Frames(ad.ad_aAnims[1]), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Frames(ad.ad_aAnims[2]), (std::vector<int32_t>{0, 1, 1, 2}));
}

TEST_F(AnimDataTest, DirectoryNameIsTakenOnlyAfterTheKeywordInCapitals)
{
  CAnimData ad;
  LoadScript_t(ad,
    "DIRECTORY Models\\\n"
    "directory Ignored\n"
    "ANIMATION A\nSPEED 1\nx.tga\n"
    "ANIM_END\n");
  EXPECT_EQ(FrameFiles(), (std::vector<std::string>{"Models\\X.TGA"}));
}

TEST_F(AnimDataTest, ScriptErrorsLeaveNoAnimations)
{
  struct Case { const char *strScript; const char *strError; };
  // 128 characters are one too many: the next test loads a line of 127.
  const std::string strLong = "ANIMATION A\nSPEED 1\n" + std::string(128, 'x') + "\nANIM_END\n";
  const Case acases[] = {
    {"ANIMATION\nSPEED 1\na.tga\nANIM_END\n", "You have to give descriptive name to every animation."},
    {"ANIMATION A\nFRAMES 1\na.tga\nANIM_END\n", "Expecting key word \"SPEED\" after key word \"ANIMATION\"."},
    {"ANIMATION A\nSPEED 1\n\nANIM_END\n",
     "Can't find any frames for animation A.\nThere must be at least 1 frame per animation.\n"
     "List of frames must start at line after line containing keyword SPEED."},
    {"ANIMATION A\nSPEED 1\na.tga\n\nSOMETHING\n",
     "Incorrect word readed from script file.\n"
     "Probable cause: missing \"ANIM_END\" key-word at end of animation list."},
    {strLong.c_str(), "Line too long in animation script"},
    {"ANIMATION A\nSPEED 1\na.tga\n", "EOF reached"},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strScript);
    CAnimData ad;
    // Starting with one animation shows that a failed load drops what the object held before; on a
    // fresh object a count of 0 would prove nothing.
    ad.DefaultAnimation();
    const std::string strError = Thrown([&] { LoadScript_t(ad, c.strScript); });
    // Only the start of the message is compared, so the parser may add details after it.
    EXPECT_EQ(strError.substr(0, strlen(c.strError)), c.strError);
    EXPECT_EQ(ad.GetAnimsCt(), 0);
    EXPECT_EQ(ad.ad_aAnims, nullptr);
  }
}

TEST_F(AnimDataTest, LongestLineAndLongNamesAreBounded)
{
  CAnimData ad;
  const std::string strName(40, 'N');
  // Of the 40 letters 31 are kept, which leaves the last byte of a 32-byte name for the
  // terminator.
  LoadScript_t(ad, "ANIMATION " + strName + "\nSPEED 1\n" + std::string(127, 'f') + "\nANIM_END\n");
  ASSERT_EQ(ad.GetAnimsCt(), 1);
  EXPECT_EQ(std::string(ad.ad_aAnims[0].oa_achName), std::string(31, 'N'));
  EXPECT_EQ(FrameFiles(), (std::vector<std::string>{std::string(127, 'F')}));
}

TEST_F(AnimDataTest, EditingOperations)
{
  CAnimData ad;
  ad.DefaultAnimation();
  ad.DeleteAnimation(0);          // the last animation stays
  ASSERT_EQ(ad.GetAnimsCt(), 1);
  ad.AddAnimation();
  ASSERT_EQ(ad.GetAnimsCt(), 2);
  struct Row { const char *strName; float fTime; int32_t iFrame; };
  const Row arows[] = {{"OnlyAnim", 0.02f, 0}, {"New animation", 0.02f, 0}};
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_STREQ(ad.ad_aAnims[i].oa_achName, arows[i].strName);
    EXPECT_EQ(ad.ad_aAnims[i].oa_tmFrame, arows[i].fTime);
    EXPECT_EQ(Frames(ad.ad_aAnims[i]), std::vector<int32_t>{arows[i].iFrame});
  }

  // Animation 1 goes from its single frame 0 to {4, 5, 6}, and SetFrame then turns the last into
  // 9.
  INDEX aiFrames[] = {4, 5, 6};
  ad.SetFrames(1, 3, aiFrames);
  ad.SetName(1, "A name longer than thirty-one characters");
  ad.SetSpeed(1, 0.5f);
  ad.SetFrame(1, 2, 9);
  EXPECT_EQ(ad.GetFrame(1, 2), 9);
  CAnimInfo ai;
  ad.GetAnimInfo(2, ai);          // one past the count reads animation 0
  EXPECT_STREQ(ai.ai_AnimName, "OnlyAnim");
  ad.GetAnimInfo(1, ai);
  EXPECT_STREQ(ai.ai_AnimName, "A name longer than thirty-one c");
  EXPECT_EQ(ai.ai_SecsPerFrame, 0.5f);
  EXPECT_EQ(ai.ai_NumberOfFrames, 3);

  // The edited animation moves down from index 1 to 0 and must bring its own frames with it.
  ad.DeleteAnimation(0);
  ASSERT_EQ(ad.GetAnimsCt(), 1);
  EXPECT_EQ(Frames(ad.ad_aAnims[0]), (std::vector<int32_t>{4, 5, 9}));
  // The last two terms are the one animation left and its three 4-byte frame indices, 12 bytes.
  EXPECT_EQ(ad.GetUsedMemory(), (INDEX)(sizeof(CAnimData) + 1 + sizeof(COneAnim) + 4 * 3));

  // The new animations replace the old one: the count is 3, not 4.
  ad.CreateAnimations(3, "SAME", 7, 0.25f);
  ASSERT_EQ(ad.GetAnimsCt(), 3);
  EXPECT_STREQ(ad.ad_aAnims[2].oa_achName, "SAME");
  EXPECT_EQ(Frames(ad.ad_aAnims[2]), std::vector<int32_t>{7});
}

TEST_F(AnimDataTest, ExportWritesOneDefinePerAnimation)
{
  CAnimData ad;
  LoadScript_t(ad, "ANIMATION WALK\nSPEED 1\na\nANIMATION RUN\nSPEED 1\nb\nANIM_END\n");
  CTMemoryStream strm;
  ad.ExportAnimationNames_t(&strm, "ANIM_");
  // The number is the animation's index, so reordering a script changes the exported values. Lines
  // end in CR LF.
  EXPECT_EQ(MemoryStreamData(strm), "#define ANIM_WALK 0\r\n#define ANIM_RUN 1\r\n");
  CAnimData adEmpty;
  CTMemoryStream strmEmpty;
  adEmpty.ExportAnimationNames_t(&strmEmpty, "ANIM_");
  EXPECT_EQ(MemoryStreamData(strmEmpty), "");
}

TEST_F(AnimDataTest, ChunkRoundTripsExactly)
{
  const std::vector<AnimSpec> aas = {{"WALK", 0.1f, {0, 1, 2}}, {"IDLE", 0.25f, {7}}, {"EMPTY", 1.0f, {}}};
  const std::string strChunk = AdatBytes(aas);
  CAnimData ad;
  CTMemoryStream strmIn((void *)strChunk.data(), (SLONG)strChunk.size(), CTStream::OPENMODE_READ);
  ad.Read_t(&strmIn);
  ASSERT_EQ(ad.GetAnimsCt(), 3);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(std::string(ad.ad_aAnims[i].oa_achName), aas[i].strName);
    EXPECT_EQ(ad.ad_aAnims[i].oa_tmFrame, aas[i].fFrameTime);
    EXPECT_EQ(Frames(ad.ad_aAnims[i]), aas[i].aiFrames);
  }
  CTMemoryStream strmOut;
  ad.Write_t(&strmOut);
  // Comparing the bytes also covers whatever the field checks above do not look at.
  EXPECT_EQ(MemoryStreamData(strmOut), strChunk);

  const std::string strNone = AdatBytes({});
  CTMemoryStream strmNone((void *)strNone.data(), (SLONG)strNone.size(), CTStream::OPENMODE_READ);
  ad.Clear();
  ad.Read_t(&strmNone);
  EXPECT_EQ(ad.GetAnimsCt(), 0);
  EXPECT_EQ(ad.ad_aAnims, nullptr);
}

TEST_F(AnimDataTest, DamagedChunksAreRejected)
{
  // The string is taken by value, so each case damages its own copy of the good chunk.
  auto patched = [](std::string str, size_t iAt, int32_t iValue) {
    memcpy(&str[iAt], &iValue, 4);
    return str;
  };
  // The offsets used below: the ID at 0, the animation count at 4, the 32-byte name at 8 and the
  // frame count at 44.
  const std::string strGood = AdatBytes({{"WALK", 0.1f, {0, 1}}});
  // a name without its terminator is cut to 31 characters
  std::string strNoNul = strGood;
  memset(&strNoNul[8], 'x', 32);
  struct Case { std::string strData; const char *strError; };
  // Counts are tried both negative and huge. 0x7FFFFFFF frames of 4 bytes would take 8,589,934,588
  // bytes, more than 32 bits can express, so a size worked out in 32 bits would wrap.
  const Case acases[] = {
    {patched(strGood, 4, -1), "Invalid animation data"},
    {patched(strGood, 4, 0x10000000), "Invalid animation data"},
    {patched(strGood, 44, -5), "Invalid animation data"},
    {patched(strGood, 44, 0x7FFFFFFF), "Invalid animation data"},
    {"ANOB", "Chunk ID validation failed"},
    {strGood.substr(0, strGood.size() - 2), "Invalid animation data"},  // cut short
    {strNoNul, ""},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strError);
    CAnimData ad;
    CTMemoryStream strm((void *)c.strData.data(), (SLONG)c.strData.size(), CTStream::OPENMODE_READ);
    const std::string strError = Thrown([&] { ad.Read_t(&strm); });
    EXPECT_NE(strError.find(c.strError), std::string::npos) << strError;
    // Only a chunk that was accepted has a first animation to look at.
    if (strError.empty()) {
      EXPECT_EQ(std::string(ad.ad_aAnims[0].oa_achName), std::string(31, 'x'));
    }
  }
}

}  // namespace animdatatests
