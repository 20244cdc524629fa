// The player class's shell symbols and the composer of the player's action from the controls
// block.

#include "../Support/GameSession.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Player/Controls.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerSettings.h>

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

// An enemy with a kill description of its own; counts the times it is asked.
INDEX _ctDescriptionsAsked = 0;
// Stands in for the killer in DeathTexts. The record below makes it in place of the plain enemy,
// so the override is what the death message reaches when it asks an enemy for its words.
class CDescribingEnemy : public CEnemyBase {
public:
  CTString GetPlayerKillDescription(const CTString &strPlayerName, const EDeath &eDeath) override
  {
    // DeathTexts reads this counter before and after a message and compares the difference, so the
    // value may carry over from case to case without a reset.
    _ctDescriptionsAsked++;
    // The "%s" is left in on purpose: the printed line must still hold it, which shows that the
    // description is printed as text and not run through a format a second time.
    return CTString("monster ate ") + strPlayerName + " %s";
  }
};
// The record names the enemy base as its parent class and has a factory that makes a
// CDescribingEnemy. It is file-wide, so it outlives the entities that CreateOfRecord makes from
// it.
CDLLEntityClass _decDescribingEnemy = {NULL, 0, NULL, 0, NULL, 0, "DescribingEnemy", "", 32110, &CEnemyBase_DLLClass,
                                       [](void) -> CEntity * { return new CDescribingEnemy; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// The symbols the player class declares, in their order, as the shell receives them.
const char *const astrDeclarations[] = {
    "persistent user INDEX\thud_bShowPing;",
    "persistent user INDEX\thud_bShowKills;",
    "persistent user INDEX\thud_bShowScore;",
    "user INDEX ctl_bMoveForward;",
    "user INDEX ctl_bMoveBackward;",
    "user INDEX ctl_bMoveLeft;",
    "user INDEX ctl_bMoveRight;",
    "user INDEX ctl_bMoveUp;",
    "user INDEX ctl_bMoveDown;",
    "user INDEX ctl_bTurnLeft;",
    "user INDEX ctl_bTurnRight;",
    "user INDEX ctl_bTurnUp;",
    "user INDEX ctl_bTurnDown;",
    "user INDEX ctl_bTurnBankingLeft;",
    "user INDEX ctl_bTurnBankingRight;",
    "user INDEX ctl_bCenterView;",
    "user INDEX ctl_bLookLeft;",
    "user INDEX ctl_bLookRight;",
    "user INDEX ctl_bLookUp;",
    "user INDEX ctl_bLookDown;",
    "user INDEX ctl_bLookBankingLeft;",
    "user INDEX ctl_bLookBankingRight;",
    "user INDEX ctl_bWalk;",
    "user INDEX ctl_bStrafe;",
    "user INDEX ctl_bFire;",
    "user INDEX ctl_bReload;",
    "user INDEX ctl_bUse;",
    "user INDEX ctl_bComputer;",
    "user INDEX ctl_bUseOrComputer;",
    "user INDEX ctl_b3rdPersonView;",
    "user INDEX ctl_bWeaponNext;",
    "user INDEX ctl_bWeaponPrev;",
    "user INDEX ctl_bWeaponFlip;",
    "user INDEX ctl_bSelectWeapon[30+1];",
    "persistent user FLOAT ctl_tmComputerDoubleClick;",
    "persistent user FLOAT ctl_fButtonRotationSpeedH;",
    "persistent user FLOAT ctl_fButtonRotationSpeedP;",
    "persistent user FLOAT ctl_fButtonRotationSpeedB;",
    "persistent user FLOAT ctl_fAxisStrafingModifier;",
    "user INDEX ctl_bSniperZoomIn;",
    "user INDEX ctl_bSniperZoomOut;",
    "user INDEX ctl_bFireBomb;",
    "user FLOAT plr_fSwimSoundDelay;",
    "user FLOAT plr_fDiveSoundDelay;",
    "user FLOAT plr_fWalkSoundDelay;",
    "user FLOAT plr_fRunSoundDelay;",
    "persistent user FLOAT cli_fPredictPlayersRange;",
    "persistent user FLOAT cli_fPredictItemsRange;",
    "persistent user FLOAT cli_tmPredictFoe;",
    "persistent user FLOAT cli_tmPredictAlly;",
    "persistent user FLOAT cli_tmPredictEnemy;",
    "     INDEX hud_bShowAll;",
    "user INDEX hud_bShowInfo;",
    "user const FLOAT net_tmLatencyAvg;",
    "persistent user INDEX hud_bShowLatency;",
    "persistent user INDEX hud_iShowPlayers;",
    "persistent user INDEX hud_iSortPlayers;",
    "persistent user INDEX hud_bShowWeapon;",
    "persistent user INDEX hud_bShowMessages;",
    "persistent user FLOAT hud_fScaling;",
    "persistent user FLOAT hud_fOpacity;",
    "persistent user FLOAT hud_tmWeaponsOnScreen;",
    "persistent user FLOAT hud_tmLatencySnapshot;",
    "persistent user FLOAT plr_fBreathingStrength;",
    "INDEX cht_bKillFinalBoss;",
    "INDEX cht_bDebugFinalBoss;",
    "INDEX cht_bDumpFinalBossData;",
    "INDEX cht_bDebugFinalBossAnimations;",
    "INDEX cht_bDumpPlayerShading;",
    "persistent user INDEX hud_bShowMatchInfo;",
    "persistent user FLOAT wpn_fRecoilSpeed[17];",
    "persistent user FLOAT wpn_fRecoilLimit[17];",
    "persistent user FLOAT wpn_fRecoilDampUp[17];",
    "persistent user FLOAT wpn_fRecoilDampDn[17];",
    "persistent user FLOAT wpn_fRecoilOffset[17];",
    "persistent user FLOAT wpn_fRecoilFactorP[17];",
    "persistent user FLOAT wpn_fRecoilFactorZ[17];",
    "user INDEX cht_bGod;",
    "user INDEX cht_bFly;",
    "user INDEX cht_bGhost;",
    "user INDEX cht_bInvisible;",
    "user INDEX cht_bGiveAll;",
    "user INDEX cht_bKillAll;",
    "user INDEX cht_bOpen;",
    "user INDEX cht_bAllMessages;",
    "user FLOAT cht_fTranslationMultiplier ;",
    "user INDEX cht_bRefresh;",
    "INDEX cht_bEnable;",
    "user INDEX cht_iGoToMarker;",
    "persistent user FLOAT plr_fFOV;",
    "persistent user INDEX plr_bEnablePlayerFOVFix;",
    "persistent user FLOAT plr_fFrontClipDistance;",
    "persistent user INDEX plr_bRenderPicked;",
    "persistent user INDEX plr_bRenderPickedParticles;",
    "persistent user INDEX plr_bOnlyVrem;",
    "persistent user INDEX ent_bReportBrokenChains;",
    "persistent user FLOAT ent_tmMentalIn  ;",
    "persistent user FLOAT ent_tmMentalOut ;",
    "persistent user FLOAT ent_tmMentalFade;",
    "persistent user FLOAT gfx_fEnvParticlesDensity;",
    "persistent user FLOAT gfx_fEnvParticlesRange;",
    "INDEX SetPlayerAppearance(INDEX, INDEX, INDEX, INDEX);",
};

// The symbol's name in its declaration text.
std::string NameOf(const std::string &strText)
{
  // Cuts at the first bracket, parenthesis or semicolon, so "user INDEX ctl_bSelectWeapon[30+1];"
  // becomes "user INDEX ctl_bSelectWeapon", and the function's parameter list is dropped before
  // the name is looked for.
  std::string str = strText.substr(0, strText.find_first_of("[(;"));
  // Some texts have blanks before the semicolon, such as "ent_tmMentalIn  ;". Without this trim
  // the last separator would be the end of the string and the name would come out empty.
  str = str.substr(0, str.find_last_not_of(' ') + 1);
  // The tab counts as a separator because the first three texts have one before the name:
  // "persistent user INDEX\thud_bShowPing" gives "hud_bShowPing".
  return str.substr(str.find_last_of("\t ") + 1);
}

// Tells whether a text holds a word as a whole word, so that "user" is not found inside a longer
// name.
bool Has(const std::string &strText, const char *strWord)
{
  // The blank put in front lets the first word match too. A word followed by a tab would not
  // match, which does no harm to the three qualifiers asked for, since a blank follows them
  // wherever they occur in the table.
  return (" " + strText).find(std::string(" ") + strWord + " ") != std::string::npos;
}

// A counter of a million counts a second that the test sets.
SQUAD _llComposeCounter = 0;
// Handed to the test's timer as its counter function. At a million counts a second, a stored
// 1050000 reads as 1.05 seconds.
SQUAD ReadComposeCounter(void)
{
  return _llComposeCounter;
}

// Gives the tests a zeroed controls block, known settings and, after Join, a player to compose
// for. Compose and ComposeAt press controls through the shell, as a key binding would, and return
// the action the composer made.
class PlayerControlsTest : public GameTest {
protected:
  // Stays NULL until Join is called. Compose and ComposeAt read the player's character through it,
  // so a test must join before it uses either.
  CPlayer *m_pplr = NULL;
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    Create("Player");   // the class, initialised once
    // Clears the whole block, so that no control counts as held because of what ran before.
    memset(ctl_pvPlayerControls, 0, ctl_slPlayerControlsSize);
    // These two settings are changed by tests below (the double-click time to 0, the strafing
    // modifier to 2), so they are set to known values before every test.
    _pShell->SetFLOAT("ctl_tmComputerDoubleClick", 0.5f);
    _pShell->SetFLOAT("ctl_fAxisStrafingModifier", 1.0f);
    // Puts the last press far in the past. A first press at 10 seconds then lies 20 seconds after
    // it, well beyond the half-second double-click time, and counts as a single one.
    _tmLastUseOrCompPressed = -10.0f;
  }
  void TearDown(void) override
  {
    // Some tests set words directly and leave them set, such as the block checks in the
    // declarations test. They are let go here before the session is taken down.
    memset(ctl_pvPlayerControls, 0, ctl_slPlayerControlsSize);
    GameTest::TearDown();
  }
  // Makes the player "Bo" in slot 0. The composer is handed only a character and has to find the
  // player by it, so the character is set before the player is placed.
  CPlayer *Join(void)
  {
    m_pplr = (CPlayer *)Create("Player");
    m_pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, m_pplr);
    m_pplr->Initialize(EVoid());
    // The local rotations and translation start from zero, so the angles that the tests expect are
    // the sums of what they compose and nothing else.
    m_pplr->m_aLocalRotation = ANGLE3D(0, 0, 0);
    m_pplr->m_aLocalViewRotation = ANGLE3D(0, 0, 0);
    m_pplr->m_vLocalTranslation = FLOAT3D(0, 0, 0);
    return m_pplr;
  }
  // Holds the words named, composes, and lets them go again.
  CPlayerAction Compose(const std::vector<const char *> &astrHeld, CPlayerAction pa = CPlayerAction(), INDEX bPreScan = 0)
  {
    // The word goes in as shell text and not through SetINDEX, so that a held control may be an
    // array element, such as "ctl_bSelectWeapon[3]".
    for (const char *str : astrHeld) {
      _pShell->Execute(CTString(str) + "=1;");
    }
    // The composer changes the action in place. As pa is this method's own copy, the caller's
    // action stays as it was and the result is the returned one.
    ctl_ComposeActionPacket(m_pplr->en_pcCharacter, pa, bPreScan);
    // The words drop to 0 only after the action is made, so the composer does not notice the
    // release until the next composition. The use-or-computer test depends on this.
    for (const char *str : astrHeld) {
      _pShell->Execute(CTString(str) + "=0;");
    }
    return pa;
  }
  // Composes with the timer's counter at that many seconds: a timer of the test's own on the
  // counter above stands in for the engine's while the action is composed.
  CPlayerAction ComposeAt(double dSeconds, const std::vector<const char *> &astrHeld, CPlayerAction pa = CPlayerAction())
  {
    // The engine's timer and its tick are remembered first, because the test's timer takes over
    // the global pointer until the action is composed.
    CTimer *ptmEngine = _pTimer;
    const FLOAT tmTick = ptmEngine->CurrentTick();
    // The cast drops any part of a microsecond. At 300 degrees a second that is at most 0.0003
    // degrees, which is why the timing test compares with a tolerance of 0.001.
    _llComposeCounter = (SQUAD)(dSeconds * 1000000.0);
    CTimer *ptmTest = new CTimer(CTimerCounter{&ReadComposeCounter, 1000000});
    pa = Compose(astrHeld, pa);
    delete ptmTest;
    // The global is set after the delete, so it does not stay on the deleted timer, and the tick
    // is written back so that the engine's time is unchanged by the detour.
    _pTimer = ptmEngine;
    _pTimer->SetCurrentTick(tmTick);
    return pa;
  }
  // Reads one word of the block. The offset is in bytes, not in words, and must leave four bytes
  // before the end of the block: 292 is the last one that does.
  static INDEX Word(INDEX iOffset)
  {
    INDEX i;
    memcpy(&i, (const UBYTE *)ctl_pvPlayerControls + iOffset, sizeof(i));
    return i;
  }
};

