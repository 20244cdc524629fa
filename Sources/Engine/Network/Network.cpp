/*
 * Drives this machine's game session frame by frame, through a session state and a server object
 * that the library creates and deletes itself. MainLoop holds the network lock while it carries
 * out level changes and demo requests, updates the client side, processes the game stream, runs
 * prediction and sets the lerp factor. TimerLoop, reached from the engine's timer through the
 * handler, sends the local players' actions and runs the server. Most other methods are short
 * queries on the session state; the last two stamp and check file versions. A temporary library,
 * marked by _bTempNetwork, stays out of the timer.
 */
#include <Engine/Network/Network.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// The build version files are stamped with; a file of another build is converted or refused.
static const INDEX iBuildVersion = 10000;

#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/Server.h>
#include <Engine/Physics/Movable.h>

#include <cstring>

CNetworkLibrary *_pNetwork = NULL;
BOOL _bTempNetwork = FALSE;
BOOL _bMultiPlayer = FALSE;
INDEX _lphCurrent = 0;
BOOL _bPlayDemoActive = FALSE;
BOOL _bPredictionActive = FALSE;

CNetworkLibrary::CNetworkLibrary(void)
{
  nl_bServing = FALSE;
  // The server object exists even when this machine never serves; nl_bServing tells whether it is
  // in use. Both it and the session state belong to the library until the destructor.
  nl_psrvServer = new CServer;
  nl_csLock.cs_iIndex = 2000;
  nl_psesState = new CSessionState;
  nl_aplsLocal.New(4);
  nl_iGameVersion = 10;
  nl_pubStateImage = NULL;
  nl_slStateImageSize = 0;
  memset(nl_aubStateImageProperties, 0, sizeof(nl_aubStateImageProperties));
  nl_pubFileList = NULL;
  nl_slFileListSize = 0;
  nl_ulFilesCRC = 0;
  nl_bPausedLocally = FALSE;
  nl_bRecording = FALSE;
  nl_bPlaying = FALSE;
  nl_bPlaybackDone = FALSE;
  nl_bPlaybackBroken = FALSE;
  nl_tvLastLoop = CTimerValue(-1);
  // TimerLoop adds to this count only from 0 up, so at -1 its calls build up no debt of passes.
  nl_ctPendingPasses = -1;
  nl_bRememberLevel = FALSE;
  nl_iPendingLevelFlags = 0;
  nl_bSearchUpdated = FALSE;
  memset(nl_aubSessionProperties, 0, sizeof(nl_aubSessionProperties));
  nl_tmDemoClock = 0.0f;
  nl_fDemoSpeed = 1.0f;
  nl_fGameSpeed = 1.0f;
  nl_fDemoSyncRate = 0.0f;
}

CNetworkLibrary::~CNetworkLibrary(void)
{
  // the images of the last game, when no stop freed them
  if (nl_pubStateImage != NULL) {
    FreeMemory(nl_pubStateImage);
  }
  if (nl_pubFileList != NULL) {
    FreeMemory(nl_pubFileList);
  }
  // predictors are made only by the live library's loop, and going they note their players'
  // places in its session state
  if (nl_wldGame.wo_cenPredictor.Count() > 0) {
    nl_wldGame.DeletePredictors();
  }
  // Cleared by hand because, as a member, the world would otherwise be destroyed after this body,
  // when the session state and the server are already gone.
  nl_wldGame.Clear();
  // the renderer's arrays belong to the live library: a temporary one that made a default state
  // leaves them to the frames still to be drawn
  if (!_bTempNetwork) {
    ClearRenderer();
  }
  delete nl_psesState;
  delete nl_psrvServer;
  nl_strmRecording.Close();
  nl_strmPlayback.Close();
}

void CNetworkTimerHandler::HandleTimer(void)
{
  // While a temporary library exists, the timer pass is dropped here, before _pNetwork is touched.
  if (!_bTempNetwork) {
    _pNetwork->TimerLoop();
  }
}

void CNetworkLibrary::AddTimerHandler(void)
{
  // linked twice, the handler would follow itself in the timer's list for ever
  if (!_bTempNetwork && !nl_nthHandler.th_Node.IsLinked()) {
    _pTimer->AddHandler(&nl_nthHandler);
  }
}

