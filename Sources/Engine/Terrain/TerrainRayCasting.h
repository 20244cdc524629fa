#pragma once
// Where a ray first meets a terrain's surface, on the full-resolution height map rather than
// the level-of-detail mesh that is drawn. A cast clips the ray to the terrain's box, walks the
// height-map quads under it from entry to exit along its major axis, and intersects only the
// triangles of those quads whose height range overlaps the ray's height over that stretch.
// Triangles with a hole vertex are skipped unless the caller asks for invisible ones.
//
// The world's ray caster and the shading search of models call it with the terrain entity's
// placement; the state of the last cast is in terrain space.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

class CTerrain;

#define RAY_NO_HIT 3e38f                  // the distance of a ray that hits nothing

ENGINE_API extern INDEX ter_bTempFreezeCast; // every cast repeats the last ray cast before it was set

// Distance from the ray's origin to the first hit, at least RAY_NO_HIT for none. Only hits
// nearer than fOldDistance to the point where the ray enters the terrain's box are taken.
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris);
// The same, with the hit triangle's plane in terrain space and the hit point in absolute space.
ENGINE_API FLOAT TestRayCastHit(CTerrain *ptrTerrain, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                const FLOAT3D &vOrigin, const FLOAT3D &vTarget, const FLOAT fOldDistance,
                                const BOOL bHitInvisibleTris, FLOATplane3D &plHitPlane, FLOAT3D &vHitPoint);

namespace TerrainRayCasting {

// The last cast, in terrain space. The renderer's _ptrTerrain is left alone.
ENGINE_API extern CTerrain *_ptrTerrain;                    // the terrain of the cast
ENGINE_API extern FLOAT3D _vOrigin;                         // the ray clipped to the terrain's box
ENGINE_API extern FLOAT3D _vTarget;
ENGINE_API extern FLOAT _fMinHeight;                        // the ray's height band over the quads in test
ENGINE_API extern FLOAT _fMaxHeight;
ENGINE_API extern BOOL _bHitInvisibleTris;                  // triangles with a hole vertex hit too
ENGINE_API extern FLOAT3D _vHitExact;                       // of the last quad that was hit; 0 for none
ENGINE_API extern FLOATplane3D _plHitPlane;                 // its triangle's plane, the normal up
ENGINE_API extern CStaticStackArray<GFXVertex4> _avRCVertices; // four a quad tested, edge value last
ENGINE_API extern CStaticStackArray<INDEX> _aiRCIndices;    // the triangles intersected, into _avRCVertices

ENGINE_API FLOAT HitCheckQuad(INDEX iX, INDEX iZ);          // distance from _vOrigin to the quad's nearest hit, or RAY_NO_HIT

}  // namespace TerrainRayCasting
