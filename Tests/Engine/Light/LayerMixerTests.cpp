#include "ShadowTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Light/LayerMixer.h>
#include <Engine/Light/MixerLoops.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The graphics library fills the mixer's tables when it is made.
class MixerLoops : public ::testing::Test {
protected:
  static void SetUpTestSuite() { shadowtest::StartShadowParts(); }
};

// A level of texels one unit apart on the plane z = 0, texel (0, 0) at the origin.
struct Level {
  INDEX ctWidth, ctHeight;
  std::vector<ULONG> aulTexels;
  Level(INDEX ctW, INDEX ctH, ULONG ulFill) : ctWidth(ctW), ctHeight(ctH), aulTexels(ctW * ctH, ulFill) {}
  // Aims the loops at the first ctPix × ctRows texels.
  void Aim(INDEX ctPix, INDEX ctRows)
  {
    _iPixCt = ctPix;
    _iRowCt = ctRows;
    _slModulo = (ctWidth - ctPix) * 4;
    _pulLayer = aulTexels.data();
  }
  // Byte iByte (0 red .. 3 the fourth) of texel (x, y).
  INDEX Byte(INDEX x, INDEX y, INDEX iByte) const
  {
    return ((const UBYTE *)&aulTexels[y * ctWidth + x])[iByte];
  }
  std::vector<INDEX> RedRow(INDEX y) const
  {
    std::vector<INDEX> ai;
    for (INDEX x = 0; x < ctWidth; x++) {
      ai.push_back(Byte(x, y, 0));
    }
    return ai;
  }
};

struct PointLight {
  FLOAT3D vPosition;
  FLOAT fHotSpot, fFallOff;
  BOOL bDark = FALSE;
  BOOL bDiffusion = FALSE;
};

// Adds a light to the aimed texels, texels stepping by fStep along x and by 1 along y.
static void AddLight(const PointLight &pl, ULONG ulColor, const UBYTE *pubMask = NULL, FLOAT fStep = 1.0f)
{
  SetPointLightDistances(FLOAT3D(0, 0, 0), FLOAT3D(fStep, 0, 0), FLOAT3D(0, 1, 0), pl.vPosition, pl.fFallOff);
  SetPointLightStrength(pl.fHotSpot, pl.fFallOff, pl.bDark);
  _fMinLightDistance = pl.vPosition(3);
  AddPointLight(ulColor, pl.bDiffusion, pubMask, 1);
}

} // namespace

TEST_F(MixerLoops, TablesHoldTheirEnds)
{
  EXPECT_EQ(aubSqrt[0], 0);
  EXPECT_EQ(aubSqrt[2], 4);
  EXPECT_EQ(aubSqrt[8191], 255);
  EXPECT_EQ(auw1oSqrt[0], 65535);
  EXPECT_EQ(auw1oSqrt[128], 2039);
  EXPECT_EQ(auw1oSqrt[8191], 255);
  EXPECT_EQ(pubClipByte[-512], 0);
  EXPECT_EQ(pubClipByte[-1], 0);
  EXPECT_EQ(pubClipByte[100], 100);
  EXPECT_EQ(pubClipByte[1023], 255);
}

