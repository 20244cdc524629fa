#include <Engine/Brushes/Triangulation.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Tolerance of the clip tests: 2^-16.
static const DOUBLE _dEpsilon = 1.0 / 65536.0;

// Rotate the starting points of the search from one step to the next, so that a polygon is
// not eaten away from one corner; reset for every polygon.
static INDEX iBottomEdgeOffset = 0;
static INDEX iTopEdgeOffset = 0;

// The debug file, created only when something is written to it.
static CTFileName _fnmDebugOutput(CTString(CTFileName::convertFromWin32("Temp\\Triangularization.out")));
static CTFileStream _strmDebugOutput;
static BOOL _bDebugOutputOpen = FALSE;

CTriangularizer::CTriangularizer(CBrushPolygon &bpo)
  : tr_vdNormal(bpo.bpo_pbplPlane->bpl_pldRelative.Normal()), tr_pbpoPolygon(&bpo),
    tr_pabpeEdges(&bpo.bpo_abpePolygonEdges), tr_pbedLeft(NULL), tr_pbedRight(NULL), tr_pbedBottom(NULL),
    tr_pbvxTop(NULL), tr_dBestQuality(-1e30), tr_bBestIntersects(TRUE), tr_pbedBestLeft(NULL),
    tr_pbedBestRight(NULL), tr_pbedBestBottom(NULL), tr_pbvxBestTop(NULL), tr_iResult(-1)
{
  tr_apbvxVertices.SetAllocationStep(256);
  MakeEdgesForTriangularization();
  iBottomEdgeOffset = 0;
  iTopEdgeOffset = 0;

  // a boundary that does not shrink (edges that do not close) ends at the step limit
  const INDEX ctMaxSteps = 6 * tr_pabpeEdges->Count() - 4;
  for (INDEX iStep = 0;; iStep++) {
    if (tr_abedEdges.Count() == 0) {
      tr_iResult = TRR_DONE;
      break;
    }
    if (iStep > ctMaxSteps || tr_apbvxTriangles.Count() / 3 > ctMaxSteps) {
      tr_iResult = TRR_TOOMANYSTEPS;
      break;
    }
    FindBestTriangle();
    if (tr_dBestQuality < 0.0) {
      tr_iResult = TRR_NOCANDIDATE;
      break;
    }
    if (tr_bBestIntersects) {
      tr_iResult = TRR_INTERSECTS;
      break;
    }
    // a degenerate triangle leaves the boundary without being drawn
    if (tr_dBestQuality > 0.0) {
      AddBestTriangleToTriangles();
    }
    RemoveBestTriangleFromPolygon();
  }
  FindVerticesUsed();
  MakeElements();
}

CTriangularizer::~CTriangularizer(void)
{
  tr_abedEdges.Clear();
  tr_apbvxTriangles.Clear();
  tr_apbvxVertices.Clear();
  tr_aiElements.Clear();
}

void CTriangularizer::MakeEdgesForTriangularization(void)
{
  for (INDEX i = 0; i < tr_pabpeEdges->Count(); i++) {
    CBrushVertex *pbvx0, *pbvx1;
    (*tr_pabpeEdges)[i].GetVertices(pbvx0, pbvx1);
    AddEdge(pbvx0, pbvx1);
  }
}

void CTriangularizer::AddEdge(CBrushVertex *pbvx0, CBrushVertex *pbvx1)
{
  *tr_abedEdges.New(1) = CBrushEdge(pbvx0, pbvx1);
}

// The unit normal of a side plane: the side's direction turned away from the polygon's
// interior, which lies to the left of each boundary edge.
static DOUBLE3D SideNormal(const DOUBLE3D &vFrom, const DOUBLE3D &vTo, const DOUBLE3D &vNormal)
{
  DOUBLE3D v = (vTo - vFrom) * vNormal;
  return v.SafeNormalize();
}

