// The graphics library without a display: its lookup tables, mode records, commands and
// settings, the modes SDL offers, and starting and stopping modes that need no OpenGL.

#include "GfxTestSupport.h"
#include "../Base/CommandOutput.h"

#include <Engine/Engine.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Graphics/Adapter.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the graphics library from its lookup tables and shell declarations to mode starts, stops
// and the release of textures, without a display. SDL's mode queries go through function pointers,
// which tests point at fakes serving a shared list, and the drawing table is a set of pointers
// that tests overwrite with a recorder to see what the library resets or calls. The tables of
// settings and drawing pointers are shared by several tests, so a new entry in the engine needs
// one here too. The teardown ends the library first and then restores the SDL pointers and the
// server flag.
class GfxLibraryTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    _bDedicatedServer = FALSE;
    gfxtest::StartLibrary();
  }
  void TearDown() override
  {
    gfxtest::EndLibrary();
    _pSDL_GetNumDisplayModes = SDL_GetNumDisplayModes;
    _pSDL_GetDisplayMode = SDL_GetDisplayMode;
    _bDedicatedServer = FALSE;
  }
};

using gfxtest::Printed;

TEST_F(GfxLibraryTest, LookupTablesHoldTheirEdgeValues)
{
  // The clip table is a pointer into the middle of its data, so indices from -512 up are valid.
  // The square roots fit sqrt(8 * i): index 2 gives 4, and 8191 gives 255.98, cut to 255. The
  // inverse ones fit 255 / sqrt(i / 8191), with index 0, where that has no value, held at 65535.
  // The sine table has 256 steps to the circle and starts at -180 degrees, so 192 is +90 degrees,
  // and cosine i equals sine i + 64.
  struct { const char *strEntry; FLOAT fGot, fExpected; } aCases[] = {
    {"pubClipByte[-512]", (FLOAT)pubClipByte[-512], 0},
    {"pubClipByte[-1]", (FLOAT)pubClipByte[-1], 0},
    {"pubClipByte[255]", (FLOAT)pubClipByte[255], 255},
    {"pubClipByte[1023]", (FLOAT)pubClipByte[1023], 255},
    {"aubSqrt[8191]", (FLOAT)aubSqrt[8191], 255},
    {"aubSqrt[2]", (FLOAT)aubSqrt[2], 4},
    {"auw1oSqrt[0]", (FLOAT)auw1oSqrt[0], 65535},
    {"auw1oSqrt[1]", (FLOAT)auw1oSqrt[1], 23078},
    {"auw1oSqrt[8191]", (FLOAT)auw1oSqrt[8191], 255},
    {"pfSinTable[192]", pfSinTable[192], 1},
    {"pfSinTable[128]", pfSinTable[128], 0},
    {"pfSinTable[64]", pfSinTable[64], -1},
    {"pfCosTable[0]", pfCosTable[0], -1},
    {"pfCosTable[-64]", pfCosTable[-64], pfSinTable[0]},
  };
  for (auto &c : aCases) {
    EXPECT_NEAR(c.fGot, c.fExpected, 1e-6) << c.strEntry;
  }
  // the shared quad elements: two triangles of every four vertices, for 1024 quads
  ASSERT_EQ(_aiCommonQuads.Count(), 1024 * 6);
  // Quad 1023 starts at vertex 4 * 1023 = 4092. Its triangles are vertices 0, 1, 2 and 2, 3, 0 of
  // the quad, so they share the diagonal.
  const INDEX aiLast[6] = {4092, 4093, 4094, 4094, 4095, 4092};
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(_aiCommonQuads[1023 * 6 + i], aiLast[i]);
  }
  EXPECT_EQ(_ptdFlat->td_ulFlags, 35u);
}

TEST_F(GfxLibraryTest, DisplayModeRecordsAnswerTheirQueries)
{
  // 1024 x 384 is two 4:3 pictures of 512 x 384 side by side. Full screen needs both sides to be
  // non-zero. The row of two zeros still answers as dual head, so that query alone does not tell
  // that there is a full-screen mode.
  struct { INDEX pixW, pixH; BOOL bDual, bWide, bFull; } aCases[] = {
    {1024, 384, TRUE, FALSE, TRUE}, {856, 480, FALSE, TRUE, TRUE}, {0, 480, FALSE, FALSE, FALSE},
    {640, 0, FALSE, FALSE, FALSE}, {0, 0, TRUE, FALSE, FALSE},
  };
  for (auto &c : aCases) {
    CDisplayMode dm;
    dm.dm_pixWidth = c.pixW;
    dm.dm_pixHeight = c.pixH;
    EXPECT_EQ(dm.IsDualHead(), c.bDual) << c.pixW << "x" << c.pixH;
    EXPECT_EQ(dm.IsWideScreen(), c.bWide) << c.pixW << "x" << c.pixH;
    EXPECT_EQ(dm.IsFullScreen(), c.bFull) << c.pixW << "x" << c.pixH;
  }
  // The 24-bit depth has no text of its own and falls to "unknown", although mode listing does
  // produce it.
  struct { DisplayDepth dd; const char *strDepth; } aDepths[] = {
    {DD_NODEPTH, "none"}, {DD_DEFAULT, "desktop"}, {DD_16BIT, "16"}, {DD_32BIT, "32"}, {DD_24BIT, "unknown"},
  };
  for (auto &c : aDepths) {
    CDisplayMode dm;
    dm.dm_ddDepth = c.dd;
    EXPECT_STREQ(dm.DepthString().str_String, c.strDepth) << c.dd;
  }
}

