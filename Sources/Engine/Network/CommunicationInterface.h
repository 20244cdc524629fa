#pragma once
// The UDP transport of the game protocol: one socket, the server's client slots and the local
// client. Until the transport exists the exchanges only count how often they were asked for,
// which is what the engine's loading code relies on, and the client keeps the last message it
// was given to send.

#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticStackArray.h>

class ENGINE_API CCommunicationInterface {
public:
  INDEX cm_ctServerUpdates;       // server-side exchanges run so far
  INDEX cm_ctClientUpdates;       // client-side exchanges run so far
  BOOL cci_bClientInitialized;    // the client side is open
  CStaticStackArray<UBYTE> cm_aubLastSent; // the last message the client sent unreliably

  CCommunicationInterface(void);
  void Server_Update(void);       // one exchange of the server side
  void Client_Update(void);       // one exchange of the client side
  void Client_Send_Unreliable(const void *pvSend, SLONG slSendSize); // one message to the server
};

ENGINE_API extern CCommunicationInterface _cmiComm;  // the one transport of the engine
