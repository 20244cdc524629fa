// Brush mip editing: mips added, deleted and spaced, and portals leading out of their mip
// turned back into walls.

#include "RoomTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Graphics/Texture.h>

#include <string>

#include <vector>

namespace {

using roomtest::AddBox;
using roomtest::AttachBrush;
using roomtest::NewEntity;

// Builds brushes whose mips have chosen distances, runs one editing operation and looks at the mip
// list, sectors, edges or portal flags it leaves. Brush makes the starting state and Distances
// reads the list back, checking each mip's owner on the way. Mips are kept nearest first, and the
// expected lists show how an edit pushes the later distances outward. The conversion tests also go
// through CSG, where sectors are rebuilt, so they fetch results from the mip again instead of
// using earlier references.
class MipEditingTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;

  // A brush whose mips have the given distances.
  CBrush3D *Brush(const std::vector<FLOAT> &afDistances, BOOL bZoning = FALSE)
  {
    // The attached brush already has its first mip, so new ones are made only from the second
    // distance on. The list must hold at least one distance.
    CBrush3D *pbr = AttachBrush(NewEntity(m_wo), FALSE, bZoning);
    pbr->GetFirstMip()->bm_fMaxDistance = afDistances[0];
    for (size_t i = 1; i < afDistances.size(); i++) {
      CBrushMip *pbm = new CBrushMip;
      pbm->bm_pbrBrush = pbr;
      pbm->bm_fMaxDistance = afDistances[i];
      pbr->br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
    }
    return pbr;
  }
};

std::vector<FLOAT> Distances(CBrush3D *pbr)
{
  std::vector<FLOAT> af;
  FOREACHINLIST(CBrushMip, bm_lnInBrush, pbr->br_lhBrushMips, itbm) {
    af.push_back(itbm->bm_fMaxDistance);
    EXPECT_EQ(itbm->bm_pbrBrush, pbr);
  }
  return af;
}

// A new mip before the first gets half its distance (10 gives 5), and one between two others gets
// their middle (10 and 20 give 15). Adding after a mip, setting a distance or spreading makes each
// further mip twice the one before: setting 8 on the first of three gives 8, 16, 32. Deleting
// leaves the other distances alone.
TEST_F(MipEditingTest, DistancesKeepGrowingAlongTheMips)
{
  const struct {
    const char *strName;
    std::vector<FLOAT> afBefore;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*pEdit)(CBrush3D *pbr);
    std::vector<FLOAT> afAfter;
  } acases[] = {
    {"a mip after the first", {10, 20}, [](CBrush3D *pbr) { pbr->NewBrushMipAfter(pbr->GetFirstMip(), FALSE); }, {10, 20, 40}},
    {"a mip before the first", {10, 20}, [](CBrush3D *pbr) { pbr->NewBrushMipBefore(pbr->GetFirstMip(), FALSE); }, {5, 10, 20}},
    {"a mip before the second", {10, 20}, [](CBrush3D *pbr) { pbr->NewBrushMipBefore(pbr->GetLastMip(), FALSE); }, {10, 15, 20}},
    {"a mip after the last", {10, 20}, [](CBrush3D *pbr) { pbr->NewBrushMipAfter(pbr->GetLastMip(), FALSE); }, {10, 20, 40}},
    {"the first of three set", {10, 20, 30}, [](CBrush3D *pbr) { pbr->GetFirstMip()->SetMipDistance(8); }, {8, 16, 32}},
    {"spread from the second", {1, 3, 4, 5}, [](CBrush3D *pbr) { pbr->GetBrushMipByIndex(2)->SpreadFurtherMips(); }, {1, 3, 6, 12}},
    {"the middle one deleted", {10, 20, 30}, [](CBrush3D *pbr) { pbr->DeleteBrushMip(pbr->GetBrushMipByIndex(2)); }, {10, 30}},
    {"the only one kept", {10}, [](CBrush3D *pbr) { pbr->DeleteBrushMip(pbr->GetFirstMip()); }, {10}},
  };
  for (const auto &c : acases) {
    CBrush3D *pbr = Brush(c.afBefore);
    c.pEdit(pbr);
    EXPECT_EQ(Distances(pbr), c.afAfter) << c.strName;
  }
}

TEST_F(MipEditingTest, ANewMipIsEmptyAndADeletedOneTakesItsSectors)
{
  CBrush3D *pbr = Brush({10, 20});
  // The box goes into the mip that is first at this moment. After the insertion below, that mip is
  // number 2.
  AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  CBrushMip *pbmNew = pbr->NewBrushMipBefore(pbr->GetFirstMip(), FALSE);
  EXPECT_EQ(pbr->GetFirstMip(), pbmNew);
  EXPECT_EQ(pbmNew->bm_abscSectors.Count(), 0);
  EXPECT_EQ(pbr->GetBrushMipByIndex(2)->bm_abscSectors.Count(), 1);
  pbr->DeleteBrushMip(pbr->GetBrushMipByIndex(2));
  EXPECT_EQ(pbr->br_lhBrushMips.Count(), 2);
  EXPECT_EQ(pbr->GetFirstMip(), pbmNew);
}

