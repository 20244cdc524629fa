// The CSG operations: the twelve action tables and the two passes that apply them.

#include <Engine/Math/ObjectCSG.h>

// wall in, wall out, wall face-in, wall face-out, portal in, portal out, portal face-in, portal face-out
#define T(a, b, c, d, e, f, g, h) \
  {{CSGAction(a), CSGAction(b), CSGAction(c), CSGAction(d), CSGAction(e), CSGAction(f), CSGAction(g), CSGAction(h)}}
// A's pass alone settles coincident walls: A's wall on B's boundary stays a wall when it faces in
// (0) and becomes a portal pair when it faces out (4), while B's copy is dropped (7) in both
// slots. Keeping both copies would leave two polygons in one place.
const CSGOperationTable csgotAddRoomsA           = T(4, 0, 0, 4, 2, 2, 2, 2);
const CSGOperationTable csgotAddRoomsB           = T(7, 0, 7, 7, 7, 2, 7, 7);
const CSGOperationTable csgotAddMaterialA        = T(0, 7, 7, 7, 2, 7, 7, 7);
// B's kept walls go to A's result sectors (5), so B's result sectors get no polygons. A wall
// facing out of one A sector is passed on (8) because it may face into the next, where slot 2
// keeps it; if none takes it, the outside slot drops it.
const CSGOperationTable csgotAddMaterialB        = T(5, 7, 5, 8, 7, 7, 7, 7);
// This pair differs from the one above only in slot 2: a coincident wall facing in is kept from A
// (0), not from B (5). Both tables must change together, or that wall is doubled or lost.
const CSGOperationTable csgotAddMaterialReverseA = T(0, 7, 0, 7, 2, 7, 7, 7);
const CSGOperationTable csgotAddMaterialReverseB = T(5, 7, 7, 8, 7, 7, 7, 7);
// A's pieces inside B or facing into it move to B's result sector (5, 6). B's own walls supply
// only the portal pairs that close the cut.
const CSGOperationTable csgotSplitSectorsA       = T(5, 0, 5, 0, 6, 2, 6, 2);
const CSGOperationTable csgotSplitSectorsB       = T(4, 7, 7, 7, 7, 7, 7, 7);
const CSGOperationTable csgotJoinSectorsA        = T(7, 0, 0, 7, 7, 2, 2, 7);
const CSGOperationTable csgotJoinSectorsB        = T(7, 5, 7, 7, 7, 6, 7, 7);
const CSGOperationTable csgotSplitPolygonsA      = T(1, 0, 1, 0, 3, 2, 3, 2);
const CSGOperationTable csgotSplitPolygonsB      = T(7, 7, 7, 7, 7, 7, 7, 7);
#undef T

// The order must match the first four parameters of T, since these values index one half of a
// table.
enum CSGClass : INDEX {
  CSGC_INSIDE = 0,
  CSGC_OUTSIDE = 1,
  CSGC_FACINGIN = 2,
  CSGC_FACINGOUT = 3,
};

// An empty piece of a polygon: its plane (negated when reversed), a copy of its material and
// every carried attribute, no edges yet.
static CObjectPolygon *CreatePieceOfPolygon(CObjectSector &osc, CObjectPolygon &opo, BOOL bReverse)
{
  // Callers keep the returned pointer while later pieces are added to the same arrays, so growing
  // an array must not move its existing members.
  CObjectPolygon *popo = osc.osc_aopoPolygons.New(1);
  CObjectPlane *popl = osc.osc_aoplPlanes.New(1);
  CObjectMaterial *pomt = osc.osc_aomtMaterials.New(1);
  *popl = bReverse ? -(DOUBLEplane3D &)*opo.opo_poplPlane : (DOUBLEplane3D &)*opo.opo_poplPlane;
  // A polygon without a material still gives its piece a material object, left as constructed.
  if (opo.opo_pomtMaterial != NULL) {
    for (INDEX i = 0; i < 3; i++) {
      pomt->omt_astrTextures[i] = opo.opo_pomtMaterial->omt_astrTextures[i];
    }
    pomt->omt_colColor = opo.opo_pomtMaterial->omt_colColor;
  }
  memcpy(popo->opo_bppProperties, opo.opo_bppProperties, sizeof(opo.opo_bppProperties));
  memcpy(popo->opo_aubTextureParams, opo.opo_aubTextureParams, sizeof(opo.opo_aubTextureParams));
  popo->opo_colShadow = opo.opo_colShadow;
  for (INDEX i = 0; i < 3; i++) {
    popo->opo_amdMappings[i] = opo.opo_amdMappings[i];
  }
  popo->opo_mdShadow = opo.opo_mdShadow;
  // The portal bit is copied too; the caller then sets or clears it to suit the action.
  popo->opo_ulFlags = opo.opo_ulFlags;
  popo->opo_colColor = opo.opo_colColor;
  popo->opo_poplPlane = popl;
  popo->opo_pomtMaterial = pomt;
  return popo;
}

