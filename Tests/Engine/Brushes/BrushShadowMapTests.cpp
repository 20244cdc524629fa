// Brush shadow maps: sizes from the polygon, light rectangles, light strength, flat maps and
// the shadow-map and layer chunks with the checks on what they read.

#include "../Light/ShadowTestSupport.h"

#include <Engine/Base/Stream.h>

#include <cstring>
#include <functional>

namespace {

using shadowtest::AddRoom;
using shadowtest::FacePolygon;

const FLOAT3D vUp(0, 1, 0);

// A stream made by hand: chunk IDs and 32-bit values.
class HandStream {
public:
  CTMemoryStream hs_strm;
  HandStream &ID(const char *strID)
  {
    hs_strm.WriteID_t(CChunkID(strID));
    return *this;
  }
  HandStream &operator()(std::initializer_list<SLONG> aslValues)
  {
    for (SLONG sl : aslValues) {
      hs_strm << sl;
    }
    return *this;
  }
  HandStream &Byte(UBYTE ub)
  {
    hs_strm << ub;
    return *this;
  }
  CTStream *ForReading(void)
  {
    hs_strm.SetPos_t(0);
    return &hs_strm;
  }
};

class BrushShadowMapTest : public ::testing::Test {
protected:
  void SetUp() override { shadowtest::StartShadowParts(); }
  CWorld m_wo;

  // The floor of a room with the given extents along the floor's u (z) and v (x) axes, in mapping units.
  CBrushPolygon &Floor(FLOAT fU, FLOAT fV, ULONG ulFlags = 0)
  {
    CBrushSector &bsc = AddRoom(m_wo, FLOAT3D(0, 0, 0), FLOAT3D(fV / 1024.0f, 1, fU / 1024.0f));
    CBrushPolygon &bpo = FacePolygon(bsc, vUp);
    bpo.bpo_ulFlags |= ulFlags;
    bpo.InitializeShadowMap();
    return bpo;
  }

  // A map stored for an 8192-unit polygon, with one layer of a 10 x 4 mask that no light claimed.
  static void ReadOneLayer(CBrushShadowMap &bsm)
  {
    HandStream hs;
    hs.ID("LSHM")({0, 9, 0, 0, 8192, 8192}).ID("SHAL")({1, -1, -1, 1, 1, 5}).Byte(0x15)({10, 4, 2, 2});
    bsm.Read_t(hs.ForReading());
  }
};

TEST_F(BrushShadowMapTest, MapIsSizedFromThePolygon)
{
  const CBrushShadowMap &bsm = Floor(3000, 100).bpo_smShadowMap;
  EXPECT_EQ(bsm.sm_iFirstMipLevel, 9);
  EXPECT_EQ(bsm.sm_slWidth, 4096);
  EXPECT_EQ(bsm.sm_slHeight, 512);
  EXPECT_EQ(bsm.sm_slPolygonSizeU, 8);
  EXPECT_EQ(bsm.sm_slPolygonSizeV, 1);
  EXPECT_EQ(bsm.sm_iLastMipLevel, 9);

  // dark corners fit a cluster of margin on each side and move the origin by one texel
  const CBrushShadowMap &bsmDark = Floor(3000, 100, BPOF_DARKCORNERS).bpo_smShadowMap;
  EXPECT_EQ(bsmDark.sm_slWidth, 4096);
  EXPECT_EQ(bsmDark.sm_slHeight, 2048);
  EXPECT_EQ(bsmDark.sm_slOffsetU, bsm.sm_slOffsetU + 512);
  EXPECT_EQ(bsmDark.sm_slOffsetV, bsm.sm_slOffsetV + 512);
}

// A light above the middle of an 8 x 8 m floor (16 x 16 texels of 512 units).
TEST_F(BrushShadowMapTest, RectangleIsTheCircleTheFallOffCutsFromThePlane)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  const struct {
    FLOAT fHeight, fFallOff;
    INDEX iMin, iSize;
  } aCases[] = {
    {0.0f, 1.0f, 6, 5},     // in the plane: radius 1024 units
    {0.6f, 1.0f, 6, 4},     // radius 819 units
    {0.0f, 100.0f, 0, 16},  // clipped to the map
    {1.0f, 1.0f, 8, 1},     // exactly the fall-off away: the foot point's texel
    {2.0f, 1.0f, 0, 0},     // beyond it
  };
  for (const auto &c : aCases) {
    CEntity *penLight = roomtest::NewEntity(m_wo, FLOAT3D(4, c.fHeight, 4));
    CLightSource ls;
    ls.ls_penEntity = penLight;
    ls.ls_ulFlags = 0;
    ls.ls_rFallOff = c.fFallOff;
    CLightRectangle lr;
    bpo.bpo_smShadowMap.FindLightRectangle(ls, lr);
    EXPECT_EQ(lr.lr_iMinU, c.iMin) << c.fHeight << " " << c.fFallOff;
    EXPECT_EQ(lr.lr_iMinV, c.iMin) << c.fHeight << " " << c.fFallOff;
    EXPECT_EQ(lr.lr_iSizeU, c.iSize) << c.fHeight << " " << c.fFallOff;
    EXPECT_EQ(lr.lr_iSizeV, c.iSize) << c.fHeight << " " << c.fFallOff;
    EXPECT_FLOAT_EQ(lr.lr_fLightDistance, c.fHeight);
    if (c.iSize > 0) {
      EXPECT_FLOAT_EQ(lr.lr_fLightU, 9.0f);  // one texel on, without dark corners
    }
  }
}

