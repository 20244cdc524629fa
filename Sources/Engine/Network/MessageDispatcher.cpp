/*
 * Carries whole messages between the engine's message and stream objects and the one transport
 * object, _cmiComm, which does the actual sending and receiving. A send hands over the message's
 * buffer and used size and then counts it; a receive offers the buffer's full capacity, gets the
 * real size back in the same variable and finishes in TakeReceived. Providers are plain named
 * records, and the name alone decides how StartProvider_t prepares the transport. Streams bypass
 * the profile counters and show up in the traffic report only.
 */
#include <Engine/Network/MessageDispatcher.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkProfile.h>

// The dispatcher's counters of the network profile.
enum DispatcherCounter {
  // These are the indices handed to the profile's IncrementCounter. The groups overlap: a 100-byte
  // action message sent adds 100 to PCI_ACTIONBYTES_SENT and to PCI_BYTES_SENT, and 1 to
  // PCI_MESSAGES_SENT.
  PCI_GAMESTREAMBYTES_SENT = 1,    // bytes of game-stream messages sent
  PCI_GAMESTREAMBYTES_RECEIVED,    // and received
  PCI_ACTIONBYTES_SENT,            // bytes of action messages sent
  PCI_ACTIONBYTES_RECEIVED,        // and received
  PCI_MESSAGES_SENT,               // messages sent
  PCI_MESSAGES_RECEIVED,           // and received
  PCI_BYTES_SENT,                  // bytes of all messages sent
  PCI_BYTES_RECEIVED,              // and received
};

static const SLONG slMessageBufferSize = 16000;

// ---------------------------------------------------------------- records

// The numbers are the finder's to fill; zero until then, so that a copy never reads garbage.
CNetworkSession::CNetworkSession(void) : ns_tmPing(0.0f), ns_ctPlayers(0), ns_ctMaxPlayers(0)
{
}

// Delegates to the default constructor first, so the numbers are zero here too.
CNetworkSession::CNetworkSession(const CTString &strAddress) : CNetworkSession()
{
  ns_strAddress = strAddress;
}

// Leaves out ns_lnNode: the link belongs to the list this record is in, and overwriting it would
// break that list. A new value field has to be added here by hand.
void CNetworkSession::Copy(const CNetworkSession &nsOriginal)
{
  ns_strAddress = nsOriginal.ns_strAddress;
  ns_strSession = nsOriginal.ns_strSession;
  ns_strWorld = nsOriginal.ns_strWorld;
  ns_tmPing = nsOriginal.ns_tmPing;
  ns_ctPlayers = nsOriginal.ns_ctPlayers;
  ns_ctMaxPlayers = nsOriginal.ns_ctMaxPlayers;
  ns_strGameType = nsOriginal.ns_strGameType;
  ns_strMod = nsOriginal.ns_strMod;
  ns_strVer = nsOriginal.ns_strVer;
}

// A second call keeps the existing memory and what is in it.
void CMessageBuffer::Allocate(void)
{
  if (mb_pubBuffer != NULL) {
    return;
  }
  mb_pubBuffer = (UBYTE *)AllocMemory(slMessageBufferSize);
  mb_slSize = slMessageBufferSize;
}

void CMessageBuffer::Free(void)
{
  FreeMemory(mb_pubBuffer);
  // Cleared so that a later Allocate takes new memory instead of returning early with a dangling
  // pointer.
  mb_pubBuffer = NULL;
  mb_slSize = 0;
}

// ---------------------------------------------------------------- providers

static void AddProvider(CListHead &lh, const CTString &strDescription)
{
  // The list links the node inside the record and doesn't own it, so whoever owns the list must
  // delete the providers.
  CNetworkProvider *pnp = new CNetworkProvider;
  pnp->np_strDescription = strDescription;
  lh.AddTail(pnp->np_lnNode);
}

CMessageDispatcher::CMessageDispatcher(void)
{
  // a temporary library that builds a default state shares the transport of the real one
  if (!_bTempNetwork) {
    _cmiComm.Init();
  }
  // StartProvider_t compares against these exact texts, so a name changed here must change there
  // as well.
  AddProvider(md_lhProviders, "Local");
  AddProvider(md_lhProviders, "TCP/IP Server");
  AddProvider(md_lhProviders, "TCP/IP Client");
}

