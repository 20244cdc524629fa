// The scorpman: its record and muzzle light, its two variants, the minigun burst and its bullets,
// the blocked line of fire, the kick, sleeping and waking, and its kill texts.

#include "HeavyRig.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/Scorpman.h>

// This file's names, apart from those of the files compiled with it.
namespace scorpmantests {

using namespace felmortest;

namespace {

const ULONG SCORPMAN_TYPE = 0x13201, SCORPMAN_SLEEPING = 0x13206;
const ULONG ENEMY_DEATH_TARGET = 0x13654;

class ScorpmanTest : public HeavyTest {
protected:
  CScorpman *Scorpman(INDEX iType, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0), BOOL bSleeping = FALSE,
                      const std::function<void(CEnemyBase *)> &fnBefore = nullptr)
  {
    return (CScorpman *)Heavy("Scorpman", v, [&](CEnemyBase *pen) {
      Property<INDEX>(pen, SCORPMAN_TYPE) = iType;
      Property<BOOL>(pen, SCORPMAN_SLEEPING) = bSleeping;
      if (fnBefore) {
        fnBefore(pen);
      }
    });
  }
  // A target a bullet meets, standing where it is put.
  CHitLog *BodyLog(const FLOAT3D &v)
  {
    CHitLog *pen = HitLog(v);
    GiveBody(pen, BODY_MODEL);
    return pen;
  }
  // The bullets fired in the coming ticks, by the trails they leave: the times they came.
  std::vector<FLOAT> Bullets(INDEX ct, CScorpman *pen, FLOAT *ptmSoundOn = nullptr, FLOAT *ptmSoundOff = nullptr)
  {
    std::vector<FLOAT> atm;
    bool bWasPlaying = pen->m_soSound.IsPlaying();
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      const std::vector<CEntity *> apenTrails = EffectsOf(BET_BULLET_TRAIL);
      for (size_t iTrail = 0; iTrail < apenTrails.size(); iTrail++) {
        atm.push_back(Now());
        apenTrails[iTrail]->Destroy();
      }
      const bool bPlaying = pen->m_soSound.IsPlaying();
      if (bPlaying && !bWasPlaying && ptmSoundOn != nullptr) {
        *ptmSoundOn = Now();
      }
      if (!bPlaying && bWasPlaying && ptmSoundOff != nullptr) {
        *ptmSoundOff = Now();
      }
      bWasPlaying = bPlaying;
    }
    return atm;
  }
};

TEST_F(ScorpmanTest, RecordLightAndTexts)
{
  ExpectClassRecord({&CScorpman_DLLClass, 306, 6, 15, 25, {0x1320000, 0x1320009, 0x132000e, 0x1320011, 0x1320014, 1}});
  EXPECT_STREQ(CScorpman_DLLClass.dec_strName, "Scorpman");
  using P = CEntityProperty;
  CScorpman *pen = (CScorpman *)Create("Scorpman");
  ExpectPropertyTable(pen, {{1, P::EPT_ENUM, "Type", 'Y'}, {2, P::EPT_INDEX, "", 0}, {3, P::EPT_INDEX, "", 0},
                            {4, P::EPT_FLOAT, "", 0}, {5, P::EPT_ANIMOBJECT, "", 0}, {6, P::EPT_BOOL, "Sleeping", 'S'}});
  EXPECT_STREQ(ScorpmanType_enum.NameForValue(2), "Obsolete");
  EDeath eDeath;
  eDeath.eLastDamage.dmtType = DMT_CLOSERANGE;
  EXPECT_EQ(pen->GetPlayerKillDescription("Di", eDeath), "Di was stabbed by an Arachnoid");
  eDeath.eLastDamage.dmtType = DMT_BULLET;
  EXPECT_EQ(pen->GetPlayerKillDescription("Di", eDeath), "An Arachnoid poured lead into Di");

  // the muzzle light from the start on, built again when read, none for a prediction copy
  CScorpman *penStarted = Scorpman(1);
  EXPECT_NE(penStarted->m_aoLightAnimation.GetData(), nullptr);
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CScorpman *penLoaded = (CScorpman *)Create("Scorpman");
  try {
    penLoaded->Read_t(&strm);
  } catch (char *strError) {
    FAIL() << strError;
  }
  for (CScorpman *penLit : {penStarted, penLoaded}) {
    const CLightSource *pls = penLit->GetLightSource();
    ASSERT_NE(pls, nullptr);
    EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
    EXPECT_EQ(pls->ls_rHotSpot, 2.0f);
    EXPECT_EQ(pls->ls_rFallOff, 8.0f);
    EXPECT_EQ(pls->ls_colColor, 0x80808000UL);
    EXPECT_EQ(pls->ls_paoAnimation, &penLit->m_aoLightAnimation);
    EXPECT_EQ(pls->ls_penEntity, (CEntity *)penLit);
  }
  penLoaded->SetFlags(penLoaded->GetFlags() | 0x20000);
  EXPECT_EQ(penLoaded->GetLightSource(), nullptr);
  penLoaded->SetFlags(penLoaded->GetFlags() & ~0x20000);
  EntityStats es;
  penStarted->FillEntityStatistics(&es);
  EXPECT_EQ(es.es_strName, "Scorpman General");
}

