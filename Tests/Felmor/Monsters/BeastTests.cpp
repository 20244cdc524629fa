// The beast: its record, its three sizes, what damage it takes, its single shots and volleys, its
// kick, its fall with the screen shakes and dust of the large sizes, and its kill text.

#include "HeavyRig.h"

#include <Felmor/Monsters/Beast.h>
#include <Felmor/World/WorldSettingsController.h>

using namespace felmortest;

namespace {

// the world settings controller's shake, by property
const ULONG WSC_SHAKE_STARTED = 0x25D14, WSC_SHAKE_POS = 0x25D15, WSC_SHAKE_FALLOFF = 0x25D16, WSC_SHAKE_FADE = 0x25D17,
            WSC_SHAKE_Y = 0x25D18, WSC_SHAKE_FREQ_Y = 0x25D19, WSC_SHAKE_B = 0x25D1A, WSC_SHAKE_FREQ_B = 0x25D1B,
            WSC_SHAKE_Z = 0x25D1F, WSC_SHAKE_FREQ_Z = 0x25D20, WSC_SHAKE_FADE_IN = 0x25D21;
const ULONG BEAST_CHARACTER = 0x15001;

class BeastTest : public HeavyTest {
protected:
  CBeast *Beast(INDEX iSize, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    return (CBeast *)Heavy("Beast", v, [&](CEnemyBase *pen) { Property<INDEX>(pen, BEAST_CHARACTER) = iSize; });
  }
};

TEST_F(BeastTest, Record)
{
  ExpectClassRecord({&CBeast_DLLClass, 336, 3, 15, 61, {0x1500000, 0x1500007, 0x1500037, 1}});
  EXPECT_STREQ(CBeast_DLLClass.dec_strName, "Beast");
  CBeast *pen = (CBeast *)Create("Beast");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{1, P::EPT_ENUM, "Character", 'C'}, {2, P::EPT_INDEX, "", 0}, {3, P::EPT_BOOL, "Boss", 'B'}});
  EXPECT_STREQ(BeastType_enum.NameForValue(0), "Small");
  EXPECT_STREQ(BeastType_enum.NameForValue(1), "Big");
  EXPECT_STREQ(BeastType_enum.NameForValue(2), "Huge");
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "A Reptiloid killed Sam");
  EXPECT_TRUE(pen->ForcesCannonballToExplode());
}

// Each size's numbers; the boss flag goes to the base; a value of no size plays as Huge but its
// record is the Big one's, and where the Big and Huge share a choice it takes the other one
// (walking, wound and death animations).
TEST_F(BeastTest, Sizes)
{
  const struct {
    INDEX iSize;
    FLOAT fHealth, fStretch, fScore, fCrush;
    SprayParticlesType spt;
    FLOAT fMass, fClose, fFireTime;
    const char *strTexture;
    INDEX iWalk, iDeath;
  } aRows[] = {
      {0, 400, 2, 5000, 0, SPT_SLIME, 1500, 7, 3, "Beast.tex", 9, 7},
      {1, 3000, 12, 25000, 100, SPT_BLOOD, 5000, 20, 5, "BeastBig.tex", 10, 8},
      {2, 6000, 30, 40000, 200, SPT_BLOOD, 10000, 80, 5, "BeastBiggest.tex", 10, 8},
      {3, 6000, 30, 40000, 0, SPT_BLOOD, 5000, 80, 5, "BeastBiggest.tex", 9, 7},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iSize);
    CBeast *pen = (CBeast *)Heavy("Beast", FLOAT3D(0, 0.05f, 0), [&](CEnemyBase *penNew) {
      Property<INDEX>(penNew, BEAST_CHARACTER) = r.iSize;
      ((CBeast *)penNew)->m_bBeastBoss = r.iSize == 1;
      penNew->m_tmGiveUp = 3.0f;
    });
    Ticks(2);
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_fMaxHealth, r.fHealth);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fStretch, r.fStretch, r.fStretch));
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->GetCrushHealth(), r.fCrush);
    EXPECT_EQ(pen->m_sptType, r.spt);
    EXPECT_EQ(pen->m_fCloseDistance, r.fClose);
    EXPECT_EQ(pen->m_fAttackFireTime, r.fFireTime);
    EXPECT_EQ(pen->m_tmGiveUp, 10.0f);
    EXPECT_EQ(pen->m_bBoss, r.iSize == 1);
    EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, r.fMass);
    const std::string strTexture = pen->GetModelMainTexture().str_String;
    EXPECT_NE(strTexture.find(r.strTexture), std::string::npos) << strTexture;
    EXPECT_EQ(pen->m_soSound.so_fFalloff, 160.0f);
    EXPECT_EQ(pen->m_soSound.so_fMaxVolume, 2.0f);
    pen->WalkingAnim();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), r.iWalk);
    EXPECT_EQ(pen->AnimForDeath(), r.iDeath);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
  }
}

