// Casting a ray at a terrain: the ray brought into terrain space and clipped to the terrain's
// box, the walk over the height-map quads it passes, and the test of one quad's triangles.

#include <Engine/Terrain/TerrainRayCasting.h>

#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>

#include <algorithm>
#include <cmath>

INDEX ter_bTempFreezeCast = 0;

namespace TerrainRayCasting {

CTerrain *_ptrTerrain = NULL;
FLOAT3D _vOrigin(0.0f, 0.0f, 0.0f);
FLOAT3D _vTarget(0.0f, 0.0f, 0.0f);
FLOAT _fMinHeight = 0.0f;
FLOAT _fMaxHeight = 0.0f;
BOOL _bHitInvisibleTris = FALSE;
FLOAT3D _vHitExact(0.0f, 0.0f, 0.0f);
FLOATplane3D _plHitPlane;
CStaticStackArray<GFXVertex4> _avRCVertices;
CStaticStackArray<INDEX> _aiRCIndices;

}  // namespace TerrainRayCasting

using namespace TerrainRayCasting;

namespace {

const INDEX SOLID_TRIANGLE = 3 * 255;     // edge values of a triangle without a hole vertex
const FLOAT MIN_STEPS = 0.01f;            // the walk of a ray without horizontal travel
const FLOAT DEGENERATE_HALF_HEIGHT = 0.1f; // a ray of no length probes this far up and down

// Where a ray passes through the terrain's box: the distance along it to the entry and the
// exit, each with the axis (1-based) whose plane it lies on.
struct BoxCrossing {
  FLOAT fEntry = -1.0f, fExit = -1.0f;
  INDEX iEntryAxis = 1, iExitAxis = 1;
  FLOAT fEntryPlane = 0.0f, fExitPlane = 0.0f;
};

BOOL IsInside(const FLOATaabbox3D &box, const FLOAT3D &v, INDEX iSkipAxis = 0)
{
  for (INDEX i = 1; i <= 3; i++) {
    if (i != iSkipAxis && (v(i) < box.Min()(i) || v(i) > box.Max()(i))) {
      return FALSE;
    }
  }
  return TRUE;
}

// Per axis: an origin before the box enters at the near side and leaves at the far one; an
// origin between the sides only leaves, towards where the ray points. The entry is the
// latest entry of any axis, the exit the earliest exit not behind the origin.
BoxCrossing CrossBox(const FLOATaabbox3D &box, const FLOAT3D &vOrigin, const FLOAT3D &vDir)
{
  BoxCrossing bc;
  for (INDEX i = 1; i <= 3; i++) {
    const FLOAT o = vOrigin(i), d = vDir(i), fMin = box.Min()(i), fMax = box.Max()(i);
    BOOL bEntry = TRUE;
    FLOAT fEntryPlane = 0.0f, fExitPlane;
    if (o < fMin) {
      fEntryPlane = fMin;
      fExitPlane = fMax;
    } else if (o > fMax) {
      fEntryPlane = fMax;
      fExitPlane = fMin;
    } else {
      bEntry = FALSE;
      fExitPlane = d > 0.0f ? fMax : fMin;
    }
    const FLOAT fEntry = (bEntry && d != 0.0f) ? (fEntryPlane - o) / d : -1.0f;
    const FLOAT fExit = d != 0.0f ? (fExitPlane - o) / d : -1.0f;
    if (i == 1 || fEntry > bc.fEntry) {
      bc.fEntry = fEntry;
      bc.iEntryAxis = i;
      bc.fEntryPlane = fEntryPlane;
    }
    if (i == 1 || (fExit >= 0.0f && (fExit < bc.fExit || bc.fExit < 0.0f))) {
      bc.fExit = fExit;
      bc.iExitAxis = i;
      bc.fExitPlane = fExitPlane;
    }
  }
  return bc;
}

// The point at a distance along the ray, exactly on the plane of the axis it crosses there.
FLOAT3D PointOnPlane(const FLOAT3D &vOrigin, const FLOAT3D &vDir, FLOAT fDistance, INDEX iAxis, FLOAT fPlane)
{
  FLOAT3D v = vOrigin + vDir * fDistance;
  v(iAxis) = fPlane;
  return v;
}

// Tests a quad with the ray's height band around y.
FLOAT HitCheckQuadAt(FLOAT fX, FLOAT fZ, FLOAT y, FLOAT fHalfHeight)
{
  _fMinHeight = y - fHalfHeight;
  _fMaxHeight = y + fHalfHeight;
  return HitCheckQuad((INDEX)std::floor(fX), (INDEX)std::floor(fZ));
}

// The walk from _vOrigin to _vTarget in height-map units along the major axis: the quad at
// the start, then on each whole line of the major axis the quad after it and the quad before
// it, then the quad at the end. The first distance below fOldDistance ends it.
FLOAT WalkQuads(const CTerrain &tr, FLOAT fOldDistance)
{
  const FLOAT xs = _vOrigin(1) / tr.te_vStretch(1), zs = _vOrigin(3) / tr.te_vStretch(3);
  const FLOAT xe = _vTarget(1) / tr.te_vStretch(1), ze = _vTarget(3) / tr.te_vStretch(3);
  const FLOAT dx = xe - xs, dz = ze - zs;
  FLOAT fSteps = std::max(std::fabs(dx), std::fabs(dz));
  if (fSteps == 0.0f) {
    fSteps = MIN_STEPS;
  }
  // the ray lies in the terrain's box, so only a ray of no number walks farther than the map
  if (!(fSteps <= (FLOAT)TR_MAX_SIZE * 2.0f)) {
    return RAY_NO_HIT;
  }
  const FLOAT fIncX = dx / fSteps, fIncZ = dz / fSteps, fIncY = (_vTarget(2) - _vOrigin(2)) / fSteps;
  const FLOAT fHalfHeight = std::fabs(fIncY);

  FLOAT fHit = HitCheckQuadAt(xs, zs, _vOrigin(2), fHalfHeight);
  if (fHit < fOldDistance) {
    return fHit;
  }

  // the first whole line of the major axis ahead, the others moved along to it
  const BOOL bMajorX = std::fabs(dx) > std::fabs(dz);
  const FLOAT fStart = bMajorX ? xs : zs, fInc = bMajorX ? fIncX : fIncZ;
  const FLOAT fLine = fInc > 0.0f ? std::ceil(fStart) : std::floor(fStart);
  const FLOAT t = fInc != 0.0f ? (fLine - fStart) / fInc : 0.0f;
  FLOAT x = xs + fIncX * t, z = zs + fIncZ * t, y = _vOrigin(2) + fIncY * t;
  if (fInc != 0.0f) {
    (bMajorX ? x : z) = fLine;
  }
  const INDEX ctSteps = (INDEX)std::ceil(fSteps);
  for (INDEX iStep = 0; iStep < ctSteps; iStep++) {
    // the point and plane are those of the last quad that found a hit, the distance the nearer
    const FLOAT fHitAfter = HitCheckQuadAt(x, z, y, fHalfHeight);
    const FLOAT fHitBefore = HitCheckQuadAt(bMajorX ? x - 1.0f : x, bMajorX ? z : z - 1.0f, y, fHalfHeight);
    fHit = std::min(fHitAfter, fHitBefore);
    if (fHit < fOldDistance) {
      return fHit;
    }
    x += fIncX;
    z += fIncZ;
    y += fIncY;
  }

  fHit = HitCheckQuadAt(xe, ze, _vTarget(2), fHalfHeight);
  return fHit < fOldDistance ? fHit : RAY_NO_HIT;
}

}  // namespace

FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                     const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance, const BOOL bHitInvisibleTris)
{
  static FLOAT3D _vFrozenStart(0.0f, 0.0f, 0.0f), _vFrozenEnd(0.0f, 0.0f, 0.0f);
  _bHitInvisibleTris = bHitInvisibleTris;
  _vHitExact = FLOAT3D(0.0f, 0.0f, 0.0f);
  FLOATaabbox3D box;
  ptrTerrain->GetAllTerrainBBox(box);

  if (!ter_bTempFreezeCast) {
    FLOATmatrix3D mInverse = mRotation;
    mInverse.Transpose();
    _vFrozenStart = mInverse * (vOrigin - vPosition);
    _vFrozenEnd = mInverse * (vTarget - vPosition);
  }
  const FLOAT3D vRayOrigin = _vFrozenStart;
  if (box.IsEmpty() || ptrTerrain->te_puwHeightMap == NULL) {
    return RAY_NO_HIT;
  }
  FLOAT3D vDir = _vFrozenEnd - vRayOrigin;
  vDir.SafeNormalize();

  const BoxCrossing bc = CrossBox(box, vRayOrigin, vDir);
  FLOAT3D vStart = vRayOrigin;
  if (!IsInside(box, vRayOrigin)) {
    if (bc.fEntry < 0.0f || bc.fExit < 0.0f) {
      return RAY_NO_HIT;
    }
    vStart = PointOnPlane(vRayOrigin, vDir, bc.fEntry, bc.iEntryAxis, bc.fEntryPlane);
    if (!IsInside(box, vStart, bc.iEntryAxis)) {
      return RAY_NO_HIT;
    }
  }
  // a ray of no direction has no exit and probes where it stands
  FLOAT3D vEnd = vStart;
  if (bc.fExit >= 0.0f) {
    vEnd = PointOnPlane(vRayOrigin, vDir, bc.fExit, bc.iExitAxis, bc.fExitPlane);
  }
  // a ray that only touches the box, as any ray does a flat terrain's, still crosses the
  // surface: it probes up and down from where it touches, and that point, on the ray, is
  // where the distance along the ray is counted from
  const FLOAT fToStart = (vRayOrigin - vStart).Length();
  FLOAT fWidened = 0.0f;
  if (vStart == vEnd) {
    fWidened = DEGENERATE_HALF_HEIGHT;
    vStart(2) += DEGENERATE_HALF_HEIGHT;
    vEnd(2) -= DEGENERATE_HALF_HEIGHT;
  }
  TerrainRayCasting::_ptrTerrain = ptrTerrain;
  _vOrigin = vStart;
  _vTarget = vEnd;
  _avRCVertices.PopAll();
  _aiRCIndices.PopAll();

  const FLOAT fHit = WalkQuads(*ptrTerrain, fOldDistance);
  return fToStart + fHit - fWidened;
}

FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                     const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                     const BOOL bHitInvisibleTris, FLOATplane3D &plHitPlane, FLOAT3D &vHitPoint)
{
  const FLOAT fHit = TestRayCastHit(ptrTerrain, mRotation, vPosition, vOrigin, vTarget, fOldDistance, bHitInvisibleTris);
  plHitPlane = _plHitPlane;
  vHitPoint = mRotation * _vHitExact + vPosition;
  return fHit;
}

// The quad splits along the diagonal of the extraction, so that rays and collision meet the
// same triangles. A hit counts only from the triangles' upper side.
FLOAT TerrainRayCasting::HitCheckQuad(INDEX iX, INDEX iZ)
{
  const CTerrain &tr = *_ptrTerrain;
  if (iX < 0 || iZ < 0 || iX >= tr.te_iHeightMapWidth - 1 || iZ >= tr.te_iHeightMapHeight - 1) {
    return RAY_NO_HIT;
  }
  const INDEX iFirst = _avRCVertices.Count();
  GFXVertex4 *pav = &_avRCVertices.Push(4);
  pav[0] = tr.VertexAt(iX, iZ);
  pav[1] = tr.VertexAt(iX + 1, iZ);
  pav[2] = tr.VertexAt(iX, iZ + 1);
  pav[3] = tr.VertexAt(iX + 1, iZ + 1);
  const INDEX iTL = 0, iTR = 1, iBL = 2, iBR = 3;
  const INDEX aiOdd[6] = {iTL, iBL, iTR, iTR, iBL, iBR};
  const INDEX aiEven[6] = {iBL, iBR, iTL, iTL, iBR, iTR};
  const INDEX *aiTriangles = ((iX + iZ * tr.te_iHeightMapWidth) & 1) ? aiOdd : aiEven;

  FLOAT fBest = RAY_NO_HIT;
  for (INDEX iTriangle = 0; iTriangle < 2; iTriangle++) {
    const INDEX *ai = aiTriangles + iTriangle * 3;
    const GFXVertex4 &a = pav[ai[0]], &b = pav[ai[1]], &c = pav[ai[2]];
    const BOOL bReachesDown = a.y >= _fMinHeight || b.y >= _fMinHeight || c.y >= _fMinHeight;
    const BOOL bReachesUp = a.y <= _fMaxHeight || b.y <= _fMaxHeight || c.y <= _fMaxHeight;
    const BOOL bSolid = GetVertexEdge(a) + GetVertexEdge(b) + GetVertexEdge(c) == SOLID_TRIANGLE;
    if (!bReachesDown || !bReachesUp || !(bSolid || _bHitInvisibleTris)) {
      continue;
    }
    INDEX *piTested = &_aiRCIndices.Push(3);
    for (INDEX i = 0; i < 3; i++) {
      piTested[i] = iFirst + ai[i];
    }

    FLOAT3D vHit;
    FLOATplane3D plTriangle;
    if (!HitTriangleFromAbove(VertexPosition(a), VertexPosition(b), VertexPosition(c), _vOrigin, _vTarget, vHit,
                              plTriangle)) {
      continue;
    }
    const FLOAT fDistance = (vHit - _vOrigin).Length();
    if (fDistance < fBest) {
      fBest = fDistance;
      _vHitExact = vHit;
      _plHitPlane = plTriangle;
    }
  }
  return fBest;
}
