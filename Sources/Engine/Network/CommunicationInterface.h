#pragma once
// The UDP transport of the game protocol: the one socket of the game, the server's 16 client
// slots (slot 0 is the server's own player, served in memory), the broadcast interface, the
// local client, and two master packet buffers through which every datagram passes. Nothing
// else calls sendto or recvfrom for the game.
//
// Opening and closing connections (admission, the hand-shake, draining) are in Connections.cpp;
// sockets, set-up and the passes of the transport in CommunicationInterface.cpp.
//
// Failures are thrown as char* messages by the operations ending in _t, or answered by a BOOL.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Network/ClientInterface.h>
#include <Engine/Network/PacketBuffer.h>

class CTStream;
struct sockaddr_in;

#define SERVER_CLIENTS 16   // client slots of a server; slot 0 is its own player

class ENGINE_API CCommunicationInterface {
public:
  BOOL cci_bBound;                 // the socket has a local port; datagrams are received only then
  BOOL cci_bInitialized;           // between Init and Close
  BOOL cci_bSocketsOpen;           // the socket layer is started
  BOOL cci_bServer;                // the server side runs
  BOOL cci_bClientInitialized;     // the client side is open
  CPacketBuffer cci_pbMasterOutput; // datagrams to go out through the socket, in order
  CPacketBuffer cci_pbMasterInput;  // datagrams received from the socket
  SLONG cci_hSocket;               // the socket, -1 when closed

  CCommunicationInterface(void);   // nothing open
  ~CCommunicationInterface(void);

  // set-up and addresses
  void Init(void);                 // ready, no provider prepared
  void Close(void);                // no provider, no longer ready
  void InitWinsock(void);          // the socket layer counts as started
  void EndWinsock(void);           // and as stopped
  void PrepareForUse(BOOL bUseNetwork, BOOL bClient);  // a provider: the socket as client or server, or none
  void PrepareForUse_t(BOOL bUseNetwork, BOOL bClient); // the same; a socket that cannot open throws
  void Unprepare(void);            // the socket closed, the provider gone
  BOOL IsNetworkEnabled(void);     // a provider is prepared
  void GetHostName(CTString &strName, CTString &strAddress); // this host's name and addresses

  // the socket
  void CreateSocket_t(void);                               // an IPv4 UDP socket, unbound
  void Bind_t(ULONG ulLocalHost, ULONG ulLocalPort);       // to an address and port, host order
  void SetNonBlocking_t(void);                             // never waits in sendto or recvfrom
  void GetLocalAddress_t(ULONG &ulHost, ULONG &ulPort);    // where the socket is bound
  void GetRemoteAddress_t(ULONG &ulHost, ULONG &ulPort);   // the connected peer
  void OpenSocket_t(ULONG ulLocalHost, ULONG ulLocalPort); // create, bind unless port 0, non-blocking
  CTString GetSocketError(INDEX iError);                   // "Socket %d, Error %d (%s)"
  CTString AddressToString(ULONG ulHost);                  // the host's name or dotted address
  ULONG StringToAddress(const CTString &strAddress);       // dotted or looked up; 0xFFFFFFFF if unknown

  // server side
  void Server_Init_t(void);                                // slots cleared; slot 0 and the local client local
  void Server_Close(void);                                 // every slot free
  void Server_ClearClient(INDEX iClient);                  // one slot free
  BOOL Server_IsClientLocal(INDEX iClient);                // slot 0
  BOOL Server_IsClientUsed(INDEX iClient);                 // a client holds the slot
  BOOL Server_ReceiveAsk(CAddress &adr, ULONG &ulAsked, void *pvReceive, SLONG &slReceiveSize); // the next session request of a connection without a slot
  void Server_OpenSlot(INDEX iClient, const CAddress &adr, ULONG ulAsked); // the slot takes the connection that asked
  void Server_TellOnce(const CAddress &adr, const char *strReason); // an order to disconnect, in stream form, once, to a connection without a slot
  void Server_TellSlotTaken(INDEX iClient, BOOL bTold);    // its client told its slot goes to another: what it was told again, or "Server full!"
  CTString Server_GetClientName(INDEX iClient);            // "Local machine" or the client's address
  void Server_Send_Reliable(INDEX iClient, const void *pvSend, SLONG slSendSize);
  void Server_Send_Unreliable(INDEX iClient, const void *pvSend, SLONG slSendSize);
  BOOL Server_Receive_Reliable(INDEX iClient, void *pvReceive, SLONG &slReceiveSize);
  BOOL Server_Receive_Unreliable(INDEX iClient, void *pvReceive, SLONG &slReceiveSize);
  BOOL Server_Update(void);                                // one pass of the server transport

