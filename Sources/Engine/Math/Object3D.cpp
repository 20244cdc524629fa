// The CSG object model: building, copying, transforming and measuring objects and sectors.

#include <Engine/Math/Object3D.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <Engine/Base/Console.h>
#include <Engine/Templates/StaticStackArray.h>

// How far off its plane a polygon's vertex may lie and still count as on it.
static DOUBLE PlanarityTolerance(void)
{
  // An mth_fCSGEpsilon of 1 gives 1/65536, about 0.000015.
  return DOUBLE(mth_fCSGEpsilon) / 65536.0;
}

// The empty box of CSG geometry, wider than the brushes' 3e38 since nothing stores it.
static void EmptyBox(DOUBLEaabbox3D &box)
{
  // The minimum lies above the maximum, so the first point added replaces both. A box that
  // receives no point stays inverted, and callers can recognise it by that.
  box.minvect = DOUBLE3D(1e308, 1e308, 1e308);
  box.maxvect = DOUBLE3D(-1e308, -1e308, -1e308);
}

CObjectMaterial::CObjectMaterial(void)
  : omt_iIndex(0), omt_colColor(0)
{
  omt_astrTextures[0] = CTString("<unnamed>");
}

// A new polygon has neither plane nor material. A NULL material is allowed and survives copying,
// but the plane must be set before the polygon is copied, checked for planarity, projected or put
// in a BSP tree, since all of these follow the pointer.
CObjectPolygon::CObjectPolygon(void)
  : opo_colShadow(0), opo_poplPlane(NULL), opo_pomtMaterial(NULL), opo_ulFlags(0)
{
  memset(opo_bppProperties, 0, sizeof(opo_bppProperties));
  memset(opo_aubTextureParams, 0, sizeof(opo_aubTextureParams));
}

CObjectSector::CObjectSector(void)
  : osc_iIndex(0), osc_ulEditorValue(0), osc_colAmbient(0), osc_ulFlags(0), osc_ulFlags2(0), osc_ulFlags3(0),
    osc_strName("")
{
}

CObjectSector::~CObjectSector(void)
{
  // Clear() leaves the BSP tree alone, so the tree is destroyed here separately.
  osc_bspTree.Destroy();
  Clear();
}

void CObjectSector::Clear(void)
{
  // Whatever holds pointers goes before what it points to: polygons refer to edges, materials and
  // planes, and edges refer to vertices. The colour, flags and name of the sector are kept.
  osc_aopoPolygons.Clear();
  osc_aoedEdges.Clear();
  osc_aomtMaterials.Clear();
  osc_aoplPlanes.Clear();
  osc_aovxVertices.Clear();
}

// Makes each member's index equal its position in its array. The numbers hold only until something
// is added or deleted, so code that turns pointers into positions has to call this first, as
// operator= does.
void CObjectSector::CreateIndices(void)
{
  for (INDEX i = 0; i < osc_aovxVertices.Count(); i++) {
    osc_aovxVertices[i].ovx_iIndex = i;
  }
  for (INDEX i = 0; i < osc_aoplPlanes.Count(); i++) {
    osc_aoplPlanes[i].opl_iIndex = i;
  }
  for (INDEX i = 0; i < osc_aomtMaterials.Count(); i++) {
    osc_aomtMaterials[i].omt_iIndex = i;
  }
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    osc_aoedEdges[i].oed_iIndex = i;
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    osc_aopoPolygons[i].opo_iIndex = i;
  }
}

// Copies every member of one dynamic array into a new block of another, in order.
template<class Type>
static void CopyMembers(CDynamicArray<Type> &daDst, CDynamicArray<Type> &daSrc)
{
  daDst.New(daSrc.Count());
  for (INDEX i = 0; i < daSrc.Count(); i++) {
    daDst[i] = daSrc[i];
  }
}

