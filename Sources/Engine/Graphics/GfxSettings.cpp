// The graphics library's shell symbols in the order CGfxLibrary::Init declares them: its
// console commands, then its settings, each with its flags, type, name and default. The sys_
// settings publish the device to scripts and are not the engine's to read.

#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/ShellDeclarations.h>

// Stays above the settings, each of which names it: objects in one source file are initialised in
// the order they are defined. Moving a line below therefore also moves its place in the list.
CShellDeclarations _sdsGfx;
// Declared ahead because the shell function entry names it well before its body, which in turn
// needs mdl_bFineQuality to be defined.
static void MdlPostFunc(void *pvValue);

SHELL_LIST(_sdsGfx, _sdsGfxCommands);  // GfxCommands.cpp

// The OpenGL and Direct3D back ends.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bUseCompiledVertexArrays, 101);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bExclusive, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bAllowQuadArrays, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_iTextureCompressionType, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_iMaxBurstSize, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bGrabDepthBuffer, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_iFinish, 1);
// SetTBufferEffect clamps this to 0..2 and writes it back; at 0 the effect stays off even when the
// renderer asks for it.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_iTBufferEffect, 0);
// SetTBufferEffect rounds this down to a power of two and turns 1 or less into 4; the default of 2
// passes unchanged.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_iTBufferSamples, 2);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bTruformLinearNormals, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, ogl_bAlternateClipPlane, 0);
// The d3d_ settings are declared whichever back end is in use, so scripts that name them still
// find a symbol.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_bUseHardwareTnL, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_iMaxBurstSize, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_iVertexBuffersSize, 1024);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_iVertexRangeTreshold, 99);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_bAlternateDepthReads, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_bOptimizeVertexBuffers, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, d3d_iFinish, 0);

// The device in general.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iUseTextureUnits, 4);
// InitContext_OGL hands this to gfxSetTextureFiltering for each new context. Read as a code of
// FilterOfCode, 21 is linear magnification and linear minification within the nearest mip level.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iTextureFiltering, 21);
// Handed over together with the filtering. A value of 1 is plain filtering, and the OpenGL side
// sends anisotropy to the device only where its maximum is 2 or more.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iTextureAnisotropy, 1);
// Set anew with every OpenGL context, after the texture parameter records have been cleared.
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gap_fTextureLODBias, 0.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_bAllowGrayTextures, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_bAllowSingleMipmap, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_bOptimizeStateChanges, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iOptimizeDepthReads, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iOptimizeClipping, 2);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iSwapInterval, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iRefreshRate, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iDithering, 2);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_bForceTruform, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iTruformLevel, 3);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iDepthBits, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gap_iStencilBits, 0);

// Models; MdlPostFunc keeps fine quality on.
SHELL_FUNCTION(_sdsGfx, "", void, MdlPostFunc, (INDEX));
SHELL_SETTING(_sdsGfx, "user ", INDEX, gfx_bRenderPredicted, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, gfx_bRenderModels, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, mdl_bShowTriangles, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, mdl_bCreateStrips, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, mdl_bShowStrips, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, mdl_fLODMul, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, mdl_fLODAdd, 0.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_iLODDisappear, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_bRenderDetail, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_bRenderSpecular, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_bRenderReflection, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_bAllowOverbright, 1);
// The post function is given by name inside a string, so that name must keep matching the shell
// function declared at the head of this group; the compiler cannot check it.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_bFineQuality, 1, " post:MdlPostFunc");
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, mdl_iShadowQuality, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, tex_fNormalSize, 0.0f);
SHELL_SETTING(_sdsGfx, "", INDEX, mdl_bTruformWeapons, 0);

// Probing, the screen and the monitors.
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_tmProbeDecay, 30.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iProbeSize, 256);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_bClearScreen, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_bDisableMultiMonSupport, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_bDisableWindowsKeys, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_bDecoratedText, 1);
SHELL_SETTING(_sdsGfx, "const user ", INDEX, gfx_ctMonitors, 1);
SHELL_SETTING(_sdsGfx, "const user ", INDEX, gfx_bMultiMonDisabled, 0);

// Textures.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iNormalQuality, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iAnimationQuality, 11);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iNormalSize, 9);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iAnimationSize, 7);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iEffectSize, 7);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bFineEffect, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bFineFog, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iFogSize, 7);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bCompressAlphaChannel, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bAlternateCompression, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bDynamicMipmaps, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iDithering, 3);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iFiltering, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iEffectFiltering, 4);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_bProgressiveFilter, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, tex_bColorizeMipmaps, 0);

// Shadow maps.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iStaticSize, 8);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iDynamicSize, 8);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_bFineQuality, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iAllowDynamic, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_bDynamicMipmaps, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iFiltering, 3);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iDithering, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, shd_tmFlushDelay, 30.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, shd_fCacheSize, 8.0f);
// When this is not 0, InitContext_OGL calls CacheShadows at the end of every context's setup,
// after the textures are reloaded.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_bCacheAll, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_bAllowFlats, 1);
SHELL_SETTING(_sdsGfx, "persistent ", INDEX, shd_iForceFlats, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, shd_bShowFlats, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, shd_bColorize, 0);

