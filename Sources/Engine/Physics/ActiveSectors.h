#pragma once
// The working list of brush sectors that one world search gathers. Sectors are linked through
// their own node (bsc_lnInActiveSectors), so adding one allocates nothing and "already in the
// list" is the node being linked; the price is that only one such search may run at a time.

#include <Engine/Base/Lists.h>
#include <Engine/Base/Relations.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>

// Appends a sector unless it is in the list already.
inline void AddActiveSector(CListHead &lhActive, CBrushSector &bsc)
{
  if (!bsc.bsc_lnInActiveSectors.IsLinked()) {
    lhActive.AddTail(bsc.bsc_lnInActiveSectors);
  }
}

// Appends every sector of the first mip of a brush entity.
inline void AddActiveBrushSectors(CListHead &lhActive, CEntity *penBrush)
{
  CBrushMip *pbm = penBrush->en_pbrBrush->GetFirstMip();
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    AddActiveSector(lhActive, pbm->bm_abscSectors[iSector]);
  }
}

// Appends every sector an entity is linked to.
inline void AddActiveEntitySectors(CListHead &lhActive, CEntity *pen)
{
  FOREACHINLIST(CRelationLnk, rl_lnDst, pen->en_rdSectors, itlnk) {
    AddActiveSector(lhActive, SectorOfLink(*itlnk));
  }
}

// Appends the sectors a portal leads into; with bFirstMipOnly only those of their brush's
// most detailed mip.
inline void AddActiveOtherSideSectors(CListHead &lhActive, CBrushPolygon &bpo, BOOL bFirstMipOnly)
{
  FOREACHINLIST(CRelationLnk, rl_lnSrc, bpo.bpo_rsOtherSideSectors, itlnk) {
    CBrushSector &bsc = *(CBrushSector *)((UBYTE *)itlnk->rl_prdDst - offsetof(CBrushSector, bsc_rdOtherSidePortals));
    if (!bFirstMipOnly || bsc.bsc_pbmBrushMip == bsc.bsc_pbmBrushMip->bm_pbrBrush->GetFirstMip()) {
      AddActiveSector(lhActive, bsc);
    }
  }
}

// Visits the list in order, sectors appended by the visit included.
template<class Visit>
inline void WalkActiveSectors(CListHead &lhActive, Visit visit)
{
  for (CListNode *pln = &lhActive.IterationHead(); !pln->IsTailMarker(); pln = pln->ln_Succ) {
    visit(*(CBrushSector *)((UBYTE *)pln - offsetof(CBrushSector, bsc_lnInActiveSectors)));
  }
}

// Unlinks every sector: the list is empty whenever no search runs.
inline void ClearActiveSectors(CListHead &lhActive)
{
  while (!lhActive.IsEmpty()) {
    lhActive.RemHead();
  }
}

// The entity at the far end of a link in a sector's entity list.
inline CEntity &EntityOfLink(CRelationLnk &lnk)
{
  return *(CEntity *)((UBYTE *)lnk.rl_prdDst - offsetof(CEntity, en_rdSectors));
}

// Visits the brushes, field brushes and terrains of a sector, which head its entity list: the
// walk stops at the first entity of another kind, or when the visit returns FALSE.
template<class Visit>
inline void WalkSectorBrushesAndTerrains(CBrushSector &bsc, Visit visit)
{
  FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
    CEntity &en = EntityOfLink(*itlnk);
    if (!IsBrushRenderType(en.en_RenderType) && en.en_RenderType != CEntity::RT_TERRAIN) {
      return;
    }
    if (!visit(en)) {
      return;
    }
  }
}
