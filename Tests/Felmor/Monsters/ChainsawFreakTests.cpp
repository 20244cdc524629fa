// The chainsaw freak: its record, numbers that no difficulty changes, its charge that no distance
// ends, the saw that starts two seconds into an attack, the sawing on contact, the swing within
// 4 m, and its deaths.

#include "CreatureRig.h"

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Enemies/EnemyRunInto.h>
#include <Felmor/Monsters/ChainsawFreak.h>

#include <cmath>

using namespace felmortest;

namespace {

class ChainsawFreakTest : public UnwatchedCreatureTest {
protected:
  CChainsawFreak *Freak(const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    CChainsawFreak *pen = (CChainsawFreak *)Creature("ChainsawFreak", v);
    Ticks(3);
    return pen;
  }
};

TEST_F(ChainsawFreakTest, RecordAndTexts)
{
  const CDLLEntityClass &dec = CChainsawFreak_DLLClass;
  ExpectClassRecord({&dec, 342, 8, 11, 18, {}, "Enemy Run Into"});
  EXPECT_STREQ(dec.dec_strName, "ChainsawFreak");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\ChainsawFreak.tbn");
  const struct {
    SLONG slState, slBase;
  } aStates[] = {
      {STATE_CChainsawFreak_Hit, STATE_CEnemyBase_Hit},
      {STATE_CChainsawFreak_AttackEnemy, STATE_CEnemyBase_AttackEnemy},
      {STATE_CChainsawFreak_BeIdle, STATE_CEnemyBase_BeIdle},
      {STATE_CChainsawFreak_PostRunAwayFromEnemy, STATE_CEnemyRunInto_PostRunAwayFromEnemy},
  };
  EXPECT_EQ(STATE_CChainsawFreak_Hit, 0x1560000);
  EXPECT_EQ(STATE_CChainsawFreak_AttackEnemy, 0x156000A);
  EXPECT_EQ(STATE_CChainsawFreak_BeIdle, 0x156000B);
  EXPECT_EQ(STATE_CChainsawFreak_PostRunAwayFromEnemy, 0x156000C);
  for (const auto &r : aStates) {
    for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
      if (dec.dec_aeheHandlers[i].ehe_slState == r.slState) {
        EXPECT_EQ(dec.dec_aeheHandlers[i].ehe_slBaseState, r.slBase) << std::hex << r.slState;
      }
    }
  }

  CChainsawFreak *pen = (CChainsawFreak *)Create("ChainsawFreak");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{1, P::EPT_BOOL, "", 0}, {2, P::EPT_BOOL, "", 0}, {3, P::EPT_ENTITYPTR, "", 0},
                            {4, P::EPT_SOUNDOBJECT, "", 0}, {5, P::EPT_BOOL, "", 0}, {6, P::EPT_INDEX, "", 0},
                            {10, P::EPT_BOOL, "", 0}, {11, P::EPT_FLOAT, "", 0}});
  EXPECT_EQ(pen->m_soRunning.so_penEntity, pen);
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->fMass, 350.0f);
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 2.625f, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1.575f, 0));
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "Chainsaw freak dismembered Sam");
  EXPECT_EQ(pen->GetComputerMessageName(),
            CTString(CTFileName::convertFromWin32("DataMP\\Messages\\Enemies\\ChainsawFreak.txt")));
}

