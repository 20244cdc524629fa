// The render hierarchy: an instance tree flattened into render records for one moment, its
// animation queue blended into bone poses and morph factors, and every bone's and instance's
// matrices built. Nothing is remembered between calls: poses start from the skeleton's rest
// placement every time.

#include <Engine/Ska/RenderModel_internal.h>

#include <Engine/Base/Timer.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/Skeleton.h>

#include <algorithm>
#include <cmath>

CStaticStackArray<RenModel> _aRenModels;
CStaticStackArray<RenBone> _aRenBones;
CStaticStackArray<RenMesh> _aRenMesh;
CStaticStackArray<RenMorph> _aRenMorph;
CStaticStackArray<RenWeight> _aRenWeights;
FLOAT _fDistanceFactor = 0.0f;

void ClearRenArrays(void)
{
  _aRenModels.PopAll();
  _aRenBones.PopAll();
  _aRenMesh.PopAll();
  _aRenMorph.PopAll();
  _aRenWeights.PopAll();
}

// ---------------------------------------------------------------- matrices

static void SetIdentity(FLOAT (&m)[12])
{
  for (INDEX i = 0; i < 12; i++) {
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
}

static void CopyMatrix(FLOAT (&c)[12], const FLOAT (&m)[12])
{
  for (INDEX i = 0; i < 12; i++) {
    c[i] = m[i];
  }
}

// The rotation of q, snapped where it is within rounding of the identity, with v as translation.
static void MakeQuatMatrix(FLOAT (&m)[12], const FLOATquat3D &q, const FLOAT3D &v)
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

static void MakeStretchMatrix(FLOAT (&m)[12], const FLOAT3D &vStretch)
{
  SetIdentity(m);
  m[0] = vStretch(1);
  m[5] = vStretch(2);
  m[10] = vStretch(3);
}

// The inverse of a rigid placement: transposed rotation, translation -Rᵀ·t.
static void InvertRigid(FLOAT (&c)[12], const FLOAT (&m)[12])
{
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      c[iRow * 4 + iCol] = m[iCol * 4 + iRow];
    }
  }
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    c[iRow * 4 + 3] = -(c[iRow * 4 + 0] * m[3] + c[iRow * 4 + 1] * m[7] + c[iRow * 4 + 2] * m[11]);
  }
}

// ---------------------------------------------------------------- building the records

// A model record without bones, meshes or children yet.
static RenModel &PushRenModel(CModelInstance *pmi, INDEX iParentModel)
{
  RenModel &rmd = _aRenModels.Push();
  rmd.rmd_pInstance = pmi;
  rmd.rmd_iParentModel = iParentModel;
  rmd.rmd_iParentBone = -1;
  SetIdentity(rmd.rmd_mNormalTransform);
  SetIdentity(rmd.rmd_mVertexTransform);
  rmd.rmd_iSkeletonLod = -1;
  rmd.rmd_iFirstBone = _aRenBones.Count();
  rmd.rmd_ctBones = 0;
  rmd.rmd_iFirstMesh = _aRenMesh.Count();
  rmd.rmd_ctMeshes = 0;
  rmd.rmd_iFirstChild = -1;
  rmd.rmd_iNextSibling = -1;
  return rmd;
}

// A bone record posed at the given placement relative to its parent.
static RenBone &PushRenBone(SkeletonBone *psb, INDEX iParentBone, INDEX iRenModel, const FLOAT3D &vPos,
                            const FLOATquat3D &qRot)
{
  RenBone &rbn = _aRenBones.Push();
  rbn.rbn_pBone = psb;
  rbn.rbn_iParentBone = iParentBone;
  rbn.rbn_iRenModel = iRenModel;
  rbn.rbn_apPosition.ap_iFrameNum = 0;
  rbn.rbn_apPosition.ap_vPos = vPos;
  rbn.rbn_arRotation.ar_iFrameNum = 0;
  rbn.rbn_arRotation.ar_qRot = qRot;
  SetIdentity(rbn.rbn_mNormalTransform);
  SetIdentity(rbn.rbn_mVertexTransform);
  SetIdentity(rbn.rbn_mPlacement);
  return rbn;
}

