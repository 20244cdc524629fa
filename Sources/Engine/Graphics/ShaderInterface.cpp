/*
 * Keeps the state of one surface in shared variables and passes drawing settings on to the gfx
 * layer. The setters store what the caller gives; shaEnd hands control to the shader function,
 * which reads it back through the getters, selects coordinates and colours, and draws with
 * shaRender. shaClean then puts back the unset values, and later calls depend on them: a count of
 * -1 makes the range-checked calls reject every index, and a NULL coordinate or colour pointer
 * makes shaRender leave that array out.
 */
#include <Engine/Graphics/ShaderInterface_internal.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Projection.h>

// Points either into the scratch array filled by the lighting or at an array given to
// shaSetVertexColors.
GFXColor *_pcolVtxColors = NULL;

namespace ShaderState {

CAnyProjection3D *_paprProjection = NULL;
CShader *_pShader = NULL;
GFXVertex4 *_paVertices = NULL;
INDEX _ctVertices = -1;
GFXNormal4 *_paNormals = NULL;
INDEX *_paIndices = NULL;
INDEX _ctIndices = -1;
CTextureObject **_paTextures = NULL;
INDEX _ctTextures = -1;
GFXTexCoord **_paUVMaps = NULL;
INDEX _ctUVMaps = -1;
COLOR *_paColors = NULL;
INDEX _ctColors = -1;
FLOAT *_paFloats = NULL;
ULONG _ulFlags = 0;
// Opaque black as 0xRRGGBBAA: lit vertices come out black until shaSetModelColor supplies a
// colour.
COLOR _colModel = 0x000000FF;
COLOR _colConstant = 0;
COLOR _colAmbient = 0xFF000000;   // black, alpha 255, as bytes r, g, b, a
COLOR _colLight = 0xFF000000;
FLOAT3D _vLightDir(0, 0, 0);
Matrix12 *_pmObjToView = NULL;
Matrix12 *_pmObjToAbs = NULL;
GFXTexCoord *_pCurrentUVMap = NULL;
GFXTexCoord *_paFogUVMap = NULL;
GFXTexCoord *_paHazeUVMap = NULL;
GFXColor *_pacolVtxHaze = NULL;

CStaticStackArray<GFXColor> _acolVtxColors;
CStaticStackArray<GFXColor> _acolVtxModifyColors;
CStaticStackArray<GFXVertex4> _vModifyVertices;
CStaticStackArray<GFXTexCoord> _uvUVMapForModify;

} // namespace ShaderState

using namespace ShaderState;

// Only the projection's address is kept, so it must outlive shaEnd. Nothing else is reset here; a
// fresh start relies on the shaClean that ended the previous surface.
void shaBegin(CAnyProjection3D &aprProjection, CShader *pShader)
{
  _paprProjection = &aprProjection;
  _pShader = pShader;
}

void shaEnd(void)
{
  // Without a shader or a function in it nothing is drawn, but the state is still reset below.
  if (_pShader != NULL && _pShader->shd_pShaderFunc != NULL) {
    _pShader->shd_pShaderFunc();
  }
  shaClean();
}

void shaClean(void)
{
  _paprProjection = NULL;
  _pShader = NULL;
  _paVertices = NULL;
  _ctVertices = -1;
  _paNormals = NULL;
  _paIndices = NULL;
  _ctIndices = -1;
  _paTextures = NULL;
  _ctTextures = -1;
  _paUVMaps = NULL;
  _ctUVMaps = -1;
  _paColors = NULL;
  _ctColors = -1;
  _paFloats = NULL;
  _ulFlags = 0;
  // The device is not told. Lighting multiplies by this colour, so a shader that lights before
  // calling shaSetColor gets black vertices.
  _colConstant = 0;
  _pmObjToView = NULL;
  _pmObjToAbs = NULL;
  _pCurrentUVMap = NULL;
  // This may point into _acolVtxColors, which is emptied below, so it must not survive the
  // surface.
  _pcolVtxColors = NULL;
  _paFogUVMap = NULL;
  _paHazeUVMap = NULL;
  _pacolVtxHaze = NULL;
  _acolVtxColors.PopAll();
  _acolVtxModifyColors.PopAll();
  _vModifyVertices.PopAll();
  _uvUVMapForModify.PopAll();
  // shaCullFace may have made clockwise the front for a mirrored view; this stops that reaching
  // the next surface.
  gfxFrontFace(GFX_FACE_CCW);
  gfxCullFace(GFX_FACE_BACK);
}

