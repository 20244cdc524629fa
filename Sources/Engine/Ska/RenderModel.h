#pragma once
// The skeletal renderer's interface: passes into a view or a shadow mask, the settings a caller
// makes before each model (placement, light, flags, adjust callbacks, forced level-of-detail
// distances), and the pose queries that game code makes outside any pass.
//
// The adjust callbacks and the forced distances live for one top-level call (a query, a ray
// test, a drawn model): whatever was set, every such call ends with both callbacks cleared and
// both distances back at -1, so a caller sets them again just before each call. Light,
// placement and render flags stay until set again. RenderModel_internal.h holds the state.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Placement.h>
#include <Engine/Templates/StaticStackArray.h>

class CAnyProjection3D;
class ColisionBox;
class CDrawPort;
class CModelInstance;
class CShader;
struct RenBone;
class ShaderParams;
class CTextureObject;

// Renderer flags (RM_SetFlags and its kin).
#define RMF_WIREFRAME        0x01UL  // after each view render every surface again as a grey wireframe
#define RMF_SHOWTEXTURE      0x02UL  // surfaces through their shaders; clear: flat grey, no shader
#define RMF_SHOWNORMALS      0x04UL  // vertex normals as white lines
#define RMF_SHOWSKELETON     0x08UL  // all bones after a view render
#define RMF_SHOWACTIVEBONES  0x10UL  // the bones the current animations move

// Render flags of one model, written through RM_GetRenderFlags, are the model renderer's
// RMF_INFOG, RMF_INHAZE, RMF_NOCLIP and RMF_NOCLIPPLANE (Models/RenderModel.h); the world
// renderer writes the same word for both kinds of model.

// Settings of level-of-detail choice and debug drawing; nothing in the system changes them.
ENGINE_API extern FLOAT ska_fLODMul;         // multiplies every LOD's maximum distance (1)
ENGINE_API extern FLOAT ska_fLODAdd;         // is added to it (0)
ENGINE_API extern BOOL ska_bShowSkeleton;    // all bones after a view pass
ENGINE_API extern BOOL ska_bShowColision;    // the current collision box after a view pass
// Meshes without skinning are placed on the processor (TRUE) or by the device's view matrix.
ENGINE_API extern BOOL _bTransformBonelessModelToViewSpace;

// Passes.
ENGINE_API void RM_BeginRenderingView(CAnyProjection3D &apr, CDrawPort *pdp);     // models into the draw port
ENGINE_API void RM_EndRenderingView(BOOL bRestoreOrtho);                            // TRUE: draw port back to 2D
ENGINE_API void RM_BeginModelRenderingMask(CAnyProjection3D &apr, UBYTE *pubMask, INDEX iMaskWidth,
                                           INDEX iMaskHeight);                    // models into an 8-bit mask
ENGINE_API void RM_EndModelRenderingMask(void);

// Per model.
ENGINE_API void RM_SetObjectPlacement(const CPlacement3D &pl);                 // the next instance's placement
ENGINE_API void RM_SetObjectPlacement(const FLOATmatrix3D &m, const FLOAT3D &v); // the same as rotation and position
ENGINE_API void RM_SetObjectMatrices(CModelInstance &mi);                       // clipping and view matrices for mi
ENGINE_API void RM_SetLightColor(COLOR colAmbient, COLOR colLight);
ENGINE_API void RM_SetLightDirection(const FLOAT3D &vLightDir);                 // the direction light travels
ENGINE_API ULONG *RM_GetRenderFlags(void);                                      // the model's render flags, to write
ENGINE_API void RM_SetBoneAdjustCallback(void (*pAdjustBones)(void *pData), void *pData); // called while bones are posed
ENGINE_API void RM_SetShaderParamsAdjustCallback(void (*pAdjustShaderParams)(void *pData, INDEX iSurfaceID,
                                                                             CShader *pShader,
                                                                             ShaderParams &shParams),
                                                 void *pData);                  // called before each surface