// Bullets up to 100 count in full and above it half; a Big beast takes a third of a cannon ball;
// nothing a beast inflicts hurts a beast.
TEST_F(BeastTest, DamageItTakes)
{
  CBeast *penSmall = Beast(0);
  CBeast *penBig = Beast(1, FLOAT3D(40, 0.05f, 0));
  CBeast *penHuge = Beast(2, FLOAT3D(-60, 0.05f, 0));
  CEntity *penProbe = Probe();
  Ticks(2);
  const FLOAT f100 = HealthTaken(penSmall, penProbe, DMT_BULLET, 100.0f);
  ASSERT_GT(f100, 0.0f);
  EXPECT_NEAR(HealthTaken(penSmall, penProbe, DMT_BULLET, 101.0f), f100 * 0.505f, 1e-3f);
  const FLOAT fBallHuge = HealthTaken(penHuge, penProbe, DMT_CANNONBALL, 300.0f);
  ASSERT_GT(fBallHuge, 0.0f);
  EXPECT_NEAR(HealthTaken(penBig, penProbe, DMT_CANNONBALL, 300.0f), fBallHuge * 0.3333f, 1e-2f);
  for (DamageType dmt : {DMT_PROJECTILE, DMT_CLOSERANGE, DMT_EXPLOSION}) {
    EXPECT_EQ(HealthTaken(penSmall, penBig, dmt, 50.0f), 0.0f) << dmt;
  }
}

// Small: one kind-51 shot from (0, 3, 0), turned at most 15 degrees aside and 10 up. Big: three
// kind-52 shots from (0, 18, 0) above half health, six at exactly half and a fire time of 7 from
// then on. Huge: from (0, 45, 0).
TEST_F(BeastTest, ShotsAndVolleys)
{
  const struct {
    INDEX iSize;
    FLOAT fHealthShare;
    size_t ctShots;
    INDEX iKind;
    FLOAT fMuzzle, fFireTime;
  } aRows[] = {
      {0, 1.0f, 1, 51, 3, 3}, {1, 1.0f, 3, 52, 18, 5}, {1, 0.5f, 6, 52, 18, 7}, {2, 0.6f, 3, 52, 45, 5}, {2, 0.2f, 6, 52, 45, 7},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iSize << " at " << r.fHealthShare);
    CBeast *pen = Beast(r.iSize);
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -150));
    Ticks(2);
    pen->en_fHealth = pen->m_fMaxHealth * r.fHealthShare;
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CBeast_Fire);
    const std::vector<LaunchedShot> ashot = LaunchedDuring(pen, STATE_CBeast_Fire, 47, {51, 52});
    ASSERT_EQ(ashot.size(), r.ctShots);
    for (const LaunchedShot &shot : ashot) {
      EXPECT_EQ(shot.iKind, r.iKind);
      ExpectFromMuzzle(shot, FLOAT3D(0, r.fMuzzle, 0));
    }
    if (r.iSize == 0) {
      // off the straight line to the target by the random turn
      FLOAT3D vToTarget = penTarget->GetPlacement().pl_vPosition - ashot[0].vPosition;
      FLOAT3D vFlight = ashot[0].vDirection;
      vToTarget(2) = vFlight(2) = 0.0f;
      EXPECT_GE(vToTarget.SafeNormalize() % vFlight.SafeNormalize(), std::cos(15.5f * 3.14159265f / 180.0f));
    }
    EXPECT_EQ(pen->m_fAttackFireTime, r.fFireTime);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penTarget->Destroy();
    ClearShots();
  }
}

