// The lava elemental (R2): its record, its sizes, its damage filter and dormant forms, the
// children it throws out as it is hurt and as it dies, and the Large one's entrance.

#include "../Bosses/BossTestSupport.h"

#include <Felmor/Monsters/Elemental.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/WorldSettingsController.h>

#include <algorithm>
#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace elementaltests {

using namespace felmortest;

namespace {

ULONG E(INDEX n) { return (322UL << 8) + n; }
const ULONG ELEM_TYPE = E(0x01), ELEM_CHARACTER = E(0x02), ELEM_START_STATE = E(0x03), ELEM_DAMAGE_SPAWN = E(0x04),
            ELEM_BLOWUP_SPAWN = E(0x05), ELEM_CURRENT_STATE = E(0x06), ELEM_MOVABLE = E(0x08),
            ELEM_FIRE_COUNT = E(0x0A), ELEM_SPAWN_COUNT = E(0x1F), ELEM_SPAWN_DAMAGE = E(0x20),
            ELEM_SPAWN_ENABLED = E(0x21), ELEM_COUNT_AS_KILL = E(0x24);
const ULONG PROJECTILE_TYPE = 0x1F502;
const ULONG ENEMY_SCORE = 0x1368E, ENEMY_CLOSE_DISTANCE = 0x13615, ENEMY_BOSS = 0x13690;
const INDEX SMALL = 0, BIG = 1, LARGE = 2;
const INDEX NORMAL = 0, BOX = 1, PLANE = 2;

class ElementalTest : public BossTest {
protected:
  void TearDown(void) override
  {
    Console();
    BossTest::TearDown();
  }
  CElemental *Elemental(INDEX iSize, const std::function<void(CEntity *)> &fnSet = nullptr,
                        const FLOAT3D &v = FLOAT3D(0, 0.1f, 0))
  {
    CEntity *pen = Held(Create("Elemental", CPlacement3D(v, ANGLE3D(0, 0, 0))));
    Property<INDEX>(pen, ELEM_CHARACTER) = iSize;
    if (fnSet) {
      fnSet(pen);
    }
    pen->Initialize(EVoid());
    return (CElemental *)pen;
  }
  INDEX Elementals(void) { return (INDEX)OfClass("Elemental").size(); }
  // A body standing at v that it hunts.
  CTestBody *Prey(CElemental *pen, const FLOAT3D &v)
  {
    CTestBody *penBody = Body(BK_PLAYER, v, 1000.0f);
    penBody->SetFlags(penBody->GetFlags() | ENF_ALIVE);
    pen->m_penEnemy = penBody;
    pen->m_ttTarget = TT_HARD;
    pen->m_tmGiveUp = 1000.0f;
    return penBody;
  }
};

TEST_F(ElementalTest, Record)
{
  const struct {
    SLONG slState;
    SLONG slExpected;
  } aRows[] = {{STATE_CElemental_FallOnFloor, 0x1420000},   {STATE_CElemental_LavamanFire, 0x1420003},
               {STATE_CElemental_LavamanHit, 0x142001E},    {STATE_CElemental_BeWounded, 0x1420023},
               {STATE_CElemental_BoxToNormal, 0x1420024},   {STATE_CElemental_PlaneToNormal, 0x1420027},
               {STATE_CElemental_InitializeAttack, 0x142002A}, {STATE_CElemental_Fire, 0x1420032},
               {STATE_CElemental_Hit, 0x1420033},           {STATE_CElemental_Death, 0x1420034},
               {STATE_CElemental_BossAppear, 0x142003A},    {STATE_CElemental_PreMainLoop, 0x1420047},
               {STATE_CElemental_Main, 1}};
  for (const auto &r : aRows) {
    EXPECT_EQ(r.slState, r.slExpected) << std::hex << r.slExpected;
  }
  CEntity *pen = Held(Create("Elemental"));
  const CDLLEntityClass *pdec = pen->GetClass()->ecl_pdecDLLClass;
  EXPECT_EQ(pdec->dec_ctProperties, 26);
  EXPECT_EQ(pdec->dec_ctComponents, 20);
  EXPECT_EQ(Property<INDEX>(pen, ELEM_TYPE), 3);
}

// Each size's numbers; every type becomes Lava; only the Large one is a boss.
TEST_F(ElementalTest, Sizes)
{
  const struct {
    INDEX iSize;
    FLOAT fHealth, fStretch, fScore, fSpawnDamage, fClose;
    BOOL bBoss;
  } aRows[] = {{SMALL, 100, 1.5f, 500, 1000000, 10, FALSE},
               {BIG, 800, 5, 2500, 500, 20, FALSE},
               {LARGE, 10000, 40, 50000, 2000, 60, TRUE}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    CElemental *pen = Elemental(r.iSize, [&](CEntity *pen) { Property<INDEX>(pen, E(0x01)) = 4; });
    Tick();
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fStretch, r.fStretch, r.fStretch));
    EXPECT_EQ(Property<FLOAT>(pen, ENEMY_SCORE), r.fScore);
    EXPECT_EQ(Property<FLOAT>(pen, ELEM_SPAWN_DAMAGE), r.fSpawnDamage);
    EXPECT_EQ(Property<FLOAT>(pen, ENEMY_CLOSE_DISTANCE), r.fClose);
    EXPECT_EQ(Property<BOOL>(pen, ENEMY_BOSS), r.bBoss);
    EXPECT_EQ(Property<INDEX>(pen, ELEM_TYPE), 2);
  }
}

