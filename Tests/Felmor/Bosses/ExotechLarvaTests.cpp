// The larva boss (R2): its record and set-up checks, its wake-up flight, its damage rules with the
// arm losses they start, its movement over a 3 x 3 grid of navigation markers, its recharge at a
// charger fed by two batteries, its weapons with the generator seeded, and its staged death.

#include "../Monsters/HeavyRig.h"
#include "../Support/ParticleRecorder.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Bosses/ExotechLarva.h>
#include <Felmor/Bosses/ExotechLarvaCharger.h>
#include <Felmor/Player/Player.h>
#include <Felmor/World/NavigationMarker.h>
#include <Felmor/World/WorldSettingsController.h>

#include <set>
#include <string>

// This file's names, apart from those of the files compiled with it.
namespace exotechlarvatests {

using namespace felmortest;

namespace {

ULONG NM(INDEX n) { return (704UL << 8) + n; }
ULONG CH(INDEX n) { return (351UL << 8) + n; }
const ULONG CHARGER_BEAM = CH(2), CHARGER_SLOT = CH(10), BATTERY_ACTIVE = CH(1);
const ULONG SPRAY_TYPE = (603UL << 8) + 1;
const INDEX SPT_BLOOD_ = 1, SPT_SPARKS_ = 8;

std::string Playing(const CSoundObject &so)
{
  if (!so.IsPlaying() || so.so_psdData == nullptr) {
    return "";
  }
  const std::string str = so.so_psdData->GetName().str_String;
  return str.substr(str.find_last_of("/\\") + 1);
}

class LarvaTest : public CreatureTest {
protected:
  CEntity *m_apenGrid[3][3] = {};   // markers at x, z = -40, 0, 40; [i][j] is x index i, z index j
  CEntity *m_penCharger = nullptr;
  CEntity *m_apenBatteries[2] = {};
  CProbe *m_penRecharge = nullptr, *m_penArm1 = nullptr, *m_penArm2 = nullptr, *m_penDeath = nullptr;
  CEntity *m_penPlayer = nullptr;
  std::string m_strConsole;

  void SetUp(void) override
  {
    CreatureTest::SetUp();
    _pNetwork->nl_psesState->sst_ulRandomSeed = 0x13572468UL;
    for (INDEX i = 0; i < 3; i++) {
      for (INDEX j = 0; j < 3; j++) {
        m_apenGrid[i][j] = Create("NavigationMarker", At(FLOAT3D(-40.0f + 40 * i, 0.5f, -40.0f + 40 * j)));
      }
    }
    // each linked to its neighbours in +x and +z; starting links them back
    for (INDEX i = 0; i < 3; i++) {
      for (INDEX j = 0; j < 3; j++) {
        if (i < 2) {
          Property<CEntityPointer>(m_apenGrid[i][j], NM(100)) = m_apenGrid[i + 1][j];
        }
        if (j < 2) {
          Property<CEntityPointer>(m_apenGrid[i][j], NM(101)) = m_apenGrid[i][j + 1];
        }
      }
    }
    for (INDEX i = 0; i < 3; i++) {
      for (INDEX j = 0; j < 3; j++) {
        m_apenGrid[i][j]->Initialize(EVoid());
      }
    }
    // the charger on the far corner marker, its batteries by the wall
    for (INDEX i = 0; i < 2; i++) {
      m_apenBatteries[i] = Create("ExotechLarvaBattery", At(FLOAT3D(60.0f + 10 * i, 1, 60)));
      m_apenBatteries[i]->Initialize(EVoid());
    }
    m_penCharger = Create("ExotechLarvaCharger", At(FLOAT3D(41, 0, 41)));
    Property<CEntityPointer>(m_penCharger, CHARGER_SLOT) = m_apenBatteries[0];
    Property<CEntityPointer>(m_penCharger, CHARGER_SLOT + 1) = m_apenBatteries[1];
    m_penCharger->Initialize(EVoid());
    Ticks(2);
    Send(m_penCharger, ETrigger());
    Tick();
    m_penCharger->FindSectorsAroundEntity();
    m_penRecharge = Probe();
    m_penArm1 = Probe();
    m_penArm2 = Probe();
    m_penDeath = Probe();
    Console();
  }
  void TearDown(void) override
  {
    m_strConsole.clear();
    m_apenHeld.clear();
    CreatureTest::TearDown();
  }
  std::string &Log(void)
  {
    m_strConsole += Console();
    return m_strConsole;
  }
  // A standing player, in that slot, that nothing kills.
  CEntity *PlayerAt(const FLOAT3D &v, INDEX iSlot = 0)
  {
    CEntity *pen = StandingPlayer(v, BODY_MODEL, iSlot);
    ((CLiveEntity *)pen)->en_fHealth = 1e9f;
    if (iSlot == 0) {
      m_penPlayer = pen;
    }
    return pen;
  }
  // A larva at v, its marker the grid's [i][j], the charger its recharger and the probes its
  // targets; started and past its first 0.05 s.
  CExotechLarva *Larva(const FLOAT3D &v, INDEX i = 1, INDEX j = 2,
                       const std::function<void(CExotechLarva *)> &fnBefore = nullptr)
  {
    CExotechLarva *pen = (CExotechLarva *)Create("ExotechLarva", At(v));
    m_apenHeld.push_back(pen);
    pen->m_penGridMarker = m_apenGrid[i][j];
    pen->m_penRecharger = m_penCharger;
    pen->m_penFirstRechargeTarget = m_penRecharge;
    pen->m_penArmBlow1Target = m_penArm1;
    pen->m_penArmBlow2Target = m_penArm2;
    pen->m_penLarvaDeathTarget = m_penDeath;
    if (fnBefore) {
      fnBefore(pen);
    }
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  // Triggered and on its first marker, the enemy base's loop started.
  CExotechLarva *Woken(const FLOAT3D &v = FLOAT3D(0, 0.5f, 50), INDEX i = 1, INDEX j = 2)
  {
    CExotechLarva *pen = Larva(v, i, j);
    Send(pen, ETrigger());
    EXPECT_TRUE(TickUntil([&] { return !pen->m_bInitialMove; }, 200));
    Ticks(3);
    return pen;
  }
  static void Hit(CEntity *pen, CEntity *penInflictor, DamageType dmt, FLOAT fAmount,
                  const FLOAT3D &vHit = FLOAT3D(1, 3, 0))
  {
    pen->ReceiveDamage(penInflictor, dmt, fAmount, vHit, FLOAT3D(0, 0, -1));
  }
  // The top of its state stack lies in [slFirst, slEnd).
  static bool Running(CEntity *pen, SLONG slFirst, SLONG slEnd)
  {
    const CStaticStackArray<SLONG> &asl = ((CRationalEntity *)pen)->en_stslStateStack;
    const SLONG sl = asl.Count() == 0 ? 0 : asl[asl.Count() - 1];
    return sl >= slFirst && sl < slEnd;
  }
  // A seed whose first IRnd, modulo iMod, is iValue.
  static void SeedDraw(ULONG iMod, ULONG iValue)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    for (ULONG ulSeed = 1;; ulSeed++) {
      if ((((ulSeed * 0x40003UL) >> 15) & 0xFFFF) % iMod == iValue) {
        ses.sst_ulRandomSeed = ulSeed;
        return;
      }
    }
  }
  // Ids of the entities of that class alive now.
  std::set<ULONG> Ids(const char *strClass)
  {
    std::set<ULONG> as;
    for (CEntity *pen : Alive(strClass)) {
      as.insert(pen->en_ulID);
    }
    return as;
  }
  // Distinct entities of that class made while ticking ct ticks.
  std::set<ULONG> Seen(const char *strClass, INDEX ct)
  {
    const std::set<ULONG> asBefore = Ids(strClass);
    std::set<ULONG> asSeen;
    for (INDEX i = 0; i <= ct; i++) {
      for (ULONG ul : Ids(strClass)) {
        if (asBefore.count(ul) == 0) {
          asSeen.insert(ul);
        }
      }
      if (i < ct) {
        Tick();
      }
    }
    return asSeen;
  }
  static void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, const char *strWhat)
  {
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(v(i), vExpected(i), 1e-5f) << strWhat << " " << i;
    }
  }
  std::vector<CEntityPointer> m_apenHeld;
  INDEX Count(const char *strClass) { return (INDEX)Alive(strClass).size(); }
  std::vector<CProjectile *> Plasma(void) { return Projectiles(PT_EXOTECHLARVA_PLASMA); }
  static CEntity *Marker(CExotechLarva *pen) { return pen->m_penGridMarker; }
};