void CNetworkLibrary::RemoveTimerHandler(void)
{
  // stopping a game that never started finds the handler unregistered
  if (!_bTempNetwork && nl_nthHandler.th_Node.IsLinked()) {
    _pTimer->RemHandler(&nl_nthHandler);
  }
}

// net_iExactTimer sets how many passes a call may run: at most one in mode 0, the whole backlog in
// mode 1, one in mode 2 and none for other values. In mode 1, with 2 passes owed from earlier
// calls, this call makes it 3 and runs three, which brings the count back to 0.
void CNetworkLibrary::TimerLoop(void)
{
  if (_bTempNetwork) {
    return;
  }
  // the pass of this call is owed before the count is read, so that a count that runs always
  // lets at least this one pass through
  if (nl_ctPendingPasses >= 0) {
    nl_ctPendingPasses++;
  }
  INDEX ctPasses = 0;
  switch (net_iExactTimer) {
  case 0: ctPasses = nl_csLock.TryToLock() ? 1 : 0; break;
  case 1: ctPasses = nl_csLock.TryToLock() ? nl_ctPendingPasses : 0; break;
  case 2: nl_csLock.Lock(); ctPasses = 1; break;
  default: break;
  }
  for (INDEX iPass = 0; iPass < ctPasses; iPass++) {
    nl_ctPendingPasses--;
    if (_cmiComm.cci_bClientInitialized) {
      SendActionsToServer();
      _cmiComm.Client_Update();
    }
    if (nl_bServing) {
      // ServerLoop works between two updates of the server's link, so what it produces need not
      // wait for the next pass.
      _cmiComm.Server_Update();
      nl_psrvServer->ServerLoop();
      _cmiComm.Server_Update();
    }
  }
}

// The statistics form's "mainlp" timer runs for one pass of the main loop, whichever way the
// pass ends.
struct MainLoopTimer {
  MainLoopTimer(void) { _sfStats.StartTimer(CStatForm::STI_MAINLOOP); }
  ~MainLoopTimer(void) { _sfStats.StopTimer(CStatForm::STI_MAINLOOP); }
};

// A failed update of the client side ends the session state; the reason stays for the host.
static BOOL UpdateClientOrStop(CSessionState &ses)
{
  if (_cmiComm.Client_Update()) {
    return TRUE;
  }
  // a reason the session has told already stays the one it told
  const CTString strTold = ses.sst_strDisconnected;
  // The reason was copied before this call and is written back after it, so whatever Stop leaves
  // in the string does not count.
  ses.Stop();
  ses.sst_strDisconnected = strTold;
  if (strTold == "") {
    ses.sst_strDisconnected = TRANS("Link or server is down");
  }
  return FALSE;
}

