// The walker: its record and two characters, the Soldier's laser volley and the Sergeant's two
// rockets with the channels of their sounds, the damage it takes, its walking sound, and its fall
// with the last shot and the dust.

#include "HeavyRig.h"

#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/Walker.h>

using namespace felmortest;

namespace {

const ULONG WALKER_CHARACTER = 0x14401;

class WalkerTest : public HeavyTest {
protected:
  CWalker *Walker(INDEX iCharacter, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    return (CWalker *)Heavy("Walker", v, [&](CEnemyBase *pen) { Property<INDEX>(pen, WALKER_CHARACTER) = iCharacter; });
  }
  // The channel whose shot sound began: 1 to 4 m_soFire1 .. m_soFire4, 0 none; all stopped after.
  INDEX Channel(CWalker *pen)
  {
    CSoundObject *apso[4] = {&pen->m_soFire1, &pen->m_soFire2, &pen->m_soFire3, &pen->m_soFire4};
    INDEX iChannel = 0;
    for (INDEX i = 0; i < 4; i++) {
      if (apso[i]->IsPlaying()) {
        EXPECT_EQ(iChannel, 0) << "one sound a shot";
        iChannel = i + 1;
      }
      apso[i]->Stop();
    }
    return iChannel;
  }
  // A shot of an attack, the channel its sound began on and the animation playing after it.
  struct WalkerShot {
    LaunchedShot first;
    INDEX second;
    INDEX iAnim;
  };
  // The shots of one attack.
  std::vector<WalkerShot> Attack(CWalker *pen, INDEX iKind)
  {
    std::vector<WalkerShot> ashot;
    Channel(pen);
    Call(pen, STATE_CWalker_Fire);
    for (INDEX i = 0; i < 300 && InStack(pen, STATE_CWalker_Fire, 15); i++) {
      const std::vector<LaunchedShot> aNew = Launched(1, {iKind});
      const INDEX iChannel = Channel(pen);
      for (const LaunchedShot &shot : aNew) {
        ashot.push_back({shot, iChannel, pen->en_pmoModelObject->GetAnim()});
      }
    }
    EXPECT_FALSE(InStack(pen, STATE_CWalker_Fire, 15));
    return ashot;
  }
};

TEST_F(WalkerTest, RecordAndTexts)
{
  ExpectClassRecord({&CWalker_DLLClass, 324, 10, 20, 24, {0x1440000, 0x1440010, 1}});
  EXPECT_STREQ(CWalker_DLLClass.dec_strName, "Walker");
  using P = CEntityProperty;
  CWalker *pen = (CWalker *)Create("Walker");
  ExpectPropertyTable(pen, {{1, P::EPT_ENUM, "Character", 'C'}, {2, P::EPT_INDEX, "", 0}, {3, P::EPT_FLOAT, "", 0},
                            {4, P::EPT_BOOL, "", 0}, {5, P::EPT_FLOAT, "", 0}, {0x0A, P::EPT_SOUNDOBJECT, "", 0},
                            {0x0B, P::EPT_SOUNDOBJECT, "", 0}, {0x0C, P::EPT_SOUNDOBJECT, "", 0},
                            {0x0D, P::EPT_SOUNDOBJECT, "", 0}, {0x0E, P::EPT_SOUNDOBJECT, "", 0}});
  EXPECT_STREQ(WalkerChar_enum.NameForValue(1), "Sergeant");
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "A Biomech blew Sam away");
}

// Soldier and Sergeant numbers; an editor step height of -1 becomes 4; the mirrored gun; the
// walking sound starts once with walking and stops when it stands.
TEST_F(WalkerTest, Characters)
{
  const struct {
    INDEX iCharacter;
    FLOAT fHealth, fScore, fSize, fThreat, fCrush;
    INDEX iLeftGun;
  } aRows[] = {{0, 150, 2000, 0.5f, 5, 0, 3}, {1, 750, 7500, 1, 15, 100, 1}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iCharacter);
    CWalker *pen = Walker(r.iCharacter);
    Ticks(2);
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->m_fSize, r.fSize);
    EXPECT_EQ(pen->GetThreatDistance(), r.fThreat);
    EXPECT_EQ(pen->GetCrushHealth(), r.fCrush);
    EXPECT_EQ(pen->ForcesCannonballToExplode(), r.iCharacter == 1);
    EXPECT_EQ(pen->m_fStepHeight, 4.0f);
    EXPECT_EQ(pen->m_sptType, SPT_ELECTRICITY_SPARKS);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fSize, r.fSize, r.fSize));
    CAttachmentModelObject *pamoLeft = pen->en_pmoModelObject->GetAttachmentModel(r.iLeftGun);
    ASSERT_NE(pamoLeft, nullptr);
    EXPECT_LT(pamoLeft->amo_moModelObject.mo_Stretch(1), 0.0f);
    EXPECT_NE(pen->en_pmoModelObject->GetAttachmentModel(r.iLeftGun - 1), nullptr);
    EXPECT_EQ(pen->m_soFire3.so_fFalloff, 160.0f);
    EXPECT_EQ(pen->m_soFeet.so_fHotSpot, 50.0f);
    // the walking sound
    pen->WalkingAnim();
    EXPECT_TRUE(pen->m_bWalkSoundPlaying);
    EXPECT_TRUE(pen->m_soFeet.IsPlaying());
    pen->m_soFeet.Stop();
    pen->RunningAnim();
    EXPECT_FALSE(pen->m_soFeet.IsPlaying()) << "not started twice";
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), r.iCharacter == 1 ? 7 : 8);
    pen->WalkingAnim();
    pen->StandingAnimFight();
    EXPECT_FALSE(pen->m_bWalkSoundPlaying);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
  }
}

