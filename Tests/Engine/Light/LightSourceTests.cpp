// Light sources: set-up changes, the point and directional searches, the lights' chunk,
// terrains relit, animated colours and the world's passes.

#include "ShadowTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainRender.h>

#include <functional>

namespace {

using shadowtest::FacePolygon;
using shadowtest::LayersOn;
using shadowtest::NewLight;

using shadowtest::vUp;

class LightSourceTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    m_pbscRoom = &shadowtest::AddRoom(m_wo, FLOAT3D(0, 0, 0), FLOAT3D(8, 4, 8));
  }
  CWorld m_wo;
  CBrushSector *m_pbscRoom;

  CBrushPolygon &Floor(void) { return FacePolygon(*m_pbscRoom, vUp); }
  CLightSource &Light(CEntity *pen) { return *pen->GetLightSource(); }
  CBrushShadowLayer *FirstLayer(CLightSource &ls) { return &*LISTITER(CBrushShadowLayer, bsl_lnInLightSource)(ls.ls_lhLayers); }

  // No polygon of the world carries the search mark.
  void ExpectNoMarks(void)
  {
    for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
      EXPECT_EQ(m_pbscRoom->bsc_abpoPolygons[i].bpo_ulFlags & BPOF_MARKEDLAYER, 0u) << i;
    }
  }
};

TEST_F(LightSourceTest, FreshLightFindsNothing)
{
  CLightSource ls;
  ls.ls_penEntity = roomtest::NewEntity(m_wo, FLOAT3D(4, 2, 4));
  ls.FindShadowLayers(FALSE);
  EXPECT_TRUE(ls.ls_lhLayers.IsEmpty());
}

// A light in the middle of the room reaches all six faces; each change is made on a fresh light.
// Every set-up relights the terrain of the editor's world around the light.
TEST_F(LightSourceTest, SetUpChangesRenewOnlyWhatTheyChange)
{
  terraintest::EditorShadows es;
  {
    CEntity *penTerrain = roomtest::NewEntity(m_wo);
    terraintest::InstallDefaultLayerTexture();
    penTerrain->InitAsTerrain();
  }
  CAnimData adColor;
  adColor.CreateAnimations(1, "Color", (INDEX)0xFF000000UL, 1.0f);
  CAnimObject aoColor;
  const struct {
    const char *strCase;
    std::function<void(CLightSource &)> fnChange;
    BOOL bLayersKept, bInvalidated;
  } aCases[] = {
    {"same", [](CLightSource &) {}, TRUE, FALSE},
    {"colour", [](CLightSource &ls) { ls.ls_colColor = 0x80808000UL; }, TRUE, TRUE},
    {"colour low byte", [](CLightSource &ls) { ls.ls_colColor |= 0x01; }, TRUE, TRUE},
    {"fall-off", [](CLightSource &ls) { ls.ls_rFallOff = 9.0f; }, FALSE, TRUE},
    {"near clip NaN", [](CLightSource &ls) { ls.ls_fNearClipDistance = NAN; }, FALSE, TRUE},
    {"lens flare", [](CLightSource &ls) { ls.ls_plftLensFlare = (CLensFlareType *)&ls; }, TRUE, FALSE},
    {"animation", [&](CLightSource &ls) { ls.ls_paoAnimation = &aoColor; }, TRUE, FALSE},
  };
  for (const auto &c : aCases) {
    CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
    CLightSource &ls = Light(pen);
    ASSERT_EQ(ls.ls_lhLayers.Count(), 6) << c.strCase;
    CBrushShadowLayer *pbslFirst = FirstLayer(ls);
    for (INDEX iCall = 0; iCall < 2; iCall++) {
      Floor().bpo_smShadowMap.Prepare();
      const INDEX ctUpdates = _ctShadowMapUpdates;
      CLightSource lsNew;
      lsNew.SetLightSourceWithNoDiscarding(ls);
      c.fnChange(lsNew);
      ls.SetLightSource(lsNew);
      EXPECT_EQ(ls.ls_lhLayers.Count(), 6) << c.strCase;
      EXPECT_EQ(FirstLayer(ls) == pbslFirst, c.bLayersKept != 0) << c.strCase;
      EXPECT_EQ(Floor().bpo_smShadowMap.sm_iFirstCachedMipLevel == 31, c.bInvalidated != 0) << c.strCase;
      EXPECT_EQ(_ctShadowMapUpdates, ctUpdates + 1) << c.strCase;
      // only the low byte keeps counting as a change on the next call
      if (strcmp(c.strCase, "colour low byte") != 0) {
        break;
      }
    }
    ls.ls_paoAnimation = NULL;
    pen->Destroy();
  }
}

