// Where a player starts: the start markers, what they give, the levels a session visits, the
// deathmatch choice, respawning in place, the respawn point a trigger sets and the level's end.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerMarker.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/WeaponView.h>

#include <cmath>
#include <functional>
#include <set>

using namespace felmortest;

namespace {

const ULONG MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02;
const ULONG PM_HEALTH = 0x19401, PM_SHIELD = 0x19402, PM_GROUP = 0x19405, PM_QUICKSTART = 0x19406, PM_MESSAGE = 0x19408,
            PM_NORESPAWN = 0x1940C;
const ULONG MH_RESPAWNMARKER = 0xDE69, MSG_FILE = 0xE202, MSG_NEXT = 0xE206, EFFECT_TYPE = 0x25901;
const SLONG EVENTCODE_TRIGGER = 0x00000007;

class StartMarkerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    cht_iGoToMarker = -1;
  }
  void TearDown(void) override
  {
    m_wo.wo_fnmFileName = CTString("");
    m_wo.SetName("");
    cmp_bInitialStart = FALSE;
    cmp_ppenPlayer = NULL;
    GameTest::TearDown();
  }
  // A started start marker of that group where asked, turned by the heading.
  CPlayerMarker *Marker(const char *strGroup, const FLOAT3D &vPos, FLOAT fHeading = 0.0f, BOOL bQuickStart = FALSE)
  {
    CEntity *pen = Create("PlayerMarker", CPlacement3D(vPos, ANGLE3D(fHeading, 0, 0)));
    Property<CTString>(pen, PM_GROUP) = strGroup;
    Property<BOOL>(pen, PM_QUICKSTART) = bQuickStart;
    pen->Initialize(EVoid());
    return (CPlayerMarker *)pen;
  }
  CPlayer *Join(INDEX iSlot = 0, const char *strName = "Bo")
  {
    return (CPlayer *)JoinPlayer(iSlot, strName);
  }
  CMusicHolder *MusicHolder(void)
  {
    CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
    pmh->Initialize(EVoid());
    return pmh;
  }
  static void ExpectAt(CEntity *pen, const FLOAT3D &v)
  {
    const FLOAT3D &vAt = pen->GetPlacement().pl_vPosition;
    EXPECT_NEAR(vAt(1), v(1), 0.01f);
    EXPECT_NEAR(vAt(2), v(2), 0.01f);
    EXPECT_NEAR(vAt(3), v(3), 0.01f);
  }
  void CoopMultiplayer(void)
  {
    SetSessionWord(3, 1);
    SetSessionWord(4, 0);
  }
  void Deathmatch(void)
  {
    SetSessionWord(3, 0);
    SetSessionWord(4, 0);
  }
};

// The class: its twelve properties and the name it gives itself.
TEST_F(StartMarkerTest, TheMarkerNamesItselfByItsGroup)
{
  CPlayerMarker *pplm = Marker("Lobby", FLOAT3D(0, 0, 0));
  EXPECT_EQ(pplm->en_pecClass->ecl_pdecDLLClass->dec_iID, 404);
  ExpectPropertyTable(pplm, {{1, CEntityProperty::EPT_FLOAT, "Health", 'H'},
                             {2, CEntityProperty::EPT_FLOAT, "Shield", 'S'},
                             {3, CEntityProperty::EPT_INDEX, "Give Weapons", 'W'},
                             {4, CEntityProperty::EPT_INDEX, "Take Weapons", 0},
                             {5, CEntityProperty::EPT_STRING, "Group", 'G'},
                             {6, CEntityProperty::EPT_BOOL, "Quick start", 'Q'},
                             {7, CEntityProperty::EPT_BOOL, "Start in computer", 'C'},
                             {8, CEntityProperty::EPT_ENTITYPTR, "Message", 'M'},
                             {9, CEntityProperty::EPT_FLOAT, "Max ammo ratio", 'A'},
                             {10, CEntityProperty::EPT_FLOAT, "", 0},
                             {11, CEntityProperty::EPT_INDEX, "Take Ammo", 0},
                             {12, CEntityProperty::EPT_BOOL, "No Respawn In Place", 'R'}});
  EXPECT_FLOAT_EQ(pplm->m_tmLastSpawned, -1000.0f);
  EXPECT_STREQ(Property<CTString>(pplm, MARKER_NAME).str_String, "Player Start - Lobby");
  EXPECT_TRUE(pplm->IsImportant());
  CPlayerMarker *pplmQuick = Marker("Lobby", FLOAT3D(0, 0, 0), 0.0f, TRUE);
  EXPECT_STREQ(Property<CTString>(pplmQuick, MARKER_NAME).str_String, "Player Quick Start");
}

