#include <Engine/Graphics/SDL/SDLOpenGL.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>

#include <SDL.h>

#include <cstring>

OGLFunctionBlock _oglFunctions = {};
#define OGL_FUNCTION(result, name, parameters) result (APIENTRY *&p##name) parameters = _oglFunctions.p##name;
#define OGL_EXTENSION_FUNCTION(result, name, parameters) result (APIENTRY *p##name) parameters = NULL;
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION

void *(*_pSDL_GL_GetProcAddress)(const char *strFunction) = SDL_GL_GetProcAddress;

// A missing entry point stays null; only a missing glGetError stops the binding, leaving the
// entry points after it as they were.
template<class Function>
static void BindFunction_t(Function &pfn, const char *strName)
{
  pfn = reinterpret_cast<Function>(_pGfx->OGL_GetProcAddress(strName));
  if (pfn == NULL && strcmp(strName, "glGetError") == 0) {
    ThrowF_t(Translate("ETRSRequired function %s not found."), strName);
  }
}

static void OGL_SetFunctionPointers_t(void)
{
#define OGL_FUNCTION(result, name, parameters) BindFunction_t(p##name, #name);
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
}

void OGL_ClearFunctionPointers(void)
{
  _oglFunctions = OGLFunctionBlock();
}

void OGL_CheckError(void)
{
}

INDEX DetermineDesktopWidth(void)
{
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return 0;
  }
  return mode.w;
}

// SDL's failures are shown only when SDL says what went wrong.
static void WarnSDLError(const char *strWhat)
{
  const char *strError = SDL_GetError();
  if (strError != NULL && strError[0] != 0) {
    WarningMessage("%s: %s", strWhat, strError);
  }
}

void *CGfxLibrary::OGL_GetProcAddress(const char *strFunction)
{
  return _pSDL_GL_GetProcAddress(strFunction);
}

// SDL counts the loads of the OpenGL library; each one the driver makes is given back when the
// driver ends, so that the library and what it keeps go with the last window that uses it.
static BOOL _bLibraryLoaded = FALSE;

BOOL CGfxLibrary::InitDriver_OGL(BOOL /*bReport*/)
{
  if (_bLibraryLoaded) {
    return TRUE;
  }
  if (SDL_GL_LoadLibrary(NULL) == -1) {
    WarnSDLError("Failed to load OpenGL API");
    return FALSE;
  }
  _bLibraryLoaded = TRUE;
  return TRUE;
}

// The settings are rounded in place, so afterwards they hold what was asked of SDL. No
// profile is asked for: the table needs the compatibility entry points of OpenGL 1.1.
BOOL CGfxLibrary::SetupPixelFormat_OGL(void * /*hdc*/, BOOL /*bReport*/)
{
  gap_iDepthBits = gap_iDepthBits < 22 ? 16 : gap_iDepthBits < 28 ? 24 : 32;
  gap_iStencilBits = gap_iStencilBits < 3 ? 0 : gap_iStencilBits < 7 ? 4 : 8;
  const BOOL b16Bit = gl_dmCurrentDisplayMode.dm_ddDepth == DD_16BIT;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, b16Bit ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, b16Bit ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b16Bit ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gap_iDepthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gap_iStencilBits);
  STUBBED_AT("co-opt the existing T-buffer support for multisampling?", "Sources/Engine/Graphics/SDL/SDLOpenGL", 113);
  return TRUE;
}

BOOL CGfxLibrary::CreateContext_OGL(SDL_Window *hWnd)
{
  SetupPixelFormat_OGL(NULL);
  gl_pvContext = SDL_GL_CreateContext(hWnd);
  if (gl_pvContext == NULL) {
    WarnSDLError("OpenGL context creation");
    return FALSE;
  }
  // a context that cannot be made current stays until the driver ends
  if (SDL_GL_MakeCurrent(hWnd, (SDL_GLContext)gl_pvContext) == -1) {
    WarnSDLError("MakeCurrent after CreateContext");
    return FALSE;
  }
  int iDepth = 0;
  gl_iCurrentDepth = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &iDepth) == -1 ? 16 : iDepth;
  OGL_SetFunctionPointers_t();
  return TRUE;
}

// The context is made on the first view port after a mode start, when a window is known; the
// one context stays on that window and later view ports draw through it. A context that could
// not be made keeps failing until the next mode start: the first failure leaves the table as
// the binding left it, and every later call finds nothing bound.
BOOL CGfxLibrary::SetCurrentViewport_OGL(CViewPort *pvp)
{
  if (gl_bContextFailed) {
    OGL_ClearFunctionPointers();
    return FALSE;
  }
  if (gl_ulFlags & GLF_INITONNEXTVIEWPORT) {
    gl_ulFlags &= ~GLF_INITONNEXTVIEWPORT;
    pvp->CloseCanvas(TRUE);
    pvp->OpenCanvas();
    BOOL bCreated = FALSE;
    try {
      bCreated = CreateContext_OGL(pvp->vp_hWndCanvas);
    } catch (char *strError) {
      WarningMessage("%s", strError);
    }
    if (!bCreated) {
      gl_bContextFailed = TRUE;
      GFX_SetFunctionPointers(GAT_NONE);
      return FALSE;
    }
    gl_pvpActive = pvp;
    InitContext_OGL();
    gl_ulFlags |= GLF_CONTEXTREADY;
    pvp->vp_iModeStamp = gl_iModeStamp;
    return TRUE;
  }
  // a view port opened before the last mode start gets its canvas anew
  if (pvp->vp_iModeStamp < gl_iModeStamp) {
    pvp->CloseCanvas(TRUE);
    pvp->OpenCanvas();
    pvp->vp_iModeStamp = gl_iModeStamp;
  }
  gl_pvpActive = pvp;
  return TRUE;
}

void CGfxLibrary::PlatformEndDriver_OGL(void)
{
  SDL_GL_MakeCurrent(NULL, NULL);
  if (gl_pvContext != NULL) {
    SDL_GL_DeleteContext((SDL_GLContext)gl_pvContext);
    gl_pvContext = NULL;
  }
  if (_bLibraryLoaded) {
    SDL_GL_UnloadLibrary();
    _bLibraryLoaded = FALSE;
  }
}
