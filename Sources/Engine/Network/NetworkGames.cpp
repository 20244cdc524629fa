// Beginning and ending game sessions: a session this machine serves, joining a found one,
// adding local players, stopping. A served session also keeps what joining clients are fed
// and checked with: the level's default state and the list and CRC of the game's files.

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Sound/SoundLibrary.h>

#include <cstddef>
#include <cstring>

// The CRC table's gathering flag as it was on entry comes back however the scope is left.
class CGatherFlagKeeper {
public:
  BOOL gfk_bOld;
  CGatherFlagKeeper(void) : gfk_bOld(CRCT_bGatherCRCs) {}
  ~CGatherFlagKeeper(void) { CRCT_bGatherCRCs = gfk_bOld; }
};

// After a session operation: shadows cached when asked for, unused resources freed.
static void FinishLoading(CWorld &wo)
{
  // Both steps come after loading, when the new world already holds its resources: what it shares
  // with the last one counts as used and stays in memory.
  if (shd_bCacheAll) {
    wo.wo_baBrushes->CacheAllShadowmaps();
  }
  FreeUnusedStock();
  _bNeedPretouch = TRUE;
}

// Starts a fresh gathering. The active list is emptied before the flag goes on, so files of an
// earlier session stay out of the new list. The flag is still on at return; both callers hold a
// CGatherFlagKeeper, made before the call, to put it back.
void CNetworkLibrary::InitCRCGather(void)
{
  CRCT_ResetActiveList();
  CRCT_bGatherCRCs = TRUE;
  // Added by hand, so the player class is in the list whatever the level itself loads.
  CRCT_AddFile_t(CTString(CTFileName::convertFromWin32("Classes\\Player.ecl")), 0);
}

// Writes the gathered list to a memory stream, copies it into a buffer the library owns, then
// reads the stream again from its start for the CRC. A failure is printed and not passed on, so
// the session that has just been started goes on.
void CNetworkLibrary::FinishCRCGather(void)
{
  try {
    CTMemoryStream strmList;
    CRCT_MakeFileList_t(strmList);
    const SLONG slSize = strmList.GetStreamSize();
    UBYTE *pubList = (UBYTE *)AllocMemory(slSize);
    strmList.SetPos_t(0);
    strmList.Read_t(pubList, slSize);
    if (nl_pubFileList != NULL) {
      FreeMemory(nl_pubFileList);
    }
    nl_pubFileList = pubList;
    nl_slFileListSize = slSize;
    strmList.SetPos_t(0);
    nl_ulFilesCRC = CRCT_MakeCRCForFiles_t(strmList);
  } catch (char *strError) {
    // the CRC of the last gathering stays
    CPrintF("Warning, cannot get CRCs: %s\n", strError);
  }
}

// Keeps the default state as one block of memory, with the session properties it was made from
// beside it. With net_bDumpConnectionInfo set the state goes through a file, which leaves a copy
// on disk to look at; the steps after that are the same for both streams. Errors go on to the
// caller.
void CNetworkLibrary::MakeDefaultState(const CTFileName &fnmWorld, ULONG ulSpawnFlags, void *pvSessionProperties)
{
  CTMemoryStream strmMemory;
  CTFileStream strmFile;
  CTStream *pstrm = &strmMemory;
  if (net_bDumpConnectionInfo) {
    strmFile.Create_t(CTString(CTFileName::convertFromWin32("Temp\\DefaultState.bin")));
    pstrm = &strmFile;
  }
  NET_MakeDefaultState_t(fnmWorld, ulSpawnFlags, pvSessionProperties, *pstrm);

  pstrm->SetPos_t(0);
  const SLONG slSize = pstrm->GetStreamSize();
  UBYTE *pubImage = (UBYTE *)AllocMemory(slSize);
  try {
    pstrm->Read_t(pubImage, slSize);
  } catch (char *) {
    FreeMemory(pubImage);
    throw;
  }
  // The old image is replaced only after the last call that can throw, so on a failure the image,
  // its size and its properties still belong together.
  if (nl_pubStateImage != NULL) {
    FreeMemory(nl_pubStateImage);
  }
  nl_pubStateImage = pubImage;
  nl_slStateImageSize = slSize;
  memcpy(nl_aubStateImageProperties, pvSessionProperties, sizeof(nl_aubStateImageProperties));
}

