341
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>

// the crate's body and how it moves and touches
#define CRATERIDER_PHYSICS 0x40000287UL
#define CRATERIDER_COLLISION 0x37C02UL
// the crate's animations, and the riders' on it (rider 0's first, rider 1's one further)
#define CRATERIDER_ANIM_CRATE_STILL 0
#define CRATERIDER_ANIM_CRATE_DRIVE 1
#define CRATERIDER_ANIM_RIDER_STILL 10
#define CRATERIDER_ANIM_RIDER_DRIVE 8
// a rider's head on its body
#define CRATERIDER_HEAD_ATTACHMENT 0
%}

uses "Engine/Entities/AutoPrecache";
uses "Felmor/Enemies/EnemyBase";

%{
// flesh of mass 500, its eyes 1.5 m up, aimed at 1 m
static EntityInfo eiCrateRider = {EIBT_FLESH, 500.0f, FLOAT3D(0.0f, 1.5f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

// A crate with two riders that drives at the player with a looping drive sound. It is blind, has
// one point of health and bursts into robot debris where the session lets enemies blow up;
// everything else is the enemy base's.
class CCrateRider : CEnemyBase {
name "CrateRider";
thumbnail "Thumbnails\\Mental.tbn";

properties:
  1 CTFileName m_fnmHeadTex0 "Head texture1" 'H' COLOR(0x7F0000FF) = CTString(""),   // 0x15501: rider 0's head
  2 CTFileName m_fnmHeadTex1 "Head texture2" COLOR(0x7F0000FF) = CTString(""),       // 0x15502: rider 1's head
  3 CTFileName m_fnmDriveSound "Drive sound" 'S' COLOR(0x7F0000FF) = CTString(""),   // 0x15503: looped while driving

  {
    CAutoPrecacheSound m_apsDrive;
    CAutoPrecacheTexture m_aptHead0;
    CAutoPrecacheTexture m_aptHead1;
  }

components:
  1 class   CLASS_BASE          "Classes\\EnemyBase.ecl",                              // 0x15501
  2 class   CLASS_DEBRIS        "Classes\\Debris.ecl",                                 // 0x15502
  3 class   CLASS_BLOOD_SPRAY   "Classes\\BloodSpray.ecl",                             // 0x15503
  4 class   CLASS_BASIC_EFFECT  "Classes\\BasicEffect.ecl",                            // 0x15504
 10 model   MODEL_RIDER         "Models\\Enemies\\Mental\\Mental.mdl",                 // 0x1550A
 11 texture TEXTURE_RIDER       "Models\\Enemies\\Mental\\Mental.tex",                 // 0x1550B
 12 model   MODEL_HEAD          "Models\\Enemies\\Mental\\Head.mdl",                   // 0x1550C
 13 model   MODEL_CRATE         "Models\\CutSequences\\CrateRider\\Crate.mdl",         // 0x1550D
 14 texture TEXTURE_CRATE       "Models\\CutSequences\\CrateRider\\Crate.tex",         // 0x1550E
 15 texture TEXTURE_BUMP        "Models\\CutSequences\\Bridge\\BridgeBump.tex",        // 0x1550F

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheClass(CLASS_DEBRIS);
    m_aptHead0.Precache(m_fnmHeadTex0);
    m_aptHead1.Precache(m_fnmHeadTex1);
    m_apsDrive.Precache(m_fnmDriveSound);
  }

  void *GetEntityInfo(void)
  {
    return &eiCrateRider;
  }

  // The model object of rider i's body, or NULL.
  CModelObject *RiderBody(INDEX iRider)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject == NULL ? NULL : en_pmoModelObject->GetAttachmentModel(iRider);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  void PlayRiderAnims(INDEX iFirstAnim, ULONG ulFlags)
  {
    for (INDEX iRider = 0; iRider < 2; iRider++) {
      CModelObject *pmo = RiderBody(iRider);
      if (pmo != NULL) {
        pmo->PlayAnim(iFirstAnim + iRider, ulFlags);
      }
    }
  }

  void StandingAnim(void)
  {
    StartModelAnim(CRATERIDER_ANIM_CRATE_STILL, APF_LOOPING | APF_NORESTART | APF_SMOOTHCHANGE);
    PlayRiderAnims(CRATERIDER_ANIM_RIDER_STILL, APF_LOOPING | APF_NORESTART | APF_SMOOTHCHANGE);
    m_soSound.Stop();
  }

  // Driving: the drive sound loops on the enemy's channel, started once and kept while it drives
  // (every movement step asks for this animation again).
  void RunningAnim(void)
  {
    if (m_fnmDriveSound != "" && !m_soSound.IsPlaying()) {
      PlaySound(m_soSound, m_fnmDriveSound, SPF_3D | SPF_LOOP);
    }
    PlayRiderAnims(CRATERIDER_ANIM_RIDER_DRIVE, APF_LOOPING | APF_NORESTART);
    StartModelAnim(CRATERIDER_ANIM_CRATE_DRIVE, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    RunningAnim();
    StartModelAnim(CRATERIDER_ANIM_CRATE_DRIVE, APF_LOOPING | APF_NORESTART);
  }

  void RotatingAnim(void)
  {
    RunningAnim();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    StartModelAnim(CRATERIDER_ANIM_CRATE_STILL, 0);
    return CRATERIDER_ANIM_CRATE_STILL;
  }

  INDEX AnimForDeath(void)
  {
    StartModelAnim(CRATERIDER_ANIM_CRATE_STILL, 0);
    return CRATERIDER_ANIM_CRATE_STILL;
  }

  void DeathNotify(void)
  {
    en_fDensity = 500.0f;
  }

  void IdleSound(void)
  {
  }

  void SightSound(void)
  {
  }

  void WoundSound(void)
  {
  }

  void DeathSound(void)
  {
  }

  // Rider i on the crate, its head re-textured from the file when one is given.
  void AddRider(INDEX iRider, const CTFileName &fnmHead)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, iRider, MODEL_RIDER, TEXTURE_RIDER, 0, 0, 0);
    CModelObject *pmoBody = RiderBody(iRider);
    if (pmoBody == NULL) {
      return;
    }
    pmoBody->PlayAnim(CRATERIDER_ANIM_RIDER_DRIVE + iRider, APF_LOOPING);
    AddAttachmentToModel(this, *pmoBody, CRATERIDER_HEAD_ATTACHMENT, MODEL_HEAD, TEXTURE_RIDER, 0, 0, 0);
    CAttachmentModelObject *pamoHead = pmoBody->GetAttachmentModel(CRATERIDER_HEAD_ATTACHMENT);
    if (pamoHead != NULL && fnmHead != "") {
      try {
        pamoHead->amo_moModelObject.mo_toTexture.SetData_t(fnmHead);
      } catch (char *strError) {
        CPrintF("%s\n", strError);
      }
    }
  }

procedures:
  Main() {
    InitAsModel();
    SetPhysicsFlags(CRATERIDER_PHYSICS);
    SetCollisionFlags(CRATERIDER_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_fHealth = 1.0f;
    m_fMaxHealth = 1.0f;
    en_tmMaxHoldBreath = 5.0f;
    en_fDensity = 2000.0f;
    m_fBlowUpSize = 2.0f;

    SetModel(MODEL_CRATE);
    SetModelMainTexture(TEXTURE_CRATE);
    AddRider(0, m_fnmHeadTex0);
    AddRider(1, m_fnmHeadTex1);

    m_fWalkSpeed = 1.0f;
    m_aWalkRotateSpeed = 30.0f;
    m_fAttackRunSpeed = 1.0f;
    m_aAttackRotateSpeed = 30.0f;
    m_fCloseRunSpeed = 1.0f;
    m_aCloseRotateSpeed = 30.0f;
    m_fAttackDistance = 50.0f;
    m_fCloseDistance = 0.0f;
    m_fStopDistance = 5.0f;
    m_fAttackFireTime = 2.0f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 200.0f;

    m_fBlowUpAmount = 0.0f;
    m_iBodyParts = 4;
    m_fDamageWounded = 1.0f;
    m_bRobotBlowup = TRUE;
    m_iScore = 0;
    m_bBlind = TRUE;

    StretchModel(FLOAT3D(0.6f, 0.6f, 0.6f));
    ModelChangeNotify();
    StandingAnim();
    jump CEnemyBase::MainLoop();
  }
};
