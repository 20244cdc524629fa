// Sector triangle editing: polygons become separate triangle polygons, a triangle splits into
// three around a new vertex, and two triangles flip their shared diagonal.
//
// The sector's arrays are fixed in size, so each operation builds new vertex, edge and
// polygon arrays beside the old ones and swaps them in at the end; nothing of the sector
// changes before that. Edges no polygon uses any more stay in the array: nothing refers to
// them, and the next conversion through the CSG editor drops them.

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/SectorEditing_internal.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

void TransferPolygonProperties(CBrushPolygon &bpoNew, CBrushPolygon &bpoOld)
{
  bpoNew.bpo_pbplPlane = bpoOld.bpo_pbplPlane;
  bpoNew.CopyTextures(bpoOld);
  bpoNew.bpo_colColor = bpoOld.bpo_colColor;
  bpoNew.bpo_ulFlags = bpoOld.bpo_ulFlags & BPOF_MASK_FOR_TRANSFER;
  bpoNew.bpo_colShadow = bpoOld.bpo_colShadow;
  bpoNew.bpo_bppProperties = bpoOld.bpo_bppProperties;
  bpoNew.bpo_pbscSector = bpoOld.bpo_pbscSector;
  bpoNew.InitializeShadowMap();
}

void RebuildRenderEdges(CBrushSector &bsc)
{
  const INDEX ctEdges = bsc.bsc_abedEdges.Count();
  bsc.bsc_aredRenderEdges.Clear();
  bsc.bsc_aredRenderEdges.New(ctEdges);
  for (INDEX i = 0; i < ctEdges; i++) {
    CBrushEdge &bed = bsc.bsc_abedEdges[i];
    bed.bed_predRender = &bsc.bsc_aredRenderEdges[i];
    bed.bed_predRender->red_iVx0 = bsc.bsc_abvxVertices.Index(bed.bed_pbvxVertex0);
    bed.bed_predRender->red_iVx1 = bsc.bsc_abvxVertices.Index(bed.bed_pbvxVertex1);
  }
}

void ClearMarksOfWorld(CBrushSector &bsc)
{
  bsc.GetEntity()->en_pwoWorld->ClearMarkedForUseFlag();
}

static BOOL IsSingleTriangle(CBrushPolygon &bpo)
{
  return bpo.bpo_aiTriangleElements.Count() == 3;
}

// Triangle vertex iElement of a polygon's first triangle.
static CBrushVertex *TriangleVertex(CBrushPolygon &bpo, INDEX iElement)
{
  return bpo.bpo_apbvxTriangleVertices[bpo.bpo_aiTriangleElements[iElement]];
}

// A polygon copied whole into new arrays: its looks, its boundary over the same edges and its
// triangles over the same vertices, each found by index in the arrays that replace the old.
static void CopyIntoNewArrays(CBrushPolygon &bpoNew, CBrushPolygon &bpoOld, CBrushSector &bsc,
                              CStaticArray<CBrushEdge> &abedNew, CStaticArray<CBrushVertex> &abvxNew)
{
  const INDEX ctEdges = bpoOld.bpo_abpePolygonEdges.Count();
  bpoNew.bpo_abpePolygonEdges.New(ctEdges);
  for (INDEX i = 0; i < ctEdges; i++) {
    CBrushPolygonEdge &bpeOld = bpoOld.bpo_abpePolygonEdges[i];
    bpoNew.bpo_abpePolygonEdges[i].bpe_pbedEdge = &abedNew[bsc.bsc_abedEdges.Index(bpeOld.bpe_pbedEdge)];
    bpoNew.bpo_abpePolygonEdges[i].bpe_bReverse = bpeOld.bpe_bReverse;
  }
  const INDEX ctVertices = bpoOld.bpo_apbvxTriangleVertices.Count();
  bpoNew.bpo_apbvxTriangleVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    bpoNew.bpo_apbvxTriangleVertices[i] = &abvxNew[bsc.bsc_abvxVertices.Index(bpoOld.bpo_apbvxTriangleVertices[i])];
  }
  bpoNew.bpo_aiTriangleElements = bpoOld.bpo_aiTriangleElements;
  TransferPolygonProperties(bpoNew, bpoOld);
}

