// The layer maker: masks rendered through the shadow renderer's seam, derived levels, the
// polygon's edges and the queue of maps to calculate.

#include "ShadowTestSupport.h"

#include <Engine/Light/LayerMaker.h>
#include <Engine/Math/Projection.h>
#include <Engine/Rendering/RenderShadows.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using shadowtest::vUp;

// One call of the shadow renderer, as the maker made it.
struct ShadowRendering {
  CEntity *penViewer;
  CAnyProjection3D apr;
  FLOATaabbox3D box;
  INDEX iWidth, iHeight;
  UBYTE ubIllumination;
  ULONG ulReceiverFlag;    // the receiving polygon's mark during the call
};

std::vector<ShadowRendering> _aRenderings;
// The occluders of a test: write the mask, return the result bits. Everything lit by default.
std::function<ULONG(UBYTE *, INDEX, INDEX)> _fnOccluders;
CBrushPolygon *_pbpoReceiver = NULL;

ULONG RecordingOccluders(CWorld &wo, CEntity *penViewer, CAnyProjection3D &apr, const FLOATaabbox3D &box, UBYTE *pubMask,
                         SLONG slWidth, SLONG slHeight, UBYTE ubIllumination)
{
  _aRenderings.push_back({penViewer, apr, box, slWidth, slHeight, ubIllumination, ULONG(_pbpoReceiver->bpo_ulFlags & BPOF_SHADOWRECEIVER)});
  return _fnOccluders(pubMask, slWidth, slHeight);
}

class LayerMakerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    _aRenderings.clear();
    _fnOccluders = [](UBYTE *pub, INDEX w, INDEX h) { std::fill(pub, pub + w * h, 255); return RSF_NOTHINGDARK; };
    _pRenderShadowsOccluders = RecordingOccluders;
  }
  void TearDown() override { _pRenderShadowsOccluders = NULL; }

  CWorld m_wo;

  // The floor of a room of that size on the ground, taking directional light. Its map runs
  // along z in u and along x in v.
  CBrushPolygon &Floor(FLOAT fSizeX, FLOAT fSizeZ)
  {
    CBrushSector &bsc = shadowtest::AddRoom(m_wo, FLOAT3D(0, 0, 0), FLOAT3D(fSizeX, 4, fSizeZ));
    CBrushPolygon &bpo = shadowtest::FacePolygon(bsc, vUp);
    bpo.bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
    _pbpoReceiver = &bpo;
    return bpo;
  }
  // A light shining from above, straight down unless a pitch is given.
  CEntity *NewLight(ULONG ulFlags, FLOAT fPitch = -90)
  {
    CEntity *pen = enttest::Create(m_wo, "Light");
    enttest::Property<FLOAT>(pen, "Fall-off") = 10;
    enttest::Property<ULONG>(pen, "Flags") = ulFlags;
    pen->SetPlacement(CPlacement3D(FLOAT3D(1, 3, 1), ANGLE3D(0, fPitch, 0)));
    pen->Initialize(EVoid());
    return pen;
  }
  static CBrushShadowLayer &FirstLayer(CBrushPolygon &bpo)
  {
    return *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(bpo.bpo_smShadowMap.bsm_lhLayers);
  }
  // Mask bits of a layer, from its first texel on.
  static std::vector<INDEX> Bits(const CBrushShadowLayer &bsl)
  {
    std::vector<INDEX> ai;
    for (SLONG i = 0; i < bsl.bsl_slSizeInBits; i++) {
      ai.push_back((bsl.bsl_pubLayer[i >> 3] >> (i & 7)) & 1);
    }
    return ai;
  }
};

} // namespace

