/*
 * Passes drawing state to OpenGL through a table of function pointers and keeps a copy of much of
 * it, so that a repeated setting can be skipped. GFX_SetFunctionPointers aims the table either at
 * the ogl_ functions, which compare, record and call OpenGL, or at empty functions. Wrapping and
 * filtering are only recorded in _tpGlobal and wait for gfxSetTexture to bind a texture. The flush
 * functions draw what callers gathered in the common arrays: vertices are set first, because that
 * switches the other arrays off, then coordinates and colours, then one draw call follows.
 * Texturing, modulation and wrapping belong to the active unit, so the unit has to be chosen
 * before them.
 */
#include <Engine/Graphics/DrawingState.h>

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxOpenGL.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

#include <algorithm>

// The cache at load, before any context: what the table last set.
BOOL GFX_bDepthTest = 0;
BOOL GFX_bDepthWrite = 0;
BOOL GFX_bAlphaTest = 0;
BOOL GFX_bBlending = 1;
BOOL GFX_bDithering = 1;
BOOL GFX_bClipping = 1;
BOOL GFX_bClipPlane = 0;
BOOL GFX_bTruform = 0;
BOOL GFX_bFrontFace = 1;
// TRUE stands for a matrix given by a caller, FALSE for identity. Starting at TRUE makes the first
// request for identity reach the device.
BOOL GFX_bViewMatrix = 1;
BOOL GFX_bColorArray = 0;
GfxBlend GFX_eBlendSrc = GFX_ONE;
GfxBlend GFX_eBlendDst = GFX_ZERO;
GfxComp GFX_eDepthFunc = GFX_LESS_EQUAL;
GfxFace GFX_eCullFace = GFX_FACE_NONE;
// An empty range at load differs from the usual 0 to 1, so the first such request is not taken for
// a repeat.
FLOAT GFX_fMinDepthRange = 0.0f;
FLOAT GFX_fMaxDepthRange = 0.0f;
// All zeros describe no valid projection, as left equals right, so the first real one is loaded.
FLOAT GFX_fLastL = 0.0f, GFX_fLastR = 0.0f, GFX_fLastT = 0.0f, GFX_fLastB = 0.0f, GFX_fLastN = 0.0f, GFX_fLastF = 0.0f;
// Index into the per-unit arrays below and into _tpGlobal; gfxSetTextureUnit changes it.
INDEX GFX_iActiveTexUnit = 0;
BOOL GFX_abTexture[4] = {0, 0, 0, 0};
INDEX GFX_iTexModulation[4] = {0, 0, 0, 0};
// Count given with the last vertex array; ogl_LockArrays locks that many vertices.
INDEX GFX_ctVertices = 0;
static ULONG _ulCurrentColorMask = 0xFFFFFFFF;

FLOAT _fCurrentLODBias = 0.0f;
BOOL CVA_b2D = FALSE;
BOOL CVA_bWorld = FALSE;
BOOL CVA_bModels = FALSE;
ULONG _ulPatternTexture = 0;
ULONG _ulLastUploadedPattern = 0;
CTexParams _tpPattern;
// -1 means that no level was set yet; 0 means none is wanted or the device has no tessellation.
// Both keep SetTruformEnabled from touching the device.
INDEX truform_iLevel = -1;
BOOL truform_bLinear = FALSE;

static UBYTE _bCVAReallyLocked = FALSE;   // the arrays set last are locked on the device
static INDEX _iLastFilter = 0;           // the wanted filtering code gfxSetTexture normalised last

// Each group of OpenGL calls is timed as graphics-API time; texture names also as binding.
class GfxAPITime {
public:
  // The timer runs as long as the object lives, so early returns stop it too. Functions that time
  // themselves, such as SetColorArray, are called before the caller creates its own object, which
  // keeps the intervals apart.
  GfxAPITime(void) { _sfStats.StartTimer(CStatForm::STI_GFXAPI); }
  ~GfxAPITime(void) { _sfStats.StopTimer(CStatForm::STI_GFXAPI); }
};
class BindTime {
public:
  BindTime(void) { _sfStats.StartTimer(CStatForm::STI_BINDTEXTURE); }
  ~BindTime(void) { _sfStats.StopTimer(CStatForm::STI_BINDTEXTURE); }
};

// A cached state that already holds is left alone, unless the option says the device may
// have been changed behind the cache's back.
static inline BOOL Unchanged(BOOL bSame)
{
  // With the option off this is FALSE even for equal values, and the callers then repeat the
  // device call.
  return bSame && gap_bOptimizeStateChanges;
}

// A flag of the cache takes the wanted state; FALSE when the device already has it.
static BOOL CacheChanges(BOOL &bCached, BOOL bOn)
{
  // Both sides are reduced to truth values first, since two BOOLs can both be true and still
  // differ as numbers.
  if (Unchanged((bCached != 0) == (bOn != 0))) {
    return FALSE;
  }
  // The cache is written before the device is told. A caller that gets TRUE has to make the device
  // call, or the two disagree from then on.
  bCached = bOn;
  return TRUE;
}