// Health, score, the charge that no distance ends, with its animation within 20 m and a short
// run-on, the same at every enemy speed factor; the saw hangs at attachment 0.
TEST_F(ChainsawFreakTest, Numbers)
{
  for (FLOAT f : {1.0f, 2.0f}) {
    SCOPED_TRACE(f);
    SetSessionFloat(23, f);
    CChainsawFreak *pen = Freak();
    EXPECT_EQ(pen->en_fHealth, 175.0f);
    EXPECT_EQ(pen->m_iScore, 1500.0f);
    EXPECT_EQ(pen->m_fRunIntoStopDistance, 0.0f);
    EXPECT_TRUE(pen->m_bUseChargeAnimation);
    EXPECT_EQ(pen->m_fChargeDistance, 20.0f);
    EXPECT_EQ(pen->m_tmRunAway, 0.15f);
    EXPECT_EQ(pen->m_fAttackFireTime, 0.05f);
    EXPECT_GE(pen->m_fAttackRunSpeed, 13.0f);
    EXPECT_LT(pen->m_fAttackRunSpeed, 15.0f);
    EXPECT_EQ(pen->m_aRunIntoRotateSpeed, pen->m_aAttackRotateSpeed);
    EXPECT_GE(pen->m_iRunAnimation, 0);
    EXPECT_LE(pen->m_iRunAnimation, 2);
    EXPECT_NE(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
    pen->Destroy();
    Tick();
  }
}

// The charge plays one of the three runs beyond 20 m and the charge animation within, and no
// distance ends it: a target 5 m ahead is still charged at.
TEST_F(ChainsawFreakTest, ChargeAnimationAndNoStopDistance)
{
  CChainsawFreak *pen = Freak();
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -40));
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CEnemyBase_Fire);
  Ticks(4);
  ASSERT_GE(pen->m_fMoveSpeed, 13.0f) << "charging";
  const INDEX iRun = pen->en_pmoModelObject->GetAnim();
  EXPECT_EQ(iRun, 5 + pen->m_iRunAnimation);
  const FLOAT3D vAhead = pen->GetPlacement().pl_vPosition + pen->ForwardDirection() * 15.0f;
  penTarget->SetPlacement(At(vAhead));
  Ticks(2);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 11);
  penTarget->SetPlacement(At(pen->GetPlacement().pl_vPosition + pen->ForwardDirection() * 5.0f));
  Ticks(2);
  const SLONG slTop = pen->en_stslStateStack[pen->en_stslStateStack.Count() - 1];
  EXPECT_GE(slTop, STATE_CEnemyRunInto_RunIntoEnemy);
  EXPECT_LT(slTop, STATE_CEnemyRunInto_RunAwayFromEnemy) << "still charging";
  penTarget->Destroy();
}

// The saw runs only once an attack has lasted more than two seconds, and stops when the freak
// goes idle or dies; an attack over sooner never starts it.
TEST_F(ChainsawFreakTest, SawStartsTwoSecondsIntoAnAttack)
{
  CChainsawFreak *pen = Freak();
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -45));
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CEnemyBase_AttackEnemy);
  EXPECT_TRUE(pen->m_bAttacking);
  const FLOAT tmStart = pen->m_tmAttackStart;
  EXPECT_EQ(tmStart, Now());
  INDEX ctTicks = 0;
  while (!pen->m_soRunning.IsPlaying() && ctTicks < 60) {
    Tick();
    ctTicks++;
  }
  EXPECT_GT(Now() - tmStart, 1.99f) << "not before two seconds";
  EXPECT_LE(ctTicks, 41) << "the first move after two seconds";
  EXPECT_TRUE(pen->m_bRunSoundPlaying);
  Call(pen, STATE_CEnemyBase_BeIdle);
  EXPECT_FALSE(pen->m_bAttacking);
  EXPECT_FALSE(pen->m_soRunning.IsPlaying());

  // over within two seconds
  Call(pen, STATE_CEnemyBase_AttackEnemy);
  Ticks(30);
  Call(pen, STATE_CEnemyBase_BeIdle);
  Ticks(30);
  EXPECT_FALSE(pen->m_soRunning.IsPlaying());

  // dying silences it
  pen->m_bAttacking = TRUE;
  pen->ActivateRunningSound();
  EXPECT_TRUE(pen->m_soRunning.IsPlaying());
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, -6);
  EXPECT_EQ(pen->AnimForDeath(), 10);
  EXPECT_FALSE(pen->m_bAttacking);
  EXPECT_FALSE(pen->m_soRunning.IsPlaying());
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, -5);
  EXPECT_EQ(pen->AnimForDeath(), 9);
  FLOAT3D vStretch;
  EXPECT_EQ(pen->WaitForDust(vStretch), 0.72f);
  EXPECT_EQ(vStretch, FLOAT3D(1.5f, 1.5f, 3));
  pen->AnimForDeath();
  pen->en_vCurrentTranslation = FLOAT3D(0, 0, -6);
  pen->AnimForDeath();
  EXPECT_EQ(pen->WaitForDust(vStretch), 0.65f);
  EXPECT_EQ(vStretch, FLOAT3D(1, 1, 2)) << "a smaller cloud at a run";
  penTarget->Destroy();
}

