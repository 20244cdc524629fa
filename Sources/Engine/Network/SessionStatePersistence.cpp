// The session state in streams: for saved games and demos, and as text for comparing the
// synchronised state of two machines.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Entities/Entity.h>

// Until the session's own values are stored, the record is the game world's entities.
void CSessionState::Write_t(CTStream *pstr)
{
  CDynamicContainer<CEntity> &cen = _pNetwork->nl_wldGame.wo_cenEntities;
  *pstr << INDEX(cen.Count());
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    cen[iEntity].Write_t(pstr);
  }
}

// Until the entities describe themselves as text, the dump is the CRC line alone.
void CSessionState::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  (void)strm;
  (void)iExtensiveSyncCheck;
}