// The level number of the world's file name sets its bit in word 37; the thirteen levels' ordinals.
TEST_F(StartMarkerTest, LevelsVisitedAndTheirOrdinals)
{
  CPlayer *pplr = Join();
  const struct {
    const char *strFile;
    INDEX iWord37;
  } aWorlds[] = {
      {"Levels/2_3_Test.wld", 1 << 8},
      {"Levels/3_4_Test.wld", 0},
      {"Levels/Test.wld", 0},
      {"Levels/1_0_Test.wld", 1 << 0},
  };
  for (const auto &w : aWorlds) {
    SCOPED_TRACE(w.strFile);
    SetSessionWord(37, 0);
    m_wo.wo_fnmFileName = CTString(w.strFile);
    pplr->TeleportPlayer(1);
    EXPECT_EQ(((INDEX *)_pNetwork->nl_aubSessionProperties)[37], w.iWord37);
  }
  const INDEX aiLevels[][2] = {{23, 9}, {10, 1}, {15, 6}, {21, 7}, {31, 11}, {33, 13}, {16, -1}, {34, -1}, {0, -1}};
  for (const auto &l : aiLevels) {
    INDEX iLevel = l[0];
    pplr->RemapLevelNames(iLevel);
    EXPECT_EQ(iLevel, l[1]) << l[0];
  }
}

// Cooperative players stand on a 4 x 4 grid in the marker's frame; a single player on the marker.
TEST_F(StartMarkerTest, OffsetsOnTheGridInTheMarkersFrame)
{
  CoopMultiplayer();
  // turned a quarter: the marker's x is the world's -z, its z the world's x
  Marker("", FLOAT3D(10, 0, 20), 90.0f);
  CPlayer *pplr0 = Join(0, "A");
  CPlayer *pplr5 = Join(5, "F");
  pplr0->TeleportPlayer(1);
  pplr5->TeleportPlayer(1);
  EXPECT_EQ(pplr5->GetTeleportingOffset(), FLOAT3D(-1, 0.1f, -1));
  EXPECT_EQ(pplr0->GetTeleportingOffset(), FLOAT3D(-3, 0.1f, -3));
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, ANGLE3D(90, 0, 0));
  ExpectAt(pplr5, FLOAT3D(10, 0, 20) + m * FLOAT3D(-1, 0.1f, -1));
  ExpectAt(pplr0, FLOAT3D(10, 0, 20) + m * FLOAT3D(-3, 0.1f, -3));
  // each start of several players shows the teleport effect where the player stands
  const auto Teleports = [this]() {
    INDEX ct = 0;
    for (CEntity *pen : Alive("BasicEffect")) {
      ct += Property<INDEX>(pen, EFFECT_TYPE) == 17;
    }
    return ct;
  };
  const INDEX ctTeleports = Teleports();
  EXPECT_GE(ctTeleports, 2);

  SetSessionWord(4, 1);
  EXPECT_EQ(pplr5->GetTeleportingOffset(), FLOAT3D(0, 0.1f, 0));
  pplr0->TeleportPlayer(1);
  ExpectAt(pplr0, FLOAT3D(10, 0.1f, 20));
  EXPECT_EQ(Teleports(), ctTeleports);
}

