// The nearest polygon in front of an entity, and the pre-move gravity that follows it.

#include "MoverTestSupport.h"

#include <cmath>

namespace {

using movertest::MoverTest;

// A room 0..4 on every axis whose floor rises to y = 1 at x = 4; the wall there lets movers
// and rays pass, so that the floor's edge at x = 4 has no wall in front of it.
class NearestPolygon : public MoverTest {
protected:
  CBrushSector *m_pbsc = NULL;
  CBrushPolygon *m_pbpoFloor = NULL;

  void SetUp() override
  {
    MoverTest::SetUp();
    CEntity *penRoom = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0}});
    m_pbsc = &penRoom->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; i < m_pbsc->bsc_abvxVertices.Count(); i++) {
      DOUBLE3D &v = m_pbsc->bsc_abvxVertices[i].bvx_vdRelative;
      if (v(1) == 4.0 && v(2) == 0.0) {
        v(2) = 1.0;
      }
    }
    m_pbsc->MakePlanesFromVertices();
    m_pbsc->UpdateSector();
    penRoom->en_pbrBrush->CalculateBoundingBoxes();
    for (INDEX i = 0; i < m_pbsc->bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = m_pbsc->bsc_abpoPolygons[i];
      const FLOAT3D &n = bpo.bpo_pbplPlane->bpl_plAbsolute;
      if (n(1) == -1.0f) {
        bpo.bpo_ulFlags |= BPOF_PASSABLE;
      } else if (n(2) > 0.9f) {
        m_pbpoFloor = &bpo;
      }
    }
    ASSERT_NE(m_pbpoFloor, nullptr);
  }
};

TEST_F(NearestPolygon, FrontPolygonsAlongTheDominantAxis)
{
  const FLOAT fSqrt17 = std::sqrt(17.0f);
  const struct {
    FLOAT3D vPosition;
    BOOL bFloor;        // else some other polygon
    FLOAT fDistance;    // from the plane found
  } aCases[] = {
    {FLOAT3D(2, 0.5f + 0.05f * fSqrt17 / 4.0f, 2), TRUE, 0.05f},     // just above the floor
    {FLOAT3D(2, 0.5f, 2), TRUE, 0.0f},                               // on its plane
    {FLOAT3D(3.998f, (0.02f * fSqrt17 + 3.998f) / 4.0f, 2), TRUE, 0.02f}, // the foot just past the edge, within 0.01
    {FLOAT3D(3.998f, (0.1f * fSqrt17 + 3.998f) / 4.0f, 2), FALSE, 0.0f},  // the foot too far past it
    {FLOAT3D(2, 0.45f, 2), FALSE, 0.0f},                             // behind the floor: never it
  };
  for (const auto &c : aCases) {
    CEntity *pen = Mover(1, c.vPosition);
    ASSERT_EQ(pen->GetFirstSector(), m_pbsc);
    // placed exactly, whatever the sector search thinks of the point
    pen->en_plPlacement.pl_vPosition = c.vPosition;
    FLOAT3D vPoint(-1, -1, -1);
    FLOATplane3D plPlane;
    FLOAT fToEdge = -1.0f;
    CBrushPolygon *pbpo = pen->GetNearestPolygon(vPoint, plPlane, fToEdge);
    ASSERT_NE(pbpo, nullptr);
    EXPECT_EQ(pbpo == m_pbpoFloor, c.bFloor) << c.vPosition(1);
    if (c.bFloor) {
      EXPECT_NEAR(plPlane.PointDistance(c.vPosition), c.fDistance, 1e-5f);
      EXPECT_NEAR(plPlane.PointDistance(vPoint), 0.0f, 1e-5f);
      EXPECT_TRUE((FLOAT3D &)plPlane == (FLOAT3D &)m_pbpoFloor->bpo_pbplPlane->bpl_plAbsolute);
      EXPECT_FLOAT_EQ(fToEdge, m_pbpoFloor->GetDistanceFromEdges(vPoint));
    } else {
      EXPECT_GE(plPlane.PointDistance(c.vPosition), 0.0f);
    }
    EXPECT_EQ(m_pbsc->bsc_ulFlags & BSCF_NEARTESTED, 0UL);
    pen->Destroy();
  }
}

TEST_F(NearestPolygon, OutsideEverySectorFindsNothing)
{
  CEntity *pen = Mover(1, FLOAT3D(2, 1, 20), FALSE);
  FLOAT3D vPoint(7, 7, 7);
  FLOATplane3D plPlane;
  FLOAT fToEdge = 5.0f;
  EXPECT_EQ(pen->GetNearestPolygon(vPoint, plPlane, fToEdge), nullptr);
  EXPECT_TRUE(vPoint == FLOAT3D(7, 7, 7));
  EXPECT_EQ(fToEdge, 5.0f);
}

TEST_F(NearestPolygon, PreMovingGravityFollowsIt)
{
  CMovableEntity *pen = Mover(1, FLOAT3D(2, 0.6f, 2));
  pen->en_ulPhysicsFlags |= EPF_GRAVITYTONEARESTPOLYGON;
  pen->ClearMovingTemp();
  pen->PreMoving();
  const FLOAT3D &n = m_pbpoFloor->bpo_pbplPlane->bpl_plAbsolute;
  EXPECT_TRUE(pen->en_vGravityDir == -n);
  EXPECT_LT(pen->en_vGravityDir(2), 0.0f);
}

}  // namespace
