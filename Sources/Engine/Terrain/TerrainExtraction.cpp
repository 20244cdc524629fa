#include <Engine/Terrain/TerrainExtraction.h>

#include <Engine/Math/Functions.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Terrain/Terrain.h>

#include <cmath>

CStaticStackArray<GFXVertex4> _avExtVertices;
CStaticStackArray<INDEX> _aiExtIndices;
CStaticStackArray<INDEX> _aiHitTiles;

namespace {

const INDEX SOLID_TRIANGLE = 3 * 255;      // edge values of a triangle without a hole vertex
const FLOAT NO_HIT_YET = 100000.0f;        // farther than any hit on a node's triangles

// A coordinate in height-map steps as a vertex index from 0 to iLimit, truncated toward zero;
// clamped before the conversion, which a box far off the map would overflow.
INDEX ClampedVertex(FLOAT f, INDEX iLimit)
{
  if (!(f > 0.0f)) {
    return 0;
  }
  if (f >= (FLOAT)iLimit) {
    return iLimit;
  }
  return (INDEX)f;
}

// A coordinate in height-map steps converted to a whole number within reach of any map.
SQUAD WholeSteps(FLOAT f)
{
  const FLOAT fLimit = 1e9f;
  if (!(f > -fLimit)) {
    return -(SQUAD)fLimit;
  }
  return f < fLimit ? (SQUAD)f : (SQUAD)fLimit;
}

// The quads of a vertex rectangle as triangles of its vertex numbers, each split along the
// diagonal the parity of its top-left vertex picks. A triangle goes in only when bKeep says so.
template<class Keep>
void ExtractTriangles(const Rect &rc, INDEX iMapWidth, Keep bKeep)
{
  const INDEX ctX = rc.rc_iRight - rc.rc_iLeft;
  auto Triangle = [&](INDEX iA, INDEX iB, INDEX iC) {
    if (bKeep(iA, iB, iC)) {
      INDEX *pi = &_aiExtIndices.Push(3);
      pi[0] = iA; pi[1] = iB; pi[2] = iC;
    }
  };
  for (INDEX iZ = 0; iZ < rc.rc_iBottom - rc.rc_iTop - 1; iZ++) {
    for (INDEX iX = 0; iX < ctX - 1; iX++) {
      const INDEX iTL = iX + iZ * ctX, iTR = iTL + 1, iBL = iTL + ctX, iBR = iBL + 1;
      if ((rc.rc_iLeft + rc.rc_iTop * iMapWidth + iX + iZ) & 1) {
        Triangle(iTL, iBL, iTR);
        Triangle(iTR, iBL, iBR);
      } else {
        Triangle(iBL, iBR, iTL);
        Triangle(iTL, iBR, iTR);
      }
    }
  }
}

void HandOut(GFXVertex4 **pavVertices, INDEX **paiIndices, INDEX &ctVertices, INDEX &ctIndices)
{
  *pavVertices = _avExtVertices.sa_pElements;
  *paiIndices = _aiExtIndices.sa_pElements;
  ctVertices = _avExtVertices.Count();
  ctIndices = _aiExtIndices.Count();
}

}  // namespace

