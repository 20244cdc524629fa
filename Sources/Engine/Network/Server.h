#pragma once
// The authority of a game session: it makes the game stream that every machine runs. Until
// the server runs games it keeps the last tick and sequence it made and the serving
// machine's own synchronisation checks, which the clients' checks are compared with.

#include <Engine/Base/Types.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Templates/StaticArray.h>

class ENGINE_API CServer {
public:
  CStaticArray<CSyncCheck> srv_aSyncChecks;  // the newest own checks; empty until the first
  FLOAT srv_tmTickTime;                      // game time of the last tick made
  INDEX srv_iSequence;                       // sequence of the last game-stream block made
  INDEX srv_iLastDisconnected;               // slot the transport last dropped, -1 none yet
  BOOL srv_bActive;                          // the server runs
  BOOL srv_bFinished;                        // the game is finished

  CServer(void);                             // no checks, tick 0, sequence -1, not running
  void AddSyncCheck(const CSyncCheck &sc);   // replaces the oldest of ser_iSyncCheckBuffer checks
  void HandleClientDisconected(INDEX iClient); // a client is gone; until clients join, only noted
  void ServerLoop(void);                     // one pass of serving; nothing while not running
  INDEX GetPlayersCount(void);               // players in the session; none until clients are served
};
