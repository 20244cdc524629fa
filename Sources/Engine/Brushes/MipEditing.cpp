// Brush mip editing: mips added before or after another, deleted and spaced, a mip cleaned up
// through a CSG object, and portals that lead out of their mip turned back into walls.
//
// Mip distances grow along the brush's list, which the choice of a mip by distance relies on:
// a mip added or moved doubles the distances of the mips after it.

#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Object3D.h>
#include <Engine/World/World.h>

#include <cstddef>

// A new mip of the brush linked in beside another by the given list insertion.
static CBrushMip *NewMipBeside(CBrush3D &br, CBrushMip *pbm, void (CListNode::*pAdd)(CListNode &))
{
  CBrushMip *pbmNew = new CBrushMip;
  (pbm->bm_lnInBrush.*pAdd)(pbmNew->bm_lnInBrush);
  pbmNew->bm_pbrBrush = &br;
  return pbmNew;
}

CBrushMip *CBrush3D::NewBrushMipAfter(CBrushMip *pbm, BOOL bCopy)
{
  CBrushMip *pbmNew = NewMipBeside(*this, pbm, &CListNode::AddAfter);
  if (bCopy) {
    pbmNew->Copy(*pbm, 1.0f, FALSE);
  }
  pbm->SpreadFurtherMips();
  return pbmNew;
}

CBrushMip *CBrush3D::NewBrushMipBefore(CBrushMip *pbm, BOOL bCopy)
{
  CBrushMip *pbmNew = NewMipBeside(*this, pbm, &CListNode::AddBefore);
  if (bCopy) {
    pbmNew->Copy(*pbm, 1.0f, FALSE);
  }
  CBrushMip *pbmPrev = pbmNew->GetPrev();
  const FLOAT fPrevDistance = pbmPrev != NULL ? pbmPrev->bm_fMaxDistance : 0.0f;
  pbmNew->bm_fMaxDistance = (fPrevDistance + pbm->bm_fMaxDistance) / 2.0f;
  return pbmNew;
}

void CBrush3D::DeleteBrushMip(CBrushMip *pbm)
{
  if (br_lhBrushMips.Count() < 2) {
    return;
  }
  pbm->bm_lnInBrush.Remove();
  pbm->Clear();
  delete pbm;
}

void CBrushMip::SetMipDistance(FLOAT fMaxDistance)
{
  bm_fMaxDistance = fMaxDistance;
  SpreadFurtherMips();
}

void CBrushMip::SpreadFurtherMips(void)
{
  FLOAT fDistance = bm_fMaxDistance;
  for (CBrushMip *pbm = GetNext(); pbm != NULL; pbm = pbm->GetNext()) {
    fDistance *= 2.0f;
    pbm->bm_fMaxDistance = fDistance;
  }
}

// The sectors go through one CSG object and come back optimised: split edges joined, empty
// polygons and unused elements dropped. The caller recalculates the boxes.
void CBrushMip::Reoptimize(void)
{
  CSelection<CBrushSector, BSCF_SELECTEDFORCSG> selbscAll;
  SelectAllSectors(selbscAll);
  CObject3D ob;
  ToObject3D(ob, selbscAll);
  selbscAll.Clear();
  Clear();
  try {
    AddFromObject3D_t(ob);
  } catch (char *) {
    // the mip keeps the sectors added before the failure, and the operation does not fail outward
  }
}

// Whether some portal link of the polygon leads into a sector of this mip.
static BOOL LeadsIntoMip(CBrushPolygon &bpo, CBrushMip *pbm)
{
  FOREACHINLIST(CRelationLnk, rl_lnSrc, bpo.bpo_rsOtherSideSectors, itlnk) {
    CBrushSector *pbsc = (CBrushSector *)((UBYTE *)itlnk->rl_prdDst - offsetof(CBrushSector, bsc_rdOtherSidePortals));
    if (pbsc->bsc_pbmBrushMip == pbm) {
      return TRUE;
    }
  }
  return FALSE;
}

// A portal that leads nowhere in its own mip becomes an opaque wall again; the world then
// links its portals anew.
void CBrushMip::RemoveDummyPortals(BOOL bClearPortalFlags)
{
  CWorld *pwo = bm_pbrBrush->br_penEntity->en_pwoWorld;
  const ULONG ulCleared = bClearPortalFlags ? (BPOF_PORTAL | BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE) : BPOF_PORTAL;
  for (INDEX i = 0; i < bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = bm_abscSectors[i];
    for (INDEX j = 0; j < bsc.bsc_abpoPolygons.Count(); j++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[j];
      if (!(bpo.bpo_ulFlags & BPOF_PORTAL) || LeadsIntoMip(bpo, this)) {
        continue;
      }
      bpo.bpo_ulFlags &= ~ulCleared;
      bpo.bpo_abptTextures[0].bpt_ubBlend = 0;
      bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
      bpo.bpo_rsOtherSideSectors.Clear();
      pwo->wo_bPortalLinksUpToDate = FALSE;
    }
  }
}
