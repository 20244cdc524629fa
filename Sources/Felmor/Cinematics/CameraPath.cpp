/*
 * Turns the values and timings of four neighbouring markers into a position, a scalar or an
 * orientation at fraction t of one segment. For positions and scalars, weights and scales make two
 * tangents, which CameraHermite blends with the end values. For orientations, angles become
 * quaternions, CameraFixSigns aligns the four, CameraRotationControls derives the inner points and
 * CameraQuadrangle evaluates them at t. No state is kept between calls.
 */
#include <Felmor/Cinematics/CameraPath.h>
#include <Engine/Ska/AnimSet.h>

#include <cmath>

// degrees to radians, as the markers' angles are converted
static const FLOAT _fDegToRad = 0.017453292f;

// With all three at 0 both weights are 0.5, so at scale 1 the tangent is half the way from prev to
// next; tension 1 makes it zero.
CameraSplineWeights CameraOutgoingWeights(FLOAT fTension, FLOAT fContinuity, FLOAT fBias)
{
  const FLOAT fT = 1.0f - fTension;
  return {0.5f * fT * (1.0f - fContinuity) * (1.0f - fBias), 0.5f * fT * (1.0f + fContinuity) * (1.0f + fBias)};
}

// Continuity enters with the opposite sign to the outgoing weights, so a non-zero value can make
// the tangents on the two sides of a marker differ, giving a corner.
CameraSplineWeights CameraIncomingWeights(FLOAT fTension, FLOAT fContinuity, FLOAT fBias)
{
  const FLOAT fT = 1.0f - fTension;
  return {0.5f * fT * (1.0f + fContinuity) * (1.0f - fBias), 0.5f * fT * (1.0f - fContinuity) * (1.0f + fBias)};
}

// Fits the tangent to this segment's share of the time: deltas 1 and 3 give 1.5, equal deltas give
// 1. The sum must not be 0.
FLOAT CameraOutgoingScale(FLOAT fDeltaPrev, FLOAT fDeltaCur)
{
  return 2.0f * fDeltaCur / (fDeltaPrev + fDeltaCur);
}

FLOAT CameraIncomingScale(FLOAT fDeltaCur, FLOAT fDeltaNext)
{
  return 2.0f * fDeltaCur / (fDeltaCur + fDeltaNext);
}

FLOAT3D CameraTangent(FLOAT fScale, const CameraSplineWeights &csw, const FLOAT3D &vBefore, const FLOAT3D &vAfter)
{
  return (vBefore * csw.csw_fB + vAfter * csw.csw_fA) * fScale;
}

FLOAT CameraTangent(FLOAT fScale, const CameraSplineWeights &csw, FLOAT fBefore, FLOAT fAfter)
{
  return fScale * (csw.csw_fB * fBefore + csw.csw_fA * fAfter);
}

void CameraHermiteBasis(FLOAT fT, FLOAT &fH1, FLOAT &fH2, FLOAT &fH3, FLOAT &fH4)
{
  const FLOAT fT2 = fT * fT;
  const FLOAT fT3 = fT2 * fT;
  fH1 = 2.0f * fT3 - 3.0f * fT2 + 1.0f;
  fH2 = -2.0f * fT3 + 3.0f * fT2;
  fH3 = fT3 - 2.0f * fT2 + fT;
  fH4 = fT3 - fT2;
}

FLOAT3D CameraHermite(FLOAT fT, const FLOAT3D &vFrom, const FLOAT3D &vTo, const FLOAT3D &vTangentFrom,
                      const FLOAT3D &vTangentTo)
{
  FLOAT fH1, fH2, fH3, fH4;
  CameraHermiteBasis(fT, fH1, fH2, fH3, fH4);
  return vFrom * fH1 + vTo * fH2 + vTangentFrom * fH3 + vTangentTo * fH4;
}

FLOAT CameraHermite(FLOAT fT, FLOAT fFrom, FLOAT fTo, FLOAT fTangentFrom, FLOAT fTangentTo)
{
  FLOAT fH1, fH2, fH3, fH4;
  CameraHermiteBasis(fT, fH1, fH2, fH3, fH4);
  return fFrom * fH1 + fTo * fH2 + fTangentFrom * fH3 + fTangentTo * fH4;
}

