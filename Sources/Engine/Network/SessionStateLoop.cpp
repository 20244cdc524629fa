// Game stream processing: what the server sends during a game. Blocks of the game stream are
// processed strictly in sequence order on every machine; a gap freezes the game here until the
// missing block comes, asked for again with a doubling time-out. Processed blocks go into a
// demo being recorded, and a played demo feeds its blocks in step with the demo clock.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Physics/Movable.h>

#include <cmath>
#include <cstring>

// The server's unreliable messages of the game.
static void HandleUnreliable(CSessionState &ses, CNetworkMessage &nm)
{
  switch (nm.nm_pBuffer[0] & 0x3F) {
  case MSG_INF_HEARTBEAT:
    ses.sst_tvMessageReceived = _pTimer->GetHighPrecisionTimer();
    _pNetwork->AddNetGraphValue(NGET_NONACTION, 0.5f);
    break;
  case MSG_INF_LATENCIES:
    for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
      UBYTE ubPresent = 0;
      nm.ReadBits(&ubPresent, 1);
      if (!ubPresent) {
        continue;
      }
      // the ping is read whether this machine knows the player or not, so that the later
      // players' values stay in place
      UWORD uwPing = 0;
      nm.ReadBits(&uwPing, 10);
      CPlayerTarget &pt = ses.sst_aptTargets[iPlayer];
      if (pt.pt_bActive && pt.pt_penPlayerEntity != NULL) {
        pt.pt_penPlayerEntity->en_tmPing = uwPing / 1000.0f;
      }
    }
    break;
  case MSG_GAMESTREAMBLOCKS: {
    ses.sst_tvMessageReceived = _pTimer->GetHighPrecisionTimer();
    ses.sst_bWaitingForServer = FALSE;
    CNetworkMessage nmBlocks(MSG_GAMESTREAMBLOCKS);
    nm.UnpackDefault(nmBlocks);
    while (!nmBlocks.EndOfMessage()) {
      ses.sst_nsGameStream.ReadBlock(nmBlocks);
    }
    break;
  }
  case MSG_INF_CHATLINE: {
    ULONG ulFrom = 0;
    CTString strFrom, strMessage;
    nm >> ulFrom;
    if (ulFrom == 0) {
      nm >> strFrom;
    }
    nm >> strMessage;
    ses.PrintChatMessage(ulFrom, strFrom, strMessage);
    break;
  }
  default:
    CPrintF(TRANS("Session state: Unexpected message during game: %s(%d)\n"),
            ErrorDescription(&MessageTypes, nm.nm_pBuffer[0] & 0x3F), nm.nm_pBuffer[0] & 0x3F);
    break;
  }
}

// The server's reliable messages of the game.
static void HandleReliable(CSessionState &ses, CNetworkMessage &nm)
{
  switch (nm.nm_pBuffer[0] & 0x3F) {
  case MSG_REP_REMOTEADMIN: {
    CTString strLine;
    nm >> strLine;
    // the line's own line end is printed as one, before the line end that follows it
    const INDEX ctChars = (INDEX)strlen(strLine.str_String);
    const BOOL bLineEnd = ctChars > 0 && strLine.str_String[ctChars - 1] == '\n';
    if (bLineEnd) {
      strLine.TrimRight(ctChars - 1);
    }
    CPrintF("|%s%s\n", (const char *)RemoteText(strLine), bLineEnd ? "\n" : "");
    break;
  }
  case MSG_INF_DISCONNECTED: {
    CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
    _pNetwork->SendToServerReliable(nmLeaving);
    CTString strReason;
    nm >> strReason;
    ses.sst_strDisconnected = strReason;
    CPrintF(TRANS("Disconnected: %s\n"), (const char *)RemoteText(strReason));
    _cmiComm.Client_Close();
    break;
  }
  default:
    CPrintF(TRANS("Session state: Unexpected reliable message during game: %s(%d)\n"),
            ErrorDescription(&MessageTypes, nm.nm_pBuffer[0] & 0x3F), nm.nm_pBuffer[0] & 0x3F);
    break;
  }
}

