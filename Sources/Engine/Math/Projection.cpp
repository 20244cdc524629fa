/*
 * Does the arithmetic that the projection kinds share, and lets one object hold whichever kind is
 * in use. PrepareViewer goes first, since FacingUpAxisRotation and PrepareTranslation read the
 * matrix and viewer position it sets; PrepareTranslation also needs pr_mObjectToView filled in
 * beforehand. Points and planes then go to view space, where the viewer looks along negative z,
 * and the sphere, box and line tests work there. CAnyProjection3D keeps a member of each kind and
 * a pointer to the current one.
 */
#include <Engine/Math/Projection.h>

// Fields without a default of their own start at zero, so an unprepared copy is still defined.
CProjection3D::CProjection3D(void)
  : pr_vObjectHandle(0.0f, 0.0f, 0.0f),
    pr_fNearClipDistance(0.25f),
    pr_fFarClipDistance(-9999.0f),
    pr_fAspectRatio(0.0f),
    pr_vObjectStretch(1.0f, 1.0f, 1.0f),
    pr_bFaceViewer(FALSE),
    pr_bKeepUpAxis(FALSE),
    pr_bMirror(FALSE),
    pr_bViewClipPlane(FALSE),
    pr_fViewStretch(1.0f),
    pr_bPrepared(FALSE),
    pr_bInverted(FALSE),
    pr_fDepthBufferFactor(0.0f),
    pr_fDepthBufferMul(0.0f),
    pr_fDepthBufferAdd(0.0f),
    pr_fDepthBufferNear(0.0f),
    pr_fDepthBufferFar(1.0f)
{
}

BOOL CProjection3D::IsPerspective(void) const
{
  return FALSE;
}

// ---------------------------------------------------------------- shared steps

FLOAT3D CProjection3D::ObjectToView(const FLOAT3D &vObject) const
{
  return pr_mObjectToView * vObject + pr_vObjectToView;
}

FLOAT CProjection3D::ViewDistance(const FLOAT3D &vObject) const
{
  // This is the z that ObjectToView would give, without working out x and y; it is negative in
  // front of the viewer.
  return pr_mObjectToView.GetRow(3) % vObject + pr_vObjectToView(3);
}

// Planes are not renormalised: a stretch leaves its scale in the normal and the distance.
void CProjection3D::ProjectPlaneBy(const FLOATmatrix3D &mRotation, const FLOATplane3D &plObject,
                                   FLOATplane3D &plView) const
{
  const FLOAT3D vNormal = mRotation * plObject.Normal();
  // Moving a plane by t adds normal · t to its distance: normal (0, 1, 0) at distance 2, moved by
  // (0, 3, 0), ends at 5.
  plView = FLOATplane3D(vNormal, vNormal % pr_vObjectToView + plObject.pl_distance);
}

// O and W, the viewer position in use and the winding; a mirror reflects the viewer's
// position and axes in the mirror plane, which reverses the winding once more.
void CProjection3D::PrepareViewer(FLOATmatrix3D &mObject)
{
  MakeRotationMatrixFast(mObject, pr_plObject.pl_aOrientation);
  MakeInverseRotationMatrixFast(pr_mWorldToView, pr_plViewer.pl_aOrientation);
  pr_vViewerPosition = pr_plViewer.pl_vPosition;
  // Each negative stretch reverses the winding and two cancel out, so only an odd count inverts:
  // (-1, 1, 1) does, (-1, -1, 1) does not.
  pr_bInverted = ((pr_vObjectStretch(1) < 0) + (pr_vObjectStretch(2) < 0) + (pr_vObjectStretch(3) < 0)) & 1;
  if (pr_bMirror) {
    const FLOAT3D &vN = pr_plMirror.Normal();
    // Going back twice the signed distance lands on the far side: with the mirror at y = 0 facing
    // up, a viewer at y = 3 moves by -6 to y = -3. This needs a mirror normal of unit length.
    pr_vViewerPosition -= vN * (2.0f * pr_plMirror.PointDistance(pr_vViewerPosition));
    for (int iRow = 1; iRow <= 3; iRow++) {
      const FLOAT3D vRow = pr_mWorldToView.GetRow(iRow);
      // The rows are the viewer's axes in world space. They are directions, so the mirror's
      // distance plays no part here.
      pr_mWorldToView.SetRow(iRow, vRow - vN * (2.0f * (vRow % vN)));
    }
    pr_bInverted = !pr_bInverted;
  }
}

