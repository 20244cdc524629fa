#pragma once
// The drawing-state table: every part of the engine that draws sets the device's state through
// these 46 pointers, never through OpenGL itself, so that no caller tests which API runs.
// With no API they point at functions that do nothing. The OpenGL versions keep the device's
// state in the GFX_ globals and leave out calls that would not change it while
// gap_bOptimizeStateChanges is set. Beside the table: texture binding, upload and filtering,
// the flushing of the common arrays as quads or elements, the line pattern and TruForm. What
// the graphics library's own drawing needs of the device beyond the table (viewport, clears,
// read-backs, single vertices) is its internal module, GfxDevice_internal.h, not exported.

#include <Engine/Base/Types.h>

typedef ULONG COLOR;   // 0xRRGGBBAA

// Blend factors.
enum GfxBlend {
  GFX_ONE = 21, GFX_ZERO = 22, GFX_SRC_COLOR = 23, GFX_ONE_MINUS_SRC_COLOR = 24,
  GFX_DST_COLOR = 25, GFX_ONE_MINUS_DST_COLOR = 26, GFX_SRC_ALPHA = 27, GFX_ONE_MINUS_SRC_ALPHA = 28,
};
// Depth comparisons.
enum GfxComp {
  GFX_NEVER = 41, GFX_LESS = 42, GFX_LESS_EQUAL = 43, GFX_EQUAL = 44,
  GFX_NOT_EQUAL = 45, GFX_GREATER_EQUAL = 46, GFX_GREATER = 47, GFX_ALWAYS = 48,
};
// Faces: the culled one, or the front face's winding.
enum GfxFace { GFX_FACE_NONE = 61, GFX_FACE_FRONT = 62, GFX_FACE_BACK = 63, GFX_FACE_CW = 64, GFX_FACE_CCW = 65 };
enum GfxWrap { GFX_WRAP_REPEAT = 81, GFX_WRAP_CLAMP = 82 };
enum GfxPolyMode { GFX_POLY_FILL = 91, GFX_POLY_LINE = 92, GFX_POLY_POINT = 93 };

// Vertex records of the arrays the table draws; the padding keeps the device's strides.
struct GFXVertex4 { FLOAT x, y, z; ULONG shade; FLOAT pad; };   // 20 bytes, x, y, z used
struct GFXNormal4 { FLOAT nx, ny, nz; ULONG ul; };               // 16 bytes, nx, ny, nz used
struct GFXTexCoord { FLOAT u, v; };
struct GFXColor { UBYTE r, g, b, a; };
struct GFXVertex3 { FLOAT x, y, z; };                           // positions the model renderer computes
struct GFXNormal3 { FLOAT nx, ny, nz; };
struct GFXTexCoord4 { FLOAT s, t, r, q; };                      // projective coordinates, 16 bytes

// The device reads these records with fixed strides, and element arrays go to it as 32-bit
// unsigned integers.
static_assert(sizeof(GFXVertex4) == 20 && sizeof(GFXNormal4) == 16, "vertex strides");
static_assert(sizeof(GFXTexCoord) == 8 && sizeof(GFXColor) == 4, "vertex strides");
static_assert(sizeof(GFXVertex3) == 12 && sizeof(GFXTexCoord4) == 16, "vertex strides");
static_assert(sizeof(INDEX) == 4 && sizeof(ULONG) == 4, "elements and texture names are 32-bit");
static_assert(sizeof(GfxBlend) == 4 && sizeof(GfxComp) == 4 && sizeof(GfxFace) == 4, "32-bit enumerations");

// The sampling parameters last applied to one texture name; a zeroed record applies them anew.
struct CTexParams {
  INDEX tp_iFilter;          // filtering code, 0 for none yet
  INDEX tp_iAnisotropy;      // anisotropy degree
  BOOL tp_bSingleMipmap;     // only the first mip level exists (set by the texture's owner)
  GfxWrap tp_eWrapU;         // wrapping in u, 0 for none yet
  GfxWrap tp_eWrapV;         // wrapping in v
  CTexParams(void) : tp_iFilter(0), tp_iAnisotropy(0), tp_bSingleMipmap(0), tp_eWrapU(), tp_eWrapV() {}
  void Clear(void) { tp_iFilter = tp_iAnisotropy = 0; tp_eWrapU = tp_eWrapV = GfxWrap(); } // the single-mipmap field stays
};
static_assert(sizeof(CTexParams) == 20, "five 32-bit fields");

