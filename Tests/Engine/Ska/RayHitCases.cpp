// Rays against skeletal models: the skinned box's faces seen along every axis, rays that start
// behind, run parallel, stop short or reach past an earlier hit, two meshes of one instance,
// the levels of detail a ray sees, and the bone a hit names by the weights of its nearest corner.

#include "SkaTestSupport.h"

#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using skatest::ID;

namespace {

const FLOAT NO_HIT = 1000000.0f;
const INDEX UNTOUCHED = 1234;

FLOATmatrix3D Rotation(const ANGLE3D &a)
{
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, a);
  return m;
}

// The bone a test expects by name: "" for -1, NULL for the caller's value left as it was.
INDEX ExpectedBone(const char *strBone)
{
  return strBone == NULL ? UNTOUCHED : strBone[0] == 0 ? -1 : ID(strBone);
}

// The skinned box, 2 wide about its origin, with every side facing out; its top vertices weigh
// 3 to 1 for "BoxBoneHigh", its bottom ones only for "BoxBoneLow".
struct OutwardBox : skatest::SkinnedBox {
  OutwardBox(void) { skatest::TurnBoxSidesOut(sb_msh); }
};

// Rays start 4 out, so a side is 3 away.
TEST(SkaRayHits, FrontSidesAreHitInsideTheirTrianglesSeenAlongTheNormalsLargestAxis)
{
  OutwardBox box;
  struct Row {
    const char *strCase;
    FLOAT3D vOrigin, vTarget;
    FLOAT fOldDistance;
    FLOAT fDistance;
    const char *strBone;
    ANGLE3D aRotation = ANGLE3D(0, 0, 0);
    FLOAT3D vPosition = FLOAT3D(0, 0, 0);
  };
  const Row arow[] = {
    {"+z, upper half (z dropped)", FLOAT3D(0.3f, 0.6f, 4), FLOAT3D(0.3f, 0.6f, -4), NO_HIT, 3, "BoxBoneHigh"},
    {"+z, lower half", FLOAT3D(0.3f, -0.6f, 4), FLOAT3D(0.3f, -0.6f, -4), NO_HIT, 3, "BoxBoneLow"},
    {"+z, the other diagonal's side", FLOAT3D(-0.6f, -0.3f, 4), FLOAT3D(-0.6f, -0.3f, -4), NO_HIT, 3, "BoxBoneLow"},
    {"-z", FLOAT3D(-0.3f, 0.6f, -4), FLOAT3D(-0.3f, 0.6f, 4), NO_HIT, 3, "BoxBoneHigh"},
    {"+x (x dropped)", FLOAT3D(4, -0.6f, 0.3f), FLOAT3D(-4, -0.6f, 0.3f), NO_HIT, 3, "BoxBoneLow"},
    {"-x", FLOAT3D(-4, 0.6f, -0.3f), FLOAT3D(4, 0.6f, -0.3f), NO_HIT, 3, "BoxBoneHigh"},
    {"+y (y dropped)", FLOAT3D(0.3f, 4, -0.6f), FLOAT3D(0.3f, -4, -0.6f), NO_HIT, 3, "BoxBoneHigh"},
    {"-y", FLOAT3D(-0.6f, -4, 0.3f), FLOAT3D(-0.6f, 4, 0.3f), NO_HIT, 3, "BoxBoneLow"},
    {"just beside +z", FLOAT3D(1.05f, 0.6f, 4), FLOAT3D(1.05f, 0.6f, -4), NO_HIT, NO_HIT, NULL},
    {"just beside +x", FLOAT3D(4, 1.05f, 0.3f), FLOAT3D(-4, 1.05f, 0.3f), NO_HIT, NO_HIT, NULL},
    {"just beside +y", FLOAT3D(0.3f, 4, -1.05f), FLOAT3D(0.3f, -4, -1.05f), NO_HIT, NO_HIT, NULL},
    {"from inside: behind every face", FLOAT3D(0, 0, 0), FLOAT3D(0.3f, 0.6f, 4), NO_HIT, NO_HIT, NULL},
    {"parallel, in front of +z", FLOAT3D(-0.3f, 0.6f, 1.5f), FLOAT3D(0.3f, 0.6f, 1.5f), NO_HIT, NO_HIT, NULL},
    {"stopping short: the ray goes on", FLOAT3D(0.3f, 0.6f, 4), FLOAT3D(0.3f, 0.6f, 3.5f), NO_HIT, 3, "BoxBoneHigh"},
    {"beyond the old distance", FLOAT3D(0.3f, 0.6f, 4), FLOAT3D(0.3f, 0.6f, -4), 2.9f, NO_HIT, NULL},
    {"within the old distance", FLOAT3D(0.3f, 0.6f, 4), FLOAT3D(0.3f, 0.6f, -4), 3.1f, 3, "BoxBoneHigh"},
    // banked over, the box's bottom is up: the upper half weighs for the low bone
    {"placed and turned", FLOAT3D(10.3f, 0.6f, 4), FLOAT3D(10.3f, 0.6f, -4), NO_HIT, 3, "BoxBoneLow",
     ANGLE3D(0, 0, 180), FLOAT3D(10, 0, 0)},
  };
  for (const Row &row : arow) {
    const FLOATmatrix3D m = Rotation(row.aRotation);
    INDEX iBone = UNTOUCHED;
    const FLOAT f = RM_TestRayCastHit(box.sb_mi, m, row.vPosition, row.vOrigin, row.vTarget, row.fOldDistance, &iBone);
    EXPECT_NEAR(f, row.fDistance, 1e-4f) << row.strCase;
    EXPECT_EQ(iBone, ExpectedBone(row.strBone)) << row.strCase;
    // without a place for the bone the distance is the same
    EXPECT_EQ(RM_TestRayCastHit(box.sb_mi, m, row.vPosition, row.vOrigin, row.vTarget, row.fOldDistance, NULL), f)
        << row.strCase;
  }
}

