// The skeletal renderer's frame: levels of detail, the view and mask passes on the recording
// fake of OpenGL, the per-model settings, the end every top-level call shares; and the pose
// queries on instances whose assets the engine's own writers made.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Ska/MaskShader.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/Skeleton.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using gltest::_fgl;
using skatest::ID;

namespace {

// ---------------------------------------------------------------- levels of detail

TEST(SkaRenderFrame, LevelsOfDetailTakeTheSmallestScaledMaximumAboveTheDistance)
{
  struct Row {
    const char *strCase;
    std::vector<FLOAT> afMaxima;
    FLOAT fMul, fAdd, fCustom, fDistance;
    INDEX iSkeletonLod;
  };
  const Row arow[] = {
    {"between", {10, 30, 20}, 1, 0, -1, 15, 2},
    {"nearest", {10, 30, 20}, 1, 0, -1, 5, 0},
    {"beyond all (a maximum must lie above)", {10, 30, 20}, 1, 0, -1, 30, -1},
    {"equal maxima: the first", {20, 10, 10}, 1, 0, -1, 5, 1},
    {"a million is never", {1000000, 2000000}, 1, 0, -1, 5, -1},
    {"a million beside a real one", {1000000, 20}, 1, 0, -1, 5, 1},
    {"multiplied", {10, 20}, 2, 0, -1, 15, 0},
    {"added", {10, 20}, 1, 10, -1, 15, 0},
    {"forced to 0: the most detailed above 0", {30, 10, 20}, 1, 0, 0, 25, 1},
    {"forced -1: the real distance", {30, 10, 20}, 1, 0, -1, 25, 0},
    {"no levels", {}, 1, 0, -1, 5, -1},
  };
  for (const Row &row : arow) {
    CSkeleton skl;
    CMesh msh;
    skl.skl_aSkeletonLODs.New((INDEX)row.afMaxima.size());
    msh.msh_aMeshLODs.New((INDEX)row.afMaxima.size());
    for (INDEX i = 0; i < (INDEX)row.afMaxima.size(); i++) {
      skl.skl_aSkeletonLODs[i].slod_fMaxDistance = row.afMaxima[i];
      msh.msh_aMeshLODs[i].mlod_fMaxDistance = row.afMaxima[i];
    }
    ska_fLODMul = row.fMul;
    ska_fLODAdd = row.fAdd;
    // each kind reads its own forced distance
    RM_SetCustomSkeletonLodDistance(row.fCustom);
    EXPECT_EQ(GetSkeletonLOD(skl, row.fDistance), row.iSkeletonLod) << row.strCase;
    RM_SetCustomSkeletonLodDistance(-1);
    RM_SetCustomMeshLodDistance(row.fCustom);
    EXPECT_EQ(GetMeshLOD(msh, row.fDistance), row.iSkeletonLod) << row.strCase;
    RM_SetCustomMeshLodDistance(-1);
  }
  ska_fLODMul = 1.0f;
  ska_fLODAdd = 0.0f;

  // a forced mesh distance leaves skeletons at their real one, and the other way round
  CSkeleton skl;
  CMesh msh;
  skl.skl_aSkeletonLODs.New(2);
  msh.msh_aMeshLODs.New(2);
  skl.skl_aSkeletonLODs[0].slod_fMaxDistance = msh.msh_aMeshLODs[0].mlod_fMaxDistance = 10;
  skl.skl_aSkeletonLODs[1].slod_fMaxDistance = msh.msh_aMeshLODs[1].mlod_fMaxDistance = 50;
  RM_SetCustomMeshLodDistance(20);
  EXPECT_EQ(GetSkeletonLOD(skl, 5), 0);
  EXPECT_EQ(GetMeshLOD(msh, 5), 1);
  RM_SetCurrentDistance(20);
  EXPECT_EQ(GetSkeletonLOD(skl, 5), 1);
  RM_SetCurrentDistance(-1);
  EXPECT_EQ(GetMeshLOD(msh, 5), 0);
}

TEST(SkaRenderFrame, TheCopyingProductMayWriteOverEitherInput)
{
  FLOAT a[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 2, 3};
  const FLOAT n[12] = {1, 0, 0, 4, 0, 0, -1, 5, 0, 1, 0, 6};
  FLOAT c[12];
  MatrixMultiply(c, a, n);
  // n first: (0,0,0) goes to n's translation (4,5,6), then a: (-5+1, 4+2, 12+3)
  EXPECT_EQ(c[3], -4.0f);
  EXPECT_EQ(c[7], 6.0f);
  EXPECT_EQ(c[11], 15.0f);
  FLOAT aa[12];
  std::copy(a, a + 12, aa);
  MatrixMultiplyCP(aa, aa, n);
  EXPECT_TRUE(std::equal(aa, aa + 12, c));
  FLOAT nn[12];
  std::copy(n, n + 12, nn);
  MatrixMultiplyCP(nn, a, nn);
  EXPECT_TRUE(std::equal(nn, nn + 12, c));
}

// ---------------------------------------------------------------- passes and per-model settings

// A 90-degree view over 640 x 480 from (0, 0, 10) looking along -z, on the fake device.
class SkaPasses : public gltest::FakeGLTest {
protected:
  CViewPort *sp_pvp = NULL;
  CAnyProjection3D sp_apr;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    sp_pvp = new CViewPort(640, 480, NULL);
    CPerspectiveProjection3D pr = gltest::Perspective90();
    pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 0, 10), ANGLE3D(0, 0, 0));
    // an object placement the pass must not keep
    pr.pr_plObject = CPlacement3D(FLOAT3D(7, 7, 7), ANGLE3D(30, 0, 0));
    sp_apr = pr;
  }
  void TearDown() override
  {
    if (SkaPass::_iRenderingType == SRT_VIEW) {
      RM_EndRenderingView(FALSE);
    }
    RM_EndModelRenderingMask();
    *RM_GetRenderFlags() = 0;
    gap_iOptimizeClipping = 2;
    SetFPUPrecision(FPT_64);
    delete sp_pvp;
    gltest::FakeGLTest::TearDown();
    // the queries outside passes call the device table: no device is left for them
    GFX_SetFunctionPointers(GAT_NONE);
  }
  CDrawPort *DrawPort(void) { return &sp_pvp->vp_Raster.ra_dpMain; }
};