void MakeRootModel(void)
{
  PushRenModel(NULL, -1).rmd_ctBones = 1;
  PushRenBone(NULL, -1, 0, FLOAT3D(0.0f, 0.0f, 0.0f), FLOATquat3D(0.0f, 0.0f, 0.0f, 0.0f));
}

// The skeleton level an instance draws with, -1 when it has none or none qualifies.
static BOOL HasSkeletonLevel(CModelInstance *pmi, INDEX iSkeletonLod)
{
  return pmi != NULL && pmi->mi_pSkeleton != NULL && iSkeletonLod >= 0 &&
         iSkeletonLod < pmi->mi_pSkeleton->skl_aSkeletonLODs.Count();
}

// A weight map names its bone by ID; the bone may belong to a descendant that chose another
// level of detail than this instance, so the map is bound once the whole subtree is built: to
// the first record of that ID among the instance's own bones and then its descendants', which
// is the order in which the records were pushed.
static void BindWeights(INDEX iRenModel)
{
  const RenModel &rmd = _aRenModels[iRenModel];
  const BOOL bSkeleton = HasSkeletonLevel(rmd.rmd_pInstance, rmd.rmd_iSkeletonLod);
  for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
    const RenMesh &rms = _aRenMesh[iMesh];
    for (INDEX iWeight = rms.rms_iFirstWeight; iWeight < rms.rms_iFirstWeight + rms.rms_ctWeights; iWeight++) {
      RenWeight &rwt = _aRenWeights[iWeight];
      rwt.rwt_iRenBone = -1;
      if (!bSkeleton) {
        continue;
      }
      const INDEX iBoneID = rwt.rwt_pWeightMap->mwm_iID;
      for (INDEX iBone = rmd.rmd_iFirstBone; iBone < _aRenBones.Count(); iBone++) {
        if (_aRenBones[iBone].rbn_pBone->sb_iID == iBoneID) {
          rwt.rwt_iRenBone = iBone;
          break;
        }
      }
    }
  }
}