TEST_F(MixerLoops, PointLightFallsOffToTheSphereAndSaturates)
{
  struct {
    const char *strCase;
    PointLight pl;
    ULONG ulColor, ulAmbient;
    std::vector<INDEX> aiRed;
  } aCases[] = {
    // hot spot at the fall-off: full light (255 × 128 scaled by 2 × 255) everywhere inside
    {"full", {FLOAT3D(0, 0, 1), 4, 4}, 0xFFFFFF00, 0, {254, 254, 254, 254, 0, 0}},
    // texel 2 stands exactly on the sphere, texel 1 halfway: (255 - 128) × 128 scaled
    {"sphere", {FLOAT3D(0, 0, 0), 0, 2}, 0xFFFFFF00, 0, {254, 126, 0, 0, 0, 0}},
    {"half colour", {FLOAT3D(0, 0, 0), 0, 2}, 0x80808000, 0x10101000, {16 + 127, 16 + 63, 16, 16, 16, 16}},
    // a dark light takes away, down to 0 and no further
    {"dark", {FLOAT3D(0, 0, 1), 4, 4, TRUE}, 0xFFFFFF00, 0x80808000, {0, 0, 0, 0, 128, 128}},
    {"dark half", {FLOAT3D(0, 0, 0), 0, 2, TRUE}, 0xFFFFFF00, 0x80808000, {0, 0, 128, 128, 128, 128}},
  };
  for (const auto &c : aCases) {
    Level lv(6, 1, __builtin_bswap32(c.ulAmbient));
    lv.Aim(6, 1);
    AddLight(c.pl, c.ulColor);
    EXPECT_EQ(lv.RedRow(0), c.aiRed) << c.strCase;
    EXPECT_EQ(lv.Byte(0, 0, 3), 0) << c.strCase;  // a colour without a fourth byte leaves it
  }
}

TEST_F(MixerLoops, HotSpotBeyondTheFallOffKeepsAFiniteStepWithDiffusion)
{
  Level lv(4, 1, 0);
  lv.Aim(4, 1);
  AddLight({FLOAT3D(0, 0, 1), 8, 4, FALSE, TRUE}, 0xFFFFFF00);
  EXPECT_EQ(_slLightStep, 8192);  // 65535 / (255 - 254), a quarter at height 1 of 4, halved
  EXPECT_EQ(lv.Byte(0, 0, 0), 254);
}

TEST_F(MixerLoops, FarTexelsNeverWrapBackIntoTheLight)
{
  // squared distances of texels 300 units apart leave 32 bits far behind
  Level lv(64, 1, 0);
  lv.Aim(64, 1);
  AddLight({FLOAT3D(0, 0, 0.5f), 0, 1}, 0xFFFFFF00, NULL, 300);
  std::vector<INDEX> aiExpected(64, 0);
  aiExpected[0] = lv.Byte(0, 0, 0);
  EXPECT_GT(aiExpected[0], 0);
  EXPECT_EQ(lv.RedRow(0), aiExpected);
}

TEST_F(MixerLoops, DiffusionDimsLightThatMeetsThePlaneAtASlant)
{
  // light 1 above texel 0 with fall-off 8: straight below it the angle costs nothing, texel 4
  // at about half the fall-off gets a quarter of what it would without diffusion
  Level lvPlain(6, 1, 0), lvDiffused(6, 1, 0);
  lvPlain.Aim(6, 1);
  AddLight({FLOAT3D(0, 0, 1), 0, 8}, 0xFFFFFF00);
  lvDiffused.Aim(6, 1);
  AddLight({FLOAT3D(0, 0, 1), 0, 8, FALSE, TRUE}, 0xFFFFFF00);
  EXPECT_NEAR(lvDiffused.Byte(0, 0, 0), lvPlain.Byte(0, 0, 0), 1);
  EXPECT_LT(lvDiffused.Byte(4, 0, 0) * 3, lvPlain.Byte(4, 0, 0));
  EXPECT_GT(lvDiffused.Byte(4, 0, 0), 0);
}

TEST_F(MixerLoops, MasksAreOneBitStreamAcrossRows)
{
  // 3 × 2 texels of a level 4 texels wide: the rows of the mask follow one another without gaps
  const UBYTE aubMask[] = {0x35};   // rows 1, 0, 1 and 0, 1, 1
  for (BOOL bDirectional : {FALSE, TRUE}) {
    Level lv(4, 2, 0);
    lv.Aim(3, 2);
    if (bDirectional) {
      AddMaskDirectional(0xFFFFFF00, aubMask, 1);
    } else {
      AddLight({FLOAT3D(0, 0, 1), 8, 8}, 0xFFFFFF00, aubMask);
    }
    const INDEX iLit = bDirectional ? 255 : 254;
    EXPECT_EQ(lv.RedRow(0), std::vector<INDEX>({iLit, 0, iLit, 0})) << bDirectional;
    EXPECT_EQ(lv.RedRow(1), std::vector<INDEX>({0, iLit, iLit, 0})) << bDirectional;
  }
}

