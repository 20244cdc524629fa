322
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/Common.h>

// fire in three sizes: its eye and where it is aimed at grow with it
static EntityInfo eiElementalSmall = {EIBT_FIRE, 2000.0f, FLOAT3D(0.0f, 2.55f, 0.0f), FLOAT3D(0.0f, 1.5f, 0.0f)};
static EntityInfo eiElementalBig = {EIBT_FIRE, 2800.0f, FLOAT3D(0.0f, 8.5f, 0.0f), FLOAT3D(0.0f, 5.0f, 0.0f)};
static EntityInfo eiElementalLarge = {EIBT_FIRE, 11200.0f, FLOAT3D(0.0f, 68.0f, 0.0f), FLOAT3D(0.0f, 40.0f, 0.0f)};

// its animations
#define ELEM_ANIM_STAND_FIGHT 1
#define ELEM_ANIM_STAND_PLANE 2
#define ELEM_ANIM_THROW 3
#define ELEM_ANIM_STOMP 4
#define ELEM_ANIM_BOSS_THROW 5
#define ELEM_ANIM_WOUND1 6
#define ELEM_ANIM_STAND 9
#define ELEM_ANIM_WALK_SMALL 10
#define ELEM_ANIM_WALK_BIG 11
#define ELEM_ANIM_ROAR 12
#define ELEM_ANIM_DEATH 13
#define ELEM_ANIM_STAND_BOX 14
#define ELEM_ANIM_LAND 15

// the flares on its body and hands
#define ELEM_ATTACHMENT_BODY_FLARE 0
#define ELEM_ATTACHMENT_HAND_FLARE1 1
#define ELEM_ATTACHMENT_HAND_FLARE2 2

#define ELEM_PHYSICS_NORMAL 0x40000207UL
#define ELEM_PHYSICS_FIXED 0x200UL
#define ELEM_PHYSICS_BOX 0x201UL
#define ELEM_COLLISION_FLAGS 0x37C02UL
// at most this many children are spawned while it is hurt; dying allows two more
#define ELEM_MAX_SPAWNS 10
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Weapons/Projectile";
uses "Felmor/World/WorldSettingsController";

enum ElementalType {
  0 ELT_OBSOLETE0 "obsolete",
  1 ELT_OBSOLETE1 "obsolete",
  2 ELT_LAVA "Lava",
  3 ELT_OBSOLETE3 "obsolete",
  4 ELT_OBSOLETE4 "obsolete",
};

enum ElementalCharacter {
  0 ELC_SMALL "Small",
  1 ELC_BIG "Big",
  2 ELC_LARGE "Large",
};

enum ElementalState {
  0 ELS_NORMAL "Normal",
  1 ELS_BOX "Box",
  2 ELS_PLANE "Plane",
};

%{
// The children the lost health allows, at most the cap.
static INDEX ElementalSpawnsAllowed(FLOAT fMaxHealth, FLOAT fHealth, FLOAT fSpawnDamage)
{
  const FLOAT fCount = (fMaxHealth - fHealth) / fSpawnDamage;
  if (!(fCount > 0.0f)) {
    return 0;
  }
  return fCount >= ELEM_MAX_SPAWNS ? ELEM_MAX_SPAWNS : (INDEX)fCount;
}
%}

