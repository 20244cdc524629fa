#pragma once
// The message-level face of the transport: the server, the session state, the player sources
// and the network library send and receive whole network messages and memory streams through
// it, to the server, to a client slot or to an address, reliably or not. It lists and starts
// the network providers, counts traffic into the network profile and prints it on request.
// The network library derives from it, so the one dispatcher is the library itself.
//
// Also here: the record of a found or joined server, and a message buffer nothing uses.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>

class CNetworkMessage;
class CTMemoryStream;
class CAddress;

// One way of running the transport: "Local", "TCP/IP Server" or "TCP/IP Client".
class ENGINE_API CNetworkProvider {
public:
  CTString np_strDescription;       // the provider's name
  CListNode np_lnNode;              // link in a provider list

  const CTString &GetDescription(void) const { return np_strDescription; } // the name
};

// A server found by enumeration or joined by the host.
class ENGINE_API CNetworkSession {
public:
  CListNode ns_lnNode;              // link in the list of found sessions
  CTString ns_strAddress;           // "a.b.c.d:port", where it is joined
  CTString ns_strSession;           // the session's name
  CTString ns_strWorld;             // the level's name
  FLOAT ns_tmPing;                  // reply time, seconds
  INDEX ns_ctPlayers;               // players in the session
  INDEX ns_ctMaxPlayers;            // player limit
  CTString ns_strGameType;          // the game mode's name
  CTString ns_strMod;               // the active modification's name
  CTString ns_strVer;               // the game version text

  CNetworkSession(void);                          // every text empty, the numbers 0 until found
  CNetworkSession(const CTString &strAddress);    // the same, at an address
  void Copy(const CNetworkSession &nsOriginal);   // every value field
};

// 16000 bytes of memory, allocated once.
class ENGINE_API CMessageBuffer {
public:
  SLONG mb_slSize;                  // 0, or 16000 once allocated
  UBYTE *mb_pubBuffer;              // the memory, or NULL

  CMessageBuffer(void) : mb_slSize(0), mb_pubBuffer(NULL) {}
  ~CMessageBuffer(void) { Free(); }
  void Allocate(void);              // 16000 bytes, unless there already are
  void Free(void);                  // none
};

class ENGINE_API CMessageDispatcher {
public:
  CListHead md_lhProviders;         // the three providers, owned, in order
  CTString md_strGameID;            // the game id given to the network library's Init

  CMessageDispatcher(void);         // the transport made ready (but in a temporary library), the providers listed
  ~CMessageDispatcher(void);        // the transport closed (but in a temporary library), the providers freed
  void Init(const CTString &strGameID);                     // keeps a copy of the game id

  void EnumNetworkProviders(CListHead &lh);                 // a copy of each provider, the caller's to free
  void StartProvider_t(CNetworkProvider &npProvider);       // prepares the transport as the provider says
  void StopProvider(void);                                  // and unprepares it

  void SendToClient(INDEX iClient, const CNetworkMessage &nmMessage);          // unreliably to a slot
  void SendToClientReliable(INDEX iClient, const CNetworkMessage &nmMessage);  // reliably to a slot
  void SendToClientReliable(INDEX iClient, CTMemoryStream &strmMessage);      // a whole stream, reliably
  void SendToServer(const CNetworkMessage &nmMessage);                         // unreliably to the server
  void SendToServerReliable(const CNetworkMessage &nmMessage);                 // reliably to the server
  void SendBroadcast(const CNetworkMessage &nmMessage, ULONG ulAddr, UWORD uwPort); // unreliably to an address

  BOOL ReceiveFromServer(CNetworkMessage &nmMessage);                          // an unreliable one
  BOOL ReceiveFromServerReliable(CNetworkMessage &nmMessage);                  // a reliable one
  BOOL ReceiveFromServerReliable(CTMemoryStream &strmMessage);                 // a reliable one into a stream
  BOOL ReceiveFromClient(INDEX iClient, CNetworkMessage &nmMessage);           // an unreliable one from a slot
  BOOL ReceiveFromClientReliable(INDEX iClient, CNetworkMessage &nmMessage);   // a reliable one from a slot
  BOOL ReceiveSessionRequest(CAddress &adr, ULONG &ulAsked, CNetworkMessage &nmMessage); // one of a connection without a slot
  BOOL ReceiveBroadcast(CNetworkMessage &nmMessage, ULONG &ulAddr, UWORD &uwPort); // from anyone, and who

private:
  BOOL TakeReceived(CNetworkMessage &nmMessage, BOOL bReceived, SLONG slSize, BOOL bCount); // content set, counted
  CMessageDispatcher(const CMessageDispatcher &);           // owns its providers: never copied
  CMessageDispatcher &operator=(const CMessageDispatcher &);
};
