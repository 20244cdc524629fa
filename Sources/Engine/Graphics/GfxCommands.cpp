// The graphics library's console commands: the device and texture reports, and the commands
// that drop and rebuild the device's caches (shadow maps, textures, models) after settings
// changed. Some are also called from code.

#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Network/Network.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>

// The commands in the order the graphics library declares them.
CShellDeclarations _sdsGfxCommands;

void MonitorsOn(void)
{
  CPrintF(TranslateConst("Multimonitor is not supported on this platform.\n", 0));
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, MonitorsOn, (void));

void MonitorsOff(void)
{
  // A dedicated server stays silent here. Elsewhere the same message as for MonitorsOn appears, so
  // starting and stopping an OpenGL mode each print it once.
  if (!_bDedicatedServer) {
    MonitorsOn();
  }
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, MonitorsOff, (void));

// Extension strings end with a blank, so text after the last blank is no whole word.
CTString ReformatExtensionsString(CTString strUnformatted)
{
  // The leading line break puts the list under the label the caller has printed. It also marks an
  // empty result: if nothing was added by the end of the loop, the text becomes "none".
  CTString strFormatted = "\n";
  const char *pchWord = strUnformatted;
  for (const char *pch = pchWord; *pch != 0; pch++) {
    if (*pch == ' ') {
      // The word runs from pchWord up to the blank, and the precision in %.*s cuts it there
      // without a copy. "GL_A GL_B " gives a line break, then GL_A and GL_B on a line each,
      // indented by four. Two blanks in a row give an indented empty line.
      strFormatted += CTString(0, "    %.*s\n", (int)(pch - pchWord), pchWord);
      pchWord = pch + 1;
    }
  }
  if (strFormatted == "\n") {
    strFormatted = "none\n";
  }
  return strFormatted;
}

// Any nonzero value counts as on, so callers may pass a masked flag as it is. Some callers hand
// the result to CPrintF as the format itself, so texts used that way must hold no percent sign.
static const char *OnOff(BOOL bOn, const char *strOn, const char *strOff)
{
  return bOn ? strOn : strOff;
}

// The multitexturing, anisotropy and LOD-bias lines.
static void PrintTextureUnitsInfo(const CGfxLibrary &gl)
{
  CPrintF("- Multi-texturing: ");
  // The device's own count decides whether multitexturing is supported, the user's setting whether
  // it is enabled. With 8 real units, 4 usable ones and a setting of 2, the lines say 2 in use and
  // 8 present, of which 4 can be used.
  if (gl.gl_ctRealTextureUnits <= 1) {
    CPrintF("not supported\n");
  } else {
    if (gap_iUseTextureUnits >= 2) {
      CPrintF("enabled (using %d texture units)\n", gap_iUseTextureUnits);
    } else {
      CPrintF("disabled\n");
    }
    CPrintF("- Texture units: %d", gl.gl_ctRealTextureUnits);
    if (gl.gl_ctTextureUnits < gl.gl_ctRealTextureUnits) {
      CPrintF(" (%d can be used)\n", gl.gl_ctTextureUnits);
    } else {
      CPrintF("\n");
    }
  }
  // An anisotropy of 1 is plain filtering, so support begins at 2. The value shown as in force is
  // the one held for the first texture unit.
  if (gl.gl_iMaxTextureAnisotropy >= 2) {
    CPrintF("- Texture anisotropy: %d of %d\n", _tpGlobal[0].tp_iAnisotropy, gl.gl_iMaxTextureAnisotropy);
  } else {
    CPrintF("- Anisotropic texture filtering: not supported\n");
  }
  if (gl.gl_fMaxTextureLODBias > 0) {
    CPrintF("- Texture LOD bias: %.1f of +/-%.1f\n", gl.gl_fTextureLODBias, gl.gl_fMaxTextureLODBias);
  } else {
    CPrintF("- Texture LOD biasing: not supported\n");
  }
}

