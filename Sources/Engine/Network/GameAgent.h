#pragma once
// The master-server agent: announces a server to the master server and finds servers to join.

#include <Engine/Base/Types.h>

ENGINE_API void GameAgent_EnumCancel(void);  // drop pending server queries and the agent's socket
