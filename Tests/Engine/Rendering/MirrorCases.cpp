// Mirrors and warp portals of a view: a room of the test library's hall whose walls carry
// mirror types, seen by renderer 0 on the recording fake; renderer 1 renders what they show
// into parts of the port. Part of the renderer test program.

#include "../Brushes/RoomTestSupport.h"
#include "../Graphics/DrawPortTestSupport.h"
#include "../Math/ProjectionTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"
#include "RendererTestSupport.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Graphics/DepthCheck.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>

#include <array>
#include <vector>

namespace {

using enttest::Property;
using gltest::_fgl;

// A rectangle of the device: x, y from the bottom, width, height.
typedef std::array<double, 4> DeviceRect;

// One room 4 wide, 3 high and 4 deep (x 0..4, y 0..3, z -4..0) of a zoning hall, a viewer in
// it at (2, 1.5, -1) looking down -z at the far wall, over a 320 x 240 port.
class MirrorTest : public dptest::DrawPortTest {
protected:
  CWorld m_wo;
  CEntity *m_penHall = NULL;
  CEntity *m_penViewer = NULL;
  CBrushSector *m_pbscRoom = NULL;
  CViewPort *m_pvp = NULL;
  CAnyProjection3D m_apr;
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;
  INDEX m_iRenderMirrorsSaved = wld_bRenderMirrors;

  void SetUp() override
  {
    DrawPortTest::SetUp();
    enttest::StartEntityParts();
    ogl_iFinish = 0;
    m_pvp = new CViewPort(320, 240, NULL);
    m_penHall = enttest::Create(m_wo, "Hall");
    Property<BOOL>(m_penHall, "Mirror") = TRUE;
    m_penHall->Initialize(EVoid());
    m_pbscRoom = &roomtest::AddBox(m_penHall->en_pbrBrush, FLOAT3D(0, 0, -4), FLOAT3D(4, 3, 0));
    m_wo.wo_baBrushes->CalculateBoundingBoxes();
    m_penViewer = roomtest::NewEntity(m_wo, FLOAT3D(2, 1.5f, -1));
    AddRelationPair(m_pbscRoom->bsc_rsEntities, m_penViewer->en_rdSectors);

    CPerspectiveProjection3D pr = prtest::Perspective90(320, 240, 0.1f);
    pr.pr_plViewer = CPlacement3D(FLOAT3D(2, 1.5f, -1), ANGLE3D(0, 0, 0));
    m_apr = pr;
  }
  void TearDown() override
  {
    for (CRenderer &re : _areRenderers) {
      re.CleanupScanning();
      re.re_amiMirrors.PopAll();
      re.re_pdpDrawPort = NULL;
    }
    _avtxScene.PopAll();
    _wrpWorldRenderPrefs = m_wrpSaved;
    wld_bRenderMirrors = m_iRenderMirrorsSaved;
    m_wo.Clear();
    delete m_pvp;
    DrawPortTest::TearDown();
  }

  CDrawPort &MainPort(void) { return m_pvp->vp_Raster.ra_dpMain; }

  // The room's polygon that lies wholly in the plane of the given coordinate (1 x, 2 y, 3 z).
  CBrushPolygon &Wall(INDEX iAxis, FLOAT fAt)
  {
    for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = m_pbscRoom->bsc_abpoPolygons[i];
      if (bpo.bpo_boxBoundingBox.Min()(iAxis) == fAt && bpo.bpo_boxBoundingBox.Max()(iAxis) == fAt) {
        return bpo;
      }
    }
    ADD_FAILURE() << "no wall at " << fAt;
    return m_pbscRoom->bsc_abpoPolygons[0];
  }
  CBrushPolygon &FarWall(void) { return Wall(3, -4.0f); }
  CBrushPolygon &Floor(void) { return Wall(2, 0.0f); }

  // A view rendered the way the game renders it, into the locked main port; answers how
  // many renders ran (renderer 0's and renderer 1's).
  INDEX Render(CDrawPort *pdp = NULL)
  {
    CDrawPort &dp = pdp != NULL ? *pdp : MainPort();
    EXPECT_TRUE(dp.Lock());
    _fgl.calls.clear();
    const INDEX ctRenders = rpRenderProfile.pfm_ctAveraging;
    RenderView(m_wo, *m_penViewer, m_apr, dp);
    EXPECT_EQ(m_pvp->vp_Raster.ra_ctLocks, 1) << "the view leaves its port locked";
    dp.Unlock();
    return rpRenderProfile.pfm_ctAveraging - ctRenders;
  }