TEST_F(MixerLoops, DirectionalLightSaturatesEachByte)
{
  Level lv(2, 2, __builtin_bswap32(0xF0102000));
  lv.Aim(1, 2);
  AddDirectional(0x20F01001);
  EXPECT_EQ(lv.aulTexels[0], __builtin_bswap32(0xFFFF3001));
  EXPECT_EQ(lv.aulTexels[1], __builtin_bswap32(0xF0102000));   // outside the aimed column
  EXPECT_EQ(lv.aulTexels[2], __builtin_bswap32(0xFFFF3001));
}

// ---------------------------------------------------------------- mixing a polygon's map

namespace {

using shadowtest::vUp;

// The floor of an 8 × 8 × 4 room, 16 × 16 texels of half a metre, in a black sector.
class LayerMixerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    shd_bAllowFlats = 0;
    shd_iFiltering = 0;
    shd_iDithering = 0;
    m_pbscRoom = &shadowtest::AddRoom(m_wo, FLOAT3D(0, 0, 0), FLOAT3D(8, 4, 8));
    m_pbscRoom->bsc_colAmbient = 0;
  }
  CWorld m_wo;
  CBrushSector *m_pbscRoom;

  CBrushPolygon &Floor(void) { return shadowtest::FacePolygon(*m_pbscRoom, vUp); }
  CBrushShadowMap &Map(void) { return Floor().bpo_smShadowMap; }
  CBrushShadowLayer &FirstLayer(void) { return *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(Map().bsm_lhLayers); }

  // A light entity started with its properties; its layers are found as it starts.
  CEntity *NewLight(const FLOAT3D &vAt, FLOAT fHotSpot, FLOAT fFallOff, ULONG ulFlags, COLOR col = 0xFFFFFF00UL,
                    const ANGLE3D &aAngles = ANGLE3D(0, 0, 0))
  {
    CEntity *pen = enttest::Create(m_wo, "Light");
    enttest::Property<FLOAT>(pen, "Hot-spot") = fHotSpot;
    enttest::Property<FLOAT>(pen, "Fall-off") = fFallOff;
    enttest::Property<ULONG>(pen, "Flags") = ulFlags;
    enttest::Property<COLOR>(pen, "Color") = col;
    pen->SetPlacement(CPlacement3D(vAt, aAngles));
    pen->Initialize(EVoid());
    return pen;
  }
  // Mixes the first level and gives its texels as colours (0xRRGGBBAA).
  std::vector<COLOR> Mixed(void)
  {
    CBrushShadowMap &bsm = Map();
    bsm.Invalidate(FALSE);
    bsm.Cache(bsm.sm_iFirstMipLevel);
    return Level(bsm.sm_pulCachedShadowMap);
  }
  std::vector<COLOR> Level(const ULONG *pulChain)
  {
    CBrushShadowMap &bsm = Map();
    const INDEX ct = (bsm.sm_slWidth >> bsm.sm_iFirstMipLevel) * (bsm.sm_slHeight >> bsm.sm_iFirstMipLevel);
    std::vector<COLOR> acol;
    for (INDEX i = 0; i < ct; i++) {
      acol.push_back(__builtin_bswap32(pulChain[i]));
    }
    return acol;
  }
  static std::vector<COLOR> All(COLOR col) { return std::vector<COLOR>(256, col); }
};

} // namespace

