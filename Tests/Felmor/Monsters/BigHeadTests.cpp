// The big head: its record and its three looks, the greeting at the edge of its reach and the
// interest that comes back a walk 30 s later, the walking calls, a head that ignores players,
// the designer's head texture, and the sleeper that wakes when triggered.

#include "CreatureRig.h"
#include "../../TextCount.h"

#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Monsters/BigHead.h>

#include <string>
#include <vector>

using namespace felmortest;

namespace {

const char *const NAME_SOUND = "ModelsMP\\Enemies\\Grunt\\Sounds\\Idle.wav";   // any sound of the game

// The file the sound object plays, "" when none.
std::string Playing(CSoundObject &so)
{
  return so.IsPlaying() && so.so_psdData != NULL ? std::string(so.so_psdData->GetName().str_String) : "";
}
bool EndsWith(const std::string &str, const std::string &strEnd)
{
  return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}
// A file name as the engine keeps it, from the form the game's sources write.
CTString Fnm(const char *strWin32) { return CTString(CTFileName::convertFromWin32(strWin32)); }

class BigHeadTest : public CreatureTest {
protected:
  // A big head of that look facing -z; fnBefore sets more before it starts.
  CBigHead *BigHead(INDEX iType, const std::function<void(CBigHead *)> &fnBefore = nullptr,
                    const FLOAT3D &v = FLOAT3D(0, 0, 0))
  {
    return (CBigHead *)Creature("BigHead", v, [&](CEnemyBase *pen) {
      ((CBigHead *)pen)->m_bhtType = (BigHeadType)iType;
      if (fnBefore) {
        fnBefore((CBigHead *)pen);
      }
    });
  }
  // A big head that notices nothing by itself: its senses are left to the test.
  CBigHead *Unaware(INDEX iType, const std::function<void(CBigHead *)> &fnBefore = nullptr)
  {
    CBigHead *pen = BigHead(iType, fnBefore);
    pen->m_fSenseRange = 0.0f;
    pen->m_bDeaf = TRUE;
    Ticks(2);
    return pen;
  }
  // A living player in slot 0 that stands still.
  CEntity *Player(const FLOAT3D &v)
  {
    CEntity *pen = StandingPlayer(v, BODY_MODEL);
    ((CLiveEntity *)pen)->en_fHealth = 100.0f;
    return pen;
  }
  INDEX Anim(CBigHead *pen) { return pen->en_pmoModelObject->GetAnim(); }
  // The big head gone with its watcher, silent.
  void Remove(CBigHead *pen)
  {
    pen->m_soSound.Stop();
    if (pen->m_penWatcher != NULL) {
      pen->m_penWatcher->Destroy();
    }
    pen->Destroy();
  }
};

// The record with the ids of its states, its properties as the editor shows them, and its
// numbers: harmless, worth nothing, undersized, in three looks with their walks.
TEST_F(BigHeadTest, RecordAndLooks)
{
  ExpectClassRecord({&CBigHead_DLLClass, 340, 9, 16, 15, {0x1540000, 0x1540004, 0x1540007, 0x154000a, 1}});
  EXPECT_STREQ(CBigHead_DLLClass.dec_strName, "BigHead");
  EXPECT_STREQ(CBigHead_DLLClass.dec_strThumbnail, "Thumbnails\\Mental.tbn");
  EXPECT_STREQ(BigHeadType_enum.NameForValue(0), "Normal");
  EXPECT_STREQ(BigHeadType_enum.NameForValue(1), "Zombie");
  EXPECT_STREQ(BigHeadType_enum.NameForValue(2), "Saint");
  CEntity *penRaw = Create("BigHead");
  using P = CEntityProperty;
  ExpectPropertyTable(penRaw, {{1, P::EPT_FILENAME, "Head texture", 'H'}, {2, P::EPT_FILENAME, "Name sound", 'S'},
                               {3, P::EPT_FLOAT, "", 0}, {4, P::EPT_ENUM, "Type", 'Y'},
                               {5, P::EPT_BOOL, "Ignore player", 'I'}, {6, P::EPT_BOOL, "", 0},
                               {7, P::EPT_BOOL, "Sleeping", 'S'}, {8, P::EPT_FLOAT, "", 0},
                               {9, P::EPT_FLOAT, "Walk sound frequency", 0}});
  EXPECT_EQ(Property<FLOAT>(penRaw, 0x15403), -100.0f);
  EXPECT_EQ(Property<FLOAT>(penRaw, 0x15408), -100.0f);
  EXPECT_EQ(Property<FLOAT>(penRaw, 0x15409), 5.0f);

  const struct {
    INDEX iType;
    std::vector<INDEX> aiAttachments;
    INDEX iWalk;
  } aRows[] = {
      {0, {0}, 4},
      {1, {0, 1}, 44},
      {2, {0, 2}, 45},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CBigHead *pen = BigHead(r.iType);
    EXPECT_EQ(pen->en_fHealth, 20.0f);
    EXPECT_EQ(pen->m_iScore, 0.0f);
    EXPECT_EQ(pen->m_fStopDistance, 5.0f);
    EXPECT_EQ(pen->m_fAttackDistance, 50.0f);
    EXPECT_EQ(pen->m_fBlowUpAmount, 65.0f);
    EXPECT_EQ(pen->m_fDamageWounded, 1.0f);
    EXPECT_EQ(pen->m_fSenseRange, 10.0f);
    EXPECT_TRUE(pen->m_bBlind);
    EXPECT_FALSE(pen->m_bDeaf);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(0.6f, 0.6f, 0.6f));
    EXPECT_GE(pen->m_fWalkSpeed, 1.5f);
    EXPECT_LE(pen->m_fWalkSpeed, 2.5f);
    for (INDEX i = 0; i < 3; i++) {
      const bool bExpected = std::find(r.aiAttachments.begin(), r.aiAttachments.end(), i) != r.aiAttachments.end();
      EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(i) != nullptr, bExpected) << i;
    }
    EXPECT_EQ(pen->GetWalkAnim(), r.iWalk);
    pen->WalkingAnim();
    EXPECT_EQ(Anim(pen), r.iWalk);
    pen->StandingAnim();
    EXPECT_EQ(Anim(pen), 3);
    const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
    EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
    EXPECT_EQ(pei->fMass, 200.0f);
    EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 1.5f, 0));
    EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1, 0));
    Remove(pen);
  }
}

