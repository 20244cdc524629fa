// Brush sectors to CSG objects and back, brush and mip copies, and the sector selections of
// the CSG commands.

#include "RoomTestSupport.h"

#include <Engine/Math/Object3D.h>
#include <Engine/World/WorldEditingProfile.h>

#include <algorithm>
#include <vector>

namespace {

// Checks that brush sectors survive conversion to CObject3D and back, and that copying, adding,
// selecting and deleting sectors give the expected result. Tests build boxes in brushes of a world
// owned by the fixture, pass them through ToObject3D and FromObject3D_t, and compare the outcome
// with the source. Polygons may come back in another order, so tests that look at single polygons
// recognise them by a colour given beforehand. A selection must be filled before ToObject3D, which
// takes the sectors to convert from it.
class BrushCSGTest : public ::testing::Test {
protected:
  // gtest calls this after the fixture is constructed, so m_wo already exists when the entity
  // parts start.
  void SetUp() override { enttest::StartEntityParts(); }
  // Each call makes a separate entity in m_wo, so source and target brushes of a round trip never
  // share a mip.
  CBrush3D *NewBrush(void) { return roomtest::AttachBrush(roomtest::NewEntity(m_wo)); }
  // gtest builds a new fixture object for each test, so no brush of one test is seen by the next.
  CWorld m_wo;
};

// Every sector of the mip, converted and put back into a new brush's mip.
CBrushMip *RoundTrip(CBrushMip &bm, CBrush3D &brTarget)
{
  CSelection<CBrushSector, BSCF_SELECTEDFORCSG> selbsc;
  bm.SelectAllSectors(selbsc);
  CObject3D ob;
  // Only the selected sectors are passed on; selecting all of them beforehand is what makes the
  // trip cover the whole mip.
  bm.ToObject3D(ob, selbsc);
  brTarget.FromObject3D_t(ob);
  return brTarget.GetFirstMip();
}

// Sorting by x, then y, then z makes two sectors comparable even when their vertices are stored in
// a different order. The values are compared as exact doubles, with no tolerance.
std::vector<std::vector<DOUBLE>> SortedPositions(CBrushSector &bsc)
{
  std::vector<std::vector<DOUBLE>> av;
  for (INDEX i = 0; i < bsc.bsc_abvxVertices.Count(); i++) {
    const DOUBLE3D &v = bsc.bsc_abvxVertices[i].bvx_vdRelative;
    av.push_back({v(1), v(2), v(3)});
  }
  std::sort(av.begin(), av.end());
  return av;
}

TEST_F(BrushCSGTest, RoundTripKeepsGeometryAndAttributes)
{
  CBrush3D *pbr = NewBrush();
  CBrushSector &bsc = roomtest::AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(2, 3, 4));
  bsc.bsc_strName = "hall";
  bsc.bsc_colAmbient = 0x11223344;
  bsc.bsc_ulEditorValue = 77;
  // BSCF_SELECTED is set here only to show that it gets lost on the trip, while the hidden flag
  // and the fog value 5 must come back.
  bsc.bsc_ulFlags |= BSCF_SELECTED | BSCF_HIDDEN | (5 << BSCB_FOG);
  bsc.bsc_ulFlags2 = 0x100;
  bsc.bsc_ulFlags3 = 9;
  for (INDEX i = 0; i < 6; i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    // Polygon 2 alone is selected, yet all six copies are expected with the same flags, so
    // selection must not travel with a polygon.
    bpo.bpo_ulFlags = BPOF_HASREALVALUES | BPOF_STAIRS | (i == 2 ? BPOF_SELECTED : 0);
    // The index goes into the colour as a tag by which the copy is matched to its original; the
    // other values that contain i are then checked against that tag.
    bpo.bpo_colColor = 0x01020300 + i;
    bpo.bpo_colShadow = 0xABCDEF00 + i;
    bpo.bpo_bppProperties.bpp_ubSurfaceType = UBYTE(10 + i);
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 2;
    bpo.bpo_abptTextures[1].bpt_ubScroll = 3;
    bpo.bpo_abptTextures[2].bpt_colColor = 0x55667788;
    bpo.bpo_abptTextures[1].bpt_mdMapping.md_fUShift = 0.5f;
  }
  CBrush3D *pbrCopy = NewBrush();
  CBrushMip *pbmCopy = RoundTrip(*pbr->GetFirstMip(), *pbrCopy);
  ASSERT_EQ(pbmCopy->bm_abscSectors.Count(), 1);
  CBrushSector &bscCopy = pbmCopy->bm_abscSectors[0];
  EXPECT_EQ(bscCopy.bsc_abvxVertices.Count(), 8);
  EXPECT_EQ(bscCopy.bsc_abedEdges.Count(), 12);
  EXPECT_EQ(bscCopy.bsc_abplPlanes.Count(), 6);
  ASSERT_EQ(bscCopy.bsc_abpoPolygons.Count(), 6);
  EXPECT_EQ(SortedPositions(bscCopy), SortedPositions(bsc));
  EXPECT_STREQ(bscCopy.bsc_strName.str_String, "hall");
  EXPECT_EQ(bscCopy.bsc_colAmbient, 0x11223344UL);
  EXPECT_EQ(bscCopy.bsc_ulEditorValue, 77UL);
  // The open flag is masked out here and checked on its own below, so a failure tells which of the
  // two went wrong.
  EXPECT_EQ(bscCopy.bsc_ulFlags & ~BSCF_OPENSECTOR, BSCF_HIDDEN | (5 << BSCB_FOG));
  EXPECT_EQ(bscCopy.bsc_ulFlags2, 0x100UL);
  EXPECT_EQ(bscCopy.bsc_ulFlags3, 9UL);
  EXPECT_FALSE(bscCopy.bsc_ulFlags & BSCF_OPENSECTOR);
  for (INDEX i = 0; i < 6; i++) {
    CBrushPolygon &bpo = bscCopy.bsc_abpoPolygons[i];
    // Recovers the original index from the colour: 0x01020304 gives 4. A colour that was not
    // carried over falls outside 0 to 5 and stops the test before it is used as an index.
    const INDEX iOld = bpo.bpo_colColor - 0x01020300;
    ASSERT_TRUE(iOld >= 0 && iOld < 6);
    EXPECT_EQ(bpo.bpo_ulFlags, BPOF_HASREALVALUES | BPOF_STAIRS);
    EXPECT_EQ(bpo.bpo_colShadow, 0xABCDEF00 + iOld);
    EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubSurfaceType, 10 + iOld);
    EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubShadowBlend, 2);
    EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_ubScroll, 3);
    EXPECT_EQ(bpo.bpo_abptTextures[2].bpt_colColor, 0x55667788UL);
    EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_mdMapping.md_fUShift, 0.5f);
    // The plane is looked up through iOld, because polygon i of the copy need not be polygon i of
    // the source.
    EXPECT_EQ(bpo.bpo_pbplPlane->bpl_pldRelative,
              bsc.bsc_abpoPolygons[iOld].bpo_pbplPlane->bpl_pldRelative);
    EXPECT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
  }
}

