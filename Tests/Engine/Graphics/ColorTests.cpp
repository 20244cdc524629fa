/*
 * Checks the engine's colour arithmetic on packed colours against results worked out by hand, from
 * HSV conversion and tolerant comparison to blending, hue and saturation adjustment, gamma and
 * channel order. Larger sets of cases run from tables whose row name is printed on failure, so one
 * bad row does not hide the others. Expected values are exact, which pins truncation and clamping
 * as well as the formulas. The graphics library is started once for the suite; the tests share no
 * other state.
 */
#include "GfxTestSupport.h"

#include <Engine/Graphics/Color.h>
#include <gtest/gtest.h>

namespace {

// AdjustColor clips through the graphics library's table.
class Colors : public ::testing::Test {
protected:
  static void SetUpTestSuite() { gfxtest::StartLibrary(); }
  static void TearDownTestSuite() { gfxtest::EndLibrary(); }
};

TEST_F(Colors, HSVConvertsBothWays)
{
  struct Row { const char *strName; UBYTE ubH, ubS, ubV; COLOR col; };
  const Row arows[] = {
    {"red", 0, 255, 255, 0xFF000000},
    // sector 1, fraction 65024: q = (256 - 253) * 255 >> 8 = 2
    {"green's sector", 85, 255, 255, 0x02FF0000},
    // one hue in each of the six sectors, saturation and value 200: p = 56 x 200 >> 8 = 43,
    // q and t from the fraction (sector 0, hue 20: f = 30720, q 127, t 117)
    {"sector 0", 20, 200, 200, 0xC8752B00},
    {"sector 1", 70, 200, 200, 0x64C82B00},
    {"sector 2", 100, 200, 200, 0x2BC86100},
    {"sector 3", 150, 200, 200, 0x2B77C800},
    {"sector 4", 190, 200, 200, 0x722BC800},
    {"sector 5", 240, 200, 200, 0xC82B6600},
    {"saturation 0 is grey", 100, 0, 77, 0x4D4D4D00},
    {"saturation 1 is grey", 200, 1, 77, 0x4D4D4D00},
  };
  for (const Row &r : arows) {
    EXPECT_EQ(HSVToColor(r.ubH, r.ubS, r.ubV), r.col) << r.strName;
  }
  struct Back { const char *strName; COLOR col; UBYTE ubH, ubS, ubV; };
  // Hue runs over 256 steps, so blue sits at 170, two thirds round. In the last row (0 - 128 * 85)
  // / 510 truncates to -21, which the cast to UBYTE turns into 235.
  const Back abacks[] = {
    {"blue", 0x0000FF00, 170, 255, 255},
    {"channels all 1", 0x010101FF, 0, 0, 1},
    {"grey", 0x80808000, 0, 0, 128},
    // red is the maximum and blue above green: the hue goes below 0 and wraps
    {"magenta side of red", 0xFF0080FF, (UBYTE)((0 - 128 * 85) / 510), 255, 255},
  };
  for (const Back &b : abacks) {
    // No row expects 99, so an output that ColorToHSV left unwritten shows up as a mismatch, even
    // for greys, whose hue and saturation must be set to 0.
    UBYTE ubH = 99, ubS = 99, ubV = 99;
    ColorToHSV(b.col, ubH, ubS, ubV);
    EXPECT_EQ(ubH, b.ubH) << b.strName;
    EXPECT_EQ(ubS, b.ubS) << b.strName;
    EXPECT_EQ(ubV, b.ubV) << b.strName;
  }
}

TEST_F(Colors, ComparisonsIgnoreAlpha)
{
  // The spread between the largest and smallest channel decides: 0x82 - 0x7F = 3 still counts as
  // grey, 0x83 - 0x7F = 4 does not.
  EXPECT_TRUE(IsGray(0x7F8082FF));
  EXPECT_FALSE(IsGray(0x7F808300));
  // A single channel past the limit is enough to fail: 3 is the most that passes as black, 0xFC
  // the least that passes as white.
  EXPECT_TRUE(IsBlack(0x030303FF));
  EXPECT_FALSE(IsBlack(0x03040300));
  EXPECT_TRUE(IsWhite(0xFCFDFE00));
  EXPECT_FALSE(IsWhite(0xFCFBFEFF));
  // brightness (R + G + B) / 3 in integers: 3 / 3 and 2 / 3 differ, 2 / 3 and 1 / 3 do not
  EXPECT_TRUE(IsBigger(0x01010100, 0x01010000));
  EXPECT_FALSE(IsBigger(0x01010000, 0x01000000));
  EXPECT_FALSE(IsBigger(0x00000000, 0x000000FF));
}

TEST_F(Colors, ChromaComparesUpToBrightness)
{
  struct Row { const char *strName; COLOR col1, col2; BOOL bSame; };
  // The brighter colour is scaled down to the darker one first: 0x80, 0x40, 0x20 halves to 0x40,
  // 0x20, 0x10, so green 0x22 is off by 2 and 0x23 by 3. In the last row scaling alone would leave
  // red off by 3, so the near-black rule has to decide it.
  const Row arows[] = {
    {"half as bright", 0x80402000, 0x40201000, TRUE},
    {"darker first", 0x40201000, 0x80402000, TRUE},
    {"off by 2 after scaling", 0x80402000, 0x40221000, TRUE},
    {"off by 3 after scaling", 0x80402000, 0x40231000, FALSE},
    {"other hue", 0xFF000000, 0x00FF0000, FALSE},
    {"near black always matches", 0x03000000, 0x00FF0000, TRUE},
  };
  for (const Row &r : arows) {
    EXPECT_EQ(CompareChroma(r.col1, r.col2), r.bSame) << r.strName;
  }
}

TEST_F(Colors, BlendsAndProducts)
{
  // The largest channel, 0xF0, becomes the grey, where an average would give 0x80. Alpha passes
  // through.
  EXPECT_EQ(DesaturateColor(0x10F08055), 0xF0F0F055u);
  EXPECT_EQ(MulColors(0xFFFFFFFF, 0x12345678), 0x12345678u);
  EXPECT_EQ(MulColors(0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(MulColors(0x12345678, 0), 0u);
  // 255 x 255 stays 255; 128 x 128 x 0x10201 >> 24 = 64
  EXPECT_EQ(MulColors(0xFF00FF80, 0xFF80FF80), 0xFF00FF40u);
  EXPECT_EQ(AddColors(0, 0xFFFFFFFF), 0xFFFFFFFFu);
  // Each channel saturates by itself: 0x80 + 0x80 = 256 stops at 255 and carries nothing into its
  // neighbour.
  EXPECT_EQ(AddColors(0x80808080, 0x80808080), 0xFFFFFFFFu);
  EXPECT_EQ(AddColors(0x10203040, 0x01020304), 0x11223344u);
  EXPECT_EQ(AddColors(0x12345678, 0), 0x12345678u);
  // truncated toward zero, alpha blended too
  EXPECT_EQ(LerpColor(0x00000000, 0xFFFFFFFF, 0.5f), 0x7F7F7F7Fu);
  EXPECT_EQ(LerpColor(0xFF0000FF, 0x00FF0000, 0.25f), 0xBF3F00BFu);
  EXPECT_EQ(LerpColor(0x12345678, 0x9ABCDEF0, 0.0f), 0x12345678u);
  EXPECT_EQ(LerpColor(0x12345678, 0x9ABCDEF0, 1.0f), 0x9ABCDEF0u);
  UBYTE ubR, ubG, ubB;
  LerpColor(0x00FF0000, 0xFF000000, 0.5f, ubR, ubG, ubB);
  EXPECT_EQ(ubR, 127);
  EXPECT_EQ(ubG, 127);
  EXPECT_EQ(ubB, 0);
  LerpColor(0x00FF0000, 0xFF000000, 1.0f, ubR, ubG, ubB);
  EXPECT_EQ(ubR, 255);
  EXPECT_EQ(ubG, 0);
}

TEST_F(Colors, AdjustmentTurnsHueAndScalesSaturation)
{
  struct Row { const char *strName; COLOR col; SLONG slHue, slSaturation; COLOR colResult; };
  // A saturation of 256 means a factor of 1. Hue counts in the same 256 steps as HSVToColor, so
  // red turned by 85 lands on the 0x02FF00 that hue 85 gives there. Alpha is kept in every row.
  const Row arows[] = {
    {"unchanged bit for bit", 0x12345678, 0, 256, 0x12345678},
    {"red turned a third", 0xFF0000FF, 85, 256, 0x02FF00FF},
    {"turned a whole circle", 0xFF0000FF, 256, 256, 0xFF0000FF},
    // grey (0 x 152 + 255 x 72 + 0) >> 8 = 71
    {"no saturation", 0xFF000080, 0, 0, 0x47474780},
    // grey 78: 78 + 100, 78 - 28, 78 - 92 clipped to 0
    {"twice the saturation", 0x80402011, 0, 512, 0xB2320011},
    // far beyond the clip table's range: still clipped, never read outside it
    {"huge saturation", 0x80402011, 0, 100000, 0xFF000011},
    {"huge negative saturation", 0x80402011, 0, -100000, 0x00FFFF11},
    {"grey keeps its hue", 0x808080AA, 40, 256, 0x808080AA},
  };
  for (const Row &r : arows) {
    EXPECT_EQ(AdjustColor(r.col, r.slHue, r.slSaturation), r.colResult) << r.strName;
  }
}

TEST_F(Colors, GammaAndChannelOrder)
{
  // A gamma of 0.1 is ignored, not applied: as an exponent of 1 / 0.1 = 10 it would drive all
  // three channels to 0.
  EXPECT_EQ(AdjustGamma(0x12345678, 0.1f), 0x12345678u);
  EXPECT_EQ(AdjustGamma(0x12345678, 1.0f), 0x12345678u);
  // (128 / 255) ^ 0.5 x 255 = 180.7, truncated
  EXPECT_EQ(AdjustGamma(0x80FF0033, 2.0f), 0xB4FF0033u);
  ULONG aul[3] = {0x11223344, 0xAABBCCDD, 0x55667788};
  // Source and destination may be the same array. The top byte stays, the lower three are
  // reversed, and the count of 2 leaves the third word alone.
  abgr2argb(aul, aul, 2);
  EXPECT_EQ(aul[0], 0x11443322u);
  EXPECT_EQ(aul[1], 0xAADDCCBBu);
  EXPECT_EQ(aul[2], 0x55667788u);
  ULONG ulOut = 0;
  abgr2argb(aul, &ulOut, 0);
  EXPECT_EQ(ulOut, 0u);
}

}  // namespace