TEST_F(SkaPasses, AViewPassSetsTheProjectionAndPrecisionAndEndsIn3DUnlessAskedForOrtho)
{
  // ortho first: the device keeps a projection it already has
  for (BOOL bRestoreOrtho : {TRUE, FALSE}) {
    SetFPUPrecision(FPT_53);
    _fgl.calls.clear();
    RM_BeginRenderingView(sp_apr, DrawPort());
    EXPECT_EQ(SkaPass::_iRenderingType, SRT_VIEW);
    EXPECT_EQ(SkaPass::_pdp, DrawPort());
    EXPECT_EQ(_fgl.Count("glFrustum"), 1);
    EXPECT_EQ(GetFPUPrecision(), FPT_24);
    // the object placement is reset in the caller's projection too
    EXPECT_EQ(sp_apr->pr_plObject.pl_vPosition, FLOAT3D(0, 0, 0));
    // absolute to view: the viewer at (0, 0, 10) sees the origin 10 ahead
    EXPECT_EQ(_mAbsToViewer[3], 0.0f);
    EXPECT_EQ(_mAbsToViewer[11], -10.0f);
    EXPECT_EQ(_mAbsToViewer[0], 1.0f);
    _fgl.calls.clear();
    RM_EndRenderingView(bRestoreOrtho);
    EXPECT_EQ(_fgl.Count("glOrtho"), bRestoreOrtho ? 1 : 0);
    EXPECT_EQ(_fgl.Count("glFrustum"), 0);
    EXPECT_EQ(GetFPUPrecision(), FPT_53);
    EXPECT_EQ(SkaPass::_iRenderingType, SRT_NONE);
    EXPECT_EQ(SkaPass::_pdp, nullptr);
  }
}