// What a brush polygon carries into CSG (bits 0, 1 and 10).
TEST_F(BrushCSGTest, PolygonFlagsIntoCSG)
{
  struct Case {
    ULONG ulFlags, ulInCSG;
  } acases[] = {
    {BPOF_PORTAL, 0x403}, {BPOF_WASPORTAL, 0x2}, {BPOF_PORTAL | BPOF_SELECTED, 0x401}, {BPOF_SELECTED, 0x0},
  };
  for (const Case &c : acases) {
    CBrush3D *pbr = NewBrush();
    roomtest::AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)).bsc_abpoPolygons[0].bpo_ulFlags = c.ulFlags;
    CObject3D ob;
    CSelection<CBrushSector, BSCF_SELECTED> selbsc;
    pbr->GetFirstMip()->SelectAllSectors(selbsc);
    pbr->GetFirstMip()->ToObject3D(ob, selbsc);
    // The mask keeps the three bits under test, so other flags set by the conversion do not
    // matter.
    EXPECT_EQ(ob.ob_aoscSectors[0].osc_aopoPolygons[0].opo_ulFlags & 0x403, c.ulInCSG) << std::hex << c.ulFlags;
  }
}

// A CSG polygon's flags on the way back, and again after another round trip: the look of a
// polygon that became or stopped being a portal, and the defaults of one without real values.
TEST_F(BrushCSGTest, PortalLookFollowsThePortalBit)
{
  const ULONG ulLook = BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE;
  struct Case {
    const char *strName;
    ULONG ulCSG;             // flags of the polygon in CSG
    ULONG ulBack;            // flags it comes back with
    UBYTE ubBlend0, ubShadowBlend, ubBlend1;
  } acases[] = {
    {"became a portal", BPOF_HASREALVALUES | BPOF_PORTAL, BPOF_HASREALVALUES | BPOF_PORTAL | ulLook, 2, 3, 7},
    {"stopped being a portal", BPOF_HASREALVALUES | BPOF_WASPORTAL | ulLook, BPOF_HASREALVALUES | BPOF_WASPORTAL, 0, 1, 7},
    {"stays a portal", BPOF_HASREALVALUES | BPOF_PORTAL | BPOF_WASPORTAL, BPOF_HASREALVALUES | BPOF_PORTAL | BPOF_WASPORTAL, 9, 7, 7},
    {"no real values", BPOF_STAIRS | 0x2 | BPOF_SELECTED, BPOF_HASREALVALUES | BPOF_STAIRS, 0, 1, 1},
  };
  for (const Case &c : acases) {
    CBrush3D *pbr = NewBrush();
    CBrushPolygon &bpo = roomtest::AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)).bsc_abpoPolygons[0];
    bpo.bpo_abptTextures[0].bpt_ubBlend = 9;
    bpo.bpo_abptTextures[1].bpt_ubBlend = 7;
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 7;
    bpo.bpo_colColor = 0x12345678;
    CObject3D ob;
    CSelection<CBrushSector, BSCF_SELECTED> selbsc;
    pbr->GetFirstMip()->SelectAllSectors(selbsc);
    pbr->GetFirstMip()->ToObject3D(ob, selbsc);
    selbsc.Clear();
    // Replaces the flags that ToObject3D has just written, so each case controls both portal bits
    // itself.
    ob.ob_aoscSectors[0].osc_aopoPolygons[0].opo_ulFlags = c.ulCSG;

    CBrushMip *pbm = NULL;
    // The first trip applies the case's flags; the second converts its result again and must
    // change nothing more. A polygon that became a portal now enters CSG with both bits set, so
    // its blends stay 2 and 3.
    for (INDEX iTrip = 0; iTrip < 2; iTrip++) {
      CBrush3D *pbrBack = NewBrush();
      if (iTrip == 0) {
        pbrBack->FromObject3D_t(ob);
        pbm = pbrBack->GetFirstMip();
      } else {
        pbm = RoundTrip(*pbm, *pbrBack);
      }
      CBrushPolygon *pbpoBack = NULL;
      for (INDEX i = 0; i < 6; i++) {
        if (pbm->bm_abscSectors[0].bsc_abpoPolygons[i].bpo_colColor == 0x12345678) {
          pbpoBack = &pbm->bm_abscSectors[0].bsc_abpoPolygons[i];
        }
      }
      ASSERT_NE(pbpoBack, (CBrushPolygon *)NULL);
      // bit 10 comes back as the CSG side had it: the second trip sets it from the portal bit
      const ULONG ulIgnored = iTrip == 0 ? 0 : BPOF_WASPORTAL;
      EXPECT_EQ(pbpoBack->bpo_ulFlags & ~ulIgnored, c.ulBack & ~ulIgnored) << c.strName << ", trip " << iTrip;
      EXPECT_EQ(pbpoBack->bpo_abptTextures[0].bpt_ubBlend, c.ubBlend0) << c.strName << ", trip " << iTrip;
      EXPECT_EQ(pbpoBack->bpo_abptTextures[1].bpt_ubBlend, c.ubBlend1) << c.strName << ", trip " << iTrip;
      EXPECT_EQ(pbpoBack->bpo_bppProperties.bpp_ubShadowBlend, c.ubShadowBlend) << c.strName << ", trip " << iTrip;
      // Tests the flags that went in, since the polygon that comes back has BPOF_HASREALVALUES in
      // every case.
      if (!(c.ulCSG & BPOF_HASREALVALUES)) {
        EXPECT_EQ(pbpoBack->bpo_colShadow, 0xFFFFFFFFUL);
        EXPECT_EQ(pbpoBack->bpo_abptTextures[2].bpt_ubFlags, 4);
        EXPECT_EQ(pbpoBack->bpo_abptTextures[2].bpt_colColor, 0xFFFFFFFFUL);
      }
    }
  }
}

