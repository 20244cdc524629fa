// The werebull: its record and texts, numbers that no difficulty changes, the ram of everything
// alive it runs into (how hard, which way it is thrown, once per entity within a quarter second,
// what another bull does not count), the horns within 5 m, and its deaths.

#include "CreatureRig.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Enemies/EnemyRunInto.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Monsters/Werebull.h>

#include <cmath>

using namespace felmortest;

namespace {

class WerebullTest : public UnwatchedCreatureTest {
protected:
  void TearDown(void) override
  {
    SetSessionWord(7, 1);   // "Normal", as the session starts
    UnwatchedCreatureTest::TearDown();
  }
  CWerebull *Bull(const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    CWerebull *pen = (CWerebull *)Creature("Werebull", v);
    Ticks(3);
    return pen;
  }
};

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fTolerance, const char *strWhat)
{
  EXPECT_NEAR(v(1), vExpected(1), fTolerance) << strWhat;
  EXPECT_NEAR(v(2), vExpected(2), fTolerance) << strWhat;
  EXPECT_NEAR(v(3), vExpected(3), fTolerance) << strWhat;
}

TEST_F(WerebullTest, RecordAndTexts)
{
  const CDLLEntityClass &dec = CWerebull_DLLClass;
  ExpectClassRecord({&dec, 307, 5, 9, 9, {}, "Enemy Run Into"});
  EXPECT_STREQ(dec.dec_strName, "Werebull");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Werebull.tbn");
  EXPECT_EQ(STATE_CWerebull_Hit, 0x1330000);
  EXPECT_EQ(dec.dec_aeheHandlers[0].ehe_slBaseState, STATE_CEnemyBase_Hit);

  CWerebull *pen = (CWerebull *)Create("Werebull");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{1, P::EPT_BOOL, "", 0}, {2, P::EPT_BOOL, "", 0}, {3, P::EPT_ENTITYPTR, "", 0},
                            {4, P::EPT_SOUNDOBJECT, "", 0}, {5, P::EPT_BOOL, "", 0}});
  EXPECT_EQ(pen->m_soRunning.so_penEntity, pen);
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
  EXPECT_EQ(pei->fMass, 500.0f);
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 3, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1.5f, 0));
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "Sirian werebull sent Sam flying");
  EXPECT_EQ(pen->GetComputerMessageName(), CTString(CTFileName::convertFromWin32("Data\\Messages\\Enemies\\Bull.txt")));
  EXPECT_EQ(pen->GetCrushHealth(), 60.0f);
}

// The same bull at every difficulty and enemy speed factor: its health, score and fire times as
// set, its speeds within their ranges, and the charge turning as fast as its attack.
TEST_F(WerebullTest, NumbersAtEveryDifficultyAndSpeed)
{
  const struct {
    INDEX iDifficulty;
    FLOAT fSpeed;
  } aRows[] = {{0, 1.0f}, {1, 2.0f}, {4, 0.5f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iDifficulty);
    SetSessionWord(7, r.iDifficulty);
    SetSessionFloat(23, r.fSpeed);
    CWerebull *pen = Bull();
    EXPECT_EQ(pen->en_fHealth, 250.0f);
    EXPECT_EQ(pen->m_fMaxHealth, 250.0f);
    EXPECT_EQ(pen->m_iScore, 2000.0f);
    EXPECT_EQ(pen->m_fAttackFireTime, 0.05f);
    EXPECT_EQ(pen->m_fCloseFireTime, 1.0f);
    EXPECT_EQ(pen->m_fCloseDistance, 7.0f);
    EXPECT_EQ(pen->m_fAttackDistance, 100.0f);
    EXPECT_EQ(pen->m_fStepHeight, 4.0f);
    EXPECT_GE(pen->m_fAttackRunSpeed, 22.5f);
    EXPECT_LT(pen->m_fAttackRunSpeed, 27.5f);
    EXPECT_GE(pen->m_aAttackRotateSpeed, 100.0f);
    EXPECT_LT(pen->m_aAttackRotateSpeed, 160.0f);
    EXPECT_EQ(pen->m_aRunIntoRotateSpeed, pen->m_aAttackRotateSpeed);
    EXPECT_GE(pen->m_fCloseRunSpeed, 15.0f);
    EXPECT_LT(pen->m_fCloseRunSpeed, 20.0f);
    // the charging mover's own numbers as they come
    EXPECT_EQ(pen->m_tmRunAway, 1.3f);
    EXPECT_EQ(pen->m_fRunIntoStopDistance, 6.75f);
    EXPECT_FALSE(pen->m_bUseChargeAnimation);
    pen->Destroy();
    Tick();
  }
}

