// Sector geometry upkeep: the absolute forms of the relative geometry, boxes, BSP trees,
// volumes, planes rebuilt from vertices, and the entities inside zoning sectors.
//
// The absolute double positions and planes exist only while a sector's boxes are made: the
// precise BSP polygons are built from them, and only the float forms stay in memory.

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/SectorEditing_internal.h>
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

// Carries a brush's exact relative geometry into the float forms, boxes and trees that the other
// code reads. A brush walks its mips and a mip its sectors; each sector projects its vertices,
// then its planes, then boxes its polygons and builds its tree, and the boxes merge on the way
// back up. After an edit, control enters at a sector instead: planes are remade from vertices,
// then boxes, volume, shadow maps and the entity list follow in that order. The two switches below
// decide whether portal links survive such a pass.
BOOL _bDontDiscardLinks = FALSE;
BOOL _bPortalSectorLinksPreLoaded = FALSE;

// How far behind its polygon a portal's non-precise BSP polygon lies.
static const DOUBLE _dNonPreciseOffset = 0.01;

// Decides whether a sector gets a BSP tree at all. The entity list is narrower:
// FindEntitiesInSector works for zoning brushes only, so a field brush has trees but no list.
static BOOL IsZoningOrField(CEntity *pen)
{
  return pen != NULL && ((pen->en_ulFlags & ENF_ZONING) || pen->en_RenderType == CEntity::RT_FIELDBRUSH);
}

void CBrush3D::PrepareRelativeToAbsoluteProjection(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute)
{
  // The entity's placement is the object side of the projection, so relative coordinates come out
  // in absolute space. A brush without an entity gets a default placement.
  prRelativeToAbsolute.prd_plObject = br_penEntity != NULL ? br_penEntity->en_plPlacement : CPlacement3D();
  prRelativeToAbsolute.prd_plViewer = CPlacement3D();
  prRelativeToAbsolute.Prepare();
}

void CBrush3D::CalculateBoundingBoxes(void)
{
  CalculateBoundingBoxesForOneMip(NULL);
}

void CBrush3D::CalculateBoundingBoxesForOneMip(CBrushMip *pbmOnly)
{
  // CBrushSector::CalculateBoundingBoxes expects 53-bit precision, so it is set here for the whole
  // walk and restored when this object goes out of scope.
  CSetFPUPrecision FPUPrecision(FPT_53);
  CSimpleProjection3D_DOUBLE prRelativeToAbsolute;
  PrepareRelativeToAbsoluteProjection(prRelativeToAbsolute);
  if (pbmOnly != NULL) {
    pbmOnly->CalculateBoundingBoxes(prRelativeToAbsolute);
  } else {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
      itbm->CalculateBoundingBoxes(prRelativeToAbsolute);
    }
  }
  if (br_penEntity == NULL) {
    return;
  }
  if (br_penEntity->en_ulFlags & ENF_ZONING) {
    // The pass above clears portal links unless it is told to keep them, so the world's links
    // count as up to date only when one of the switches is set.
    br_penEntity->en_pwoWorld->wo_bPortalLinksUpToDate = _bDontDiscardLinks || _bPortalSectorLinksPreLoaded;
  }
  br_penEntity->UpdateSpatialRange();
}

// The entity must already carry ENF_ZONING when this is called: without it the box pass may build
// no tree, and FindEntitiesInSector returns at once. Boxes come first because the entity search
// tests against both the box and the tree.
void CBrush3D::SwitchToZoning(void)
{
  CalculateBoundingBoxes();
  FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
    for (INDEX i = 0; i < itbm->bm_abscSectors.Count(); i++) {
      itbm->bm_abscSectors[i].FindEntitiesInSector();
    }
  }
}

void CBrush3D::SwitchToNonZoning(void)
{
  // With the zoning flag already off, this pass also destroys the sectors' trees, except in field
  // brushes and where a tree was preloaded.
  CalculateBoundingBoxes();
  FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
    for (INDEX i = 0; i < itbm->bm_abscSectors.Count(); i++) {
      itbm->bm_abscSectors[i].bsc_rsEntities.Clear();
    }
  }
}

