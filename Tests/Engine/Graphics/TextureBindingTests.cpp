// Texture binding on the recording fake: the wanted filtering and its clamping, the lazy
// parameters of a bind, uploads with their mip chains and counts, sizes, LOD bias and units;
// then textures read from files: the texture settings, the preparation of their frames, their
// upload formats, names, probes and effects, Force and Unbind.

#include "GLTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/GfxOpenGL.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Math/Functions.h>

#include <cmath>
#include <cstring>
#include <functional>

// This file's names, apart from those of the files compiled with it.
namespace texturebindingtests {

using gltest::_fgl;

namespace {

// Runs the low-level gfx calls against the recording fake with two device limits set: anisotropy
// up to 8 and a LOD bias up to 2. A test sets the wanted parameters or uploads a buffer, then
// reads the fake's call log or the counters. Much of the state behind these calls is global, so
// TearDown puts the gap_ settings back to fixed values.
class TextureBinding : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    // Both limits have to be in the fake before StartContext, because the clamps tested below
    // (anisotropy 16 to 8, bias 3 to 2) depend on what the context learned from the device when it
    // started.
    _fgl.mapValues[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 8;
    _fgl.mapValues[GL_MAX_TEXTURE_LOD_BIAS_EXT] = 2.0;
    StartContext();
  }
  void TearDown() override
  {
    gap_iTextureFiltering = 21;
    gap_iTextureAnisotropy = 1;
    gap_fTextureLODBias = 0;
    // TextureSizesCountTheMipLevelsAsAThird clears this setting and does not put it back itself,
    // so without this line later tests would run with single mipmaps disallowed.
    gap_bAllowSingleMipmap = 1;
    gltest::FakeGLTest::TearDown();
  }
  // Binds a fresh texture name with the given single-mipmap choice.
  void BindNew(CTexParams &tp, BOOL bSingleMipmap)
  {
    ULONG ulName = 0;
    gfxGenerateTexture(ulName);
    // The choice has to be in tp before the bind, since gfxSetTexture picks the minifying filter
    // from it: a single level gets a filter without mipmaps.
    tp.tp_bSingleMipmap = bSingleMipmap;
    gfxSetTexture(ulName, tp);
  }
  // Gives level, width and height of each glTexImage2D call in the log, which are its arguments 1,
  // 3 and 4. In-place updates through glTexSubImage2D are not included, and calls from earlier in
  // the test are, so clear the log first where that matters.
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
  // The expected filters fit a code of three digits, each limited on its own: hundreds 0 to 2,
  // tens 1 to 2, units 0 to 2. So 5 reads as 0, 0, 5 and becomes 12; 1000 has 10 hundreds and
  // becomes 210; -5 becomes 10. Anisotropy is held between 1 and the device's 8, so 0 and -3 both
  // give 1.
  const struct {
    INDEX iFilter, iAnisotropy;
    INDEX iFilterAfter, iAnisotropyAfter;
  } aCases[] = {{5, 16, 12, 8}, {333, 0, 222, 1}, {1000, -3, 210, 1}, {-5, 2, 10, 2}, {21, 8, 21, 8}};
  for (const auto &c : aCases) {
    // The call writes the clamped values back through its arguments, so each case needs variables
    // of its own. The values read back afterwards show that the clamped pair was stored too, not
    // just returned.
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
  // Replacing the extension string has no effect on a running context; StartContext must run again
  // to take it in. The fake still reports a maximum of 8 here, so the result of 1 comes from the
  // missing extension and not from the limit.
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
  // Code 21 asks for linear filtering within a level and the nearest level between levels. With a
  // single mipmap the second part has no meaning, so GL_LINEAR is expected for minifying as well
  // as magnifying.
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
  // What was last applied is remembered in tp, not asked of the device. Binding again with the
  // same tp must therefore send the bind and no parameter at all.
  gfxSetTexture(ulName, tp);
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, 1}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri"), 0);

  // a changed setting reaches the texture at its next bind, and only that one
  iFilter = 122;
  // In 122 the hundreds digit 1 makes magnifying nearest on its own, while 22 makes minifying
  // linear within and between levels. Dropping the single-mipmap choice is what lets the mipmap
  // filter through. The total of 2 shows that wrapping and anisotropy, which did not change, are
  // not sent again.
  gfxSetTextureFiltering(iFilter, iAnisotropy);
  tp.tp_bSingleMipmap = FALSE;
  gfxSetTexture(ulName, tp);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri"), 2);

  // a wanted code written directly is brought into range at the next bind
  _fgl.calls.clear();
  // This goes round gfxSetTextureFiltering and its clamping, so the bind has to do the clamping
  // itself: 5 becomes 12, nearest within a level and linear between levels, and the corrected code
  // is stored back in the wanted parameters.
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
    // The clamp mode depends on the extensions the context found, so the string has to be replaced
    // before StartContext, and the wrapping set after it.
    _fgl.mapStrings[GL_EXTENSIONS] = c.strExtensions;
    StartContext();
    gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
    CTexParams tp;
    BindNew(tp, FALSE);
    // The fake records arguments as doubles. The cast is needed because a braced list does not
    // accept a non-constant integer where a double is expected.
    EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (double)c.eClamp}), 1) << c.strExtensions;
  }
}

TEST_F(TextureBinding, ANonSquareUploadCompletesItsChainWithPairMeansAndCountsIt)
{
  CTexParams tp;
  BindNew(tp, FALSE);
  // The profile and statistics counters keep running from test to test, so they are sampled here
  // and only the difference is checked.
  const INDEX ctUploads = _pfGfxProfile->GetCounterCount(0);
  const INDEX ctBytes = _pfGfxProfile->GetCounterCount(1);
  const FLOAT fStatBytes = _sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREUPLOADBYTES].stc_fCount;
  // The values are chosen to show rounding and carries. Means are taken byte by byte and rounded
  // down: FF and 01 give 80, 00 and FF give 7F, 01 and 03 give 02, so the second pair becomes
  // 0x807F7F02. The last level averages the two results again: 20 and 80 give 50, 30 and 7F give
  // 57, 40 and 7F give 5F, 50 and 02 give 29.
  ULONG aulTexels[4] = {0x10203040, 0x30405060, 0xFF00FF01, 0x01FF0003};
  gfxUploadTexture(aulTexels, 4, 1, GL_RGBA8, FALSE);

  EXPECT_EQ(UploadedLevels(), (std::vector<std::vector<double>>{{0, 4, 1}, {1, 2, 1}, {2, 1, 1}}));
  const auto apUploads = _fgl.Calls("glTexImage2D");
  EXPECT_EQ(apUploads[1]->aulTexels, (std::vector<uint32_t>{0x20304050, 0x807F7F02}));
  EXPECT_EQ(apUploads[2]->aulTexels, (std::vector<uint32_t>{0x50575F29}));
  EXPECT_EQ(apUploads[1]->adArgs[2], GL_RGBA8);
  // Three levels count as one upload. The bytes cover the levels made here as well as the one
  // given: 4 + 2 + 1 texels of 4 bytes are 28.
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(0), ctUploads + 1);
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 28);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREUPLOADBYTES].stc_fCount, fStatBytes + 28);
}

