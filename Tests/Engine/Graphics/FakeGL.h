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

enum FakeIndex {
#define OGL_FUNCTION(result, name, parameters) FI_##name,
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};

inline const char *const _astrNames[] = {
#define OGL_FUNCTION(result, name, parameters) #name,
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};

// Every entry point by default: logs and answers zero.
template<int iFunction, class Function>
struct Recorder;
template<int iFunction, class Result, class... Args>
struct Recorder<iFunction, Result(Args...)> {
  static Result APIENTRY Call(Args... args)
  {
    Record(_astrNames[iFunction], {Arg(args)...});
    if constexpr (!std::is_void_v<Result>) {
      return Result();
    }
  }
};

// The queries and the calls whose data matters.
inline const GLubyte *APIENTRY FakeGetString(GLenum eName)
{
  Record("glGetString", {Arg(eName)});
  auto it = _fgl.mapStrings.find(eName);
  return it == _fgl.mapStrings.end() ? NULL : (const GLubyte *)it->second.c_str();
}
template<class Value>
void APIENTRY FakeGetValue(GLenum eName, Value *pValue)
{
  Record(std::is_integral_v<Value> ? "glGetIntegerv" : "glGetFloatv", {Arg(eName)});
  auto it = _fgl.mapValues.find(eName);
  if (it != _fgl.mapValues.end()) {
    *pValue = (Value)it->second;
  }
}
inline GLenum APIENTRY FakeGetError(void)
{
  Record("glGetError", {});
  const GLenum eError = _fgl.eError;
  _fgl.eError = GL_NO_ERROR;
  return eError;
}
inline void APIENTRY FakeGenTextures(GLsizei ct, GLuint *pulNames)
{
  Record("glGenTextures", {Arg(ct)});
  for (GLsizei i = 0; i < ct; i++) {
    pulNames[i] = _fgl.ulNextName++;
  }
}
inline void APIENTRY FakeGetTexLevelParameteriv(GLenum eTarget, GLint iLevel, GLenum eName, GLint *piValue)
{
  Record("glGetTexLevelParameteriv", {Arg(eTarget), Arg(iLevel), Arg(eName)});
  *piValue = _fgl.mapTexLevel.count(eName) ? _fgl.mapTexLevel[eName] : 0;
}
inline void RecordTexels(GLsizei pixWidth, GLsizei pixHeight, const GLvoid *pvTexels)
{
  const uint32_t *pul = (const uint32_t *)pvTexels;
  _fgl.calls.back().aulTexels.assign(pul, pul + pixWidth * pixHeight);
}
inline void APIENTRY FakeTexImage2D(GLenum eTarget, GLint iLevel, GLint iFormat, GLsizei pixWidth, GLsizei pixHeight,
                                    GLint iBorder, GLenum eFormat, GLenum eType, const GLvoid *pvTexels)
{
  Record("glTexImage2D", {Arg(eTarget), Arg(iLevel), Arg(iFormat), Arg(pixWidth), Arg(pixHeight), Arg(iBorder),
                          Arg(eFormat), Arg(eType)});
  RecordTexels(pixWidth, pixHeight, pvTexels);
}
inline void APIENTRY FakeTexSubImage2D(GLenum eTarget, GLint iLevel, GLint x, GLint y, GLsizei pixWidth,
                                       GLsizei pixHeight, GLenum eFormat, GLenum eType, const GLvoid *pvTexels)
{
  Record("glTexSubImage2D", {Arg(eTarget), Arg(iLevel), Arg(x), Arg(y), Arg(pixWidth), Arg(pixHeight), Arg(eFormat),
                             Arg(eType)});
  RecordTexels(pixWidth, pixHeight, pvTexels);
}

