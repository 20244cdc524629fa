// The world renderer's entry, its renderer object, the visibility of sectors through portals
// and the statistics it keeps, on a scene of rooms of the test library joined by doorways and
// a graphics library on the recording fake of OpenGL.

#include "../Brushes/RoomTestSupport.h"
#include "../Graphics/GLTestSupport.h"
#include "../Light/ShadowTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"
#include "RendererTestSupport.h"
#include "../../../Benchmarks/RoomGrid.h"

#include <Engine/Base/Shell.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/RenderShadows.h>
#include <Engine/Rendering/LensFlareType.h>
#include <Engine/Entities/FieldSettings.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Network/Network.h>
#include <Engine/World/WorldTypes.h>

#include <limits>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <algorithm>
#include <limits>
#include <random>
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
    // the one texture unit an OpenGL context reports on this platform
    _pGfx->gl_ctTextureUnits = _pGfx->gl_ctRealTextureUnits = 1;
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
      CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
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
    return rendertest::Prepared(m_wo, penViewer, m_apr, m_ra.ra_dpMain);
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
  // a renderer starts without a viewer box (renderer 1 keeps the last mirror's once it drew one)
  const CRenderer reFresh;
  EXPECT_TRUE(reFresh.re_boxViewer.IsEmpty());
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

// A brush without sectors has no visible polygon: it comes in only while edges are drawn.
TEST_F(RendererTest, AnEmptyBrushIsAddedOnlyWhileEdgesAreDrawn)
{
  CEntity *penEmpty = enttest::Create(m_wo, "Block");
  penEmpty->Initialize(EVoid());
  penEmpty->en_rdSectors.Clear();
  StandIn(penEmpty, "B");
  ASSERT_EQ(penEmpty->en_pbrBrush->GetFirstMip()->bm_abscSectors.Count(), 0);
  for (BOOL bEdges : {FALSE, TRUE}) {
    _wrpWorldRenderPrefs.wrp_ftEdges = bEdges ? FT_FLAT : FT_NONE;
    CRenderer &re = Prepared(m_penViewer);
    re.AddEntitiesInSector(&Room('B'));
    EXPECT_EQ(TimesDrawn(re, penEmpty), bEdges ? 1 : 0);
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
  // A and B around the viewer, C through the doorway ahead, in each view
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount, 6.0f);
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
  const INDEX ctEdges = CRenderer::re_asedScreenEdges.Count();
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
  EXPECT_EQ(CRenderer::re_asedScreenEdges.Count(), ctEdges);
}

// ---------------------------------------------------------------- screen edges and the scan

TEST_F(RendererTest, ScreenEdgesTakeTheirLinesAndColumnsFromTheirEnds)
{
  struct Case {
    const char *strName;
    FLOAT fI0, fJ0, fI1, fJ1;
    INDEX iCurrentScan;
    ULONG ulDirection;
    INDEX iTop, iBottom;
    DOUBLE dSlope, dStartI;   // per line, and at the top line
  } acases[] = {
    {"down", 10, 0, 20, 10, 0, 1, 0, 10, 1.0, 10.0},
    {"up", 20, 10, 10, 0, 0, 0, 0, 10, 1.0, 10.0},
    {"-0.0 runs up", 10, 0.0f, 20, -0.0f, 0, 0, 0, 0, 0.0, 10.0},
    {"horizontal covers no line", 10, 5.5f, 20, 5.5f, 0, 1, 6, 6, 0.0, 10.0},
    {"above the box", 10, -5, 20, -1, 0, 2, 0, 0, 0.0, 0.0},
    {"below the box", 10, 250, 20, 260, 0, 2, 0, 0, 0.0, 0.0},
    {"added through a portal at line 40", 10, 12.3f, 30, 80.3f, 40, 1, 40, 81, 20.0 / 68.0, 10.0 + 20.0 / 68.0 * (40 - 12.3)},
    {"past the last line", 0, 230, 10, 300, 0, 1, 230, 240, 10.0 / 70.0, 0.0},
    {"clamped to the box", -50, 0, 400, 10, 0, 1, 0, 10, 32.0, -0.5},
  };
  for (const Case &c : acases) {
    CRenderer &re = Prepared(m_penViewer);
    re.re_iCurrentScan = c.iCurrentScan;
    CScreenEdge sed;
    re.MakeScreenEdge(sed, c.fI0, c.fJ0, c.fI1, c.fJ1);
    EXPECT_EQ(sed.sed_ulDirection, c.ulDirection) << c.strName;
    EXPECT_EQ(sed.sed_iTop, c.iTop) << c.strName;
    EXPECT_EQ(sed.sed_iBottom, c.iBottom) << c.strName;
    if (c.ulDirection != 2 && sed.sed_iTop < sed.sed_iBottom) {
      EXPECT_NEAR(sed.sed_xIStep, c.dSlope * 65536.0, 2.0) << c.strName;
      EXPECT_NEAR(sed.sed_xI, c.dStartI * 65536.0, 4.0) << c.strName;
    }
  }

  // the step and the start are single-precision sums, truncated: in double both would be
  // one more
  CRenderer &re = Prepared(m_penViewer);
  CScreenEdge sed;
  re.MakeScreenEdge(sed, 239.8f, 45.9f, 4.7f, 94.1f);
  EXPECT_EQ(sed.sed_xIStep, -319658);
  EXPECT_EQ(sed.sed_xI, 15683568);

  // a nearly horizontal edge keeps a step that cannot overflow when added to a column
  re.MakeScreenEdge(sed, 0, 10.0f, 300, 10.00001f);
  EXPECT_EQ(sed.sed_iTop, 10);
  EXPECT_EQ(sed.sed_iBottom, 11);
  EXPECT_EQ(sed.sed_xIStep, 1 << 30);
  EXPECT_EQ(sed.sed_xI, 0);
}

// The sentinels just outside a rectangle from column 0 give the columns 0 and its width.
TEST(RendererColumns, SentinelsGiveTheFirstColumnAndTheWidth)
{
  for (INDEX iWidth : {1, 64, 320}) {
    EXPECT_EQ(PixelColumn(SLONG((-0.5f - 0.4f) * 65536.0f)), 0) << iWidth;
    EXPECT_EQ(PixelColumn(SLONG((iWidth - 0.5f + 0.4f) * 65536.0f)), iWidth) << iWidth;
  }
  EXPECT_EQ(PixelColumn(10 << 16), 10);
  EXPECT_EQ(PixelColumn((10 << 16) + 1), 11);
}

// Lines made by hand: edges of polygons at constant depths, crossed from left to right.
class ScanLineTest : public RendererTest {
protected:
  CBrushPolygon m_bpoPortal;
  std::vector<CScreenPolygon> m_aspo = std::vector<CScreenPolygon>(4);
  std::vector<CScreenEdge> m_ased = std::vector<CScreenEdge>(8);

  // Polygons by letter: P a far portal, W a far wall, V a wall as far, Q a near wall.
  CScreenPolygon &Polygon(char ch)
  {
    return m_aspo[std::string("PWVQ").find(ch)];
  }
  void SetUp() override
  {
    RendererTest::SetUp();
    m_bpoPortal.bpo_ulFlags = BPOF_RENDERASPORTAL;
    for (char ch : std::string("PWVQ")) {
      CScreenPolygon &spo = Polygon(ch);
      spo.scp_fOoK0 = ch == 'Q' ? 0.5f : 0.1f;
      spo.scp_fOoKdI = spo.scp_fOoKdJ = 0.0f;
      spo.scp_pbpoBrushPolygon = ch == 'P' ? &m_bpoPortal : NULL;
      spo.scp_ubIllumination = 0;
      spo.scp_spoScenePolygon.spo_ulFlags = 0;
    }
  }
  // One line with the edges given as (polygon, column, begins); returns the polygon the
  // line stopped at, or 0, and the spans as "polygon from-to" ('-' the background).
  char ScanLine(CRenderer &re, const std::vector<std::tuple<char, FLOAT, BOOL>> &aEdges, std::string &strSpans)
  {
    re.re_bRenderingShadows = TRUE;
    re.InitScanEdges();
    for (char ch : std::string("PWVQ")) {
      CScreenPolygon &spo = Polygon(ch);
      spo.scp_bActive = TRUE;
      spo.scp_ctInStack = 0;
    }
    CActiveEdge aceRight = re.re_aaceActiveEdges.Pop();
    for (size_t i = 0; i < aEdges.size(); i++) {
      CScreenEdge &sed = m_ased[i];
      sed.sed_pspo = &Polygon(std::get<0>(aEdges[i]));
      sed.sed_ulDirection = std::get<2>(aEdges[i]) ? 1 : 0;
      CActiveEdge &ace = re.re_aaceActiveEdges.Push();
      ace.ace_xI = SLONG(std::get<1>(aEdges[i]) * 65536.0f);
      ace.ace_xIStep = 0;
      ace.ace_psedEdge = &sed;
    }
    re.re_aaceActiveEdges.Push() = aceRight;
    CScreenPolygon *pspoStop = re.ScanOneLine();
    strSpans = "";
    for (INDEX i = 0; i < re.re_aspSpans.Count(); i++) {
      const CSpan &sp = re.re_aspSpans[i];
      const INDEX iPolygon = INDEX(sp.sp_pspoPolygon - &m_aspo[0]);
      const char ch = sp.sp_pspoPolygon == &re.re_spoBackground ? '-' : "PWVQ"[iPolygon];
      strSpans += std::string(strSpans.empty() ? "" : " ") + ch + std::to_string(PixelColumn(sp.sp_psedLeft->sed_xI)) +
                  "-" + std::to_string(PixelColumn(sp.sp_psedRight->sed_xI));
    }
    while (!re.re_lhSurfaceStack.IsEmpty()) {
      re.re_lhSurfaceStack.RemHead();
    }
    re.EndScanEdges();
    return pspoStop == NULL ? 0 : "PWVQ"[pspoStop - &m_aspo[0]];
  }
};

TEST_F(ScanLineTest, SpansFollowTheNearestPolygonAndStopAtPortalsThatShow)
{
  struct Case {
    const char *strName;
    std::vector<std::tuple<char, FLOAT, BOOL>> aEdges;
    char chStop;
    const char *strSpans;
  } acases[] = {
    {"no polygons: one background span", {}, 0, "-0-320"},
    {"one pixel wide", {{'W', 10.0f, TRUE}, {'W', 11.0f, FALSE}}, 0, "-0-10 W10-11 -11-320"},
    {"between two pixel centres", {{'W', 10.2f, TRUE}, {'W', 10.8f, FALSE}}, 0, "-0-11 W11-11 -11-320"},
    {"at equal depth the newcomer goes in front",
     {{'W', 10.0f, TRUE}, {'V', 12.0f, TRUE}, {'W', 20.0f, FALSE}, {'V', 30.0f, FALSE}}, 0, "-0-10 W10-12 V12-30 -30-320"},
    {"a nearer polygon takes over", {{'W', 10.0f, TRUE}, {'Q', 12.0f, TRUE}, {'Q', 20.0f, FALSE}, {'W', 30.0f, FALSE}},
     0, "-0-10 W10-12 Q12-20 W20-30 -30-320"},
    {"a portal leaving the nearest place, even empty", {{'P', 10.2f, TRUE}, {'P', 10.8f, FALSE}}, 'P', "-0-11"},
    {"a portal covered in its first column", {{'P', 10.0f, TRUE}, {'Q', 10.0f, TRUE}, {'P', 30.0f, FALSE}, {'Q', 40.0f, FALSE}},
     0, "-0-10 Q10-40 -40-320"},
    {"a portal covered a pixel later", {{'P', 10.0f, TRUE}, {'Q', 11.0f, TRUE}, {'P', 30.0f, FALSE}, {'Q', 40.0f, FALSE}},
     'P', "-0-10"},
  };
  for (const Case &c : acases) {
    CRenderer &re = Prepared(m_penViewer);
    std::string strSpans;
    EXPECT_EQ(ScanLine(re, c.aEdges, strSpans), c.chStop) << c.strName;
    EXPECT_EQ(strSpans, c.strSpans) << c.strName;
  }
}

