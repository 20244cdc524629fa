// The OpenGL driver on a real X server: Xvfb with Mesa's software renderer (llvmpipe). Modes
// load the library through SDL, the first view port made current creates the context on the
// host's window, and the function table binds by name. SDL's entry-point lookup is replaced
// where a test drops names; SDL's attribute and context calls are watched, or made to fail,
// by defining them here, in front of SDL's own.

#include "../GfxTestSupport.h"
#include "../../Base/SDL/XvfbTestSupport.h"
#include "../../../TextCount.h"

#include <Engine/Engine.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// What the engine asked of SDL for the next context, and how many contexts it made.
static std::map<int, int> _aiAsked;
// Counted over the whole process and not reset by the fixture, so a test that compares it sets it
// to zero first.
static int _ctContextsMade = 0;

// A definition in the test program is found before the one in SDL's shared library, so the
// engine's calls land here. Only the last value asked for each attribute is kept.
extern "C" int SDL_GL_SetAttribute(SDL_GLattr attr, int iValue)
{
  // RTLD_NEXT skips this definition and finds SDL's own; a plain lookup by name could return this
  // function and recurse. The static keeps the address after the first call.
  static auto pfnSDL = (int (*)(SDL_GLattr, int))dlsym(RTLD_NEXT, "SDL_GL_SetAttribute");
  _aiAsked[attr] = iValue;
  return pfnSDL(attr, iValue);
}

// The count goes up before SDL is called, so an attempt that SDL refuses counts as well.
extern "C" SDL_GLContext SDL_GL_CreateContext(SDL_Window *pWindow)
{
  static auto pfnSDL = (SDL_GLContext(*)(SDL_Window *))dlsym(RTLD_NEXT, "SDL_GL_CreateContext");
  _ctContextsMade++;
  return pfnSDL(pWindow);
}

// Set to make SDL's depth-size query fail.
static bool _bFailDepthQuery = false;

// Forwards every query except the depth size while _bFailDepthQuery is set, so other attributes
// can still be read during a forced failure.
extern "C" int SDL_GL_GetAttribute(SDL_GLattr attr, int *piValue)
{
  static auto pfnSDL = (int (*)(SDL_GLattr, int *))dlsym(RTLD_NEXT, "SDL_GL_GetAttribute");
  if (_bFailDepthQuery && attr == SDL_GL_DEPTH_SIZE) {
    // SDL reports an error with a negative result. *piValue is left untouched, so a caller that
    // ignores the result reads whatever it held before.
    return -1;
  }
  return pfnSDL(attr, piValue);
}

