#include <Engine/Network/Server.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/Functions.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

// The server's pass runs every 0.05 s: rates in bytes per second become bytes per pass.
static const INDEX SERVER_PASSES_PER_SECOND = 20;
// The network profile's counter of resent game-stream messages.
static const INDEX NETWORK_PROFILE_RESENDS = 0;
// A resend answer stops growing beyond this packed size.
static const SLONG MAX_RESEND_SIZE = 512;

static DOUBLE SecondsSince(const CTimerValue &tv)
{
  return (_pTimer->GetHighPrecisionTimer() - tv).GetSeconds();
}

// Session sockets.

static void FreshSocket(CSessionSocket &sso)
{
  sso.sso_iLeaveState = 0;
  sso.sso_iSentUpTo = -1;
  sso.sso_ctSyncFailures = 0;
  sso.sso_tvLastStreamSent = CTimerValue(SQUAD(0));
  sso.sso_tvLastLatencies = CTimerValue(SQUAD(0));
  sso.sso_sspLimits.Clear();
  sso.sso_tvQuietSince = CTimerValue(SQUAD(0));
  for (INDEX i = 0; i < CR_COUNT; i++) {
    sso.sso_aulAnswerTail[i] = 0;
    sso.sso_actRequests[i] = 0;
  }
  sso.sso_tvRequestsSince = CTimerValue(SQUAD(0));
  sso.sso_iLevelOffered = -1;
  sso.sso_bReplyDue = FALSE;
  sso.sso_bStateDue = FALSE;
  sso.sso_bListDue = FALSE;
  sso.sso_ulListCRC = 0;
  sso.sso_slMalformed.llWhen = -1;
  sso.sso_slMalformed.ctUnprinted = 0;
  sso.sso_slChatDropped.llWhen = -1;
  sso.sso_slChatDropped.ctUnprinted = 0;
  sso.sso_bRefused = FALSE;
  sso.sso_tvAdmitted = CTimerValue(SQUAD(0));
  sso.sso_bPlayerWaiting = FALSE;
  sso.sso_iStateAskedFor = -1;
  sso.sso_bListAsked = FALSE;
  sso.sso_iWaitingTurn = 0;
  sso.sso_fResendBytes = 0.0f;
  sso.sso_tvResendBytes = CTimerValue(SQUAD(0));
}

CSessionSocket::CSessionSocket(void)
{
  sso_bInUse = FALSE;
  sso_bVIPClient = FALSE;
  sso_bStreamOn = FALSE;
  sso_tvLastHeard = CTimerValue(SQUAD(-1));
  sso_tmNewestSync = -1.0f;
  sso_ctWantedPlayers = 0;
  sso_bWasAdmitted = FALSE;
  FreshSocket(*this);
}

CSessionSocket::~CSessionSocket(void)
{
}

void CSessionSocket::Clear(void)
{
  sso_bInUse = FALSE;
  sso_bWasAdmitted = FALSE;
  sso_ctWantedPlayers = 0;
  sso_bVIPClient = FALSE;
  sso_bStreamOn = FALSE;
  sso_tvLastHeard = CTimerValue(SQUAD(0));
  sso_tmNewestSync = -1.0f;
  sso_nsPending.Clear();
  FreshSocket(*this);
}

void CSessionSocket::Activate(void)
{
  sso_bInUse = TRUE;
  sso_bVIPClient = FALSE;
  sso_bStreamOn = FALSE;
  sso_tvLastHeard = CTimerValue(SQUAD(0));
  sso_tmNewestSync = -1.0f;
  FreshSocket(*this);
}

// A free slot has announced no players: a client that registers one through it without
// connecting first is refused as an observer would be.
void CSessionSocket::Deactivate(void)
{
  sso_bInUse = FALSE;
  sso_ctWantedPlayers = 0;
  sso_nsPending.Clear();
  FreshSocket(*this);
}

BOOL CSessionSocket::IsActive(void)
{
  return sso_bInUse;
}

// The limits come from outside: kept in the range the clients' own settings are kept in.
void CSessionSocket::ReadLimits(CNetworkMessage &nm)
{
  nm >> sso_sspLimits;
  ClampLimits();
}

void CSessionSocket::ClampLimits(void)
{
  sso_sspLimits.ssp_ctActions = Clamp(sso_sspLimits.ssp_ctActions, INDEX(1), INDEX(20));
  sso_sspLimits.ssp_iMaxRate = Clamp(sso_sspLimits.ssp_iMaxRate, INDEX(100), INDEX(1000000));
  sso_sspLimits.ssp_iMinRate = Clamp(sso_sspLimits.ssp_iMinRate, INDEX(100), INDEX(1000000));
}

