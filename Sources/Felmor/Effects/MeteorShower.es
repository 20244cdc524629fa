615
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>

%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/Weapons/Projectile";
uses "Felmor/Effects/Particles/Particles";

// While started, a chance of a meteor every tick, set by the density: each from a random point
// of the ring between the safe area and the area around it, launched along the shoot angle.
class CMeteorShower : CRationalEntity {
name "MeteorShower";
thumbnail "Thumbnails\\Eruptor.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "Meteor Shower",              // 0x26701
 10 ANGLE3D m_aShootDir "Shoot Angle" 'S' = ANGLE3D(0, 0, 0),     // 0x2670A
 11 INDEX m_iDensity "Density (1-100)" 'D' = 10,                  // 0x2670B
 15 FLOAT m_fMinStretch "Min. Stretch" = 1.0f,                    // 0x2670F
 16 FLOAT m_fMaxStretch "Max. Stretch" = 1.1f,                    // 0x26710
 19 RANGE m_fSafeArea "Safe Area" = 10.0f,                        // 0x26713
 20 RANGE m_fArea "Area" = 50.0f,                                 // 0x26714
 30 FLOAT m_fSpeed "Speed" 'P' = 300.0f,                          // 0x2671E
 40 FLOAT m_fLaunchDistance "Launch distance" 'L' = 500.0f,       // 0x26728

components:
  1 model   MODEL_MARKER      "ModelsMP\\Editor\\EffectMarker.mdl",
  2 texture TEXTURE_MARKER    "ModelsMP\\Editor\\EffectMarker.tex",
  5 class   CLASS_PROJECTILE  "Classes\\Projectile.ecl",

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_PROJECTILE, PT_METEOR);
  }

  void SpawnProjectile(const CPlacement3D &pl)
  {
    CEntity *penProjectile = CreateEntity(pl, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_METEOR;
    eLaunch.fSpeed = m_fSpeed;
    eLaunch.fStretch = LerpWithEnds(m_fMinStretch, m_fMaxStretch, FRnd());
    penProjectile->Initialize(eLaunch);
  }

  // One chance of a meteor, as the density says.
  void MaybeShootMeteor(void)
  {
    if ((INDEX)(IRnd() % 100) > m_iDensity) {
      return;
    }
    const FLOAT fRadius = LerpWithEnds(m_fSafeArea, m_fArea, FRnd());
    const FLOAT fAngle = FRnd() * 360.0f;
    const FLOAT3D vTarget = GetPlacement().pl_vPosition +
                            FLOAT3D(fRadius * Cos(fAngle), 0.05f, fRadius * Sin(fAngle));
    FLOAT3D vDirection;
    AnglesToDirectionVector(m_aShootDir, vDirection);
    vDirection.SafeNormalize();
    SpawnProjectile(CPlacement3D(vTarget - vDirection * m_fLaunchDistance, m_aShootDir));
  }

procedures:
  Main() {
    if (m_fMinStretch > m_fMaxStretch) {
      m_fMinStretch = m_fMaxStretch;
    }
    if (m_fSafeArea > m_fArea) {
      m_fSafeArea = m_fArea;
    }
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    autowait(CTimer::TickQuantum);
    jump Inactive();
  }

  Inactive() {
    wait() {
      on (EBegin) : { resume; }
      on (EEnvironmentStart) : { jump Active(); }
    }
  }

  Active() {
    while (TRUE) {
      wait(CTimer::TickQuantum) {
        on (EBegin) : { resume; }
        on (ETimer) : {
          MaybeShootMeteor();
          stop;
        }
        on (EEnvironmentStop) : { jump Inactive(); }
      }
    }
  }
};
