// Particle batches on the recording fake: what is culled, where the corners go, blending,
// sorting and the flush. Part of the raster test program.

#include "DrawPortTestSupport.h"
#include "FogTestSupport.h"
#include "../Math/ProjectionTestSupport.h"

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Particles_internal.h>
#include <Engine/Graphics/Texture.h>

#include <functional>

// This file's names, apart from those of the files compiled with it.
namespace particlecases {

using dptest::Colors;
using dptest::Positions;
using dptest::TexCoords;
using gltest::_fgl;

namespace {

// A system open on a 640 x 480 raster in a 90-degree view (a unit at distance d is 320 / d
// pixels), with a 128 x 64 texture.
class ParticleTest : public dptest::DrawPortTest {
protected:
  CViewPort *m_pvp = nullptr;
  CAnyProjection3D m_apr;
  CTextureObject m_to;

  void SetUp() override
  {
    dptest::DrawPortTest::SetUp();
    m_pvp = new CViewPort(640, 480, NULL);
    ASSERT_TRUE(m_pvp->vp_Raster.ra_dpMain.Lock());
    m_to.SetData_t(dptest::WriteTexture("Particle.tex", 128, 64, [](INDEX, INDEX) { return 0xFFFFFFFF; }));
    Particle_PrepareEntity(1.0f, FALSE, FALSE, NULL);
    m_apr = prtest::Perspective90(640, 480);
    Particle_PrepareSystem(&m_pvp->vp_Raster.ra_dpMain, m_apr);
    _fgl.calls.clear();
  }
  void TearDown() override
  {
    Particle_EndSystem(TRUE);
    _atexFogHaze.PopAll();
    m_pvp->vp_Raster.ra_dpMain.Unlock();
    delete m_pvp;
    dptest::DrawPortTest::TearDown();
  }
  INDEX Draws(void) const { return _fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"); }
};

TEST_F(ParticleTest, WhatCannotShowAddsNothing)
{
  struct Row {
    const char *strName;
    std::function<void()> funAdd;
    INDEX ctQuads;
  };
  const FLOAT3D vAhead(0, 0, -10);
  const Row aRows[] = {
    {"square of alpha 0", [&] { Particle_RenderSquare(vAhead, 1, 0, 0xFFFFFF00); }, 0},
    {"square of alpha 1", [&] { Particle_RenderSquare(vAhead, 1, 0, 0xFFFFFF01); }, 0},
    {"square of alpha 2", [&] { Particle_RenderSquare(vAhead, 1, 0, 0xFFFFFF02); }, 1},
    {"square without size", [&] { Particle_RenderSquare(vAhead, 0.00005f, 0, 0xFFFFFFFF); }, 0},
    // 320 x 0.1 / 100 = 0.32 pixels, then 0.64
    {"square under half a pixel", [&] { Particle_RenderSquare(FLOAT3D(0, 0, -100), 0.1f, 0, 0xFFFFFFFF); }, 0},
    {"square over half a pixel", [&] { Particle_RenderSquare(FLOAT3D(0, 0, -100), 0.2f, 0, 0xFFFFFFFF); }, 1},
    {"square behind the viewer", [&] { Particle_RenderSquare(FLOAT3D(0, 0, 10), 1, 0, 0xFFFFFFFF); }, 0},
    {"square beside the view", [&] { Particle_RenderSquare(FLOAT3D(30, 0, -10), 1, 0, 0xFFFFFFFF); }, 0},
    {"line with an end behind the near plane",
     [&] { Particle_RenderLine(FLOAT3D(0, 0, -0.4f), FLOAT3D(1, 0, -10), 1, 0xFFFFFFFF); }, 0},
    {"line under half a pixel at both ends",
     [&] { Particle_RenderLine(FLOAT3D(-5, 0, -100), FLOAT3D(5, 0, -110), 0.1f, 0xFFFFFFFF); }, 0},
    {"line wide enough at one end",
     [&] { Particle_RenderLine(FLOAT3D(-5, 0, -10), FLOAT3D(5, 0, -110), 0.1f, 0xFFFFFFFF); }, 1},
    {"line of alpha 1", [&] { Particle_RenderLine(FLOAT3D(-1, 0, -10), FLOAT3D(1, 0, -10), 1, 0xFFFFFF01); }, 0},
    {"line of negative width", [&] { Particle_RenderLine(FLOAT3D(-1, 0, -10), FLOAT3D(1, 0, -10), -1, 0xFFFFFFFF); }, 0},
    {"line along the view ray", [&] { Particle_RenderLine(FLOAT3D(1, 1, -10), FLOAT3D(2, 2, -20), 1, 0xFFFFFFFF); }, 0},
    {"quad of alpha 1",
     [&] { Particle_RenderQuad3D(FLOAT3D(-1, -1, -10), FLOAT3D(-1, 1, -10), FLOAT3D(1, 1, -10), FLOAT3D(1, -1, -10), 0x01); }, 0},
    {"quad behind the viewer",
     [&] { Particle_RenderQuad3D(FLOAT3D(-1, -1, 10), FLOAT3D(-1, 1, 10), FLOAT3D(1, 1, 10), FLOAT3D(1, -1, 10), 0xFF); }, 0},
    {"quad ahead",
     [&] { Particle_RenderQuad3D(FLOAT3D(-1, -1, -10), FLOAT3D(-1, 1, -10), FLOAT3D(1, 1, -10), FLOAT3D(1, -1, -10), 0xFF); }, 1},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    Particle_PrepareTexture(&m_to, PBT_BLEND);
    row.funAdd();
    EXPECT_EQ(_avtxCommon.Count(), row.ctQuads * 4);
    EXPECT_EQ(_atexCommon.Count(), row.ctQuads * 4);
    EXPECT_EQ(_acolCommon.Count(), row.ctQuads * 4);
    Particle_Flush();
  }
}

// A texture object a level left empty draws nothing.
TEST_F(ParticleTest, AnEmptyTextureObjectDrawsNothing)
{
  CTextureObject toEmpty;
  Particle_PrepareTexture(&toEmpty, PBT_ALPHATEST);
  Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, 30, 0xFFFFFFFF);
  Particle_RenderLine(FLOAT3D(-1, 0, -10), FLOAT3D(1, 0, -10), 1, 0xFFFFFFFF);
  Particle_RenderQuad3D(FLOAT3D(-1, -1, -10), FLOAT3D(-1, 1, -10), FLOAT3D(1, 1, -10), FLOAT3D(1, -1, -10), 0xFF);
  Particle_Sort(FALSE);
  Particle_Flush();
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(_fgl.Count("glBindTexture"), 0);
}

// Sizes on the screen shrink with distance only in a perspective view: an isometric view
// keeps a small particle far away.
TEST_F(ParticleTest, AnIsometricViewKeepsSmallFarParticles)
{
  CIsometricProjection3D pr;
  pr.ipr_fZoomFactor = 2.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.Prepare();
  CAnyProjection3D apr;
  apr = pr;
  Particle_PrepareSystem(&m_pvp->vp_Raster.ra_dpMain, apr);
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_RenderSquare(FLOAT3D(0, 0, -1000), 1, 0, 0xFFFFFFFF);
  Particle_RenderLine(FLOAT3D(-1, 0, -1000), FLOAT3D(1, 0, -900), 1, 0xFFFFFFFF);
  EXPECT_EQ(_avtxCommon.Count(), 8);
  Particle_Flush();
}

TEST_F(ParticleTest, TheDeviceClipsOnlyBatchesThatCrossTheFrustum)
{
  // a 90-degree view: at distance 10 the edge is at x = 10
  struct Row {
    const char *strName;
    std::function<void()> funAdd;
    BOOL bClipping;
  };
  const Row aRows[] = {
    {"wholly inside", [] { Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, 0, 0xFFFFFFFF); }, FALSE},
    {"crossing the right side", [] { Particle_RenderSquare(FLOAT3D(9.5f, 0, -10), 1, 0, 0xFFFFFFFF); }, TRUE},
    // around (10, 0, -10) with radius 0.7 x 2
    {"a quad crossing the right side",
     [] { Particle_RenderQuad3D(FLOAT3D(8, -1, -10), FLOAT3D(8, 1, -10), FLOAT3D(12, 1, -10), FLOAT3D(12, -1, -10), 0xFF); },
     TRUE},
    {"a line, however far inside", [] { Particle_RenderLine(FLOAT3D(-1, 0, -10), FLOAT3D(1, 0, -10), 1, 0xFFFFFFFF); }, TRUE},
    {"wholly inside after a crossing batch", [] { Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, 0, 0xFFFFFFFF); }, FALSE},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    Particle_PrepareTexture(&m_to, PBT_ADD);
    row.funAdd();
    ASSERT_EQ(_avtxCommon.Count(), 4);
    Particle_Flush();
    EXPECT_EQ(GFX_bClipping, row.bClipping);
  }
  Particle_EndSystem(FALSE);
  EXPECT_TRUE(GFX_bClipping);
}