namespace {

// The table's entry points as the OpenGL function table lists them, with their pointers.
struct TableEntry {
  const char *strName;
  // Address of the pointer variable, not a copy of its value, so the tests see the entry change as
  // the driver binds and clears it.
  void **ppvFunction;
};
// The function list is included with OGL_FUNCTION turned into an initialiser: glClear becomes
// {"glClear", &pglClear}. OGL_EXTENSION_FUNCTION expands to nothing, which keeps entries of that
// kind out of this array. The order is the order of the list.
const TableEntry _ateTable[] = {
#define OGL_FUNCTION(result, name, parameters) {#name, reinterpret_cast<void **>(&p##name)},
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};

// The binding order the table must follow: OpenGL 1.1, the 99 extension entry points, 1.2.
const char *const _astrBindingOrder[] = {
    "glClearIndex", "glClearColor", "glClear", "glIndexMask", "glColorMask", "glAlphaFunc", "glBlendFunc",
    "glLogicOp", "glCullFace", "glFrontFace", "glPointSize", "glLineWidth", "glLineStipple", "glPolygonMode",
    "glPolygonOffset", "glPolygonStipple", "glGetPolygonStipple", "glEdgeFlag", "glEdgeFlagv", "glScissor",
    "glClipPlane", "glGetClipPlane", "glDrawBuffer", "glReadBuffer", "glEnable", "glDisable", "glIsEnabled",
    "glEnableClientState", "glDisableClientState", "glGetBooleanv", "glGetDoublev", "glGetFloatv",
    "glGetIntegerv", "glPushAttrib", "glPopAttrib", "glPushClientAttrib", "glPopClientAttrib", "glRenderMode",
    "glGetError", "glGetString", "glFinish", "glFlush", "glHint", "glClearDepth", "glDepthFunc", "glDepthMask",
    "glDepthRange", "glClearAccum", "glAccum", "glMatrixMode", "glOrtho", "glFrustum", "glViewport",
    "glPushMatrix", "glPopMatrix", "glLoadIdentity", "glLoadMatrixd", "glLoadMatrixf", "glMultMatrixd",
    "glMultMatrixf", "glRotated", "glRotatef", "glScaled", "glScalef", "glTranslated", "glTranslatef",
    "glIsList", "glDeleteLists", "glGenLists", "glNewList", "glEndList", "glCallList", "glCallLists",
    "glListBase", "glBegin", "glEnd", "glVertex2d", "glVertex2f", "glVertex2i", "glVertex2s", "glVertex3d",
    "glVertex3f", "glVertex3i", "glVertex3s", "glVertex4d", "glVertex4f", "glVertex4i", "glVertex4s",
    "glVertex2dv", "glVertex2fv", "glVertex2iv", "glVertex2sv", "glVertex3dv", "glVertex3fv", "glVertex3iv",
    "glVertex3sv", "glVertex4dv", "glVertex4fv", "glVertex4iv", "glVertex4sv", "glNormal3b", "glNormal3d",
    "glNormal3f", "glNormal3i", "glNormal3s", "glNormal3bv", "glNormal3dv", "glNormal3fv", "glNormal3iv",
    "glNormal3sv", "glIndexd", "glIndexf", "glIndexi", "glIndexs", "glIndexub", "glIndexdv", "glIndexfv",
    "glIndexiv", "glIndexsv", "glIndexubv", "glColor3b", "glColor3d", "glColor3f", "glColor3i", "glColor3s",
    "glColor3ub", "glColor3ui", "glColor3us", "glColor4b", "glColor4d", "glColor4f", "glColor4i", "glColor4s",
    "glColor4ub", "glColor4ui", "glColor4us", "glColor3bv", "glColor3dv", "glColor3fv", "glColor3iv",
    "glColor3sv", "glColor3ubv", "glColor3uiv", "glColor3usv", "glColor4bv", "glColor4dv", "glColor4fv",
    "glColor4iv", "glColor4sv", "glColor4ubv", "glColor4uiv", "glColor4usv", "glTexCoord1d", "glTexCoord1f",
    "glTexCoord1i", "glTexCoord1s", "glTexCoord2d", "glTexCoord2f", "glTexCoord2i", "glTexCoord2s",
    "glTexCoord3d", "glTexCoord3f", "glTexCoord3i", "glTexCoord3s", "glTexCoord4d", "glTexCoord4f",
    "glTexCoord4i", "glTexCoord4s", "glTexCoord1dv", "glTexCoord1fv", "glTexCoord1iv", "glTexCoord1sv",
    "glTexCoord2dv", "glTexCoord2fv", "glTexCoord2iv", "glTexCoord2sv", "glTexCoord3dv", "glTexCoord3fv",
    "glTexCoord3iv", "glTexCoord3sv", "glTexCoord4dv", "glTexCoord4fv", "glTexCoord4iv", "glTexCoord4sv",
    "glRasterPos2d", "glRasterPos2f", "glRasterPos2i", "glRasterPos2s", "glRasterPos3d", "glRasterPos3f",
    "glRasterPos3i", "glRasterPos3s", "glRasterPos4d", "glRasterPos4f", "glRasterPos4i", "glRasterPos4s",
    "glRasterPos2dv", "glRasterPos2fv", "glRasterPos2iv", "glRasterPos2sv", "glRasterPos3dv", "glRasterPos3fv",
    "glRasterPos3iv", "glRasterPos3sv", "glRasterPos4dv", "glRasterPos4fv", "glRasterPos4iv", "glRasterPos4sv",
    "glRectd", "glRectf", "glRecti", "glRects", "glRectdv", "glRectfv", "glRectiv", "glRectsv",
    "glVertexPointer", "glNormalPointer", "glColorPointer", "glIndexPointer", "glTexCoordPointer",
    "glEdgeFlagPointer", "glGetPointerv", "glArrayElement", "glDrawArrays", "glDrawElements",
    "glInterleavedArrays", "glShadeModel", "glLightf", "glLighti", "glLightfv", "glLightiv", "glGetLightfv",
    "glGetLightiv", "glLightModelf", "glLightModeli", "glLightModelfv", "glLightModeliv", "glMaterialf",
    "glMateriali", "glMaterialfv", "glMaterialiv", "glGetMaterialfv", "glGetMaterialiv", "glColorMaterial",
    "glPixelZoom", "glPixelStoref", "glPixelStorei", "glPixelTransferf", "glPixelTransferi", "glPixelMapfv",
    "glPixelMapuiv", "glPixelMapusv", "glGetPixelMapfv", "glGetPixelMapuiv", "glGetPixelMapusv", "glBitmap",
    "glReadPixels", "glDrawPixels", "glCopyPixels", "glStencilFunc", "glStencilMask", "glStencilOp",
    "glClearStencil", "glTexGend", "glTexGenf", "glTexGeni", "glTexGendv", "glTexGenfv", "glTexGeniv",
    "glGetTexGendv", "glGetTexGenfv", "glGetTexGeniv", "glTexEnvf", "glTexEnvi", "glTexEnvfv", "glTexEnviv",
    "glGetTexEnvfv", "glGetTexEnviv", "glTexParameterf", "glTexParameteri", "glTexParameterfv",
    "glTexParameteriv", "glGetTexParameterfv", "glGetTexParameteriv", "glGetTexLevelParameterfv",
    "glGetTexLevelParameteriv", "glTexImage1D", "glTexImage2D", "glGetTexImage", "glGenTextures",
    "glDeleteTextures", "glBindTexture", "glPrioritizeTextures", "glAreTexturesResident", "glIsTexture",
    "glTexSubImage1D", "glTexSubImage2D", "glCopyTexImage1D", "glCopyTexImage2D", "glCopyTexSubImage1D",
    "glCopyTexSubImage2D", "glMap1d", "glMap1f", "glMap2d", "glMap2f", "glGetMapdv", "glGetMapfv", "glGetMapiv",
    "glEvalCoord1d", "glEvalCoord1f", "glEvalCoord1dv", "glEvalCoord1fv", "glEvalCoord2d", "glEvalCoord2f",
    "glEvalCoord2dv", "glEvalCoord2fv", "glMapGrid1d", "glMapGrid1f", "glMapGrid2d", "glMapGrid2f",
    "glEvalPoint1", "glEvalPoint2", "glEvalMesh1", "glEvalMesh2", "glFogf", "glFogi", "glFogfv", "glFogiv",
    "glFeedbackBuffer", "glPassThrough", "glSelectBuffer", "glInitNames", "glLoadName", "glPushName",
    "glPopName", "glBlendEquationEXT", "glBlendColorEXT", "glPolygonOffsetEXT", "glVertexPointerEXT",
    "glNormalPointerEXT", "glColorPointerEXT", "glIndexPointerEXT", "glTexCoordPointerEXT",
    "glEdgeFlagPointerEXT", "glGetPointervEXT", "glArrayElementEXT", "glDrawArraysEXT", "glGenTexturesEXT",
    "glDeleteTexturesEXT", "glBindTextureEXT", "glPrioritizeTexturesEXT", "glAreTexturesResidentEXT",
    "glIsTextureEXT", "glTexImage3DEXT", "glTexSubImage3DEXT", "glCopyTexSubImage3DEXT", "glColorTableEXT",
    "glColorSubTableEXT", "glGetColorTableEXT", "glGetColorTableParameterfvEXT",
    "glGetColorTableParameterivEXT", "glMultiTexCoord1dSGIS", "glMultiTexCoord1dvSGIS", "glMultiTexCoord1fSGIS",
    "glMultiTexCoord1fvSGIS", "glMultiTexCoord1iSGIS", "glMultiTexCoord1ivSGIS", "glMultiTexCoord1sSGIS",
    "glMultiTexCoord1svSGIS", "glMultiTexCoord2dSGIS", "glMultiTexCoord2dvSGIS", "glMultiTexCoord2fSGIS",
    "glMultiTexCoord2fvSGIS", "glMultiTexCoord2iSGIS", "glMultiTexCoord2ivSGIS", "glMultiTexCoord2sSGIS",
    "glMultiTexCoord2svSGIS", "glMultiTexCoord3dSGIS", "glMultiTexCoord3dvSGIS", "glMultiTexCoord3fSGIS",
    "glMultiTexCoord3fvSGIS", "glMultiTexCoord3iSGIS", "glMultiTexCoord3ivSGIS", "glMultiTexCoord3sSGIS",
    "glMultiTexCoord3svSGIS", "glMultiTexCoord4dSGIS", "glMultiTexCoord4dvSGIS", "glMultiTexCoord4fSGIS",
    "glMultiTexCoord4fvSGIS", "glMultiTexCoord4iSGIS", "glMultiTexCoord4ivSGIS", "glMultiTexCoord4sSGIS",
    "glMultiTexCoord4svSGIS", "glMultiTexCoordPointerSGIS", "glSelectTextureSGIS",
    "glSelectTextureCoordSetSGIS", "glMultiTexCoord1dEXT", "glMultiTexCoord1dvEXT", "glMultiTexCoord1fEXT",
    "glMultiTexCoord1fvEXT", "glMultiTexCoord1iEXT", "glMultiTexCoord1ivEXT", "glMultiTexCoord1sEXT",
    "glMultiTexCoord1svEXT", "glMultiTexCoord2dEXT", "glMultiTexCoord2dvEXT", "glMultiTexCoord2fEXT",
    "glMultiTexCoord2fvEXT", "glMultiTexCoord2iEXT", "glMultiTexCoord2ivEXT", "glMultiTexCoord2sEXT",
    "glMultiTexCoord2svEXT", "glMultiTexCoord3dEXT", "glMultiTexCoord3dvEXT", "glMultiTexCoord3fEXT",
    "glMultiTexCoord3fvEXT", "glMultiTexCoord3iEXT", "glMultiTexCoord3ivEXT", "glMultiTexCoord3sEXT",
    "glMultiTexCoord3svEXT", "glMultiTexCoord4dEXT", "glMultiTexCoord4dvEXT", "glMultiTexCoord4fEXT",
    "glMultiTexCoord4fvEXT", "glMultiTexCoord4iEXT", "glMultiTexCoord4ivEXT", "glMultiTexCoord4sEXT",
    "glMultiTexCoord4svEXT", "glInterleavedTextureCoordSetsEXT", "glSelectTextureEXT",
    "glSelectTextureCoordSetEXT", "glSelectTextureTransformEXT", "glPointParameterfEXT",
    "glPointParameterfvEXT", "glDrawRangeElements", "glTexImage3D", "glTexSubImage3D", "glCopyTexSubImage3D",
};

// SDL's lookup, less the names a test drops; every name asked is recorded in order.
std::set<std::string> _setDropped;
// SetUp empties it, but a second context within one test appends its names after those of the
// first.
std::vector<std::string> _astrLookedUp;
void *LookUp(const char *strName)
{
  // Recorded before the drop is decided, so a dropped name still shows up in the order of lookups.
  _astrLookedUp.push_back(strName);
  return _setDropped.count(strName) != 0 ? nullptr : SDL_GL_GetProcAddress(strName);
}

// Standard error of every test so far: the porting note is counted over the whole process.
std::string _strStderrSoFar;

// Matched as a whole, path and line number included: if the place of the note in the driver's
// source moves, this text has to change with it.
const char *const _strNote =
  "STUBBED: co-opt the existing T-buffer support for multisampling? in Sources/Engine/Graphics/SDL/SDLOpenGL, line 113.\n";
const char *const _strMultimonitor = "Multimonitor is not supported on this platform.\n";

// Each test gets a freshly started library, a lookup that records names, and no window until it
// asks for one. Modes, view ports and contexts are left to the test; TearDown puts back the
// process-wide settings that the next test would otherwise inherit.
class SDLOpenGLTest : public ::testing::Test {
protected:
  SDL_Window *m_pWindow = nullptr;
  // The value of gfxFinish before a driver is started, kept to check that a stop or a failed
  // context puts it back.
  void (*m_pfnEmptyFinish)(void) = nullptr;