// One edge of a piece, with vertices of its own: the optimisation merges them.
static void AddEdgeToPiece(CObjectSector &osc, CObjectPolygon &opo, const DOUBLE3D &v0, const DOUBLE3D &v1)
{
  // No vertex is shared even within one piece: a triangle yields 6 vertices and 3 edges.
  CObjectVertex *aovx = osc.osc_aovxVertices.New(2);
  aovx[0].ovx_vPosition = v0;
  aovx[1].ovx_vPosition = v1;
  aovx[0].ovx_povxRemap = aovx[1].ovx_povxRemap = NULL;
  CObjectEdge *poed = osc.osc_aoedEdges.New(1);
  *poed = CObjectEdge(&aovx[0], &aovx[1]);
  *opo.opo_aopePolygonEdges.New(1) = CObjectPolygonEdge(poed);
}

CObjectCSG::CObjectCSG(BOOL bSplitPolygons, BOOL bSkipSecondPass)
  : oc_poscOwn(NULL), oc_poscOther(NULL), oc_popoCurrent(NULL), oc_popoOwnWall1(NULL), oc_popoOwnWall2(NULL),
    oc_popoOwnPortal1(NULL), oc_popoOwnPortal2(NULL), oc_popoPairOwn(NULL), oc_popoOtherWall(NULL),
    oc_popoPairOther(NULL), oc_popoOtherPortal(NULL), oc_bSplitPolygons(bSplitPolygons),
    oc_bSkipSecondPass(bSkipSecondPass)
{
}

void CObjectCSG::PolygonEdgesToBSPEdges(CDynamicArray<CObjectPolygonEdge> &aope, CDynamicArray<BSPEdge<DOUBLE, 3>> &abed)
{
  if (aope.Count() == 0) {
    return;
  }
  BSPEdge<DOUBLE, 3> *abedNew = abed.New(aope.Count());
  for (INDEX i = 0; i < aope.Count(); i++) {
    CObjectPolygonEdge &ope = aope[i];
    abedNew[i] = BSPEdge<DOUBLE, 3>(ope.Start()->ovx_vPosition, ope.End()->ovx_vPosition, (size_t)ope.ope_poedEdge);
  }
}

// Picks the cache and target sector for the action, creates the piece on first use and appends the
// edges. An empty set returns early, so no polygon without edges is created.
void CObjectCSG::AddEdgeArrayAccordingToAction(CDynamicArray<BSPEdge<DOUBLE, 3>> &abed, CSGAction csga)
{
  if (abed.Count() == 0 || csga == CSGA_DROP) {
    return;
  }
  if (csga == CSGA_PASSON) {
    oc_abedPassOn.MoveArray(abed);
    return;
  }
  CObjectPolygon **ppopoCache;
  CObjectSector *posc = oc_poscOwn;
  switch (csga) {
    case CSGA_OWNWALL1:    ppopoCache = &oc_popoOwnWall1; break;
    case CSGA_OWNWALL2:    ppopoCache = &oc_popoOwnWall2; break;
    case CSGA_OWNPORTAL1:  ppopoCache = &oc_popoOwnPortal1; break;
    case CSGA_OWNPORTAL2:  ppopoCache = &oc_popoOwnPortal2; break;
    case CSGA_PORTALPAIR:  ppopoCache = &oc_popoPairOwn; break;
    case CSGA_OTHERWALL:   ppopoCache = &oc_popoOtherWall; posc = oc_poscOther; break;
    case CSGA_OTHERPORTAL: ppopoCache = &oc_popoOtherPortal; posc = oc_poscOther; break;
    default: ASSERT(FALSE); return;
  }
  const BOOL bPortal = csga == CSGA_OWNPORTAL1 || csga == CSGA_OWNPORTAL2 || csga == CSGA_PORTALPAIR ||
                       csga == CSGA_OTHERPORTAL;
  // Later calls with the same action extend the cached piece, so parts of one wall lying inside
  // two cutting sectors end up in one polygon.
  if (*ppopoCache == NULL) {
    *ppopoCache = CreatePieceOfPolygon(*posc, *oc_popoCurrent, FALSE);
    (*ppopoCache)->opo_ulFlags = bPortal ? (*ppopoCache)->opo_ulFlags | OPOF_PORTAL
                                         : (*ppopoCache)->opo_ulFlags & ~OPOF_PORTAL;
    // Both halves are created together, so one cache pointer being set implies the other is.
    if (csga == CSGA_PORTALPAIR) {
      oc_popoPairOther = CreatePieceOfPolygon(*oc_poscOther, *oc_popoCurrent, TRUE);
      oc_popoPairOther->opo_ulFlags |= OPOF_PORTAL;
    }
  }
  for (INDEX i = 0; i < abed.Count(); i++) {
    const BSPEdge<DOUBLE, 3> &bed = abed[i];
    AddEdgeToPiece(*posc, **ppopoCache, bed.bspe_vVertex0, bed.bspe_vVertex1);
    if (csga == CSGA_PORTALPAIR) {
      // The ends are swapped so that the edges run the opposite way, matching the negated plane.
      AddEdgeToPiece(*oc_poscOther, *oc_popoPairOther, bed.bspe_vVertex1, bed.bspe_vVertex0);
    }
  }
}