void shaRender(void)
{
  gfxSetVertexArray(_paVertices, _ctVertices);
  gfxLockArrays();
  // With no coordinates chosen, the device keeps whatever coordinate array it had; the same holds
  // for the colours below.
  if (_pCurrentUVMap != NULL) {
    gfxSetTexCoordArray(_pCurrentUVMap, FALSE);
  }
  if (_pcolVtxColors != NULL) {
    gfxSetColorArray(_pcolVtxColors);
  }
  gfxDrawElements(_ctIndices, _paIndices);
  gfxUnlockArrays();
}

void shaSetVertexArray(GFXVertex4 *paVertices, INDEX ctVertices)
{
  _paVertices = paVertices;
  _ctVertices = ctVertices;
}

void shaSetNormalArray(GFXNormal4 *paNormals) { _paNormals = paNormals; }

void shaSetIndices(INDEX *paIndices, INDEX ctIndices)
{
  _paIndices = paIndices;
  _ctIndices = ctIndices;
}

void shaSetTextureArray(CTextureObject **paTextureObjects, INDEX ctTextures)
{
  _paTextures = paTextureObjects;
  _ctTextures = ctTextures;
}

void shaSetUVMapsArray(GFXTexCoord **paUVMaps, INDEX ctUVMaps)
{
  _paUVMaps = paUVMaps;
  _ctUVMaps = ctUVMaps;
}

void shaSetColorArray(COLOR *paColors, INDEX ctColors)
{
  _paColors = paColors;
  _ctColors = ctColors;
}

// ctFloats is dropped, so shaGetFloat has nothing to check an index against.
void shaSetFloatArray(FLOAT *paFloats, INDEX ctFloats) { _paFloats = paFloats; }
void shaSetFlags(ULONG ulFlags) { _ulFlags = ulFlags; }
void shaSetModelColor(COLOR &colModel) { _colModel = colModel; }

// Device colour arrays hold the bytes r, g, b, a: 0xRRGGBBAA with its bytes reversed.
void shaSetLightColor(COLOR colAmbient, COLOR colLight)
{
  // For example 0x804020FF becomes 0xFF204080, which little-endian memory holds as 80 40 20 FF:
  // red, green, blue, alpha.
  _colAmbient = __builtin_bswap32(colAmbient);
  _colLight = __builtin_bswap32(colLight);
}

void shaSetLightDirection(const FLOAT3D &vLightDir) { _vLightDir = vLightDir; }
void shaSetObjToViewMatrix(Matrix12 &mat) { _pmObjToView = &mat; }
void shaSetObjToAbsMatrix(Matrix12 &mat) { _pmObjToAbs = &mat; }
void shaSetFogUVMap(GFXTexCoord *paFogUVMap) { _paFogUVMap = paFogUVMap; }
void shaSetHazeUVMap(GFXTexCoord *paHazeUVMap) { _paHazeUVMap = paHazeUVMap; }
void shaSetHazeColorArray(GFXColor *paHazeColors) { _pacolVtxHaze = paHazeColors; }

void shaSetTexture(INDEX iTexture)
{
  CTextureObject *pto = shaGetTexture(iTexture);
  CTextureData *ptd = pto != NULL ? pto->GetData() : NULL;
  // A bad index, an empty slot and an object without data all end here, so the texture bound
  // before is not used for this layer.
  if (iTexture < 0 || ptd == NULL) {
    gfxDisableTexture();
    return;
  }
  // The frame comes from the texture object, so an animated texture shows its current frame.
  ptd->SetAsCurrent(pto->GetFrame(), FALSE);
}

void shaSetUVMap(INDEX iUVMap)
{
  // With two maps, indices 0 and 1 are accepted, while 2 keeps the map chosen before.
  if (iUVMap >= 0 && iUVMap < _ctUVMaps) {
    _pCurrentUVMap = _paUVMaps[iUVMap];
  }
}

void shaSetColor(INDEX iColor)
{
  // After a reset _ctColors is -1, so the test fails for every index and the NULL _paColors is
  // never read.
  _colConstant = iColor >= 0 && iColor < _ctColors ? _paColors[iColor] : 0xFFFFFFFF;
  gfxSetConstantColor(_colConstant);
}

// _colConstant stays as it was, so later lighting still uses the colour from shaSetColor.
void shaSetConstantColor(const COLOR colConstant) { gfxSetConstantColor(colConstant); }
void shaSetTexCoords(GFXTexCoord *pUVMap) { _pCurrentUVMap = pUVMap; }
void shaSetVertexColors(GFXColor *paColors) { _pcolVtxColors = paColors; }