// The Flags column of the settings, in declaration order.
const ULONG P = SSF_PERSISTENT, U = SSF_USER, C = SSF_CONSTANT;
// The order of rows is tested as well as the flags: a setting moved in the engine's declarations
// has to move here. Rows with flag 0 are neither persistent nor user settings, and the two monitor
// settings are user-visible constants. Changing the number of rows also changes the 134 asserted
// below.
const struct { const char *strName; ULONG ulFlags; } _aSettings[] = {
    {"ogl_bUseCompiledVertexArrays", P | U}, {"ogl_bExclusive", P | U}, {"ogl_bAllowQuadArrays", P | U},
    {"ogl_iTextureCompressionType", P | U}, {"ogl_iMaxBurstSize", P | U}, {"ogl_bGrabDepthBuffer", P | U},
    {"ogl_iFinish", P | U}, {"ogl_iTBufferEffect", P | U}, {"ogl_iTBufferSamples", P | U},
    {"ogl_bTruformLinearNormals", P | U}, {"ogl_bAlternateClipPlane", P | U}, {"d3d_bUseHardwareTnL", P | U},
    {"d3d_iMaxBurstSize", P | U}, {"d3d_iVertexBuffersSize", P | U}, {"d3d_iVertexRangeTreshold", P | U},
    {"d3d_bAlternateDepthReads", P | U}, {"d3d_bOptimizeVertexBuffers", P | U}, {"d3d_iFinish", P | U},
    {"gap_iUseTextureUnits", P | U}, {"gap_iTextureFiltering", P | U}, {"gap_iTextureAnisotropy", P | U},
    {"gap_fTextureLODBias", P | U}, {"gap_bAllowGrayTextures", P | U}, {"gap_bAllowSingleMipmap", P | U},
    {"gap_bOptimizeStateChanges", P | U}, {"gap_iOptimizeDepthReads", P | U}, {"gap_iOptimizeClipping", P | U},
    {"gap_iSwapInterval", P | U}, {"gap_iRefreshRate", P | U}, {"gap_iDithering", P | U},
    {"gap_bForceTruform", P | U}, {"gap_iTruformLevel", P | U}, {"gap_iDepthBits", P | U},
    {"gap_iStencilBits", P | U}, {"gfx_bRenderPredicted", U}, {"gfx_bRenderModels", U},
    {"mdl_bShowTriangles", U}, {"mdl_bCreateStrips", U}, {"mdl_bShowStrips", U}, {"mdl_fLODMul", P | U},
    {"mdl_fLODAdd", P | U}, {"mdl_iLODDisappear", P | U}, {"mdl_bRenderDetail", P | U},
    {"mdl_bRenderSpecular", P | U}, {"mdl_bRenderReflection", P | U}, {"mdl_bAllowOverbright", P | U},
    {"mdl_bFineQuality", P | U}, {"mdl_iShadowQuality", P | U}, {"tex_fNormalSize", P | U},
    {"mdl_bTruformWeapons", 0}, {"gfx_tmProbeDecay", P | U}, {"gfx_iProbeSize", P | U},
    {"gfx_bClearScreen", P | U}, {"gfx_bDisableMultiMonSupport", P | U}, {"gfx_bDisableWindowsKeys", P | U},
    {"gfx_bDecoratedText", P | U}, {"gfx_ctMonitors", U | C}, {"gfx_bMultiMonDisabled", U | C},
    {"tex_iNormalQuality", P | U}, {"tex_iAnimationQuality", P | U}, {"tex_iNormalSize", P | U},
    {"tex_iAnimationSize", P | U}, {"tex_iEffectSize", P | U}, {"tex_bFineEffect", P | U},
    {"tex_bFineFog", P | U}, {"tex_iFogSize", P | U}, {"tex_bCompressAlphaChannel", P | U},
    {"tex_bAlternateCompression", P | U}, {"tex_bDynamicMipmaps", P | U}, {"tex_iDithering", P | U},
    {"tex_iFiltering", P | U}, {"tex_iEffectFiltering", P | U}, {"tex_bProgressiveFilter", P | U},
    {"tex_bColorizeMipmaps", U}, {"shd_iStaticSize", P | U}, {"shd_iDynamicSize", P | U},
    {"shd_bFineQuality", P | U}, {"shd_iAllowDynamic", P | U}, {"shd_bDynamicMipmaps", P | U},
    {"shd_iFiltering", P | U}, {"shd_iDithering", P | U}, {"shd_tmFlushDelay", P | U},
    {"shd_fCacheSize", P | U}, {"shd_bCacheAll", P | U}, {"shd_bAllowFlats", P | U}, {"shd_iForceFlats", P},
    {"shd_bShowFlats", U}, {"shd_bColorize", U}, {"gfx_bRenderParticles", U}, {"gfx_bRenderFog", U},
    {"gfx_bRenderWorld", U}, {"gfx_iLensFlareQuality", P | U}, {"wld_bTextureLayers", P | U},
    {"wld_bRenderMirrors", P | U}, {"wld_fEdgeOffsetI", P | U}, {"wld_fEdgeAdjustK", P | U},
    {"wld_iDetailRemovingBias", P | U}, {"wld_bRenderEmptyBrushes", U}, {"wld_bRenderShadowMaps", U},
    {"wld_bRenderTextures", U}, {"wld_bRenderDetailPolygons", U}, {"wld_bShowTriangles", U},
    {"wld_bShowDetailTextures", U}, {"wed_bIgnoreTJunctions", U}, {"wed_bUseBaseForReplacement", P | U},
    {"tex_iHueShift", P | U}, {"tex_fSaturation", P | U}, {"shd_iHueShift", P | U}, {"shd_fSaturation", P | U},
    {"gfx_iHueShift", P | U}, {"gfx_fSaturation", P | U}, {"gfx_fBrightness", P | U}, {"gfx_fContrast", P | U},
    {"gfx_fGamma", P | U}, {"gfx_fBiasR", P | U}, {"gfx_fBiasG", P | U}, {"gfx_fBiasB", P | U},
    {"gfx_iLevels", P | U}, {"gfx_iStereo", P | U}, {"gfx_bStereoInvert", P | U}, {"gfx_iStereoOffset", P | U},
    {"gfx_fStereoSeparation", P | U}, {"sys_bHasTextureCompression", 0}, {"sys_bHasTextureAnisotropy", 0},
    {"sys_bHasAdjustableGamma", 0}, {"sys_bHasTextureLODBias", 0}, {"sys_bHasMultitexturing", 0},
    {"sys_bHas32bitTextures", 0}, {"sys_bHasSwapInterval", 0}, {"sys_bHasHardwareTnL", 0},
    {"sys_bHasTruform", 0}, {"sys_bHasCVAs", 0}, {"sys_bUsingOpenGL", 0}, {"sys_bUsingDirect3D", 0},
};

