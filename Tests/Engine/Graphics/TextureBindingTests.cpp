// Texture binding on the recording fake: the wanted filtering and its clamping, the lazy
// parameters of a bind, uploads with their mip chains and counts, sizes, LOD bias and units.

#include "GLTestSupport.h"

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/GfxOpenGL.h>
#include <Engine/Graphics/GfxProfile.h>

using gltest::_fgl;

namespace {

class TextureBinding : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    _fgl.mapValues[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 8;
    _fgl.mapValues[GL_MAX_TEXTURE_LOD_BIAS_EXT] = 2.0;
    StartContext();
  }
  void TearDown() override
  {
    gap_iTextureFiltering = 21;
    gap_iTextureAnisotropy = 1;
    gap_fTextureLODBias = 0;
    gap_bAllowSingleMipmap = 1;
    gltest::FakeGLTest::TearDown();
  }
  // Binds a fresh texture name with the given single-mipmap choice.
  void BindNew(CTexParams &tp, BOOL bSingleMipmap)
  {
    ULONG ulName = 0;
    gfxGenerateTexture(ulName);
    tp.tp_bSingleMipmap = bSingleMipmap;
    gfxSetTexture(ulName, tp);
  }
  std::vector<std::vector<double>> UploadedLevels(void)
  {
    std::vector<std::vector<double>> aadLevels;
    for (const gltest::GLCall *pcall : _fgl.Calls("glTexImage2D")) {
      aadLevels.push_back({pcall->adArgs[1], pcall->adArgs[3], pcall->adArgs[4]});
    }
    return aadLevels;
  }
};

TEST_F(TextureBinding, FilteringAndAnisotropyAreClampedInPlace)
{
  const struct {
    INDEX iFilter, iAnisotropy;
    INDEX iFilterAfter, iAnisotropyAfter;
  } aCases[] = {{5, 16, 12, 8}, {333, 0, 222, 1}, {1000, -3, 210, 1}, {-5, 2, 10, 2}, {21, 8, 21, 8}};
  for (const auto &c : aCases) {
    INDEX iFilter = c.iFilter, iAnisotropy = c.iAnisotropy;
    gfxSetTextureFiltering(iFilter, iAnisotropy);
    EXPECT_EQ(iFilter, c.iFilterAfter) << c.iFilter;
    EXPECT_EQ(iAnisotropy, c.iAnisotropyAfter) << c.iAnisotropy;
    INDEX iWanted, iWantedAnisotropy;
    gfxGetTextureFiltering(iWanted, iWantedAnisotropy);
    EXPECT_EQ(iWanted, c.iFilterAfter);
    EXPECT_EQ(iWantedAnisotropy, c.iAnisotropyAfter);
  }
}

TEST_F(TextureBinding, ADeviceWithoutAnisotropyGetsOneAndNoParameter)
{
  _fgl.mapStrings[GL_EXTENSIONS] = "GL_EXT_texture_lod_bias";
  StartContext();
  INDEX iFilter = 22, iAnisotropy = 4;
  gfxSetTextureFiltering(iFilter, iAnisotropy);
  EXPECT_EQ(iAnisotropy, 1);
  CTexParams tp;
  BindNew(tp, FALSE);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT}), 0);
  EXPECT_EQ(tp.tp_iAnisotropy, 1);
}

TEST_F(TextureBinding, ABindAppliesOnlyWhatDiffersFromTheWantedParameters)
{
  INDEX iFilter = 21, iAnisotropy = 4;
  gfxSetTextureFiltering(iFilter, iAnisotropy);
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_CLAMP);
  CTexParams tp;
  BindNew(tp, TRUE);
  // a single level cannot be sampled between levels
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}), 1);

  _fgl.calls.clear();
  ULONG ulName = 1;
  gfxSetTexture(ulName, tp);
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, 1}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri"), 0);

  // a changed setting reaches the texture at its next bind, and only that one
  iFilter = 122;
  gfxSetTextureFiltering(iFilter, iAnisotropy);
  tp.tp_bSingleMipmap = FALSE;
  gfxSetTexture(ulName, tp);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri"), 2);

  // a wanted code written directly is brought into range at the next bind
  _fgl.calls.clear();
  _tpGlobal[0].tp_iFilter = 5;
  gfxSetTexture(ulName, tp);
  EXPECT_EQ(_tpGlobal[0].tp_iFilter, 12);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR}), 1);
}

