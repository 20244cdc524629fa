343
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";

enum GruntType {
  0 GT_SOLDIER "Grunt soldier",
  1 GT_COMMANDER "Grunt commander",
};

%{
#include <Felmor/Monsters/GruntData.h>

// the model's animations, attachment positions and collision boxes
#define GRUNT_ANIM_STAND 1
#define GRUNT_ANIM_FIRE 3
#define GRUNT_ANIM_RUN 4
#define GRUNT_ANIM_WOUND 5
#define GRUNT_ANIM_DEATH_FORWARD 6
#define GRUNT_ANIM_DEATH_BACKWARD 7
#define GRUNT_ATTACHMENT_GUN_COMMANDER 0
#define GRUNT_ATTACHMENT_GUN_SOLDIER 1
#define GRUNT_BOX_DEAD 1

static EntityInfo eiGruntSoldier = {EIBT_FLESH, GRUNT_MASS, GRUNT_EYES, GRUNT_TARGET};
%}

// The laser-armed foot soldier in its two variants: the soldier fires two quick shots, the
// commander a fan of five. Everything else is the enemy base's. Its numbers are GruntData.h's,
// shared with the skeletal grunt.
class export CGrunt : CEnemyBase {
name "Grunt";
thumbnail "Thumbnails\\Grunt.tbn";

properties:
  1 enum GruntType m_gtType "Type" 'Y' = GT_SOLDIER,   // 0x15701
 10 CSoundObject m_soFire1,                           // 0x1570a: the first shot's channel
 11 CSoundObject m_soFire2,                           // 0x1570b: the other shots'

components:
  1 class   CLASS_BASE                "Classes\\EnemyBase.ecl",
  3 class   CLASS_GRUNT_PROJECTILE    "Classes\\Projectile.ecl",
 10 model   MODEL_GRUNT               "ModelsMP\\Enemies\\Grunt\\Grunt.mdl",
 11 model   MODEL_GUN_COMMANDER       "ModelsMP\\Enemies\\Grunt\\Gun_Commander.mdl",
 12 model   MODEL_GUN_SOLDIER         "ModelsMP\\Enemies\\Grunt\\Gun.mdl",
 20 texture TEXTURE_SOLDIER           "ModelsMP\\Enemies\\Grunt\\Soldier.tex",
 21 texture TEXTURE_COMMANDER         "ModelsMP\\Enemies\\Grunt\\Commander.tex",
 22 texture TEXTURE_GUN_COMMANDER     "ModelsMP\\Enemies\\Grunt\\Gun_Commander.tex",
 23 texture TEXTURE_GUN_SOLDIER       "ModelsMP\\Enemies\\Grunt\\Gun.tex",
 50 sound   SOUND_IDLE                "ModelsMP\\Enemies\\Grunt\\Sounds\\Idle.wav",
 52 sound   SOUND_SIGHT               "ModelsMP\\Enemies\\Grunt\\Sounds\\Sight.wav",
 53 sound   SOUND_WOUND               "ModelsMP\\Enemies\\Grunt\\Sounds\\Wound.wav",
 57 sound   SOUND_FIRE                "ModelsMP\\Enemies\\Grunt\\Sounds\\Fire.wav",
 58 sound   SOUND_DEATH               "ModelsMP\\Enemies\\Grunt\\Sounds\\Death.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    if (m_gtType == GT_SOLDIER) {
      PrecacheClass(CLASS_GRUNT_PROJECTILE, PT_GRUNT_SOLDIER_LASER);
    }
    if (m_gtType == GT_COMMANDER) {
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
    if (m_gtType == GT_SOLDIER || m_gtType == GT_COMMANDER) {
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
    if (m_gtType == GT_COMMANDER) {
      return fnmCommander;
    }
    return fnmSoldier;
  }

  void StandingAnim(void)
  {
    StartModelAnim(GRUNT_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    RunningAnim();
  }

  void RunningAnim(void)
  {
    StartModelAnim(GRUNT_ANIM_RUN, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    RunningAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    StartModelAnim(GRUNT_ANIM_WOUND, 0);
    return GRUNT_ANIM_WOUND;
  }

  // Hit from the front it falls on its back, from behind on its face.
  INDEX AnimForDeath(void)
  {
    FLOAT3D vFront;
    GetHeadingDirection(0.0f, vFront);
    const INDEX iAnim = vFront % m_vDamage < 0.0f ? GRUNT_ANIM_DEATH_BACKWARD : GRUNT_ANIM_DEATH_FORWARD;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  // The body meets the ground sooner falling backward.
  FLOAT WaitForDust(FLOAT3D &vStretch)
  {
    vStretch = GRUNT_DUST_STRETCH;
    const INDEX iAnim = en_pmoModelObject->GetAnim();
    if (iAnim == GRUNT_ANIM_DEATH_BACKWARD) {
      return GRUNT_DUST_BACKWARD;
    }
    if (iAnim == GRUNT_ANIM_DEATH_FORWARD) {
      return GRUNT_DUST_FORWARD;
    }
    return -1.0f;
  }

  void DeathNotify(void)
  {
    ChangeCollisionBoxIndexWhenPossible(GRUNT_BOX_DEAD);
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
    StartModelAnim(GRUNT_ANIM_FIRE, 0);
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
    if (m_gtType == GT_SOLDIER) {
      autocall SoldierAttack() EEnd;
    } else if (m_gtType == GT_COMMANDER) {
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
    InitAsModel();
    SetPhysicsFlags(GRUNT_PHYSICS);
    SetCollisionFlags(GRUNT_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_tmMaxHoldBreath = GRUNT_HOLD_BREATH;
    en_fDensity = GRUNT_DENSITY;
    SetModel(MODEL_GRUNT);

    // the variant's looks and numbers; a grunt of neither kind keeps the base's
    if (m_gtType == GT_SOLDIER) {
      SetModelMainTexture(TEXTURE_SOLDIER);
      AddAttachment(GRUNT_ATTACHMENT_GUN_SOLDIER, MODEL_GUN_SOLDIER, TEXTURE_GUN_SOLDIER);
    } else if (m_gtType == GT_COMMANDER) {
      SetModelMainTexture(TEXTURE_COMMANDER);
      AddAttachment(GRUNT_ATTACHMENT_GUN_COMMANDER, MODEL_GUN_COMMANDER, TEXTURE_GUN_COMMANDER);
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