void CTriangularizer::FindBestTriangle(void)
{
  tr_dBestQuality = -1e30;
  tr_bBestIntersects = TRUE;
  tr_pbedBestLeft = tr_pbedBestRight = tr_pbedBestBottom = NULL;
  tr_pbvxBestTop = NULL;
  const INDEX iBottomOffset = ++iBottomEdgeOffset;
  const INDEX ctEdges = tr_abedEdges.Count();

  for (INDEX j = 0; j < ctEdges; j++) {
    tr_pbedBottom = &tr_abedEdges[(iBottomOffset + j) % ctEdges];
    CBrushVertex *pbvxA = tr_pbedBottom->bed_pbvxVertex0, *pbvxB = tr_pbedBottom->bed_pbvxVertex1;
    const DOUBLE3D &vA = pbvxA->bvx_vdRelative, &vB = pbvxB->bvx_vdRelative;
    tr_plBottom = DOUBLEplane3D(SideNormal(vA, vB, tr_vdNormal), vA);
    const INDEX iTopOffset = iTopEdgeOffset++;

    for (INDEX k = 0; k < ctEdges; k++) {
      tr_pbvxTop = tr_abedEdges[(j + k + iTopOffset + 1) % ctEdges].bed_pbvxVertex0;
      if (tr_pbvxTop == pbvxA || tr_pbvxTop == pbvxB) {
        continue;
      }
      const DOUBLE3D &vT = tr_pbvxTop->bvx_vdRelative;
      tr_plEdge0 = DOUBLEplane3D(SideNormal(vT, vA, tr_vdNormal), vT);
      tr_plEdge1 = DOUBLEplane3D(SideNormal(vB, vT, tr_vdNormal), vB);
      tr_plEdge2 = tr_plBottom;

      const DOUBLE dQuality = TriangleQuality();
      if (dQuality < 0.0) {
        continue;
      }
      FindExistingTriangleEdges();
      const BOOL bIntersects = CheckTriangleAgainstEdges();
      // an uncrossed candidate beats every crossed one; otherwise the better shape wins
      if ((!bIntersects && tr_bBestIntersects) || (bIntersects == tr_bBestIntersects && dQuality > tr_dBestQuality)) {
        tr_dBestQuality = dQuality;
        tr_bBestIntersects = bIntersects;
        tr_pbedBestBottom = tr_pbedBottom;
        tr_pbvxBestTop = tr_pbvxTop;
        tr_pbedBestLeft = tr_pbedLeft;
        tr_pbedBestRight = tr_pbedRight;
        if (dQuality >= 0.01 && !bIntersects) {
          return;
        }
      }
    }
  }
}

void CTriangularizer::FindExistingTriangleEdges(void)
{
  CBrushVertex *pbvxA = tr_pbedBottom->bed_pbvxVertex0, *pbvxB = tr_pbedBottom->bed_pbvxVertex1;
  tr_pbedLeft = tr_pbedRight = NULL;
  for (INDEX i = 0; i < tr_abedEdges.Count(); i++) {
    CBrushEdge *pbed = &tr_abedEdges[i];
    if (pbed == tr_pbedBottom) {
      continue;
    }
    if (tr_pbedLeft == NULL && pbed->bed_pbvxVertex0 == tr_pbvxTop && pbed->bed_pbvxVertex1 == pbvxA) {
      tr_pbedLeft = pbed;
    }
    if (tr_pbedRight == NULL && pbed->bed_pbvxVertex0 == pbvxB && pbed->bed_pbvxVertex1 == tr_pbvxTop) {
      tr_pbedRight = pbed;
    }
  }
}

