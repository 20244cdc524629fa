// The woman: her record and texts, the kamikaze she carries and when it falls, her shots in the
// air and on the ground, the swoop at a target in the open air, and whose damage counts.

#include "CreatureRig.h"

#include <Engine/Models/ModelObject.h>
#include <Felmor/Monsters/Headman.h>
#include <Felmor/Monsters/Woman.h>

#include <cmath>

using namespace felmortest;

namespace {

const FLOAT3D DROP_OFFSET(0.0f, -0.43f, -0.28f);

class WomanTest : public CreatureTest {
protected:
  // A woman of that flying type, carrying a kamikaze or not.
  CWoman *Woman(INDEX iType, const FLOAT3D &v, BOOL bCarrier = FALSE, FLOAT fDropRange = 40.0f)
  {
    return (CWoman *)Creature("Woman", v, [&](CEnemyBase *pen) {
      CWoman *penWoman = (CWoman *)pen;
      penWoman->m_eftType = (EnemyFlyType)iType;
      penWoman->m_bKamikazeCarrier = bCarrier;
      penWoman->m_fKamikazeDropRange = fDropRange;
    });
  }
  // A living player that stands still in slot 0, whom she sees.
  CEntity *PlayerInSlot(const FLOAT3D &v)
  {
    CEntity *pen = StandingPlayer(v, BODY_MODEL);
    ((CLiveEntity *)pen)->en_fHealth = 100.0f;
    return pen;
  }
  INDEX StackDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  std::vector<CHeadman *> Kamikazes(void)
  {
    std::vector<CHeadman *> apen;
    for (CEntity *pen : Alive("Headman")) {
      apen.push_back((CHeadman *)pen);
    }
    return apen;
  }
  // The one kamikaze dropped: live, not a template, below her where she held him.
  void ExpectDropped(CWoman *pen, const CPlacement3D &plWoman)
  {
    const std::vector<CHeadman *> apen = Kamikazes();
    ASSERT_EQ(apen.size(), 1u);
    EXPECT_EQ(apen[0]->m_htType, HDT_KAMIKAZE);
    EXPECT_FALSE(apen[0]->m_bTemplate);
    EXPECT_TRUE(apen[0]->GetFlags() & ENF_ALIVE);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, plWoman.pl_aOrientation);
    const FLOAT3D vDrop = plWoman.pl_vPosition + m * DROP_OFFSET;
    EXPECT_LT((apen[0]->GetPlacement().pl_vPosition - vDrop).Length(), 0.1f);
    EXPECT_FALSE(pen->m_bKamikazeAttached);
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  }
  // The shot leaves from that offset in her frame: it lies on its line of flight, at most a tick
  // of flight behind it (she may have turned a little in that tick: a tenth of the metre between
  // her two muzzles is allowed).
  void ExpectShotFrom(CWoman *pen, CProjectile *penShot, const FLOAT3D &vOffset)
  {
    const FLOAT3D vFrom = pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * vOffset;
    const FLOATmatrix3D &m = penShot->GetRotationMatrix();
    const FLOAT3D vDirection = -FLOAT3D(m(1, 3), m(2, 3), m(3, 3));
    const FLOAT3D vDelta = penShot->GetPlacement().pl_vPosition - vFrom;
    const FLOAT fAlong = vDelta % vDirection;
    EXPECT_LT((vDelta - vDirection * fAlong).Length(), 0.1f) << "off the line from the muzzle";
    EXPECT_GE(fAlong, -1e-3f);
    EXPECT_LE(fAlong, 5.0f);
  }
};

