#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/NetworkMessage.h>

void CMessageDispatcher::Init(const CTString &strGameID)
{
  md_strGameID = strGameID;
}

void CMessageDispatcher::SendToServer(const CNetworkMessage &nm)
{
  _cmiComm.Client_Send_Unreliable(nm.nm_pBuffer, nm.nm_slUsed);
}

void CMessageDispatcher::SendToServerReliable(const CNetworkMessage &nm)
{
  _cmiComm.Client_Send_Reliable(nm.nm_pBuffer, nm.nm_slUsed);
}

// One message from the server into a message: as many bytes as came, read from the start.
typedef BOOL (CCommunicationInterface::*ClientReceive)(void *pvReceive, SLONG &slReceiveSize);
static BOOL ReceiveMessage(CNetworkMessage &nm, ClientReceive pfnReceive)
{
  SLONG slSize = nm.nm_slCapacity;
  if (!(_cmiComm.*pfnReceive)(nm.nm_pBuffer, slSize)) {
    return FALSE;
  }
  nm.SetContent(slSize);
  return TRUE;
}

BOOL CMessageDispatcher::ReceiveFromServer(CNetworkMessage &nm)
{
  return ReceiveMessage(nm, &CCommunicationInterface::Client_Receive_Unreliable);
}

BOOL CMessageDispatcher::ReceiveFromServerReliable(CNetworkMessage &nm)
{
  return ReceiveMessage(nm, &CCommunicationInterface::Client_Receive_Reliable);
}

void CMessageDispatcher::SendBroadcast(const CNetworkMessage &nm, ULONG ulAddr, UWORD uwPort)
{
  CAddress adrDestination;
  adrDestination.adr_ulAddress = ulAddr;
  adrDestination.adr_uwPort = uwPort;
  adrDestination.adr_uwID = BROADCAST_CLIENT_ID;
  _cmiComm.Broadcast_Send(nm.nm_pBuffer, nm.nm_slUsed, adrDestination);
}

BOOL CMessageDispatcher::ReceiveBroadcast(CNetworkMessage &nm, ULONG &ulAddr, UWORD &uwPort)
{
  SLONG slSize = nm.nm_slCapacity;
  CAddress adrFrom;
  if (!_cmiComm.Broadcast_Receive(nm.nm_pBuffer, slSize, adrFrom)) {
    return FALSE;
  }
  nm.SetContent(slSize);
  ulAddr = adrFrom.adr_ulAddress;
  uwPort = adrFrom.adr_uwPort;
  return TRUE;
}