// What a start gives, each case a session of its own.
TEST_F(StartMarkerTest, WhatTheMarkerGives)
{
  const struct {
    const char *strCase;
    INDEX iDifficulty;
    const char *strGroup;      // the player's start group, and the marker's
    FLOAT fHealthBefore;
    FLOAT fHealthAfter, fArmorAfter;
    INDEX iManaAfter;
  } aCases[] = {
      {"Health 50, normal", 1, "", 10, 50, 25, 7},
      {"Health 50, easiest", 0, "", 10, 100, 25, 7},
      {"Fixed link B, 40", 1, "B", 40, 90, 33, 3},
      {"Fixed link B, 80", 1, "B", 80, 100, 33, 3},
      {"Fixed link B, 60 easiest", 0, "B", 60, 160, 33, 3},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    SetSessionWord(7, c.iDifficulty);
    SetSessionWord(28, 7);
    CPlayerMarker *pplm = Marker(c.strGroup, FLOAT3D(4, 0, 4));
    pplm->m_fHealth = 50.0f;
    pplm->m_fShield = 25.0f;
    CPlayer *pplr = Join();
    pplr->m_strStartGroup = c.strGroup;
    pplr->en_fHealth = c.fHealthBefore;
    pplr->m_fArmor = 33.0f;
    pplr->m_iMana = 3;
    pplr->TeleportPlayer(1);
    EXPECT_FLOAT_EQ(pplr->en_fHealth, c.fHealthAfter);
    EXPECT_FLOAT_EQ(pplr->m_fArmor, c.fArmorAfter);
    EXPECT_EQ(pplr->m_iMana, c.iManaAfter);
    EXPECT_FLOAT_EQ(pplr->m_fTopHealth, c.iDifficulty <= 0 ? 200.0f : 100.0f);
    ExpectAt(pplr, FLOAT3D(4, 0.1f, 4));
    TearDown();
  }
}

// The marker's share of the maximum goes to the weapons as it is: a newly given minigun brings
// that share of its 500 bullets, as mana too, however many of them fit.
TEST_F(StartMarkerTest, TheMarkersAmmoRatioGoesToTheWeapons)
{
  SetSessionWord(28, 0);
  CPlayerMarker *pplm = Marker("", FLOAT3D(4, 0, 4));
  pplm->m_iGiveWeapons = 0x40;
  CPlayer *pplr = Join();
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  const struct {
    FLOAT fRatio;
    INDEX iMana, iBullets;
  } aCases[] = {{0.0f, 100, 100}, {1.0f, 500, 500}, {2.0f, 1000, 500}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fRatio);
    pwpn->m_iAvailableWeapons &= ~0x40;
    pwpn->m_iBullets = 0;
    pplm->m_fMaxAmmoRatio = c.fRatio;
    pplr->TeleportPlayer(1);
    EXPECT_EQ(pplr->m_iMana, c.iMana);
    EXPECT_EQ(pwpn->m_iBullets, c.iBullets);
  }
}

// Without a start marker, and with only an entity of another class named as one, the player
// stands near the world's origin with full health and no armour.
TEST_F(StartMarkerTest, NoMarkerAndAnImpostorOfAnotherClass)
{
  CoopMultiplayer();
  CEntity *penImpostor = Create("Marker", CPlacement3D(FLOAT3D(50, 0, 50), ANGLE3D(0, 0, 0)));
  penImpostor->Initialize(EVoid());
  Property<CTString>(penImpostor, MARKER_NAME) = "Player Start - ";
  CPlayer *pplr = Join(1);
  pplr->en_fHealth = 30.0f;
  pplr->m_fArmor = 20.0f;
  pplr->TeleportPlayer(1);
  ExpectAt(pplr, FLOAT3D(-1, 0.1f, -3));
  EXPECT_FLOAT_EQ(pplr->en_fHealth, 100.0f);
  EXPECT_FLOAT_EQ(pplr->m_fArmor, 0.0f);
}

