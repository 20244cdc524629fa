// The world renderer's entry, its renderer object, the visibility of sectors through portals
// and the statistics it keeps, on a scene of rooms of the test library joined by doorways and
// a graphics library on the recording fake of OpenGL.

#include "../Brushes/RoomTestSupport.h"
#include "../Graphics/GLTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Terrain/Terrain.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using enttest::Property;
using gltest::_fgl;

// Rooms one behind the other along -z, each 4 wide, 3 high and 4 deep, joined by doorways
// 2 wide and 2 high: D (z 0 .. 4), A (z -4 .. 0), B (z -8 .. -4), C (z -12 .. -8). A viewer
// in A looking down -z has B and C ahead and D behind.
const char *const _astrRooms = "DABC";

FLOATaabbox3D RoomBox(INDEX iRoom)
{
  const FLOAT fBack = 4.0f - 4.0f * iRoom;
  return FLOATaabbox3D(FLOAT3D(0, 0, fBack - 4.0f), FLOAT3D(4, 3, fBack));
}

FLOATaabbox3D Doorway(FLOAT fZ)
{
  return FLOATaabbox3D(FLOAT3D(1, 0, fZ), FLOAT3D(3, 2, fZ));
}

class RendererTest : public gltest::FakeGLTest {
protected:
  CWorld m_wo;
  CEntity *m_penHall = NULL;
  CEntity *m_penViewer = NULL;
  CAnyProjection3D m_apr;
  CRaster m_ra{320, 240, 0};
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;

  void SetUp() override
  {
    FakeGLTest::SetUp();
    enttest::StartEntityParts();
    _sfStats.Reset();
    _sfStats.sfm_bEnabled = FALSE;
    ogl_iFinish = 0;
    d3d_iFinish = 0;
    MakeHall();
    m_penViewer = roomtest::NewEntity(m_wo, FLOAT3D(2, 1.5f, -1));
    StandIn(m_penViewer, "A");
    SetViewer(FLOAT3D(2, 1.5f, -1), 0.1f);
  }
  void TearDown() override
  {
    for (CRenderer &re : _areRenderers) {
      re.CleanupScanning();
    }
    _wrpWorldRenderPrefs = m_wrpSaved;
    _sfStats.sfm_bEnabled = FALSE;
    _pselbscVisTweaks = NULL;
    m_wo.Clear();
    FakeGLTest::TearDown();
  }

  // The rooms as sectors of one zoning hall, named by their letters; portal links are left
  // for the first render to make.
  void MakeHall(void)
  {
    m_penHall = enttest::Create(m_wo, "Hall");
    m_penHall->Initialize(EVoid());
    CBrushMip *pbm = m_penHall->en_pbrBrush->GetFirstMip();
    for (INDEX iRoom = 0; iRoom < 4; iRoom++) {
      const FLOATaabbox3D box = RoomBox(iRoom);
      CStaticStackArray<FLOATaabbox3D> aboxDoorways;
      if (iRoom > 0) {
        aboxDoorways.Push() = Doorway(box.Max()(3));
      }
      if (iRoom < 3) {
        aboxDoorways.Push() = Doorway(box.Min()(3));
      }
      CBrushSector &bsc = *pbm->bm_abscSectors.New();
      bsc.bsc_pbmBrushMip = pbm;
      MakeRoomSector(bsc, box, aboxDoorways);
      bsc.UpdateSector();
      bsc.bsc_strName = CTString(std::string(1, _astrRooms[iRoom]).c_str());
    }
    m_wo.wo_baBrushes->CalculateBoundingBoxes();
  }

  CBrushSector &Room(char chRoom)
  {
    const INDEX iRoom = INDEX(std::string(_astrRooms).find(chRoom));
    return m_penHall->en_pbrBrush->GetFirstMip()->bm_abscSectors[iRoom];
  }

