// The host's game session. A dedicated server serves a world to up to four remote players; a client
// joins a server by its address, registers one player and sets that player's action each frame
// from the shell settings zv_fMoveX, zv_fMoveY and zv_fMoveZ. Scripts end the run with
// ZV_Quit and compare machines with ZV_Report.

#include "HostSession.h"
#include "HostLoop.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/PlayerEntity.h>

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static CShellDeclarations _sdsHostSession;
static SHELL_SETTING(_sdsHostSession, "user ", FLOAT, zv_fMoveX, 0.0f);
static SHELL_SETTING(_sdsHostSession, "user ", FLOAT, zv_fMoveY, 0.0f);
static SHELL_SETTING(_sdsHostSession, "user ", FLOAT, zv_fMoveZ, 0.0f);

static BOOL _bGameRunning = FALSE;
static BOOL _bPlayingDemo = FALSE;
static CPlayerSource *_pplsPlayer = NULL;
static BOOL _bQuit = FALSE;
static INDEX _iQuitCode = 0;
static HostSessionOptions _hsoStarted;   // what the running game was started with

// The synchronised state as the next synchronisation check would carry it, and where each
// active player stands, where its body faces (its heading) and where it looks: its view's heading,
// turned from the body's (a player standing still turns its view before its body), and pitch.
static void ZV_Report(void)
{
  if (!_bGameRunning) {
    return;
  }
  CSessionState &ses = *_pNetwork->nl_psesState;
  ULONG ulCRC = 0xFFFFFFFFUL;
  ses.ChecksumForSync(ulCRC, ses.sst_iExtensiveSyncCheck);
  CTString strLine(0, "ZV t=%.2f crc=0x%08X", ses.sst_tmLastProcessedTick, ~ulCRC);
  for (INDEX iPlayer = 0; iPlayer < ses.sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = ses.sst_aptTargets[iPlayer];
    if (!pt.pt_bActive || pt.pt_penPlayerEntity == NULL) {
      continue;
    }
    const CPlacement3D &pl = ((CEntity *)pt.pt_penPlayerEntity)->GetPlacement();
    const FLOAT3D &v = pl.pl_vPosition;
    const ANGLE3D &aView = pt.pt_penPlayerEntity->en_plViewpoint.pl_aOrientation;
    strLine += CTString(0, " p%d=(%.2f,%.2f,%.2f) h=%.2f view=%.2f,%.2f", iPlayer, v(1), v(2), v(3),
                        pl.pl_aOrientation(1), aView(1), aView(2));
    HostGame_ReportPlayer(*(CEntity *)pt.pt_penPlayerEntity, strLine);
  }
  CPrintF("%s\n", strLine.str_String);
}
SHELL_FUNCTION(_sdsHostSession, "user ", void, ZV_Report, (void));

// For the on-tick hook: the report at each whole second of game time.
static void ZV_ReportEachSecond(void)
{
  if (!_bGameRunning) {
    return;
  }
  const FLOAT tmTick = _pNetwork->nl_psesState->sst_tmLastProcessedTick;
  if (fabsf(tmTick - floorf(tmTick + 0.5f)) < CTimer::TickQuantum / 2) {
    ZV_Report();
  }
}
SHELL_FUNCTION(_sdsHostSession, "user ", void, ZV_ReportEachSecond, (void));

// The on-tick script does not run again: the ticks that a frame still processes after it quit
// are not the script's.
static void ZV_Quit(INDEX iCode)
{
  cmd_cmdOnTick = "";
  _bQuit = TRUE;
  _iQuitCode = iCode;
}
SHELL_FUNCTION(_sdsHostSession, "user ", void, ZV_Quit, (INDEX));

// The demo a script records, named as the engine names its files (Temp/Keep.dem): it starts
// before the next frame's game loop (never inside the tick that asked for it) and runs until the
// game stops; a demo played back records nothing. Only demo files.
static CTString _strRecordDemo;
static void ZV_RecordDemo(const CTString &strFile)
{
  const INDEX ctChars = (INDEX)strlen(strFile.str_String);
  if (ctChars < 5 || strcmp(strFile.str_String + ctChars - 4, ".dem") != 0) {
    CPrintF("Cannot record '%s': a demo's name ends in .dem\n", strFile.str_String);
    return;
  }
  _strRecordDemo = strFile;
}
SHELL_FUNCTION(_sdsHostSession, "user ", void, ZV_RecordDemo, (CTString));

