// The graphics library's OpenGL back end, apart from its SDL half: the new context's known
// state and capabilities, and the OpenGL side of texture binding and upload.

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxOpenGL.h>

#include <Engine/Engine.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Network/Network.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <algorithm>
#include <cstring>

// InitContext_OGL reads this while it sets up a context, so a later change shows only once the
// next context is made.
BOOL _TBCapability = FALSE;
BOOL glbUsingVARs = FALSE;

// MimicTexParams_OGL sets this and UploadTexture_OGL reads the single-level flag through it, so
// the parameters must be applied to a texture before its texels are uploaded. It points at the
// caller's own record, not at a copy.
static CTexParams *_tpCurrent = NULL;                 // the record of the texture bound last
// Kept between uploads so that its memory can be used again; UploadTexture_OGL empties it before
// each new tail.
static CStaticStackArray<ULONG> _aulLastMipmaps;      // the made tail of a non-square mip chain

// Graphics-profile counters of uploads.
enum { GPC_TEXTUREUPLOADS = 0, GPC_TEXTUREUPLOADBYTES = 1 };

// Its parameters are applied anew and it uploads again when next bound.
static void ForgetTexture(CTextureData &td)
{
  td.td_tpParams.Clear();
  td.Unbind();
}

// Nothing outlives the context: every texture name goes with it.
void CGfxLibrary::EndDriver_OGL(void)
{
  if (_pTextureStock != NULL) {
    for (INDEX iTexture = 0; iTexture < _pTextureStock->st_ctObjects.Count(); iTexture++) {
      ForgetTexture(_pTextureStock->st_ctObjects[iTexture]);
    }
  }
  gfxDeleteTexture(_fog_ulTexture);
  gfxDeleteTexture(_haze_ulTexture);
  if (_ptdFlat != NULL) {
    ForgetTexture(*_ptdFlat);
  }
  // Textures are deleted before this because their names can only be deleted while the context
  // exists. The function pointers are cleared last, since the steps before may still call through
  // them.
  PlatformEndDriver_OGL();
  OGL_ClearFunctionPointers();
}

// Drivers may answer NULL (a context that is lost, an enum they refuse).
static CTString GLString(GLenum eName)
{
  const GLubyte *pub = pglGetString(eName);
  return pub != NULL ? CTString((const char *)pub) : CTString("");
}

// A flag of 0 only lists the name; it serves abilities that are kept as a limit or as function
// pointers instead of a bit in gl_ulFlags.
void CGfxLibrary::AddExtension_OGL(ULONG ulFlag, const char *strName)
{
  gl_ulFlags |= ulFlag;
  gl_strSupportedExtensions += strName;
  gl_strSupportedExtensions += " ";
}

