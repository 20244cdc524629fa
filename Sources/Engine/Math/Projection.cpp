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