// The ids saved worlds and games hold: events, states, properties; the editor's target checks,
// the entity information and texts.
TEST_F(LarvaTest, Record)
{
  EXPECT_EQ(EVENTCODE_ELarvaArmDestroyed, 0x15A0000);
  EXPECT_EQ(EVENTCODE_ELarvaRechargePose, 0x15A0001);
  const struct {
    SLONG slState, slExpected;
  } aRows[] = {{STATE_CExotechLarva_BeWounded, 0x15A0002}, {STATE_CExotechLarva_ArmExplosion, 0x15A0003},
               {STATE_CExotechLarva_Die, 0x15A000A},       {STATE_CExotechLarva_Fire, 0x15A000F},
               {STATE_CExotechLarva_Hit, 0x15A001E},       {STATE_CExotechLarva_BeIdle, 0x15A001F},
               {STATE_CExotechLarva_LarvaLoop, 0x15A0026}, {STATE_CExotechLarva_Main, 1}};
  for (const auto &r : aRows) {
    EXPECT_EQ(r.slState, r.slExpected) << std::hex << r.slExpected;
  }
  // the five overrides replace the enemy base's states
  CDLLEntityClass &dec = CExotechLarva_DLLClass;
  EXPECT_EQ(dec.GetOverridenState(0x136004F), 0x15A0002);
  EXPECT_EQ(dec.GetOverridenState(0x1360052), 0x15A000A);
  EXPECT_EQ(dec.GetOverridenState(0x1360043), 0x15A000F);
  EXPECT_EQ(dec.GetOverridenState(0x1360042), 0x15A001E);
  EXPECT_EQ(dec.GetOverridenState(0x1360012), 0x15A001F);
  EXPECT_EQ(dec.dec_iID, 346);
  EXPECT_EQ(dec.dec_ctComponents, 34);
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\ExotechLarva.tbn");

  const CEntityProperty::PropertyType E = CEntityProperty::EPT_ENTITYPTR, F = CEntityProperty::EPT_FLOAT,
                                      B = CEntityProperty::EPT_BOOL, V = CEntityProperty::EPT_FLOAT3D,
                                      I = CEntityProperty::EPT_INDEX, P = CEntityProperty::EPT_PLACEMENT3D,
                                      N = CEntityProperty::EPT_ENUM, S = CEntityProperty::EPT_SOUNDOBJECT;
  CExotechLarva *pen = (CExotechLarva *)Create("ExotechLarva");
  ExpectPropertyTable(pen, {{10, E, "Larva 1st Grid Marker", 0}, {11, E, "", 0}, {15, F, "Larva MinDist From Player", 0},
                            {16, F, "", 0}, {17, F, "", 0}, {19, F, "Larva Recharge health/sec", 0}, {18, N, "", 0},
                            {30, E, "Larva First Recharge target", 0}, {31, B, "", 0}, {20, V, "", 0},
                            {21, V, "", 0}, {23, V, "", 0}, {24, V, "", 0}, {25, V, "", 0}, {40, B, "", 0},
                            {41, B, "", 0}, {42, I, "", 0}, {45, F, "", 0}, {46, B, "", 0}, {47, B, "", 0},
                            {48, B, "", 0}, {49, B, "", 0}, {51, B, "", 0}, {54, E, "Larva Recharger", 0},
                            {60, F, "", 0}, {70, P, "", 0}, {71, V, "", 0}, {72, P, "", 0}, {73, V, "", 0},
                            {74, V, "", 0}, {75, I, "", 0}, {80, I, "", 0}, {81, B, "", 0}, {90, E, "", 0},
                            {100, F, "", 0}, {101, F, "Larva min. laser interval", 0}, {102, B, "", 0},
                            {103, B, "", 0}, {104, V, "", 0}, {105, V, "", 0}, {110, B, "", 0},
                            {150, E, "Larva ArmBlow#1 Target", 0}, {151, E, "Larva ArmBlow#2 Target", 0},
                            {152, E, "Larva Death Target", 0}, {200, S, "", 0}, {201, S, "", 0}, {202, S, "", 0},
                            {203, S, "", 0}, {204, S, "", 0}, {205, S, "", 0}});
  EXPECT_EQ(PropertyForID(pen, 0x15A36)->ep_colColor, 0x00FF00FFu);
  EXPECT_EQ(PropertyForID(pen, 0x15A0A)->ep_colColor, 0x7F0000FFu);
  EXPECT_EQ(pen->m_fStretch, 2.5f);
  EXPECT_EQ(pen->m_fStartHealth, 20000.0f);
  EXPECT_EQ(pen->m_fMinDistance, 25.0f);
  EXPECT_EQ(pen->m_fMinLaserInterval, 5.0f);
  EXPECT_EQ(pen->m_ltTarget, LT_ENEMY);

  // exactly the class: the grid marker a navigation marker, the recharger a floor charger
  const SLONG slMarker = PropertyForID(pen, 0x15A0A)->ep_slOffset, slCharger = PropertyForID(pen, 0x15A36)->ep_slOffset;
  EXPECT_EQ(TargetAnswers(pen, slMarker, Probe(), "NavigationMarker"), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slCharger, Probe(), "ExotechLarvaCharger"), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));

  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
  EXPECT_EQ(pei->fMass, 1.0e10f);
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, -1, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, -1.5f, 0));
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", EDeath()), "Exotech larva reduced Ann to pulp.");
  EXPECT_EQ(&pen->GetComputerMessageName(), &pen->GetComputerMessageName());
  EXPECT_EQ(pen->GetComputerMessageName(), CTFileName(CTString("DataMP/Messages/Enemies/ExotechLarva.txt")));
}

