#pragma once
// The UDP transport of the game protocol: one socket, the server's client slots and the local
// client. Until the transport exists the exchanges only count how often they were asked for,
// which is what the engine's loading code relies on.

#include <Engine/Base/Types.h>

class ENGINE_API CCommunicationInterface {
public:
  INDEX cm_ctServerUpdates;       // server-side exchanges run so far
  INDEX cm_ctClientUpdates;       // client-side exchanges run so far

  CCommunicationInterface(void);
  void Server_Update(void);       // one exchange of the server side
  void Client_Update(void);       // one exchange of the client side
};

ENGINE_API extern CCommunicationInterface _cmiComm;  // the one transport of the engine
