// What the clients' messages ask of the server. Nothing here changes the session: registrations,
// pauses and new characters become game-stream blocks that every machine processes in order.
// Client texts are outside input: they reach the console only as "%s" arguments.

#include <Engine/Network/Server.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/Functions.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/ServerDefences.h>

#include <cstring>

// Reliable packets of a client waiting to make a message: its messages take two at most.
static const ULONG MAX_RELIABLE_PACKETS_WAITING = 32;

// A character travels in a game-stream block (type, slot, character) that has to fit one
// game-stream message of one packet, packed, whatever the compressor: a longer one would hold
// up the stream of every client.
static BOOL CharacterFitsTheStream(const CPlayerCharacter &pc)
{
  const SQUAD sqBlock = 1 + SQUAD(sizeof(INDEX)) + SQUAD(strlen(pc.pc_strName)) + 1 + SQUAD(strlen(pc.pc_strTeam)) + 1
                      + SQUAD(sizeof(pc.pc_aubGUID)) + SQUAD(sizeof(pc.pc_aubAppearance));
  // the message's type, then the entry: sequence, size, block
  const SQUAD sqEntry = 2 * SQUAD(sizeof(INDEX)) + sqBlock;
  return 1 + sqEntry + SERVER_MAX_PACKING_GROWTH <= MAX_PACKET_SIZE;
}

// The name masks decide the name as the consoles show it: markup would pass a mask by letters
// nobody sees ("B^oad" shows as "Bad"), and so would a line break the consoles leave out ("Eve"
// and a line break shows as "Eve"). The shown name is the printing form without its decoration.
static BOOL IsNameBanned(const CPlayerCharacter &pc)
{
  const BOOL bMatches = MatchesBanMask(RemoveSpecialCodes(pc.GetNameForConsole()), ser_strNameMask);
  return bMatches != (ser_bInverseBanning != 0);
}

// Name, team and appearance alike: a change to this is no change.
static BOOL SameCharacter(const CPlayerCharacter &pc0, const CPlayerCharacter &pc1)
{
  return pc0 == pc1 && strcmp(pc0.pc_strName, pc1.pc_strName) == 0 && strcmp(pc0.pc_strTeam, pc1.pc_strTeam) == 0
      && memcmp(pc0.pc_aubAppearance, pc1.pc_aubAppearance, sizeof(pc0.pc_aubAppearance)) == 0;
}

void CServer::HandleAll(void)
{
  // requests that wait for a place are served before anything that came since, new session
  // requests before what the connections in the slots say
  ServeWaitingRequests();
  ReadSessionRequests();
  for (INDEX iClient = 0; iClient < SERVER_CLIENTS; iClient++) {
    HandleAllForAClient(iClient);
  }
}

void CServer::HandleAllForAClient(INDEX iClient)
{
  if (!_cmiComm.Server_IsClientUsed(iClient)) {
    return;
  }
  CheckClient(iClient);
  // a slot the checks freed is gone already, and has told so
  if (!_cmiComm.Server_IsClientUsed(iClient)) {
    return;
  }
  DropClientIfGone(iClient);
  if (!_cmiComm.Server_IsClientUsed(iClient)) {
    return;
  }
  // a registration that waited for its address goes before what the client sent since
  AddWaitingPlayer(iClient);

  // everything waiting is handled in this pass, so that a client's orders and actions are taken
  // in the pass they arrive in
  CNetworkMessage nmReceived;
  while (_pNetwork->ReceiveFromClientReliable(iClient, nmReceived)) {
    Handle(iClient, nmReceived);
  }
  // a client's reliable messages fit a message and come one at a time: one that cannot fit, or
  // more packets waiting than any message has, would block every later message, and each
  // packet received would be sought among them. They go unread, and the client is ordered out.
  CClientInterface &ci = cm_aciClients[iClient];
  if (iClient != 0 && (ci.GetExpectedReliableSize() > CNetworkMessage::MAX_NETWORKMESSAGE_SIZE
                    || ci.ci_pbReliableInputBuffer.pb_ulNumOfPackets > MAX_RELIABLE_PACKETS_WAITING)) {
    ci.DropReliableInput();
    if (srv_aSockets[iClient].sso_iLeaveState == 0) {
      SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
    }
  }
  DropClientIfGone(iClient);
  if (!_cmiComm.Server_IsClientUsed(iClient)) {
    return;
  }
  while (_pNetwork->ReceiveFromClient(iClient, nmReceived)) {
    Handle(iClient, nmReceived);
  }
}

