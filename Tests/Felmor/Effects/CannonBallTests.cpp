// The cannon ball: its launch, the damage of its speed, what makes it explode or roll on, its
// explosions, its bounce sounds and its trail.

#include "ExplosiveTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/CannonBall.h>

#include <cmath>
#include <map>

using namespace felmortest;

namespace {

ULONG CB(INDEX n) { return (506UL << 8) + n; }
const FLOAT SPEED_FOR_375 = 70.0f;   // half of full speed: half of the 750 the ball can inflict

class CannonBallTest : public ExplosiveTest {
protected:
  // A ball at the position, launched along -z by its forward axis, after the tick of its launch
  // test.
  CCannonBall *Ball(const FLOAT3D &vPos, FLOAT fPower, CEntity *penLauncher = NULL, INDEX iType = CBT_IRON,
                    FLOAT fSize = 1.0f, bool bTick = true)
  {
    CCannonBall *pen = Held((CCannonBall *)Create("CannonBall", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    ELaunchCannonBall elc;
    elc.penLauncher = penLauncher;
    elc.cbtType = (CannonBallType)iType;
    elc.fLaunchPower = fPower;
    elc.fSize = fSize;
    ((CEntity *)pen)->Initialize(elc);
    if (bTick) {
      Tick();
    }
    return pen;
  }
  // Exploded: gone (iron), or switched to its editor model (nuke).
  static bool Exploded(CEntity *pen) { return Gone(pen) || pen->GetRenderType() == CEntity::RT_EDITORMODEL; }

  void Touch(CEntity *pen, CEntity *penOther, const FLOAT3D &vNormal = FLOAT3D(0, 1, 0))
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    eTouch.plCollision = FLOATplane3D(vNormal, 0.0f);
    Send(pen, eTouch);
  }
  void Pass(CEntity *pen, CEntity *penOther)
  {
    EPass ePass;
    ePass.penOther = penOther;
    Send(pen, ePass);
  }
  // A touch or a pass at that speed, and the tick after it, when an explosion it causes begins.
  void Meet(CCannonBall *pen, CEntity *penOther, bool bTouch, FLOAT fSpeed)
  {
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -fSpeed);
    bTouch ? Touch(pen, penOther) : Pass(pen, penOther);
    Tick();
    Tick();
  }
};

TEST_F(CannonBallTest, LaunchSetsTheBallUp)
{
  EXPECT_EQ(EVENTCODE_ELaunchCannonBall, 0x1FA0000);
  EXPECT_EQ(EVENTCODE_EForceExplode, 0x1FA0001);
  EXPECT_EQ(STATE_CCannonBall_Bounce, 0x1FA0002);
  const CEntityProperty::PropertyType F = CEntityProperty::EPT_FLOAT, S = CEntityProperty::EPT_SOUNDOBJECT;
  ExpectPropertyTable(Create("CannonBall"),
                      {{1, CEntityProperty::EPT_ENTITYPTR, "", 0}, {2, F, "", 0}, {3, F, "", 0}, {10, F, "", 0},
                       {11, F, "", 0}, {12, CEntityProperty::EPT_INDEX, "", 0}, {13, CEntityProperty::EPT_BOOL, "", 0},
                       {20, S, "", 0}, {21, S, "", 0}, {22, S, "", 0}, {23, S, "", 0}, {24, S, "", 0},
                       {30, CEntityProperty::EPT_ENUM, "", 0}, {40, F, "", 0}, {41, F, "", 0}, {42, F, "", 0}});
  CEntity *penLauncher = Body(BK_TARGET, FLOAT3D(20, 0, 0), 100.0f);
  const struct {
    INDEX iType;
    INDEX iTexture;
  } aCases[] = {{CBT_IRON, 13}, {CBT_NUKE, 11}};
  for (const auto &c : aCases) {
    CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), SPEED_FOR_375, penLauncher, c.iType, 2.0f, false);
    const FLOAT tmLaunch = _pTimer->CurrentTick();
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x60000206UL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x0621AC08UL);
    EXPECT_EQ(pen->en_fHealth, 50000.0f);
    EXPECT_EQ(pen->en_fAcceleration, 0.0f);
    EXPECT_EQ(pen->en_fDeceleration, 5.0f);
    EXPECT_EQ(pen->en_fBounceDampParallel, 0.75f);
    EXPECT_EQ(pen->en_fBounceDampNormal, 0.5f);
    EXPECT_EQ(pen->en_fCollisionSpeedLimit, 40.0f);
    EXPECT_EQ(pen->en_fCollisionDamageFactor, 10.0f);
    EXPECT_EQ(pen->en_pmoModelObject->mo_toTexture.GetData(), pen->GetTextureDataForComponent(CB(c.iTexture)));
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
    EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(0, 0, -SPEED_FOR_375));
    EXPECT_EQ(Property<FLOAT>(pen, CB(42)), tmLaunch + 30.0f);
    // the launch test runs at the next delivery
    Tick();
    const FLOAT tmTest = Property<FLOAT>(pen, CB(11));
    EXPECT_GE(tmTest, tmLaunch);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, CB(10)), tmTest + 0.1f);
    // transparent for 0.05 s after the launch test
    FLOAT3D vLight(0, -1, 0);
    COLOR colLight = 0, colAmbient = 0;
    for (FLOAT fAfter : {0.0f, 0.049f, 0.05f}) {
      _pTimer->SetCurrentTick(tmTest + fAfter);
      _pTimer->SetLerp(0.0f);
      pen->AdjustShadingParameters(vLight, colLight, colAmbient);
      EXPECT_EQ(pen->GetModelColor(), fAfter < 0.05f ? 0x00000000UL : 0xFFFFFFFFUL) << fAfter;
    }
    _pTimer->DisableLerp();
    pen->Destroy();
  }
}