// A target that leaves the game during a volley has the rest of the volley fired at where it
// stood, and the volley ends as it would.
TEST_F(BeastTest, VolleyGoesOnWhenTheTargetIsGone)
{
  CBeast *pen = Beast(1);
  CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -150));
  Ticks(2);
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CBeast_Fire);
  const std::vector<LaunchedShot> ashot = FirstLaunched(150, {52});
  ASSERT_EQ(ashot.size(), 1u);
  penTarget->Destroy();
  EXPECT_EQ(Launched(150, {52}).size(), 2u);
  EXPECT_FALSE(InStack(pen, STATE_CBeast_Fire, 47));
  pen->m_penWatcher->Destroy();
  pen->Destroy();
  ClearShots();
}

// A kick of 40, 80 or 120 of close range lands only within the size's close distance, also on a
// target that left the game during the wind-up, where it stood.
TEST_F(BeastTest, Kicks)
{
  const struct {
    INDEX iSize;
    FLOAT fClose, fDamage;
  } aRows[] = {{0, 7, 40}, {1, 20, 80}, {2, 80, 120}};
  for (const auto &r : aRows) {
    for (const char *strCase : {"within", "beyond", "gone"}) {
      SCOPED_TRACE(testing::Message() << r.iSize << " " << strCase);
      const std::string strWhere = strCase;
      CBeast *pen = Beast(r.iSize);
      const FLOAT fDistance = strWhere == "beyond" ? r.fClose + 0.5f : r.fClose - 0.5f;
      CHitLog *penLog = HitLog(FLOAT3D(0, 0.05f, -fDistance));
      const CEntityPointer penLogKept = penLog;   // its log is read after it left the game
      Ticks(2);
      pen->m_penEnemy = penLog;
      Call(pen, STATE_CBeast_Hit);
      Ticks(2);
      if (strWhere == "gone") {
        penLog->Destroy();
      }
      Ticks(20);
      if (strWhere != "beyond") {
        ASSERT_EQ(penLog->hl_aHits.size(), 1u);
        EXPECT_EQ(penLog->hl_aHits[0].penInflictor, pen);
        EXPECT_EQ(penLog->hl_aHits[0].iType, (INDEX)DMT_CLOSERANGE);
        EXPECT_EQ(penLog->hl_aHits[0].fAmount, r.fDamage);
        EXPECT_NEAR(penLog->hl_aHits[0].vDirection(3), -1.0f, 1e-3f);
      } else {
        EXPECT_TRUE(penLog->hl_aHits.empty());
      }
      EXPECT_FALSE(InStack(pen, STATE_CBeast_Hit, 4));
      pen->m_penWatcher->Destroy();
      pen->Destroy();
    }
  }
}

// A Small beast falls through the base's death: animation 7, dust stretched (2, 2, 4) at 0.3 s.
TEST_F(BeastTest, SmallDiesThroughTheBaseDeath)
{
  CEntity *penController = StartController();
  CBeast *pen = Beast(0);
  ASSERT_TRUE(TickUntil([&] { return pen->en_penReference != NULL; }, 20)) << "stands on the floor";
  Kill(pen);
  ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
  const FLOAT tmDeath = Now();
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 7);
  ASSERT_TRUE(TickUntil([&] { return !EffectsOf(BET_DUST_FALL).empty(); }, 40));
  EXPECT_NEAR(Now() - tmDeath, 0.3f, TICK + 1e-3f);
  EXPECT_EQ(((CBasicEffect *)EffectsOf(BET_DUST_FALL)[0])->m_vStretch, FLOAT3D(2, 2, 4));
  EXPECT_LT(Property<FLOAT>(penController, WSC_SHAKE_STARTED), 0.0f) << "no shake";
}

