/*
 * Checks how the projection classes turn a placement, a stretch and a screen into view
 * coordinates, pixels and clip planes. A test fills the public fields, calls Prepare to derive the
 * rest, and then projects points or reads the derived values; after changing a field it calls
 * Prepare again before looking at results. The viewer looks along -z, so visible points have
 * negative z. ProjectCoordinate leaves screen y pointing up, while PostClip turns it down. The
 * last test covers CAnyProjection3D, which holds one of these projections by value and points at
 * it.
 */
#include "VectorTestSupport.h"

#include <Engine/Math/Projection.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <gtest/gtest.h>

#include <vector>

// Returns the projection by value, already prepared, with handle, stretch and clip distances left
// at their defaults.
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
  // A negative far distance means that there is no far plane; the perspective sphere cases rely on
  // this.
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
  // Input and output are the same object, so the projection must work in place. The heading also
  // snaps to the 0.25 grid, which turns 10.1 into 10.
  pr.ProjectPlacement(pl, pl);
  EXPECT_EQ(pl, CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(10, 0, 0)));
  // The simple projection clips nothing: both ends are reported as untouched and any sphere counts
  // as inside.
  EXPECT_EQ(pr.ClipLine(v, v), 0x8080u);
  EXPECT_EQ(pr.TestSphereToFrustum(v, 1.0f), 1);
}

TEST(SimpleProjection, ObjectsLandInFrontOfOrBehindTheViewer)
{
  const CPlacement3D plViewer(FLOAT3D(0, 0, 0), ANGLE3D(90, 0, 0));
  FLOAT3D v;
  // Heading 90 turns the viewer towards -x, so an object at x = -10 lies 10 units straight ahead,
  // at z = -10.
  PreparedSimple(CPlacement3D(FLOAT3D(-10, 0, 0), ANGLE3D(0, 0, 0)), plViewer).ProjectCoordinate(FLOAT3D(0, 0, 0), v);
  ExpectNear(v, FLOAT3D(0, 0, -10));
  const CSimpleProjection3D prBehind = PreparedSimple(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0)), plViewer);
  prBehind.ProjectCoordinate(FLOAT3D(0, 0, 0), v);
  ExpectNear(v, FLOAT3D(0, 0, 10));
  // The distance is positive although the point lies behind the viewer.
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
  // Only the angles change here, so the projected point must come out exactly the same, not merely
  // close.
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
  // The extents are 1, 2 and 3, so the box reaches 2 · 3 = 6 each way, 12 in all. Its centre (0.5,
  // 1, 1.5) only moves by the object's x = 5.
  EXPECT_EQ(box.Size(), FLOAT3D(12, 12, 12));
  EXPECT_EQ(box.Center(), FLOAT3D(5.5f, 1, 1.5f));

  // planes follow the object, distances are not renormalised
  CSimpleProjection3D prStretched;
  prStretched.pr_vObjectStretch = FLOAT3D(2, 2, 2);
  prStretched.pr_plObject.pl_vPosition = FLOAT3D(0, 3, 0);
  prStretched.Prepare();
  FLOATplane3D pl;
  prStretched.Project(FLOATplane3D(FLOAT3D(0, 1, 0), 1.0f), pl);
  // The normal takes on the stretch, and the distance adds the normal's product with the position:
  // 1 + 2 · 3 = 7.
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
  // The angles can be compared exactly because both versions snap them to the same grid; the
  // positions only agree within a tolerance.
  EXPECT_EQ(plDouble.pl_aOrientation, plFloat.pl_aOrientation);

  // a uniformly stretched object: the normal stays unit, the distance doubles, then moves
  CSimpleProjection3D_DOUBLE prdStretched;
  prdStretched.prd_vObjectStretch = FLOAT3D(2, 2, 2);
  prdStretched.prd_plObject.pl_vPosition = FLOAT3D(0, 3, 0);
  prdStretched.Prepare();
  DOUBLEplane3D pl;
  prdStretched.Project(DOUBLEplane3D(DOUBLE3D(0, 1, 0), 1.5), pl);
  // The distance is stretched first and moved afterwards: 1.5 · 2 + 3 = 6.
  EXPECT_EQ(pl, DOUBLEplane3D(DOUBLE3D(0, 1, 0), 6.0));
  DOUBLEaabbox3D box;
  prdStretched.ProjectAABBox(DOUBLEaabbox3D(DOUBLE3D(0, 0, 0), DOUBLE3D(1, 2, 3)), box);
  EXPECT_EQ(box.Size(), DOUBLE3D(12, 12, 12));
  // The centre goes the same way: (0.5, 1, 1.5) doubles to (1, 2, 3), and the position adds 3 to
  // y.
  EXPECT_EQ(box.Center(), DOUBLE3D(1, 5, 3));
}

