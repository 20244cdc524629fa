/*
 * Checks the math layer on hand-computed cases: boxes, vectors, matrices and planes, conversions
 * between angles, matrices and quaternions, scalar rounding, box contact and the FPU precision
 * mode. The rotation tests go round in circles on purpose: angles become a matrix, the matrix
 * becomes angles or a quaternion, and the results are compared with the start. Components and
 * matrix entries are counted from 1. Exact comparison is used where results are snapped or exactly
 * representable, a tolerance where rounding remains. The precision mode outlives a test, so the
 * test that switches it has to leave 64 bits behind.
 */
#include <Engine/Math/Geometry.h>
#include <Engine/Math/FPUPrecision.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

// Copying the bytes reads the representation without breaking the aliasing rules, and lets NaN and
// signed zeros be told apart, which a float comparison cannot do.
static uint32_t Bits(float f)
{
  uint32_t ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

static float FromBits(uint32_t ul)
{
  float f;
  memcpy(&f, &ul, sizeof(f));
  return f;
}

// The tolerance is absolute and applies to each component separately, so it suits vectors of about
// unit size.
static void ExpectNear(const FLOAT3D &v, FLOAT x, FLOAT y, FLOAT z, FLOAT fTolerance = 1e-5f)
{
  EXPECT_NEAR(v(1), x, fTolerance);
  EXPECT_NEAR(v(2), y, fTolerance);
  EXPECT_NEAR(v(3), z, fTolerance);
}

TEST(MathTemplates, NewBoxIsEmptyWithTheStoredBoundAndGrowsFromItsFirstPoint)
{
  FLOATaabbox3D box;
  EXPECT_TRUE(box.IsEmpty());
  // The two patterns differ in the sign bit alone: the minimum starts at 3e38f and the maximum at
  // -3e38f. With the minimum above the maximum, the first point added replaces both.
  EXPECT_EQ(Bits(box.Min()(1)), 0x7F61B1E6u);
  EXPECT_EQ(Bits(box.Max()(3)), 0xFF61B1E6u);
  // The double box holds the float value widened, which is not the same number as the double 3e38.
  EXPECT_EQ((AABBox<double, 3>().Min()(2)), double(3e38f));

  box |= FLOAT3D(1.0f, -2.0f, 3.0f);
  EXPECT_FALSE(box.IsEmpty());
  EXPECT_EQ(box.Size(), FLOAT3D(0.0f, 0.0f, 0.0f));
  box |= FLOATaabbox3D(FLOAT3D(-1.0f, 0.0f, 0.0f), FLOAT3D(2.0f, 4.0f, 1.0f));
  EXPECT_EQ(box.Min(), FLOAT3D(-1.0f, -2.0f, 0.0f));
  EXPECT_EQ(box.Max(), FLOAT3D(2.0f, 4.0f, 3.0f));
  EXPECT_EQ(box.Center(), FLOAT3D(0.5f, 1.0f, 1.5f));

  // The intersection takes the larger minimum, 5, and the smaller maxima, 2, 4 and 3, so the
  // bounds cross and the box counts as empty again.
  box &= FLOATaabbox3D(FLOAT3D(5.0f, 5.0f, 5.0f));
  EXPECT_TRUE(box.IsEmpty());
}

TEST(MathTemplates, VectorsMatricesAndPlanesFollowTheColumnConvention)
{
  const FLOAT3D vX(1.0f, 0.0f, 0.0f), vY(0.0f, 1.0f, 0.0f);
  // Between vectors, * is the cross product and % the dot product.
  EXPECT_EQ(vX * vY, FLOAT3D(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(vX % vY, 0.0f);
  EXPECT_EQ(FLOAT3D(3.0f, 4.0f, 0.0f).Length(), 5.0f);

  // row i · v, and A × B applies B first
  FLOATmatrix3D mA, mB;
  mA.Identity();
  mA(1, 2) = 2.0f;
  mB.Diagonal(FLOAT3D(1.0f, 3.0f, 1.0f));
  EXPECT_EQ(mA * vY, FLOAT3D(2.0f, 1.0f, 0.0f));
  // The order matters for these matrices: B first takes vY to (0, 3, 0) and A then to (6, 3, 0),
  // while A first would end at (2, 3, 0).
  EXPECT_EQ((mA * mB) * vY, mA * (mB * vY));
  EXPECT_EQ(FLOATmatrix3D(mA).Transpose()(2, 1), 2.0f);

  const FLOATplane3D pl(vY, 2.0f);
  EXPECT_EQ(pl.PointDistance(FLOAT3D(5.0f, 3.0f, 0.0f)), 1.0f);
  EXPECT_EQ(pl.ProjectPoint(FLOAT3D(5.0f, 3.0f, 0.0f)), FLOAT3D(5.0f, 2.0f, 0.0f));
  // Negating a plane flips both normal and distance, so the point at height 3 over the plane at 2
  // goes from 1 to -1.
  EXPECT_EQ((-pl).PointDistance(FLOAT3D(5.0f, 3.0f, 0.0f)), -1.0f);
}

TEST(Rotations, FormsAgreeAndDirectionsFollowTheAngleConvention)
{
  const ANGLE3D aAngles[] = {
    ANGLE3D(0, 0, 0), ANGLE3D(30, 45, 10), ANGLE3D(-170.5f, 89.75f, 33), ANGLE3D(720, -45, 1e-3f),
  };
  for (const ANGLE3D &a : aAngles) {
    FLOATmatrix3D m, mFast, mInverse, mInverseFast;
    MakeRotationMatrix(m, a);
    MakeRotationMatrixFast(mFast, a);
    MakeInverseRotationMatrix(mInverse, a);
    MakeInverseRotationMatrixFast(mInverseFast, a);
    // Comparing bytes is stricter than ==: even a zero of the other sign would fail here.
    EXPECT_EQ(memcmp(&m, &mFast, sizeof(m)), 0);
    EXPECT_EQ(memcmp(&mInverse, &mInverseFast, sizeof(m)), 0);
    EXPECT_EQ(FLOATmatrix3D(m).Transpose(), mInverse);

    // the double forms store the same float values
    DOUBLEmatrix3D md, mdInverse;
    // These operators are assignments: ^= stores the rotation of the angles in the matrix, and !=
    // stores its inverse rather than comparing.
    md ^= a;
    mdInverse != a;
    EXPECT_EQ(md, DOUBLEmatrix3D(m));
    EXPECT_EQ(mdInverse, DOUBLEmatrix3D(mInverse));
  }
  FLOATmatrix3D mIdentity, m;
  mIdentity.Identity();
  MakeRotationMatrix(m, ANGLE3D(0, 0, 0));
  EXPECT_EQ(m, mIdentity);

  // Angles are heading, pitch, banking in degrees. The unrotated view runs along -z, positive
  // heading turns it toward -x and positive pitch raises it toward +y.
  struct { ANGLE3D a; FLOAT3D v; } aDirections[] = {
    {ANGLE3D(0, 0, 0), FLOAT3D(0, 0, -1)},
    {ANGLE3D(90, 0, 0), FLOAT3D(-1, 0, 0)},
    {ANGLE3D(0, 90, 0), FLOAT3D(0, 1, 0)},
    {ANGLE3D(0, 0, 77), FLOAT3D(0, 0, -1)},    // banking does not move the view
  };
  for (const auto &c : aDirections) {
    FLOAT3D v;
    AnglesToDirectionVector(c.a, v);
    ExpectNear(v, c.v(1), c.v(2), c.v(3));
  }
}

TEST(Rotations, DecompositionGivesTheAnglesBack)
{
  // At a pitch of ±90 heading and banking turn about the same axis, so just their difference or
  // sum can be recovered: 50 - 20 = 30 looking up, 10 + 40 = 50 looking down. All of it goes to
  // heading and banking becomes 0.
  struct { ANGLE3D aIn; ANGLE3D aOut; } aCases[] = {
    {ANGLE3D(30, 45, 10), ANGLE3D(30, 45, 10)},
    {ANGLE3D(-120, -30, 170), ANGLE3D(-120, -30, 170)},
    {ANGLE3D(50, 90, 20), ANGLE3D(30, 90, 0)},     // straight up: heading − banking
    {ANGLE3D(10, -90, 40), ANGLE3D(50, -90, 0)},   // straight down: heading + banking
  };
  for (const auto &c : aCases) {
    FLOATmatrix3D m;
    MakeRotationMatrix(m, c.aIn);
    ANGLE3D a, aDouble;
    DecomposeRotationMatrix(a, m);
    // Exact equality holds because the result is snapped to steps of 0.25; a new case needs
    // expected angles that are multiples of that.
    EXPECT_EQ(a, c.aOut) << a(1) << " " << a(2) << " " << a(3);
    DOUBLEmatrix3D md;
    md ^= c.aIn;
    aDouble ^= md;
    EXPECT_EQ(aDouble, c.aOut) << aDouble(1) << " " << aDouble(2) << " " << aDouble(3);
  }

  // unsnapped: the exact decomposition, not a multiple of 0.25
  FLOATmatrix3D m;
  MakeRotationMatrix(m, ANGLE3D(12.3f, 4.56f, -7.89f));
  ANGLE3D a;
  DecomposeRotationMatrixNoSnap(a, m);
  EXPECT_NEAR(a(1), 12.3f, 1e-3f);
  EXPECT_NEAR(a(2), 4.56f, 1e-3f);
  EXPECT_NEAR(a(3), -7.89f, 1e-3f);

  // a double matrix pushed just past a right angle still gives finite angles
  DOUBLEmatrix3D md;
  md ^= ANGLE3D(0, 90, 0);
  // This element is minus the sine of the pitch, so the sine is slightly above 1, where a plain
  // arcsine gives NaN.
  md(2, 3) = -1.0000001;
  a ^= md;
  EXPECT_EQ(a, ANGLE3D(0, 90, 0));
}

TEST(Rotations, DirectionsAndUpVectorsBecomeAngles)
{
  // In the near vertical case the small horizontal part points to +z, which would otherwise mean a
  // heading of 180; its pitch of about 84.27 snaps to 84.25. In the last case the vector lies
  // halfway between +x (-90) and +z (180), hence -135.
  struct { FLOAT3D v; ANGLE3D a; } aCases[] = {
    {FLOAT3D(0, 0, -1), ANGLE3D(0, 0, 0)},
    {FLOAT3D(-1, 0, 0), ANGLE3D(90, 0, 0)},
    {FLOAT3D(0, 1, 0), ANGLE3D(0, 90, 0)},
    {FLOAT3D(0, 0.995f, 0.0999f), ANGLE3D(0, 84.25f, 0)},  // near vertical: heading kept 0
    {FLOAT3D(0.70710678f, 0, 0.70710678f), ANGLE3D(-135, 0, 0)},
  };
  for (const auto &c : aCases) {
    ANGLE3D a;
    DirectionVectorToAngles(c.v, a);
    EXPECT_EQ(a, c.a) << a(1) << " " << a(2) << " " << a(3);
  }

  // the up axis of the resulting rotation is the vector given
  const FLOAT3D aUps[] = {FLOAT3D(0, 1, 0), FLOAT3D(1, 0, 0), FLOAT3D(0, 0.6f, 0.8f)};
  for (const FLOAT3D &vUp : aUps) {
    ANGLE3D a;
    UpVectorToAngles(vUp, a);
    FLOATmatrix3D m;
    MakeRotationMatrix(m, a);
    // Column 2 is where the rotation takes the y axis. Turning about the up vector itself would
    // not change it, so the heading is left unchecked.
    ExpectNear(m.GetColumn(2), vUp(1), vUp(2), vUp(3), 1e-4f);
  }
}

TEST(Scalars, SnapRoundsHalfUpAndFloatToIntRoundsLikeTheProcessor)
{
  // Halves go toward positive infinity: 0.125 is half a step and becomes 0.25, while -0.125
  // becomes 0. An angle of 359.9 gives 360 and is not wrapped to 0.
  struct { FLOAT x, fSnapped; } aSnaps[] = {
    {0.125f, 0.25f}, {-0.125f, 0.0f}, {0.37f, 0.25f}, {-0.38f, -0.5f}, {359.9f, 360.0f},
  };
  for (const auto &c : aSnaps) {
    FLOAT x = c.x;
    Snap(x, 0.25f);
    EXPECT_EQ(x, c.fSnapped) << c.x;
    DOUBLE d = c.x;
    Snap(d, 0.25);
    EXPECT_EQ(d, c.fSnapped) << c.x;
  }

  // Ties go to the even integer, so 1.5 and 2.5 both give 2. 2147483520 is the largest float below
  // 2^31; from there up, and for NaN, the result is INT_MIN. As -2147483648 converts to the same
  // value properly, the result alone does not reveal an overflow.
  struct { FLOAT f; SLONG sl; } aInts[] = {
    {1.5f, 2}, {2.5f, 2}, {-1.5f, -2}, {-0.4f, 0}, {1536.0f, 1536},
    {2147483520.0f, 2147483520}, {2147483648.0f, INT_MIN}, {-2147483648.0f, INT_MIN},
    {-3e38f, INT_MIN}, {NAN, INT_MIN}, {INFINITY, INT_MIN},
  };
  for (const auto &c : aInts) {
    EXPECT_EQ(FloatToInt(c.f), c.sl) << c.f;
  }
}

TEST(Scalars, ValidFloatsAreOrdinaryFiniteNumbers)
{
  // the float fill pattern widened to double is an ordinary double
  struct { float f; BOOL bValid, bValidAsDouble; } aCases[] = {
    {0.0f, TRUE, TRUE}, {-3e38f, TRUE, TRUE}, {1e-45f, TRUE, TRUE},
    {FromBits(0xCDCDCDCDu), FALSE, TRUE}, {NAN, FALSE, FALSE}, {INFINITY, FALSE, FALSE},
    {-INFINITY, FALSE, FALSE},
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(IsValidFloat(c.f), c.bValid) << Bits(c.f);
    EXPECT_EQ(IsValidDouble(c.f), c.bValidAsDouble) << Bits(c.f);
  }
  double dFill;
  // The double has its own fill pattern of eight 0xCD bytes, with other bits than the widened
  // float pattern accepted above.
  const uint64_t uqFill = 0xCDCDCDCDCDCDCDCDull;
  memcpy(&dFill, &uqFill, sizeof(dFill));
  EXPECT_FALSE(IsValidDouble(dFill));
}

TEST(OrientedBoxes, TouchingCountsAsContact)
{
  const FLOATaabbox3D boxUnit(FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1));
  FLOATmatrix3D mIdentity;
  mIdentity.Identity();
  const FLOATobbox3D boxA(boxUnit);
  EXPECT_TRUE(boxA.HasContactWith(boxA));
  // Both boxes reach 1 from their centers, so at a distance of 2 the faces just meet.
  EXPECT_TRUE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(2.0f, 0, 0), mIdentity)));
  EXPECT_FALSE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(2.001f, 0, 0), mIdentity)));

  // a box turned 45 degrees reaches √2 along x; only an edge axis separates it diagonally
  FLOATmatrix3D mTurned;
  MakeRotationMatrix(mTurned, ANGLE3D(45, 0, 0));
  // The reaches add up to 1 + 1.414 = 2.414, which lies between the two distances tried.
  EXPECT_TRUE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(2.4f, 0, 0), mTurned)));
  EXPECT_FALSE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(2.45f, 0, 0), mTurned)));
  FLOATmatrix3D mTilted;
  MakeRotationMatrix(mTilted, ANGLE3D(45, 45, 0));
  // Along x and y the boxes still overlap: the tilted one reaches about 1.71 and 1.41, so 2.3 is
  // below both 2.71 and 2.41. Testing the first box's axes alone would wrongly report contact.
  EXPECT_FALSE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(2.3f, 2.3f, 0), mTilted)));
  EXPECT_TRUE(boxA.HasContactWith(FLOATobbox3D(boxUnit, FLOAT3D(1.5f, 1.5f, 0), mTilted)));
}