static void StartRecordingAsked(void)
{
  if (_strRecordDemo == "" || _bPlayingDemo) {
    _strRecordDemo = "";
    return;
  }
  const CTString strFile = _strRecordDemo;
  _strRecordDemo = "";
  if (_pNetwork->nl_bRecording) {
    return;
  }
  try {
    _pNetwork->StartDemoRec_t(CTFileName(strFile));
    CPrintF("Recording demo: %s\n", strFile.str_String);
  } catch (char *strError) {
    CPrintF("Cannot record the demo: %s\n", strError);
  }
}

// A dedicated server's own session takes one of the clients the limit counts: its four
// players need five. Set before the shell steps, which may change it.
static const INDEX _ctServerPlayers = 4;

void HostSession_Declare(const HostSessionOptions &hso)
{
  if (hso.strWorld != NULL) {
    net_iMaxClients = _ctServerPlayers + 1;
  }
  _pShell->DeclareSymbols(_sdsHostSession);
  HostGame_Declare();
}

// An error on a line of its own: thrown texts end with a line end or without one.
static void PrintError(const char *strWhat, const char *strError)
{
  CTString strLine = strError;
  while (strLine.str_String[0] != 0 && strLine.str_String[strlen(strLine.str_String) - 1] == '\n') {
    strLine.TrimRight((INDEX)strlen(strLine.str_String) - 1);
  }
  CPrintF("%s%s\n", strWhat, (const char *)strLine);
}

static void StartProvider_t(const char *strProvider)
{
  CNetworkProvider np;
  np.np_strDescription = strProvider;
  _pNetwork->StartProvider_t(np);
}

static BOOL LevelInInstallation(const char *strLevel, CTString &strName, const char *strWhat);

// A dedicated server plays the game its mode asks for; a level of the engine's test classes
// reads none of it. Its level is named as a game's is.
static BOOL StartServer(const HostSessionOptions &hso)
{
  CTString strLevel;
  if (!LevelInInstallation(hso.strWorld, strLevel, "Cannot start the session: ")) {
    return FALSE;
  }
  UBYTE aubProperties[HOST_SESSION_PROPERTIES];
  HostGame_Properties(hso.hgmServer, hso.iDifficulty, FALSE, aubProperties);
  try {
    StartProvider_t("TCP/IP Server");
    _pNetwork->StartPeerToPeer_t("ZelkorVrem", CTString(CTFileName::convertFromWin32(strLevel)),
                                 HostGame_SpawnFlags(hso.hgmServer, hso.iDifficulty), _ctServerPlayers, FALSE,
                                 aubProperties);
  } catch (char *strError) {
    PrintError("Cannot start the session: ", strError);
    return FALSE;
  }
  return TRUE;
}

// The name's file in the user directory: letters, digits, '-' and '_' as they are, every other
// byte as %XX, so that no name reaches outside "Players/" or clashes with another's file. The
// empty name is the character's own, "<unnamed player>". A name written in more than 96
// characters (97 letters, or 17 letters outside ASCII) keeps the beginning of them and adds '~'
// and a hash of the whole name, so that its file fits the system's limit on a file name and an
// error about it, the user directory before it, fits the engine's 255 characters with its
// reason; the same name always comes to the same file, which no name of the plain kind can be
// ('~' would be "%7E" there).
static const size_t _ctCharacterFileChars = 96;

static CTFileName CharacterFile(const CTString &strName)
{
  std::string strFile;
  for (const UBYTE *pub = (const UBYTE *)strName.str_String; *pub != 0; pub++) {
    char achByte[4];
    const BOOL bPlain = isalnum(*pub) || *pub == '-' || *pub == '_';
    snprintf(achByte, sizeof(achByte), bPlain ? "%c" : "%%%02X", *pub);
    strFile += achByte;
  }
  if (strFile.size() > _ctCharacterFileChars) {
    // FNV-1a of the name's bytes
    unsigned long long ullHash = 14695981039346656037ULL;
    for (const UBYTE *pub = (const UBYTE *)strName.str_String; *pub != 0; pub++) {
      ullHash = (ullHash ^ *pub) * 1099511628211ULL;
    }
    char achHash[20];
    snprintf(achHash, sizeof(achHash), "~%016llX", ullHash);
    // cut before a byte's %XX, never within it
    size_t ctKept = _ctCharacterFileChars - strlen(achHash);
    while (ctKept > 0 && strFile.find('%', ctKept - 2) < ctKept) {
      ctKept--;
    }
    strFile = strFile.substr(0, ctKept) + achHash;
  }
  return CTString(("Players/" + strFile + ".plr").c_str());
}

