/*
 * Exercises building, inverting, projecting, copying and measuring of CSG sectors. The tests fill
 * a CObjectSector through CreatePolygon, or a CObject3D through AddBox, run one operation and
 * compare the resulting arrays, often by element address or index rather than by value alone.
 * CreatePolygon is covered in two forms, from points and from indices into existing vertices, and
 * they treat degenerate input differently. The global mth_fCSGEpsilon is shared by the whole
 * process, so the fixture puts it back after each test.
 */
#include "CSGTestSupport.h"

#include <Engine/Math/Projection_DOUBLE.h>

using namespace csgtest;

class Object3DTest : public ::testing::Test {
protected:
  // The reset runs after a failed assertion too, so a changed tolerance cannot leak into the next
  // test.
  void TearDown() override { mth_fCSGEpsilon = 1.0f; }
};

TEST_F(Object3DTest, PointsWithoutAreaMakeNoPolygon)
{
  struct Case {
    const char *strName;
    std::vector<DOUBLE3D> av;
    BOOL bPolygon;
  } acases[] = {
    {"collinear", {DOUBLE3D(0, 0, 0), DOUBLE3D(1, 1, 1), DOUBLE3D(2, 2, 2)}, FALSE},
    {"one point repeated", {DOUBLE3D(1, 2, 3), DOUBLE3D(1, 2, 3), DOUBLE3D(1, 2, 3)}, FALSE},
    // twice the area on the z = 0 plane is 2.2e-8: just above the limit
    {"tiny triangle", {DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0), DOUBLE3D(0, 2.2e-8, 0)}, TRUE},
  };
  // A new sector for each case makes the counts start at zero, so a refused polygon must leave
  // neither a polygon nor vertices behind.
  for (const Case &c : acases) {
    CObjectSector osc;
    CObjectMaterial omt;
    CObjectPolygon *popo = osc.CreatePolygon((INDEX)c.av.size(), c.av.data(), omt, 0, FALSE);
    EXPECT_EQ(popo != NULL, c.bPolygon) << c.strName;
    EXPECT_EQ(osc.osc_aopoPolygons.Count(), c.bPolygon ? 1 : 0) << c.strName;
    // Three points yield six vertices because every edge gets two of its own; the corners are not
    // shared yet.
    EXPECT_EQ(osc.osc_aovxVertices.Count(), c.bPolygon ? 6 : 0) << c.strName;
  }
}