// A second box on the instance, 3 further along -z, its weight maps' names swapped: its bottom
// is the high bone's.
TEST(SkaRayHits, OfTwoMeshesTheNearerHitWinsWithItsBone)
{
  OutwardBox box;
  CMesh mshBehind;
  skatest::BuildBoxMesh(mshBehind);
  skatest::TurnBoxSidesOut(mshBehind);
  MeshLOD &mlod = mshBehind.msh_aMeshLODs[0];
  for (INDEX i = 0; i < mlod.mlod_aVertices.Count(); i++) {
    mlod.mlod_aVertices[i].z -= 3.0f;
  }
  std::swap(mlod.mlod_aWeightMaps[0].mwm_iID, mlod.mlod_aWeightMaps[1].mwm_iID);
  box.sb_mi.mi_aMeshInstances.Expand(2);
  box.sb_mi.mi_aMeshInstances[1].mshi_pMesh = &mshBehind;

  FLOATmatrix3D m = Rotation(ANGLE3D(0, 0, 0));
  const FLOAT3D v0(0, 0, 0);
  INDEX iBone = UNTOUCHED;
  // from +z the first mesh is nearer (its lower half), from -z the second
  EXPECT_NEAR(RM_TestRayCastHit(box.sb_mi, m, v0, FLOAT3D(0.3f, -0.6f, 10), FLOAT3D(0.3f, -0.6f, -10), NO_HIT, &iBone),
              9.0f, 1e-4f);
  EXPECT_EQ(iBone, ID("BoxBoneLow"));
  EXPECT_NEAR(RM_TestRayCastHit(box.sb_mi, m, v0, FLOAT3D(0.3f, -0.6f, -10), FLOAT3D(0.3f, -0.6f, 10), NO_HIT, &iBone),
              6.0f, 1e-4f);
  EXPECT_EQ(iBone, ID("BoxBoneHigh"));
  box.sb_mi.mi_aMeshInstances[1].mshi_pMesh = NULL;
}

// The far level is the box twice as large: a hit 3 away is the near level's face, 2 the far one's.
TEST(SkaRayHits, TheMostDetailedLevelsAreHitAndMeshesWithoutWeightsArePlacedToo)
{
  OutwardBox box;
  MeshLOD &mlodFar = box.Lod(1);
  for (INDEX i = 0; i < mlodFar.mlod_aVertices.Count(); i++) {
    MeshVertex &mv = mlodFar.mlod_aVertices[i];
    mv = {mv.x * 2.0f, mv.y * 2.0f, mv.z * 2.0f, 0.0f};
  }
  const FLOATmatrix3D m = Rotation(ANGLE3D(0, 0, 0));
  // a forced distance of the far level, and a placement 30 ahead where it would be chosen
  const struct {
    const char *strCase;
    FLOAT fForced;
    FLOAT3D vPosition;
  } arow[] = {
    {"forced far", 30.0f, FLOAT3D(0, 0, 0)},
    {"standing far", -1.0f, FLOAT3D(0, 0, -30)},
  };
  for (const auto &row : arow) {
    RM_SetCurrentDistance(row.fForced);
    const FLOAT3D vOrigin = row.vPosition + FLOAT3D(0.3f, 0.6f, 4);
    EXPECT_NEAR(RM_TestRayCastHit(box.sb_mi, m, row.vPosition, vOrigin, vOrigin - FLOAT3D(0, 0, 8), NO_HIT, NULL), 3.0f,
                1e-4f)
        << row.strCase;
    EXPECT_EQ(_fCustomMlodDistance, -1.0f) << row.strCase;
    EXPECT_EQ(_fCustomSlodDistance, -1.0f) << row.strCase;
  }

  // a mesh without weight maps stands at the placement even when the caller draws such meshes
  // in the device's placement; its hits name no bone, and the caller's setting comes back
  CMesh mshPlain;
  MeshLOD mlod;
  std::vector<std::vector<MeshTriangle>> aatri;
  skatest::BuildLod(mlod, skatest::BoxVertices(aatri, false), aatri, {}, NULL);
  mlod.mlod_fMaxDistance = 100.0f;
  mshPlain.AddMeshLod(mlod);
  box.sb_mi.mi_aMeshInstances[0].mshi_pMesh = &mshPlain;
  _bTransformBonelessModelToViewSpace = FALSE;
  INDEX iBone = UNTOUCHED;
  EXPECT_NEAR(RM_TestRayCastHit(box.sb_mi, m, FLOAT3D(10, 0, 0), FLOAT3D(10.3f, 0.6f, 4), FLOAT3D(10.3f, 0.6f, -4),
                                NO_HIT, &iBone),
              3.0f, 1e-4f);
  EXPECT_EQ(iBone, -1);
  EXPECT_EQ(_bTransformBonelessModelToViewSpace, FALSE);
  _bTransformBonelessModelToViewSpace = TRUE;
  box.sb_mi.mi_aMeshInstances[0].mshi_pMesh = &box.sb_msh;
}

