// The master-server agent's settings. Both master servers default to this machine: the game
// announces itself to no outside host unless the player names one.

#include <Engine/Network/GameAgent.h>
#include <Engine/Network/NetworkSettings.h>

CTString ga_strServer = "127.0.0.1";
CTString ga_strMSLegacy = "127.0.0.1";
INDEX ga_bMSLegacy = 1;

// Until the agent talks to a master server its steps have nothing to do.
void GameAgent_EnumCancel(void)
{
}

void GameAgent_ServerUpdate(void)
{
}

void GameAgent_EnumUpdate(void)
{
}

INDEX ga_ctServerInits = 0;
INDEX ga_ctServerEnds = 0;
INDEX ga_ctServerStateChanges = 0;

void GameAgent_ServerInit(void)
{
  ga_ctServerInits++;
}

void GameAgent_ServerEnd(void)
{
  ga_ctServerEnds++;
}

void GameAgent_ServerStateChanged(void)
{
  ga_ctServerStateChanges++;
}

// The server lists come with the agent's master-server protocols.
void GameAgent_EnumTrigger(BOOL bInternet)
{
  (void)bInternet;
}
