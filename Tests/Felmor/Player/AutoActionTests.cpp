// Scripted sequences: the action marker, the chain a trigger starts on a player, the single
// actions at their states, the steering while a chain runs and the sequence's teleport.

#include "../Support/GameSession.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerActionMarker.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/WorldBase.h>
#include <Felmor/World/WorldSettingsController.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace autoactiontests {

using namespace felmortest;

namespace {

INDEX vrem_iStartCredits = 0;

const ULONG MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02;
// the animator's, as the player's sequences leave them
const ULONG AN_CHANGEWEAPON = 0x1960C, AN_ATTACKING = 0x19610, AN_DISABLEANIMATING = 0x19612, AN_WEAPONLAST = 0x19626,
            AN_BODYANIMTIME = 0x19627;
const SLONG EVENTCODE_TRIGGER = 0x00000007, EVENTCODE_PASS = EVENTCODE_EPass;

class AutoActionTest : public GameTest {
protected:
  CPlayer *m_pplr = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    static bool bDeclared = false;
    if (!bDeclared) {
      bDeclared = true;
      _pShell->DeclareSymbol("user INDEX vrem_iStartCredits;", &vrem_iStartCredits);
    }
    vrem_iStartCredits = 0;
    m_pplr = nullptr;
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
  }
  void TearDown(void) override
  {
    vrem_iStartCredits = 0;
    GameTest::TearDown();
  }
  // A player in slot 0 standing at the origin of a room 40 m across.
  CPlayer *JoinInRoom(INDEX iSlot = 0)
  {
    m_pplr = (CPlayer *)JoinPlayer(iSlot, "Bo");
    Hall(FLOATaabbox3D(FLOAT3D(-20, 0, -20), FLOAT3D(20, 4, 20)));
    m_pplr->Teleport(CPlacement3D(FLOAT3D(0, 0.1f, 0), ANGLE3D(0, 0, 0)), FALSE);
    m_pplr->en_boxNearCached = FLOATaabbox3D();
    m_pplr->FindSectorsAroundEntity();
    Ticks(4);
    return m_pplr;
  }
  // A started action marker; its target set after.
  CPlayerActionMarker *Action(PlayerAutoAction paa, const FLOAT3D &vPos = FLOAT3D(0, 0, 0), FLOAT tmWait = 0.0f)
  {
    CPlayerActionMarker *ppam = (CPlayerActionMarker *)Create("PlayerActionMarker", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    ppam->m_paaAction = paa;
    ppam->m_tmWait = tmWait;
    ppam->Initialize(EVoid());
    return ppam;
  }
  static void Link(CEntity *pen, CEntity *penNext)
  {
    ((CMarker *)pen)->m_penTarget = penNext;
  }
  // The chain started by a trigger the player caused; delivered in the next tick.
  void Start(CEntity *penFirst)
  {
    ETrigger eTrigger;
    eTrigger.penCaused = m_pplr;
    Send(penFirst, eTrigger);
  }
  SLONG TopState(CRationalEntity *pen)
  {
    return pen->en_stslStateStack.Count() == 0 ? 0 : pen->en_stslStateStack[pen->en_stslStateStack.Count() - 1];
  }
  BOOL InStack(CRationalEntity *pen, SLONG slFirst, SLONG slLast)
  {
    for (INDEX i = 0; i < pen->en_stslStateStack.Count(); i++) {
      if (pen->en_stslStateStack[i] >= slFirst && pen->en_stslStateStack[i] <= slLast) {
        return TRUE;
      }
    }
    return FALSE;
  }
  // Ticks until the sequence has come to that marker (a tick at most after it did); FALSE when
  // it has not within the bound.
  BOOL TicksUntilAt(CEntity *penMarker, INDEX ctMax = 400)
  {
    for (INDEX i = 0; i < ctMax; i++) {
      if ((CEntity *)m_pplr->m_penActionMarker == penMarker) {
        return TRUE;
      }
      Tick();
    }
    return FALSE;
  }
  template<class Type>
  Type &An(ULONG ulID)
  {
    return Property<Type>(m_pplr->m_penAnimator, ulID);
  }
  CModelObject &Body(void) { return m_pplr->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject; }
  CModelObject &BodyRen(void) { return m_pplr->m_moAppearance.GetAttachmentModel(0)->amo_moModelObject; }
  CPlayerWeapons &Weapons(void) { return (CPlayerWeapons &)*m_pplr->m_penWeapons; }
};

// The marker's class: properties, the 28 actions' names, its description, its trigger and wait.
TEST_F(AutoActionTest, TheActionMarker)
{
  CPlayerActionMarker *ppam = Action(PAA_USEITEM);
  EXPECT_EQ(ppam->en_pecClass->ecl_pdecDLLClass->dec_iID, 407);
  EXPECT_STREQ(ppam->en_pecClass->ecl_pdecDLLClass->dec_strName, "PlayerActionMarker");
  ExpectPropertyTable(ppam, {{1, CEntityProperty::EPT_ENUM, "Action", 'A'},
                             {2, CEntityProperty::EPT_FLOAT, "Wait", 'W'},
                             {3, CEntityProperty::EPT_ENTITYPTR, "Door for item", 'D'},
                             {4, CEntityProperty::EPT_ENTITYPTR, "Trigger", 'G'},
                             {5, CEntityProperty::EPT_FLOAT, "Speed", 'S'},
                             {6, CEntityProperty::EPT_ENTITYPTR, "Item to pick", 'I'}});
  const char *astrNames[] = {"Run", "Wait", "UseItem", "StoreWeapon", "DrawWeapon", "LookAround", "RunAndStop",
                             "RecordStats", "EndOfGame", "ShowStats", "Appearing", "WaitForever", "Teleport", "PickItem",
                             "FallDown", "FallToAbyss", "ReleasePlayer", "StartComputer", "TravelingInBeam",
                             "LogoFireMinigun", "StartCredits", "StartIntroScroll", "StopScroller", "NoGravity",
                             "TurnOnGravity", "ZE Logo Fire", "ZE Logo draw weapon", "StopAndWait"};
  for (INDEX i = 0; i < 28; i++) {
    EXPECT_STREQ(PlayerAutoAction_enum.NameForValue(i + 1), astrNames[i]) << i;
  }
  // the wait is raised to a tick's worth
  EXPECT_FLOAT_EQ(ppam->m_tmWait, 0.05f);
  EXPECT_FLOAT_EQ(ppam->m_fSpeed, 1.0f);
  Property<CTString>(ppam, MARKER_NAME) = "Door";
  EXPECT_STREQ(ppam->GetDescription().str_String, "Door (UseItem)-><none>");
  CEntity *penNext = Action(PAA_RUN);
  Property<CTString>(penNext, MARKER_NAME) = "Hall";
  Link(ppam, penNext);
  EXPECT_STREQ(ppam->GetDescription().str_String, "Door (UseItem)->Hall");
  CTFileName fnm;
  CTString strProperty;
  EXPECT_TRUE(ppam->DropsMarker(fnm, strProperty));
  EXPECT_STREQ(fnm.str_String, CTFileName::convertFromWin32("Classes\\PlayerActionMarker.ecl"));
  EXPECT_STREQ(strProperty.str_String, "Target");
}

// The procedures' states, which saved games keep.
TEST_F(AutoActionTest, StatesOfTheSequences)
{
  const SLONG aslStates[][2] = {
      {STATE_CPlayer_AutoGoToMarker, 0x1910012},     {STATE_CPlayer_AutoGoToMarkerAndStop, 0x1910017},
      {STATE_CPlayer_AutoUseItem, 0x191001c},        {STATE_CPlayer_AutoPickItem, 0x1910023},
      {STATE_CPlayer_AutoFallDown, 0x1910028},       {STATE_CPlayer_AutoFallToAbys, 0x191002b},
      {STATE_CPlayer_AutoLookAround, 0x191002e},     {STATE_CPlayer_AutoTeleport, 0x1910033},
      {STATE_CPlayer_AutoAppear, 0x1910034},         {STATE_CPlayer_TravellingInBeam, 0x191003d},
      {STATE_CPlayer_LogoFireMinigun, 0x1910040},    {STATE_CPlayer_AutoStoreWeapon, 0x1910049},
      {STATE_CPlayer_DoAutoActions, 0x191004e},
  };
  for (const auto &a : aslStates) {
    EXPECT_EQ(a[0], a[1]);
  }
}

// A trigger by a player starts the chain on it; by anything else nothing.
TEST_F(AutoActionTest, OnlyAPlayersTriggerStartsAChain)
{
  JoinInRoom();
  CPlayerActionMarker *ppam = Action(PAA_WAITFOREVER);
  ETrigger eTrigger;
  eTrigger.penCaused = Probe();
  Send(ppam, eTrigger);
  Ticks(2);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, nullptr);
  Start(ppam);
  Ticks(2);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  EXPECT_EQ(TopState(m_pplr) & 0xFFFF0000, 0x1910000);
  EXPECT_TRUE(InStack(m_pplr, 0x191004e, 0x19100a3));
}

