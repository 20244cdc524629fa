// The air elemental (R2): its record, its appearance, its damage rules with the triggers and
// growths they start, the growth's pace, its wind blasts and twisters against a stand-in player,
// and its death crediting the player it fought.

#include "BossTestSupport.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Bosses/AirElemental.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/Projectile.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG A(INDEX n) { return (347UL << 8) + n; }
const ULONG AIR_INVULNERABLE = A(0x0A), AIR_TRIGGER90 = A(0x14), AIR_SIZE_CURRENT = A(0x1E), AIR_SIZE_REQUESTED = A(0x21),
            AIR_GROWING = A(0x22), AIR_SIZE_STEP = A(0x23), AIR_WIND_NEXT = A(0x2B), AIR_GROW_SPEED = A(0x2F),
            AIR_DYING = A(0x32), AIR_FLOAT = A(0x02), AIR_RENDER_PARTICLES = A(0x5B), AIR_COLOR = A(0x6E);
const ULONG WANTED_BOX = (2UL << 8) + 2;   // the movable model entity's en_iWantedCollisionBox
const ULONG TWISTER_OWNER = 0x1fb01, TWISTER_SIZE = 0x1fb02, TWISTER_SPIN = 0x1fb04, TWISTER_GROW = 0x1fb05,
            TWISTER_MOVING = 0x1fb09, TWISTER_END = 0x1fb0c;
const ULONG PROJECTILE_KIND = 0x1F502;
const INDEX KIND_WIND_BLAST = 75;

// The heading (degrees) of a direction: 0 along -z, 90 along -x.
FLOAT Heading(const FLOAT3D &v)
{
  return (FLOAT)(atan2(-v(1), -v(3)) * 180.0 / 3.14159265358979);
}

