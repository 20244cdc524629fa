#pragma once
// The frame around every drawing of an MDL model. A model pass opens into a view (the world
// renderer's delayed models, the first-person weapon) or into the 8-bit shadow mask of a brush
// shadow layer. Per model instance the caller fills a CRenderModel on its stack (lights,
// distance factor, flags), places it, and the model object's SetupModelRendering fills in
// what the passes need: frames to blend, scale, view transform, mip and light, with a record
// on _armRenderModels for every attachment that is not culled. RenderModel then hands the
// model and its attachments to the pass that is open and draws the debug boxes.
//
// RenderModel.cpp: the passes, the record, the view transform and the box displays.
// RenderModelSetup.cpp: the set-up of a model object and its attachments, and the dispatch.
// RenderModelPrepare.cpp: the render data built once per model data (surface order, strips).
// RenderModelFrame.cpp: the scratch arrays, frame unpacking and the one place triangles reach
// the device. RenderModel_internal.h holds what the passes share.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

typedef ULONG COLOR;   // 0xRRGGBBAA

class CAnyProjection3D;
class CDrawPort;
class CModelData;
class CPlacement3D;
class ModelMipInfo;

// Flags of CRenderModel::rm_ulFlags.
#define RMF_ATTACHED     (1UL << 0)  // the record of an attachment (set by CreateAttachment)
#define RMF_INFOG        (1UL << 1)  // in fog; inherited by attachments
#define RMF_INHAZE       (1UL << 2)  // in haze; inherited by attachments
#define RMF_VIEWER       (1UL << 3)  // the viewer's own model: not drawn, attachments not set up
#define RMF_MIRRORED     (1UL << 4)  // triangles appear with reversed winding
#define RMF_BOXREADY     (1UL << 5)  // rm_vBoxMin and rm_vBoxMax are computed
#define RMF_NOCLIP       (1UL << 6)  // wholly inside the view frustum
#define RMF_NOCLIPPLANE  (1UL << 7)  // wholly in front of the mirror or warp plane
#define RMF_WEAPON       (1UL << 8)  // the player's weapon; inherited by attachments

// One model instance of one frame, as the caller describes it and the set-up completes it.
class ENGINE_API CRenderModel {
public:
  CModelData *rm_pmdModel;           // the model data
  ModelMipInfo *rm_pmmiMipInfo;      // its chosen mip
  ULONG rm_ulRenderType;             // the render preferences' render type
  INDEX rm_iFrameA, rm_iFrameB;      // the two frames to blend
  FLOAT rm_fLerpRatio;               // 0: frame A .. 1: frame B
  INDEX rm_iMip;                     // chosen mip level
  INDEX rm_iTruformLevel;            // tessellation the caller wants, 0 none
  const void *rm_pvFrameA;           // first packed vertex of each frame: ModelFrameVertex16 with
  const void *rm_pvFrameB;           //   MF_COMPRESSED_16BIT, else ModelFrameVertex8
  FLOAT3D rm_vLightDirObj;           // light direction in object space
  FLOAT3D rm_vPosition;              // absolute position
  FLOATmatrix3D rm_mRotation;        // absolute rotation
  FLOAT3D rm_vViewPosition;          // position in view space
  FLOATmatrix3D rm_mViewRotation;    // object-to-view rotation
  FLOAT3D rm_vScale;                 // data's stretch times the object's, per axis
  FLOAT3D rm_vPackedCentre;          // the data's packed centre
  FLOAT3D rm_vBoxMin, rm_vBoxMax;    // blended frame box in the instance's object space
  ULONG rm_ulFlags;                  // RMF_ bits
  COLOR rm_colTint;                  // 0xRRGGBBAA, multiplied down the attachment tree
  FLOAT rm_fDistanceMip;             // mip factor of the distance; the marker: the set-up computes it
  FLOAT rm_fLodFactor;               // mip factor after stretch and level-of-detail settings
  FLOAT3D rm_vLightDir;              // absolute light direction, from the light towards the model
  COLOR rm_colLight, rm_colAmbient;  // directional and ambient light

  CRenderModel(void);                // no flags, white tint, no tessellation, distance factor unset
  ~CRenderModel(void);               // a top-level record empties the attachment records

  void SetObjectPlacement(const CPlacement3D &pl);                  // position and rotation of the angles
  void SetObjectPlacement(const FLOAT3D &v, const FLOATmatrix3D &m);
  void SetModelView(void);                                          // clipping state and view matrix to the device
};

// The model passes; one is open at a time.
ENGINE_API void BeginModelRenderingView(CAnyProjection3D &apr, CDrawPort *pdp); // into a view
ENGINE_API void EndModelRenderingView(BOOL bRestoreOrtho = TRUE);               // draws the batched simple shadows
ENGINE_API void BeginModelRenderingMask(CAnyProjection3D &apr, UBYTE *pubMask, INDEX iMaskWidth,
                                        INDEX iMaskHeight);                     // into an 8-bit shadow mask
ENGINE_API void EndModelRenderingMask(void);

ENGINE_API void PrepareModelForRendering(CModelData &md); // render data of every mip, once

ENGINE_API extern FLOAT _fWeaponFOVAdjuster;              // multiplies the first-person weapon's field of view; 1
ENGINE_API void Models_ClearVertexArrays(void);           // frees the renderer's scratch arrays