// The made tail starts from the last level the caller gave, whichever side ran out first.
TEST_F(TextureBinding, ATailIsMadeFromTheLastGivenLevelAlongItsLongerSide)
{
  // Four texels that form the last given level in both cases, as a column of 1x4 or a row of 4x1.
  // Their pair means are 03 and 18, and the mean of those is 0D, since 1B halved is rounded down.
  const std::vector<uint32_t> aulLast = {0x02020202, 0x04040404, 0x10101010, 0x20202020};
  const struct {
    INDEX pixWidth, pixHeight;
    // The 8x2 case gives two levels, 16 white texels and then the 4x1 row. If the tail were made
    // from level 0 it would come out white, so the expected 03 and 18 prove that it starts from
    // the second level.
    INDEX ctLevel0;   // texels before the last given level, all white
    std::vector<std::vector<double>> aadLevels;
  } aCases[] = {
    {1, 4, 0, {{0, 1, 4}, {1, 1, 2}, {2, 1, 1}}},
    {8, 2, 16, {{0, 8, 2}, {1, 4, 1}, {2, 2, 1}, {3, 1, 1}}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.pixWidth);
    // UploadedLevels reads the whole log, so the uploads of the previous case have to go first.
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
    // Bytes are counted for given and made levels alike: the 1x4 case has 7 texels or 28 bytes,
    // the 8x2 case 16 + 7 texels or 92 bytes.
    EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 4 * (c.ctLevel0 + 4 + 2 + 1));
  }
}

TEST_F(TextureBinding, ASquareUploadTakesEveryLevelFromTheBufferAndASingleMipmapOnlyTheFirst)
{
  // A full 8x8 chain of 85 texels, each holding its own index. The first texel of an upload thus
  // tells where in the buffer its level was read: level 1 starts at 64, level 2 at 80 and level 3
  // at 84.
  std::vector<ULONG> aulTexels(64 + 16 + 4 + 1);
  for (size_t i = 0; i < aulTexels.size(); i++) {
    aulTexels[i] = (ULONG)i;
  }
  CTexParams tp;
  BindNew(tp, FALSE);
  // The last argument TRUE asks for an update of the existing image, so all four levels must go
  // through glTexSubImage2D, which takes no internal format, and glTexImage2D must not be called.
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
  // 8x2 would normally get a made tail. With a single mipmap neither the second given level nor a
  // tail is sent, which leaves 16 texels or 64 bytes.
  gfxUploadTexture(aulTexels.data(), 8, 2, GL_RGBA8, FALSE);
  EXPECT_EQ(UploadedLevels(), (std::vector<std::vector<double>>{{0, 8, 2}}));
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(1), ctBytes + 64);
}

TEST_F(TextureBinding, TextureSizesCountTheMipLevelsAsAThird)
{
  _fgl.mapTexLevel[GL_TEXTURE_WIDTH] = 64;
  _fgl.mapTexLevel[GL_TEXTURE_HEIGHT] = 64;
  _fgl.mapTexLevel[GL_TEXTURE_INTERNAL_FORMAT] = GL_RGB5;
  // 64 x 64 texels of 2 bytes are 8192 bytes. With mip levels the size is multiplied by 4/3 and
  // rounded down to 10922.
  EXPECT_EQ(gfxGetTextureSize(5, FALSE), 8192);
  EXPECT_EQ(gfxGetTextureSize(5, TRUE), 10922);
  // With single mipmaps disallowed a texture has its whole chain whatever the caller says, so
  // FALSE now gives the larger size as well. The setting stays off for the compressed case below,
  // which is why 2048 becomes 2730 there.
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
  // The ratio is a whole number of bytes per pixel, so the DXT1 format, which really takes half a
  // byte, is expected to report 1.
  for (const auto &f : aFormats) {
    EXPECT_EQ(gfxGetFormatPixRatio(f.eFormat), f.ctBytes) << f.eFormat;
  }
}

TEST_F(TextureBinding, TheLODBiasIsClampedToTheDeviceMaximum)
{
  FLOAT fBias = 3.0f;
  // The bias is clamped in place like the filtering, and the clamped 2 has to arrive in three
  // places: the context's wanted bias, the global that remembers the current one, and the device
  // call.
  gfxSetTextureBiasing(fBias);
  EXPECT_EQ(fBias, 2.0f);
  EXPECT_EQ(_pGfx->gl_fTextureLODBias, 2.0f);
  EXPECT_EQ(_fCurrentLODBias, 2.0f);
  EXPECT_EQ(_fgl.Count("glTexEnvf", {GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 2.0}), 1);

  _fgl.mapStrings[GL_EXTENSIONS] = "";
  // The context is started again so that the replaced extension string counts. Without support for
  // a bias, the -1.5 asked for must come back as 0, though it lies within the earlier limit.
  StartContext();
  fBias = -1.5f;
  gfxSetTextureBiasing(fBias);
  EXPECT_EQ(fBias, 0.0f);
}

TEST_F(TextureBinding, DitheringFollowsTheFormat)
{
  // Formats with 8 bits a channel need no dithering, so any type given for them here turns into 0.
  // Among the 16-bit formats the type can also be changed to suit the format: 8 becomes 5 for
  // GL_RGB5, while 7 and 9 are kept for the two formats with alpha.
  const struct {
    GLenum eFormat;
    INDEX iType, iAdjusted;
  } aCases[] = {{GL_RGBA8, 5, 0}, {GL_LUMINANCE8, 9, 0}, {GL_RGB5, 8, 5}, {GL_RGB5_A1, 7, 7}, {GL_RGBA4, 9, 9}};
  for (const auto &c : aCases) {
    EXPECT_EQ(AdjustDitheringType_OGL(c.eFormat, c.iType), c.iAdjusted) << c.eFormat;
  }
}

} // namespace

// ---- textures read from files: settings, preparation, upload and binding -----------------

