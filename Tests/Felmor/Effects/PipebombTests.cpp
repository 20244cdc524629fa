// The pipebomb: its drop and light, who may pick it up, and its blast when set off or destroyed.

#include "ExplosiveTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Light/LightSource.h>
#include <Felmor/Effects/Pipebomb.h>
#include <Felmor/World/Common/Common.h>

using namespace felmortest;

namespace {

class PipebombTest : public ExplosiveTest {
protected:
  // A pipebomb dropped at the position, after the tick of its drop.
  CPipebomb *Bomb(const FLOAT3D &vPos, FLOAT fSpeed, CEntity *penDropper = NULL, bool bTick = true)
  {
    CPipebomb *pen = Held((CPipebomb *)Create("Pipebomb", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    EDropPipebomb edp;
    edp.penLauncher = penDropper;
    edp.fSpeed = fSpeed;
    pen->Initialize(edp);
    if (bTick) {
      Tick();
    }
    return pen;
  }
  void Touch(CPipebomb *pen, CEntity *penOther)
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
    Send(pen, eTouch);
    Tick();
  }
  static void ExpectLight(CPipebomb *pen)
  {
    const CLightSource *pls = pen->GetLightSource();
    ASSERT_NE(pls, nullptr);
    EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
    EXPECT_EQ(pls->ls_rHotSpot, 0.1f);
    EXPECT_EQ(pls->ls_rFallOff, 1.0f);
    EXPECT_EQ(pls->ls_colColor, 0x3F000000UL);
    EXPECT_EQ(pls->ls_plftLensFlare, &_lftYellowStarRedRingFar);
    EXPECT_EQ(pls->ls_ubPolygonIllumination, 0);
    EXPECT_EQ(pls->ls_paoAnimation, nullptr);
    EXPECT_EQ(pls->ls_penEntity, (CEntity *)pen);
  }
};

TEST_F(PipebombTest, DropSetsItUpWithItsLight)
{
  EXPECT_EQ(EVENTCODE_EDropPipebomb, 0x1F70000);
  EXPECT_EQ(STATE_CPipebomb_ProjectileSlide, 0x1F70001);
  const CEntityProperty::PropertyType E = CEntityProperty::EPT_ENTITYPTR, F = CEntityProperty::EPT_FLOAT;
  ExpectPropertyTable(Create("Pipebomb"), {{1, E, "", 0}, {2, F, "", 0}, {3, F, "", 0},
                                           {4, CEntityProperty::EPT_BOOL, "", 0}, {255, E, "", 0}});
  CPipebomb *pen = Bomb(FLOAT3D(0, 10, 0), 5.0f, NULL, false);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x60000206UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x12C08UL);
  EXPECT_EQ(pen->en_fHealth, 20.0f);
  EXPECT_EQ(pen->en_fBounceDampParallel, 0.7f);
  EXPECT_EQ(pen->en_fBounceDampNormal, 0.7f);
  EXPECT_EQ(pen->en_fCollisionSpeedLimit, 45.0f);
  EXPECT_EQ(pen->en_fCollisionDamageFactor, 10.0f);
  EXPECT_EQ(Property<FLOAT>(pen, 0x120), 0.0f);
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(0, 0, -5));
  const ANGLE3D aRotation = pen->GetDesiredRotation();
  EXPECT_EQ(aRotation(1), 0.0f);
  EXPECT_GE(aRotation(2), 120.0f);
  EXPECT_LE(aRotation(2), 240.0f);
  EXPECT_GE(aRotation(3), -125.0f);
  EXPECT_LE(aRotation(3), 125.0f);
  ExpectLight(pen);
  pen->SetFlags(pen->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(pen->GetLightSource(), nullptr);
  pen->SetFlags(pen->GetFlags() & ~ENF_PREDICTOR);

  // saved and loaded: the light built again
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CPipebomb *penLoaded = (CPipebomb *)Create("Pipebomb");
  penLoaded->Read_t(&strm);
  ExpectLight(penLoaded);
  penLoaded->Destroy();

  // never set off: still there a minute later
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
  Ticks(1200);
  EXPECT_FALSE(Gone(pen));
  EXPECT_TRUE(EffectsInOrder().empty());
}

// Come to rest on the floor, it stops turning in the tick it stands.
TEST_F(PipebombTest, StopsTurningAtRest)
{
  MakeRoom();
  CPipebomb *pen = Bomb(FLOAT3D(0, 1, 0), 0.0f);
  INDEX ct = 0;
  while (pen->en_penReference == NULL && ct++ < 100) {
    ASSERT_NE(pen->GetDesiredRotation(), ANGLE3D(0, 0, 0)) << "still falling, tick " << ct;
    Tick();
  }
  ASSERT_NE(pen->en_penReference, nullptr);
  Tick();
  EXPECT_EQ(pen->GetDesiredRotation(), ANGLE3D(0, 0, 0));
}

// Who may pick it up: not while it moves, not its dropper for half a second unless it hit a brush;
// one grenade offered; a refusal leaves it; a pickup neither hurts, sounds nor shows anything.
TEST_F(PipebombTest, Pickup)
{
  const struct {
    const char *strCase;
    FLOAT fSpeed;
    bool bDropper, bBrushFirst, bTakes;
    INDEX ctWait;
    bool bPickedUp;
  } aCases[] = {
    {"still moving", 0.3f, false, false, true, 0, false},
    {"another at once", 0.0f, false, false, true, 0, true},
    {"the dropper at once", 0.0f, true, false, true, 0, false},
    {"the dropper after a brush", 0.0f, true, true, true, 0, true},
    {"the dropper after 0.5 s", 0.0f, true, false, true, 10, true},
    {"a refusal", 0.0f, false, false, false, 0, false},
  };
  for (const auto &c : aCases) {
    CTestBody *penDropper = Body(BK_TARGET, FLOAT3D(0, 10, 1), 100.0f);
    CTestBody *penOther = Body(BK_TARGET, FLOAT3D(1, 10, 0), 100.0f);
    CTestBody *penToucher = c.bDropper ? penDropper : penOther;
    penToucher->tb_log.bl_bTakeItems = c.bTakes;
    CProbe *penHearer = Hearer(FLOAT3D(0, 10, 5));
    CPipebomb *pen = Bomb(FLOAT3D(0, 10, 0), 0.0f, penDropper);
    if (c.bBrushFirst) {
      Touch(pen, Hearer(FLOAT3D(0, 0, 0)));   // an editor model, met as a brush is
    }
    Ticks(c.ctWait);
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -c.fSpeed);
    Touch(pen, penToucher);
    Tick();
    EXPECT_EQ(Gone(pen), c.bPickedUp) << c.strCase;
    const bool bOffered = c.fSpeed < 0.25f && (!c.bDropper || c.bBrushFirst || c.ctWait > 0);
    ASSERT_EQ(penToucher->tb_log.bl_aItems.size(), bOffered ? 1u : 0u) << c.strCase;
    if (bOffered) {
      EXPECT_EQ(penToucher->tb_log.bl_aItems[0], std::make_pair((INDEX)4, (INDEX)1)) << c.strCase;
    }
    EXPECT_TRUE(penDropper->tb_log.bl_atd.empty() && penOther->tb_log.bl_atd.empty()) << c.strCase;
    EXPECT_EQ(penHearer->Count(EVENTCODE_ESound), 0) << c.strCase;
    EXPECT_TRUE(EffectsInOrder().empty()) << c.strCase;
    if (!Gone(pen)) {
      pen->Destroy();
    }
    Tick();
  }
}

