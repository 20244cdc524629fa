// The boneman: its record and numbers, the two bones, the choice between fists, leap and neither,
// the punches and who they reach, falling apart into four bones, and its kill texts.

#include "CreatureRig.h"

#include <Engine/Models/ModelData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Debris.h>
#include <Felmor/Monsters/Boneman.h>

#include <algorithm>
#include <cmath>

using namespace felmortest;

namespace {

class BonemanTest : public CreatureTest {
protected:
  CBoneman *Boneman(const FLOAT3D &v = FLOAT3D(0, 0, 0), FLOAT fHeading = 0.0f)
  {
    return (CBoneman *)Creature("Boneman", v, nullptr, fHeading);
  }
  // The state on the top of the stack.
  SLONG Top(CEntity *pen)
  {
    CRationalEntity *penRational = (CRationalEntity *)pen;
    return penRational->en_stslStateStack[penRational->en_stslStateStack.Count() - 1];
  }
};

TEST_F(BonemanTest, RecordAndNumbers)
{
  ExpectClassRecord({&CBoneman_DLLClass, 305, 4, 15, 23, {0x1310000, 0x1310007, 0x1310008, 0x131000d, 1}});
  CBoneman *pen = Boneman();
  ExpectPropertyTable(pen, {{2, CEntityProperty::EPT_BOOL, "", 0},
                            {3, CEntityProperty::EPT_BOOL, "", 0},
                            {4, CEntityProperty::EPT_SOUNDOBJECT, "", 0},
                            {5, CEntityProperty::EPT_BOOL, "", 0}});
  EXPECT_EQ(pen->en_fHealth, 125.0f);
  EXPECT_EQ(pen->m_iScore, 1000.0f);
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->Eeibt, EIBT_BONES);
  EXPECT_EQ(pei->fMass, 250.0f);
  EXPECT_EQ(pen->m_soFeet.so_fFalloff, 80.0f);
  EXPECT_EQ(pen->m_soFeet.so_fHotSpot, 5.0f);
  // running starts the running sound on its own channel, standing stops it
  pen->RunningAnim();
  EXPECT_TRUE(pen->m_bRunSoundPlaying);
  pen->StandingAnim();
  EXPECT_FALSE(pen->m_bRunSoundPlaying);
}

// Two bones, from the right hand then the left, 0.45 s apart.
TEST_F(BonemanTest, ThrowsTwoBones)
{
  CBoneman *pen = Boneman();
  pen->m_penEnemy = Target(FLOAT3D(0, 0, -40));
  Call(pen, STATE_CBoneman_Fire);
  std::vector<CEntityPointer> apenBones;
  std::vector<FLOAT> atmBones, afX;
  for (INDEX i = 0; i < 30; i++) {
    Tick();
    for (CProjectile *penBone : Projectiles(PT_BONEMAN)) {
      if (std::find(apenBones.begin(), apenBones.end(), CEntityPointer(penBone)) == apenBones.end()) {
        apenBones.push_back(penBone);
        atmBones.push_back(Now());
        afX.push_back(penBone->GetPlacement().pl_vPosition(1));
      }
    }
  }
  ASSERT_EQ(apenBones.size(), 2u);
  EXPECT_NEAR(atmBones[1] - atmBones[0], 0.45f, 1e-3f);
  EXPECT_NEAR(afX[0], 0.25f, 0.1f);
  EXPECT_NEAR(afX[1], -0.25f, 0.1f);
}

// A target that leaves the game before a throw still has both bones thrown at where it stood.
TEST_F(BonemanTest, BonesFlyAtATargetThatIsGone)
{
  for (INDEX ctTicks : {2, 10}) {
    SCOPED_TRACE(ctTicks);
    CBoneman *pen = Boneman();
    CEntity *penTarget = Target(FLOAT3D(0, 0, -40));
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CBoneman_Fire);
    Ticks(ctTicks);
    penTarget->Destroy();
    Ticks(16);
    EXPECT_EQ(Projectiles(PT_BONEMAN).size(), 2u);
    Ticks(20);
    EXPECT_FALSE(InStack(pen, STATE_CBoneman_Fire, 6));
    for (CProjectile *penBone : Projectiles(PT_BONEMAN)) {
      penBone->Destroy();
    }
    pen->Destroy();
  }
}