namespace {

using streamtest::Fnm;

// Pixels as memory holds them read as one word: 0xAABBGGRR.
using Pixel = std::function<ULONG(INDEX i)>;
// Repeatable noise, so that a picture made twice is the same. Each channel steps by its own odd
// number modulo 256 and runs through all 256 values before it repeats; alpha is 255. Pixel 0 is
// 0xFFC8070B: blue 200, green 7, red 11.
ULONG Noise(INDEX i)
{
  return 0xFF000000 | ((i * 53 + 200) & 0xFF) << 16 | ((i * 91 + 7) & 0xFF) << 8 | ((i * 37 + 11) & 0xFF);
}
Pixel Uniform(ULONG ul)
{
  return [ul](INDEX) { return ul; };
}
// The same value in all three colour channels: Grey(90, 100) is 0x645A5A5A.
ULONG Grey(UBYTE ub, UBYTE ubAlpha = 255)
{
  return (ULONG)ubAlpha << 24 | ub << 16 | ub << 8 | ub;
}

// A picture of w x h pixels; 24-bit pictures drop the alpha bytes.
void Picture(CImageInfo &ii, INDEX pixW, INDEX pixH, const Pixel &fn, BOOL bAlpha)
{
  const INDEX ctBytesPerPixel = bAlpha ? 4 : 3;
  UBYTE *pub = (UBYTE *)AllocMemory(pixW * pixH * ctBytesPerPixel);
  for (INDEX i = 0; i < pixW * pixH; i++) {
    const ULONG ul = fn(i);
    // Copies the low bytes of the word first, so on a little-endian machine the bytes land as red,
    // green, blue and then alpha. With three bytes a pixel the alpha in the top byte is left out.
    memcpy(pub + i * ctBytesPerPixel, &ul, ctBytesPerPixel);
  }
  ii.Clear();
  // The buffer is handed to the image here and is not freed in this function.
  ii.Attach(pub, pixW, pixH, bAlpha ? 32 : 24);
}

// A texture of frames of w x h pixels, one pixel a mexel; frame f's pixel i is fn(i + f).
void MakeTexture(CTextureData &td, INDEX pixW, INDEX pixH, const Pixel &fn, BOOL bAlpha = FALSE, INDEX ctFrames = 1,
                 INDEX ctFineMips = 15)
{
  for (INDEX iFrame = 0; iFrame < ctFrames; iFrame++) {
    CImageInfo ii;
    // The lambda holds iFrame and fn by reference, which works because Picture calls it only
    // before returning. Shifting the index by the frame number makes the frames differ, so a test
    // can tell one from another.
    Picture(ii, pixW, pixH, [&](INDEX i) { return fn(i + iFrame); }, bAlpha);
    if (iFrame == 0) {
      td.Create_t(&ii, pixW, ctFineMips, FALSE);
    } else {
      td.AddFrame_t(&ii);
    }
  }
}

// The same written to a file below Textures/.
CTFileName WriteTexture(const char *strName, INDEX pixW, INDEX pixH, const Pixel &fn, BOOL bAlpha = FALSE,
                        INDEX ctFrames = 1, INDEX ctFineMips = 15)
{
  CTextureData td;
  MakeTexture(td, pixW, pixH, fn, bAlpha, ctFrames, ctFineMips);
  // Calls with the same name write to the same file. Tests that loop over rows rely on this and
  // have to load the texture before the next row is written.
  const CTFileName fnm = Fnm((std::string("Textures/") + strName + ".tex").c_str());
  td.Save_t(fnm);
  return fnm;
}

// One level-0 upload: its internal format, size, and whether it updated the image in place.
struct Upload {
  // Kept as doubles because that is how the fake logs arguments; expected values are converted to
  // double to match.
  double dFormat, dWidth, dHeight;
  bool bInPlace;
  bool operator==(const Upload &u) const
  {
    return dFormat == u.dFormat && dWidth == u.dWidth && dHeight == u.dHeight && bInPlace == u.bInPlace;
  }
};
// Lets the test framework print an upload readably when a comparison fails, with the format in hex
// as the tables write it.
std::ostream &operator<<(std::ostream &os, const Upload &u)
{
  return os << std::hex << "{0x" << (ULONG)u.dFormat << std::dec << ", " << u.dWidth << "x" << u.dHeight << (u.bInPlace ? ", in place}" : "}");
}

// Level-0 uploads in order; an in-place one tells no format of its own, so it shows 0.
std::vector<Upload> Uploads(void)
{
  std::vector<Upload> aUploads;
  // Walks the whole log instead of asking for one function's calls, so that new images and
  // in-place updates keep their order. The size sits one argument later in glTexSubImage2D,
  // because two offsets stand where glTexImage2D has its internal format.
  for (const gltest::GLCall &call : _fgl.calls) {
    if (call.strName == "glTexImage2D" && call.adArgs[1] == 0) {
      aUploads.push_back({call.adArgs[2], call.adArgs[3], call.adArgs[4], false});
    } else if (call.strName == "glTexSubImage2D" && call.adArgs[1] == 0) {
      aUploads.push_back({0, call.adArgs[4], call.adArgs[5], true});
    }
  }
  return aUploads;
}

double LastBound(void)
{
  const auto apBinds = _fgl.Calls("glBindTexture");
  // -1 means that nothing was bound; no texture name can equal it.
  return apBinds.empty() ? -1 : apBinds.back()->adArgs[1];
}

// Settings the tests change, given back afterwards.
INDEX *const _apiSettings[] = {
  &tex_iNormalQuality, &tex_iAnimationQuality, &tex_iNormalSize, &tex_iAnimationSize, &tex_iEffectSize,
  &tex_iFiltering, &tex_iEffectFiltering, &tex_iDithering, &tex_bDynamicMipmaps, &tex_bFineEffect,
  &tex_bCompressAlphaChannel, &tex_bAlternateCompression, &tex_bColorizeMipmaps, &ogl_iTextureCompressionType,
  &gap_bAllowGrayTextures, &gap_bAllowSingleMipmap, &_slTexHueShift, &_slTexSaturation, &_iTexForcedQuality,
};

// The fake device with a context: 32-bit textures, every compression, one texture unit.
class TextureUpload : public gltest::FakeGLTest {
protected:
  // Holds the settings in the order of _apiSettings; RestoreSettings pairs the two lists by index.
  // The decay below is a FLOAT and does not fit in that list, so it is saved separately.
  std::vector<INDEX> aiSaved;
  FLOAT fSavedDecay = gfx_tmProbeDecay;
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    for (INDEX *pi : _apiSettings) {
      aiSaved.push_back(*pi);
    }
    streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
    StartContext();
    // The remembered bias is a global outside _apiSettings. A value left by an earlier test would
    // change which bias calls a bind makes.
    _fCurrentLODBias = 0;
  }
  void TearDown() override
  {
    RestoreSettings();
    gfx_tmProbeDecay = fSavedDecay;
    _pTimer->SetCurrentTick(0);
    restest::SetLastHandlerPass(0);
    // Textures in the stock can still hold names on the fake device, so they are freed before the
    // base class takes the device down.
    _pTextureStock->FreeUnused();
    gltest::FakeGLTest::TearDown();
  }
  // Also called between the rows of a test, so it leaves aiSaved as it is and can run any number
  // of times.
  void RestoreSettings(void)
  {
    for (size_t i = 0; i < aiSaved.size(); i++) {
      *_apiSettings[i] = aiSaved[i];
    }
  }
  // Reads a texture file as the stock would, with the log emptied first.
  void Load(CTextureData &td, const CTFileName &fnm)
  {
    // The log is emptied before the read and not after it, because loading a texture that is not
    // static already names and uploads it; the tests look for exactly those calls.
    _fgl.calls.clear();
    td.Load_t(fnm);
  }
};

