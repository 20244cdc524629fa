// The brush data model: mips, defaults, assignment, memory accounting and shading records.

#include "RoomTestSupport.h"

#include <Engine/Entities/ShadingInfo.h>

#include <cstring>

namespace {

// Exercises the brush data classes through small unit boxes that roomtest attaches to new
// entities, and through objects built alone on the stack. Each test gets its own m_wo, and SetUp
// starts the entity parts before any entity is made in it. The checks read public fields directly
// after one operation, so they pin exact defaults, byte counts and pointer identities as well as
// method results.
class BrushTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;
};

// Bit patterns are compared instead of values, so a bound that is off by rounding or has the wrong
// sign shows up.
ULONG Bits(FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

TEST_F(BrushTest, MipsByIndexAndByDistance)
{
  CBrush3D *pbr = roomtest::AttachBrush(roomtest::NewEntity(m_wo));
  pbr->GetFirstMip()->bm_fMaxDistance = 10.0f;
  for (FLOAT fDistance : {20.0f, 1e6f}) {
    CBrushMip *pbm = new CBrushMip;
    // The list link doesn't set the owner, so the back pointer is filled in by hand.
    pbm->bm_pbrBrush = pbr;
    pbm->bm_fMaxDistance = fDistance;
    pbr->br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
  }
  CBrushMip *apbm[3] = {pbr->GetBrushMipByIndex(1), pbr->GetBrushMipByIndex(2), pbr->GetBrushMipByIndex(3)};
  EXPECT_EQ(apbm[0], pbr->GetFirstMip());
  EXPECT_EQ(apbm[2], pbr->GetLastMip());
  EXPECT_EQ(apbm[1]->GetMipIndex(), 2);
  EXPECT_EQ(apbm[1]->GetNext(), apbm[2]);
  EXPECT_EQ(apbm[0]->GetPrev(), nullptr);
  EXPECT_EQ(pbr->GetBrushMipByIndex(0), nullptr);
  EXPECT_EQ(pbr->GetBrushMipByIndex(4), nullptr);

  // The first mip whose limit is not below the distance wins. The limit itself still belongs to
  // the mip: 10 gives mip 1, 10.5 gives mip 2. Past the last limit, as with 2e6 against 1e6, there
  // is no mip at all.
  const struct {
    FLOAT fDistance;
    INDEX iMip;                                          // 0: none
  } acases[] = {{5.0f, 1}, {10.0f, 1}, {10.5f, 2}, {20.0f, 2}, {1e6f, 3}, {2e6f, 0}};
  for (const auto &c : acases) {
    EXPECT_EQ(pbr->GetBrushMipByDistance(c.fDistance), c.iMip == 0 ? nullptr : apbm[c.iMip - 1]) << c.fDistance;
  }
}

TEST_F(BrushTest, Defaults)
{
  CBrushMip bm;
  EXPECT_EQ(bm.bm_fMaxDistance, 1e6f);
  EXPECT_EQ(bm.GetMipIndex(), 1);
  // This pattern and the next differ only in the sign bit. The minimum is thus a huge positive
  // number and the maximum its negative, which makes the box empty until a point is added.
  EXPECT_EQ(Bits(bm.bm_boxBoundingBox.Min()(1)), 0x7F61B1E6u);
  EXPECT_EQ(Bits(bm.bm_boxRelative.Max()(3)), 0xFF61B1E6u);

  CBrushSector bsc;
  EXPECT_NE(bsc.bsc_pbspBSPTree, nullptr);
  EXPECT_TRUE(bsc.bsc_boxBoundingBox.IsEmpty());
  // ORing the four words gives zero only if each of them is zero.
  EXPECT_EQ(bsc.bsc_ulFlags | bsc.bsc_ulFlags2 | bsc.bsc_ulFlags3 | bsc.bsc_ulTempFlags, 0u);

  CBrushPolygon bpo;
  EXPECT_TRUE(bpo.bpo_boxBoundingBox.IsEmpty());
  EXPECT_EQ(bpo.bpo_ulFlags, 0u);
  const UBYTE aubZero[8] = {};
  EXPECT_EQ(memcmp(&bpo.bpo_bppProperties, aubZero, 8), 0);
  EXPECT_EQ(bpo.bpo_smShadowMap.sm_slPolygonSizeU, -1);
  for (CBrushPolygonTexture &bpt : bpo.bpo_abptTextures) {
    // Four bytes are packed into one number, so a single check covers them: 0x40000 means flags 4,
    // with scroll, blend and reserved 0.
    EXPECT_EQ(bpt.bpt_ubScroll + bpt.bpt_ubBlend * 0x100 + bpt.bpt_ubFlags * 0x10000 + bpt.bpt_ubReserved * 0x1000000, 0x40000);
    EXPECT_EQ(bpt.bpt_colColor, 0xFFFFFFFFu);
    EXPECT_EQ(bpt.bpt_mdMapping.md_fUFromS, 1.0f);
    EXPECT_EQ(bpt.bpt_mdMapping.md_fVFromT, 1.0f);
    EXPECT_EQ(bpt.bpt_toTexture.GetData(), nullptr);
    EXPECT_STREQ(bpt.bpt_toTexture.GetName().str_String, "");
  }
  EXPECT_EQ(CBrush3D().GetBrushType(), 1);
}

// Assignment is how the polygon arrays grow and copy: everything but the texture objects, the
// portal links and the shading records, with the pointers unchanged.
TEST_F(BrushTest, PolygonAssignmentLeavesTexturesAndLinks)
{
  CBrushSector &bsc = roomtest::AddBox(roomtest::AttachBrush(roomtest::NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushPolygon &bpoSource = bsc.bsc_abpoPolygons[2];
  bpoSource.bpo_ulFlags = 0x12345678;
  bpoSource.bpo_abptTextures[1].bpt_mdMapping.md_fUShift = 3.0f;
  bpoSource.bpo_abptTextures[1].bpt_ubBlend = 7;
  bpoSource.bpo_bppProperties.bpp_ubSurfaceType = 9;
  bpoSource.bpo_smShadowMap.sm_slWidth = 64;
  // The source needs a real link here, otherwise the empty list expected after the assignment
  // would prove nothing.
  AddRelationPair(bpoSource.bpo_rsOtherSideSectors, bsc.bsc_rdOtherSidePortals);

  CBrushPolygon bpo;
  bpo = bpoSource;
  EXPECT_EQ(bpo.bpo_ulFlags, 0x12345678u);
  EXPECT_EQ(bpo.bpo_pbplPlane, bpoSource.bpo_pbplPlane);
  EXPECT_EQ(bpo.bpo_pbscSector, &bsc);
  ASSERT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
  EXPECT_EQ(bpo.bpo_abpePolygonEdges[3].bpe_pbedEdge, bpoSource.bpo_abpePolygonEdges[3].bpe_pbedEdge);
  // A face with four corners is cut into two triangles of three indices each.
  EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), 6);
  EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_mdMapping.md_fUShift, 3.0f);
  EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_ubBlend, 7);
  EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubSurfaceType, 9);
  EXPECT_EQ(bpo.bpo_smShadowMap.sm_slWidth, 64);
  EXPECT_TRUE(bpo.bpo_rsOtherSideSectors.IsEmpty());
  // a polygon assigned to itself keeps its arrays
  bpo = *&bpo;
  EXPECT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
}