// The ram: -40 times the cosine between the bull's speed and the touched face, Close range, from
// the bull towards its target; the body is thrown 15 up
// and 15 to the side it leans to. A bull moving away or standing still rams nothing.
TEST_F(WerebullTest, RamHurtsBySquarenessAndTosses)
{
  const FLOAT fGlance = 0.05f;
  const FLOAT fAcross = std::sqrt(1.0f - fGlance * fGlance);
  const struct {
    const char *strCase;
    FLOAT3D vSpeed, vNormal;
    FLOAT fDamage;           // 0: no ram
    FLOAT3D vKick;
  } aRows[] = {
      {"head-on", FLOAT3D(0, 0, -10), FLOAT3D(0, 0, 1), 40.0f, FLOAT3D(15, 15, -10)},
      {"glancing", FLOAT3D(0, 0, -10), FLOAT3D(fAcross, 0, fGlance), 40.0f * fGlance,
       FLOAT3D(-10 * fAcross - 15, 15, -10 * fGlance)},
      {"moving away", FLOAT3D(0, 0, -10), FLOAT3D(0, 0, -1), 0.0f, FLOAT3D(0, 0, 0)},
      {"standing", FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1), 0.0f, FLOAT3D(0, 0, 0)},
  };
  CWerebull *pen = Bull();
  CEntity *penTarget = Target(FLOAT3D(0, 0, -20));
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    pen->m_penEnemy = penTarget;
    pen->m_fMassKicked = 0.0f;
    // the damage, on a probe
    CProbe *penProbe = LivingProbe(FLOAT3D(3, 0, 0));
    pen->m_penLastRammed = nullptr;
    pen->en_vCurrentTranslation = r.vSpeed;
    pen->LiveEntityTouched(Touch(penProbe, r.vNormal));
    Tick();
    const EDamage *pee = penProbe->Last<EDamage>(EVENTCODE_EDamage);
    if (r.fDamage == 0.0f) {
      EXPECT_EQ(pee, nullptr);
      EXPECT_EQ(pen->m_fMassKicked, 0.0f);
    } else {
      ASSERT_NE(pee, nullptr);
      EXPECT_EQ(penProbe->Count(EVENTCODE_EDamage), 1);
      EXPECT_NEAR(pee->fAmount, r.fDamage, 1e-4f);
      EXPECT_EQ(pee->dmtType, DMT_CLOSERANGE);
      EXPECT_EQ(pee->penInflictor, pen);
      // towards the target
      const FLOAT3D vDelta = penTarget->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
      ExpectNear(pee->vDirection, vDelta / vDelta.Length(), 1e-4f, "direction");
    }
    penProbe->Destroy();
    // the toss, of a body of mass 100 (kicked as given)
    CEnemyBase *penDummy = Dummy(FLOAT3D(3, 0.05f, 0));
    pen->m_penLastRammed = nullptr;
    pen->en_vCurrentTranslation = r.vSpeed;
    penDummy->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
    pen->LiveEntityTouched(Touch(penDummy, r.vNormal));
    ExpectNear(penDummy->en_vCurrentTranslation, r.vKick, 1e-3f, "kick");
    if (r.fDamage != 0.0f) {
      EXPECT_EQ(pen->m_fMassKicked, 100.0f);
    }
    penDummy->Destroy();
    Tick();
  }
}

// One entity is rammed once within a quarter second; another at once. Other bulls are tossed
// but neither count towards giving up nor take the damage.
TEST_F(WerebullTest, RamsEachOnceAQuarterSecondAndBullsDoNotCount)
{
  CWerebull *pen = Bull();
  CProbe *penFirst = LivingProbe(FLOAT3D(3, 0, 0));
  CProbe *penSecond = LivingProbe(FLOAT3D(-3, 0, 0));
  pen->m_penEnemy = penFirst;
  auto Ram = [&](CEntity *penTouched) {
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -10);
    pen->LiveEntityTouched(Touch(penTouched, FLOAT3D(0, 0, 1)));
  };
  Ram(penFirst);
  Ram(penFirst);
  Ticks(4);   // 0.2 s
  Ram(penFirst);
  Ram(penSecond);
  Tick();
  EXPECT_EQ(penFirst->Count(EVENTCODE_EDamage), 1);
  EXPECT_EQ(penSecond->Count(EVENTCODE_EDamage), 1);
  Ticks(6);   // past the quarter second
  Ram(penFirst);
  Tick();
  EXPECT_EQ(penFirst->Count(EVENTCODE_EDamage), 2);

  CWerebull *penOther = Bull(FLOAT3D(10, 0.05f, 0));
  pen->m_fMassKicked = 0.0f;
  penOther->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
  Ram(penOther);
  EXPECT_EQ(pen->m_fMassKicked, 0.0f);
  EXPECT_FALSE(pen->HigherMass());
  EXPECT_GT(penOther->en_vCurrentTranslation(2), 0.0f) << "tossed all the same";
  Tick();
  EXPECT_EQ(penOther->en_fHealth, 250.0f);
  // the limit: more than 500 of other kinds
  pen->m_fMassKicked = 500.0f;
  EXPECT_FALSE(pen->HigherMass());
  pen->m_fMassKicked = 500.5f;
  EXPECT_TRUE(pen->HigherMass());
}

