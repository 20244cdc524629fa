// The skeletal renderer's render records, bone animation and mesh preparation, on instance trees
// built in memory: which records a tree gives, how the animation queue poses bones and morphs,
// and where prepared vertices and normals land.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Graphics/DrawingState.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using skatest::ID;

namespace {

// ---------------------------------------------------------------- builders

// A rotation and translation as a placement matrix.
void Placement(FLOAT (&m)[12], const FLOATquat3D &q, const FLOAT3D &v)
{
  FLOATmatrix3D mRot;
  q.ToMatrix(mRot);
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      m[iRow * 4 + iCol] = mRot(iRow + 1, iCol + 1);
    }
    m[iRow * 4 + 3] = v(iRow + 1);
  }
}

FLOAT3D Apply(const FLOAT (&m)[12], const FLOAT3D &v, bool bTranslate = true)
{
  const FLOAT t = bTranslate ? 1.0f : 0.0f;
  return FLOAT3D(m[0] * v(1) + m[1] * v(2) + m[2] * v(3) + m[3] * t, m[4] * v(1) + m[5] * v(2) + m[6] * v(3) + m[7] * t,
                 m[8] * v(1) + m[9] * v(2) + m[10] * v(3) + m[11] * t);
}

FLOATquat3D Euler(FLOAT fH, FLOAT fP, FLOAT fB)
{
  FLOATquat3D q;
  q.FromEuler(FLOAT3D(fH, fP, fB));
  return q;
}

// One bone of a skeleton level, its rest placement relative to its parent.
struct BoneSpec {
  const char *strName;
  const char *strParent;   // "" for a root
  FLOAT3D vRelPos;
  FLOATquat3D qRelRot;
};

// A level of the bones given; their absolute rest placements follow from the relative ones.
void BuildLevel(SkeletonLOD &slod, FLOAT fMaxDistance, const std::vector<BoneSpec> &abs)
{
  slod.slod_fMaxDistance = fMaxDistance;
  slod.slod_aBones.New((INDEX)abs.size());
  for (INDEX i = 0; i < (INDEX)abs.size(); i++) {
    SkeletonBone &sb = slod.slod_aBones[i];
    sb.sb_iID = ID(abs[i].strName);
    sb.sb_iParentID = abs[i].strParent[0] == 0 ? -1 : ID(abs[i].strParent);
    sb.sb_vRelPosition = abs[i].vRelPos;
    sb.sb_qRelRotation = abs[i].qRelRot;
    FLOAT mRel[12];
    Placement(mRel, abs[i].qRelRot, abs[i].vRelPos);
    for (INDEX iBone = 0; iBone < i; iBone++) {
      if (slod.slod_aBones[iBone].sb_iID == sb.sb_iParentID) {
        MatrixMultiply(sb.sb_mAbsPlacement, slod.slod_aBones[iBone].sb_mAbsPlacement, mRel);
      }
    }
    if (sb.sb_iParentID == -1) {
      for (INDEX j = 0; j < 12; j++) {
        sb.sb_mAbsPlacement[j] = mRel[j];
      }
    }
  }
}

void BuildSkeleton(CSkeleton &skl, const std::vector<std::pair<FLOAT, std::vector<BoneSpec>>> &aLevels)
{
  skl.skl_aSkeletonLODs.New((INDEX)aLevels.size());
  for (INDEX i = 0; i < (INDEX)aLevels.size(); i++) {
    BuildLevel(skl.skl_aSkeletonLODs[i], aLevels[i].first, aLevels[i].second);
  }
}

// A mesh of one level (used up to distance 1000) of the vertices given, all with the same
// normal, weighted to the maps named, with the morph maps given (targets per vertex).
struct MorphSpec {
  const char *strName;
  BOOL bRelative;
  std::vector<std::pair<INDEX, MeshVertexMorph>> amvm;
};
void BuildMesh(CMesh &msh, const std::vector<FLOAT3D> &av, const FLOAT3D &vNormal,
               const std::vector<std::pair<const char *, std::vector<MeshVertexWeight>>> &aWeights,
               const std::vector<MorphSpec> &aMorphs = {}, ULONG ulFlags = 0)
{
  msh.msh_aMeshLODs.New(1);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  mlod.mlod_fMaxDistance = 1000.0f;
  mlod.mlod_ulFlags = ulFlags;
  mlod.mlod_aVertices.New((INDEX)av.size());
  mlod.mlod_aNormals.New((INDEX)av.size());
  for (INDEX i = 0; i < (INDEX)av.size(); i++) {
    mlod.mlod_aVertices[i] = {av[i](1), av[i](2), av[i](3), 0.0f};
    mlod.mlod_aNormals[i] = {vNormal(1), vNormal(2), vNormal(3), 0.0f};
  }
  mlod.mlod_aWeightMaps.New((INDEX)aWeights.size());
  for (INDEX i = 0; i < (INDEX)aWeights.size(); i++) {
    mlod.mlod_aWeightMaps[i].mwm_iID = ID(aWeights[i].first);
    mlod.mlod_aWeightMaps[i].mwm_aVertexWeight.New((INDEX)aWeights[i].second.size());
    for (INDEX j = 0; j < (INDEX)aWeights[i].second.size(); j++) {
      mlod.mlod_aWeightMaps[i].mwm_aVertexWeight[j] = aWeights[i].second[j];
    }
  }
  mlod.mlod_aMorphMaps.New((INDEX)aMorphs.size());
  for (INDEX i = 0; i < (INDEX)aMorphs.size(); i++) {
    MeshMorphMap &mmp = mlod.mlod_aMorphMaps[i];
    mmp.mmp_iID = ID(aMorphs[i].strName);
    mmp.mmp_bRelative = aMorphs[i].bRelative;
    mmp.mmp_aMorphMap.New((INDEX)aMorphs[i].amvm.size());
    for (INDEX j = 0; j < (INDEX)aMorphs[i].amvm.size(); j++) {
      mmp.mmp_aMorphMap[j] = aMorphs[i].amvm[j].second;
      mmp.mmp_aMorphMap[j].mvm_iVertex = aMorphs[i].amvm[j].first;
    }
  }
}

