#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Adapter.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CGfxLibrary *_pGfx = NULL;

// Lookup tables. The sine table runs from -384 to 191 in 1/256ths of a turn, so that both the
// sine and the cosine pointer can be indexed a quarter turn either way.
static UBYTE aubClipByte[1536];
UBYTE *pubClipByte = &aubClipByte[512];
static FLOAT afSinTable[576];
FLOAT *pfSinTable = &afSinTable[256];
FLOAT *pfCosTable = &afSinTable[320];
UBYTE aubSqrt[8192];
UWORD auw1oSqrt[8192];
UBYTE aubGouraudConv[16384];

CStaticStackArray<GFXVertex4> _avtxCommon;
CStaticStackArray<GFXTexCoord> _atexCommon;
CStaticStackArray<GFXColor> _acolCommon;
CStaticStackArray<INDEX> _aiCommonElements;
CStaticStackArray<INDEX> _aiCommonQuads;

CTexParams _tpGlobal[4];
ULONG GFX_ulLastDrawPortID = 0;

// Colour adjustments of shadow maps (256 is 1.0), read by the shadow-map pixel code.
INDEX _slShdSaturation = 256;
INDEX _slShdHueShift = 0;

// The settings, in their declaration order. The sys_ ones publish the device to scripts and
// are not the engine's to read.
INDEX ogl_bUseCompiledVertexArrays = 101;
INDEX ogl_bExclusive = 1;
INDEX ogl_bAllowQuadArrays = 0;
INDEX ogl_iTextureCompressionType = 1;
INDEX ogl_iMaxBurstSize = 0;
INDEX ogl_bGrabDepthBuffer = 0;
INDEX ogl_iFinish = 1;
INDEX ogl_iTBufferEffect = 0;
INDEX ogl_iTBufferSamples = 2;
INDEX ogl_bTruformLinearNormals = 1;
INDEX ogl_bAlternateClipPlane = 0;
INDEX d3d_bUseHardwareTnL = 1;
INDEX d3d_iMaxBurstSize = 0;
INDEX d3d_iVertexBuffersSize = 1024;
INDEX d3d_iVertexRangeTreshold = 99;
INDEX d3d_bAlternateDepthReads = 0;
INDEX d3d_bOptimizeVertexBuffers = 1;
INDEX d3d_iFinish = 0;
INDEX gap_iUseTextureUnits = 4;
INDEX gap_iTextureFiltering = 21;
INDEX gap_iTextureAnisotropy = 1;
FLOAT gap_fTextureLODBias = 0.0f;
INDEX gap_bAllowGrayTextures = 1;
INDEX gap_bAllowSingleMipmap = 1;
INDEX gap_bOptimizeStateChanges = 1;
INDEX gap_iOptimizeDepthReads = 1;
INDEX gap_iOptimizeClipping = 2;
INDEX gap_iSwapInterval = 0;
INDEX gap_iRefreshRate = 0;
INDEX gap_iDithering = 2;
INDEX gap_bForceTruform = 0;
INDEX gap_iTruformLevel = 3;
INDEX gap_iDepthBits = 0;
INDEX gap_iStencilBits = 0;
INDEX gfx_bRenderPredicted = 0;
INDEX gfx_bRenderModels = 1;
INDEX mdl_bShowTriangles = 0;
INDEX mdl_bCreateStrips = 1;
INDEX mdl_bShowStrips = 0;
FLOAT mdl_fLODMul = 1.0f;
FLOAT mdl_fLODAdd = 0.0f;
INDEX mdl_iLODDisappear = 1;
INDEX mdl_bRenderDetail = 1;
INDEX mdl_bRenderSpecular = 1;
INDEX mdl_bRenderReflection = 1;
INDEX mdl_bAllowOverbright = 1;
INDEX mdl_bFineQuality = 1;
INDEX mdl_iShadowQuality = 1;
FLOAT tex_fNormalSize = 0.0f;
INDEX mdl_bTruformWeapons = 0;
FLOAT gfx_tmProbeDecay = 30.0f;
INDEX gfx_iProbeSize = 256;
INDEX gfx_bClearScreen = 0;
INDEX gfx_bDisableMultiMonSupport = 1;
INDEX gfx_bDisableWindowsKeys = 1;
INDEX gfx_bDecoratedText = 1;
INDEX gfx_ctMonitors = 1;
INDEX gfx_bMultiMonDisabled = 0;
INDEX tex_iNormalQuality = 0;
INDEX tex_iAnimationQuality = 11;
INDEX tex_iNormalSize = 9;
INDEX tex_iAnimationSize = 7;
INDEX tex_iEffectSize = 7;
INDEX tex_bFineEffect = 0;
INDEX tex_bFineFog = 1;
INDEX tex_iFogSize = 7;
INDEX tex_bCompressAlphaChannel = 0;
INDEX tex_bAlternateCompression = 0;
INDEX tex_bDynamicMipmaps = 0;
INDEX tex_iDithering = 3;
INDEX tex_iFiltering = 0;
INDEX tex_iEffectFiltering = 4;
INDEX tex_bProgressiveFilter = 0;
INDEX tex_bColorizeMipmaps = 0;
INDEX shd_iStaticSize = 8;
INDEX shd_iDynamicSize = 8;
INDEX shd_bFineQuality = 0;
INDEX shd_iAllowDynamic = 1;
INDEX shd_bDynamicMipmaps = 1;
INDEX shd_iFiltering = 3;
INDEX shd_iDithering = 1;
FLOAT shd_tmFlushDelay = 30.0f;
FLOAT shd_fCacheSize = 8.0f;
INDEX shd_bCacheAll = 0;
INDEX shd_bAllowFlats = 1;
INDEX shd_iForceFlats = 0;
INDEX shd_bShowFlats = 0;
INDEX shd_bColorize = 0;
INDEX gfx_bRenderParticles = 1;
INDEX gfx_bRenderFog = 1;
INDEX gfx_bRenderWorld = 1;
INDEX gfx_iLensFlareQuality = 3;
INDEX wld_bTextureLayers = 111;
INDEX wld_bRenderMirrors = 1;
FLOAT wld_fEdgeOffsetI = 0.0f;
FLOAT wld_fEdgeAdjustK = 1.0f;
INDEX wld_iDetailRemovingBias = 3;
INDEX wld_bRenderEmptyBrushes = 1;
INDEX wld_bRenderShadowMaps = 1;
INDEX wld_bRenderTextures = 1;
INDEX wld_bRenderDetailPolygons = 1;
INDEX wld_bShowTriangles = 0;
INDEX wld_bShowDetailTextures = 0;
INDEX wed_bIgnoreTJunctions = 0;
INDEX tex_iHueShift = 0;
FLOAT tex_fSaturation = 1.0f;
INDEX shd_iHueShift = 0;
FLOAT shd_fSaturation = 1.0f;
INDEX gfx_iHueShift = 0;
FLOAT gfx_fSaturation = 1.0f;
FLOAT gfx_fBrightness = 0.0f;
FLOAT gfx_fContrast = 1.0f;
FLOAT gfx_fGamma = 1.0f;
FLOAT gfx_fBiasR = 1.0f;
FLOAT gfx_fBiasG = 1.0f;
FLOAT gfx_fBiasB = 1.0f;
INDEX gfx_iLevels = 256;
INDEX gfx_iStereo = 0;
INDEX gfx_bStereoInvert = 0;
INDEX gfx_iStereoOffset = 10;
FLOAT gfx_fStereoSeparation = 0.25f;
static INDEX sys_bHasTextureCompression = 0;
static INDEX sys_bHasTextureAnisotropy = 0;
static INDEX sys_bHasAdjustableGamma = 0;
static INDEX sys_bHasTextureLODBias = 0;
static INDEX sys_bHasMultitexturing = 0;
static INDEX sys_bHas32bitTextures = 0;
static INDEX sys_bHasSwapInterval = 0;
static INDEX sys_bHasHardwareTnL = 1;
static INDEX sys_bHasTruform = 0;
static INDEX sys_bHasCVAs = 0;
static INDEX sys_bUsingOpenGL = 0;
INDEX sys_bUsingDirect3D = 0;

