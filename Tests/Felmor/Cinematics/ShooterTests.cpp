// The shooter: its health and the damage it takes, its sprays, its single and continuous shots of
// each type with their animations and launch sound, its flame bursts with their chain of flames,
// and the links it refuses.

#include "../Level/ModelHolder2TestSupport.h"

#include <Engine/Sound/SoundObject.h>
#include <Felmor/Cinematics/Shooter.h>
#include <Felmor/Weapons/Projectile.h>

#include <cmath>
#include <map>
#include <set>

using namespace felmortest;

namespace {

ULONG SHO(INDEX n) { return (345UL << 8) + n; }   // the shooter's own properties
ULONG PRJ(INDEX n) { return (501UL << 8) + n; }   // the projectile's
ULONG CB(INDEX n) { return (506UL << 8) + n; }    // the cannon ball's
ULONG BS(INDEX n) { return (603UL << 8) + n; }    // the blood spray's
const ULONG SH_SOUND = 0xCC01, SH_FALLOFF = 0xCC02, SH_HOTSPOT = 0xCC03, SH_VOLUME = 0xCC04;

// The animations of the shooter's model: "Still" of no length, "Pre" 0.3 s and "Post" 0.2 s.
const INDEX ANIM_STILL = 0, ANIM_PRE = 1, ANIM_POST = 2;

class ShooterTest : public HolderTest {
protected:
  void SetUp(void) override
  {
    HolderTest::SetUp();
    WriteData("Models\\Test\\Shooter.mdl",
              restest::ModelBytes({{"Still", 0.0f, {0}}, {"Pre", 0.1f, {0, 1, 2}}, {"Post", 0.1f, {0, 1}}}));
  }

