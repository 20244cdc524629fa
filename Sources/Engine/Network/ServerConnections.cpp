// Clients arriving and leaving: the connection request with its checks, the session's state
// for a joining client, orders to disconnect, and forgetting a client with its players.

#include <Engine/Network/Server.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Math/Functions.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Compression.h>
#include <Engine/Network/Diff.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

// What a joining client must speak.
static const ULONG CONNECT_MAGIC = 0x56544147;  // "GATV"
static const INDEX BUILD_VERSION = 10000;
static const INDEX GAME_VERSION = 10;

// The client's dotted address: bans never depend on what a name lookup answers.
static CTString DottedAddress(ULONG ul)
{
  return CTString(0, "%u.%u.%u.%u", (ul >> 24) & 0xFF, (ul >> 16) & 0xFF, (ul >> 8) & 0xFF, ul & 0xFF);
}

void CServer::ConnectLocalSessionState(INDEX iClient, CNetworkMessage &nm)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.Activate();
  CNetworkMessage nmReply(MSG_REP_CONNECTLOCALSESSIONSTATE);
  nmReply << srv_tmTickTime << srv_iSequence;
  // the local session is never an observer, and registers as many players as it has
  sso.sso_ctWantedPlayers = -1;
  sso.ReadLimits(nm);
  _pNetwork->SendToClientReliable(iClient, nmReply);
}

// Whether an answer of ours is on its way to the client.
static BOOL AnswerOnItsWay(CServer &srv, INDEX iClient)
{
  BOOL bAnswering = FALSE;
  for (INDEX i = 0; i < CR_COUNT; i++) {
    bAnswering |= cm_aciClients[iClient].IsSequenceOutstanding(srv.srv_aSockets[iClient].sso_aulAnswerTail[i]);
  }
  return bAnswering;
}

// The client is ordered out and holds no place from now on: its slot goes once it has the order,
// as a refused connection's does (a client ordered once may otherwise stay until it goes or is
// ordered again). It has no players; a client still joining reads its answers as streams.
void CServer::OrderOutOfItsPlace(INDEX iClient, const char *strReason)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  const BOOL bStream = !sso.sso_bStreamOn;
  HandleClientDisconected(iClient);
  SendDisconnectMessage(iClient, strReason, bStream);
  sso.sso_aulAnswerTail[CR_CONNECT] = cm_aciClients[iClient].ci_ulSequence;
  sso.sso_bRefused = TRUE;
}

// The refusal text of what a request says of itself (ban, version, mod, a guessed password), or
// "" when that passes; the request's players and passwords are read into sr.
static CTString RequestRefusal(ULONG ulAddress, CNetworkMessage &nm, SessionRequest &sr)
{
  const BOOL bMatches = MatchesBanMask(DottedAddress(ulAddress), ser_strIPMask);
  if (bMatches != (ser_bInverseBanning != 0)) {
    return TRANS("You are banned from this server");
  }

  // a client of another protocol counts as version 109.1, and nothing more is read from it
  ULONG ulMagic = 0;
  INDEX iBuild = 109;
  INDEX iGame = 1;
  nm >> ulMagic;
  if (ulMagic == CONNECT_MAGIC) {
    nm >> iBuild >> iGame;
  }
  if (iBuild != BUILD_VERSION || iGame != GAME_VERSION) {
    CTString strRefusal(0, TranslateConst("This server runs version %d.%d, your version is %d.%d.\n"
                                          "Please update your game to the version this server runs.", 0),
                        BUILD_VERSION, GAME_VERSION, iBuild, iGame);
    return strRefusal;
  }

  CTString strMod, strPassword;
  INDEX ctWanted = 0;
  nm >> strMod >> strPassword >> ctWanted;
  if (strMod != _strModName) {
    return CTString(0, "MOD:%s\\%s", (const char *)_strModName, (const char *)_strModURL);
  }
  // a client that announces fewer than no players brings none: it is an observer
  sr.sr_ctWanted = ctWanted > 0 ? ctWanted : 0;

  // a password offered is a guess of those set (connect, VIP, observer), whatever else decides
  // the request (a full server takes a VIP): one that is none of them counts for the address, a
  // right one after wrong ones is told, and an address that has used up its guesses for the
  // minute offers none until the minute is over. The request came under the id its hand-shake's
  // response gave, which only a client reading at its address learns: its address is its own.
  if (strPassword != "" && (net_strConnectPassword != "" || net_strVIPPassword != "" || net_strObserverPassword != "")) {
    if (Defence_GuessesUsedUp(ulAddress, GK_CONNECT)) {
      return TRANS("Too many wrong passwords, try again in a minute.");
    }
    if ((net_strConnectPassword != "" && strPassword == net_strConnectPassword)
     || (net_strVIPPassword != "" && strPassword == net_strVIPPassword)
     || (net_strObserverPassword != "" && strPassword == net_strObserverPassword)) {
      Defence_RightGuess(ulAddress, GK_CONNECT);
    } else {
      Defence_WrongGuess(ulAddress, GK_CONNECT);
    }
  }
  sr.sr_bVIP = net_strVIPPassword != "" && net_strVIPPassword == strPassword;
  sr.sr_bPasswordOK = net_strConnectPassword == "" || net_strConnectPassword == strPassword || sr.sr_bVIP;
  sr.sr_bObserverOK = (sr.sr_bPasswordOK && net_strObserverPassword == "") || net_strObserverPassword == strPassword
                   || sr.sr_bVIP;
  sr.sr_bPasswordGiven = strPassword != "";
  return "";
}