// The synchronised state into "temp\syncdump.txt", for comparing machines by hand.
static void DumpSync(CSessionState &ses)
{
  try {
    CTFileName fnmDump = CTString(CTFileName::convertFromWin32("temp\\syncdump.txt"));
    CTFileStream strm;
    strm.Create_t(fnmDump);
    ses.DumpSyncToFile_t(strm, ses.sst_iExtensiveSyncCheck);
    CPrintF(TRANS("Sync data dumped to '%s'\n"), (const char *)fnmDump);
  } catch (char *strError) {
    CPrintF(TRANS("Cannot dump sync data: %s\n"), strError);
  }
}

void CSessionState::SessionStateLoop(void)
{
  while (sst_strDisconnected == "") {
    if (!_cmiComm.Client_IsConnected()) {
      sst_strDisconnected = TRANS("Link or server is down");
    }
    BOOL bSomethingHandled = FALSE;
    CNetworkMessage nmUnreliable;
    if (_pNetwork->ReceiveFromServer(nmUnreliable)) {
      HandleUnreliable(*this, nmUnreliable);
      bSomethingHandled = TRUE;
    }
    CNetworkMessage nmReliable;
    if (_pNetwork->ReceiveFromServerReliable(nmReliable)) {
      HandleReliable(*this, nmReliable);
      bSomethingHandled = TRUE;
    }
    if (!bSomethingHandled) {
      break;
    }
  }

  // the server's silence; a server waits for nobody, and a client waiting for the server
  // after a level change expects it
  if (_pNetwork->IsNetworkEnabled() && !_pNetwork->nl_bServing && !sst_bWaitingForServer
   && sst_tvMessageReceived.tv_llValue > 0) {
    const CTimerValue tvSilence = _pTimer->GetHighPrecisionTimer() - sst_tvMessageReceived;
    if (tvSilence.GetSeconds() > net_tmDisconnectTimeout && sst_strDisconnected == "") {
      sst_strDisconnected = TRANS("Connection timeout");
      CPrintF(TRANS("Disconnected: %s\n"), (const char *)sst_strDisconnected);
    }
  }

  // the wish is sent every frame until a pause block grants it
  if (sst_bPause != sst_bWantPause) {
    CNetworkMessage nmPause(MSG_REQ_SETPAUSE);
    nmPause << SLONG(sst_bWantPause);
    _pNetwork->SendToServer(nmPause);
  }

  if (cli_bDumpSync) {
    cli_bDumpSync = 0;
    DumpSync(*this);
  }

  if (!sst_sspParams.IsUpToDate()) {
    sst_sspParams.Update();
    CNetworkMessage nmParams(MSG_INF_CLIENTLIMITS);
    nmParams << sst_sspParams;
    _pNetwork->SendToServerReliable(nmParams);
  }
}

void CSessionState::PrintChatMessage(ULONG ulSenderMask, const CTString &strSender, const CTString &strMessage)
{
  // the names come from the players' machines: the console shows them in their decoration,
  // cleaned inside as any text of another machine
  CTString strFrom, strFromShown;
  if (ulSenderMask == 0) {
    strFrom = strSender;
    strFromShown = RemoteText(strSender);
  } else {
    for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
      CPlayerTarget &pt = sst_aptTargets[iPlayer];
      if (pt.pt_bActive && pt.pt_penPlayerEntity != NULL && (ulSenderMask & (1UL << iPlayer))) {
        if (strFrom != "") {
          strFrom += ", ";
          strFromShown += ", ";
        }
        strFrom += pt.pt_penPlayerEntity->GetPlayerName();
        strFromShown += pt.pt_penPlayerEntity->en_pcCharacter.GetNameForConsole();
      }
    }
  }
  cmd_strChatSender = strFrom;
  cmd_strChatMessage = strMessage;
  if (cmd_cmdOnChat != "") {
    _pShell->Execute(cmd_cmdOnChat);
  }
  if (cmd_strChatSender != "" && cmd_strChatMessage != "") {
    // a sender the hook rewrote is shown as it made it, cleaned as a whole
    const CTString strShown = strcmp(cmd_strChatSender, strFrom) == 0 ? strFromShown : RemoteText(cmd_strChatSender);
    CPrintF("%s: ^o^cFFFFFF%s^r\n", (const char *)strShown, (const char *)RemoteText(cmd_strChatMessage));
  }
  net_ctChatMessages++;
}

