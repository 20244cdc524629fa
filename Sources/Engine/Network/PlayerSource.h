#pragma once
// One player playing at this machine. Until players register with the server a source stays
// idle, and its part of the action message says that it has nothing to send.

#include <Engine/Base/Types.h>

class CNetworkMessage;

class ENGINE_API CPlayerSource {
public:
  INDEX ps_iPlayer;               // slot given by the server; -2 idle, -1 registering
  BOOL ps_bActive;                // the player is registered

  CPlayerSource(void);                            // idle
  void WriteActionPacket(CNetworkMessage &nm);    // this source's part of the action message
};
