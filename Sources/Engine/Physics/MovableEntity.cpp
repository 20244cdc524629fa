// The movable entity's life cycle, its place in the world's movers list, the operations the
// game calls, its stream chunk, copies, synchronisation and the placement renderers lerp.

#include <Engine/Physics/Movable.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/World/World.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Math/Functions.h>

#include <cmath>
#include <cstring>

// Near polygons are gathered a few at a time: a path meets few of them.
static const INDEX ctNearPolygonsStep = 5;

// The lower corner lies above the upper one, so the box holds no point. 3e38 is just under the
// largest finite float.
static void MakeEmptyBox(FLOATaabbox3D &box)
{
  box.minvect = FLOAT3D(3e38f, 3e38f, 3e38f);
  box.maxvect = FLOAT3D(-3e38f, -3e38f, -3e38f);
}

// Maps a predictor to the entity it predicts. Temporary predictors and predictors without a pair
// are returned as they are, so the result is never NULL; pen itself must not be NULL.
CEntity *GetPredictedSafe(CEntity *pen)
{
  if ((pen->en_ulFlags & (ENF_PREDICTOR | ENF_TEMPORARYPREDICTOR)) == ENF_PREDICTOR) {
    CEntity *penPredicted = pen->GetPredictionPair();
    if (penPredicted != NULL) {
      return penPredicted;
    }
  }
  return pen;
}

/*----------------------------------------------------------------- life cycle */

CMovableEntity::CMovableEntity(void)
{
  en_pbpoStandOn = NULL;
  en_apbpoNearPolygons.SetAllocationStep(ctNearPolygonsStep);
  MakeEmptyBox(en_boxMovingEstimate);
  MakeEmptyBox(en_boxNearCached);
  ResetPredictionFilter();
}

CMovableEntity::~CMovableEntity(void)
{
  en_apbpoNearPolygons.Clear();
  // The list node is a member of the entity, so it has to leave the world's list before its memory
  // goes away.
  if (en_lnInMovers.IsLinked()) {
    en_lnInMovers.Remove();
  }
  en_penLastValidReference = NULL;
  en_penReference = NULL;
}

void CMovableEntity::OnInitialize(const CEntityEvent &eeInput)
{
  CRationalEntity::OnInitialize(eeInput);
  ClearTemporaryData();
  en_vIntendedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_mIntendedRotation.Identity();
  MakeEmptyBox(en_boxMovingEstimate);
  MakeEmptyBox(en_boxNearCached);
  en_pbpoStandOn = NULL;
}

void CMovableEntity::OnEnd(void)
{
  if (en_lnInMovers.IsLinked()) {
    en_lnInMovers.Remove();
  }
  ClearTemporaryData();
  MakeEmptyBox(en_boxMovingEstimate);
  MakeEmptyBox(en_boxNearCached);
  CRationalEntity::OnEnd();
}

// Makes the last, current and next placement agree, so that nothing is left to interpolate or to
// move. It copies from en_plPlacement and en_mRotation, which must therefore be up to date before
// the call.
void CMovableEntity::ClearTemporaryData(void)
{
  en_plLastPlacement = en_plPlacement;
  en_vNextPosition = en_plPlacement.pl_vPosition;
  en_mNextRotation = en_mRotation;
  en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_mAppliedRotation.Identity();
  ResetPredictionFilter();
}

void CMovableEntity::ResetPredictionFilter(void)
{
  // The time doubles as a state: -2 means that nothing was recorded yet, -1 that the last position
  // came from the real entity, and zero or more is the tick of the furthest prediction.
  // SmoothPrediction tells them apart by comparing with -1 and 0.
  en_tmLastPredictionHead = -2.0f;
  en_vLastHead = en_plPlacement.pl_vPosition;
  en_vPredError = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_vPredErrorLast = FLOAT3D(0.0f, 0.0f, 0.0f);
}

SLONG CMovableEntity::GetUsedMemory(void)
{
  SLONG slUsed = CEntity::GetUsedMemory();
  // Everything beyond CEntity is added by size here, which already covers the fields of
  // CRationalEntity.
  slUsed += sizeof(CMovableEntity) - sizeof(CEntity);
  slUsed += en_stslStateStack.sa_ctElements * 4;
  slUsed += en_apbpoNearPolygons.sa_ctElements * 4;
  return slUsed;
}