// The reports and reloads join with the graphics commands; until then they do nothing.
static void MdlPostFunc(void * /*pvValue*/) {}
static void GAPInfo(void) {}
static void TexturesInfo(void) {}
static void RecacheShadows(void) {}
static void RefreshTextures(void) {}
static void ReloadModels(void) {}

// The graphics commands and settings, in their declaration order.
static const struct {
  const char *strDeclaration;
  void *pvValue;
} _agdGfxSymbols[] = {
  {"user void MonitorsOn(void);", (void *)&MonitorsOn},
  {"user void MonitorsOff(void);", (void *)&MonitorsOff},
  {"user void GAPInfo(void);", (void *)&GAPInfo},
  {"user void TexturesInfo(void);", (void *)&TexturesInfo},
  {"user void UncacheShadows(void);", (void *)&UncacheShadows},
  {"user void RecacheShadows(void);", (void *)&RecacheShadows},
  {"user void RefreshTextures(void);", (void *)&RefreshTextures},
  {"user void ReloadModels(void);", (void *)&ReloadModels},
  {"persistent user INDEX ogl_bUseCompiledVertexArrays;", &ogl_bUseCompiledVertexArrays},
  {"persistent user INDEX ogl_bExclusive;", &ogl_bExclusive},
  {"persistent user INDEX ogl_bAllowQuadArrays;", &ogl_bAllowQuadArrays},
  {"persistent user INDEX ogl_iTextureCompressionType;", &ogl_iTextureCompressionType},
  {"persistent user INDEX ogl_iMaxBurstSize;", &ogl_iMaxBurstSize},
  {"persistent user INDEX ogl_bGrabDepthBuffer;", &ogl_bGrabDepthBuffer},
  {"persistent user INDEX ogl_iFinish;", &ogl_iFinish},
  {"persistent user INDEX ogl_iTBufferEffect;", &ogl_iTBufferEffect},
  {"persistent user INDEX ogl_iTBufferSamples;", &ogl_iTBufferSamples},
  {"persistent user INDEX ogl_bTruformLinearNormals;", &ogl_bTruformLinearNormals},
  {"persistent user INDEX ogl_bAlternateClipPlane;", &ogl_bAlternateClipPlane},
  {"persistent user INDEX d3d_bUseHardwareTnL;", &d3d_bUseHardwareTnL},
  {"persistent user INDEX d3d_iMaxBurstSize;", &d3d_iMaxBurstSize},
  {"persistent user INDEX d3d_iVertexBuffersSize;", &d3d_iVertexBuffersSize},
  {"persistent user INDEX d3d_iVertexRangeTreshold;", &d3d_iVertexRangeTreshold},
  {"persistent user INDEX d3d_bAlternateDepthReads;", &d3d_bAlternateDepthReads},
  {"persistent user INDEX d3d_bOptimizeVertexBuffers;", &d3d_bOptimizeVertexBuffers},
  {"persistent user INDEX d3d_iFinish;", &d3d_iFinish},
  {"persistent user INDEX gap_iUseTextureUnits;", &gap_iUseTextureUnits},
  {"persistent user INDEX gap_iTextureFiltering;", &gap_iTextureFiltering},
  {"persistent user INDEX gap_iTextureAnisotropy;", &gap_iTextureAnisotropy},
  {"persistent user FLOAT gap_fTextureLODBias;", &gap_fTextureLODBias},
  {"persistent user INDEX gap_bAllowGrayTextures;", &gap_bAllowGrayTextures},
  {"persistent user INDEX gap_bAllowSingleMipmap;", &gap_bAllowSingleMipmap},
  {"persistent user INDEX gap_bOptimizeStateChanges;", &gap_bOptimizeStateChanges},
  {"persistent user INDEX gap_iOptimizeDepthReads;", &gap_iOptimizeDepthReads},
  {"persistent user INDEX gap_iOptimizeClipping;", &gap_iOptimizeClipping},
  {"persistent user INDEX gap_iSwapInterval;", &gap_iSwapInterval},
  {"persistent user INDEX gap_iRefreshRate;", &gap_iRefreshRate},
  {"persistent user INDEX gap_iDithering;", &gap_iDithering},
  {"persistent user INDEX gap_bForceTruform;", &gap_bForceTruform},
  {"persistent user INDEX gap_iTruformLevel;", &gap_iTruformLevel},
  {"persistent user INDEX gap_iDepthBits;", &gap_iDepthBits},
  {"persistent user INDEX gap_iStencilBits;", &gap_iStencilBits},
  {"void MdlPostFunc(INDEX);", (void *)&MdlPostFunc},
  {"user INDEX gfx_bRenderPredicted;", &gfx_bRenderPredicted},
  {"user INDEX gfx_bRenderModels;", &gfx_bRenderModels},
  {"user INDEX mdl_bShowTriangles;", &mdl_bShowTriangles},
  {"user INDEX mdl_bCreateStrips;", &mdl_bCreateStrips},
  {"user INDEX mdl_bShowStrips;", &mdl_bShowStrips},
  {"persistent user FLOAT mdl_fLODMul;", &mdl_fLODMul},
  {"persistent user FLOAT mdl_fLODAdd;", &mdl_fLODAdd},
  {"persistent user INDEX mdl_iLODDisappear;", &mdl_iLODDisappear},
  {"persistent user INDEX mdl_bRenderDetail;", &mdl_bRenderDetail},
  {"persistent user INDEX mdl_bRenderSpecular;", &mdl_bRenderSpecular},
  {"persistent user INDEX mdl_bRenderReflection;", &mdl_bRenderReflection},
  {"persistent user INDEX mdl_bAllowOverbright;", &mdl_bAllowOverbright},
  {"persistent user INDEX mdl_bFineQuality post:MdlPostFunc;", &mdl_bFineQuality},
  {"persistent user INDEX mdl_iShadowQuality;", &mdl_iShadowQuality},
  {"persistent user FLOAT tex_fNormalSize;", &tex_fNormalSize},
  {"INDEX mdl_bTruformWeapons;", &mdl_bTruformWeapons},
  {"persistent user FLOAT gfx_tmProbeDecay;", &gfx_tmProbeDecay},
  {"persistent user INDEX gfx_iProbeSize;", &gfx_iProbeSize},
  {"persistent user INDEX gfx_bClearScreen;", &gfx_bClearScreen},
  {"persistent user INDEX gfx_bDisableMultiMonSupport;", &gfx_bDisableMultiMonSupport},
  {"persistent user INDEX gfx_bDisableWindowsKeys;", &gfx_bDisableWindowsKeys},
  {"persistent user INDEX gfx_bDecoratedText;", &gfx_bDecoratedText},
  {"const user INDEX gfx_ctMonitors;", &gfx_ctMonitors},
  {"const user INDEX gfx_bMultiMonDisabled;", &gfx_bMultiMonDisabled},
  {"persistent user INDEX tex_iNormalQuality;", &tex_iNormalQuality},
  {"persistent user INDEX tex_iAnimationQuality;", &tex_iAnimationQuality},
  {"persistent user INDEX tex_iNormalSize;", &tex_iNormalSize},
  {"persistent user INDEX tex_iAnimationSize;", &tex_iAnimationSize},
  {"persistent user INDEX tex_iEffectSize;", &tex_iEffectSize},
  {"persistent user INDEX tex_bFineEffect;", &tex_bFineEffect},
  {"persistent user INDEX tex_bFineFog;", &tex_bFineFog},
  {"persistent user INDEX tex_iFogSize;", &tex_iFogSize},
  {"persistent user INDEX tex_bCompressAlphaChannel;", &tex_bCompressAlphaChannel},
  {"persistent user INDEX tex_bAlternateCompression;", &tex_bAlternateCompression},
  {"persistent user INDEX tex_bDynamicMipmaps;", &tex_bDynamicMipmaps},
  {"persistent user INDEX tex_iDithering;", &tex_iDithering},
  {"persistent user INDEX tex_iFiltering;", &tex_iFiltering},
  {"persistent user INDEX tex_iEffectFiltering;", &tex_iEffectFiltering},
  {"persistent user INDEX tex_bProgressiveFilter;", &tex_bProgressiveFilter},
  {"user INDEX tex_bColorizeMipmaps;", &tex_bColorizeMipmaps},
  {"persistent user INDEX shd_iStaticSize;", &shd_iStaticSize},
  {"persistent user INDEX shd_iDynamicSize;", &shd_iDynamicSize},
  {"persistent user INDEX shd_bFineQuality;", &shd_bFineQuality},
  {"persistent user INDEX shd_iAllowDynamic;", &shd_iAllowDynamic},
  {"persistent user INDEX shd_bDynamicMipmaps;", &shd_bDynamicMipmaps},
  {"persistent user INDEX shd_iFiltering;", &shd_iFiltering},
  {"persistent user INDEX shd_iDithering;", &shd_iDithering},
  {"persistent user FLOAT shd_tmFlushDelay;", &shd_tmFlushDelay},
  {"persistent user FLOAT shd_fCacheSize;", &shd_fCacheSize},
  {"persistent user INDEX shd_bCacheAll;", &shd_bCacheAll},
  {"persistent user INDEX shd_bAllowFlats;", &shd_bAllowFlats},
  {"persistent INDEX shd_iForceFlats;", &shd_iForceFlats},
  {"user INDEX shd_bShowFlats;", &shd_bShowFlats},
  {"user INDEX shd_bColorize;", &shd_bColorize},
  {"user INDEX gfx_bRenderParticles;", &gfx_bRenderParticles},
  {"user INDEX gfx_bRenderFog;", &gfx_bRenderFog},
  {"user INDEX gfx_bRenderWorld;", &gfx_bRenderWorld},
  {"persistent user INDEX gfx_iLensFlareQuality;", &gfx_iLensFlareQuality},
  {"persistent user INDEX wld_bTextureLayers;", &wld_bTextureLayers},
  {"persistent user INDEX wld_bRenderMirrors;", &wld_bRenderMirrors},
  {"persistent user FLOAT wld_fEdgeOffsetI;", &wld_fEdgeOffsetI},
  {"persistent user FLOAT wld_fEdgeAdjustK;", &wld_fEdgeAdjustK},
  {"persistent user INDEX wld_iDetailRemovingBias;", &wld_iDetailRemovingBias},
  {"user INDEX wld_bRenderEmptyBrushes;", &wld_bRenderEmptyBrushes},
  {"user INDEX wld_bRenderShadowMaps;", &wld_bRenderShadowMaps},
  {"user INDEX wld_bRenderTextures;", &wld_bRenderTextures},
  {"user INDEX wld_bRenderDetailPolygons;", &wld_bRenderDetailPolygons},
  {"user INDEX wld_bShowTriangles;", &wld_bShowTriangles},
  {"user INDEX wld_bShowDetailTextures;", &wld_bShowDetailTextures},
  {"user INDEX wed_bIgnoreTJunctions;", &wed_bIgnoreTJunctions},
  {"persistent user INDEX wed_bUseBaseForReplacement;", &wed_bUseBaseForReplacement},
  {"persistent user INDEX tex_iHueShift;", &tex_iHueShift},
  {"persistent user FLOAT tex_fSaturation;", &tex_fSaturation},
  {"persistent user INDEX shd_iHueShift;", &shd_iHueShift},
  {"persistent user FLOAT shd_fSaturation;", &shd_fSaturation},
  {"persistent user INDEX gfx_iHueShift;", &gfx_iHueShift},
  {"persistent user FLOAT gfx_fSaturation;", &gfx_fSaturation},
  {"persistent user FLOAT gfx_fBrightness;", &gfx_fBrightness},
  {"persistent user FLOAT gfx_fContrast;", &gfx_fContrast},
  {"persistent user FLOAT gfx_fGamma;", &gfx_fGamma},
  {"persistent user FLOAT gfx_fBiasR;", &gfx_fBiasR},
  {"persistent user FLOAT gfx_fBiasG;", &gfx_fBiasG},
  {"persistent user FLOAT gfx_fBiasB;", &gfx_fBiasB},
  {"persistent user INDEX gfx_iLevels;", &gfx_iLevels},
  {"persistent user INDEX gfx_iStereo;", &gfx_iStereo},
  {"persistent user INDEX gfx_bStereoInvert;", &gfx_bStereoInvert},
  {"persistent user INDEX gfx_iStereoOffset;", &gfx_iStereoOffset},
  {"persistent user FLOAT gfx_fStereoSeparation;", &gfx_fStereoSeparation},
  {"INDEX sys_bHasTextureCompression;", &sys_bHasTextureCompression},
  {"INDEX sys_bHasTextureAnisotropy;", &sys_bHasTextureAnisotropy},
  {"INDEX sys_bHasAdjustableGamma;", &sys_bHasAdjustableGamma},
  {"INDEX sys_bHasTextureLODBias;", &sys_bHasTextureLODBias},
  {"INDEX sys_bHasMultitexturing;", &sys_bHasMultitexturing},
  {"INDEX sys_bHas32bitTextures;", &sys_bHas32bitTextures},
  {"INDEX sys_bHasSwapInterval;", &sys_bHasSwapInterval},
  {"INDEX sys_bHasHardwareTnL;", &sys_bHasHardwareTnL},
  {"INDEX sys_bHasTruform;", &sys_bHasTruform},
  {"INDEX sys_bHasCVAs;", &sys_bHasCVAs},
  {"INDEX sys_bUsingOpenGL;", &sys_bUsingOpenGL},
  {"INDEX sys_bUsingDirect3D;", &sys_bUsingDirect3D},
};