class AirElementalTest : public BossTest {
protected:
  void TearDown(void) override
  {
    m_strConsole.clear();
    BossTest::TearDown();
  }
  // An air elemental, started: it waits for its trigger.
  CAirElemental *Boss(const FLOAT3D &v = FLOAT3D(0, 0.1f, 0))
  {
    CAirElemental *pen = (CAirElemental *)Held(Create("AirElemental", CPlacement3D(v, ANGLE3D(0, 0, 0))));
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  // Triggered and through its appearance: the enemy base starts it in the next ticks, hunting
  // the target it has by then.
  CAirElemental *Fighting(const FLOAT3D &v = FLOAT3D(0, 0.1f, 0))
  {
    CAirElemental *pen = Boss(v);
    Send(pen, ETrigger());
    for (INDEX i = 0; i < 20 && !pen->m_bFloat; i++) {
      Tick();
    }
    EXPECT_TRUE(pen->m_bFloat);
    return pen;
  }
  // A live stand-in of a player that the boss hunts.
  CTestBody *Quarry(CAirElemental *penBoss, const FLOAT3D &v)
  {
    CTestBody *pen = Body(BK_PLAYER, v, 100.0f);
    pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
    penBoss->m_penEnemy = pen;
    penBoss->m_ttTarget = TT_HARD;
    // it is no player the watcher reports: the boss keeps it without fighting news
    penBoss->m_tmGiveUp = 1000.0f;
    return pen;
  }
  std::vector<CEntity *> WindBlasts(void)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : OfClass("Projectile")) {
      if (Property<INDEX>(pen, PROJECTILE_KIND) == KIND_WIND_BLAST) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  // The top of its state stack lies in [slFirst, slEnd): that state or one of its steps runs.
  static bool Running(CEntity *pen, SLONG slFirst, SLONG slEnd)
  {
    const CStaticStackArray<SLONG> &aslStack = ((CRationalEntity *)pen)->en_stslStateStack;
    const SLONG sl = aslStack.Count() == 0 ? 0 : aslStack[aslStack.Count() - 1];
    return sl >= slFirst && sl < slEnd;
  }
  std::string &Log(void)
  {
    m_strConsole += Console();
    return m_strConsole;
  }
  std::string m_strConsole;
};

// The ids saved worlds and games keep: its event, states and 44 handlers, its properties and
// components.
TEST_F(AirElementalTest, Record)
{
  EXPECT_EQ(EVENTCODE_EElementalGrow, 0x15B0000);
  const struct {
    SLONG slState;
    SLONG slExpected;
  } aRows[] = {{STATE_CAirElemental_Main, 1},          {STATE_CAirElemental_Die, 0x15B0001},
               {STATE_CAirElemental_Fire, 0x15B0006},  {STATE_CAirElemental_Hit, 0x15B0018},
               {STATE_CAirElemental_Death, 0x15B0019}, {STATE_CAirElemental_Grow, 0x15B001E},
               {STATE_CAirElemental_ElementalLoop, 0x15B0023}};
  for (const auto &r : aRows) {
    EXPECT_EQ(r.slState, r.slExpected) << std::hex << r.slExpected;
  }
  EXPECT_EQ(CAirElemental_DLLClass.dec_ctHandlers, 44);
  EXPECT_EQ(CAirElemental_DLLClass.dec_ctComponents, 13);
  EXPECT_STREQ(CAirElemental_DLLClass.dec_strThumbnail, "Thumbnails\\AirElemental.tbn");

  const CEntityProperty::PropertyType B = CEntityProperty::EPT_BOOL, F = CEntityProperty::EPT_FLOAT,
                                      E = CEntityProperty::EPT_ENTITYPTR, I = CEntityProperty::EPT_INDEX,
                                      V = CEntityProperty::EPT_FLOAT3D, S = CEntityProperty::EPT_SOUNDOBJECT,
                                      C = CEntityProperty::EPT_COLOR;
  ExpectPropertyTable(Create("AirElemental"),
                      {{0x02, B, "", 0},
                       {0x03, F, "", 0},
                       {0x0A, B, "", 0},
                       {0x14, E, "AirBoss 90% Trigger", 0},
                       {0x15, E, "AirBoss 80% Trigger", 0},
                       {0x16, E, "AirBoss 70% Trigger", 0},
                       {0x17, E, "AirBoss 60% Trigger", 0},
                       {0x18, E, "AirBoss 50% Trigger", 0},
                       {0x19, E, "AirBoss 40% Trigger", 0},
                       {0x1A, E, "AirBoss 30% Trigger", 0},
                       {0x1B, E, "AirBoss 20% Trigger", 0},
                       {0x1C, E, "AirBoss 10% Trigger", 0},
                       {0x1D, E, "AirBoss 05% Trigger", 0},
                       {0x1E, F, "", 0},
                       {0x1F, F, "", 0},
                       {0x20, F, "", 0},
                       {0x21, F, "", 0},
                       {0x22, B, "", 0},
                       {0x23, I, "", 0},
                       {0x24, F, "", 0},
                       {0x25, F, "", 0},
                       {0x2F, F, "AirBoss Grow Speed", 0},
                       {0x2B, F, "", 0},
                       {0x2C, F, "AirBoss Wind Fire Min. Time", 0},
                       {0x2D, F, "AirBoss Wind Fire Max. Time", 0},
                       {0x2E, I, "", 0},
                       {0x32, B, "", 0},
                       {0x33, F, "", 0},
                       {0x34, F, "", 0},
                       {0x3C, V, "", 0},
                       {0x3D, V, "", 0},
                       {0x46, F, "", 0},
                       {0x5A, E, "", 0},
                       {0x5B, B, "", 0},
                       {0x64, S, "", 0},
                       {0x65, S, "", 0},
                       {0x6E, C, "Color of particles", 0}});
}

// Before its trigger nothing meets it; triggered it appears invulnerable, then fights, its first
// wind blast 10 s away. Its numbers: health 15000, score 500000.
TEST_F(AirElementalTest, Appearance)
{
  CAirElemental *pen = Boss();
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
  EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
  EXPECT_FALSE(Property<BOOL>(pen, AIR_RENDER_PARTICLES));
  EXPECT_EQ(pen->en_fHealth, 15000.0f);
  EXPECT_EQ(pen->m_fMaxHealth, 15000.0f);
  EXPECT_EQ(pen->m_iScore, 500000.0f);
  EXPECT_TRUE(pen->m_bBoss);
  EXPECT_GE(pen->m_aWalkRotateSpeed, 245.0f);
  EXPECT_LT(pen->m_aWalkRotateSpeed, 255.0f);
  EXPECT_EQ(pen->m_emEmiter.em_iType, (INDEX)ET_AIR_ELEMENTAL_BLOW);
  EXPECT_TRUE(pen->m_emEmiter.em_bInitialized);
  EXPECT_EQ(Property<FLOAT>(pen, AIR_SIZE_CURRENT), 12.5f);
  EXPECT_EQ(pen->ElementalModel()->mo_Stretch, FLOAT3D(12.5f, 12.5f, 12.5f));
  EXPECT_EQ(pen->GetCurrentStretchRatio(), 0.0f);
  EXPECT_EQ(Property<COLOR>(pen, AIR_COLOR), 0xFFFFFFFFu);
  // other events are swallowed while it waits
  Send(pen, EStart());
  Ticks(3);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);

