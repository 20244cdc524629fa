/*
 * Describes how a texture lies on a plane and converts that between several forms. A definition is
 * a 2x2 matrix and a shift relative to the default frame that FromPlane derives from the plane,
 * with (u, v) = matrix * (s, t) - shift. It therefore has meaning only together with the same
 * default frame. Most edits convert to vectors in space, change those and convert back with
 * FromMappingVectors, while Rotate goes through the angles and stretches of the UI form.
 */
#include <Engine/Math/TextureMapping.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <Engine/Base/Stream.h>

// ---------------------------------------------------------------- default frames

// Floors and ceilings (normals mostly vertical) get U along world z; walls get U horizontal.
void CMappingVectors::FromPlane(const FLOATplane3D &pl)
{
  // The helper axis is chosen so that it cannot be parallel to the normal, which would make the
  // cross product zero. Normal (0, 1, 0) gives U = (0, 0, 1) and V = (-1, 0, 0); normal (0, 0, 1)
  // gives U = (1, 0, 0) and V = (0, -1, 0).
  const FLOAT3D &vNormal = pl.Normal();
  const FLOAT3D vAux = std::fabs(vNormal(2)) > 0.5f ? FLOAT3D(1, 0, 0) : FLOAT3D(0, 1, 0);
  mv_vOrigin = pl.ReferencePoint();
  mv_vUAxis = (vAux * vNormal).Normalize();
  mv_vVAxis = mv_vUAxis * vNormal;
}

void CMappingVectors::FromPlane_DOUBLE(const DOUBLEplane3D &pl)
{
  FromPlane(FLOATplane3D(pl));
}

void CMappingVectors::ToPlane(FLOATplane3D &pl) const
{
  // V times U, in this order, gives back the normal that FromPlane started from; the other order
  // would flip the plane.
  const FLOAT3D vNormal = (mv_vVAxis * mv_vUAxis).Normalize();
  pl = FLOATplane3D(vNormal, vNormal % mv_vOrigin);
}

// ---------------------------------------------------------------- definitions

CMappingDefinition::CMappingDefinition(void)
  : md_fUFromS(1.0f), md_fUFromT(0.0f), md_fVFromS(0.0f), md_fVFromT(1.0f), md_fUShift(0.0f), md_fVShift(0.0f)
{
}

// (x, y) with A·(x, y) = (p, q).
static void SolveRows(const CMappingDefinition &md, FLOAT p, FLOAT q, FLOAT &x, FLOAT &y)
{
  // Cramer's rule. The matrix must be invertible, so U and V may not depend on s and t in the same
  // proportion.
  const FLOAT fDet = md.md_fUFromS * md.md_fVFromT - md.md_fUFromT * md.md_fVFromS;
  x = (md.md_fVFromT * p - md.md_fUFromT * q) / fDet;
  y = (md.md_fUFromS * q - md.md_fVFromS * p) / fDet;
}

// Coordinates of a point along the default axes, from the default origin.
static void DefaultCoordinates(const CMappingVectors &mvDefault, const FLOAT3D &v, FLOAT &s, FLOAT &t)
{
  const FLOAT3D vRelative = v - mvDefault.mv_vOrigin;
  s = vRelative % mvDefault.mv_vUAxis;
  t = vRelative % mvDefault.mv_vVAxis;
}

// The point moved onto the plane of the default frame along the frame's normal.
static FLOAT3D OntoPlane(const CMappingVectors &mvDefault, const FLOAT3D &v)
{
  // This normal points opposite to the plane's own, but it is used twice in the product below, so
  // its sign cancels.
  const FLOAT3D vNormal = (mvDefault.mv_vUAxis * mvDefault.mv_vVAxis).Normalize();
  return v - vNormal * ((v - mvDefault.mv_vOrigin) % vNormal);
}

// An angle in [−180, 180).
static ANGLE WrapAngle180(ANGLE a)
{
  // fmod keeps the sign of its argument, hence the second round: -190 becomes -10, then 350, then
  // 170. An input of 180 comes out as -180.
  return FLOAT(std::fmod(std::fmod(DOUBLE(a) + 180.0, 360.0) + 360.0, 360.0) - 180.0);
}