// One triangle facing +z, A (0, 0, 0), B (4, 0, 0), C (0, 4, 0), hit straight down. B and C
// weigh 1 in all; A stands at the origin, where any weights leave it.
TEST(SkaRayHits, TheBoneIsTheHeaviestMapOfTheNearestCorner)
{
  using Weights = std::vector<std::pair<INDEX, FLOAT>>;   // (0 "BoxBoneLow" or 1 "BoxBoneHigh", weight)
  struct Row {
    const char *strCase;
    FLOAT fX, fY;
    Weights awA, awB, awC;
    const char *strBone;
  };
  const Weights LOW = {{0, 1.0f}}, HIGH = {{1, 1.0f}};
  const Row arow[] = {
    {"the heaviest map", 0.5f, 0.5f, {{0, 0.3f}, {1, 0.7f}}, LOW, LOW, "BoxBoneHigh"},
    {"equal weights: the first map", 0.5f, 0.5f, {{0, 0.5f}, {1, 0.5f}}, HIGH, HIGH, "BoxBoneLow"},
    {"only a zero weight: none", 0.5f, 0.5f, {{0, 0.0f}}, LOW, LOW, ""},
    {"in no map: none", 0.5f, 0.5f, {}, LOW, LOW, ""},
    {"another corner nearest", 3.0f, 0.5f, LOW, HIGH, LOW, "BoxBoneHigh"},
    {"A and B equally near: B", 2.0f, 0.5f, LOW, HIGH, LOW, "BoxBoneHigh"},
    {"A and C equally near: C", 0.5f, 2.0f, HIGH, HIGH, LOW, "BoxBoneLow"},
  };
  for (const Row &row : arow) {
    std::vector<skatest::BuildVertex> abv(3);
    abv[0].bv_mv = {0, 0, 0, 0};
    abv[1].bv_mv = {4, 0, 0, 0};
    abv[2].bv_mv = {0, 4, 0, 0};
    abv[0].bv_aWeights = row.awA;
    abv[1].bv_aWeights = row.awB;
    abv[2].bv_aWeights = row.awC;
    for (skatest::BuildVertex &bv : abv) {
      bv.bv_mn = {0, 0, 1, 0};
    }
    CMesh msh;
    MeshLOD mlod;
    skatest::BuildLod(mlod, abv, {{{0, 1, 2}}}, {"BoxBoneLow", "BoxBoneHigh"}, NULL);
    mlod.mlod_fMaxDistance = 100.0f;
    msh.AddMeshLod(mlod);
    skatest::SkinnedBox box;
    box.sb_mi.mi_aMeshInstances[0].mshi_pMesh = &msh;
    INDEX iBone = UNTOUCHED;
    const FLOAT f = RM_TestRayCastHit(box.sb_mi, Rotation(ANGLE3D(0, 0, 0)), FLOAT3D(0, 0, 0),
                                      FLOAT3D(row.fX, row.fY, 5), FLOAT3D(row.fX, row.fY, -5), NO_HIT, &iBone);
    EXPECT_EQ(f, 5.0f) << row.strCase;
    EXPECT_EQ(iBone, ExpectedBone(row.strBone)) << row.strCase;
    box.sb_mi.mi_aMeshInstances[0].mshi_pMesh = &box.sb_msh;
  }
}

}  // namespace
