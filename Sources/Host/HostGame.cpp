// The game's side of the host. A binding ties a key or a mouse button to one of the game's
// control words (a shell variable "ctl_b..." the game declares). The user's Scripts/Controls.ini
// holds the bindings as shell text; the engine keeps every file named Controls... in the user
// directory, so the installation's defaults are Scripts/DefaultControls.ini, which the first game
// played in a window copies there:
//
//   ZV_BindKey("W", "ctl_bMoveForward");
//   ZV_BindKey("Mouse 1", "ctl_bFire");
//   ZV_BindKey("Wheel Up", "ctl_bWeaponNext");
//
// Each frame of a windowed game with zv_bInput set, a binding whose key went down or up writes
// its word, so a script that sets the words itself is not overwritten by keys nobody touches. A
// press holds its word until the game has applied an action that held it, however short the
// press (a click, a tap, a step of the wheel): the action of the frames between two ticks is sent
// only at the next, and a server that falls behind drops the oldest actions it queued. A word
// that moves or turns the player acts for as long as it is held, so its press goes out in one
// action only, and again only when the game applied a later action and not that one: a tap makes
// one tick's step, not one for each tick the action takes to come back applied.
// The mouse's movement turns the player while the window holds the mouse (Control+G frees it and
// takes it again) and has the input focus; its buttons and wheel act only then too.
// ZV_At(time, "text") runs shell text when the game reaches that time, for a tour's steps.
// Then the game library's composer (ctl_ComposeActionPacket, found by name once the game's
// player class has loaded it) makes the player's action from the words.

#include "HostGame.h"
#include "HostChecks.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/ShellTypes.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/SessionState.h>

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>
#include <vector>

static CShellDeclarations _sdsHostGame;
// the input of the window drives the controls; a script that sets them itself clears it
static SHELL_SETTING(_sdsHostGame, "user ", INDEX, zv_bInput, 1);
// degrees the player turns for a pixel of mouse movement
static SHELL_SETTING(_sdsHostGame, "persistent user ", FLOAT, zv_fMouseSpeed, 0.15f);
// asked for by the game: a quick save (at a level's start, at some markers) or loading it back
static SHELL_SETTING(_sdsHostGame, "user ", INDEX, gam_bQuickSave, 0);
static SHELL_SETTING(_sdsHostGame, "user ", INDEX, gam_bQuickLoad, 0);
// set by the game: whether this game may enter the high scores, and the hard mode it unlocked
static SHELL_SETTING(_sdsHostGame, "user ", INDEX, gam_iRecordHighScore, 1);
static SHELL_SETTING(_sdsHostGame, "persistent user ", INDEX, vrem_bMentalActivated, 0);
// set by the game's auto actions when the credits should roll
static SHELL_SETTING(_sdsHostGame, "user ", INDEX, vrem_iStartCredits, 0);

// Where the quick save goes, in the user directory: each live run of a user and game has its own,
// as it has its own log, so that a death goes back to the start of its own game and never to
// another's. The first run takes SaveGame/QuickSave.sav; a run that finds that held by another
// live run takes the next free one, SaveGame/QuickSave-2.sav, -3..., and says so. A run holds its
// name by a lock on a file of the same name beside it (".lock"): a save replaces the file whole,
// which a lock on the save itself would not outlast. Chosen at the run's first quick save or load.
static const char *const _strQuickSaveBase = "SaveGame/QuickSave";
static CTString _strQuickSave;

