511
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Physics/Movable.h>

#include <cmath>
%}

uses "Engine/Light/LightSource";
uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";

// Fires a devil projectile from the launcher at the target.
event EDevilProjectile {   // 0x1FF0000
  CEntityPointer penLauncher,
  CEntityPointer penTarget,
};

%{
#define DEVIL_PROJECTILE_PHYSICS 0xA0000204UL
#define DEVIL_PROJECTILE_COLLISION 0x00238C04UL
#define DEVIL_PROJECTILE_SPEED 30.0f
#define DEVIL_PROJECTILE_STEP 0.1f         // seconds between two re-aims
#define DEVIL_PROJECTILE_FLIGHT 15.0f      // longest flight in seconds
#define DEVIL_PROJECTILE_DAMAGE 15.0f
#define DEVIL_PROJECTILE_TURN 200.0f       // degrees per second at most
#define DEVIL_PROJECTILE_FINE_AIM 20.0f    // within this heading error it turns in one step
#define DEVIL_PROJECTILE_AIM_HEIGHT 2.0f   // the aim point above the target, along its own up axis
#define DEVIL_PROJECTILE_MIN_LENGTH 1e-6f  // shorter vectors have no direction
%}

// A slow, glowing, guided missile: it homes on its target ten times a second for at most 15 s and
// hurts the first thing it passes through, then vanishes. Without a target it flies straight on.
class CDevilProjectile : CMovableModelEntity {
name "Devil projectile";
thumbnail "";

properties:
  1 CEntityPointer m_penLauncher,                          // 0x1FF01: inflicts its damage
  2 CEntityPointer m_penTarget,                            // 0x1FF02
 10 FLOAT m_tmIgnoreLauncher = 0.0f,                       // 0x1FF0A
 11 FLOAT m_tmLaunched = 0.0f,                             // 0x1FF0B
 12 FLOAT3D m_vDesiredDirection = FLOAT3D(0.0f, 0.0f, 0.0f),  // 0x1FF0C
 13 BOOL m_bFly = FALSE,                                   // 0x1FF0D
 20 CSoundObject m_soSound,                                // 0x1FF14: nothing plays on it
  {
    CLightSource m_lsLightSource;   // not saved: built again when the projectile is read
  }

components:
  1 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",
  2 class   CLASS_LIGHT         "Classes\\Light.ecl",
 10 model   MODEL_FLARE         "Models\\Enemies\\Devil\\Flare.mdl",
 11 texture TEXTURE_FLARE       "Models\\Enemies\\Devil\\12.tex",

functions:
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    SetupLightSource();
  }

  CLightSource *GetLightSource(void)
  {
    if (IsPredictor()) {
      return NULL;
    }
    return &m_lsLightSource;
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 0.0f;
    lsNew.ls_rFallOff = 5.0f;
    lsNew.ls_colColor = 0x00808000;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = NULL;
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  // The inflictor: the launcher, or the projectile itself without one.
  CEntity *Inflictor(void)
  {
    CEntity *pen = m_penLauncher;
    return pen != NULL ? pen : (CEntity *)this;
  }

  // Two units above the target's origin, along its own up axis.
  FLOAT3D AimPoint(void)
  {
    CEntity *penTarget = m_penTarget;
    const FLOATmatrix3D &m = penTarget->GetRotationMatrix();
    return penTarget->GetPlacement().pl_vPosition + FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * DEVIL_PROJECTILE_AIM_HEIGHT;
  }

  // The unit vector to the aim point; at the aim point the last one stays.
  void CalcAngleFromPosition(void)
  {
    const FLOAT3D vToAim = AimPoint() - GetPlacement().pl_vPosition;
    const FLOAT fLength = vToAim.Length();
    if (fLength >= DEVIL_PROJECTILE_MIN_LENGTH) {
      m_vDesiredDirection = vToAim / fLength;
    }
  }

  // The heading speed for a heading error: all of a small error within one step, else the
  // fastest turn its way.
  FLOAT CalcHeadingRotation(FLOAT aHeadingError)
  {
    const FLOAT aWrapped = fmodf(fmodf(aHeadingError + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f;
    if (aWrapped < -DEVIL_PROJECTILE_FINE_AIM) {
      return -DEVIL_PROJECTILE_TURN;
    }
    if (aWrapped > DEVIL_PROJECTILE_FINE_AIM) {
      return DEVIL_PROJECTILE_TURN;
    }
    return aWrapped / DEVIL_PROJECTILE_STEP;
  }

  // Turns its vertical plane toward the aim point and moves within that plane toward it; with
  // the aim point on its own side axis it goes straight ahead.
  void FlyInDirection(void)
  {
    SetDesiredRotation(ANGLE3D(CalcHeadingRotation(GetRelativeHeading(m_vDesiredDirection)), 0.0f, 0.0f));
    const FLOAT3D vToAim = AimPoint() - GetPlacement().pl_vPosition;
    const FLOATmatrix3D &m = GetRotationMatrix();
    const FLOAT fY = vToAim % FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
    const FLOAT fZ = vToAim % FLOAT3D(m(1, 3), m(2, 3), m(3, 3));
    const FLOAT fYZ = std::sqrt(fY * fY + fZ * fZ);
    if (fYZ < DEVIL_PROJECTILE_MIN_LENGTH) {
      SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -DEVIL_PROJECTILE_SPEED));
      return;
    }
    SetDesiredTranslation(FLOAT3D(0.0f, DEVIL_PROJECTILE_SPEED * fY / fYZ, DEVIL_PROJECTILE_SPEED * fZ / fYZ));
  }

  // One re-aim: at the target when there is one, straight on without.
  void Steer(void)
  {
    if (m_penTarget == NULL) {
      SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
      SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, -DEVIL_PROJECTILE_SPEED));
      return;
    }
    CalcAngleFromPosition();
    FlyInDirection();
  }

  void ProjectileTouch(CEntity *penHit)
  {
    FLOAT3D vDirection;
    AnglesToDirectionVector(GetPlacement().pl_aOrientation, vDirection);
    InflictDirectDamage(penHit, Inflictor(), DMT_PROJECTILE, DEVIL_PROJECTILE_DAMAGE, GetPlacement().pl_vPosition,
                        vDirection);
  }

  /* movers the flight does not use */

  void FlyToPosition(const FLOAT3D &vPosition)
  {
    const FLOAT3D vTo = vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vTo.Length();
    if (fLength >= DEVIL_PROJECTILE_MIN_LENGTH) {
      m_vDesiredDirection = vTo / fLength;
    }
    FlyInDirection();
  }

  void RotateToPosition(const FLOAT3D &vPosition)
  {
    const FLOAT3D vTo = vPosition - GetPlacement().pl_vPosition;
    const FLOAT fLength = vTo.Length();
    if (fLength < DEVIL_PROJECTILE_MIN_LENGTH) {
      return;
    }
    SetDesiredRotation(ANGLE3D(CalcHeadingRotation(GetRelativeHeading(vTo / fLength)), 0.0f, 0.0f));
  }

  void RotateToAngle(ANGLE aHeading)
  {
    SetDesiredRotation(ANGLE3D(CalcHeadingRotation(aHeading - GetPlacement().pl_aOrientation(1)), 0.0f, 0.0f));
  }

  void StopMoving(void)
  {
    StopRotating();
    StopTranslating();
  }

  void StopRotating(void)
  {
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
  }

  void StopTranslating(void)
  {
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

procedures:
  Fly() {   // 0x1FF0001
    m_bFly = TRUE;
    while (m_bFly && _pTimer->CurrentTick() < m_tmLaunched + DEVIL_PROJECTILE_FLIGHT) {
      wait(DEVIL_PROJECTILE_STEP) {
        on (EBegin) : {
          Steer();
          resume;
        }
        on (ETimer) : { stop; }
        on (ETouch) : {
          // after touching anything it may hit its launcher at once
          m_tmIgnoreLauncher = 0.0f;
          resume;
        }
        on (EPass ePass) : {
          CEntity *penPassed = ePass.penOther;
          const BOOL bSpareLauncher = penPassed == m_penLauncher && !(_pTimer->CurrentTick() > m_tmIgnoreLauncher);
          if (bSpareLauncher || IsOfClass(penPassed, "Twister")) {
            resume;
          }
          ProjectileTouch(penPassed);
          m_bFly = FALSE;
          stop;
        }
      }
    }
    return EEnd();
  }

  Main(EDevilProjectile edp) {
    // 1.
    m_penLauncher = edp.penLauncher;
    m_penTarget = edp.penTarget;
    // 2.
    InitAsModel();
    SetPhysicsFlags(DEVIL_PROJECTILE_PHYSICS);
    SetCollisionFlags(DEVIL_PROJECTILE_COLLISION);
    SetModel(MODEL_FLARE);
    SetModelMainTexture(TEXTURE_FLARE);
    SetupLightSource();
    // 3.
    m_tmIgnoreLauncher = _pTimer->CurrentTick() + 1.0f;
    m_tmLaunched = _pTimer->CurrentTick();
    // 4.
    wait() {
      on (EBegin) : { call Fly(); }
      on (EEnd) : { stop; }
    }
    Destroy();
    return;
  }
};