TEST(Precision, ScopesRestoreOnlyWhatTheyChangedAlsoOnExceptions)
{
  EXPECT_EQ(GetFPUPrecision(), FPT_64);
  {
    CSetFPUPrecision sfp53(FPT_53);
    EXPECT_EQ(GetFPUPrecision(), FPT_53);
    {
      CSetFPUPrecision sfpSame(FPT_53);
      // switched by hand inside a scope that found 53: the scope must not restore it
      SetFPUPrecision(FPT_24);
    }
    EXPECT_EQ(GetFPUPrecision(), FPT_24);
    // No scope undoes the switch by hand, so 53 is set again for the checks below to start from.
    SetFPUPrecision(FPT_53);
    {
      CSetFPUPrecision sfp24(FPT_24);
      EXPECT_EQ(GetFPUPrecision(), FPT_24);
    }
    EXPECT_EQ(GetFPUPrecision(), FPT_53);
    try {
      CSetFPUPrecision sfp24(FPT_24);
      // Unwinding destroys the scope object before the handler runs, which restores 53.
      throw "leaving";
    } catch (const char *) {
    }
    EXPECT_EQ(GetFPUPrecision(), FPT_53);
  }
  EXPECT_EQ(GetFPUPrecision(), FPT_64);
  SetFPUPrecision(FPUPrecisionType(7));   // anything unknown reads back as 24 bits
  EXPECT_EQ(GetFPUPrecision(), FPT_24);
  // Set by hand outside any scope, so later tests in the process find 64 bits again.
  SetFPUPrecision(FPT_64);
}