MeshVertexMorph Morph(const FLOAT3D &v, const FLOAT3D &n)
{
  return {0, v(1), v(2), v(3), n(1), n(2), n(3), 0.0f};
}

// Position keys along x and rotation keys by heading, at the frames given.
void BuildEnvelope(BoneEnvelope &be, const char *strBone, const std::vector<std::pair<INDEX, FLOAT>> &aPos,
                   const std::vector<std::pair<INDEX, FLOAT>> &aRot = {})
{
  be.be_iBoneID = ID(strBone);
  be.be_apPos.New((INDEX)aPos.size());
  for (INDEX i = 0; i < (INDEX)aPos.size(); i++) {
    be.be_apPos[i].ap_iFrameNum = (UWORD)aPos[i].first;
    be.be_apPos[i].ap_vPos = FLOAT3D(aPos[i].second, 0.0f, 0.0f);
  }
  be.be_arRot.New((INDEX)aRot.size());
  for (INDEX i = 0; i < (INDEX)aRot.size(); i++) {
    be.be_arRot[i].ar_iFrameNum = (UWORD)aRot[i].first;
    be.be_arRot[i].ar_qRot = Euler(aRot[i].second, 0.0f, 0.0f);
  }
}

void BuildAnimation(Animation &an, const char *strName, INDEX ctFrames, FLOAT fSecPerFrame)
{
  an.an_iID = ID(strName);
  an.an_iFrames = ctFrames;
  an.an_fSecPerFrame = fSecPerFrame;
}

const ULONG LOOP = AE_LOOP;

// ---------------------------------------------------------------- the fixture

// Owns the instances of a test; records are emptied after every case, as a top-level call does.
class RenderRecords : public ::testing::Test {
protected:
  std::vector<std::unique_ptr<CModelInstance>> m_apmi;
  void (*m_pOldSetViewMatrix)(const FLOAT *) = NULL;

  void SetUp() override
  {
    streamtest::CaptureConsole();
    restest::StartEngineParts();
    ClearRenArrays();
    for (INDEX i = 0; i < 12; i++) {
      _mAbsToViewer[i] = i % 5 == 0 ? 1.0f : 0.0f;  // absolute space is view space
    }
    _fCustomMlodDistance = -1.0f;
    _fCustomSlodDistance = -1.0f;
    _vLightDir = FLOAT3D(0.0f, 0.0f, 0.0f);
    m_pOldSetViewMatrix = gfxSetViewMatrix;
    gfxSetViewMatrix = &CaptureViewMatrix;
    _bViewMatrixSet = false;
    Place(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  }
  void TearDown() override
  {
    ClearRenArrays();
    gfxSetViewMatrix = m_pOldSetViewMatrix;
    _bTransformBonelessModelToViewSpace = TRUE;
    _pTimer->SetCurrentTick(0.0f);
  }

  static inline bool _bViewMatrixSet = false;
  static inline bool _bViewMatrixIdentity = false;
  static inline FLOAT _afViewMatrix[16] = {};
  static void CaptureViewMatrix(const FLOAT *pf)
  {
    _bViewMatrixSet = true;
    _bViewMatrixIdentity = pf == NULL;
    for (INDEX i = 0; pf != NULL && i < 16; i++) {
      _afViewMatrix[i] = pf[i];
    }
  }

  // Viewed from the origin: the tree's distance is -z.
  static void Place(const FLOAT3D &vPos, const ANGLE3D &aRot)
  {
    RM_SetObjectPlacement(CPlacement3D(vPos, aRot));
  }

  CModelInstance &Instance(CSkeleton *pskl, CMesh *pmsh = NULL)
  {
    m_apmi.emplace_back(new CModelInstance);
    CModelInstance &mi = *m_apmi.back();
    mi.mi_pSkeleton = pskl;
    if (pmsh != NULL) {
      mi.mi_aMeshInstances.New(1);
      mi.mi_aMeshInstances[0].mshi_pMesh = pmsh;
    }
    return mi;
  }
  static void Attach(CModelInstance &miParent, CModelInstance &miChild, const char *strBone)
  {
    miParent.mi_aChildren.Add(&miChild);
    miChild.mi_iParentBoneID = strBone == NULL ? -1 : ID(strBone);
  }

  static AnimList &NewState(CModelInstance &mi, FLOAT tmStart, FLOAT tmFade)
  {
    AnimList &al = mi.mi_aAnimQueue.Push();
    al.al_fStartTime = tmStart;
    al.al_fFadeTime = tmFade;
    al.al_aAnims.PopAll();
    return al;
  }
  static AnimEntry &Play(AnimList &al, const char *strAnim, FLOAT tmStart, FLOAT fStrength, ULONG ulFlags,
                         FLOAT fSpeedMul = 1.0f)
  {
    AnimEntry &ae = al.al_aAnims.Push();
    ae.ae_iAnimID = ID(strAnim);
    ae.ae_fStartTime = tmStart;
    ae.ae_fStrength = fStrength;
    ae.ae_ulFlags = ulFlags;
    ae.ae_fSpeedMul = fSpeedMul;
    ae.ae_iGroupID = 0;
    return ae;
  }

  // The records of mi's tree at the game time, emptied first.
  static void Calculate(CModelInstance &mi, FLOAT tmNow = 0.0f)
  {
    ClearRenArrays();
    _pTimer->SetCurrentTick(tmNow);
    CalculateRenderingData(mi);
  }

  static std::vector<CModelInstance *> ChildList(INDEX iRenModel)
  {
    std::vector<CModelInstance *> apmi;
    for (INDEX i = _aRenModels[iRenModel].rmd_iFirstChild; i != -1; i = _aRenModels[i].rmd_iNextSibling) {
      apmi.push_back(_aRenModels[i].rmd_pInstance);
    }
    return apmi;
  }

  // The prepared vertex and normal i.
  static FLOAT3D Vertex(INDEX i)
  {
    return FLOAT3D(_pavFinalVertices[i].x, _pavFinalVertices[i].y, _pavFinalVertices[i].z);
  }
  static FLOAT3D Normal(INDEX i)
  {
    return FLOAT3D(_panFinalNormals[i].nx, _panFinalNormals[i].ny, _panFinalNormals[i].nz);
  }
};

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fTolerance = 1e-4f)
{
  EXPECT_NEAR(v(1), vExpected(1), fTolerance) << "x";
  EXPECT_NEAR(v(2), vExpected(2), fTolerance) << "y";
  EXPECT_NEAR(v(3), vExpected(3), fTolerance) << "z";
}