// A 640 × 480 view with a 90-degree field of view from the origin, looking along −z.
static CPerspectiveProjection3D PreparedPerspective(FLOAT fFar = -9999.0f)
{
  CPerspectiveProjection3D pr;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  // Half of 640 pixels over the tangent of 45 degrees gives a scale of 320 pixels per unit at
  // distance 1, the number behind most expectations below.
  pr.ppr_fFOVWidth = 90;
  pr.pr_fAspectRatio = 1;
  pr.pr_fFarClipDistance = fFar;
  pr.Prepare();
  return pr;
}

// A line before and after clipping, and the code ClipLine answers.
struct ClipLineCase {
  FLOAT3D v0, v1;
  // The low byte describes v0 and the high byte v1: 0x80 for an end left alone, 0x01 for one moved
  // to the near plane, 0x02 for one moved to the far plane. Zero means that nothing of the line is
  // left. So 0x280 keeps v0 and cuts v1 at the far plane.
  ULONG ulCode;
  FLOAT3D v0After, v1After;
};

static void ExpectClipLines(const CProjection3D &pr, const std::vector<ClipLineCase> &aCases)
{
  for (const ClipLineCase &c : aCases) {
    // ClipLine moves the ends in place, so it works on copies of the case.
    FLOAT3D v0 = c.v0, v1 = c.v1;
    EXPECT_EQ(pr.ClipLine(v0, v1), c.ulCode) << c.v0(3) << " " << c.v1(3);
    // The ends carry no meaning once the whole line is clipped away, so they are not compared.
    if (c.ulCode != 0) {
      ExpectNear(v0, c.v0After);
      ExpectNear(v1, c.v1After);
    }
  }
}

static void ExpectPlaneNear(const FLOATplane3D &pl, const FLOATplane3D &plExpected)
{
  ExpectNear(pl.Normal(), plExpected.Normal());
  EXPECT_NEAR(pl.pl_distance, plExpected.pl_distance, 1e-4f);
}

TEST(PerspectiveProjection, ScreenMappingAndSidePlanes)
{
  const CPerspectiveProjection3D pr = PreparedPerspective();
  EXPECT_TRUE(pr.IsPerspective());
  EXPECT_EQ(pr.pr_vScreenCenter, FLOAT2D(320, 240));
  // The ratios are negative because they get divided by a negative z. For x = 1 and z = -1 the
  // pixel is 320 + 1 · (-320) / (-1) = 640.
  EXPECT_NEAR(pr.ppr_fRatioX, -320, 1e-3f);
  EXPECT_NEAR(pr.ppr_fRatioY, -320, 1e-3f);
  EXPECT_EQ(pr.pr_fDepthBufferFactor, -0.25f);

  // The third component differs between the two paths: ProjectCoordinate keeps z, while PostClip
  // returns 1/z, so z = -4 becomes -0.25.
  struct { FLOAT3D v; FLOAT3D vProjected; FLOAT3D vPostClipped; } aCases[] = {
    {FLOAT3D(0, 0, -1), FLOAT3D(320, 240, -1), FLOAT3D(320, 240, -1)},
    {FLOAT3D(1, 1, -1), FLOAT3D(640, 560, -1), FLOAT3D(640, -80, -1)},   // y up before, down after
    {FLOAT3D(-2, 0, -4), FLOAT3D(160, 240, -4), FLOAT3D(160, 240, -0.25f)},
  };
  for (const auto &c : aCases) {
    FLOAT3D vProjected, vPostClipped;
    FLOAT fSize;
    pr.ProjectCoordinate(c.v, vProjected);
    pr.PostClip(c.v, 2.0f, vPostClipped, fSize);
    ExpectNear(vProjected, c.vProjected, 1e-3f);
    ExpectNear(vPostClipped, c.vPostClipped, 1e-3f);
    // A radius of 2 covers 2 · 320 pixels at distance 1, and 160 at distance 4.
    EXPECT_NEAR(fSize, -640.0f / c.v(3), 1e-3f);
  }
  ExpectPlaneNear(pr.pr_plClipLeft, FLOATplane3D(FLOAT3D(0.70710678f, 0, -0.70710678f), 0));
  // The normals point into the view volume. The half height of 240 against the scale of 320 forms
  // a 3-4-5 triangle, hence 0.6 and 0.8.
  ExpectPlaneNear(pr.pr_plClipTop, FLOATplane3D(FLOAT3D(0, -0.8f, -0.6f), 0));
  ExpectPlaneNear(pr.pr_plClipBottom, FLOATplane3D(FLOAT3D(0, 0.8f, -0.6f), 0));
  EXPECT_NEAR(pr.pr_plClipLeft.PointDistance(FLOAT3D(-1, 0, -1)), 0.0f, 1e-6f);

  // a clip box narrows the volume and moves the centre to its corner
  CPerspectiveProjection3D prClipped = PreparedPerspective();
  prClipped.ppr_boxClip = FLOATaabbox2D(FLOAT2D(320, 0), FLOAT2D(640, 480));
  prClipped.Prepare();
  // The centre is measured from the corner of the clip box: 320 - 320 = 0 across and 240 - 0 down.
  // The left plane then contains the viewing axis.
  EXPECT_EQ(prClipped.pr_vScreenCenter, FLOAT2D(0, 240));
  ExpectPlaneNear(prClipped.pr_plClipLeft, FLOATplane3D(FLOAT3D(1, 0, 0), 0));
  // a fixed scale: one pixel covers 0.01 units at distance 1
  CPerspectiveProjection3D prFixed = PreparedPerspective();
  prFixed.ppr_fUnitsPerPixel = 0.01f;
  prFixed.ppr_fReferenceDistance = 1;
  prFixed.Prepare();
  // The scale is now the reference distance over the units per pixel, 1 / 0.01 = 100, and the
  // field of view no longer matters.
  EXPECT_EQ(prFixed.ppr_fRatioX, -100.0f);
  EXPECT_EQ(prFixed.ppr_fRatioY, -100.0f);
  EXPECT_EQ(prFixed.pr_vScreenCenter, FLOAT2D(0, 0));
}

