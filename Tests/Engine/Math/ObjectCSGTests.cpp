#include "CSGTestSupport.h"

#include <Engine/Math/ObjectCSG.h>

#include <vector>

using namespace csgtest;

namespace {

struct Box {
  DOUBLE3D vMin, vMax;
  BOOL bRoom;
};

struct SectorShape {
  INDEX ctPolygons, ctPortals;
  DOUBLE dVolume;
};

typedef void (CObject3D::*Operation)(CObject3D &, CObject3D &);

const COLOR colA = 0xAAAAAAFF, colB = 0xBBBBBBFF;

// Polygons of one colour lying on the plane x = 0.
INDEX CountOnXZero(CObjectSector &osc, COLOR col)
{
  INDEX ct = 0;
  for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc.osc_aopoPolygons[i];
    const DOUBLEplane3D &pl = *opo.opo_poplPlane;
    ct += opo.opo_colColor == col && fabs(pl(1)) == 1.0 && pl.pl_distance == 0.0;
  }
  return ct;
}

}  // namespace

// Each case: A and B as boxes, the operation, and per result sector after the optimisation its
// polygons, portals and volume (a room's positive), in order; empty sectors are dropped.
TEST(ObjectCSGTest, OperationsFollowTheirTables)
{
  const DOUBLE3D v0(0, 0, 0), v2(2, 2, 2);
  struct Case {
    const char *strName;
    Operation op;
    std::vector<Box> aboxA, aboxB;
    std::vector<SectorShape> ashapes;
    INDEX ctBOnXZero;  // B's polygons on x = 0 in sector 0; −1 when not checked
  } acases[] = {
    {"rooms overlapping by half", &CObject3D::CSGAddRooms, {{v0, v2, TRUE}},
     {{DOUBLE3D(1, 0, 0), DOUBLE3D(3, 2, 2), TRUE}}, {{6, 1, 8.0}, {6, 1, 4.0}}, -1},
    {"rooms apart", &CObject3D::CSGAddRooms, {{v0, v2, TRUE}}, {{DOUBLE3D(5, 0, 0), DOUBLE3D(6, 1, 1), TRUE}},
     {{6, 0, 8.0}, {6, 0, 1.0}}, -1},
    {"block in a room", &CObject3D::CSGAddMaterial, {{v0, v2, TRUE}},
     {{DOUBLE3D(0.5, 0.5, 0.5), DOUBLE3D(1.5, 1.5, 1.5), FALSE}}, {{12, 0, 7.0}}, -1},
    {"block face on a wall, added", &CObject3D::CSGAddMaterial, {{v0, v2, TRUE}},
     {{DOUBLE3D(-1, 0, 0), DOUBLE3D(0, 1, 1), FALSE}}, {{7, 0, 8.0}}, 1},
    {"block face on a wall, added reverse", &CObject3D::CSGAddMaterialReverse, {{v0, v2, TRUE}},
     {{DOUBLE3D(-1, 0, 0), DOUBLE3D(0, 1, 1), FALSE}}, {{6, 0, 8.0}}, 0},
    {"polygons split by a volume holding none", &CObject3D::CSGSplitPolygons, {{v0, v2, TRUE}},
     {{DOUBLE3D(5, 5, 5), DOUBLE3D(6, 6, 6), TRUE}}, {{6, 0, 8.0}}, -1},
    {"polygons split by a volume across them", &CObject3D::CSGSplitPolygons, {{v0, v2, TRUE}},
     {{DOUBLE3D(1, -1, -1), DOUBLE3D(3, 3, 3), TRUE}}, {{10, 0, 8.0}}, -1},
    {"back-to-back cubes joined", &CObject3D::CSGJoinSectors, {{v0, DOUBLE3D(1, 1, 1), TRUE}},
     {{DOUBLE3D(1, 0, 0), DOUBLE3D(2, 1, 1), TRUE}}, {{10, 0, 2.0}}, -1},
    {"sector split by a room", &CObject3D::CSGSplitSectors, {{v0, v2, TRUE}},
     {{DOUBLE3D(1, -1, -1), DOUBLE3D(3, 3, 3), TRUE}}, {{6, 1, 4.0}, {6, 1, 4.0}}, -1},
    {"block removed from a room", &CObject3D::CSGRemoveMaterial, {{v0, DOUBLE3D(4, 4, 4), TRUE}},
     {{DOUBLE3D(1, 1, 1), v2, FALSE}}, {{12, 6, 63.0}, {6, 6, 1.0}}, -1},
  };
  for (const Case &c : acases) {
    CObject3D obA, obB, obResult;
    for (const Box &box : c.aboxA) {
      AddBox(obA, box.vMin, box.vMax, box.bRoom, colA).osc_strName = "A";
    }
    for (const Box &box : c.aboxB) {
      AddBox(obB, box.vMin, box.vMax, box.bRoom, colB).osc_strName = "B";
    }
    obA.Optimize();
    obB.Optimize();
    (obResult.*c.op)(obA, obB);
    obResult.Optimize();
    ASSERT_EQ(obResult.ob_aoscSectors.Count(), (INDEX)c.ashapes.size()) << c.strName;
    for (INDEX i = 0; i < obResult.ob_aoscSectors.Count(); i++) {
      CObjectSector &osc = obResult.ob_aoscSectors[i];
      EXPECT_EQ(osc.osc_aopoPolygons.Count(), c.ashapes[i].ctPolygons) << c.strName << ", sector " << i;
      EXPECT_EQ(CountPortals(osc), c.ashapes[i].ctPortals) << c.strName << ", sector " << i;
      EXPECT_NEAR(RoomVolume(osc), c.ashapes[i].dVolume, 1e-9) << c.strName << ", sector " << i;
      ExpectClosed(osc);
    }
    if (c.ctBOnXZero >= 0) {
      EXPECT_EQ(CountOnXZero(obResult.ob_aoscSectors[0], colB), c.ctBOnXZero) << c.strName;
    }
  }
}

