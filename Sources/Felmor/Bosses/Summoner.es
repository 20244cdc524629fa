347
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Player/Player.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>
#include <cstdlib>

// The health stages: from the health threshold (percent of full health) down, the least and the
// most monsters of groups 1, 2 and 3 that a regular summoning throws.
#define SUMMONER_STAGES 6
static const INDEX aiSummonerStages[SUMMONER_STAGES][7] = {
  {100, 4, 7, 0, 0, 0, 0},
  {90, 3, 5, 2, 4, 0, 0},
  {70, 3, 4, 3, 4, 0, 0},
  {50, 1, 3, 3, 5, 1, 1},
  {30, 1, 2, 2, 3, 2, 2},
  {15, 1, 1, 2, 4, 2, 3},
};

// flesh of mass 1500, seeing from its head, aimed at its chest
static EntityInfo eiSummoner = {EIBT_FLESH, 1500.0f, FLOAT3D(0.0f, 11.9f, 0.0f), FLOAT3D(0.0f, 7.0f, 0.0f)};

#define SUMMONER_GROUPS 3
#define SUMMONER_GROUP_SLOTS 6

// what it sends back to itself through reminders
#define SUMMONER_REMINDER_FUSS 128
#define SUMMONER_REMINDER_TELEPORT 129

// its model's animations
#define SUMMONER_ANIM_STAND 1
#define SUMMONER_ANIM_CONJURE 2
#define SUMMONER_ANIM_VANISH 3
#define SUMMONER_ANIM_APPEAR 4
#define SUMMONER_ANIM_DIE 5
#define SUMMONER_ANIM_LAST_WORDS 6
// played once, to its end
#define SUMMONER_ANIM_ONCE 32UL

#define SUMMONER_COLLISION_FLAGS 0x37C02UL
#define SUMMONER_PHYSICS_FLAGS 0x40000207UL

// the summoned monsters leave from the staff's tip, this far in its frame per unit of stretch
static const FLOAT3D vSummonerStaffTip(0.131292f, 1.61069f, -0.314068f);
// the taunts, one after the other
#define SUMMONER_TAUNTS 9
// a player this close to where it stands keeps it from reappearing there: it picks again, so often
#define SUMMONER_REPICKS 16

// The entities found in the control area; each search keeps a list of its own.
static CStaticStackArray<CEntity *> _apenSummonerFuss;
static CStaticStackArray<CEntity *> _apenSummonerCount;
static CStaticStackArray<CEntity *> _apenSummonerKill;

// what it reads of other classes, by property id
#define ENEMY_MARKER_RANGE 0x12E03UL        // the enemy marker's "Marker Range"
#define SUMMONER_MARKER_RANGE 0x15E03UL     // the summoner marker's "Marker Range"
#define MUSIC_LEVEL_ENEMIES 0xDE68UL        // the music holder's m_ctLevelEnemies
#define SPAWNER_EXPLODED 0x1FB06UL          // the spawner projectile has landed

// a random number of the C library in [0, 1), for what is only drawn
static FLOAT SummonerDrawRnd(void)
{
  return (FLOAT)(rand() & 0x7FFFFFFF) / 2147483648.0f;
}
%}

uses "Felmor/Enemies/EnemyBase";
uses "Felmor/World/Marker";
uses "Felmor/Level/AreaMarker";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Effector";
uses "Felmor/Weapons/SpawnerProjectile";
uses "Felmor/World/WorldSettingsController";

// Sent by the summoner to itself after a summoning: it vanishes after the wait. The air
// elemental's grow event has the same code.
event ESummonerTeleport {   // 0x15B0000
  FLOAT fWait,
};

%{
// The template slots of the three groups, and their counts of templates.
static CEntityPointer CSummoner::*const _apenTemplateSlots[SUMMONER_GROUPS][SUMMONER_GROUP_SLOTS] = {
  {&CSummoner::m_penGroup01Template01, &CSummoner::m_penGroup01Template02, &CSummoner::m_penGroup01Template03,
   &CSummoner::m_penGroup01Template04, &CSummoner::m_penGroup01Template05, &CSummoner::m_penGroup01Template06},
  {&CSummoner::m_penGroup02Template01, &CSummoner::m_penGroup02Template02, &CSummoner::m_penGroup02Template03,
   &CSummoner::m_penGroup02Template04, &CSummoner::m_penGroup02Template05, &CSummoner::m_penGroup02Template06},
  {&CSummoner::m_penGroup03Template01, &CSummoner::m_penGroup03Template02, &CSummoner::m_penGroup03Template03,
   &CSummoner::m_penGroup03Template04, &CSummoner::m_penGroup03Template05, &CSummoner::m_penGroup03Template06}};
static INDEX CSummoner::*const _actGroupTemplates[SUMMONER_GROUPS] = {
  &CSummoner::m_ctGroup01Templates, &CSummoner::m_ctGroup02Templates, &CSummoner::m_ctGroup03Templates};

// The cloth pieces of its death, in turn.
static const SLONG _aidCloth[3] = {MODEL_DEBRIS01, MODEL_DEBRIS02, MODEL_DEBRIS03};
%}

