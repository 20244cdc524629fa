// Depth points and lens flare images on the recording fake, whose depth buffer answers the
// reads. Part of the raster test program.

#include "DrawPortTestSupport.h"

#include <Engine/Graphics/DepthCheck.h>
#include <Engine/Graphics/Texture.h>

// This file's names, apart from those of the files compiled with it.
namespace lensflarecases {

using dptest::Colors;
using dptest::Positions;
using dptest::TexCoords;
using gltest::_fgl;

namespace {

// The drawing port, over a depth buffer holding 0.5 everywhere but 0.2 at the port's pixel
// (10, 10); the timer's counter runs at 1 MHz.
class DepthPointTest : public dptest::DrawingTest {
protected:
  void SetUp() override
  {
    dptest::DrawingTest::SetUp();
    _fgl.pixFrameWidth = 640;
    _fgl.pixFrameHeight = 480;
    _fgl.afFrameDepth.assign(640 * 480, 0.5f);
    // rows count from the bottom
    _fgl.afFrameDepth[(480 - 60 - 1) * 640 + 110] = 0.2f;
    _adiDelayed.PopAll();
    for (CTimerValue &tv : _tvLast) {
      tv = -1;
    }
    _iCheckIteration = 0;
    gap_iOptimizeDepthReads = 1;
  }
  void TearDown() override
  {
    gap_iOptimizeDepthReads = 1;
    _slShdSaturation = 256;
    _adiDelayed.PopAll();
    dptest::DrawingTest::TearDown();
  }
  // The renderer's check of a slot at that many seconds of the timer.
  void CheckAt(double dSeconds, INDEX iSlot = 0)
  {
    restest::SetLastHandlerPass((SQUAD)(dSeconds * 1e6 + 0.5));
    CheckDelayedDepthPoints(m_pdp, iSlot);
  }
  int Reads(void) const { return _fgl.Count("glReadPixels"); }
  BOOL Covered(INDEX iID = 1) const { return m_pdp->IsPointVisible(10, 10, 0.3f, iID); }
  BOOL Clear(INDEX iID = 2) const { return m_pdp->IsPointVisible(11, 10, 0.3f, iID); }
};

TEST_F(DepthPointTest, WithoutDelayEachQuestionReadsAtOnce)
{
  gap_iOptimizeDepthReads = 0;
  EXPECT_FALSE(Covered());
  EXPECT_TRUE(Clear());
  EXPECT_EQ(_fgl.Count("glReadPixels", {110, 480 - 60 - 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT}), 1);
  EXPECT_EQ(Reads(), 2);
  // a point nearer than what covers it
  EXPECT_TRUE(m_pdp->IsPointVisible(10, 10, 0.1f, 1));
  EXPECT_EQ(_adiDelayed.Count(), 0);
}

TEST_F(DepthPointTest, DelayedPointsAnswerFromTheCheckAfterThem)
{
  // start-up: the first check finds more than a second elapsed and reads nothing
  CheckAt(10.0);
  EXPECT_FALSE(Clear());
  EXPECT_FALSE(Covered());
  EXPECT_EQ(Reads(), 0);
  CheckAt(10.02);
  EXPECT_EQ(Reads(), 2);
  EXPECT_EQ(_iCheckIteration, 1);
  EXPECT_TRUE(Clear());
  EXPECT_FALSE(Covered());
  // the covering moves away; the point keeps its answer until the next read
  _fgl.afFrameDepth[(480 - 60 - 1) * 640 + 110] = 0.9f;
  EXPECT_FALSE(Covered());
  CheckAt(10.04);
  EXPECT_TRUE(Covered());

  // after a pause of more than a second nothing is read and the counter stays
  _fgl.calls.clear();
  CheckAt(11.5);
  EXPECT_EQ(Reads(), 0);
  EXPECT_EQ(_iCheckIteration, 2);
}

TEST_F(DepthPointTest, ModeTwoReadsASlotAtMostTenTimesASecond)
{
  gap_iOptimizeDepthReads = 2;
  CheckAt(10.0);
  EXPECT_FALSE(Clear());
  CheckAt(10.12);
  EXPECT_EQ(Reads(), 1);
  EXPECT_TRUE(Clear());
  CheckAt(10.17);
  EXPECT_EQ(Reads(), 1);
  CheckAt(10.23);
  EXPECT_EQ(Reads(), 2);
}

TEST_F(DepthPointTest, APointAskedForOnceIsForgottenAtTheTenthCheck)
{
  CheckAt(10.0);
  Clear();
  for (INDEX iCheck = 1; iCheck <= 9; iCheck++) {
    CheckAt(10.0 + iCheck * 0.02);
  }
  EXPECT_EQ(_adiDelayed.Count(), 1);
  EXPECT_EQ(Reads(), 1);
  CheckAt(10.2);
  EXPECT_EQ(_adiDelayed.Count(), 0);
  // a point of another slot is not forgotten by this slot's checks
  Clear(7);
  _adiDelayed[0].di_iSlot = 3;
  for (INDEX iCheck = 1; iCheck <= 12; iCheck++) {
    CheckAt(10.2 + iCheck * 0.02);
  }
  EXPECT_EQ(_adiDelayed.Count(), 1);
}

// Slots beyond the eight time stamps, below them too, are remembered and never read.
TEST_F(DepthPointTest, PointsOfSlotsOutsideTheEightAreNeverRead)
{
  for (INDEX iSlot : {8, -1, 1000, -1000}) {
    SCOPED_TRACE(iSlot);
    EXPECT_FALSE(m_pdp->IsPointVisible(11, 10, 0.3f, 100 + iSlot, iSlot));
    CheckAt(10.0, iSlot);
    CheckAt(10.02, iSlot);
    EXPECT_FALSE(m_pdp->IsPointVisible(11, 10, 0.3f, 100 + iSlot, iSlot));
  }
  CheckAt(10.0);
  CheckAt(10.02);
  EXPECT_EQ(_adiDelayed.Count(), 4);
  EXPECT_EQ(Reads(), 0);
}

TEST_F(DepthPointTest, TheEdgesOfThePortAndOfTheRasterAreNeverVisible)
{
  gap_iOptimizeDepthReads = 0;
  struct Row {
    const char *strName;
    const CDrawPort *pdp;
    BOOL bPort;      // asked through the port, else through CheckDepthPoint
    INDEX pixI, pixJ;
    BOOL bVisible;
  };
  const CDrawPort *pdpMain = &m_pvp->vp_Raster.ra_dpMain;
  const Row aRows[] = {
    {"port's first column", m_pdp, TRUE, 0, 20, FALSE},
    {"port's first row", m_pdp, TRUE, 20, 0, FALSE},
    {"port's last column", m_pdp, TRUE, 199, 20, FALSE},
    {"port's last row", m_pdp, TRUE, 20, 99, FALSE},
    {"beside the port's last column", m_pdp, TRUE, 198, 98, TRUE},
    {"raster's last column", pdpMain, FALSE, 639, 20, FALSE},
    {"raster's last row", pdpMain, FALSE, 20, 479, FALSE},
    {"raster's first column", pdpMain, FALSE, 0, 20, FALSE},
    {"beside the raster's corner", pdpMain, FALSE, 638, 478, TRUE},
    {"a port's pixel outside the raster", m_pdp, FALSE, 540, 20, FALSE},
  };
  INDEX ctVisible = 0;
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    const BOOL bVisible = row.bPort ? row.pdp->IsPointVisible(row.pixI, row.pixJ, 0.3f, 1)
                                    : CheckDepthPoint(row.pdp, row.pixI, row.pixJ, 0.3f, 1, 0);
    EXPECT_EQ(bVisible, row.bVisible);
    ctVisible += row.bVisible;
  }
  EXPECT_EQ(Reads(), ctVisible);
}

TEST_F(DepthPointTest, WithoutOpenGLNothingIsReadAndAnswersStay)
{
  CheckAt(10.0);
  Clear();
  CheckAt(10.02);
  ASSERT_TRUE(Clear());
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  _fgl.calls.clear();
  _fgl.afFrameDepth.assign(640 * 480, 0.0f);
  CheckAt(10.04);
  EXPECT_TRUE(Clear());
  gap_iOptimizeDepthReads = 0;
  EXPECT_FALSE(Clear(5));
  EXPECT_EQ(Reads(), 0);
  _pGfx->gl_eCurrentAPI = GAT_OGL;
}

TEST_F(DepthPointTest, TheDelayModeIsHeldToZeroToTwo)
{
  for (const auto &aiModes : {std::pair<INDEX, INDEX>{5, 2}, {-3, 0}, {1, 1}}) {
    gap_iOptimizeDepthReads = aiModes.first;
    CheckDelayedDepthPoints(m_pdp, 0);
    EXPECT_EQ(gap_iOptimizeDepthReads, aiModes.second);
  }
}

TEST_F(DepthPointTest, AFlareIsATurnedQuadAddedInTheShadowColour)
{
  CTextureObject to;
  to.SetData_t(dptest::WriteTexture("Flare.tex", 16, 16, [](INDEX, INDEX) { return 0xFFFFFFFF; }));
  const INDEX ctWorld = _pGfx->gl_ctWorldTriangles;
  _slShdSaturation = 0;
  _fgl.calls.clear();
  m_pdp->RenderLensFlare(&to, 100, 50, 8, 4, 0, 0xFF0000FF);
  EXPECT_EQ(Positions(),
            (std::vector<std::vector<double>>{{96, 52, 0.01f}, {96, 48, 0.01f}, {104, 48, 0.01f}, {104, 52, 0.01f}}));
  EXPECT_EQ(TexCoords(), (std::vector<std::vector<double>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  // grey = (g × 152 + r × 72 + b × 32) >> 8, the texture saturation left as it is
  EXPECT_EQ(Colors(), std::vector<ULONG>(4, 0x474747FF));
  EXPECT_TRUE(GFX_bDepthTest);
  EXPECT_FALSE(GFX_bDepthWrite);
  EXPECT_FALSE(GFX_bAlphaTest);
  EXPECT_TRUE(GFX_bBlending);
  EXPECT_EQ(GFX_eBlendSrc, GFX_ONE);
  EXPECT_EQ(GFX_eBlendDst, GFX_ONE);
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 1);
  EXPECT_EQ(_pGfx->gl_ctWorldTriangles, ctWorld + 2);

  // turned by 90 degrees, the width runs along y
  m_pdp->RenderLensFlare(&to, 100, 50, 8, 4, 90, 0xFFFFFFFF);
  const std::vector<std::vector<double>> aadTurned = {{98, 46}, {102, 46}, {102, 54}, {98, 54}};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_NEAR(_avtxCommon[i].x, aadTurned[i][0], 1e-4) << i;
    EXPECT_NEAR(_avtxCommon[i].y, aadTurned[i][1], 1e-4) << i;
  }
}

} // namespace

}  // namespace lensflarecases