// Makes a deep copy whose pointers stay within this sector. The source is not const because its
// members are renumbered on the way. The sector index and the BSP tree are not part of the copy;
// CreateBSP() builds a tree from the copied polygons.
CObjectSector &CObjectSector::operator=(CObjectSector &oscOther)
{
  // Without this test Clear() would empty the source as well.
  if (&oscOther == this) {
    return *this;
  }
  Clear();
  osc_ulEditorValue = oscOther.osc_ulEditorValue;
  osc_colAmbient = oscOther.osc_colAmbient;
  osc_ulFlags = oscOther.osc_ulFlags;
  osc_ulFlags2 = oscOther.osc_ulFlags2;
  osc_ulFlags3 = oscOther.osc_ulFlags3;
  osc_strName = oscOther.osc_strName;
  // Must come before the copying: the pointer fix-up below reads these indices through pointers
  // that still lead into the other sector, and uses them as positions here. That works because
  // every array is copied in order.
  oscOther.CreateIndices();
  CopyMembers(osc_aovxVertices, oscOther.osc_aovxVertices);
  CopyMembers(osc_aoplPlanes, oscOther.osc_aoplPlanes);
  CopyMembers(osc_aoedEdges, oscOther.osc_aoedEdges);
  osc_aomtMaterials = oscOther.osc_aomtMaterials;
  osc_aopoPolygons = oscOther.osc_aopoPolygons;
  // the copies still point into the other sector: re-point them by the other's indices
  for (INDEX i = 0; i < osc_aoedEdges.Count(); i++) {
    CObjectEdge &oed = osc_aoedEdges[i];
    oed.oed_povxVertex0 = &osc_aovxVertices[oed.oed_povxVertex0->ovx_iIndex];
    oed.oed_povxVertex1 = &osc_aovxVertices[oed.oed_povxVertex1->ovx_iIndex];
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    opo.opo_poplPlane = &osc_aoplPlanes[opo.opo_poplPlane->opl_iIndex];
    // Only the material may be missing; planes, edges and vertices are followed without a test.
    // Each material must belong to the other sector's own array, or its index would pick an
    // unrelated one here.
    if (opo.opo_pomtMaterial != NULL) {
      opo.opo_pomtMaterial = &osc_aomtMaterials[opo.opo_pomtMaterial->omt_iIndex];
    }
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      ope.ope_poedEdge = &osc_aoedEdges[ope.ope_poedEdge->oed_iIndex];
    }
  }
  return *this;
}

// Σ e_i × e_(i+1) over consecutive polygon edges, each from its start to its end; negated for a
// reversed polygon. The distance goes through the start of the first edge.
static void SetPlaneFromEdges(CObjectSector &osc, CObjectPolygon &opo, BOOL bReverse)
{
  // The polygon needs at least one edge, as the first one supplies the point for the distance. For
  // a counterclockwise unit square in the xy plane each corner adds (0, 0, 1), and the sum (0, 0,
  // 4) normalizes to +z.
  const INDEX ct = opo.opo_aopePolygonEdges.Count();
  DOUBLE3D vNormal(0.0, 0.0, 0.0);
  for (INDEX i = 0; i < ct; i++) {
    const CObjectPolygonEdge &ope0 = opo.opo_aopePolygonEdges[i];
    const CObjectPolygonEdge &ope1 = opo.opo_aopePolygonEdges[(i + 1) % ct];
    const DOUBLE3D e0 = ope0.End()->ovx_vPosition - ope0.Start()->ovx_vPosition;
    const DOUBLE3D e1 = ope1.End()->ovx_vPosition - ope1.Start()->ovx_vPosition;
    vNormal += e0 * e1;
  }
  vNormal.SafeNormalize();
  // Running all edges backwards flips both factors of each cross product and leaves the sum
  // unchanged, so the direction of the edges alone cannot turn the normal; it has to be negated
  // explicitly.
  if (bReverse) {
    vNormal = -vNormal;
  }
  CObjectPlane *popl = osc.osc_aoplPlanes.New(1);
  *popl = DOUBLEplane3D(vNormal, vNormal % opo.opo_aopePolygonEdges[0].Start()->ovx_vPosition);
  opo.opo_poplPlane = popl;
}

// Adds a polygon with ctVertices empty edge slots, which the caller fills before
// SetPlaneFromEdges() reads them. The material is kept by address, so it should be one of the
// sector's own for operator= to re-point it correctly.
static CObjectPolygon *NewPolygon(CObjectSector &osc, INDEX ctVertices, CObjectMaterial &omt, ULONG ulFlags)
{
  CObjectPolygon *popo = osc.osc_aopoPolygons.New(1);
  popo->opo_aopePolygonEdges.New(ctVertices);
  popo->opo_pomtMaterial = &omt;
  popo->opo_colColor = omt.omt_colColor;
  popo->opo_ulFlags = ulFlags;
  return popo;
}

