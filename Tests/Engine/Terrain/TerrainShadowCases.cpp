// Terrain shadow and shading maps lit by the test library's lights in a world: directional and
// point lights, the texels an update touches, the surface normals, the shading map and the
// shading colour under a model. Part of the terrain test program.

#include "TerrainTestSupport.h"
#include "../Light/ShadowTestSupport.h"

#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Terrain/TerrainRender.h>
#include <Engine/Terrain/TerrainShadows.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

const INDEX TERRAIN_SIZE = 33;             // a 32 x 32 shadow map, each texel 33/32 m
const FLOAT TEXEL_STEP = 33.0f / 32.0f;    // metres a texel steps on a terrain of 1 m cells

// A shadow-map texel of the first level as 0xRRGGBBAA.
ULONG TexelAt(CTerrain &tr, INDEX iX, INDEX iZ)
{
  const UBYTE *pub = (const UBYTE *)(tr.te_tdShadowMap.td_pulFrames + iX + iZ * tr.GetShadowMapWidth());
  return (ULONG)pub[0] << 24 | (ULONG)pub[1] << 16 | (ULONG)pub[2] << 8 | pub[3];
}

// Every texel of the first level set to one byte.
void FillTexels(CTerrain &tr, UBYTE ub)
{
  memset(tr.te_tdShadowMap.td_pulFrames, ub, tr.GetShadowMapWidth() * tr.GetShadowMapHeight() * sizeof(ULONG));
}

class TerrainShadowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    terraintest::InstallDefaultLayerTexture();
    mdl_bAllowOverbright = 0;
  }
  void TearDown() override
  {
    mdl_bAllowOverbright = m_bOverbright;
    _pGfx->gl_ctTextureUnits = m_ctTextureUnits;
    _ptrTerrain = NULL;
  }

  INDEX m_bOverbright = mdl_bAllowOverbright;
  INDEX m_ctTextureUnits = _pGfx != NULL ? _pGfx->gl_ctTextureUnits : 1;
  CWorld m_wo;
  // ends before the world, whose lights leave without relighting anything
  terraintest::EditorShadows m_es;
  CEntity *m_penTerrain = NULL;

  // The world's terrain entity at a placement: 33 x 33 vertices a metre apart, one metre a
  // height unit, its heights from the function.
  CTerrain &Terrain(std::function<UWORD(INDEX, INDEX)> fnHeight = nullptr, const CPlacement3D &pl = CPlacement3D())
  {
    m_penTerrain = roomtest::NewEntity(m_wo);
    m_penTerrain->InitAsTerrain();
    CTerrain &tr = *m_penTerrain->en_ptrTerrain;
    terraintest::MakeTerrain(tr, TERRAIN_SIZE, 8, fnHeight);
    m_penTerrain->SetPlacement(pl);
    return tr;
  }

  // A light of the test library; its other properties are set on its light source.
  CEntity *Light(const CPlacement3D &pl, ULONG ulFlags, COLOR colColor, FLOAT fHotSpot = 5.0f, FLOAT fFallOff = 10.0f)
  {
    CEntity *pen = shadowtest::NewLight(m_wo, pl.pl_vPosition, fFallOff, ulFlags, colColor);
    pen->GetLightSource()->ls_rHotSpot = fHotSpot;
    pen->SetPlacement(pl);
    return pen;
  }
};

/*----------------------------------------------------------------- directional lights */