TEST_F(ParticleTest, SquaresFaceTheViewerUprightOrTurnedByTheTables)
{
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  // a cell of 32 x 32 in column 1 of a 128 x 64 texture
  Particle_SetTexturePart(32, 32, 1, 0);
  _slTexSaturation = 0;
  Particle_RenderSquare(FLOAT3D(1, 2, -10), 1, 0, 0xFF0000FF, 2.0f);
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{0, 0, -10}, {0, 4, -10}, {2, 4, -10}, {2, 0, -10}}));
  // the first corner, bottom left in view space, shows the cell's bottom left
  EXPECT_EQ(TexCoords(), (std::vector<std::vector<double>>{{0.25, 0.5}, {0.25, 0}, {0.5, 0}, {0.5, 0.5}}));
  // grey = (g × 152 + r × 72 + b × 32) >> 8
  EXPECT_EQ(Colors(), std::vector<ULONG>(4, 0x474747FF));
  Particle_Flush();

  // 90 degrees is step 64: sine 1, cosine 0 (the tables hold them negated); radius 1 and
  // half-height 2 trade places at the second and fourth corners
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, 90.0f, 0xFFFFFFFF, 2.0f);
  const std::vector<std::vector<double>> aadTurned = {{2, 1, -10}, {-1, 2, -10}, {-2, -1, -10}, {1, -2, -10}};
  const auto aadPositions = Positions();
  ASSERT_EQ(aadPositions.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    for (size_t j = 0; j < 3; j++) {
      EXPECT_NEAR(aadPositions[i][j], aadTurned[i][j], 1e-5) << i << " " << j;
    }
  }
  Particle_Flush();
  // a negative angle wraps round the table: -90 degrees is step 192
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, -90.0f, 0xFFFFFFFF, 2.0f);
  EXPECT_NEAR(_avtxCommon[0].x, -2, 1e-5);
  EXPECT_NEAR(_avtxCommon[0].y, -1, 1e-5);
  Particle_Flush();
}