/*------------------------------------------------------------------------ the declarations */

TEST_F(PlayerControlsTest, SymbolsAreDeclaredInOrderWithTheirTextsFlagsAndDefaults)
{
  const INDEX ctRows = sizeof(astrDeclarations) / sizeof(astrDeclarations[0]);
  // Guards the table itself: a row added or dropped by mistake shows up here before the comparison
  // with the shell's list.
  ASSERT_EQ(ctRows, 102);
  // the texts the shell was given, byte for byte
  INDEX iRow = 0;
  // Walks the linked list of declarations beside the table. The assertion inside stops before a
  // longer list reads past the table's end, and the check after the loop catches a shorter list.
  for (const CShellDeclaration *psd = _sdsPlayerSettings.sds_psdFirst; psd != NULL; psd = psd->sd_psdNext, iRow++) {
    ASSERT_LT(iRow, ctRows);
    ASSERT_NE(psd->sd_strText, nullptr);
    EXPECT_STREQ(psd->sd_strText, astrDeclarations[iRow]) << "row " << iRow + 1;
  }
  EXPECT_EQ(iRow, ctRows);

  // the shell holds them in that order with the flags of their texts
  std::map<std::string, INDEX> mapIndex;
  for (INDEX i = 0; i < _pShell->sh_assSymbols.Count(); i++) {
    // Maps the name to its position in the shell's array. If a name came twice, the later position
    // would replace the earlier.
    mapIndex[_pShell->sh_assSymbols[i].ss_strName.str_String] = i;
  }
  INDEX iLast = -1;
  for (const char *strText : astrDeclarations) {
    const std::string strName = NameOf(strText);
    // This has to come before the map is indexed: indexing a missing name would add it with
    // position 0 and the checks would then look at a wrong symbol.
    ASSERT_EQ(mapIndex.count(strName), 1u) << strName;
    const CShellSymbol &ss = _pShell->sh_assSymbols[mapIndex[strName]];
    EXPECT_TRUE(ss.IsDeclared()) << strName;
    // Positions need only rise, not follow one another, so other symbols may lie between these.
    // Starting from -1 lets the first one be at position 0.
    EXPECT_GT(mapIndex[strName], iLast) << strName;
    iLast = mapIndex[strName];
    // Each flag is compared both ways, so a flag that is set without its word in the text fails
    // just as a missing one does.
    EXPECT_EQ((ss.ss_ulFlags & SSF_PERSISTENT) != 0, Has(strText, "persistent")) << strName;
    EXPECT_EQ((ss.ss_ulFlags & SSF_USER) != 0, Has(strText, "user")) << strName;
    EXPECT_EQ((ss.ss_ulFlags & SSF_CONSTANT) != 0, Has(strText, "const")) << strName;
  }

  // the defaults: every control word 0, and the settings' values
  for (INDEX iOffset = 0; iOffset < ctl_slPlayerControlsSize; iOffset += 4) {
    EXPECT_EQ(Word(iOffset), 0) << iOffset;
  }
  EXPECT_EQ(ctl_slPlayerControlsSize, 296);
  const struct {
    const char *strName;
    FLOAT fValue;
  } aFloats[] = {{"ctl_fButtonRotationSpeedH", 300}, {"ctl_fButtonRotationSpeedP", 150}, {"ctl_tmComputerDoubleClick", 0.5f},
                 {"hud_fOpacity", 0.9f}, {"plr_fFOV", 90}, {"plr_fFrontClipDistance", 0.25f}, {"ent_tmMentalIn", 0.5f},
                 {"ent_tmMentalOut", 0.75f}, {"cli_tmPredictFoe", 10}, {"plr_fDiveSoundDelay", 1.6f}, {"cht_fTranslationMultiplier", 1}};
  for (const auto &f : aFloats) {
    EXPECT_FLOAT_EQ(_pShell->GetFLOAT(f.strName), f.fValue) << f.strName;
  }
  const struct {
    const char *strName;
    INDEX iValue;
  } aIndices[] = {{"hud_iShowPlayers", -1}, {"cht_iGoToMarker", -1}, {"hud_bShowScore", 1}, {"hud_bShowPing", 0},
                  {"hud_bShowAll", 1}, {"plr_bEnablePlayerFOVFix", 1}, {"ctl_bMoveForward", 0}};
  for (const auto &i : aIndices) {
    EXPECT_EQ(_pShell->GetINDEX(i.strName), i.iValue) << i.strName;
  }
  // An array's element is read through the symbol's value pointer. Index 16 is the last of the 17
  // floats, so this also reaches the end of the array.
  CShellSymbol *pss = _pShell->GetSymbol("wpn_fRecoilFactorZ", TRUE);
  ASSERT_NE(pss, nullptr);
  EXPECT_FLOAT_EQ(((FLOAT *)pss->ss_pvValue)[16], 0.0f);

  // control words are words of the block
  _pShell->Execute("ctl_bSelectWeapon[3]=1;");
  // The weapon words begin at byte 112, and element 3 lies three words further: 112 + 3 * 4 = 124.
  EXPECT_EQ(Word(124), 1);
  _pShell->Execute("ctl_bFireBomb=7;");
  // The last word of the block, 296 - 4 = 292. The 7 comes back as 7, so the shell writes the
  // value as it is and does not reduce it to 1.
  EXPECT_EQ(Word(292), 7);
  _pShell->Execute("ctl_bMoveForward=1;");
  EXPECT_EQ(Word(36), 1);
  // the appearance's function takes a model object, a character and a name, which no shell value
  // can be: from the shell it does nothing (it would take 1, 2 and 3 for their addresses)
  _pShell->Execute("SetPlayerAppearance(1, 2, 3, 4);");
}