// A new triangle polygon over three polygon edges, with its vertices in the given order.
static void MakeTriangle(CBrushPolygon &bpoNew, CBrushPolygon &bpoOld, CBrushEdge *apbed[3], const BOOL abReverse[3],
                         CBrushVertex *apbvx[3])
{
  bpoNew.bpo_abpePolygonEdges.New(3);
  bpoNew.bpo_apbvxTriangleVertices.New(3);
  bpoNew.bpo_aiTriangleElements.New(3);
  for (INDEX i = 0; i < 3; i++) {
    bpoNew.bpo_abpePolygonEdges[i].bpe_pbedEdge = apbed[i];
    bpoNew.bpo_abpePolygonEdges[i].bpe_bReverse = abReverse[i];
    bpoNew.bpo_apbvxTriangleVertices[i] = apbvx[i];
    bpoNew.bpo_aiTriangleElements[i] = i;
  }
  TransferPolygonProperties(bpoNew, bpoOld);
}

// The old edges in a new, larger array; vertex pointers follow the vertices into theirs.
static void CopyEdges(CBrushSector &bsc, CStaticArray<CBrushEdge> &abedNew, INDEX ctNew, CStaticArray<CBrushVertex> &abvxNew)
{
  abedNew.New(ctNew);
  for (INDEX i = 0; i < bsc.bsc_abedEdges.Count(); i++) {
    CBrushEdge &bedOld = bsc.bsc_abedEdges[i];
    abedNew[i].bed_pbvxVertex0 = &abvxNew[bsc.bsc_abvxVertices.Index(bedOld.bed_pbvxVertex0)];
    abedNew[i].bed_pbvxVertex1 = &abvxNew[bsc.bsc_abvxVertices.Index(bedOld.bed_pbvxVertex1)];
    abedNew[i].bed_predRender = bedOld.bed_predRender;
  }
}

// The new edge and polygon arrays take the old ones' place; planes and render edges follow.
static void ReplaceEdgesAndPolygons(CBrushSector &bsc, CStaticArray<CBrushEdge> &abedNew, CStaticArray<CBrushPolygon> &abpoNew)
{
  bsc.bsc_abpoPolygons.MoveArray(abpoNew);
  bsc.bsc_abedEdges.MoveArray(abedNew);
  RebuildRenderEdges(bsc);
  bsc.MakePlanesFromVertices();
}

void CBrushSector::TriangularizeMarkedPolygons(void)
{
  // a marked polygon of fewer than three elements qualifies too, and goes
  INDEX ctTriangles = 0, ctKept = 0;
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    if ((bpo.bpo_ulFlags & BPOF_MARKED_FOR_USE) && !IsSingleTriangle(bpo)) {
      ctTriangles += bpo.bpo_aiTriangleElements.Count() / 3;
    } else {
      ctKept++;
    }
  }
  if (ctKept == bsc_abpoPolygons.Count()) {
    return;
  }

  const INDEX ctOldEdges = bsc_abedEdges.Count();
  CStaticArray<CBrushEdge> abedNew;
  CopyEdges(*this, abedNew, ctOldEdges + 3 * ctTriangles, bsc_abvxVertices);
  CStaticArray<CBrushPolygon> abpoNew;
  abpoNew.New(ctKept + ctTriangles);

  INDEX iEdge = ctOldEdges, iPolygon = 0;
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    if (!(bpo.bpo_ulFlags & BPOF_MARKED_FOR_USE) || IsSingleTriangle(bpo)) {
      CopyIntoNewArrays(abpoNew[iPolygon++], bpo, *this, abedNew, bsc_abvxVertices);
      continue;
    }
    // each triangle gets three edges of its own, shared with no other polygon
    for (INDEX iTriangle = 0; iTriangle + 3 <= bpo.bpo_aiTriangleElements.Count(); iTriangle += 3) {
      CBrushVertex *apbvx[3];
      for (INDEX j = 0; j < 3; j++) {
        apbvx[j] = TriangleVertex(bpo, iTriangle + j);
      }
      CBrushEdge *apbed[3];
      for (INDEX j = 0; j < 3; j++) {
        apbed[j] = &abedNew[iEdge++];
        *apbed[j] = CBrushEdge(apbvx[j], apbvx[(j + 1) % 3]);
      }
      const BOOL abReverse[3] = {FALSE, FALSE, FALSE};
      MakeTriangle(abpoNew[iPolygon++], bpo, apbed, abReverse, apbvx);
    }
  }
  ReplaceEdgesAndPolygons(*this, abedNew, abpoNew);
}