TEST_F(LayerMixerTest, PointLightsOverTheAmbient)
{
  struct {
    const char *strCase;
    FLOAT fHotSpot;
    ULONG ulFlags;
    COLOR colAmbient;
    ULONG ulPolyFlags;
    COLOR colTexels;
  } aCases[] = {
    {"hot spot at the fall-off", 10, 0, 0, 0, 0xFEFEFE00},
    {"dark light", 10, LSF_DARKLIGHT, 0x80808000, 0, 0x00000000},
    {"full bright keeps mid grey", 10, 0, 0, BPOF_FULLBRIGHT, 0x80808000},
    {"passing light on full bright", 10, LSF_NONPERSISTENT, 0, BPOF_FULLBRIGHT, 0xFFFFFF00},
    {"subtracting the ambient", 10, LSF_SUBSTRACTSECTORAMBIENT, 0x40404000, 0, 0xFEFEFE00},   // 0x40 + the light less 0x40
  };
  for (const auto &c : aCases) {
    m_pbscRoom->bsc_colAmbient = c.colAmbient;
    Floor().bpo_ulFlags |= c.ulPolyFlags;
    CEntity *pen = NewLight(FLOAT3D(4, 2, 4), c.fHotSpot, 10, c.ulFlags);
    EXPECT_EQ(Mixed(), All(c.colTexels)) << c.strCase;
    pen->Destroy();
    Floor().bpo_ulFlags &= ~c.ulPolyFlags;
  }
}

// A light that subtracts the ambient takes off the stored ambient of the directional lights, not
// what their animation makes of it now.
TEST_F(LayerMixerTest, SubtractingLightsTakeTheStoredDirectionalAmbient)
{
  Floor().bpo_ulFlags |= BPOF_HASDIRECTIONALAMBIENT;
  CEntity *penSun = NewLight(FLOAT3D(4, 100, 4), 1, 1, LSF_DIRECTIONAL, 0, ANGLE3D(0, -90, 0));
  CLightSource &lsSun = *penSun->GetLightSource();
  lsSun.ls_colAmbient = 0x40404000;
  CAnimData ad;
  ad.CreateAnimations(1, "Color", (INDEX)0, 1.0f);
  CAnimObject ao;
  ao.SetData(&ad);
  lsSun.ls_paoAmbientAnimation = &ao;
  // the sun adds its black ambient of now; the lamp gives 0x80 less the stored 0x40, in full
  CEntity *pen = NewLight(FLOAT3D(4, 2, 4), 10, 10, LSF_SUBSTRACTSECTORAMBIENT, 0x80808000);
  EXPECT_EQ(Mixed(), All(0x3F3F3F00));
  lsSun.ls_paoAmbientAnimation = NULL;
  ao.SetData(NULL);
  pen->Destroy();
  penSun->Destroy();
}

TEST_F(LayerMixerTest, DirectionalLightsFollowTheAngleAndRecordTheirColour)
{
  Floor().bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
  // pitch down by asin(0.2) shines on the floor's back: n · d = +0.2; 30 down gives n · d = -0.5
  struct { FLOAT fPitch; COLOR colTexels; } aCases[] = {
    {asinf(0.2f) * 180 / 3.14159265f, 0x00000000},
    {-30, 0x7F7F7F00},
  };
  for (const auto &c : aCases) {
    CEntity *pen = NewLight(FLOAT3D(4, 100, 4), 1, 1, LSF_DIRECTIONAL, 0xFFFFFF00, ANGLE3D(0, c.fPitch, 0));
    EXPECT_EQ(Mixed(), All(c.colTexels)) << c.fPitch;
    EXPECT_EQ(FirstLayer().bsl_colLastAnim, 0xFFFFFF00u);
    pen->Destroy();
  }
}