/*----------------------------------------------------------------- the tick */

void CMovableEntity::AddToMovers(void)
{
  // An entity that is already linked keeps its place in the list, so repeated calls in one tick
  // change nothing.
  if (!en_lnInMovers.IsLinked()) {
    en_pwoWorld->wo_lhMovers.AddTail(en_lnInMovers);
  }
}

void CMovableEntity::AddToMoversDuringMoving(void)
{
  if (!en_lnInMovers.IsLinked()) {
    en_pwoWorld->wo_lhMovers.AddTail(en_lnInMovers);
    // Set only when this call did the linking; an entity that was already a mover keeps its flags.
    en_ulPhysicsFlags |= EPF_ADDEDDURINGMOVING;
  }
}

// Prepares one move. Unlike ClearTemporaryData it leaves en_plLastPlacement and the prediction
// filter alone, since both must survive from tick to tick.
void CMovableEntity::ClearMovingTemp(void)
{
  en_vNextPosition = en_plPlacement.pl_vPosition;
  en_mNextRotation = en_mRotation;
  // zero, not identity: the move adds what it does into them
  en_vMoveTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_mMoveRotation = FLOATmatrix3D(0.0f);
  en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_mAppliedRotation = FLOATmatrix3D(0.0f);
}

// Collects in en_vPredError how far a newly computed position is from the one computed before, and
// lets that error fade, so that GetLerpedPlacement can hide corrections. All of this state is kept
// on the predicted entity, where its predictors and the entity itself share it.
void CMovableEntity::SmoothPrediction(void)
{
  if (!_bPredictionActive || !(en_ulFlags & (ENF_PREDICTABLE | ENF_PREDICTOR))) {
    return;
  }
  CMovableEntity *penOwner = (CMovableEntity *)GetPredictedSafe(this);
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT3D vNow = en_plPlacement.pl_vPosition;
  const BOOL bHead = IsPredictionHead();
  // Nothing recorded yet: starting from the present position makes the first difference zero.
  if (penOwner->en_tmLastPredictionHead < -1.0f) {
    penOwner->en_vLastHead = vNow;
    penOwner->en_vPredError = FLOAT3D(0.0f, 0.0f, 0.0f);
    penOwner->en_vPredErrorLast = FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  if (en_ulFlags & ENF_PREDICTOR) {
    // The same tick predicted again, or the first prediction after a real move: the difference
    // from the recorded position goes into the error. With the head at x 10 and the tick now
    // giving 10.5, the error grows by 0.5.
    if (tmNow == penOwner->en_tmLastPredictionHead || penOwner->en_tmLastPredictionHead < 0.0f) {
      penOwner->en_vPredErrorLast = penOwner->en_vPredError;
      penOwner->en_vPredError += vNow - penOwner->en_vLastHead;
      penOwner->en_vLastHead = vNow;
      if (bHead) {
        penOwner->en_tmLastPredictionHead = tmNow;
      }
    } else if (tmNow > penOwner->en_tmLastPredictionHead) {
      // A tick beyond the head is ordinary motion, so only the record advances and the error
      // stays. Ticks before the head match neither branch and change nothing until the head's tick
      // is reached again.
      penOwner->en_vLastHead = vNow;
      penOwner->en_tmLastPredictionHead = tmNow;
    }
  } else if (!(en_ulFlags & ENF_MARKEDFORPREDICTION)) {
    // Only a recorded prediction, marked by a positive time, can be corrected by the real
    // position.
    if (penOwner->en_tmLastPredictionHead > 0.0f) {
      penOwner->en_vPredErrorLast = penOwner->en_vPredError;
      penOwner->en_vPredError += vNow - penOwner->en_vLastHead;
    }
    penOwner->en_vLastHead = vNow;
    penOwner->en_tmLastPredictionHead = -1.0f;
  }
  // Fades the error once for each prediction head. With a filter of 0.5, an error of 0.5 becomes
  // 0.25 here, and en_vPredErrorLast keeps the 0.5.
  if (bHead) {
    penOwner->en_vPredErrorLast = penOwner->en_vPredError;
    penOwner->en_vPredError *= cli_fPredictionFilter;
  }
}

BOOL CMovableEntity::AllowForGroundPolygon(CBrushPolygon *pbpo)
{
  (void)pbpo;
  return TRUE;
}

/*----------------------------------------------------------------- what the game calls */

void CMovableEntity::SetDesiredRotation(const ANGLE3D &aRotation)
{
  en_aDesiredRotation = aRotation;
  // Even a zero wish links the entity into the movers list.
  AddToMovers();
}

const ANGLE3D &CMovableEntity::GetDesiredRotation(void) const
{
  return en_aDesiredRotation;
}

void CMovableEntity::SetDesiredTranslation(const FLOAT3D &vTranslation)
{
  en_vDesiredTranslation = vTranslation;
  AddToMovers();
}

const FLOAT3D &CMovableEntity::GetDesiredTranslation(void) const
{
  return en_vDesiredTranslation;
}

void CMovableEntity::GiveImpulseTranslationAbsolute(const FLOAT3D &vImpulse)
{
  // Changes the current speed only; the desired translation stays as it was.
  en_vCurrentTranslation += vImpulse;
  AddToMovers();
}

void CMovableEntity::GiveImpulseTranslationRelative(const FLOAT3D &vImpulse)
{
  CPlacement3D plImpulse(vImpulse, ANGLE3D(0.0f, 0.0f, 0.0f));
  // Both placements sit at the origin, so only the orientation acts; a position here would be
  // added to the impulse.
  plImpulse.RelativeToAbsolute(CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), en_plPlacement.pl_aOrientation));
  en_vCurrentTranslation += plImpulse.pl_vPosition;
  AddToMovers();
}