// The device state as the table last set it; InitContext_OGL makes them match a new context.
ENGINE_API extern BOOL GFX_bDepthTest;
ENGINE_API extern BOOL GFX_bDepthWrite;
ENGINE_API extern BOOL GFX_bAlphaTest;
ENGINE_API extern BOOL GFX_bBlending;
ENGINE_API extern BOOL GFX_bDithering;
ENGINE_API extern BOOL GFX_bClipping;        // the device is told to clip (clip-volume hint)
ENGINE_API extern BOOL GFX_bClipPlane;       // user clip plane 0
ENGINE_API extern BOOL GFX_bTruform;
ENGINE_API extern BOOL GFX_bFrontFace;       // front faces are counter-clockwise
ENGINE_API extern BOOL GFX_bViewMatrix;      // the model-view matrix may differ from the identity
ENGINE_API extern BOOL GFX_bColorArray;      // colour array on, else a constant colour
ENGINE_API extern GfxBlend GFX_eBlendSrc;
ENGINE_API extern GfxBlend GFX_eBlendDst;
ENGINE_API extern GfxComp GFX_eDepthFunc;
ENGINE_API extern GfxFace GFX_eCullFace;     // GFX_FACE_NONE: culling off
ENGINE_API extern FLOAT GFX_fMinDepthRange;
ENGINE_API extern FLOAT GFX_fMaxDepthRange;
ENGINE_API extern FLOAT GFX_fLastL, GFX_fLastR, GFX_fLastT, GFX_fLastB, GFX_fLastN, GFX_fLastF; // last projection, a frustum negated
ENGINE_API extern INDEX GFX_iActiveTexUnit;
ENGINE_API extern BOOL GFX_abTexture[4];     // texturing on, per unit
ENGINE_API extern INDEX GFX_iTexModulation[4]; // modulation scale, per unit
ENGINE_API extern INDEX GFX_ctVertices;      // vertices of the vertex array set last

ENGINE_API extern void (*gfxEnableDepthWrite)(void);
ENGINE_API extern void (*gfxEnableDepthBias)(void);
ENGINE_API extern void (*gfxEnableDepthTest)(void);
ENGINE_API extern void (*gfxEnableAlphaTest)(void);
ENGINE_API extern void (*gfxEnableBlend)(void);
ENGINE_API extern void (*gfxEnableDither)(void);
ENGINE_API extern void (*gfxEnableTexture)(void);
ENGINE_API extern void (*gfxEnableClipping)(void);
ENGINE_API extern void (*gfxEnableClipPlane)(void);
ENGINE_API extern void (*gfxDisableDepthWrite)(void);
ENGINE_API extern void (*gfxDisableDepthBias)(void);
ENGINE_API extern void (*gfxDisableDepthTest)(void);
ENGINE_API extern void (*gfxDisableAlphaTest)(void);
ENGINE_API extern void (*gfxDisableBlend)(void);
ENGINE_API extern void (*gfxDisableDither)(void);
ENGINE_API extern void (*gfxDisableTexture)(void);
ENGINE_API extern void (*gfxDisableClipping)(void);
ENGINE_API extern void (*gfxDisableClipPlane)(void);
ENGINE_API extern void (*gfxBlendFunc)(GfxBlend eSrc, GfxBlend eDst);
ENGINE_API extern void (*gfxDepthFunc)(GfxComp eFunc);
ENGINE_API extern void (*gfxDepthRange)(FLOAT fMin, FLOAT fMax);
ENGINE_API extern void (*gfxCullFace)(GfxFace eFace);
ENGINE_API extern void (*gfxFrontFace)(GfxFace eFace);
ENGINE_API extern void (*gfxClipPlane)(const DOUBLE *pdPlane);
ENGINE_API extern void (*gfxSetOrtho)(FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear, FLOAT fFar, BOOL bSubPixelAdjust);
ENGINE_API extern void (*gfxSetFrustum)(FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear, FLOAT fFar);
ENGINE_API extern void (*gfxSetTextureMatrix)(const FLOAT *pfMatrix);
ENGINE_API extern void (*gfxSetViewMatrix)(const FLOAT *pfMatrix);
ENGINE_API extern void (*gfxPolygonMode)(GfxPolyMode eMode);
ENGINE_API extern void (*gfxSetTextureWrapping)(GfxWrap eWrapU, GfxWrap eWrapV);
ENGINE_API extern void (*gfxSetTextureModulation)(INDEX iScale);
ENGINE_API extern void (*gfxGenerateTexture)(ULONG &ulTexObject);
ENGINE_API extern void (*gfxDeleteTexture)(ULONG &ulTexObject);
ENGINE_API extern void (*gfxSetVertexArray)(GFXVertex4 *pvtx, INDEX ctVertices);
ENGINE_API extern void (*gfxSetNormalArray)(GFXNormal4 *pnor);
ENGINE_API extern void (*gfxSetTexCoordArray)(GFXTexCoord *ptex, BOOL b4);
ENGINE_API extern void (*gfxSetColorArray)(GFXColor *pcol);
ENGINE_API extern void (*gfxDrawElements)(INDEX ctElements, INDEX *pidx);
ENGINE_API extern void (*gfxSetConstantColor)(COLOR col);
ENGINE_API extern void (*gfxEnableColorArray)(void);
ENGINE_API extern void (*gfxDisableColorArray)(void);
ENGINE_API extern void (*gfxFinish)(void);
ENGINE_API extern void (*gfxLockArrays)(void);
ENGINE_API extern void (*gfxEnableTruform)(void);
ENGINE_API extern void (*gfxDisableTruform)(void);
ENGINE_API extern void (*gfxSetColorMask)(ULONG ulColorMask);

