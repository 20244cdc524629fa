// Fog and haze tables on the recording fake: when they start, their sizes, every row against a
// recomputation of the formulas in double precision, the range in which fog can be seen, the
// texture coordinates the globals give, and the uploads that keep or replace the texture.

#include "FogTestSupport.h"
#include "GLTestSupport.h"

#include <Engine/Graphics/Fog.h>
#include <Engine/Network/Network.h>

#include <cmath>
#include <string>
#include <vector>

using gltest::_fgl;

namespace {

class FogTables : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
  }
  void TearDown() override
  {
    StopFog();
    StopHaze();
    gfx_bRenderFog = 1;
    tex_iFogSize = 7;
    tex_bFineFog = 1;
    gap_bAllowGrayTextures = 1;
    _bMultiPlayer = FALSE;
    gltest::FakeGLTest::TearDown();
  }
};

using fogtest::Layer;

FLOATmatrix3D Identity(void)
{
  FLOATmatrix3D m;
  return m.Identity();
}

void StartFogAt(CFogParameters fp, FLOAT fViewerHeight)
{
  StartFog(fp, FLOAT3D(3, fViewerHeight, -4), Identity());
}

// The table as the formulas give it, worked out independently: the powers in closed form.
std::vector<int> ExpectedFog(const CFogParameters &fp, double e, int L, int H)
{
  std::vector<int> aiTable;
  auto Clamp01 = [](double d) { return std::isnan(d) ? 0.0 : std::fmin(std::fmax(d, 0.0), 1.0); };
  for (int j = 0; j < H; j++) {
    const double h = fp.fp_fTableTop + (double(j) / H) * (double(fp.fp_fTableBottom) - fp.fp_fTableTop);
    double lo = e - 0.001, hi = h + 0.001;
    if (h < e - 0.001) {
      lo = h, hi = e;
    } else if (h > e + 0.001) {
      lo = e, hi = h;
    }
    const double top = fp.fp_fFogTop, bottom = fp.fp_fFogBottom;
    double f = Clamp01(Clamp01((top - lo) / (hi - lo)) - Clamp01((bottom - lo) / (hi - lo)));
    auto g = [&](double x) { return (top - bottom - std::fmin(std::fmax(x - bottom, 0.0), top - bottom)) * fp.fp_fGraduation; };
    if (fp.fp_iGraduation == 1) {
      f *= Clamp01((g(lo) + g(hi)) / 2);
    } else if (fp.fp_iGraduation == 2) {
      double a = g(hi) - 0.001, b = g(lo) + 0.001;
      if (g(hi) - 0.001 > g(lo)) {
        a = g(lo), b = g(hi);
      } else if (g(lo) > g(hi) + 0.001) {
        a = g(hi), b = g(lo);
      }
      f *= Clamp01(1 + (std::exp(-b) - std::exp(-a)) / (b - a));
    }
    const double x = f * (double(fp.fp_fFar) / L) * fp.fp_fDensity;
    for (int k = 0; k < L; k++) {
      auto Round = [](double d) { return (int)std::fmin(std::fmax(std::floor(d + 0.5), 0.0), 255.0); };
      int iTexel = 0;
      if (fp.fp_iAttenuation == 0) {
        iTexel = Round(k * x * 255);
      } else if (fp.fp_iAttenuation == 1) {
        iTexel = 255 - Round(255 * std::pow(std::exp(-x), k));
      } else if (fp.fp_iAttenuation == 2) {
        iTexel = 255 - Round(255 * std::exp(-(k * x) * (k * x)));
      }
      aiTable.push_back(iTexel);
    }
  }
  return aiTable;
}

std::vector<int> FogTable(void)
{
  return std::vector<int>(_fog_pubTable, _fog_pubTable + _fog_pixSizeL * _fog_pixSizeH);
}

