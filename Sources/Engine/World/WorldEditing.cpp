// The world editor's sector and polygon commands beside the CSG ones: sectors and polygons
// copied into other brushes or deleted, a triangle made from three vertices, a polygon turned
// to face the other way.
//
// Creating and flipping edit a sector's arrays in place: the arrays are fixed in size, so each
// grows by reallocation and the pointers into it are moved along. Copying and deleting go
// through CSG objects and come back optimised.

#include <Engine/World/World.h>
#include <Engine/World/WorldEditingProfile.h>
#include <Engine/World/WorldEditing_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/SectorEditing_internal.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Object3D.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <Engine/Physics/ActiveSectors.h>

// A plane relative to one entity seen in absolute space: turned by its rotation and moved to
// its position. Without an entity the two spaces are one.
static DOUBLEplane3D RelativeToAbsolute(const DOUBLEplane3D &pldRelative, CEntity *pen)
{
  if (pen == NULL) {
    return pldRelative;
  }
  const DOUBLE3D vdNormal = DOUBLEmatrix3D(pen->en_mRotation) * pldRelative.Normal();
  return DOUBLEplane3D(vdNormal, pldRelative.pl_distance + vdNormal % DOUBLE3D(pen->en_plPlacement.pl_vPosition));
}

// The forms of a plane known by its relative double form: float, absolute and its axes.
static void CompletePlane(CBrushPlane &bpl, CEntity *pen)
{
  bpl.bpl_plRelative = FLOATplane3D(bpl.bpl_pldRelative);
  bpl.bpl_plAbsolute = FLOATplane3D(RelativeToAbsolute(bpl.bpl_pldRelative, pen));
  PlaneMajorAxes(bpl.bpl_plAbsolute.Normal(), bpl.bpl_iPlaneMajorAxis1, bpl.bpl_iPlaneMajorAxis2);
}

// One render plane per plane again, after the plane array changed size.
static void RebuildRenderPlanes(CBrushSector &bsc)
{
  bsc.bsc_arplRenderPlanes.Clear();
  bsc.bsc_arplRenderPlanes.New(bsc.bsc_abplPlanes.Count());
  for (INDEX i = 0; i < bsc.bsc_abplPlanes.Count(); i++) {
    CBrushPlane &bpl = bsc.bsc_abplPlanes[i];
    bpl.bpl_prplRender = &bsc.bsc_arplRenderPlanes[i];
    bpl.bpl_prplRender->rpl_plRelative = bpl.bpl_plRelative;
    bpl.bpl_prplRender->rpl_mvRelative.FromPlane(bpl.bpl_plRelative);
  }
}

// A sector's plane array grown by one; the polygons keep their planes. Returns the new plane.
static CBrushPlane &AppendPlane(CBrushSector &bsc)
{
  const CBrushPlane *pbplOldBase = &bsc.bsc_abplPlanes[0];
  const INDEX ctOld = bsc.bsc_abplPlanes.Count();
  bsc.bsc_abplPlanes.Expand(ctOld + 1);
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    bpo.bpo_pbplPlane = &bsc.bsc_abplPlanes[bpo.bpo_pbplPlane - pbplOldBase];
  }
  return bsc.bsc_abplPlanes[ctOld];
}

// The first mip of an entity's brush, or NULL when it has no brush.
static CBrushMip *FirstMipOf(CEntity *pen)
{
  if (pen == NULL || !IsBrushRenderType(pen->en_RenderType)) {
    return NULL;
  }
  return pen->en_pbrBrush->GetFirstMip();
}

void CheckOnePolygon(CBrushSector &bsc, CBrushPolygon &bpo)
{
}

BOOL CWorld::CanCopySectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc)
{
  if (selbsc.Count() == 0) {
    return FALSE;
  }
  CBrushMip *pbm = selbsc[0].bsc_pbmBrushMip;
  for (INDEX i = 1; i < selbsc.Count(); i++) {
    if (selbsc[i].bsc_pbmBrushMip != pbm) {
      return FALSE;
    }
  }
  return TRUE;
}

