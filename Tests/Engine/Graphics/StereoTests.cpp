// Red-cyan stereo on the recording fake: the colour channels of each eye and the eye's shift
// of the viewer and of the image centre.

#include "GLTestSupport.h"

#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/Stereo.h>
#include <Engine/Math/Projection.h>

#include <cmath>

namespace {

class StereoTest : public gltest::FakeGLTest {
protected:
  void TearDown() override
  {
    gfx_iStereo = 0;
    gfx_bStereoInvert = 0;
    gfx_iStereoOffset = 10;
    gfx_fStereoSeparation = 0.25f;
    FakeGLTest::TearDown();
  }
};

TEST_F(StereoTest, EachEyeWritesItsOwnChannels)
{
  const ULONG ulRed = 0xFF000000, ulCyan = 0x00FFFF00, ulAll = 0xFFFFFFFF, ulUnchanged = 0x12345678;
  const struct {
    INDEX iStereo, bInvert, iEye;
    ULONG ulMask;
  } aCases[] = {
    {0, 0, 0, ulAll}, {0, 0, 1, ulAll}, {0, 1, 3, ulAll},
    {1, 0, 0, ulRed}, {1, 0, 1, ulCyan}, {1, 0, 2, ulAll}, {1, 0, 3, ulUnchanged},
    {1, 5, 0, ulCyan}, {1, 5, 1, ulRed},
  };
  for (const auto &c : aCases) {
    gfxSetColorMask(ulUnchanged);
    gfx_iStereo = c.iStereo;
    gfx_bStereoInvert = c.bInvert;
    Stereo_SetBuffer(c.iEye);
    EXPECT_EQ(gfxGetColorMask(), c.ulMask) << c.iStereo << c.bInvert << c.iEye;
    EXPECT_EQ(gfx_bStereoInvert, c.bInvert ? 1 : 0);
    EXPECT_EQ(Stereo_IsEnabled(), c.iStereo != 0);
  }
}

TEST_F(StereoTest, EachEyeMovesTheViewerAndTheImageCentreApart)
{
  const struct {
    INDEX iStereo, iEye;
    FLOAT fViewerX, fCentreShift;   // NAN: the centring box stays empty
  } aCases[] = {
    {1, 0, -0.125f, 5.0f}, {1, 1, 0.125f, -5.0f}, {1, 2, 0.0f, NAN}, {1, 3, 0.0f, NAN}, {0, 0, 0.0f, NAN},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iEye);
    gfx_iStereo = c.iStereo;
    CPerspectiveProjection3D pr;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
    Stereo_AdjustProjection(pr, c.iEye, 1.0f);
    EXPECT_FLOAT_EQ(pr.pr_plViewer.pl_vPosition(1), c.fViewerX);
    EXPECT_EQ(pr.pr_plViewer.pl_vPosition(2), 0.0f);
    if (std::isnan(c.fCentreShift)) {
      EXPECT_TRUE(pr.pr_boxCentering.IsEmpty());
    } else {
      EXPECT_EQ(pr.pr_boxCentering.Min()(1), c.fCentreShift);
      EXPECT_EQ(pr.pr_boxCentering.Max()(1), 640 + c.fCentreShift);
      EXPECT_EQ(pr.pr_boxCentering.Max()(2), 480.0f);
      // the shifted box gives the projection its centre; the screen stays where it was
      pr.Prepare();
      EXPECT_FLOAT_EQ(pr.pr_vScreenCenter(1), 320 + c.fCentreShift);
      EXPECT_EQ(pr.pr_boxScreen.Min()(1), 0.0f);
    }
  }
}

TEST_F(StereoTest, SeparationAndOffsetAreClampedOnEveryAdjustment)
{
  const struct {
    FLOAT fSeparation, fSeparationAfter;
    INDEX iOffset, iOffsetAfter;
  } aCases[] = {{0.0f, 0.01f, 150, 100}, {3.0f, 1.0f, -150, -100}, {0.5f, 0.5f, 20, 20}, {NAN, 0.01f, 0, 0}};
  for (const auto &c : aCases) {
    gfx_fStereoSeparation = c.fSeparation;
    gfx_iStereoOffset = c.iOffset;
    CPerspectiveProjection3D pr;
    Stereo_AdjustProjection(pr, 2, 1.0f);   // stereo is off: only the clamping
    EXPECT_EQ(gfx_fStereoSeparation, c.fSeparationAfter);
    EXPECT_EQ(gfx_iStereoOffset, c.iOffsetAfter);
  }
}

// The graphics profile: its shape, and the scene renderer's two counters after the frame end's.
TEST(GfxProfileTest, TheFormCountsSceneGroupsAndTrianglesInCountersElevenAndTwelve)
{
  EXPECT_EQ(_pfGfxProfile->pfm_strTitle, "Gfx");
  EXPECT_EQ(_pfGfxProfile->pfm_strAveragingUnit, "frames");
  EXPECT_EQ(_pfGfxProfile->pfm_aCounters.Count(), 13);
  EXPECT_EQ(_pfGfxProfile->pfm_aTimers.Count(), 31);
  EXPECT_EQ(GPC_SCENEGROUPS, 11);
  EXPECT_EQ(GPC_SCENETRIANGLES, 12);
}

} // namespace