// A mip without sectors still gets a small box at its entity, so that it can be found and
// picked in the editor.
void CBrushMip::CalculateBoundingBoxes(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute)
{
  // Both boxes restart from the default box because merging with |= can only widen them; a sector
  // that shrank would otherwise leave its old extent behind.
  bm_boxBoundingBox = FLOATaabbox3D();
  bm_boxRelative = FLOATaabbox3D();
  if (bm_abscSectors.Count() == 0) {
    bm_boxBoundingBox = FLOATaabbox3D(prRelativeToAbsolute.prd_plObject.pl_vPosition, 0.01f);
    bm_boxRelative = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f), 0.01f);
    return;
  }
  for (INDEX i = 0; i < bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = bm_abscSectors[i];
    bsc.CalculateBoundingBoxes(prRelativeToAbsolute);
    bm_boxBoundingBox |= bsc.bsc_boxBoundingBox;
    bm_boxRelative |= bsc.bsc_boxRelative;
  }
}

// Merges sector boxes that must already be current; nothing is projected again. Links are dropped
// from the sectors and from their polygons together, so neither side keeps half a relation.
void CBrushMip::UpdateBoundingBox(void)
{
  bm_boxBoundingBox = FLOATaabbox3D();
  bm_boxRelative = FLOATaabbox3D();
  for (INDEX i = 0; i < bm_abscSectors.Count(); i++) {
    CBrushSector &bsc = bm_abscSectors[i];
    bsc.bsc_rdOtherSidePortals.Clear();
    for (INDEX j = 0; j < bsc.bsc_abpoPolygons.Count(); j++) {
      bsc.bsc_abpoPolygons[j].bpo_rsOtherSideSectors.Clear();
    }
    bm_boxBoundingBox |= bsc.bsc_boxBoundingBox;
    bm_boxRelative |= bsc.bsc_boxRelative;
  }
  CEntity *pen = bm_pbrBrush->br_penEntity;
  if (pen != NULL && (pen->en_ulFlags & ENF_ZONING)) {
    pen->en_pwoWorld->wo_bPortalLinksUpToDate = FALSE;
  }
}

// The two axes onto which a plane is projected for 2D point tests: those of the normal's two
// smaller components. Ties go to x over y and to x or y over z.
void PlaneMajorAxes(const FLOAT3D &vNormal, INDEX &iAxis1, INDEX &iAxis2)
{
  // The axes come in cyclic order, so axis 1 crossed with axis 2 points along the dropped axis. A
  // normal of (0, 1, 0) gives 3 and 1; (0.7, 0.7, 0) is a tie, fails both strict tests and gives 2
  // and 3.
  const FLOAT fX = fabsf(vNormal(1)), fY = fabsf(vNormal(2)), fZ = fabsf(vNormal(3));
  if (fZ > fX && fZ > fY) {
    iAxis1 = 1;
    iAxis2 = 2;
  } else if (fY > fX) {
    iAxis1 = 3;
    iAxis2 = 1;
  } else {
    iAxis1 = 2;
    iAxis2 = 3;
  }
}

