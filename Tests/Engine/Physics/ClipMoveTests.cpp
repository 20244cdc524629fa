// The clip move: movers' spheres swept against the polygons of a room, across portals,
// against other movers with their pass groups, and the near-polygon cache that bounds it.

#include "ClipTestSupport.h"

namespace {

using cliptest::ClipResult;
using cliptest::ClipTest;
using enttest::Property;

TEST_F(ClipTest, MovesInARoom)
{
  CEntity *penRoom = Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  CMovableEntity *pen = Box(1, FLOAT3D(5, 1, 5));
  const struct { FLOAT3D vNext; FLOAT fFraction; FLOAT3D vNormal; } aCases[] = {
    {FLOAT3D(6, 1, 5), 2.0f, FLOAT3D(0, 0, 0)},            // nothing in the way
    {FLOAT3D(12, 1, 5), 4.5f / 7.0f, FLOAT3D(-1, 0, 0)},    // the wall at x = 10, radius 0.5
    {FLOAT3D(5, -1, 5), 0.5f, FLOAT3D(0, 1, 0)},            // the floor, one unit below the box
    {FLOAT3D(5, 1, 5), 2.0f, FLOAT3D(0, 0, 0)},             // no move touches nothing
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.vNext(1) * 100 + c.vNext(2));
    ClipResult cm = Clip(pen, c.vNext);
    EXPECT_FLOAT_EQ(cm.cm_fMovementFraction, c.fFraction);
    if (c.fFraction > 1.0f) {
      EXPECT_EQ(cm.cm_penHit, nullptr);
      EXPECT_EQ(cm.cm_pbpoHit, nullptr);
      continue;
    }
    EXPECT_EQ(cm.cm_penHit, penRoom);
    ASSERT_NE(cm.cm_pbpoHit, nullptr);
    EXPECT_EQ(cm.cm_plContact.Normal(), c.vNormal);
    EXPECT_EQ(cm.cm_pbpoHit->bpo_pbplPlane->bpl_plAbsolute.Normal(), c.vNormal);
  }
  // a mover that is no model and no brush is never clipped
  pen->en_RenderType = CEntity::RT_VOID;
  EXPECT_FLOAT_EQ(Clip(pen, FLOAT3D(12, 1, 5)).cm_fMovementFraction, 2.0f);
  pen->en_RenderType = CEntity::RT_MODEL;
}

// One sphere of radius 0.5 against the floor of a room (y = 0, x and z from 0 to 10).
TEST_F(ClipTest, SphereAgainstAPolygon)
{
  CEntity *penRoom = Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  CMovableEntity *pen = Box(1, FLOAT3D(5, 1, 5));
  CBrushPolygon *pbpoFloor = Polygon(penRoom, 0, FLOAT3D(0, 1, 0));
  const struct { FLOAT3D v0, v1; FLOAT fFraction; FLOAT3D vNormal; } aCases[] = {
    // starting behind the plane by more than the radius: the face is not met, the edge is
    {FLOAT3D(5, -0.6f, 5), FLOAT3D(5, 2, 5), 2.0f, FLOAT3D(0, 0, 0)},
    {FLOAT3D(5, -0.6f, -0.3f), FLOAT3D(5, 2, -0.3f), 0.0f, FLOAT3D(0, 0, 0)},
    // ending exactly touching the plane is no contact, a hair deeper is
    {FLOAT3D(5, 2, 5), FLOAT3D(5, 0.5f, 5), 2.0f, FLOAT3D(0, 0, 0)},
    {FLOAT3D(5, 2, 5), FLOAT3D(5, 0.4f, 5), 1.5f / 1.6f, FLOAT3D(0, 1, 0)},
    {FLOAT3D(5, 0.5f, 5), FLOAT3D(5, 0, 5), 0.0f, FLOAT3D(0, 1, 0)},
    // past the floor's edge only the edge's cylinder is met
    {FLOAT3D(-0.2f, 2, 5), FLOAT3D(-0.2f, 0, 5), 0.0f, FLOAT3D(0, 0, 0)},
  };
  // the sphere moved from v0 to v1 in the room's space, clipped against the floor alone
  auto ClipToFloor = [&](CClipMove &cm, const FLOAT3D &v0, const FLOAT3D &v1) {
    cm.cm_penTested = penRoom;
    cm.cm_mB.Identity();
    cm.cm_vB = FLOAT3D(0, 0, 0);
    CMovingSphere ms;
    ms.ms_fRadius = 0.5f;
    ms.ms_vRelativeCenter0 = v0;
    ms.ms_vRelativeCenter1 = v1;
    cm.ClipMovingSphereToBrushPolygon(ms, pbpoFloor);
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.v0(2) * 100 + c.v1(2));
    CClipMove cm(pen);
    ClipToFloor(cm, c.v0, c.v1);
    if (c.fFraction > 1.0f) {
      EXPECT_EQ(cm.cm_penHit, nullptr);
      continue;
    }
    EXPECT_EQ(cm.cm_pbpoHit, pbpoFloor);
    if (c.vNormal.Length() > 0.0f) {
      EXPECT_NEAR(cm.cm_fMovementFraction, c.fFraction, 1e-5f);
      EXPECT_EQ(cm.cm_plContact.Normal(), c.vNormal);
    } else {
      // an edge turns the normal away from the face's
      EXPECT_LT(cm.cm_fMovementFraction, 1.0f);
      EXPECT_LT(cm.cm_plContact.Normal()(2), 0.99f);
    }
  }
  // a contact past the end of the move but within twice its length counts too (a pass test
  // hears of it): the floor's edge met at 0.2 above it once the centre is at x = -sqrt(0.21)
  CClipMove cm(pen);
  ClipToFloor(cm, FLOAT3D(-1.2f, 0.2f, 5), FLOAT3D(-0.7f, 0.2f, 5));
  EXPECT_EQ(cm.cm_pbpoHit, pbpoFloor);
  EXPECT_NEAR(cm.cm_fMovementFraction, (1.2f - std::sqrt(0.21f)) / 0.5f, 1e-4f);
}