  Send(pen, ETrigger());
  Tick();
  const FLOAT tmAppear = Now();
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3E0FC02u);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000207u);
  EXPECT_TRUE(Property<BOOL>(pen, AIR_INVULNERABLE));
  EXPECT_TRUE(Property<BOOL>(pen, AIR_RENDER_PARTICLES));
  CProbe *penInflictor = Probe();
  Damage(pen, penInflictor, DMT_EXPLOSION, 1000.0f);
  EXPECT_EQ(pen->en_fHealth, 15000.0f);

  const FLOAT tmAnim = pen->ElementalModel()->GetAnimLength(1);
  ASSERT_TRUE(TickUntil([&] { return !Property<BOOL>(pen, AIR_INVULNERABLE); }, 40));
  EXPECT_NEAR(Now() - tmAppear, tmAnim, 0.051f);
  EXPECT_TRUE(Property<BOOL>(pen, AIR_FLOAT));
  EXPECT_NEAR(Property<FLOAT>(pen, AIR_WIND_NEXT), Now() + 10.0f, 0.051f);
  Damage(pen, penInflictor, DMT_EXPLOSION, 1000.0f);
  EXPECT_EQ(pen->en_fHealth, 14000.0f);
}

// The damage that reaches the enemy base, outside a growth, growing and while it appears.
TEST_F(AirElementalTest, DamageRules)
{
  ASSERT_EQ(GetGameDamageMultiplier(), 1.0f);
  CAirElemental *pen = Fighting();
  CAirElemental *penOther = Boss(FLOAT3D(100, 0.1f, 0));
  CProbe *penProbe = Probe();
  const struct {
    const char *strCase;
    BOOL bGrowing;
    INDEX iStep;
    BOOL bInvulnerable;
    CEntity *penInflictor;
    INDEX iType;
    FLOAT fHealth;
    FLOAT fAmount;
    FLOAT fAfter;
  } aRows[] = {
      {"explosion", FALSE, 0, FALSE, penProbe, DMT_EXPLOSION, 15000, 500, 14500},
      {"close range", FALSE, 0, FALSE, penProbe, DMT_CLOSERANGE, 15000, 500, 15000},
      {"bullets", FALSE, 0, FALSE, penProbe, DMT_BULLET, 15000, 500, 15000},
      {"impact", FALSE, 0, FALSE, penProbe, DMT_IMPACT, 15000, 500, 15000},
      {"teleport", FALSE, 0, FALSE, penProbe, DMT_TELEPORT, 15000, 500, 15000},
      {"chain saw", FALSE, 0, FALSE, penProbe, DMT_CHAINSAW, 15000, 500, 15000},
      {"from an air elemental", FALSE, 0, FALSE, penOther, DMT_EXPLOSION, 15000, 500, 15000},
      {"cannon ball at 60 %", FALSE, 0, FALSE, penProbe, DMT_CANNONBALL, 15000, 500, 14700},
      {"step 0, below 9000", TRUE, 0, FALSE, penProbe, DMT_EXPLOSION, 11000, 2500, 11000},
      {"step 0, to 9000", TRUE, 0, FALSE, penProbe, DMT_EXPLOSION, 11000, 2000, 9000},
      {"step 1, below 6000", TRUE, 1, FALSE, penProbe, DMT_EXPLOSION, 8000, 2500, 8000},
      {"step 2, lethal", TRUE, 2, FALSE, penProbe, DMT_EXPLOSION, 500, 600, 500},
      {"step 2, lethal bullets", TRUE, 2, FALSE, penProbe, DMT_BULLET, 500, 600, 500},
      {"step 2, not lethal", TRUE, 2, FALSE, penProbe, DMT_EXPLOSION, 500, 400, 100},
      {"invulnerable", FALSE, 0, TRUE, penProbe, DMT_EXPLOSION, 15000, 500, 15000},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    pen->m_bAttGrow = r.bGrowing;
    pen->m_iSize = r.iStep;
    pen->m_bInvulnerable = r.bInvulnerable;
    pen->en_fHealth = r.fHealth;
    Damage(pen, r.penInflictor, r.iType, r.fAmount);
    EXPECT_EQ(pen->en_fHealth, r.fAfter);
    EXPECT_EQ(pen->m_colBurning, 0xFFFFFFFFu);
  }
  pen->m_bAttGrow = FALSE;
  pen->m_bInvulnerable = FALSE;
}

