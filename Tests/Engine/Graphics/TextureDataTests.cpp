// Texture data: building from pictures, the texture file written and read back, its damaged
// forms, and the one-line description; texture objects, texture scripts, texture creation and
// export for tools, and fonts read, written and made from a texture.

#include "../Base/ResourceTestSupport.h"
#include "TextureTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

using streamtest::Fnm;
using streamtest::Thrown;
using texturetest::ReadFrom;
using texturetest::Written;
using ::testing::HasSubstr;

namespace {

class TextureData : public ::testing::Test {
protected:
  static void SetUpTestSuite() { restest::StartEngineParts(); }
  void TearDown() override { _pTextureStock->FreeUnused(); }
};

// A picture of w x h pixels of 24 or 32 bits in a pattern.
void Picture(CImageInfo &ii, INDEX pixW, INDEX pixH, INDEX iBits, UBYTE ubSeed = 1)
{
  const INDEX ctBytes = pixW * pixH * iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX i = 0; i < ctBytes; i++) {
    pub[i] = (UBYTE)(i * 13 + ubSeed * 7);
  }
  ii.Clear();
  ii.Attach(pub, pixW, pixH, iBits);
}

TEST_F(TextureData, CreationFromPictures)
{
  CImageInfo ii;
  Picture(ii, 256, 128, 24);
  CTextureData td;
  td.Create_t(&ii, 2048, 15, FALSE);
  EXPECT_EQ(td.td_iFirstMip, 3);
  EXPECT_EQ(td.td_mexWidth, 2048);
  EXPECT_EQ(td.td_mexHeight, 1024);
  EXPECT_EQ(td.td_ctFineMips, 8) << "at most the levels of the shorter side";
  EXPECT_EQ(td.td_iFrameBytes, 4 * GetMipmapOffset(15, 256, 128));
  EXPECT_EQ(td.td_ctFrames, 1);
  EXPECT_EQ(td.td_ulFlags, 0u);
  // level 0 widened with alpha 255
  const UBYTE *pub = (const UBYTE *)td.td_pulFrames;
  EXPECT_EQ(pub[4], ii.ii_pubPicture[3]);
  EXPECT_EQ(pub[7], 255);

  CImageInfo iiSecond;
  Picture(iiSecond, 256, 128, 32, 9);
  td.AddFrame_t(&iiSecond);
  EXPECT_EQ(td.td_ctFrames, 2);
  EXPECT_EQ(memcmp((UBYTE *)td.td_pulFrames + td.td_iFrameBytes, iiSecond.ii_pubPicture, 256 * 128 * 4), 0);

  struct Row { const char *strName; INDEX pixW, pixH, iBits; const char *strMessage; };
  const Row arows[] = {
    {"other width", 128, 128, 24, "Incompatible frame width."},
    {"other height", 256, 64, 24, "Incompatible frame height."},
    {"8-bit", 256, 128, 8, "Only 24-bit and 32-bit pictures can be processed."},
  };
  for (const Row &r : arows) {
    CImageInfo iiBad;
    Picture(iiBad, r.pixW, r.pixH, r.iBits);
    EXPECT_EQ(Thrown([&] { td.AddFrame_t(&iiBad); }), r.strMessage) << r.strName;
  }
  EXPECT_EQ(td.td_ctFrames, 2);
  Picture(ii, 2048, 4, 32);
  EXPECT_EQ(Thrown([&] { td.Create_t(&ii, 2048, 15, FALSE); }), "At least one of texture dimensions is too large.");
  Picture(ii, 16, 16, 8);
  EXPECT_EQ(Thrown([&] { td.Create_t(&ii, 2048, 15, FALSE); }), "Only 24-bit and 32-bit pictures can be processed.");
}