TEST_F(LayerMixerTest, FilteringAndDitheringSettingsAreHeldInRange)
{
  CEntity *pen = NewLight(FLOAT3D(4, 2, 4), 10, 10, 0);
  // dithering 3..5 is method 4..6; filtering keeps a flat level flat, dithering adds its pattern
  struct { INDEX iSet, iFiltering, iDithering, iMethod; } aCases[] = {{9, 6, 5, 6}, {-1, 0, 0, 0}, {3, 3, 3, 4}};
  for (const auto &c : aCases) {
    shd_iFiltering = c.iSet;
    shd_iDithering = c.iSet;
    std::vector<ULONG> aulExpected(256, __builtin_bswap32(0xFEFEFE00));
    DitherBitmap(c.iMethod, aulExpected.data(), aulExpected.data(), 16, 16, 0, 0);
    const std::vector<COLOR> acolMixed = Mixed();
    EXPECT_EQ(acolMixed, Level(aulExpected.data())) << c.iSet;
    // method 6 adds 15 >> 1 at (0, 0), saturating
    EXPECT_EQ(acolMixed[0], c.iMethod == 6 ? 0xFFFFFF07u : c.iMethod == 4 ? 0xFFFFFF02u : 0xFEFEFE00u) << c.iSet;
    EXPECT_EQ(shd_iFiltering, c.iFiltering);
    EXPECT_EQ(shd_iDithering, c.iDithering);
  }
  pen->Destroy();
}

TEST_F(LayerMixerTest, DynamicCopiesAddDynamicLightsUnlessAllAreBlack)
{
  CEntity *penStatic = NewLight(FLOAT3D(4, 2, 4), 10, 10, 0, 0x40404000);
  CEntity *penDynamic = NewLight(FLOAT3D(4, 2, 4), 10, 10, LSF_DYNAMIC, 0x02020200);
  CBrushShadowMap &bsm = Map();
  EXPECT_EQ(Mixed(), All(0x3F3F3F00));   // the dynamic light stays out of the static chain
  bsm.sm_pulDynamicShadowMap = (ULONG *)AllocMemory(bsm.sm_slMemoryUsed);
  std::fill(bsm.sm_pulDynamicShadowMap, bsm.sm_pulDynamicShadowMap + bsm.sm_slMemoryUsed / 4, 0x12345678u);
  bsm.MixLayers(bsm.sm_iFirstMipLevel, bsm.sm_iLastMipLevel, TRUE);
  EXPECT_TRUE(bsm.sm_ulFlags & SMF_DYNAMICBLACK);
  EXPECT_EQ(bsm.sm_pulDynamicShadowMap[0], 0x12345678u);

  enttest::Property<COLOR>(penDynamic, "Color") = 0x80808000;
  penDynamic->GetLightSource()->ls_colColor = 0x80808000;
  bsm.MixLayers(bsm.sm_iFirstMipLevel, bsm.sm_iLastMipLevel, TRUE);
  EXPECT_FALSE(bsm.sm_ulFlags & SMF_DYNAMICBLACK);
  EXPECT_EQ(Level(bsm.sm_pulDynamicShadowMap), All(0x3F3F3F00u + 0x7F7F7F00u));
  penDynamic->Destroy();
  penStatic->Destroy();
}

TEST_F(LayerMixerTest, GradientsRunFromTheFirstColourToTheSecond)
{
  CBrushShadowMap &bsm = Map();
  bsm.Cache(bsm.sm_iFirstMipLevel);
  std::fill(bsm.sm_pulCachedShadowMap, bsm.sm_pulCachedShadowMap + 256, 0u);
  CLayerMixer lm(&bsm, 1, 0, FALSE);   // no level: only the set-up
  lm.CalculateData(&bsm, bsm.sm_iFirstMipLevel);
  CGradientParameters gp;
  gp.gp_vGradientDir = FLOAT3D(1, 0, 0);
  gp.gp_fH0 = 0;
  gp.gp_fH1 = 8;
  gp.gp_bDark = FALSE;
  gp.gp_col0 = 0x00FF0000;
  gp.gp_col1 = 0xFF000000;
  lm.AddOneLayerGradient(gp);
  const std::vector<COLOR> acol = Level(bsm.sm_pulCachedShadowMap);
  // texel i of the 16 along x, from x = 0 on, whichever way the floor's mapping runs
  const BOOL bAlongU = fabsf(lm.lm_vStepU(1)) > fabsf(lm.lm_vStepV(1));
  const BOOL bBackwards = (bAlongU ? lm.lm_vStepU(1) : lm.lm_vStepV(1)) < 0;
  auto at = [&](INDEX i) {
    const INDEX iTexel = bBackwards ? 15 - i : i;
    return acol[bAlongU ? iTexel : iTexel * 16];
  };
  EXPECT_LT(at(0) >> 24, 16u);
  EXPECT_GT((at(0) >> 16) & 0xFF, 239u);
  EXPECT_GT(at(15) >> 24, 239u);
  EXPECT_LT((at(15) >> 16) & 0xFF, 16u);
  for (INDEX i = 1; i < 16; i++) {
    EXPECT_GE(at(i) >> 24, at(i - 1) >> 24) << i;
  }
  EXPECT_EQ(at(0) & 0xFF, 0u);   // the fourth byte is left alone

  // a gradient of no length adds nothing
  std::fill(bsm.sm_pulCachedShadowMap, bsm.sm_pulCachedShadowMap + 256, 0u);
  gp.gp_fH1 = gp.gp_fH0;
  lm.AddOneLayerGradient(gp);
  EXPECT_EQ(Level(bsm.sm_pulCachedShadowMap), All(0));
}