void CNetworkLibrary::MainLoop(void)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  CSessionState &ses = *nl_psesState;
  _bMultiPlayer = ses.GetPlayersCount() > 1;

  // ChangeLevel_internal runs once per change: phase 2 starts it and phase 3 keeps the next frame
  // from doing so again.
  if (_lphCurrent == 2) {
    ChangeLevel_internal();
    _lphCurrent = 3;
  }

  if (_bStartDemoRecordingNextTime) {
    // Cleared before the attempt, so a recording that fails to start is reported once and not
    // retried every frame.
    _bStartDemoRecordingNextTime = FALSE;
    if (!nl_bRecording) {
      try {
        CTString strName(0, "Temp\\Recorded%02d.dem", dem_iRecordedNumber);
        StartDemoRec_t(CTFileName(CTString(CTFileName::convertFromWin32(strName))));
        // Reached only when the start did not throw, so a failed number is used again. Number 5
        // gives "Recorded05.dem".
        dem_iRecordedNumber++;
      } catch (char *strError) {
        CPrintF(TranslateConst("Demo recording error: %s\n", 0), strError);
      }
    }
  }
  // Handled after the start request: when both are set in one frame, a recording that was just
  // started ends at once.
  if (_bStopDemoRecordingNextTime) {
    _bStopDemoRecordingNextTime = FALSE;
    if (nl_bRecording) {
      StopDemoRec();
    }
  }
  const MainLoopTimer mlt;

  // A played demo has no server to talk to, so both client updates and the session's own loop are
  // left out. In a live game a failure of either update ends the frame before the game stream is
  // processed.
  if (!nl_bPlaying) {
    if (!UpdateClientOrStop(ses)) {
      return;
    }
    ses.SessionStateLoop();
    if (!UpdateClientOrStop(ses)) {
      return;
    }
  }
  if (nl_bServing) {
    _cmiComm.Server_Update();
  }

  // Taken before the game stream and the predictions run, to measure how long they take.
  const FLOAT tmRealTickBefore = _pTimer->GetRealTimeTick();
  _pTimer->SetLerp(0.0f);

  // Decided anew each frame. Prediction needs cli_bPrediction and no running demo; a serving
  // machine needs cli_bPredictIfServer as well.
  _bPredictionActive = FALSE;
  if (!_bPlayDemoActive && cli_bPrediction) {
    _bPredictionActive = cli_bPredictIfServer || !nl_bServing;
  }
  if (_bPredictionActive) {
    nl_wldGame.MarkForPrediction();
  }

  ses.ProcessGameStream();
  // Predictions that the game stream has caught up with go before ProcessPrediction makes new
  // ones.
  ses.FlushProcessedPredictions();
  if (_bPredictionActive) {
    // the blocks may have added or removed what is to be predicted; no mark outlives the frame
    nl_wldGame.UnmarkForPrediction();
    nl_wldGame.MarkForPrediction();
    ses.ProcessPrediction();
    nl_wldGame.UnmarkForPrediction();
  }

  ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick();
  // Keeping up means that the work since tmRealTickBefore took at most two tick quanta. The extra
  // hundredth lets exactly two pass despite rounding, while three fail.
  ses.sst_bKeepingUp = CTimer::TickQuantum * 2.01f >= _pTimer->GetRealTimeTick() - tmRealTickBefore;

  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (nl_bPlaying) {
    // The demo clock is in seconds and the timer value in counts: 2.5 seconds at 1000000 counts
    // per second give 2500000.
    ses.SetLerpFactor(CTimerValue(SQUAD(nl_tmDemoClock * _pTimer->tm_llCounterFrequency)));
  } else {
    ses.SetLerpFactor(tvNow);
  }

  // The clock moves after the lerp factor was set, so the new time shows in the next frame. At
  // sync rate 0 it follows real time: 0.02 seconds since the last loop at speed 2 and factor 1 add
  // 0.04, and a frame that did not keep up adds nothing. A rate of 25 adds 0.04 per loop however
  // long the loop took; -1 holds the clock still.
  if (nl_bPlaying) {
    if (nl_fDemoSyncRate == 0.0f) {
      if (ses.sst_bKeepingUp) {
        nl_tmDemoClock += FLOAT((tvNow - nl_tvLastLoop).GetSeconds()) * nl_fDemoSpeed * ses.sst_fRealTimeFactor;
      }
    } else if (nl_fDemoSyncRate != -1.0f) {
      nl_tmDemoClock += 1.0f / nl_fDemoSyncRate;
    }
  }
  // Stored even when the clock stood still, so time lost in a slow frame is skipped and not made
  // up later.
  nl_tvLastLoop = tvNow;

  if (IsNetworkEnabled()) {
    GameAgent_ServerUpdate();
    CNetworkMessage nmRequest;
    ULONG ulFrom;
    UWORD uwPort;
    while (ReceiveBroadcast(nmRequest, ulFrom, uwPort)) {
      // The message type is in the low six bits of the first byte, so the upper two are masked
      // off. Datagrams of other types are read and dropped.
      if ((nmRequest.nm_pBuffer[0] & 0x3F) == MSG_INF_CONSOLELOG) {
        HandleRemoteConsole(nmRequest, ulFrom, uwPort);
      }
    }
  }
}

void CNetworkLibrary::GameInactive(void)
{
  GameAgent_EnumUpdate();
  if (IsNetworkEnabled()) {
    CNetworkMessage nmDiscarded;
    ULONG ulFrom;
    UWORD uwPort;
    // Reading until nothing is left keeps requests that arrive between games from piling up for
    // the next one.
    while (ReceiveBroadcast(nmDiscarded, ulFrom, uwPort)) {
    }
  }
}