// A portal between the rooms added together is one opening seen from both sides.
TEST(ObjectCSGTest, AddedRoomsShareTheirPortal)
{
  CObject3D obA, obB, obResult;
  AddBox(obA, DOUBLE3D(0, 0, 0), DOUBLE3D(2, 2, 2), TRUE).osc_strName = "A";
  AddBox(obB, DOUBLE3D(1, 0, 0), DOUBLE3D(3, 2, 2), TRUE, 0, 0x40).osc_strName = "B";
  obA.Optimize();
  obB.Optimize();
  obResult.CSGAddRooms(obA, obB);
  obResult.Optimize();
  ASSERT_EQ(obResult.ob_aoscSectors.Count(), 2);
  CObjectPolygon *apopoPortals[2] = {NULL, NULL};
  for (INDEX i = 0; i < 2; i++) {
    CObjectSector &osc = obResult.ob_aoscSectors[i];
    for (INDEX j = 0; j < osc.osc_aopoPolygons.Count(); j++) {
      if (osc.osc_aopoPolygons[j].opo_ulFlags & OPOF_PORTAL) {
        apopoPortals[i] = &osc.osc_aopoPolygons[j];
      }
    }
    ASSERT_NE(apopoPortals[i], (CObjectPolygon *)NULL);
  }
  EXPECT_STREQ(obResult.ob_aoscSectors[1].osc_strName.str_String, "B");
  // A's face at x = 2, facing into A; B's side of it faces into B
  EXPECT_EQ((DOUBLEplane3D)*apopoPortals[0]->opo_poplPlane, DOUBLEplane3D(DOUBLE3D(-1, 0, 0), -2.0));
  EXPECT_EQ((DOUBLEplane3D)*apopoPortals[1]->opo_poplPlane, DOUBLEplane3D(DOUBLE3D(1, 0, 0), 2.0));
  // both pieces come from A's wall: B's walls in A were dropped
  EXPECT_EQ(apopoPortals[1]->opo_ulFlags & 0x40, 0UL);
}

// A sector without polygons has no volume: it cuts nothing, and the other object passes it.
TEST(ObjectCSGTest, EmptySectorIsAbsent)
{
  CObject3D obA, obB, obResult;
  AddBox(obA, DOUBLE3D(0, 0, 0), DOUBLE3D(2, 2, 2), TRUE);
  obA.Optimize();
  obB.ob_aoscSectors.New(1);
  obResult.CSGAddRooms(obA, obB);
  obResult.Optimize();
  ASSERT_EQ(obResult.ob_aoscSectors.Count(), 1);
  EXPECT_EQ(obResult.ob_aoscSectors[0].osc_aopoPolygons.Count(), 6);
  EXPECT_NEAR(RoomVolume(obResult.ob_aoscSectors[0]), 8.0, 1e-9);
}
