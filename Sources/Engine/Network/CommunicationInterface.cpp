#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Templates/StaticStackArray.cpp>

#include <cstring>

CTString cm_strName;
CTString cm_strAddress;
CCommunicationInterface _cmiComm;

CCommunicationInterface::CCommunicationInterface(void)
{
  cm_ctServerUpdates = 0;
  cm_ctClientUpdates = 0;
  cm_bNetworkInitialized = FALSE;
  cci_bServer = FALSE;
  cci_bClientInitialized = FALSE;
}

BOOL CCommunicationInterface::IsNetworkEnabled(void)
{
  return _cmiComm.cm_bNetworkInitialized;
}

BOOL CCommunicationInterface::Server_Update(void)
{
  cm_ctServerUpdates++;
  cm_ciBroadcast.UpdateInputBuffersBroadcast();
  return TRUE;
}

BOOL CCommunicationInterface::Client_Update(void)
{
  cm_ctClientUpdates++;
  cm_ciBroadcast.UpdateInputBuffersBroadcast();
  if (!cm_ciLocalClient.ci_bUsed) {
    return TRUE;
  }
  cm_ciLocalClient.ExchangeBuffers();
  if (!cm_ciLocalClient.UpdateOutputBuffers()) {
    return FALSE;
  }
  return cm_ciLocalClient.UpdateInputBuffers();
}

BOOL CCommunicationInterface::Client_IsConnected(void)
{
  return cm_ciLocalClient.ci_bUsed;
}

void CCommunicationInterface::Client_Close(void)
{
  cm_ciLocalClient.Clear();
  cci_bClientInitialized = FALSE;
}

void CCommunicationInterface::Client_Send_Reliable(const void *pvSend, SLONG slSendSize)
{
  cm_ciLocalClient.Send(pvSend, slSendSize, TRUE);
}

void CCommunicationInterface::Client_Send_Unreliable(const void *pvSend, SLONG slSendSize)
{
  cm_aubLastSent.PopAll();
  if (slSendSize > 0) {
    memcpy(&cm_aubLastSent.Push(slSendSize), pvSend, slSendSize);
  }
  cm_ciLocalClient.Send(pvSend, slSendSize, FALSE);
}

BOOL CCommunicationInterface::Client_Receive_Reliable(void *pvReceive, SLONG &slReceiveSize)
{
  return cm_ciLocalClient.Receive(pvReceive, slReceiveSize, TRUE);
}

BOOL CCommunicationInterface::Client_Receive_Unreliable(void *pvReceive, SLONG &slReceiveSize)
{
  return cm_ciLocalClient.Receive(pvReceive, slReceiveSize, FALSE);
}

void CCommunicationInterface::Broadcast_Send(const void *pvSend, SLONG slSendSize, CAddress &adrDestination)
{
  cm_ciBroadcast.SendTo(pvSend, slSendSize, adrDestination, FALSE);
}

BOOL CCommunicationInterface::Broadcast_Receive(void *pvReceive, SLONG &slReceiveSize, CAddress &adrAddress)
{
  return cm_ciBroadcast.ReceiveFrom(pvReceive, slReceiveSize, &adrAddress, FALSE);
}

void CCommunicationInterface::GetHostName(CTString &strName, CTString &strAddress)
{
  strName = cm_strName;
  strAddress = cm_strAddress;
}

CTString CCommunicationInterface::AddressToString(ULONG ulHost)
{
  return CTString(0, "%u.%u.%u.%u", (ulHost >> 24) & 0xFF, (ulHost >> 16) & 0xFF, (ulHost >> 8) & 0xFF, ulHost & 0xFF);
}