// Run walks at ten times the marker's speed, running above 5 units a second; RunAndStop stops on
// its marker; the chain ends at an ordinary marker and gives the player back its control.
TEST_F(AutoActionTest, RunAndRunAndStop)
{
  const struct {
    FLOAT fSpeed;
    FLOAT fUnitsPerSecond;
    INDEX iLegs;
  } aCases[] = {{0.4f, 4.0f, 9}, {0.6f, 6.0f, 8}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fSpeed);
    SetUp();
    JoinInRoom();
    CPlayerActionMarker *ppamRun = Action(PAA_RUN, FLOAT3D(0, 0, -12));
    ppamRun->m_fSpeed = c.fSpeed;
    CPlayerActionMarker *ppamStop = Action(PAA_RUNANDSTOP, FLOAT3D(0, 0, -16));
    ppamStop->m_fSpeed = c.fSpeed;
    CEntity *penEnd = Create("Marker");
    penEnd->Initialize(EVoid());
    Link(ppamRun, ppamStop);
    Link(ppamStop, penEnd);
    Start(ppamRun);
    Ticks(12);
    const FLOAT fZ0 = m_pplr->GetPlacement().pl_vPosition(3);
    Ticks(10);
    const FLOAT fZ1 = m_pplr->GetPlacement().pl_vPosition(3);
    EXPECT_NEAR((fZ0 - fZ1) / 0.5f, c.fUnitsPerSecond, 0.2f);
    EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), c.iLegs);
    EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppamRun);
    Ticks(120);
    // stopped at the last marker, within two ticks' walk of it, the chain over
    const FLOAT fZStop = m_pplr->GetPlacement().pl_vPosition(3);
    EXPECT_NEAR(fZStop, -16.0f, c.fUnitsPerSecond * 0.05f * 2.0f);
    Ticks(5);
    EXPECT_FLOAT_EQ(m_pplr->GetPlacement().pl_vPosition(3), fZStop);
    EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, nullptr);
    EXPECT_FALSE(An<BOOL>(AN_DISABLEANIMATING));
    EXPECT_FLOAT_EQ(m_pplr->m_fAutoWalkSpeed, 0.0f);
    EXPECT_EQ(TopState(m_pplr) & 0xFFFF0000, 0x1910000);
    EXPECT_FALSE(InStack(m_pplr, 0x1910012, 0x19100a3));
    TearDown();
  }
}