BOOL CSessionState::IsDisconnected(void)
{
  return sst_strDisconnected != "";
}

// The next block of a played demo into the game stream. FALSE: nothing more this frame.
static BOOL ReadDemoBlock(CSessionState &ses, CNetworkLibrary &nl)
{
  try {
    if (nl.nl_strmPlayback.PeekID_t() == CChunkID("DTCK")) {
      nl.nl_strmPlayback.ExpectID_t("DTCK");
      CNetworkStreamBlock nsb;
      nsb.Read_t(nl.nl_strmPlayback);
      // a demo holds the blocks its recording processed, each the one after the last: any other
      // would never be processed, and the rest of the demo would wait for the missing one
      if (nsb.nsb_iSeq != ses.sst_iLastProcessedSequence + 1) {
        ThrowF_t(TRANS("Block %d out of sequence, %d expected"), nsb.nsb_iSeq, ses.sst_iLastProcessedSequence + 1);
      }
      ses.sst_nsGameStream.AddBlock(nsb);
      nl.nl_bPlaybackDone = FALSE;
      return TRUE;
    }
    nl.nl_strmPlayback.ExpectID_t("DEND");
    nl.nl_bPlaybackDone = TRUE;
  } catch (char *strError) {
    // a demo cut short ends where it breaks, rather than failing again at every pass
    CPrintF(TRANS("Error while playing demo: %s"), strError);
    nl.nl_bPlaybackDone = TRUE;
    nl.nl_bPlaybackBroken = TRUE;
  }
  return FALSE;
}

// Asks the server again for a gap in the stream, as long as the gap stays, each time after
// twice the wait before: the sequences from the missing one up to the one before the oldest
// block held after it.
static void RequestResend(CSessionState &ses, INDEX iWanted)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (ses.sst_iLastProcessedSequence >= ses.sst_iMissingSequence) {
    ses.sst_iMissingSequence = iWanted;
    ses.sst_tvResendTime = tvNow;
    ses.sst_tmResendTimeout = 0.1f;
  }
  const SQUAD llTimeout = SQUAD(ses.sst_tmResendTimeout * _pTimer->tm_llCounterFrequency);
  if (!(ses.sst_tvResendTime + CTimerValue(llTimeout) < tvNow)) {
    return;
  }
  _pNetwork->AddNetGraphValue(NGET_MISSING, 1.0f);
  INDEX ctMissing = ses.sst_nsGameStream.GetOldestSequenceAfter(iWanted) - iWanted;
  if (ctMissing < 1) {
    ctMissing = 1;
  }
  CNetworkMessage nmResend(MSG_REQUESTGAMESTREAMRESEND);
  nmResend << SLONG(iWanted) << SLONG(ctMissing);
  _pNetwork->SendToServer(nmResend);
  if (net_bReportMiscErrors) {
    CPrintF(TRANS("Session State: Missing sequences %d-%d(%d) timeout %g\n"),
            iWanted, iWanted + ctMissing - 1, ctMissing, ses.sst_tmResendTimeout);
  }
  ses.sst_tvResendTime = tvNow;
  ses.sst_tmResendTimeout *= 2.0f;
}