TEST_F(BrushShadowMapTest, LightStrengthBlendsTheFourNearestMaskBits)
{
  // a 2 x 2 rectangle at (1, 1): bits lit at (0, 0), (0, 1) and (1, 1), dark at (1, 0)
  CBrushShadowLayer bsl;
  bsl.bsl_iMinU = bsl.bsl_iMinV = 1;
  bsl.bsl_iSizeU = bsl.bsl_iSizeV = 2;
  UBYTE aubMask[1] = {0x0D};
  const struct {
    ULONG ulFlags;
    BOOL bMask;
    INDEX iU, iV;
    FLOAT fU, fV, fStrength;
  } aCases[] = {
    {BSLF_CALCULATED | BSLF_ALLDARK, FALSE, 1, 1, 0.0f, 0.0f, 0.0f},
    {BSLF_CALCULATED | BSLF_ALLLIGHT, FALSE, 1, 1, 0.0f, 0.0f, 1.0f},
    {BSLF_RECTANGLE, FALSE, 1, 1, 0.0f, 0.0f, 1.0f},     // no mask yet
    {BSLF_CALCULATED, TRUE, 0, 1, 0.0f, 0.0f, 1.0f},     // outside
    {BSLF_CALCULATED, TRUE, 2, 1, 0.0f, 0.0f, 0.0f},     // the dark bit
    {BSLF_CALCULATED, TRUE, 1, 1, 0.5f, 0.0f, 0.5f},     // toward the dark bit
    {BSLF_CALCULATED, TRUE, 1, 1, 0.5f, 0.5f, 0.75f},    // among all four
    {BSLF_CALCULATED, TRUE, 2, 1, 0.5f, 0.5f, 0.5f},     // last column used twice
  };
  for (const auto &c : aCases) {
    bsl.bsl_ulFlags = c.ulFlags;
    bsl.bsl_pubLayer = c.bMask ? aubMask : NULL;
    EXPECT_FLOAT_EQ(bsl.GetLightStrength(c.iU, c.iV, c.fU, c.fV), c.fStrength) << c.iU << "," << c.iV << " " << c.fU << "," << c.fV;
  }
  bsl.bsl_pubLayer = NULL;
}

TEST_F(BrushShadowMapTest, FlatMapsHaveNoShadowSize)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  EXPECT_EQ(bsm.GetShadowSize(), 16 * 16 * 4);
  bpo.bpo_ulFlags |= BPOF_NOSHADOWMAP;
  EXPECT_EQ(bsm.GetShadowSize(), 0);
  bpo.bpo_ulFlags &= ~BPOF_NOSHADOWMAP;
  bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
  bsm.Prepare();
  EXPECT_TRUE(bsm.IsFlat());
  EXPECT_EQ(bsm.GetShadowSize(), 0);
}

