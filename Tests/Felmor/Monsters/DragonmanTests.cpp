// The dragonman: its record, the three sizes and their fireballs, which sizes breathe flame and
// how near, the flame stream and its chain of flames, which of its states the enemy base reaches,
// and whose damage counts.

#include "CreatureRig.h"

#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/Dragonman.h>

#include <cmath>

using namespace felmortest;

namespace {

class DragonmanTest : public CreatureTest {
protected:
  CDragonman *Dragonman(INDEX iSize, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0), INDEX iFlyType = 0)
  {
    return (CDragonman *)Creature("Dragonman", v, [&](CEnemyBase *pen) {
      ((CDragonman *)pen)->m_dmtCharacter = (DragonmanType)iSize;
      ((CEnemyFly *)pen)->m_eftType = (EnemyFlyType)iFlyType;
    });
  }
  INDEX StackDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  // In the flame stream: one of its handlers is on the stack.
  bool InBurnEnemy(CEntity *pen)
  {
    CStaticStackArray<SLONG> &asl = ((CRationalEntity *)pen)->en_stslStateStack;
    for (INDEX i = 0; i < asl.Count(); i++) {
      if (asl[i] >= STATE_CDragonman_BurnEnemy && asl[i] <= STATE_CDragonman_BurnEnemy + 6) {
        return true;
      }
    }
    return false;
  }
  // The shot left from that offset in its frame: on its line of flight, at most a tick behind.
  void ExpectShotFrom(CDragonman *pen, CProjectile *penShot, const FLOAT3D &vOffset)
  {
    const FLOAT3D vFrom = pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * vOffset;
    const FLOATmatrix3D &m = penShot->GetRotationMatrix();
    const FLOAT3D vDirection = -FLOAT3D(m(1, 3), m(2, 3), m(3, 3));
    const FLOAT3D vDelta = penShot->GetPlacement().pl_vPosition - vFrom;
    const FLOAT fAlong = vDelta % vDirection;
    EXPECT_LT((vDelta - vDirection * fAlong).Length(), 1e-2f) << "off the line from the muzzle";
    EXPECT_GE(fAlong, -1e-3f);
    EXPECT_LE(fAlong, 5.0f);
  }
};

TEST_F(DragonmanTest, RecordAndStatistics)
{
  ExpectClassRecord({&CDragonman_DLLClass, 321, 5, 12, 39,
                     {0x1410000, 0x1410001, 0x1410008, 0x1410009, 0x141000e, 0x1410015, 0x141001e, 0x141001f, 1},
                     "Enemy Fly"});
  EXPECT_STREQ(CDragonman_DLLClass.dec_strThumbnail, "Thumbnails\\Dragonman.tbn");
  using P = CEntityProperty;
  CDragonman *pen = (CDragonman *)Create("Dragonman");
  ExpectPropertyTable(pen, {{1, P::EPT_ENUM, "Character", 'C'}, {2, P::EPT_FLOAT3D, "", 0},
                            {3, P::EPT_ENTITYPTR, "", 0}, {4, P::EPT_BOOL, "", 0}, {5, P::EPT_FLOAT, "", 0}});
  EXPECT_STREQ(DragonmanType_enum.NameForValue(2), "Monster");
  const char *astrNames[] = {"Dragonman Soldier", "Dragonman Sergeant", "Dragonman Monster", "Dragonman"};
  const FLOAT afMass[] = {200, 400, 800, 200};
  for (INDEX i = 0; i < 4; i++) {
    pen->m_dmtCharacter = (DragonmanType)i;
    EntityStats es;
    pen->FillEntityStatistics(&es);
    EXPECT_STREQ((const char *)es.es_strName, astrNames[i]);
    pen->m_bInAir = FALSE;
    EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, afMass[i]) << i;
    pen->m_bInAir = TRUE;
    EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, afMass[i] / 2) << i;
  }
  EXPECT_STREQ((const char *)pen->GetComputerMessageName(), "");
}

