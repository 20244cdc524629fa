// Starting and leaving a session: the session state registers with the local server, or
// joins a remote one in four exchanges (connect, reply with the level, the packed state
// delta, the file CRC check), and tells the server when it leaves.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Compression.h>
#include <Engine/Network/Diff.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstring>

BOOL _bRunNetUpdates = FALSE;

// What a joining client announces; the server refuses other builds.
static const ULONG CONNECT_MAGIC = 0x56544147;  // "GATV"
static const INDEX BUILD_VERSION = 10000;
static const INDEX GAME_VERSION = 10;
// A wait sleeps this long between passes and counts it, so a fake clock runs it as well.
static const INDEX WAIT_STEP_MS = 50;

// The bookkeeping both a start and a stop put back to its beginning.
static void ResetRunningState(CSessionState &ses)
{
  ses.sst_bKeepingUp = TRUE;
  ses.sst_tmLastRealTick = -100.0f;
  ses.sst_bPredicting = FALSE;
  ses.sst_tmLastSimulatedTick = -2.0f;
  ses.sst_tmLastSyncCheck = 0.0f;
  ses.sst_bWantPause = FALSE;
  ses.sst_bPause = FALSE;
  ses.sst_bWaitingForServer = FALSE;
  ses.sst_bGameFinished = FALSE;
  ses.sst_strDisconnected = "";
  ses.sst_ctMaxPlayers = 1;
  ses.sst_fRealTimeFactor = 1.0f;
  ses.sst_bWaitAllPlayers = FALSE;
  ses.sst_apeEvents.PopAll();
  ses.sst_bMistimingTold = FALSE;
}

// The time-out setting in milliseconds; read at every pass, so it may change during a wait.
static FLOAT ConnectionTimeoutMs(void)
{
  return net_tmConnectionTimeout * 1000.0f;
}

void CSessionState::Start_t(INDEX ctLocalPlayers)
{
  ResetRunningState(*this);
  sst_nsGameStream.Clear();
  sst_iMissingSequence = -1;
  sst_tvMessageReceived = CTimerValue(SQUAD(0));
  _pNetwork->nl_strServerMod = "";
  sst_ulRandomSeed = 0x05A6D1A1;
  ForgetOldLevels();

  if (_pNetwork->nl_bServing) {
    try {
      _cmiComm.Client_Init_t(0UL);
      Start_AtServer_t();
    } catch (char *) {
      _cmiComm.Client_Close();
      throw;
    }
    return;
  }

  try {
    _cmiComm.Client_Init_t(_pNetwork->nl_strJoinAddress);
    Start_AtClient_t(ctLocalPlayers);
  } catch (char *) {
    // a server of another mod says which one in its refusal
    if (strncmp(sst_strDisconnected.str_String, "MOD:", 4) == 0) {
      const char *strMod = sst_strDisconnected.str_String + 4;
      _pNetwork->nl_strServerMod = strMod[0] == 0 ? " " : strMod;
    }
    // a join that failed half way frees its slot on the server at once, not after the
    // server's time-out: the closing sends what waits
    if (_cmiComm.cci_bClientInitialized && sst_strDisconnected == "") {
      CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
      _pNetwork->SendToServerReliable(nmLeaving);
    }
    _cmiComm.Client_Close();
    throw;
  }
}

void CSessionState::Start_AtServer_t(void)
{
  sst_sspParams.Update();
  CNetworkMessage nmConnect(MSG_REQ_CONNECTLOCALSESSIONSTATE);
  nmConnect << sst_sspParams;
  _pNetwork->SendToServerReliable(nmConnect);

  for (INDEX iElapsed = 0; FLOAT(iElapsed) < ConnectionTimeoutMs(); iElapsed += WAIT_STEP_MS) {
    // the local server answers in the network's timer pass
    _pNetwork->TimerLoop();
    if (!_cmiComm.Client_Update()) {
      break;
    }
    CNetworkMessage nmReply;
    if (_pNetwork->ReceiveFromServerReliable(nmReply)) {
      if ((nmReply.nm_pBuffer[0] & 0x3F) != MSG_REP_CONNECTLOCALSESSIONSTATE) {
        ThrowF_t(TRANS("Invalid message while waiting for server session registration"));
      }
      nmReply >> sst_tmLastProcessedTick >> sst_iLastProcessedSequence;
      sst_tmLerpBase = -1.0f;
      sst_tmLerpBase2 = -1.0f;
      return;
    }
    _pTimer->Sleep(WAIT_STEP_MS);
  }
  ThrowF_t(TRANS("Timeout while waiting for server session registration"));
}

