// Demo recording: the session's state at the start, then every game-stream block this machine
// processes ("DTCK" chunks, written by the game stream processing), then "DEND".

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CEntityClass.h>

// The state is written before nl_bRecording is set, so a failed write leaves a closed file and no
// recording under way, and a later call can start afresh.
void CNetworkLibrary::StartDemoRec_t(const CTFileName &fnDemo)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (nl_bRecording) {
    ThrowF_t(TRANS("Already recording a demo!"));
  }
  nl_strmRecording.Create_t(fnDemo);
  try {
    nl_strmRecording.WriteID_t("DEMO");
    nl_strmRecording.WriteID_t("MVER");
    // StartDemoPlay_t reads this number back into nl_iGameVersion before it reads the state.
    nl_strmRecording << INDEX(10);
    nl_psesState->Write_t(&nl_strmRecording);
  } catch (char *) {
    nl_strmRecording.Close();
    throw;
  }
  nl_bRecording = TRUE;
}

// Does nothing when no recording runs. A failed end mark is only printed, so the file is closed
// and the flag cleared either way.
void CNetworkLibrary::StopDemoRec(void)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (!nl_bRecording) {
    return;
  }
  try {
    nl_strmRecording.WriteID_t("DEND");
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
  nl_strmRecording.Close();
  nl_bRecording = FALSE;
}

void CNetworkLibrary::StartDemoPlay_t(const CTFileName &fnDemo)
{
  _bPlayDemoActive = TRUE;
  _pSound->Mute();
  // Timer lock first, then the network lock; both stay held until the function returns, MainLoop
  // included.
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  nl_ctPendingPasses = -1;
  nl_bPausedLocally = FALSE;

  // The open comes before nl_bPlaying and the timer handler are set, so its failure has neither to
  // undo.
  try {
    nl_strmPlayback.Open_t(fnDemo);
  } catch (char *) {
    _bPlayDemoActive = FALSE;
    throw;
  }
  nl_bPlaying = TRUE;
  nl_bPlaybackDone = FALSE;
  nl_bPlaybackBroken = FALSE;
  nl_strSessionTitle = CTString("Demo: ") + fnDemo;
  nl_bServing = FALSE;
  AddTimerHandler();

  try {
    // the recorded state is read from memory, the blocks after it from the file
    CTMemoryStream strmStart;
    STREAM_ReadWholeFile_t(nl_strmPlayback, strmStart);
    strmStart.ExpectID_t("DEMO");
    // Peeking consumes nothing: without "MVER" the stream still stands at the state's first byte.
    if (strmStart.PeekID_t() == CChunkID("MVER")) {
      strmStart.ExpectID_t("MVER");
      strmStart >> nl_iGameVersion;
    } else {
      // recordings before the version chunk
      nl_iGameVersion = 2;
    }
    nl_psesState->Read_t(&strmStart);
    // The copy begins at the file's start, so positions match: a state ending at byte 5000 makes
    // the file go on from 5000.
    nl_strmPlayback.SetPos_t(strmStart.GetPos_t());
  } catch (char *) {
    RemoveTimerHandler();
    nl_strmPlayback.Close();
    nl_bPlaying = FALSE;
    // Back to the number new recordings carry, as the file may have set an older one.
    nl_iGameVersion = 10;
    _bPlayDemoActive = FALSE;
    throw;
  }

  if (shd_bCacheAll) {
    nl_wldGame.wo_baBrushes->CacheAllShadowmaps();
  }
  FreeUnusedStock();
  _bNeedPretouch = TRUE;
  _pShell->sh_pwoCurrentWorld = &nl_wldGame;

  nl_tmDemoClock = 0.0f;
  nl_tvLastLoop = _pTimer->GetHighPrecisionTimer();
  nl_psesState->sst_tmDemoTicks = -1.0f;
  MainLoop();
  nl_ctPendingPasses = 0;
}
