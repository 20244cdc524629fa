// Sector optimisation: after a CSG operation a sector is a soup in which every piece of every
// cut polygon has its own vertices and edges. Optimize merges equal vertices and planes, makes
// one edge of every geometric edge (used forwards by one polygon and reversed by its
// neighbour), splits long edges where other vertices lie on them (T-junctions), drops the
// seams between pieces of one polygon and joins collinear chains again.
//
// Tolerances derive from mth_fCSGEpsilon, read anew at every use. Nothing that decides
// geometry depends on where elements lie in memory: edges are sorted by the addresses of their
// vertices only to find equal ones, and every choice between equal edges goes by array index.

#include <Engine/Math/ObjectSector.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cstdlib>
#include <cstdint>

static DOUBLE VertexTolerance(void)  // ε × 2^−20
{
  return DOUBLE(mth_fCSGEpsilon) / (1 << 20);
}

static DOUBLE PlaneTolerance(void)   // ε² × 2^−24
{
  return DOUBLE(mth_fCSGEpsilon) / (1 << 20) / 16.0 * DOUBLE(mth_fCSGEpsilon);
}

static DOUBLE LineTolerance(void)    // ε × 2^−8
{
  return DOUBLE(mth_fCSGEpsilon) / (1 << 8);
}

// −1 when a is below b, +1 when above, 0 when they are equal within the tolerance.
static int CompareWithin(DOUBLE a, DOUBLE b, DOUBLE dTolerance)
{
  const DOUBLE d = a - b;
  return d < -dTolerance ? -1 : d > dTolerance ? +1 : 0;
}

// The first of n components that differ decides.
static int CompareComponents(const DOUBLE *pa, const DOUBLE *pb, INDEX ct, DOUBLE dTolerance)
{
  for (INDEX i = 0; i < ct; i++) {
    const int iResult = CompareWithin(pa[i], pb[i], dTolerance);
    if (iResult != 0) {
      return iResult;
    }
  }
  return 0;
}

static int CompareVertices(const CObjectVertex &ovx0, const CObjectVertex &ovx1)
{
  const DOUBLE3D &a = ovx0.ovx_vPosition, &b = ovx1.ovx_vPosition;
  const DOUBLE ad[3] = {a(1), a(2), a(3)}, bd[3] = {b(1), b(2), b(3)};
  return CompareComponents(ad, bd, 3, VertexTolerance());
}

static int ComparePlanes(const CObjectPlane &opl0, const CObjectPlane &opl1)
{
  const DOUBLE ad[4] = {opl0(1), opl0(2), opl0(3), opl0.pl_distance};
  const DOUBLE bd[4] = {opl1(1), opl1(2), opl1(3), opl1.pl_distance};
  return CompareComponents(ad, bd, 4, PlaneTolerance());
}

static int CompareEdgeLines(const CEdgeEx &edx0, const CEdgeEx &edx1)
{
  const DOUBLE3D &d0 = edx0.edx_vDirection, &p0 = edx0.edx_vPoint;
  const DOUBLE3D &d1 = edx1.edx_vDirection, &p1 = edx1.edx_vPoint;
  const DOUBLE ad[6] = {d0(1), d0(2), d0(3), p0(1), p0(2), p0(3)};
  const DOUBLE bd[6] = {d1(1), d1(2), d1(3), p1(1), p1(2), p1(3)};
  return CompareComponents(ad, bd, 6, LineTolerance());
}

static int qsort_CompareVertices(const void *pv0, const void *pv1)
{
  return CompareVertices(**(CObjectVertex *const *)pv0, **(CObjectVertex *const *)pv1);
}

static int qsort_ComparePlanes(const void *pv0, const void *pv1)
{
  return ComparePlanes(**(CObjectPlane *const *)pv0, **(CObjectPlane *const *)pv1);
}

static int CompareAddresses(const void *p0, const void *p1)
{
  const uintptr_t u0 = (uintptr_t)p0, u1 = (uintptr_t)p1;
  return u0 < u1 ? -1 : u1 < u0 ? +1 : 0;
}