// A point light whose mask shows a partial shadow keeps a map from being flat unless flats
// are forced; forced, the light adds nothing and the fixed light shades the floor.
TEST_F(BrushShadowMapTest, ForcedFlatsIgnorePartlyShadowedPointLights)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
  bpo.bpo_pbscSector->bsc_colAmbient = 0x20202000UL;
  CLightSource ls;
  ls.ls_ulFlags = LSF_CASTSHADOWS;
  CBrushShadowLayer *pbsl = new CBrushShadowLayer;
  pbsl->bsl_ulFlags = BSLF_CALCULATED | BSLF_RECTANGLE;
  pbsl->bsl_plsLightSource = &ls;
  pbsl->bsl_pbsmShadowMap = &bpo.bpo_smShadowMap;
  ls.ls_lhLayers.AddTail(pbsl->bsl_lnInLightSource);
  bpo.bpo_smShadowMap.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);

  COLOR colFlat = 0;
  EXPECT_FALSE(bpo.bpo_smShadowMap.IsShadowFlat(colFlat));
  shd_iForceFlats = 2;
  ASSERT_TRUE(bpo.bpo_smShadowMap.IsShadowFlat(colFlat));
  // the floor faces up against the fixed light's y of -0.5345: 0.5345 x 0.49 x 255 = 66
  EXPECT_EQ(colFlat, 0x20202000UL + 0x42424200UL);
  shd_iForceFlats = 7;
  bpo.bpo_smShadowMap.IsShadowFlat(colFlat);
  EXPECT_EQ(shd_iForceFlats, 2);
}

// Layers as written: one masked, one calculated and all lit, one of a passing light.
TEST_F(BrushShadowMapTest, MapAndLayersRoundTrip)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  CLightSource lsSaved, lsPassing;
  lsSaved.ls_ulFlags = LSF_CASTSHADOWS;
  lsPassing.ls_ulFlags = LSF_NONPERSISTENT;
  UBYTE *pubMask = (UBYTE *)AllocMemory(1);
  pubMask[0] = 0x15;
  const struct {
    CLightSource *pls;
    ULONG ulFlags;
    UBYTE *pubMask;
  } aLayers[] = {
    {&lsPassing, BSLF_RECTANGLE, NULL},
    {&lsSaved, BSLF_CALCULATED | BSLF_RECTANGLE, pubMask},
    {&lsSaved, BSLF_CALCULATED | BSLF_RECTANGLE, NULL},
  };
  for (const auto &l : aLayers) {
    CBrushShadowLayer *pbsl = new CBrushShadowLayer;
    pbsl->bsl_ulFlags = l.ulFlags;
    pbsl->bsl_plsLightSource = l.pls;
    pbsl->bsl_pbsmShadowMap = &bsm;
    pbsl->bsl_iMinU = 3;
    pbsl->bsl_iMinV = 4;
    pbsl->bsl_iSizeU = pbsl->bsl_iSizeV = 2;
    pbsl->bsl_pubLayer = l.pubMask;
    pbsl->bsl_slSizeInBits = l.pubMask != NULL ? 5 : 0;
    l.pls->ls_lhLayers.AddTail(pbsl->bsl_lnInLightSource);
    bsm.bsm_lhLayers.AddTail(pbsl->bsl_lnInShadowMap);
  }
  bsm.sm_ulFlags = 0x80000001UL;
  CTMemoryStream strm;
  bsm.Write_t(&strm);

  CBrushShadowMap &bsmRead = FacePolygon(*bpo.bpo_pbscSector, -vUp).bpo_smShadowMap;
  strm.SetPos_t(0);
  bsmRead.Read_t(&strm);
  EXPECT_EQ(bsmRead.sm_ulFlags, 0x80000001UL);
  EXPECT_EQ(bsmRead.sm_iFirstMipLevel, bsm.sm_iFirstMipLevel);
  EXPECT_EQ(bsmRead.sm_slOffsetU, bsm.sm_slOffsetU);
  EXPECT_EQ(bsmRead.sm_slOffsetV, bsm.sm_slOffsetV);
  EXPECT_EQ(bsmRead.sm_slWidth, bsm.sm_slWidth);
  EXPECT_EQ(bsmRead.sm_slHeight, bsm.sm_slHeight);
  EXPECT_EQ(bsmRead.sm_iLastMipLevel, bsm.sm_iLastMipLevel);
  EXPECT_EQ(bsmRead.sm_slPolygonSizeU, 16);
  std::vector<CBrushShadowLayer *> apbsl;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bsmRead.bsm_lhLayers, itbsl) {
    apbsl.push_back(&*itbsl);
  }
  ASSERT_EQ(apbsl.size(), 2u);
  CBrushShadowLayer &bslMasked = *apbsl[0], &bslLit = *apbsl[1];
  EXPECT_EQ(bslMasked.bsl_slSizeInBits, 5);
  ASSERT_NE(bslMasked.bsl_pubLayer, nullptr);
  EXPECT_EQ(bslMasked.bsl_pubLayer[0], 0x15);
  EXPECT_EQ(bslMasked.bsl_iMinU, 3);
  EXPECT_EQ(bslMasked.bsl_iSizeV, 2);
  EXPECT_EQ(bslMasked.bsl_plsLightSource, nullptr);
  EXPECT_EQ(bslMasked.bsl_colLastAnim, 0x12345678UL);
  EXPECT_EQ(bslLit.bsl_ulFlags, BSLF_CALCULATED | BSLF_RECTANGLE | BSLF_ALLLIGHT);
  // the layer without a mask waits in the world's queue
  EXPECT_TRUE(bsmRead.bsm_lnInQueue.IsLinked());
}

