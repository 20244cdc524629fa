#pragma once
// Whether a point on a polygon's plane lies inside the polygon, as the clip move and the clip
// test decide it: drop the axis the normal points along most and count the edges that cross
// the line through the point on the first remaining axis at or beyond it.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

// The two axes (1-based) left when the normal's largest axis is dropped: (x, y), (z, x) or (y, z).
inline void PolygonCrossingAxes(const FLOAT3D &vNormal, INDEX &iU, INDEX &iV)
{
  const FLOAT fX = fabsf(vNormal(1)), fY = fabsf(vNormal(2)), fZ = fabsf(vNormal(3));
  if (fZ > fX && fZ > fY) {
    iU = 1; iV = 2;
  } else if (fY > fX) {
    iU = 3; iV = 1;
  } else {
    iU = 2; iV = 3;
  }
}

// TRUE when the edge from v0 to v1 crosses the line v = vPoint.v at u >= vPoint.u; an end at
// exactly that v counts as below it.
inline BOOL EdgeCrossesBeyond(const FLOAT3D &v0, const FLOAT3D &v1, const FLOAT3D &vPoint, INDEX iU, INDEX iV)
{
  const FLOAT fU = vPoint(iU), fV = vPoint(iV);
  if ((v0(iV) > fV) == (v1(iV) > fV)) {
    return FALSE;
  }
  if (v0(iU) > fU && v1(iU) > fU) {
    return TRUE;
  }
  if (v0(iU) <= fU && v1(iU) <= fU) {
    return FALSE;
  }
  const FLOAT fCrossU = v0(iU) + (fV - v0(iV)) * (v1(iU) - v0(iU)) / (v1(iV) - v0(iV));
  return fCrossU >= fU;
}

// Counts the crossings of ctEdges edges, edge(i, v0, v1) giving the ends of the i-th; odd is inside.
template<class Edge>
inline BOOL IsInsideByCrossings(INDEX ctEdges, Edge edge, const FLOAT3D &vPoint, const FLOAT3D &vNormal)
{
  INDEX iU, iV;
  PolygonCrossingAxes(vNormal, iU, iV);
  INDEX ctCrossings = 0;
  for (INDEX iEdge = 0; iEdge < ctEdges; iEdge++) {
    FLOAT3D v0, v1;
    edge(iEdge, v0, v1);
    if (EdgeCrossesBeyond(v0, v1, vPoint, iU, iV)) {
      ctCrossings++;
    }
  }
  return (ctCrossings & 1) != 0;
}

#include <Engine/Brushes/Brush.h>

// The ends of a brush polygon's edge as the edge stores them, whatever the polygon's direction:
// absolute, or relative to its brush entity.
inline void StoredEdgeEnds(const CBrushPolygonEdge &bpe, BOOL bAbsolute, FLOAT3D &v0, FLOAT3D &v1)
{
  const CBrushEdge &bed = *bpe.bpe_pbedEdge;
  v0 = bAbsolute ? bed.bed_pbvxVertex0->bvx_vAbsolute : bed.bed_pbvxVertex0->bvx_vRelative;
  v1 = bAbsolute ? bed.bed_pbvxVertex1->bvx_vAbsolute : bed.bed_pbvxVertex1->bvx_vRelative;
}

// Inside test of a brush polygon against its absolute vertices, or against the relative ones
// in its brush entity's own space; the crossings do not depend on the edges' direction.
inline BOOL IsInsideBrushPolygon(CBrushPolygon &bpo, const FLOAT3D &vPoint, const FLOAT3D &vNormal, BOOL bAbsolute)
{
  CStaticArray<CBrushPolygonEdge> &abpe = bpo.bpo_abpePolygonEdges;
  return IsInsideByCrossings(abpe.Count(), [&abpe, bAbsolute](INDEX iEdge, FLOAT3D &v0, FLOAT3D &v1) {
    StoredEdgeEnds(abpe[iEdge], bAbsolute, v0, v1);
  }, vPoint, vNormal);
}