// A saved game may hold any growth step: one out of range is brought into range, once told, where
// a hit during a growth looks it up and where the growth ends.
TEST_F(AirElementalTest, GrowthStepsOutOfRangeAreBroughtIn)
{
  const struct {
    INDEX iStep;
    INDEX iTaken;
    FLOAT fHealth, fAmount, fAfter;   // a hit while it grows
    FLOAT fSize;                      // the size the growth ends at
  } aRows[] = {
      {-1, 0, 11000, 2500, 11000, 25.0f},
      {-1000000, 0, 11000, 2000, 9000, 25.0f},
      {3, 2, 500, 600, 500, 100.0f},
      {0x40000001, 2, 500, 400, 100, 100.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iStep);
    CAirElemental *pen = Fighting();
    pen->en_fHealth = 12500.0f;
    Damage(pen, Probe(), DMT_EXPLOSION, 1500.0f);
    Tick();
    ASSERT_TRUE(Property<BOOL>(pen, AIR_GROWING));
    Property<INDEX>(pen, AIR_SIZE_STEP) = r.iStep;
    ReadBack(pen);
    Log().clear();
    pen->en_fHealth = r.fHealth;
    Damage(pen, Probe(), DMT_EXPLOSION, r.fAmount);
    EXPECT_EQ(pen->en_fHealth, r.fAfter);
    EXPECT_EQ(Property<INDEX>(pen, AIR_SIZE_STEP), r.iTaken);
    EXPECT_EQ(Log(), "AirElemental: growth step " + std::to_string(r.iStep) + " is out of range, " +
                         std::to_string(r.iTaken) + " is taken\n");
    // and where the growth ends
    Property<INDEX>(pen, AIR_SIZE_STEP) = r.iStep;
    ASSERT_TRUE(TickUntil([&] { return !Property<BOOL>(pen, AIR_GROWING); }, 400));
    EXPECT_EQ(Property<FLOAT>(pen, AIR_SIZE_CURRENT), r.fSize);
    EXPECT_EQ(Property<INDEX>(pen, AIR_SIZE_STEP), r.iTaken);
    pen->Destroy();
  }
}

// At 15000: the triggers of the fractions the hit passes, in table order, an empty one skipped;
// the growth of the last step passed.
TEST_F(AirElementalTest, TriggersAndGrowthSteps)
{
  const struct {
    const char *strCase;
    FLOAT fHealth;
    FLOAT fAfter;
    std::vector<INDEX> aiTriggered;   // by property, 0 the 90 % one
    INDEX iEmpty;                      // a trigger left empty, -1 none
    INDEX iStep;
    FLOAT fSize;
  } aRows[] = {
      {"12500 to 11000", 12500, 11000, {1}, -1, 0, 25.0f},
      {"13600 to 8500", 13600, 8500, {0, 1, 3}, 2, 1, 50.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CAirElemental *pen = Fighting();
    std::vector<CProbe *> apenProbes;
    for (INDEX i = 0; i < 10; i++) {
      apenProbes.push_back(Probe());
      Property<CEntityPointer>(pen, AIR_TRIGGER90 + i) = i == r.iEmpty ? NULL : apenProbes[i];
    }
    pen->en_fHealth = r.fHealth;
    Damage(pen, Probe(), DMT_EXPLOSION, r.fHealth - r.fAfter);
    EXPECT_EQ(pen->en_fHealth, r.fAfter);
    EXPECT_EQ(Property<INDEX>(pen, AIR_SIZE_STEP), r.iStep);
    EXPECT_EQ(Property<FLOAT>(pen, AIR_SIZE_REQUESTED), r.fSize);
    Tick();
    INDEX iLastDelivery = 0;
    for (INDEX i = 0; i < 10; i++) {
      const bool bTriggered = std::find(r.aiTriggered.begin(), r.aiTriggered.end(), i) != r.aiTriggered.end();
      EXPECT_EQ(apenProbes[i]->Count(EVENTCODE_ETrigger), bTriggered ? 1 : 0) << i;
      if (bTriggered && !apenProbes[i]->pr_aiDeliveries.empty()) {
        EXPECT_GT(apenProbes[i]->pr_aiDeliveries[0], iLastDelivery) << i;
        iLastDelivery = apenProbes[i]->pr_aiDeliveries[0];
      }
    }
    // the growth runs to the size of the last step passed
    EXPECT_TRUE(Property<BOOL>(pen, AIR_GROWING));
    ASSERT_TRUE(TickUntil([&] { return !Property<BOOL>(pen, AIR_GROWING); }, 400));
    EXPECT_EQ(Property<FLOAT>(pen, AIR_SIZE_CURRENT), r.fSize);
    pen->Destroy();
  }
}

// Each growth at the default speed takes 6.25 s, the speed doubling each time; the collision
// box changes a third of the way through.
TEST_F(AirElementalTest, GrowthPace)
{
  CAirElemental *pen = Fighting();
  const struct {
    FLOAT fHealth, fAfter, fSizeBefore, fSize, fSpeedAfter;
    INDEX iBox;
  } aSteps[] = {{12500, 11000, 12.5f, 25.0f, 4.0f, 1}, {11000, 8500, 25.0f, 50.0f, 8.0f, 2},
                {8500, 5500, 50.0f, 100.0f, 16.0f, 3}};
  for (const auto &s : aSteps) {
    SCOPED_TRACE(s.fSize);
    pen->en_fHealth = s.fHealth;
    Damage(pen, Probe(), DMT_EXPLOSION, s.fHealth - s.fAfter);
    Tick();
    ASSERT_TRUE(Property<BOOL>(pen, AIR_GROWING));
    const FLOAT tmStart = Now() - CTimer::TickQuantum;
    FLOAT tmBox = -1.0f;
    for (INDEX i = 0; i < 200 && Property<BOOL>(pen, AIR_GROWING); i++) {
      Tick();
      if (tmBox < 0.0f && Property<INDEX>(pen, WANTED_BOX) == s.iBox) {
        tmBox = Now();
      }
    }
    EXPECT_FALSE(Property<BOOL>(pen, AIR_GROWING));
    EXPECT_NEAR(Now() - tmStart, 6.25f, 0.11f);
    EXPECT_NEAR(tmBox - tmStart, 0.33f * 6.25f, 0.11f);
    EXPECT_EQ(Property<FLOAT>(pen, AIR_SIZE_CURRENT), s.fSize);
    EXPECT_EQ(Property<FLOAT>(pen, AIR_GROW_SPEED), s.fSpeedAfter);
  }
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);   // the faster swirl since the second growth
  pen->Destroy();
}