// A player 8 m ahead: the big head comes, greets within its reach and plays its name, then is
// blind, deaf, senseless and without a target, and stays so; the player is never hurt.
TEST_F(BigHeadTest, WalksUpGreetsAndLosesInterest)
{
  CEntity *penPlayer = Player(FLOAT3D(0, 0, -8));
  CBigHead *pen = BigHead(0, [](CBigHead *pen) { pen->m_fnmNameSound = Fnm(NAME_SOUND); });
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 60)) << "senses the player";
  ASSERT_TRUE(TickUntil([&] { return pen->m_tmLastNameSaid > 0.0f; }, 200)) << "greets";
  EXPECT_LE(pen->CalcDist(penPlayer), 5.5f);
  EXPECT_EQ(Anim(pen), 12);
  EXPECT_TRUE(EndsWith(Playing(pen->m_soSound), "Idle.wav")) << Playing(pen->m_soSound);
  Ticks(100);
  EXPECT_EQ(pen->m_penEnemy, nullptr);
  EXPECT_TRUE(pen->m_bBlind);
  EXPECT_TRUE(pen->m_bDeaf);
  EXPECT_EQ(pen->m_fSenseRange, 0.0f);
  EXPECT_EQ(((CLiveEntity *)penPlayer)->en_fHealth, 100.0f);
}