TEST_F(TextureBinding, ClampingIsToTheEdgeOnlyWithTheEdgeClampExtension)
{
  const struct {
    const char *strExtensions;
    GLenum eClamp;
  } aCases[] = {{"GL_EXT_texture_edge_clamp", GL_CLAMP_TO_EDGE}, {"", GL_CLAMP}};
  for (const auto &c : aCases) {
    _fgl.mapStrings[GL_EXTENSIONS] = c.strExtensions;
    StartContext();
    gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
    CTexParams tp;
    BindNew(tp, FALSE);
    EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (double)c.eClamp}), 1) << c.strExtensions;
  }
}

TEST_F(TextureBinding, ANonSquareUploadCompletesItsChainWithPairMeansAndCountsIt)
{
  CTexParams tp;
  BindNew(tp, FALSE);
  const INDEX ctUploads = _pfGfxProfile->GetCounterCount(0);
  const INDEX ctBytes = _pfGfxProfile->GetCounterCount(1);
  const FLOAT fStatBytes = _sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREUPLOADBYTES].stc_fCount;
  ULONG aulTexels[4] = {0x10203040, 0x30405060, 0xFF00FF01, 0x01FF0003};
  gfxUploadTexture(aulTexels, 4, 1, GL_RGBA8, FALSE);

  EXPECT_EQ(UploadedLevels(), (std::vector<std::vector<double>>{{0, 4, 1}, {1, 2, 1}, {2, 1, 1}}));
  const auto apUploads = _fgl.Calls("glTexImage2D");
  EXPECT_EQ(apUploads[1]->aulTexels, (std::vector<uint32_t>{0x20304050, 0x807F7F02}));
  EXPECT_EQ(apUploads[2]->aulTexels, (std::vector<uint32_t>{0x50575F29}));
  EXPECT_EQ(apUploads[1]->adArgs[2], GL_RGBA8);
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(0), ctUploads + 1);
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 28);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREUPLOADBYTES].stc_fCount, fStatBytes + 28);
}

// The made tail starts from the last level the caller gave, whichever side ran out first.
TEST_F(TextureBinding, ATailIsMadeFromTheLastGivenLevelAlongItsLongerSide)
{
  const std::vector<uint32_t> aulLast = {0x02020202, 0x04040404, 0x10101010, 0x20202020};
  const struct {
    INDEX pixWidth, pixHeight;
    INDEX ctLevel0;   // texels before the last given level, all white
    std::vector<std::vector<double>> aadLevels;
  } aCases[] = {
    {1, 4, 0, {{0, 1, 4}, {1, 1, 2}, {2, 1, 1}}},
    {8, 2, 16, {{0, 8, 2}, {1, 4, 1}, {2, 2, 1}, {3, 1, 1}}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.pixWidth);
    _fgl.calls.clear();
    std::vector<ULONG> aulTexels(c.ctLevel0, 0xFFFFFFFF);
    aulTexels.insert(aulTexels.end(), aulLast.begin(), aulLast.end());
    CTexParams tp;
    BindNew(tp, FALSE);
    const INDEX ctBytes = _pfGfxProfile->GetCounterCount(1);
    gfxUploadTexture(aulTexels.data(), c.pixWidth, c.pixHeight, GL_RGBA8, FALSE);
    EXPECT_EQ(UploadedLevels(), c.aadLevels);
    const auto apUploads = _fgl.Calls("glTexImage2D");
    ASSERT_EQ(apUploads.size(), c.aadLevels.size());
    EXPECT_EQ(apUploads[apUploads.size() - 2]->aulTexels, (std::vector<uint32_t>{0x03030303, 0x18181818}));
    EXPECT_EQ(apUploads.back()->aulTexels, std::vector<uint32_t>{0x0D0D0D0D});
    EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 4 * (c.ctLevel0 + 4 + 2 + 1));
  }
}