  void SetUp() override
  {
    // Mesa reads these from the environment when it loads its driver, so they have to be set
    // before SDL's video and the first context. The last argument overwrites values already set by
    // the caller's shell.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    XVFB_REQUIRE(xvfbtest::Connect([](const std::string &) { return xvfbtest::InitSDLVideo(1); }));
    // Started after the requirement above, so a skipped test leaves no capture open; GoogleTest
    // allows only one capture of a stream at a time.
    testing::internal::CaptureStderr();
    _bDedicatedServer = FALSE;
    gfxtest::StartLibrary();
    con_bNoWarnings = 1;   // a message box would wait for a click
    m_pfnEmptyFinish = gfxFinish;
    _setDropped.clear();
    _astrLookedUp.clear();
    // Replaced before the test body sets a mode, so the binding of the whole table passes through
    // LookUp.
    _pSDL_GL_GetProcAddress = LookUp;
  }
  void TearDown() override
  {
    // GoogleTest runs TearDown even when SetUp skips, and then there is neither a library to end
    // nor a capture to close.
    if (_pGfx == NULL) {
      return;   // skipped before anything started
    }
    // The library goes first, while the window it draws on still exists; the window follows while
    // SDL is still up, and SDL_Quit comes last.
    gfxtest::EndLibrary();
    _pSDL_GL_GetProcAddress = SDL_GL_GetProcAddress;
    // SetupPixelFormat_OGL writes its rounded values back into these globals, so they would carry
    // over into the next test.
    gap_iDepthBits = 0;
    gap_iStencilBits = 0;
    if (m_pWindow != nullptr) {
      SDL_DestroyWindow(m_pWindow);
    }
    SDL_Quit();
    // Closes the capture opened in SetUp and keeps its text, since a note printed once per process
    // may have come out in any earlier test.
    _strStderrSoFar += testing::internal::GetCapturedStderr();
  }