void CMovableEntity::LaunchAsFreeProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher)
{
  (void)penLauncher;
  // The speed is given in the projectile's own space and turned into absolute space. It is added
  // to whatever speed the projectile already has, and nothing is taken from the launcher.
  en_vCurrentTranslation += en_mRotation * vSpeed;
  AddToMovers();
}

void CMovableEntity::LaunchAsPropelledProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher)
{
  // The desired speed is stored unrotated while the current one is rotated by the launch below.
  en_vDesiredTranslation = vSpeed;
  LaunchAsFreeProjectile(vSpeed, penLauncher);
}

// Clears the wish as well as the speed, or the entity would start up again. It stays in the movers
// list.
void CMovableEntity::ForceStopTranslation(void)
{
  en_vDesiredTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_vCurrentTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
}

void CMovableEntity::ForceStopRotation(void)
{
  en_aDesiredRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  en_aCurrentRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  en_mAppliedRotation.Identity();
}

void CMovableEntity::ForceFullStop(void)
{
  ForceStopTranslation();
  ForceStopRotation();
}

void CMovableEntity::FakeJump(const FLOAT3D &vOrgSpeed, const FLOAT3D &vDirection, FLOAT fStrength,
                              FLOAT fAlongFactor, FLOAT fAcrossFactor, FLOAT fMaxExitSpeed,
                              FLOAT tmControl)
{
  // The split into parts along and across holds only for a vDirection of length 1. Speed (3, -4,
  // 0) with direction (0, 1, 0) gives along (0, -4, 0) and across (3, 0, 0); strength 10 with
  // factors 0 and 1 then makes (3, 10, 0), and an exit limit of 5 scales that to about (1.44,
  // 4.79, 0).
  const FLOAT3D vAlong = vDirection * (vOrgSpeed % vDirection);
  const FLOAT3D vAcross = vOrgSpeed - vAlong;
  FLOAT3D vSpeed = vDirection * fStrength + vAlong * fAlongFactor + vAcross * fAcrossFactor;
  // a negative limit stops the throw rather than turning it round; a standstill stays one
  const FLOAT fLimit = fMaxExitSpeed > 0.0f ? fMaxExitSpeed : 0.0f;
  const FLOAT fSpeed = vSpeed.Length();
  if (fSpeed > fLimit) {
    vSpeed *= fLimit / fSpeed;
  }
  en_vCurrentTranslation = vSpeed;
  // the entity keeps its air control for tmControl seconds
  en_tmJumped = _pTimer->CurrentTick() - en_tmMaxJumpControl + tmControl;
  en_penReference = NULL;
  en_pbpoStandOn = NULL;
  en_vReferencePlane = FLOAT3D(0.0f, 0.0f, 0.0f);
  en_iReferenceSurface = 0;
  AddToMovers();
}