// Reads the file list a server sent and combines the CRCs of those files on this machine.
static ULONG CRCOfServerFileList_t(CTStream &strmList)
{
  return CRCT_MakeCRCForFiles_t(strmList);
}

// A server that changes levels again and again while a client joins is not followed for ever.
static const INDEX MAX_LEVELS_WHILE_JOINING = 4;

// The file that keeps the default state on request, to compare it with the server's.
static CTString DefaultStateFile(void)
{
  return CTString(CTFileName::convertFromWin32("Temp\\DefaultState.bin"));
}

// The state of the session from the level a connection reply names: its default state made
// here (into the file, when one is given), and the difference from it that the server sends. A
// server that changed levels since the reply names the level it runs now instead, and the
// client makes the default state of that one.
static void ReceiveState_t(CSessionState &ses, CTStream &strmReply, INDEX ctChanges, CTFileStream *pstrmFile)
{
  CTFileName fnmWorld;
  ULONG ulSpawnFlags = 0;
  UBYTE aubProperties[2048];
  strmReply >> ses.sst_strServerMOTD;
  strmReply >> fnmWorld;
  strmReply >> ulSpawnFlags;
  strmReply.Read_t(aubProperties, sizeof(aubProperties));

  CTMemoryStream strmDefaultMemory;
  CTStream *pstrmDefault = &strmDefaultMemory;
  if (pstrmFile != NULL) {
    if (ctChanges > 0) {
      pstrmFile->Create_t(DefaultStateFile());
    }
    pstrmDefault = pstrmFile;
  }
  NET_MakeDefaultState_t(fnmWorld, ulSpawnFlags, aubProperties, *pstrmDefault);
  pstrmDefault->SetPos_t(0);

  CNetworkMessage nmHeartbeat(MSG_INF_HEARTBEAT);
  _pNetwork->SendToServer(nmHeartbeat);
  CPrintF(TranslateConst("Sending statedelta request\n", 0));
  CNetworkMessage nmRequestDelta(MSG_REQ_STATEDELTA);
  _pNetwork->SendToServerReliable(nmRequestDelta);

  CTMemoryStream strmAnswer;
  if (ses.WaitStream_t(strmAnswer, "data", MSG_REP_STATEDELTA, MSG_REP_CONNECTREMOTESESSIONSTATE) != MSG_REP_STATEDELTA) {
    if (ctChanges + 1 >= MAX_LEVELS_WHILE_JOINING) {
      ThrowF_t(TRANS("The server changed levels %d times while joining"), ctChanges + 1);
    }
    CPrintF(TranslateConst("The server changed levels while joining\n", 0));
    ReceiveState_t(ses, strmAnswer, ctChanges + 1, pstrmFile);
    return;
  }
  CTMemoryStream strmUnpacked;
  CzlibCompressor comp;
  comp.UnpackStream_t(strmAnswer, strmUnpacked);
  CTMemoryStream strmState;
  DIFF_Undiff_t(pstrmDefault, &strmUnpacked, &strmState);
  strmState.SetPos_t(0);
  ses.Read_t(&strmState);
}

