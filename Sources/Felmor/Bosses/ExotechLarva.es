346
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>

// flesh of huge mass: nothing pushes it; eyes and aim below its origin
static EntityInfo eiExotechLarva = {EIBT_FLESH, 1.0e10f, FLOAT3D(0.0f, -1.0f, 0.0f), FLOAT3D(0.0f, -1.5f, 0.0f)};

// a glider: wanted translation absolute, slides along what blocks it
#define LARVA_PHYSICS_FLAGS 0x200002A5UL
#define LARVA_COLLISION_FLAGS 0x37C02UL

// the body's attachment positions
#define BODY_ATTACHMENT_ARM_RIGHT 0   // arm 2, mirrored
#define BODY_ATTACHMENT_ARM_LEFT 1    // arm 1
#define BODY_ATTACHMENT_SHELL 2
#define BODY_ATTACHMENT_BACKARMS 3
#define ARM_ATTACHMENT_PLASMAGUN 0
#define PLASMAGUN_ATTACHMENT_BALL 1
#define SHELL_ATTACHMENT_BEAM 0
#define SHELL_ATTACHMENT_ENERGYBEAMS 1
#define SHELL_ATTACHMENT_FLARE 2

// the body's animations
#define LARVA_ANIM_DEFAULT 2
#define LARVA_ANIM_TORECHARGE 5
#define LARVA_ANIM_RECHARGE 6
#define LARVA_ANIM_FROMRECHARGE 7
#define BACKARMS_ANIM_UNFOLD 1
#define BACKARMS_ANIM_UNFOLDED 2
#define PLASMAGUN_ANIM_FIRE 1

// the reminders it sends itself
#define REMINDER_RECHARGE_CHECK 128
#define REMINDER_FIRE_LASERS 129
#define REMINDER_EXPLODE_LASERS 130
#define REMINDER_HIDE_BEAMS 131
#define REMINDER_TAIL_CHECK 145
#define REMINDER_POSE_REACHED 156
#define REMINDER_POSE_LEFT 157
#define REMINDER_LASERS_READY 160

// health marks, in parts of its maximal health
#define LARVA_ARM2_MARK 0.6666f
#define LARVA_ARM1_MARK 0.3333f
#define LARVA_NO_OFFSPRING_MARK 0.1f
#define LARVA_RECHARGED_MARK 0.95f
#define LARVA_RECHARGE_MARK 0.7f   // of its start health

// the charger's m_bOperational and m_bBeamActive
#define CHARGER_OPERATIONAL 0x15F01UL
#define CHARGER_BEAM_ACTIVE 0x15F02UL

#define LARVA_CHARGER_REACH 5.0f       // horizontally, where it recharges
#define LARVA_MARKER_REACH 0.1f        // on its marker
#define LARVA_FIRST_MARKER_REACH 5.0f  // where the first flight ends
#define LARVA_PLAYER_RANGE 200.0f      // players it takes as enemy
#define LARVA_TAIL_RANGE 9.0f          // a player this close draws an offspring
#define LARVA_TARGET_CHECK 5.0f        // seconds between two looks for a better player
#define LARVA_RAISE 4.4f               // the explosions' height over its origin, unscaled
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/BloodSpray";
uses "Felmor/Bosses/ExotechLarvaCharger";
uses "Felmor/Bosses/LarvaOffspring";
uses "Felmor/World/NavigationMarker";
uses "Felmor/World/WorldSettingsController";

// What the larva heads for.
enum LarvaTarget {
  0 LT_NONE "",
  1 LT_ENEMY "",
  2 LT_RECHARGER "",
};

// Both sent by the larva to itself: an arm is lost, and the recharge pose is taken or left.
event ELarvaArmDestroyed {   // 0x15A0000
  INDEX iArm,
};

event ELarvaRechargePose {   // 0x15A0001
  BOOL bStart,
};

%{
// The heading difference into [-180, 180).
static FLOAT LarvaNormalizedHeading(FLOAT a)
{
  return (FLOAT)(fmod(fmod(a + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f);
}
%}

// The larva boss: a huge creature that glides over a grid of navigation markers towards the
// player, fires plasma volleys and guided offspring, loses its arms at two thirds and one third
// of its health, then fights with two back lasers, and heals at its charger while a battery of it
// works. It wakes on a trigger and dies in nine explosions.
class export CExotechLarva : CEnemyBase {
name "ExotechLarva";
thumbnail "Thumbnails\\ExotechLarva.tbn";

properties:
 10 CEntityPointer m_penGridMarker "Larva 1st Grid Marker" COLOR(0x7F0000FF),         // 0x15A0A
 11 CEntityPointer m_penPreviousMarker,                                                // 0x15A0B
 15 FLOAT m_fMinDistance "Larva MinDist From Player" COLOR(0x7F0000FF) = 25.0f,        // 0x15A0F
 16 FLOAT m_fStretch = 2.5f,                                                           // 0x15A10
 17 FLOAT m_fStartHealth = 20000.0f,                                                   // 0x15A11
 19 FLOAT m_fRechargePerSecond "Larva Recharge health/sec" COLOR(0x7F0000FF) = 100.0f, // 0x15A13
 18 enum LarvaTarget m_ltTarget = LT_ENEMY,                                            // 0x15A12
 30 CEntityPointer m_penFirstRechargeTarget "Larva First Recharge target" COLOR(0x7F0000FF), // 0x15A1E
 31 BOOL m_bFirstRechargeDone = FALSE,                                                 // 0x15A1F
 20 FLOAT3D m_vLeftPlasmaOffset = FLOAT3D(0, 0, 0),                                    // 0x15A14
 21 FLOAT3D m_vRightPlasmaOffset = FLOAT3D(0, 0, 0),                                   // 0x15A15
 23 FLOAT3D m_vTailOffset = FLOAT3D(0, 0, 0),                                          // 0x15A17
 24 FLOAT3D m_vLeftLaserSource = FLOAT3D(0, 0, 0),                                     // 0x15A18
 25 FLOAT3D m_vRightLaserSource = FLOAT3D(0, 0, 0),                                    // 0x15A19
 40 BOOL m_bLeftArm = TRUE,                                                            // 0x15A28: arm 1
 41 BOOL m_bRightArm = TRUE,                                                           // 0x15A29: arm 2
 42 INDEX m_iExplodingArm = 1,                                                         // 0x15A2A
 45 FLOAT m_fRechargeLimit = 1.0f,                                                     // 0x15A2D
 46 BOOL m_bArmExplosionPending = FALSE,                                               // 0x15A2E
 47 BOOL m_bActive = TRUE,                                                             // 0x15A2F
 48 BOOL m_bRechargePose = FALSE,                                                      // 0x15A30
 49 BOOL m_bLasersDeployed = FALSE,                                                    // 0x15A31
 51 BOOL m_bSpare = TRUE,                                                              // 0x15A33: kept for worlds
 54 CEntityPointer m_penRecharger "Larva Recharger" COLOR(0x00FF00FF),                 // 0x15A36
 60 FLOAT m_tmLastTargetCheck = 0.0f,                                                  // 0x15A3C
 70 CPlacement3D m_plArmDebris = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)),     // 0x15A46
 71 FLOAT3D m_aArmDebrisRotation = FLOAT3D(0, 0, 0),                                   // 0x15A47
 72 CPlacement3D m_plGunDebris = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)),     // 0x15A48
 73 FLOAT3D m_aGunDebrisRotation = FLOAT3D(0, 0, 0),                                   // 0x15A49
 74 FLOAT3D m_vArmDebrisSpeed = FLOAT3D(0, 0, 0),                                      // 0x15A4A
 75 INDEX m_iExplosionsLeft = 0,                                                       // 0x15A4B
 80 INDEX m_iFireChoice = 0,                                                           // 0x15A50
 81 BOOL m_bGoingToRecharge = FALSE,                                                   // 0x15A51
 90 CEntityPointer m_penKiller,                                                        // 0x15A5A
