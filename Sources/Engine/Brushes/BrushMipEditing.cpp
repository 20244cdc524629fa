// Brush mip editing through CSG objects: copies of brushes and mips (scaled and mirrored), and
// the sector selections and deletion the world's CSG commands work with.

#include <Engine/Brushes/Brush.h>
#include <Engine/Math/Object3D.h>

void CBrush3D::Copy(CBrush3D &brOther, FLOAT fStretch, BOOL bMirrorX)
{
  Clear();
  FOREACHINLIST(CBrushMip, bm_lnInBrush, brOther.br_lhBrushMips, itbm) {
    CBrushMip *pbm = new CBrushMip;
    pbm->bm_pbrBrush = this;
    br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
    pbm->Copy(*itbm, fStretch, bMirrorX);
  }
}

void CBrushMip::Copy(CBrushMip &bmOther, FLOAT fStretch, BOOL bMirrorX)
{
  Clear();
  bm_fMaxDistance = bmOther.bm_fMaxDistance;
  CSelection<CBrushSector, BSCF_SELECTEDFORCSG> selbscAll;
  bmOther.SelectAllSectors(selbscAll);
  CObject3D ob;
  bmOther.ToObject3D(ob, selbscAll);
  if (fStretch != 1.0f || bMirrorX) {
    CSimpleProjection3D_DOUBLE pr;
    pr.prd_vObjectStretch = FLOAT3D(bMirrorX ? -fStretch : fStretch, fStretch, fStretch);
    pr.Prepare();
    ob.Project(pr);
  }
  try {
    AddFromObject3D_t(ob);
    bm_pbrBrush->CalculateBoundingBoxesForOneMip(this);
  } catch (char *) {
    // the copy keeps what was added before the failure; entity copying runs in play too, where
    // nothing may stop the game to say so
  }
  selbscAll.Clear();
}

// A sector is out of range when, on some axis, the boxes are more than 0.25 apart.
template<class Selection>
static void SelectInRange(CBrushMip &bm, Selection &selbsc, const FLOATaabbox3D &boxRange)
{
  for (INDEX i = 0; i < bm.bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = bm.bm_abscSectors[i];
    const FLOATaabbox3D &box = bsc.bsc_boxBoundingBox;
    BOOL bInRange = TRUE;
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      if (boxRange.Min()(iAxis) > box.Max()(iAxis) + 0.25f || boxRange.Max()(iAxis) < box.Min()(iAxis) - 0.25f) {
        bInRange = FALSE;
      }
    }
    if (bInRange) {
      selbsc.Select(bsc);
    }
  }
}

void CBrushMip::SelectSectorsInRange(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscInRange, FLOATaabbox3D boxRange)
{
  SelectInRange(*this, selbscInRange, boxRange);
}

void CBrushMip::SelectSectorsInRange(CSelection<CBrushSector, BSCF_SELECTED> &selbscInRange, FLOATaabbox3D boxRange)
{
  SelectInRange(*this, selbscInRange, boxRange);
}

// Open: bit 3 set and bit 2 clear; closed: both clear.
static void SelectByOpenness(CBrushMip &bm, CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbsc, ULONG ulWanted)
{
  for (INDEX i = 0; i < bm.bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = bm.bm_abscSectors[i];
    if ((bsc.bsc_ulFlags & (BSCF_OPENSECTOR | BSCF_SELECTEDFORCSG)) == ulWanted) {
      selbsc.Select(bsc);
    }
  }
}

void CBrushMip::SelectOpenSector(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscOpen)
{
  SelectByOpenness(*this, selbscOpen, BSCF_OPENSECTOR);
}

void CBrushMip::SelectClosedSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscClosed)
{
  SelectByOpenness(*this, selbscClosed, 0);
}

template<class Selection>
static void SelectAll(CBrushMip &bm, Selection &selbsc)
{
  for (INDEX i = 0; i < bm.bm_abscSectors.Count(); i++) {
    selbsc.Select(bm.bm_abscSectors[i]);
  }
}

void CBrushMip::SelectAllSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscAll)
{
  SelectAll(*this, selbscAll);
}

void CBrushMip::SelectAllSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscAll)
{
  SelectAll(*this, selbscAll);
}

// The removed sectors keep their selection bits; their storage stays in the array's block
// until the mip is cleared, so the selection only forgets them.
void CBrushMip::DeleteSelectedSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscToDelete)
{
  for (INDEX i = 0; i < selbscToDelete.Count(); i++) {
    bm_abscSectors.Delete(selbscToDelete.Pointer(i));
  }
  selbscToDelete.CDynamicContainer<CBrushSector>::Clear();
}
