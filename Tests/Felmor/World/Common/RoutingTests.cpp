// The editor's event types sent to a target and into a box, reminders, the player to credit for
// a triggered action, centre messages, the damage multipliers and kicks.

#include "Body.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Felmor/Player/Player.h>
#include <Felmor/World/WorldSettingsController.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace felmortest;

namespace {

// A player of a class derived from "Player", which keeps the events it takes.
class CPlayerProbe : public TProbe<CPlayer> {};

class RoutingTest : public BodyTest {
protected:
  void SetUp(void) override
  {
    BodyTest::SetUp();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
  }
  CPlayerProbe *PlayerProbe(const FLOAT3D &vPosition)
  {
    static CDLLEntityClass _decPlayerProbe = {NULL, 0, NULL, 0, NULL, 0, "PlayerProbe", "", 32002, &CPlayer_DLLClass,
                                              [](void) -> CEntity * { return new CPlayerProbe; },
                                              NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    return (CPlayerProbe *)CreateOfRecord(_decPlayerProbe, At(vPosition));
  }
  static CPlacement3D At(const FLOAT3D &vPosition) { return CPlacement3D(vPosition, ANGLE3D(0, 0, 0)); }
};

// The code of the one event each value sends; -1: nothing is sent. Values no editor offers go up
// to 15, the largest the type holds.
const struct {
  INDEX iType;
  SLONG slEvent;
} _aEventTypes[] = {
  {EET_START_EVENT, EVENTCODE_EStart},
  {EET_STOP_EVENT, EVENTCODE_EStop},
  {EET_TRIGGER_EVENT, EVENTCODE_ETrigger},
  {EET_DONT_SEND_EVENT, -1},
  {EET_ACTIVATE_EVENT, EVENTCODE_EActivate},
  {EET_DEACTIVATE_EVENT, EVENTCODE_EDeactivate},
  {EET_START_ENVIRONMENT_EVENT, EVENTCODE_EEnvironmentStart},
  {EET_STOP_ENVIRONMENT_EVENT, EVENTCODE_EEnvironmentStop},
  {EET_START_ATTACK_EVENT, EVENTCODE_EStartAttack},
  {EET_STOP_ATTACK_EVENT, EVENTCODE_EStopAttack},
  {EET_STOP_BLINDNESS_EVENT, EVENTCODE_EStopBlindness},
  {EET_STOP_DEAFNESS_EVENT, EVENTCODE_EStopDeafness},
  {EET_TELEPORT_MOVING_BRUSH, EVENTCODE_ETeleportMovingBrush},
  {13, -1},
  {15, -1},
};

// The entity that set off a start or a trigger; NULL for any other event.
CEntity *CausedBy(const CEntityEvent &ee)
{
  if (ee.ee_slEvent == EVENTCODE_EStart) {
    return ((const EStart &)ee).penCaused;
  }
  if (ee.ee_slEvent == EVENTCODE_ETrigger) {
    return ((const ETrigger &)ee).penCaused;
  }
  return NULL;
}

// Each value's event arrives at the next delivery point, once; a start and a trigger carry who
// caused them.
TEST_F(RoutingTest, SendToTargetSendsTheEventOfEachType)
{
  CProbe *penCaused = Probe();
  std::vector<CProbe *> apenTargets, apenUncaused;
  for (const auto &r : _aEventTypes) {
    apenTargets.push_back(Probe());
    apenUncaused.push_back(Probe());
    SendToTarget(apenTargets.back(), (EventEType)r.iType, penCaused);
    SendToTarget(apenUncaused.back(), (EventEType)r.iType, NULL);
    SendToTarget(NULL, (EventEType)r.iType, penCaused);
    EXPECT_TRUE(apenTargets.back()->pr_apeeEvents.empty()) << r.iType;
  }
  Tick();
  for (size_t i = 0; i < ARRAYCOUNT(_aEventTypes); i++) {
    const auto &r = _aEventTypes[i];
    CProbe *penTarget = apenTargets[i];
    if (r.slEvent == -1) {
      EXPECT_TRUE(penTarget->pr_apeeEvents.empty()) << r.iType;
      continue;
    }
    ASSERT_EQ(penTarget->pr_apeeEvents.size(), 1u) << r.iType;
    EXPECT_EQ(penTarget->pr_apeeEvents[0]->ee_slEvent, r.slEvent) << r.iType;
    const BOOL bCarriesCause = r.slEvent == EVENTCODE_EStart || r.slEvent == EVENTCODE_ETrigger;
    EXPECT_EQ(CausedBy(*penTarget->pr_apeeEvents[0]), bCarriesCause ? penCaused : NULL) << r.iType;
    ASSERT_EQ(apenUncaused[i]->pr_apeeEvents.size(), 1u) << r.iType;
    EXPECT_EQ(CausedBy(*apenUncaused[i]->pr_apeeEvents[0]), nullptr) << r.iType;
  }
  EXPECT_TRUE(penCaused->pr_apeeEvents.empty());
}

// A room 0..20 x 0..10 x 0..4 of a zoning brush, and a probe with an editor model (what a range
// search finds) inside it and one outside the box sent to; the sender is the room.
TEST_F(RoutingTest, SendInRangeSendsToEveryEntityInTheBox)
{
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  CEntity *penRoom = Probe();
  penRoom->en_ulFlags |= ENF_ZONING;
  penRoom->InitAsBrush();
  CBrushMip *pbm = penRoom->en_pbrBrush->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeBoxSector(bsc, FLOAT3D(0, 0, 0), FLOAT3D(20, 10, 4), TRUE);
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  penRoom->en_pbrBrush->CalculateBoundingBoxes();
  auto Modelled = [&](const FLOAT3D &vPosition) {
    CProbe *pen = Probe(At(vPosition));
    pen->InitAsEditorModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")));
    pen->FindSectorsAroundEntity();
    return pen;
  };
  CProbe *penInside = Modelled(FLOAT3D(3, 1, 2));
  CProbe *penOutside = Modelled(FLOAT3D(17, 1, 2));
  const FLOATaabbox3D boxRange(FLOAT3D(0, 0, 0), FLOAT3D(6, 10, 4));
  for (const auto &r : _aEventTypes) {
    penInside->Forget();
    SendInRange(penRoom, (EventEType)r.iType, boxRange);
    Tick();
    // a moving brush is teleported only by its own target
    if (r.slEvent == -1 || r.slEvent == EVENTCODE_ETeleportMovingBrush) {
      EXPECT_TRUE(penInside->pr_apeeEvents.empty()) << r.iType;
      continue;
    }
    ASSERT_EQ(penInside->pr_apeeEvents.size(), 1u) << r.iType;
    EXPECT_EQ(penInside->pr_apeeEvents[0]->ee_slEvent, r.slEvent) << r.iType;
    EXPECT_EQ(CausedBy(*penInside->pr_apeeEvents[0]), nullptr) << r.iType;
  }
  EXPECT_TRUE(penOutside->pr_apeeEvents.empty());
}

// The reminder stands where its owner stands, answers after the wait and is gone.
TEST_F(RoutingTest, SpawnReminderCallsTheOwnerBack)
{
  CProbe *penOwner = Probe(CPlacement3D(FLOAT3D(5, 1, -2), ANGLE3D(30, 0, 0)));
  CEntityPointer penReminder = SpawnReminder(penOwner, 0.5f, 7);
  ASSERT_TRUE(penReminder != NULL);
  EXPECT_TRUE(IsOfClass(penReminder, "Reminder"));
  EXPECT_STREQ(penReminder->en_pecClass->GetName().str_String, "Classes/Reminder.ecl");
  EXPECT_TRUE(penReminder->GetPlacement() == penOwner->GetPlacement());
  // due at 0.5 s: the tenth tick fires it, and delivers the answer at its last delivery point
  Ticks(9);
  EXPECT_EQ(penOwner->Count(EVENTCODE_EReminder), 0);
  Tick();
  ASSERT_EQ(penOwner->Count(EVENTCODE_EReminder), 1);
  EXPECT_EQ(penOwner->Last<EReminder>(EVENTCODE_EReminder)->iValue, 7);
  EXPECT_TRUE(penReminder->GetFlags() & ENF_DELETED);
}

// Without its class file the game cannot go on: the child looks for it in an empty installation.
TEST_F(RoutingTest, SpawnReminderWithoutItsClassIsFatal)
{
  CProbe *penOwner = Probe();
  const std::string strEmpty = InstallDir() + "Empty/";
  ASSERT_EQ(system(("mkdir -p '" + strEmpty + "'").c_str()), 0);
  EXPECT_EXIT(
    {
      _fnmApplicationPath = CTString(strEmpty.c_str());
      _pEntityClassStock->FreeUnused();
      SpawnReminder(penOwner, 0.5f, 7);
    },
    ::testing::ExitedWithCode(1), "Cannot create reminder entity class: .*Reminder.ecl");
}

TEST_F(RoutingTest, SetBoolFromBoolETypeSetsClearsOrLeaves)
{
  const struct {
    INDEX iType;
    BOOL bFromFalse, bFromTrue;
  } aRows[] = {
    {BOOLE_TRUE, TRUE, TRUE},
    {BOOLE_FALSE, FALSE, FALSE},
    {BOOLE_IGNORE, FALSE, TRUE},
    {3, FALSE, TRUE},   // no editor's value; the largest the type holds
  };
  for (const auto &r : aRows) {
    BOOL bFalse = FALSE, bTrue = TRUE;
    SetBoolFromBoolEType(bFalse, (BoolEType)r.iType);
    SetBoolFromBoolEType(bTrue, (BoolEType)r.iType);
    EXPECT_EQ(bFalse, r.bFromFalse) << r.iType;
    EXPECT_EQ(bTrue, r.bFromTrue) << r.iType;
  }
}

// A caused-by player is credited; anything else, a derived player class too, gives the nearest
// player, the lower slot of two as near.
TEST_F(RoutingTest, FixupCausedToPlayerFindsThePlayerToCredit)
{
  CProbe *penThis = Probe(At(FLOAT3D(0, 0, 0)));
  EXPECT_EQ(FixupCausedToPlayer(penThis, NULL, FALSE), nullptr);

  CEntity *penFar = Create("Player", At(FLOAT3D(50, 0, 0)));
  CPlayerProbe *penDerived = PlayerProbe(FLOAT3D(0, 4, 0));
  CEntity *penTiedHigh = Create("Player", At(FLOAT3D(0, 0, 3)));
  CEntity *penTiedLow = Create("Player", At(FLOAT3D(-3, 0, 0)));
  PlacePlayer(0, penFar);
  PlacePlayer(2, penDerived);
  PlacePlayer(5, penTiedHigh);
  PlacePlayer(4, penTiedLow);
  EXPECT_EQ(FixupCausedToPlayer(penThis, penFar, FALSE), penFar);
  EXPECT_EQ(FixupCausedToPlayer(penThis, penDerived, FALSE), penTiedLow);
  EXPECT_EQ(FixupCausedToPlayer(penThis, penThis, FALSE), penTiedLow);
  EXPECT_EQ(FixupCausedToPlayer(penThis, NULL, FALSE), penTiedLow);
  // from the derived player's place it is itself the nearest
  EXPECT_EQ(FixupCausedToPlayer(penDerived, NULL, FALSE), penDerived);
}

// A chain that credits no player is reported when the user or the session asks for it, and the
// report does not stop the search.
TEST_F(RoutingTest, FixupCausedToPlayerReportsABrokenChain)
{
  CEntity *penMarker = Create("Marker");
  Property<CTString>(penMarker, 0xCA01) = "Gate";   // described by its target, none
  CEntity *penPlayer = Create("Player");
  PlacePlayer(0, penPlayer);
  const struct {
    BOOL bReport;
    INDEX iSetting, iSessionWord;
    BOOL bReported;
  } aRows[] = {
    {TRUE, 1, 0, TRUE},
    {TRUE, 0, 1, TRUE},
    {TRUE, 0, 0, FALSE},
    {FALSE, 1, 1, FALSE},
  };
  for (const auto &r : aRows) {
    _pShell->SetINDEX("ent_bReportBrokenChains", r.iSetting);
    SetSessionWord(2, r.iSessionWord);
    Console();
    EXPECT_EQ(FixupCausedToPlayer(penMarker, NULL, r.bReport), penPlayer);
    EXPECT_EQ(FixupCausedToPlayer(penMarker, penPlayer, r.bReport), penPlayer);
    const std::string strLine = "WARNING: Triggering chain broken, entity: Gate--><none>(Classes/Marker.ecl)\n";
    EXPECT_EQ(Console(), r.bReported ? strLine : "") << r.bReport << r.iSetting << r.iSessionWord;
  }
  _pShell->SetINDEX("ent_bReportBrokenChains", 0);
}

TEST_F(RoutingTest, PrintCenterMessageGoesToThePlayer)
{
  CProbe *penThis = Probe();
  PrintCenterMessage(penThis, NULL, "Nobody hears", 2.0f, MS_INFO);
  Tick();
  CPlayerProbe *penPlayer = PlayerProbe(FLOAT3D(2, 0, 0));
  PlacePlayer(1, penPlayer);
  PrintCenterMessage(penThis, NULL, "The door is locked", 3.0f, MS_INFO);
  EXPECT_EQ(penPlayer->Count(EVENTCODE_ECenterMessage), 0);
  Tick();
  ASSERT_EQ(penPlayer->Count(EVENTCODE_ECenterMessage), 1);
  EXPECT_EQ(EVENTCODE_ECenterMessage, 0x16);
  const ECenterMessage *pe = penPlayer->Last<ECenterMessage>(EVENTCODE_ECenterMessage);
  EXPECT_STREQ(pe->strMessage.str_String, "The door is locked");
  EXPECT_EQ(pe->tmLength, 3.0f);
  EXPECT_EQ(pe->msSound, MS_INFO);
}

// The controller in the world's background viewer; a viewer or a controller of any other class
// (a world file may name one) is none.
TEST_F(RoutingTest, GetWSCFindsTheViewersController)
{
  CProbe *pen = Probe();
  EXPECT_EQ(GetWSC(pen), nullptr);   // no viewer
  CEntity *penViewer = Create("BackgroundViewer");
  m_wo.SetBackgroundViewer(penViewer);
  EXPECT_EQ(GetWSC(pen), nullptr);   // no controller
  CEntity *penController = Create("WorldSettingsController");
  const struct {
    CEntity *penViewer;
    CEntity *penInViewer;
    CEntity *penController;
  } aRows[] = {
    {penViewer, penController, penController},
    {penViewer, Create("Marker"), NULL},
    {penViewer, Probe(), NULL},
    {Probe(), penController, NULL},
  };
  for (const auto &r : aRows) {
    m_wo.SetBackgroundViewer(r.penViewer);
    if (IsOfClass(r.penViewer, "Background Viewer")) {
      Property<CEntityPointer>(r.penViewer, 0xD302) = r.penInViewer;
    }
    EXPECT_EQ((CEntity *)GetWSC(pen), r.penController) << r.penInViewer->en_pecClass->ecl_pdecDLLClass->dec_strName;
  }
}

// Extra strength 1 halves the damage; 0.5 more for each player beyond the first; the easiest
// difficulty doubles it.
TEST_F(RoutingTest, GameDamageMultiplierFollowsTheRules)
{
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const struct {
    FLOAT fExtra, fExtraPerPlayer;
    INDEX ctPlayers, iDifficulty;
    FLOAT fMultiplier;
  } aRows[] = {
    {1.0f, 0.5f, 3, -1, 0.5f},    // 2 x 1/2 x 1/(1 + 0.5 x 2)
    {1.0f, 0.5f, 1, -1, 1.0f},    // one player: no extra per player
    {1.0f, 0.5f, 3, 1, 0.25f},
    {0.0f, 0.0f, 1, 0, 1.0f},
    {0.0f, 0.0f, 0, -1, 2.0f},
    {-1.0f, -3.0f, 3, 1, 1.0f},   // no less than nothing
    {fNaN, 0.0f, 1, 1, 1.0f},     // not a number is not above 0
    {fInf, fNaN, 3, 1, 0.0f},     // infinitely strong enemies take nothing
    {0.0f, fInf, 1, 1, 1.0f},     // one player: not infinity times none
    {0.0f, fInf, 2, 1, 0.0f},
  };
  for (const auto &r : aRows) {
    SetUp();   // a fresh session for each row: no player in any slot
    for (INDEX i = 0; i < r.ctPlayers; i++) {
      PlacePlayer(i, Create("Player"));
    }
    SetSessionFloat(29, r.fExtra);
    SetSessionFloat(30, r.fExtraPerPlayer);
    SetSessionWord(7, r.iDifficulty);
    EXPECT_FLOAT_EQ(GetGameDamageMultiplier(), r.fMultiplier) << r.fExtra << " " << r.ctPlayers;
  }
}

TEST_F(RoutingTest, ZelkorDamageMultiplierWhileThePowerUpRuns)
{
  Ticks(2);   // now 0.1 s
  CEntity *penPlayer = Create("Player");
  CProbe *penOther = Probe();
  const struct {
    FLOAT tmPowerUpEnd;
    FLOAT fMultiplier;
  } aRows[] = {
    {0.15f, 4.0f},
    {2 * CTimer::TickQuantum, 1.0f},   // ends now
    {0.0f, 1.0f},
  };
  for (const auto &r : aRows) {
    Property<FLOAT>(penPlayer, 0x191A2) = r.tmPowerUpEnd;
    EXPECT_EQ(GetZelkorDamageMultiplier(penPlayer), r.fMultiplier) << r.tmPowerUpEnd;
  }
  EXPECT_EQ(GetZelkorDamageMultiplier(penOther), 1.0f);
  EXPECT_EQ(GetZelkorDamageMultiplier(NULL), 1.0f);
  // a launcher gone meanwhile is a player with its settings back at their defaults: no power-up
  Property<FLOAT>(penPlayer, 0x191A2) = 10.0f;
  CEntityPointer penGone = penPlayer;
  penPlayer->Destroy();
  EXPECT_EQ(GetZelkorDamageMultiplier(penGone), 1.0f);
}

// A kick of (10, 0, 0) on 50 units of mass: (10, 0, 0) x 100 / 50.
TEST_F(RoutingTest, KickEntityReplacesAMovableBodysSpeed)
{
  CBody *pen = Body();
  pen->en_vCurrentTranslation = FLOAT3D(0, -3, 7);
  KickEntity(pen, FLOAT3D(10, 0, 0));
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(20, 0, 0));
  EXPECT_TRUE(pen->en_lnInMovers.IsLinked());
}

TEST_F(RoutingTest, KickEntityLeavesWhatCannotBeKicked)
{
  const struct {
    const char *strCase;
    void (*pSetUp)(CBody &bo);
  } aRows[] = {
    {"no information", [](CBody &bo) { bo.bo_bHasInfo = FALSE; }},
    {"not movable", [](CBody &bo) { bo.en_ulPhysicsFlags = 0; }},
    {"a standard record", [](CBody &bo) { bo.bo_ei = eiFlesh; }},
    {"negative mass", [](CBody &bo) { bo.bo_ei.fMass = -50.0f; }},
    {"mass not a number", [](CBody &bo) { bo.bo_ei.fMass = std::numeric_limits<FLOAT>::quiet_NaN(); }},
    {"infinite mass", [](CBody &bo) { bo.bo_ei.fMass = std::numeric_limits<FLOAT>::infinity(); }},
    {"predicting, no predictor", [](CBody &) { _pNetwork->nl_psesState->sst_bPredicting = TRUE; }},
  };
  for (const auto &r : aRows) {
    CBody *pen = Body();
    pen->en_vCurrentTranslation = FLOAT3D(0, -3, 7);
    r.pSetUp(*pen);
    KickEntity(pen, FLOAT3D(10, 0, 0));
    _pNetwork->nl_psesState->sst_bPredicting = FALSE;
    EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(0, -3, 7)) << r.strCase;
    EXPECT_FALSE(pen->en_lnInMovers.IsLinked()) << r.strCase;
  }
  KickEntity(NULL, FLOAT3D(10, 0, 0));
}

}  // namespace
