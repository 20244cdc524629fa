// The headman: its record, the four variants' numbers, the firecracker's fan, the rocket, the
// lobbed bomb, which shots hurt a headman, the bomb carriers' explosions and the kill texts.

#include "CreatureRig.h"

#include <Engine/Entities/EntityStats.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Monsters/Headman.h>

#include <cmath>
#include <map>
#include <string>

using namespace felmortest;

namespace {

class HeadmanTest : public CreatureTest {
protected:
  CHeadman *Headman(INDEX iType, const FLOAT3D &v = FLOAT3D(0, 0, 0), FLOAT fHeading = 0.0f)
  {
    return (CHeadman *)Creature("Headman", v, [&](CEnemyBase *pen) { ((CHeadman *)pen)->m_htType = (HeadmanType)iType; },
                                fHeading);
  }
  // The type of every basic effect made from now on, counted once each, while ct ticks run.
  std::map<INDEX, INDEX> EffectsWhile(INDEX ct)
  {
    std::map<INDEX, INDEX> mCounts;
    std::vector<CEntityPointer> apenSeen;
    for (INDEX i = 0; i <= ct; i++) {
      for (CEntity *pen : Alive("BasicEffect")) {
        bool bSeen = false;
        for (const CEntityPointer &penSeen : apenSeen) {
          bSeen = bSeen || penSeen == pen;
        }
        if (!bSeen) {
          apenSeen.push_back(pen);
          mCounts[((CBasicEffect *)pen)->m_betType]++;
        }
      }
      if (i < ct) {
        Tick();
      }
    }
    return mCounts;
  }
};

TEST_F(HeadmanTest, Record)
{
  ExpectClassRecord({&CHeadman_DLLClass, 303, 3, 27, 50,
                     {0x12f0000, 0x12f0001, 0x12f0002, 0x12f000f, 0x12f0018, 0x12f0029, 0x12f002e, 1}});
  CEntity *pen = Create("Headman");
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_ENUM, "Type", 'Y'},
                            {5, CEntityProperty::EPT_BOOL, "", 0},
                            {6, CEntityProperty::EPT_BOOL, "", 0}});
  EXPECT_STREQ(CHeadman_DLLClass.dec_strThumbnail, "Thumbnails\\Headman.tbn");
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
  EXPECT_EQ(pei->fMass, 100.0f);
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 1.9f, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1, 0));
}

// Health 19.5 and stretch 1.25 for all; a type outside the four keeps the base's numbers and
// has no texture or attachment.
TEST_F(HeadmanTest, VariantTable)
{
  const struct {
    INDEX iType;
    FLOAT fScore, fAttack, fClose, fStop, fBlowUp;
    const char *strTexture;      // the main texture's file name ends with it
    std::vector<INDEX> aiAttachments;
    const char *strStatistics;
  } aRows[] = {
      {0, 200, 50, 0, 8, 65, "Firecracker.tex", {0, 2}, "Headman Firecracker"},
      {1, 100, 50, 0, 8, 65, "Rocketman.tex", {0, 1}, "Headman Rocketman"},
      {2, 500, 45, 0, 20, 65, "Bomberman.tex", {0}, "Headman Bomberman"},
      {3, 2500, 50, 10, 0, 0, "Kamikaze.tex", {3, 4}, "Headman Kamikaze"},
      {4, -100000, 50, 10, 0, 0, "", {}, "Headman"},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CHeadman *pen = Headman(r.iType);
    EXPECT_EQ(pen->en_fHealth, 19.5f);
    EXPECT_EQ(pen->m_fMaxHealth, 19.5f);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1.25f, 1.25f, 1.25f));
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->m_fAttackDistance, r.fAttack);
    EXPECT_EQ(pen->m_fCloseDistance, r.fClose);
    EXPECT_EQ(pen->m_fStopDistance, r.fStop);
    EXPECT_EQ(pen->m_fBlowUpAmount, r.fBlowUp);
    const std::string strTexture = (const char *)pen->en_pmoModelObject->mo_toTexture.GetName();
    EXPECT_TRUE(strTexture.size() >= strlen(r.strTexture) &&
                strTexture.compare(strTexture.size() - strlen(r.strTexture), std::string::npos, r.strTexture) == 0)
        << strTexture;
    for (INDEX i = 0; i < 5; i++) {
      const bool bExpected = std::find(r.aiAttachments.begin(), r.aiAttachments.end(), i) != r.aiAttachments.end();
      EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(i) != NULL, bExpected) << "attachment " << i;
    }
    EntityStats es;
    pen->FillEntityStatistics(&es);
    EXPECT_STREQ((const char *)es.es_strName, r.strStatistics);
  }
}