// Soldier and General, a stored type 2 played as a General, and the stretch multiplier acting
// twice.
TEST_F(ScorpmanTest, Variants)
{
  const struct {
    INDEX iType;
    FLOAT fMultiplier;
    INDEX iPlayed;
    FLOAT fHealth, fScore, fStretch, fMass;
  } aRows[] = {
      {0, 1.0f, 0, 300, 1000, 2, 1000}, {1, 1.0f, 1, 600, 5000, 3, 1500}, {2, 1.0f, 1, 600, 5000, 3, 1500},
      {0, 1.5f, 0, 300, 1000, 4.5f, 1000},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iType << " x" << r.fMultiplier);
    CScorpman *pen = Scorpman(r.iType, FLOAT3D(0, 0.05f, 0), FALSE, [&](CEnemyBase *penNew) { penNew->m_fStretchMultiplier = r.fMultiplier; });
    Ticks(2);
    EXPECT_EQ(pen->m_stType, r.iPlayed);
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_FLOAT_EQ(pen->en_pmoModelObject->mo_Stretch(1), r.fStretch);
    EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, r.fMass);
    EXPECT_EQ(pen->m_fCloseDistance, 5.0f);
    EXPECT_EQ(pen->ForcesCannonballToExplode(), r.iPlayed == 1);
    // the gun idles on the body, without its flare
    CAttachmentModelObject *pamoGun = pen->en_pmoModelObject->GetAttachmentModel(0);
    ASSERT_NE(pamoGun, nullptr);
    EXPECT_EQ(pamoGun->amo_moModelObject.GetAttachmentModel(0), nullptr);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
  }
}

