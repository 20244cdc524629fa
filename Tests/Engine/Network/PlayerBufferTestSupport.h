#pragma once
// One tick of a client's buffered actions as the server ships them: the buffer's action packet
// for its owner (the difference against the action the owner last got) and for every other
// machine, each applied to that machine's copy of the player target.

#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerTarget.h>

namespace playerbuffertest {

inline void ShipOneTick(CPlayerBuffer &pbf, CPlayerTarget &ptOwner, CPlayerTarget &ptOther)
{
  CNetworkMessage nmForOwner(MSG_SEQ_ALLACTIONS), nmForOther(MSG_SEQ_ALLACTIONS);
  pbf.CreateActionPacket(nmForOwner, 1);
  pbf.CreateActionPacket(nmForOther, 2);
  pbf.AdvanceActionBuffer();
  nmForOwner.Rewind();
  nmForOther.Rewind();
  CPlayerAction paDelta;
  nmForOwner >> paDelta;
  ptOwner.ApplyActionPacket(paDelta);
  nmForOther >> paDelta;
  ptOther.ApplyActionPacket(paDelta);
}

}  // namespace playerbuffertest
