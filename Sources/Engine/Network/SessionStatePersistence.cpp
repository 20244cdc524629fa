// The session state in streams: for saved games and demos, and as text for comparing the
// synchronised state of two machines.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Stream.h>

// Until the session's own values are stored, the record is the game world's entities, each
// one block of "ENT4", its ID and the length of the rest, as the world's state holds them:
// state differences pair entities by these blocks.
void CSessionState::Write_t(CTStream *pstr)
{
  CDynamicContainer<CEntity> &cen = _pNetwork->nl_wldGame.wo_cenEntities;
  *pstr << INDEX(cen.Count());
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    CTMemoryStream strmEntity;
    cen[iEntity].Write_t(&strmEntity);
    const SLONG slSize = strmEntity.GetStreamSize();
    WriteLE32(strmEntity.ms_pubBuffer + 8, ULONG(slSize - 12));
    pstr->Write_t(strmEntity.ms_pubBuffer, slSize);
  }
}

// Until the entities describe themselves as text, the dump is the CRC line alone.
void CSessionState::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  (void)strm;
  (void)iExtensiveSyncCheck;
}
