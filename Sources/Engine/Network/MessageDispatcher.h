#pragma once
// The message-level face of the transport: whole network messages to and from the server and
// as datagrams to and from an address. The network library is the one dispatcher.

#include <Engine/Base/Types.h>

class CNetworkMessage;

class ENGINE_API CMessageDispatcher {
public:
  void SendToServer(const CNetworkMessage &nmMessage);            // unreliable
  void SendToServerReliable(const CNetworkMessage &nmMessage);    // reliable
  BOOL ReceiveFromServer(CNetworkMessage &nmMessage);             // one unreliable message
  BOOL ReceiveFromServerReliable(CNetworkMessage &nmMessage);     // one reliable message
  void SendBroadcast(const CNetworkMessage &nmMessage, ULONG ulAddr, UWORD uwPort); // a datagram to an address
  BOOL ReceiveBroadcast(CNetworkMessage &nmMessage, ULONG &ulAddr, UWORD &uwPort);  // one datagram and its sender
};