CTString CDisplayMode::DepthString(void) const
{
  switch (dm_ddDepth) {
  case DD_NODEPTH: return "none";
  case DD_DEFAULT: return TRANS("desktop");
  case DD_16BIT: return "16";
  case DD_32BIT: return "32";
  default: return TRANS("unknown");
  }
}

void MonitorsOn(void)
{
  CPrintF(TranslateConst("Multimonitor is not supported on this platform.\n", 0));
}

void MonitorsOff(void)
{
  if (!_bDedicatedServer) {
    MonitorsOn();
  }
}

// Shadow maps are dropped with every mode stop; their colour adjustments are taken anew.
void UncacheShadows(void)
{
  if (_pSound != NULL) {
    _pSound->Mute();
  }
  gfx_fSaturation = std::max(gfx_fSaturation, 0.0f);
  shd_fSaturation = std::max(shd_fSaturation, 0.0f);
  gfx_iHueShift = std::clamp(gfx_iHueShift, 0, 359);
  shd_iHueShift = std::clamp(shd_iHueShift, 0, 359);
  _slShdSaturation = (INDEX)(shd_fSaturation * gfx_fSaturation * 256);
  _slShdHueShift = std::min((INDEX)((ULONG)(gfx_iHueShift + shd_iHueShift) * 255 / 359), 255);
  // the cached shadow maps themselves are uncached here once shadow maps exist
  _bNeedPretouch = TRUE;
}

