#include <Engine/Network/CommunicationInterface.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Templates/StaticArray.cpp>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

ULONG cm_ulLocalHost = 0;
CTString cm_strName;
CTString cm_strAddress;
CTCriticalSection cm_csComm;
BOOL cm_bNetworkInitialized = FALSE;
CClientInterface cm_aciClients[SERVER_CLIENTS];
CClientInterface cm_ciBroadcast;
CClientInterface cm_ciLocalClient;
CCommunicationInterface _cmiComm;

// The names of the socket layer's errors, each its own description. EAGAIN is listed twice:
// it is also this platform's EWOULDBLOCK.
static const struct ErrorCode _aecSocketErrors[] = {
  ERRORCODE(EINTR, "EINTR"),
  ERRORCODE(EAGAIN, "EAGAIN"),
  ERRORCODE(EIO, "EIO"),
  ERRORCODE(EISDIR, "EISDIR"),
  ERRORCODE(EBADF, "EBADF"),
  ERRORCODE(EINVAL, "EINVAL"),
  ERRORCODE(EFAULT, "EFAULT"),
  ERRORCODE(EPROTONOSUPPORT, "EPROTONOSUPPORT"),
  ERRORCODE(ENFILE, "ENFILE"),
  ERRORCODE(EACCES, "EACCES"),
  ERRORCODE(ENOBUFS, "ENOBUFS"),
  ERRORCODE(ENOMEM, "ENOMEM"),
  ERRORCODE(ENOTSOCK, "ENOTSOCK"),
  ERRORCODE(EOPNOTSUPP, "EOPNOTSUPP"),
  ERRORCODE(EPERM, "EPERM"),
  ERRORCODE(ECONNABORTED, "ECONNABORTED"),
  ERRORCODE(ECONNREFUSED, "ECONNREFUSED"),
  ERRORCODE(ENETUNREACH, "ENETUNREACH"),
  ERRORCODE(EADDRINUSE, "EADDRINUSE"),
  ERRORCODE(EINPROGRESS, "EINPROGRESS"),
  ERRORCODE(EALREADY, "EALREADY"),
  ERRORCODE(EAGAIN, "EAGAIN"),
  ERRORCODE(EAFNOSUPPORT, "EAFNOSUPPORT"),
  ERRORCODE(EADDRNOTAVAIL, "EADDRNOTAVAIL"),
  ERRORCODE(ETIMEDOUT, "ETIMEDOUT"),
  ERRORCODE(ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT"),
  ERRORCODE(ENAMETOOLONG, "ENAMETOOLONG"),
  ERRORCODE(ENOTDIR, "ENOTDIR"),
  ERRORCODE(ELOOP, "ELOOP"),
  ERRORCODE(EROFS, "EROFS"),
  ERRORCODE(EISCONN, "EISCONN"),
  ERRORCODE(EMSGSIZE, "EMSGSIZE"),
  ERRORCODE(ENODEV, "ENODEV"),
  ERRORCODE(ECONNRESET, "ECONNRESET"),
  ERRORCODE(ENOTCONN, "ENOTCONN"),
  ERRORCODE(ENOSR, "ENOSR"),
};
const struct ErrorTable SocketErrors = ERRORTABLE(_aecSocketErrors);

// Milliseconds of the high-precision clock, for packet reports.
static unsigned long ReportTime(void)
{
  return (unsigned long)(_pTimer->GetHighPrecisionTimer().GetSeconds() * 1000.0);
}

// ---------------------------------------------------------------- set-up

CCommunicationInterface::CCommunicationInterface(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cci_bBound = FALSE;
  cci_bInitialized = FALSE;
  cci_bSocketsOpen = FALSE;
  cci_bServer = FALSE;
  cci_bClientInitialized = FALSE;
  cci_hSocket = -1;
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  cci_pbMasterInput.Clear();
  cci_pbMasterOutput.Clear();
}

CCommunicationInterface::~CCommunicationInterface(void)
{
  // the process ends: nothing is sent any more, but the descriptor goes back
  if (cci_hSocket >= 0) {
    close(cci_hSocket);
    cci_hSocket = -1;
  }
  cci_pbMasterInput.Clear();
  cci_pbMasterOutput.Clear();
}

void CCommunicationInterface::Init(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cci_bSocketsOpen = FALSE;
  cci_bInitialized = TRUE;
  cm_bNetworkInitialized = FALSE;
  cci_pbMasterInput.Clear();
  cci_pbMasterOutput.Clear();
}

void CCommunicationInterface::Close(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_bNetworkInitialized = FALSE;
  cci_bInitialized = FALSE;
  cm_ciLocalClient.ci_bClientLocal = FALSE;
  cci_pbMasterInput.Clear();
  cci_pbMasterOutput.Clear();
}

void CCommunicationInterface::InitWinsock(void)
{
  cci_bSocketsOpen = TRUE;
}

void CCommunicationInterface::EndWinsock(void)
{
  cci_bSocketsOpen = FALSE;
}

void CCommunicationInterface::CloseSocket(void)
{
  // the descriptor goes back even when the flags were reset under it
  if (cci_hSocket >= 0) {
    close(cci_hSocket);
    cci_hSocket = -1;
  }
  if (cci_bSocketsOpen) {
    cm_ciBroadcast.Clear();
    cci_bSocketsOpen = FALSE;
    cci_bBound = FALSE;
  }
  cci_pbMasterInput.Clear();
  cci_pbMasterOutput.Clear();
  cm_bNetworkInitialized = cci_bSocketsOpen;
}

void CCommunicationInterface::Unprepare(void)
{
  CloseSocket();
}

BOOL CCommunicationInterface::IsNetworkEnabled(void)
{
  return cm_bNetworkInitialized;
}

void CCommunicationInterface::GetHostName(CTString &strName, CTString &strAddress)
{
  strName = cm_strName;
  strAddress = cm_strAddress;
}

// The IPv4 addresses a name stands for, host order, in the name service's order; a dotted
// address is its own only address.
INDEX NET_LookUpHost(const char *strName, ULONG *aulHosts, INDEX ctMax)
{
  const in_addr_t ulDotted = inet_addr(strName);
  if (ulDotted != INADDR_NONE) {
    aulHosts[0] = ntohl(ulDotted);
    return 1;
  }
  const hostent *phe = gethostbyname(strName);
  if (phe == NULL || phe->h_addrtype != AF_INET || phe->h_length != 4) {
    return 0;
  }
  INDEX ctHosts = 0;
  for (char **ppchAddress = phe->h_addr_list; *ppchAddress != NULL && ctHosts < ctMax; ppchAddress++) {
    in_addr ia;
    memcpy(&ia, *ppchAddress, sizeof(ia));
    aulHosts[ctHosts++] = ntohl(ia.s_addr);
  }
  return ctHosts;
}

static CTString DottedAddress(ULONG ulHost)
{
  in_addr ia;
  ia.s_addr = htonl(ulHost);
  char strDotted[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &ia, strDotted, sizeof(strDotted));
  return strDotted;
}

void CCommunicationInterface::OpenSocketAsPrepared_t(BOOL bClient)
{
  CreateSocket_t();
  // a client is not bound: the system gives it a port at its first send
  if (!bClient) {
    Bind_t(cm_ulLocalHost, net_iPort);
  }
  SetNonBlocking_t();
  cci_pbMasterInput.pb_ppbsStats = NULL;
  cci_pbMasterOutput.pb_ppbsStats = NULL;
  cm_ciBroadcast.SetLocal(NULL);
  CPrintF("  opened socket: \n");
}

void CCommunicationInterface::PrepareForUse(BOOL bUseNetwork, BOOL bClient)
{
  try {
    PrepareForUse_t(bUseNetwork, bClient);
  } catch (char *) {
    // reported already; the provider counts as prepared, without a socket
  }
}

void CCommunicationInterface::PrepareForUse_t(BOOL bUseNetwork, BOOL bClient)
{
  // the simulated links start afresh, and so do the settings that are their limits
  _pbsSend.Clear();
  _pbsRecv.Clear();

  if (cm_bNetworkInitialized || cci_hSocket >= 0) {
    CloseSocket();
  }
  GameAgent_EnumCancel();
  cci_bSocketsOpen = FALSE;

  if (!bUseNetwork) {
    cm_bNetworkInitialized = FALSE;
    return;
  }

  CPrintF(TRANS("Initializing TCP/IP...\n"));
  CPrintF(bClient ? TRANS("  opening as client\n") : TRANS("  opening as server\n"));
  cci_bSocketsOpen = TRUE;
  cm_ulLocalHost = 0;

  if (net_strLocalHost != "") {
    CPrintF("  user forced local address: %s\n", (const char *)net_strLocalHost);
    cm_strName = net_strLocalHost;
    ULONG ulHost = 0;
    if (NET_LookUpHost(net_strLocalHost, &ulHost, 1) == 1 && ulHost != 0 && ulHost != 0xFFFFFFFF) {
      cm_ulLocalHost = ulHost;
    } else {
      cm_ulLocalHost = 0;
      CPrintF("  requested local address is invalid\n");
    }
  }

  CPrintF("  getting local addresses\n");
  char strHostName[256];
  if (gethostname(strHostName, sizeof(strHostName) - 1) != 0) {
    strHostName[0] = 0;
  }
  strHostName[sizeof(strHostName) - 1] = 0;
  cm_strName = strHostName;
  // every address of the name: the list grows until it holds them all
  CStaticArray<ULONG> aulHosts;
  INDEX ctHosts = 0;
  for (INDEX ctRoom = 16;; ctRoom *= 2) {
    aulHosts.Clear();
    aulHosts.New(ctRoom);
    ctHosts = NET_LookUpHost(strHostName, &aulHosts[0], ctRoom);
    if (ctHosts < ctRoom) {
      break;
    }
  }
  if (ctHosts > 0) {
    cm_strAddress = "";
    for (INDEX i = 0; i < ctHosts; i++) {
      cm_strAddress += (i > 0 ? ", " : "") + DottedAddress(aulHosts[i]);
    }
  }
  CPrintF("  local addresses: %s (%s)\n", (const char *)cm_strName, (const char *)cm_strAddress);
  CPrintF("  port: %d\n", net_iPort);

  try {
    OpenSocketAsPrepared_t(bClient);
  } catch (char *strError) {
    CPrintF("  cannot open UDP socket: %s\n", strError);
    cm_bNetworkInitialized = cci_bSocketsOpen;
    throw;
  }
  cm_bNetworkInitialized = cci_bSocketsOpen;
}

// ---------------------------------------------------------------- the socket

CTString CCommunicationInterface::GetSocketError(INDEX iError)
{
  CTString strError;
  strError.PrintF(TRANS("Socket %d, Error %d (%s)"), cci_hSocket, iError, ErrorDescription(&SocketErrors, iError));
  return strError;
}

void CCommunicationInterface::CreateSocket_t(void)
{
  cci_hSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  cci_bBound = FALSE;
  if (cci_hSocket < 0) {
    ThrowF_t(TRANS("Cannot open socket. %s"), (const char *)GetSocketError(errno));
  }
}

void CCommunicationInterface::Bind_t(ULONG ulLocalHost, ULONG ulLocalPort)
{
  if (cci_hSocket < 0) {
    return;
  }
  sockaddr_in sin;
  memset(&sin, 0, sizeof(sin));
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(ulLocalHost);
  sin.sin_port = htons((UWORD)ulLocalPort);
  if (bind(cci_hSocket, (sockaddr *)&sin, sizeof(sin)) != 0) {
    ThrowF_t(TRANS("Cannot bind socket. %s"), (const char *)GetSocketError(errno));
  }
  cci_bBound = TRUE;
}

void CCommunicationInterface::SetNonBlocking_t(void)
{
  if (cci_hSocket < 0) {
    return;
  }
  const int iFlags = fcntl(cci_hSocket, F_GETFL);
  if (iFlags < 0 || fcntl(cci_hSocket, F_SETFL, iFlags | O_NONBLOCK) != 0) {
    ThrowF_t(TRANS("Cannot set socket to non-blocking mode. %s"), (const char *)GetSocketError(errno));
  }
}

// The address of one end of the socket, host order; 0 and 0 without a socket.
static void GetSocketAddress_t(CCommunicationInterface &cci, int (*pfnGet)(int, sockaddr *, socklen_t *),
                               const char *strError, ULONG &ulHost, ULONG &ulPort)
{
  ulHost = 0;
  ulPort = 0;
  if (cci.cci_hSocket < 0) {
    return;
  }
  sockaddr_in sin;
  socklen_t slSize = sizeof(sin);
  if (pfnGet(cci.cci_hSocket, (sockaddr *)&sin, &slSize) != 0) {
    ThrowF_t(strError, (const char *)cci.GetSocketError(errno));
  }
  ulHost = ntohl(sin.sin_addr.s_addr);
  ulPort = ntohs(sin.sin_port);
}

void CCommunicationInterface::GetLocalAddress_t(ULONG &ulHost, ULONG &ulPort)
{
  GetSocketAddress_t(*this, &getsockname, TRANS("Cannot get local address on socket. %s"), ulHost, ulPort);
}

void CCommunicationInterface::GetRemoteAddress_t(ULONG &ulHost, ULONG &ulPort)
{
  GetSocketAddress_t(*this, &getpeername, TRANS("Cannot get remote address on socket. %s"), ulHost, ulPort);
}

void CCommunicationInterface::OpenSocket_t(ULONG ulLocalHost, ULONG ulLocalPort)
{
  CreateSocket_t();
  if (ulLocalPort != 0) {
    Bind_t(ulLocalHost, ulLocalPort);
  }
  SetNonBlocking_t();
}

CTString CCommunicationInterface::AddressToString(ULONG ulHost)
{
  if (net_bLookupHostNames) {
    sockaddr_in sin;
    memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(ulHost);
    char strName[NI_MAXHOST];
    if (getnameinfo((sockaddr *)&sin, sizeof(sin), strName, sizeof(strName), NULL, 0, NI_NAMEREQD) == 0) {
      return strName;
    }
  }
  return DottedAddress(ulHost);
}

ULONG CCommunicationInterface::StringToAddress(const CTString &strAddress)
{
  ULONG ulHost;
  if (NET_LookUpHost(strAddress, &ulHost, 1) == 1) {
    return ulHost;
  }
  return 0xFFFFFFFF;
}

// ---------------------------------------------------------------- datagrams

BOOL CCommunicationInterface::ReceiveDatagram(const UBYTE *pubDatagram, SLONG slSize, ULONG ulHost, UWORD uwPort)
{
  // a datagram cut to the receive buffer would be filed as if whole
  if (slSize <= MAX_HEADER_SIZE || slSize > MAX_UDP_BLOCK_SIZE) {
    if (net_bReportMiscErrors) {
      Defence_PrintAbout(ulHost, LK_DATAGRAM, TRANS("WARNING: Bad UDP packet from '%s'\n"));
    }
    return TRUE;
  }
  if (net_fDropPackets > 0 && FLOAT(DOUBLE(rand()) / 2147483648.0) <= net_fDropPackets) {
    return FALSE;
  }
  CPacket *ppkt = new CPacket;
  ppkt->WriteToPacketRaw(pubDatagram, slSize);
  ppkt->pkt_adrAddress.adr_ulAddress = ulHost;
  ppkt->pkt_adrAddress.adr_uwPort = uwPort;
  if (net_bReportPackets == 1) {
    CPrintF("%lu: Received sequence: %d from ID: %d, reliable flag: %d\n", ReportTime(), ppkt->pkt_ulSequence,
            ppkt->pkt_adrAddress.adr_uwID, ppkt->pkt_ubFlags);
  }
  cci_pbMasterInput.AppendPacket(*ppkt, FALSE);
  return TRUE;
}

static SLONG SendDatagram(SLONG hSocket, const void *pvData, SLONG slSize, const sockaddr_in *psin)
{
  return SLONG(sendto(hSocket, pvData, size_t(slSize), 0, (const sockaddr *)psin, sizeof(*psin)));
}
CommSendFunction cm_pfnSend = &SendDatagram;

// Errors that only say the peer's port is closed (an ICMP answer to an earlier datagram).
static BOOL IsPortUnreachable(int iError)
{
  return iError == ECONNRESET || iError == ECONNREFUSED;
}

void CCommunicationInterface::UpdateMasterBuffers(void)
{
  if (cci_bBound) {
    for (;;) {
      UBYTE aubDatagram[MAX_UDP_BLOCK_SIZE];
      sockaddr_in sinFrom;
      socklen_t slFrom = sizeof(sinFrom);
      // the real size of a longer datagram, so that it is dropped rather than filed cut
      const ssize_t slReceived = recvfrom(cci_hSocket, aubDatagram, sizeof(aubDatagram), MSG_TRUNC,
                                          (sockaddr *)&sinFrom, &slFrom);
      if (slReceived < 0) {
        const int iError = errno;
        if (iError == EAGAIN || iError == EWOULDBLOCK || (IsPortUnreachable(iError) && !net_bReportICMPErrors)) {
          break;
        }
        // a failed receive names no sender: such lines are counted as from no address
        Defence_PrintF(0, LK_DATAGRAM, TRANS("Socket error during UDP receive. %s\n"),
                       (const char *)GetSocketError(iError));
        return;
      }
      const SLONG slSize = slReceived > MAX_UDP_BLOCK_SIZE + 1 ? MAX_UDP_BLOCK_SIZE + 1 : SLONG(slReceived);
      if (!ReceiveDatagram(aubDatagram, slSize, ntohl(sinFrom.sin_addr.s_addr), ntohs(sinFrom.sin_port))) {
        break;
      }
    }
  }

  while (!cci_pbMasterOutput.IsEmpty()) {
    CPacket *ppkt = cci_pbMasterOutput.PeekFirstPacket();
    sockaddr_in sinTo;
    memset(&sinTo, 0, sizeof(sinTo));
    sinTo.sin_family = AF_INET;
    sinTo.sin_addr.s_addr = htonl(ppkt->pkt_adrAddress.adr_ulAddress);
    sinTo.sin_port = htons(ppkt->pkt_adrAddress.adr_uwPort);
    const SLONG slSent = cm_pfnSend(cci_hSocket, ppkt->pkt_aubData, ppkt->pkt_slSize, &sinTo);
    cci_bBound = TRUE;
    if (slSent < 0) {
      const int iError = errno;
      // a full socket, or the pending answer to an earlier datagram: this one goes next pass
      if (iError == EAGAIN || iError == EWOULDBLOCK || (IsPortUnreachable(iError) && !net_bReportICMPErrors)) {
        break;
      }
      // anything else is this packet's own (a port 0, a broadcast address, no route): kept at the
      // head it would stop every later packet for good, so it goes as a lost datagram would; a
      // reliable one is resent by its interface as after any loss
      Defence_PrintF(ppkt->pkt_adrAddress.adr_ulAddress, LK_DATAGRAM, TRANS("Socket error during UDP send. %s\n"),
                     (const char *)GetSocketError(iError));
      cci_pbMasterOutput.RemoveFirstPacket(TRUE);
      continue;
    }
    if (slSent >= ppkt->pkt_slSize) {
      if (net_bReportPackets == 1) {
        CPrintF("%lu: Sent sequence: %d to ID: %d, reliable flag: %d\n", ReportTime(), ppkt->pkt_ulSequence,
                ppkt->pkt_adrAddress.adr_uwID, ppkt->pkt_ubFlags);
      }
      cci_pbMasterOutput.RemoveFirstPacket(TRUE);
    }
  }
}

void CCommunicationInterface::TakeOutput(CClientInterface &ci, BOOL bResend, const CTimerValue &tvNow)
{
  while (!ci.ci_pbOutputBuffer.IsEmpty() && ci.ci_pbOutputBuffer.PeekFirstPacket()->pkt_tvSendTime < tvNow) {
    CPacket *ppkt = ci.ci_pbOutputBuffer.GetFirstPacket();
    if (bResend && (ppkt->pkt_ubFlags & PKT_RELIABLE)) {
      CPacket *ppktCopy = new CPacket(*ppkt);
      ci.ci_pbWaitAckBuffer.AppendPacket(*ppktCopy, FALSE);
    }
    cci_pbMasterOutput.AppendPacket(*ppkt, FALSE);
  }
}

void CCommunicationInterface::ReportInvalidSender(const CPacket &pkt)
{
  if (net_bReportMiscErrors) {
    Defence_PrintAbout(pkt.pkt_adrAddress.adr_ulAddress, LK_DATAGRAM, TRANS("WARNING: Invalid message from: %s\n"));
  }
}

// A packet from where a connection's peer is: its address and its port. A client id alone is
// easily guessed, and taking it from anywhere would let a stranger speak for a client.
static BOOL IsFromPeer(const CPacket &pkt, const CClientInterface &ci)
{
  return pkt.pkt_adrAddress.adr_ulAddress == ci.ci_adrAddress.adr_ulAddress
      && pkt.pkt_adrAddress.adr_uwPort == ci.ci_adrAddress.adr_uwPort;
}

void CCommunicationInterface::DispatchServerPacket(CPacket *ppkt)
{
  if (ppkt->IsBroadcast()) {
    if (ppkt->pkt_ubFlags & PKT_ACKNOWLEDGE) {
      AcknowledgeHandShake(*ppkt);
    }
    cm_ciBroadcast.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
    return;
  }
  for (INDEX iClient = 0; iClient < SERVER_CLIENTS; iClient++) {
    CClientInterface &ci = cm_aciClients[iClient];
    if (ci.ci_adrAddress.adr_uwID == ppkt->pkt_adrAddress.adr_uwID && IsFromPeer(*ppkt, ci)) {
      ci.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
      return;
    }
  }
  // a connection without a slot: its session request waits for the server
  if (!FileAskPacket(ppkt)) {
    delete ppkt;
  }
}

void CCommunicationInterface::DispatchServerInput(void)
{
  // what waited for the server to decide its connection's request first, in the order it came
  DispatchAskedLater();
  while (!cci_pbMasterInput.IsEmpty()) {
    DispatchServerPacket(cci_pbMasterInput.GetFirstPacket());
  }
}

void CCommunicationInterface::DispatchClientInput(void)
{
  while (!cci_pbMasterInput.IsEmpty()) {
    CPacket *ppkt = cci_pbMasterInput.GetFirstPacket();
    const UWORD uwID = ppkt->pkt_adrAddress.adr_uwID;
    if (ppkt->IsBroadcast() && ppkt->pkt_ubFlags == 0) {
      cm_ciBroadcast.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
      continue;
    }
    if ((uwID == cm_ciLocalClient.ci_adrAddress.adr_uwID || ppkt->IsBroadcast()) && IsFromPeer(*ppkt, cm_ciLocalClient)) {
      cm_ciLocalClient.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
      continue;
    }
    ReportInvalidSender(*ppkt);
    delete ppkt;
  }
}

// ---------------------------------------------------------------- server side

void CCommunicationInterface::Server_Init_t(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  for (INDEX iClient = 0; iClient < SERVER_CLIENTS; iClient++) {
    CClientInterface &ci = cm_aciClients[iClient];
    ci.Clear();
    ci.ci_pbOutputBuffer.pb_ppbsStats = &_pbsSend;
    ci.ci_pbInputBuffer.pb_ppbsStats = &_pbsRecv;
  }
  cm_aciClients[0].ci_bUsed = TRUE;
  cm_aciClients[0].ci_bClientLocal = TRUE;
  cm_ciLocalClient.Clear();
  cm_ciLocalClient.ci_bUsed = TRUE;
  cm_ciLocalClient.ci_bClientLocal = TRUE;
  cm_ciLocalClient.ci_pbOutputBuffer.pb_ppbsStats = &_pbsSend;
  cm_ciLocalClient.ci_pbInputBuffer.pb_ppbsStats = &_pbsRecv;
  ForgetAdmissions();
  cci_bServer = TRUE;
}

void CCommunicationInterface::Server_Close(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  for (INDEX iClient = 0; iClient < SERVER_CLIENTS; iClient++) {
    cm_aciClients[iClient].Clear();
  }
  cci_bServer = FALSE;
}

void CCommunicationInterface::Server_ClearClient(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_aciClients[iClient].Clear();
}

BOOL CCommunicationInterface::Server_IsClientLocal(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return iClient == 0;
}

BOOL CCommunicationInterface::Server_IsClientUsed(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_aciClients[iClient].ci_bUsed;
}

CTString CCommunicationInterface::Server_GetClientName(INDEX iClient)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  if (iClient == 0) {
    return TRANS("Local machine");
  }
  // looked up once per admission: a name server that is slow or gone would stall every report
  CClientInterface &ci = cm_aciClients[iClient];
  if (ci.ci_strAddress == "") {
    ci.ci_strAddress = AddressToString(ci.ci_adrAddress.adr_ulAddress);
  }
  return ci.ci_strAddress;
}