// The Soldier: 8 lasers of kind 44 (4 at difficulty 0 or below), right gun first and then
// alternating, 0.1 s apart (0.4 s), on channels 1, 4, 3, 2 in turn, none after the last. The Sergeant: two rockets of
// kind 4, right then left, 0.5 s apart (1 s). Firing stops the walking sound.
TEST_F(WalkerTest, Volleys)
{
  const struct {
    INDEX iCharacter, iDifficulty, iKind;
    size_t ctShots;
    FLOAT tmBetween;
  } aRows[] = {{0, 1, 44, 8, 0.1f}, {0, 0, 44, 4, 0.4f}, {1, 2, 4, 2, 0.5f}, {1, -1, 4, 2, 1.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iCharacter << " at difficulty " << r.iDifficulty);
    SetSessionWord(7, r.iDifficulty);
    CWalker *pen = Walker(r.iCharacter);
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -60));
    Ticks(2);
    pen->m_penEnemy = penTarget;
    pen->WalkingAnim();
    const std::vector<WalkerShot> ashot = Attack(pen, r.iKind);
    EXPECT_FALSE(pen->m_bWalkSoundPlaying);
    ASSERT_EQ(ashot.size(), r.ctShots);
    const FLOAT s = r.iCharacter == 1 ? 1.0f : 0.5f;
    const INDEX aiChannels[8] = {1, 4, 3, 2, 1, 4, 3, 2};
    for (size_t i = 0; i < ashot.size(); i++) {
      SCOPED_TRACE(i);
      const FLOAT fSide = i % 2 == 0 ? 1.0f : -1.0f;
      ExpectFromMuzzle(ashot[i].first, FLOAT3D(2.5f * s * fSide, 5.0f * s, 0));
      if (i > 0) {
        // the base's lock-on ends in the tick its time is up, or in the next when the sum of
        // the ticks falls just short of it
        const FLOAT tmBetween = ashot[i].first.tm - ashot[i - 1].first.tm;
        EXPECT_GE(tmBetween, r.tmBetween - 1e-3f);
        EXPECT_LE(tmBetween, r.tmBetween + TICK + 1e-3f);
      }
      EXPECT_EQ(ashot[i].second, r.iCharacter == 1 ? (INDEX)i + 1 : aiChannels[i]);
      // the gun's own animation; after the last shot the attack ends at once
      EXPECT_EQ(ashot[i].iAnim, i + 1 == ashot.size() ? 4 : (fSide > 0 ? 6 : 5));
    }
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penTarget->Destroy();
    ClearShots();
  }
}

// A target that leaves the game during the volley has the rest of it fired at where it stood:
// as many lasers and rockets as at a target that stays, and as many random numbers drawn (the
// closing wait's among them).
TEST_F(WalkerTest, VolleyGoesOnWhenTheTargetIsGone)
{
  SetSessionWord(7, 1);
  for (INDEX iCharacter : {0, 1}) {
    AttackRun arun[2];
    for (bool bGone : {false, true}) {
      SCOPED_TRACE(testing::Message() << iCharacter << (bGone ? " gone" : " stays"));
      CWalker *pen = Walker(iCharacter);
      CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -60));
      Ticks(2);
      pen->m_penEnemy = penTarget;
      bool bLeft = false;
      arun[bGone] = RunAttack(pen, STATE_CWalker_Fire, 15, [&](INDEX ctShots) {
        if (bGone && ctShots == 1 && !bLeft) {
          penTarget->Destroy();
          bLeft = true;
        }
      });
      EXPECT_EQ(bLeft, bGone);
      pen->m_penWatcher->Destroy();
      pen->Destroy();
      if (!bGone) {
        penTarget->Destroy();
      }
    }
    EXPECT_EQ(arun[0].ctShots, iCharacter == 0 ? 8 : 2);
    EXPECT_EQ(arun[1].ctShots, arun[0].ctShots);
    EXPECT_EQ(arun[1].ctDraws, arun[0].ctDraws);
  }
}