TEST_F(TextureData, DescriptionsName)
{
  CImageInfo ii;
  Picture(ii, 256, 256, 24);
  CTextureData td;
  td.Create_t(&ii, 2048, 15, FALSE);
  EXPECT_EQ(std::string(td.GetDescription()), "2x2m(256x256) 9/9");
  // (making animations clears the texture: they come first)
  CTextureData tdAnimated;
  tdAnimated.CreateAnimations(2, "None", 0, 0.02f);
  INDEX aiFrames[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  tdAnimated.SetFrames(0, 8, aiFrames);
  Picture(ii, 256, 256, 32);
  tdAnimated.Create_t(&ii, 4096, 15, FALSE);
  tdAnimated.td_ulFlags |= TEX_EQUALIZED;
  EXPECT_EQ(std::string(tdAnimated.GetDescription()), "4x4m(256x256) 9/9 AE 2(8)anim");
  Picture(ii, 64, 32, 24);
  td.Create_t(&ii, 100, 3, TRUE);
  td.td_ulFlags |= TEX_WASOLD;
  EXPECT_EQ(std::string(td.GetDescription()), "0.06x0.03m(64x32) 3/6 H!");
}

// Textures of each kind written, read and written again.
TEST_F(TextureData, FilesWriteReadAndWriteAgainTheSameBytes)
{
  CImageInfo ii;
  CTextureData tdPlain, tdAlpha, tdAnimated, tdOddSides;
  Picture(ii, 16, 8, 24);
  tdPlain.Create_t(&ii, 1024, 15, FALSE);
  Picture(ii, 3, 5, 32);
  tdOddSides.Create_t(&ii, 96, 15, FALSE);
  Picture(ii, 8, 8, 32);
  tdAlpha.Create_t(&ii, 512, 2, TRUE);
  tdAnimated.CreateAnimations(2, "None", 0, 0.02f);
  INDEX aiFrames[3] = {2, 0, 1};
  tdAnimated.SetFrames(1, 3, aiFrames);
  Picture(ii, 4, 4, 24, 3);
  tdAnimated.Create_t(&ii, 64, 15, FALSE);
  for (UBYTE ub : {4, 5}) {
    Picture(ii, 4, 4, 24, ub);
    tdAnimated.AddFrame_t(&ii);
  }

  // a base on disk, and an effect texture on it with a source and its particles
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  Picture(ii, 8, 8, 24);
  CTextureData tdBaseFile;
  tdBaseFile.Create_t(&ii, 1024, 15, FALSE);
  tdBaseFile.Save_t(Fnm("Textures/Base.tex"));
  CTextureData *ptdBase = _pTextureStock->Obtain_t(Fnm("Textures/Base.tex"));
  CTextureData tdEffect;
  tdEffect.CreateEffectTexture(32, 16, 2048, ptdBase, 4);
  _pTextureStock->Release(ptdBase);
  tdEffect.td_ptegEffect->AddEffectSource(5, 1, 2, 3, 4);
  CTextureEffectSource &tes = tdEffect.td_ptegEffect->teg_atesSources[0];
  tes.tes_aubParameters[5] = 77;
  memset(&tes.tes_aParticles[0], 0x42, 16);
  tdEffect.td_pubEffectBufferA[3] = 9;
  // plasma buffers of the texture's own size, neither side a power of two
  CTextureData tdOddEffect;
  tdOddEffect.CreateEffectTexture(300, 20, 300, NULL, 4);
  tdOddEffect.td_pubEffectBufferB[300 * 20 - 1] = 7;

  struct Row { const char *strName; CTextureData *ptd; };
  const Row arows[] = {{"plain", &tdPlain},           {"alpha", &tdAlpha},   {"animated", &tdAnimated},
                       {"sides 3 and 5", &tdOddSides}, {"effect", &tdEffect}, {"effect of 300 x 20", &tdOddEffect}};
  for (const Row &r : arows) {
    const std::string strFirst = Written(*r.ptd);
    CTextureData tdRead;
    ASSERT_EQ(ReadFrom(tdRead, strFirst), "") << r.strName;
    EXPECT_EQ(Written(tdRead), strFirst) << r.strName;
  }

  // the file's layout: TVER 4, TDAT with the flags & 3, then the frames' level 0
  const std::string strPlain = Written(tdPlain);
  EXPECT_EQ(strPlain.substr(0, 4), "TVER");
  EXPECT_EQ(strPlain.substr(8, 4), "TDAT");
  EXPECT_EQ(strPlain.substr(12 + 24, 4), "FRMS");
  EXPECT_EQ(strPlain.substr(40 + 16 * 8 * 3, 4), "ANIM");
  const std::string strEffect = Written(tdEffect);
  EXPECT_THAT(strEffect, HasSubstr("FXDT"));
  EXPECT_THAT(strEffect, HasSubstr("FXB2"));
  EXPECT_GT(strEffect.rfind("BAST"), strEffect.rfind("ANIM")) << "the base comes last";
  // the read effect has its base from the stock and a frame to draw into
  CTextureData tdEffectRead;
  ASSERT_EQ(ReadFrom(tdEffectRead, strEffect), "");
  ASSERT_NE(tdEffectRead.td_ptdBase, nullptr);
  EXPECT_STREQ(tdEffectRead.td_ptdBase->GetName(), "Textures/Base.tex");
  EXPECT_TRUE(tdEffectRead.td_ptdBase->td_ulFlags & TEX_STATIC);
  EXPECT_EQ(tdEffectRead.td_ptegEffect->teg_atesSources[0].tes_aubParameters[5], 77);
  EXPECT_TRUE(tdEffectRead.td_ulFlags & TEX_STATIC);
}

// A file whose animation names frames the texture does not hold shows its last or first frame
// there: the frame numbers index the frames.
TEST_F(TextureData, AnimationFramesPastTheFramesAreClampedOnReading)
{
  CImageInfo ii;
  CTextureData td;
  td.CreateAnimations(1, "None", 0, 0.02f);
  INDEX aiFrames[4] = {2, 0, 7, -1};
  td.SetFrames(0, 4, aiFrames);
  Picture(ii, 4, 4, 24, 3);
  td.Create_t(&ii, 64, 15, FALSE);
  for (UBYTE ub : {4, 5}) {
    Picture(ii, 4, 4, 24, ub);
    td.AddFrame_t(&ii);
  }
  ASSERT_EQ(td.td_ctFrames, 3);
  CTextureData tdRead;
  ASSERT_EQ(ReadFrom(tdRead, Written(td)), "");
  EXPECT_EQ(tdRead.GetFrame(0, 0), 2);
  EXPECT_EQ(tdRead.GetFrame(0, 1), 0);
  EXPECT_EQ(tdRead.GetFrame(0, 2), 2);
  EXPECT_EQ(tdRead.GetFrame(0, 3), 0);
}

// Older files hold the effect buffers in "FXBF", twice the cells of both buffers for water
// and once for the others, and may name a detail texture in "DTLT": both are passed over,
// and the buffers are sized anew from the texture, empty.
TEST_F(TextureData, OlderEffectBuffersAndDetailNamesArePassedOver)
{
  struct Row {
    const char *strName;
    INDEX pixW, pixH;
    ULONG ulPreset;
    INDEX ctBufferCopies;  // buffer sizes in the "FXBF" chunk
  } arows[] = {{"water", 64, 32, 1, 4}, {"plasma", 16, 32, 5, 2}};
  for (const Row &r : arows) {
    SCOPED_TRACE(r.strName);
    CTextureData td;
    td.CreateEffectTexture(r.pixW, r.pixH, 16 * r.pixW, NULL, r.ulPreset);
    const INDEX pixBufferW = td.td_pixEffectBufferWidth, pixBufferH = td.td_pixEffectBufferHeight;
    // water cells are 16-bit heights with two rows more
    const SLONG slBytes = td.td_ptegEffect->IsWater() ? pixBufferW * (pixBufferH + 2) * 2 : pixBufferW * pixBufferH;
    std::string strFile = Written(td);
    const size_t iBuffers = strFile.find("FXB2");
    ASSERT_NE(iBuffers, std::string::npos);
    CTMemoryStream strmDetail;
    strmDetail.WriteID_t(CChunkID("DTLT"));
    strmDetail << CTFileName(CTString("Textures/Detail.tex"));
    strFile.replace(iBuffers, 4 + 2 * slBytes,
                    "FXBF" + std::string(r.ctBufferCopies * slBytes, 'x') + streamtest::MemoryStreamData(strmDetail));
    CTextureData tdRead;
    ASSERT_EQ(ReadFrom(tdRead, strFile), "");
    EXPECT_EQ(tdRead.td_pixEffectBufferWidth, pixBufferW);
    EXPECT_EQ(tdRead.td_pixEffectBufferHeight, pixBufferH);
    ASSERT_NE(tdRead.td_pubEffectBufferA, nullptr);
    EXPECT_EQ(std::string((const char *)tdRead.td_pubEffectBufferA, slBytes), std::string(slBytes, 0));
  }
}

// Writes the animations' chunk of a default animation.
void Animations(CTMemoryStream &strm)
{
  strm.WriteID_t(CChunkID("ANIM"));
  CAnimData ad;
  ad.DefaultAnimation();
  ad.Write_t(&strm);
}

TEST_F(TextureData, VersionThreeFramesWidenTo32Bits)
{
  // two frames of 2 x 1 pixels of 1024 mexels each, the second right after the first's 16-bit
  // chain: one 4-4-4-4 file with the alpha flag, one 5-5-5 without
  for (ULONG ulFlags : {TEX_ALPHACHANNEL, 0ul}) {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("TVER"));
    strm << (INDEX)3;
    strm.WriteID_t(CChunkID("TDAT"));
    const INDEX ctChain = GetMipmapOffset(15, 2, 1);
    strm << ulFlags << (INDEX)2048 << (INDEX)1024 << (INDEX)1 << (INDEX)0 << (INDEX)10 << (INDEX)(2 * ctChain)
         << (INDEX)2;
    strm.WriteID_t(CChunkID("FRMS"));
    // 0x1234: 1, 2, 3, 4 in 4-bit fields; 0xF83E: 31, 0, 31 in 5-bit fields
    const UWORD auw[4] = {0x1234, 0xF83E, 0xABCD, 0x07C0};
    strm.Write_t(auw, 8);
    Animations(strm);
    CTextureData td;
    ASSERT_EQ(ReadFrom(td, streamtest::MemoryStreamData(strm)), "");
    EXPECT_TRUE(td.td_ulFlags & TEX_WASOLD);
    EXPECT_EQ(td.td_iFrameBytes, 4 * ctChain);
    const UBYTE *pub = (const UBYTE *)td.td_pulFrames, *pubSecond = pub + td.td_iFrameBytes;
    if (ulFlags) {
      EXPECT_EQ(std::vector<UBYTE>(pub, pub + 4), (std::vector<UBYTE>{17, 34, 51, 68}));
      EXPECT_EQ(std::vector<UBYTE>(pubSecond, pubSecond + 8), (std::vector<UBYTE>{170, 187, 204, 221, 0, 119, 204, 0}));
    } else {
      // 0x1234 as 5-5-5: red 2, green 8, blue 26 -> (v << 3) | (v >> 2)
      EXPECT_EQ(std::vector<UBYTE>(pub, pub + 8), (std::vector<UBYTE>{16, 66, 214, 255, 255, 0, 255, 255}));
      // 0xABCD: red 21, green 15, blue 6; 0x07C0: green 31 only
      EXPECT_EQ(std::vector<UBYTE>(pubSecond, pubSecond + 8), (std::vector<UBYTE>{173, 123, 49, 255, 0, 255, 0, 255}));
    }
  }
}