// The sectors go into the target brush as they lie in absolute space, moved so that a point
// under their middle, on whole units, is the target's origin: the editor then places the
// target where the copy should stand.
void CWorld::CopySectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc, CEntity *penTarget, BOOL bWithEntities)
{
  _pfWorldEditingProfile->IncrementAveragingCounter();
  if (!CanCopySectors(selbsc)) {
    return;
  }
  AssureFPT_53();
  CWorld *pwoTarget = penTarget != NULL ? penTarget->en_pwoWorld : NULL;
  if (FirstMipOf(penTarget) == NULL || pwoTarget == NULL || pwoTarget->GetBrushMip(*penTarget) == NULL) {
    return;
  }
  CBrushMip &bmSource = *selbsc[0].bsc_pbmBrushMip;
  CEntity *penSource = bmSource.bm_pbrBrush->br_penEntity;

  CObject3D ob;
  bmSource.ToObject3D(ob, selbsc);
  DOUBLEaabbox3D box;
  ob.GetBoundingBox(box);
  FLOAT3D vReference(FLOAT((box.minvect(1) + box.maxvect(1)) / 2.0), FLOAT(box.minvect(2)),
                     FLOAT((box.minvect(3) + box.maxvect(3)) / 2.0));
  for (INDEX i = 1; i <= 3; i++) {
    Snap(vReference(i), 1.0f);
  }
  CSimpleProjection3D_DOUBLE pr;
  pr.prd_plObject = penSource->en_plPlacement;
  pr.prd_plViewer = CPlacement3D(vReference, ANGLE3D(0, 0, 0));
  pr.Prepare();
  ob.Project(pr);
  pwoTarget->AddObjectToBrush(ob, *penTarget);

  // the entities in the sectors follow them, shifted by the same point
  if (bWithEntities) {
    CDynamicContainer<CEntity> cenToCopy;
    for (INDEX i = 0; i < selbsc.Count(); i++) {
      FOREACHINLIST(CRelationLnk, rl_lnSrc, selbsc[i].bsc_rsEntities, itlnk) {
        CEntity *pen = &EntityOfLink(*itlnk);
        if (!cenToCopy.IsMember(pen)) {
          cenToCopy.Add(pen);
        }
      }
    }
    CSelection<CEntity, ENF_SELECTED> senCopied;
    pwoTarget->CopyEntities(*this, cenToCopy, senCopied, CPlacement3D(-vReference, ANGLE3D(0, 0, 0)));
  }

  RelinkPortals(*pwoTarget);
  pwoTarget->GetBrushMip(*penTarget)->RemoveDummyPortals(TRUE);
  RelinkPortals(*pwoTarget);
}

void CWorld::DeleteSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbsc, BOOL bClearPortalFlags)
{
  CBrushMip *pbmLast = NULL;
  for (INDEX i = 0; i < selbsc.Count(); i++) {
    CBrushSector &bsc = selbsc[i];
    pbmLast = bsc.bsc_pbmBrushMip;
    bsc.Clear();
    pbmLast->bm_abscSectors.Delete(&bsc);
  }
  selbsc.Clear();
  if (pbmLast == NULL) {
    return;
  }
  pbmLast->RemoveDummyPortals(bClearPortalFlags);
  CEntity *pen = pbmLast->bm_pbrBrush->br_penEntity;
  if (pen != NULL && pen->en_pwoWorld != NULL) {
    RelinkPortals(*pen->en_pwoWorld);
  }
}

void CWorld::CopyPolygonInWorld(CBrushPolygon &bpoSrc, CBrushSector &bscDst, INDEX iPolygon, INDEX &iEdge, INDEX &iVertex)
{
  CEntity *penSrc = bpoSrc.bpo_pbscSector->GetEntity(), *penDst = bscDst.GetEntity();
  CBrushPolygon &bpo = bscDst.bsc_abpoPolygons[iPolygon];
  CBrushPlane &bpl = bscDst.bsc_abplPlanes[iPolygon];

  // the plane through absolute space into the target's
  const DOUBLEplane3D pldAbsolute = RelativeToAbsolute(bpoSrc.bpo_pbplPlane->bpl_pldRelative, penSrc);
  DOUBLEplane3D pldRelative = pldAbsolute;
  if (penDst != NULL) {
    DOUBLEmatrix3D mInverse(penDst->en_mRotation);
    mInverse.Transpose();
    pldRelative = DOUBLEplane3D(mInverse * pldAbsolute.Normal(),
                                pldAbsolute.pl_distance - pldAbsolute.Normal() % DOUBLE3D(penDst->en_plPlacement.pl_vPosition));
  }
  bpl.bpl_plAbsolute = FLOATplane3D(pldAbsolute);
  bpl.bpl_pldRelative = pldRelative;
  PlaneMajorAxes(bpl.bpl_plAbsolute.Normal(), bpl.bpl_iPlaneMajorAxis1, bpl.bpl_iPlaneMajorAxis2);

  // every edge with two vertices of its own: the re-optimisation merges them
  const INDEX ctEdges = bpoSrc.bpo_abpePolygonEdges.Count();
  bpo.bpo_abpePolygonEdges.New(ctEdges);
  for (INDEX j = 0; j < ctEdges; j++) {
    CBrushVertex *pbvxStart, *pbvxEnd;
    bpoSrc.bpo_abpePolygonEdges[j].GetVertices(pbvxStart, pbvxEnd);
    CBrushVertex &bvx0 = bscDst.bsc_abvxVertices[iVertex], &bvx1 = bscDst.bsc_abvxVertices[iVertex + 1];
    bvx0.SetAbsolutePosition(DOUBLE3D(pbvxStart->bvx_vAbsolute));
    bvx1.SetAbsolutePosition(DOUBLE3D(pbvxEnd->bvx_vAbsolute));
    bscDst.bsc_abedEdges[iEdge] = CBrushEdge(&bvx0, &bvx1);
    bpo.bpo_abpePolygonEdges[j].bpe_pbedEdge = &bscDst.bsc_abedEdges[iEdge];
    bpo.bpo_abpePolygonEdges[j].bpe_bReverse = FALSE;
    iEdge++;
    iVertex += 2;
  }
  bpo.bpo_pbplPlane = &bpl;
  bpo.CopyProperties(bpoSrc, TRUE);
}