// A flat terrain faces every directional light alike: each texel takes the same colour. The
// plain mode doubles the ambient and shifts by 7; overbright drawing (allowed, two texture
// units) clamps the ambient to 127 and shifts by 8.
TEST_F(TerrainShadowTest, DirectionalLightsLightEveryTexelAlike)
{
  CTerrain &tr = Terrain([](INDEX, INDEX) { return UWORD(7); });
  CEntity *pen = Light(CPlacement3D(FLOAT3D(0, 50, 0), ANGLE3D(0, -90, 0)), LSF_DIRECTIONAL, 0xFFFFFF00UL);
  CLightSource &ls = *pen->GetLightSource();
  const ANGLE3D aDown(0, -90, 0), aUp(0, 90, 0), aSlanted(0, -30, 0);
  const struct {
    const char *strCase;
    BOOL bOverbright;
    ANGLE3D aLight;
    COLOR colLight, colAmbient;
    ULONG ulTexel;
  } aCases[] = {
    {"white from straight above saturates", FALSE, aDown, 0xFFFFFF00UL, 0, 0xFFFFFFFFUL},
    {"facing away: the doubled ambient", FALSE, aUp, 0xFFFFFF00UL, 0x30201000UL, 0x604020FFUL},
    {"the doubled ambient saturates", FALSE, aUp, 0xFFFFFF00UL, 0x90402000UL, 0xFF8040FFUL},
    {"overbright, facing away: the ambient clamped", TRUE, aUp, 0xFFFFFF00UL, 0x90402000UL, 0x7F4020FFUL},
    // 128 x 255 >> 7 = 255, 64 x 255 >> 7 = 127, 32 x 255 >> 7 = 63
    {"plain: shifted by 7", FALSE, aDown, 0x80402000UL, 0, 0xFF7F3FFFUL},
    // 128 x 255 >> 8 = 127, 64 x 255 >> 8 = 63, 32 x 255 >> 8 = 31, plus the ambient 0x10
    {"overbright: shifted by 8", TRUE, aDown, 0x80402000UL, 0x10101000UL, 0x8F4F2FFFUL},
    // 60 degrees off the normal: 127 of 255, 64 x 127 >> 7 = 63
    {"slanted", FALSE, aSlanted, 0x40404000UL, 0, 0x3F3F3FFFUL},
  };
  for (const auto &c : aCases) {
    mdl_bAllowOverbright = c.bOverbright;
    _pGfx->gl_ctTextureUnits = 2;
    ls.ls_colColor = c.colLight;
    ls.ls_colAmbient = c.colAmbient;
    pen->SetPlacement(CPlacement3D(FLOAT3D(0, 50, 0), c.aLight));
    FillTexels(tr, 0x55);
    tr.UpdateShadowMap();
    const UWORD uwShade = (UWORD)(((c.ulTexel >> 27) & 31) << 10 | ((c.ulTexel >> 19) & 31) << 5 | ((c.ulTexel >> 11) & 31));
    INDEX ctWrong = 0;
    for (INDEX iZ = 0; iZ < tr.GetShadowMapHeight(); iZ++) {
      for (INDEX iX = 0; iX < tr.GetShadowMapWidth(); iX++) {
        ctWrong += TexelAt(tr, iX, iZ) != c.ulTexel;
      }
    }
    EXPECT_EQ(ctWrong, 0) << c.strCase;
    EXPECT_EQ(TexelAt(tr, 31, 31), c.ulTexel) << c.strCase;
    EXPECT_EQ(tr.te_puwShadingMap[0], uwShade) << c.strCase;
    EXPECT_EQ(tr.te_puwShadingMap[32 * 32 - 1], uwShade) << c.strCase;
  }
  // a single texture unit draws without overbright
  mdl_bAllowOverbright = 1;
  _pGfx->gl_ctTextureUnits = 1;
  ls.ls_colAmbient = 0x90402000UL;
  pen->SetPlacement(CPlacement3D(FLOAT3D(0, 50, 0), aUp));
  EXPECT_EQ(TexelAt(tr, 5, 5), 0xFF8040FFUL);
}

/*----------------------------------------------------------------- point lights */