TEST_F(LightSourceTest, ShadowCastersKeepTheirDistanceFromPolygons)
{
  const FLOAT fEpsilon = (0.1f + 0.01f) * 1.1f;
  const struct {
    FLOAT3D vAt;
    ULONG ulFlags;
    INDEX ctFloorLayers;
  } aCases[] = {
    {FLOAT3D(4, fEpsilon, 4), LSF_CASTSHADOWS, 0},
    {FLOAT3D(4, fEpsilon * 1.01f, 4), LSF_CASTSHADOWS, 1},
    {FLOAT3D(4, fEpsilon, 4), 0, 1},
    {FLOAT3D(4, -0.5f, 4), 0, 1},                // behind the floor: lit without shadows
    {FLOAT3D(4, -0.5f, 4), LSF_CASTSHADOWS, 0},
    {FLOAT3D(9, 0, 4), 0, 1},                    // the cube only touches the floor's box
    {FLOAT3D(9.01f, 0, 4), 0, 0},
  };
  for (const auto &c : aCases) {
    CEntity *pen = NewLight(m_wo, c.vAt, 1.0f, c.ulFlags);
    EXPECT_EQ(LayersOn(Floor(), &Light(pen)), c.ctFloorLayers) << c.vAt(1) << " " << c.vAt(2) << " " << c.ulFlags;
    ExpectNoMarks();
    pen->Destroy();
    EXPECT_EQ(LayersOn(Floor()), 0);
  }
}

TEST_F(LightSourceTest, LaterLightsComeFirstAndDarkLightsLast)
{
  CEntity *pen1 = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  CEntity *penDark = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, LSF_DARKLIGHT);
  CEntity *pen3 = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  std::vector<CLightSource *> apls;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, Floor().bpo_smShadowMap.bsm_lhLayers, itbsl) {
    apls.push_back(itbsl->bsl_plsLightSource);
  }
  EXPECT_EQ(apls, (std::vector<CLightSource *>{&Light(pen3), &Light(pen1), &Light(penDark)}));
}

TEST_F(LightSourceTest, PassingLightsFollowTheAllowance)
{
  Floor().bpo_ulFlags |= BPOF_NOTNONPERSISTENT;
  CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, LSF_NONPERSISTENT);
  const struct {
    INDEX iAllowDynamic, iAfter;
    INDEX ctLayers, ctFloorLayers;
  } aCases[] = {
    {0, 0, 0, 0},
    {1, 1, 5, 0},
    {2, 2, 6, 1},
    {7, 1, 5, 0},
  };
  for (const auto &c : aCases) {
    shd_iAllowDynamic = c.iAllowDynamic;
    Light(pen).FindShadowLayers(FALSE);
    EXPECT_EQ(shd_iAllowDynamic, c.iAfter);
    EXPECT_EQ(Light(pen).ls_lhLayers.Count(), c.ctLayers) << c.iAllowDynamic;
    EXPECT_EQ(LayersOn(Floor()), c.ctFloorLayers) << c.iAllowDynamic;
  }
}

// Dynamic lights change only the maps' dynamic copies; gone, they leave the static chain to show.
TEST_F(LightSourceTest, DynamicLightsTouchOnlyTheDynamicCopy)
{
  CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, LSF_DYNAMIC);
  CBrushShadowMap &bsm = Floor().bpo_smShadowMap;
  bsm.Prepare();
  ASSERT_NE(bsm.sm_pulDynamicShadowMap, nullptr);
  const INDEX iCached = bsm.sm_iFirstCachedMipLevel;
  EXPECT_EQ(bsm.sm_iFirstUploadMipLevel, iCached);
  // the copy was mixed with the light's colour as it is: nothing to mix again
  EXPECT_EQ(bsm.sm_ulFlags & SMF_DYNAMICINVALID, 0u);
  bsm.CheckLayersUpToDate();
  EXPECT_EQ(bsm.sm_ulFlags & SMF_DYNAMICINVALID, 0u);

  CLightSource lsNew;
  lsNew.SetLightSourceWithNoDiscarding(Light(pen));
  lsNew.ls_colColor = 0x80808000UL;
  Light(pen).SetLightSource(lsNew);
  EXPECT_EQ(bsm.sm_iFirstCachedMipLevel, iCached);
  EXPECT_NE(bsm.sm_ulFlags & SMF_DYNAMICINVALID, 0u);
  pen->Destroy();
  bsm.Prepare();
  EXPECT_EQ(bsm.sm_pulDynamicShadowMap, nullptr);
  EXPECT_EQ(bsm.sm_iFirstUploadMipLevel, iCached);
}