// Set off or destroyed: 100 damage around it by its dropper, also one gone since the drop, one
// ESound for every dropper and for none, the range sound only for a player's, the grenade's
// explosion, and gone.
TEST_F(PipebombTest, BlastWhenSetOffOrDestroyed)
{
  const struct {
    const char *strCase;
    bool bDeath;
    BodyKind bkDropper;
    bool bDropper, bGone;
    INDEX ctPlayerSounds;
  } aCases[] = {
    {"started by a player's", false, BK_PLAYER, true, false, 1},
    {"destroyed, a player's", true, BK_PLAYER, true, false, 1},
    {"started, a player's gone since", false, BK_PLAYER, true, true, 1},
    {"started by another's", false, BK_TARGET, true, false, 0},
    {"started, nobody's", false, BK_TARGET, false, false, 0},
  };
  MakeHall();
  for (const auto &c : aCases) {
    CTestBody *penDropper = c.bDropper ? Held(Body(c.bkDropper, FLOAT3D(0, 10, 60), 100.0f)) : nullptr;
    CTestBody *penVictim = Body(BK_TARGET, FLOAT3D(2, 9.5f, 0), 1000.0f);
    CProbe *penInside = Hearer(FLOAT3D(0, 10, 45));
    CProbe *penOutside = Hearer(FLOAT3D(0, 10, -55));
    CPipebomb *pen = Bomb(FLOAT3D(0, 10, 0), 0.0f, penDropper);
    if (c.bGone) {
      penDropper->Destroy();
    }
    if (c.bDeath) {
      pen->InflictDirectDamage(pen, penDropper, DMT_BULLET, 25.0f, FLOAT3D(0, 10, 0), FLOAT3D(0, -1, 0));
    } else {
      EStart eStart;
      Send(pen, eStart);
    }
    Tick();
    Tick();
    EXPECT_TRUE(Gone(pen)) << c.strCase;
    ASSERT_EQ(penVictim->tb_log.bl_atd.size(), 1u) << c.strCase;
    const TakenDamage &td = penVictim->tb_log.bl_atd[0];
    EXPECT_EQ(td.td_iType, (INDEX)DMT_EXPLOSION);
    EXPECT_NEAR(td.td_fAmount, 100.0f, 0.001f);
    EXPECT_EQ(td.td_penInflictor, (CEntity *)penDropper) << c.strCase;
    EXPECT_EQ(Sounds(penInside, ST_PROJECTILE_HIT), 1) << c.strCase;
    EXPECT_EQ(Sounds(penOutside, ST_PROJECTILE_HIT), 0) << c.strCase;
    EXPECT_EQ(Sounds(penInside, ST_PLAYER), c.ctPlayerSounds) << c.strCase;
    EXPECT_EQ(Effects(BET_GRENADE), 1) << c.strCase;
    EXPECT_EQ(EffectsInOrder().size(), 1u) << c.strCase << ": no brush near";
    for (CEntity *penFx : EffectsInOrder()) {
      penFx->Destroy();
    }
  }
}

