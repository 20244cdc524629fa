// The layer maker: masks rendered through the world renderer's shadow mode, derived levels, the
// polygon's edges and the queue of maps to calculate.

#include "ShadowTestSupport.h"

#include <Engine/Light/LayerMaker.h>
#include <Engine/Light/ShadowMapSpace.h>

#include <algorithm>
#include <cmath>

namespace {

using shadowtest::vUp;

class LayerMakerTest : public ::testing::Test {
protected:
  void SetUp() override { shadowtest::StartShadowParts(); }

  CWorld m_wo;
  CBrushSector *m_pbscRoom = NULL;

  // The floor of a zoning room of that size on the ground, taking directional light that comes
  // in through the ceiling. Its map runs along z in u and along x in v.
  CBrushPolygon &Floor(FLOAT fSizeX, FLOAT fSizeZ)
  {
    CEntity *pen = roomtest::NewEntity(m_wo);
    m_pbscRoom = &roomtest::AddBox(roomtest::AttachBrush(pen, FALSE, TRUE), FLOAT3D(0, 0, 0), FLOAT3D(fSizeX, 4, fSizeZ));
    pen->en_pbrBrush->CalculateBoundingBoxes();
    shadowtest::FacePolygon(*m_pbscRoom, -vUp).bpo_ulFlags |= BPOF_DOESNOTCASTSHADOW;
    CBrushPolygon &bpo = shadowtest::FacePolygon(*m_pbscRoom, vUp);
    bpo.bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
    return bpo;
  }
  // A block in the room over x from x0 to x1 and z from z0 to z1, from a tenth of a metre above
  // the floor up to a metre. (A light looks at it from the floor: a face lying on the floor
  // would lie in the view's near plane, in or out of it as rounding falls.)
  CEntity *Block(FLOAT fX0, FLOAT fZ0, FLOAT fX1, FLOAT fZ1)
  {
    CEntity *pen = roomtest::NewEntity(m_wo);
    roomtest::AddBox(roomtest::AttachBrush(pen), FLOAT3D(fX0, 0.1f, fZ0), FLOAT3D(fX1, 1, fZ1), FALSE);
    pen->en_pbrBrush->CalculateBoundingBoxes();
    AddRelationPair(m_pbscRoom->bsc_rsEntities, pen->en_rdSectors);
    m_aboxBlocks.push_back(FLOATaabbox2D(FLOAT2D(fX0, fZ0), FLOAT2D(fX1, fZ1)));
    return pen;
  }
  // A light in the room shining from above, straight down unless a pitch is given.
  CEntity *NewLight(ULONG ulFlags, FLOAT fPitch = -90)
  {
    CEntity *pen = enttest::Create(m_wo, "Light");
    enttest::Property<FLOAT>(pen, "Fall-off") = 10;
    enttest::Property<ULONG>(pen, "Flags") = ulFlags;
    pen->SetPlacement(CPlacement3D(FLOAT3D(1, 3, 1), ANGLE3D(0, fPitch, 0)));
    pen->Initialize(EVoid());
    if (pen->en_rdSectors.IsEmpty()) {
      AddRelationPair(m_pbscRoom->bsc_rsEntities, pen->en_rdSectors);
    }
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
  // Whether a directional light straight down lights a layer's texel (u, v) of a level: the
  // rendering samples each row at the texels' centres across v, and along u at the far edge of
  // each (the viewer stands half a texel short along u), in the map's own directions; the texel
  // is dark where a block stands over that point.
  BOOL LitFromAbove(CBrushPolygon &bpo, const CBrushShadowLayer &bsl, INDEX iLevel, INDEX u, INDEX v) const
  {
    const CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
    const FLOAT fTexel = ldexpf(1.0f, bsm.sm_iFirstMipLevel + iLevel);
    const FLOAT fFirst = ldexpf(1.0f, bsm.sm_iFirstMipLevel);
    const FLOAT3D vAt = CShadowMapSpace(bpo).At(bsl.bsl_iMinU * fFirst - bsm.sm_slOffsetU + (u + 1) * fTexel,
                                                bsl.bsl_iMinV * fFirst - bsm.sm_slOffsetV + (v + 0.5f) * fTexel);
    for (const FLOATaabbox2D &box : m_aboxBlocks) {
      if (box.HasContactWith(FLOAT2D(vAt(1), vAt(3)))) {
        return FALSE;
      }
    }
    return TRUE;
  }
  std::vector<FLOATaabbox2D> m_aboxBlocks;   // what the blocks cover, as x and z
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
    CBrushPolygon &bpo = Floor(2, 2);
    bpo.bpo_ulFlags |= c.ulPolyFlags;
    // a rendering would have darkened the texels under the block, or lit those around it
    Block(0.5f, 0.5f, 1.5f, 1.5f);
    CEntity *pen = NewLight(c.ulLightFlags, c.fPitch);
    bpo.bpo_smShadowMap.QueueForCalculation();
    bpo.MakeShadowMap(&m_wo, TRUE);
    const CBrushShadowLayer &bsl = FirstLayer(bpo);
    EXPECT_EQ(bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT), BSLF_CALCULATED | c.ulLayerFlags) << c.strCase;
    EXPECT_EQ(bsl.bsl_pubLayer, nullptr) << c.strCase;
    EXPECT_FALSE(bpo.bpo_smShadowMap.bsm_lnInQueue.IsLinked()) << c.strCase;
    pen->Destroy();
  }
}