// Big and Huge fall on their own: a shake of 2 or 3 at 0.9 s, one of 5 or 7 with the dust fall at
// 2.3 s; without a controller the same fall without shakes. Either way the corpse is removed, at
// once after the dust when the fall's animation is shorter than 2.3 s.
TEST_F(BeastTest, LargeFallsShakeTheScreen)
{
  const struct {
    INDEX iSize;
    bool bController;
    FLOAT fFirst, fSecond;
  } aRows[] = {{1, true, 2, 5}, {2, true, 3, 7}, {1, false, 2, 5}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iSize << (r.bController ? " with" : " without") << " a controller");
    CEntity *penController = r.bController ? StartController() : nullptr;
    CBeast *pen = Beast(r.iSize, FLOAT3D(3, 0.05f, 4));
    const CEntityPointer penKept = pen;
    ASSERT_TRUE(TickUntil([&] { return pen->en_penReference != NULL; }, 20));
    Kill(pen);
    ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
    const FLOAT tmDeath = Now();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 8);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x20000207UL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x3420UL);
    EXPECT_TRUE(pen->GetFlags() & 0x40);
    const FLOAT3D vAt = pen->GetPlacement().pl_vPosition;
    for (FLOAT fPower : {r.fFirst, r.fSecond}) {
      const FLOAT tmDue = tmDeath + (fPower == r.fFirst ? 0.9f : 2.3f);
      if (r.bController) {
        ASSERT_TRUE(TickUntil([&] { return Property<FLOAT>(penController, WSC_SHAKE_Y) == 0.1f * fPower; }, 60));
        EXPECT_NEAR(Property<FLOAT>(penController, WSC_SHAKE_STARTED), tmDue, TICK + 1e-3f);
        EXPECT_EQ(Property<FLOAT3D>(penController, WSC_SHAKE_POS), vAt);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_FALLOFF), 400.0f);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_FADE), 3.0f);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_FREQ_Y), 5.0f);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_B), 2.5f * fPower);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_FREQ_B), 7.2f);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_Z), 0.0f);
        EXPECT_EQ(Property<FLOAT>(penController, WSC_SHAKE_FREQ_Z), 5.0f);
        EXPECT_EQ(Property<BOOL>(penController, WSC_SHAKE_FADE_IN), FALSE);
      } else {
        Ticks(1 + (INDEX)std::lround((tmDue - Now()) / TICK));
      }
      // the dust falls with the second shake, none before it
      EXPECT_EQ(EffectsOf(BET_DUST_FALL).size(), fPower == r.fFirst ? 0u : 1u);
    }
    const std::vector<CEntity *> apenDust = EffectsOf(BET_DUST_FALL);
    ASSERT_EQ(apenDust.size(), 1u);
    EXPECT_EQ(((CBasicEffect *)apenDust[0])->m_vStretch, FLOAT3D(15, 15, 30));
    EXPECT_NEAR(apenDust[0]->GetPlacement().pl_vPosition(2) - vAt(2), 5.25f, 1e-3f);
    // the fall's animation (1.5 s) is over before the dust: no more waiting, then the base's 9 s
    ASSERT_TRUE(TickUntil([&] { return (penKept->GetFlags() & ENF_DELETED) != 0; }, 400));
    EXPECT_NEAR(Now() - tmDeath, 2.3f + 9.0f, TICK + 1e-3f);
    for (CEntity *penEffect : Alive("BasicEffect")) {
      penEffect->Destroy();
    }
    if (penController != nullptr) {
      m_wo.SetBackgroundViewer(NULL);
    }
  }
}

}  // namespace