// Loads and warms up the level in a second, temporary library and writes that library's session
// state. _pNetwork, _lphCurrent and the shell's world are switched over for this and put back on
// success and on a thrown message. The timer's tick is set to zero and not put back, so callers
// must set the tick they need, as StartPeerToPeer_t does.
void NET_MakeDefaultState_t(const CTFileName &fnmWorld, ULONG ulSpawnFlags, void *pvSessionProperties, CTStream &strmState)
{
  _pSound->Mute();
  _bTempNetwork = TRUE;
  CNetworkLibrary *pnlReal = _pNetwork;
  CTSingleLock slReal(&pnlReal->nl_csLock, TRUE);
  CWorld *pwoShell = _pShell->sh_pwoCurrentWorld;
  // the level-change phase goes with the library: a change the warm-up asks for stays with the
  // temporary one (whose pending name dies with it), and a change the real session is carrying
  // out does not reach the warm-up, which runs the same on every machine that makes this state
  const INDEX lphReal = _lphCurrent;
  _lphCurrent = 0;
  _pNetwork = NULL;

  // Declared outside the try so that the handler can delete it. It is still NULL if the
  // constructor throws, and deleting NULL does nothing.
  CNetworkLibrary *pnlTemp = NULL;
  try {
    pnlTemp = new CNetworkLibrary;
    pnlTemp->nl_csLock.cs_iIndex = 2001;
    // Scoped to the try block, so the lock is released before either delete below destroys the
    // library that owns it.
    CTSingleLock slTemp(&pnlTemp->nl_csLock, TRUE);
    pnlTemp->nl_ctPendingPasses = -1;
    _pNetwork = pnlTemp;

    CSessionState &ses = *pnlTemp->nl_psesState;
    ses.sst_ulSpawnFlags = ulSpawnFlags;
    // Fixed values, where StartPeerToPeer_t takes the ser_ settings: one server's settings must
    // not show in a state that other machines make as well.
    ses.sst_tmSyncCheckFrequency = 10.0f;
    ses.sst_iExtensiveSyncCheck = 0;
    memcpy(pnlTemp->nl_aubSessionProperties, pvSessionProperties, sizeof(pnlTemp->nl_aubSessionProperties));

    pnlTemp->nl_fnmLevel = fnmWorld;
    pnlTemp->nl_fnmPendingLevel = CTString("");
    _pTimer->SetCurrentTick(0.0f);
    pnlTemp->nl_wldGame.Load_t(fnmWorld);
    pnlTemp->nl_wldGame.FilterEntitiesBySpawnFlags(ulSpawnFlags);

    _pShell->sh_pwoCurrentWorld = &pnlTemp->nl_wldGame;
    // The random generator is reset before the warm-up, so its numbers do not depend on what ran
    // earlier.
    ses.ResetRND();
    FreeUnusedStock();
    ses.WarmUpWorld();
    ses.Write_t(&strmState);
  } catch (char *) {
    // The real library is current again before the temporary one is deleted, so whatever its
    // destructor runs finds the real one in _pNetwork.
    _pNetwork = pnlReal;
    _lphCurrent = lphReal;
    delete pnlTemp;
    _pShell->sh_pwoCurrentWorld = pwoShell;
    _bTempNetwork = FALSE;
    throw;
  }
  _pNetwork = pnlReal;
  _lphCurrent = lphReal;
  delete pnlTemp;
  _pShell->sh_pwoCurrentWorld = pwoShell;
  _bTempNetwork = FALSE;
}