TEST_F(WomanTest, RecordAndTexts)
{
  ExpectClassRecord({&CWoman_DLLClass, 320, 3, 15, 30,
                     {0x1400000, 0x1400007, 0x1400008, 0x1400009, 0x140000a, 0x140000f, 0x1400016, 1},
                     "Enemy Fly"});
  EXPECT_STREQ(CWoman_DLLClass.dec_strThumbnail, "Thumbnails\\Woman.tbn");
  CWoman *pen = (CWoman *)Create("Woman");
  ExpectPropertyTable(pen, {{0x0A, CEntityProperty::EPT_BOOL, "Kamikaze Carrier", 0},
                            {0x0B, CEntityProperty::EPT_RANGE, "Kamikaze Drop Range", 0},
                            {0x14, CEntityProperty::EPT_BOOL, "", 0}});
  EXPECT_EQ(pen->m_fKamikazeDropRange, 40.0f);
  EXPECT_STREQ((const char *)pen->GetComputerMessageName().FileName(), "Woman");

  const struct {
    BOOL bInAir;
    FLOAT fMass;
    FLOAT3D vEyes;
  } aInfo[] = {{TRUE, 80, FLOAT3D(0, 0, 0)}, {FALSE, 100, FLOAT3D(0, 1.55f, 0)}};
  for (const auto &r : aInfo) {
    pen->m_bInAir = r.bInAir;
    const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
    EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
    EXPECT_EQ(pei->fMass, r.fMass);
    EXPECT_EQ(pei->vSourceCenter, r.vEyes);
  }
  EDeath eDeath;
  eDeath.eLastDamage.dmtType = DMT_CLOSERANGE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", eDeath), "Ann was beaten by a Scythian Harpy");
  eDeath.eLastDamage.dmtType = DMT_PROJECTILE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", eDeath), "A Scythian Harpy got Ann spellbound");
  pen->Destroy();

  CWoman *penStarted = Woman(3, FLOAT3D(0, 0.05f, 0));
  EXPECT_EQ(penStarted->en_fHealth, 100.0f);
  EXPECT_EQ(penStarted->m_iScore, 1000.0f);
  EXPECT_EQ(penStarted->m_fDamageWounded, 20.0f);
  EXPECT_EQ(penStarted->m_fFlyCloseDistance, 12.5f);
  EXPECT_EQ(penStarted->m_fGroundToAirSpeed, penStarted->m_fFlyCloseRunSpeed);
  EXPECT_EQ(penStarted->m_fAirToGroundSpeed, penStarted->m_fFlyCloseRunSpeed);
}