void CNetworkLibrary::SendActionsToServer(void)
{
  CNetworkMessage nmAction(MSG_ACTION);
  // The sources write into one message in array order, so their position in the array fixes their
  // place in it.
  for (INDEX iSource = 0; iSource < nl_aplsLocal.Count(); iSource++) {
    nl_aplsLocal[iSource].WriteActionPacket(nmAction);
  }
  SendToServer(nmAction);
}

void CNetworkLibrary::SendChat(ULONG ulFrom, ULONG ulTo, const CTString &strMessage)
{
  // the server takes long lines only from its own players
  if (strlen(strMessage) > 256 && !nl_bServing) {
    // A line of 256 characters still goes out; one of 257 is dropped without a word to the caller.
    return;
  }
  CNetworkMessage nm(MSG_REQ_CHATLINE);
  nm << ulFrom << ulTo << strMessage;
  SendToServer(nm);
}

BOOL CNetworkLibrary::IsNetworkEnabled(void)
{
  return _cmiComm.IsNetworkEnabled();
}

BOOL CNetworkLibrary::IsPlayingDemo(void)
{
  return nl_bPlaying;
}

BOOL CNetworkLibrary::IsRecordingDemo(void)
{
  return nl_bRecording;
}

BOOL CNetworkLibrary::IsDemoPlayFinished(void)
{
  return nl_bPlaying && nl_bPlaybackDone;
}

void CNetworkLibrary::TogglePause(void)
{
  // Flips only the wish. IsPaused reads another field, sst_bPause, so it does not change at once,
  // and two toggles in a row cancel out.
  nl_psesState->sst_bWantPause = !nl_psesState->sst_bWantPause;
}

BOOL CNetworkLibrary::IsPaused(void)
{
  return _bTempNetwork || nl_psesState->sst_bPause;
}

void CNetworkLibrary::SetLocalPause(BOOL bPauseLocally)
{
  nl_bPausedLocally = bPauseLocally;
}

BOOL CNetworkLibrary::GetLocalPause(void)
{
  return _bTempNetwork || nl_bPausedLocally;
}

BOOL CNetworkLibrary::IsConnectionStable(void)
{
  if (!IsNetworkEnabled()) {
    return TRUE;
  }
  const CTimerValue tvSilence = _pTimer->GetHighPrecisionTimer() - nl_psesState->sst_tvMessageReceived;
  // The timeout itself already counts as trouble: a silence exactly that long is not stable.
  return tvSilence.GetSeconds() < net_tmProblemsTimeout;
}

BOOL CNetworkLibrary::IsDisconnected(void)
{
  return nl_psesState->IsDisconnected();
}

const CTString &CNetworkLibrary::WhyDisconnected(void)
{
  // The reference points into the session state, so its text changes when the session is next
  // stopped; copy it to keep it.
  return nl_psesState->sst_strDisconnected;
}

void CNetworkLibrary::GetHostName(CTString &strName, CTString &strAddress)
{
  _cmiComm.GetHostName(strName, strAddress);
}

void CNetworkLibrary::SetGameFinished(void)
{
  nl_psesState->sst_bGameFinished = TRUE;
  if (nl_bServing) {
    nl_psrvServer->srv_bFinished = TRUE;
  }
}

BOOL CNetworkLibrary::IsGameFinished(void)
{
  return nl_psesState->sst_bGameFinished;
}

void CNetworkLibrary::SetRealTimeFactor(FLOAT fSpeed)
{
  nl_psesState->sst_fRealTimeFactor = fSpeed;
}

FLOAT CNetworkLibrary::GetRealTimeFactor(void)
{
  return nl_psesState->sst_fRealTimeFactor;
}

BOOL CNetworkLibrary::IsWaitingForPlayers(void)
{
  CSessionState &ses = *nl_psesState;
  if (!ses.sst_bWaitAllPlayers) {
    return FALSE;
  }
  // A server asks its own player count, a client the one in its session state. With a maximum of
  // 4, three players still wait and four do not.
  const INDEX ctPlayers = nl_bServing ? nl_psrvServer->GetPlayersCount() : ses.GetPlayersCount();
  return ctPlayers < ses.sst_ctMaxPlayers;
}

BOOL CNetworkLibrary::IsWaitingForServer(void)
{
  return nl_psesState->sst_bWaitingForServer;
}