// The server's life.

static void NewSlots(CServer &srv)
{
  srv.srv_iPausedBy = -1;
  srv.srv_strPausedBy = "";
  srv.srv_tvPausedAt = CTimerValue(SQUAD(0));
  srv.srv_ctWaitingTurns = 0;
  srv.srv_aSockets.Clear();
  srv.srv_aSockets.New(SERVER_CLIENTS);
  srv.srv_aPlayerBuffers.Clear();
  srv.srv_aPlayerBuffers.New(SERVER_CLIENTS);
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    srv.srv_aPlayerBuffers[i].pbf_iPlayer = i;
  }
}

CServer::CServer(void)
{
  srv_bRunning = FALSE;
  srv_tmTickTime = 0.0f;
  srv_iSequence = -1;
  srv_bPaused = FALSE;
  srv_bFinished = FALSE;
  srv_fTickCredit = 0.0f;
  NewSlots(*this);
}

CServer::~CServer(void)
{
}

void CServer::Start_t(void)
{
  srv_aSyncChecks.Clear();
  srv_tmTickTime = 0.0f;
  srv_iSequence = -1;
  srv_bRunning = TRUE;
  srv_bPaused = FALSE;
  srv_bFinished = FALSE;
  srv_fTickCredit = 0.0f;
  srv_iPausedBy = -1;
  Defence_Forget();
  _cmiComm.Server_Init_t();
  if (_cmiComm.IsNetworkEnabled()) {
    GameAgent_ServerInit();
  }
}

void CServer::Stop(void)
{
  GameAgent_ServerEnd();
  for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
    if (srv_aSockets[iSocket].sso_bInUse) {
      SendDisconnectMessage(iSocket, TranslateConst("Server stopped.", 0));
    }
  }
  // give the orders a second at most to leave; a client the transport drops frees its socket
  for (INDEX iRound = 0; iRound < 10; iRound++) {
    BOOL bAnyInUse = FALSE;
    for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
      bAnyInUse |= srv_aSockets[iSocket].sso_bInUse;
    }
    if (!bAnyInUse) {
      break;
    }
    _cmiComm.Server_Update();
    _pTimer->Sleep(100);
  }
  _cmiComm.Server_Close();
  NewSlots(*this);
  srv_aSyncChecks.Clear();
  srv_bRunning = FALSE;
}

void CServer::ServerLoop(void)
{
  if (!srv_bRunning) {
    return;
  }
  HandleAll();
  EndLongPause();
  // join answers that waited (a state asked for while the level changed, or answers beyond the
  // address's share) go out once they may
  for (INDEX iSocket = 1; iSocket < SERVER_CLIENTS; iSocket++) {
    SendDueAnswers(iSocket);
  }

  CSessionState &ses = *_pNetwork->nl_psesState;
  const BOOL bHalted = srv_bPaused || _pNetwork->nl_bPausedLocally || _pNetwork->IsWaitingForPlayers()
                    || srv_bFinished || ser_bWaitFirstPlayer;
  // ticks only while this machine's own session keeps up with real time
  const FLOAT tmBehind = _pTimer->GetRealTimeTick() - ses.sst_tmLastRealTick;
  if (ses.sst_bKeepingUp && !bHalted && tmBehind <= 2.01f * CTimer::TickQuantum) {
    srv_fTickCredit += _pNetwork->nl_fGameSpeed * ses.sst_fRealTimeFactor;
    if (srv_fTickCredit >= 1.0f) {
      INDEX ctTicks = INDEX(srv_fTickCredit);
      if (ctTicks < 1) {
        ctTicks = 1;
      }
      srv_fTickCredit -= ctTicks;
      for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
        MakeAllActions();
      }
    }
  }

  for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
    CSessionSocket &sso = srv_aSockets[iSocket];
    if (iSocket == 0 || (sso.sso_bInUse && sso.sso_bStreamOn)) {
      SendGameStreamBlocks(iSocket);
    }
    // every socket in use gets each tick's block: one whose stream is not on (an observer that
    // never checks its files) or that takes nothing (a link that cannot carry the stream) keeps
    // no more of them than one that is served
    if (iSocket == 0 || sso.sso_bInUse) {
      sso.sso_nsPending.RemoveOlderBlocksBySequence(srv_iSequence - ser_iRememberBehind);
    }
  }
}