// Rotations equal up to sign.
void ExpectSameRotation(const FLOATquat3D &q, const FLOATquat3D &qExpected, FLOAT fTolerance)
{
  EXPECT_NEAR(fabsf(q % qExpected), 1.0f, fTolerance) << q.q_w << " " << q.q_x << " " << q.q_y << " " << q.q_z;
}

// ---------------------------------------------------------------- hierarchy

using RenderHierarchy = RenderRecords;

TEST_F(RenderHierarchy, InstanceWithoutSkeletonGetsMeshRecordsWithUnboundWeights)
{
  CMesh msh;
  skatest::BuildBoxMesh(msh);
  CModelInstance &mi = Instance(NULL, &msh);
  Calculate(mi);

  ASSERT_EQ(_aRenModels.Count(), 2);
  EXPECT_EQ(_aRenBones.Count(), 1);
  EXPECT_EQ(_aRenModels[1].rmd_ctBones, 0);
  EXPECT_EQ(_aRenModels[1].rmd_iParentBone, 0);
  ASSERT_EQ(_aRenMesh.Count(), 1);
  EXPECT_EQ(_aRenMesh[0].rms_iMeshLod, 0);
  ASSERT_EQ(_aRenWeights.Count(), 2);
  EXPECT_EQ(_aRenWeights[0].rwt_iRenBone, -1);
  EXPECT_EQ(_aRenWeights[1].rwt_iRenBone, -1);
  ASSERT_EQ(_aRenMorph.Count(), 1);
  EXPECT_EQ(_aRenMorph[0].rmp_fFactor, 0.0f);
}

// Children on Head, ArmR (with a child of its own), ArmL and the first bone; ArmR is missing from
// the far level of the parent's skeleton.
TEST_F(RenderHierarchy, ChildrenHangOnBonesOfTheParentsChosenLevel)
{
  CSkeleton skl;
  skatest::BuildSkeleton(skl, 5);  // levels up to 10 with 5 bones, up to 100 without ArmR
  CModelInstance &mi = Instance(&skl);
  CModelInstance &miHead = Instance(NULL);
  CModelInstance &miArmR = Instance(NULL);
  CModelInstance &miHand = Instance(NULL);
  CModelInstance &miArmL = Instance(NULL);
  CModelInstance &miBelt = Instance(NULL);
  Attach(mi, miHead, "Head");
  Attach(mi, miArmR, "ArmR");
  Attach(miArmR, miHand, NULL);
  Attach(mi, miArmL, "ArmL");
  Attach(mi, miBelt, NULL);

  struct Case {
    FLOAT fDistance;
    INDEX ctModels;
    std::vector<CModelInstance *> apmiChildren;
  };
  for (const Case &c : {Case{5.0f, 7, {&miBelt, &miArmL, &miArmR, &miHead}}, Case{50.0f, 5, {&miBelt, &miArmL, &miHead}}}) {
    SCOPED_TRACE(c.fDistance);
    Place(FLOAT3D(0, 0, -c.fDistance), ANGLE3D(0, 0, 0));
    Calculate(mi);
    ASSERT_EQ(_aRenModels.Count(), c.ctModels);
    EXPECT_EQ(ChildList(1), c.apmiChildren);
    const INDEX iFirstBone = _aRenModels[1].rmd_iFirstBone;
    for (INDEX i = 2; i < _aRenModels.Count(); i++) {
      const RenModel &rmd = _aRenModels[i];
      CModelInstance *pmi = rmd.rmd_pInstance;
      if (pmi == &miHand) {
        // ArmR has no bones: its child hangs on ArmR's own bone
        EXPECT_EQ(rmd.rmd_iParentBone, _aRenModels[rmd.rmd_iParentModel].rmd_iParentBone);
        EXPECT_EQ(_aRenModels[rmd.rmd_iParentModel].rmd_pInstance, &miArmR);
        continue;
      }
      const INDEX iBone = rmd.rmd_iParentBone;
      EXPECT_EQ(iBone == iFirstBone ? -1 : _aRenBones[iBone].rbn_pBone->sb_iID,
                pmi == &miBelt ? -1 : pmi->mi_iParentBoneID);
      EXPECT_EQ(rmd.rmd_iParentModel, 1);
    }
  }
}