TEST_F(ParticleTest, ALineIsAQuadAsWideAsAskedAcrossItsScreenDirection)
{
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_SetTexturePart(128, 64, 0, 0);
  // on the screen plane the ends are x/z = 0.1 and -0.1 apart: the offset is all in y
  Particle_RenderLine(FLOAT3D(-1, 0, -10), FLOAT3D(1, 0, -10), 0.5f, 0x00FF00FF);
  EXPECT_EQ(Positions(),
            (std::vector<std::vector<double>>{{-1, 0.5, -10}, {1, 0.5, -10}, {1, -0.5, -10}, {-1, -0.5, -10}}));
  EXPECT_EQ(TexCoords(), (std::vector<std::vector<double>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  Particle_Flush();
}

TEST_F(ParticleTest, EachBlendTypeSetsItsState)
{
  struct Row {
    ParticleBlendType pbt;
    BOOL bDepthWrite, bAlphaTest, bBlending;
    GfxBlend eSrc, eDst;
  };
  const Row aRows[] = {
    {PBT_BLEND, FALSE, FALSE, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA},
    {PBT_ADD, FALSE, FALSE, TRUE, GFX_ONE, GFX_ONE},
    {PBT_DARKEN, FALSE, FALSE, TRUE, GFX_ZERO, GFX_ONE_MINUS_SRC_COLOR},
    {PBT_ADDALPHA, FALSE, FALSE, TRUE, GFX_SRC_ALPHA, GFX_ONE},
    {PBT_FLEX, FALSE, FALSE, TRUE, GFX_ONE, GFX_ONE_MINUS_SRC_ALPHA},
    {PBT_ALPHATEST, TRUE, TRUE, FALSE, GFX_ONE, GFX_ONE_MINUS_SRC_ALPHA},   // the function stays
    {(ParticleBlendType)6, TRUE, TRUE, FALSE, GFX_ONE, GFX_ONE_MINUS_SRC_ALPHA}, // nothing changes
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE((int)row.pbt);
    Particle_PrepareTexture(&m_to, row.pbt);
    EXPECT_EQ(GFX_bDepthWrite, row.bDepthWrite);
    EXPECT_EQ(GFX_bAlphaTest, row.bAlphaTest);
    EXPECT_EQ(GFX_bBlending, row.bBlending);
    EXPECT_EQ(GFX_eBlendSrc, row.eSrc);
    EXPECT_EQ(GFX_eBlendDst, row.eDst);
    Particle_Flush();
  }
}

// Squares at depths -30, -10 and -20, coloured by their order of adding; quads whose first
// vertex lies nearer than their middle.
TEST_F(ParticleTest, SortingPutsTheNearestQuadFirst)
{
  auto Reds = [] {
    std::vector<ULONG> aul;
    for (INDEX i = 0; i < _acolCommon.Count(); i += 4) {
      aul.push_back(_acolCommon[i].r);
    }
    return aul;
  };
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_RenderSquare(FLOAT3D(0, 0, -30), 1, 0, 0x010000FF);
  Particle_RenderSquare(FLOAT3D(0, 0, -10), 1, 0, 0x020000FF);
  Particle_RenderSquare(FLOAT3D(0, 0, -20), 1, 0, 0x030000FF);
  Particle_RenderSquare(FLOAT3D(0, 0, -40), 1, 0, 0x040000FF);
  Particle_RenderSquare(FLOAT3D(0, 0, -5), 1, 0, 0x050000FF);
  Particle_Sort(FALSE);
  EXPECT_EQ(Reds(), (std::vector<ULONG>{5, 2, 3, 1, 4}));
  for (INDEX i = 0; i < _avtxCommon.Count(); i++) {
    EXPECT_EQ(_avtxCommon[i].z, _avtxCommon[i / 4 * 4].z) << "vertices move as whole quads";
  }
  Particle_Flush();

  // the first vertex of quad 1 is nearest, the middle of quad 2
  Particle_PrepareTexture(&m_to, PBT_BLEND);
  Particle_RenderQuad3D(FLOAT3D(-1, -1, -4), FLOAT3D(-1, 1, -30), FLOAT3D(1, 1, -30), FLOAT3D(1, -1, -30), 0x010000FF);
  Particle_RenderQuad3D(FLOAT3D(-1, -1, -8), FLOAT3D(-1, 1, -8), FLOAT3D(1, 1, -8), FLOAT3D(1, -1, -8), 0x020000FF);
  Particle_Sort(FALSE);
  EXPECT_EQ(Reds(), (std::vector<ULONG>{1, 2}));
  Particle_Sort(TRUE);
  EXPECT_EQ(Reds(), (std::vector<ULONG>{2, 1}));
  Particle_Flush();
}

TEST_F(ParticleTest, AFlushDrawsTheBatchOnceCountsItAndEmptiesTheArrays)
{
  const FLOAT fParticles = _sfStats.sfm_aCounters[CStatForm::SCI_PARTICLES].stc_fCount;
  const INDEX ctTriangles = _pGfx->gl_ctParticleTriangles;
  Particle_PrepareTexture(&m_to, PBT_ADD);
  for (INDEX i = 0; i < 5; i++) {
    Particle_RenderSquare(FLOAT3D((FLOAT)i, 0, -10), 0.5f, 0, 0xFFFFFFFF);
  }
  Particle_Flush();
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_PARTICLES].stc_fCount, fParticles + 5);
  EXPECT_EQ(_pGfx->gl_ctParticleTriangles, ctTriangles + 10);
  EXPECT_EQ(Draws(), 1);
  EXPECT_EQ(_avtxCommon.Count() + _atexCommon.Count() + _acolCommon.Count() + _aiCommonElements.Count(), 0);
  EXPECT_EQ(_atexFogHaze.Count(), 0);
}