  // The doorway polygon of a room that leads to the room at the given z.
  CBrushPolygon &DoorwayPolygon(char chRoom, FLOAT fZ)
  {
    CBrushSector &bsc = Room(chRoom);
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
      if ((bpo.bpo_ulFlags & BPOF_PASSABLE) && bpo.bpo_boxBoundingBox.Center()(3) == fZ) {
        return bpo;
      }
    }
    ADD_FAILURE() << "no doorway of " << chRoom << " at " << fZ;
    return bsc.bsc_abpoPolygons[0];
  }

  // The entity stands in each of the rooms named.
  void StandIn(CEntity *pen, const char *strRooms)
  {
    for (const char *pch = strRooms; *pch != 0; pch++) {
      AddRelationPair(Room(*pch).bsc_rsEntities, pen->en_rdSectors);
    }
  }

  // A block of the test library: a non-zoning brush of one box, standing in the rooms named.
  CEntity *Block(const FLOATaabbox3D &box, const char *strRooms, INDEX iVisTweaks = 0)
  {
    CEntity *pen = enttest::Create(m_wo, "Block");
    Property<INDEX>(pen, "Vis tweaks") = iVisTweaks;
    pen->Initialize(EVoid());
    roomtest::AddBox(pen->en_pbrBrush, box.Min(), box.Max(), FALSE);
    pen->en_pbrBrush->CalculateBoundingBoxes();
    // started at the origin, it found the rooms there
    pen->en_rdSectors.Clear();
    StandIn(pen, strRooms);
    return pen;
  }

  // The view from a point down -z, 90 degrees wide, through a screen of the raster's size.
  void SetViewer(const FLOAT3D &vPosition, FLOAT fNear)
  {
    CPerspectiveProjection3D pr;
    pr.ppr_fFOVWidth = 90.0f;
    pr.pr_fAspectRatio = 1.0f;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(320, 240));
    pr.pr_fNearClipDistance = fNear;
    pr.pr_fFarClipDistance = -1.0f;
    pr.pr_plViewer = CPlacement3D(vPosition, ANGLE3D(0, 0, 0));
    m_apr = pr;
  }

  // Renderer 0 set up for the view the way RenderView sets it up, without rendering.
  CRenderer &Prepared(CEntity *penViewer)
  {
    if (!m_wo.wo_bPortalLinksUpToDate) {
      m_wo.wo_baBrushes->LinkPortalsAndSectors();
      m_wo.wo_bPortalLinksUpToDate = TRUE;
    }
    CRenderer &re = _areRenderers[0];
    re.re_pwoWorld = &m_wo;
    re.re_penViewer = penViewer;
    re.re_pcspoViewPolygons = NULL;
    re.re_prProjection = m_apr;
    re.re_pdpDrawPort = &m_ra.ra_dpMain;
    re.InitClippingRectangle(0, 0, 320, 240);
    re.re_bRenderingShadows = FALSE;
    re.re_ubLightIllum = 0;
    re.re_cenDrawn.PopAll();
    re.Initialize();
    return re;
  }

  // The rooms the render has added so far, in the order it added them.
  std::string ActiveRooms(CRenderer &re)
  {
    std::string str;
    FOREACHINLIST(CBrushSector, bsc_lnInActiveSectors, re.re_lhActiveSectors, itbsc) {
      str += itbsc->bsc_strName.str_String;
    }
    return str;
  }

  // How often the entity is among those drawn in the view.
  INDEX TimesDrawn(CRenderer &re, CEntity *pen)
  {
    INDEX ct = 0;
    for (INDEX i = 0; i < re.re_cenDrawn.Count(); i++) {
      ct += re.re_cenDrawn.Pointer(i) == pen;
    }
    return ct;
  }

  void Render(void)
  {
    RenderView(m_wo, *m_penViewer, m_apr, m_ra.ra_dpMain);
  }
};

TEST(RendererRounding, FloatToIntRoundsHalvesToEvenAndCeilRoundsUp)
{
  struct Case {
    FLOAT f;
    SLONG slNearest, slCeil;
  } acases[] = {{2.5f, 2, 3}, {3.5f, 4, 4}, {-0.5f, 0, 0}, {2.0f, 2, 2}, {2.1f, 2, 3}, {-1.5f, -2, -1}};
  for (const Case &c : acases) {
    EXPECT_EQ(FloatToInt(c.f), c.slNearest) << c.f;
    EXPECT_EQ(Ceil(c.f), c.slCeil) << c.f;
  }
}

TEST(RendererObject, IndexIsThePlaceInTheArrayAndPreferencesStartAsAGameView)
{
  EXPECT_EQ(_areRenderers[0].re_iIndex, 0);
  EXPECT_EQ(_areRenderers[1].re_iIndex, 1);
  EXPECT_TRUE(_areRenderers[1].re_boxViewer.IsEmpty());
  const CWorldRenderPrefs wrp;
  EXPECT_EQ(wrp.wrp_ftPolygons, FT_TEXTURE);
  EXPECT_EQ(wrp.wrp_shtShadows, 255);
  EXPECT_EQ(wrp.wrp_colVertices, 0xFF000000UL);
  EXPECT_EQ(wrp.wrp_colPolygons, 0xFFFFFF00UL);
  EXPECT_EQ(wrp.wrp_lftLensFlares, 3);
  EXPECT_EQ(wrp.wrp_fViewBoxHalfSize, 5.0f);
  EXPECT_EQ(wrp.wrp_fMipBrushingDistance, -1.0f);
  EXPECT_TRUE(wrp.wrp_bHiddenLinesOn && wrp.wrp_bBackgroundOn && wrp.wrp_bAutoMipBrushingOn);
  EXPECT_FALSE(wrp.wrp_bEditorModelsOn || wrp.wrp_bFieldBrushesOn || wrp.wrp_bUseVisTweaks);
  EXPECT_EQ(_wrpWorldRenderPrefs.wrp_bDisableVisTweaks, FALSE);
}

TEST(RendererObject, MipBrushingFactorIsTheArgumentOnlyWhileAutomatic)
{
  CWorldRenderPrefs wrp;
  wrp.wrp_fManualMipBrushingFactor = 7.0f;
  EXPECT_EQ(wrp.GetCurrentMipBrushingFactor(3.0f), 3.0f);
  wrp.wrp_bAutoMipBrushingOn = FALSE;
  EXPECT_EQ(wrp.GetCurrentMipBrushingFactor(3.0f), 7.0f);
}