// Needs 53-bit precision, and render arrays at least as long as the vertex and plane arrays, since
// their elements are paired by index. The order matters: polygon boxes read the absolute vertices,
// and the tree reads the precise vertices and planes through pointers that last only until the end
// of this method.
void CBrushSector::CalculateBoundingBoxes(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute)
{
  AssureFPT_53();
  if (!(bsc_ulTempFlags & BSCTF_PRELOADEDLINKS) && !_bDontDiscardLinks) {
    bsc_rdOtherSidePortals.Clear();
  }

  const INDEX ctVertices = bsc_abvxVertices.Count();
  CStaticArray<DOUBLE3D> avdAbsolute;
  avdAbsolute.New(ctVertices);
  bsc_boxRelative = FLOATaabbox3D();
  for (INDEX i = 0; i < ctVertices; i++) {
    CBrushVertex &bvx = bsc_abvxVertices[i];
    bvx.bvx_pvdPreciseAbsolute = &avdAbsolute[i];
    bvx.bvx_pvRender = &bsc_avRenderVertices[i];
    prRelativeToAbsolute.ProjectCoordinate(bvx.bvx_vdRelative, avdAbsolute[i]);
    bvx.bvx_vAbsolute = FLOAT3D(avdAbsolute[i]);
    bvx.bvx_vRelative = FLOAT3D(bvx.bvx_vdRelative);
    *bvx.bvx_pvRender = bvx.bvx_vRelative;
    bsc_boxRelative |= bvx.bvx_vRelative;
  }

  const INDEX ctPlanes = bsc_abplPlanes.Count();
  CStaticArray<DOUBLEplane3D> apldAbsolute;
  apldAbsolute.New(ctPlanes);
  for (INDEX i = 0; i < ctPlanes; i++) {
    CBrushPlane &bpl = bsc_abplPlanes[i];
    bpl.bpl_ppldPreciseAbsolute = &apldAbsolute[i];
    bpl.bpl_prplRender = &bsc_arplRenderPlanes[i];
    prRelativeToAbsolute.Project(bpl.bpl_pldRelative, apldAbsolute[i]);
    bpl.bpl_plAbsolute = FLOATplane3D(apldAbsolute[i]);
    bpl.bpl_plRelative = FLOATplane3D(bpl.bpl_pldRelative);
    bpl.bpl_prplRender->rpl_plRelative = bpl.bpl_plRelative;
    bpl.bpl_prplRender->rpl_mvRelative.FromPlane(bpl.bpl_plRelative);
    // Taken from the absolute normal, so the axes depend on the entity's rotation and must be
    // chosen again whenever it turns.
    PlaneMajorAxes(bpl.bpl_plAbsolute.Normal(), bpl.bpl_iPlaneMajorAxis1, bpl.bpl_iPlaneMajorAxis2);
  }

  // Built from polygon boxes, not from vertices: a vertex that no polygon uses widens the relative
  // box above but not this one.
  bsc_boxBoundingBox = FLOATaabbox3D();
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    bpo.CalculateBoundingBox();
    bsc_boxBoundingBox |= bpo.bpo_boxBoundingBox;
  }

  // only zoning and field brushes ask what is inside their sectors
  if (!(bsc_ulTempFlags & BSCTF_PRELOADEDBSP)) {
    // The old tree goes even when no new one follows, so a brush that is neither zoning nor field
    // ends up with an empty tree.
    bsc_pbspBSPTree->Destroy();
    if (IsZoningOrField(GetEntity())) {
      CDynamicArray<BSPPolygon<DOUBLE, 3>> abspo;
      for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
        bsc_abpoPolygons[i].CreateBSPPolygon(*abspo.New(1));
      }
      bsc_pbspBSPTree->Create(abspo);
    }
  }
  // The preload flags protect one pass only. They are cleared after the polygons and the tree have
  // consulted them, so the next pass discards and rebuilds as usual.
  bsc_ulTempFlags &= ~(BSCTF_PRELOADEDBSP | BSCTF_PRELOADEDLINKS);

  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushShadowMap &bsm = bsc_abpoPolygons[i].bpo_smShadowMap;
    if (bsm.sm_slWidth == 0 || bsm.sm_slPolygonSizeU < 0) {
      bsm.InitializeShadowMap();
    }
  }

  // the temporary arrays go now: nothing may reach them afterwards
  for (INDEX i = 0; i < ctVertices; i++) {
    // Both precise CreateBSPPolygon forms, the float one included, dereference these pointers and
    // so can run only before this point. The non-precise forms use the float values that stay.
    bsc_abvxVertices[i].bvx_pvdPreciseAbsolute = NULL;
  }
  for (INDEX i = 0; i < ctPlanes; i++) {
    bsc_abplPlanes[i].bpl_ppldPreciseAbsolute = NULL;
  }
}

// A closed sector's polygons face inwards, which makes its volume negative.
DOUBLE CBrushSector::CalculateVolume(void)
{
  AssureFPT_53();
  DOUBLE dVolume = 0.0;
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    // Each polygon is the base of a pyramid with its tip at the relative origin: area times height
    // over three, signed by the plane distance. A unit cube with one corner at the origin and
    // inward faces has three faces at distance 0 and three at -1, giving -1 in all.
    dVolume += bpo.CalculateArea() * bpo.bpo_pbplPlane->bpl_pldRelative.pl_distance / 3.0;
  }
  // Zero counts as open too, so a sector without polygons is flagged.
  if (dVolume >= 0.0) {
    bsc_ulFlags |= BSCF_OPENSECTOR;
    CBrush3D *pbr = bsc_pbmBrushMip != NULL ? bsc_pbmBrushMip->bm_pbrBrush : NULL;
    if (pbr != NULL && pbr->br_pfsFieldSettings != NULL) {
      CPrintF("Warning: Open sector in a field brush!\n");
    }
  } else {
    bsc_ulFlags &= ~BSCF_OPENSECTOR;
  }
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    // Polygons that already have triangle vertices keep them; this only fills in the missing ones.
    if (bpo.bpo_apbvxTriangleVertices.Count() == 0) {
      bpo.Triangulate();
    }
  }
  return dVolume;
}