TEST_F(ScanLineTest, ALineWhoseEndsAreNotTheSentinelsIsSkipped)
{
  CRenderer &re = Prepared(m_penViewer);
  re.re_bRenderingShadows = TRUE;
  re.InitScanEdges();
  std::swap(re.re_aaceActiveEdges[0], re.re_aaceActiveEdges[1]);
  EXPECT_EQ(re.ScanOneLine(), nullptr);
  EXPECT_EQ(re.re_aspSpans.Count(), 0);
  re.EndScanEdges();
}

// The background stays behind every polygon, also behind one sunk behind all geometry; in
// view the spans of a polygon between pixel centres have no width, yet it reaches the scene.
TEST_F(ScanLineTest, TheBackgroundStaysLastAndAPolygonWithoutPixelsIsStillSeen)
{
  CRenderer &re = Prepared(m_penViewer);
  re.InitScanEdges();
  re.re_xCurrentI = 10 << 16;
  CScreenPolygon &spoSunk = Polygon('W');
  spoSunk.scp_fOoK0 = 0.1f - 2.0f;
  spoSunk.scp_ctInStack = 0;
  EXPECT_TRUE(re.AddPolygonToSurfaceStack(spoSunk));
  EXPECT_EQ(&re.re_lhSurfaceStack.IterationTail(), &re.re_spoBackground.scp_lnInStack);
  // a plane far behind the background, or of no number, goes after it; a portal's pass takes
  // every polygon but the background off the stack, those too
  for (FLOAT fOoK : {-2e6f, -std::numeric_limits<FLOAT>::quiet_NaN()}) {
    CScreenPolygon &spoBehind = Polygon('V');
    spoBehind.scp_fOoK0 = fOoK;
    spoBehind.scp_ctInStack = 0;
    EXPECT_FALSE(re.AddPolygonToSurfaceStack(spoBehind));
    EXPECT_EQ(&re.re_lhSurfaceStack.IterationTail(), &spoBehind.scp_lnInStack) << fOoK;
    re.EmptySurfaceStack();
    EXPECT_EQ(&re.re_lhSurfaceStack.IterationHead(), &re.re_spoBackground.scp_lnInStack) << fOoK;
    EXPECT_EQ(&re.re_lhSurfaceStack.IterationTail(), &re.re_spoBackground.scp_lnInStack) << fOoK;
    EXPECT_FALSE(spoBehind.scp_lnInStack.IsLinked()) << fOoK;
    EXPECT_EQ(spoBehind.scp_ctInStack, 0) << fOoK;
    EXPECT_EQ(spoSunk.scp_ctInStack, 0) << fOoK;
    re.AddPolygonToSurfaceStack(spoSunk);
  }
  re.re_lhSurfaceStack.RemHead();
  re.EndScanEdges();

  CBrushPolygon &bpo = shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 0, 1));
  re.re_pbscCurrent = &Room('A');
  re.re_pbrCurrent = m_penHall->en_pbrBrush;
  re.PrepareBrush(m_penHall);
  re.PreClipVertices();
  re.PreClipPlanes();
  CScreenPolygon &spo = *re.MakeScreenPolygon(bpo);
  CScreenEdge sedLeft, sedRight;
  sedLeft.sed_xI = SLONG(10.2f * 65536.0f);
  sedRight.sed_xI = SLONG(10.8f * 65536.0f);
  const INDEX ctScene = _avtxScene.Count();
  re.MakeSpan(spo, &sedLeft, &sedRight);
  EXPECT_TRUE(spo.scp_bHasSpans);
  EXPECT_EQ(spo.scp_ctPixels, 0);
  EXPECT_EQ(spo.scp_spoScenePolygon.spo_ctVertices, bpo.bpo_apbvxTriangleVertices.Count());
  EXPECT_GT(_avtxScene.Count(), ctScene);
  _avtxScene.PopAll();
  re.CleanupScanning();
}

// ---------------------------------------------------------------- clipping

// Room A from its middle, clipped to keep what lies more than 1 ahead of the viewer (world z
// below -2): the wall behind is gone, the far wall untouched, the rest cut across.
TEST_F(RendererTest, ClippingCutsEachPolygonOnceAndClosesItOnThePlane)
{
  CRenderer &re = Prepared(m_penViewer);
  CBrushSector &bsc = Room('A');
  re.PrepareBrush(m_penHall);
  re.re_pbscCurrent = &bsc;
  re.re_pbrCurrent = m_penHall->en_pbrBrush;
  re.PreClipVertices();
  re.PreClipPlanes();
  re.FindPretenders();
  re.MakeNonDetailScreenPolygons();
  ASSERT_EQ(bsc.bsc_ctspo, bsc.bsc_abpoPolygons.Count());
  std::vector<std::vector<INDEX>> aaiBefore;
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    const CScreenPolygon &spo = re.re_aspoScreenPolygons[bsc.bsc_ispo0 + i];
    aaiBefore.emplace_back(&re.re_aiEdgeVxClipSrc[spo.scp_iEdgeVx0], &re.re_aiEdgeVxClipSrc[spo.scp_iEdgeVx0] + spo.scp_ctEdgeVx);
  }
  const INDEX ctVertices = re.re_avvxViewVertices.Count();
  re.ClipToOnePlane(FLOATplane3D(FLOAT3D(0, 0, -1), 1.0f));

  INDEX ctCut = 0;
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    const CScreenPolygon &spo = re.re_aspoScreenPolygons[bsc.bsc_ispo0 + i];
    const FLOATaabbox3D &box = spo.scp_pbpoBrushPolygon->bpo_boxBoundingBox;
    std::vector<INDEX> aiAfter(&re.re_aiEdgeVxClipSrc[spo.scp_iEdgeVx0], &re.re_aiEdgeVxClipSrc[spo.scp_iEdgeVx0] + spo.scp_ctEdgeVx);
    if (box.Max()(3) <= -2.0f) {
      EXPECT_EQ(aiAfter, aaiBefore[i]) << i;
    } else if (box.Min()(3) >= -2.0f) {
      EXPECT_TRUE(aiAfter.empty()) << i;
    } else {
      ctCut++;
      std::vector<INDEX> aiNew;
      INDEX ctClosing = 0;
      for (size_t j = 0; j < aiAfter.size(); j += 2) {
        ctClosing += aiAfter[j] >= ctVertices && aiAfter[j + 1] >= ctVertices;
        for (INDEX iVx : {aiAfter[j], aiAfter[j + 1]}) {
          if (iVx >= ctVertices && std::find(aiNew.begin(), aiNew.end(), iVx) == aiNew.end()) {
            aiNew.push_back(iVx);
          }
          EXPECT_LT(re.re_avvxViewVertices[iVx].vvx_fZ, -1.0f + 1e-4f) << i;
        }
      }
      EXPECT_EQ(aiNew.size(), 2u) << i;
      EXPECT_EQ(ctClosing, 1) << i;
    }
  }
  EXPECT_EQ(ctCut, 4);   // floor, ceiling and the two side walls

  // the polygons behind make no screen edges
  re.PostClipVertices();
  re.MakeFinalPolygonEdges();
  const INDEX ctEdges0 = CRenderer::re_asedScreenEdges.Count();
  re.AddScreenEdges();
  INDEX ctPairs = 0;
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    ctPairs += re.re_aspoScreenPolygons[bsc.bsc_ispo0 + i].scp_ctEdgeVx / 2;
  }
  EXPECT_EQ(CRenderer::re_asedScreenEdges.Count() - ctEdges0, ctPairs);
  re.CleanupScanning();
}

// A view vertex reaches the screen as its coordinate times the ratio, divided by its depth:
// multiplied by the inverse depth some land a float step away.
TEST_F(RendererTest, ViewVerticesAreProjectedThroughADivisionByTheirDepth)
{
  CRenderer &re = Prepared(m_penViewer);
  re.PrepareBrush(m_penHall);
  re.re_pbrCurrent = m_penHall->en_pbrBrush;
  const CPerspectiveProjection3D &ppr = (const CPerspectiveProjection3D &)*m_penHall->en_pbrBrush->br_prProjection;
  re.re_iViewVx0 = re.re_avvxViewVertices.Count();
  for (INDEX i = 1; i <= 64; i++) {
    CViewVertex &vvx = re.re_avvxViewVertices.Push();
    vvx.vvx_fX = i * 0.37f;
    vvx.vvx_fY = i * -0.29f;
    vvx.vvx_fZ = -1.0f - i * 0.113f;
  }
  re.PostClipVertices();
  INDEX ctByInverse = 0;
  for (INDEX i = re.re_iViewVx0; i < re.re_avvxViewVertices.Count(); i++) {
    const CViewVertex &vvx = re.re_avvxViewVertices[i];
    const volatile FLOAT fI = vvx.vvx_fX * ppr.ppr_fRatioX / vvx.vvx_fZ + ppr.pr_vScreenCenter(1);
    const volatile FLOAT fJ = ppr.pr_vScreenCenter(2) - vvx.vvx_fY * ppr.ppr_fRatioY / vvx.vvx_fZ;
    EXPECT_EQ(vvx.vvx_fI, fI) << i;
    EXPECT_EQ(vvx.vvx_fJ, fJ) << i;
    const volatile FLOAT fOoZ = 1.0f / vvx.vvx_fZ;
    const volatile FLOAT fIByInverse = vvx.vvx_fX * ppr.ppr_fRatioX * fOoZ + ppr.pr_vScreenCenter(1);
    ctByInverse += fIByInverse == fI;
  }
  EXPECT_LT(ctByInverse, 64);
  re.re_avvxViewVertices.PopAll();
  re.CleanupScanning();
}

TEST_F(RendererTest, ASectorWhollyInViewKeepsItsBrushEdges)
{
  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  re.AddActiveSector(Room('B'));
  CBrushSector &bsc = Room('B');
  ASSERT_EQ(bsc.bsc_ulFlags & (BSCF_NEEDSCLIPPING | BSCF_INVISIBLE), 0UL);
  EXPECT_EQ(re.re_avvxViewVertices.Count(), bsc.bsc_ivvx0 + bsc.bsc_abvxVertices.Count());
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    const CScreenPolygon &spo = re.re_aspoScreenPolygons[bsc.bsc_ispo0 + i];
    EXPECT_EQ(spo.scp_ctEdgeVx, 2 * spo.scp_pbpoBrushPolygon->bpo_abpePolygonEdges.Count());
  }
  re.CleanupScanning();
}