// The session requests that came since the last pass, in the order they came. Each was the first
// reliable message of a connection under the id its hand-shake gave, and holds no slot yet: the
// server decides it now.
void CServer::ReadSessionRequests(void)
{
  CNetworkMessage nm;
  CAddress adr;
  ULONG ulAsked = 0;
  while (_pNetwork->ReceiveSessionRequest(adr, ulAsked, nm)) {
    ConnectionAsk *pca = Defence_FindAsk(adr.adr_ulAddress, adr.adr_uwPort);
    if (pca == NULL) {
      continue;
    }
    // a connection whose first message asks for no session has nothing the server could admit
    if ((nm.nm_iType & 0x3F) != MSG_REQ_CONNECTREMOTESESSIONSTATE) {
      Defence_RemoveAsk(adr.adr_ulAddress, adr.adr_uwPort);
      continue;
    }
    ConnectRemoteSessionState(*pca, nm);
  }
}

void CServer::ConnectRemoteSessionState(ConnectionAsk &ca, CNetworkMessage &nm)
{
  SessionRequest sr;
  memset(&sr, 0, sizeof(sr));
  CTString strRefusal = RequestRefusal(ca.ca_ulAddress, nm, sr);
  INDEX iGivesPlace = -1;
  BOOL bWaits = FALSE;
  if (strRefusal == "") {
    strRefusal = PlaceRefusal(ca, sr, iGivesPlace, bWaits);
  }
  if (strRefusal != "") {
    RefuseAsk(ca, strRefusal);
    return;
  }
  nm >> ca.ca_ssp;
  ca.ca_sr = sr;
  if (bWaits) {
    // it waits where it is, holding no slot
    Defence_AskWaits(ca);
    return;
  }
  AdmitAsk(ca, iGivesPlace);
}

void CServer::AdmitRequest(INDEX iClient, INDEX ctWanted, BOOL bVIP, const CSessionSocketParams &ssp, INDEX iGivesPlace)
{
  if (iGivesPlace >= 0) {
    OrderOutOfItsPlace(iGivesPlace, TRANS("Server full!"));
  }
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.Activate();
  sso.sso_ctWantedPlayers = ctWanted;
  sso.sso_bVIPClient = bVIP;
  sso.sso_bWasAdmitted = TRUE;
  sso.sso_tvAdmitted = _pTimer->GetHighPrecisionTimer();
  sso.sso_sspLimits = ssp;
  sso.ClampLimits();
  LimitLink(iClient);
  SendConnectionReply(iClient);
}

void CServer::SendConnectionReply(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.sso_bReplyDue = JoinAnswerWaits(iClient);
  if (sso.sso_bReplyDue) {
    return;
  }
  CTMemoryStream strmReply;
  strmReply << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE);
  strmReply << ser_strMOTD;
  strmReply << _pNetwork->nl_wldGame.wo_fnmFileName;
  strmReply << _pNetwork->nl_psesState->sst_ulSpawnFlags;
  strmReply.Write_t(_pNetwork->nl_aubStateImageProperties, sizeof(_pNetwork->nl_aubStateImageProperties));
  const SLONG slSize = strmReply.GetStreamSize();
  _pNetwork->SendToClientReliable(iClient, strmReply);
  AnswerSent(iClient, CR_CONNECT);
  JoinAnswerSent(iClient, slSize);
  // the client makes the default state of this level, and the state it asks for next must be
  // a difference from that one
  sso.sso_iLevelOffered = _pNetwork->nl_psesState->sst_iLevel;
  TellOfClient(iClient, TranslateConst("Server: Sent initialization info to '%s' (%dk)\n", 0),
               (const char *)_cmiComm.Server_GetClientName(iClient), slSize / 1024);
}