void CMappingDefinition::ToUI(CMappingDefinitionUI &mdui) const
{
  const ANGLE aU = ToDegrees(std::atan2(DOUBLE(md_fUFromT), DOUBLE(md_fUFromS)));
  const ANGLE aV = ToDegrees(std::atan2(DOUBLE(md_fVFromT), DOUBLE(md_fVFromS)));
  // An unrotated V row points along t, at 90 degrees, so both rotations are 0 for the default
  // definition. FromUI reverses the same two formulas.
  mdui.mdui_aVRotation = 90.0f - aV;
  mdui.mdui_aURotation = -aU;
  Snap(mdui.mdui_aVRotation, 0.001f);
  Snap(mdui.mdui_aURotation, 0.001f);
  mdui.mdui_aVRotation = WrapAngle180(mdui.mdui_aVRotation);
  mdui.mdui_aURotation = WrapAngle180(mdui.mdui_aURotation);
  // Stretch is the reciprocal of the row's length: a row of length 2 repeats the texture twice per
  // unit and shows as 0.5. A row of zeros has no stretch.
  mdui.mdui_fUStretch = 1.0f / std::sqrt(md_fUFromS * md_fUFromS + md_fUFromT * md_fUFromT);
  mdui.mdui_fVStretch = 1.0f / std::sqrt(md_fVFromS * md_fVFromS + md_fVFromT * md_fVFromT);
  mdui.mdui_fUShift = md_fUShift;
  mdui.mdui_fVShift = md_fVShift;
}

void CMappingDefinition::FromUI(const CMappingDefinitionUI &mdui)
{
  md_fUFromS = Cos(-mdui.mdui_aURotation) / mdui.mdui_fUStretch;
  md_fUFromT = Sin(-mdui.mdui_aURotation) / mdui.mdui_fUStretch;
  md_fVFromS = Cos(90.0f - mdui.mdui_aVRotation) / mdui.mdui_fVStretch;
  md_fVFromT = Sin(90.0f - mdui.mdui_aVRotation) / mdui.mdui_fVStretch;
  md_fUShift = mdui.mdui_fUShift;
  md_fVShift = mdui.mdui_fVShift;
}

// The axes here are gradients: a point's u is its offset from mv_vOrigin dotted with mv_vUAxis.
// The origin is the point where u and v are both 0. With md_fUFromS = 2 and the rest at default,
// the U axis has length 2.
void CMappingDefinition::MakeMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const
{
  const FLOAT3D &vU = mvDefault.mv_vUAxis, &vV = mvDefault.mv_vVAxis;
  FLOAT x, y;
  SolveRows(*this, md_fUShift, md_fVShift, x, y);
  mv.mv_vUAxis = vU * md_fUFromS + vV * md_fUFromT;
  mv.mv_vVAxis = vU * md_fVFromS + vV * md_fVFromT;
  mv.mv_vOrigin = mvDefault.mv_vOrigin + vU * x + vV * y;
}

// The origin solved in the result's own axes: (origin − O)·U′ = p and (origin − O)·V′ = q.
void CMappingDefinition::TransformMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const
{
  const FLOAT3D &vU = mvDefault.mv_vUAxis, &vV = mvDefault.mv_vVAxis;
  const FLOAT3D vU1 = vU * md_fUFromS + vV * md_fUFromT;
  const FLOAT3D vV1 = vU * md_fVFromS + vV * md_fVFromT;
  // These products are needed because the new axes may be neither perpendicular nor of unit
  // length. In exact arithmetic the origin is the one MakeMappingVectors finds.
  const FLOAT fUU = vU1 % vU1, fUV = vU1 % vV1, fVV = vV1 % vV1;
  const FLOAT fDet = fUU * fVV - fUV * fUV;
  const FLOAT x = (fVV * md_fUShift - fUV * md_fVShift) / fDet;
  const FLOAT y = (fUU * md_fVShift - fUV * md_fUShift) / fDet;
  mv.mv_vUAxis = vU1;
  mv.mv_vVAxis = vV1;
  mv.mv_vOrigin = mvDefault.mv_vOrigin + vU1 * x + vV1 * y;
}

void CMappingDefinition::ToMappingVectors(const CMappingVectors &mvDefault, CMappingVectors &mv) const
{
  const FLOAT3D &vU = mvDefault.mv_vUAxis, &vV = mvDefault.mv_vVAxis;
  const FLOAT fDet = md_fUFromS * md_fVFromT - md_fUFromT * md_fVFromS;
  FLOAT x, y;
  SolveRows(*this, md_fUShift, md_fVShift, x, y);
  mv.mv_vOrigin = mvDefault.mv_vOrigin + vU * x + vV * y;
  // These axes are steps in space, the columns of the inverse matrix: moving by mv_vUAxis raises u
  // by 1 and leaves v alone. With md_fUFromS = 2 and the rest at default, the U axis has length
  // 0.5.
  mv.mv_vUAxis = (vU * md_fVFromT - vV * md_fVFromS) / fDet;
  mv.mv_vVAxis = (vV * md_fUFromS - vU * md_fUFromT) / fDet;
}