void CBrushSector::TriangularizePolygon(CBrushPolygon *pbpo)
{
  ClearMarksOfWorld(*this);
  pbpo->bpo_ulFlags |= BPOF_MARKED_FOR_USE;
  TriangularizeMarkedPolygons();
  MakePlanesFromVertices();
  bsc_ulTempFlags |= BSCTF_PRELOADEDBSP;
  UpdateSector();
}

void CBrushSector::TriangularizeForVertices(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex)
{
  ClearMarksOfWorld(*this);
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    if ((bpo.bpo_ulFlags & BPOF_MARKED_FOR_USE) || IsSingleTriangle(bpo)) {
      continue;
    }
    for (INDEX j = 0; j < bpo.bpo_apbvxTriangleVertices.Count(); j++) {
      if (bpo.bpo_apbvxTriangleVertices[j]->bvx_ulFlags & BVXF_SELECTED) {
        bpo.bpo_ulFlags |= BPOF_MARKED_FOR_USE;
        break;
      }
    }
  }
  TriangularizeMarkedPolygons();
}

void CBrushSector::SubdivideTriangles(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon)
{
  ClearMarksOfWorld(*this);
  INDEX ctSubdivided = 0;
  for (INDEX i = 0; i < selPolygon.Count(); i++) {
    CBrushPolygon &bpo = selPolygon[i];
    bpo.bpo_ulFlags |= BPOF_MARKED_FOR_USE;
    if (!IsSingleTriangle(bpo)) {
      return;
    }
    // a polygon of another sector is none of this sector's business
    if (bpo.bpo_pbscSector == this) {
      ctSubdivided++;
    }
  }
  selPolygon.Clear();

  const INDEX ctOldVertices = bsc_abvxVertices.Count(), ctOldEdges = bsc_abedEdges.Count();
  CStaticArray<CBrushVertex> abvxNew;
  abvxNew.New(ctOldVertices + ctSubdivided);
  CRenderVertices avNew;
  avNew.New(ctOldVertices + ctSubdivided);
  for (INDEX i = 0; i < ctOldVertices; i++) {
    abvxNew[i] = bsc_abvxVertices[i];
    abvxNew[i].bvx_pvRender = &avNew[i];
    avNew[i] = bsc_abvxVertices[i].bvx_vRelative;
  }
  CStaticArray<CBrushEdge> abedNew;
  CopyEdges(*this, abedNew, ctOldEdges + 6 * ctSubdivided, abvxNew);
  CStaticArray<CBrushPolygon> abpoNew;
  abpoNew.New(bsc_abpoPolygons.Count() + 2 * ctSubdivided);

  INDEX iVertex = ctOldVertices, iEdge = ctOldEdges, iPolygon = 0;
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    if (!(bpo.bpo_ulFlags & BPOF_MARKED_FOR_USE)) {
      CopyIntoNewArrays(abpoNew[iPolygon++], bpo, *this, abedNew, abvxNew);
      continue;
    }
    CBrushVertex *apbvx[3];
    for (INDEX j = 0; j < 3; j++) {
      apbvx[j] = &abvxNew[bsc_abvxVertices.Index(TriangleVertex(bpo, j))];
    }
    CBrushVertex &bvxM = abvxNew[iVertex];
    bvxM.bvx_pbscSector = this;
    bvxM.bvx_pvRender = &avNew[iVertex];
    iVertex++;
    // the centroid as the float positions sum, divided in double
    const FLOAT3D vSum = apbvx[0]->bvx_vAbsolute + apbvx[1]->bvx_vAbsolute + apbvx[2]->bvx_vAbsolute;
    bvxM.SetAbsolutePosition(DOUBLE3D(vSum) * 0.3333333333333333);

    // outer edges A→B, B→C, C→A, then the spokes A→M, B→M, C→M
    CBrushEdge *apbedOuter[3], *apbedSpoke[3];
    for (INDEX j = 0; j < 3; j++) {
      apbedOuter[j] = &abedNew[iEdge + j];
      *apbedOuter[j] = CBrushEdge(apbvx[j], apbvx[(j + 1) % 3]);
      apbedSpoke[j] = &abedNew[iEdge + 3 + j];
      *apbedSpoke[j] = CBrushEdge(apbvx[j], &bvxM);
    }
    iEdge += 6;
    for (INDEX j = 0; j < 3; j++) {
      const INDEX k = (j + 1) % 3;
      CBrushEdge *apbed[3] = {apbedOuter[j], apbedSpoke[k], apbedSpoke[j]};
      const BOOL abReverse[3] = {FALSE, FALSE, TRUE};
      CBrushVertex *apbvxTriangle[3] = {apbvx[j], apbvx[k], &bvxM};
      MakeTriangle(abpoNew[iPolygon++], bpo, apbed, abReverse, apbvxTriangle);
    }
  }

  bsc_avRenderVertices.Clear();
  bsc_avRenderVertices.rv_ctVertices = avNew.rv_ctVertices;
  bsc_avRenderVertices.rv_avVertices = avNew.rv_avVertices;
  avNew.rv_ctVertices = 0;
  avNew.rv_avVertices = NULL;
  bsc_abvxVertices.MoveArray(abvxNew);
  ReplaceEdgesAndPolygons(*this, abedNew, abpoNew);
  UpdateSector();
}