// Clip vertices sorted along the line the clip plane cuts from the polygon's plane.
TEST_F(RendererTest, ClipEdgesPairTheClipVerticesSortedAlongTheCut)
{
  struct Case {
    FLOAT3D vClip, vPolygon;
    std::vector<INDEX> aiBuffer, aiPairs;
  } acases[] = {
    {FLOAT3D(1, 0, 0), FLOAT3D(0, 1, 0), {3, 2, 1, 0}, {2, 0, 1, 3}},            // along +z
    {FLOAT3D(0, 0, 1), FLOAT3D(1, 0, 0), {3, 2, 1, 0}, {1, 2, 0, 3}},            // along +y
    {FLOAT3D(1, 0, 0), FLOAT3D(0, 0, 1), {3, 2, 1, 0}, {3, 0, 2, 1}},            // along -y
    {FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1), {3, 2, 1, 0}, {0, 1, 2, 3}},            // along +x
    {FLOAT3D(0, 0, 1), FLOAT3D(0.7071f, -0.7071f, 0), {3, 2, 1, 0}, {0, 1, 2, 3}},  // x and y alike: x
    {FLOAT3D(0, 1, 0), FLOAT3D(0.7071f, 0, -0.7071f), {3, 2, 1, 0}, {3, 2, 1, 0}},  // x and z alike: x, down
    {FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1), {3, 2, 1}, {1, 2}},                     // the odd one makes no edge
  };
  // in x the order 0 1 2 3, in y 1 2 0 3, in z 2 0 1 3
  const FLOAT3D avVertices[] = {FLOAT3D(0, 2, 1), FLOAT3D(1, 0, 2), FLOAT3D(2, 1, 0), FLOAT3D(3, 3, 3)};
  CBrushPlane bpl;
  CRenderPlane rpl;
  bpl.bpl_prplRender = &rpl;
  CBrushPolygon bpo;
  bpo.bpo_pbplPlane = &bpl;
  CScreenPolygon spo;
  spo.scp_pbpoBrushPolygon = &bpo;
  CRenderer &re = Prepared(m_penViewer);
  for (const FLOAT3D &v : avVertices) {
    CViewVertex &vvx = re.re_avvxViewVertices.Push();
    vvx.vvx_fX = v(1);
    vvx.vvx_fY = v(2);
    vvx.vvx_fZ = v(3);
  }
  for (const Case &c : acases) {
    re.re_plClipPlane = FLOATplane3D(c.vClip, 0.0f);
    rpl.rpl_plView = FLOATplane3D(c.vPolygon, 0.0f);
    CRenderer::re_aiEdgeVxClipDst.PopAll();
    for (INDEX i : c.aiBuffer) {
      CRenderer::re_aiClipBuffer.Push() = i;
    }
    re.GenerateClipEdges(spo);
    std::vector<INDEX> aiPairs(&CRenderer::re_aiEdgeVxClipDst[0], &CRenderer::re_aiEdgeVxClipDst[0] + CRenderer::re_aiEdgeVxClipDst.Count());
    EXPECT_EQ(aiPairs, c.aiPairs) << &c - acases;
    EXPECT_EQ(CRenderer::re_aiClipBuffer.Count(), 0);
  }
  CRenderer::re_aiEdgeVxClipDst.PopAll();
  bpo.bpo_pbplPlane = NULL;
}

// ---------------------------------------------------------------- what a screen polygon draws

// A texture of 256 x 256 mexels, bound by hand: no stock holds it.
class BoundTexture {
public:
  CTextureData bt_td;
  std::vector<CTextureObject *> bt_apto;
  BoundTexture(void)
  {
    bt_td.td_mexWidth = bt_td.td_mexHeight = 256;
  }
  void Bind(CTextureObject &to)
  {
    to.ao_pData = &bt_td;
    bt_apto.push_back(&to);
  }
  ~BoundTexture(void)
  {
    for (CTextureObject *pto : bt_apto) {
      pto->ao_pData = NULL;
    }
  }
};

// A block seen through a brush entity's opacity of 0.5: an opaque layer becomes transparent
// at (255 x 127) >> 8, a transparent one keeps (alpha x 127) >> 8; the polygon heads the
// translucent list, except in a shadow mask.
TEST_F(RendererTest, AnEntitysOpacityMakesItsPolygonsTranslucent)
{
  m_wo.wo_atbTextureBlendings[1].tb_ubBlendingType = STXF_BLEND_ALPHA;
  for (BOOL bShadows : {FALSE, TRUE}) {
    CEntity *penBlock = Block(FLOATaabbox3D(FLOAT3D(1, 0, -3), FLOAT3D(3, 1, -2)), "A");
    Property<FLOAT>(penBlock, "Opacity") = 0.5f;
    CBrushPolygon &bpo = shadowtest::FacePolygon(penBlock->en_pbrBrush->GetFirstMip()->bm_abscSectors[0], FLOAT3D(0, 0, 1));
    BoundTexture bt;
    bt.Bind(bpo.bpo_abptTextures[0].bpt_toTexture);
    bt.Bind(bpo.bpo_abptTextures[1].bpt_toTexture);
    bpo.bpo_abptTextures[1].bpt_ubBlend = 1;
    bpo.bpo_abptTextures[1].bpt_colColor = 0xFFFFFFC8UL;
    CRenderer &re = Prepared(m_penViewer);
    re.re_bRenderingShadows = bShadows;
    re.AddInitialSectors();
    ASSERT_NE(bpo.bpo_pspoScreenPolygon, nullptr) << bShadows;
    const ScenePolygon &spo = ((CScreenPolygon *)bpo.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
    EXPECT_EQ(spo.spo_aubFlags[0] & STXF_BLEND_MASK, STXF_BLEND_ALPHA);
    EXPECT_EQ(spo.spo_acolColors[0] & 0xFF, 126UL);
    EXPECT_EQ(spo.spo_aubFlags[1] & STXF_BLEND_MASK, STXF_BLEND_ALPHA);
    EXPECT_EQ(spo.spo_acolColors[1] & 0xFF, 99UL);
    EXPECT_EQ(bpo.bpo_ulFlags & BPOF_RENDERTRANSLUCENT, bShadows ? 0UL : BPOF_RENDERTRANSLUCENT);
    BOOL bListed = FALSE;
    for (ScenePolygon *pspo = re.re_pspoFirstTranslucent; pspo != NULL && !bShadows; pspo = pspo->spo_pspoNext) {
      bListed |= pspo == &spo;
    }
    EXPECT_EQ(bListed, !bShadows);
    re.CleanupScanning();
    penBlock->en_ulFlags |= ENF_HIDDEN;
    penBlock->en_rdSectors.Clear();
  }
}

// A doorway selected for polygon selection is drawn translucent in the editor's portal
// texture, scaled to the doorway; an unselected one stays a plain portal.
TEST_F(RendererTest, SelectedPortalsWearTheEditorsPortalTexture)
{
  CTextureObject toPortal;
  _wrpWorldRenderPrefs.wrp_ptoSelectedPortal = &toPortal;
  _wrpWorldRenderPrefs.wrp_stSelection = ST_POLYGONS;
  CBrushPolygon &bpoDoorway = DoorwayPolygon('A', -4.0f);
  for (BOOL bSelected : {FALSE, TRUE}) {
    bpoDoorway.bpo_ulFlags = bSelected ? (bpoDoorway.bpo_ulFlags | BPOF_SELECTED) : (bpoDoorway.bpo_ulFlags & ~BPOF_SELECTED);
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    const ScenePolygon &spo = ((CScreenPolygon *)bpoDoorway.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
    EXPECT_EQ(re.re_pspoFirstTranslucent == &spo, bSelected);
    EXPECT_EQ(bpoDoorway.bpo_ulFlags & BPOF_RENDERTRANSLUCENT, bSelected ? BPOF_RENDERTRANSLUCENT : 0UL);
    if (bSelected) {
      EXPECT_EQ(spo.spo_aptoTextures[0], &toPortal);
      EXPECT_EQ(spo.spo_acolColors[0], 0xFFFFFFFFUL);
      EXPECT_EQ(spo.spo_aubFlags[0], STXF_BLEND_ALPHA);
      const FLOAT fScale = bpoDoorway.bpo_boxBoundingBox.Size().Length() / 1000.0f;
      EXPECT_FLOAT_EQ(spo.spo_amvMapping[0].mv_vUAxis.Length(), spo.spo_amvMapping[3].mv_vUAxis.Length() * fScale);
    }
    re.CleanupScanning();
  }
  bpoDoorway.bpo_ulFlags &= ~BPOF_SELECTED;
}

// A field brush is drawn, while field brushes are shown, as a translucent portal in the
// field's texture; otherwise its sector makes no polygons.
TEST_F(RendererTest, FieldBrushPolygonsWearTheFieldsTexture)
{
  CEntity *penField = enttest::Create(m_wo, "Field");
  penField->Initialize(EVoid());
  CBrushSector &bscField = roomtest::AddBox(penField->en_pbrBrush, FLOAT3D(1, 0, -3), FLOAT3D(3, 2, -2));
  penField->en_pbrBrush->CalculateBoundingBoxes();
  penField->en_rdSectors.Clear();
  StandIn(penField, "A");
  BoundTexture bt;
  CFieldSettings &fs = *penField->GetFieldSettings();
  bt.Bind(fs.fs_toTexture);
  fs.fs_colColor = 0x80FF8040UL;
  for (BOOL bFieldsOn : {FALSE, TRUE}) {
    _wrpWorldRenderPrefs.wrp_bFieldBrushesOn = bFieldsOn;
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    INDEX ctMade = 0;
    for (INDEX i = 0; i < bscField.bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = bscField.bsc_abpoPolygons[i];
      if (bpo.bpo_pspoScreenPolygon == NULL) {
        continue;
      }
      ctMade++;
      const ScenePolygon &spo = ((CScreenPolygon *)bpo.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
      // a translucent portal, drawn translucent in this view
      EXPECT_EQ(bpo.bpo_ulFlags, 0x60C040UL | BPOF_RENDERTRANSLUCENT);
      EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_ubBlend, 2);
      EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_colColor, 0x80FF8040UL);
      EXPECT_EQ(spo.spo_aptoTextures[0], &bpo.bpo_abptTextures[0].bpt_toTexture);
      EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_toTexture.GetData(), &bt.bt_td);
      EXPECT_EQ(spo.spo_aptoTextures[1], nullptr);
      EXPECT_EQ(spo.spo_aptoTextures[2], nullptr);
    }
    EXPECT_EQ(ctMade > 0, bFieldsOn);
    re.CleanupScanning();
    for (INDEX i = 0; i < bscField.bsc_abpoPolygons.Count(); i++) {
      bt.Bind(bscField.bsc_abpoPolygons[i].bpo_abptTextures[0].bpt_toTexture);
    }
  }
}