TEST_F(LayerMakerTest, LightsThatCannotShadeGiveLayersWithoutMasks)
{
  struct {
    const char *strCase;
    ULONG ulLightFlags;
    FLOAT fPitch;
    ULONG ulPolyFlags;
    ULONG ulLayerFlags;
  } aCases[] = {
    {"no shadows", LSF_DIRECTIONAL, -90, 0, BSLF_ALLLIGHT},
    {"no shadows received", LSF_DIRECTIONAL | LSF_CASTSHADOWS, -90, BPOF_DOESNOTRECEIVESHADOWS, BSLF_ALLLIGHT},
    // n · d = -0.0005: along the plane
    {"grazing", LSF_DIRECTIONAL | LSF_CASTSHADOWS, asinf(-0.0005f) * 180 / 3.14159265f, 0, BSLF_ALLDARK},
    {"from below", LSF_DIRECTIONAL | LSF_CASTSHADOWS, 30, 0, BSLF_ALLDARK},
  };
  for (const auto &c : aCases) {
    _aRenderings.clear();
    CBrushPolygon &bpo = Floor(2, 2);
    bpo.bpo_ulFlags |= c.ulPolyFlags;
    CEntity *pen = NewLight(c.ulLightFlags, c.fPitch);
    bpo.bpo_smShadowMap.QueueForCalculation();
    bpo.MakeShadowMap(&m_wo, TRUE);
    const CBrushShadowLayer &bsl = FirstLayer(bpo);
    EXPECT_EQ(bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT), BSLF_CALCULATED | c.ulLayerFlags) << c.strCase;
    EXPECT_EQ(bsl.bsl_pubLayer, nullptr) << c.strCase;
    EXPECT_TRUE(_aRenderings.empty()) << c.strCase;
    EXPECT_FALSE(bpo.bpo_smShadowMap.bsm_lnInQueue.IsLinked()) << c.strCase;
    pen->Destroy();
  }
}

