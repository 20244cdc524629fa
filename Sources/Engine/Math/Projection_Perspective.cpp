/*
 * Maps object-space points, directions and planes into view space and on to the screen, where size
 * falls off with depth. Prepare has to run after the inputs are set and before the other methods,
 * which read the matrices, ratios and screen centre it stores. The viewer looks along negative z
 * and the ratios are normally negative too, so dividing by depth gives a positive scale. Lines go
 * through PreClip, ClipLine and PostClip in that order, while ProjectCoordinate goes from object
 * to screen in one step.
 */
#include <Engine/Math/Projection.h>

// The negative ppr_fUnitsPerPixel makes Prepare work from the field of view until a positive value
// is set.
CPerspectiveProjection3D::CPerspectiveProjection3D(void)
  : ppr_fFOVWidth(0.0f), ppr_fMipRatio(0.0f), ppr_fRatioX(0.0f), ppr_fRatioY(0.0f),
    ppr_fUnitsPerPixel(-1.0f), ppr_fReferenceDistance(-1.0f)
{
}

// A side plane through the viewer, normalised; its normal points into the view volume.
static FLOATplane3D SidePlane(FLOAT fX, FLOAT fY, FLOAT fZ)
{
  FLOAT3D vNormal(fX, fY, fZ);
  // The divisor is the true length only when one of fX and fY is 1 or -1 and the other is 0, as in
  // the calls from Prepare.
  return FLOATplane3D(vNormal / std::sqrt(1.0f + fZ * fZ), 0.0f);
}

void CPerspectiveProjection3D::Prepare(void)
{
  FLOATmatrix3D mObject;
  PrepareViewer(mObject);
  if (pr_bMirror) {
    const FLOAT3D &vN = pr_plMirror.Normal();
    // The distance is measured again from the viewer: a mirror at height 0 facing up, seen from
    // height 3, gets distance -3. The clip plane in the other branch is copied unchanged, so it
    // has to be given in view space.
    pr_plMirrorView = FLOATplane3D(pr_mWorldToView * vN, pr_plMirror.pl_distance - (vN % pr_vViewerPosition));
  } else if (pr_bViewClipPlane) {
    pr_plMirrorView = pr_plMirror;
  }

  if (!pr_bFaceViewer) {
    pr_mObjectToViewRotation = pr_mWorldToView * mObject;
  } else if (!pr_bKeepUpAxis) {
    // square to the view, keeping only its banking
    MakeRotationMatrixFast(pr_mObjectToViewRotation, ANGLE3D(0, 0, pr_plObject.pl_aOrientation(3)));
  } else {
    pr_mObjectToViewRotation = FacingUpAxisRotation(mObject);
  }
  FLOATmatrix3D mStretch;
  mStretch.Diagonal(pr_vObjectStretch);
  // The stretch stays out of pr_mObjectToViewRotation, because directions and plane normals are
  // turned by that matrix and must keep their length.
  pr_mObjectToView = pr_mObjectToViewRotation * mStretch;
  PrepareTranslation();

  // a stereo view shifts its centre without moving the screen
  const FLOATaabbox2D &boxCentre = pr_boxCentering.IsEmpty() ? pr_boxScreen : pr_boxCentering;
  const FLOAT fX0 = boxCentre.Min()(1), fY0 = boxCentre.Min()(2);
  const FLOAT fX1 = boxCentre.Max()(1), fY1 = boxCentre.Max()(2);
  const FLOAT fWidth = fX1 - fX0, fHeight = fY1 - fY0;
  FLOAT fLeft, fRight, fTop, fBottom;
  if (ppr_fUnitsPerPixel > 0) {
    // At ppr_fReferenceDistance one pixel covers ppr_fUnitsPerPixel units: distance 100 and 0.5
    // units give -200, so x = 1 at z = -100 lands 2 pixels from the centre.
    ppr_fRatioX = ppr_fRatioY = -(ppr_fReferenceDistance / ppr_fUnitsPerPixel);
    pr_vScreenCenter = FLOAT2D(-fX0, -fY0);
    fLeft = fX0;
    fRight = fX1;
    fTop = fY0;
    fBottom = fY1;
  } else {
    const FLOAT fTanHalf = Tan(ppr_fFOVWidth / 2.0f);
    // For a box of 640 by 480, 90 degrees, and aspect and view stretch of 1, the tangent is 1 and
    // this gives -320. The vertical tangent is then 0.75, and ppr_fRatioY is also -320.
    ppr_fRatioX = -fWidth / (2.0f * fTanHalf) * pr_fViewStretch;
    // the vertical angle goes through degrees in float, as every angle does
    const ANGLE aHalfHeight = ToDegrees(std::atan(DOUBLE(fHeight * fTanHalf * pr_fAspectRatio / fWidth)));
    ppr_fRatioY = -fHeight / (2.0f * Tan(aHalfHeight)) * pr_fViewStretch;
    const FLOAT fMidX = (fX0 + fX1) / 2.0f, fMidY = (fY0 + fY1) / 2.0f;
    if (ppr_boxClip.IsEmpty()) {
      pr_vScreenCenter = FLOAT2D(fMidX, fMidY);
      fLeft = fX0 - fMidX;
      fRight = fX1 - fMidX;
      fTop = fY0 - fMidY;
      fBottom = fY1 - fMidY;
    } else {
      // coordinates count from the clip box's corner
      const FLOAT fClipX0 = ppr_boxClip.Min()(1), fClipY0 = ppr_boxClip.Min()(2);
      // With a screen 640 wide and a clip box from 100 to 300, the centre becomes 220 and the
      // edges -220 and -20. The perspective axis stays put although the clip box lies to one side
      // of it.
      pr_vScreenCenter = FLOAT2D(fMidX - fClipX0, fMidY - fClipY0);
      fLeft = fClipX0 - fMidX;
      fRight = ppr_boxClip.Max()(1) - fMidX;
      fTop = fClipY0 - fMidY;
      fBottom = ppr_boxClip.Max()(2) - fMidY;
    }
  }
  pr_plClipLeft = SidePlane(1, 0, -fLeft / ppr_fRatioX);
  pr_plClipRight = SidePlane(-1, 0, fRight / ppr_fRatioX);
  pr_plClipTop = SidePlane(0, -1, -fTop / ppr_fRatioY);
  pr_plClipBottom = SidePlane(0, 1, fBottom / ppr_fRatioY);

  PrepareDepthBuffer();
  ppr_fMipRatio = fWidth / (ppr_fRatioX * 640.0f);
  pr_bPrepared = TRUE;
}