// Counting.

// Socket 0 and the sockets in use that the predicate accepts.
template<class Predicate>
static INDEX CountClients(CServer &srv, Predicate bAccepted)
{
  INDEX ct = 0;
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv.srv_aSockets[i];
    ct += ((i == 0 || sso.sso_bInUse) && bAccepted(sso)) ? 1 : 0;
  }
  return ct;
}

// The active player slots that the predicate accepts.
template<class Predicate>
static INDEX CountPlayers(CServer &srv, Predicate bAccepted)
{
  INDEX ct = 0;
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    const CPlayerBuffer &plb = srv.srv_aPlayerBuffers[i];
    ct += (plb.pbf_bActive && bAccepted(plb)) ? 1 : 0;
  }
  return ct;
}

INDEX CServer::GetPlayersCount(void)
{
  return CountPlayers(*this, [](const CPlayerBuffer &) { return TRUE; });
}

INDEX CServer::GetVIPPlayersCount(void)
{
  return CountPlayers(*this, [this](const CPlayerBuffer &plb) {
    return srv_aSockets[plb.pbf_iClient].sso_bVIPClient;
  });
}

INDEX CServer::GetClientsCount(void)
{
  return CountClients(*this, [](const CSessionSocket &) { return TRUE; });
}

INDEX CServer::GetVIPClientsCount(void)
{
  return CountClients(*this, [](const CSessionSocket &sso) { return sso.sso_bVIPClient; });
}

INDEX CServer::GetObserversCount(void)
{
  return CountClients(*this, [](const CSessionSocket &sso) { return sso.sso_ctWantedPlayers == 0; });
}

INDEX CServer::GetPlayersCountForClient(INDEX iClient)
{
  return CountPlayers(*this, [iClient](const CPlayerBuffer &plb) { return plb.pbf_iClient == iClient; });
}

CPlayerBuffer *CServer::FirstInactivePlayer(void)
{
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    if (!srv_aPlayerBuffers[i].pbf_bActive) {
      return &srv_aPlayerBuffers[i];
    }
  }
  return NULL;
}

BOOL CServer::CharacterNameIsUsed(CPlayerCharacter &pcCharacter)
{
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    const CPlayerBuffer &plb = srv_aPlayerBuffers[i];
    if (plb.pbf_bActive && plb.pbf_pcCharacter == pcCharacter) {
      return TRUE;
    }
  }
  return FALSE;
}

ULONG CServer::MaskOfPlayersOnClient(INDEX iClient)
{
  ULONG ulMask = 0;
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    const CPlayerBuffer &plb = srv_aPlayerBuffers[i];
    if (plb.pbf_bActive && plb.pbf_iClient == iClient) {
      ulMask |= 1UL << i;
    }
  }
  return ulMask;
}

// The game stream.

void CServer::MakeAllActions(void)
{
  // counted from the tick, never added up: every tick's time is an exact multiple of the quantum
  srv_tmTickTime = CTimer::NextTickTime(srv_tmTickTime);
  srv_iSequence++;
  for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
    CSessionSocket &sso = srv_aSockets[iSocket];
    if (iSocket != 0 && !sso.sso_bInUse) {
      continue;
    }
    // each client gets its own block: only the owner of a player learns its time stamps
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, srv_iSequence);
    nsb << srv_tmTickTime;
    for (INDEX iPlayer = 0; iPlayer < SERVER_CLIENTS; iPlayer++) {
      CPlayerBuffer &plb = srv_aPlayerBuffers[iPlayer];
      if (plb.pbf_bActive) {
        plb.CreateActionPacket(nsb, iSocket);
      }
    }
    sso.sso_nsPending.AddBlock(nsb);
  }
  for (INDEX iPlayer = 0; iPlayer < SERVER_CLIENTS; iPlayer++) {
    CPlayerBuffer &plb = srv_aPlayerBuffers[iPlayer];
    if (plb.pbf_bActive) {
      plb.AdvanceActionBuffer();
    }
  }
}

void CServer::AddBlockToAllSessions(CNetworkStreamBlock &nsb)
{
  for (INDEX iSocket = 0; iSocket < SERVER_CLIENTS; iSocket++) {
    CSessionSocket &sso = srv_aSockets[iSocket];
    if (iSocket == 0 || sso.sso_bInUse) {
      sso.sso_nsPending.AddBlock(nsb);
    }
  }
}