TEST_F(SkaPasses, AMirroredViewMovesItsPlaneTowardsTheViewer)
{
  sp_apr->pr_bMirror = TRUE;
  sp_apr->pr_plMirror = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
  CAnyProjection3D aprPrepared = sp_apr;
  aprPrepared->Prepare();
  RM_BeginRenderingView(sp_apr, DrawPort());
  EXPECT_FLOAT_EQ(sp_apr->pr_plMirrorView.pl_distance, aprPrepared->pr_plMirrorView.pl_distance - 0.06f);
  EXPECT_FLOAT_EQ(SkaPass::_aprProjection->pr_plMirrorView.pl_distance, sp_apr->pr_plMirrorView.pl_distance);
}

TEST_F(SkaPasses, AMaskPassInstallsTheMaskShaderAndTouchesNeitherDeviceNorPrecision)
{
  UBYTE aubMask[16 * 8] = {};
  SetFPUPrecision(FPT_53);
  _shMaskShader.shd_pShaderFunc = NULL;
  _shMaskShader.shd_pGetDesc = NULL;
  RM_BeginModelRenderingMask(sp_apr, aubMask, 16, 8);
  EXPECT_EQ(SkaPass::_iRenderingType, SRT_MASK);
  EXPECT_EQ(_shMaskShader.shd_pShaderFunc, &InternalShader_Mask);
  EXPECT_EQ(_shMaskShader.shd_pGetDesc, &InternalShaderDesc_Mask);
  EXPECT_EQ(_pubMask, aubMask);
  EXPECT_EQ(_slMaskWidth, 16);
  EXPECT_EQ(_slMaskHeight, 8);
  EXPECT_EQ(_mAbsToViewer[11], -10.0f);
  // the renderer's copy was prepared, the caller's projection is left as it was
  EXPECT_EQ(SkaPass::_aprProjection->pr_plObject.pl_vPosition, FLOAT3D(0, 0, 0));
  EXPECT_EQ(sp_apr->pr_plObject.pl_vPosition, FLOAT3D(7, 7, 7));
  EXPECT_TRUE(_fgl.calls.empty());
  EXPECT_EQ(GetFPUPrecision(), FPT_53);
  RM_EndModelRenderingMask();
  EXPECT_EQ(SkaPass::_iRenderingType, SRT_NONE);
  EXPECT_TRUE(_fgl.calls.empty());
}

TEST_F(SkaPasses, ObjectMatricesCarryTheViewerThePlacementAndTheStretchAndSetClipping)
{
  // a warp's clip plane asks for the clip plane as a mirror does, without turning the view
  sp_apr->pr_bViewClipPlane = TRUE;
  sp_apr->pr_plMirror = FLOATplane3D(FLOAT3D(0, 0, -1), 1.0f);
  RM_BeginRenderingView(sp_apr, DrawPort());
  CModelInstance mi;
  mi.mi_vStretch = FLOAT3D(2, 3, 4);
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, ANGLE3D(90, 0, 0));
  RM_SetObjectPlacement(mRotation, FLOAT3D(1, 2, 3));
  struct Row {
    ULONG ulRenFlags;
    INDEX iOptimizeClipping;
    int ctClipPlaneOn, ctClipPlaneOff, ctFrontCW, ctFrontCCW;
  };
  const Row arow[] = {
    {0, 2, 1, 0, 1, 0},
    {RMF_NOCLIPPLANE, 2, 0, 1, 0, 1},
    {RMF_NOCLIP | RMF_NOCLIPPLANE, 0, 0, 0, 0, 0},
  };
  for (const Row &row : arow) {
    // the device caches what is on: start each row from the opposite state
    *RM_GetRenderFlags() = row.ulRenFlags ^ (RMF_NOCLIP | RMF_NOCLIPPLANE);
    RM_SetObjectMatrices(mi);
    _fgl.calls.clear();
    *RM_GetRenderFlags() = row.ulRenFlags;
    gap_iOptimizeClipping = row.iOptimizeClipping;
    RM_SetObjectMatrices(mi);
    gap_iOptimizeClipping = 2;
    EXPECT_EQ(_fgl.Count("glDisable", {GL_CLIP_PLANE0}), row.ctClipPlaneOff) << row.ulRenFlags;
    EXPECT_EQ(_fgl.Count("glEnable", {GL_CLIP_PLANE0}), row.ctClipPlaneOn) << row.ulRenFlags;
    EXPECT_EQ(_fgl.Count("glFrontFace", {GL_CW}), row.ctFrontCW) << row.ulRenFlags;
    EXPECT_EQ(_fgl.Count("glFrontFace", {GL_CCW}), row.ctFrontCCW) << row.ulRenFlags;
  }
  // the placement's origin 7 in front of the viewer
  FLOAT3D vOrigin(_mObjToView[3], _mObjToView[7], _mObjToView[11]);
  EXPECT_EQ(vOrigin, FLOAT3D(1, 2, -7));
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      EXPECT_FLOAT_EQ(_mObjToView[iRow * 4 + iCol], mRotation(iRow + 1, iCol + 1));
      EXPECT_FLOAT_EQ(_mObjToViewStretch[iRow * 4 + iCol], mRotation(iRow + 1, iCol + 1) * mi.mi_vStretch(iCol + 1));
    }
    EXPECT_EQ(_mObjToViewStretch[iRow * 4 + 3], _mObjToView[iRow * 4 + 3]);
  }
}

