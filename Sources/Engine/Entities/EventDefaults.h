#pragma once
// The defaults of event fields, one overload for each type an event may carry: the constructor
// of every generated event calls ClearToDefault on each of its fields, and Morphel adds one for
// every enum it declares (its value 0, whether or not the enum names one) and every event.
//
// COLOR is a ULONG, so the ULONG overload gives opaque white: an event field of plain ULONG would
// start as 0xFFFFFFFF too, and events keep counts and bit masks in INDEX fields instead.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Entities/EntityPointer.h>

inline void ClearToDefault(INDEX &i) { i = 0; }                      // INDEX and BOOL: 0
inline void ClearToDefault(ULONG &ul) { ul = 0xFFFFFFFFUL; }         // COLOR: opaque white
inline void ClearToDefault(FLOAT &f) { f = 0.0f; }                   // FLOAT, ANGLE, RANGE: 0
inline void ClearToDefault(CTString &str) { str = CTString(""); }    // CTString and CTFileName: ""
inline void ClearToDefault(CEntityPointer &pen) { pen = (CEntity *)NULL; }
template<class Type>
inline void ClearToDefault(Type *&p) { p = NULL; }                   // raw pointers: NULL
inline void ClearToDefault(FLOAT3D &v) { v = FLOAT3D(0.0f, 1.0f, 0.0f); }  // FLOAT3D and ANGLE3D: up
inline void ClearToDefault(FLOATplane3D &pl) { pl = FLOATplane3D(FLOAT3D(0.0f, 1.0f, 0.0f), 0.0f); }