// A carrier lets the kamikaze go when a player she sees comes strictly nearer than the drop
// range: not at exactly 40, just inside it, and once only.
TEST_F(WomanTest, TheKamikazeFallsWhenAPlayerComesNear)
{
  CWoman *pen = Woman(5, FLOAT3D(0, 10, 0), TRUE);
  ASSERT_TRUE(pen->m_bKamikazeAttached);
  ASSERT_NE(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  CEntity *penPlayer = PlayerInSlot(FLOAT3D(0, 10, -40));
  Ticks(3);
  EXPECT_TRUE(pen->m_bKamikazeAttached);
  EXPECT_TRUE(Kamikazes().empty());
  penPlayer->Teleport(At(FLOAT3D(0, 10, -39.9f)), FALSE);
  pen->m_vDesiredPosition = pen->GetPlacement().pl_vPosition;
  const CPlacement3D plWoman = pen->GetPlacement();
  Tick();
  ExpectDropped(pen, plWoman);
  Ticks(5);
  EXPECT_EQ(Kamikazes().size(), 1u);
}

// A player behind a wall, however near, is not seen: she keeps the kamikaze.
TEST_F(WomanTest, AnUnseenPlayerLeavesTheKamikazeOn)
{
  CEntity *penWall = Create("WorldBase");
  penWall->Initialize(EVoid());
  AddBrushBox(penWall, FLOAT3D(-10, 0, -12), FLOAT3D(10, 30, -8), FALSE);
  CWoman *pen = Woman(5, FLOAT3D(0, 10, 0), TRUE);
  CEntity *penPlayer = PlayerInSlot(FLOAT3D(0, 10, -20));
  Ticks(5);
  ASSERT_FALSE(pen->IsVisible(penPlayer));
  EXPECT_TRUE(pen->m_bKamikazeAttached);
  EXPECT_TRUE(Kamikazes().empty());
}

// A carrier with drop range 0 keeps him until she lands, dies or is blown up; the blow-up lets
// him go before her debris flies.
TEST_F(WomanTest, TheKamikazeFallsAtLandingDeathOrBlowUp)
{
  for (INDEX iCase = 0; iCase < 3; iCase++) {
    SCOPED_TRACE(iCase);
    SetSessionWord(35, iCase == 2);
    CWoman *pen = Woman(5, FLOAT3D(0, 10, 0), TRUE, 0.0f);
    PlayerInSlot(FLOAT3D(0, 10, -5));
    Ticks(3);
    ASSERT_TRUE(pen->m_bKamikazeAttached);
    const CPlacement3D plWoman = pen->GetPlacement();
    if (iCase == 0) {
      Call(pen, STATE_CEnemyFly_AirToGround);
      ExpectDropped(pen, plWoman);
    } else {
      CEntity *penKiller = Probe();
      const ULONG ulBefore = penKiller->en_ulID;
      penKiller->InflictDirectDamage(pen, penKiller, DMT_PROJECTILE, iCase == 2 ? 500.0f : 150.0f,
                                     pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
      Ticks(2);
      ASSERT_EQ(Kamikazes().size(), 1u);
      if (iCase == 2) {
        const std::vector<CEntity *> apenDebris = Alive("Debris");
        ASSERT_EQ(apenDebris.size(), 4u);
        EXPECT_GT(Kamikazes()[0]->en_ulID, ulBefore);
        EXPECT_LT(Kamikazes()[0]->en_ulID, apenDebris[0]->en_ulID) << "the kamikaze before the debris";
      }
    }
    Ticks(3);
    EXPECT_EQ(Kamikazes().size(), 1u) << "never twice";
    for (CEntity *penLeft : Alive("Headman")) {
      penLeft->Destroy();
    }
    if (!(pen->GetFlags() & ENF_DELETED)) {
      pen->Destroy();
    }
    for (CEntity *penLeft : Alive("Debris")) {
      penLeft->Destroy();
    }
  }
}

// While she carries, a target within 5 m gets neither swoop nor shot in the air; on the ground
// she still shoots, a kind-15 shot from (0, 1.3, -0.5).
TEST_F(WomanTest, ACarrierNeitherSwoopsNorShootsInTheAir)
{
  CWoman *pen = Woman(5, FLOAT3D(0, 2, 0), TRUE, 0.0f);
  CEntity *penTarget = Target(FLOAT3D(0, 0, -3));
  Tick();
  pen->m_penEnemy = penTarget;
  const INDEX ctStack = StackDepth(pen);
  Call(pen, STATE_CEnemyFly_FlyHit);
  EXPECT_EQ(StackDepth(pen), ctStack);
  Call(pen, STATE_CEnemyFly_FlyFire);
  EXPECT_EQ(StackDepth(pen), ctStack);
  Ticks(30);
  EXPECT_TRUE(Projectiles(PT_WOMAN).empty());

  pen->m_bInAir = FALSE;
  Call(pen, STATE_CEnemyFly_GroundFire);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 13);
  ASSERT_TRUE(TickUntil([&] { return !Projectiles(PT_WOMAN).empty(); }, 10));
  ExpectShotFrom(pen, Projectiles(PT_WOMAN)[0], FLOAT3D(0, 1.3f, -0.5f));
  EXPECT_TRUE(pen->m_bKamikazeAttached);
}

// Within 5 m in the air she swoops on a target that stands in air, and shoots one that stands in
// water, from (0, 0.25, -0.65); farther she only waits a quarter second. A target that stands in
// no content the world has, or that is no mover (a saved game can name one), she shoots.
TEST_F(WomanTest, SwoopOrShotByWhatTheTargetStandsIn)
{
  const INDEX NO_MOVER = -1;
  const struct {
    FLOAT fDistance;
    INDEX iContent;      // 0 air, 1 water, 100000000 none the world has
    INDEX iAnim;         // -1: none started
  } aRows[] = {{4.0f, 0, 0}, {5.0f, 0, 0}, {4.0f, 1, 1}, {5.5f, 0, -1}, {4.0f, 100000000, 1}, {4.0f, NO_MOVER, 1}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.fDistance << " " << r.iContent);
    CWoman *pen = Woman(5, FLOAT3D(0, 1, 0));
    CEntity *penTarget = r.iContent == NO_MOVER ? Probe(At(FLOAT3D(0, 1, -r.fDistance))) : Target(FLOAT3D(0, 1, -r.fDistance));
    Tick();
    pen->m_penEnemy = penTarget;
    pen->StartModelAnim(4, 0);
    if (r.iContent != NO_MOVER) {
      ((CMovableEntity *)penTarget)->en_iDnContent = r.iContent;
    }
    const FLOAT tmNow = Now();
    Call(pen, STATE_CEnemyFly_FlyHit);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), r.iAnim == -1 ? 4 : r.iAnim);
    if (r.iAnim == -1) {
      EXPECT_NEAR(pen->m_fShootTime, tmNow + 0.25f, 1e-4f);
    } else if (r.iAnim == 0) {
      // the lunge at the point above the target, at 1.9 times the close speed
      EXPECT_NEAR(pen->en_vDesiredTranslation.Length(), 1.9f * pen->m_fFlyCloseRunSpeed, 1e-3f);
      EXPECT_LT(pen->en_vDesiredTranslation(3), 0.0f);
    } else {
      ASSERT_TRUE(TickUntil([&] { return !Projectiles(PT_WOMAN).empty(); }, 20));
      ExpectShotFrom(pen, Projectiles(PT_WOMAN)[0], FLOAT3D(0, 0.25f, -0.65f));
    }
    if (r.iContent != NO_MOVER) {
      ((CMovableEntity *)penTarget)->en_iDnContent = 0;
    }
    Ticks(30);
    pen->Destroy();
    penTarget->Destroy();
    for (CEntity *penShot : Alive("Projectile")) {
      penShot->Destroy();
    }
  }
}

