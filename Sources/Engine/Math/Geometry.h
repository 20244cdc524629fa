#pragma once
// The engine's geometric vocabulary: the typedefs of the math templates and the angle and
// rotation functions.
//
// Angles are degrees; ANGLE3D holds heading, pitch, banking. A rotation is
// Ry(heading) × Rx(pitch) × Rz(banking): at zero angles an object looks along −z with +y up,
// positive heading turns it towards −x and positive pitch raises its view. Angles computed
// from matrices or directions are snapped to 0.25 degree unless the name ends in NoSnap.

#include <Engine/Math/Functions.h>
#include <Engine/Math/Vector.h>
#include <Engine/Math/Matrix.h>
#include <Engine/Math/Plane.h>
#include <Engine/Math/AABBox.h>
#include <Engine/Math/OBBox.h>
#include <Engine/Math/Quaternion.h>

typedef Vector<FLOAT, 3>      FLOAT3D;                   // x, y, z
typedef Vector<ANGLE, 3>      ANGLE3D;                   // heading, pitch, banking
typedef Vector<FLOAT, 2>      FLOAT2D;
typedef Vector<DOUBLE, 3>     DOUBLE3D;                  // brush, BSP and CSG geometry
typedef Vector<int, 2>        PIX2D;                     // integer screen and texture coordinates
typedef Matrix<FLOAT, 3, 3>   FLOATmatrix3D;
typedef Matrix<DOUBLE, 3, 3>  DOUBLEmatrix3D;
typedef Plane<FLOAT, 3>       FLOATplane3D;              // 16 bytes in streams
typedef Plane<DOUBLE, 3>      DOUBLEplane3D;             // 32 bytes in streams
typedef AABBox<FLOAT, 3>      FLOATaabbox3D;
typedef AABBox<DOUBLE, 3>     DOUBLEaabbox3D;
typedef AABBox<FLOAT, 2>      FLOATaabbox2D;             // screen rectangles
typedef AABBox<int, 2>        PIXaabbox2D;
typedef OBBox<FLOAT>          FLOATobbox3D;
typedef OBBox<DOUBLE>         DOUBLEobbox3D;
typedef Quaternion<FLOAT>     FLOATquat3D;               // 16 bytes in streams

// Stored forms are the raw bytes of these types.
static_assert(sizeof(FLOAT3D) == 12 && sizeof(ANGLE3D) == 12, "3 floats");
static_assert(sizeof(FLOATplane3D) == 16, "normal and distance, 4 floats");
static_assert(sizeof(DOUBLEplane3D) == 32, "normal and distance, 4 doubles");
static_assert(sizeof(FLOATaabbox3D) == 24 && sizeof(FLOATmatrix3D) == 36, "plain floats");
static_assert(sizeof(FLOATquat3D) == 16, "w, x, y, z");

ENGINE_API void MakeRotationMatrix(FLOATmatrix3D &m, const ANGLE3D &a);          // R(a)
ENGINE_API void MakeRotationMatrixFast(FLOATmatrix3D &m, const ANGLE3D &a);      // R(a), the per-frame form
ENGINE_API void MakeInverseRotationMatrix(FLOATmatrix3D &m, const ANGLE3D &a);   // R(a) transposed
ENGINE_API void MakeInverseRotationMatrixFast(FLOATmatrix3D &m, const ANGLE3D &a);
ENGINE_API void DecomposeRotationMatrixNoSnap(ANGLE3D &a, const FLOATmatrix3D &m); // angles of a rotation
ENGINE_API void DecomposeRotationMatrix(ANGLE3D &a, const FLOATmatrix3D &m);     // same, snapped to 0.25°
ENGINE_API void AnglesToDirectionVector(const ANGLE3D &a, FLOAT3D &v);           // unit forward vector
ENGINE_API void DirectionVectorToAnglesNoSnap(const FLOAT3D &v, ANGLE3D &a);     // heading, pitch of a unit direction
ENGINE_API void DirectionVectorToAngles(const FLOAT3D &v, ANGLE3D &a);           // same, snapped to 0.25°
ENGINE_API void UpVectorToAngles(const FLOAT3D &vUp, ANGLE3D &a);                // angles whose up axis is vUp
ENGINE_API DOUBLEmatrix3D &operator^=(DOUBLEmatrix3D &m, const ANGLE3D &a);      // R(a), computed in float, stored in double
ENGINE_API DOUBLEmatrix3D &operator!=(DOUBLEmatrix3D &m, const ANGLE3D &a);      // R(a) transposed, likewise
ENGINE_API ANGLE3D &operator^=(ANGLE3D &a, const DOUBLEmatrix3D &m);             // angles of a double rotation, snapped
