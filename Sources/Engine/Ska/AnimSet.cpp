// The animation set's services, its ".ba" file, the packing of rotation keys and Slerp.
//
// The file: chunk "ANIM", an INDEX version, the animation count, then each animation: source
// file, name, seconds a frame, frame count, threshold, compressed switch, a reserved value, the
// bone envelopes (name, default matrix, position keys, rotation keys, offset length) and the
// morph envelopes (name, factors). Keys are written without padding: a 16-bit frame number,
// then the floats. The reader checks every count before it allocates; a file that fails is
// damaged and throws "Invalid animset data" with the set's name.

#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Ska/SkaFile_internal.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

#include <math.h>

BOOL bAllRotations = FALSE;

// bytes of the smallest record of each kind: what a count of them must leave room for
static const SQUAD _sqMinAnimationBytes = 36;  // two names, five values, two counts
static const SQUAD _sqMinEnvelopeBytes = 64;   // name, matrix, two counts, offset length
static const SQUAD _sqMinMorphBytes = 8;       // name and factor count
static const SQUAD _sqPosKeyBytes = 14;        // frame number and x, y, z
static const SQUAD _sqRotKeyBytes = 18;        // frame number and w, x, y, z

void RememberUnCompresedRotatations(BOOL bRemember)
{
  bAllRotations = bRemember;
}

// ---------------------------------------------------------------- rotations

// A code of 16 bits from an angle in degrees, -180 to 180 for any finite rotation.
static UWORD RotationCode(FLOAT fDegrees)
{
  const FLOAT fCode = (fDegrees / 360.0f + 0.5f) * 65535.0f;
  if (!(fCode >= 0.0f)) {
    return 0;                                   // a damaged key's NaN
  }
  return fCode >= 65535.0f ? (UWORD)65535 : (UWORD)(ULONG)fCode;
}

void PackRotation(AnimRotPacked &arp, const AnimRot &ar)
{
  const FLOATquat3D &q = ar.ar_qRot;
  const FLOAT fSin = sqrtf(1.0f - q.q_w * q.q_w);
  const FLOAT fAngle = 2.0f * acosf(q.q_w);
  FLOAT3D vAxis(1.0f, 0.0f, 0.0f);
  if (fabsf(fSin) >= 0.001f) {
    vAxis = FLOAT3D(q.q_x / fSin, q.q_y / fSin, q.q_z / fSin);
  }
  // single precision but for the pitch's arc sine: codes near a whole number depend on it
  const FLOAT fPi = 3.1415927410125732f;
  FLOAT fY = vAxis(2);
  fY = fY > 1.0f ? 1.0f : (fY < -1.0f ? -1.0f : fY);
  const FLOAT fPitch = (FLOAT)(asin((DOUBLE)fY) * 180.0 / (DOUBLE)fPi);
  FLOAT fHeading = 0.0f;
  if (!(vAxis(2) > 0.99999f || vAxis(2) < -0.99999f)) {
    fHeading = atan2f(-vAxis(1), -vAxis(3)) * 180.0f / fPi;
  }
  arp.arp_iFrameNum = ar.ar_iFrameNum;
  arp.arp_uwHeading = RotationCode(fHeading);
  arp.arp_uwPitch = RotationCode(fPitch);
  arp.arp_fAngle = fAngle * 182.04167f;
}

FLOATquat3D Slerp(FLOAT fT, const FLOATquat3D &q1, const FLOATquat3D &q2)
{
  FLOATquat3D q2Near = q2;
  FLOAT fDot = q1 % q2;
  if (fDot < 0.0f) {
    q2Near = -q2;
    fDot = -fDot;
  }
  FLOAT fW1 = 1.0f - fT;
  FLOAT fW2 = fT;
  if (1.0f - fDot > 0.001f) {
    const FLOAT fTheta = acosf(fDot);
    const FLOAT fSinTheta = sinf(fTheta);
    fW1 = sinf((1.0f - fT) * fTheta) / fSinTheta;
    fW2 = sinf(fT * fTheta) / fSinTheta;
  }
  return q1 * fW1 + q2Near * fW2;
}

// ---------------------------------------------------------------- the set

CAnimSet::~CAnimSet(void)
{
  Clear();
}

void CAnimSet::Clear(void)
{
  as_Anims.Clear();
}

