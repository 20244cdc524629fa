// The host program: starts the engine headless, runs shell text and scripts, pumps the timer
// for a while, keeps the persistent settings between runs and shuts the engine down.

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/SDLEvents.h>
#include <Engine/Engine.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Network/Network.h>
#include <Engine/World/World.h>

#include "LevelBuilder.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The persistent settings of the user, in the user directory.
static const char *const _strPersistentSymbols = "Scripts/PersistentSymbols.ini";

static void Usage(FILE *f)
{
  fprintf(f, "Usage: ZelkorVrem --dedicated [--game-id ID] [--log NAME] [--portable] [--exec TEXT]...\n"
             "                  [--script FILE]... [--seconds S] [--no-persist] [--help]\n"
             "       ZelkorVrem --dedicated --game-id ID [--portable] --mkworld SOURCE.zlv WORLD.wld\n"
             "  --script FILE  a script file, named relative to the installation\n"
             "  --log NAME     the log's base name, a plain name in the user directory\n"
             "  --game-id ID   the game's name, a plain name for its user directory\n");
}

// The log's name and the game id are joined to the user directory: each must stay one plain
// name inside it.
static BOOL IsPlainName(const char *strName)
{
  return strpbrk(strName, "/\\") == NULL && strstr(strName, "..") == NULL;
}

struct ShellStep {
  BOOL bScript;          // an included script file, else shell text
  const char *strText;
};

static CTFileName EngineName(const char *strName)
{
  return CTString(CTFileName::convertFromWin32(strName));
}

// A shell string literal naming the file. Backslashes become separators first: the shell would
// read them as escapes.
static CTString QuotedFileName(const char *strFile)
{
  CTString strQuoted = "\"";
  for (const char *pch = strFile; *pch != 0; pch++) {
    char achChar[3] = {*pch, 0, 0};
    if (*pch == '\\') {
      achChar[0] = '/';
    } else if (*pch == '"') {
      achChar[0] = '\\';
      achChar[1] = '"';
    }
    strQuoted += achChar;
  }
  return strQuoted + "\"";
}