static void CopyCarriedWords(CObjectSector &oscDst, const CObjectSector &oscSrc)
{
  oscDst.osc_ulEditorValue = oscSrc.osc_ulEditorValue;
  oscDst.osc_colAmbient = oscSrc.osc_colAmbient;
  oscDst.osc_ulFlags = oscSrc.osc_ulFlags;
  oscDst.osc_ulFlags2 = oscSrc.osc_ulFlags2;
  oscDst.osc_ulFlags3 = oscSrc.osc_ulFlags3;
  oscDst.osc_strName = oscSrc.osc_strName;
}

// Cuts each own polygon by the other sectors in turn. abed holds what is still outside all sectors
// tried so far, and only that remainder reaches the next one.
void CObjectCSG::DoCSGSplitting(CObject3D &obResult, CObject3D &obOwn, INDEX iOwnStart, const CSGOperationTable &ot,
                                CObject3D &obOther, INDEX iOtherStart)
{
  for (INDEX iOwn = 0; iOwn < obOwn.ob_aoscSectors.Count(); iOwn++) {
    CObjectSector &oscOwn = obOwn.ob_aoscSectors[iOwn];
    oc_poscOwn = &obResult.ob_aoscSectors[oscOwn.osc_iIndex + iOwnStart];
    CopyCarriedWords(*oc_poscOwn, oscOwn);
    for (INDEX iPolygon = 0; iPolygon < oscOwn.osc_aopoPolygons.Count(); iPolygon++) {
      CObjectPolygon &opo = oscOwn.osc_aopoPolygons[iPolygon];
      oc_popoCurrent = &opo;
      const CSGAction *acsga = &ot.ot_acsga[(opo.opo_ulFlags & OPOF_PORTAL) ? 4 : 0];
      CDynamicArray<BSPEdge<DOUBLE, 3>> abed;
      PolygonEdgesToBSPEdges(opo.opo_aopePolygonEdges, abed);
      // These caches last for the whole polygon, across all cutting sectors.
      oc_popoOwnWall1 = oc_popoOwnWall2 = oc_popoOwnPortal1 = oc_popoOwnPortal2 = NULL;
      // A keep-whole polygon bypasses the table and goes uncut to its own sector.
      if (oc_bSplitPolygons && (opo.opo_ulFlags & OPOF_KEEPWHOLE)) {
        AddEdgeArrayAccordingToAction(abed, (opo.opo_ulFlags & OPOF_PORTAL) ? CSGA_OWNPORTAL1 : CSGA_OWNWALL1);
        continue;
      }
      for (INDEX iOther = 0; iOther < obOther.ob_aoscSectors.Count(); iOther++) {
        CObjectSector &oscOther = obOther.ob_aoscSectors[iOther];
        // a sector without polygons has no volume: pieces pass it as outside
        if (oscOther.osc_bspTree.bt_pbnRoot == NULL) {
          continue;
        }
        oc_abedPassOn.Clear();
        oc_poscOther = &obResult.ob_aoscSectors[oscOther.osc_iIndex + iOtherStart];
        CopyCarriedWords(*oc_poscOther, oscOther);
        // These pieces live in the cutting sector's result, so the caches restart here; a stale
        // one would collect edges meant for another sector.
        oc_popoPairOwn = oc_popoOtherWall = oc_popoPairOther = oc_popoOtherPortal = NULL;
        BSPPolygon<DOUBLE, 3> bspo(*opo.opo_poplPlane, abed, (size_t)opo.opo_poplPlane);
        BSPCutter<DOUBLE, 3> bc(bspo, *oscOther.osc_bspTree.bt_pbnRoot);
        BSPEdge<DOUBLE, 3>::OptimizeBSPEdges(bc.bc_aedInside);
        BSPEdge<DOUBLE, 3>::OptimizeBSPEdges(bc.bc_aedOutside);
        BSPEdge<DOUBLE, 3>::OptimizeBSPEdges(bc.bc_aedBorderFacingIn);
        BSPEdge<DOUBLE, 3>::OptimizeBSPEdges(bc.bc_aedBorderFacingOut);
        AddEdgeArrayAccordingToAction(bc.bc_aedInside, acsga[CSGC_INSIDE]);
        AddEdgeArrayAccordingToAction(bc.bc_aedBorderFacingIn, acsga[CSGC_FACINGIN]);
        AddEdgeArrayAccordingToAction(bc.bc_aedBorderFacingOut, acsga[CSGC_FACINGOUT]);
        // Outside and passed-on edges become the input of the next round. When adding rooms, the
        // part of an A wall inside B's first room turns into a portal pair at once, and the rest
        // is tried against the second.
        abed.Clear();
        abed.MoveArray(bc.bc_aedOutside);
        abed.MoveArray(oc_abedPassOn);
      }
      // Only now is the remainder known to be outside every sector. For actions 5 and 6,
      // oc_poscOther is still the last sector that cut, so joining puts B's outside pieces there.
      AddEdgeArrayAccordingToAction(abed, acsga[CSGC_OUTSIDE]);
    }
  }
}