// The OpenGL-only lines from tessellation to compression.
static void PrintOpenGLInfo(const CGfxLibrary &gl)
{
  CPrintF("- Truform tessellation: ");
  if (gl.gl_iMaxTessellationLevel <= 0) {
    CPrintF("not supported\n");
  } else if (gl.gl_iTessellationLevel <= 0) {
    CPrintF("disabled\n");
  } else {
    CPrintF("enabled ");
    CPrintF(OnOff(gap_bForceTruform, "(for all models)\n", "(only for Truform-ready models)\n"));
    CPrintF("- Tesselation level: %d of %d (%s normals)\n", gl.gl_iTessellationLevel, gl.gl_iMaxTessellationLevel,
            OnOff(ogl_bTruformLinearNormals, "linear", "quadratic"));
  }

  STUBBED_AT("Swap interval shouldn't just be for fullscreen", "Sources/Engine/Graphics/GfxLibrary", 560);
  if (gl.gl_ulFlags & GLF_FULLSCREEN) {
    STUBBED_AT("I don't think the non-D3D path sets GLF_VSYNC anywhere. Mismerge?", "Sources/Engine/Graphics/GfxLibrary", 562);
    CPrintF("- Swap interval: ");
    if (!(gl.gl_ulFlags & GLF_VSYNC)) {
      CPrintF("not adjustable\n");
    } else {
      // SDL reports adaptive vsync as a negative interval, 0 as no waiting, and a positive number
      // as the frames waited for.
      const int iInterval = SDL_GL_GetSwapInterval();
      if (iInterval >= 0) {
        CPrintF("%d frame(s)\n", iInterval);
      } else {
        CPrintF("adaptive vsync\n");
      }
    }
  }

  if (gl.gl_ulFlags & GLF_EXT_TBUFFER) {
    CPrintF("- T-Buffer effect: ");
    if (gl.gl_ctTBufferBuffers == 0) {
      CPrintF("disabled\n");
    } else {
      // The clamp writes back to the setting, so printing the report can change it. It also keeps
      // the index below within the three names.
      ogl_iTBufferEffect = std::clamp(ogl_iTBufferEffect, 0, 2);
      static const char *const astrEffects[] = {"none", "Partial anti-aliasing", "Motion blur"};
      CPrintF("%s (%d buffers used)\n", astrEffects[ogl_iTBufferEffect], gl.gl_ctTBufferBuffers);
    }
  }

  CPrintF("- Compiled Vertex Arrays: ");
  if (!(gl.gl_ulFlags & GLF_EXT_COMPILEDVERTEXARRAYS)) {
    CPrintF("not supported\n");
  } else if (!ogl_bUseCompiledVertexArrays) {
    CPrintF("disabled\n");
  } else {
    // The separator is empty until one part has been printed, so whichever part comes first has no
    // slash before it. SwapBuffers splits these three flags out of ogl_bUseCompiledVertexArrays: a
    // setting of 101 prints "models/particles".
    const char *strSeparator = "";
    CPrintF("enabled (for ");
    if (CVA_bWorld) {
      CPrintF("world");
      strSeparator = "/";
    }
    if (CVA_bModels) {
      CPrintF("%smodels", strSeparator);
      strSeparator = "/";
    }
    if (CVA_b2D) {
      CPrintF("%sparticles", strSeparator);
    }
    CPrintF(")\n");
  }

  CPrintF("- Supported texture compression system(s): ");
  if (!(gl.gl_ulFlags & GLF_TEXTURECOMPRESSION)) {
    CPrintF("none\n");
  } else {
    // As above, the comma belongs to the name that follows it, so the list reads right whichever
    // systems are present.
    const char *strSeparator = "";
    if (gl.gl_ulFlags & GLF_EXTC_ARB) {
      CPrintF("ARB");
      strSeparator = ", ";
    }
    if (gl.gl_ulFlags & GLF_EXTC_S3TC) {
      CPrintF("%sS3TC", strSeparator);
      strSeparator = ", ";
    }
    if (gl.gl_ulFlags & GLF_EXTC_FXT1) {
      CPrintF("%sFTX1", strSeparator);
      strSeparator = ", ";
    }
    if (gl.gl_ulFlags & GLF_EXTC_LEGACY) {
      CPrintF("%sold S3TC", strSeparator);
    }
    static const char *const astrSystems[] = {"none\n", "ARB wrapper\n", "S3TC\n", "FXT1\n"};
    // Types 0 to 3 index the table, and every other value, negative ones included, is reported as
    // old S3TC.
    const INDEX iType = ogl_iTextureCompressionType;
    CPrintF("\n- Current texture compression system: ");
    CPrintF(iType >= 0 && iType <= 3 ? astrSystems[iType] : "old S3TC\n");
  }
}