// A file from its chunks: "TVER" 4, a "TDAT" of the given fields, then the given bytes.
std::string FileWith(INDEX mexW, INDEX mexH, INDEX iFirstMip, INDEX ctFrames, const std::string &strRest)
{
  CTMemoryStream strm;
  strm.WriteID_t(CChunkID("TVER"));
  strm << (INDEX)4;
  strm.WriteID_t(CChunkID("TDAT"));
  strm << (ULONG)0 << mexW << mexH << (INDEX)1 << iFirstMip << ctFrames;
  return streamtest::MemoryStreamData(strm) + strRest;
}

std::string Ints(std::initializer_list<SLONG> asl)
{
  std::string str;
  for (SLONG sl : asl) {
    str.append((const char *)&sl, 4);
  }
  return str;
}

TEST_F(TextureData, DamagedFilesThrow)
{
  CTMemoryStream strmAnim;
  Animations(strmAnim);
  const std::string strAnim = streamtest::MemoryStreamData(strmAnim);
  struct Row { const char *strName; std::string strData; const char *strMessage; };
  const Row arows[] = {
    {"version 5", "TVER" + Ints({5}), "Invalid texture format version."},
    {"animations alone", strAnim.substr(4), "Expected ID \"TVER\" but found \"ADAT\""},
    {"unknown chunk", FileWith(1024, 1024, 0, 0, "XXXX"),
     "Unrecognisable chunk ID (\"XXXX\") found while reading texture \"dynamic memory stream\"."},
    {"negative first mip", FileWith(1024, 1024, -1, 0, ""), "Invalid texture data."},
    {"no pixels across", FileWith(512, 1024, 10, 0, ""), "Invalid texture data."},
    // 2^30 pixels: four bytes each of their chain overflow an INDEX
    {"chain beyond an INDEX", FileWith(32768, 32768, 0, 0, ""), "Invalid texture data."},
    {"negative frames", FileWith(1024, 1024, 0, -1, ""), "Invalid texture data."},
    {"frames beyond the file", FileWith(4096, 4096, 0, 100, "FRMS"), "Invalid texture data."},
    // 1 x 1 pixels: a 16-bit chain of 2 bytes does not fit in 1
    {"version 3 frame size", "TVER" + Ints({3}) + "TDAT" + Ints({0, 1024, 1024, 1, 0, 0, 1, 1}), "Invalid texture data."},
    {"frames cut short", FileWith(8192, 8192, 0, 1, "FRMS" + std::string(100, 'x')), "Invalid texture data."},
    // a preset past the list has no kind of source
    {"preset 11 with a source", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({11, 16, 16, 1, 0}) + std::string(68, 0)),
     "Unrecognisable chunk ID (\"FXDT\")"},
    {"negative buffer side", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, -16, 16, 0})), "Unrecognisable chunk ID (\"FXDT\")"},
    {"buffers beyond an INDEX", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, 65536, 65536, 0})),
     "Unrecognisable chunk ID (\"FXDT\")"},
    // the two rows of room more would take the height past an INDEX
    {"plasma buffer height at the INDEX's end", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, 16, 0x7FFFFFFE, 0})),
     "Unrecognisable chunk ID (\"FXDT\")"},
    {"water buffer height at the INDEX's end", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({0, 1, 0x7FFFFFFF, 0})),
     "Unrecognisable chunk ID (\"FXDT\")"},
    {"buffers beyond the file", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, 256, 256, 0}) + "FXB2" + std::string(100, 'x')),
     "Invalid texture data."},
    {"water source kind 7", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({0, 16, 16, 1, 7}) + std::string(68, 0)),
     "Unrecognisable chunk ID (\"FXDT\")"},
    {"particles beyond the file", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, 16, 16, 1, 5}) + std::string(64, 0) +
                                                                    Ints({100})),
     "Unrecognisable chunk ID (\"FXDT\")"},
    {"animations cut short", FileWith(1024, 1024, 0, 0, strAnim.substr(0, strAnim.size() - 3)), "Invalid animation data"},
  };
  for (const Row &r : arows) {
    CTextureData td;
    EXPECT_THAT(ReadFrom(td, r.strData), HasSubstr(r.strMessage)) << r.strName;
  }
  // a version the reader does not know is told as it is, also from a file: whoever loads the
  // file knows its name
  {
    const std::string strVersion5 = "TVER" + Ints({5});
    CTMemoryStream strm((void *)strVersion5.data(), (SLONG)strVersion5.size(), CTStream::OPENMODE_READ);
    strm.strm_strName = "Textures/Test.tex";
    CTextureData tdNamed;
    EXPECT_EQ(streamtest::Thrown([&] { tdNamed.Read_t(&strm); }), "Invalid texture format version.");
  }

  // without "FRMS" there are no frames; without a device a non-static texture keeps none
  CTextureData td;
  EXPECT_EQ(ReadFrom(td, FileWith(4096, 4096, 10, 1, strAnim)), "");
  EXPECT_EQ(td.td_pulFrames, nullptr);
  // frames read before a second "TDAT" were sized by the first: they go, rather than be
  // prepared as frames of the new size
  const std::string strResized = FileWith(1, 1, 0, 1, "FRMS" + std::string(3, 'x')) + "TDAT" +
                                 Ints({0, 64, 64, 1, 0, 1}) + strAnim;
  EXPECT_EQ(ReadFrom(td, strResized), "");
  EXPECT_EQ(td.td_pulFrames, nullptr);
  EXPECT_EQ(td.td_iFrameBytes, 4 * GetMipmapOffset(15, 64, 64));
  // an effect draws one frame, whatever count its file gives
  EXPECT_EQ(ReadFrom(td, FileWith(1024, 1024, 0, 4, "FXDT" + Ints({4, 16, 16, 0}) + strAnim)), "");
  EXPECT_EQ(td.td_ctFrames, 1);
  // a preset past the list is read, and runs nothing
  EXPECT_EQ(ReadFrom(td, FileWith(1024, 1024, 0, 1, "FXDT" + Ints({11, 16, 16, 0}) + strAnim)), "");
  ASSERT_NE(td.td_ptegEffect, nullptr);
  EXPECT_EQ(td.td_ptegEffect->teg_ulPreset, 11u);
  EXPECT_EQ(td.td_ptegEffect->SourceKinds(), 0);
  CImageInfo ii;
  Picture(ii, 4, 4, 24);
  CTextureData tdFrames;
  tdFrames.Create_t(&ii, 1024, 15, FALSE);
  const std::string strFile = Written(tdFrames);
  CTMemoryStream strm((void *)strFile.data(), (SLONG)strFile.size(), CTStream::OPENMODE_READ);
  CTextureData tdNoDevice;
  tdNoDevice.Read_t(&strm);
  EXPECT_EQ(tdNoDevice.td_pulFrames, nullptr);
  EXPECT_EQ(tdNoDevice.td_ctFrames, 1);
  // nor can it be written: its "FRMS" would stand empty under a count of one frame
  CTMemoryStream strmOut;
  EXPECT_EQ(Thrown([&] { tdNoDevice.Write_t(&strmOut); }), "Cannot write texture that holds no frames.");
  EXPECT_EQ(strmOut.GetStreamSize(), 0) << "nothing written";
}