// Set-up: without its marker or its recharger, or with either of another class, it warns and is
// gone; else it stands with its offsets, health and score, waiting.
TEST_F(LarvaTest, SetUpChecksItsMarkerAndRecharger)
{
  const char *strNoMarker = "First ExotechLarva marker not set! Destroying Larva...\n";
  const char *strNoCharger = "ExotechLarva Recharger target not set! Destroying Larva...\n";
  const struct {
    const char *strCase;
    int iMarker, iCharger;   // 0 none, 1 the right class, 2 a probe
    const char *strWarning;
  } aCases[] = {
      {"no marker", 0, 1, strNoMarker},       {"nothing", 0, 0, strNoMarker},
      {"no recharger", 1, 0, strNoCharger},   {"marker of another class", 2, 1, strNoMarker},
      {"recharger of another class", 1, 2, strNoCharger}, {"both", 1, 1, nullptr},
  };
  for (const auto &c : aCases) {
    CExotechLarva *pen = Larva(FLOAT3D(0, 0.5f, 50), 1, 2, [&](CExotechLarva *p) {
      p->m_penGridMarker = c.iMarker == 0 ? nullptr : c.iMarker == 1 ? m_apenGrid[1][2] : Probe();
      p->m_penRecharger = c.iCharger == 0 ? nullptr : c.iCharger == 1 ? m_penCharger : Probe();
    });
    const std::string strLog = Console();
    Tick();
    if (c.strWarning != nullptr) {
      EXPECT_NE(strLog.find(c.strWarning), std::string::npos) << c.strCase << ": " << strLog;
      EXPECT_TRUE(pen->GetFlags() & ENF_DELETED) << c.strCase;
      continue;
    }
    EXPECT_EQ(strLog.find("Destroying Larva"), std::string::npos) << strLog;
    EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
    ExpectNear(pen->m_vLeftPlasmaOffset, FLOAT3D(-7.7f, 8.0f, -0.4f), "left");
    ExpectNear(pen->m_vRightPlasmaOffset, FLOAT3D(7.7f, 8.0f, -0.4f), "right");
    ExpectNear(pen->m_vTailOffset, FLOAT3D(0.0f, 4.4f, -0.55f), "tail");
    EXPECT_EQ(pen->en_fHealth, 20000.0f);
    EXPECT_EQ(pen->m_fMaxHealth, 20000.0f);
    EXPECT_EQ(pen->m_iScore, 750000.0f);
    EXPECT_TRUE(pen->m_bBoss);
    EXPECT_EQ(pen->m_fStopDistance, 25.0f);
    EXPECT_EQ(pen->en_fDensity, 2000.0f);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x200002A5u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x37C02u);
    // the model tree: arms with guns and balls, arm 2 mirrored, back arms, shell with three parts
    CModelObject &mo = *pen->en_pmoModelObject;
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_NE(mo.GetAttachmentModel(i), nullptr) << i;
    }
    EXPECT_NE(pen->PlasmaLeftModel()->GetAttachmentModel(1), nullptr);
    EXPECT_NE(pen->PlasmaRightModel()->GetAttachmentModel(1), nullptr);
    EXPECT_LT(mo.GetAttachmentModel(0)->amo_moModelObject.mo_Stretch(1), 0.0f);
    EXPECT_GT(mo.GetAttachmentModel(1)->amo_moModelObject.mo_Stretch(1), 0.0f);
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_NE(mo.GetAttachmentModel(2)->amo_moModelObject.GetAttachmentModel(i), nullptr) << i;
    }
    EXPECT_FLOAT_EQ(mo.mo_Stretch(2), 2.5f);
  }
}

// Before its trigger it neither moves nor is hurt; triggered it chirps and flies at 7.5 to its
// first marker, unhurt until it lands there.
TEST_F(LarvaTest, WakesOnTriggerAndFliesToItsFirstMarker)
{
  PlayerAt(FLOAT3D(-40, 0, -40));
  CExotechLarva *pen = Larva(FLOAT3D(0, 0.5f, 80), 1, 2);
  CProbe *penShooter = Probe();
  Send(pen, EStart());
  Ticks(10);
  Hit(pen, penShooter, DMT_EXPLOSION, 500.0f);
  EXPECT_EQ(pen->en_fHealth, 20000.0f);
  EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0.5f, 80));

  Send(pen, ETrigger());
  Ticks(3);
  EXPECT_EQ(Playing(pen->m_soVoice), "Chirp.wav");
  EXPECT_NEAR(pen->en_vCurrentTranslation.Length(), 7.5f, 0.01f);
  EXPECT_LT(pen->en_vCurrentTranslation(3), -7.4f);
  // unhurt until within 5 of the marker
  ASSERT_TRUE(TickUntil([&] {
    if (!pen->m_bInitialMove) {
      return true;
    }
    Hit(pen, penShooter, DMT_EXPLOSION, 500.0f);
    return false;
  }, 200));
  EXPECT_EQ(pen->en_fHealth, 20000.0f);
  EXPECT_LE((pen->GetPlacement().pl_vPosition - FLOAT3D(0, 0.5f, 40)).Length(), 5.0f);
  EXPECT_GT((pen->GetPlacement().pl_vPosition - FLOAT3D(0, 0.5f, 40)).Length(), 4.0f);
  Hit(pen, penShooter, DMT_EXPLOSION, 500.0f);
  EXPECT_EQ(pen->en_fHealth, 19500.0f);
  // then it lands on it
  ASSERT_TRUE(TickUntil([&] { return pen->IsOnMarker(m_apenGrid[1][2]); }, 20));
  Ticks(2);
  EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0.5f, 40));
}