// By vertex identity; equal edges by array index, so the first of a run is the earliest edge.
static int qsort_CompareEdges(const void *pv0, const void *pv1)
{
  const CObjectEdge &oed0 = **(CObjectEdge *const *)pv0, &oed1 = **(CObjectEdge *const *)pv1;
  int iResult = CompareAddresses(oed0.oed_povxVertex0, oed1.oed_povxVertex0);
  if (iResult == 0) {
    iResult = CompareAddresses(oed0.oed_povxVertex1, oed1.oed_povxVertex1);
  }
  if (iResult == 0) {
    iResult = oed0.oed_iIndex < oed1.oed_iIndex ? -1 : oed0.oed_iIndex > oed1.oed_iIndex ? +1 : 0;
  }
  return iResult;
}

static int qsort_CompareEdgeLines(const void *pv0, const void *pv1)
{
  return CompareEdgeLines(**(CEdgeEx *const *)pv0, **(CEdgeEx *const *)pv1);
}

// The 1-based axis along which the vertices of one line are sorted.
static INDEX sortvertices_iMaxAxis = 1;

static int qsort_CompareVerticesAlongLine(const void *pv0, const void *pv1)
{
  const CObjectVertex &ovx0 = **(CObjectVertex *const *)pv0, &ovx1 = **(CObjectVertex *const *)pv1;
  return CompareWithin(ovx0.ovx_vPosition(sortvertices_iMaxAxis), ovx1.ovx_vPosition(sortvertices_iMaxAxis),
                       VertexTolerance());
}

// Binary search of edges sorted by qsort_CompareEdges for one from vertex 0 to vertex 1.
static BOOL FindEdge(CObjectEdge **apoed, INDEX ctEdges, CObjectVertex *povx0, CObjectVertex *povx1,
                     CObjectEdge *&poedFound)
{
  INDEX iLow = 0, iHigh = ctEdges - 1;
  while (iLow <= iHigh) {
    const INDEX iMiddle = (iLow + iHigh) / 2;
    CObjectEdge *poed = apoed[iMiddle];
    int iResult = CompareAddresses(poed->oed_povxVertex0, povx0);
    if (iResult == 0) {
      iResult = CompareAddresses(poed->oed_povxVertex1, povx1);
    }
    if (iResult == 0) {
      poedFound = poed;
      return TRUE;
    }
    if (iResult < 0) {
      iLow = iMiddle + 1;
    } else {
      iHigh = iMiddle - 1;
    }
  }
  return FALSE;
}

// The members of an array in pointer form, for sorting.
template<class Type>
static void MemberPointers(CDynamicArray<Type> &da, CStaticArray<Type *> &ap)
{
  ap.New(da.Count());
  for (INDEX i = 0; i < da.Count(); i++) {
    ap[i] = &da[i];
  }
}

// A new block of the members whose mark is set, in order; fnCopied hears of each old member and
// its copy. The old members stay until the caller has re-pointed what used them (ReplaceArray).
template<class Type, class Mark, class Copied>
static void CopyMarked(CDynamicArray<Type> &da, CDynamicArray<Type> &daKept, Mark bMarked, Copied fnCopied)
{
  INDEX ctKept = 0;
  for (INDEX i = 0; i < da.Count(); i++) {
    ctKept += bMarked(da[i]) ? 1 : 0;
  }
  Type *ptKept = daKept.New(ctKept);
  for (INDEX i = 0; i < da.Count(); i++) {
    if (bMarked(da[i])) {
      *ptKept = da[i];
      fnCopied(da[i], ptKept);
      ptKept++;
    }
  }
}

template<class Type>
static void ReplaceArray(CDynamicArray<Type> &da, CDynamicArray<Type> &daNew)
{
  da.Clear();
  da.MoveArray(daNew);
}

