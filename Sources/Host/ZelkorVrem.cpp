// The host program: starts the engine headless or with a window, runs shell text and scripts,
// pumps the timer (drawing empty frames, or a world it loaded, into the window) for a while or
// measures the graphics device, keeps the persistent settings between runs and shuts the
// engine down.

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
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/World/World.h>
#include "AgentSettings.h"
#include "DataCheck.h"
#include "LevelBuilder.h"
#include "TextureWriter.h"
#include "HostChecks.h"
#include "HostSession.h"
#include "HostSound.h"
#include "WorldView.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

// The persistent settings of the user, in the user directory.
static const char *const _strPersistentSymbols = "Scripts/PersistentSymbols.ini";

static void Usage(FILE *f)
{
  fprintf(f, "Usage: ZelkorVrem [--dedicated | --window WxH [--benchmark]] [--game-id ID] [--log NAME]\n"
             "                  [--portable] [--exec TEXT]... [--script FILE]... [--seconds S] [--no-persist]\n"
             "                  [--world FILE | --client HOST [--player NAME]] [--help]\n"
             "       ZelkorVrem --window WxH --world FILE [--view x,y,z,h,p,b] [--grab N FILE.tga] [...]\n"
             "  --window WxH   an OpenGL window of that size, an empty frame drawn into it each pass\n"
             "  --benchmark    with --window: after the first frame, the device report and its benchmark\n"
             "  --script FILE  a script file, named relative to the installation\n"
             "  --log NAME     the log's base name, a plain name in the user directory\n"
             "  --game-id ID   the game's name, a plain name for its user directory; --world, --client\n"
             "                 and --demo run the game " ZV_GAME_NAME " without it\n"
             "  --world FILE   with --dedicated: serves a session on the world FILE; with --window: draws\n"
             "                 the world FILE each frame, as a camera at the --view placement sees it\n"
             "  --view x,y,z,h,p,b  the camera's position and heading, pitch and banking in degrees,\n"
             "                 by default 0,1.7,0,0,0,0\n"
             "  --grab N FILE.tga  saves frame N of the world's view as FILE.tga (named relative to\n"
             "                 the installation) and exits\n"
             "  --client HOST  joins the server at HOST (port net_iPort) and adds one player\n"
             "  --player NAME  with --client: the player's name, \"Player\" when not given\n"
             "       ZelkorVrem --dedicated --game-id ID [--portable] --mkworld SOURCE.zlv WORLD.wld [--csg]\n"
             "  --mkworld      builds the level text SOURCE.zlv into WORLD.wld and checks that it loads back\n"
             "  --csg          with --mkworld: the rooms are added by CSG, as an editor adds them\n"
             "       ZelkorVrem --dedicated --game-id ID [--portable] --mkmodel MODEL.mdl\n"
             "  --mkmodel      writes the player's model MODEL.mdl and checks that it loads back\n"
             "       ZelkorVrem --dedicated --game-id ID [--portable] --mktextures\n"
             "  --mktextures   writes the level's textures (Textures/) and the default fonts (Fonts/)\n"
             "                 and checks that they load back\n"
             "       ZelkorVrem --dedicated [--portable] --checkdata MANIFEST\n"
             "  --checkdata    loads every class file of the data generator's MANIFEST with every\n"
             "                 component and looks for every other file it names\n"
             "       ZelkorVrem --demo FILE [--game-id ID] [--portable] [--exec TEXT]... [--script FILE]...\n"
             "  --demo FILE    plays the demo FILE (named relative to the installation) headless to its\n"
             "                 end, the demo clock as dem_fSyncRate says, then exits\n");
}

