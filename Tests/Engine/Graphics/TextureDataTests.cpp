// Texture data: building from pictures, the texture file written and read back, its damaged
// forms, and the one-line description.

#include "../Base/ResourceTestSupport.h"
#include "TextureTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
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
  tdAnimated.CreateAnimations(2);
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
  CTextureData tdPlain, tdAlpha, tdAnimated;
  Picture(ii, 16, 8, 24);
  tdPlain.Create_t(&ii, 1024, 15, FALSE);
  Picture(ii, 8, 8, 32);
  tdAlpha.Create_t(&ii, 512, 2, TRUE);
  tdAnimated.CreateAnimations(2);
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

  struct Row { const char *strName; CTextureData *ptd; };
  const Row arows[] = {{"plain", &tdPlain}, {"alpha", &tdAlpha}, {"animated", &tdAnimated}, {"effect", &tdEffect}};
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
  // 2 x 1 pixels of 1024 mexels each: one 4-4-4-4 file with the alpha flag, one 5-5-5 without
  for (ULONG ulFlags : {TEX_ALPHACHANNEL, 0ul}) {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("TVER"));
    strm << (INDEX)3;
    strm.WriteID_t(CChunkID("TDAT"));
    const INDEX ctChain = GetMipmapOffset(15, 2, 1);
    strm << ulFlags << (INDEX)2048 << (INDEX)1024 << (INDEX)1 << (INDEX)0 << (INDEX)10 << (INDEX)(2 * ctChain)
         << (INDEX)1;
    strm.WriteID_t(CChunkID("FRMS"));
    // 0x1234: 1, 2, 3, 4 in 4-bit fields; 0xF83E: 31, 0, 31 in 5-bit fields
    const UWORD auw[2] = {0x1234, 0xF83E};
    strm.Write_t(auw, 4);
    Animations(strm);
    CTextureData td;
    ASSERT_EQ(ReadFrom(td, streamtest::MemoryStreamData(strm)), "");
    EXPECT_TRUE(td.td_ulFlags & TEX_WASOLD);
    EXPECT_EQ(td.td_iFrameBytes, 4 * ctChain);
    const UBYTE *pub = (const UBYTE *)td.td_pulFrames;
    if (ulFlags) {
      EXPECT_EQ(std::vector<UBYTE>(pub, pub + 4), (std::vector<UBYTE>{17, 34, 51, 68}));
    } else {
      // 0x1234 as 5-5-5: red 2, green 8, blue 26 -> (v << 3) | (v >> 2)
      EXPECT_EQ(std::vector<UBYTE>(pub, pub + 8), (std::vector<UBYTE>{16, 66, 214, 255, 255, 0, 255, 255}));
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
    {"unknown chunk", FileWith(1024, 1024, 0, 0, "XXXX"),
     "Unrecognisable chunk ID (\"XXXX\") found while reading texture \"dynamic memory stream\"."},
    {"first mip 16", FileWith(1 << 20, 1 << 20, 16, 0, ""), "Invalid texture data."},
    {"side not a power of two", FileWith(3072, 1024, 0, 0, ""), "Invalid texture data."},
    {"side over 4096", FileWith(8192 * 1024, 1024, 10, 0, ""), "Invalid texture data."},
    {"negative frames", FileWith(1024, 1024, 0, -1, ""), "Invalid texture data."},
    {"frames beyond the file", FileWith(4096, 4096, 0, 100, "FRMS"), "Invalid texture data."},
    // 1 x 1 pixels: a 16-bit chain of 2 bytes, not 5
    {"version 3 frame size", "TVER" + Ints({3}) + "TDAT" + Ints({0, 1024, 1024, 1, 0, 0, 5, 1}), "Invalid texture data."},
    {"frames cut short", FileWith(8192, 8192, 0, 1, "FRMS" + std::string(100, 'x')), "Invalid texture data."},
    {"preset 11", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({11, 16, 16, 0})), "Unrecognisable chunk ID (\"FXDT\")"},
    {"buffer side 3", FileWith(1024, 1024, 0, 0, "FXDT" + Ints({4, 3, 16, 0})), "Unrecognisable chunk ID (\"FXDT\")"},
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

  // without "FRMS" there are no frames; without a device a non-static texture keeps none
  CTextureData td;
  EXPECT_EQ(ReadFrom(td, FileWith(4096, 4096, 10, 1, strAnim)), "");
  EXPECT_EQ(td.td_pulFrames, nullptr);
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

}  // namespace
