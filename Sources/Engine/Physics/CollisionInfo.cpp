/*
 * Builds the row of equal spheres that stands for an entity in collision tests, and answers its
 * box at a placement and its horizontal reach. FromModel and FromBrush each replace the whole
 * sphere array and rewrite the heights, handle and flags with it, so the last one called decides
 * the body; neither updates ci_boxCurrent. MakeBoxAtPlacement and GetMaxFloorRadius index the
 * first and last sphere unchecked, so the array must hold at least one, as it does after either
 * builder.
 */
#include <Engine/Physics/CollisionInfo.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>

#include <cmath>

CCollisionInfo::CCollisionInfo(void)
  : ci_fMinHeight(0.0f), ci_fMaxHeight(0.0f), ci_fHandleY(0.0f), ci_fHandleR(0.0f), ci_ulFlags(0)
{
}

CCollisionInfo::CCollisionInfo(const CCollisionInfo &ciOrg)
  : ci_fMinHeight(ciOrg.ci_fMinHeight), ci_fMaxHeight(ciOrg.ci_fMaxHeight), ci_fHandleY(ciOrg.ci_fHandleY),
    ci_fHandleR(ciOrg.ci_fHandleR), ci_boxCurrent(ciOrg.ci_boxCurrent), ci_ulFlags(ciOrg.ci_ulFlags)
{
  ci_amsSpheres.CopyArray(ciOrg.ci_amsSpheres);
}

void CCollisionInfo::FromModel(CEntity *penModel, INDEX iBox)
{
  FLOATaabbox3D box;
  INDEX iEquality = 1;
  penModel->GetCollisionBoxParameters(iBox, box, iEquality);
  ci_ulFlags = 0;

  const FLOAT3D vCenter = box.Center();
  const FLOAT3D vSize = box.Size();
  // the row runs along the size that differs from the two equal ones
  INDEX iAxis, iOther1, iOther2;
  FLOAT fRadius, fLength;
  // 0 means that x and y are equal, 2 that y and z are; any other value is taken as x equal to z,
  // a vertical row.
  if (iEquality == 0) {
    iAxis = 3; iOther1 = 1; iOther2 = 2;
    fRadius = vSize(2) / 2.0f;
    fLength = vSize(3);
  } else if (iEquality == 2) {
    iAxis = 1; iOther1 = 2; iOther2 = 3;
    fRadius = vSize(2) / 2.0f;
    fLength = vSize(1);
  } else {
    iAxis = 2; iOther1 = 1; iOther2 = 3;
    fRadius = vSize(1) / 2.0f;
    fLength = vSize(2);
  }

  INDEX ctSpheres = 1;
  FLOAT fStep = 0.0f;
  if (fRadius > 0.0001f) {
    // in single precision, as the bodies of stored games were made
    const FLOAT fSpan = fLength - 2.0f * fRadius;
    // Below the cap, rounding up keeps neighbours at most one radius apart. A box 1 wide and 2
    // high has radius 0.5 and span 1, so it gets 2 steps of 0.5 and 3 spheres.
    const FLOAT fSteps = std::ceil(fSpan / fRadius);
    if (fSteps >= 1.0f) {
      // a needle of a box (0.0003 wide, 1e5 high) would ask for hundreds of millions of
      // spheres: the row keeps its ends and no more than CI_MAXSPHERES spheres between them
      const INDEX ctSteps = fSteps < (FLOAT)CI_MAXSPHERES ? (INDEX)fSteps : CI_MAXSPHERES - 1;
      ctSpheres = ctSteps + 1;
      fStep = fSpan / (FLOAT)ctSteps;
    }
  }

  ci_amsSpheres.Clear();
  ci_amsSpheres.New(ctSpheres);
  // One radius above the low end, so that the first sphere touches that end of the box from
  // inside.
  const FLOAT fLow = vCenter(iAxis) - fLength / 2.0f + fRadius;
  ci_fHandleY = 3e38f;
  for (INDEX iSphere = 0; iSphere < ctSpheres; iSphere++) {
    CMovingSphere &ms = ci_amsSpheres[iSphere];
    ms.ms_vCenter(iAxis) = fLow + (FLOAT)iSphere * fStep;
    ms.ms_vCenter(iOther1) = vCenter(iOther1);
    ms.ms_vCenter(iOther2) = vCenter(iOther2);
    ms.ms_fRadius = fRadius;
    ci_fHandleY = std::min(ci_fHandleY, ms.ms_vCenter(2));
  }
  ci_fMinHeight = box.Min()(2);
  ci_fMaxHeight = box.Max()(2);

  if (iEquality == 1 || ctSpheres == 1) {
    ci_ulFlags |= CIF_HASHANDLE;
    ci_fHandleR = fRadius;
  } else {
    ci_fHandleR = 0.0f;
  }
  const FLOAT3D &vFirst = ci_amsSpheres[0].ms_vCenter;
  if (ctSpheres == 1 && vFirst == FLOAT3D(0.0f, 0.0f, 0.0f)) {
    ci_ulFlags |= CIF_CENTEREDSPHERE;
  }
  if (iEquality == 1 && vFirst(1) == 0.0f && vFirst(3) == 0.0f) {
    ci_ulFlags |= CIF_ONVERTICALAXIS;
  }
}