// A light 2 m above texel (16, 12) of a terrain flat at 10 m, the terrain's entity moved: the
// texel below takes (c x 255) >> 8 of each channel c; the light fades out to its fall-off;
// texels beyond the square the fall-off spans stay as cleared.
TEST_F(TerrainShadowTest, PointLightsFadeFromTheirHotSpotToTheirFallOff)
{
  const FLOAT3D vTerrain(100, -3, -50);
  CTerrain &tr = Terrain([](INDEX, INDEX) { return UWORD(10); }, CPlacement3D(vTerrain, ANGLE3D(0, 0, 0)));
  const INDEX ctBefore = _ctShadowMapUpdates;
  const FLOAT3D vAbove = vTerrain + FLOAT3D(16 * TEXEL_STEP, 12, 12 * TEXEL_STEP);
  Light(CPlacement3D(vAbove, ANGLE3D(0, 0, 0)), 0, 0xFF804000UL, 5.0f, 10.0f);
  EXPECT_GE(_ctShadowMapUpdates, ctBefore + 1);
  tr.UpdateShadowMap();

  EXPECT_EQ(TexelAt(tr, 16, 12), 0xFE7F3FFFUL);
  // along the row the light weakens until nothing reaches
  ULONG ulLast = 0xFE;
  INDEX iDark = -1;
  for (INDEX iX = 17; iX < 32 && iDark < 0; iX++) {
    const ULONG ulRed = TexelAt(tr, iX, 12) >> 24;
    EXPECT_LE(ulRed, ulLast) << iX;
    ulLast = ulRed;
    if (ulRed == 0) {
      iDark = iX;
    }
  }
  // the fall-off (10 m) ends between texels 25 and 26: 9.5 m and 10.4 m from the light
  EXPECT_EQ(iDark, 26);
  EXPECT_GT(TexelAt(tr, 25, 12) >> 24, 0u);
  // the texels of the light's square get alpha, those beyond it keep the clear
  EXPECT_EQ(TexelAt(tr, 6, 12), 0x000000FFUL);
  EXPECT_EQ(TexelAt(tr, 5, 12), 0u);
  EXPECT_EQ(TexelAt(tr, 16, 31), 0u);
}

// With the hot spot as large as the fall-off or larger a texel is lit fully or not at all, and
// nothing reaches past the fall-off: within 4 m of a light 2 m above the ground every texel
// faces it by at least 60 degrees, half its light.
TEST_F(TerrainShadowTest, AHotSpotAsLargeAsTheFallOffLeavesNoHalfLight)
{
  CTerrain &tr = Terrain();
  const FLOAT3D vLight(16 * TEXEL_STEP, 2, 16 * TEXEL_STEP);
  CEntity *pen = Light(CPlacement3D(vLight, ANGLE3D(0, 0, 0)), 0, 0xFFFFFF00UL, 4.0f, 4.0f);
  for (FLOAT fHotSpot : {4.0f, 6.0f}) {
    pen->GetLightSource()->ls_rHotSpot = fHotSpot;
    tr.UpdateShadowMap();
    INDEX ctLit = 0;
    for (INDEX iZ = 0; iZ < 32; iZ++) {
      for (INDEX iX = 0; iX < 32; iX++) {
        const FLOAT fDistance = (FLOAT3D(iX * TEXEL_STEP, 0, iZ * TEXEL_STEP) - vLight).Length();
        const ULONG ulRed = TexelAt(tr, iX, iZ) >> 24;
        if (fDistance <= 4.0f) {
          EXPECT_GE(ulRed, 126u) << fHotSpot << ": " << iX << "," << iZ;
          ctLit++;
        } else {
          EXPECT_EQ(ulRed, 0u) << fHotSpot << ": " << iX << "," << iZ;
        }
      }
    }
    EXPECT_EQ(ctLit, 37) << fHotSpot;
  }
}

