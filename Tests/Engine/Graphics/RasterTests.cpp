// Rasters and draw ports on the recording fake: nested locks, the device viewport of a draw
// port, and drawing with no display mode.

#include "GLTestSupport.h"

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Geometry.h>

using gltest::_fgl;

namespace {

// Each test builds its own view port and checks two things: the GL calls the fake recorded and the
// engine's own lock counts and globals.
class RasterTest : public gltest::FakeGLTest {};

TEST_F(RasterTest, AnEmptyRasterDoesNotLockUntilResizedToOnePixel)
{
  // One zero side is enough to refuse the lock, whatever the other side is. A refused lock leaves
  // the count at 0, so no Unlock may follow it.
  CViewPort vp(0, 100, NULL);
  CRaster &ra = vp.vp_Raster;
  EXPECT_FALSE(ra.Lock());
  EXPECT_EQ(ra.ra_ctLocks, 0);
  EXPECT_FALSE(ra.ra_dpMain.Lock());

  // Resize raises each side to at least 1, and the raster's main draw port follows the new size.
  ra.Resize(0, 0);
  EXPECT_EQ(ra.ra_pixWidth, 1);
  EXPECT_EQ(ra.ra_pixHeight, 1);
  EXPECT_EQ(ra.ra_dpMain.dp_pixWidth, 1);
  EXPECT_TRUE(ra.Lock());
  EXPECT_EQ(ra.ra_ctLocks, 1);
  ra.Unlock();
}

TEST_F(RasterTest, NestedLocksReachTheLibraryOnlyAtTheOutermostLevel)
{
  CViewPort vp(64, 64, NULL);
  CRaster &ra = vp.vp_Raster;
  ASSERT_TRUE(ra.Lock());
  EXPECT_EQ(_pGfx->gl_pvpActive, &vp);
  _pGfx->gl_pvpActive = NULL;   // a second trip to the library would make the view port current again
  ASSERT_TRUE(ra.Lock());
  EXPECT_EQ(ra.ra_ctLocks, 2);
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);
  ra.Unlock();
  EXPECT_EQ(ra.ra_ctLocks, 1);
  ra.Unlock();
  EXPECT_EQ(ra.ra_ctLocks, 0);
}

TEST_F(RasterTest, ADrawPortGetsTheDeviceViewportOnceUntilTheNextSwap)
{
  CViewPort vp(640, 480, NULL);
  CDrawPort dpTop(&vp.vp_Raster.ra_dpMain, PIXaabbox2D(PIX2D(0, 0), PIX2D(640, 100)));
  CDrawPort *pdpTop = &dpTop;
  // GL counts y from the bottom edge and the port from the top, so the port's 100 top rows start
  // at 480 - 100 = 380.
  const std::vector<double> adTop = {0, 380, 640, 100};

  ASSERT_TRUE(pdpTop->Lock());
  pdpTop->Unlock();
  ASSERT_TRUE(pdpTop->Lock());
  pdpTop->Unlock();
  EXPECT_EQ(_fgl.Count("glViewport", adTop), 1);
  EXPECT_EQ(_fgl.Count("glScissor", adTop), 1);
  // Counted without arguments, so a viewport sent for any other port would show up here too.
  EXPECT_EQ(_fgl.Count("glViewport"), 1);

  // The swap makes the engine forget which port was set last, so the same port sends its rectangle
  // again.
  _pGfx->SwapBuffers(&vp);
  ASSERT_TRUE(pdpTop->Lock());
  pdpTop->Unlock();
  EXPECT_EQ(_fgl.Count("glViewport", adTop), 2);

  // another port switches, and so does switching back
  ASSERT_TRUE(vp.vp_Raster.ra_dpMain.Lock());
  vp.vp_Raster.ra_dpMain.Unlock();
  EXPECT_EQ(_fgl.Count("glViewport", {0, 0, 640, 480}), 1);
  ASSERT_TRUE(pdpTop->Lock());
  pdpTop->Unlock();
  EXPECT_EQ(_fgl.Count("glScissor", adTop), 3);

  // without the optimisation every lock sets them
  gap_bOptimizeStateChanges = 0;
  ASSERT_TRUE(pdpTop->Lock());
  pdpTop->Unlock();
  gap_bOptimizeStateChanges = 1;
  // The same port was locked last, so this fourth call comes only from the switched-off
  // optimisation.
  EXPECT_EQ(_fgl.Count("glViewport", adTop), 4);
}

TEST_F(RasterTest, AnOpaqueFillClearsAndATranslucentOneBlendsARectangle)
{
  CViewPort vp(32, 16, NULL);
  CDrawPort &dp = vp.vp_Raster.ra_dpMain;
  ASSERT_TRUE(dp.Lock());
  // Locking records calls of its own; dropping them leaves only what Fill sends.
  _fgl.calls.clear();
  // The lowest byte is alpha: FF takes the clearing path, while 80 below needs blending and two
  // triangles, hence 6 indices.
  dp.Fill(0x336699FF);
  EXPECT_EQ(_fgl.Count("glClear", {GL_COLOR_BUFFER_BIT}), 1);
  const auto apClear = _fgl.Calls("glClearColor");
  ASSERT_EQ(apClear.size(), 1u);
  EXPECT_FLOAT_EQ(apClear[0]->adArgs[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(apClear[0]->adArgs[2], 0x99 / 255.0f);
  EXPECT_EQ(_fgl.Count("glDrawElements"), 0);

  _fgl.calls.clear();
  dp.Fill(0xFFFFFF80);
  EXPECT_EQ(_fgl.Count("glClear"), 0);
  EXPECT_EQ(_fgl.Count("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}), 1);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 6}), 1);

  _fgl.calls.clear();
  dp.FillZBuffer(0.25f);
  // 0.25 is exact in binary, so the float compares equal to the recorded double.
  EXPECT_EQ(_fgl.Count("glClearDepth", {0.25}), 1);
  EXPECT_EQ(_fgl.Count("glClear", {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), 1);
  dp.Unlock();
}

TEST_F(RasterTest, WithoutADisplayModeLockingSucceedsAndNothingIsDrawn)
{
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  GFX_SetFunctionPointers(GAT_NONE);
  CViewPort vp(32, 16, NULL);
  CDrawPort &dp = vp.vp_Raster.ra_dpMain;
  ASSERT_TRUE(dp.Lock());
  dp.Fill(0x000000FF);
  dp.Fill(0x00000080);
  dp.FillZBuffer(1.0f);
  dp.Unlock();
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(_fgl.calls.empty()) << _fgl.calls.front().strName;
  EXPECT_NE(GFX_ulLastDrawPortID, 0u);
}

} // namespace