void CServer::SendFileList(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.sso_bListDue = JoinAnswerWaits(iClient);
  if (sso.sso_bListDue) {
    return;
  }
  TellOfClient(iClient, "%s", TranslateConst("Sending CRC response\n", 0));
  CTMemoryStream strm;
  strm << INDEX(MSG_REP_FILELIST);
  if (_pNetwork->nl_slFileListSize > 0) {
    strm.Write_t(_pNetwork->nl_pubFileList, _pNetwork->nl_slFileListSize);
  }
  const SLONG slSize = strm.GetStreamSize();
  _pNetwork->SendToClientReliable(iClient, strm);
  AnswerSent(iClient, CR_FILELIST);
  JoinAnswerSent(iClient, slSize);
  sso.sso_ulListCRC = _pNetwork->nl_ulFilesCRC;
  TellOfClient(iClient, TranslateConst("Server: Sent CRC challenge to '%s' (%dk)\n", 0),
               (const char *)_cmiComm.Server_GetClientName(iClient), slSize / 1024);
}

// What a connection sends before it is admitted to the session: its request to connect, the
// word that keeps it alive, and its leaving; a registration is taken, to be refused as the
// violation it is.
static BOOL ComesBeforeAdmission(INDEX iType)
{
  return iType == MSG_REQ_CONNECTLOCALSESSIONSTATE || iType == MSG_REQ_CONNECTREMOTESESSIONSTATE
      || iType == MSG_INF_HEARTBEAT || iType == MSG_INF_CLIENTLEAVES || iType == MSG_REQ_CONNECTPLAYER;
}

void CServer::Handle(INDEX iClient, CNetworkMessage &nm)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  // a client that was not admitted (refused, banned, or never asking) stays until it goes or is
  // ordered out again: meanwhile everything only an admitted client sends (the file check, the
  // state and the file list, pauses, actions, synchronisation checks, resends, limits, chat and
  // administration) is ignored, answers nothing, prints nothing, and does not count as heard
  const BOOL bAdmitted = iClient == 0 || sso.sso_bInUse;
  if (!bAdmitted && !ComesBeforeAdmission(nm.nm_iType & 0x3F)) {
    return;
  }
  sso.sso_tvLastHeard = _pTimer->GetHighPrecisionTimer();
  sso.sso_tvQuietSince = sso.sso_tvLastHeard;

  // a message read past its end is told once, and not for each read
  INDEX ctOverReadings = 0;
  INDEX *pctOuter = _pctQuietOverReadings;
  _pctQuietOverReadings = &ctOverReadings;
  BOOL bWrongClient = FALSE;
  switch (nm.nm_iType & 0x3F) {
  case MSG_REQ_CONNECTLOCALSESSIONSTATE:
    // only this machine's own session skips the checks of a connection and the player limit
    if (_cmiComm.Server_IsClientLocal(iClient)) {
      ConnectLocalSessionState(iClient, nm);
    }
    break;
  // a connection's session request is read before it has a slot (ReadSessionRequests): one that
  // comes again through its slot asks nothing new
  case MSG_REQ_CONNECTREMOTESESSIONSTATE: break;
  case MSG_REQ_STATEDELTA:
    // only a client that was admitted learns the session's state, once for each level it was told
    // of: an honest client asks once and waits for it, and one asking again would keep an answer
    // of ours on its way for as long as it liked, and its join's time uncounted
    if (iClient != 0 && sso.sso_bInUse && sso.sso_iStateAskedFor == sso.sso_iLevelOffered) {
      OrderOutOfItsPlace(iClient, TranslateConst("Protocol violation", 0));
    } else if (MayAnswer(iClient, CR_STATEDELTA) && sso.sso_bInUse) {
      sso.sso_iStateAskedFor = sso.sso_iLevelOffered;
      AnswerStateRequest(iClient);
    }
    break;
  case MSG_REQ_FILELIST:
    // the file list likewise, once a join
    if (iClient != 0 && sso.sso_bInUse && sso.sso_bListAsked) {
      OrderOutOfItsPlace(iClient, TranslateConst("Protocol violation", 0));
    } else if (MayAnswer(iClient, CR_FILELIST)) {
      sso.sso_bListAsked = sso.sso_bInUse;
      SendFileList(iClient);
    }
    break;
  case MSG_INF_FILECRC: HandleFileCRC(iClient, nm); break;
  case MSG_REQ_CONNECTPLAYER: HandleConnectPlayer(iClient, nm); break;
  case MSG_REQ_SETPAUSE:
    if (bAdmitted) {
      HandlePause(iClient, nm);
    }
    break;
  case MSG_REQ_NEWCHARACTER: HandleNewCharacter(iClient, nm); break;
  case MSG_ACTION: bWrongClient = !HandleActions(iClient, nm); break;
  case MSG_INF_SYNCSTATE: HandleSyncCheck(iClient, nm); break;
  case MSG_REQUESTGAMESTREAMRESEND: {
    INDEX iSequence0 = 0;
    INDEX ctSequences = 0;
    nm >> iSequence0 >> ctSequences;
    if (MayAnswer(iClient, CR_RESEND)) {
      ResendGameStreamBlocks(iClient, iSequence0, ctSequences);
    }
    break;
  }
  case MSG_REQ_CHATLINE:
    if (bAdmitted) {
      HandleChat(iClient, nm);
    }
    break;
  case MSG_INF_CLIENTLIMITS:
    sso.ReadLimits(nm);
    break;
  case MSG_REQ_REMOTEADMIN:
    // the command's own messages are not the client's
    _pctQuietOverReadings = pctOuter;
    HandleRemoteAdmin(iClient, nm);
    break;
  case MSG_INF_CLIENTLEAVES: sso.sso_iLeaveState = 2; break;
  default: break;
  }
  _pctQuietOverReadings = pctOuter;
  if (bWrongClient) {
    TellMalformed(iClient, "Wrong Client!\n");
  } else if (ctOverReadings > 0) {
    TellMalformed(iClient, "Warning: Message over-reading!\n");
  }
}

