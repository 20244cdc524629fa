#pragma once
// What the 2D drawing of draw ports shares: the state of blended, depth-free drawing, colours
// on their way to the device, and quads pushed into the common arrays.

#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/GfxLibrary.h>

// Blended over what is drawn, ignoring and keeping the depth buffer.
inline void DP_Set2DState(void)
{
  gfxDisableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
}

// A colour word as the device's bytes r, g, b, a.
inline GFXColor DP_ToGFXColor(COLOR col)
{
  return GFXColor{UBYTE(col >> 24), UBYTE(col >> 16), UBYTE(col >> 8), UBYTE(col)};
}

// A colour as textures are adjusted: with the device's texture hue shift and saturation.
inline COLOR DP_AdjustColor(COLOR col)
{
  return AdjustColor(col, _slTexHueShift, _slTexSaturation);
}

inline void DP_EmptyCommonArrays(void)
{
  _avtxCommon.PopAll();
  _atexCommon.PopAll();
  _acolCommon.PopAll();
  _aiCommonElements.PopAll();
}

// One vertex of a 2D quad at depth z, with its colour; texture coordinates are the caller's.
inline void DP_PushVertex(FLOAT fX, FLOAT fY, FLOAT fZ, GFXColor col)
{
  GFXVertex4 &vtx = _avtxCommon.Push();
  vtx.x = fX;
  vtx.y = fY;
  vtx.z = fZ;
  _acolCommon.Push() = col;
}

// An untextured rectangle as one quad: corners top-left, bottom-left, bottom-right, top-right.
// Its texture coordinates are reserved and left as they are, texturing being off.
inline void DP_PushPlainQuad(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, FLOAT fZ, GFXColor colUL, GFXColor colUR,
                             GFXColor colDL, GFXColor colDR)
{
  DP_PushVertex(fX0, fY0, fZ, colUL);
  DP_PushVertex(fX0, fY1, fZ, colDL);
  DP_PushVertex(fX1, fY1, fZ, colDR);
  DP_PushVertex(fX1, fY0, fZ, colUR);
  _atexCommon.Push(4);
}
