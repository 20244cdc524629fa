// libFuzzer target: the input is the user's persistent-settings file, restored line by line
// into a shell with settings of every kind. A damaged or hostile file may cost settings, never
// the process. MakeFatalError is bound to a function that returns: ending the engine on
// purpose is no finding.

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string _strDir;
static INDEX _iSetting;
static FLOAT _fSetting;
static CTString _strSetting;
static INDEX _aiSettings[4];

static void NoFatalError(INDEX) {}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  char strTemplate[] = "/tmp/ze_persist_fuzz_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) abort();
  _strDir = std::string(strTemplate) + "/";
  _fnmApplicationPath = CTString(_strDir.c_str());
  CTStream::EnableStreamHandling();
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  _pShell->DeclareSymbol("user void MakeFatalError(INDEX);", (void *)&NoFatalError);
  _pShell->DeclareSymbol("persistent user INDEX fz_iSetting;", &_iSetting);
  _pShell->DeclareSymbol("persistent FLOAT fz_fSetting;", &_fSetting);
  _pShell->DeclareSymbol("persistent user CTString fz_strSetting;", &_strSetting);
  _pShell->DeclareSymbol("persistent user INDEX fz_aiSettings[4];", &_aiSettings);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubData, size_t ctSize)
{
  FILE *f = fopen((_strDir + "Settings.ini").c_str(), "wb");
  if (f == NULL) return 0;
  fwrite(pubData, 1, ctSize, f);
  fclose(f);
  _pShell->RestorePersistentSymbols(CTString("Settings.ini"));
  return 0;
}