  // A started shooter of the test model, its properties set by number; a tick run after.
  CEntity *Shooter(const std::map<INDEX, FLOAT> &mapSet, CEntity *penDestruction = NULL, CEntity *penSound = NULL,
                   const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)))
  {
    CEntity *pen = Create("Shooter", pl);
    Property<CTFileName>(pen, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Shooter.mdl"));
    Property<CTFileName>(pen, MH2(2)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
    Property<CEntityPointer>(pen, MH2(60)) = penDestruction;
    Property<CEntityPointer>(pen, SHO(20)) = penSound;
    // still animations unless a case asks for others
    for (INDEX n : {10, 11, 12, 13}) {
      SetNumber(pen, SHO(n), ANIM_STILL);
    }
    for (const auto &kv : mapSet) {
      SetNumber(pen, SHO(kv.first), kv.second);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  FLOAT Health(CEntity *pen) { return ((CLiveEntity *)pen)->en_fHealth; }
  bool Gone(CEntity *pen) { return pen->GetFlags() & ENF_DELETED; }
  // Every projectile and cannon ball ever seen alive over the ticks, by entity id.
  std::set<ULONG> m_setSeen;
  void See(void)
  {
    for (const char *str : {"Projectile", "Cannon ball"}) {
      for (CEntity *pen : OfClass(str)) {
        m_setSeen.insert(pen->en_ulID);
      }
    }
  }
  // Ticks, noting the shots; how many new ones came in each tick.
  std::vector<INDEX> ShotsPerTick(INDEX ctTicks)
  {
    std::vector<INDEX> aiShots;
    for (INDEX i = 0; i < ctTicks; i++) {
      const size_t ct = m_setSeen.size();
      Tick();
      See();
      aiShots.push_back((INDEX)(m_setSeen.size() - ct));
    }
    return aiShots;
  }
  INDEX Sum(const std::vector<INDEX> &ai)
  {
    INDEX ct = 0;
    for (INDEX i : ai) {
      ct += i;
    }
    return ct;
  }
};

// "Health" 0 or less: 10000 and no damage at all; above 0 it runs down, and another shooter
// never hurts it. Without a destruction its death removes it; with one it bursts as a holder.
TEST_F(ShooterTest, HealthAndWhoMayHurtIt)
{
  struct Case {
    const char *strName;
    FLOAT fHealth;
    bool bDestruction, bByShooter;
    FLOAT fDamage;
    FLOAT fHealthAfter;
    bool bGone;
  } aCases[] = {
      {"health 0", 0.0f, false, false, 500.0f, 10000.0f, false},
      {"health -5", -5.0f, false, false, 20000.0f, 10000.0f, false},
      {"wounded", 50.0f, false, false, 20.0f, 30.0f, false},
      {"by a shooter", 50.0f, false, true, 100.0f, 50.0f, false},
      {"killed", 50.0f, false, false, 60.0f, -10.0f, true},
      {"killed, destroyable", 50.0f, true, false, 60.0f, -10.0f, true},
  };
  for (const Case &c : aCases) {
    CEntity *penDest = c.bDestruction ? Destruction({}) : NULL;
    CEntity *pen = Shooter({{7, c.fHealth}}, penDest);
    EXPECT_EQ(Property<BOOL>(pen, SHO(51)), c.fHealth <= 0.0f) << c.strName;
    CEntity *penInflictor = c.bByShooter ? Shooter({}) : (CEntity *)Probe();
    const size_t ctDebris = OfClass("Debris").size();
    pen->ReceiveDamage(penInflictor, DMT_PROJECTILE, c.fDamage, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, -1));
    Ticks(2);
    EXPECT_FLOAT_EQ(Health(pen), c.fHealthAfter) << c.strName;
    EXPECT_EQ(Gone(pen), c.bGone) << c.strName;
    // the holder's burst throws the destruction's debris; a plain death throws none
    EXPECT_EQ(OfClass("Debris").size() > ctDebris, c.bDestruction) << c.strName;
  }
}

// A spray at most once per 0.4 s (a hit exactly 0.4 s on falls as the two ticks' times round), of
// power 3 above 50 damage, 2 above 25, else 1, with the destruction's particles; a hit's
// direction is mirrored off the side it lands on, x shrunk to a fifth, and lifted by half the up
// axis; a hit on the shooter's own axis is not mirrored.
TEST_F(ShooterTest, SpraysOfTheDestruction)
{
  CEntity *pen = Shooter({{7, 100000.0f}}, Destruction({{26, (FLOAT)SPT_ELECTRICITY_SPARKS}}));
  CEntity *penPlain = Shooter({{7, 100000.0f}});
  Ticks(8);   // the first spray may come 0.4 s into the game
  struct Hit {
    INDEX ctTicksBefore;
    FLOAT fDamage;
    FLOAT3D vHit, vDir;
    FLOAT fPower;              // 0: no spray
    FLOAT3D vSprayDir;
  } aHits[] = {
      {0, 60.0f, FLOAT3D(1, 1, 0), FLOAT3D(-1, 0, 0), 3.0f, FLOAT3D(-0.92f, 0.5f, 0)},
      {7, 60.0f, FLOAT3D(1, 1, 0), FLOAT3D(-1, 0, 0), 0.0f, FLOAT3D(0, 0, 0)},      // within 0.4 s
      {2, 30.0f, FLOAT3D(0, 1, -1), FLOAT3D(0, 0, 1), 2.0f, FLOAT3D(0, 0.5f, -1)},   // past 0.4 s
      {8, 25.0f, FLOAT3D(0, 3, 0), FLOAT3D(0, -1, 0), 1.0f, FLOAT3D(0, -0.5f, 0)},   // on its axis
  };
  for (const Hit &h : aHits) {
    Ticks(h.ctTicksBefore);
    const size_t ctSprays = OfClass("Blood Spray").size();
    pen->ReceiveDamage(Probe(), DMT_BULLET, h.fDamage, h.vHit, h.vDir);
    penPlain->ReceiveDamage(Probe(), DMT_BULLET, h.fDamage, h.vHit, h.vDir);
    std::vector<CEntity *> apen = OfClass("Blood Spray");
    ASSERT_EQ(apen.size(), ctSprays + (h.fPower > 0.0f ? 1 : 0)) << h.fDamage;
    if (h.fPower == 0.0f) {
      continue;
    }
    CEntity *penSpray = apen.back();
    EXPECT_EQ(penSpray->GetParent(), pen);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, MH2(67)), penSpray);
    EXPECT_EQ(Property<INDEX>(penSpray, BS(1)), (INDEX)SPT_ELECTRICITY_SPARKS);
    EXPECT_FLOAT_EQ(Property<FLOAT>(penSpray, BS(6)), h.fPower);
    const FLOAT3D vDir = Property<FLOAT3D>(penSpray, BS(3));
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_FALSE(std::isnan(vDir(i)));
      EXPECT_NEAR(vDir(i), h.vSprayDir(i), 1e-4f) << h.fDamage << " axis " << i;
    }
  }
}

