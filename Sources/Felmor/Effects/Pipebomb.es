503
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
%}

uses "Engine/Light/LightSource";
uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Player/AmmoItem";

// Drops a pipebomb along the forward axis of the placement it was created at.
event EDropPipebomb {   // 0x1F70000
  CEntityPointer penLauncher,
  FLOAT fSpeed,
};

%{
#define PIPEBOMB_PHYSICS 0x60000206UL
#define PIPEBOMB_COLLISION 0x00012C08UL
#define PIPEBOMB_STAIN_DISTANCE 3.5f     // a brush polygon nearer than this gets a stain
#define PIPEBOMB_PICKUP_SPEED 0.25f      // slower than this it can be picked up
#define PIPEBOMB_RENDER_BRUSHLIKE 4      // render types of brushes, editor models and void entities

void CPipebomb_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_GRENADE);
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_EXPLOSIONSTAIN);
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_SHOCKWAVE);
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_GRENADE_PLANE);
  pdec->PrecacheModel(MODEL_PIPEBOMB);
  pdec->PrecacheTexture(TEXTURE_PIPEBOMB);
  pdec->PrecacheSound(SOUND_PIPEBOMB);
}
%}

// A dropped explosive: it tumbles and slides with a red glow and a smoke trail until it is set
// off, or until whoever touches it at rest takes it back as a grenade.
class CPipebomb : CMovableModelEntity {
name "Pipebomb";
thumbnail "";
features "ImplementsOnPrecache", "CanBePredictable";

properties:
  1 CEntityPointer m_penLauncher,                    // the dropper, credited with the damage
  2 FLOAT m_tmIgnoreLauncher = 0.0f,                 // the dropper cannot pick it up before
  3 FLOAT m_fSpeed = 0.0f,                           // launch speed
  4 BOOL m_bPickedUp = FALSE,                        // taken as ammunition
  {
    CLightSource m_lsLightSource;
  }

components:
  1 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",
  2 class   CLASS_LIGHT         "Classes\\Light.ecl",
 10 model   MODEL_PIPEBOMB      "Models\\Weapons\\Pipebomb\\Grenade\\Grenade.mdl",
 11 texture TEXTURE_PIPEBOMB    "Models\\Weapons\\Pipebomb\\Grenade\\Grenade.tex",
 12 sound   SOUND_PIPEBOMB      "Sounds\\Weapons\\RocketFired.wav",

functions:
  // The light is not saved with the entity: it is built again.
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

  void RenderParticles(void)
  {
    Particles_GrenadeTrail(this);
  }

