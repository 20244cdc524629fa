347
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Weapons/Twister.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// the health fractions below which the ten trigger properties are triggered, in property order
static const FLOAT afTriggerArray[10] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f};
// the growth steps: below a fraction of its health it grows to a size
static const FLOAT afGrowArray[3][2] = {{0.8f, 25.0f}, {0.6f, 50.0f}, {0.4f, 100.0f}};
static const INDEX AIR_GROW_STEPS = 3;

// air of mass 1500; Main puts the eye and the body centre at the height of its starting size,
// for every air elemental
static EntityInfo eiAirElemental = {EIBT_AIR, 1500.0f, FLOAT3D(0.0f, 1.7f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};

// the attachment that carries the body, and its animations
#define AIR_ATTACHMENT_ELEMENTAL 0
#define AIR_ANIM_APPEAR 1
#define AIR_ANIM_IDLE 2
#define AIR_ANIM_WIND 3
#define AIR_ANIM_TWISTER 4
#define AIR_ANIM_DEATH 5
// the entity's own model: its swirl, and the faster one after the second growth
#define AIR_MODEL_ANIM_DEFAULT 0
#define AIR_MODEL_ANIM_GROWN 1

// hit from the start, physics of a standing boss
#define AIR_COLLISION_FLAGS 0x3E0FC02UL
#define AIR_PHYSICS_FLAGS 0x40000207UL
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/Weapons/Projectile";

// Sent by the boss to itself when its health falls past a growth step. The summoner shares this
// code, so no wait names both.
event EElementalGrow {   // 0x15B0000
};

%{
// The heading difference into [-180, 180).
static FLOAT AirNormalizedHeading(FLOAT a)
{
  a = std::fmod(a + 180.0f, 360.0f);
  if (a < 0.0f) {
    a += 360.0f;
  }
  return a - 180.0f;
}

// The unit vector along v; straight ahead (-z) for none.
static FLOAT3D AirDirection(const FLOAT3D &v)
{
  const FLOAT fLength = v.Length();
  return fLength > 0.0f ? v / fLength : FLOAT3D(0.0f, 0.0f, -1.0f);
}

// The triggers of the health marks, in their order.
static CEntityPointer CAirElemental::*const _apenTriggers[10] = {
  &CAirElemental::m_penTrigger90, &CAirElemental::m_penTrigger80, &CAirElemental::m_penTrigger70,
  &CAirElemental::m_penTrigger60, &CAirElemental::m_penTrigger50, &CAirElemental::m_penTrigger40,
  &CAirElemental::m_penTrigger30, &CAirElemental::m_penTrigger20, &CAirElemental::m_penTrigger10,
  &CAirElemental::m_penTrigger05};
%}

// The wind boss. It is never drawn as a model: its body is a swirl of particles over an attached
// model. Triggered, it shows itself, fights from where it stands with wind blasts and twisters,
// triggers level entities at ten fractions of its health and grows in three steps, from 12.5 to
// 25, 50 and 100, neither skipping a growth nor dying while it grows.
class export CAirElemental : CEnemyBase {
name "AirElemental";
thumbnail "Thumbnails\\AirElemental.tbn";

properties:
  2 BOOL m_bFloat = FALSE,                                                          // 0x15B02: bobbing
  3 FLOAT m_fAttPosY = 0.0f,                                                        // 0x15B03: the body's rest height
 10 BOOL m_bInvulnerable = FALSE,                                                   // 0x15B0A: appearing
 20 CEntityPointer m_penTrigger90 "AirBoss 90% Trigger" COLOR(0x7F0000FF),          // 0x15B14
 21 CEntityPointer m_penTrigger80 "AirBoss 80% Trigger" COLOR(0x7F0000FF),          // 0x15B15
 22 CEntityPointer m_penTrigger70 "AirBoss 70% Trigger" COLOR(0x7F0000FF),          // 0x15B16
 23 CEntityPointer m_penTrigger60 "AirBoss 60% Trigger" COLOR(0x7F0000FF),          // 0x15B17
 24 CEntityPointer m_penTrigger50 "AirBoss 50% Trigger" COLOR(0x7F0000FF),          // 0x15B18
 25 CEntityPointer m_penTrigger40 "AirBoss 40% Trigger" COLOR(0x7F0000FF),          // 0x15B19
 26 CEntityPointer m_penTrigger30 "AirBoss 30% Trigger" COLOR(0x7F0000FF),          // 0x15B1A
 27 CEntityPointer m_penTrigger20 "AirBoss 20% Trigger" COLOR(0x7F0000FF),          // 0x15B1B
 28 CEntityPointer m_penTrigger10 "AirBoss 10% Trigger" COLOR(0x7F0000FF),          // 0x15B1C
 29 CEntityPointer m_penTrigger05 "AirBoss 05% Trigger" COLOR(0x7F0000FF),          // 0x15B1D
 30 FLOAT m_fAttSizeCurrent = 0.0f,                                                 // 0x15B1E: after the last growth
 31 FLOAT m_fAttSizeBegin = 12.5f,                                                  // 0x15B1F
 32 FLOAT m_fAttSizeEnd = 100.0f,                                                   // 0x15B20
 33 FLOAT m_fAttSizeRequested = 0.0f,                                               // 0x15B21: the growth's aim
 34 BOOL m_bAttGrow = FALSE,                                                        // 0x15B22: growing
 35 INDEX m_iSize = 0,                                                              // 0x15B23: growth step
 36 FLOAT m_fLastSize = 0.0f,                                                       // 0x15B24: at the tick before
 37 FLOAT m_fTargetSize = 0.0f,                                                     // 0x15B25: at this tick
 47 FLOAT m_fGrowSpeed "AirBoss Grow Speed" COLOR(0x7F0000FF) = 2.0f,               // 0x15B2F: doubled by each growth
 43 FLOAT m_tmWindNextFire = 0.0f,                                                  // 0x15B2B
 44 FLOAT m_fWindFireTimeMin "AirBoss Wind Fire Min. Time" COLOR(0x7F0000FF) = 10.0f,   // 0x15B2C
 45 FLOAT m_fWindFireTimeMax "AirBoss Wind Fire Max. Time" COLOR(0x7F0000FF) = 20.0f,   // 0x15B2D
 46 INDEX m_iWind = 0,                                                              // 0x15B2E: blasts of this attack
 50 BOOL m_bDying = FALSE,                                                          // 0x15B32
 51 FLOAT m_tmDeath = 1e6f,                                                         // 0x15B33: the body bursts from then
 52 FLOAT m_fDeathDuration = 0.0f,                                                  // 0x15B34
 60 FLOAT3D m_vWindBlastFirePosBegin = FLOAT3D(-0.44f, 0.7f, -0.94f),                // 0x15B3C: in units of its size
 61 FLOAT3D m_vWindBlastFirePosEnd = FLOAT3D(0.64f, 0.37f, -0.52f),                  // 0x15B3D
 70 FLOAT m_fSpare = 0.0f,                                                          // 0x15B46
 90 CEntityPointer m_penDeathInflictor,                                             // 0x15B5A: nothing sets it
 91 BOOL m_bRenderParticles = FALSE,                                                // 0x15B5B
100 CSoundObject m_soFire,                                                          // 0x15B64
101 CSoundObject m_soExplosion,                                                     // 0x15B65
110 COLOR m_colParticles "Color of particles" COLOR(0x7F0000FF) = 0xFFFFFFFF,       // 0x15B6E
  {
    CEmiter m_emEmiter;   // its blow particles, saved after the entity's data
  }

components:
  0 class   CLASS_BASE           "Classes\\EnemyBase.ecl",                                 // 0x15B00
  1 class   CLASS_TWISTER        "Classes\\Twister.ecl",                                   // 0x15B01
  2 class   CLASS_BLOOD_SPRAY    "Classes\\BloodSpray.ecl",                                // 0x15B02
  3 class   CLASS_PROJECTILE     "Classes\\Projectile.ecl",                                // 0x15B03
 10 model   MODEL_AIRELEMENTAL   "ModelsMP\\Enemies\\AirElemental\\AirElemental.mdl",      // 0x15B0A
 11 model   MODEL_ELEMENTAL      "ModelsMP\\Enemies\\AirElemental\\Elemental.mdl",         // 0x15B0B
 12 texture TEXTURE_ELEMENTAL    "ModelsMP\\Enemies\\AirElemental\\Elemental.tex",         // 0x15B0C
 13 texture TEXTURE_DETAIL_ELEM  "ModelsMP\\Enemies\\AirElemental\\Detail.tex",            // 0x15B0D
200 sound   SOUND_FIREWINDBLAST  "ModelsMP\\Enemies\\AirElemental\\Sounds\\BlastFire.wav", // 0x15BC8
201 sound   SOUND_FIRETWISTER    "ModelsMP\\Enemies\\AirElemental\\Sounds\\Fire.wav",      // 0x15BC9
202 sound   SOUND_ROAR           "ModelsMP\\Enemies\\AirElemental\\Sounds\\Anger.wav",     // 0x15BCA
203 sound   SOUND_DEATH          "ModelsMP\\Enemies\\AirElemental\\Sounds\\Death.wav",     // 0x15BCB
204 sound   SOUND_EXPLOSION      "ModelsMP\\Enemies\\AirElemental\\Sounds\\Explosion.wav", // 0x15BCC

functions:
  // The entity's data, then its emitter's.
  void Read_t(CTStream *istr)
  {
    CEnemyBase::Read_t(istr);
    m_emEmiter.Read_t(*istr);
  }

  void Write_t(CTStream *ostr)
  {
    CMovableModelEntity::Write_t(ostr);
    m_emEmiter.Write_t(*ostr);
  }

  void Precache(void)
  {
    CEnemyBase::Precache();
    PrecacheClass(CLASS_TWISTER);
    PrecacheClass(CLASS_BLOOD_SPRAY);
    PrecacheClass(CLASS_PROJECTILE, PT_AIR_ELEMENTAL_WIND_BLAST);
    PrecacheModel(MODEL_AIRELEMENTAL);
    PrecacheModel(MODEL_ELEMENTAL);
    PrecacheTexture(TEXTURE_ELEMENTAL);
    PrecacheSound(SOUND_FIREWINDBLAST);
    PrecacheSound(SOUND_FIRETWISTER);
    PrecacheSound(SOUND_ROAR);
    PrecacheSound(SOUND_DEATH);
    PrecacheSound(SOUND_EXPLOSION);
  }

  // Lit as any entity: the enemy base's fading and burning are not shown.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    return CEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The bobbing, the growth between ticks, and the body.
  void RenderParticles(void)
  {
    CAttachmentModelObject *pamo = ElementalAttachment();
    if (m_bFloat && pamo != NULL) {
      const FLOAT t = _pTimer->GetLerpedCurrentTick();
      const FLOAT fSin = (FLOAT)sin(2.0f * t);
      pamo->amo_plRelative.pl_vPosition(2) = m_fAttPosY + 2.0f * m_fAttSizeCurrent * fSin * fSin / m_fAttSizeBegin;
    }
    if (m_bAttGrow && pamo != NULL) {
      const FLOAT fSize = m_fLastSize + (m_fTargetSize - m_fLastSize) * _pTimer->tm_fLerp;
      pamo->amo_moModelObject.StretchModel(FLOAT3D(fSize, fSize, fSize));
    }
    if (m_bRenderParticles) {
      Particles_AirElemental(this, 1.0f + 6.0f * GetCurrentStretchRatio(), 1.0f, m_tmDeath, m_colParticles);
    }
  }

  // Invulnerable while it appears; while it grows it cannot skip the growth, nor die in the last
  // one; some damage never reaches it. Triggers and growths follow from the health it had and has.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (m_bInvulnerable) {
      return;
    }
    FLOAT fBefore = en_fHealth;
    const FLOAT fLoss = fDamageAmmount * DamageStrength((EntityInfoBodyType)eiAirElemental.Eeibt, dmtType) *
                        GetGameDamageMultiplier();
    if (m_bAttGrow) {
      const INDEX iStep = GrowStep();
      const FLOAT fFloor = iStep < AIR_GROW_STEPS - 1 ? afGrowArray[iStep + 1][0] * m_fMaxHealth : 1.0f;
      if (fBefore - fLoss < fFloor) {
        CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
        en_fHealth = fBefore;
        return;
      }
    }
    if (penInflictor != NULL && IsOfClass(penInflictor, "AirElemental")) {
      return;
    }
    if (dmtType == DMT_CLOSERANGE || dmtType == DMT_BULLET || dmtType == DMT_IMPACT || dmtType == DMT_TELEPORT ||
        dmtType == DMT_CHAINSAW) {
      return;
    }
    if (dmtType == DMT_CANNONBALL) {
      fDamageAmmount *= 0.6f;
    }
    fBefore = en_fHealth;
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    const FLOAT fAfter = en_fHealth;

    for (INDEX i = 0; i < 10; i++) {
      const FLOAT fMark = afTriggerArray[i] * m_fMaxHealth;
      CEntityPointer &penTrigger = MemberOf(this, _apenTriggers[i]);
      if (fBefore >= fMark && fMark > fAfter && penTrigger != NULL) {
        SendToTarget(penTrigger, EET_TRIGGER_EVENT, FixupCausedToPlayer(this, m_penEnemy, TRUE));
      }
    }
    for (INDEX i = 0; i < AIR_GROW_STEPS; i++) {
      const FLOAT fMark = afGrowArray[i][0] * m_fMaxHealth;
      if (fBefore >= fMark && fMark > fAfter) {
        m_fAttSizeRequested = afGrowArray[i][1];
        m_iSize = i;
        SendEvent(EElementalGrow());
      }
    }
    m_colBurning = 0xFFFFFFFF;
  }

  void *GetEntityInfo(void)
  {
    return &eiAirElemental;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("%s was -*blown away*- by an Air Elemental"), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\AirElemental.txt");
    return fnm;
  }

  // No random size, and no debris: its body is its particles.
  void SizeModel(void)
  {
  }

  void BlowUp(void)
  {
  }

  void StandingAnim(void)
  {
    PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING | APF_NORESTART);
  }

  void StandingAnimFight(void)
  {
    PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING | APF_NORESTART);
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
    PlayElementalAnim(AIR_ANIM_IDLE, 0);
    return AIR_ANIM_IDLE;
  }

  INDEX AnimForDeath(void)
  {
    PlayElementalAnim(AIR_ANIM_IDLE, 0);
    return AIR_ANIM_IDLE;
  }

  void IdleSound(void)
  {
  }

  void WoundSound(void)
  {
  }

  // Heard far and loud.
  void EnemyPostInit(void)
  {
    m_soFire.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soExplosion.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
    m_soSound.Set3DParameters(600.0f, 150.0f, 2.0f, 1.0f);
  }

  /*------------------------------------------------------------------------------ its body */

  // The growth step it grows to or has reached, 0 to AIR_GROW_STEPS - 1. A saved game may hold
  // any number there: one out of range is brought into it, and told.
  INDEX GrowStep(void)
  {
    if (m_iSize < 0 || m_iSize >= AIR_GROW_STEPS) {
      const INDEX iStep = Clamp(m_iSize, (INDEX)0, AIR_GROW_STEPS - 1);
      CPrintF("AirElemental: growth step %d is out of range, %d is taken\n", m_iSize, iStep);
      m_iSize = iStep;
    }
    return m_iSize;
  }

  CAttachmentModelObject *ElementalAttachment(void)
  {
    return en_pmoModelObject == NULL ? NULL : en_pmoModelObject->GetAttachmentModel(AIR_ATTACHMENT_ELEMENTAL);
  }

  // The body's model; NULL before it is attached.
  CModelObject *ElementalModel(void)
  {
    CAttachmentModelObject *pamo = ElementalAttachment();
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  void PlayElementalAnim(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmo = ElementalModel();
    if (pmo != NULL) {
      pmo->PlayAnim(iAnim, ulFlags);
    }
  }

  FLOAT ElementalAnimLength(INDEX iAnim)
  {
    CModelObject *pmo = ElementalModel();
    return pmo == NULL ? 0.0f : pmo->GetAnimLength(iAnim);
  }

  // How far it has grown: 0 at its starting size, 1 at its final one.
  FLOAT GetCurrentStretchRatio(void)
  {
    CModelObject *pmo = ElementalModel();
    if (pmo == NULL || m_fAttSizeEnd == m_fAttSizeBegin) {
      return 0.0f;
    }
    return (pmo->mo_Stretch(1) - m_fAttSizeBegin) / (m_fAttSizeEnd - m_fAttSizeBegin);
  }

  /*------------------------------------------------------------------------------ attacks */

  // The i-th blast of the fan: its offset slides from the first to the last position, its
  // heading from 30 to -10 degrees.
  void FireWindBlast(INDEX i)
  {
    const FLOAT t = 0.25f * i;
    const FLOAT3D vBegin = m_vWindBlastFirePosBegin * m_fAttSizeCurrent;
    const FLOAT3D vEnd = m_vWindBlastFirePosEnd * m_fAttSizeCurrent;
    ShootProjectile(PT_AIR_ELEMENTAL_WIND_BLAST, vBegin * (1.0f - t) + vEnd * t, ANGLE3D(30.0f - 10.0f * i, 0.0f, 0.0f));
  }

  // The target's velocity; nothing for one that does not move by physics.
  FLOAT3D TargetVelocity(void)
  {
    if (!(m_penEnemy->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      return FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    return ((CMovableEntity &)*m_penEnemy).en_vCurrentTranslation;
  }

  // Three twisters around the target: beside it and between it and the boss when it stands
  // still, on it and ahead of it when it moves.
  void LaunchTwisters(void)
  {
    const FLOAT3D vTarget = m_penEnemy->GetPlacement().pl_vPosition;
    const FLOAT3D vOwn = GetPlacement().pl_vPosition;
    const FLOAT3D vSpeed = TargetVelocity();
    if (vSpeed == FLOAT3D(0.0f, 0.0f, 0.0f)) {
      const FLOAT3D u = AirDirection(vOwn - vTarget);
      LaunchTwister(u * (5.0f + 10.0f * FRnd()));
      const FLOATmatrix3D &m = m_penEnemy->GetRotationMatrix();
      const FLOAT fSide = 15.0f + 5.0f * FRnd();
      const FLOAT fAlong = (FRnd() - 0.5f) * 20.0f;
      LaunchTwister(m * FLOAT3D(-fSide, 0.0f, fAlong));
      LaunchTwister(m * FLOAT3D(15.0f + 5.0f * FRnd(), 0.0f, 20.0f));
      return;
    }
    FLOAT3D w = vSpeed;
    if (w.Length() > 15.0f) {
      w = w / w.Length() * 15.0f;
    }
    w *= 2.0f + FRnd();
    const FLOAT3D u = AirDirection(vTarget - vOwn);
    w -= u * (15.0f + 5.0f * FRnd());
    LaunchTwister(w);
    LaunchTwister(FLOAT3D(0.0f, 0.0f, 0.0f));
    const FLOAT fX = 5.0f + 5.0f * FRnd();
    const FLOAT fZ = -15.0f - 5.0f * FRnd();
    LaunchTwister(w + FLOAT3D(fX, 0.0f, fZ));
  }

  // One twister lobbed from in front of and above its centre at the target's position plus the
  // offset (world axes).
  void LaunchTwister(FLOAT3D vOffset)
  {
    const FLOAT3D vLaunchOffset = FLOAT3D(-0.04f, 0.91f, -1.06f) * m_fAttSizeCurrent;
    const FLOAT3D vLaunch = GetPlacement().pl_vPosition + GetRotationMatrix() * vLaunchOffset;
    const FLOAT3D vTarget = m_penEnemy->GetPlacement().pl_vPosition + vOffset;
    const EntityInfo *pei = (const EntityInfo *)m_penEnemy->GetEntityInfo();
    const FLOAT fHeight = (pei == NULL ? 0.0f : pei->vTargetCenter(2)) - 2.0f;
    FLOAT fSpeed, fRelativeHeading;
    CalculateAngularLaunchParams(vLaunch, fHeight, vTarget, FLOAT3D(0.0f, 0.0f, 0.0f), 0.0f, fSpeed,
                                 fRelativeHeading);
    CPlacement3D plTwister;
    PrepareFreeFlyingProjectile(plTwister, vTarget, vLaunchOffset, ANGLE3D(fRelativeHeading, 0.0f, 0.0f));

    ETwister et;
    et.penOwner = this;
    et.fSize = m_fAttSizeCurrent / 5.0f + 3.0f + 10.0f * FRnd();
    et.fDuration = 20.0f + FRnd();
    et.iSgnSpin = FRnd() - 0.5f < 0.0f ? -1 : 1;
    et.bGrow = TRUE;
    et.bMovingAllowed = TRUE;
    CEntityPointer penTwister = CreateEntity(plTwister, CLASS_TWISTER);
    penTwister->Initialize(et);
    ((CMovableEntity &)*penTwister).LaunchAsFreeProjectile(FLOAT3D(0.0f, 0.0f, -fSpeed), this);
  }

procedures:
  // The body turns still, then bursts; the enemy base's death follows, crediting its target.
  Die(EDeath eDeath) : CEnemyBase::Die {   // 0x15B0001
    StopRotating();
    PlaySound(m_soFire, SOUND_DEATH, SPF_3D);
    PlayElementalAnim(AIR_ANIM_DEATH, APF_NORESTART);
    m_tmDeath = _pTimer->CurrentTick() + ElementalAnimLength(AIR_ANIM_DEATH);
    m_bFloat = FALSE;
    autowait(ElementalAnimLength(AIR_ANIM_DEATH) - 0.1f);

    PlaySound(m_soExplosion, SOUND_EXPLOSION, SPF_3D);
    m_bDying = TRUE;
    m_fDeathDuration = 4.0f;
    autowait(4.0f);

    EDeath eDeathNew;
    eDeathNew.eLastDamage.penInflictor = m_penDeathInflictor;
    jump CEnemyBase::Die(eDeathNew);
  }

  // A fan of five wind blasts when the pause since the last is over, else a volley of twisters.
  Fire() : CEnemyBase::Fire {   // 0x15B0006
    if (_pTimer->CurrentTick() > m_tmWindNextFire) {
      PlayElementalAnim(AIR_ANIM_WIND, APF_NORESTART);
      m_iWind = 0;
      PlaySound(m_soFire, SOUND_FIREWINDBLAST, SPF_3D);
      autowait(1.8f);
      while (m_iWind < 5) {
        FireWindBlast(m_iWind);
        m_iWind++;
        autowait(0.1f);
      }
      m_tmWindNextFire = _pTimer->CurrentTick() + m_fWindFireTimeMin + (m_fWindFireTimeMax - m_fWindFireTimeMin) * FRnd();
      autowait(ElementalAnimLength(AIR_ANIM_WIND) - 1.75f);
      PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING | APF_SMOOTHCHANGE);
      autowait(0.05f);
      return EReturn();
    }

    PlayElementalAnim(AIR_ANIM_TWISTER, APF_NORESTART);
    PlaySound(m_soFire, SOUND_FIRETWISTER, SPF_3D);
    autowait(4.0f);
    if (HasEnemy()) {
      LaunchTwisters();
    }
    autowait(ElementalAnimLength(AIR_ANIM_TWISTER) - 4.0f);
    PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING | APF_SMOOTHCHANGE);
    autowait(0.05f);
    return EReturn();
  }

  // Close up it attacks as from afar.
  Hit() : CEnemyBase::Hit {   // 0x15B0018
    jump Fire();
  }

  // The fade, then the enemy base's death.
  Death() : CEnemyBase::Death {   // 0x15B0019
    m_bFadeOut = TRUE;
    m_fFadeStartTime = _pTimer->CurrentTick();
    m_fFadeTime = 2.0f;
    autowait(2.0f);
    autocall CEnemyBase::Death() EEnd;
    return EEnd();
  }

  // One growth step: it roars and turns to its target while the body grows tick by tick; the
  // collision box follows a third of the way through.
  Grow() {   // 0x15B001E
    m_fLastSize = m_fAttSizeCurrent;
    m_fTargetSize = m_fAttSizeCurrent;
    PlaySound(m_soSound, SOUND_ROAR, SPF_3D);
    PlayElementalAnim(AIR_ANIM_IDLE, APF_NORESTART);
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    m_bAttGrow = TRUE;

    while (m_fAttSizeRequested > m_fLastSize) {
      if (m_penEnemy != NULL) {
        const FLOAT3D vDelta = m_penEnemy->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
        const FLOAT aDelta = AirNormalizedHeading(GetRelativeHeading(AirDirection(vDelta)));
        SetDesiredRotation(ANGLE3D(aDelta / 2.0f, 0.0f, 0.0f));
      }
      m_fLastSize = m_fTargetSize;
      m_fTargetSize += m_fGrowSpeed * CTimer::TickQuantum;
      const FLOAT fThird = m_fAttSizeCurrent + 0.33f * (m_fAttSizeRequested - m_fAttSizeCurrent);
      if (m_fLastSize <= fThird && m_fTargetSize > fThird) {
        if (GrowStep() < 2) {
          ChangeCollisionBoxIndexWhenPossible(GrowStep() + 1);
        } else {
          ForceCollisionBoxIndexChange(GrowStep() + 1);
        }
      }
      autowait(CTimer::TickQuantum);
    }

    m_bAttGrow = FALSE;
    m_fAttSizeCurrent = afGrowArray[GrowStep()][1];
    m_fGrowSpeed *= 2.0f;
    if (GrowStep() == 1) {
      en_pmoModelObject->PlayAnim(AIR_MODEL_ANIM_GROWN, APF_LOOPING);
    }
    jump CEnemyBase::MainLoop();
  }

  // The bottom of its stack: the enemy base's behaviour, interrupted by each growth.
  ElementalLoop() {   // 0x15B0023
    wait() {
      on (EBegin) : { call CEnemyBase::MainLoop(); }
      on (EElementalGrow) : { call Grow(); }
      otherwise () : { resume; }
    }
  }

  // Unseen and untouchable until triggered, then invulnerable while it appears.
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetFlags(GetFlags() | ENF_ALIVE);

    en_fHealth = 15000.0f;
    en_fDensity = 10000.0f;
    m_fDamageWounded = 1e6f;
    m_sptType = SPT_AIR;
    m_bBoss = TRUE;
    m_fMaxHealth = 15000.0f;
    m_iScore = 500000.0f;
    m_fWalkSpeed = 0.0f;
    m_fAttackRunSpeed = 0.0f;
    m_fCloseRunSpeed = 0.0f;
    m_aWalkRotateSpeed = 245.0f + 10.0f * FRnd();
    m_aAttackRotateSpeed = m_aWalkRotateSpeed;
    m_aCloseRotateSpeed = m_aWalkRotateSpeed;
    m_fAttackDistance = 500.0f;
    m_fCloseDistance = 60.0f;
    m_fStopDistance = 30.0f;
    m_fAttackFireTime = 4.0f;
    m_fCloseFireTime = 4.0f;
    m_fIgnoreRange = 1000.0f;

    eiAirElemental.vSourceCenter(2) = 1.7f * m_fAttSizeBegin;
    eiAirElemental.vTargetCenter(2) = m_fAttSizeBegin;

    SetModel(MODEL_AIRELEMENTAL);
    AddAttachmentToModel(this, *en_pmoModelObject, AIR_ATTACHMENT_ELEMENTAL, MODEL_ELEMENTAL, TEXTURE_ELEMENTAL, 0, 0,
                         TEXTURE_DETAIL_ELEM);
    CAttachmentModelObject *pamo = ElementalAttachment();
    if (pamo != NULL) {
      m_fAttPosY = pamo->amo_plRelative.pl_vPosition(2);
    }
    StandingAnim();
    m_fAttSizeCurrent = m_fAttSizeBegin;
    en_pmoModelObject->StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
    ModelChangeNotify();
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(m_fAttSizeBegin, m_fAttSizeBegin, m_fAttSizeBegin));
    }
    m_bRenderParticles = FALSE;

    autowait(CTimer::TickQuantum);
    m_emEmiter.Initialize(this);
    m_emEmiter.em_iType = ET_AIR_ELEMENTAL_BLOW;
    m_tmDeath = 1e6f;

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { stop; }
      otherwise () : { resume; }
    }

    SetCollisionFlags(AIR_COLLISION_FLAGS);
    SetPhysicsFlags(AIR_PHYSICS_FLAGS);
    PlayElementalAnim(AIR_ANIM_APPEAR, APF_NORESTART);
    m_bRenderParticles = TRUE;
    m_bInvulnerable = TRUE;
    autowait(ElementalAnimLength(AIR_ANIM_APPEAR));

    ChangeCollisionBoxIndexWhenPossible(0);
    en_pmoModelObject->PlayAnim(AIR_MODEL_ANIM_DEFAULT, APF_LOOPING);
    PlayElementalAnim(AIR_ANIM_IDLE, APF_LOOPING);
    m_bInvulnerable = FALSE;
    m_bFloat = TRUE;
    m_tmWindNextFire = _pTimer->CurrentTick() + 10.0f;
    jump ElementalLoop();
  }
};
