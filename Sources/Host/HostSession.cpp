// The host's game session. A dedicated server serves a world to up to four players; a client
// joins a server by its address, registers one player and sets that player's action each frame
// from the shell settings zv_fMoveX, zv_fMoveY and zv_fMoveZ. Scripts end the run with
// ZV_Quit and compare machines with ZV_Report.

#include "HostSession.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/SessionState.h>

#include <SDL.h>

#include <cmath>
#include <cstring>

static FLOAT zv_fMoveX = 0.0f;
static FLOAT zv_fMoveY = 0.0f;
static FLOAT zv_fMoveZ = 0.0f;

static BOOL _bGameRunning = FALSE;
static BOOL _bPlayingDemo = FALSE;
static CPlayerSource *_pplsPlayer = NULL;
static BOOL _bQuit = FALSE;
static INDEX _iQuitCode = 0;

// The synchronised state as the next synchronisation check would carry it, and where each
// active player stands.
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
    const FLOAT3D &v = ((CEntity *)pt.pt_penPlayerEntity)->GetPlacement().pl_vPosition;
    strLine += CTString(0, " p%d=(%.2f,%.2f,%.2f)", iPlayer, v(1), v(2), v(3));
  }
  CPrintF("%s\n", strLine.str_String);
}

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

static void ZV_Quit(INDEX iCode)
{
  _bQuit = TRUE;
  _iQuitCode = iCode;
}

void HostSession_Declare(void)
{
  _pShell->DeclareSymbol("user FLOAT zv_fMoveX;", &zv_fMoveX);
  _pShell->DeclareSymbol("user FLOAT zv_fMoveY;", &zv_fMoveY);
  _pShell->DeclareSymbol("user FLOAT zv_fMoveZ;", &zv_fMoveZ);
  _pShell->DeclareSymbol("user void ZV_Report(void);", (void *)&ZV_Report);
  _pShell->DeclareSymbol("user void ZV_ReportEachSecond(void);", (void *)&ZV_ReportEachSecond);
  _pShell->DeclareSymbol("user void ZV_Quit(INDEX);", (void *)&ZV_Quit);
}

static void StartProvider_t(const char *strProvider)
{
  CNetworkProvider np;
  np.np_strDescription = strProvider;
  _pNetwork->StartProvider_t(np);
}

static BOOL StartServer(const HostSessionOptions &hso)
{
  UBYTE aubProperties[2048];
  memset(aubProperties, 0, sizeof(aubProperties));
  try {
    StartProvider_t("TCP/IP Server");
    _pNetwork->StartPeerToPeer_t("ZelkorVrem", CTString(CTFileName::convertFromWin32(hso.strWorld)), 0xFFFFFFFF, 4,
                                 FALSE, aubProperties);
  } catch (char *strError) {
    CPrintF("Cannot start the session: %s\n", strError);
    return FALSE;
  }
  return TRUE;
}

// An unreachable server is tried again for 10 seconds; a server that refuses is not.
static BOOL JoinServer(const HostSessionOptions &hso)
{
  const Uint64 ullStart = SDL_GetTicks64();
  for (;;) {
    try {
      StartProvider_t("TCP/IP Client");
      CNetworkSession ns(hso.strServer);
      _pNetwork->JoinSession_t(ns, 1);
      break;
    } catch (char *strError) {
      const BOOL bRefused = _pNetwork->nl_psesState->sst_strDisconnected != "";
      if (bRefused || SDL_GetTicks64() - ullStart >= 10000) {
        CPrintF("Cannot join the session: %s\n", strError);
        _pNetwork->StopGame();
        return FALSE;
      }
      _pNetwork->StopGame();
      SDL_Delay(500);
    }
  }
  _bGameRunning = TRUE;
  try {
    CPlayerCharacter pc(hso.strPlayer);
    _pplsPlayer = _pNetwork->AddPlayer_t(pc);
  } catch (char *strError) {
    CPrintF("%s\n", strError);
    return FALSE;
  }
  return TRUE;
}

// The demo clock runs as dem_fSyncRate says; the run ends with the demo.
static BOOL PlayDemo(const HostSessionOptions &hso)
{
  try {
    _pNetwork->StartDemoPlay_t(CTString(hso.strDemo));
  } catch (char *strError) {
    CPrintF("Cannot play demo: %s\n", strError);
    return FALSE;
  }
  _bPlayingDemo = TRUE;
  return TRUE;
}

BOOL HostSession_Start(const HostSessionOptions &hso)
{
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
  return TRUE;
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
  if (_pplsPlayer != NULL) {
    CPlayerAction pa;
    pa.pa_vTranslation = FLOAT3D(zv_fMoveX, zv_fMoveY, zv_fMoveZ);
    _pplsPlayer->SetAction(pa);
  }
  _pNetwork->MainLoop();
  if (_bPlayingDemo && _pNetwork->IsDemoPlayFinished()) {
    iExit = 0;
    return FALSE;
  }
  if (_pNetwork->IsDisconnected()) {
    CPrintF("Disconnected: %s\n", _pNetwork->WhyDisconnected().str_String);
    iExit = 3;
    return FALSE;
  }
  if (_bQuit) {
    iExit = _iQuitCode;
    return FALSE;
  }
  return TRUE;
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