// A marker precaches the first-person resources of the weapons it gives, when it gives more than
// the knife alone: the weapons' class holds just what a precache of that mask obtains.
TEST_F(StartMarkerTest, TheMarkerPrecachesTheWeaponsItGives)
{
  CDLLEntityClass &decWeapons = *Create("PlayerWeapons")->en_pecClass->ecl_pdecDLLClass;
  CPlayerMarker *ppm = Marker("", FLOAT3D(0, 0, 0));
  auto Obtained = [&](const std::function<void(void)> &fnPrecache) {
    for (INDEX i = 0; i < decWeapons.dec_ctComponents; i++) {
      if (decWeapons.dec_aecComponents[i].ec_ectType != ECT_CLASS) {
        decWeapons.dec_aecComponents[i].Release();
      }
    }
    fnPrecache();
    std::set<SLONG> aslObtained;
    for (INDEX i = 0; i < decWeapons.dec_ctComponents; i++) {
      const CEntityComponent &ec = decWeapons.dec_aecComponents[i];
      if (ec.ec_ectType != ECT_CLASS && ec.ec_pvData != NULL) {
        aslObtained.insert(ec.ec_slID);
      }
    }
    return aslObtained;
  };
  ASSERT_FALSE(Obtained([] { CPlayerWeapons_Precache(3); }).empty());
  const struct {
    INDEX iGive;
    bool bPrecaches;
  } aCases[] = {{3, true}, {2, true}, {1, false}, {0, false}, {-1, false}};
  for (const auto &c : aCases) {
    ppm->m_iGiveWeapons = c.iGive;
    const std::set<SLONG> aslMarker = Obtained([&] { ppm->Precache(); });
    if (!c.bPrecaches) {
      EXPECT_TRUE(aslMarker.empty()) << c.iGive;
    } else {
      EXPECT_EQ(aslMarker, Obtained([&] { CPlayerWeapons_Precache(c.iGive); })) << c.iGive;
    }
  }
}

// The quick start of a level tested from the editor, the marker's target, the start in the
// computer, and a chain of message holders that points back at itself.
TEST_F(StartMarkerTest, QuickStartTargetComputerAndMessages)
{
  SetSessionWord(2, 1);
  Marker("", FLOAT3D(5, 0, 0));
  CPlayerMarker *pplmQuick = Marker("", FLOAT3D(-5, 0, 0), 0.0f, TRUE);
  CProbe *pprTarget = Probe();
  Property<CEntityPointer>(pplmQuick, MARKER_TARGET) = pprTarget;
  pplmQuick->m_bStartInComputer = TRUE;
  CEntity *penMsg1 = Create("MessageHolder");
  CEntity *penMsg2 = Create("MessageHolder");
  Property<CTFileName>(penMsg1, MSG_FILE) = CTString("Data/Messages/Information/One.txt");
  Property<CTFileName>(penMsg2, MSG_FILE) = CTString("Data/Messages/Information/Two.txt");
  Property<CEntityPointer>(penMsg1, MSG_NEXT) = penMsg2;
  Property<CEntityPointer>(penMsg2, MSG_NEXT) = penMsg1;
  Property<CEntityPointer>(pplmQuick, PM_MESSAGE) = penMsg1;
  CPlayer *pplr = Join();
  ExpectAt(pplr, FLOAT3D(-5, 0.1f, 0));
  EXPECT_TRUE(pplr->HasMessage(CTString("Data/Messages/Information/One.txt")));
  EXPECT_TRUE(pplr->HasMessage(CTString("Data/Messages/Information/Two.txt")));
  EXPECT_TRUE(cmp_bInitialStart);
  EXPECT_EQ(cmp_ppenPlayer, _pNetwork->IsPlayerLocal(pplr) ? pplr : nullptr);
  EXPECT_EQ(pprTarget->Count(EVENTCODE_TRIGGER), 1);
  // a second start gives no message twice
  const INDEX ctMessages = pplr->m_acmiMessages.Count();
  pplr->TeleportPlayer(1);
  EXPECT_EQ(pplr->m_acmiMessages.Count(), ctMessages);
}

// Deathmatch: one unnamed marker always; of three, the farthest from every player unless it was
// taken within the last second, then the next farther.
TEST_F(StartMarkerTest, DeathmatchStartMarkers)
{
  Deathmatch();
  CPlayerMarker *pplmOnly = Marker("", FLOAT3D(30, 0, 0));
  CPlayerMarker *pplmGroup = Marker("B", FLOAT3D(60, 0, 0));
  (void)pplmGroup;
  CPlayer *pplr = Join();
  Tick();
  pplmOnly->m_tmLastSpawned = _pTimer->CurrentTick();
  EXPECT_EQ(pplr->GetDeathmatchStartMarker(), pplmOnly);
  pplr->TeleportPlayer(1);
  ExpectAt(pplr, FLOAT3D(30, 0.1f, 0));
  EXPECT_FLOAT_EQ(pplmOnly->m_tmLastSpawned, _pTimer->CurrentTick());

  // the player stands at 30; the others at 0 and 100: 100 is farthest, then 0
  CPlayerMarker *pplmNear = Marker("", FLOAT3D(0, 0, 0));
  CPlayerMarker *pplmFar = Marker("", FLOAT3D(100, 0, 0));
  Ticks(30);
  EXPECT_EQ(pplr->GetDeathmatchStartMarker(), pplmFar);
  pplmFar->m_tmLastSpawned = _pTimer->CurrentTick() - 0.5f;
  EXPECT_EQ(pplr->GetDeathmatchStartMarker(), pplmNear);
  pplmFar->m_tmLastSpawned = _pTimer->CurrentTick() - 1.5f;
  EXPECT_EQ(pplr->GetDeathmatchStartMarker(), pplmFar);
  // all taken just now: the first searched
  pplmOnly->m_tmLastSpawned = pplmNear->m_tmLastSpawned = pplmFar->m_tmLastSpawned = _pTimer->CurrentTick();
  EXPECT_EQ(pplr->GetDeathmatchStartMarker(), pplmFar);
}