void CObjectSector::Optimize(void)
{
  RemoveDummyPolygons();
  RemapClonedVertices();
  RemoveUnusedVertices();
  RemoveDummyEdgeReferences();
  RemapClonedEdges();
  RemoveUnusedEdges();
  SplitCollinearEdges();
  RemoveRedundantPolygonEdges();
  JoinContinuingPolygonEdges();
  RemoveDummyEdgeReferences();
  RemapClonedEdges();
  RemoveUnusedEdges();
  RemoveUnusedVertices();
  SplitCollinearEdges();
  RemoveDummyEdgeReferences();
  RemapClonedEdges();
  RemoveUnusedEdges();
  RemoveUnusedVertices();
  RemoveRedundantPolygonEdges();
  RemapClonedPlanes();
  RemoveUnusedPlanes();
  RemoveDummyPolygons();
}

void CObjectSector::RemoveDummyPolygons(void)
{
  CDynamicArray<CObjectPolygon> aopoKept;
  CopyMarked(osc_aopoPolygons, aopoKept, [](CObjectPolygon &opo) { return opo.opo_aopePolygonEdges.Count() >= 3; },
             [](CObjectPolygon &, CObjectPolygon *) {});
  ReplaceArray(osc_aopoPolygons, aopoKept);
}

// Equal runs of sorted members, or pairs in the slow variant, take one member's remap.
template<class Type, class Compare, class Remap>
static void RemapCloned(CDynamicArray<Type> &da, int (*pfnCompare)(const void *, const void *), Compare fnCompare,
                        Remap ppRemap)
{
  const INDEX ct = da.Count();
  for (INDEX i = 0; i < ct; i++) {
    ppRemap(da[i]) = &da[i];
  }
  if (wld_bFastObjectOptimization) {
    CStaticArray<Type *> ap;
    MemberPointers(da, ap);
    qsort(&ap[0], ct, sizeof(Type *), pfnCompare);
    for (INDEX i = 1; i < ct; i++) {
      if (fnCompare(*ap[i], *ap[i - 1]) == 0) {
        ppRemap(*ap[i]) = ppRemap(*ap[i - 1]);
      }
    }
    return;
  }
  for (INDEX j = 0; j < ct; j++) {
    if (ppRemap(da[j]) != &da[j]) {
      continue;
    }
    for (INDEX k = j + 1; k < ct; k++) {
      if (fnCompare(da[j], da[k]) == 0) {
        ppRemap(da[k]) = &da[j];
      }
    }
  }
}

void CObjectSector::RemapClonedVertices(void)
{
  if (osc_aovxVertices.Count() == 0) {
    return;
  }
  RemapCloned(osc_aovxVertices, qsort_CompareVertices, CompareVertices,
              [](CObjectVertex &ovx) -> CObjectVertex *& { return ovx.ovx_povxRemap; });
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    CObjectEdge &oed = osc_aoedEdges[i];
    oed.oed_povxVertex0 = oed.oed_povxVertex0->ovx_povxRemap;
    oed.oed_povxVertex1 = oed.oed_povxVertex1->ovx_povxRemap;
  }
}

void CObjectSector::RemoveUnusedVertices(void)
{
  if (osc_aovxVertices.Count() == 0) {
    return;
  }
  for (INDEX i = 0; i < osc_aovxVertices.Count(); i++) {
    osc_aovxVertices[i].ovx_bUsed = FALSE;
  }
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    osc_aoedEdges[i].oed_povxVertex0->ovx_bUsed = TRUE;
    osc_aoedEdges[i].oed_povxVertex1->ovx_bUsed = TRUE;
  }
  CDynamicArray<CObjectVertex> aovxKept;
  CopyMarked(osc_aovxVertices, aovxKept, [](CObjectVertex &ovx) { return ovx.ovx_bUsed; },
             [](CObjectVertex &ovx, CObjectVertex *povxCopy) { ovx.ovx_povxRemap = povxCopy; });
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    CObjectEdge &oed = osc_aoedEdges[i];
    oed.oed_povxVertex0 = oed.oed_povxVertex0->ovx_povxRemap;
    oed.oed_povxVertex1 = oed.oed_povxVertex1->ovx_povxRemap;
  }
  ReplaceArray(osc_aovxVertices, aovxKept);
}