// The object turned about its own up axis u until it faces the viewer, whose z axis is z.
FLOATmatrix3D CProjection3D::FacingUpAxisRotation(const FLOATmatrix3D &mObject) const
{
  const FLOAT3D vUp = mObject.GetColumn(2);
  const FLOAT3D vZ = pr_mWorldToView.GetRow(3);
  FLOAT3D vX = vUp * vZ;
  vX.Normalize();
  FLOATmatrix3D mFacing;
  mFacing.SetColumn(1, vX);
  mFacing.SetColumn(2, vUp);
  mFacing.SetColumn(3, vUp * vX);
  return pr_mWorldToView * mFacing;
}

void CProjection3D::PrepareTranslation(void)
{
  // The handle is subtracted after the object's own matrix, so the handle point itself lands where
  // the object's position does.
  pr_vObjectToView = pr_mWorldToView * (pr_plObject.pl_vPosition - pr_vViewerPosition)
                   - pr_mObjectToView * pr_vObjectHandle;
}

void CProjection3D::PrepareDepthBuffer(void)
{
  pr_fDepthBufferFactor = -pr_fNearClipDistance;
  // Multiplier and offset map 0 to the near end of the depth range and 1 to the far end; the
  // default range of 0 to 1 gives 1 and 0.
  pr_fDepthBufferMul = pr_fDepthBufferFar - pr_fDepthBufferNear;
  pr_fDepthBufferAdd = pr_fDepthBufferNear;
}

// The sphere counts as inside a plane up to touching it; the far plane is tested only when
// one is set.
INDEX CProjection3D::TestSphereToPlanes(const FLOAT3D &vViewCenter, FLOAT fRadius) const
{
  const FLOAT fZ = vViewCenter(3);
  // The whole sphere is nearer than the near plane: with the plane at 0.25, centre z -0.1 and
  // radius 0.1, even the farthest point at -0.2 falls short. The result is -1 outside, 0 crossing
  // and +1 inside.
  if (fZ - fRadius > -pr_fNearClipDistance) {
    return -1;
  }
  BOOL bInside = fZ + fRadius <= -pr_fNearClipDistance;
  // A far distance of zero or less means no far plane, as with the default of -9999.
  if (pr_fFarClipDistance > 0) {
    if (fZ + fRadius < -pr_fFarClipDistance) {
      return -1;
    }
    bInside = bInside && !(fZ - fRadius < -pr_fFarClipDistance);
  }
  const FLOATplane3D *applSides[4] = {&pr_plClipLeft, &pr_plClipRight, &pr_plClipTop, &pr_plClipBottom};
  for (const FLOATplane3D *ppl : applSides) {
    // The side planes face inwards, so a negative distance lies outside the view.
    const FLOAT fDistance = ppl->PointDistance(vViewCenter);
    if (fDistance < -fRadius) {
      return -1;
    }
    bInside = bInside && !(fDistance < fRadius);
  }
  return bInside ? +1 : 0;
}

// The box's radius along each plane's normal; inside only strictly within every plane.
INDEX CProjection3D::TestBoxToPlanes(const FLOATobbox3D &boxView) const
{
  BOOL bInside = TRUE;
  auto Test = [&](const FLOATplane3D &pl) {
    FLOAT fRadius = 0.0f;
    for (int i = 0; i < 3; i++) {
      // The sizes count from the centre, so each axis adds its size times its share along the
      // normal. An unrotated box of sizes (1, 2, 3) has radius 3 against the near plane.
      fRadius += std::fabs(pl.Normal() % boxView.box_avAxis[i]) * boxView.box_vSize.vector[i];
    }
    const FLOAT fDistance = pl.PointDistance(boxView.box_vO);
    // Test returns whether the box is wholly outside, and clears bInside on the way when the box
    // is not strictly within the plane.
    bInside = bInside && fDistance > fRadius;
    return fDistance < -fRadius;
  };
  // The near plane as a plane facing away from the viewer: a centre at z = -1 with near distance
  // 0.25 has distance 0.75.
  if (Test(FLOATplane3D(FLOAT3D(0, 0, -1), pr_fNearClipDistance))) {
    return -1;
  }
  if (pr_fFarClipDistance > 0 && Test(FLOATplane3D(FLOAT3D(0, 0, 1), -pr_fFarClipDistance))) {
    return -1;
  }
  const FLOATplane3D *applSides[4] = {&pr_plClipLeft, &pr_plClipRight, &pr_plClipTop, &pr_plClipBottom};
  for (const FLOATplane3D *ppl : applSides) {
    if (Test(*ppl)) {
      return -1;
    }
  }
  return bInside ? +1 : 0;
}