// A growth whose target stands exactly at the boss's centre (a saved game can hold one there)
// turns it nowhere: the target's direction is taken as straight ahead.
TEST_F(AirElementalTest, AGrowthWithItsTargetAtItsCentreTurnsNowhere)
{
  CAirElemental *pen = Fighting();
  ASSERT_EQ(pen->GetPlacement().pl_aOrientation, ANGLE3D(0, 0, 0));
  pen->en_fHealth = 12500.0f;
  Damage(pen, Probe(), DMT_EXPLOSION, 1500.0f);
  pen->m_penEnemy = pen;
  Tick();
  ASSERT_TRUE(Property<BOOL>(pen, AIR_GROWING));
  EXPECT_EQ(pen->en_aDesiredRotation, ANGLE3D(0, 0, 0));
  pen->Destroy();
}

// The stretch ratio runs from 0 at the starting size to 1 at the final one; a save keeps the
// properties and the emitter, whose chunk follows the entity's data.
TEST_F(AirElementalTest, StretchRatioAndSave)
{
  CAirElemental *pen = Fighting();
  EXPECT_EQ(pen->GetCurrentStretchRatio(), 0.0f);
  pen->ElementalModel()->StretchModel(FLOAT3D(100, 100, 100));
  EXPECT_EQ(pen->GetCurrentStretchRatio(), 1.0f);
  pen->ElementalModel()->StretchModel(FLOAT3D(56.25f, 56.25f, 56.25f));
  EXPECT_EQ(pen->GetCurrentStretchRatio(), 0.5f);

  pen->m_emEmiter.AddParticle(FLOAT3D(1, 2, 3), FLOAT3D(0, 1, 0), 0.0f, 0.0f, Now(), 5.0f, 1.0f, 0xFFFFFFFF);
  Property<FLOAT>(pen, AIR_SIZE_CURRENT) = 50.0f;
  Property<INDEX>(pen, AIR_SIZE_STEP) = 1;
  CTMemoryStream strmOut;
  try { pen->Write_t(&strmOut); } catch (const char *str) { FAIL() << str; }
  std::string str(strmOut.GetStreamSize(), '\0');
  strmOut.SetPos_t(0);
  strmOut.Read_t(&str[0], (SLONG)str.size());
  ASSERT_NE(str.find("EMT0"), std::string::npos);

  CAirElemental *penLoaded = (CAirElemental *)Held(Create("AirElemental"));
  CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
  penLoaded->Read_t(&strm);
  EXPECT_EQ(strm.GetPos_t(), (SLONG)str.size());
  EXPECT_EQ(Property<FLOAT>(penLoaded, AIR_SIZE_CURRENT), 50.0f);
  EXPECT_EQ(Property<INDEX>(penLoaded, AIR_SIZE_STEP), 1);
  EXPECT_EQ(penLoaded->en_fHealth, pen->en_fHealth);
  ASSERT_EQ(penLoaded->m_emEmiter.em_aepParticles.Count(), 1);
  EXPECT_EQ(penLoaded->m_emEmiter.em_aepParticles[0].ep_vPos, FLOAT3D(1, 2, 3));
  EXPECT_EQ(penLoaded->m_emEmiter.em_iType, (INDEX)ET_AIR_ELEMENTAL_BLOW);
}