// Haze from distance 0 to 100 in 32 texels, opaque in every texel but the first: beyond it a
// particle keeps 255 - ((255 x 255 x alpha) >> 16) of its light, 128 with the haze colour's
// alpha 0x80 and 2 with 0xFF. At distance 1 it lies at 82/256 of the way from texel 0 to
// texel 1 (32 x 0.01 x 255.4999 rounded) and keeps 255 - ((255 x 82 x alpha) >> 16): 215 with
// alpha 0x80, 174 with 0xFF.
class HazeParticleTest : public ParticleTest {
protected:
  void StartHazeOfAlpha(UBYTE ubAlpha)
  {
    CHazeParameters hp;
    hp.hp_ulFlags = 0;
    hp.hp_fNear = 0;
    hp.hp_fFar = 100;
    hp.hp_iSize = 32;
    hp.hp_colHaze = 0x20406000 | ubAlpha;
    hp.hp_iAttenuation = AT_LINEAR;
    hp.hp_fDensity = 1;
    FLOATmatrix3D m;
    StartHaze(hp, FLOAT3D(0, 0, 0), m.Identity());
    Particle_PrepareEntity(1.0f, FALSE, TRUE, NULL);
  }
  // A fog layer 10 deep around the viewer's height, 100 far, thin enough to keep particles.
  void StartThinFog(void)
  {
    CFogParameters fp = fogtest::Layer(AT_EXP, FG_CONSTANT, 0.01f, 0.0f);
    FLOATmatrix3D m;
    StartFog(fp, FLOAT3D(0, 0, 0), m.Identity());
    Particle_PrepareEntity(1.0f, TRUE, _Particle_bHasHaze, NULL);
  }
  void TearDown() override
  {
    StopFog();
    StopHaze();
    ParticleTest::TearDown();
  }
  // What the last draw drew: the flush empties the arrays but keeps their storage.
  static GFXColor DrawnColor(INDEX i) { return _acolCommon.sa_pElements[i]; }
  static GFXTexCoord DrawnTexCoord(INDEX i) { return _atexCommon.sa_pElements[i]; }
};