BOOL CPerspectiveProjection3D::IsPerspective(void) const
{
  return TRUE;
}

void CPerspectiveProjection3D::PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = ObjectToView(vObject);
}

FLOAT CPerspectiveProjection3D::GetDistance(const FLOAT3D &vObject) const
{
  return ViewDistance(vObject);
}

void CPerspectiveProjection3D::ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const
{
  FLOAT3D vView;
  PreClip(vObject, vView);
  vScreen = FLOAT3D(vView(1) * ppr_fRatioX / vView(3) + pr_vScreenCenter(1),
                    vView(2) * ppr_fRatioY / vView(3) + pr_vScreenCenter(2), vView(3));
}

void CPerspectiveProjection3D::ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const
{
  vView = pr_mObjectToViewRotation * vObject;
}

void CPerspectiveProjection3D::ProjectAABBox(const FLOATaabbox3D &, FLOATaabbox3D &) const
{
}

void CPerspectiveProjection3D::PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const
{
  const FLOAT fOoZ = 1.0f / vView(3);
  // The third component of vScreen is passed through, so it keeps whatever the caller had there.
  vScreen = FLOAT3D(vView(1) * ppr_fRatioX * fOoZ + pr_vScreenCenter(1),
                    pr_vScreenCenter(2) - vView(2) * ppr_fRatioY * fOoZ, vScreen(3));
}

void CPerspectiveProjection3D::PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const
{
  PostClip(vView, vScreen);
  vScreen(3) = 1.0f / vView(3);
  // Ratio and depth are both negative in front of the viewer, so the size is positive: size 2 at z
  // = -10 with ratio -320 gives 64 pixels.
  fScreenSize = ppr_fRatioX * fSize * vScreen(3);
}