100 FLOAT m_tmNextLaser = 0.0f,                                                        // 0x15A64
101 FLOAT m_fMinLaserInterval "Larva min. laser interval" COLOR(0x7F0000FF) = 5.0f,    // 0x15A65
102 BOOL m_bLeftLaserHit = FALSE,                                                      // 0x15A66
103 BOOL m_bRightLaserHit = FALSE,                                                     // 0x15A67
104 FLOAT3D m_vLeftLaserTarget = FLOAT3D(0, 0, 0),                                     // 0x15A68
105 FLOAT3D m_vRightLaserTarget = FLOAT3D(0, 0, 0),                                    // 0x15A69
110 BOOL m_bInitialMove = FALSE,                                                       // 0x15A6E
150 CEntityPointer m_penArmBlow1Target "Larva ArmBlow#1 Target" COLOR(0x7F0000FF),     // 0x15A96
151 CEntityPointer m_penArmBlow2Target "Larva ArmBlow#2 Target" COLOR(0x7F0000FF),     // 0x15A97
152 CEntityPointer m_penLarvaDeathTarget "Larva Death Target" COLOR(0x7F0000FF),       // 0x15A98
200 CSoundObject m_soPlasmaLeft,                                                       // 0x15AC8: also the back arms
201 CSoundObject m_soPlasmaRight,                                                      // 0x15AC9
202 CSoundObject m_soTail,                                                             // 0x15ACA
203 CSoundObject m_soArm,                                                              // 0x15ACB
204 CSoundObject m_soVoice,                                                            // 0x15ACC
205 CSoundObject m_soLaser,                                                            // 0x15ACD

components:
  1 class   CLASS_BASE            "Classes\\EnemyBase.ecl",
  2 class   CLASS_BASIC_EFFECT    "Classes\\BasicEffect.ecl",
  3 class   CLASS_PROJECTILE      "Classes\\Projectile.ecl",
  4 class   CLASS_BLOOD_SPRAY     "Classes\\BloodSpray.ecl",
  5 class   CLASS_OFFSPRING       "Classes\\LarvaOffspring.ecl",
 10 model   MODEL_EXOTECHLARVA    "ModelsMP\\Enemies\\ExotechLarva\\ExotechLarva.mdl",
 11 texture TEXTURE_EXOTECHLARVA  "ModelsMP\\Enemies\\ExotechLarva\\ExotechLarva.tex",
 12 model   MODEL_BODY            "ModelsMP\\Enemies\\ExotechLarva\\Body.mdl",
 13 texture TEXTURE_BODY          "ModelsMP\\Enemies\\ExotechLarva\\Body.tex",
 14 model   MODEL_BEAM            "ModelsMP\\Enemies\\ExotechLarva\\Beam.mdl",
 15 texture TEXTURE_BEAM          "ModelsMP\\Effects\\Laser\\Laser.tex",
 16 model   MODEL_ENERGYBEAMS     "ModelsMP\\Enemies\\ExotechLarva\\EnergyBeams.mdl",
 17 texture TEXTURE_ENERGYBEAMS   "ModelsMP\\Enemies\\ExotechLarva\\EnergyBeams.tex",
 18 model   MODEL_FLARE           "ModelsMP\\Enemies\\ExotechLarva\\EffectFlare.mdl",
 19 texture TEXTURE_FLARE         "ModelsMP\\Enemies\\ExotechLarva\\EffectFlare.tex",
 30 model   MODEL_ARM             "ModelsMP\\Enemies\\ExotechLarva\\Arm.mdl",
 31 texture TEXTURE_ARM           "ModelsMP\\Enemies\\ExotechLarva\\Arm.tex",
 32 model   MODEL_PLASMAGUN       "ModelsMP\\Enemies\\ExotechLarva\\Weapons\\PlasmaGun.mdl",
 33 texture TEXTURE_PLASMAGUN     "ModelsMP\\Enemies\\ExotechLarva\\Weapons\\PlasmaGun.tex",
 34 model   MODEL_BACKARMS        "ModelsMP\\Enemies\\ExotechLarva\\BackArms.mdl",
 36 model   MODEL_DEBRIS_BODY     "ModelsMP\\Enemies\\ExotechLarva\\Debris\\BodyDebris.mdl",
 37 model   MODEL_DEBRIS_TAIL01   "ModelsMP\\Enemies\\ExotechLarva\\Debris\\TailDebris01.mdl",
 38 model   MODEL_DEBRIS_TAIL02   "ModelsMP\\Enemies\\ExotechLarva\\Debris\\TailDebris02.mdl",
 39 model   MODEL_DEBRIS_FLESH    "Models\\Effects\\Debris\\Flesh\\Flesh.mdl",
 40 texture TEXTURE_DEBRIS_FLESH  "Models\\Effects\\Debris\\Flesh\\FleshRed.tex",
 41 model   MODEL_PLASMA          "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\Projectile.mdl",
 42 texture TEXTURE_PLASMA        "ModelsMP\\Enemies\\ExotechLarva\\Projectile\\Projectile.tex",
 50 sound   SOUND_FIRE_PLASMA     "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\FirePlasma.wav",
 51 sound   SOUND_FIRE_TAIL       "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\FireTail.wav",
 52 sound   SOUND_LASER_CHARGE    "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\LaserCharge.wav",
 53 sound   SOUND_DEATH           "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\Death.wav",
 54 sound   SOUND_ARM_EXPLODE     "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\ArmDestroy.wav",
 55 sound   SOUND_CHIRP           "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\Chirp.wav",
 56 sound   SOUND_DEPLOY_LASER    "ModelsMP\\Enemies\\ExotechLarva\\Sounds\\DeployLaser.wav",