// One person keeps one identity across runs: the character of a name is made once, with a
// fresh GUID, and read back from the user directory afterwards. A file that cannot be read
// or written leaves a fresh character for this run.
static CPlayerCharacter KeptCharacter(const char *strName)
{
  CPlayerCharacter pc(strName);
  const CTFileName fnmCharacter = CharacterFile(pc.GetName());
  try {
    pc.Load_t(fnmCharacter);
    return pc;
  } catch (char *strError) {
    (void)strError;
  }
  try {
    pc.Save_t(fnmCharacter);
  } catch (char *strError) {
    PrintError("Cannot keep the player character: ", strError);
  }
  return pc;
}

// The one player of this machine, of the character kept for its name; FALSE when it cannot
// join the running game (printed).
static BOOL AddLocalPlayer(const HostSessionOptions &hso)
{
  try {
    CPlayerCharacter pc = KeptCharacter(hso.strPlayer);
    _pplsPlayer = _pNetwork->AddPlayer_t(pc);
  } catch (char *strError) {
    PrintError("", strError);
    return FALSE;
  }
  return TRUE;
}

// How long an unreachable server is tried.
static const Uint64 _ullJoinMilliseconds = 10000;
static Uint64 _ullJoinDeadline = 0;
static CTString _strNoAnswer;

// While joining, the engine waits for the server's answer and reports its progress here: past
// the deadline the wait ends, however many tries the engine would still make. A join takes
// longer than a signal may wait for the next pass, so a signal ends it here, as a failed join
// ends: the server is told that the client leaves, and its slot is free at once.
static void JoinProgress(CProgressHookInfo *pphi)
{
  if (HostLoop_TerminationAsked()) {
    ThrowF_t("the run was asked to end");
  }
  if (SDL_GetTicks64() >= _ullJoinDeadline && pphi->phk_strDescription == TRANS("waiting for server")) {
    ThrowF_t("%s", (const char *)_strNoAnswer);
  }
}

// An unreachable server is tried again until the deadline. A server that answered is not: what
// ended the join (a refusal, or a failure half way) is the reason the player reads, and a new try
// would only meet the server while it still counted the failed one.
static BOOL JoinServer(const HostSessionOptions &hso)
{
  _ullJoinDeadline = SDL_GetTicks64() + _ullJoinMilliseconds;
  _strNoAnswer.PrintF("No answer from %s:%d", hso.strServer, net_iPort);
  SetProgressHook(JoinProgress);
  BOOL bJoined = FALSE;
  for (;;) {
    try {
      StartProvider_t("TCP/IP Client");
      CNetworkSession ns(hso.strServer);
      _pNetwork->JoinSession_t(ns, 1);
      bJoined = TRUE;
      break;
    } catch (char *strError) {
      const CTString strFailed = strError;
      const BOOL bUnreachable = strFailed == TRANS("Client: Timeout receiving UDP port");
      _pNetwork->StopGame();
      if (!bUnreachable || SDL_GetTicks64() >= _ullJoinDeadline) {
        // the engine's own time-out tells a player less than the address it tried
        PrintError("Cannot join the session: ", bUnreachable ? _strNoAnswer : strFailed);
        break;
      }
      SDL_Delay(500);
    }
  }
  SetProgressHook(NULL);
  if (!bJoined) {
    return FALSE;
  }
  _bGameRunning = TRUE;
  return AddLocalPlayer(hso);
}