// Until the texture reload is complete, a new context only makes every texture apply its
// parameters and upload anew, and gets the flat texture onto the device.
void ReloadTextures(void)
{
  if (_pSound != NULL) {
    _pSound->Mute();
  }
  if (_pTextureStock != NULL) {
    for (INDEX iTexture = 0; iTexture < _pTextureStock->st_ctObjects.Count(); iTexture++) {
      _pTextureStock->st_ctObjects[iTexture].td_tpParams.Clear();
    }
  }
  _fog_pixSizeH = 0;
  _fog_pixSizeL = 0;
  _haze_pixSize = 0;

  static ULONG ulWhite = 0xFFFFFFFF;
  CTextureData &td = *_ptdFlat;
  td.td_tpParams.Clear();
  td.Unbind();
  td.td_ulFlags = TEX_ALPHACHANNEL | TEX_32BIT | TEX_STATIC;
  td.td_mexWidth = 1;
  td.td_mexHeight = 1;
  td.td_iFirstMip = 0;
  td.td_ctFineMips = 1;
  td.td_ctFrames = 1;
  td.td_iFrameBytes = 4;
  td.td_ulFormat = TS.ts_ulRGBA8;
  td.td_pulFrames = &ulWhite;
  td.SetAsCurrent(0, FALSE);

  _bNeedPretouch = TRUE;
  CPrintF(TRANS("All textures reloaded.\n"));
}