void CCommunicationInterface::Server_Send_Reliable(INDEX iClient, const void *pvSend, SLONG slSendSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_aciClients[iClient].Send(pvSend, slSendSize, TRUE);
}

void CCommunicationInterface::Server_Send_Unreliable(INDEX iClient, const void *pvSend, SLONG slSendSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_aciClients[iClient].Send(pvSend, slSendSize, FALSE);
}

BOOL CCommunicationInterface::Server_Receive_Reliable(INDEX iClient, void *pvReceive, SLONG &slReceiveSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_aciClients[iClient].Receive(pvReceive, slReceiveSize, TRUE);
}

BOOL CCommunicationInterface::Server_Receive_Unreliable(INDEX iClient, void *pvReceive, SLONG &slReceiveSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_aciClients[iClient].Receive(pvReceive, slReceiveSize, FALSE);
}

void CCommunicationInterface::UpdateClientSlots(const CTimerValue &tvNow)
{
  for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
    CClientInterface &ci = cm_aciClients[iClient];
    if (!ci.ci_bUsed) {
      continue;
    }
    // giving up clears the slot: the client is named by what it had before
    const ULONG ulHost = ci.ci_adrAddress.adr_ulAddress;
    const CTString strName = ci.ci_strAddress;
    if (!ci.UpdateOutputBuffers()) {
      // a line about the client's connection, of its kind: an admitted client's is never hidden by
      // lines about refused ones; a client not named yet is looked up only if the line is printed
      CServer &srv = *_pNetwork->nl_psrvServer;
      const char *strLine = TRANS("Unable to deliver data to client '%s', disconnecting.\n");
      if (strName != "") {
        srv.TellOfClient(iClient, strLine, (const char *)strName);
      } else {
        Defence_PrintAbout(ulHost, srv.LinesOf(iClient), strLine);
      }
      Server_ClearClient(iClient);
      srv.HandleClientDisconected(iClient);
      continue;
    }
    TakeOutput(ci, TRUE, tvNow);
  }
}