// A capability the cache keeps as one flag.
static void SetCapability(BOOL &bCached, BOOL bOn, GLenum eCapability)
{
  if (!CacheChanges(bCached, bOn)) {
    return;
  }
  GfxAPITime gat;
  if (bOn) {
    pglEnable(eCapability);
  } else {
    pglDisable(eCapability);
  }
}

static void SetDepthWrite(BOOL bOn)
{
  if (!CacheChanges(GFX_bDepthWrite, bOn)) {
    return;
  }
  GfxAPITime gat;
  pglDepthMask(bOn ? GL_TRUE : GL_FALSE);
}

static void ogl_EnableDepthWrite(void) { SetDepthWrite(TRUE); }
static void ogl_DisableDepthWrite(void) { SetDepthWrite(FALSE); }

// Not cached: both calls reach the device each time. The offset is switched for points, lines and
// filled polygons alike, so that it holds in every polygon mode. Negative values pull the surface
// towards the viewer, which lets a decal pass the depth test against the coplanar wall beneath it.
static void SetDepthBias(BOOL bOn)
{
  GfxAPITime gat;
  void (APIENTRY *pfnSwitch)(GLenum) = bOn ? pglEnable : pglDisable;
  pfnSwitch(GL_POLYGON_OFFSET_POINT);
  pfnSwitch(GL_POLYGON_OFFSET_LINE);
  pfnSwitch(GL_POLYGON_OFFSET_FILL);
  if (bOn) {
    pglPolygonOffset(-1.0f, -2.0f);
  } else {
    pglPolygonOffset(0.0f, 0.0f);
  }
}

static void ogl_EnableDepthBias(void) { SetDepthBias(TRUE); }
static void ogl_DisableDepthBias(void) { SetDepthBias(FALSE); }
static void ogl_EnableDepthTest(void) { SetCapability(GFX_bDepthTest, TRUE, GL_DEPTH_TEST); }
static void ogl_DisableDepthTest(void) { SetCapability(GFX_bDepthTest, FALSE, GL_DEPTH_TEST); }
static void ogl_EnableAlphaTest(void) { SetCapability(GFX_bAlphaTest, TRUE, GL_ALPHA_TEST); }
static void ogl_DisableAlphaTest(void) { SetCapability(GFX_bAlphaTest, FALSE, GL_ALPHA_TEST); }
static void ogl_EnableDither(void) { SetCapability(GFX_bDithering, TRUE, GL_DITHER); }
static void ogl_DisableDither(void) { SetCapability(GFX_bDithering, FALSE, GL_DITHER); }
static void ogl_EnableClipPlane(void) { SetCapability(GFX_bClipPlane, TRUE, GL_CLIP_PLANE0); }
static void ogl_DisableClipPlane(void) { SetCapability(GFX_bClipPlane, FALSE, GL_CLIP_PLANE0); }

// Switching blending also decides dithering: 0 never dithers, 1 only while blending is off,
// 2 always.
static void SetBlending(BOOL bOn)
{
  // Returning here leaves dithering alone as well, so while repeats are skipped a new
  // gap_iDithering takes effect only when blending next switches. There is no timer here because
  // SetCapability has its own.
  if (Unchanged((GFX_bBlending != 0) == bOn)) {
    return;
  }
  SetCapability(GFX_bBlending, bOn, GL_BLEND);
  const BOOL bDither = bOn ? gap_iDithering == 2 : gap_iDithering != 0;
  SetCapability(GFX_bDithering, bDither, GL_DITHER);
}

static void ogl_EnableBlend(void) { SetBlending(TRUE); }
static void ogl_DisableBlend(void) { SetBlending(FALSE); }

// Texturing of the active unit; a unit without texturing takes no coordinates either.
static void SetTexturing(BOOL bOn)
{
  // The flag is the active unit's own. Switching texturing on does not bring the coordinate array
  // back; ogl_SetTexCoordArray does that.
  if (!CacheChanges(GFX_abTexture[GFX_iActiveTexUnit], bOn)) {
    return;
  }
  GfxAPITime gat;
  if (bOn) {
    pglEnable(GL_TEXTURE_2D);
  } else {
    pglDisable(GL_TEXTURE_2D);
    pglDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

static void ogl_EnableTexture(void) { SetTexturing(TRUE); }
static void ogl_DisableTexture(void) { SetTexturing(FALSE); }

static void ogl_EnableClipping(void)
{
  if (Unchanged(GFX_bClipping)) {
    return;
  }
  // The cache follows the request even where the device lacks the hint, so the flag tells what was
  // asked for and not what the device does.
  GFX_bClipping = TRUE;
  if (_pGfx->gl_ulFlags & GLF_EXT_CLIPVOLUMEHINT) {
    GfxAPITime gat;
    pglHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_DONT_CARE);
  }
}

// Clipping is left to the device unless the option trusts the engine's own clipping fully.
static void ogl_DisableClipping(void)
{
  // Below 2 the request is dropped before the cache is touched, so GFX_bClipping keeps its value.
  if (gap_iOptimizeClipping < 2 || Unchanged(!GFX_bClipping)) {
    return;
  }
  GFX_bClipping = FALSE;
  if (_pGfx->gl_ulFlags & GLF_EXT_CLIPVOLUMEHINT) {
    GfxAPITime gat;
    pglHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST);
  }
}