// Older buffers are sized anew from the pixel size after the last chunk, also in a file that
// makes no effect.
TEST_F(TextureData, OlderBuffersWithoutAnEffectTakeThePixelSize)
{
  CTMemoryStream strmAnim;
  Animations(strmAnim);
  const std::string strAnim = streamtest::MemoryStreamData(strmAnim);
  CTextureData tdPlain, tdOlder;
  ASSERT_EQ(ReadFrom(tdPlain, FileWith(64, 32, 1, 0, strAnim)), "");
  ASSERT_EQ(ReadFrom(tdOlder, FileWith(64, 32, 1, 0, "FXBF" + strAnim)), "");
  EXPECT_EQ(tdOlder.td_ptegEffect, nullptr);
  EXPECT_EQ(tdOlder.td_pixEffectBufferWidth, 32);
  EXPECT_EQ(tdOlder.td_pixEffectBufferHeight, 16);
  ASSERT_NE(tdOlder.td_pubEffectBufferB, nullptr);
  EXPECT_EQ(std::string((const char *)tdOlder.td_pubEffectBufferB, 32 * 16), std::string(32 * 16, 0));
  EXPECT_EQ(tdOlder.GetUsedMemory() - tdPlain.GetUsedMemory(), 2 * 32 * 16);
}

