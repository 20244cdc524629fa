// The larva's offspring (R2): its launch, its steering steps toward its launcher's enemy, what it
// bites and flies through, and its end, shot down or after 12 s, with the explosion's effects.

#include "BossTestSupport.h"

#include <Felmor/Bosses/LarvaOffspring.h>

#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace larvaoffspringtests {

using namespace felmortest;

namespace {

ULONG O(INDEX n) { return (353UL << 8) + n; }
const ULONG OFFSPRING_TARGET = O(5), OFFSPRING_IGNORE_LAUNCHER = O(11), OFFSPRING_FLY_TIME = O(12),
            OFFSPRING_DAMAGE = O(14), OFFSPRING_SOUND_RANGE = O(18), OFFSPRING_ROTATE_SPEED = O(24);
const ULONG EFFECT_NORMAL = (601UL << 8) + 6;
const INDEX DMT_PROJECTILE_ = 2, DMT_BULLET_ = 3;
const INDEX BET_ROCKET_ = 1, BET_ROCKET_PLANE_ = 2, BET_EXPLOSIONSTAIN_ = 5, BET_SHOCKWAVE_ = 6,
            BET_EXPLOSION_DEBRIS_ = 46, BET_EXPLOSION_SMOKE_ = 47;
const INDEX ST_PROJECTILE_HIT_ = 3, ST_PLAYER_ = 4;

class OffspringTest : public BossTest {
protected:
  CMovableEntity *Offspring(const FLOAT3D &vPos, CEntity *penLauncher)
  {
    CEntity *pen = Held(Create("LarvaOffspring", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    ELaunchLarvaOffspring ello;
    ello.penLauncher = penLauncher;
    pen->Initialize(ello);
    return (CMovableEntity *)pen;
  }
  // kept where it is: no drive and no speed
  static void Still(CMovableEntity *pen)
  {
    pen->en_vDesiredTranslation = FLOAT3D(0, 0, 0);
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
  }
};

TEST_F(OffspringTest, LaunchedStraightAheadAtThirty)
{
  EXPECT_EQ(EVENTCODE_ELaunchLarvaOffspring, 0x1610000);
  EXPECT_EQ(STATE_CLarvaOffspring_LarvaOffspringGuidedSlide, 0x1610001);
  const CEntityProperty::PropertyType E = CEntityProperty::EPT_ENTITYPTR, F = CEntityProperty::EPT_FLOAT,
                                      B = CEntityProperty::EPT_BOOL;
  ExpectPropertyTable(Create("LarvaOffspring"),
                      {{1, E, "", 0}, {5, E, "", 0}, {11, F, "", 0}, {12, F, "", 0}, {13, F, "", 0}, {14, F, "", 0},
                       {15, F, "", 0}, {16, F, "", 0}, {17, F, "", 0}, {18, F, "", 0}, {19, B, "", 0}, {24, F, "", 0},
                       {25, F, "", 0}, {30, CEntityProperty::EPT_SOUNDOBJECT, "", 0}, {50, B, "", 0}, {255, E, "", 0}});

  CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(40, 50, 40), 100.0f);
  Tick();
  const FLOAT tmLaunch = Now();
  CMovableEntity *pen = Offspring(FLOAT3D(0, 50, 0), penLauncher);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x20000207UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x237C02UL);
  EXPECT_TRUE(pen->GetFlags() & ENF_PREDICTABLE);
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(0, 0, -30));
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -30));
  EXPECT_EQ(pen->en_aDesiredRotation, ANGLE3D(0, 0, 0));
  EXPECT_EQ(pen->en_fHealth, 10.0f);
  EXPECT_EQ(Property<FLOAT>(pen, OFFSPRING_ROTATE_SPEED), 275.0f);
  EXPECT_EQ(Property<FLOAT>(pen, OFFSPRING_FLY_TIME), 12.0f);
  EXPECT_EQ(Property<FLOAT>(pen, OFFSPRING_DAMAGE), 10.0f);
  EXPECT_EQ(Property<FLOAT>(pen, OFFSPRING_IGNORE_LAUNCHER), tmLaunch + 1.0f);
  EXPECT_EQ(Property<CEntityPointer>(pen, OFFSPRING_TARGET), (CEntity *)NULL);   // the launcher is no enemy
  CSoundObject &so = Property<CSoundObject>(pen, O(30));
  EXPECT_TRUE(so.IsPlaying());
  EXPECT_EQ(so.so_slFlags & 0x0F, 3UL);
  EXPECT_EQ(so.so_fFalloff, 50.0f);
  EXPECT_EQ(so.so_fHotSpot, 10.0f);
  // it goes on as it was launched
  Ticks(10);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -30));
  EXPECT_FALSE(Gone(pen));
}

