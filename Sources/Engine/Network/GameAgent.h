#pragma once
// The master-server agent: announcing this server and listing others.

#include <Engine/Base/Types.h>

ENGINE_API void GameAgent_EnumCancel(void);    // drop pending server queries and the agent's socket
ENGINE_API void GameAgent_ServerUpdate(void);  // the serving machine's step, once a main loop
ENGINE_API void GameAgent_EnumUpdate(void);    // the server list's step, once a frame without a game