// What each damaged or old form reads as: the message it throws, or what its layer keeps.
TEST_F(BrushShadowMapTest, DamagedAndOldFormsAreCheckedOnReading)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  const SLONG slW = 8192, slLevel = 9;
  const struct {
    const char *strCase;
    std::function<void(HandStream &)> fnWrite;
    const char *strError;
    BOOL bMaskKept;
    BOOL bQueued;
  } aCases[] = {
    {"width not a power of two", [](HandStream &hs) { hs.ID("LSHM")({0, 9, 0, 0, 3000, 8192}); }, "Invalid shadow map size.", FALSE, FALSE},
    {"level 31", [](HandStream &hs) { hs.ID("LSHM")({0, 31, 0, 0, 8192, 8192}); }, "Invalid shadow map size.", FALSE, FALSE},
    {"level beyond the size", [](HandStream &hs) { hs.ID("LSHM")({0, 14, 0, 0, 8192, 8192}); }, "Invalid shadow map size.", FALSE, FALSE},
    {"old form of another size", [](HandStream &hs) { hs.ID("CTSM")({21}); }, "Invalid shadow cluster map file.", FALSE, FALSE},
    {"old texels past the end", [](HandStream &hs) { hs.ID("CTSM")({20, 4, 0, 0, 0, 512, 512, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).ID("SMSI")({0x7ffffffe}); }, "Invalid shadow cluster map file.", FALSE, FALSE},
    {"old texels of negative size", [](HandStream &hs) { hs.ID("CTSM")({20, 4, 0, 0, 0, 512, 512, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).ID("SMSI")({-1}); }, "Invalid shadow cluster map file.", FALSE, FALSE},
    {"mask fits", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHAL")({1, 16, 16, 1, 1, 5}).Byte(0x15)({3, 4, 2, 2}); }, "", TRUE, FALSE},
    {"rectangle before the map", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHAL")({1, 16, 16, 1, 1, 5}).Byte(0x15)({-1, 4, 2, 2}); }, "", FALSE, TRUE},
    {"rectangle past the map", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHAL")({1, 16, 16, 1, 1, 5}).Byte(0x15)({15, 4, 2, 2}); }, "", FALSE, TRUE},
    {"bits not of the chain", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHAL")({1, 16, 16, 1, 1, 4}).Byte(0x15)({3, 4, 2, 2}); }, "", FALSE, TRUE},
    {"older layers", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHLA")({16, 16, 1, 1, 4, 0x15, 3, 4, 2, 2}); }, "", FALSE, TRUE},
    {"oldest layers fit", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHLY")({1, 3, 1}).Byte(0x15)({3, 4, 2, 2}); }, "", TRUE, FALSE},
    {"oldest layers past the map", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHLY")({1, 3, 1}).Byte(0x15)({15, 4, 2, 2}); }, "", FALSE, TRUE},
    {"oldest layers short", [&](HandStream &hs) { hs.ID("LSHM")({0, slLevel, 0, 0, slW, slW}).ID("SHLY")({1, 3, 0, 3, 4, 2, 2}); }, "", FALSE, TRUE},
  };
  for (const auto &c : aCases) {
    CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
    bsm.DiscardAllLayers();
    if (bsm.bsm_lnInQueue.IsLinked()) {
      bsm.bsm_lnInQueue.Remove();
    }
    bsm.sm_slPolygonSizeU = 16;
    HandStream hs;
    c.fnWrite(hs);
    EXPECT_EQ(streamtest::Thrown([&] { bsm.Read_t(hs.ForReading()); }), c.strError) << c.strCase;
    if (strcmp(c.strError, "") != 0) {
      if (strncmp(c.strError, "Invalid shadow map", 18) == 0) {
        EXPECT_EQ(bsm.sm_slPolygonSizeU, -1) << c.strCase;
      }
      continue;
    }
    ASSERT_EQ(bsm.bsm_lhLayers.Count(), 1) << c.strCase;
    CBrushShadowLayer &bsl = *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(bsm.bsm_lhLayers);
    EXPECT_EQ(bsl.bsl_pubLayer != NULL, c.bMaskKept != 0) << c.strCase;
    EXPECT_EQ((bsl.bsl_ulFlags & BSLF_CALCULATED) != 0, c.bMaskKept != 0) << c.strCase;
    EXPECT_EQ(bsm.bsm_lnInQueue.IsLinked(), c.bQueued) << c.strCase;
  }
}

// A map stored without its polygon's size is sized again from the polygon as the world loads; a
// mask that fitted the stored map but not the polygon's smaller one is made again.
TEST_F(BrushShadowMapTest, AMaskOutsideTheMapThePolygonGivesIsMadeAgain)
{
  CBrushPolygon &bpo = Floor(1024, 1024);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  ReadOneLayer(bsm);
  ASSERT_EQ(bsm.bsm_lhLayers.Count(), 1);
  CBrushShadowLayer &bsl = *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(bsm.bsm_lhLayers);
  ASSERT_NE(bsl.bsl_pubLayer, nullptr);
  bpo.InitializeShadowMap();
  EXPECT_LT(bsm.sm_slWidth >> bsm.sm_iFirstMipLevel, 12);
  EXPECT_EQ(bsl.bsl_pubLayer, nullptr);
  EXPECT_EQ(bsl.bsl_ulFlags & BSLF_CALCULATED, 0u);
}

// A world state of the old form removes no layer that no light claimed: such a layer reaches the
// renderer's checks of the map, which pass over it.
TEST_F(BrushShadowMapTest, ALayerNoLightClaimedIsPassedOver)
{
  CBrushPolygon &bpo = Floor(1024, 1024);
  CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
  ReadOneLayer(bsm);
  ASSERT_EQ(bsm.bsm_lhLayers.Count(), 1);
  CBrushShadowLayer &bsl = *LISTITER(CBrushShadowLayer, bsl_lnInShadowMap)(bsm.bsm_lhLayers);
  ASSERT_EQ(bsl.bsl_plsLightSource, nullptr);

  EXPECT_FALSE(bsm.HasDynamicLayers());
  ULONG ulCached = 0;
  bsm.sm_pulCachedShadowMap = &ulCached;
  bsm.sm_ulFlags |= SMF_ANIMATEDLAYERS;
  bsm.CheckLayersUpToDate();
  EXPECT_EQ(bsm.sm_pulCachedShadowMap, &ulCached);
  bsm.sm_pulCachedShadowMap = NULL;
  bsm.sm_ulFlags &= ~SMF_ANIMATEDLAYERS;

  bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
  bpo.bpo_pbscSector->bsc_colAmbient = 0x20202000UL;
  const INDEX iForceFlats = shd_iForceFlats;
  shd_iForceFlats = 2;
  COLOR colFlat = 0;
  EXPECT_TRUE(bsm.IsShadowFlat(colFlat));
  EXPECT_EQ(colFlat, 0x20202000UL + 0x42424200UL);
  shd_iForceFlats = iForceFlats;
}

// A map that starts with neither form cannot be skipped: the program ends with the message.
TEST_F(BrushShadowMapTest, AWrongHeaderEndsTheProgram)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  HandStream hs;
  hs.ID("XXXX")({0, 9, 0, 0, 8192, 8192});
  CTStream *pstrm = hs.ForReading();
  EXPECT_EXIT(bpo.bpo_smShadowMap.Read_t(pstrm), ::testing::ExitedWithCode(1),
              "FatalError:\nError loading shadow map! Wrong header chunk\\.");
}

// The old form is skipped whole and leaves the map to be sized again.
TEST_F(BrushShadowMapTest, OldFormIsSkipped)
{
  CBrushPolygon &bpo = Floor(8192, 8192);
  HandStream hs;
  hs.ID("CTSM")({20, 4, 0, 0, 0, 512, 512, 1, 0});
  hs({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  hs.ID("SMSI")({3});
  hs.Byte(1).Byte(2).Byte(3).ID("NEXT");
  CTStream *pstrm = hs.ForReading();
  bpo.bpo_smShadowMap.Read_t(pstrm);
  EXPECT_EQ(pstrm->PeekID_t(), CChunkID("NEXT"));
  EXPECT_EQ(bpo.bpo_smShadowMap.sm_slPolygonSizeU, -1);
  EXPECT_TRUE(bpo.bpo_smShadowMap.bsm_lhLayers.IsEmpty());
}

}  // namespace
