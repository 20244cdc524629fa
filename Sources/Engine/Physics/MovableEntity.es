1
%{
#include <Engine/Physics/Movable.h>
%}

// Everything that moves under physics: players, creatures, projectiles, items, moving brushes.
// The source declares the class's state and its operations; their bodies are C++ beside it
// (MovableEntity.cpp for the tick protocol and the game's calls, MovableEntityFields.cpp for
// forces and environment, MovableEntityPreMoving.cpp for the tick's movement).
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
  // life cycle
  void CMovableEntity(void);                                       // fresh, out of the movers
  virtual void ~CMovableEntity(void);                              // out of the movers, references released
  void OnInitialize(const CEntityEvent &eeInput);                  // started with clean moving state
  void OnEnd(void);                                                // out of the movers
  void ClearTemporaryData(void);                                   // last, next and applied from the placement
  void ResetPredictionFilter(void);                                // smoothing starts afresh
  SLONG GetUsedMemory(void);                                       // plus stack and near polygons

  // the tick
  void AddToMovers(void);                                          // moved from the next tick on
  void AddToMoversDuringMoving(void);                              // the same, met during this tick's moves
  void ClearMovingTemp(void);                                      // working values of the move cleared
  void PreMoving(void);                                            // the tick's intended move
  void PreMovingNew(void);                                         // as live games move
  void PreMovingOld(void);                                         // as old recordings moved
  void PreMovingAs(BOOL bCurrentForm);                             // either form
  void DoMoving(void);                                             // the move itself
  void PostMoving(void);                                           // after every mover moved
  BOOL TryToMove(CMovableEntity *penPusher, BOOL bTranslate, BOOL bRotate); // one clipped try; TRUE when all done
  BOOL TryToGoUpstairs(const FLOAT3D &vTranslation, const CSurfaceType &stHit, BOOL bHitStairs); // up, forward, down
  BOOL WouldFallInNextPosition(void);                              // no ground within the step down
  BOOL IsPolygonBelowPoint(CBrushPolygon *pbpo, const FLOAT3D &vPoint, FLOAT fMaxDist); // ground it accepts, near below
  BOOL IsSomeSectorPolygonBelowPoint(CBrushSector *pbsc, const FLOAT3D &vPoint, FLOAT fMaxDist);
  BOOL IsSomeNearPolygonBelowPoint(const FLOAT3D &vPoint, FLOAT fMaxDist); // FALSE
  void ClearNextPosition(void);                                    // next placement := current
  void SetPlacementFromNextPosition(void);                         // placed there, sectors searched near
  void SendTouchEvent(const CClipMove &cm);                        // ETouch to both
  void SendBlockEvent(CClipMove &cm);                              // EBlock to itself
  void CacheNearPolygons(void);                                    // near polygons around it now
  void SmoothPrediction(void);                                     // fades the predicted position's error
  BOOL IsStandingOnPolygon(CBrushPolygon *pbpo);                   // still standing on it
  export virtual BOOL AllowForGroundPolygon(CBrushPolygon *pbpo);  // TRUE: every polygon may be ground

  // forces, fields and environment
  void TestFields(INDEX &iUpContent, INDEX &iDnContent, FLOAT &fImmersionFactor); // contents and forces around
  void UpdateOneSectorForce(CBrushSector &bsc, FLOAT fRatio);      // one sector's force, weighted
  void TestBreathing(CContentType &ctUp);                          // breathes or drowns
  void TestContentDamage(CContentType &ctDn, FLOAT fImmersion);    // harmful contents
  void TestSurfaceDamage(CSurfaceType &stDn);                      // harmful floors
  CEntity *MiscDamageInflictor(void);                              // who environment damage comes from

  // what the game calls; all but getters and stops put the entity in the movers
  void SetDesiredRotation(const ANGLE3D &aRotation);
  const ANGLE3D &GetDesiredRotation(void) const;
  void SetDesiredTranslation(const FLOAT3D &vTranslation);
  const FLOAT3D &GetDesiredTranslation(void) const;
  void GiveImpulseTranslationAbsolute(const FLOAT3D &vImpulse);    // speed += impulse
  void GiveImpulseTranslationRelative(const FLOAT3D &vImpulse);    // the same, in its own frame
  void LaunchAsFreeProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher);      // speed in its frame
  void LaunchAsPropelledProjectile(const FLOAT3D &vSpeed, CMovableEntity *penLauncher); // and keeps wanting it
  void ForceStopTranslation(void);                                 // no speed, no wanted speed
  void ForceStopRotation(void);                                    // no rotation, no wanted rotation
  void ForceFullStop(void);                                        // both
  void FakeJump(const FLOAT3D &vOrgSpeed, const FLOAT3D &vDirection, FLOAT fStrength, FLOAT fAlongFactor, FLOAT fAcrossFactor, FLOAT fMaxExitSpeed, FLOAT tmControl); // off the ground
  ANGLE GetRelativeHeading(const FLOAT3D &vDirection);             // of a direction, seen from the entity
  ANGLE GetRelativePitch(const FLOAT3D &vDirection);
  void GetHeadingDirection(ANGLE aH, FLOAT3D &vDirection);         // direction of a relative heading
  void GetPitchDirection(ANGLE aH, FLOAT3D &vDirection);
  void GetReferenceHeadingDirection(const FLOAT3D &vReference, ANGLE aH, FLOAT3D &vDirection); // about the up axis

  // streams, copies and synchronisation
  void Read_t(CTStream *istr);                                     // then "MENT"
  void Write_t(CTStream *ostr);
  void Copy(CEntity &enOther, ULONG ulFlags);                      // moving state as the flags ask
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck);   // polygons and speeds
  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck);
  CPlacement3D GetLerpedPlacement(void) const;                     // between last and current placement

procedures:
  Dummy() {};
};