// The sector must belong to a mip with a brush. The mip's own boxes are not touched here;
// CBrushMip::UpdateBoundingBox merges them.
void CBrushSector::UpdateSector(void)
{
  CSimpleProjection3D_DOUBLE prRelativeToAbsolute;
  bsc_pbmBrushMip->bm_pbrBrush->PrepareRelativeToAbsoluteProjection(prRelativeToAbsolute);
  CalculateBoundingBoxes(prRelativeToAbsolute);
  CalculateVolume();
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    // Unlike the box pass, which initializes only shadow maps without a valid size, this resets
    // all of them, because the polygons' shapes may have changed.
    bsc_abpoPolygons[i].bpo_smShadowMap.InitializeShadowMap();
  }
  FindEntitiesInSector();
}

// Newell's normal follows the winding of the polygon's boundary: counter-clockwise around it.
void CBrushSector::MakePlanesFromVertices(void)
{
  // Clearing the planes invalidates every polygon's plane pointer, so each polygon is pointed at a
  // new plane of its own, even where several lie in one plane. Only the precise relative plane and
  // the render plane are filled; the other forms wait for CalculateBoundingBoxes.
  bsc_abplPlanes.Clear();
  bsc_arplRenderPlanes.Clear();
  const INDEX ctPolygons = bsc_abpoPolygons.Count();
  bsc_abplPlanes.New(ctPolygons);
  bsc_arplRenderPlanes.New(ctPolygons);
  for (INDEX j = 0; j < ctPolygons; j++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[j];
    CBrushPlane &bpl = bsc_abplPlanes[j];
    bpo.bpo_pbplPlane = &bpl;
    bpl.bpl_prplRender = &bsc_arplRenderPlanes[j];

    DOUBLE3D vdNormal(0.0, 0.0, 0.0), vdPoint(0.0, 0.0, 0.0);
    for (INDEX i = 0; i < bpo.bpo_abpePolygonEdges.Count(); i++) {
      CBrushVertex *pbvxA, *pbvxB;
      bpo.bpo_abpePolygonEdges[i].GetVertices(pbvxA, pbvxB);
      const DOUBLE3D &a = pbvxA->bvx_vdRelative, &b = pbvxB->bvx_vdRelative;
      // The sum's length is twice the polygon's area. For the square (0,0), (1,0), (1,1), (0,1) in
      // x and y, only the edge from (1,1) to (0,1) adds to the third component: (1 - 0) * (1 + 1)
      // = 2.
      vdNormal(1) += (a(2) - b(2)) * (a(3) + b(3));
      vdNormal(2) += (a(3) - b(3)) * (a(1) + b(1));
      vdNormal(3) += (a(1) - b(1)) * (a(2) + b(2));
      vdPoint = a;
    }
    // A polygon with almost no area has no usable direction, and normalizing it would divide by
    // nearly zero, so it gets an upward normal.
    if (vdNormal.Length() < 1e-8) {
      vdNormal = DOUBLE3D(0.0, 1.0, 0.0);
    }
    vdNormal.Normalize();
    bpl.bpl_pldRelative = DOUBLEplane3D(vdNormal, vdPoint);
    bpl.bpl_prplRender->rpl_plRelative = FLOATplane3D(bpl.bpl_pldRelative);
    bpl.bpl_prplRender->rpl_mvRelative.FromPlane(bpl.bpl_prplRender->rpl_plRelative);
  }
}

void CBrushSector::UpdateVertexChanges(void)
{
  // Planes must be remade first, since UpdateSector projects them into absolute space.
  MakePlanesFromVertices();
  bsc_ulTempFlags |= BSCTF_PRELOADEDBSP;
  UpdateSector();
}

