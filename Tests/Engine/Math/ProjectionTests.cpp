#include <Engine/Math/Projection.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <gtest/gtest.h>

static void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fTolerance = 1e-4f)
{
  for (int i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), fTolerance) << "component " << i;
  }
}

static CSimpleProjection3D PreparedSimple(const CPlacement3D &plObject, const CPlacement3D &plViewer)
{
  CSimpleProjection3D pr;
  pr.pr_plObject = plObject;
  pr.pr_plViewer = plViewer;
  pr.Prepare();
  return pr;
}

TEST(SimpleProjection, DefaultsAndTheIdentityProjection)
{
  CSimpleProjection3D pr;
  EXPECT_FALSE(pr.pr_bPrepared);
  EXPECT_EQ(pr.pr_fNearClipDistance, 0.25f);
  EXPECT_EQ(pr.pr_fFarClipDistance, -9999.0f);
  EXPECT_EQ(pr.pr_vObjectStretch, FLOAT3D(1, 1, 1));
  EXPECT_TRUE(pr.pr_boxScreen.IsEmpty());
  EXPECT_FALSE(pr.IsPerspective());

  pr.Prepare();
  EXPECT_TRUE(pr.pr_bPrepared);
  FLOAT3D v;
  pr.ProjectCoordinate(FLOAT3D(1, 2, 3), v);
  EXPECT_EQ(v, FLOAT3D(1, 2, 3));
  CPlacement3D pl(FLOAT3D(1, 2, 3), ANGLE3D(10.1f, 0, 0));
  pr.ProjectPlacement(pl, pl);
  EXPECT_EQ(pl, CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(10, 0, 0)));
  EXPECT_EQ(pr.ClipLine(v, v), 0x8080u);
  EXPECT_EQ(pr.TestSphereToFrustum(v, 1.0f), 1);
}

TEST(SimpleProjection, ObjectsLandInFrontOfOrBehindTheViewer)
{
  const CPlacement3D plViewer(FLOAT3D(0, 0, 0), ANGLE3D(90, 0, 0));
  FLOAT3D v;
  PreparedSimple(CPlacement3D(FLOAT3D(-10, 0, 0), ANGLE3D(0, 0, 0)), plViewer).ProjectCoordinate(FLOAT3D(0, 0, 0), v);
  ExpectNear(v, FLOAT3D(0, 0, -10));
  const CSimpleProjection3D prBehind = PreparedSimple(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0)), plViewer);
  prBehind.ProjectCoordinate(FLOAT3D(0, 0, 0), v);
  ExpectNear(v, FLOAT3D(0, 0, 10));
  EXPECT_NEAR(prBehind.GetDistance(FLOAT3D(0, 0, 0)), 10.0f, 1e-4f);
}

TEST(SimpleProjection, FacingHandleStretchAndBoxes)
{
  // facing the viewer: the object's angles do not matter, its position does
  CSimpleProjection3D pr;
  pr.pr_bFaceViewer = TRUE;
  pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(30, 0, 0));
  pr.pr_plObject = CPlacement3D(FLOAT3D(1, 0, -5), ANGLE3D(0, 0, 0));
  pr.Prepare();
  FLOAT3D v0, v1, v2;
  pr.ProjectCoordinate(FLOAT3D(1, 1, 0), v0);
  pr.pr_plObject.pl_aOrientation = ANGLE3D(70, -20, 45);
  pr.Prepare();
  pr.ProjectCoordinate(FLOAT3D(1, 1, 0), v1);
  EXPECT_EQ(v0, v1);
  pr.pr_plObject.pl_vPosition = FLOAT3D(2, 0, -5);
  pr.Prepare();
  pr.ProjectCoordinate(FLOAT3D(1, 1, 0), v2);
  EXPECT_NE(v1, v2);

  // the handle is the object point that the placement puts at its position
  CSimpleProjection3D prHandle;
  prHandle.pr_vObjectHandle = FLOAT3D(0, 1, 0);
  prHandle.Prepare();
  prHandle.ProjectCoordinate(FLOAT3D(0, 1, 0), v0);
  EXPECT_EQ(v0, FLOAT3D(0, 0, 0));

  // a cube of twice the largest extent each way around the projected centre
  FLOATaabbox3D box;
  PreparedSimple(CPlacement3D(FLOAT3D(5, 0, 0), ANGLE3D(0, 0, 0)), CPlacement3D())
    .ProjectAABBox(FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 3)), box);
  EXPECT_EQ(box.Size(), FLOAT3D(12, 12, 12));
  EXPECT_EQ(box.Center(), FLOAT3D(5.5f, 1, 1.5f));

  // planes follow the object, distances are not renormalised
  CSimpleProjection3D prStretched;
  prStretched.pr_vObjectStretch = FLOAT3D(2, 2, 2);
  prStretched.pr_plObject.pl_vPosition = FLOAT3D(0, 3, 0);
  prStretched.Prepare();
  FLOATplane3D pl;
  prStretched.Project(FLOATplane3D(FLOAT3D(0, 1, 0), 1.0f), pl);
  EXPECT_EQ(pl, FLOATplane3D(FLOAT3D(0, 2, 0), 7.0f));
  EXPECT_TRUE(prStretched.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, 1), 0)));
  EXPECT_FALSE(prStretched.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, -1), 0)));
}

TEST(SimpleProjectionDouble, AgreesWithTheFloatProjectionAndKeepsPlanesUnit)
{
  const CPlacement3D plObject(FLOAT3D(1, 2, 3), ANGLE3D(30, -20, 10));
  const CPlacement3D plViewer(FLOAT3D(-4, 0, 2), ANGLE3D(-60, 15, 0));
  CSimpleProjection3D_DOUBLE prd;
  EXPECT_FALSE(prd.prd_bPrepared);
  prd.prd_plObject = plObject;
  prd.prd_plViewer = plViewer;
  prd.Prepare();
  const CSimpleProjection3D pr = PreparedSimple(plObject, plViewer);

  const CPlacement3D plIn(FLOAT3D(0.5f, -1, 2), ANGLE3D(12, 34, 56));
  CPlacement3D plFloat, plDouble;
  pr.ProjectPlacement(plIn, plFloat);
  prd.ProjectPlacement(plIn, plDouble);
  ExpectNear(plDouble.pl_vPosition, plFloat.pl_vPosition);
  EXPECT_EQ(plDouble.pl_aOrientation, plFloat.pl_aOrientation);

  // a uniformly stretched object: the normal stays unit, the distance doubles, then moves
  CSimpleProjection3D_DOUBLE prdStretched;
  prdStretched.prd_vObjectStretch = FLOAT3D(2, 2, 2);
  prdStretched.prd_plObject.pl_vPosition = FLOAT3D(0, 3, 0);
  prdStretched.Prepare();
  DOUBLEplane3D pl;
  prdStretched.Project(DOUBLEplane3D(DOUBLE3D(0, 1, 0), 1.5), pl);
  EXPECT_EQ(pl, DOUBLEplane3D(DOUBLE3D(0, 1, 0), 6.0));
  DOUBLEaabbox3D box;
  prdStretched.ProjectAABBox(DOUBLEaabbox3D(DOUBLE3D(0, 0, 0), DOUBLE3D(1, 2, 3)), box);
  EXPECT_EQ(box.Size(), DOUBLE3D(12, 12, 12));
  EXPECT_EQ(box.Center(), DOUBLE3D(1, 5, 3));
}