// The engine names files relative to the installation. A level given by its full path inside
// the installation is played by its name there (symbolic links resolved; a file that is not there
// is matched as written, to be reported missing); a full path outside the installation names
// nothing the game can read. FALSE: it lies outside (printed after strWhat).
static BOOL LevelInInstallation(const char *strLevel, CTString &strName, const char *strWhat)
{
  strName = strLevel;
  if (strLevel[0] != '/') {
    return TRUE;
  }
  char *strRealLevel = realpath(strLevel, NULL);
  char *strRealInstall = realpath(_fnmApplicationPath.str_String, NULL);
  const std::string strPath = strRealLevel != NULL ? strRealLevel : strLevel;
  const std::string astrInstall[2] = {strRealInstall != NULL ? strRealInstall : "", _fnmApplicationPath.str_String};
  free(strRealLevel);
  free(strRealInstall);
  for (std::string strPrefix : astrInstall) {
    if (strPrefix.empty()) {
      continue;
    }
    if (strPrefix.back() != '/') {
      strPrefix += "/";
    }
    if (strPath.size() > strPrefix.size() && strPath.compare(0, strPrefix.size(), strPrefix) == 0) {
      strName = strPath.substr(strPrefix.size()).c_str();
      return TRUE;
    }
  }
  CPrintF("%s%s lies outside the installation %s, where levels are named relative to it (Levels/Z1_Hall.wld)\n",
          strWhat, strLevel, _fnmApplicationPath.str_String);
  return FALSE;
}

// A single-player game on this machine alone: the local provider, one player of the kept
// character of its name.
static BOOL PlayLevel(const HostSessionOptions &hso)
{
  CTString strLevel;
  if (!LevelInInstallation(hso.strPlay, strLevel, "Cannot start the game: ")) {
    return FALSE;
  }
  UBYTE aubProperties[HOST_SESSION_PROPERTIES];
  HostGame_Properties(HGM_SINGLE, hso.iDifficulty, hso.bCheats, aubProperties);
  try {
    StartProvider_t("Local");
    _pNetwork->StartPeerToPeer_t("ZelkorVrem", CTString(CTFileName::convertFromWin32(strLevel)),
                                 HostGame_SpawnFlags(HGM_SINGLE, hso.iDifficulty), 1, FALSE, aubProperties);
  } catch (char *strError) {
    PrintError("Cannot start the game: ", strError);
    return FALSE;
  }
  _bGameRunning = TRUE;
  return AddLocalPlayer(hso);
}

// The demo clock runs as dem_fSyncRate says; the run ends with the demo.
static BOOL PlayDemo(const HostSessionOptions &hso)
{
  try {
    _pNetwork->StartDemoPlay_t(CTString(hso.strDemo));
  } catch (char *strError) {
    PrintError("Cannot play demo: ", strError);
    return FALSE;
  }
  _bPlayingDemo = TRUE;
  return TRUE;
}

BOOL HostSession_Start(const HostSessionOptions &hso)
{
  _hsoStarted = hso;
  if (hso.strDemo != NULL) {
    _bGameRunning = PlayDemo(hso);
    return _bGameRunning;
  }
  if (hso.strWorld != NULL) {
    _bGameRunning = StartServer(hso);
    return _bGameRunning;
  }
  if (hso.strServer != NULL) {
    return JoinServer(hso);
  }
  if (hso.strPlay != NULL) {
    return PlayLevel(hso);
  }
  return TRUE;
}

// The saved game replaces the running one, and the local player takes its saved entity over.
// A save the engine refuses before it stops the running game leaves that game going on; one
// that fails later leaves no game to go on with, and the run ends. A server without a player of
// its own (a dedicated one, asked by a script or an administrator) has nobody to load it for:
// it would drop every client and play on with a player nobody drives.
static BOOL QuickLoad(int &iExit)
{
  if (_pplsPlayer == NULL) {
    CPrintF("Cannot quick load: this server has no player of its own\n");
    return TRUE;
  }
  try {
    HostGame_QuickLoad_t();
  } catch (char *strError) {
    PrintError("Cannot quick load: ", strError);
    if (_pNetwork->nl_nthHandler.th_Node.IsLinked()) {
      return TRUE;
    }
    _bGameRunning = FALSE;
    _pplsPlayer = NULL;
    iExit = 1;
    return FALSE;
  }
  // the loaded game starts without the sources of the one it replaced
  _pplsPlayer = NULL;
  if (!AddLocalPlayer(_hsoStarted)) {
    iExit = 1;
    return FALSE;
  }
  return TRUE;
}

// The game's clock counts seconds in a float: past 2^17 s (36 hours) its ticks step unevenly,
// and at 2^20 s (twelve days) a tick's 0.05 s no longer moves it, so the game would stand
// still for good. A game served here starts its level again a minute before, as a new session
// whose clock starts at 0; the server's clients are dropped with it and may join again.
static const FLOAT _tmClockEnd = 1048576.0f;
static const FLOAT _tmClockRestart = _tmClockEnd - 60.0f;