TEST_F(LayerMakerTest, DirectionalMasksAreRenderedFlippedAndDerived)
{
  // a 1 m × 2 m floor: 4 × 2 texels of half a metre, one derived level of 2 × 1 texels of a
  // metre; a block over one texel of the near metre, and one over the two texels across the
  // far metre
  CBrushPolygon &bpo = Floor(1, 2);
  Block(0.05f, 0.3f, 0.45f, 0.7f);
  Block(0.05f, 1.3f, 0.95f, 1.7f);
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
  _ctShadowLayers = 0;
  bpo.MakeShadowMap(&m_wo, TRUE);
  EXPECT_FALSE(bpo.bpo_ulFlags & BPOF_SHADOWRECEIVER) << "the receiver is marked only while it renders";
  EXPECT_EQ(_ctShadowLayers, 1);

  const CBrushShadowLayer &bsl = FirstLayer(bpo);
  ASSERT_EQ(bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT), BSLF_CALCULATED);
  ASSERT_EQ(bsl.bsl_iSizeU, 4);
  ASSERT_EQ(bsl.bsl_iSizeV, 2);
  ASSERT_EQ(bsl.bsl_slSizeInBits, 10);
  const std::vector<INDEX> aiBits = Bits(bsl);
  // three texels dark, each where the map puts it: the rendered rows came back in its order
  INDEX ctDark = 0;
  for (INDEX v = 0; v < 2; v++) {
    for (INDEX u = 0; u < 4; u++) {
      EXPECT_EQ(aiBits[v * 4 + u], LitFromAbove(bpo, bsl, 0, u, v) ? 1 : 0) << u << " " << v;
      ctDark += !LitFromAbove(bpo, bsl, 0, u, v);
    }
  }
  EXPECT_EQ(ctDark, 3);
  // derived from the four texels below each: the near metre's one dark texel of four (255 255
  // 255 0 averages 191) leaves it lit, the far metre's two (255 0 255 0 averages 127) darken it
  std::vector<INDEX> actDarkBelow;
  for (INDEX u = 0; u < 2; u++) {
    actDarkBelow.push_back(!LitFromAbove(bpo, bsl, 0, 2 * u, 0) + !LitFromAbove(bpo, bsl, 0, 2 * u + 1, 0) +
                           !LitFromAbove(bpo, bsl, 0, 2 * u, 1) + !LitFromAbove(bpo, bsl, 0, 2 * u + 1, 1));
    EXPECT_EQ(aiBits[8 + u], actDarkBelow[u] <= 1 ? 1 : 0) << u;
  }
  std::sort(actDarkBelow.begin(), actDarkBelow.end());
  EXPECT_EQ(actDarkBelow, std::vector<INDEX>({1, 2}));
  pen->Destroy();
}

