#pragma once
// The OpenGL function table: one pointer per entry point, named "p" plus the OpenGL name and
// bound by name through SDL once a context exists. The engine never links an OpenGL library;
// only glGetError must be there. The SDL half of the OpenGL driver (library, pixel format,
// context) is in the graphics library's members of the same source.

#include <Engine/Base/Types.h>

#include <SDL_opengl.h>

// The pointers binding sets lie in one block in binding order, so that clearing the table is
// clearing the block; each is reached by its own name.
struct OGLFunctionBlock {
#define OGL_FUNCTION(result, name, parameters) result (APIENTRY *p##name) parameters;
#define OGL_EXTENSION_FUNCTION(result, name, parameters)
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION
};
ENGINE_API extern OGLFunctionBlock _oglFunctions;

#define OGL_FUNCTION(result, name, parameters) ENGINE_API extern result (APIENTRY *&p##name) parameters;
#define OGL_EXTENSION_FUNCTION(result, name, parameters) ENGINE_API extern result (APIENTRY *p##name) parameters;
#include <Engine/Graphics/SDL/OpenGLFunctions.h>
#undef OGL_FUNCTION
#undef OGL_EXTENSION_FUNCTION

#define OGL_TABLE_FUNCTIONS 439   // pointers that binding sets and clearing nulls
static_assert(sizeof(OGLFunctionBlock) == OGL_TABLE_FUNCTIONS * sizeof(void (*)(void)), "one pointer an entry point");

ENGINE_API void OGL_ClearFunctionPointers(void);   // nulls the table, not the extension pointers
ENGINE_API void OGL_CheckError(void);              // checks nothing: errors are not looked for
ENGINE_API INDEX DetermineDesktopWidth(void);      // width of display 0's desktop mode, for the host

// How entry points are found: SDL_GL_GetProcAddress unless a test stands in for the library.
ENGINE_API extern void *(*_pSDL_GL_GetProcAddress)(const char *strFunction);