void CBrushSector::InsertVertexIntoTriangle(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon, FLOAT3D vVertex)
{
  if (selPolygon.Count() != 1 || !IsSingleTriangle(selPolygon[0])) {
    return;
  }
  // a triangle of another sector gives this one no vertex, and none of its own may move
  const INDEX ctVertices = bsc_abvxVertices.Count();
  SubdivideTriangles(selPolygon);
  if (bsc_abvxVertices.Count() > ctVertices) {
    bsc_abvxVertices[bsc_abvxVertices.Count() - 1].SetAbsolutePosition(DOUBLE3D(vVertex));
  }
}

void GetSharedEdge(CBrushPolygon *pbpo0, CBrushPolygon *pbpo1, CBrushEdge *&pbedShared)
{
  pbedShared = NULL;
  for (INDEX i = 0; i < pbpo0->bpo_abpePolygonEdges.Count(); i++) {
    CBrushEdge *pbed = pbpo0->bpo_abpePolygonEdges[i].bpe_pbedEdge;
    for (INDEX j = 0; j < pbpo1->bpo_abpePolygonEdges.Count(); j++) {
      if (pbpo1->bpo_abpePolygonEdges[j].bpe_pbedEdge == pbed) {
        pbedShared = pbed;
        return;
      }
    }
  }
}

// Of one polygon, the last polygon edge besides the shared one that has the vertex as an end.
static CBrushPolygonEdge *NonSharedEdgeContainingVtx(CBrushPolygon *pbpo, CBrushEdge *pbedShared, CBrushVertex *pbvx)
{
  CBrushPolygonEdge *pbpeFound = NULL;
  for (INDEX i = 0; i < pbpo->bpo_abpePolygonEdges.Count(); i++) {
    CBrushPolygonEdge &bpe = pbpo->bpo_abpePolygonEdges[i];
    if (bpe.bpe_pbedEdge != pbedShared &&
        (bpe.bpe_pbedEdge->bed_pbvxVertex0 == pbvx || bpe.bpe_pbedEdge->bed_pbvxVertex1 == pbvx)) {
      pbpeFound = &bpe;
    }
  }
  return pbpeFound;
}

void GetNonSharedEdgesContainingVtx(CBrushPolygon *pbpo0, CBrushPolygon *pbpo1, CBrushEdge *pbedShared,
                                    CBrushVertex *pbvx, CBrushPolygonEdge *&pbpe0, CBrushPolygonEdge *&pbpe1)
{
  pbpe0 = NonSharedEdgeContainingVtx(pbpo0, pbedShared, pbvx);
  pbpe1 = NonSharedEdgeContainingVtx(pbpo1, pbedShared, pbvx);
}

BOOL CBrushSector::IsReTripleAvailable(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon)
{
  if (selPolygon.Count() != 2) {
    return FALSE;
  }
  CBrushPolygon &bpo0 = selPolygon[0], &bpo1 = selPolygon[1];
  if (bpo0.bpo_pbscSector != bpo1.bpo_pbscSector || !IsSingleTriangle(bpo0) || !IsSingleTriangle(bpo1)) {
    return FALSE;
  }
  CBrushEdge *pbedShared;
  GetSharedEdge(&bpo0, &bpo1, pbedShared);
  return pbedShared != NULL;
}