TEST(SkaRenderFrame, LightFlagsAndMipFactorAreKeptAsGiven)
{
  EXPECT_EQ(RM_GetFlags(), RMF_SHOWTEXTURE);
  RM_SetLightDirection(FLOAT3D(0, -1, 0));
  EXPECT_EQ(_vLightDir, FLOAT3D(0, 1, 0));
  RM_SetLightColor(0x10203000, 0x40506000);
  EXPECT_EQ(_colAmbient, 0x10203000UL);
  EXPECT_EQ(_colLight, 0x40506000UL);
  RM_AddFlag(RMF_WIREFRAME | RMF_SHOWNORMALS);
  RM_RemoveFlag(RMF_SHOWTEXTURE);
  EXPECT_EQ(RM_GetFlags(), RMF_WIREFRAME | RMF_SHOWNORMALS);
  RM_SetFlags(RMF_SHOWTEXTURE);
  EXPECT_EQ(RM_GetFlags(), RMF_SHOWTEXTURE);
  EXPECT_EQ(RM_GetMipFactor(), 0.0f);
}

// ---------------------------------------------------------------- pose queries

const char *const POSE_SKELETON = "Models/Pose/Pose.bs";
const char *const FIVE_SKELETON = "Models/Pose/Five.bs";
const char *const HAT_SKELETON = "Models/Pose/Hat.bs";
const char *const TRIANGLE_MESH = "Models/Pose/Triangle.bm";
const char *const PLAIN_MESH = "Models/Pose/Plain.bm";

SkeletonBone Bone(const char *strName, const char *strParent, const FLOAT3D &vRel, const FLOAT3D &vAbs,
                  FLOAT fLength)
{
  SkeletonBone sb;
  sb.sb_iID = ID(strName);
  sb.sb_iParentID = strParent[0] == 0 ? -1 : ID(strParent);
  sb.sb_vRelPosition = vRel;
  sb.sb_qRelRotation = FLOATquat3D(1, 0, 0, 0);
  for (INDEX i = 0; i < 3; i++) {
    sb.sb_mAbsPlacement[i * 4 + 3] = vAbs(i + 1);
  }
  sb.sb_fOffsetLength = vRel.Length();
  sb.sb_fBoneLength = fLength;
  return sb;
}

void SaveSkeleton(const char *strFile, const std::vector<std::pair<FLOAT, std::vector<SkeletonBone>>> &aLods)
{
  CSkeleton skl;
  skl.skl_aSkeletonLODs.New((INDEX)aLods.size());
  for (INDEX iLod = 0; iLod < (INDEX)aLods.size(); iLod++) {
    SkeletonLOD &slod = skl.skl_aSkeletonLODs[iLod];
    slod.slod_fMaxDistance = aLods[iLod].first;
    slod.slod_aBones.New((INDEX)aLods[iLod].second.size());
    for (INDEX i = 0; i < slod.slod_aBones.Count(); i++) {
      slod.slod_aBones[i] = aLods[iLod].second[i];
    }
  }
  skl.Save_t(CTString(strFile));
}