  // The host's window, made after the engine's attributes so that its visual fits them.
  SDL_Window *Window(void)
  {
    if (m_pWindow == nullptr) {
      // SDL applies the GL attributes when it creates an OpenGL window, so they must be set before
      // the call below. This also rounds the depth and stencil settings in place.
      _pGfx->SetupPixelFormat_OGL(NULL);
      m_pWindow = SDL_CreateWindow("gl", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
      // function that returns one.
      EXPECT_NE(m_pWindow, nullptr) << SDL_GetError();
    }
    return m_pWindow;
  }
  static void StartWindowMode(void)
  {
    // Zero width and height ask for a window. A failed ASSERT leaves only this helper: the failure
    // is recorded, but the calling test runs on.
    ASSERT_TRUE(_pGfx->SetDisplayMode(GAT_OGL, 0, 0, 0, DD_DEFAULT));
  }
  static INDEX BoundCount(void)
  {
    INDEX ct = 0;
    for (const TableEntry &te : _ateTable) {
      // The comparison adds 1 for a bound pointer and 0 for a null one.
      ct += *te.ppvFunction != nullptr;
    }
    return ct;
  }
};

TEST_F(SDLOpenGLTest, ModesLoadTheLibraryAndResetTheDeviceState)
{
  // Both flags are planted so that the start has one to keep and one to drop: the gamma flag must
  // survive, while the stale context flag must give way to GLF_INITONNEXTVIEWPORT.
  _pGfx->gl_ulFlags = GLF_ADJUSTABLEGAMMA | GLF_CONTEXTREADY;
  // 0 x 480 is a window: full screen needs both sides
  ASSERT_TRUE(_pGfx->SetDisplayMode(GAT_OGL, 0, 0, 480, DD_DEFAULT));
  // The count runs over everything printed so far in this test: one here, then two more at the
  // second mode makes the three expected below.
  EXPECT_EQ(CountOf(gfxtest::Printed(), _strMultimonitor), 1);
  EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_OGL);
  EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA | GLF_INITONNEXTVIEWPORT);
  EXPECT_EQ(_pGfx->gl_iModeStamp, 1);
  EXPECT_EQ(_pGfx->gl_iSwapInterval, 1234);
  EXPECT_EQ(_pGfx->gl_dmCurrentDisplayMode.dm_pixHeight, 480);
  EXPECT_EQ(TS.ts_ulRGBA8, (ULONG)GL_RGBA8);
  EXPECT_EQ(DetermineDesktopWidth(), 640);   // the X server's screen