// Lights add up and saturate; the shading map takes the top five bits of every channel of its
// mip level.
TEST_F(TerrainShadowTest, LightsAddUpAndTheShadingMapFollows)
{
  CTerrain &tr = Terrain();
  CEntity *penSun = Light(CPlacement3D(FLOAT3D(0, 50, 0), ANGLE3D(0, 90, 0)), LSF_DIRECTIONAL, 0xFFFFFF00UL);
  penSun->GetLightSource()->ls_colAmbient = 0x08102000UL;
  Light(CPlacement3D(FLOAT3D(16 * TEXEL_STEP, 1, 16 * TEXEL_STEP), ANGLE3D(0, 0, 0)), 0, 0xFF404000UL, 3.0f, 6.0f);
  tr.UpdateShadowMap();
  // the doubled ambient (16, 32, 64) under the point light's (254, 63, 63)
  EXPECT_EQ(TexelAt(tr, 16, 16), 0xFF5F7FFFUL);
  EXPECT_EQ(TexelAt(tr, 0, 0), 0x102040FFUL);

  // the shading map is the second level at a shading shift of 1
  tr.SetShadowMapsSize(1, 1);
  ASSERT_EQ(tr.GetShadowMapWidth(), 64);
  ASSERT_EQ(tr.GetShadingMapWidth(), 32);
  tr.UpdateShadowMap();
  const UBYTE *pubLevel1 = (const UBYTE *)(tr.te_tdShadowMap.td_pulFrames + GetMipmapOffset(1, 64, 64));
  INDEX ctWrong = 0, ctLit = 0;
  for (INDEX i = 0; i < 32 * 32; i++) {
    const UBYTE *pub = pubLevel1 + 4 * i;
    ctWrong += tr.te_puwShadingMap[i] != ((pub[0] >> 3) << 10 | (pub[1] >> 3) << 5 | (pub[2] >> 3));
    ctLit += pub[0] > 0x10;
  }
  EXPECT_EQ(ctWrong, 0);
  EXPECT_GT(ctLit, 0);
  // the second level averages the first
  const INDEX iX = 30, iZ = 32;
  ULONG ulSum = 0;
  for (INDEX i = 0; i < 4; i++) {
    ulSum += TexelAt(tr, iX + (i & 1), iZ + (i >> 1)) >> 24;
  }
  EXPECT_NEAR(pubLevel1[4 * (iX / 2 + iZ / 2 * 32)], ulSum / 4.0, 1.0);
}

/*----------------------------------------------------------------- updates */

