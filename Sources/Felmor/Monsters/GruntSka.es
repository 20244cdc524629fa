343
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/GruntData.h>
#include <Felmor/World/Common/Common.h>

// The names it plays and looks up in the skeletal string table, found by the constructor.
static INDEX idGrunt_Wound = -1;
static INDEX idGrunt_Run = -1;
static INDEX idGrunt_IdleAttack = -1;
static INDEX idGrunt_Fire = -1;
static INDEX idGrunt_DeathForward = -1;
static INDEX idGrunt_DeathBackward = -1;
static INDEX idGrund_DeathBox = -1;   // the dead body's collision box

// How it plays its animations: a new cleared state, and for the lasting ones looping on
// without a restart.
#define GRUNTSKA_ONCE AE_NEWSTATE
#define GRUNTSKA_LOOP (AE_NEWSTATE | AE_KEEPPLAYING | AE_LOOP)

static EntityInfo eiGruntSoldier = {EIBT_FLESH, GRUNT_MASS, GRUNT_EYES, GRUNT_TARGET};
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";

enum GruntSkaType {
  0 GTS_SOLDIER "Grunt soldier",
  1 GTS_COMMANDER "Grunt commander",
};

// The grunt on a skeletal model: the same soldier and commander, numbers, shots and sounds,
// its body, skin and gun from a model script and its animations chosen by name.
class export CGruntSka : CEnemyBase {
name "GruntSka";
thumbnail "Thumbnails\\Grunt.tbn";

properties:
  1 enum GruntSkaType m_gtType "Type" 'Y' = GTS_SOLDIER,   // 0x15701
 10 CSoundObject m_soFire1,                               // 0x1570a: the first shot's channel
 11 CSoundObject m_soFire2,                               // 0x1570b: the other shots'
 20 FLOAT m_fTestValue = 0.0f,                            // 0x15714: kept with the entity, unread
 30 CModelInstance m_miTestModel,                         // 0x1571e: a second instance kept with it, unfilled

components:
  1 class   CLASS_BASE                "Classes\\EnemyBase.ecl",
  3 class   CLASS_GRUNT_PROJECTILE    "Classes\\Projectile.ecl",
 50 sound   SOUND_IDLE                "ModelsMP\\Enemies\\Grunt\\Sounds\\Idle.wav",
 52 sound   SOUND_SIGHT               "ModelsMP\\Enemies\\Grunt\\Sounds\\Sight.wav",
 53 sound   SOUND_WOUND               "ModelsMP\\Enemies\\Grunt\\Sounds\\Wound.wav",
 57 sound   SOUND_FIRE                "ModelsMP\\Enemies\\Grunt\\Sounds\\Fire.wav",
 58 sound   SOUND_DEATH               "ModelsMP\\Enemies\\Grunt\\Sounds\\Death.wav",

functions:
  // Every construction looks the names up again; a name keeps its ID, so the IDs stay.
  void CGruntSka(void)
  {
    idGrunt_Wound = ska_GetIDFromStringTable("Grunt_Wound");
    idGrunt_Run = ska_GetIDFromStringTable("Grunt_Run");
    ska_GetIDFromStringTable("Grunt_IdlePatrol");
    idGrunt_IdleAttack = ska_GetIDFromStringTable("Grunt_IdleAttack");
    idGrunt_Fire = ska_GetIDFromStringTable("Grunt_Fire");
    ska_GetIDFromStringTable("Grunt_Default");
    idGrunt_DeathForward = ska_GetIDFromStringTable("Grunt_DeathForward");
    idGrunt_DeathBackward = ska_GetIDFromStringTable("Grunt_DeathBackward");
    ska_GetIDFromStringTable("Flamer");
    ska_GetIDFromStringTable("Normal");
    idGrund_DeathBox = ska_GetIDFromStringTable("Death");
  }

  // The second instance gives back whatever a stream put into it.
  void ~CGruntSka(void)
  {
    m_miTestModel.Clear();
  }

