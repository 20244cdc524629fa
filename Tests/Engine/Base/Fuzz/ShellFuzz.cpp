// Shell text from outside: one shell runs every input, as a console would run what a player
// types, in an installation directory of its own so that what the text saves or includes
// stays there.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string _strDir;

void RemoveDir(void)
{
  std::string strCommand = "rm -rf '" + _strDir + "'";
  if (system(strCommand.c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", _strDir.c_str());
  }
}

// MakeFatalError ends the process on purpose: here it does nothing.
void NoFatalError(INDEX) {}

void StartOnce(void)
{
  static bool bStarted = false;
  if (bStarted) {
    return;
  }
  bStarted = true;
  char strTemplate[] = "/tmp/ze_fuzz_shell_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    abort();
  }
  _strDir = strTemplate;
  atexit(RemoveDir);
  _fnmApplicationPath = CTString((_strDir + "/").c_str());
  CTStream::EnableStreamHandling();
  _pShell = new CShell;
  _pShell->Initialize();
  _pShell->GetSymbol("MakeFatalError", TRUE)->ss_pvValue = (void *)&NoFatalError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  StartOnce();
  std::string strText((const char *)pData, ctSize);
  _pShell->Execute(CTString(strText.c_str()));
  return 0;
}