  // Renderer 0 scanned the view as Render scans it, without drawing: its mirrors collected.
  CRenderer &Scanned(void)
  {
    CRenderer &re = rendertest::Prepared(m_wo, m_penViewer, m_apr, MainPort());
    re.AddInitialSectors();
    re.ScanForOtherSectors();
    return re;
  }

  // The device rectangles within which the depth buffer was cleared, or the colour buffer,
  // in order: the scissor set last before each clear, at first the whole port's, which was
  // locked before the log began.
  std::vector<DeviceRect> Clears(GLbitfield ulBit) const
  {
    std::vector<DeviceRect> aRects;
    DeviceRect rectScissor = {0, 0, 320, 240};
    for (const gltest::GLCall &call : _fgl.calls) {
      if (call.strName == "glScissor") {
        rectScissor = {call.adArgs[0], call.adArgs[1], call.adArgs[2], call.adArgs[3]};
      } else if (call.strName == "glClear" && ((ULONG)call.adArgs[0] & ulBit)) {
        aRects.push_back(rectScissor);
      }
    }
    return aRects;
  }
  // Passes that wrote depth only: the colour mask shut.
  int DepthOnlyPasses(void) const { return _fgl.Count("glColorMask", {0, 0, 0, 0}); }
};

const DeviceRect _rectWhole = {0, 0, 320, 240};

// The pass skips a mirror whose largest polygon covers fewer than five pixels; the main view
// still draws the polygon itself.
TEST_F(MirrorTest, AMirrorIsRenderedOnlyWhenOnePolygonCoversFivePixels)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  for (INDEX ctPixels : {4, 5}) {
    CRenderer &re = Scanned();
    ASSERT_EQ(re.re_amiMirrors.Count(), 1);
    CMirror &mi = re.re_amiMirrors[0];
    ASSERT_EQ(mi.mi_cspoPolygons.Count(), 1);
    mi.mi_cspoPolygons[0].scp_ctPixels = ctPixels;
    const INDEX ctRenders = rpRenderProfile.pfm_ctAveraging;
    _bMirrorDrawn = FALSE;
    _fgl.calls.clear();
    ASSERT_TRUE(MainPort().Lock());
    re.RenderMirrors();
    MainPort().Unlock();
    EXPECT_EQ(_bMirrorDrawn, ctPixels == 5) << ctPixels;
    EXPECT_EQ(rpRenderProfile.pfm_ctAveraging - ctRenders, ctPixels == 5 ? 1 : 0) << ctPixels;
    EXPECT_EQ(re.re_amiMirrors.Count(), 0) << "the pass pops its mirrors";
    EXPECT_EQ(mi.mi_fpixMaxPolygonArea, (FLOAT)ctPixels);
    _avtxScene.PopAll();
  }
}

