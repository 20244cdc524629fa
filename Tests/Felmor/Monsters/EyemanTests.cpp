// The eyeman: its record and texts, its two characters, the lava skin and invisibility, the bite in
// the air and the two punches on the ground, the mumble, the chainsaw rule, and that it never
// shoots.

#include "CreatureRig.h"

#include <Engine/Entities/EntityStats.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/Eyeman.h>

#include <string>

using namespace felmortest;

namespace {

class EyemanTest : public CreatureTest {
protected:
  CEyeman *Eyeman(INDEX iCharacter, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0), INDEX iFlyType = 0,
                  BOOL bInvisible = FALSE, INDEX iEnvironment = 0)
  {
    return (CEyeman *)Creature("Eyeman", v, [&](CEnemyBase *pen) {
      CEyeman *penEyeman = (CEyeman *)pen;
      penEyeman->m_ecCharacter = (EyemanChar)iCharacter;
      penEyeman->m_eftType = (EnemyFlyType)iFlyType;
      penEyeman->m_bInvisible = bInvisible;
      penEyeman->m_eeEnvironment = (EyemanEnv)iEnvironment;
    });
  }
  INDEX StackDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  FLOAT Health(CEntity *pen) { return ((CLiveEntity *)pen)->en_fHealth; }
  // The target moved to that distance straight ahead of the eyeman.
  void PlaceAhead(CEntity *pen, CEntity *penTarget, FLOAT fDistance)
  {
    penTarget->Teleport(At(pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * FLOAT3D(0, 0, -fDistance)),
                        FALSE);
  }
};

TEST_F(EyemanTest, RecordAndTexts)
{
  ExpectClassRecord({&CEyeman_DLLClass, 323, 5, 13, 13, {0x1430000, 0x1430005, 1}, "Enemy Fly"});
  EXPECT_STREQ(CEyeman_DLLClass.dec_strThumbnail, "Thumbnails\\Eyeman.tbn");
  using P = CEntityProperty;
  CEyeman *pen = (CEyeman *)Create("Eyeman");
  ExpectPropertyTable(pen, {{1, P::EPT_ENUM, "Character", 'C'}, {2, P::EPT_BOOL, "Invisible", 'I'},
                            {3, P::EPT_ENUM, "Environment", 'E'}, {4, P::EPT_BOOL, "", 0},
                            {5, P::EPT_SOUNDOBJECT, "", 0}});
  EXPECT_EQ(pen->m_soMumble.so_penEntity, pen);
  const struct {
    INDEX iCharacter;
    BOOL bInvisible;
    const char *strStatistics, *strMessage;
    FLOAT fMass;
  } aRows[] = {
      {0, FALSE, "Eyeman Soldier", "EyemanPurple", 120},
      {1, TRUE, "Eyeman Sergeant Invisible", "EyemanGreen", 140},
      {2, FALSE, "Eyeman", "EyemanGreen", 120},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iCharacter);
    pen->m_ecCharacter = (EyemanChar)r.iCharacter;
    pen->m_bInvisible = r.bInvisible;
    EntityStats es;
    pen->FillEntityStatistics(&es);
    EXPECT_STREQ((const char *)es.es_strName, r.strStatistics);
    EXPECT_STREQ((const char *)pen->GetComputerMessageName().FileName(), r.strMessage);
    EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, r.fMass);
  }
  EDeath eDeath;
  pen->m_bInAir = TRUE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", eDeath), "A Daved bit Ann to death");
  pen->m_bInAir = FALSE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Ann", eDeath), "Ann was beaten up by a Daved");
}

