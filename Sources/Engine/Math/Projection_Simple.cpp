/*
 * Transforms object space into view space without any perspective, so screen coordinates are
 * simply view coordinates. Prepare builds one matrix, stretch included, and one translation, and
 * the projecting methods depend on both. The clipping and frustum methods give constant answers,
 * which lets callers use the same sequence of calls as with a perspective projection.
 */
#include <Engine/Math/Projection.h>

void CSimpleProjection3D::Prepare(void)
{
  FLOATmatrix3D mObject, mStretch;
  MakeRotationMatrix(mObject, pr_plObject.pl_aOrientation);
  MakeInverseRotationMatrix(pr_mWorldToView, pr_plViewer.pl_aOrientation);
  mStretch.Diagonal(pr_vObjectStretch);
  if (pr_bFaceViewer) {
    // shown unrotated relative to the view
    pr_mObjectToView = mStretch;
  } else {
    pr_mObjectToView = pr_mWorldToView * mObject * mStretch;
  }
  // Subtracting the transformed handle makes the handle, not the object's origin, land on the
  // object's position. With stretch 2, no rotation and handle (1, 0, 0) the shift is -2, which
  // cancels the handle's projected 2.
  pr_vObjectToView = pr_mWorldToView * (pr_plObject.pl_vPosition - pr_plViewer.pl_vPosition)
                   - pr_mObjectToView * pr_vObjectHandle;
  pr_bPrepared = TRUE;
}

void CSimpleProjection3D::ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = ObjectToView(vObject);
}

FLOAT CSimpleProjection3D::GetDistance(const FLOAT3D &vObject) const
{
  return ViewDistance(vObject);
}

void CSimpleProjection3D::ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = pr_mObjectToView * vObject;
}

// A cube around the projected centre, twice the largest extent each way: it contains the box
// whatever the rotation and a stretch up to 2, without projecting eight corners.
void CSimpleProjection3D::ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const
{
  FLOAT3D vCenter;
  ProjectCoordinate(boxObject.Center(), vCenter);
  // Half the diagonal of a box is at most 0.87 times its largest side, and a stretch of 2 makes
  // that 1.74, still below the factor 2 used here.
  const FLOAT fExtent = boxObject.Size().MaxNorm();
  boxView = FLOATaabbox3D(vCenter, 2.0f * fExtent);
}

void CSimpleProjection3D::PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  ProjectCoordinate(vObject, vView);
}

ULONG CSimpleProjection3D::ClipLine(FLOAT3D &, FLOAT3D &) const
{
  // The same code the perspective version returns when neither end was moved: 0x80 in both bytes.
  return 0x8080;
}

void CSimpleProjection3D::PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const
{
  vScreen = vView;
}

void CSimpleProjection3D::PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const
{
  vScreen = vView;
  fScreenSize = fSize;
}

INDEX CSimpleProjection3D::TestSphereToFrustum(const FLOAT3D &, FLOAT) const
{
  return +1;
}

INDEX CSimpleProjection3D::TestBoxToFrustum(const FLOATobbox3D &) const
{
  return +1;
}

void CSimpleProjection3D::RayThroughPoint(const FLOAT3D &, CPlacement3D &) const
{
}

void CSimpleProjection3D::Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const
{
  ProjectPlaneBy(pr_mObjectToView, plObject, plView);
}

BOOL CSimpleProjection3D::IsObjectPlaneVisible(const FLOATplane3D &) const
{
  return TRUE;
}

BOOL CSimpleProjection3D::IsViewerPlaneVisible(const FLOATplane3D &plView) const
{
  // View directions are parallel to z, so the sign of the normal's z decides and the plane's
  // distance plays no part.
  return plView(3) > 0.0f;
}

FLOAT CSimpleProjection3D::MipFactor(FLOAT) const
{
  return 0.0f;
}

FLOAT CSimpleProjection3D::MipFactor(void) const
{
  return 0.0f;
}

void CSimpleProjection3D::MakeOoKGradient(const FLOATplane3D &, CPlanarGradients &) const
{
}

static void ProjectPlacementWith(const CSimpleProjection3D &pr, const CPlacement3D &plSrc, CPlacement3D &plDst,
                                 void (*pDecompose)(ANGLE3D &, const FLOATmatrix3D &))
{
  FLOATmatrix3D mSource;
  MakeRotationMatrix(mSource, plSrc.pl_aOrientation);
  // Worked out before plDst is written, so the source orientation is still intact if both
  // arguments are the same placement.
  const FLOATmatrix3D mResult = pr.pr_mObjectToView * mSource;
  pr.ProjectCoordinate(plSrc.pl_vPosition, plDst.pl_vPosition);
  pDecompose(plDst.pl_aOrientation, mResult);
}

void CSimpleProjection3D::ProjectPlacement(const CPlacement3D &plSrc, CPlacement3D &plDst) const
{
  ProjectPlacementWith(*this, plSrc, plDst, DecomposeRotationMatrix);
}

// Differs from ProjectPlacement only in the function that turns the matrix back into angles.
void CSimpleProjection3D::ProjectPlacementSmooth(const CPlacement3D &plSrc, CPlacement3D &plDst) const
{
  ProjectPlacementWith(*this, plSrc, plDst, DecomposeRotationMatrixNoSnap);
}