ENGINE_API void GFX_SetFunctionPointers(INDEX eAPI);   // 0: OpenGL's functions, else the empty ones

// Texture binding and upload. Parameters are applied lazily: binding compares the texture's
// record with the wanted one in _tpGlobal and sets only what differs.
ENGINE_API void gfxSetTexture(ULONG &ulTexObject, CTexParams &tpLocal);         // binds on the active unit, applies parameters
ENGINE_API void gfxUploadTexture(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard); // the bound texture with its mips
ENGINE_API INDEX gfxGetTextureSize(ULONG ulTexObject, BOOL bHasMipmaps = TRUE); // bytes the name takes on the device
ENGINE_API INDEX gfxGetTexturePixRatio(ULONG ulTextureObject);                  // bytes per texel of a name, 0 with no API
ENGINE_API INDEX gfxGetFormatPixRatio(ULONG ulTextureFormat);                   // bytes per texel of a format, 0 with no API
ENGINE_API void gfxSetTextureFiltering(INDEX &iFilterType, INDEX &iAnisotropyDegree); // clamps both in place, then wants them
ENGINE_API void gfxGetTextureFiltering(INDEX &iFilterType, INDEX &iAnisotropyDegree); // the wanted ones
ENGINE_API void gfxSetTextureBiasing(FLOAT &fLODBias);                          // clamps in place, then applies
ENGINE_API void UpdateLODBias(FLOAT fLODBias);                                  // gives the bias to the device
ENGINE_API void gfxSetTextureUnit(INDEX iUnit);                                 // only units the device has
ENGINE_API extern FLOAT _fCurrentLODBias;      // bias last given to the device

// The common arrays (declared with the graphics library) drawn in one call.
ENGINE_API void gfxFlushQuads(void);           // four consecutive vertices a quad
ENGINE_API void gfxFlushElements(void);        // triangles of _aiCommonElements
ENGINE_API void gfxUnlockArrays(void);         // unlocks what gfxLockArrays locked, if anything
ENGINE_API extern BOOL CVA_b2D;                // the flushes lock their arrays
ENGINE_API extern BOOL CVA_bWorld;             // the world renderer locks its arrays
ENGINE_API extern BOOL CVA_bModels;            // the model renderer locks its arrays

// The 32 x 1 line pattern, one texel a bit, the highest bit first.
ENGINE_API void gfxSetPattern(ULONG ulPattern); // binds the pattern texture showing it
ENGINE_API extern ULONG _ulPatternTexture;     // its texture name, made with each context
ENGINE_API extern ULONG _ulLastUploadedPattern; // the pattern it shows
ENGINE_API extern CTexParams _tpPattern;

// PN-triangle tessellation.
ENGINE_API void gfxSetTruform(INDEX iLevel, BOOL bLinearNormals); // clamped to the device's maximum
ENGINE_API extern INDEX truform_iLevel;        // level in force, -1 for none set in this context
ENGINE_API extern BOOL truform_bLinear;        // linear normals in force

ENGINE_API ULONG gfxGetColorMask(void);        // the mask last given to gfxSetColorMask