TEST_F(FogTables, FogStartsOnlyWhenRenderedOrInAGameOfSeveralPlayers)
{
  struct Case { BOOL bMultiPlayer; INDEX iRenderFog; BOOL bActive; } acases[] = {
    {FALSE, 0, FALSE}, {FALSE, 1, TRUE}, {TRUE, 0, TRUE},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << "multi-player " << c.bMultiPlayer << " render fog " << c.iRenderFog);
    StopFog();
    StopHaze();
    _fgl.calls.clear();
    _bMultiPlayer = c.bMultiPlayer;
    gfx_bRenderFog = c.iRenderFog;
    tex_iFogSize = 10;
    UBYTE *pubBefore = _fog_pubTable;
    CFogParameters fp = Layer();
    fp.fp_fFar = 1000.0f + c.iRenderFog;
    StartFogAt(fp, 0);
    CHazeParameters hp = {0, 100, 1000, 32, 0xFFFFFFFF, AT_EXP, 0.1f};
    StartHaze(hp, FLOAT3D(0, 0, 0), Identity());
    EXPECT_EQ(_fog_bActive, c.bActive);
    EXPECT_EQ(_haze_bActive, c.bActive);
    if (c.bActive) {
      EXPECT_EQ(gfx_bRenderFog, 1);
      EXPECT_EQ(_fog_fp.fp_fFar, fp.fp_fFar);
      EXPECT_EQ(tex_iFogSize, 8);   // clamped and stored back
    } else {
      EXPECT_TRUE(_fgl.calls.empty());
      EXPECT_EQ(_fog_pubTable, pubBefore);
      EXPECT_NE(_fog_fp.fp_fFar, fp.fp_fFar);
      EXPECT_EQ(tex_iFogSize, 10);
    }
  }
}

TEST_F(FogTables, TheFogSizeSettingCapsTheTableAndTinyTablesKeepAColumnAndTwoRows)
{
  struct Case { INDEX iFogSize, pixL, pixH, pixExpectedL, pixExpectedH, iStored; } acases[] = {
    {4, 32, 16, 16, 16, 4},
    {10, 32, 16, 32, 16, 8},
    {2, 32, 16, 16, 16, 4},
    {7, 1, 0, 1, 2, 7},
    {7, 1, 16, 1, 16, 7},
    {7, 0, 1, 1, 2, 7},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << "size " << c.iFogSize << ", " << c.pixL << " x " << c.pixH);
    tex_iFogSize = c.iFogSize;
    CFogParameters fp = Layer();
    fp.fp_iSizeDistance = c.pixL;
    fp.fp_iSizeHeight = c.pixH;
    StartFogAt(fp, 20);
    EXPECT_EQ(tex_iFogSize, c.iStored);
    EXPECT_EQ(_fog_pixSizeL, c.pixExpectedL);
    EXPECT_EQ(_fog_pixSizeH, c.pixExpectedH);
  }
}

TEST_F(FogTables, EveryAttenuationWithEveryGraduationMatchesTheFormulas)
{
  // from inside the fog, from above it and from below it
  for (FLOAT fViewer : {0.0f, 20.0f, -7.0f}) {
    for (INDEX iAttenuation = 0; iAttenuation <= 3; iAttenuation++) {
      for (INDEX iGraduation = 0; iGraduation <= 2; iGraduation++) {
        SCOPED_TRACE(testing::Message() << "viewer " << fViewer << " attenuation " << iAttenuation
                                        << " graduation " << iGraduation);
        CFogParameters fp = Layer(iAttenuation, iGraduation);
        StartFogAt(fp, fViewer);
        const std::vector<int> aiTable = FogTable();
        EXPECT_EQ(aiTable, ExpectedFog(fp, fViewer, 32, 16));
        // the linear attenuation starts from nothing, the others from 255 - 255
        for (INDEX j = 0; j < 16; j++) {
          EXPECT_EQ(aiTable[j * 32], 0);
        }
        // an unknown attenuation gives no fog at all
        if (iAttenuation == 3) {
          EXPECT_EQ(aiTable, std::vector<int>(32 * 16, 0));
        }
      }
    }
  }
}