TEST_F(TextureUpload, SettingsFallBackToWhatTheDeviceOffers)
{
  const ULONG TC = GLF_TEXTURECOMPRESSION | GLF_32BITTEXTURES;
  // Type and quality go in, and the values written back come out. Type 1 is the generic
  // compression, 2 S3TC, 3 FXT1 and 4 the older S3TC; a type the device lacks moves to one it has,
  // or to 0. Quality has two digits, opaque then translucent: 3 is compressed, 2 is 32-bit, 1 is
  // 16-bit. So 33 drops to 22 without compression, and 22 to 11 on a 16-bit device.
  const struct Row {
    const char *strName;
    ULONG ulFlags;
    INDEX iType, iQuality;
    INDEX bCompressAlpha, bAlternate;
    INDEX iTypeAfter, iQualityAfter;
    ULONG ulRGB, ulRGBA;
  } aRows[] = {
    {"no FXT1", TC | GLF_EXTC_S3TC, 3, 33, 0, 0, 2, 33, 0x83F0, 0x83F2},
    {"no S3TC", TC | GLF_EXTC_FXT1, 2, 33, 0, 0, 3, 33, 0x86B0, 0x86B1},
    {"neither: generic", TC | GLF_EXTC_ARB, 3, 33, 0, 0, 1, 33, 0x84ED, 0x84EE},
    {"no generic: older S3TC", TC | GLF_EXTC_LEGACY, 1, 33, 0, 0, 4, 33, 0x83A0, 0x83A2},
    {"nothing offered", TC, 4, 33, 0, 0, 0, 22, 0, 0},
    {"type clamped", TC | GLF_EXTC_LEGACY, 9, 3, 0, 0, 4, 3, 0x83A0, 0x83A2},
    {"richer alpha", TC | GLF_EXTC_S3TC, 2, 33, 1, 0, 2, 33, 0x83F0, 0x83F3},
    {"older richer alpha", TC | GLF_EXTC_LEGACY, 4, 33, 5, 0, 4, 33, 0x83A0, 0x83A5},
    {"alternate", TC | GLF_EXTC_S3TC, 2, 33, 0, 1, 2, 33, 0x83F2, 0x83F2},
    {"no compression: type kept", GLF_32BITTEXTURES, 3, 33, 0, 0, 3, 22, 0, 0},
    {"16-bit device", 0, 1, 22, 0, 0, 1, 11, 0, 0},
    {"negative digits", GLF_32BITTEXTURES, 1, -5, 0, 0, 1, 0, 0, 0},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    // The flags are written straight into the running context, so a row can describe a device
    // without starting it again. UpdateTextureSettings works from these flags and the settings
    // below.
    _pGfx->gl_ulFlags = r.ulFlags;
    ogl_iTextureCompressionType = r.iType;
    tex_iNormalQuality = tex_iAnimationQuality = r.iQuality;
    tex_bCompressAlphaChannel = r.bCompressAlpha;
    tex_bAlternateCompression = r.bAlternate;
    UpdateTextureSettings();
    EXPECT_EQ(ogl_iTextureCompressionType, r.iTypeAfter);
    EXPECT_EQ(tex_iNormalQuality, r.iQualityAfter);
    EXPECT_EQ(tex_iAnimationQuality, r.iQualityAfter);
    EXPECT_EQ(TS.ts_iNormalOpaque * 10 + TS.ts_iNormalTranslucent, r.iQualityAfter);
    EXPECT_EQ(TS.ts_iAnimOpaque * 10 + TS.ts_iAnimTranslucent, r.iQualityAfter);
    EXPECT_EQ(TS.ts_ulCompressedRGB, r.ulRGB);
    EXPECT_EQ(TS.ts_ulCompressedRGBA, r.ulRGBA);
    // The setting is written back as plain 0 or 1, so the 5 of the older richer alpha row becomes
    // 1.
    EXPECT_EQ(tex_bCompressAlphaChannel, r.bCompressAlpha != 0);
  }
  const ULONG aulFormats[] = {TS.ts_ulRGB8, TS.ts_ulRGBA8, TS.ts_ulRGB5, TS.ts_ulRGBA4, TS.ts_ulRGB5A1, TS.ts_ulLA8, TS.ts_ulL8};
  EXPECT_EQ(std::vector<ULONG>(aulFormats, aulFormats + 7),
            (std::vector<ULONG>{0x8051, 0x8058, 0x8050, 0x8056, 0x8057, 0x8045, 0x8040}));

  // sizes are clamped and written back; without an API there are no formats
  const struct {
    INDEX iNormal, iAnim, iNormalAfter, iAnimAfter;
  } aSizes[] = {{12, 10, 11, 9}, {3, 4, 5, 5}, {9, 7, 9, 7}};
  // The size limits must work with no graphics API, where the formats stay 0. The API is put back
  // after the loop so that TearDown finds the context as it was started.
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  for (const auto &s : aSizes) {
    tex_iNormalSize = s.iNormal;
    tex_iAnimationSize = s.iAnim;
    UpdateTextureSettings();
    EXPECT_EQ(tex_iNormalSize, s.iNormalAfter);
    EXPECT_EQ(tex_iAnimationSize, s.iAnimAfter);
    // The size settings are powers of two of a side, held to 5 to 11 for normal and 5 to 9 for
    // animated textures, and the limit counts pixels: 5 allows 32 x 32 = 1024 pixels and 9 allows
    // 262144.
    EXPECT_EQ(TS.ts_ctMaxNormalPixels, 1 << (2 * s.iNormalAfter));
    EXPECT_EQ(TS.ts_ctMaxAnimPixels, 1 << (2 * s.iAnimAfter));
    EXPECT_EQ(TS.ts_ulRGB8 | TS.ts_ulL8 | TS.ts_ulCompressedRGB, 0u);
  }
  _pGfx->gl_eCurrentAPI = GAT_OGL;
}

TEST_F(TextureUpload, UploadFormatsFollowTheQualityTheKindAndTheSize)
{
  // alpha only fully on or off: transparent
  const Pixel fnOnOff = [](INDEX i) { return (Noise(i) & 0x00FFFFFF) | (i % 3 ? 0xFF000000 : 0); };
  // A 32x32 texture keeps 32 bits even when the quality asks for 16 bits or compression; at 64x64
  // the quality takes effect. Grey pictures get a luminance format if that is allowed, with alpha
  // or without. A forced quality overrides the setting in both directions.
  const struct Row {
    const char *strName;
    INDEX iQuality, iType, pixSide;
    Pixel fn;
    BOOL bAlpha;
    INDEX bGrayAllowed, iForced;
    ULONG ulFormat;
  } aRows[] = {
    {"32-bit", 22, 1, 256, Noise, FALSE, 1, 0, 0x8051},
    {"16-bit", 11, 1, 256, Noise, FALSE, 1, 0, 0x8050},
    {"16-bit but small", 11, 1, 32, Noise, FALSE, 1, 0, 0x8051},
    {"32-bit small", 22, 1, 32, Noise, FALSE, 1, 0, 0x8051},
    {"optimal without the 32-bit flag", 0, 1, 64, Noise, FALSE, 1, 0, 0x8050},
    {"compressed", 33, 2, 64, Noise, FALSE, 1, 0, 0x83F0},
    {"compressed but small", 33, 2, 32, Noise, FALSE, 1, 0, 0x8051},
    {"grey", 22, 1, 64, Uniform(Grey(90)), FALSE, 1, 0, 0x8040},
    {"grey not allowed", 22, 1, 64, Uniform(Grey(90)), FALSE, 0, 0, 0x8051},
    {"grey with alpha", 22, 1, 64, Uniform(Grey(90, 100)), TRUE, 1, 0, 0x8045},
    {"transparent 16-bit", 11, 1, 64, fnOnOff, TRUE, 1, 0, 0x8057},
    {"transparent but small", 11, 1, 32, fnOnOff, TRUE, 1, 0, 0x8058},
    {"forced 16-bit", 22, 1, 64, Noise, FALSE, 1, 16, 0x8050},
    {"forced 32-bit", 11, 1, 64, fnOnOff, TRUE, 1, 32, 0x8058},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    tex_iNormalQuality = r.iQuality;
    ogl_iTextureCompressionType = r.iType;
    gap_bAllowGrayTextures = r.bGrayAllowed;
    _iTexForcedQuality = r.iForced;
    // Has to come after the settings of the row and before the load, since the format is chosen
    // while the texture is loaded.
    UpdateTextureSettings();
    const CTFileName fnm = WriteTexture("Formats", r.pixSide, r.pixSide, r.fn, r.bAlpha);
    CTextureData td;
    Load(td, fnm);
    EXPECT_EQ(td.td_ulFormat, r.ulFormat);
    ASSERT_FALSE(Uploads().empty());
    // Only the first upload is compared, because the larger textures are followed by the upload of
    // their probe.
    EXPECT_EQ(Uploads()[0], (Upload{(double)r.ulFormat, (double)r.pixSide, (double)r.pixSide, false}));
  }
}

