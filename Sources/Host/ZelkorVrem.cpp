// The host program: starts the engine's console with its log, reports and exits.

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Engine.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>

static void Usage(FILE *f)
{
  fprintf(f, "Usage: ZelkorVrem [--dedicated] [--help]\n");
}

// The log lies in the application directory, the parent of the executable's directory.
static CTString LogFileName(void)
{
  CTString strDir;
  char *strBase = SDL_GetBasePath();
  if (strBase != NULL) {
    strDir = strBase;
    SDL_free(strBase);
    strDir += "../";
  }
  return strDir + "ZelkorVrem.log";
}

int main(int argc, char *argv[])
{
  for (int iArg = 1; iArg < argc; iArg++) {
    if (strcmp(argv[iArg], "--dedicated") == 0) {
      _bDedicatedServer = TRUE;
    } else if (strcmp(argv[iArg], "--help") == 0) {
      Usage(stdout);
      return 0;
    } else {
      fprintf(stderr, "ZelkorVrem: unknown option '%s'\n", argv[iArg]);
      Usage(stderr);
      return 2;
    }
  }

  CTString strLog = LogFileName();
  _pConsole = new CConsole;
  _pConsole->Initialize(strLog, 90, 512);
  CPrintF("ZelkorVrem: console started, log in '%s'\n", strLog.str_String);
  CPrintF("%s\n", _bDedicatedServer ? "Dedicated server mode." : "Client mode.");
  CPrintF("Nothing else to run yet: shutting down.\n");

  delete _pConsole;
  _pConsole = NULL;
  return 0;
}