// One step, drawn at launch: slower and turning harder the further the enemy lies off its nose,
// faster the further away it is, a wobble of one draw within 30 degrees; one draw every step.
TEST_F(OffspringTest, SteersAtItsLaunchersEnemy)
{
  const struct {
    const char *strCase;
    FLOAT3D vTarget;        // the offspring stands at (0, 50, 0) facing -z
    FLOAT fSpeed;           // wanted along its -z
    FLOAT fLimit;           // the turning limit of the next step
    FLOAT aTurn;            // without the wobble
    FLOAT fWobble;          // the draw's factor: 180 x min(D / 50, 4), 0 for none
  } aCases[] = {
      {"behind at 50", FLOAT3D(0, 50, 50), 15.0f, 75.0f, -275.0f, 0.0f},
      {"behind at 100", FLOAT3D(0, 50, 100), 15.0f, 75.0f, -275.0f, 0.0f},
      {"behind at 200", FLOAT3D(0, 50, 200), 30.0f, 75.0f, -275.0f, 0.0f},
      {"to the left at 50", FLOAT3D(-50, 50, 0), 22.5f, 93.75f, 275.0f, 0.0f},
      {"ahead at 50", FLOAT3D(0, 50, -50), 30.0f, 112.5f, 0.0f, 180.0f},
      {"ahead at 250", FLOAT3D(0, 50, -250), 75.0f, 112.5f, 0.0f, 720.0f},
      // 10 degrees to the right: all of it in one step, 100 a second, within the limit of 275
      {"ahead 10 degrees right at 100", FLOAT3D(100 * std::sin(0.174532925f), 50, -100 * std::cos(0.174532925f)),
       30.0f * 175.0f / 180.0f, 75.0f * (1.0f + 0.5f * 170.0f / 180.0f), -100.0f, 360.0f},
      // 20 degrees to the left at 10: a turn of 200 a second, a wobble of 36 x the draw
      {"ahead 20 degrees left at 10", FLOAT3D(-10 * std::sin(0.34906585f), 50, -10 * std::cos(0.34906585f)),
       30.0f * 170.0f / 180.0f, 75.0f * (1.0f + 0.5f * 160.0f / 180.0f), 200.0f, 36.0f},
      // no direction: a heading of -180, straight behind; the draw is taken all the same
      {"at its aim point", FLOAT3D(0, 50, 0), 15.0f, 75.0f, -275.0f, 0.0f},
  };
  for (const auto &c : aCases) {
    CTestBody *penTarget = Body(BK_TARGET, c.vTarget, 100.0f);
    penTarget->SetCollisionFlags(0);   // flown through, not launched into
    CEntity *penLauncher = EnemyLauncher(FLOAT3D(40, 50, 40), penTarget);
    const FLOAT fDraw = NextDraws(1)[0];
    const ULONG ulSeedAfter = SeedAfter(1);
    CMovableEntity *pen = Offspring(FLOAT3D(0, 50, 0), penLauncher);
    EXPECT_EQ(Property<CEntityPointer>(pen, OFFSPRING_TARGET), (CEntity *)penTarget) << c.strCase;
    EXPECT_NEAR(pen->en_vDesiredTranslation(3), -c.fSpeed, 1e-3f) << c.strCase;
    EXPECT_EQ(pen->en_vDesiredTranslation(1), 0.0f) << c.strCase;
    EXPECT_EQ(pen->en_vDesiredTranslation(2), 0.0f) << c.strCase;
    EXPECT_NEAR(Property<FLOAT>(pen, OFFSPRING_ROTATE_SPEED), c.fLimit, 1e-3f) << c.strCase;
    EXPECT_NEAR(pen->en_aDesiredRotation(1), c.aTurn + (fDraw - 0.5f) * c.fWobble, 1e-2f) << c.strCase;
    EXPECT_EQ(pen->en_aDesiredRotation(2), 0.0f) << c.strCase;
    EXPECT_EQ(Seed(), ulSeedAfter) << c.strCase;
    pen->Destroy();
    penLauncher->Destroy();
    penTarget->Destroy();
    Tick();
  }
}