// Stores values, changes them, and restores them. The control is the counter-check: it is 1 when
// the file is written and 0 before the restore, and must still be 0 afterwards.
TEST_F(PlayerControlsTest, PersistentSymbolsAreStoredAndRestored)
{
  _pShell->SetFLOAT("hud_fOpacity", 0.5f);
  _pShell->Execute("wpn_fRecoilDampDn[4]=2;");
  _pShell->SetINDEX("ctl_bFire", 1);
  const CTFileName fnm = CTString("Scripts/PlayerPersistent.ini");
  _pShell->StorePersistentSymbols(fnm);
  // The values are changed after storing, so that finding 0.5 and 2 again later can only come from
  // the file.
  _pShell->SetFLOAT("hud_fOpacity", 0.9f);
  _pShell->Execute("wpn_fRecoilDampDn[4]=0;");
  _pShell->SetINDEX("ctl_bFire", 0);

  std::ifstream fil(InstallDir() + "Scripts/PlayerPersistent.ini");
  std::stringstream ss;
  ss << fil.rdbuf();
  const std::string strFile = ss.str();
  // An empty file would satisfy the check of every symbol that must not be stored, so the test
  // ends here if nothing was written.
  ASSERT_FALSE(strFile.empty());
  for (const char *strText : astrDeclarations) {
    const std::string strName = NameOf(strText);
    // A single value is looked for as " name=" and an array element as "name[" at the start of a
    // line. The character in front keeps a name from matching the tail of a longer one.
    const bool bStored = strFile.find(" " + strName + "=") != std::string::npos ||
                         strFile.find("\n" + strName + "[") != std::string::npos;
    EXPECT_EQ(bStored, Has(strText, "persistent")) << strName;
  }
  // The search is for the button prefix only: persistent settings such as
  // ctl_fButtonRotationSpeedH belong in the file and do not match it.
  EXPECT_EQ(strFile.find("ctl_b"), std::string::npos);

  _pShell->RestorePersistentSymbols(fnm);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("hud_fOpacity"), 0.5f);
  CShellSymbol *pss = _pShell->GetSymbol("wpn_fRecoilDampDn", TRUE);
  ASSERT_NE(pss, nullptr);
  EXPECT_FLOAT_EQ(((FLOAT *)pss->ss_pvValue)[4], 2.0f);
  EXPECT_EQ(_pShell->GetINDEX("ctl_bFire"), 0);
  // Puts the restored settings back to their defaults, so that a later test in the same shell does
  // not find 0.5 and 2.
  _pShell->SetFLOAT("hud_fOpacity", 0.9f);
  _pShell->Execute("wpn_fRecoilDampDn[4]=0;");
}