void CServer::HandleFileCRC(INDEX iClient, CNetworkMessage &nm)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  ULONG ulCRC = 0;
  INDEX iSequence = 0;
  nm >> ulCRC >> iSequence;
  // the state a client holds ends at a block the server made: anything else is a lie, and
  // the next sequence after it might not even be a number
  if (iSequence < -1 || iSequence > srv_iSequence) {
    SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
    return;
  }
  // the client checked the list it was sent: a level change since then made another, which it
  // could not know of, while the state it holds is of the level before, and the game stream
  // takes it into the new one
  const BOOL bSentList = sso.sso_aulAnswerTail[CR_FILELIST] != 0 && ulCRC == sso.sso_ulListCRC;
  if (ulCRC != _pNetwork->nl_ulFilesCRC && !bSentList) {
    SendDisconnectMessage(iClient, TRANS("Wrong CRC check."));
    return;
  }
  TellOfClient(iClient, TranslateConst("Server: Client '%s', CRC check OK\n", 0),
               (const char *)_cmiComm.Server_GetClientName(iClient));
  // the client holds the state up to that sequence; from the next pass on it gets what follows
  sso.sso_bStreamOn = TRUE;
  sso.sso_nsPending.RemoveOlderBlocksBySequence(iSequence);
  sso.sso_iSentUpTo = iSequence;
}

void CServer::HandleConnectPlayer(INDEX iClient, CNetworkMessage &nm)
{
  // a slot not in use has announced no players (a connection never asked for, refused, or gone
  // and its slot taken again), and a client registers its players one at a time: a registration
  // without either would pass the connection's checks (bans, capacity, passwords) by
  CSessionSocket &sso = srv_aSockets[iClient];
  if (iClient != 0 && (!sso.sso_bInUse || sso.sso_bPlayerWaiting
                    || GetPlayersCountForClient(iClient) >= sso.sso_ctWantedPlayers)) {
    SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
    return;
  }
  CPlayerCharacter pcCharacter;
  nm >> pcCharacter;
  AddPlayer(iClient, pcCharacter);
}

