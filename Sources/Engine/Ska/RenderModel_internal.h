#pragma once
// What the skeletal renderer's files share. RenderModel.cpp keeps the frame (passes, placement,
// light, callbacks, forced distances, level-of-detail choice); RenderHierarchy.cpp flattens an
// instance tree into the render records below for one moment and animates them;
// MeshPreparation.cpp morphs and skins one mesh record into the prepared arrays;
// MeshRendering.cpp draws the prepared meshes through their shaders, with fog and haze;
// SimpleShadow.cpp lays blob shadows and DebugDrawing.cpp draws the debug displays.
//
// Records refer to each other by index into the render stacks: children are built while the
// stacks grow and move. Record 0 of _aRenModels and of _aRenBones stands for the whole tree's
// placement. Matrices are 12 FLOATs: three rows of rotation (or rotation and scale) and
// translation.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Templates/StaticStackArray.h>

class CMesh;
class CModelInstance;
class CSkeleton;
class CTextureObject;
struct MeshInstance;
struct SkeletonBone;

// ---------------------------------------------------------------- render records

// One instance of the tree.
struct RenModel {
  CModelInstance *rmd_pInstance;   // NULL in the root record
  INDEX rmd_iParentModel;          // -1 in the root record
  INDEX rmd_iParentBone;           // the RenBone it hangs on; -1 in the root record
  FLOAT rmd_mNormalTransform[12];  // placement without stretch
  FLOAT rmd_mVertexTransform[12];  // placement with stretch
  INDEX rmd_iSkeletonLod;          // -1 for none, and without a skeleton
  INDEX rmd_iFirstBone, rmd_ctBones;
  INDEX rmd_iFirstMesh, rmd_ctMeshes;
  INDEX rmd_iFirstChild;           // -1 for none; the list runs from the last attached child
  INDEX rmd_iNextSibling;          // -1 at the end
};

// One bone of the chosen skeleton level.
struct RenBone {
  SkeletonBone *rbn_pBone;         // NULL in the root record
  INDEX rbn_iParentBone;           // -1 in the root record
  INDEX rbn_iRenModel;             // the owner; unset in the root record
  AnimPos rbn_apPosition;          // relative to the parent bone; the frame is unused
  AnimRot rbn_arRotation;          // (w, x, y, z) relative to the parent bone
  FLOAT rbn_mNormalTransform[12];  // placement without stretch, finally the normals' skinning
  FLOAT rbn_mVertexTransform[12];  // placement with stretch, finally the vertices' skinning
  FLOAT rbn_mPlacement[12];        // the bone's placement, kept
};

// One mesh instance drawn at one level of detail.
struct RenMesh {
  MeshInstance *rms_pMeshInstance;
  INDEX rms_iRenModel;
  INDEX rms_iFirstWeight, rms_ctWeights;
  INDEX rms_iFirstMorph, rms_ctMorphs;
  INDEX rms_iMeshLod;
  BOOL rms_bInViewSpace;           // set by mesh preparation
};

struct RenMorph {
  MeshMorphMap *rmp_pMorphMap;
  FLOAT rmp_fFactor;               // 0 when built, set by animation
};

struct RenWeight {
  MeshWeightMap *rwt_pWeightMap;
  INDEX rwt_iRenBone;              // the bone that moves the map's vertices; -1 none
};

// ---------------------------------------------------------------- the render stacks (RenderHierarchy.cpp)

// Step 256; filled by one top-level call and emptied (storage kept) at its end.
extern CStaticStackArray<RenModel> _aRenModels;
extern CStaticStackArray<RenBone> _aRenBones;
extern CStaticStackArray<RenMesh> _aRenMesh;
extern CStaticStackArray<RenMorph> _aRenMorph;
extern CStaticStackArray<RenWeight> _aRenWeights;
extern FLOAT _fDistanceFactor;     // the tree's distance in front of the viewer

void ClearRenArrays(void);         // the five stacks emptied, storage kept

void MakeRootModel(void);          // the root records, on empty stacks
// pmi's records and its subtree's under the parent record; pmi's record, or -1 when pmi cannot
// hang on its parent bone.
INDEX BuildHierarchy(CModelInstance *pmi, INDEX iParentModel);
// Counts RenBone positions of pmi's level and, depth first, its children's until the ID is found.
BOOL FindBone(INDEX iBoneID, INDEX *piBoneIndex, CModelInstance *pmi, INDEX iSkeletonLod);
// Every record of mi's tree, animated, with bone, instance and skinning matrices. Expects the
// placement set and empty stacks; the caller empties them.
void CalculateRenderingData(CModelInstance &mi);
// The oldest state of the instance's queue that blending still shows: the newest fully faded
// in, else the oldest; 0 for an empty queue.
INDEX FirstBlendedState(CModelInstance &mi);

// ---------------------------------------------------------------- the prepared mesh (MeshPreparation.cpp)