/*------------------------------------------------------------------------- the composer */

CPlayerAction Axes(FLOAT3D vTranslation, ANGLE3D aRotation = ANGLE3D(0, 0, 0), ANGLE3D aView = ANGLE3D(0, 0, 0))
{
  // Builds the action as the host would hand it over: raw axis values, which the composer scales,
  // and no buttons unless the test sets them afterwards.
  CPlayerAction pa;
  pa.pa_vTranslation = vTranslation;
  pa.pa_aRotation = aRotation;
  pa.pa_aViewRotation = aView;
  pa.pa_ulButtons = 0;
  return pa;
}

TEST_F(PlayerControlsTest, TranslationFromButtonsAndAxes)
{
  Join();
  // A button counts as a full axis of 1 and is added to the axis. The sum is scaled by 10 sideways
  // and forward and by 11 upward, and walking halves it. Right and walk with a sideways axis of
  // 0.5 give (0.5 + 1) * 10 / 2 = 7.5; forward against an axis of 0.5 gives (0.5 - 1) * 10 = -5.
  const struct {
    std::vector<const char *> astrHeld;
    FLOAT3D vAxis;
    FLOAT3D vExpected;
  } aCases[] = {
      {{"ctl_bMoveForward", "ctl_bWalk"}, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -5)},
      {{"ctl_bMoveForward", "ctl_bMoveBackward"}, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)},
      {{"ctl_bMoveForward"}, FLOAT3D(0, 0, 0.5f), FLOAT3D(0, 0, -5)},
      {{"ctl_bMoveLeft", "ctl_bMoveUp"}, FLOAT3D(0, 0, 0), FLOAT3D(-10, 11, 0)},
      {{"ctl_bMoveRight", "ctl_bMoveDown", "ctl_bWalk"}, FLOAT3D(0.5f, 1, 0), FLOAT3D(7.5f, 0, 0)},
      {{}, FLOAT3D(0.25f, 0.5f, 1), FLOAT3D(2.5f, 5.5f, 10)},
  };
  for (const auto &c : aCases) {
    const CPlayerAction pa = Compose(c.astrHeld, Axes(c.vAxis));
    EXPECT_FLOAT_EQ(pa.pa_vTranslation(1), c.vExpected(1));
    EXPECT_FLOAT_EQ(pa.pa_vTranslation(2), c.vExpected(2));
    EXPECT_FLOAT_EQ(pa.pa_vTranslation(3), c.vExpected(3));
  }
}

