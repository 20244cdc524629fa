#pragma once
// The message-level face of the transport: whole network messages go to the server through
// it. The network library is its one instance. Until the providers and the receiving side
// exist it holds the game id and sends to the server.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CNetworkMessage;

class ENGINE_API CMessageDispatcher {
public:
  CTString md_strGameID;                       // the game id given to the network library's Init

  void Init(const CTString &strGameID);        // keeps a copy of the game id
  void SendToServer(const CNetworkMessage &nm); // unreliably, to the server of this client
};
