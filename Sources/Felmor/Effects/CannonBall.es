506
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>

#include <algorithm>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Enemies/EnemyBase";

enum CannonBallType {
  0 CBT_IRON "",
  1 CBT_NUKE "",
};

// Launches a ball along the forward axis of the placement it was created at.
event ELaunchCannonBall {   // 0x1FA0000
  CEntityPointer penLauncher,
  enum CannonBallType cbtType,
  FLOAT fLaunchPower,
  FLOAT fSize,
};
// The ball explodes whatever it does; it sends this to itself.
event EForceExplode {   // 0x1FA0001
};

%{
#define CANNONBALL_PHYSICS 0x60000206UL
#define CANNONBALL_COLLISION 0x0621AC08UL
#define CANNONBALL_HEALTH 50000.0f
#define CANNONBALL_MAX_DAMAGE 750.0f       // at full speed and above
#define CANNONBALL_FULL_SPEED 140.0f
#define CANNONBALL_STAIN_DISTANCE 3.5f     // a brush polygon nearer than this gets a stain
#define CANNONBALL_TRAIL_DELAY 0.075f      // no trail so soon after the launch test
#define CANNONBALL_CHANNELS 5              // bounce sounds that may overlap
#define PLAYER_ARMOR 0x19103UL             // the player's FLOAT armour

void CCannonBall_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON);
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON_EXPLOSION_STAIN);
  pdec->PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON_SHOCKWAVE);
  pdec->PrecacheModel(MODEL_BALL);
  pdec->PrecacheTexture(TEXTURE_IRON_BALL);
  pdec->PrecacheTexture(TEXTURE_NUKE_BALL);
  pdec->PrecacheTexture(TEX_REFL_BWRIPLES01);
  pdec->PrecacheTexture(TEX_SPEC_MEDIUM);
  pdec->PrecacheSound(SOUND_BALL_BOUNCE);
}

// The health of what the ball hits: a movable entity, a model holder or a larva battery, each a
// live entity.
static FLOAT HealthOf(CEntity *pen)
{
  return ((CLiveEntity *)pen)->en_fHealth;
}
%}

