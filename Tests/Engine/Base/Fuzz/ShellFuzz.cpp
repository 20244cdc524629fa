// Shell text from outside: one shell runs every input, as a console would run what a player
// types, in an installation directory of its own so that what the text saves or includes
// stays there.

#include <Engine/Base/Shell.h>

#include "FuzzSandbox.h"

#include <cstdint>
#include <string>

// MakeFatalError ends the process on purpose: here it does nothing.
static void NoFatalError(INDEX) {}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  _pShell = new CShell;
  _pShell->Initialize();
  _pShell->GetSymbol("MakeFatalError", TRUE)->ss_pvValue = (void *)&NoFatalError;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  std::string strText((const char *)pData, ctSize);
  _pShell->Execute(CTString(strText.c_str()));
  return 0;
}