// The plane's four values after the plane's name, so a test sees them after the caller's array is gone.
inline void APIENTRY FakeClipPlane(GLenum ePlane, const GLdouble *pdEquation)
{
  Record("glClipPlane", {Arg(ePlane), pdEquation[0], pdEquation[1], pdEquation[2], pdEquation[3]});
}
// Colours and matrices given by pointer are recorded by value as well.
inline void APIENTRY FakeColor4ubv(const GLubyte *pub)
{
  Record("glColor4ubv", {Arg(pub[0]), Arg(pub[1]), Arg(pub[2]), Arg(pub[3])});
}
inline void APIENTRY FakeLoadMatrixf(const GLfloat *pf)
{
  Record("glLoadMatrixf", std::vector<double>(pf, pf + 16));
}
inline void APIENTRY FakeReadPixels(GLint x, GLint y, GLsizei pixWidth, GLsizei pixHeight, GLenum eFormat,
                                    GLenum eType, GLvoid *pvPixels)
{
  Record("glReadPixels", {Arg(x), Arg(y), Arg(pixWidth), Arg(pixHeight), Arg(eFormat), Arg(eType)});
  const bool bDepth = eFormat == GL_DEPTH_COMPONENT && eType == GL_FLOAT;
  const bool bRGB = eFormat == GL_RGB && eType == GL_UNSIGNED_BYTE;
  for (GLsizei j = 0; j < pixHeight; j++) {
    for (GLsizei i = 0; i < pixWidth; i++) {
      const GLint iFrame = x + i, jFrame = y + j;
      const bool bInside = iFrame >= 0 && iFrame < _fgl.pixFrameWidth && jFrame >= 0 && jFrame < _fgl.pixFrameHeight;
      const size_t iSrc = bInside ? (size_t)jFrame * _fgl.pixFrameWidth + iFrame : 0;
      const size_t iDst = (size_t)j * pixWidth + i;
      if (bDepth) {
        ((float *)pvPixels)[iDst] = bInside ? _fgl.afFrameDepth[iSrc] : 0.0f;
      } else if (bRGB) {
        for (int iChannel = 0; iChannel < 3; iChannel++) {
          ((uint8_t *)pvPixels)[iDst * 3 + iChannel] = bInside ? _fgl.aubFrameRGB[iSrc * 3 + iChannel] : 0;
        }
      }
    }
  }
}

inline const std::map<std::string, void *> &EntryPoints(void)
{
  static std::map<std::string, void *> mapEntries;
  if (mapEntries.empty()) {
#define OGL_FUNCTION(result, name, parameters) \
  mapEntries[#name] = (void *)&Recorder<FI_##name, result parameters>::Call;
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
    mapEntries["glGetString"] = (void *)&FakeGetString;
    mapEntries["glGetIntegerv"] = (void *)&FakeGetValue<GLint>;
    mapEntries["glGetFloatv"] = (void *)&FakeGetValue<GLfloat>;
    mapEntries["glGetError"] = (void *)&FakeGetError;
    mapEntries["glGenTextures"] = (void *)&FakeGenTextures;
    mapEntries["glGetTexLevelParameteriv"] = (void *)&FakeGetTexLevelParameteriv;
    mapEntries["glTexImage2D"] = (void *)&FakeTexImage2D;
    mapEntries["glTexSubImage2D"] = (void *)&FakeTexSubImage2D;
    mapEntries["glClipPlane"] = (void *)&FakeClipPlane;
    mapEntries["glColor4ubv"] = (void *)&FakeColor4ubv;
    mapEntries["glReadPixels"] = (void *)&FakeReadPixels;
    mapEntries["glLoadMatrixf"] = (void *)&FakeLoadMatrixf;
  }
  return mapEntries;
}

inline void *FakeLookup(const char *strName)
{
  if (_fgl.setMissing.count(strName)) {
    return NULL;
  }
  auto it = EntryPoints().find(strName);
  return it == EntryPoints().end() ? NULL : it->second;
}

// Binds the table to the fake the way a new context binds it to the driver; the extension
// entry points are left to the context's initialisation.
inline void BindFakeTable(void)
{
  _pSDL_GL_GetProcAddress = FakeLookup;
#define OGL_FUNCTION(result, name, parameters) p##name = (decltype(p##name))FakeLookup(#name);
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
}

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