// The log's name and the game id are joined to the user directory: each must stay one plain
// name inside it, and a name starting with a dot would be the directory itself (".") or hidden.
static BOOL IsPlainName(const char *strName)
{
  return strName[0] != 0 && strName[0] != '.' && strpbrk(strName, "/\\") == NULL && strstr(strName, "..") == NULL;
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
static int MakeWorld(const char *strSource, const char *strWorld, BOOL bCSG)
{
  CWorld wo;
  try {
    BuildLevel_t(EngineName(strSource), strSource, wo, bCSG);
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
  // which rooms each portal joins, sorted: the same for a level however its rooms were built
  std::vector<std::string> astrLinks;
  for (INDEX i = 0; i < ba.ba_apbscSectors.Count(); i++) {
    CBrushSector &bsc = *ba.ba_apbscSectors[i];
    FOREACHINLIST(CRelationLnk, rl_lnDst, bsc.bsc_rdOtherSidePortals, itlnk) {
      CBrushPolygon *pbpo = (CBrushPolygon *)((UBYTE *)itlnk->rl_prsSrc - offsetof(CBrushPolygon, bpo_rsOtherSideSectors));
      astrLinks.push_back(std::string("portal ") + pbpo->bpo_pbscSector->bsc_strName.str_String + " -> " +
                          bsc.bsc_strName.str_String);
    }
  }
  std::sort(astrLinks.begin(), astrLinks.end());
  for (const std::string &strLink : astrLinks) {
    printf("%s\n", strLink.c_str());
  }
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

// Writes the player's model: a box 1 wide, 2 high and 1 deep standing on its origin, its two
// frames boxed alike, with one collision box of the same size. It is good only when it loads
// back with that box.
static int MakeModel(const char *strModel)
{
  CModelData md;
  CModelData mdLoaded;
  try {
    BuildBoxModel(md, BoxModelSpec());
    md.Save_t(EngineName(strModel));
    mdLoaded.Load_t(EngineName(strModel));
  } catch (char *strError) {
    fprintf(stderr, "%s: %s\n", strModel, strError);
    return 1;
  }
  if (mdLoaded.md_acbCollisionBox.Count() != 1 || mdLoaded.md_FramesCt == 0) {
    fprintf(stderr, "%s: the model has no collision box or no frames\n", strModel);
    return 1;
  }
  const FLOAT3D vMin = mdLoaded.GetCollisionBoxMin(0);
  const FLOAT3D vMax = mdLoaded.GetCollisionBoxMax(0);
  FLOATaabbox3D boxFrames;
  mdLoaded.GetAllFramesBBox(boxFrames);
  const FLOAT3D &vFramesMin = boxFrames.Min();
  const FLOAT3D &vFramesMax = boxFrames.Max();
  printf("%s: %s, collision box (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f), frames box (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f)\n",
         strModel, (const char *)mdLoaded.GetDescription(), vMin(1), vMin(2), vMin(3), vMax(1), vMax(2), vMax(3),
         vFramesMin(1), vFramesMin(2), vFramesMin(3), vFramesMax(1), vFramesMax(2), vFramesMax(3));
  return 0;
}

// New player characters take their GUIDs from the C library's generator: each process starts it
// differently, so that two machines, or two runs on one, never make the same GUID.
static void SeedRandomNumbers(void)
{
  unsigned int uiSeed = 0;
  if (getrandom(&uiSeed, sizeof(uiSeed), 0) != (ssize_t)sizeof(uiSeed)) {
    uiSeed = (unsigned int)time(NULL) ^ ((unsigned int)getpid() << 16) ^ (unsigned int)clock();
  }
  srand(uiSeed);
}

// "WxH" with both sides positive.
static BOOL ParseSize(const char *strSize, int &pixWidth, int &pixHeight)
{
  char chEnd = 0;
  return sscanf(strSize, "%dx%d%c", &pixWidth, &pixHeight, &chEnd) == 2 && pixWidth > 0 && pixHeight > 0;
}

// The window, its canvas and the main draw port of it; no window when headless.
struct Window {
  SDL_Window *pWindow = NULL;
  CViewPort *pvp = NULL;
  CDrawPort *pdp = NULL;
};

// Drains the events; FALSE when the user quits. A resized window gets a canvas of its new size.
static BOOL HandleEvents(Window &win)
{
  SDL_Event event;
  while (ZE_SDL_InputEventPoll(&event)) {
    if (event.type == SDL_QUIT) {
      return FALSE;
    }
    if (win.pvp != NULL && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      _pGfx->DestroyWindowCanvas(win.pvp);
      _pGfx->CreateWindowCanvas(win.pWindow, win.pvp, win.pdp);
    }
  }
  return TRUE;
}

// A window's or a client's console goes to standard output, as a dedicated server's does,
// without the console's markup.
static void FlushConsole(const Window &win)
{
  (void)win;
  if (con_bCapture && con_strCapture != "") {
    fputs(RemoveSpecialCodes(con_strCapture), stdout);
    fflush(stdout);
    con_strCapture = "";
  }
}

// The world the window shows instead of an empty frame, and the frame saved from it.
struct ViewOptions {
  const char *strWorld = NULL;    // --world without --dedicated
  const char *strView = NULL;     // --view
  INDEX iGrabFrame = 0;           // --grab: the frame, counted from 1; 0 none
  const char *strGrabFile = NULL;
  INDEX iFrame = 0;               // frames drawn so far
};

// One pass: events, timer, the game, and in a window an empty frame or the world's view. FALSE
// when the user quits, the game ends the run (with its exit code) or the frame to grab is saved.
static BOOL RunFrame(Window &win, ViewOptions &vo, int &iExit)
{
  if (!HandleEvents(win)) {
    return FALSE;
  }
  _pTimer->HandleTimerHandlers();
  HostSound_Frame();
  _pSound->UpdateSounds();
  if (!HostSession_Frame(iExit)) {
    FlushConsole(win);
    return FALSE;
  }
  BOOL bGrabbed = FALSE;
  if (win.pvp != NULL) {
    vo.iFrame++;
    if (win.pdp->Lock()) {
      if (vo.strWorld != NULL) {
        WorldView_Draw(win.pdp);
      } else {
        win.pdp->Fill(0x000000FF);
        win.pdp->FillZBuffer(1.0f);
      }
      // read from the back buffer, before the swap leaves it undefined
      if (vo.iFrame == vo.iGrabFrame) {
        bGrabbed = TRUE;
        iExit = WorldView_Grab(win.pdp, vo.strGrabFile) ? 0 : 1;
      }
      win.pdp->Unlock();
    } else if (vo.iFrame == vo.iGrabFrame) {
      fprintf(stderr, "ZelkorVrem: frame %d cannot be drawn, so it cannot be grabbed\n", vo.iFrame);
      bGrabbed = TRUE;
      iExit = 1;
    }
    win.pvp->SwapBuffers();
  }
  FlushConsole(win);
  return !bGrabbed;
}

// Passes for the given time (at least one in a window); headless passes wait a little.
static void RunFor(Window &win, ViewOptions &vo, double dSeconds, int &iExit)
{
  Uint64 ullStart = SDL_GetTicks64();
  Uint64 ullSpan = (Uint64)(dSeconds * 1000.0);
  BOOL bFirst = win.pvp != NULL;
  while (bFirst || SDL_GetTicks64() - ullStart < ullSpan) {
    bFirst = FALSE;
    if (!RunFrame(win, vo, iExit)) {
      return;
    }
    if (win.pvp == NULL) {
      SDL_Delay(10);
    }
  }
}

// The window is made with the attributes the engine's contexts ask for, so that its visual fits them.
static SDL_Window *OpenWindow(int pixWidth, int pixHeight)
{
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0;");
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return SDL_CreateWindow("ZelkorVrem", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pixWidth, pixHeight,
                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
}

int main(int argc, char *argv[])
{
  CTString strGameID;
  BOOL bPersist = TRUE;
  double dSeconds = 0.0;
  int pixWidth = 0, pixHeight = 0;   // of the window, 0 when headless
  BOOL bBenchmark = FALSE;
  // freed on every way out of main
  CStaticStackArray<ShellStep> asteps;
  const char *strMakeSource = NULL, *strMakeWorld = NULL;
  const char *strMakeModel = NULL;
  const char *strCheckData = NULL;
  BOOL bMakeTextures = FALSE;
  BOOL bMakeByCSG = FALSE;
  HostSessionOptions hso;
  ViewOptions vo;
  BOOL bSecondsGiven = FALSE;

  for (int iArg = 1; iArg < argc; iArg++) {
    const char *strArg = argv[iArg];
    BOOL bHasValue = iArg + 1 < argc;
    if (strcmp(strArg, "--dedicated") == 0) {
      _bDedicatedServer = TRUE;
    } else if (strcmp(strArg, "--portable") == 0) {
      _bPortableVersion = TRUE;
    } else if (strcmp(strArg, "--no-persist") == 0) {
      bPersist = FALSE;
    } else if (strcmp(strArg, "--benchmark") == 0) {
      bBenchmark = TRUE;
    } else if (strcmp(strArg, "--csg") == 0) {
      bMakeByCSG = TRUE;
    } else if (bHasValue && strcmp(strArg, "--window") == 0) {
      if (!ParseSize(argv[++iArg], pixWidth, pixHeight)) {
        fprintf(stderr, "ZelkorVrem: '--window' needs a size WxH, not '%s'\n", argv[iArg]);
        return 2;
      }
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
    } else if (bHasValue && strcmp(strArg, "--world") == 0) {
      hso.strWorld = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--view") == 0) {
      vo.strView = argv[++iArg];
      if (!WorldView_ParsePlacement(vo.strView)) {
        fprintf(stderr, "ZelkorVrem: '--view' needs six numbers x,y,z,h,p,b, not '%s'\n", vo.strView);
        return 2;
      }
    } else if (iArg + 2 < argc && strcmp(strArg, "--grab") == 0) {
      char *pchEnd = NULL;
      const long lFrame = strtol(argv[++iArg], &pchEnd, 10);
      if (pchEnd == argv[iArg] || *pchEnd != 0 || lFrame < 1 || lFrame > 1000000) {
        fprintf(stderr, "ZelkorVrem: '--grab' needs a frame number from 1, not '%s'\n", argv[iArg]);
        return 2;
      }
      vo.iGrabFrame = (INDEX)lFrame;
      vo.strGrabFile = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--client") == 0) {
      hso.strServer = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--player") == 0) {
      hso.strPlayer = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--exec") == 0) {
      asteps.Push() = {FALSE, argv[++iArg]};
    } else if (bHasValue && strcmp(strArg, "--script") == 0) {
      asteps.Push() = {TRUE, argv[++iArg]};
    } else if (iArg + 2 < argc && strcmp(strArg, "--mkworld") == 0) {
      strMakeSource = argv[++iArg];
      strMakeWorld = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--mkmodel") == 0) {
      strMakeModel = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--checkdata") == 0) {
      strCheckData = argv[++iArg];
    } else if (strcmp(strArg, "--mktextures") == 0) {
      bMakeTextures = TRUE;
    } else if (bHasValue && strcmp(strArg, "--demo") == 0) {
      hso.strDemo = argv[++iArg];
    } else if (bHasValue && strcmp(strArg, "--seconds") == 0) {
      char *pchEnd = NULL;
      dSeconds = strtod(argv[++iArg], &pchEnd);
      bSecondsGiven = TRUE;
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

  const BOOL bWindow = pixWidth > 0;
  if (bMakeByCSG && strMakeSource == NULL) {
    fprintf(stderr, "ZelkorVrem: '--csg' needs '--mkworld'\n");
    Usage(stderr);
    return 2;
  }
  if ((bBenchmark && !bWindow) || (bWindow && _bDedicatedServer)) {
    fprintf(stderr, "ZelkorVrem: '--benchmark' needs '--window', and a dedicated server has none\n");
    Usage(stderr);
    return 2;
  }

  // a world without a server is the window's to draw
  if (hso.strWorld != NULL && !_bDedicatedServer && bWindow && hso.strServer == NULL && hso.strDemo == NULL &&
      !bBenchmark) {
    vo.strWorld = hso.strWorld;
    hso.strWorld = NULL;
  }
  if ((hso.strWorld != NULL && (!_bDedicatedServer || hso.strServer != NULL))
   || (hso.strServer != NULL && (_bDedicatedServer || bWindow))) {
    fprintf(stderr, "ZelkorVrem: '--world' needs '--dedicated' or '--window', '--client' runs headless without them\n");
    Usage(stderr);
    return 2;
  }
  if ((vo.strView != NULL || vo.iGrabFrame != 0) && vo.strWorld == NULL) {
    fprintf(stderr, "ZelkorVrem: '--view' and '--grab' need '--window' and '--world'\n");
    Usage(stderr);
    return 2;
  }
  // the world is drawn until the user closes the window or the frame to grab is saved
  if (vo.strWorld != NULL && !bSecondsGiven) {
    dSeconds = 1e9;
  }
  const BOOL bSession = hso.strWorld != NULL || hso.strServer != NULL || hso.strDemo != NULL;
  if (bSession && !bSecondsGiven) {
    dSeconds = 1e9;    // until the game ends it (a span the millisecond count can hold)
  }
  // a session runs a game, and the network library exists only for one; a world drawn without
  // a game needs the library too, for the entities' state it keeps
  if ((bSession || vo.strWorld != NULL) && strGameID == "") {
    strGameID = ZV_GAME_NAME;
  }
  if (hso.strDemo != NULL && (bWindow || hso.strWorld != NULL || hso.strServer != NULL)) {
    fprintf(stderr, "ZelkorVrem: '--demo' plays headless, without '--window', '--world' or '--client'\n");
    Usage(stderr);
    return 2;
  }

  // headless: no window, so no message box has a parent; a server has nobody to close one
  _hwndMain = NULL;
  if (_bDedicatedServer) {
    con_bNoWarnings = 1;
  }
  con_bCapture = bWindow || hso.strServer != NULL || hso.strDemo != NULL;
  if (SDL_Init(SDL_INIT_EVENTS | (bWindow ? SDL_INIT_VIDEO : 0)) != 0) {
    fprintf(stderr, "ZelkorVrem: SDL cannot start: %s\n", SDL_GetError());
    return 1;
  }
  SeedRandomNumbers();
  // without audio the engine runs silent: it reports the device it cannot open and goes on
  if (!_bDedicatedServer) {
    SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  CTStream::EnableStreamHandling();
  ZE_InitEngine(argv[0], strGameID);

  // the modes that write or check files end when they are done
  if (strMakeSource != NULL || strMakeModel != NULL || bMakeTextures || strCheckData != NULL) {
    const int iResult = strMakeSource != NULL ? MakeWorld(strMakeSource, strMakeWorld, bMakeByCSG)
                      : strMakeModel != NULL  ? MakeModel(strMakeModel)
                      : strCheckData != NULL  ? CheckData(strCheckData)
                                              : MakeTextures();
    ZE_EndEngine();
    SDL_Quit();
    return iResult;
  }

  DeclareAgentSettings();
  _pShell->Execute("LoadCommands();");
  HostSession_Declare(hso);
  HostSound_Declare();
  HostChecks_Declare();
  if (FileExists(EngineName(_strPersistentSymbols))) {
    _pShell->RestorePersistentSymbols(EngineName(_strPersistentSymbols));
  }

  Window win;
  if (bWindow) {
    win.pWindow = OpenWindow(pixWidth, pixHeight);
    if (win.pWindow == NULL) {
      fprintf(stderr, "ZelkorVrem: no window: %s\n", SDL_GetError());
      FlushConsole(win);
      HostSound_End();
      ZE_EndEngine();
      SDL_Quit();
      return 1;
    }
    _hwndMain = win.pWindow;
  }

  for (INDEX iStep = 0; iStep < asteps.Count(); iStep++) {
    if (asteps[iStep].bScript) {
      _pShell->Execute(CTString("include ") + QuotedFileName(asteps[iStep].strText) + ";");
    } else {
      _pShell->Execute(asteps[iStep].strText);
    }
    FlushConsole(win);
  }

  int iExit = 0;
  if (!HostSession_Start(hso)) {
    iExit = 1;
  } else if (vo.strWorld != NULL && !WorldView_Start(vo.strWorld)) {
    iExit = 1;
  } else if (bWindow && !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "ZelkorVrem: the OpenGL display mode cannot be started\n");
    iExit = 1;
  } else {
    if (bWindow) {
      _pGfx->CreateWindowCanvas(win.pWindow, win.pvp, win.pdp);
    }
    if (bBenchmark) {
      RunFor(win, vo, 0.0, iExit);
      GAPInfo();
      _pGfx->Benchmark(win.pvp, win.pdp);
    } else {
      RunFor(win, vo, dSeconds, iExit);
    }
    if (vo.iGrabFrame != 0 && vo.iFrame < vo.iGrabFrame && iExit == 0) {
      fprintf(stderr, "ZelkorVrem: the run ended before frame %d was grabbed\n", vo.iGrabFrame);
      iExit = 1;
    }
  }
  WorldView_Stop();
  HostSession_Stop();
  HostSound_End();
  FlushConsole(win);

  if (bPersist) {
    _pShell->StorePersistentSymbols(EngineName(_strPersistentSymbols));
  }
  _pGfx->DestroyWindowCanvas(win.pvp);
  ZE_EndEngine();
  FlushConsole(win);
  if (win.pWindow != NULL) {
    _hwndMain = NULL;
    SDL_DestroyWindow(win.pWindow);
  }
  SDL_Quit();
  return HostChecks_End(iExit);
}