// Polygons join the mirror of their type: one render per type the world answers, none for a
// type it does not answer, none while mirrors are off.
TEST_F(MirrorTest, EachMirrorTypeTheWorldAnswersGetsOneRender)
{
  struct Row {
    const char *strName;
    UBYTE ubWall, ubFloor;
    BOOL bAnswered, bMirrorsOn;
    INDEX ctMirrors, ctPolygonsFirst, ctRenders;
  } aRows[] = {
    {"one type", 1, 1, TRUE, TRUE, 1, 2, 2},
    {"two types", 1, 2, TRUE, TRUE, 2, 1, 3},
    {"not answered", 1, 0, FALSE, TRUE, 1, 0, 1},
    {"mirrors off", 1, 1, TRUE, FALSE, 0, 0, 1},
  };
  for (const Row &row : aRows) {
    FarWall().bpo_bppProperties.bpp_ubMirrorType = row.ubWall;
    Floor().bpo_bppProperties.bpp_ubMirrorType = row.ubFloor;
    Property<BOOL>(m_penHall, "Mirror") = row.bAnswered;
    _wrpWorldRenderPrefs.wrp_bMirrorsOn = row.bMirrorsOn;

    CRenderer &re = Scanned();
    ASSERT_EQ(re.re_amiMirrors.Count(), row.ctMirrors) << row.strName;
    if (row.ctMirrors > 0) {
      EXPECT_EQ(re.re_amiMirrors[0].mi_iMirrorType, row.bAnswered ? 1 : -1) << row.strName;
      EXPECT_EQ(re.re_amiMirrors[0].mi_cspoPolygons.Count(), row.ctPolygonsFirst) << row.strName;
    }
    re.CleanupScanning();
    re.re_amiMirrors.PopAll();
    _avtxScene.PopAll();

    EXPECT_EQ(Render(), row.ctRenders) << row.strName;
    EXPECT_EQ(_bMirrorDrawn, row.ctRenders > 1) << row.strName;
    // renderer 1 sees the same mirror polygons and collects none of them
    EXPECT_EQ(_areRenderers[1].re_amiMirrors.Count(), 0) << row.strName;
  }
}

// Renderer 1 sees the view reflected in the mirror's plane moved back a little, draws into
// the part of the port the mirror covers (widened by a pixel) and keeps the whole port as its
// screen, so that the reflection lines up with the view; then the mirror's polygons seal the
// image in a depth buffer cleared whole.
TEST_F(MirrorTest, TheReflectionIsDrawnIntoItsPartAndSealedInTheDepthBuffer)
{
  CBrushPolygon &bpoWall = FarWall();
  bpoWall.bpo_bppProperties.bpp_ubMirrorType = 1;
  ASSERT_EQ(Render(), 2);

  const CPerspectiveProjection3D &pr = _areRenderers[1].re_prProjection.ap_Perspective;
  EXPECT_TRUE(pr.pr_bMirror);
  EXPECT_FALSE(pr.pr_bViewClipPlane);
  const FLOATplane3D &plWall = bpoWall.bpo_pbplPlane->bpl_plAbsolute;
  EXPECT_EQ(FLOAT3D(pr.pr_plMirror.Normal()), FLOAT3D(plWall.Normal()));
  EXPECT_FLOAT_EQ(pr.pr_plMirror.pl_distance, plWall.pl_distance + 0.05f);
  EXPECT_EQ(pr.pr_boxScreen, FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(320, 240)));

  // the wall seen from 3 units away through 90 degrees (160 pixels a unit at distance 1):
  // x 0..4 lies 2 units either side of the eye, 106.67 pixels each way of the centre column
  // 160, y 0..3 1.5 above and below it, 80 pixels each way of the centre row 120. Its spans
  // begin at column ceil(53.33) = 54 and end before ceil(266.67) = 267, on the lines 40 to
  // 199; the mirror's box (54, 40)..(267, 199) widened by a pixel is the part (53, 39) to
  // (268, 200), whose last pixels (267, 199) end its sub-screen box one further on
  const FLOATaabbox2D &boxPart = pr.ppr_boxClip;
  EXPECT_EQ(boxPart.Min()(1), 53);
  EXPECT_EQ(boxPart.Max()(1), 268);
  EXPECT_EQ(boxPart.Min()(2), 39);
  EXPECT_EQ(boxPart.Max()(2), 200);
  const DeviceRect rectPart = {boxPart.Min()(1), 240 - boxPart.Max()(2), boxPart.Max()(1) - boxPart.Min()(1),
                               boxPart.Max()(2) - boxPart.Min()(2)};
  EXPECT_EQ(_fgl.Count("glViewport", {rectPart[0], rectPart[1], rectPart[2], rectPart[3]}), 1);

  // renderer 1 clears its part; the pass then clears the whole port and writes the wall's
  // depth, and the view clears nothing more
  EXPECT_EQ(Clears(GL_DEPTH_BUFFER_BIT), (std::vector<DeviceRect>{rectPart, _rectWhole}));
  EXPECT_EQ(DepthOnlyPasses(), 1);
}

