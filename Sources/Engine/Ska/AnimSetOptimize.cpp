// The key optimiser that tools run on freshly converted animations: one position and one
// rotation key a frame for every bone. A key goes when interpolating its neighbours rebuilds it
// closely enough and it is no turning point of the motion; morph envelopes that never move go,
// and each envelope learns its offset length. Decisions always compare the keys as loaded:
// removal only marks keys, and later sweeps find the triples earlier removals created.
//
// It works on the full rotation keys and needs a key a frame, key i at frame i: the tables are
// indexed by frame number. An envelope that is not so would be read outside them: its keys are
// left whole. An animation without frames keeps no keys at all.

#include <Engine/Ska/AnimSet.h>

#include <math.h>

// the working tables, indexed by key index of the envelope at hand
static CStaticArray<INDEX> aiRemFrameTable;     // 0 kept, 1 removed
static CStaticArray<ANGLE3D> aangAngles;        // each rotation key's heading, pitch and banking

static void AnglesOf(ANGLE3D &ang, const FLOATquat3D &q)
{
  FLOATmatrix3D m;
  q.ToMatrix(m);
  DecomposeRotationMatrixNoSnap(ang, m);
}

INDEX FindNextFrame(INDEX ifnToFind)
{
  if (ifnToFind < 0) {
    return -1;
  }
  for (INDEX i = ifnToFind; i < aiRemFrameTable.Count(); i++) {
    if (aiRemFrameTable[i] == 0) {
      return i;
    }
  }
  return -1;
}

