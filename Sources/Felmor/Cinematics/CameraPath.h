#pragma once
// The mathematics of a moving camera's flight over a loop of camera markers, as plain functions:
// a Kochanek-Bartels (tension, continuity, bias) cubic Hermite spline for position and field of
// view, and its quaternion counterpart (spherical quadrangle interpolation) for orientation. The
// pyramid space ship flies its loops of markers on the same curves.
//
// A segment runs from marker cur to marker next; prev comes before cur and after follows next.
// Each marker gives its "Delta time" (the flight from it to the next) and its tension T,
// continuity C and bias B. The tangent leaving cur is
//   s (b (P_cur - P_prev) + a (P_next - P_cur)),   a, b, s from cur's T, C, B (Outgoing...)
// and the one arriving at next
//   s' (b' (P_next - P_cur) + a' (P_after - P_next)), a', b', s' from next's (Incoming...);
// orientations take the same weights on quaternion logarithms.
//
// Quaternions are (w, x, y, z) in FLOATquat3D; the threshold constants are part of the curve's
// shape, so they are kept as they are.

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Quaternion.h>

// The weights of a spline tangent at one marker.
struct CameraSplineWeights {
  FLOAT csw_fA;   // of the segment after the marker
  FLOAT csw_fB;   // of the segment before it
};

DECL_DLL CameraSplineWeights CameraOutgoingWeights(FLOAT fTension, FLOAT fContinuity, FLOAT fBias);  // leaving cur
DECL_DLL CameraSplineWeights CameraIncomingWeights(FLOAT fTension, FLOAT fContinuity, FLOAT fBias);  // arriving at next
DECL_DLL FLOAT CameraOutgoingScale(FLOAT fDeltaPrev, FLOAT fDeltaCur);   // 2 Δcur / (Δprev + Δcur)
DECL_DLL FLOAT CameraIncomingScale(FLOAT fDeltaCur, FLOAT fDeltaNext);   // 2 Δcur / (Δcur + Δnext)
// s (b dBefore + a dAfter): a tangent from the differences before and after the marker
DECL_DLL FLOAT3D CameraTangent(FLOAT fScale, const CameraSplineWeights &csw, const FLOAT3D &vBefore, const FLOAT3D &vAfter);
DECL_DLL FLOAT CameraTangent(FLOAT fScale, const CameraSplineWeights &csw, FLOAT fBefore, FLOAT fAfter);

// The cubic Hermite basis at t (not clamped): h1 from, h2 to, h3 tangent from, h4 tangent to.
DECL_DLL void CameraHermiteBasis(FLOAT fT, FLOAT &fH1, FLOAT &fH2, FLOAT &fH3, FLOAT &fH4);
DECL_DLL FLOAT3D CameraHermite(FLOAT fT, const FLOAT3D &vFrom, const FLOAT3D &vTo, const FLOAT3D &vTangentFrom,
                               const FLOAT3D &vTangentTo);
DECL_DLL FLOAT CameraHermite(FLOAT fT, FLOAT fFrom, FLOAT fTo, FLOAT fTangentFrom, FLOAT fTangentTo);

// qHeading × qPitch × qBanking of angles in degrees, sines and cosines in double precision.
DECL_DLL FLOATquat3D CameraAnglesToQuaternion(const ANGLE3D &a);
DECL_DLL FLOATquat3D CameraInverse(const FLOATquat3D &q);    // conjugate divided by the length
DECL_DLL FLOATquat3D CameraLog(const FLOATquat3D &q);        // w 0; the vector part alone near sin θ = 0
DECL_DLL FLOATquat3D CameraExp(const FLOATquat3D &q);        // of the vector part; w ignored
// prev, cur, next and after turned onto one hemisphere, each against the one before, in that order
DECL_DLL void CameraFixSigns(FLOATquat3D aq[4]);

// The orientation tangents at cur and next of prev, cur, next, after (their signs fixed).
struct CameraRotationSegment {
  FLOATquat3D crs_qRotFrom, crs_qRotTo;       // cur's and next's orientations
  FLOATquat3D crs_qInnerFrom, crs_qInnerTo;   // the inner control orientations
};
DECL_DLL CameraRotationSegment CameraRotationControls(const FLOATquat3D aq[4], FLOAT fScaleOut,
                                                      const CameraSplineWeights &cswOut, FLOAT fScaleIn,
                                                      const CameraSplineWeights &cswIn);
// Slerp of the ends and of the inner points by t, then from the first to the second by 2t(1 - t).
DECL_DLL FLOATquat3D CameraQuadrangle(FLOAT fT, const CameraRotationSegment &crs);
// The rotation matrix of a unit quaternion, elements within 0.00001 of 0 or 1 snapped to them.
DECL_DLL void CameraQuaternionToMatrix(const FLOATquat3D &q, FLOATmatrix3D &m);
