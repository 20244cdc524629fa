// The clip test: the spheres of a wanted collision box against the brush polygons around the
// entity, in absolute space and with strict "closer than the radius" comparisons.

#include <Engine/Physics/ClipTest.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Physics/PolygonCrossing.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>

#include <cmath>

// Tests whether an entity's wanted collision spheres fit at its present placement.
// CanEntityChangeCollisionBox makes a temporary tester, and CanChange fills it: spheres first,
// then their absolute centres, then the box that culls polygons. The walk then starts from the
// entity's sectors and spreads through brushes and movement portals, all sharing one sector list.
// Each remaining polygon goes through face, edge and vertex tests, and the first touch decides the
// answer and the obstacle.
CClipTest::~CClipTest(void)
{
  ClearActiveSectors(ct_lhActiveSectors);
  ct_ciNew.ci_amsSpheres.Clear();
}

BOOL CanEntityChangeCollisionBox(CEntity *pen, INDEX iNewCollisionBox, CEntity **ppenObstacle)
{
  // The walk starts from the sectors the entity is in, so these must be found before the test.
  if (pen->en_rdSectors.IsEmpty()) {
    pen->FindSectorsAroundEntity();
  }
  CClipTest ct;
  const BOOL bFits = ct.CanChange(pen, iNewCollisionBox);
  *ppenObstacle = ct.ct_penObstacle;
  return bFits;
}

void CClipTest::ProjectSpheresToPlacement(CCollisionInfo &ci, const FLOAT3D &vPosition, const FLOATmatrix3D &mRotation)
{
  for (INDEX iSphere = 0; iSphere < ci.ci_amsSpheres.Count(); iSphere++) {
    CMovingSphere &ms = ci.ci_amsSpheres[iSphere];
    // Rotation comes before translation: with no rotation, centre (0,1,0) at position (10,0,5)
    // becomes (10,1,5). ms_vCenter stays unchanged.
    ms.ms_vRelativeCenter0 = mRotation * ms.ms_vCenter + vPosition;
  }
}

BOOL CClipTest::PointTouchesSphere(const FLOAT3D &vPoint, const FLOAT3D &vCenter, FLOAT fRadius)
{
  return (vPoint - vCenter).Length() < fRadius;
}

BOOL CClipTest::PointTouchesCylinder(const FLOAT3D &vPoint, const FLOAT3D &vAxis0, const FLOAT3D &vAxis1, FLOAT fRadius)
{
  FLOAT3D vAxis = vAxis1 - vAxis0;
  const FLOAT fLength = vAxis.Length();
  vAxis /= fLength;
  // The axis now has unit length, so this is a distance along it. For an axis from (0,0,0) to
  // (4,0,0), point (3,2,0) gives 3 and lies 2 away from the axis.
  const FLOAT fAlong = (vPoint - vAxis0) % vAxis;
  if (fAlong < 0.0f || fAlong > fLength) {
    return FALSE;
  }
  return (vPoint - (vAxis0 + vAxis * fAlong)).Length() < fRadius;
}

