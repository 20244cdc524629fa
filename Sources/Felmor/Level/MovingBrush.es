101
%{
#include <Engine/Base/Timer.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Level/MovingBrushMarker.h>
#include <Felmor/Level/SoundHolder.h>

#include <cmath>
#include <cstring>

// While a very big brush travels it is also tested against what only such brushes meet.
#define ECF_VERYBIGBRUSH (ECF_BRUSH | 0x80000000UL)

// -1, 0 or +1.
static FLOAT SignOf(DOUBLE d)
{
  return d > 0.0 ? 1.0f : (d < 0.0 ? -1.0f : 0.0f);
}

// The turn from one angle to another within [-180, 180); the other way round, through the
// larger angle, with bInverse.
static DOUBLE AngleDifference(ANGLE aFrom, ANGLE aTo, BOOL bInverse)
{
  DOUBLE d = (DOUBLE)aTo - (DOUBLE)aFrom;
  d = fmod(d + 180.0, 360.0);
  d = fmod(d + 360.0, 360.0) - 180.0;
  if (bInverse) {
    if (d > 0.0) {
      d -= 360.0;
    } else if (d < 0.0) {
      d += 360.0;
    }
  }
  return d;
}
%}

uses "Engine/Physics/MovableBrushEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/ModelDestruction";
uses "Felmor/World/MirrorMarker";

// What a moving brush does when something blocks it.
enum BlockAction {
  0 BA_NONE "None",
  1 BA_BOUNCE "Bounce",
  2 BA_SKIPMARKER "Skip marker",
};

// What sends a moving brush's touch event.
enum TouchOrDamageEvent {
  0 TDE_TOUCHONLY "Touch Only",
  1 TDE_DAMAGEONLY "Damage Only",
  2 TDE_BOTH "Both",
};

// Sent by a moving brush to itself when damage starts its route.
event EHit {};              // 0x650000
// Sent by a destroyed moving brush to each entity attached to it.
event EBrushDestroyed {};   // 0x650001

