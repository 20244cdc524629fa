#include <Engine/Graphics/DrawingState.h>

// The empty functions: one for every pointer without arguments, one for each other signature.
// They write nothing, not even their output arguments.
static void none_void(void) {}
static void none_BlendFunc(GfxBlend, GfxBlend) {}
static void none_DepthFunc(GfxComp) {}
static void none_DepthRange(FLOAT, FLOAT) {}
static void none_CullFace(GfxFace) {}
static void none_ClipPlane(const DOUBLE *) {}
static void none_SetOrtho(FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, BOOL) {}
static void none_SetFrustum(FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT) {}
static void none_SetMatrix(const FLOAT *) {}
static void none_PolygonMode(GfxPolyMode) {}
static void none_SetTextureWrapping(GfxWrap, GfxWrap) {}
static void none_SetTextureModulation(INDEX) {}
static void none_GenDelTexture(ULONG &) {}
static void none_SetVertexArray(GFXVertex4 *, INDEX) {}
static void none_SetNormalArray(GFXNormal4 *) {}
static void none_SetTexCoordArray(GFXTexCoord *, BOOL) {}
static void none_SetColorArray(GFXColor *) {}
static void none_DrawElements(INDEX, INDEX *) {}
static void none_SetConstantColor(COLOR) {}
static void none_SetColorMask(ULONG) {}

// Each pointer with its empty function, in the table's order.
#define GFX_TABLE(GFX_POINTER) \
  GFX_POINTER(gfxEnableDepthWrite, none_void) \
  GFX_POINTER(gfxEnableDepthBias, none_void) \
  GFX_POINTER(gfxEnableDepthTest, none_void) \
  GFX_POINTER(gfxEnableAlphaTest, none_void) \
  GFX_POINTER(gfxEnableBlend, none_void) \
  GFX_POINTER(gfxEnableDither, none_void) \
  GFX_POINTER(gfxEnableTexture, none_void) \
  GFX_POINTER(gfxEnableClipping, none_void) \
  GFX_POINTER(gfxEnableClipPlane, none_void) \
  GFX_POINTER(gfxDisableDepthWrite, none_void) \
  GFX_POINTER(gfxDisableDepthBias, none_void) \
  GFX_POINTER(gfxDisableDepthTest, none_void) \
  GFX_POINTER(gfxDisableAlphaTest, none_void) \
  GFX_POINTER(gfxDisableBlend, none_void) \
  GFX_POINTER(gfxDisableDither, none_void) \
  GFX_POINTER(gfxDisableTexture, none_void) \
  GFX_POINTER(gfxDisableClipping, none_void) \
  GFX_POINTER(gfxDisableClipPlane, none_void) \
  GFX_POINTER(gfxBlendFunc, none_BlendFunc) \
  GFX_POINTER(gfxDepthFunc, none_DepthFunc) \
  GFX_POINTER(gfxDepthRange, none_DepthRange) \
  GFX_POINTER(gfxCullFace, none_CullFace) \
  GFX_POINTER(gfxFrontFace, none_CullFace) \
  GFX_POINTER(gfxClipPlane, none_ClipPlane) \
  GFX_POINTER(gfxSetOrtho, none_SetOrtho) \
  GFX_POINTER(gfxSetFrustum, none_SetFrustum) \
  GFX_POINTER(gfxSetTextureMatrix, none_SetMatrix) \
  GFX_POINTER(gfxSetViewMatrix, none_SetMatrix) \
  GFX_POINTER(gfxPolygonMode, none_PolygonMode) \
  GFX_POINTER(gfxSetTextureWrapping, none_SetTextureWrapping) \
  GFX_POINTER(gfxSetTextureModulation, none_SetTextureModulation) \
  GFX_POINTER(gfxGenerateTexture, none_GenDelTexture) \
  GFX_POINTER(gfxDeleteTexture, none_GenDelTexture) \
  GFX_POINTER(gfxSetVertexArray, none_SetVertexArray) \
  GFX_POINTER(gfxSetNormalArray, none_SetNormalArray) \
  GFX_POINTER(gfxSetTexCoordArray, none_SetTexCoordArray) \
  GFX_POINTER(gfxSetColorArray, none_SetColorArray) \
  GFX_POINTER(gfxDrawElements, none_DrawElements) \
  GFX_POINTER(gfxSetConstantColor, none_SetConstantColor) \
  GFX_POINTER(gfxEnableColorArray, none_void) \
  GFX_POINTER(gfxDisableColorArray, none_void) \
  GFX_POINTER(gfxFinish, none_void) \
  GFX_POINTER(gfxLockArrays, none_void) \
  GFX_POINTER(gfxEnableTruform, none_void) \
  GFX_POINTER(gfxDisableTruform, none_void) \
  GFX_POINTER(gfxSetColorMask, none_SetColorMask)

// Callable from the moment the library loads: nothing may draw through a null pointer.
#define GFX_DEFINE(pointer, none) decltype(pointer) pointer = none;
GFX_TABLE(GFX_DEFINE)
#undef GFX_DEFINE

// No API has drawing functions of its own yet, so every API gets the empty ones.
void GFX_SetFunctionPointers(INDEX /*eAPI*/)
{
#define GFX_EMPTY(pointer, none) pointer = none;
  GFX_TABLE(GFX_EMPTY)
#undef GFX_EMPTY
}