// A cooperative player killed with respawn in place stands where it died; a marker that forbids
// it sends it to the marker and keeps the mark.
TEST_F(StartMarkerTest, RespawnInPlace)
{
  for (BOOL bForbidden : {FALSE, TRUE}) {
    SCOPED_TRACE(bForbidden);
    SetUp();
    CoopMultiplayer();
    SetSessionWord(28, 9);
    CPlayerMarker *pplm = Marker("", FLOAT3D(0, 0, 0));
    Property<BOOL>(pplm, PM_NORESPAWN) = bForbidden;
    CPlayer *pplr = Join(0);
    pplr->m_ulFlags |= 0x800;
    pplr->m_vDeathPosition = FLOAT3D(20, 1, -7);
    pplr->m_aDeathOrientation = FLOAT3D(45, 0, 0);
    pplr->m_fArmor = 50.0f;
    pplr->en_fHealth = 1.0f;
    pplr->TeleportPlayer(1);
    ExpectAt(pplr, bForbidden ? FLOAT3D(-3, 0.1f, -3) : FLOAT3D(20, 1, -7));
    EXPECT_EQ((pplr->m_ulFlags & 0x800) != 0, bForbidden != FALSE);
    EXPECT_FLOAT_EQ(pplr->en_fHealth, 100.0f);
    EXPECT_FLOAT_EQ(pplr->m_fArmor, 0.0f);
    EXPECT_EQ(pplr->m_iMana, 9);
    if (!bForbidden) {
      EXPECT_NEAR(pplr->GetPlacement().pl_aOrientation(1), 45.0f, 0.01f);
    }
    TearDown();
  }
}

// A trigger moves the music holder's respawn point; only a new one, in a single-player game, from
// a player that wants it, asks for a quick save.
TEST_F(StartMarkerTest, TriggersMoveTheRespawnPointAndAskForAQuickSave)
{
  const struct {
    const char *strCase;
    INDEX iSingle;
    bool bByPlayer;
    ULONG ulSettings;
    bool bTwice;
    INDEX ctSaves;
  } aCases[] = {
      {"single player, auto save", 1, true, 0x8, false, 1},
      {"the same marker again", 1, true, 0x8, true, 1},
      {"no auto save", 1, true, 0, false, 0},
      {"cooperative", 0, true, 0x8, false, 0},
      {"caused by a non-player", 1, false, 0x8, false, 0},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    CMusicHolder *pmh = MusicHolder();
    CPlayer *pplr = Join();
    SetSessionWord(4, c.iSingle);
    ((CPlayerSettings *)pplr->en_pcCharacter.pc_aubAppearance)->ps_ulFlags = c.ulSettings;
    CPlayerMarker *pplm = Marker("2", FLOAT3D(8, 0, 0));
    m_ctQuickSaves = 0;
    ETrigger eTrigger;
    eTrigger.penCaused = c.bByPlayer ? (CEntity *)pplr : (CEntity *)Probe();
    for (INDEX i = 0; i < (c.bTwice ? 2 : 1); i++) {
      Send(pplm, eTrigger);
      Tick();
    }
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pmh, MH_RESPAWNMARKER), pplm);
    EXPECT_EQ(m_ctQuickSaves, c.ctSaves);
    TearDown();
  }
}

