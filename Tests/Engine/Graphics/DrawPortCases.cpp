// Draw ports on the recording fake: the shapes of ports, clones and their clip rectangles,
// letter-boxing, IDs, the 2D and 3D mappings and the view port's swap and end. Part of the
// raster test program.

#include "DrawPortTestSupport.h"

#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Math/Projection.h>

using dptest::Box;
using gltest::_fgl;

namespace {

class DrawPortTest : public dptest::DrawPortTest {};

TEST_F(DrawPortTest, PortShapesAreDualHeadOrWideByTheirSides)
{
  struct Row {
    INDEX pixWidth, pixHeight;
    BOOL bDualHead, bWide;
  };
  for (const Row &row : {Row{640, 480, FALSE, FALSE}, Row{1280, 480, TRUE, FALSE}, Row{1280, 720, FALSE, TRUE}}) {
    CViewPort vp(row.pixWidth, row.pixHeight, NULL);
    SCOPED_TRACE(row.pixWidth * 10000 + row.pixHeight);
    EXPECT_EQ(vp.vp_Raster.ra_dpMain.IsDualHead(), row.bDualHead);
    EXPECT_EQ(vp.vp_Raster.ra_dpMain.IsWideScreen(), row.bWide);
  }
}

TEST_F(DrawPortTest, AWideScreenViewIsLetterBoxedWithBlackBars)
{
  CViewPort vp(640, 480, NULL);
  CDrawPort &dpMain = vp.vp_Raster.ra_dpMain;
  dpMain.dp_fWideFactor = 0.5f;
  CDrawPort dpWide(&dpMain, 0.0, 0.0, 1.0, 1.0);
  dpMain.MakeWideScreen(&dpWide);
  EXPECT_EQ(dpWide.dp_pixTop, 60);
  EXPECT_EQ(dpWide.dp_pixBottom, 419);
  EXPECT_EQ(dpWide.dp_pixHeight, 360);
  EXPECT_EQ(dpWide.dp_pixWidth, 640);
  EXPECT_FLOAT_EQ(dpWide.dp_fWideFactor, 0.75f);
  // the bars, rows 0..59 and 420..479, in the device's bottom-up rows, cleared opaque black
  EXPECT_EQ(_fgl.Count("glScissor", {0, 420, 640, 60}), 1);
  EXPECT_EQ(_fgl.Count("glScissor", {0, 0, 640, 60}), 1);
  EXPECT_EQ(_fgl.Count("glClearColor", {0, 0, 0, 1}), 2);
  EXPECT_EQ(_fgl.Count("glClear", {GL_COLOR_BUFFER_BIT}), 2);
  EXPECT_EQ(vp.vp_Raster.ra_ctLocks, 0);

  // 640 x 368 would keep 8 rows: the view is the whole port and keeps its factor
  _fgl.calls.clear();
  CViewPort vpLow(640, 368, NULL);
  vpLow.vp_Raster.ra_dpMain.dp_fWideFactor = 0.5f;
  vpLow.vp_Raster.ra_dpMain.MakeWideScreen(&dpWide);
  EXPECT_EQ(dpWide.dp_pixTop, 0);
  EXPECT_EQ(dpWide.dp_pixHeight, 368);
  EXPECT_FLOAT_EQ(dpWide.dp_fWideFactor, 0.5f);
  EXPECT_EQ(_fgl.Count("glClear"), 0);
}

// A raster that cannot be locked, as when its view port cannot be made current.
class CLockedOutRaster : public CRaster {
public:
  CLockedOutRaster(void) : CRaster(640, 480, 0) {}
  BOOL Lock(void) override { return FALSE; }
};

TEST_F(DrawPortTest, WithoutARasterLockTheWideViewIsMadeWithoutBars)
{
  CLockedOutRaster ra;
  CDrawPort dpWide(&ra.ra_dpMain, 0.0, 0.0, 1.0, 1.0);
  ra.ra_dpMain.MakeWideScreen(&dpWide);
  EXPECT_EQ(dpWide.dp_pixTop, 60);
  EXPECT_EQ(dpWide.dp_pixHeight, 360);
  EXPECT_EQ(_fgl.Count("glClear"), 0);
  EXPECT_EQ(_fgl.Count("glScissor"), 0);
  EXPECT_FALSE(ra.ra_dpMain.Lock());
}

// Columns and rows of a port's rectangle and clip rectangle.
std::vector<INDEX> Rect(const CDrawPort &dp)
{
  return {dp.dp_pixLeft, dp.dp_pixTop, dp.dp_pixRight, dp.dp_pixBottom};
}
std::vector<INDEX> Clip(const CDrawPort &dp)
{
  return {dp.dp_pixClipLeft, dp.dp_pixClipTop, dp.dp_pixClipRight, dp.dp_pixClipBottom};
}

TEST_F(DrawPortTest, ClonesKeepTheirRectanglesAndClipAtTheirParent)
{
  CViewPort vp(640, 480, NULL);
  CDrawPort &dpMain = vp.vp_Raster.ra_dpMain;
  dpMain.dp_pixLetterGap = 3;
  dpMain.dp_fTextScale = 2.0f;
  dpMain.dp_iCodeMode = -1;
  dpMain.dp_ulExtra = 77;
  dpMain.dp_ulBlendAlpha = 100;
  CDrawPort dpBox(&dpMain, Box(100, 100, 200, 200));
  EXPECT_EQ(Rect(dpBox), (std::vector<INDEX>{100, 100, 199, 199}));
  EXPECT_DOUBLE_EQ(dpBox.dp_dRelLeft, 100 / 640.0);
  EXPECT_DOUBLE_EQ(dpBox.dp_dRelHeight, 100 / 480.0);
  // settings are inherited, the tint is not
  EXPECT_EQ(dpBox.dp_pixLetterGap, 3);
  EXPECT_FLOAT_EQ(dpBox.dp_fTextScale, 2.0f);
  EXPECT_EQ(dpBox.dp_iCodeMode, -1);
  EXPECT_EQ(dpBox.dp_ulExtra, 77u);
  EXPECT_EQ(dpBox.dp_ulBlendAlpha, 0u);
  EXPECT_FALSE(dpBox.dp_lnInRaster.IsLinked());

  CDrawPort dpPast(&dpBox, Box(50, 50, 150, 150));
  EXPECT_EQ(Rect(dpPast), (std::vector<INDEX>{150, 150, 249, 249}));
  EXPECT_EQ(Clip(dpPast), (std::vector<INDEX>{150, 150, 199, 199}));
  CDrawPort dpRight(&dpBox, Box(150, 10, 200, 20));
  EXPECT_EQ(Rect(dpRight), (std::vector<INDEX>{250, 110, 299, 119}));
  EXPECT_EQ(Clip(dpRight), (std::vector<INDEX>{0, 110, 0, 119}));
  CDrawPort dpBelow(&dpBox, Box(10, 100, 20, 120));
  EXPECT_EQ(Clip(dpBelow), (std::vector<INDEX>{110, 0, 119, 0}));

  // fractions multiply through generations
  CDrawPort dpHalf(&dpMain, 0.5, 0.5, 0.5, 0.5);
  CDrawPort dpQuarter(&dpHalf, 0.0, 0.5, 0.5, 0.5);
  EXPECT_EQ(Rect(dpQuarter), (std::vector<INDEX>{320, 360, 479, 479}));
  EXPECT_DOUBLE_EQ(dpQuarter.dp_dRelWidth, 0.25);

  // a resize moves the raster's own port; clones keep their pixels until made again
  vp.vp_Raster.Resize(320, 240);
  EXPECT_EQ(Rect(dpMain), (std::vector<INDEX>{0, 0, 319, 239}));
  EXPECT_EQ(Rect(dpQuarter), (std::vector<INDEX>{320, 360, 479, 479}));
}

TEST_F(DrawPortTest, ADualHeadPortSplitsIntoHalves)
{
  CViewPort vp(1280, 480, NULL);
  CDrawPort dpLeft(&vp.vp_Raster.ra_dpMain, (INDEX)TRUE);
  CDrawPort dpRight(&vp.vp_Raster.ra_dpMain, (INDEX)FALSE);
  EXPECT_EQ(Rect(dpLeft), (std::vector<INDEX>{0, 0, 639, 479}));
  EXPECT_EQ(Rect(dpRight), (std::vector<INDEX>{640, 0, 1279, 479}));
  CViewPort vpSingle(640, 480, NULL);
  CDrawPort dpWhole(&vpSingle.vp_Raster.ra_dpMain, (INDEX)FALSE);
  EXPECT_EQ(Rect(dpWhole), (std::vector<INDEX>{0, 0, 639, 479}));
}

// CRC-32, reflected polynomial 0xEDB88320, bit by bit: each word's bytes from the most
// significant down.
ULONG ReferenceCRC(const std::vector<ULONG> &aulWords)
{
  ULONG ulCRC = 0xFFFFFFFF;
  for (ULONG ulWord : aulWords) {
    for (int iShift = 24; iShift >= 0; iShift -= 8) {
      ulCRC ^= (ulWord >> iShift) & 0xFF;
      for (int iBit = 0; iBit < 8; iBit++) {
        ulCRC = (ulCRC >> 1) ^ ((ulCRC & 1) ? 0xEDB88320 : 0);
      }
    }
  }
  return ~ulCRC;
}

TEST_F(DrawPortTest, AnIDNamesARectangleOfARaster)
{
  CViewPort vp(640, 480, NULL);
  CDrawPort &dpMain = vp.vp_Raster.ra_dpMain;
  CDrawPort dpA(&dpMain, Box(10, 20, 110, 70));
  CDrawPort dpB(&dpMain, Box(10, 20, 110, 70));
  CDrawPort dpShifted(&dpMain, Box(11, 20, 111, 70));
  EXPECT_EQ(dpA.GetID(), dpB.GetID());
  EXPECT_NE(dpA.GetID(), dpShifted.GetID());
  const ULONG ulRaster = (ULONG)(uintptr_t)&vp.vp_Raster;
  EXPECT_EQ(dpA.GetID(), ReferenceCRC({ulRaster, 10, 20, 109, 69}));
  CViewPort vpOther(640, 480, NULL);
  EXPECT_NE(vpOther.vp_Raster.ra_dpMain.GetID(), dpMain.GetID());
}

TEST_F(DrawPortTest, TheOrthoMappingCountsFromThePortsOwnCorner)
{
  CViewPort vp(640, 480, NULL);
  CDrawPort dpBox(&vp.vp_Raster.ra_dpMain, Box(100, 100, 200, 200));
  CDrawPort dpPast(&dpBox, Box(-20, 50, 80, 150));   // columns 80..179 clipped to 100..179, rows 150..249 to 150..199
  ogl_iFinish = 7;
  d3d_iFinish = -2;
  dpPast.SetOrtho();
  EXPECT_EQ(ogl_iFinish, 3);
  EXPECT_EQ(d3d_iFinish, 0);
  EXPECT_EQ(_fgl.Count("glFinish"), 1);
  // glOrtho takes left, right, bottom, top, near, far
  EXPECT_EQ(_fgl.Count("glOrtho", {20, 100, 50, 0, 0, -1}), 1);
  EXPECT_EQ(GFX_eCullFace, GFX_FACE_NONE);

  ogl_iFinish = 1;
  _fgl.calls.clear();
  ASSERT_TRUE(dpPast.Lock());
  dpPast.Unlock();
  EXPECT_EQ(_fgl.Count("glFinish"), 0);
  EXPECT_EQ(_fgl.Count("glViewport", {100, 480 - 200, 80, 50}), 1);
}

// A prepared 90-degree perspective view over 640 x 480, looking along -z from the origin.
CPerspectiveProjection3D Perspective(FLOAT fFar)
{
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = fFar;
  pr.pr_fDepthBufferNear = 0.25f;
  pr.pr_fDepthBufferFar = 0.75f;
  return pr;
}

TEST_F(DrawPortTest, TheProjectionSetsTheFrustumOfItsSidePlanes)
{
  CViewPort vp(640, 480, NULL);
  CAnyProjection3D apr;
  CPerspectiveProjection3D pr = Perspective(-1.0f);
  pr.Prepare();
  apr = pr;
  vp.vp_Raster.ra_dpMain.SetProjection(apr);
  // the side planes cross the near plane at x = -+0.5 and y = -+0.375; no far plane is far 100000
  const auto apFrustum = _fgl.Calls("glFrustum");
  ASSERT_EQ(apFrustum.size(), 1u);
  const std::vector<double> adExpected = {-0.5, 0.5, -0.375, 0.375, 0.5, 100000};
  for (size_t i = 0; i < adExpected.size(); i++) {
    EXPECT_NEAR(apFrustum[0]->adArgs[i], adExpected[i], 1e-5) << i;
  }
  EXPECT_EQ(_fgl.Count("glDepthRange", {0.25, 0.75}), 1);
  EXPECT_EQ(_fgl.Count("glCullFace", {GL_BACK}), 1);
  EXPECT_EQ(_fgl.Count("glEnable", {GL_CLIP_PLANE0}), 0);

  // seen in a mirror, what lies behind the mirror plane is clipped away
  _fgl.calls.clear();
  CPerspectiveProjection3D prMirror = Perspective(200.0f);
  prMirror.pr_bMirror = TRUE;
  prMirror.pr_plMirror = FLOATplane3D(FLOAT3D(0, 0, 1), -10.0f);
  prMirror.Prepare();
  apr = prMirror;
  vp.vp_Raster.ra_dpMain.SetProjection(apr);
  EXPECT_NEAR(_fgl.Calls("glFrustum").at(0)->adArgs[5], 200, 1e-5);
  EXPECT_EQ(_fgl.Count("glEnable", {GL_CLIP_PLANE0}), 1);
  const FLOATplane3D &pl = prMirror.pr_plMirrorView;
  EXPECT_EQ(_fgl.Count("glClipPlane", {GL_CLIP_PLANE0, pl(1), pl(2), pl(3), -pl.pl_distance}), 1);
  EXPECT_NE(pl.pl_distance, 0.0f);

  // the 2D mapping takes the clip plane away again
  _fgl.calls.clear();
  vp.vp_Raster.ra_dpMain.SetOrtho();
  EXPECT_EQ(_fgl.Count("glDisable", {GL_CLIP_PLANE0}), 1);
}

TEST_F(DrawPortTest, AnIsometricProjectionIsAnOrthoBoxInViewUnits)
{
  CViewPort vp(640, 480, NULL);
  CIsometricProjection3D pr;
  pr.ipr_fZoomFactor = 2.0f;
  pr.pr_fViewStretch = 2.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  pr.pr_fNearClipDistance = 1.0f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.Prepare();
  CAnyProjection3D apr;
  apr = pr;
  vp.vp_Raster.ra_dpMain.SetProjection(apr);
  // 4 pixels a unit around the centre (320, 240); y grows upwards
  EXPECT_EQ(_fgl.Count("glOrtho", {-80, 80, -60, 60, 1, 100000}), 1);
}

TEST_F(DrawPortTest, AClosedCanvasNeitherSwapsNorCounts)
{
  // no API: the window is never handed to the windowing layer
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  GFX_SetFunctionPointers(GAT_NONE);
  CViewPort *pvp = new CViewPort(64, 64, (SDL_Window *)&_fgl);
  _pGfx->gl_pvpActive = pvp;
  const INDEX iFrame = _pGfx->gl_iFrameNumber;
  const INDEX ctSwaps = _pfGfxProfile->pfm_ctAveraging;
  pvp->CloseCanvas(FALSE);
  pvp->SwapBuffers();
  EXPECT_EQ(_pGfx->gl_iFrameNumber, iFrame);
  EXPECT_EQ(_pfGfxProfile->pfm_ctAveraging, ctSwaps);
  pvp->OpenCanvas();
  pvp->SwapBuffers();
  EXPECT_EQ(_pGfx->gl_iFrameNumber, iFrame + 1);
  EXPECT_EQ(_pfGfxProfile->pfm_ctAveraging, ctSwaps + 1);
  delete pvp;
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);
}

} // namespace