// Whether the middle value m of a, m, b may be interpolated as fLerp: not a turning point
// beyond the limit, and not off the line by more than the limit and the tolerance allow.
static BOOL MayInterpolate(FLOAT a, FLOAT m, FLOAT b, FLOAT fLerp, FLOAT fLimit, FLOAT fTreshold)
{
  if (((m < a && m < b) || (m > a && m > b)) && fabsf(m) > fLimit) {
    return FALSE;
  }
  const FLOAT fOff = fabsf(m - fLerp);
  // a zero span with a deviation over the limit is an infinite ratio: kept
  if (fOff >= fLimit && fOff / fabsf(b - a) > fTreshold) {
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveRotFrame(AnimRot &ar1, AnimRot &ar2, AnimRot &ar3, FLOAT fTreshold)
{
  const FLOAT f = (FLOAT)(ar2.ar_iFrameNum - ar1.ar_iFrameNum) / (FLOAT)(ar3.ar_iFrameNum - ar1.ar_iFrameNum);
  ANGLE3D angLerp;
  AnglesOf(angLerp, Slerp(f, ar1.ar_qRot, ar3.ar_qRot));
  const ANGLE3D &ang1 = aangAngles[ar1.ar_iFrameNum];
  const ANGLE3D &ang2 = aangAngles[ar2.ar_iFrameNum];
  const ANGLE3D &ang3 = aangAngles[ar3.ar_iFrameNum];
  for (INDEX i = 1; i <= 3; i++) {
    if (!MayInterpolate(ang1(i), ang2(i), ang3(i), angLerp(i), 0.1f, fTreshold)) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL RemovePosFrame(AnimPos &ap1, AnimPos &ap2, AnimPos &ap3, FLOAT fTreshold)
{
  const FLOAT f = (FLOAT)(ap2.ap_iFrameNum - ap1.ap_iFrameNum) / (FLOAT)(ap3.ap_iFrameNum - ap1.ap_iFrameNum);
  FLOAT3D vLerp;
  if (f == 0.0f) {
    vLerp = ap1.ap_vPos;
  } else if (f == 1.0f) {
    vLerp = ap3.ap_vPos;
  } else {
    vLerp = ap1.ap_vPos + (ap3.ap_vPos - ap1.ap_vPos) * f;
  }
  for (INDEX i = 1; i <= 3; i++) {
    if (!MayInterpolate(ap1.ap_vPos(i), ap2.ap_vPos(i), ap3.ap_vPos(i), vLerp(i), 0.001f, fTreshold)) {
      return FALSE;
    }
  }
  return TRUE;
}

// Marks removable keys in sweeps until a sweep removes none or there were as many sweeps as
// frames; fnRemove tells whether the middle of three keys may go.
template<class Key>
static void SweepKeys(CStaticArray<Key> &aKeys, INDEX ctFrames, FLOAT fTreshold,
                      BOOL (*fnRemove)(Key &, Key &, Key &, FLOAT))
{
  for (INDEX i = 0; i < aiRemFrameTable.Count(); i++) {
    aiRemFrameTable[i] = 0;
  }
  for (INDEX ctSweeps = 0; ctSweeps < ctFrames;) {
    BOOL bRemoved = FALSE;
    for (INDEX iStart = 0; iStart < ctFrames; iStart += 2) {
      const INDEX iFirst = FindNextFrame(iStart);
      const INDEX iMiddle = iFirst < 0 ? -1 : FindNextFrame(iFirst + 1);
      const INDEX iLast = iMiddle < 0 ? -1 : FindNextFrame(iMiddle + 1);
      if (iLast < 0) {
        break;
      }
      if (fnRemove(aKeys[iFirst], aKeys[iMiddle], aKeys[iLast], fTreshold)) {
        aiRemFrameTable[iMiddle] = 1;
        bRemoved = TRUE;
      }
    }
    if (!bRemoved) {
      break;
    }
    ctSweeps++;
  }
  // the kept keys, in order
  INDEX ctKept = 0;
  for (INDEX i = 0; i < ctFrames; i++) {
    ctKept += aiRemFrameTable[i] == 0;
  }
  CStaticArray<Key> aKept;
  aKept.New(ctKept);
  INDEX iKept = 0;
  for (INDEX i = 0; i < ctFrames; i++) {
    if (aiRemFrameTable[i] == 0) {
      aKept[iKept++] = aKeys[i];
    }
  }
  aKeys.MoveArray(aKept);
}

// A key a frame, key i at frame i: what the tables indexed by frame number need.
static BOOL HasKeyEveryFrame(const BoneEnvelope &be, INDEX ctFrames)
{
  if (be.be_apPos.Count() != ctFrames || be.be_arRot.Count() != ctFrames) {
    return FALSE;
  }
  for (INDEX i = 0; i < ctFrames; i++) {
    if (be.be_apPos[i].ap_iFrameNum != i || be.be_arRot[i].ar_iFrameNum != i) {
      return FALSE;
    }
  }
  return TRUE;
}

void CAnimSet::OptimizeAnimation(Animation &an, FLOAT fTreshold)
{
  const INDEX ctFrames = an.an_iFrames > 0 ? an.an_iFrames : 0;
  // the tables take a frame count only some envelope's keys bear out: a damaged count costs nothing
  BOOL bAnyRegular = FALSE;
  for (INDEX iEnv = 0; iEnv < an.an_aBones.Count() && !bAnyRegular; iEnv++) {
    bAnyRegular = HasKeyEveryFrame(an.an_aBones[iEnv], ctFrames);
  }
  aiRemFrameTable.Clear();
  aangAngles.Clear();
  if (bAnyRegular) {
    aiRemFrameTable.New(ctFrames);
    aangAngles.New(ctFrames);
  }

  for (INDEX iEnv = 0; iEnv < an.an_aBones.Count(); iEnv++) {
    BoneEnvelope &be = an.an_aBones[iEnv];
    const FLOAT *pm = be.be_mDefaultPos;
    be.be_fOffsetLength = FLOAT3D(pm[3], pm[7], pm[11]).Length();
    if (ctFrames < 1) {
      be.be_arRot.Clear();
      be.be_apPos.Clear();
      continue;
    }
    if (!HasKeyEveryFrame(be, ctFrames)) {
      continue;
    }

    for (INDEX i = 0; i < ctFrames; i++) {
      AnglesOf(aangAngles[i], be.be_arRot[i].ar_qRot);
    }
    SweepKeys<AnimRot>(be.be_arRot, ctFrames, fTreshold, RemoveRotFrame);
    SweepKeys<AnimPos>(be.be_apPos, ctFrames, fTreshold, RemovePosFrame);
  }
  aiRemFrameTable.Clear();

  // morph envelopes that never leave 0 go; a factor that is not a number counts as moving
  CStaticArray<BOOL> abMoves;
  abMoves.New(an.an_aMorphs.Count());
  INDEX ctMoving = 0;
  for (INDEX i = 0; i < an.an_aMorphs.Count(); i++) {
    const MorphEnvelope &me = an.an_aMorphs[i];
    abMoves[i] = FALSE;
    for (INDEX iFactor = 0; iFactor < me.me_afFactors.Count() && !abMoves[i]; iFactor++) {
      abMoves[i] = me.me_afFactors[iFactor] != 0.0f;
    }
    ctMoving += abMoves[i] ? 1 : 0;
  }
  CStaticArray<MorphEnvelope> aMoving;
  aMoving.New(ctMoving);
  INDEX iMoving = 0;
  for (INDEX i = 0; i < an.an_aMorphs.Count(); i++) {
    if (abMoves[i]) {
      aMoving[iMoving++] = an.an_aMorphs[i];
    }
  }
  an.an_aMorphs.MoveArray(aMoving);
}

void CAnimSet::Optimize(void)
{
  for (INDEX i = 0; i < as_Anims.Count(); i++) {
    OptimizeAnimation(as_Anims[i], as_Anims[i].an_fThreshold);
  }
}