// The burst: 2 s for a Soldier and 4 s for a General, halved at difficulty 0 or below; the first
// step fires nothing, then a bullet every 0.2 s, 3 points of Bullets from the scorpman; the fire
// sound plays for the burst and the flare shows on the spinning gun.
TEST_F(ScorpmanTest, Bursts)
{
  const struct {
    INDEX iType, iDifficulty;
    FLOAT tmBurst;
  } aRows[] = {{0, 1, 2.0f}, {0, 0, 1.0f}, {1, 2, 4.0f}, {1, -1, 2.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iType << " at difficulty " << r.iDifficulty);
    SetSessionWord(7, r.iDifficulty);
    CScorpman *pen = Scorpman(r.iType);
    CHitLog *penLog = BodyLog(FLOAT3D(0, 0.05f, -20));
    Ticks(2);
    pen->m_penEnemy = penLog;
    Call(pen, STATE_CScorpman_Fire);
    FLOAT tmOn = -1.0f, tmOff = -1.0f;
    std::vector<FLOAT> atm = Bullets(60, pen, &tmOn, &tmOff);
    ASSERT_GT(tmOn, 0.0f) << "the burst began";
    CAttachmentModelObject *pamoGun = pen->en_pmoModelObject->GetAttachmentModel(0);
    EXPECT_NE(pamoGun->amo_moModelObject.GetAttachmentModel(0), nullptr) << "the flare";
    EXPECT_EQ(pamoGun->amo_moModelObject.GetAnim(), 2);
    EXPECT_EQ(pen->m_aoLightAnimation.GetAnim(), 3) << "the muzzle flashes";
    const std::vector<FLOAT> atmMore = Bullets(100, pen, &tmOn, &tmOff);
    atm.insert(atm.end(), atmMore.begin(), atmMore.end());
    EXPECT_NEAR(tmOff - tmOn, r.tmBurst, TICK + 1e-3f);
    const size_t ctBullets = (size_t)std::lround(r.tmBurst / 0.2f);
    ASSERT_EQ(atm.size(), ctBullets);
    EXPECT_NEAR(atm[0] - tmOn, 0.1f, 1e-3f);
    for (size_t i = 1; i < atm.size(); i++) {
      EXPECT_NEAR(atm[i] - atm[i - 1], 0.2f, 1e-3f) << i;
    }
    ASSERT_FALSE(penLog->hl_aHits.empty());
    for (const CHitLog::Hit &hit : penLog->hl_aHits) {
      EXPECT_EQ(hit.penInflictor, pen);
      EXPECT_EQ(hit.iType, (INDEX)DMT_BULLET);
      EXPECT_EQ(hit.fAmount, 3.0f);
    }
    EXPECT_EQ(pamoGun->amo_moModelObject.GetAttachmentModel(0), nullptr) << "the flare is gone";
    EXPECT_EQ(pen->m_aoLightAnimation.GetAnim(), 5) << "the light is off";
    EXPECT_FALSE(InStack(pen, STATE_CScorpman_Fire, 8));
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penLog->Destroy();
  }
}

// A wall between the muzzle and the target: no burst and no sound. A target that leaves the game
// during the burst has the burst fired on at where it stood: the burst and the attack last as
// long as at a target that stays.
TEST_F(ScorpmanTest, NoBurstThroughAWallButOnAtATargetThatIsGone)
{
  CScorpman *pen = Scorpman(0);
  CHitLog *penLog = BodyLog(FLOAT3D(0, 0.05f, -20));
  CEntity *penWall = Create("WorldBase");
  penWall->Initialize(EVoid());
  AddBrushBox(penWall, FLOAT3D(-10, 0, -11), FLOAT3D(10, 20, -10), FALSE);
  penWall->UpdateSpatialRange();
  penWall->SetPlacement(penWall->GetPlacement());
  Ticks(2);
  pen->m_penEnemy = penLog;
  Call(pen, STATE_CScorpman_Fire);
  EXPECT_FALSE(InStack(pen, STATE_CScorpman_Fire, 8));
  FLOAT tmOn = -1.0f;
  EXPECT_TRUE(Bullets(60, pen, &tmOn).empty());
  EXPECT_LT(tmOn, 0.0f) << "no sound";
  penWall->Destroy();
  pen->m_penWatcher->Destroy();
  pen->Destroy();
  penLog->Destroy();

  SetSessionWord(7, 1);
  AttackRun arun[2];
  INDEX actBurst[2] = {0, 0};   // ticks of the burst's sound
  for (bool bGone : {false, true}) {
    SCOPED_TRACE(bGone ? "gone" : "stays");
    pen = Scorpman(0, FLOAT3D(5, 0.05f, 0));
    penLog = BodyLog(FLOAT3D(0, 0.05f, -20));
    Ticks(2);
    pen->m_penEnemy = penLog;
    INDEX &ctBurst = actBurst[bGone];
    arun[bGone] = RunAttack(pen, STATE_CScorpman_Fire, 8, [&](INDEX) {
      ctBurst += pen->m_soSound.IsPlaying();
      if (bGone && ctBurst == 5) {
        penLog->Destroy();
      }
    });
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    if (!bGone) {
      penLog->Destroy();
    }
  }
  EXPECT_GE(actBurst[0], 39) << "a burst of 2 s";
  EXPECT_EQ(actBurst[1], actBurst[0]);
  EXPECT_EQ(arun[1].ctTicks, arun[0].ctTicks);
}