TEST_F(TextureUpload, PreparationMarksWhatTheFramesAre)
{
  // The rows sit on both sides of each limit. Alphas up to 7 and from 248 count as off and on, and
  // a single pixel of 8 or 247 is enough to lose the mark, be it the first or the last one.
  // Uniform pictures count as equalized from 125 to 130. Grey allows channels 3 apart, not 4.
  const struct Row {
    const char *strName;
    INDEX pixW, pixH;
    Pixel fn;
    BOOL bAlpha;
    INDEX ctFineMips;
    ULONG ulFlag;
    bool bSet;
  } aRows[] = {
    {"alphas near 0 and 255", 8, 8, [](INDEX i) { return Grey(1, i % 2 ? 7 : 248); }, TRUE, 15, TEX_TRANSPARENT, true},
    {"one alpha of 8", 8, 8, [](INDEX i) { return Grey(1, i == 63 ? 8 : 255); }, TRUE, 15, TEX_TRANSPARENT, false},
    {"one alpha of 247", 8, 8, [](INDEX i) { return Grey(1, i == 0 ? 247 : 0); }, TRUE, 15, TEX_TRANSPARENT, false},
    {"no alpha", 8, 8, Uniform(Grey(1)), FALSE, 15, TEX_TRANSPARENT, false},
    {"mean 125", 16, 4, Uniform(Grey(125)), FALSE, 15, TEX_EQUALIZED, true},
    {"mean 130", 16, 16, Uniform(Grey(130)), FALSE, 15, TEX_EQUALIZED, true},
    {"mean 124", 16, 16, Uniform(Grey(124)), FALSE, 15, TEX_EQUALIZED, false},
    {"mean 131", 16, 16, Uniform(Grey(131)), FALSE, 15, TEX_EQUALIZED, false},
    {"one channel off", 16, 16, Uniform(0xFF808088), FALSE, 15, TEX_EQUALIZED, false},
    {"one level uploaded", 16, 16, Uniform(Grey(128)), FALSE, 1, TEX_EQUALIZED, false},
    {"grey", 8, 8, [](INDEX i) { return 0xFF000000 | (i + 3) << 16 | i << 8 | i; }, FALSE, 15, TEX_GRAY, true},
    {"a channel 4 apart", 8, 8, [](INDEX i) { return 0xFF000000 | (i + (i == 9 ? 4 : 3)) << 16 | i << 8 | i; }, FALSE, 15, TEX_GRAY, false},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    CTextureData td;
    Load(td, WriteTexture("Marks", r.pixW, r.pixH, r.fn, r.bAlpha, 1, r.ctFineMips));
    EXPECT_EQ((td.td_ulFlags & r.ulFlag) != 0, r.bSet);
  }
  // an animated texture is never equalized
  CTextureData tdAnimated;
  // The same grey of 128 would be marked if the texture had one frame, so only the second frame
  // can make the difference here.
  Load(tdAnimated, WriteTexture("Marks", 16, 16, Uniform(Grey(128)), FALSE, 2));
  EXPECT_FALSE(tdAnimated.td_ulFlags & TEX_EQUALIZED);
}

// Each change to the frames at load is marked, and such a texture cannot be written back.
TEST_F(TextureUpload, FramesChangedAtLoadAreMarkedAndNotWritten)
{
  const struct Row {
    const char *strName;
    // Runs before the load and may change settings as well as the texture's own flags; flags set
    // this way must still count while the file is read.
    std::function<void(CTextureData &)> fnSet;
    ULONG ulFlag;
    bool bSet;
  } aRows[] = {
    {"filtered", [](CTextureData &) { tex_iFiltering = 9; }, TEX_FILTERED, true},
    {"constant: not filtered", [](CTextureData &td) { tex_iFiltering = 1; td.td_ulFlags |= TEX_CONSTANT; }, TEX_FILTERED, false},
    {"colour-adjusted", [](CTextureData &) { _slTexSaturation = 0; }, TEX_SATURATED, true},
    {"keeps its colours", [](CTextureData &td) { _slTexSaturation = 0; td.td_ulFlags |= TEX_KEEPCOLOR; }, TEX_SATURATED, false},
    {"colourised", [](CTextureData &) { tex_bColorizeMipmaps = 1; }, TEX_COLORIZED, true},
    {"dithered for 16 bits", [](CTextureData &) { tex_iNormalQuality = 11; tex_iDithering = 20; }, TEX_DITHERED, true},
    {"not dithered for 32 bits", [](CTextureData &) { tex_iNormalQuality = 22; tex_iDithering = 3; }, TEX_DITHERED, false},
    {"static constant: not dithered", [](CTextureData &td) { tex_iNormalQuality = 11; td.td_ulFlags |= TEX_CONSTANT; }, TEX_DITHERED, false},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    CTextureData td;
    // A static texture keeps its frames after the upload, so that Write_t below has frames to
    // judge.
    td.td_ulFlags = TEX_STATIC;
    // Dithering is off unless the row turns it on, hence before fnSet. Left on, it could mark the
    // frames and make Write_t refuse in rows that expect no change.
    tex_iDithering = 0;
    r.fnSet(td);
    UpdateTextureSettings();
    Load(td, WriteTexture("Changed", 64, 64, Noise));
    EXPECT_EQ((td.td_ulFlags & r.ulFlag) != 0, r.bSet);
    CTMemoryStream strm;
    EXPECT_EQ(streamtest::Thrown([&] { td.Write_t(&strm); }), r.bSet ? "Cannot write texture that has modified frames." : "");
    // fnSet changed global settings, and without this they would carry over into the next row.
    RestoreSettings();
  }
  tex_iFiltering = 9;
  tex_iDithering = 20;
  CTextureData td;
  // UpdateTextureSettings is not called here, so the load itself has to clamp both settings and
  // write them back.
  Load(td, WriteTexture("Changed", 8, 8, Noise));
  EXPECT_EQ(tex_iFiltering, 6) << "clamped and written back";
  EXPECT_EQ(tex_iDithering, 10);
  // an effect texture's frame is its own: it is always written
  CTextureData tdEffect;
  tdEffect.CreateEffectTexture(16, 16, 16, NULL, 4);
  // The marks that stop an ordinary texture from being written are set by hand, to show that they
  // do not count for an effect texture.
  tdEffect.td_ulFlags |= TEX_FILTERED | TEX_DITHERED;
  CTMemoryStream strm;
  EXPECT_EQ(streamtest::Thrown([&] { tdEffect.Write_t(&strm); }), "");
}