// By a wall: the explosion, then on the wall a stain and a shock wave, and the flash 0.02 off it.
TEST_F(PipebombTest, StainShockWaveAndFlashOnANearWall)
{
  MakeRoom();
  CPipebomb *pen = Bomb(FLOAT3D(0, 4, 6), 0.0f);
  Send(pen, EStart());
  Tick();
  Tick();
  EXPECT_TRUE(Gone(pen));
  std::vector<CEntity *> apen = EffectsInOrder();
  ASSERT_EQ(apen.size(), 4u);
  const INDEX aiTypes[] = {BET_GRENADE, BET_EXPLOSIONSTAIN, BET_SHOCKWAVE, BET_GRENADE_PLANE};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(Property<INDEX>(apen[i], EFFECT_TYPE), aiTypes[i]) << i;
  }
  // the nearest wall is z = 8, facing -z
  const FLOAT3D vOnWall = apen[1]->GetPlacement().pl_vPosition;
  EXPECT_NEAR(vOnWall(3), 8.0f, 0.001f);
  EXPECT_EQ(apen[2]->GetPlacement().pl_vPosition, vOnWall);
  const FLOAT3D vFlash = apen[3]->GetPlacement().pl_vPosition;
  EXPECT_NEAR(vFlash(3), 7.98f, 0.0001f);
  EXPECT_NEAR(vFlash(2), vOnWall(2), 0.0001f);
}

}  // namespace