INDEX CAnimSet::GetUsedMemory(void)
{
  SQUAD sqBytes = sizeof(CAnimSet);
  for (INDEX iAnim = 0; iAnim < as_Anims.Count(); iAnim++) {
    const Animation &an = as_Anims[iAnim];
    sqBytes += sizeof(Animation);
    for (INDEX i = 0; i < an.an_aBones.Count(); i++) {
      const BoneEnvelope &be = an.an_aBones[i];
      sqBytes += sizeof(BoneEnvelope) + (SQUAD)be.be_apPos.Count() * sizeof(AnimPos) +
                 (SQUAD)be.be_arRot.Count() * sizeof(AnimRot) +
                 (SQUAD)be.be_arRotPacked.Count() * sizeof(AnimRotPacked);
    }
    for (INDEX i = 0; i < an.an_aMorphs.Count(); i++) {
      sqBytes += sizeof(MorphEnvelope) + (SQUAD)an.an_aMorphs[i].me_afFactors.Count() * sizeof(FLOAT);
    }
  }
  return (INDEX)sqBytes;
}

void CAnimSet::AddAnimation(Animation *pan)
{
  // copied first: the animation may be one of this set's, which growing the array moves
  Animation anCopy;
  anCopy = *pan;
  const INDEX ctAnims = as_Anims.Count();
  as_Anims.Expand(ctAnims + 1);
  as_Anims[ctAnims] = anCopy;
}

void CAnimSet::RemoveAnimation(Animation *pan)
{
  const INDEX ctAnims = as_Anims.Count();
  ASSERT(ctAnims > 0 && pan >= &as_Anims[0] && pan < &as_Anims[0] + ctAnims);
  CStaticArray<Animation> aNew;
  aNew.New(ctAnims - 1);
  INDEX iNew = 0;
  for (INDEX i = 0; i < ctAnims; i++) {
    if (&as_Anims[i] != pan) {
      aNew[iNew++] = as_Anims[i];
    }
  }
  as_Anims.MoveArray(aNew);
}

// ---------------------------------------------------------------- reading

static INDEX ReadCount_t(CAnimSet &as, CTStream *pstr, SQUAD sqRecordBytes)
{
  return SkaReadCount_t(pstr, sqRecordBytes, as, "Invalid animset data");
}

static INDEX ReadName_t(CTStream *pstr)
{
  CTString strName;
  *pstr >> strName;
  return ska_GetIDFromStringTable(strName);
}

static void ReadEnvelope_t(CAnimSet &as, CTStream *pstr, Animation &an, BoneEnvelope &be)
{
  be.be_iBoneID = ReadName_t(pstr);
  pstr->Read_t(be.be_mDefaultPos, 12 * sizeof(FLOAT));

  const INDEX ctPos = ReadCount_t(as, pstr, _sqPosKeyBytes);
  be.be_apPos.New(ctPos);
  for (INDEX i = 0; i < ctPos; i++) {
    AnimPos &ap = be.be_apPos[i];
    *pstr >> ap.ap_iFrameNum;
    pstr->Read_t(&ap.ap_vPos(1), 3 * sizeof(FLOAT));
  }

  const INDEX ctRot = ReadCount_t(as, pstr, _sqRotKeyBytes);
  const BOOL bFull = !an.an_bCompressed || bAllRotations;
  if (bFull) {
    be.be_arRot.New(ctRot);
  }
  if (an.an_bCompressed) {
    be.be_arRotPacked.New(ctRot);
  }
  for (INDEX i = 0; i < ctRot; i++) {
    AnimRot ar;
    *pstr >> ar.ar_iFrameNum;
    pstr->Read_t(&ar.ar_qRot.q_w, 4 * sizeof(FLOAT));
    if (bFull) {
      be.be_arRot[i] = ar;
    }
    if (an.an_bCompressed) {
      PackRotation(be.be_arRotPacked[i], ar);
    }
  }
  *pstr >> be.be_fOffsetLength;
}