TEST_F(BrushCSGTest, ObjectsThatVanishAddNoSector)
{
  // The profile is global and may already have counted in other tests, so only the difference is
  // checked.
  const INDEX ctOptimizedBefore = _pfWorldEditingProfile->GetCounterCount(0);
  CObject3D ob;
  CObjectSector &osc = *ob.ob_aoscSectors.New(1);
  CObjectMaterial &omt = *osc.osc_aomtMaterials.New(1);
  omt.omt_astrTextures[0] = "";
  const DOUBLE3D av[3] = {DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0), DOUBLE3D(0, 1, 0)};
  osc.CreatePolygon(3, av, omt, 0, FALSE);
  // Taking away the third edge leaves the triangle with an outline that does not close, which is
  // the object expected to vanish.
  osc.osc_aopoPolygons[0].opo_aopePolygonEdges.Delete(&osc.osc_aopoPolygons[0].opo_aopePolygonEdges[2]);
  CBrush3D *pbr = NewBrush();
  EXPECT_EQ(pbr->GetFirstMip()->AddFromObject3D_t(ob), (CBrushSector *)NULL);
  EXPECT_EQ(pbr->GetFirstMip()->bm_abscSectors.Count(), 0);
  EXPECT_EQ(_pfWorldEditingProfile->GetCounterCount(0), ctOptimizedBefore + 1);

  // a least detailed mip more, at its distance
  CObject3D obRoom;
  CSelection<CBrushSector, BSCF_SELECTED> selbsc;
  CBrush3D *pbrRoom = NewBrush();
  roomtest::AddBox(pbrRoom, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  pbrRoom->GetFirstMip()->SelectAllSectors(selbsc);
  pbrRoom->GetFirstMip()->ToObject3D(obRoom, selbsc);
  CBrushSector *pbsc = pbr->AddMipBrushFromObject3D_t(obRoom, 100.0f);
  ASSERT_NE(pbsc, (CBrushSector *)NULL);
  CBrushMip *pbmLast = pbr->GetLastMip();
  // The first mip stays in the brush although it has no sectors, so the new mip is found at index
  // 2.
  EXPECT_EQ(pbr->GetBrushMipByIndex(2), pbmLast);
  EXPECT_EQ(pbmLast->bm_fMaxDistance, 100.0f);
  EXPECT_EQ(pbsc->bsc_pbmBrushMip, pbmLast);
  EXPECT_EQ(pbmLast->bm_pbrBrush, pbr);
}