// A mirror turns the winding of every projected triangle.
void shaCullFace(GfxFace eFace)
{
  // The order of the tests matters: the wrapper and the projection inside it must both exist
  // before pr_bMirror is read.
  const BOOL bMirrored = _paprProjection != NULL && _paprProjection->ap_CurrentProjection != NULL &&
                         (*_paprProjection)->pr_bMirror;
  gfxFrontFace(bMirrored ? GFX_FACE_CW : GFX_FACE_CCW);
  gfxCullFace(eFace);
}

void shaBlendFunc(GfxBlend eSrc, GfxBlend eDst) { gfxBlendFunc(eSrc, eDst); }
void shaEnableBlend(void) { gfxEnableBlend(); }
void shaDisableBlend(void) { gfxDisableBlend(); }
void shaEnableAlphaTest(void) { gfxEnableAlphaTest(); }
void shaDisableAlphaTest(void) { gfxDisableAlphaTest(); }
void shaEnableDepthTest(void) { gfxEnableDepthTest(); }
void shaDisableDepthTest(void) { gfxDisableDepthTest(); }
void shaEnableDepthWrite(void) { gfxEnableDepthWrite(); }
void shaDisableDepthWrite(void) { gfxDisableDepthWrite(); }
void shaDepthFunc(GfxComp eComp) { gfxDepthFunc(eComp); }
void shaSetTextureWrapping(GfxWrap eWrapU, GfxWrap eWrapV) { gfxSetTextureWrapping(eWrapU, eWrapV); }
void shaSetTextureModulation(INDEX iScale) { gfxSetTextureModulation(iScale); }

INDEX shaGetVertexCount(void) { return _ctVertices; }
INDEX shaGetIndexCount(void) { return _ctIndices; }
GFXVertex4 *shaGetVertexArray(void) { return _paVertices; }
GFXNormal4 *shaGetNormalArray(void) { return _paNormals; }
INDEX *shaGetIndexArray(void) { return _paIndices; }

CTextureObject *shaGetTexture(INDEX iTexture)
{
  // An index equal to the count is already out of range. An entry within range may itself be NULL,
  // which callers must handle.
  if (_paTextures == NULL || iTexture < 0 || iTexture >= _ctTextures) {
    return NULL;
  }
  return _paTextures[iTexture];
}

GFXTexCoord *shaGetUVMap(INDEX iUVMap)
{
  if (_paUVMaps == NULL || iUVMap < 0 || iUVMap >= _ctUVMaps) {
    return NULL;
  }
  return _paUVMaps[iUVMap];
}

// The reference leads into the caller's own array, so writing through it changes the caller's
// colours.
COLOR &shaGetColor(INDEX iColor) { return _paColors[iColor]; }
FLOAT shaGetFloat(INDEX iFloat) { return _paFloats[iFloat]; }
// Changing SHA_FULLBRIGHT through this reference affects the lighting and fog calls that follow
// for this surface.
ULONG &shaGetFlags(void) { return _ulFlags; }
// shaClean does not reset this colour, so a value written here lasts until the next
// shaSetModelColor.
COLOR &shaGetModelColor(void) { return _colModel; }
FLOAT3D &shaGetLightDirection(void) { return _vLightDir; }
COLOR &shaGetLightColor(void) { return _colLight; }
COLOR &shaGetAmbientColor(void) { return _colAmbient; }
COLOR &shaGetCurrentColor(void) { return _colConstant; }
GFXColor *shaGetColorArray(void) { return _acolVtxColors.sa_pElements; }
CAnyProjection3D *shaGetProjection(void) { return _paprProjection; }
Matrix12 *shaGetObjToViewMatrix(void) { return _pmObjToView; }
Matrix12 *shaGetObjToAbsMatrix(void) { return _pmObjToAbs; }
// Repeated calls for one surface return the same storage, not a second array, so new results
// overwrite the earlier ones. The shaSetVertexArray call must come first, since its count sets the
// size.
GFXColor *shaGetNewColorArray(void) { return VertexScratch(_acolVtxModifyColors); }
GFXTexCoord *shaGetNewTexCoordArray(void) { return VertexScratch(_uvUVMapForModify); }
GFXVertex4 *shaGetNewVertexArray(void) { return VertexScratch(_vModifyVertices); }