void CCollisionInfo::FromBrush(CBrush3D *pbrBrush)
{
  FLOATaabbox3D box;
  CBrushMip *pbm = pbrBrush->GetFirstMip();
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = pbm->bm_abscSectors[iSector];
    for (INDEX iVertex = 0; iVertex < bsc.bsc_abvxVertices.Count(); iVertex++) {
      box |= FLOAT3D(bsc.bsc_abvxVertices[iVertex].bvx_vdRelative);
    }
  }
  ci_amsSpheres.Clear();
  ci_amsSpheres.New(1);
  ci_amsSpheres[0].ms_vCenter = box.Center();
  // Half the diagonal: a 2 by 2 by 1 box has diagonal 3 and radius 1.5.
  ci_amsSpheres[0].ms_fRadius = box.Size().Length() / 2.0f;
  // The minimum stays above the maximum, so a brush body has no valid height range.
  ci_fMinHeight = 3e38f;
  ci_fMaxHeight = -3e38f;
  ci_fHandleY = 0.0f;
  ci_fHandleR = 1.0f;
  ci_ulFlags = CIF_BRUSH;
}

void CCollisionInfo::MakeBoxAtPlacement(const FLOAT3D &vPosition, const FLOATmatrix3D &mRotation, FLOATaabbox3D &box)
{
  // equal spheres in a row: the two ends bound the rest
  const CMovingSphere &msFirst = ci_amsSpheres[0];
  const CMovingSphere &msLast = ci_amsSpheres[ci_amsSpheres.Count() - 1];
  box = FLOATaabbox3D(mRotation * msFirst.ms_vCenter + vPosition, msFirst.ms_fRadius);
  box |= FLOATaabbox3D(mRotation * msLast.ms_vCenter + vPosition, msLast.ms_fRadius);
}

// A sphere reaches as far as its centre's distance from the y axis plus its radius: centre x 0.3,
// z 0.4 and radius 0.5 give 1.0. Along a straight row that distance is greatest at one of the
// ends, so the spheres between them can be skipped.
FLOAT CCollisionInfo::GetMaxFloorRadius(void)
{
  FLOAT fMax = 0.0f;
  for (INDEX iEnd = 0; iEnd < 2; iEnd++) {
    const CMovingSphere &ms = ci_amsSpheres[iEnd == 0 ? 0 : ci_amsSpheres.Count() - 1];
    const FLOAT3D &v = ms.ms_vCenter;
    fMax = std::max(fMax, std::sqrt(v(1) * v(1) + v(3) * v(3)) + ms.ms_fRadius);
  }
  return fMax;
}
