// The demon: its record beside the beast's (one class id, two classes), its numbers, the cast with
// its reminder, energy, fireball in the hand and throw, the claw, a wound during the cast, the
// damage it takes, its death with and without a cast behind it, and its kill text.

#include "HeavyRig.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Monsters/Beast.h>
#include <Felmor/Monsters/Demon.h>

using namespace felmortest;

namespace {

class DemonTest : public HeavyTest {
protected:
  CDemon *Demon(const FLOAT3D &v = FLOAT3D(0, 0.05f, 0)) { return (CDemon *)Heavy("Demon", v); }
  CAttachmentModelObject *Fireball(CDemon *pen) { return pen->en_pmoModelObject->GetAttachmentModel(0); }
};

TEST_F(DemonTest, RecordAndNumbers)
{
  ExpectClassRecord({&CDemon_DLLClass, 336, 2, 12, 19, {0x1500000, 0x150000b, 1}});
  EXPECT_STREQ(CDemon_DLLClass.dec_strName, "Demon");
  using P = CEntityProperty;
  CDemon *pen = Demon();
  ExpectPropertyTable(pen, {{2, P::EPT_INDEX, "", 0}, {3, P::EPT_ENTITYPTR, "", 0}});
  Ticks(2);
  EXPECT_EQ(pen->en_fHealth, 500.0f);
  EXPECT_EQ(pen->m_iScore, 5000.0f);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(4.2f, 4.2f, 4.2f));
  EXPECT_EQ(pen->m_fCloseDistance, 12.0f);
  EXPECT_EQ(pen->m_fLockOnEnemyTime, 3.0f);
  EXPECT_EQ(pen->m_tmGiveUp, 10.0f);
  EXPECT_EQ(pen->m_soSound.so_fMaxVolume, 2.0f);
  EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, 1600.0f);
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "A Demon executed Sam");
  EXPECT_TRUE(pen->ForcesCannonballToExplode());
}

// A beast and a demon of one world: the same ids stand for each one's own properties, and each is
// read back with its own.
TEST_F(DemonTest, ABeastAndADemonReloadWithTheirOwnProperties)
{
  CEntity *penBeast = Create("Beast", At(FLOAT3D(10, 0, 0)));
  CEntity *penDemon = Create("Demon", At(FLOAT3D(-10, 0, 0)));
  CEntity *penEffect = Create("BasicEffect", At(FLOAT3D(0, 5, 0)));
  Property<INDEX>(penBeast, 0x15001) = 2;
  Property<INDEX>(penBeast, 0x15002) = 4;
  Property<BOOL>(penBeast, 0x15003) = TRUE;
  Property<INDEX>(penDemon, 0x15002) = 7;
  Property<CEntityPointer>(penDemon, 0x15003) = penEffect;
  EXPECT_EQ(PropertyForID(penBeast, 0x15003)->ep_eptType, CEntityProperty::EPT_BOOL);
  EXPECT_EQ(PropertyForID(penDemon, 0x15003)->ep_eptType, CEntityProperty::EPT_ENTITYPTR);
  EXPECT_EQ(PropertyForID(penDemon, 0x15001), nullptr);

  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  CWorld woRead;
  try {
    woRead.Read_t(&strm);
  } catch (char *strError) {
    FAIL() << strError;
  }
  CBeast *penBeastRead = nullptr;
  CDemon *penDemonRead = nullptr;
  CEntity *penEffectRead = nullptr;
  for (INDEX i = 0; i < woRead.wo_cenEntities.Count(); i++) {
    CEntity *pen = woRead.wo_cenEntities.Pointer(i);
    if (IsOfClass(pen, "Beast")) {
      penBeastRead = (CBeast *)pen;
    } else if (IsOfClass(pen, "Demon")) {
      penDemonRead = (CDemon *)pen;
    } else if (IsOfClass(pen, "BasicEffect")) {
      penEffectRead = pen;
    }
  }
  ASSERT_NE(penBeastRead, nullptr);
  ASSERT_NE(penDemonRead, nullptr);
  EXPECT_EQ(penBeastRead->m_btCharacter, 2);
  EXPECT_EQ(penBeastRead->m_iCounter, 4);
  EXPECT_TRUE(penBeastRead->m_bBeastBoss);
  EXPECT_EQ(penDemonRead->m_iUnused, 7);
  EXPECT_EQ(penDemonRead->m_penCastEffect, penEffectRead);
  EXPECT_EQ(penDemonRead->GetPlacement().pl_vPosition, FLOAT3D(-10, 0, 0));
}