TEST_F(CannonBallTest, DamageGrowsWithSpeedUpTo750)
{
  CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), 1.0f, NULL, CBT_IRON, 1.0f, false);
  const struct {
    FLOAT fSpeed, fDamage;
  } aCases[] = {{0, 0}, {70, 375}, {140, 750}, {280, 750}};
  for (const auto &c : aCases) {
    pen->en_vCurrentTranslation = FLOAT3D(0, c.fSpeed, 0);
    EXPECT_FLOAT_EQ(pen->CalculateDamageToInflict(), c.fDamage) << c.fSpeed;
  }
}

// What the ball meets at 375 damage, or at 40 for the player: whether it explodes, and the
// damage the other takes.
TEST_F(CannonBallTest, ExplodesOrRollsOn)
{
  enum Meeting { TOUCH, PASS };
  const struct {
    const char *strCase;
    Meeting mt;
    BodyKind bk;
    FLOAT fHealth, fArmor, fSpeed;
    bool bMovable, bExplodes;
    INDEX iDamageType;
    FLOAT fDamage;
  } aCases[] = {
    {"moving brush with health", TOUCH, BK_MOVING_BRUSH, 10, 0, SPEED_FOR_375, false, true, DMT_CANNONBALL, 375},
    {"destroyable with health", TOUCH, BK_DESTROYABLE, 10, 0, SPEED_FOR_375, false, true, DMT_CANNONBALL, 375},
    {"moving brush without", TOUCH, BK_MOVING_BRUSH, 0, 0, SPEED_FOR_375, false, false, DMT_CANNONBALL, 0},
    {"a body touched", TOUCH, BK_TARGET, 10, 0, SPEED_FOR_375, true, false, DMT_CANNONBALL, 0},
    {"survivor", PASS, BK_TARGET, 375, 0, SPEED_FOR_375, true, true, DMT_CANNONBALL, 375},
    {"killed", PASS, BK_TARGET, 374, 0, SPEED_FOR_375, true, false, DMT_CANNONBALL, 375},
    {"not movable", PASS, BK_TARGET, 1000, 0, SPEED_FOR_375, false, false, DMT_CANNONBALL, 0},
    {"player with armour", PASS, BK_PLAYER, 10, 20, 40.0f / 750.0f * 140.0f, true, true, DMT_CANNONBALL, 40},
    {"player without", PASS, BK_PLAYER, 10, 0, 40.0f / 750.0f * 140.0f, true, false, DMT_CANNONBALL, 40},
    {"model holder", PASS, BK_MODEL_HOLDER, 1, 0, SPEED_FOR_375, false, true, DMT_CANNONBALL, 375},
    {"twister", PASS, BK_TWISTER, 1000, 0, SPEED_FOR_375, true, false, DMT_CANNONBALL, 0},
  };
  for (const auto &c : aCases) {
    CTestBody *penOther = Body(c.bk, FLOAT3D(30, 0, 0), c.fHealth, c.bMovable);
    penOther->tb_fHealth = c.fHealth;
    penOther->tb_fArmor = c.fArmor;
    CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), c.fSpeed);
    Meet(pen, penOther, c.mt == TOUCH, c.fSpeed);
    EXPECT_EQ(Exploded(pen), c.bExplodes) << c.strCase;
    EXPECT_NEAR(penOther->tb_log.Sum(c.iDamageType), c.fDamage, 0.01f) << c.strCase;
    for (const TakenDamage &td : penOther->tb_log.bl_atd) {
      EXPECT_EQ(td.td_penInflictor, (CEntity *)NULL) << c.strCase << ": no launcher, no inflictor";
    }
    if (!Gone(pen)) {
      pen->Destroy();
    }
  }

  // another ball, and an enemy that asks for it, however much health it has
  CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), SPEED_FOR_375);
  Meet(pen, Create("CannonBall", CPlacement3D(FLOAT3D(30, 0, 0), ANGLE3D(0, 0, 0))), true, SPEED_FOR_375);
  EXPECT_TRUE(Exploded(pen));
  CForcingEnemy *penEnemy = ForcingEnemy(FLOAT3D(30, 0, 0), 1.0f);
  pen = Ball(FLOAT3D(0, 10, 0), SPEED_FOR_375);
  Meet(pen, penEnemy, false, SPEED_FOR_375);
  EXPECT_TRUE(Exploded(pen));
  EXPECT_NEAR(penEnemy->fe_log.Sum(DMT_CANNONBALL), 375.0f, 0.01f);
}