  // The dropper inflicts the blast's damage, also when it has gone since the drop.
  CEntity *Launcher(void)
  {
    return m_penLauncher;
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 0.1f;
    lsNew.ls_rFallOff = 1.0f;
    lsNew.ls_colColor = 0x3F000000;
    lsNew.ls_plftLensFlare = &_lftYellowStarRedRingFar;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_paoAnimation = NULL;
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  void SpawnEffect(const CPlacement3D &plEffect, const ESpawnEffect &eSpawnEffect)
  {
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
  }

  void Pipebomb(void)
  {
    InitAsModel();
    SetPhysicsFlags(PIPEBOMB_PHYSICS);
    SetCollisionFlags(PIPEBOMB_COLLISION);
    SetModel(MODEL_PIPEBOMB);
    SetModelMainTexture(TEXTURE_PIPEBOMB);
    LaunchAsFreeProjectile(FLOAT3D(0.0f, 0.0f, -m_fSpeed), dynamic_cast<CMovableEntity *>(Launcher()));
    const FLOAT fPitch = 120.0f + 120.0f * FRnd();
    const FLOAT fBanking = 250.0f * FRnd() - 125.0f;
    SetDesiredRotation(ANGLE3D(0.0f, fPitch, fBanking));
    en_fJumpControlMultiplier = 0.0f;   // damps its spin: at rest it stops turning at once
    en_fBounceDampParallel = 0.7f;
    en_fBounceDampNormal = 0.7f;
    en_fCollisionSpeedLimit = 45.0f;
    en_fCollisionDamageFactor = 10.0f;
    en_fHealth = 20.0f;
  }

  // A touch while sliding; TRUE when the toucher took the pipebomb.
  BOOL Touched(const ETouch &eTouch)
  {
    CEntity *pen = eTouch.penOther;
    if ((INDEX)pen->GetRenderType() & PIPEBOMB_RENDER_BRUSHLIKE) {
      m_tmIgnoreLauncher = 0.0f;
      return FALSE;
    }
    if (en_vCurrentTranslation.Length() >= PIPEBOMB_PICKUP_SPEED) {
      return FALSE;
    }
    if (pen == (CEntity *)m_penLauncher && _pTimer->CurrentTick() <= m_tmIgnoreLauncher) {
      return FALSE;
    }
    EAmmoItem eai;
    eai.aitType = AIT_GRENADES;
    eai.iQuantity = 1;
    if (!pen->ReceiveItem(eai)) {
      return FALSE;
    }
    m_bPickedUp = TRUE;
    return TRUE;
  }

  // The blast's damage, heard by the enemies around.
  void ProjectileHit(void)
  {
    const FLOAT3D &vPos = GetPlacement().pl_vPosition;
    InflictRangeDamage(Launcher(), DMT_EXPLOSION, 100.0f, vPos, 4.0f, 8.0f);
    ESound eSound;
    eSound.stType = ST_PROJECTILE_HIT;
    eSound.penTarget = Launcher();
    SendEventInRange(eSound, FLOATaabbox3D(vPos - FLOAT3D(50, 50, 50), vPos + FLOAT3D(50, 50, 50)));
  }

  // What the blast shows: the explosion, and on a brush close by a stain, a shock wave and a
  // flash along it.
  void PipebombExplosion(void)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    ese.betType = BET_GRENADE;
    SpawnEffect(GetPlacement(), ese);
    if (IsDerivedFromClass(Launcher(), "Player")) {
      SpawnRangeSound(Launcher(), this, ST_PLAYER, 50.0f);
    }
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) == NULL ||
        (vPoint - GetPlacement().pl_vPosition).Length() >= PIPEBOMB_STAIN_DISTANCE) {
      return;
    }
    const FLOAT3D vNormal = (FLOAT3D &)plPlane;
    ese.vNormal = vNormal;
    ese.betType = BET_EXPLOSIONSTAIN;
    SpawnEffect(CPlacement3D(vPoint, ANGLE3D(0, 0, 0)), ese);
    ese.betType = BET_SHOCKWAVE;
    SpawnEffect(CPlacement3D(vPoint, ANGLE3D(0, 0, 0)), ese);
    ese.betType = BET_GRENADE_PLANE;
    SpawnEffect(CPlacement3D(vPoint + vNormal * 0.02f, ANGLE3D(0, 0, 0)), ese);
  }

procedures:
  // Slides until it is set off or taken.
  ProjectileSlide() {
    m_bPickedUp = FALSE;
    wait() {
      on (EStart) : {
        ProjectileHit();
        stop;
      }
      on (EDeath) : {
        ProjectileHit();
        stop;
      }
      on (ETouch eTouch) : {
        if (Touched(eTouch)) {
          stop;
        }
        resume;
      }
      on (EBegin) : { resume; }
    }
    return EEnd();
  }

  Main(EDropPipebomb eDrop) {
    m_penLauncher = eDrop.penLauncher;
    m_fSpeed = eDrop.fSpeed;
    Pipebomb();
    SetupLightSource();
    m_tmIgnoreLauncher = _pTimer->CurrentTick() + 0.5f;

    wait() {
      on (EBegin) : { call ProjectileSlide(); }
      on (EEnd) : { stop; }
    }

    if (!m_bPickedUp) {
      PipebombExplosion();
    }
    Destroy();
    return;
  }
};