INDEX BuildHierarchy(CModelInstance *pmi, INDEX iParentModel)
{
  const INDEX iRenModel = _aRenModels.Count();
  PushRenModel(pmi, iParentModel);

  // the bone it hangs on
  const RenModel &rmdParent = _aRenModels[iParentModel];
  // a parent without bones of its own passes on the bone it hangs on
  INDEX iParentBone = rmdParent.rmd_ctBones > 0 ? rmdParent.rmd_iFirstBone : rmdParent.rmd_iParentBone;
  if (pmi->mi_iParentBoneID != -1) {
    CModelInstance *pmiParent = rmdParent.rmd_pInstance;
    const INDEX iBoneInLod = HasSkeletonLevel(pmiParent, rmdParent.rmd_iSkeletonLod)
                               ? pmiParent->mi_pSkeleton->FindBoneInLOD(pmi->mi_iParentBoneID, rmdParent.rmd_iSkeletonLod)
                               : -1;
    if (iBoneInLod < 0) {
      _aRenModels.Pop();
      return -1;
    }
    iParentBone = rmdParent.rmd_iFirstBone + iBoneInLod;
  }
  _aRenModels[iRenModel].rmd_iParentBone = iParentBone;

  // a stretched instance looks nearer or farther by its largest stretch
  FLOAT fDistance = _fDistanceFactor;
  const FLOAT3D &vStretch = pmi->mi_vStretch;
  if (vStretch != FLOAT3D(1.0f, 1.0f, 1.0f)) {
    fDistance /= std::max(vStretch(1), std::max(vStretch(2), vStretch(3)));
  }

  // bones of the chosen skeleton level, parents first
  if (pmi->mi_pSkeleton != NULL) {
    CSkeleton &skl = *pmi->mi_pSkeleton;
    const INDEX iSkeletonLod = GetSkeletonLOD(skl, fDistance);
    _aRenModels[iRenModel].rmd_iSkeletonLod = iSkeletonLod;
    if (iSkeletonLod >= 0) {
      SkeletonLOD &slod = skl.skl_aSkeletonLODs[iSkeletonLod];
      const INDEX iFirstBone = _aRenModels[iRenModel].rmd_iFirstBone;
      for (INDEX iBone = 0; iBone < slod.slod_aBones.Count(); iBone++) {
        SkeletonBone &sb = slod.slod_aBones[iBone];
        // a parent missing from the level leaves the bone under the record before the level
        const INDEX iBoneParent = sb.sb_iParentID == -1 ? iParentBone
                                                        : iFirstBone + skl.FindBoneInLOD(sb.sb_iParentID, iSkeletonLod);
        PushRenBone(&sb, iBoneParent, iRenModel, sb.sb_vRelPosition, sb.sb_qRelRotation);
        _aRenModels[iRenModel].rmd_ctBones++;
      }
    }
  }

  // meshes at their chosen levels, with their morph and weight maps
  for (INDEX iMesh = 0; iMesh < pmi->mi_aMeshInstances.Count(); iMesh++) {
    MeshInstance &mshi = pmi->mi_aMeshInstances[iMesh];
    if (mshi.mshi_pMesh == NULL) {
      continue;
    }
    const INDEX iMeshLod = GetMeshLOD(*mshi.mshi_pMesh, fDistance);
    if (iMeshLod < 0) {
      continue;
    }
    MeshLOD &mlod = mshi.mshi_pMesh->msh_aMeshLODs[iMeshLod];
    RenMesh &rms = _aRenMesh.Push();
    rms.rms_pMeshInstance = &mshi;
    rms.rms_iRenModel = iRenModel;
    rms.rms_iFirstWeight = _aRenWeights.Count();
    rms.rms_ctWeights = 0;
    rms.rms_iFirstMorph = _aRenMorph.Count();
    rms.rms_ctMorphs = 0;
    rms.rms_iMeshLod = iMeshLod;
    rms.rms_bInViewSpace = FALSE;
    _aRenModels[iRenModel].rmd_ctMeshes++;
    for (INDEX iMorph = 0; iMorph < mlod.mlod_aMorphMaps.Count(); iMorph++) {
      RenMorph &rmp = _aRenMorph.Push();
      rmp.rmp_pMorphMap = &mlod.mlod_aMorphMaps[iMorph];
      rmp.rmp_fFactor = 0.0f;
      rms.rms_ctMorphs++;
    }
    for (INDEX iWeight = 0; iWeight < mlod.mlod_aWeightMaps.Count(); iWeight++) {
      RenWeight &rwt = _aRenWeights.Push();
      rwt.rwt_pWeightMap = &mlod.mlod_aWeightMaps[iWeight];
      rwt.rwt_iRenBone = -1;  // bound below, once the children's bones are there
      rms.rms_ctWeights++;
    }
  }

  // children, listed from the last attached to the first
  for (INDEX iChild = 0; iChild < pmi->mi_aChildren.Count(); iChild++) {
    const INDEX iChildModel = BuildHierarchy(&pmi->mi_aChildren[iChild], iRenModel);
    if (iChildModel != -1) {
      _aRenModels[iChildModel].rmd_iNextSibling = _aRenModels[iRenModel].rmd_iFirstChild;
      _aRenModels[iRenModel].rmd_iFirstChild = iChildModel;
    }
  }
  BindWeights(iRenModel);
  return iRenModel;
}