TEST_F(RendererTest, FillTypesChooseTheFlatColourAndDropTheTextures)
{
  CBrushPolygon &bpo = shadowtest::FacePolygon(Room('A'), FLOAT3D(1, 0, 0));
  bpo.bpo_colColor = 0x11223344UL;
  Room('A').bsc_ulEditorValue = 0x55667788UL;
  BoundTexture bt;
  bt.Bind(bpo.bpo_abptTextures[0].bpt_toTexture);
  struct Case {
    INDEX ftPolygons;
    COLOR colFlat;
    BOOL bTexture;
  } acases[] = {{FT_FLAT, 0xFFFFFF00UL, FALSE}, {FT_POLYGONCOLOR, 0x11223344UL, FALSE},
                {FT_SECTORCOLOR, 0x55667788UL, FALSE}, {FT_TEXTURE, 0x11223344UL, TRUE}};
  for (const Case &c : acases) {
    _wrpWorldRenderPrefs.wrp_ftPolygons = c.ftPolygons;
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    ASSERT_NE(bpo.bpo_pspoScreenPolygon, nullptr);
    const ScenePolygon &spo = ((CScreenPolygon *)bpo.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
    EXPECT_EQ(spo.spo_colFlat, c.colFlat) << c.ftPolygons;
    EXPECT_EQ(spo.spo_aptoTextures[0] != NULL, c.bTexture) << c.ftPolygons;
    re.CleanupScanning();
  }
}

// A repeated texture's offset moves by whole tiles to near the plane; a clamped one stays.
TEST_F(RendererTest, RepeatedTextureOffsetsMoveByWholeTiles)
{
  struct Case {
    FLOAT fOffset, fOnPlane;
    INDEX mexSize;
    FLOAT fRebased;
  } acases[] = {{0.3f, 0.0f, 256, 51 / 1024.0f}, {-0.3f, 0.0f, 256, 205 / 1024.0f},
                {0.3f, 5.3f, 256, 5.25f + 51 / 1024.0f}, {0.3f, 0.0f, 1024, 307 / 1024.0f}};
  for (const Case &c : acases) {
    EXPECT_FLOAT_EQ(RebaseMappingOffset(c.fOffset, c.fOnPlane, c.mexSize), c.fRebased) << c.fOffset << " " << c.mexSize;
  }

  CBrushPolygon &bpo = shadowtest::FacePolygon(Room('A'), FLOAT3D(1, 0, 0));
  CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[0];
  BoundTexture bt;
  bt.Bind(bpt.bpt_toTexture);
  bpt.bpt_mdMapping.md_fUShift = 7.3f;
  for (UBYTE ubClamp : {0, STXF_CLAMPU}) {
    bpt.bpt_ubFlags = ubClamp;
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    const ScenePolygon &spo = ((CScreenPolygon *)bpo.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
    CMappingVectors mvAsDefined;
    bpt.bpt_mdMapping.MakeMappingVectors(bpo.bpo_pbplPlane->bpl_prplRender->rpl_mvView, mvAsDefined);
    EXPECT_EQ(spo.spo_amvMapping[0].mv_vOrigin == mvAsDefined.mv_vOrigin, ubClamp != 0);
    re.CleanupScanning();
  }
}

// A doorway with a pretender distance is a portal only while a vertex is strictly nearer;
// farther away it is drawn as a solid polygon, a detail one too.
TEST_F(RendererTest, PretendersArePortalsOnlyNearTheViewer)
{
  // from (1, 0, -1) the doorway's nearest vertex, (1, 0, -4), is 3 away
  SetViewer(FLOAT3D(1, 0, -1), 0.1f);
  CBrushPolygon &bpoDoorway = DoorwayPolygon('A', -4.0f);
  struct Case {
    UWORD uwDistance;
    BOOL bPortal;
  } acases[] = {{0, TRUE}, {10, TRUE}, {4, TRUE}, {3, FALSE}, {2, FALSE}};
  for (BOOL bDetail : {FALSE, TRUE}) {
    bpoDoorway.bpo_ulFlags = bDetail ? (bpoDoorway.bpo_ulFlags | BPOF_DETAILPOLYGON)
                                     : (bpoDoorway.bpo_ulFlags & ~BPOF_DETAILPOLYGON);
    for (const Case &c : acases) {
      bpoDoorway.bpo_bppProperties.bpp_uwReserved = c.uwDistance;
      CRenderer &re = Prepared(m_penViewer);
      re.AddInitialSectors();
      EXPECT_EQ((bpoDoorway.bpo_ulFlags & BPOF_RENDERASPORTAL) != 0, c.bPortal) << c.uwDistance << bDetail;
      EXPECT_NE(bpoDoorway.bpo_pspoScreenPolygon, nullptr) << c.uwDistance << bDetail;
      _avtxScene.PopAll();
      re.CleanupScanning();
    }
  }
  bpoDoorway.bpo_ulFlags &= ~BPOF_DETAILPOLYGON;
  bpoDoorway.bpo_bppProperties.bpp_uwReserved = 0;
}

// Hidden polygons reach the scene only while selected for polygon selection; a polygon's
// nearest depth is the nearer of its plane and its vertices.
TEST_F(RendererTest, ScenePolygonsTakeTheirVerticesAndNearestDepth)
{
  CBrushPolygon &bpoFloor = shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 1, 0));
  ASSERT_GT(bpoFloor.bpo_apbvxTriangleVertices.Count(), 0);
  struct Case {
    ULONG ulFlags;
    INDEX stSelection;
    BOOL bAdded;
  } acases[] = {{0, ST_NONE, TRUE}, {BPOF_HIDDEN, ST_NONE, FALSE}, {BPOF_HIDDEN | BPOF_SELECTED, ST_SECTORS, FALSE},
                {BPOF_HIDDEN | BPOF_SELECTED, ST_POLYGONS, TRUE}};
  for (const Case &c : acases) {
    bpoFloor.bpo_ulFlags = (bpoFloor.bpo_ulFlags & ~(BPOF_HIDDEN | BPOF_SELECTED)) | c.ulFlags;
    _wrpWorldRenderPrefs.wrp_stSelection = c.stSelection;
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    CScreenPolygon &spo = *(CScreenPolygon *)bpoFloor.bpo_pspoScreenPolygon;
    _avtxScene.PopAll();
    re.AddPolygonToScene(&spo);
    EXPECT_EQ(_avtxScene.Count(), c.bAdded ? bpoFloor.bpo_apbvxTriangleVertices.Count() : 0) << c.ulFlags << c.stSelection;
    if (c.bAdded) {
      // 1.5 below the viewer; its vertices reach behind it
      EXPECT_FLOAT_EQ(spo.scp_spoScenePolygon.spo_fNearestDepth, 1.5f);
      EXPECT_EQ(spo.scp_spoScenePolygon.spo_ctElements, bpoFloor.bpo_aiTriangleElements.Count());
    }
    re.CleanupScanning();
  }
  bpoFloor.bpo_ulFlags &= ~(BPOF_HIDDEN | BPOF_SELECTED);
  // the wall ahead is as near as its plane: 3
  CBrushPolygon &bpoWall = shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 0, 1));
  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  re.AddPolygonToScene((CScreenPolygon *)bpoWall.bpo_pspoScreenPolygon);
  EXPECT_FLOAT_EQ(((CScreenPolygon *)bpoWall.bpo_pspoScreenPolygon)->scp_spoScenePolygon.spo_fNearestDepth, 3.0f);
  _avtxScene.PopAll();
  re.CleanupScanning();
}

// The view from A down the rooms: A around the viewer, B and C through the doorways; each
// doorway is passed once, on the first line it shows.
TEST_F(RendererTest, TheRenderProfileCountsTheWorkOfAView)
{
  std::vector<INDEX> actBefore;
  for (INDEX i = 0; i < CRenderProfile::PCI_COUNT; i++) {
    actBefore.push_back(rpRenderProfile.pfm_aCounters[i].pcn_ctCount);
  }
  SetViewer(FLOAT3D(2, 1.5f, -3.5f), 0.1f);
  Render();
  INDEX ctVertices = 0, ctPlanes = 0;
  for (char ch : std::string("ABC")) {
    ctVertices += Room(ch).bsc_abvxVertices.Count();
    ctPlanes += Room(ch).bsc_abplPlanes.Count();
  }
  auto Counted = [&](INDEX i) { return rpRenderProfile.pfm_aCounters[i].pcn_ctCount - actBefore[i]; };
  EXPECT_EQ(Counted(CRenderProfile::PCI_VERTICES), ctVertices);
  EXPECT_EQ(Counted(CRenderProfile::PCI_PLANES), ctPlanes);
  EXPECT_EQ(Counted(CRenderProfile::PCI_DETAILPOLYGONS), 0);
  EXPECT_EQ(Counted(CRenderProfile::PCI_SCANLINES), 240);
  EXPECT_EQ(Counted(CRenderProfile::PCI_PORTALPASSES), 2);
  // every polygon of A faces its viewer; of B and C all but those of their near walls
  INDEX ctFacing = 0;
  for (char ch : std::string("ABC")) {
    CBrushSector &bsc = Room(ch);
    const FLOAT fNearWall = bsc.bsc_boxBoundingBox.Max()(3);
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      const FLOATaabbox3D &box = bsc.bsc_abpoPolygons[i].bpo_boxBoundingBox;
      ctFacing += ch == 'A' || box.Min()(3) != fNearWall || box.Max()(3) != fNearWall;
    }
  }
  EXPECT_EQ(Counted(CRenderProfile::PCI_SCREENPOLYGONS), ctFacing);
  EXPECT_GE(Counted(CRenderProfile::PCI_EDGETRANSITIONS), 2 * 240);
}

// ---------------------------------------------------------------- shadow masks

// A light under the ceiling of room A looking straight down, through a parallel view of 16
// pixels a unit centred on the middle of the room's floor, which is the receiver and so left
// out (as the layer maker leaves its polygon out). Pixel (i, j) of a w x h screen is the
// point x = 2 + (i - w/2) / 16, z = -2 + (j - h/2) / 16. Rows are written with a guard of
// bytes after them, which a mask must leave alone.
class ShadowMaskTest : public RendererTest {
protected:
  static const INDEX m_ctGuard = 8;
  static constexpr FLOAT m_fScale = 16.0f;
  std::vector<FLOATaabbox3D> m_aboxBlocks;
  std::vector<CEntity *> m_apenBlocks;

  void SetUp() override
  {
    RendererTest::SetUp();
    shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 1, 0)).bpo_ulFlags |= BPOF_INVISIBLE;
  }
  CEntity *AddBlock(const FLOATaabbox3D &box)
  {
    m_aboxBlocks.push_back(box);
    m_apenBlocks.push_back(Block(box, "A"));
    return m_apenBlocks.back();
  }
  void RemoveBlocks(void)
  {
    for (CEntity *pen : m_apenBlocks) {
      pen->en_ulFlags |= ENF_HIDDEN;
      pen->en_rdSectors.Clear();
    }
    m_apenBlocks.clear();
    m_aboxBlocks.clear();
  }
  static CAnyProjection3D LookingDown(FLOAT fSizeI, FLOAT fSizeJ)
  {
    CParallelProjection3D pr;
    pr.pr_plObject = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    pr.pr_plViewer = CPlacement3D(FLOAT3D(2, 2.9f, -2), ANGLE3D(0, -90, 0));
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(fSizeI, fSizeJ));
    pr.pr_fAspectRatio = 1.0f;
    pr.pr_fNearClipDistance = 0.0f;
    pr.pr_fFarClipDistance = -1.0f;
    pr.pap_fScaleX = pr.pap_fScaleY = m_fScale;
    CAnyProjection3D apr;
    apr = pr;
    return apr;
  }
  // The mask of a w x h screen, each row followed by the guard, and the result bits.
  ULONG RenderMask(INDEX w, INDEX h, std::vector<UBYTE> &aub, UBYTE ubIllumination = 0, FLOAT fSizeI = -1, FLOAT fSizeJ = -1)
  {
    aub.assign((w + m_ctGuard) * std::max(h, INDEX(1)), 0x77);
    CAnyProjection3D apr = LookingDown(fSizeI < 0 ? w : fSizeI, fSizeJ < 0 ? h : fSizeJ);
    return RenderShadows(m_wo, NULL, apr, RoomBox(1), aub.data(), w + m_ctGuard, h, ubIllumination);
  }
  // What the mask shows at a pixel by the geometry: '#' a block's top covers its centre, '.'
  // the floor shows, '?' a block's edge passes within a thousandth of a pixel.
  char Expected(INDEX i, INDEX j, INDEX w, INDEX h) const
  {
    const FLOAT fX = 2.0f + (i - w / 2.0f) / m_fScale, fZ = -2.0f + (j - h / 2.0f) / m_fScale;
    const FLOAT fNear = 0.001f / m_fScale;
    char ch = '.';
    for (const FLOATaabbox3D &box : m_aboxBlocks) {
      const FLOAT fInX = std::min(fX - box.Min()(1), box.Max()(1) - fX);
      const FLOAT fInZ = std::min(fZ - box.Min()(3), box.Max()(3) - fZ);
      if (std::fabs(fInX) < fNear && fInZ > -fNear || std::fabs(fInZ) < fNear && fInX > -fNear) {
        ch = ch == '#' ? '#' : '?';
      } else if (fInX > 0 && fInZ > 0) {
        ch = '#';
      }
    }
    return ch;
  }
  // Checks every pixel against the geometry, lit meaning the floor shows unless the blocks
  // are the light's own; and that each row is written wholly and no further.
  void ExpectMask(const std::vector<UBYTE> &aub, INDEX w, INDEX h, BOOL bBlocksLit, const std::string &strCase)
  {
    INDEX ctWrong = 0;
    for (INDEX j = 0; j < h; j++) {
      for (INDEX i = 0; i < w + m_ctGuard; i++) {
        const UBYTE ub = aub[j * (w + m_ctGuard) + i];
        if (i >= w) {
          ctWrong += ub != 0x77;
          continue;
        }
        const char ch = Expected(i, j, w, h);
        if (ch == '?') {
          ctWrong += ub != 0 && ub != 255;
        } else {
          ctWrong += ub != (((ch == '#') == bBlocksLit) ? 255 : 0);
        }
      }
    }
    EXPECT_EQ(ctWrong, 0) << strCase;
  }
  void TearDown() override
  {
    RemoveBlocks();
    RendererTest::TearDown();
  }
};