void CServer::AddPlayer(INDEX iClient, CPlayerCharacter &pcCharacter)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  // a registration that waited keeps its turn
  const INDEX iWaitedTurn = sso.sso_iWaitingTurn;
  sso.sso_iWaitingTurn = 0;
  if (IsNameBanned(pcCharacter)) {
    SendDisconnectMessage(iClient, TRANS("You are banned from this server"), TRUE);
    return;
  }
  if (!CharacterFitsTheStream(pcCharacter)) {
    SendDisconnectMessage(iClient, TRANS("Player name or team too long."));
    return;
  }
  // a character a silent client of this one's address holds is this one's (a game that crashed
  // and came back), or waits a moment to see whether its holder is gone
  BOOL bWaitsForHolder = FALSE;
  if (iClient != 0 && CharacterNameIsUsed(pcCharacter) && !FreeSilentCharacter(iClient, pcCharacter, bWaitsForHolder)
   && bWaitsForHolder) {
    sso.sso_iWaitingTurn = iWaitedTurn;
    sso.sso_bPlayerWaiting = TRUE;
    sso.sso_pcWaiting = pcCharacter;
    return;
  }
  CPlayerBuffer *pplbNew = FirstInactivePlayer();
  if (CharacterNameIsUsed(pcCharacter)) {
    // characters are told apart by their GUIDs alone: the refusal names the joining one, as the
    // consoles show another machine's text
    SendDisconnectMessage(iClient, CTString(0, TranslateConst("Player character '%s' already exists in this session.", 0),
                                            (const char *)RemoteText(pcCharacter.GetName())));
    return;
  }
  if (pplbNew == NULL) {
    SendDisconnectMessage(iClient, TRANS("Too many players in session."));
    return;
  }
  if (iClient != 0 && RegistrationWaits(iClient, pcCharacter, iWaitedTurn)) {
    return;
  }

  pplbNew->Activate(iClient);
  pplbNew->pbf_pcCharacter = pcCharacter;
  const INDEX iPlayer = pplbNew->pbf_iPlayer;
  CNetworkStreamBlock nsb(MSG_SEQ_ADDPLAYER, ++srv_iSequence);
  nsb << iPlayer;
  nsb << pcCharacter;
  ser_bWaitFirstPlayer = FALSE;
  AddBlockToAllSessions(nsb);

  CNetworkMessage nmReply(MSG_REP_CONNECTPLAYER);
  nmReply << iPlayer;
  _pNetwork->SendToClientReliable(iClient, nmReply);
  GameAgent_ServerStateChanged();
}

void CServer::HandlePause(INDEX iClient, CNetworkMessage &nm)
{
  BOOL bWanted = FALSE;
  nm >> bWanted;
  if ((bWanted != 0) == (srv_bPaused != 0)) {
    return;
  }
  const BOOL bLocal = _cmiComm.Server_IsClientLocal(iClient);
  if (!bLocal && !ser_bClientsMayPause) {
    return;
  }
  // a remote client pauses only while one of its players is in the game, and as often as its
  // address and all remote clients together may
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (!bLocal) {
    if (GetPlayersCountForClient(iClient) == 0 || !Defence_MayPause(AddressOf(iClient), bWanted)) {
      return;
    }
    Defence_Paused(AddressOf(iClient), bWanted);
  }
  const CTString strWho = _cmiComm.Server_GetClientName(iClient);
  SetPause(bWanted, strWho);
  // a pause lasts no longer than the remote client that asked for it stays, nor than its bound
  srv_iPausedBy = (srv_bPaused && !bLocal) ? iClient : -1;
  srv_strPausedBy = strWho;
  srv_tvPausedAt = tvNow;
}

void CServer::SetPause(BOOL bPaused, const CTString &strWho)
{
  srv_bPaused = bPaused;
  if (!srv_bPaused) {
    srv_iPausedBy = -1;
  }
  CNetworkStreamBlock nsb(MSG_SEQ_SETPAUSE, ++srv_iSequence);
  nsb << srv_bPaused;
  nsb << strWho;
  AddBlockToAllSessions(nsb);
}

void CServer::HandleNewCharacter(INDEX iClient, CNetworkMessage &nm)
{
  INDEX iPlayer = -1;
  CPlayerCharacter pcCharacter;
  nm >> iPlayer;
  nm >> pcCharacter;
  // a client changes only its own players, and each keeps its GUID
  if (iPlayer < 0 || iPlayer >= SERVER_CLIENTS || !CharacterFitsTheStream(pcCharacter)) {
    return;
  }
  CPlayerBuffer &plb = srv_aPlayerBuffers[iPlayer];
  if (!plb.pbf_bActive || plb.pbf_iClient != iClient || !(plb.pbf_pcCharacter == pcCharacter)
   || SameCharacter(plb.pbf_pcCharacter, pcCharacter)) {
    return;
  }
  // a name the masks ban is refused as it is when a player joins
  if (IsNameBanned(pcCharacter)) {
    SendDisconnectMessage(iClient, TRANS("You are banned from this server"));
    return;
  }
  // the consoles may tell of the change with both names
  if (iClient != 0 && !Defence_TakeCharacterChange(AddressOf(iClient), Defence_PrintedOfPlayer(plb.pbf_pcCharacter)
                                                                       + Defence_PrintedOfPlayer(pcCharacter) + 32)) {
    return;
  }
  CNetworkStreamBlock nsb(MSG_SEQ_NEWCHARACTER, ++srv_iSequence);
  nsb << iPlayer;
  nsb << pcCharacter;
  plb.pbf_pcCharacter = pcCharacter;
  AddBlockToAllSessions(nsb);
}