// The heavy ball of the cannons: it rolls and bounces under gravity, crushes what it rolls into
// by its speed, and explodes when it stops, gets stuck, runs out of time or hits something that
// survives it.
class CCannonBall : CMovableModelEntity {
name "Cannon ball";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penLauncher,                    // credited with the damage
  2 FLOAT m_fLaunchPower = 0.0f,                     // launch speed
  3 FLOAT m_fCannonBallSize = 0.0f,                  // stretch of the model and width of the launch test
 10 FLOAT m_tmIgnoreLauncher = 0.0f,                 // set by the launch test; the launcher always passes through
 11 FLOAT m_tmLaunch = 0.0f,                         // tick of the launch test
 12 INDEX m_iNextBounceChannel = 0,                  // 0 .. 4
 13 BOOL m_bBounceOver = FALSE,
 20 CSoundObject m_soBounce0,
 21 CSoundObject m_soBounce1,
 22 CSoundObject m_soBounce2,
 23 CSoundObject m_soBounce3,
 24 CSoundObject m_soBounce4,
 30 enum CannonBallType m_cbtType = CBT_IRON,
 40 FLOAT m_tmInvisible = 0.0f,                      // after the launch the ball is not drawn for this long
 41 FLOAT m_tmCollisionSwitch = 0.0f,                // after the launch the ball asks for its box 1; 0 once asked
 42 FLOAT m_tmForceExplode = 0.0f,                   // the ball explodes at this tick whatever it does

components:
  1 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",
  2 class   CLASS_LIGHT         "Classes\\Light.ecl",
 10 model   MODEL_BALL          "Models\\Weapons\\Cannon\\Projectile\\CannonBall.mdl",
 11 texture TEXTURE_NUKE_BALL   "Models\\Weapons\\Cannon\\Projectile\\NukeBall.tex",
 12 sound   SOUND_BALL_BOUNCE   "Models\\Weapons\\Cannon\\Sounds\\Bounce.wav",
 13 texture TEXTURE_IRON_BALL   "Models\\Weapons\\Cannon\\Projectile\\IronBall.tex",
200 texture TEX_REFL_BWRIPLES01 "Models\\ReflectionTextures\\BWRiples01.tex",
211 texture TEX_SPEC_MEDIUM     "Models\\SpecularTextures\\Medium.tex",

functions:
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
  }

  // The launcher inflicts every damage of the ball, also when it has gone since the launch.
  CEntity *Launcher(void)
  {
    return m_penLauncher;
  }

  BOOL IsPlayerLaunched(void)
  {
    return IsDerivedFromClass(Launcher(), "Player");
  }

  // Of a ball that moves: at rest its speed does no damage, and the direction goes nowhere.
  FLOAT3D Heading(void)
  {
    FLOAT3D vDirection = en_vCurrentTranslation;
    vDirection.Normalize();
    return vDirection;
  }

  // Transparent for a moment after the launch, so that it does not show inside the muzzle.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_tmLaunch + m_tmInvisible > _pTimer->GetLerpedCurrentTick()) {
      SetModelColor(0x00000000);
    } else {
      SetModelColor(0xFFFFFFFF);
    }
    return CMovableModelEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != CEntity::RT_MODEL || _pTimer->GetLerpedCurrentTick() - m_tmLaunch <= CANNONBALL_TRAIL_DELAY) {
      return;
    }
    const FLOAT fSpeed = std::min(en_vCurrentTranslation.Length() / CANNONBALL_FULL_SPEED, 1.0f);
    const INDEX ctParticles = (INDEX)(std::max(fSpeed - 0.5f, 0.0f) * 2.0f * 128.0f);
    Particles_BeastBigProjectileTrail(this, 2.0f, 1.0f, 0.75f, ctParticles);
  }

  void PreMoving(void)
  {
    if (m_tmCollisionSwitch > 0.0f && _pTimer->CurrentTick() > m_tmLaunch + m_tmCollisionSwitch) {
      ChangeCollisionBoxIndexWhenPossible(1);
      m_tmCollisionSwitch = 0.0f;
    }
    CMovableModelEntity::PreMoving();
  }

  void PostMoving(void)
  {
    CMovableModelEntity::PostMoving();
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (en_vCurrentTranslation.Length() < 1.0f || tmNow >= m_tmForceExplode ||
        (en_iCollisionBox == 0 && tmNow > m_tmLaunch + m_tmCollisionSwitch + 0.5f)) {
      SendEvent(EForceExplode());
    }
  }

  void SpawnEffect(const CPlacement3D &plEffect, const ESpawnEffect &eSpawnEffect)
  {
    CEntityPointer penEffect = CreateEntity(plEffect, CLASS_BASIC_EFFECT);
    penEffect->Initialize(eSpawnEffect);
  }

  // The damage of a hit at the ball's speed.
  FLOAT CalculateDamageToInflict(void)
  {
    const FLOAT fDamage = en_vCurrentTranslation.Length() / CANNONBALL_FULL_SPEED * CANNONBALL_MAX_DAMAGE;
    return Clamp(fDamage, 0.0f, CANNONBALL_MAX_DAMAGE);
  }

  CSoundObject &BounceChannel(INDEX iChannel)
  {
    switch (iChannel) {
      case 1: return m_soBounce1;
      case 2: return m_soBounce2;
      case 3: return m_soBounce3;
      case 4: return m_soBounce4;
      default: { return m_soBounce0; }
    }
  }

  // A bounce of that loudness (0 .. 1) on the next channel; a grazing one is silent.
  void BounceSound(FLOAT fSpeed)
  {
    const FLOAT fVolume = Clamp(fSpeed, 0.0f, 1.0f);
    if (fVolume < 0.1f) {
      return;
    }
    CSoundObject &so = BounceChannel(m_iNextBounceChannel);
    m_iNextBounceChannel = (m_iNextBounceChannel + 1) % CANNONBALL_CHANNELS;
    so.Set3DParameters(70.0f, 10.0f, fVolume, 1.0f);
    PlaySound(so, SOUND_BALL_BOUNCE, SPF_3D);
  }

  // Hits what the ball ran into; TRUE when the ball must explode: on what survives the hit, on
  // model holders and on enemies that ask for it. What the hit kills the ball rolls through.
  BOOL BallTouchExplode(CEntityPointer penHit)
  {
    CEntity *pen = penHit;
    FLOAT fHealth = 0.0f;
    BOOL bForced = FALSE;
    if (pen->GetPhysicsFlags() & EPF_ISMOVABLE) {
      fHealth = HealthOf(pen);
      if (IsDerivedFromClass(pen, "Enemy Base")) {
        bForced = ((CEnemyBase *)pen)->ForcesCannonballToExplode();
      }
    } else if (IsOfClass(pen, "ModelHolder2") || IsOfClass(pen, "ExotechLarvaBattery")) {
      fHealth = HealthOf(pen);
    } else {
      return FALSE;
    }
    const FLOAT fDamage = CalculateDamageToInflict();
    const BOOL bModelHolder = IsOfClass(pen, "ModelHolder2");
    if (IsOfClass(pen, "Player")) {
      fHealth += 2.0f * PropertyValue<FLOAT>(pen, CEntityProperty::EPT_FLOAT, PLAYER_ARMOR, 0.0f);
    }
    InflictDirectDamage(pen, Launcher(), DMT_CANNONBALL, GetZelkorDamageMultiplier(Launcher()) * fDamage,
                        GetPlacement().pl_vPosition, Heading());
    return bModelHolder || bForced || fHealth >= fDamage;
  }

  // A touch during the bounce; TRUE when the ball must explode.
  BOOL BallTouched(const ETouch &eTouch)
  {
    CEntity *pen = eTouch.penOther;
    if (IsOfClass(pen, "Cannon ball")) {
      return TRUE;
    }
    if (IsOfClass(pen, "Moving Brush") || IsOfClass(pen, "DestroyableArchitecture")) {
      const FLOAT *pfHealth = PropertyByName<FLOAT>(pen, CEntityProperty::EPT_FLOAT, "Health");
      if (pfHealth != NULL && *pfHealth > 0.0f) {
        InflictDirectDamage(pen, Launcher(), DMT_CANNONBALL, CalculateDamageToInflict(), GetPlacement().pl_vPosition,
                            Heading());
        return TRUE;
      }
    }
    const FLOAT3D vNormal = (const FLOAT3D &)eTouch.plCollision;
    BounceSound((vNormal % en_vCurrentTranslation) / 6.0f);
    return FALSE;
  }

  // Something passing through during the bounce; TRUE when the ball must explode. The launcher
  // passes through its own ball at any time: the ball rebounds off a wall at half its speed, still
  // fast enough to crush a shooter of full health from a wall fifty metres off.
  BOOL BallPassed(const EPass &ePass)
  {
    CEntity *pen = ePass.penOther;
    if (pen == Launcher()) {
      return FALSE;
    }
    if (IsOfClass(pen, "Twister")) {
      return FALSE;
    }
    return BallTouchExplode(pen);
  }

  // Box 0 in something right now: nowhere to bounce.
  BOOL IsStuck(void)
  {
    CEntity *penObstacle = NULL;
    return CheckForCollisionNow(0, &penObstacle);
  }

  FLOAT BounceTime(void)
  {
    return m_cbtType == CBT_NUKE ? 5.0f : 10.0f;
  }

  void Initialize(void)
  {
    InitAsModel();
    SetPhysicsFlags(CANNONBALL_PHYSICS);
    SetCollisionFlags(CANNONBALL_COLLISION);
    SetModel(MODEL_BALL);
    if (m_cbtType == CBT_IRON) {
      SetModelMainTexture(TEXTURE_IRON_BALL);
    } else {
      SetModelMainTexture(TEXTURE_NUKE_BALL);
    }
    const FLOAT fSize = m_fCannonBallSize;
    en_pmoModelObject->StretchModel(FLOAT3D(fSize, fSize, fSize));
    ModelChangeNotify();
    en_pmoModelObject->mo_toReflection.SetData(GetTextureDataForComponent(TEX_REFL_BWRIPLES01));
    en_pmoModelObject->mo_toSpecular.SetData(GetTextureDataForComponent(TEX_SPEC_MEDIUM));
    LaunchAsFreeProjectile(FLOAT3D(0.0f, 0.0f, -m_fLaunchPower), dynamic_cast<CMovableEntity *>(Launcher()));
    en_fAcceleration = 0.0f;
    en_fDeceleration = 5.0f;
    en_fBounceDampParallel = 0.75f;
    en_fBounceDampNormal = 0.5f;
    en_fCollisionSpeedLimit = 40.0f;
    en_fCollisionDamageFactor = 10.0f;
    en_fHealth = CANNONBALL_HEALTH;
    en_pmoModelObject->PlayAnim(2, 0);
  }

  // What lies point-blank before the muzzle is hit before the ball moves; the ball explodes soon
  // when it survives.
  void LaunchTest(void)
  {
    CCastRay crRay(Launcher(), GetPlacement(), m_fLaunchPower * CTimer::TickQuantum * 1.5f);
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_fTestRadius = m_fCannonBallSize * 0.375f;
    GetWorld()->CastRay(crRay);
    const FLOAT tmNow = _pTimer->CurrentTick();
    m_tmIgnoreLauncher = tmNow + 0.1f;
    m_tmLaunch = tmNow;
    CEntity *penHit = crRay.cr_penHit;
    if (penHit != NULL && penHit->GetRenderType() == CEntity::RT_MODEL && BallTouchExplode(penHit)) {
      m_tmForceExplode = tmNow + CTimer::TickQuantum * 1.5f;
    }
  }

  void RangeDamage(void)
  {
    FLOAT fAmount = 6.25f, fHotSpot = 2.0f, fFallOff = 16.0f;
    if (m_cbtType != CBT_IRON) {
      fAmount = 1000.0f / 13.0f;
      fHotSpot = 15.0f;
      fFallOff = 50.0f;
    }
    InflictRangeDamage(Launcher(), DMT_CANNONBALL_EXPLOSION, fAmount * GetZelkorDamageMultiplier(Launcher()),
                       GetPlacement().pl_vPosition, fHotSpot, fFallOff);
  }

  // One explosion of the burst: the blast at an offset, the stain and shock wave on a brush close
  // by, and the range damage.
  void Explosion(FLOAT3D vOffset, const FLOAT3D &vStretchExplosion, const FLOAT3D &vStretchShockwave,
                 const FLOAT3D &vStretchStain, BOOL bExplosion, BOOL bShockWave, BOOL bStain, BOOL bLight)
  {
    ESpawnEffect ese;
    if (bExplosion) {
      ese.colMultiplyColor = 0xFFFFFFFF;
      ese.betType = bLight ? BET_CANNON : BET_CANNON_NO_LIGHT;
      ese.vStretch = vStretchExplosion;
      CPlacement3D plExplosion = GetPlacement();
      plExplosion.pl_vPosition += vOffset;
      SpawnEffect(plExplosion, ese);
      if (IsPlayerLaunched()) {
        SpawnRangeSound(Launcher(), this, ST_PLAYER, 100.0f);
      }
    }
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) != NULL &&
        (vPoint - GetPlacement().pl_vPosition).Length() < CANNONBALL_STAIN_DISTANCE) {
      const CPlacement3D plOnPlane(vPoint, ANGLE3D(0, 0, 0));
      ese.colMultiplyColor = 0xFFFFFFFF;
      ese.vNormal = (FLOAT3D &)plPlane;
      ese.vStretch = vStretchShockwave;
      if (bStain) {
        ese.betType = BET_CANNON_EXPLOSION_STAIN;
        SpawnEffect(plOnPlane, ese);
      }
      if (bShockWave) {
        ese.betType = BET_CANNON_SHOCKWAVE;
        SpawnEffect(plOnPlane, ese);
      }
    }
    RangeDamage();
  }

  // Gone from sight and still; the enemies of a player's ball hear it.
  void ExplosionStart(void)
  {
    SwitchToEditorModel();
    ForceFullStop();
    if (IsPlayerLaunched()) {
      ESound eSound;
      eSound.stType = ST_PROJECTILE_HIT;
      eSound.penTarget = Launcher();
      const FLOAT3D &vPos = GetPlacement().pl_vPosition;
      SendEventInRange(eSound, FLOATaabbox3D(vPos - FLOAT3D(250, 250, 250), vPos + FLOAT3D(250, 250, 250)));
    }
  }

  // The nuke's first and later blasts.
  void NukeExplosion(FLOAT3D vOffset, BOOL bShockWave)
  {
    Explosion(vOffset, FLOAT3D(4, 4, 4), FLOAT3D(6, 6, 6), FLOAT3D(6, 6, 6), TRUE, bShockWave, FALSE, FALSE);
  }