// An enemy destroyed in flight is still steered at where it stood; without any enemy the wanted
// speeds of the last step stay as they were.
TEST_F(OffspringTest, SteersAtAGoneEnemyAndKeepsItsLastSpeedsWithoutOne)
{
  CTestBody *penTarget = Body(BK_TARGET, FLOAT3D(0, 50, 60), 100.0f);
  CEntity *penLauncher = EnemyLauncher(FLOAT3D(40, 50, 40), penTarget);
  CMovableEntity *pen = Offspring(FLOAT3D(0, 50, 0), penLauncher);
  const FLOAT3D vSpeed = pen->en_vDesiredTranslation;
  penTarget->Destroy();
  Ticks(6);
  // turned towards it, the next steps want more speed than straight away from it
  EXPECT_LT(pen->en_vDesiredTranslation(3), vSpeed(3));
  EXPECT_GT(Property<FLOAT>(pen, OFFSPRING_ROTATE_SPEED), 75.0f);

  Property<CEntityPointer>(pen, OFFSPRING_TARGET) = NULL;
  const FLOAT3D vLast = pen->en_vDesiredTranslation;
  const ANGLE3D aLast = pen->en_aDesiredRotation;
  const FLOAT aLimit = Property<FLOAT>(pen, OFFSPRING_ROTATE_SPEED);
  Ticks(6);
  EXPECT_EQ(pen->en_vDesiredTranslation, vLast);
  EXPECT_EQ(pen->en_aDesiredRotation, aLast);
  EXPECT_EQ(Property<FLOAT>(pen, OFFSPRING_ROTATE_SPEED), aLimit);
  EXPECT_FALSE(Gone(pen));
}

// It bites what it flies through (10 Projectile, from its launcher) and bursts; its launcher
// only after its first second; never another offspring or a twister.
TEST_F(OffspringTest, BitesWhatItFliesThrough)
{
  const struct {
    const char *strCase;
    INDEX iPasser;   // 0 the launcher, 1 another offspring, 2 a twister, 3 a body
    INDEX ctWait;    // ticks before it passes
    bool bBites;
  } aCases[] = {
      {"the launcher at once", 0, 0, false},
      {"the launcher after 0.9 s", 0, 18, false},
      {"the launcher after 1.05 s", 0, 21, true},
      {"another offspring", 1, 0, false},
      {"a twister", 2, 0, false},
      {"a body", 3, 0, true},
  };
  for (const auto &c : aCases) {
    CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(40, 150, 40), 100.0f);
    CMovableEntity *pen = Offspring(FLOAT3D(0, 150, 0), penLauncher);
    Still(pen);
    CEntity *penPasser = NULL;
    switch (c.iPasser) {
    case 0: penPasser = penLauncher; break;
    case 1: penPasser = Offspring(FLOAT3D(-40, 150, 0), penLauncher); break;
    case 2: penPasser = Body(BK_TWISTER, FLOAT3D(40, 150, -40), 100.0f); break;
    default: penPasser = Body(BK_TARGET, FLOAT3D(-40, 150, -40), 100.0f); break;
    }
    Ticks(c.ctWait);
    Pass(pen, penPasser);
    Tick();
    EXPECT_EQ(Gone(pen), c.bBites) << c.strCase;
    if (c.iPasser == 1) {
      EXPECT_EQ(((CLiveEntity *)penPasser)->en_fHealth, 10.0f) << c.strCase;
    } else {
      const BodyLog &log = ((CTestBody *)penPasser)->tb_log;
      ASSERT_EQ(log.bl_atd.size(), c.bBites ? 1u : 0u) << c.strCase;
      if (c.bBites) {
        EXPECT_EQ(log.bl_atd[0].td_penInflictor, penLauncher) << c.strCase;
        EXPECT_EQ(log.bl_atd[0].td_iType, DMT_PROJECTILE_) << c.strCase;
        EXPECT_EQ(log.bl_atd[0].td_fAmount, 10.0f) << c.strCase;
        EXPECT_EQ(Effects(BET_ROCKET_), 1) << c.strCase;
      }
    }
    for (CEntity *penEffect : EffectsInOrder()) {
      penEffect->Destroy();
    }
    for (CEntity *penOffspring : Alive("LarvaOffspring")) {
      penOffspring->Destroy();
    }
    Tick();
  }
}

// Launched by nobody, it is itself the inflictor of its bite: no receiver is handed none.
TEST_F(OffspringTest, WithoutALauncherItInflictsItsOwnBite)
{
  CMovableEntity *pen = Offspring(FLOAT3D(0, 150, 0), NULL);
  Still(pen);
  CTestBody *penPasser = Body(BK_TARGET, FLOAT3D(-40, 150, -40), 100.0f);
  Pass(pen, penPasser);
  Tick();
  ASSERT_EQ(penPasser->tb_log.bl_atd.size(), 1u);
  EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_penInflictor, (CEntity *)pen);
  EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_fAmount, 10.0f);
}