// The bytes of a world as its file holds them.
static std::string WorldBytes(CWorld &wo)
{
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  wo.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  std::string str((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  return str;
}

// Builds the level, saves it, loads it into a second world and saves that again: the level
// is good only when the two files are the same byte for byte. Nothing is written for a level
// that does not build.
static int MakeWorld(const char *strSource, const char *strWorld)
{
  CWorld wo;
  try {
    BuildLevel_t(EngineName(strSource), strSource, wo);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  CWorld woLoaded;
  std::string strSaved, strResaved;
  try {
    wo.Save_t(EngineName(strWorld));
    woLoaded.Load_t(EngineName(strWorld));
    strSaved = WorldBytes(wo);
    strResaved = WorldBytes(woLoaded);
  } catch (char *strError) {
    fprintf(stderr, "%s: %s\n", strWorld, strError);
    return 1;
  }
  INDEX ctSectors = 0, ctPortalLinks = 0, ctLights = 0;
  CBrushArchive &ba = *woLoaded.wo_baBrushes;
  ba.MakeIndices();
  for (INDEX i = 0; i < ba.ba_apbscSectors.Count(); i++) {
    ctSectors++;
    ctPortalLinks += ba.ba_apbscSectors[i]->bsc_rdOtherSidePortals.Count();
  }
  for (INDEX i = 0; i < woLoaded.wo_cenEntities.Count(); i++) {
    ctLights += woLoaded.wo_cenEntities[i].GetLightSource() != NULL;
  }
  printf("%s: %d sectors, %d portal links, %d entities, %d lights, %zu bytes\n", strWorld, ctSectors, ctPortalLinks,
         woLoaded.wo_cenEntities.Count(), ctLights, strSaved.size());
  size_t iDiffer = 0;
  while (iDiffer < strSaved.size() && iDiffer < strResaved.size() && strSaved[iDiffer] == strResaved[iDiffer]) {
    iDiffer++;
  }
  if (iDiffer == strSaved.size() && iDiffer == strResaved.size()) {
    printf("resave identical\n");
    return 0;
  }
  printf("resave differs at byte %zu\n", iDiffer);
  return 1;
}

// Runs the timer handlers and drains the events for the given time.
static void PumpFor(double dSeconds)
{
  Uint64 ullStart = SDL_GetTicks64();
  Uint64 ullSpan = (Uint64)(dSeconds * 1000.0);
  while (SDL_GetTicks64() - ullStart < ullSpan) {
    _pTimer->HandleTimerHandlers();
    SDL_Event event;
    while (ZE_SDL_InputEventPoll(&event)) {
      if (event.type == SDL_QUIT) {
        return;
      }
    }
    SDL_Delay(10);
  }
}

int main(int argc, char *argv[])
{
  CTString strGameID;
  BOOL bPersist = TRUE;
  double dSeconds = 0.0;
  // freed on every way out of main
  CStaticStackArray<ShellStep> asteps;
  const char *strMakeSource = NULL, *strMakeWorld = NULL;

  for (int iArg = 1; iArg < argc; iArg++) {
    const char *strArg = argv[iArg];
    BOOL bHasValue = iArg + 1 < argc;
    if (strcmp(strArg, "--dedicated") == 0) {
      _bDedicatedServer = TRUE;
    } else if (strcmp(strArg, "--portable") == 0) {
      _bPortableVersion = TRUE;
    } else if (strcmp(strArg, "--no-persist") == 0) {
      bPersist = FALSE;
    } else if (strcmp(strArg, "--help") == 0) {
      Usage(stdout);
      return 0;
    } else if (bHasValue && (strcmp(strArg, "--game-id") == 0 || strcmp(strArg, "--log") == 0)) {
      const char *strName = argv[++iArg];
      if (!IsPlainName(strName)) {
        fprintf(stderr, "ZelkorVrem: '%s' needs a plain name, not '%s'\n", strArg, strName);
        Usage(stderr);
        return 2;
      }
      (strcmp(strArg, "--log") == 0 ? _strLogFile : strGameID) = strName;
    } else if (bHasValue && strcmp(strArg, "--exec") == 0) {
      asteps.Push() = {FALSE, argv[++iArg]};
    } else if (bHasValue && strcmp(strArg, "--script") == 0) {
      asteps.Push() = {TRUE, argv[++iArg]};
    } else if (iArg + 2 < argc && strcmp(strArg, "--mkworld") == 0) {
      strMakeSource = argv[++iArg];
      strMakeWorld = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--seconds") == 0) {
      char *pchEnd = NULL;
      dSeconds = strtod(argv[++iArg], &pchEnd);
      if (pchEnd == argv[iArg] || *pchEnd != 0 || !(dSeconds >= 0.0)) {
        fprintf(stderr, "ZelkorVrem: '--seconds' needs a number of seconds, not '%s'\n", argv[iArg]);
        return 2;
      }
    } else {
      fprintf(stderr, "ZelkorVrem: unknown option '%s'\n", strArg);
      Usage(stderr);
      return 2;
    }
  }

  // headless: no window, so no message box has a parent; a server has nobody to close one
  _hwndMain = NULL;
  if (_bDedicatedServer) {
    con_bNoWarnings = 1;
  }
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "ZelkorVrem: SDL cannot start: %s\n", SDL_GetError());
    return 1;
  }
  CTStream::EnableStreamHandling();
  ZE_InitEngine(argv[0], strGameID);

  if (strMakeSource != NULL) {
    const int iResult = MakeWorld(strMakeSource, strMakeWorld);
    ZE_EndEngine();
    SDL_Quit();
    return iResult;
  }

  _pShell->Execute("LoadCommands();");
  if (FileExists(EngineName(_strPersistentSymbols))) {
    _pShell->RestorePersistentSymbols(EngineName(_strPersistentSymbols));
  }

  for (INDEX iStep = 0; iStep < asteps.Count(); iStep++) {
    if (asteps[iStep].bScript) {
      _pShell->Execute(CTString("include ") + QuotedFileName(asteps[iStep].strText) + ";");
    } else {
      _pShell->Execute(asteps[iStep].strText);
    }
  }

  PumpFor(dSeconds);

  if (bPersist) {
    _pShell->StorePersistentSymbols(EngineName(_strPersistentSymbols));
  }
  ZE_EndEngine();
  SDL_Quit();
  return 0;
}