TEST_F(Object3DTest, PolygonOverIndicesRunsAgainstTheGivenOrder)
{
  // bReverse also serves as the first index into aiExpected, with FALSE as 0 and TRUE as 1.
  for (BOOL bReverse : {FALSE, TRUE}) {
    CObjectSector osc;
    CObjectVertex *aovx = osc.osc_aovxVertices.New(3);
    aovx[0].ovx_vPosition = DOUBLE3D(0, 0, 0);
    aovx[1].ovx_vPosition = DOUBLE3D(1, 0, 0);
    aovx[2].ovx_vPosition = DOUBLE3D(0, 1, 0);
    CObjectMaterial omt;
    omt.omt_colColor = 0x12345678;
    const INDEX ai[3] = {0, 1, 2};
    CObjectPolygon &opo = *osc.CreatePolygon(3, ai, omt, 0x40, bReverse);
    // Not reversed, edge i runs from index i + 1 back to index i: 1 to 0, 2 to 1, 0 to 2.
    // Reversing swaps the ends of each edge but keeps the order of the edges.
    const INDEX aiExpected[2][3][2] = {{{1, 0}, {2, 1}, {0, 2}}, {{0, 1}, {1, 2}, {2, 0}}};
    for (INDEX i = 0; i < 3; i++) {
      const CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[i];
      // The direction is stored in the vertex order of the edge itself, so the flag stays FALSE in
      // both variants.
      EXPECT_FALSE(ope.ope_bReverse);
      EXPECT_EQ(ope.ope_poedEdge->oed_povxVertex0, &aovx[aiExpected[bReverse][i][0]]);
      EXPECT_EQ(ope.ope_poedEdge->oed_povxVertex1, &aovx[aiExpected[bReverse][i][1]]);
    }
    // the edges run clockwise about +z when not reversed: the consecutive crosses point to +z
    EXPECT_EQ(opo.opo_poplPlane->Normal(), DOUBLE3D(0, 0, bReverse ? -1 : 1));
    EXPECT_EQ(opo.opo_colColor, 0x12345678UL);
    EXPECT_EQ(opo.opo_ulFlags, 0x40UL);
    EXPECT_EQ(opo.opo_pomtMaterial, &omt);
  }

  // over collinear vertices the crosses sum to nothing: the plane is the zero plane, not NaN
  CObjectSector osc;
  CObjectVertex *aovx = osc.osc_aovxVertices.New(3);
  aovx[0].ovx_vPosition = DOUBLE3D(0, 0, 0);
  aovx[1].ovx_vPosition = DOUBLE3D(1, 1, 1);
  aovx[2].ovx_vPosition = DOUBLE3D(2, 2, 2);
  CObjectMaterial omt;
  const INDEX ai[3] = {0, 1, 2};
  // Unlike the overload taking points, the one taking indices returns a polygon even without area,
  // which is why the result can be dereferenced here.
  const CObjectPolygon &opo = *osc.CreatePolygon(3, ai, omt, 0, FALSE);
  EXPECT_EQ((DOUBLEplane3D &)*opo.opo_poplPlane, DOUBLEplane3D(DOUBLE3D(0, 0, 0), 0.0));
}

TEST_F(Object3DTest, InverseTwiceRestoresAndMirrorsTurnBoundaries)
{
  CObject3D ob;
  AddBox(ob, DOUBLE3D(0, 0, 0), DOUBLE3D(1, 2, 3), TRUE);
  CObjectSector &osc = ob.ob_aoscSectors[0];
  // Flattens the flags by polygon and then by edge. The loop over the stretch cases walks abBefore
  // in this same order.
  auto Reversals = [&]() {
    std::vector<BOOL> ab;
    for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
      for (INDEX j = 0; j < osc.osc_aopoPolygons[i].opo_aopePolygonEdges.Count(); j++) {
        ab.push_back(osc.osc_aopoPolygons[i].opo_aopePolygonEdges[j].ope_bReverse);
      }
    }
    return ab;
  };
  const std::vector<BOOL> abBefore = Reversals();
  const DOUBLEplane3D plBefore = osc.osc_aoplPlanes[2];
  const DOUBLE dVolume = RoomVolume(osc);
  ob.Inverse();
  EXPECT_EQ((DOUBLEplane3D)osc.osc_aoplPlanes[2], -plBefore);
  EXPECT_DOUBLE_EQ(RoomVolume(osc), -dVolume);
  ob.Inverse();
  EXPECT_EQ(Reversals(), abBefore);
  EXPECT_EQ((DOUBLEplane3D)osc.osc_aoplPlanes[2], plBefore);

  struct Case {
    // An odd number of negative factors mirrors the object. Only the first case has a negative
    // product, -1, while (-1) · (-1) · 1 = 1 is a plain turn.
    FLOAT3D vStretch;
    BOOL bToggles;
  } acases[] = {{FLOAT3D(-1, 1, 1), TRUE}, {FLOAT3D(-1, -1, 1), FALSE}, {FLOAT3D(2, 2, 2), FALSE}};
  for (const Case &c : acases) {
    // Each case projects its own copy, so the stretches do not accumulate.
    CObject3D obCopy(ob);
    CSimpleProjection3D_DOUBLE pr;
    pr.prd_vObjectStretch = c.vStretch;
    pr.Prepare();
    obCopy.Project(pr);
    CObjectSector &oscCopy = obCopy.ob_aoscSectors[0];
    INDEX ctToggled = 0, ctEdges = 0;
    for (INDEX i = 0; i < oscCopy.osc_aopoPolygons.Count(); i++) {
      for (INDEX j = 0; j < oscCopy.osc_aopoPolygons[i].opo_aopePolygonEdges.Count(); j++) {
        // The comparison adds 1 for each edge whose flag differs, and ctEdges ends up as the
        // total, so the check below demands all or none.
        ctToggled += oscCopy.osc_aopoPolygons[i].opo_aopePolygonEdges[j].ope_bReverse != abBefore[ctEdges++];
      }
    }
    EXPECT_EQ(ctToggled, c.bToggles ? ctEdges : 0);
    // still a room of the stretched size: the walk keeps its sense about the planes
    const FLOAT fScale = fabsf(c.vStretch(1) * c.vStretch(2) * c.vStretch(3));
    // The volume stays positive even when mirrored, hence the absolute scale. Stretching by 2 on
    // each axis multiplies it by 8.
    EXPECT_NEAR(RoomVolume(oscCopy), dVolume * fScale, 1e-9);
  }
}

