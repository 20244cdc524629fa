#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/NetworkMessage.h>

void CMessageDispatcher::SendToServer(const CNetworkMessage &nmMessage)
{
  _cmiComm.Client_Send_Unreliable(nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
}

void CMessageDispatcher::SendToServerReliable(const CNetworkMessage &nmMessage)
{
  _cmiComm.Client_Send_Reliable(nmMessage.nm_pBuffer, nmMessage.nm_slUsed);
}

BOOL CMessageDispatcher::ReceiveFromServer(CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  if (!_cmiComm.Client_Receive_Unreliable(nmMessage.nm_pBuffer, slSize)) {
    return FALSE;
  }
  nmMessage.SetContent(slSize);
  return TRUE;
}

BOOL CMessageDispatcher::ReceiveFromServerReliable(CNetworkMessage &nmMessage)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  if (!_cmiComm.Client_Receive_Reliable(nmMessage.nm_pBuffer, slSize)) {
    return FALSE;
  }
  nmMessage.SetContent(slSize);
  return TRUE;
}

void CMessageDispatcher::SendBroadcast(const CNetworkMessage &nmMessage, ULONG ulAddr, UWORD uwPort)
{
  CAddress adrDestination;
  adrDestination.adr_ulAddress = ulAddr;
  adrDestination.adr_uwPort = uwPort;
  adrDestination.adr_uwID = BROADCAST_CLIENT_ID;
  _cmiComm.Broadcast_Send(nmMessage.nm_pBuffer, nmMessage.nm_slUsed, adrDestination);
}

BOOL CMessageDispatcher::ReceiveBroadcast(CNetworkMessage &nmMessage, ULONG &ulAddr, UWORD &uwPort)
{
  SLONG slSize = nmMessage.nm_slCapacity;
  CAddress adrFrom;
  if (!_cmiComm.Broadcast_Receive(nmMessage.nm_pBuffer, slSize, adrFrom)) {
    return FALSE;
  }
  nmMessage.SetContent(slSize);
  ulAddr = adrFrom.adr_ulAddress;
  uwPort = adrFrom.adr_uwPort;
  return TRUE;
}