void GAPInfo(void)
{
  const CGfxLibrary &gl = *_pGfx;
  CPrintF("\n");
  // This return has to come before the records are touched: GAT_NONE has no record in gl_gaAPI, so
  // indexing with it would read outside the array. The adapter index needs no test here, since
  // RestartDisplayMode records only adapters that have a record.
  if (gl.gl_eCurrentAPI == GAT_NONE || gl.gl_pvContext == NULL) {
    CPrintF(TRANS("Display driver hasn't been initialized.\n\n"));
    return;
  }
  const BOOL bOpenGL = gl.gl_eCurrentAPI == GAT_OGL;
  const CGfxAPI &ga = gl.gl_gaAPI[gl.gl_eCurrentAPI];
  const CDisplayAdapter &da = ga.ga_adaAdapters[gl.gl_iCurrentAdapter];
  CPrintF("- Graphics API: ");
  CPrintF(bOpenGL ? "OpenGL\n" : "Direct3D\n");
  CPrintF("- Adapters found: %d\n", ga.ga_ctAdapters);
  CPrintF("\n");
  if (bOpenGL) {
    CPrintF("- Vendor:   %s\n", (const char *)da.da_strVendor);
  }
  CPrintF("- Renderer: %s\n", (const char *)da.da_strRenderer);
  CPrintF("- Version:  %s\n", (const char *)da.da_strVersion);
  CPrintF("\n");
  CPrintF("- Z-buffer precision: ");
  if (gl.gl_iCurrentDepth != 0) {
    CPrintF("%d bits\n", gl.gl_iCurrentDepth);
  } else {
    CPrintF("default\n");
  }
  CPrintF("- 32-bit textures: ");
  CPrintF(OnOff(gl.gl_ulFlags & GLF_32BITTEXTURES, "supported\n", "not supported\n"));
  CPrintF("- Grayscale textures: ");
  CPrintF(OnOff(gap_bAllowGrayTextures, "allowed\n", "not allowed\n"));
  CPrintF("- Max texture dimension: %d pixels\n", gl.gl_pixMaxTextureDimension);
  PrintTextureUnitsInfo(gl);
  // What follows is read from OpenGL state and extension strings, so a Direct3D report ends here.
  if (!bOpenGL) {
    return;
  }
  PrintOpenGLInfo(gl);
  CPrintF("\n");
  // The formatted string is a temporary that lives until the end of the whole statement, so its
  // characters stay valid during the print. Keep the call inside the argument list and do not
  // store the pointer.
  CPrintF("- Published extensions: %s", (const char *)ReformatExtensionsString(gl.gl_strExtensions));
  // An empty platform list is left out, because formatting it would print "none" below extensions
  // that were found.
  if (gl.gl_strPlatformExtensions != "") {
    CPrintF("%s", (const char *)ReformatExtensionsString(gl.gl_strPlatformExtensions));
  }
  CPrintF("\n- Supported extensions: %s\n", (const char *)ReformatExtensionsString(gl.gl_strSupportedExtensions));
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, GAPInfo, (void));

// Frames, pixels and bytes of the textures of one class.
struct TextureClass {
  // The zeros matter: TexturesInfo adds into arrays of these without setting them first.
  INDEX ctFrames = 0;
  INDEX ctPixels = 0;
  INDEX slBytes = 0;
};

static const char *QualityName(INDEX iQuality)
{
  static const char *const astrNames[] = {"optimal", "16-bit", "32-bit", "compressed"};
  // The range test keeps a setting outside the four names from reading past the table; it shows as
  // a question mark.
  return iQuality >= 0 && iQuality <= 3 ? astrNames[iQuality] : "?";
}

// The array parameter is only a pointer, so the compiler does not check the count: the caller must
// pass three classes, ordered from small to large. Kilopixels keep one decimal, while kilobytes
// are whole and drop the rest, so 1536 bytes print as 1 KB.
static void PrintTextureClasses(const TextureClass atc[3])
{
  static const char *const astrSizes[] = {"     <64 pix", "  64-256 pix", "    >256 pix"};
  for (INDEX iSize = 0; iSize < 3; iSize++) {
    CPrintF("%s: %3d frames use %6.1f Kpix in %5d KB\n", astrSizes[iSize], atc[iSize].ctFrames,
            atc[iSize].ctPixels / 1024.0f, atc[iSize].slBytes / 1024);
  }
}