// An update clears and relights only the texels under its box, taken into the terrain's space
// through the terrain entity's placement; a box off the terrain changes nothing; only the
// point lights that reach the box count.
TEST_F(TerrainShadowTest, UpdatesTouchOnlyTheTexelsUnderTheirBox)
{
  const FLOAT3D vTerrain(40, 0, 10);
  CTerrain &tr = Terrain(nullptr, CPlacement3D(vTerrain, ANGLE3D(90, 0, 0)));
  FLOATmatrix3D mRotation = m_penTerrain->en_mRotation;
  auto Absolute = [&](const FLOAT3D &v) { return FLOAT3D(mRotation * v + vTerrain); };
  CEntity *penSun = Light(CPlacement3D(FLOAT3D(0, 50, 0), ANGLE3D(0, 90, 0)), LSF_DIRECTIONAL, 0xFFFFFF00UL);
  penSun->GetLightSource()->ls_colAmbient = 0x10101000UL;
  Light(CPlacement3D(Absolute(FLOAT3D(10 * TEXEL_STEP, 1, 20 * TEXEL_STEP)), ANGLE3D(0, 0, 0)), 0, 0xFFFFFF00UL, 1.0f, 2.0f);
  Light(CPlacement3D(Absolute(FLOAT3D(30, 1, 2)), ANGLE3D(0, 0, 0)), 0, 0xFFFFFF00UL, 1.0f, 2.0f);

  CEntity *penLit = roomtest::NewEntity(m_wo);
  CShadingInfo si;
  si.shi_penEntity = penLit;
  si.shi_ptrTerrain = &tr;
  const struct {
    const char *strCase;
    FLOATaabbox3D boxAbs;
    INDEX iLeft, iRight, iTop, iBottom;   // texels changed, right and bottom exclusive
    INDEX ctPointLights;
  } aCases[] = {
    // terrain x 9..11 over texels 8..10 (11 / (33/32) = 10.7), z 19..21 over 18..20
    {"a box on the terrain", FLOATaabbox3D(Absolute(FLOAT3D(10, 0, 20)), 1.0f), 8, 11, 18, 21, 1},
    {"a box off the terrain", FLOATaabbox3D(Absolute(FLOAT3D(-10, 0, 20)), 1.0f), 0, 0, 0, 0, 0},
    {"a box above the terrain", FLOATaabbox3D(Absolute(FLOAT3D(10, 5, 20)), 1.0f), 0, 0, 0, 0, 0},
  };
  for (const auto &c : aCases) {
    FillTexels(tr, 0x55);
    tr.te_lhShadingInfos.AddTail(si.shi_lnInShadingList);
    penLit->en_ulFlags |= ENF_SHADINGVALID;
    const INDEX ctBefore = _ctShadowMapUpdates;
    FLOATaabbox3D box = c.boxAbs;
    tr.UpdateShadowMap(&box, TRUE);
    EXPECT_EQ(_ctShadowMapUpdates - ctBefore, c.ctPointLights) << c.strCase;
    for (INDEX iZ = 0; iZ < 32; iZ++) {
      for (INDEX iX = 0; iX < 32; iX++) {
        const BOOL bInside = iX >= c.iLeft && iX < c.iRight && iZ >= c.iTop && iZ < c.iBottom;
        EXPECT_EQ(TexelAt(tr, iX, iZ) == 0x55555555UL, !bInside) << c.strCase << " " << iX << "," << iZ;
      }
    }
    const BOOL bUpdated = c.iRight > c.iLeft;
    EXPECT_EQ(si.shi_lnInShadingList.IsLinked(), !bUpdated) << c.strCase;
    EXPECT_EQ(si.shi_ptrTerrain == NULL, bUpdated) << c.strCase;
    EXPECT_EQ(penLit->en_ulFlags & ENF_SHADINGVALID, bUpdated ? 0u : ENF_SHADINGVALID) << c.strCase;
    if (si.shi_lnInShadingList.IsLinked()) {
      si.shi_lnInShadingList.Remove();
    }
    si.shi_ptrTerrain = &tr;
  }
  // the lights in the world's space light the texels under them in the terrain's
  FillTexels(tr, 0);
  tr.UpdateShadowMap();
  EXPECT_EQ(TexelAt(tr, 0, 0), 0x202020FFUL);
  EXPECT_EQ(TexelAt(tr, 10, 20), 0xFFFFFFFFUL);
  EXPECT_EQ(TexelAt(tr, 29, 2) >> 24, 0xFFu);
}

// Outside the world editor nothing is computed and nothing is kept for later; in the editor
// without live shadows the update waits under flag 0x10, which an update with them clears.
TEST_F(TerrainShadowTest, OnlyTheEditorComputesShadowMaps)
{
  CTerrain &tr = Terrain();
  Light(CPlacement3D(FLOAT3D(16, 1, 16), ANGLE3D(0, 0, 0)), 0, 0xFFFFFF00UL);
  const struct {
    BOOL bEditor;
    INDEX iShadows;
    BOOL bComputed, bPending;
  } aCases[] = {
    {FALSE, SHT_RECALCULATED, FALSE, FALSE},
    {TRUE, 1, FALSE, TRUE},
    {TRUE, 0, FALSE, TRUE},
    {TRUE, SHT_RECALCULATED, TRUE, FALSE},
  };
  for (const auto &c : aCases) {
    _bWorldEditorApp = c.bEditor;
    _wrpWorldRenderPrefs.wrp_shtShadows = c.iShadows;
    FillTexels(tr, 0x55);
    tr.te_ulFlags &= ~TR_UPDATE_SHADOWMAP;
    const INDEX ctBefore = _ctShadowMapUpdates;
    tr.UpdateShadowMap();
    EXPECT_EQ(TexelAt(tr, 0, 0) != 0x55555555UL, c.bComputed) << c.bEditor << " " << c.iShadows;
    EXPECT_EQ(_ctShadowMapUpdates - ctBefore, c.bComputed ? 1 : 0) << c.bEditor << " " << c.iShadows;
    EXPECT_EQ((tr.te_ulFlags & TR_UPDATE_SHADOWMAP) != 0, c.bPending) << c.bEditor << " " << c.iShadows;
  }
  // a rebuilt terrain in the editor relights at once, or keeps the update for later
  for (INDEX iShadows : {1, SHT_RECALCULATED}) {
    _wrpWorldRenderPrefs.wrp_shtShadows = iShadows;
    FillTexels(tr, 0x55);
    tr.ReBuildTerrain(FALSE);
    EXPECT_EQ(TexelAt(tr, 0, 0) != 0x55555555UL, iShadows == SHT_RECALCULATED) << iShadows;
    EXPECT_EQ((tr.te_ulFlags & TR_UPDATE_SHADOWMAP) != 0, iShadows != SHT_RECALCULATED) << iShadows;
  }
}