TEST_F(TextureUpload, SizeLimitsDropTheFirstLevels)
{
  // One level is dropped for each halving: 256 to 32 drops three, which leaves 9 - 3 = 6 fine
  // levels, and 2 - 3 is held at 1. A constant texture ignores the size settings but not the
  // device's largest side. A texture of two frames goes by the animation size instead.
  const struct Row {
    const char *strName;
    INDEX pixSide, ctFrames, ctFineMips;
    ULONG ulFlags;
    INDEX iNormalSize, iAnimSize, pixMaxSide;
    INDEX pixSideAfter, ctFineMipsAfter;
  } aRows[] = {
    {"normal size 5", 256, 1, 9, 0, 5, 7, 2048, 32, 6},
    {"constant keeps its size", 256, 1, 9, TEX_CONSTANT, 5, 7, 2048, 256, 9},
    {"constant within the largest side", 256, 1, 9, TEX_CONSTANT, 5, 7, 64, 64, 7},
    {"at least one fine level", 256, 1, 2, 0, 5, 7, 2048, 32, 1},
    {"largest side", 256, 1, 9, 0, 11, 7, 64, 64, 7},
    {"animation size", 64, 2, 7, 0, 11, 5, 2048, 32, 6},
    {"fits", 32, 1, 6, 0, 5, 5, 2048, 32, 6},
  };
  // The frames are compared byte by byte with the texture as it was made, so the load must not
  // dither them.
  tex_iDithering = 0;
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    tex_iNormalSize = r.iNormalSize;
    tex_iAnimationSize = r.iAnimSize;
    _pGfx->gl_pixMaxTextureDimension = r.pixMaxSide;
    UpdateTextureSettings();
    CTextureData tdMade;
    MakeTexture(tdMade, r.pixSide, r.pixSide, Noise, FALSE, r.ctFrames, r.ctFineMips);
    tdMade.Save_t(Fnm("Textures/Big.tex"));
    CTextureData td;
    td.td_ulFlags = TEX_STATIC | r.ulFlags;
    Load(td, Fnm("Textures/Big.tex"));
    const INDEX ctDropped = FloorLog2(r.pixSide / r.pixSideAfter);
    EXPECT_EQ(td.GetPixWidth(), r.pixSideAfter);
    EXPECT_EQ(td.td_iFirstMip, ctDropped);
    EXPECT_EQ(td.td_ctFineMips, r.ctFineMipsAfter);
    EXPECT_EQ((td.td_ulFlags & TEX_RESIZED) != 0, ctDropped > 0);
    // The size of a frame is that of the whole chain from the reduced size down, 4 bytes a texel,
    // not just of the fine levels.
    EXPECT_EQ(td.td_iFrameBytes, 4 * GetMipmapOffset(15, r.pixSideAfter, r.pixSideAfter));
    // each frame keeps its chain from the first level that fits
    const INDEX ctSkipped = GetMipmapOffset(ctDropped, r.pixSide, r.pixSide);
    const INDEX iLast = r.ctFrames - 1;
    // The last frame is compared because its position depends on the frame size of both textures;
    // a wrong size would show there even if the first frame matched.
    EXPECT_EQ(memcmp((UBYTE *)td.td_pulFrames + iLast * td.td_iFrameBytes,
                     (UBYTE *)tdMade.td_pulFrames + iLast * tdMade.td_iFrameBytes + 4 * ctSkipped, td.td_iFrameBytes), 0);
  }

  // a side of one pixel cannot shrink: over the largest side the line keeps its size and counts
  // as reduced, so forcing it constant reads it again
  tex_iNormalSize = 5;
  _pGfx->gl_pixMaxTextureDimension = 512;
  UpdateTextureSettings();
  CTextureData tdMade;
  MakeTexture(tdMade, 1024, 1, Noise);
  tdMade.Save_t(Fnm("Textures/Line.tex"));
  CTextureData td;
  td.td_ulFlags = TEX_STATIC;
  Load(td, Fnm("Textures/Line.tex"));
  EXPECT_EQ(td.GetPixWidth(), 1024);
  EXPECT_EQ(td.td_iFirstMip, 0);
  EXPECT_EQ(td.td_iFrameBytes, tdMade.td_iFrameBytes);
  EXPECT_TRUE(td.td_ulFlags & TEX_RESIZED);
  const FLOAT tmLoaded = td.ch_tmLastChangeTime;
  // The tick is moved on so that a second read stamps a different change time; that is how the
  // reload is noticed.
  _pTimer->SetCurrentTick(1);
  td.Force(TEX_CONSTANT);
  EXPECT_NE(td.ch_tmLastChangeTime, tmLoaded);
  _pTimer->SetCurrentTick(0);
}

TEST_F(TextureUpload, TheFirstBindNamesUploadsAndFreesTheFramesWithAProbeForLargerTextures)
{
  // A texture of 16x16 texels gets no probe, while the larger ones here do. The probe has half of
  // each side, so 256x4 gives 128x2.
  const struct Row {
    INDEX pixW, pixH;
    INDEX pixProbeW, pixProbeH;   // 0: no probe
  } aRows[] = {{16, 16, 0, 0}, {32, 16, 16, 8}, {32, 32, 16, 16}, {256, 4, 128, 2}};
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.pixW);
    CTextureData td;
    Load(td, WriteTexture("Bound", r.pixW, r.pixH, Noise));
    // The texture is not static, so its frames are freed once they are on the device.
    EXPECT_EQ(td.td_pulFrames, nullptr);
    EXPECT_NE(td.td_ulName, 0u);
    EXPECT_EQ(td.td_ulProbeName != 0, r.pixProbeW != 0);
    std::vector<Upload> aExpected = {{(double)td.td_ulFormat, (double)r.pixW, (double)r.pixH, false}};
    if (r.pixProbeW != 0) {
      aExpected.push_back({GL_RGBA4, (double)r.pixProbeW, (double)r.pixProbeH, false});
    }
    EXPECT_EQ(Uploads(), aExpected);
    // The probe is uploaded after the texture and must be bound for that, so the texture has to be
    // bound once more at the end.
    EXPECT_EQ(LastBound(), td.td_ulName) << "the rest of the draw shows the texture itself";

    // later binds only bind, and stamp the time
    _fgl.calls.clear();
    restest::SetLastHandlerPass(1234);
    td.SetAsCurrent();
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(LastBound(), td.td_ulName);
    EXPECT_EQ(td.td_tvLastBound.tv_llValue, 1234);
  }

  // a forced upload of kept frames updates them in place; the probe never is
  CTextureData td;
  // Static, because a forced upload needs frames to send and an ordinary texture has freed them by
  // now.
  td.td_ulFlags = TEX_STATIC;
  Load(td, WriteTexture("Bound", 32, 32, Noise));
  td.SetAsCurrent();
  _fgl.calls.clear();
  td.SetAsCurrent(0, TRUE);
  EXPECT_EQ(Uploads(), (std::vector<Upload>{{0, 32, 32, true}, {GL_RGBA4, 16, 16, false}}));
  EXPECT_NE(td.td_pulFrames, nullptr);
  // but not when the single-level choice changed
  td.td_ctFineMips = 1;
  _fgl.calls.clear();
  td.SetAsCurrent(0, TRUE);
  EXPECT_FALSE(Uploads()[0].bInPlace);
}

TEST_F(TextureUpload, AnAnimatedTextureUploadsEveryFrameOnceAndBindsTheOneAsked)
{
  CTextureData td;
  // Made in memory and not loaded, so that the first SetAsCurrent below is also the first upload.
  // At 8x8 there is no probe either, which is why four frames mean exactly four names and four
  // uploads.
  MakeTexture(td, 8, 8, Noise, FALSE, 4);
  const FLOAT fBinds = _sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREBINDS].stc_fCount;
  td.SetAsCurrent(3);
  td.SetAsCurrent(3);
  ASSERT_NE(td.td_pulNames, nullptr);
  EXPECT_EQ(Uploads().size(), 4u);
  EXPECT_EQ(_fgl.Count("glGenTextures"), 4);
  EXPECT_EQ(LastBound(), td.td_pulNames[3]);
  // the asked frame is clamped into the frames there are
  const struct {
    INDEX iFrame, iBound;
  } aCases[] = {{9, 3}, {-2, 0}, {1, 1}};
  for (const auto &c : aCases) {
    td.SetAsCurrent(c.iFrame);
    EXPECT_EQ(LastBound(), td.td_pulNames[c.iBound]) << c.iFrame;
  }
  EXPECT_EQ(Uploads().size(), 4u);
  // counted once per device frame
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREBINDS].stc_fCount, fBinds + 1);
  _pGfx->gl_iFrameNumber++;
  td.SetAsCurrent(0);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_TEXTUREBINDS].stc_fCount, fBinds + 2);
}