// A triangle on the three axes' unit points, each vertex's normal along its axis; weighted
// wholly to "Root" unless the weight map is left out.
void SaveTriangleMesh(const char *strFile, bool bWeighted)
{
  std::vector<skatest::BuildVertex> abv(3);
  for (INDEX i = 0; i < 3; i++) {
    FLOAT af[3] = {0, 0, 0};
    af[i] = 1.0f;
    abv[i].bv_mv = {af[0], af[1], af[2], 0.0f};
    abv[i].bv_mn = {af[0], af[1], af[2], 0.0f};
    abv[i].bv_tc = {0.0f, 0.0f};
    if (bWeighted) {
      abv[i].bv_aWeights = {{0, 1.0f}};
    }
  }
  CMesh msh;
  MeshLOD mlod;
  std::vector<const char *> astrMaps;
  if (bWeighted) {
    astrMaps.push_back("Root");
  }
  skatest::BuildLod(mlod, abv, {{{0, 1, 2}}}, astrMaps, NULL);
  mlod.mlod_fMaxDistance = 100.0f;
  msh.AddMeshLod(mlod);
  restest::WriteInstallFile(strFile, skatest::MeshBytes(msh));
}

// Pose: near (10) Root, the identity of length 2, and Tip on it 2 along z; far (100) Root
// alone, 5 along x. Hat: one bone also named Root, 1 along y, on the tip with its own triangle.
class SkaPoseQueries : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
    SaveSkeleton(POSE_SKELETON, {{10.0f,
                                  {Bone("Root", "", FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 2.0f),
                                   Bone("Tip", "Root", FLOAT3D(0, 0, 2), FLOAT3D(0, 0, 2), 1.0f)}},
                                 {100.0f, {Bone("Root", "", FLOAT3D(5, 0, 0), FLOAT3D(5, 0, 0), 2.0f)}}});
    SaveSkeleton(HAT_SKELETON, {{100.0f, {Bone("Root", "", FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0), 0.5f)}}});
    CSkeleton skl;
    skatest::BuildSkeleton(skl, 5);
    skl.Save_t(CTString(FIVE_SKELETON));
    SaveTriangleMesh(TRIANGLE_MESH, true);
    SaveTriangleMesh(PLAIN_MESH, false);
  }
  void SetUp() override
  {
    streamtest::CaptureConsole();
    RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  }
  void TearDown() override
  {
    _pMeshStock->FreeUnused();
    _pSkeletonStock->FreeUnused();
  }

  // The body with the triangle; with bHat the hat hangs on its tip.
  static CModelInstance *Body(bool bHat)
  {
    CModelInstance *pmi = CreateModelInstance("Body");
    pmi->AddSkeleton_t(CTString(POSE_SKELETON));
    pmi->AddMesh_t(CTString(TRIANGLE_MESH));
    if (bHat) {
      CModelInstance *pmiHat = CreateModelInstance("Hat");
      pmiHat->AddSkeleton_t(CTString(HAT_SKELETON));
      pmiHat->AddMesh_t(CTString(TRIANGLE_MESH));
      pmi->AddChild(pmiHat, -1);
      pmiHat->SetParentBone(ID("Tip"));
    }
    return pmi;
  }
  static void ExpectStacksEmpty(const char *strCase)
  {
    INDEX ctBones = -1;
    EXPECT_EQ(RM_GetRenBoneArray(ctBones), nullptr) << strCase;
    EXPECT_EQ(ctBones, 0) << strCase;
    EXPECT_EQ(RM_FindRenBone(ID("Root")), nullptr) << strCase;
    EXPECT_EQ(_aRenModels.Count() + _aRenMesh.Count() + _aRenMorph.Count() + _aRenWeights.Count(), 0) << strCase;
  }
};