// During a burst a Soldier is wounded only once 50 more damage came (a General 100).
TEST_F(ScorpmanTest, WoundedOutOfABurstOnlyAfterEnoughDamage)
{
  for (INDEX iType : {0, 1}) {
    SCOPED_TRACE(iType);
    const FLOAT fGuard = iType == 0 ? 50.0f : 100.0f;
    CScorpman *pen = Scorpman(iType);
    CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -30));
    CEntity *penProbe = Probe();
    Ticks(2);
    ETrigger eTrigger;
    eTrigger.penCaused = penTarget;
    Send(pen, eTrigger);
    // into its attack, then wait for a burst
    ASSERT_TRUE(TickUntil([&] { return pen->m_soSound.IsPlaying() && InStack(pen, STATE_CScorpman_Fire, 8); }, 200));
    penProbe->InflictDirectDamage(pen, penProbe, DMT_CLOSERANGE, fGuard - 1.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    Ticks(2);
    EXPECT_FALSE(InStack(pen, STATE_CEnemyBase_BeWounded, 2));
    EXPECT_TRUE(InStack(pen, STATE_CScorpman_Fire, 8));
    penProbe->InflictDirectDamage(pen, penProbe, DMT_CLOSERANGE, 2.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    Ticks(2);
    EXPECT_TRUE(InStack(pen, STATE_CEnemyBase_BeWounded, 2));
    EXPECT_FALSE(pen->m_soSound.IsPlaying() && pen->en_pmoModelObject->GetAnim() == 3);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penTarget->Destroy();
  }
}

// The kick: 20 (Soldier) or 40 (General) of close range under 5, also on a target that left the
// game during the 0.5 s wind-up where it stood; none on one that stepped away. Nothing a scorpman inflicts hurts a scorpman.
TEST_F(ScorpmanTest, KicksAndItsOwnKind)
{
  const struct {
    INDEX iType;
    const char *strCase;
    FLOAT fDamage;
  } aRows[] = {{0, "stays", 20}, {1, "stays", 40}, {0, "steps away", 0}, {1, "gone", 40}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iType << " " << r.strCase);
    const std::string strCase = r.strCase;
    CScorpman *pen = Scorpman(r.iType);
    CHitLog *penLog = HitLog(FLOAT3D(0, 0.05f, -4.5f));
    const CEntityPointer penLogKept = penLog;   // its log is read after it left the game
    Ticks(2);
    pen->m_penEnemy = penLog;
    Call(pen, STATE_CScorpman_Hit);
    Ticks(5);
    if (strCase == "steps away") {
      penLog->Teleport(At(FLOAT3D(0, 0.05f, -5.5f)), FALSE);
    } else if (strCase == "gone") {
      penLog->Destroy();
    }
    Ticks(20);
    if (r.fDamage > 0.0f) {
      ASSERT_EQ(penLog->hl_aHits.size(), 1u);
      EXPECT_EQ(penLog->hl_aHits[0].iType, (INDEX)DMT_CLOSERANGE);
      EXPECT_EQ(penLog->hl_aHits[0].fAmount, r.fDamage);
      EXPECT_EQ(penLog->hl_aHits[0].penInflictor, pen);
    } else {
      EXPECT_TRUE(penLog->hl_aHits.empty());
    }
    EXPECT_FALSE(InStack(pen, STATE_CScorpman_Hit, 4));
    pen->m_penWatcher->Destroy();
    pen->Destroy();
  }
  CScorpman *penA = Scorpman(0);
  CScorpman *penB = Scorpman(1, FLOAT3D(10, 0.05f, 0));
  Ticks(2);
  for (DamageType dmt : {DMT_BULLET, DMT_CLOSERANGE}) {
    EXPECT_EQ(HealthTaken(penA, penB, dmt, 20.0f), 0.0f);
  }
  EXPECT_GT(HealthTaken(penA, Probe(), DMT_BULLET, 20.0f), 0.0f);
}