// A trigger plays the pre-fire animation, fires once by "Type", then plays the post-fire
// animation: darts and fireballs are projectiles of kinds 70 and 71, an iron ball a cannon ball
// at the power + 10 with the size, -none- nothing; all along the shooter's orientation.
TEST_F(ShooterTest, ATriggerFiresOnceByType)
{
  struct Case {
    FireType ft;
    const char *strClass;
    INDEX iKind;
  } aCases[] = {
      {FIT_WOODEN_DART, "Projectile", PT_SHOOTER_WOODEN_DART},
      {FIT_FIREBALL, "Projectile", PT_SHOOTER_FIREBALL},
      {FIT_IRONBALL, "Cannon ball", -1},
      {FIT_NONE, "", -1},
  };
  const CPlacement3D pl(FLOAT3D(3, 1, 2), ANGLE3D(90, 10, 0));
  for (const Case &c : aCases) {
    CEntity *pen = Shooter({{5, (FLOAT)c.ft}, {8, 2.5f}, {9, 30.0f}, {10, ANIM_PRE}, {12, ANIM_POST}}, NULL, NULL, pl);
    m_setSeen.clear();
    See();
    const size_t ctBefore = m_setSeen.size();
    Send(pen, ETrigger());
    // 0.3 s of pre-fire animation: the shot comes in the seventh tick
    std::vector<INDEX> aiShots = ShotsPerTick(6);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), ANIM_PRE);
    for (INDEX i : ShotsPerTick(2)) {
      aiShots.push_back(i);
    }
    std::vector<INDEX> aiExpected(8, 0);
    aiExpected[6] = c.strClass[0] != 0 ? 1 : 0;
    EXPECT_EQ(aiShots, aiExpected) << c.ft;
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), ANIM_POST) << c.ft;
    if (c.strClass[0] == 0) {
      EXPECT_EQ(m_setSeen.size(), ctBefore);
      continue;
    }
    std::vector<CEntity *> apen = OfClass(c.strClass);
    ASSERT_FALSE(apen.empty());
    CEntity *penShot = apen.back();
    if (c.iKind >= 0) {
      EXPECT_EQ(Property<INDEX>(penShot, PRJ(2)), c.iKind);
      EXPECT_EQ((CEntity *)Property<CEntityPointer>(penShot, PRJ(1)), pen);
    } else {
      EXPECT_FLOAT_EQ(Property<FLOAT>(penShot, CB(2)), 40.0f);
      EXPECT_FLOAT_EQ(Property<FLOAT>(penShot, CB(3)), 2.5f);
      EXPECT_EQ((CEntity *)Property<CEntityPointer>(penShot, CB(1)), pen);
    }
    for (CEntity *penOld : apen) {
      penOld->Destroy();
    }
  }
}

// The launch sound is the holder's, with its ranges and volume, on the shooter's own channel, once
// per shot; a trigger during the pre-fire wait starts the shot over; -none- also plays it.
TEST_F(ShooterTest, TheLaunchSoundOfItsSoundHolder)
{
  CEntity *penHolder = Create("SoundHolder");
  Property<CTFileName>(penHolder, SH_SOUND) = CTString("Sounds/Default.wav");
  Property<FLOAT>(penHolder, SH_FALLOFF) = 80.0f;
  Property<FLOAT>(penHolder, SH_HOTSPOT) = 20.0f;
  Property<FLOAT>(penHolder, SH_VOLUME) = 0.5f;
  penHolder->Initialize(EVoid());
  CEntity *pen = Shooter({{5, (FLOAT)FIT_NONE}}, NULL, penHolder);
  CSoundObject &so = Property<CSoundObject>(pen, SHO(21));
  EXPECT_FALSE(so.IsPlaying());
  Send(pen, ETrigger());
  Tick();
  ASSERT_TRUE(so.IsPlaying());
  EXPECT_FLOAT_EQ(so.so_fFalloff, 80.0f);
  EXPECT_FLOAT_EQ(so.so_fHotSpot, 20.0f);
  EXPECT_FLOAT_EQ(so.so_fMaxVolume, 0.5f);
  EXPECT_FLOAT_EQ(so.so_fPitch, 1.0f);
  EXPECT_EQ(so.so_penEntity, pen);
}

