/*
 * Turns view-space geometry into pixels without perspective, either with one zoom for both axes or
 * with separate scales and a shift proportional to depth. Each Prepare gets the object rotation
 * and viewer data from PrepareViewer, builds the object-to-view matrix, then derives the
 * translation and the four side planes. Object points pass through PreClip into view space, where
 * lines are clipped and volumes tested, and through PostClip to the screen. ProjectCoordinate goes
 * the whole way at once, but with y growing upwards.
 */
#include <Engine/Math/Projection.h>

// ---------------------------------------------------------------- isometric

void CIsometricProjection3D::Prepare(void)
{
  FLOATmatrix3D mObject;
  // Comes first because it fills mObject and pr_mWorldToView, which the branches below multiply.
  PrepareViewer(mObject);
  const FLOAT2D vCenter = pr_boxScreen.Center();
  pr_vScreenCenter = vCenter;
  if (!pr_bFaceViewer) {
    pr_mObjectToViewRotation = pr_mWorldToView * mObject;
  } else if (pr_bKeepUpAxis) {
    pr_mObjectToViewRotation = FacingUpAxisRotation(mObject);
  } else {
    pr_mObjectToViewRotation.Identity();
  }
  FLOATmatrix3D mStretch;
  mStretch.Diagonal(pr_vObjectStretch);
  // The rotation is also kept without the stretch, so normals and directions turned by it keep
  // their length.
  pr_mObjectToView = pr_mObjectToViewRotation * mStretch;

  // a negative zoom turns the normals round; distances are in world units either way
  const FLOAT fAbsZoom = std::fabs(ipr_fZoomFactor);
  // The zoom must not be zero: this line and the plane distances divide by its size.
  const FLOAT fSign = ipr_fZoomFactor / fAbsZoom;
  const FLOAT2D &vMin = pr_boxScreen.Min(), &vMax = pr_boxScreen.Max();
  // Inside means normal · point is at least the distance. For a screen from 0 to 640 and zoom 2
  // the distance is (0 − 320) / 2 = −160, so x ≥ −160. Zoom −2 flips the normal and gives x ≤ 160,
  // which is again pixel column 0.
  pr_plClipLeft = FLOATplane3D(FLOAT3D(fSign, 0, 0), (vMin(1) - vCenter(1)) / fAbsZoom);
  pr_plClipRight = FLOATplane3D(FLOAT3D(-fSign, 0, 0), (vCenter(1) - vMax(1)) / fAbsZoom);
  pr_plClipTop = FLOATplane3D(FLOAT3D(0, -fSign, 0), (vMin(2) - vCenter(2)) / fAbsZoom);
  pr_plClipBottom = FLOATplane3D(FLOAT3D(0, fSign, 0), (vCenter(2) - vMax(2)) / fAbsZoom);

  // Works from the matrices, so it has to follow them.
  PrepareTranslation();
  PrepareDepthBuffer();
  pr_bPrepared = TRUE;
}

void CIsometricProjection3D::PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = ObjectToView(vObject);
}

FLOAT CIsometricProjection3D::GetDistance(const FLOAT3D &vObject) const
{
  return ViewDistance(vObject);
}

void CIsometricProjection3D::ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const
{
  FLOAT3D vView;
  PreClip(vObject, vView);
  vScreen = FLOAT3D(vView(1) * ipr_fZoomFactor * pr_fViewStretch + pr_vScreenCenter(1),
                    vView(2) * ipr_fZoomFactor * pr_fViewStretch + pr_vScreenCenter(2), vView(3));
}

void CIsometricProjection3D::ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = pr_mObjectToViewRotation * vObject;
}

// Leaves boxView as the caller passed it.
void CIsometricProjection3D::ProjectAABBox(const FLOATaabbox3D &, FLOATaabbox3D &) const
{
}

void CIsometricProjection3D::PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const
{
  // With centre 240, zoom 2 and view stretch 1, a view y of 10 lands at 220 here but at 260 in
  // ProjectCoordinate. The caller's vScreen(3) is kept.
  vScreen = FLOAT3D(vView(1) * ipr_fZoomFactor * pr_fViewStretch + pr_vScreenCenter(1),
                    pr_vScreenCenter(2) - vView(2) * ipr_fZoomFactor * pr_fViewStretch, vScreen(3));
}