BOOL CCommunicationInterface::Server_Update(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();

  if (cm_ciLocalClient.ci_bUsed && cm_ciLocalClient.ci_pciOther != NULL) {
    cm_ciLocalClient.ExchangeBuffers();
  }
  cm_aciClients[0].UpdateOutputBuffers();

  if (cci_bServer) {
    Broadcast_Update_t();
    UpdateClientSlots(tvNow);
    // what goes to anyone goes once: an answer to a sender not known to be where it says
    cm_ciBroadcast.UpdateOutputBuffers();
    TakeOutput(cm_ciBroadcast, FALSE, tvNow);
    UpdateMasterBuffers();
    DispatchServerInput();
    for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
      cm_aciClients[iClient].UpdateInputBuffers();
    }
  }

  cm_aciClients[0].UpdateInputBuffers();
  cm_ciLocalClient.UpdateInputBuffers();
  cm_ciBroadcast.UpdateInputBuffersBroadcast();
  if (cci_bServer) {
    Broadcast_Update_t();
  }
  return TRUE;
}

// ---------------------------------------------------------------- client side

void CCommunicationInterface::Client_Clear(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_ciLocalClient.Clear();
}

BOOL CCommunicationInterface::Client_IsConnected(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_ciLocalClient.ci_bUsed;
}