TEST_F(ShadowMaskTest, MasksShowWhatStandsBetweenTheLightAndTheFloor)
{
  struct Case {
    const char *strName;
    std::vector<FLOATaabbox3D> aboxBlocks;
    ULONG ulResult;
  } acases[] = {
    {"nothing in between", {}, RSF_NOTHINGDARK},
    {"one block covering all", {FLOATaabbox3D(FLOAT3D(0, 0.5f, -4), FLOAT3D(4, 1, 0))}, RSF_NOTHINGLIT},
    {"one block in the middle", {FLOATaabbox3D(FLOAT3D(1, 0, -3), FLOAT3D(3, 1, -1))}, 0},
    {"a block over another", {FLOATaabbox3D(FLOAT3D(1, 0, -3), FLOAT3D(2, 1, -1)), FLOATaabbox3D(FLOAT3D(1.5f, 1.5f, -2.5f), FLOAT3D(3, 2, -1.5f))}, 0},
  };
  for (const Case &c : acases) {
    for (const FLOATaabbox3D &box : c.aboxBlocks) {
      AddBlock(box);
    }
    std::vector<UBYTE> aub;
    EXPECT_EQ(RenderMask(48, 48, aub), c.ulResult) << c.strName;
    ExpectMask(aub, 48, 48, FALSE, c.strName);
    RemoveBlocks();
  }
}

// A screen of 0.9 x 0.9 pixels has no pixel: nothing is written, nothing is lit or dark.
TEST_F(ShadowMaskTest, AScreenSmallerThanAPixelWritesNothing)
{
  AddBlock(FLOATaabbox3D(FLOAT3D(1, 0, -3), FLOAT3D(3, 1, -1)));
  std::vector<UBYTE> aub;
  EXPECT_EQ(RenderMask(0, 0, aub, 0, 0.9f, 0.9f), RSF_NOTHINGLIT | RSF_NOTHINGDARK);
  EXPECT_EQ(std::count(aub.begin(), aub.end(), 0x77), INDEX(aub.size()));
}

// A screen larger than the mask writes the mask's rows and columns and nothing beyond.
TEST_F(ShadowMaskTest, AScreenLargerThanTheMaskStaysInsideIt)
{
  std::vector<UBYTE> aub(16 * 16 + 256, 0x77);
  CAnyProjection3D apr = LookingDown(32, 32);
  EXPECT_EQ(RenderShadows(m_wo, NULL, apr, RoomBox(1), aub.data(), 16, 16, 0), RSF_NOTHINGDARK);
  EXPECT_EQ(std::count(aub.begin(), aub.begin() + 16 * 16, 255), 16 * 16);
  EXPECT_EQ(std::count(aub.begin() + 16 * 16, aub.end(), 0x77), 256);
}

// A light with an illumination index lights only the polygons of that index.
TEST_F(ShadowMaskTest, ALightWithAnIlluminationIndexLightsOnlyItsOwnPolygons)
{
  CEntity *penBlock = AddBlock(FLOATaabbox3D(FLOAT3D(1, 0, -3), FLOAT3D(3, 1, -1)));
  CBrushSector &bsc = penBlock->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    bsc.bsc_abpoPolygons[i].bpo_bppProperties.bpp_ubIlluminationType = 5;
  }
  std::vector<UBYTE> aub;
  EXPECT_EQ(RenderMask(48, 48, aub, 5), 0UL);
  ExpectMask(aub, 48, 48, TRUE, "own polygons");
  // another index sees the block as an occluder over a dark floor
  EXPECT_EQ(RenderMask(48, 48, aub, 6), RSF_NOTHINGLIT);
}

// Random blocks on random screens: every row is covered by its spans exactly, and every
// pixel shows what the geometry puts there.
TEST_F(ShadowMaskTest, RandomBlocksGiveTheMasksOfTheirGeometry)
{
  std::mt19937 rng(7331);
  std::uniform_real_distribution<FLOAT> fX(0.0f, 4.0f), fZ(-4.0f, 0.0f), fY(0.0f, 2.0f);
  std::uniform_int_distribution<INDEX> iSize(1, 64), ctBlocks(1, 4);
  for (INDEX iScene = 0; iScene < 24; iScene++) {
    const INDEX ct = ctBlocks(rng);
    for (INDEX i = 0; i < ct; i++) {
      const FLOAT fY0 = fY(rng);
      AddBlock(FLOATaabbox3D(FLOAT3D(fX(rng), fY0, fZ(rng)), FLOAT3D(fX(rng), fY0 + 0.1f + fY(rng) * 0.3f, fZ(rng))));
    }
    const INDEX w = iSize(rng), h = iSize(rng);
    std::vector<UBYTE> aub;
    RenderMask(w, h, aub);
    ExpectMask(aub, w, h, FALSE, "scene " + std::to_string(iScene));
    RemoveBlocks();
  }
}

// A grid of 121 rooms and some 2000 polygons, seen from inside and rendered into masks from
// above: the renderer's arrays grow over many blocks and clipping makes many vertices.
TEST_F(RendererTest, AGridOfRoomsIsRenderedFromInsideAndIntoMasks)
{
  CWorld wo;
  CEntity *penGrid = enttest::Create(wo, "Hall");
  penGrid->Initialize(EVoid());
  BuildRoomGrid(wo, penGrid->en_pbrBrush->GetFirstMip(), 11, 4.0f, 3.0f, 2.0f, 2.0f);
  wo.wo_bPortalLinksUpToDate = TRUE;
  INDEX ctPolygons = 0;
  CBrushMip &bm = *penGrid->en_pbrBrush->GetFirstMip();
  for (INDEX i = 0; i < bm.bm_abscSectors.Count(); i++) {
    ctPolygons += bm.bm_abscSectors[i].bsc_abpoPolygons.Count();
  }
  EXPECT_GT(ctPolygons, 1800);

  CEntity *penViewer = roomtest::NewEntity(wo, FLOAT3D(2, 1.5f, 2));
  AddRelationPair(bm.bm_abscSectors[0].bsc_rsEntities, penViewer->en_rdSectors);
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(160, 120));
  pr.pr_fNearClipDistance = 0.1f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.pr_plViewer = CPlacement3D(FLOAT3D(2, 1.5f, 2), ANGLE3D(-135, 0, 0));
  CAnyProjection3D apr;
  apr = pr;
  CRaster ra(160, 120, 0);
  const INDEX ctSectors = _sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount;
  RenderView(wo, *penViewer, apr, ra.ra_dpMain);
  EXPECT_GT(_sfStats.sfm_aCounters[CStatForm::SCI_SECTORS].stc_fCount - ctSectors, 10);

  // from over the middle of the grid, looking down at 64 x 64 texels
  CParallelProjection3D prDown;
  prDown.pr_plObject = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  prDown.pr_plViewer = CPlacement3D(FLOAT3D(22, 2.9f, 22), ANGLE3D(0, -90, 0));
  prDown.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(64, 64));
  prDown.pr_fAspectRatio = 1.0f;
  prDown.pr_fFarClipDistance = -1.0f;
  prDown.pap_fScaleX = prDown.pap_fScaleY = 1.5f;
  apr = prDown;
  std::vector<UBYTE> aub(64 * 64, 0x77);
  RenderShadows(wo, NULL, apr, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(44, 3, 44)), aub.data(), 64, 64, 0);
  EXPECT_EQ(std::count(aub.begin(), aub.end(), 0x77), 0);
  // floors face the light: it sees them, not the background
  EXPECT_EQ(std::count(aub.begin(), aub.end(), 255), 0);
  for (CRenderer &re : _areRenderers) {
    re.CleanupScanning();
  }
  wo.Clear();
}

// ---------------------------------------------------------------- fog and haze

// A hall with fog marks its polygons for fog; gfx_bRenderFog 0 turns fog off in a single-player
// game and is forced back to 1 in a multiplayer one.
TEST_F(RendererTest, FogMarksThePolygonsOfFoggySectors)
{
  Property<BOOL>(m_penHall, "Fog") = TRUE;
  CBrushPolygon &bpoFloor = shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 1, 0));
  struct Case {
    INDEX bRenderFog;
    BOOL bMultiPlayer;
    BOOL bFog;
  } acases[] = {{1, FALSE, TRUE}, {0, FALSE, FALSE}, {0, TRUE, TRUE}};
  for (const Case &c : acases) {
    gfx_bRenderFog = c.bRenderFog;
    _bMultiPlayer = c.bMultiPlayer;
    CRenderer &re = Prepared(m_penViewer);
    re.AddInitialSectors();
    const ScenePolygon &spo = ((CScreenPolygon *)bpoFloor.bpo_pspoScreenPolygon)->scp_spoScenePolygon;
    EXPECT_EQ((spo.spo_ulFlags & SPOF_RENDERFOG) != 0, c.bFog) << c.bRenderFog << c.bMultiPlayer;
    EXPECT_EQ(_fog_bActive, c.bFog);
    EXPECT_EQ(gfx_bRenderFog, c.bMultiPlayer ? 1 : c.bRenderFog);
    StopFog();
    re.CleanupScanning();
  }
  _bMultiPlayer = FALSE;
  gfx_bRenderFog = 1;
}

// B and C are hazy (they have a haze index), A is not. Haze not seen from outside is drawn
// only while the viewer stands in a hazy room.
TEST_F(RendererTest, HazeNotSeenFromOutsideNeedsTheViewerInside)
{
  Property<BOOL>(m_penHall, "Haze") = TRUE;
  for (char ch : std::string("BC")) {
    Room(ch).bsc_ulFlags |= 1 << BSCB_HAZE;
  }
  CEntity *penInB = roomtest::NewEntity(m_wo, FLOAT3D(2, 1.5f, -5));
  StandIn(penInB, "B");
  struct Case {
    BOOL bViewerInB, bFromOutside;
    BOOL bHazeInB;
  } acases[] = {{FALSE, FALSE, FALSE}, {FALSE, TRUE, TRUE}, {TRUE, FALSE, TRUE}};
  for (const Case &c : acases) {
    Property<BOOL>(m_penHall, "Haze seen from outside") = c.bFromOutside;
    SetViewer(c.bViewerInB ? FLOAT3D(2, 1.5f, -5) : FLOAT3D(2, 1.5f, -1), 0.1f);
    CRenderer &re = Prepared(c.bViewerInB ? penInB : m_penViewer);
    re.AddInitialSectors();
    re.AddActiveSector(Room('A'));
    re.AddActiveSector(Room('B'));
    for (char ch : std::string("AB")) {
      // from B, A lies behind the viewer
      CScreenPolygon *pspoFloor = (CScreenPolygon *)shadowtest::FacePolygon(Room(ch), FLOAT3D(0, 1, 0)).bpo_pspoScreenPolygon;
      if (ch == 'A' && c.bViewerInB) {
        continue;
      }
      ASSERT_NE(pspoFloor, nullptr) << ch;
      EXPECT_EQ((pspoFloor->scp_spoScenePolygon.spo_ulFlags & SPOF_RENDERHAZE) != 0, ch == 'B' && c.bHazeInB)
        << ch << c.bViewerInB << c.bFromOutside;
    }
    EXPECT_EQ(_haze_bActive, c.bHazeInB);
    StopHaze();
    re.CleanupScanning();
  }
}

