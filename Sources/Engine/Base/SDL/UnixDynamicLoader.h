#pragma once
// The dynamic loader over dlopen, dlsym, dlclose and dlerror, and the link maps of dlinfo and
// dladdr1 that tell which object a symbol lies in.

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/CTString.h>

class CUnixDynamicLoader : public CDynamicLoader {
public:
  void *udl_hLibrary;        // what dlopen returned; NULL when the library could not be opened
  CTString *udl_pstrError;   // the last error text, owned; NULL when the last operation raised none

  CUnixDynamicLoader(const char *strLibName);          // converts the name and opens the library
  ~CUnixDynamicLoader(void) override;                  // frees the error, closes an open library
  void *FindSymbol(const char *strSymbol) override;    // NULL when nothing is open
  BOOL IsDefinedHere(void *pvSymbol) override;         // its object is this library's
  const char *GetError(void) override;                 // udl_pstrError's text, or NULL

  void DoOpen(const char *strPath);                    // one dlopen attempt, lazy and global
  void SetError(void);                                 // from dlerror; printed when there is one
};
