345
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>

#include <algorithm>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/ModelHolder2";
uses "Felmor/Level/ModelDestruction";
uses "Felmor/Level/SoundHolder";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Effects/CannonBall";
uses "Felmor/Weapons/Projectile";

enum FireType {
  0 FIT_WOODEN_DART "Wooden dart",
  1 FIT_FIRE "Fire",
  2 FIT_NONE "-none-",
  3 FIT_IRONBALL "Ironball",
  4 FIT_FIREBALL "Fireball",
};

%{
// The shortest wait of a pass of continuous firing: a period of 0 with animations of no length
// would otherwise fire without end inside one tick.
#define SHOOTER_MIN_PERIOD 0.05f
// Flames of a burst are launched this far in front of the muzzle, one per this many seconds.
#define SHOOTER_FLAME_OFFSET 0.1f
#define SHOOTER_FLAME_PERIOD 0.05f
// At most one spray per this many ticks.
#define SHOOTER_SPRAY_TICKS 8
%}

// A wall trap on a placed model: triggered, it plays its pre-fire animation, fires one dart,
// fireball, iron ball or burst of flame along its own orientation, and plays its post-fire
// animation; activated, it does so again and again until deactivated. Class id 345 is also the
// cannon turrets', so its state ids are theirs too.
class CShooter : CModelHolder2 {
name "Shooter";
thumbnail "Thumbnails\\Shooter.tbn";

properties:
  2 FLOAT m_fShootingPeriod "Shooting Period" COLOR(0x7F0000FF) = 1.0f,                    // 0x15902
  5 enum FireType m_ftType "Type" 'Y' COLOR(0x7F0000FF) = FIT_WOODEN_DART,                  // 0x15905
  7 FLOAT m_fHealth "Health" COLOR(0x7F0000FF) = 0.0f,                                     // 0x15907: 0 or less: cannot be hurt
  8 FLOAT m_fCannonBallSize "Cannon/fire ball size" COLOR(0x7F0000FF) = 1.0f,              // 0x15908
  9 FLOAT m_fCannonBallPower "Cannon/fire ball power" COLOR(0x7F0000FF) = 10.0f,           // 0x15909: launch speed - 10
 10 ANIMATION m_iModelPreFireAnimation "Model pre-fire animation" COLOR(0x7F0000FF) = 0,    // 0x1590A
 11 ANIMATION m_iTexturePreFireAnimation "Texture pre-fire animation" COLOR(0x7F0000FF) = 0,
 12 ANIMATION m_iModelPostFireAnimation "Model post-fire animation" COLOR(0x7F0000FF) = 0,
 13 ANIMATION m_iTexturePostFireAnimation "Texture post-fire animation" COLOR(0x7F0000FF) = 0,
 14 FLOAT m_fFlameBurstDuration "Flame burst duration" COLOR(0x7F0000FF) = 1.0f,           // 0x1590E
 15 FLOAT m_fRndBeginWait "Random begin wait time" COLOR(0x7F0000FF) = 0.0f,               // 0x1590F
 20 CEntityPointer m_penSoundLaunch "Sound launch" COLOR(0x7F0000FF),                      // 0x15914: a sound holder
 21 CSoundObject m_soLaunch,                                                               // 0x15915
 30 CEntityPointer m_penLastFlame,                                                         // 0x1591E: of the current burst
 50 BOOL m_bFiring = FALSE,                                                                // 0x15932: continuous firing is on
 51 BOOL m_bIndestructible = FALSE,                                                        // 0x15933
 60 FLOAT m_tmFlameStart = 0.0f,                                                           // 0x1593C

components:
  1 class CLASS_SHOOTER_PROJECTILE "Classes\\Projectile.ecl",    // 0x15901
  2 class CLASS_SHOOTER_SPRAY      "Classes\\BloodSpray.ecl",    // 0x15902
  3 class CLASS_SHOOTER_CANNONBALL "Classes\\CannonBall.ecl",    // 0x15903

functions:
  void Precache(void)
  {
    CModelHolder2::Precache();
    PrecacheClass(CLASS_SHOOTER_PROJECTILE, PT_SHOOTER_WOODEN_DART);
    PrecacheClass(CLASS_SHOOTER_PROJECTILE, PT_SHOOTER_FIREBALL);
    PrecacheClass(CLASS_SHOOTER_CANNONBALL, -1);
  }

  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (slPropertyOffset == _offsetof(CShooter, m_iModelPreFireAnimation)
        || slPropertyOffset == _offsetof(CShooter, m_iModelPostFireAnimation)) {
      return pmo->GetData();
    }
    if (slPropertyOffset == _offsetof(CShooter, m_iTexturePreFireAnimation)
        || slPropertyOffset == _offsetof(CShooter, m_iTexturePostFireAnimation)) {
      return pmo->mo_toTexture.GetData();
    }
    return CModelHolder2::GetAnimData(slPropertyOffset);
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  // The shooter draws nothing of its own; its flames draw themselves towards it.
  void RenderParticles(void)
  {
  }