// The conjurer boss. Invisible until triggered, it then stands where it appears and throws copies
// of its template monsters around its spawn markers, as many as its health stage and the fuss of
// the monsters alive in its control area allow; after each summoning it vanishes and reappears
// around one of its teleport markers. Killed, it teleports to its death marker, bursts, kills
// what it summoned and triggers its three death targets in turn.
class export CSummoner : CEnemyBase {
name "Summoner";
thumbnail "Thumbnails\\Summoner.tbn";

properties:
  1 BOOL m_bImmaterial = FALSE,                                                      // 0x15B01: unseen and untouchable
  2 CEntityPointer m_penBeginDeathTarget "Sum. Begin Death Target",                  // 0x15B02
  3 CEntityPointer m_penEndDeathTarget "Sum. End Death Target",                      // 0x15B03
  4 CEntityPointer m_penExplodeTarget "Sum. Explode Target",                         // 0x15B04
  5 BOOL m_bCorporealTimeOut = FALSE,                                                // 0x15B05: nothing reads it
  6 FLOAT m_fFirePeriod = 3.0f,                                                      // 0x15B06
  7 FLOAT m_fImmaterialDuration "Sum. Immaterial Duration" = 5.0f,                   // 0x15B07
  8 FLOAT m_fCorporealDuration "Sum. Corporeal Duration" = 5.0f,                     // 0x15B08
  9 FLOAT m_tmMaterialized = 0.0f,                                                   // 0x15B09: the last appearance
 10 FLOAT m_fStretch "Sum. Stretch" = 7.0f,                                          // 0x15B0A
 11 INDEX m_iSpare = 1,                                                              // 0x15B0B: not used
 12 CEntityPointer m_penControlArea "Sum. Control Area",                             // 0x15B0C
 20 INDEX m_ctGroup01Templates = 0,                                                  // 0x15B14
 21 CEntityPointer m_penGroup01Template01 "Sum. Group01 Template01",                  // 0x15B15
 22 CEntityPointer m_penGroup01Template02 "Sum. Group01 Template02",
 23 CEntityPointer m_penGroup01Template03 "Sum. Group01 Template03",
 24 CEntityPointer m_penGroup01Template04 "Sum. Group01 Template04",
 25 CEntityPointer m_penGroup01Template05 "Sum. Group01 Template05",
 26 CEntityPointer m_penGroup01Template06 "Sum. Group01 Template06",
 30 INDEX m_ctGroup02Templates = 0,                                                  // 0x15B1E
 31 CEntityPointer m_penGroup02Template01 "Sum. Group02 Template01",                  // 0x15B1F
 32 CEntityPointer m_penGroup02Template02 "Sum. Group02 Template02",
 33 CEntityPointer m_penGroup02Template03 "Sum. Group02 Template03",
 34 CEntityPointer m_penGroup02Template04 "Sum. Group02 Template04",
 35 CEntityPointer m_penGroup02Template05 "Sum. Group02 Template05",
 36 CEntityPointer m_penGroup02Template06 "Sum. Group02 Template06",
 40 INDEX m_ctGroup03Templates = 0,                                                  // 0x15B28
 41 CEntityPointer m_penGroup03Template01 "Sum. Group03 Template01",                  // 0x15B29
 42 CEntityPointer m_penGroup03Template02 "Sum. Group03 Template02",
 43 CEntityPointer m_penGroup03Template03 "Sum. Group03 Template03",
 44 CEntityPointer m_penGroup03Template04 "Sum. Group03 Template04",
 45 CEntityPointer m_penGroup03Template05 "Sum. Group03 Template05",
 46 CEntityPointer m_penGroup03Template06 "Sum. Group03 Template06",
 60 CEntityPointer m_penTeleportMarker "Sum. Teleport marker",                       // 0x15B3C
 61 INDEX m_ctTeleportMarkers = 0,                                                   // 0x15B3D
 65 CEntityPointer m_penSpawnMarker "Sum. Enemy spawn marker",                       // 0x15B41
 66 INDEX m_ctSpawnMarkers = 0,                                                      // 0x15B42
 67 FLOAT m_fSpare = 0.0f,                                                           // 0x15B43: not used
 70 FLOAT m_fFuss = 0.0f,                                                            // 0x15B46
 78 INDEX m_iFussCount = 0,                                                          // 0x15B4E
 71 FLOAT m_fMaxFuss = 0.0f,                                                         // 0x15B47
 72 FLOAT m_fMaxBeginFuss "Sum. Max Begin Fuss" = 10000.0f,                          // 0x15B48
 73 FLOAT m_fMaxEndFuss "Sum. Max End Fuss" = 60000.0f,                              // 0x15B49
 75 INDEX m_iStage = 0,                                                              // 0x15B4B
 76 BOOL m_bRegularSummoning = TRUE,                                                 // 0x15B4C
 79 BOOL m_bSummoned = FALSE,                                                        // 0x15B4F
 77 FLOAT m_fDamageSinceSummoning = 0.0f,                                            // 0x15B4D
 88 BOOL m_bExploded = FALSE,                                                        // 0x15B58
 90 BOOL m_bDying = FALSE,                                                           // 0x15B5A
 92 FLOAT m_tmExplosion = 0.0f,                                                      // 0x15B5C
 93 FLOAT m_fDeathDuration = 0.0f,                                                   // 0x15B5D
 94 CEntityPointer m_penKiller,                                                      // 0x15B5E
111 CEntityPointer m_penCredited,                                                    // 0x15B6F
 95 FLOAT3D m_vDeathPosition = FLOAT3D(0.0f, 0.0f, 0.0f),                            // 0x15B5F
 96 CEntityPointer m_penDeathMarker "Sum. Death marker",                             // 0x15B60
100 INDEX m_iExplosions = 0,                                                         // 0x15B64
102 INDEX m_iQuote = 0,                                                              // 0x15B66
110 FLOAT m_tmVanished = -1000000.0f,                                                // 0x15B6E
120 FLOAT m_tmLastEmitter = 0.0f,                                                    // 0x15B78: the staff's particles moved then
150 CSoundObject m_soVoice,                                                          // 0x15B96: laugh, last words, explosion, tremors
151 CSoundObject m_soSpell,                                                          // 0x15B97: teleport, summoning, death, chimes
152 CSoundObject m_soTaunt,                                                          // 0x15B98
153 CSoundObject m_soMaterialize,                                                    // 0x15B99
  {
    CEmiter m_emEmiter;   // the staff's particles, saved after the entity's data
  }

components:
  0 class   CLASS_BASE            "Classes\\EnemyBase.ecl",
  1 class   CLASS_BLOOD_SPRAY     "Classes\\BloodSpray.ecl",
  2 class   CLASS_SPAWNER_PROJECTILE "Classes\\SpawnerProjectile.ecl",
  3 class   CLASS_BASIC_EFFECT    "Classes\\BasicEffect.ecl",
  4 class   CLASS_EFFECTOR        "Classes\\Effector.ecl",
 10 model   MODEL_SUMMONER        "ModelsMP\\Enemies\\Summoner\\Summoner.mdl",
 11 texture TEXTURE_SUMMONER      "ModelsMP\\Enemies\\Summoner\\Summoner.tex",
 12 model   MODEL_STAFF           "ModelsMP\\Enemies\\Summoner\\Staff.mdl",
 13 texture TEXTURE_STAFF         "ModelsMP\\Enemies\\Summoner\\Staff.tex",
 16 model   MODEL_DEBRIS01        "ModelsMP\\Enemies\\Summoner\\Debris\\Cloth01.mdl",
 17 model   MODEL_DEBRIS02        "ModelsMP\\Enemies\\Summoner\\Debris\\Cloth02.mdl",
 18 model   MODEL_DEBRIS03        "ModelsMP\\Enemies\\Summoner\\Debris\\Cloth03.mdl",
 19 model   MODEL_DEBRIS_FLESH    "Models\\Effects\\Debris\\Flesh\\Flesh.mdl",
 20 texture TEXTURE_DEBRIS_FLESH  "Models\\Effects\\Debris\\Flesh\\FleshRed.tex",
101 sound   SOUND_LAUGH           "ModelsMP\\Enemies\\Summoner\\Sounds\\Laugh.wav",
102 sound   SOUND_EXPLODE         "ModelsMP\\Enemies\\Summoner\\Sounds\\Explode.wav",
103 sound   SOUND_TREMORS         "ModelsMP\\Enemies\\Summoner\\Sounds\\Tremors.wav",
104 sound   SOUND_DEATH           "ModelsMP\\Enemies\\Summoner\\Sounds\\Death.wav",
105 sound   SOUND_LASTWORDS       "ModelsMP\\Enemies\\Summoner\\Sounds\\LastWords.wav",
106 sound   SOUND_FIRE            "ModelsMP\\Enemies\\Summoner\\Sounds\\Fire.wav",
108 sound   SOUND_CHIMES          "ModelsMP\\Enemies\\Summoner\\Sounds\\Chimes.wav",
107 sound   SOUND_MATERIALIZE     "ModelsMP\\Enemies\\Summoner\\Sounds\\Materialize.wav",
109 sound   SOUND_TELEPORT        "ModelsMP\\Enemies\\Summoner\\Sounds\\Teleport.wav",
150 sound   SOUND_TAUNT01         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote03.wav",
151 sound   SOUND_TAUNT02         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote05.wav",
152 sound   SOUND_TAUNT03         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote07.wav",
153 sound   SOUND_TAUNT04         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote08.wav",
154 sound   SOUND_TAUNT05         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote10.wav",
155 sound   SOUND_TAUNT06         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote11.wav",
156 sound   SOUND_TAUNT07         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote14.wav",
157 sound   SOUND_TAUNT08         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote15.wav",
158 sound   SOUND_TAUNT09         "ModelsMP\\Enemies\\Summoner\\Sounds\\Quote16.wav",

functions:
  // The entity's data through the enemy base's (back in the fuss), then the staff's particles.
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
    PrecacheClass(CLASS_BLOOD_SPRAY);
    PrecacheClass(CLASS_SPAWNER_PROJECTILE);
    PrecacheClass(CLASS_BASIC_EFFECT, BET_CANNON);
    PrecacheModel(MODEL_SUMMONER);
    PrecacheModel(MODEL_STAFF);
    PrecacheModel(MODEL_DEBRIS01);
    PrecacheModel(MODEL_DEBRIS02);
    PrecacheModel(MODEL_DEBRIS03);
    PrecacheModel(MODEL_DEBRIS_FLESH);
    PrecacheTexture(TEXTURE_SUMMONER);
    PrecacheTexture(TEXTURE_STAFF);
    PrecacheTexture(TEXTURE_DEBRIS_FLESH);
    for (SLONG idSound = SOUND_LAUGH; idSound <= SOUND_TELEPORT; idSound++) {
      PrecacheSound(idSound);
    }
    for (SLONG idSound = SOUND_TAUNT01; idSound <= SOUND_TAUNT09; idSound++) {
      PrecacheSound(idSound);
    }
  }

  // Its places are summoner markers, its spawn places enemy markers, its area an area marker and
  // its templates enemies marked as templates.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CSummoner, m_penControlArea)) {
      return IsDerivedFromClass(penTarget, "AreaMarker");
    }
    if (slPropertyOffset == _offsetof(CSummoner, m_penTeleportMarker) ||
        slPropertyOffset == _offsetof(CSummoner, m_penDeathMarker)) {
      return IsDerivedFromClass(penTarget, "SummonerMarker");
    }
    if (slPropertyOffset == _offsetof(CSummoner, m_penSpawnMarker)) {
      return IsDerivedFromClass(penTarget, "Enemy Marker");
    }
    for (INDEX iGroup = 0; iGroup < SUMMONER_GROUPS; iGroup++) {
      for (INDEX iSlot = 0; iSlot < SUMMONER_GROUP_SLOTS; iSlot++) {
        if (slPropertyOffset == (SLONG)((UBYTE *)&TemplateSlot(iGroup, iSlot) - (UBYTE *)this)) {
          return IsDerivedFromClass(penTarget, "Enemy Base") && ((CEnemyBase *)penTarget)->m_bTemplate;
        }
      }
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // The stream of particles from the staff's tip while it stands visible and alive, and the dust
  // for four seconds after each vanishing.
  void RenderParticles(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow > m_tmVanished && tmNow < m_tmVanished + 4.0f) {
      Particles_SummonerDisappear(this, m_tmVanished);
    }
    if (tmNow > m_tmLastEmitter) {
      if (!m_bImmaterial && !m_bExploded && en_fHealth > 0.0f) {
        FLOATmatrix3D mStaff = GetRotationMatrix();
        FLOAT3D vTip = GetPlacement().pl_vPosition;
        CModelObject *pmoStaff = StaffModel();
        if (pmoStaff != NULL) {
          en_pmoModelObject->GetAttachmentTransformations(0, mStaff, vTip, FALSE);
          pmoStaff->GetAttachmentTransformations(0, mStaff, vTip, TRUE);
        }
        for (INDEX i = 0; i < 2; i++) {
          const FLOAT fU1 = SummonerDrawRnd(), fU2 = SummonerDrawRnd(), fU3 = SummonerDrawRnd();
          const FLOAT fU4 = SummonerDrawRnd();
          FLOAT3D vDirection(fU1 - 0.4f, fU2 - 0.4f, -0.5f - fU3);
          vDirection.SafeNormalize();
          m_emEmiter.AddParticle(vTip, mStaff * vDirection * 8.0f, (fU4 - 0.5f) * 360.0f, 360.0f,
                                 tmNow + i * CTimer::TickQuantum * 0.5f, 2.5f, 1.0f, 0xFFFF7FFF);
        }
      }
      m_emEmiter.em_vG = CEmiter::GetGravity(this) * 0.5f;
      m_emEmiter.AnimateParticles();
      m_tmLastEmitter = tmNow;
    }
    m_emEmiter.RenderParticles();
  }

  // Only players hurt it, and only while it can be seen; cannon balls count half. The health it
  // loses drives its stage and its fuss limit; it never looks charred.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    if (m_bImmaterial) {
      return;
    }
    if (dmtType == DMT_TELEPORT || !IsOfClass(penInflictor, "Player")) {
      return;
    }
    if (dmtType == DMT_CANNONBALL) {
      fDamageAmmount *= 0.5f;
    }
    const FLOAT fBefore = en_fHealth;
    CEnemyBase::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
    const FLOAT fAfter = en_fHealth;
    m_fDamageSinceSummoning += fBefore - fAfter;
    for (INDEX iStage = 0; iStage < SUMMONER_STAGES; iStage++) {
      const FLOAT fThreshold = aiSummonerStages[iStage][0] * m_fMaxHealth / 100.0f;
      if (fBefore >= fThreshold && fAfter < fThreshold) {
        m_iStage = iStage;
      }
    }
    if (m_fMaxHealth > 0.0f) {
      m_fMaxFuss = m_fMaxBeginFuss + (m_fMaxEndFuss - m_fMaxBeginFuss) * (1.0f - en_fHealth / m_fMaxHealth);
    }
    m_colBurning = 0xFFFFFFFF;
  }

  void *GetEntityInfo(void)
  {
    return &eiSummoner;
  }

  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath)
  {
    CTString str;
    str.PrintF(TRANS("The Summoner unsummoned %s"), (const char *)strPlayerName);
    return str;
  }

  const CTFileName &GetComputerMessageName(void) const
  {
    static const CTFileName fnm = ComputerMessageFile("DataMP\\Messages\\Enemies\\Summoner.txt");
    return fnm;
  }

  void StandingAnim(void)
  {
    StartModelAnim(SUMMONER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void StandingAnimFight(void)
  {
    StartModelAnim(SUMMONER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void WalkingAnim(void)
  {
    StartModelAnim(SUMMONER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
  }

  void RunningAnim(void)
  {
    WalkingAnim();
  }

  void RotatingAnim(void)
  {
    WalkingAnim();
  }

  void IdleSound(void)
  {
  }

  /*------------------------------------------------------------------------------ its level */

  // The template slot of a group (0 to 2), the slot 0 to 5.
  CEntityPointer &TemplateSlot(INDEX iGroup, INDEX iSlot)
  {
    return MemberOf(this, _apenTemplateSlots[iGroup][iSlot]);
  }

  INDEX &GroupTemplates(INDEX iGroup)
  {
    return MemberOf(this, _actGroupTemplates[iGroup]);
  }

  // A slot counts only when it holds an enemy: anything else would be thrown as one.
  static BOOL IsTemplate(CEntity *pen)
  {
    return pen != NULL && !(pen->GetFlags() & ENF_DELETED) && IsDerivedFromClass(pen, "Enemy Base");
  }

  void CountTemplates(void)
  {
    for (INDEX iGroup = 0; iGroup < SUMMONER_GROUPS; iGroup++) {
      INDEX ct = 0;
      for (INDEX iSlot = 0; iSlot < SUMMONER_GROUP_SLOTS; iSlot++) {
        ct += IsTemplate(TemplateSlot(iGroup, iSlot)) ? 1 : 0;
      }
      GroupTemplates(iGroup) = ct;
    }
  }

  // A marker of that class, or NULL.
  static CMarker *ChainMarker(CEntity *pen, const char *strClass)
  {
    if (pen == NULL || (pen->GetFlags() & ENF_DELETED) || !IsDerivedFromClass(pen, strClass)) {
      return NULL;
    }
    return (CMarker *)pen;
  }

  // The markers of the chain from the first through "Target", each counted once: the count ends
  // at a marker without a next one of the class, or at one already counted.
  static INDEX CountChain(CEntity *penFirst, const char *strClass)
  {
    INDEX ct = 0;
    for (CMarker *pm = ChainMarker(penFirst, strClass); pm != NULL; pm = ChainMarker(pm->m_penTarget, strClass)) {
      CEntity *penCounted = penFirst;
      for (INDEX i = 0; i < ct; i++) {
        if (penCounted == pm) {
          return ct;
        }
        penCounted = ((CMarker *)penCounted)->m_penTarget;
      }
      ct++;
    }
    return ct;
  }

  // The marker k steps along the chain; the first when the chain ends before.
  static CMarker *MarkerAlong(CEntity *penFirst, const char *strClass, INDEX k)
  {
    CMarker *pmFirst = ChainMarker(penFirst, strClass);
    CMarker *pm = pmFirst;
    for (INDEX i = 0; i < k && pm != NULL; i++) {
      pm = ChainMarker(pm->m_penTarget, strClass);
    }
    return pm != NULL ? pm : pmFirst;
  }

  // Whether the level gives it what it needs; the first thing missing is told and it is destroyed.
  BOOL DoSafetyChecks(void)
  {
    if (ChainMarker(m_penSpawnMarker, "Enemy Marker") == NULL) {
      WarningMessage("No valid Spawn Marker for Summoner boss! Destroying boss...");
      return FALSE;
    }
    if (ChainMarker(m_penTeleportMarker, "SummonerMarker") == NULL) {
      WarningMessage("No valid Teleport Marker for Summoner boss! Destroying boss...");
      return FALSE;
    }
    if (ChainMarker(m_penDeathMarker, "SummonerMarker") == NULL) {
      WarningMessage("No valid Death Marker for Summoner boss! Destroying boss...");
      return FALSE;
    }
    if (m_penControlArea == NULL || !IsDerivedFromClass(m_penControlArea, "AreaMarker")) {
      WarningMessage("No valid Area Marker for Summoner boss! Destroying boss...");
      return FALSE;
    }
    if (m_ctGroup01Templates <= 0 || m_ctGroup02Templates <= 0 || m_ctGroup03Templates <= 0) {
      WarningMessage("At least one template in each group required! Destroying boss...");
      return FALSE;
    }
    return TRUE;
  }

  // The level's music holder, or NULL.
  CEntity *GetMusicHolder(void)
  {
    return _pNetwork->GetEntityWithName("MusicHolder", 0);
  }

  /*------------------------------------------------------------------------------ the fuss */

  // The found entities of the control area.
  void FindInArea(CStaticStackArray<CEntity *> &apen)
  {
    apen.SetAllocationStep(256);
    apen.PopAll();
    FLOATaabbox3D box;
    ((CAreaMarker &)*m_penControlArea).GetAreaBox(box);
    GetWorld()->FindEntitiesNearBox(box, apen);
  }

  // An enemy alive that is neither a summoner nor a template.
  static BOOL IsLiveMonster(CEntity *pen)
  {
    return (pen->GetFlags() & ENF_ALIVE) && IsDerivedFromClass(pen, "Enemy Base") && !IsOfClass(pen, "Summoner") &&
           !((CEnemyBase *)pen)->m_bTemplate;
  }

  FLOAT FussModifier(INDEX iCount)
  {
    return (FLOAT)(0.995 + 0.005 * pow((double)m_iFussCount, 2.8));
  }

  void RecalculateFuss(void)
  {
    FindInArea(_apenSummonerFuss);
    FLOAT fScore = 0.0f;
    for (INDEX i = 0; i < _apenSummonerFuss.Count(); i++) {
      if (IsLiveMonster(_apenSummonerFuss[i])) {
        fScore += ((CEnemyBase *)_apenSummonerFuss[i])->m_iScore;
      }
    }
    _apenSummonerFuss.PopAll();
    m_fFuss = fScore * FussModifier(m_iFussCount);
    if (m_fFuss > m_fMaxFuss) {
      m_bRegularSummoning = FALSE;
    } else if (m_fFuss < 0.4f * m_fMaxFuss || m_fDamageSinceSummoning > 0.07f * m_fMaxHealth) {
      m_bRegularSummoning = TRUE;
    }
  }

  void CountEnemiesAndScoreValue(INDEX &ctEnemies, FLOAT &fScore)
  {
    FindInArea(_apenSummonerCount);
    ctEnemies = 0;
    fScore = 0.0f;
    for (INDEX i = 0; i < _apenSummonerCount.Count(); i++) {
      if (IsLiveMonster(_apenSummonerCount[i])) {
        ctEnemies++;
        fScore += ((CEnemyBase *)_apenSummonerCount[i])->m_iScore;
      }
    }
    _apenSummonerCount.PopAll();
  }

  /*------------------------------------------------------------------------------ summoning */

  // A random template of the group (0 to 2): the (k+1)-th filled slot.
  CEntity *GetRandomTemplate(INDEX iGroup)
  {
    const INDEX ct = GroupTemplates(iGroup);
    if (ct <= 0) {
      return NULL;
    }
    INDEX k = (INDEX)(IRnd() % (ULONG)ct);
    for (INDEX iSlot = 0; iSlot < SUMMONER_GROUP_SLOTS; iSlot++) {
      CEntity *pen = TemplateSlot(iGroup, iSlot);
      if (!IsTemplate(pen)) {
        continue;
      }
      if (k == 0) {
        return pen;
      }
      k--;
    }
    return NULL;
  }

  // A point within "Marker Range" of a marker, a little above it.
  FLOAT3D PointAround(CEntity *penMarker, FLOAT fRange)
  {
    const FLOAT fR = FRnd() * fRange;
    const FLOAT fA = FRnd() * 360.0f * 0.017453292f;
    return penMarker->GetPlacement().pl_vPosition + FLOAT3D(fR * (FLOAT)cos(fA), 0.05f, fR * (FLOAT)sin(fA));
  }

  // A landing point around a random spawn marker.
  FLOAT3D AcquireTarget(void)
  {
    const INDEX k = m_ctSpawnMarkers > 0 ? (INDEX)(IRnd() % (ULONG)m_ctSpawnMarkers) : 0;
    CMarker *pm = MarkerAlong(m_penSpawnMarker, "Enemy Marker", k);
    if (pm == NULL) {
      return GetPlacement().pl_vPosition;
    }
    return PointAround(pm, PropertyValue<FLOAT>(pm, CEntityProperty::EPT_RANGE, ENEMY_MARKER_RANGE, 0.0f));
  }

  // Whether a throw at the pitch from the point comes down on the target under its gravity.
  BOOL ReachesAtPitch(const FLOAT3D &vLaunch, const FLOAT3D &vTarget, FLOAT fPitch)
  {
    if (!(en_fGravityAcceleration > 0.0f)) {
      return FALSE;
    }
    const FLOAT3D vDelta = vTarget - vLaunch;
    const FLOAT fAlong = vDelta % en_vGravityDir;
    const FLOAT fDistance = (vDelta - en_vGravityDir * fAlong).Length();
    return fDistance * (FLOAT)tan(fPitch * 0.017453292f) + fAlong > 0.0f;
  }

  // A monster thrown from the staff's tip to land at the point. Where no throw reaches it, it is
  // dropped there.
  void LaunchMonster(FLOAT3D vTarget, CEntity *penTemplate)
  {
    const FLOAT3D vOffset = vSummonerStaffTip * m_fStretch;
    const FLOAT3D vLaunch = GetPlacement().pl_vPosition + GetRotationMatrix() * vOffset;
    const FLOAT fPitch = 25.0f + 10.0f * FRnd();
    FLOAT fSpeed = 0.0f;
    FLOAT fRelativeHeading = 0.0f;
    CalculateAngularLaunchParams(vLaunch, 0.0f, vTarget, FLOAT3D(0.0f, 0.0f, 0.0f), fPitch, fSpeed, fRelativeHeading);
    CPlacement3D plLaunch;
    if (!ReachesAtPitch(vLaunch, vTarget, fPitch) || !(fSpeed > 0.0f) || !std::isfinite(fSpeed)) {
      plLaunch = CPlacement3D(vTarget, ANGLE3D(0.0f, 0.0f, 0.0f));
      fSpeed = 0.0f;
    } else {
      PrepareFreeFlyingProjectile(plLaunch, vTarget, vOffset, ANGLE3D(fRelativeHeading, fPitch, 0.0f));
    }
    CEntityPointer penProjectile = CreateEntity(plLaunch, CLASS_SPAWNER_PROJECTILE);
    ESpawnerProjectile esp;
    esp.penOwner = this;
    esp.penTemplate = penTemplate;
    penProjectile->Initialize(esp);
    ((CMovableEntity &)*penProjectile).LaunchAsFreeProjectile(FLOAT3D(0.0f, 0.0f, -fSpeed), this);
  }

  // One more enemy (or one less) in the level's count and in every player's totals.
  void ChangeEnemyNumberForAllPlayers(INDEX iDelta)
  {
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *pen = GetPlayerEntity(iPlayer);
      if (pen == NULL) {
        continue;
      }
      CPlayer *ppl = (CPlayer *)pen;
      ppl->m_stLevelTotal.ps_iKills += iDelta;
      ppl->m_stGameTotal.ps_iKills += iDelta;
    }
  }

  void CountEnemy(INDEX iDelta)
  {
    INDEX *pctEnemies = PropertyByID<INDEX>(GetMusicHolder(), CEntityProperty::EPT_INDEX, MUSIC_LEVEL_ENEMIES);
    if (pctEnemies != NULL) {
      *pctEnemies += iDelta;
    }
    ChangeEnemyNumberForAllPlayers(iDelta);
  }

  // One monster of the group thrown and counted; its score, 0 when the group has none.
  FLOAT SummonOne(INDEX iGroup)
  {
    CEntity *penTemplate = GetRandomTemplate(iGroup);
    if (penTemplate == NULL) {
      return 0.0f;
    }
    const FLOAT3D vTarget = AcquireTarget();
    LaunchMonster(vTarget, penTemplate);
    CountEnemy(+1);
    return ((CEnemyBase *)penTemplate)->m_iScore;
  }

  // The stage's row, whatever a loaded game holds.
  const INDEX *StageRow(void)
  {
    const INDEX iStage = m_iStage < 0 ? 0 : (m_iStage >= SUMMONER_STAGES ? SUMMONER_STAGES - 1 : m_iStage);
    return aiSummonerStages[iStage];
  }

  // Of each group a random count within the stage's, each group stopping once the fuss would
  // pass the limit; one of each group that draws any is always thrown.
  void RegularSummoning(void)
  {
    PlaySound(m_soSpell, SOUND_FIRE, SPF_3D);
    INDEX ctLive = 0;
    FLOAT fLive = 0.0f;
    CountEnemiesAndScoreValue(ctLive, fLive);
    const INDEX *aiRow = StageRow();
    FLOAT fSummoned = 0.0f;
    for (INDEX iGroup = 0; iGroup < SUMMONER_GROUPS; iGroup++) {
      const INDEX iMin = aiRow[1 + 2 * iGroup];
      const INDEX iMax = aiRow[2 + 2 * iGroup];
      const INDEX ct = iMin + (INDEX)(IRnd() % (ULONG)(iMax - iMin + 1));
      for (INDEX i = 0; i < ct; i++) {
        fSummoned += SummonOne(iGroup);
        if ((fLive + fSummoned) * FussModifier(m_iFussCount) > m_fMaxFuss) {
          break;
        }
      }
    }
    m_fDamageSinceSummoning = 0.0f;
  }

  // A few of the strongest group the stage has, the fewer the more monsters live.
  void TokenSummoning(void)
  {
    PlaySound(m_soSpell, SOUND_FIRE, SPF_3D);
    INDEX ctLive = 0;
    FLOAT fLive = 0.0f;
    CountEnemiesAndScoreValue(ctLive, fLive);
    const INDEX n = m_iStage >= 4 ? ctLive + m_iStage - 3 : ctLive;
    const INDEX ct = n > 5 ? 1 : (7 - n) / 2;
    const INDEX *aiRow = StageRow();
    const INDEX iGroup = aiRow[6] > 0 ? 2 : (aiRow[4] > 0 ? 1 : 0);
    for (INDEX i = 0; i < ct; i++) {
      SummonOne(iGroup);
    }
  }

  void PlayTaunt(void)
  {
    PlaySound(m_soTaunt, SOUND_TAUNT01 + (ULONG)m_iQuote % SUMMONER_TAUNTS, SPF_3D);
    m_iQuote++;
  }

  /*------------------------------------------------------------------------------ appearances */

  CModelObject *StaffModel(void)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(0);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  FLOAT ModelAnimLength(INDEX iAnim)
  {
    return en_pmoModelObject->GetAnimLength(iAnim);
  }

  // The effect of that type at the placement.
  void SpawnEffect(const CPlacement3D &pl, enum BasicEffectType betType, FLOAT fStretch, COLOR col)
  {
    ESpawnEffect ese;
    ese.colMultiplyColor = col;
    ese.betType = betType;
    ese.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    CEntityPointer penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
    penEffect->Initialize(ese);
  }

  // Dust falling from three heights of its body.
  void DisappearEffect(void)
  {
    for (INDEX i = 1; i <= 3; i++) {
      CPlacement3D pl = GetPlacement();
      pl.pl_vPosition(2) += 4.0f * i;
      SpawnEffect(pl, BET_DUST_FALL, 3.0f, 0xFFFFFFFF);
    }
  }

  // Bursts where it stands, and lightning straight up within 15 degrees.
  void SpawnTeleportEffect(void)
  {
    const CPlacement3D pl = GetPlacement();
    SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0xFF7FFFFF);
    SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0xFF00FFFF);
    SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0x7FFFFFFF);
    SpawnEffect(pl, BET_CANNON, 5.0f, 0x00FFFFFF);

    // pitch drawn first, then banking: the shared stream's order
    const FLOAT fPitch = 90.0f + 30.0f * (FRnd() - 0.5f);
    const FLOAT fBanking = 30.0f * (FRnd() - 0.5f);
    FLOAT3D vUp;
    AnglesToDirectionVector(ANGLE3D(0.0f, fPitch, fBanking), vUp);
    ESpawnEffector eLightning;
    eLightning.eetType = EET_LIGHTNING;
    eLightning.vDestination = pl.pl_vPosition + vUp * 512.0f;
    eLightning.tmLifeTime = 0.5f;
    eLightning.fSize = 24.0f;
    eLightning.ctCount = 32;
    CEntityPointer penLightning = CreateEntity(pl, CLASS_EFFECTOR);
    penLightning->Initialize(eLightning);
  }

  void ShakeItBaby(FLOAT tmShaketime, FLOAT fPower, BOOL bFadeIn)
  {
    StartScreenShake(this, tmShaketime, PoweredShake(fPower, 450.0f, 3.0f, bFadeIn));
  }

  BOOL DistanceToAllPlayersGreaterThen(FLOAT fDistance)
  {
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *pen = GetPlayerEntity(iPlayer);
      if (pen != NULL && (pen->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length() < fDistance) {
        return FALSE;
      }
    }
    return TRUE;
  }

  // Placed at the point, turned to its enemy (or where it was heading).
  void TeleportFacing(const FLOAT3D &vPosition)
  {
    const FLOAT3D vFace = m_penEnemy != NULL ? m_penEnemy->GetPlacement().pl_vPosition : m_vDesiredPosition;
    CPlacement3D pl(vPosition, GetPlacement().pl_aOrientation);
    FLOAT3D vDirection = vFace - vPosition;
    if (vDirection.Length() > 0.0f) {
      vDirection.SafeNormalize();
      DirectionVectorToAngles(vDirection, pl.pl_aOrientation);
    }
    Teleport(pl, TRUE);
  }

  // Around a random teleport marker; while a player stands where it is, it picks again, a few
  // times at most.
  void Reappear(void)
  {
    FLOAT3D vPosition = GetPlacement().pl_vPosition;
    for (INDEX iPick = 0; iPick < SUMMONER_REPICKS; iPick++) {
      const INDEX k = m_ctTeleportMarkers > 0 ? (INDEX)(IRnd() % (ULONG)m_ctTeleportMarkers) : 0;
      CMarker *pm = MarkerAlong(m_penTeleportMarker, "SummonerMarker", k);
      if (pm != NULL) {
        vPosition = PointAround(pm, PropertyValue<FLOAT>(pm, CEntityProperty::EPT_RANGE, SUMMONER_MARKER_RANGE, 0.0f));
      }
      if (DistanceToAllPlayersGreaterThen(1.0f)) {
        break;
      }
    }
    TeleportFacing(vPosition);
  }

  // A flame that burns on it goes out with its body.
  void DestroyFlame(void)
  {
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      if (IsOfClass(&*itenChild, "Flame")) {
        itenChild->Destroy();
        break;
      }
    }
  }

  void Vanish(void)
  {
    DisappearEffect();
    SwitchToEditorModel();
    SetCollisionFlags(0);
    DestroyFlame();
  }

  void Materialize(void)
  {
    SwitchToModel();
    SetCollisionFlags(SUMMONER_COLLISION_FLAGS);
  }

  /*------------------------------------------------------------------------------ its death */

  // Its killer when a player, else the player it fought, else the nearest.
  CEntity *CreditedPlayer(void)
  {
    if (IsOfClass(m_penKiller, "Player")) {
      return m_penKiller;
    }
    if (IsOfClass(m_penEnemy, "Player")) {
      return m_penEnemy;
    }
    return FixupCausedToPlayer(this, m_penEnemy, FALSE);
  }

  // Every monster of the area dies; every spawner projectile bursts and goes, and one still in
  // flight is taken off the counts.
  void KillAllEnemiesInArea(const EDeath &eDeath)
  {
    FindInArea(_apenSummonerKill);
    for (INDEX i = 0; i < _apenSummonerKill.Count(); i++) {
      CEntityPointer pen = _apenSummonerKill[i];
      if (IsLiveMonster(pen)) {
        EDeath eKill;
        eKill.eLastDamage.penInflictor = eDeath.eLastDamage.penInflictor;
        eKill.eLastDamage.vDirection = pen->GetPlacement().pl_vPosition;
        eKill.eLastDamage.vHitPoint = pen->GetPlacement().pl_vPosition;
        eKill.eLastDamage.fAmount = 10000.0f;
        eKill.eLastDamage.dmtType = DMT_CLOSERANGE;
        pen->SendEvent(eKill);
      }
      if (IsOfClass(pen, "SpawnerProjectile")) {
        // one that landed already made its monster, which counts
        const BOOL bLanded = PropertyValue<BOOL>(pen, CEntityProperty::EPT_BOOL, SPAWNER_EXPLODED, FALSE);
        SpawnEffect(CPlacement3D(pen->GetPlacement().pl_vPosition, ANGLE3D(0.0f, 0.0f, 0.0f)), BET_CANNON, 2.0f,
                    0xFFFFFFFF);
        pen->Destroy();
        if (!bLanded) {
          CountEnemy(-1);
        }
      }
    }
    _apenSummonerKill.PopAll();
  }

  // Cloth and flesh flying out from its body.
  void SpawnDeathDebris(void)
  {
    Debris_Begin(EIBT_FLESH, DPT_BLOOD_TRAIL, BET_BLOOD_STAIN, 1.0f, FLOAT3D(0.0f, 10.0f, 0.0f),
                 FLOAT3D(0.0f, 0.0f, 0.0f), 5.0f, 2.0f, 0xFFFFFF00);
    const FLOAT s = m_fStretch;
    for (INDEX i = 0; i < 15; i++) {
      const FLOAT fU1 = FRnd(), fU2 = FRnd(), fU3 = FRnd();
      const FLOAT3D vOffset((0.1f * fU1 + 0.3f) * 1.5f * s, (0.5f * fU2 + 1.0f) * 1.5f * s,
                            (0.1f * fU3 + 0.3f) * 1.5f * s);
      const FLOAT fU4 = FRnd(), fU5 = FRnd(), fU6 = FRnd();
      const ANGLE3D aAngles(360.0f * fU4, 360.0f * fU5, 360.0f * fU6);
      const FLOAT3D vSpeed = vOffset * 70.0f / vOffset.Length();
      const CPlacement3D pl(GetPlacement().pl_vPosition + vOffset, aAngles);
      Debris_Spawn_Independent(this, this, _aidCloth[i % 3], TEXTURE_SUMMONER, 0, 0, 0, 0, s, pl, vSpeed, aAngles);
      Debris_Spawn_Independent(this, this, MODEL_DEBRIS_FLESH, TEXTURE_DEBRIS_FLESH, 0, 0, 0, 0, 0.33f * s, pl, vSpeed,
                               aAngles);
    }
  }

  void Explode(void)
  {
    SwitchToEditorModel();
    SpawnEffect(GetPlacement(), BET_SUMMONER_STAR_EXPLOSION, 1.0f, 0xFFFFFFFF);
    m_tmExplosion = _pTimer->CurrentTick();
    m_fDeathDuration = 12.0f;
    m_bExploded = TRUE;
    ShakeItBaby(_pTimer->CurrentTick(), 5.0f, FALSE);
    PlaySound(m_soVoice, SOUND_EXPLODE, SPF_3D);
    SpawnDeathDebris();
    if (m_penExplodeTarget != NULL) {
      SendToTarget(m_penExplodeTarget, EET_TRIGGER_EVENT, m_penCredited);
    }
    PlaySound(m_soSpell, SOUND_CHIMES, SPF_3D);
  }

  // The k-th of the small bursts after the explosion, the smaller the later.
  void SmallExplosion(INDEX k)
  {
    const FLOAT s = m_fStretch;
    const FLOAT fU1 = FRnd(), fU2 = FRnd(), fU3 = FRnd();
    const FLOAT3D vOffset((0.1f * fU1 + 0.3f) * s, (0.5f * fU2 + 1.0f) * s, (0.1f * fU3 + 0.3f) * s);
    SpawnEffect(CPlacement3D(GetPlacement().pl_vPosition + vOffset, ANGLE3D(0.0f, 0.0f, 0.0f)), BET_CANNON,
                k * s * 0.333f, 0xFFFFFFFF);
    ShakeItBaby(_pTimer->CurrentTick(), 0.25f * k, FALSE);
  }

