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
#include <Engine/Network/SessionState.h>

static INDEX AtLeastZero(INDEX i)
{
  return i > 0 ? i : 0;
}

// What a joining client must speak.
static const ULONG CONNECT_MAGIC = 0x56544147;  // "GATV"
static const INDEX BUILD_VERSION = 10000;
static const INDEX GAME_VERSION = 10;

// The client's dotted address: bans never depend on what a name lookup answers.
static CTString DottedAddress(INDEX iClient)
{
  const ULONG ul = cm_aciClients[iClient].ci_adrAddress.adr_ulAddress;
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

// The clients connected from the same address as this one that announced no players.
static INDEX ObserversFrom(CServer &srv, INDEX iClient)
{
  const ULONG ulAddress = cm_aciClients[iClient].ci_adrAddress.adr_ulAddress;
  INDEX ct = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv.srv_aSockets[i];
    ct += (i != iClient && sso.sso_bInUse && sso.sso_ctWantedPlayers == 0
        && cm_aciClients[i].ci_adrAddress.adr_ulAddress == ulAddress) ? 1 : 0;
  }
  return ct;
}

// Observers an address may hold besides a VIP's.
static const INDEX MAX_OBSERVERS_PER_ADDRESS = 1;

// The places of the session: net_iMaxClients when set (16 at most), else its players.
static INDEX ClientLimit(void)
{
  const INDEX ctMaxPlayers = _pNetwork->nl_psesState->sst_ctMaxPlayers;
  return net_iMaxClients > 0 ? (net_iMaxClients < SERVER_CLIENTS ? net_iMaxClients : INDEX(SERVER_CLIENTS)) : ctMaxPlayers;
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

// The part of net_tmConnectionTimeout a join that keeps its pace has taken for its own steps at
// most: an honest join takes seconds.
static const FLOAT JOIN_PACE = 1.0f / 3.0f;

// Whether the joins of the client's address (of its record, shared by addresses without one of
// their own) have held places without adding a player for longer than their shares: each join
// under way has net_tmConnectionTimeout, so that a client that drops each connection and opens
// another before that connection's own time is up holds places with its address's time all the
// same, while a household's joins each have their own share. A join that keeps its pace (an answer
// of ours on its way to it, or less than JOIN_PACE of the time-out taken for its own steps) is no
// ghost, and is held to the time left by the joins before it only once that is more than one share
// for every place of the session: a client whose connections left without a player, all the places
// full, harms no honest join of its address after them, while one that keeps opening new ones runs
// out of its time all the same.
static BOOL AddressJoinedTooLong(CServer &srv, INDEX iClient)
{
  const AddressRates &ar = srv.RecordOf(cm_aciClients[iClient].ci_adrAddress.adr_ulAddress);
  INDEX ctJoining = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv.srv_aSockets[i];
    ctJoining += (sso.sso_bInUse && sso.sso_ctWantedPlayers > 0 && srv.GetPlayersCountForClient(i) == 0
               && &srv.RecordOf(cm_aciClients[i].ci_adrAddress.adr_ulAddress) == &ar) ? 1 : 0;
  }
  const CSessionSocket &sso = srv.srv_aSockets[iClient];
  const BOOL bKeepsPace = AnswerOnItsWay(srv, iClient) || sso.sso_tmOwnSteps < net_tmConnectionTimeout * JOIN_PACE;
  const FLOAT tmShares = net_tmConnectionTimeout * FLOAT(ctJoining) * FLOAT(bKeepsPace ? ClientLimit() : 1);
  return ar.ar_tmJoinsWithoutPlayers > tmShares;
}

// A client in the session that may give its place to a joining player, or -1: one without a
// player of its own and no VIP, that is an observer, was ordered out already (a client that stays
// all the same keeps no place), or has taken longer than net_tmConnectionTimeout for its own steps
// of the join (an honest client adds its player as soon as it has the session), itself or with the
// other joins of its address; of those the one heard from longest ago.
static INDEX PlaceForAPlayer(CServer &srv, INDEX iClient)
{
  INDEX iPlace = -1;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv.srv_aSockets[i];
    if (i == iClient || !sso.sso_bInUse || sso.sso_bVIPClient || sso.sso_bPlayerWaiting
     || srv.GetPlayersCountForClient(i) > 0) {
      continue;
    }
    if (sso.sso_ctWantedPlayers != 0 && sso.sso_iLeaveState == 0 && sso.sso_tmOwnSteps <= net_tmConnectionTimeout
     && !AddressJoinedTooLong(srv, i)) {
      continue;
    }
    if (iPlace < 0 || sso.sso_tvLastHeard < srv.srv_aSockets[iPlace].sso_tvLastHeard) {
      iPlace = i;
    }
  }
  return iPlace;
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