// The entity faces along its negative z axis, so that direction gives 0, its negative x axis gives
// 90 and its positive x axis -90. The length of vDirection cancels out in atan2.
ANGLE CMovableEntity::GetRelativeHeading(const FLOAT3D &vDirection)
{
  const FLOAT3D vX = en_mRotation.GetColumn(1);
  const FLOAT3D vZ = en_mRotation.GetColumn(3);
  return ToDegrees(atan2(-(vDirection % vX), -(vDirection % vZ)));
}

// Straight ahead gives 0 and the entity's own up axis 90; any sideways part of vDirection is
// ignored.
ANGLE CMovableEntity::GetRelativePitch(const FLOAT3D &vDirection)
{
  const FLOAT3D vY = en_mRotation.GetColumn(2);
  const FLOAT3D vZ = en_mRotation.GetColumn(3);
  return ToDegrees(atan2(vDirection % vY, -(vDirection % vZ)));
}

// Reverses GetRelativeHeading: 0 gives the negative z axis and 90 the negative x axis. The result
// has length 1.
void CMovableEntity::GetHeadingDirection(ANGLE aH, FLOAT3D &vDirection)
{
  vDirection = -en_mRotation.GetColumn(1) * Sin(aH) - en_mRotation.GetColumn(3) * Cos(aH);
}

// Reverses GetRelativePitch: 0 gives straight ahead and 90 the up axis.
void CMovableEntity::GetPitchDirection(ANGLE aH, FLOAT3D &vDirection)
{
  vDirection = en_mRotation.GetColumn(2) * Sin(aH) - en_mRotation.GetColumn(3) * Cos(aH);
}

void CMovableEntity::GetReferenceHeadingDirection(const FLOAT3D &vReference, ANGLE aH,
                                                  FLOAT3D &vDirection)
{
  const FLOAT3D vY = en_mRotation.GetColumn(2);
  // A cross product, so vReference must not be parallel to the entity's up axis, which would leave
  // no length to normalize.
  FLOAT3D vSide = vY * vReference;
  vSide.Normalize();
  vDirection = (vY * vSide) * Cos(aH) - vSide * Sin(aH);
}

// Falls back from the last valid reference to the owner of the first sector and then to the entity
// itself, so callers get an inflictor in every case.
CEntity *CMovableEntity::MiscDamageInflictor(void)
{
  if (en_penLastValidReference != NULL) {
    return en_penLastValidReference;
  }
  CBrushSector *pbsc = GetFirstSector();
  if (pbsc != NULL) {
    CEntity *penOwner = pbsc->GetEntity();
    if (penOwner != NULL) {
      return penOwner;
    }
  }
  return this;
}

/*----------------------------------------------------------------- streams */

void CMovableEntity::Write_t(CTStream *ostr)
{
  CRationalEntity::Write_t(ostr);
  // Polygons are stored as indices into the world, since pointers mean nothing in another run.
  // Read_t takes the values in this same order, so both must change together.
  ostr->WriteID_t("MENT");
  *ostr << GetWorldPolygonIndex(en_pbpoStandOn);
  const INDEX ctNear = en_apbpoNearPolygons.Count();
  *ostr << ctNear;
  for (INDEX i = 0; i < ctNear; i++) {
    *ostr << GetWorldPolygonIndex(en_apbpoNearPolygons[i]);
  }
  *ostr << INDEX(en_lnInMovers.IsLinked() ? 1 : 0);
}

// A stored index outside the world's polygon table names no polygon.
static CBrushPolygon *ReadPolygon_t(CMovableEntity &en, CTStream &strm)
{
  INDEX ibpo;
  strm >> ibpo;
  // The range is tested first, so that only a valid index reaches GetWorldPolygonPointer. The
  // world's brushes must already be loaded.
  if (ibpo < 0 || ibpo >= en.en_pwoWorld->wo_baBrushes->ba_apbpoPolygons.Count()) {
    return NULL;
  }
  return en.GetWorldPolygonPointer(ibpo);
}