TEST_F(PlayerControlsTest, RotationAccumulatesAndStrafeTurnsHeadingIntoSideways)
{
  Join();
  // turning left for the tick since the last action: 300 degrees a second for one tick
  ComposeAt(1.0, {}, Axes(FLOAT3D(0, 0, 0)));
  // Exactly one tick, 0.05 seconds, after the action before it: 300 * 0.05 = 15 degrees, kept in
  // the player and copied to the action.
  CPlayerAction pa = ComposeAt(1.05, {"ctl_bTurnLeft"}, Axes(FLOAT3D(0, 0, 0)));
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), 15.0f);
  EXPECT_FLOAT_EQ(pa.pa_aRotation(1), 15.0f);
  // the axes accumulate, the view's heading added to the body's; looking up turns the view
  pa = ComposeAt(1.1, {"ctl_bLookUp"}, Axes(FLOAT3D(0, 0, 0), ANGLE3D(2, 1, 0), ANGLE3D(1, 0, 0)));
  EXPECT_FLOAT_EQ(pa.pa_aRotation(1), 18.0f);
  EXPECT_FLOAT_EQ(pa.pa_aRotation(2), 1.0f);
  EXPECT_FLOAT_EQ(pa.pa_aViewRotation(1), 1.0f);
  EXPECT_FLOAT_EQ(pa.pa_aViewRotation(2), 7.5f);
  // centring the view ignores the pitch axis
  pa = Compose({"ctl_bCenterView"}, Axes(FLOAT3D(0, 0, 0), ANGLE3D(0, 4, 0)));
  EXPECT_FLOAT_EQ(pa.pa_aRotation(2), 1.0f);
  EXPECT_EQ(pa.pa_ulButtons, 0x100u);

  // strafing: the heading axis (with the view's) moves sideways, the turn keys step
  m_pplr->m_aLocalRotation = ANGLE3D(0, 0, 0);
  _pShell->SetFLOAT("ctl_fAxisStrafingModifier", 2.0f);
  // Both headings count and the modifier applies: -(1 + 0.5) * 2 * 10 = -30 sideways, while the
  // heading itself stays at 0.
  pa = Compose({"ctl_bStrafe"}, Axes(FLOAT3D(0, 0, 0), ANGLE3D(1, 0, 0), ANGLE3D(0.5f, 0, 0)));
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(1), -30.0f);
  EXPECT_FLOAT_EQ(pa.pa_aRotation(1), 0.0f);
  // The turn key is a plain sideways step of 1 * 10. The modifier of 2 belongs to the axis alone,
  // or this would be -20.
  pa = Compose({"ctl_bStrafe", "ctl_bTurnLeft"}, Axes(FLOAT3D(0, 0, 0)));
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(1), -10.0f);
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), 0.0f);
  pa = Compose({"ctl_bStrafe", "ctl_bTurnRight"}, Axes(FLOAT3D(0, 0, 0)));
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(1), 10.0f);
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), 0.0f);
}

// A held turning key turns by its degrees a second for the time since the last composed action,
// a tick at most: the host composes once a frame, and three frames of a sixtieth of a second
// turn as far as one of a tick.
TEST_F(PlayerControlsTest, TurnButtonsTurnForTheTimeSinceTheLastAction)
{
  Join();
  // (seconds since the last action, degrees the heading turns at 300 a second)
  const struct {
    double dSince;
    FLOAT fDegrees;
  } aCases[] = {{1.0 / 60.0, 5.0f}, {0.05, 15.0f}, {0.0, 0.0f}, {2.0, 15.0f}};
  double dNow = 10.0;
  // An action with nothing held marks the starting time. Without it the first case would measure
  // from whatever was composed earlier.
  ComposeAt(dNow, {});
  for (const auto &c : aCases) {
    const FLOAT fBefore = m_pplr->m_aLocalRotation(1);
    // The times add up from case to case, so dSince is the gap to the previous case. The gap of 2
    // seconds is cut to one tick and turns 15 degrees, not 600.
    dNow += c.dSince;
    ComposeAt(dNow, {"ctl_bTurnLeft"});
    EXPECT_NEAR(m_pplr->m_aLocalRotation(1) - fBefore, c.fDegrees, 0.001f) << c.dSince;
  }
  const FLOAT fBefore = m_pplr->m_aLocalRotation(1);
  for (int iFrame = 1; iFrame <= 3; iFrame++) {
    // Three frames of a sixtieth make 0.05 seconds, and 150 * 0.05 = 7.5 degrees of pitch. The
    // pitch began at 0, as the cases above turned only the heading.
    ComposeAt(dNow + iFrame / 60.0, {"ctl_bTurnUp"});
  }
  EXPECT_NEAR(m_pplr->m_aLocalRotation(2), 7.5f, 0.001f);
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), fBefore);
}

