// Copying a brush for a copied entity. The sectors of a mip are copied through the CSG object
// model, which is not here yet: until it is, a copy has the other's levels of detail, each
// with its distance, and no sectors.

#include <Engine/Brushes/Brush.h>

void CBrush3D::Copy(CBrush3D &brOther, FLOAT fStretch, BOOL bMirrorX)
{
  Clear();
  FOREACHINLIST(CBrushMip, bm_lnInBrush, brOther.br_lhBrushMips, itbm) {
    CBrushMip *pbm = new CBrushMip;
    pbm->bm_pbrBrush = this;
    br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
    pbm->bm_fMaxDistance = itbm->bm_fMaxDistance;
  }
}