// Starts a served session in the order default state, world, server, timer handler, session state.
// Each step that fails undoes the ones before it and throws on. The default state is made before
// the locks below are taken, since it takes the library's lock by itself and runs a whole level of
// its own.
void CNetworkLibrary::StartPeerToPeer_t(const CTString &strSessionName, const CTFileName &fnmWorld, ULONG ulSpawnFlags,
                                        INDEX ctMaxPlayers, BOOL bWaitAllPlayers, void *pvSessionProperties)
{
  _pSound->Mute();
  CPrintF(Translate("ETRSStarting session: '%s'\n"), strSessionName.str_String);
  CPrintF(Translate("ETRS  level: '%s'\n"), fnmWorld.str_String);
  CPrintF(Translate("ETRS  spawnflags: %08x\n"), ulSpawnFlags);
  CPrintF(Translate("ETRS  max players: %d\n"), ctMaxPlayers);
  CPrintF(Translate("ETRS  waiting: %d\n"), bWaitAllPlayers);

  CGatherFlagKeeper gfk;
  if (IsNetworkEnabled()) {
    CPrintF(Translate("ETRS  network is on\n"));
    InitCRCGather();
    MakeDefaultState(fnmWorld, ulSpawnFlags, pvSessionProperties);
  } else {
    CPrintF(Translate("ETRS  network is off\n"));
  }

  // Timer lock first, network lock second, as in JoinSession_t and StopGame. Taking them the other
  // way round in one place could deadlock two threads.
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  // Stays at -1 while the session is being set up and becomes 0 once it is ready.
  nl_ctPendingPasses = -1;

  CSessionState &ses = *nl_psesState;
  nl_strSessionTitle = strSessionName;
  nl_bPausedLocally = FALSE;
  ses.sst_iLevel++;
  ses.sst_ulSpawnFlags = ulSpawnFlags;
  ses.sst_tmSyncCheckFrequency = ser_tmSyncCheckFrequency;
  ses.sst_iExtensiveSyncCheck = ser_iExtensiveSyncCheck;
  memcpy(nl_aubSessionProperties, pvSessionProperties, sizeof(nl_aubSessionProperties));
  nl_fnmLevel = fnmWorld;
  nl_fnmPendingLevel = CTString("");

  _pTimer->SetCurrentTick(0.0f);
  try {
    nl_wldGame.Load_t(fnmWorld);
    nl_wldGame.FilterEntitiesBySpawnFlags(ulSpawnFlags);
    _pShell->sh_pwoCurrentWorld = &nl_wldGame;
  } catch (char *) {
    // The level's name was set before loading, so it is taken back when the load fails.
    nl_fnmLevel = CTString("");
    _cmiComm.Server_Close();
    _cmiComm.Client_Close();
    throw;
  }

  SetProgressDescription(TRANS("starting server"));
  CallProgressHook_t(0.0f);
  try {
    nl_psrvServer->Start_t();
  } catch (char *) {
    nl_wldGame.DeletePredictors();
    nl_wldGame.Clear();
    throw;
  }
  // Set only once the server runs: StopGame stops the server on the strength of this flag.
  nl_bServing = TRUE;
  nl_iGameVersion = 10;
  CallProgressHook_t(1.0f);

  AddTimerHandler();

  SetProgressDescription(TRANS("starting session"));
  CallProgressHook_t(0.0f);
  try {
    ses.Start_t(-1);
  } catch (char *) {
    // Undone in reverse: the timer handler goes before the server and the world it could still
    // work on.
    RemoveTimerHandler();
    nl_psrvServer->Stop();
    nl_bServing = FALSE;
    nl_wldGame.DeletePredictors();
    nl_wldGame.Clear();
    throw;
  }
  CallProgressHook_t(1.0f);

  ses.sst_ctMaxPlayers = ctMaxPlayers;
  ses.sst_bWaitAllPlayers = bWaitAllPlayers;
  ses.sst_fRealTimeFactor = 1.0f;

  FinishLoading(nl_wldGame);
  nl_ctPendingPasses = 0;
  // Comes last, so the list takes in files loaded at any step above. The keeper puts the flag back
  // after this, on return.
  FinishCRCGather();
  CPrintF(Translate("ETRS  started.\n"));
}

// Found sessions are owned by the library's list; each one is freed with its node.
static void ForgetFoundSessions(CListHead &lhSessions)
{
  while (!lhSessions.IsEmpty()) {
    CListNode &ln = lhSessions.RemHead();
    // The node is a member inside the session, so stepping back by its offset gives the address
    // that has to be deleted.
    delete (CNetworkSession *)((UBYTE *)&ln - offsetof(CNetworkSession, ns_lnNode));
  }
}

// Drops the results of the last search before asking for new ones. The lock covers just the
// clearing and is released before the agent is triggered.
void CNetworkLibrary::EnumSessions(INDEX bInternet)
{
  {
    // the agent's probe threads may be appending
    std::lock_guard<std::mutex> lg(GameAgent_Lock());
    ForgetFoundSessions(nl_lhFoundSessions);
  }
  if (!IsNetworkEnabled()) {
    _cmiComm.PrepareForUse(TRUE, FALSE);
  }
  GameAgent_EnumTrigger(bInternet);
}