void CIsometricProjection3D::PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const
{
  PostClip(vView, vScreen);
  fScreenSize = fSize * ipr_fZoomFactor * pr_fViewStretch;
}

ULONG CIsometricProjection3D::ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const
{
  return ClipLineAtViewPlane(vPoint0, vPoint1);
}

INDEX CIsometricProjection3D::TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const
{
  return TestSphereToPlanes(vViewCenter, fRadius);
}

INDEX CIsometricProjection3D::TestBoxToFrustum(const FLOATobbox3D &boxView) const
{
  return TestBoxToPlanes(boxView);
}

// The point of the view plane under the pixel, carried back by the transposed object-to-view
// matrix; the view stretch is not divided out.
void CIsometricProjection3D::RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const
{
  // Screen y counts upwards here, as in ProjectCoordinate. The translation comes off before the
  // matrix is applied, the reverse of ObjectToView's order.
  const FLOAT3D vView((vScreen(1) - pr_vScreenCenter(1)) / ipr_fZoomFactor - pr_vObjectToView(1),
                      (vScreen(2) - pr_vScreenCenter(2)) / ipr_fZoomFactor - pr_vObjectToView(2),
                      -pr_vObjectToView(3));
  plRay.pl_aOrientation = pr_plViewer.pl_aOrientation;
  plRay.pl_vPosition = FLOATmatrix3D(pr_mObjectToView).Transpose() * vView;
}

void CIsometricProjection3D::Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const
{
  ProjectPlaneBy(pr_mObjectToViewRotation, plObject, plView);
}

BOOL CIsometricProjection3D::IsObjectPlaneVisible(const FLOATplane3D &plObject) const
{
  // The view rays all run along −z, so the normal's z decides and the plane's distance plays no
  // part.
  return (pr_mObjectToViewRotation * plObject.Normal())(3) > 0.0f;
}

BOOL CIsometricProjection3D::IsViewerPlaneVisible(const FLOATplane3D &plView) const
{
  // The margin drops planes seen almost edge-on: a normal z of 0.005 fails here but passes
  // IsObjectPlaneVisible.
  return plView(3) > 0.01f;
}

FLOAT CIsometricProjection3D::MipFactor(FLOAT) const
{
  // Scale does not change with depth, so the distance is ignored. Zoom 1024 gives 0 and zoom 256
  // gives 2; the logarithm needs a positive zoom.
  return std::log2(1024.0f / ipr_fZoomFactor);
}

FLOAT CIsometricProjection3D::MipFactor(void) const
{
  return std::log2(1024.0f / ipr_fZoomFactor);
}

void CIsometricProjection3D::MakeOoKGradient(const FLOATplane3D &, CPlanarGradients &) const
{
}

// ---------------------------------------------------------------- parallel

void CParallelProjection3D::Prepare(void)
{
  FLOATmatrix3D mObject;
  PrepareViewer(mObject);
  const FLOAT2D vCenter = pr_boxScreen.Center();
  pr_vScreenCenter = vCenter;
  FLOATmatrix3D mStretch;
  mStretch.Diagonal(pr_vObjectStretch);
  if (!pr_bFaceViewer) {
    pr_mObjectToViewRotation = pr_mWorldToView * mObject;
    pr_mObjectToView = pr_mObjectToViewRotation * mStretch;
  } else {
    pr_mObjectToView = mStretch;
  }
  PrepareTranslation();
  PrepareDepthBuffer();

  const FLOAT fA = pap_fZToScreenX, fB = pap_fZToScreenY, fSX = pap_fScaleX, fSY = pap_fScaleY;
  // Pixel x is fSX · x + fA · z plus the centre, so the side planes lean with depth; dividing by
  // these lengths makes their normals unit. With fSX 3, fA 4 and a screen from 0 to 100, the
  // length is 5, the left normal (0.6, 0, 0.8) and its distance −10.
  const FLOAT fNX = std::sqrt(fSX * fSX + fA * fA), fNY = std::sqrt(fSY * fSY + fB * fB);
  const FLOAT2D &vMin = pr_boxScreen.Min(), &vMax = pr_boxScreen.Max();
  pr_plClipLeft = FLOATplane3D(FLOAT3D(fSX / fNX, 0, fA / fNX), (vMin(1) - vCenter(1)) / fNX);
  pr_plClipRight = FLOATplane3D(FLOAT3D(-fSX / fNX, 0, -fA / fNX), (vCenter(1) - vMax(1)) / fNX);
  pr_plClipTop = FLOATplane3D(FLOAT3D(0, -fSY / fNY, -fB / fNY), (vMin(2) - vCenter(2)) / fNY);
  pr_plClipBottom = FLOATplane3D(FLOAT3D(0, fSY / fNY, fB / fNY), (vCenter(2) - vMax(2)) / fNY);
  // A step along this vector lowers z by 1, and its x and y parts cancel the resulting shift: with
  // fA 4 and fSX 2, 2 · 2 − 4 = 0. Both scales must be non-zero, and the vector is not unit
  // length.
  pap_vViewDirection = FLOAT3D(fA / fSX, fB / fSY, -1.0f);
  pr_bPrepared = TRUE;
}