// A point of the placement (10, 0, 0) at heading 90, in absolute space.
FLOAT3D Placed(const FLOAT3D &v)
{
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, ANGLE3D(90, 0, 0));
  FLOAT3D vAbs(10, 0, 0);
  for (INDEX i = 1; i <= 3; i++) {
    vAbs(i) += m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  }
  return vAbs;
}

std::vector<std::array<FLOAT, 3>> Sorted(const CStaticStackArray<FLOAT3D> &av, INDEX iFirst)
{
  std::vector<std::array<FLOAT, 3>> a;
  for (INDEX i = iFirst; i < av.Count(); i++) {
    a.push_back({av[i](1), av[i](2), av[i](3)});
  }
  std::sort(a.begin(), a.end());
  return a;
}

TEST_F(SkaPoseQueries, BonesAreFoundByIDTheParentsFirstAndUnknownOnesLeaveTheOutputs)
{
  CModelInstance *pmi = Body(true);
  FLOAT3D vStart, vEnd;
  // the identity of length 2 at a zero placement
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Root"), vStart, vEnd));
  EXPECT_EQ(vStart, FLOAT3D(0, 0, 0));
  EXPECT_EQ(vEnd, FLOAT3D(0, 0, 2));
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Tip"), vStart, vEnd));
  EXPECT_EQ(vStart, FLOAT3D(0, 0, 2));
  EXPECT_EQ(vEnd, FLOAT3D(0, 0, 3));
  // the placement moves and turns the bone
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(90, 0, 0)));
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Tip"), vStart, vEnd));
  EXPECT_LT((vStart - Placed(FLOAT3D(0, 0, 2))).Length(), 1e-5f);
  EXPECT_LT((vEnd - Placed(FLOAT3D(0, 0, 3))).Length(), 1e-5f);

  // unknown: FALSE and nothing written
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  vStart = vEnd = FLOAT3D(7, 8, 9);
  EXPECT_FALSE(RM_GetBoneAbsPosition(*pmi, ID("Nowhere"), vStart, vEnd));
  EXPECT_EQ(vStart, FLOAT3D(7, 8, 9));
  EXPECT_EQ(vEnd, FLOAT3D(7, 8, 9));
  RenBone rb;
  rb.rbn_iParentBone = 1234;
  EXPECT_FALSE(RM_GetRenBoneAbs(*pmi, ID("Nowhere"), rb));
  EXPECT_EQ(rb.rbn_iParentBone, 1234);

  // the hat's Root is found only after the body's
  ASSERT_TRUE(RM_GetRenBoneAbs(*pmi, ID("Root"), rb));
  EXPECT_EQ(rb.rbn_iRenModel, 1);
  EXPECT_EQ(rb.rbn_mPlacement[3], 0.0f);
  EXPECT_EQ(rb.rbn_mPlacement[7], 0.0f);
  DeleteModelInstance(pmi);
}

TEST_F(SkaPoseQueries, BonePositionsUseTheMostDetailedLevelsWhateverWasForced)
{
  CModelInstance *pmi = Body(false);
  FLOAT3D vStart, vEnd;
  for (FLOAT fForced : {50.0f, -1.0f, 500.0f}) {
    RM_SetCurrentDistance(fForced);
    ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Root"), vStart, vEnd));
    EXPECT_EQ(vStart, FLOAT3D(0, 0, 0)) << fForced;
  }
  // a copy of the record follows the forced distance: the far level's Root lies 5 along x
  RenBone rb;
  RM_SetCurrentDistance(50.0f);
  ASSERT_TRUE(RM_GetRenBoneAbs(*pmi, ID("Root"), rb));
  EXPECT_EQ(FLOAT3D(rb.rbn_mPlacement[3], rb.rbn_mPlacement[7], rb.rbn_mPlacement[11]), FLOAT3D(5, 0, 0));
  EXPECT_EQ(rb.rbn_pBone->sb_iID, ID("Root"));
  DeleteModelInstance(pmi);
}

// What the bone callback saw; it lifts the first Root by 3 along y.
struct CallbackLog {
  INDEX ctCalls = 0;
  INDEX ctBones = -1;
  bool bArrayGiven = false;
};