TEST_F(RendererTest, ClippingRectangleCountsScanLinesFromPixelCentres)
{
  struct Case {
    INDEX iMinI, iMinJ, iSizeI, iSizeJ;
    INDEX iFirst, ctLines;
    FLOAT fMinI, fMinJ, fMaxI, fMaxJ;
  } acases[] = {
    {0, 0, 320, 240, 0, 240, -0.5f, -0.5f, 319.5f, 239.5f},
    {10, 20, 100, 50, 20, 50, 9.5f, 19.5f, 109.5f, 69.5f},
    {0, 0, 320, 0, 0, 0, -0.5f, -0.5f, 319.5f, -0.5f},
  };
  for (const Case &c : acases) {
    CRenderer &re = _areRenderers[1];
    re.re_pspoFirst = re.re_pspoFirstBackgroundTranslucent = (ScenePolygon *)&re;
    re.InitClippingRectangle(c.iMinI, c.iMinJ, c.iSizeI, c.iSizeJ);
    EXPECT_EQ(re.re_iFirstScanLine, c.iFirst);
    EXPECT_EQ(re.re_ctScanLines, c.ctLines);
    EXPECT_EQ(re.re_iEndScanLine, c.iFirst + c.ctLines);
    EXPECT_EQ(re.re_pixSizeI, c.iSizeI);
    EXPECT_EQ(re.re_fbbClipBox.Min(), FLOAT2D(c.fMinI, c.fMinJ));
    EXPECT_EQ(re.re_fbbClipBox.Max(), FLOAT2D(c.fMaxI, c.fMaxJ));
    EXPECT_EQ(re.re_pspoFirst, nullptr);
    EXPECT_EQ(re.re_pspoFirstBackgroundTranslucent, nullptr);
  }
}

// A port without lines still finds the rooms around the viewer.
TEST_F(RendererTest, APortOfHeightZeroHasNoLinesButItsViewerStillAddsTheRooms)
{
  CRaster raFlat(320, 0, 0);
  CRenderer &re = Prepared(m_penViewer);
  re.InitClippingRectangle(0, 0, 320, 0);
  re.Initialize();
  EXPECT_EQ(re.re_ctScanLines, 0);
  re.AddInitialSectors();
  EXPECT_EQ(ActiveRooms(re), "A");
  re.CleanupScanning();

  _sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount = 0;
  RenderView(m_wo, *m_penViewer, m_apr, raFlat.ra_dpMain);
  EXPECT_EQ(re.re_ctScanLines, 0);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount, 1.0f);
}

TEST_F(RendererTest, SelectionColourAndFinishSettingsAreSetPerRender)
{
  const std::pair<INDEX, COLOR> aSelections[] = {
    {ST_NONE, 0xFF000000UL}, {ST_ENTITIES, 0x0000FF00UL}, {ST_POLYGONS, 0xFFFF0000UL},
    {ST_SECTORS, 0x00FF0000UL}, {ST_VERTICES, 0xFF000000UL}};
  for (const auto &sel : aSelections) {
    _wrpWorldRenderPrefs.wrp_stSelection = sel.first;
    Render();
    EXPECT_EQ(_areRenderers[0].re_colSelection, sel.second) << sel.first;
  }

  const std::pair<INDEX, INDEX> aFinishes[] = {{9, 3}, {-2, 0}, {2, 2}};
  for (const auto &fin : aFinishes) {
    ogl_iFinish = d3d_iFinish = fin.first;
    Render();
    EXPECT_EQ(ogl_iFinish, fin.second);
    EXPECT_EQ(d3d_iFinish, fin.second);
  }

  // waiting for the device is asked once a render, only with 1
  for (INDEX iFinish : {0, 1, 2}) {
    ogl_iFinish = iFinish;
    _fgl.calls.clear();
    Render();
    Render();
    const auto ctFinishes = std::count_if(_fgl.calls.begin(), _fgl.calls.end(),
                                          [](const gltest::GLCall &call) { return call.strName == "glFinish"; });
    EXPECT_EQ(ctFinishes, iFinish == 1 ? 2 : 0) << iFinish;
  }
}

// The main view clears the depth buffer to the back before it draws, unless its owner drew
// into the port first or no polygons are drawn.
TEST_F(RendererTest, TheDepthBufferIsClearedUnlessThePortKeepsItOrNoPolygonsAreDrawn)
{
  struct Case {
    ULONG ulExtra;
    INDEX ftPolygons;
    INDEX ctClears;
  } acases[] = {{0, FT_TEXTURE, 1}, {1, FT_TEXTURE, 0}, {0, FT_NONE, 0}};
  for (const Case &c : acases) {
    m_ra.ra_dpMain.dp_ulExtra = c.ulExtra;
    _wrpWorldRenderPrefs.wrp_ftPolygons = c.ftPolygons;
    _fgl.calls.clear();
    Render();
    std::vector<double> adDepths;
    for (const gltest::GLCall &call : _fgl.calls) {
      if (call.strName == "glClearDepth") {
        adDepths.push_back(call.adArgs[0]);
      }
    }
    EXPECT_EQ(adDepths, std::vector<double>(c.ctClears, 1.0)) << c.ulExtra << " " << c.ftPolygons;
  }
}