// The refusal text of a connection request, or "" when the client may connect.
// iGivesPlace gets the client whose place an accepted player takes, or -1.
static CTString CheckConnection(CServer &srv, INDEX iClient, CNetworkMessage &nm, BOOL &bVIP, INDEX &ctWanted,
                                INDEX &iGivesPlace)
{
  iGivesPlace = -1;
  const BOOL bMatches = MatchesBanMask(DottedAddress(iClient), ser_strIPMask);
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
  nm >> strMod >> strPassword >> ctWanted;
  if (strMod != _strModName) {
    return CTString(0, "MOD:%s\\%s", (const char *)_strModName, (const char *)_strModURL);
  }
  // a client that announces fewer than no players brings none: it is an observer
  ctWanted = AtLeastZero(ctWanted);

  // a password offered is a guess of those set (connect, VIP, observer), whatever else decides
  // the request (a full server takes a VIP): one that is none of them counts for the address as a
  // wrong administration password does, a right one after wrong ones is told, and an address that
  // has used up its guesses for the minute offers none until the minute is over
  if (strPassword != "" && (net_strConnectPassword != "" || net_strVIPPassword != "" || net_strObserverPassword != "")) {
    const ULONG ulAddress = cm_aciClients[iClient].ci_adrAddress.adr_ulAddress;
    if (AdminAttemptsUsedUp(ulAddress)) {
      return TRANS("Too many wrong passwords, try again in a minute.");
    }
    if ((net_strConnectPassword != "" && strPassword == net_strConnectPassword)
     || (net_strVIPPassword != "" && strPassword == net_strVIPPassword)
     || (net_strObserverPassword != "" && strPassword == net_strObserverPassword)) {
      TellPasswordAccepted(ulAddress, _cmiComm.Server_GetClientName(iClient));
    } else {
      CountWrongAdminPassword(ulAddress);
    }
  }

  CSessionState &ses = *_pNetwork->nl_psesState;
  const INDEX ctPlayers = srv.GetPlayersCount();
  const INDEX ctClients = srv.GetClientsCount();
  const INDEX ctObservers = srv.GetObserversCount();
  const INDEX ctMaxPlayers = ses.sst_ctMaxPlayers;
  const INDEX ctClientLimit = ClientLimit();
  INDEX ctReservedPlayers = 0;
  INDEX ctReservedClients = 0;
  if (net_iVIPReserve > 0 && net_strVIPPassword != "") {
    ctReservedPlayers = AtLeastZero(net_iVIPReserve - srv.GetVIPPlayersCount());
    ctReservedClients = AtLeastZero(net_iVIPReserve - srv.GetVIPClientsCount());
  }

  bVIP = net_strVIPPassword != "" && net_strVIPPassword == strPassword;
  const BOOL bPasswordOK = net_strConnectPassword == "" || net_strConnectPassword == strPassword || bVIP;
  const BOOL bObserverOK = (bPasswordOK && net_strObserverPassword == "")
                        || net_strObserverPassword == strPassword || bVIP;

  INDEX ctAllowedPlayers;
  INDEX ctAllowedClients;
  if (bVIP) {
    ctAllowedClients = ctClientLimit;
    ctAllowedPlayers = ctMaxPlayers;
  } else {
    ctAllowedClients = AtLeastZero(ctClientLimit - ctReservedClients);
    ctAllowedPlayers = AtLeastZero(ctMaxPlayers - ctReservedPlayers);
  }
  // a full server takes a player all the same when a client without one can give its place up:
  // connections without players never keep a player out while the session has room for one
  if (ctClients >= ctAllowedClients) {
    if (ctWanted == 0 || ctClients > ctAllowedClients || SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
      return TRANS("Server full!");
    }
    iGivesPlace = PlaceForAPlayer(srv, iClient);
    if (iGivesPlace < 0) {
      return TRANS("Server full!");
    }
  }
  if (SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
    return TRANS("Server full!");
  }

  if (ctWanted == 0) {
    if (ctObservers >= net_iMaxObservers && !bVIP) {
      return TRANS("Too many observers!");
    }
    // a connection without a player holds its place for as long as it sends a word every few
    // minutes: one address holds few of them, and none takes the last place while a player
    // could still join, so that observers never keep every player out
    if (!bVIP && ObserversFrom(srv, iClient) >= MAX_OBSERVERS_PER_ADDRESS) {
      return TRANS("Too many observers!");
    }
    if (!bVIP && ctClients + 1 >= ctAllowedClients && ctPlayers < ctAllowedPlayers) {
      return TRANS("Server full!");
    }
    if (!bObserverOK) {
      return strPassword == "" ? TRANS("This server requires password for observers!")
                               : TRANS("Wrong observer password!");
    }
  } else if (!bPasswordOK) {
    return strPassword == "" ? TRANS("This server requires password to connect!") : TRANS("Wrong password!");
  }
  return "";
}