// The state is a difference from the default state of the level the client was told of. A level
// change between the two leaves the client with the default state of a level the server no
// longer runs: it is told of the new one, makes its default state and asks again. While a change
// is under way the state is not sent at all, as the change is not part of it (a client that read
// it would stay behind in the old level): the request is answered when the change is over. A
// request beyond its address's share of join answers is answered once the share has refilled.
void CServer::AnswerStateRequest(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.sso_bStateDue = _lphCurrent != 0 || JoinAnswerWaits(iClient);
  if (sso.sso_bStateDue) {
    return;
  }
  if (sso.sso_iLevelOffered != _pNetwork->nl_psesState->sst_iLevel) {
    TellOfClient(iClient, TranslateConst("Server: The level changed while '%s' joined: sending the new one\n", 0),
                 (const char *)_cmiComm.Server_GetClientName(iClient));
    SendConnectionReply(iClient);
    return;
  }
  TellOfClient(iClient, "%s", TranslateConst("Sending statedelta response\n", 0));
  SendSessionStateData(iClient);
}

void CServer::SendSessionStateData(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.sso_nsPending.Copy(srv_aSockets[0].sso_nsPending);
  try {
    CTMemoryStream strmState;
    _pNetwork->nl_psesState->Write_t(&strmState);
    const SLONG slState = strmState.GetStreamSize();

    CTMemoryStream strmReply;
    strmReply << INDEX(MSG_REP_STATEDELTA);
    CTMemoryStream strmDefault;
    if (_pNetwork->nl_slStateImageSize > 0) {
      strmDefault.Write_t(_pNetwork->nl_pubStateImage, _pNetwork->nl_slStateImageSize);
    }
    strmDefault.SetPos_t(0);
    strmState.SetPos_t(0);
    CTMemoryStream strmDelta;
    DIFF_Diff_t(&strmDefault, &strmState, &strmDelta);
    strmDelta.SetPos_t(0);
    const SLONG slDelta = strmDelta.GetStreamSize();
    CzlibCompressor comp;
    comp.PackStream_t(strmDelta, strmReply);

    const SLONG slReply = strmReply.GetStreamSize();
    _pNetwork->SendToClientReliable(iClient, strmReply);
    AnswerSent(iClient, CR_STATEDELTA);
    JoinAnswerSent(iClient, slReply);
    TellOfClient(iClient, TranslateConst("Server: Sent connection data to '%s' (%dk->%dk->%dk)\n", 0),
                 (const char *)_cmiComm.Server_GetClientName(iClient), slState / 1024, slDelta / 1024, slReply / 1024);
    if (net_bDumpConnectionInfo) {
      TellOfClient(iClient, "%s", TranslateConst("Server: Connection data dumped.\n", 0));
    }
  } catch (char *strError) {
    sso.Deactivate();
    CPrintF(TranslateConst("Server: Cannot prepare connection data: %s\n", 0), strError);
  }
}

void CServer::SendDisconnectMessage(INDEX iClient, const char *strExplanation, BOOL bStream)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (bStream) {
    CTMemoryStream strm;
    strm << INDEX(MSG_INF_DISCONNECTED);
    strm << CTString(strExplanation);
    _pNetwork->SendToClientReliable(iClient, strm);
  } else {
    CNetworkMessage nm(MSG_INF_DISCONNECTED);
    nm << CTString(strExplanation);
    _pNetwork->SendToClientReliable(iClient, nm);
  }
  const CTString strClient = _cmiComm.Server_GetClientName(iClient);
  TellOfClient(iClient, TranslateConst("Client '%s' ordered to disconnect: %s\n", 0), (const char *)strClient, strExplanation);
  // a client ordered once may leave by itself; ordered again, it goes at the next check
  if (sso.sso_iLeaveState != 0) {
    TellOfClient(iClient, TranslateConst("Forcing client '%s' to disconnect\n", 0), (const char *)strClient);
    sso.sso_iLeaveState = 2;
  } else {
    sso.sso_iLeaveState = 1;
  }
}

void CServer::HandleClientDisconected(INDEX iClient)
{
  srv_aSockets[iClient].Deactivate();
  for (INDEX iPlayer = 0; iPlayer < SERVER_CLIENTS; iPlayer++) {
    CPlayerBuffer &plb = srv_aPlayerBuffers[iPlayer];
    if (!plb.pbf_bActive || plb.pbf_iClient != iClient) {
      continue;
    }
    srv_iSequence++;
    CNetworkStreamBlock nsb(MSG_SEQ_REMPLAYER, srv_iSequence);
    nsb << iPlayer;
    AddBlockToAllSessions(nsb);
    plb.Deactivate();
  }
  // the game goes on without the client that paused it: nobody else could end the pause, as the
  // game's clients have no key for it
  if (srv_bPaused && srv_iPausedBy == iClient) {
    SetPause(FALSE, srv_strPausedBy);
  }
}