FLOATquat3D CameraAnglesToQuaternion(const ANGLE3D &a)
{
  const double dH = double(a(1) * _fDegToRad) / 2.0;
  const double dP = double(a(2) * _fDegToRad) / 2.0;
  const double dB = double(a(3) * _fDegToRad) / 2.0;
  const FLOATquat3D qH(FLOAT(cos(dH)), 0.0f, FLOAT(sin(dH)), 0.0f);
  const FLOATquat3D qP(FLOAT(cos(dP)), FLOAT(sin(dP)), 0.0f, 0.0f);
  const FLOATquat3D qB(FLOAT(cos(dB)), 0.0f, 0.0f, FLOAT(sin(dB)));
  // The rightmost factor acts first: banking, then pitch, then heading.
  return qH * qP * qB;
}

FLOATquat3D CameraInverse(const FLOATquat3D &q)
{
  return (~q) * (1.0f / q.Norm());
}

FLOATquat3D CameraLog(const FLOATquat3D &q)
{
  FLOATquat3D qLog(0.0f, q.q_x, q.q_y, q.q_z);
  // Rounding can push w past 1, where acosf has no result.
  if (fabsf(q.q_w) < 1.0f) {
    const FLOAT fTheta = acosf(q.q_w);
    const FLOAT fSin = sinf(fTheta);
    if (fabsf(fSin) >= 0.001f) {
      const FLOAT fScale = fTheta / fSin;
      qLog = FLOATquat3D(0.0f, q.q_x * fScale, q.q_y * fScale, q.q_z * fScale);
    }
  }
  return qLog;
}

FLOATquat3D CameraExp(const FLOATquat3D &q)
{
  const FLOAT fTheta = sqrtf(q.q_x * q.q_x + q.q_y * q.q_y + q.q_z * q.q_z);
  const FLOAT fSin = sinf(fTheta);
  // Also avoids 0 / 0 when the vector part is zero.
  if (fabsf(fSin) >= 0.001f) {
    const FLOAT fScale = fSin / fTheta;
    return FLOATquat3D(cosf(fTheta), q.q_x * fScale, q.q_y * fScale, q.q_z * fScale);
  }
  return FLOATquat3D(cosf(fTheta), q.q_x, q.q_y, q.q_z);
}

// q and -q are the same rotation, but Slerp and the logarithms depend on the sign. Each comparison
// uses the neighbour as already turned, so the order matters.
void CameraFixSigns(FLOATquat3D aq[4])
{
  for (INDEX i = 1; i < 4; i++) {
    if (aq[i - 1] % aq[i] < 0.0f) {
      aq[i] = -aq[i];
    }
  }
}

CameraRotationSegment CameraRotationControls(const FLOATquat3D aq[4], FLOAT fScaleOut, const CameraSplineWeights &cswOut,
                                             FLOAT fScaleIn, const CameraSplineWeights &cswIn)
{
  const FLOATquat3D &qPrev = aq[0], &qCur = aq[1], &qNext = aq[2], &qAfter = aq[3];
  const FLOATquat3D g1 = CameraLog(CameraInverse(qPrev) * qCur);
  const FLOATquat3D g2 = CameraLog(CameraInverse(qCur) * qNext);
  const FLOATquat3D g3 = CameraLog(CameraInverse(qNext) * qAfter);
  const FLOATquat3D qTS = (g1 * cswOut.csw_fB + g2 * cswOut.csw_fA) * fScaleOut;
  const FLOATquat3D qTD = (g2 * cswIn.csw_fB + g3 * cswIn.csw_fA) * fScaleIn;
  CameraRotationSegment crs;
  crs.crs_qRotFrom = qCur;
  crs.crs_qRotTo = qNext;
  // In a steady turn g1, g2 and g3 are equal; with weights 0.5 and scales 1 both exponents vanish,
  // the inner points equal the ends and the curve is a plain Slerp.
  crs.crs_qInnerFrom = qCur * CameraExp((qTS - g2) * 0.5f);
  crs.crs_qInnerTo = qNext * CameraExp((g2 - qTD) * 0.5f);
  return crs;
}

FLOATquat3D CameraQuadrangle(FLOAT fT, const CameraRotationSegment &crs)
{
  const FLOATquat3D q1 = Slerp(fT, crs.crs_qRotFrom, crs.crs_qRotTo);
  const FLOATquat3D q2 = Slerp(fT, crs.crs_qInnerFrom, crs.crs_qInnerTo);
  // The blend is 0 at both ends, so the markers' orientations are met exactly, and peaks at 0.5
  // for t = 0.5.
  return Slerp(2.0f * fT * (1.0f - fT), q1, q2);
}

void CameraQuaternionToMatrix(const FLOATquat3D &q, FLOATmatrix3D &m)
{
  q.ToMatrix(m);
}