/*----------------------------------------------------------------- normals */

// Normals of 1 m cells at height-map positions: the unit normal pointing up, and the surface
// point with heights interpolated along x, then z.
TEST_F(TerrainShadowTest, NormalsPointUpFromTheSurface)
{
  const FLOAT fS = std::sqrt(0.5f);
  const struct {
    const char *strCase;
    std::function<UWORD(INDEX, INDEX)> fnHeight;
    FLOAT fX, fZ;
    FLOAT3D vNormal;
    FLOAT fSurfaceY;
  } aCases[] = {
    {"flat", [](INDEX, INDEX) { return UWORD(3); }, 5.25f, 7.5f, FLOAT3D(0, 1, 0), 3.0f},
    {"rising along x", [](INDEX x, INDEX) { return UWORD(x); }, 5.25f, 7.5f, FLOAT3D(-fS, fS, 0), 5.25f},
    {"rising along z", [](INDEX, INDEX z) { return UWORD(z); }, 5.25f, 7.5f, FLOAT3D(0, fS, -fS), 7.5f},
    {"falling along z", [](INDEX, INDEX z) { return UWORD(40 - z); }, 5.25f, 7.5f, FLOAT3D(0, fS, fS), 32.5f},
    // a kink at x = 3: the cell from 3 on rises, the one before is flat; a whole position
    // takes the cell it starts
    {"at a cell's start", [](INDEX x, INDEX) { return UWORD(x > 3 ? x - 3 : 0); }, 3.0f, 2.0f, FLOAT3D(-fS, fS, 0), 0.0f},
    // past the last cell the border cell is read at its far edge, height 32
    {"past the far edge", [](INDEX x, INDEX) { return UWORD(x); }, 40.0f, 50.0f, FLOAT3D(-fS, fS, 0), 32.0f},
    {"before the near edge", [](INDEX x, INDEX) { return UWORD(x + 1); }, -6.0f, -1e9f, FLOAT3D(-fS, fS, 0), 1.0f},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    terraintest::MakeTerrain(tr, TERRAIN_SIZE, 8, c.fnHeight);
    _ptrTerrain = &tr;
    FLOAT3D vNormal, vSurface;
    CalculateNormalFromPoint(c.fX, c.fZ, &vNormal, &vSurface);
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(vNormal(i), c.vNormal(i), 1e-6f) << c.strCase << " " << i;
    }
    EXPECT_EQ(vSurface, FLOAT3D(c.fX, c.fSurfaceY, c.fZ)) << c.strCase;
  }
  // a stretch takes its metres: a rise of 2 m over a 2 m cell is 45 degrees
  CTerrain tr;
  terraintest::MakeTerrain(tr, TERRAIN_SIZE, 8, [](INDEX x, INDEX) { return UWORD(20 * x); });
  tr.SetTerrainStretch(FLOAT3D(2, 0.1f, 1));
  _ptrTerrain = &tr;
  FLOAT3D vNormal;
  CalculateNormalFromPoint(4.5f, 4.5f, &vNormal);
  EXPECT_NEAR(vNormal(1), -fS, 1e-6f);
  EXPECT_NEAR(vNormal(2), fS, 1e-6f);
}