// Brush-like entities go to the heads of both lists, so that code wanting only them can stop
// at the first other entity.
void CBrushSector::FindEntitiesInSector(void)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  CEntity *penBrush = GetEntity();
  if (penBrush == NULL || !(penBrush->en_ulFlags & ENF_ZONING)) {
    return;
  }
  // Emptied before the search, so that an entity found again is not paired with the sector twice.
  bsc_rsEntities.Clear();
  const FLOATobbox3D boxSector(bsc_boxBoundingBox);
  CDynamicContainer<CEntity> &cen = penBrush->en_pwoWorld->wo_cenEntities;
  for (INDEX i = 0; i < cen.Count(); i++) {
    CEntity &en = cen[i];
    const FLOAT fRadius = en.en_fSpatialClassificationRadius;
    // A negative radius keeps an entity out of every sector's list.
    if (fRadius < 0.0f) {
      continue;
    }
    const FLOAT3D &vCenter = en.en_plPlacement.pl_vPosition;
    BOOL bOutside = FALSE;
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      // The cheapest test goes first, and touching counts as inside. With a sector maximum of 10
      // and a centre at 12, radius 2 reaches 10 and stays in; radius 1.5 reaches 10.5 and is out.
      bOutside |= vCenter(iAxis) + fRadius < bsc_boxBoundingBox.Min()(iAxis) ||
                  vCenter(iAxis) - fRadius > bsc_boxBoundingBox.Max()(iAxis);
    }
    // The tree is asked only about entities that passed the axis test. A result of -1 means wholly
    // outside; an entity that straddles the boundary is kept and goes on to the box tests.
    if (bOutside || bsc_pbspBSPTree->TestSphere(DOUBLE3D(vCenter), fRadius) == -1.0f) {
      continue;
    }
    const FLOATobbox3D boxEntity(en.en_boxSpatialClassification, vCenter, en.en_mRotation);
    if (!boxSector.HasContactWith(boxEntity)) {
      continue;
    }
    // The tree is made of doubles, so the entity's box is built again in double for it.
    const DOUBLEobbox3D boxdEntity(DOUBLEaabbox3D(en.en_boxSpatialClassification), DOUBLE3D(vCenter),
                                   DOUBLEmatrix3D(en.en_mRotation));
    if (bsc_pbspBSPTree->TestBox(boxdEntity) == -1.0f) {
      continue;
    }
    const CEntity::RenderType rt = en.en_RenderType;
    if (rt == CEntity::RT_BRUSH || rt == CEntity::RT_FIELDBRUSH || rt == CEntity::RT_TERRAIN) {
      AddRelationPairHeadHead(bsc_rsEntities, en.en_rdSectors);
    } else {
      AddRelationPairTailTail(bsc_rsEntities, en.en_rdSectors);
    }
  }
}

void CBrushSector::Triangulate(void)
{
  // Polygons that already have triangle vertices return at once; to triangulate one anew, its
  // triangle vertices must be cleared first.
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    bsc_abpoPolygons[i].Triangulate();
  }
}

// Reads the vertices' float absolute positions, which must be current. A polygon without edges
// keeps the default box.
void CBrushPolygon::CalculateBoundingBox(void)
{
  if (!_bDontDiscardLinks && !(bpo_pbscSector->bsc_ulTempFlags & BSCTF_PRELOADEDLINKS)) {
    bpo_rsOtherSideSectors.Clear();
  }
  bpo_boxBoundingBox = FLOATaabbox3D();
  for (INDEX i = 0; i < bpo_abpePolygonEdges.Count(); i++) {
    CBrushEdge &bed = *bpo_abpePolygonEdges[i].bpe_pbedEdge;
    bpo_boxBoundingBox |= bed.bed_pbvxVertex0->bvx_vAbsolute;
    bpo_boxBoundingBox |= bed.bed_pbvxVertex1->bvx_vAbsolute;
  }
}

// One BSP polygon from a plane and a position per vertex, in the polygon's direction. The
// plane tag is the plane's index in the sector; edges are tagged by their brush edges.
template<class Type, class VertexPosition>
static void MakeBSPPolygon(CBrushPolygon &bpo, BSPPolygon<Type, 3> &bspo, const Plane<Type, 3> &pl,
                           VertexPosition vertexPosition)
{
  bspo.Clear();
  (Plane<Type, 3> &)bspo = pl;
  // The polygon's plane must lie in its own sector's plane array, or the index means nothing.
  bspo.bspp_ulPlaneTag = (size_t)bpo.bpo_pbscSector->bsc_abplPlanes.Index(bpo.bpo_pbplPlane);
  for (INDEX i = 0; i < bpo.bpo_abpePolygonEdges.Count(); i++) {
    CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[i];
    CBrushVertex *pbvx0, *pbvx1;
    bpe.GetVertices(pbvx0, pbvx1);
    // The brush edge's address serves as the tag, so two polygons that share an edge produce the
    // same tag for it.
    bspo.AddEdge(vertexPosition(*pbvx0), vertexPosition(*pbvx1), (size_t)bpe.bpe_pbedEdge);
  }
}