// Moving a light renews its rectangles; moving it out of reach takes its layers away.
TEST_F(LightSourceTest, MovedLightsRenewTheirLayers)
{
  CEntity *pen = NewLight(m_wo, FLOAT3D(2, 0.5f, 2), 1.0f, LSF_CASTSHADOWS);
  CBrushShadowLayer &bsl = *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(Floor().bpo_smShadowMap.bsm_lhLayers);
  const INDEX iMinU = bsl.bsl_iMinU;
  EXPECT_TRUE(Floor().bpo_smShadowMap.bsm_lnInQueue.IsLinked());
  pen->SetPlacement(CPlacement3D(FLOAT3D(2, 0.5f, 4), ANGLE3D(0, 0, 0)));
  ASSERT_EQ(LayersOn(Floor()), 1);
  EXPECT_EQ(bsl.bsl_iMinU, iMinU + 4);  // 2 m along u is 4 texels of 512 units
  pen->SetPlacement(CPlacement3D(FLOAT3D(2, 20, 4), ANGLE3D(0, 0, 0)));
  EXPECT_TRUE(Light(pen).ls_lhLayers.IsEmpty());
}

// A movable light takes new layers only on the polygons its movement keeps near it: the ceiling,
// in reach as much as the floor, is not in its list and gets none.
TEST_F(LightSourceTest, MovableLightsLookOnlyAtTheirNearPolygons)
{
  CEntity *pen = enttest::Create(m_wo, "Mover");
  enttest::Property<FLOAT>(pen, "Light range") = 10.0f;
  pen->Initialize(EVoid());
  pen->en_ulPhysicsFlags |= EPF_ISMOVABLE;
  pen->SetPlacement(CPlacement3D(FLOAT3D(4, 2, 4), ANGLE3D(0, 0, 0)));
  CLightSource &ls = Light(pen);
  ls.DiscardShadowLayers();
  ((CMovableEntity *)pen)->en_apbpoNearPolygons.Push() = &Floor();
  ls.FindShadowLayers(FALSE);
  EXPECT_EQ(LayersOn(Floor(), &ls), 1);
  EXPECT_EQ(LayersOn(FacePolygon(*m_pbscRoom, -vUp), &ls), 0);
  EXPECT_EQ(ls.ls_lhLayers.Count(), 1);
  ExpectNoMarks();
  ((CMovableEntity *)pen)->en_apbpoNearPolygons.PopAll();
}