TEST_F(FogTables, FogIsSeenBelowItsTopFromAboveAndAboveItsBottomFromBelow)
{
  // Seen from 20 m: rows 0 to 4 (heights 10 to 5) lie above the fog and are empty; row 5 at
  // 3.75 m crosses 1.25 of 16.25 m of fog, x = 0.0769 x 100/32 x 0.1 = 0.024, and its last
  // texel 255 - round(255 e^(-31 x 0.024)) = 134 shows, so the fog starts at (5 - 1) / 15.
  StartFogAt(Layer(), 20);
  const std::vector<int> aiFromAbove = FogTable();
  for (INDEX i = 0; i < 5 * 32; i++) {
    ASSERT_EQ(aiFromAbove[i], 0) << "texel " << i;
  }
  EXPECT_EQ(aiFromAbove[5 * 32 + 31], 134);
  EXPECT_FLOAT_EQ(_fog_fStart, 4.0f / 15);
  EXPECT_FLOAT_EQ(_fog_fEnd, 3e38f);

  // Seen from -20 m the top row crosses the whole fog; from the bottom up the rows at -8.75
  // to -5 m see none, and row 11 at -3.75 m crosses 1.25 m again: the fog ends at 12 / 15.
  StartFogAt(Layer(), -20);
  EXPECT_NE(FogTable()[31], 0);
  EXPECT_EQ(FogTable()[11 * 32 + 31], 134);
  EXPECT_EQ(FogTable()[12 * 32 + 31], 0);
  EXPECT_FLOAT_EQ(_fog_fStart, -3e38f);
  EXPECT_FLOAT_EQ(_fog_fEnd, 12.0f / 15);

  // a faint fog colour hides texels that its alpha scales to a byte
  CFogParameters fpFaint = Layer();
  fpFaint.fp_colFog = 0xFFFFFF01;
  StartFogAt(fpFaint, 20);
  EXPECT_FLOAT_EQ(_fog_fStart, 1.0f);
}

TEST_F(FogTables, TheGlobalsMapAPointToItsDistanceAndHeightInTheTable)
{
  // a viewer 30 m up looking straight down (view rows: x, -z, y of the world)
  FLOATmatrix3D mLookDown;
  mLookDown(1, 1) = 1;
  mLookDown(2, 3) = -1;
  mLookDown(3, 2) = 1;
  const FLOAT3D vViewer(2, 30, 1);
  CFogParameters fp = Layer();
  StartFog(fp, vViewer, mLookDown);
  const FLOAT3D vPoint(2, 7, 1);   // 23 m ahead of the viewer, 7 m high
  const FLOAT3D vView = mLookDown * (vPoint - vViewer);
  const FLOAT fU = ((vPoint - vViewer) % _fog_vViewDirAbs) * _fog_fMulZ;
  const FLOAT fV = (vView % _fog_vHDirView + _fog_fAddH) * _fog_fMulH;
  EXPECT_FLOAT_EQ(fU, 23.0f / 100);
  EXPECT_FLOAT_EQ(fV, (10.0f - 7) / 20);
  EXPECT_FLOAT_EQ(_fog_fViewerH, -30.0f);
  EXPECT_EQ(_fog_vHDirAbs, FLOAT3D(0, -1, 0));
  EXPECT_EQ(_fog_ulAlpha, 0xFFu);

  CHazeParameters hp = {0, 100, 1000, 32, 0xFFFFFF80, AT_EXP, 0.1f};
  StartHaze(hp, vViewer, mLookDown);
  EXPECT_EQ(_haze_vViewDirAbs, FLOAT3D(0, -1, 0));
  EXPECT_FLOAT_EQ((550 + _haze_fAdd) * _haze_fMul, 0.5f);
  EXPECT_EQ(_haze_ulAlpha, 0x80u);
}

