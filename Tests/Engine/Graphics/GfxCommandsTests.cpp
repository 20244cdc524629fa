// The graphics commands without a display: colour adjustments, the reports before a mode and
// of the textures, the extension list, and fine model quality.

#include "GfxTestSupport.h"

#include <Engine/Engine.h>
#include <Engine/Base/Shell.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Base/Memory.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using gfxtest::Printed;

// Drives the console commands and report functions of a started graphics library that has no
// display, and checks the captured console text and the globals they change. The fixture builds
// the engine parts, the library and the sound library in that order, then empties the capture so
// that start-up messages stay out of the results. A test sets globals or library fields by hand,
// runs a command through the shell or calls its function, and compares. Settings are globals that
// outlive the fixture, so tests put back those they changed.
class GfxCommandsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    _bDedicatedServer = FALSE;
    restest::StartEngineParts();
    gfxtest::StartLibrary();
    _pGfx->Init();
    // the engine's start-up makes it; dropping the device caches mutes it
    if (_pSound == NULL) {
      _pSound = new CSoundLibrary;
    }
    con_strCapture = "";
  }
  void TearDown() override { gfxtest::EndLibrary(); }
};

TEST_F(GfxCommandsTest, HueShiftsAndSaturationsAreClampedAndCombined)
{
  // The hue expectations fit degrees scaled from 0-359 to 0-255: 180 * 255 / 359 is 127.8, cut to
  // 127. In the third row 200 + 200 passes the end and stops at 255, while the global setting
  // stays 200 because it is in range by itself. Saturation is in 256ths, so 0.5 gives 128, and the
  // negative one ends at 0.
  const struct {
    INDEX iGlobalHue, iOwnHue;
    FLOAT fOwnSaturation;
    INDEX slHue, slSaturation;
    INDEX iGlobalHueAfter;
    FLOAT fOwnSaturationAfter;
  } aCases[] = {
    {400, 0, 1.0f, 255, 256, 359, 1.0f},
    {180, 0, 1.0f, 127, 256, 180, 1.0f},
    {200, 200, 0.5f, 255, 128, 200, 0.5f},
    {0, -5, -1.0f, 0, 0, 0, 0.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iGlobalHue);
    gfx_iHueShift = c.iGlobalHue;
    shd_iHueShift = tex_iHueShift = c.iOwnHue;
    shd_fSaturation = tex_fSaturation = c.fOwnSaturation;
    UncacheShadows();
    EXPECT_EQ(_slShdHueShift, c.slHue);
    EXPECT_EQ(_slShdSaturation, c.slSaturation);
    EXPECT_EQ(shd_fSaturation, c.fOwnSaturationAfter);
    // Set again so that the texture half also starts from the raw value, even if the shadow half
    // has already written a clamped one back.
    gfx_iHueShift = c.iGlobalHue;
    ReloadTextures();
    EXPECT_EQ(_slTexHueShift, c.slHue);
    EXPECT_EQ(_slTexSaturation, c.slSaturation);
    EXPECT_EQ(tex_fSaturation, c.fOwnSaturationAfter);
    EXPECT_EQ(gfx_iHueShift, c.iGlobalHueAfter);
  }
  // These are engine globals, not fixture state, so neutral values go back for the tests that
  // follow.
  gfx_iHueShift = shd_iHueShift = tex_iHueShift = 0;
  shd_fSaturation = tex_fSaturation = 1.0f;
}

// Each reload drops what it names and says so; shadow maps cached for everything are cached
// again instead, which prints nothing of its own here.
TEST_F(GfxCommandsTest, ReloadCommandsDropTheirCachesAndSaySo)
{
  // Reloading the textures also drops the shadows, hence two messages in that row. Reloading the
  // models leaves the shadow map in its list.
  const struct {
    const char *strCommand;
    INDEX bCacheAll;
    const char *strPrinted;
    bool bShadowsGo;
  } aCases[] = {
    {"RecacheShadows();", 0, "All shadows uncached.\n", true},
    {"RecacheShadows();", 1, "", true},
    {"RefreshTextures();", 0, "All textures reloaded.\nAll shadows uncached.\n", true},
    {"ReloadModels();", 0, "All models reloaded.\n", false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCommand);
    // A shadow map with a 4-byte cached block stands in for a real one. Being in the library's
    // list of cached shadows is what makes its removal visible.
    CShadowMap sm;
    sm.sm_pulCachedShadowMap = (ULONG *)AllocMemory(4);
    sm.sm_slMemoryUsed = 4;
    _pGfx->gl_lhCachedShadows.AddTail(sm.sm_lnInGfx);
    shd_bCacheAll = c.bCacheAll;
    // Cleared before the command, so that finding it set afterwards proves this command asked for
    // the pretouch.
    _bNeedPretouch = FALSE;
    con_strCapture = "";
    _pShell->Execute(c.strCommand);
    EXPECT_EQ(Printed(), c.strPrinted);
    EXPECT_EQ(_pGfx->gl_lhCachedShadows.IsEmpty(), c.bShadowsGo);
    EXPECT_TRUE(_bNeedPretouch);
  }
  shd_bCacheAll = 0;
}