// A brush that moves has its layers found anew by the lights around it.
TEST_F(LightSourceTest, MovedBrushesAreLitAgain)
{
  CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  ASSERT_EQ(LayersOn(Floor()), 1);
  CEntity *penRoom = m_pbscRoom->GetEntity();
  penRoom->SetPlacement(CPlacement3D(FLOAT3D(0.5f, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(LayersOn(Floor(), &Light(pen)), 1);
  EXPECT_EQ(Light(pen).ls_lhLayers.Count(), 6);
}

TEST_F(LightSourceTest, DirectionalLightsReachPolygonsTakingDirectionalLight)
{
  Floor().bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
  CEntity *pen = NewLight(m_wo, FLOAT3D(100, 100, 100), 1.0f, LSF_DIRECTIONAL);
  ASSERT_EQ(Light(pen).ls_lhLayers.Count(), 1);
  const CBrushShadowLayer &bsl = *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(Floor().bpo_smShadowMap.bsm_lhLayers);
  EXPECT_EQ(bsl.bsl_iSizeU, 16);
  EXPECT_EQ(bsl.bsl_iSizeV, 16);
  Floor().bpo_ulFlags &= ~BPOF_HASDIRECTIONALLIGHT;
  Light(pen).FindShadowLayers(FALSE);
  EXPECT_TRUE(Light(pen).ls_lhLayers.IsEmpty());
  ExpectNoMarks();
}

// Saved layers: those of passing lights are left out of the map and of the positions.
TEST_F(LightSourceTest, LightsClaimTheirLayersAfterReading)
{
  CEntity *penC = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  CEntity *penB = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  CEntity *penPassing = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, LSF_NONPERSISTENT);
  // the floor holds the passing light's layer, then B's, then C's
  CTMemoryStream strmPassing, strmC, strmB;
  Light(penPassing).Write_t(&strmPassing);
  EXPECT_EQ(strmPassing.GetStreamSize(), 0);
  Light(penC).Write_t(&strmC);
  Light(penB).Write_t(&strmB);
  // C's floor entry: brush 0, mip 1, sector 0, the floor, position 1
  strmC.SetPos_t(4 + 4 + 5 * 4 * 2);
  SLONG aslEntry[5];
  for (SLONG &sl : aslEntry) {
    strmC >> sl;
  }
  EXPECT_EQ(aslEntry[0], 0);
  EXPECT_EQ(aslEntry[1], 1);
  EXPECT_EQ(aslEntry[2], 0);
  EXPECT_EQ(&m_pbscRoom->bsc_abpoPolygons[aslEntry[3]], &Floor());
  EXPECT_EQ(aslEntry[4], 1);

  // every map as the brushes write it, then read back without lights
  std::vector<CTMemoryStream *> astrmMaps;
  for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
    astrmMaps.push_back(new CTMemoryStream);
    m_pbscRoom->bsc_abpoPolygons[i].bpo_smShadowMap.Write_t(astrmMaps.back());
  }
  for (CEntity *pen : {penB, penC, penPassing}) {
    Light(pen).DiscardShadowLayers();
  }
  for (INDEX i = 0; i < m_pbscRoom->bsc_abpoPolygons.Count(); i++) {
    astrmMaps[i]->SetPos_t(0);
    m_pbscRoom->bsc_abpoPolygons[i].bpo_smShadowMap.Read_t(astrmMaps[i]);
    delete astrmMaps[i];
  }
  EXPECT_EQ(LayersOn(Floor()), 2);
  // a non-persistent light's reader finds another chunk and reads nothing
  CTMemoryStream strmOther;
  strmOther.WriteID_t(CChunkID("ENT4"));
  strmOther.SetPos_t(0);
  Light(penPassing).Read_t(&strmOther);
  EXPECT_EQ(strmOther.GetPos_t(), 0);
  for (auto [pen, pstrm] : {std::make_pair(penC, &strmC), std::make_pair(penB, &strmB)}) {
    pstrm->SetPos_t(0);
    Light(pen).Read_t(pstrm);
  }
  EXPECT_EQ(Light(penC).ls_lhLayers.Count(), 6);
  EXPECT_EQ(Light(penB).ls_lhLayers.Count(), 6);
  std::vector<CLightSource *> apls;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, Floor().bpo_smShadowMap.bsm_lhLayers, itbsl) {
    apls.push_back(itbsl->bsl_plsLightSource);
  }
  EXPECT_EQ(apls, (std::vector<CLightSource *>{&Light(penB), &Light(penC)}));
}

// An entry that names no polygon is skipped, and its layer goes with the unclaimed ones.
TEST_F(LightSourceTest, EntriesNamingNoPolygonAreSkipped)
{
  CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  CTMemoryStream strmMap;
  Floor().bpo_smShadowMap.Write_t(&strmMap);
  Light(pen).DiscardShadowLayers();
  strmMap.SetPos_t(0);
  Floor().bpo_smShadowMap.Read_t(&strmMap);
  ASSERT_EQ(LayersOn(Floor()), 1);
  CTMemoryStream strm;
  strm.WriteID_t(CChunkID("LIGH"));
  strm << (INDEX)3;
  const INDEX iFloor = (INDEX)(&Floor() - &m_pbscRoom->bsc_abpoPolygons[0]);
  // no brush 5, no mip 2, no polygon 99
  for (SLONG sl : {5, 1, 0, iFloor, 0, 0, 2, 0, iFloor, 0, 0, 1, 0, 99, 0}) {
    strm << sl;
  }
  strm.SetPos_t(0);
  Light(pen).Read_t(&strm);
  EXPECT_EQ(Light(pen).ls_lhLayers.Count(), 0);
  Floor().bpo_smShadowMap.RemoveDummyLayers();
  EXPECT_EQ(LayersOn(Floor()), 0);
}