// Damage: its own kind does nothing; bullets above 100 count 0.66, cannon balls half; no single
// hit passes both arm marks; with an arm explosion pending no hit passes the lower mark or kills.
TEST_F(LarvaTest, DamageRules)
{
  PlayerAt(FLOAT3D(-40, 0, -40));
  CExotechLarva *pen = Woken();
  CExotechLarva *penOther = Larva(FLOAT3D(80, 0.5f, 80), 2, 2);
  CProbe *penShooter = Probe();
  const FLOAT M = 20000.0f;
  const struct {
    const char *strCase;
    FLOAT fHealth;
    BOOL bPending, bRightArm, bLeftArm;
    CEntity *penInflictor;
    DamageType dmt;
    FLOAT fAmount;
    FLOAT fAfter;
    BOOL bPendingAfter;
  } aCases[] = {
      {"another larva", M, FALSE, TRUE, TRUE, penOther, DMT_EXPLOSION, 500, M, FALSE},
      {"itself", M, FALSE, TRUE, TRUE, pen, DMT_EXPLOSION, 500, M, FALSE},
      {"bullets 150", M, FALSE, TRUE, TRUE, penShooter, DMT_BULLET, 150, M - 99, FALSE},
      {"bullets 100", M, FALSE, TRUE, TRUE, penShooter, DMT_BULLET, 100, M - 100, FALSE},
      {"cannon ball", M, FALSE, TRUE, TRUE, penShooter, DMT_CANNONBALL, 100, M - 50, FALSE},
      {"full to below a third", M, FALSE, TRUE, TRUE, penShooter, DMT_EXPLOSION, 0.7f * M, 0.6666f * M + 1, FALSE},
      {"below two thirds", 0.6666f * M + 1, FALSE, TRUE, TRUE, penShooter, DMT_EXPLOSION, 100, 0.6666f * M - 99, TRUE},
      {"pending, past a third", 0.5f * M, TRUE, FALSE, TRUE, penShooter, DMT_EXPLOSION, 0.4f * M, 0.3333f * M + 1, TRUE},
      {"pending, a killing hit", 0.2f * M, TRUE, FALSE, FALSE, penShooter, DMT_EXPLOSION, M, 1, TRUE},
      {"one arm left, a killing hit", 0.5f * M, FALSE, FALSE, TRUE, penShooter, DMT_EXPLOSION, M, 1, TRUE},
  };
  for (const auto &c : aCases) {
    pen->en_fHealth = c.fHealth;
    pen->m_bArmExplosionPending = c.bPending;
    pen->m_bRightArm = c.bRightArm;
    pen->m_bLeftArm = c.bLeftArm;
    Hit(pen, c.penInflictor, c.dmt, c.fAmount);
    EXPECT_NEAR(pen->en_fHealth, c.fAfter, 0.01f) << c.strCase;
    EXPECT_EQ(pen->m_bArmExplosionPending, c.bPendingAfter) << c.strCase;
    // the arm events this hit queued are left unanswered
    pen->m_bRightArm = FALSE;
    pen->m_bLeftArm = FALSE;
    Tick();
  }
  // no arm and no pending explosion: health at 0 sends EDeath
  pen->en_fHealth = 100.0f;
  pen->m_bArmExplosionPending = FALSE;
  Hit(pen, penShooter, DMT_EXPLOSION, 100.0f);
  EXPECT_EQ(pen->en_fHealth, 0.0f);
  EXPECT_TRUE(TickUntil([&] { return StateOnStack(pen, STATE_CExotechLarva_Die, STATE_CExotechLarva_Fire); }, 3));
}

// Sprays: blood attached to the larva, or one hit in four loose sparks; a hit on its gravity axis
// sprays along the hit, raised.
TEST_F(LarvaTest, SpraysBloodOrSparks)
{
  PlayerAt(FLOAT3D(-40, 0, -40));
  CExotechLarva *pen = Woken();
  CProbe *penShooter = Probe();
  INDEX ctBlood = 0, ctSparks = 0;
  for (INDEX i = 0; i < 16; i++) {
    const ULONG ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
    const bool bSparks = (((ulSeed * 0x40003UL) >> 15) & 3) == 3;
    Hit(pen, penShooter, DMT_EXPLOSION, 10.0f);
    CEntity *penSpray = pen->m_penSpray;
    ASSERT_NE(penSpray, nullptr);
    const INDEX iType = Property<INDEX>(penSpray, SPRAY_TYPE);
    EXPECT_EQ(iType, bSparks ? SPT_SPARKS_ : SPT_BLOOD_) << i;
    EXPECT_EQ(penSpray->GetParent(), bSparks ? nullptr : (CEntity *)pen) << i;
    (bSparks ? ctSparks : ctBlood)++;
  }
  EXPECT_GT(ctBlood, 0);
  EXPECT_GT(ctSparks, 0);
  // on the axis: along the hit, raised, without the reflection
  Hit(pen, penShooter, DMT_EXPLOSION, 10.0f, pen->GetPlacement().pl_vPosition + FLOAT3D(0, 3, 0));
  ExpectNear(Property<FLOAT3D>(pen->m_penSpray, (603UL << 8) + 3), FLOAT3D(0, 0.5f, -1), "on the axis");
}

