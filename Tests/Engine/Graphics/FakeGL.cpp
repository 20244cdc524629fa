// The recording fake of OpenGL's entry points (FakeGL.h): one instantiation of the recorder for
// every entry point of the engine's function table, and the calls whose data matters.

#include "FakeGL.h"

namespace gltest {

namespace {

enum FakeIndex {
#define OGL_FUNCTION(result, name, parameters) FI_##name,
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};

// Expanded from the same list as FakeIndex and therefore in the same order, which lets an index
// find its name. Both must keep treating extension functions alike.
const char *const _astrNames[] = {
#define OGL_FUNCTION(result, name, parameters) #name,
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};

// Every entry point by default: logs and answers zero.
template<int iFunction, class Function>
struct Recorder;
// Splits a function type into its result and arguments. The index is a parameter too, so that two
// entry points with the same signature still become separate functions with their own names.
template<int iFunction, class Result, class... Args>
struct Recorder<iFunction, Result(Args...)> {
  static Result APIENTRY Call(Args... args)
  {
    Record(_astrNames[iFunction], {Arg(args)...});
    // A void function has no value to give; for the others Result() is zero or a null pointer.
    if constexpr (!std::is_void_v<Result>) {
      return Result();
    }
  }
};

// The queries and the calls whose data matters.
const GLubyte *APIENTRY FakeGetString(GLenum eName)
{
  Record("glGetString", {Arg(eName)});
  auto it = _fgl.mapStrings.find(eName);
  // The pointer leads into the string held by the map, so it is good only until the test changes
  // that entry.
  return it == _fgl.mapStrings.end() ? NULL : (const GLubyte *)it->second.c_str();
}
template<class Value>
void APIENTRY FakeGetValue(GLenum eName, Value *pValue)
{
  // One template serves both queries, and the type of the output tells which name to log.
  Record(std::is_integral_v<Value> ? "glGetIntegerv" : "glGetFloatv", {Arg(eName)});
  auto it = _fgl.mapValues.find(eName);
  // A single value is written, even for a name whose real query fills several.
  if (it != _fgl.mapValues.end()) {
    *pValue = (Value)it->second;
  }
}
GLenum APIENTRY FakeGetError(void)
{
  Record("glGetError", {});
  // Copied before the reset, so a loop that reads errors until none is left comes to an end.
  const GLenum eError = _fgl.eError;
  _fgl.eError = GL_NO_ERROR;
  return eError;
}
void APIENTRY FakeGenTextures(GLsizei ct, GLuint *pulNames)
{
  Record("glGenTextures", {Arg(ct)});
  for (GLsizei i = 0; i < ct; i++) {
    // Names count up from 1 and are not reused after a deletion: a first request for 3 gives 1, 2,
    // 3.
    pulNames[i] = _fgl.ulNextName++;
  }
}
void APIENTRY FakeGetTexLevelParameteriv(GLenum eTarget, GLint iLevel, GLenum eName, GLint *piValue)
{
  // The level is logged but does not affect the answer.
  Record("glGetTexLevelParameteriv", {Arg(eTarget), Arg(iLevel), Arg(eName)});
  *piValue = _fgl.mapTexLevel.count(eName) ? _fgl.mapTexLevel[eName] : 0;
}
// Attaches the texels to the newest call, so Record must have run for the same upload just before.
void RecordTexels(GLsizei pixWidth, GLsizei pixHeight, const GLvoid *pvTexels)
{
  // Texels are taken as 32 bits each whatever format was passed, so the caller's buffer must hold
  // width x height of them: 512 values for 32 x 16.
  const uint32_t *pul = (const uint32_t *)pvTexels;
  _fgl.calls.back().aulTexels.assign(pul, pul + pixWidth * pixHeight);
}

// The plane's four values after the plane's name, so a test sees them after the caller's array is gone.
void APIENTRY FakeClipPlane(GLenum ePlane, const GLdouble *pdEquation)
{
  Record("glClipPlane", {Arg(ePlane), pdEquation[0], pdEquation[1], pdEquation[2], pdEquation[3]});
}
// Colours and matrices given by pointer are recorded by value as well.
void APIENTRY FakeColor4ubv(const GLubyte *pub)
{
  Record("glColor4ubv", {Arg(pub[0]), Arg(pub[1]), Arg(pub[2]), Arg(pub[3])});
}
void APIENTRY FakeLoadMatrixf(const GLfloat *pf)
{
  Record("glLoadMatrixf", std::vector<double>(pf, pf + 16));
}
void APIENTRY FakeReadPixels(GLint x, GLint y, GLsizei pixWidth, GLsizei pixHeight, GLenum eFormat,
                                    GLenum eType, GLvoid *pvPixels)
{
  Record("glReadPixels", {Arg(x), Arg(y), Arg(pixWidth), Arg(pixHeight), Arg(eFormat), Arg(eType)});
  // Only these two combinations fill the output; with any other the call is logged and the buffer
  // left as it was.
  const bool bDepth = eFormat == GL_DEPTH_COMPONENT && eType == GL_FLOAT;
  const bool bRGB = eFormat == GL_RGB && eType == GL_UNSIGNED_BYTE;
  for (GLsizei j = 0; j < pixHeight; j++) {
    for (GLsizei i = 0; i < pixWidth; i++) {
      const GLint iFrame = x + i, jFrame = y + j;
      const bool bInside = iFrame >= 0 && iFrame < _fgl.pixFrameWidth && jFrame >= 0 && jFrame < _fgl.pixFrameHeight;
      // Outside the frame the index is a dummy 0 that is never read. Inside a frame 4 wide, pixel
      // (1, 2) is index 2 x 4 + 1 = 9, and its colour starts at byte 27.
      const size_t iSrc = bInside ? (size_t)jFrame * _fgl.pixFrameWidth + iFrame : 0;
      // Output rows are packed without padding, whatever pixel alignment the caller has set.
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

const std::map<std::string, void *> &EntryPoints(void)
{
  static std::map<std::string, void *> mapEntries;
  // Filled on the first call and kept, so later lookups only search.
  if (mapEntries.empty()) {
// Result and parameters written side by side form a function type, which picks the Recorder
// specialisation.
#define OGL_FUNCTION(result, name, parameters) \
  mapEntries[#name] = (void *)&Recorder<FI_##name, result parameters>::Call;
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
    // These assignments must follow the expansion above, since they overwrite the default
    // recorders of the same names.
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

}  // namespace

void APIENTRY FakeTexImage2D(GLenum eTarget, GLint iLevel, GLint iFormat, GLsizei pixWidth, GLsizei pixHeight,
                             GLint iBorder, GLenum eFormat, GLenum eType, const GLvoid *pvTexels)
{
  // The texel pointer is left out of the arguments and its contents are copied instead. Width and
  // height are arguments 3 and 4 here, but 4 and 5 in glTexSubImage2D.
  Record("glTexImage2D", {Arg(eTarget), Arg(iLevel), Arg(iFormat), Arg(pixWidth), Arg(pixHeight), Arg(iBorder),
                          Arg(eFormat), Arg(eType)});
  RecordTexels(pixWidth, pixHeight, pvTexels);
}

void APIENTRY FakeTexSubImage2D(GLenum eTarget, GLint iLevel, GLint x, GLint y, GLsizei pixWidth,
                                GLsizei pixHeight, GLenum eFormat, GLenum eType, const GLvoid *pvTexels)
{
  Record("glTexSubImage2D", {Arg(eTarget), Arg(iLevel), Arg(x), Arg(y), Arg(pixWidth), Arg(pixHeight), Arg(eFormat),
                             Arg(eType)});
  RecordTexels(pixWidth, pixHeight, pvTexels);
}

void *FakeLookup(const char *strName)
{
  // Checked first, so a test can hide a function that the map does hold. Pointers bound earlier
  // keep their address, so names must be added before binding.
  if (_fgl.setMissing.count(strName)) {
    return NULL;
  }
  auto it = EntryPoints().find(strName);
  return it == EntryPoints().end() ? NULL : it->second;
}

void BindFakeTable(void)
{
  // Installed as well as used below, so that lookups made later by the context's initialisation
  // also end up here.
  _pSDL_GL_GetProcAddress = FakeLookup;
// The cast takes its type from the pointer variable itself. A name the lookup does not find leaves
// that pointer NULL.
#define OGL_FUNCTION(result, name, parameters) p##name = (std::remove_reference_t<decltype(p##name)>)FakeLookup(#name);
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
}

}  // namespace gltest