// The editor relights its terrains where a point light was and where it is, once over both
// places when they overlap, and the whole terrain for a directional light; the light itself
// shines from where its entity stands. Texel (0, 0) lies under the light, texel (200, 200) far
// from it.
TEST_F(LightSourceTest, TerrainsAreRelitAroundTheLight)
{
  terraintest::EditorShadows es;
  CEntity *penTerrain = roomtest::NewEntity(m_wo);
  terraintest::InstallDefaultLayerTexture();
  penTerrain->InitAsTerrain();
  CTerrain &tr = *penTerrain->en_ptrTerrain;
  CEntity *pen = NewLight(m_wo, FLOAT3D(0, 0, 0), 2.0f, 0);
  UBYTE *pubTexels = (UBYTE *)tr.te_tdShadowMap.td_pulFrames;
  const INDEX iFar = (200 + 200 * tr.GetShadowMapWidth()) * 4;
  const struct {
    FLOAT3D vTo;
    ULONG ulFlags;
    INDEX ctPointLights;
    BOOL bNearRelit, bFarRelit;
  } aCases[] = {
    {FLOAT3D(2, 0, 0), 0, 1, TRUE, FALSE},
    {FLOAT3D(2.5f, 0, 0), 0, 2, TRUE, FALSE},
    {FLOAT3D(0, 0, 0), LSF_DIRECTIONAL, 0, TRUE, TRUE},
    {FLOAT3D(9, 0, 0), LSF_DYNAMIC, 0, FALSE, FALSE},
  };
  for (const auto &c : aCases) {
    Light(pen).ls_ulFlags = c.ulFlags;
    memset(pubTexels, 0x55, tr.GetShadowMapWidth() * tr.GetShadowMapHeight() * 4);
    const INDEX ctBefore = _ctShadowMapUpdates;
    Light(pen).UpdateTerrains(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), CPlacement3D(c.vTo, ANGLE3D(0, 0, 0)));
    EXPECT_EQ(_ctShadowMapUpdates - ctBefore, c.ctPointLights) << c.ulFlags;
    EXPECT_EQ(pubTexels[3] != 0x55, c.bNearRelit) << c.ulFlags;
    EXPECT_EQ(pubTexels[iFar + 3] != 0x55, c.bFarRelit) << c.ulFlags;
  }
  Light(pen).ls_ulFlags = 0;
}

TEST_F(LightSourceTest, AnimatedColoursMultiplyTheStoredOnes)
{
  const struct {
    COLOR colStored, colAnim, colNow;
  } aCases[] = {
    {0xFFFFFF00UL, 0xFFFFFF00UL, 0xFFFFFF00UL},
    {0xFFFF0000UL, 0x80FF0000UL, 0x80FF0000UL},
    {0x80000000UL, 0x80000000UL, 0x40000000UL},
  };
  for (const auto &c : aCases) {
    CAnimData ad;
    ad.CreateAnimations(1, "Color", (INDEX)c.colAnim, 1.0f);
    CAnimObject ao;
    ao.SetData(&ad);
    CLightSource ls;
    ls.ls_colColor = ls.ls_colAmbient = c.colStored;
    EXPECT_EQ(ls.GetLightColor(), c.colStored);
    ls.ls_paoAnimation = ls.ls_paoAmbientAnimation = &ao;
    EXPECT_EQ(ls.GetLightColor(), c.colNow);
    EXPECT_EQ(ls.GetLightAmbient(), c.colNow);
    ao.SetData(NULL);
  }
}

TEST_F(LightSourceTest, DirectionalPassReportsItsWork)
{
  streamtest::CaptureConsole();
  m_wo.CalculateDirectionalShadows();
  EXPECT_EQ(std::string(con_strCapture.str_String).rfind("Shadow calculation: total 0 clusters in 0 layers, ", 0), 0u)
      << con_strCapture.str_String;
}

// Every layer goes and the lights find theirs again.
TEST_F(LightSourceTest, DiscardingAllShadowsLetsTheLightsSearchAgain)
{
  CEntity *pen = NewLight(m_wo, FLOAT3D(4, 2, 4), 10.0f, 0);
  CBrushShadowLayer *pbslOld = FirstLayer(Light(pen));
  m_wo.DiscardAllShadows();
  EXPECT_EQ(Light(pen).ls_lhLayers.Count(), 6);
  EXPECT_NE(FirstLayer(Light(pen)), pbslOld);
}

}  // namespace
