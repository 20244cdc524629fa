// The brush polygon nearest to an entity among those its position lies in front of: the
// surface under it, for gravity that follows the floor, stains and effects stuck to walls.
// The search starts in the sectors the entity is in and spreads into the sectors of every
// brush standing in them; a listed sector carries BSCF_NEARTESTED until the search ends.

#include <Engine/Brushes/Brush.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/PolygonCrossing.h>

// The state of the one search that runs.
static CEntity *_pen = NULL;
static FLOAT3D _vHandle;
static CBrushPolygon *_pbpoNear = NULL;
static FLOAT _fNearDistance = 3e38f;
static FLOAT3D _vNearPoint;
static CStaticStackArray<CBrushSector *> _aas;

// Lists a sector of a brush's first mip, once.
static void AddSector(CBrushSector &bsc)
{
  if ((bsc.bsc_ulFlags & BSCF_NEARTESTED) || bsc.bsc_pbmBrushMip != bsc.bsc_pbmBrushMip->bm_pbrBrush->GetFirstMip()) {
    return;
  }
  bsc.bsc_ulFlags |= BSCF_NEARTESTED;
  _aas.Push() = &bsc;
}

static void SearchThroughSectors(void)
{
  for (INDEX iSector = 0; iSector < _aas.Count(); iSector++) {
    CBrushSector &bsc = *_aas[iSector];
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (bpo.bpo_ulFlags & BPOF_PASSABLE) {
        continue;
      }
      const FLOATplane3D &pl = bpo.bpo_pbplPlane->bpl_plAbsolute;
      const FLOAT fD = pl.PointDistance(_vHandle);
      if (fD < 0.0f || fD > _fNearDistance) {
        continue;
      }
      const FLOAT3D vOnPlane = _vHandle - pl.Normal() * fD;
      FLOATaabbox3D boxPolygon = bpo.bpo_boxBoundingBox;
      // the handle itself is tested along the dominant axis; its foot on the plane only has
      // to lie near the polygon
      if (!boxPolygon.Expand(0.01f).HasContactWith(vOnPlane) || !IsInsideBrushPolygon(bpo, _vHandle, pl, TRUE)) {
        continue;
      }
      _pbpoNear = &bpo;
      _fNearDistance = fD;
      _vNearPoint = vOnPlane;
    }
    FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
      CEntity &en = EntityOfLink(*itlnk);
      if (en.en_RenderType != CEntity::RT_BRUSH) {
        continue;
      }
      CBrushMip *pbm = en.en_pbrBrush->GetFirstMip();
      for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
        AddSector(pbm->bm_abscSectors[i]);
      }
    }
  }
}

CBrushPolygon *CEntity::GetNearestPolygon(FLOAT3D &vPoint, FLOATplane3D &plPlane, FLOAT &fDistanceToEdge)
{
  // the list and the sector marks belong to one search
  _pen = this;
  _vHandle = en_plPlacement.pl_vPosition;
  _pbpoNear = NULL;
  _fNearDistance = 3e38f;
  FOREACHINLIST(CRelationLnk, rl_lnDst, en_rdSectors, itlnk) {
    AddSector(SectorOfLink(*itlnk));
  }
  SearchThroughSectors();
  for (INDEX i = 0; i < _aas.Count(); i++) {
    _aas[i]->bsc_ulFlags &= ~BSCF_NEARTESTED;
  }
  _aas.PopAll();

  if (_pbpoNear == NULL) {
    return NULL;
  }
  plPlane = _pbpoNear->bpo_pbplPlane->bpl_plAbsolute;
  vPoint = _vNearPoint;
  fDistanceToEdge = _pbpoNear->GetDistanceFromEdges(_vNearPoint);
  return _pbpoNear;
}