// Five firecrackers 0.05 s apart, fanned -16 to 16 degrees from (0, 0.5, 0); none at a target more
// than 45 degrees above, a fan at exactly 45 (the height is compared with distance / 1.41421).
TEST_F(HeadmanTest, FirecrackerFan)
{
  const struct {
    FLOAT3D vTarget;
    INDEX ctShots;
  } aRows[] = {
      {FLOAT3D(0, 0, -20), 5},
      {FLOAT3D(0, 10, -10), 5},
      {FLOAT3D(0, 10, -9.9f), 0},
      {FLOAT3D(0, 10, 0), 0},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.vTarget(3));
    CHeadman *pen = Headman(0);
    CEntity *penTarget = Target(r.vTarget);
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CHeadman_FirecrackerAttack);
    std::vector<CEntityPointer> apenShots;
    std::vector<FLOAT> atmShots;
    for (INDEX i = 0; i < 40; i++) {
      Tick();
      for (CProjectile *penShot : Projectiles(PT_FIRECRACKER)) {
        if (std::find(apenShots.begin(), apenShots.end(), CEntityPointer(penShot)) == apenShots.end()) {
          apenShots.push_back(penShot);
          atmShots.push_back(Now());
          // launched from (0, 0.5, 0): where it stood when the tick began
          EXPECT_LT((penShot->en_plLastPlacement.pl_vPosition - FLOAT3D(0, 0.5f, 0)).Length(), 1e-3f);
        }
      }
    }
    ASSERT_EQ((INDEX)apenShots.size(), r.ctShots);
    for (INDEX i = 0; i < r.ctShots; i++) {
      EXPECT_EQ(((CProjectile *)&*apenShots[i])->m_penLauncher, pen);
      if (i > 0) {
        EXPECT_NEAR(atmShots[i] - atmShots[i - 1], 0.05f, 1e-3f);
        EXPECT_NEAR(apenShots[i]->GetPlacement().pl_aOrientation(1) - apenShots[i - 1]->GetPlacement().pl_aOrientation(1),
                    8.0f, 0.5f);
      }
    }
    if (r.ctShots > 0) {
      EXPECT_NEAR(apenShots[2]->GetPlacement().pl_aOrientation(1), 0.0f, 0.5f);
    }
    for (CEntityPointer &penShot : apenShots) {
      penShot->Destroy();
    }
    pen->Destroy();
    penTarget->Destroy();
  }
}

// One rocket from a metre above its feet, straight at the target.
TEST_F(HeadmanTest, RocketmanFiresOneRocket)
{
  CHeadman *pen = Headman(1);
  pen->m_penEnemy = Target(FLOAT3D(0, 0, -30));
  Call(pen, STATE_CHeadman_RocketmanAttack);
  ASSERT_TRUE(TickUntil([&] { return !Projectiles(PT_ROCKETMAN).empty(); }, 20));
  CProjectile *penRocket = Projectiles(PT_ROCKETMAN)[0];
  EXPECT_EQ(penRocket->m_penLauncher, pen);
  EXPECT_LT((penRocket->en_plLastPlacement.pl_vPosition - FLOAT3D(0, 1, 0)).Length(), 1e-3f);
  Ticks(30);
  EXPECT_LE(Projectiles(PT_ROCKETMAN).size(), 1u);
  EXPECT_TRUE(Projectiles(PT_FIRECRACKER).empty());
}