TEST(PerspectiveProjection, FrustumTestsAndLineClipping)
{
  const CPerspectiveProjection3D pr = PreparedPerspective();
  const CPerspectiveProjection3D prFar = PreparedPerspective(100);
  // The result is +1 for wholly inside, 0 for crossing a plane and -1 for outside. The last sphere
  // lies about 7.07 beyond the left plane, more than its radius of 1.
  struct { const CPerspectiveProjection3D *ppr; FLOAT3D vCenter; FLOAT fRadius; INDEX iResult; } aSpheres[] = {
    {&pr, FLOAT3D(0, 0, -0.1f), 0.1f, -1},     // in front of the near plane
    {&pr, FLOAT3D(0, 0, -10), 1, +1},
    {&pr, FLOAT3D(0, 0, -10), 20, 0},
    {&pr, FLOAT3D(0, 0, -1e6f), 1, +1},        // no far plane
    {&prFar, FLOAT3D(0, 0, -200), 1, -1},
    {&prFar, FLOAT3D(0, 0, -100), 1, 0},
    {&pr, FLOAT3D(-20, 0, -10), 1, -1},        // beyond the left plane
  };
  for (const auto &c : aSpheres) {
    EXPECT_EQ(c.ppr->TestSphereToFrustum(c.vCenter, c.fRadius), c.iResult) << c.vCenter(1) << " " << c.vCenter(3);
  }
  const FLOATaabbox3D boxUnit(FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1));
  EXPECT_EQ(pr.TestBoxToFrustum(FLOATobbox3D(boxUnit + FLOAT3D(0, 0, -10))), +1);
  // This box spans z from -2 to 0 and so straddles the near plane at -0.25.
  EXPECT_EQ(pr.TestBoxToFrustum(FLOATobbox3D(boxUnit + FLOAT3D(0, 0, -1))), 0);
  EXPECT_EQ(pr.TestBoxToFrustum(FLOATobbox3D(boxUnit + FLOAT3D(0, 0, 5))), -1);

  // In the last case z falls from 0.75 to -1.25 and meets -0.25 halfway, at x = 1. That point is
  // far outside the right side plane and still stays, because ClipLine cuts by depth only.
  ExpectClipLines(pr, {
    {FLOAT3D(0, 0, -1), FLOAT3D(0, 0, 1), 0x180, FLOAT3D(0, 0, -1), FLOAT3D(0, 0, -0.25f)},
    {FLOAT3D(0, 0, -0.1f), FLOAT3D(1, 0, -0.1f), 0, FLOAT3D(), FLOAT3D()},
    {FLOAT3D(0, 0, -1), FLOAT3D(0, 5, -500), 0x8080, FLOAT3D(0, 0, -1), FLOAT3D(0, 5, -500)},
    {FLOAT3D(2, 0, 0.75f), FLOAT3D(0, 0, -1.25f), 0x8001, FLOAT3D(1, 0, -0.25f), FLOAT3D(0, 0, -1.25f)},
  });
  ExpectClipLines(prFar, {
    {FLOAT3D(0, 0, -50), FLOAT3D(0, 0, -200), 0x280, FLOAT3D(0, 0, -50), FLOAT3D(0, 0, -100)},
    {FLOAT3D(0, 0, -150), FLOAT3D(0, 0, -200), 0, FLOAT3D(), FLOAT3D()},
  });

  // The viewer must be in front of the plane by some margin: 0.005 is not enough and 0.02 is. The
  // test does not pin the limit down further.
  EXPECT_FALSE(pr.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, 1), -0.005f)));
  EXPECT_TRUE(pr.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, 1), -0.02f)));
}

