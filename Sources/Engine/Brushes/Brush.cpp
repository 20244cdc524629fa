// Brushes and their mips: life cycle and the choice of a mip. The archive's life cycle too,
// since clearing its brush array is what clears the brushes.

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Base/ErrorReporting.h>

CBrush3D::CBrush3D(void)
  : br_penEntity(NULL), br_pfsFieldSettings(NULL), br_ulFlags(0)
{
}

CBrush3D::~CBrush3D(void)
{
  if (br_lnInRenderedBrushes.IsLinked()) {
    br_lnInRenderedBrushes.Remove();
  }
}

void CBrush3D::Clear(void)
{
  while (!br_lhBrushMips.IsEmpty()) {
    CBrushMip *pbm = &*LISTITER(CBrushMip, bm_lnInBrush)(br_lhBrushMips);
    delete pbm;
  }
}

CBrushMip *CBrush3D::GetFirstMip(void)
{
  ASSERT(!br_lhBrushMips.IsEmpty());
  return &*LISTITER(CBrushMip, bm_lnInBrush)(br_lhBrushMips);
}

CBrushMip *CBrush3D::GetLastMip(void)
{
  ASSERT(!br_lhBrushMips.IsEmpty());
  return (CBrushMip *)((UBYTE *)&br_lhBrushMips.IterationTail() - _offsetof(CBrushMip, bm_lnInBrush));
}

CBrushMip *CBrush3D::GetBrushMipByIndex(INDEX iMip)
{
  if (iMip < 1) {
    return NULL;
  }
  INDEX iCurrent = 1;
  FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
    if (iCurrent++ == iMip) {
      return &*itbm;
    }
  }
  return NULL;
}

// Distances grow along the list: walking back from the last mip, the answer is the mip visited
// just before the first one whose distance is below the asked one.
CBrushMip *CBrush3D::GetBrushMipByDistance(FLOAT fDistance)
{
  CBrushMip *pbm = GetLastMip();
  if (fDistance > pbm->bm_fMaxDistance) {
    return NULL;
  }
  for (CBrushMip *pbmPrev = pbm->GetPrev(); pbmPrev != NULL; pbmPrev = pbmPrev->GetPrev()) {
    if (pbmPrev->bm_fMaxDistance < fDistance) {
      return pbm;
    }
    pbm = pbmPrev;
  }
  return pbm;
}

CBrushMip::CBrushMip(void)
  : bm_pbrBrush(NULL), bm_fMaxDistance(1e6f)
{
}

CBrushMip::~CBrushMip(void)
{
  if (bm_lnInBrush.IsLinked()) {
    bm_lnInBrush.Remove();
  }
}

void CBrushMip::Clear(void)
{
  bm_abscSectors.Clear();
}

CBrushMip *CBrushMip::GetNext(void)
{
  if (bm_lnInBrush.IsTail()) {
    return NULL;
  }
  return (CBrushMip *)((UBYTE *)&bm_lnInBrush.Succ() - _offsetof(CBrushMip, bm_lnInBrush));
}

CBrushMip *CBrushMip::GetPrev(void)
{
  if (bm_lnInBrush.IsHead()) {
    return NULL;
  }
  return (CBrushMip *)((UBYTE *)&bm_lnInBrush.Pred() - _offsetof(CBrushMip, bm_lnInBrush));
}

INDEX CBrushMip::GetMipIndex(void)
{
  if (bm_pbrBrush == NULL) {
    return 1;
  }
  INDEX iMip = 1;
  FOREACHINLIST(CBrushMip, bm_lnInBrush, bm_pbrBrush->br_lhBrushMips, itbm) {
    if (&*itbm == this) {
      return iMip;
    }
    iMip++;
  }
  return 1;
}

CBrushArchive::~CBrushArchive(void)
{
  ba_apbpoPolygons.Clear();
  ba_apbscSectors.Clear();
  ba_abrBrushes.Clear();
}