// Each polygon is copied whole with edges and vertices of its own; the re-optimisation then
// merges what the copies share.
void CWorld::CopyPolygonsToBrush(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, CEntity *penTarget)
{
  CBrushMip *pbm = FirstMipOf(penTarget);
  if (pbm == NULL) {
    return;
  }
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  bsc.bsc_colAmbient = 0x000000FFUL;
  const INDEX ctPolygons = selbpo.Count();
  INDEX ctEdges = 0;
  for (INDEX i = 0; i < ctPolygons; i++) {
    ctEdges += selbpo[i].bpo_abpePolygonEdges.Count();
  }
  bsc.bsc_abpoPolygons.New(ctPolygons);
  bsc.bsc_abplPlanes.New(ctPolygons);
  bsc.bsc_abedEdges.New(ctEdges);
  bsc.bsc_abvxVertices.New(2 * ctEdges);
  for (INDEX i = 0; i < 2 * ctEdges; i++) {
    bsc.bsc_abvxVertices[i].bvx_pbscSector = &bsc;
  }
  INDEX iEdge = 0, iVertex = 0;
  for (INDEX i = 0; i < ctPolygons; i++) {
    bsc.bsc_abpoPolygons[i].bpo_pbscSector = &bsc;
    CopyPolygonInWorld(selbpo[i], bsc, i, iEdge, iVertex);
  }
  pbm->Reoptimize();
  pbm->UpdateBoundingBox();
  RebuildLinks();
  FindShadowLayers(pbm->bm_boxBoundingBox, FALSE, TRUE);
}

// The polygons lose their boundaries; re-optimising their mips drops them, and sectors left
// without polygons with them.
void CWorld::DeletePolygons(CDynamicContainer<CBrushPolygon> &dcPolygons)
{
  CDynamicContainer<CBrushSector> cbsc;
  MarkPolygonsAndGatherSectors(dcPolygons, cbsc);
  for (INDEX i = 0; i < dcPolygons.Count(); i++) {
    CBrushPolygon &bpo = dcPolygons[i];
    bpo.bpo_abpePolygonEdges.Clear();
    bpo.bpo_apbvxTriangleVertices.Clear();
  }
  CDynamicContainer<CBrushMip> cbm;
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    if (!cbm.IsMember(cbsc[i].bsc_pbmBrushMip)) {
      cbm.Add(cbsc[i].bsc_pbmBrushMip);
    }
  }
  for (INDEX i = 0; i < cbm.Count(); i++) {
    CBrushMip &bm = cbm[i];
    bm.Reoptimize();
    bm.UpdateBoundingBox();
    FindShadowLayers(bm.bm_boxBoundingBox, FALSE, TRUE);
  }
  RebuildLinks();
}