void CObjectSector::RemapClonedEdges(void)
{
  const INDEX ctEdges = osc_aoedEdges.Count();
  if (ctEdges == 0) {
    return;
  }
  for (INDEX i = 0; i < ctEdges; i++) {
    CObjectEdge &oed = osc_aoedEdges[i];
    oed.oed_poedRemap = &oed;
    oed.oed_poedLink = NULL;
    oed.oed_bUsed = FALSE;
    oed.oed_iIndex = i;
  }
  CStaticArray<CObjectEdge *> apoed;
  MemberPointers(osc_aoedEdges, apoed);
  qsort(&apoed[0], ctEdges, sizeof(CObjectEdge *), qsort_CompareEdges);
  for (INDEX i = 1; i < ctEdges; i++) {
    CObjectEdge &oed = *apoed[i], &oedPrev = *apoed[i - 1];
    if (oed.oed_povxVertex0 == oedPrev.oed_povxVertex0 && oed.oed_povxVertex1 == oedPrev.oed_povxVertex1) {
      oed.oed_poedRemap = oedPrev.oed_poedRemap;
    }
  }
  // of two opposite edges the earlier in the array survives; the other links to it
  for (INDEX i = 0; i < ctEdges; i++) {
    CObjectEdge &oed = osc_aoedEdges[i];
    CObjectEdge *poedOpposite;
    if (oed.oed_poedRemap != &oed ||
        !FindEdge(&apoed[0], ctEdges, oed.oed_povxVertex1, oed.oed_povxVertex0, poedOpposite)) {
      continue;
    }
    CObjectEdge *poedSurvivor = poedOpposite->oed_poedRemap;
    if (poedSurvivor->oed_iIndex < oed.oed_iIndex) {
      oed.oed_poedLink = poedSurvivor;
    }
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      CObjectEdge *poed = ope.ope_poedEdge->oed_poedRemap;
      if (poed->oed_poedLink != NULL) {
        ope.ope_bReverse = !ope.ope_bReverse;
        poed = poed->oed_poedLink;
      }
      ope.ope_poedEdge = poed;
    }
  }
}

void CObjectSector::RemoveUnusedEdges(void)
{
  if (osc_aoedEdges.Count() == 0) {
    return;
  }
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    osc_aoedEdges[i].oed_bUsed = FALSE;
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      opo.opo_aopePolygonEdges[j].ope_poedEdge->oed_bUsed = TRUE;
    }
  }
  CDynamicArray<CObjectEdge> aoedKept;
  CopyMarked(osc_aoedEdges, aoedKept, [](CObjectEdge &oed) { return oed.oed_bUsed; },
             [](CObjectEdge &oed, CObjectEdge *poedCopy) { oed.oed_poedRemap = poedCopy; });
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      ope.ope_poedEdge = ope.ope_poedEdge->oed_poedRemap;
    }
  }
  ReplaceArray(osc_aoedEdges, aoedKept);
}

void CObjectSector::RemoveDummyEdgeReferences(void)
{
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    osc_aopoPolygons[i].RemoveDummyEdgeReferences();
  }
}

void CObjectSector::RemoveRedundantPolygonEdges(void)
{
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    osc_aopoPolygons[i].RemoveRedundantEdges();
  }
}

void CObjectPolygon::RemoveMarkedEdges(INDEX ctRemaining)
{
  CDynamicArray<CObjectPolygonEdge> aopeKept;
  CopyMarked(opo_aopePolygonEdges, aopeKept, [](CObjectPolygonEdge &ope) { return ope.ope_poedEdge != NULL; },
             [](CObjectPolygonEdge &, CObjectPolygonEdge *) {});
  ASSERT(aopeKept.Count() == ctRemaining);
  ReplaceArray(opo_aopePolygonEdges, aopeKept);
}