TEST_F(RendererTest, TheCallersProjectionLearnsTheScreenAndTheRenderersCopyKeepsTheOldOne)
{
  m_apr->pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(100, 50));
  Render();
  EXPECT_EQ(m_apr->pr_boxScreen.Min(), FLOAT2D(0, 0));
  EXPECT_EQ(m_apr->pr_boxScreen.Max(), FLOAT2D(320, 240));
  EXPECT_EQ(_areRenderers[0].re_prProjection->pr_boxScreen.Max(), FLOAT2D(100, 50));
  EXPECT_TRUE(_areRenderers[0].re_prProjection.IsPerspective());
}

// Shadows set to 255 make the queued shadow maps of the world on every view; a map with no
// layers to make leaves the queue.
TEST_F(RendererTest, ShadowsAt255RecalculateTheWorldsShadowsOnEveryView)
{
  CBrushShadowMap &bsm = DoorwayPolygon('A', -4.0f).bpo_smShadowMap;
  for (INDEX iShadows : {0, 1, 255}) {
    _wrpWorldRenderPrefs.wrp_shtShadows = iShadows;
    for (INDEX iView = 0; iView < 2; iView++) {
      bsm.QueueForCalculation();
      ASSERT_TRUE(bsm.bsm_lnInQueue.IsLinked());
      Render();
      EXPECT_EQ(bsm.bsm_lnInQueue.IsLinked(), iShadows != 255) << iShadows << " view " << iView;
    }
  }
}

TEST_F(RendererTest, OutdatedPortalLinksAreLinkedOnceByTheFirstRender)
{
  CBrushPolygon &bpoDoorway = DoorwayPolygon('A', -4.0f);
  EXPECT_FALSE(m_wo.wo_bPortalLinksUpToDate);
  EXPECT_TRUE(bpoDoorway.bpo_rsOtherSideSectors.IsEmpty());
  Render();
  EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);
  ASSERT_EQ(bpoDoorway.bpo_rsOtherSideSectors.Count(), 1);
  EXPECT_EQ(&SectorBehindPortal(*LISTITER(CRelationLnk, rl_lnSrc)(bpoDoorway.bpo_rsOtherSideSectors)), &Room('B'));

  // links the world holds as up to date are not made again
  bpoDoorway.bpo_rsOtherSideSectors.Clear();
  Render();
  EXPECT_TRUE(bpoDoorway.bpo_rsOtherSideSectors.IsEmpty());
}

// The flood passes a doorway only when the sphere around the viewer reaches the room behind:
// 0.1 from the doorway, 1.5 times a near distance of 0.1 reaches, of 0.05 does not.
TEST_F(RendererTest, TheFloodReachesRoomsWithinTheViewSphere)
{
  struct Case {
    FLOAT fZ, fNear;
    const char *strRooms;
  } acases[] = {{-1.0f, 0.1f, "A"}, {-3.9f, 0.1f, "AB"}, {-3.9f, 0.05f, "A"}, {-0.05f, 0.1f, "AD"}};
  for (const Case &c : acases) {
    SetViewer(FLOAT3D(2, 1.5f, c.fZ), c.fNear);
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    EXPECT_EQ(ActiveRooms(re), c.strRooms) << c.fZ << " " << c.fNear;
    EXPECT_DOUBLE_EQ(re.re_dViewSphereR, 1.5 * c.fNear);
    EXPECT_EQ(re.re_vdViewSphere, DOUBLE3D(2, 1.5f, c.fZ));
    re.CleanupScanning();
  }
}

// Without a viewer entity a view starts from the rooms touching a box of 5 around its
// position (C lies beyond it); the world's background viewer, standing in C, adds its own
// rooms and sees them through a projection at the back of the depth range.
TEST_F(RendererTest, ABoxViewAndTheBackgroundViewerAddTheirOwnRooms)
{
  CEntity *penBackground = roomtest::NewEntity(m_wo, FLOAT3D(2, 1.5f, -10));
  StandIn(penBackground, "C");
  struct Case {
    BOOL bViewerEntity, bBackgroundOn, bShadows;
    const char *strRooms;
  } acases[] = {
    {TRUE, FALSE, FALSE, "A"}, {FALSE, FALSE, FALSE, "DAB"}, {TRUE, TRUE, FALSE, "AC"}, {TRUE, TRUE, TRUE, "A"}};
  for (const Case &c : acases) {
    m_wo.SetBackgroundViewer(c.bBackgroundOn ? penBackground : NULL);
    CRenderer &re = Prepared(c.bViewerEntity ? m_penViewer : NULL);
    re.re_bRenderingShadows = c.bShadows;
    re.AddInitialSectors();
    EXPECT_EQ(ActiveRooms(re), c.strRooms) << c.bViewerEntity << c.bBackgroundOn << c.bShadows;
    EXPECT_EQ(re.re_bBackgroundEnabled, c.bBackgroundOn && !c.bShadows);
    if (!c.bViewerEntity) {
      EXPECT_EQ(re.re_boxViewer, FLOATaabbox3D(FLOAT3D(-3, -3.5f, -6), FLOAT3D(7, 6.5f, 4)));
    }
    if (re.re_bBackgroundEnabled) {
      const CProjection3D &pr = *re.re_prBackgroundProjection;
      EXPECT_EQ(re.re_penBackgroundViewer, penBackground);
      EXPECT_EQ(pr.pr_plViewer.pl_vPosition, FLOAT3D(2, 1.5f, -10));
      EXPECT_EQ(pr.pr_fDepthBufferNear, 0.9f);
      EXPECT_EQ(pr.pr_fDepthBufferFar, 1.0f);
      EXPECT_LT(pr.pr_fFarClipDistance, 0.0f);
      EXPECT_TRUE(pr.pr_bPrepared);
    }
    re.CleanupScanning();
  }
}