// The body in a sequence: the weapon stored (the animator keeps which), a shot's animation
// cut off and the body walking while the legs run, then standing still where RunAndStop stops;
// the animator chooses no animation of its own until the sequence is over.
TEST_F(AutoActionTest, TheBodyStoresWalksAndStandsStill)
{
  JoinInRoom();
  Ticks(30);   // the starting weapon is up
  const INDEX iWeapon = Weapons().m_iCurrentWeapon;
  ASSERT_NE(iWeapon, 0);
  CPlayerActionMarker *ppamStore = Action(PAA_STOREWEAPON);
  CPlayerActionMarker *ppamRun = Action(PAA_RUN, FLOAT3D(0, 0, -6));
  CPlayerActionMarker *ppamStop = Action(PAA_RUNANDSTOP, FLOAT3D(0, 0, -10));
  CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
  ppamRun->m_fSpeed = ppamStop->m_fSpeed = 0.4f;
  Link(ppamStore, ppamRun);
  Link(ppamRun, ppamStop);
  Link(ppamStop, ppamWait);
  EXPECT_FALSE(An<BOOL>(AN_DISABLEANIMATING));
  Start(ppamStore);
  Ticks(3);
  EXPECT_TRUE(An<BOOL>(AN_DISABLEANIMATING));
  An<BOOL>(AN_ATTACKING) = TRUE;   // as if a shot's animation still ran
  ASSERT_TRUE(TicksUntilAt(ppamRun));
  Ticks(2);
  EXPECT_EQ(Weapons().m_iCurrentWeapon, 0);
  EXPECT_EQ(An<INDEX>(AN_WEAPONLAST), iWeapon);
  EXPECT_FALSE(An<BOOL>(AN_ATTACKING));
  EXPECT_EQ(Body().GetAnim(), 52);   // walking, with no weapon
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 9);
  EXPECT_TRUE(An<BOOL>(AN_DISABLEANIMATING));
  ASSERT_TRUE(TicksUntilAt(ppamWait));
  Ticks(2);
  EXPECT_EQ(Body().GetAnim(), 48);   // standing still, with no weapon
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 1);
  EXPECT_TRUE(An<BOOL>(AN_DISABLEANIMATING));
}