// A fixed elemental starts Normal with both spawns off; a fire count below 1 is warned of and
// made 1.
TEST_F(ElementalTest, FixedElemental)
{
  CElemental *pen = Elemental(BIG, [&](CEntity *pen) {
    Property<BOOL>(pen, E(0x08)) = FALSE;
    Property<INDEX>(pen, E(0x03)) = 1;
    Property<INDEX>(pen, E(0x0A)) = 0;
  });
  Tick();
  EXPECT_EQ(Property<INDEX>(pen, ELEM_CURRENT_STATE), NORMAL);
  EXPECT_FALSE(Property<BOOL>(pen, ELEM_DAMAGE_SPAWN));
  EXPECT_FALSE(Property<BOOL>(pen, ELEM_BLOWUP_SPAWN));
  EXPECT_EQ(Property<INDEX>(pen, ELEM_FIRE_COUNT), 1);
  EXPECT_NE(Console().find("Fire count must be greater than zero"), std::string::npos);
}

// What hurts it: never another elemental; not teleports on a Large one; heavy bullets less on a
// Big one; nothing while dormant.
TEST_F(ElementalTest, DamageFilter)
{
  CElemental *penOther = Elemental(SMALL, nullptr, FLOAT3D(100, 0.1f, 0));
  const struct {
    INDEX iSize, iState;
    bool bByElemental;
    INDEX iType;
    FLOAT fAmount, fDone;
  } aRows[] = {{BIG, NORMAL, true, DMT_BULLET, 100, 0},    {BIG, NORMAL, false, DMT_BULLET, 100, 100},
               {BIG, NORMAL, false, DMT_BULLET, 250, 100}, {LARGE, NORMAL, false, DMT_TELEPORT, 100, 0},
               {BIG, BOX, false, DMT_BULLET, 100, 0},      {BIG, PLANE, false, DMT_BULLET, 100, 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iSize << " " << r.iState << " " << r.fAmount);
    CElemental *pen = Elemental(r.iSize, [&](CEntity *pen) { Property<INDEX>(pen, E(0x03)) = r.iState; });
    Tick();
    const FLOAT fBefore = pen->en_fHealth;
    Damage(pen, r.bByElemental ? (CEntity *)penOther : NULL, r.iType, r.fAmount);
    EXPECT_FLOAT_EQ(fBefore - pen->en_fHealth, r.fDone);
    pen->Destroy();
  }
}