  // Shooters do not hurt each other; a hit sprays the destruction's particles at most once per
  // 0.4 s, and the health runs down as any live entity's.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (m_bIndestructible || IsOfClass(penInflictor, "Shooter")) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_tmLastSpray <= tmNow - SHOOTER_SPRAY_TICKS * _pTimer->TickQuantum && m_penDestruction != NULL) {
      SpraySparks(fDamageAmmount, vHitPoint, vDirection);
      m_tmLastSpray = tmNow;
    }
    CLiveEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  // The destruction's particles at the hit point, thrown back off the hit side and up.
  void SpraySparks(FLOAT fDamageAmmount, const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    CEntityPointer penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_SHOOTER_SPRAY);
    m_penSprayEffect = penSpray;
    penSpray->SetParent(this);

    ESpawnSpray eSpawnSpray;
    CModelDestruction *pmd = GetDestruction();
    eSpawnSpray.sptType = pmd == NULL ? SPT_NONE : pmd->m_sptType;
    if (fDamageAmmount > 50.0f) {
      eSpawnSpray.fDamagePower = 3.0f;
    } else if (fDamageAmmount > 25.0f) {
      eSpawnSpray.fDamagePower = 2.0f;
    } else {
      eSpawnSpray.fDamagePower = 1.0f;
    }
    eSpawnSpray.fSizeMultiplier = 1.0f;
    eSpawnSpray.penOwner = this;

    // the hit direction mirrored at the plane of the hit's horizontal offset from the axis, that
    // offset's x shrunk to a fifth; a hit on the axis itself has no such plane and is not mirrored
    const FLOATmatrix3D &m = GetRotationMatrix();
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    const FLOAT3D vToHit = vHitPoint - GetPlacement().pl_vPosition;
    const FLOAT3D vHorizontal = vToHit - vUp * (vUp % vToHit);
    FLOAT3D vSpray = vDirection;
    const FLOAT fHorizontal = vHorizontal.Length();
    if (fHorizontal != 0.0f) {
      const FLOAT3D vH = vHorizontal / fHorizontal;
      const FLOAT3D vNormal(vH(1) / 5.0f, vH(2), vH(3));
      vSpray = vDirection - vNormal * (2.0f * (vDirection % vNormal));
    }
    eSpawnSpray.vDirection = vSpray + vUp * 0.5f;
    penSpray->Initialize(eSpawnSpray);
  }

  // A dart or a fireball along the shooter's orientation; the offset and angles are not used.
  void ShootProjectile(enum ProjectileType pt, const FLOAT3D &vOffset, const ANGLE3D &aOffset)
  {
    CEntityPointer penProjectile = CreateEntity(GetPlacement(), CLASS_SHOOTER_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = pt;
    penProjectile->Initialize(eLaunch);
  }

  void ShootCannonball(void)
  {
    CEntityPointer penBall = CreateEntity(GetPlacement(), CLASS_SHOOTER_CANNONBALL);
    ELaunchCannonBall eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.cbtType = CBT_IRON;
    eLaunch.fLaunchPower = m_fCannonBallPower + 10.0f;
    eLaunch.fSize = m_fCannonBallSize;
    penBall->Initialize(eLaunch);
  }

  // The same as ShootCannonball; kept for worlds and tools that know it, no procedure calls it.
  void ShootFireball(void)
  {
    ShootCannonball();
  }

  // The flame projectile a burst ends its chain with: the last one draws towards it, and it draws
  // towards the shooter.
  void FireFlame(void)
  {
    const CPlacement3D &plShooter = GetPlacement();
    FLOAT3D vDirection;
    AnglesToDirectionVector(plShooter.pl_aOrientation, vDirection);
    const CPlacement3D pl(plShooter.pl_vPosition + vDirection * SHOOTER_FLAME_OFFSET, plShooter.pl_aOrientation);
    CEntityPointer penFlame = CreateEntity(pl, CLASS_SHOOTER_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_SHOOTER_FLAME;
    penFlame->Initialize(eLaunch);

    // a flame destroyed since keeps no link: it would hold the new one for ever
    CProjectile *pprLast = LastFlame();
    if (pprLast != NULL && !(pprLast->GetFlags() & ENF_DELETED)) {
      pprLast->m_penParticleSource = penFlame;
    }
    ((CProjectile *)(CEntity *)penFlame)->m_penParticleSource = this;
    m_penLastFlame = penFlame;
  }

  // The burst's newest flame; NULL for none, and for an entity of another class, as a saved game
  // may name there.
  CProjectile *LastFlame(void)
  {
    CEntity *pen = m_penLastFlame;
    return pen != NULL && IsOfClass(pen, "Projectile") ? (CProjectile *)pen : NULL;
  }

  // Detaches the burst's chain from the shooter.
  void StopFlame(void)
  {
    if (LastFlame() != NULL) {
      LastFlame()->m_penParticleSource = NULL;
    }
  }

  // The sound holder's sound, with its ranges, volume and play flags, on the shooter's channel; a
  // world may name an entity of another class there, which plays nothing.
  void PlayFireSound(void)
  {
    if (m_penSoundLaunch == NULL || !IsDerivedFromClass(m_penSoundLaunch, "SoundHolder")) {
      return;
    }
    CSoundHolder *psh = (CSoundHolder *)(CEntity *)m_penSoundLaunch;
    m_soLaunch.Set3DParameters(psh->m_rFallOffRange, psh->m_rHotSpotRange, psh->m_fVolume, 1.0f);
    PlaySound(m_soLaunch, psh->m_fnSound, psh->m_iPlayFlags);
  }

  // The length of a model animation of the shooter.
  FLOAT FireAnimationLength(INDEX iModelAnim)
  {
    return en_pmoModelObject->GetAnimLength(iModelAnim);
  }

  // The model plays the animation once and its main texture the texture animation; the length of
  // the model's animation.
  FLOAT PlayFireAnimations(INDEX iModelAnim, INDEX iTextureAnim)
  {
    en_pmoModelObject->PlayAnim(iModelAnim, 0);
    en_pmoModelObject->mo_toTexture.PlayAnim(iTextureAnim, 0);
    return FireAnimationLength(iModelAnim);
  }

procedures:
  // 0x1590000
  FireOnce() {
    if (m_ftType == FIT_FIRE) {
      jump FlameBurst();
    }
    PlayFireSound();
    // an animation of no length is not waited for, so that the shot follows at once
    wait(PlayFireAnimations(m_iModelPreFireAnimation, m_iTexturePreFireAnimation)) {
      on (EBegin) : {
        if (FireAnimationLength(m_iModelPreFireAnimation) <= 0.0f) {
          stop;
        }
        resume;
      }
      on (ETimer) : { stop; }
    }
    if (m_ftType == FIT_FIREBALL) {
      ShootProjectile(PT_SHOOTER_FIREBALL, FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    } else if (m_ftType == FIT_IRONBALL) {
      ShootCannonball();
    } else if (m_ftType == FIT_WOODEN_DART) {
      ShootProjectile(PT_SHOOTER_WOODEN_DART, FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    }
    wait(PlayFireAnimations(m_iModelPostFireAnimation, m_iTexturePostFireAnimation)) {
      on (EBegin) : {
        if (FireAnimationLength(m_iModelPostFireAnimation) <= 0.0f) {
          stop;
        }
        resume;
      }
      on (ETimer) : { stop; }
    }
    return EEnd();
  }

  // 0x1590005
  FireContinuous() {
    if (m_fRndBeginWait > 0.0f) {
      autowait(FRnd() * m_fRndBeginWait + 0.05f);
    }
    while (m_bFiring) {
      autocall FireOnce() EEnd;
      autowait(std::max(m_fShootingPeriod, SHOOTER_MIN_PERIOD));
    }
    return;
  }

  // 0x159000F
  FlameBurst() {
    PlayFireSound();
    m_penLastFlame = NULL;
    m_tmFlameStart = _pTimer->CurrentTick();
    while (_pTimer->CurrentTick() < m_tmFlameStart + m_fFlameBurstDuration) {
      autowait(SHOOTER_FLAME_PERIOD);
      FireFlame();
    }
    StopFlame();
    return EEnd();
  }

  // 0x1590014
  MainLoop() {
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : {
        m_bFiring = TRUE;
        call FireContinuous();
      }
      on (EDeactivate) : {
        m_bFiring = FALSE;
        resume;
      }
      on (ETrigger) : {
        if (!m_bFiring) {
          call FireOnce();
        }
        resume;
      }
      on (EDeath) : {
        // a saved game may name an entity of another class, which bursts nothing
        if (GetDestruction() != NULL) {
          jump CModelHolder2::Die();
        }
        Destroy();
        resume;
      }
      on (EReturn) : { resume; }
    }
  }

  Main() {
    InitModelHolder();
    if (m_fHealth > 0.0f) {
      en_fHealth = m_fHealth;
    } else {
      en_fHealth = 10000.0f;
    }
    m_bIndestructible = m_fHealth <= 0.0f;

    if (m_penSoundLaunch != NULL && !IsOfClass(m_penSoundLaunch, "SoundHolder")) {
      WarningMessage("Entity '%s' is not of class SoundHolder!", m_penSoundLaunch->GetName().str_String);
      m_penSoundLaunch = NULL;
    }
    if (m_penDestruction != NULL && !IsOfClass(m_penDestruction, "ModelDestruction")) {
      WarningMessage("Entity '%s' is not of class ModelDestruction!", m_penDestruction->GetName().str_String);
      m_penDestruction = NULL;
    }

    autowait(_pTimer->TickQuantum);
    jump MainLoop();
  }
};
