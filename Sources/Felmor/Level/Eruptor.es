213
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>

#include <cmath>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/Level/ModelHolder2";
uses "Felmor/Weapons/Projectile";

%{
// Between 0.01 and 100 by size, with its sign.
static void ClampStretch(FLOAT &f)
{
  if (std::fabs(f) < 0.01f) {
    f = 0.01f;
  } else if (std::fabs(f) > 100.0f) {
    f = 100.0f * Sgn(f);
  }
}
%}

// A vent that throws projectiles: at random into a cone in front of it while the environment
// has it on, and one at whoever triggers it, straight or in an arc that leads a moving target.
class CEruptor : CModelHolder2 {
name "Eruptor";
thumbnail "Thumbnails\\Eruptor.tbn";

properties:
 10 FLOAT m_fStretchAllEr "Er StretchAll" COLOR(0x7F0000FF) = 1.0f,   // 0xD50A
 11 FLOAT m_fStretchXEr "Er StretchX" COLOR(0x7F0000FF) = 1.0f,
 12 FLOAT m_fStretchYEr "Er StretchY" COLOR(0x7F0000FF) = 1.0f,
 13 FLOAT m_fStretchZEr "Er StretchZ" COLOR(0x7F0000FF) = 1.0f,
 15 BOOL m_bRandomStretch "Er Stretch Random" COLOR(0x7F0000FF) = FALSE,
 16 FLOAT m_fStretchHeight "Er Stretch Height (Y%)" COLOR(0x7F0000FF) = 0.2f,
 17 FLOAT m_fStretchWidth "Er Stretch Width (X%)" COLOR(0x7F0000FF) = 0.2f,
 18 FLOAT m_fStretchDepth "Er Stretch Depth (Z%)" COLOR(0x7F0000FF) = 0.2f,
 20 FLOAT m_fAngle "Er Angle" 'Q' COLOR(0x7F0000FF) = 45.0f,
 21 FLOAT m_fMaxSpeed "Er Speed max" 'V' COLOR(0x7F0000FF) = 20.0f,
 22 FLOAT m_fMinSpeed "Er Speed min" 'B' COLOR(0x7F0000FF) = 10.0f,
 23 FLOAT m_fTime "Er Spawn time" 'F' COLOR(0x7F0000FF) = 1.0f,
 24 FLOAT m_fRandomWait "Er Random wait" 'G' COLOR(0x7F0000FF) = 0.0f,
 25 enum ProjectileType m_ptType "Er Type" 'T' COLOR(0x7F0000FF) = PT_LAVA_COMET,
 26 BOOL m_bShootInArc "Er Shoot In Arc" 'S' COLOR(0x7F0000FF) = TRUE,
 27 FLOAT m_fProjectileStretch "Er projectile stretch" COLOR(0x7F0000FF) = 1.0f,

components:
  1 class CLASS_PROJECTILE "Classes\\Projectile.ecl",

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_PROJECTILE, m_ptType);
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  void SpawnProjectile(const CPlacement3D &pl, FLOAT fSpeed)
  {
    CEntity *penProjectile = CreateEntity(pl, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = m_ptType;
    eLaunch.fSpeed = fSpeed;
    eLaunch.fStretch = m_fProjectileStretch;
    penProjectile->Initialize(eLaunch);
    if (penProjectile->GetFlags() & ENF_DELETED) {
      return;
    }
    FLOAT fX = 1.0f, fY = 1.0f, fZ = 1.0f;
    if (m_bRandomStretch) {
      fX = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchWidth;
      fY = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchHeight;
      fZ = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchDepth;
    }
    CModelObject *pmo = penProjectile->en_pmoModelObject;
    pmo->mo_Stretch(1) *= m_fStretchXEr * m_fStretchAllEr * fX;
    pmo->mo_Stretch(2) *= m_fStretchYEr * m_fStretchAllEr * fY;
    pmo->mo_Stretch(3) *= m_fStretchZEr * m_fStretchAllEr * fZ;
    penProjectile->ModelChangeNotify();
  }

  // The heading and speed of a shot at pitch fLaunchPitch that meets the target where it will
  // be. FALSE when no such shot exists: the target too high for the pitch, or without gravity.
  BOOL CalculateAngularLaunchParams(CMovableEntity *penTarget, FLOAT3D vShooting, FLOAT3D vTarget,
                                    FLOAT3D vTargetSpeed, FLOAT fLaunchPitch, FLOAT &fHeading, FLOAT &fSpeed)
  {
    const FLOAT3D vGravity = penTarget->en_vGravityDir;
    const FLOAT fGravity = penTarget->en_fGravityAcceleration;
    const FLOAT fTanPitch = std::tan(ToRadians(fLaunchPitch));
    FLOAT3D vNow = vTarget;
    FLOAT tmPrev = 0.0f, fH = 0.0f, tm0 = 0.0f;
    if (fGravity == 0.0f) {
      return FALSE;
    }
    for (INDEX iPass = 0; iPass < 10; iPass++) {
      const FLOAT3D vD = vNow - vShooting;
      const FLOAT3D vDv = vGravity * (vD % vGravity);
      const FLOAT3D vDh = vD - vDv;
      fH = vDh.Length();
      const FLOAT fV = vDv.Length();
      tm0 = std::sqrt(std::max(0.0f, (fH * fTanPitch - fV) / fGravity));
      const FLOAT tm = 1.4142135f * tm0;
      vNow = vTarget + vTargetSpeed * tm;
      if (std::fabs(tm - tmPrev) <= 0.05f) {
        break;
      }
      tmPrev = tm;
    }
    const FLOAT fCos = std::cos(ToRadians(fLaunchPitch));
    if (tm0 == 0.0f) {
      return FALSE;
    }
    fSpeed = (fH * 0.707108f) / (tm0 * fCos);
    ANGLE3D aDir;
    DirectionVectorToAngles((vNow - vShooting).SafeNormalize(), aDir);
    fHeading = aDir(1);
    return TRUE;
  }

  // One shot at the entity that triggered it, when it moves and stands inside the cone.
  void SpawnShoot(CEntity *penTarget)
  {
    if (penTarget == NULL || !(penTarget->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      return;
    }
    CPlacement3D pl = GetPlacement();
    FLOAT fSpeed = m_fMinSpeed + FRnd() * (m_fMaxSpeed - m_fMinSpeed);
    const FLOAT3D vTarget = penTarget->GetPlacement().pl_vPosition;
    if (m_bShootInArc) {
      CMovableEntity *penMovable = (CMovableEntity *)penTarget;
      FLOAT fHeading;
      if (!CalculateAngularLaunchParams(penMovable, pl.pl_vPosition, vTarget, penMovable->en_vCurrentTranslation,
                                        pl.pl_aOrientation(2), fHeading, fSpeed)) {
        return;
      }
      const FLOAT fDiff = std::fmod(std::fmod(pl.pl_aOrientation(1) - fHeading + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f;
      if (std::fabs(fDiff) > m_fAngle) {
        return;
      }
      pl.pl_aOrientation(1) = fHeading;
    } else {
      const FLOAT3D vDir = (vTarget - pl.pl_vPosition).SafeNormalize();
      FLOAT3D vFront;
      AnglesToDirectionVector(pl.pl_aOrientation, vFront);
      if (std::cos(ToRadians(m_fAngle)) > std::fabs(vDir % vFront)) {
        return;
      }
      DirectionVectorToAngles(vDir, pl.pl_aOrientation);
      pl.pl_aOrientation(3) = 0.0f;
    }
    SpawnProjectile(pl, fSpeed);
  }

procedures:
  Active() {
    wait() {
      on (EBegin) : { call AutoSpawns(); }
      on (EEnvironmentStop) : { jump Inactive(); }
    }
  }

  Inactive() {
    wait() {
      on (EBegin) : { resume; }
      on (EEnvironmentStart) : { jump Active(); }
    }
  }

  AutoSpawns() {
    while (TRUE) {
      wait(m_fTime) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
      }
      // one shot at random into the cone
      const FLOAT fSpeed = m_fMinSpeed + FRnd() * (m_fMaxSpeed - m_fMinSpeed);
      const FLOAT fHeading = (2.0f * FRnd() - 1.0f) * m_fAngle;
      const FLOAT fPitch = (2.0f * FRnd() - 1.0f) * m_fAngle;
      CPlacement3D pl(FLOAT3D(0, 0, 0), ANGLE3D(fHeading, fPitch, 0));
      pl.RelativeToAbsolute(GetPlacement());
      SpawnProjectile(pl, fSpeed);
      if (m_fRandomWait > 0.0f) {
        wait(m_fRandomWait) {
          on (EBegin) : { resume; }
          on (ETimer) : { stop; }
        }
      }
    }
  }

  MainLoop() {
    wait() {
      on (EBegin) : { call Inactive(); }
      on (ETrigger eTrigger) : {
        SpawnShoot(eTrigger.penCaused);
        resume;
      }
      otherwise () : { resume; }
    }
  }

  Main() {
    InitModelHolder();
    // the values into their ranges, written back
    if (m_fTime <= 0.0f) {
      m_fTime = 0.05f;
    }
    if (m_fMaxSpeed < m_fMinSpeed) {
      m_fMaxSpeed = m_fMinSpeed;
    }
    if (m_fAngle < 0.0f) {
      m_fAngle = 0.0f;
    }
    ClampStretch(m_fStretchXEr);
    ClampStretch(m_fStretchYEr);
    ClampStretch(m_fStretchZEr);
    m_fStretchAllEr = Clamp(m_fStretchAllEr, 0.01f, 100.0f);
    m_fStretchHeight = Clamp(m_fStretchHeight, 0.0f, 1.0f);
    m_fStretchWidth = Clamp(m_fStretchWidth, 0.0f, 1.0f);
    m_fStretchDepth = Clamp(m_fStretchDepth, 0.0f, 1.0f);
    jump MainLoop();
  }
};