// Builds on vertices already in the sector: piVertices holds 0-based positions in
// osc_aovxVertices, so polygons naming the same position share that vertex. Edges and the plane
// are created anew for each polygon, even where a neighbour has equal ones.
CObjectPolygon *CObjectSector::CreatePolygon(INDEX ctVertices, const INDEX *piVertices, CObjectMaterial &omt,
                                             ULONG ulFlags, BOOL bReverse)
{
  CObjectPolygon *popo = NewPolygon(*this, ctVertices, omt, ulFlags);
  CObjectEdge *aoed = osc_aoedEdges.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    CObjectVertex *povxA = &osc_aovxVertices[piVertices[i]];
    // The modulo closes the boundary: with 4 vertices the last edge joins vertex 3 to vertex 0.
    CObjectVertex *povxB = &osc_aovxVertices[piVertices[(i + 1) % ctVertices]];
    aoed[i] = bReverse ? CObjectEdge(povxA, povxB) : CObjectEdge(povxB, povxA);
    popo->opo_aopePolygonEdges[i] = CObjectPolygonEdge(&aoed[i]);
  }
  SetPlaneFromEdges(*this, *popo, bReverse);
  return popo;
}

CObjectPolygon *CObjectSector::CreatePolygon(INDEX ctVertices, const DOUBLE3D *pvVertices, CObjectMaterial &omt,
                                             ULONG ulFlags, BOOL bReverse)
{
  // twice the projected areas on the three coordinate planes
  DOUBLE3D vArea(0.0, 0.0, 0.0);
  for (INDEX i = 0; i < ctVertices; i++) {
    const DOUBLE3D &a = pvVertices[i], &b = pvVertices[(i + 1) % ctVertices];
    vArea(1) += (a(3) + b(3)) * (b(2) - a(2)) / 2;
    vArea(2) += (a(3) + b(3)) * (b(1) - a(1)) / 2;
    vArea(3) += (b(1) - a(1)) * (a(2) + b(2)) / 2;
  }
  // The test comes before anything is created, so a polygon without area returns NULL and leaves
  // the sector as it was. Callers have to expect the NULL.
  if (vArea.MaxNorm() < 1e-8) {
    return NULL;
  }
  CObjectPolygon *popo = NewPolygon(*this, ctVertices, omt, ulFlags);
  // Every edge gets two vertices of its own, so each corner is stored twice at the same position:
  // a triangle adds 6 vertices and 3 edges.
  CObjectVertex *aovx = osc_aovxVertices.New(ctVertices * 2);
  CObjectEdge *aoed = osc_aoedEdges.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    CObjectVertex *povxA = &aovx[i * 2], *povxB = &aovx[i * 2 + 1];
    povxA->ovx_vPosition = pvVertices[i];
    povxB->ovx_vPosition = pvVertices[(i + 1) % ctVertices];
    povxA->ovx_povxRemap = povxB->ovx_povxRemap = NULL;
    aoed[i] = bReverse ? CObjectEdge(povxB, povxA) : CObjectEdge(povxA, povxB);
    popo->opo_aopePolygonEdges[i] = CObjectPolygonEdge(&aoed[i]);
  }
  SetPlaneFromEdges(*this, *popo, bReverse);
  return popo;
}

BOOL CObjectSector::ArePolygonsPlanar(void)
{
  const DOUBLE dTolerance = PlanarityTolerance();
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      // In a closed boundary each vertex is the start of some edge, so testing the starts covers
      // them all. A polygon without edges passes.
      if (fabs(opo.opo_poplPlane->PointDistance(opo.opo_aopePolygonEdges[j].Start()->ovx_vPosition)) > dTolerance) {
        return FALSE;
      }
    }
  }
  return TRUE;
}

// Applies the test of ArePolygonsPlanar() but reports every offending vertex instead of stopping
// at the first, and changes nothing.
void CObjectSector::CheckOptimizationAlgorithm(void)
{
  const DOUBLE dTolerance = PlanarityTolerance();
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    const CObjectPlane &opl = *opo.opo_poplPlane;
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      const DOUBLE3D &v = opo.opo_aopePolygonEdges[j].Start()->ovx_vPosition;
      const DOUBLE dDistance = fabs(opl.PointDistance(v));
      if (dDistance > dTolerance) {
        // The distance is printed as a fraction: a vertex 0.001 off its plane shows as 1/1000.
        // Only distances above the tolerance get here, which keeps the divisor from being zero.
        _RPT_do("", "(%f, %f, %f) is 1/%f from plane ", v(1), v(2), v(3), 1.0 / dDistance);
        _RPT_do("", "(%f, %f, %f):%f\n", opl(1), opl(2), opl(3), opl.pl_distance);
      }
    }
  }
}

void CObjectSector::GetBoundingBox(DOUBLEaabbox3D &box)
{
  EmptyBox(box);
  for (INDEX i = 0; i < osc_aovxVertices.Count(); i++) {
    box |= osc_aovxVertices[i].ovx_vPosition;
  }
}