// The cast: the reminder of value 666 for 3 s on, the collect-energy effect 1 s after the cast
// sound at the hand, the fireball in the hand 1.4 s later, and 0.54 s later a kind-62 fireball
// from (0.15, 6.5, 0.375): at the target it sees (also one gone from the game, where it stood),
// else at where it last saw the target.
TEST_F(DemonTest, CastsAFireball)
{
  for (const char *strCase : {"seen", "behind a wall", "gone"}) {
    SCOPED_TRACE(strCase);
    const std::string strSeen = strCase;
    CDemon *pen = Demon();
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -40));
    CEntity *penWall = nullptr;
    if (strSeen == "behind a wall") {
      penWall = Create("WorldBase");
      penWall->Initialize(EVoid());
      AddBrushBox(penWall, FLOAT3D(-10, 0, -21), FLOAT3D(10, 30, -20), FALSE);
      penWall->UpdateSpatialRange();
      penWall->SetPlacement(penWall->GetPlacement());
    }
    Ticks(2);
    pen->m_penEnemy = penTarget;
    pen->m_vPlayerSpotted = FLOAT3D(30, 0, -40);
    Call(pen, STATE_CDemon_Fire);
    ASSERT_TRUE(TickUntil([&] { return pen->m_soSound.IsPlaying(); }, 20));
    const FLOAT tmCast = Now();
    const std::vector<CEntity *> apenReminders = Alive("Reminder");
    ASSERT_EQ(apenReminders.size(), 1u);
    EXPECT_EQ(Property<CEntityPointer>(apenReminders[0], 0x2BF01), pen);
    EXPECT_EQ(Property<FLOAT>(apenReminders[0], 0x2BF02), 3.0f);
    EXPECT_EQ(Property<INDEX>(apenReminders[0], 0x2BF03), 666);
    ASSERT_TRUE(TickUntil([&] { return !EffectsOf(BET_COLLECT_ENERGY).empty(); }, 40));
    EXPECT_NEAR(Now() - tmCast, 1.0f, 1e-3f);
    CEntity *penEnergy = EffectsOf(BET_COLLECT_ENERGY)[0];
    EXPECT_EQ(pen->m_penCastEffect, penEnergy);
    const FLOAT3D vHand = pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * FLOAT3D(0.15f, 6.5f, 0.375f);
    EXPECT_LT((penEnergy->GetPlacement().pl_vPosition - vHand).Length(), 1e-3f);
    ASSERT_TRUE(TickUntil([&] { return Fireball(pen) != nullptr; }, 40));
    EXPECT_NEAR(Now() - tmCast, 2.4f, 1e-3f);
    EXPECT_EQ(Fireball(pen)->amo_moModelObject.mo_Stretch, FLOAT3D(2.5f, 2.5f, 2.5f));
    if (strSeen == "gone") {
      penTarget->Destroy();
    }
    const std::vector<LaunchedShot> ashot = FirstLaunched(20, {62});
    ASSERT_EQ(ashot.size(), 1u);
    EXPECT_NEAR(Now() - tmCast, 2.95f, 1e-3f);
    EXPECT_EQ(Fireball(pen), nullptr);
    ExpectFromMuzzle(ashot[0], FLOAT3D(0.15f, 6.5f, 0.375f));
    // aimed, in the plane, at the target or at the spot
    const FLOAT3D vAim = strSeen != "behind a wall" ? penTarget->GetPlacement().pl_vPosition : FLOAT3D(30, 0, -40);
    FLOAT3D vToAim = vAim - ashot[0].vPosition;
    FLOAT3D vFlight = ashot[0].vDirection;
    vToAim(2) = vFlight(2) = 0.0f;
    EXPECT_GT(vToAim.SafeNormalize() % vFlight.SafeNormalize(), 0.9999f);
    ASSERT_TRUE(TickUntil([&] { return !InStack(pen, STATE_CDemon_Fire, 10); }, 40));
    EXPECT_NEAR(Now() - tmCast, 3.95f, 1e-3f);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    if (penWall != nullptr) {
      penWall->Destroy();
    }
    if (strSeen != "gone") {
      penTarget->Destroy();
    }
    for (CEntity *penEffect : Alive("BasicEffect")) {
      penEffect->Destroy();
    }
    ClearShots();
    Ticks(70);   // the reminder's time runs out
  }
}