void CBrushPolygon::CreateBSPPolygon(BSPPolygon<DOUBLE, 3> &bspo)
{
  MakeBSPPolygon(*this, bspo, *bpo_pbplPlane->bpl_ppldPreciseAbsolute,
                 [](CBrushVertex &bvx) { return *bvx.bvx_pvdPreciseAbsolute; });
}

void CBrushPolygon::CreateBSPPolygon(BSPPolygon<FLOAT, 3> &bspo)
{
  MakeBSPPolygon(*this, bspo, FLOATplane3D(*bpo_pbplPlane->bpl_ppldPreciseAbsolute),
                 [](CBrushVertex &bvx) { return FLOAT3D(*bvx.bvx_pvdPreciseAbsolute); });
}

// Portal linking tests sectors against the polygon moved a little behind itself, into the
// sector on its other side, so that portals touching a neighbour's volume meet it. The plane
// and the edges move together, or the edges would not lie in the plane.
template<class Type>
static void MakeNonPreciseBSPPolygon(CBrushPolygon &bpo, BSPPolygon<Type, 3> &bspo)
{
  const FLOATplane3D &plAbs = bpo.bpo_pbplPlane->bpl_plAbsolute;
  const Vector<Type, 3> vNormal(plAbs.Normal());
  const Vector<Type, 3> vOffset = vNormal * Type(-_dNonPreciseOffset);
  // Moving a plane against its unit normal lowers its distance by the same amount: normal (0, 1,
  // 0) at distance 2 becomes 1.99, and the vertices drop by 0.01 in y.
  const Plane<Type, 3> pl(vNormal, Type(plAbs.pl_distance) - Type(_dNonPreciseOffset));
  MakeBSPPolygon(bpo, bspo, pl, [&](CBrushVertex &bvx) { return Vector<Type, 3>(bvx.bvx_vAbsolute) + vOffset; });
}

void CBrushPolygon::CreateBSPPolygonNonPrecise(BSPPolygon<DOUBLE, 3> &bspo)
{
  MakeNonPreciseBSPPolygon(*this, bspo);
}

void CBrushPolygon::CreateBSPPolygonNonPrecise(BSPPolygon<FLOAT, 3> &bspo)
{
  MakeNonPreciseBSPPolygon(*this, bspo);
}

DOUBLE CBrushPolygon::CalculateArea(void)
{
  DOUBLE3D vdSum(0.0, 0.0, 0.0);
  for (INDEX i = 0; i < bpo_abpePolygonEdges.Count(); i++) {
    CBrushVertex *pbvx0, *pbvx1;
    bpo_abpePolygonEdges[i].GetVertices(pbvx0, pbvx1);
    // Here * is the cross product and % below is the dot product. For a unit square starting at
    // the origin the products sum to length 2, and half of that is the area 1. The result is
    // negative if the boundary winds against the plane's normal.
    vdSum += pbvx0->bvx_vdRelative * pbvx1->bvx_vdRelative;
  }
  return 0.5 * (bpo_pbplPlane->bpl_pldRelative.Normal() % vdSum);
}

void CBrushVertex::SetAbsolutePosition(const DOUBLE3D &vAbsolute)
{
  CEntity *pen = bvx_pbscSector->GetEntity();
  if (pen == NULL) {
    // Without an entity there is no placement to convert through, so the vertex stays unchanged.
    return;
  }
  DOUBLEmatrix3D mInverse(pen->en_mRotation);
  // A rotation matrix's inverse is its transpose. With an unrotated entity at (10, 0, 0), the
  // absolute point (12, 0, 0) becomes (2, 0, 0) relative.
  mInverse.Transpose();
  bvx_vdRelative = mInverse * (vAbsolute - DOUBLE3D(pen->en_plPlacement.pl_vPosition));
  bvx_vAbsolute = FLOAT3D(vAbsolute);
  bvx_vRelative = FLOAT3D(bvx_vdRelative);
  // Only this vertex's own positions change; planes and boxes keep their old values until the
  // sector is updated.
  if (bvx_pvRender != NULL) {
    *bvx_pvRender = bvx_vRelative;
  }
}