// Polygons sharing one plane object count as one source polygon of the tree.
void CObjectSector::CreateBSP(void)
{
  // The old tree goes first, so a sector without polygons ends up with none.
  osc_bspTree.Destroy();
  if (osc_aopoPolygons.Count() == 0) {
    return;
  }
  CDynamicArray<BSPPolygon<DOUBLE, 3>> abspo;
  BSPPolygon<DOUBLE, 3> *abspoNew = abspo.New(osc_aopoPolygons.Count());
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    BSPPolygon<DOUBLE, 3> &bspo = abspoNew[i];
    (DOUBLEplane3D &)bspo = *opo.opo_poplPlane;
    // The address of the plane object serves as the tag. Two polygons with equal but separate
    // planes, as RecalculatePlanes() leaves them, therefore get different tags.
    bspo.bspp_ulPlaneTag = (size_t)opo.opo_poplPlane;
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      // Start() and End() give the edge in the polygon's own direction, while the tag is the
      // address of the shared edge object.
      bspo.AddEdge(ope.Start()->ovx_vPosition, ope.End()->ovx_vPosition, (size_t)ope.ope_poedEdge);
    }
  }
  osc_bspTree.Create(abspo);
}

void CObjectSector::Inverse(void)
{
  // Planes are negated through the plane array, once each. Going through the polygons would negate
  // a plane shared by two of them twice and so restore it.
  for (INDEX i = 0; i < osc_aoplPlanes.Count(); i++) {
    CObjectPlane &opl = osc_aoplPlanes[i];
    opl = -(DOUBLEplane3D &)opl;
  }
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      // The flag is per polygon, so the edge object stays as it is for any other polygon using it.
      // Planes and directions must turn together to keep each boundary running the same way about
      // its normal.
      opo.opo_aopePolygonEdges[j].ope_bReverse = !opo.opo_aopePolygonEdges[j].ope_bReverse;
    }
  }
}

// Newell's normal of each boundary; a polygon without area has no plane and goes.
void CObjectSector::RecalculatePlanes(void)
{
  CStaticStackArray<CObjectPolygon *> apopoFlat;
  for (INDEX i = 0; i < osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc_aopoPolygons[i];
    DOUBLE3D n(0.0, 0.0, 0.0);
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      const DOUBLE3D &s = opo.opo_aopePolygonEdges[j].Start()->ovx_vPosition;
      const DOUBLE3D &e = opo.opo_aopePolygonEdges[j].End()->ovx_vPosition;
      // The sum is twice the area along the normal: a counterclockwise unit square in the xy plane
      // gives (0, 0, 2). A polygon without edges gives zero and is dropped below, before its first
      // edge would be read.
      n(1) += (s(3) + e(3)) * (s(2) - e(2));
      n(2) += (s(1) + e(1)) * (s(3) - e(3));
      n(3) += (s(1) - e(1)) * (s(2) + e(2));
    }
    if (n.Length() < 1e-8) {
      apopoFlat.Push() = &opo;
      continue;
    }
    n.Normalize();
    // Each polygon gets a plane of its own, so any sharing ends here; the former planes stay in
    // the array. Either vertex of the first edge lies on the boundary, so its direction does not
    // matter for the distance.
    CObjectPlane *popl = osc_aoplPlanes.New(1);
    *popl = DOUBLEplane3D(n, n % opo.opo_aopePolygonEdges[0].ope_poedEdge->oed_povxVertex0->ovx_vPosition);
    opo.opo_poplPlane = popl;
  }
  // Deletion waits until the loop over the polygons is done, since removing one during it would
  // disturb the positions still to be visited.
  for (INDEX i = 0; i < apopoFlat.Count(); i++) {
    apopoFlat[i]->opo_aopePolygonEdges.Clear();
    osc_aopoPolygons.Delete(apopoFlat[i]);
  }
}

// Each sector is copied by its own deep assignment, so the two objects share no geometry. The
// sectors of obOther are renumbered inside in the process, which is why it is not const.
CObject3D &CObject3D::operator=(CObject3D &obOther)
{
  if (&obOther == this) {
    return *this;
  }
  Clear();
  ob_aoscSectors.New(obOther.ob_aoscSectors.Count());
  for (INDEX i = 0; i < obOther.ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i] = obOther.ob_aoscSectors[i];
  }
  return *this;
}

void CObject3D::Clear(void)
{
  ob_aoscSectors.Clear();
}

void CObject3D::CreateSectorIndices(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i].osc_iIndex = i;
  }
}

