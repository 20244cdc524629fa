// Text on draw ports on the recording fake: the layout of characters, the '^' codes in every
// code mode, measuring and aligning, and one batch a text. The test font has 8 x 16 cells with
// ink in columns 1..5, so a proportional character advances 5 pixels and the letter gap.
// Part of the raster test program.

#include "DrawPortTestSupport.h"

#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace drawporttextcases {

using dptest::Colors;
using dptest::Positions;
using dptest::TexCoords;
using gltest::_fgl;

namespace {

class TextTest : public dptest::DrawPortTest {
protected:
  CViewPort *m_pvp = nullptr;
  CFontData m_fd;

  void SetUp() override
  {
    dptest::DrawPortTest::SetUp();
    dptest::MakeFont(m_fd);
    m_pvp = new CViewPort(320, 200, NULL);
    Port().SetFont(&m_fd);
    ASSERT_TRUE(Port().Lock());
  }
  void TearDown() override
  {
    Port().Unlock();
    delete m_pvp;
    dptest::DrawPortTest::TearDown();
  }
  CDrawPort &Port(void) { return m_pvp->vp_Raster.ra_dpMain; }
  // Draws a text at (10, 20) and answers the quads drawn: their count and their colours.
  std::vector<ULONG> QuadColors(const char *strText, COLOR col = 0xFFFFFFFF)
  {
    _fgl.calls.clear();
    Port().PutText(strText, 10, 20, col);
    EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), _avtxCommon.Count() > 0 ? 1 : 0);
    std::vector<ULONG> aul;
    const std::vector<ULONG> aulVertices = Colors();
    for (size_t i = 0; i < aulVertices.size(); i += 4) {
      aul.push_back(aulVertices[i]);
    }
    return aul;
  }
};

TEST_F(TextTest, SetFontTakesTheFontsSpacingAndResetsTheSettings)
{
  Port().dp_fTextScale = 3.0f;
  Port().dp_iCodeMode = -1;
  Port().SetFont(&m_fd);
  EXPECT_EQ(Port().dp_pixLetterGap, 1);
  EXPECT_EQ(Port().dp_pixLineGap, 2);
  EXPECT_FLOAT_EQ(Port().dp_fTextScale, 1.0f);
  EXPECT_FLOAT_EQ(Port().dp_fTextStretchX, 1.0f);
  EXPECT_EQ(Port().dp_iCodeMode, 1);
}

TEST_F(TextTest, ACharacterIsItsWholeCellStartingWhereItsInkMeetsThePen)
{
  Port().PutText("A\nB", 10, 20, 0xFFFFFFFF);
  // 'A' (65) is cell (1, 4): texels 8..16 across and 64..79 down, the last row left out
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{9, 20, 0}, {9, 35, 0}, {17, 35, 0}, {17, 20, 0},
                                                           // the next line: 15 rows and the line gap of 2 below
                                                           {9, 37, 0}, {9, 52, 0}, {17, 52, 0}, {17, 37, 0}}));
  const std::vector<std::vector<double>> aadA = {
    {8 / 128.0, 64 / 256.0}, {8 / 128.0, 79 / 256.0}, {16 / 128.0, 79 / 256.0}, {16 / 128.0, 64 / 256.0}};
  const auto aadTex = TexCoords();
  EXPECT_EQ(std::vector<std::vector<double>>(aadTex.begin(), aadTex.begin() + 4), aadA);
  EXPECT_GE(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)m_fd.fd_ptdTexture->td_ulName}), 1);
  EXPECT_FALSE(GFX_bDepthTest);
  EXPECT_TRUE(GFX_bBlending);

  // a character's record is found by its unsigned byte: 0xE9 is cell (9, 14)
  Port().PutText("\xE9", 0, 0, 0xFFFFFFFF);
  EXPECT_FLOAT_EQ(_atexCommon[0].u, 72 / 128.0f);
  EXPECT_FLOAT_EQ(_atexCommon[0].v, 224 / 256.0f);

  // doubled scale and stretch: 16.16 factors 4 and 2
  Port().dp_fTextScale = 2.0f;
  Port().dp_fTextStretchX = 2.0f;
  Port().PutText("A", 10, 20, 0xFFFFFFFF);
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{6, 20, 0}, {6, 50, 0}, {38, 50, 0}, {38, 20, 0}}));
}