Rect ExtractPolygonsInBox(CTerrain *ptrTerrain, const FLOATaabbox3D &boxExtract, GFXVertex4 **pavVertices,
                          INDEX **paiIndices, INDEX &ctVertices, INDEX &ctIndices, BOOL bFixSize)
{
  _avExtVertices.PopAll();
  _aiExtIndices.PopAll();
  const CTerrain &tr = *ptrTerrain;
  const INDEX iWidth = tr.te_iHeightMapWidth, iHeight = tr.te_iHeightMapHeight;
  const FLOAT3D &vMin = boxExtract.Min(), &vMax = boxExtract.Max();
  const FLOAT fStretchX = tr.te_vStretch(1), fStretchZ = tr.te_vStretch(3);
  Rect rc;
  rc.rc_iLeft = ClampedVertex(vMin(1) / fStretchX, iWidth);
  rc.rc_iTop = ClampedVertex(vMin(3) / fStretchZ, iHeight);
  if (bFixSize) {
    rc.rc_iRight = ClampedVertex(vMax(1) / fStretchX, iWidth);
    rc.rc_iBottom = ClampedVertex(vMax(3) / fStretchZ, iHeight);
  } else {
    rc.rc_iRight = ClampedVertex(std::ceil(vMax(1) / fStretchX + 1.0f), iWidth);
    rc.rc_iBottom = ClampedVertex(std::ceil(vMax(3) / fStretchZ + 1.0f), iHeight);
  }
  if (tr.te_puwHeightMap == NULL || rc.rc_iRight - rc.rc_iLeft < 2 || rc.rc_iBottom - rc.rc_iTop < 2) {
    HandOut(pavVertices, paiIndices, ctVertices, ctIndices);
    return Rect{0, 0, 0, 0};
  }

  GFXVertex4 *pv = &_avExtVertices.Push((rc.rc_iRight - rc.rc_iLeft) * (rc.rc_iBottom - rc.rc_iTop));
  for (INDEX iZ = rc.rc_iTop; iZ < rc.rc_iBottom; iZ++) {
    for (INDEX iX = rc.rc_iLeft; iX < rc.rc_iRight; iX++) {
      *pv++ = tr.VertexAt(iX, iZ);
    }
  }
  const GFXVertex4 *av = _avExtVertices.sa_pElements;
  ExtractTriangles(rc, iWidth, [av](INDEX iA, INDEX iB, INDEX iC) {
    return GetVertexEdge(av[iA]) + GetVertexEdge(av[iB]) + GetVertexEdge(av[iC]) == SOLID_TRIANGLE;
  });
  HandOut(pavVertices, paiIndices, ctVertices, ctIndices);
  return rc;
}

// The rectangle is kept on the map: the selection that asks clamps it, and no caller can make
// the extraction read beyond the maps.
void ExtractVerticesInRect(CTerrain *ptrTerrain, Rect &rc, GFXVertex4 **pavVertices, INDEX **paiIndices,
                           INDEX &ctVertices, INDEX &ctIndices)
{
  _avExtVertices.PopAll();
  _aiExtIndices.PopAll();
  const CTerrain &tr = *ptrTerrain;
  Rect rcMap;
  rcMap.rc_iLeft = Clamp(rc.rc_iLeft, (INDEX)0, tr.te_iHeightMapWidth);
  rcMap.rc_iRight = Clamp(rc.rc_iRight, rcMap.rc_iLeft, tr.te_iHeightMapWidth);
  rcMap.rc_iTop = Clamp(rc.rc_iTop, (INDEX)0, tr.te_iHeightMapHeight);
  rcMap.rc_iBottom = Clamp(rc.rc_iBottom, rcMap.rc_iTop, tr.te_iHeightMapHeight);
  const INDEX ctX = rcMap.rc_iRight - rcMap.rc_iLeft, ctZ = rcMap.rc_iBottom - rcMap.rc_iTop;
  if (tr.te_puwHeightMap == NULL || ctX < 2 || ctZ < 2) {
    HandOut(pavVertices, paiIndices, ctVertices, ctIndices);
    return;
  }
  GFXVertex4 *pv = &_avExtVertices.Push(ctX * ctZ);
  for (INDEX iZ = rcMap.rc_iTop; iZ < rcMap.rc_iBottom; iZ++) {
    for (INDEX iX = rcMap.rc_iLeft; iX < rcMap.rc_iRight; iX++, pv++) {
      const GFXVertex4 v = tr.VertexAt(iX, iZ);
      pv->x = v.x;
      pv->y = v.y;
      pv->z = v.z;
    }
  }
  ExtractTriangles(rcMap, tr.te_iHeightMapWidth, [](INDEX, INDEX, INDEX) { return TRUE; });
  HandOut(pavVertices, paiIndices, ctVertices, ctIndices);
}

void FindTilesInBox(CTerrain *ptrTerrain, FLOATaabbox3D &box)
{
  _aiHitTiles.PopAll();
  for (INDEX iTile = 0; iTile < ptrTerrain->te_ctTiles; iTile++) {
    if (ptrTerrain->te_aqtnNodes[iTile].qtn_boxBounds.HasContactWith(box)) {
      _aiHitTiles.Push() = iTile;
    }
  }
}

void AddFlagsToExtractedTiles(ULONG ulFlags)
{
  for (INDEX i = 0; i < _aiHitTiles.Count(); i++) {
    const INDEX iTile = _aiHitTiles[i];
    _ptrTerrain->te_atiTiles[iTile].tt_ulFlags |= ulFlags;
    _ptrTerrain->AddTileToRegenQueue(iTile);
  }
}