// A rate in bytes per second as bytes of one pass, under the server's own cap.
static SLONG BytesPerPass(INDEX iRate)
{
  SLONG sl = iRate / SERVER_PASSES_PER_SECOND;
  sl = sl < 0 ? 0 : (sl > 1000 ? 1000 : sl);
  const SLONG slCap = ser_iMaxAllowedBPS / SERVER_PASSES_PER_SECOND - 11;
  return sl < slCap ? sl : slCap;
}

// What the server sends a client, its stream and the resends it asks for, stays within the
// server's cap for one client (ser_iMaxAllowedBPS a second), whatever rate the client announced:
// the resends take what the stream leaves of it, up to a quarter of a second's worth at once
// (one answer at least), and go while some is left, one answer's debt at most. The stream keeps
// its own limits: what it sends counts, down to a quarter of a second's debt, so that a stream
// that takes the whole cap leaves the resends what it does not use. A cap below one answer a
// second resends at that.
static FLOAT ResendBytesPerSecond(void)
{
  return FLOAT(ser_iMaxAllowedBPS > MAX_RESEND_SIZE ? ser_iMaxAllowedBPS : MAX_RESEND_SIZE);
}

static FLOAT ResendBytesAtOnce(void)
{
  const FLOAT fQuarter = ResendBytesPerSecond() / 4.0f;
  return fQuarter > FLOAT(MAX_RESEND_SIZE) ? fQuarter : FLOAT(MAX_RESEND_SIZE);
}

// The client's resend bytes, refilled to now.
static FLOAT &ResendBytes(CSessionSocket &sso)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if (sso.sso_tvResendBytes.tv_llValue == 0) {
    sso.sso_fResendBytes = ResendBytesAtOnce();
  } else {
    const DOUBLE dSeconds = Clamp((tvNow - sso.sso_tvResendBytes).GetSeconds(), 0.0, 1.0);
    const FLOAT fRefilled = sso.sso_fResendBytes + FLOAT(dSeconds) * ResendBytesPerSecond();
    sso.sso_fResendBytes = fRefilled < ResendBytesAtOnce() ? fRefilled : ResendBytesAtOnce();
  }
  sso.sso_tvResendBytes = tvNow;
  return sso.sso_fResendBytes;
}

static void SendLatencies(CServer &srv, INDEX iClient)
{
  CNetworkMessage nm(MSG_INF_LATENCIES);
  for (INDEX iPlayer = 0; iPlayer < SERVER_CLIENTS; iPlayer++) {
    CPlayerBuffer &plb = srv.srv_aPlayerBuffers[iPlayer];
    INDEX iActive = plb.pbf_bActive ? 1 : 0;
    nm.WriteBits(&iActive, 1);
    if (iActive) {
      nm.WriteBits(&plb.pbf_iPing, 10);
    }
  }
  _pNetwork->SendToClient(iClient, nm);
}