TEST_F(TextTest, ColourAndAlphaCodesApplyInCodeModeOneOnly)
{
  struct Row {
    const char *strName;
    const char *strText;
    INDEX iCodeMode;
    COLOR colBase;
    std::vector<ULONG> aulQuads;   // the colour of every quad drawn, in order
  };
  const ULONG R = 0xFF0000FF, W = 0xFFFFFFFF;
  const Row aRows[] = {
    {"colour and back", "^cFF0000Red^C rest", 1, W, {R, R, R, W, W, W, W, W}},
    {"codes as characters", "^cFF0000Red^C rest", -1, W, std::vector<ULONG>(18, W)},
    {"codes skipped", "^cFF0000R^a00^bX", 0, W, {W, W}},
    {"other modes skip too", "^cFF0000R^iX", 7, W, {W, W}},
    {"a doubled caret", "100^^", 1, W, {W, W, W, W}},
    {"alpha", "a^aFFb^Ac", 1, 0xFFFFFF80, {0xFFFFFF80, W, 0xFFFFFF80}},
    {"alpha cut short", "a^aF", 1, 0xFFFFFF80, {0xFFFFFF80}},
    {"colour cut short", "a^c0000", 1, W, {W}},
    {"non-digits read as zero", "a^czzzzzzb", 1, W, {W, 0x000000FF}},
    {"strtoul's sign", "^a-1a", 1, 0xFFFFFF80, {W}},
    {"everything back", "^c00FF00^a40a^rb", 1, W, {0x00FF0040, W}},
    {"an unknown code ends the text", "A^zB", 1, W, {W}},
    {"a caret at the end ends it", "AB^", 1, W, {W, W}},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    Port().dp_iCodeMode = row.iCodeMode;
    EXPECT_EQ(QuadColors(row.strText, row.colBase), row.aulQuads);
  }
}

TEST_F(TextTest, ColourCodesPassThroughTheTextureSaturation)
{
  _slTexSaturation = 0;
  // grey of red is 71 (0x47), of green 151 (0x97); the alpha stays
  EXPECT_EQ(QuadColors("a^c00FF00b^Cc", 0xFF000080), (std::vector<ULONG>{0x47474780, 0x97979780, 0x47474780}));
}

TEST_F(TextTest, BoldItalicAndDecorationCodes)
{
  struct Row {
    const char *strName;
    const char *strText;
    INDEX bDecorated;
    INDEX ctQuads;
  };
  const Row aRows[] = {
    {"bold doubles", "^bABCDEFGHIJ", 1, 20},
    {"bold off", "^bAB^BC", 1, 5},
    {"decoration off after ^o", "^o^bAB", 0, 2},
    {"decoration on after ^o", "^o^bAB", 1, 4},
    {"codes before ^o still count", "^b^oAB", 0, 4},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    gfx_bDecoratedText = row.bDecorated;
    EXPECT_EQ(QuadColors(row.strText).size(), (size_t)row.ctQuads);
  }
  gfx_bDecoratedText = 1;

  // the copy moves right by a tenth of a cell; italic leans the top by a fifth of the height
  QuadColors("^b^iA");
  const auto aad = Positions();
  ASSERT_EQ(aad.size(), 8u);
  EXPECT_EQ(aad[0], (std::vector<double>{9 + 3, 20, 0}));
  EXPECT_EQ(aad[1], (std::vector<double>{9, 35, 0}));
  EXPECT_EQ(aad[3], (std::vector<double>{17 + 3, 20, 0}));
  EXPECT_FLOAT_EQ(aad[4][0], 9 + 3 + 0.8f);
  EXPECT_FLOAT_EQ(aad[5][0], 9 + 0.8f);
  EXPECT_EQ(TexCoords()[4], TexCoords()[0]);
}

TEST_F(TextTest, BlinkingFollowsTheTimeOfTheLastSwap)
{
  _pGfx->gl_tvLastSwap = CTimerValue(2500000);   // 2.5 s of the tests' 1 MHz counter
  const ULONG ulAlpha = (ULONG)(INDEX)((std::sin((DOUBLE)(11 * 2.5f)) * 0.5 + 0.5) * 0xC0);
  EXPECT_EQ(QuadColors("^f5a^Fb", 0xFFFFFFC0), (std::vector<ULONG>{0xFFFFFF00 | ulAlpha, 0xFFFFFFC0}));
  // a character below '0' counts as 0: speed 1
  const ULONG ulSlow = (ULONG)(INDEX)((std::sin((DOUBLE)2.5f) * 0.5 + 0.5) * 0xC0);
  EXPECT_EQ(QuadColors("^f a", 0xFFFFFFC0), (std::vector<ULONG>{0xFFFFFF00 | ulSlow}));
  // above '9' counts as 9, bytes of 0x80 and up too: speed 19
  const ULONG ulFast = (ULONG)(INDEX)((std::sin((DOUBLE)(19 * 2.5f)) * 0.5 + 0.5) * 0xC0);
  EXPECT_EQ(QuadColors("^fza", 0xFFFFFFC0), (std::vector<ULONG>{0xFFFFFF00 | ulFast}));
  EXPECT_EQ(QuadColors("^f\xE9" "a", 0xFFFFFFC0), (std::vector<ULONG>{0xFFFFFF00 | ulFast}));
}