TEST_F(TextureData, BaseTexturesNamingTheirOwnFile)
{
  // A's base is itself; B's base is C, whose base is B again
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  CTMemoryStream strmAnim;
  Animations(strmAnim);
  const std::string strAnim = streamtest::MemoryStreamData(strmAnim);
  auto BaseChunk = [](const char *strName) {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("BAST"));
    strm << Fnm(strName);
    return streamtest::MemoryStreamData(strm);
  };
  streamtest::WriteFile(streamtest::InstallDir() + "Textures/Self.tex",
                        FileWith(1024, 1024, 0, 0, strAnim + BaseChunk("Textures/Self.tex")));
  streamtest::WriteFile(streamtest::InstallDir() + "Textures/B.tex",
                        FileWith(1024, 1024, 0, 0, strAnim + BaseChunk("Textures/C.tex")));
  streamtest::WriteFile(streamtest::InstallDir() + "Textures/C.tex",
                        FileWith(1024, 1024, 0, 0, strAnim + BaseChunk("Textures/B.tex")));
  EXPECT_EQ(Thrown([] { _pTextureStock->Obtain_t(Fnm("Textures/Self.tex")); }),
            "Texture \"Textures/Self.tex\" has same name as its base texture.");
  EXPECT_EQ(Thrown([] { _pTextureStock->Obtain_t(Fnm("Textures/B.tex")); }),
            "Texture \"Textures/C.tex\" has same name as its base texture.");
  EXPECT_EQ(_pTextureStock->st_ctObjects.Count(), 0) << "no half-read texture stays in the stock";
}

TEST_F(TextureData, TexelAccessMakesTheTextureStaticAndConstant)
{
  // 4 x 2 pixels of 256 mexels each; pixel i holds bytes 10 i, 10 i + 1, 10 i + 2, 10 i + 3
  UBYTE *pub = (UBYTE *)AllocMemory(32);
  for (INDEX i = 0; i < 32; i++) {
    pub[i] = (UBYTE)((i / 4) * 10 + i % 4);
  }
  CImageInfo ii;
  ii.Attach(pub, 4, 2, 32);
  CTextureData td;
  td.Create_t(&ii, 1024, 1, FALSE);
  con_strCapture = "";
  // pixel (1, 1) by mexels 256 and 256 + 2048 (rows wrap), as 0xRRGGBBAA
  EXPECT_EQ(td.GetTexel(256, 256 + 2048), 0x32333435u);
  EXPECT_EQ(td.td_ulFlags & (TEX_STATIC | TEX_CONSTANT), TEX_STATIC | TEX_CONSTANT);
  EXPECT_EQ(td.GetTexel(300, 0), 0x0A0B0C0Du);
  UBYTE aubAlpha[4];
  td.FetchRow(1, aubAlpha, 4, FALSE);
  EXPECT_EQ(std::vector<UBYTE>(aubAlpha, aubAlpha + 4), (std::vector<UBYTE>{43, 53, 63, 73}));
  FLOAT afRed[4];
  td.FetchRow(0, afRed, 1, TRUE);
  EXPECT_FLOAT_EQ(afRed[3], 30 / 255.0f);
  EXPECT_EQ((UBYTE *)td.GetRowPointer(1) - (UBYTE *)td.td_pulFrames, 16);
  EXPECT_EQ(std::string(con_strCapture), "GetTexel: '' was not static and/or constant!\n") << "warned once";
}

// ---------------------------------------------------------------- texture objects

// A texture file of a picture in the pattern, saved below the installation.
void SaveTexture(const char *strName, INDEX pixW, INDEX pixH, INDEX iBits, INDEX mexWidth, UBYTE ubSeed = 1)
{
  CImageInfo ii;
  Picture(ii, pixW, pixH, iBits, ubSeed);
  CTextureData td;
  td.Create_t(&ii, mexWidth, 15, FALSE);
  td.AddFrame_t(&ii);
  td.Save_t(Fnm(strName));
}

bool Exists(const std::string &strRelative)
{
  struct stat st;
  return stat((streamtest::InstallDir() + strRelative).c_str(), &st) == 0;
}

TEST_F(TextureData, ObjectsBindByNameAndLetGoAgain)
{
  SaveTexture("Textures/Object.tex", 32, 16, 32, 2048);
  CTextureObject to;
  EXPECT_EQ(std::string(to.GetName()), "");
  to.SetData_t(Fnm("Textures/Object.tex"));
  CTextureData *ptd = to.GetData();
  ASSERT_NE(ptd, nullptr);
  EXPECT_EQ(ptd->GetUsedCount(), 1) << "the object's reference only, the stock's went again";
  EXPECT_EQ(std::string(to.GetName()), "Textures/Object.tex");
  EXPECT_EQ(to.GetWidth(), 2048);
  EXPECT_EQ(to.GetHeight(), 1024);
  EXPECT_EQ(to.GetFlags() & TEX_ALPHACHANNEL, TEX_ALPHACHANNEL);

  // a missing file throws and keeps the texture bound before
  EXPECT_THAT(Thrown([&] { to.SetData_t(Fnm("Textures/Missing.tex")); }), HasSubstr("Missing.tex"));
  EXPECT_EQ(to.GetData(), ptd);
  CTextureObject toCopy;
  toCopy.Copy(to);
  EXPECT_EQ(toCopy.GetData(), ptd);
  EXPECT_EQ(ptd->GetUsedCount(), 2);

  toCopy.SetData_t(Fnm(""));
  to.SetData_t(Fnm(""));
  EXPECT_EQ(to.GetData(), nullptr);
  EXPECT_EQ(std::string(to.GetName()), "");
  EXPECT_EQ(ptd->GetUsedCount(), 0) << "as before the first attach";
}

// ---------------------------------------------------------------- texture scripts and creation