TEST_F(GfxLibraryTest, InitDeclaresTheCommandsAndSettingsInOrder)
{
  _bDedicatedServer = TRUE;   // no modes asked of SDL here
  // Removed first, so that finding the variable afterwards shows that Init set it and not the
  // environment the test was started from.
  unsetenv("FX_GLIDE_NO_SPLASH");
  // A value Init has to overwrite; the table of defaults below expects 1.
  gfx_ctMonitors = 7;
  _pGfx->Init();
  EXPECT_STREQ(getenv("FX_GLIDE_NO_SPLASH"), "1");
  EXPECT_EQ(Printed(), "\n");

  // The expected order of declaration starts with the eight commands, and the settings follow in
  // table order.
  std::vector<std::string> astrOrder = {
    "MonitorsOn", "MonitorsOff", "GAPInfo", "TexturesInfo", "UncacheShadows", "RecacheShadows",
    "RefreshTextures", "ReloadModels"};
  for (auto &s : _aSettings) {
    astrOrder.push_back(s.strName);
    // MdlPostFunc is declared in the middle of the settings, right after this one, and so ahead of
    // mdl_bFineQuality, which has a post function.
    if (std::string(s.strName) == "gap_iStencilBits") {
      astrOrder.push_back("MdlPostFunc");
    }
  }
  ASSERT_EQ(astrOrder.size(), 8u + 134u + 1u);
  INDEX iLast = -1;
  for (const std::string &strName : astrOrder) {
    CShellSymbol *pss = _pShell->GetSymbol(strName.c_str(), TRUE);
    // Stops the test on a missing symbol, as the pointer is used for the index lookup next.
    ASSERT_NE(pss, nullptr) << strName;
    const INDEX iSymbol = _pShell->sh_assSymbols.Index(pss);
    // The position in the shell's symbol array serves as the time of declaration. Strictly rising
    // positions prove the order while allowing other symbols in between.
    EXPECT_GT(iSymbol, iLast) << strName;
    iLast = iSymbol;
  }
  for (auto &s : _aSettings) {
    EXPECT_EQ(_pShell->GetSymbol(s.strName, TRUE)->ss_ulFlags, s.ulFlags) << s.strName;
  }
  EXPECT_EQ(_pShell->GetSymbol("UncacheShadows", TRUE)->ss_ulFlags, (ULONG)SSF_USER);
  EXPECT_NE(_pShell->GetSymbol("mdl_bFineQuality", TRUE)->ss_pPostFunc, nullptr);

  // A sample of the defaults, read back through the shell as text and converted, so that whole and
  // fractional settings share one comparison.
  struct { const char *strName; double dDefault; } aDefaults[] = {
    {"ogl_bUseCompiledVertexArrays", 101}, {"gap_iTextureFiltering", 21}, {"shd_fCacheSize", 8},
    {"gfx_iProbeSize", 256}, {"gfx_fStereoSeparation", 0.25}, {"wld_bTextureLayers", 111},
    {"gfx_ctMonitors", 1}, {"sys_bHasHardwareTnL", 1}, {"sys_bHasCVAs", 0}, {"d3d_iVertexBuffersSize", 1024},
  };
  for (auto &c : aDefaults) {
    const CTString strValue = _pShell->GetValue(c.strName);
    EXPECT_DOUBLE_EQ(atof(strValue.str_String), c.dDefault) << c.strName;
  }
  // the monitor count is the engine's to set
  _pShell->Execute("gfx_ctMonitors = 3;");
  EXPECT_EQ(gfx_ctMonitors, 1);
  // The counterpart of the refused assignment: a setting without the constant flag does take a new
  // value, so the refusal above is not just a shell that ignores assignments.
  _pShell->Execute("gap_iDepthBits = 24;");
  EXPECT_EQ(gap_iDepthBits, 24);
  gap_iDepthBits = 0;
}

