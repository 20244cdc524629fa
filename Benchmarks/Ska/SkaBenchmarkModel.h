#pragma once
// The skeletal benchmarks' model, built in memory: a binary tree of bones, each a unit above its
// parent and turned a little; four looping animations with a position and a packed rotation key
// on every frame of every bone; a mesh whose every vertex is weighted to four bones, a quarter
// each; and an instance playing two states of two entries, the newer one fading in at tick 10;
// and the timer the benchmarks stop just after that.

#include <Engine/Base/Timer.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>

#include <cmath>
#include <string>
#include <vector>

namespace skabench {

inline SQUAD FrozenCounter(void)
{
  return 0;
}

// A timer standing still at tick 10.05, while the instance's newer state fades in.
inline void StartFrozenTimer(void)
{
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTimer->SetCurrentTick(10.05f);
  _pTimer->SetLerp(0.0f);
}

inline INDEX BoneID(INDEX iBone)
{
  return ska_GetIDFromStringTable(CTString(("Bone" + std::to_string(iBone)).c_str()));
}

inline INDEX AnimID(INDEX iAnim)
{
  return ska_GetIDFromStringTable(CTString(("Anim" + std::to_string(iAnim)).c_str()));
}

inline void BuildSkeleton(CSkeleton &skl, INDEX ctBones)
{
  skl.skl_aSkeletonLODs.New(1);
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[0];
  slod.slod_fMaxDistance = 1000.0f;
  slod.slod_aBones.New(ctBones);
  for (INDEX i = 0; i < ctBones; i++) {
    SkeletonBone &sb = slod.slod_aBones[i];
    sb.sb_iID = BoneID(i);
    sb.sb_iParentID = i == 0 ? -1 : BoneID((i - 1) / 2);
    sb.sb_vRelPosition = FLOAT3D(0.0f, 1.0f, 0.0f);
    sb.sb_qRelRotation.FromEuler(FLOAT3D(5.0f, 0.0f, 0.0f));
    sb.sb_fOffsetLength = 1.0f;
    sb.sb_mAbsPlacement[7] = (FLOAT)i;
  }
}

inline void BuildAnimSet(CAnimSet &as, INDEX ctBones, INDEX ctFrames)
{
  as.as_Anims.New(4);
  for (INDEX iAnim = 0; iAnim < 4; iAnim++) {
    Animation &an = as.as_Anims[iAnim];
    an.an_iID = AnimID(iAnim);
    an.an_iFrames = ctFrames;
    an.an_fSecPerFrame = 0.04f;
    an.an_bCompressed = TRUE;
    an.an_aBones.New(ctBones);
    for (INDEX iBone = 0; iBone < ctBones; iBone++) {
      BoneEnvelope &be = an.an_aBones[iBone];
      be.be_iBoneID = BoneID(iBone);
      be.be_fOffsetLength = 1.0f;
      be.be_apPos.New(ctFrames);
      be.be_arRotPacked.New(ctFrames);
      for (INDEX iFrame = 0; iFrame < ctFrames; iFrame++) {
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

// One level of vertices on a column, their weights and no surfaces.
inline void BuildMesh(CMesh &msh, INDEX ctBones, INDEX ctVertices)
{
  msh.msh_aMeshLODs.New(1);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  mlod.mlod_fMaxDistance = 1000.0f;
  mlod.mlod_aVertices.New(ctVertices);
  mlod.mlod_aNormals.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    mlod.mlod_aVertices[i] = {sinf((FLOAT)i), (FLOAT)(i % 50), cosf((FLOAT)i), 0.0f};
    mlod.mlod_aNormals[i] = {sinf((FLOAT)i), 0.0f, cosf((FLOAT)i), 0.0f};
  }
  mlod.mlod_aWeightMaps.New(ctBones);
  for (INDEX iBone = 0; iBone < ctBones; iBone++) {
    std::vector<MeshVertexWeight> amww;
    for (INDEX i = 0; i < ctVertices; i++) {
      for (INDEX k = 0; k < 4; k++) {
        if ((i + k) % ctBones == iBone) {
          amww.push_back({i, 0.25f});
          break;
        }
      }
    }
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iBone];
    mwm.mwm_iID = BoneID(iBone);
    mwm.mwm_aVertexWeight.New((INDEX)amww.size());
    for (INDEX i = 0; i < (INDEX)amww.size(); i++) {
      mwm.mwm_aVertexWeight[i] = amww[i];
    }
  }
}

inline void Play(AnimList &al, INDEX iAnim, FLOAT fStrength)
{
  AnimEntry &ae = al.al_aAnims.Push();
  ae.ae_fStartTime = 0.0f;
  ae.ae_fSpeedMul = 1.0f;
  ae.ae_iAnimID = AnimID(iAnim);
  ae.ae_ulFlags = AE_LOOP;
  ae.ae_fStrength = fStrength;
  ae.ae_iGroupID = iAnim;
}

// The instance of the skeleton, the set and the mesh, which it points at without stock references.
inline void BuildInstance(CModelInstance &mi, CSkeleton &skl, CAnimSet &as, CMesh &msh)
{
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
}

}  // namespace skabench
