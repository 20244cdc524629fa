#pragma once
// A player slot of the server: the queue of the actions the player's client sent, which the
// server hands out one a tick in the all-actions blocks, as differences from the last one.

#include <Engine/Base/Types.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/ActionBuffer.h>
#include <Engine/Network/PlayerAction.h>

class CNetworkMessage;

class ENGINE_API CPlayerBuffer {
public:
  BOOL pbf_bActive;                   // the slot holds a player
  INDEX pbf_iPlayer;                  // the slot's own index
  INDEX pbf_iClient;                  // the client that owns the player; -1 when inactive
  INDEX pbf_iPing;                    // the player's ping in milliseconds, as its client says
  CPlayerAction pbf_paLastAction;     // the action last put into an all-actions block
  CActionBuffer pbf_abActions;        // received and not yet handed out, oldest first
  CPlayerCharacter pbf_pcCharacter;   // the player's character

  CPlayerBuffer(void);                                      // inactive, client -1, nothing queued
  void Activate(INDEX iClient);                             // the client's; empty queue, cleared action
  void Deactivate(void);                                    // no client; the queue waits for Activate
  void ReceiveActionPacket(CNetworkMessage &nm, INDEX ctMaxActions); // the action and its resends
  void CreateActionPacket(CNetworkMessage &nm, INDEX iClient); // the next difference, for that client
  void AdvanceActionBuffer(void);                           // the oldest queued action becomes the last
};
