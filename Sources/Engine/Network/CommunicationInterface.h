#pragma once
// The UDP transport of the game protocol: one socket, the server's client slots and the local
// client. Until the socket exists the client side is an interface the caller may pair in
// memory with a peer, and the updates move packets between the pair; the updates count their
// passes, which the engine's loading code relies on, and the client keeps the last message it
// was given to send.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Network/ClientInterface.h>
#include <Engine/Templates/StaticStackArray.h>

class ENGINE_API CCommunicationInterface {
public:
  INDEX cm_ctServerUpdates;       // server-side exchanges run so far
  INDEX cm_ctClientUpdates;       // client-side exchanges run so far
  BOOL cm_bNetworkInitialized;    // a network provider is prepared
  BOOL cci_bServer;               // the server side runs
  BOOL cci_bClientInitialized;    // the client side is open
  CClientInterface cm_ciBroadcast;   // datagrams not bound to a connection
  CClientInterface cm_ciLocalClient; // this machine's connection to a server
  CStaticStackArray<UBYTE> cm_aubLastSent; // the last message the client sent unreliably

  CCommunicationInterface(void);
  static BOOL IsNetworkEnabled(void);   // a network provider is prepared
  BOOL Server_Update(void);             // one exchange of the server side; TRUE
  BOOL Client_Update(void);             // one exchange of the client side; FALSE: server given up
  BOOL Client_IsConnected(void);        // the local client is used
  void Client_Close(void);              // the client side closed, its traffic dropped
  void Client_Send_Reliable(const void *pvSend, SLONG slSendSize);
  void Client_Send_Unreliable(const void *pvSend, SLONG slSendSize);
  BOOL Client_Receive_Reliable(void *pvReceive, SLONG &slReceiveSize);
  BOOL Client_Receive_Unreliable(void *pvReceive, SLONG &slReceiveSize);
  void Broadcast_Send(const void *pvSend, SLONG slSendSize, CAddress &adrDestination);
  BOOL Broadcast_Receive(void *pvReceive, SLONG &slReceiveSize, CAddress &adrAddress);
  void GetHostName(CTString &strName, CTString &strAddress); // this host's name and addresses
  CTString AddressToString(ULONG ulHost);  // dotted form of a host-order address
};

ENGINE_API extern CTString cm_strName;     // the local host's name
ENGINE_API extern CTString cm_strAddress;  // its addresses, dotted, joined by ", "
ENGINE_API extern CCommunicationInterface _cmiComm;  // the one transport of the engine