// The launcher passing through its ball is never hit, right after the launch test or later (a
// ball that comes back off a wall rolls through its shooter); anything else passing is hit.
TEST_F(CannonBallTest, LauncherPassesThroughItsBall)
{
  for (INDEX iAfter : {1, 3}) {
    CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(30, 0, 0), 1000.0f);
    CTestBody *penOther = Body(BK_TARGET, FLOAT3D(-30, 0, 0), 1000.0f);
    CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), SPEED_FOR_375, penLauncher);
    Tick();   // the launch test
    Ticks(iAfter - 1);
    Meet(pen, penLauncher, false, SPEED_FOR_375);
    EXPECT_FALSE(Exploded(pen)) << iAfter;
    EXPECT_EQ(penLauncher->tb_log.bl_atd.size(), 0u) << iAfter;
    Meet(pen, penOther, false, SPEED_FOR_375);
    EXPECT_TRUE(Exploded(pen)) << iAfter;
    EXPECT_EQ(penOther->tb_log.bl_atd.size(), 1u) << iAfter;
    if (!Gone(pen)) {
      pen->Destroy();
    }
  }
}

// A ball lying still explodes at its next move; one that does not stop (slowing by 5 m/s each
// second) explodes when its bounce window ends, 10 s for iron and 5 s for the nuke.
TEST_F(CannonBallTest, StopsOrRunsOutOfTime)
{
  CCannonBall *penStill = Ball(FLOAT3D(0, 10, 0), 0.5f);
  Tick();
  EXPECT_TRUE(Exploded(penStill));

  const struct {
    INDEX iType;
    INDEX ctTicks;
  } aCases[] = {{CBT_IRON, 200}, {CBT_NUKE, 100}};
  for (const auto &c : aCases) {
    CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), 60.0f, NULL, c.iType);
    const FLOAT tmStart = _pTimer->CurrentTick();
    INDEX ct = 0;
    while (!Exploded(pen) && ct < 400) {
      Tick();
      ct++;
    }
    EXPECT_NEAR(_pTimer->CurrentTick() - tmStart, c.ctTicks * CTimer::TickQuantum, 0.11f) << c.iType;
    if (!Gone(pen)) {
      EXPECT_TRUE(Property<BOOL>(pen, CB(13))) << "the nuke's chain runs with the bounce over";
    }
    while (!Gone(pen) && ct < 500) {
      Tick();
      ct++;
    }
  }
}