// A texture unused for longer than the probe decay is bound through its probe while the
// frame's probe budget is spent.
TEST_F(TextureUpload, LongUnusedTexturesBindTheirProbeWhileTheBudgetIsSpent)
{
  CTextureData td;
  Load(td, WriteTexture("Probed", 32, 32, Noise));
  _pGfx->gl_bProbing = TRUE;
  gfx_tmProbeDecay = 2;
  // With the last bind set to 0 in each case, this puts it longer ago than the decay of 2.
  restest::SetLastHandlerPass(10 * 1000000);
  const struct {
    SLONG slBudget;
    bool bProbe;
    SLONG slBudgetAfter;
  } aCases[] = {{-1, true, -1}, {10000, false, 10000 - 4 * 32 * 32}};
  // A spent budget of -1 binds the probe and leaves both the budget and the time of the last bind
  // alone, so the texture still counts as long unused. With 10000 left the texture itself is
  // bound, its 4 x 32 x 32 = 4096 bytes are taken off, which leaves 5904, and the time is stamped.
  for (const auto &c : aCases) {
    td.td_tvLastBound = CTimerValue(0);
    _pGfx->gl_slProbeBudget = c.slBudget;
    td.SetAsCurrent();
    EXPECT_EQ(LastBound(), c.bProbe ? td.td_ulProbeName : td.td_ulName) << c.slBudget;
    EXPECT_EQ(_pGfx->gl_slProbeBudget, c.slBudgetAfter);
    EXPECT_EQ(td.td_tvLastBound.tv_llValue, c.bProbe ? 0 : 10 * 1000000);
  }
}

TEST_F(TextureUpload, TheLODBiasNeverBlursAConstantNorSharpensAnEqualizedTexture)
{
  // The result depends on the bias in force as well as the wanted one. For a constant texture it
  // is the smallest of the two and 0, so -2 stays when -1 is wanted. For an equalized one it is
  // the largest of the two and 0, so 1 stays when 0.5 is wanted. Other textures take the wanted
  // bias.
  const struct Row {
    const char *strName;
    ULONG ulFlags;
    FLOAT fCurrent, fWanted, fAfter;
  } aRows[] = {
    {"constant above 0", TEX_CONSTANT, 1.0f, 1.0f, 0.0f},
    {"constant, sharper wanted", TEX_CONSTANT, -1.0f, -2.0f, -2.0f},
    {"constant, blurrier wanted", TEX_CONSTANT, -2.0f, -1.0f, -2.0f},
    {"equalized below 0", TEX_EQUALIZED, -1.0f, -1.0f, 0.0f},
    {"equalized, blurrier wanted", TEX_EQUALIZED, 0.0f, 1.0f, 1.0f},
    {"equalized, sharper wanted", TEX_EQUALIZED, 1.0f, 0.5f, 1.0f},
    {"other", 0, 1.0f, -0.5f, -0.5f},
  };
  for (const Row &r : aRows) {
    CTextureData td;
    td.td_ulFlags = r.ulFlags;
    MakeTexture(td, 32, 32, Noise);
    // The flags are set before the texture is made and again here, so they hold at the bind
    // whatever the creation did to them.
    td.td_ulFlags |= r.ulFlags;
    _fCurrentLODBias = r.fCurrent;
    _pGfx->gl_fTextureLODBias = r.fWanted;
    td.SetAsCurrent();
    EXPECT_EQ(_fCurrentLODBias, r.fAfter) << r.strName;
    EXPECT_EQ(td.td_ulProbeName != 0, r.ulFlags != TEX_CONSTANT) << r.strName << ": a constant texture has no probe";
  }
}

TEST_F(TextureUpload, AnEffectTextureAnimatesAndUploadsOncePerTick)
{
  WriteTexture("Base", 16, 16, Noise);
  CTextureData *ptdBase = _pTextureStock->Obtain_t(Fnm("Textures/Base.tex"));
  // The uploaded side is bounded by the effect size as a power of two: 4 allows 16, so 64 comes
  // down to 16, while 7 allows 128 and leaves 32 alone. Water is also held to the size of its base
  // texture, 16 here.
  const struct Row {
    const char *strName;
    ULONG ulPreset;
    INDEX pixSide, iEffectSize;
    INDEX pixUploaded;
    ULONG ulFormat;
  } aRows[] = {
    {"plasma within the effect size", 4, 64, 4, 16, GL_RGB5},
    {"plasma", 4, 32, 7, 32, GL_RGB5},
    {"water no finer than its base", 0, 64, 7, 16, GL_RGB5},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    tex_iEffectSize = r.iEffectSize;
    _pTimer->SetCurrentTick(0);
    CTextureData td;
    td.CreateEffectTexture(r.pixSide, r.pixSide, r.pixSide, ptdBase, r.ulPreset);
    _fgl.calls.clear();
    // Ten binds within one tick must animate and upload once. That the list holds a single level-0
    // upload also shows that an effect texture of 32x32 gets no probe.
    for (INDEX i = 0; i < 10; i++) {
      td.SetAsCurrent();
    }
    EXPECT_EQ(Uploads(), (std::vector<Upload>{{(double)r.ulFormat, (double)r.pixUploaded, (double)r.pixUploaded, false}}));
    EXPECT_EQ(td.td_ptegEffect->teg_updAnimated.LastUpdateTime(), 0.0f);
    EXPECT_EQ(td.ch_tmLastChangeTime, 0.0f);
    // The base is made static so that its frames stay in memory. The effect keeps its own frames
    // too, since the next tick draws into them.
    EXPECT_TRUE(ptdBase->td_ulFlags & TEX_STATIC);
    EXPECT_NE(td.td_pulFrames, nullptr);
    // the next tick animates again, into the same image
    _pTimer->SetCurrentTick(CTimer::TickQuantum);
    td.SetAsCurrent();
    td.SetAsCurrent();
    EXPECT_EQ(Uploads().size(), 2u);
    EXPECT_TRUE(Uploads()[1].bInPlace);
    EXPECT_EQ(td.ch_tmLastChangeTime, CTimer::TickQuantum);
  }
  // the base's kind decides the format
  const struct {
    ULONG ulBaseFlags;
    INDEX bFine;
    ULONG ulFormat;
  } aFormats[] = {
    {TEX_GRAY, 0, GL_LUMINANCE8}, {TEX_GRAY | TEX_ALPHACHANNEL, 0, GL_LUMINANCE8_ALPHA8},
    {TEX_ALPHACHANNEL | TEX_TRANSPARENT, 0, GL_RGB5_A1}, {TEX_ALPHACHANNEL, 0, GL_RGBA4},
    {TEX_ALPHACHANNEL | TEX_DITHERED, 1, GL_RGBA8}, {TEX_DITHERED, 1, GL_RGB8}, {TEX_DITHERED, 0, GL_RGB5},
  };
  for (const auto &f : aFormats) {
    ptdBase->td_ulFlags = TEX_STATIC | f.ulBaseFlags;
    tex_bFineEffect = f.bFine;
    CTextureData td;
    td.CreateEffectTexture(16, 16, 16, ptdBase, 4);
    td.SetAsCurrent();
    EXPECT_EQ(td.td_ulFormat, f.ulFormat) << f.ulBaseFlags;
  }
  // Comes last because the effect textures above use the base; each of them is gone by the end of
  // its loop pass.
  _pTextureStock->Release(ptdBase);
}