// A key used or picked up shows in the player's hand as the key's own model, on the body where
// the weapon was (in the rendered copy as well), and is gone when the action is over.
// A key the player has already taken is gone, with its model: the hand shows the default item.
TEST_F(AutoActionTest, AKeyShowsInTheHand)
{
  const struct {
    PlayerAutoAction paa;
    INDEX iBodyAnim;
    FLOAT tmShown, tmGone;   // seconds after the action began
    bool bTaken;
  } aCases[] = {{PAA_USEITEM, 46, 1.0f, 2.6f, false}, {PAA_PICKITEM, 55, 2.0f, 4.0f, false},
                {PAA_USEITEM, 46, 1.0f, 2.6f, true}, {PAA_PICKITEM, 55, 2.0f, 4.0f, true}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::string(PlayerAutoAction_enum.NameForValue(c.paa)) + (c.bTaken ? ", taken" : ""));
    SetUp();
    JoinInRoom();
    Ticks(30);
    const INDEX iWeapon = Weapons().m_iCurrentWeapon;
    ASSERT_NE(iWeapon, 0);
    ASSERT_NE(Body().GetAttachmentModel(1), nullptr);   // the colt in hand
    CEntity *penKey = Create("KeyItem", CPlacement3D(FLOAT3D(15, 0.5f, 15), ANGLE3D(0, 0, 0)));
    penKey->Initialize(EVoid());
    Ticks(2);
    CAttachmentModelObject *pamoKey = penKey->en_pmoModelObject->GetAttachmentModel(0);
    ASSERT_NE(pamoKey, nullptr);
    CModelData *pmdKey = (CModelData *)pamoKey->amo_moModelObject.GetData();
    CPlayerActionMarker *ppam = Action(c.paa);
    ppam->m_penItem = penKey;
    if (c.bTaken) {
      penKey->Destroy();
      pmdKey = NULL;
    }
    CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
    Link(ppam, ppamWait);
    Start(ppam);
    ASSERT_TRUE(TicksUntilAt(ppam));
    const FLOAT tmBegan = _pTimer->CurrentTick();   // the tick the action began
    Tick();
    // the item animation instead of the weapon
    EXPECT_EQ(Body().GetAnim(), c.iBodyAnim);
    EXPECT_FLOAT_EQ(An<FLOAT>(AN_BODYANIMTIME), Body().GetAnimLength(c.iBodyAnim));
    EXPECT_TRUE(An<BOOL>(AN_CHANGEWEAPON));
    EXPECT_EQ(Body().GetAttachmentModel(1), nullptr);
    EXPECT_EQ(An<INDEX>(AN_WEAPONLAST), iWeapon);
    while (_pTimer->CurrentTick() < tmBegan + c.tmShown) {
      Tick();
    }
    CAttachmentModelObject *pamoHeld = Body().GetAttachmentModel(13);
    ASSERT_NE(pamoHeld, nullptr);
    ASSERT_NE(BodyRen().GetAttachmentModel(13), nullptr);
    if (pmdKey != NULL) {
      EXPECT_EQ(pamoHeld->amo_moModelObject.GetData(), pmdKey);
      EXPECT_EQ(BodyRen().GetAttachmentModel(13)->amo_moModelObject.GetData(), pmdKey);
    } else {
      EXPECT_NE(pamoHeld->amo_moModelObject.GetData(), nullptr);   // the default item's model
    }
    while (_pTimer->CurrentTick() < tmBegan + c.tmGone) {
      Tick();
    }
    EXPECT_EQ(Body().GetAttachmentModel(13), nullptr);
    EXPECT_EQ(BodyRen().GetAttachmentModel(13), nullptr);
    ASSERT_TRUE(TicksUntilAt(ppamWait));
    TearDown();
  }
}

// UseItem triggers its trigger in its middle and at its end, and passes the door once; PickItem
// triggers only once.
TEST_F(AutoActionTest, UseItemAndPickItemTriggers)
{
  JoinInRoom();
  CProbe *pprTrigger = Probe();
  CProbe *pprDoor = Probe();
  CPlayerActionMarker *ppamUse = Action(PAA_USEITEM);
  ppamUse->m_penTrigger = pprTrigger;
  ppamUse->m_penDoorForItem = pprDoor;
  CPlayerActionMarker *ppamPick = Action(PAA_PICKITEM);
  CProbe *pprPicked = Probe();
  ppamPick->m_penTrigger = pprPicked;
  Link(ppamUse, ppamPick);
  Start(ppamUse);
  Ticks(40);
  EXPECT_TRUE(InStack(m_pplr, 0x191001c, 0x1910022));   // AutoUseItem runs
  EXPECT_EQ(pprTrigger->Count(EVENTCODE_TRIGGER), 0);
  Ticks(10);
  EXPECT_EQ(pprTrigger->Count(EVENTCODE_TRIGGER), 1);
  EXPECT_EQ(pprDoor->Count(EVENTCODE_PASS), 1);
  Ticks(30);
  EXPECT_EQ(pprTrigger->Count(EVENTCODE_TRIGGER), 2);
  EXPECT_EQ(pprDoor->Count(EVENTCODE_PASS), 1);
  Ticks(100);
  EXPECT_EQ(pprPicked->Count(EVENTCODE_TRIGGER), 1);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, nullptr);
}