// Arms: arm 2 goes first, then arm 1; each loss triggers its target once, takes the attachment
// off, throws arm and gun, and restarts the enemy base's loop; with both gone the back arms
// unfold and the lasers are ready when their animation ends. Two hits in one tick cost one loss.
TEST_F(LarvaTest, LosesItsArmsInTurn)
{
  PlayerAt(FLOAT3D(-40, 0, -40));
  CExotechLarva *pen = Woken();
  CProbe *penShooter = Probe();
  const FLOAT M = 20000.0f;
  const INDEX ctDebris = Count("Debris");
  pen->en_fHealth = 0.7f * M;
  Hit(pen, penShooter, DMT_EXPLOSION, 0.05f * M);
  Hit(pen, penShooter, DMT_EXPLOSION, 0.05f * M);
  ASSERT_TRUE(TickUntil([&] { return StateOnStack(pen, STATE_CExotechLarva_ArmExplosion, STATE_CExotechLarva_Die); }, 3));
  EXPECT_FALSE(pen->m_bRightArm);
  EXPECT_TRUE(pen->m_bLeftArm);
  EXPECT_FALSE(pen->m_bActive);
  EXPECT_EQ(Playing(pen->m_soArm), "ArmDestroy.wav");
  ASSERT_TRUE(TickUntil([&] { return pen->en_pmoModelObject->GetAttachmentModel(0) == nullptr; }, 20));
  EXPECT_NE(pen->en_pmoModelObject->GetAttachmentModel(1), nullptr);
  EXPECT_EQ(Count("Debris"), ctDebris + 2);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bActive != FALSE; }, 40));
  EXPECT_FALSE(pen->m_bArmExplosionPending);
  Ticks(3);
  EXPECT_EQ(m_penArm1->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(m_penArm2->Count(EVENTCODE_ETrigger), 0);
  EXPECT_TRUE(StateOnStack(pen, 0x1360074, 0x1360080));   // the enemy base's behaviour runs again
  EXPECT_FALSE(StateOnStack(pen, STATE_CExotechLarva_ArmExplosion, STATE_CExotechLarva_Die));

  pen->en_fHealth = 0.34f * M;
  Hit(pen, penShooter, DMT_EXPLOSION, 0.05f * M);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bActive != FALSE && !pen->m_bArmExplosionPending; }, 60));
  EXPECT_FALSE(pen->m_bLeftArm);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(1), nullptr);
  EXPECT_EQ(m_penArm2->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(m_penArm1->Count(EVENTCODE_ETrigger), 1);
  // the back arms unfold
  Tick();
  CModelObject &moBack = pen->en_pmoModelObject->GetAttachmentModel(3)->amo_moModelObject;
  EXPECT_EQ(moBack.GetAnim(), 1);
  EXPECT_FALSE(pen->m_bLasersDeployed);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bLasersDeployed != FALSE; }, 20));
  EXPECT_EQ(moBack.GetAnim(), 2);
}

// Movement: on its marker it takes the next marker of the shortest path towards the marker
// nearest its goal, and stays on the goal's; it stops closer than its least distance.
TEST_F(LarvaTest, GlidesOverTheGrid)
{
  // within its attack distance: the enemy base moves it between its volleys
  CEntity *penPlayer = PlayerAt(FLOAT3D(-30, 0, -30));
  CExotechLarva *pen = Woken(FLOAT3D(40, 0.5f, 50), 2, 2);
  ASSERT_EQ(pen->m_penEnemy, penPlayer);
  // from the corner (40, 40) two steps along x or z, then the other two, to (-40, -40)
  std::vector<CEntity *> apenVisited;
  for (INDEX i = 0; i < 4000 && apenVisited.size() < 5; i++) {
    if (apenVisited.empty() || apenVisited.back() != Marker(pen)) {
      apenVisited.push_back(Marker(pen));
    }
    Tick();
  }
  ASSERT_EQ(apenVisited.size(), 5u);
  for (size_t i = 1; i < apenVisited.size(); i++) {
    const FLOAT3D vStep = apenVisited[i]->GetPlacement().pl_vPosition - apenVisited[i - 1]->GetPlacement().pl_vPosition;
    EXPECT_FLOAT_EQ(vStep.Length(), 40.0f) << i;
    EXPECT_LE(vStep(1) + vStep(3), 0.0f) << i;
  }
  EXPECT_EQ(apenVisited.back(), m_apenGrid[0][0]);
  // it stops short of the player: the goal's marker lies closer to it than 25
  // (it looks every 0.5 s, so it stops within one step of 3.75 inside that distance)
  Ticks(400);
  EXPECT_EQ(Marker(pen), m_apenGrid[0][0]);
  const FLOAT fDistance = (pen->GetPlacement().pl_vPosition - penPlayer->GetPlacement().pl_vPosition).Length();
  EXPECT_LT(fDistance, 25.0f);
  EXPECT_GT(fDistance, 25.0f - 3.76f);
  EXPECT_EQ(pen->en_vCurrentTranslation.Length(), 0.0f);
}

// Targets: with two players within 200 the later slot becomes the enemy; a live enemy is kept.
TEST_F(LarvaTest, TakesTheLaterPlayerAndKeepsALiveEnemy)
{
  CEntity *penFirst = PlayerAt(FLOAT3D(-40, 0, -40), 0);
  CEntity *penSecond = PlayerAt(FLOAT3D(40, 0, -40), 1);
  CExotechLarva *pen = Larva(FLOAT3D(0, 0.5f, 50));
  pen->FindNewTarget();
  EXPECT_EQ(pen->m_penEnemy, penSecond);
  pen->m_penEnemy = penFirst;
  pen->FindNewTarget();
  EXPECT_EQ(pen->m_penEnemy, penFirst);
  penFirst->SetFlags(penFirst->GetFlags() & ~ENF_ALIVE);
  pen->FindNewTarget();
  EXPECT_EQ(pen->m_penEnemy, penSecond);
  penFirst->SetFlags(penFirst->GetFlags() | ENF_ALIVE);
}

// The difficulty factor compounds at every start of the enemy base's loop: with 2 the speed
// between markers is 15 after the wake-up and 30 after the first arm loss, the fire time 0.25
// and 0.125; a factor of 0 counts as 1.
TEST_F(LarvaTest, DifficultyCompoundsWithEveryRestart)
{
  const struct {
    FLOAT f;
    FLOAT fSpeedAwake, fSpeedOneArm, fFireAwake;
  } aCases[] = {{2.0f, 15.0f, 30.0f, 0.25f}, {0.0f, 7.5f, 7.5f, 0.5f}};
  PlayerAt(FLOAT3D(-40, 0, -40));
  for (const auto &c : aCases) {
    SetSessionFloat(23, c.f);
    CExotechLarva *pen = Woken();
    EXPECT_FLOAT_EQ(pen->m_fAttackRunSpeed, c.fSpeedAwake) << c.f;
    EXPECT_FLOAT_EQ(pen->m_fAttackFireTime, c.fFireAwake) << c.f;
    pen->en_fHealth = 0.67f * 20000.0f;
    Hit(pen, Probe(), DMT_EXPLOSION, 100.0f);
    ASSERT_TRUE(TickUntil([&] { return !pen->m_bRightArm && !pen->m_bArmExplosionPending; }, 60));
    Ticks(3);
    EXPECT_FLOAT_EQ(pen->m_fAttackRunSpeed, c.fSpeedOneArm) << c.f;
    pen->Destroy();
  }
  SetSessionFloat(23, 1.0f);
}