// Inverse of ToMappingVectors, so it expects step axes and not the gradients from
// MakeMappingVectors. Parts of the vectors along the default frame's normal are dropped by the dot
// products.
void CMappingDefinition::FromMappingVectors(const CMappingVectors &mvDefault, const CMappingVectors &mv)
{
  const FLOAT3D &vU = mvDefault.mv_vUAxis, &vV = mvDefault.mv_vVAxis;
  // the inverse of [[U′·U, V′·U], [U′·V, V′·V]]
  const FLOAT m11 = mv.mv_vUAxis % vU, m12 = mv.mv_vVAxis % vU;
  const FLOAT m21 = mv.mv_vUAxis % vV, m22 = mv.mv_vVAxis % vV;
  const FLOAT fDet = m11 * m22 - m12 * m21;
  md_fUFromS = m22 / fDet;
  md_fUFromT = -m12 / fDet;
  md_fVFromS = -m21 / fDet;
  md_fVFromT = m11 / fDet;
  FLOAT s, t;
  DefaultCoordinates(mvDefault, mv.mv_vOrigin, s, t);
  // The shift is the matrix applied to the origin's coordinates, which makes u and v 0 there.
  md_fUShift = md_fUFromS * s + md_fUFromT * t;
  md_fVShift = md_fVFromS * s + md_fVFromT * t;
}

void CMappingDefinition::GetTextureCoordinates(const CMappingVectors &mvDefault, const FLOAT3D &vSpace,
                                               PIX2D &vTexture) const
{
  FLOAT s, t;
  DefaultCoordinates(mvDefault, vSpace, s, t);
  // One texture unit is 1024 steps, and the result is rounded to whole steps, so
  // GetSpaceCoordinates returns the point only to that accuracy.
  vTexture(1) = FloatToInt(1024.0f * (md_fUFromS * s + md_fUFromT * t - md_fUShift));
  vTexture(2) = FloatToInt(1024.0f * (md_fVFromS * s + md_fVFromT * t - md_fVShift));
}

void CMappingDefinition::GetSpaceCoordinates(const CMappingVectors &mvDefault, const PIX2D &vTexture,
                                             FLOAT3D &vSpace) const
{
  FLOAT x, y;
  SolveRows(*this, vTexture(1) / 1024.0f + md_fUShift, vTexture(2) / 1024.0f + md_fVShift, x, y);
  vSpace = mvDefault.mv_vOrigin + mvDefault.mv_vUAxis * x + mvDefault.mv_vVAxis * y;
}

// ---------------------------------------------------------------- editing

void CMappingDefinition::Translate(const CMappingVectors &mvDefault, const FLOAT3D &vOffset)
{
  CMappingVectors mv;
  ToMappingVectors(mvDefault, mv);
  const FLOAT3D vNormal = (mvDefault.mv_vUAxis * mvDefault.mv_vVAxis).Normalize();
  // Only the part of the offset within the plane is kept. Moving by 1 along U under the default
  // definition raises the shift by 1, so u at a fixed point falls by 1.
  mv.mv_vOrigin += vOffset - vNormal * (vNormal % vOffset);
  FromMappingVectors(mvDefault, mv);
}

// The centre keeps its texture coordinates in whole 1/1024 units, so repeated turns about one
// point do not let the texture creep.
void CMappingDefinition::Rotate(const CMappingVectors &mvDefault, const FLOAT3D &vCenter, ANGLE aAngle)
{
  FLOAT s, t;
  DefaultCoordinates(mvDefault, OntoPlane(mvDefault, vCenter), s, t);
  // The old matrix is saved because FromUI overwrites it; the shifts come through ToUI and FromUI
  // unchanged.
  const CMappingDefinition mdOld = *this;
  CMappingDefinitionUI mdui;
  ToUI(mdui);
  mdui.mdui_aURotation += aAngle;
  mdui.mdui_aVRotation += aAngle;
  FromUI(mdui);
  auto Units = [](FLOAT f) { return FloatToInt(1024.0f * f); };
  const FLOAT fUOld = mdOld.md_fUFromS * s + mdOld.md_fUFromT * t + md_fUShift;
  const FLOAT fVOld = mdOld.md_fVFromS * s + mdOld.md_fVFromT * t + md_fVShift;
  const FLOAT fUNew = md_fUFromS * s + md_fUFromT * t + md_fUShift;
  const FLOAT fVNew = md_fVFromS * s + md_fVFromT * t + md_fVShift;
  // The shift is subtracted from the matrix result, so it must grow by as much as that result grew
  // at the centre. With the default definition, centre (2, 0) and a turn of 90, the U result goes
  // from 2 to 0 and the shift becomes -2, so u at the centre is still 2.
  md_fUShift += (Units(fUNew) - Units(fUOld)) / 1024.0f;
  md_fVShift += (Units(fVNew) - Units(fVOld)) / 1024.0f;
}