TEST_F(LayerMakerTest, AccurateShadowsRenderEveryLevelAndSmallRectanglesOne)
{
  // a small block at the middle of the 1 m × 2 m floor, over no point the first level samples
  // but over the one its second level samples first; accurate shadows render that level
  // rather than derive it (derived, it would be lit as all of the first level is)
  CBrushPolygon &bpo = Floor(1, 2);
  bpo.bpo_ulFlags |= BPOF_ACCURATESHADOWS;
  Block(0.4f, 0.9f, 0.6f, 1.1f);
  // a chain of one level beside it: nothing derived
  CEntity *penSmall = roomtest::NewEntity(m_wo, FLOAT3D(10, 0, 0));
  CBrushSector &bscSmall = roomtest::AddBox(roomtest::AttachBrush(penSmall, FALSE, TRUE), FLOAT3D(0, 0, 0), FLOAT3D(0.5f, 4, 1));
  penSmall->en_pbrBrush->CalculateBoundingBoxes();
  shadowtest::FacePolygon(bscSmall, -vUp).bpo_ulFlags |= BPOF_DOESNOTCASTSHADOW;
  CBrushPolygon &bpoSmall = shadowtest::FacePolygon(bscSmall, vUp);
  bpoSmall.bpo_ulFlags |= BPOF_HASDIRECTIONALLIGHT;
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);

  bpo.MakeShadowMap(&m_wo, TRUE);
  const CBrushShadowLayer &bsl = FirstLayer(bpo);
  ASSERT_EQ(bsl.bsl_ulFlags & (BSLF_CALCULATED | BSLF_ALLDARK | BSLF_ALLLIGHT), BSLF_CALCULATED);
  ASSERT_EQ(bsl.bsl_slSizeInBits, 10);
  const std::vector<INDEX> aiBits = Bits(bsl);
  EXPECT_EQ(std::vector<INDEX>(aiBits.begin(), aiBits.begin() + 8), std::vector<INDEX>(8, 1));
  EXPECT_EQ(aiBits[8] + aiBits[9], 1);
  for (INDEX u = 0; u < 2; u++) {
    EXPECT_EQ(aiBits[8 + u], LitFromAbove(bpo, bsl, 1, u, 0) ? 1 : 0) << u;
  }

  bpoSmall.MakeShadowMap(&m_wo, TRUE);
  const CBrushShadowLayer &bslSmall = FirstLayer(bpoSmall);
  EXPECT_EQ(bslSmall.bsl_iSizeU * bslSmall.bsl_iSizeV, 2);
  EXPECT_EQ(bslSmall.bsl_slSizeInBits, 2);
  pen->Destroy();
}

TEST_F(LayerMakerTest, TexelsOutsideThePolygonFollowTheirInsideNeighbours)
{
  // a 2.5 m floor: 8 texels, the last three beyond the polygon's edge at 2.5 m, where the light
  // falls unhindered; a block darkens the third
  CBrushPolygon &bpo = Floor(0.5f, 2.5f);
  Block(0.05f, 1.3f, 0.45f, 1.7f);
  CEntity *pen = NewLight(LSF_DIRECTIONAL | LSF_CASTSHADOWS);
  bpo.MakeShadowMap(&m_wo, TRUE);
  const CBrushShadowLayer &bsl = FirstLayer(bpo);
  ASSERT_NE(bsl.bsl_pubLayer, nullptr);
  ASSERT_EQ(bsl.bsl_iSizeU * bsl.bsl_iSizeV, 8);
  // whichever way the mapping runs, the texels outside lie at one end: the two next to the
  // polygon follow its lit texels, the one beyond goes dark
  std::vector<INDEX> aiBits = Bits(bsl);
  aiBits.resize(8);
  if (aiBits[0] == 0) {
    std::reverse(aiBits.begin(), aiBits.end());
  }
  EXPECT_EQ(aiBits, std::vector<INDEX>({1, 1, 0, 1, 1, 1, 1, 0}));
  EXPECT_NE(bpo.bpo_smShadowMap.bsm_pubPolygonMask, nullptr);   // kept for later layers
  pen->Destroy();
}

// A point light looks down at the plane one texel to a pixel: with nothing in between, every
// texel is lit (where its shadows fall is shown by the box under a light below).
TEST_F(LayerMakerTest, PointLightsLookDownAtThePlaneOneTexelToAPixel)
{
  CBrushPolygon &bpo = Floor(4, 4);
  CEntity *pen = NewLight(LSF_CASTSHADOWS);
  bpo.MakeShadowMap(&m_wo, FALSE);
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
  bsm.RemoveDummyLayers();
}

// Through the world renderer: a box standing on the floor of a room, under a point light in
// the middle of the ceiling or a directional light shining straight down through it, leaves
// the floor's texels under it dark and those beyond it lit.
TEST_F(LayerMakerTest, ABoxUnderALightShadowsTheFloorUnderIt)
{
  CBrushPolygon &bpoFloor = Floor(4, 4);
  Block(1.5f, 1.5f, 2.5f, 2.5f);
  CBrushSector &bscRoom = *m_pbscRoom;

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