// Recharge: below 0.7 of its start health it heads for the working charger, takes the pose, asks
// for the beam and heals 100 a second, the first recharge triggering its target; above 0.95 it
// leaves. With every battery gone the cycle ends for good.
TEST_F(LarvaTest, RechargesAtItsCharger)
{
  PlayerAt(FLOAT3D(-40, 0, -40));
  CExotechLarva *pen = Woken();
  pen->en_fHealth = 0.69f * 20000.0f;
  ASSERT_TRUE(TickUntil([&] { return pen->m_ltTarget == LT_RECHARGER; }, 25));
  EXPECT_TRUE(pen->m_bGoingToRecharge);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bRechargePose != FALSE; }, 600));
  EXPECT_EQ(Marker(pen), m_apenGrid[2][2]);
  ASSERT_TRUE(TickUntil([&] { return Property<BOOL>(m_penCharger, CHARGER_BEAM) != FALSE; }, 40));
  ASSERT_TRUE(TickUntil([&] { return pen->en_fHealth > 0.69f * 20000.0f; }, 40));
  const FLOAT tmFirst = Now();
  EXPECT_FLOAT_EQ(pen->en_fHealth, 0.69f * 20000.0f + 100.0f);
  Ticks(2);
  EXPECT_EQ(m_penRecharge->Count(EVENTCODE_ETrigger), 1);
  ASSERT_TRUE(TickUntil([&] { return pen->en_fHealth > 0.69f * 20000.0f + 100.0f; }, 40));
  EXPECT_NEAR(Now() - tmFirst, 1.0f, 0.051f);
  // it leaves at the first step above 19000
  ASSERT_TRUE(TickUntil([&] { return pen->m_ltTarget == LT_ENEMY; }, 20 * 60));
  EXPECT_GT(pen->en_fHealth, 19000.0f);
  EXPECT_LE(pen->en_fHealth, 19100.0f);
  EXPECT_FALSE(pen->m_bGoingToRecharge);
  Ticks(3);
  EXPECT_FALSE(Property<BOOL>(m_penCharger, CHARGER_BEAM));
  ASSERT_TRUE(TickUntil([&] { return pen->m_bRechargePose == FALSE; }, 20));

  // the second recharge triggers nothing; the batteries die meanwhile and the cycle ends
  pen->en_fHealth = 0.69f * 20000.0f;
  ASSERT_TRUE(TickUntil([&] { return pen->m_ltTarget == LT_RECHARGER; }, 25));
  for (CEntity *penBattery : m_apenBatteries) {
    Property<BOOL>(penBattery, BATTERY_ACTIVE) = FALSE;
  }
  ASSERT_TRUE(TickUntil([&] { return pen->m_ltTarget == LT_ENEMY; }, 60));
  EXPECT_FALSE(pen->m_bGoingToRecharge);
  Ticks(60);
  EXPECT_EQ(pen->m_ltTarget, LT_ENEMY);
  EXPECT_EQ(pen->en_fHealth, 0.69f * 20000.0f);
  EXPECT_EQ(m_penRecharge->Count(EVENTCODE_ETrigger), 1);
}

// Plasma: a draw of 1 to 3 fires that many volleys, 1 s each with both arms and 0.5 s with one;
// 0 and 4 to 6 fire none; 7 or 8 an offspring, or in the recharge pose three volleys.
TEST_F(LarvaTest, FiresPlasmaVolleys)
{
  PlayerAt(FLOAT3D(-40, 0, -80));
  CExotechLarva *pen = Woken();
  const struct {
    const char *strCase;
    ULONG ulDraw;
    BOOL bLeftArm, bPose;
    INDEX ctShots, ctOffspring;
    FLOAT tmFire;
  } aCases[] = {
      {"none", 0, TRUE, FALSE, 0, 0, 0.0f},      {"one volley", 1, TRUE, FALSE, 2, 0, 1.0f},
      {"three volleys", 3, TRUE, FALSE, 6, 0, 3.0f}, {"pause", 5, TRUE, FALSE, 0, 0, 0.0f},
      {"offspring", 7, TRUE, FALSE, 0, 1, 0.0f},  {"recharge pose", 8, TRUE, TRUE, 6, 0, 3.0f},
      {"one arm", 2, FALSE, FALSE, 2, 0, 1.0f},
  };
  pen->m_fAttackDistance = 0.0f;
  for (const auto &c : aCases) {
    pen->m_bLeftArm = c.bLeftArm;
    pen->m_bRechargePose = c.bPose;
    const INDEX ctOffspring = Count("LarvaOffspring");
    const std::set<ULONG> asBefore = Ids("Projectile");
    SeedDraw(9, c.ulDraw);
    Call(pen, STATE_CExotechLarva_Fire);
    const FLOAT tmStart = Now();
    std::set<ULONG> asShots;
    INDEX ctTicks = 0;
    do {
      for (CProjectile *penShot : Plasma()) {
        if (asBefore.count(penShot->en_ulID) == 0) {
          asShots.insert(penShot->en_ulID);
        }
      }
      if (!StateOnStack(pen, STATE_CExotechLarva_Fire, STATE_CExotechLarva_Hit)) {
        break;
      }
      Tick();
      ctTicks++;
    } while (ctTicks < 100);
    EXPECT_NEAR(Now() - tmStart, c.tmFire, 0.051f) << c.strCase;
    EXPECT_EQ((INDEX)asShots.size(), c.ctShots) << c.strCase;
    EXPECT_EQ(Count("LarvaOffspring") - ctOffspring, c.ctOffspring) << c.strCase;
    for (CEntity *penOffspring : Alive("LarvaOffspring")) {
      penOffspring->Destroy();
    }
  }
  pen->m_bRechargePose = FALSE;
}