BOOL CClipTest::SphereTouchesBrushPolygon(const CMovingSphere &ms, CBrushPolygon *pbpo)
{
  const FLOAT3D &vCenter = ms.ms_vRelativeCenter0;
  const FLOAT fRadius = ms.ms_fRadius;
  const FLOATplane3D &pl = pbpo->bpo_pbplPlane->bpl_plAbsolute;
  const FLOAT fHeight = pl.PointDistance(vCenter);
  if (fHeight > fRadius || fHeight < -fRadius) {
    return FALSE;
  }
  // Drops the centre onto the plane; if that point is inside the polygon, the height test above
  // already proves contact.
  const FLOAT3D vOnPlane = vCenter - pl.Normal() * fHeight;
  if (IsInsideBrushPolygon(*pbpo, vOnPlane, pl.Normal(), TRUE)) {
    return TRUE;
  }
  CStaticArray<CBrushPolygonEdge> &abpe = pbpo->bpo_abpePolygonEdges;
  for (INDEX iEdge = 0; iEdge < abpe.Count(); iEdge++) {
    CBrushVertex *pbvx0, *pbvx1;
    abpe[iEdge].GetVertices(pbvx0, pbvx1);
    const FLOAT3D &v0 = pbvx0->bvx_vAbsolute, &v1 = pbvx1->bvx_vAbsolute;
    // Outside the face only the border can touch. With radius 5, height 3 and an edge 4 away in
    // the plane, the distance is 5, which is no touch. Only v0 is tested, so v1 counts when
    // another edge starts there.
    if (PointTouchesCylinder(vCenter, v0, v1, fRadius) || PointTouchesSphere(vCenter, v0, fRadius)) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CClipTest::EntityTouchesBrushPolygon(CBrushPolygon *pbpo)
{
  for (INDEX iSphere = 0; iSphere < ct_ciNew.ci_amsSpheres.Count(); iSphere++) {
    if (SphereTouchesBrushPolygon(ct_ciNew.ci_amsSpheres[iSphere], pbpo)) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CClipTest::CanChange(CEntity *pen, INDEX iNewCollisionBox)
{
  ct_penEntity = pen;
  ct_iNewCollisionBox = iNewCollisionBox;
  // Cleared before the early return, so a refusal without collision information reports no
  // obstacle.
  ct_penObstacle = NULL;
  if (pen->en_pciCollisionInfo == NULL) {
    return FALSE;
  }
  ct_ciNew.FromModel(pen, iNewCollisionBox);
  const FLOAT3D &vPosition = pen->en_plPlacement.pl_vPosition;
  ProjectSpheresToPlacement(ct_ciNew, vPosition, pen->en_mRotation);
  FLOATaabbox3D boxNew;
  pen->en_pciCollisionInfo->MakeBoxAtPlacement(vPosition, pen->en_mRotation, ct_boxTotal);
  ct_ciNew.MakeBoxAtPlacement(vPosition, pen->en_mRotation, boxNew);
  // The union only selects polygons; the current box adds candidates, but only the new spheres can
  // block.
  ct_boxTotal |= boxNew;

  // field brushes lead on into their sectors only in newer movement versions, and their own
  // polygons count only in the oldest ones
  const INDEX iVersion = _pNetwork->nl_iGameVersion;
  AddActiveEntitySectors(ct_lhActiveSectors, pen);
  BOOL bFits = TRUE;
  WalkActiveSectors(ct_lhActiveSectors, [&](CBrushSector &bsc) {
    // The callback cannot end the walk by returning, so this flag makes the sectors after a hit do
    // nothing.
    if (!bFits) {
      return;
    }
    WalkSectorBrushesAndTerrains(bsc, [&](CEntity &en) {
      if (en.en_RenderType == CEntity::RT_BRUSH || (en.en_RenderType == CEntity::RT_FIELDBRUSH && iVersion >= 5)) {
        AddActiveBrushSectors(ct_lhActiveSectors, &en);
        return TRUE;
      }
      return FALSE;
    });
    CEntity *penBrush = bsc.GetEntity();
    // Brushes met in this sector were already added above, so skipping its polygons does not cut
    // those off.
    if (penBrush == NULL || penBrush->en_ulCollisionFlags == 0 ||
        (iVersion >= 3 && penBrush->en_RenderType != CEntity::RT_BRUSH)) {
      return;
    }
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      if (!bpo.bpo_boxBoundingBox.HasContactWith(ct_boxTotal)) {
        continue;
      }
      if (bpo.bpo_ulFlags & BPOF_PORTALFORMOVEMENT) {
        // A portal never blocks; it extends the walk to the sectors behind it.
        AddActiveOtherSideSectors(ct_lhActiveSectors, bpo, FALSE);
      } else if (EntityTouchesBrushPolygon(&bpo)) {
        ct_penObstacle = penBrush;
        bFits = FALSE;
        return;
      }
    }
  });
  // Reached after a hit too, so the list is empty before another call on this object.
  ClearActiveSectors(ct_lhActiveSectors);
  return bFits;
}