TEST_F(FogTables, AStartOfTheSameSizeAndFormatReplacesOnlyThePixels)
{
  struct Step { const char *strName; INDEX pixL; INDEX iGray, iFine; const char *strUpload; ULONG TextureSettings::*pulFormat; } asteps[] = {
    {"first", 32, 1, 1, "glTexImage2D", &TextureSettings::ts_ulLA8},
    {"same", 32, 1, 1, "glTexSubImage2D", &TextureSettings::ts_ulLA8},
    {"new size", 16, 1, 1, "glTexImage2D", &TextureSettings::ts_ulLA8},
    {"colour", 16, 0, 1, "glTexImage2D", &TextureSettings::ts_ulRGBA8},
    {"same colour", 16, 0, 1, "glTexSubImage2D", &TextureSettings::ts_ulRGBA8},
    {"coarse", 16, 0, 0, "glTexImage2D", &TextureSettings::ts_ulRGBA4},
  };
  FLOAT fViewer = 0;
  for (const Step &s : asteps) {
    SCOPED_TRACE(s.strName);
    _fgl.calls.clear();
    gap_bAllowGrayTextures = s.iGray;
    tex_bFineFog = s.iFine;
    CFogParameters fp = Layer();
    fp.fp_iSizeDistance = s.pixL;
    StartFogAt(fp, fViewer += 1);   // new contents each time
    EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_fog_ulTexture}), 1);
    // one level only, of the whole table
    ASSERT_EQ(_fgl.Count("glTexImage2D") + _fgl.Count("glTexSubImage2D"), 1);
    ASSERT_EQ(_fgl.Count(s.strUpload), 1);
    const gltest::GLCall &call = *_fgl.Calls(s.strUpload)[0];
    const bool bSub = std::string(s.strUpload) == "glTexSubImage2D";
    EXPECT_EQ(call.adArgs[1], 0);
    EXPECT_EQ(call.adArgs[bSub ? 4 : 3], s.pixL);
    EXPECT_EQ(call.adArgs[bSub ? 5 : 4], 16);
    if (!bSub) {
      EXPECT_EQ(call.adArgs[2], TS.*s.pulFormat);
    }
    EXPECT_EQ(_fog_ulFormat, TS.*s.pulFormat);
    ASSERT_EQ(call.aulTexels.size(), (size_t)s.pixL * 16);
    for (size_t i = 0; i < call.aulTexels.size(); i++) {
      ASSERT_EQ(call.aulTexels[i], 0x00FFFFFFu | (ULONG)_fog_pubTable[i] << 24) << "texel " << i;
    }
  }
  // clamped at both edges, without mip maps
  EXPECT_EQ(_fog_tpLocal.tp_bSingleMipmap, TRUE);
  EXPECT_EQ(_fog_tpLocal.tp_eWrapU, GFX_WRAP_CLAMP);
  EXPECT_EQ(_fog_tpLocal.tp_eWrapV, GFX_WRAP_CLAMP);
}

TEST_F(FogTables, HazeGrowsWithDistanceAndIsSeenFromWhereItsScaledOpacityShows)
{
  struct Case { const char *strName; INDEX iAttenuation; FLOAT fDensity; COLOR col; FLOAT fStart; } acases[] = {
    // x = i/32 x 900 x 0.0001: texel 6 is the first of trunc(255 x) = 4, and 4 x 64 > 255
    {"linear", AT_LINEAR, 0.0001f, 0xFFFFFF40, 5.0f / 31},
    {"exponential", AT_EXP, 0.01f, 0xFFFFFFFF, 0.0f},
    {"exponential squared", AT_EXP2, 0.001f, 0xFFFFFFFF, -1},
    {"no density", AT_EXP, 0.0f, 0xFFFFFFFF, 1.0f},
    {"unknown", 7, 0.01f, 0xFFFFFFFF, 1.0f},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CHazeParameters hp = {0, 100, 1000, 32, c.col, c.iAttenuation, c.fDensity};
    StartHaze(hp, FLOAT3D(0, 0, 0), Identity());
    ASSERT_EQ(_haze_pixSize, 32);
    INDEX iFirstSeen = 32;
    for (INDEX i = 0; i < 32; i++) {
      const double x = (double(i) / 32) * 900.0 * c.fDensity;
      const double dOpacity = c.iAttenuation == 0 ? std::fmin(x, 1.0) : c.iAttenuation == 1 ? 1 - std::exp(-x)
                            : c.iAttenuation == 2 ? 1 - std::exp(-x * x) : 0.0;
      EXPECT_EQ(_haze_pubTable[i], (int)(dOpacity * 255)) << "texel " << i;
      if (i > 0 && iFirstSeen == 32 && _haze_pubTable[i] * (c.col & 0xFF) > 255) {
        iFirstSeen = i;
      }
    }
    EXPECT_FLOAT_EQ(_haze_fStart, c.fStart >= 0 ? c.fStart : (iFirstSeen - 1) / 31.0f);
  }
  // one row, uploaded like the fog's
  _fgl.calls.clear();
  CHazeParameters hp = {0, 100, 1000, 32, 0xFFFFFFFF, AT_EXP, 0.02f};
  StartHaze(hp, FLOAT3D(0, 0, 0), Identity());
  ASSERT_EQ(_fgl.Count("glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 32, 1}), 1);
  EXPECT_EQ(_fgl.Calls("glTexSubImage2D")[0]->aulTexels[31], 0x00FFFFFFu | (ULONG)_haze_pubTable[31] << 24);
}

} // namespace