TEST_F(MipEditingTest, ANewMipMayStartAsACopy)
{
  CBrush3D *pbr = Brush({10});
  AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
  // The order matters for the distances: the copy behind the mip of 10 gets 20, then the copy in
  // front of it gets 5.
  CBrushMip *pbmAfter = pbr->NewBrushMipAfter(pbr->GetFirstMip(), TRUE);
  CBrushMip *pbmBefore = pbr->NewBrushMipBefore(pbr->GetFirstMip(), TRUE);
  EXPECT_EQ(Distances(pbr), std::vector<FLOAT>({5, 10, 20}));
  for (CBrushMip *pbm : {pbmAfter, pbmBefore}) {
    ASSERT_EQ(pbm->bm_abscSectors.Count(), 2);
    EXPECT_EQ(pbm->bm_abscSectors[1].bsc_abpoPolygons.Count(), 6);
    // A copied sector must point at its new mip, not at the one it was copied from.
    EXPECT_EQ(pbm->bm_abscSectors[1].bsc_pbmBrushMip, pbm);
  }
}

// The old edges of a triangulated face are left over; a round through CSG drops them and
// lets the triangles share their edges with the walls again.
TEST_F(MipEditingTest, ReoptimizingDropsUnusedEdges)
{
  CBrush3D *pbr = Brush({10});
  CBrushSector &bsc = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  bsc.bsc_strName = "Hall";
  bsc.TriangularizePolygon(&bsc.bsc_abpoPolygons[2]);
  // The box has 12 edges, and the two triangles bring three of their own each: 12 + 6 = 18.
  ASSERT_EQ(bsc.bsc_abedEdges.Count(), 18);
  CBrushMip *pbm = pbr->GetFirstMip();
  pbm->Reoptimize();
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
  CBrushSector &bscNew = pbm->bm_abscSectors[0];
  EXPECT_EQ(bscNew.bsc_abpoPolygons.Count(), 7);
  // The 12 edges of the box and one diagonal shared by both triangles. With 8 vertices and 5 + 2 =
  // 7 polygons this is a closed solid again: 8 - 13 + 7 = 2.
  EXPECT_EQ(bscNew.bsc_abedEdges.Count(), 13);
  EXPECT_EQ(bscNew.bsc_abvxVertices.Count(), 8);
  EXPECT_STREQ(bscNew.bsc_strName.str_String, "Hall");
  EXPECT_DOUBLE_EQ(bscNew.CalculateVolume(), -1.0);
}

// A texture that cannot be bound again stops the conversion back from CSG: the operation says
// nothing (entity copying runs in play, where a box would stop the game) and the mip keeps the
// sectors added before the failure.
TEST_F(MipEditingTest, AFailedConversionIsSilentAndKeepsWhatWasAdded)
{
  const struct {
    const char *strName;
    // the mip edited; the bad sector's texture is let go wherever the sector remains
    CBrushMip *(*pEdit)(CWorld &wo, CBrush3D *pbr, CBrushSector &bscBad);
  } acases[] = {
    {"re-optimising", [](CWorld &, CBrush3D *pbr, CBrushSector &) {
       pbr->GetFirstMip()->Reoptimize();
       return pbr->GetFirstMip();
     }},
    {"copying", [](CWorld &wo, CBrush3D *pbr, CBrushSector &bscBad) {
       CBrush3D *pbrCopy = AttachBrush(NewEntity(wo), FALSE, FALSE);
       pbrCopy->GetFirstMip()->Copy(*pbr->GetFirstMip(), 1.0f, FALSE);
       // Here the source brush still has the bad sector. Its texture is let go because tdGone is a
       // local of the test and is destroyed before the world that owns the brush.
       bscBad.bsc_abpoPolygons[0].bpo_abptTextures[0].bpt_toTexture.SetData(NULL);
       return pbrCopy->GetFirstMip();
     }},
  };
  // a texture of no file: its name cannot be bound again
  CTextureData tdGone;
  tdGone.ser_FileName = CTString("Textures/Gone.tex");
  for (const auto &c : acases) {
    SCOPED_TRACE(c.strName);
    CBrush3D *pbr = Brush({10});
    AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
    // The bad sector is added second, so a good one has been converted before the failure.
    CBrushSector &bscBad = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
    bscBad.bsc_abpoPolygons[0].bpo_abptTextures[0].bpt_toTexture.SetData(&tdGone);
    streamtest::CaptureConsole();
    con_bNoWarnings = 1;
    CBrushMip *pbm = c.pEdit(m_wo, pbr, bscBad);
    const std::string strConsole = con_strCapture.str_String;
    // Both switches go back before the checks, since a failing ASSERT_GE leaves the test at once
    // and would carry them into later tests.
    con_bCapture = 0;
    con_bNoWarnings = 0;
    EXPECT_EQ(strConsole, "");
    ASSERT_GE(pbm->bm_abscSectors.Count(), 1);
    EXPECT_EQ(pbm->bm_abscSectors[0].bsc_abpoPolygons.Count(), 6);
  }
}