// A brush of the level that travels from marker to marker: doors, lifts and platforms. Each leg
// takes "Speed" seconds and turns the brush to the marker's orientation, or spins it about its
// banking axis; it waits at markers, stops where a marker says so, pushes, bounces off or gives
// up on what blocks it, hurts what touches it, plays the sounds of sound holders, and bursts into
// stone debris when its health runs out. All its state lies in its properties, so a saved game
// goes on in the middle of a leg.
class CMovingBrush : CMovableBrushEntity {
name "Moving Brush";
thumbnail "Thumbnails\\MovingBrush.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Moving Brush",          // 0x6501
  2 CTString m_strDescription = "",                                             // 0x6502
  3 CEntityPointer m_penTarget "Target" 'T' COLOR(0x0000FFFF),                  // 0x6503: the current marker
  4 BOOL m_bAutoStart "Auto start" 'A' COLOR(0x7F0000FF) = FALSE,              // 0x6504
  5 FLOAT m_fSpeed "Speed" 'S' COLOR(0x7F0000FF) = 1.0f,                       // 0x6505: seconds a leg
  6 FLOAT m_fWaitTime "Wait time" 'W' COLOR(0x7F0000FF) = 0.0f,                // 0x6506
  7 BOOL m_bMoveOnTouch "Move on touch" 'M' COLOR(0x7F0000FF) = FALSE,         // 0x6507
  8 enum BlockAction m_ebaAction "Block action" 'B' COLOR(0x7F0000FF) = BA_NONE,   // 0x6508
  9 FLOAT m_fBlockDamage "Block damage" 'D' COLOR(0x7F0000FF) = 10.0f,         // 0x6509
 10 BOOL m_bPlayersOnly "Players Only" 'P' COLOR(0x7F0000FF) = TRUE,           // 0x650A
 11 BOOL m_bDynamicShadows "Dynamic shadows" COLOR(0x7F0000FF) = FALSE,        // 0x650B
 12 BOOL m_bVeryBigBrush "Very Big Brush" COLOR(0x7F0000FF) = FALSE,           // 0x650C
 13 enum EventEType m_eetTouchEvent "Touch Event - Type" 'U' COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT,   // 0x650D
 14 CEntityPointer m_penTouchEvent "Touch Event - Target" 'I' COLOR(0x007F7FFF),   // 0x650E
 19 enum TouchOrDamageEvent m_tdeSendEventOnDamage "Send touch event on damage" COLOR(0x7F0000FF) = TDE_TOUCHONLY, // 0x6513
 15 CEntityPointer m_penSwitch "Switch" COLOR(0x7F0000FF),                     // 0x650F: read by the player
 16 enum EventEType m_eetStoredEvent = EET_DONT_SEND_EVENT,                     // 0x6510, stored only
 17 CEntityPointer m_penStoredTarget,                                           // 0x6511, stored only
 18 FLOAT m_fBankingRotationSpeed "Banking rotation speed" COLOR(0x7F0000FF) = 0.0f,   // 0x6512: seconds a turn
 20 BOOL m_bRouteRunning = FALSE,                                               // 0x6514
 78 BOOL m_bSpinning = FALSE,                                                   // 0x654E
 79 BOOL m_bHaltedByStop = FALSE,                                               // 0x654F
 80 BOOL m_bIgnoreOrientation = FALSE,                                          // 0x6550
 21 FLOAT3D m_vLegTranslation = FLOAT3D(0.0f, 0.0f, 0.0f),                      // 0x6515: units a second
 22 ANGLE3D m_aLegRotation = ANGLE3D(0.0f, 0.0f, 0.0f),                         // 0x6516: degrees a second
 23 BOOL m_bLegInverseRotate = FALSE,                                           // 0x6517
 24 BOOL m_bStopAtMarker = FALSE,                                               // 0x6518
 25 BOOL m_bLegActive = FALSE,                                                  // 0x6519
 26 BOOL m_bSkipMarker = FALSE,                                                 // 0x651A
 27 BOOL m_bMarkerValid = FALSE,                                                // 0x651B
 30 FLOAT m_fSignX = 0.0f,                                                      // 0x651E
 31 FLOAT m_fSignY = 0.0f,                                                      // 0x651F
 32 FLOAT m_fSignZ = 0.0f,                                                      // 0x6520
 33 ANGLE m_aSignH = 0.0f,                                                      // 0x6521
 34 ANGLE m_aSignP = 0.0f,                                                      // 0x6522
 35 ANGLE m_aSignB = 0.0f,                                                      // 0x6523
 40 FLOAT3D m_vStoredTranslation = FLOAT3D(0.0f, 0.0f, 0.0f),                   // 0x6528, stored only
 41 ANGLE3D m_aStoredRotation = ANGLE3D(0.0f, 0.0f, 0.0f),                      // 0x6529, stored only
 42 FLOAT m_fStoredValue = 0.0f,                                                // 0x652A, stored only
 43 ANGLE m_aStoredH = 0.0f,                                                    // 0x652B, stored only
 44 ANGLE m_aStoredP = 0.0f,                                                    // 0x652C, stored only
 45 ANGLE m_aStoredB = 0.0f,                                                    // 0x652D, stored only
 50 CEntityPointer m_penSoundStart "Sound start entity" 'Q' COLOR(0x7F0000FF),  // 0x6532
 51 CEntityPointer m_penSoundStop "Sound stop entity" 'Z' COLOR(0x7F0000FF),    // 0x6533
 52 CEntityPointer m_penSoundFollow "Sound follow entity" 'F' COLOR(0x7F0000FF),   // 0x6534
 53 CSoundObject m_soStart,                                                     // 0x6535
 54 CSoundObject m_soStop,                                                      // 0x6536
 55 CSoundObject m_soFollow,                                                    // 0x6537
 60 CEntityPointer m_penMirror0 "Mirror 0" 'M' COLOR(0x7F0000FF),              // 0x653C
 61 CEntityPointer m_penMirror1 "Mirror 1" COLOR(0x7F0000FF),                  // 0x653D
 62 CEntityPointer m_penMirror2 "Mirror 2" COLOR(0x7F0000FF),                  // 0x653E
 63 CEntityPointer m_penMirror3 "Mirror 3" COLOR(0x7F0000FF),                  // 0x653F
 64 CEntityPointer m_penMirror4 "Mirror 4" COLOR(0x7F0000FF),                  // 0x6540
 65 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = -1.0f,                    // 0x6541: below 0 it cannot be destroyed
 66 BOOL m_bBlowupByBull "Blowup by Bull" COLOR(0x7F0000FF) = FALSE,           // 0x6542
 67 enum EventEType m_eetBlowupEvent "Blowup Event - Type" COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT,   // 0x6543
 68 CEntityPointer m_penBlowupEvent "Blowup Event - Target" COLOR(0x000000FF), // 0x6544
 69 BOOL m_bZoning "Zoning" 'Z' COLOR(0x7F0000FF) = FALSE,                     // 0x6545
 70 BOOL m_bMoveOnDamage "Move on damage" COLOR(0x7F0000FF) = FALSE,           // 0x6546
 71 FLOAT m_fTouchDamage "Touch damage" COLOR(0x7F0000FF) = 0.0f,              // 0x6547
 72 COLOR m_colDebrises "Color of debrises" COLOR(0x7F0000FF) = 0xFFFFFF00,    // 0x6548
 74 INDEX m_ctDebrises "Debris count" COLOR(0x7F0000FF) = 12,                  // 0x654A
 75 FLOAT m_fDebrisBlowPower "Debris blow power" COLOR(0x7F0000FF) = 0.0f,     // 0x654B
 76 FLOAT m_fCubeFactor "Cube factor" COLOR(0x7F0000FF) = 1.0f,                // 0x654C
 77 BOOL m_bBlowupByDamager "Blowup by Damager" COLOR(0x7F0000FF) = FALSE,     // 0x654D
 81 flags ClasificationBits m_ulClassificationBits "Clasification bits" 'C' COLOR(0x7F0000FF) = 0,   // 0x6551
 82 flags VisibilityBits m_ulVisibilityBits "Visibility bits" 'V' COLOR(0x7F0000FF) = 0,            // 0x6552

components:
  4 class   CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",
 14 model   MODEL_STONE        "Models\\Effects\\Debris\\Stone\\Stone.mdl",
 15 texture TEXTURE_STONE      "Models\\Effects\\Debris\\Stone\\Stone.tex",
 16 class   CLASS_DEBRIS       "Classes\\Debris.ecl",

functions:
  /*------------------------------------------------------------------ what the engine asks */

  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CMovingBrush *)this)->m_strDescription;
    strDescription.PrintF("-><none>");
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // The editor lays a route by dropping markers that chain through their "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\MovingBrushMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // The brush's sectors have the ten fixed forces of the world base.
  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    GetDefaultForce(iForce, vPoint, fsGravity, fsField);
  }

  // The mirror marker in the slot of mirror type 9 to 13, NULL for another type or an empty slot.
  CMirrorMarker *MirrorMarker(INDEX iMirror)
  {
    CEntity *pen = NULL;
    switch (iMirror) {
    case 9: pen = m_penMirror0; break;
    case 10: pen = m_penMirror1; break;
    case 11: pen = m_penMirror2; break;
    case 12: pen = m_penMirror3; break;
    case 13: pen = m_penMirror4; break;
    default: break;
    }
    return IsDerivedFromClass(pen, "Mirror Marker") ? (CMirrorMarker *)pen : NULL;
  }

  // Mirror 0 is none, 1 to 8 plain mirrors, 9 to 13 those of the mirror markers.
  const CTString &GetMirrorName(INDEX iMirror)
  {
    static CTString strNone = "";
    static CTString strNotSet = "Marker not set";
    static CTString astrStandard[8];
    if (iMirror >= 1 && iMirror <= 8) {
      CTString &strName = astrStandard[iMirror - 1];
      if (strName == "") {
        strName.PrintF("std mirror %d", iMirror);
      }
      return strName;
    }
    if (iMirror < 9 || iMirror > 13) {
      return strNone;
    }
    CMirrorMarker *pmm = MirrorMarker(iMirror);
    return pmm != NULL ? pmm->GetMirrorName() : strNotSet;
  }

  BOOL GetMirror(INDEX iMirror, CMirrorParameters &mp)
  {
    if (iMirror >= 1 && iMirror <= 8) {
      mp.mp_ulFlags = 0;
      return TRUE;
    }
    CMirrorMarker *pmm = MirrorMarker(iMirror);
    if (pmm == NULL) {
      return FALSE;
    }
    pmm->GetMirror(mp);
    return TRUE;
  }

  ULONG GetVisTweaks(void)
  {
    return m_ulClassificationBits | m_ulVisibilityBits;
  }

  void Precache(void)
  {
    PrecacheClass(CLASS_DEBRIS);
    PrecacheModel(MODEL_STONE);
    PrecacheTexture(TEXTURE_STONE);
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CMovableBrushEntity::GetUsedMemory();
    slUsedMemory += sizeof(CMovingBrush) - sizeof(CMovableBrushEntity);
    slUsedMemory += (SLONG)(strlen(m_strName) + strlen(m_strDescription));
    return slUsedMemory;
  }

  /*------------------------------------------------------------------ helpers of the route */

  // Alive and, for a brush that minds only players, a player.
  BOOL CanReactOnEntity(CEntity *pen)
  {
    if (pen == NULL || !(pen->GetFlags() & ENF_ALIVE)) {
      return FALSE;
    }
    return !m_bPlayersOnly || IsDerivedFromClass(pen, "Player");
  }

  void MovingOn(void)
  {
    if (!m_bRouteRunning) {
      if (m_bVeryBigBrush) {
        SetCollisionFlags(ECF_VERYBIGBRUSH);
      }
      m_bRouteRunning = TRUE;
    }
  }

  void MovingOff(void)
  {
    if (m_bRouteRunning) {
      if (m_bVeryBigBrush) {
        SetCollisionFlags(ECF_BRUSH);
      }
      m_bRouteRunning = FALSE;
    }
  }

  // One full turn about the banking axis every "Banking rotation speed" seconds.
  ANGLE3D SpinRotation(void)
  {
    return ANGLE3D(0.0f, 0.0f, 360.0f / m_fBankingRotationSpeed);
  }

  void MaybeActivateRotation(void)
  {
    if (m_fBankingRotationSpeed != 0.0f) {
      m_bSpinning = TRUE;
      SetDesiredRotation(SpinRotation());
    } else {
      m_bSpinning = FALSE;
    }
  }

  void DeactivateRotation(void)
  {
    m_bSpinning = FALSE;
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
  }

  // The turn of a leg, or of its reverse: the spin while spinning (which ends when the speed is
  // 0; a leg backing off keeps spinning the same way), the leg's own turn when the brush does not
  // spin.
  void SetLegRotation(FLOAT fFactor)
  {
    SetTurn(1.0f, fFactor);
  }
  // The same with the spin's direction given too: a spinner blocked at rest turns its spin around.
  // A marker may have set the speed to 0 since the spin began: then the spin just ends.
  void SetTurn(FLOAT fSpinFactor, FLOAT fLegFactor)
  {
    if (m_bSpinning) {
      if (m_fBankingRotationSpeed == 0.0f) {
        m_bSpinning = FALSE;
      } else {
        SetDesiredRotation(SpinRotation() * fSpinFactor);
      }
    } else if (m_fBankingRotationSpeed == 0.0f) {
      SetDesiredRotation(m_aLegRotation * fLegFactor);
    }
  }

  // Only an entity derived from the sound holder describes a sound to play.
  void PlayHolderSound(CSoundObject &so, CEntity *penHolder)
  {
    if (!IsDerivedFromClass(penHolder, "SoundHolder")) {
      return;
    }
    CSoundHolder *psh = (CSoundHolder *)penHolder;
    so.Set3DParameters(psh->m_rFallOffRange, psh->m_rHotSpotRange, psh->m_fVolume, 1.0f);
    PlaySound(so, psh->m_fnSound, psh->m_iPlayFlags);
  }

  void PlayStartSound(void)
  {
    PlayHolderSound(m_soStart, m_penSoundStart);
  }

  void PlayStopSound(void)
  {
    PlayHolderSound(m_soStop, m_penSoundStop);
  }

  void PlayFollowSound(void)
  {
    PlayHolderSound(m_soFollow, m_penSoundFollow);
  }

  void StopFollowSound(void)
  {
    m_soFollow.Stop();
  }

  // The other way round, through the larger angle, on an inverse leg.
  void AdjustAngle(ANGLE &a)
  {
    if (m_bLegInverseRotate) {
      if (a > 0.0f) {
        a -= 360.0f;
      } else if (a < 0.0f) {
        a += 360.0f;
      }
    }
  }

  void SetCombinedRotation(FLOAT3D aRotAngle, FLOAT3D aTransAngle)
  {
  }

  // A sound holder of the brush that is none is dropped, with a word to the level's designer.
  void CheckSoundHolder(CEntityPointer &pen, const char *strKind)
  {
    if (pen != NULL && !IsDerivedFromClass(pen, "SoundHolder")) {
      WarningMessage("Only SoundHolder can be selected as %s sound for MovingBrush!", strKind);
      pen = NULL;
    }
  }

  // The current marker configures the next leg and sends its event; FALSE when there is none,
  // it is of another class, or it ends an open chain.
  BOOL LoadMarkerParameters(void)
  {
    if (m_penTarget == NULL) {
      return FALSE;
    }
    if (!IsOfClass(m_penTarget, "Moving Brush Marker")) {
      WarningMessage("Entity '%s' is not of Moving Brush Marker class!", m_penTarget->GetName().str_String);
      return FALSE;
    }
    CMovingBrushMarker &mbm = (CMovingBrushMarker &)*m_penTarget;
    if (mbm.GetTarget() == NULL) {
      return FALSE;
    }
    if (mbm.m_fSpeed > 0.0f) {
      m_fSpeed = mbm.m_fSpeed;
    }
    if (mbm.m_fWaitTime >= 0.0f) {
      m_fWaitTime = mbm.m_fWaitTime;
    }
    m_bLegInverseRotate = mbm.m_bInverseRotate;
    SetBoolFromBoolEType(m_bMoveOnTouch, mbm.m_betMoveOnTouch);
    m_bStopAtMarker = mbm.m_bStopMoving;
    if (mbm.m_fBlockDamage >= 0.0f) {
      m_fBlockDamage = mbm.m_fBlockDamage;
    }
    if (mbm.m_penTouchEventTarget != NULL) {
      m_penTouchEvent = mbm.m_penTouchEventTarget;
      m_eetTouchEvent = mbm.m_eetTouchEvent;
    }
    SendToTarget(mbm.m_penMarkerEventTarget, mbm.m_eetMarkerEvent, NULL);
    if (mbm.m_penSoundStart != NULL) {
      m_penSoundStart = mbm.m_penSoundStart;
    }
    if (mbm.m_penSoundStop != NULL) {
      m_penSoundStop = mbm.m_penSoundStop;
    }
    if (mbm.m_penSoundFollow != NULL) {
      m_penSoundFollow = mbm.m_penSoundFollow;
    }
    m_bIgnoreOrientation = mbm.m_bDontUseMarkerOrientation;
    if (mbm.m_fBankingRotationSpeed >= 0.0f) {
      m_fBankingRotationSpeed = mbm.m_bBankingClockwise ? mbm.m_fBankingRotationSpeed : -mbm.m_fBankingRotationSpeed;
    }
    return TRUE;
  }

  // The seconds a leg takes. Nothing keeps "Speed" above 0, so a leg of 0 seconds or less takes
  // one tick: the brush lands on the marker at once.
  FLOAT LegTime(void)
  {
    return m_fSpeed > 0.0f ? m_fSpeed : _pTimer->TickQuantum;
  }

  // The velocities that carry the brush from where it stands to the current marker in one leg.
  void SetUpLeg(void)
  {
    const FLOAT fTime = LegTime();
    const CPlacement3D &plMarker = m_penTarget->GetPlacement();
    const CPlacement3D &plBrush = GetPlacement();
    const FLOAT3D vDelta = plMarker.pl_vPosition - plBrush.pl_vPosition;
    m_vLegTranslation = vDelta * (1.0f / fTime);
    m_fSignX = SignOf(vDelta(1));
    m_fSignY = SignOf(vDelta(2));
    m_fSignZ = SignOf(vDelta(3));
    ANGLE3D aSigns;
    for (INDEX i = 1; i <= 3; i++) {
      const DOUBLE d = AngleDifference(plBrush.pl_aOrientation(i), plMarker.pl_aOrientation(i), m_bLegInverseRotate);
      m_aLegRotation(i) = (ANGLE)(d / fTime);
      aSigns(i) = SignOf(d);
    }
    m_aSignH = aSigns(1);
    m_aSignP = aSigns(2);
    m_aSignB = aSigns(3);
    m_bLegActive = TRUE;
    SetDesiredTranslation(m_vLegTranslation);
    SetLegRotation(1.0f);
  }

  // The brush steers toward the marker at the leg's velocities, and in the last tick covers only
  // what is left; once there it stops and tells itself so.
  void SteerLeg(void)
  {
    const FLOAT fTick = _pTimer->TickQuantum;
    const CPlacement3D &plMarker = m_penTarget->GetPlacement();
    const CPlacement3D &plBrush = GetPlacement();
    FLOAT3D v = (plMarker.pl_vPosition - plBrush.pl_vPosition) / fTick;
    const FLOAT3D vSigns(m_fSignX, m_fSignY, m_fSignZ);
    for (INDEX i = 1; i <= 3; i++) {
      if (fabs(v(i)) < 0.05f) {
        v(i) = 0.0f;
      } else if ((v(i) - m_vLegTranslation(i)) * vSigns(i) > 0.0f) {
        v(i) = m_vLegTranslation(i);
      }
    }
    // what is left of the turn, in the direction the leg chose: a turn through the larger
    // angle has more than 180 degrees left in its first half
    const ANGLE3D aSigns(m_aSignH, m_aSignP, m_aSignB);
    ANGLE3D w(0.0f, 0.0f, 0.0f);
    for (INDEX i = 1; i <= 3; i++) {
      const DOUBLE d = AngleDifference(plBrush.pl_aOrientation(i), plMarker.pl_aOrientation(i), FALSE);
      if (fabs(d) * (1.0 / fTick) < 0.05 || aSigns(i) == 0.0f) {
        continue;
      }
      const DOUBLE dLeft = fmod(d * aSigns(i) + 360.0, 360.0);
      w(i) = (ANGLE)(dLeft * aSigns(i) / fTick);
      if ((w(i) - m_aLegRotation(i)) * aSigns(i) > 0.0f) {
        w(i) = m_aLegRotation(i);
      }
    }
    const BOOL bPlaced = v == FLOAT3D(0.0f, 0.0f, 0.0f);
    const BOOL bTurned = m_fBankingRotationSpeed != 0.0f || m_bIgnoreOrientation || w == ANGLE3D(0.0f, 0.0f, 0.0f);
    if (bPlaced && bTurned) {
      ForceFullStop();
      m_bLegActive = FALSE;
      SendEvent(EEnd());
      return;
    }
    SetDesiredTranslation(v);
    if (m_bSpinning) {
      SetLegRotation(1.0f);
    } else if (m_fBankingRotationSpeed == 0.0f && !m_bIgnoreOrientation) {
      SetDesiredRotation(w);
    } else {
      SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    }
  }

  void PreMoving(void)
  {
    if (m_bLegActive && m_penTarget != NULL) {
      SteerLeg();
    }
    CMovableBrushEntity::PreMoving();
  }

  /*------------------------------------------------------------------ touch, damage, death */

  void SendTouchEvent(CEntity *penCaused)
  {
    SendToTarget(m_penTouchEvent, m_eetTouchEvent, penCaused);
  }

  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (m_bMoveOnDamage) {
      SendEvent(EHit());
      return;
    }
    if (penInflictor != NULL && m_tdeSendEventOnDamage != TDE_TOUCHONLY && CanReactOnEntity(penInflictor)) {
      SendTouchEvent(penInflictor);
    }
    if (m_fHealth < 0.0f) {
      return;
    }
    if (m_bBlowupByBull) {
      // a charging bull breaks the brush and dies of it
      if (dmtType == DMT_IMPACT && IsOfClass(penInflictor, "Werebull")) {
        CMovableBrushEntity::ReceiveDamage(penInflictor, dmtType, m_fHealth * 2.0f, vHitPoint, vDirection);
        ((CLiveEntity *)penInflictor)->en_fHealth = 0.0f;
        InflictDirectDamage(penInflictor, this, DMT_IMPACT, 1.0f, GetPlacement().pl_vPosition, FLOAT3D(0.0f, 1.0f, 0.0f));
      }
      return;
    }
    if (m_bBlowupByDamager) {
      if (dmtType == DMT_DAMAGER) {
        CMovableBrushEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
      }
      return;
    }
    if (dmtType == DMT_EXPLOSION || dmtType == DMT_PROJECTILE || dmtType == DMT_CANNONBALL) {
      CMovableBrushEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    }
  }

  void OnTouch(const ETouch &eTouch)
  {
    CEntity *penOther = eTouch.penOther;
    const FLOAT3D vNormal = (const FLOAT3D &)eTouch.plCollision;
    if (m_fTouchDamage != 0.0f) {
      InflictDirectDamage(penOther, this, DMT_SPIKESTAB, m_fTouchDamage, penOther->GetPlacement().pl_vPosition, vNormal);
    }
    if (m_tdeSendEventOnDamage != TDE_DAMAGEONLY && CanReactOnEntity(penOther)) {
      SendTouchEvent(NULL);
    }
  }

  // A touch that starts the route.
  BOOL TouchStartsRoute(CEntity *penOther)
  {
    return !m_bRouteRunning && m_bMoveOnTouch && CanReactOnEntity(penOther) && m_bMarkerValid;
  }

  // A charging bull that runs into the brush harder than its health.
  void CheckBullCharge(const ETouch &eTouch)
  {
    CEntity *penOther = eTouch.penOther;
    if (!m_bBlowupByBull || !IsOfClass(penOther, "Werebull")) {
      return;
    }
    const FLOAT3D vNormal = (const FLOAT3D &)eTouch.plCollision;
    const FLOAT fInto = -(vNormal % ((CMovableEntity *)penOther)->en_vCurrentTranslation);
    if (fInto > m_fHealth) {
      ReceiveDamage(penOther, DMT_IMPACT, m_fHealth * 2.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f));
    }
  }

  // Brush damage to what blocks the brush.
  void DamageBlocker(const EBlock &eBlock)
  {
    InflictDirectDamage(eBlock.penOther, this, DMT_BRUSH, m_fBlockDamage, FLOAT3D(0.0f, 0.0f, 0.0f),
                        (const FLOAT3D &)eBlock.plCollision);
  }

  // The stone pieces of a destroyed brush, spread through its box.
  void SpawnDebris(void)
  {
    if (m_ctDebrises < 1) {
      return;
    }
    const INDEX ctDebrises = Debris_Count(this, "Debris count", m_ctDebrises);
    FLOATaabbox3D box;
    GetSize(box);
    // a brush without sectors has no volume
    const FLOAT3D vSize = box.IsEmpty() ? FLOAT3D(0.0f, 0.0f, 0.0f) : box.Size();
    const FLOAT fPieceSize = (FLOAT)pow((DOUBLE)vSize(1) * vSize(2) * vSize(3) / ctDebrises, 1.0 / 3.0) * m_fCubeFactor;
    Debris_Begin(EIBT_ROCK, 0, 0, fPieceSize, FLOAT3D(1.0f, 2.0f, 3.0f), FLOAT3D(0.0f, 0.0f, 0.0f),
                 1.0f + 0.5f * m_fDebrisBlowPower, m_fDebrisBlowPower, m_colDebrises);
    for (INDEX iDebris = 0; iDebris < ctDebrises; iDebris++) {
      const INDEX iAnim = IRnd() & 3;
      const FLOAT fR1 = FRnd();
      const FLOAT fR2 = FRnd();
      const FLOAT fR3 = FRnd();
      Debris_Spawn(this, this, MODEL_STONE, TEXTURE_STONE, 0, 0, 0, iAnim, 1.0f,
                   FLOAT3D(0.1f + 0.8f * fR1, 0.1f + 0.8f * fR2, 0.1f + 0.8f * fR3));
    }
  }

  // Bursts, tells its children and its target, and is gone: hidden, immaterial, its settings
  // back to their defaults.
  void BlowUp(CEntity *penInflictor)
  {
    SpawnDebris();
    SendToChildren(this, EBrushDestroyed());
    SendToTarget(m_penBlowupEvent, m_eetBlowupEvent, penInflictor);
    m_tdeSendEventOnDamage = TDE_TOUCHONLY;
    m_fHealth = -1.0f;
    m_bMoveOnDamage = FALSE;
    ForceFullStop();
    SetDefaultProperties();
    NotifyCollisionChanged();
    SetFlags(GetFlags() | ENF_HIDDEN);
    SetCollisionFlags(0);
    SendToChildren(this, ERangeModelDestruction());
  }

  // The first marker of the chain that stops the brush, or the 50th; NULL when the chain breaks.
  CEntity *StopMarker(void)
  {
    CEntity *pen = m_penTarget;
    INDEX ctSteps = 0;
    while (IsOfClass(pen, "Moving Brush Marker") && ctSteps < 50 && !((CMovingBrushMarker *)pen)->m_bStopMoving) {
      CEntity *penNext = pen->GetTarget();
      if (!IsOfClass(penNext, "Moving Brush Marker")) {
        break;
      }
      pen = penNext;
      ctSteps++;
    }
    if (!IsOfClass(pen, "Moving Brush Marker") || ctSteps > 49) {
      return NULL;
    }
    return pen;
  }