// Queued models hand their particles to one batch whatever their visibility: the state of the
// last one stays. Particles switched off outside multiplayer start no batch at all.
TEST_F(RendererTest, QueuedModelsRenderTheirParticlesEvenWhenCulled)
{
  _Particle_fCurrentMip = 0.0f;
  for (INDEX bRender : {0, 1}) {
    gfx_bRenderParticles = bRender;
    CRenderer &re = Prepared(m_penViewer);
    re.re_bBackgroundEnabled = FALSE;
    CDelayedModel &dm = re.re_admDelayedModels.Push();
    dm.dm_penModel = m_penViewer;
    dm.dm_fMipFactor = 3.5f;
    dm.dm_ulFlags = DMF_FOG;   // fogged, not visible
    _fgl.calls.clear();
    re.RenderParticles(FALSE);
    EXPECT_EQ(_fgl.calls.empty(), !bRender);
    EXPECT_EQ(_Particle_fCurrentMip, bRender ? 3.5f : 0.0f);
    EXPECT_EQ(_Particle_bHasFog, bRender ? (BOOL)DMF_FOG : FALSE);
    EXPECT_EQ(_Particle_penCurrentViewer, nullptr);
    // a view without background draws no particles in its background stage (the stage still
    // opens its batch through a prepared background projection, as a background view has one)
    re.re_prBackgroundProjection = re.re_prProjection;
    _Particle_fCurrentMip = 0.0f;
    re.RenderParticles(TRUE);
    EXPECT_EQ(_Particle_fCurrentMip, 0.0f);
    re.re_admDelayedModels.PopAll();
    re.CleanupScanning();
  }
  gfx_bRenderParticles = 1;
}


// ---------------------------------------------------------------- models in the view

// Box models of the model builder (1 wide, 2 high, standing on their origin) in room A, seen
// by the viewer in A looking down -z; lights of the test library lighting them through
// layers made on A's floor.
class ModelsInViewTest : public RendererTest {
protected:
  INDEX m_iShadowQualitySaved = mdl_iShadowQuality;
  INDEX m_bRenderPredictedSaved = gfx_bRenderPredicted;

  void SetUp() override
  {
    RendererTest::SetUp();
    restest::WriteInstallFile("Models/Box.mdl", restest::ModelBytes({}));
    CBrushPolygon &bpoFloor = Floor();
    bpoFloor.bpo_colShadow = 0xFFFFFFFFUL;
    bpoFloor.bpo_bppProperties.bpp_ubShadowBlend = 0;
    Room('A').bsc_colAmbient = 0x10203000UL;
  }
  void TearDown() override
  {
    mdl_iShadowQuality = m_iShadowQualitySaved;
    gfx_bRenderPredicted = m_bRenderPredictedSaved;
    gfx_bRenderModels = 1;
    RendererTest::TearDown();
    _pModelStock->FreeUnused();
  }
  CBrushPolygon &Floor(void) { return shadowtest::FacePolygon(Room('A'), FLOAT3D(0, 1, 0)); }

  // A box model entity of the test library standing in the rooms named.
  CEntity *Model(const FLOAT3D &vPosition, const char *strRooms = "A")
  {
    CEntity *pen = roomtest::NewEntity(m_wo, vPosition);
    pen->InitAsModel();
    pen->SetModel(CTFileName(CTString("Models/Box.mdl")));
    StandIn(pen, strRooms);
    return pen;
  }
  // A skeletal model entity whose instance has no meshes, only the box of the model above.
  CEntity *SkaModel(const FLOAT3D &vPosition)
  {
    CEntity *pen = roomtest::NewEntity(m_wo, vPosition);
    pen->InitAsSkaModel();
    pen->en_pmiModelInstance = new CModelInstance;
    pen->en_pmiModelInstance->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
    pen->UpdateSpatialRange();
    StandIn(pen, "A");
    return pen;
  }
  // A light of the test library that lights the floor through a layer made by hand, lit
  // everywhere or nowhere; the light is not started, so it searches no layers of its own.
  CLightSource *Lamp(const FLOAT3D &vPosition, ULONG ulFlags, COLOR colColor, BOOL bLit = TRUE,
                     const ANGLE3D &aOrientation = ANGLE3D(0, 0, 0))
  {
    CEntity *pen = enttest::Create(m_wo, "Light");
    Property<ULONG>(pen, "Flags") = ulFlags;
    Property<COLOR>(pen, "Color") = colColor;
    pen->en_plPlacement = CPlacement3D(vPosition, aOrientation);
    MakeRotationMatrixFast(pen->en_mRotation, aOrientation);
    CLightSource *pls = pen->GetLightSource();
    CBrushShadowLayer *pbsl = new CBrushShadowLayer;
    pbsl->bsl_plsLightSource = pls;
    pbsl->bsl_pbsmShadowMap = &Floor().bpo_smShadowMap;
    pbsl->bsl_ulFlags = BSLF_CALCULATED | BSLF_RECTANGLE | (bLit ? BSLF_ALLLIGHT : BSLF_ALLDARK);
    Floor().bpo_smShadowMap.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
    pls->ls_lhLayers.AddTail(pbsl->bsl_lnInLightSource);
    return pls;
  }
  // Renderer 0 after the visibility stage of the view from the viewer given.
  CRenderer &Scanned(CEntity *penViewer = NULL)
  {
    CRenderer &re = Prepared(penViewer != NULL ? penViewer : m_penViewer);
    re.AddInitialSectors();
    re.ScanForOtherSectors();
    return re;
  }
  static const CDelayedModel *Queued(CRenderer &re, CEntity *pen)
  {
    for (INDEX i = 0; i < re.re_admDelayedModels.Count(); i++) {
      if (re.re_admDelayedModels[i].dm_penModel == pen) {
        return &re.re_admDelayedModels[i];
      }
    }
    return NULL;
  }
  // The draws of the models queued, from a cleared log.
  INDEX ModelDraws(CRenderer &re)
  {
    _fgl.calls.clear();
    re.RenderModels(FALSE);
    return _fgl.Count("glDrawElements");
  }
  static void Finish(CRenderer &re)
  {
    re.re_admDelayedModels.PopAll();
    re.re_cenDrawn.Clear();
    re.CleanupScanning();
  }
};

// A clock that runs a millisecond at every reading.
SQUAD CountingClock(void)
{
  static SQUAD llNow = 0;
  return llNow += 1000;
}

// With statistics on, the models of a view are measured as the models' set-up ("mdlset"); the
// model renderer measures its own drawing ("mdlren") inside that.
TEST_F(ModelsInViewTest, DrawingTheModelsOfAViewIsMeasuredAsTheirSetUp)
{
  Model(FLOAT3D(2, 0, -3));
  CStatTimer &sttSetup = _sfStats.sfm_aTimers[CStatForm::STI_MODELSETUP];
  CStatTimer &sttDrawing = _sfStats.sfm_aTimers[CStatForm::STI_MODELRENDERING];
  sttSetup.stt_tvElapsed = CTimerValue((SQUAD)0);
  sttDrawing.stt_tvElapsed = CTimerValue((SQUAD)0);
  delete _pTimer;
  new CTimer(CTimerCounter{&CountingClock, 1000000});
  _sfStats.sfm_bEnabled = TRUE;
  Render();
  _sfStats.sfm_bEnabled = FALSE;
  delete _pTimer;
  new CTimer(CTimerCounter{&restest::FrozenCounter, 1000000});
  EXPECT_GT(sttSetup.stt_tvElapsed.tv_llValue, sttDrawing.stt_tvElapsed.tv_llValue);
  EXPECT_GT(sttDrawing.stt_tvElapsed.tv_llValue, 0);
}

// A model stretched to nothing is queued but never drawn; hidden models, and predicted ones
// while predicted models are not rendered, are not queued at all; editor models are drawn only
// while the editor shows them. The queue mark is gone from every model once the scan is done.
TEST_F(ModelsInViewTest, TheQueueTakesTheModelsOfTheViewAndMarksWhichAreDrawn)
{
  CEntity *penFlat = Model(FLOAT3D(2, 0, -3));
  penFlat->en_pmoModelObject->mo_Stretch = FLOAT3D(0, 0, 0);
  CEntity *penHidden = Model(FLOAT3D(1.5f, 0, -3));
  penHidden->en_ulFlags |= ENF_HIDDEN;
  CEntity *penPredicted = Model(FLOAT3D(2.5f, 0, -3));
  penPredicted->en_ulFlags |= ENF_PREDICTED;
  CEntity *penEditor = Model(FLOAT3D(2, 0, -3.5f));
  penEditor->SwitchToEditorModel();

  CRenderer &re = Prepared(m_penViewer);
  re.AddInitialSectors();
  ASSERT_NE(Queued(re, penFlat), nullptr);
  EXPECT_TRUE(penFlat->en_ulFlags & ENF_DELAYEDMODEL);
  re.ScanForOtherSectors();
  for (INDEX i = 0; i < re.re_admDelayedModels.Count(); i++) {
    EXPECT_FALSE(re.re_admDelayedModels[i].dm_penModel->en_ulFlags & ENF_DELAYEDMODEL);
  }
  EXPECT_EQ(Queued(re, penHidden), nullptr);
  EXPECT_EQ(Queued(re, penPredicted), nullptr);
  EXPECT_EQ(TimesDrawn(re, penFlat), 1);
  ASSERT_NE(Queued(re, penEditor), nullptr);
  EXPECT_FALSE(Queued(re, penEditor)->dm_ulFlags & DMF_VISIBLE);
  // only the flat model is visible, and it draws nothing
  EXPECT_EQ(ModelDraws(re), 0);
  Finish(re);

  struct Case {
    BOOL bEditorModels;
    INDEX bRenderPredicted;
  } acases[] = {{TRUE, 0}, {FALSE, 1}};
  penFlat->en_ulFlags |= ENF_HIDDEN;
  for (const Case &c : acases) {
    _wrpWorldRenderPrefs.wrp_bEditorModelsOn = c.bEditorModels;
    gfx_bRenderPredicted = c.bRenderPredicted;
    CRenderer &re = Scanned();
    ASSERT_NE(Queued(re, penEditor), nullptr);
    EXPECT_EQ((Queued(re, penEditor)->dm_ulFlags & DMF_VISIBLE) != 0, c.bEditorModels);
    EXPECT_EQ(Queued(re, penPredicted) != nullptr, c.bRenderPredicted != 0);
    EXPECT_GT(ModelDraws(re), 0) << c.bEditorModels;
    Finish(re);
  }
}

