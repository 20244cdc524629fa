// The skeletal renderer's two per-frame costs: posing a tree (flattening it into render records,
// sampling and blending its animation queue and building the bone matrices) and skinning a mesh.
// The tree is one instance of 50 bones playing two states of two entries each, the newer state
// fading in, from animations with packed rotations; the mesh has 4000 vertices with four bone
// weights each. Each figure is the median of several runs after a warm-up; run it on one core
// (taskset -c N).
//   SkaPoseBenchmark [poses] [skinnings]     (per run; 2000 and 200 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Engine/Base/Timer.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cmath>
#include <string>

static const char *_strUsage =
  "Usage: SkaPoseBenchmark [poses] [skinnings]\n"
  "  Times posing a 50-bone instance with a blended animation queue, and skinning a mesh of\n"
  "  4000 vertices with four weights a vertex.\n";

static const INDEX CT_BONES = 50;
static const INDEX CT_FRAMES = 30;
static const INDEX CT_VERTICES = 4000;

static SQUAD FrozenCounter(void)
{
  return 0;
}

static INDEX BoneID(INDEX iBone)
{
  return ska_GetIDFromStringTable(CTString(("Bone" + std::to_string(iBone)).c_str()));
}

// A binary tree of bones, each a unit above its parent and turned a little.
static void BuildSkeleton(CSkeleton &skl)
{
  skl.skl_aSkeletonLODs.New(1);
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[0];
  slod.slod_fMaxDistance = 1000.0f;
  slod.slod_aBones.New(CT_BONES);
  for (INDEX i = 0; i < CT_BONES; i++) {
    SkeletonBone &sb = slod.slod_aBones[i];
    sb.sb_iID = BoneID(i);
    sb.sb_iParentID = i == 0 ? -1 : BoneID((i - 1) / 2);
    sb.sb_vRelPosition = FLOAT3D(0.0f, 1.0f, 0.0f);
    sb.sb_qRelRotation.FromEuler(FLOAT3D(5.0f, 0.0f, 0.0f));
    sb.sb_fOffsetLength = 1.0f;
    sb.sb_mAbsPlacement[7] = (FLOAT)i;
  }
}

// Animations with a position and a packed rotation key on every frame of every bone.
static void BuildAnimSet(CAnimSet &as)
{
  as.as_Anims.New(4);
  for (INDEX iAnim = 0; iAnim < 4; iAnim++) {
    Animation &an = as.as_Anims[iAnim];
    an.an_iID = ska_GetIDFromStringTable(CTString(("Anim" + std::to_string(iAnim)).c_str()));
    an.an_iFrames = CT_FRAMES;
    an.an_fSecPerFrame = 0.04f;
    an.an_bCompressed = TRUE;
    an.an_aBones.New(CT_BONES);
    for (INDEX iBone = 0; iBone < CT_BONES; iBone++) {
      BoneEnvelope &be = an.an_aBones[iBone];
      be.be_iBoneID = BoneID(iBone);
      be.be_fOffsetLength = 1.0f;
      be.be_apPos.New(CT_FRAMES);
      be.be_arRotPacked.New(CT_FRAMES);
      for (INDEX iFrame = 0; iFrame < CT_FRAMES; iFrame++) {
        be.be_apPos[iFrame].ap_iFrameNum = (UWORD)iFrame;
        be.be_apPos[iFrame].ap_vPos = FLOAT3D(0.0f, 1.0f + 0.01f * iFrame, 0.0f);
        AnimRot ar;
        ar.ar_iFrameNum = (UWORD)iFrame;
        ar.ar_qRot.FromEuler(FLOAT3D(3.0f * iFrame + iAnim, 2.0f * iBone, 0.0f));
        PackRotation(be.be_arRotPacked[iFrame], ar);
      }
    }
  }
}