// Sawing on contact: -40 times the cosine of the touch, Chain saw, once per entity within a
// quarter second, the body knocked 5 aside and 5 up; nothing while standing; freaks are not hurt
// by freaks and do not count towards giving up.
TEST_F(ChainsawFreakTest, SawsWhatItRunsInto)
{
  CChainsawFreak *pen = Freak();
  CProbe *penProbe = LivingProbe(FLOAT3D(3, 0, 0));
  pen->m_penEnemy = penProbe;
  auto Saw = [&](CEntity *penTouched, const FLOAT3D &vSpeed) {
    pen->en_vCurrentTranslation = vSpeed;
    pen->LiveEntityTouched(Touch(penTouched, FLOAT3D(0, 0, 1)));
  };
  Saw(penProbe, FLOAT3D(0, 0, 0));
  Tick();
  EXPECT_EQ(penProbe->Count(EVENTCODE_EDamage), 0) << "standing";
  Saw(penProbe, FLOAT3D(0, 0, -10));
  Saw(penProbe, FLOAT3D(0, 0, -10));
  Tick();
  ASSERT_EQ(penProbe->Count(EVENTCODE_EDamage), 1);
  const EDamage *pee = penProbe->Last<EDamage>(EVENTCODE_EDamage);
  EXPECT_EQ(pee->fAmount, 40.0f);
  EXPECT_EQ(pee->dmtType, DMT_CHAINSAW);
  EXPECT_EQ(pen->m_fMassKicked, 0.0f) << "a probe has no entity information";

  CEnemyBase *penDummy = Dummy(FLOAT3D(-3, 0.05f, 0));
  pen->m_fMassKicked = 0.0f;
  Saw(penDummy, FLOAT3D(0, 0, -10));
  const FLOAT3D &vKick = penDummy->en_vCurrentTranslation;
  EXPECT_NEAR(vKick(1), 5.0f, 1e-4f);
  EXPECT_NEAR(vKick(2), 5.0f, 1e-4f);
  EXPECT_NEAR(vKick(3), -10.0f, 1e-4f);
  EXPECT_EQ(pen->m_fMassKicked, 100.0f);

  CChainsawFreak *penOther = Freak(FLOAT3D(10, 0.05f, 0));
  Saw(penOther, FLOAT3D(0, 0, -10));
  EXPECT_EQ(pen->m_fMassKicked, 100.0f);
  Tick();
  EXPECT_EQ(penOther->en_fHealth, 175.0f);
  penDummy->Destroy();
}

// The swing within 4 m: a lunge, three looks 0.1 s apart from 0.4 s on, 20 Chain saw to a target
// that was under 4 m at any of them, kicked 10 along its direction pitched by 30 degrees; at
// exactly 4 m nothing is tried.
TEST_F(ChainsawFreakTest, SwingWithinFour)
{
  const struct {
    const char *strCase;
    FLOAT fDistance;
    bool bStepsAway;   // out of reach after the first look
    bool bHit;
  } aRows[] = {
      {"3.9", 3.9f, false, true},
      {"exactly 4", 4.0f, false, false},
      {"steps away after the first look", 3.9f, true, true},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CChainsawFreak *pen = Freak();
    CProbe *penProbe = LivingProbe(pen->GetPlacement().pl_vPosition + FLOAT3D(0, 0, -r.fDistance));
    pen->m_penEnemy = penProbe;
    Call(pen, STATE_CEnemyBase_Hit);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim() == 8, r.fDistance < 4.0f);
    Ticks(9);
    if (r.bStepsAway) {
      penProbe->SetPlacement(At(FLOAT3D(0, 0, -40)));
    }
    Ticks(4);
    EXPECT_EQ(penProbe->Count(EVENTCODE_EDamage), r.bHit ? 1 : 0);
    if (r.bHit) {
      const EDamage *pee = penProbe->Last<EDamage>(EVENTCODE_EDamage);
      EXPECT_EQ(pee->fAmount, 20.0f);
      EXPECT_EQ(pee->dmtType, DMT_CHAINSAW);
    }
    pen->Destroy();
    penProbe->Destroy();
    Tick();
  }
  // the kick of the swing, on a body of mass 100 right before the freak
  CChainsawFreak *pen = Freak();
  CEnemyBase *penDummy = Dummy(pen->GetPlacement().pl_vPosition + FLOAT3D(0, 0, -3));
  pen->m_penEnemy = penDummy;
  Call(pen, STATE_CEnemyBase_Hit);
  FLOAT3D vKick(0, 0, 0);
  for (INDEX i = 0; i < 13; i++) {
    Tick();
    if (penDummy->en_vCurrentTranslation.Length() > vKick.Length()) {
      vKick = penDummy->en_vCurrentTranslation;
    }
  }
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, ANGLE3D(0, 30, 0));
  const FLOAT3D vExpected = m * FLOAT3D(0, 0, -10);
  // a tick of the body's own braking may have passed
  EXPECT_NEAR(vKick.Length(), 9.0f, 1.5f);
  EXPECT_GT(vKick % vExpected, 0.99f * 10.0f * vKick.Length()) << "along the direction pitched by 30";
  EXPECT_LT(penDummy->en_fHealth, 100.0f);
}

}  // namespace
