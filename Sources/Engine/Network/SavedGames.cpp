// Saved games: "GAME", the session's state, "GEND". Only the serving machine saves; loading
// starts a new served session from the file's state.

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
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

// Reads the whole saved game into a temporary library, as a default state is made, and throws
// what the read meets: so a damaged save is refused while the running game still runs. The real
// library, its world and the timer's tick are left as they were.
static void CheckSavedGame_t(CTStream &strmFile)
{
  CNetworkLibrary *pnlReal = _pNetwork;
  CTSingleLock slReal(&pnlReal->nl_csLock, TRUE);
  CWorld *pwoShell = _pShell->sh_pwoCurrentWorld;
  const INDEX lphReal = _lphCurrent;
  const FLOAT tmTick = _pTimer->CurrentTick();
  _bTempNetwork = TRUE;
  _lphCurrent = 0;
  _pNetwork = NULL;
  CNetworkLibrary *pnlTemp = NULL;
  // the message outlives the clean-up, which may throw and catch messages of its own
  CTString strError;
  BOOL bFailed = FALSE;
  try {
    pnlTemp = new CNetworkLibrary;
    pnlTemp->nl_csLock.cs_iIndex = 2001;
    CTSingleLock slTemp(&pnlTemp->nl_csLock, TRUE);
    pnlTemp->nl_ctPendingPasses = -1;
    _pNetwork = pnlTemp;
    strmFile.ExpectID_t("GAME");
    pnlTemp->nl_psesState->Read_t(&strmFile);
    strmFile.ExpectID_t("GEND");
  } catch (char *strThrown) {
    strError = strThrown;
    bFailed = TRUE;
  }
  _pNetwork = pnlReal;
  _lphCurrent = lphReal;
  delete pnlTemp;
  _pShell->sh_pwoCurrentWorld = pwoShell;
  _pTimer->SetCurrentTick(tmTick);
  _bTempNetwork = FALSE;
  strmFile.SetPos_t(0);
  if (bFailed) {
    ThrowF_t("%s", (const char *)strError);
  }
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
  // a running game stops only for a save that reads to its end
  if (nl_nthHandler.th_Node.IsLinked()) {
    CheckSavedGame_t(strmFile);
    StopGame();
  }

  _pSound->Mute();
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
  FreeUnusedStock();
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
    FatalError("Cannot save debug game:\n%s", strError);
  }
}