// The three sizes: stretch, health, score and distances, and their two fireballs 0.8 s apart,
// kind 16 for the soldier and the sergeant, 17 for the monster, from the size's offsets. Fire
// replaces the enemy base's: a dragonman in the air fires so too.
TEST_F(DragonmanTest, SizesAndTheirFireballs)
{
  const struct {
    INDEX iSize;
    FLOAT fStretch, fHealth, fScore, fWounded, fClose, fStop, fFlyClose;
    ProjectileType ept;
    FLOAT3D vFirst, vSecond;
  } aRows[] = {
      {0, 1, 150, 1000, 100, 0, 10, 12.5f, PT_DRAGONMAN, FLOAT3D(0.3f, 2.2f, -0.85f), FLOAT3D(-0.3f, 1.7f, -0.85f)},
      {1, 2, 450, 2000, 300, 20, 0, 25, PT_DRAGONMAN, FLOAT3D(0.6f, 4.4f, -1.7f), FLOAT3D(-0.6f, 3.4f, -1.7f)},
      {2, 4, 1350, 10000, 1000, 40, 0, 50, PT_DRAGONMAN_STRONG, FLOAT3D(1.2f, 8.8f, -3.4f), FLOAT3D(-1.2f, 6.8f, -3.4f)},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    CDragonman *pen = Dragonman(r.iSize);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fStretch, r.fStretch, r.fStretch));
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_fMaxHealth, r.fHealth);
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->m_fDamageWounded, r.fWounded);
    EXPECT_EQ(pen->m_fCloseDistance, r.fClose);
    EXPECT_EQ(pen->m_fStopDistance, r.fStop);
    EXPECT_EQ(pen->m_fFlyCloseDistance, r.fFlyClose);
    EXPECT_EQ(pen->m_fAirToGroundSpeed, 2.0f * pen->m_fFlyAttackRunSpeed);

    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -40));
    Tick();
    pen->m_penEnemy = penTarget;
    pen->m_bInAir = TRUE;
    const FLOAT tmStart = Now();
    Call(pen, STATE_CEnemyBase_Fire);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 8);
    std::vector<CProjectile *> apenShots;
    std::vector<FLOAT> atmShots;
    for (INDEX i = 0; i < 40; i++) {
      Tick();
      for (CProjectile *penShot : Projectiles(r.ept)) {
        if (std::find(apenShots.begin(), apenShots.end(), penShot) == apenShots.end()) {
          apenShots.push_back(penShot);
          atmShots.push_back(Now() - tmStart);
          ExpectShotFrom(pen, penShot, apenShots.size() == 1 ? r.vFirst : r.vSecond);
        }
      }
    }
    ASSERT_EQ(apenShots.size(), 2u);
    EXPECT_NEAR(atmShots[1] - atmShots[0], 0.8f, 0.06f);
    EXPECT_TRUE(Projectiles(r.iSize == 2 ? PT_DRAGONMAN : PT_DRAGONMAN_STRONG).empty());
    pen->Destroy();
    penTarget->Destroy();
    for (CEntity *penShot : Alive("Projectile")) {
      penShot->Destroy();
    }
  }
}

// Hit replaces the enemy base's, in the air too: a soldier only delays its next attack by 0.25 s;
// a sergeant breathes flame up to exactly 6 m, a monster up to 20 m.
TEST_F(DragonmanTest, WhoBreathesFlameAndHowNear)
{
  const struct {
    INDEX iSize;
    FLOAT fDistance;
    bool bFlames;
  } aRows[] = {{0, 1, false}, {1, 6, true}, {1, 6.01f, false}, {2, 20, true}, {2, 20.01f, false}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize * 100 + r.fDistance);
    CDragonman *pen = Dragonman(r.iSize);
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -r.fDistance));
    Tick();
    penTarget->Teleport(At(pen->GetPlacement().pl_vPosition + FLOAT3D(0, 0, -r.fDistance)), FALSE);
    ASSERT_EQ(pen->CalcDist(penTarget), r.fDistance);
    pen->m_penEnemy = penTarget;
    pen->m_bInAir = TRUE;
    const FLOAT tmNow = Now();
    Call(pen, STATE_CEnemyBase_Hit);
    EXPECT_EQ(pen->m_bBurning != 0, r.bFlames);
    EXPECT_EQ(!Projectiles(PT_FLAME).empty(), r.bFlames);
    if (!r.bFlames) {
      EXPECT_NEAR(pen->m_fShootTime, tmNow + 0.25f, 1e-4f);
    } else {
      EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 9);
    }
    Ticks(40);
    pen->Destroy();
    penTarget->Destroy();
    for (CEntity *penShot : Alive("Projectile")) {
      penShot->Destroy();
    }
  }
}