// The room ahead is wholly in view, the viewer's own only partly, the room behind not at all.
TEST_F(RendererTest, EachAddedRoomIsMarkedByWhereItLiesToTheFrustum)
{
  CEntity *penInD = Block(FLOATaabbox3D(FLOAT3D(1, 0, 1), FLOAT3D(2, 1, 2)), "D");
  CEntity *penInB = Block(FLOATaabbox3D(FLOAT3D(1, 0, -6), FLOAT3D(2, 1, -5)), "B");
  // each starts marked the other way
  Room('A').bsc_ulFlags |= BSCF_INVISIBLE;
  Room('B').bsc_ulFlags |= BSCF_INVISIBLE | BSCF_NEEDSCLIPPING;
  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  re.AddActiveSector(Room('B'));
  re.AddActiveSector(Room('D'));
  EXPECT_EQ(ActiveRooms(re), "ABD");
  EXPECT_EQ(Room('A').bsc_ulFlags & (BSCF_NEEDSCLIPPING | BSCF_INVISIBLE), BSCF_NEEDSCLIPPING);
  EXPECT_EQ(Room('B').bsc_ulFlags & (BSCF_NEEDSCLIPPING | BSCF_INVISIBLE), 0UL);
  EXPECT_EQ(Room('D').bsc_ulFlags & BSCF_INVISIBLE, BSCF_INVISIBLE);
  EXPECT_EQ(TimesDrawn(re, penInB), 1);
  EXPECT_EQ(TimesDrawn(re, penInD), 0);
}

// A doorway showing on the screen adds the room behind it while the statistics charge the
// world transformation, and goes back to visibility afterwards.
TEST_F(RendererTest, PassingAPortalAddsTheRoomBehindUnlessItIsHidden)
{
  struct Case {
    BOOL bHidden, bShadows, bAdded;
  } acases[] = {{FALSE, FALSE, TRUE}, {TRUE, FALSE, FALSE}, {TRUE, TRUE, TRUE}};
  CEntity *penInB = Block(FLOATaabbox3D(FLOAT3D(1, 0, -6), FLOAT3D(2, 1, -5)), "B");
  for (const Case &c : acases) {
    Room('B').bsc_ulFlags = c.bHidden ? (Room('B').bsc_ulFlags | BSCF_HIDDEN) : (Room('B').bsc_ulFlags & ~BSCF_HIDDEN);
    Property<INDEX>(penInB, "Stats mode seen") = -2;
    CRenderer &re = Prepared(m_penViewer);
    re.re_bRenderingShadows = c.bShadows;
    re.AddInitialSectors();
    ASSERT_EQ(ActiveRooms(re), "A");
    ChangeStatsMode(CStatForm::STI_WORLDVISIBILITY);

    CScreenPolygon spo;
    spo.scp_pbpoBrushPolygon = &DoorwayPolygon('A', -4.0f);
    spo.scp_bActive = TRUE;
    spo.scp_ctInStack = 0;
    re.PassPortal(spo);
    EXPECT_EQ(ActiveRooms(re), c.bAdded ? "AB" : "A") << c.bHidden << c.bShadows;
    EXPECT_FALSE(spo.scp_bActive);
    EXPECT_EQ(Property<INDEX>(penInB, "Stats mode seen"), c.bAdded ? CStatForm::STI_WORLDTRANSFORM : -2);
    EXPECT_EQ(_stiLastStatsMode, CStatForm::STI_WORLDVISIBILITY);
    StopStatsMode();
    re.CleanupScanning();
  }
}

TEST_F(RendererTest, ARoomReachedByTheFloodAndThroughAPortalIsAddedOnce)
{
  SetViewer(FLOAT3D(2, 1.5f, -3.9f), 0.1f);
  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  ASSERT_EQ(ActiveRooms(re), "AB");
  const FLOAT fSectors = _sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount;
  CScreenPolygon spo;
  spo.scp_pbpoBrushPolygon = &DoorwayPolygon('A', -4.0f);
  re.PassPortal(spo);
  StopStatsMode();
  EXPECT_EQ(ActiveRooms(re), "AB");
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount, fSectors);
}