void TexturesInfo(void)
{
  UpdateTextureSettings();
  TextureClass atcOpaque[3], atcTranslucent[3];
  for (INDEX iTexture = 0; iTexture < _pTextureStock->st_ctObjects.Count(); iTexture++) {
    CTextureData &td = _pTextureStock->st_ctObjects[iTexture];
    // The size is that of the first mip level in use, not of the full texture: 1024 by 512 with a
    // first mip of 2 counts as 256 by 128, or 32768 pixels.
    const INDEX ctPixels = (td.td_mexWidth >> td.td_iFirstMip) * (td.td_mexHeight >> td.td_iFirstMip);
    // The classes go by area, not by side. A 64 by 64 texture has 4096 pixels and falls in the
    // middle class, and so does one of 256 by 256 with its 65536; one pixel more makes it large.
    const INDEX iSize = ctPixels <= 4095 ? 0 : ctPixels <= 65536 ? 1 : 2;
    TextureClass &tc = (td.td_ulFlags & TEX_ALPHACHANNEL) ? atcTranslucent[iSize] : atcOpaque[iSize];
    tc.ctFrames += td.td_ctFrames;
    // A full mip chain adds a quarter, a sixteenth and so on, a third in all, so 65536 pixels
    // count as 87381. Multiplying before dividing keeps the integer result exact to the pixel. A
    // texture with fewer than two fine mips counts without the chain if single mipmaps are
    // allowed.
    tc.ctPixels += (gap_bAllowSingleMipmap && td.td_ctFineMips < 2) ? ctPixels : ctPixels * 4 / 3;
    tc.slBytes += td.GetUsedMemory();
  }
  CPrintF("\n");
  CPrintF("Normal-opaque textures quality:         %s\n", QualityName(TS.ts_iNormalOpaque));
  CPrintF("Normal-translucent textures quality:    %s\n", QualityName(TS.ts_iNormalTranslucent));
  CPrintF("Animation-opaque textures quality:      %s\n", QualityName(TS.ts_iAnimOpaque));
  CPrintF("Animation-translucent textures quality: %s\n", QualityName(TS.ts_iAnimTranslucent));
  CPrintF("Effect textures quality:                %s\n", OnOff(tex_bFineEffect, "32-bit", "16-bit"));
  CPrintF("\n");
  // The limits are kept as areas, and the report shows the side of a square of that area: 65536
  // pixels print as 256x256.
  const INDEX pixNormal = (INDEX)sqrt((DOUBLE)TS.ts_ctMaxNormalPixels);
  const INDEX pixAnim = (INDEX)sqrt((DOUBLE)TS.ts_ctMaxAnimPixels);
  // the setting is typed by the user: a side of 2^15 is the most the other sizes allow, too
  const INDEX pixEffect = 1 << std::clamp(tex_iEffectSize, 0, 15);
  CPrintF("Max allowed normal texture area size:    %3dx%d\n", pixNormal, pixNormal);
  CPrintF("Max allowed animation texture area size: %3dx%d\n", pixAnim, pixAnim);
  CPrintF("Max allowed effect texture area size:    %3dx%d\n", pixEffect, pixEffect);
  CPrintF("\n");
  CPrintF("Opaque textures memory usage:\n");
  PrintTextureClasses(atcOpaque);
  CPrintF("Translucent textures memory usage:\n");
  PrintTextureClasses(atcTranslucent);
  CPrintF("\n- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n\n");
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, TexturesInfo, (void));

static void MuteSound(void)
{
  // UncacheShadows comes here on every mode stop, so also while the graphics library is being
  // destroyed; with no sound library there is nothing to mute.
  if (_pSound != NULL) {
    _pSound->Mute();
  }
}

// Colour adjustments of textures and shadow maps (256 is 1.0), read by their pixel code.
INDEX _slTexSaturation = 256;
// Hue shifts run from 0 to 255 for 0 to 359 degrees, as AdjustColors scales them.
INDEX _slTexHueShift = 0;
INDEX _slShdSaturation = 256;
INDEX _slShdHueShift = 0;