// Children: none while it has not thrown; after that one for each 500 lost by a Big one, in the
// Box state and not counted as a kill; two more as it dies; a Small one never spawns, nor one of
// a size outside the three.
TEST_F(ElementalTest, Children)
{
  CElemental *pen = Elemental(BIG, nullptr, FLOAT3D(0, 0.1f, 0));
  Tick();
  Damage(pen, NULL, DMT_EXPLOSION, 600);
  Ticks(4);
  EXPECT_EQ(Elementals(), 1);

  Property<BOOL>(pen, ELEM_SPAWN_ENABLED) = TRUE;   // as after its first throw
  Damage(pen, NULL, DMT_EXPLOSION, 10);
  Ticks(4);
  ASSERT_EQ(Elementals(), 2);
  CEntity *penChild = nullptr;
  for (CEntity *penE : OfClass("Elemental")) {
    if (penE != pen) {
      penChild = Held(penE);
    }
  }
  EXPECT_EQ(Property<INDEX>(penChild, ELEM_CHARACTER), SMALL);
  EXPECT_EQ(Property<INDEX>(penChild, ELEM_CURRENT_STATE), BOX);
  EXPECT_EQ(Property<INDEX>(penChild, ELEM_COUNT_AS_KILL), 0);
  EXPECT_EQ(Property<INDEX>(pen, ELEM_SPAWN_COUNT), 1);
  penChild->Destroy();

  // killed in one hit from full health: exactly two
  CElemental *penKilled = Elemental(BIG, nullptr, FLOAT3D(100, 0.1f, 100));
  Tick();
  const INDEX ctBefore = Elementals();
  Damage(penKilled, NULL, DMT_EXPLOSION, 5000);
  Ticks(10);
  EXPECT_EQ(Elementals(), ctBefore + 2);

  // a Small one never
  CElemental *penSmall = Elemental(SMALL, [&](CEntity *pen) { Property<BOOL>(pen, E(0x21)) = TRUE; },
                                   FLOAT3D(-100, 0.1f, -100));
  Tick();
  const INDEX ctSmall = Elementals();
  Damage(penSmall, NULL, DMT_EXPLOSION, 500);
  Ticks(10);
  EXPECT_EQ(Elementals(), ctSmall);

  // a stored size outside the three (a crafted world) is Small in its death too, as it is in its
  // numbers
  CElemental *penOdd = Elemental(7, nullptr, FLOAT3D(-200, 0.1f, 200));
  Tick();
  EXPECT_EQ(penOdd->en_fHealth, 100.0f);
  const INDEX ctOdd = Elementals();
  Damage(penOdd, NULL, DMT_EXPLOSION, 500);
  Ticks(10);
  EXPECT_EQ(Elementals(), ctOdd);
}

// Its first real throw, a kind-22 bomb at the body it hunts, is what lets wounds throw out
// children: the child flies off, falls to the floor and lands within 10 s.
TEST_F(ElementalTest, FirstThrowLetsWoundsThrowOutChildren)
{
  CElemental *pen = Elemental(BIG);
  Prey(pen, FLOAT3D(0, 0.1f, -40));
  ASSERT_TRUE(TickUntil([&] { return !OfClass("Projectile").empty(); }, 400));
  EXPECT_TRUE(Property<BOOL>(pen, ELEM_SPAWN_ENABLED));
  const std::vector<CEntity *> apenBombs = OfClass("Projectile");
  ASSERT_EQ(apenBombs.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apenBombs[0], PROJECTILE_TYPE), 22);
  apenBombs[0]->Destroy();

  Damage(pen, NULL, DMT_EXPLOSION, 600);   // the hit after this loss throws one out
  Ticks(2);
  Damage(pen, NULL, DMT_EXPLOSION, 10);
  Ticks(2);
  ASSERT_EQ(Elementals(), 2);
  CEntity *penChild = nullptr;
  for (CEntity *penE : OfClass("Elemental")) {
    if (penE != pen) {
      penChild = Held(penE);
    }
  }
  EXPECT_TRUE(StateOnStack(penChild, STATE_CElemental_FallOnFloor, STATE_CElemental_LavamanFire));
  EXPECT_GT(penChild->GetPlacement().pl_vPosition(2), 1.0f);
  ASSERT_TRUE(TickUntil([&] { return !StateOnStack(penChild, STATE_CElemental_FallOnFloor, STATE_CElemental_LavamanFire); },
                        200));
  EXPECT_LT(penChild->GetPlacement().pl_vPosition(2), 0.5f) << "it landed on the floor";
  EXPECT_NE((CEntity *)((CMovableEntity *)penChild)->en_penReference, nullptr);
}

// The Large one's entrance: two stomps, each a shockwave of size 10 raised 0.1.
TEST_F(ElementalTest, LargeEntrance)
{
  Elemental(LARGE);
  INDEX i = 0;
  for (; i < 400 && Effects(16) < 2; i++) {
    Tick();
  }
  EXPECT_EQ(Effects(16), 2);
  for (CEntity *pen : EffectsInOrder()) {
    EXPECT_NEAR(pen->GetPlacement().pl_vPosition(2), 0.2f, 0.05f);
  }
}