// What the renderer draws, and the world's polygons.
SHELL_SETTING(_sdsGfx, "user ", INDEX, gfx_bRenderParticles, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, gfx_bRenderFog, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, gfx_bRenderWorld, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iLensFlareQuality, 3);
// Not a plain switch despite its prefix, as the default of 111 shows; code that reads it must not
// compare it with 1.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, wld_bTextureLayers, 111);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, wld_bRenderMirrors, 1);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, wld_fEdgeOffsetI, 0.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, wld_fEdgeAdjustK, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, wld_iDetailRemovingBias, 3);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bRenderEmptyBrushes, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bRenderShadowMaps, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bRenderTextures, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bRenderDetailPolygons, 1);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bShowTriangles, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wld_bShowDetailTextures, 0);
SHELL_SETTING(_sdsGfx, "user ", INDEX, wed_bIgnoreTJunctions, 0);
// the file replacement's, which has no declaration step of its own
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, wed_bUseBaseForReplacement, 0);

// Colour adjustments; the gamma ones are reset every frame, as gamma is not adjustable here.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, tex_iHueShift, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, tex_fSaturation, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, shd_iHueShift, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, shd_fSaturation, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iHueShift, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fSaturation, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fBrightness, 0.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fContrast, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fGamma, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fBiasR, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fBiasG, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fBiasB, 1.0f);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iLevels, 256);

// Stereo rendering.
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iStereo, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_bStereoInvert, 0);
SHELL_SETTING(_sdsGfx, "persistent user ", INDEX, gfx_iStereoOffset, 10);
SHELL_SETTING(_sdsGfx, "persistent user ", FLOAT, gfx_fStereoSeparation, 0.25f);

// The device's abilities for scripts, set with every context.
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasTextureCompression, 0);
// The value here and in the entries around it stands only until the first context is set up, when
// UpdateGfxSysCVars overwrites it. Being static, these variables cannot be named from other source
// files.
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasTextureAnisotropy, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasAdjustableGamma, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasTextureLODBias, 0);
// Stays 0 with OpenGL, because InitContext_OGL sets the number of texture units to 1.
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasMultitexturing, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHas32bitTextures, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasSwapInterval, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasHardwareTnL, 1);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasTruform, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bHasCVAs, 0);
static SHELL_SETTING(_sdsGfx, "", INDEX, sys_bUsingOpenGL, 0);
// Not static, unlike the other sys_ settings, so another source file can refer to it; renaming it
// or making it static could break one.
SHELL_SETTING(_sdsGfx, "", INDEX, sys_bUsingDirect3D, 0);

// Fine model quality cannot be turned off; models are read again the first time it is set.
static void MdlPostFunc(void * /*pvValue*/)
{
  // Lives as long as the program, so models are reloaded here at most once in a run.
  static BOOL bReloaded = FALSE;
  // Whatever value was just given is overwritten: after setting 0 the variable reads 1 again.
  mdl_bFineQuality = 1;
  if (!bReloaded) {
    // Set before the reload, so that a further call arriving while models are being read would not
    // start a second reload.
    bReloaded = TRUE;
    ReloadModels();
  }
}

// Scripts read the abilities of the device in force; each is set anew with every context.
void UpdateGfxSysCVars(void)
{
  // Both are cleared first, so a change of API cannot leave the former one marked as in use. Only
  // the OpenGL branch at the end sets one of them again.
  sys_bUsingOpenGL = 0;
  sys_bUsingDirect3D = 0;
  // Reported as present for every device, without asking it.
  sys_bHasHardwareTnL = 1;
  // This is the answer for an API other than OpenGL; with OpenGL the branch below replaces it by
  // what the extension test found.
  sys_bHasCVAs = 1;

  // A maximum of 1 is ordinary filtering, so the ability begins at 2, the same threshold
  // MimicTexParams_OGL uses before it sends the parameter.
  sys_bHasTextureAnisotropy = _pGfx->gl_iMaxTextureAnisotropy >= 2;
  // InitContext_OGL leaves the maximum at 0 without the extension and otherwise stores a value
  // from 0.1 to 4, so any positive number means that biasing works.
  sys_bHasTextureLODBias = _pGfx->gl_fMaxTextureLODBias > 0;
  sys_bHasMultitexturing = _pGfx->gl_ctTextureUnits >= 2;
  // The level is 0 unless the driver lists the PN triangles extension and reports a maximum above
  // 0.
  sys_bHasTruform = _pGfx->gl_iMaxTessellationLevel > 0;

  // The flags must be complete by now, which is why InitContext_OGL calls this after its last
  // capability test. Comparing each masked bit with 0 gives scripts a plain 0 or 1 instead of the
  // bit's own value.
  const ULONG ulFlags = _pGfx->gl_ulFlags;
  sys_bHasTextureCompression = (ulFlags & GLF_TEXTURECOMPRESSION) != 0;
  sys_bHasAdjustableGamma = (ulFlags & GLF_ADJUSTABLEGAMMA) != 0;
  sys_bHas32bitTextures = (ulFlags & GLF_32BITTEXTURES) != 0;
  sys_bHasSwapInterval = (ulFlags & GLF_VSYNC) != 0;

  // Compiled vertex arrays have a flag of their own only on the OpenGL side, so the flag is
  // consulted only when that API is current.
  if (_pGfx->gl_eCurrentAPI == GAT_OGL) {
    sys_bHasCVAs = (ulFlags & GLF_EXT_COMPILEDVERTEXARRAYS) != 0;
    sys_bUsingOpenGL = 1;
  }
}