// A name counts only as a whole word: a longer name that starts with it is skipped.
static BOOL HasExtension(const char *strExtensions, const char *strName)
{
  const size_t ctName = strlen(strName);
  if (ctName == 0) {
    return FALSE;   // found everywhere, a word nowhere
  }
  // The character after a match decides. Looking for "GL_EXT_texture" in "GL_EXT_texture3D
  // GL_EXT_texture", the first match is followed by '3' and is passed over, while the second ends
  // the string and counts. The search resumes just past the match, which is still inside the
  // string.
  for (const char *pch = strstr(strExtensions, strName); pch != NULL; pch = strstr(pch + ctName, strName)) {
    if (pch[ctName] == ' ' || pch[ctName] == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

// For extensions that need nothing but a flag. Those that also bring a limit or entry points call
// HasExtension and AddExtension_OGL themselves.
void CGfxLibrary::TestExtension_OGL(ULONG ulFlag, const char *strName)
{
  if (HasExtension(gl_strExtensions, strName)) {
    AddExtension_OGL(ulFlag, strName);
  }
}

// Whatever the cache said: the device is put into the state and the cache told.
static void SwitchCapability(BOOL &bCached, BOOL bOn, GLenum eCapability)
{
  if (bOn) {
    pglEnable(eCapability);
  } else {
    pglDisable(eCapability);
  }
  bCached = bOn;
}

// Device state and the drawing-state cache start out equal.
static void SetKnownState(void)
{
  // The cache entries of all four units are reset, but only the active unit 0 is switched on the
  // device; the first SwitchCapability call below turns its entry to TRUE again.
  for (INDEX iUnit = 0; iUnit < 4; iUnit++) {
    GFX_abTexture[iUnit] = FALSE;
    GFX_iTexModulation[iUnit] = 1;
  }
  GFX_iActiveTexUnit = 0;
  // A box with left equal to right is no valid projection, so the first valid one asked for cannot
  // equal these cached values.
  GFX_fLastL = GFX_fLastR = GFX_fLastT = GFX_fLastB = GFX_fLastN = GFX_fLastF = 0;
  GFX_bViewMatrix = TRUE;
  glbUsingVARs = FALSE;
  GFX_bTruform = FALSE;
  GFX_bClipping = TRUE;

  SwitchCapability(GFX_abTexture[0], TRUE, GL_TEXTURE_2D);
  SwitchCapability(GFX_bDithering, TRUE, GL_DITHER);
  SwitchCapability(GFX_bBlending, FALSE, GL_BLEND);
  SwitchCapability(GFX_bDepthTest, FALSE, GL_DEPTH_TEST);
  SwitchCapability(GFX_bAlphaTest, FALSE, GL_ALPHA_TEST);
  SwitchCapability(GFX_bClipPlane, FALSE, GL_CLIP_PLANE0);
  pglDisable(GL_CULL_FACE);
  GFX_eCullFace = GFX_FACE_NONE;
  pglFrontFace(GL_CCW);
  GFX_bFrontFace = TRUE;
  // With the depth mask off OpenGL does not clear the depth buffer either, so depth writing has to
  // be turned on before a depth clear.
  pglDepthMask(GL_FALSE);
  GFX_bDepthWrite = FALSE;
  pglDepthFunc(GL_LEQUAL);
  GFX_eDepthFunc = GFX_LESS_EQUAL;
  // Blending itself was switched off above; these factors only matter once it is enabled.
  pglBlendFunc(GL_ONE, GL_ONE);
  GFX_eBlendSrc = GFX_eBlendDst = GFX_ONE;
  pglDepthRange(0, 1);
  GFX_fMinDepthRange = 0.0f;
  GFX_fMaxDepthRange = 1.0f;
  gfxPolygonMode(GFX_POLY_FILL);

  pglFrontFace(GL_CCW);
  pglShadeModel(GL_SMOOTH);
  // While this is on, the scissor box limits clears as well as drawing.
  pglEnable(GL_SCISSOR_TEST);
  pglDrawBuffer(GL_BACK);
  // Takes effect once the alpha test is enabled: a texel alpha of 128 (about 0.502) passes and 127
  // (about 0.498) is dropped.
  pglAlphaFunc(GL_GEQUAL, 0.5f);
  pglColor4f(1, 1, 1, 1);
  pglMatrixMode(GL_MODELVIEW);
  pglLoadIdentity();
  // The matrix mode is left at GL_TEXTURE, so later code that loads another matrix must select its
  // mode first.
  pglMatrixMode(GL_TEXTURE);
  pglLoadIdentity();
  pglEnableClientState(GL_VERTEX_ARRAY);
  pglDisableClientState(GL_NORMAL_ARRAY);
  pglDisableClientState(GL_TEXTURE_COORD_ARRAY);
  pglDisableClientState(GL_COLOR_ARRAY);
  GFX_bColorArray = FALSE;
  // Rows are tightly packed. With OpenGL's default alignment of 4, a row of 5 three-byte pixels
  // would be taken as 16 bytes instead of 15 and the picture would shear.
  pglPixelStorei(GL_PACK_ALIGNMENT, 1);
  pglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// A driver that reports an unusable maximum gets the usual one.
static FLOAT MaxLODBias(void)
{
  GLfloat fMax = 0.0f;
  // A refused query leaves fMax at 0, which the range test turns into 4 as well. A reported 2 is
  // kept, while 16 becomes 4. An error still pending from an earlier call also gives 4.
  pglGetFloatv(GL_MAX_TEXTURE_LOD_BIAS_EXT, &fMax);
  const GLenum eError = pglGetError();
  return (eError != GL_NO_ERROR || fMax > 4.0f || fMax < 0.1f) ? 4.0f : fMax;
}

// A name the driver refuses leaves the result at 0, which callers then hold as a limit of nothing.
static INDEX GetInteger(GLenum eName)
{
  GLint i = 0;
  pglGetIntegerv(eName, &i);
  return i;
}

// Whether the device keeps 8 bits a channel in a 32-bit texture.
static BOOL Has32BitTextures(void)
{
  static const ULONG ulWhite = 0xFFFFFFFF;
  GLuint ulName = 0;
  pglGenTextures(1, &ulName);
  pglBindTexture(GL_TEXTURE_2D, ulName);
  // GL_RGBA8 is only a request: the driver may store the texel with fewer bits, so the size it
  // really chose is read back. A 16-bit format would report 4, 5 or 6 green bits.
  pglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &ulWhite);
  GLint iGreenBits = 0;
  pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &iGreenBits);
  // Deleting the bound name also returns the binding to 0, so the probe leaves no texture bound.
  pglDeleteTextures(1, &ulName);
  return iGreenBits == 8;
}

// Needs the new context current and the OpenGL function pointers loaded. The order matters: first
// the known state, then extensions and limits, then the engine's own texture names and parameter
// records, and only then the steps that build on all of these, namely the script variables and the
// reloading of textures and shadows.
void CGfxLibrary::InitContext_OGL(void)
{
  SetKnownState();

  CDisplayAdapter &da = gl_gaAPI[GAT_OGL].ga_adaAdapters[gl_iCurrentAdapter];
  da.da_strVendor = GLString(GL_VENDOR);
  da.da_strRenderer = GLString(GL_RENDERER);
  da.da_strVersion = GLString(GL_VERSION);
  gl_strExtensions = GLString(GL_EXTENSIONS);
  CPrintF(TRANS("\n* OpenGL context created: *----------------------------------\n"));
  CPrintF("  (%s, %s, %s)\n\n", (const char *)da.da_strVendor, (const char *)da.da_strRenderer,
          (const char *)da.da_strVersion);

  // one texture unit: the engine's multitexturing paths are not used on this platform
  gl_strSupportedExtensions = "";
  gl_strPlatformExtensions = "";
  // With one unit, UpdateGfxSysCVars reports no multitexturing, as it asks for at least two.
  gl_ctTextureUnits = 1;
  gl_ctRealTextureUnits = 1;
  pglActiveTextureARB = NULL;
  pglClientActiveTextureARB = NULL;
  CPrintF("Forcibly disabled multitexturing for now on Mac OS X.");

  TestExtension_OGL(GLF_EXTC_ARB, "GL_ARB_texture_compression");
  TestExtension_OGL(GLF_EXTC_S3TC, "GL_EXT_texture_compression_s3tc");
  TestExtension_OGL(GLF_EXTC_FXT1, "GL_3DFX_texture_compression_FXT1");
  TestExtension_OGL(GLF_EXTC_LEGACY, "GL_S3_s3tc");
  // One of the four schemes is enough for the common flag; the else branch takes away a bit still
  // set in gl_ulFlags from before.
  if (gl_ulFlags & (GLF_EXTC_ARB | GLF_EXTC_S3TC | GLF_EXTC_FXT1 | GLF_EXTC_LEGACY)) {
    gl_ulFlags |= GLF_TEXTURECOMPRESSION;
  } else {
    gl_ulFlags &= ~GLF_TEXTURECOMPRESSION;
  }

  gl_pixMaxTextureDimension = GetInteger(GL_MAX_TEXTURE_SIZE);

  // Stays 0 without the extension, which UpdateGfxSysCVars reads as no LOD bias.
  gl_fMaxTextureLODBias = 0.0f;
  if (HasExtension(gl_strExtensions, "GL_EXT_texture_lod_bias")) {
    AddExtension_OGL(0, "GL_EXT_texture_lod_bias");
    gl_fMaxTextureLODBias = MaxLODBias();
  }

  // A maximum of 1 means no anisotropy: MimicTexParams_OGL sends the parameter only when the
  // maximum is at least 2.
  gl_iMaxTextureAnisotropy = 1;
  if (HasExtension(gl_strExtensions, "GL_EXT_texture_filter_anisotropic")) {
    AddExtension_OGL(0, "GL_EXT_texture_filter_anisotropic");
    gl_iMaxTextureAnisotropy = GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
  }

  // Cleared before the test, so that a pointer fetched for an earlier context cannot remain when
  // this one lacks the extension. The truform pointers below are treated the same way.
  pglLockArraysEXT = NULL;
  pglUnlockArraysEXT = NULL;
  if (HasExtension(gl_strExtensions, "GL_EXT_compiled_vertex_array")) {
    AddExtension_OGL(GLF_EXT_COMPILEDVERTEXARRAYS, "GL_EXT_compiled_vertex_array");
    pglLockArraysEXT = (decltype(pglLockArraysEXT))OGL_GetProcAddress("glLockArraysEXT");
    pglUnlockArraysEXT = (decltype(pglUnlockArraysEXT))OGL_GetProcAddress("glUnlockArraysEXT");
  }

  truform_iLevel = -1;
  truform_bLinear = FALSE;
  pglPNTrianglesiATI = NULL;
  pglPNTrianglesfATI = NULL;
  gl_iTessellationLevel = 0;
  gl_iMaxTessellationLevel = 0;
  if (HasExtension(gl_strExtensions, "GL_ATI_pn_triangles")) {
    AddExtension_OGL(0, "GL_ATI_pn_triangles");
    pglPNTrianglesiATI = (decltype(pglPNTrianglesiATI))OGL_GetProcAddress("glPNTrianglesiATI");
    pglPNTrianglesfATI = (decltype(pglPNTrianglesfATI))OGL_GetProcAddress("glPNTrianglesfATI");
    gl_iMaxTessellationLevel = GetInteger(GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ATI);
  }

  // the host vouches for the multisample effect; drivers do not publish it
  if (_TBCapability) {
    AddExtension_OGL(GLF_EXT_TBUFFER, "GL_3DFX_multisample");
    // The effect starts off; SetTBufferEffect switches it on and off afterwards.
    pglDisable(GL_MULTISAMPLE_3DFX);
  }
  // WrapMode chooses between GL_CLAMP_TO_EDGE and GL_CLAMP by this flag.
  TestExtension_OGL(GLF_EXT_EDGECLAMP, "GL_EXT_texture_edge_clamp");
  TestExtension_OGL(GLF_EXT_CLIPVOLUMEHINT, "GL_EXT_clip_volume_hint");
  if (gl_strSupportedExtensions == "") {
    gl_strSupportedExtensions = "none";
  }

  gl_ulFlags &= ~GLF_32BITTEXTURES;
  if (Has32BitTextures()) {
    gl_ulFlags |= GLF_32BITTEXTURES;
  }

  gfxGenerateTexture(_fog_ulTexture);
  gfxGenerateTexture(_haze_ulTexture);
  // Size 0 records that the fog and haze names just made hold no texels yet.
  _fog_pixSizeH = 0;
  _fog_pixSizeL = 0;
  _haze_pixSize = 0;
  gfxGenerateTexture(_ulPatternTexture);
  _ulLastUploadedPattern = 0;

  _tpPattern.Clear();
  for (INDEX iUnit = 0; iUnit < 4; iUnit++) {
    _tpGlobal[iUnit].Clear();
  }
  GFX_ctVertices = 0;
  // Kept after the clearing of _tpGlobal, from which MimicTexParams_OGL takes the wanted filter
  // and anisotropy, so that the clearing cannot undo what these calls set.
  gfxSetTextureFiltering(gap_iTextureFiltering, gap_iTextureAnisotropy);
  gfxSetTextureBiasing(gap_fTextureLODBias);

  _bNeedPretouch = TRUE;
  gl_bProbing = FALSE;
  // Copies the flags and limits found above into script variables, so it has to come after the
  // last of them is known.
  UpdateGfxSysCVars();
  ReloadTextures();
  if (shd_bCacheAll) {
    CacheShadows();
  }
}

// Both settings are brought into range and written back even when the device lacks the effect,
// because the flag is tested only afterwards. The effect goes on only if it is asked for, the
// setting is not 0 and there is more than one T-buffer.
void SetTBufferEffect(BOOL bEnable)
{
  ogl_iTBufferEffect = std::clamp(ogl_iTBufferEffect, 0, 2);
  INDEX ctSamples = 1;
  // Rounds down to a power of two: 7 gives 1, 2, 4 and stops because 8 is too many, so 4 is
  // stored.
  while (ctSamples * 2 <= ogl_iTBufferSamples && ctSamples < 0x40000000) {
    ctSamples *= 2;
  }
  // A setting of 1 or less ends up as 4, not 2; settings of 2 and 3 both give 2.
  ogl_iTBufferSamples = ctSamples < 2 ? 4 : ctSamples;
  if (!(_pGfx->gl_ulFlags & GLF_EXT_TBUFFER)) {
    return;
  }
  if (ogl_iTBufferEffect != 0 && bEnable && _pGfx->gl_ctTBufferBuffers > 1) {
    pglEnable(GL_MULTISAMPLE_3DFX);
  } else {
    pglDisable(GL_MULTISAMPLE_3DFX);
  }
}

// Filtering codes as (magnification, minification) filters; any other code is nearest.
static void FilterOfCode(INDEX iFilter, GLenum &eMag, GLenum &eMin)
{
  // In a three-digit code the digits stand for magnification, minification and mip selection: 1 is
  // nearest and 2 is linear, and a last digit of 0 means no mipmaps. In a two-digit code the first
  // digit serves both filters, so 21 equals 221. Thus 120 magnifies with nearest and minifies with
  // linear on level 0 only.
  static const struct {
    INDEX iCode, iCodeAlso;
    GLenum eMag, eMin;
  } aFilters[] = {
    {11, 111, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
    {12, 112, GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
    {20, 220, GL_LINEAR, GL_LINEAR},
    {21, 221, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
    {22, 222, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    {120, 120, GL_NEAREST, GL_LINEAR},
    {121, 121, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
    {122, 122, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR},
    {210, 210, GL_LINEAR, GL_NEAREST},
    {211, 211, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST},
    {212, 212, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
  };
  eMag = GL_NEAREST;
  eMin = GL_NEAREST;
  // No code appears in two rows, so at most one row matches and the loop needs no break.
  for (const auto &f : aFilters) {
    if (iFilter == f.iCode || iFilter == f.iCodeAlso) {
      eMag = f.eMag;
      eMin = f.eMin;
    }
  }
}

// A texture with one level cannot sample between levels.
static GLenum WithoutMipmaps(GLenum eMin)
{
  // OpenGL treats a texture as incomplete when its filter wants mipmaps that were not uploaded,
  // and then draws as if it had none. The choice of nearest or linear within the level is kept.
  switch (eMin) {
  case GL_NEAREST_MIPMAP_NEAREST:
  case GL_NEAREST_MIPMAP_LINEAR: return GL_NEAREST;
  case GL_LINEAR_MIPMAP_NEAREST:
  case GL_LINEAR_MIPMAP_LINEAR: return GL_LINEAR;
  default: return eMin;
  }
}

// Every value other than GFX_WRAP_REPEAT is clamped. GL_CLAMP, the fallback, lets linear filtering
// blend the border colour in at the edges, which clamping to the edge avoids.
static GLint WrapMode(INDEX eWrap)
{
  if (eWrap == GFX_WRAP_REPEAT) {
    return GL_REPEAT;
  }
  return (_pGfx->gl_ulFlags & GLF_EXT_EDGECLAMP) ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

// The texture must already be bound, since OpenGL applies these parameters to the bound name. Only
// differences between its record and the wanted values are sent, so a parameter changed behind the
// record's back would not be put right here.
void MimicTexParams_OGL(CTexParams &tpLocal)
{
  // Filter and anisotropy come from entry 0 whatever unit is active; only the wrap modes further
  // down are taken from the active unit's entry.
  const CTexParams &tpWanted = _tpGlobal[0];
  if (tpLocal.tp_iFilter != tpWanted.tp_iFilter) {
    GLenum eMag, eMin;
    FilterOfCode(tpWanted.tp_iFilter, eMag, eMin);
    if (tpLocal.tp_bSingleMipmap) {
      eMin = WithoutMipmaps(eMin);
    }
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, eMag);
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, eMin);
    tpLocal.tp_iFilter = tpWanted.tp_iFilter;
  }
  // The record is updated even when the device has no anisotropy, so the two compare equal next
  // time.
  if (tpLocal.tp_iAnisotropy != tpWanted.tp_iAnisotropy) {
    tpLocal.tp_iAnisotropy = tpWanted.tp_iAnisotropy;
    if (_pGfx->gl_iMaxTextureAnisotropy >= 2) {
      pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, tpLocal.tp_iAnisotropy);
    }
  }
  const CTexParams &tpUnit = _tpGlobal[GFX_iActiveTexUnit];
  if (tpLocal.tp_eWrapU != tpUnit.tp_eWrapU || tpLocal.tp_eWrapV != tpUnit.tp_eWrapV) {
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(tpUnit.tp_eWrapU));
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(tpUnit.tp_eWrapV));
    tpLocal.tp_eWrapU = tpUnit.tp_eWrapU;
    tpLocal.tp_eWrapV = tpUnit.tp_eWrapV;
  }
  _tpCurrent = &tpLocal;
}

// With bNoDiscard the texels replace those of a level that must already exist and be large enough,
// and ulFormat is not used. Otherwise the level is created anew in that internal format.
static void UploadLevel(INDEX iLevel, INDEX pixWidth, INDEX pixHeight, const ULONG *pulTexels, ULONG ulFormat,
                        BOOL bNoDiscard)
{
  if (bNoDiscard) {
    pglTexSubImage2D(GL_TEXTURE_2D, iLevel, 0, 0, pixWidth, pixHeight, GL_RGBA, GL_UNSIGNED_BYTE, pulTexels);
  } else {
    pglTexImage2D(GL_TEXTURE_2D, iLevel, ulFormat, pixWidth, pixHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pulTexels);
  }
}

// The mean of two texels, channel by channel, rounded down.
static inline ULONG PairMean(ULONG ul0, ULONG ul1)
{
  // Clearing each channel's low bit keeps the shift from moving it into the channel below; the
  // last term adds 1 back where both were odd. Channels 5 and 7 give 2 + 3 + 1 = 6, while 5 and 8
  // give 2 + 4 + 0 = 6. Two channels of 255 give 127 + 127 + 1 = 255, so nothing carries over.
  return ((ul0 & 0xFEFEFEFE) >> 1) + ((ul1 & 0xFEFEFEFE) >> 1) + (ul0 & ul1 & 0x01010101);
}

// The caller's buffer holds the levels down to the one whose shorter side is 1; a non-square
// texture's chain is completed from there down to 1 x 1 by averaging neighbouring pairs.
void UploadTexture_OGL(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard)
{
  _sfStats.StartTimer(CStatForm::STI_BINDTEXTURE);
  const BOOL bSingleMipmap = _tpCurrent->tp_bSingleMipmap;
  INDEX ctTexels = 0;
  INDEX iLevel = 0;
  const ULONG *pulLevel = pulTexture;
  INDEX pixLevelW = pixWidth, pixLevelH = pixHeight;
  // An 8 x 2 texture uploads 8 x 2 and 4 x 1 here and stops because the height is below 2.
  for (;;) {
    UploadLevel(iLevel, pixLevelW, pixLevelH, pulLevel, ulFormat, bNoDiscard);
    ctTexels += pixLevelW * pixLevelH;
    if (bSingleMipmap || pixLevelW < 2 || pixLevelH < 2) {
      break;
    }
    // Moved only when another level follows, so after the loop pulLevel still points at the last
    // level in the caller's buffer, from which the tail is made.
    pulLevel += pixLevelW * pixLevelH;
    pixLevelW /= 2;
    pixLevelH /= 2;
    iLevel++;
  }

  // A square chain has already reached 1 x 1. For the 8 x 2 texture the 4 texels of the 4 x 1
  // level are averaged to 2 x 1 and then to 1 x 1.
  if (!bSingleMipmap && pixWidth != pixHeight) {
    INDEX ctPixels = std::max(pixLevelW, pixLevelH);
    _aulLastMipmaps.PopAll();
    // Each pass reads the level made before from this same buffer, so it must not move while the
    // next is pushed; pushing the full count once makes the room beforehand.
    _aulLastMipmaps.Push(ctPixels);   // the whole tail takes fewer texels than its first level
    _aulLastMipmaps.PopAll();
    while (ctPixels > 1) {
      const INDEX ctHalf = ctPixels / 2;
      ULONG *pulMade = &_aulLastMipmaps.Push(ctHalf);
      for (INDEX i = 0; i < ctHalf; i++) {
        // One side is 1, so neighbours along the other lie next to each other in memory whether
        // the level is a row or a column.
        pulMade[i] = PairMean(pulLevel[2 * i], pulLevel[2 * i + 1]);
      }
      iLevel++;
      UploadLevel(iLevel, pixLevelW > 1 ? ctHalf : 1, pixLevelH > 1 ? ctHalf : 1, pulMade, ulFormat, bNoDiscard);
      ctTexels += ctHalf;
      pulLevel = pulMade;
      ctPixels = ctHalf;
    }
  }

  // Counts the 32-bit texels handed over, whatever ulFormat stores: the 8 x 2 texture has 16 + 4 +
  // 2 + 1 = 23 texels, thus 92 bytes.
  const INDEX slBytes = ctTexels * 4;
  _pfGfxProfile->IncrementCounter(GPC_TEXTUREUPLOADS);
  _pfGfxProfile->IncrementCounter(GPC_TEXTUREUPLOADBYTES, slBytes);
  _sfStats.IncrementCounter(CStatForm::SCI_TEXTUREUPLOADS);
  _sfStats.IncrementCounter(CStatForm::SCI_TEXTUREUPLOADBYTES, (FLOAT)slBytes);
  _sfStats.StopTimer(CStatForm::STI_BINDTEXTURE);
}

INDEX GetFormatPixRatio_OGL(ULONG ulFormat)
{
  switch (ulFormat) {
  case GL_RGBA:
  case GL_RGBA8:
    return 4;
  case GL_RGB:
  case GL_RGB8:
    return 3;
  case GL_LUMINANCE_ALPHA:
  case GL_LUMINANCE8_ALPHA8:
  case GL_RGB4:
  case GL_RGB5:
  case GL_RGBA4:
  case GL_RGB5_A1:
    return 2;
  // Formats not listed count as one byte, among them 8-bit luminance and the compressed ones.
  default:
    return 1;
  }
}

// Leaves ulTexObject bound without changing _tpCurrent, so a caller in the middle of working on
// another texture has to bind that one again.
INDEX GetTexturePixRatio_OGL(ULONG ulTexObject)
{
  pglBindTexture(GL_TEXTURE_2D, ulTexObject);
  GLint iFormat = 0;
  pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &iFormat);
  return GetFormatPixRatio_OGL(iFormat);
}

// Full-colour formats need no dithering; the 16-bit ones get a milder kind than asked.
INDEX AdjustDitheringType_OGL(ULONG ulFormat, INDEX iDitheringType)
{
  switch (ulFormat) {
  case GL_LUMINANCE8:
  case GL_LUMINANCE8_ALPHA8:
  case GL_RGB8:
  case GL_RGBA8:
    return 0;
  case GL_RGB5:
  case GL_RGB5_A1:
    // Types from 8 up drop by 3, so 8 becomes 5 and 10 becomes 7, while 7 and below stay as asked.
    return iDitheringType >= 8 ? iDitheringType - 3 : iDitheringType;
  default:
    return iDitheringType;
  }
}