// Outside every room the view floods nothing and takes every entity of the world instead,
// the hall with all its rooms among them; a shadow mask does not.
TEST_F(RendererTest, AViewerOutsideEveryRoomAddsNoRoomButEveryEntity)
{
  CEntity *penOutside = roomtest::NewEntity(m_wo, FLOAT3D(20, 1.5f, -1));
  CEntity *penBlock = Block(FLOATaabbox3D(FLOAT3D(1, 0, -6), FLOAT3D(2, 1, -5)), "B");
  for (BOOL bShadows : {FALSE, TRUE}) {
    SetViewer(FLOAT3D(20, 1.5f, -1), 0.1f);
    CRenderer &re = Prepared(penOutside);
    re.re_bRenderingShadows = bShadows;
    re.AddInitialSectors();
    EXPECT_EQ(ActiveRooms(re), bShadows ? "" : "DABC") << bShadows;
    EXPECT_EQ(TimesDrawn(re, m_penHall), bShadows ? 0 : 1);
    EXPECT_EQ(TimesDrawn(re, penBlock), bShadows ? 0 : 1);
    re.CleanupScanning();
  }
}

TEST_F(RendererTest, FieldBrushesAreSeenOnlyWhileTheyAreShown)
{
  CEntity *penField = enttest::Create(m_wo, "Field");
  penField->Initialize(EVoid());
  CBrushSector &bscField = roomtest::AddBox(penField->en_pbrBrush, FLOAT3D(1, 0, -7), FLOAT3D(3, 2, -5));
  penField->en_pbrBrush->CalculateBoundingBoxes();
  CEntity *penInField = Block(FLOATaabbox3D(FLOAT3D(1.5f, 0, -6), FLOAT3D(2, 1, -5.5f)), "");
  AddRelationPair(bscField.bsc_rsEntities, penInField->en_rdSectors);
  for (BOOL bFieldsOn : {FALSE, TRUE}) {
    _wrpWorldRenderPrefs.wrp_bFieldBrushesOn = bFieldsOn;
    bscField.bsc_ulFlags &= ~BSCF_INVISIBLE;
    CRenderer &re = Prepared(m_penViewer);
    re.AddNonZoningBrush(penField, &Room('B'));
    EXPECT_EQ(bscField.bsc_ulFlags & BSCF_INVISIBLE, bFieldsOn ? 0UL : BSCF_INVISIBLE);
    EXPECT_EQ(TimesDrawn(re, penInField), bFieldsOn ? 1 : 0);
    re.CleanupScanning();
  }
}

// A block standing in B and C, 0x10000 its class; each row changes one thing of the view.
TEST_F(RendererTest, VisibilityTweaksAndInvisibleOrHiddenBlocksKeepBlocksOut)
{
  struct Case {
    const char *strName;
    char chAdder;            // the room that adds the block; 0: the view adds every entity
    ULONG ulBlockTweaks;
    ULONG ulClassesHiddenInB, ulViewerRoomFlags;
    BOOL bInvisible, bEdgesDrawn, bHidden;
    BOOL bAdded;
  } acases[] = {
    {"plain", 'B', 0x10000, 0, 0, FALSE, FALSE, FALSE, TRUE},
    {"class hidden in the adding room", 'B', 0x10000, 0x10000, 0, FALSE, FALSE, FALSE, FALSE},
    {"class hidden in another room", 'C', 0x10000, 0x10000, 0, FALSE, FALSE, FALSE, TRUE},
    {"another class hidden", 'B', 0x10000, 0x20000, 0, FALSE, FALSE, FALSE, TRUE},
    {"visibility flag of the viewer's room", 0, 0x4, 0, 0x4, FALSE, FALSE, FALSE, FALSE},
    {"another visibility flag", 0, 0x4, 0, 0x8, FALSE, FALSE, FALSE, TRUE},
    {"invisible polygons", 'B', 0, 0, 0, TRUE, FALSE, FALSE, FALSE},
    {"invisible polygons, edges drawn", 'B', 0, 0, 0, TRUE, TRUE, FALSE, TRUE},
    {"hidden entity, edges drawn", 'B', 0, 0, 0, FALSE, TRUE, TRUE, FALSE},
  };
  for (const Case &c : acases) {
    CEntity *penBlock = Block(FLOATaabbox3D(FLOAT3D(1, 0, -9), FLOAT3D(2, 1, -7)), "BC", INDEX(c.ulBlockTweaks));
    CBrushSector &bscBlock = penBlock->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; c.bInvisible && i < bscBlock.bsc_abpoPolygons.Count(); i++) {
      bscBlock.bsc_abpoPolygons[i].bpo_ulFlags |= BPOF_INVISIBLE;
    }
    penBlock->en_ulFlags |= c.bHidden ? ENF_HIDDEN : 0;
    _wrpWorldRenderPrefs.wrp_ftEdges = c.bEdgesDrawn ? FT_FLAT : FT_NONE;
    Room('B').bsc_ulFlags3 = c.ulClassesHiddenInB;
    Room('A').bsc_ulFlags3 = c.ulViewerRoomFlags;

    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    if (c.chAdder != 0) {
      re.AddEntitiesInSector(&Room(c.chAdder));
    } else {
      re.AddAllEntities();
    }
    EXPECT_EQ(TimesDrawn(re, penBlock), c.bAdded ? 1 : 0) << c.strName;
    re.CleanupScanning();
    // out of the later rows' way
    penBlock->en_ulFlags |= ENF_HIDDEN;
    penBlock->en_rdSectors.Clear();
  }
}

