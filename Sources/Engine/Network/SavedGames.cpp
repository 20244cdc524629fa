// Saved games: "GAME", the session's state, "GEND". Only the serving machine saves; loading
// starts a new served session from the file's state.

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Network/Server.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <cstring>

void CNetworkLibrary::Save_t(const CTFileName &fnmGame)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (!nl_bServing) {
    ThrowF_t(TRANS("Cannot save game - not a server!\n"));
  }
  // a save that fails on the way leaves the previous one as it was
  CTFileReplacement strmFile;
  strmFile.CreateTemp_t(fnmGame);
  strmFile.WriteID_t("GAME");
  nl_psesState->Write_t(&strmFile);
  strmFile.WriteID_t("GEND");
  strmFile.Commit_t();
}

void CNetworkLibrary::Load_t(const CTFileName &fnmGame)
{
  // A game that runs gives way to the saved one (a quick load), but only to a saved game that
  // is there: started over it, the server, the session and the timer handler would be started
  // a second time, and the handler list, holding the handler twice, would loop for ever.
  CTMemoryStream strmFile;
  {
    CTFileStream strmDisk;
    strmDisk.Open_t(fnmGame);
    STREAM_ReadWholeFile_t(strmDisk, strmFile);
  }
  strmFile.ExpectID_t("GAME");
  strmFile.SetPos_t(0);
  if (nl_nthHandler.th_Node.IsLinked()) {
    StopGame();
  }

  if (_pSound != NULL) {
    _pSound->Mute();
  }
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  nl_ctPendingPasses = -1;
  // the files this load reads are gathered only while it runs
  const BOOL bGatheringCRC = CRCT_bGatherCRCs;
  nl_bPausedLocally = FALSE;
  CSessionState &ses = *nl_psesState;
  CServer &srv = *nl_psrvServer;

  try {
    if (IsNetworkEnabled()) {
      InitCRCGather();
    }

    srv.Start_t();
    nl_bServing = TRUE;
    nl_iGameVersion = 10;
    nl_fnmPendingLevel = CTString("");
    // the saved properties come back with the session state
    memset(nl_aubSessionProperties, 0, sizeof(nl_aubSessionProperties));
    AddTimerHandler();

    BOOL bSessionStarted = FALSE;
    try {
      strmFile.ExpectID_t("GAME");
      ses.Start_t(-1);
      bSessionStarted = TRUE;
      ses.Read_t(&strmFile);
      if (IsNetworkEnabled()) {
        MakeDefaultState(nl_fnmLevel, ses.sst_ulSpawnFlags, nl_aubSessionProperties);
      }
      // the saved players' entities stay in the world: a player added again with the same
      // character takes its entity over
      ses.sst_aptTargets.Clear();
      ses.sst_aptTargets.New(16);
      strmFile.ExpectID_t("GEND");

      ses.sst_iLevel++;
      srv.srv_tmTickTime = ses.sst_tmLastProcessedTick;
      srv.srv_iSequence = ses.sst_iLastProcessedSequence;
      srv.srv_bPaused = ses.sst_bPause;
      srv.srv_bFinished = ses.sst_bGameFinished;
      ses.sst_tmLastSimulatedTick = ses.sst_tmLastProcessedTick;
      srv.srv_aSockets[0].sso_bStreamOn = TRUE;
      srv.srv_aSockets[0].sso_iSentUpTo = srv.srv_iSequence;
    } catch (char *) {
      RemoveTimerHandler();
      // the session's client side was opened toward this server
      if (bSessionStarted) {
        ses.Stop();
      }
      srv.Stop();
      nl_bServing = FALSE;
      throw;
    }
  } catch (char *) {
    CRCT_bGatherCRCs = bGatheringCRC;
    throw;
  }

  _pShell->sh_pwoCurrentWorld = &nl_wldGame;
  if (shd_bCacheAll) {
    nl_wldGame.wo_baBrushes->CacheAllShadowmaps();
  }
  if (_pEntityClassStock != NULL) {
    FreeUnusedStock();
  }
  _bNeedPretouch = TRUE;
  nl_ctPendingPasses = 0;
  FinishCRCGather();
  CRCT_bGatherCRCs = bGatheringCRC;
}

void CNetworkLibrary::DebugSave(void)
{
  try {
    Save_t(CTFileName(CTString(CTFileName::convertFromWin32("Save\\Debug.sav"))));
  } catch (char *strError) {
    FatalError(TRANS("Cannot save debug game:\n%s"), strError);
  }
}