TEST(MathTemplates, QuaternionsAgreeWithRotationMatrices)
{
  FLOATquat3D q;
  q.FromEuler(ANGLE3D(0, 0, 0));
  EXPECT_EQ(q.q_w, 1.0f);
  q.FromEuler(ANGLE3D(90, 0, 0));
  // A quaternion holds half the angle: 90 degrees of heading give the cosine and sine of 45, with
  // the sine on y, the heading axis.
  EXPECT_NEAR(q.q_w, 0.70710678f, 1e-6f);
  EXPECT_NEAR(q.q_y, 0.70710678f, 1e-6f);
  EXPECT_EQ(q.q_x, 0.0f);
  EXPECT_EQ(q.q_z, 0.0f);

  // entries within 0.00001 of the identity's snap to it exactly
  FLOATmatrix3D m, mIdentity;
  mIdentity.Identity();
  // The tiny component yields off-diagonal entries of about 0.000002, inside the snapping range.
  FLOATquat3D(1, 0, 0, 0.000001f).ToMatrix(m);
  EXPECT_EQ(m, mIdentity);

  // the half turns have a negative trace: the quaternion comes from the largest diagonal element
  const ANGLE3D aAngles[] = {
    ANGLE3D(30, 45, 10), ANGLE3D(-120, -30, 170), ANGLE3D(180, 0, 0), ANGLE3D(0, 180, 0), ANGLE3D(0, 0, 180),
  };
  for (const ANGLE3D &a : aAngles) {
    FLOATmatrix3D mRotation;
    MakeRotationMatrix(mRotation, a);
    q.FromEuler(a);
    q.ToMatrix(m);
    FLOATquat3D qBack;
    qBack.FromMatrix(mRotation);
    // The sign of the dot product decides, not that of q_w, because for half turns q_w is close to
    // 0 and its sign may be mere rounding.
    if (qBack % q < 0) {
      qBack = -qBack;   // one rotation, two quaternions
    }
    for (int i = 1; i <= 3; i++) {
      for (int j = 1; j <= 3; j++) {
        EXPECT_NEAR(m(i, j), mRotation(i, j), 1e-5f) << i << j;
      }
    }
    EXPECT_NEAR(qBack.q_w, q.q_w, 1e-5f);
    EXPECT_NEAR(qBack.q_x, q.q_x, 1e-5f);
    EXPECT_NEAR(qBack.q_y, q.q_y, 1e-5f);
    EXPECT_NEAR(qBack.q_z, q.q_z, 1e-5f);
  }
}
