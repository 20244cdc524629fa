#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ShadowTables.h>
#include <Engine/Light/MixerLoops.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The graphics library fills the mixer's tables when it is made.
class MixerLoops : public ::testing::Test {
protected:
  static void SetUpTestSuite() { static CGfxLibrary gfx; }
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
    _iMaskRowSkip = 0;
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
  // 3 × 2 texels of a rectangle 4 texels wide cut at the level's edge: rows of the mask are 4
  // bits long, the last bit of each row is passed over
  const UBYTE aubMask[] = {0x6D};   // rows 1, 0, 1, (1) and 0, 1, 1, (0)
  for (BOOL bDirectional : {FALSE, TRUE}) {
    Level lv(3, 2, 0);
    lv.Aim(3, 2);
    _iMaskRowSkip = 1;
    if (bDirectional) {
      AddMaskDirectional(0xFFFFFF00, aubMask, 1);
    } else {
      AddLight({FLOAT3D(0, 0, 1), 8, 8}, 0xFFFFFF00, aubMask);
    }
    const INDEX iLit = bDirectional ? 255 : 254;
    EXPECT_EQ(lv.RedRow(0), std::vector<INDEX>({iLit, 0, iLit})) << bDirectional;
    EXPECT_EQ(lv.RedRow(1), std::vector<INDEX>({0, iLit, iLit})) << bDirectional;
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