// Activated, it fires after the random begin wait and then every "Shooting Period" after each
// shot's animations; a trigger meanwhile does nothing; deactivated, the shot in progress finishes.
TEST_F(ShooterTest, ContinuousFiring)
{
  CEntity *pen = Shooter({{2, 0.5f}, {10, ANIM_PRE}, {12, ANIM_POST}});
  Send(pen, EActivate());
  // at once: 0.3 s to the shot, 0.2 s after it, 0.5 s of period: a shot each second
  std::vector<INDEX> aiShots = ShotsPerTick(60);
  std::vector<INDEX> aiExpected(60, 0);
  for (INDEX i = 6; i < 60; i += 20) {
    aiExpected[i] = 1;
  }
  EXPECT_EQ(aiShots, aiExpected);
  EXPECT_TRUE(Property<BOOL>(pen, SHO(50)));
  Send(pen, ETrigger());
  std::vector<INDEX> aiMore = ShotsPerTick(7);
  EXPECT_EQ(aiMore, std::vector<INDEX>({0, 0, 0, 0, 0, 0, 1})) << "a trigger does not restart the shot";
  // into the next shot's pre-fire wait (0.2 s of post-fire animation, 0.5 s of period), then
  // deactivated: that shot still comes
  Ticks(15);
  See();
  Send(pen, EDeactivate());
  EXPECT_EQ(Sum(ShotsPerTick(10)), 1);
  EXPECT_FALSE(Property<BOOL>(pen, SHO(50)));
  EXPECT_EQ(Sum(ShotsPerTick(60)), 0);

  // a random begin wait of up to 2 s delays the first shot by FRnd() × 2 + 0.05 s
  CEntity *penRandom = Shooter({{2, 5.0f}, {15, 2.0f}});
  m_setSeen.clear();
  See();
  Send(penRandom, EActivate());
  std::vector<INDEX> ai = ShotsPerTick(50);
  const INDEX iFirst = (INDEX)(std::find(ai.begin(), ai.end(), 1) - ai.begin());
  EXPECT_GE(iFirst, 1);
  EXPECT_LE(iFirst, 42);
  EXPECT_EQ(Sum(ai), 1);
}

// With "Shooting Period" 0 and animations of no length each pass still waits a tick: one shot a
// tick, and the session goes on.
TEST_F(ShooterTest, NoPeriodAndNoAnimationsFireOncePerTick)
{
  CEntity *pen = Shooter({{2, 0.0f}});
  Send(pen, EActivate());
  Tick();
  See();
  EXPECT_EQ(ShotsPerTick(10), std::vector<INDEX>(10, 1));
  Send(pen, EDeactivate());
  Ticks(2);
  EXPECT_EQ(Sum(ShotsPerTick(10)), 0);
}