static GLenum BlendFactor(GfxBlend eFactor)
{
  // Indexed by distance from GFX_ONE, so the order has to follow the GfxBlend values. A value
  // outside the range becomes GL_ONE instead of reading past the table.
  static const GLenum aeFactors[] = {
    GL_ONE, GL_ZERO, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  return eFactor >= GFX_ONE && eFactor <= GFX_ONE_MINUS_SRC_ALPHA ? aeFactors[eFactor - GFX_ONE] : GL_ONE;
}

static GLenum Comparison(GfxComp eComp)
{
  // Indexed by distance from GFX_NEVER, in the order of the GfxComp values; anything outside the
  // range lets every fragment pass.
  static const GLenum aeComps[] = {GL_NEVER, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_ALWAYS};
  return eComp >= GFX_NEVER && eComp <= GFX_ALWAYS ? aeComps[eComp - GFX_NEVER] : GL_ALWAYS;
}

static void ogl_BlendFunc(GfxBlend eSrc, GfxBlend eDst)
{
  // Source and destination count as one state: if either differs, both are sent, as OpenGL sets
  // them in a single call.
  if (Unchanged(eSrc == GFX_eBlendSrc && eDst == GFX_eBlendDst)) {
    return;
  }
  GFX_eBlendSrc = eSrc;
  GFX_eBlendDst = eDst;
  GfxAPITime gat;
  pglBlendFunc(BlendFactor(eSrc), BlendFactor(eDst));
}

static void ogl_DepthFunc(GfxComp eFunc)
{
  if (Unchanged(eFunc == GFX_eDepthFunc)) {
    return;
  }
  GFX_eDepthFunc = eFunc;
  GfxAPITime gat;
  pglDepthFunc(Comparison(eFunc));
}

static void ogl_DepthRange(FLOAT fMin, FLOAT fMax)
{
  // The floats are compared exactly, so even a tiny difference goes to the device.
  if (Unchanged(fMin == GFX_fMinDepthRange && fMax == GFX_fMaxDepthRange)) {
    return;
  }
  GFX_fMinDepthRange = fMin;
  GFX_fMaxDepthRange = fMax;
  GfxAPITime gat;
  pglDepthRange((DOUBLE)fMin, (DOUBLE)fMax);
}

// Culling is enabled once when a face is first culled; any value but front or back turns it
// off, and the cache then says none so that the next face culled enables it again.
static void ogl_CullFace(GfxFace eFace)
{
  if (Unchanged(eFace == GFX_eCullFace)) {
    return;
  }
  GfxAPITime gat;
  if (eFace == GFX_FACE_BACK || eFace == GFX_FACE_FRONT) {
    // Going from back to front or the reverse needs only the new face, since culling is already
    // enabled. With the cache at none it has to be enabled first.
    if (GFX_eCullFace == GFX_FACE_NONE) {
      pglEnable(GL_CULL_FACE);
    }
    pglCullFace(eFace == GFX_FACE_BACK ? GL_BACK : GL_FRONT);
    GFX_eCullFace = eFace;
  } else {
    pglDisable(GL_CULL_FACE);
    // Stores none rather than the value passed. Had some other value been kept, the test for none
    // above would fail and culling would stay off when a face is next set.
    GFX_eCullFace = GFX_FACE_NONE;
  }
}

static void ogl_FrontFace(GfxFace eFace)
{
  // Any value other than GFX_FACE_CCW counts as clockwise.
  const BOOL bCCW = eFace == GFX_FACE_CCW;
  if (Unchanged(bCCW == (GFX_bFrontFace != 0))) {
    return;
  }
  GFX_bFrontFace = bCCW;
  GfxAPITime gat;
  pglFrontFace(bCCW ? GL_CCW : GL_CW);
}

// Not cached, because OpenGL transforms the plane by the modelview matrix current at the call: the
// same four numbers can mean another plane after a matrix change. The view matrix therefore has to
// be set before the plane.
static void ogl_ClipPlane(const DOUBLE *pdPlane)
{
  GfxAPITime gat;
  pglClipPlane(GL_CLIP_PLANE0, pdPlane);
}

// The projection cache: an orthographic projection as given, a frustum negated, so the two
// kinds never match each other.
static BOOL SameProjection(FLOAT fL, FLOAT fR, FLOAT fT, FLOAT fB, FLOAT fN, FLOAT fF)
{
  const BOOL bSame = fL == GFX_fLastL && fR == GFX_fLastR && fT == GFX_fLastT && fB == GFX_fLastB &&
                     fN == GFX_fLastN && fF == GFX_fLastF;
  if (Unchanged(bSame)) {
    return TRUE;
  }
  GFX_fLastL = fL;
  GFX_fLastR = fR;
  GFX_fLastT = fT;
  GFX_fLastB = fB;
  GFX_fLastN = fN;
  GFX_fLastF = fF;
  return FALSE;
}

// The last argument is ignored under OpenGL. The matrix mode stays at projection afterwards, which
// is harmless here because each function that loads a matrix selects its own mode first.
static void ogl_SetOrtho(FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear, FLOAT fFar, BOOL)
{
  if (SameProjection(fLeft, fRight, fTop, fBottom, fNear, fFar)) {
    return;
  }
  GfxAPITime gat;
  pglMatrixMode(GL_PROJECTION);
  pglLoadIdentity();
  // OpenGL wants bottom before top, the reverse of this function's own order. A port 480 high with
  // top 0 and bottom 480 thus gets y growing downwards.
  pglOrtho(fLeft, fRight, fBottom, fTop, fNear, fFar);
}

static void ogl_SetFrustum(FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear, FLOAT fFar)
{
  if (SameProjection(-fLeft, -fRight, -fTop, -fBottom, -fNear, -fFar)) {
    return;
  }
  GfxAPITime gat;
  pglMatrixMode(GL_PROJECTION);
  pglLoadIdentity();
  pglFrustum(fLeft, fRight, fBottom, fTop, fNear, fFar);
}

static void LoadMatrix(GLenum eMode, const FLOAT *pfMatrix)
{
  GfxAPITime gat;
  pglMatrixMode(eMode);
  // NULL asks for the identity matrix.
  if (pfMatrix != NULL) {
    pglLoadMatrixf(pfMatrix);
  } else {
    pglLoadIdentity();
  }
}

static void ogl_SetTextureMatrix(const FLOAT *pfMatrix)
{
  LoadMatrix(GL_TEXTURE, pfMatrix);
}

static void ogl_SetViewMatrix(const FLOAT *pfMatrix)
{
  // Only identity after identity is skipped. The cache keeps no matrix values, so it cannot tell
  // whether a given matrix equals the last one, and each is loaded.
  if (Unchanged(pfMatrix == NULL && !GFX_bViewMatrix)) {
    return;
  }
  GFX_bViewMatrix = pfMatrix != NULL;
  LoadMatrix(GL_MODELVIEW, pfMatrix);
}

static void ogl_PolygonMode(GfxPolyMode eMode)
{
  static const GLenum aeModes[] = {GL_FILL, GL_LINE, GL_POINT};
  // An unknown mode leaves the current one in place; the check also guards the table index below.
  if (eMode < GFX_POLY_FILL || eMode > GFX_POLY_POINT) {
    return;
  }
  GfxAPITime gat;
  pglPolygonMode(GL_FRONT_AND_BACK, aeModes[eMode - GFX_POLY_FILL]);
}

// Wrapping is applied by the next bind, only where it differs.
static void ogl_SetTextureWrapping(GfxWrap eWrapU, GfxWrap eWrapV)
{
  // Goes to the entry of the unit active now, so a later change of unit does not move it.
  _tpGlobal[GFX_iActiveTexUnit].tp_eWrapU = eWrapU;
  _tpGlobal[GFX_iActiveTexUnit].tp_eWrapV = eWrapV;
}

// The one state the cache skips whatever gap_bOptimizeStateChanges says.
static void ogl_SetTextureModulation(INDEX iScale)
{
  INDEX &iModulation = GFX_iTexModulation[GFX_iActiveTexUnit];
  if (iScale == iModulation) {
    return;
  }
  iModulation = iScale;
  GfxAPITime gat;
  // The product of texture and colour is doubled: a texel of 0.8 under a vertex colour of 0.5
  // gives 0.8 * 0.5 * 2 = 0.8, so half intensity leaves the texture as it is and brighter colours
  // lighten it. Any other scale uses plain modulation, where OpenGL ignores the RGB scale left
  // from before.
  if (iScale == 2) {
    pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    pglTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
    pglTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, 2.0f);
  } else {
    pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
}

static void ogl_GenerateTexture(ULONG &ulTexObject)
{
  BindTime bt;
  GfxAPITime gat;
  pglGenTextures(1, &ulTexObject);
}

static void ogl_DeleteTexture(ULONG &ulTexObject)
{
  // Zero names no texture. As the name is cleared after deletion, a second call with the same
  // variable does nothing.
  if (ulTexObject == 0) {
    return;
  }
  BindTime bt;
  GfxAPITime gat;
  pglDeleteTextures(1, &ulTexObject);
  ulTexObject = 0;
}

// Has to come before the other arrays, since it switches coordinates, colours and normals off.
// Arrays left from an earlier draw are thus not read with the new vertex count, and a caller
// enables just those it supplies.
static void ogl_SetVertexArray(GFXVertex4 *pvtx, INDEX ctVertices)
{
  GFX_ctVertices = ctVertices;
  GfxAPITime gat;
  pglDisableClientState(GL_TEXTURE_COORD_ARRAY);
  pglDisableClientState(GL_COLOR_ARRAY);
  pglDisableClientState(GL_NORMAL_ARRAY);
  // Three coordinates are read, but the stride is the whole record, which skips what follows x, y
  // and z.
  pglVertexPointer(3, GL_FLOAT, sizeof(GFXVertex4), pvtx);
  // The colour array was switched off directly, so the cache is corrected by hand. Without this
  // the next ogl_SetColorArray would find it already on and the colours would not be read.
  GFX_bColorArray = FALSE;
}

static void ogl_SetNormalArray(GFXNormal4 *pnor)
{
  GfxAPITime gat;
  pglEnableClientState(GL_NORMAL_ARRAY);
  pglNormalPointer(GL_FLOAT, sizeof(GFXNormal4), pnor);
}

static void ogl_SetTexCoordArray(GFXTexCoord *ptex, BOOL b4)
{
  GfxAPITime gat;
  pglEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // four coordinates come in records of their own size, or each would read into the next
  pglTexCoordPointer(b4 ? 4 : 2, GL_FLOAT, b4 ? sizeof(GFXTexCoord4) : sizeof(GFXTexCoord), ptex);
}

static void SetColorArray(BOOL bOn)
{
  if (!CacheChanges(GFX_bColorArray, bOn)) {
    return;
  }
  GfxAPITime gat;
  if (bOn) {
    pglEnableClientState(GL_COLOR_ARRAY);
  } else {
    pglDisableClientState(GL_COLOR_ARRAY);
  }
}

static void ogl_EnableColorArray(void) { SetColorArray(TRUE); }
static void ogl_DisableColorArray(void) { SetColorArray(FALSE); }

static void ogl_SetColorArray(GFXColor *pcol)
{
  // Enables the array through the cache, so colours set after a constant colour take over again.
  SetColorArray(TRUE);
  GfxAPITime gat;
  pglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GFXColor), pcol);
}