CMessageDispatcher::~CMessageDispatcher(void)
{
  // Must see the same flag value as the constructor did; otherwise a temporary library would close
  // the transport that the real one is still using.
  if (!_bTempNetwork) {
    _cmiComm.Close();
  }
  while (!md_lhProviders.IsEmpty()) {
    CListNode &ln = md_lhProviders.RemHead();
    // Steps back from the embedded node to the start of its provider. The node is unlinked
    // beforehand, so the list never points into freed memory.
    delete (CNetworkProvider *)((UBYTE *)&ln - offsetof(CNetworkProvider, np_lnNode));
  }
}

void CMessageDispatcher::Init(const CTString &strGameID)
{
  md_strGameID = strGameID;
}

// Appends to whatever lh already holds. It must not be the dispatcher's own list, which would grow
// while it is being walked.
void CMessageDispatcher::EnumNetworkProviders(CListHead &lh)
{
  FOREACHINLIST(CNetworkProvider, np_lnNode, md_lhProviders, itnp) {
    AddProvider(lh, itnp->np_strDescription);
  }
}

void CMessageDispatcher::StartProvider_t(CNetworkProvider &npProvider)
{
  if (npProvider.np_strDescription == "Local") {
    _cmiComm.PrepareForUse(FALSE, FALSE);
  } else if (npProvider.np_strDescription == "TCP/IP Server") {
    // a server without its port would wait for clients that cannot reach it
    _cmiComm.PrepareForUse_t(TRUE, FALSE);
  } else {
    // Reached by "TCP/IP Client" and equally by any name not matched above.
    _cmiComm.PrepareForUse(TRUE, TRUE);
  }
}

void CMessageDispatcher::StopProvider(void)
{
  _cmiComm.Unprepare();
}

// ---------------------------------------------------------------- sending

// Counts a whole message into the profile, sent or received, and reports its size.
static void CountMessage(const CNetworkMessage &nmMessage, SLONG slSize, BOOL bSent)
{
  _pfNetworkProfile->IncrementCounter(bSent ? PCI_MESSAGES_SENT : PCI_MESSAGES_RECEIVED);
  _pfNetworkProfile->IncrementCounter(bSent ? PCI_BYTES_SENT : PCI_BYTES_RECEIVED, slSize);
  // The type is the low six bits of the first byte: 0x85 gives 5. An empty message has no first
  // byte to read and gets -1, so it counts only in the totals.
  const INDEX iType = slSize > 0 ? nmMessage.nm_pBuffer[0] & 0x3F : -1;
  if (iType == MSG_GAMESTREAMBLOCKS) {
    _pfNetworkProfile->IncrementCounter(bSent ? PCI_GAMESTREAMBYTES_SENT : PCI_GAMESTREAMBYTES_RECEIVED, slSize);
  } else if (iType == MSG_ACTION) {
    _pfNetworkProfile->IncrementCounter(bSent ? PCI_ACTIONBYTES_SENT : PCI_ACTIONBYTES_RECEIVED, slSize);
  }
  if (net_bReportTraffic) {
    CPrintF(bSent ? "Sent: %d\n" : "Rcvd: %d\n", slSize);
  }
}