// Scripts read the abilities of the device in force; each is set anew with every context.
void UpdateGfxSysCVars(void)
{
  sys_bUsingOpenGL = 0;
  sys_bUsingDirect3D = 0;
  sys_bHasHardwareTnL = 1;
  sys_bHasCVAs = 1;

  sys_bHasTextureAnisotropy = _pGfx->gl_iMaxTextureAnisotropy >= 2;
  sys_bHasTextureLODBias = _pGfx->gl_fMaxTextureLODBias > 0;
  sys_bHasMultitexturing = _pGfx->gl_ctTextureUnits >= 2;
  sys_bHasTruform = _pGfx->gl_iMaxTessellationLevel > 0;

  const ULONG ulFlags = _pGfx->gl_ulFlags;
  sys_bHasTextureCompression = (ulFlags & GLF_TEXTURECOMPRESSION) != 0;
  sys_bHasAdjustableGamma = (ulFlags & GLF_ADJUSTABLEGAMMA) != 0;
  sys_bHas32bitTextures = (ulFlags & GLF_32BITTEXTURES) != 0;
  sys_bHasSwapInterval = (ulFlags & GLF_VSYNC) != 0;

  if (_pGfx->gl_eCurrentAPI == GAT_OGL) {
    sys_bHasCVAs = (ulFlags & GLF_EXT_COMPILEDVERTEXARRAYS) != 0;
    sys_bUsingOpenGL = 1;
  }
}

