/*
 * Converts, blends, turns, moves, compares and streams placements. Conversions between systems go
 * through ProjectThrough, which takes the source system as the object and the target system as the
 * viewer, with a default placement standing for the absolute system. The track-ball and airplane
 * turns multiply matrices and decompose the product back into angles, while Rotate_HPB works on
 * the angles directly.
 */
#include <Engine/Math/Placement.h>
#include <Engine/Math/Projection.h>
#include <Engine/Base/Stream.h>

CPlacement3D::CPlacement3D(void)
{
}

CPlacement3D::CPlacement3D(const FLOAT3D &vPosition, const ANGLE3D &aOrientation)
  : pl_vPosition(vPosition), pl_aOrientation(aOrientation)
{
}

// A conversion is a projection of this placement from the object system into the viewer's.
static void ProjectThrough(CPlacement3D &pl, const CPlacement3D &plObject, const CPlacement3D &plViewer,
                           BOOL bSmooth)
{
  CSimpleProjection3D pr;
  pr.pr_plObject = plObject;
  pr.pr_plViewer = plViewer;
  // Prepare works from the two placements, so it must come after they are set and before anything
  // is projected.
  pr.Prepare();
  if (bSmooth) {
    pr.ProjectPlacementSmooth(pl, pl);
  } else {
    pr.ProjectPlacement(pl, pl);
  }
}

void CPlacement3D::AbsoluteToRelative(const CPlacement3D &plRef)
{
  ProjectThrough(*this, CPlacement3D(), plRef, FALSE);
}

void CPlacement3D::RelativeToAbsolute(const CPlacement3D &plRef)
{
  ProjectThrough(*this, plRef, CPlacement3D(), FALSE);
}

void CPlacement3D::RelativeToRelative(const CPlacement3D &plSource, const CPlacement3D &plTarget)
{
  ProjectThrough(*this, plSource, plTarget, FALSE);
}

void CPlacement3D::AbsoluteToRelativeSmooth(const CPlacement3D &plRef)
{
  ProjectThrough(*this, CPlacement3D(), plRef, TRUE);
}

void CPlacement3D::RelativeToAbsoluteSmooth(const CPlacement3D &plRef)
{
  ProjectThrough(*this, plRef, CPlacement3D(), TRUE);
}

void CPlacement3D::RelativeToRelativeSmooth(const CPlacement3D &plSource, const CPlacement3D &plTarget)
{
  ProjectThrough(*this, plSource, plTarget, TRUE);
}

// An angle in [0, 360), computed in double.
static FLOAT WrapAngle360(ANGLE a)
{
  // The inner fmod keeps the sign of the angle, so 360 is added and the outer one wraps again: -90
  // gives 270, and 450 gives 90, then 450, then 90.
  return FLOAT(std::fmod(std::fmod(DOUBLE(a), 360.0) + 360.0, 360.0));
}

CPlacement3D &CPlacement3D::Lerp(const CPlacement3D &pl0, const CPlacement3D &pl1, FLOAT fFactor)
{
  pl_vPosition = pl0.pl_vPosition + (pl1.pl_vPosition - pl0.pl_vPosition) * fFactor;
  for (int i = 1; i <= 3; i++) {
    const ANGLE a0 = pl0.pl_aOrientation(i);
    // Both angles are wrapped first, so one correction by 360 is enough to get the short way. From
    // 350 to 10 the difference is -340, which becomes 20; halfway the result is 360, not 0.
    FLOAT fDelta = WrapAngle360(pl1.pl_aOrientation(i)) - WrapAngle360(a0);
    if (fDelta > 180.0f) {
      fDelta -= 360.0f;
    } else if (fDelta < -180.0f) {
      fDelta += 360.0f;
    }
    // from the start angle as it is, so the result stays in the start's own range
    pl_aOrientation(i) = a0 + fDelta * fFactor;
  }
  return *this;
}

void CPlacement3D::Rotate_TrackBall(const ANGLE3D &aRotation)
{
  FLOATmatrix3D mRotation, mOrientation;
  MakeRotationMatrixFast(mRotation, aRotation);
  MakeRotationMatrixFast(mOrientation, pl_aOrientation);
  // With the turn on the left it acts after the orientation, hence about the absolute axes. The
  // position stays.
  DecomposeRotationMatrix(pl_aOrientation, mRotation * mOrientation);
}

void CPlacement3D::Rotate_Airplane(const ANGLE3D &aRotation)
{
  FLOATmatrix3D mRotation, mOrientation;
  MakeRotationMatrixFast(mRotation, aRotation);
  MakeRotationMatrixFast(mOrientation, pl_aOrientation);
  // The factors stand the other way round than in Rotate_TrackBall, so the turn acts first, in the
  // placement's own axes.
  DecomposeRotationMatrixNoSnap(pl_aOrientation, mOrientation * mRotation);
}

void CPlacement3D::Rotate_HPB(const ANGLE3D &aRotation)
{
  pl_aOrientation += aRotation;
}

void CPlacement3D::Translate_OwnSystem(const FLOAT3D &vTranslation)
{
  FLOATmatrix3D mOrientation;
  MakeRotationMatrixFast(mOrientation, pl_aOrientation);
  // The orientation matrix takes the move from the placement's own axes to the absolute ones, in
  // which the position is kept.
  pl_vPosition += mOrientation * vTranslation;
}

void CPlacement3D::Translate_AbsoluteSystem(const FLOAT3D &vTranslation)
{
  pl_vPosition += vTranslation;
}

BOOL CPlacement3D::operator==(const CPlacement3D &pl) const
{
  // Angles are compared as numbers, so headings of 0 and 360 count as different.
  return pl_vPosition == pl.pl_vPosition && pl_aOrientation == pl.pl_aOrientation;
}

BOOL CPlacement3D::operator!=(const CPlacement3D &pl) const
{
  return !(*this == pl);
}

CTStream &operator<<(CTStream &strm, const CPlacement3D &pl)
{
  for (int i = 1; i <= 3; i++) {
    strm << pl.pl_vPosition(i);
  }
  for (int i = 1; i <= 3; i++) {
    strm << pl.pl_aOrientation(i);
  }
  return strm;
}

CTStream &operator>>(CTStream &strm, CPlacement3D &pl)
{
  // The order must match the writing operator: position first, then orientation.
  for (int i = 1; i <= 3; i++) {
    strm >> pl.pl_vPosition(i);
  }
  for (int i = 1; i <= 3; i++) {
    strm >> pl.pl_aOrientation(i);
  }
  return strm;
}