void CSessionState::ProcessGameStream(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CNetworkLibrary &nl = *_pNetwork;
  if (nl.nl_bPlaying) {
    if (sst_tmDemoTicks < 0.0f) {
      sst_tmDemoTicks = nl.nl_tmDemoClock;
    }
    if (nl.nl_bPlaybackDone) {
      return;
    }
  }

  for (;;) {
    if (nl.nl_bPlaying) {
      if (sst_tmDemoTicks >= nl.nl_tmDemoClock || !ReadDemoBlock(*this, nl)) {
        return;
      }
    }

    const INDEX iWanted = sst_iLastProcessedSequence + 1;
    CNetworkStreamBlock *pnsb = NULL;
    const INDEX iResult = sst_nsGameStream.GetBlockBySequence(iWanted, pnsb);
    if (iResult == 2) {
      RequestResend(*this, iWanted);
      return;
    }
    if (iResult != 1) {
      return;
    }

    if (nl.nl_bRecording) {
      try {
        nl.nl_strmRecording.WriteID_t("DTCK");
        pnsb->Write_t(nl.nl_strmRecording);
      } catch (char *strError) {
        CPrintF(TRANS("Error while recording demo: %s"), strError);
        nl.StopDemoRec();
      }
    }
    sst_iLastProcessedSequence = iWanted;
    const BOOL bAllActions = (pnsb->nm_iType & 0x3F) == MSG_SEQ_ALLACTIONS;
    ProcessGameStreamBlock(*pnsb);
    pnsb->RemoveFromStream();
    delete pnsb;
    sst_nsGameStream.RemoveOlderBlocksBySequence(sst_iLastProcessedSequence - 2);
    if (bAllActions && nl.nl_bPlaying) {
      sst_tmDemoTicks += CTimer::TickQuantum;
    }
    // the level changes at the start of the next pass: right after this tick on every
    // machine, however many ticks each has waiting (the new level's own warm-up runs on)
    if (_lphCurrent == 2 && !_bTempNetwork) {
      return;
    }
  }
}

// The player slot a block names, or NULL (and a line) for a number outside the 16 slots.
static CPlayerTarget *TargetOfBlock(CSessionState &ses, CNetworkMessage &nm)
{
  INDEX iPlayer = -1;
  nm >> iPlayer;
  if (iPlayer < 0 || iPlayer >= ses.sst_aptTargets.Count()) {
    CPrintF(TRANS("Session state: Invalid player index %d in the game stream\n"), iPlayer);
    return NULL;
  }
  return &ses.sst_aptTargets[iPlayer];
}

// A player joins: its entity from an earlier visit, or a new one of the game's player class.
static void AddPlayer(CPlayerTarget &pt, const CPlayerCharacter &pc)
{
  pt.Activate();
  CWorld &wo = _pNetwork->nl_wldGame;
  CPlayerEntity *penPlayer = (CPlayerEntity *)wo.FindEntityWithCharacter(pc);
  if (penPlayer != NULL) {
    // the entity moves to this slot: a slot it leaves behind would point at it after it is
    // destroyed, when this slot's player leaves
    CStaticArray<CPlayerTarget> &apt = _pNetwork->nl_psesState->sst_aptTargets;
    for (INDEX i = 0; i < apt.Count(); i++) {
      if (&apt[i] != &pt && apt[i].pt_penPlayerEntity == penPlayer) {
        apt[i].AttachEntity(NULL);
      }
    }
    pt.AttachEntity(penPlayer);
    penPlayer->CharacterChanged(pc);
    if (!_pNetwork->IsPlayerLocal(penPlayer)) {
      CPrintF(TRANS("%s rejoined\n"), (const char *)penPlayer->en_pcCharacter.GetNameForConsole());
    }
    return;
  }
  try {
    const CTFileName fnmPlayer = CTString(CTFileName::convertFromWin32("Classes\\Player.ecl"));
    penPlayer = (CPlayerEntity *)wo.CreateEntity_t(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), fnmPlayer);
  } catch (char *strError) {
    FatalError(TRANS("Cannot load Player class:\n%s"), strError);
  }
  pt.AttachEntity(penPlayer);
  penPlayer->en_pcCharacter = pc;
  penPlayer->Initialize(_eVoidEvent);
  if (!_pNetwork->IsPlayerLocal(penPlayer)) {
    CPrintF(TRANS("%s joined\n"), (const char *)penPlayer->en_pcCharacter.GetNameForConsole());
  }
}

// The player of a block's slot, or NULL when the slot holds none.
static CPlayerEntity *PlayerOfTarget(CPlayerTarget *ppt)
{
  return ppt != NULL && ppt->pt_bActive ? ppt->pt_penPlayerEntity : NULL;
}