// Under 2.8 the fists, from 2.8 to under 10 the leap, at 10 neither and another look in 0.5 s.
TEST_F(BonemanTest, FistsLeapOrNeither)
{
  const struct {
    FLOAT fDistance;
    SLONG slState;   // 0: neither
  } aRows[] = {{2.0f, STATE_CBoneman_HitWithBones}, {2.8f, STATE_CBoneman_JumpOnEnemy},
               {9.9f, STATE_CBoneman_JumpOnEnemy}, {10.0f, 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fDistance);
    CBoneman *pen = Boneman();
    Ticks(2);
    CEntity *penTarget = Target(FLOAT3D(0, 0, -r.fDistance));
    pen->m_penEnemy = penTarget;
    const SLONG slBefore = Top(pen);
    Call(pen, STATE_CBoneman_Hit);
    if (r.slState == 0) {
      EXPECT_EQ(Top(pen), slBefore);
      EXPECT_FALSE(InStack(pen, STATE_CBoneman_HitWithBones, 8) || InStack(pen, STATE_CBoneman_JumpOnEnemy, 4));
      EXPECT_NEAR(pen->m_fShootTime - Now(), 0.5f, 1e-4f);
    } else {
      EXPECT_TRUE(InStack(pen, r.slState, 8));
    }
    if (r.slState == STATE_CBoneman_JumpOnEnemy) {
      // a leap at it, 2.5 up, and the reminder that ends its flight
      EXPECT_EQ(pen->GetDesiredTranslation()(2), 2.5f);
      EXPECT_NEAR(pen->GetDesiredTranslation()(3), -1.5f * pen->m_fCloseRunSpeed, 1e-3f);
      EXPECT_EQ(Alive("Reminder").size(), 1u);
      for (CEntity *penReminder : Alive("Reminder")) {
        penReminder->Destroy();
      }
    }
    pen->Destroy();
    penTarget->Destroy();
  }
}

// The leap: its own frame's direction to the target, x and z each times 1.5 and then times the
// close run speed, to the last bit.
TEST_F(BonemanTest, ALeapScalesTheDirectionByOneAndAHalfThenTheSpeed)
{
  CBoneman *pen = Boneman(FLOAT3D(0, 0, 0), 30.0f);
  Ticks(2);
  pen->m_fCloseRunSpeed = 13.3f;
  const FLOAT3D vOwn = pen->GetPlacement().pl_vPosition;
  CEntity *penTarget = Target(vOwn + FLOAT3D(1, 0, -4));
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CBoneman_Hit);
  ASSERT_TRUE(InStack(pen, STATE_CBoneman_JumpOnEnemy, 8));
  const FLOAT3D vDelta = penTarget->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
  FLOATmatrix3D mToOwn = pen->GetRotationMatrix();
  mToOwn.Transpose();
  const FLOAT3D d = mToOwn * (vDelta / vDelta.Length());
  const FLOAT3D vLeap = pen->GetDesiredTranslation();
  EXPECT_EQ(vLeap(1), d(1) * 1.5f * 13.3f);
  EXPECT_EQ(vLeap(3), d(3) * 1.5f * 13.3f);
  EXPECT_EQ(vLeap(2), 2.5f);
  // the case tells the orders apart
  EXPECT_TRUE(vLeap(1) != d(1) * (13.3f * 1.5f) || vLeap(3) != d(3) * (13.3f * 1.5f));
}