// Asleep it lies in animation 7 and ignores sight and sound; damage wakes it, and right after
// the wake-up animation it triggers its death target and enters the main loop; a trigger wakes
// it too and makes its causer the target.
TEST_F(ScorpmanTest, SleepsAndWakes)
{
  for (const char *strWaker : {"damage", "trigger"}) {
    SCOPED_TRACE(strWaker);
    const std::string strHow = strWaker;
    CProbe *penDeathTarget = Probe();
    CScorpman *pen = Scorpman(0, FLOAT3D(0, 0.05f, 0), TRUE,
                              [&](CEnemyBase *penNew) { Property<CEntityPointer>(penNew, ENEMY_DEATH_TARGET) = penDeathTarget; });
    CEntity *penPlayer = Target(FLOAT3D(0, 0.05f, -15));
    Ticks(3);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 7);
    EXPECT_TRUE(InStack(pen, STATE_CScorpman_Sleep, 2));
    // what it sees and hears does not wake it
    EWatch eWatch;
    eWatch.penSeen = penPlayer;
    Send(pen, eWatch);
    ESound eSound;
    eSound.penTarget = penPlayer;
    Send(pen, eSound);
    Ticks(3);
    EXPECT_TRUE(InStack(pen, STATE_CScorpman_Sleep, 2));
    EXPECT_EQ(pen->m_penEnemy, nullptr);
    if (strHow == "damage") {
      CEntity *penProbe = Probe();
      penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 5.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    } else {
      ETrigger eTrigger;
      eTrigger.penCaused = penPlayer;
      Send(pen, eTrigger);
    }
    ASSERT_TRUE(TickUntil([&] { return InStack(pen, STATE_CScorpman_WakeUp, 2); }, 3));
    const FLOAT tmWake = Now();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 8);
    const FLOAT tmAnim = pen->GetCurrentAnimLength();
    EXPECT_EQ(penDeathTarget->Count(EVENTCODE_ETrigger), 0);
    ASSERT_TRUE(TickUntil([&] { return penDeathTarget->Count(EVENTCODE_ETrigger) > 0; }, 80));
    EXPECT_NEAR(Now() - tmWake, tmAnim, TICK + 1e-3f);
    EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
    EXPECT_FALSE(InStack(pen, STATE_CScorpman_PreMainLoop, 3));
    if (strHow == "trigger") {
      EXPECT_EQ(pen->m_penEnemy, penPlayer);
    }
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penPlayer->Destroy();
  }
}

// Killed asleep, it dies through the base's Die: no longer alive, removed in the end.
TEST_F(ScorpmanTest, KilledAsleepDiesAsAnyEnemy)
{
  CScorpman *pen = Scorpman(1, FLOAT3D(0, 0.05f, 0), TRUE);
  const CEntityPointer penKept = pen;
  Ticks(3);
  Kill(pen);
  ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
  EXPECT_TRUE(InStack(pen, STATE_CEnemyBase_Die, 2));
  ASSERT_TRUE(TickUntil([&] { return (penKept->GetFlags() & ENF_DELETED) != 0; }, 400));
}

}  // namespace

}  // namespace scorpmantests