static CTString _strRestartedLevel;   // the level a restart started, which the options name

static BOOL RestartBeforeTheClockEnds(int &iExit)
{
  if (!_pNetwork->nl_bServing || _pNetwork->nl_psrvServer->srv_tmTickTime < _tmClockRestart) {
    return TRUE;
  }
  _strRestartedLevel = _pNetwork->nl_fnmLevel;
  CPrintF("The game's clock is at %.0f s, near the %.0f s it can count: %s starts again\n",
          _pNetwork->nl_psrvServer->srv_tmTickTime, _tmClockEnd, _strRestartedLevel.str_String);
  HostSession_Stop();
  HostSessionOptions hso = _hsoStarted;
  (hso.strWorld != NULL ? hso.strWorld : hso.strPlay) = _strRestartedLevel.str_String;
  if (!HostSession_Start(hso)) {
    iExit = 1;
    return FALSE;
  }
  return TRUE;
}

// Before the timer's pass, which sends the action to the server when a tick is due: a tick takes
// the words as the last frame's steps left them, however long the frames take.
void HostSession_Action(void)
{
  if (_bGameRunning && _pplsPlayer != NULL) {
    HostGame_Action(*_pplsPlayer, FLOAT3D(zv_fMoveX, zv_fMoveY, zv_fMoveZ));
  }
}

// A game played and served here makes its next tick only once this machine's session has played
// the last one. The blocks reach the session through the network's timed buffers; on a loaded
// machine a block can still be on its way at the next timer pass, and a tick made then would take
// an action composed before the steps of the tick on its way had run, so that a script played
// differently from one run to the next. A tick waits a second at most, should its block be lost.
static Uint64 _ullTickHeldSince = 0;

BOOL HostSession_TickWaits(void)
{
  if (!_bGameRunning || _pplsPlayer == NULL || !_pNetwork->nl_bServing || _pNetwork->nl_bPlaying
   || _pNetwork->nl_psesState->sst_iLastProcessedSequence >= _pNetwork->nl_psrvServer->srv_iSequence) {
    _ullTickHeldSince = 0;
    return FALSE;
  }
  const Uint64 ullNow = SDL_GetTicks64();
  if (_ullTickHeldSince == 0) {
    _ullTickHeldSince = ullNow;
  }
  return ullNow - _ullTickHeldSince < 1000;
}

BOOL HostSession_Frame(int &iExit)
{
  if (_bQuit) {
    iExit = _iQuitCode;
    return FALSE;
  }
  if (!_bGameRunning) {
    return TRUE;
  }
  StartRecordingAsked();
  _pNetwork->MainLoop();
  HostGame_Frame();
  if (HostGame_QuickLoadAsked() && !QuickLoad(iExit)) {
    return FALSE;
  }
  if (!RestartBeforeTheClockEnds(iExit)) {
    return FALSE;
  }
  // a script tells a demo broken on the way from one played to its end
  if (_bPlayingDemo && _pNetwork->IsDemoPlayFinished()) {
    iExit = _pNetwork->nl_bPlaybackBroken ? 1 : 0;
    return FALSE;
  }
  // the session has printed why
  if (_pNetwork->IsDisconnected()) {
    iExit = 3;
    return FALSE;
  }
  if (_bQuit) {
    iExit = _iQuitCode;
    return FALSE;
  }
  return TRUE;
}

CEntity *HostSession_LocalPlayer(void)
{
  if (!_bGameRunning) {
    return NULL;
  }
  // a demo shows the recorded game through the eyes of its first player
  if (_bPlayingDemo) {
    CEntity *pen = CEntity::GetPlayerEntity(0);
    return pen != NULL && !(pen->GetFlags() & ENF_DELETED) ? pen : NULL;
  }
  return _pplsPlayer != NULL ? _pNetwork->GetLocalPlayerEntity(_pplsPlayer) : NULL;
}

void HostSession_Stop(void)
{
  if (_bGameRunning) {
    _pNetwork->StopGame();
    _bGameRunning = FALSE;
    _bPlayingDemo = FALSE;
    _pplsPlayer = NULL;
  }
}