TEST_F(RendererTest, ShowOnlyRoomsAndTheEditorsSelectionSetTheVisibilityFlags)
{
  Room('A').bsc_ulFlags3 = 0x3;
  Room('B').bsc_ulFlags3 = 0x6;
  Room('D').bsc_ulFlags3 = 0x5;
  Room('D').bsc_ulFlags2 |= BSCF2_SHOWONLY;
  const struct {
    FLOAT fZ;
    ULONG ulVisFlags, ulVisTweakFlags;
  } aviews[] = {{-3.9f, 0x7, 0}, {-0.05f, 0x3, 0x5}};
  for (const auto &v : aviews) {
    SetViewer(FLOAT3D(2, 1.5f, v.fZ), 0.1f);
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    EXPECT_EQ(re.re_ulVisFlags, v.ulVisFlags) << v.fZ;
    EXPECT_EQ(re.re_ulVisTweakFlags, v.ulVisTweakFlags) << v.fZ;
    re.CleanupScanning();
  }

  // the editor's selection: the AND of the ordinary rooms, the flags of the show-only one
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  selbsc.Select(Room('A'));
  selbsc.Select(Room('B'));
  selbsc.Select(Room('D'));
  _pselbscVisTweaks = &selbsc;
  _wrpWorldRenderPrefs.wrp_bUseVisTweaks = TRUE;
  CRenderer &reTweaked = Prepared(m_penViewer);
  reTweaked.AddInitialSectors();
  EXPECT_EQ(reTweaked.re_ulVisFlags, 0x2UL);
  EXPECT_EQ(reTweaked.re_ulVisTweakFlags, 0x5UL);
  reTweaked.CleanupScanning();
  _pselbscVisTweaks = NULL;
}

// Brushes and terrains standing in several rooms are drawn once.
TEST_F(RendererTest, EachPreparedBrushAndTerrainIsDrawnOnce)
{
  SetViewer(FLOAT3D(2, 1.5f, -3.9f), 0.1f);
  CEntity *penBlock = Block(FLOATaabbox3D(FLOAT3D(1, 0, -5), FLOAT3D(2, 1, -3)), "AB");
  terraintest::InstallDefaultLayerTexture();
  CEntity *penTerrain = roomtest::NewEntity(m_wo);
  penTerrain->InitAsTerrain();
  StandIn(penTerrain, "AB");
  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  ASSERT_EQ(ActiveRooms(re), "AB");
  EXPECT_EQ(TimesDrawn(re, m_penHall), 1);
  EXPECT_EQ(TimesDrawn(re, penBlock), 1);
  EXPECT_EQ(TimesDrawn(re, penTerrain), 1);
  EXPECT_EQ(re.re_cenDrawn.Count(), 3);
  EXPECT_EQ(re.re_lhActiveTerrains.Count(), 1);
  EXPECT_EQ(re.re_lhActiveBrushes.Count(), 2);
  re.CleanupScanning();
  EXPECT_TRUE(re.re_lhActiveTerrains.IsEmpty());
  EXPECT_TRUE(re.re_lhActiveBrushes.IsEmpty());
  EXPECT_FALSE(Room('A').bsc_lnInActiveSectors.IsLinked());
}

TEST_F(RendererTest, ClearingAndReportingRunFromTheShell)
{
  if (_pShell == NULL) {
    _pShell = new CShell;
    _pShell->Initialize();
  }
  _pShell->DeclareSymbol("user void RendererInfo(void);", (void *)&RendererInfo);
  _pShell->DeclareSymbol("user void ClearRenderer(void);", (void *)&ClearRenderer);
  Render();
  con_strCapture = "";
  _pShell->Execute("ClearRenderer();");
  EXPECT_STREQ(con_strCapture.str_String, "Renderer buffers cleared.\n");
  con_strCapture = "";
  _pShell->Execute("RendererInfo();");
  EXPECT_STREQ(con_strCapture.str_String, "Renderer information:\nTemporary memory used: 0k\n");

  // a render takes storage again, which the report counts
  CRenderer::re_asedScreenEdges.Push(600);
  con_strCapture = "";
  RendererInfo();
  EXPECT_STRNE(con_strCapture.str_String, "Renderer information:\nTemporary memory used: 0k\n");
  ClearRenderer();
}

TEST_F(RendererTest, StatisticsModesFollowEveryChangeButMeasureOnlyWhileEnabled)
{
  CStatTimer &sttTransform = _sfStats.sfm_aTimers[CStatForm::STI_WORLDTRANSFORM];
  CStatTimer &sttVisibility = _sfStats.sfm_aTimers[CStatForm::STI_WORLDVISIBILITY];
  _stiLastStatsMode = -1;

  // stopping with nothing running changes nothing
  StopStatsMode();
  EXPECT_EQ(_stiLastStatsMode, -1);
  EXPECT_EQ(sttTransform.stt_tvStarted.tv_llValue, -1);

  // disabled: the mode follows, no record changes
  StartStatsMode(CStatForm::STI_WORLDTRANSFORM);
  EXPECT_EQ(_stiLastStatsMode, CStatForm::STI_WORLDTRANSFORM);
  ChangeStatsMode(CStatForm::STI_WORLDVISIBILITY);
  EXPECT_EQ(_stiLastStatsMode, CStatForm::STI_WORLDVISIBILITY);
  StopStatsMode();
  EXPECT_EQ(_stiLastStatsMode, -1);
  for (const CStatTimer *pstt : {&sttTransform, &sttVisibility}) {
    EXPECT_EQ(pstt->stt_tvStarted.tv_llValue, -1);
    EXPECT_EQ(pstt->stt_tvElapsed.tv_llValue, 0);
  }

  // enabled: a started timer runs until the mode changes, then has measured
  _sfStats.sfm_bEnabled = TRUE;
  StartStatsMode(CStatForm::STI_WORLDTRANSFORM);
  EXPECT_NE(sttTransform.stt_tvStarted.tv_llValue, -1);
  ChangeStatsMode(CStatForm::STI_WORLDVISIBILITY);
  EXPECT_EQ(sttTransform.stt_tvStarted.tv_llValue, -1);
  EXPECT_GE(sttTransform.stt_tvElapsed.tv_llValue, 0);
  EXPECT_NE(sttVisibility.stt_tvStarted.tv_llValue, -1);
  StopStatsMode();
  EXPECT_EQ(sttVisibility.stt_tvStarted.tv_llValue, -1);
}