static void ogl_SetConstantColor(COLOR col)
{
  // An enabled colour array would override the constant colour, so it goes off first.
  SetColorArray(FALSE);
  // The highest byte is red and the lowest alpha: 0xFF800040 gives 255, 128, 0, 64. Shifting makes
  // this independent of the machine's byte order.
  const GLubyte aub[4] = {(GLubyte)(col >> 24), (GLubyte)(col >> 16), (GLubyte)(col >> 8), (GLubyte)col};
  GfxAPITime gat;
  pglColor4ubv(aub);
}

// Without elements the vertices go to the device as quads.
static void ogl_DrawElements(INDEX ctElements, INDEX *pidx)
{
  _pGfx->gl_ctTotalTriangles += ctElements / 3;
  GfxAPITime gat;
  // With indices the count is a number of indices, three to a triangle. Without them it is a
  // number of vertices taken in order, four to a quad, so 8 draws two quads.
  if (pidx != NULL) {
    pglDrawElements(GL_TRIANGLES, ctElements, GL_UNSIGNED_INT, pidx);
  } else {
    pglDrawArrays(GL_QUADS, 0, ctElements);
  }
}

// Waits until the device has carried out all earlier commands, so it stalls the caller.
static void ogl_Finish(void)
{
  GfxAPITime gat;
  pglFinish();
}