// Lasers: charged at most once per interval; 3 s later they fire only when deployed and the
// larva active, burn 25 and explode 0.35 s after; a player within 9 draws an offspring every
// 0.5 s, none at a tenth of its health or below.
TEST_F(LarvaTest, LasersAndOffspring)
{
  CEntity *penPlayer = PlayerAt(FLOAT3D(0, 0, 34));
  CExotechLarva *pen = Woken();
  pen->m_fAttackDistance = 0.0f;
  pen->m_bLeftArm = FALSE;
  pen->m_bRightArm = FALSE;
  pen->m_bLasersDeployed = TRUE;
  // a charge, and none again within 5 s
  SeedDraw(10, 0);
  Call(pen, STATE_CExotechLarva_Fire);
  const FLOAT tmCharge = Now();
  EXPECT_EQ(Playing(pen->m_soLaser), "LaserCharge.wav");
  EXPECT_FLOAT_EQ(pen->m_tmNextLaser, tmCharge + 5.0f);
  SeedDraw(10, 1);
  Call(pen, STATE_CExotechLarva_Fire);
  EXPECT_FLOAT_EQ(pen->m_tmNextLaser, tmCharge + 5.0f);
  ((CLiveEntity *)penPlayer)->en_fHealth = 1000.0f;
  ASSERT_TRUE(TickUntil([&] { return pen->m_bLeftLaserHit || pen->m_bRightLaserHit; }, 80));
  EXPECT_NEAR(Now() - tmCharge, 3.0f, 0.051f);
  EXPECT_TRUE(pen->m_bLeftLaserHit && pen->m_bRightLaserHit);
  EXPECT_FLOAT_EQ(((CLiveEntity *)penPlayer)->en_fHealth, 950.0f);
  const INDEX ctCannons = Effects(BET_CANNON);
  ASSERT_TRUE(TickUntil([&] { return Effects(BET_CANNON) > ctCannons; }, 20));
  EXPECT_NEAR(Now() - tmCharge, 3.35f, 0.051f);
  EXPECT_EQ(Effects(BET_CANNON), ctCannons + 2);
  // the beams burnt the player and end on the floor behind it
  EXPECT_NEAR(pen->m_vLeftLaserTarget(2), 0.0f, 0.01f);
  EXPECT_NEAR(pen->m_vRightLaserTarget(2), 0.0f, 0.01f);
  EXPECT_EQ(pen->en_fHealth, 20000.0f);
  ((CLiveEntity *)penPlayer)->en_fHealth = 1e9f;
  ASSERT_TRUE(TickUntil([&] { return !pen->m_bLeftLaserHit && !pen->m_bRightLaserHit; }, 30));

  // not deployed: no shot
  pen->m_bLasersDeployed = FALSE;
  pen->m_tmNextLaser = 0.0f;
  SeedDraw(10, 0);
  Call(pen, STATE_CExotechLarva_Fire);
  Ticks(75);
  EXPECT_FALSE(pen->m_bLeftLaserHit || pen->m_bRightLaserHit);

  // the player within 9: an offspring every 0.5 s; none at a tenth of health
  std::set<ULONG> asOffspring = Seen("LarvaOffspring", 40);
  EXPECT_GE(asOffspring.size(), 3u);
  EXPECT_LE(asOffspring.size(), 5u);
  for (CEntity *penOffspring : Alive("LarvaOffspring")) {
    penOffspring->Destroy();
  }
  pen->en_fHealth = 2000.0f;
  EXPECT_EQ(Seen("LarvaOffspring", 40).size(), 0u);
}

// Death: eight small explosions, the final one, 3 + 8 debris, the charger's beam off, the death
// target, then the enemy base's death: the points to the player and the larva gone at once. A
// laser charging that ends meanwhile neither fires nor explodes.
TEST_F(LarvaTest, DiesInNineExplosions)
{
  CPlayer *pplr = (CPlayer *)JoinPlayer(0, "Victim");
  pplr->Teleport(CPlacement3D(FLOAT3D(-40, 0.1f, -80), ANGLE3D(0, 0, 0)), FALSE);
  pplr->en_fHealth = 1e9f;
  CExotechLarva *pen = Woken();
  pen->m_penEnemy = pplr;
  CWorldSettingsController *pwsc = (CWorldSettingsController *)StartController();
  const INDEX iScore = pplr->m_stLevel.ps_iScore;
  Send(m_penCharger, []{ EActivateBeam e; e.bTurnOn = TRUE; return e; }());
  Tick();
  ASSERT_TRUE(Property<BOOL>(m_penCharger, CHARGER_BEAM));
  pen->m_bLeftArm = FALSE;
  pen->m_bRightArm = FALSE;
  pen->m_bLasersDeployed = TRUE;
  pen->m_fAttackDistance = 0.0f;
  SeedDraw(10, 0);
  Call(pen, STATE_CExotechLarva_Fire);
  const INDEX ctDebris = Count("Debris");
  pen->en_fHealth = 10.0f;
  Hit(pen, Probe(), DMT_EXPLOSION, 100.0f);
  ASSERT_TRUE(TickUntil([&] { return StateOnStack(pen, STATE_CExotechLarva_Die, STATE_CExotechLarva_Fire); }, 3));
  EXPECT_EQ(Playing(pen->m_soVoice), "Death.wav");
  INDEX ctCannons = 0;
  std::set<ULONG> asEffects;
  auto fnCollect = [&] {
    for (CEntity *penEffect : Alive("BasicEffect")) {
      if (asEffects.insert(penEffect->en_ulID).second) {
        ctCannons += ((CBasicEffect *)penEffect)->m_betType == BET_CANNON;
      }
    }
  };
  for (INDEX i = 0; i < 100 && !(pen->GetFlags() & ENF_DELETED); i++) {
    fnCollect();
    EXPECT_FALSE(pen->m_bLeftLaserHit || pen->m_bRightLaserHit);
    Tick();
  }
  ASSERT_TRUE(pen->GetFlags() & ENF_DELETED);
  fnCollect();
  EXPECT_EQ(ctCannons, 8 + 3);
  // the last shake is the final explosion's, of power 2
  EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityB, 5.0f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityY, 0.2f);
  EXPECT_EQ(pwsc->m_fShakeFalloff, 450.0f);
  EXPECT_EQ(pwsc->m_fShakeFade, 3.0f);
  EXPECT_EQ(Count("Debris"), ctDebris + 3 + 8);
  Ticks(2);
  EXPECT_EQ(m_penDeath->Count(EVENTCODE_ETrigger), 1);
  EXPECT_FALSE(Property<BOOL>(m_penCharger, CHARGER_BEAM));
  ASSERT_TRUE(TickUntil([&] { return pplr->m_stLevel.ps_iScore != iScore; }, 10));
  EXPECT_EQ(pplr->m_stLevel.ps_iScore, iScore + 750000);
}