void CMovableEntity::Read_t(CTStream *istr)
{
  CRationalEntity::Read_t(istr);
  // Has to follow the base class, which restores the state that the temporary values are copied
  // from.
  ClearTemporaryData();
  // The chunk is optional: a stream without it goes straight on to the movers flag.
  if (istr->PeekID_t() == CChunkID("MENT")) {
    istr->ExpectID_t("MENT");
    en_pbpoStandOn = ReadPolygon_t(*this, *istr);
    INDEX ctNear;
    *istr >> ctNear;
    // a polygon can be near only once
    const INDEX ctPolygons = en_pwoWorld->wo_baBrushes->ba_apbpoPolygons.Count();
    if (ctNear < 0 || ctNear > ctPolygons) {
      ThrowF_t(TRANS("Invalid near polygon count %d"), ctNear);
    }
    en_apbpoNearPolygons.PopAll();
    BOOL bAllFound = TRUE;
    // Reads on past a bad index, so that the stream stays in step for the flag that follows; one
    // bad polygon then discards the whole list.
    for (INDEX i = 0; i < ctNear; i++) {
      CBrushPolygon *pbpo = ReadPolygon_t(*this, *istr);
      en_apbpoNearPolygons.Push() = pbpo;
      bAllFound &= (pbpo != NULL);
    }
    if (!bAllFound) {
      CPrintF(TRANS("NULL saved for near polygon!\n"));
      en_apbpoNearPolygons.PopAll();
    }
  }
  INDEX iInMovers;
  *istr >> iInMovers;
  if (iInMovers != 0) {
    AddToMovers();
  }
}

/*----------------------------------------------------------------- copies */

void CMovableEntity::Copy(CEntity &enOther, ULONG ulFlags)
{
  CRationalEntity::Copy(enOther, ulFlags);
  // The cast is unchecked: the source must be a movable entity too.
  CMovableEntity &enMovable = (CMovableEntity &)enOther;
  if (ulFlags & 4) {
    // a predictor continues the move where the predicted entity stands
    en_plLastPlacement = enMovable.en_plLastPlacement;
    en_vNextPosition = enMovable.en_vNextPosition;
    en_mNextRotation = enMovable.en_mNextRotation;
    en_vAppliedTranslation = enMovable.en_vAppliedTranslation;
    en_mAppliedRotation = enMovable.en_mAppliedRotation;
    en_boxMovingEstimate = enMovable.en_boxMovingEstimate;
    en_boxNearCached = enMovable.en_boxNearCached;
    en_pbpoStandOn = enMovable.en_pbpoStandOn;
    en_apbpoNearPolygons.Clear();
    en_apbpoNearPolygons = enMovable.en_apbpoNearPolygons;
  } else {
    en_plLastPlacement = en_plPlacement;
    en_vNextPosition = en_plPlacement.pl_vPosition;
    en_mNextRotation = en_mRotation;
    MakeEmptyBox(en_boxMovingEstimate);
    MakeEmptyBox(en_boxNearCached);
    en_pbpoStandOn = NULL;
  }
  // A copy starts with a fresh filter instead of inheriting the error collected by its source.
  ResetPredictionFilter();
  en_plLastPlacement = enMovable.en_plLastPlacement;
  // The link itself cannot be copied; the new entity is added to the list on its own.
  if (enMovable.en_lnInMovers.IsLinked()) {
    AddToMovers();
  }
}

/*----------------------------------------------------------------- synchronisation */