TEST(PerspectiveProjection, WindingMirrorsRaysAndGradients)
{
  CPerspectiveProjection3D pr = PreparedPerspective();
  EXPECT_FALSE(pr.pr_bInverted);
  pr.pr_vObjectStretch = FLOAT3D(1, -1, 1);
  pr.Prepare();
  // Each mirroring flips the winding once, so the negative stretch sets the flag and the mirror
  // added next clears it again.
  EXPECT_TRUE(pr.pr_bInverted);
  pr.pr_bMirror = TRUE;
  pr.pr_plMirror = FLOATplane3D(FLOAT3D(1, 0, 0), 2);   // the plane x = 2
  pr.Prepare();
  EXPECT_FALSE(pr.pr_bInverted);
  // The viewer at x = 0 is reflected in the plane x = 2 and lands at x = 4.
  EXPECT_EQ(pr.pr_vViewerPosition, FLOAT3D(4, 0, 0));
  // the mirrored viewer sees a point in front of the mirror at its reflection
  FLOAT3D vView;
  pr.pr_vObjectStretch = FLOAT3D(1, 1, 1);
  pr.pr_plObject.pl_vPosition = FLOAT3D(1, 0, -3);
  pr.Prepare();
  pr.PreClip(FLOAT3D(0, 0, 0), vView);
  // The object at x = 1 shows up at 4 - 1 = 3, since the mirrored view also runs x the other way.
  // This is why the mirror's normal changes sign in the check that follows.
  ExpectNear(vView, FLOAT3D(3, 0, -3));
  ExpectPlaneNear(pr.pr_plMirrorView, FLOATplane3D(FLOAT3D(-1, 0, 0), -2));

  // a ray through a pixel starts at the viewer and points where the pixel shows
  CPerspectiveProjection3D prTurned = PreparedPerspective();
  prTurned.pr_plViewer = CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(30, 0, 0));
  prTurned.Prepare();
  CPlacement3D plRay;
  prTurned.RayThroughPoint(FLOAT3D(320, 240, 0), plRay);
  EXPECT_EQ(plRay, CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(30, 0, 0)));
  prTurned.RayThroughPoint(FLOAT3D(640, 240, 0), plRay);   // the right edge: 45 degrees to the right
  // Headings grow to the left, so 45 degrees to the right of heading 30 is 30 - 45 = -15.
  EXPECT_EQ(plRay.pl_aOrientation, ANGLE3D(-15, 0, 0));

  // 1/z over a plane facing the viewer at distance 5 is flat
  CPlanarGradients pg;
  pr.MakeOoKGradient(FLOATplane3D(FLOAT3D(0, 0, 1), -5), pg);
  // The value is the near distance over the depth of the plane, 0.25 / 5 = 0.05.
  EXPECT_FLOAT_EQ(pg.pg_f00, 0.05f);
  EXPECT_EQ(pg.pg_fDOverDI, 0.0f);
  EXPECT_EQ(pg.pg_fDOverDJ, 0.0f);
}

