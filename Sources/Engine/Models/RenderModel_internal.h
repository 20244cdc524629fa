#pragma once
// What the model renderer's passes share: the state of the open pass, the attachment records,
// the scratch arrays every frame is unpacked into, frame unpacking and lighting, and the one
// function through which model triangles reach the device. Only the renderer's own files and
// their tests include this.

#include <Engine/Models/RenderModel.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Projection.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

class MappingSurface;

// The pass that is open.
#define MRT_NONE  0
#define MRT_VIEW  1
#define MRT_MASK  2

ENGINE_API extern INDEX _iRenderingType;        // MRT_ of the open pass
ENGINE_API extern CAnyProjection3D _aprProjection; // the pass's copy of the caller's projection
ENGINE_API extern CDrawPort *_pdp;              // draw port of the view pass, NULL outside it
ENGINE_API extern UBYTE *_pubMask;              // mask of the mask pass
ENGINE_API extern INDEX _slMaskWidth, _slMaskHeight;
ENGINE_API extern CStaticStackArray<CRenderModel> _armRenderModels; // attachment records, emptied by the top-level record
ENGINE_API extern CTextureObject _toSimpleModelShadow; // texture of simple shadows

ENGINE_API BOOL IsDistanceMipGiven(const CRenderModel &rm); // the caller or the set-up wrote rm_fDistanceMip
// Box displays: twelve lines between the box's corners, through OpenGL only.
ENGINE_API void RenderWireframeBox(const FLOAT3D &vMin, const FLOAT3D &vMax, COLOR col);
// Draws and empties the simple shadows the view pass collected in the common arrays.
ENGINE_API void RenderBatchedSimpleShadows_View(void);

// ---------------------------------------------------------------- render data and frames

// A triangle of a surface while strips are ordered: three surface vertices and a used flag.
struct Triangle {
  INDEX tr_aiVertices[3];
  INDEX tr_bUsed;
};

// Scratch arrays: per mip vertex (in the order of the mip's vertex list) and per surface
// vertex. A pass pushes what one model needs and pops it at its end; the storage stays.
ENGINE_API extern CStaticStackArray<GFXVertex3> _avtxMipBase;   // blended object-space position
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexMipBase;  // reflection or specular mapping
ENGINE_API extern CStaticStackArray<GFXNormal3> _anorMipBase;   // normal, when kept
ENGINE_API extern CStaticStackArray<GFXColor> _acolMipBase;     // lit colour; alpha is the shade
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexMipFogy;  // fog texture coordinates
ENGINE_API extern CStaticStackArray<UBYTE> _ashdMipFogy;        // fog shade
ENGINE_API extern CStaticStackArray<FLOAT> _atx1MipHaze;        // haze texture coordinate
ENGINE_API extern CStaticStackArray<UBYTE> _ashdMipHaze;        // haze shade
ENGINE_API extern CStaticStackArray<GFXVertex4> _avtxSrfBase;   // position
ENGINE_API extern CStaticStackArray<GFXNormal4> _anorSrfBase;   // normal, for tessellation
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexSrfBase;  // texture coordinates of the layer drawn
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexSrfBump;  // bump texture coordinates
ENGINE_API extern CStaticStackArray<GFXColor> _acolSrfBase;     // colour of the layer drawn
ENGINE_API extern CStaticStackArray<FLOAT> _aooqMipShad;        // model shadows
ENGINE_API extern CStaticStackArray<GFXTexCoord4> _atx4SrfShad; // model shadows

ENGINE_API extern CStaticArray<Triangle> _atri;      // one surface's triangles while preparing
ENGINE_API extern CStaticArray<Triangle> _atriDone;  // the same in strip order
ENGINE_API extern INDEX _ctAllMipVx, _ctAllSrfVx;    // counts of the model being drawn
ENGINE_API extern INDEX _slLR, _slLG, _slLB;         // light colour components, 0..255
ENGINE_API extern INDEX _slAR, _slAG, _slAB;         // ambient colour components, 0..255
ENGINE_API extern INDEX _icol;                       // next colour of the strip display
ENGINE_API extern const COLOR _acol[32];             // colours of the strip display

ENGINE_API int qsort_CompareSurfaceDiffuseTypes(const void *pslSurface1, const void *pslSurface2); // surface order
ENGINE_API void GetNeighbourTriangleVertices(Triangle *ptr, INDEX &iV0, INDEX &iV1); // edge a strip goes on over
ENGINE_API void UnpackFrame(CRenderModel &rm, BOOL bKeepNormals);  // positions and lit colours of the mip
ENGINE_API void FlushElements(INDEX ctElements, INDEX *pai);       // triangles to the device, or a debug display