// A ball whose small box does not fit where it lies explodes at the first move more than 0.5 s
// after its launch test; one whose small box fits takes it and flies on.
TEST_F(CannonBallTest, StuckOnItsBigBox)
{
  MakeRoom();
  // a model whose box 1 is wider than the room
  BoxModelSpec bms;
  bms.bms_vSize = FLOAT3D(0.2f, 0.2f, 0.2f);
  bms.bms_ctFrames = 1;
  bms.bms_ctAnimations = 3;
  bms.bms_ctAttachments = 0;
  bms.bms_ctCollisionBoxes = 2;
  CModelData md;
  BuildBoxModel(md, bms);
  md.md_acbCollisionBox[0].SetBox(FLOAT3D(-0.1f, 0, -0.1f), FLOAT3D(0.1f, 0.2f, 0.1f));
  md.md_acbCollisionBox[1].SetBox(FLOAT3D(-20, 0, -20), FLOAT3D(20, 0.2f, 20));
  WriteData("Models/Test/WideBox.mdl", "");
  try {
    md.Save_t(CTString("Models/Test/WideBox.mdl"));
  } catch (char *strError) {
    FAIL() << strError;
  }

  for (bool bWide : {false, true}) {
    CCannonBall *pen = Ball(FLOAT3D(0, 4, 6), 2.0f, NULL, CBT_IRON, 1.0f, false);
    if (bWide) {
      pen->SetModel(CTFileName("Models\\Test\\WideBox.mdl"));
    }
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -2);
    Tick();
    const FLOAT tmTest = Property<FLOAT>(pen, CB(11));
    INDEX ct = 0;
    while (!Exploded(pen) && ct < 40) {
      Tick();
      pen->en_vCurrentTranslation = FLOAT3D(0, 0, -2);
      ct++;
    }
    if (bWide) {
      EXPECT_EQ(pen->GetCollisionBoxIndex(), 0);
      EXPECT_NEAR(_pTimer->CurrentTick() - tmTest, 0.55f, 0.001f);
    } else {
      EXPECT_EQ(pen->GetCollisionBoxIndex(), 1);
      EXPECT_FALSE(Exploded(pen));
      pen->Destroy();
    }
  }
}

// Point-blank into a survivor the ball explodes at the first move at least 0.075 s after the
// launch test; into something the hit kills it flies on.
TEST_F(CannonBallTest, PointBlank)
{
  MakeRoom();
  for (FLOAT fHealth : {1000.0f, 1.0f}) {
    CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(0, 4, 6), 100.0f);
    CTestBody *penVictim = Body(BK_TARGET, FLOAT3D(0, 4, 2), fHealth);
    CCannonBall *pen = Ball(FLOAT3D(0, 4, 4), SPEED_FOR_375, penLauncher, CBT_IRON, 1.0f, false);
    const FLOAT tmForceExplode = Property<FLOAT>(pen, CB(42));
    Tick();
    ASSERT_EQ(penVictim->tb_log.bl_atd.size(), 1u) << fHealth;
    const FLOAT tmTest = Property<FLOAT>(pen, CB(11));
    const bool bSurvives = fHealth > 375.0f;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, CB(42)), bSurvives ? tmTest + 0.075f : tmForceExplode);
    penVictim->Destroy();
    INDEX ct = 0;
    while (!Exploded(pen) && ct < 5) {
      Tick();
      ct++;
    }
    if (bSurvives) {
      EXPECT_TRUE(Exploded(pen));
      EXPECT_NEAR(_pTimer->CurrentTick() - tmTest, 0.1f, 0.001f);
    } else {
      EXPECT_FALSE(Exploded(pen));
      pen->Destroy();
    }
  }
}

