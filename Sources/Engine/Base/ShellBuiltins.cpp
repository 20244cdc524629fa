// The least of the shell's built-in vocabulary: the two constants and the help statement.
// The full set of built-in symbols, the help file and persistent symbols replace this.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>

static INDEX _bTRUE = 1;
static INDEX _bFALSE = 0;

void CShell::Initialize(void)
{
  CTSingleLock slShell(&sh_csShell, TRUE);
  DeclareSymbol("const INDEX TRUE;", &_bTRUE);
  DeclareSymbol("const INDEX FALSE;", &_bFALSE);
}

void PrintShellSymbolHelp(const CTString &strSymbol)
{
  CPrintF(TRANS("No help found for '%s'.\n"), strSymbol.str_String);
}