// Every setting is the library's exported variable of its name, but for the device's abilities
// that only scripts read.
TEST_F(GfxLibraryTest, SettingsAreTheLibrarysExportedVariables)
{
  _bDedicatedServer = TRUE;
  _pGfx->Init();
  for (auto &s : _aSettings) {
    const std::string strName = s.strName;
    // Comparing the first eight characters picks out the whole sys_bHas family. Of the two
    // sys_bUsing settings just the OpenGL one is private; the Direct3D one must be found as an
    // export.
    const bool bPrivate = strName.compare(0, 8, "sys_bHas") == 0 || strName == "sys_bUsingOpenGL";
    // the program's copy where it has one, as the shell's symbol is bound to that
    void *pvExported = dlsym(RTLD_DEFAULT, s.strName);
    if (bPrivate) {
      EXPECT_EQ(pvExported, nullptr) << strName;
    } else {
      EXPECT_EQ(pvExported, _pShell->GetSymbol(s.strName, TRUE)->ss_pvValue) << strName;
    }
  }
}

// Modes as SDL reports them: the test decides how many there are and how deep each is.
std::vector<SDL_DisplayMode> _admOffered;
// Replaces SDL's count query. It ignores the display index, so any display offers the same list.
int OfferedCount(int) { return (int)_admOffered.size(); }
int OfferedMode(int, int iMode, SDL_DisplayMode *pdm)
{
  // A negative width marks an entry that fails. The output record is left untouched then, as the
  // caller must go by the return value.
  if (_admOffered[iMode].w < 0) {
    return -1;   // a mode SDL fails to describe
  }
  *pdm = _admOffered[iMode];
  return 0;
}
SDL_DisplayMode Mode(int iWidth, Uint32 ulFormat)
{
  // Builds a 4:3 mode at 60 Hz from its width, with the height cut to a whole number: 640 gives
  // 480, and 127 gives 95.
  SDL_DisplayMode dm = {ulFormat, iWidth, iWidth * 3 / 4, 60, nullptr};
  return dm;
}

TEST_F(GfxLibraryTest, InitAPIsKeepsTheFirst25ModesOfAtLeast16Bits)
{
  // RGB888 has 24 bits per pixel in 32-bit pixels; UYVY's format word reads as some other depth
  const struct { Uint32 ulFormat; INDEX iDepth; } aFormats[] = {
    {SDL_PIXELFORMAT_RGB888, DD_24BIT}, {SDL_PIXELFORMAT_ARGB8888, DD_32BIT}, {SDL_PIXELFORMAT_RGB24, DD_24BIT},
    {SDL_PIXELFORMAT_RGB565, DD_16BIT}, {SDL_PIXELFORMAT_UYVY, DD_DEFAULT}};
  // The list is shared by the tests, so modes left by an earlier one must go first.
  _admOffered.clear();
  for (int i = 0; i < 30; i++) {
    // The width encodes the index, 100 to 129, so a kept mode can be traced back to the offered
    // one; the formats repeat every five modes.
    _admOffered.push_back(Mode(100 + i, aFormats[i % 5].ulFormat));
  }
  _admOffered[1].w = -1;                                 // SDL cannot describe it
  _admOffered[3].format = SDL_PIXELFORMAT_INDEX8;        // too few bits
  // RGB555 has 15 bits per pixel, one below the limit, so this entry tests the edge that the 8-bit
  // one is far from.
  _admOffered[7].format = SDL_PIXELFORMAT_RGB555;
  _pSDL_GetNumDisplayModes = OfferedCount;
  _pSDL_GetDisplayMode = OfferedMode;
  _pGfx->InitAPIs();
  EXPECT_EQ(Printed(), "GfxLibrary: InitAPI\nGfxLibrary: OpenGL InitAPIs.\n");

  INDEX ctModes = -1;
  CDisplayMode *pdm = _pGfx->EnumDisplayModes(ctModes, GAT_OGL);
  // Of 30 offered modes three are unusable, which leaves 27 for 25 places. An assertion, since the
  // loop below reads that many records.
  ASSERT_EQ(ctModes, 25);
  ASSERT_NE(pdm, nullptr);
  // 27 usable modes: the first 25 of them, in order
  std::vector<int> aiKept;
  // Rebuilds the list of indices that should survive: 0, 2, 4, 5, 6, 8 and on. The 25th of them is
  // 27, so modes 28 and 29 are the ones cut off.
  for (int i = 0; i < 30; i++) {
    if (i != 1 && i != 3 && i != 7) {
      aiKept.push_back(i);
    }
  }
  for (INDEX i = 0; i < ctModes; i++) {
    const int iOffered = aiKept[i];
    EXPECT_EQ(pdm[i].dm_pixWidth, 100 + iOffered) << i;
    EXPECT_EQ(pdm[i].dm_pixHeight, (100 + iOffered) * 3 / 4) << i;
    EXPECT_EQ(pdm[i].dm_ddDepth, aFormats[iOffered % 5].iDepth) << i;
  }
  const CDisplayAdapter &da = _pGfx->gl_gaAPI[GAT_OGL].ga_adaAdapters[0];
  EXPECT_EQ(_pGfx->gl_gaAPI[GAT_OGL].ga_ctAdapters, 1);
  EXPECT_STREQ(da.da_strVendor.str_String, "unknown");
  EXPECT_STREQ(da.da_strRenderer.str_String, "Default ICD");
  EXPECT_STREQ(da.da_strVersion.str_String, "1.1+");
  EXPECT_EQ(da.da_iCurrentDisplayMode, -1);
}