// Opaque models are drawn far to near, translucent ones after them; each queued record holds
// its view depth and the mip factor of that depth.
TEST_F(ModelsInViewTest, OpaqueModelsComeFirstFarToNearThenTranslucentOnes)
{
  CEntity *penNear = Model(FLOAT3D(2, 0, -2));
  CEntity *penGlass = Model(FLOAT3D(2.5f, 0, -3.5f));
  penGlass->en_pmoModelObject->mo_colBlendColor = 0xFFFFFF80UL;
  CEntity *penFar = Model(FLOAT3D(1.5f, 0, -3));
  CRenderer &re = Scanned();
  ASSERT_EQ(re.re_admDelayedModels.Count(), 3);
  EXPECT_EQ(Queued(re, penNear)->dm_fDistance, -1.0f);
  EXPECT_EQ(Queued(re, penNear)->dm_fMipFactor, re.re_prProjection->MipFactor(-1.0f));
  EXPECT_EQ(Queued(re, penGlass)->dm_ulFlags & DMF_HASALPHA, DMF_HASALPHA);
  re.RenderModels(FALSE);
  const CEntity *apenOrder[3] = {re.re_admDelayedModels[0].dm_penModel, re.re_admDelayedModels[1].dm_penModel,
                                 re.re_admDelayedModels[2].dm_penModel};
  EXPECT_EQ(apenOrder[0], penFar);
  EXPECT_EQ(apenOrder[1], penNear);
  EXPECT_EQ(apenOrder[2], penGlass);
  Finish(re);
}

// The frustum and a warp's clip plane cull and mark: inside the frustum and wholly in front
// of the plane, across either, or wholly outside (queued, not visible).
TEST_F(ModelsInViewTest, TheFrustumAndTheClipPlaneCullAndMarkModels)
{
  struct Case {
    FLOAT3D vPosition;
    FLOAT fPlaneZ;   // view-space clip plane z <= this is seen; 0 none
    ULONG ulFlags;
  } acases[] = {
    {FLOAT3D(2, 0.5f, -3.5f), 0.0f, DMF_VISIBLE | DMF_INSIDE},
    {FLOAT3D(1, 0.5f, -2.5f), 0.0f, DMF_VISIBLE},           // across the left side
    {FLOAT3D(2, 0.5f, 0.5f), 0.0f, 0},                      // behind the viewer
    {FLOAT3D(2, 0.5f, -3.5f), -1.0f, DMF_VISIBLE | DMF_INSIDE | DMF_INFRONT},
    {FLOAT3D(2, 0.5f, -3.5f), -2.5f, DMF_VISIBLE | DMF_INSIDE},   // the box crosses the plane
    {FLOAT3D(2, 0.5f, -3.5f), -3.9f, 0},                    // wholly behind it
  };
  for (const Case &c : acases) {
    CEntity *pen = Model(c.vPosition, "AD");
    CPerspectiveProjection3D &pr = m_apr.ap_Perspective;
    pr.pr_bViewClipPlane = c.fPlaneZ != 0.0f;
    pr.pr_plMirror = FLOATplane3D(FLOAT3D(0, 0, -1), -c.fPlaneZ);
    CRenderer &re = Scanned();
    ASSERT_NE(Queued(re, pen), nullptr);
    EXPECT_EQ(Queued(re, pen)->dm_ulFlags, c.ulFlags) << c.vPosition(1) << " " << c.vPosition(3) << " " << c.fPlaneZ;
    Finish(re);
    pen->en_ulFlags |= ENF_HIDDEN;
  }
}

// Shadow quality is held to 0..3; a model with no shading information takes the default
// light; the viewer's own model is lit, not drawn, and its light is published.
TEST_F(ModelsInViewTest, TheViewersModelIsLitButNotDrawn)
{
  CEntity *penViewer = Model(FLOAT3D(2, 0, -1));
  SetViewer(FLOAT3D(2, 1.5f, -1), 0.1f);
  _vViewerLightDirection = FLOAT3D(0, 0, 0);
  _colViewerLight = _colViewerAmbient = 0x12345678UL;
  penViewer->en_ulFlags |= ENF_NOSHADING;
  mdl_iShadowQuality = 5;
  CRenderer &re = Scanned(penViewer);
  ASSERT_NE(Queued(re, penViewer), nullptr);
  EXPECT_EQ(ModelDraws(re), 0);
  EXPECT_EQ(mdl_iShadowQuality, 3);
  EXPECT_EQ(penViewer->en_psiShadingInfo, nullptr);
  EXPECT_EQ(_vViewerLightDirection, FLOAT3D(1, -1, 1));
  EXPECT_EQ(_colViewerLight, 0x7F7F7F00UL);
  EXPECT_EQ(_colViewerAmbient, 0x3F3F3F00UL);
  Finish(re);

  // another viewer's model is lit by the room's ambient and a light above it, and other views
  // draw it
  penViewer->en_ulFlags |= ENF_HIDDEN;
  CEntity *penLit = Model(FLOAT3D(2, 0.5f, -2.5f));
  Lamp(FLOAT3D(2, 2, -2.5f), 0, 0x80808000UL);
  mdl_iShadowQuality = -1;
  CRenderer &re2 = Scanned(penLit);
  EXPECT_EQ(ModelDraws(re2), 0);
  EXPECT_EQ(mdl_iShadowQuality, 0);
  EXPECT_EQ(_colViewerLight, 0x80808000UL);
  EXPECT_EQ(_colViewerAmbient, 0x10203000UL);
  EXPECT_EQ(_vViewerLightDirection, FLOAT3D(0, -1, 0));
  Finish(re2);
  CRenderer &re3 = Scanned();
  EXPECT_GT(ModelDraws(re3), 0);
  Finish(re3);
}

// The queue's flags become the model renderer's: fog, haze, inside, in front and viewer.
TEST_F(ModelsInViewTest, QueueFlagsBecomeTheRenderFlagsOfASkeletalModel)
{
  CEntity *pen = SkaModel(FLOAT3D(2, 0, -3));
  struct Case {
    ULONG ulDMFlags;
    BOOL bViewer;
    ULONG ulRenderFlags;
  } acases[] = {
    {DMF_FOG, FALSE, RMF_INFOG},
    {DMF_HAZE | DMF_HASALPHA, FALSE, RMF_INHAZE},
    {DMF_INSIDE | DMF_VISIBLE, FALSE, RMF_NOCLIP},
    {DMF_INFRONT, FALSE, RMF_NOCLIPPLANE},
    {DMF_FOG | DMF_INSIDE, TRUE, RMF_INFOG | RMF_NOCLIP | RMF_VIEWER},
  };
  for (const Case &c : acases) {
    CRenderer &re = Prepared(c.bViewer ? pen : m_penViewer);
    RM_BeginRenderingView(re.re_prProjection, re.re_pdpDrawPort);
    *RM_GetRenderFlags() = 0xFFFF0000UL;
    re.RenderOneSkaModel(*pen, pen->GetLerpedPlacement(), 0.0f, TRUE, c.ulDMFlags);
    RM_EndRenderingView(FALSE);
    EXPECT_EQ(*RM_GetRenderFlags(), c.ulRenderFlags) << c.ulDMFlags << c.bViewer;
    re.CleanupScanning();
  }
}