// The actions that take no time, a table: what each leaves behind once the chain has run.
TEST_F(AutoActionTest, InstantActions)
{
  const struct {
    PlayerAutoAction paa;
    void (*pCheck)(CPlayer *pplr);
  } aCases[] = {
      {PAA_STARTCREDITS, [](CPlayer *) { EXPECT_EQ(vrem_iStartCredits, 2); }},
      {PAA_STARTINTROSCROLL, [](CPlayer *) { EXPECT_EQ(vrem_iStartCredits, 1); }},
      {PAA_STOPSCROLLER, [](CPlayer *) { EXPECT_EQ(vrem_iStartCredits, -1); }},
      {PAA_NOGRAVITY, [](CPlayer *pplr) { EXPECT_EQ(pplr->GetPhysicsFlags() & 0x3, 0u); }},
      {PAA_RELEASEPLAYER, [](CPlayer *pplr) { EXPECT_TRUE(pplr->m_ulFlags & 0x8); }},
      {PAA_FALLTOABYSS, [](CPlayer *pplr) { EXPECT_EQ((CEntity *)pplr->m_penActionMarker, nullptr); }},
      // the weapons were asked for a change: the best weapon is chosen
      {PAA_DRAWWEAPON, [](CPlayer *pplr) { EXPECT_GT(((CPlayerWeapons &)*pplr->m_penWeapons).m_tmWeaponChangeRequired, 0.0f); }},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(PlayerAutoAction_enum.NameForValue(c.paa));
    SetUp();
    JoinInRoom();
    m_pplr->m_ulFlags &= ~0x8;
    ((CPlayerWeapons &)*m_pplr->m_penWeapons).m_tmWeaponChangeRequired = 0.0f;
    CPlayerActionMarker *ppam = Action(c.paa);
    CProbe *pprTrigger = Probe();
    ppam->m_penTrigger = pprTrigger;
    Start(ppam);
    Ticks(3);
    c.pCheck(m_pplr);
    EXPECT_EQ(pprTrigger->Count(EVENTCODE_TRIGGER), 1);
    EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, nullptr);
    TearDown();
  }
}

// The computer and the statistics open only for the local player of a single-player game, the
// statistics only while no computer is open; they hold the sequence until the level is over.
TEST_F(AutoActionTest, ComputerAndStatisticsForTheLocalPlayerAlone)
{
  const struct {
    PlayerAutoAction paa;
    INDEX iSingle;
    bool bLocal, bOpenBefore, bOpens;
  } aCases[] = {
      {PAA_STARTCOMPUTER, 1, true, false, true},  {PAA_STARTCOMPUTER, 0, true, false, false},
      {PAA_STARTCOMPUTER, 1, false, false, false}, {PAA_SHOWSTATS, 1, true, false, true},
      {PAA_SHOWSTATS, 0, true, false, false},      {PAA_SHOWSTATS, 1, false, false, false},
      {PAA_SHOWSTATS, 1, true, true, false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << PlayerAutoAction_enum.NameForValue(c.paa) << " single " << c.iSingle << " local "
                                    << c.bLocal << " open " << c.bOpenBefore);
    SetUp();
    SetSessionWord(4, c.iSingle);
    JoinInRoom();
    if (c.bLocal) {
      _pNetwork->nl_aplsLocal[0].ps_iPlayer = 0;
    }
    CPlayer *pplrOther = c.bOpenBefore ? (CPlayer *)JoinPlayer(1, "Al") : nullptr;
    cmp_ppenPlayer = pplrOther;
    CPlayerActionMarker *ppam = Action(c.paa);
    CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
    Link(ppam, ppamWait);
    Start(ppam);
    Ticks(10);
    EXPECT_EQ(cmp_ppenPlayer, c.bOpens ? m_pplr : pplrOther);
    if (c.paa == PAA_STARTCOMPUTER) {
      EXPECT_EQ(cmp_bInitialStart != FALSE, c.bOpens);
    } else if (c.bOpens) {
      // the statistics shown, the game view not, until the level ends
      EXPECT_TRUE(m_pplr->m_bEndOfLevel);
      EXPECT_TRUE(m_pplr->m_ulFlags & 0x20);
      EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
      m_pplr->m_bEndOfLevel = FALSE;
      Ticks(2);
      EXPECT_FALSE(m_pplr->m_ulFlags & 0x20);
    }
    EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppamWait);
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = -1;
    cmp_ppenPlayer = NULL;
    cmp_bInitialStart = FALSE;
    TearDown();
  }
}