TEST_F(GfxLibraryTest, ADedicatedServerListsNoModesAndPrintsNothing)
{
  // One good mode is on offer, so an empty list below can come from the dedicated server flag
  // alone.
  _admOffered = {Mode(640, SDL_PIXELFORMAT_ARGB8888)};
  _pSDL_GetNumDisplayModes = OfferedCount;
  _pSDL_GetDisplayMode = OfferedMode;
  _bDedicatedServer = TRUE;
  _pGfx->InitAPIs();
  EXPECT_EQ(Printed(), "");
  // Starts at a value no listing returns, so a count that was never written would show.
  INDEX ctModes = -1;
  _pGfx->EnumDisplayModes(ctModes, GAT_OGL);
  EXPECT_EQ(ctModes, 0);
  EXPECT_EQ(_pGfx->gl_gaAPI[GAT_OGL].ga_ctAdapters, 0);
  EXPECT_FALSE(CDS_SetMode(640, 480, DD_32BIT));
}

// Modes are listed only from records that exist, and only adapters with a record are set: an
// API in force and one of its adapters.
TEST_F(GfxLibraryTest, ModesAreListedOnlyFromRecordsThatExist)
{
  _admOffered = {Mode(640, SDL_PIXELFORMAT_ARGB8888), Mode(800, SDL_PIXELFORMAT_RGB565)};
  _pSDL_GetNumDisplayModes = OfferedCount;
  _pSDL_GetDisplayMode = OfferedMode;
  _pGfx->InitAPIs();
  // an adapter beyond the four records fails as a start that cannot be made, and is not kept
  for (INDEX iAdapter : {4, 7, -1}) {
    // The records have indices 0 to 3, so 4 is the first one past the end, and -1 checks the lower
    // side. A refused start must leave both the current adapter and the API as they were.
    EXPECT_FALSE(_pGfx->SetDisplayMode((GfxAPIType)1, iAdapter, 0, 0, DD_DEFAULT)) << iAdapter;
    EXPECT_EQ(_pGfx->gl_iCurrentAdapter, 0) << iAdapter;
    EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_NONE) << iAdapter;
  }
  // a start with another API keeps whatever adapter of the records the host named
  ASSERT_TRUE(_pGfx->SetDisplayMode((GfxAPIType)1, 3, 0, 0, DD_DEFAULT));
  // Adapter 3 has to be current before the cases below, since the first of them depends on which
  // record adapter 0 is taken to mean.
  ASSERT_EQ(_pGfx->gl_iCurrentAdapter, 3);
  // A listed record without modes gives a valid pointer and count 0, while a record that does not
  // exist gives a null pointer and count 0. Callers can tell the two apart by the pointer, not by
  // the count.
  struct { GfxAPIType eAPI; INDEX iAdapter; BOOL bListed; INDEX ctModes; } aCases[] = {
    {GAT_OGL, 0, TRUE, 0},        // adapter 0 stands for the current one, 3: a record never filled
    {GAT_OGL, 4, FALSE, 0}, {GAT_OGL, -1, FALSE, 0},
    {GAT_OGL, 1, TRUE, 0},        // a record, never filled
    {GAT_CURRENT, 1, FALSE, 0},   // no API in force
  };
  for (auto &c : aCases) {
    INDEX ctModes = -1;
    const CDisplayMode *pdm = _pGfx->EnumDisplayModes(ctModes, c.eAPI, c.iAdapter);
    EXPECT_EQ(pdm != nullptr, c.bListed) << c.eAPI << "/" << c.iAdapter;
    EXPECT_EQ(ctModes, c.ctModes) << c.eAPI << "/" << c.iAdapter;
  }
  // The reset brings the default adapter back to the filled record, so the same query that gave 0
  // modes with adapter 3 now gives both offered ones.
  ASSERT_TRUE(_pGfx->ResetDisplayMode(GAT_NONE));
  INDEX ctModes = -1;
  const CDisplayMode *pdm = _pGfx->EnumDisplayModes(ctModes, GAT_OGL);
  ASSERT_EQ(ctModes, 2);
  EXPECT_EQ(pdm[1].dm_pixWidth, 800);
}