BOOL CNetworkLibrary::IsPredicting(void)
{
  return nl_psesState->sst_bPredicting;
}

FLOAT CNetworkLibrary::GetGameTime(void)
{
  return nl_psesState->sst_tmLastProcessedTick;
}

void *CNetworkLibrary::GetSessionProperties(void)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  return nl_aubSessionProperties;
}

CEntity *CNetworkLibrary::GetLocalPlayerEntity(CPlayerSource *ppls)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  // A negative player index marks a source that plays no one, and must not reach the target array.
  if (ppls->ps_iPlayer < 0) {
    return NULL;
  }
  return nl_psesState->sst_aptTargets[ppls->ps_iPlayer].pt_penPlayerEntity;
}

CPlayerSource *CNetworkLibrary::GetPlayerSource(CEntity *pen)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  for (INDEX iSource = 0; iSource < nl_aplsLocal.Count(); iSource++) {
    CPlayerSource &pls = nl_aplsLocal[iSource];
    if (pls.ps_iPlayer >= 0 && nl_psesState->sst_aptTargets[pls.ps_iPlayer].pt_penPlayerEntity == pen) {
      return &pls;
    }
  }
  return NULL;
}

BOOL CNetworkLibrary::IsPlayerLocal(CEntity *pen)
{
  return GetPlayerSource(pen) != NULL;
}

CEntity *CNetworkLibrary::GetPlayerEntityByName(const CTString &strName)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  CStaticArray<CPlayerTarget> &apt = nl_psesState->sst_aptTargets;
  for (INDEX iPlayer = 0; iPlayer < apt.Count(); iPlayer++) {
    CPlayerTarget &pt = apt[iPlayer];
    if (pt.pt_bActive && pt.pt_penPlayerEntity != NULL && pt.pt_penPlayerEntity->en_pcCharacter.GetName() == strName) {
      return pt.pt_penPlayerEntity;
    }
  }
  return NULL;
}

INDEX CNetworkLibrary::GetNumberOfEntitiesWithName(const CTString &strName)
{
  CDynamicContainer<CEntity> &cen = nl_wldGame.wo_cenEntities;
  INDEX ctMatches = 0;
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    if (cen[iEntity].GetName() == strName) {
      ctMatches++;
    }
  }
  return ctMatches;
}

// Counts matches from 0 in container order. With three entities of the name, index 1 gives the
// second, while 5 runs off the end and gives the third. The result is NULL only when no entity has
// the name.
CEntity *CNetworkLibrary::GetEntityWithName(const CTString &strName, INDEX iEntityWithThatName)
{
  CDynamicContainer<CEntity> &cen = nl_wldGame.wo_cenEntities;
  CEntity *penLast = NULL;
  INDEX iMatch = 0;
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    if (cen[iEntity].GetName() == strName) {
      penLast = cen.Pointer(iEntity);
      if (iMatch == iEntityWithThatName) {
        break;
      }
      iMatch++;
    }
  }
  return penLast;
}

void CNetworkLibrary::WriteVersion_t(CTStream &strm)
{
  strm.WriteID_t("BUIV");
  strm << iBuildVersion;
}

// A stream without the "BUIV" chunk passes and is left unread, since the id is only peeked at.
// Against build 10000, version 10001 throws; 9999 throws too unless bAllowOlder is set, in which
// case it returns with bNeedsReSave TRUE.
void CNetworkLibrary::CheckVersion_t(CTStream &strm, BOOL bAllowOlder, BOOL &bNeedsReSave)
{
  if (strm.PeekID_t() != CChunkID("BUIV")) {
    bNeedsReSave = FALSE;
    return;
  }
  strm.ExpectID_t("BUIV");
  INDEX iVersion;
  strm >> iVersion;
  if (iVersion > iBuildVersion) {
    ThrowF_t(TRANS("File '%s' was saved by a newer version of engine, it cannot be loaded"),
             (const char *)strm.strm_strName);
  }
  bNeedsReSave = iVersion != iBuildVersion;
  if (bNeedsReSave && !bAllowOlder) {
    ThrowF_t(TRANS("File '%s' was saved by an older version of engine, it cannot be loaded"),
             (const char *)strm.strm_strName);
  }
}
