#pragma once
// One player playing at this machine, one of the network library's four. A source registers
// its player with the server and gets the player's slot; then the host hands it the player's
// action every frame, and every network timer pass sends the newest action to the server with
// up to three earlier ones again, so that a lost message costs no action.

#include <Engine/Base/Types.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>

class CNetworkMessage;

class ENGINE_API CPlayerSource {
public:
  INDEX ps_iPlayer;               // slot given by the server; -2 idle, -1 registering
  BOOL ps_bActive;                // the player is registered
  CPlayerCharacter ps_pcCharacter; // the player's character
  CTCriticalSection ps_csLock;    // guards the current action
  CPlayerAction ps_paAction;      // the latest action the host gave, stamped in milliseconds
  CPlayerAction ps_apaLastSent[3]; // the last three actions sent, newest first

  CPlayerSource(void);                            // idle, actions cleared
  void Start_t(const CPlayerCharacter &pcCharacter); // registers the player; waits for its slot
  void Stop(void);                                // idle again; the server is not told
  void ChangeCharacter(const CPlayerCharacter &pcNew); // the server changes the character (same GUID)
  void SetAction(const CPlayerAction &paAction);  // this frame's action, stamped now
  ULONG GetChatMask(void);                        // this player's bit in chat masks
  void WriteActionPacket(CNetworkMessage &nm);    // this source's part of the action message
};
