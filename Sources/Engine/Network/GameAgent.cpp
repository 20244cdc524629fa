#include <Engine/Network/GameAgent.h>

void GameAgent_ServerUpdate(void)
{
}

void GameAgent_EnumUpdate(void)
{
}