BOOL CServer::HandleActions(INDEX iClient, CNetworkMessage &nm)
{
  const INDEX ctLimit = (iClient != 0 || cli_bPredictIfServer) ? srv_aSockets[iClient].sso_sspLimits.ssp_ctActions : 1;
  for (INDEX iEntry = 0; iEntry < 4; iEntry++) {
    INDEX iPresent = 0;
    nm.ReadBits(&iPresent, 1);
    if (!iPresent) {
      continue;
    }
    INDEX iPlayer = 0;
    nm.ReadBits(&iPlayer, 4);
    CPlayerBuffer &plb = srv_aPlayerBuffers[iPlayer];
    if (plb.pbf_iClient != iClient) {
      return FALSE;
    }
    plb.pbf_iPing = 0;
    nm.ReadBits(&plb.pbf_iPing, 10);
    plb.ReceiveActionPacket(nm, ctLimit);
  }
  return TRUE;
}

static void RaiseNewestSync(CSessionSocket &sso, FLOAT tmTick)
{
  if (tmTick > sso.sso_tmNewestSync) {
    sso.sso_tmNewestSync = tmTick;
  }
}

void CServer::HandleSyncCheck(INDEX iClient, CNetworkMessage &nm)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  CSyncCheck scClient;
  nm.Read(&scClient, sizeof(scClient));
  // a client ordered out has had its say: checks still on their way change and print nothing
  if (sso.sso_iLeaveState != 0) {
    return;
  }
  const CTString strClient = _cmiComm.Server_GetClientName(iClient);

  CSyncCheck scServer;
  const INDEX iFound = FindSyncCheck(scClient.sc_tmTick, scServer);
  if (iFound == 0) {
    // the client has processed the blocks before its check
    sso.sso_nsPending.RemoveOlderBlocksBySequence(scClient.sc_iSequence);
    if (scServer.sc_iLevel != scClient.sc_iLevel) {
      SendDisconnectMessage(iClient, TRANS("Level change in progress. Please retry."));
    } else if (scServer.sc_ulCRC == scClient.sc_ulCRC) {
      sso.sso_ctSyncFailures = 0;
      if (ser_bReportSyncOK) {
        TellOfClient(iClient, TRANS("SYNCOK: Client '%s', Tick %.2f\n"), (const char *)strClient, scClient.sc_tmTick);
      }
    } else {
      sso.sso_ctSyncFailures++;
      if (ser_bReportSyncBad) {
        TellOfClient(iClient, TRANS("SYNCBAD: Client '%s', Sequence %d Tick %.2f - bad %d\n"), (const char *)strClient,
                     scClient.sc_iSequence, scClient.sc_tmTick, sso.sso_ctSyncFailures);
      }
      if (ser_iKickOnSyncBad > 0) {
        if (sso.sso_ctSyncFailures >= ser_iKickOnSyncBad) {
          SendDisconnectMessage(iClient, TRANS("Too many bad syncs"));
        }
      } else if (ser_bPauseOnSyncBad) {
        _pNetwork->nl_psesState->sst_bWantPause = TRUE;
      }
    }
    RaiseNewestSync(sso, scClient.sc_tmTick);
  } else if (iFound == 1) {
    if (ser_bReportSyncEarly) {
      TellOfClient(iClient, TRANS("SYNCEARLY: Client '%s', Tick %.2f\n"), (const char *)strClient, scClient.sc_tmTick);
    }
    RaiseNewestSync(sso, scClient.sc_tmTick);
  } else if (ser_bReportSyncLate && sso.sso_tmNewestSync > 0.0f) {
    TellOfClient(iClient, TRANS("SYNCLATE: Client '%s', Tick %.2f\n"), (const char *)strClient, scClient.sc_tmTick);
  }
}

