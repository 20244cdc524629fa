// The music holder (its tracks started paused and the light one heard, the fight's score choosing
// and cross-fading the music, the fuss list's upkeep, the changes a changer asks for, the level's
// counts of enemies and secrets) and the music changer that asks.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Sound/SoundMixer.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicChanger.h>
#include <Felmor/Level/MusicFade.h>
#include <Felmor/Level/MusicHolder.h>

#include <cmath>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace musicholdertests {

using namespace felmortest;

namespace {

ULONG MH(INDEX n) { return (222UL << 8) + n; }
ULONG MC(INDEX n) { return (225UL << 8) + n; }

const ULONG ENEMY_SCORE = 0x1368E, ENEMY_LASTFUSS = 0x1368D, ENEMY_HOLDER = 0x1368C, ENEMY_TEMPLATE = 0x13656;
const ULONG SPAWNER_TOTAL = 0x13008, SPAWNER_TYPE = 0x1300F, TRIGGER_SCORE = 0xCD10;

// Test tracks: 16-bit mono at 22,050 Hz of a plain tone, long ones looping for the whole test,
// short ones ending after a tenth of a second.
const char *LONG_A = "Sounds/MusicTest/LongA.wav";
const char *LONG_B = "Sounds/MusicTest/LongB.wav";
const char *SHORT_A = "Sounds/MusicTest/ShortA.wav";
const char *SHORT_B = "Sounds/MusicTest/ShortB.wav";

void PutLE(std::string &str, ULONG ul, INDEX ctBytes)
{
  for (INDEX i = 0; i < ctBytes; i++) {
    str += (char)(ul >> (8 * i));
  }
}

std::string Wave(FLOAT fSeconds)
{
  const INDEX ctSamples = (INDEX)(fSeconds * 22050);
  std::string str = "RIFF";
  PutLE(str, 36 + ctSamples * 2, 4);
  str += "WAVEfmt ";
  PutLE(str, 16, 4);
  PutLE(str, 1, 2);
  PutLE(str, 1, 2);
  PutLE(str, 22050, 4);
  PutLE(str, 44100, 4);
  PutLE(str, 2, 2);
  PutLE(str, 16, 2);
  str += "data";
  PutLE(str, ctSamples * 2, 4);
  for (INDEX i = 0; i < ctSamples; i++) {
    PutLE(str, (ULONG)(SWORD)(8000.0 * std::sin(i * 0.1)), 2);
  }
  return str;
}

// Stands in for the holder: a probe that answers to the holder's name.
class CNamedProbe : public TProbe<CEntity> {
public:
  const CTString &GetName(void) const override
  {
    static CTString strName("MusicHolder");
    return strName;
  }
};
CDLLEntityClass _decNamedProbe = {NULL, 0, NULL, 0, NULL, 0, "MusicHolderProbe", "", 32144, &CEntity_DLLClass,
                                  [](void) -> CEntity * { return new CNamedProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class MusicHolderTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    static bool bWritten = false;
    if (!bWritten) {
      WriteData(LONG_A, Wave(60.0f));
      WriteData(LONG_B, Wave(60.0f));
      WriteData(SHORT_A, Wave(0.1f));
      WriteData(SHORT_B, Wave(0.1f));
      bWritten = true;
    }
  }

  // A holder with these tracks for light, medium and heavy, started and past its start.
  CMusicHolder *Holder(const char *strLight, const char *strMedium, const char *strHeavy, FLOAT fVolumeLight = 1.0f)
  {
    CMusicHolder *pen = (CMusicHolder *)Create("MusicHolder");
    Property<CTFileName>(pen, MH(10)) = CTString(strLight);
    Property<CTFileName>(pen, MH(11)) = CTString(strMedium);
    Property<CTFileName>(pen, MH(12)) = CTString(strHeavy);
    Property<FLOAT>(pen, MH(20)) = fVolumeLight;
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  CSoundObject &Channel(CEntity *pen, INDEX iType, INDEX iChannel) { return Property<CSoundObject>(pen, MH(120 + 100 * iChannel + iType)); }
  FLOAT &Level(CEntity *pen, INDEX iType, INDEX iChannel) { return Property<FLOAT>(pen, MH(110 + 100 * iChannel + iType)); }
  INDEX ActiveType(CEntity *pen) { return Property<INDEX>(pen, MH(103)); }
  FLOAT FadeTime(CEntity *pen) { return Property<FLOAT>(pen, MH(101)); }
  static bool Paused(CSoundObject &so) { return (so.so_slFlags & SPF_PAUSED) != 0; }

  // A test enemy in the fuss with that score.
  CEnemyBase *Fighter(FLOAT fScore)
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test/TestEnemy");
    pen->Initialize(EVoid());
    Property<FLOAT>(pen, ENEMY_SCORE) = fScore;
    pen->AddToFuss();
    return pen;
  }
  void ChangeMusic(CEntity *pen, INDEX iType, const char *strFile, FLOAT fVolume, BOOL bForce)
  {
    EChangeMusic e;
    e.mtType = (MusicType)iType;
    e.fnMusic = CTString(strFile);
    e.fVolume = fVolume;
    e.bForceStart = bForce;
    Send(pen, e);
  }
  // Half a second of the sound mixed, as a mixing pass of the library at 44.1 kHz would (the
  // session has no library of its own): a short track ends.
  void MixOut(CSoundObject &so)
  {
    std::vector<SLONG> asl(2 * 22050 + 2);
    pvMixerBuffer = asl.data();
    slMixerBufferSize = 22050;
    slMixerBufferSampleRate = 44100;
    so.so_slFlags |= SPF_PREPARED;
    MixSound(&so);
    pvMixerBuffer = NULL;
  }
};

TEST(MusicFadeFactors, MatchTheirFadeTimes)
{
  const struct {
    FLOAT fTime, fIn, fOut;
  } aCases[] = {{0.5f, 1.4758f, 0.6776f}, {1.0f, 1.2148f, 0.8232f}, {2.0f, 1.1022f, 0.9073f}};
  for (const auto &c : aCases) {
    EXPECT_NEAR(FadeInFactor(c.fTime), c.fIn, 0.00005f) << c.fTime;
    EXPECT_NEAR(FadeOutFactor(c.fTime), c.fOut, 0.00005f) << c.fTime;
  }
}

// Every track waits paused on channel 0; the light one is heard at full level; empty tracks play
// nothing; the level's enemies are counted a tick later.
TEST_F(MusicHolderTest, StartsItsTracksPausedAndTheLightOneHeard)
{
  CEntity *penEnemy = Create("Test/TestEnemy");
  CMusicHolder *pen = (CMusicHolder *)Create("MusicHolder");
  Property<CTFileName>(pen, MH(10)) = CTString(LONG_A);
  Property<CTFileName>(pen, MH(11)) = CTString(LONG_B);
  Property<FLOAT>(pen, MH(20)) = 0.8f;
  Property<FLOAT>(pen, MH(21)) = 0.6f;
  pen->Initialize(EVoid());
  Tick();

  CSoundObject &soLight = Channel(pen, 0, 0);
  ASSERT_TRUE(soLight.IsPlaying());
  EXPECT_FALSE(Paused(soLight));
  EXPECT_EQ(soLight.so_slFlags & 0xFF, 0xC1u);
  EXPECT_EQ(Level(pen, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(soLight.so_spNew.sp_fLeftVolume, 0.8f * 0.25f);
  EXPECT_FLOAT_EQ(soLight.so_spNew.sp_fRightVolume, 0.8f * 0.25f);
  EXPECT_EQ(Property<INDEX>(pen, MH(130)), 0);

  CSoundObject &soMedium = Channel(pen, 1, 0);
  ASSERT_TRUE(soMedium.IsPlaying());
  EXPECT_TRUE(Paused(soMedium));
  EXPECT_EQ(soMedium.so_slFlags & 0xFF, 0xC1u);
  EXPECT_FLOAT_EQ(Level(pen, 1, 0), 0.02f);
  EXPECT_FLOAT_EQ(soMedium.so_spNew.sp_fLeftVolume, 0.02f * 0.25f);

  for (INDEX iType = 2; iType < 5; iType++) {
    EXPECT_FALSE(Channel(pen, iType, 0).IsPlaying()) << iType;
    EXPECT_FALSE(Channel(pen, iType, 1).IsPlaying()) << iType;
    EXPECT_EQ(Property<INDEX>(pen, MH(130 + iType)), 1) << iType;
  }
  EXPECT_EQ(pen->m_ctLevelEnemies, 0);
  Tick();
  EXPECT_EQ(pen->m_ctLevelEnemies, 1);
  (void)penEnemy;
}

// The score of the fight picks the music: thresholds count as reached, heavy music holds until
// nobody fights, and light music comes back slower than the fight music arrives.
TEST_F(MusicHolderTest, TheScoreChoosesTheMusic)
{
  const struct {
    INDEX iFrom;             // the type heard before
    FLOAT fScore;
    INDEX iTo;
    FLOAT fFadeTime;
  } aCases[] = {
      {0, 99.0f, 0, 2.0f},    {0, 100.0f, 1, 1.0f},  {0, 999.0f, 1, 1.0f}, {0, 1000.0f, 2, 1.0f},
      {1, 500.0f, 1, 1.0f},   {1, 1000.0f, 2, 1.0f}, {1, 0.0f, 0, 2.0f},   {2, 2000.0f, 2, 1.0f},
      {2, 50.0f, 2, 1.0f},    {2, 0.0f, 0, 2.0f},    {4, 5000.0f, 4, 0.5f},
  };
  for (const auto &c : aCases) {
    CMusicHolder *pen = Holder(LONG_A, LONG_A, LONG_B);
    CEnemyBase *penEnemy = Fighter(c.fScore);
    Property<INDEX>(pen, MH(103)) = c.iFrom;
    Ticks(2);
    EXPECT_EQ(ActiveType(pen), c.iTo) << c.iFrom << " " << c.fScore;
    EXPECT_EQ(FadeTime(pen), c.fFadeTime) << c.iFrom << " " << c.fScore;
    penEnemy->RemoveFromFuss();
    pen->Destroy();
    penEnemy->Destroy();
  }
}

// Heavy music does not step back to medium while the score falls; a full cross-fade at fade time
// 1.0 takes about two seconds of game time, as a step comes every two ticks.
TEST_F(MusicHolderTest, HeavyHoldsAndAFullFadeTakesTwiceTheFadeTime)
{
  CMusicHolder *pen = Holder(LONG_A, LONG_A, LONG_B);
  CEnemyBase *penEnemy = Fighter(1000.0f);
  INDEX ctTicks = 0;
  while (Level(pen, 2, 0) < 0.98f && ctTicks < 100) {
    Tick();
    ctTicks++;
  }
  EXPECT_EQ(ActiveType(pen), 2);
  EXPECT_GE(ctTicks, 38);
  EXPECT_LE(ctTicks, 42);
  EXPECT_FALSE(Paused(Channel(pen, 2, 0)));
  // the light track falls below 0.02 in as many steps, and pauses at the next
  Ticks(4);
  EXPECT_TRUE(Paused(Channel(pen, 0, 0)));

  for (FLOAT fScore : {2000.0f, 500.0f, 50.0f}) {
    Property<FLOAT>(penEnemy, ENEMY_SCORE) = fScore;
    Ticks(4);
    EXPECT_EQ(ActiveType(pen), 2) << fScore;
  }
  penEnemy->RemoveFromFuss();
  Ticks(2);
  EXPECT_EQ(ActiveType(pen), 0);
}

// Who has not fought for more than ten seconds leaves the fuss; who is gone without leaving is
// dropped unread.
TEST_F(MusicHolderTest, KeepsItsFussListClean)
{
  CMusicHolder *pen = Holder(LONG_A, LONG_A, LONG_B);
  Ticks(10);
  CEnemyBase *penKept = Fighter(10.0f);
  CEnemyBase *penOld = Fighter(20.0f);
  ASSERT_EQ(pen->m_cenFightingEnemies.Count(), 2);
  EXPECT_EQ(pen->GetFussMakersScore(), 30);
  const FLOAT tmNow = _pTimer->CurrentTick();
  Property<FLOAT>(penKept, ENEMY_LASTFUSS) = tmNow - 10.0f;
  Property<FLOAT>(penOld, ENEMY_LASTFUSS) = tmNow - 10.05f;
  pen->CheckOldFussMakers();
  ASSERT_EQ(pen->m_cenFightingEnemies.Count(), 1);
  EXPECT_EQ(&pen->m_cenFightingEnemies[0], penKept);
  EXPECT_TRUE(Property<CEntityPointer>(penOld, ENEMY_HOLDER) == NULL);
  EXPECT_TRUE(Property<CEntityPointer>(penKept, ENEMY_HOLDER) == pen);

  // the evaluation drops it too, and it joins again when it fights
  Property<FLOAT>(penKept, ENEMY_LASTFUSS) = -100.0f;
  Ticks(2);
  EXPECT_EQ(pen->m_cenFightingEnemies.Count(), 0);
  penKept->AddToFuss();
  EXPECT_EQ(pen->m_cenFightingEnemies.Count(), 1);
  penKept->RemoveFromFuss();

  // an enemy destroyed while listed stays in memory until the holder drops it, its score unread
  CEntityPointer penGone = Fighter(5000.0f);
  penGone->Destroy();
  ASSERT_TRUE(penGone->en_ulFlags & ENF_DELETED);
  ASSERT_EQ(pen->m_cenFightingEnemies.Count(), 1);
  Ticks(2);
  EXPECT_EQ(pen->m_cenFightingEnemies.Count(), 0);
  EXPECT_EQ(ActiveType(pen), 0);
}

// A boss that has not fought for ten seconds leaves the fuss as it leaves it when it dies: while
// another boss is the level's, it is reported and the level's boss cleared; the level's own boss
// leaves it named.
TEST_F(MusicHolderTest, AStaleBossLeavesAsItDoesWhenItDies)
{
  CMusicHolder *pen = Holder(LONG_A, "", "");
  Ticks(10);
  CEnemyBase *apenBosses[2];
  for (CEnemyBase *&penBoss : apenBosses) {
    penBoss = Fighter(10.0f);
    penBoss->m_bBoss = TRUE;
    penBoss->AddToFuss();
  }
  ASSERT_EQ(pen->m_penLevelBoss, apenBosses[1]);
  Console();
  const struct {
    INDEX iStale;
    bool bReported;
    CEntity *penBossAfter;
  } aCases[] = {{0, true, NULL}, {1, false, apenBosses[1]}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iStale);
    Property<FLOAT>(apenBosses[c.iStale], ENEMY_LASTFUSS) = _pTimer->CurrentTick() - 10.05f;
    pen->CheckOldFussMakers();
    EXPECT_EQ(Console().find("More than one boss active!") != std::string::npos, c.bReported);
    EXPECT_EQ(pen->m_penLevelBoss, c.penBossAfter);
    EXPECT_TRUE(Property<CEntityPointer>(apenBosses[c.iStale], ENEMY_HOLDER) == NULL);
    EXPECT_FALSE(pen->m_cenFightingEnemies.IsMember(apenBosses[c.iStale]));
    // the other boss fights on as the level's
    apenBosses[1]->AddToFuss();
  }
}

// A holder that ends lets go of the enemies it lists.
TEST_F(MusicHolderTest, AnEndingHolderReleasesItsFuss)
{
  CMusicHolder *pen = Holder(LONG_A, "", "");
  CEntityPointer penEnemy = Fighter(100.0f);
  const INDEX ctRefs = penEnemy->en_ctReferences;
  pen->Destroy();
  EXPECT_EQ(penEnemy->en_ctReferences, ctRefs - 1);
  EXPECT_EQ(pen->m_cenFightingEnemies.Count(), 0);
}

// A new track for the heard type fades in on the other channel while the old one fades out and
// is left paused; a track for a type not heard waits paused and silent.
TEST_F(MusicHolderTest, NewTracksCrossFade)
{
  CMusicHolder *pen = Holder(LONG_A, "", "");
  ChangeMusic(pen, 0, LONG_B, 1.0f, FALSE);
  ChangeMusic(pen, 4, LONG_B, 1.0f, FALSE);
  Tick();
  EXPECT_EQ(Property<INDEX>(pen, MH(130)), 1);
  CSoundObject &soOld = Channel(pen, 0, 0);
  CSoundObject &soNew = Channel(pen, 0, 1);
  ASSERT_TRUE(soNew.IsPlaying());
  EXPECT_FALSE(Paused(soNew));
  EXPECT_FALSE(Paused(soOld));
  const FLOAT fNew = Level(pen, 0, 1);
  const FLOAT fOld = Level(pen, 0, 0);
  Ticks(2);
  EXPECT_GT(Level(pen, 0, 1), fNew);
  EXPECT_LT(Level(pen, 0, 0), fOld);
  Ticks(100);   // fade time 2.0: four seconds and a step
  EXPECT_GE(Level(pen, 0, 1), 0.98f);
  EXPECT_FALSE(Paused(soNew));
  EXPECT_TRUE(soOld.IsPlaying());
  EXPECT_TRUE(Paused(soOld));
  EXPECT_LT(Level(pen, 0, 0), 0.02f);

  CSoundObject &soContinuous = Channel(pen, 4, 0);
  EXPECT_TRUE(soContinuous.IsPlaying());
  EXPECT_TRUE(Paused(soContinuous));
  EXPECT_FLOAT_EQ(soContinuous.so_spNew.sp_fLeftVolume, 0.02f * 0.25f);
  EXPECT_EQ(ActiveType(pen), 0);
}

// A world, a demo or a saved game may hold any active channel: one that is neither 0 nor 1 is
// taken as 1, told once when the holder first uses it, and the music fades and changes on.
TEST_F(MusicHolderTest, ActiveChannelsOutOfRangeAreTakenAsOne)
{
  for (INDEX iChannel : {-1, 2, 0x40000001, (INDEX)0x80000000}) {
    SCOPED_TRACE(iChannel);
    CMusicHolder *pen = Holder(LONG_A, "", "");
    for (INDEX iType = 0; iType < 5; iType++) {
      Property<INDEX>(pen, MH(130 + iType)) = iChannel;
    }
    ReadBack(pen);
    Console();
    Ticks(3);
    EXPECT_EQ(Property<INDEX>(pen, MH(130)), 1);
    const std::string strLine =
        "MusicHolder: active channel " + std::to_string(iChannel) + " of music type 0 is neither 0 nor 1, 1 is taken\n";
    EXPECT_EQ(Console(), strLine);
    // a new track goes to the other channel, 0, and is faded in
    ChangeMusic(pen, 0, LONG_B, 1.0f, FALSE);
    ChangeMusic(pen, 4, LONG_B, 1.0f, FALSE);
    Ticks(3);
    EXPECT_EQ(Property<INDEX>(pen, MH(130)), 0);
    EXPECT_EQ(Property<INDEX>(pen, MH(134)), 0);
    EXPECT_TRUE(Channel(pen, 0, 0).IsPlaying());
    EXPECT_GT(Level(pen, 0, 0), 0.02f);   // above the low level it starts at
    pen->Destroy();
    Tick();
  }
}

// An empty file changes the volume only, 0 included; a music type out of range changes nothing.
TEST_F(MusicHolderTest, VolumeChangesAndBadTypes)
{
  CMusicHolder *pen = Holder(LONG_A, "", "");
  CSoundObject &so = Channel(pen, 0, 0);
  ChangeMusic(pen, 0, "", 0.5f, FALSE);
  Tick();
  EXPECT_EQ(Property<INDEX>(pen, MH(130)), 0);
  EXPECT_EQ(Property<FLOAT>(pen, MH(20)), 0.5f);
  EXPECT_FLOAT_EQ(so.so_spNew.sp_fLeftVolume, 0.5f * 0.25f);
  EXPECT_FALSE(Channel(pen, 0, 1).IsPlaying());

  ChangeMusic(pen, 0, "", 0.0f, FALSE);
  Ticks(4);
  EXPECT_TRUE(so.IsPlaying());
  EXPECT_FALSE(Paused(so));
  EXPECT_EQ(so.so_spNew.sp_fLeftVolume, 0.0f);
  EXPECT_EQ(so.so_spNew.sp_fRightVolume, 0.0f);

  ChangeMusic(pen, 9, LONG_B, 0.7f, TRUE);
  Ticks(2);
  EXPECT_EQ(ActiveType(pen), 0);
  for (INDEX iType = 0; iType < 5; iType++) {
    EXPECT_EQ(Property<INDEX>(pen, MH(130 + iType)), iType == 0 ? 0 : 1) << iType;
  }
  EXPECT_EQ(Property<FLOAT>(pen, MH(20)), 0.0f);
  EXPECT_EQ(Property<FLOAT>(pen, MH(24)), 1.0f);
}

// A forced event track is heard once, then the score chooses again; a second forced event track
// while the first plays leaves the music on type event, silent once it has ended.
TEST_F(MusicHolderTest, ForcedEventTracks)
{
  CMusicHolder *pen = Holder(LONG_A, LONG_B, "");
  ChangeMusic(pen, 3, SHORT_A, 1.0f, TRUE);
  Tick();
  EXPECT_EQ(ActiveType(pen), 3);
  CSoundObject &soFirst = Channel(pen, 3, 0);
  ASSERT_TRUE(soFirst.IsPlaying());
  EXPECT_EQ(soFirst.so_slFlags & 0xFF, 0x40u);
  EXPECT_FALSE(Paused(soFirst));
  Ticks(2);
  EXPECT_EQ(ActiveType(pen), 3);
  MixOut(soFirst);
  ASSERT_FALSE(soFirst.IsPlaying());
  Ticks(2);
  EXPECT_EQ(ActiveType(pen), 0);

  // with a fight going on, the score's choice
  CEnemyBase *penEnemy = Fighter(150.0f);
  Ticks(2);
  ASSERT_EQ(ActiveType(pen), 1);
  ChangeMusic(pen, 3, SHORT_A, 1.0f, TRUE);
  Ticks(2);
  CSoundObject &soSecond = Channel(pen, 3, 1);
  ASSERT_TRUE(soSecond.IsPlaying());
  EXPECT_EQ(ActiveType(pen), 3);
  MixOut(soSecond);
  Ticks(2);
  EXPECT_EQ(ActiveType(pen), 1);
  penEnemy->RemoveFromFuss();

  // the first one still plays when the second comes: faded out and paused, it counts as playing
  ChangeMusic(pen, 3, SHORT_A, 1.0f, TRUE);
  Ticks(2);
  CSoundObject &soThird = Channel(pen, 3, 0);
  ASSERT_TRUE(soThird.IsPlaying());
  ChangeMusic(pen, 3, SHORT_B, 1.0f, TRUE);
  Ticks(60);
  EXPECT_TRUE(soThird.IsPlaying());
  EXPECT_TRUE(Paused(soThird));
  CSoundObject &soFourth = Channel(pen, 3, 1);
  MixOut(soFourth);
  ASSERT_FALSE(soFourth.IsPlaying());
  Ticks(10);
  EXPECT_EQ(ActiveType(pen), 3);
  EXPECT_TRUE(Paused(soThird));
}

// The level's enemies and secrets: templates and teleporting spawners add none, a spawner its
// total, a trigger with a score a secret.
TEST_F(MusicHolderTest, CountsTheLevelsEnemiesAndSecrets)
{
  CMusicHolder *pen = (CMusicHolder *)Create("MusicHolder");
  Create("Test/TestEnemy");
  Create("Test/TestEnemy");
  Property<BOOL>(Create("Test/TestEnemy"), ENEMY_TEMPLATE) = TRUE;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 2);
  EXPECT_EQ(pen->m_ctLevelSecrets, 0);

  CEntity *penSpawner = Create("EnemySpawner");
  Property<INDEX>(penSpawner, SPAWNER_TOTAL) = 5;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 7);
  Property<INDEX>(penSpawner, SPAWNER_TYPE) = 4;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 2);

  Property<FLOAT>(Create("Trigger"), TRIGGER_SCORE) = 100.0f;
  Property<FLOAT>(Create("Trigger"), TRIGGER_SCORE) = 0.0f;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelSecrets, 1);
  EXPECT_EQ(pen->m_ctLevelEnemies, 2);
}