// The parent's far level has one bone, while its stretched child is near enough for its first
// level: weights of the parent's mesh that name the child's bones find them all the same.
TEST_F(RenderHierarchy, WeightsFindBonesOfChildrenOnOtherLevels)
{
  CSkeleton sklParent, sklChild;
  BuildSkeleton(sklParent, {{10.0f, {{"Hips", "", FLOAT3D(0, 0, 0)}, {"Chest", "Hips", FLOAT3D(0, 1, 0)}}},
                            {100.0f, {{"Hips", "", FLOAT3D(0, 0, 0)}}}});
  BuildSkeleton(sklChild, {{10.0f, {{"Base", "", FLOAT3D(0, 0, 0)}, {"Mid", "Base", FLOAT3D(0, 1, 0)},
                                    {"Tail", "Mid", FLOAT3D(0, 1, 0)}}},
                           {100.0f, {{"Tail", "", FLOAT3D(0, 0, 0)}}}});
  CMesh msh;
  BuildMesh(msh, {FLOAT3D(0, 0, 0)}, FLOAT3D(0, 1, 0),
            {{"Hips", {{0, 1.0f}}}, {"Chest", {}}, {"Tail", {}}, {"Nowhere", {}}});
  CModelInstance &mi = Instance(&sklParent, &msh);
  CModelInstance &miChild = Instance(&sklChild);
  miChild.mi_vStretch = FLOAT3D(20, 20, 20);
  Attach(mi, miChild, "Hips");
  Place(FLOAT3D(0, 0, -50), ANGLE3D(0, 0, 0));
  Calculate(mi);

  ASSERT_EQ(_aRenModels.Count(), 3);
  EXPECT_EQ(_aRenModels[1].rmd_iSkeletonLod, 1);
  EXPECT_EQ(_aRenModels[2].rmd_iSkeletonLod, 0);
  ASSERT_EQ(_aRenBones.Count(), 5);
  ASSERT_EQ(_aRenWeights.Count(), 4);
  const char *astrExpected[] = {"Hips", NULL, "Tail", NULL};
  for (INDEX i = 0; i < 4; i++) {
    const INDEX iBone = _aRenWeights[i].rwt_iRenBone;
    if (astrExpected[i] == NULL) {
      EXPECT_EQ(iBone, -1) << i;
    } else {
      ASSERT_GT(iBone, 0) << i;
      ASSERT_LT(iBone, _aRenBones.Count()) << i;
      EXPECT_EQ(_aRenBones[iBone].rbn_pBone->sb_iID, ID(astrExpected[i])) << i;
    }
  }
}

// ---------------------------------------------------------------- sampling

// One bone "Pelvis" resting at (5, 0, 0), a one-vertex mesh with the morph map "Smile", and the
// animations "Count" (10 frames of 0.5 s; x 10 × frame, morph factor 0.1 × frame), "Wrap" (10
// frames of 1 s with keys at frames 0 and 8 only) and "A", "B", "C" (one frame at x 100, 200, 300).
class BoneAnimation : public RenderRecords {
protected:
  CSkeleton m_skl;
  CMesh m_msh;
  CAnimSet m_as;
  CModelInstance *m_pmi = NULL;

  void SetUp() override
  {
    RenderRecords::SetUp();
    BuildSkeleton(m_skl, {{1000.0f, {{"Pelvis", "", FLOAT3D(5, 0, 0)}}}});
    BuildMesh(m_msh, {FLOAT3D(0, 0, 0)}, FLOAT3D(0, 1, 0), {{"Pelvis", {{0, 1.0f}}}},
              {{"Smile", TRUE, {{0, Morph(FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0))}}}});
    m_as.as_Anims.New(6);
    Animation &anCount = m_as.as_Anims[0];
    BuildAnimation(anCount, "Count", 10, 0.5f);
    anCount.an_aBones.New(1);
    std::vector<std::pair<INDEX, FLOAT>> aPos;
    for (INDEX i = 0; i < 10; i++) {
      aPos.push_back({i, 10.0f * i});
    }
    BuildEnvelope(anCount.an_aBones[0], "Pelvis", aPos);
    anCount.an_aMorphs.New(1);
    anCount.an_aMorphs[0].me_iMorphMapID = ID("Smile");
    anCount.an_aMorphs[0].me_afFactors.New(10);
    for (INDEX i = 0; i < 10; i++) {
      anCount.an_aMorphs[0].me_afFactors[i] = 0.1f * i;
    }
    Animation &anWrap = m_as.as_Anims[1];
    BuildAnimation(anWrap, "Wrap", 10, 1.0f);
    anWrap.an_aBones.New(1);
    BuildEnvelope(anWrap.an_aBones[0], "Pelvis", {{0, 0.0f}, {8, 8.0f}}, {{0, 0.0f}, {8, 90.0f}});
    const char *astrSingle[] = {"A", "B", "C"};
    for (INDEX i = 0; i < 3; i++) {
      Animation &an = m_as.as_Anims[2 + i];
      BuildAnimation(an, astrSingle[i], 1, 1.0f);
      an.an_aBones.New(1);
      BuildEnvelope(an.an_aBones[0], "Pelvis", {{0, 100.0f * (i + 1)}});
    }
    BuildAnimation(m_as.as_Anims[5], "Unused", 1, 1.0f);
    m_pmi = &Instance(&m_skl, &m_msh);
    m_pmi->mi_aAnimSets.Add(&m_as);
  }

  RenBone &Pelvis(void) { return _aRenBones[_aRenModels[1].rmd_iFirstBone]; }
  FLOAT PelvisX(void) { return Pelvis().rbn_apPosition.ap_vPos(1); }
  FLOAT Smile(void) { return _aRenMorph[0].rmp_fFactor; }
};

// Where an entry stands in its animation: looping frames wrap, others stop at the last frame.
TEST_F(BoneAnimation, LoopingFramesWrapAndOthersHoldTheLastFrame)
{
  struct Case {
    ULONG ulFlags;
    FLOAT tmNow;      // the entry started at 0; 0.5 s a frame
    FLOAT fX, fSmile;
  };
  const Case acases[] = {
    {LOOP, 11.75f, 35.0f, 0.35f},  // frame 23.5: between 3 and 4
    {LOOP, 4.75f, 45.0f, 0.45f},   // frame 9.5: between 9 and 0
    {0, 6.0f, 90.0f, 0.9f},        // frame 12: the last frame twice
    {0, 4.75f, 90.0f, 0.9f},       // frame 9.5: the last frame twice
    {0, -1.0f, 0.0f, 0.0f},        // before the entry started: its first frame
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.ulFlags << " at " << c.tmNow);
    m_pmi->mi_aAnimQueue.PopAll();
    Play(NewState(*m_pmi, 0.0f, 0.0f), "Count", 0.0f, 1.0f, c.ulFlags);
    Calculate(*m_pmi, c.tmNow);
    EXPECT_NEAR(PelvisX(), c.fX, 1e-4f);
    EXPECT_NEAR(Smile(), c.fSmile, 1e-5f);
  }
}

