#pragma once
// The drawing-state table: every part of the engine that draws sets the device's state through
// these 46 pointers, never through OpenGL itself, so that no caller tests which API runs.
// With no API they point at functions that do nothing. The OpenGL versions join with the
// drawing-state functions; until then every API gets the empty ones.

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

// The sampling parameters last applied to one texture name; a zeroed record applies them anew.
struct CTexParams {
  INDEX tp_iFilter;          // filtering code, 0 for none yet
  INDEX tp_iAnisotropy;      // anisotropy degree
  BOOL tp_bSingleMipmap;     // only the first mip level exists (set by the texture's owner)
  INDEX tp_eWrapU;           // GfxWrap in u, 0 for none yet
  INDEX tp_eWrapV;           // GfxWrap in v
  CTexParams(void) : tp_iFilter(0), tp_iAnisotropy(0), tp_bSingleMipmap(0), tp_eWrapU(0), tp_eWrapV(0) {}
  void Clear(void) { tp_iFilter = tp_iAnisotropy = tp_eWrapU = tp_eWrapV = 0; } // the single-mipmap field stays
};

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

ENGINE_API void GFX_SetFunctionPointers(INDEX eAPI);   // points the table at an API's functions