// A woman who carries a kamikaze counts as two, also as the template of a spawner, whose total
// then counts twice; one who carries none counts once.
TEST_F(MusicHolderTest, AKamikazeCarrierCountsTwice)
{
  const ULONG WOMAN_KAMIKAZE_CARRIER = 0x1400A, SPAWNER_TEMPLATE = 0x13001;
  LayOutGameData();
  CMusicHolder *pen = (CMusicHolder *)Create("MusicHolder");
  Property<BOOL>(Create("Woman"), WOMAN_KAMIKAZE_CARRIER) = TRUE;
  CEntity *penPlain = Create("Woman");
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 3);

  CEntity *penTemplate = Create("Woman");
  Property<BOOL>(penTemplate, ENEMY_TEMPLATE) = TRUE;
  Property<BOOL>(penTemplate, WOMAN_KAMIKAZE_CARRIER) = TRUE;
  CEntity *penSpawner = Create("EnemySpawner");
  Property<INDEX>(penSpawner, SPAWNER_TOTAL) = 4;
  Property<CEntityPointer>(penSpawner, SPAWNER_TEMPLATE) = penTemplate;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 3 + 8);
  Property<CEntityPointer>(penSpawner, SPAWNER_TEMPLATE) = penPlain;
  pen->CountEnemies();
  EXPECT_EQ(pen->m_ctLevelEnemies, 3 + 4);
}