TEST_F(RendererTest, ARenderLeavesNoTimerRunningAndCountsItsFrameAndRooms)
{
  _sfStats.sfm_bEnabled = TRUE;
  SetViewer(FLOAT3D(2, 1.5f, -3.9f), 0.1f);
  const INDEX ctFrames = rpRenderProfile.pfm_ctAveraging;
  Render();
  Render();
  EXPECT_EQ(rpRenderProfile.pfm_ctAveraging, ctFrames + 2);
  EXPECT_EQ(_pfRenderProfile, &rpRenderProfile);
  EXPECT_EQ(_stiLastStatsMode, -1);
  for (INDEX iTimer = 0; iTimer < CStatForm::STI_COUNT; iTimer++) {
    EXPECT_EQ(_sfStats.sfm_aTimers[iTimer].stt_tvStarted.tv_llValue, -1) << iTimer;
  }
  // A and B in each view
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount, 4.0f);
  EXPECT_STREQ(rpRenderProfile.pfm_strTitle.str_String, "Rendering");
  EXPECT_STREQ(rpRenderProfile.pfm_strAveragingUnit.str_String, "frames");
  EXPECT_EQ(rpRenderProfile.pfm_aCounters.Count(), 14);
  EXPECT_EQ(rpRenderProfile.pfm_aTimers.Count(), 41);
}

// Allocated sizes of every array a render uses, static and of both renderers.
std::vector<INDEX> AllocatedCounts(void)
{
  std::vector<INDEX> act = {
    CRenderer::re_aadeAddEdges.da_ctMembers, CRenderer::re_asedScreenEdges.da_ctMembers,
    CRenderer::re_aspSpans.da_ctMembers, CRenderer::re_aiClipBuffer.sa_ctElements,
    CRenderer::re_aiEdgeVxClipSrc.sa_ctElements, CRenderer::re_aiEdgeVxClipDst.sa_ctElements,
    CRenderer::re_alhAddLists.sa_ctElements, CRenderer::re_actAddCounts.sa_ctElements,
    CRenderer::re_apsedRemoveFirst.sa_ctElements, CRenderer::re_aaceActiveEdges.sa_ctElements,
    CRenderer::re_aaceActiveEdgesTmp.sa_ctElements, CRenderer::re_atcTranslucentPolygons.da_ctMembers,
    _avtxScene.sa_ctElements};
  for (CRenderer &re : _areRenderers) {
    for (INDEX ct : {re.re_aspoScreenPolygons.da_ctMembers, re.re_admDelayedModels.da_ctMembers,
                     re.re_cenDrawn.sa_ctElements, re.re_alfiLensFlares.sa_ctElements,
                     re.re_amiMirrors.da_ctMembers, re.re_avvxViewVertices.sa_ctElements,
                     re.re_aiEdgeVxMain.sa_ctElements}) {
      act.push_back(ct);
    }
  }
  return act;
}

TEST_F(RendererTest, AViewRenderedAgainReusesItsArrays)
{
  SetViewer(FLOAT3D(2, 1.5f, -3.9f), 0.1f);
  Block(FLOATaabbox3D(FLOAT3D(1, 0, -5), FLOAT3D(2, 1, -3)), "AB");
  Render();
  Render();
  const std::vector<INDEX> actSecond = AllocatedCounts();
  Render();
  EXPECT_EQ(AllocatedCounts(), actSecond);
  EXPECT_EQ(CRenderer::re_alhAddLists.Count(), 240);

  // edges that grew over three blocks come back as one block of the same size
  CRenderer::re_asedScreenEdges.Clear();
  for (INDEX i = 0; i < 600; i++) {
    CRenderer::re_asedScreenEdges.Push();
  }
  ASSERT_EQ(CRenderer::re_asedScreenEdges.da_lhBlocks.Count(), 3);
  Render();
  EXPECT_EQ(CRenderer::re_asedScreenEdges.da_lhBlocks.Count(), 1);
  EXPECT_EQ(CRenderer::re_asedScreenEdges.da_ctMembers, 768);
  EXPECT_EQ(CRenderer::re_asedScreenEdges.Count(), 0);
}

}  // namespace