void CMappingDefinition::Center(const CMappingVectors &mvDefault, const FLOAT3D &vCenter)
{
  CMappingVectors mv;
  ToMappingVectors(mvDefault, mv);
  FromMappingVectors(mvDefault, mv);
  FLOAT s, t;
  DefaultCoordinates(mvDefault, OntoPlane(mvDefault, vCenter), s, t);
  // Makes u and v 0 at the centre while the matrix keeps its rotation and stretch.
  md_fUShift = md_fUFromS * s + md_fUFromT * t;
  md_fVShift = md_fVFromS * s + md_fVFromT * t;
}

void CMappingDefinition::ProjectMapping(const FLOATplane3D &plSource, const CMappingDefinition &mdSource,
                                        const FLOATplane3D &plTarget)
{
  CMappingVectors mvDefaultSource, mv;
  mvDefaultSource.FromPlane(plSource);
  mdSource.ToMappingVectors(mvDefaultSource, mv);
  const FLOAT3D &vN = plSource.Normal(), &vNT = plTarget.Normal();
  const FLOAT fNTN = vNT % vN;
  // Origin and axes slide along the source normal until they lie in the target plane, so the
  // texture looks unchanged when seen along that normal. On a target tilted by 45 degrees, the
  // axis running up the slope grows to 1.41 times its length. The planes must not be
  // perpendicular, as fNTN would be 0.
  mv.mv_vOrigin -= vN * (((vNT % mv.mv_vOrigin) - plTarget.pl_distance) / fNTN);
  mv.mv_vUAxis -= vN * ((vNT % mv.mv_vUAxis) / fNTN);
  mv.mv_vVAxis -= vN * ((vNT % mv.mv_vVAxis) / fNTN);
  CMappingVectors mvDefaultTarget;
  mvDefaultTarget.FromPlane(plTarget);
  FromMappingVectors(mvDefaultTarget, mv);
}

void CMappingDefinition::Transform(const FLOATplane3D &plPolygon, const CPlacement3D &plSource,
                                   const CPlacement3D &plTarget)
{
  // The source placement acts as the object and the target placement as the viewer, so the mapping
  // is carried from one's space into the other's. Prepare must come after both are set.
  CSimpleProjection3D_DOUBLE pr;
  pr.prd_plObject = plSource;
  pr.prd_plViewer = plTarget;
  pr.Prepare();
  CMappingDefinition mdResult;
  pr.ProjectMapping(*this, DOUBLEplane3D(plPolygon), mdResult);
  *this = mdResult;
}

// ---------------------------------------------------------------- streams

// The older form held a rotation and two offsets; its first value is not used any more.
void CMappingDefinition::ReadOld_t(CTStream &strm)
{
  FLOAT fUnused, fAngle, fUOld, fVOld;
  strm >> fUnused >> fAngle >> fUOld >> fVOld;
  // Gives the same rows as FromUI with both rotations at fAngle and both stretches at 1. The
  // offsets change sign because shifts are subtracted.
  md_fUFromS = Cos(fAngle);
  md_fUFromT = -Sin(fAngle);
  md_fVFromS = Sin(fAngle);
  md_fVFromT = Cos(fAngle);
  md_fUShift = -fUOld;
  md_fVShift = -fVOld;
}

// The order of the values is the stored format and must stay the same as in the reading operator.
CTStream &operator<<(CTStream &strm, const CMappingDefinition &md)
{
  strm << md.md_fUFromS << md.md_fUFromT << md.md_fVFromS << md.md_fVFromT << md.md_fUShift << md.md_fVShift;
  return strm;
}

CTStream &operator>>(CTStream &strm, CMappingDefinition &md)
{
  strm >> md.md_fUFromS >> md.md_fUFromT >> md.md_fVFromS >> md.md_fVFromT >> md.md_fUShift >> md.md_fVShift;
  return strm;
}
