// The gizmo: its record and numbers, the three leaps, the burst on a player, the burst of every
// death, the stain only right on the floor, and the landings that end a leap.

#include "CreatureRig.h"

#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/BloodSpray.h>
#include <Felmor/Monsters/Gizmo.h>
#include <Felmor/Player/Player.h>

using namespace felmortest;

namespace {

class GizmoTest : public CreatureTest {
protected:
  CGizmo *Gizmo(const FLOAT3D &v = FLOAT3D(0, 0, 0)) { return (CGizmo *)Creature("Gizmo", v); }
  INDEX StackDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  // the sprays alive now, of that type
  INDEX Sprays(SprayParticlesType spt)
  {
    INDEX ct = 0;
    for (CEntity *pen : Alive("Blood Spray")) {
      ct += ((CBloodSpray *)pen)->m_sptType == spt;
    }
    return ct;
  }
};

TEST_F(GizmoTest, RecordAndNumbers)
{
  ExpectClassRecord({&CGizmo_DLLClass, 335, 1, 9, 13, {0x14f0000, 0x14f0007, 1}});
  CGizmo *pen = Gizmo();
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_BOOL, "", 0}});
  EXPECT_EQ(pen->en_fHealth, 9.5f);
  EXPECT_EQ(pen->m_iScore, 500.0f);
  EXPECT_EQ(pen->en_fDeceleration, 150.0f);
  EXPECT_EQ(pen->m_sptType, SPT_SLIME);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1.25f, 1.25f, 1.25f));
  SetSessionWord(35, 0);
  EXPECT_TRUE(pen->ShouldBlowUp());
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Bo", EDeath()), "Bo ate a marsh hopper");
}

// Close ahead (within 30 degrees and 10 in the plane): a high leap straight on; close beside: a
// low hop while it turns fast; farther: a long leap, 5 to 10 up.
TEST_F(GizmoTest, ThreeLeaps)
{
  const struct {
    FLOAT3D vTarget;
    const char *strLeap;
  } aRows[] = {{FLOAT3D(2, 0, -8), "high"}, {FLOAT3D(8, 0, -2), "hop"}, {FLOAT3D(0, 0, 9.9f), "hop"},
               {FLOAT3D(0, 0, -20), "far"}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strLeap);
    CGizmo *pen = Gizmo();
    CEntity *penTarget = Target(r.vTarget);
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CGizmo_JumpOnce);
    const std::string strLeap = r.strLeap;
    const FLOAT3D v = pen->GetDesiredTranslation();
    ASSERT_NE(pen->m_soSound.so_psdData, nullptr);
    const std::string strSound = (const char *)pen->m_soSound.so_psdData->GetName();
    EXPECT_EQ(strSound.substr(strSound.rfind('/') + 1), strLeap == "high" ? "JumpDeath.wav" : "Jump.wav");
    const FLOAT fRun = pen->m_fCloseRunSpeed;
    if (strLeap == "high") {
      EXPECT_EQ(v, FLOAT3D(0, 10, -1.5f * fRun));
    } else if (strLeap == "hop") {
      EXPECT_EQ(v, FLOAT3D(0, 5, -0.25f * 1.5f * fRun));
    } else {
      EXPECT_TRUE(v(1) >= -5.0f && v(1) <= 5.0f) << v(1);
      EXPECT_TRUE(v(2) >= 5.0f && v(2) <= 10.0f) << v(2);
      EXPECT_TRUE(v(3) >= -2.5f - fRun && v(3) <= -fRun) << v(3);
    }
    pen->Destroy();
    penTarget->Destroy();
  }
}

