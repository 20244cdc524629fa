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

BOOL CMessageDispatcher::ReceiveFromServer(CNetworkMessage &nm)
{
  SLONG slSize = nm.nm_slCapacity;
  if (!_cmiComm.Client_Receive_Unreliable(nm.nm_pBuffer, slSize)) {
    return FALSE;
  }
  nm.SetContent(slSize);
  return TRUE;
}

BOOL CMessageDispatcher::ReceiveFromServerReliable(CNetworkMessage &nm)
{
  SLONG slSize = nm.nm_slCapacity;
  if (!_cmiComm.Client_Receive_Reliable(nm.nm_pBuffer, slSize)) {
    return FALSE;
  }
  nm.SetContent(slSize);
  return TRUE;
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
