// Polygon services of world editing: edge contact, selections of alike polygons, distances to
// a polygon's edges, and copying properties, textures and boundaries between polygons. None
// of them recomputes derived geometry; the caller updates the sectors afterwards.

#include <Engine/Brushes/Brush.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Templates/StaticStackArray.h>

#include <algorithm>
#include <cmath>

// How far off a segment a vertex may lie and still meet it in a T.
static const FLOAT _fTJunctionEpsilon = 0.001f;

static BOOL IsOnSegment(const FLOAT3D &v, const FLOAT3D &v0, const FLOAT3D &v1)
{
  return fabsf((v0 - v1).Length() - (v - v0).Length() - (v - v1).Length()) < _fTJunctionEpsilon;
}

// Edges touch when they share an end (by identity or by position) or, unless T-junctions are
// ignored, when an end of one lies on the other.
template<class SameVertex>
static BOOL EdgesTouch(CBrushEdge &bedP, CBrushEdge &bedQ, SameVertex bSame)
{
  CBrushVertex &p0 = *bedP.bed_pbvxVertex0, &p1 = *bedP.bed_pbvxVertex1;
  CBrushVertex &q0 = *bedQ.bed_pbvxVertex0, &q1 = *bedQ.bed_pbvxVertex1;
  if (bSame(p0, q0) || bSame(p0, q1) || bSame(q0, p1) || bSame(q1, p1)) {
    return TRUE;
  }
  if (wed_bIgnoreTJunctions) {
    return FALSE;
  }
  return IsOnSegment(p0.bvx_vRelative, q0.bvx_vRelative, q1.bvx_vRelative) ||
         IsOnSegment(p1.bvx_vRelative, q0.bvx_vRelative, q1.bvx_vRelative) ||
         IsOnSegment(q0.bvx_vRelative, p0.bvx_vRelative, p1.bvx_vRelative) ||
         IsOnSegment(q1.bvx_vRelative, p0.bvx_vRelative, p1.bvx_vRelative);
}

static BOOL SameVertex(CBrushVertex &bvx0, CBrushVertex &bvx1)
{
  return &bvx0 == &bvx1;
}

static BOOL SamePosition(CBrushVertex &bvx0, CBrushVertex &bvx1)
{
  return bvx0.bvx_vRelative == bvx1.bvx_vRelative;
}

BOOL CBrushEdge::TouchesInSameSector(CBrushEdge &bedOther)
{
  return EdgesTouch(*this, bedOther, SameVertex);
}

BOOL CBrushEdge::TouchesInAnySector(CBrushEdge &bedOther)
{
  return EdgesTouch(*this, bedOther, SamePosition);
}