// A server given up clears the local client, its address with it: what would still be sent
// (the word that the client leaves, as a failed join or a stopping game says it) has nowhere to
// go, and would only fail at the socket at every pass.
void CCommunicationInterface::Client_Send_Reliable(const void *pvSend, SLONG slSendSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  if (cm_ciLocalClient.ci_bUsed) {
    cm_ciLocalClient.Send(pvSend, slSendSize, TRUE);
  }
}

void CCommunicationInterface::Client_Send_Unreliable(const void *pvSend, SLONG slSendSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  if (cm_ciLocalClient.ci_bUsed) {
    cm_ciLocalClient.Send(pvSend, slSendSize, FALSE);
  }
}

BOOL CCommunicationInterface::Client_Receive_Reliable(void *pvReceive, SLONG &slReceiveSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_ciLocalClient.Receive(pvReceive, slReceiveSize, TRUE);
}

BOOL CCommunicationInterface::Client_Receive_Unreliable(void *pvReceive, SLONG &slReceiveSize)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_ciLocalClient.Receive(pvReceive, slReceiveSize, FALSE);
}

BOOL CCommunicationInterface::Client_Receive_Reliable(CTStream &strmReceive)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_ciLocalClient.Receive(strmReceive, TRUE);
}

void CCommunicationInterface::Client_PeekSize_Reliable(SLONG &slExpectedSize, SLONG &slReceivedSize)
{
  slExpectedSize = cm_ciLocalClient.GetExpectedReliableSize();
  slReceivedSize = cm_ciLocalClient.GetCurrentReliableSize();
}