TEST_F(HazeParticleTest, HazeThinsOrDarkensAsTheBlendTypeAsks)
{
  StartHazeOfAlpha(0x80);
  struct Row {
    ParticleBlendType pbt;
    std::vector<ULONG> aulColors;
  };
  // light 128 of 255: a byte b becomes (b x 128 x 0x10201) >> 24
  const Row aRows[] = {
    {PBT_BLEND, std::vector<ULONG>(4, 0xFF804080)},
    {PBT_ADDALPHA, std::vector<ULONG>(4, 0xFF804080)},
    {PBT_ADD, std::vector<ULONG>(4, 0x804020FF)},
    {PBT_DARKEN, std::vector<ULONG>(4, 0x804020FF)},
    {PBT_FLEX, std::vector<ULONG>(4, 0xFF8040FF)},
    {PBT_ALPHATEST, std::vector<ULONG>(4, 0xFF8040FF)},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE((int)row.pbt);
    Particle_PrepareTexture(&m_to, row.pbt);
    Particle_RenderSquare(FLOAT3D(0, 0, -50), 1, 0, 0xFF8040FF);
    EXPECT_EQ(Colors(), row.aulColors);
    Particle_Flush();
  }
  // each end of a line has its own haze: light 215 near, 128 far
  Particle_PrepareTexture(&m_to, PBT_ADD);
  Particle_RenderLine(FLOAT3D(-1, 0, -1), FLOAT3D(1, 0, -50), 0.1f, 0xFFFFFFFF);
  EXPECT_EQ(Colors(), (std::vector<ULONG>{0xD7D7D7FF, 0x808080FF, 0x808080FF, 0xD7D7D7FF}));
  Particle_Flush();
}