void AddQuadElements(INDEX ctQuads)
{
  if (ctQuads <= 0) {
    return;
  }
  const INDEX ctDone = _aiCommonQuads.Count() / 6;
  INDEX *piElements = &_aiCommonQuads.Push(ctQuads * 6);
  for (INDEX iQuad = 0; iQuad < ctQuads; iQuad++) {
    const INDEX iVertex = (ctDone + iQuad) * 4;
    INDEX *pi = piElements + iQuad * 6;
    pi[0] = iVertex;
    pi[1] = iVertex + 1;
    pi[2] = iVertex + 2;
    pi[3] = iVertex + 2;
    pi[4] = iVertex + 3;
    pi[5] = iVertex;
  }
}

static void MakeLookupTables(void)
{
  for (INDEX i = 0; i < 1536; i++) {
    aubClipByte[i] = (UBYTE)std::clamp(i - 512, 0, 255);
  }
  for (INDEX i = 0; i < 8192; i++) {
    aubSqrt[i] = (UBYTE)sqrt((DOUBLE)(8 * i));
  }
  auw1oSqrt[0] = 65535;
  for (INDEX i = 1; i < 8192; i++) {
    const FLOAT fQuotient = 8191.0f / i;
    auw1oSqrt[i] = (UWORD)std::min(sqrt((DOUBLE)fQuotient) * 255.0, 65535.0);
  }
  // model and particle code read these in single precision, and their files were made so
  for (INDEX i = 0; i < 576; i++) {
    const FLOAT fAngle = (FLOAT)(i - 384) * (1.0f / 256.0f) * 360.0f * 0.017453292f;
    afSinTable[i] = sinf(fAngle);
  }
  for (INDEX j = 0; j < 128; j++) {
    for (INDEX m = 0; m < 128; m++) {
      const FLOAT av[3] = {
        -pfSinTable[2 * j] * pfCosTable[2 * m], pfSinTable[2 * m], -pfCosTable[2 * j] * pfCosTable[2 * m]};
      aubGouraudConv[j * 128 + m] = (UBYTE)GouraudNormal(av);
    }
  }
}