void CServer::HandleChat(INDEX iClient, CNetworkMessage &nm)
{
  ULONG ulFrom = 0;
  ULONG ulTo = 0;
  CTString strText;
  nm >> ulFrom >> ulTo >> strText;
  // a client speaks only for its own players; a line from nobody in particular goes to all
  ulFrom &= MaskOfPlayersOnClient(iClient);
  if (ulFrom == 0) {
    ulTo = 0xFFFFFFFF;
  }
  CNetworkMessage nmChat(MSG_INF_CHATLINE);
  nmChat << ulFrom;
  if (ulFrom == 0) {
    if (iClient == 0) {
      nmChat << CTString(TRANS("Server"));
    } else {
      nmChat << CTString(0, TranslateConst("Client %d", 0), iClient);
    }
  }
  // relayed in one packet, or its pieces would reach the others as messages of their own: a
  // longer line is cut to what fits, and not within a character
  INDEX ctRoom = MAX_PACKET_SIZE - nmChat.nm_slUsed - 1;
  if (INDEX(strlen(strText)) > ctRoom) {
    while (ctRoom > 0 && (UBYTE(strText.str_String[ctRoom]) & 0xC0) == 0x80) {
      ctRoom--;
    }
    strText.TrimRight(ctRoom);
  }
  // the consoles print the line with its senders' names as they show them
  SLONG slPrinted = SLONG(strlen(RemoteText(strText))) + 32;
  for (INDEX iPlayer = 0; iPlayer < SERVER_CLIENTS; iPlayer++) {
    if (ulFrom & (1UL << iPlayer)) {
      slPrinted += SLONG(strlen(srv_aPlayerBuffers[iPlayer].pbf_pcCharacter.GetNameForConsole()));
    }
  }
  if (!MayChat(iClient, slPrinted)) {
    return;
  }
  nmChat << strText;
  for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
    if (iSocket != 0 && !srv_aSockets[iSocket].sso_bInUse) {
      continue;
    }
    if (ulTo == 0xFFFFFFFF || (MaskOfPlayersOnClient(iSocket) & ulTo) != 0) {
      SendIfRoom(iSocket, nmChat);
    }
  }
}

void CServer::HandleRemoteAdmin(INDEX iClient, CNetworkMessage &nm)
{
  // the offered password is never printed
  CTString strPassword, strCommand;
  nm >> strPassword >> strCommand;
  // only an admitted client administers: a connection refused or never asking gets no answer
  const BOOL bRemote = iClient != 0;
  if (bRemote && !srv_aSockets[iClient].sso_bInUse) {
    return;
  }
  const CTString strClient = _cmiComm.Server_GetClientName(iClient);
  if (net_strAdminPassword == "") {
    CNetworkMessage nmReply(MSG_REP_REMOTEADMIN);
    nmReply << CTString(TRANS("Remote administration not allowed on this server.\n"));
    _pNetwork->SendToClientReliable(iClient, nmReply);
    TellOfClient(iClient, TranslateConst("Server: Client '%s', Tried to use remote administration.\n", 0),
                 (const char *)strClient);
    return;
  }
  // a connected client guesses the administration password under a limit of its address, which
  // keeps it from nothing else
  const ULONG ulAddress = AddressOf(iClient);
  if (bRemote && Defence_GuessesUsedUp(ulAddress, GK_ADMIN)) {
    CNetworkMessage nmReply(MSG_REP_REMOTEADMIN);
    nmReply << CTString(TRANS("Too many wrong passwords, try again in a minute."));
    _pNetwork->SendToClientReliable(iClient, nmReply);
    return;
  }
  if (net_strAdminPassword != strPassword) {
    TellOfClient(iClient, TranslateConst("Server: Client '%s', Wrong password for remote administration.\n", 0),
                 (const char *)strClient);
    if (bRemote) {
      Defence_WrongGuess(ulAddress, GK_ADMIN);
    }
    SendDisconnectMessage(iClient, TRANS("Wrong admin password. The attempt was logged."));
    return;
  }
  if (bRemote) {
    Defence_RightGuess(ulAddress, GK_ADMIN);
  }

  CPrintF(TranslateConst("Server: Client '%s', Admin cmd: %s\n", 0), (const char *)strClient, (const char *)RemoteText(strCommand));
  CTString strOutput = ">" + strCommand + "\n" + RunAdminCommand(strCommand);
  // one reply per non-empty line
  while (strOutput != "") {
    CTString strLine = strOutput;
    strLine.OnlyFirstLine();
    strOutput.TrimLeft(INDEX(strlen(strOutput)) - INDEX(strlen(strLine)) - 1);
    if (strLine != "") {
      CNetworkMessage nmReply(MSG_REP_REMOTEADMIN);
      nmReply << strLine;
      _pNetwork->SendToClientReliable(iClient, nmReply);
    }
  }
}