// The light below a model: the layers of the floor's lights and the room's ambient, split
// into a directional light and an ambient one; a floor without a light map and shadows
// switched off give fixed parts.
TEST_F(ModelsInViewTest, ModelsTakeTheirLightFromTheFloorBelow)
{
  const FLOAT3D vModel(2, 0.5f, -2);
  const FLOAT3D vAbove(2, 2, -2);
  struct LampSpec {
    FLOAT3D vPosition;
    ULONG ulFlags;
    COLOR colColor;
    BOOL bLit;
    COLOR colAmbient;
  };
  struct Case {
    const char *strName;
    std::vector<LampSpec> alamps;
    ULONG ulFloorFlags;
    COLOR colShadow;
    ULONG ulEntityFlags;
    INDEX iShadows;
    BOOL bResult;
    COLOR colLight, colAmbient;
    FLOAT3D vDirection;
    FLOAT fShadow;
    INDEX ctLights;
  } acases[] = {
    {"no lights", {}, 0, 0xFFFFFFFF, 0, 255, TRUE, 0, 0x10203000, FLOAT3D(0, 0, 0), 0.0f, 0},
    {"point light above", {{vAbove, 0, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0, 255, TRUE, 0x80808000, 0x10203000,
     FLOAT3D(0, -1, 0), 384 / 382.5f, 1},
    {"point light at the model", {{vModel, 0, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0, 255, TRUE, 0, 0x90A0B000,
     FLOAT3D(0, 0, 0), 384 / 382.5f, 1},
    {"half way to the fall-off", {{FLOAT3D(2, 0.5f, 5.5f), 0, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0, 255, TRUE,
     0x40404000, 0x10203000, FLOAT3D(0, 0, -1), 384 / 382.5f, 1},
    {"beyond the fall-off", {{FLOAT3D(2, 0.5f, 8.5f), 0, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0, 255, TRUE, 0,
     0x10203000, FLOAT3D(0, 0, 0), 0.0f, 0},
    {"a dark light subtracts", {{vAbove, 0, 0x80808000, TRUE, 0}, {vAbove, LSF_DARKLIGHT, 0x40404000, TRUE, 0}}, 0,
     0xFFFFFFFF, 0, 255, TRUE, 0x40404000, 0x10203000, FLOAT3D(0, -1, 0), 576 / 382.5f, 2},
    {"the sector ambient subtracted", {{vAbove, LSF_SUBSTRACTSECTORAMBIENT, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0,
     255, TRUE, 0x70605000, 0x10203000, FLOAT3D(0, -1, 0), 288 / 382.5f, 1},
    {"a layer in the dark", {{vAbove, 0, 0x80808000, FALSE, 0}}, 0, 0xFFFFFFFF, 0, 255, TRUE, 0, 0x10203000,
     FLOAT3D(0, 0, 0), 0.0f, 0},
    {"a shadow-map caster sees every layer lit", {{vAbove, 0, 0x80808000, FALSE, 0}}, 0, 0xFFFFFFFF,
     ENF_SHADOWMAPCASTER, 255, TRUE, 0x80808000, 0x10203000, FLOAT3D(0, -1, 0), 384 / 382.5f, 1},
    {"directional ambient only", {{vAbove, LSF_DIRECTIONAL, 0xFFFFFF00, TRUE, 0x20202000}},
     BPOF_HASDIRECTIONALAMBIENT, 0xFFFFFFFF, 0, 255, TRUE, 0, 0x30405000, FLOAT3D(0, 0, 0), 0.0f, 1},
    {"directional light and ambient", {{vAbove, LSF_DIRECTIONAL, 0x60606000, TRUE, 0x20202000}},
     BPOF_HASDIRECTIONALAMBIENT | BPOF_HASDIRECTIONALLIGHT, 0xFFFFFFFF, 0, 255, TRUE, 0x60606000, 0x30405000,
     FLOAT3D(0, -1, 0), 288 / 382.5f, 1},
    {"the shadow colour multiplies", {{vAbove, 0, 0x80808000, TRUE, 0}}, 0, 0xFF00FFFF, 0, 255, TRUE, 0x80008000,
     0x10003000, FLOAT3D(0, -1, 0), 384 / 382.5f, 1},
    {"no light map", {{vAbove, 0, 0x80808000, TRUE, 0}}, BPOF_NOSHADOWMAP, 0xC8C8C8FF, 0, 255, TRUE, 0x3232323F,
     0x42424254, FLOAT3D(1, -1, 1), 1.0f, 0},
    {"shadows off", {{vAbove, 0, 0x80808000, TRUE, 0}}, 0, 0xFFFFFFFF, 0, 0, FALSE, 0, 0x7F7F7F00, FLOAT3D(1, -1, 1),
     -1.0f, 0},
  };
  CEntity *pen = Model(vModel);
  CRenderer &re = Prepared(m_penViewer);
  for (const Case &c : acases) {
    CBrushPolygon &bpoFloor = Floor();
    bpoFloor.bpo_smShadowMap.DiscardAllLayers();
    bpoFloor.bpo_ulFlags = (bpoFloor.bpo_ulFlags & ~(BPOF_HASDIRECTIONALAMBIENT | BPOF_HASDIRECTIONALLIGHT | BPOF_NOSHADOWMAP)) |
                           c.ulFloorFlags;
    bpoFloor.bpo_colShadow = c.colShadow;
    _wrpWorldRenderPrefs.wrp_shtShadows = c.iShadows;
    pen->en_ulFlags = (pen->en_ulFlags & ~ENF_SHADOWMAPCASTER) | c.ulEntityFlags;
    for (const LampSpec &ls : c.alamps) {
      CLightSource *pls = Lamp(ls.vPosition, ls.ulFlags, ls.colColor, ls.bLit, ANGLE3D(0, -90, 0));
      pls->ls_colAmbient = ls.colAmbient;
    }
    COLOR colLight = 0xDEADBEEF, colAmbient = 0xDEADBEEF;
    FLOAT fShadow = -1.0f;
    FLOAT3D vDirection(9, 9, 9);
    FLOATplane3D plFloor(FLOAT3D(9, 9, 9), 9);
    EXPECT_EQ(re.FindModelLights(*pen, pen->en_plPlacement, colLight, colAmbient, fShadow, vDirection, plFloor), c.bResult)
      << c.strName;
    EXPECT_EQ(colLight, c.colLight) << c.strName << std::hex << " " << colLight;
    EXPECT_EQ(colAmbient, c.colAmbient) << c.strName << std::hex << " " << colAmbient;
    EXPECT_LT((vDirection - c.vDirection).Length(), 1e-5f) << c.strName;
    EXPECT_NEAR(fShadow, c.fShadow, 1e-5f) << c.strName;
    if (c.bResult) {
      EXPECT_EQ(plFloor, bpoFloor.bpo_pbplPlane->bpl_plAbsolute) << c.strName;
    }
    EXPECT_EQ(_amlLights.Count(), c.ctLights) << c.strName;
  }
  EXPECT_EQ(pen->en_psiShadingInfo->shi_pbpoPolygon, &Floor());
  re.CleanupScanning();
}

// A model standing on a terrain takes fixed parts of the terrain's shade below it and the
// terrain's plane there, unless shadows are off.
TEST_F(ModelsInViewTest, ModelsOnATerrainTakeFixedPartsOfItsShade)
{
  terraintest::InstallDefaultLayerTexture();
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4);
  ASSERT_NE(tr.te_puwShadingMap, nullptr);
  CEntity *pen = Model(FLOAT3D(3, 0.5f, 3));
  pen->en_ulFlags |= ENF_SHADINGVALID;
  CShadingInfo &si = *pen->en_psiShadingInfo;
  si.shi_ptrTerrain = &tr;
  si.shi_pbpoPolygon = NULL;
  si.shi_vNearPoint = FLOAT3D(3, 0, 3);
  si.shi_iPixX = si.shi_iPixY = 1;
  struct Case {
    UWORD uwShade;
    INDEX iShadows;
    BOOL bResult;
    COLOR colLight, colAmbient;
    FLOAT fShadow;
  } acases[] = {
    {0x7FFF, 255, TRUE, 0xD8D8D8FF, 0xB2B2B2FF, 0.5f},
    {0x0000, 255, TRUE, 0x000000FF, 0x000000FF, 0.5f},
    {0x7FFF, 0, FALSE, 0, 0x7F7F7F00, -1.0f},
  };
  CRenderer &re = Prepared(m_penViewer);
  for (const Case &c : acases) {
    std::fill(tr.te_puwShadingMap, tr.te_puwShadingMap + tr.GetShadingMapWidth() * tr.GetShadingMapHeight(), c.uwShade);
    _wrpWorldRenderPrefs.wrp_shtShadows = c.iShadows;
    COLOR colLight = 0xDEADBEEF, colAmbient = 0xDEADBEEF;
    FLOAT fShadow = -1.0f;
    FLOAT3D vDirection(9, 9, 9);
    FLOATplane3D plFloor(FLOAT3D(9, 9, 9), 9);
    EXPECT_EQ(re.FindModelLights(*pen, pen->en_plPlacement, colLight, colAmbient, fShadow, vDirection, plFloor), c.bResult);
    EXPECT_EQ(colLight, c.colLight) << std::hex << colLight;
    EXPECT_EQ(colAmbient, c.colAmbient) << std::hex << colAmbient;
    EXPECT_EQ(fShadow, c.fShadow);
    EXPECT_EQ(vDirection, FLOAT3D(1, -1, 1));
    if (c.bResult) {
      EXPECT_EQ(plFloor, tr.GetPlaneFromPoint(si.shi_vNearPoint));
    }
  }
  si.shi_ptrTerrain = NULL;
  re.CleanupScanning();
}

// A model whose light has a lens-flare type registers the flare with the view it is seen in,
// not with a shadow mask nor when it is culled.
TEST_F(ModelsInViewTest, AModelsLightWithALensFlareRegistersItsFlare)
{
  CLensFlareType lft;
  CEntity *pen = enttest::Create(m_wo, "Light");
  pen->en_plPlacement = CPlacement3D(FLOAT3D(2, 0.5f, -3), ANGLE3D(0, 0, 0));
  pen->InitAsModel();
  pen->SetModel(CTFileName(CTString("Models/Box.mdl")));
  StandIn(pen, "A");
  pen->GetLightSource()->ls_plftLensFlare = &lft;
  struct Case {
    BOOL bShadows;
    FLOAT fZ;
    INDEX ctFlares;
  } acases[] = {{FALSE, -3, 1}, {TRUE, -3, 0}, {FALSE, 3, 0}};
  for (const Case &c : acases) {
    pen->en_plPlacement.pl_vPosition(3) = c.fZ;
    CRenderer &re = Prepared(m_penViewer);
    re.re_alfiLensFlares.PopAll();
    re.re_bRenderingShadows = c.bShadows;
    re.AddModelEntity(pen);
    EXPECT_EQ(re.re_alfiLensFlares.Count(), c.ctFlares) << c.bShadows << " " << c.fZ;
    if (c.ctFlares > 0) {
      EXPECT_EQ(re.re_alfiLensFlares[0].lfi_plsLightSource, pen->GetLightSource());
    }
    pen->en_ulFlags &= ~ENF_DELAYEDMODEL;
    re.re_alfiLensFlares.PopAll();
    Finish(re);
  }
}

// Shadow quality 1 adds one simple shadow, 2 one shadow cast from the light's direction, 3 one
// per light that casts shadows; models whose shadows lie in the shadow maps cast none here.
TEST_F(ModelsInViewTest, ShadowQualityChoosesHowManyShadowsAModelCasts)
{
  CEntity *pen = Model(FLOAT3D(2, 0.5f, -2.5f));
  Lamp(FLOAT3D(2, 2, -2.5f), LSF_CASTSHADOWS, 0x80808000UL);
  Lamp(FLOAT3D(1.5f, 2, -2.5f), LSF_CASTSHADOWS, 0x40404000UL);
  Lamp(FLOAT3D(2.5f, 2, -2.5f), 0, 0x40404000UL);
  struct Case {
    INDEX iQuality;
    ULONG ulEntityFlags;
    INDEX ctShadows;
  } acases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 2}, {7, 0, 2}, {3, ENF_SHADOWMAPCASTER, 0}};
  for (const Case &c : acases) {
    mdl_iShadowQuality = c.iQuality;
    pen->en_ulFlags = (pen->en_ulFlags & ~ENF_SHADOWMAPCASTER) | c.ulEntityFlags;
    CRenderer &re = Scanned();
    FLOAT &fShadows = _sfStats.sfm_aCounters[CStatForm::SCI_MODELSHADOWS].stc_fCount;
    fShadows = 0;
    EXPECT_GT(ModelDraws(re), 0);
    EXPECT_EQ(fShadows, FLOAT(c.ctShadows)) << c.iQuality << " " << c.ulEntityFlags;
    Finish(re);
  }
}

// The editor's selection box takes the size of the selected model's box and its stretch.
TEST_F(ModelsInViewTest, ASelectedModelWearsTheSelectionBoxSizedToIt)
{
  CEntity *pen = Model(FLOAT3D(2, 0, -3));
  pen->en_pmoModelObject->mo_Stretch = FLOAT3D(2, -1, 2);
  CModelObject moSelection;
  moSelection.SetData_t(CTFileName(CTString("Models/Box.mdl")));
  _wrpWorldRenderPrefs.wrp_pmoSelectedEntity = &moSelection;
  _wrpWorldRenderPrefs.wrp_stSelection = ST_ENTITIES;
  struct Case {
    BOOL bSelected;
    FLOAT fStretch;
  } acases[] = {{FALSE, 1.0f}, {TRUE, 0.3f * std::sqrt(4.0f + 4.0f + 4.0f)}};
  for (const Case &c : acases) {
    pen->en_ulFlags = c.bSelected ? (pen->en_ulFlags | ENF_SELECTED) : (pen->en_ulFlags & ~ENF_SELECTED);
    CRenderer &re = Scanned();
    const INDEX ctDraws = ModelDraws(re);
    EXPECT_NEAR(moSelection.mo_Stretch(1), c.fStretch, 1e-5f);
    EXPECT_EQ(moSelection.mo_Stretch(1), moSelection.mo_Stretch(3));
    EXPECT_GT(ctDraws, 0);
    Finish(re);
  }
  _wrpWorldRenderPrefs.wrp_pmoSelectedEntity = NULL;
}

// A model that casts its shadow into the shadow maps darkens the mask of a light looking at
// the floor; the others leave the mask alone.
TEST_F(ShadowMaskTest, ModelsCastingIntoShadowMapsDarkenTheMask)
{
  restest::WriteInstallFile("Models/Box.mdl", restest::ModelBytes({}));
  CEntity *pen = roomtest::NewEntity(m_wo, FLOAT3D(2, 0.5f, -2));
  pen->InitAsModel();
  pen->SetModel(CTFileName(CTString("Models/Box.mdl")));
  StandIn(pen, "A");
  for (BOOL bCaster : {FALSE, TRUE}) {
    pen->en_ulFlags = bCaster ? (pen->en_ulFlags | ENF_SHADOWMAPCASTER) : (pen->en_ulFlags & ~ENF_SHADOWMAPCASTER);
    std::vector<UBYTE> aub;
    const ULONG ulResult = RenderMask(48, 48, aub);
    EXPECT_EQ((ulResult & RSF_NOTHINGDARK) == 0, bCaster) << bCaster;
    INDEX ctDark = 0, ctCentreDark = 0;
    for (INDEX j = 0; j < 48; j++) {
      for (INDEX i = 0; i < 48; i++) {
        const BOOL bDark = aub[j * (48 + m_ctGuard) + i] != 255;
        ctDark += bDark;
        ctCentreDark += bDark && std::abs(i - 24) < 3 && std::abs(j - 24) < 3;
      }
    }
    EXPECT_EQ(ctCentreDark, bCaster ? 25 : 0);
    EXPECT_EQ(ctDark > 0, bCaster);
  }
  pen->en_ulFlags |= ENF_HIDDEN;
  _pModelStock->FreeUnused();
}

}  // namespace