TEST_F(LayerMakerTest, DirectionalMasksAreRenderedFlippedAndDerived)
{
  // a 1 m × 2 m floor: 4 × 2 texels, one derived level of 2 × 1; rows come back reversed
  CBrushPolygon &bpo = Floor(1, 2);
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
  _fnOccluders = [](UBYTE *pub, INDEX w, INDEX h) {
    const UBYTE aub[8] = {0, 255, 255, 255, 0, 255, 0, 255};
    std::copy(aub, aub + w * h, pub);
    return 0u;
  };
  _ctShadowLayers = 0;
  bpo.MakeShadowMap(&m_wo, TRUE);
  ASSERT_EQ(_aRenderings.size(), 1u);
  const ShadowRendering &sr = _aRenderings[0];
  EXPECT_EQ(sr.penViewer, nullptr);
  EXPECT_EQ(sr.iWidth, 4);
  EXPECT_EQ(sr.iHeight, 2);
  EXPECT_EQ(sr.ubIllumination, 0);
  EXPECT_EQ(sr.ulReceiverFlag, BPOF_SHADOWRECEIVER);
  EXPECT_FALSE(bpo.bpo_ulFlags & BPOF_SHADOWRECEIVER);
  EXPECT_EQ(sr.box, bpo.bpo_boxBoundingBox);
  ASSERT_EQ(sr.apr.ap_CurrentProjection, &sr.apr.ap_Parallel);
  const CParallelProjection3D &pr = sr.apr.ap_Parallel;
  EXPECT_EQ(pr.pr_boxScreen, FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(4, 2)));
  EXPECT_EQ(pr.pap_fScaleX, 2.0f);   // pixels per metre: one texel of half a metre
  EXPECT_NEAR(pr.pap_fZToScreenX, 0.0f, 1e-5f);   // straight down: no shift with depth
  EXPECT_NEAR(pr.pap_fZToScreenY, 0.0f, 1e-5f);
  // the viewer stands over the middle of the floor
  EXPECT_NEAR(pr.pr_plViewer.pl_vPosition(2), 0.0f, 1e-5f);

  // 255 255 255 0 averages 191 and is lit; 255 0 255 0 averages 127 and is dark
  const CBrushShadowLayer &bsl = FirstLayer(bpo);
  EXPECT_EQ(bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT), BSLF_CALCULATED);
  EXPECT_EQ(Bits(bsl), std::vector<INDEX>({1, 1, 1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(_ctShadowLayers, 1);
  pen->Destroy();
}

TEST_F(LayerMakerTest, AccurateShadowsRenderEveryLevelAndSmallRectanglesOne)
{
  struct { FLOAT fSizeX, fSizeZ; ULONG ulPolyFlags; std::vector<std::pair<INDEX, INDEX>> aSizes; } aCases[] = {
    {1, 2, 0, {{4, 2}}},
    {1, 2, BPOF_ACCURATESHADOWS, {{4, 2}, {2, 1}}},
    {0.5f, 1, 0, {{2, 1}}},   // a chain of one level: nothing derived
  };
  for (const auto &c : aCases) {
    _aRenderings.clear();
    CBrushPolygon &bpo = Floor(c.fSizeX, c.fSizeZ);
    bpo.bpo_ulFlags |= c.ulPolyFlags;
    CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
    _fnOccluders = [](UBYTE *pub, INDEX w, INDEX h) { std::fill(pub, pub + w * h, 0); pub[0] = 255; return 0u; };
    bpo.MakeShadowMap(&m_wo, TRUE);
    std::vector<std::pair<INDEX, INDEX>> aSizes;
    for (const ShadowRendering &sr : _aRenderings) {
      aSizes.push_back({sr.iWidth, sr.iHeight});
    }
    EXPECT_EQ(aSizes, c.aSizes) << c.fSizeX << " " << c.ulPolyFlags;
    pen->Destroy();
  }
}

TEST_F(LayerMakerTest, TexelsOutsideThePolygonFollowTheirInsideNeighbours)
{
  // a 2.5 m floor: 8 texels, the last three beyond the polygon's edge at 2.5 m
  CBrushPolygon &bpo = Floor(0.5f, 2.5f);
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
  _fnOccluders = [](UBYTE *pub, INDEX w, INDEX h) { std::fill(pub, pub + w * h, 255); return 0u; };
  bpo.MakeShadowMap(&m_wo, TRUE);
  const CBrushShadowLayer &bsl = FirstLayer(bpo);
  ASSERT_EQ(bsl.bsl_iSizeU * bsl.bsl_iSizeV, 8);
  // whichever way the mapping runs, the texels outside lie at one end
  std::vector<INDEX> aiBits = Bits(bsl);
  if (aiBits[0] == 0) {
    std::reverse(aiBits.begin(), aiBits.end());
  }
  EXPECT_EQ(aiBits, std::vector<INDEX>({1, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_NE(bpo.bpo_smShadowMap.bsm_pubPolygonMask, nullptr);   // kept for later layers
  pen->Destroy();
}

TEST_F(LayerMakerTest, PointLightsLookDownAtThePlaneOneTexelToAPixel)
{
  CBrushPolygon &bpo = Floor(4, 4);
  CEntity *pen = NewLight(LSF_CASTSHADOWS);
  bpo.MakeShadowMap(&m_wo, FALSE);
  ASSERT_EQ(_aRenderings.size(), 1u);
  const ShadowRendering &sr = _aRenderings[0];
  EXPECT_EQ(sr.penViewer, pen);
  EXPECT_TRUE(sr.box.IsEmpty());
  ASSERT_EQ(sr.apr.ap_CurrentProjection, &sr.apr.ap_Perspective);
  const CPerspectiveProjection3D &pr = sr.apr.ap_Perspective;
  EXPECT_EQ(pr.ppr_fUnitsPerPixel, 0.5f);
  EXPECT_NEAR(pr.ppr_fReferenceDistance, 3.0f, 1e-5f);
  EXPECT_NEAR(pr.pr_fFarClipDistance, 3.0f - 0.01f, 1e-5f);
  EXPECT_EQ(pr.pr_plViewer.pl_vPosition, FLOAT3D(1, 3, 1));
  // the light looks straight down: its view axis is the floor's -normal
  FLOAT3D vAxis;
  AnglesToDirectionVector(pr.pr_plViewer.pl_aOrientation, vAxis);
  EXPECT_NEAR(vAxis(2), -1.0f, 1e-4f);
  // every texel lit: a layer all lit, without mask
  EXPECT_EQ(FirstLayer(bpo).bsl_ulFlags & (BSLF_ALLLIGHT | BSLF_CALCULATED), BSLF_ALLLIGHT | BSLF_CALCULATED);
  EXPECT_EQ(FirstLayer(bpo).bsl_pubLayer, nullptr);
  pen->Destroy();
}

TEST_F(LayerMakerTest, DirectionalLayersWaitForTheDirectionalPass)
{
  CBrushPolygon &bpo = Floor(2, 2);
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  bsm.QueueForCalculation();
  bpo.MakeShadowMap(&m_wo, FALSE);
  EXPECT_TRUE(bsm.bsm_lnInQueue.IsLinked());
  EXPECT_FALSE(FirstLayer(bpo).bsl_ulFlags & BSLF_CALCULATED);
  EXPECT_TRUE(_aRenderings.empty());
  bpo.MakeShadowMap(&m_wo, TRUE);
  EXPECT_FALSE(bsm.bsm_lnInQueue.IsLinked());
  EXPECT_TRUE(FirstLayer(bpo).bsl_ulFlags & BSLF_CALCULATED);
  pen->Destroy();
}

// A layer read from a stream has no light until its light claims it: the maker passes it by,
// and a map whose only waiting layer is such leaves the queue.
TEST_F(LayerMakerTest, LayersWithoutTheirLightYetAreLeftAlone)
{
  CBrushPolygon &bpo = Floor(2, 2);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  CBrushShadowLayer *pbsl = new CBrushShadowLayer;
  pbsl->bsl_pbsmShadowMap = &bsm;
  bsm.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
  bsm.QueueForCalculation();
  bpo.MakeShadowMap(&m_wo, TRUE);
  EXPECT_FALSE(bsm.bsm_lnInQueue.IsLinked());
  EXPECT_EQ(pbsl->bsl_ulFlags & BSLF_CALCULATED, 0u);
  EXPECT_TRUE(_aRenderings.empty());
  bsm.RemoveDummyLayers();
}

// Through the world renderer: a box standing on the floor of a room, under a point light in
// the middle of the ceiling or a directional light shining straight down through it, leaves
// the floor's texels under it dark and those beyond it lit.
TEST_F(LayerMakerTest, ABoxUnderALightShadowsTheFloorUnderIt)
{
  _pRenderShadowsOccluders = NULL;
  CEntity *penRoom = roomtest::NewEntity(m_wo);
  CBrushSector &bscRoom = roomtest::AddBox(roomtest::AttachBrush(penRoom, FALSE, TRUE), FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4));
  penRoom->en_pbrBrush->CalculateBoundingBoxes();
  CBrushPolygon &bpoFloor = shadowtest::FacePolygon(bscRoom, vUp);
  bpoFloor.bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
  _pbpoReceiver = &bpoFloor;
  // the sun comes in through the ceiling
  shadowtest::FacePolygon(bscRoom, -vUp).bpo_ulFlags |= BPOF_DOESNOTCASTSHADOW;
  CEntity *penBox = roomtest::NewEntity(m_wo);
  roomtest::AddBox(roomtest::AttachBrush(penBox), FLOAT3D(1.5f, 0, 1.5f), FLOAT3D(2.5f, 1, 2.5f), FALSE);
  penBox->en_pbrBrush->CalculateBoundingBoxes();
  AddRelationPair(bscRoom.bsc_rsEntities, penBox->en_rdSectors);

  struct Case {
    ULONG ulFlags;
    FLOAT fShadowSide;   // the point light is 3.5 up: the box's top of 1 casts 1.4
  } acases[] = {{LSF_CASTSHADOWS, 1.4f}, {LSF_DIRECTIONAL | LSF_CASTSHADOWS, 1.0f}};
  for (const Case &c : acases) {
    CEntity *penLight = enttest::Create(m_wo, "Light");
    enttest::Property<FLOAT>(penLight, "Fall-off") = 20;
    enttest::Property<ULONG>(penLight, "Flags") = c.ulFlags;
    penLight->SetPlacement(CPlacement3D(FLOAT3D(2, 3.5f, 2), ANGLE3D(0, -90, 0)));
    penLight->Initialize(EVoid());
    if (penLight->en_rdSectors.IsEmpty()) {
      AddRelationPair(bscRoom.bsc_rsEntities, penLight->en_rdSectors);
    }
    bpoFloor.MakeShadowMap(&m_wo, c.ulFlags & LSF_DIRECTIONAL);

    const CBrushShadowLayer &bsl = FirstLayer(bpoFloor);
    ASSERT_NE(bsl.bsl_pubLayer, nullptr) << c.ulFlags << " " << bsl.bsl_ulFlags;
    const std::vector<INDEX> aiBits = Bits(bsl);
    const INDEX w = bsl.bsl_iSizeU, h = bsl.bsl_iSizeV;
    ASSERT_GE(w, 8);
    ASSERT_GE(h, 8);
    auto Lit = [&](INDEX u, INDEX v) { return aiBits[v * w + u]; };
    EXPECT_EQ(Lit(w / 2, h / 2), 0) << c.ulFlags;
    EXPECT_EQ(Lit(w / 2 - 1, h / 2 - 1), 0) << c.ulFlags;
    for (INDEX v : {INDEX(0), h - 1}) {
      for (INDEX u : {INDEX(0), w / 2, w - 1}) {
        EXPECT_EQ(Lit(u, v), 1) << c.ulFlags << " " << u << " " << v;
      }
    }
    const INDEX ctDark = INDEX(std::count(aiBits.begin(), aiBits.begin() + w * h, 0));
    EXPECT_NEAR(FLOAT(ctDark) / (w * h), c.fShadowSide * c.fShadowSide / 16.0f, 0.06f) << c.ulFlags;
    penLight->Destroy();
  }
}

TEST_F(LayerMakerTest, SpreadingTakesTheNeighboursOfTheOtherKindWithinTwoTexels)
{
  // one row of six texels, the polygon covering the middle four
  struct {
    BOOL bInwards;
    std::vector<UBYTE> aubBefore, aubAfter;
  } aCases[] = {
    // inside texels with an outside neighbour within reach go dark unless most of those are lit
    {TRUE, {0, 255, 255, 255, 255, 255}, {0, 0, 0, 255, 255, 255}},
    // outside texels are lit when more than half of their inside neighbours are
    {FALSE, {255, 0, 0, 255, 255, 0}, {0, 0, 0, 255, 255, 255}},
    {FALSE, {255, 0, 255, 255, 0, 255}, {0, 0, 255, 255, 0, 0}},   // half is not enough
  };
  std::vector<UBYTE> aubPolygon = {0, 255, 255, 255, 255, 0};
  for (const auto &c : aCases) {
    CLayerMaker lm;
    lm.lm_lrRectangle.lr_iMinU = lm.lm_lrRectangle.lr_iMinV = 0;
    lm.lm_lrRectangle.lr_iSizeU = 6;
    lm.lm_lrRectangle.lr_iSizeV = 1;
    lm.lm_pixSizeU = 6;
    lm.lm_pixSizeV = 1;
    MakeMipmapTable(6, 1, lm.lm_mmtLayer);
    MakeMipmapTable(6, 1, lm.lm_mmtPolygon);
    std::vector<UBYTE> aubLayer = c.aubBefore;
    lm.lm_pubLayer = aubLayer.data();
    lm.lm_pubPolygonMask = aubPolygon.data();
    if (c.bInwards) {
      lm.SpreadShadowMaskInwards();
    } else {
      lm.SpreadShadowMaskOutwards();
    }
    EXPECT_EQ(aubLayer, c.aubAfter) << c.bInwards;
  }
}