// Shot down it bursts at once; otherwise after 12 s, wherever it is.
TEST_F(OffspringTest, BurstsWhenShotDownOrAfterTwelveSeconds)
{
  CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(40, 150, 40), 100.0f);
  CMovableEntity *penShot = Offspring(FLOAT3D(0, 150, 0), penLauncher);
  Still(penShot);
  Damage(penShot, penLauncher, DMT_BULLET_, 10.0f);
  Tick();
  EXPECT_TRUE(Gone(penShot));
  EXPECT_EQ(Effects(BET_ROCKET_), 1);
  EXPECT_TRUE(penLauncher->tb_log.bl_atd.empty());
  for (CEntity *penEffect : EffectsInOrder()) {
    penEffect->Destroy();
  }

  CMovableEntity *pen = Offspring(FLOAT3D(0, 150, 0), penLauncher);
  Still(pen);
  Ticks(239);
  EXPECT_FALSE(Gone(pen));
  const INDEX ctTicks = TicksUntilGone(pen, 4);
  EXPECT_GE(ctTicks, 1);
  EXPECT_EQ(Effects(BET_ROCKET_), 1);
}

// The burst: a Rocket explosion, debris and smoke where it is; a stain and a shock wave on the
// floor below and a Rocket plane 0.02 above it only with the floor within 3.5; the enemies
// around hear the hit, and the range sound comes only of a player's offspring.
TEST_F(OffspringTest, ItsBurstMarksANearFloorAndIsHeard)
{
  const struct {
    const char *strCase;
    FLOAT fHeight;
    bool bPlayer;
    bool bStain;
  } aCases[] = {
      {"3 above the floor", 3.0f, false, true},
      {"4 above the floor", 4.0f, false, false},
      {"a player's", 4.0f, true, false},
  };
  for (const auto &c : aCases) {
    CTestBody *penLauncher = Body(c.bPlayer ? BK_PLAYER : BK_TARGET, FLOAT3D(40, 150, 40), 100.0f);
    CMovableEntity *pen = Offspring(FLOAT3D(0, c.fHeight, 0), penLauncher);
    Still(pen);
    Property<FLOAT>(pen, OFFSPRING_SOUND_RANGE) = 10.0f;
    CProbe *penHearer = Hearer(FLOAT3D(5, c.fHeight, 0));
    const FLOAT3D vAt = pen->GetPlacement().pl_vPosition;
    Damage(pen, penLauncher, DMT_BULLET_, 20.0f);
    Tick();
    ASSERT_TRUE(Gone(pen)) << c.strCase;
    EXPECT_EQ(Effects(BET_ROCKET_), 1) << c.strCase;
    EXPECT_EQ(Effects(BET_EXPLOSION_DEBRIS_), 1) << c.strCase;
    EXPECT_EQ(Effects(BET_EXPLOSION_SMOKE_), 1) << c.strCase;
    EXPECT_EQ(Effects(BET_EXPLOSIONSTAIN_), c.bStain ? 1 : 0) << c.strCase;
    EXPECT_EQ(Effects(BET_SHOCKWAVE_), c.bStain ? 1 : 0) << c.strCase;
    EXPECT_EQ(Effects(BET_ROCKET_PLANE_), c.bStain ? 1 : 0) << c.strCase;
    for (CEntity *penEffect : EffectsInOrder()) {
      const INDEX iType = PropertyValue<INDEX>(penEffect, CEntityProperty::EPT_ENUM, EFFECT_TYPE, -1);
      const FLOAT3D vPos = penEffect->GetPlacement().pl_vPosition;
      if (iType == BET_EXPLOSIONSTAIN_ || iType == BET_SHOCKWAVE_ || iType == BET_ROCKET_PLANE_) {
        EXPECT_NEAR(vPos(2), iType == BET_ROCKET_PLANE_ ? 0.02f : 0.0f, 1e-4f) << c.strCase;
        EXPECT_EQ(Property<FLOAT3D>(penEffect, EFFECT_NORMAL), FLOAT3D(0, 1, 0)) << c.strCase;
      } else {
        EXPECT_EQ(vPos, vAt) << c.strCase;
      }
    }
    EXPECT_EQ(Sounds(penHearer, ST_PROJECTILE_HIT_), 1) << c.strCase;
    EXPECT_EQ(Sounds(penHearer, ST_PLAYER_), c.bPlayer ? 1 : 0) << c.strCase;
    for (CEntity *penEffect : EffectsInOrder()) {
      penEffect->Destroy();
    }
    penHearer->Destroy();
    Tick();
  }
}

}  // namespace

}  // namespace larvaoffspringtests