// A burst of 1 s: one flame a tick, each drawing towards the next and the newest towards the
// shooter; at the end the chain lets go of the shooter. A burst of 0 s launches none.
TEST_F(ShooterTest, FlameBursts)
{
  CEntity *pen = Shooter({{5, (FLOAT)FIT_FIRE}}, NULL, NULL, CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  Send(pen, ETrigger());
  std::vector<CEntity *> apenChain;
  for (INDEX i = 0; i < 24; i++) {
    Tick();
    for (CEntity *penFlame : OfClass("Projectile")) {
      if (std::find(apenChain.begin(), apenChain.end(), penFlame) == apenChain.end()) {
        apenChain.push_back(penFlame);
        EXPECT_EQ(Property<INDEX>(penFlame, PRJ(2)), (INDEX)PT_SHOOTER_FLAME);
        EXPECT_LT(penFlame->GetPlacement().pl_vPosition(3), 0.0f) << "launched forward";
        EXPECT_NEAR(penFlame->GetPlacement().pl_vPosition(2), 1.0f, 1e-3f);
        // the twentieth ends the burst in the tick it comes
        if (apenChain.size() < 20) {
          EXPECT_EQ((CEntity *)Property<CEntityPointer>(penFlame, PRJ(4)), pen) << "the newest draws to the shooter";
        }
        if (apenChain.size() > 1) {
          EXPECT_EQ((CEntity *)Property<CEntityPointer>(apenChain[apenChain.size() - 2], PRJ(4)), penFlame);
        }
      }
    }
  }
  EXPECT_EQ(apenChain.size(), 20u);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, SHO(30)), apenChain.back());
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(apenChain.back(), PRJ(4)), nullptr) << "detached at the end";

  CEntity *penShort = Shooter({{5, (FLOAT)FIT_FIRE}, {14, 0.0f}});
  m_setSeen.clear();
  See();
  Send(penShort, ETrigger());
  EXPECT_EQ(Sum(ShotsPerTick(10)), 0);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penShort, SHO(30)), nullptr);
}

// Links of the wrong class are reported and dropped; the shooter works without them.
TEST_F(ShooterTest, WrongLinksAreReportedAndCleared)
{
  CEntity *penWrong = Create("Marker");
  Property<CTString>(penWrong, 0xCA01) = "Wrong";
  penWrong->Initialize(EVoid());
  Console();
  CEntity *pen = Shooter({}, penWrong, penWrong);
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Entity 'Wrong' is not of class SoundHolder!"), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("Entity 'Wrong' is not of class ModelDestruction!"), std::string::npos) << strConsole;
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, SHO(20)), nullptr);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, MH2(60)), nullptr);
  Send(pen, ETrigger());
  Ticks(2);
  EXPECT_EQ(OfClass("Projectile").size(), 1u);
  EXPECT_TRUE(pen->IsTargetable());
}

// A saved game may name an entity of another class as the launch sound or the burst's newest
// flame after the shooter started: the shot plays no sound and the burst begins a chain of its own.
TEST_F(ShooterTest, LinksASavedGameNamesOfAnotherClassAreLeftAlone)
{
  CEntity *penWrong = Create("Marker");
  penWrong->Initialize(EVoid());
  CEntity *pen = Shooter({{5, (FLOAT)FIT_FIRE}, {7, 50.0f}});
  Property<CEntityPointer>(pen, SHO(20)) = penWrong;
  Property<CEntityPointer>(pen, SHO(30)) = penWrong;
  Property<CEntityPointer>(pen, MH2(60)) = penWrong;
  ReadBack(pen);
  Send(pen, ETrigger());
  Ticks(24);
  EXPECT_FALSE(Property<CSoundObject>(pen, SHO(21)).IsPlaying());
  EXPECT_EQ(OfClass("Projectile").size(), 20u);
  CEntity *penLast = Property<CEntityPointer>(pen, SHO(30));
  ASSERT_NE(penLast, nullptr);
  EXPECT_TRUE(IsOfClass(penLast, "Projectile"));
  // a "Destruction" of another class: the hit sprays no particles of its own, and the shooter
  // dies as one without a destruction
  const size_t ctDebris = OfClass("Debris").size();
  pen->ReceiveDamage(Probe(), DMT_PROJECTILE, 60.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, -1));
  const std::vector<CEntity *> apenSprays = OfClass("Blood Spray");
  ASSERT_FALSE(apenSprays.empty());
  EXPECT_EQ(Property<INDEX>(apenSprays.back(), BS(1)), (INDEX)SPT_NONE);
  Ticks(2);
  EXPECT_TRUE(Gone(pen));
  EXPECT_EQ(OfClass("Debris").size(), ctDebris);
}

}  // namespace