TEST_F(PlayerControlsTest, ButtonsOfTheHeldControls)
{
  Join();
  // The weapon's number is shifted left by 14, and of two held the lower wins: 3 << 14 = 0xC000.
  // Most other controls add one bit, so next, previous, flip and reload together make 0x1E; use
  // sets three bits, 0x1000, 0x200 and 0x20.
  const struct {
    std::vector<const char *> astrHeld;
    ULONG ulButtons;
  } aCases[] = {
      {{"ctl_bSelectWeapon[3]", "ctl_bSelectWeapon[5]"}, 0xC000},
      {{"ctl_bSelectWeapon[0]", "ctl_bSelectWeapon[30]"}, 0},
      {{"ctl_bSelectWeapon[29]"}, 29u << 14},
      {{"ctl_bUse"}, 0x1220},
      {{"ctl_bFire"}, 0x1},
      {{"ctl_bFireBomb"}, 0x2000},
      {{"ctl_bWeaponNext", "ctl_bWeaponPrev", "ctl_bWeaponFlip", "ctl_bReload"}, 0x1E},
      {{"ctl_bComputer", "ctl_b3rdPersonView", "ctl_bSniperZoomIn", "ctl_bSniperZoomOut"}, 0xCC0},
  };
  for (const auto &c : aCases) {
    CPlayerAction pa = Axes(FLOAT3D(0, 0, 0));
    pa.pa_ulButtons = 0x80000000;   // the host's word is replaced
    // The first held control labels a failure, so a case in this table must name at least one.
    EXPECT_EQ(Compose(c.astrHeld, pa).pa_ulButtons, c.ulButtons) << c.astrHeld[0];
  }
}

TEST_F(PlayerControlsTest, PreScanAndStrangersOnlyAccumulateOrScale)
{
  Join();
  // with the flag the rotation accumulates, and nothing else happens
  CPlayerAction pa = Axes(FLOAT3D(0, 0, 1), ANGLE3D(3, 0, 0));
  pa.pa_ulButtons = 0x1234;
  // The controls held here would show if they were read: forward would cancel the axis to 0, fire
  // would change the buttons and the turn would add to the heading. Only the scaled axis, 10, and
  // the 3 degrees come through.
  pa = Compose({"ctl_bMoveForward", "ctl_bFire", "ctl_bTurnLeft"}, pa, 1);
  EXPECT_EQ(pa.pa_ulButtons, 0x1234u);
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(3), 10.0f);
  EXPECT_FLOAT_EQ(pa.pa_aRotation(1), 3.0f);
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), 3.0f);
  EXPECT_FLOAT_EQ(m_pplr->m_vLocalTranslation(3), 10.0f);

  // a character of no player: scaled axes, the host's buttons, nothing accumulated
  CPlayerCharacter pcStranger("Stranger");
  pa = Axes(FLOAT3D(1, 1, 1), ANGLE3D(1, 0, 0));
  pa.pa_ulButtons = 0x1234;
  _pShell->Execute("ctl_bFire=1;ctl_bMoveForward=1;ctl_bStrafe=1;");
  // Called directly because Compose passes the joined player's character. The strafe key still
  // works for a stranger: the heading axis takes the place of the sideways axis, giving -10, where
  // a sum of the two would give 0.
  ctl_ComposeActionPacket(pcStranger, pa, 0);
  _pShell->Execute("ctl_bFire=0;ctl_bMoveForward=0;ctl_bStrafe=0;");
  EXPECT_EQ(pa.pa_ulButtons, 0x1234u);
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(1), -10.0f);
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(2), 11.0f);
  EXPECT_FLOAT_EQ(pa.pa_vTranslation(3), 10.0f);
  EXPECT_FLOAT_EQ(pa.pa_aRotation(1), 0.0f);
  // Still the 3 degrees from the first half, so the stranger's heading axis was not added to the
  // joined player.
  EXPECT_FLOAT_EQ(m_pplr->m_aLocalRotation(1), 3.0f);
}