TEST_F(HazeParticleTest, WhatHazeLeavesUnderFourOfLightIsDropped)
{
  StartHazeOfAlpha(0xFF);
  for (ParticleBlendType pbt : {PBT_BLEND, PBT_ALPHATEST}) {
    SCOPED_TRACE((int)pbt);
    Particle_PrepareTexture(&m_to, pbt);
    Particle_RenderSquare(FLOAT3D(0, 0, -50), 1, 0, 0xFFFFFFFF);
    Particle_RenderQuad3D(FLOAT3D(-1, -1, -50), FLOAT3D(-1, 1, -50), FLOAT3D(1, 1, -60), FLOAT3D(1, -1, -60), 0xFF);
    EXPECT_EQ(_avtxCommon.Count(), 0);
    // near, light 174 is left
    Particle_RenderSquare(FLOAT3D(0, 0, -1), 0.1f, 0, 0xFFFFFFFF);
    // one end lit is enough for a line
    Particle_RenderLine(FLOAT3D(-1, 0, -1), FLOAT3D(1, 0, -50), 0.1f, 0xFFFFFFFF);
    EXPECT_EQ(_avtxCommon.Count(), 8);
    EXPECT_EQ(_atexFogHaze.Count(), pbt == PBT_ALPHATEST ? 12 : 4);
    Particle_Flush();
  }
}