void CObjectCSG::DoCSGOperation(CObject3D &obResult, CObject3D &obA, CObject3D &obB, const CSGOperationTable &otA,
                                const CSGOperationTable &otB)
{
  // The result is emptied first, so it must be a different object from A and B.
  obResult.Clear();
  obA.CreateSectorIndices();
  obA.CreateSectorBSPs();
  obB.CreateSectorIndices();
  obB.CreateSectorBSPs();
  const INDEX ctA = obA.ob_aoscSectors.Count(), ctB = obB.ob_aoscSectors.Count();
  // All sectors are made at once because the passes index them directly. With 2 sectors in A and 3
  // in B, A's results take places 0-1 and B's 2-4.
  obResult.ob_aoscSectors.New(ctA + ctB);
  DoCSGSplitting(obResult, obA, 0, otA, obB, ctA);
  if (!oc_bSkipSecondPass) {
    DoCSGSplitting(obResult, obB, ctA, otB, obA, 0);
  }
}

void CObject3D::CSGAddRooms(CObject3D &obA, CObject3D &obB)
{
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotAddRoomsA, csgotAddRoomsB);
}

void CObject3D::CSGAddMaterial(CObject3D &obA, CObject3D &obB)
{
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotAddMaterialA, csgotAddMaterialB);
}

void CObject3D::CSGAddMaterialReverse(CObject3D &obA, CObject3D &obB)
{
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotAddMaterialReverseA, csgotAddMaterialReverseB);
}

void CObject3D::CSGRemoveMaterial(CObject3D &obA, CObject3D &obB)
{
  // B must be inverted before its trees are built, and it stays inverted afterwards. The room
  // tables are swapped, so coincident walls come from B.
  obB.Inverse();
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotAddRoomsB, csgotAddRoomsA);
}

void CObject3D::CSGSplitSectors(CObject3D &obA, CObject3D &obB)
{
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotSplitSectorsA, csgotSplitSectorsB);
}

void CObject3D::CSGJoinSectors(CObject3D &obA, CObject3D &obB)
{
  CObjectCSG().DoCSGOperation(*this, obA, obB, csgotJoinSectorsA, csgotJoinSectorsB);
}

void CObject3D::CSGSplitPolygons(CObject3D &obA, CObject3D &obB)
{
  // The second flag skips B's pass, so B only cuts and its result sectors stay without polygons.
  CObjectCSG(TRUE, TRUE).DoCSGOperation(*this, obA, obB, csgotSplitPolygonsA, csgotSplitPolygonsB);
}
