#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/NetworkMessage.h>

CPlayerSource::CPlayerSource(void)
{
  ps_iPlayer = -2;
  ps_bActive = FALSE;
}

void CPlayerSource::WriteActionPacket(CNetworkMessage &nm)
{
  // an inactive source sends the bit that says nothing follows
  UBYTE ubPresent = 0;
  nm.WriteBits(&ubPresent, 1);
}