TEST_F(BrushCSGTest, MipCopyScalesAndMirrors)
{
  CBrush3D *pbr = NewBrush();
  CBrushSector &bsc = roomtest::AddBox(pbr, FLOAT3D(1, 2, 3), FLOAT3D(2, 4, 6));
  pbr->GetFirstMip()->bm_fMaxDistance = 50.0f;
  struct Case {
    FLOAT fStretch;
    BOOL bMirror;
  } acases[] = {{1.0f, FALSE}, {2.0f, TRUE}};
  for (const Case &c : acases) {
    CBrush3D *pbrCopy = NewBrush();
    pbrCopy->Copy(*pbr, c.fStretch, c.bMirror);
    CBrushMip *pbm = pbrCopy->GetFirstMip();
    EXPECT_EQ(pbm->bm_fMaxDistance, 50.0f);
    ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
    CBrushSector &bscCopy = pbm->bm_abscSectors[0];
    std::vector<std::vector<DOUBLE>> av = SortedPositions(bsc);
    for (auto &v : av) {
      // Mirroring negates x only. With stretch 2, the corner (2, 4, 6) becomes (-4, 8, 12).
      v = {v[0] * c.fStretch * (c.bMirror ? -1 : 1), v[1] * c.fStretch, v[2] * c.fStretch};
    }
    // Negating x reverses the order along that axis, so the expected positions have to be sorted
    // again.
    std::sort(av.begin(), av.end());
    EXPECT_EQ(SortedPositions(bscCopy), av) << c.fStretch;
    // still a room: the mirror turned the boundaries round with the planes
    EXPECT_FALSE(bscCopy.bsc_ulFlags & BSCF_OPENSECTOR) << c.fStretch;
    // The box measures 1 by 2 by 3, and a room's volume counts as negative: -6 unscaled, -48 at
    // stretch 2. The mirrored copy must keep the sign.
    EXPECT_NEAR(bscCopy.CalculateVolume(), -6.0 * c.fStretch * c.fStretch * c.fStretch, 1e-6);
  }
}