TEST_F(ClipTest, PortalsLeadOnAndFieldBrushesStop)
{
  Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10)), FLOATaabbox3D(FLOAT3D(10, 0, 0), FLOAT3D(20, 5, 10))},
       TRUE);
  CMovableEntity *pen = Box(1, FLOAT3D(9, 1, 5));
  EXPECT_FLOAT_EQ(Clip(pen, FLOAT3D(11, 1, 5)).cm_fMovementFraction, 2.0f);
  // the far wall of the second room is found through the portal
  ClipResult cmFar = Clip(pen, FLOAT3D(21, 1, 5));
  EXPECT_NEAR(cmFar.cm_fMovementFraction, 10.5f / 12.0f, 1e-5f);

  // a field brush standing in the room is clipped against like a wall
  CEntity *penField = Block(FLOATaabbox3D(FLOAT3D(12, 0, 0), FLOAT3D(13, 5, 10)), TRUE);
  ClipResult cmField = Clip(pen, FLOAT3D(21, 1, 5));
  EXPECT_EQ(cmField.cm_penHit, penField);
  EXPECT_NEAR(cmField.cm_fMovementFraction, 2.5f / 12.0f, 1e-5f);
}

TEST_F(ClipTest, PassGroupsQueueEPassAndNeverStop)
{
  Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  const struct { ULONG ulMoverPass, ulOtherPass; const char *strMoverLog, *strOtherLog; } aCases[] = {
    {0, 0, "", ""},
    {1UL << 21, 0, "P21 ", ""},
    {0, 1UL << 21, "", "P10 "},
    {1UL << 21, 1UL << 21, "P21 ", "P10 "},
  };
  for (const auto &c : aCases) {
    CMovableEntity *penMover = Box(1, FLOAT3D(3, 1, 5), 0xC02UL | c.ulMoverPass);
    CMovableEntity *penOther = Box(2, FLOAT3D(6, 1, 5), 0xC02UL | c.ulOtherPass);
    ClipResult cm = Clip(penMover, FLOAT3D(8, 1, 5));
    CEntity::HandleSentEvents();
    // every pair of spheres that would meet queues its own event: three by three here
    auto Nine = [](const char *str) { std::string s; for (INDEX i = 0; i < 9; i++) s += str; return CTString(s.c_str()); };
    EXPECT_EQ(Property<CTString>(penMover, "Log"), Nine(c.strMoverLog));
    EXPECT_EQ(Property<CTString>(penOther, "Log"), Nine(c.strOtherLog));
    if (c.ulMoverPass | c.ulOtherPass) {
      EXPECT_FLOAT_EQ(cm.cm_fMovementFraction, 2.0f);
    } else {
      // the spheres meet when their centres are one unit apart
      EXPECT_EQ(cm.cm_penHit, penOther);
      EXPECT_NEAR(cm.cm_fMovementFraction, 2.0f / 5.0f, 1e-5f);
    }
    penMover->Destroy();
    penOther->Destroy();
  }
}

TEST_F(ClipTest, TheNearCacheIsKeptWhileThePathStaysInside)
{
  Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  CMovableEntity *pen = Box(1, FLOAT3D(5, 1, 5));
  pen->en_vNextPosition = FLOAT3D(6, 1, 5);
  pen->en_boxMovingEstimate = FLOATaabbox3D(FLOAT3D(-1, -1, -1), FLOAT3D(11, 6, 11));
  CClipMove cm(pen);
  // a path box equal to the cached one keeps the cache, one poking out rebuilds it
  pen->en_boxNearCached = cm.cm_boxMovementPath;
  pen->en_apbpoNearPolygons.PopAll();
  cm.CacheNearPolygons();
  EXPECT_EQ(pen->en_apbpoNearPolygons.Count(), 0);
  pen->en_boxNearCached.Expand(-0.001f);
  cm.CacheNearPolygons();
  // the estimate of the tick's move reaches all six faces of the room
  EXPECT_EQ(pen->en_apbpoNearPolygons.Count(), 6);
  EXPECT_EQ(pen->en_boxNearCached, pen->en_boxMovingEstimate);
}

// A mover that only gathers its near polygons (a camera, the ship) meets brushes by the masks of
// its clip move as every move does: a brush standing in its room brings its sectors.
TEST_F(ClipTest, NearPolygonsGatheredAloneTakeTheBrushesInTheRoom)
{
  Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 4), FLOAT3D(8, 2, 6)));
  CMovableEntity *pen = Box(1, FLOAT3D(5, 1, 5));
  pen->en_vNextPosition = FLOAT3D(6, 1, 5);
  pen->en_boxMovingEstimate = FLOATaabbox3D(FLOAT3D(-1, -1, -1), FLOAT3D(11, 6, 11));
  pen->en_boxNearCached = FLOATaabbox3D();
  pen->CacheNearPolygons();
  EXPECT_EQ(pen->en_apbpoNearPolygons.Count(), 6 + 6);
}

}  // namespace