/*----------------------------------------------------------------- shading */

// A model's shading colour: four shading texels, 5 bits a channel widened to 8, filtered by
// the texel fractions, the texel kept one short of the last column and row.
TEST_F(TerrainShadowTest, ShadeColoursFilterFourShadingTexels)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, TERRAIN_SIZE, 8);
  ASSERT_EQ(tr.GetShadingMapWidth(), 32);
  auto Shade = [](INDEX r, INDEX g, INDEX b) { return UWORD(r << 10 | g << 5 | b); };
  // (30, 30) and its neighbours right, below and diagonal; (0, 0) alone
  tr.te_puwShadingMap[30 + 30 * 32] = Shade(31, 16, 1);
  tr.te_puwShadingMap[31 + 30 * 32] = Shade(0, 0, 31);
  tr.te_puwShadingMap[30 + 31 * 32] = Shade(31, 31, 31);
  tr.te_puwShadingMap[31 + 31 * 32] = Shade(0, 31, 0);
  tr.te_puwShadingMap[0] = Shade(2, 4, 8);
  const struct {
    const char *strCase;
    INDEX iPixX, iPixY;
    FLOAT fRatioA, fRatioB;   // the entity's fractions: along z, along x
    COLOR col;
  } aCases[] = {
    // 31 -> 255, 16 -> 132, 1 -> 8
    {"a texel", 30, 30, 0.0f, 0.0f, 0xFF8408FFUL},
    {"the one to the right", 30, 30, 0.0f, 1.0f, 0x0000FFFFUL},
    {"the one below", 30, 30, 1.0f, 0.0f, 0xFFFFFFFFUL},
    {"half way along x", 30, 30, 0.0f, 0.5f, 0x7F4283FFUL},
    {"the middle", 30, 30, 0.5f, 0.5f, 0x7FA081FFUL},
    {"the last column reads one before it", 31, 30, 0.0f, 0.0f, 0xFF8408FFUL},
    {"past the map", 1000, 1000, 1.0f, 1.0f, 0x00FF00FFUL},
    {"before the map", -5, -1, 0.0f, 0.0f, 0x102142FFUL},
  };
  for (const auto &c : aCases) {
    CShadingInfo si;
    si.shi_iPixX = c.iPixX;
    si.shi_iPixY = c.iPixY;
    si.shi_fRatioA = c.fRatioA;
    si.shi_fRatioB = c.fRatioB;
    EXPECT_EQ(tr.GetShadeColor(&si), c.col) << c.strCase << std::hex << " " << tr.GetShadeColor(&si);
  }
}

// Shading coordinates of an absolute point follow the terrain entity's placement: a 64-texel
// shadow map with a shading shift of 1 has a 32-texel shading map, 33/32 m a texel.
TEST_F(TerrainShadowTest, ShadingCoordinatesFollowTheTerrainEntity)
{
  const FLOAT3D vTerrain(5, 2, -7);
  CTerrain &tr = Terrain(nullptr, CPlacement3D(vTerrain, ANGLE3D(30, 0, 0)));
  tr.SetShadowMapsSize(1, 1);
  const FLOAT3D vRel(11, 0, 22);
  const FLOAT3D vAbs = m_penTerrain->en_mRotation * vRel + vTerrain;
  const FLOAT2D vTex = CalculateShadingTexCoords(&tr, vAbs);
  EXPECT_NEAR(vTex(1), 11 / TEXEL_STEP, 1e-4f);
  EXPECT_NEAR(vTex(2), 22 / TEXEL_STEP, 1e-4f);
}

}  // namespace