// Scratch arrays, step 256. Vertices are prepared into the device's own vertex records (20 bytes
// a vertex), so the shader interface reads them in place.
extern CStaticStackArray<MeshVertex> _aMorphedVtxs;
extern CStaticStackArray<MeshNormal> _aMorphedNormals;
extern CStaticStackArray<GFXVertex4> _aFinalVtxs;
extern CStaticStackArray<GFXNormal4> _aFinalNormals;
extern GFXVertex4 *_pavFinalVertices;   // what is drawn, hit or returned
extern GFXNormal4 *_panFinalNormals;
extern INDEX _ctFinalVertices;
extern FLOAT3D _vLightDirInView;        // the model's light in the prepared normals' space

// Morphs and skins (or places) the mesh; the level is the owner's rmd_iSkeletonLod.
void PrepareMeshForRendering(RenMesh &rmsh, INDEX iSkeletonLod);

// ---------------------------------------------------------------- drawing (MeshRendering.cpp)

// Scratch arrays, step 256, keeping their storage between calls.
extern CStaticStackArray<GFXTexCoord> _aTexMipFogy;         // fog coordinates of the surface drawn
extern CStaticStackArray<GFXTexCoord> _aTexMipHazey;        // haze coordinates of the surface drawn
extern CStaticStackArray<GFXColor> _aMeshColors;            // for the bone display
extern CStaticStackArray<CTextureObject *> _patoTextures;   // the surface's textures by slot
extern CStaticStackArray<GFXTexCoord *> _paTexCoords;       // the surface's UV maps by slot

// Every surface of the prepared mesh, through its shader or flat.
void RenderMesh(RenMesh &rmsh, RenModel &rmd);
BOOL PrepareFog(void);              // in fog: the fog's view values taken for the model
BOOL PrepareHaze(void);             // in haze

// A point through a placement matrix.
inline FLOAT3D PointByMatrix(const FLOAT (&m)[12], const FLOAT3D &v)
{
  return FLOAT3D(m[0] * v(1) + m[1] * v(2) + m[2] * v(3) + m[3], m[4] * v(1) + m[5] * v(2) + m[6] * v(3) + m[7],
                 m[8] * v(1) + m[9] * v(2) + m[10] * v(3) + m[11]);
}

// ---------------------------------------------------------------- debug displays (DebugDrawing.cpp)

// After a view pass's meshes, what the renderer flags and the display settings ask for:
// the wireframe, all bones, the bones the animations move, the collision box.
void RenderDebugDisplays(CModelInstance &mi);

// ---------------------------------------------------------------- the frame (RenderModel.cpp)

extern FLOAT _mAbsToViewer[12];         // absolute space to view space
extern FLOAT _mObjToView[12];           // the placement times the viewer's
extern FLOAT3D _vLightDir;              // stored negated
extern FLOAT _fCustomMlodDistance;      // -1: the real distance
extern FLOAT _fCustomSlodDistance;
extern void (*_pAdjustBonesCallback)(void *pData);
extern void *_pAdjustBonesData;
extern BOOL _bTransformBonelessModelToViewSpace;
INDEX GetSkeletonLOD(CSkeleton &sk, FLOAT fDistance);  // -1: none qualifies
INDEX GetMeshLOD(CMesh &msh, FLOAT fDistance);

// The pass in force and the rest of the frame's state. A namespace of its own keeps the pass's
// short names apart from the model renderer's, whose passes run beside these.
class CAnyProjection3D;
class CDrawPort;
class CShader;
class ShaderParams;

#define SRT_NONE  0   // no pass
#define SRT_VIEW  1   // rendering into a view
#define SRT_MASK  2   // rendering into a shadow mask

namespace SkaPass {
extern INDEX _iRenderingType;           // SRT_ of the open pass
extern CDrawPort *_pdp;                 // draw port of the view pass, NULL outside it
extern CAnyProjection3D _aprProjection; // the pass's copy of the caller's projection
}  // namespace SkaPass

extern ULONG _ulFlags;                  // RMF_ renderer flags
extern ULONG _ulRenFlags;               // the model's render flags (RMF_INFOG ... of the model renderer)
extern FLOAT _mObjectToAbs[12];         // the placement
extern FLOAT _mObjToViewStretch[12];    // _mObjToView with the last instance's stretch
extern COLOR _colAmbient, _colLight;
extern void (*_pAdjustShaderParams)(void *pData, INDEX iSurfaceID, CShader *pShader, ShaderParams &shParams);
extern void *_pAdjustShaderData;
extern CShader _shMaskShader;           // the mask pass draws every surface with this

// Scopes one top-level call (a drawn model, a query, a ray test): however the call returns,
// both adjust callbacks and their data are cleared, both forced distances go back to -1 and the
// render stacks are emptied.
class CTopLevelRenderCall {
public:
  CTopLevelRenderCall(void) {}
  ~CTopLevelRenderCall(void);
  CTopLevelRenderCall(const CTopLevelRenderCall &) = delete;
  CTopLevelRenderCall &operator=(const CTopLevelRenderCall &) = delete;
};
