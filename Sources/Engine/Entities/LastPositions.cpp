/*
 * Adds positions round a fixed ring, over the oldest once it is full, and reads them back from the
 * newest.
 */
#include <Engine/Entities/LastPositions.h>

#include <Engine/Base/Timer.h>

CLastPositions::CLastPositions(const CLastPositions &lpOrg)
  : lp_ctPositions(lpOrg.lp_ctPositions), lp_iLast(lpOrg.lp_iLast), lp_ctUsed(lpOrg.lp_ctUsed),
    lp_tmLastAdded(lpOrg.lp_tmLastAdded)
{
  lp_avPositions.CopyArray(lpOrg.lp_avPositions);
}

void CLastPositions::AddPosition(const FLOAT3D &vPosition)
{
  // The ring size must be set by now, as a remainder by 0 is undefined.
  lp_iLast = (lp_iLast + 1) % lp_ctPositions;
  if (lp_ctUsed < lp_ctPositions) {
    lp_ctUsed++;
  }
  lp_avPositions[lp_iLast] = vPosition;
  lp_tmLastAdded = _pTimer->CurrentTick();
}

const FLOAT3D &CLastPositions::GetPosition(INDEX iBack) const
{
  INDEX i = (lp_iLast - iBack) % lp_ctPositions;
  // The remainder keeps a minus sign: size 4, newest 1, 3 back gives -2, so slot 2.
  if (i < 0) {
    i += lp_ctPositions;
  }
  return lp_avPositions[i];
}