// Without perspective only the view plane clips: a point at z ≥ 0 (−0 too) moves onto it.
ULONG CProjection3D::ClipLineAtViewPlane(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const
{
  const BOOL bClip0 = vPoint0(3) >= 0.0f, bClip1 = vPoint1(3) >= 0.0f;
  if (bClip0 && bClip1) {
    return 0;
  }
  auto MoveOntoViewPlane = [](FLOAT3D &vMoved, const FLOAT3D &vOther) {
    // The divisor cannot be zero, as the moved point has z ≥ 0 and the other z < 0. From x = 0, z
    // = 1 towards x = 4, z = -3 the factor is -0.25, and x becomes 1.
    const FLOAT fFactor = vMoved(3) / (vOther(3) - vMoved(3));
    vMoved(1) += (vMoved(1) - vOther(1)) * fFactor;
    vMoved(2) += (vMoved(2) - vOther(2)) * fFactor;
    vMoved(3) = -0.0f;
  };
  if (bClip0) {
    MoveOntoViewPlane(vPoint0, vPoint1);
    return 0x8001;
  }
  if (bClip1) {
    MoveOntoViewPlane(vPoint1, vPoint0);
    return 0x0180;
  }
  return 0x8080;
}

// ---------------------------------------------------------------- any projection

CAnyProjection3D::CAnyProjection3D(void)
  : ap_CurrentProjection(NULL)
{
}

CAnyProjection3D::CAnyProjection3D(const CAnyProjection3D &apr)
  : ap_CurrentProjection(NULL)
{
  *this = apr;
}

CAnyProjection3D &CAnyProjection3D::operator=(const CAnyProjection3D &apr)
{
  ap_Simple = apr.ap_Simple;
  ap_Isometric = apr.ap_Isometric;
  ap_Perspective = apr.ap_Perspective;
  ap_Parallel = apr.ap_Parallel;
  // The pointer must lead to this object's own member; copied as it is, it would still lead into
  // the other object.
  ap_CurrentProjection =
      apr.IsSimple() ? (CProjection3D *)&ap_Simple
    : apr.IsIsometric() ? (CProjection3D *)&ap_Isometric
    : apr.IsPerspective() ? (CProjection3D *)&ap_Perspective
    : apr.IsParallel() ? (CProjection3D *)&ap_Parallel : NULL;
  return *this;
}

template<class ProjectionType>
CAnyProjection3D &CAnyProjection3D::Use(ProjectionType &prMember, const ProjectionType &pr)
{
  // Only the member of this kind is overwritten; the other kinds keep what they held.
  prMember = pr;
  ap_CurrentProjection = &prMember;
  return *this;
}

CAnyProjection3D &CAnyProjection3D::operator=(const CSimpleProjection3D &pr)
{
  return Use(ap_Simple, pr);
}

CAnyProjection3D &CAnyProjection3D::operator=(const CIsometricProjection3D &pr)
{
  return Use(ap_Isometric, pr);
}

CAnyProjection3D &CAnyProjection3D::operator=(const CPerspectiveProjection3D &pr)
{
  return Use(ap_Perspective, pr);
}

CAnyProjection3D &CAnyProjection3D::operator=(const CParallelProjection3D &pr)
{
  return Use(ap_Parallel, pr);
}

CProjection3D *CAnyProjection3D::operator->(void) const
{
  // NULL until a projection has been assigned, so a caller must assign one before using it.
  return ap_CurrentProjection;
}

CProjection3D &CAnyProjection3D::operator*(void) const
{
  return *ap_CurrentProjection;
}

BOOL CAnyProjection3D::IsSimple(void) const
{
  // The kind is told by which member the pointer leads to, so with no current projection all four
  // queries are false.
  return ap_CurrentProjection == &ap_Simple;
}

BOOL CAnyProjection3D::IsIsometric(void) const
{
  return ap_CurrentProjection == &ap_Isometric;
}

BOOL CAnyProjection3D::IsPerspective(void) const
{
  return ap_CurrentProjection == &ap_Perspective;
}

BOOL CAnyProjection3D::IsParallel(void) const
{
  return ap_CurrentProjection == &ap_Parallel;
}