// Keys at frames 0 and 8 of a 10-frame loop: at frame 9 the last key blends towards the first
// over the two frames left, so position and rotation are half way.
TEST_F(BoneAnimation, KeysBisectedAndWrappedAcrossTheLoop)
{
  Play(NewState(*m_pmi, 0.0f, 0.0f), "Wrap", 0.0f, 1.0f, LOOP);
  Calculate(*m_pmi, 9.0f);
  EXPECT_NEAR(PelvisX(), 4.0f, 1e-5f);
  ExpectSameRotation(Pelvis().rbn_arRotation.ar_qRot, Euler(45.0f, 0.0f, 0.0f), 1e-5f);

  // a packed animation poses as its full keys, within the packing's precision
  const FLOATquat3D qFull = Pelvis().rbn_arRotation.ar_qRot;
  BoneEnvelope &be = m_as.as_Anims[1].an_aBones[0];
  be.be_arRotPacked.New(be.be_arRot.Count());
  for (INDEX i = 0; i < be.be_arRot.Count(); i++) {
    PackRotation(be.be_arRotPacked[i], be.be_arRot[i]);
  }
  be.be_arRot.Clear();
  m_as.as_Anims[1].an_bCompressed = TRUE;
  Calculate(*m_pmi, 9.0f);
  ExpectSameRotation(Pelvis().rbn_arRotation.ar_qRot, qFull, 1e-4f);
  EXPECT_NEAR(PelvisX(), 4.0f, 1e-5f);
}

// States blend from the newest fully faded-in one; each entry pulls the pose towards its own by
// its strength times its state's fade factor.
TEST_F(BoneAnimation, StatesBlendFromTheNewestFullyFadedInState)
{
  struct Case {
    const char *strWhat;
    std::vector<FLOAT> afFade;      // at time 10
    std::vector<FLOAT> afStrength;  // of A, B, C in the states in turn
    FLOAT fX;
  };
  const Case acases[] = {
    {"from the second", {1.0f, 1.0f, 0.5f}, {1.0f, 0.5f, 1.0f}, 201.25f},  // 5 → 102.5 → 201.25
    {"from the first", {0.25f, 0.5f, 0.75f}, {1.0f, 1.0f, 1.0f}, 253.59375f},
    {"strength 1 replaces", {1.0f}, {1.0f}, 100.0f},
    {"strength 0 keeps", {1.0f}, {0.0f}, 5.0f},
  };
  const char *astrAnims[] = {"A", "B", "C"};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    m_pmi->mi_aAnimQueue.PopAll();
    for (size_t i = 0; i < c.afFade.size(); i++) {
      // fade factor f at 10: a state of fade time 4 started 4 f ago
      AnimList &al = c.afFade[i] == 1.0f ? NewState(*m_pmi, 1.0f + i, 0.0f) : NewState(*m_pmi, 10.0f - 4.0f * c.afFade[i], 4.0f);
      Play(al, astrAnims[i], 0.0f, c.afStrength[i], 0);
    }
    Calculate(*m_pmi, 10.0f);
    EXPECT_NEAR(PelvisX(), c.fX, 1e-3f);
  }
}

// A state's animations stop where the next state starts: "Count" from 0 shows frame 4 (x 40,
// smile 0.4) once a state starts at 2 s, however late it is now; a newer state starting after
// now does not stop it. The newer state plays at strength 0, so only the older one poses.
TEST_F(BoneAnimation, AStateStopsWhereTheNextOneStarts)
{
  struct Case {
    FLOAT tmNext, tmNow;
    FLOAT fX, fSmile;
  };
  const Case acases[] = {{2.0f, 4.0f, 40.0f, 0.4f}, {2.0f, 3.0f, 40.0f, 0.4f}, {5.0f, 3.0f, 60.0f, 0.6f}};
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << "next at " << c.tmNext << ", now " << c.tmNow);
    m_pmi->mi_aAnimQueue.PopAll();
    Play(NewState(*m_pmi, 0.0f, 0.0f), "Count", 0.0f, 1.0f, LOOP);
    Play(NewState(*m_pmi, c.tmNext, 4.0f), "Count", c.tmNext, 0.0f, LOOP);
    Calculate(*m_pmi, c.tmNow);
    EXPECT_NEAR(PelvisX(), c.fX, 1e-4f);
    EXPECT_NEAR(Smile(), c.fSmile, 1e-5f);
  }
}

// An entry of strength s pulls rotations, positions and morph factors by s of the way from
// the rest pose: "Wrap" at frame 4 turns 45 degrees and stands at x 4, "Count" at frame 6 has
// x 60 and smile 0.6.
TEST_F(BoneAnimation, PartialWeightsPullRotationsPositionsAndMorphsPartWay)
{
  struct Case {
    const char *strAnim;
    FLOAT tmNow, fStrength;
    FLOAT fHeading, fX, fSmile;
  };
  const Case acases[] = {
    {"Wrap", 4.0f, 0.5f, 22.5f, 4.5f, 0.0f},
    {"Wrap", 4.0f, 0.25f, 11.25f, 4.75f, 0.0f},
    {"Count", 3.0f, 0.25f, 0.0f, 18.75f, 0.15f},
    {"Count", 3.0f, 0.5f, 0.0f, 32.5f, 0.3f},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << c.strAnim << " at strength " << c.fStrength);
    m_pmi->mi_aAnimQueue.PopAll();
    Play(NewState(*m_pmi, 0.0f, 0.0f), c.strAnim, 0.0f, c.fStrength, 0);
    Calculate(*m_pmi, c.tmNow);
    ExpectSameRotation(Pelvis().rbn_arRotation.ar_qRot, Euler(c.fHeading, 0.0f, 0.0f), 1e-5f);
    EXPECT_NEAR(PelvisX(), c.fX, 1e-4f);
    EXPECT_NEAR(Smile(), c.fSmile, 1e-5f);
  }
}