void CWorld::CreatePolygon(CSelection<CBrushVertex, BVXF_SELECTED> &selbvx)
{
  if (selbvx.Count() != 3) {
    return;
  }
  CBrushSector *pbsc = selbvx[0].bvx_pbscSector;
  if (pbsc == NULL || selbvx[1].bvx_pbscSector != pbsc || selbvx[2].bvx_pbscSector != pbsc) {
    return;
  }
  CBrushSector &bsc = *pbsc;
  CBrushVertex &bvxA = selbvx[0], &bvxB = selbvx[1], &bvxC = selbvx[2];

  // three edges more, the polygons' edges moved along
  const INDEX ctOldEdges = bsc.bsc_abedEdges.Count();
  const CBrushEdge *pbedOldBase = &bsc.bsc_abedEdges[0];
  bsc.bsc_abedEdges.Expand(ctOldEdges + 3);
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    for (INDEX j = 0; j < bpo.bpo_abpePolygonEdges.Count(); j++) {
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[j];
      bpe.bpe_pbedEdge = &bsc.bsc_abedEdges[bpe.bpe_pbedEdge - pbedOldBase];
    }
  }
  CBrushVertex *apbvx[3] = {&bvxA, &bvxB, &bvxC};
  for (INDEX i = 0; i < 3; i++) {
    bsc.bsc_abedEdges[ctOldEdges + i] = CBrushEdge(apbvx[i], apbvx[(i + 1) % 3]);
  }

  // the plane the three vertices span, facing where the loop A, B, C turns counter-clockwise
  CBrushPlane &bpl = AppendPlane(bsc);
  DOUBLE3D vdNormal = (bvxC.bvx_vdRelative - bvxB.bvx_vdRelative) * (bvxA.bvx_vdRelative - bvxB.bvx_vdRelative);
  vdNormal.Normalize();
  bpl.bpl_pldRelative = DOUBLEplane3D(vdNormal, bvxA.bvx_vdRelative);
  CompletePlane(bpl, bsc.GetEntity());
  RebuildRenderPlanes(bsc);

  // a polygon more: the old ones move into the new array without their portal links
  const INDEX ctOldPolygons = bsc.bsc_abpoPolygons.Count();
  CStaticArray<CBrushPolygon> abpoNew;
  abpoNew.New(ctOldPolygons + 1);
  for (INDEX i = 0; i < ctOldPolygons; i++) {
    abpoNew[i].CopyPolygon(bsc.bsc_abpoPolygons[i]);
  }
  bsc.bsc_abpoPolygons.MoveArray(abpoNew);
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[ctOldPolygons];
  bpo.bpo_pbplPlane = &bpl;
  bpo.bpo_abpePolygonEdges.New(3);
  bpo.bpo_apbvxTriangleVertices.New(3);
  bpo.bpo_aiTriangleElements.New(3);
  for (INDEX i = 0; i < 3; i++) {
    bpo.bpo_abpePolygonEdges[i].bpe_pbedEdge = &bsc.bsc_abedEdges[ctOldEdges + i];
    bpo.bpo_abpePolygonEdges[i].bpe_bReverse = FALSE;
    bpo.bpo_apbvxTriangleVertices[i] = apbvx[i];
    bpo.bpo_aiTriangleElements[i] = i;
  }
  bpo.bpo_pbscSector = &bsc;
  bpo.bpo_colColor = 0x7F7F7FFFUL;
  bpo.bpo_colShadow = 0xFFFFFFFFUL;

  if (bsc.bsc_pbmBrushMip != NULL && bsc.bsc_pbmBrushMip->bm_pbrBrush != NULL) {
    bsc.bsc_pbmBrushMip->bm_pbrBrush->CalculateBoundingBoxes();
  }
  RebuildRenderEdges(bsc);
  bsc.UpdateSector();
}

void CWorld::FlipPolygon(CBrushPolygon &bpo)
{
  CBrushSector &bsc = *bpo.bpo_pbscSector;
  const DOUBLEplane3D pldFlipped = -bpo.bpo_pbplPlane->bpl_pldRelative;
  // the old plane stays for the polygons that share it
  CBrushPlane &bpl = AppendPlane(bsc);
  bpl.bpl_pldRelative = pldFlipped;
  CompletePlane(bpl, bsc.GetEntity());
  bpo.bpo_pbplPlane = &bpl;
  for (INDEX i = 0; i + 2 < bpo.bpo_aiTriangleElements.Count(); i += 3) {
    const INDEX iFirst = bpo.bpo_aiTriangleElements[i];
    bpo.bpo_aiTriangleElements[i] = bpo.bpo_aiTriangleElements[i + 2];
    bpo.bpo_aiTriangleElements[i + 2] = iFirst;
  }
  RebuildRenderPlanes(bsc);
  for (INDEX i = 0; i < bpo.bpo_abpePolygonEdges.Count(); i++) {
    bpo.bpo_abpePolygonEdges[i].bpe_bReverse = !bpo.bpo_abpePolygonEdges[i].bpe_bReverse;
  }
}