template<class EdgeTouch>
static BOOL PolygonsTouch(CBrushPolygon &bpoP, CBrushPolygon &bpoQ, EdgeTouch bTouch)
{
  for (INDEX i = 0; i < bpoP.bpo_abpePolygonEdges.Count(); i++) {
    for (INDEX j = 0; j < bpoQ.bpo_abpePolygonEdges.Count(); j++) {
      if (bTouch(*bpoP.bpo_abpePolygonEdges[i].bpe_pbedEdge, *bpoQ.bpo_abpePolygonEdges[j].bpe_pbedEdge)) {
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CBrushPolygon::TouchesInSameSector(CBrushPolygon &bpoOther)
{
  return PolygonsTouch(*this, bpoOther, [](CBrushEdge &bedP, CBrushEdge &bedQ) { return bedP.TouchesInSameSector(bedQ); });
}

BOOL CBrushPolygon::TouchesInAnySector(CBrushPolygon &bpoOther)
{
  return PolygonsTouch(*this, bpoOther, [](CBrushEdge &bedP, CBrushEdge &bedQ) { return bedP.TouchesInAnySector(bedQ); });
}

// A polygon the similarity selections never add: unselected portals that are not drawn.
static BOOL IsSelectable(CBrushPolygon &bpo)
{
  return !IsNonDrawnPortal(bpo.bpo_ulFlags) && !(bpo.bpo_ulFlags & BPOF_SELECTED);
}

// Selects the polygons of the mip reached from the start through touching polygons of the
// same look. The order is that of a depth-first recursion over the mip's polygons in sector
// order, kept on an explicit stack so that a large floor cannot exhaust the call stack.
template<class SameLook>
static void SelectSimilar(CBrushPolygon &bpoStart, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, SameLook bSame)
{
  struct Frame {
    CBrushPolygon *pbpo;                                 // whose neighbours are searched
    INDEX iSector;                                       // where the search continues
    INDEX iPolygon;
  };
  CDynamicArray<CBrushSector> &absc = bpoStart.bpo_pbscSector->bsc_pbmBrushMip->bm_abscSectors;
  if (!(bpoStart.bpo_ulFlags & BPOF_SELECTED)) {
    selbpo.Select(bpoStart);
  }
  CStaticStackArray<Frame> afr;
  afr.Push() = Frame{&bpoStart, 0, 0};
  while (afr.Count() > 0) {
    Frame fr = afr[afr.Count() - 1];
    CBrushPolygon *pbpoNext = NULL;
    while (pbpoNext == NULL && fr.iSector < absc.Count()) {
      CStaticArray<CBrushPolygon> &abpo = absc[fr.iSector].bsc_abpoPolygons;
      if (fr.iPolygon >= abpo.Count()) {
        fr.iSector++;
        fr.iPolygon = 0;
        continue;
      }
      CBrushPolygon &bpo = abpo[fr.iPolygon++];
      if (IsSelectable(bpo) && bSame(*fr.pbpo, bpo) && fr.pbpo->TouchesInAnySector(bpo)) {
        pbpoNext = &bpo;
      }
    }
    if (pbpoNext == NULL) {
      afr.Pop();
      continue;
    }
    // the search goes on after this polygon once its own neighbours are done
    afr[afr.Count() - 1] = fr;
    selbpo.Select(*pbpoNext);
    afr.Push() = Frame{pbpoNext, 0, 0};
  }
}

static BOOL SameColor(CBrushPolygon &bpoP, CBrushPolygon &bpoQ)
{
  return bpoP.bpo_colColor == bpoQ.bpo_colColor;
}

static BOOL SameTexture(CBrushPolygon &bpoP, CBrushPolygon &bpoQ, INDEX iTexture)
{
  return bpoP.bpo_abptTextures[iTexture].bpt_toTexture.GetData() == bpoQ.bpo_abptTextures[iTexture].bpt_toTexture.GetData();
}

void CBrushPolygon::SelectSimilarByColor(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar)
{
  SelectSimilar(*this, selbpoSimilar, SameColor);
}

void CBrushPolygon::SelectSimilarByTexture(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar, INDEX iTexture)
{
  SelectSimilar(*this, selbpoSimilar,
                [iTexture](CBrushPolygon &bpoP, CBrushPolygon &bpoQ) { return SameTexture(bpoP, bpoQ, iTexture); });
}

template<class SameLook>
static void SelectInSector(CBrushPolygon &bpoThis, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, SameLook bSame)
{
  CStaticArray<CBrushPolygon> &abpo = bpoThis.bpo_pbscSector->bsc_abpoPolygons;
  for (INDEX i = 0; i < abpo.Count(); i++) {
    if (IsSelectable(abpo[i]) && bSame(bpoThis, abpo[i])) {
      selbpo.Select(abpo[i]);
    }
  }
}

void CBrushPolygon::SelectByColorInSector(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar)
{
  SelectInSector(*this, selbpoSimilar, SameColor);
}

void CBrushPolygon::SelectByTextureInSector(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar, INDEX iTexture)
{
  SelectInSector(*this, selbpoSimilar,
                 [iTexture](CBrushPolygon &bpoP, CBrushPolygon &bpoQ) { return SameTexture(bpoP, bpoQ, iTexture); });
}

FLOAT CBrushPolygon::GetDistanceFromEdges(const FLOAT3D &v)
{
  FLOAT fMinDistance2 = 1e20f;
  for (INDEX i = 0; i < bpo_abpePolygonEdges.Count(); i++) {
    CBrushEdge &bed = *bpo_abpePolygonEdges[i].bpe_pbedEdge;
    const FLOAT3D &vA = bed.bed_pbvxVertex0->bvx_vAbsolute, &vB = bed.bed_pbvxVertex1->bvx_vAbsolute;
    const FLOAT3D vAB = vB - vA;
    const FLOAT fT = ((v - vA) % vAB) / (vAB % vAB);
    FLOAT3D vNearest;
    if (fT < 0.0f) {
      vNearest = vA;
    } else if (fT > 1.0f) {
      vNearest = vB;
    } else {
      vNearest = vA + vAB * fT;
    }
    const FLOAT3D vDelta = v - vNearest;
    fMinDistance2 = std::min(fMinDistance2, vDelta % vDelta);
  }
  return fMinDistance2 < 0.0f ? 0.0f : sqrtf(fMinDistance2);
}

// One texture layer of another polygon: its texture shares the other's data.
static void CopyLayer(CBrushPolygonTexture &bptThis, CBrushPolygonTexture &bptOther, BOOL bCopyMapping)
{
  bptThis.bpt_toTexture.SetData(bptOther.bpt_toTexture.GetData());
  bptThis.CopyParameters(bptOther);
  if (bCopyMapping) {
    bptThis.bpt_mdMapping = bptOther.bpt_mdMapping;
  }
}

void CBrushPolygon::CopyProperties(CBrushPolygon &bpoOther, BOOL bCopyMapping)
{
  CopyPropertiesWithoutTexture(bpoOther);
  for (INDEX i = 0; i < 3; i++) {
    CopyLayer(bpo_abptTextures[i], bpoOther.bpo_abptTextures[i], bCopyMapping);
  }
}

void CBrushPolygon::CopyPropertiesWithoutTexture(CBrushPolygon &bpoOther)
{
  bpo_ulFlags = (bpo_ulFlags & BPOF_MASK_OWN) | (bpoOther.bpo_ulFlags & BPOF_MASK_FOR_COPY);
  bpo_bppProperties = bpoOther.bpo_bppProperties;
  bpo_colShadow = bpoOther.bpo_colShadow;
}

void CBrushPolygon::CopyTextures(CBrushPolygon &bpoOther)
{
  for (INDEX i = 0; i < 3; i++) {
    CopyLayer(bpo_abptTextures[i], bpoOther.bpo_abptTextures[i], TRUE);
  }
}

void CBrushPolygon::CopyFromSameSector(CBrushPolygon &bpoOther)
{
  bpo_pbplPlane = bpoOther.bpo_pbplPlane;
  bpo_colColor = bpoOther.bpo_colColor;
  bpo_ulFlags = bpoOther.bpo_ulFlags;
  CopyTextures(bpoOther);
  bpo_mdShadow = bpoOther.bpo_mdShadow;
  bpo_pbscSector = bpoOther.bpo_pbscSector;
  bpo_abpePolygonEdges = bpoOther.bpo_abpePolygonEdges;
}

void CBrushPolygon::CopyPolygon(CBrushPolygon &bpoOther)
{
  bpo_abpePolygonEdges.MoveArray(bpoOther.bpo_abpePolygonEdges);
  bpo_apbvxTriangleVertices.MoveArray(bpoOther.bpo_apbvxTriangleVertices);
  bpo_aiTriangleElements.MoveArray(bpoOther.bpo_aiTriangleElements);
  bpo_pbplPlane = bpoOther.bpo_pbplPlane;
  CopyTextures(bpoOther);
  bpo_colColor = bpoOther.bpo_colColor;
  bpo_ulFlags = bpoOther.bpo_ulFlags;
  bpo_colShadow = bpoOther.bpo_colShadow;
  bpo_mdShadow = bpoOther.bpo_mdShadow;
  bpo_bppProperties = bpoOther.bpo_bppProperties;
  bpo_boxBoundingBox = bpoOther.bpo_boxBoundingBox;
  bpo_pbscSector = bpoOther.bpo_pbscSector;
  bpo_iInWorld = bpoOther.bpo_iInWorld;
  bpo_pspoScreenPolygon = NULL;
  bpo_rsOtherSideSectors.Clear();
}

void CBrushPolygon::MovePolygonEdges(CBrushPolygon &bpoOther)
{
  const INDEX ctOwn = bpo_abpePolygonEdges.Count();
  const INDEX ctOther = bpoOther.bpo_abpePolygonEdges.Count();
  CStaticArray<CBrushPolygonEdge> abpeJoined;
  abpeJoined.New(ctOwn + ctOther);
  for (INDEX i = 0; i < ctOwn; i++) {
    abpeJoined[i] = bpo_abpePolygonEdges[i];
  }
  for (INDEX i = 0; i < ctOther; i++) {
    abpeJoined[ctOwn + i] = bpoOther.bpo_abpePolygonEdges[i];
  }
  bpo_abpePolygonEdges.MoveArray(abpeJoined);
}