void CSessionState::ProcessGameStreamBlock(CNetworkMessage &nmMessage)
{
  _pTimer->SetCurrentTick(sst_tmLastProcessedTick);
  // the type byte as read; an empty block has type 0 and no byte to read
  const UBYTE ubType = nmMessage.nm_iType & 0x3F;
  // every block acts on the real entities: a predictor would be found in place of a rejoining
  // player, and a leaving player's entity would go while its predictor still names it
  if (ubType == MSG_SEQ_ALLACTIONS || ubType == MSG_SEQ_ADDPLAYER || ubType == MSG_SEQ_REMPLAYER
   || ubType == MSG_SEQ_SETPAUSE || ubType == MSG_SEQ_NEWCHARACTER) {
    _pNetwork->nl_wldGame.DeletePredictors();
  }
  switch (ubType) {
  case MSG_SEQ_ALLACTIONS: {
    FLOAT tmPacket = 0.0f;
    nmMessage >> tmPacket;
    // told once a session: far into a long game the float time steps unevenly at every tick
    if (fabsf(tmPacket - sst_tmLastProcessedTick - CTimer::TickQuantum) >= CTimer::TickQuantum / 10.0f
     && !sst_bMistimingTold) {
      sst_bMistimingTold = TRUE;
      CPrintF(TRANS("Session state: Mistimed MSG_ALLACTIONS: Last received tick %g, this tick %g\n"),
              sst_tmLastProcessedTick, tmPacket);
    }
    sst_tmLastProcessedTick = tmPacket;
    sst_bWaitAllPlayers = FALSE;
    ProcessGameTick(nmMessage, tmPacket);
    break;
  }
  case MSG_SEQ_ADDPLAYER: {
    _pNetwork->AddNetGraphValue(NGET_NONACTION, 1.0f);
    CPlayerTarget *ppt = TargetOfBlock(*this, nmMessage);
    CPlayerCharacter pc;
    nmMessage >> pc;
    if (ppt != NULL) {
      AddPlayer(*ppt, pc);
    }
    break;
  }
  case MSG_SEQ_REMPLAYER: {
    _pNetwork->AddNetGraphValue(NGET_NONACTION, 1.0f);
    CPlayerTarget *ppt = TargetOfBlock(*this, nmMessage);
    CPlayerEntity *penPlayer = PlayerOfTarget(ppt);
    if (penPlayer != NULL) {
      CPrintF(TRANS("%s left\n"), (const char *)penPlayer->en_pcCharacter.GetNameForConsole());
      penPlayer->Disconnect();
    }
    if (ppt != NULL) {
      ppt->Deactivate();
    }
    CEntity::HandleSentEvents();
    break;
  }
  case MSG_SEQ_NEWCHARACTER: {
    _pNetwork->AddNetGraphValue(NGET_NONACTION, 1.0f);
    CPlayerTarget *ppt = TargetOfBlock(*this, nmMessage);
    CPlayerCharacter pc;
    nmMessage >> pc;
    CPlayerEntity *penPlayer = PlayerOfTarget(ppt);
    if (penPlayer != NULL) {
      penPlayer->CharacterChanged(pc);
    }
    CEntity::HandleSentEvents();
    break;
  }
  case MSG_SEQ_SETPAUSE: {
    _pNetwork->AddNetGraphValue(NGET_NONACTION, 1.0f);
    const BOOL bPauseBefore = sst_bPause;
    SLONG slPause = 0;
    CTString strPauser;
    nmMessage >> slPause >> strPauser;
    sst_bPause = slPause;
    if (strPauser != TRANS("Local machine") && (sst_bPause != 0) != (bPauseBefore != 0)) {
      if (sst_bPause) {
        CPrintF(TRANS("Paused by '%s'\n"), (const char *)RemoteText(strPauser));
      } else {
        CPrintF(TRANS("Unpaused by '%s'\n"), (const char *)RemoteText(strPauser));
      }
    }
    sst_bWantPause = sst_bPause;
    break;
  }
  default:
    break;
  }
}