// The stream: a flame at its start and one at the first step, then one every 0.1 s, the last at
// the first step at or after 1.29 s; each flame draws towards the next and the newest towards the
// dragonman. At the end the sound stops and the newest flame draws towards nothing. A flying
// sergeant breathes from (0, 0.2, -3.5).
TEST_F(DragonmanTest, TheFlameStreamAndItsChain)
{
  CDragonman *pen = Dragonman(1);
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -5));
  Tick();
  pen->m_penEnemy = penTarget;
  pen->m_bInAir = TRUE;
  const FLOAT tmStart = Now();
  Call(pen, STATE_CDragonman_BurnEnemy);
  EXPECT_EQ(pen->m_soSound.so_slFlags & (SPF_LOOP | SPF_3D), (ULONG)(SPF_LOOP | SPF_3D));
  EXPECT_NEAR((pen->m_vFlameSource - (pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * FLOAT3D(0, 0.2f, -3.5f))).Length(),
              0.0f, 1e-4f);
  std::vector<CEntityPointer> apenFlames;
  std::vector<FLOAT> atmFlames;
  auto Collect = [&] {
    for (CProjectile *penFlame : Projectiles(PT_FLAME)) {
      if (std::find(apenFlames.begin(), apenFlames.end(), penFlame) == apenFlames.end()) {
        apenFlames.push_back(penFlame);
        atmFlames.push_back(Now() - tmStart);
      }
    }
  };
  Collect();
  EXPECT_EQ(apenFlames.size(), 2u) << "at the start and at the first step";
  while (pen->m_bBurning && Now() - tmStart < 3.0f) {
    // the chain as it stands: each flame towards the next, the newest towards the dragonman
    ASSERT_EQ(pen->m_penFlame, apenFlames.back());
    EXPECT_EQ(((CProjectile *)&*apenFlames.back())->m_penParticleSource, pen);
    for (size_t i = 0; i + 1 < apenFlames.size(); i++) {
      if (!(apenFlames[i]->GetFlags() & ENF_DELETED)) {
        EXPECT_EQ(((CProjectile *)&*apenFlames[i])->m_penParticleSource, apenFlames[i + 1]) << i;
      }
    }
    Tick();
    Collect();
  }
  EXPECT_FALSE(pen->m_bBurning);
  EXPECT_TRUE(InBurnEnemy(pen)) << "standing a moment after the stream";
  ASSERT_EQ(apenFlames.size(), 15u);
  EXPECT_NEAR(atmFlames.back(), 1.3f, 0.01f);
  for (size_t i = 2; i < apenFlames.size(); i++) {
    EXPECT_NEAR(atmFlames[i] - atmFlames[i - 1], 0.1f, 0.01f) << i;
  }
  EXPECT_FALSE(pen->m_soSound.IsPlaying());
  EXPECT_TRUE(pen->m_penFlame == NULL);
  if (!(apenFlames.back()->GetFlags() & ENF_DELETED)) {
    EXPECT_TRUE(((CProjectile *)&*apenFlames.back())->m_penParticleSource == NULL);
  }
  ASSERT_TRUE(TickUntil([&] { return !InBurnEnemy(pen); }, 10));
}

// A saved game may name an entity of another class as the stream's newest flame: the next flame
// begins the chain anew, and the stream runs its time.
TEST_F(DragonmanTest, ANewestFlameOfAnotherClassIsLeftAlone)
{
  CDragonman *pen = Dragonman(1);
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -5));
  Tick();
  pen->m_penEnemy = penTarget;
  pen->m_bInAir = TRUE;
  Call(pen, STATE_CDragonman_BurnEnemy);
  CEntity *penWrong = Create("Marker");
  penWrong->Initialize(EVoid());
  pen->m_penFlame = penWrong;
  ReadBack(pen);
  // held, so that a flame gone is not taken for a new one made in its place
  std::vector<CEntityPointer> apenFlames;
  ASSERT_TRUE(TickUntil([&] {
    for (CProjectile *penFlame : Projectiles(PT_FLAME)) {
      if (std::find(apenFlames.begin(), apenFlames.end(), penFlame) == apenFlames.end()) {
        apenFlames.push_back(penFlame);
      }
    }
    return !pen->m_bBurning;
  }, 80));
  EXPECT_EQ(apenFlames.size(), 15u);
  EXPECT_TRUE(pen->m_penFlame == NULL);
}