// Bullets above 100 lose a third, 100 and rockets are taken in full; walkers of one character
// never hurt each other, of the other character do.
TEST_F(WalkerTest, DamageItTakes)
{
  CWalker *penSoldier = Walker(0);
  CWalker *penSoldier2 = Walker(0, FLOAT3D(20, 0.05f, 0));
  CWalker *penSergeant = Walker(1, FLOAT3D(-20, 0.05f, 0));
  CEntity *penProbe = Probe();
  Ticks(2);
  const FLOAT f100 = HealthTaken(penSergeant, penProbe, DMT_BULLET, 100.0f);
  ASSERT_GT(f100, 0.0f);
  EXPECT_NEAR(HealthTaken(penSergeant, penProbe, DMT_BULLET, 150.0f), f100 * 0.999f, 1e-3f);
  const FLOAT fRocket100 = HealthTaken(penSergeant, penProbe, DMT_PROJECTILE, 100.0f);
  EXPECT_NEAR(HealthTaken(penSergeant, penProbe, DMT_PROJECTILE, 150.0f), fRocket100 * 1.5f, 1e-3f);
  EXPECT_EQ(HealthTaken(penSoldier, penSoldier2, DMT_PROJECTILE, 50.0f), 0.0f);
  EXPECT_GT(HealthTaken(penSoldier, penSergeant, DMT_PROJECTILE, 50.0f), 0.0f);
  EXPECT_GT(HealthTaken(penSergeant, penSoldier, DMT_PROJECTILE, 50.0f), 0.0f);
}

// Its fall: the walking sound stops, one last projectile pitched 5 to 15 degrees down at 0.9 s
// from one of the two places above the body, dust at 1.15 s stretched (1.5x, x, x) and raised
// 0.35x (x 2 for the Soldier, 4 for the Sergeant); then the base removes the corpse.
TEST_F(WalkerTest, FallsWithALastShot)
{
  const struct {
    INDEX iCharacter, iKind;
    FLOAT x, s;
  } aRows[] = {{0, 44, 2, 0.5f}, {1, 4, 4, 1}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iCharacter);
    CWalker *pen = Walker(r.iCharacter);
    const CEntityPointer penKept = pen;
    Ticks(2);
    pen->WalkingAnim();
    Kill(pen);
    ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
    const FLOAT tmDeath = Now();
    EXPECT_FALSE(pen->m_soFeet.IsPlaying());
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 9);
    EXPECT_EQ(pen->GetCollisionBoxIndex(), 1);
    const std::vector<LaunchedShot> ashot = FirstLaunched(30, {r.iKind});
    ASSERT_EQ(ashot.size(), 1u);
    EXPECT_NEAR(ashot[0].tm - tmDeath, 0.9f, 1e-3f);
    const FLOAT aPitch = ((CMovableEntity *)ashot[0].pen)->en_plLastPlacement.pl_aOrientation(2);
    EXPECT_GE(aPitch, -15.0f - 1e-3f);
    EXPECT_LE(aPitch, -5.0f + 1e-3f);
    const FLOAT3D vHigh(0, 7 * r.s, -2 * r.s), vSide(3.75f * r.s, 4.2f * r.s, -2.5f * r.s);
    const FLOAT3D vFrom = ashot[0].vPosition - ashot[0].plShooter.pl_vPosition;
    EXPECT_TRUE((vFrom - vHigh).Length() < 1e-2f || (vFrom - vSide).Length() < 1e-2f);
    ASSERT_TRUE(TickUntil([&] { return !EffectsOf(BET_DUST_FALL).empty(); }, 20));
    EXPECT_NEAR(Now() - tmDeath, 1.15f, 1e-3f);
    CEntity *penDust = EffectsOf(BET_DUST_FALL)[0];
    EXPECT_EQ(((CBasicEffect *)penDust)->m_vStretch, FLOAT3D(1.5f * r.x, r.x, r.x));
    EXPECT_NEAR(penDust->GetPlacement().pl_vPosition(2) - pen->GetPlacement().pl_vPosition(2), 0.35f * r.x, 1e-3f);
    ASSERT_TRUE(TickUntil([&] { return (penKept->GetFlags() & ENF_DELETED) != 0; }, 400));
    for (CEntity *penEffect : Alive("BasicEffect")) {
      penEffect->Destroy();
    }
    ClearShots();
  }
}

}  // namespace