void CSessionState::Start_AtClient_t(INDEX ctLocalPlayers)
{
  CNetworkMessage nmHeartbeat(MSG_INF_HEARTBEAT);
  _pNetwork->SendToServer(nmHeartbeat);

  sst_sspParams.Update();
  CNetworkMessage nmConnect(MSG_REQ_CONNECTREMOTESESSIONSTATE);
  nmConnect << CONNECT_MAGIC << BUILD_VERSION << GAME_VERSION;
  nmConnect << _strModName;
  nmConnect << (net_strConnectPassword != "" ? net_strConnectPassword : net_strVIPPassword);
  nmConnect << ctLocalPlayers;
  nmConnect << sst_sspParams;
  _pNetwork->SendToServerReliable(nmConnect);

  // the default state goes to memory, or on request to a file made anew before the wait
  CTFileStream strmDefaultFile;
  const BOOL bDefaultFile = net_bDumpConnectionInfo;
  if (bDefaultFile) {
    strmDefaultFile.Create_t(DefaultStateFile());
  }
  CTMemoryStream strmReply;
  WaitStream_t(strmReply, "reply", MSG_REP_CONNECTREMOTESESSIONSTATE);
  ReceiveState_t(*this, strmReply, 0, bDefaultFile ? &strmDefaultFile : NULL);
  sst_tmLerpBase = -1.0f;
  sst_tmLerpBase2 = -1.0f;

  _pNetwork->SendToServer(nmHeartbeat);
  CPrintF(TranslateConst("Sending CRC request\n", 0));
  CNetworkMessage nmRequestList(MSG_REQ_FILELIST);
  _pNetwork->SendToServerReliable(nmRequestList);

  CTMemoryStream strmList;
  WaitStream_t(strmList, "CRC", MSG_REP_FILELIST);
  const ULONG ulCRC = CRCOfServerFileList_t(strmList);
  CNetworkMessage nmCRC(MSG_INF_FILECRC);
  nmCRC << ulCRC << sst_iLastProcessedSequence;
  _pNetwork->SendToServerReliable(nmCRC);

  _pNetwork->SendToServer(nmHeartbeat);
}

INDEX CSessionState::WaitStream_t(CTMemoryStream &strmMessage, const CTString &strName, INDEX iMsgType, INDEX iOtherType)
{
  SetProgressDescription(CTString(TRANS("waiting for ")) + strName);
  CallProgressHook_t(0.0f);
  _bRunNetUpdates = TRUE;

  SLONG slLastReceived = 0;
  for (INDEX iElapsed = 0; FLOAT(iElapsed) < ConnectionTimeoutMs();) {
    // the server may have been given up in a pass of the progress hook, which goes on
    if (!_cmiComm.Client_Update() || !_cmiComm.Client_IsConnected()) {
      break;
    }

    // only time without new bytes counts toward the time-out
    SLONG slExpected = 0;
    SLONG slReceived = 0;
    _cmiComm.Client_PeekSize_Reliable(slExpected, slReceived);
    if (slExpected != 0) {
      if (slReceived != slLastReceived) {
        slLastReceived = slReceived;
        iElapsed = 0;
      }
      SetProgressDescription(CTString(TRANS("receiving ")) + strName + "  ");
      CallProgressHook_t(FLOAT(slReceived) / FLOAT(slExpected));
    } else {
      CallProgressHook_t(FLOAT(iElapsed) / ConnectionTimeoutMs());
    }

    if (_pNetwork->ReceiveFromServerReliable(strmMessage)) {
      strmMessage.SetPos_t(0);
      INDEX iType = -1;
      strmMessage >> iType;
      if (iType == iMsgType || (iOtherType >= 0 && iType == iOtherType)) {
        CallProgressHook_t(1.0f);
        _bRunNetUpdates = TRUE;
        return iType;
      }
      if (iType == MSG_INF_DISCONNECTED) {
        CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
        _pNetwork->SendToServerReliable(nmLeaving);
        CTString strReason;
        strmMessage >> strReason;
        sst_strDisconnected = strReason;
        _bRunNetUpdates = FALSE;
        ThrowF_t(TRANS("Disconnected: %s\n"), (const char *)RemoteText(strReason));
      }
      _bRunNetUpdates = FALSE;
      ThrowF_t(TRANS("Invalid stream while waiting for %s"), strName.str_String);
    }

    _pTimer->Sleep(WAIT_STEP_MS);
    iElapsed += WAIT_STEP_MS;
  }
  _bRunNetUpdates = FALSE;
  ThrowF_t(TRANS("Timeout while waiting for %s"), strName.str_String);
}

void CSessionState::Stop(void)
{
  ResetRunningState(*this);

  _pTimer->DisableLerp();
  if (_cmiComm.cci_bClientInitialized) {
    CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
    _pNetwork->SendToServerReliable(nmLeaving);
  }
  _cmiComm.Client_Close();
  ForgetOldLevels();
  sst_aptTargets.Clear();
  sst_aptTargets.New(16);
}