// Pictures for scripts, beside them: disk names are case-sensitive and scripts name their frames
// upper-cased, so the pictures have upper-case names.
class TextureCreation : public TextureData {
protected:
  void SetUp() override
  {
    streamtest::MakeDirs(streamtest::InstallDir() + "SCR");
    SavePicture("SCR/A.TGA", 32, 32, 24, 1);
    SavePicture("SCR/B.TGA", 32, 32, 32, 2);
    SavePicture("SCR/WIDE.TGA", 64, 32, 24, 3);
    SavePicture("SCR/TALL.TGA", 32, 64, 24, 4);
  }
  static void SavePicture(const char *strName, INDEX pixW, INDEX pixH, INDEX iBits, UBYTE ubSeed)
  {
    CImageInfo ii;
    Picture(ii, pixW, pixH, iBits, ubSeed);
    ii.SaveTGA_t(Fnm(strName));
  }
  static void WriteScript(const char *strName, const std::string &strText)
  {
    streamtest::WriteFile(streamtest::InstallDir() + strName, strText);
    remove((streamtest::InstallDir() + CTFileName(Fnm(strName)).NoExt().str_String + ".TEX").c_str());
  }
  static std::string Description(const char *strTexture)
  {
    CTextureData td;
    td.Load_t(Fnm(strTexture));
    return std::string(td.GetDescription());
  }
};

// Two frames of one animation, 1 m wide with 3 fine levels.
const std::string _strTwoFrames = "TEXTURE_WIDTH 1.0\nTEXTURE_MIPMAPS 3\nANIM_START\nANIMATION Blink\nSPEED 0.1\n"
                                  "SCR\\A.TGA\nSCR\\B.TGA\nANIM_END\nEND\n";

TEST_F(TextureCreation, ScriptsMakeAnimatedTexturesBesideThemselves)
{
  // keywords in any case, comments and empty lines skipped, carriage returns dropped
  WriteScript("SCR/Blink.scr", "; a blinking light\r\n\ntexture_width 1.0\r\nTexture_Mipmaps 3\nanim_start\n"
                               "animation Blink\nspeed 0.1\nscr\\a.tga\nscr\\b.tga\nanim_end\nend\n");
  ProcessScript_t(Fnm("SCR/Blink.scr"));
  EXPECT_EQ(Description("SCR/Blink.TEX"), "1x1m(32x32) 3/6 1(2)anim");
  WriteScript("SCR/Plain.scr", _strTwoFrames);
  ProcessScript_t(Fnm("SCR/Plain.scr"));
  EXPECT_EQ(Description("SCR/Plain.TEX"), "1x1m(32x32) 3/6 1(2)anim");
  EXPECT_EQ(streamtest::ReadFile(streamtest::InstallDir() + "SCR/Plain.TEX"),
            streamtest::ReadFile(streamtest::InstallDir() + "SCR/Blink.TEX"));
  // a directory line puts its name and a backslash before the frames' names
  WriteScript("SCR/Folder.scr", "TEXTURE_WIDTH 1.0\nTEXTURE_MIPMAPS 3\nANIM_START\nDIRECTORY SCR\nANIMATION Blink\n"
                                "SPEED 0.1\nA.TGA\nB.TGA\nANIM_END\nEND\n");
  ProcessScript_t(Fnm("SCR/Folder.scr"));
  EXPECT_EQ(streamtest::ReadFile(streamtest::InstallDir() + "SCR/Folder.TEX"),
            streamtest::ReadFile(streamtest::InstallDir() + "SCR/Plain.TEX"));
  WriteScript("SCR/Strong.scr", "TEXTURE_32BIT\nANIM_START\nANIMATION A\nSPEED 1\nSCR\\A.TGA\nANIM_END\n"
                                "TEXTURE_WIDTH 4\nEND\n");
  ProcessScript_t(Fnm("SCR/Strong.scr"));
  EXPECT_EQ(Description("SCR/Strong.TEX"), "4x4m(32x32) 6/6 H") << "10 fine levels at most the picture's";
}

TEST_F(TextureCreation, ScriptsThatCannotBeMadeThrowAndWriteNothing)
{
  const std::string strAnim = "ANIM_START\nANIMATION A\nSPEED 0.1\nSCR\\A.TGA\n";
  struct Row { const char *strName; std::string strScript; std::string strMessage; };
  const Row arows[] = {
    {"width without animations", "TEXTURE_WIDTH 1.0\nEND\n",
     "Required key-word(s) has not been specified in script file:\nTEXTURE_WIDTH and/or ANIM_START"},
    {"animations without width", strAnim + "ANIM_END\nEND\n",
     "Required key-word(s) has not been specified in script file:\nTEXTURE_WIDTH and/or ANIM_START"},
    {"unknown line", "TEXTURE_WIDTH 1.0\nmipmaps 3\n",
     "Unidentified key-word found (line: \"MIPMAPS 3\") or unexpected end of file reached."},
    {"no end", "TEXTURE_WIDTH 1.0\n" + strAnim + "ANIM_END\n", "EOF reached, file "},
    {"wider frame", "TEXTURE_WIDTH 1.0\n" + strAnim + "SCR\\WIDE.TGA\nANIM_END\nEND\n", "Incompatible frame width."},
    {"taller frame", "TEXTURE_WIDTH 1.0\n" + strAnim + "SCR\\TALL.TGA\nANIM_END\nEND\n", "Incompatible frame height."},
    {"missing picture", "TEXTURE_WIDTH 1.0\n" + strAnim + "SCR\\NONE.TGA\nANIM_END\nEND\n", "NONE.TGA"},
    {"no pictures", "TEXTURE_WIDTH 1.0\nANIM_START\nANIM_END\nEND\n", "Cannot open file"},
  };
  for (const Row &r : arows) {
    WriteScript("SCR/Bad.scr", r.strScript);
    EXPECT_THAT(Thrown([] { ProcessScript_t(Fnm("SCR/Bad.scr")); }), HasSubstr(r.strMessage)) << r.strName;
    EXPECT_FALSE(Exists("SCR/Bad.TEX")) << r.strName;
  }
}