void CServer::ConnectRemoteSessionState(INDEX iClient, CNetworkMessage &nm)
{
  // a client with its session asks once: its reply is reliable, and a new reply would start
  // its session again
  if (!MayAnswer(iClient, CR_CONNECT) || srv_aSockets[iClient].sso_bInUse) {
    return;
  }
  BOOL bVIP = FALSE;
  INDEX ctWanted = 0;
  INDEX iGivesPlace = -1;
  const CTString strRefusal = CheckConnection(*this, iClient, nm, bVIP, ctWanted, iGivesPlace);
  if (strRefusal != "") {
    // a refused connection holds no place: its slot goes to the next request that finds every
    // slot used, and is freed once the refusal has reached its client
    SendDisconnectMessage(iClient, strRefusal, TRUE);
    AnswerSent(iClient, CR_CONNECT);
    srv_aSockets[iClient].sso_bRefused = TRUE;
    return;
  }

  if (iGivesPlace >= 0) {
    OrderOutOfItsPlace(iGivesPlace, TRANS("Server full!"));
  }
  _cmiComm.Server_ClientJoined(iClient);
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.Activate();
  sso.sso_ctWantedPlayers = ctWanted;
  sso.sso_bVIPClient = bVIP;
  sso.ReadLimits(nm);
  SendConnectionReply(iClient);
}

void CServer::SendConnectionReply(INDEX iClient)
{
  CTMemoryStream strmReply;
  strmReply << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE);
  strmReply << ser_strMOTD;
  strmReply << _pNetwork->nl_wldGame.wo_fnmFileName;
  strmReply << _pNetwork->nl_psesState->sst_ulSpawnFlags;
  strmReply.Write_t(_pNetwork->nl_aubStateImageProperties, sizeof(_pNetwork->nl_aubStateImageProperties));
  const SLONG slSize = strmReply.GetStreamSize();
  _pNetwork->SendToClientReliable(iClient, strmReply);
  AnswerSent(iClient, CR_CONNECT);
  // the client makes the default state of this level, and the state it asks for next must be
  // a difference from that one
  srv_aSockets[iClient].sso_iLevelOffered = _pNetwork->nl_psesState->sst_iLevel;
  if (MayTellOfClient(iClient, 1)) {
    CPrintF(TranslateConst("Server: Sent initialization info to '%s' (%dk)\n", 0),
            (const char *)_cmiComm.Server_GetClientName(iClient), slSize / 1024);
  }
}

