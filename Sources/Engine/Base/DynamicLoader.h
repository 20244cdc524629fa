#pragma once
// Every shared library the engine opens at run time (entity libraries, sound decoders, shader
// libraries, the force-feedback wrapper) goes through one loader object per library: made by
// GetInstance, which opens the library at once; deleting the object closes it. Nothing is
// thrown: callers test GetError right after GetInstance, and FindSymbol's result.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

class ENGINE_API CDynamicLoader {
public:
  static CDynamicLoader *GetInstance(const char *strLibName);           // opens; never NULL, caller deletes
  static CTFileName ConvertLibNameToPlatform(const char *strLibName);   // dir + "lib" + base + ".so"
  static const char *ExpandGameLibrary(const CTFileName &fnmLibrary, ULONG ulExpandType,
                                       CTFileName &fnmExpanded);       // path of a game's library file, or why it is refused

  virtual ~CDynamicLoader(void) {}                                      // closes the library
  virtual void *FindSymbol(const char *strSymbol) = 0;                  // the symbol, or NULL
  virtual const char *GetError(void) = 0;                               // last error text, or NULL
  virtual BOOL IsDefinedHere(void *pvSymbol) = 0;                       // the library itself holds it, not a dependency
};