TEST_F(TextureCreation, PicturesAndScriptsMakeTextureFiles)
{
  // a script, however its extension is written, ignores the other arguments
  WriteScript("SCR/Anim.Scr", _strTwoFrames);
  CreateTexture_t(Fnm("SCR/Anim.Scr"), Fnm("SCR/Ignored.tex"), 0, 1, TRUE);
  EXPECT_EQ(Description("SCR/Anim.TEX"), "1x1m(32x32) 3/6 1(2)anim");
  EXPECT_FALSE(Exists("SCR/Ignored.tex"));

  CreateTexture_t(Fnm("SCR/A.TGA"), Fnm("SCR/Given.tex"), 2048, 4, FALSE);
  EXPECT_EQ(Description("SCR/Given.tex"), "2x2m(32x32) 4/6");
  CreateTexture_t(Fnm("SCR/B.TGA"), 1024, 15, TRUE);
  EXPECT_EQ(Description("SCR/B.TEX"), "1x1m(32x32) 6/6 AH");

  EXPECT_EQ(Thrown([] { CreateTexture_t(Fnm("SCR/A.TGA"), Fnm("SCR/Zero.tex"), 0, 4, FALSE); }),
            "Invalid or unspecified mexel units.");
  EXPECT_THAT(Thrown([] { CreateTexture_t(Fnm("SCR/NONE.TGA"), Fnm("SCR/None.tex"), 1024, 4, FALSE); }),
              HasSubstr("NONE.TGA"));
  EXPECT_FALSE(Exists("SCR/Zero.tex"));
  EXPECT_FALSE(Exists("SCR/None.tex"));
}

// ---------------------------------------------------------------- export

TEST_F(TextureData, ExportGivesTheStoredPixelsOfAFrame)
{
  struct Row { const char *strName; INDEX iBits; };
  for (const Row &r : {Row{"Textures/Export24.tex", 24}, Row{"Textures/Export32.tex", 32}}) {
    SCOPED_TRACE(r.strName);
    // the second frame is another picture
    CImageInfo iiFirst, iiSecond;
    Picture(iiFirst, 8, 4, r.iBits, 1);
    Picture(iiSecond, 8, 4, r.iBits, 5);
    CTextureData tdMade;
    tdMade.Create_t(&iiFirst, 1024, 15, FALSE);
    tdMade.AddFrame_t(&iiSecond);
    tdMade.Save_t(Fnm(r.strName));

    // loaded while filtering is on, as a texture without a device: no frames kept
    tex_iFiltering = 1;
    CTextureData td;
    td.Load_t(Fnm(r.strName));
    tex_iFiltering = 0;
    CImageInfo ii;
    EXPECT_EQ(Thrown([&] { td.Export_t(ii, 2); }), "Texture frame that is to be exported doesn't exist.");
    ASSERT_EQ(Thrown([&] { td.Export_t(ii, 1); }), "");
    EXPECT_EQ(ii.ii_iBitsPerPixel, r.iBits);
    ASSERT_EQ(ii.ii_pixWidth * ii.ii_pixHeight, 32);
    EXPECT_EQ(memcmp(ii.ii_pubPicture, iiSecond.ii_pubPicture, 32 * r.iBits / 8), 0);
    EXPECT_EQ(td.td_ulFlags & TEX_STATIC, 0u) << "its own choice back";
    EXPECT_FALSE(_bExport);
  }

  // a reload that throws leaves the next load prepared as ever
  CTextureData td;
  td.Load_t(Fnm("Textures/Export24.tex"));
  streamtest::WriteFile(streamtest::InstallDir() + "Textures/Export24.tex", "TVER");
  CImageInfo ii;
  EXPECT_NE(Thrown([&] { td.Export_t(ii, 0); }), "");
  EXPECT_FALSE(_bExport);
}

// ---------------------------------------------------------------- fonts

// A font atlas of two rows of four 8 x 8 cells, transparent black but for the ink below, as a
// texture file; the character lists go beside it.
class Fonts : public TextureData {
protected:
  void SetUp() override
  {
    UBYTE *pub = (UBYTE *)AllocMemory(32 * 16 * 4);
    memset(pub, 0, 32 * 16 * 4);
    auto ink = [&](INDEX x, INDEX y, ULONG ulRGBA) {
      UBYTE *pubPixel = pub + (y * 32 + x) * 4;
      pubPixel[0] = (UBYTE)(ulRGBA >> 24);
      pubPixel[1] = (UBYTE)(ulRGBA >> 16);
      pubPixel[2] = (UBYTE)(ulRGBA >> 8);
      pubPixel[3] = (UBYTE)ulRGBA;
    };
    for (INDEX x = 2; x < 5; x++) ink(x, 3, 0xFFFFFFFF);   // cell 0: columns 2 to 4
    // cell 1 empty
    ink(16 + 3, 5, 0x00000080);                            // cell 2: black, half opaque, column 3
    ink(24 + 0, 0, 0x010000FF);                            // cell 3: columns 0 and 7
    ink(24 + 7, 7, 0x00000100);
    ink(6, 8 + 2, 0x808080FF);                             // cell 4: column 6
    ink(8 + 1, 8 + 1, 0xFFFFFFFF);                         // cell 5: column 1
    CImageInfo ii;
    ii.Attach(pub, 32, 16, 32);
    CTextureData td;
    td.Create_t(&ii, 32, 1, FALSE);
    td.Save_t(Fnm("Fonts/Atlas.tex"));
  }
  // The list's full path: lists are not named relative to the installation.
  static CTFileName List(const std::string &strText)
  {
    const std::string strPath = streamtest::InstallDir() + "Fonts/List.txt";
    streamtest::WriteFile(strPath, strText);
    return Fnm(strPath.c_str());
  }
  static std::vector<INDEX> Record(const CFontData &fd, UBYTE ubChar)
  {
    const CFontCharData &fcd = fd.fd_afcdChars[ubChar];
    return {fcd.fcd_pixX, fcd.fcd_pixY, fcd.fcd_pixStart, fcd.fcd_pixEnd};
  }
};