procedures:
  // One leg: the brush travels to its current marker.
  MoveToMarker() {
    SetUpLeg();
    wait() {
      on (EBegin) : { resume; }
      on (EStop) : {
        SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
        if (m_fBankingRotationSpeed == 0.0f) {
          SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
        }
        m_bHaltedByStop = TRUE;
        m_bStopAtMarker = TRUE;
        m_bLegActive = FALSE;
        return EEnd();
      }
      on (EBlock eBlock) : {
        DamageBlocker(eBlock);
        if (m_ebaAction == BA_SKIPMARKER) {
          ForceFullStop();
          m_bLegActive = FALSE;
          m_bSkipMarker = TRUE;
          return EEnd();
        } else if (m_ebaAction == BA_BOUNCE) {
          SetDesiredTranslation(-m_vLegTranslation);
          SetLegRotation(-1.0f);
          call BounceObstructed();
        }
        resume;
      }
    }
  }

  // Backs off for a moment, then heads on.
  BounceObstructed() {
    wait(0.2f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }
    SetDesiredTranslation(m_vLegTranslation);
    SetLegRotation(1.0f);
    return;
  }

  // The route: leg after leg from marker to marker, until a marker stops it, the chain ends or
  // an EStop halts it.
  MoveBrush() {
    if (m_penTarget == NULL) {
      MovingOff();
      return;
    }
    MovingOn();
    while (TRUE) {
      // an interrupted leg is repeated; otherwise the next marker
      if (m_bHaltedByStop) {
        m_bHaltedByStop = FALSE;
      } else {
        m_penTarget = m_penTarget->GetTarget();
      }
      if (m_penTarget == NULL) {
        MovingOff();
        return;
      }

      // a marker given up heads on at once
      if (m_bSkipMarker) {
        m_bSkipMarker = FALSE;
      } else {
        if (m_fWaitTime > 0.0f) {
          wait(m_fWaitTime) {
            on (EBegin) : { resume; }
            on (EStop) : {
              SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
              if (m_fBankingRotationSpeed == 0.0f) {
                SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
              }
              m_bHaltedByStop = TRUE;
              m_bStopAtMarker = TRUE;
              m_bLegActive = FALSE;
              resume;
            }
            on (ETimer) : { stop; }
          }
        }
      }

      if (!m_bHaltedByStop) {
        MaybeActivateRotation();
        PlayStartSound();
        PlayFollowSound();
        wait() {
          on (EBegin) : { call MoveToMarker(); }
          on (EEnd) : { stop; }
        }
        StopFollowSound();
        PlayStopSound();
      }

      // the marker reached configures the next leg
      if (!m_bHaltedByStop) {
        m_bMarkerValid = LoadMarkerParameters();
      }
      if (m_bSkipMarker) {
        m_bStopAtMarker = FALSE;
      }
      if (m_bStopAtMarker || !m_bMarkerValid || m_bHaltedByStop) {
        MovingOff();
        return;
      }
    }
  }

  // Straight to the marker where the route would stop, silenced; "Target" stays as it is.
  TeleportToStopMarker() {
    MovingOn();
    CEntity *penStop = StopMarker();
    if (penStop != NULL) {
      const CPlacement3D pl = penStop->GetPlacement();
      SetPlacement(pl);
      en_plLastPlacement = pl;
      ForceFullStop();
      m_soStart.Stop();
      m_soStop.Stop();
      m_soFollow.Stop();
    }
    m_bLegActive = FALSE;
    MovingOff();
    return;
  }

  Main() {
    InitAsBrush();
    SetPhysicsFlags(EPF_BLOCKREACT_PUSH | EPF_ISMOVABLE | EPF_INSTANTSPEED | EPF_ABSOLUTEDESIREDTRANSLATION |
                    EPF_MOVESINONEPIECE);
    SetCollisionFlags(ECF_BRUSH);
    en_fHealth = m_fHealth;
    if (m_bZoning) {
      SetFlags(GetFlags() | ENF_ZONING);
    } else {
      SetFlags(GetFlags() & ~ENF_ZONING);
    }
    CheckSoundHolder(m_penSoundFollow, "Follow");
    CheckSoundHolder(m_penSoundStart, "Start");
    CheckSoundHolder(m_penSoundStop, "Stop");
    if (m_bDynamicShadows) {
      SetFlags(GetFlags() | ENF_CASTSSHADOWS);
    } else {
      SetFlags(GetFlags() & ~ENF_CASTSSHADOWS);
    }
    ForceFullStop();
    autowait(0.1f);
    m_bMarkerValid = LoadMarkerParameters();

    wait() {
      on (EBegin) : {
        if (m_bAutoStart) {
          MaybeActivateRotation();
          if (!m_bRouteRunning && m_bMarkerValid) {
            call MoveBrush();
          }
        }
        resume;
      }
      on (EStart) : {
        if (!m_bRouteRunning && m_bMarkerValid) {
          call MoveBrush();
        }
        resume;
      }
      on (ETrigger) : {
        if (!m_bRouteRunning && m_bMarkerValid) {
          call MoveBrush();
        }
        resume;
      }
      on (EStop) : { resume; }
      on (EActivate) : {
        if (!m_bSpinning) {
          MaybeActivateRotation();
        }
        resume;
      }
      on (EDeactivate) : {
        DeactivateRotation();
        resume;
      }
      on (ETeleportMovingBrush) : { call TeleportToStopMarker(); }
      on (EHit) : {
        if (!m_bRouteRunning) {
          MaybeActivateRotation();
          call MoveBrush();
        }
        resume;
      }
      on (ETouch eTouch) : {
        OnTouch(eTouch);
        if (TouchStartsRoute(eTouch.penOther)) {
          MaybeActivateRotation();
          call MoveBrush();
        }
        CheckBullCharge(eTouch);
        resume;
      }
      on (EBlock eBlock) : {
        DamageBlocker(eBlock);
        if (m_ebaAction == BA_BOUNCE) {
          SetDesiredTranslation(-m_vLegTranslation);
          SetTurn(-1.0f, -1.0f);
          call BounceObstructed();
        }
        resume;
      }
      on (EDeath eDeath) : {
        BlowUp(eDeath.eLastDamage.penInflictor);
        UnsetTimer();
        stop;
      }
    }
    return;
  }
};