// Points beyond a plane slide along the line onto it; the far plane clips only when set.
ULONG CPerspectiveProjection3D::ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const
{
  // The low byte of the result describes vPoint0 and the next byte vPoint1: 0x80 for an end left
  // alone, 0x01 for one cut at the near plane, 0x02 at the far plane. A result of 0 means that
  // nothing of the line remains.
  ULONG ulCode0 = 0x80, ulCode1 = 0x80;
  auto MoveOnto = [](FLOAT3D &vMoved, const FLOAT3D &vOther, FLOAT fDMoved, FLOAT fDOther, FLOAT fZ) {
    // The two distances never have the same sign here, so the divisor is not zero. With the near
    // plane at 1 and ends at z = 0 and z = -5, the factor is -1 / -5 = 0.2. Depth is assigned
    // rather than interpolated, so it is exactly on the plane.
    const FLOAT fFactor = fDMoved / (fDMoved - fDOther);
    vMoved(1) -= (vMoved(1) - vOther(1)) * fFactor;
    vMoved(2) -= (vMoved(2) - vOther(2)) * fFactor;
    vMoved(3) = fZ;
  };
  const FLOAT fNear = pr_fNearClipDistance;
  const FLOAT fD0 = -fNear - vPoint0(3), fD1 = -fNear - vPoint1(3);
  if (fD0 <= 0 && fD1 <= 0) {
    return 0;
  }
  if (fD0 <= 0) {
    MoveOnto(vPoint0, vPoint1, fD0, fD1, -fNear);
    ulCode0 = 0x01;
  } else if (fD1 <= 0) {
    MoveOnto(vPoint1, vPoint0, fD1, fD0, -fNear);
    ulCode1 = 0x01;
  }
  const FLOAT fFar = pr_fFarClipDistance;
  // A negative far distance switches this plane off. The test uses the ends as the near plane left
  // them.
  if (fFar >= 0) {
    const FLOAT fG0 = vPoint0(3) + fFar, fG1 = vPoint1(3) + fFar;
    if (fG0 <= 0 && fG1 <= 0) {
      return 0;
    }
    if (fG0 <= 0) {
      MoveOnto(vPoint0, vPoint1, fG0, fG1, -fFar);
      ulCode0 = 0x02;
    } else if (fG1 <= 0) {
      MoveOnto(vPoint1, vPoint0, fG1, fG0, -fFar);
      ulCode1 = 0x02;
    }
  }
  return ulCode0 | (ulCode1 << 8);
}

INDEX CPerspectiveProjection3D::TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const
{
  return TestSphereToPlanes(vViewCenter, fRadius);
}

INDEX CPerspectiveProjection3D::TestBoxToFrustum(const FLOATobbox3D &boxView) const
{
  return TestBoxToPlanes(boxView);
}

void CPerspectiveProjection3D::RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const
{
  // Undoes ProjectCoordinate at depth -1; the transposed view rotation then turns the direction
  // back into world space.
  const FLOAT3D vView(-(vScreen(1) - pr_vScreenCenter(1)) / ppr_fRatioX,
                      -(vScreen(2) - pr_vScreenCenter(2)) / ppr_fRatioY, -1.0f);
  FLOAT3D vDirection = FLOATmatrix3D(pr_mWorldToView).Transpose() * vView;
  vDirection.Normalize();
  DirectionVectorToAngles(vDirection, plRay.pl_aOrientation);
  plRay.pl_vPosition = pr_vViewerPosition;
}

void CPerspectiveProjection3D::Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const
{
  ProjectPlaneBy(pr_mObjectToViewRotation, plObject, plView);
}

BOOL CPerspectiveProjection3D::IsObjectPlaneVisible(const FLOATplane3D &plObject) const
{
  const FLOAT3D vNormal = pr_mObjectToViewRotation * plObject.Normal();
  // The sum is the plane's distance in view space, where the viewer is the origin, so a negative
  // value puts the viewer on the side the normal points to.
  return vNormal % pr_vObjectToView + plObject.pl_distance < 0.0f;
}

BOOL CPerspectiveProjection3D::IsViewerPlaneVisible(const FLOATplane3D &plView) const
{
  // The small margin also rejects planes seen almost edge-on.
  return plView.pl_distance < -0.01f;
}

FLOAT CPerspectiveProjection3D::MipFactor(FLOAT fDistance) const
{
  // Each doubling of distance adds 1. At ratio -320 and width 640, distance 10 gives log2(32) = 5.
  // The absolute value is needed because ppr_fMipRatio is negative.
  return std::log2(std::fabs(fDistance * 1024.0f * ppr_fMipRatio));
}

FLOAT CPerspectiveProjection3D::MipFactor(void) const
{
  return -(pr_vObjectToView(3) * Tan(ppr_fFOVWidth / 2.0f));
}

void CPerspectiveProjection3D::MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const
{
  // Divides the plane equation by depth, which makes 1/z linear in PostClip's screen coordinates.
  // A plane through the viewer has distance 0 and no such gradient.
  const FLOAT fOoD = 1.0f / plView.pl_distance;
  const FLOAT fFactor = pr_fDepthBufferFactor;
  const FLOAT fDI = plView(1) * fFactor * fOoD / ppr_fRatioX;
  const FLOAT fDJ = plView(2) * fFactor * fOoD * (-1.0f / ppr_fRatioY);
  pgOoK.pg_f00 = fOoD * fFactor * plView(3) - pr_vScreenCenter(1) * fDI - pr_vScreenCenter(2) * fDJ;
  pgOoK.pg_fDOverDI = fDI;
  pgOoK.pg_fDOverDJ = fDJ;
}