  // Gives the next mode change a live context and a current view port to clear away; without them
  // the null checks below would prove nothing.
  CViewPort vp(64, 64, Window());
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vp));
  // Any value but zero would do; it makes the reset to 0 visible.
  _pGfx->gl_iFrameNumber = 5;
  ASSERT_TRUE(_pGfx->SetDisplayMode(GAT_OGL, 1, 640, 480, DD_32BIT));
  EXPECT_EQ(CountOf(gfxtest::Printed(), _strMultimonitor), 3);   // from the stop and the start
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);
  EXPECT_EQ(_pGfx->gl_iFrameNumber, 0);
  EXPECT_EQ(_pGfx->gl_iModeStamp, 2);
  // The context made above is gone, so its ready flag is dropped and the next view port has to
  // make a new one. Both sides are non-zero this time, hence full screen.
  EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA | GLF_INITONNEXTVIEWPORT | GLF_FULLSCREEN);
  EXPECT_EQ(_pGfx->gl_pvContext, nullptr);
  EXPECT_EQ(_pGfx->gl_iCurrentAdapter, 1);
  EXPECT_EQ(_pGfx->gl_gaAPI[GAT_OGL].ga_iCurrentAdapter, 1);

  // a reset restarts the API in force in a window and leaves the API record's adapter
  ASSERT_TRUE(_pGfx->ResetDisplayMode());
  EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_OGL);
  EXPECT_EQ(_pGfx->gl_ulFlags & GLF_FULLSCREEN, 0u);
  EXPECT_EQ(_pGfx->gl_iCurrentAdapter, 0);
  EXPECT_EQ(_pGfx->gl_dmCurrentDisplayMode.dm_pixWidth, 0);
  EXPECT_EQ(_pGfx->gl_gaAPI[GAT_OGL].ga_iCurrentAdapter, 1);

  // No view port was made current since the reset, so this also shows that a pending
  // GLF_INITONNEXTVIEWPORT is withdrawn by a stop.
  _pGfx->StopDisplayMode();
  EXPECT_EQ(_pGfx->gl_eCurrentAPI, GAT_NONE);
  EXPECT_EQ(_pGfx->gl_ulFlags, GLF_ADJUSTABLEGAMMA);
  EXPECT_EQ(gfxFinish, m_pfnEmptyFinish);
  EXPECT_EQ(BoundCount(), 0);
}