// Nothing outside its 80 degree cone; else the bomb shown in its hand 0.3 s, then one lobbed at
// 45 degrees with the speed that reaches the target.
TEST_F(HeadmanTest, BombermanLobsABomb)
{
  CHeadman *penBehind = Headman(2, FLOAT3D(-20, 0, 0));
  penBehind->m_penEnemy = Target(FLOAT3D(-20, 0, 20));
  Call(penBehind, STATE_CHeadman_BombermanAttack);
  Ticks(40);
  EXPECT_TRUE(Projectiles(PT_BOMBERMAN).empty());
  penBehind->Destroy();   // it would turn to its target and lob one in time

  CHeadman *pen = Headman(2);
  CEntity *penTarget = Target(FLOAT3D(0, 0, -20));
  pen->m_penEnemy = penTarget;
  FLOAT fSpeed, fHeading;
  pen->CalculateAngularLaunchParams(pen->GetPlacement().pl_vPosition, 0.0f, penTarget->GetPlacement().pl_vPosition,
                                    FLOAT3D(0, 0, 0), 45.0f, fSpeed, fHeading);
  Call(pen, STATE_CHeadman_BombermanAttack);
  FLOAT tmShown = -1.0f;
  ASSERT_TRUE(TickUntil([&] {
    if (tmShown < 0.0f && pen->en_pmoModelObject->GetAttachmentModel(3) != NULL) {
      tmShown = Now();
    }
    return !Projectiles(PT_BOMBERMAN).empty();
  }, 40));
  EXPECT_NEAR(Now() - tmShown, 0.3f, 1e-3f);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(3), nullptr);
  ASSERT_EQ(Projectiles(PT_BOMBERMAN).size(), 1u);
  CProjectile *penBomb = Projectiles(PT_BOMBERMAN)[0];
  EXPECT_EQ(penBomb->m_penLauncher, pen);
  EXPECT_NEAR(penBomb->m_fLaunchSpeed, fSpeed, 1e-3f);
  EXPECT_LT((penBomb->en_plLastPlacement.pl_vPosition - FLOAT3D(0, 1.5f, 0)).Length(), 1e-3f);
  EXPECT_NEAR(penBomb->en_plLastPlacement.pl_aOrientation(2), 45.0f, 1e-2f);
  EXPECT_GT(fSpeed, 5.0f);
}

// A target a saved game can name that has no entity information: the bomb and the rocket go at
// its own position.
TEST_F(HeadmanTest, ShotsAtATargetWithoutInfoGoAtItsPosition)
{
  CProbe *penTarget = Probe(At(FLOAT3D(0, 0.1f, -20)));
  ASSERT_EQ(penTarget->GetEntityInfo(), nullptr);
  CHeadman *pen = Headman(2);
  Ticks(2);
  pen->m_penEnemy = penTarget;
  pen->ThrowBomb();
  ASSERT_EQ(Projectiles(PT_BOMBERMAN).size(), 1u);
  CProjectile *penBomb = Projectiles(PT_BOMBERMAN)[0];
  EXPECT_TRUE(std::isfinite(penBomb->m_fLaunchSpeed) && penBomb->m_fLaunchSpeed > 0.0f) << penBomb->m_fLaunchSpeed;
  EXPECT_GT(HeadingCosineTowards(penBomb, penTarget), 0.999f);
  penBomb->Destroy();
  pen->ShootProjectile(PT_ROCKETMAN, FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0));
  ASSERT_EQ(Projectiles(PT_ROCKETMAN).size(), 1u);
  CProjectile *penRocket = Projectiles(PT_ROCKETMAN)[0];
  const FLOAT3D vAhead = -FLOAT3D(penRocket->GetRotationMatrix()(1, 3), penRocket->GetRotationMatrix()(2, 3),
                                  penRocket->GetRotationMatrix()(3, 3));
  FLOAT3D vToProbe = penTarget->GetPlacement().pl_vPosition - penRocket->GetPlacement().pl_vPosition;
  EXPECT_GT(vAhead % vToProbe.SafeNormalize(), 0.9999f);
}