// A state fading in over 0.5 s shows the frame its entry reaches when the fade ends.
TEST_F(BoneAnimation, FadingStateHoldsTheFrameOfTheFadeEnd)
{
  Play(NewState(*m_pmi, 10.0f, 0.5f), "Count", 9.0f, 1.0f, LOOP);  // frame 3 when the fade ends
  for (const FLOAT tmNow : {10.125f, 10.375f}) {
    SCOPED_TRACE(tmNow);
    Calculate(*m_pmi, tmNow);
    const FLOAT fFade = (tmNow - 10.0f) / 0.5f;
    EXPECT_NEAR(5.0f + (PelvisX() - 5.0f) / fFade, 30.0f, 1e-3f);
  }
  Calculate(*m_pmi, 11.0f);
  EXPECT_NEAR(PelvisX(), 40.0f, 1e-4f);
}

// Entries without frames, or naming no animation, leave the rest pose. A frame of no time puts
// a loop at a frame no number names, which shows its first; a negative one runs it backwards.
TEST_F(BoneAnimation, UnplayableEntriesChangeNothing)
{
  struct Case {
    const char *strWhat;
    INDEX ctFrames;
    FLOAT fSecPerFrame, fSpeedMul;
    const char *strAnim;
    FLOAT tmLike;   // when the entry plays at 0.5 s a frame, the time it shows; -1 for the rest pose
  };
  const Case acases[] = {
    {"no frames", 0, 0.5f, 1.0f, "Count", -1.0f},
    {"unknown animation", 10, 0.5f, 1.0f, "Missing", -1.0f},
    {"no time a frame", 10, 0.0f, 1.0f, "Count", 0.0f},
    {"no speed", 10, 0.5f, 0.0f, "Count", 0.0f},
    {"negative time a frame", 10, -0.5f, 1.0f, "Count", 2.0f},   // frame -6, that is 4
  };
  auto Show = [&](INDEX ctFrames, FLOAT fSecPerFrame, FLOAT fSpeedMul, const char *strAnim, FLOAT tm) {
    m_as.as_Anims[0].an_iFrames = ctFrames;
    m_as.as_Anims[0].an_fSecPerFrame = fSecPerFrame;
    m_pmi->mi_aAnimQueue.PopAll();
    Play(NewState(*m_pmi, 0.0f, 0.0f), strAnim, 0.0f, 1.0f, LOOP, fSpeedMul);
    Calculate(*m_pmi, tm);
    return std::vector<FLOAT>{PelvisX(), Pelvis().rbn_arRotation.ar_qRot % FLOATquat3D(), Smile()};
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    const std::vector<FLOAT> afShown = Show(c.ctFrames, c.fSecPerFrame, c.fSpeedMul, c.strAnim, 3.0f);
    const std::vector<FLOAT> afLike = c.tmLike < 0.0f ? std::vector<FLOAT>{5.0f, 1.0f, 0.0f}
                                                      : Show(10, 0.5f, 1.0f, "Count", c.tmLike);
    EXPECT_EQ(afShown, afLike);
  }
}

// Positions made for a bone of another length are scaled to the bone's; a morph envelope shorter
// than its animation holds its last factor, and one without factors is skipped.
TEST_F(BoneAnimation, PositionsFitTheBonesLengthAndShortEnvelopesHoldTheirLastFactor)
{
  struct Case {
    FLOAT fBoneLength, fEnvelopeLength, fX;
  };
  m_as.as_Anims[0].an_aMorphs[0].me_afFactors.Clear();
  m_as.as_Anims[0].an_aMorphs[0].me_afFactors.New(2);
  m_as.as_Anims[0].an_aMorphs[0].me_afFactors[0] = 0.25f;
  m_as.as_Anims[0].an_aMorphs[0].me_afFactors[1] = 0.75f;
  Play(NewState(*m_pmi, 0.0f, 0.0f), "Count", 0.0f, 1.0f, 0);  // frame 6: x 60
  for (const Case &c : {Case{3.0f, 1.5f, 120.0f}, Case{3.0f, 0.0f, 60.0f}, Case{0.0f, 1.5f, 60.0f}}) {
    SCOPED_TRACE(testing::Message() << c.fBoneLength << " / " << c.fEnvelopeLength);
    m_skl.skl_aSkeletonLODs[0].slod_aBones[0].sb_fOffsetLength = c.fBoneLength;
    m_as.as_Anims[0].an_aBones[0].be_fOffsetLength = c.fEnvelopeLength;
    Calculate(*m_pmi, 3.0f);
    EXPECT_NEAR(PelvisX(), c.fX, 1e-4f);
    EXPECT_EQ(Smile(), 0.75f);
  }
  m_as.as_Anims[0].an_aMorphs[0].me_afFactors.Clear();
  Calculate(*m_pmi, 3.0f);
  EXPECT_EQ(Smile(), 0.0f);
}

// ---------------------------------------------------------------- matrices

using BoneMatrices = RenderRecords;

TEST_F(BoneMatrices, NearIdentityQuaternionBecomesExactlyTheIdentity)
{
  CSkeleton skl;
  BuildSkeleton(skl, {{1000.0f, {{"Pelvis", "", FLOAT3D(0, 0, 0), FLOATquat3D(1.0f, 0.0f, 0.0f, 0.000001f)}}}});
  CModelInstance &mi = Instance(&skl);
  Calculate(mi);
  const FLOAT afIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (INDEX i = 0; i < 12; i++) {
    EXPECT_EQ(_aRenBones[1].rbn_mPlacement[i], afIdentity[i]) << i;
  }
}

