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