void CObjectPolygon::RemoveDummyEdgeReferences(void)
{
  INDEX ctRemaining = 0;
  for (INDEX i = 0; i < opo_aopePolygonEdges.Count(); i++) {
    CObjectPolygonEdge &ope = opo_aopePolygonEdges[i];
    if (ope.ope_poedEdge->oed_povxVertex0 == ope.ope_poedEdge->oed_povxVertex1) {
      ope.ope_poedEdge = NULL;
    } else {
      ctRemaining++;
    }
  }
  RemoveMarkedEdges(ctRemaining);
}

// A pair of one edge run both ways is a seam between two pieces of the polygon.
void CObjectPolygon::RemoveRedundantEdges(void)
{
  const INDEX ct = opo_aopePolygonEdges.Count();
  INDEX ctRemaining = ct;
  for (INDEX k = 0; k < ct; k++) {
    CObjectPolygonEdge &opeK = opo_aopePolygonEdges[k];
    if (opeK.ope_poedEdge == NULL) {
      continue;
    }
    for (INDEX l = 0; l < ct; l++) {
      CObjectPolygonEdge &opeL = opo_aopePolygonEdges[l];
      if (opeL.ope_poedEdge == opeK.ope_poedEdge && opeL.ope_bReverse != opeK.ope_bReverse) {
        opeK.ope_poedEdge = NULL;
        opeL.ope_poedEdge = NULL;
        ctRemaining -= 2;
        break;
      }
    }
  }
  RemoveMarkedEdges(ctRemaining);
}

// A line always runs from the lexicographically larger end to the smaller, so both directions
// of one edge give the same record.
void CObjectSector::CreateEdgeLines(CStaticArray<CEdgeEx> &aedx, CStaticArray<CEdgeEx *> &apedxSortedEdgeLines,
                                    INDEX &ctEdges)
{
  ctEdges = osc_aoedEdges.Count();
  aedx.Clear();
  apedxSortedEdgeLines.Clear();
  aedx.New(ctEdges);
  apedxSortedEdgeLines.New(ctEdges);
  for (INDEX j = 0; j < ctEdges; j++) {
    CObjectEdge &oed = osc_aoedEdges[j];
    CEdgeEx &edx = aedx[j];
    const CObjectVertex &ovxA = *oed.oed_povxVertex0, &ovxB = *oed.oed_povxVertex1;
    edx.edx_bReversed = CompareVertices(ovxA, ovxB) < 0;
    const DOUBLE3D &vFrom = edx.edx_bReversed ? ovxB.ovx_vPosition : ovxA.ovx_vPosition;
    const DOUBLE3D &vTo = edx.edx_bReversed ? ovxA.ovx_vPosition : ovxB.ovx_vPosition;
    DOUBLE3D d = vTo - vFrom;
    d.SafeNormalize();
    const DOUBLE dLength2 = d % d;
    edx.edx_vDirection = d;
    edx.edx_vPoint = dLength2 > 0 ? vFrom - d * ((vFrom % d) / dLength2) : vFrom;
    edx.edx_poedEdge = &oed;
    oed.oed_pedxLine = &edx;
    apedxSortedEdgeLines[j] = &edx;
  }
}

void CObjectSector::SplitCollinearEdges(void)
{
  CStaticArray<CEdgeEx> aedx;
  CStaticArray<CEdgeEx *> apedx;
  INDEX ctEdges;
  CreateEdgeLines(aedx, apedx, ctEdges);
  if (ctEdges == 0) {
    return;
  }
  qsort(&apedx[0], ctEdges, sizeof(CEdgeEx *), qsort_CompareEdgeLines);
  INDEX iFirst = 0;
  for (INDEX i = 1; i <= ctEdges; i++) {
    if (i == ctEdges || CompareEdgeLines(*apedx[i], *apedx[i - 1]) != 0) {
      SplitCollinearEdgesRun(apedx, iFirst, i - 1);
      iFirst = i;
    }
  }
  // every polygon edge becomes the pieces of its edge, in the same direction
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    INDEX ctPieces = 0;
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      for (CObjectEdge *poed = opo.opo_aopePolygonEdges[j].ope_poedEdge->oed_poedRemap; poed != NULL;
           poed = poed->oed_poedLink) {
        ctPieces++;
      }
    }
    CDynamicArray<CObjectPolygonEdge> aopePieces;
    CObjectPolygonEdge *popePiece = aopePieces.New(ctPieces);
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      const CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      for (CObjectEdge *poed = ope.ope_poedEdge->oed_poedRemap; poed != NULL; poed = poed->oed_poedLink) {
        *popePiece++ = CObjectPolygonEdge(poed, ope.ope_bReverse);
      }
    }
    ReplaceArray(opo.opo_aopePolygonEdges, aopePieces);
  }
}