// Opaque particles keep their colour and get a second pass of the haze texture in the haze
// colour over exactly their pixels; then the state is the opaque one again.
TEST_F(HazeParticleTest, OpaqueParticlesGetASecondPassInTheHazeColour)
{
  StartHazeOfAlpha(0x80);
  const INDEX ctTriangles = _pGfx->gl_ctParticleTriangles;
  Particle_PrepareTexture(&m_to, PBT_ALPHATEST);
  Particle_RenderSquare(FLOAT3D(0, 0, -50), 1, 0, 0xFF8040FF);
  Particle_RenderSquare(FLOAT3D(2, 0, -25), 1, 0, 0xFF8040FF);
  _fgl.calls.clear();
  Particle_Flush();
  EXPECT_EQ(_pGfx->gl_ctParticleTriangles, ctTriangles + 8);
  EXPECT_EQ(Draws(), 2);
  // the pass: the haze texture, blended by its alpha, where the depth is equal
  size_t iSecondDraw = 0, iDepthEqual = 0, iHazeBound = 0, iBlend = 0;
  for (size_t i = 0; i < _fgl.calls.size(); i++) {
    const gltest::GLCall &call = _fgl.calls[i];
    if (call.strName == "glDrawElements" || call.strName == "glDrawArrays") {
      iSecondDraw = i;
    } else if (call.strName == "glDepthFunc" && call.adArgs[0] == GL_EQUAL) {
      iDepthEqual = i;
    } else if (call.strName == "glBindTexture" && call.adArgs[1] == _haze_ulTexture) {
      iHazeBound = i;
    } else if (call.strName == "glBlendFunc" && call.adArgs == std::vector<double>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}) {
      iBlend = i;
    }
  }
  EXPECT_NE(iDepthEqual, 0u);
  EXPECT_LT(iDepthEqual, iSecondDraw);
  EXPECT_LT(iHazeBound, iSecondDraw);
  EXPECT_LT(iBlend, iSecondDraw);
  EXPECT_NE(iHazeBound, 0u);
  for (INDEX i = 0; i < 8; i++) {
    const GFXColor col = DrawnColor(i);
    EXPECT_EQ((ULONG)col.r << 24 | col.g << 16 | col.b << 8 | col.a, 0x20406080u) << i;
    // the haze coordinate of the particle's centre on all four corners
    EXPECT_FLOAT_EQ(DrawnTexCoord(i).u, i < 4 ? 0.5f : 0.25f) << i;
    EXPECT_EQ(DrawnTexCoord(i).v, 0.0f) << i;
  }
  EXPECT_TRUE(GFX_bAlphaTest);
  EXPECT_FALSE(GFX_bBlending);
  EXPECT_EQ(GFX_eDepthFunc, GFX_LESS_EQUAL);
  EXPECT_EQ(_avtxCommon.Count() + _atexCommon.Count() + _acolCommon.Count(), 0);
  EXPECT_EQ(_atexFogHaze.Count(), 0);
}

// With fog and haze both on the pass draws the haze, with the haze's coordinates; fog alone
// draws the fog. Sorting carries each particle's coordinates with it.
TEST_F(HazeParticleTest, ThePassDrawsHazeOverFogAndFollowsTheSort)
{
  StartHazeOfAlpha(0x80);
  StartThinFog();
  ASSERT_TRUE(_Particle_bHasHaze && _Particle_bHasFog);
  Particle_PrepareTexture(&m_to, PBT_ALPHATEST);
  Particle_RenderSquare(FLOAT3D(0, 0, -50), 1, 0, 0xFF8040FF);
  Particle_RenderSquare(FLOAT3D(2, 0, -25), 1, 0, 0xFF8040FF);
  Particle_Sort(FALSE);
  _fgl.calls.clear();
  Particle_Flush();
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_haze_ulTexture}), 1);
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_fog_ulTexture}), 0);
  EXPECT_EQ(DrawnColor(0).a, 0x80);
  // the nearer particle first, with its haze (the fog's v would be 0.5)
  EXPECT_FLOAT_EQ(DrawnTexCoord(0).u, 0.25f);
  EXPECT_EQ(DrawnTexCoord(0).v, 0.0f);
  EXPECT_FLOAT_EQ(DrawnTexCoord(4).u, 0.5f);

  // fog alone: u is the distance over 100, v the height from the table's top over 20
  StopHaze();
  Particle_PrepareEntity(1.0f, TRUE, FALSE, NULL);
  Particle_PrepareTexture(&m_to, PBT_ALPHATEST);
  Particle_RenderSquare(FLOAT3D(0, 4, -50), 1, 0, 0xFF8040FF);
  _fgl.calls.clear();
  Particle_Flush();
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_fog_ulTexture}), 1);
  EXPECT_EQ(DrawnColor(0).r, 0x80);
  EXPECT_FLOAT_EQ(DrawnTexCoord(0).u, 0.5f);
  EXPECT_FLOAT_EQ(DrawnTexCoord(0).v, 0.3f);
}

} // namespace

}  // namespace particlecases