functions:
  /*------------------------------------------------------------------------ what it is */

  // The grid marker takes navigation markers, the recharger floor chargers; exactly those.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CExotechLarva, m_penRecharger)) {
      return IsOfClass(penTarget, "ExotechLarvaCharger");
    }
    if (slPropertyOffset == _offsetof(CExotechLarva, m_penGridMarker)) {
      return IsOfClass(penTarget, "NavigationMarker");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // The offspring class is left to the level: it is loaded with the first tail shot.
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheClass(CLASS_BASIC_EFFECT, BET_ROCKET);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON);
    PrecacheClass(CLASS_BLOOD_SPRAY, -1);
    PrecacheClass(CLASS_PROJECTILE, PT_EXOTECHLARVA_TAIL_PROJECTILE);
    PrecacheClass(CLASS_PROJECTILE, PT_EXOTECHLARVA_PLASMA);
    PrecacheModel(MODEL_EXOTECHLARVA);
    PrecacheModel(MODEL_BODY);
    PrecacheModel(MODEL_BEAM);
    PrecacheModel(MODEL_ENERGYBEAMS);
    PrecacheModel(MODEL_FLARE);
    PrecacheTexture(TEXTURE_EXOTECHLARVA);
    PrecacheTexture(TEXTURE_BODY);
    PrecacheTexture(TEXTURE_BEAM);
    PrecacheTexture(TEXTURE_ENERGYBEAMS);
    PrecacheTexture(TEXTURE_FLARE);
    PrecacheModel(MODEL_ARM);
    PrecacheModel(MODEL_PLASMAGUN);
    PrecacheModel(MODEL_BACKARMS);
    PrecacheModel(MODEL_DEBRIS_BODY);
    PrecacheModel(MODEL_DEBRIS_TAIL01);
    PrecacheModel(MODEL_DEBRIS_TAIL02);
    PrecacheModel(MODEL_DEBRIS_FLESH);
    PrecacheModel(MODEL_PLASMA);
    PrecacheTexture(TEXTURE_ARM);
    PrecacheTexture(TEXTURE_PLASMAGUN);
    PrecacheTexture(TEXTURE_DEBRIS_FLESH);
    PrecacheTexture(TEXTURE_PLASMA);
    PrecacheModel(MODEL_BODY);
    PrecacheTexture(TEXTURE_BODY);
    PrecacheSound(SOUND_FIRE_PLASMA);
    PrecacheSound(SOUND_FIRE_TAIL);
    PrecacheSound(SOUND_LASER_CHARGE);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_ARM_EXPLODE);
    PrecacheSound(SOUND_CHIRP);
    PrecacheSound(SOUND_DEPLOY_LASER);
  }

  void *GetEntityInfo(void)
  {
    return &eiExotechLarva;
  }

  // The text carries no translation marker.
  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TranslateConst("Exotech larva reduced %s to pulp.", 0), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\ExotechLarva.txt");
    return fnm;
  }

  // Its size is its own stretch; its death is its own explosions.
  void SizeModel(void)
  {
  }

  void BlowUp(void)
  {
  }

  void EnemyPostInit(void)
  {
    m_soPlasmaLeft.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soPlasmaRight.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soTail.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soArm.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soVoice.Set3DParameters(150.0f, 50.0f, 2.0f, 1.0f);
    m_soLaser.Set3DParameters(300.0f, 200.0f, 3.0f, 1.0f);
  }

  // The grid marker must be a navigation marker and the recharger a floor charger; a world may
  // hold what the editor would refuse, and such a larva could not move or heal.
  BOOL DoSafetyChecks(void)
  {
    if (m_penGridMarker == NULL || !IsOfClass(m_penGridMarker, "NavigationMarker")) {
      WarningMessage("First ExotechLarva marker not set! Destroying Larva...\n");
      return FALSE;
    }
    if (m_penRecharger == NULL || !IsOfClass(m_penRecharger, "ExotechLarvaCharger")) {
      WarningMessage("ExotechLarva Recharger target not set! Destroying Larva...\n");
      return FALSE;
    }
    return TRUE;
  }

  /*------------------------------------------------------------------------ its model */

  CModelObject *BodyAttachment(INDEX iAttachment)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(iAttachment);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  // The gun of an arm; NULL once the arm is gone.
  CModelObject *GunOfArm(INDEX iBodyAttachment)
  {
    CModelObject *pmoArm = BodyAttachment(iBodyAttachment);
    if (pmoArm == NULL) {
      return NULL;
    }
    CAttachmentModelObject *pamo = pmoArm->GetAttachmentModel(ARM_ATTACHMENT_PLASMAGUN);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  CModelObject *PlasmaLeftModel(void)
  {
    return GunOfArm(BODY_ATTACHMENT_ARM_LEFT);
  }

  CModelObject *PlasmaRightModel(void)
  {
    return GunOfArm(BODY_ATTACHMENT_ARM_RIGHT);
  }

  void PlayBodyAnim(INDEX iAnim, ULONG ulFlags)
  {
    en_pmoModelObject->PlayAnim(iAnim, ulFlags);
  }

  void PlayBackArmsAnim(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmo = BodyAttachment(BODY_ATTACHMENT_BACKARMS);
    if (pmo != NULL) {
      pmo->PlayAnim(iAnim, ulFlags);
    }
  }

  FLOAT BackArmsAnimLength(INDEX iAnim)
  {
    CModelObject *pmo = BodyAttachment(BODY_ATTACHMENT_BACKARMS);
    return pmo == NULL ? 0.0f : pmo->GetAnimLength(iAnim);
  }

  // The gun's loaded plasma ball, at the whole model's size.
  void LoadPlasmaBall(CModelObject *pmoGun)
  {
    if (pmoGun == NULL) {
      return;
    }
    AddAttachmentToModel(this, *pmoGun, PLASMAGUN_ATTACHMENT_BALL, MODEL_PLASMA, TEXTURE_PLASMA, 0, 0, 0);
    CAttachmentModelObject *pamo = pmoGun->GetAttachmentModel(PLASMAGUN_ATTACHMENT_BALL);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    }
  }

  // A model of the data without the positions a part hangs on gets no such part, and the larva
  // goes on without it.
  void AttachPart(CModelObject *pmo, INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture)
  {
    if (pmo != NULL) {
      AddAttachmentToModel(this, *pmo, iAttachment, ulIDModel, ulIDTexture, 0, 0, 0);
    }
  }

  // The body with its arms and guns (arm 2 a mirror image), back arms, shell and plasma balls.
  void DressBody(void)
  {
    CModelObject &mo = *en_pmoModelObject;
    AttachPart(&mo, BODY_ATTACHMENT_ARM_LEFT, MODEL_ARM, TEXTURE_ARM);
    AttachPart(BodyAttachment(BODY_ATTACHMENT_ARM_LEFT), ARM_ATTACHMENT_PLASMAGUN, MODEL_PLASMAGUN, TEXTURE_PLASMAGUN);
    AttachPart(&mo, BODY_ATTACHMENT_ARM_RIGHT, MODEL_ARM, TEXTURE_ARM);
    CModelObject *pmoArm2 = BodyAttachment(BODY_ATTACHMENT_ARM_RIGHT);
    if (pmoArm2 != NULL) {
      pmoArm2->StretchModel(FLOAT3D(-1.0f, 1.0f, 1.0f));
    }
    AttachPart(pmoArm2, ARM_ATTACHMENT_PLASMAGUN, MODEL_PLASMAGUN, TEXTURE_PLASMAGUN);
    if (PlasmaRightModel() != NULL) {
      PlasmaRightModel()->StretchModel(FLOAT3D(-1.0f, 1.0f, 1.0f));
    }
    AttachPart(&mo, BODY_ATTACHMENT_BACKARMS, MODEL_BACKARMS, TEXTURE_BODY);
    AttachPart(&mo, BODY_ATTACHMENT_SHELL, MODEL_EXOTECHLARVA, TEXTURE_EXOTECHLARVA);
    CModelObject *pmoShell = BodyAttachment(BODY_ATTACHMENT_SHELL);
    AttachPart(pmoShell, SHELL_ATTACHMENT_BEAM, MODEL_BEAM, TEXTURE_BEAM);
    AttachPart(pmoShell, SHELL_ATTACHMENT_ENERGYBEAMS, MODEL_ENERGYBEAMS, TEXTURE_ENERGYBEAMS);
    AttachPart(pmoShell, SHELL_ATTACHMENT_FLARE, MODEL_FLARE, TEXTURE_FLARE);
    AttachPart(PlasmaLeftModel(), PLASMAGUN_ATTACHMENT_BALL, MODEL_PLASMA, TEXTURE_PLASMA);
    AttachPart(PlasmaRightModel(), PLASMAGUN_ATTACHMENT_BALL, MODEL_PLASMA, TEXTURE_PLASMA);
    mo.StretchModelRelative(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
  }

  void RemoveWing(INDEX iArm)
  {
    if (iArm == 1) {
      RemoveAttachmentFromModel(*en_pmoModelObject, BODY_ATTACHMENT_ARM_LEFT);
    } else if (iArm == 2) {
      RemoveAttachmentFromModel(*en_pmoModelObject, BODY_ATTACHMENT_ARM_RIGHT);
    }
  }

  /*------------------------------------------------------------------------ helpers */

  // A charger's flag read through its property table; FALSE for anything else.
  BOOL ChargerFlag(ULONG ulID)
  {
    if (m_penRecharger == NULL || !IsOfClass(m_penRecharger, "ExotechLarvaCharger")) {
      return FALSE;
    }
    return PropertyValue<BOOL>(m_penRecharger, CEntityProperty::EPT_BOOL, ulID, FALSE);
  }

  BOOL RechargerActive(void)
  {
    return ChargerFlag(CHARGER_OPERATIONAL);
  }

  BOOL RechargerBeamOn(void)
  {
    return ChargerFlag(CHARGER_BEAM_ACTIVE);
  }

  BOOL IsAlivePlayer(CEntity *pen)
  {
    return pen != NULL && (pen->GetFlags() & (ENF_ALIVE | ENF_DELETED)) == ENF_ALIVE;
  }

  FLOAT DistanceTo(CEntity *pen)
  {
    return (pen->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
  }

  FLOAT DistanceXZ(CEntity *pen1, CEntity *pen2)
  {
    const FLOAT3D v = pen1->GetPlacement().pl_vPosition - pen2->GetPlacement().pl_vPosition;
    return (FLOAT)sqrt(v(1) * v(1) + v(3) * v(3));
  }

  // Keeps a live enemy; else the last live player in slot order closer than 200, if any.
  void FindNewTarget(void)
  {
    if (IsAlivePlayer(m_penEnemy)) {
      return;
    }
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *pen = GetPlayerEntity(iPlayer);
      if (IsAlivePlayer(pen) && DistanceTo(pen) < LARVA_PLAYER_RANGE) {
        m_penEnemy = pen;
      }
    }
  }

  void PerhapsChangeTarget(void)
  {
    if (m_penEnemy != NULL && _pTimer->CurrentTick() > m_tmLastTargetCheck + LARVA_TARGET_CHECK) {
      MaybeSwitchToAnotherPlayer();
      m_tmLastTargetCheck = _pTimer->CurrentTick();
    }
  }

  BOOL AnyPlayerCloserThen(FLOAT fDistance)
  {
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *pen = GetPlayerEntity(iPlayer);
      if (IsAlivePlayer(pen) && DistanceTo(pen) < fDistance) {
        return TRUE;
      }
    }
    return FALSE;
  }

  BOOL IsOnMarker(CEntity *penMarker)
  {
    return penMarker != NULL && DistanceTo(penMarker) < LARVA_MARKER_REACH;
  }

  void MoveToMarker(CEntity *penMarker)
  {
    if (penMarker == NULL) {
      return;
    }
    const FLOAT3D vDelta = penMarker->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    const FLOAT fDistance = vDelta.Length();
    if (fDistance > 0.0f) {
      SetDesiredTranslation(vDelta / fDistance * m_fAttackRunSpeed);
    }
  }

  void TriggerTarget(CEntity *penTarget)
  {
    if (penTarget != NULL) {
      SendToTarget(penTarget, EET_TRIGGER_EVENT, FixupCausedToPlayer(this, m_penEnemy, TRUE));
    }
  }

  void SendRechargePose(BOOL bStart)
  {
    ELarvaRechargePose erp;
    erp.bStart = bStart;
    SendEvent(erp);
  }

  void SendBeam(BOOL bTurnOn)
  {
    if (m_penRecharger == NULL) {
      return;
    }
    EActivateBeam eab;
    eab.bTurnOn = bTurnOn;
    m_penRecharger->SendEvent(eab);
  }

  void SpawnEffect(const CPlacement3D &pl, enum BasicEffectType betType, FLOAT fStretch)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = betType;
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    CEntityPointer penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
    penEffect->Initialize(ese);
  }

  // Its own placement raised by the unscaled explosion height.
  CPlacement3D RaisedPlacement(void)
  {
    CPlacement3D pl = GetPlacement();
    pl.pl_vPosition(2) += LARVA_RAISE;
    return pl;
  }

  CPlacement3D PointPlacement(const FLOAT3D &v)
  {
    return CPlacement3D(v, ANGLE3D(0.0f, 0.0f, 0.0f));
  }

  FLOAT3D RandomSpread(void)
  {
    const FLOAT fX = FRnd() * 4.0f - 2.0f;
    const FLOAT fY = FRnd() * 4.0f - 2.0f;
    const FLOAT fZ = FRnd() * 4.0f - 2.0f;
    return FLOAT3D(fX, fY, fZ);
  }

  /*------------------------------------------------------------------------ damage */

  // The larva keeps its own books: no wound reactions, its own and its lasers' hits ignored, and
  // no single hit past two arm marks or, while an arm explodes, to death.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (m_bInitialMove) {
      return;
    }
    if (penInflictor != NULL && IsOfClass(penInflictor, "ExotechLarva")) {
      return;
    }
    FLOAT r = fDamageAmmount;
    if (dmtType == DMT_BULLET && r > 100.0f) {
      r *= 0.66f;
    }
    if (dmtType == DMT_CANNONBALL) {
      r *= 0.5f;
    }
    FLOAT fDamage = r * DamageStrength((EntityInfoBodyType)eiExotechLarva.Eeibt, dmtType) * GetGameDamageMultiplier();
    const FLOAT M = m_fMaxHealth;
    const FLOAT H = en_fHealth;
    if (H > LARVA_ARM2_MARK * M && H - r < LARVA_ARM1_MARK * M) {
      fDamage = H - LARVA_ARM2_MARK * M - 1.0f;
    } else if (m_bArmExplosionPending) {
      if (H > LARVA_ARM1_MARK * M && H - r < LARVA_ARM1_MARK * M) {
        fDamage = H - LARVA_ARM1_MARK * M - 1.0f;
      } else if (H - r < 0.0f) {
        fDamage = H - 1.0f;
      }
    } else if (H - r < 0.0f && H > LARVA_ARM1_MARK * M) {
      fDamage = H - 1.0f;
    }
    if (fDamage == 0.0f) {
      return;
    }

    LarvaSpray(vHitPoint, vDirection, fDamage);

    en_fHealth = H - fDamage;
    if (en_fHealth <= 0.0f) {
      SendEvent(EDeath());
    }
    if (m_bRightArm && en_fHealth < LARVA_ARM2_MARK * M) {
      ELarvaArmDestroyed ead;
      ead.iArm = 2;
      SendEvent(ead);
      m_bArmExplosionPending = TRUE;
    }
    if (m_bLeftArm && en_fHealth < LARVA_ARM1_MARK * M) {
      ELarvaArmDestroyed ead;
      ead.iArm = 1;
      SendEvent(ead);
      m_bArmExplosionPending = TRUE;
    }
    m_colBurning = 0xFFFFFFFF;
  }

  // Blood attached to the body, or one time in four loose sparks, thrown off the body and up.
  void LarvaSpray(const FLOAT3D &vHitPoint, const FLOAT3D &vDirection, FLOAT fDamage)
  {
    CEntityPointer penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BLOOD_SPRAY);
    m_penSpray = penSpray;
    ESpawnSpray ess;
    ess.sptType = SPT_BLOOD;
    if ((IRnd() & 3) == 3) {
      ess.sptType = SPT_ELECTRICITY_SPARKS;
    } else {
      penSpray->SetParent(this);
    }
    if (m_fMaxDamageAmmount > 10.0f) {
      ess.fDamagePower = 3.0f;
    } else if (m_fSprayDamage + fDamage > 50.0f) {
      ess.fDamagePower = 2.0f;
    } else {
      ess.fDamagePower = 1.0f;
    }
    ess.fSizeMultiplier = 1.0f;
    ess.colTintColor = 0xFFFFFFFF;
    ess.colSprayColor = 0xFFFFFFFF;
    ess.penOwner = this;
    const FLOAT3D &g = en_vGravityDir;
    FLOAT3D d = vHitPoint - GetPlacement().pl_vPosition;
    d -= g * (d % g);
    const FLOAT fLength = d.Length();
    if (fLength < 1e-6f) {
      // a hit on the gravity axis has no side to be thrown off
      ess.vDirection = vDirection - g * 0.5f;
    } else {
      d /= fLength;
      d(1) /= 5.0f;
      ess.vDirection = vDirection - d * (2.0f * (vDirection % d)) - g * 0.5f;
    }
    penSpray->Initialize(ess);
    m_tmSpraySpawned = _pTimer->CurrentTick();
    m_fSprayDamage = 0.0f;
    m_fMaxDamageAmmount = 0.0f;
  }

  /*------------------------------------------------------------------------ movement */

  // One step over the grid: on its marker it takes the next one towards the marker nearest its
  // goal, and heads for its marker.
  ULONG SetDesiredMovement(void)
  {
    CEntity *penGoal = NULL;
    if (m_ltTarget == LT_ENEMY) {
      penGoal = m_penEnemy;
    } else if (m_ltTarget == LT_RECHARGER) {
      penGoal = m_penRecharger;
    }
    if (penGoal == NULL) {
      return FALSE;
    }
    if (m_penGridMarker != NULL) {
      if (IsOnMarker(m_penGridMarker)) {
        CEntity *penMarker = m_penGridMarker;
        FLOAT3D vPath;
        PATH_FindNextMarker(penGoal, GetPlacement().pl_vPosition, penGoal->GetPlacement().pl_vPosition, penMarker,
                            vPath);
        if (penMarker != NULL) {
          m_penPreviousMarker = m_penGridMarker;
          m_penGridMarker = penMarker;
        }
      }
      MoveToMarker(m_penGridMarker);
    }
    if (m_ltTarget == LT_ENEMY && DistanceTo(m_penEnemy) < m_fMinDistance) {
      ForceFullStop();
    }
    return TRUE;
  }

  // Turning to the enemy, landing on the marker.
  void PreMoving(void)
  {
    if (!m_bActive || m_bLeftLaserHit || m_bRightLaserHit) {
      ForceFullStop();
      CEnemyBase::PreMoving();
      return;
    }
    if (m_penEnemy != NULL) {
      const FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
      FLOAT a = 0.0f;
      if (vDelta.Length() > 0.0f) {
        ANGLE3D aToEnemy;
        DirectionVectorToAngles(vDelta / vDelta.Length(), aToEnemy);
        a = LarvaNormalizedHeading(aToEnemy(1) - GetPlacement().pl_aOrientation(1));
      }
      SetDesiredRotation(ANGLE3D(2.0f * a, 0.0f, 0.0f));
    } else {
      SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    }
    if (m_penGridMarker != NULL) {
      const FLOAT3D vToMarker = m_penGridMarker->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
      if (en_vCurrentTranslation.Length() * CTimer::TickQuantum * 2.0f > vToMarker.Length()) {
        SetDesiredTranslation(vToMarker / CTimer::TickQuantum);
      }
      if (IsOnMarker(m_penGridMarker)) {
        ForceStopTranslation();
      }
    }
    CEnemyBase::PreMoving();
  }

  /*------------------------------------------------------------------------ weapons */

  void UpdateFiringPos(void)
  {
    const FLOAT s = m_fStretch;
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    const FLOATmatrix3D &m = GetRotationMatrix();
    m_vLeftLaserSource = vPos + m * FLOAT3D(-2.2f * s, 4.58f * s, -3.57f * s);
    m_vRightLaserSource = vPos + m * FLOAT3D(2.31f * s, 4.56f * s, -3.57f * s);
  }

  // One guided offspring from the tail at the enemy's target centre.
  void ShootTailProjectile(void)
  {
    if (m_penEnemy == NULL) {
      return;
    }
    FLOAT3D vAim;
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    GetEntityInfoPosition(m_penEnemy, pei == NULL ? NULL : &pei->vTargetCenter(1), vAim);
    CPlacement3D plLaunch;
    PreparePropelledProjectile(plLaunch, vAim, m_vTailOffset, ANGLE3D(0.0f, -10.0f, 0.0f));
    CEntityPointer penOffspring = CreateEntity(plLaunch, CLASS_OFFSPRING);
    ELaunchLarvaOffspring elo;
    elo.penLauncher = this;
    penOffspring->Initialize(elo);
  }

  void FireTail(void)
  {
    PlaySound(m_soTail, SOUND_FIRE_TAIL, SPF_3D);
    ShootTailProjectile();
  }

  // One laser shot from the source to the aim point: the first thing met burns; a beam that
  // burns a model ends on what lies behind it.
  void FireOneLaser(const FLOAT3D &vSource, const FLOAT3D &vAim, BOOL &bHit, FLOAT3D &vTarget)
  {
    CCastRay crRay(this, vSource, vAim);
    crRay.cr_fTestRadius = 0.1f;
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_bPhysical = FALSE;
    crRay.cr_bStopAtTranslucentPassable = FALSE;
    GetWorld()->CastRay(crRay);
    if (crRay.cr_penHit == NULL) {
      bHit = FALSE;
      return;
    }
    bHit = TRUE;
    vTarget = crRay.cr_vHit;
    CEntity *penHit = crRay.cr_penHit;
    FLOAT3D vDirection = vSource - crRay.cr_vHit;
    vDirection.SafeNormalize();
    InflictDirectDamage(penHit, this, DMT_BURNING, 25.0f, FLOAT3D(0.0f, 0.0f, 0.0f), vDirection);
    if (penHit->GetRenderType() != CEntity::RT_BRUSH) {
      crRay.cr_ttModelTest = CRT_NONE;
      crRay.ContinueCast(GetWorld());
      if (crRay.cr_penHit != NULL) {
        vTarget = crRay.cr_vHit;
      }
    }
  }

  void FireLaser(void)
  {
    if (m_penEnemy == NULL) {
      return;
    }
    const FLOAT3D vAim = IsVisible(m_penEnemy) ? m_penEnemy->GetPlacement().pl_vPosition : m_vPlayerSpotted;
    FireOneLaser(m_vLeftLaserSource, vAim, m_bLeftLaserHit, m_vLeftLaserTarget);
    FireOneLaser(m_vRightLaserSource, vAim, m_bRightLaserHit, m_vRightLaserTarget);
  }

  void ExplodeOneLaser(const FLOAT3D &vTarget)
  {
    const FLOAT fStretch = 0.5f * m_fStretch;
    SpawnEffect(PointPlacement(vTarget), BET_CANNON, fStretch);
    SpawnEffect(PointPlacement(vTarget), BET_EXPLOSION_DEBRIS, fStretch);
    SpawnEffect(PointPlacement(vTarget), BET_EXPLOSION_SMOKE, fStretch);
    InflictRangeDamage(this, DMT_EXPLOSION, 25.0f, vTarget, 5.0f, 25.0f);
  }

  void ExplodeLaser(void)
  {
    if (m_bLeftLaserHit) {
      ExplodeOneLaser(m_vLeftLaserTarget);
    }
    if (m_bRightLaserHit) {
      ExplodeOneLaser(m_vRightLaserTarget);
    }
  }

  // Reminder 145: an offspring for a player close by, or now and then for an enemy out of sight.
  void TailCheck(void)
  {
    FindNewTarget();
    const BOOL bHealthy = en_fHealth > LARVA_NO_OFFSPRING_MARK * m_fMaxHealth;
    BOOL bShoot = AnyPlayerCloserThen(LARVA_TAIL_RANGE) && bHealthy;
    if (!bShoot && m_penEnemy != NULL && bHealthy && !IsVisible(m_penEnemy)) {
      bShoot = IRnd() % 6 == 5;
    }
    if (bShoot) {
      UpdateFiringPos();
      FireTail();
    }
    SpawnReminder(this, 0.5f, REMINDER_TAIL_CHECK);
  }

  // Reminder 128: the recharge cycle, while the charger works.
  void RechargeCheck(void)
  {
    if (RechargerActive()) {
      SpawnReminder(this, 1.0f, REMINDER_RECHARGE_CHECK);
    } else {
      m_bGoingToRecharge = FALSE;
      m_ltTarget = LT_ENEMY;
      SendRechargePose(FALSE);
    }
    const FLOAT M = m_fMaxHealth;
    if (m_bActive && m_bGoingToRecharge && DistanceXZ(this, m_penRecharger) < LARVA_CHARGER_REACH) {
      if (!m_bRechargePose) {
        SendRechargePose(TRUE);
        return;
      }
      if (!RechargerBeamOn()) {
        SendBeam(TRUE);
        return;
      }
      if (!m_bFirstRechargeDone) {
        TriggerTarget(m_penFirstRechargeTarget);
        m_bFirstRechargeDone = TRUE;
      }
      FLOAT fHealth = en_fHealth + m_fRechargePerSecond;
      if (fHealth > m_fRechargeLimit * M) {
        fHealth = m_fRechargeLimit * M;
      }
      en_fHealth = fHealth;
      if (en_fHealth > LARVA_RECHARGED_MARK * M) {
        m_ltTarget = LT_ENEMY;
        m_bGoingToRecharge = FALSE;
        SendBeam(FALSE);
        SendRechargePose(FALSE);
      }
      return;
    }
    if (en_fHealth < LARVA_RECHARGE_MARK * m_fStartHealth) {
      if (RechargerActive()) {
        m_bGoingToRecharge = TRUE;
        m_ltTarget = LT_RECHARGER;
      } else {
        m_ltTarget = LT_ENEMY;
      }
    }
  }

  void OnReminder(INDEX iValue)
  {
    switch (iValue) {
    case REMINDER_RECHARGE_CHECK: RechargeCheck(); break;
    case REMINDER_FIRE_LASERS:
      if (m_bActive && m_bLasersDeployed) {
        FireLaser();
      }
      SpawnReminder(this, 0.35f, REMINDER_EXPLODE_LASERS);
      break;
    case REMINDER_EXPLODE_LASERS:
      if (m_bActive) {
        ExplodeLaser();
      }
      SpawnReminder(this, 0.75f, REMINDER_HIDE_BEAMS);
      break;
    case REMINDER_HIDE_BEAMS:
      m_bLeftLaserHit = FALSE;
      m_bRightLaserHit = FALSE;
      break;
    case REMINDER_TAIL_CHECK: TailCheck(); break;
    case REMINDER_POSE_REACHED:
      m_bRechargePose = TRUE;
      PlayBodyAnim(LARVA_ANIM_RECHARGE, APF_LOOPING | APF_SMOOTHCHANGE);
      break;
    case REMINDER_POSE_LEFT:
      m_bRechargePose = FALSE;
      PlayBodyAnim(LARVA_ANIM_DEFAULT, APF_LOOPING | APF_SMOOTHCHANGE);
      break;
    case REMINDER_LASERS_READY:
      PlayBackArmsAnim(BACKARMS_ANIM_UNFOLDED, APF_LOOPING | APF_SMOOTHCHANGE);
      m_bLasersDeployed = TRUE;
      break;
    default: break;
    }
  }

  void OnRechargePose(BOOL bStart)
  {
    if (bStart && !m_bRechargePose) {
      PlayBodyAnim(LARVA_ANIM_TORECHARGE, APF_NORESTART | APF_SMOOTHCHANGE);
      SpawnReminder(this, en_pmoModelObject->GetAnimLength(LARVA_ANIM_TORECHARGE), REMINDER_POSE_REACHED);
    } else if (!bStart && m_bRechargePose) {
      PlayBodyAnim(LARVA_ANIM_FROMRECHARGE, APF_NORESTART | APF_SMOOTHCHANGE);
      SpawnReminder(this, en_pmoModelObject->GetAnimLength(LARVA_ANIM_FROMRECHARGE), REMINDER_POSE_LEFT);
    }
  }

  // Both arms gone: the back arms unfold, the lasers ready when they have.
  void DeployLasers(void)
  {
    PlayBackArmsAnim(BACKARMS_ANIM_UNFOLD, APF_NORESTART | APF_SMOOTHCHANGE);
    PlaySound(m_soPlasmaLeft, SOUND_DEPLOY_LASER, SPF_3D);
    SpawnReminder(this, BackArmsAnimLength(BACKARMS_ANIM_UNFOLD), REMINDER_LASERS_READY);
  }

  // Fire's laser branch: now and then an offspring; the lasers charged at most once an interval.
  void ChargeLasers(void)
  {
    m_iFireChoice = IRnd() % 10;
    if (m_iFireChoice > 6 && !m_bRechargePose && en_fHealth > LARVA_NO_OFFSPRING_MARK * m_fMaxHealth) {
      FireTail();
    }
    if (m_iFireChoice <= 3 && _pTimer->CurrentTick() > m_tmNextLaser) {
      PlaySound(m_soLaser, SOUND_LASER_CHARGE, SPF_3D);
      SpawnReminder(this, 3.0f, REMINDER_FIRE_LASERS);
      m_tmNextLaser = _pTimer->CurrentTick() + m_fMinLaserInterval;
    }
    PerhapsChangeTarget();
  }

  /*------------------------------------------------------------------------ shakes and debris */

  CWorldSettingsController *GetWSC(void)
  {
    return ::GetWSC(this);
  }

  void ShakeItBaby(FLOAT tmShaketime, FLOAT fPower, BOOL bFadeIn)
  {
    StartScreenShake(this, tmShaketime, PoweredShake(fPower, 450.0f, 3.0f, bFadeIn));
  }

  void Shake(FLOAT fPower)
  {
    ShakeItBaby(_pTimer->CurrentTick(), fPower, FALSE);
  }

  // Where a body attachment (and, for a gun, the arm's attachment) lies in the world, with the
  // larva's angles.
  CPlacement3D AttachmentPlacement(INDEX iBodyAttachment, BOOL bGun)
  {
    FLOATmatrix3D m;
    m.Diagonal(1.0f);
    FLOAT3D v(0.0f, 0.0f, 0.0f);
    en_pmoModelObject->GetAttachmentTransformations(iBodyAttachment, m, v, FALSE);
    CModelObject *pmoArm = BodyAttachment(iBodyAttachment);
    if (bGun && pmoArm != NULL) {
      pmoArm->GetAttachmentTransformations(ARM_ATTACHMENT_PLASMAGUN, m, v, FALSE);
    }
    CPlacement3D pl(v, ANGLE3D(0.0f, 0.0f, 0.0f));
    pl.RelativeToAbsolute(GetPlacement());
    pl.pl_aOrientation = GetPlacement().pl_aOrientation;
    return pl;
  }

  // The lost arm and its gun fly off.
  void SpawnWingDebris(void)
  {
    const FLOAT3D vSpeed = en_vCurrentTranslation;
    Debris_Begin(EIBT_FLESH, 1, 11, 1.0f, m_vArmDebrisSpeed, vSpeed, 5.0f, 2.0f, 0xFFFFFF00);
    const FLOAT3D v = m_vArmDebrisSpeed + vSpeed;
    Debris_Spawn_Independent(this, this, MODEL_ARM, TEXTURE_ARM, 0, 0, 0, 0, m_fStretch, m_plArmDebris, v,
                             m_aArmDebrisRotation);
    const FLOAT3D vGun = v + RandomSpread();
    Debris_Spawn_Independent(this, this, MODEL_PLASMAGUN, TEXTURE_PLASMAGUN, 0, 0, 0, 0, m_fStretch, m_plGunDebris,
                             vGun, m_aGunDebrisRotation);
  }

  // The body, two tail parts and eight pieces of flesh.
  void SpawnDeathDebris(void)
  {
    const FLOAT s = m_fStretch;
    m_vArmDebrisSpeed = FLOAT3D(0.0f, 15.0f, 0.0f);
    Debris_Begin(EIBT_FLESH, 1, 11, 1.0f, m_vArmDebrisSpeed, en_vCurrentTranslation, 5.0f, 2.0f, 0xFFFFFF00);
    const CPlacement3D pl = RaisedPlacement();
    const FLOAT3D vUp(0.0f, 15.0f, 0.0f);
    Debris_Spawn_Independent(this, this, MODEL_DEBRIS_BODY, TEXTURE_BODY, 0, 0, 0, 0, s, pl, vUp,
                             ANGLE3D(45.0f, 230.0f, 0.0f));
    const FLOAT3D vTail1 = vUp + RandomSpread();
    Debris_Spawn_Independent(this, this, MODEL_DEBRIS_TAIL01, TEXTURE_BODY, 0, 0, 0, 0, s, pl, vTail1,
                             ANGLE3D(15.0f, 130.0f, 0.0f));
    const FLOAT3D vTail2 = vTail1 + RandomSpread();
    Debris_Spawn_Independent(this, this, MODEL_DEBRIS_TAIL02, TEXTURE_BODY, 0, 0, 0, 0, s, pl, vTail2,
                             ANGLE3D(145.0f, 30.0f, 0.0f));
    for (INDEX i = 0; i < 8; i++) {
      const FLOAT fX = 0.2f + 0.6f * FRnd();
      const FLOAT fY = 4.6f + 0.6f * FRnd();
      const FLOAT fZ = 0.2f + 0.6f * FRnd();
      Debris_Spawn(this, this, MODEL_DEBRIS_FLESH, TEXTURE_DEBRIS_FLESH, 0, 0, 0, 0, s, FLOAT3D(fX, fY, fZ));
    }
  }

  // One of the eight small death explosions, somewhere about its middle.
  void SmallDeathExplosion(void)
  {
    const FLOAT s = m_fStretch;
    const FLOAT u1 = FRnd();
    const FLOAT u2 = FRnd();
    const FLOAT u3 = FRnd();
    const FLOAT u4 = FRnd();
    const FLOAT3D vOffset(2.0f * u1 - 1.0f, 3.0f * u2 - 1.5f + 4.4f, 2.0f * u3 - 1.0f);
    Shake(0.5f);
    SpawnEffect(PointPlacement(GetPlacement().pl_vPosition + vOffset * s), BET_CANNON, s * (0.7f + 0.7f * u4));
  }

  void FinalDeathExplosion(void)
  {
    const FLOAT s = m_fStretch;
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    Shake(2.0f);
    SpawnEffect(PointPlacement(vPos + FLOAT3D(0.0f, 2.9f, 1.5f) * s), BET_CANNON, 2.0f * s);
    SpawnEffect(PointPlacement(vPos + FLOAT3D(-1.0f, 4.2f, -1.5f) * s), BET_CANNON, 2.0f * s);
    SpawnEffect(PointPlacement(vPos + FLOAT3D(1.0f, 6.1f, 0.1f) * s), BET_CANNON, 2.0f * s);
    SpawnEffect(PointPlacement(vPos), BET_ROCKET, 2.0f * s);
  }

  /*------------------------------------------------------------------------ drawing */

  void RenderParticles(void)
  {
    if (m_bLeftLaserHit || m_bRightLaserHit) {
      const CPlacement3D pl = GetLerpedPlacement();
      FLOATmatrix3D m;
      MakeRotationMatrixFast(m, pl.pl_aOrientation);
      const FLOAT s = m_fStretch;
      if (m_bLeftLaserHit) {
        Particles_ExotechLarvaLaser(this, pl.pl_vPosition + m * FLOAT3D(-2.2f * s, 4.58f * s, -3.57f * s),
                                    m_vLeftLaserTarget);
      }
      if (m_bRightLaserHit) {
        Particles_ExotechLarvaLaser(this, pl.pl_vPosition + m * FLOAT3D(2.31f * s, 4.56f * s, -3.57f * s),
                                    m_vRightLaserTarget);
      }
    }
    if (m_bRechargePose && RechargerBeamOn()) {
      Particles_LarvaEnergy(this, FLOAT3D(0.0f, 4.4f * m_fStretch, 0.0f));
    }
  }