// A saved game can start the swoop with her exactly on the point above the target, or the leap
// with her on the target's own position: she swoops nowhere, and leaps straight up.
TEST_F(WomanTest, ASwoopOrLeapFromItsOwnPointGoesNowhereAside)
{
  const struct {
    BOOL bInAir;
    SLONG slState;
    FLOAT3D vTranslation;
  } aRows[] = {{TRUE, STATE_CWoman_FlyOnEnemy, FLOAT3D(0, 0, 0)}, {FALSE, STATE_CEnemyFly_GroundHit, FLOAT3D(0, 2.5f, 0)}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.bInAir);
    CWoman *pen = Woman(5, FLOAT3D(0, 10, 0));
    CEntity *penTarget = Probe(At(FLOAT3D(0, 10, -5)));
    Tick();
    pen->m_bInAir = r.bInAir;
    pen->m_penEnemy = penTarget;
    const FLOAT3D vPoint = r.bInAir ? pen->PlayerDestinationPos() : penTarget->GetPlacement().pl_vPosition;
    pen->Teleport(At(vPoint), FALSE);
    ASSERT_EQ(r.bInAir ? pen->PlayerDestinationPos() : vPoint, pen->GetPlacement().pl_vPosition);
    Call(pen, r.slState);
    EXPECT_EQ(pen->en_vDesiredTranslation, r.vTranslation);
    pen->Destroy();
  }
}

// The swoop and the leap strike the player they meet for 20 of close range; the leap goes up at
// 2.5; a woman still shoots at where a target that is gone stood.
TEST_F(WomanTest, TheSwoopAndTheLeapStrikeForTwenty)
{
  CEntity *penPlayer = PlayerInSlot(FLOAT3D(0, 1, -2.5f));
  const SLONG aslStates[2] = {STATE_CWoman_FlyOnEnemy, STATE_CEnemyFly_GroundHit};
  for (INDEX i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    ((CLiveEntity *)penPlayer)->en_fHealth = 100.0f;
    CWoman *pen = Woman(5, FLOAT3D(0, 1, 0));
    Tick();
    pen->m_bInAir = i == 0;
    pen->m_penEnemy = penPlayer;
    Call(pen, aslStates[i]);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), i == 0 ? 0 : 12);
    if (i == 1) {
      EXPECT_EQ(pen->en_vDesiredTranslation(2), 2.5f);
      EXPECT_LT(pen->en_vDesiredTranslation(3), 0.0f);
    }
    ETouch eTouch;
    eTouch.penOther = penPlayer;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 0, 1), 0.0f);
    pen->HandleEvent(eTouch);
    EXPECT_EQ(((CLiveEntity *)penPlayer)->en_fHealth, 80.0f);
    pen->Destroy();
  }

  CWoman *penShooter = Woman(5, FLOAT3D(10, 1, 0));
  CEntity *penTarget = Target(FLOAT3D(10, 1, -20));
  Tick();
  penShooter->m_penEnemy = penTarget;
  Call(penShooter, STATE_CEnemyFly_FlyFire);
  Tick();
  penTarget->Destroy();
  Ticks(12);
  EXPECT_EQ(Projectiles(PT_WOMAN).size(), 1u);
  for (CProjectile *penShot : Projectiles(PT_WOMAN)) {
    penShot->Destroy();
  }
  penShooter->Destroy();
}

// Damage that a woman inflicts leaves another woman whole.
TEST_F(WomanTest, WomenNeverHurtWomen)
{
  CWoman *pen = Woman(3, FLOAT3D(0, 0.05f, 0));
  CWoman *penOther = Woman(3, FLOAT3D(5, 0.05f, 0));
  Tick();
  penOther->InflictDirectDamage(pen, penOther, DMT_CLOSERANGE, 20.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 100.0f);
  CEntity *penProbe = Probe();
  penProbe->InflictDirectDamage(pen, penProbe, DMT_CLOSERANGE, 20.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 80.0f);
}

// Left to herself in the air she sees a player 20 m off and hurts him with her shots.
TEST_F(WomanTest, AttacksAPlayer)
{
  CEntity *penPlayer = Victim(FLOAT3D(0, 0.1f, -20));
  CWoman *pen = Woman(5, FLOAT3D(0, 3, 0));
  ASSERT_TRUE(HurtWithin(penPlayer, 400));
  EXPECT_EQ(pen->m_penEnemy, penPlayer);
}

}  // namespace