void LiftRoot(void *pData)
{
  CallbackLog &log = *(CallbackLog *)pData;
  log.ctCalls++;
  log.bArrayGiven = RM_GetRenBoneArray(log.ctBones) == &_aRenBones[0];
  RenBone *prb = RM_FindRenBone(ID("Root"));
  if (prb != NULL) {
    prb->rbn_apPosition.ap_vPos(2) += 3.0f;
  }
}

TEST_F(SkaPoseQueries, TheBoneCallbackSeesTheRecordsAndMovesTheReportedPose)
{
  CModelInstance *pmi = CreateModelInstance("Five");
  pmi->AddSkeleton_t(CTString(FIVE_SKELETON));
  CallbackLog log;
  RM_SetBoneAdjustCallback(&LiftRoot, &log);
  FLOAT3D vStart, vEnd;
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Pelvis"), vStart, vEnd));
  EXPECT_EQ(log.ctCalls, 1);
  EXPECT_EQ(log.ctBones, 6);
  EXPECT_TRUE(log.bArrayGiven);
  ExpectStacksEmpty("after the query");
  DeleteModelInstance(pmi);

  pmi = Body(false);
  RM_SetBoneAdjustCallback(&LiftRoot, &log);
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Tip"), vStart, vEnd));
  EXPECT_EQ(vStart, FLOAT3D(0, 3, 2));
  // set for one call only
  ASSERT_TRUE(RM_GetBoneAbsPosition(*pmi, ID("Tip"), vStart, vEnd));
  EXPECT_EQ(vStart, FLOAT3D(0, 0, 2));
  EXPECT_EQ(log.ctCalls, 2);
  DeleteModelInstance(pmi);
}

void CountShaderCall(void *pData, INDEX, CShader *, ShaderParams &)
{
  (*(INDEX *)pData)++;
}

TEST_F(SkaPoseQueries, EveryTopLevelCallEndsWithCallbacksClearedDistancesUnforcedAndStacksEmpty)
{
  CModelInstance *pmi = Body(true);
  FLOAT3D v;
  RenBone rb;
  CStaticStackArray<FLOAT3D> av;
  FLOATmatrix3D m;
  m.Diagonal(1.0f);
  struct Row {
    const char *strCase;
    std::function<void(void)> fnCall;
  };
  const Row arow[] = {
    {"bone position", [&] { RM_GetBoneAbsPosition(*pmi, ID("Tip"), v, v); }},
    {"unknown bone position", [&] { RM_GetBoneAbsPosition(*pmi, ID("Nowhere"), v, v); }},
    {"bone record", [&] { RM_GetRenBoneAbs(*pmi, ID("Tip"), rb); }},
    {"unknown bone record", [&] { RM_GetRenBoneAbs(*pmi, ID("Nowhere"), rb); }},
    {"vertices", [&] { RM_GetModelVertices(*pmi, av, m, v, 0.0f, 0.0f); }},
    {"ray", [&] { RM_TestRayCastHit(*pmi, m, v, v, v, 1.0f, NULL); }},
  };
  for (const Row &row : arow) {
    CallbackLog log;
    INDEX ctShaderCalls = 0;
    RM_SetBoneAdjustCallback(&LiftRoot, &log);
    RM_SetShaderParamsAdjustCallback(&CountShaderCall, &ctShaderCalls);
    RM_SetCustomMeshLodDistance(3.0f);
    RM_SetCustomSkeletonLodDistance(4.0f);
    row.fnCall();
    EXPECT_EQ(_pAdjustBonesCallback, nullptr) << row.strCase;
    EXPECT_EQ(_pAdjustBonesData, nullptr) << row.strCase;
    EXPECT_EQ(_pAdjustShaderParams, nullptr) << row.strCase;
    EXPECT_EQ(_pAdjustShaderData, nullptr) << row.strCase;
    EXPECT_EQ(_fCustomMlodDistance, -1.0f) << row.strCase;
    EXPECT_EQ(_fCustomSlodDistance, -1.0f) << row.strCase;
    ExpectStacksEmpty(row.strCase);
  }
  DeleteModelInstance(pmi);
}

