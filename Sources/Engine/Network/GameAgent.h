#pragma once
// The master-server agent: announcing this server and listing others.

#include <Engine/Base/Types.h>

ENGINE_API void GameAgent_EnumCancel(void);    // drop pending server queries and the agent's socket
ENGINE_API void GameAgent_ServerUpdate(void);  // the serving machine's step, once a main loop
ENGINE_API void GameAgent_EnumUpdate(void);    // the server list's step, once a frame without a game
ENGINE_API void GameAgent_EnumTrigger(BOOL bInternet); // start a server list: TRUE the internet, FALSE this machine
ENGINE_API void GameAgent_ServerInit(void);    // a server starts: announce it
ENGINE_API void GameAgent_ServerEnd(void);     // it stops: withdraw it
ENGINE_API void GameAgent_ServerStateChanged(void); // its players changed: announce again

// Until the agent talks to a master server, the server's calls are only counted.
ENGINE_API extern INDEX ga_ctServerInits;
ENGINE_API extern INDEX ga_ctServerEnds;
ENGINE_API extern INDEX ga_ctServerStateChanges;