// The two characters, the lava skin that only a soldier wears, and the invisible ones: doubled
// score, a see-through blend, no shadow.
TEST_F(EyemanTest, CharactersAndLooks)
{
  const struct {
    INDEX iCharacter;
    BOOL bInvisible;
    INDEX iEnvironment;
    INDEX iFlyType;
    FLOAT fHealth, fScore, fStretch, tmBreath;
    const char *strTexture;
  } aRows[] = {
      {0, FALSE, 0, 0, 60, 500, 1, 5, "Eyeman4.tex"},
      {0, FALSE, 1, 3, 60, 500, 1, 30, "Eyeman6.tex"},
      {1, FALSE, 1, 3, 90, 1000, 1.3f, 30, "Eyeman5.tex"},
      {0, TRUE, 0, 3, 60, 1000, 1, 30, "Eyeman4.tex"},
      {1, TRUE, 0, 3, 90, 2000, 1.3f, 30, "Eyeman5.tex"},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iCharacter * 100 + r.bInvisible * 10 + r.iEnvironment);
    CEyeman *pen = Eyeman(r.iCharacter, FLOAT3D(0, 0.05f, 0), r.iFlyType, r.bInvisible, r.iEnvironment);
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_fMaxHealth, r.fHealth);
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fStretch, r.fStretch, r.fStretch));
    EXPECT_EQ(pen->en_tmMaxHoldBreath, r.tmBreath);
    const std::string strTexture = (const char *)pen->en_pmoModelObject->mo_toTexture.GetName();
    EXPECT_EQ(strTexture.substr(strTexture.size() - strlen(r.strTexture)), r.strTexture);
    FLOAT3D vLight(0, -1, 0);
    COLOR colLight = 0x80808080, colAmbient = 0x40404040;
    const BOOL bShadow = pen->AdjustShadingParameters(vLight, colLight, colAmbient);
    if (r.bInvisible) {
      EXPECT_EQ(pen->GetModelColor(), 0xFFFFFF25UL);
      EXPECT_FALSE(bShadow);
      EXPECT_EQ(colAmbient, 0xFFFFFF00UL);
    } else {
      EXPECT_NE(pen->GetModelColor(), 0xFFFFFF25UL);
      EXPECT_NE(colAmbient, 0xFFFFFF00UL);
    }
    pen->Destroy();
  }
}

// The bite: 3.5 of close range and a blood burst 0.4 s after the wind-up when the target is still
// under 3 m, also when it left the game meanwhile where it stood; none when it stepped back;
// beyond 3 m only a quarter second's delay.
TEST_F(EyemanTest, TheBiteInTheAir)
{
  const struct {
    FLOAT fStart, fAtBite;   // distances; fAtBite < 0: the target is gone
    bool bBites;
  } aRows[] = {{2.5f, 2.5f, true}, {2.5f, 3.0f, false}, {2.5f, -1.0f, true}, {3.01f, 3.01f, false}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fStart * 100 + r.fAtBite);
    CEyeman *pen = Eyeman(0, FLOAT3D(0, 5, 0), 5);
    const CEntityPointer penTarget = Target(FLOAT3D(0, 5, -10));
    Tick();
    PlaceAhead(pen, penTarget, r.fStart);
    pen->m_penEnemy = penTarget;
    const FLOAT tmNow = Now();
    Call(pen, STATE_CEnemyFly_FlyHit);
    if (r.fStart > 3.0f) {
      EXPECT_NEAR(pen->m_fShootTime, tmNow + 0.25f, 1e-4f);
      EXPECT_NE(pen->en_pmoModelObject->GetAnim(), 5);
    } else {
      EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 5);
      EXPECT_TRUE(pen->m_soSound.IsPlaying()) << "the bite sounds at once";
    }
    Ticks(2);
    if (r.fAtBite < 0.0f) {
      penTarget->Destroy();
    } else {
      PlaceAhead(pen, penTarget, r.fAtBite);
    }
    Ticks(7);
    EXPECT_EQ(Health(penTarget), r.bBites ? 96.5f : 100.0f);
    EXPECT_EQ(Effects(BET_BLOOD_EXPLODE), r.bBites ? 1 : 0);
    pen->Destroy();
    if (!(penTarget->GetFlags() & ENF_DELETED)) {
      penTarget->Destroy();
    }
    for (CEntity *penEffect : Alive("BasicEffect")) {
      penEffect->Destroy();
    }
  }
}

// Two punches of 3.5 on the ground, 0.3 s apart: each lands when the target is under 2 m at that
// moment, the second even when the first missed.
TEST_F(EyemanTest, TwoPunchesOnTheGround)
{
  const struct {
    FLOAT fFirst, fSecond;
    FLOAT fHealth;
  } aRows[] = {{1.5f, 1.5f, 93.0f}, {2.5f, 1.5f, 96.5f}, {1.5f, 2.0f, 96.5f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fFirst * 10 + r.fSecond);
    CEyeman *pen = Eyeman(0);
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -10));
    Tick();
    PlaceAhead(pen, penTarget, 1.5f);
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CEnemyFly_GroundHit);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 3);
    PlaceAhead(pen, penTarget, r.fFirst);
    Ticks(4);   // the first at 0.2 s
    PlaceAhead(pen, penTarget, r.fSecond);
    Ticks(6);   // the second at 0.5 s
    EXPECT_EQ(Health(penTarget), r.fHealth);
    Ticks(10);
    pen->Destroy();
    penTarget->Destroy();
  }
}

