1
%{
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
#include <algorithm>
#include <Engine/Light/LightSource.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Physics/ClipMove.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Terrain/Terrain.h>

// Near polygons are gathered a few at a time: a path meets few of them.
static const INDEX ctNearPolygonsStep = 5;

static void MakeEmptyBox(FLOATaabbox3D &box)
{
  box.minvect = FLOAT3D(3e38f, 3e38f, 3e38f);
  box.maxvect = FLOAT3D(-3e38f, -3e38f, -3e38f);
}

CEntity *GetPredictedSafe(CEntity *pen)
{
  if ((pen->en_ulFlags & (ENF_PREDICTOR | ENF_TEMPORARYPREDICTOR)) == ENF_PREDICTOR) {
    return pen->GetPredicted();
  }
  return pen;
}

// A stored index outside the world's polygon table names no polygon.
static CBrushPolygon *ReadPolygon_t(CMovableEntity &en, CTStream &strm)
{
  INDEX ibpo;
  strm >> ibpo;
  if (ibpo < 0 || ibpo >= en.en_pwoWorld->wo_baBrushes->ba_apbpoPolygons.Count()) {
    return NULL;
  }
  return en.GetWorldPolygonPointer(ibpo);
}

static ULONG FloatBits(FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

// Vectors go in as their bytes in memory, low byte of each component first.
static void CRC_AddVector(ULONG &ulCRC, const FLOAT3D &v)
{
  for (INDEX i = 1; i <= 3; i++) {
    UBYTE aub[4];
    WriteLE32(aub, FloatBits(v(i)));
    for (INDEX j = 0; j < 4; j++) {
      CRC_AddBYTE(ulCRC, aub[j]);
    }
  }
}

static void DumpVector_t(CTStream &strm, const char *strName, const FLOAT3D &v)
{
  strm.FPrintF_t("%s: %g, %g, %g (%08X %08X %08X)\n", strName, v(1), v(2), v(3),
                 FloatBits(v(1)), FloatBits(v(2)), FloatBits(v(3)));
}

// The forces met by one entity in one field test; shared by all movers, which are tested one
// at a time, so that a tick allocates nothing once it has grown.
static CStaticStackArray<CEntityForce> _aefForces;
static const INDEX ctForcesStep = 256;

void ClearMovableEntityCaches(void)
{
  for (INDEX i = 0; i < _aefForces.Count(); i++) {
    _aefForces[i].ef_penEntity = NULL;
  }
  _aefForces.Clear();
}

// Of two partial immersions the deeper counts; a sliver of a content is none, nearly all of
// it is all.
static void MixImmersion(INDEX &iUp, INDEX &iDn, FLOAT fUp, FLOAT fDn, FLOAT &fImmersion)
{
  if (iUp == iDn) {
    fImmersion = 1.0f;
    return;
  }
  FLOAT f = (iUp == 0) ? fDn : 1.0f - fUp;
  if (iDn != 0 && fDn > f) {
    f = fDn;
  }
  fImmersion = f;
  if (f < 0.01f) {
    fImmersion = 1.0f;
    iDn = iUp;
  }
  if (f > 0.99f) {
    fImmersion = 1.0f;
    iUp = iDn;
  }
}

// A pull from its summed acceleration and velocity; a weak pull is none, and leaves the
// direction and velocity it had.
static void SetPull(const FLOAT3D &vAcceleration, const FLOAT3D &vVelocity, FLOAT &fAcceleration,
                    FLOAT &fVelocity, FLOAT3D &vDirection)
{
  fAcceleration = vAcceleration.Length();
  if (fAcceleration < 0.01f) {
    fAcceleration = 0.0f;
  } else {
    fVelocity = vVelocity.Length();
    vDirection = vAcceleration / fAcceleration;
  }
}

// Environment damage comes from the reference or the place, hits the entity where it stands
// and pushes against gravity.
static void InflictEnvironmentDamage(CMovableEntity &en, INDEX iDamageType, FLOAT fAmount)
{
  en.InflictDirectDamage(&en, en.MiscDamageInflictor(), (enum DamageType)iDamageType, fAmount,
                         en.en_plPlacement.pl_vPosition, -en.en_vGravityDir);
}

// Damage that repeats while the entity stays, after a delay when it just came; FALSE when it
// just came, which ends the tick's test.
static BOOL TestRepeatedDamage(CMovableEntity &en, INDEX iDamageType, FLOAT fAmount,
                               FLOAT tmDelay, FLOAT tmFrequency)
{
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT tmSince = tmNow - en.en_tmLastEnvironmentDamage;
  if (tmDelay > 0.0f && tmSince > CTimer::TickQuantum + tmDelay) {
    en.en_tmLastEnvironmentDamage = tmNow + tmDelay;
    return FALSE;
  }
  if (tmSince > tmFrequency) {
    InflictEnvironmentDamage(en, iDamageType, fAmount);
    en.en_tmLastEnvironmentDamage = tmNow;
  }
  return TRUE;
}

// The vector one step of at most the limit nearer the target: fAccel when the target is at
// least as long as the current vector, else fDecel.
static FLOAT3D StepTowards(const FLOAT3D &vCurrent, const FLOAT3D &vTarget, FLOAT fAccel, FLOAT fDecel)
{
  const FLOAT fLimit = (vTarget.Length() >= vCurrent.Length()) ? fAccel : fDecel;
  const FLOAT3D vDelta = vTarget - vCurrent;
  const FLOAT fDelta = vDelta.Length();
  if (fDelta <= fLimit) {
    return vTarget;
  }
  return vCurrent + vDelta * (fLimit / fDelta);
}

// Speed gained along a unit direction up to a terminal speed (all per tick). Recordings of
// movement versions below 3 gave the terminal speed at once and dropped the speed across.
static void AddTerminalSpeed(FLOAT3D &vSpeed, const FLOAT3D &vDir, FLOAT fStep, FLOAT fMax)
{
  const FLOAT3D vAlong = vDir * (vSpeed % vDir);
  if (_pNetwork->nl_iGameVersion >= 3) {
    const FLOAT3D vAcross = vSpeed - vAlong;
    const FLOAT3D vNew = vAlong + vDir * fStep;
    if (vNew % vDir < fMax) {
      vSpeed = vAcross + vNew;
    }
  } else if (fStep >= fMax) {
    vSpeed = vAlong + vDir * fMax;
  } else {
    vSpeed += vDir * fStep;
  }
}

// A wanted rotation damped by a factor, and stopped once it is slow.
static void DampRotation(ANGLE3D &aRotation, FLOAT fFactor)
{
  aRotation *= fFactor;
  if (aRotation.Length() < 10.0f) {
    aRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  }
}

// On a slope too steep to stand on only the speed across the slope is steered; the speed down
// it is gravity's.
static void AddAccelerationOnPlane2(FLOAT3D &vCurrent, const FLOAT3D &vDesired, FLOAT fAcceleration,
                                    FLOAT fDeceleration, const FLOAT3D &vPlaneNormal,
                                    const FLOAT3D &vGravity)
{
  FLOAT3D vDown = vGravity - vPlaneNormal * (vGravity % vPlaneNormal);
  vDown.Normalize();
  FLOAT3D vAcross = vPlaneNormal * vDown;
  vAcross.Normalize();
  const FLOAT fCurrent = vCurrent % vAcross;
  const FLOAT fDesired = vDesired % vAcross;
  const FLOAT fLimit = (fabsf(fDesired) >= fabsf(fCurrent)) ? fAcceleration : fDeceleration;
  const FLOAT fNew = fCurrent + Clamp(fDesired - fCurrent, -fLimit, fLimit);
  vCurrent += vAcross * (fNew - fCurrent);
}

// A turn by a small rotation vector: the x and y unit vectors turned to first order, made
// orthonormal again.
static FLOATmatrix3D SmallTurn(const FLOAT3D &r)
{
  FLOAT3D c1(1.0f, r(3), -r(2));
  c1.Normalize();
  FLOAT3D c3 = c1 * FLOAT3D(-r(3), 1.0f, r(1));
  c3.Normalize();
  FLOAT3D c2 = c3 * c1;
  c2.Normalize();
  FLOATmatrix3D m;
  for (INDEX i = 1; i <= 3; i++) {
    m(i, 1) = c1(i);
    m(i, 2) = c2(i);
    m(i, 3) = c3(i);
  }
  return m;
}

static FLOATmatrix3D Transposed(FLOATmatrix3D m)
{
  m.Transpose();
  return m;
}

// Table entries by a stored index; an index the table lacks reads as its first entry.
template<class Type>
static Type &TableEntry(CStaticArray<Type> &aTable, INDEX i)
{
  return aTable[(i >= 0 && i < aTable.Count()) ? i : 0];
}

static BOOL IsPointInPolygon(const FLOAT3D &vPoint, CBrushPolygon &bpo)
{
  return IsInsideBrushPolygon(bpo, vPoint, bpo.bpo_pbplPlane->bpl_plAbsolute, TRUE);
}

// Shared by all movers, one at a time: the budget of tries of the current top-level try, and
// the obstacles its move slid along so far (a pushed entity slides in the same state).
static INDEX _ctTryToMoveCheckCounter = 0;
static INDEX _ctSliding = 0;
static FLOAT3D _vSlideOffDir(0.0f, 0.0f, 0.0f);
static FLOAT3D _vSlideDir(0.0f, 0.0f, 0.0f);

// Surface flags.
#define STF_NOTGROUND   0x00000001UL   // never stood on
#define STF_NOIMPACT    0x00000002UL   // hitting it hurts no one
// Content flag of liquids one wades out of.
#define CTF_WADE        0x00000008UL

static CSurfaceType &SurfaceOf(CWorld *pwo, CBrushPolygon *pbpo)
{
  return pwo->wo_astSurfaceTypes[pbpo != NULL ? pbpo->bpo_bppProperties.bpp_ubSurfaceType : 0];
}

// A top-level try: what is left of the tick's move, with fresh sliding state and budget.
static void StartTopLevelTry(CMovableEntity *pen, INDEX ctBudget)
{
  pen->en_vMoveTranslation = pen->en_vIntendedTranslation - pen->en_vAppliedTranslation;
  pen->en_mMoveRotation = pen->en_mIntendedRotation * Transposed(pen->en_mAppliedRotation);
  _ctSliding = 0;
  _vSlideOffDir = FLOAT3D(0.0f, 0.0f, 0.0f);
  _vSlideDir = FLOAT3D(0.0f, 0.0f, 0.0f);
  _ctTryToMoveCheckCounter = ctBudget;
}

// Wanted rotation after a bounce: damped, and gone once it is slow.
static void DampBouncedRotation(CMovableEntity *pen)
{
  pen->en_aDesiredRotation *= pen->en_fBounceDampParallel;
  if (pen->en_aDesiredRotation.Length() < 10.0f) {
    pen->en_aDesiredRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  }
}

// Whether a step of the climb may go on after hitting something at cosine c with gravity.
static BOOL ClimbStepGoesOn(INDEX iStep, BOOL bStairsPolygon, BOOL bHitStairs, FLOAT fCos, FLOAT fClimbSlopeCos)
{
  const BOOL bStairsLike = bHitStairs && fabsf(fCos) < 0.99f;
  switch (iStep) {
  case 0: return TRUE;
  case 1: return bStairsPolygon || bStairsLike;
  default: return bStairsPolygon || fCos < -fClimbSlopeCos || bStairsLike;
  }
}

// The next pre-move breaks into the debugger when the setting asks, once; without one the
// console says so.
static void BreakWhenAsked(void)
{
  if (!dbg_bBreak) {
    return;
  }
  dbg_bBreak = FALSE;
  try {
    Breakpoint();
  } catch (...) {
    CPrintF("Breakpoint!\n");
  }
}

// Ground below a mover's next position in the active sectors, which grow by the brushes that
// zoning entities in them hold; their terrains count too.
static BOOL IsGroundInActiveSectors(CMovableEntity &en, CListHead &lhSectors)
{
  BOOL bGround = FALSE;
  WalkActiveSectors(lhSectors, [&](CBrushSector &bsc) {
    if (bGround) {
      return;
    }
    CEntity *penOwner = bsc.GetEntity();
    if (penOwner != NULL && (penOwner->en_ulFlags & ENF_ZONING)) {
      WalkSectorBrushesAndTerrains(bsc, [&](CEntity &enInSector) {
        if (enInSector.en_RenderType != CEntity::RT_TERRAIN) {
          AddActiveBrushSectors(lhSectors, &enInSector);
        } else if (IsTerrainBelowPoint(enInSector.en_ptrTerrain, en.en_vNextPosition, en.en_fStepDnHeight,
                                       en.en_vGravityDir)) {
          bGround = TRUE;
          return FALSE;
        }
        return TRUE;
      });
    }
    if (!bGround && en.IsSomeSectorPolygonBelowPoint(&bsc, en.en_vNextPosition, en.en_fStepDnHeight)) {
      bGround = TRUE;
    }
  });
  return bGround;
}
%}

// Everything that moves under physics: players, creatures, projectiles, items, moving brushes.
// Its functions hold: the life cycle and the place in the world's movers list; the tick, where
// pre-moving turns the wanted speeds, the contents, gravity, force fields and the surface stood
// on into the move of the tick (old recordings replay with the form they were recorded with),
// each try of the move is clipped against the world and a blocked one turns into touches,
// ground, bounces, pushes, a stairs climb or a slide, and post-moving turns what was done into
// speed, impact damage and rest; what the mover is immersed in and the damage its environment
// does; the operations the game calls; its stream chunk, copies, synchronisation and the
// placement renderers lerp.
class export CMovableEntity : CRationalEntity {
name      "MovableEntity";
thumbnail "";

properties:
  1 FLOAT3D en_vDesiredTranslation = FLOAT3D(0,0,0),    // wanted speed; own frame unless absolute
  2 ANGLE3D en_aDesiredRotation = ANGLE3D(0,0,0),       // wanted rotation per second
  3 FLOAT3D en_vCurrentTranslation = FLOAT3D(0,0,0),    // current speed, absolute
  4 ANGLE3D en_aCurrentRotation = ANGLE3D(0,0,0),       // current rotation per second
  6 CEntityPointer en_penReference,                     // whose polygon it stands on
  7 FLOAT3D en_vReferencePlane = FLOAT3D(0,0,0),        // normal of the plane stood on
  8 INDEX en_iReferenceSurface = 0,                     // surface type stood on
  9 CEntityPointer en_penLastValidReference,            // last reference: inflictor of damage
 14 FLOAT en_tmLastVerticalMovement = 0.0f,             // last tick moving along gravity
 10 FLOAT en_tmLastBreathed = 0.0f,                     // last breath
 11 FLOAT en_tmMaxHoldBreath = 5.0f,                    // how long it holds its breath
 12 FLOAT en_fDensity = 5000.0f,                        // against content densities
 13 FLOAT en_tmLastEnvironmentDamage = 0.0f,            // last content or surface damage
 20 INDEX en_iUpContent = 0,                            // content at its top
 21 INDEX en_iDnContent = 0,                            // content at its bottom
 22 FLOAT en_fImmersionFactor = 1.0f,                   // part of its height in the bottom content
 25 FLOAT3D en_vGravityDir = FLOAT3D(0,-1,0),           // unit direction of gravity
 26 FLOAT en_fGravityAcceleration = 0.0f,
 27 FLOAT en_fGravityVelocity = 0.0f,                   // speed gravity drives toward
 66 FLOAT3D en_vForceDir = FLOAT3D(1,0,0),              // unit direction of the force field
 67 FLOAT en_fForceAcceleration = 0.0f,
 68 FLOAT en_fForceVelocity = 0.0f,                     // speed the field drives toward
 30 FLOAT en_tmJumped = 0.0f,                           // last jump
 31 FLOAT en_tmMaxJumpControl = 0.5f,                   // air control after a jump
 32 FLOAT en_fJumpControlMultiplier = 0.5f,             // acceleration factor in that time
 35 FLOAT en_fAcceleration = 200.0f,
 36 FLOAT en_fDeceleration = 40.0f,
 37 FLOAT en_fStepUpHeight = 1.0f,                      // highest step climbed
 42 FLOAT en_fStepDnHeight = -1.0f,                     // deepest accepted drop; negative: any
 38 FLOAT en_fBounceDampParallel = 0.5f,                // speed kept along a surface bounced off
 39 FLOAT en_fBounceDampNormal = 0.5f,                  // speed kept away from it
 40 FLOAT en_fCollisionSpeedLimit = 20.0f,              // blocked speed that hurts
 41 FLOAT en_fCollisionDamageFactor = 20.0f,            // impact damage scale
 51 FLOATaabbox3D en_boxMovingEstimate = FLOATaabbox3D(FLOAT3D(-0.01f,-0.01f,-0.01f), FLOAT3D(0.01f,0.01f,0.01f)),
 52 FLOATaabbox3D en_boxNearCached = FLOATaabbox3D(FLOAT3D(-0.01f,-0.01f,-0.01f), FLOAT3D(0.01f,0.01f,0.01f)),
 64 FLOAT3D en_vIntendedTranslation = FLOAT3D(0,0,0),   // this tick's move, per tick
 65 FLOATmatrix3D en_mIntendedRotation = FLOATmatrix3D(0), // this tick's turn, absolute

{
  CPlacement3D en_plLastPlacement;                     // at the start of the tick, for lerping
  CListNode en_lnInMovers;                             // in the world's movers list
  CBrushPolygon *en_pbpoStandOn;                       // polygon stood on, or NULL
  CStaticStackArray<CBrushPolygon *> en_apbpoNearPolygons; // polygons near its path
  FLOAT en_tmLastPredictionHead;                       // smoothing: last step's tick; -2 fresh
  FLOAT3D en_vLastHead;                                // smoothing: position at that tick
  FLOAT3D en_vPredError;                               // smoothing: offset still to fade
  FLOAT3D en_vPredErrorLast;                           // smoothing: that offset a tick earlier
  FLOAT3D en_vNextPosition;                            // position the move tries
  FLOATmatrix3D en_mNextRotation;                      // rotation the move tries
  FLOAT3D en_vMoveTranslation;                         // translation left in this move step
  FLOATmatrix3D en_mMoveRotation;                      // rotation left in this move step
  FLOAT3D en_vAppliedTranslation;                      // translation done in this tick
  FLOATmatrix3D en_mAppliedRotation;                   // rotation done in this tick
}

components:

functions:
  /*--------------------------------------------------------- life cycle */

  // fresh, out of the movers
  void CMovableEntity(void)
  {
    en_pbpoStandOn = NULL;
    en_apbpoNearPolygons.SetAllocationStep(ctNearPolygonsStep);
    MakeEmptyBox(en_boxMovingEstimate);
    MakeEmptyBox(en_boxNearCached);
    ResetPredictionFilter();
  }

  // out of the movers, references released
  virtual void ~CMovableEntity(void)
  {
    en_apbpoNearPolygons.Clear();
    if (en_lnInMovers.IsLinked()) {
      en_lnInMovers.Remove();
    }
    en_penLastValidReference = NULL;
    en_penReference = NULL;
  }

  // started with clean moving state
  void OnInitialize(const CEntityEvent &eeInput)
  {
    CRationalEntity::OnInitialize(eeInput);
    ClearTemporaryData();
    en_vIntendedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_mIntendedRotation.Identity();
    MakeEmptyBox(en_boxMovingEstimate);
    MakeEmptyBox(en_boxNearCached);
    en_pbpoStandOn = NULL;
  }

  // out of the movers
  void OnEnd(void)
  {
    if (en_lnInMovers.IsLinked()) {
      en_lnInMovers.Remove();
    }
    ClearTemporaryData();
    MakeEmptyBox(en_boxMovingEstimate);
    MakeEmptyBox(en_boxNearCached);
    CRationalEntity::OnEnd();
  }

  // last, next and applied from the placement
  void ClearTemporaryData(void)
  {
    en_plLastPlacement = en_plPlacement;
    en_vNextPosition = en_plPlacement.pl_vPosition;
    en_mNextRotation = en_mRotation;
    en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_mAppliedRotation.Identity();
    ResetPredictionFilter();
  }

  // smoothing starts afresh
  void ResetPredictionFilter(void)
  {
    en_tmLastPredictionHead = -2.0f;
    en_vLastHead = en_plPlacement.pl_vPosition;
    en_vPredError = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_vPredErrorLast = FLOAT3D(0.0f, 0.0f, 0.0f);
  }

  // plus stack and near polygons
  SLONG GetUsedMemory(void)
  {
    SLONG slUsed = CEntity::GetUsedMemory();
    slUsed += sizeof(CMovableEntity) - sizeof(CEntity);
    slUsed += en_stslStateStack.sa_ctElements * 4;
    slUsed += en_apbpoNearPolygons.sa_ctElements * 4;
    return slUsed;
  }

  /*--------------------------------------------------------- the tick */

  // moved from the next tick on
  void AddToMovers(void)
  {
    if (!en_lnInMovers.IsLinked()) {
      en_pwoWorld->wo_lhMovers.AddTail(en_lnInMovers);
    }
  }

  // the same, met during this tick's moves
  void AddToMoversDuringMoving(void)
  {
    if (!en_lnInMovers.IsLinked()) {
      en_pwoWorld->wo_lhMovers.AddTail(en_lnInMovers);
      en_ulPhysicsFlags |= EPF_ADDEDDURINGMOVING;
    }
  }

  // working values of the move cleared
  void ClearMovingTemp(void)
  {
    en_vNextPosition = en_plPlacement.pl_vPosition;
    en_mNextRotation = en_mRotation;
    // zero, not identity: the move adds what it does into them
    en_vMoveTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_mMoveRotation = FLOATmatrix3D(0.0f);
    en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_mAppliedRotation = FLOATmatrix3D(0.0f);
  }

  // the tick's intended move
  void PreMoving(void)
  {
    if (_pNetwork->nl_iGameVersion > 5) {
      PreMovingNew();
    } else {
      PreMovingOld();
    }
  }

  // as live games move
  void PreMovingNew(void)
  {
    PreMovingAs(TRUE);
  }

  // as old recordings moved
  void PreMovingOld(void)
  {
    PreMovingAs(FALSE);
  }

  // either form
  void PreMovingAs(BOOL bCurrentForm)
  {
    if (en_pciCollisionInfo == NULL) {
      return;
    }
    en_plLastPlacement = en_plPlacement;
    // children that are not moved this tick are drawn where they stand
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      if (itenChild->en_ulPhysicsFlags & EPF_ISMOVABLE) {
        CMovableEntity &enChild = (CMovableEntity &)*itenChild;
        if (!enChild.en_lnInMovers.IsLinked()) {
          enChild.en_plLastPlacement = enChild.en_plPlacement;
        }
      }
    }
    BreakWhenAsked();
    for (INDEX i = 1; i <= 3; i++) {
      en_vCurrentTranslation(i) = Clamp(en_vCurrentTranslation(i), -300.0f, 300.0f);
    }

    // what the entity is in, and what pulls on it
    const BOOL bTestsFields = IsModelRenderType(en_RenderType)
                           || (bCurrentForm && IsSkaModelRenderType(en_RenderType));
    if (bTestsFields) {
      TestFields(en_iUpContent, en_iDnContent, en_fImmersionFactor);
      if (en_ulPhysicsFlags & EPF_GRAVITYTONEARESTPOLYGON) {
        FLOAT3D vPoint;
        FLOATplane3D plPlane;
        FLOAT fDistanceToEdge;
        if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) != NULL) {
          en_vGravityDir = -(const FLOAT3D &)plPlane;
        }
      }
    }
    const FLOAT3D g = en_vGravityDir;
    CContentType &ctUp = TableEntry(en_pwoWorld->wo_actContentTypes, en_iUpContent);
    CContentType &ctDn = TableEntry(en_pwoWorld->wo_actContentTypes, en_iDnContent);
    const FLOAT fImm = en_fImmersionFactor;
    TestBreathing(ctUp);
    TestContentDamage(ctDn, fImm);
    if (en_penReference != NULL) {
      TestSurfaceDamage(TableEntry(en_pwoWorld->wo_astSurfaceTypes, en_iReferenceSurface));
    }

    const FLOAT dt = CTimer::TickQuantum;
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT fSpeedMultiplier = ctDn.ct_fSpeedMultiplier * fImm + ctUp.ct_fSpeedMultiplier * (1.0f - fImm);
    const FLOAT fControlMultiplier = ctDn.ct_fControlMultiplier * fImm + ctUp.ct_fControlMultiplier * (1.0f - fImm);
    const FLOAT fFluidFriction = ctDn.ct_fFluidFriction * fImm + ctUp.ct_fFluidFriction * (1.0f - fImm);
    const FLOAT fBuoyancy = 1.0f - fImm * ctDn.ct_fDensity / en_fDensity
                          - (1.0f - fImm) * ctUp.ct_fDensity / en_fDensity;
    const FLOAT fAccel = en_fAcceleration * dt * dt;
    const FLOAT fDecel = en_fDeceleration * dt * dt;
    const FLOAT3D vY = en_mRotation.GetColumn(2);

    // the wanted move and turn of this tick
    FLOAT3D vDesired = en_vDesiredTranslation;
    if (!(en_ulPhysicsFlags & EPF_ABSOLUTEDESIREDTRANSLATION)) {
      vDesired = en_mRotation * vDesired;
    }
    vDesired *= dt;
    const ANGLE3D aTick = en_aDesiredRotation * dt;
    FLOATmatrix3D mRotation;
    FLOATmatrix3D mTurn;
    if ((en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH) {
      // pushers turn to absolute angles
      MakeRotationMatrixFast(mTurn, en_plPlacement.pl_aOrientation + aTick);
      mRotation = mTurn * Transposed(en_mRotation);
    } else {
      MakeRotationMatrixFast(mTurn, aTick);
      mRotation = en_mRotation * mTurn * Transposed(en_mRotation);
    }
    vDesired *= fSpeedMultiplier;

    // a moving carrier takes the entity along
    BOOL bCarrierVertical = FALSE;
    BOOL bCarrierUpright = FALSE;
    if (en_penReference != NULL && (en_penReference->en_ulPhysicsFlags & EPF_ISMOVABLE)) {
      CMovableEntity &enCarrier = (CMovableEntity &)*en_penReference;
      const FLOAT3D vArm = en_plPlacement.pl_vPosition - enCarrier.en_plPlacement.pl_vPosition;
      const FLOAT3D vCarried = enCarrier.en_mIntendedRotation * vArm + enCarrier.en_vIntendedTranslation - vArm;
      vDesired += vCarried;
      mRotation = enCarrier.en_mIntendedRotation * mRotation;
      bCarrierVertical = (g % vCarried) != 0.0f;
      bCarrierUpright = (g % (enCarrier.en_mIntendedRotation * g)) > 0.01f;
    }

    FLOAT3D vSpeed = en_vCurrentTranslation * dt;
    en_ulPhysicsFlags &= ~EPF_ALIGNINGTOGRAVITY;

    // the up axis turns toward -gravity, at most 20 degrees a tick
    if (en_ulPhysicsFlags & EPF_ALIGNTOGRAVITY) {
      const FLOAT fCos = vY % (-g);
      if (fCos < 0.99999f) {
        en_ulPhysicsFlags |= EPF_ALIGNINGTOGRAVITY;
        FLOAT fAngle = ToDegrees(acos(Clamp(fCos, -1.0f, 1.0f)));
        fAngle = Clamp(fAngle, -20.0f, 20.0f);
        fAngle = FLOAT(fmod(fmod(fAngle, 360.0f) + 360.0f, 360.0f));
        fAngle = fAngle * 3.1415927f / 180.0f;
        FLOAT3D vAxis = vY * (-g);
        const FLOAT fAxis = vAxis.Length();
        if (fAxis < 0.01f) {
          vAxis = en_mRotation.GetColumn(3);
        } else if (!bCarrierUpright) {
          fAngle /= fAxis;
        }
        mRotation = SmallTurn(vAxis * fAngle) * mRotation;
      }
    }
    en_ulPhysicsFlags &= ~EPF_SWIMMING;

    const FLOAT fStepAccel = fAccel * fControlMultiplier;
    const FLOAT fStepDecel = fDecel * fControlMultiplier;
    const BOOL bInstant = (en_ulPhysicsFlags & EPF_INSTANTSPEED) != 0;
    if (!(en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY)) {
      vSpeed = bInstant ? vDesired : StepTowards(vSpeed, vDesired, fStepAccel, fStepDecel);

    } else if (en_fGravityAcceleration * fBuoyancy < 0.5f && (ctDn.ct_ulFlags & (4 | 8))) {
      // swimming or flying: buoyancy drives the speed along gravity
      en_ulPhysicsFlags |= EPF_SWIMMING;
      vSpeed = bInstant ? vDesired : StepTowards(vSpeed, vDesired, fStepAccel, fStepDecel);
      const FLOAT fPull = en_fGravityAcceleration * fBuoyancy * dt * dt;
      const FLOAT fMax = en_fGravityVelocity * dt * fSpeedMultiplier;
      if (fBuoyancy < -0.1f) {
        vSpeed = StepTowards(vSpeed, -g * fMax, -fPull, -fPull);
      } else if (fBuoyancy > 0.1f) {
        vSpeed = StepTowards(vSpeed, g * fMax, fPull, fPull);
      }

    } else {
      const FLOAT3D n = en_vReferencePlane;
      BOOL bFalling = FALSE;
      if (en_pbpoStandOn == NULL || bCarrierVertical || !IsStandingOnPolygon(en_pbpoStandOn)
          || (en_ulPhysicsFlags & EPF_ALIGNINGTOGRAVITY)) {
        en_pbpoStandOn = NULL;
        bFalling = bCarrierVertical || en_penReference == NULL;
      }
      if (bFalling) {
        ppPhysicsProfile.IncrementCounter(0);
        AddTerminalSpeed(vSpeed, g, fBuoyancy * en_fGravityAcceleration * dt * dt,
                         en_fGravityVelocity * dt * fSpeedMultiplier);
      } else {
        // standing: gravity pulls only down the plane, and nothing presses into it
        ppPhysicsProfile.IncrementCounter(1);
        const FLOAT fPress = -(n % g);
        const FLOAT3D vDownPlane = g + n * fPress;
        const FLOAT fDownPlane = vDownPlane.Length();
        if (fDownPlane > 0.001f) {
          AddTerminalSpeed(vSpeed, vDownPlane / fDownPlane,
                           fBuoyancy * en_fGravityAcceleration * dt * dt * fDownPlane,
                           en_fGravityVelocity * dt * fSpeedMultiplier * fDownPlane);
        }
        const FLOAT fInto = -(n % vSpeed);
        if (fInto > 0.0f && fInto < fPress * en_fGravityAcceleration) {
          vSpeed += n * fInto;
        }
        if ((en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_BOUNCE) {
          DampRotation(en_aDesiredRotation, en_fJumpControlMultiplier);
        }
      }

      // steering, and jumping when wanted upwards
      const FLOAT fDown = -(vDesired % vY);
      const BOOL bWantsJump = fDown < -0.01f;
      BOOL bJump = FALSE;
      const BOOL bVerticalMovementOld = en_tmLastVerticalMovement + 0.25f < tmNow;
      if (en_penReference != NULL) {
        CSurfaceType &st = TableEntry(en_pwoWorld->wo_astSurfaceTypes, en_iReferenceSurface);
        const FLOAT a = n % g;
        const FLOAT fGrip = a * a * st.st_fFriction * fControlMultiplier;
        if ((-st.st_fClimbSlopeCos <= a && a < 0.0f) || (a > -0.99f && (st.st_ulFlags & 1))) {
          en_ulPhysicsFlags |= EPF_SLIDINGONSLOPE;
          AddAccelerationOnPlane2(vSpeed, vDesired, fAccel * fGrip, fDecel * fGrip, n, g);
        } else {
          en_ulPhysicsFlags &= ~EPF_SLIDINGONSLOPE;
          const FLOAT3D vAlong = g * (vSpeed % g);
          vSpeed = StepTowards(vSpeed - vAlong, vDesired - g * (vDesired % g), fAccel * fGrip,
                               fDecel * fGrip) + vAlong;
        }
        bJump = bWantsJump && (a < -st.st_fJumpSlopeCos || bVerticalMovementOld);
      } else {
        if (tmNow - en_tmJumped < en_tmMaxJumpControl) {
          const FLOAT fControl = fControlMultiplier * en_fJumpControlMultiplier;
          const FLOAT3D vAlong = g * (vSpeed % g);
          vSpeed = StepTowards(vSpeed - vAlong, vDesired - g * (vDesired % g), fAccel * fControl,
                               fDecel * fControl) + vAlong;
        }
        bJump = bWantsJump && bVerticalMovementOld;
      }
      if (bJump) {
        vSpeed += g * fDown;
        en_tmJumped = tmNow;
        en_pbpoStandOn = NULL;
      }
    }

    if (en_fForceAcceleration > 0.01f) {
      AddTerminalSpeed(vSpeed, en_vForceDir, en_fForceAcceleration * dt * dt, en_fForceVelocity * dt);
    }
    if (fFluidFriction > 0.01f && vSpeed != FLOAT3D(0.0f, 0.0f, 0.0f)) {
      const FLOAT fFriction = fFluidFriction * fDecel;
      vSpeed = StepTowards(vSpeed, FLOAT3D(0.0f, 0.0f, 0.0f), fFriction, fFriction);
    }
    if ((en_ulPhysicsFlags & EPF_SPINDAMPEDINLIQUID) && ((ctDn.ct_ulFlags | ctUp.ct_ulFlags) & 0x10)) {
      DampRotation(en_aDesiredRotation, 1.0f - 0.05f * fSpeedMultiplier);
    }

    // off the ground the reference goes; the current form keeps it for an entity at rest on a
    // plane that does not face against gravity, so that it does not fall off a resting carrier
    if (en_pbpoStandOn == NULL) {
      const BOOL bAtRest = vSpeed.ManhattanNorm() <= 0.00001f;
      if (!bCurrentForm || !bAtRest || (en_vReferencePlane % g) < 0.0f) {
        en_penReference = NULL;
        en_vReferencePlane = FLOAT3D(0.0f, 0.0f, 0.0f);
        en_iReferenceSurface = 0;
      }
    }
    en_vIntendedTranslation = vSpeed;
    en_mIntendedRotation = mRotation;

    // the box the move may sweep: the body where it stands, with room around and ahead
    FLOATaabbox3D box;
    en_pciCollisionInfo->MakeBoxAtPlacement(FLOAT3D(0.0f, 0.0f, 0.0f), en_mRotation, box);
    // a light it carries reaches as far as its range, and the polygons there are its to light
    const CLightSource *pls = GetLightSource();
    if (pls != NULL && !(pls->ls_ulFlags & LSF_LENSFLAREONLY)) {
      const FLOAT rRange = pls->ls_rFallOff;
      box |= FLOATaabbox3D(FLOAT3D(-rRange, -rRange, -rRange), FLOAT3D(rRange, rRange, rRange));
    }
    const FLOAT3D vSize = box.maxvect - box.minvect;
    box.minvect -= vSize * (phy_fCollisionCacheAround - 1.0f);
    box.maxvect += vSize * (phy_fCollisionCacheAround - 1.0f);
    box.minvect += en_plPlacement.pl_vPosition;
    box.maxvect += en_plPlacement.pl_vPosition;
    const FLOAT3D vAhead = vSpeed * phy_fCollisionCacheAhead;
    for (INDEX i = 1; i <= 3; i++) {
      box.minvect(i) = std::min(box.minvect(i), box.minvect(i) + vAhead(i));
      box.maxvect(i) = std::max(box.maxvect(i), box.maxvect(i) + vAhead(i));
    }
    en_boxMovingEstimate = box;

    en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_mAppliedRotation.Identity();
  }

  // the move itself
  void DoMoving(void)
  {
    if (en_pciCollisionInfo == NULL || (en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING)) {
      return;
    }
    ppPhysicsProfile.IncrementCounter(11);
    if (en_ulPhysicsFlags & EPF_MOVESINONEPIECE) {
      ppPhysicsProfile.IncrementCounter(12);
      StartTopLevelTry(this, 16);
      const BOOL bPusher = (en_ulPhysicsFlags & EPF_BLOCKREACT_MASK) == EPF_BLOCKREACT_PUSH;
      TryToMove(bPusher ? this : NULL, TRUE, TRUE);
      return;
    }
    ppPhysicsProfile.IncrementCounter(13);
    // in the air one try takes both, without sliding
    if (en_penReference == NULL) {
      ppPhysicsProfile.IncrementCounter(14);
      StartTopLevelTry(this, 4);
      if (TryToMove(NULL, TRUE, TRUE)) {
        ppPhysicsProfile.IncrementCounter(15);
        return;
      }
    }
    ppPhysicsProfile.IncrementCounter(16);
    StartTopLevelTry(this, 16);
    TryToMove(NULL, TRUE, FALSE);
    FLOATmatrix3D mIdentity;
    mIdentity.Identity();
    if (en_mIntendedRotation * Transposed(en_mAppliedRotation) == mIdentity) {
      return;
    }
    ppPhysicsProfile.IncrementCounter(17);
    StartTopLevelTry(this, 16);
    TryToMove(NULL, FALSE, TRUE);
  }

  // after every mover moved
  void PostMoving(void)
  {
    if (en_pciCollisionInfo == NULL) {
      en_ulFlags |= ENF_ATREST;
      return;
    }
    if (en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING) {
      en_ulPhysicsFlags &= ~EPF_ADDEDDURINGMOVING;
      return;
    }
    if (en_penReference != NULL) {
      en_penLastValidReference = en_penReference;
    }
    const FLOAT dt = CTimer::TickQuantum;
    const FLOAT3D vSpeedOnEntry = en_vCurrentTranslation;
    en_vCurrentTranslation = en_vAppliedTranslation / dt;
    if (fabsf(en_vCurrentTranslation % en_vGravityDir) > 0.1f) {
      en_tmLastVerticalMovement = _pTimer->CurrentTick();
    }
    ClearNextPosition();

    // what the obstacles took of the intended move hurts above the speed limit
    const FLOAT3D vBlocked = en_vIntendedTranslation - en_vAppliedTranslation;
    const FLOAT fBlockedSpeed = vBlocked.Length() / dt;
    if (fBlockedSpeed > en_fCollisionSpeedLimit && !(en_ulPhysicsFlags & EPF_NOIMPACTTHISTICK)) {
      const FLOAT fDamage = (fBlockedSpeed - en_fCollisionSpeedLimit) / en_fCollisionSpeedLimit * en_fCollisionDamageFactor;
      InflictDirectDamage(this, MiscDamageInflictor(), DMT_IMPACT, fDamage, en_plPlacement.pl_vPosition,
                          -vBlocked / vBlocked.Length());
    }
    en_ulPhysicsFlags &= ~EPF_NOIMPACTTHISTICK;
    en_vIntendedTranslation = vSpeedOnEntry;

    const FLOAT3D vZero(0.0f, 0.0f, 0.0f);
    if (en_vCurrentTranslation.ManhattanNorm() < 0.001f && (en_vDesiredTranslation == vZero || en_fAcceleration == 0.0f) &&
        en_aDesiredRotation == ANGLE3D(0.0f, 0.0f, 0.0f)) {
      if (en_penReference == NULL) {
        if (!(en_ulPhysicsFlags & (EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY)) || en_fGravityAcceleration == 0.0f) {
          en_ulFlags |= ENF_ATREST;
        }
      } else if (!(en_penReference->en_ulPhysicsFlags & EPF_ISMOVABLE) ||
                 !((CMovableEntity &)*en_penReference).en_lnInMovers.IsLinked()) {
        en_ulFlags |= ENF_ATREST;
      }
    }
    if (en_ulFlags & ENF_ATREST) {
      en_plLastPlacement = en_plPlacement;
    }
    if (en_plpLastPositions != NULL) {
      en_plpLastPositions->AddPosition(en_plPlacement.pl_vPosition);
    }
    SmoothPrediction();
  }

  // one clipped try; TRUE when all done
  BOOL TryToMove(CMovableEntity *penPusher, BOOL bTranslate, BOOL bRotate)
  {
    _ctTryToMoveCheckCounter -= (penPusher != NULL) ? 1 : 4;
    if (_ctTryToMoveCheckCounter < 0) {
      return FALSE;
    }
    ppPhysicsProfile.IncrementCounter(18);
    en_vNextPosition = en_plPlacement.pl_vPosition;
    if (bTranslate) {
      en_vNextPosition += en_vMoveTranslation;
    }
    en_mNextRotation = bRotate ? en_mMoveRotation * en_mRotation : en_mRotation;

    // turning a body symmetric about the turn's axis cannot hit anything
    const ULONG ulShape = en_pciCollisionInfo->ci_ulFlags;
    const BOOL bHarmlessRotation = !bRotate || (ulShape & CIF_CENTEREDSPHERE) ||
                                   ((ulShape & CIF_ONVERTICALAXIS) && en_mMoveRotation.GetColumn(2) == FLOAT3D(0.0f, 1.0f, 0.0f));
    CClipMove cm(this);
    if (!bTranslate && bHarmlessRotation) {
      ppPhysicsProfile.IncrementCounter(19);
    } else {
      en_pwoWorld->ClipMove(cm);
    }

    const ULONG ulReaction = en_ulPhysicsFlags & EPF_BLOCKREACT_MASK;
    if (cm.cm_fMovementFraction > 1.0f) {
      ppPhysicsProfile.IncrementCounter(20);
      if (bTranslate && en_penReference != NULL && (en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY) && penPusher == NULL &&
          !(en_ulPhysicsFlags & (EPF_SLIDINGONSLOPE | EPF_ALIGNINGTOGRAVITY | EPF_SWIMMING)) && WouldFallInNextPosition()) {
        SendEvent(EWouldFall());
        return FALSE;
      }
      SetPlacementFromNextPosition();
      if (bTranslate) {
        en_vAppliedTranslation += en_vMoveTranslation;
      }
      if (bRotate) {
        en_mAppliedRotation = en_mMoveRotation * en_mAppliedRotation;
      }
      return TRUE;
    }

    ppPhysicsProfile.IncrementCounter(21);
    if (_ctTryToMoveCheckCounter < 1) {
      return FALSE;
    }
    const FLOAT3D &g = en_vGravityDir;
    CBrushPolygon *pbpoHit = cm.cm_pbpoHit;
    CSurfaceType &stHit = SurfaceOf(en_pwoWorld, pbpoHit);
    const BOOL bHitStairs = pbpoHit != NULL && (pbpoHit->bpo_ulFlags & BPOF_STAIRS);
    if (pbpoHit != NULL) {
      // stairs are walked as flat ground
      if (bHitStairs && ulReaction == EPF_BLOCKREACT_CLIMBORSLIDE) {
        cm.cm_plContact = FLOATplane3D(-g, 0.0f);
      }
      if (stHit.st_ulFlags & STF_NOIMPACT) {
        en_ulPhysicsFlags |= EPF_NOIMPACTTHISTICK;
      }
    }
    const FLOAT3D n = cm.cm_plContact.Normal();

    // a surface facing against gravity more than the one stood on becomes the ground
    if ((en_ulPhysicsFlags & EPF_FOLLOWSGRAVITY) && !(en_ulPhysicsFlags & EPF_SWIMMING) && n % g < en_vReferencePlane % g) {
      en_penReference = cm.cm_penHit;
      en_vReferencePlane = n;
      en_pbpoStandOn = pbpoHit;
      en_iReferenceSurface = (pbpoHit != NULL) ? pbpoHit->bpo_bppProperties.bpp_ubSurfaceType : 0;
    }

    SendTouchEvent(cm);
    if (cm.cm_penHit->en_ulPhysicsFlags & EPF_NOIMPACTTOHITTERS) {
      en_ulPhysicsFlags |= EPF_NOIMPACTTHISTICK;
    }

    BOOL bBounced = FALSE;
    FLOAT3D vBounced(0.0f, 0.0f, 0.0f);
    if (bTranslate && ulReaction == EPF_BLOCKREACT_BOUNCE) {
      const FLOAT3D vNormalPart = n * (en_vMoveTranslation % n);
      vBounced = (en_vMoveTranslation - vNormalPart) * en_fBounceDampParallel - vNormalPart * en_fBounceDampNormal;
      bBounced = (vNormalPart * en_fBounceDampNormal).Length() > 0.1f;
      DampBouncedRotation(this);
    }

    if (penPusher != NULL && (cm.cm_penHit->en_ulPhysicsFlags & EPF_CANBEPUSHED)) {
      CMovableEntity *penPushed = (CMovableEntity *)cm.cm_penHit;
      const FLOAT3D vArm = penPushed->en_plPlacement.pl_vPosition - penPusher->en_plPlacement.pl_vPosition;
      penPushed->en_vMoveTranslation = penPusher->en_mMoveRotation * vArm - vArm + penPusher->en_vMoveTranslation;
      penPushed->en_mMoveRotation = penPusher->en_mMoveRotation;
      penPushed->AddToMoversDuringMoving();
      if (penPushed->TryToMove(penPusher, bTranslate, bRotate)) {
        ClearNextPosition();
        return TryToMove(penPusher, bTranslate, bRotate);
      }
      SendBlockEvent(cm);
      ClearNextPosition();
      return FALSE;
    }

    if (ulReaction == EPF_BLOCKREACT_STOP || ulReaction == EPF_BLOCKREACT_PUSH || ulReaction == 0xC0000000 ||
        ulReaction == 0xE0000000) {
      SendBlockEvent(cm);
      ClearNextPosition();
      return FALSE;
    }

    // a turn that hits backs away from the obstacle
    if (!bTranslate) {
      if (ulReaction == EPF_BLOCKREACT_BOUNCE) {
        DampBouncedRotation(this);
        return FALSE;
      }
      en_vMoveTranslation = cm.cm_vCutOffLine * -1.2f;
      ClearNextPosition();
      TryToMove(penPusher, TRUE, bRotate);
      return FALSE;
    }

    // slide along the obstacle, or along the crease of the obstacles met so far
    const FLOAT fFraction = cm.cm_fMovementFraction;
    const FLOAT3D vRest = en_vMoveTranslation * (1.0f - fFraction);
    FLOAT3D vSlide;
    if (_ctSliding == 0) {
      _vSlideOffDir = n;
      vSlide = vRest - n * (vRest % n);
      _ctSliding = 1;
    } else if (_ctSliding == 1) {
      const FLOAT3D vPreviousOff = _vSlideOffDir;
      _vSlideOffDir += n;
      _vSlideDir = vPreviousOff * n;
      if (_vSlideDir.Length() > 0.001f) {
        _vSlideDir.Normalize();
      }
      _ctSliding = 2;
      vSlide = _vSlideDir * (vRest % _vSlideDir);
    } else {
      _vSlideOffDir += n;
      _vSlideDir -= n * (_vSlideDir % n);
      _ctSliding++;
      vSlide = _vSlideDir * (vRest % _vSlideDir);
    }

    if (pbpoHit != NULL && penPusher == NULL && ulReaction == EPF_BLOCKREACT_CLIMBORSLIDE) {
      const FLOAT fAlongGravity = en_vMoveTranslation % g;
      const BOOL bTooSteep = n % g > -stHit.st_fClimbSlopeCos;
      if ((bHitStairs || bTooSteep) && en_vMoveTranslation % en_vMoveTranslation >= 2.0f * fAlongGravity * fAlongGravity &&
          TryToGoUpstairs(en_vMoveTranslation, stHit, bHitStairs)) {
        return FALSE;
      }
    }

    FLOAT3D vNew = (ulReaction == EPF_BLOCKREACT_SLIDEALONGNORMAL) ? FLOAT3D(0.0f, 0.0f, 0.0f) : vSlide;
    const FLOAT fMove = en_vMoveTranslation.Length();
    vNew += _vSlideOffDir * std::min(fMove, 0.5f) / 100.0f;
    if (fMove > 0.001f && fFraction > 0.002f) {
      vNew += en_vMoveTranslation * fFraction * 0.98f;
    }
    if (vNew.ManhattanNorm() >= 0.001f) {
      en_vMoveTranslation = vNew;
      ClearNextPosition();
      TryToMove(penPusher, bTranslate, bRotate);
      if (bBounced) {
        en_vAppliedTranslation = vBounced;
        en_penReference = NULL;
        en_vReferencePlane = FLOAT3D(0.0f, 0.0f, 0.0f);
        en_iReferenceSurface = 0;
      }
    }
    return FALSE;
  }

  // up, forward, down
  BOOL TryToGoUpstairs(const FLOAT3D &vTranslation, const CSurfaceType &stHit, BOOL bHitStairs)
  {
    const FLOAT3D &g = en_vGravityDir;
    const FLOAT3D vAcross = vTranslation - g * (vTranslation % g);
    const FLOAT fAcross = vAcross.Length();
    if (fAcross < 0.001f) {
      return FALSE;
    }
    const FLOAT3D vForward = bHitStairs ? vAcross : vAcross / fAcross * 0.5f;

    FLOAT fHeight = 0.0f;
    if (stHit.st_fStairsHeight > 0.0f) {
      fHeight = std::max(en_fStepUpHeight, stHit.st_fStairsHeight);
    } else if (stHit.st_fStairsHeight < 0.0f) {
      fHeight = std::min(en_fStepUpHeight, stHit.st_fStairsHeight);
    }
    // wading out of water climbs higher, by what is under water
    BOOL bWading = FALSE;
    CStaticArray<CContentType> &act = en_pwoWorld->wo_actContentTypes;
    if ((TableEntry(act, en_iDnContent).ct_ulFlags & CTF_WADE) && !(TableEntry(act, en_iUpContent).ct_ulFlags & CTF_WADE) &&
        en_fImmersionFactor > 0.3f && en_pciCollisionInfo != NULL) {
      fHeight = 2.0f * fHeight + en_fImmersionFactor * (en_pciCollisionInfo->ci_fMaxHeight - en_pciCollisionInfo->ci_fMinHeight);
      bWading = TRUE;
    }

    const FLOAT3D vStart = en_plPlacement.pl_vPosition;
    FLOAT3D avSteps[3];
    avSteps[0] = -g * fHeight;
    avSteps[1] = vForward;
    avSteps[2] = g * fHeight;
    BOOL bClimbed = TRUE;
    for (INDEX iStep = 0; iStep < 3 && bClimbed; iStep++) {
      const FLOAT3D &vStep = avSteps[iStep];
      ClearNextPosition();
      en_vNextPosition += vStep;
      CClipMove cm(this);
      en_pwoWorld->ClipMove(cm);
      if (cm.cm_fMovementFraction < 1.0f) {
        const FLOAT3D n = cm.cm_plContact.Normal();
        const FLOAT fCos = n % g;
        CBrushPolygon *pbpoHit = cm.cm_pbpoHit;
        const BOOL bStairsPolygon = pbpoHit != NULL && (pbpoHit->bpo_ulFlags & BPOF_STAIRS);
        if (!ClimbStepGoesOn(iStep, bStairsPolygon, bHitStairs, fCos, SurfaceOf(en_pwoWorld, pbpoHit).st_fClimbSlopeCos)) {
          bClimbed = FALSE;
          break;
        }
        FLOAT3D vShort = vStep * (cm.cm_fMovementFraction * 0.98f);
        if (iStep < 2 && bHitStairs && fabsf(fCos) < 0.99f) {
          const FLOAT3D vLeft = vStep * (1.0f - cm.cm_fMovementFraction);
          vShort += vLeft - n * (vLeft % n);
          vShort += n * std::min(vStep.Length(), 0.5f) / 100.0f;
        }
        ClearNextPosition();
        en_vNextPosition += vShort;
        CClipMove cmShort(this);
        en_pwoWorld->ClipMove(cmShort);
        if (cmShort.cm_fMovementFraction <= 1.0f) {
          bClimbed = FALSE;
          break;
        }
      }
      SetPlacementFromNextPosition();
    }
    if (!bClimbed) {
      en_vNextPosition = vStart;
      en_mNextRotation = en_mRotation;
      SetPlacementFromNextPosition();
      return FALSE;
    }
    if (!bWading) {
      en_vAppliedTranslation += vAcross;
    }
    return TRUE;
  }

  // no ground within the step down
  BOOL WouldFallInNextPosition(void)
  {
    if (en_fStepDnHeight < 0.0f) {
      return FALSE;
    }
    if (en_pbpoStandOn != NULL && IsPolygonBelowPoint(en_pbpoStandOn, en_vNextPosition, en_fStepDnHeight)) {
      return FALSE;
    }
    CListHead lhSectors;
    BOOL bGround = FALSE;
    for (INDEX i = 0; i < en_apbpoNearPolygons.Count() && !bGround; i++) {
      CBrushPolygon *pbpo = en_apbpoNearPolygons[i];
      if (IsPolygonBelowPoint(pbpo, en_vNextPosition, en_fStepDnHeight)) {
        bGround = TRUE;
      } else {
        AddActiveSector(lhSectors, *pbpo->bpo_pbscSector);
      }
    }
    if (!bGround) {
      CEntity *penReference = en_penReference;
      if (penReference != NULL && penReference->en_RenderType == RT_BRUSH && !(penReference->en_ulFlags & ENF_ZONING) &&
          penReference->en_pbrBrush != NULL) {
        AddActiveBrushSectors(lhSectors, penReference);
      }
      AddActiveEntitySectors(lhSectors, this);
      if (lhSectors.IsEmpty()) {
        return TRUE;
      }
      bGround = IsGroundInActiveSectors(*this, lhSectors);
    }
    ClearActiveSectors(lhSectors);
    return !bGround;
  }

  // ground it accepts, near below
  BOOL IsPolygonBelowPoint(CBrushPolygon *pbpo, const FLOAT3D &vPoint, FLOAT fMaxDist)
  {
    if ((pbpo->bpo_ulFlags & BPOF_PORTALFORMOVEMENT) || !AllowForGroundPolygon(pbpo)) {
      return FALSE;
    }
    const FLOAT3D &g = en_vGravityDir;
    const FLOATplane3D &pl = pbpo->bpo_pbplPlane->bpl_plAbsolute;
    const FLOAT fCos = pl.Normal() % g;
    if (fCos > -0.01f) {
      return FALSE;
    }
    const CSurfaceType &st = SurfaceOf(en_pwoWorld, pbpo);
    if ((st.st_ulFlags & STF_NOTGROUND) || (fCos < 0.0f && fCos >= -st.st_fClimbSlopeCos)) {
      return FALSE;
    }
    const FLOAT fAbove = pl.PointDistance(vPoint);
    if (fAbove < -0.01f) {
      return FALSE;
    }
    const FLOAT fDown = -fAbove / fCos;
    if (fDown > fMaxDist) {
      return FALSE;
    }
    return IsInsideBrushPolygon(*pbpo, vPoint + g * fDown, pl.Normal(), TRUE);
  }

  BOOL IsSomeSectorPolygonBelowPoint(CBrushSector *pbsc, const FLOAT3D &vPoint, FLOAT fMaxDist)
  {
    for (INDEX iPolygon = 0; iPolygon < pbsc->bsc_abpoPolygons.Count(); iPolygon++) {
      if (IsPolygonBelowPoint(&pbsc->bsc_abpoPolygons[iPolygon], vPoint, fMaxDist)) {
        return TRUE;
      }
    }
    return FALSE;
  }

  // FALSE
  BOOL IsSomeNearPolygonBelowPoint(const FLOAT3D &vPoint, FLOAT fMaxDist)
  {
    return FALSE;
  }

  // next placement := current
  void ClearNextPosition(void)
  {
    en_vNextPosition = en_plPlacement.pl_vPosition;
    en_mNextRotation = en_mRotation;
  }

  // The angles are taken without snapping and the matrix made from them again, so that the
  // stored placement and its matrix agree.
  void SetPlacementFromNextPosition(void)
  {
    CPlacement3D plNew;
    plNew.pl_vPosition = en_vNextPosition;
    DecomposeRotationMatrixNoSnap(plNew.pl_aOrientation, en_mNextRotation);
    FLOATmatrix3D mRotation;
    MakeRotationMatrixFast(mRotation, plNew.pl_aOrientation);
    SetPlacement_internal(plNew, mRotation, TRUE);
  }

  // ETouch to both
  void SendTouchEvent(const CClipMove &cm)
  {
    ETouch eTouchSelf;
    eTouchSelf.penOther = cm.cm_penHit;
    eTouchSelf.bOtherMoving = FALSE;
    eTouchSelf.plCollision = cm.cm_plContact;
    SendEvent(eTouchSelf);
    ETouch eTouchOther;
    eTouchOther.penOther = this;
    eTouchOther.bOtherMoving = TRUE;
    eTouchOther.plCollision = cm.cm_plContact;
    cm.cm_penHit->SendEvent(eTouchOther);
  }

  // EBlock to itself
  void SendBlockEvent(CClipMove &cm)
  {
    EBlock eBlock;
    eBlock.penOther = cm.cm_penHit;
    eBlock.plCollision = cm.cm_plContact;
    SendEvent(eBlock);
  }

  // near polygons around it now
  void CacheNearPolygons(void)
  {
    CClipMove cm(this);
    cm.CacheNearPolygons();
  }

  // fades the predicted position's error
  void SmoothPrediction(void)
  {
    if (!_bPredictionActive || !(en_ulFlags & (ENF_PREDICTABLE | ENF_PREDICTOR))) {
      return;
    }
    CMovableEntity *penOwner = (CMovableEntity *)GetPredictedSafe(this);
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT3D vNow = en_plPlacement.pl_vPosition;
    const BOOL bHead = IsPredictionHead();
    if (penOwner->en_tmLastPredictionHead < -1.0f) {
      penOwner->en_vLastHead = vNow;
      penOwner->en_vPredError = FLOAT3D(0.0f, 0.0f, 0.0f);
      penOwner->en_vPredErrorLast = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    if (en_ulFlags & ENF_PREDICTOR) {
      if (tmNow == penOwner->en_tmLastPredictionHead || penOwner->en_tmLastPredictionHead < 0.0f) {
        penOwner->en_vPredErrorLast = penOwner->en_vPredError;
        penOwner->en_vPredError += vNow - penOwner->en_vLastHead;
        penOwner->en_vLastHead = vNow;
        if (bHead) {
          penOwner->en_tmLastPredictionHead = tmNow;
        }
      } else if (tmNow > penOwner->en_tmLastPredictionHead) {
        penOwner->en_vLastHead = vNow;
        penOwner->en_tmLastPredictionHead = tmNow;
      }
    } else if (!(en_ulFlags & ENF_MARKEDFORPREDICTION)) {
      if (penOwner->en_tmLastPredictionHead > 0.0f) {
        penOwner->en_vPredErrorLast = penOwner->en_vPredError;
        penOwner->en_vPredError += vNow - penOwner->en_vLastHead;
      }
      penOwner->en_vLastHead = vNow;
      penOwner->en_tmLastPredictionHead = -1.0f;
    }
    if (bHead) {
      penOwner->en_vPredErrorLast = penOwner->en_vPredError;
      penOwner->en_vPredError *= cli_fPredictionFilter;
    }
  }

  // still standing on it
  BOOL IsStandingOnPolygon(CBrushPolygon *pbpo)
  {
    CCollisionInfo &ci = *en_pciCollisionInfo;
    if (!(ci.ci_ulFlags & CIF_HASHANDLE)) {
      return FALSE;
    }
    CEntity *penBrush = en_pbpoStandOn->bpo_pbscSector->GetEntity();
    if (penBrush == NULL || penBrush->en_ulCollisionFlags == 0) {
      return FALSE;
    }
    const FLOATplane3D &plPlane = pbpo->bpo_pbplPlane->bpl_plAbsolute;
    const FLOAT3D vHandle = en_plPlacement.pl_vPosition + en_mRotation.GetColumn(2) * ci.ci_fHandleY
                          - (const FLOAT3D &)plPlane * ci.ci_fHandleR;
    if (plPlane.PointDistance(vHandle) > 0.01f) {
      return FALSE;
    }
    return IsPointInPolygon(vHandle, *pbpo);
  }

  // TRUE: every polygon may be ground
  export virtual BOOL AllowForGroundPolygon(CBrushPolygon *pbpo)
  {
    return TRUE;
  }

  /*--------------------------------------------------------- forces, fields and environment */

  // contents and forces around
  void TestFields(INDEX &iUpContent, INDEX &iDnContent, FLOAT &fImmersionFactor)
  {
    iUpContent = 0;
    iDnContent = 0;
    const FLOAT3D vPosition = en_plPlacement.pl_vPosition;
    CCollisionInfo &ci = *en_pciCollisionInfo;
    for (INDEX i = 0; i < ci.ci_amsSpheres.Count(); i++) {
      CMovingSphere &ms = ci.ci_amsSpheres[i];
      ms.ms_vRelativeCenter0 = en_mRotation * ms.ms_vCenter + vPosition;
    }
    _aefForces.PopAll();

    // the entity's vertical line, from its lowest to its highest point
    const FLOAT3D vUp = en_mRotation.GetColumn(2);
    const DOUBLE3D vMin(vPosition + vUp * ci.ci_fMinHeight);
    const DOUBLE3D vMax(vPosition + vUp * ci.ci_fMaxHeight);
    FLOAT fDn = 0.0f;
    FLOAT fUp = 0.0f;
    FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
      CBrushSector &bsc = SectorOfLink(*itlnk);
      CBrush3D *pbr = bsc.bsc_pbmBrushMip->bm_pbrBrush;
      if (bsc.bsc_pbmBrushMip != pbr->GetFirstMip() || pbr->br_penEntity->en_RenderType != RT_BRUSH) {
        continue;
      }
      DOUBLE tMin, tMax;
      bsc.bsc_pbspBSPTree->FindLineMinMax(vMin, vMax, tMin, tMax);
      const INDEX iContent = (bsc.bsc_ulFlags >> BSCB_CONTENTTYPE) & 0xFF;
      if (iContent != 0 && tMax > 0.0 && tMin < 1.0) {
        if (tMin < 0.01) {
          iDnContent = iContent;
          fDn = std::max(fDn, FLOAT(tMax));
        }
        if (tMax > 0.99) {
          iUpContent = iContent;
          fUp = std::max(fUp, FLOAT(1.0 - tMin));
        }
      }
      UpdateOneSectorForce(bsc, FLOAT(tMax - tMin));
    }
    MixImmersion(iUpContent, iDnContent, fUp, fDn, fImmersionFactor);

    // the forces weighted by how much of the entity each sector holds
    FLOAT3D vGA(0.0f, 0.0f, 0.0f), vGV(0.0f, 0.0f, 0.0f);
    FLOAT3D vFA(0.0f, 0.0f, 0.0f), vFV(0.0f, 0.0f, 0.0f);
    FLOAT fRatioSum = 0.0f;
    for (INDEX i = 0; i < _aefForces.Count(); i++) {
      CEntityForce &ef = _aefForces[i];
      CForceStrength fsGravity, fsField;
      ef.ef_penEntity->GetForce(ef.ef_iForceType, vPosition, fsGravity, fsField);
      const FLOAT fRatio = ef.ef_fRatio;
      vGA += fsGravity.fs_vDirection * (fRatio * fsGravity.fs_fAcceleration);
      vGV += fsGravity.fs_vDirection * (fRatio * fsGravity.fs_fVelocity);
      if (fsField.fs_fAcceleration > 0.0f) {
        vFA += fsField.fs_vDirection * (fRatio * fsField.fs_fAcceleration);
        vFV += fsField.fs_vDirection * (fRatio * fsField.fs_fVelocity);
      }
      fRatioSum += fRatio;
      ef.ef_penEntity = NULL;
    }
    if (fRatioSum > 0.0f) {
      vGA /= fRatioSum;
      vGV /= fRatioSum;
      vFA /= fRatioSum;
      vFV /= fRatioSum;
    }
    _aefForces.PopAll();

    SetPull(vGA, vGV, en_fGravityAcceleration, en_fGravityVelocity, en_vGravityDir);
    SetPull(vFA, vFV, en_fForceAcceleration, en_fForceVelocity, en_vForceDir);
  }

  // one sector's force, weighted
  void UpdateOneSectorForce(CBrushSector &bsc, FLOAT fRatio)
  {
    if (fRatio < 0.01f) {
      return;
    }
    CEntity *penOwner = bsc.GetEntity();
    const INDEX iForce = (bsc.bsc_ulFlags >> BSCB_FORCE) & 0xFF;
    for (INDEX i = 0; i < _aefForces.Count(); i++) {
      CEntityForce &ef = _aefForces[i];
      if (ef.ef_penEntity == penOwner && ef.ef_iForceType == iForce) {
        ef.ef_fRatio += fRatio;
        return;
      }
    }
    _aefForces.SetAllocationStep(ctForcesStep);
    CEntityForce &ef = _aefForces.Push();
    ef.ef_penEntity = penOwner;
    ef.ef_iForceType = iForce;
    ef.ef_fRatio = fRatio;
  }

  // breathes or drowns
  void TestBreathing(CContentType &ctUp)
  {
    if (!(en_ulPhysicsFlags & (EPF_BREATHESAIR | EPF_BREATHESLIQUID))) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT tmHeld = tmNow - en_tmLastBreathed;
    const BOOL bCanBreathe = ((en_ulPhysicsFlags & EPF_BREATHESAIR) && (ctUp.ct_ulFlags & 1))
                          || ((en_ulPhysicsFlags & EPF_BREATHESLIQUID) && (ctUp.ct_ulFlags & 2));
    if (bCanBreathe) {
      en_tmLastBreathed = tmNow;
      if (tmHeld > 2 * CTimer::TickQuantum) {
        // an entity that cannot hold its breath at all is always fully out of it
        ETakingBreath eBreath;
        eBreath.fBreathRatio = (en_tmMaxHoldBreath > 0.0f) ? tmHeld / en_tmMaxHoldBreath : 1.0f;
        SendEvent(eBreath);
      }
    } else if (tmHeld > en_tmMaxHoldBreath) {
      InflictEnvironmentDamage(*this, DMT_DROWNING, ctUp.ct_fDrowningDamageAmount);
      en_tmLastBreathed = tmNow - en_tmMaxHoldBreath + ctUp.ct_tmDrowningDamageDelay;
    }
  }

  // harmful contents
  void TestContentDamage(CContentType &ctDn, FLOAT fImmersion)
  {
    if (ctDn.ct_fSwimDamageAmount > 0.0f
        && !TestRepeatedDamage(*this, ctDn.ct_iSwimDamageType, ctDn.ct_fSwimDamageAmount * fImmersion,
                               ctDn.ct_tmSwimDamageDelay, ctDn.ct_tmSwimDamageFrequency)) {
      return;
    }
    if (ctDn.ct_fKillImmersion > 0.0f && fImmersion >= ctDn.ct_fKillImmersion
        && (en_ulFlags & ENF_ALIVE)) {
      InflictEnvironmentDamage(*this, ctDn.ct_iKillDamageType, 10.0f * en_fHealth);
    }
  }

  // harmful floors
  void TestSurfaceDamage(CSurfaceType &stDn)
  {
    if (stDn.st_fWalkDamageAmount > 0.0f) {
      TestRepeatedDamage(*this, stDn.st_iWalkDamageType, stDn.st_fWalkDamageAmount,
                         stDn.st_tmWalkDamageDelay, stDn.st_tmWalkDamageFrequency);
    }
  }

  // who environment damage comes from
  CEntity *MiscDamageInflictor(void)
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

  /*--------------- what the game calls; all but getters and ForceStopTranslation list the entity in the movers */

  void SetDesiredRotation(const ANGLE3D &aRotation)
  {
    en_aDesiredRotation = aRotation;
    AddToMovers();
  }

  const ANGLE3D &GetDesiredRotation(void) const
  {
    return en_aDesiredRotation;
  }

  void SetDesiredTranslation(const FLOAT3D &vTranslation)
  {
    en_vDesiredTranslation = vTranslation;
    AddToMovers();
  }

  const FLOAT3D &GetDesiredTranslation(void) const
  {
    return en_vDesiredTranslation;
  }

  // speed += impulse
  void GiveImpulseTranslationAbsolute(const FLOAT3D &vImpulse)
  {
    en_vCurrentTranslation += vImpulse;
    AddToMovers();
  }

  // the same, in its own frame
  void GiveImpulseTranslationRelative(const FLOAT3D &vImpulse)
  {
    CPlacement3D plImpulse(vImpulse, ANGLE3D(0.0f, 0.0f, 0.0f));
    plImpulse.RelativeToAbsolute(CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), en_plPlacement.pl_aOrientation));
    en_vCurrentTranslation += plImpulse.pl_vPosition;
    AddToMovers();
  }

  // speed in its frame
  void LaunchAsFreeProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher)
  {
    en_vCurrentTranslation += en_mRotation * vSpeed;
    AddToMovers();
  }

  // and keeps wanting it
  void LaunchAsPropelledProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher)
  {
    en_vDesiredTranslation = vSpeed;
    LaunchAsFreeProjectile(vSpeed, penLauncher);
  }

  // no speed, no wanted speed
  void ForceStopTranslation(void)
  {
    en_vDesiredTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_vCurrentTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    en_vAppliedTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  }

  // no rotation, no wanted rotation
  void ForceStopRotation(void)
  {
    en_aDesiredRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
    en_aCurrentRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
    en_mAppliedRotation.Identity();
    AddToMovers();
  }

  // both
  void ForceFullStop(void)
  {
    ForceStopTranslation();
    ForceStopRotation();
  }

  // off the ground
  void FakeJump(const FLOAT3D &vOrgSpeed, const FLOAT3D &vDirection, FLOAT fStrength,
                                FLOAT fAlongFactor, FLOAT fAcrossFactor, FLOAT fMaxExitSpeed,
                                FLOAT tmControl)
  {
    const FLOAT3D vAlong = vDirection * (vOrgSpeed % vDirection);
    const FLOAT3D vAcross = vOrgSpeed - vAlong;
    FLOAT3D vSpeed = vDirection * fStrength + vAlong * fAlongFactor + vAcross * fAcrossFactor;
    // a standstill has no direction to scale: under a negative limit it would become 0/0
    const FLOAT fSpeed = vSpeed.Length();
    if (fSpeed > fMaxExitSpeed && fSpeed > 0.0f) {
      vSpeed *= fMaxExitSpeed / fSpeed;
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

  // of a direction, seen from the entity
  ANGLE GetRelativeHeading(const FLOAT3D &vDirection)
  {
    const FLOAT3D vX = en_mRotation.GetColumn(1);
    const FLOAT3D vZ = en_mRotation.GetColumn(3);
    return ToDegrees(atan2(-(vDirection % vX), -(vDirection % vZ)));
  }

  ANGLE GetRelativePitch(const FLOAT3D &vDirection)
  {
    const FLOAT3D vY = en_mRotation.GetColumn(2);
    const FLOAT3D vZ = en_mRotation.GetColumn(3);
    return ToDegrees(atan2(vDirection % vY, -(vDirection % vZ)));
  }

  // direction of a relative heading
  void GetHeadingDirection(ANGLE aH, FLOAT3D &vDirection)
  {
    vDirection = -en_mRotation.GetColumn(1) * Sin(aH) - en_mRotation.GetColumn(3) * Cos(aH);
  }

  void GetPitchDirection(ANGLE aH, FLOAT3D &vDirection)
  {
    vDirection = en_mRotation.GetColumn(2) * Sin(aH) - en_mRotation.GetColumn(3) * Cos(aH);
  }

  // about the up axis
  void GetReferenceHeadingDirection(const FLOAT3D &vReference, ANGLE aH,
                                                    FLOAT3D &vDirection)
  {
    const FLOAT3D vY = en_mRotation.GetColumn(2);
    FLOAT3D vSide = vY * vReference;
    vSide.Normalize();
    vDirection = (vY * vSide) * Cos(aH) - vSide * Sin(aH);
  }

  /*--------------------------------------------------------- streams, copies and synchronisation */

  // then "MENT"
  void Read_t(CTStream *istr)
  {
    CRationalEntity::Read_t(istr);
    ClearTemporaryData();
    if (istr->PeekID_t() == CChunkID("MENT")) {
      istr->ExpectID_t("MENT");
      en_pbpoStandOn = ReadPolygon_t(*this, *istr);
      INDEX ctNear;
      *istr >> ctNear;
      en_apbpoNearPolygons.PopAll();
      BOOL bAllFound = TRUE;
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

  void Write_t(CTStream *ostr)
  {
    CRationalEntity::Write_t(ostr);
    ostr->WriteID_t("MENT");
    *ostr << GetWorldPolygonIndex(en_pbpoStandOn);
    const INDEX ctNear = en_apbpoNearPolygons.Count();
    *ostr << ctNear;
    for (INDEX i = 0; i < ctNear; i++) {
      *ostr << GetWorldPolygonIndex(en_apbpoNearPolygons[i]);
    }
    *ostr << INDEX(en_lnInMovers.IsLinked() ? 1 : 0);
  }

  // moving state as the flags ask
  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CRationalEntity::Copy(enOther, ulFlags);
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
    ResetPredictionFilter();
    en_plLastPlacement = enMovable.en_plLastPlacement;
    if (enMovable.en_lnInMovers.IsLinked()) {
      AddToMovers();
    }
  }

  // polygons and speeds
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
  {
    CRationalEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    if (iExtensiveSyncCheck < 1) {
      return;
    }
    if (en_pbpoStandOn != NULL) {
      CRC_AddLONG(ulCRC, GetWorldPolygonIndex(en_pbpoStandOn));
    }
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

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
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

  // between last and current placement
  CPlacement3D GetLerpedPlacement(void) const
  {
    const FLOAT fLerp = (en_ulFlags & ENF_PREDICTOR) ? _pTimer->tm_fLerp : _pTimer->tm_fLerp2;
    CPlacement3D pl;
    pl.Lerp(en_plLastPlacement, en_plPlacement, fLerp);
    if (_bPredictionActive) {
      const CMovableEntity *penError = (const CMovableEntity *)GetPredictedSafe((CEntity *)this);
      pl.pl_vPosition -= penError->en_vPredError * FLOAT(pow(double(cli_fPredictionFilter), double(fLerp)));
    }
    return pl;
  }

procedures:
  Dummy() {};
};