TEST_F(Fonts, MadeFromCellsOfATexture)
{
  // 'A' twice keeps its last cell; code 0xE9 has its own record; the second row is shorter
  const CTFileName fnmList = List("ABCA\r\n\xE9Z");
  for (BOOL bUseAlpha : {FALSE, TRUE}) {
    SCOPED_TRACE(bUseAlpha);
    CFontData fd;
    fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, fnmList, bUseAlpha);
    EXPECT_EQ(std::string(_fnmApplicationPath), streamtest::InstallDir()) << "the installation back";
    EXPECT_EQ(fd.fd_pixCharWidth, 8);
    EXPECT_EQ(fd.fd_pixCharHeight, 8);
    EXPECT_FALSE(fd.fd_bFixedWidth);
    ASSERT_NE(fd.fd_ptdTexture, nullptr);
    EXPECT_EQ(fd.fd_ptdTexture->td_ulFlags & (TEX_STATIC | TEX_CONSTANT), TEX_STATIC | TEX_CONSTANT);
    EXPECT_EQ(Record(fd, 'A'), (std::vector<INDEX>{24, 0, 0, 8}));
    EXPECT_EQ(Record(fd, 'B'), (std::vector<INDEX>{8, 0, 8, 1})) << "an empty cell";
    // a black but partly opaque pixel is ink only when alpha counts
    EXPECT_EQ(Record(fd, 'C'), bUseAlpha ? (std::vector<INDEX>{16, 0, 3, 4}) : (std::vector<INDEX>{16, 0, 8, 1}));
    EXPECT_EQ(Record(fd, 0xE9), (std::vector<INDEX>{0, 8, 6, 7}));
    EXPECT_EQ(Record(fd, 'Z'), (std::vector<INDEX>{8, 8, 1, 2}));
    EXPECT_EQ(Record(fd, ' '), (std::vector<INDEX>{0, 0, 0, 4})) << "the space is half a cell";
    EXPECT_EQ(Record(fd, 'D'), (std::vector<INDEX>{0, 0, 0, 0})) << "not listed";
  }
  EXPECT_EQ(_pTextureStock->st_ctObjects.Count(), 1);
  EXPECT_EQ(_pTextureStock->st_ctObjects[0].GetUsedCount(), 0) << "each font let go of its texture";

  // a single row needs no line break; a list of nothing but a break stops the program
  CFontData fd;
  fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, List("BA"), FALSE);
  EXPECT_EQ(Record(fd, 'A'), (std::vector<INDEX>{8, 0, 8, 1}));
  // made again, the font holds one reference on its texture, not two
  fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, List("AB"), FALSE);
  EXPECT_EQ(_pTextureStock->st_ctObjects[0].GetUsedCount(), 1);
  EXPECT_EXIT(fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, List("\nAB"), FALSE), testing::ExitedWithCode(1), "");
}

TEST_F(Fonts, ListsReachingPastTheTextureThrow)
{
  struct Row { const char *strName; std::string strList; INDEX pixCellWidth, pixCellHeight; };
  const Row arows[] = {
    {"five cells a row", "ABCDE", 8, 8},
    {"a third row", "AB\nCD\nEF", 8, 8},
    {"cells too high", "AB", 8, 17},
  };
  for (const Row &r : arows) {
    CFontData fd;
    EXPECT_EQ(Thrown([&] { fd.Make_t(Fnm("Fonts/Atlas.tex"), r.pixCellWidth, r.pixCellHeight, List(r.strList), FALSE); }),
              "Characters of \"" + streamtest::InstallDir() + "Fonts/List.txt\" lie outside the font texture.")
        << r.strName;
    EXPECT_EQ(std::string(_fnmApplicationPath), streamtest::InstallDir()) << r.strName;
  }
  // a missing list too leaves the installation as it was
  CFontData fd;
  EXPECT_THAT(Thrown([&] { fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, Fnm("/nonexistent/List.txt"), FALSE); }),
              HasSubstr("List.txt"));
  EXPECT_EQ(std::string(_fnmApplicationPath), streamtest::InstallDir());
}

TEST_F(Fonts, WrittenAndReadBack)
{
  CFontData fd;
  fd.Make_t(Fnm("Fonts/Atlas.tex"), 8, 8, List("ABCA\n\xE9Z"), TRUE);
  // whatever a file says of the space, spacing and fixed width, reading sets them
  fd.fd_afcdChars[' '].fcd_pixStart = 5;
  fd.fd_afcdChars[' '].fcd_pixEnd = 7;
  fd.fd_pixCharSpacing = 3;
  fd.fd_bFixedWidth = TRUE;
  fd.Save_t(Fnm("Fonts/Test.fnt"));
  fd.Clear();
  EXPECT_EQ(fd.fd_ptdTexture, nullptr);
  EXPECT_EQ(std::string(fd.fd_fnmTexture), "");
  // the texture read afresh, as a font reads it, without the making's forced choices
  _pTextureStock->FreeUnused();

  CFontData fdRead;
  fdRead.Load_t(Fnm("Fonts/Test.fnt"));
  EXPECT_EQ(std::string(fdRead.fd_fnmTexture), "Fonts/Atlas.tex");
  EXPECT_EQ(fdRead.fd_pixCharWidth, 8);
  EXPECT_EQ(fdRead.fd_pixCharHeight, 8);
  for (INDEX iChar = 0; iChar < 256; iChar++) {
    if (iChar != ' ') {
      EXPECT_EQ(Record(fdRead, iChar), Record(fd, iChar)) << iChar;
    }
  }
  EXPECT_EQ(Record(fdRead, ' '), (std::vector<INDEX>{0, 0, 0, 4}));
  EXPECT_EQ(fdRead.fd_pixCharSpacing, 1);
  EXPECT_EQ(fdRead.fd_pixLineSpacing, 1);
  EXPECT_FALSE(fdRead.fd_bFixedWidth);
  ASSERT_NE(fdRead.fd_ptdTexture, nullptr);
  EXPECT_EQ(fdRead.fd_ptdTexture->td_ulFlags & (TEX_STATIC | TEX_CONSTANT), TEX_CONSTANT);
  EXPECT_EQ(fdRead.fd_ptdTexture->GetUsedCount(), 1);
}

}  // namespace