// The greeting reaches 1.1 times the stop distance and not beyond; without a name sound it is
// silent but blinds and deafens all the same.
TEST_F(BigHeadTest, GreetingReach)
{
  const struct {
    const char *strCase;
    FLOAT fDistance;
    const char *strNameSound;
    bool bGreets;
  } aRows[] = {
      {"at 5.5", 5.5f, NAME_SOUND, true},
      {"just beyond", 5.501f, NAME_SOUND, false},
      {"silent", 5.0f, "", true},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEntity *penPlayer = Player(FLOAT3D(0, 0, -r.fDistance));
    CBigHead *pen = Unaware(0, [&](CBigHead *pen) { pen->m_fnmNameSound = Fnm(r.strNameSound); });
    pen->m_bDeaf = FALSE;
    pen->m_penEnemy = penPlayer;
    ASSERT_EQ(pen->CalcDist(penPlayer), r.fDistance);
    Call(pen, STATE_CBigHead_Fire);
    EXPECT_EQ(pen->m_tmLastNameSaid == Now(), r.bGreets);
    EXPECT_EQ(pen->m_penEnemy == nullptr, r.bGreets);
    EXPECT_EQ(pen->m_bDeaf != FALSE, r.bGreets);
    EXPECT_EQ(pen->m_fSenseRange, 0.0f);
    EXPECT_EQ(Playing(pen->m_soSound) != "", r.bGreets && r.strNameSound[0] != 0);
    if (r.bGreets) {
      EXPECT_EQ(Anim(pen), 12);
      Ticks((INDEX)(pen->GetCurrentAnimLength() / 0.05f) + 2);
      EXPECT_EQ(Anim(pen), 3) << "stands again";
    }
    Remove(pen);
    PlacePlayer(0, NULL);
    penPlayer->Destroy();
  }
}

// More than 30 s after its greeting a walk gives back its hearing and a sense range of 10; it
// stays blind. Running does not, nor walking when it ignores players.
TEST_F(BigHeadTest, InterestReturnsOnAWalkAfter30Seconds)
{
  const struct {
    const char *strCase;
    FLOAT tmSince;
    bool bRun, bIgnore, bReturns;
  } aRows[] = {
      {"walking after 29.95 s", 29.95f, false, false, false},
      {"walking after 30.05 s", 30.05f, false, false, true},
      {"running after 40 s", 40.0f, true, false, false},
      {"ignoring players", 40.0f, false, true, false},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CBigHead *pen = Unaware(0, [&](CBigHead *pen) { pen->m_bIgnorePlayer = r.bIgnore; });
    Ticks(700);   // long enough for the greeting below to lie 30 s back
    pen->m_tmLastNameSaid = Now() - r.tmSince;
    r.bRun ? pen->RunningAnim() : pen->WalkingAnim();
    EXPECT_EQ(pen->m_fSenseRange == 10.0f, r.bReturns);
    EXPECT_EQ(pen->m_bDeaf == FALSE, r.bReturns);
    EXPECT_TRUE(pen->m_bBlind);
    Remove(pen);
  }
}

// A Normal head never calls while it walks; a Zombie and a Saint call at once, then at most
// once in the walk sound frequency, and at once again after any other sound.
TEST_F(BigHeadTest, WalkingCalls)
{
  const struct {
    INDEX iType;
    const char *strCall;   // "" none
  } aRows[] = {
      {0, ""},
      {1, "ComeToDaddy.wav"},
      {2, "PeaceWithYou.wav"},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CBigHead *pen = Unaware(r.iType, [](CBigHead *pen) { pen->m_fWalkSoundFrequency = 2.0f; });
    std::vector<FLOAT> atmCalls;
    const FLOAT tmStart = Now();
    for (INDEX i = 0; i < 110; i++) {   // 5.5 s of walking, a sight sound at 3 s
      if (i == 60) {
        pen->SightSound();
      }
      const FLOAT tmBefore = pen->m_tmLastWalkSound;
      pen->WalkingAnim();
      if (pen->m_tmLastWalkSound != tmBefore) {
        atmCalls.push_back(Now() - tmStart);
        EXPECT_TRUE(EndsWith(Playing(pen->m_soSound), r.strCall)) << Playing(pen->m_soSound);
      }
      Tick();
    }
    if (r.strCall[0] == 0) {
      EXPECT_TRUE(atmCalls.empty());
    } else {
      // at once, after more than 2 s, at the sight sound, and 2 s on
      ASSERT_EQ(atmCalls.size(), 4u);
      EXPECT_NEAR(atmCalls[0], 0.0f, 1e-3f);
      EXPECT_NEAR(atmCalls[1], 2.0f, 0.06f);
      EXPECT_NEAR(atmCalls[2], 3.0f, 1e-3f);
      EXPECT_NEAR(atmCalls[3], 5.0f, 0.06f);
    }
    Remove(pen);
  }
}