TEST_F(GfxCommandsTest, ExtensionStringsListTheirBlankEndedWords)
{
  // A word counts once a blank follows it: "A B" lists A and loses B, and a text without a blank
  // lists nothing. Code that builds an extension string has to end it with a blank.
  const struct {
    const char *strIn, *strOut;
  } aCases[] = {
    {"", "none\n"},
    {"A B ", "\n    A\n    B\n"},
    {"A B", "\n    A\n"},
    {"NoBlank", "none\n"},
  };
  for (const auto &c : aCases) {
    EXPECT_STREQ(ReformatExtensionsString(c.strIn), c.strOut) << c.strIn;
  }
}

TEST_F(GfxCommandsTest, FineModelQualityCannotBeTurnedOffAndReloadsModelsOnce)
{
  _pShell->Execute("mdl_bFineQuality=0;");
  EXPECT_EQ(mdl_bFineQuality, 1);
  _pShell->Execute("mdl_bFineQuality=0;");
  _pShell->Execute("mdl_bFineQuality=1;");
  EXPECT_EQ(mdl_bFineQuality, 1);
  const std::string strPrinted = Printed();
  // The first and last occurrence being at the same place means there is at most one message for
  // the three assignments. With no message both searches return npos and are equal too, so the
  // next check is needed as well.
  EXPECT_EQ(strPrinted.find("All models reloaded.\n"), strPrinted.rfind("All models reloaded.\n"));
  EXPECT_NE(strPrinted.find("All models reloaded.\n"), std::string::npos);
}

TEST_F(GfxCommandsTest, TheDeviceReportBeforeAnyModeSaysOnlyThatThereIsNone)
{
  _pShell->Execute("GAPInfo();");
  EXPECT_EQ(Printed(), "\nDisplay driver hasn't been initialized.\n\n");
}

TEST_F(GfxCommandsTest, TheDeviceReportNamesWhatTheContextHasAndUses)
{
  // The fields are filled by hand as a mode start would leave them, with some settings out of
  // range on purpose: T-buffer effect 7 with two buffers, and compression type 9.
  CGfxLibrary &gl = *_pGfx;
  gl.gl_eCurrentAPI = GAT_OGL;
  gl.gl_pvContext = &gl;   // any context: the report only asks whether there is one
  gl.gl_gaAPI[GAT_OGL].ga_ctAdapters = 1;
  gl.gl_iCurrentDepth = 0;
  gl.gl_ctRealTextureUnits = 4;
  gl.gl_ctTextureUnits = 2;
  gap_iUseTextureUnits = 2;
  gl.gl_iMaxTessellationLevel = 7;
  gl.gl_iTessellationLevel = 3;
  gl.gl_ulFlags = GLF_EXT_TBUFFER | GLF_EXT_COMPILEDVERTEXARRAYS | GLF_TEXTURECOMPRESSION | GLF_EXTC_S3TC |
                  GLF_EXTC_LEGACY;
  gl.gl_ctTBufferBuffers = 2;
  ogl_iTBufferEffect = 7;
  CVA_bWorld = FALSE;
  CVA_bModels = TRUE;
  CVA_b2D = TRUE;
  ogl_iTextureCompressionType = 9;
  // The trailing blank matters, as the list takes in blank-ended words; without it GL_B would be
  // missing from the report.
  gl.gl_strExtensions = "GL_A GL_B ";
  gl.gl_strSupportedExtensions = "none";
  GAPInfo();
  const std::string strPrinted = Printed();
  // The report writes the clamped effect back to the setting, 7 becoming 2. This is checked here
  // because the value is reset a few lines below.
  EXPECT_EQ(ogl_iTBufferEffect, 2);
  // No context was ever made, so the API and the context pointer are cleared before TearDown ends
  // the library.
  gl.gl_eCurrentAPI = GAT_NONE;
  gl.gl_pvContext = NULL;
  gl.gl_ulFlags = 0;
  gap_iUseTextureUnits = 4;
  ogl_iTBufferEffect = 0;
  ogl_iTextureCompressionType = 1;

  const char *const astrLines[] = {
    "- Graphics API: OpenGL\n- Adapters found: 1\n\n- Vendor:   ",
    "- Z-buffer precision: default\n",
    "- Multi-texturing: enabled (using 2 texture units)\n- Texture units: 4 (2 can be used)\n",
    "- Truform tessellation: enabled (only for Truform-ready models)\n- Tesselation level: 3 of 7 (linear normals)\n",
    "- T-Buffer effect: Motion blur (2 buffers used)\n",
    "- Compiled Vertex Arrays: enabled (for models/particles)\n",
    "- Supported texture compression system(s): S3TC, old S3TC\n- Current texture compression system: old S3TC\n",
    "\n- Published extensions: \n    GL_A\n    GL_B\n\n- Supported extensions: none\n\n",
  };
  for (const char *strLine : astrLines) {
    EXPECT_NE(strPrinted.find(strLine), std::string::npos) << strLine << "\nin\n" << strPrinted;
  }
  EXPECT_EQ(strPrinted.find("Swap interval"), std::string::npos) << "a window has none";
}