// The actions that take their time, step by step: the look around, the appearing out of the
// air, the beam that carries the player off and the minigun fired at the logo.
TEST_F(AutoActionTest, LookAroundStepsBackThenLooks)
{
  JoinInRoom();
  CPlayerActionMarker *ppam = Action(PAA_LOOKAROUND);
  CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
  Link(ppam, ppamWait);
  Start(ppam);
  ASSERT_TRUE(TicksUntilAt(ppam));
  Tick();
  const FLOAT fZ0 = m_pplr->GetPlacement().pl_vPosition(3);
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 2);
  EXPECT_EQ(Body().GetAnim(), 52);
  const FLOAT tmHalf = m_pplr->en_pmoModelObject->GetAnimLength(2) / 2.0f;
  Ticks(3);
  // backwards, away from where it faces (-z)
  EXPECT_GT(m_pplr->GetPlacement().pl_vPosition(3), fZ0 + 0.1f);
  while (m_pplr->en_pmoModelObject->GetAnim() == 2) {
    Tick();
  }
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 1);
  EXPECT_EQ(Body().GetAnim(), 51);
  EXPECT_EQ(m_pplr->m_vAutoTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  ASSERT_TRUE(TicksUntilAt(ppamWait, (INDEX)((tmHalf + Body().GetAnimLength(51) + 0.1f) / 0.05f) + 3));
}

TEST_F(AutoActionTest, AppearingOutOfTheAir)
{
  JoinInRoom();
  const FLOAT3D vMarker(5, 1, 5);
  CPlayerActionMarker *ppam = Action(PAA_APPEARING, vMarker);
  CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
  Link(ppam, ppamWait);
  Start(ppam);
  ASSERT_TRUE(TicksUntilAt(ppam));
  const FLOAT tmBegan = _pTimer->CurrentTick();   // the tick the action began
  Ticks(4);
  // unseen, weightless and turning above the marker, the particles started
  EXPECT_EQ(m_pplr->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_LT((m_pplr->GetPlacement().pl_vPosition - vMarker).Length(), 0.01f);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_aOrientation(1), 60.0f * (_pTimer->CurrentTick() - tmBegan + _pTimer->TickQuantum), 1.0f);
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0u);
  EXPECT_TRUE(m_pplr->m_ulFlags & 0x10);
  EXPECT_NEAR(m_pplr->m_tmAppearParticlesStart, tmBegan, 0.06f);
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 27);
  EXPECT_EQ(Body().GetAnim(), 53);
  while (_pTimer->CurrentTick() < tmBegan + 5.5f) {
    Tick();
  }
  // seen, fading in
  EXPECT_EQ(m_pplr->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_NEAR(m_pplr->m_tmAppearFadeStart, tmBegan + 5.0f, 0.06f);
  while (_pTimer->CurrentTick() < tmBegan + 10.1f) {
    Tick();
  }
  // landing, with its weight back
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0x3u);
  EXPECT_FALSE(m_pplr->m_ulFlags & 0x10);
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 31);
  EXPECT_EQ(Body().GetAnim(), 57);
  EXPECT_EQ(m_pplr->en_pmoModelObject->mo_colBlendColor & 0xFF, 0xFFu);
  while (m_pplr->en_pmoModelObject->GetAnim() == 31) {
    Tick();
  }
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 32);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  ASSERT_TRUE(TicksUntilAt(ppamWait, 40));
}

TEST_F(AutoActionTest, TravellingInBeamCarriesThePlayerOff)
{
  JoinInRoom();
  const FLOAT3D vMarker(-5, 0.1f, 5);
  CPlayerActionMarker *ppam = Action(PAA_TRAVELINGINBEAM, vMarker);
  CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
  Link(ppam, ppamWait);
  Start(ppam);
  ASSERT_TRUE(TicksUntilAt(ppam));
  const FLOAT tmBegan = _pTimer->CurrentTick();   // the tick the action began
  Tick();
  const FLOAT fY0 = m_pplr->GetPlacement().pl_vPosition(2);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_vPosition(1), -5.0f, 0.01f);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_vPosition(3), 5.0f, 0.01f);
  Tick();
  // upwards at 20 units a second, weightless
  EXPECT_EQ(m_pplr->en_vDesiredTranslation, FLOAT3D(0, 20, 0));
  EXPECT_GT(m_pplr->GetPlacement().pl_vPosition(2) - fY0, 0.5f);
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0u);
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 27);
  EXPECT_EQ(m_pplr->GetRenderType(), CEntity::RT_MODEL);
  while (_pTimer->CurrentTick() < tmBegan + 7.9f) {
    Tick();
  }
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  ASSERT_TRUE(TicksUntilAt(ppamWait, 5));
  // gone from sight, and so it stays
  EXPECT_EQ(m_pplr->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_TRUE(m_pplr->m_ulFlags & 0x10);
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0u);
}