// The mask byte at the vertex a point rounds up to; a point off the mask on x reads the next
// or previous row, as the mask is one run of bytes.
UBYTE GetValueFromMask(CTerrain *ptrTerrain, INDEX iLayer, FLOAT3D vAbsPoint)
{
  const FLOAT3D vPoint = ptrTerrain->AbsoluteToTerrain(vAbsPoint);
  const CTerrainLayer &tl = ptrTerrain->te_atlLayers[iLayer];
  const SQUAD sqX = WholeSteps(std::ceil(vPoint(1) / ptrTerrain->te_vStretch(1)));
  const SQUAD sqZ = WholeSteps(std::ceil(vPoint(3) / ptrTerrain->te_vStretch(3)));
  const SQUAD sqIndex = tl.tl_iMaskWidth * sqZ + sqX;
  if (tl.tl_pubMask == NULL || sqIndex < 0 || sqIndex >= (SQUAD)tl.tl_iMaskWidth * tl.tl_iMaskHeight) {
    return 0;
  }
  return tl.tl_pubMask[sqIndex];
}

Point Calculate2dHitPoint(CTerrain *ptrTerrain, FLOAT3D &vAbsPoint)
{
  const FLOAT3D vPoint = ptrTerrain->AbsoluteToTerrain(vAbsPoint);
  Point pt;
  pt.pt_iX = (INDEX)WholeSteps(std::ceil(vPoint(1) / ptrTerrain->te_vStretch(1) - 0.5f));
  pt.pt_iZ = (INDEX)WholeSteps(std::ceil(vPoint(3) / ptrTerrain->te_vStretch(3) - 0.5f));
  return pt;
}

BOOL HitTriangleFromAbove(const FLOAT3D &vA, const FLOAT3D &vB, const FLOAT3D &vC, const FLOAT3D &vStart,
                          const FLOAT3D &vEnd, FLOAT3D &vHit, FLOATplane3D &plTriangle)
{
  FLOAT3D vNormal = (vB - vA) * (vC - vA);
  vNormal.SafeNormalize();
  const FLOAT fPlane = vNormal % vA;
  const FLOAT fStart = vNormal % vStart - fPlane, fEnd = vNormal % vEnd - fPlane;
  // from above, and not along the plane, where no single point is hit
  if (fStart < 0.0f || fStart <= fEnd) {
    return FALSE;
  }
  vHit = vStart + (vEnd - vStart) * fStart / (fStart - fEnd);
  plTriangle = FLOATplane3D(vNormal, fPlane);
  const FLOAT3D *apv[3] = {&vA, &vB, &vC};
  return IsInsideByCrossings(3, [&apv](INDEX iEdge, FLOAT3D &v0, FLOAT3D &v1) {
    v0 = *apv[iEdge];
    v1 = *apv[(iEdge + 1) % 3];
  }, vHit, vNormal);
}

FLOAT GetExactHitLocation(INDEX iNode, FLOAT3D &vStart, FLOAT3D &vEnd, FLOAT3D &vHit)
{
  GFXVertex4 *av;
  INDEX *ai;
  INDEX ctVertices, ctIndices;
  ExtractPolygonsInBox(_ptrTerrain, _ptrTerrain->te_aqtnNodes[iNode].qtn_boxBounds, &av, &ai, ctVertices, ctIndices,
                       FALSE);
  FLOAT fBest = NO_HIT_YET, fResult = -1.0f;
  for (INDEX i = 0; i + 2 < ctIndices; i += 3) {
    const FLOAT3D vA = VertexPosition(av[ai[i]]), vB = VertexPosition(av[ai[i + 1]]), vC = VertexPosition(av[ai[i + 2]]);
    FLOAT3D vPoint;
    FLOATplane3D plTriangle;
    if (!HitTriangleFromAbove(vA, vB, vC, vStart, vEnd, vPoint, plTriangle)) {
      continue;
    }
    const FLOAT fDistance = (vPoint - vStart).Length();
    if (fDistance < fBest) {
      fBest = fDistance;
      fResult = fDistance;
      vHit = vPoint;
    }
  }
  return fResult;
}