// The changer sends its four values to whatever bears the holder's name, at each trigger; with
// none it says so each time.
TEST_F(MusicHolderTest, ChangerSendsItsChange)
{
  CEntity *penChanger = Create("MusicChanger");
  EXPECT_EQ(Property<INDEX>(penChanger, MC(5)), 3);
  EXPECT_EQ(Property<BOOL>(penChanger, MC(6)), TRUE);
  Property<CTFileName>(penChanger, MC(3)) = CTString(LONG_B);
  Property<FLOAT>(penChanger, MC(4)) = 0.7f;
  Property<INDEX>(penChanger, MC(5)) = 4;
  Property<BOOL>(penChanger, MC(6)) = FALSE;
  penChanger->Initialize(EVoid());
  EXPECT_EQ(penChanger->GetDescription(), CTString("continuous: LongB (0.7)"));
  Ticks(3);
  Console();

  for (INDEX i = 0; i < 2; i++) {
    Send(penChanger, ETrigger());
    Tick();
  }
  const std::string strLine = "No MusicHolder on this level, cannot change music!\n";
  const std::string strConsole = Console();
  const size_t iFirst = strConsole.find(strLine);
  ASSERT_NE(iFirst, std::string::npos);
  EXPECT_NE(strConsole.find(strLine, iFirst + 1), std::string::npos);

  CNamedProbe *penHolder = (CNamedProbe *)CreateOfRecord(_decNamedProbe);
  Send(penChanger, ETrigger());
  Ticks(2);
  ASSERT_EQ(penHolder->Count(EVENTCODE_EChangeMusic), 1);
  const EChangeMusic *pe = penHolder->Last<EChangeMusic>(EVENTCODE_EChangeMusic);
  EXPECT_EQ((INDEX)pe->mtType, 4);
  EXPECT_EQ(pe->fnMusic, CTString(LONG_B));
  EXPECT_EQ(pe->fVolume, 0.7f);
  EXPECT_EQ(pe->bForceStart, FALSE);
  EXPECT_EQ(Console().find(strLine), std::string::npos);
}

}  // namespace

}  // namespace musicholdertests