// As drawn: no body before its trigger; then the body particles, the body bobbing 2 x its size
// / 12.5 x sin(2t)^2 over its rest height, and, while it grows, stretched between the sizes of the
// last tick and this one by the lerp factor. Its voices carry 600; its kill and message texts.
TEST_F(AirElementalTest, Drawing)
{
  const FLOAT fLerp = _pTimer->tm_fLerp, fLerp2 = _pTimer->tm_fLerp2;
  CAirElemental *pen = Boss();
  {
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, Now(), 0.0f);
    pen->RenderParticles();
    EXPECT_TRUE(rec.Batches().empty());
  }
  pen = Fighting();
  Ticks(2);
  const FLOAT fRest = Property<FLOAT>(pen, A(0x03));
  CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(0);
  {
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, Now(), 0.5f);
    pen->RenderParticles();
    EXPECT_FALSE(rec.Batches().empty());
    const FLOAT t = Now() + 0.5f * CTimer::TickQuantum;
    EXPECT_NEAR(pamo->amo_plRelative.pl_vPosition(2), fRest + 2.0f * 12.5f * sinf(2 * t) * sinf(2 * t) / 12.5f, 0.001f);
    pen->m_bAttGrow = TRUE;
    pen->m_fLastSize = 20.0f;
    pen->m_fTargetSize = 20.1f;
    pen->RenderParticles();
    EXPECT_NEAR(pen->ElementalModel()->mo_Stretch(1), 20.05f, 0.0001f);
    pen->m_bAttGrow = FALSE;
  }
  _pTimer->tm_fLerp = fLerp;
  _pTimer->tm_fLerp2 = fLerp2;
  for (CSoundObject *pso : {&pen->m_soFire, &pen->m_soExplosion, &pen->m_soSound}) {
    EXPECT_EQ(pso->so_fFalloff, 600.0f);
    EXPECT_EQ(pso->so_fHotSpot, 150.0f);
  }
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", EDeath()), "Ann was -*blown away*- by an Air Elemental");
  EXPECT_STREQ((const char *)(CTString &)pen->GetComputerMessageName(), "DataMP/Messages/Enemies/AirElemental.txt");
}

// The fan: the first blast leaves from (-5.5, 8.75, -11.75) of its frame at size 12.5 and the
// fifth from (8, 4.625, -6.5), turned 30, 20, 10, 0 and -10 degrees from the line to the aim.
TEST_F(AirElementalTest, WindBlastFan)
{
  CAirElemental *pen = Fighting();
  CTestBody *penTarget = Quarry(pen, FLOAT3D(10, 3, -60));
  const FLOAT3D vAim = penTarget->GetPlacement().pl_vPosition;
  const FLOAT3D vBoss = pen->GetPlacement().pl_vPosition;
  const FLOATmatrix3D mBoss = pen->GetRotationMatrix();
  const FLOAT3D avOffsets[5] = {FLOAT3D(-5.5f, 8.75f, -11.75f), FLOAT3D(-2.125f, 7.71875f, -10.4375f),
                                FLOAT3D(1.25f, 6.6875f, -9.125f), FLOAT3D(4.625f, 5.65625f, -7.8125f),
                                FLOAT3D(8.0f, 4.625f, -6.5f)};
  for (INDEX i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    const INDEX ctBefore = (INDEX)WindBlasts().size();
    pen->FireWindBlast(i);
    const std::vector<CEntity *> apen = WindBlasts();
    ASSERT_EQ((INDEX)apen.size(), ctBefore + 1);
    const CPlacement3D &pl = apen.back()->GetPlacement();
    const FLOAT3D vLaunch = vBoss + mBoss * avOffsets[i];
    EXPECT_LT((pl.pl_vPosition - vLaunch).Length(), 0.001f);
    // the blast's forward axis, seen in the frame that looks from the launch point at the aim
    const FLOAT3D vZ = -(vAim - vLaunch).SafeNormalize();
    const FLOAT3D vX = (FLOAT3D(0, -1, 0) * -vZ).SafeNormalize();
    const FLOAT3D vY = vZ * vX;
    FLOATmatrix3D m;
    MakeRotationMatrix(m, pl.pl_aOrientation);
    const FLOAT3D vForward(-m(1, 3), -m(2, 3), -m(3, 3));
    EXPECT_NEAR(Heading(FLOAT3D(vForward % vX, vForward % vY, vForward % vZ)), 30.0f - 10.0f * i, 0.05f);
  }
}