  void Precache(void)
  {
    CEnemyBase::Precache();
    if (m_gtType == GTS_SOLDIER) {
      PrecacheClass(CLASS_GRUNT_PROJECTILE, PT_GRUNT_SOLDIER_LASER);
    }
    if (m_gtType == GTS_COMMANDER) {
      PrecacheClass(CLASS_GRUNT_PROJECTILE, PT_GRUNT_COMMANDER_LASER);
    }
    PrecacheSound(SOUND_IDLE);
    PrecacheSound(SOUND_SIGHT);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_FIRE);
    PrecacheSound(SOUND_DEATH);
  }

  void *GetEntityInfo(void)
  {
    if (m_gtType == GTS_SOLDIER || m_gtType == GTS_COMMANDER) {
      return &eiGruntSoldier;
    }
    return NULL;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("A Grunt sent %s into the halls of Valhalla"), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmSoldier = ComputerMessageFile("DataMP\\Messages\\Enemies\\GruntSoldier.txt");
    static const CTFileName fnmCommander = ComputerMessageFile("DataMP\\Messages\\Enemies\\GruntCommander.txt");
    if (m_gtType == GTS_COMMANDER) {
      return fnmCommander;
    }
    return fnmSoldier;
  }

  // The animation added to the model instance; a grunt without one (of neither kind) plays nothing.
  void PlayAnim(INDEX iAnimID, ULONG ulFlags)
  {
    if (en_pmiModelInstance != NULL) {
      en_pmiModelInstance->AddAnimation(iAnimID, ulFlags, 1.0f, 0, 1.0f);
    }
  }

  // Added to its newest state: an animation a script lacks counts as playing all the same.
  BOOL IsPlaying(INDEX iAnimID)
  {
    return en_pmiModelInstance != NULL && en_pmiModelInstance->IsAnimationPlaying(iAnimID);
  }

  void StandingAnim(void)
  {
    PlayAnim(idGrunt_IdleAttack, GRUNTSKA_LOOP);
  }

  void WalkingAnim(void)
  {
    RunningAnim();
  }

  void RunningAnim(void)
  {
    PlayAnim(idGrunt_Run, GRUNTSKA_LOOP);
  }

  void RotatingAnim(void)
  {
    RunningAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    PlayAnim(idGrunt_Wound, GRUNTSKA_ONCE);
    return idGrunt_Wound;
  }

  // Hit from the front it falls on its back, from behind on its face.
  INDEX AnimForDeath(void)
  {
    FLOAT3D vFront;
    GetHeadingDirection(0.0f, vFront);
    const INDEX iAnim = vFront % m_vDamage < 0.0f ? idGrunt_DeathBackward : idGrunt_DeathForward;
    PlayAnim(iAnim, GRUNTSKA_ONCE);
    return iAnim;
  }

  // The body meets the ground sooner falling backward; with neither fall playing it raises none.
  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    vStretch = GRUNT_DUST_STRETCH;
    if (IsPlaying(idGrunt_DeathBackward)) {
      return GRUNT_DUST_BACKWARD;
    }
    if (IsPlaying(idGrunt_DeathForward)) {
      return GRUNT_DUST_FORWARD;
    }
    return -1.0f;
  }

  // A model without the box "Death" keeps its first.
  void DeathNotify(void)
  {
    if (en_pmiModelInstance != NULL) {
      ChangeCollisionBoxIndexWhenPossible(en_pmiModelInstance->GetColisionBoxIndex(idGrund_DeathBox));
    }
    en_fDensity = GRUNT_DEAD_DENSITY;
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_IDLE, SPF_3D);
  }

  void SightSound(void)
  {
    PlaySound(m_soSound, SOUND_SIGHT, SPF_3D);
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, SOUND_WOUND, SPF_3D);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, SOUND_DEATH, SPF_3D);
  }

  void EnemyPostInit(void)
  {
    m_soFire1.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
    m_soFire2.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
  }

  // One laser shot: the fire animation, the projectile and its sound on that channel.
  void ShootLaser(enum ProjectileType eType, const FLOAT3D &vMuzzle, FLOAT aHeading, CSoundObject &soChannel)
  {
    PlayAnim(idGrunt_Fire, GRUNTSKA_ONCE);
    ShootProjectile(eType, vMuzzle, ANGLE3D(aHeading, 0.0f, 0.0f));
    PlaySound(soChannel, SOUND_FIRE, SPF_3D);
  }

  // One shot of the commander's fan.
  void ShootFan(INDEX iShot)
  {
    const GruntFanShot &gfs = _agfsGruntCommanderFan[iShot];
    ShootLaser(PT_GRUNT_COMMANDER_LASER, GRUNT_COMMANDER_MUZZLE, gfs.aHeading, gfs.iChannel == 0 ? m_soFire1 : m_soFire2);
  }