// Joins as a client: level name and session properties start out blank, because this side does not
// choose them, and no server is started. A failed start therefore has only the timer handler to
// take back here.
void CNetworkLibrary::JoinSession_t(const CNetworkSession &nsSession, INDEX ctLocalPlayers)
{
  _pSound->Mute();
  CPrintF(Translate("ETRSJoining session at: '%s'\n"), nsSession.ns_strAddress.str_String);
  nl_bPausedLocally = FALSE;

  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  nl_ctPendingPasses = -1;
  CGatherFlagKeeper gfk;
  InitCRCGather();

  nl_strSessionTitle = nsSession.ns_strSession;
  nl_strJoinAddress = nsSession.ns_strAddress;
  nl_fnmPendingLevel = CTString("");
  nl_fnmLevel = CTString("");
  memset(nl_aubSessionProperties, 0, sizeof(nl_aubSessionProperties));
  nl_bServing = FALSE;
  nl_iGameVersion = 10;

  AddTimerHandler();
  SetProgressDescription(TRANS("connecting"));
  CallProgressHook_t(0.0f);
  try {
    nl_psesState->Start_t(ctLocalPlayers);
    _pShell->sh_pwoCurrentWorld = &nl_wldGame;
  } catch (char *) {
    RemoveTimerHandler();
    throw;
  }

  FinishLoading(nl_wldGame);
  // One pass runs while the count is still -1; it is cleared only afterwards.
  MainLoop();
  nl_ctPendingPasses = 0;
  CPrintF("  joined\n");
}

// Hands out the first inactive local source and throws when none is left; StopGame sets up four.
// The pointer leads into nl_aplsLocal, so it must not be used after StopGame, which clears that
// array.
CPlayerSource *CNetworkLibrary::AddPlayer_t(CPlayerCharacter &pcCharacter)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  CPrintF(Translate("ETRSAdding player: '%s'\n"), pcCharacter.GetNameForPrinting().str_String);
  for (INDEX iSource = 0; iSource < nl_aplsLocal.Count(); iSource++) {
    CPlayerSource &pls = nl_aplsLocal[iSource];
    if (!pls.ps_bActive) {
      pls.Start_t(pcCharacter);
      CPrintF(Translate("ETRS  done.\n"));
      return &pls;
    }
  }
  ThrowF_t(TRANS("Cannot add more local clients"));
  return NULL;
}

// Takes down whatever runs, be it a served session, a joined one or a demo, and leaves the library
// ready for the next start. Recording and playback end first, then the timer handler, the session
// state, the server and at last the world they all used.
void CNetworkLibrary::StopGame(void)
{
  _pSound->Mute();
  _bPlayDemoActive = FALSE;
  CPrintF(Translate("ETRSstopping game.\n"));

  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  nl_ctPendingPasses = -1;

  StopDemoRec();
  if (nl_bPlaying) {
    nl_strmPlayback.Close();
    nl_bPlaying = FALSE;
    nl_bPlaybackDone = FALSE;
    nl_bPlaybackBroken = FALSE;
  }
  RemoveTimerHandler();

  nl_psesState->Stop();
  if (nl_bServing) {
    nl_psrvServer->Stop();
    nl_bServing = FALSE;
  }
  nl_iGameVersion = 10;
  nl_strSessionTitle = "";

  nl_wldGame.DeletePredictors();
  nl_wldGame.Clear();

  // The pointers go back to NULL with the memory, so a second stop or the next MakeDefaultState
  // does not free the same block twice.
  if (nl_pubStateImage != NULL) {
    FreeMemory(nl_pubStateImage);
    nl_pubStateImage = NULL;
    nl_slStateImageSize = 0;
    memset(nl_aubStateImageProperties, 0, sizeof(nl_aubStateImageProperties));
  }
  if (nl_pubFileList != NULL) {
    FreeMemory(nl_pubFileList);
    nl_pubFileList = NULL;
    nl_slFileListSize = 0;
  }

  // Emptied and made anew, so the next session finds four unused sources.
  nl_aplsLocal.Clear();
  nl_aplsLocal.New(4);

  _pShell->sh_pwoCurrentWorld = NULL;
  _pTimer->SetCurrentTick(0.0f);
}