// The transport spaces a client's packets to its own rate; the answers of a join go at a floor
// rate at least, so that a join announcing a slow link holds its place no longer for it.
void CServer::LimitLink(INDEX iClient)
{
  const CSessionSocket &sso = srv_aSockets[iClient];
  INDEX iRate = sso.sso_sspLimits.ssp_iMaxRate;
  if (iClient != 0 && !sso.sso_bStreamOn && iRate < Defence_JoinAnswerFloor()) {
    iRate = Defence_JoinAnswerFloor();
  }
  cm_aciClients[iClient].ci_pbOutputBuffer.pb_pbsLimits.pbs_fBandwidthLimit = FLOAT(iRate) * 8.0f;
}

// The checks made for every client before and around its messages.
void CServer::CheckClient(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  LimitLink(iClient);

  // answers the client never lets go of: what waits for it goes, so that the order can leave
  CClientInterface &ci = cm_aciClients[iClient];
  if (ci.ci_bHeldOverflow) {
    ci.DropHeldMessages();
    SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
  }
  // a refused client that has its refusal is dropped at the check that follows
  if (sso.sso_bRefused && !ci.IsSequenceOutstanding(sso.sso_aulAnswerTail[CR_CONNECT])) {
    sso.sso_iLeaveState = 2;
  }

  // the span of the checks kept, twice, counted in game time: a count of them never overflows
  CSessionState &ses = *_pNetwork->nl_psesState;
  const FLOAT tmLateSpan = 2.0f * FLOAT(SyncChecksKept()) * ses.sst_tmSyncCheckFrequency;
  if (ser_bKickOnSyncLate && sso.sso_bInUse && sso.sso_tmNewestSync > 0.0f
   && sso.sso_tmNewestSync < ses.sst_tmLastSyncCheck - tmLateSpan) {
    SendDisconnectMessage(iClient, TRANS("No valid SYNCCHECK received for too long!"));
  }

  if (iClient != 0 && sso.sso_bInUse && sso.sso_bStreamOn && sso.sso_tvLastHeard.tv_llValue > 0
   && (_pTimer->GetHighPrecisionTimer() - sso.sso_tvLastHeard).GetSeconds() > net_tmDisconnectTimeout) {
    SendDisconnectMessage(iClient, TRANS("Connection timeout"));
  }

  const BOOL bAnswering = AnswerOnItsWay(*this, iClient);

  // a slot that falls silent before its game stream is on (never asking for a session, or an
  // observer that only took the reply) is not kept for ever: the connection time-out above
  // needs the stream, and the late-sync kick a synchronisation check. A joining client says
  // nothing while an answer of ours reaches it (a state at a slow rate takes minutes) and while
  // it loads the level, so only silence with nothing of ours in flight counts; one admitted
  // has the time-out of a connected client, one never admitted that of a connection.
  if (iClient != 0 && !sso.sso_bStreamOn) {
    const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
    const FLOAT tmTimeout = sso.sso_bInUse ? net_tmDisconnectTimeout : net_tmConnectionTimeout;
    if (sso.sso_tvQuietSince.tv_llValue == 0 || bAnswering) {
      sso.sso_tvQuietSince = tvNow;
    } else if ((tvNow - sso.sso_tvQuietSince).GetSeconds() > tmTimeout) {
      const CTString strClient = _cmiComm.Server_GetClientName(iClient);
      TellOfClient(iClient, sso.sso_bInUse ? TranslateConst("Server: Client '%s' disconnected.\n", 0)
                                           : TranslateConst("Server: Client '%s' never connected, slot freed.\n", 0),
                   (const char *)strClient);
      _cmiComm.Server_ClearClient(iClient);
      HandleClientDisconected(iClient);
      sso.Clear();
    }
  }
}

void CServer::DropClientIfGone(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (_cmiComm.Server_IsClientUsed(iClient) && sso.sso_iLeaveState < 2) {
    return;
  }
  TellOfClient(iClient, TranslateConst("Server: Client '%s' disconnected.\n", 0),
               (const char *)_cmiComm.Server_GetClientName(iClient));
  _cmiComm.Server_ClearClient(iClient);
  HandleClientDisconected(iClient);
}
