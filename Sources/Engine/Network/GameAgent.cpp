#include <Engine/Network/GameAgent.h>

// Until the agent looks for servers there is no query to drop.
void GameAgent_EnumCancel(void)
{
}