static void ogl_LockArrays(void)
{
  if (!(_pGfx->gl_ulFlags & GLF_EXT_COMPILEDVERTEXARRAYS)) {
    return;
  }
  // Covers the vertices of the last ogl_SetVertexArray, which has to have run before. The flag
  // then tells gfxUnlockArrays that there is something to release.
  pglLockArraysEXT(0, GFX_ctVertices);
  _bCVAReallyLocked = TRUE;
}

// Tessellation is never switched before a level was set on a device that has it.
static void SetTruformEnabled(BOOL bOn)
{
  if (truform_iLevel < 1) {
    return;
  }
  SetCapability(GFX_bTruform, bOn, GL_PN_TRIANGLES_ATI);
}

static void ogl_EnableTruform(void) { SetTruformEnabled(TRUE); }
static void ogl_DisableTruform(void) { SetTruformEnabled(FALSE); }

// A channel is written only if all eight of its bits are set: 0xFFFFFF00 writes colour without
// alpha, while 0x80FFFFFF leaves red out. The mask goes to the device each time and is kept whole
// for gfxGetColorMask.
static void ogl_SetColorMask(ULONG ulColorMask)
{
  _ulCurrentColorMask = ulColorMask;
  const GLboolean bR = (ulColorMask & 0xFF000000) == 0xFF000000;
  const GLboolean bG = (ulColorMask & 0x00FF0000) == 0x00FF0000;
  const GLboolean bB = (ulColorMask & 0x0000FF00) == 0x0000FF00;
  const GLboolean bA = (ulColorMask & 0x000000FF) == 0x000000FF;
  GfxAPITime gat;
  pglColorMask(bR, bG, bB, bA);
}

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