static ULONG FloatBits(FLOAT f)
{
  ULONG ul;
  // Copies the bits unchanged, where a cast would convert the value: 1.0 gives 3F800000.
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

// Vectors go in as their bytes in memory, low byte of each component first.
static void CRC_AddVector(ULONG &ulCRC, const FLOAT3D &v)
{
  for (INDEX i = 1; i <= 3; i++) {
    UBYTE aub[4];
    // Fixes the byte order, so that machines of either kind get the same checksum: 1.0 goes in as
    // 00, 00, 80, 3F.
    WriteLE32(aub, FloatBits(v(i)));
    for (INDEX j = 0; j < 4; j++) {
      CRC_AddBYTE(ulCRC, aub[j]);
    }
  }
}

// Machines compare the result, so the order and form of the values are part of the agreement.
// Below level 1 only the base class counts, and the polygon indices join above level 2.
void CMovableEntity::ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  CRationalEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
  if (iExtensiveSyncCheck < 1) {
    return;
  }
  if (en_pbpoStandOn != NULL) {
    CRC_AddLONG(ulCRC, GetWorldPolygonIndex(en_pbpoStandOn));
  }
  // The count goes in as a float; adding it as an integer would change the checksum of the same
  // state.
  CRC_AddFLOAT(ulCRC, FLOAT(en_apbpoNearPolygons.Count()));
  if (iExtensiveSyncCheck > 2) {
    for (INDEX i = 0; i < en_apbpoNearPolygons.Count(); i++) {
      CRC_AddLONG(ulCRC, GetWorldPolygonIndex(en_apbpoNearPolygons[i]));
    }
  }
  CRC_AddVector(ulCRC, en_vReferencePlane);
  CRC_AddVector(ulCRC, en_vDesiredTranslation);
  CRC_AddVector(ulCRC, en_aDesiredRotation);
  CRC_AddVector(ulCRC, en_vCurrentTranslation);
  CRC_AddVector(ulCRC, en_aCurrentRotation);
}

// The bits are printed next to the values because %g rounds to six digits, and two floats that
// differ only in their last bits would look alike.
static void DumpVector_t(CTStream &strm, const char *strName, const FLOAT3D &v)
{
  strm.FPrintF_t("%s: %g, %g, %g (%08X %08X %08X)\n", strName, v(1), v(2), v(3),
                 FloatBits(v(1)), FloatBits(v(2)), FloatBits(v(3)));
}

// Prints the values that ChecksumForSync adds, under the same levels, so that a mismatch can be
// traced to a field. The reference surface and entity are printed as well, though this class does
// not add them to its checksum.
void CMovableEntity::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  CRationalEntity::DumpSync_t(strm, iExtensiveSyncCheck);
  if (iExtensiveSyncCheck < 1) {
    return;
  }
  strm.FPrintF_t("standon polygon: ");
  if (en_pbpoStandOn != NULL) {
    strm.FPrintF_t("%d\n", GetWorldPolygonIndex(en_pbpoStandOn));
  } else {
    strm.FPrintF_t("<none>\n");
  }
  strm.FPrintF_t("near polygons: %d - ", en_apbpoNearPolygons.Count());
  if (iExtensiveSyncCheck > 2) {
    for (INDEX i = 0; i < en_apbpoNearPolygons.Count(); i++) {
      strm.FPrintF_t("%d, ", GetWorldPolygonIndex(en_apbpoNearPolygons[i]));
    }
  }
  strm.FPrintF_t("\n");
  DumpVector_t(strm, "desired translation", en_vDesiredTranslation);
  DumpVector_t(strm, "desired rotation", en_aDesiredRotation);
  DumpVector_t(strm, "current translation", en_vCurrentTranslation);
  DumpVector_t(strm, "current rotation", en_aCurrentRotation);
  DumpVector_t(strm, "reference plane", en_vReferencePlane);
  strm.FPrintF_t("reference surface: %d\n", en_iReferenceSurface);
  strm.FPrintF_t("reference entity: ");
  if (en_penReference != NULL) {
    strm.FPrintF_t("id: %08X\n", en_penReference->en_ulID);
  } else {
    strm.FPrintF_t("none\n");
  }
}

/*----------------------------------------------------------------- rendering */

CPlacement3D CMovableEntity::GetLerpedPlacement(void) const
{
  const FLOAT fLerp = (en_ulFlags & ENF_PREDICTOR) ? _pTimer->tm_fLerp : _pTimer->tm_fLerp2;
  CPlacement3D pl;
  pl.Lerp(en_plLastPlacement, en_plPlacement, fLerp);
  if (_bPredictionActive) {
    const CMovableEntity *penError = (const CMovableEntity *)GetPredictedSafe((CEntity *)this);
    // Continues the fading within the tick: with a filter of 0.5, an error of 0.25 shifts the
    // drawn position by 0.25 at lerp 0 and by 0.125 at lerp 1, the value that the next fading in
    // SmoothPrediction arrives at.
    pl.pl_vPosition -= penError->en_vPredError * FLOAT(pow(double(cli_fPredictionFilter), double(fLerp)));
  }
  return pl;
}