// The horns reach under 5 m: a target there at any of the three looks takes 20 Close range and
// is thrown 10 along the bull's up axis; at exactly 5 m nothing is tried.
TEST_F(WerebullTest, HornsWithinFive)
{
  const struct {
    const char *strCase;
    FLOAT fDistance;
    bool bHit;
  } aRows[] = {
      {"4.9", 4.9f, true},
      {"exactly 5", 5.0f, false},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CWerebull *pen = Bull();
    CProbe *penProbe = LivingProbe(FLOAT3D(0, 0.05f, -r.fDistance));
    pen->m_penEnemy = penProbe;
    const FLOAT tmStart = Now();
    Call(pen, STATE_CEnemyBase_Hit);
    const bool bTried = pen->en_pmoModelObject->GetAnim() == 4;
    EXPECT_EQ(bTried, r.fDistance < 5.0f);
    if (!bTried) {
      EXPECT_NEAR(pen->m_fShootTime, tmStart + 0.5f, 1e-4f);
    }
    Ticks(11);   // past the first look
    EXPECT_EQ(penProbe->Count(EVENTCODE_EDamage), 0) << "not before 0.6 s";
    Ticks(2);   // the blow at 0.6 s, and the attack ends as always
    EXPECT_EQ(penProbe->Count(EVENTCODE_EDamage), r.bHit ? 1 : 0);
    if (r.bHit) {
      const EDamage *pee = penProbe->Last<EDamage>(EVENTCODE_EDamage);
      EXPECT_EQ(pee->fAmount, 20.0f);
      EXPECT_EQ(pee->dmtType, DMT_CLOSERANGE);
      const FLOAT3D vDelta = penProbe->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
      ExpectNear(pee->vDirection, vDelta / vDelta.Length(), 1e-3f, "direction");
    }
    pen->Destroy();
    penProbe->Destroy();
    Tick();
  }
}

// A player gored by the bull flies up along the bull's up axis at 10, scaled by its mass.
TEST_F(WerebullTest, HornsTossAPlayer)
{
  CWerebull *pen = Bull();
  CEntity *penPlayer = JoinPlayer(0, "Sam");
  penPlayer->SetPlacement(At(FLOAT3D(0, 0.05f, -3)));
  const FLOAT fHealth = ((CLiveEntity *)penPlayer)->en_fHealth;
  const EntityInfo *pei = (const EntityInfo *)penPlayer->GetEntityInfo();
  ASSERT_NE(pei, nullptr);
  pen->m_penEnemy = penPlayer;
  Call(pen, STATE_CEnemyBase_Hit);
  FLOAT fUp = 0.0f;
  for (INDEX i = 0; i < 13; i++) {
    Tick();
    const FLOAT3D &v = ((CMovableEntity *)penPlayer)->en_vCurrentTranslation;
    fUp = std::max(fUp, v(2));
  }
  EXPECT_NEAR(fUp, 10.0f * 100.0f / pei->fMass, 2.0f);
  EXPECT_LT(((CLiveEntity *)penPlayer)->en_fHealth, fHealth);
}

// A running bull raises the dust of its hooves: it draws what the running dust draws for it.
TEST_F(WerebullTest, RunningDust)
{
  CWerebull *pen = Bull();
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -60));
  pen->m_penEnemy = penTarget;
  pen->m_fAttackRunSpeed = 10.0f;
  Call(pen, STATE_CEnemyBase_Fire);
  Ticks(20);
  std::vector<std::string> astrDust;
  {
    ParticleRecorder rec;
    Particles_RunningDust(pen);
    astrDust = rec.Calls();
  }
  ASSERT_FALSE(astrDust.empty());
  ParticleRecorder rec;
  pen->RenderParticles();
  EXPECT_EQ(rec.Calls(), astrDust);
  penTarget->Destroy();
}

// Killed at a run it falls over with animation 6, else 5, and its hooves fall silent; another
// bull's damage does not reach it.
TEST_F(WerebullTest, DeathsAndDamageOfBulls)
{
  CWerebull *pen = Bull();
  const struct {
    FLOAT fSpeed;
    INDEX iAnim;
    FLOAT tmDust;
  } aRows[] = {{5.5f, 6, 0.6f}, {5.0f, 5, 0.7f}, {0.0f, 5, 0.7f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fSpeed);
    pen->RunningAnim();
    EXPECT_TRUE(pen->m_bRunSoundPlaying);
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -r.fSpeed);
    EXPECT_EQ(pen->AnimForDeath(), r.iAnim);
    EXPECT_FALSE(pen->m_bRunSoundPlaying);
    EXPECT_FALSE(pen->m_soRunning.IsPlaying());
    FLOAT3D vStretch(0, 0, 0);
    EXPECT_EQ(pen->WaitForDust(vStretch), r.tmDust);
    EXPECT_EQ(vStretch, FLOAT3D(2, 2, 4));
  }
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
  CWerebull *penOther = Bull(FLOAT3D(10, 0.05f, 0));
  pen->InflictDirectDamage(pen, penOther, DMT_CLOSERANGE, 40.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, -1));
  EXPECT_EQ(pen->en_fHealth, 250.0f);
  CProbe *penProbe = Probe();
  pen->InflictDirectDamage(pen, penProbe, DMT_CLOSERANGE, 40.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, -1));
  EXPECT_EQ(pen->en_fHealth, 210.0f);
}

}  // namespace