TEST_F(BrushCSGTest, SectorSelectionsAndDeletion)
{
  CBrush3D *pbr = NewBrush();
  CBrushMip *pbm = pbr->GetFirstMip();
  for (INDEX i = 0; i < 5; i++) {
    roomtest::AddBox(pbr, FLOAT3D(i * 10.0f, 0, 0), FLOAT3D(i * 10.0f + 1, 1, 1)).bsc_ulEditorValue = i;
  }
  // This sector spans all the others and is the one expected to be open; it also encloses the
  // range below, which is why it is selected there.
  roomtest::AddBox(pbr, FLOAT3D(-5, -5, -5), FLOAT3D(100, 5, 5), FALSE).bsc_ulEditorValue = 5;
  pbr->CalculateBoundingBoxes();

  // 0.2 beyond sector 1's maximum x is in range, 0.3 before sector 2's minimum is not
  CSelection<CBrushSector, BSCF_SELECTED> selbscRange;
  pbm->SelectSectorsInRange(selbscRange, FLOATaabbox3D(FLOAT3D(11.2f, 0, 0), FLOAT3D(19.7f, 1, 1)));
  ASSERT_EQ(selbscRange.Count(), 2);
  EXPECT_EQ(selbscRange[0].bsc_ulEditorValue, 1UL);
  EXPECT_EQ(selbscRange[1].bsc_ulEditorValue, 5UL);
  selbscRange.Clear();

  // Both selections are declared on the same sector flag and are filled together; the expected
  // counts, 1 and 5, divide the six sectors without overlap.
  CSelection<CBrushSector, BSCF_SELECTEDFORCSG> selbscOpen, selbscClosed;
  pbm->SelectOpenSector(selbscOpen);
  pbm->SelectClosedSectors(selbscClosed);
  ASSERT_EQ(selbscOpen.Count(), 1);
  EXPECT_EQ(selbscOpen[0].bsc_ulEditorValue, 5UL);
  EXPECT_EQ(selbscClosed.Count(), 5);
  selbscOpen.Clear();
  selbscClosed.Clear();

  CSelection<CBrushSector, BSCF_SELECTEDFORCSG> selbscDelete;
  selbscDelete.Select(pbm->bm_abscSectors[1]);
  selbscDelete.Select(pbm->bm_abscSectors[2]);
  pbm->DeleteSelectedSectors(selbscDelete);
  EXPECT_EQ(selbscDelete.Count(), 0);
  ASSERT_EQ(pbm->bm_abscSectors.Count(), 4);
  // The order shows that the last sector fills each gap: 0 1 2 3 4 5 becomes 0 5 2 3 4 after
  // deleting 1, then 0 5 4 3 after deleting 2. Indices of the remaining sectors are therefore not
  // stable across a deletion.
  const ULONG aulExpected[4] = {0, 5, 4, 3};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(pbm->bm_abscSectors[i].bsc_ulEditorValue, aulExpected[i]) << i;
  }
}

}  // namespace