// Each edge of the run is cut at every vertex of the run that lies between its ends, walking
// the vertices sorted along the line from its low end up to its high end.
void CObjectSector::SplitCollinearEdgesRun(CStaticArray<CEdgeEx *> &apedxSortedEdgeLines, INDEX iFirstInRun,
                                           INDEX iLastInRun)
{
  if (iLastInRun < iFirstInRun) {
    return;
  }
  const INDEX ctVertices = (iLastInRun - iFirstInRun + 1) * 2;
  CStaticArray<CObjectVertex *> apovx;
  apovx.New(ctVertices);
  for (INDEX i = iFirstInRun; i <= iLastInRun; i++) {
    CObjectEdge &oed = *apedxSortedEdgeLines[i]->edx_poedEdge;
    apovx[(i - iFirstInRun) * 2 + 0] = oed.oed_povxVertex0;
    apovx[(i - iFirstInRun) * 2 + 1] = oed.oed_povxVertex1;
  }
  // the axis of the direction's largest component
  const DOUBLE3D &vDirection = apedxSortedEdgeLines[iFirstInRun]->edx_vDirection;
  INDEX iMaxAxis = 0;
  DOUBLE dMax = 0.0;
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    if (fabs(vDirection(iAxis)) > dMax) {
      iMaxAxis = iAxis;
      dMax = fabs(vDirection(iAxis));
    }
  }
  const DOUBLE dTolerance = VertexTolerance();
  sortvertices_iMaxAxis = iMaxAxis != 0 ? iMaxAxis : 1;
  if (iMaxAxis != 0 && 1.0 > dTolerance) {
    qsort(&apovx[0], ctVertices, sizeof(CObjectVertex *), qsort_CompareVerticesAlongLine);
  }

  for (INDEX i = iFirstInRun; i <= iLastInRun; i++) {
    CObjectEdge &oed = *apedxSortedEdgeLines[i]->edx_poedEdge;
    oed.oed_poedRemap = NULL;
    CObjectVertex *povx0 = oed.oed_povxVertex0, *povx1 = oed.oed_povxVertex1;
    if (povx0 == povx1) {
      continue;
    }
    const BOOL bLowIs0 =
      povx0->ovx_vPosition(sortvertices_iMaxAxis) - povx1->ovx_vPosition(sortvertices_iMaxAxis) < -dTolerance;
    CObjectVertex *povxLow = bLowIs0 ? povx0 : povx1, *povxHigh = bLowIs0 ? povx1 : povx0;
    INDEX iVertex = 0;
    while (apovx[iVertex] != povxLow) {
      iVertex++;
    }
    CObjectVertex *povxCurrent = povxLow;
    for (iVertex++; iVertex < ctVertices && povxCurrent != povxHigh; iVertex++) {
      CObjectVertex *povxNext = apovx[iVertex];
      if (povxNext == povxCurrent) {
        continue;
      }
      CObjectEdge *poedPiece = osc_aoedEdges.New(1);
      *poedPiece = bLowIs0 ? CObjectEdge(povxCurrent, povxNext) : CObjectEdge(povxNext, povxCurrent);
      poedPiece->oed_poedLink = oed.oed_poedRemap;
      oed.oed_poedRemap = poedPiece;
      povxCurrent = povxNext;
    }
    // the high end did not follow the low end in the sorted list (near-equal positions
    // along the axis): the edge stays whole rather than losing the rest of its length
    if (povxCurrent != povxHigh) {
      oed.oed_poedRemap = &oed;
      oed.oed_poedLink = NULL;
    }
  }
}