TEST(ParallelProjections, IsometricMappingPlanesAndClipping)
{
  CIsometricProjection3D pr;
  pr.ipr_fZoomFactor = 2;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(200, 100));
  pr.Prepare();
  FLOAT3D v;
  pr.PostClip(FLOAT3D(10, 5, -3), v);
  // The centre is (100, 50) and the zoom 2: x = 100 + 20, and y = 50 - 10 because PostClip points
  // down. ProjectCoordinate adds the 10 instead and gives 60. Depth has no influence.
  EXPECT_EQ(FLOAT2D(v(1), v(2)), FLOAT2D(120, 40));
  pr.ProjectCoordinate(FLOAT3D(10, 5, -3), v);
  EXPECT_EQ(v, FLOAT3D(120, 60, -3));
  // Half the screen divided by the zoom gives the distances: 100 / 2 = 50 across and 50 / 2 = 25
  // down.
  EXPECT_EQ(pr.pr_plClipLeft, FLOATplane3D(FLOAT3D(1, 0, 0), -50));
  EXPECT_EQ(pr.pr_plClipBottom, FLOATplane3D(FLOAT3D(0, 1, 0), -25));
  EXPECT_EQ(pr.MipFactor(), 9.0f);
  {
    // x · zoom · stretch in that order: a float product grouped the other way differs here
    CIsometricProjection3D prStretched;
    prStretched.ipr_fZoomFactor = 3;
    prStretched.pr_fViewStretch = 0.1f;
    // A screen box around zero puts the centre at zero, so no addition can round away the
    // difference being tested.
    prStretched.pr_boxScreen = FLOATaabbox2D(FLOAT2D(-100, -50), FLOAT2D(100, 50));
    prStretched.Prepare();
    const FLOAT fScaled = 0.7f * 3.0f * 0.1f;
    // Guards the test itself: if both groupings gave the same float, the exact comparisons below
    // would prove nothing.
    ASSERT_NE(fScaled, 0.7f * (3.0f * 0.1f));
    prStretched.PostClip(FLOAT3D(0.7f, 0.7f, -1), v);
    EXPECT_EQ(FLOAT2D(v(1), v(2)), FLOAT2D(fScaled, -fScaled));
    prStretched.ProjectCoordinate(FLOAT3D(0.7f, 0.7f, -1), v);
    EXPECT_EQ(v, FLOAT3D(fScaled, fScaled, -1));
  }
  pr.ipr_fZoomFactor = -2;
  pr.Prepare();
  // A negative zoom turns the normal of the side plane round but leaves its distance alone.
  EXPECT_EQ(pr.pr_plClipLeft, FLOATplane3D(FLOAT3D(-1, 0, 0), -50));
  pr.ipr_fZoomFactor = 2;
  pr.Prepare();

  // The sphere test respects the near plane, whereas ClipLine below cuts at z = 0.
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(0, 0, -0.1f), 0.1f), -1);
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(0, 0, -10), 1), +1);
  // The right plane is at x = 50, so a radius of 1 around 49.5 crosses it, while around 52 it
  // stays clear of it.
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(49.5f, 0, -10), 1), 0);
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(52, 0, -10), 1), -1);

  // The third line is cut halfway, at (1, 2, 0). In the last one v0 already lies on z = 0 and is
  // still reported as moved.
  ExpectClipLines(pr, {
    {FLOAT3D(0, 0, 1), FLOAT3D(0, 0, -1), 0x8001, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -1)},
    {FLOAT3D(0, 0, 1), FLOAT3D(0, 0, 2), 0, FLOAT3D(), FLOAT3D()},
    {FLOAT3D(2, 4, -1), FLOAT3D(0, 0, 1), 0x0180, FLOAT3D(2, 4, -1), FLOAT3D(1, 2, 0)},
    {FLOAT3D(2, 4, -1), FLOAT3D(0, 0, -1), 0x8080, FLOAT3D(2, 4, -1), FLOAT3D(0, 0, -1)},
    {FLOAT3D(0, 0, -0.0f), FLOAT3D(0, 0, -1), 0x8001, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -1)},
  });
  // a moved point lands on the view side of z = 0: −0
  FLOAT3D v0(0, 0, 1), v1(0, 0, -1);
  pr.ClipLine(v0, v1);
  // Equality treats 0 and -0 alike, so only the sign bit can show the difference.
  EXPECT_TRUE(std::signbit(v0(3)));

  // the ray through the centre pixel starts on the view plane above the object's origin
  CPlacement3D plRay;
  pr.RayThroughPoint(FLOAT3D(100, 50, 0), plRay);
  EXPECT_EQ(plRay.pl_vPosition, FLOAT3D(0, 0, 0));
}

