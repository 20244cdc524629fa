// The shader interface's lighting of the current surface's vertices and its fog and haze pass.
// With overbrightening light is computed at half intensity, so that a shader can double it
// again with texture modulation 2.

#include <Engine/Graphics/ShaderInterface_internal.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Ska/RenderModel.h>

#include <algorithm>
#include <cmath>

using namespace ShaderState;

BOOL shaOverBrightningEnabled(void)
{
  return mdl_bAllowOverbright && _pGfx->gl_ctTextureUnits > 1;
}

// Channel i (0 red .. 3 alpha) of a 0xRRGGBBAA colour, and of a colour kept as bytes r, g, b, a.
static inline ULONG ChannelOfColor(COLOR col, INDEX i) { return (col >> (24 - 8 * i)) & 0xFF; }
static inline ULONG ChannelOfBytes(COLOR col, INDEX i) { return (col >> (8 * i)) & 0xFF; }

// How much of the light a vertex's normal catches, 0..255.
static inline ULONG Shade(const GFXNormal4 &nor)
{
  const FLOAT fDot = nor.nx * _vLightDir(1) + nor.ny * _vLightDir(2) + nor.nz * _vLightDir(3);
  if (!(fDot >= 0.0f)) {
    return 0;   // facing away, or not a number
  }
  return (ULONG)(std::min(fDot, 1.0f) * 255.0f);
}

// Vertex colours into the scratch array, which becomes the current vertex colours; the alpha
// is the material's, or each vertex's shade for the specular form.
static void LightVertices(BOOL bShadeInAlpha)
{
  const BOOL bOverbright = shaOverBrightningEnabled();
  const ULONG ulShift = bOverbright ? 8 : 7;
  ULONG aulAmbient[3], aulMaterial[3];
  for (INDEX i = 0; i < 3; i++) {
    const ULONG ulAmbient = ChannelOfBytes(_colAmbient, i);
    aulAmbient[i] = bOverbright ? std::min(ulAmbient, (ULONG)127) : ulAmbient * 2;
    aulMaterial[i] = ChannelOfColor(_colConstant, i) * ChannelOfColor(_colModel, i) / 256;
  }
  const ULONG ulAlpha = ChannelOfColor(_colConstant, 3) * ChannelOfColor(_colModel, 3) / 256;

  GFXColor *pcol = VertexScratch(_acolVtxColors);
  for (INDEX iVertex = 0; iVertex < _ctVertices; iVertex++) {
    const ULONG ulShade = Shade(_paNormals[iVertex]);
    UBYTE aub[3];
    for (INDEX i = 0; i < 3; i++) {
      const ULONG ulLit = (aulAmbient[i] + ((ulShade * ChannelOfBytes(_colLight, i)) >> ulShift)) * aulMaterial[i] / 256;
      aub[i] = (UBYTE)std::min(ulLit, (ULONG)255);
    }
    pcol[iVertex] = GFXColor{aub[0], aub[1], aub[2], (UBYTE)(bShadeInAlpha ? ulShade : ulAlpha)};
  }
  _pcolVtxColors = pcol;
}

void shaCalculateLight(void)
{
  if (_ulFlags & SHA_FULLBRIGHT) {
    // one colour for the whole surface, halved for overbrightening; the vertex colours stay
    const ULONG ulScaleRGB = shaOverBrightningEnabled() ? 127 : 255;
    COLOR col = 0;
    for (INDEX i = 0; i < 4; i++) {
      col |= (ChannelOfColor(_colConstant, i) * (i < 3 ? ulScaleRGB : 255) / 256) << (24 - 8 * i);
    }
    gfxSetConstantColor(col);
    return;
  }
  LightVertices(FALSE);
}

void shaCalculateLightForSpecular(void)
{
  LightVertices(TRUE);
}

void shaModifyColorForFog(void)
{
  if (_ulFlags & SHA_FULLBRIGHT) {
    return;
  }
  RM_DoFogAndHaze(FALSE);
}

// Binds a fog or haze table, clamped at its edges, with the surface's coordinates into it.
static void TablePass(ULONG &ulTexture, CTexParams &tp, GFXTexCoord *paUVMap)
{
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxSetTexture(ulTexture, tp);
  gfxSetTexCoordArray(paUVMap, FALSE);
}

void shaDoFogPass(void)
{
  if (_ulFlags & SHA_FULLBRIGHT) {
    return;
  }
  RM_DoFogAndHaze(TRUE);
  if (_paFogUVMap != NULL) {
    TablePass(_fog_ulTexture, _fog_tpLocal, _paFogUVMap);
    gfxSetConstantColor(_fog_fp.fp_colFog);
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    gfxEnableBlend();
    gfxDrawElements(_ctIndices, _paIndices);
  }
  if (_paHazeUVMap != NULL) {
    TablePass(_haze_ulTexture, _haze_tpLocal, _paHazeUVMap);
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    gfxEnableBlend();
    if (_pacolVtxHaze != NULL) {
      gfxSetColorArray(_pacolVtxHaze);
    }
    gfxDrawElements(_ctIndices, _paIndices);
  }
}