BOOL FindBone(INDEX iBoneID, INDEX *piBoneIndex, CModelInstance *pmi, INDEX iSkeletonLod)
{
  if (iSkeletonLod < 0 || pmi->mi_pSkeleton == NULL) {
    return FALSE;
  }
  CSkeleton &skl = *pmi->mi_pSkeleton;
  const INDEX ctLods = skl.skl_aSkeletonLODs.Count();
  if (ctLods == 0) {
    return FALSE;
  }
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[iSkeletonLod < ctLods ? iSkeletonLod : 0];
  for (INDEX iBone = 0; iBone < slod.slod_aBones.Count(); iBone++) {
    if (slod.slod_aBones[iBone].sb_iID == iBoneID) {
      return TRUE;
    }
    (*piBoneIndex)++;
  }
  for (INDEX iChild = 0; iChild < pmi->mi_aChildren.Count(); iChild++) {
    if (FindBone(iBoneID, piBoneIndex, &pmi->mi_aChildren[iChild], iSkeletonLod)) {
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- sampling the animations

// Where an entry's animation stands: the frame F and the two frames it lies between.
struct FramePoint {
  FLOAT fp_fFrame;
  INDEX fp_iFrame0, fp_iFrame1;
  INDEX fp_ctFrames;
  BOOL fp_bLoop;
};

// The two keys of one kind around the frame and how far the frame lies from the first to the
// second; FALSE without keys. Keys are sorted by frame; the last key at or before the frame is
// found by bisection (the first key when the frame comes before them all).
template<class Key>
static BOOL FindKeys(const CStaticArray<Key> &aKeys, UWORD Key::*pFrame, const FramePoint &fp, INDEX &k, INDEX &k2,
                     FLOAT &fS)
{
  const INDEX ctKeys = aKeys.Count();
  if (ctKeys <= 0) {
    return FALSE;
  }
  INDEX iLow = 0, iHigh = ctKeys - 1;
  k = 0;
  while (iLow <= iHigh) {
    const INDEX iMid = (iLow + iHigh) / 2;
    if ((INDEX)(aKeys[iMid].*pFrame) <= fp.fp_iFrame0) {
      k = iMid;
      iLow = iMid + 1;
    } else {
      iHigh = iMid - 1;
    }
  }
  k2 = fp.fp_bLoop ? (k + 1) % ctKeys : std::min(k + 1, ctKeys - 1);
  const FLOAT fFrameK = (FLOAT)(aKeys[k].*pFrame);
  const FLOAT fFrameK2 = (FLOAT)(aKeys[k2].*pFrame);
  // past the last key a loop wraps to frame 0; a key past the animation's end blends nowhere
  const FLOAT fSpan = fFrameK2 > fFrameK ? fFrameK2 - fFrameK : (FLOAT)fp.fp_ctFrames - fFrameK;
  fS = fSpan > 0.0f ? (fp.fp_fFrame - fFrameK) / fSpan : 0.0f;
  return TRUE;
}

// A packed rotation key: the axis' heading and pitch codes and the angle's.
static FLOATquat3D UnpackRotation(const AnimRotPacked &arp)
{
  const FLOAT fToRad = 0.017453292f;
  const FLOAT fHeading = ((FLOAT)arp.arp_uwHeading / 65535.0f * 360.0f - 180.0f) * fToRad;
  const FLOAT fPitch = ((FLOAT)arp.arp_uwPitch / 65535.0f * 360.0f - 180.0f) * fToRad;
  const FLOAT fAngle = arp.arp_fAngle / 182.04167f;
  const FLOAT fSin = sinf(fAngle * 0.5f);
  return FLOATquat3D(cosf(fAngle * 0.5f), -sinf(fHeading) * cosf(fPitch) * fSin, sinf(fPitch) * fSin,
                     -cosf(fHeading) * cosf(fPitch) * fSin);
}

// A blend towards a sampled value by the entry's weight, exact at 0 and 1.
static FLOAT3D PullTowards(const FLOAT3D &vFrom, const FLOAT3D &vTo, FLOAT fWeight)
{
  if (fWeight == 1.0f) {
    return vTo;
  }
  if (fWeight == 0.0f) {
    return vFrom;
  }
  return vFrom + (vTo - vFrom) * fWeight;
}

static void AnimateBone(RenBone &rbn, const Animation &an, const BoneEnvelope &be, const FramePoint &fp, FLOAT fWeight)
{
  INDEX k, k2;
  FLOAT fS;
  // rotation
  if (an.an_bCompressed) {
    if (FindKeys(be.be_arRotPacked, &AnimRotPacked::arp_iFrameNum, fp, k, k2, fS)) {
      const FLOATquat3D q = Slerp(fS, UnpackRotation(be.be_arRotPacked[k]), UnpackRotation(be.be_arRotPacked[k2]));
      rbn.rbn_arRotation.ar_qRot = Slerp(fWeight, rbn.rbn_arRotation.ar_qRot, q);
    }
  } else if (FindKeys(be.be_arRot, &AnimRot::ar_iFrameNum, fp, k, k2, fS)) {
    const FLOATquat3D q = Slerp(fS, be.be_arRot[k].ar_qRot, be.be_arRot[k2].ar_qRot);
    rbn.rbn_arRotation.ar_qRot = Slerp(fWeight, rbn.rbn_arRotation.ar_qRot, q);
  }
  // position, fitted to a bone of another length
  if (FindKeys(be.be_apPos, &AnimPos::ap_iFrameNum, fp, k, k2, fS)) {
    FLOAT3D vPos0 = be.be_apPos[k].ap_vPos;
    FLOAT3D vPos1 = be.be_apPos[k2].ap_vPos;
    const FLOAT fBoneLength = rbn.rbn_pBone->sb_fOffsetLength;
    if (be.be_fOffsetLength > 0.0f && fBoneLength > 0.0f) {
      vPos0 *= fBoneLength / be.be_fOffsetLength;
      vPos1 *= fBoneLength / be.be_fOffsetLength;
    }
    const FLOAT3D vPos = fS == 0.0f ? vPos0 : fS == 1.0f ? vPos1 : vPos0 + (vPos1 - vPos0) * fS;
    rbn.rbn_apPosition.ap_vPos = PullTowards(rbn.rbn_apPosition.ap_vPos, vPos, fWeight);
  }
}

static void AnimateMorph(const RenModel &rmd, const MorphEnvelope &me, const FramePoint &fp, FLOAT fWeight)
{
  const INDEX ctFactors = me.me_afFactors.Count();
  if (ctFactors == 0) {
    return;
  }
  for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
    const RenMesh &rms = _aRenMesh[iMesh];
    for (INDEX iMorph = rms.rms_iFirstMorph; iMorph < rms.rms_iFirstMorph + rms.rms_ctMorphs; iMorph++) {
      RenMorph &rmp = _aRenMorph[iMorph];
      if (rmp.rmp_pMorphMap->mmp_iID != me.me_iMorphMapID) {
        continue;
      }
      // an envelope shorter than the animation holds its last factor
      const FLOAT fA = me.me_afFactors[std::min(fp.fp_iFrame0, ctFactors - 1)];
      const FLOAT fB = me.me_afFactors[std::min(fp.fp_iFrame1, ctFactors - 1)];
      const FLOAT fFrac = fp.fp_fFrame - (FLOAT)fp.fp_iFrame0;
      const FLOAT fValue = fFrac == 0.0f ? fA : fFrac == 1.0f ? fB : fA + (fB - fA) * fFrac;
      if (fWeight == 1.0f) {
        rmp.rmp_fFactor = fValue;
      } else if (fWeight != 0.0f) {
        rmp.rmp_fFactor += (fValue - rmp.rmp_fFactor) * fWeight;
      }
      return;
    }
  }
}

// The frame an entry shows at the time; FALSE when the animation has no frames. A frame of no
// time gives a frame past every end, or none at all, which the wrap and the clamps take in.
static BOOL FindFrame(const Animation &an, const AnimEntry &ae, FLOAT tmAnim, FramePoint &fp)
{
  const INDEX ctFrames = an.an_iFrames;
  const FLOAT fSecPerFrame = an.an_fSecPerFrame * ae.ae_fSpeedMul;
  if (ctFrames < 1) {
    return FALSE;
  }
  FLOAT fFrame = tmAnim / fSecPerFrame;
  fp.fp_ctFrames = ctFrames;
  fp.fp_bLoop = (ae.ae_ulFlags & AE_LOOP) != 0;
  if (fp.fp_bLoop) {
    fFrame = fmodf(fFrame, (FLOAT)ctFrames);
    // before the entry started a loop runs backwards from its end
    if (fFrame < 0.0f) {
      fFrame += (FLOAT)ctFrames;
    }
    if (!(fFrame >= 0.0f && fFrame < (FLOAT)ctFrames)) {
      fFrame = 0.0f;
    }
    const INDEX iFrame = (INDEX)fFrame;
    fp.fp_iFrame0 = iFrame % ctFrames;
    fp.fp_iFrame1 = (iFrame + 1) % ctFrames;
  } else {
    // before the entry started it shows its first frame
    if (!(fFrame >= 0.0f)) {
      fFrame = 0.0f;
    }
    if (fFrame > (FLOAT)ctFrames) {
      fFrame = (FLOAT)(ctFrames - 1);
    }
    const INDEX iFrame = (INDEX)fFrame;
    fp.fp_iFrame0 = std::min(iFrame, ctFrames - 1);
    fp.fp_iFrame1 = std::min(iFrame + 1, ctFrames - 1);
  }
  fp.fp_fFrame = fFrame;
  return TRUE;
}

INDEX FirstBlendedState(CModelInstance &mi)
{
  for (INDEX iState = mi.mi_aAnimQueue.Count() - 1; iState >= 0; iState--) {
    if (CalculateFadeFactor(mi.mi_aAnimQueue[iState]) >= 1.0f) {
      return iState;
    }
  }
  return 0;
}

// Blends the instance's queue into its bones and morphs: states from the first fully faded-in
// one to the newest, entries in queue order, each pulling the pose towards its own by its weight.
static void AnimateRenModel(INDEX iRenModel)
{
  RenModel &rmd = _aRenModels[iRenModel];
  CModelInstance &mi = *rmd.rmd_pInstance;
  const INDEX ctStates = mi.mi_aAnimQueue.Count();
  if (mi.mi_aAnimSets.Count() == 0 || ctStates == 0) {
    return;
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  for (INDEX iState = FirstBlendedState(mi); iState < ctStates; iState++) {
    AnimList &al = mi.mi_aAnimQueue[iState];
    const FLOAT fFade = CalculateFadeFactor(al);
    // a state ends when the next one starts
    FLOAT tmEnd = tmNow;
    if (iState + 1 < ctStates && mi.mi_aAnimQueue[iState + 1].al_fStartTime < tmNow) {
      tmEnd = mi.mi_aAnimQueue[iState + 1].al_fStartTime;
    }
    const FLOAT tmFadeEnd = al.al_fStartTime + al.al_fFadeTime;
    for (INDEX iEntry = 0; iEntry < al.al_aAnims.Count(); iEntry++) {
      const AnimEntry &ae = al.al_aAnims[iEntry];
      INDEX iAnimSet, iAnim;
      if (!mi.FindAnimationByID(ae.ae_iAnimID, &iAnimSet, &iAnim)) {
        continue;
      }
      const Animation *pan = &mi.mi_aAnimSets[iAnimSet].as_Anims[iAnim];
      FLOAT tmAnim = tmEnd - ae.ae_fStartTime;
      // while fading in, hold the frame the animation will show when the fade ends
      if (tmNow < tmFadeEnd) {
        tmAnim += tmFadeEnd - tmNow;
      }
      FramePoint fp;
      if (!FindFrame(*pan, ae, tmAnim, fp)) {
        continue;
      }
      const FLOAT fWeight = ae.ae_fStrength * fFade;
      for (INDEX iEnvelope = 0; iEnvelope < pan->an_aBones.Count(); iEnvelope++) {
        const BoneEnvelope &be = pan->an_aBones[iEnvelope];
        for (INDEX iBone = rmd.rmd_iFirstBone; iBone < rmd.rmd_iFirstBone + rmd.rmd_ctBones; iBone++) {
          RenBone &rbn = _aRenBones[iBone];
          if (rbn.rbn_pBone->sb_iID == be.be_iBoneID) {
            AnimateBone(rbn, *pan, be, fp, fWeight);
            break;
          }
        }
      }
      for (INDEX iEnvelope = 0; iEnvelope < pan->an_aMorphs.Count(); iEnvelope++) {
        AnimateMorph(rmd, pan->an_aMorphs[iEnvelope], fp, fWeight);
      }
    }
  }
}

// ---------------------------------------------------------------- the whole calculation

void CalculateRenderingData(CModelInstance &mi)
{
  RM_SetObjectMatrices(mi);
  _fDistanceFactor = -_mObjToView[11];
  MakeRootModel();
  BuildHierarchy(&mi, 0);

  for (INDEX iRenModel = 1; iRenModel < _aRenModels.Count(); iRenModel++) {
    AnimateRenModel(iRenModel);
  }
  CopyMatrix(_aRenBones[0].rbn_mNormalTransform, _mObjToView);
  CopyMatrix(_aRenBones[0].rbn_mVertexTransform, _mObjToView);
  CopyMatrix(_aRenBones[0].rbn_mPlacement, _mObjToView);

  if (_pAdjustBonesCallback != NULL) {
    _pAdjustBonesCallback(_pAdjustBonesData);
  }

  // bones, parents before children
  for (INDEX iBone = 1; iBone < _aRenBones.Count(); iBone++) {
    RenBone &rbn = _aRenBones[iBone];
    const RenBone &rbnParent = _aRenBones[rbn.rbn_iParentBone];
    FLOAT mRel[12];
    MakeQuatMatrix(mRel, rbn.rbn_arRotation.ar_qRot, rbn.rbn_apPosition.ap_vPos);
    if (rbn.rbn_pBone->sb_iParentID != -1) {
      MatrixMultiply(rbn.rbn_mVertexTransform, rbnParent.rbn_mVertexTransform, mRel);
      MatrixMultiply(rbn.rbn_mNormalTransform, rbnParent.rbn_mNormalTransform, mRel);
    } else {
      // an instance's root bone: its offset from the parent bone, and its stretch
      const CModelInstance &miOwner = *_aRenModels[rbn.rbn_iRenModel].rmd_pInstance;
      FLOAT mOffset[12], mStretch[12], mRelOffset[12], mStretched[12];
      MakeQuatMatrix(mOffset, miOwner.mi_qOffsetRot, miOwner.mi_vOffsetPos);
      MakeStretchMatrix(mStretch, miOwner.mi_vStretch);
      MatrixMultiply(mRelOffset, mOffset, mRel);
      MatrixMultiply(mStretched, rbnParent.rbn_mVertexTransform, mStretch);
      MatrixMultiply(rbn.rbn_mVertexTransform, mStretched, mRelOffset);
      MatrixMultiply(rbn.rbn_mNormalTransform, rbnParent.rbn_mNormalTransform, mRelOffset);
    }
    CopyMatrix(rbn.rbn_mPlacement, rbn.rbn_mVertexTransform);
  }

  // instances on their parent bones
  for (INDEX iRenModel = 1; iRenModel < _aRenModels.Count(); iRenModel++) {
    RenModel &rmd = _aRenModels[iRenModel];
    const RenBone &rbnParent = _aRenBones[rmd.rmd_iParentBone];
    const CModelInstance &miOwner = *rmd.rmd_pInstance;
    FLOAT mOffset[12], mStretch[12], mPlaced[12];
    MakeQuatMatrix(mOffset, miOwner.mi_qOffsetRot, miOwner.mi_vOffsetPos);
    MakeStretchMatrix(mStretch, miOwner.mi_vStretch);
    MatrixMultiply(rmd.rmd_mNormalTransform, rbnParent.rbn_mNormalTransform, mOffset);
    MatrixMultiply(mPlaced, rbnParent.rbn_mVertexTransform, mOffset);
    MatrixMultiply(rmd.rmd_mVertexTransform, mPlaced, mStretch);
  }

  // from the default pose of the mesh to the animated one
  for (INDEX iBone = 1; iBone < _aRenBones.Count(); iBone++) {
    RenBone &rbn = _aRenBones[iBone];
    FLOAT mInvDefault[12];
    InvertRigid(mInvDefault, rbn.rbn_pBone->sb_mAbsPlacement);
    MatrixMultiplyCP(rbn.rbn_mVertexTransform, rbn.rbn_mVertexTransform, mInvDefault);
    MatrixMultiplyCP(rbn.rbn_mNormalTransform, rbn.rbn_mNormalTransform, mInvDefault);
  }
}