// The vertex at a polygon edge's other end from the given one.
static CBrushVertex *OtherEnd(CBrushPolygonEdge &bpe, CBrushVertex *pbvx)
{
  CBrushEdge &bed = *bpe.bpe_pbedEdge;
  return bed.bed_pbvxVertex0 == pbvx ? bed.bed_pbvxVertex1 : bed.bed_pbvxVertex0;
}

void CBrushSector::ReTriple(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon)
{
  // the arrays rebuilt are this sector's: triangles of another one are left alone
  if (!IsReTripleAvailable(selPolygon) || selPolygon[0].bpo_pbscSector != this) {
    return;
  }
  CBrushPolygon *pbpoT1 = &selPolygon[0], *pbpoT2 = &selPolygon[1];
  ClearMarksOfWorld(*this);
  pbpoT1->bpo_ulFlags |= BPOF_MARKED_FOR_USE;
  pbpoT2->bpo_ulFlags |= BPOF_MARKED_FOR_USE;
  selPolygon.Clear();

  const INDEX ctOldEdges = bsc_abedEdges.Count(), ctPolygons = bsc_abpoPolygons.Count();
  CStaticArray<CBrushEdge> abedNew;
  CopyEdges(*this, abedNew, ctOldEdges + 1, bsc_abvxVertices);
  CStaticArray<CBrushPolygon> abpoNew;
  abpoNew.New(ctPolygons);
  INDEX iPolygon = 0;
  for (INDEX i = 0; i < ctPolygons; i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    if (!(bpo.bpo_ulFlags & BPOF_MARKED_FOR_USE)) {
      CopyIntoNewArrays(abpoNew[iPolygon++], bpo, *this, abedNew, bsc_abvxVertices);
    }
  }

  CBrushEdge *pbedShared;
  GetSharedEdge(pbpoT1, pbpoT2, pbedShared);
  CBrushVertex *pbvxE = pbedShared->bed_pbvxVertex0, *pbvxD = pbedShared->bed_pbvxVertex1;
  CBrushPolygonEdge *pbpeE1, *pbpeE2, *pbpeD1, *pbpeD2;
  GetNonSharedEdgesContainingVtx(pbpoT1, pbpoT2, pbedShared, pbvxE, pbpeE1, pbpeE2);
  GetNonSharedEdgesContainingVtx(pbpoT1, pbpoT2, pbedShared, pbvxD, pbpeD1, pbpeD2);
  // the new diagonal runs from the far vertex of the triangle that leaves E first
  CBrushVertex *pbvxStart, *pbvxEnd;
  pbpeE1->GetVertices(pbvxStart, pbvxEnd);
  CBrushVertex *pbvxV, *pbvxX;
  if (pbvxStart == pbvxE) {
    pbvxV = OtherEnd(*pbpeE1, pbvxE);
    pbvxX = OtherEnd(*pbpeE2, pbvxE);
  } else {
    pbvxV = OtherEnd(*pbpeE2, pbvxE);
    pbvxX = OtherEnd(*pbpeE1, pbvxE);
  }
  CBrushEdge *pbedVX = &abedNew[ctOldEdges];
  *pbedVX = CBrushEdge(pbvxV, pbvxX);

  // the old polygon edges name old edges: the same edges by index in the new array
  auto NewEdge = [&](CBrushPolygonEdge *pbpe) { return &abedNew[bsc_abedEdges.Index(pbpe->bpe_pbedEdge)]; };
  {
    CBrushEdge *apbed[3] = {NewEdge(pbpeE1), NewEdge(pbpeE2), pbedVX};
    const BOOL abReverse[3] = {pbpeE1->bpe_bReverse, pbpeE2->bpe_bReverse, FALSE};
    CBrushVertex *apbvx[3] = {pbvxE, pbvxV, pbvxX};
    MakeTriangle(abpoNew[ctPolygons - 2], *pbpoT1, apbed, abReverse, apbvx);
  }
  {
    CBrushEdge *apbed[3] = {NewEdge(pbpeD1), NewEdge(pbpeD2), pbedVX};
    const BOOL abReverse[3] = {pbpeD1->bpe_bReverse, pbpeD2->bpe_bReverse, TRUE};
    CBrushVertex *apbvx[3] = {pbvxD, pbvxX, pbvxV};
    MakeTriangle(abpoNew[ctPolygons - 1], *pbpoT2, apbed, abReverse, apbvx);
  }
  ReplaceEdgesAndPolygons(*this, abedNew, abpoNew);
  UpdateSector();
}