// What a saved game or a world can hand it: a target without entity information gets the tail's
// offspring at its own position; a laser whose ray meets a face right at its source burns that
// face with no direction; a larva without a recharger dies to the end of its death.
TEST_F(LarvaTest, DegenerateTargetBeamAndRechargerStaySafe)
{
  CExotechLarva *pen = Woken();
  CProbe *penTarget = Probe(At(FLOAT3D(20, 0.5f, 20)));
  pen->m_penEnemy = penTarget;
  pen->ShootTailProjectile();
  const std::vector<CEntity *> apenOffspring = Alive("LarvaOffspring");
  ASSERT_EQ(apenOffspring.size(), 1u);
  EXPECT_GT(HeadingCosineTowards(apenOffspring[0], penTarget), 0.999f);
  apenOffspring[0]->Destroy();

  // a block whose top face the source lies on, the ray down into it
  CHitLog *penBlock = (CHitLog *)CreateOfRecord(_decHeavyHitLog, At(FLOAT3D(0, 0, 0)));
  AddBrushBox(penBlock, FLOAT3D(-30, 5, -1), FLOAT3D(-28, 6, 1), FALSE);
  penBlock->UpdateSpatialRange();
  penBlock->SetPlacement(penBlock->GetPlacement());
  BOOL bHit = FALSE;
  FLOAT3D vHit(0, 0, 0);
  pen->FireOneLaser(FLOAT3D(-29, 6, 0), FLOAT3D(-29, 2, 0), bHit, vHit);
  EXPECT_TRUE(bHit);
  EXPECT_EQ(vHit, FLOAT3D(-29, 6, 0));
  ASSERT_EQ(penBlock->hl_aHits.size(), 1u);
  EXPECT_EQ(penBlock->hl_aHits[0].iType, (INDEX)DMT_BURNING);
  EXPECT_EQ(penBlock->hl_aHits[0].vDirection, FLOAT3D(0, 0, 0));
  penBlock->Destroy();

  pen->m_penRecharger = NULL;
  pen->m_bLeftArm = FALSE;
  pen->m_bRightArm = FALSE;
  pen->en_fHealth = 10.0f;
  Hit(pen, Probe(), DMT_EXPLOSION, 100.0f);
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 100));
  Ticks(2);
  EXPECT_EQ(m_penDeath->Count(EVENTCODE_ETrigger), 1);
}

// Drawing: a beam for each laser whose shot hit, and the energy particles in the recharge pose
// while the charger's beam is on; nothing else.
TEST_F(LarvaTest, DrawsItsBeamsAndEnergy)
{
  CExotechLarva *pen = Larva(FLOAT3D(0, 0.5f, 50));
  pen->m_vLeftLaserTarget = FLOAT3D(-10, 0, 0);
  pen->m_vRightLaserTarget = FLOAT3D(10, 0, 0);
  const struct {
    const char *strCase;
    BOOL bLeft, bRight, bPose, bChargerBeam;
    bool bDraws;
  } aCases[] = {
      {"nothing", FALSE, FALSE, FALSE, FALSE, false},
      {"left beam", TRUE, FALSE, FALSE, FALSE, true},
      {"right beam", FALSE, TRUE, FALSE, FALSE, true},
      {"pose, charger's beam off", FALSE, FALSE, TRUE, FALSE, false},
      {"pose, charger's beam on", FALSE, FALSE, TRUE, TRUE, true},
      {"charger's beam on, no pose", FALSE, FALSE, FALSE, TRUE, false},
  };
  size_t ctOneBeam = 0;
  for (const auto &c : aCases) {
    pen->m_bLeftLaserHit = c.bLeft;
    pen->m_bRightLaserHit = c.bRight;
    pen->m_bRechargePose = c.bPose;
    Property<BOOL>(m_penCharger, CHARGER_BEAM) = c.bChargerBeam;
    ParticleRecorder rec;
    rec.SetView(1.0f, pen, 1, Now(), 0.0f);
    pen->RenderParticles();
    EXPECT_EQ(!rec.Calls().empty(), c.bDraws) << c.strCase;
    if (c.bLeft) {
      ctOneBeam = rec.Calls().size();
    }
  }
  // both beams: twice the drawing of one
  pen->m_bLeftLaserHit = TRUE;
  pen->m_bRightLaserHit = TRUE;
  pen->m_bRechargePose = FALSE;
  ParticleRecorder rec;
  rec.SetView(1.0f, pen, 1, Now(), 0.0f);
  pen->RenderParticles();
  EXPECT_EQ(rec.Calls().size(), 2 * ctOneBeam);
  Property<BOOL>(m_penCharger, CHARGER_BEAM) = FALSE;
}

// The larva's body replaced on disk by the engine's own box model (the host's --mkmodel), which
// has no attachment positions: a level with a larva template builds, and a spawner makes two
// larvae of it in play, without a word about the missing parts (R1).
TEST(LarvaBody, AModelWithoutAttachmentsLetsTheLarvaGoOn)
{
  ScriptedHost host;
  const ScriptRun runModel = host.Host("--mkmodel ModelsMP/Enemies/ExotechLarva/Body.mdl");
  ASSERT_EQ(runModel.iExit, 0) << runModel.strOut;
  const std::string strLevel =
      "entity NavigationMarker as nm at -4 0 -4 0 0 0\n"
      "entity ExotechLarvaCharger as ch at 8 0 8 0 0 0\n"
      "entity ExotechLarva as larva at 0 0 0 0 0 0 \"Name\"=Larva \"Template\"=1 \"Larva 1st Grid Marker\"=@nm "
      "\"Larva Recharger\"=@ch\n"
      "entity EnemySpawner as sp at 4 0 4 0 0 0 \"Template Target\"=@larva \"Count total\"=2 \"Type\"=Simple\n"
      "entity Trigger at 0 1 0 0 0 0 \"Auto start\"=1 \"Target 01\"=@sp\n";
  host.WriteFile("Levels/Larva.zlv", "world \"Rig\" WorldBase\nroom hall -16 -4 -16 16 12 16\n" + strLevel);
  const ScriptRun runBuild = host.Host("--mkworld Levels/Larva.zlv Levels/Larva.wld");
  EXPECT_EQ(runBuild.iExit, 0) << runBuild.strOut;
  EXPECT_EQ(runBuild.strOut.find("ExotechLarva 'Larva'"), std::string::npos) << runBuild.strOut;

  const ScriptRun run = host.Run(strLevel, "if (cmd_tmTick >= 1.5) {\n"
                                           "  ZV_Expect(ZV_CountAlive(\"ExotechLarva\") == 3, \"two larvae made\");\n"
                                           "  ZV_Quit(0);\n"
                                           "}");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("ExotechLarva 'Larva'"), std::string::npos) << run.strOut;
}

}  // namespace

}  // namespace exotechlarvatests