CGfxLibrary::CGfxLibrary(void)
{
  gl_tvLastSwap = CTimerValue(-1);
  gl_lhCachedShadows.Clear();
  gl_iFrameNumber = 0;
  gl_slProbeBudget = 0;
  gl_bProbing = FALSE;
  gl_iSwapInterval = 1234;
  gl_pixMaxTextureDimension = 8192;
  gl_ulFlags = 0;
  gl_ctTextureUnits = 0;
  gl_ctRealTextureUnits = 0;
  gl_fTextureLODBias = 0.0f;
  gl_fMaxTextureLODBias = 0.0f;
  gl_iMaxTextureAnisotropy = 0;
  gl_iMaxTessellationLevel = 0;
  gl_iTessellationLevel = 0;
  MakeLookupTables();
  gl_eCurrentAPI = GAT_NONE;
  gl_pvpActive = NULL;
  gl_iModeStamp = 0;
  gl_pvContext = NULL;
  gl_ctWorldTriangles = 0;
  gl_ctModelTriangles = 0;
  gl_ctParticleTriangles = 0;
  gl_ctTotalTriangles = 0;
  gl_iCurrentAdapter = 0;
  gl_iCurrentDepth = 0;
  gl_ctTBufferBuffers = 0;
  gl_iTBufferIndex = 0;
  gl_bContextFailed = FALSE;

  _ptdFlat = new CTextureData;
  _ptdFlat->td_ulFlags = TEX_ALPHACHANNEL | TEX_32BIT | TEX_STATIC;   // 35
  AddQuadElements(1024);
  GFX_SetFunctionPointers(GAT_NONE);
}

CGfxLibrary::~CGfxLibrary(void)
{
  _avtxCommon.Clear();
  _atexCommon.Clear();
  _acolCommon.Clear();
  _aiCommonElements.Clear();
  _aiCommonQuads.Clear();
  StopDisplayMode();
  delete _ptdFlat;
  _ptdFlat = NULL;
}

void CGfxLibrary::Init(void)
{
  // an old 3dfx driver shows its logo on every context it makes unless told not to
  setenv("FX_GLIDE_NO_SPLASH", "1", 1);
  gfx_ctMonitors = 1;
  CPrintF("\n");
  gfx_bMultiMonDisabled = 0;
  _pfGfxProfile->Reset();
  for (const auto &gd : _agdGfxSymbols) {
    if (gd.pvValue == (void *)&MdlPostFunc) {
      // the shell binds change hooks only to functions declared as hooks
      _pShell->DeclareSymbol(gd.strDeclaration, &MdlPostFunc);
    } else {
      _pShell->DeclareSymbol(gd.strDeclaration, gd.pvValue);
    }
  }
  InitAPIs();
}

void CGfxLibrary::InitAPIs(void)
{
  if (_bDedicatedServer) {
    return;
  }
  CPrintF("GfxLibrary: InitAPI\n");
  CPrintF("GfxLibrary: OpenGL InitAPIs.\n");

  CGfxAPI &ga = gl_gaAPI[GAT_OGL];
  ga.ga_ctAdapters = 1;
  ga.ga_iCurrentAdapter = 0;
  CDisplayAdapter &da = ga.ga_adaAdapters[0];
  da.da_ulFlags = 0;
  da.da_strVendor = TRANS("unknown");
  da.da_strRenderer = TRANS("Default ICD");
  da.da_strVersion = "1.1+";
  da.da_ctDisplayModes = 0;
  da.da_iCurrentDisplayMode = -1;

  // SDL's order is kept and duplicates stay; palette modes cannot carry the engine's textures
  const int ctModes = _pSDL_GetNumDisplayModes(0);
  for (int iMode = 0; iMode < ctModes && da.da_ctDisplayModes < DISPLAY_MODES; iMode++) {
    SDL_DisplayMode mode;
    if (_pSDL_GetDisplayMode(0, iMode, &mode) != 0) {
      continue;
    }
    const INDEX ctBits = SDL_BITSPERPIXEL(mode.format);
    if (ctBits < 16) {
      continue;
    }
    CDisplayMode &dm = da.da_admDisplayModes[da.da_ctDisplayModes++];
    dm.dm_pixWidth = mode.w;
    dm.dm_pixHeight = mode.h;
    dm.dm_ddDepth = ctBits == 32 ? DD_32BIT : ctBits == 24 ? DD_24BIT : ctBits == 16 ? DD_16BIT : DD_DEFAULT;
  }
}