TEST_F(LayerMixerTest, LayersReadWithBadRectanglesNeverWriteOutsideTheLevel)
{
  // rectangles starting before the level, as a damaged file may give them, each with a mask of
  // all lit texels (the readers keep no mask of a rectangle reaching past the level)
  struct { INDEX iMinU, iMinV, iSizeU, iSizeV; INDEX ctLitInRow1; } aCases[] = {
    {-2, 0, 4, 4, 0},
    {0, -2, 4, 4, 0},
    {INT32_MIN, 0, 4, 4, 0},
  };
  for (const auto &c : aCases) {
    CEntity *pen = NewLight(FLOAT3D(4, 2, 4), 10, 10, 0);
    CBrushShadowLayer &bsl = FirstLayer();
    bsl.bsl_iMinU = c.iMinU;
    bsl.bsl_iMinV = c.iMinV;
    bsl.bsl_iSizeU = c.iSizeU;
    bsl.bsl_iSizeV = c.iSizeV;
    bsl.bsl_slSizeInBits = c.iSizeU * c.iSizeV * 2;
    bsl.bsl_pubLayer = (UBYTE *)AllocMemory(bsl.bsl_slSizeInBits / 8 + 1);
    memset(bsl.bsl_pubLayer, 0xFF, bsl.bsl_slSizeInBits / 8 + 1);
    bsl.bsl_ulFlags |= BSLF_CALCULATED;
    const std::vector<COLOR> acol = Mixed();
    INDEX ctLit = 0;
    for (INDEX u = 0; u < 16; u++) {
      ctLit += acol[16 + u] != 0;
    }
    EXPECT_EQ(ctLit, c.ctLitInRow1) << c.iMinU << " " << c.iMinV;
    EXPECT_EQ(acol[2 * 16], 0u) << c.iMinU << " " << c.iMinV;   // nothing spills into the next rows
    pen->Destroy();
  }
}

TEST_F(LayerMixerTest, DynamicCopiesOfFlatMapsStartFromTheFlatColour)
{
  shd_bAllowFlats = 1;
  Floor().bpo_bppProperties.bpp_ubShadowBlend = 1;
  m_pbscRoom->bsc_colAmbient = 0x20202000;
  CEntity *pen = NewLight(FLOAT3D(4, 2, 4), 10, 10, LSF_DYNAMIC, 0x80808000);
  CBrushShadowMap &bsm = Map();
  bsm.Cache(bsm.sm_iFirstMipLevel);
  ASSERT_TRUE(bsm.IsFlat());
  EXPECT_EQ(bsm.UpdateDynamicLayers(), bsm.sm_iFirstMipLevel);
  EXPECT_EQ(Level(bsm.sm_pulDynamicShadowMap), All(0x20202000u + 0x7F7F7F00u));
  pen->Destroy();
}