void CServer::SendGameStreamBlocks(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  // the transport spaces a client's packets to its rate, and a message goes each pass whatever
  // the rate: while what waits for a link that cannot carry it is full, the client gets nothing
  // more, and falls behind (to be ordered out once it asks for blocks no longer kept)
  if (iClient != 0 && !HasRoomFor(iClient, MAX_PACKET_SIZE)) {
    return;
  }
  SLONG slMax = BytesPerPass(sso.sso_sspLimits.ssp_iMaxRate);
  SLONG slMin = BytesPerPass(sso.sso_sspLimits.ssp_iMinRate);
  if (iClient == 0 && !cli_bPredictIfServer) {
    slMax = 1000000;
    slMin = 0;
  }

  // new blocks in rising order up to the maximum; then, while the message is below the
  // minimum, blocks already sent in falling order, so lost ones arrive without a request
  CNetworkMessage nmCollection(MSG_GAMESTREAMBLOCKS);
  CNetworkMessage nmCandidate(MSG_GAMESTREAMBLOCKS);
  CNetworkMessage nmToSend(MSG_GAMESTREAMBLOCKS);
  INDEX iSequence = sso.sso_iSentUpTo + 1;
  INDEX iStep = +1;
  INDEX ctAccepted = 0;
  INDEX iMaxAccepted = -1;
  for (INDEX iPass = 0; iPass < 100; iPass++) {
    CNetworkStreamBlock *pnsb = NULL;
    if (sso.sso_nsPending.GetBlockBySequence(iSequence, pnsb) != 1) {
      if (iStep == -1 || ctAccepted == 0) {
        break;
      }
      iSequence = sso.sso_iSentUpTo;
      iStep = -1;
      continue;
    }
    if (pnsb->nm_slUsed + nmCollection.nm_slUsed > SERVER_MAX_COLLECTION_SIZE) {
      break;
    }
    pnsb->WriteToMessage(nmCollection);
    nmCandidate.Reinit();
    nmCollection.PackDefault(nmCandidate);
    if (nmCandidate.nm_slUsed > MAX_PACKET_SIZE) {
      break;
    }
    if (ctAccepted > 0) {
      if ((iStep == +1 && nmCandidate.nm_slUsed >= slMax) || (iStep == -1 && nmCandidate.nm_slUsed >= slMin)) {
        break;
      }
    }
    nmToSend = nmCandidate;
    ctAccepted++;
    iMaxAccepted = iMaxAccepted > pnsb->nsb_iSeq ? iMaxAccepted : pnsb->nsb_iSeq;
    iSequence += iStep;
  }

  if (ctAccepted > 0) {
    _pNetwork->SendToClient(iClient, nmToSend);
    FLOAT &fResendBytes = ResendBytes(sso);
    const FLOAT fLeft = fResendBytes - FLOAT(nmToSend.nm_slUsed);
    const FLOAT fDebt = -ResendBytesAtOnce();
    fResendBytes = fLeft > fDebt ? fLeft : (fResendBytes < fDebt ? fResendBytes : fDebt);
    sso.sso_iSentUpTo = sso.sso_iSentUpTo > iMaxAccepted ? sso.sso_iSentUpTo : iMaxAccepted;
    sso.sso_tvLastStreamSent = _pTimer->GetHighPrecisionTimer();
    sso.sso_nsPending.RemoveOlderBlocksBySequence(srv_iSequence - ser_iRememberBehind);
    const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
    if ((tvNow - sso.sso_tvLastLatencies).GetSeconds() > ser_tmPingUpdate) {
      SendLatencies(*this, iClient);
      sso.sso_tvLastLatencies = tvNow;
    }
  } else if (SecondsSince(sso.sso_tvLastStreamSent) > ser_tmKeepAlive) {
    CNetworkMessage nmKeepAlive(MSG_INF_HEARTBEAT);
    _pNetwork->SendToClient(iClient, nmKeepAlive);
    sso.sso_tvLastStreamSent = _pTimer->GetHighPrecisionTimer();
  }
}

void CServer::ResendGameStreamBlocks(INDEX iClient, INDEX iSequence0, INDEX ctSequences)
{
  const CTString strClient = _cmiComm.Server_GetClientName(iClient);
  // the client's numbers may name a range that wraps: told as they wrap; the line's end is told
  // when the answer is made, so the log takes the whole line or none of it
  const CTString strTold(0, TranslateConst("Server: Resending sequences %d-%d(%d) to '%s'...", 0),
                         iSequence0, INDEX(ULONG(iSequence0) + ULONG(ctSequences) - 1), ctSequences, (const char *)strClient);
  const BOOL bTell = net_bReportMiscErrors && FitsTheLog(iClient, SLONG(strlen(strTold)) + 40);
  if (bTell) {
    CPrintF("%s", (const char *)strTold);
  }
  CSessionSocket &sso = srv_aSockets[iClient];
  CNetworkMessage nmCollection(MSG_GAMESTREAMBLOCKS);
  CNetworkMessage nmCandidate(MSG_GAMESTREAMBLOCKS);
  CNetworkMessage nmToSend(MSG_GAMESTREAMBLOCKS);
  INDEX ctSent = 0;
  // the held blocks are walked from the first one asked for, in rising order: a request costs
  // at most the blocks the stream holds, however many sequences it names (and the sequences
  // compared stay within the held ones, so they never wrap)
  CNetworkStreamBlock *pnsb = sso.sso_nsPending.GetOldestBlockFrom(iSequence0);
  for (INDEX iOffset = 0; iOffset < ctSequences; iOffset++) {
    if (pnsb == NULL || pnsb->nsb_iSeq != iSequence0 + iOffset) {
      SendDisconnectMessage(iClient, TRANS("Gamestream synchronization lost"));
      return;
    }
    // a collection that fills its message before it packs to the limit ends the answer too
    if (pnsb->nm_slUsed + nmCollection.nm_slUsed > SERVER_MAX_COLLECTION_SIZE) {
      break;
    }
    pnsb->WriteToMessage(nmCollection);
    nmCandidate.Reinit();
    nmCollection.PackDefault(nmCandidate);
    // the first block asked for goes whenever it fits a packet, as it does in the stream
    if (nmCandidate.nm_slUsed > MAX_PACKET_SIZE || (ctSent > 0 && nmCandidate.nm_slUsed > MAX_RESEND_SIZE)) {
      break;
    }
    nmToSend = nmCandidate;
    ctSent++;
    pnsb = sso.sso_nsPending.GetNextNewerBlock(*pnsb);
  }
  _pfNetworkProfile->IncrementCounter(NETWORK_PROFILE_RESENDS);
  // beyond the cap it is dropped, as a lost packet would be
  FLOAT &fResendBytes = ResendBytes(sso);
  if (fResendBytes > 0.0f && HasRoomFor(iClient, nmToSend.nm_slUsed)) {
    _pNetwork->SendToClient(iClient, nmToSend);
    fResendBytes -= FLOAT(nmToSend.nm_slUsed);
  }
  if (bTell) {
    CPrintF(TranslateConst(" sent %d-%d(%d - %db)\n", 0), iSequence0, INDEX(ULONG(iSequence0) + ULONG(ctSent) - 1), ctSent,
            nmToSend.nm_slUsed);
  }
}