CDisplayMode *CGfxLibrary::EnumDisplayModes(INDEX &ctModes, GfxAPIType eAPI, INDEX iAdapter)
{
  if (eAPI == GAT_CURRENT) {
    eAPI = gl_eCurrentAPI;
  }
  if (iAdapter == 0) {
    iAdapter = gl_iCurrentAdapter;
  }
  // only an API's own record has modes: with none in force there is nothing to list, and an
  // adapter the host names beyond the records (SetDisplayMode keeps any) has none either
  if (eAPI < 0 || eAPI >= GFX_APIS || iAdapter < 0 || iAdapter >= GFX_ADAPTERS) {
    ctModes = 0;
    return NULL;
  }
  CDisplayAdapter &da = gl_gaAPI[eAPI].ga_adaAdapters[iAdapter];
  ctModes = da.da_ctDisplayModes;
  return &da.da_admDisplayModes[0];
}

BOOL CGfxLibrary::StartDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                                   DisplayDepth eColorDepth)
{
  const BOOL bFullScreen = pixSizeI > 0 && pixSizeJ > 0;
  gl_ulFlags &= GLF_ADJUSTABLEGAMMA;
  gl_iModeStamp++;
  GFX_ulLastDrawPortID = 0;
  gl_iTessellationLevel = 0;
  gl_ctRealTextureUnits = 0;
  gl_bContextFailed = FALSE;

  if (eAPI != GAT_OGL) {
    gl_eCurrentAPI = GAT_NONE;
  } else {
    MonitorsOff();
    if (bFullScreen) {
      if (!CDS_SetMode(pixSizeI, pixSizeJ, eColorDepth)) {
        return FALSE;
      }
    } else {
      CDS_ResetMode();
    }
    if (!InitDriver_OGL(iAdapter != 0)) {
      CDS_ResetMode();
      return FALSE;
    }
    gl_eCurrentAPI = GAT_OGL;
    gl_iSwapInterval = 1234;
  }

  gl_iFrameNumber = 0;
  gl_pvpActive = NULL;
  if (bFullScreen) {
    gl_ulFlags |= GLF_FULLSCREEN;
  } else {
    gl_ulFlags &= ~GLF_FULLSCREEN;
  }
  gl_ulFlags |= GLF_INITONNEXTVIEWPORT;
  gl_fTextureLODBias = 0.0f;
  GFX_SetFunctionPointers(gl_eCurrentAPI);
  return TRUE;
}

void CGfxLibrary::StopDisplayMode(void)
{
  Models_ClearVertexArrays();
  UncacheShadows();
  if (gl_eCurrentAPI == GAT_OGL) {
    EndDriver_OGL();
    MonitorsOn();
    CDS_ResetMode();
  }
  gl_ctRealTextureUnits = 0;
  gl_eCurrentAPI = GAT_NONE;
  gl_pvpActive = NULL;
  gl_ulFlags &= GLF_ADJUSTABLEGAMMA;
  GFX_SetFunctionPointers(GAT_NONE);
}

// Both ways of setting a mode: the mode in force stops, the new one starts, and on success
// the library records it.
BOOL CGfxLibrary::RestartDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                                     DisplayDepth eColorDepth)
{
  if (eAPI == GAT_CURRENT) {
    eAPI = gl_eCurrentAPI;
  }
  StopDisplayMode();
  if (!StartDisplayMode(eAPI, iAdapter, pixSizeI, pixSizeJ, eColorDepth)) {
    return FALSE;
  }
  gl_iCurrentAdapter = iAdapter;
  gl_dmCurrentDisplayMode.dm_pixWidth = pixSizeI;
  gl_dmCurrentDisplayMode.dm_pixHeight = pixSizeJ;
  gl_dmCurrentDisplayMode.dm_ddDepth = eColorDepth;
  DetermineSupportedTextureFormats(gl_eCurrentAPI);
  return TRUE;
}

BOOL CGfxLibrary::SetDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ,
                                 DisplayDepth eColorDepth)
{
  if (!RestartDisplayMode(eAPI, iAdapter, pixSizeI, pixSizeJ, eColorDepth)) {
    return FALSE;
  }
  if (gl_eCurrentAPI != GAT_NONE) {
    gl_gaAPI[gl_eCurrentAPI].ga_iCurrentAdapter = iAdapter;
  }
  return TRUE;
}

BOOL CGfxLibrary::ResetDisplayMode(GfxAPIType eAPI)
{
  return RestartDisplayMode(eAPI, 0, 0, 0, DD_DEFAULT);
}
