#include <Engine/Network/CommunicationInterface.h>

CCommunicationInterface _cmiComm;

CCommunicationInterface::CCommunicationInterface(void)
{
  cm_ctServerUpdates = 0;
  cm_ctClientUpdates = 0;
}

void CCommunicationInterface::Server_Update(void)
{
  cm_ctServerUpdates++;
}

void CCommunicationInterface::Client_Update(void)
{
  cm_ctClientUpdates++;
}