// Against a still target: twister volleys until 10 s after the appearance, then a fan of five
// blasts 0.1 s apart, the next fan 10 to 20 s later.
TEST_F(AirElementalTest, AttackChoice)
{
  CAirElemental *pen = Fighting();
  const FLOAT tmFight = Now();
  Quarry(pen, FLOAT3D(0, 0.1f, -40));
  std::vector<FLOAT> atmTwisters, atmBlasts;
  size_t ctTwisters = 0, ctBlasts = 0;
  for (INDEX i = 0; i < 600 && atmBlasts.size() < 5; i++) {
    Tick();


    for (; ctTwisters < OfClass("Twister").size(); ctTwisters++) {
      atmTwisters.push_back(Now());
    }
    for (; ctBlasts < WindBlasts().size(); ctBlasts++) {
      atmBlasts.push_back(Now());
    }
  }
  ASSERT_EQ(atmBlasts.size(), 5u);
  Ticks(2);   // the fifth blast's 0.1 s
  ASSERT_GE(atmTwisters.size(), 3u);
  EXPECT_EQ(atmTwisters.size() % 3, 0u);
  EXPECT_LT(atmTwisters.back(), atmBlasts[0]);
  EXPECT_GE(atmBlasts[0], tmFight + 10.0f + 1.8f - 0.001f);
  for (size_t i = 1; i < 5; i++) {
    EXPECT_NEAR(atmBlasts[i] - atmBlasts[i - 1], 0.1f, 0.001f);
  }
  const FLOAT tmNext = Property<FLOAT>(pen, AIR_WIND_NEXT);
  EXPECT_GE(tmNext, atmBlasts.back() + 0.1f + 10.0f - 0.001f);
  EXPECT_LE(tmNext, atmBlasts.back() + 0.1f + 20.0f + 0.001f);
}