// Each mirror drawn clears the whole depth buffer before its own polygons' depth is written,
// so the second image is not cut by the first mirror's depth.
TEST_F(MirrorTest, EachDrawnMirrorClearsTheWholeDepthBufferAgain)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  Floor().bpo_bppProperties.bpp_ubMirrorType = 2;
  ASSERT_EQ(Render(), 3);
  const std::vector<DeviceRect> aClears = Clears(GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(aClears.size(), 4u);
  EXPECT_EQ(aClears[1], _rectWhole);
  EXPECT_EQ(aClears[3], _rectWhole);
  EXPECT_NE(aClears[0], _rectWhole) << "renderer 1 clears only its part";
  EXPECT_EQ(DepthOnlyPasses(), 2);
}

// With mirror rendering off the part shows flat grey, and nothing renders it.
TEST_F(MirrorTest, WithoutMirrorRenderingThePartIsFilledGrey)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  wld_bRenderMirrors = 0;
  EXPECT_EQ(Render(), 1);
  EXPECT_TRUE(_bMirrorDrawn);
  const std::vector<const gltest::GLCall *> apcalls = _fgl.Calls("glClearColor");
  ASSERT_EQ(apcalls.size(), 1u);
  EXPECT_EQ(apcalls[0]->adArgs, (std::vector<double>{0x7F / 255.0f, 0x7F / 255.0f, 0x7F / 255.0f, 1.0f}));
  const std::vector<DeviceRect> aFills = Clears(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(aFills.size(), 1u);
  EXPECT_LT(aFills[0][2], 320) << "only the mirror's part";
  EXPECT_LT(aFills[0][3], 240) << "only the mirror's part";
  EXPECT_EQ(DepthOnlyPasses(), 1);
}

// A warp shows the view moved from its entry to its exit; it keeps the view's field of view
// unless its own lies within 1..170 degrees.
TEST_F(MirrorTest, AWarpTakesItsOwnFieldOfViewOnlyWithinRange)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  Property<BOOL>(m_penHall, "Warp") = TRUE;
  for (FLOAT fFOV : {0.0f, 1.0f, 60.0f, 170.0f, 171.0f, -1.0f}) {
    Property<FLOAT>(m_penHall, "Warp field of view") = fFOV;
    ASSERT_EQ(Render(), 2) << fFOV;
    const CPerspectiveProjection3D &pr = _areRenderers[1].re_prProjection.ap_Perspective;
    const FLOAT fExpected = (fFOV >= 1.0f && fFOV <= 170.0f) ? fFOV : 90.0f;
    EXPECT_EQ(pr.ppr_fFOVWidth, fExpected) << fFOV;
    EXPECT_FALSE(pr.pr_bMirror) << fFOV;
    EXPECT_TRUE(pr.pr_bViewClipPlane) << fFOV;
    // the exit is where the entry is: the warped viewer stays, clipped at the wall's nearest
    // point, 3 units ahead
    EXPECT_EQ(pr.pr_plViewer.pl_vPosition, FLOAT3D(2, 1.5f, -1)) << fFOV;
    EXPECT_EQ(FLOAT3D(pr.pr_plMirror.Normal()), FLOAT3D(0, 0, -1)) << fFOV;
    EXPECT_FLOAT_EQ(pr.pr_plMirror.pl_distance, 3.0f) << fFOV;
    EXPECT_EQ(_areRenderers[1].re_penViewer, nullptr) << fFOV;
  }
}

// A part of the port that cannot be locked skips its mirror: the main port is locked again
// and the view goes on as if there were no mirror.
TEST_F(MirrorTest, AMirrorWhosePartCannotBeLockedIsSkipped)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  // a port of the raster's whole size whose fractions are too small for any part of it to
  // have a pixel
  CDrawPort dp(&MainPort(), 0.0, 0.0, 1.0, 1.0);
  dp.dp_dRelHeight = 1e-6;
  EXPECT_EQ(Render(&dp), 1);
  EXPECT_FALSE(_bMirrorDrawn);
  EXPECT_EQ(Clears(GL_DEPTH_BUFFER_BIT), std::vector<DeviceRect>{_rectWhole});
  EXPECT_EQ(DepthOnlyPasses(), 0);
}