TEST(ParallelProjections, ObliqueViewShiftsWithDepth)
{
  CParallelProjection3D pr;
  pr.pap_fScaleX = pr.pap_fScaleY = 1;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(100, 100));
  pr.Prepare();
  // Without any shift by depth the oblique view looks straight along -z, like the isometric one.
  EXPECT_EQ(pr.pap_vViewDirection, FLOAT3D(0, 0, -1));
  EXPECT_TRUE(pr.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, 1), 0)));
  EXPECT_FALSE(pr.IsViewerPlaneVisible(FLOATplane3D(FLOAT3D(0, 0, -1), 0)));
  EXPECT_EQ(pr.pr_plClipLeft, FLOATplane3D(FLOAT3D(1, 0, 0), -50));
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(0, 0, -0.1f), 0.1f), -1);   // behind the near plane
  EXPECT_EQ(pr.TestSphereToFrustum(FLOAT3D(0, 0, -10), 1), +1);
  ExpectClipLines(pr, {
    {FLOAT3D(0, 0, 1), FLOAT3D(0, 0, -1), 0x8001, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -1)},
    {FLOAT3D(0, 0, 1), FLOAT3D(0, 0, 2), 0, FLOAT3D(), FLOAT3D()},
  });
  FLOAT3D v0(0, 0, 1), v1(0, 0, -1);
  pr.ClipLine(v0, v1);
  EXPECT_TRUE(std::signbit(v0(3)));

  pr.pap_fZToScreenX = 0.5f;
  pr.pap_fZToScreenY = -0.25f;
  pr.pap_fScaleX = 2;
  pr.pap_fScaleY = 4;
  pr.Prepare();
  FLOAT3D v;
  pr.ProjectCoordinate(FLOAT3D(1, 1, -4), v);
  // Depth -4 shifts x by -4 · 0.5 = -2 and y by -4 · -0.25 = 1, on top of the scaled coordinates 2
  // and 4.
  EXPECT_EQ(v, FLOAT3D(50 - 2 + 2, 50 + 1 + 4, -4));
  pr.PostClip(FLOAT3D(1, 1, -4), v);
  EXPECT_EQ(FLOAT2D(v(1), v(2)), FLOAT2D(50 - 2 + 2, 50 - 4 - 1));
  // points along the view direction land on one pixel
  FLOAT3D vFar;
  pr.ProjectCoordinate(FLOAT3D(1, 1, -4) + pr.pap_vViewDirection * 3, vFar);
  // v holds the PostClip result by now. Its x still serves, but its y is flipped, so the unflipped
  // 55 is written out.
  EXPECT_EQ(FLOAT2D(vFar(1), vFar(2)), FLOAT2D(v(1), 55));
  EXPECT_EQ(pr.MipFactor(7), 9.0f);
  // the side planes pass through the screen's edges as PostClip draws them
  const FLOAT3D vLeftTop(-24, 12.25f, -4);
  pr.PostClip(vLeftTop, v);
  EXPECT_EQ(FLOAT2D(v(1), v(2)), FLOAT2D(0, 0));
  EXPECT_NEAR(pr.pr_plClipLeft.PointDistance(vLeftTop), 0.0f, 1e-5f);
  EXPECT_NEAR(pr.pr_plClipTop.PointDistance(vLeftTop), 0.0f, 1e-5f);
  // Positive distances confirm that the normals point inwards: the corner lies on the left and top
  // planes and inside the other two.
  EXPECT_GT(pr.pr_plClipRight.PointDistance(vLeftTop), 0.0f);
  EXPECT_GT(pr.pr_plClipBottom.PointDistance(vLeftTop), 0.0f);
}

TEST(AnyProjection, PointsAtTheProjectionItWasGivenAlsoInCopies)
{
  CAnyProjection3D apr;
  EXPECT_EQ(apr.ap_CurrentProjection, nullptr);
  apr = PreparedPerspective();
  EXPECT_TRUE(apr.IsPerspective());
  EXPECT_TRUE(apr->IsPerspective());
  CAnyProjection3D aprCopy(apr);
  // The copy must point at its own member. Copying the pointer as it is would tie the copy to the
  // source's lifetime and contents.
  EXPECT_EQ(aprCopy.ap_CurrentProjection, &aprCopy.ap_Perspective);
  FLOAT3D v;
  aprCopy->ProjectCoordinate(FLOAT3D(0, 0, -1), v);
  EXPECT_EQ(FLOAT2D(v(1), v(2)), FLOAT2D(320, 240));
  // Assigning another kind of projection switches the holder over, and both ways of dereferencing
  // follow.
  apr = CSimpleProjection3D();
  EXPECT_TRUE(apr.IsSimple());
  EXPECT_FALSE((*apr).IsPerspective());
}