procedures:
  // Fades from sight where it stands, then stays away a while.
  InitiateTeleport() {   // 0x15B0001
    m_bImmaterial = TRUE;
    StartModelAnim(SUMMONER_ANIM_VANISH, 0);
    m_tmVanished = _pTimer->CurrentTick();
    PlaySound(m_soSpell, SOUND_TELEPORT, SPF_3D);
    autowait(ModelAnimLength(SUMMONER_ANIM_VANISH) - 0.2f);
    jump Immaterial();
  }

  // Its only attack: a summoning, regular while the fuss allows, else a token one; once an
  // appearance, and it vanishes a few seconds later.
  Fire() : CEnemyBase::Fire {   // 0x15B0004
    if (m_bSummoned) {
      return EReturn();
    }
    if (m_bRegularSummoning) {
      PlayTaunt();
      StartModelAnim(SUMMONER_ANIM_CONJURE, SUMMONER_ANIM_ONCE);
      autowait(1.9f);
      RegularSummoning();
      autowait(ModelAnimLength(SUMMONER_ANIM_CONJURE) - 1.9f);
      StartModelAnim(SUMMONER_ANIM_STAND, SUMMONER_ANIM_ONCE);
      {
        ESummonerTeleport est;
        est.fWait = 3.0f + FRnd();
        SendEvent(est);
      }
    } else {
      PlaySound(m_soVoice, SOUND_LAUGH, SPF_3D);
      autowait(1.0f);
      StartModelAnim(SUMMONER_ANIM_CONJURE, SUMMONER_ANIM_ONCE);
      PlayTaunt();
      autowait(1.9f);
      TokenSummoning();
      {
        ESummonerTeleport est;
        est.fWait = 3.0f + FRnd();
        SendEvent(est);
      }
      autowait(1.0f);
    }
    m_bSummoned = TRUE;
    return EReturn();
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
  }

  Hit() : CEnemyBase::Hit {   // 0x15B0013
    jump Fire();
  }

  // The staged death: last words, a move to the death marker, the burst and its aftershocks,
  // then the enemy base's death crediting its killer.
  Die(EDeath eDeath) : CEnemyBase::Die {   // 0x15B0014
    m_bDying = TRUE;
    m_penKiller = eDeath.eLastDamage.penInflictor;
    m_penCredited = CreditedPlayer();
    StopRotating();
    KillAllEnemiesInArea(eDeath);
    StartModelAnim(SUMMONER_ANIM_LAST_WORDS, SUMMONER_ANIM_ONCE);
    PlaySound(m_soVoice, SOUND_LASTWORDS, SPF_3D);
    autowait(4.0f);

    autocall TeleportToDeathMarker() EReturn;

    {
      EDeath eLanded;
      eLanded.eLastDamage.penInflictor = m_penKiller;
      KillAllEnemiesInArea(eLanded);
    }
    ShakeItBaby(_pTimer->CurrentTick(), 0.25f, TRUE);
    PlaySound(m_soVoice, SOUND_TREMORS, SPF_3D);
    m_vDeathPosition = GetPlacement().pl_vPosition;
    if (m_penBeginDeathTarget != NULL) {
      SendToTarget(m_penBeginDeathTarget, EET_TRIGGER_EVENT, m_penCredited);
    }
    PlaySound(m_soSpell, SOUND_DEATH, SPF_3D);
    StartModelAnim(SUMMONER_ANIM_DIE, SUMMONER_ANIM_ONCE);
    autowait(ModelAnimLength(SUMMONER_ANIM_DIE) - 0.25f);

    Explode();
    m_iExplosions = 20;
    while (m_iExplosions >= 2) {
      m_iExplosions--;
      SmallExplosion(m_iExplosions);
      autowait(0.05f + 0.2f * FRnd());
    }

    autowait(m_fDeathDuration);
    if (m_penEndDeathTarget != NULL) {
      SendToTarget(m_penEndDeathTarget, EET_TRIGGER_EVENT, m_penCredited);
    }
    EDeath eEnd;
    eEnd.eLastDamage.penInflictor = m_penKiller;
    jump CEnemyBase::Die(eEnd);
  }

  // Vanishes and reappears exactly at its death marker.
  TeleportToDeathMarker() {   // 0x15B0021
    m_bImmaterial = TRUE;
    StartModelAnim(SUMMONER_ANIM_VANISH, SUMMONER_ANIM_ONCE);
    autowait(ModelAnimLength(SUMMONER_ANIM_VANISH));
    Vanish();
    autowait(2.0f);
    TeleportFacing(m_penDeathMarker->GetPlacement().pl_vPosition);
    SpawnTeleportEffect();
    autowait(0.5f);
    Materialize();
    m_bImmaterial = FALSE;
    StartModelAnim(SUMMONER_ANIM_APPEAR, SUMMONER_ANIM_ONCE);
    autowait(ModelAnimLength(SUMMONER_ANIM_APPEAR));
    return EReturn();
  }

  BossAppear() {   // 0x15B002A
    return EReturn();
  }

  PreMainLoop() : CEnemyBase::PreMainLoop {   // 0x15B002B
    autocall BossAppear() EReturn;
    return EReturn();
  }

  // Unseen for a while, then back around a teleport marker, where the enemy base starts again.
  Immaterial() {   // 0x15B002E
    Vanish();
    autowait(m_fImmaterialDuration + 2.0f * FRnd() - 1.0f);

    Reappear();
    SpawnTeleportEffect();
    Materialize();
    m_bCorporealTimeOut = FALSE;
    m_tmMaterialized = _pTimer->CurrentTick();
    m_bSummoned = FALSE;
    m_bImmaterial = FALSE;
    PlaySound(m_soMaterialize, SOUND_MATERIALIZE, SPF_3D);
    StartModelAnim(SUMMONER_ANIM_APPEAR, SUMMONER_ANIM_ONCE);
    autowait(ModelAnimLength(SUMMONER_ANIM_APPEAR));

    // the enemy base starts again with a watcher of its own: the last one goes
    if (m_penWatcher != NULL) {
      m_penWatcher->SendEvent(EEnd());
      m_penWatcher = NULL;
    }
    SendEvent(EBegin());
    return EReturn();
  }

  // The bottom of its stack: the enemy base's behaviour, the fuss every second and the teleports.
  SummonerLoop() {   // 0x15B0033
    SpawnReminder(this, 1.0f, SUMMONER_REMINDER_FUSS);
    wait() {
      on (EBegin) : { call CEnemyBase::MainLoop(); }
      on (EReminder eReminder) : {
        if (eReminder.iValue == SUMMONER_REMINDER_FUSS) {
          RecalculateFuss();
          if (_pTimer->CurrentTick() > m_tmMaterialized + m_fCorporealDuration) {
            m_bCorporealTimeOut = TRUE;
          }
          SpawnReminder(this, 1.0f, SUMMONER_REMINDER_FUSS);
          resume;
        }
        // a teleport due while it dies is dropped
        if (eReminder.iValue == SUMMONER_REMINDER_TELEPORT && !m_bDying) {
          call InitiateTeleport();
        }
        pass;
      }
      on (ESummonerTeleport eTeleport) : {
        SpawnReminder(this, eTeleport.fWait, SUMMONER_REMINDER_TELEPORT);
        resume;
      }
      otherwise () : { resume; }
    }
  }

  // Unseen and untouchable until triggered; then it appears where it stands.
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(SUMMONER_PHYSICS_FLAGS);
    SetCollisionFlags(0);
    SetFlags(GetFlags() | ENF_ALIVE);

    en_fHealth = 15000.0f;
    m_fMaxHealth = 15000.0f;
    en_fDensity = 10000.0f;
    m_fDamageWounded = 1000000.0f;
    m_iScore = 1000000.0f;
    m_bBoss = TRUE;
    m_sptType = SPT_BLOOD;
    m_iBodyParts = 0;
    m_fWalkSpeed = 0.0f;
    m_fAttackRunSpeed = 0.0f;
    m_fCloseRunSpeed = 0.0f;
    m_aWalkRotateSpeed = 270.0f;
    m_aAttackRotateSpeed = 270.0f;
    m_aCloseRotateSpeed = 270.0f;
    m_fAttackDistance = 500.0f;
    m_fCloseDistance = 50.0f;
    m_fStopDistance = 500.0f;
    m_fIgnoreRange = 600.0f;
    m_fAttackFireTime = m_fFirePeriod;
    m_fCloseFireTime = m_fFirePeriod;

    StandingAnim();
    SetModel(MODEL_SUMMONER);
    SetModelMainTexture(TEXTURE_SUMMONER);
    AddAttachmentToModel(this, *en_pmoModelObject, 0, MODEL_STAFF, TEXTURE_STAFF, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    ModelChangeNotify();
    AddToMovers();

    autowait(CTimer::TickQuantum);
    m_emEmiter.Initialize(this);
    m_emEmiter.em_iType = ET_SUMMONER_STAFF;

    CountTemplates();
    if (!DoSafetyChecks()) {
      Destroy();
      return;
    }
    m_ctSpawnMarkers = CountChain(m_penSpawnMarker, "Enemy Marker");
    m_ctTeleportMarkers = CountChain(m_penTeleportMarker, "SummonerMarker");
    m_iStage = 0;
    m_fMaxFuss = m_fMaxBeginFuss;
    m_bDying = FALSE;
    m_tmExplosion = 0.0f;
    m_fDeathDuration = 0.0f;
    m_bExploded = FALSE;
    m_bImmaterial = TRUE;

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { stop; }
      otherwise () : { resume; }
    }

    m_soVoice.Set3DParameters(1500.0f, 1000.0f, 2.0f, 1.0f);
    m_soSpell.Set3DParameters(1500.0f, 1000.0f, 2.0f, 1.0f);
    m_soTaunt.Set3DParameters(1500.0f, 1000.0f, 2.0f, 1.0f);
    m_soMaterialize.Set3DParameters(1500.0f, 1000.0f, 3.0f, 1.0f);

    m_iQuote = 0;
    SpawnTeleportEffect();
    Materialize();
    m_bImmaterial = FALSE;
    PlaySound(m_soMaterialize, SOUND_MATERIALIZE, SPF_3D);
    StartModelAnim(SUMMONER_ANIM_APPEAR, SUMMONER_ANIM_ONCE);
    autowait(ModelAnimLength(SUMMONER_ANIM_APPEAR));

    m_tmMaterialized = _pTimer->CurrentTick();
    jump SummonerLoop();
  }
};