static const CTString &QuickSaveName(void)
{
  if (_strQuickSave != "") {
    return _strQuickSave;
  }
  const CTString strFirst = CTString(_strQuickSaveBase) + ".sav";
  _strQuickSave = strFirst;
  for (INDEX iRun = 1; iRun < 100; iRun++) {
    const CTString strName = iRun == 1 ? CTString(_strQuickSaveBase) : CTString(0, "%s-%d", _strQuickSaveBase, iRun);
    CTFileName fnmLock;
    if (ExpandFilePath(EXPAND_WRITE, CTString(strName + ".lock"), fnmLock) == EXPANDED_NONE) {
      break;
    }
    // the lock lives as long as the descriptor, which stays open until the run ends
    const int hLock = open(fnmLock.str_String, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (hLock < 0) {
      break;
    }
    if (flock(hLock, LOCK_EX | LOCK_NB) == 0) {
      _strQuickSave = strName + ".sav";
      break;
    }
    const int iError = errno;
    close(hLock);
    // a lock that cannot be had for another reason leaves the first name, as a run alone has it
    if (iError != EWOULDBLOCK) {
      break;
    }
  }
  if (_strQuickSave != strFirst) {
    CPrintF("%s is another run's quick save; this run's is %s\n", strFirst.str_String, _strQuickSave.str_String);
  }
  return _strQuickSave;
}

// ---------------------------------------------------------------------------------------------
// Session properties

BOOL HostGame_ParseMode(const char *strMode, HostGameMode &hgm)
{
  if (strcmp(strMode, "coop") == 0) {
    hgm = HGM_COOP;
    return TRUE;
  }
  if (strcmp(strMode, "dm") == 0) {
    hgm = HGM_DEATHMATCH;
    return TRUE;
  }
  return FALSE;
}

BOOL HostGame_ParseDifficulty(const char *strDifficulty, INDEX &iDifficulty)
{
  char *pchEnd = NULL;
  const long l = strtol(strDifficulty, &pchEnd, 10);
  if (pchEnd == strDifficulty || *pchEnd != 0 || l < -1 || l > 3) {
    return FALSE;
  }
  iDifficulty = (INDEX)l;
  return TRUE;
}

// The words the game reads, by index; the rest of the block stays 0.
static void SetWord(UBYTE *aub, INDEX iWord, INDEX iValue)
{
  memcpy(aub + iWord * 4, &iValue, 4);
}
static void SetFloatWord(UBYTE *aub, INDEX iWord, FLOAT fValue)
{
  memcpy(aub + iWord * 4, &fValue, 4);
}

void HostGame_Properties(HostGameMode hgm, INDEX iDifficulty, BOOL bCheats, UBYTE aubProperties[HOST_SESSION_PROPERTIES])
{
  memset(aubProperties, 0, HOST_SESSION_PROPERTIES);
  SetWord(aubProperties, 0, bCheats ? 1 : 0);              // the cht_ settings act
  SetWord(aubProperties, 3, hgm != HGM_DEATHMATCH);        // cooperative rules
  SetWord(aubProperties, 4, hgm == HGM_SINGLE);            // single player
  // the game mode: cooperative (single player plays by its rules), or a score match
  SetWord(aubProperties, 6, hgm == HGM_DEATHMATCH ? 1 : 0);
  SetWord(aubProperties, 7, iDifficulty);
  SetWord(aubProperties, 19, 1);                           // health items
  SetWord(aubProperties, 20, 1);                           // armour items
  SetFloatWord(aubProperties, 23, 1.0f);                   // the creatures' speed
  SetFloatWord(aubProperties, 25, 1.0f);                   // damage the players take
  SetFloatWord(aubProperties, 26, 1.0f);                   // ammunition
  SetFloatWord(aubProperties, 27, 1.0f);                   // mana from score
  SetWord(aubProperties, 34, 2);                           // red blood
  if (hgm != HGM_SINGLE) {
    SetWord(aubProperties, 15, 1);                         // weapons stay for the others
    SetWord(aubProperties, 22, 1);                         // respawn in place
  }
  if (hgm == HGM_COOP) {
    SetWord(aubProperties, 31, -1);                        // a dead player's fire respawns it, without end
  }
}

// A level keeps an entity for a game when its spawn flags share a bit with the game's in each
// half: the low half by difficulty (bit 0 the easiest, -1), the high half by game mode.
ULONG HostGame_SpawnFlags(HostGameMode hgm, INDEX iDifficulty)
{
  return (1UL << (iDifficulty + 1)) | (1UL << (16 + (INDEX)hgm));
}

// ---------------------------------------------------------------------------------------------
// Bindings

// A bound input: a key, a mouse button (1 to 5) or a wheel direction (+1 up, -1 down).
struct Binding {
  SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
  INDEX iMouseButton = 0;
  INDEX iWheel = 0;
  std::string strControl;
  BOOL bDown = FALSE;          // as last written
  BOOL bPressed = FALSE;       // pressed, and no tick of the game has applied an action holding it yet
  SQUAD llSentFrom = -1;       // the stamp of the first action that held the press, -1 none yet
  BOOL bOnce = FALSE;          // the word moves or turns: a press goes out in one action at a time
  SQUAD llCarried = -1;        // the stamp of the sent action that carries such a press, -1 none
};
static std::vector<Binding> _abBindings;
static BOOL _bWindowInput = FALSE;
static BOOL _bMouseCaptured = FALSE;

// The user's controls, in the user directory, and the installation's defaults they start from.
static const char *const _strControls = "Scripts/Controls.ini";
static const char *const _strDefaultControls = "Scripts/DefaultControls.ini";

// A control word's form: "ctl_b" and letters, or an element of the weapon selection
// ("ctl_bSelectWeapon[4]").
static BOOL IsControlName(const char *str)
{
  if (strncmp(str, "ctl_b", 5) != 0) {
    return FALSE;
  }
  const char *pch = str + 5;
  while (isalnum((unsigned char)*pch)) {
    pch++;
  }
  if (pch == str + 5) {
    return FALSE;
  }
  if (*pch == 0) {
    return TRUE;
  }
  if (*pch++ != '[' || !isdigit((unsigned char)*pch)) {
    return FALSE;
  }
  while (isdigit((unsigned char)*pch)) {
    pch++;
  }
  return pch[0] == ']' && pch[1] == 0;
}

// A control word the game has declared (its player class, loaded as the engine starts, declares
// them): a number, or an element within its array. Nothing else goes into the shell text a
// binding writes, which would fail at every press.
static BOOL IsControl(const char *str)
{
  if (!IsControlName(str)) {
    return FALSE;
  }
  const char *pchBracket = strchr(str, '[');
  CTString strName = str;
  if (pchBracket != NULL) {
    strName.TrimRight((INDEX)(pchBracket - str));
  }
  CShellSymbol *pss = _pShell->GetSymbol(strName, TRUE);
  if (pss == NULL || !pss->IsDeclared() || pss->ss_pvValue == NULL) {
    return FALSE;
  }
  const ShellType st = _shell_ast[pss->ss_istType];
  if (pchBracket == NULL) {
    return ShellTypeIsIntegral(pss->ss_istType);
  }
  // digits beyond a long's range read as its largest value, beyond any array
  const long lElement = strtol(pchBracket + 1, NULL, 10);
  return st.st_sttType == STT_ARRAY && lElement < st.st_ctArraySize && ShellTypeIsIntegral(st.st_istBaseType);
}

// A binding that cannot be made says why, after the file and line it came from.
static void ZV_BindKey(const CTString &strKey, const CTString &strControl)
{
  Binding b;
  const char *strName = strKey.str_String;
  if (strncmp(strName, "Mouse ", 6) == 0 && strName[6] >= '1' && strName[6] <= '5' && strName[7] == 0) {
    b.iMouseButton = strName[6] - '0';
  } else if (strcmp(strName, "Wheel Up") == 0) {
    b.iWheel = +1;
  } else if (strcmp(strName, "Wheel Down") == 0) {
    b.iWheel = -1;
  } else {
    b.sc = SDL_GetScancodeFromName(strName);
    if (b.sc == SDL_SCANCODE_UNKNOWN) {
      _pShell->ErrorF("ZV_BindKey: no key '%s'", strName);
      return;
    }
  }
  if (!IsControl(strControl.str_String)) {
    _pShell->ErrorF("ZV_BindKey: '%s' is not a control of the game", strControl.str_String);
    return;
  }
  b.strControl = strControl.str_String;
  for (const char *strPrefix : {"ctl_bMove", "ctl_bTurn", "ctl_bLook"}) {
    b.bOnce |= strncmp(strControl.str_String, strPrefix, strlen(strPrefix)) == 0;
  }
  _abBindings.push_back(b);
}
SHELL_FUNCTION(_sdsHostGame, "user ", void, ZV_BindKey, (CTString, CTString));

void HostGame_Declare(void)
{
  _pShell->DeclareSymbols(_sdsHostGame);
}

// Where a file of the engine's names lies on the disk, for the user to find it.
static CTString DiskPath(const CTFileName &fnm)
{
  CTFileName fnmFull;
  return ExpandFilePath(EXPAND_READ, fnm, fnmFull) == 1 ? CTString(fnmFull) : CTString(fnm);
}

// A controls file binds a line at a time, as the saved settings are restored: a line that binds
// nothing, or that the shell cannot read, says why with the file's name and its line, and costs
// no other line its binding. The shell reads text up to a zero byte, so a line that holds one is
// told as a bad line here and not run. The user's file is small; one grown huge is refused unread.
static void BindControls(const char *strFile)
{
  std::string strText;
  try {
    CTFileStream strm;
    strm.Open_t(CTString(strFile));
    STREAM_CheckFileSize_t(strm, USER_SETTINGS_FILE_MAX_SIZE);
    strText.resize(strm.GetStreamSize());
    if (!strText.empty()) {
      strm.Read_t(&strText[0], (SLONG)strText.size());
    }
  } catch (char *strError) {
    CPrintF("No controls: %s cannot be read, so the keys and the mouse's buttons do nothing (%s)\n", strFile,
            strError);
    return;
  }
  INDEX iLine = 1;
  for (size_t iStart = 0; iStart < strText.size(); iLine++) {
    const size_t iEnd = strText.find('\n', iStart);
    const size_t iNext = iEnd == std::string::npos ? strText.size() : iEnd + 1;
    // carriage returns go, as the shell's text loader drops them
    std::string strLine;
    for (size_t i = iStart; i < iNext; i++) {
      if (strText[i] != '\r') {
        strLine += strText[i];
      }
    }
    iStart = iNext;
    if (strLine.find('\0') != std::string::npos) {
      CPrintF("%s(%d): the line holds a zero byte, so it binds nothing\n", strFile, iLine);
      continue;
    }
    _pShell->ExecuteLines(strFile, CTString(strLine.c_str()), iLine);
  }
}

void HostGame_ReadControls(void)
{
  const CTFileName fnmControls = CTString(_strControls);
  if (!FileExists(fnmControls)) {
    CTString strDefaults;
    try {
      strDefaults.LoadKeepCRLF_t(CTString(_strDefaultControls));
    } catch (char *strError) {
      CPrintF("No controls: neither the user's %s nor the installation's %s can be read, so the keys and the "
              "mouse's buttons do nothing (%s)\n", _strControls, _strDefaultControls, strError);
      return;
    }
    try {
      strDefaults.SaveKeepCRLF_t(fnmControls);
    } catch (char *strError) {
      // the game is played with the defaults all the same
      CPrintF("Cannot keep the controls: %s\n", strError);
      BindControls(_strDefaultControls);
      return;
    }
    CPrintF("Controls: the defaults copied to %s\n", DiskPath(fnmControls).str_String);
  }
  BindControls(_strControls);
}

void HostGame_Start(BOOL bWindowed)
{
  _bWindowInput = bWindowed;
}

// Presses are seen as events: one shorter than a frame shows in no state SDL keeps. Held keys
// repeat their events; only the first press counts.
void HostGame_Event(const SDL_Event &event)
{
  const BOOL bMouseHeld = SDL_GetRelativeMouseMode();
  for (Binding &b : _abBindings) {
    if ((event.type == SDL_KEYDOWN && !event.key.repeat && b.sc != SDL_SCANCODE_UNKNOWN &&
         event.key.keysym.scancode == b.sc) ||
        (event.type == SDL_MOUSEBUTTONDOWN && bMouseHeld && b.iMouseButton != 0 && event.button.button == b.iMouseButton) ||
        (event.type == SDL_MOUSEWHEEL && bMouseHeld && b.iWheel != 0 && event.wheel.y * b.iWheel > 0)) {
      b.bPressed = TRUE;
      b.llSentFrom = -1;
      b.llCarried = -1;
    }
  }
}

static void WriteControl(Binding &b, BOOL bDown)
{
  if (bDown == b.bDown) {
    return;
  }
  b.bDown = bDown;
  _pShell->Execute(CTString(0, "%s=%d;", b.strControl.c_str(), bDown ? 1 : 0));
}

// The stamps of the last action of the source's player that the game applied and of the one it
// applied in the tick before, -1 before any.
static SQUAD AppliedStamp(const CPlayerSource &pls, BOOL bTheOneBefore)
{
  CSessionState *pses = _pNetwork->nl_psesState;
  if (pses == NULL || pls.ps_iPlayer < 0 || pls.ps_iPlayer >= pses->sst_aptTargets.Count()) {
    return -1;
  }
  const CPlayerTarget &pt = pses->sst_aptTargets[pls.ps_iPlayer];
  return (bTheOneBefore ? pt.pt_paPreLastAction : pt.pt_paLastAction).pa_llTimeStamp;
}

// The stamp of the last action the source sent, 0 before any.
static SQUAD SentStamp(const CPlayerSource &pls)
{
  return pls.ps_apaLastSent[0].pa_llTimeStamp;
}

// A press of a word that moves or turns, sent in the action of stamp llCarried: done once the game
// applied that action, or two later ones (a frame that played more ticks than the two actions
// the game keeps tell); when it applied the actions before and after it, a server that fell
// behind dropped it, and the press goes out again.
static void FollowCarriedPress(Binding &b, SQUAD llSent, SQUAD llApplied, SQUAD llAppliedBefore)
{
  if (b.llCarried < 0 && b.llSentFrom >= 0 && llSent >= b.llSentFrom) {
    b.llCarried = llSent;
  }
  if (b.llCarried < 0 || llApplied < b.llCarried) {
    return;
  }
  if (llApplied == b.llCarried || llAppliedBefore >= b.llCarried) {
    b.bPressed = FALSE;
  } else {
    b.llSentFrom = -1;
    b.llCarried = -1;
  }
}

// The bound words from the keys and buttons, and the mouse's movement in degrees.
static ANGLE3D ReadInput(const CPlayerSource &pls)
{
  ANGLE3D aTurn(0.0f, 0.0f, 0.0f);
  if (!_bWindowInput || !zv_bInput) {
    for (Binding &b : _abBindings) {
      b.bPressed = FALSE;
    }
    return aTurn;
  }
  // the window takes the mouse once; from then on Control+G frees it and takes it again
  if (!_bMouseCaptured) {
    _bMouseCaptured = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
  }
  // the motion gathered while the mouse was free is dropped with it; so is the motion a window
  // without the input focus gathers (the pointer's jump to the window that took it): it turns nobody
  int iDX = 0, iDY = 0;
  Uint32 ulButtons = SDL_GetRelativeMouseState(&iDX, &iDY);
  if (!SDL_GetRelativeMouseMode() || SDL_GetKeyboardFocus() == NULL) {
    iDX = iDY = 0;
    ulButtons = 0;
  }
  aTurn(1) = -iDX * zv_fMouseSpeed;
  aTurn(2) = -iDY * zv_fMouseSpeed;
  const Uint8 *aubKeys = SDL_GetKeyboardState(NULL);
  const SQUAD llApplied = AppliedStamp(pls, FALSE);
  const SQUAD llAppliedBefore = AppliedStamp(pls, TRUE);
  const SQUAD llSent = SentStamp(pls);
  for (Binding &b : _abBindings) {
    if (b.bPressed && b.bOnce) {
      FollowCarriedPress(b, llSent, llApplied, llAppliedBefore);
    } else if (b.bPressed && b.llSentFrom >= 0 && llApplied >= b.llSentFrom) {
      b.bPressed = FALSE;
    }
    // a press on its way in an action is not held in the next ones
    BOOL bDown = b.bPressed && b.llCarried < 0;
    if (b.iMouseButton != 0) {
      bDown |= (ulButtons & SDL_BUTTON(b.iMouseButton)) != 0;
    } else if (b.iWheel == 0) {
      bDown |= aubKeys[b.sc] != 0;
    }
    WriteControl(b, bDown);
  }
  return aTurn;
}

// The presses the action just set holds for the first time wait for the game to apply it.
static void NotePressesSent(const CPlayerSource &pls)
{
  for (Binding &b : _abBindings) {
    if (b.bPressed && b.llSentFrom < 0) {
      b.llSentFrom = pls.ps_paAction.pa_llTimeStamp;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The action

typedef void (*ComposeActionPacket)(const CPlayerCharacter &pc, CPlayerAction &paAction, INDEX bPreScan);

void HostGame_Action(CPlayerSource &pls, const FLOAT3D &vMove)
{
  CPlayerAction pa;
  pa.pa_vTranslation = vMove;
  pa.pa_aRotation = ReadInput(pls);
  // the game library is loaded with global binding when its classes load; looked up each frame,
  // since the class stock may free and load it again between sessions
  ComposeActionPacket pfnCompose = (ComposeActionPacket)dlsym(RTLD_DEFAULT, "ctl_ComposeActionPacket");
  if (pfnCompose != NULL) {
    pfnCompose(pls.ps_pcCharacter, pa, FALSE);
  }
  pls.SetAction(pa);
  NotePressesSent(pls);
}

// Shell text a script has for a game time: a tour's steps, run once each when the game has
// reached their time, those of one time in the order given.
struct TimedStep {
  FLOAT ts_tmGame;
  CTString ts_strText;
};
static std::vector<TimedStep> _atsSteps;
static size_t _iNextStep = 0;

static void ZV_At(FLOAT tmGame, const CTString &strText)
{
  // after the steps of the same time or earlier that are still to come
  size_t iAt = _atsSteps.size();
  while (iAt > _iNextStep && _atsSteps[iAt - 1].ts_tmGame > tmGame) {
    iAt--;
  }
  _atsSteps.insert(_atsSteps.begin() + iAt, {tmGame, strText});
}
SHELL_FUNCTION(_sdsHostGame, "user ", void, ZV_At, (FLOAT, CTString));

static void RunDueSteps(void)
{
  const FLOAT tmNow = _pNetwork->nl_psesState->sst_tmLastProcessedTick;
  while (_iNextStep < _atsSteps.size() && _atsSteps[_iNextStep].ts_tmGame <= tmNow + CTimer::TickQuantum / 2) {
    _pShell->Execute(_atsSteps[_iNextStep++].ts_strText);
  }
}

void HostGame_Frame(void)
{
  RunDueSteps();
  if (gam_bQuickSave) {
    gam_bQuickSave = 0;
    if (_cmiComm.cci_bServer) {
      const CTString &strQuickSave = QuickSaveName();
      try {
        _pNetwork->Save_t(strQuickSave);
        CPrintF("Quick save: %s\n", strQuickSave.str_String);
      } catch (char *strError) {
        CPrintF("Cannot quick save: %s\n", strError);
      }
    }
  }
}

BOOL HostGame_QuickLoadAsked(void)
{
  if (!gam_bQuickLoad) {
    return FALSE;
  }
  gam_bQuickLoad = 0;
  if (!_cmiComm.cci_bServer) {
    return FALSE;
  }
  // the game goes on as it is when there is nothing to go back to
  if (!FileExists(QuickSaveName())) {
    CPrintF("Cannot quick load: no game was quick saved\n");
    return FALSE;
  }
  return TRUE;
}

void HostGame_QuickLoad_t(void)
{
  _pNetwork->Load_t(QuickSaveName());
  CPrintF("Quick load: %s\n", QuickSaveName().str_String);
}

void HostGame_Render(CDrawPort *pdp, CEntity *penPlayer)
{
  if (penPlayer == NULL) {
    pdp->Fill(0x000000FF);
    pdp->FillZBuffer(1.0f);
    return;
  }
  // the user data says the view is the machine's main one, with its HUD
  penPlayer->RenderGameView(pdp, (void *)1);
}

// ---------------------------------------------------------------------------------------------
// The report

static CEntity *ReadEntity(CEntity &en, ULONG ulID)
{
  CEntityProperty *pep = en.PropertyForTypeAndID(CEntityProperty::EPT_ENTITYPTR, ulID);
  if (pep == NULL) {
    return NULL;
  }
  CEntity *pen = *(CEntity **)((UBYTE *)&en + pep->ep_slOffset);
  return pen != NULL && !(pen->en_ulFlags & ENF_DELETED) ? pen : NULL;
}

// The game's property ids: the player's armour and weapons, the weapons' weapon in hand and the
// counts of each kind of ammunition.
static const ULONG _ulPlayerArmor = 0x19103;
static const ULONG _ulPlayerWeapons = 0x19110;
static const ULONG _ulCurrentWeapon = 0x19204;
// by weapon number (0 none, 1 knife ... 14 iron cannon): the id of its ammunition, 0 for none;
// the colts' is the rounds left in the magazine, as the HUD shows it
static const ULONG _aulWeaponAmmo[15] = {
  0, 0,                  // none, knife
  0x192D7, 0x192D7,      // colt, double colt: the magazine
  0x1922A, 0x1922A,      // single and double shotgun: shells
  0x19228, 0x19228,      // tommy gun, minigun: bullets
  0x1922C, 0x1922E,      // rocket launcher: rockets; grenade launcher: grenades
  0,                     // chainsaw
  0x19230, 0x19232,      // flamer: napalm; laser: electricity
  0x19236, 0x19234,      // sniper: sniper bullets; iron cannon: iron balls
};

void HostGame_ReportPlayer(CEntity &enPlayer, CTString &strLine)
{
  if (!IsOfClass(&enPlayer, "Player")) {
    return;
  }
  FLOAT fArmor = 0.0f, fWeapon = 0.0f, fAmmo = 0.0f;
  HostChecks_ReadNumber(&enPlayer, _ulPlayerArmor, fArmor);
  CEntity *penWeapons = ReadEntity(enPlayer, _ulPlayerWeapons);
  if (HostChecks_ReadNumber(penWeapons, _ulCurrentWeapon, fWeapon) && fWeapon >= 0 && fWeapon < 15 &&
      _aulWeaponAmmo[(INDEX)fWeapon] != 0) {
    HostChecks_ReadNumber(penWeapons, _aulWeaponAmmo[(INDEX)fWeapon], fAmmo);
  }
  const INDEX iWeapon = (INDEX)fWeapon, iAmmo = (INDEX)fAmmo;
  const FLOAT fHealth = ((CLiveEntity &)enPlayer).en_fHealth;
  strLine += CTString(0, " health=%g armor=%g weapon=%d ammo=%d", fHealth, fArmor, iWeapon, iAmmo);
}

// "ZV <label>" and, for each player of the game, what the report tells of it: a line a script
// prints at each step of a tour, the same on every run of the same tour.
static void ZV_ReportPlayers(const CTString &strLabel)
{
  if (_pNetwork == NULL || _pNetwork->nl_psesState == NULL) {
    return;
  }
  CTString strLine(0, "ZV %s:", strLabel.str_String);
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *pen = CEntity::GetPlayerEntity(iPlayer);
    if (pen != NULL && !(pen->en_ulFlags & ENF_DELETED) && IsOfClass(pen, "Player")) {
      strLine += CTString(0, " p%d", iPlayer);
      HostGame_ReportPlayer(*pen, strLine);
    }
  }
  CPrintF("%s\n", strLine.str_String);
}
SHELL_FUNCTION(_sdsHostGame, "user ", void, ZV_ReportPlayers, (CTString));

// "ZV <label>:" and, for each player of the game, the short statistics line the game writes
// for it (difficulty, level time, the level's score and kills) and its secrets, found by name in the game's
// library as the action composer is.
static void ZV_ReportStats(const CTString &strLabel)
{
  typedef void (*GetShortStats)(CEntity *penPlayer, CTString &strStats);
  GetShortStats pfnStats = (GetShortStats)dlsym(RTLD_DEFAULT, "_ZN7CPlayer13GetShortStatsER8CTString");
  typedef void (*GetPage)(CEntity *penPlayer, CTString &strStats, INDEX iCoopType);
  GetPage pfnPage = (GetPage)dlsym(RTLD_DEFAULT, "_ZN7CPlayer16GetDetailStatsSPER8CTStringi");
  if (_pNetwork == NULL || _pNetwork->nl_psesState == NULL || pfnStats == NULL) {
    return;
  }
  CTString strLine(0, "ZV %s:", strLabel.str_String);
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *pen = CEntity::GetPlayerEntity(iPlayer);
    if (pen != NULL && !(pen->en_ulFlags & ENF_DELETED) && IsOfClass(pen, "Player")) {
      CTString strStats;
      pfnStats(pen, strStats);
      strLine += CTString(0, " p%d %s", iPlayer, strStats.str_String);
      // the secrets found and the level's secrets, from the player's page of the statistics
      CTString strPage;
      INDEX ctFound = 0, ctSecrets = 0;
      const char *strSecrets = NULL;
      if (pfnPage != NULL) {
        pfnPage(pen, strPage, 0);
        strSecrets = strstr(strPage.str_String, "SECRETS:");
      }
      if (strSecrets != NULL) {
        strSecrets += strcspn(strSecrets, "0123456789");
        if (sscanf(strSecrets, "%d/%d", &ctFound, &ctSecrets) == 2) {
          strLine += CTString(0, " Secrets: %d/%d", ctFound, ctSecrets);
        }
      }
    }
  }
  CPrintF("%s\n", strLine.str_String);
}
SHELL_FUNCTION(_sdsHostGame, "user ", void, ZV_ReportStats, (CTString));
