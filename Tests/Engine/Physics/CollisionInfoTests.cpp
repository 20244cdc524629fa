#include <Engine/Entities/Entity.h>
#include <Engine/Physics/CollisionInfo.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An entity whose collision box is whatever the test gives it.
class CBoxEntity : public CEntity {
public:
  FLOATaabbox3D be_box;
  // The default of 1 gives a row along y; tests that leave it alone rely on that.
  INDEX be_iEquality = 1;
  // The box index is ignored, so the 0 passed to FromModel() selects nothing here.
  void GetCollisionBoxParameters(INDEX iBox, FLOATaabbox3D &box, INDEX &iEquality) override
  {
    box = be_box;
    iEquality = be_iEquality;
  }
};

struct ModelCase {
  const char *strWhat;
  FLOAT3D vMin, vMax;
  INDEX iEquality;
  INDEX ctSpheres;
  FLOAT fRadius;
  // Centres of the two end spheres, not corners of the box; they are equal when there is one
  // sphere.
  FLOAT3D vFirst, vLast;
  ULONG ulFlags;
  FLOAT fHandleR;
};

// Centres lie at most one radius apart. The 1x2x1 box has radius 0.5, so its end centres are at y
// = 0.5 and 1.5, and the 1.0 between them takes two steps, hence three spheres. The needle would
// need far more than 4096 at that spacing, so its spheres are spread wider instead.
const ModelCase _amcCases[] = {
  {"1x2x1 upright", FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f), 1, 3, 0.5f,
   FLOAT3D(0, 0.5f, 0), FLOAT3D(0, 1.5f, 0), CIF_HASHANDLE | CIF_ONVERTICALAXIS, 0.5f},
  {"exactly 2R long", FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), 1, 1, 0.5f,
   FLOAT3D(0.5f, 0.5f, 0.5f), FLOAT3D(0.5f, 0.5f, 0.5f), CIF_HASHANDLE, 0.5f},
  {"zero length sits at the low end plus R", FLOAT3D(-1, 3, -1), FLOAT3D(1, 3, 1), 1, 1, 1.0f,
   FLOAT3D(0, 4, 0), FLOAT3D(0, 4, 0), CIF_HASHANDLE | CIF_ONVERTICALAXIS, 1.0f},
  {"radius at most 0.0001", FLOAT3D(0, 0, 0), FLOAT3D(0.0002f, 5, 0.0002f), 1, 1, 0.0001f,
   FLOAT3D(0.0001f, 0.0001f, 0.0001f), FLOAT3D(0.0001f, 0.0001f, 0.0001f), CIF_HASHANDLE, 0.0001f},
  {"centred single sphere", FLOAT3D(-0.5f, -0.5f, -0.5f), FLOAT3D(0.5f, 0.5f, 0.5f), 1, 1, 0.5f,
   FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), CIF_HASHANDLE | CIF_CENTEREDSPHERE | CIF_ONVERTICALAXIS, 0.5f},
  {"index 0 runs along z", FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 3), 0, 5, 0.5f,
   FLOAT3D(0.5f, 0.5f, 0.5f), FLOAT3D(0.5f, 0.5f, 2.5f), 0, 0.0f},
  {"index 2 runs along x", FLOAT3D(0, 0, 0), FLOAT3D(3, 1, 1), 2, 5, 0.5f,
   FLOAT3D(0.5f, 0.5f, 0.5f), FLOAT3D(2.5f, 0.5f, 0.5f), 0, 0.0f},
  {"a needle keeps its ends with 4096 spheres", FLOAT3D(0, 0, 0), FLOAT3D(0.0003f, 1e5f, 0.0003f), 1, 4096, 0.00015f,
   FLOAT3D(0.00015f, 0.00015f, 0.00015f), FLOAT3D(0.00015f, 1e5f - 0.00015f, 0.00015f), CIF_HASHANDLE, 0.00015f},
  {"any other index is vertical but has no handle", FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f), 7, 3, 0.5f,
   FLOAT3D(0, 0.5f, 0), FLOAT3D(0, 1.5f, 0), 0, 0.0f},
};