// The stomp by size: Impact of 150, 75 or 25 on a body at its feet, a shockwave, and a shake of
// the world's controller for the Big and the Large one only. The Large one stomps in its entrance,
// the others at a body they hunt within their close range.
TEST_F(ElementalTest, Stomp)
{
  const struct {
    INDEX iSize;
    FLOAT fImpact;
    bool bShake;
  } aRows[] = {{SMALL, 25, false}, {BIG, 75, true}, {LARGE, 150, true}};
  CEntity *penController = StartController();
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    CWorldSettingsController *pwsc = (CWorldSettingsController *)penController;
    pwsc->m_tmShakeStarted = -1.0f;
    CTestBody *penBody = Body(BK_PLAYER, FLOAT3D(0, 0.1f, -2), 1000.0f);
    penBody->SetFlags(penBody->GetFlags() | ENF_ALIVE);
    CElemental *pen = Elemental(r.iSize);
    if (r.iSize != LARGE) {
      pen->m_penEnemy = penBody;
      pen->m_ttTarget = TT_HARD;
      pen->m_tmGiveUp = 1000.0f;
    }
    INDEX ctWaves = 0;   // before the tick of the stomp
    for (INDEX i = 0; i < 600 && penBody->tb_log.Sum(DMT_IMPACT) == 0.0f; i++) {
      ctWaves = Effects(16);
      Tick();
    }
    ASSERT_FALSE(penBody->tb_log.bl_atd.empty());
    EXPECT_EQ(penBody->tb_log.bl_atd[0].td_iType, DMT_IMPACT);
    EXPECT_FLOAT_EQ(penBody->tb_log.bl_atd[0].td_fAmount, r.fImpact);
    EXPECT_EQ(penBody->tb_log.bl_atd[0].td_penInflictor, pen);
    EXPECT_EQ(Effects(16), ctWaves + 1);
    EXPECT_EQ(pwsc->m_tmShakeStarted >= 0.0f, r.bShake);
    EXPECT_STREQ(pen->GetPlayerKillDescription("Ann", EDeath()), "Ann was killed by a Lava Golem");
    pen->Destroy();
    penBody->Destroy();
  }
}

// The first attack wakes a dormant elemental: Box and Plane both become Normal and take damage.
TEST_F(ElementalTest, FirstAttackWakes)
{
  for (INDEX iState : {BOX, PLANE}) {
    SCOPED_TRACE(iState);
    CElemental *pen = Elemental(SMALL, [&](CEntity *pen) { Property<INDEX>(pen, E(0x03)) = iState; });
    EXPECT_EQ(Property<INDEX>(pen, ELEM_CURRENT_STATE), iState);
    CTestBody *penBody = Prey(pen, FLOAT3D(0, 0.1f, -40));
    INDEX i = 0;
    for (; i < 400 && Property<INDEX>(pen, ELEM_CURRENT_STATE) != NORMAL; i++) {
      Tick();
    }
    EXPECT_LT(i, 400);
    const FLOAT fBefore = pen->en_fHealth;
    Damage(pen, NULL, DMT_BULLET, 10);
    EXPECT_LT(pen->en_fHealth, fBefore);
    pen->Destroy();
    penBody->Destroy();
  }
}