// A chain of three rotated bones at rest, in a placed, stretched and offset instance: skinned
// vertices land where the mesh has them under the instance's transform, and a child hung on the
// chain's tip with an offset and a stretch of its own is placed by the tip's bone.
TEST_F(BoneMatrices, RestPoseLeavesSkinnedVerticesWhereTheMeshHasThem)
{
  CSkeleton skl;
  BuildSkeleton(skl, {{1000.0f, {{"Root", "", FLOAT3D(0, 1, 0), Euler(30, 0, 0)},
                                 {"Mid", "Root", FLOAT3D(0, 2, 0), Euler(0, 45, 0)},
                                 {"Tip", "Mid", FLOAT3D(1, 0, 0), Euler(0, 0, 60)}}}});
  const std::vector<FLOAT3D> av = {FLOAT3D(1, 0, 0), FLOAT3D(0, 2, 0), FLOAT3D(-1, 1, 3), FLOAT3D(2, -2, 1)};
  CMesh msh, mshChild;
  BuildMesh(msh, av, FLOAT3D(0, 0, 1),
            {{"Root", {{0, 1.0f}, {1, 0.5f}, {3, 0.25f}}},
             {"Mid", {{1, 0.5f}, {2, 0.75f}, {3, 0.25f}}},
             {"Tip", {{2, 0.25f}, {3, 0.5f}}}});
  BuildMesh(mshChild, av, FLOAT3D(0, 0, 1), {});
  CModelInstance &mi = Instance(&skl, &msh);
  mi.mi_vStretch = FLOAT3D(2.0f, 1.0f, 0.5f);
  mi.mi_vOffsetPos = FLOAT3D(0, 0, 1);
  mi.mi_qOffsetRot = Euler(90, 0, 0);
  CModelInstance &miChild = Instance(NULL, &mshChild);
  miChild.mi_vStretch = FLOAT3D(3.0f, 3.0f, 3.0f);
  miChild.mi_vOffsetPos = FLOAT3D(0, 1, 0);
  miChild.mi_qOffsetRot = Euler(0, 90, 0);
  Attach(mi, miChild, "Tip");
  Place(FLOAT3D(1, 2, -3), ANGLE3D(10, 20, 30));
  Calculate(mi);

  // the placement, the stretch and the offset, applied in that order from the outside
  FLOATmatrix3D mRot;
  MakeRotationMatrixFast(mRot, ANGLE3D(10, 20, 30));
  FLOAT mPlacement[12], mOffset[12];
  Placement(mPlacement, FLOATquat3D(), FLOAT3D(1, 2, -3));
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      mPlacement[iRow * 4 + iCol] = mRot(iRow + 1, iCol + 1);
    }
  }
  Placement(mOffset, mi.mi_qOffsetRot, mi.mi_vOffsetPos);
  ASSERT_EQ(_aRenMesh.Count(), 2);
  PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
  ASSERT_EQ(_ctFinalVertices, 4);
  EXPECT_TRUE(_aRenMesh[0].rms_bInViewSpace);
  for (INDEX i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const FLOAT3D vOffset = Apply(mOffset, av[i]);
    const FLOAT3D vStretched(vOffset(1) * 2.0f, vOffset(2), vOffset(3) * 0.5f);
    ExpectNear(Vertex(i), Apply(mPlacement, vStretched));
    ExpectNear(Normal(i), Apply(mPlacement, Apply(mOffset, FLOAT3D(0, 0, 1), false), false));
  }

  // the child: the tip's placement, the child's offset and stretch
  const INDEX iTip = _aRenModels[1].rmd_iFirstBone + 2;
  FLOAT mChildOffset[12];
  Placement(mChildOffset, miChild.mi_qOffsetRot, miChild.mi_vOffsetPos);
  PrepareMeshForRendering(_aRenMesh[1], _aRenModels[2].rmd_iSkeletonLod);
  for (INDEX i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    ExpectNear(Vertex(i), Apply(_aRenBones[iTip].rbn_mPlacement, Apply(mChildOffset, av[i] * 3.0f)));
  }
  // the tip's placement itself: the placement, stretch, offset and the chain's rest placement
  const FLOAT3D vTipOrigin = Apply(skl.skl_aSkeletonLODs[0].slod_aBones[2].sb_mAbsPlacement, FLOAT3D(0, 0, 0));
  const FLOAT3D vOffsetTip = Apply(mOffset, vTipOrigin);
  ExpectNear(Apply(_aRenBones[iTip].rbn_mPlacement, FLOAT3D(0, 0, 0)),
             Apply(mPlacement, FLOAT3D(vOffsetTip(1) * 2.0f, vOffsetTip(2), vOffsetTip(3) * 0.5f)));
}

// ---------------------------------------------------------------- preparation

using MeshPreparation = RenderRecords;

// One vertex at (1, 1, 1) with the normal (0, 1, 0); an absolute morph towards (3, 1, 1) with
// the normal (1, 0, 0), then a relative one towards (1, 5, 1) with the normal (0, 0, 1).
TEST_F(MeshPreparation, RelativeMorphsAddUpAndAbsoluteOnesPullTowardsTheirShape)
{
  CMesh msh;
  BuildMesh(msh, {FLOAT3D(1, 1, 1)}, FLOAT3D(0, 1, 0), {},
            {{"Stretch", FALSE, {{0, Morph(FLOAT3D(3, 1, 1), FLOAT3D(1, 0, 0))}}},
             {"Raise", TRUE, {{0, Morph(FLOAT3D(1, 5, 1), FLOAT3D(0, 0, 1))}}}});
  CModelInstance &mi = Instance(NULL, &msh);
  struct Case {
    FLOAT fAbsolute, fRelative;
    FLOAT3D v, n;
  };
  const Case acases[] = {
    {0.0f, 0.0f, FLOAT3D(1, 1, 1), FLOAT3D(0, 1, 0)},
    {-1.0f, -0.5f, FLOAT3D(1, 1, 1), FLOAT3D(0, 1, 0)},
    {1.0f, 0.0f, FLOAT3D(3, 1, 1), FLOAT3D(1, 0, 0)},
    {0.5f, 0.0f, FLOAT3D(2, 1, 1), FLOAT3D(0.5f, 0.5f, 0)},
    {0.0f, 0.5f, FLOAT3D(1, 3, 1), FLOAT3D(0, 0.5f, 0.5f)},
    {1.0f, 0.5f, FLOAT3D(3, 3, 1), FLOAT3D(1, -0.5f, 0.5f)},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(testing::Message() << c.fAbsolute << ", " << c.fRelative);
    Calculate(mi);
    ASSERT_EQ(_aRenMorph.Count(), 2);
    _aRenMorph[0].rmp_fFactor = c.fAbsolute;
    _aRenMorph[1].rmp_fFactor = c.fRelative;
    PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
    ExpectNear(Vertex(0), c.v, 1e-6f);
    ExpectNear(Normal(0), c.n, 1e-6f);
  }
}

