#pragma once
// A null OpenGL for the graphics benchmarks: every entry point does nothing and answers zero,
// except what a context's initialisation asks (names, the largest side, 32-bit textures, the
// extensions); draw calls are counted, so that a benchmark can tell how many it made. Beside it
// the engine parts a graphics benchmark starts.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace nullgl {

template<class Function>
struct Null;
template<class Result, class... Args>
struct Null<Result(Args...)> {
  static Result APIENTRY Call(Args...)
  {
    if constexpr (!std::is_void_v<Result>) {
      return Result();
    }
  }
};

inline GLuint _ulNextName = 1;
inline int _ctDrawCalls = 0;   // glDrawElements and glDrawArrays since the start

inline void APIENTRY DrawElements(GLenum, GLsizei, GLenum, const GLvoid *)
{
  _ctDrawCalls++;
}
inline void APIENTRY DrawArrays(GLenum, GLint, GLsizei)
{
  _ctDrawCalls++;
}
inline void APIENTRY GenTextures(GLsizei ct, GLuint *pulNames)
{
  for (GLsizei i = 0; i < ct; i++) {
    pulNames[i] = _ulNextName++;
  }
}
inline void APIENTRY GetIntegerv(GLenum eName, GLint *piValue)
{
  *piValue = eName == GL_MAX_TEXTURE_SIZE ? 2048 : 0;
}
inline void APIENTRY GetTexLevelParameteriv(GLenum, GLint, GLenum eName, GLint *piValue)
{
  *piValue = eName == GL_TEXTURE_GREEN_SIZE ? 8 : 0;
}
inline const GLubyte *APIENTRY GetString(GLenum eName)
{
  return (const GLubyte *)(eName == GL_EXTENSIONS ? "GL_ARB_texture_compression GL_EXT_texture_compression_s3tc" : "null");
}

inline void *Lookup(const char *strName)
{
  if (strcmp(strName, "glGenTextures") == 0) return (void *)&GenTextures;
  if (strcmp(strName, "glDrawElements") == 0) return (void *)&DrawElements;
  if (strcmp(strName, "glDrawArrays") == 0) return (void *)&DrawArrays;
  if (strcmp(strName, "glGetIntegerv") == 0) return (void *)&GetIntegerv;
  if (strcmp(strName, "glGetTexLevelParameteriv") == 0) return (void *)&GetTexLevelParameteriv;
  if (strcmp(strName, "glGetString") == 0) return (void *)&GetString;
#define OGL_FUNCTION(result, name, parameters) \
  if (strcmp(strName, #name) == 0) return (void *)&Null<result parameters>::Call;
#define OGL_EXTENSION_FUNCTION OGL_FUNCTION
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
  return NULL;
}

// The table bound as a new context binds it, then the context's initialisation.
inline void StartContext(void)
{
  _pSDL_GL_GetProcAddress = Lookup;
#define OGL_FUNCTION(result, name, parameters) p##name = (std::remove_reference_t<decltype(p##name)>)Lookup(#name);
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  GFX_SetFunctionPointers(GAT_OGL);
  DetermineSupportedTextureFormats(GAT_OGL);
  _pGfx->InitContext_OGL();
}

// The timer, streams with the work directory as the installation, the shell, the texture stock
// and the graphics library with its settings.
inline void StartGraphicsEngine(const std::string &strDir)
{
  new CTimer(FALSE);
  CTStream::EnableStreamHandling();
  _fnmApplicationPath = CTString((strDir + "/").c_str());
  _pShell = new CShell;
  _pShell->Initialize();
  _pTextureStock = new CStock_CTextureData;
  _pGfx = new CGfxLibrary;
  _pGfx->Init();
}

}  // namespace nullgl
