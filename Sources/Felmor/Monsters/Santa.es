355
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>

// a walking model that meets models, brushes and projectiles, alive and dead
#define SANTA_PHYSICS 0x40000287UL
#define SANTA_COLLISION 0x37C02UL
// out of reach: it is never wounded and never blown up
#define SANTA_OUT_OF_REACH 1e10f
// a thrown copy is made far outside the level, then moved this far above it
#define SANTA_FAR_AWAY -32000.0f
#define SANTA_THROW_HEIGHT 1.5f
#define SANTA_TEMPLATES 5

// air of mass 100, seeing from 1.6 m and aimed at 1 m above its feet
static EntityInfo eiSanta = {EIBT_AIR, 100.0f, FLOAT3D(0.0f, 1.6f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
%}

uses "Felmor/Enemies/EnemyBase";

%{
// Its item template slots, by number.
static CEntityPointer CSanta::*const _apenItemTemplates[SANTA_TEMPLATES] = {
  &CSanta::m_penItemTemplate0, &CSanta::m_penItemTemplate1, &CSanta::m_penItemTemplate2,
  &CSanta::m_penItemTemplate3, &CSanta::m_penItemTemplate4};
%}

// A harmless runner that chases players without attacking; a hit, at most once in its interval,
// makes it groan and throw out a copy of one of the items placed as its templates.
class export CSanta : CEnemyBase {
name "Santa";
thumbnail "Thumbnails\\Santa.tbn";

properties:
  1 FLOAT m_tmLastSpawn = -10000.0f,                                                        // 0x16301
  2 FLOAT m_fMinSpawnInterval "Min spawn interval" COLOR(0x7F0000FF) = 1.0f,                // 0x16302
  3 FLOAT m_fSantaHealth "Santa Health" COLOR(0x7F0000FF) = 100.0f,                         // 0x16303
  4 CSoundObject m_soRunning,                                                               // 0x16304
  5 BOOL m_bRunSoundPlaying = FALSE,                                                        // 0x16305
 10 CEntityPointer m_penItemTemplate0 "Item template 0" COLOR(0x7F0000FF),                  // 0x1630A
 11 CEntityPointer m_penItemTemplate1 "Item template 1" COLOR(0x7F0000FF),                  // 0x1630B
 12 CEntityPointer m_penItemTemplate2 "Item template 2" COLOR(0x7F0000FF),                  // 0x1630C
 13 CEntityPointer m_penItemTemplate3 "Item template 3" COLOR(0x7F0000FF),                  // 0x1630D
 14 CEntityPointer m_penItemTemplate4 "Item template 4" COLOR(0x7F0000FF),                  // 0x1630E

components:
  0 class   CLASS_BASE      "Classes\\EnemyBase.ecl",
 50 sound   SOUND_RUNNING   "ModelsMP\\CutSequences\\Santa\\Sounds\\Running.wav",
 51 sound   SOUND_WOUND     "ModelsMP\\CutSequences\\Santa\\Sounds\\Wound.wav",
 52 sound   SOUND_DEATH     "ModelsMP\\CutSequences\\Santa\\Sounds\\Death.wav",

functions:
  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheSound(SOUND_RUNNING);
    PrecacheSound(SOUND_WOUND);
    PrecacheSound(SOUND_DEATH);
  }

  // Touches and damage never reach the enemy base: it is neither wounded nor turned on anyone.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETouch || ee.ee_slEvent == EVENTCODE_EDamage) {
      return TRUE;
    }
    return CEnemyBase::HandleEvent(ee);
  }

  // Damage counts as it comes, without push or spray; a hit, at most once in the interval, throws.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    CLiveEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_fMinSpawnInterval > tmNow - m_tmLastSpawn) {
      return;
    }
    WoundSound();
    m_tmLastSpawn = tmNow;
    ThrowItem();
  }

  // A copy of one of the first n template slots (n the number filled), just above it; an empty
  // slot or a destroyed template throws nothing.
  void ThrowItem(void)
  {
    ULONG ctTemplates = 0;
    for (INDEX i = 0; i < SANTA_TEMPLATES; i++) {
      ctTemplates += MemberOf(this, _apenItemTemplates[i]) != NULL;
    }
    if (ctTemplates == 0) {
      return;
    }
    CEntity *penTemplate = MemberOf(this, _apenItemTemplates[((ULONG)IRnd()) % ctTemplates]);
    if (penTemplate == NULL || (penTemplate->GetFlags() & ENF_DELETED)) {
      return;
    }
    const FLOAT fX = FRnd() * 200.0f + SANTA_FAR_AWAY;
    const FLOAT fY = FRnd() * 200.0f + SANTA_FAR_AWAY;
    const CPlacement3D plFar(FLOAT3D(fX, fY, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    CEntity *penCopy = penTemplate->GetWorld()->CopyEntityInWorld(*penTemplate, plFar, TRUE);
    CPlacement3D plAbove = GetPlacement();
    const FLOATmatrix3D &m = GetRotationMatrix();
    plAbove.pl_vPosition += FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * SANTA_THROW_HEIGHT;
    penCopy->Teleport(plAbove, FALSE);
  }

  void *GetEntityInfo(void)
  {
    return &eiSanta;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnmNone;
    return fnmNone;
  }

  void LeaveStain(BOOL bGrow)
  {
  }

  void StandingAnim(void)
  {
  }

  void WalkingAnim(void)
  {
    ActivateRunningSound();
  }

  void RunningAnim(void)
  {
    ActivateRunningSound();
  }

  void RotatingAnim(void)
  {
    ActivateRunningSound();
  }

  INDEX AnimForDamage(FLOAT fDamage)
  {
    return 0;
  }

  INDEX AnimForDeath(void)
  {
    return 0;
  }

  // The body vanishes from the game at once.
  void DeathNotify(void)
  {
    SwitchToEditorModel();
    SetCollisionFlags(SANTA_COLLISION);
    DeactivateRunningSound();
  }

  void IdleSound(void)
  {
  }

  void SightSound(void)
  {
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
    m_soSound.Set3DParameters(160.0f, 50.0f, 1.0f, 1.0f);
  }

  // The running sound loops from its first walk until its death.
  void ActivateRunningSound(void)
  {
    if (!m_bRunSoundPlaying) {
      PlaySound(m_soRunning, SOUND_RUNNING, SPF_LOOP | SPF_3D);
      m_bRunSoundPlaying = TRUE;
    }
  }

  void DeactivateRunningSound(void)
  {
    m_soRunning.Stop();
    m_bRunSoundPlaying = FALSE;
  }

procedures:
  Fire() : CEnemyBase::Fire {   // 0x1630000
    return EReturn();
  }

  Hit() : CEnemyBase::Hit {   // 0x1630001
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(SANTA_PHYSICS);
    SetCollisionFlags(SANTA_COLLISION);
    SetFlags(GetFlags() | ENF_ALIVE);
    en_tmMaxHoldBreath = 25.0f;
    en_fDensity = 3000.0f;

    // the file's name line is not kept; a file that cannot be read leaves the model as it was
    CTString strName;
    SetPlayerAppearance_internal(en_pmoModelObject, CTString(CTFileName::convertFromWin32("ModelsMP\\CutSequences\\Santa\\Santa.amc")),
                                 strName, FALSE);

    en_fHealth = m_fSantaHealth;
    m_fMaxHealth = m_fSantaHealth;
    m_fDamageWounded = SANTA_OUT_OF_REACH;
    m_fBlowUpAmount = SANTA_OUT_OF_REACH;
    m_iBodyParts = 30;

    m_fStopDistance = 4.5f;
    m_fAttackDistance = 150.0f;
    m_fCloseDistance = 5.0f;
    m_fAttackFireTime = 0.5f;
    m_fCloseFireTime = 1.0f;
    m_fIgnoreRange = 300.0f;
    m_iScore = 1000.0f;

    // its random draws in this order
    m_fWalkSpeed = (FRnd() + 1.5f) * 1.5f;
    m_aWalkRotateSpeed = FRnd() * 20.0f + 550.0f;
    m_fAttackRunSpeed = FRnd() * 1.5f + 4.5f;
    m_aAttackRotateSpeed = FRnd() * 50.0f + 275.0f;
    m_fCloseRunSpeed = FRnd() * 1.5f + 4.5f;
    m_aCloseRotateSpeed = FRnd() * 50.0f + 275.0f;

    SizeModel();

    m_soRunning.Set3DParameters(500.0f, 50.0f, 1.0f, 1.0f);
    m_bRunSoundPlaying = FALSE;

    jump CEnemyBase::MainLoop();
  }
};
