#pragma once
// One player playing at this machine. Until local players register with the server, a source
// only knows the slot its player was given.

#include <Engine/Base/Types.h>

class ENGINE_API CPlayerSource {
public:
  INDEX ps_iPlayer;       // the player's slot; -2 while idle, -1 while registering

  CPlayerSource(void) : ps_iPlayer(-2) {}
};