// Landing on a player: 10 of impact once, however often it touches in that tick; the gizmo
// bursts in that tick into one slime spray and one splash, with no blow-up allowed, and the
// player it fought is credited as for any death without an inflictor.
TEST_F(GizmoTest, BurstsOnAPlayerOnce)
{
  SetSessionWord(35, 0);
  CEntity *penPlayer = JoinPlayer(0, "Prey");
  penPlayer->Teleport(At(FLOAT3D(0, 0.1f, -3)), FALSE);
  CGizmo *pen = Gizmo(FLOAT3D(0, 0.1f, 0));
  const CEntityPointer penKept = pen;
  Ticks(2);
  pen->m_penEnemy = penPlayer;
  Call(pen, STATE_CGizmo_JumpOnce);
  const FLOAT fHealth = ((CLiveEntity *)penPlayer)->en_fHealth;
  const INDEX iScore = ((CPlayer *)penPlayer)->m_stLevel.ps_iScore;
  ETouch eTouch;
  eTouch.penOther = penPlayer;
  eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 0, 1), 0.0f);
  pen->HandleEvent(eTouch);
  const FLOAT fOnce = ((CLiveEntity *)penPlayer)->en_fHealth;
  EXPECT_LT(fOnce, fHealth);
  pen->HandleEvent(eTouch);
  EXPECT_EQ(((CLiveEntity *)penPlayer)->en_fHealth, fOnce);
  EXPECT_EQ(pen->en_fHealth, -10000.0f);
  Tick();
  EXPECT_TRUE(penKept->GetFlags() & ENF_DELETED);
  EXPECT_EQ(Sprays(SPT_SLIME), 1);
  EXPECT_EQ(Effects(BET_GIZMO_SPLASH_FX), 1);
  EXPECT_EQ(Effects(BET_GIZMO_STAIN), 0);
  // a death without an inflictor: the player it fought gets the score
  Tick();
  EXPECT_EQ(((CPlayer *)penPlayer)->m_stLevel.ps_iScore, iScore + 500);
}

// Shot dead it bursts too; a stain of type 22 only on the floor right under it (blow-ups allowed),
// none for one shot in the air.
TEST_F(GizmoTest, StainOnlyOnTheFloor)
{
  const struct {
    INDEX iBlowUp;
    FLOAT fHeight;
    INDEX ctStains;
  } aRows[] = {{1, 0.0f, 1}, {1, 8.0f, 0}, {0, 0.0f, 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fHeight);
    SetSessionWord(35, r.iBlowUp);
    CGizmo *pen = Gizmo(FLOAT3D(0, r.fHeight, 0));
    const CEntityPointer penKept = pen;
    CEntity *penKiller = Probe();
    Ticks(2);
    penKiller->InflictDirectDamage(pen, penKiller, DMT_BULLET, 20.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    Ticks(2);
    EXPECT_TRUE(penKept->GetFlags() & ENF_DELETED);
    EXPECT_EQ(Effects(BET_GIZMO_SPLASH_FX), 1);
    EXPECT_EQ(Effects(BET_GIZMO_STAIN), r.ctStains);
    for (CEntity *penLeft : Alive("BasicEffect")) {
      penLeft->Destroy();
    }
    for (CEntity *penLeft : Alive("Blood Spray")) {
      penLeft->Destroy();
    }
  }
}

// A brush, an editor model or a void ends a leap; the ground of a terrain and a field do not. A
// leap that meets nothing ends after 10 s.
TEST_F(GizmoTest, WhatEndsALeap)
{
  const struct {
    CEntity::RenderType rt;
    bool bLands;
  } aRows[] = {{CEntity::RT_BRUSH, true},    {CEntity::RT_EDITORMODEL, true}, {CEntity::RT_VOID, true},
               {CEntity::RT_TERRAIN, false}, {CEntity::RT_FIELDBRUSH, false}};
  for (const auto &r : aRows) {
    SCOPED_TRACE((INDEX)r.rt);
    CGizmo *pen = Gizmo();
    CEntity *penTarget = Target(FLOAT3D(0, 0, -20));
    pen->m_penEnemy = penTarget;
    const INDEX ctStack = StackDepth(pen);
    Call(pen, STATE_CGizmo_JumpOnce);
    CEntity *penGround = Probe();
    const CEntity::RenderType rtWas = penGround->en_RenderType;
    penGround->en_RenderType = r.rt;
    ETouch eTouch;
    eTouch.penOther = penGround;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
    pen->HandleEvent(eTouch);
    penGround->en_RenderType = rtWas;
    EXPECT_EQ(StackDepth(pen) == ctStack, r.bLands);
    pen->Destroy();
    penTarget->Destroy();
  }

  CGizmo *pen = Gizmo(FLOAT3D(500, 50, 500));   // outside the hall: nothing to land on
  pen->m_penEnemy = Target(FLOAT3D(500, 50, 480));
  const INDEX ctStack = StackDepth(pen);
  Call(pen, STATE_CGizmo_JumpOnce);
  const FLOAT tmLeap = Now();
  ASSERT_TRUE(TickUntil([&] { return StackDepth(pen) == ctStack; }, 240));
  EXPECT_NEAR(Now() - tmLeap, 10.0f, 0.15f);
}

}  // namespace