TEST_F(PlayerControlsTest, UseOrComputerPressedOnceOrTwice)
{
  Join();
  // one press at that real time; the control let go afterwards
  auto Press = [&](FLOAT tmNow) {
    _pTimer->SetRealTimeTick(tmNow);
    const ULONG ulButtons = Compose({"ctl_bUseOrComputer"}, Axes(FLOAT3D(0, 0, 0))).pa_ulButtons;
    // The composer has to see the control released once. Without this second action the next press
    // would look like the same one, still held.
    Compose({}, Axes(FLOAT3D(0, 0, 0)));
    return ulButtons;
  };
  // The presses are 0.5, 0.75 and 0.25 seconds apart, so the limit itself still counts as double.
  // These times are exact in a float, which makes the test at the limit reliable. 0x1200 comes
  // with the held control, 0x20 with a single press and 0x40 with a double one.
  EXPECT_EQ(Press(10.0f), 0x1220u);
  EXPECT_EQ(Press(10.5f), 0x1240u);   // at exactly the double-click time
  EXPECT_EQ(Press(11.25f), 0x1220u);  // after it
  EXPECT_EQ(Press(11.5f), 0x1240u);
  // held: the press counts once
  _pTimer->SetRealTimeTick(20.0f);
  EXPECT_EQ(Compose({"ctl_bUseOrComputer"}, Axes(FLOAT3D(0, 0, 0))).pa_ulButtons, 0x1220u);
  // Compose has let the word go, but no action was composed since, so setting it again looks to
  // the composer like one long press. The 0x20 and 0x40 bits are then gone and 0x1200 remains.
  _pShell->SetINDEX("ctl_bUseOrComputer", 1);
  CPlayerAction pa = Axes(FLOAT3D(0, 0, 0));
  ctl_ComposeActionPacket(m_pplr->en_pcCharacter, pa, 0);
  EXPECT_EQ(pa.pa_ulButtons, 0x1200u);
  _pShell->SetINDEX("ctl_bUseOrComputer", 0);
  ctl_ComposeActionPacket(m_pplr->en_pcCharacter, pa, 0);
  EXPECT_EQ(Word(276), 0);

  // no double-click time, or the appearance's single-click flag: both on every press
  _pShell->SetFLOAT("ctl_tmComputerDoubleClick", 0.0f);
  EXPECT_EQ(Press(30.0f), 0x1260u);
  EXPECT_EQ(Press(40.0f), 0x1260u);
  // The double-click time is set back first, so that the appearance's flag alone must cause both
  // bits on the presses below.
  _pShell->SetFLOAT("ctl_tmComputerDoubleClick", 0.5f);
  const ULONG ulFlags = PSF_COMPSINGLECLICK;
  // Copies the flag into bytes 20 to 23 of the character that Compose passes on. The appearance is
  // an array of bytes, so memcpy is used and no alignment is assumed.
  memcpy(m_pplr->en_pcCharacter.pc_aubAppearance + 20, &ulFlags, sizeof(ulFlags));
  EXPECT_EQ(Press(50.0f), 0x1260u);
  EXPECT_EQ(Press(60.0f), 0x1260u);
}

/*---------------------------------------------------------------- the limits and the texts */

TEST_F(PlayerControlsTest, LimitsAndDifficultyByTheSession)
{
  const struct {
    INDEX iDifficulty;
    FLOAT fTopHealth, fMaxHealth, fTopArmor, fMaxArmor;
  } aLimits[] = {{-1, 200, 300, 200, 300}, {0, 200, 300, 200, 300}, {1, 100, 200, 100, 200},
                 {2, 100, 200, 100, 200}, {3, 100, 200, 100, 200}};
  for (const auto &l : aLimits) {
    // Session word 7 is the difficulty. Levels -1 and 0 have the higher limits of 200 and 300;
    // levels 1 to 3 have 100 and 200.
    SetSessionWord(7, l.iDifficulty);
    EXPECT_EQ(TopHealth(), l.fTopHealth) << l.iDifficulty;
    EXPECT_EQ(MaxHealth(), l.fMaxHealth) << l.iDifficulty;
    EXPECT_EQ(TopArmor(), l.fTopArmor) << l.iDifficulty;
    EXPECT_EQ(MaxArmor(), l.fMaxArmor) << l.iDifficulty;
  }
  // Session word 9 overrides the difficulty: with it set, level 3 reads "Mental" and not "Zelkor".
  // Levels outside the named range, such as 5 and -2, fall back to "Normal".
  const struct {
    INDEX iMental, iDifficulty;
    const char *strName;
  } aNames[] = {{1, 3, "Mental"}, {1, -1, "Mental"}, {0, -1, "Tourist"}, {0, 0, "Easy"}, {0, 1, "Normal"},
                {0, 2, "Hard"}, {0, 3, "Zelkor"}, {0, 5, "Normal"}, {0, -2, "Normal"}};
  for (const auto &n : aNames) {
    SetSessionWord(9, n.iMental);
    SetSessionWord(7, n.iDifficulty);
    EXPECT_STREQ(GetDifficultyString().str_String, n.strName) << n.iMental << " " << n.iDifficulty;
  }
  SetSessionWord(9, 0);

  const char *const astrStates[] = {"stand", "crouch", "swim", "dive", "fall", "???", "???", "???"};
  for (INDEX i = 0; i < 8; i++) {
    // Index 5 is replaced by -1, so the unknown name is tested below the range as well as above
    // it, with 6 and 7.
    EXPECT_STREQ(NameForState(PlayerState(i == 5 ? -1 : i)), astrStates[i]) << i;
  }
  EXPECT_STREQ(MakeEmptyString(4, ' ').str_String, "    ");
  EXPECT_STREQ(MakeEmptyString(0, ' ').str_String, "");
  EXPECT_STREQ(MakeEmptyString(-3, ' ').str_String, "");
}