void CParallelProjection3D::PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = ObjectToView(vObject);
}

FLOAT CParallelProjection3D::GetDistance(const FLOAT3D &vObject) const
{
  return ViewDistance(vObject);
}

void CParallelProjection3D::ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const
{
  FLOAT3D vView;
  PreClip(vObject, vView);
  vScreen = FLOAT3D(pap_fZToScreenX * vView(3) + pap_fScaleX * vView(1) + pr_vScreenCenter(1),
                    pap_fZToScreenY * vView(3) + pap_fScaleY * vView(2) + pr_vScreenCenter(2), vView(3));
}

void CParallelProjection3D::ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = pr_mObjectToView * vObject;
}

void CParallelProjection3D::ProjectAABBox(const FLOATaabbox3D &, FLOATaabbox3D &) const
{
}

void CParallelProjection3D::PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const
{
  vScreen = FLOAT3D(vView(3) * pap_fZToScreenX + vView(1) * pap_fScaleX + pr_vScreenCenter(1),
                    pr_vScreenCenter(2) - vView(2) * pap_fScaleY - vView(3) * pap_fZToScreenY, vScreen(3));
}

void CParallelProjection3D::PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const
{
  PostClip(vView, vScreen);
  // Sizes follow the horizontal scale alone, even where pap_fScaleY differs.
  fScreenSize = fSize * pap_fScaleX;
}

ULONG CParallelProjection3D::ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const
{
  return ClipLineAtViewPlane(vPoint0, vPoint1);
}

INDEX CParallelProjection3D::TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const
{
  return TestSphereToPlanes(vViewCenter, fRadius);
}

INDEX CParallelProjection3D::TestBoxToFrustum(const FLOATobbox3D &boxView) const
{
  return TestBoxToPlanes(boxView);
}

void CParallelProjection3D::RayThroughPoint(const FLOAT3D &, CPlacement3D &) const
{
}

void CParallelProjection3D::Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const
{
  ProjectPlaneBy(pr_mObjectToView, plObject, plView);
}

BOOL CParallelProjection3D::IsObjectPlaneVisible(const FLOATplane3D &plObject) const
{
  return (pr_mObjectToViewRotation * plObject.Normal()) % pap_vViewDirection < 0.01f;
}

BOOL CParallelProjection3D::IsViewerPlaneVisible(const FLOATplane3D &plView) const
{
  // A plane facing the viewer has its normal against the view direction, so the product is
  // negative. The margin still accepts edge-on planes, which the isometric test rejects.
  return plView.Normal() % pap_vViewDirection < 0.01f;
}

FLOAT CParallelProjection3D::MipFactor(FLOAT) const
{
  return std::log2(1024.0f / pap_fScaleX);
}

FLOAT CParallelProjection3D::MipFactor(void) const
{
  return std::log2(1024.0f / pap_fScaleX);
}

void CParallelProjection3D::MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const
{
  const FLOAT fK = plView(3) - pap_fZToScreenX * plView(1) - pap_fZToScreenY * plView(2);
  const FLOAT fDI = plView(1) / (pap_fScaleX * fK);
  const FLOAT fDJ = plView(2) / (fK * pap_fScaleY);
  // Extrapolated back from the screen centre to pixel (0, 0): adding each gradient times its
  // centre coordinate gives pl_distance / fK again.
  pgOoK.pg_f00 = plView.pl_distance / fK - pr_vScreenCenter(1) * fDI - pr_vScreenCenter(2) * fDJ;
  pgOoK.pg_fDOverDI = fDI;
  pgOoK.pg_fDOverDJ = fDJ;
}