TEST_F(TextTest, WidthsCountTheWidestLineAsPutTextLaysItOut)
{
  struct Row {
    const char *strText;
    INDEX iCodeMode;
    INDEX pixWidth;
  };
  const Row aRows[] = {
    {"", 1, 0},
    {"ab", 1, 12},
    {"a\tb", 1, 12},
    {"ab\ncde\nf", 1, 18},
    {"^cFF0000a^a80b^f1^b^i^o^C^A^F^B^I^rc", 1, 18},
    {"A^zB", 1, 18},
    {"100^^", 1, 24},
    {"a^cFF", 1, 6},
    {"^cFF0000a", -1, 54},
    {"^cFF0000a", 0, 6},
  };
  for (const Row &row : aRows) {
    Port().dp_iCodeMode = row.iCodeMode;
    EXPECT_EQ(Port().GetTextWidth(row.strText), row.pixWidth) << row.strText;
  }
  // a fixed-width font advances whole cells: ((8 × fx) >> 16) + gap, at fx = 1.5
  Port().dp_iCodeMode = 1;
  m_fd.fd_bFixedWidth = TRUE;
  Port().dp_fTextScale = 1.5f;
  EXPECT_EQ(Port().GetTextWidth("ab\ncde"), 3 * (12 + 1));

  CViewPort vp(64, 64, NULL);
  EXPECT_EQ(vp.vp_Raster.ra_dpMain.GetTextWidth("abc"), 0);
}

TEST_F(TextTest, AFixedWidthFontCentresEachGlyphInItsCell)
{
  m_fd.fd_bFixedWidth = TRUE;
  Port().PutText("ab", 10, 20, 0xFFFFFFFF);
  // cell rounded up to 9 pixels, ink of 5: (9 - 5) / 2 = 2 columns in, less the ink's start
  EXPECT_EQ(Positions()[0], (std::vector<double>{11, 20, 0}));
  EXPECT_EQ(Positions()[4], (std::vector<double>{11 + 9, 20, 0}));
}

TEST_F(TextTest, AlignedTextAndTheEdgesOfThePort)
{
  // "abc" is 18 pixels wide
  Port().PutTextC("abc", 100, 50, 0xFFFFFFFF);
  EXPECT_EQ(Positions()[0][0], 100 - 9 - 1);
  Port().PutTextR("abc", 100, 50, 0xFFFFFFFF);
  EXPECT_EQ(Positions()[0][0], 100 - 18 - 1);
  Port().dp_fTextScale = 1.5f;
  Port().PutTextCXY("abc", 100, 50, 0xFFFFFFFF);
  // 16 × 1.5 = 24 high, so 12 above y; at 1.5 the text is 3 × (7 + 1) = 24 wide
  EXPECT_EQ(Positions()[0][1], 50 - 12);
  EXPECT_EQ(Positions()[0][0], 100 - 12 - 1);
  Port().dp_fTextScale = 1.0f;

  struct Row {
    const char *strName;
    const char *strText;
    INDEX pixX, pixY;
    size_t ctQuads;
  };
  const Row aRows[] = {
    {"right of the port", "abc", 321, 0, 0},
    {"below the port", "abc", 0, 201, 0},
    {"at the right edge", "abc", 320, 0, 1},
    {"characters left of the port are skipped", "abcd", -12, 0, 2},
    {"a line below the port ends the text", "a\nb\nc", 0, 170, 2},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    _fgl.calls.clear();
    _avtxCommon.PopAll();
    Port().PutText(row.strText, row.pixX, row.pixY, 0xFFFFFFFF);
    EXPECT_EQ((size_t)_avtxCommon.Count(), row.ctQuads * 4);
    EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), row.ctQuads > 0 ? 1 : 0);
  }

  // without a font nothing is drawn
  CViewPort vp(64, 64, NULL);
  ASSERT_TRUE(vp.vp_Raster.ra_dpMain.Lock());
  _fgl.calls.clear();
  vp.vp_Raster.ra_dpMain.PutText("abc", 0, 0, 0xFFFFFFFF);
  vp.vp_Raster.ra_dpMain.Unlock();
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 0);
}

} // namespace

}  // namespace drawporttextcases