BOOL CCommunicationInterface::Client_Update(void)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();

  if (!cm_ciLocalClient.UpdateOutputBuffers()) {
    return FALSE;
  }
  // sharing the process with the server, whose pass exchanges the packets
  if (cci_bServer) {
    cm_ciLocalClient.UpdateInputBuffers();
    cm_ciBroadcast.UpdateInputBuffersBroadcast();
    return TRUE;
  }

  TakeOutput(cm_ciLocalClient, TRUE, tvNow);
  cm_ciBroadcast.UpdateOutputBuffers();
  TakeOutput(cm_ciBroadcast, FALSE, tvNow);
  UpdateMasterBuffers();
  DispatchClientInput();

  cm_ciLocalClient.UpdateInputBuffers();
  cm_ciBroadcast.UpdateInputBuffersBroadcast();
  return TRUE;
}

// ---------------------------------------------------------------- broadcast

void CCommunicationInterface::Broadcast_Send(const void *pvSend, SLONG slSendSize, CAddress &adrDestination)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  cm_ciBroadcast.ci_adrAddress = adrDestination;
  cm_ciBroadcast.Send(pvSend, slSendSize, FALSE);
}

BOOL CCommunicationInterface::Broadcast_Receive(void *pvReceive, SLONG &slReceiveSize, CAddress &adrAddress)
{
  CTSingleLock slComm(&cm_csComm, TRUE);
  return cm_ciBroadcast.ReceiveFrom(pvReceive, slReceiveSize, &adrAddress, FALSE);
}