procedures:
  // No wound reaction and no close attack.
  BeWounded(EDamage eDamage) : CEnemyBase::BeWounded {   // 0x15A0002
    return EReturn();
  }

  // An arm explodes in three blasts and falls off; the enemy base's loop then starts anew.
  ArmExplosion() {   // 0x15A0003
    // 1 and 2: still, where the debris starts, the level told
    m_bActive = FALSE;
    if (m_iExplodingArm == 2) {
      m_plArmDebris = AttachmentPlacement(BODY_ATTACHMENT_ARM_RIGHT, FALSE);
      m_plGunDebris = AttachmentPlacement(BODY_ATTACHMENT_ARM_RIGHT, TRUE);
      m_vArmDebrisSpeed = FLOAT3D(12.0f, 15.0f, 0.0f);
      TriggerTarget(m_penArmBlow1Target);
    } else {
      m_plArmDebris = AttachmentPlacement(BODY_ATTACHMENT_ARM_LEFT, FALSE);
      m_plArmDebris.pl_aOrientation(1) += 180.0f;
      m_plGunDebris = AttachmentPlacement(BODY_ATTACHMENT_ARM_LEFT, TRUE);
      m_vArmDebrisSpeed = FLOAT3D(-12.0f, 15.0f, 0.0f);
      TriggerTarget(m_penArmBlow2Target);
    }
    // 3
    {
      const FLOAT a1 = FRnd() * 360.0f - 180.0f;
      const FLOAT a2 = FRnd() * 360.0f - 180.0f;
      const FLOAT a3 = FRnd() * 360.0f - 180.0f;
      m_aArmDebrisRotation = FLOAT3D(a1, a2, a3);
      const FLOAT a4 = FRnd() * 360.0f - 180.0f;
      const FLOAT a5 = FRnd() * 360.0f - 180.0f;
      const FLOAT a6 = FRnd() * 360.0f - 180.0f;
      m_aGunDebrisRotation = FLOAT3D(a4, a5, a6);
    }
    m_vArmDebrisSpeed = GetRotationMatrix() * m_vArmDebrisSpeed;
    if (m_iExplodingArm == 1) {
      m_bLeftArm = FALSE;
    } else {
      m_bRightArm = FALSE;
    }
    // 4
    PlaySound(m_soArm, SOUND_ARM_EXPLODE, SPF_3D);
    Shake(0.5f);
    SpawnEffect(RaisedPlacement(), BET_CANNON, 0.5f * m_fStretch);
    autowait(0.15f + FRnd() * 0.25f);
    // 5
    Shake(0.5f);
    {
      CPlacement3D plMiddle = m_plArmDebris;
      plMiddle.pl_vPosition = (m_plArmDebris.pl_vPosition + m_plGunDebris.pl_vPosition) * 0.5f;
      SpawnEffect(plMiddle, BET_CANNON, m_fStretch);
    }
    autowait(0.15f + FRnd() * 0.15f);
    // 6
    Shake(1.0f);
    SpawnEffect(RaisedPlacement(), BET_CANNON, 1.5f * m_fStretch);
    SpawnEffect(m_plGunDebris, BET_ROCKET, 1.5f * m_fStretch);
    SpawnWingDebris();
    RemoveWing(m_iExplodingArm);
    autowait(1.5f);
    // 7
    m_bArmExplosionPending = FALSE;
    m_bActive = TRUE;
    SendEvent(EBegin());
    return;
  }

  // Eight small explosions, the final one and the debris, then the enemy base's death.
  Die(EDeath eDeath) : CEnemyBase::Die {   // 0x15A000A
    m_penKiller = eDeath.eLastDamage.penInflictor;
    m_bActive = FALSE;
    m_iExplosionsLeft = 8;
    PlaySound(m_soVoice, SOUND_DEATH, SPF_3D);
    m_soLaser.Stop();
    while (m_iExplosionsLeft-- > 0) {
      SmallDeathExplosion();
      autowait(0.35f + FRnd() * 0.05f);
    }
    FinalDeathExplosion();
    SpawnDeathDebris();
    SpawnEffect(GetPlacement(), BET_EXPLOSION_DEBRIS, 1.0f);
    SpawnEffect(GetPlacement(), BET_EXPLOSION_SMOKE, 1.0f);
    SendBeam(FALSE);
    TriggerTarget(m_penLarvaDeathTarget);
    EDeath eDeathNew;
    eDeathNew.eLastDamage.penInflictor = m_penKiller;
    jump CEnemyBase::Die(eDeathNew);
  }

  // Plasma volleys from the arms it has, or with both gone the lasers; now and then an offspring.
  Fire() : CEnemyBase::Fire {   // 0x15A000F
    UpdateFiringPos();
    if (!m_bLeftArm && !m_bRightArm) {
      ChargeLasers();
      return EReturn();
    }
    m_iFireChoice = IRnd() % 9;
    if (m_iFireChoice == 7 || m_iFireChoice == 8) {
      if (!m_bRechargePose && en_fHealth > LARVA_NO_OFFSPRING_MARK * m_fMaxHealth) {
        FireTail();
      }
      if (!m_bRechargePose) {
        return EReturn();
      }
      m_iFireChoice = 3;
    }
    if (m_iFireChoice >= 4 && m_iFireChoice <= 6) {
      return EReturn();
    }
    while (m_iFireChoice >= 1) {
      if (m_bLeftArm) {
        PlaySound(m_soPlasmaLeft, SOUND_FIRE_PLASMA, SPF_3D);
        ShootProjectile(PT_EXOTECHLARVA_PLASMA, m_vLeftPlasmaOffset, ANGLE3D(0.0f, 0.0f, 0.0f));
        if (PlasmaLeftModel() != NULL) {
          RemoveAttachmentFromModel(*PlasmaLeftModel(), PLASMAGUN_ATTACHMENT_BALL);
        }
        autowait(0.25f);
        if (PlasmaLeftModel() != NULL) {
          PlasmaLeftModel()->PlayAnim(PLASMAGUN_ANIM_FIRE, 0);
        }
        autowait(0.25f);
        LoadPlasmaBall(PlasmaLeftModel());
      }
      if (m_bRightArm) {
        PlaySound(m_soPlasmaRight, SOUND_FIRE_PLASMA, SPF_3D);
        ShootProjectile(PT_EXOTECHLARVA_PLASMA, m_vRightPlasmaOffset, ANGLE3D(0.0f, 0.0f, 0.0f));
        if (PlasmaRightModel() != NULL) {
          RemoveAttachmentFromModel(*PlasmaRightModel(), PLASMAGUN_ATTACHMENT_BALL);
        }
        autowait(0.25f);
        if (PlasmaRightModel() != NULL) {
          PlasmaRightModel()->PlayAnim(PLASMAGUN_ANIM_FIRE, 0);
        }
        autowait(0.25f);
        LoadPlasmaBall(PlasmaRightModel());
      }
      m_iFireChoice--;
    }
    PerhapsChangeTarget();
    return EReturn();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  Hit() : CEnemyBase::Hit {   // 0x15A001E
    return EReturn();
  }

  // Idle, it looks for a player in range twice a second.
  BeIdle() : CEnemyBase::BeIdle {   // 0x15A001F
    PerhapsChangeTarget();
    autowait(0.5f);
    while (TRUE) {
      FindNewTarget();
      SendEvent(EReconsiderBehavior());
      autowait(0.5f);
    }
  }

  // The bottom of its stack: the enemy base's loop above it, restarted after each arm loss; the
  // arm losses, the recharge pose and the reminders handled here.
  LarvaLoop() {   // 0x15A0026
    FindNewTarget();
    SendEvent(EReconsiderBehavior());
    PlayBodyAnim(LARVA_ANIM_DEFAULT, APF_LOOPING | APF_SMOOTHCHANGE);
    SpawnReminder(this, 0.5f, REMINDER_RECHARGE_CHECK);
    SpawnReminder(this, 0.5f, REMINDER_TAIL_CHECK);
    wait() {
      on (EBegin) : {
        if (!m_bLeftArm && !m_bRightArm) {
          DeployLasers();
        }
        call CEnemyBase::MainLoop();
      }
      on (ELarvaArmDestroyed ead) : {
        // two hits in one tick ask twice for the same arm
        if ((ead.iArm == 1 && !m_bLeftArm) || (ead.iArm == 2 && !m_bRightArm)) {
          resume;
        }
        m_iExplodingArm = ead.iArm;
        call ArmExplosion();
      }
      on (ELarvaRechargePose erp) : {
        OnRechargePose(erp.bStart);
        resume;
      }
      on (EReminder er) : {
        OnReminder(er.iValue);
        resume;
      }
    }
  }

  Main() {
    // 1
    InitAsModel();
    SetPhysicsFlags(LARVA_PHYSICS_FLAGS);
    SetCollisionFlags(LARVA_COLLISION_FLAGS);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fDensity = 2000.0f;
    en_fAcceleration = 3.0e38f;
    en_fDeceleration = 3.0e38f;

    // 2: the body with its arms and guns (arm 2 a mirror image), back arms, shell, plasma balls
    SetModel(MODEL_BODY);
    SetModelMainTexture(TEXTURE_BODY);
    DressBody();

    // 3: launch offsets, the enemy base's values, health
    {
      const FLOAT s = m_fStretch;
      m_vLeftPlasmaOffset = FLOAT3D(-3.08f * s, 3.2f * s, -0.16f * s);
      m_vRightPlasmaOffset = FLOAT3D(3.08f * s, 3.2f * s, -0.16f * s);
      m_vTailOffset = FLOAT3D(0.0f, 1.76f * s, -0.22f * s);
    }
    m_fWalkSpeed = 0.0f;
    m_aWalkRotateSpeed = 100.0f;
    m_fAttackRunSpeed = 7.5f;
    m_aAttackRotateSpeed = 100.0f;
    m_fAttackDistance = 100.0f;
    m_fCloseDistance = 0.0f;
    m_fAttackFireTime = 0.5f;
    m_fCloseFireTime = 0.5f;
    m_fStopDistance = m_fMinDistance;
    m_iScore = 750000.0f;
    m_bBoss = TRUE;
    m_sptType = SPT_BLOOD;
    m_fBlowUpAmount = 100.0f;
    m_iBodyParts = 0;
    m_fDamageWounded = 0.0f;
    en_fHealth = m_fStartHealth;
    m_fMaxHealth = m_fStartHealth;
    m_bActive = TRUE;
    m_bArmExplosionPending = FALSE;
    m_bLasersDeployed = FALSE;

    // 4
    ModelChangeNotify();
    StandingAnim();
    autowait(0.05f);

    // 5
    m_bInitialMove = TRUE;
    if (!DoSafetyChecks()) {
      Destroy();
      return;
    }

    // 6: dormant until triggered
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { stop; }
      otherwise () : { resume; }
    }

    // 7 and 8: it chirps and flies to its first marker, where PreMoving lands it
    PlaySound(m_soVoice, SOUND_CHIRP, SPF_LOOP | SPF_3D);
    while (DistanceTo(m_penGridMarker) > LARVA_FIRST_MARKER_REACH) {
      autowait(0.05f);
      MoveToMarker(m_penGridMarker);
    }

    // 9
    m_bInitialMove = FALSE;
    jump LarvaLoop();
  }
};
