#pragma once
// What the model renderer's passes share: the state of the open pass, the attachment records,
// the scratch arrays every frame is unpacked into, frame unpacking and lighting, and the one
// function through which model triangles reach the device. Only the renderer's own files and
// their tests include this.

#include <Engine/Models/RenderModel.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Projection.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

class MappingSurface;
class CModelObject;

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

// Counters of the model profile: vertices, surface vertices and triangles of the finest mip and
// of the drawn one for the view pass, the mask pass's triangles, and the same six for projected
// shadows.
enum ModelProfileCounter {
  MPC_VERTICES0 = 0, MPC_SRFVERTICES0, MPC_TRIANGLES0, MPC_VERTICES, MPC_SRFVERTICES, MPC_TRIANGLES,
  MPC_MASKTRIANGLES,
  MPC_SHADOWVERTICES0, MPC_SHADOWSRFVERTICES0, MPC_SHADOWTRIANGLES0, MPC_SHADOWVERTICES, MPC_SHADOWSRFVERTICES,
  MPC_SHADOWTRIANGLES,
};
// Adds the six counts of the record's model and mip to the profile from iFirstCounter on, and its
// triangles to the two statistics counters.
ENGINE_API void CountMipStatistics(const CRenderModel &rm, INDEX iFirstCounter, INDEX iStatTriangles0,
                                   INDEX iStatTriangles);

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

// A run of consecutive surfaces' elements, drawn in one call.
struct ElementBatch {
  INDEX eb_iFirst = 0;
  INDEX eb_ct = 0;
  void Flush(ModelMipInfo &mmi)
  {
    if (eb_ct > 0) {
      FlushElements(eb_ct, &mmi.mmpi_aiElements[eb_iFirst]);
    }
    eb_ct = 0;
  }
  // Adds a surface whose elements start at iFirst; a gap flushes what came before.
  void Add(ModelMipInfo &mmi, INDEX iFirst, INDEX ct)
  {
    if (eb_ct > 0 && eb_iFirst + eb_ct != iFirst) {
      Flush(mmi);
    }
    if (eb_ct == 0) {
      eb_iFirst = iFirst;
    }
    eb_ct += ct;
  }
};

// ---------------------------------------------------------------- the view pass

// Layer flags of a mip besides the OR of its surfaces' flags.
#define MLF_ALLLAYERFOG   0x02000000UL  // every surface takes fog and haze as layers
#define MLF_NOLAYERFOG    0x04000000UL  // no surface does
// Surface flags the view pass sets on the surfaces its fog and haze layers cover.
#define SRF_FOGLAYER      (1UL << 10)
#define SRF_HAZELAYER     (1UL << 11)

ENGINE_API extern INDEX mdl_bRenderBump;             // bump layer allowed (not a shell setting)
ENGINE_API extern const COLOR PaletteColorValues[32]; // colours of the debug colour display

// What one model's view pass computed for its layers; recomputed for every model.
ENGINE_API extern FLOAT3D _vViewer, _vViewerObj;     // viewing direction, absolute and in object space
ENGINE_API extern FLOAT3D _vLightObj;                // light direction in object space
ENGINE_API extern BOOL _bForceTranslucency;          // the tint's alpha is not 255
ENGINE_API extern ULONG _ulColorMask;                // the model object's colour mask
ENGINE_API extern ULONG _ulMipLayerFlags;            // the mip's layer flags as this model draws them
ENGINE_API extern BOOL _bFlatFill;                   // drawn without texture
ENGINE_API extern BOOL _bHasBump;                    // the bump layer was drawn

// The surfaces a layer walk visits: the mip's sorted surfaces before the first invisible or
// empty one.
ENGINE_API INDEX CountVisibleSurfaces(const ModelMipInfo &mmi);
// The mip positions copied to the visible surfaces' vertices, and the normals when asked.
ENGINE_API void LayOutSurfaceVertices(const CRenderModel &rm, BOOL bNormals);
// Draws the visible surfaces with a flag of ulMask from the arrays set: side 1 the back faces of
// double-sided ones, side 0 the front faces of all; the diffuse mask sets the blending by type.
ENGINE_API void RenderOneSide(CRenderModel &rm, INDEX iSide, ULONG ulMask);
// Haze and fog shades of a surface vertex's mip vertex multiplied into its colour: into red,
// green and blue for a multiplying surface, else into alpha.
ENGINE_API void ApplyHazeAndFog(const CRenderModel &rm, const MappingSurface &ms);
// The effect layers around the diffuse one.
ENGINE_API void RenderBumpLayer(CModelObject &mo, CRenderModel &rm);
ENGINE_API void RenderEffectLayers(CModelObject &mo, CRenderModel &rm); // detail, reflection, specular, haze, fog
// Lines of the triangles over what the pass drew, by render-type bits 0x01 and 0x02.
ENGINE_API void RenderWireframe(CRenderModel &rm);