// Each pointer by the part of its name after gfx, with its empty function, in the table's order.
#define GFX_TABLE(GFX_POINTER) \
  GFX_POINTER(EnableDepthWrite, none_void) \
  GFX_POINTER(EnableDepthBias, none_void) \
  GFX_POINTER(EnableDepthTest, none_void) \
  GFX_POINTER(EnableAlphaTest, none_void) \
  GFX_POINTER(EnableBlend, none_void) \
  GFX_POINTER(EnableDither, none_void) \
  GFX_POINTER(EnableTexture, none_void) \
  GFX_POINTER(EnableClipping, none_void) \
  GFX_POINTER(EnableClipPlane, none_void) \
  GFX_POINTER(DisableDepthWrite, none_void) \
  GFX_POINTER(DisableDepthBias, none_void) \
  GFX_POINTER(DisableDepthTest, none_void) \
  GFX_POINTER(DisableAlphaTest, none_void) \
  GFX_POINTER(DisableBlend, none_void) \
  GFX_POINTER(DisableDither, none_void) \
  GFX_POINTER(DisableTexture, none_void) \
  GFX_POINTER(DisableClipping, none_void) \
  GFX_POINTER(DisableClipPlane, none_void) \
  GFX_POINTER(BlendFunc, none_BlendFunc) \
  GFX_POINTER(DepthFunc, none_DepthFunc) \
  GFX_POINTER(DepthRange, none_DepthRange) \
  GFX_POINTER(CullFace, none_CullFace) \
  GFX_POINTER(FrontFace, none_CullFace) \
  GFX_POINTER(ClipPlane, none_ClipPlane) \
  GFX_POINTER(SetOrtho, none_SetOrtho) \
  GFX_POINTER(SetFrustum, none_SetFrustum) \
  GFX_POINTER(SetTextureMatrix, none_SetMatrix) \
  GFX_POINTER(SetViewMatrix, none_SetMatrix) \
  GFX_POINTER(PolygonMode, none_PolygonMode) \
  GFX_POINTER(SetTextureWrapping, none_SetTextureWrapping) \
  GFX_POINTER(SetTextureModulation, none_SetTextureModulation) \
  GFX_POINTER(GenerateTexture, none_GenDelTexture) \
  GFX_POINTER(DeleteTexture, none_GenDelTexture) \
  GFX_POINTER(SetVertexArray, none_SetVertexArray) \
  GFX_POINTER(SetNormalArray, none_SetNormalArray) \
  GFX_POINTER(SetTexCoordArray, none_SetTexCoordArray) \
  GFX_POINTER(SetColorArray, none_SetColorArray) \
  GFX_POINTER(DrawElements, none_DrawElements) \
  GFX_POINTER(SetConstantColor, none_SetConstantColor) \
  GFX_POINTER(EnableColorArray, none_void) \
  GFX_POINTER(DisableColorArray, none_void) \
  GFX_POINTER(Finish, none_void) \
  GFX_POINTER(LockArrays, none_void) \
  GFX_POINTER(EnableTruform, none_void) \
  GFX_POINTER(DisableTruform, none_void) \
  GFX_POINTER(SetColorMask, none_SetColorMask)

// Callable from the moment the library loads: nothing may draw through a null pointer.
#define GFX_DEFINE(name, none) decltype(gfx##name) gfx##name = none;
// Defines each pointer with the type of its declaration, so a table entry whose empty function has
// another signature does not compile.
GFX_TABLE(GFX_DEFINE)
#undef GFX_DEFINE

void GFX_SetFunctionPointers(INDEX eAPI)
{
  // Only the pointers change: neither the device nor the cached values are touched.
  if (eAPI == GAT_OGL) {
#define GFX_OPENGL(name, none) gfx##name = ogl_##name;
    // The ogl_ name is built from the table's entry, so a new entry needs an ogl_ function of that
    // name or this line fails to compile.
    GFX_TABLE(GFX_OPENGL)
#undef GFX_OPENGL
  } else {
#define GFX_EMPTY(name, none) gfx##name = none;
    GFX_TABLE(GFX_EMPTY)
#undef GFX_EMPTY
  }
}

// A filtering code has three decimal digits: magnification (0 as minification, 1 nearest,
// 2 linear), minification (1 nearest, 2 linear) and mip-mapping (0 none, 1 nearest, 2 linear).
static void NormalizeFilter(INDEX &iFilter)
{
  // Each digit is clamped by itself: 237 becomes 222, and 5 becomes 12, that is magnification as
  // minification, nearest, linear mip-mapping. Minification has no 0, so a plain 0 turns into 10.
  const INDEX iMag = std::clamp(iFilter / 100, 0, 2);
  const INDEX iMin = std::clamp((iFilter / 10) % 10, 1, 2);
  const INDEX iMip = std::clamp(iFilter % 10, 0, 2);
  iFilter = iMag * 100 + iMin * 10 + iMip;
}

// Both arguments are corrected in place, so the caller sees what was accepted. Nothing is sent to
// the device here; the values are kept in the first unit's entry.
void gfxSetTextureFiltering(INDEX &iFilterType, INDEX &iAnisotropyDegree)
{
  NormalizeFilter(iFilterType);
  if (iAnisotropyDegree > _pGfx->gl_iMaxTextureAnisotropy) {
    iAnisotropyDegree = _pGfx->gl_iMaxTextureAnisotropy;
  }
  // Comes after the upper limit, so a device reporting a maximum of 0 still ends up with 1, which
  // means no anisotropy.
  if (iAnisotropyDegree <= 0) {
    iAnisotropyDegree = 1;
  }
  _tpGlobal[0].tp_iFilter = iFilterType;
  _tpGlobal[0].tp_iAnisotropy = iAnisotropyDegree;
}