TEST_F(SDLOpenGLTest, PixelFormatRoundsTheSettingsAndAsksForThem)
{
  // The values sit on both sides of each rounding step: depth 21 gives 16 but 22 gives 24, and 27
  // gives 24 but 28 gives 32; stencil 2 gives 0 but 3 gives 4, and 6 gives 4 but 7 gives 8. The
  // ends are covered by 0, -1 and 100.
  struct { INDEX iDepthSetting, iStencilSetting, iDepth, iStencil; } aCases[] = {
    {0, -1, 16, 0}, {21, 2, 16, 0}, {22, 3, 24, 4}, {27, 6, 24, 4}, {28, 7, 32, 8}, {100, 7, 32, 8},
  };
  for (auto &c : aCases) {
    gap_iDepthBits = c.iDepthSetting;
    gap_iStencilBits = c.iStencilSetting;
    // Emptied for each case, so that a value asked for in the case before cannot satisfy this one.
    _aiAsked.clear();
    EXPECT_TRUE(_pGfx->SetupPixelFormat_OGL(NULL));
    // The rounded value is checked twice: written back into the setting, and passed on to SDL.
    EXPECT_EQ(gap_iDepthBits, c.iDepth) << c.iDepthSetting;
    EXPECT_EQ(gap_iStencilBits, c.iStencil) << c.iStencilSetting;
    EXPECT_EQ(_aiAsked[SDL_GL_DEPTH_SIZE], c.iDepth) << c.iDepthSetting;
    EXPECT_EQ(_aiAsked[SDL_GL_STENCIL_SIZE], c.iStencil) << c.iStencilSetting;
  }
  // colour bits by the depth of the mode in force; never alpha, always double-buffered (with
  // depth and stencil that the X server's visuals have)
  gap_iDepthBits = 0;
  gap_iStencilBits = 0;
  struct { DisplayDepth dd; int iRed, iGreen, iBlue; } aColours[] = {
    {DD_16BIT, 5, 6, 5}, {DD_32BIT, 8, 8, 8}, {DD_24BIT, 8, 8, 8}, {DD_DEFAULT, 8, 8, 8},
  };
  for (auto &c : aColours) {
    // Each new mode calls for a new context, so the attributes are asked for again. The window is
    // made only in the first round; in later rounds the values recorded come from
    // SetCurrentViewport_OGL itself.
    ASSERT_TRUE(_pGfx->SetDisplayMode(GAT_OGL, 0, 640, 480, c.dd));
    _aiAsked.clear();
    CViewPort vp(64, 64, Window());
    ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vp));
    EXPECT_EQ(_aiAsked[SDL_GL_RED_SIZE], c.iRed) << c.dd;
    EXPECT_EQ(_aiAsked[SDL_GL_GREEN_SIZE], c.iGreen) << c.dd;
    EXPECT_EQ(_aiAsked[SDL_GL_BLUE_SIZE], c.iBlue) << c.dd;
    EXPECT_EQ(_aiAsked[SDL_GL_ALPHA_SIZE], 0) << c.dd;
    EXPECT_EQ(_aiAsked[SDL_GL_DOUBLEBUFFER], 1) << c.dd;
    // count() and not [], because [] would insert a zero for a missing key and could not tell
    // "never asked" from "asked for 0".
    EXPECT_EQ(_aiAsked.count(SDL_GL_CONTEXT_PROFILE_MASK), 0u);
  }
  // the porting note, once in the whole process however many contexts were made
  const std::string strStderr = _strStderrSoFar + testing::internal::GetCapturedStderr();
  // The note may have been printed by an earlier test or by this one, so both texts are searched
  // together; the total is 1 whichever order the tests run in.
  EXPECT_EQ(CountOf(strStderr, _strNote), 1) << strStderr;
  // Reading the text above ended the capture, and TearDown needs an open one to close.
  testing::internal::CaptureStderr();
}