  // connections
  void Broadcast_Update_t(void);                           // answers every waiting connection request
  void Client_Init_t(const CTString &strServerName);       // connect to a server by name or dotted address
  void Client_Init_t(ULONG ulServerAddress);               // connect, or pair with slot 0 when serving
  void Client_OpenNet_t(ULONG ulServerAddress);            // the hand-shake with a remote server
  void Client_OpenLocal(void);                             // pair the local client with slot 0
  void Client_Close(void);                                 // let traffic drain, then close

  // client side
  void Client_Clear(void);                                 // the local client cleared
  BOOL Client_IsConnected(void);                           // the connection to the server stands
  void Client_Send_Reliable(const void *pvSend, SLONG slSendSize);
  void Client_Send_Unreliable(const void *pvSend, SLONG slSendSize);
  BOOL Client_Receive_Reliable(void *pvReceive, SLONG &slReceiveSize);
  BOOL Client_Receive_Unreliable(void *pvReceive, SLONG &slReceiveSize);
  BOOL Client_Receive_Reliable(CTStream &strmReceive);     // a whole reliable message into a stream
  void Client_PeekSize_Reliable(SLONG &slExpectedSize, SLONG &slReceivedSize); // progress of a long one
  BOOL Client_Update(void);                                // one pass; FALSE: the server was given up

  // broadcast
  void Broadcast_Send(const void *pvSend, SLONG slSendSize, CAddress &adrDestination); // unreliable, to anyone
  BOOL Broadcast_Receive(void *pvReceive, SLONG &slReceiveSize, CAddress &adrAddress); // from anyone, and who

  // datagrams
  void UpdateMasterBuffers(void);                          // the socket's sends and receives of one pass
  BOOL ReceiveDatagram(const UBYTE *pubDatagram, SLONG slSize, ULONG ulHost, UWORD uwPort); // into the master input; FALSE: stop receiving

private:
  void CloseSocket(void);                                  // socket, broadcast interface and flags down
  void OpenSocketAsPrepared_t(BOOL bClient);               // socket of a provider, with its reports
  void TakeOutput(CClientInterface &ci, BOOL bResend, const CTimerValue &tvNow); // due output to the master output
  void DispatchServerInput(void);                          // received datagrams to the slots and broadcast
  void DispatchServerPacket(CPacket *ppkt);                // one to its slot, the broadcast interface or its pending hand-shake
  void DispatchAskedLater(void);                           // what came after a request the server has not read, once more
  void DispatchClientInput(void);                          // received datagrams to the local client and broadcast
  void ReportInvalidSender(const CPacket &pkt);            // a datagram nobody here expects
  void UpdateClientSlots(const CTimerValue &tvNow);        // resends to remote clients; gives up lost ones
  void AcknowledgeHandShake(const CPacket &pkt);           // a response acknowledged: its request is, now
  BOOL FileAskPacket(CPacket *ppkt);                       // a packet of a connection without a slot; TRUE: kept
  void ForgetAdmissions(void);                             // no request kept to be read
};

// The IPv4 addresses (host order, at most ctMax, in the name service's order) that a host name or
// a dotted address stands for; 0 when it cannot be looked up. The one look-up of the transport and
// of the master-server agent.
INDEX NET_LookUpHost(const char *strName, ULONG *aulHosts, INDEX ctMax);
ENGINE_API extern ULONG cm_ulLocalHost;                    // local address to bind to, host order; 0 any
ENGINE_API extern CTString cm_strName;                     // this host's name
ENGINE_API extern CTString cm_strAddress;                  // this host's addresses, dotted, ", " between
ENGINE_API extern CTCriticalSection cm_csComm;             // the communication lock (empty in this build)
ENGINE_API extern BOOL cm_bNetworkInitialized;             // a network provider is prepared
ENGINE_API extern CClientInterface cm_aciClients[SERVER_CLIENTS]; // the server's slots
ENGINE_API extern CClientInterface cm_ciBroadcast;         // traffic not bound to a connection
ENGINE_API extern CClientInterface cm_ciLocalClient;       // this machine's connection to a server
ENGINE_API extern CCommunicationInterface _cmiComm;        // the one transport of the engine

ENGINE_API extern const struct ErrorTable SocketErrors;    // names of the socket layer's errno values

// Where the game's datagrams go out: sendto, its result and errno. Tests make it fail.
typedef SLONG (*CommSendFunction)(SLONG hSocket, const void *pvData, SLONG slSize, const sockaddr_in *psin);
ENGINE_API extern CommSendFunction cm_pfnSend;