// Every vertex weighted to four bones, a quarter each.
static void BuildMesh(CMesh &msh)
{
  msh.msh_aMeshLODs.New(1);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  mlod.mlod_fMaxDistance = 1000.0f;
  mlod.mlod_aVertices.New(CT_VERTICES);
  mlod.mlod_aNormals.New(CT_VERTICES);
  for (INDEX i = 0; i < CT_VERTICES; i++) {
    mlod.mlod_aVertices[i] = {sinf((FLOAT)i), (FLOAT)(i % 50), cosf((FLOAT)i), 0.0f};
    mlod.mlod_aNormals[i] = {sinf((FLOAT)i), 0.0f, cosf((FLOAT)i), 0.0f};
  }
  mlod.mlod_aWeightMaps.New(CT_BONES);
  for (INDEX iBone = 0; iBone < CT_BONES; iBone++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iBone];
    mwm.mwm_iID = BoneID(iBone);
    INDEX ct = 0;
    for (INDEX i = 0; i < CT_VERTICES; i++) {
      ct += (i + 0) % CT_BONES == iBone || (i + 1) % CT_BONES == iBone || (i + 2) % CT_BONES == iBone ||
            (i + 3) % CT_BONES == iBone;
    }
    mwm.mwm_aVertexWeight.New(ct);
    ct = 0;
    for (INDEX i = 0; i < CT_VERTICES; i++) {
      for (INDEX k = 0; k < 4; k++) {
        if ((i + k) % CT_BONES == iBone) {
          mwm.mwm_aVertexWeight[ct++] = {i, 0.25f};
          break;
        }
      }
    }
  }
}

static void Play(AnimList &al, INDEX iAnim, FLOAT fStrength)
{
  AnimEntry &ae = al.al_aAnims.Push();
  ae.ae_fStartTime = 0.0f;
  ae.ae_fSpeedMul = 1.0f;
  ae.ae_iAnimID = ska_GetIDFromStringTable(CTString(("Anim" + std::to_string(iAnim)).c_str()));
  ae.ae_ulFlags = AE_LOOP;
  ae.ae_fStrength = fStrength;
  ae.ae_iGroupID = iAnim;
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 2, _strUsage);
  const int ctPoses = argc > 1 ? CountArgument(argv[1], _strUsage) : 2000;
  const int ctSkinnings = argc > 2 ? CountArgument(argv[2], _strUsage) : 200;
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTimer->SetCurrentTick(10.05f);
  _pTimer->SetLerp(0.0f);

  CSkeleton skl;
  CAnimSet as;
  CMesh msh;
  BuildSkeleton(skl);
  BuildAnimSet(as);
  BuildMesh(msh);
  CModelInstance mi;
  mi.mi_pSkeleton = &skl;
  mi.mi_aAnimSets.Add(&as);
  mi.mi_aMeshInstances.New(1);
  mi.mi_aMeshInstances[0].mshi_pMesh = &msh;
  AnimList &alOld = mi.mi_aAnimQueue.Push();
  alOld.al_fStartTime = 0.0f;
  alOld.al_fFadeTime = 0.0f;
  Play(alOld, 0, 1.0f);
  Play(alOld, 1, 0.5f);
  AnimList &alNew = mi.mi_aAnimQueue.Push();
  alNew.al_fStartTime = 10.0f;
  alNew.al_fFadeTime = 0.2f;
  Play(alNew, 2, 1.0f);
  Play(alNew, 3, 0.5f);
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0.0f, 0.0f, -5.0f), ANGLE3D(30.0f, 0.0f, 0.0f)));

  PrintReportHead("SkaPoseBenchmark", 1);
  const double dPose = MedianTime(7, [&] {
    for (int i = 0; i < ctPoses; i++) {
      CalculateRenderingData(mi);
      ClearRenArrays();
    }
  });
  CalculateRenderingData(mi);
  const double dSkin = MedianTime(7, [&] {
    for (int i = 0; i < ctSkinnings; i++) {
      PrepareMeshForRendering(_aRenMesh[0], _aRenModels[1].rmd_iSkeletonLod);
    }
  });
  ClearRenArrays();
  PrintFigure("bones posed, 50 bones, 2 states of 2 entries, packed rotations (CalculateRenderingData)",
              CT_BONES * ctPoses / dPose / 1e6, "M bones/s", 2);
  PrintFigure("vertices skinned, 4 weights a vertex (PrepareMeshForRendering)", CT_VERTICES * ctSkinnings / dSkin / 1e6,
              "M vertices/s", 2);
  return 0;
}
