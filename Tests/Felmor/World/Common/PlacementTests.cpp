// Eye and aiming points from an entity's information, and the precise interpolation of placements.

#include "Body.h"

#include <cmath>

using namespace felmortest;

namespace {

class PlacementTest : public BodyTest {};

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, const char *strCase)
{
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_NEAR(v.vector[i], vExpected.vector[i], 1e-5f) << strCase << " component " << i;
  }
}

// Pitch 90 turns the local up axis (0, 1, 0) onto +z. The bodies' cached rotations stay those of
// no angles: the point comes from the placement's angles.
TEST_F(PlacementTest, EntityInfoPositionTurnsTheOffsetWithTheEntity)
{
  CBody *pen = Body(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 90, 0)));
  const FLOAT afUp[3] = {0, 1, 0};
  FLOAT3D v;
  GetEntityInfoPosition(pen, afUp, v);
  ExpectNear(v, FLOAT3D(1, 2, 4), "pitched");
  GetEntityInfoPosition(pen, NULL, v);
  EXPECT_EQ(v, FLOAT3D(1, 2, 3));
}

// Heading 90 turns the local forward axis (0, 0, -1) onto -x.
TEST_F(PlacementTest, CastRayRunsBetweenTheCentres)
{
  CBody *penSource = Body(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(90, 0, 0)));
  penSource->bo_ei.vSourceCenter = FLOAT3D(0, 1.5f, -1);
  penSource->bo_ei.vTargetCenter = FLOAT3D(0, 9, 0);
  CBody *penTarget = Body(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0)));
  penTarget->bo_ei.vSourceCenter = FLOAT3D(0, 9, 0);
  penTarget->bo_ei.vTargetCenter = FLOAT3D(0, 0.5f, 0);
  FLOAT3D vSource, vTarget;
  GetPositionCastRay(penSource, penTarget, vSource, vTarget);
  ExpectNear(vSource, FLOAT3D(-1, 1.5f, 0), "source centre");
  ExpectNear(vTarget, FLOAT3D(10, 0.5f, 0), "target centre");
  penSource->bo_bHasInfo = FALSE;
  penTarget->bo_bHasInfo = FALSE;
  GetPositionCastRay(penSource, penTarget, vSource, vTarget);
  EXPECT_EQ(vSource, FLOAT3D(0, 0, 0));
  EXPECT_EQ(vTarget, FLOAT3D(10, 0, 0));
}

FLOATmatrix3D RotationOf(const ANGLE3D &a)
{
  FLOATmatrix3D m;
  MakeRotationMatrix(m, a);
  return m;
}

void ExpectSameRotation(const ANGLE3D &a, const ANGLE3D &aExpected, const std::string &strCase)
{
  const FLOATmatrix3D m = RotationOf(a), mExpected = RotationOf(aExpected);
  for (INDEX i = 1; i <= 3; i++) {
    for (INDEX j = 1; j <= 3; j++) {
      EXPECT_NEAR(m(i, j), mExpected(i, j), 1e-5f) << strCase << " element " << i << j;
    }
  }
}

TEST_F(PlacementTest, LerpPlacementsPreciseEndsExactlyAtBothPlacements)
{
  const CPlacement3D pl0(FLOAT3D(0.1f, 0.2f, 0.3f), ANGLE3D(30, 20, 10));
  const CPlacement3D pl1(FLOAT3D(7.7f, -3.3f, 1.1f), ANGLE3D(-60, 5, 0));
  const CPlacement3D plAt0 = LerpPlacementsPrecise(pl0, pl1, 0.0f);
  const CPlacement3D plAt1 = LerpPlacementsPrecise(pl0, pl1, 1.0f);
  EXPECT_EQ(plAt0.pl_vPosition, pl0.pl_vPosition);
  EXPECT_EQ(plAt1.pl_vPosition, pl1.pl_vPosition);
  ExpectSameRotation(plAt0.pl_aOrientation, pl0.pl_aOrientation, "t = 0");
  ExpectSameRotation(plAt1.pl_aOrientation, pl1.pl_aOrientation, "t = 1");
  ExpectNear(LerpPlacementsPrecise(pl0, pl1, 0.5f).pl_vPosition, FLOAT3D(3.9f, -1.55f, 0.7f), "halfway");
}

// Heading 0 and 360 are one orientation: no turn happens between them, at any t.
TEST_F(PlacementTest, LerpPlacementsPreciseTakesTheShorterArc)
{
  const CPlacement3D pl0(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  const CPlacement3D pl360(FLOAT3D(0, 0, 0), ANGLE3D(360, 0, 0));
  for (FLOAT t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
    ExpectSameRotation(LerpPlacementsPrecise(pl0, pl360, t).pl_aOrientation, ANGLE3D(0, 0, 0), "t = " + std::to_string(t));
  }
  // from 170 to -170 the short way crosses 180
  const CPlacement3D pl170(FLOAT3D(0, 0, 0), ANGLE3D(170, 0, 0));
  const CPlacement3D plMinus170(FLOAT3D(0, 0, 0), ANGLE3D(-170, 0, 0));
  ExpectSameRotation(LerpPlacementsPrecise(pl170, plMinus170, 0.5f).pl_aOrientation, ANGLE3D(180, 0, 0), "across 180");
}

// A pure heading turn stays a pure heading turn: pitch and banking come out exactly 0.
TEST_F(PlacementTest, LerpPlacementsPreciseTurnsWithoutResidues)
{
  const CPlacement3D pl0(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  const CPlacement3D pl90(FLOAT3D(0, 0, 0), ANGLE3D(90, 0, 0));
  const ANGLE3D aHalf = LerpPlacementsPrecise(pl0, pl90, 0.5f).pl_aOrientation;
  EXPECT_NEAR(aHalf(1), 45.0f, 1e-4f);
  for (FLOAT t : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
    const ANGLE3D a = LerpPlacementsPrecise(pl0, pl90, t).pl_aOrientation;
    EXPECT_EQ(a(2), 0.0f) << t;
    EXPECT_EQ(a(3), 0.0f) << t;
  }
  // half turns: the cosine of 90 degrees in FLOATs leaves entries of about 1e-7 where 0 belongs
  const struct {
    ANGLE3D a;
  } aRows[] = {{ANGLE3D(180, 0, 0)}, {ANGLE3D(0, 0, 180)}, {ANGLE3D(180, 30, 0)}};
  for (const auto &r : aRows) {
    const CPlacement3D pl(FLOAT3D(0, 0, 0), r.a);
    const ANGLE3D a = LerpPlacementsPrecise(pl, pl, 0.5f).pl_aOrientation;
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_EQ(fabsf(a(i)), r.a(i)) << r.a(1) << " " << r.a(2) << " " << r.a(3) << ": angle " << i;
    }
  }
}

}  // namespace