procedures:
  Fire() : CEnemyBase::Fire {   // 0x1570000
    if (m_gtType == GTS_SOLDIER) {
      autocall SoldierAttack() EEnd;
    } else if (m_gtType == GTS_COMMANDER) {
      autocall CommanderAttack() EEnd;
    } else {
      // a grunt of neither kind has no gun
    }
    return EReturn();
  }

  // Two quick shots.
  SoldierAttack() {   // 0x1570009
    StandingAnimFight();
    autowait(GRUNT_AIM_WAIT + FRnd() * GRUNT_AIM_WAIT_RANDOM);

    ShootLaser(PT_GRUNT_SOLDIER_LASER, GRUNT_SOLDIER_MUZZLE, 0.0f, m_soFire1);
    autowait(GRUNT_SOLDIER_BETWEEN + FRnd() * GRUNT_SOLDIER_BETWEEN_RANDOM);

    ShootLaser(PT_GRUNT_SOLDIER_LASER, GRUNT_SOLDIER_MUZZLE, 0.0f, m_soFire2);
    autowait(FRnd() * GRUNT_SOLDIER_AFTER_RANDOM);

    return EEnd();
  }

  // A horizontal fan of five shots, from the left.
  CommanderAttack() {   // 0x1570010
    StandingAnimFight();
    autowait(GRUNT_AIM_WAIT + FRnd() * GRUNT_AIM_WAIT_RANDOM);

    ShootFan(0);
    autowait(_agfsGruntCommanderFan[0].tmWait);
    ShootFan(1);
    autowait(_agfsGruntCommanderFan[1].tmWait);
    ShootFan(2);
    autowait(_agfsGruntCommanderFan[2].tmWait);
    ShootFan(3);
    autowait(_agfsGruntCommanderFan[3].tmWait);
    ShootFan(4);
    autowait(FRnd() * GRUNT_COMMANDER_AFTER_RANDOM);

    return EEnd();
  }

  Main() {
    InitAsSkaModel();
    SetPhysicsFlags(GRUNT_PHYSICS);
    SetCollisionFlags(GRUNT_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_tmMaxHoldBreath = GRUNT_HOLD_BREATH;
    en_fDensity = GRUNT_DENSITY;

    // the variant's model script and numbers; a script that cannot be read leaves the default
    // model, warned about, and the grunt goes on with it; a grunt of neither kind loads none
    if (m_gtType == GTS_SOLDIER) {
      SetSkaModel("ModelsSKA\\Enemies\\Grunt\\Grunt.smc");
    } else if (m_gtType == GTS_COMMANDER) {
      SetSkaModel("ModelsSKA\\Enemies\\Grunt\\Commander.smc");
    }
    const GruntVariant *pgv = GruntVariantOf(m_gtType);
    if (pgv != NULL) {
      SetGruntNumbers(*this, *pgv);
      StretchModel(FLOAT3D(pgv->fStretch, pgv->fStretch, pgv->fStretch));
    }

    ModelChangeNotify();
    StandingAnim();

    jump CEnemyBase::MainLoop();
  }
};