TEST_F(GfxCommandsTest, TheTextureReportSortsTexturesBySize)
{
  const struct {
    INDEX pixW, pixH;
    ULONG ulFlags;
  } aTextures[] = {
    {63, 65, 0},                  // 4095 pixels: small
    {64, 64, 0},                  // 4096: medium
    {256, 256, 0},                // 65536: still medium
    {256, 257, 0},                // large
    {128, 128, TEX_ALPHACHANNEL}, // translucent medium, two frames
  };
  CTextureData atd[5];
  INDEX slMediumBytes = 0;
  for (INDEX i = 0; i < 5; i++) {
    CTextureData &td = atd[i];
    // Sizes are stored in units that the first mip level shifts down, so with first mip 1 a width
    // of 64 is stored as 128 and comes back as 64.
    td.td_mexWidth = aTextures[i].pixW << 1;
    td.td_mexHeight = aTextures[i].pixH << 1;
    td.td_iFirstMip = 1;
    td.td_ctFineMips = 4;
    td.td_ctFrames = i == 4 ? 2 : 1;
    td.td_ulFlags = aTextures[i].ulFlags;
    if (i == 1 || i == 2) {
      // held frames of a static texture count as the memory the texture uses
      static ULONG ulFrames;
      td.td_ulFlags |= TEX_STATIC;
      // The pointer just has to be non-null to count as held frames; the byte count in the next
      // line gives their size, for 64 x 64 pixels 4096 * 4 * 4 / 3 = 21845.
      td.td_pulFrames = &ulFrames;
      td.td_iFrameBytes = aTextures[i].pixW * aTextures[i].pixH * 4 * 4 / 3;
    }
    _pTextureStock->st_ctObjects.Add(&td);
    slMediumBytes += (i == 1 || i == 2) ? td.GetUsedMemory() : 0;
  }
  // The two held textures take 21845 + 349525 = 371370 bytes, which is 362 KB. It is a lower
  // bound, so GetUsedMemory may add its own overhead.
  EXPECT_GE(slMediumBytes / 1024, (21845 + 349525) / 1024);
  // the qualities a device with 32-bit textures and compression allows (the report reads no more of it)
  tex_iNormalQuality = 23;
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  _pGfx->gl_ulFlags |= GLF_32BITTEXTURES | GLF_TEXTURECOMPRESSION | GLF_EXTC_ARB;
  _pShell->Execute("TexturesInfo();");
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  for (CTextureData &td : atd) {
    // The stock holds pointers to elements of a local array, so they must leave it before the
    // array goes out of scope.
    _pTextureStock->st_ctObjects.Remove(&td);
    td.td_pulFrames = NULL;   // the test's own frames are no texture's to free
  }
  tex_iNormalQuality = 0;

  const std::string strPrinted = Printed();
  // Pixel counts include the mip chain, a third more than the base: 4095 * 4 / 3 / 1024 is 5.3,
  // (4096 + 65536) * 4 / 3 / 1024 is 90.7, and 65792 * 4 / 3 / 1024 is 85.7.
  const std::string astrLines[] = {
    "Normal-opaque textures quality:         32-bit\n",
    "Normal-translucent textures quality:    compressed\n",
    "Max allowed effect texture area size:    128x128\n",
    "Opaque textures memory usage:\n"
    "     <64 pix:   1 frames use    5.3 Kpix in     0 KB\n"
    "  64-256 pix:   2 frames use   90.7 Kpix in " + std::string(CTString(0, "%5d", slMediumBytes / 1024)) + " KB\n"
    "    >256 pix:   1 frames use   85.7 Kpix in     0 KB\n"
    "Translucent textures memory usage:\n"
    "     <64 pix:   0 frames use    0.0 Kpix in     0 KB\n"
    "  64-256 pix:   2 frames use   21.3 Kpix in     0 KB\n",
  };
  for (const std::string &strLine : astrLines) {
    EXPECT_NE(strPrinted.find(strLine), std::string::npos) << strLine << "\nin\n" << strPrinted;
  }
}

TEST_F(GfxCommandsTest, TheEffectTextureSizeIsReportedWithinTheSizesATextureCanHave)
{
  // The setting is an exponent of two, held to 0-15 for the report: 7 gives 128, 40 is taken as 15
  // and gives 32768, and -3 is taken as 0 and gives 1.
  const struct {
    INDEX iEffectSize;
    const char *strLine;
  } aCases[] = {
    {7, "Max allowed effect texture area size:    128x128\n"},
    {40, "Max allowed effect texture area size:    32768x32768\n"},
    {-3, "Max allowed effect texture area size:      1x1\n"},
  };
  for (const auto &c : aCases) {
    tex_iEffectSize = c.iEffectSize;
    con_strCapture = "";
    TexturesInfo();
    EXPECT_NE(Printed().find(c.strLine), std::string::npos) << c.iEffectSize << "\n" << Printed();
    EXPECT_EQ(tex_iEffectSize, c.iEffectSize) << "the setting itself stays";
  }
  tex_iEffectSize = 7;
}

} // namespace