TEST_F(AutoActionTest, TheMinigunFiredAtTheLogo)
{
  JoinInRoom();
  CWorldSettingsController *pwsc = (CWorldSettingsController *)StartController();
  const FLOAT3D vMarker(3, 0.5f, 3);
  CPlayerActionMarker *ppam = Action(PAA_LOGOFIREMINIGUN, vMarker);
  CPlayerActionMarker *ppamWait = Action(PAA_WAITFOREVER);
  Link(ppam, ppamWait);
  Start(ppam);
  ASSERT_TRUE(TicksUntilAt(ppam));
  const FLOAT tmBegan = _pTimer->CurrentTick();   // the tick the action began
  EXPECT_NEAR(m_pplr->GetPlacement().pl_vPosition(1), 3.0f, 0.01f);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_vPosition(2), 0.51f - 0.05f, 0.06f);   // falling from 0.01 above
  EXPECT_FLOAT_EQ(m_pplr->m_tmLogoFireStart, tmBegan);
  EXPECT_EQ(m_pplr->en_pmoModelObject->GetAnim(), 34);
  EXPECT_FLOAT_EQ(m_pplr->en_plViewpoint.pl_aOrientation(1), 20.0f);
  // the view shakes with the fire once it has gone on for 0.75 s, first turning the other way
  while (_pTimer->CurrentTick() < tmBegan + 1.5f) {
    Tick();
  }
  EXPECT_LT(m_pplr->en_plViewpoint.pl_aOrientation(1), 19.0f);
  while (_pTimer->CurrentTick() < tmBegan + 3.05f) {
    Tick();
  }
  EXPECT_FLOAT_EQ(m_pplr->m_tmLogoFireStart, -1.0f);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  // the ground shakes where the player stands, as the background viewer's controller tells
  EXPECT_NEAR(pwsc->m_tmShakeStarted, tmBegan + 3.0f, 0.01f);
  EXPECT_LT((pwsc->m_vShakePos - m_pplr->GetPlacement().pl_vPosition).Length(), 0.1f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeFalloff, 250.0f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeFade, 3.0f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityZ, 0.2f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeFrequencyZ, 5.0f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityY, 0.0f);
  EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityB, 0.0f);
  EXPECT_FALSE(pwsc->m_bShakeFadeIn);
  while (_pTimer->CurrentTick() < tmBegan + 12.9f) {
    Tick();
  }
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  ASSERT_TRUE(TicksUntilAt(ppamWait, 5));
}

// In a cut-scene of the sequence, fire, use and the computer button trigger the camera's
// "OnBreak" target each time one is newly pressed.
TEST_F(AutoActionTest, ButtonsBreakACutScene)
{
  JoinInRoom();
  CProbe *pprBreak = Probe();
  CEntity *penCamera = Create("Camera");
  Property<CEntityPointer>(penCamera, 0xDC06) = pprBreak;
  m_pplr->m_penCamera = penCamera;
  CPlayerActionMarker *ppam = Action(PAA_WAITFOREVER);
  Start(ppam);
  ASSERT_TRUE(TicksUntilAt(ppam));
  CPlayerAction &pa = _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction;
  const ULONG aulButtons[] = {0x01, 0x01, 0x00, 0x01, 0x20, 0x60, 0x00, 0x40, 0x02, 0x00};
  for (ULONG ulButtons : aulButtons) {
    pa.pa_ulButtons = ulButtons;
    Tick();
  }
  pa = CPlayerAction();
  Ticks(2);
  // newly pressed: fire, fire again, use, the computer (with use held), the computer again
  EXPECT_EQ(pprBreak->Count(EVENTCODE_TRIGGER), 5);
  m_pplr->m_penCamera = NULL;
}

// EndOfGame hands the player to its end state: the chain goes no further.
TEST_F(AutoActionTest, EndOfGameEndsTheChain)
{
  JoinInRoom();
  CPlayerActionMarker *ppamEnd = Action(PAA_ENDOFGAME);
  CPlayerActionMarker *ppamAfter = Action(PAA_STARTCREDITS);
  Link(ppamEnd, ppamAfter);
  Start(ppamEnd);
  Ticks(3);
  EXPECT_TRUE(InStack(m_pplr, STATE_CPlayer_TheEnd, STATE_CPlayer_TheEnd + 2));
  EXPECT_FALSE(InStack(m_pplr, 0x191004e, 0x19100a3));
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppamEnd);
  EXPECT_EQ(vrem_iStartCredits, 0);
}