// A start that cannot be made returns FALSE and leaves the library with no API: full screen on
// a dedicated server, and OpenGL without a display to load it for.
TEST_F(GfxLibraryTest, AFailedStartLeavesNoAPI)
{
  con_bNoWarnings = 1;
  // The first start asks for a full-screen size on a dedicated server and is turned down before
  // any message. The second asks for a window, 0 x 0, and gets as far as loading OpenGL.
  struct { BOOL bDedicated; INDEX pixWidth, pixHeight; const char *strPrinted; } aCases[] = {
    {TRUE, 640, 480, ""},
    {FALSE, 0, 0, "Multimonitor is not supported on this platform.\nFailed to load OpenGL API: "},
  };
  for (auto &c : aCases) {
    _bDedicatedServer = c.bDedicated;
    // Two flags go in to show which survive a failed start: the gamma ability is kept and the
    // full-screen state is dropped.
    _pGfx->gl_ulFlags = GLF_ADJUSTABLEGAMMA | GLF_FULLSCREEN;
    con_strCapture = "";
    EXPECT_FALSE(_pGfx->SetDisplayMode(GAT_OGL, 0, c.pixWidth, c.pixHeight, DD_32BIT)) << c.pixWidth;
    // Searching backwards from position 0 tests for a prefix. What follows the colon in the load
    // message is not fixed, so it is not compared.
    EXPECT_EQ(Printed().rfind(c.strPrinted, 0), 0u) << Printed();
    EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_NONE) << c.pixWidth;
    EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA) << c.pixWidth;
    EXPECT_EQ(_pGfx->gl_dmCurrentDisplayMode.dm_pixWidth, 0) << c.pixWidth;
  }
  con_bNoWarnings = 0;
}

// The drawing table: each pointer by its name, and read as a pointer to a pointer.
struct DrawingTableEntry {
  std::string strName;
  // The address of the table's pointer itself, not of the function it points to, so writing
  // through it redirects later calls. The common type lets one loop handle pointers of differing
  // signatures.
  void **ppv;
};
// Takes the text and the address from the same token, so the name shown in a failure and compared
// with the library's symbols cannot drift from the pointer.
#define GFX_ENTRY(name) DrawingTableEntry{#name, reinterpret_cast<void **>(&name)}
const std::vector<DrawingTableEntry> _ateDrawingTable = {
    GFX_ENTRY(gfxEnableDepthWrite), GFX_ENTRY(gfxEnableDepthBias), GFX_ENTRY(gfxEnableDepthTest),
    GFX_ENTRY(gfxEnableAlphaTest), GFX_ENTRY(gfxEnableBlend), GFX_ENTRY(gfxEnableDither), GFX_ENTRY(gfxEnableTexture),
    GFX_ENTRY(gfxEnableClipping), GFX_ENTRY(gfxEnableClipPlane), GFX_ENTRY(gfxDisableDepthWrite),
    GFX_ENTRY(gfxDisableDepthBias), GFX_ENTRY(gfxDisableDepthTest), GFX_ENTRY(gfxDisableAlphaTest),
    GFX_ENTRY(gfxDisableBlend), GFX_ENTRY(gfxDisableDither), GFX_ENTRY(gfxDisableTexture),
    GFX_ENTRY(gfxDisableClipping), GFX_ENTRY(gfxDisableClipPlane), GFX_ENTRY(gfxBlendFunc), GFX_ENTRY(gfxDepthFunc),
    GFX_ENTRY(gfxDepthRange), GFX_ENTRY(gfxCullFace), GFX_ENTRY(gfxFrontFace), GFX_ENTRY(gfxClipPlane),
    GFX_ENTRY(gfxSetOrtho), GFX_ENTRY(gfxSetFrustum), GFX_ENTRY(gfxSetTextureMatrix), GFX_ENTRY(gfxSetViewMatrix),
    GFX_ENTRY(gfxPolygonMode), GFX_ENTRY(gfxSetTextureWrapping), GFX_ENTRY(gfxSetTextureModulation),
    GFX_ENTRY(gfxGenerateTexture), GFX_ENTRY(gfxDeleteTexture), GFX_ENTRY(gfxSetVertexArray),
    GFX_ENTRY(gfxSetNormalArray), GFX_ENTRY(gfxSetTexCoordArray), GFX_ENTRY(gfxSetColorArray),
    GFX_ENTRY(gfxDrawElements), GFX_ENTRY(gfxSetConstantColor), GFX_ENTRY(gfxEnableColorArray),
    GFX_ENTRY(gfxDisableColorArray), GFX_ENTRY(gfxFinish), GFX_ENTRY(gfxLockArrays), GFX_ENTRY(gfxEnableTruform),
    GFX_ENTRY(gfxDisableTruform), GFX_ENTRY(gfxSetColorMask),
};
#undef GFX_ENTRY