TEST_F(BrushTest, UsedMemoryCountsLinksNamesAndArrays)
{
  CBrushSector &bsc = roomtest::AddBox(roomtest::AttachBrush(roomtest::NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[0];
  const SLONG slSector = bsc.GetUsedMemory(), slPolygon = bpo.GetUsedMemory();
  EXPECT_EQ(slPolygon, SLONG(sizeof(CBrushPolygon) + 4 * sizeof(CBrushPolygonEdge) + 4 * sizeof(CBrushVertex *) + 6 * sizeof(INDEX)));
  EXPECT_EQ(slSector, SLONG(sizeof(CBrushSector)));

  bsc.bsc_strName = CTString("Hall");
  AddRelationPair(bpo.bpo_rsOtherSideSectors, bsc.bsc_rdOtherSidePortals);
  // The name adds its 4 characters, and the portal link is charged to the sector. The polygon's
  // side of the same relation is charged a CListHead instead.
  EXPECT_EQ(bsc.GetUsedMemory(), slSector + 4 + SLONG(sizeof(CRelationLnk)));
  EXPECT_EQ(bpo.GetUsedMemory(), slPolygon + SLONG(sizeof(CListHead)));
}

TEST_F(BrushTest, RenderVerticesAreAligned)
{
  CBrushSector &bsc = roomtest::AddBox(roomtest::AttachBrush(roomtest::NewEntity(m_wo)), FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 3));
  ASSERT_EQ(bsc.bsc_avRenderVertices.Count(), 8);
  EXPECT_EQ((size_t)&bsc.bsc_avRenderVertices[0] % 32, 0u);
  EXPECT_EQ(bsc.bsc_abvxVertices[7].bvx_pvRender, &bsc.bsc_avRenderVertices[7]);
  // The three sides have different lengths, so swapped axes would be noticed.
  EXPECT_EQ(bsc.bsc_avRenderVertices[7], FLOAT3D(1, 2, 3));
}

// Models lit from a polygon look for their light again when the polygon is cleared.
TEST_F(BrushTest, ClearingAPolygonDetachesItsShadingRecords)
{
  CBrushPolygon bpo;
  CEntity *apen[2] = {roomtest::NewEntity(m_wo), roomtest::NewEntity(m_wo)};
  CShadingInfo asi[2];
  for (INDEX i = 0; i < 2; i++) {
    // The flag is set first, so that finding it clear later can only come from Clear.
    apen[i]->en_ulFlags |= ENF_SHADINGVALID;
    asi[i].shi_penEntity = apen[i];
    asi[i].shi_pbpoPolygon = &bpo;
    bpo.bpo_lhShadingInfos.AddTail(asi[i].shi_lnInShadingList);
  }
  bpo.Clear();
  EXPECT_TRUE(bpo.bpo_lhShadingInfos.IsEmpty());
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_FALSE(apen[i]->en_ulFlags & ENF_SHADINGVALID);
    EXPECT_EQ(asi[i].shi_pbpoPolygon, nullptr);
    EXPECT_FALSE(asi[i].shi_lnInShadingList.IsLinked());
  }
}

}  // namespace