TEST_F(SDLOpenGLTest, TheFirstViewPortAfterAStartMakesTheOneContext)
{
  StartWindowMode();
  CViewPort vpFirst(64, 64, Window());
  CViewPort vpSecond(64, 64, Window());
  // Earlier tests have raised the counter, and only contexts made from here on matter.
  _ctContextsMade = 0;
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vpFirst));
  EXPECT_EQ(_pGfx->gl_pvpActive, &vpFirst);
  EXPECT_TRUE(_pGfx->gl_ulFlags & GLF_CONTEXTREADY);
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_INITONNEXTVIEWPORT);
  // The first call cleared GLF_INITONNEXTVIEWPORT, so this one only changes the current view port
  // and the context count stays at 1.
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vpSecond));
  EXPECT_EQ(_pGfx->gl_pvpActive, &vpSecond);
  EXPECT_EQ(_ctContextsMade, 1);

  // the device through the table
  const char *strRenderer = (const char *)pglGetString(GL_RENDERER);
  const char *strVersion = (const char *)pglGetString(GL_VERSION);
  ASSERT_TRUE(strRenderer != nullptr && strVersion != nullptr);
  EXPECT_NE(std::string(strRenderer).find("llvmpipe"), std::string::npos) << strRenderer;
  int iMajor = 0, iMinor = 0;
  // Only the leading "major.minor" is read; whatever text the driver puts after it is ignored.
  ASSERT_EQ(sscanf(strVersion, "%d.%d", &iMajor, &iMinor), 2) << strVersion;
  // Major times 100 plus minor lets one comparison do: 1.1 gives 101, the least accepted, and 4.5
  // gives 405.
  EXPECT_GE(iMajor * 100 + iMinor, 101);
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  int iDepth = -1;
  // Goes through the replacement above with the failure switched off, so it returns SDL's real
  // depth.
  ASSERT_EQ(SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &iDepth), 0);
  EXPECT_EQ(_pGfx->gl_iCurrentDepth, iDepth);

  // after a new mode the first view port made current makes the context; one opened before
  // the mode reopens its canvas, one opened since keeps it as it is
  StartWindowMode();
  // vpFirst still carries the stamp of the old mode. Closing its canvas by hand makes it visible
  // later whether the canvas was reopened.
  vpFirst.CloseCanvas(FALSE);
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vpSecond));
  EXPECT_EQ(_ctContextsMade, 2);
  vpSecond.CloseCanvas(FALSE);
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vpSecond));
  // vpSecond was already made current under this mode, so its stamp matches and its closed canvas
  // stays closed.
  EXPECT_EQ(vpSecond.vp_hWndCanvas, nullptr);
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vpFirst));
  // Here the stamp is out of date, so the canvas is opened again on the host's window and the new
  // stamp is taken over, all without a third context.
  EXPECT_EQ(vpFirst.vp_hWndCanvas, Window());
  EXPECT_EQ(vpFirst.vp_iModeStamp, _pGfx->gl_iModeStamp);
  EXPECT_EQ(_ctContextsMade, 2);

  // a view port that goes leaves the library without a current one
  CViewPort *pvp = new CViewPort(64, 64, Window());
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(pvp));
  delete pvp;
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);
}

TEST_F(SDLOpenGLTest, AContextWhoseDepthCannotBeToldHas16Bits)
{
  gap_iDepthBits = 24;   // the context has at least that many, so 16 can only come from the failure
  StartWindowMode();
  CViewPort vp(64, 64, Window());
  // Raised only around the one call, after the window exists, and lowered before the ASSERT: a
  // return from there with the flag still set would spoil the depth query of later tests.
  _bFailDepthQuery = true;
  const BOOL bMade = _pGfx->SetCurrentViewport_OGL(&vp);
  _bFailDepthQuery = false;
  ASSERT_TRUE(bMade);
  EXPECT_EQ(_pGfx->gl_iCurrentDepth, 16);
}