void gfxGetTextureFiltering(INDEX &iFilterType, INDEX &iAnisotropyDegree)
{
  iFilterType = _tpGlobal[0].tp_iFilter;
  iAnisotropyDegree = _tpGlobal[0].tp_iAnisotropy;
}

void gfxSetTexture(ULONG &ulTexObject, CTexParams &tpLocal)
{
  // the wanted code may have been written directly; bound names must only see valid codes
  if (_tpGlobal[0].tp_iFilter != _iLastFilter) {
    NormalizeFilter(_tpGlobal[0].tp_iFilter);
    _iLastFilter = _tpGlobal[0].tp_iFilter;
  }
  // Enabled before the timers start, as the call has its own timing. It also means that binding a
  // texture is enough to turn texturing on for the active unit.
  gfxEnableTexture();
  BindTime bt;
  GfxAPITime gat;
  if (UsingOpenGL()) {
    pglBindTexture(GL_TEXTURE_2D, ulTexObject);
    // Texture parameters belong to the bound texture in OpenGL, so this has to follow the bind.
    MimicTexParams_OGL(tpLocal);
  }
}

void gfxUploadTexture(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard)
{
  if (!UsingOpenGL()) {
    return;
  }
  GfxAPITime gat;
  UploadTexture_OGL(pulTexture, pixWidth, pixHeight, ulFormat, bNoDiscard);
}

// Returns 0 for no texture or without OpenGL. The size is asked of the device, which needs the
// texture bound, and it stays bound on the active unit afterwards.
INDEX gfxGetTextureSize(ULONG ulTexObject, BOOL bHasMipmaps)
{
  if (ulTexObject == 0) {
    return 0;
  }
  INDEX slSize = 0;
  if (UsingOpenGL()) {
    GfxAPITime gat;
    pglBindTexture(GL_TEXTURE_2D, ulTexObject);
    GLint iCompressed = 0;
    if (_pGfx->gl_ulFlags & GLF_EXTC_ARB) {
      pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &iCompressed);
    }
    // A compressed texture reports its size directly; otherwise it is worked out from the
    // dimensions and the pixel ratio.
    if (iCompressed) {
      pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &slSize);
    } else {
      GLint pixWidth = 0, pixHeight = 0;
      pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &pixWidth);
      pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &pixHeight);
      slSize = pixWidth * pixHeight * GetTexturePixRatio_OGL(ulTexObject);
    }
  }
  // the mip levels below take a third of the first
  if (bHasMipmaps || !gap_bAllowSingleMipmap) {
    // Each level has a quarter of the pixels of the one above, and 1 + 1/4 + 1/16 and so on tends
    // to 4/3: 65536 becomes 87381.
    slSize = slSize * 4 / 3;
  }
  return slSize;
}

INDEX gfxGetTexturePixRatio(ULONG ulTextureObject)
{
  return UsingOpenGL() ? GetTexturePixRatio_OGL(ulTextureObject) : 0;
}

INDEX gfxGetFormatPixRatio(ULONG ulTextureFormat)
{
  return UsingOpenGL() ? GetFormatPixRatio_OGL(ulTextureFormat) : 0;
}

void gfxSetTextureBiasing(FLOAT &fLODBias)
{
  const FLOAT fMax = _pGfx->gl_fMaxTextureLODBias;
  // The clamped value is written back to the caller's variable. With a maximum of 0 the bias
  // always becomes 0.
  fLODBias = std::clamp(fLODBias, -fMax, +fMax);
  if (fLODBias != _pGfx->gl_fTextureLODBias) {
    _pGfx->gl_fTextureLODBias = fLODBias;
    UpdateLODBias(fLODBias);
  }
}

static void SelectTextureUnit(INDEX iUnit)
{
  // Binding and texture state follow the first selection, coordinate arrays the second. Both move
  // together, or coordinates would be set for a different unit than the texture.
  pglActiveTextureARB(GL_TEXTURE0_ARB + iUnit);
  pglClientActiveTextureARB(GL_TEXTURE0_ARB + iUnit);
}

void UpdateLODBias(FLOAT fLODBias)
{
  if (fLODBias == _fCurrentLODBias && _pGfx->gl_fMaxTextureLODBias == 0) {
    return;
  }
  _fCurrentLODBias = fLODBias;
  GfxAPITime gat;
  if (!UsingOpenGL()) {
    return;
  }
  // With a single unit there is nothing to select, and the multitexture functions may be absent.
  if (_pGfx->gl_ctTextureUnits < 2) {
    pglTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, fLODBias);
    return;
  }
  for (INDEX iUnit = 0; iUnit < _pGfx->gl_ctTextureUnits; iUnit++) {
    SelectTextureUnit(iUnit);
    pglTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, fLODBias);
  }
  // The loop leaves the last unit selected while GFX_iActiveTexUnit never changed, so the device
  // is put back to match it.
  SelectTextureUnit(GFX_iActiveTexUnit);
}

// The multitexture entry points exist only where the device reports more than one unit: the
// callers select other units only then.
void gfxSetTextureUnit(INDEX iUnit)
{
  if (iUnit == GFX_iActiveTexUnit) {
    return;
  }
  // Used as an index into arrays of four such as GFX_abTexture, so the unit has to be from 0 to 3.
  GFX_iActiveTexUnit = iUnit;
  GfxAPITime gat;
  if (UsingOpenGL()) {
    SelectTextureUnit(iUnit);
  }
}