// The three twisters of a volley, by where they head from their launch point (the target 400
// ahead of the boss): a still target gets one short of it and one on each side; a target moving along +x
// gets one on itself and two ahead of it, on the +x side, however slowly it moves. Their fields
// grow with the boss.
TEST_F(AirElementalTest, TwisterVolleys)
{
  const struct {
    const char *strCase;
    FLOAT fSpeed;
    FLOAT fBossSize;
    FLOAT afSides[3];  // the sign of each one's side (+1 right, -1 left, 0 straight)
    FLOAT fSizeMin;
  } aRows[] = {
      {"still", 0.0f, 12.5f, {0, -1, 1}, 5.5f},
      {"moving", 10.0f, 12.5f, {1, 0, 1}, 5.5f},
      // a speed whose length squared is below the smallest float still moves
      {"moving a hair", 1e-23f, 12.5f, {0, 0, 1}, 5.5f},
      {"still, grown", 0.0f, 100.0f, {0, -1, 1}, 23.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CAirElemental *pen = Fighting(FLOAT3D(0, 0.1f, 200));
    Property<FLOAT>(pen, AIR_SIZE_CURRENT) = r.fBossSize;
    CTestBody *penTarget = Quarry(pen, FLOAT3D(0, 0.1f, -200));
    penTarget->en_vCurrentTranslation = FLOAT3D(r.fSpeed, 0, 0);
    penTarget->en_vDesiredTranslation = FLOAT3D(r.fSpeed, 0, 0);
    const INDEX ctBefore = (INDEX)OfClass("Twister").size();
    ASSERT_TRUE(TickUntil([&] { return (INDEX)OfClass("Twister").size() >= ctBefore + 3; }, 200));
    const FLOAT tmLaunch = Now();
    std::vector<CEntity *> apen = OfClass("Twister");
    apen.erase(apen.begin(), apen.begin() + ctBefore);
    ASSERT_EQ(apen.size(), 3u);
    // from the launch point, in front of and above the boss
    const FLOAT3D vLaunch = pen->GetPlacement().pl_vPosition +
                            pen->GetRotationMatrix() * FLOAT3D(-0.04f, 0.91f, -1.06f) * r.fBossSize;
    const FLOAT3D vToTarget = penTarget->GetPlacement().pl_vPosition - vLaunch;
    for (size_t i = 0; i < 3; i++) {
      SCOPED_TRACE(i);
      CMovableEntity *penTwister = (CMovableEntity *)apen[i];
      FLOAT3D vHeading = penTwister->en_vCurrentTranslation;
      vHeading(2) = 0.0f;
      const FLOAT aOff = Heading(vHeading) - Heading(vToTarget);
      if (r.afSides[i] == 0.0f) {
        EXPECT_NEAR(aOff, 0.0f, 1.5f);
      } else {
        EXPECT_GT(-aOff * r.afSides[i], 1.5f);   // a heading to the right is negative
      }
      EXPECT_EQ(Property<CEntityPointer>(penTwister, TWISTER_OWNER), (CEntity *)pen);
      const FLOAT fSize = Property<FLOAT>(penTwister, TWISTER_SIZE);
      EXPECT_GE(fSize, r.fSizeMin);
      EXPECT_LT(fSize, r.fSizeMin + 10.0f);
      const FLOAT tmLife = Property<FLOAT>(penTwister, TWISTER_END) - tmLaunch;
      EXPECT_GE(tmLife, 20.0f - 0.001f);
      EXPECT_LE(tmLife, 21.0f + 0.001f);
      EXPECT_EQ(abs(Property<INDEX>(penTwister, TWISTER_SPIN)), 1);
      EXPECT_TRUE(Property<BOOL>(penTwister, TWISTER_GROW));
      EXPECT_TRUE(Property<BOOL>(penTwister, TWISTER_MOVING));
    }
    pen->Destroy();
    penTarget->Destroy();
    for (CEntity *penTwister : OfClass("Twister")) {
      penTwister->Destroy();
    }
  }
}

// A target destroyed during the 4 s wait of a volley still has its three twisters sent where it
// was; a volley resumed with no target at all (as a damaged saved game may hold it) sends none.
// Either way the attack ends and the boss goes on.
TEST_F(AirElementalTest, TargetGoneBeforeTheVolley)
{
  for (bool bNone : {false, true}) {
    SCOPED_TRACE(bNone ? "no target" : "destroyed target");
    CAirElemental *pen = Fighting();
    CTestBody *penTarget = Quarry(pen, FLOAT3D(0, 0.1f, -40));
    ASSERT_TRUE(TickUntil([&] { return Running(pen, STATE_CAirElemental_Fire, STATE_CAirElemental_Hit); }, 200));
    penTarget->Destroy();
    if (bNone) {
      pen->m_penEnemy = NULL;
    }
    Ticks(100);
    EXPECT_EQ(OfClass("Twister").size(), bNone ? 0u : 3u);
    EXPECT_TRUE(WindBlasts().empty());
    EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
    EXPECT_FALSE(Running(pen, STATE_CAirElemental_Fire, STATE_CAirElemental_Hit));
    pen->Destroy();
    for (CEntity *penTwister : OfClass("Twister")) {
      penTwister->Destroy();
    }
    Tick();
  }
}

// Death: "Death.wav" and the death animation, "Explosion.wav" 0.1 s before the animation ends,
// 4 s later the enemy base's death credits the player it fought, then the 2 s fade.
TEST_F(AirElementalTest, DeathCreditsTheTarget)
{
  CPlayer *pplr = (CPlayer *)JoinPlayer(0, "Victim");
  pplr->Teleport(CPlacement3D(FLOAT3D(0, 0.1f, -200), ANGLE3D(0, 0, 0)), FALSE);
  CAirElemental *pen = Fighting();
  pen->m_penEnemy = pplr;
  pen->m_ttTarget = TT_HARD;
  Ticks(2);   // the enemy base's start-up: a death before it is swallowed
  const INDEX iScore = pplr->m_stLevel.ps_iScore;
  pen->en_fHealth = 10.0f;
  Damage(pen, Probe(), DMT_EXPLOSION, 100.0f);
  ASSERT_TRUE(TickUntil([&] { return Running(pen, STATE_CAirElemental_Die, STATE_CAirElemental_Fire); }, 4));
  const FLOAT tmDie = Now();
  const FLOAT tmAnim = pen->ElementalModel()->GetAnimLength(5);
  EXPECT_EQ(pen->ElementalModel()->GetAnim(), 5);
  EXPECT_TRUE(pen->m_soFire.IsPlaying());
  EXPECT_NEAR(Property<FLOAT>(pen, A(0x33)), tmDie + tmAnim, 0.001f);
  EXPECT_FALSE(Property<BOOL>(pen, AIR_FLOAT));
  ASSERT_TRUE(TickUntil([&] { return Property<BOOL>(pen, AIR_DYING) != FALSE; }, 40));
  EXPECT_NEAR(Now() - tmDie, tmAnim - 0.1f, 0.051f);
  EXPECT_TRUE(pen->m_soExplosion.IsPlaying());
  const FLOAT tmBurst = Now();
  ASSERT_TRUE(TickUntil([&] { return pplr->m_stLevel.ps_iScore != iScore; }, 100));
  EXPECT_NEAR(Now() - tmBurst, 4.0f, 0.11f);
  EXPECT_EQ(pplr->m_stLevel.ps_iScore, iScore + 500000);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bFadeOut != FALSE; }, 40));
  const FLOAT tmFade = Now();
  EXPECT_EQ(pen->m_fFadeTime, 2.0f);
  EXPECT_NEAR(pen->m_fFadeStartTime, tmFade, 0.001f);
  ASSERT_TRUE(TickUntil([&] { return Gone(pen); }, 400));
}

}  // namespace