// The reminder of value 666 takes the fireball out of the hand; another value does not; a wound
// during the cast takes it out at once.
TEST_F(DemonTest, FireballLeavesTheHand)
{
  CDemon *pen = Demon();
  Ticks(2);
  pen->HoldFireball();
  EReminder eOther;
  eOther.iValue = 665;
  pen->HandleEvent(eOther);
  EXPECT_NE(Fireball(pen), nullptr);
  EReminder eFireball;
  eFireball.iValue = 666;
  pen->HandleEvent(eFireball);
  EXPECT_EQ(Fireball(pen), nullptr);

  // a player it does not fight yet wounds it, and it turns to them
  CEntity *penPlayer = Target(FLOAT3D(0, 0.05f, -40));
  Call(pen, STATE_CDemon_Fire);
  ASSERT_TRUE(TickUntil([&] { return Fireball(pen) != nullptr; }, 80));
  penPlayer->InflictDirectDamage(pen, penPlayer, DMT_BULLET, 5.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
  Tick();
  EXPECT_EQ(Fireball(pen), nullptr);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 5);
  EXPECT_TRUE(Launched(40, {62}).empty()) << "the cast was cut short";
}

// A saved game can store a demon with no model and the reminder of its cast still due: the
// reminder finds no hand to take the fireball from, and the demon lives on.
TEST_F(DemonTest, AReminderForADemonWithoutAModelRemovesNothing)
{
  CDemon *pen = Demon();
  Ticks(2);
  // the model is set aside, and given back for the demon's end to free
  CModelObject *pmo = pen->en_pmoModelObject;
  pen->InitAsVoid();
  EReminder eFireball;
  eFireball.iValue = 666;
  pen->SendEvent(eFireball);
  Tick();
  EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
  pen->en_RenderType = CEntity::RT_MODEL;
  pen->en_pmoModelObject = pmo;
}

// The claw: tried only under 6 (else another try in 0.5 s); it lands 50 of close range when the
// target is still under 10 and within 60 degrees of its facing after the 0.45 s wind-up, also on
// one that left the game meanwhile, where it stood.
TEST_F(DemonTest, Claw)
{
  const struct {
    const char *strCase;
    FLOAT3D vStart, vAfter;   // the target before the strike and after its wind-up began
    bool bTried, bLands;
  } aRows[] = {
      {"close", FLOAT3D(0, 0, -5), FLOAT3D(0, 0, -5), true, true},
      {"stepped back within reach", FLOAT3D(0, 0, -5.9f), FLOAT3D(0, 0, -9.5f), true, true},
      {"stepped out of reach", FLOAT3D(0, 0, -5), FLOAT3D(0, 0, -10.5f), true, false},
      {"stepped aside", FLOAT3D(0, 0, -5), FLOAT3D(5, 0, 2), true, false},
      {"within the cone", FLOAT3D(0, 0, -5), FLOAT3D(4, 0, -3), true, true},
      {"too far to try", FLOAT3D(0, 0, -6), FLOAT3D(0, 0, -6), false, false},
      {"gone, where it stood", FLOAT3D(0, 0, -5), FLOAT3D(0, 0, -5), true, true},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CDemon *pen = Demon();
    CHitLog *penLog = HitLog(r.vStart);
    const CEntityPointer penLogKept = penLog;   // its log is read after it left the game
    Ticks(2);
    const FLOAT3D vDemon = pen->GetPlacement().pl_vPosition;
    penLog->Teleport(At(vDemon + r.vStart), FALSE);
    pen->m_penEnemy = penLog;
    Call(pen, STATE_CDemon_Hit);
    if (!r.bTried) {
      EXPECT_FALSE(InStack(pen, STATE_CDemon_Hit, 6));
      EXPECT_NEAR(pen->m_fShootTime - Now(), 0.5f, 1e-4f);
    } else {
      EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 5);
    }
    Tick();
    penLog->Teleport(At(vDemon + r.vAfter), FALSE);
    if (std::string(r.strCase) == "gone, where it stood") {
      penLog->Destroy();
    }
    EXPECT_TRUE(TickUntil([&] { return !InStack(pen, STATE_CDemon_Hit, 6); }, 60)) << "still striking";
    if (r.bLands) {
      ASSERT_EQ(penLog->hl_aHits.size(), 1u);
      EXPECT_EQ(penLog->hl_aHits[0].iType, (INDEX)DMT_CLOSERANGE);
      EXPECT_EQ(penLog->hl_aHits[0].fAmount, 50.0f);
      EXPECT_EQ(penLog->hl_aHits[0].penInflictor, pen);
    } else {
      EXPECT_TRUE(penLog->hl_aHits.empty());
    }
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penLog->Destroy();
  }
}