// What the view draws after the mirror's depth is written.
static int DrawsAfterTheMirror(void)
{
  size_t iSealed = 0;
  for (size_t i = 0; i < _fgl.calls.size(); i++) {
    if (_fgl.calls[i].strName == "glColorMask" && _fgl.calls[i].adArgs == std::vector<double>{0, 0, 0, 0}) {
      iSealed = i;
    }
  }
  int ctDraws = 0;
  for (size_t i = iSealed; i < _fgl.calls.size(); i++) {
    ctDraws += _fgl.calls[i].strName == "glDrawElements" || _fgl.calls[i].strName == "glDrawArrays";
  }
  return ctDraws;
}

// A flat terrain half a unit above the floor, reaching far beyond the room on every side.
static CEntity *AddTerrain(CWorld &wo, CBrushSector &bscRoom)
{
  terraintest::InstallDefaultLayerTexture();
  CEntity *penTerrain = roomtest::NewEntity(wo, FLOAT3D(-100, 0.5f, -200));
  penTerrain->InitAsTerrain();
  AddRelationPair(bscRoom.bsc_rsEntities, penTerrain->en_rdSectors);
  return penTerrain;
}

// Renderer 1 takes the terrains it sees into its own list; the view that shows the mirror
// still draws its own terrains after the mirror's image.
TEST_F(MirrorTest, AViewShowingAMirrorStillDrawsItsTerrains)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  EXPECT_EQ(Render(), 2);
  const int ctWithout = DrawsAfterTheMirror();
  AddTerrain(m_wo, *m_pbscRoom);
  EXPECT_EQ(Render(), 2);
  EXPECT_GT(DrawsAfterTheMirror(), ctWithout);
  EXPECT_TRUE(_areRenderers[0].re_lhActiveTerrains.IsEmpty());
  EXPECT_TRUE(_areRenderers[1].re_lhActiveTerrains.IsEmpty());
}

// Drawing the mirror's view clears the fog and haze flags of the terrains it draws; the view
// that shows the mirror keeps its own, so its terrain still gets its fog pass: with fog the
// terrain adds more draws after the mirror than without it.
TEST_F(MirrorTest, AViewShowingAMirrorKeepsTheFogOfItsTerrains)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  CEntity *penTerrain = AddTerrain(m_wo, *m_pbscRoom);
  // the draws the terrain adds to the view after the mirror
  auto TerrainDraws = [&](BOOL bFog) {
    Property<BOOL>(m_penHall, "Fog") = bFog;
    penTerrain->en_ulFlags |= ENF_HIDDEN;
    EXPECT_EQ(Render(), 2);
    const int ctWithout = DrawsAfterTheMirror();
    penTerrain->en_ulFlags &= ~ENF_HIDDEN;
    EXPECT_EQ(Render(), 2);
    return DrawsAfterTheMirror() - ctWithout;
  };
  const int ctPlain = TerrainDraws(FALSE);
  const int ctFogged = TerrainDraws(TRUE);
  EXPECT_GT(ctPlain, 0);
  EXPECT_GT(ctFogged, ctPlain) << "the fog pass of the terrain's tiles";
  EXPECT_EQ(penTerrain->en_ptrTerrain->te_ulFlags & (TR_HAS_FOG | TR_HAS_HAZE), 0UL);
}

// The main view reads the depth points that lens flares asked for since the last view, once
// per frame: the view renderer 1 makes of a mirror reads none.
TEST_F(MirrorTest, TheMainViewReadsTheDepthPointsAskedForBeforeIt)
{
  FarWall().bpo_bppProperties.bpp_ubMirrorType = 1;
  const INDEX iReadsSaved = gap_iOptimizeDepthReads;
  gap_iOptimizeDepthReads = 1;
  _adiDelayed.PopAll();
  ASSERT_TRUE(MainPort().Lock());
  EXPECT_FALSE(MainPort().IsPointVisible(100, 100, 0.5f, 77)) << "remembered, not read";
  MainPort().Unlock();
  EXPECT_EQ(Render(), 2);
  EXPECT_EQ(_fgl.Count("glReadPixels", {100, 240 - 100 - 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT}), 1);
  EXPECT_EQ(_fgl.Count("glReadPixels"), 1);
  _adiDelayed.PopAll();
  gap_iOptimizeDepthReads = iReadsSaved;
}

}  // namespace