// It keeps the mover's empty fire states: it never shoots, in the air or on the ground.
TEST_F(EyemanTest, NeverShoots)
{
  for (BOOL bInAir = FALSE; bInAir <= TRUE; bInAir++) {
    CEyeman *pen = Eyeman(0, FLOAT3D(0, 5, 0), 5);
    pen->m_penEnemy = Target(FLOAT3D(0, 5, -20));
    Tick();
    pen->m_bInAir = bInAir;
    const INDEX ctStack = StackDepth(pen);
    Call(pen, STATE_CEnemyBase_Fire);
    EXPECT_EQ(StackDepth(pen), ctStack) << bInAir;
    Ticks(20);
    EXPECT_TRUE(Alive("Projectile").empty());
    pen->Destroy();
  }
}

// The mumble loops while it walks or runs and stops when it stands or is wounded.
TEST_F(EyemanTest, MumblesWhileItGoes)
{
  CEyeman *pen = Eyeman(0);
  pen->WalkingAnim();
  EXPECT_TRUE(pen->m_bMumbleSoundPlaying);
  EXPECT_TRUE(pen->m_soMumble.IsPlaying());
  EXPECT_EQ(pen->m_soMumble.so_slFlags & SPF_LOOP, (ULONG)SPF_LOOP);
  pen->StandingAnim();
  EXPECT_FALSE(pen->m_bMumbleSoundPlaying);
  EXPECT_FALSE(pen->m_soMumble.IsPlaying());
  pen->RunningAnim();
  EXPECT_TRUE(pen->m_soMumble.IsPlaying());
  pen->AnimForDamage(1.0f);
  EXPECT_FALSE(pen->m_soMumble.IsPlaying());
}

// A sawn eyeman blows up where bodies may blow up; elsewhere it dies whole. Eyemen never hurt
// one another.
TEST_F(EyemanTest, ChainsawKillsAndEyemenSpareEyemen)
{
  for (INDEX iBlowUp = 0; iBlowUp < 2; iBlowUp++) {
    SCOPED_TRACE(iBlowUp);
    SetSessionWord(35, iBlowUp);
    CEyeman *pen = Eyeman(0);
    const CEntityPointer penKept = pen;
    CEntity *penKiller = Probe();
    Ticks(2);
    penKiller->InflictDirectDamage(pen, penKiller, DMT_CHAINSAW, 70.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
    EXPECT_EQ(pen->m_fBlowUpAmount, 0.0f);
    Ticks(3);
    EXPECT_EQ(Alive("Debris").size(), iBlowUp ? 5u : 0u);
    EXPECT_EQ((penKept->GetFlags() & ENF_DELETED) != 0, iBlowUp != 0);
    for (CEntity *penLeft : Alive("Debris")) {
      penLeft->Destroy();
    }
    if (!(penKept->GetFlags() & ENF_DELETED)) {
      penKept->Destroy();
    }
  }
  SetSessionWord(35, 0);

  CEyeman *pen = Eyeman(0);
  CEyeman *penOther = Eyeman(1, FLOAT3D(5, 0.05f, 0));
  Tick();
  penOther->InflictDirectDamage(pen, penOther, DMT_CLOSERANGE, 3.5f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 60.0f);
  CEntity *penProbe = Probe();
  penProbe->InflictDirectDamage(pen, penProbe, DMT_CHAINSAW, 3.5f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 56.5f);
  EXPECT_EQ(pen->m_fBlowUpAmount, 100.0f) << "alive: the threshold stays";
}

// Left to itself an eyeman on foot runs at a player 8 m off and beats him.
TEST_F(EyemanTest, AttacksAPlayer)
{
  CEntity *penPlayer = StandingPlayer(FLOAT3D(0, 0.05f, -8), BODY_MODEL);
  ((CLiveEntity *)penPlayer)->en_fHealth = 100.0f;
  CEyeman *pen = Eyeman(0);
  ASSERT_TRUE(TickUntil([&] { return ((CLiveEntity *)penPlayer)->en_fHealth < 100.0f; }, 400));
  EXPECT_EQ(pen->m_penEnemy, penPlayer);
  EXPECT_FALSE(pen->m_bInAir);
}

}  // namespace