// A stand-in for the drawing table's texture deletion that records the names it is given.
std::vector<ULONG> _aulDeleted;
// Matches the signature of the table's deletion call. It takes the name by reference and sets it
// to 0 after recording it, so a name deleted twice through the same variable would show up as a 0
// in the record.
void RecordDeletion(ULONG &ulName)
{
  _aulDeleted.push_back(ulName);
  ulName = 0;
}

TEST_F(GfxLibraryTest, WithoutAnAPIModesStartAndStopWithTheEmptyTable)
{
  // With no API in force the query for the current one returns no list, and it writes 0 over the
  // -1.
  INDEX ctModes = -1;
  EXPECT_EQ(_pGfx->EnumDisplayModes(ctModes), nullptr);
  EXPECT_EQ(ctModes, 0);

  _pGfx->gl_ulFlags = GLF_ADJUSTABLEGAMMA | GLF_CONTEXTREADY | GLF_FULLSCREEN;
  EXPECT_TRUE(_pGfx->ResetDisplayMode());
  EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_NONE);
  EXPECT_EQ(_pGfx->gl_iModeStamp, 1);
  // The reset drops the context and full-screen flags, keeps the gamma ability and asks for
  // initialisation at the next viewport. The stop further down takes that request away again.
  EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA | GLF_INITONNEXTVIEWPORT);
  EXPECT_EQ(Printed(), "");   // no multimonitor message without OpenGL

  // the stop points every one of the 46 pointers back at its empty function
  ASSERT_EQ(_ateDrawingTable.size(), 46u);
  std::vector<void *> apvEmpty;
  for (const DrawingTableEntry &te : _ateDrawingTable) {
    // Keeps the pointer the reset installed, to compare with after the stop. The recorder written
    // over it is just a recognisable wrong value: its signature does not fit most entries, so
    // nothing may call them before the stop.
    apvEmpty.push_back(*te.ppv);
    *te.ppv = reinterpret_cast<void *>(&RecordDeletion);
  }
  _pGfx->StopDisplayMode();
  for (size_t i = 0; i < _ateDrawingTable.size(); i++) {
    EXPECT_EQ(*_ateDrawingTable[i].ppv, apvEmpty[i]) << _ateDrawingTable[i].strName;
  }
  EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA);
  // the empty functions leave even their output arguments alone
  ULONG ulName = 5;
  gfxGenerateTexture(ulName);
  gfxDeleteTexture(ulName);
  EXPECT_EQ(ulName, 5u);
  // Nothing recorded means that neither the stop nor the two calls above went through the
  // overwritten pointers.
  EXPECT_TRUE(_aulDeleted.empty());
  EXPECT_TRUE(_bNeedPretouch);   // the shadow maps went with the mode
}

// The engine library's symbol table holds the drawing table's 46 pointers and no other pointer
// of the table's kind; the library's own device calls beside the table (dev...) are not in it.
TEST(DrawingTable, TheLibraryExportsTheTablesPointersAndNoOtherDeviceCall)
{
  // the library as loaded (the program holds copies of the pointers it uses, so an address of
  // one would name the program)
  void *pvLibrary = dlopen("libDrevna.so", RTLD_LAZY | RTLD_NOLOAD);
  // The library is looked up without loading it, so a null handle means that it is not loaded
  // under this name.
  ASSERT_NE(pvLibrary, nullptr);
  link_map *plm = NULL;
  ASSERT_EQ(dlinfo(pvLibrary, RTLD_DI_LINKMAP, &plm), 0);
  // Copied before the handle is closed, as the name belongs to the loader's record. Closing gives
  // back just the reference taken here.
  const std::string strLibrary = plm->l_name;
  dlclose(pvLibrary);
  // Lists the defined dynamic symbols with readable C++ names. The quotes keep a path with blanks
  // in one piece.
  std::istringstream issSymbols(CommandOutput("nm -D -C --defined-only '" + strLibrary + "'"));
  std::set<std::string> setPointers, setDeviceCalls;
  std::string strLine;
  while (std::getline(issSymbols, strLine)) {
    // "address type name"; the table's pointers are initialised data
    std::istringstream issLine(strLine);
    std::string strAddress, strType, strName;
    // The name is read to the end of the line because a readable C++ name can contain blanks.
    // Lines without all three parts are skipped.
    if (!(issLine >> strAddress >> strType) || !std::getline(issLine >> std::ws, strName)) {
      continue;
    }
    // The length test must come first, as it makes the fourth character exist. Asking for a
    // capital there keeps settings such as gfx_iHueShift, which share the prefix, out of the
    // comparison.
    const bool bNamed = strName.size() > 3 && std::isupper((unsigned char)strName[3]);
    // D and B are nm's letters for global data, initialised and zeroed. Functions with the same
    // prefix carry another letter and are passed over.
    if (bNamed && strName.compare(0, 3, "gfx") == 0 && (strType == "D" || strType == "B")) {
      setPointers.insert(strName);
    } else if (bNamed && strName.compare(0, 3, "dev") == 0) {
      setDeviceCalls.insert(strName);
    }
  }
  std::set<std::string> setTable;
  for (const DrawingTableEntry &te : _ateDrawingTable) {
    setTable.insert(te.strName);
  }
  // A set merges equal names, so 46 here also proves that the table has no entry twice.
  ASSERT_EQ(setTable.size(), 46u);
  // Comparing whole sets catches both directions: a table pointer the library does not export, and
  // an exported one the table does not list.
  EXPECT_EQ(setPointers, setTable);
  EXPECT_EQ(setDeviceCalls, std::set<std::string>());
}