// A caller may leave an array it does not use empty; the device then gets no pointer.
template<class Type>
static Type *FirstOrNull(CStaticStackArray<Type> &array)
{
  return array.Count() > 0 ? &array[0] : NULL;
}

// The arrays go to the device as they are; a lock lasts for one flush.
static void SetCommonArrays(void)
{
  // Comes first because it disables the other arrays and sets the count that the lock uses.
  gfxSetVertexArray(FirstOrNull(_avtxCommon), _avtxCommon.Count());
  if (CVA_b2D) {
    gfxLockArrays();
  }
  gfxSetTexCoordArray(FirstOrNull(_atexCommon), FALSE);
  gfxSetColorArray(FirstOrNull(_acolCommon));
}

// Draws the common vertices as quads, four in a row to each, and ignores _aiCommonElements. The
// arrays are not emptied, so the caller does that before gathering the next batch.
void gfxFlushQuads(void)
{
  const INDEX ctVertices = _avtxCommon.Count();
  if (ctVertices == 0) {
    return;
  }
  if (UsingOpenGL() && ogl_bAllowQuadArrays) {
    SetCommonArrays();
    gfxDrawElements(ctVertices, NULL);
  } else {
    // Two triangles replace each quad, so 8 vertices need 12 indices. The shared list
    // _aiCommonQuads is only extended when it is too short: with 6 indices present 6 are missing,
    // and (6 + 5) / 6 adds one quad. The rounding up covers a partial quad.
    const INDEX ctElements = ctVertices * 6 / 4;
    const INDEX ctMissing = ctElements - _aiCommonQuads.Count();
    if (ctMissing > 0) {
      AddQuadElements((ctMissing + 5) / 6);
    }
    SetCommonArrays();
    gfxDrawElements(ctElements, &_aiCommonQuads[0]);
  }
  gfxUnlockArrays();
}

void gfxFlushElements(void)
{
  // The indices decide: vertices gathered without any are not drawn. As with quads, emptying the
  // arrays is left to the caller.
  if (_aiCommonElements.Count() == 0) {
    return;
  }
  SetCommonArrays();
  gfxDrawElements(_aiCommonElements.Count(), &_aiCommonElements[0]);
  gfxUnlockArrays();
}

void gfxUnlockArrays(void)
{
  // The flag is set only by a real lock, so both flush functions can call this whether or not the
  // arrays were locked.
  if (!_bCVAReallyLocked) {
    return;
  }
  pglUnlockArraysEXT();
  _bCVAReallyLocked = FALSE;
}

void gfxSetPattern(ULONG ulPattern)
{
  _tpPattern.tp_bSingleMipmap = TRUE;
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  // Bound even if the pattern is unchanged, since the caller expects it to be current, and the
  // upload below goes to the bound texture.
  gfxSetTexture(_ulPatternTexture, _tpPattern);
  if (ulPattern == _ulLastUploadedPattern) {
    return;
  }
  ULONG aulTexels[32];
  for (INDEX iTexel = 0; iTexel < 32; iTexel++) {
    // The highest bit is the first texel: 0x80000001 sets texels 0 and 31 to opaque white and
    // leaves the 30 between them fully transparent.
    aulTexels[iTexel] = (ulPattern & (0x80000000UL >> iTexel)) ? 0xFFFFFFFF : 0;
  }
  _ulLastUploadedPattern = ulPattern;
  GfxAPITime gat;
  if (UsingOpenGL()) {
    UploadTexture_OGL(aulTexels, 32, 1, TS.ts_ulRGBA8, FALSE);
  }
}

void gfxSetTruform(INDEX iLevel, BOOL bLinearNormals)
{
  const INDEX iMaxLevel = _pGfx->gl_iMaxTessellationLevel;
  if (iMaxLevel <= 0) {
    // Level 0 makes the later enable and disable calls do nothing on a device without
    // tessellation.
    truform_iLevel = 0;
    truform_bLinear = FALSE;
    return;
  }
  iLevel = std::clamp(iLevel, 0, iMaxLevel);
  const BOOL bLinear = bLinearNormals != 0;
  // Compared after clamping, so asking for 9 on a device whose limit is 7 counts as unchanged once
  // 7 is set.
  if (iLevel == truform_iLevel && bLinear == (truform_bLinear != 0)) {
    return;
  }
  {
    GfxAPITime gat;
    if (UsingOpenGL()) {
      pglPNTrianglesiATI(GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI, iLevel);
      pglPNTrianglesiATI(GL_PN_TRIANGLES_NORMAL_MODE_ATI,
                         bLinear ? GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ATI : GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ATI);
    }
  }
  truform_iLevel = iLevel;
  truform_bLinear = bLinear;
}

ULONG gfxGetColorMask(void)
{
  // The last mask given to the OpenGL function; masks set while the empty functions are in place
  // are not recorded.
  return _ulCurrentColorMask;
}