void CMessageDispatcher::SendToClient(INDEX iClient, const CNetworkMessage &nmMessage)
{
  _cmiComm.Server_Send_Unreliable(iClient, nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
  CountMessage(nmMessage, nmMessage.nm_slUsed, TRUE);
}

void CMessageDispatcher::SendToClientReliable(INDEX iClient, const CNetworkMessage &nmMessage)
{
  _cmiComm.Server_Send_Reliable(iClient, nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
  CountMessage(nmMessage, nmMessage.nm_slUsed, TRUE);
}

// The stream's memory is borrowed between LockBuffer and UnlockBuffer, so the send has to happen
// inside that pair.
void CMessageDispatcher::SendToClientReliable(INDEX iClient, CTMemoryStream &strmMessage)
{
  void *pvBuffer;
  SLONG slSize;
  strmMessage.LockBuffer(&pvBuffer, &slSize);
  _cmiComm.Server_Send_Reliable(iClient, pvBuffer, slSize);
  strmMessage.UnlockBuffer();
  if (net_bReportTraffic) {
    CPrintF("STREAM Sent: %d\n", slSize);
  }
}

void CMessageDispatcher::SendToServer(const CNetworkMessage &nmMessage)
{
  _cmiComm.Client_Send_Unreliable(nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
  CountMessage(nmMessage, nmMessage.nm_slUsed, TRUE);
}

void CMessageDispatcher::SendToServerReliable(const CNetworkMessage &nmMessage)
{
  _cmiComm.Client_Send_Reliable(nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
  CountMessage(nmMessage, nmMessage.nm_slUsed, TRUE);
}

void CMessageDispatcher::SendBroadcast(const CNetworkMessage &nmMessage, ULONG ulAddr, UWORD uwPort)
{
  CAddress adrDestination;
  adrDestination.adr_ulAddress = ulAddr;
  adrDestination.adr_uwPort = uwPort;
  // The destination is an address and not a client slot, so the broadcast id stands in for a
  // client's.
  adrDestination.adr_uwID = BROADCAST_CLIENT_ID;
  _cmiComm.Broadcast_Send(nmMessage.nm_pBuffer, nmMessage.nm_slUsed, adrDestination);
  CountMessage(nmMessage, nmMessage.nm_slUsed, TRUE);
}

// ---------------------------------------------------------------- receiving

BOOL CMessageDispatcher::TakeReceived(CNetworkMessage &nmMessage, BOOL bReceived, SLONG slSize, BOOL bCount)
{
  // With nothing received the message's content size stays as it was, so callers must check the
  // result before reading it.
  if (!bReceived) {
    return FALSE;
  }
  nmMessage.SetContent(slSize);
  if (bCount) {
    CountMessage(nmMessage, slSize, FALSE);
  }
  return TRUE;
}

BOOL CMessageDispatcher::ReceiveFromServer(CNetworkMessage &nmMessage)
{
  // Goes in as the room available and comes back as the size received; the other message receivers
  // work the same way.
  SLONG slSize = nmMessage.nm_slCapacity;
  const BOOL bReceived = _cmiComm.Client_Receive_Unreliable(nmMessage.nm_pBuffer, slSize);
  return TakeReceived(nmMessage, bReceived, slSize, TRUE);
}

BOOL CMessageDispatcher::ReceiveFromServerReliable(CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  const BOOL bReceived = _cmiComm.Client_Receive_Reliable(nmMessage.nm_pBuffer, slSize);
  return TakeReceived(nmMessage, bReceived, slSize, TRUE);
}

BOOL CMessageDispatcher::ReceiveFromServerReliable(CTMemoryStream &strmMessage)
{
  if (!_cmiComm.Client_Receive_Reliable(strmMessage)) {
    return FALSE;
  }
  if (net_bReportTraffic) {
    try {
      // The stream's position after the receive serves as the size. Should asking for it throw,
      // the stream has still been received and the result stays TRUE.
      CPrintF("STREAM Rcvd: %d\n", strmMessage.GetPos_t());
    } catch (char *) {
      // only the report is lost
    }
  }
  return TRUE;
}

BOOL CMessageDispatcher::ReceiveFromClient(INDEX iClient, CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  const BOOL bReceived = _cmiComm.Server_Receive_Unreliable(iClient, nmMessage.nm_pBuffer, slSize);
  return TakeReceived(nmMessage, bReceived, slSize, TRUE);
}

BOOL CMessageDispatcher::ReceiveFromClientReliable(INDEX iClient, CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  const BOOL bReceived = _cmiComm.Server_Receive_Reliable(iClient, nmMessage.nm_pBuffer, slSize);
  return TakeReceived(nmMessage, bReceived, slSize, TRUE);
}

BOOL CMessageDispatcher::ReceiveSessionRequest(CAddress &adr, ULONG &ulAsked, CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  const BOOL bReceived = _cmiComm.Server_ReceiveAsk(adr, ulAsked, nmMessage.nm_pBuffer, slSize);
  return TakeReceived(nmMessage, bReceived, slSize, TRUE);
}

BOOL CMessageDispatcher::ReceiveBroadcast(CNetworkMessage &nmMessage, ULONG &ulAddr, UWORD &uwPort)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  CAddress adrFrom;
  const BOOL bReceived = _cmiComm.Broadcast_Receive(nmMessage.nm_pBuffer, slSize, adrFrom);
  // The sender's address and port are written only on success; otherwise the caller's variables
  // keep their old values.
  if (bReceived) {
    ulAddr = adrFrom.adr_ulAddress;
    uwPort = adrFrom.adr_uwPort;
  }
  // FALSE keeps received broadcasts out of both the profile and the traffic report, although
  // SendBroadcast counts the ones sent.
  return TakeReceived(nmMessage, bReceived, slSize, FALSE);
}