// A target that leaves the game during the stream has the whole stream burnt at where it stood:
// all 15 flames, then the sound stopped, the chain's end let go, and the state returns.
TEST_F(DragonmanTest, TheStreamBurnsOnAtATargetThatIsGone)
{
  CDragonman *pen = Dragonman(2);
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -10));
  Tick();
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CDragonman_BurnEnemy);
  std::vector<CEntityPointer> apenFlames;
  INDEX ctTicks = 0;
  ASSERT_TRUE(TickUntil([&] {
    if (++ctTicks == 4) {
      penTarget->Destroy();
    }
    for (CProjectile *penFlame : Projectiles(PT_FLAME)) {
      if (std::find(apenFlames.begin(), apenFlames.end(), penFlame) == apenFlames.end()) {
        apenFlames.push_back(penFlame);
      }
    }
    return !pen->m_bBurning;
  }, 80));
  ASSERT_GT(ctTicks, 4);
  EXPECT_EQ(apenFlames.size(), 15u);
  EXPECT_FALSE(pen->m_soSound.IsPlaying());
  EXPECT_TRUE(pen->m_penFlame == NULL);
  ASSERT_TRUE(TickUntil([&] { return !InBurnEnemy(pen); }, 10));
}

// A wound in the air reaches the flying mover's wound, not the dragonman's own: the newest flame
// is kept; and the mover may bring it down.
TEST_F(DragonmanTest, AWoundInTheAirEndsInTheMoversWound)
{
  CDragonman *pen = Dragonman(1, FLOAT3D(0, 10, 0), 5);
  Tick();
  ASSERT_TRUE(pen->m_bInAir);
  CEntity *penFlame = Probe();
  pen->m_penFlame = penFlame;
  EDamage eDamage;
  eDamage.fAmount = 1.0f;
  ((CRationalEntity *)pen)->Call(0, STATE_CEnemyBase_BeWounded, TRUE, eDamage);
  EXPECT_EQ(pen->m_penFlame, penFlame);
  pen->m_penFlame = NULL;
}

// A saved game can put the swoop on a dragonman that hangs exactly on the point above its
// target: it swoops nowhere.
TEST_F(DragonmanTest, ASwoopFromItsOwnPointStandsStill)
{
  CDragonman *pen = Dragonman(1, FLOAT3D(0, 10, 0), 5);
  CEntity *penTarget = Probe(At(FLOAT3D(0, 0.05f, -5)));
  Tick();
  ASSERT_TRUE(pen->m_bInAir);
  pen->m_penEnemy = penTarget;
  pen->Teleport(At(pen->PlayerDestinationPos()), FALSE);
  ASSERT_EQ(pen->PlayerDestinationPos(), pen->GetPlacement().pl_vPosition);
  Call(pen, STATE_CDragonman_FlyOnEnemy);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);   // the air strike
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
}

// Damage a dragonman inflicts leaves another dragonman whole.
TEST_F(DragonmanTest, DragonmenNeverHurtDragonmen)
{
  CDragonman *pen = Dragonman(0);
  CDragonman *penOther = Dragonman(0, FLOAT3D(10, 0.05f, 0));
  Tick();
  penOther->InflictDirectDamage(pen, penOther, DMT_BURNING, 20.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 150.0f);
  CEntity *penProbe = Probe();
  penProbe->InflictDirectDamage(pen, penProbe, DMT_BURNING, 20.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 130.0f);
}

// Left to itself a soldier on the ground sees a player 20 m off and hurts him with its fireballs.
TEST_F(DragonmanTest, AttacksAPlayer)
{
  CEntity *penPlayer = Victim(FLOAT3D(0, 0.1f, -20));
  CDragonman *pen = Dragonman(0);
  ASSERT_TRUE(HurtWithin(penPlayer, 400));
  EXPECT_EQ(pen->m_penEnemy, penPlayer);
}

}  // namespace