void CObject3D::CreateSectorBSPs(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i].CreateBSP();
  }
}

BOOL CObject3D::ArePolygonsPlanar(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    if (!ob_aoscSectors[i].ArePolygonsPlanar()) {
      return FALSE;
    }
  }
  return TRUE;
}

// Mappings follow their polygon's plane as it was, so planes are projected last. A mirroring
// projection turns every boundary round, to keep it running the same way about the normal.
void CObject3D::Project(CSimpleProjection3D_DOUBLE &pr)
{
  const FLOAT3D &vStretch = pr.prd_vObjectStretch;
  // An odd number of negative stretches mirrors: (-1, 1, 1) does, while (-1, -1, 1) only amounts
  // to a half turn.
  const BOOL bMirror = ((vStretch(1) < 0) + (vStretch(2) < 0) + (vStretch(3) < 0)) % 2 == 1;
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    CObjectSector &osc = ob_aoscSectors[i];
    for (INDEX j = 0; j < osc.osc_aovxVertices.Count(); j++) {
      DOUBLE3D &v = osc.osc_aovxVertices[j].ovx_vPosition;
      // The input is copied because the result is written over the same vertex; the mappings and
      // planes below are treated likewise.
      const DOUBLE3D vObject = v;
      pr.ProjectCoordinate(vObject, v);
    }
    for (INDEX j = 0; j < osc.osc_aopoPolygons.Count(); j++) {
      CObjectPolygon &opo = osc.osc_aopoPolygons[j];
      const DOUBLEplane3D &pl = *opo.opo_poplPlane;
      for (INDEX k = 0; k < 3; k++) {
        const CMappingDefinition md = opo.opo_amdMappings[k];
        pr.ProjectMapping(md, pl, opo.opo_amdMappings[k]);
      }
      const CMappingDefinition md = opo.opo_mdShadow;
      pr.ProjectMapping(md, pl, opo.opo_mdShadow);
      if (bMirror) {
        for (INDEX k = 0; k < opo.opo_aopePolygonEdges.Count(); k++) {
          opo.opo_aopePolygonEdges[k].ope_bReverse = !opo.opo_aopePolygonEdges[k].ope_bReverse;
        }
      }
    }
    // Goes over the plane array so that a shared plane is projected once. The BSP trees are not
    // touched and describe the old positions until CreateSectorBSPs() is called.
    for (INDEX j = 0; j < osc.osc_aoplPlanes.Count(); j++) {
      CObjectPlane &opl = osc.osc_aoplPlanes[j];
      const DOUBLEplane3D plObject = opl;
      DOUBLEplane3D plView;
      pr.Project(plObject, plView);
      opl = plView;
    }
  }
}

void CObject3D::Optimize(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i].Optimize();
  }
  // Comes last so that sectors left without polygons by the optimizing go too.
  RemoveEmptySectors();
}

void CObject3D::RemoveEmptySectors(void)
{
  CStaticStackArray<CObjectSector *> aposcEmpty;
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    // Only polygons count: a sector with vertices or planes but no polygon is removed. Sector
    // indices are not renewed, so CreateSectorIndices() has to follow where they are needed.
    if (ob_aoscSectors[i].osc_aopoPolygons.Count() == 0) {
      aposcEmpty.Push() = &ob_aoscSectors[i];
    }
  }
  for (INDEX i = 0; i < aposcEmpty.Count(); i++) {
    ob_aoscSectors.Delete(aposcEmpty[i]);
  }
}

void CObject3D::Inverse(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i].Inverse();
  }
}

void CObject3D::RecalculatePlanes(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    ob_aoscSectors[i].RecalculatePlanes();
  }
}

void CObject3D::TurnPortalsToWalls(void)
{
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    CObjectSector &osc = ob_aoscSectors[i];
    for (INDEX j = 0; j < osc.osc_aopoPolygons.Count(); j++) {
      // Clears this one bit and keeps the polygon's other flags.
      osc.osc_aopoPolygons[j].opo_ulFlags &= ~OPOF_PORTAL;
    }
  }
}

// Measures all vertices, including any that no polygon uses. An object without vertices yields the
// inverted box of EmptyBox().
void CObject3D::GetBoundingBox(DOUBLEaabbox3D &box)
{
  EmptyBox(box);
  for (INDEX i = 0; i < ob_aoscSectors.Count(); i++) {
    DOUBLEaabbox3D boxSector;
    ob_aoscSectors[i].GetBoundingBox(boxSector);
    box |= boxSector;
  }
}