TEST_F(GfxLibraryTest, EndingTheDriverForgetsEveryTexture)
{
  // The textures are saved to files and read back below, so their directory has to exist first.
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  // a stock of its own, the one the program made before given back afterwards
  CStock_CTextureData *pstkBefore = _pTextureStock;
  _pTextureStock = new CStock_CTextureData;
  std::vector<CTextureData *> aptd;
  for (const char *strName : {"Textures/A.tex", "Textures/B.tex"}) {
    // one white pixel
    CImageInfo ii;
    // One pixel of 32 bits takes 4 bytes. The block comes from the engine's allocator because the
    // image record takes it over as its picture.
    ii.Attach((UBYTE *)AllocMemory(4), 1, 1, 32);
    memset(ii.ii_pubPicture, 255, 4);
    CTextureData td;
    td.Create_t(&ii, 1024, 1, FALSE);
    td.Save_t(CTString(strName));
    // The local texture only makes the file. The one obtained here belongs to the stock, where the
    // driver's shutdown can find it.
    aptd.push_back(_pTextureStock->Obtain_t(CTString(strName)));
  }
  // The flat texture goes last and is not obtained from this stock, so it shows that the shutdown
  // handles it separately.
  aptd.push_back(_ptdFlat);
  // Two names per texture, the normal one and the probe: 10 and 11 for A, 12 and 13 for B, 14 and
  // 15 for the flat one. Distinct numbers let the record show the order of deletion.
  ULONG ulName = 10;
  for (CTextureData *ptd : aptd) {
    ptd->td_tpParams.tp_iFilter = 21;
    ptd->td_tpParams.tp_iAnisotropy = 4;
    ptd->td_tpParams.tp_bSingleMipmap = TRUE;
    ptd->td_tpParams.tp_eWrapU = GFX_WRAP_CLAMP;
    ptd->td_tpParams.tp_eWrapV = GFX_WRAP_REPEAT;
    ptd->td_tvLastBound = CTimerValue(99);
    ptd->td_ulName = ulName++;
    ptd->td_ulProbeName = ulName++;
  }
  _fog_ulTexture = 20;
  _haze_ulTexture = 21;
  // Any non-null value will do, as the pointer is never called; it is there to show that the
  // shutdown clears the OpenGL function pointers.
  pglClear = reinterpret_cast<std::remove_reference_t<decltype(pglClear)>>(&RecordDeletion);
  _aulDeleted.clear();
  gfxDeleteTexture = RecordDeletion;

  _pGfx->EndDriver_OGL();
  // The recorder is taken out and the empty table put back before any check, so that later
  // deletions do not reach the record.
  gfxDeleteTexture = NULL;
  GFX_SetFunctionPointers(GAT_NONE);
  // The expected order is the stock's textures with their probes, then fog and haze, and the flat
  // texture at the end.
  EXPECT_EQ(_aulDeleted, (std::vector<ULONG>{10, 11, 12, 13, 20, 21, 14, 15}));
  for (CTextureData *ptd : aptd) {
    const CTexParams &tp = ptd->td_tpParams;
    EXPECT_EQ(tp.tp_iFilter, 0);
    EXPECT_EQ(tp.tp_iAnisotropy, 0);
    EXPECT_EQ(tp.tp_eWrapU, 0);
    EXPECT_EQ(tp.tp_eWrapV, 0);
    // The single-mipmap mark is the one parameter of these that keeps its value; filter,
    // anisotropy and wrapping go back to 0, as does the time of the last binding.
    EXPECT_TRUE(tp.tp_bSingleMipmap);
    EXPECT_EQ(ptd->td_tvLastBound, CTimerValue(0));
  }
  EXPECT_EQ(pglClear, nullptr);
  // Just the first two were obtained from the stock, so just these are released. The flat texture
  // stays with the library.
  for (size_t i = 0; i < 2; i++) {
    _pTextureStock->Release(aptd[i]);
  }
  delete _pTextureStock;
  _pTextureStock = pstkBefore;
}

}  // namespace