// The state is a difference from the default state of the level the client was told of. A level
// change between the two leaves the client with the default state of a level the server no
// longer runs: it is told of the new one, makes its default state and asks again. While a change
// is under way the state is not sent at all, as the change is not part of it (a client that read
// it would stay behind in the old level): the request is answered when the change is over.
void CServer::AnswerStateRequest(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (_lphCurrent != 0) {
    sso.sso_bStateAsked = TRUE;
    return;
  }
  if (sso.sso_iLevelOffered != _pNetwork->nl_psesState->sst_iLevel) {
    if (MayTellOfClient(iClient, 1)) {
      CPrintF(TranslateConst("Server: The level changed while '%s' joined: sending the new one\n", 0),
              (const char *)_cmiComm.Server_GetClientName(iClient));
    }
    SendConnectionReply(iClient);
    return;
  }
  if (MayTellOfClient(iClient, 1)) {
    CPrintF(TranslateConst("Sending statedelta response\n", 0));
  }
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
    if (MayTellOfClient(iClient, net_bDumpConnectionInfo ? 2 : 1)) {
      CPrintF(TranslateConst("Server: Sent connection data to '%s' (%dk->%dk->%dk)\n", 0),
              (const char *)_cmiComm.Server_GetClientName(iClient), slState / 1024, slDelta / 1024, slReply / 1024);
      if (net_bDumpConnectionInfo) {
        CPrintF(TranslateConst("Server: Connection data dumped.\n", 0));
      }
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
  const BOOL bTell = MayTellOfClient(iClient, sso.sso_iLeaveState != 0 ? 2 : 1);
  if (bTell) {
    CPrintF(TranslateConst("Client '%s' ordered to disconnect: %s\n", 0), (const char *)strClient, strExplanation);
  }
  // a client ordered once may leave by itself; ordered again, it goes at the next check
  if (sso.sso_iLeaveState != 0) {
    if (bTell) {
      CPrintF(TranslateConst("Forcing client '%s' to disconnect\n", 0), (const char *)strClient);
    }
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

// The checks made for every client before and around its messages.
void CServer::CheckClient(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  // the transport spaces this client's packets to its own rate
  cm_aciClients[iClient].ci_pbOutputBuffer.pb_pbsLimits.pbs_fBandwidthLimit = FLOAT(sso.sso_sspLimits.ssp_iMaxRate) * 8.0f;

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
  CountOwnSteps(iClient, bAnswering);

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
      if (MayTellOfClient(iClient, 1)) {
        CPrintF(sso.sso_bInUse ? TranslateConst("Server: Client '%s' disconnected.\n", 0)
                               : TranslateConst("Server: Client '%s' never connected, slot freed.\n", 0),
                (const char *)strClient);
      }
      _cmiComm.Server_ClearClient(iClient);
      HandleClientDisconected(iClient);
      sso.Clear();
    }
  }
}

// The time a joining client takes for its own steps (making the level's default state, reading
// the session's state, checking its files, adding its players), counted pass by pass until it
// has added a player: not while an answer of ours is on its way (each is sent once for a level
// it was told of) or waits for a level change, nor while its registration waits for its address.
// Its address counts the time the join holds its place, answers on their way too, up to the
// time-out: a join past that gives its place by its own time. A pass counts a second at most, so
// that a pass this machine spent on something long (a level change) is not the client's.
void CServer::CountOwnSteps(INDEX iClient, BOOL bAnswering)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (iClient == 0 || !sso.sso_bInUse || sso.sso_ctWantedPlayers <= 0 || GetPlayersCountForClient(iClient) > 0) {
    return;
  }
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (sso.sso_tvStepsCounted.tv_llValue != 0 && !sso.sso_bStateAsked && !sso.sso_bPlayerWaiting) {
    const DOUBLE dPass = (tvNow - sso.sso_tvStepsCounted).GetSeconds();
    const FLOAT tmPass = FLOAT(Clamp(dPass, 0.0, 1.0));
    if (!bAnswering) {
      sso.sso_tmOwnSteps += tmPass;
    }
    const FLOAT tmRoom = net_tmConnectionTimeout - sso.sso_tmForAddress;
    const FLOAT tmForAddress = tmPass < tmRoom ? tmPass : (tmRoom > 0.0f ? tmRoom : 0.0f);
    sso.sso_tmForAddress += tmForAddress;
    RatesOf(iClient).ar_tmJoinsWithoutPlayers += tmForAddress;
  }
  sso.sso_tvStepsCounted = tvNow;
}

void CServer::DropClientIfGone(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (_cmiComm.Server_IsClientUsed(iClient) && sso.sso_iLeaveState < 2) {
    return;
  }
  if (MayTellOfClient(iClient, 1)) {
    CPrintF(TranslateConst("Server: Client '%s' disconnected.\n", 0), (const char *)_cmiComm.Server_GetClientName(iClient));
  }
  _cmiComm.Server_ClearClient(iClient);
  HandleClientDisconected(iClient);
}