// What waits for a client's link stays within a quarter of a second of its rate (two packets at
// least), so that no client can grow the server's memory or hold up the game stream of another.
BOOL CServer::HasRoomFor(INDEX iClient, SLONG slSize)
{
  const SLONG slQuarter = srv_aSockets[iClient].sso_sspLimits.ssp_iMaxRate / 4;
  const SLONG slRoom = slQuarter > 2 * MAX_PACKET_SIZE ? slQuarter : 2 * MAX_PACKET_SIZE;
  return cm_aciClients[iClient].ci_pbOutputBuffer.pb_slSize + slSize <= slRoom;
}

// Answers and relays that the clients ask for as often as they like are dropped beyond that, as
// a lost packet would be.
void CServer::SendIfRoom(INDEX iClient, const CNetworkMessage &nm)
{
  if (HasRoomFor(iClient, nm.nm_slUsed)) {
    _pNetwork->SendToClient(iClient, nm);
  }
}

// Synchronisation checks.

// The checks kept are allocated at once and searched for each client's check: more than a day's
// worth at one a second, more than any game needs.
static const INDEX MAX_SYNC_CHECKS = 100000;

INDEX CServer::SyncChecksKept(void)
{
  if (ser_iSyncCheckBuffer < 1) {
    ser_iSyncCheckBuffer = 1;
  }
  if (ser_iSyncCheckBuffer > MAX_SYNC_CHECKS) {
    ser_iSyncCheckBuffer = MAX_SYNC_CHECKS;
  }
  return ser_iSyncCheckBuffer;
}

void CServer::AddSyncCheck(const CSyncCheck &sc)
{
  const INDEX ctChecks = SyncChecksKept();
  if (srv_aSyncChecks.Count() != ctChecks) {
    srv_aSyncChecks.Clear();
    srv_aSyncChecks.New(ctChecks);
    for (INDEX i = 0; i < ctChecks; i++) {
      srv_aSyncChecks[i].sc_tmTick = -1.0f;
      srv_aSyncChecks[i].sc_iSequence = -1;
      srv_aSyncChecks[i].sc_ulCRC = 0;
      srv_aSyncChecks[i].sc_iLevel = 0;
    }
  }
  // the oldest check makes room; the first of equally old ones
  INDEX iOldest = 0;
  for (INDEX i = 1; i < ctChecks; i++) {
    if (srv_aSyncChecks[i].sc_tmTick < srv_aSyncChecks[iOldest].sc_tmTick) {
      iOldest = i;
    }
  }
  srv_aSyncChecks[iOldest] = sc;
}

INDEX CServer::FindSyncCheck(FLOAT tmTick, CSyncCheck &sc)
{
  BOOL bLaterThanSome = FALSE;
  for (INDEX i = 0; i < srv_aSyncChecks.Count(); i++) {
    const CSyncCheck &scStored = srv_aSyncChecks[i];
    if (scStored.sc_tmTick == tmTick) {
      sc = scStored;
      return 0;
    }
    bLaterThanSome |= tmTick > scStored.sc_tmTick;
  }
  return bLaterThanSome ? 1 : -1;
}