TEST_F(SDLOpenGLTest, TheTableBindsEveryNameInItsOrder)
{
  // Both sizes are asserted because the loop below uses one index for both arrays; a shorter one
  // would be read past its end.
  ASSERT_EQ(ARRAYCOUNT(_ateTable), (size_t)OGL_TABLE_FUNCTIONS);
  ASSERT_EQ(ARRAYCOUNT(_astrBindingOrder), (size_t)OGL_TABLE_FUNCTIONS);
  // each name is a pointer of one block, in the binding order
  for (size_t i = 0; i < ARRAYCOUNT(_ateTable); i++) {
    EXPECT_STREQ(_ateTable[i].strName, _astrBindingOrder[i]) << i;
    // Entry i must lie exactly i pointers after the start of _oglFunctions, which lets the block
    // be treated as one array. A gap or a swapped member shows up here under its name.
    EXPECT_EQ(_ateTable[i].ppvFunction, reinterpret_cast<void **>(&_oglFunctions) + i) << _ateTable[i].strName;
  }
  StartWindowMode();
  CViewPort vp(64, 64, Window());
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vp));
  // the context's initialisation looks up its extensions' entry points after the table
  ASSERT_GE(_astrLookedUp.size(), (size_t)OGL_TABLE_FUNCTIONS);
  // The size check above guarantees that this only shortens the list; on a shorter one, resize
  // would add empty names.
  _astrLookedUp.resize(OGL_TABLE_FUNCTIONS);
  EXPECT_EQ(_astrLookedUp, std::vector<std::string>(_astrBindingOrder, _astrBindingOrder + OGL_TABLE_FUNCTIONS));
  for (const TableEntry &te : _ateTable) {
    // Asks SDL directly and not through LookUp, as an independent source for the expected address.
    EXPECT_EQ(*te.ppvFunction, SDL_GL_GetProcAddress(te.strName)) << te.strName;
  }
  // the driver's end clears the table but not what the context's initialisation binds
  pglLockArraysEXT = reinterpret_cast<decltype(pglLockArraysEXT)>(SDL_GL_GetProcAddress("glLockArraysEXT"));
  _pGfx->StopDisplayMode();
  EXPECT_EQ(BoundCount(), 0);
  EXPECT_NE(pglLockArraysEXT, nullptr);
  // The pointer is a global that the stop leaves alone, so the test clears it for those that
  // follow.
  pglLockArraysEXT = NULL;
}

TEST_F(SDLOpenGLTest, AMissingEntryPointStaysNullAndTheRestBinds)
{
  // Set before a context exists, since the names are looked up when the first view port is made
  // current.
  _setDropped = {"glPolygonStipple"};
  StartWindowMode();
  CViewPort vp(64, 64, Window());
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vp));
  EXPECT_EQ(pglPolygonStipple, nullptr);
  // Exactly one less than the full table: binding went on past the missing name, which stands at
  // index 15, and this call still succeeded.
  EXPECT_EQ(BoundCount(), OGL_TABLE_FUNCTIONS - 1);
}

TEST_F(SDLOpenGLTest, WithoutGetErrorTheContextFailsUntilTheNextStart)
{
  _setDropped = {"glGetError"};
  StartWindowMode();
  CViewPort vp(64, 64, Window());
  EXPECT_FALSE(_pGfx->SetCurrentViewport_OGL(&vp));
  EXPECT_NE(gfxtest::Printed().find("Required function glGetError not found.\n"), std::string::npos)
    << gfxtest::Printed();
  // glGetError stands at index 38 of the table. Binding stops there, so entries 0 to 37, up to
  // glRenderMode, are bound, while glGetError and all after it are null.
  for (size_t i = 0; i < ARRAYCOUNT(_ateTable); i++) {
    EXPECT_EQ(*_ateTable[i].ppvFunction != nullptr, i < 38) << _ateTable[i].strName;
  }
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_CONTEXTREADY);
  // The failure came before the driver's own functions were in place or was undone: either way
  // gfxFinish holds its value from before the start.
  EXPECT_EQ(gfxFinish, m_pfnEmptyFinish);

  // later calls keep failing, with nothing bound
  EXPECT_FALSE(_pGfx->SetCurrentViewport_OGL(&vp));
  // The 38 pointers left by the first failure are gone after the second call.
  EXPECT_EQ(BoundCount(), 0);
  EXPECT_EQ(_pGfx->gl_pvpActive, nullptr);

  // the next start makes a context again
  _setDropped.clear();
  StartWindowMode();
  ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(&vp));
  EXPECT_EQ(BoundCount(), OGL_TABLE_FUNCTIONS);
  // Calls through the very pointer that was missing, to show that it is bound and works.
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