// A player's ball: one ESound to the box of 250 and the range sounds of its four blasts, the
// first with light, 25 damage at the centre, also when the player has gone since the launch;
// another launcher's none, and a ball without a launcher inflicts it by none.
TEST_F(CannonBallTest, IronExplosion)
{
  const struct {
    BodyKind bkLauncher;
    bool bLauncher, bGone;
    INDEX ctHits, ctPlayerSounds;
  } aCases[] = {{BK_PLAYER, true, false, 1, 4}, {BK_PLAYER, true, true, 1, 4}, {BK_TARGET, true, false, 0, 0},
                {BK_TARGET, false, false, 0, 0}};
  MakeHall();
  for (const auto &c : aCases) {
    CTestBody *penLauncher = c.bLauncher ? Held(Body(c.bkLauncher, FLOAT3D(100, 10, 0), 100.0f)) : nullptr;
    CProbe *penNear = Hearer(FLOAT3D(0, 10, 90));
    CProbe *penFar = Hearer(FLOAT3D(0, 10, 240));
    CProbe *penOutside = Hearer(FLOAT3D(0, 10, 260));
    CTestBody *penVictim = Body(BK_TARGET, FLOAT3D(0, 9.9f, 0), 1000.0f);
    CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), 20.0f, penLauncher);
    if (c.bGone) {
      penLauncher->Destroy();
    }
    const INDEX ctNoLight = Effects(BET_CANNON_NO_LIGHT), ctLight = Effects(BET_CANNON);
    pen->SendEvent(EForceExplode());
    Tick();
    ASSERT_TRUE(Gone(pen));
    EXPECT_EQ(Effects(BET_CANNON) - ctLight, 1);
    EXPECT_EQ(Effects(BET_CANNON_NO_LIGHT) - ctNoLight, 3);
    EXPECT_EQ(Effects(BET_CANNON_SHOCKWAVE) + Effects(BET_CANNON_EXPLOSION_STAIN), 0) << "no brush near";
    EXPECT_EQ(Sounds(penFar, ST_PROJECTILE_HIT), c.ctHits);
    EXPECT_EQ(Sounds(penOutside, ST_PROJECTILE_HIT), 0);
    EXPECT_EQ(Sounds(penNear, ST_PLAYER), c.ctPlayerSounds);
    EXPECT_EQ(Sounds(penFar, ST_PLAYER), 0);
    ASSERT_EQ(penVictim->tb_log.bl_atd.size(), 4u);
    EXPECT_NEAR(penVictim->tb_log.Sum(DMT_CANNONBALL_EXPLOSION), 25.0f, 0.001f);
    for (const TakenDamage &td : penVictim->tb_log.bl_atd) {
      EXPECT_EQ(td.td_penInflictor, (CEntity *)penLauncher);
    }
    for (CEntity *penFx : EffectsInOrder()) {
      penFx->Destroy();
    }
  }
}

// The nuke: thirteen blasts over 2.03 s, each after its own wait, 1000 at the centre; by a wall its stain with the first
// and shock waves at the first, fifth, ninth and thirteenth only.
TEST_F(CannonBallTest, NukeChain)
{
  MakeRoom();
  CTestBody *penVictim = Body(BK_TARGET, FLOAT3D(0, 1.9f, 6), 5000.0f);
  CCannonBall *pen = Ball(FLOAT3D(0, 2, 6), 5.0f, NULL, CBT_NUKE);
  // held in the air: a ball that falls to the floor blasts from behind it
  pen->SetPhysicsFlags(pen->GetPhysicsFlags() & ~EPF_FOLLOWSGRAVITY);
  pen->SendEvent(EForceExplode());
  // each new effect with the number of blasts inflicted when it appeared
  std::map<ULONG, std::pair<INDEX, size_t>> mapSeen;
  INDEX ct = 0;
  while (!Gone(pen) && ct < 100) {
    Tick();
    ct++;
    for (CEntity *penFx : EffectsInOrder()) {
      if (!mapSeen.count(penFx->en_ulID)) {
        mapSeen[penFx->en_ulID] = {Property<INDEX>(penFx, EFFECT_TYPE), penVictim->tb_log.bl_atd.size()};
      }
    }
  }
  std::vector<size_t> aiShockWaves;
  INDEX ctExplosions = 0, ctStains = 0;
  for (const auto &kv : mapSeen) {
    if (kv.second.first == BET_CANNON_SHOCKWAVE) {
      aiShockWaves.push_back(kv.second.second);
    }
    ctExplosions += kv.second.first == BET_CANNON || kv.second.first == BET_CANNON_NO_LIGHT;
    ctStains += kv.second.first == BET_CANNON_EXPLOSION_STAIN;
  }
  const std::vector<TakenDamage> &atd = penVictim->tb_log.bl_atd;
  ASSERT_EQ(atd.size(), 13u);
  EXPECT_NEAR(penVictim->tb_log.Sum(DMT_CANNONBALL_EXPLOSION), 1000.0f, 0.01f);
  // each blast after its step's wait, rounded up to whole ticks
  const FLOAT atmWaits[12] = {0.15f, 0.2f, 0.15f, 0.15f, 0.2f, 0.18f, 0.25f, 0.15f, 0.25f, 0.125f, 0.1f, 0.125f};
  for (INDEX i = 0; i < 12; i++) {
    const FLOAT tmGap = atd[i + 1].td_tmTick - atd[i].td_tmTick;
    EXPECT_GE(tmGap, atmWaits[i] - 0.001f) << "after blast " << i + 1;
    EXPECT_LT(tmGap, atmWaits[i] + CTimer::TickQuantum - 0.001f) << "after blast " << i + 1;
  }
  EXPECT_EQ(aiShockWaves, std::vector<size_t>({1, 5, 9, 13}));
  EXPECT_EQ(ctStains, 1);
  EXPECT_EQ(ctExplosions, 13);
}