// A throw starts when what the model plays now ends: the Small one's stone leaves 0.8 s after
// that, the Big one's bomb 0.9 s, not a whole throw later.
TEST_F(ElementalTest, ThrowFollowsThePlayingAnimation)
{
  const struct {
    INDEX iSize;
    FLOAT tmRelease;
  } aRows[] = {{SMALL, 0.8f}, {BIG, 0.9f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    // a template stops in its start-up: the test alone starts the throw
    CElemental *pen = Elemental(r.iSize, [](CEntity *pen) { ((CEnemyBase *)pen)->m_bTemplate = TRUE; });
    CTestBody *penBody = Prey(pen, FLOAT3D(0, 0.1f, -40));
    Ticks(2);
    // the fight's standing, played once and partly over
    pen->StartModelAnim(1, 0);
    Ticks(3);
    const FLOAT tmRest = pen->GetCurrentAnimLength() - pen->GetPassedTime();
    ASSERT_LT(tmRest, pen->GetAnimLength(3) - 0.05f);
    const FLOAT tmStart = _pTimer->CurrentTick();
    ((CRationalEntity *)pen)->Call(0, STATE_CElemental_LavamanFire, FALSE, EVoid());
    ASSERT_TRUE(TickUntil([&] { return !OfClass("Projectile").empty(); }, 400));
    const FLOAT tmThrown = _pTimer->CurrentTick() - tmStart;
    EXPECT_GE(tmThrown, tmRest + r.tmRelease - 1e-3f);
    EXPECT_LT(tmThrown, tmRest + r.tmRelease + CTimer::TickQuantum + 1e-3f);
    for (CEntity *penProjectile : OfClass("Projectile")) {
      penProjectile->Destroy();
    }
    pen->Destroy();
    penBody->Destroy();
  }
}

// A target that leaves the game during the wind-up still has the throw at where it stood, of
// every size: the Small one's stone, the Big one's bomb, the Large one's two big bombs; the
// attack ends with its next shoot time set, as at a target that stays.
TEST_F(ElementalTest, ThrowAtATargetThatIsGone)
{
  const struct {
    INDEX iSize;
    ProjectileType eptThrown;
    size_t ctThrown;
  } aRows[] = {{SMALL, PT_LAVAMAN_STONE, 1}, {BIG, PT_LAVAMAN_BOMB, 1}, {LARGE, PT_LAVAMAN_BIG_BOMB, 2}};
  for (const auto &r : aRows) {
    for (bool bGone : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.iSize << (bGone ? " gone" : " stays"));
      // a template stops in its start-up: the test alone starts the throw
      CElemental *pen = Elemental(r.iSize, [](CEntity *pen) { ((CEnemyBase *)pen)->m_bTemplate = TRUE; });
      CTestBody *penBody = Prey(pen, FLOAT3D(0, 0.1f, -40));
      Ticks(2);
      const FLOAT tmShootBefore = pen->m_fShootTime;
      ((CRationalEntity *)pen)->Call(0, STATE_CElemental_LavamanFire, FALSE, EVoid());
      Tick();
      if (bGone) {
        penBody->Destroy();
      }
      std::vector<CEntityPointer> apenThrown;
      INDEX i = 0;
      for (; i < 400 && StateOnStack(pen, STATE_CElemental_LavamanFire, STATE_CElemental_LavamanHit); i++) {
        Tick();
        for (CEntity *penProjectile : OfClass("Projectile")) {
          if (((CProjectile *)penProjectile)->m_prtType == r.eptThrown &&
              std::find(apenThrown.begin(), apenThrown.end(), CEntityPointer(penProjectile)) == apenThrown.end()) {
            apenThrown.push_back(penProjectile);
          }
        }
      }
      ASSERT_LT(i, 400);
      EXPECT_EQ(apenThrown.size(), r.ctThrown);
      EXPECT_GT(pen->m_fShootTime, tmShootBefore);
      for (CEntity *penProjectile : OfClass("Projectile")) {
        penProjectile->Destroy();
      }
      pen->Destroy();
      if (!bGone) {
        penBody->Destroy();
      }
    }
  }
}

// The bombs of the Big one and the Large one at a target a saved game can name that has no entity
// information and does not move: one bomb each, at the target's own position, at a finite speed.
TEST_F(ElementalTest, BombsAtATargetWithoutInfoOrMotion)
{
  const struct {
    INDEX iSize;
    ProjectileType eptThrown;
  } aRows[] = {{BIG, PT_LAVAMAN_BOMB}, {LARGE, PT_LAVAMAN_BIG_BOMB}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    CElemental *pen = Elemental(r.iSize, [](CEntity *pen) { ((CEnemyBase *)pen)->m_bTemplate = TRUE; });
    CProbe *penTarget = Probe(CPlacement3D(FLOAT3D(30, 0.1f, -40), ANGLE3D(0, 0, 0)));
    Ticks(2);
    pen->m_penEnemy = penTarget;
    if (r.iSize == BIG) {
      pen->FireLavaBomb();
    } else {
      pen->BossFirePredictedLavaRock(FLOAT3D(40.427597f, 39.58464f, -55.897198f));
    }
    const std::vector<CEntity *> apenBombs = OfClass("Projectile");
    ASSERT_EQ(apenBombs.size(), 1u);
    CProjectile *penBomb = (CProjectile *)apenBombs[0];
    EXPECT_EQ(penBomb->m_prtType, r.eptThrown);
    EXPECT_TRUE(std::isfinite(penBomb->m_fLaunchSpeed) && penBomb->m_fLaunchSpeed > 0.0f) << penBomb->m_fLaunchSpeed;
    // headed, in the plane, at the target
    EXPECT_GT(HeadingCosineTowards(penBomb, penTarget), 0.999f);
    penBomb->Destroy();
    pen->Destroy();
  }
}

}  // namespace

}  // namespace elementaltests