ENGINE_API void RM_SetCustomMeshLodDistance(FLOAT fDistance);                   // forces mesh LODs; -1 none
ENGINE_API void RM_SetCustomSkeletonLodDistance(FLOAT fDistance);               // forces skeleton LODs; -1 none
ENGINE_API void RM_SetCurrentDistance(FLOAT fDistance);                         // forces both

// Renderer flags.
ENGINE_API void RM_SetFlags(ULONG ulNewFlags);
ENGINE_API void RM_AddFlag(ULONG ulFlag);
ENGINE_API void RM_RemoveFlag(ULONG ulFlag);
ENGINE_API ULONG RM_GetFlags(void);
ENGINE_API FLOAT RM_GetMipFactor(void);                                         // always 0

// Pose queries, in the space of the placement set before them (absolute for an entity's
// interpolated placement, the entity's own for a zero one); made outside passes, as they leave
// the viewer matrix at identity. An unknown bone gives FALSE and leaves the outputs untouched.
ENGINE_API BOOL RM_GetRenBoneAbs(CModelInstance &mi, INDEX iBoneID, RenBone &rb); // a copy of the bone's record
// The bone's start and its end at its length along z, on the most detailed levels of detail.
ENGINE_API BOOL RM_GetBoneAbsPosition(CModelInstance &mi, INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint);
// Appends the tree's animated vertices, each moved along its normal by the offset, on the levels
// of detail of the distance given; an instance on a parent bone is measured as a top of its own
// tree. The rotation and position are not read: the placement set before the call holds.
ENGINE_API void RM_GetModelVertices(CModelInstance &mi, CStaticStackArray<FLOAT3D> &avVertices,
                                    FLOATmatrix3D &mRotation, FLOAT3D &vPosition, FLOAT fNormalOffset,
                                    FLOAT fDistance);
// The records of the tree being processed, for a callback inside a top-level call; outside one
// the stacks are empty and these give NULL (and a count of 0).
ENGINE_API RenBone *RM_FindRenBone(INDEX iBoneID);                  // first bone of that ID after the root record
ENGINE_API RenBone *RM_GetRenBoneArray(INDEX &ctBones);             // all of them, the root record first

// The instance's blob shadow on the plane (absolute space), added in view space to what the
// model renderer's view pass draws at its end; nothing while the viewer is not above the plane.
ENGINE_API void RM_AddSimpleShadow_View(CModelInstance &mi, FLOAT fIntensity, const FLOATplane3D &plShadowPlane);
ENGINE_API FLOAT RM_TestRayCastHit(CModelInstance &mi, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                                   const FLOAT3D &vOrigin, const FLOAT3D &vTarget, FLOAT fOldDistance,
                                   INDEX *piBoneID); // distance to the nearest skinned triangle; 1000000 for none
// Drawing. The tree is posed, each mesh prepared and each surface drawn by its shader (or flat
// grey without one, or with RMF_SHOWTEXTURE cleared); a mask pass draws every surface with the
// mask shader. The pass must be open and the placement, light and render flags set.
ENGINE_API void RM_RenderSKA(CModelInstance &mi);
// Fog and haze of the surface the shader interface draws, for a model whose render flags put it
// in fog or haze: with TRUE texture coordinates (and haze colours) for the fog pass, with FALSE
// fog and haze folded into the lit vertex colours' alphas.
ENGINE_API void RM_DoFogAndHaze(BOOL bFogPass);

// Tools' drawing inside an open view pass, in view space through the pass's draw port.
ENGINE_API void RM_RenderBone(CModelInstance &mi, INDEX iBoneID);  // the vertices the bone moves, and the bone
ENGINE_API void RM_RenderColisionBox(CModelInstance &mi, ColisionBox &cb, COLOR col); // placed as the last matrices set
ENGINE_API void RM_RenderGround(CTextureObject &to);               // a textured square 90 wide at height 0