// Both punches land on a player who stays beside it, each 10 of close range with a kick
// sideways; one who steps away before the first blow's wind-up is over takes none.
TEST_F(BonemanTest, Punches)
{
  SetSessionWord(6, -1);   // unwatched: the punches are the only ones
  CEntity *penPlayer = JoinPlayer(0, "Bag");
  const struct {
    const char *strCase;
    INDEX ctBlows;
  } aRows[] = {{"stays", 2}, {"steps away", 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    const std::string strCase = r.strCase;
    penPlayer->Teleport(At(FLOAT3D(0, 0.1f, -2)), FALSE);
    ((CLiveEntity *)penPlayer)->en_fHealth = 100.0f;
    CBoneman *pen = Boneman(FLOAT3D(0, 0.1f, 0));
    Ticks(2);
    pen->m_penEnemy = penPlayer;
    Call(pen, STATE_CBoneman_HitWithBones);
    Ticks(2);
    if (strCase == "steps away") {
      penPlayer->Teleport(At(FLOAT3D(0, 0.1f, -8)), FALSE);
    }
    INDEX ctBlows = 0;
    FLOAT fHealth = ((CLiveEntity *)penPlayer)->en_fHealth;
    // the punches are over within 0.8 s; the attack they woke punches again later
    for (INDEX i = 0; i < 16; i++) {
      Tick();
      const FLOAT fNow = ((CLiveEntity *)penPlayer)->en_fHealth;
      if (fNow < fHealth && ctBlows == 0) {
        // the first fist knocks it to the boneman's left (-x)
        EXPECT_LT(((CMovableEntity *)penPlayer)->en_vCurrentTranslation(1), -1.0f);
      }
      ctBlows += fNow < fHealth;
      fHealth = fNow;
      if (strCase == "stays") {
        penPlayer->Teleport(At(FLOAT3D(0, 0.1f, -2)), FALSE);
      }
    }
    EXPECT_EQ(ctBlows, r.ctBlows);
    pen->Destroy();
  }
}

// Blown up it falls into its four bones and shows its editor model; no stain; bonemen never
// hurt each other.
TEST_F(BonemanTest, FallsApartIntoFourBones)
{
  SetSessionWord(35, 1);
  CBoneman *pen = Boneman();
  CEntity *penOther = Create("Boneman", At(FLOAT3D(10, 0, 0)));
  penOther->InflictDirectDamage(pen, penOther, DMT_EXPLOSION, 500.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 125.0f);
  const CEntityPointer penKept = pen;
  CEntity *penKiller = Probe();
  Ticks(2);
  penKiller->InflictDirectDamage(pen, penKiller, DMT_EXPLOSION, 500.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  Tick();
  std::vector<std::string> astrPieces;
  for (CEntity *penDebris : Alive("Debris")) {
    const std::string strModel = (const char *)penDebris->en_pmoModelObject->GetData()->GetName();
    astrPieces.push_back(strModel.substr(strModel.rfind('/') + 1));
  }
  std::sort(astrPieces.begin(), astrPieces.end());
  EXPECT_EQ(astrPieces, std::vector<std::string>({"Body.mdl", "Hand.mdl", "Hand.mdl", "Legs.mdl"}));
  EXPECT_EQ(Effects(BET_BLOOD_STAIN) + Effects(BET_BLOOD_STAINGROW), 0);
  EXPECT_TRUE(penKept->GetFlags() & ENF_DELETED);
  for (CEntity *penDebris : Alive("Debris")) {
    penDebris->Destroy();
  }
}

// Blown up with no damage beyond the threshold, the bones fly at the body's own speed: the
// remainder's root divides nothing.
TEST_F(BonemanTest, NoRemainderNoDebrisSpeed)
{
  for (FLOAT fDamage : {0.0f, 70.0f}) {
    SCOPED_TRACE(fDamage);
    CBoneman *pen = Boneman();
    pen->m_vDamage = FLOAT3D(0, fDamage, 0);
    pen->BlowUp();
    EXPECT_EQ(pen->en_RenderType, CEntity::RT_EDITORMODEL);
    ASSERT_EQ(Alive("Debris").size(), 4u);
    for (CEntity *penDebris : Alive("Debris")) {
      const FLOAT3D v = ((CMovableEntity *)penDebris)->en_vCurrentTranslation;
      EXPECT_TRUE(std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)));
      penDebris->Destroy();
    }
    pen->Destroy();
  }
}

TEST_F(BonemanTest, KillTexts)
{
  CBoneman *pen = (CBoneman *)Create("Boneman");
  EDeath eDeath;
  eDeath.eLastDamage.dmtType = DMT_CLOSERANGE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Di", eDeath), "Di was ripped apart by a Rurod");
  eDeath.eLastDamage.dmtType = DMT_PROJECTILE;
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Di", eDeath), "Di was killed by a Rurod");
}

}  // namespace