// Bones A and B rest at the origin and are posed at (2, 0, 0) and (0, 4, 0): vertex 0 has weights
// 0.25 and 0.75 of them, vertex 1 none, vertex 2 all of A.
TEST_F(MeshPreparation, WeightsMixTheirBonesPlacements)
{
  CSkeleton skl;
  BuildSkeleton(skl, {{1000.0f, {{"A", "", FLOAT3D(0, 0, 0)}, {"B", "", FLOAT3D(0, 0, 0)}}}});
  CMesh msh;
  BuildMesh(msh, {FLOAT3D(1, 1, 1), FLOAT3D(1, 2, 3), FLOAT3D(-1, 0, 0)}, FLOAT3D(0, 1, 0),
            {{"A", {{0, 0.25f}, {2, 1.0f}}}, {"B", {{0, 0.75f}}}});
  CModelInstance &mi = Instance(&skl, &msh);
  RM_SetBoneAdjustCallback(
      [](void *) {
        _aRenBones[1].rbn_apPosition.ap_vPos = FLOAT3D(2, 0, 0);
        _aRenBones[2].rbn_apPosition.ap_vPos = FLOAT3D(0, 4, 0);
      },
      NULL);
  Calculate(mi);
  RM_SetBoneAdjustCallback(NULL, NULL);
  PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
  ExpectNear(Vertex(0), FLOAT3D(1.5f, 4.0f, 1.0f));
  ExpectNear(Vertex(1), FLOAT3D(0, 0, 0));
  ExpectNear(Normal(1), FLOAT3D(0, 0, 0));
  ExpectNear(Vertex(2), FLOAT3D(1, 0, 0));
  ExpectNear(Normal(0), FLOAT3D(0, 1, 0));
}

// With LOD flag 0x02 a mesh keeps the view's axes: its vertices are only moved by the placement
// while its normals and the light turn with it; skinned or not.
TEST_F(MeshPreparation, FacingViewMeshesAreOnlyMovedWhileNormalsTurn)
{
  CSkeleton skl;
  BuildSkeleton(skl, {{1000.0f, {{"A", "", FLOAT3D(0, 0, 0)}}}});
  for (const bool bSkinned : {false, true}) {
    SCOPED_TRACE(bSkinned ? "skinned" : "placed");
    CMesh msh;
    std::vector<std::pair<const char *, std::vector<MeshVertexWeight>>> aWeights;
    if (bSkinned) {
      aWeights.push_back({"A", {{0, 1.0f}}});
    }
    BuildMesh(msh, {FLOAT3D(1, 0, 0)}, FLOAT3D(1, 0, 0), aWeights, {}, 0x02);
    CModelInstance &mi = Instance(bSkinned ? &skl : NULL, &msh);
    Place(FLOAT3D(1, 2, -3), ANGLE3D(90, 0, 0));
    _vLightDir = FLOAT3D(1, 0, 0);
    _bViewMatrixSet = false;
    Calculate(mi);
    PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
    FLOATmatrix3D mRot;
    MakeRotationMatrixFast(mRot, ANGLE3D(90, 0, 0));
    ExpectNear(Vertex(0), FLOAT3D(2, 2, -3));
    ExpectNear(Normal(0), mRot * FLOAT3D(1, 0, 0));
    ExpectNear(_vLightDirInView, mRot * FLOAT3D(1, 0, 0));
    EXPECT_TRUE(_aRenMesh[0].rms_bInViewSpace);
    EXPECT_TRUE(_bViewMatrixSet && _bViewMatrixIdentity);
  }
}

// With boneless meshes left to the device, the prepared vertices are the morphed ones and the
// device's view matrix is the instance's placement, column by column.
TEST_F(MeshPreparation, BonelessMeshesLeftToTheDeviceKeepTheirMorphedVertices)
{
  CMesh msh;
  BuildMesh(msh, {FLOAT3D(1, 1, 1), FLOAT3D(0, 2, 0)}, FLOAT3D(0, 1, 0), {},
            {{"Raise", TRUE, {{0, Morph(FLOAT3D(1, 5, 1), FLOAT3D(0, 1, 0))}}}});
  CModelInstance &mi = Instance(NULL, &msh);
  mi.mi_vStretch = FLOAT3D(2, 2, 2);
  _bTransformBonelessModelToViewSpace = FALSE;
  _vLightDir = FLOAT3D(1, 0, 0);
  Place(FLOAT3D(1, 2, -3), ANGLE3D(90, 0, 0));
  Calculate(mi);
  _aRenMorph[0].rmp_fFactor = 0.5f;
  PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);

  EXPECT_FALSE(_aRenMesh[0].rms_bInViewSpace);
  ExpectNear(Vertex(0), FLOAT3D(1, 3, 1), 1e-6f);
  ExpectNear(Vertex(1), FLOAT3D(0, 2, 0), 1e-6f);
  ASSERT_TRUE(_bViewMatrixSet);
  ASSERT_FALSE(_bViewMatrixIdentity);
  FLOATmatrix3D mRot;
  MakeRotationMatrixFast(mRot, ANGLE3D(90, 0, 0));
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      EXPECT_NEAR(_afViewMatrix[iCol * 4 + iRow], mRot(iRow + 1, iCol + 1) * 2.0f, 1e-6f);
    }
    EXPECT_EQ(_afViewMatrix[iRow * 4 + 3], 0.0f);
  }
  EXPECT_EQ(_afViewMatrix[12], 1.0f);
  EXPECT_EQ(_afViewMatrix[13], 2.0f);
  EXPECT_EQ(_afViewMatrix[14], -3.0f);
  EXPECT_EQ(_afViewMatrix[15], 1.0f);
  ExpectNear(_vLightDirInView, mRot * FLOAT3D(1, 0, 0));
}

}  // namespace
