#pragma once
// The rasteriser of shadow masks: screen-space triangles written as dark (0) bytes into an
// 8-bit mask, optionally only where a texture is solid. The model mask renderers draw
// through it; the world renderer clears _bSomeDarkExists before a mask and reads it after.

#include <Engine/Base/Types.h>

// A vertex of a screen-space triangle.
struct PolyVertex2D {
  FLOAT pv2_fI;     // column
  FLOAT pv2_fJ;     // row
  FLOAT pv2_fDiv;   // perspective divisor, linear across the triangle
  FLOAT pv2_fU;     // texture coordinates times the divisor, linear across the triangle
  FLOAT pv2_fV;
};

ENGINE_API extern BOOL _bSomeDarkExists;  // set by every row that darkens a byte

ENGINE_API void SetTriangleTexture(ULONG *pulCurrentMipmap, INDEX pixMipWidth, INDEX pixMipHeight); // NULL: no texture test
ENGINE_API void DrawTriangle_Mask(UBYTE *pubMask, INDEX slMaskWidth, INDEX slMaskHeight, PolyVertex2D *ppv2Vtx1,
                                  PolyVertex2D *ppv2Vtx2, PolyVertex2D *ppv2Vtx3, BOOL bTransparency);