TEST_F(Object3DTest, RemovingEmptySectorsMovesTheLastIntoTheHole)
{
  CObject3D ob;
  // The sector without polygons sits at index 0, so removing it leaves a hole in front of the two
  // others.
  ob.ob_aoscSectors.New(1)->osc_strName = "empty";
  AddBox(ob, DOUBLE3D(0, 0, 0), DOUBLE3D(1, 1, 1), TRUE).osc_strName = "second";
  AddBox(ob, DOUBLE3D(2, 0, 0), DOUBLE3D(3, 1, 1), TRUE).osc_strName = "third";
  ob.RemoveEmptySectors();
  ASSERT_EQ(ob.ob_aoscSectors.Count(), 2);
  // The last sector fills the hole, so sector order and indices do not survive RemoveEmptySectors.
  EXPECT_STREQ(ob.ob_aoscSectors[0].osc_strName.str_String, "third");
  EXPECT_STREQ(ob.ob_aoscSectors[1].osc_strName.str_String, "second");

  DOUBLEaabbox3D box;
  // With nothing to enclose, the minimum stays above the maximum, so callers must expect an
  // inverted box.
  CObject3D().GetBoundingBox(box);
  EXPECT_EQ(box.Min(), DOUBLE3D(1e308, 1e308, 1e308));
  EXPECT_EQ(box.Max(), DOUBLE3D(-1e308, -1e308, -1e308));
  ob.GetBoundingBox(box);
  EXPECT_EQ(box.Min(), DOUBLE3D(0, 0, 0));
  EXPECT_EQ(box.Max(), DOUBLE3D(3, 1, 1));
}