// Ignoring players, a player's touch reaches nothing and it is silent when idle; else the
// touch makes the player its target and it idles aloud.
TEST_F(BigHeadTest, IgnoringPlayers)
{
  for (const BOOL bIgnore : {FALSE, TRUE}) {
    SCOPED_TRACE(bIgnore);
    CEntity *penPlayer = Player(FLOAT3D(0, 0, -50));
    CBigHead *pen = Unaware(0, [&](CBigHead *pen) { pen->m_bIgnorePlayer = bIgnore; });
    pen->IdleSound();
    EXPECT_EQ(EndsWith(Playing(pen->m_soSound), "Idle.wav"), !bIgnore);
    pen->m_soSound.Stop();
    Send(pen, EStart());
    Ticks(2);
    ETouch eTouch;
    eTouch.penOther = penPlayer;
    pen->HandleEvent(eTouch);
    EXPECT_EQ(pen->m_penEnemy == penPlayer, !bIgnore);
    Remove(pen);
    PlacePlayer(0, NULL);
    penPlayer->Destroy();
  }
}

// The designer's head texture goes on the head; one that does not load prints its error once
// and the default head stays.
TEST_F(BigHeadTest, HeadTexture)
{
  WriteTexture("Textures\\Test\\Face.tex");
  const struct {
    const char *strTexture;
    const char *strHead;
    INDEX ctErrors;
  } aRows[] = {
      {"", "Mental.tex", 0},
      {"Textures\\Test\\Face.tex", "Face.tex", 0},
      {"Textures\\Test\\NoFace.tex", "Mental.tex", 1},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strTexture);
    Console();
    CBigHead *pen = BigHead(0, [&](CBigHead *pen) { pen->m_fnmHeadTexture = Fnm(r.strTexture); });
    Tick();
    CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(0);
    ASSERT_NE(pamo, nullptr);
    EXPECT_TRUE(EndsWith(pamo->amo_moModelObject.mo_toTexture.GetName().str_String, r.strHead));
    const std::string strConsole = Console();
    EXPECT_EQ(CountOf(strConsole, "NoFace.tex"), r.ctErrors) << strConsole;
    Remove(pen);
  }
}

// A sleeper sleeps (46) through players, triggers of its watcher and shots, which take its
// health without a wound; a trigger wakes it (its sight sound, 47) and it goes on; one shot to
// nothing meanwhile wakes as well and dies of the next hit, also while it wakes.
TEST_F(BigHeadTest, SleeperWakesWhenTriggered)
{
  for (const FLOAT fShot : {5.0f, 25.0f}) {
    SCOPED_TRACE(fShot);
    CEntity *penPlayer = Player(FLOAT3D(0, 0, -3));
    CBigHead *pen = BigHead(0, [](CBigHead *pen) { pen->m_bSleeping = TRUE; });
    const CEntityPointer penKept = pen;
    Ticks(40);
    EXPECT_FALSE(pen->m_bSleeping);
    EXPECT_EQ(Anim(pen), 46);
    EXPECT_EQ(pen->m_penEnemy, nullptr);
    CEntity *penProbe = Probe();
    penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, fShot, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    Ticks(10);
    EXPECT_EQ(pen->en_fHealth, 20.0f - fShot);
    EXPECT_EQ(Anim(pen), 46) << "no wound";
    EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);

    ETrigger eTrigger;
    eTrigger.penCaused = penPlayer;
    Send(pen, eTrigger);
    Tick();
    EXPECT_EQ(Anim(pen), 47);
    EXPECT_TRUE(EndsWith(Playing(pen->m_soSound), "Sight.wav")) << Playing(pen->m_soSound);
    EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
    if (fShot < 20.0f) {
      Ticks((INDEX)(pen->GetCurrentAnimLength() / 0.05f) + 20);
      EXPECT_NE(Anim(pen), 46);
      EXPECT_NE(Anim(pen), 47);
      EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
      pen->m_penWatcher->Destroy();
      pen->Destroy();
    } else {
      penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 1.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
      Tick();
      EXPECT_FALSE(pen->GetFlags() & ENF_ALIVE);
      ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400)) << "removed in the end";
    }
    penProbe->Destroy();
    PlacePlayer(0, NULL);
    penPlayer->Destroy();
    for (CEntity *penOther : OfClass("BasicEffect")) {
      penOther->Destroy();
    }
    for (CEntity *penOther : OfClass("BloodSpray")) {
      penOther->Destroy();
    }
  }
}

}  // namespace