TEST_F(PlayerControlsTest, DeathTexts)
{
  CPlayer *pplrVictim = Join();
  CPlayer *pplrKiller = (CPlayer *)Create("Player");
  pplrKiller->en_pcCharacter = CPlayerCharacter("Al");
  PlacePlayer(1, pplrKiller);
  pplrKiller->Initialize(EVoid());
  CEntity *penEnemy = CreateOfRecord(_decDescribingEnemy);
  CEntity *penWorld = Probe();
  // Reads and drops what joining the players has printed, since each case below compares the
  // console's text with exactly one line.
  Console();

  // the names as the players print them
  const struct {
    CEntity *penKiller;
    INDEX dmt;
    const char *strLine;
  } aCases[] = {
      {pplrVictim, DMT_PROJECTILE, "^oBo^r blew himself away\n"},
      {pplrVictim, DMT_EXPLOSION, "^oBo^r blew himself away\n"},
      {pplrVictim, DMT_DROWNING, "^oBo^r drowned\n"},
      {pplrVictim, DMT_SPIKESTAB, "^oBo^r fell into a spike-hole\n"},
      {pplrVictim, DMT_BULLET, "^oBo^r has committed suicide\n"},
      {pplrKiller, DMT_CHAINSAW, "^oAl^r cut ^oBo^r into pieces\n"},
      {pplrKiller, DMT_CLOSERANGE, "^oAl^r cut ^oBo^r into pieces\n"},
      {pplrKiller, DMT_BULLET, "^oAl^r poured lead into ^oBo^r\n"},
      {pplrKiller, DMT_TELEPORT, "^oAl^r telefragged ^oBo^r\n"},
      {pplrKiller, DMT_CANNONBALL_EXPLOSION, "^oAl^r nuked ^oBo^r\n"},
      {pplrKiller, DMT_ACID, "^oAl^r killed ^oBo^r\n"},
      {penEnemy, DMT_TELEPORT, "^oBo^r was telefragged\n"},
      {penEnemy, DMT_BULLET, "monster ate ^oBo^r %s\n"},
      {NULL, DMT_BULLET, "^oBo^r is missing in action\n"},
      {penWorld, DMT_ABYSS, "^oBo^r went over the edge\n"},
      {penWorld, DMT_HEAT, "^oBo^r stood in the sun for too long\n"},
      {penWorld, DMT_BRUSH, "^oBo^r was squashed\n"},
      {penWorld, DMT_DROWNING, "^oBo^r passed away\n"},
  };
  for (const auto &c : aCases) {
    EDeath eDeath;
    eDeath.eLastDamage.penInflictor = c.penKiller;
    eDeath.eLastDamage.dmtType = DamageType(c.dmt);
    const INDEX ctAsked = _ctDescriptionsAsked;
    PrintPlayerDeathMessage(pplrVictim, eDeath);
    EXPECT_EQ(Console(), c.strLine);
    // The enemy must be asked exactly once when its description is printed and not at all
    // otherwise, the teleport included.
    EXPECT_EQ(_ctDescriptionsAsked - ctAsked, c.penKiller == penEnemy && c.dmt != DMT_TELEPORT ? 1 : 0) << c.strLine;
  }
}

/*------------------------------------------------------------ the precache and the exports */

TEST_F(PlayerControlsTest, PrecacheObtainsThePlayersSoundsModelsAndTextures)
{
  CDLLEntityClass *pdec = Create("Player")->en_pecClass->ecl_pdecDLLClass;
  // Finds a component of the player's class by its identifier, the class number 401 in the upper
  // bits and n in the low byte: (401 << 8) + 50 = 102706. A missing one is reported as a failure.
  auto Component = [&](INDEX n) -> CEntityComponent * {
    for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
      if (pdec->dec_aecComponents[i].ec_slID == (401 << 8) + n) {
        return &pdec->dec_aecComponents[i];
      }
    }
    ADD_FAILURE() << "no component " << n;
    return nullptr;
  };
  std::vector<INDEX> aiSounds;
  // The two sets of player sounds have the same offsets, 100 apart, so offset 16 stands for 66 and
  // 166. Sound 92 has no partner in the second set and is added by itself.
  for (INDEX n : {50, 150}) {
    for (INDEX i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 20, 21, 22, 23, 25, 26, 30, 31, 32, 35, 36, 37, 38, 39, 40, 41}) {
      aiSounds.push_back(n + i);
    }
  }
  aiSounds.push_back(92);
  for (INDEX n = 200; n <= 206; n++) {
    aiSounds.push_back(n);
  }
  std::vector<INDEX> aiHeld = aiSounds;
  for (INDEX n : {210, 211, 212, 213, 220, 221, 222, 223, 224, 225, 226}) {
    aiHeld.push_back(n);
  }
  // let go of everything, then precache again
  for (INDEX n : aiHeld) {
    // Drops the data first, so that a pointer found after the precache was obtained by it and is
    // not left from the class's earlier use.
    Component(n)->Release();
  }
  // These two are released but must not come back: the precache is expected to leave them out, and
  // the null checks below would mean nothing if they were still held.
  Component(214)->Release();
  Component(215)->Release();
  CPlayer_Precache();
  for (INDEX n : aiHeld) {
    EXPECT_NE(Component(n)->ec_pvData, nullptr) << n;
  }
  EXPECT_EQ(Component(214)->ec_pvData, nullptr);
  EXPECT_EQ(Component(215)->ec_pvData, nullptr);
  EXPECT_NE(Component(4)->ec_pvData, nullptr);
  EXPECT_NE(Component(6)->ec_pvData, nullptr);
}

TEST_F(PlayerControlsTest, TheHostFindsTheControlsByName)
{
  // RTLD_NOLOAD gives a handle only if the library is already in the process. The symbols looked
  // up are therefore those of the running copy, whose addresses can be compared with the test's
  // own.
  void *pvLibrary = dlopen((InstallDir() + "Bin/libFelmor.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(pvLibrary, nullptr);
  // For a variable dlsym returns its address, so the block pointer and the size are read through
  // it. For the function the address itself is compared.
  EXPECT_EQ(*(void **)dlsym(pvLibrary, "ctl_pvPlayerControls"), ctl_pvPlayerControls);
  EXPECT_EQ(*(const SLONG *)dlsym(pvLibrary, "ctl_slPlayerControlsSize"), 296);
  EXPECT_EQ(dlsym(pvLibrary, "ctl_ComposeActionPacket"), (void *)&ctl_ComposeActionPacket);
  // Gives back the reference that dlopen added; the library stays loaded for whoever loaded it
  // first.
  dlclose(pvLibrary);
}

}  // namespace