TEST(CollisionInfo, FromModelLaysARowOfEqualSpheres)
{
  for (const ModelCase &mc : _amcCases) {
    SCOPED_TRACE(mc.strWhat);
    CBoxEntity en;
    en.be_box = FLOATaabbox3D(mc.vMin, mc.vMax);
    en.be_iEquality = mc.iEquality;
    CCollisionInfo ci;
    ci.FromModel(&en, 0);
    // Must stop the test on a mismatch, as the count indexes the last sphere below.
    ASSERT_EQ(ci.ci_amsSpheres.Count(), mc.ctSpheres);
    const CMovingSphere &msFirst = ci.ci_amsSpheres[0];
    const CMovingSphere &msLast = ci.ci_amsSpheres[mc.ctSpheres - 1];
    EXPECT_FLOAT_EQ(msFirst.ms_fRadius, mc.fRadius);
    EXPECT_FLOAT_EQ(msLast.ms_fRadius, mc.fRadius);
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_FLOAT_EQ(msFirst.ms_vCenter(i), mc.vFirst(i)) << i;
      EXPECT_FLOAT_EQ(msLast.ms_vCenter(i), mc.vLast(i)) << i;
    }
    // Compared as a whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(ci.ci_ulFlags, mc.ulFlags);
    EXPECT_FLOAT_EQ(ci.ci_fHandleR, mc.fHandleR);
    // The handle height is the lower end centre, checked even for rows without a handle, whose
    // radius is 0.
    EXPECT_FLOAT_EQ(ci.ci_fHandleY, std::min(mc.vFirst(2), mc.vLast(2)));
    // The heights come from the box, not the spheres: the zero length case keeps 3 and 3 although
    // its sphere reaches up to 5.
    EXPECT_EQ(ci.ci_fMinHeight, mc.vMin(2));
    EXPECT_EQ(ci.ci_fMaxHeight, mc.vMax(2));
    EXPECT_TRUE(msFirst.ms_boxMovement.IsEmpty());
  }
}

TEST(CollisionInfo, TheMiddleSpheresOfTheUprightBoxAreEvenlySpaced)
{
  CBoxEntity en;
  en.be_box = FLOATaabbox3D(FLOAT3D(-0.5f, 1, -0.5f), FLOAT3D(0.5f, 3, 0.5f));
  CCollisionInfo ci;
  ci.FromModel(&en, 0);
  ASSERT_EQ(ci.ci_amsSpheres.Count(), 3);
  EXPECT_EQ(ci.ci_amsSpheres[1].ms_vCenter, FLOAT3D(0, 2, 0));
  EXPECT_EQ(ci.ci_fHandleY, 1.5f);
}

// Five spheres of radius 0.5 in a row along z, centres at x = y = 0.5.
void RowAlongZ(CCollisionInfo &ci)
{
  CBoxEntity en;
  en.be_box = FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 3));
  en.be_iEquality = 0;
  ci.FromModel(&en, 0);
}

TEST(CollisionInfo, BoxAtPlacementIgnoresTheOldBoxAndFollowsTheRotation)
{
  CCollisionInfo ci;
  RowAlongZ(ci);

  FLOATmatrix3D mIdentity;
  MakeRotationMatrix(mIdentity, ANGLE3D(0, 0, 0));
  // Starts far larger than the result, so merging into it instead of replacing it would show.
  FLOATaabbox3D box(FLOAT3D(-1000, -1000, -1000), FLOAT3D(1000, 1000, 1000));
  ci.MakeBoxAtPlacement(FLOAT3D(10, 20, 30), mIdentity, box);
  EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(10, 20, 30), FLOAT3D(11, 21, 33)));

  // turned a quarter about the vertical, the row lies along x
  FLOATmatrix3D mTurned;
  MakeRotationMatrix(mTurned, ANGLE3D(90, 0, 0));
  ci.MakeBoxAtPlacement(FLOAT3D(0, 0, 0), mTurned, box);
  // Only sizes are compared, with a tolerance, because the rotation matrix is subject to rounding.
  EXPECT_NEAR(box.Size()(1), 3.0f, 1e-5f);
  EXPECT_NEAR(box.Size()(2), 1.0f, 1e-5f);
  EXPECT_NEAR(box.Size()(3), 1.0f, 1e-5f);
}

TEST(CollisionInfo, MaxFloorRadiusTakesTheFartherEndSphere)
{
  CCollisionInfo ci;
  RowAlongZ(ci);
  // The far centre is 0.5 off in x and 2.5 in z; its height is left out, and the radius is added:
  // about 3.05.
  EXPECT_FLOAT_EQ(ci.GetMaxFloorRadius(), std::sqrt(0.25f + 6.25f) + 0.5f);

  // copies are deep
  CCollisionInfo ciCopy(ci);
  ci.ci_amsSpheres[0].ms_fRadius = 9.0f;
  EXPECT_EQ(ciCopy.ci_amsSpheres.Count(), 5);
  EXPECT_EQ(ciCopy.ci_amsSpheres[0].ms_fRadius, 0.5f);
  EXPECT_EQ(ciCopy.ci_ulFlags, ci.ci_ulFlags);
}

}  // namespace
