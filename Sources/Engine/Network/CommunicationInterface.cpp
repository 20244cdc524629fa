#include <Engine/Network/CommunicationInterface.h>

#include <cstring>

CCommunicationInterface _cmiComm;

CCommunicationInterface::CCommunicationInterface(void)
{
  cm_ctServerUpdates = 0;
  cm_ctClientUpdates = 0;
  cci_bClientInitialized = FALSE;
}

void CCommunicationInterface::Server_Update(void)
{
  cm_ctServerUpdates++;
}

void CCommunicationInterface::Client_Update(void)
{
  cm_ctClientUpdates++;
}

void CCommunicationInterface::Client_Send_Unreliable(const void *pvSend, SLONG slSendSize)
{
  cm_aubLastSent.PopAll();
  if (slSendSize > 0) {
    memcpy(&cm_aubLastSent.Push(slSendSize), pvSend, slSendSize);
  }
}
