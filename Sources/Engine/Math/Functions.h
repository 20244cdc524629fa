#pragma once
// Scalar helpers of the geometry code: angles, rounding, snapping and validity of floats.
//
// Angles (ANGLE) are float degrees. Degrees become radians by one float multiplication with
// 0.017453292; radians become degrees in double as x · 180 / π, with π rounded to float. Sines
// and cosines of angles are computed in double and rounded to float, so rotation matrices come
// out the same whichever way the compiler would have evaluated float library calls.

#include <Engine/Base/Types.h>
#include <cmath>
#include <cstring>

typedef FLOAT ANGLE;                                     // degrees

inline FLOAT ToRadians(ANGLE a);                         // degrees to radians, in float
inline FLOAT ToDegrees(DOUBLE dRadians);                 // radians to degrees, in double, rounded
inline FLOAT Sin(ANGLE a);                               // sine of an angle in degrees
inline FLOAT Cos(ANGLE a);                               // cosine of an angle in degrees
inline FLOAT Tan(ANGLE a);                               // tangent of an angle in degrees
inline SLONG FloatToInt(FLOAT f);                        // nearest integer, halves to even; INT_MIN when out of range
inline void Snap(FLOAT &x, FLOAT fStep);                 // rounds x to the nearest multiple of fStep
inline void Snap(DOUBLE &x, DOUBLE dStep);               // same in double
inline BOOL IsValidFloat(float f);                       // an ordinary finite number, not the debug fill
inline BOOL IsValidDouble(double d);                     // same for doubles
inline INDEX FloorLog2(SLONG sl);                         // the largest n with 2^n <= sl; 0 for sl <= 1
template<class Type> inline Type Clamp(Type x, Type tMin, Type tMax); // x limited to [tMin, tMax]; NaN gives tMin
template<class Type> inline Type Lerp(Type t0, Type t1, Type tFactor); // t0 + (t1 − t0) · tFactor
template<class Type> inline Type Sgn(Type x);            // +1, −1 or 0

inline INDEX FloorLog2(SLONG sl)
{
  INDEX iLog = 0;
  while (sl > 1) {
    sl >>= 1;
    iLog++;
  }
  return iLog;
}

inline FLOAT ToRadians(ANGLE a)
{
  return a * 0.017453292f;
}

inline FLOAT ToDegrees(DOUBLE dRadians)
{
  return FLOAT(dRadians * 180.0 / 3.1415927410125732);
}

inline FLOAT Sin(ANGLE a)
{
  return FLOAT(std::sin(DOUBLE(ToRadians(a))));
}

inline FLOAT Cos(ANGLE a)
{
  return FLOAT(std::cos(DOUBLE(ToRadians(a))));
}

inline FLOAT Tan(ANGLE a)
{
  return FLOAT(std::tan(DOUBLE(ToRadians(a))));
}

// The processor's own conversion under its default rounding: stored texture coordinates and
// light-map extents were made with it, NaNs and overflows included (they come out as INT_MIN).
inline SLONG FloatToInt(FLOAT f)
{
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) {
    return INT32_MIN;
  }
  return SLONG(std::nearbyint(f));
}

inline void Snap(FLOAT &x, FLOAT fStep)
{
  x = std::floor(x / fStep + 0.5f) * fStep;
}

inline void Snap(DOUBLE &x, DOUBLE dStep)
{
  x = std::floor(x / dStep + 0.5) * dStep;
}

// 0xCD... is the fill of uninitialised debug heap memory: such a value was never computed.
inline BOOL IsValidFloat(float f)
{
  uint32_t ulBits;
  memcpy(&ulBits, &f, sizeof(ulBits));
  return ulBits != 0xCDCDCDCDu && !std::isnan(f) && std::fabs(f) < INFINITY;
}

inline BOOL IsValidDouble(double d)
{
  uint64_t uqBits;
  memcpy(&uqBits, &d, sizeof(uqBits));
  return uqBits != 0xCDCDCDCDCDCDCDCDull && !std::isnan(d) && std::fabs(d) < INFINITY;
}

// A value that is not a number fails every comparison: it takes the lower bound, so that no
// setting a script sets to 0.0/0.0 stays outside its range.
template<class Type>
inline Type Clamp(Type x, Type tMin, Type tMax)
{
  return !(x >= tMin) ? tMin : (x > tMax ? tMax : x);
}

template<class Type>
inline Type Lerp(Type t0, Type t1, Type tFactor)
{
  return t0 + (t1 - t0) * tFactor;
}

template<class Type>
inline Type Sgn(Type x)
{
  return x > Type(0) ? Type(1) : (x < Type(0) ? Type(-1) : Type(0));
}