// The saturation and hue shift that texels of one kind get: the global ones combined with the
// kind's own, each clamped in place first.
static void AdjustColors(FLOAT &fSaturation, INDEX &iHueShift, INDEX &slSaturation, INDEX &slHueShift)
{
  // Negative saturation is raised to 0, but there is no upper limit. The parameters are references
  // to the user's settings, so the corrected values are what the console shows afterwards.
  if (gfx_fSaturation < 0) {
    gfx_fSaturation = 0;
  }
  if (fSaturation < 0) {
    fSaturation = 0;
  }
  gfx_iHueShift = std::clamp(gfx_iHueShift, 0, 359);
  iHueShift = std::clamp(iHueShift, 0, 359);
  // Both factors multiply into fixed point with 256 as 1.0: 0.5 times 1.5 gives 192.
  slSaturation = (INDEX)(fSaturation * gfx_fSaturation * 256);
  // The degrees are added, then scaled so that 359 becomes 255: 90 and 90 give 180, which becomes
  // 127. Two shifts of 359 would come to 510, so the sum is capped at 255 and does not wrap round
  // the colour circle.
  slHueShift = std::min((INDEX)((ULONG)(gfx_iHueShift + iHueShift) * 255 / 359), 255);
}

// A resource that cannot be read again is reported, and the others go on.
static void ReloadResource(CSerial &ser)
{
  try {
    // The engine throws its errors as character strings, and only those are caught; an exception
    // of another type still ends the caller's loop.
    ser.Reload();
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
}

// Shadow maps are dropped with every mode stop; their colour adjustments are taken anew.
void UncacheShadows(void)
{
  MuteSound();
  // The list is reached through _pGfx, also when the library's destructor stops the mode, so that
  // pointer must stay set until StopDisplayMode has returned.
  AdjustColors(shd_fSaturation, shd_iHueShift, _slShdSaturation, _slShdHueShift);
  CListHead &lhCached = _pGfx->gl_lhCachedShadows;
  // Each round starts again from the head with a new iterator, since Uncache takes the map off
  // this list. That removal is also what ends the loop.
  while (!lhCached.IsEmpty()) {
    LISTITER(CShadowMap, sm_lnInGfx) itsm(lhCached);
    itsm->Uncache();
  }
  _bNeedPretouch = TRUE;
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, UncacheShadows, (void));

// Every texture is read again and applies its parameters anew; the flat texture is made again
// as one white pixel and bound once, so that a new context has it on the device.
void ReloadTextures(void)
{
  MuteSound();
  // The adjustments must be in place before the first texture is read, because the pixel code
  // takes them from these globals while it works.
  AdjustColors(tex_fSaturation, tex_iHueShift, _slTexSaturation, _slTexHueShift);
  UpdateTextureSettings();
  // (a program may run a device without the engine's stocks: the window benchmark does)
  if (_pTextureStock != NULL) {
    for (INDEX iTexture = 0; iTexture < _pTextureStock->st_ctObjects.Count(); iTexture++) {
      CTextureData &td = _pTextureStock->st_ctObjects[iTexture];
      ReloadResource(td);
      // The parameters are cleared for a texture that failed to load, too, since ReloadResource
      // swallows the error and returns normally.
      td.td_tpParams.Clear();
    }
  }
  _fog_pixSizeH = 0;
  _fog_pixSizeL = 0;
  _haze_pixSize = 0;

  // The pixel is static because the flat texture keeps pointing at it after this function returns.
  // It is not memory the texture may free, which is why the library's destructor takes the pointer
  // away before deleting the texture.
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
  // This comes last because the size, format and frame pointer set above describe the pixel it
  // works with.
  td.SetAsCurrent(0, FALSE);

  _bNeedPretouch = TRUE;
  CPrintF(TRANS("All textures reloaded.\n"));
}

void RecacheShadows(void)
{
  MuteSound();
  // Old maps go even when all shadows are to be cached, so none survives that was made with
  // earlier settings. Without shd_bCacheAll nothing is rebuilt here.
  UncacheShadows();
  if (shd_bCacheAll) {
    CacheShadows();
  } else {
    CPrintF(TRANS("All shadows uncached.\n"));
  }
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, RecacheShadows, (void));

void RefreshTextures(void)
{
  // Textures come first. RecacheShadows then drops the shadow maps and, if asked to, fills the
  // cache again.
  ReloadTextures();
  RecacheShadows();
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, RefreshTextures, (void));

void ReloadModels(void)
{
  MuteSound();
  // The model stock must exist by now; unlike the texture stock in ReloadTextures it is used
  // without a test.
  for (INDEX iModel = 0; iModel < _pModelStock->st_ctObjects.Count(); iModel++) {
    ReloadResource(_pModelStock->st_ctObjects[iModel]);
  }
  _bNeedPretouch = TRUE;
  CPrintF(TRANS("All models reloaded.\n"));
}
SHELL_FUNCTION(_sdsGfxCommands, "user ", void, ReloadModels, (void));
