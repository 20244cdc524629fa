#pragma once
// A recording fake of OpenGL: every entry point of the engine's function table logs its name
// and arguments, and the queries answer from tables the test fills. It is reached the way the
// real library is, through the injectable lookup, so a test can make a context's
// initialisation run without a window and count what the drawing code asks of the device.
// It needs no test framework: fuzz targets drive the drawing code through it too.

#include <Engine/Engine.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureSettings.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace gltest {

// One call: the entry point, its arguments as numbers (pointers as addresses), and for
// texture uploads a copy of the texels.
struct GLCall {
  std::string strName;
  std::vector<double> adArgs;
  std::vector<uint32_t> aulTexels;
};

struct FakeGL {
  std::vector<GLCall> calls;
  std::map<GLenum, std::string> mapStrings;     // glGetString; a missing name answers NULL
  std::map<GLenum, double> mapValues;           // glGetIntegerv and glGetFloatv; missing ones leave the output
  std::map<GLenum, GLint> mapTexLevel;          // glGetTexLevelParameteriv
  GLenum eError = GL_NO_ERROR;                  // answered once by glGetError, then cleared
  std::set<std::string> setMissing;             // names the lookup does not find
  GLuint ulNextName = 1;
  // What glReadPixels reads: a framebuffer of the given width, rows bottom-up like the
  // device's, as R, G, B bytes and as depths; reads outside it give zeros.
  GLint pixFrameWidth = 0, pixFrameHeight = 0;
  std::vector<uint8_t> aubFrameRGB;
  std::vector<float> afFrameDepth;

  // Calls of one entry point whose arguments begin with the given ones.
  int Count(const std::string &strName, const std::vector<double> &adPrefix = {}) const
  {
    int ct = 0;
    for (const GLCall &call : calls) {
      ct += call.strName == strName && call.adArgs.size() >= adPrefix.size() &&
            std::equal(adPrefix.begin(), adPrefix.end(), call.adArgs.begin());
    }
    return ct;
  }
  std::vector<const GLCall *> Calls(const std::string &strName) const
  {
    std::vector<const GLCall *> apCalls;
    for (const GLCall &call : calls) {
      if (call.strName == strName) {
        apCalls.push_back(&call);
      }
    }
    return apCalls;
  }
};

inline FakeGL _fgl;

template<class Type>
double Arg(Type t)
{
  if constexpr (std::is_pointer_v<Type>) {
    return (double)(uintptr_t)t;
  } else {
    return (double)t;
  }
}

inline void Record(const char *strName, std::vector<double> adArgs)
{
  _fgl.calls.push_back(GLCall{strName, std::move(adArgs), {}});
}

// The entry points by name: every one records its call, the queries answer from _fgl. They
// are compiled once, in FakeGL.cpp, not in every file that includes this header.
void APIENTRY FakeTexImage2D(GLenum eTarget, GLint iLevel, GLint iFormat, GLsizei pixWidth, GLsizei pixHeight,
                             GLint iBorder, GLenum eFormat, GLenum eType, const GLvoid *pvTexels);
void APIENTRY FakeTexSubImage2D(GLenum eTarget, GLint iLevel, GLint x, GLint y, GLsizei pixWidth, GLsizei pixHeight,
                                GLenum eFormat, GLenum eType, const GLvoid *pvTexels);
void *FakeLookup(const char *strName);   // NULL for a name in setMissing or none of the table

// Binds the table to the fake the way a new context binds it to the driver; the extension
// entry points are left to the context's initialisation.
void BindFakeTable(void);

// The usual answers of a device: a driver's strings, the given extensions and limits.
inline void AnswerLikeADevice(const std::string &strExtensions)
{
  _fgl.mapStrings = {{GL_VENDOR, "Fake"}, {GL_RENDERER, "Recorder"}, {GL_VERSION, "1.1"},
                     {GL_EXTENSIONS, strExtensions}};
  _fgl.mapValues[GL_MAX_TEXTURE_SIZE] = 2048;
  _fgl.mapTexLevel[GL_TEXTURE_GREEN_SIZE] = 8;
}

// Every extension the engine tests for, in its order of testing.
inline const char *const _strAllExtensions =
  "GL_ARB_texture_compression GL_EXT_texture_compression_s3tc GL_3DFX_texture_compression_FXT1 GL_S3_s3tc "
  "GL_EXT_texture_lod_bias GL_EXT_texture_filter_anisotropic GL_EXT_compiled_vertex_array GL_ATI_pn_triangles "
  "GL_EXT_texture_edge_clamp GL_EXT_clip_volume_hint";

// A new graphics library in an OpenGL mode on the fake device, its context initialised: for
// programs without a test fixture, such as fuzz targets and benchmarks.
inline void StartFakeDevice(void)
{
  _pGfx = new CGfxLibrary;
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  GFX_SetFunctionPointers(GAT_OGL);
  DetermineSupportedTextureFormats(GAT_OGL);
  BindFakeTable();
  AnswerLikeADevice(_strAllExtensions);
  _pGfx->InitContext_OGL();
}

} // namespace gltest