// Two markers that take no time and point at each other: each tick ends all the same.
TEST_F(AutoActionTest, ACycleOfInstantActionsLetsTheTickEnd)
{
  JoinInRoom();
  CPlayerActionMarker *ppamA = Action(PAA_DRAWWEAPON);
  CPlayerActionMarker *ppamB = Action(PAA_DRAWWEAPON);
  Link(ppamA, ppamB);
  Link(ppamB, ppamA);
  Start(ppamA);
  const FLOAT tmBefore = _pTimer->CurrentTick();
  Ticks(5);
  EXPECT_GT(_pTimer->CurrentTick(), tmBefore);
  EXPECT_NE((CEntity *)m_pplr->m_penActionMarker, nullptr);
  EXPECT_TRUE(InStack(m_pplr, 0x191004e, 0x19100a3));
}

// Teleport: in a cooperative game every player onto the grid around the marker, kept as its
// respawn point; in a single-player game only this one, just above the marker.
TEST_F(AutoActionTest, TeleportToTheMarker)
{
  for (INDEX iSingle : {0, 1}) {
    SCOPED_TRACE(iSingle);
    SetUp();
    SetSessionWord(3, 1);
    SetSessionWord(4, iSingle);
    CPlayer *pplr0 = (CPlayer *)JoinPlayer(0, "A");
    CPlayer *pplr5 = (CPlayer *)JoinPlayer(5, "F");
    const FLOAT3D v5Before = pplr5->GetPlacement().pl_vPosition;
    CEntity *penMarker = Create("PlayerActionMarker", CPlacement3D(FLOAT3D(100, 5, 100), ANGLE3D(90, 0, 0)));
    penMarker->Initialize(EVoid());
    pplr0->TeleportToAutoMarker(penMarker);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, ANGLE3D(90, 0, 0));
    const FLOAT3D v0 = FLOAT3D(100, 5, 100) + m * (iSingle ? FLOAT3D(0, 0.1f, 0) : FLOAT3D(-3, 0.1f, -3));
    EXPECT_LT((pplr0->GetPlacement().pl_vPosition - v0).Length(), 0.01f);
    if (iSingle) {
      EXPECT_LT((pplr5->GetPlacement().pl_vPosition - v5Before).Length(), 0.01f);
    } else {
      const FLOAT3D v5 = FLOAT3D(100, 5, 100) + m * FLOAT3D(-1, 0.1f, -1);
      EXPECT_LT((pplr5->GetPlacement().pl_vPosition - v5).Length(), 0.01f);
      EXPECT_LT((pplr5->m_vDeathPosition - v5).Length(), 0.01f);
      EXPECT_NEAR(pplr5->m_aDeathOrientation(1), 90.0f, 0.01f);
    }
    TearDown();
  }
}

}  // namespace

namespace {

// A game saved in the middle of a key's use resumes it: the player read back has the sequence
// on its state stack and finishes it as the one never saved does.
TEST_F(AutoActionTest, ASavedGameResumesAKeysUse)
{
  // no room: a player standing in one would save the polygons near it by the world's index of them
  m_pplr = (CPlayer *)JoinPlayer(0, "Bo");
  CProbe *pprTrigger = Probe();
  CPlayerActionMarker *ppam = Action(PAA_USEITEM);
  ppam->m_penTrigger = pprTrigger;
  Start(ppam);
  Ticks(20);
  ASSERT_TRUE(InStack(m_pplr, 0x191001c, 0x1910022));
  const std::vector<SLONG> aslSaved(&m_pplr->en_stslStateStack[0],
                                    &m_pplr->en_stslStateStack[0] + m_pplr->en_stslStateStack.Count());
  CTMemoryStream strm;
  m_pplr->Write_t(&strm);
  // the sequence forgotten, then read back as a loaded game does
  m_pplr->en_stslStateStack.PopAll();
  m_pplr->m_penActionMarker = NULL;
  strm.SetPos_t(0);
  // read as a fresh entity is, which has neither model nor collision yet
  m_pplr->DiscardCollisionInfo();
  delete m_pplr->en_pmoModelObject;
  m_pplr->en_pmoModelObject = NULL;
  delete m_pplr->en_psiShadingInfo;
  m_pplr->en_psiShadingInfo = NULL;
  _bReadEntitiesByID = TRUE;
  m_pplr->Read_t(&strm);
  _bReadEntitiesByID = FALSE;
  m_wo.LinkEntitiesToSectors();
  const std::vector<SLONG> aslRead(&m_pplr->en_stslStateStack[0],
                                   &m_pplr->en_stslStateStack[0] + m_pplr->en_stslStateStack.Count());
  EXPECT_EQ(aslRead, aslSaved);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, ppam);
  Ticks(80);
  EXPECT_EQ(pprTrigger->Count(EVENTCODE_TRIGGER), 2);
  EXPECT_EQ((CEntity *)m_pplr->m_penActionMarker, nullptr);
}

}  // namespace

}  // namespace autoactiontests