// Area over the square of the longest side: an equilateral triangle on the correct side
// scores sqrt(3)/4, a degenerate one 0, one on the wrong side less than 0.
DOUBLE CTriangularizer::TriangleQuality(void)
{
  const DOUBLE3D &vA = tr_pbedBottom->bed_pbvxVertex0->bvx_vdRelative;
  const DOUBLE3D &vB = tr_pbedBottom->bed_pbvxVertex1->bvx_vdRelative;
  const DOUBLE3D &vT = tr_pbvxTop->bvx_vdRelative;
  const DOUBLE3D vCross = (vA - vT) * (vB - vT);
  DOUBLE dArea = 0.5 * vCross.Length();
  if (vCross % tr_vdNormal < 0.0) {
    dArea = -dArea;
  }
  const DOUBLE dAB = (vB - vA).Length(), dBT = (vT - vB).Length(), dTA = (vA - vT).Length();
  const DOUBLE dLongest = std::max(dAB, std::max(dBT, dTA));
  if (dLongest == 0.0) {
    return 0.0;
  }
  return dArea / (dLongest * dLongest);
}

BOOL CTriangularizer::CheckTriangleAgainstEdges(void)
{
  for (INDEX i = 0; i < tr_abedEdges.Count(); i++) {
    CBrushEdge *pbed = &tr_abedEdges[i];
    if (pbed == tr_pbedBottom || pbed == tr_pbedLeft || pbed == tr_pbedRight) {
      continue;
    }
    if (EdgeInsideTriangle(pbed)) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CTriangularizer::EdgeInsideTriangle(CBrushEdge *pbed)
{
  DOUBLE3D v0 = pbed->bed_pbvxVertex0->bvx_vdRelative;
  DOUBLE3D v1 = pbed->bed_pbvxVertex1->bvx_vdRelative;
  return ClipEdge(v0, v1, tr_plEdge0) && ClipEdge(v0, v1, tr_plEdge1) && ClipEdge(v0, v1, tr_plEdge2);
}

// Keeps the part of the segment behind the plane; points within epsilon of it count as on it,
// so edges that only touch the triangle from outside are clipped away.
BOOL CTriangularizer::ClipEdge(DOUBLE3D &v0, DOUBLE3D &v1, const DOUBLEplane3D &plClip)
{
  const DOUBLE d0 = plClip.PointDistance(v0);
  const DOUBLE d1 = plClip.PointDistance(v1);
  if (d0 < -_dEpsilon) {
    if (d1 > _dEpsilon) {
      v1 = v0 - (v0 - v1) * d0 / (d0 - d1);
    }
    return TRUE;
  }
  if (d0 > _dEpsilon) {
    if (d1 < -_dEpsilon) {
      v0 = v0 - (v0 - v1) * d0 / (d0 - d1);
      return TRUE;
    }
    return FALSE;
  }
  return d1 <= _dEpsilon;
}

void CTriangularizer::AddBestTriangleToTriangles(void)
{
  *tr_apbvxTriangles.New(1) = tr_pbedBestBottom->bed_pbvxVertex0;
  *tr_apbvxTriangles.New(1) = tr_pbedBestBottom->bed_pbvxVertex1;
  *tr_apbvxTriangles.New(1) = tr_pbvxBestTop;
}

// The boundary goes round the cut triangle: a → T → b instead of a → b, where an existing edge
// running the other way cancels the new one.
void CTriangularizer::RemoveBestTriangleFromPolygon(void)
{
  CBrushVertex *pbvxA = tr_pbedBestBottom->bed_pbvxVertex0, *pbvxB = tr_pbedBestBottom->bed_pbvxVertex1;
  if (tr_pbedBestLeft != NULL) {
    tr_abedEdges.Delete(tr_pbedBestLeft);
  } else {
    AddEdge(pbvxA, tr_pbvxBestTop);
  }
  if (tr_pbedBestRight != NULL) {
    tr_abedEdges.Delete(tr_pbedBestRight);
  } else {
    AddEdge(tr_pbvxBestTop, pbvxB);
  }
  tr_abedEdges.Delete(tr_pbedBestBottom);
}

void CTriangularizer::CheckForInvalidEdges(void)
{
}

void CTriangularizer::FindVerticesUsed(void)
{
  tr_apbvxVertices.PopAll();
  for (INDEX i = 0; i < tr_apbvxTriangles.Count(); i++) {
    CBrushVertex *pbvx = tr_apbvxTriangles[i];
    BOOL bFound = FALSE;
    for (INDEX j = 0; j < tr_apbvxVertices.Count() && !bFound; j++) {
      bFound = tr_apbvxVertices[j] == pbvx;
    }
    if (!bFound) {
      tr_apbvxVertices.Push() = pbvx;
    }
  }
}

void CTriangularizer::MakeElements(void)
{
  tr_aiElements.Clear();
  tr_aiElements.New(tr_apbvxTriangles.Count());
  for (INDEX i = 0; i < tr_apbvxTriangles.Count(); i++) {
    for (INDEX j = 0; j < tr_apbvxVertices.Count(); j++) {
      if (tr_apbvxVertices[j] == tr_apbvxTriangles[i]) {
        tr_aiElements[i] = j;
        break;
      }
    }
  }
}

void CTriangularizer::DPrintF(const char *strFormat, ...)
{
  char strBuffer[256];
  va_list arg;
  va_start(arg, strFormat);
  vsnprintf(strBuffer, sizeof(strBuffer), strFormat, arg);
  va_end(arg);
  if (!_bDebugOutputOpen) {
    try {
      _strmDebugOutput.Create_t(_fnmDebugOutput, CTStream::CREATEMODE_DEFAULT);
      _bDebugOutputOpen = TRUE;
    } catch (char *) {
      return;
    }
  }
  try {
    _strmDebugOutput.PutString_t(strBuffer);
  } catch (char *) {
  }
}

// The unit direction from a to b, and the point of the line through them nearest to the origin.
static void EdgeDir(const DOUBLE3D &vA, const DOUBLE3D &vB, DOUBLE3D &vDir, DOUBLE3D &vNearest)
{
  vDir = vB - vA;
  vDir.SafeNormalize();
  vNearest = vA - vDir * (vA % vDir);
}

void CTriangularizer::DumpEdges(void)
{
  DPrintF("%d\n", tr_abedEdges.Count());
  for (INDEX i = 0; i < tr_abedEdges.Count(); i++) {
    const DOUBLE3D &vA = tr_abedEdges[i].bed_pbvxVertex0->bvx_vdRelative;
    const DOUBLE3D &vB = tr_abedEdges[i].bed_pbvxVertex1->bvx_vdRelative;
    DOUBLE3D vDir, vNearest;
    EdgeDir(vA, vB, vDir, vNearest);
    DPrintF("(%f, %f) ->", vA(1), vA(2));
    DPrintF(" (%f, %f) ", vB(1), vB(2));
    DPrintF("[(%f, %f), ", vDir(1), vDir(2));
    DPrintF("(%f, %f)]\n", vNearest(1), vNearest(2));
  }
}

void CBrushPolygon::Triangulate(void)
{
  if (bpo_apbvxTriangleVertices.Count() != 0) {
    return;
  }
  CTriangularizer tr(*this);
  bpo_apbvxTriangleVertices.Clear();
  bpo_apbvxTriangleVertices.New(tr.tr_apbvxVertices.Count());
  for (INDEX i = 0; i < tr.tr_apbvxVertices.Count(); i++) {
    bpo_apbvxTriangleVertices[i] = tr.tr_apbvxVertices[i];
  }
  bpo_aiTriangleElements.Clear();
  bpo_aiTriangleElements.MoveArray(tr.tr_aiElements);
  if (tr.tr_iResult != TRR_DONE) {
    bpo_ulFlags |= BPOF_INVALIDTRIANGLES;
  } else {
    bpo_ulFlags &= ~BPOF_INVALIDTRIANGLES;
  }
  if (_bDebugOutputOpen) {
    _strmDebugOutput.Close();
    _bDebugOutputOpen = FALSE;
  }
}
