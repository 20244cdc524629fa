#pragma once
// The session's authority on the serving machine. Until it serves clients it only knows
// whether it runs.

#include <Engine/Base/Types.h>

class ENGINE_API CServer {
public:
  BOOL srv_bActive;               // the server runs
  BOOL srv_bFinished;             // the game is finished

  CServer(void);                  // not running
  void ServerLoop(void);          // one pass of serving; nothing while not running
  INDEX GetPlayersCount(void);    // players in the session; none until clients are served
};