// Shots of firecrackers and rockets never hurt a headman; the bomb carriers' blasts do.
TEST_F(HeadmanTest, WhoseDamageCounts)
{
  const struct {
    INDEX iInflictorType;
    DamageType dmt;
    bool bHurts;
  } aRows[] = {{0, DMT_PROJECTILE, false}, {1, DMT_EXPLOSION, false}, {2, DMT_EXPLOSION, true}, {3, DMT_EXPLOSION, true}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iInflictorType);
    CHeadman *pen = Headman(0);
    CHeadman *penInflictor = (CHeadman *)Create("Headman", At(FLOAT3D(5, 0, 0)));
    penInflictor->m_htType = (HeadmanType)r.iInflictorType;
    penInflictor->InflictDirectDamage(pen, penInflictor, r.dmt, 5.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
    EXPECT_EQ(pen->en_fHealth < 19.5f, r.bHurts);
    pen->Destroy();
    penInflictor->Destroy();
  }
}

// A bomberman killed outright explodes once his fall is over: a blast of 15 that hurts the
// headman beside him, and one bomb, debris and smoke. One blown up explodes once too.
TEST_F(HeadmanTest, BombermanExplodesOnce)
{
  for (INDEX iBlowUp = 0; iBlowUp < 2; iBlowUp++) {
    SCOPED_TRACE(iBlowUp);
    SetSessionWord(35, iBlowUp);
    const CEntityPointer pen = Headman(2, FLOAT3D(0, 0, 0));
    CHeadman *penBeside = Headman(1, FLOAT3D(1.5f, 0, 0));
    CEntity *penKiller = Probe();
    Ticks(2);
    penKiller->InflictDirectDamage(pen, penKiller, DMT_BULLET, iBlowUp ? 200.0f : 20.0f, FLOAT3D(0, 1, 0),
                                   FLOAT3D(0, 0, 1));
    std::map<INDEX, INDEX> mEffects = EffectsWhile(100);
    EXPECT_EQ(mEffects[BET_BOMB], 1);
    EXPECT_EQ(mEffects[BET_EXPLOSION_DEBRIS], 1);
    EXPECT_EQ(mEffects[BET_EXPLOSION_SMOKE], 1);
    EXPECT_LT(penBeside->en_fHealth, 19.5f);
    EXPECT_EQ(Alive("Debris").empty(), iBlowUp == 0);
    penBeside->Destroy();
    for (CEntity *penLeft : Alive("BasicEffect")) {
      penLeft->Destroy();
    }
  }
}

// A kamikaze runs at his target and goes off within 2.5 of it, with no blow-up allowed: a blast
// of 30 on the player, one bomb; he never fires.
TEST_F(HeadmanTest, KamikazeGoesOff)
{
  CEntity *penPlayer = Victim(FLOAT3D(0, 0.1f, -15));
  CHeadman *pen = Headman(3, FLOAT3D(0, 0.1f, 0));
  const CEntityPointer penKept = pen;
  Tick();
  ETrigger eTrigger;
  eTrigger.penCaused = penPlayer;
  Send(pen, eTrigger);
  const FLOAT fHealth = ((CLiveEntity *)penPlayer)->en_fHealth;
  std::map<INDEX, INDEX> mEffects;
  FLOAT fDistance = 0.0f;
  ASSERT_TRUE(TickUntil([&] {
    fDistance = pen->CalcDist(penPlayer);
    return pen->en_fHealth <= 0.0f;
  }, 100));
  EXPECT_LT(fDistance, 2.5f);
  // its own blast adds to the -10000 it set
  EXPECT_LE(pen->en_fHealth, -10000.0f);
  Ticks(3);
  EXPECT_TRUE(penKept->GetFlags() & ENF_DELETED);
  EXPECT_EQ(Effects(BET_BOMB), 1);
  EXPECT_LT(((CLiveEntity *)penPlayer)->en_fHealth, fHealth);
  EXPECT_TRUE(Alive("Projectile").empty());
}