procedures:
  // Rolls and bounces until it must explode.
  Bounce() {
    if (IsStuck()) {
      return EEnd();
    }
    wait(BounceTime()) {
      on (EBegin) : { resume; }
      on (ETouch eTouch) : {
        if (BallTouched(eTouch)) {
          stop;
        }
        resume;
      }
      on (EPass ePass) : {
        if (BallPassed(ePass)) {
          stop;
        }
        resume;
      }
      on (ETimer) : { stop; }
      on (EDeath) : { stop; }
      on (EForceExplode) : { stop; }
    }
    m_bBounceOver = TRUE;
    return EEnd();
  }

  Main(ELaunchCannonBall eLaunch) {
    m_penLauncher = eLaunch.penLauncher;
    m_cbtType = eLaunch.cbtType;
    m_fLaunchPower = eLaunch.fLaunchPower;
    m_fCannonBallSize = eLaunch.fSize;
    m_tmInvisible = 0.05f;
    m_bBounceOver = FALSE;
    m_tmCollisionSwitch = 0.0001f;
    m_tmForceExplode = _pTimer->CurrentTick() + 30.0f;
    Initialize();

    // the launch test once the launcher's own handler is done
    SendEvent(EReturn());
    wait() {
      on (EBegin) : { resume; }
      on (EReturn) : { stop; }
    }
    LaunchTest();

    wait() {
      on (EBegin) : { call Bounce(); }
      on (EEnd) : { stop; }
    }

    ExplosionStart();
    if (m_cbtType == CBT_IRON) {
      Explosion(FLOAT3D(0, 0, 0), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), TRUE, TRUE, TRUE, TRUE);
      Explosion(FLOAT3D(1, 1.5f, 1.5f), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), TRUE, FALSE, FALSE, FALSE);
      Explosion(FLOAT3D(-2, 1, -1.5f), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), FLOAT3D(3, 3, 3), TRUE, FALSE, FALSE, FALSE);
      Explosion(FLOAT3D(-1, 0.5f, 1), FLOAT3D(4, 4, 4), FLOAT3D(4, 4, 4), FLOAT3D(4, 4, 4), TRUE, FALSE, FALSE, FALSE);
    } else if (m_cbtType == CBT_NUKE) {
      Explosion(FLOAT3D(0, 0, 0), FLOAT3D(6, 6, 6), FLOAT3D(6, 6, 6), FLOAT3D(6, 6, 6), TRUE, TRUE, TRUE, TRUE);
      autowait(0.15f);
      NukeExplosion(FLOAT3D(4, 5, 5), FALSE);
      autowait(0.2f);
      NukeExplosion(FLOAT3D(-5, 3, -4), FALSE);
      autowait(0.15f);
      NukeExplosion(FLOAT3D(-3, 2, 3), FALSE);
      autowait(0.15f);
      NukeExplosion(FLOAT3D(2, 1, 4), TRUE);
      autowait(0.2f);
      NukeExplosion(FLOAT3D(-2, 5, -4), FALSE);
      autowait(0.18f);
      NukeExplosion(FLOAT3D(-3, 2, 2), FALSE);
      autowait(0.25f);
      NukeExplosion(FLOAT3D(0, 4, -1), FALSE);
      autowait(0.15f);
      NukeExplosion(FLOAT3D(2, 0, -3), TRUE);
      autowait(0.25f);
      NukeExplosion(FLOAT3D(-1, 2, 0), FALSE);
      autowait(0.125f);
      NukeExplosion(FLOAT3D(3, 1, 1), FALSE);
      autowait(0.1f);
      NukeExplosion(FLOAT3D(3, 2, 2), FALSE);
      autowait(0.125f);
      NukeExplosion(FLOAT3D(3, 2, 2), TRUE);
    }
    Destroy();
    return;
  }
};
