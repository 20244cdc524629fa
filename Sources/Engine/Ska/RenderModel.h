#pragma once
// The skeletal renderer's calls that entities make to place bones. Until skeletal models exist
// the renderer knows no bones: placements and callbacks are kept and every bone query fails.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Placement.h>
#include <Engine/Templates/StaticStackArray.h>

class CModelInstance;

ENGINE_API void RM_SetObjectPlacement(const CPlacement3D &pl);                 // the next instance's placement
ENGINE_API void RM_SetObjectPlacement(const FLOATmatrix3D &m, const FLOAT3D &v); // the same as rotation and position
ENGINE_API void RM_SetBoneAdjustCallback(void (*pAdjustBones)(void *pData), void *pData); // called while bones are posed
ENGINE_API void RM_SetObjectMatrices(CModelInstance &mi);                       // the instance's matrices for drawing
// The instance's vertices placed as RM_SetObjectPlacement last said; until skinned meshes are
// drawn it adds none. The array is the caller's: it is appended to, never emptied.
ENGINE_API void RM_GetModelVertices(CModelInstance &mi, CStaticStackArray<FLOAT3D> &avVertices,
                                    FLOATmatrix3D &mRotation, FLOAT3D &vPosition, FLOAT fNormalOffset,
                                    FLOAT fDistance);
// The instance's blob shadow on the plane, in view space; until skinned meshes are drawn, none.
ENGINE_API void RM_AddSimpleShadow_View(CModelInstance &mi, FLOAT fIntensity, FLOATplane3D &plShadowPlane);
ENGINE_API BOOL RM_GetBoneAbsPosition(CModelInstance &mi, INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint); // FALSE: no such bone
ENGINE_API FLOAT RM_TestRayCastHit(CModelInstance &mi, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                   const FLOAT3D &vOrigin, const FLOAT3D &vTarget, FLOAT fOldDistance,
                                   INDEX *piBoneID); // distance to the nearest skinned triangle; 1000000 for none
// Fog and haze of the surface the shader interface draws: with TRUE texture coordinates (and
// haze colours) for the fog pass, with FALSE fog and haze folded into the lit vertex colours.
// Until skeletal models are drawn no model is in fog or haze, so it sets nothing.
ENGINE_API void RM_DoFogAndHaze(BOOL bFogPass);