// The lava elemental: it walks in three sizes, hurls lava stones and bombs and stomps the ground;
// it may lie dormant as a box or a plane until it first attacks. Once it has attacked, the Big and
// the Large one break up into smaller ones as they lose health, and throw out two more when they
// die. The Large one is a boss with an entrance.
class export CElemental : CEnemyBase {
name "Elemental";
thumbnail "Thumbnails\\Elemental.tbn";

properties:
  1 enum ElementalType m_eetType "Type" 'Y' = ELT_OBSOLETE3,                 // 0x14201: always made Lava
  2 enum ElementalCharacter m_eecCharacter "Character" 'C' = ELC_SMALL,      // 0x14202
  3 enum ElementalState m_eesStartState "State" 'S' = ELS_NORMAL,            // 0x14203
  4 BOOL m_bDamageSpawn "Damage spawn" 'N' = TRUE,                           // 0x14204
  5 BOOL m_bBlowupSpawn "Blowup spawn" 'B' = TRUE,                           // 0x14205
  6 enum ElementalState m_eesCurrentState = ELS_NORMAL,                      // 0x14206
  7 BOOL m_bSpawned = FALSE,                                                 // 0x14207: falls to the floor first
  8 BOOL m_bMovable "Movable" 'V' = TRUE,                                    // 0x14208
  9 RANGE m_fLookRange "Look range" 'O' = 30.0f,                             // 0x14209: stored only
 10 INDEX m_iFireCount "Fire count" = 2,                                     // 0x1420A
 11 FLOAT m_fUnused = 0.0f,                                                  // 0x1420B: stored only
 12 INDEX m_iUnused = 0,                                                     // 0x1420C: stored only
 13 FLOAT m_fDensity "Density" 'D' = 10000.0f,                               // 0x1420D
 20 CEntityPointer m_penPosition1 "Position 1",                              // 0x14214: stored only
 21 CEntityPointer m_penPosition2 "Position 2",                              // 0x14215
 22 CEntityPointer m_penPosition3 "Position 3",                              // 0x14216
 23 CEntityPointer m_penPosition4 "Position 4",                              // 0x14217
 24 CEntityPointer m_penPosition5 "Position 5",                              // 0x14218
 25 CEntityPointer m_penPosition6 "Position 6",                              // 0x14219
 30 CSoundObject m_soBackground,                                             // 0x1421E: its burning
 31 INDEX m_iSpawnCount = 0,                                                 // 0x1421F
 32 FLOAT m_fSpawnDamage = 1000000.0f,                                       // 0x14220: lost health a child
 33 BOOL m_bSpawnEnabled = FALSE,                                            // 0x14221: after its first throw
 34 CSoundObject m_soSound2,                                                 // 0x14222
 35 CSoundObject m_soSound3,                                                 // 0x14223
 36 INDEX m_iCountAsKill = 1,                                                // 0x14224: 0 for a child

components:
  0 class   CLASS_BASE          "Classes\\EnemyBase.ecl",                                  // 0x14200
  1 class   CLASS_TWISTER       "Classes\\Twister.ecl",                                    // 0x14201
  2 class   CLASS_WATER         "Classes\\Water.ecl",                                      // 0x14202
  3 class   CLASS_PROJECTILE    "Classes\\Projectile.ecl",                                 // 0x14203
  4 class   CLASS_BLOOD_SPRAY   "Classes\\BloodSpray.ecl",                                 // 0x14204
  5 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",                                // 0x14205
 30 model   MODEL_LAVA          "Models\\Enemies\\ElementalLava\\ElementalLava.mdl",       // 0x1421E
 31 model   MODEL_LAVA_BODY_FLARE "Models\\Enemies\\ElementalLava\\BodyFlare.mdl",         // 0x1421F
 32 model   MODEL_LAVA_HAND_FLARE "Models\\Enemies\\ElementalLava\\HandFlare.mdl",         // 0x14220
 33 texture TEXTURE_LAVA        "Models\\Enemies\\ElementalLava\\Lava04Fx.tex",            // 0x14221
 34 texture TEXTURE_LAVA_DETAIL "Models\\Enemies\\ElementalLava\\Detail.tex",              // 0x14222
 35 texture TEXTURE_LAVA_FLARE  "Models\\Enemies\\ElementalLava\\Flare.tex",               // 0x14223
220 sound   SOUND_LAVA_LAVABURN "Models\\Enemies\\ElementalLava\\Sounds\\LavaBurn.wav",    // 0x142DC
221 sound   SOUND_LAVA_ANGER    "Models\\Enemies\\ElementalLava\\Sounds\\Anger.wav",       // 0x142DD
222 sound   SOUND_LAVA_GROW     "ModelsMP\\Enemies\\ElementalLava\\Sounds\\Grow.wav",      // 0x142DE
250 sound   SOUND_LAVA_IDLE     "Models\\Enemies\\ElementalLava\\Sounds\\Idle.wav",        // 0x142FA
252 sound   SOUND_LAVA_WOUND    "Models\\Enemies\\ElementalLava\\Sounds\\Wound.wav",       // 0x142FC
253 sound   SOUND_LAVA_FIRE     "Models\\Enemies\\ElementalLava\\Sounds\\Fire.wav",        // 0x142FD
254 sound   SOUND_LAVA_KICK     "Models\\Enemies\\ElementalLava\\Sounds\\Kick.wav",        // 0x142FE
255 sound   SOUND_LAVA_DEATH    "Models\\Enemies\\ElementalLava\\Sounds\\Death.wav",       // 0x142FF

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    if (m_eecCharacter == ELC_LARGE) {
      PrecacheClass(CLASS_PROJECTILE, PT_LAVAMAN_BIG_BOMB);
    }
    if (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE) {
      PrecacheClass(CLASS_PROJECTILE, PT_LAVAMAN_BOMB);
    }
    PrecacheClass(CLASS_PROJECTILE, PT_LAVAMAN_STONE);
    PrecacheModel(MODEL_LAVA);
    PrecacheModel(MODEL_LAVA_BODY_FLARE);
    PrecacheModel(MODEL_LAVA_HAND_FLARE);
    PrecacheTexture(TEXTURE_LAVA);
    PrecacheTexture(TEXTURE_LAVA_DETAIL);
    PrecacheTexture(TEXTURE_LAVA_FLARE);
    PrecacheSound(SOUND_LAVA_IDLE);
    PrecacheSound(SOUND_LAVA_WOUND);
    PrecacheSound(SOUND_LAVA_FIRE);
    PrecacheSound(SOUND_LAVA_KICK);
    PrecacheSound(SOUND_LAVA_DEATH);
    PrecacheSound(SOUND_LAVA_ANGER);
    PrecacheSound(SOUND_LAVA_LAVABURN);
    PrecacheSound(SOUND_LAVA_GROW);
  }

  // Flames only on the normal body; they die out in the first second of its death.
  void RenderParticles(void)
  {
    if (m_eesCurrentState != ELS_NORMAL) {
      return;
    }
    FLOAT fPower = 1.0f;
    if (m_fSpiritStartTime != 0.0f) {
      const FLOAT t = _pTimer->CurrentTick() - m_fSpiritStartTime;
      fPower = t < 0.0f ? 1.0f : 1.0f - (t < 1.0f ? t : 1.0f);
    }
    Particles_Burning(this, 0.25f, fPower);
  }

  // No elemental hurts another; the Large one is not teleported; heavy bullets do less to a Big
  // one. Lost health allows children once it has thrown; dormant, it takes no damage.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (penInflictor != NULL && IsOfClass(penInflictor, "Elemental")) {
      return;
    }
    if (m_eecCharacter == ELC_LARGE && dmtType == DMT_TELEPORT) {
      return;
    }
    FLOAT fNewDamage = fDamageAmmount;
    if (dmtType == DMT_BULLET && m_eecCharacter == ELC_BIG) {
      fNewDamage = fDamageAmmount / 2.5f;
    }
    if (m_bSpawnEnabled && m_bDamageSpawn && (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE)) {
      if (m_iSpawnCount < ElementalSpawnsAllowed(m_fMaxHealth, en_fHealth, m_fSpawnDamage)) {
        SendEvent(EForceWound());
      }
    }
    if (m_eesCurrentState == ELS_NORMAL) {
      CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount > 100.0f ? fNewDamage : fDamageAmmount,
                                vHitPoint, vDirection);
    }
  }

  void *GetEntityInfo(void)
  {
    if (m_eecCharacter == ELC_LARGE) {
      return &eiElementalLarge;
    }
    return m_eecCharacter == ELC_BIG ? &eiElementalBig : &eiElementalSmall;
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    CEnemyBase::FillEntityStatistics(pes);
    pes->es_strName += " Lava";
    pes->es_strName += m_eecCharacter == ELC_LARGE ? " Large" : (m_eecCharacter == ELC_BIG ? " Big" : " Small");
    return TRUE;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("%s was killed by a Lava Golem"), (const char *)strPlayerName);
    return str;
  }

  BOOL CountAsKill(void)
  {
    return m_iCountAsKill;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("Data\\Messages\\Enemies\\ElementalLava.txt");
    return fnm;
  }

  // No debris: only its editor model is left.
  void BlowUp(void)
  {
    SwitchToEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
  }

  void LeaveStain(BOOL bGrow)
  {
  }

  void StandingAnim(void)
  {
    if (m_eesCurrentState == ELS_BOX) {
      StartModelAnim(ELEM_ANIM_STAND_BOX, APF_LOOPING | APF_NORESTART);
    } else if (m_eesCurrentState == ELS_PLANE) {
      StartModelAnim(ELEM_ANIM_STAND_PLANE, APF_LOOPING | APF_NORESTART);
    } else {
      StartModelAnim(ELEM_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    }
  }

  void StandingAnimFight(void)
  {
    StartModelAnim(ELEM_ANIM_STAND_FIGHT, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    if (m_eecCharacter == ELC_LARGE) {
      StartModelAnim(ELEM_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    } else if (m_eecCharacter == ELC_BIG) {
      StartModelAnim(ELEM_ANIM_WALK_BIG, APF_LOOPING | APF_NORESTART);
    } else {
      StartModelAnim(ELEM_ANIM_WALK_SMALL, APF_LOOPING | APF_NORESTART);
    }
  }

  void RunningAnim(void)
  {
    WalkingAnim();
  }

  void RotatingAnim(void)
  {
    WalkingAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    const INDEX iAnim = ELEM_ANIM_WOUND1 + IRnd() % 3;
    StartModelAnim(iAnim, 0);
    return iAnim;
  }

  INDEX AnimForDeath(void)
  {
    StartModelAnim(ELEM_ANIM_DEATH, 0);
    return ELEM_ANIM_DEATH;
  }

  void IdleSound(void)
  {
    PlaySound(m_soSound, SOUND_LAVA_IDLE, SPF_3D);
  }

  void SightSound(void)
  {
  }

  void WoundSound(void)
  {
    PlaySound(m_soSound, SOUND_LAVA_WOUND, SPF_3D);
  }

  void DeathSound(void)
  {
    PlaySound(m_soSound, SOUND_LAVA_DEATH, SPF_3D);
  }

  // The Big and the Large one are heard from farther.
  void EnemyPostInit(void)
  {
    if (m_eecCharacter == ELC_BIG) {
      m_soBackground.Set3DParameters(150.0f, 15.0f, 0.5f, 1.0f);
      m_soSound.Set3DParameters(200.0f, 0.0f, 1.0f, 1.0f);
      m_soSound2.Set3DParameters(200.0f, 0.0f, 1.0f, 1.0f);
      m_soSound3.Set3DParameters(200.0f, 0.0f, 1.0f, 1.0f);
    } else if (m_eecCharacter == ELC_LARGE) {
      m_soBackground.Set3DParameters(400.0f, 0.0f, 1.0f, 1.0f);
      m_soSound.Set3DParameters(400.0f, 50.0f, 1.0f, 1.0f);
      m_soSound2.Set3DParameters(400.0f, 50.0f, 1.0f, 1.0f);
      m_soSound3.Set3DParameters(400.0f, 50.0f, 1.0f, 1.0f);
    }
  }

  // The flares on the body and the hands, stretched with the body.
  void AddAttachments(void)
  {
    if (en_pmoModelObject->GetAttachmentModel(ELEM_ATTACHMENT_BODY_FLARE) == NULL) {
      AddAttachmentToModel(this, *en_pmoModelObject, ELEM_ATTACHMENT_BODY_FLARE, MODEL_LAVA_BODY_FLARE,
                           TEXTURE_LAVA_FLARE, 0, 0, 0);
      AddAttachmentToModel(this, *en_pmoModelObject, ELEM_ATTACHMENT_HAND_FLARE1, MODEL_LAVA_HAND_FLARE,
                           TEXTURE_LAVA_FLARE, 0, 0, 0);
      AddAttachmentToModel(this, *en_pmoModelObject, ELEM_ATTACHMENT_HAND_FLARE2, MODEL_LAVA_HAND_FLARE,
                           TEXTURE_LAVA_FLARE, 0, 0, 0);
      en_pmoModelObject->StretchModel(en_pmoModelObject->mo_Stretch);
      ModelChangeNotify();
    }
  }

  // The model's stretch for its size.
  FLOAT SizeStretch(void)
  {
    return m_eecCharacter == ELC_LARGE ? 40.0f : (m_eecCharacter == ELC_BIG ? 5.0f : 1.5f);
  }

  // A child of the next smaller size thrown out of it, when the lost health (and dying) allows.
  void SpawnNewElemental(void)
  {
    INDEX ctAllowed = ElementalSpawnsAllowed(m_fMaxHealth, en_fHealth, m_fSpawnDamage);
    if (m_bBlowupSpawn && (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE) && en_fHealth <= 0.0f) {
      ctAllowed += 2;
    }
    if (m_iSpawnCount >= ctAllowed) {
      return;
    }
    CPlacement3D pl;
    const FLOAT fHeading = 180.0f * FRnd() - 90.0f;
    if (m_eecCharacter == ELC_LARGE) {
      pl = CPlacement3D(FLOAT3D(0.685096f, 71.3588f, -11.65656f), ANGLE3D(fHeading, 30.0f + 30.0f * FRnd(), 0.0f));
    } else {
      pl = CPlacement3D(FLOAT3D(0.085637f, 8.91985f, -1.45707f), ANGLE3D(fHeading, 40.0f + 20.0f * FRnd(), 0.0f));
    }
    pl.RelativeToAbsolute(GetPlacement());

    CEntityPointer pen = GetWorld()->CreateEntity(pl, GetClass());
    CElemental *penChild = (CElemental *)&*pen;
    penChild->m_eetType = m_eetType;
    penChild->m_eecCharacter = m_eecCharacter == ELC_LARGE ? ELC_BIG : ELC_SMALL;
    penChild->m_eesStartState = ELS_BOX;
    penChild->m_fDensity = m_fDensity;
    penChild->m_colColor = m_colColor;
    penChild->m_penEnemy = m_penEnemy;
    penChild->m_ttTarget = m_ttTarget;
    penChild->m_bSpawned = TRUE;
    penChild->Initialize(EVoid());
    const FLOAT fSpeed = m_eecCharacter == ELC_LARGE ? -40.0f : -20.0f;
    penChild->LaunchAsFreeProjectile(FLOAT3D(0.0f, 0.0f, fSpeed), this);
    penChild->SetDesiredRotation(ANGLE3D(0.0f, 0.0f, FRnd() * 360.0f - 180.0f));

    CEntityPointer penSpray = CreateEntity(pl, CLASS_BLOOD_SPRAY);
    penSpray->SetParent(penChild);
    ESpawnSpray eSpawnSpray;
    eSpawnSpray.sptType = SPT_LAVA_STONES;
    eSpawnSpray.fDamagePower = 4.0f;
    eSpawnSpray.fSizeMultiplier = 0.5f;
    eSpawnSpray.vDirection = FLOAT3D(0.0f, -0.5f, 0.0f);
    eSpawnSpray.penOwner = penChild;
    penSpray->Initialize(eSpawnSpray);
    m_iSpawnCount++;
  }

  // A big bomb from the offset, leading its target, thrown flatter the nearer the target is.
  void BossFirePredictedLavaRock(FLOAT3D vOffset)
  {
    if (!HasEnemy()) {
      return;
    }
    const FLOAT3D vLaunch = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
    const FLOAT3D vTarget = m_penEnemy->GetPlacement().pl_vPosition;
    const FLOAT fDistance = (vLaunch - vTarget).Length() / 150.0f;
    const FLOAT fPitch = ((fDistance < 1.0f ? fDistance : 1.0f) - 0.75f) * 45.0f;
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    FLOAT3D vSpeed(0.0f, 0.0f, 0.0f);
    if (m_penEnemy->GetPhysicsFlags() & EPF_ISMOVABLE) {
      vSpeed = ((CMovableEntity *)&*m_penEnemy)->en_vCurrentTranslation;
    }
    FLOAT fLaunchSpeed = 0.0f, fRelativeHdg = 0.0f;
    CalculateAngularLaunchParams(vLaunch, (pei != NULL ? pei->vTargetCenter(2) : 0.0f) - 2.0f, vTarget, vSpeed, fPitch,
                                 fLaunchSpeed, fRelativeHdg);
    FLOAT3D vAim;
    GetEntityInfoPosition(m_penEnemy, pei != NULL ? &pei->vTargetCenter(1) : NULL, vAim);
    CPlacement3D plBomb;
    PrepareFreeFlyingProjectile(plBomb, vAim, vOffset, ANGLE3D(fRelativeHdg, fPitch, 0.0f));
    CEntityPointer penBomb = CreateEntity(plBomb, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_LAVAMAN_BIG_BOMB;
    eLaunch.fSpeed = fLaunchSpeed;
    penBomb->Initialize(eLaunch);
  }

  // The Big one's lava bomb, lobbed at 20 degrees, leading its target.
  void FireLavaBomb(void)
  {
    if (!HasEnemy()) {
      return;
    }
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    FLOAT3D vSpeed(0.0f, 0.0f, 0.0f);
    if (m_penEnemy->GetPhysicsFlags() & EPF_ISMOVABLE) {
      vSpeed = ((CMovableEntity *)&*m_penEnemy)->en_vCurrentTranslation;
    }
    FLOAT fLaunchSpeed = 0.0f, fRelativeHdg = 0.0f;
    CalculateAngularLaunchParams(GetPlacement().pl_vPosition,
                                 7.55665f - (pei != NULL ? pei->vTargetCenter(2) : 0.0f) - 0.5f,
                                 m_penEnemy->GetPlacement().pl_vPosition, vSpeed, 20.0f, fLaunchSpeed, fRelativeHdg);
    FLOAT3D vAim;
    GetEntityInfoPosition(m_penEnemy, pei != NULL ? &pei->vTargetCenter(1) : NULL, vAim);
    CPlacement3D plBomb;
    PrepareFreeFlyingProjectile(plBomb, vAim, FLOAT3D(-2.16474f, 7.55665f, -2.38331f),
                                ANGLE3D(fRelativeHdg, 20.0f, 0.0f));
    CEntityPointer penBomb = CreateEntity(plBomb, CLASS_PROJECTILE);
    ELaunchProjectile eLaunch;
    eLaunch.penLauncher = this;
    eLaunch.prtType = PT_LAVAMAN_BOMB;
    eLaunch.fSpeed = fLaunchSpeed;
    penBomb->Initialize(eLaunch);
  }

  // The Small one's lava stone.
  void FireLavaStone(void)
  {
    ShootProjectile(PT_LAVAMAN_STONE, FLOAT3D(-0.649422f, 2.266995f, -0.714993f), ANGLE3D(0.0f, 0.0f, 0.0f));
  }

  // The stomp: range damage around it, a shake for the bigger ones, a shockwave.
  void HitGround(void)
  {
    FLOAT3D vCentre = GetPlacement().pl_vPosition;
    if (m_penEnemy != NULL) {
      const FLOATmatrix3D &m = m_penEnemy->GetRotationMatrix();
      vCentre += FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
    }
    FLOAT fDamage = 25.0f, fHotSpot = 2.5f, fShockwave = 1.0f;
    if (m_eecCharacter == ELC_LARGE) {
      fDamage = 150.0f;
      fHotSpot = 7.5f;
      fShockwave = 10.0f;
    } else if (m_eecCharacter == ELC_BIG) {
      fDamage = 75.0f;
      fHotSpot = 5.0f;
      fShockwave = 3.0f;
    }
    InflictRangeDamage(this, DMT_IMPACT, fDamage, vCentre, fHotSpot, m_fCloseDistance);

    if (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE) {
      // 0.5 up and down and 12.5 degrees of banking for the large one, 0.2 and 5 for the big
      StartScreenShake(this, _pTimer->CurrentTick(),
                       PoweredShake(m_eecCharacter == ELC_LARGE ? 5.0f : 2.0f, 450.0f, 3.0f, FALSE));
    }
    SpawnShockwave(fShockwave);
  }

  void SpawnShockwave(FLOAT fSize)
  {
    CPlacement3D pl = GetPlacement();
    pl.pl_vPosition(2) += 0.1f;
    CEntityPointer pen = CreateEntity(pl, CLASS_BASIC_EFFECT);
    ESpawnEffect eSpawnEffect;
    eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
    eSpawnEffect.betType = BET_CANNON_SHOCKWAVE;
    eSpawnEffect.vStretch = FLOAT3D(fSize, fSize, fSize);
    pen->Initialize(eSpawnEffect);
  }

  // Its next throw after the fire time and a fifth more at most.
  void SetNextShootTime(void)
  {
    m_fShootTime = _pTimer->CurrentTick() + m_fAttackFireTime * (1.0f + FRnd() / 5.0f);
  }

  // The time the playing animation has left.
  FLOAT RemainingAnimTime(void)
  {
    return GetCurrentAnimLength() - GetPassedTime();
  }
  // Starts a throw smoothly, after what the model plays now; how long that still runs.
  FLOAT StartThrow(INDEX iAnim)
  {
    const FLOAT tmRest = RemainingAnimTime();
    StartModelAnim(iAnim, APF_SMOOTHCHANGE);
    return tmRest;
  }

  // A brush, an editor model or nothing at all: what it lands on.
  static BOOL IsFloorLike(CEntity *pen)
  {
    return pen != NULL && (pen->GetRenderType() & 4) != 0;
  }

procedures:
  // A thrown child falls until it lands, at most 10 s.
  FallOnFloor() {   // 0x1420000
    SetPhysicsFlags(ELEM_PHYSICS_NORMAL);
    wait(10.0f) {
      on (EBegin) : { resume; }
      on (ETouch eTouch) : {
        if (IsFloorLike(eTouch.penOther)) {
          StopMoving();
          stop;
        }
        resume;
      }
      on (ETimer) : { stop; }
      otherwise () : { resume; }
    }
    StartModelAnim(ELEM_ANIM_LAND, 0);
    return EReturn();
  }

  // Its throw by size; from now on lost health spawns children.
  LavamanFire() {   // 0x1420003
    m_bSpawnEnabled = TRUE;
    if (m_eecCharacter == ELC_LARGE) {
      autowait(StartThrow(ELEM_ANIM_BOSS_THROW) + 0.95f);
      BossFirePredictedLavaRock(FLOAT3D(40.427597f, 39.58464f, -55.897198f));
      PlaySound(m_soSound3, SOUND_LAVA_FIRE, SPF_3D);
      autowait(1.065f);
      BossFirePredictedLavaRock(FLOAT3D(-15.8624f, 43.4476f, -53.7492f));
      PlaySound(m_soSound2, SOUND_LAVA_FIRE, SPF_3D);
      StartModelAnim(ELEM_ANIM_STAND, APF_SMOOTHCHANGE);
      autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
      MaybeSwitchToAnotherPlayer();
      SetNextShootTime();
      return EReturn();
    }
    if (m_eecCharacter == ELC_BIG) {
      autowait(StartThrow(ELEM_ANIM_THROW) + 0.9f);
      FireLavaBomb();
      PlaySound(m_soSound, SOUND_LAVA_FIRE, SPF_3D);
    } else {
      autowait(StartThrow(ELEM_ANIM_THROW) + 0.8f);
      FireLavaStone();
      PlaySound(m_soSound, SOUND_LAVA_FIRE, SPF_3D);
    }
    autowait(GetAnimLength(ELEM_ANIM_THROW) - 0.9f);
    StandingAnim();
    autowait(CTimer::TickQuantum);
    if (m_eecCharacter == ELC_BIG) {
      MaybeSwitchToAnotherPlayer();
    }
    SetNextShootTime();
    return EReturn();
    // never reached: the ids the state's continuations keep in saved games
    if (FALSE) {
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
    }
  }

  // The stomp.
  LavamanHit() {   // 0x142001E
    StartModelAnim(ELEM_ANIM_STOMP, 0);
    autowait(0.6f);
    HitGround();
    PlaySound(m_soSound2, SOUND_LAVA_KICK, SPF_3D);
    StartModelAnim(ELEM_ANIM_STAND, APF_SMOOTHCHANGE);
    autocall CMovableModelEntity::WaitUntilScheduledAnimStarts() EReturn;
    return EReturn();
  }

  // Wounds throw out children once it has thrown.
  BeWounded(EDamage eDamage) : CEnemyBase::BeWounded {   // 0x1420023
    if (m_bSpawnEnabled) {
      SpawnNewElemental();
    }
    jump CEnemyBase::BeWounded(eDamage);
  }

  // Out of the box it rises to its normal form.
  BoxToNormal() {   // 0x1420024
    m_eesCurrentState = ELS_NORMAL;
    SetPhysicsFlags(ELEM_PHYSICS_NORMAL);
    ChangeCollisionBoxIndexWhenPossible(0);
    PlaySound(m_soSound2, SOUND_LAVA_GROW, SPF_3D);
    StartModelAnim(ELEM_ANIM_WALK_BIG, 0);
    AddAttachments();
    autowait(GetAnimLength(ELEM_ANIM_WALK_BIG));
    return EReturn();
  }

  // Out of the plane it shows itself and rises.
  PlaneToNormal() {   // 0x1420027
    m_eesCurrentState = ELS_NORMAL;
    SwitchToModel();
    SetPhysicsFlags(ELEM_PHYSICS_NORMAL);
    ChangeCollisionBoxIndexWhenPossible(0);
    PlaySound(m_soSound2, SOUND_LAVA_GROW, SPF_3D);
    StartModelAnim(ELEM_ANIM_LAND, 0);
    AddAttachments();
    autowait(GetAnimLength(ELEM_ANIM_LAND));
    return EReturn();
  }

  // Its first attack wakes a dormant one.
  InitializeAttack() : CEnemyBase::InitializeAttack {   // 0x142002A
    if (m_eesCurrentState == ELS_BOX) {
      autocall BoxToNormal() EReturn;
    } else if (m_eesCurrentState == ELS_PLANE) {
      autocall PlaneToNormal() EReturn;
    }
    jump CEnemyBase::InitializeAttack();
  }

  Fire() : CEnemyBase::Fire {   // 0x1420032
    jump LavamanFire();
  }

  Hit() : CEnemyBase::Hit {   // 0x1420033
    jump LavamanHit();
  }

  // Two more children as it dies, then the enemy base's death without the bump texture.
  Death() : CEnemyBase::Death {   // 0x1420034
    if (m_bBlowupSpawn && (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE)) {
      SpawnNewElemental();
      SpawnNewElemental();
    }
    autocall CEnemyBase::Death() EEnd;
    en_pmoModelObject->mo_toBump.SetData(NULL);
    return EEnd();
    // never reached: the ids the state's continuations keep in saved games
    if (FALSE) {
      autowait(0.0f);
    }
  }

  // The Large one's entrance: a roar and two stomps.
  BossAppear() {   // 0x142003A
    autowait(2.0f);
    m_fFadeStartTime = _pTimer->CurrentTick();
    StartModelAnim(ELEM_ANIM_ROAR, 0);
    PlaySound(m_soSound, SOUND_LAVA_ANGER, SPF_3D);
    autowait(GetAnimLength(ELEM_ANIM_ROAR) - CTimer::TickQuantum);
    StartModelAnim(ELEM_ANIM_STOMP, APF_SMOOTHCHANGE);
    autowait(0.7f);
    HitGround();
    PlaySound(m_soSound2, SOUND_LAVA_KICK, SPF_3D);
    autowait(GetAnimLength(ELEM_ANIM_STOMP) - 0.7f - CTimer::TickQuantum);
    StartModelAnim(ELEM_ANIM_STOMP, 0);
    autowait(0.6f);
    HitGround();
    PlaySound(m_soSound3, SOUND_LAVA_KICK, SPF_3D);
    autowait(GetAnimLength(ELEM_ANIM_STOMP) - 0.6f - CTimer::TickQuantum);
    return EReturn();
  }

  // A thrown child falls first; the bigger ones burn audibly; the Large one makes its entrance.
  PreMainLoop() : CEnemyBase::PreMainLoop {   // 0x1420047
    if (m_bSpawned) {
      m_bSpawned = FALSE;
      m_iCountAsKill = 0;
      autocall FallOnFloor() EReturn;
    }
    if (m_eecCharacter == ELC_BIG || m_eecCharacter == ELC_LARGE) {
      PlaySound(m_soBackground, SOUND_LAVA_LAVABURN, SPF_3D | SPF_LOOP);
    }
    if (m_eecCharacter == ELC_LARGE) {
      autocall BossAppear() EReturn;
    }
    return EReturn();
  }

  Main() {
    m_eetType = ELT_LAVA;
    InitAsModel();
    SetPhysicsFlags(m_bMovable ? ELEM_PHYSICS_NORMAL : ELEM_PHYSICS_FIXED);
    SetCollisionFlags(ELEM_COLLISION_FLAGS);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = m_fDensity;
    m_fSpawnDamage = 1000000.0f;
    m_fDamageWounded = 1000000.0f;
    m_bSpawnEnabled = FALSE;
    m_bBoss = FALSE;

    m_fBlowUpAmount = 1e30f;
    SetComponents(this, *en_pmoModelObject, MODEL_LAVA, TEXTURE_LAVA, 0, 0, TEXTURE_LAVA_DETAIL);
    ModelChangeNotify();

    if (m_eecCharacter == ELC_LARGE) {
      m_sptType = SPT_SMALL_LAVA_STONES;
      en_fHealth = 10000.0f;
      m_fMaxHealth = 10000.0f;
      m_fSpawnDamage = 2000.0f;
      m_bBoss = TRUE;
      m_fWalkSpeed = 1.0f + 0.5f * FRnd();
      m_aWalkRotateSpeed = 25.0f + 10.0f * FRnd();
      m_fAttackRunSpeed = 2.0f + FRnd();
      m_aAttackRotateSpeed = 245.0f + 50.0f * FRnd();
      m_fCloseRunSpeed = 2.0f + FRnd();
      m_aCloseRotateSpeed = 245.0f + 50.0f * FRnd();
      m_fAttackDistance = 300.0f;
      m_fCloseDistance = 60.0f;
      m_fStopDistance = 30.0f;
      m_fAttackFireTime = 0.5f;
      m_fCloseFireTime = 1.0f;
      m_fIgnoreRange = 600.0f;
      m_iScore = 50000.0f;
    } else if (m_eecCharacter == ELC_BIG) {
      m_sptType = SPT_LAVA_STONES;
      en_fHealth = 800.0f;
      m_fMaxHealth = 800.0f;
      m_fSpawnDamage = 500.0f;
      m_fWalkSpeed = 1.5f + FRnd();
      m_aWalkRotateSpeed = 25.0f + 10.0f * FRnd();
      m_fAttackRunSpeed = 6.0f + FRnd();
      m_aAttackRotateSpeed = 300.0f + 50.0f * FRnd();
      m_fCloseRunSpeed = 2.0f + 2.0f * FRnd();
      m_aCloseRotateSpeed = 300.0f + 50.0f * FRnd();
      m_fAttackDistance = 150.0f;
      m_fCloseDistance = 20.0f;
      m_fStopDistance = 5.0f;
      m_fAttackFireTime = 0.5f;
      m_fCloseFireTime = 1.0f;
      m_fIgnoreRange = 400.0f;
      m_iScore = 2500.0f;
    } else {
      m_sptType = SPT_LAVA_STONES;
      en_fHealth = 100.0f;
      m_fMaxHealth = 100.0f;
      m_fSpawnDamage = 1000000.0f;
      m_fWalkSpeed = 1.5f + FRnd();
      m_aWalkRotateSpeed = 25.0f + 10.0f * FRnd();
      m_fAttackRunSpeed = 6.0f + 2.0f * FRnd();
      m_aAttackRotateSpeed = 500.0f + 50.0f * FRnd();
      m_fCloseRunSpeed = 4.0f + 3.0f * FRnd();
      m_aCloseRotateSpeed = 500.0f + 50.0f * FRnd();
      m_fAttackDistance = 100.0f;
      m_fCloseDistance = 10.0f;
      m_fStopDistance = 5.0f;
      m_fAttackFireTime = 1.5f;
      m_fCloseFireTime = 1.0f;
      m_fIgnoreRange = 200.0f;
      m_iScore = 500.0f;
    }

    if (!m_bMovable) {
      m_eesStartState = ELS_NORMAL;
      m_bDamageSpawn = FALSE;
      m_bBlowupSpawn = FALSE;
      if (m_iFireCount < 1) {
        WarningMessage("Entity: %s - Fire count must be greater than zero", (const char *)GetName());
        m_iFireCount = 1;
      }
    }

    m_eesCurrentState = m_eesStartState;
    RemoveAttachmentFromModel(*en_pmoModelObject, ELEM_ATTACHMENT_BODY_FLARE);
    RemoveAttachmentFromModel(*en_pmoModelObject, ELEM_ATTACHMENT_HAND_FLARE1);
    RemoveAttachmentFromModel(*en_pmoModelObject, ELEM_ATTACHMENT_HAND_FLARE2);
    if (m_eesCurrentState == ELS_PLANE) {
      SetPhysicsFlags(ELEM_PHYSICS_FIXED);
      SwitchToEditorModel();
    } else if (m_eesCurrentState == ELS_BOX) {
      SetPhysicsFlags(ELEM_PHYSICS_BOX);
    } else {
      SetPhysicsFlags(ELEM_PHYSICS_NORMAL);
      AddAttachments();
    }

    StandingAnim();
    {
      const FLOAT fStretch = SizeStretch();
      en_pmoModelObject->StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    }
    ModelChangeNotify();
    jump CEnemyBase::MainLoop();
  }
};