// A portal polygon linked into the given sectors.
CBrushPolygon &Portal(CBrushSector &bsc, INDEX iPolygon, std::vector<CBrushSector *> apbscBehind)
{
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
  bpo.bpo_ulFlags |= roomtest::ulPortalFlags | BPOF_TRANSLUCENT;
  // This blend and the shadow blend below get values other than those of a wall, 0 and 1, so that
  // a reset can be seen.
  bpo.bpo_abptTextures[0].bpt_ubBlend = 2;
  bpo.bpo_bppProperties.bpp_ubShadowBlend = 3;
  for (CBrushSector *pbsc : apbscBehind) {
    AddRelationPair(bpo.bpo_rsOtherSideSectors, pbsc->bsc_rdOtherSidePortals);
  }
  return bpo;
}

TEST_F(MipEditingTest, PortalsLeadingOutOfTheirMipBecomeWalls)
{
  for (BOOL bClearPortalFlags : {TRUE, FALSE}) {
    CBrush3D *pbr = Brush({10, 20}, TRUE);
    CBrushMip *pbm1 = pbr->GetFirstMip(), *pbm2 = pbr->GetLastMip();
    CBrushSector &bscA = AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
    CBrushSector &bscB = AddBox(pbr, FLOAT3D(1, 0, 0), FLOAT3D(2, 1, 1));
    CBrushSector &bscOtherMip = *pbm2->bm_abscSectors.New(1);
    // This sector is made directly in the array, not by AddBox, so its mip has to be set here for
    // the portals into it to count as leading elsewhere.
    bscOtherMip.bsc_pbmBrushMip = pbm2;
    CBrushPolygon &bpoIntoOtherMip = Portal(bscA, 0, {&bscOtherMip});
    CBrushPolygon &bpoAlsoIntoOwnMip = Portal(bscA, 1, {&bscOtherMip, &bscB});
    CBrushPolygon &bpoNowhere = Portal(bscB, 0, {});
    m_wo.wo_bPortalLinksUpToDate = TRUE;

    pbm1->RemoveDummyPortals(bClearPortalFlags);

    const ULONG ulKept = roomtest::ulPortalFlags | BPOF_TRANSLUCENT;
    // With TRUE every flag in ulPortalFlags goes and only translucency stays. With FALSE just
    // BPOF_PORTAL is removed and the other portal flags survive.
    const ULONG ulWall = bClearPortalFlags ? BPOF_TRANSLUCENT : ulKept & ~BPOF_PORTAL;
    for (CBrushPolygon *pbpo : {&bpoIntoOtherMip, &bpoNowhere}) {
      EXPECT_EQ(pbpo->bpo_ulFlags, ulWall) << bClearPortalFlags;
      EXPECT_EQ(pbpo->bpo_abptTextures[0].bpt_ubBlend, 0);
      EXPECT_EQ(pbpo->bpo_bppProperties.bpp_ubShadowBlend, 1);
      EXPECT_TRUE(pbpo->bpo_rsOtherSideSectors.IsEmpty());
    }
    // One link into the polygon's own mip is enough to keep it a portal, and its link into the
    // other mip stays too.
    EXPECT_EQ(bpoAlsoIntoOwnMip.bpo_ulFlags, ulKept);
    EXPECT_EQ(bpoAlsoIntoOwnMip.bpo_rsOtherSideSectors.Count(), 2);
    EXPECT_EQ(bpoAlsoIntoOwnMip.bpo_abptTextures[0].bpt_ubBlend, 2);
    EXPECT_FALSE(m_wo.wo_bPortalLinksUpToDate);
    // a mip without such portals leaves the links' state alone
    m_wo.wo_bPortalLinksUpToDate = TRUE;
    // The second run finds only the portal that was kept, so there is nothing to convert.
    pbm1->RemoveDummyPortals(bClearPortalFlags);
    EXPECT_TRUE(m_wo.wo_bPortalLinksUpToDate);
  }
}

}  // namespace