TEST_F(TextureBinding, ASquareUploadTakesEveryLevelFromTheBufferAndASingleMipmapOnlyTheFirst)
{
  std::vector<ULONG> aulTexels(64 + 16 + 4 + 1);
  for (size_t i = 0; i < aulTexels.size(); i++) {
    aulTexels[i] = (ULONG)i;
  }
  CTexParams tp;
  BindNew(tp, FALSE);
  gfxUploadTexture(aulTexels.data(), 8, 8, GL_RGB5, TRUE);
  EXPECT_EQ(_fgl.Count("glTexImage2D"), 0);
  const auto apLevels = _fgl.Calls("glTexSubImage2D");
  ASSERT_EQ(apLevels.size(), 4u);
  EXPECT_EQ(apLevels[1]->aulTexels.front(), 64u);
  EXPECT_EQ(apLevels[3]->aulTexels, std::vector<uint32_t>{84});
  EXPECT_EQ(apLevels[3]->adArgs, (std::vector<double>{GL_TEXTURE_2D, 3, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE}));

  _fgl.calls.clear();
  const INDEX ctBytes = _pfGfxProfile->GetCounterCount(1);
  CTexParams tpSingle;
  BindNew(tpSingle, TRUE);
  gfxUploadTexture(aulTexels.data(), 8, 2, GL_RGBA8, FALSE);
  EXPECT_EQ(UploadedLevels(), (std::vector<std::vector<double>>{{0, 8, 2}}));
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 64);
}

TEST_F(TextureBinding, TextureSizesCountTheMipLevelsAsAThird)
{
  _fgl.mapTexLevel[GL_TEXTURE_WIDTH] = 64;
  _fgl.mapTexLevel[GL_TEXTURE_HEIGHT] = 64;
  _fgl.mapTexLevel[GL_TEXTURE_INTERNAL_FORMAT] = GL_RGB5;
  EXPECT_EQ(gfxGetTextureSize(5, FALSE), 8192);
  EXPECT_EQ(gfxGetTextureSize(5, TRUE), 10922);
  gap_bAllowSingleMipmap = 0;
  EXPECT_EQ(gfxGetTextureSize(5, FALSE), 10922);
  EXPECT_EQ(gfxGetTextureSize(0, TRUE), 0);
  // a compressed texture tells its own size
  _fgl.mapTexLevel[GL_TEXTURE_COMPRESSED_ARB] = 1;
  _fgl.mapTexLevel[GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB] = 2048;
  EXPECT_EQ(gfxGetTextureSize(5, FALSE), 2730);

  const struct {
    GLenum eFormat;
    INDEX ctBytes;
  } aFormats[] = {{GL_RGBA8, 4}, {GL_RGB, 3}, {GL_LUMINANCE8_ALPHA8, 2}, {GL_RGB5_A1, 2}, {GL_LUMINANCE8, 1}, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 1}};
  for (const auto &f : aFormats) {
    EXPECT_EQ(gfxGetFormatPixRatio(f.eFormat), f.ctBytes) << f.eFormat;
  }
}

TEST_F(TextureBinding, TheLODBiasIsClampedToTheDeviceMaximum)
{
  FLOAT fBias = 3.0f;
  gfxSetTextureBiasing(fBias);
  EXPECT_EQ(fBias, 2.0f);
  EXPECT_EQ(_pGfx->gl_fTextureLODBias, 2.0f);
  EXPECT_EQ(_fCurrentLODBias, 2.0f);
  EXPECT_EQ(_fgl.Count("glTexEnvf", {GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 2.0}), 1);

  _fgl.mapStrings[GL_EXTENSIONS] = "";
  StartContext();
  fBias = -1.5f;
  gfxSetTextureBiasing(fBias);
  EXPECT_EQ(fBias, 0.0f);
}

TEST_F(TextureBinding, UnitsTheDeviceLacksAreIgnored)
{
  gfxSetTextureUnit(1);
  gfxSetTextureUnit(-1);
  EXPECT_EQ(GFX_iActiveTexUnit, 0);
  EXPECT_TRUE(_fgl.calls.empty());
}

TEST_F(TextureBinding, DitheringFollowsTheFormat)
{
  const struct {
    GLenum eFormat;
    INDEX iType, iAdjusted;
  } aCases[] = {{GL_RGBA8, 5, 0}, {GL_LUMINANCE8, 9, 0}, {GL_RGB5, 8, 5}, {GL_RGB5_A1, 7, 7}, {GL_RGBA4, 9, 9}};
  for (const auto &c : aCases) {
    EXPECT_EQ(AdjustDitheringType_OGL(c.eFormat, c.iType), c.iAdjusted) << c.eFormat;
  }
}

} // namespace