TEST_F(Object3DTest, SectorCopyKeepsSharingAndAttributes)
{
  CObjectSector osc;
  CObjectVertex *aovx = osc.osc_aovxVertices.New(4);
  aovx[0].ovx_vPosition = DOUBLE3D(0, 0, 0);
  aovx[1].ovx_vPosition = DOUBLE3D(1, 0, 0);
  aovx[2].ovx_vPosition = DOUBLE3D(1, 1, 0);
  aovx[3].ovx_vPosition = DOUBLE3D(0, 1, 0);
  CObjectMaterial &omt = *osc.osc_aomtMaterials.New(1);
  omt.omt_astrTextures[1] = "Layer1.tex";
  const INDEX ai0[3] = {0, 1, 2}, ai1[3] = {0, 2, 3};
  CObjectPolygon &opo0 = *osc.CreatePolygon(3, ai0, omt, 0, FALSE);
  CObjectPolygon &opo1 = *osc.CreatePolygon(3, ai1, omt, 0, FALSE);
  // Both polygons now use the first plane, and the second plane stays in the array unused. The
  // copy must keep both the sharing and the indices.
  opo1.opo_poplPlane = opo0.opo_poplPlane;
  opo1.opo_pomtMaterial = NULL;
  osc.osc_strName = "hall";
  osc.osc_colAmbient = 0x10203040;
  osc.osc_ulFlags3 = 7;

  CObjectSector oscCopy;
  oscCopy = osc;
  ASSERT_EQ(oscCopy.osc_aopoPolygons.Count(), 2);
  CObjectPolygon &opoCopy0 = oscCopy.osc_aopoPolygons[0], &opoCopy1 = oscCopy.osc_aopoPolygons[1];
  EXPECT_EQ(opoCopy0.opo_poplPlane, opoCopy1.opo_poplPlane);
  EXPECT_EQ(oscCopy.osc_aoplPlanes.Index(opoCopy0.opo_poplPlane), osc.osc_aoplPlanes.Index(opo0.opo_poplPlane));
  EXPECT_EQ(opoCopy1.opo_pomtMaterial, (CObjectMaterial *)NULL);
  // The pointer has to lead into the copy's own array; one into the source would dangle once the
  // source is gone.
  ASSERT_EQ(opoCopy0.opo_pomtMaterial, &oscCopy.osc_aomtMaterials[0]);
  EXPECT_STREQ(opoCopy0.opo_pomtMaterial->omt_astrTextures[1].str_String, "Layer1.tex");
  EXPECT_STREQ(oscCopy.osc_strName.str_String, "hall");
  EXPECT_EQ(oscCopy.osc_colAmbient, 0x10203040UL);
  EXPECT_EQ(oscCopy.osc_ulFlags3, 7UL);
  for (INDEX i = 0; i < 3; i++) {
    CObjectEdge *poed = opoCopy1.opo_aopePolygonEdges[i].ope_poedEdge;
    // Equal indices in two separate arrays show that the copy keeps the element order while its
    // pointers are moved over to its own elements.
    EXPECT_EQ(oscCopy.osc_aoedEdges.Index(poed), osc.osc_aoedEdges.Index(opo1.opo_aopePolygonEdges[i].ope_poedEdge));
    EXPECT_EQ(poed->oed_povxVertex0, &oscCopy.osc_aovxVertices[osc.osc_aovxVertices.Index(
                                         opo1.opo_aopePolygonEdges[i].ope_poedEdge->oed_povxVertex0)]);
  }
}

TEST_F(Object3DTest, PlanarityAllowsOneSixtyFiveThousandthOfEpsilon)
{
  struct Case {
    DOUBLE dOff;
    FLOAT fEpsilon;
    BOOL bPlanar;
  } acases[] = {{1.0 / 60000, 1.0f, FALSE}, {1.0 / 70000, 1.0f, TRUE}, {1.0 / 60000, 2.0f, TRUE}};
  // At epsilon 1 the limit of about 1.54e-5 lies between 1/70000 (1.43e-5) and 1/60000 (1.67e-5).
  // Epsilon 2 doubles it, so 1/60000 passes.
  for (const Case &c : acases) {
    mth_fCSGEpsilon = c.fEpsilon;
    CObject3D ob;
    AddBox(ob, DOUBLE3D(0, 0, 0), DOUBLE3D(1, 1, 1), TRUE);
    EXPECT_TRUE(ob.ArePolygonsPlanar());
    // Moving the corner equally along all three axes puts it dOff away from its face's plane,
    // whichever axis that face is perpendicular to.
    ob.ob_aoscSectors[0].osc_aopoPolygons[3].opo_aopePolygonEdges[2].Start()->ovx_vPosition += DOUBLE3D(c.dOff, c.dOff, c.dOff);
    EXPECT_EQ(ob.ArePolygonsPlanar(), c.bPlanar) << c.dOff << " at " << c.fEpsilon;
  }
}