static void ReadAnimation_t(CAnimSet &as, CTStream *pstr, Animation &an)
{
  *pstr >> an.an_strSourceFile;
  an.an_iID = ReadName_t(pstr);
  *pstr >> an.an_fSecPerFrame >> an.an_iFrames >> an.an_fThreshold >> an.an_bCompressed >> an.an_iReserved;

  const INDEX ctEnvelopes = ReadCount_t(as, pstr, _sqMinEnvelopeBytes);
  an.an_aBones.New(ctEnvelopes);
  for (INDEX i = 0; i < ctEnvelopes; i++) {
    ReadEnvelope_t(as, pstr, an, an.an_aBones[i]);
  }

  const INDEX ctMorphs = ReadCount_t(as, pstr, _sqMinMorphBytes);
  an.an_aMorphs.New(ctMorphs);
  for (INDEX i = 0; i < ctMorphs; i++) {
    MorphEnvelope &me = an.an_aMorphs[i];
    me.me_iMorphMapID = ReadName_t(pstr);
    const INDEX ctFactors = ReadCount_t(as, pstr, sizeof(FLOAT));
    me.me_afFactors.New(ctFactors);
    if (ctFactors > 0) {
      pstr->Read_t(&me.me_afFactors[0], ctFactors * (SLONG)sizeof(FLOAT));
    }
  }
}

void CAnimSet::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CChunkID("ANIM"));
  INDEX iVersion;
  *istrFile >> iVersion;
  if (iVersion != ANIMSET_VERSION) {
    ThrowF_t(TRANS("File '%s'.\nInvalid animset file version. Expected Ver \"%d\" but found \"%d\"\n"),
             (const char *)istrFile->strm_strName, ANIMSET_VERSION, iVersion);
  }
  CStaticArray<Animation> aAnims;
  aAnims.New(ReadCount_t(*this, istrFile, _sqMinAnimationBytes));
  for (INDEX i = 0; i < aAnims.Count(); i++) {
    ReadAnimation_t(*this, istrFile, aAnims[i]);
  }
  // a damaged file leaves the set as it was
  as_Anims.MoveArray(aAnims);
}

// ---------------------------------------------------------------- writing

void CAnimSet::Write_t(CTStream *ostrFile)
{
  ostrFile->WriteID_t(CChunkID("ANIM"));
  *ostrFile << (INDEX)ANIMSET_VERSION;
  *ostrFile << as_Anims.Count();
  for (INDEX iAnim = 0; iAnim < as_Anims.Count(); iAnim++) {
    Animation &an = as_Anims[iAnim];
    *ostrFile << an.an_strSourceFile << ska_GetStringFromTable(an.an_iID);
    *ostrFile << an.an_fSecPerFrame << an.an_iFrames << an.an_fThreshold << an.an_bCompressed << an.an_iReserved;
    *ostrFile << an.an_aBones.Count();
    for (INDEX iEnv = 0; iEnv < an.an_aBones.Count(); iEnv++) {
      BoneEnvelope &be = an.an_aBones[iEnv];
      *ostrFile << ska_GetStringFromTable(be.be_iBoneID);
      ostrFile->Write_t(be.be_mDefaultPos, 12 * sizeof(FLOAT));
      *ostrFile << be.be_apPos.Count();
      for (INDEX i = 0; i < be.be_apPos.Count(); i++) {
        *ostrFile << be.be_apPos[i].ap_iFrameNum;
        ostrFile->Write_t(&be.be_apPos[i].ap_vPos(1), 3 * sizeof(FLOAT));
      }
      *ostrFile << be.be_arRot.Count();
      for (INDEX i = 0; i < be.be_arRot.Count(); i++) {
        *ostrFile << be.be_arRot[i].ar_iFrameNum;
        ostrFile->Write_t(&be.be_arRot[i].ar_qRot.q_w, 4 * sizeof(FLOAT));
      }
      *ostrFile << be.be_fOffsetLength;
    }
    *ostrFile << an.an_aMorphs.Count();
    for (INDEX iMorph = 0; iMorph < an.an_aMorphs.Count(); iMorph++) {
      MorphEnvelope &me = an.an_aMorphs[iMorph];
      *ostrFile << ska_GetStringFromTable(me.me_iMorphMapID);
      *ostrFile << me.me_afFactors.Count();
      if (me.me_afFactors.Count() > 0) {
        ostrFile->Write_t(&me.me_afFactors[0], me.me_afFactors.Count() * (SLONG)sizeof(FLOAT));
      }
    }
  }
}