void CObjectSector::JoinContinuingPolygonEdges(void)
{
  CStaticArray<CEdgeEx> aedx;
  CStaticArray<CEdgeEx *> apedx;
  INDEX ctEdges;
  CreateEdgeLines(aedx, apedx, ctEdges);
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    osc_aopoPolygons[i].JoinContinuingEdges(osc_aoedEdges);
  }
}

// Consumed edges are matched by vertex identity, so only chains through shared vertices join.
void CObjectPolygon::JoinContinuingEdges(CDynamicArray<CObjectEdge> &aoedEdges)
{
  const INDEX ct = opo_aopePolygonEdges.Count();
  CStaticStackArray<CObjectEdge *> apoedJoined;
  for (INDEX j = 0; j < ct; j++) {
    CObjectPolygonEdge &opeJ = opo_aopePolygonEdges[j];
    if (opeJ.ope_poedEdge == NULL) {
      continue;
    }
    CObjectVertex *povxStart = opeJ.Start(), *povxEnd = opeJ.End();
    const CEdgeEx &edxJ = *opeJ.ope_poedEdge->oed_pedxLine;
    opeJ.ope_poedEdge = NULL;
    for (BOOL bChanged = TRUE; bChanged;) {
      bChanged = FALSE;
      for (INDEX k = 0; k < ct; k++) {
        CObjectPolygonEdge &opeK = opo_aopePolygonEdges[k];
        if (opeK.ope_poedEdge == NULL || CompareEdgeLines(*opeK.ope_poedEdge->oed_pedxLine, edxJ) != 0) {
          continue;
        }
        if (opeK.Start() == povxEnd) {
          povxEnd = opeK.End();
        } else if (opeK.End() == povxStart) {
          povxStart = opeK.Start();
        } else {
          continue;
        }
        opeK.ope_poedEdge = NULL;
        bChanged = TRUE;
      }
    }
    CObjectEdge *poedJoined = aoedEdges.New(1);
    *poedJoined = CObjectEdge(povxStart, povxEnd);
    apoedJoined.Push() = poedJoined;
  }
  opo_aopePolygonEdges.Clear();
  CObjectPolygonEdge *pope = opo_aopePolygonEdges.New(apoedJoined.Count());
  for (INDEX i = 0; i < apoedJoined.Count(); i++) {
    pope[i] = CObjectPolygonEdge(apoedJoined[i]);
  }
}

void CObjectSector::RemapClonedPlanes(void)
{
  if (osc_aoplPlanes.Count() == 0) {
    return;
  }
  RemapCloned(osc_aoplPlanes, qsort_ComparePlanes, ComparePlanes,
              [](CObjectPlane &opl) -> CObjectPlane *& { return opl.opl_poplRemap; });
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    opo.opo_poplPlane = opo.opo_poplPlane->opl_poplRemap;
  }
}

void CObjectSector::RemoveUnusedPlanes(void)
{
  if (osc_aoplPlanes.Count() == 0) {
    return;
  }
  for (INDEX i = 0; i < osc_aoplPlanes.Count(); i++) {
    osc_aoplPlanes[i].opl_bUsed = FALSE;
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    osc_aopoPolygons[i].opo_poplPlane->opl_bUsed = TRUE;
  }
  CDynamicArray<CObjectPlane> aoplKept;
  CopyMarked(osc_aoplPlanes, aoplKept, [](CObjectPlane &opl) { return opl.opl_bUsed; },
             [](CObjectPlane &opl, CObjectPlane *poplCopy) { opl.opl_poplRemap = poplCopy; });
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    opo.opo_poplPlane = opo.opo_poplPlane->opl_poplRemap;
  }
  ReplaceArray(osc_aoplPlanes, aoplKept);
}