// Frames freed after their upload are gone until the texture is read again.
TEST_F(TextureUpload, ATextureThatMustUploadWithoutFramesIsDrawnUntextured)
{
  CTextureData td;
  Load(td, WriteTexture("Gone", 16, 16, Noise));
  // The load has freed the frames and this deletes the name, so the texture has nothing to bind
  // and nothing to upload.
  td.Unbind();
  // Texturing has to be on first, or turning it off would send no call. The two binds below send
  // one glDisable between them, because the second finds it already off.
  gfxEnableTexture();
  _fgl.calls.clear();
  con_strCapture = "";
  td.SetAsCurrent();
  td.SetAsCurrent(0, TRUE);
  EXPECT_TRUE(Uploads().empty());
  EXPECT_EQ(_fgl.Count("glGenTextures"), 0);
  EXPECT_EQ(_fgl.Count("glDisable", {GL_TEXTURE_2D}), 1);
  EXPECT_EQ(std::string(con_strCapture), "");
}

TEST_F(TextureUpload, ForceReloadsWhatTheFramesLackAndUnbindDeletesEveryName)
{
  // Each row forces a flag on a freshly loaded 64x64 texture and says whether the file must be
  // read again. That is needed only if the frames in memory cannot serve: they are freed, were
  // reduced (64 to 32 at size 5), or had their colours adjusted.
  const struct Row {
    const char *strName;
    ULONG ulForce;
    std::function<void()> fnBefore;
    bool bReloaded;
  } aRows[] = {
    {"static without frames", TEX_STATIC, [] {}, true},
    {"constant of reduced frames", TEX_CONSTANT, [] { tex_iNormalSize = 5; }, true},
    {"constant of full frames", TEX_CONSTANT, [] {}, false},
    {"keep colours of adjusted frames", TEX_KEEPCOLOR, [] { _slTexHueShift = 40; }, true},
    {"keep colours of own colours", TEX_KEEPCOLOR, [] {}, false},
    {"nothing else", TEX_ALPHACHANNEL | TEX_GRAY, [] {}, false},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    r.fnBefore();
    UpdateTextureSettings();
    CTextureData td;
    Load(td, WriteTexture("Forced", 64, 64, Noise));
    const FLOAT tmLoaded = td.ch_tmLastChangeTime;
    // A reload shows only as a new change time, so the tick must differ from the one at the first
    // load.
    _pTimer->SetCurrentTick(1);
    td.Force(r.ulForce);
    EXPECT_EQ(td.ch_tmLastChangeTime != tmLoaded, r.bReloaded);
    EXPECT_EQ(td.td_ulFlags & (TEX_STATIC | TEX_CONSTANT | TEX_KEEPCOLOR), r.ulForce & (TEX_STATIC | TEX_CONSTANT | TEX_KEEPCOLOR));
    EXPECT_FALSE(td.td_ulFlags & (TEX_GRAY)) << "only the three forced flags are taken";
    if (r.bReloaded) {
      // After the reload the frames must be in the state that was forced, though the settings that
      // reduced or adjusted them are still in force.
      EXPECT_FALSE(td.td_ulFlags & (TEX_RESIZED | TEX_SATURATED));
    }
    _pTimer->SetCurrentTick(0);
    RestoreSettings();
  }

  // the deleted slots, in order: the single name, then the probe's; or every frame's, then the probe's
  auto Deleted = [] {
    std::vector<double> ad;
    for (const gltest::GLCall *pcall : _fgl.Calls("glDeleteTextures")) {
      // glDeleteTextures takes a pointer to the name, and that address is what is compared, so the
      // check also shows which member each delete came from.
      ad.push_back(pcall->adArgs[1]);
    }
    return ad;
  };
  CTextureData td;
  Load(td, WriteTexture("Unbound", 32, 32, Noise));
  std::vector<double> adSlots = {gltest::Arg(&td.td_ulName), gltest::Arg(&td.td_ulProbeName)};
  _fgl.calls.clear();
  td.Unbind();
  EXPECT_EQ(Deleted(), adSlots);
  EXPECT_EQ(td.td_ulName | td.td_ulProbeName, 0u);

  CTextureData tdAnimated;
  Load(tdAnimated, WriteTexture("Unbound", 32, 32, Noise, FALSE, 3));
  // The addresses are collected before Unbind, which frees the array of names and sets it to null.
  adSlots = {gltest::Arg(&tdAnimated.td_pulNames[0]), gltest::Arg(&tdAnimated.td_pulNames[1]),
             gltest::Arg(&tdAnimated.td_pulNames[2]), gltest::Arg(&tdAnimated.td_ulProbeName)};
  _fgl.calls.clear();
  tdAnimated.Unbind();
  EXPECT_EQ(Deleted(), adSlots);
  EXPECT_EQ(tdAnimated.td_pulNames, nullptr);
  _fgl.calls.clear();
  // A second Unbind finds no names and must not make any delete call.
  tdAnimated.Unbind();
  EXPECT_TRUE(Deleted().empty());
}

TEST_F(TextureUpload, ClampMipLevelKeepsToTheLevelsItHas)
{
  CTextureData td;
  MakeTexture(td, 32, 8, Noise);
  // Stands for a texture that lost its first two levels: the sizes in mexels are scaled by 4 so
  // that the first level left is still 32x8 pixels. Halving the shorter side of 8 down to 1 takes
  // three steps, so the levels run from 2 to 5.
  td.td_iFirstMip = 2;
  td.td_mexWidth <<= 2;
  td.td_mexHeight <<= 2;
  // Fractions are cut off, so 4.99 gives 4. Converting 1e30 or NAN to an integer is undefined in
  // C++, so the clamping has to be done on the float; NAN must end at the first level.
  const struct {
    FLOAT fLevel;
    INDEX iLevel;
  } aCases[] = {{-3.0f, 2}, {2.9f, 2}, {4.99f, 4}, {5.0f, 5}, {17.5f, 5}, {1e30f, 5}, {NAN, 2}};
  for (const auto &c : aCases) {
    EXPECT_EQ(td.ClampMipLevel(c.fLevel), c.iLevel) << c.fLevel;
  }
}

// The device's texture reload reads every texture of the stock again, and they upload.
TEST_F(TextureUpload, ReloadingTexturesUploadsThemAgainThroughTheReader)
{
  WriteTexture("Stocked", 16, 16, Noise);
  CTextureData *ptd = _pTextureStock->Obtain_t(Fnm("Textures/Stocked.tex"));
  // Leaves the texture without a name, and its frames were freed after the first upload, so a new
  // name can come only from a fresh read of the file.
  ptd->Unbind();
  _fgl.calls.clear();
  ReloadTextures();
  EXPECT_NE(ptd->td_ulName, 0u);
  EXPECT_EQ(ptd->td_pulFrames, nullptr);
  const std::vector<Upload> aUploads = Uploads();
  // Only the first upload is checked, and a lower bound is enough, as the reload covers the whole
  // stock and not just this texture.
  ASSERT_GE(aUploads.size(), 1u);
  EXPECT_EQ(aUploads[0], (Upload{(double)ptd->td_ulFormat, 16, 16, false}));
  _pTextureStock->Release(ptd);
}

}  // namespace

}  // namespace texturebindingtests
