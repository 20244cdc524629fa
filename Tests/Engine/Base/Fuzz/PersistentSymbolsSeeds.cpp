// Seeds of the persistent-settings target: files written by the engine's own
// StorePersistentSymbols, and one with a damaged line.
//   PersistentSymbolsSeeds <dir>

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdio>
#include <string>

// Binds four persistent settings to the variables below and has the shell store them twice, once
// with their initial values and once after the string is emptied and two further symbols are
// assigned. A third file is written by hand, without the shell. The application directory and
// stream handling are set before the console and shell are made, and the settings are declared
// before the first store, which could not include them otherwise.
static INDEX _iSetting = 7;
static FLOAT _fSetting = 0.25f;
static CTString _strSetting = "with \"quotes\" and \\ backslash";
static INDEX _aiSettings[4] = {1, -2, 3, 2147483647};

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: PersistentSymbolsSeeds <dir>\n");
    return 2;
  }
  const std::string strDir = std::string(argv[1]) + "/";
  _fnmApplicationPath = CTString(strDir.c_str());
  CTStream::EnableStreamHandling();
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  _pShell->DeclareSymbol("persistent user INDEX fz_iSetting;", &_iSetting);
  _pShell->DeclareSymbol("persistent FLOAT fz_fSetting;", &_fSetting);
  _pShell->DeclareSymbol("persistent user CTString fz_strSetting;", &_strSetting);
  _pShell->DeclareSymbol("persistent user INDEX fz_aiSettings[4];", &_aiSettings);
  _pShell->StorePersistentSymbols(CTString("Saved.ini"));
  _strSetting = "";
  _pShell->Execute("tmp_i = 12; tmp_fAdd = 3.5;");
  _pShell->StorePersistentSymbols(CTString("Changed.ini"));
  FILE *f = fopen((strDir + "Damaged.ini").c_str(), "wb");
  if (f == NULL) return 1;
  // The first line is whole, the second has a stray x after its value, and the third assigns an
  // array element that this file does not declare.
  fputs("// automatically saved persistent symbols:\r\npersistent extern user INDEX fz_iSetting=(INDEX)3;\r\n"
        "persistent extern user FLOAT fz_fSetting=(FLOAT)0.5 x;\r\nfz_aiSettings[2]=(INDEX)9;\r\n", f);
  fclose(f);
  return 0;
}