// A sawn headman drops its blow-up threshold, so a saw's small push blows it up where bodies
// may blow up; elsewhere it dies whole.
TEST_F(HeadmanTest, ChainsawKillBlowsUp)
{
  for (INDEX iBlowUp = 0; iBlowUp < 2; iBlowUp++) {
    SCOPED_TRACE(iBlowUp);
    SetSessionWord(35, iBlowUp);
    CHeadman *pen = Headman(0);
    const CEntityPointer penKept = pen;
    CEntity *penKiller = Probe();
    Ticks(2);
    penKiller->InflictDirectDamage(pen, penKiller, DMT_CHAINSAW, 30.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
    EXPECT_EQ(pen->m_fBlowUpAmount, 0.0f);
    Ticks(3);
    EXPECT_EQ(Alive("Debris").size(), iBlowUp ? 4u : 0u);
    EXPECT_EQ((penKept->GetFlags() & ENF_DELETED) != 0, iBlowUp != 0);
  }
}

TEST_F(HeadmanTest, KillTexts)
{
  const struct {
    INDEX iType;
    DamageType dmt;
    const char *strText;
  } aRows[] = {
      {2, DMT_EXPLOSION, "Ann was bombed by a Bomberman"}, {3, DMT_EXPLOSION, "Ann fell victim of a Kamikaze"},
      {0, DMT_EXPLOSION, "Ann fell victim of a Kamikaze"}, {0, DMT_PROJECTILE, "A Firecracker tickled Ann to death"},
      {1, DMT_PROJECTILE, "A Rocketeer tickled Ann to death"}, {2, DMT_PROJECTILE, ""}, {3, DMT_CLOSERANGE, ""},
  };
  for (const auto &r : aRows) {
    CHeadman *pen = (CHeadman *)Create("Headman");
    pen->m_htType = (HeadmanType)r.iType;
    EDeath eDeath;
    eDeath.eLastDamage.dmtType = r.dmt;
    EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", eDeath), r.strText) << r.iType;
    pen->Destroy();
  }
}

// A target that leaves the game while an attack winds up still draws the whole attack: the fan,
// the rocket and the bomb fly at where it stood, and the attack ends as it would.
TEST_F(HeadmanTest, TheAttackGoesOnAtATargetThatIsGone)
{
  const ProjectileType aeptShot[3] = {PT_FIRECRACKER, PT_ROCKETMAN, PT_BOMBERMAN};
  const size_t actShots[3] = {5, 1, 1};
  for (INDEX iType = 0; iType < 3; iType++) {
    SCOPED_TRACE(iType);
    CHeadman *pen = Headman(iType);
    CEntity *penTarget = Target(FLOAT3D(0, 0, -20));
    pen->m_penEnemy = penTarget;
    const INDEX ctStack = ((CRationalEntity *)pen)->en_stslStateStack.Count();
    Call(pen, STATE_CHeadman_Fire);
    Tick();
    penTarget->Destroy();
    std::vector<CEntityPointer> apenShots;
    for (INDEX i = 0; i < 60; i++) {
      Tick();
      for (CProjectile *penShot : Projectiles(aeptShot[iType])) {
        if (std::find(apenShots.begin(), apenShots.end(), CEntityPointer(penShot)) == apenShots.end()) {
          apenShots.push_back(penShot);
        }
      }
    }
    EXPECT_EQ(apenShots.size(), actShots[iType]);
    EXPECT_EQ(((CRationalEntity *)pen)->en_stslStateStack.Count(), ctStack);
    for (CEntity *penShot : Alive("Projectile")) {
      penShot->Destroy();
    }
    pen->Destroy();
  }
}

// The kamikaze calls no attack at all.
TEST_F(HeadmanTest, KamikazeNeverFires)
{
  CHeadman *pen = Headman(3);
  pen->m_penEnemy = Target(FLOAT3D(0, 0, -20));
  Call(pen, STATE_CHeadman_Fire);
  Ticks(40);
  EXPECT_TRUE(Alive("Projectile").empty());
}

}  // namespace