// A cooperative rebirth starts at the respawn point, a level change does not; the go-to-marker
// cheat picks the marker of its group and ends.
TEST_F(StartMarkerTest, RespawnPointAndGoToMarkerCheat)
{
  CoopMultiplayer();
  CMusicHolder *pmh = MusicHolder();
  Marker("", FLOAT3D(0, 0, 0));
  CPlayerMarker *pplmRespawn = Marker("R", FLOAT3D(40, 0, 0));
  CPlayerMarker *pplmCheat = Marker("2", FLOAT3D(-40, 0, 0));
  CPlayer *pplr = Join();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pmh, MH_RESPAWNMARKER), Alive("Player Marker")[0]);
  Property<CEntityPointer>(pmh, MH_RESPAWNMARKER) = pplmRespawn;
  pplr->TeleportPlayer(1);
  ExpectAt(pplr, FLOAT3D(37, 0.1f, -3));
  pplr->m_ulFlags |= 0x40;
  pplr->TeleportPlayer(1);
  ExpectAt(pplr, FLOAT3D(-3, 0.1f, -3));
  pplr->m_ulFlags &= ~0x40;
  cht_iGoToMarker = 2;
  pplr->TeleportPlayer(1);
  ExpectAt(pplr, FLOAT3D(-43, 0.1f, -3));
  EXPECT_EQ(cht_iGoToMarker, -1);
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pmh, MH_RESPAWNMARKER), pplmCheat);
}

// A level change through a Relative link keeps the player's place relative to the link.
TEST_F(StartMarkerTest, RelativeWorldLink)
{
  CoopMultiplayer();
  SetSessionWord(4, 1);
  Marker("B", FLOAT3D(100, 0, 0), 90.0f);
  CPlayer *pplr = Join();
  pplr->Teleport(CPlacement3D(FLOAT3D(12, 0, 0), ANGLE3D(0, 0, 0)), FALSE);
  _SwcWorldChange.wc_plLink = CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0));
  pplr->m_strStartGroup = "B";
  pplr->TeleportPlayer(2);
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, ANGLE3D(90, 0, 0));
  ExpectAt(pplr, FLOAT3D(100, 0, 0) + m * FLOAT3D(2, 0, 0));
  _SwcWorldChange = WorldChange();
}

// The level's end: the time bonus for whole seconds under par, the finished level's lines, and no
// message hint after it.
TEST_F(StartMarkerTest, EndOfLevelRecord)
{
  CPlayer *pplr = Join();
  m_wo.SetName("Test");
  Ticks(20);
  const FLOAT tmNow = _pTimer->CurrentTick();
  const struct {
    FLOAT tmPar, tmLevel;
    INDEX iBonus;
  } aCases[] = {{300.7f, 250.2f, 5000}, {200.0f, 250.2f, 0}};
  for (const auto &c : aCases) {
    pplr->m_strFinishedLevels = "";
    memset(&pplr->m_stLevel, 0, sizeof(pplr->m_stLevel));
    pplr->m_tmLevelParTime = c.tmPar;
    pplr->m_tmLevelStarted = tmNow - c.tmLevel;
    pplr->m_stLevel.ps_iScore = 1234;
    pplr->m_stLevel.ps_iKills = 7;
    pplr->m_stLevelTotal.ps_iKills = 12;
    pplr->m_stLevel.ps_iSecrets = 1;
    pplr->m_stLevelTotal.ps_iSecrets = 3;
    pplr->RecordEndOfLevelData();
    EXPECT_EQ(pplr->m_iTimeBonus, c.iBonus);
    EXPECT_TRUE(pplr->m_bEndOfLevel);
    EXPECT_NEAR(pplr->m_stLevel.ps_tmTime, c.tmLevel, 0.01f);
    EXPECT_EQ(pplr->m_stLevel.ps_iScore, 1234 + c.iBonus);
  }
  // the last one, over par
  EXPECT_STREQ(pplr->m_strFinishedLevels.str_String,
               "Test\n  Time:   00:04:10\n  Score:      1234\n  Kills:   007/012\n  Secrets:   01/03\n");
  // no message is due after the end: none is announced
  const FLOAT tmAnnounced = pplr->m_tmMessageAnnounced;
  Ticks(30);
  EXPECT_EQ(pplr->m_tmMessageAnnounced, tmAnnounced);
  EXPECT_FALSE(pplr->m_bMessageWaiting);
}

}  // namespace
