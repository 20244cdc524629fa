#pragma once
// The message-level face of the transport: whole network messages to and from the server and
// as datagrams to and from an address. The network library is its one instance. Until the
// providers exist it holds the game id and passes messages to the communication interface.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CNetworkMessage;

class ENGINE_API CMessageDispatcher {
public:
  CTString md_strGameID;                       // the game id given to the network library's Init

  void Init(const CTString &strGameID);        // keeps a copy of the game id
  void SendToServer(const CNetworkMessage &nm); // unreliably, to the server of this client
  void SendToServerReliable(const CNetworkMessage &nm);           // reliably
  BOOL ReceiveFromServer(CNetworkMessage &nm);                    // one unreliable message
  BOOL ReceiveFromServerReliable(CNetworkMessage &nm);            // one reliable message
  void SendBroadcast(const CNetworkMessage &nm, ULONG ulAddr, UWORD uwPort); // a datagram to an address
  BOOL ReceiveBroadcast(CNetworkMessage &nm, ULONG &ulAddr, UWORD &uwPort);  // one datagram and its sender
};