TEST_F(SkaPoseQueries, VerticesAreAppendedPlacedAndPushedAlongTheirNormals)
{
  using V = std::array<FLOAT, 3>;
  CModelInstance *pmi = Body(false);
  CStaticStackArray<FLOAT3D> av;
  av.Push() = FLOAT3D(-1, -1, -1);
  FLOATmatrix3D m;
  m.Diagonal(1.0f);
  FLOAT3D vPosition(10, 0, 0);
  // the triangle at rest where the mesh has it, moved by the placement; then pushed out by 1
  pmi->GetModelVertices(av, m, vPosition, 0.0f, 0.0f);
  ASSERT_EQ(av.Count(), 4);
  EXPECT_EQ(av[0], FLOAT3D(-1, -1, -1));
  EXPECT_EQ(Sorted(av, 1), (std::vector<V>{V{10, 0, 1}, V{10, 1, 0}, V{11, 0, 0}}));
  const FLOAT3D avBefore[3] = {av[1], av[2], av[3]};
  pmi->GetModelVertices(av, m, vPosition, 1.0f, 0.0f);
  ASSERT_EQ(av.Count(), 7);
  EXPECT_EQ(Sorted(av, 4), (std::vector<V>{V{10, 0, 2}, V{10, 2, 0}, V{12, 0, 0}}));
  EXPECT_TRUE(av[0] == FLOAT3D(-1, -1, -1) && av[1] == avBefore[0] && av[2] == avBefore[1] && av[3] == avBefore[2]);
  // a distance beyond every level of the mesh adds nothing
  pmi->GetModelVertices(av, m, vPosition, 0.0f, 1000.0f);
  EXPECT_EQ(av.Count(), 7);
  DeleteModelInstance(pmi);

  // without weight maps the instance's placement places the mesh, turned as well
  CModelInstance *pmiPlain = CreateModelInstance("Plain");
  pmiPlain->AddMesh_t(CTString(PLAIN_MESH));
  MakeRotationMatrixFast(m, ANGLE3D(90, 0, 0));
  CStaticStackArray<FLOAT3D> avPlain;
  pmiPlain->GetModelVertices(avPlain, m, vPosition, 0.0f, 0.0f);
  CStaticStackArray<FLOAT3D> avExpected;
  for (const FLOAT3D &v : {FLOAT3D(1, 0, 0), FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1)}) {
    avExpected.Push() = Placed(v);
  }
  ASSERT_EQ(avPlain.Count(), 3);
  const std::vector<V> aPlain = Sorted(avPlain, 0), aExpected = Sorted(avExpected, 0);
  for (INDEX i = 0; i < 3; i++) {
    for (INDEX k = 0; k < 3; k++) {
      EXPECT_NEAR(aPlain[i][k], aExpected[i][k], 1e-5f) << i;
    }
  }
  DeleteModelInstance(pmiPlain);
}

TEST_F(SkaPoseQueries, AChildIsMeasuredAsTheTopOfItsOwnTreeAndKeepsItsParentBone)
{
  CModelInstance *pmi = Body(true);
  CModelInstance *pmiHat = pmi->mi_aChildren.Pointer(0);
  FLOATmatrix3D m;
  m.Diagonal(1.0f);
  FLOAT3D vPosition(0, 0, 0);
  // the whole tree: the body's triangle and the hat's, 1 up and 2 along z on the tip
  CStaticStackArray<FLOAT3D> avTree;
  pmi->GetModelVertices(avTree, m, vPosition, 0.0f, 0.0f);
  EXPECT_EQ(avTree.Count(), 6);
  // the hat alone stands at the placement: its bone 1 up, its rest pose where the mesh has it
  CStaticStackArray<FLOAT3D> avHat;
  pmiHat->GetModelVertices(avHat, m, vPosition, 0.0f, 0.0f);
  using V = std::array<FLOAT, 3>;
  EXPECT_EQ(Sorted(avHat, 0), (std::vector<V>{V{0, 0, 1}, V{0, 1, 0}, V{1, 0, 0}}));
  EXPECT_EQ(pmiHat->mi_iParentBoneID, ID("Tip"));
  DeleteModelInstance(pmi);
}

}  // namespace