// A ball of another type goes without any blast.
TEST_F(CannonBallTest, UnknownTypeGoesQuietly)
{
  MakeHall();
  CTestBody *penVictim = Body(BK_TARGET, FLOAT3D(0, 9.9f, 0), 1000.0f);
  CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), SPEED_FOR_375, NULL, 2);
  pen->SendEvent(EForceExplode());
  Tick();
  EXPECT_TRUE(Gone(pen));
  EXPECT_TRUE(EffectsInOrder().empty());
  EXPECT_TRUE(penVictim->tb_log.bl_atd.empty());
}

// Loud touches take the five channels in turn, as loud as a sixth of the speed along the normal;
// a grazing touch is silent.
TEST_F(CannonBallTest, BounceSounds)
{
  CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), 3.0f);
  CEntity *penWall = Probe(CPlacement3D(FLOAT3D(30, 0, 0), ANGLE3D(0, 0, 0)));
  CSoundObject *apso[5] = {&pen->m_soBounce0, &pen->m_soBounce1, &pen->m_soBounce2, &pen->m_soBounce3,
                           &pen->m_soBounce4};
  // 3 m/s along -z, 0.59 of it along the normal
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, -3.0f);
  const FLOAT fAlong = 0.59f / 3.0f;
  Touch(pen, penWall, FLOAT3D(0, std::sqrt(1.0f - fAlong * fAlong), -fAlong));
  Tick();
  EXPECT_EQ(Property<INDEX>(pen, CB(12)), 0) << "grazing";
  const INDEX aiChannels[] = {0, 1, 2, 3, 4, 0};
  for (INDEX iChannel : aiChannels) {
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -3.0f - iChannel * 3.0f);
    Touch(pen, penWall, FLOAT3D(0, 0, -1));
    Tick();
    EXPECT_EQ(Property<INDEX>(pen, CB(12)), (iChannel + 1) % 5);
    CSoundObject &so = *apso[iChannel];
    EXPECT_TRUE(so.IsPlaying()) << iChannel;
    EXPECT_EQ(so.so_fFalloff, 70.0f);
    EXPECT_EQ(so.so_fHotSpot, 10.0f);
    EXPECT_NEAR(so.so_fMaxVolume, std::min((3.0f + iChannel * 3.0f) / 6.0f, 1.0f), 0.01f) << iChannel;
  }
  EXPECT_FALSE(Exploded(pen));
  // a damaged save's channel number past the five plays on the first
  pen->m_soBounce0.Stop();
  Property<INDEX>(pen, CB(12)) = 7;
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, -6.0f);
  Touch(pen, penWall, FLOAT3D(0, 0, -1));
  Tick();
  EXPECT_TRUE(pen->m_soBounce0.IsPlaying());
  EXPECT_EQ(Property<INDEX>(pen, CB(12)), 3);
}

// No trail so soon after the launch test, none at 70 or slower, the whole 128 at 140 and faster.
TEST_F(CannonBallTest, TrailBySpeed)
{
  LayOutParticleTextures();
  CCannonBall *pen = Ball(FLOAT3D(0, 10, 0), 3.0f);
  Tick();
  const FLOAT tmTest = Property<FLOAT>(pen, CB(11));
  const struct {
    FLOAT fAfter, fSpeed;
    INDEX ctExpected;   // the particles asked of the drawer, -1 none at all
  } aCases[] = {{0.07f, 200, -1}, {0.2f, 70, 0}, {0.2f, 105, 64}, {0.2f, 140, 128}, {0.2f, 280, 128}};
  for (const auto &c : aCases) {
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -c.fSpeed);
    ParticleRecorder rec;
    ViewAt(rec, tmTest + c.fAfter);
    pen->RenderParticles();
    ParticleRecorder recDirect;
    ViewAt(recDirect, tmTest + c.fAfter);
    if (c.ctExpected >= 0) {
      Particles_BeastBigProjectileTrail(pen, 2.0f, 1.0f, 0.75f, c.ctExpected);
    }
    EXPECT_EQ(Particles(rec).size(), Particles(recDirect).size()) << c.fSpeed;
    EXPECT_EQ(rec.Calls(), recDirect.Calls()) << c.fSpeed;
  }
}

}  // namespace