// Bullets over 100 count half; nothing a demon inflicts hurts a demon.
TEST_F(DemonTest, DamageItTakes)
{
  CDemon *pen = Demon();
  CDemon *penOther = Demon(FLOAT3D(20, 0.05f, 0));
  CEntity *penProbe = Probe();
  Ticks(2);
  const FLOAT f100 = HealthTaken(pen, penProbe, DMT_BULLET, 100.0f);
  ASSERT_GT(f100, 0.0f);
  EXPECT_NEAR(HealthTaken(pen, penProbe, DMT_BULLET, 120.0f), f100 * 0.6f, 1e-3f);
  EXPECT_EQ(HealthTaken(pen, penOther, DMT_PROJECTILE, 50.0f), 0.0f);
  EXPECT_EQ(HealthTaken(pen, penOther, DMT_CLOSERANGE, 50.0f), 0.0f);
}

// Killed before its first cast it dies as any enemy does; killed after one, the energy of its
// cast is stopped with it. Dust rises 1.1 s into its fall either way.
TEST_F(DemonTest, DiesWithOrWithoutACastBehindIt)
{
  for (bool bCast : {false, true}) {
    SCOPED_TRACE(bCast ? "after a cast" : "before any cast");
    CDemon *pen = Demon();
    const CEntityPointer penKept = pen;
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -40));
    ASSERT_TRUE(TickUntil([&] { return pen->en_penReference != NULL; }, 20));
    CEntityPointer penEnergy;
    if (bCast) {
      pen->m_penEnemy = penTarget;
      Call(pen, STATE_CDemon_Fire);
      ASSERT_TRUE(TickUntil([&] { return !EffectsOf(BET_COLLECT_ENERGY).empty(); }, 60));
      penEnergy = EffectsOf(BET_COLLECT_ENERGY)[0];
    }
    Kill(pen);
    ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
    const FLOAT tmDeath = Now();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 7);
    EXPECT_EQ(pen->m_penCastEffect, nullptr);
    EXPECT_EQ(Fireball(pen), nullptr);
    if (bCast) {
      Tick();
      EXPECT_TRUE(penEnergy->GetFlags() & ENF_DELETED) << "stopped";
    }
    ASSERT_TRUE(TickUntil([&] { return !EffectsOf(BET_DUST_FALL).empty(); }, 40));
    EXPECT_NEAR(Now() - tmDeath, 1.1f, TICK + 1e-3f);
    EXPECT_EQ(((CBasicEffect *)EffectsOf(BET_DUST_FALL)[0])->m_vStretch, FLOAT3D(3, 3, 6));
    ASSERT_TRUE(TickUntil([&] { return (penKept->GetFlags() & ENF_DELETED) != 0; }, 400));
    penTarget->Destroy();
    for (CEntity *penEffect : Alive("BasicEffect")) {
      penEffect->Destroy();
    }
    Ticks(70);   // the reminder's time runs out
  }
}

}  // namespace
