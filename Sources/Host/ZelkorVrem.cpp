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
#include "HostLoop.h"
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

// Builds the level, saves it and loads it into a second world; that is saved in its place and
// loaded into a third: the level is good only when the second and the third save the same bytes.
// (A world as built is not yet as a load gives it: an animation that was never bound is -1 in
// memory and reads back as 0.) Nothing is written for a level that does not build.
static int MakeWorld(const char *strSource, const char *strWorld, BOOL bCSG)
{
  CWorld wo;
  try {
    BuildLevel_t(EngineName(strSource), strSource, wo, bCSG);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  CWorld woLoaded, woReloaded;
  std::string strSaved, strResaved;
  try {
    wo.Save_t(EngineName(strWorld));
    woLoaded.Load_t(EngineName(strWorld));
    woLoaded.Save_t(EngineName(strWorld));
    woReloaded.Load_t(EngineName(strWorld));
    strSaved = WorldBytes(woLoaded);
    strResaved = WorldBytes(woReloaded);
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


// What the command line asks for.
struct HostOptions {
  CTString strGameID;
  BOOL bPersist = TRUE;
  double dSeconds = 0.0;
  BOOL bSecondsGiven = FALSE;
  int pixWidth = 0, pixHeight = 0;       // of the window, 0 when headless
  BOOL bBenchmark = FALSE;
  BOOL bStepped = FALSE;
  CStaticStackArray<ShellStep> asteps;   // freed on every way out of main
  const char *strMakeSource = NULL, *strMakeWorld = NULL;
  const char *strMakeModel = NULL;
  const char *strCheckData = NULL;
  BOOL bMakeTextures = FALSE;
  BOOL bMakeByCSG = FALSE;
  BOOL bHelp = FALSE;
  HostSessionOptions hso;
  ViewOptions vo;

  BOOL IsWindowed(void) const { return pixWidth > 0; }
  // a person may be at the run to answer a box: it has a window that stays until it is closed
  BOOL IsAttended(void) const
  {
    return IsWindowed() && !bSecondsGiven && !bStepped && !bBenchmark && vo.iGrabFrame == 0;
  }
  BOOL IsMaking(void) const
  {
    return strMakeSource != NULL || strMakeModel != NULL || bMakeTextures || strCheckData != NULL;
  }
};

// One option: its name, its arguments as the usage shows them and how many it takes, what it
// sets (FALSE refuses the arguments: the option "needs" what the next column says, and the
// usage follows when the last but one column says so), and its help. A row without a name is
// a form of the command line. The usage lists the rows in table order.
struct HostOption {
  const char *strName;
  const char *strArguments;
  INDEX ctArguments;
  BOOL (*pfnSet)(HostOptions &ho, char **astrArguments);
  const char *strNeeds;
  BOOL bUsageOnRefusal;
  const char *strHelp;
};

static BOOL SetName(CTString &strName, const char *strArgument)
{
  if (!IsPlainName(strArgument)) {
    return FALSE;
  }
  strName = strArgument;
  return TRUE;
}

static const HostOption _ahoOptions[] = {
  {NULL, "", 0, NULL, NULL, FALSE,
   "Usage: ZelkorVrem [--dedicated | --window WxH [--benchmark]] [--game-id ID] [--log NAME]\n"
   "                  [--portable] [--exec TEXT]... [--script FILE]... [--seconds S] [--no-persist]\n"
   "                  [--world FILE | --client HOST [--player NAME]] [--help]\n"
   "       ZelkorVrem --client HOST --window WxH [--player NAME] [...]\n"
   "       ZelkorVrem --window WxH --world FILE [--view x,y,z,h,p,b] [--grab N FILE.tga] [...]\n"
   "       ZelkorVrem --play LEVEL [--window WxH] [--player NAME] [--difficulty N] [--cheats] [--stepped]\n"
   "                  [--grab N FILE.tga] [...]\n"
   "       ZelkorVrem --dedicated --world FILE [--mode coop|dm] [--difficulty N] [...]"},
  {"--dedicated", "", 0, [](HostOptions &, char **) { _bDedicatedServer = TRUE; return TRUE; }, NULL, FALSE,
   "runs headless as a dedicated server, without a window or sound; with\n"
   "--world it serves a session"},
  {"--window", "WxH", 1, [](HostOptions &ho, char **astr) { return ParseSize(astr[0], ho.pixWidth, ho.pixHeight); },
   "needs a size WxH", FALSE,
   "opens an SDL OpenGL window W pixels wide and H high: a game (--play,\n"
   "--client, --demo) is played and drawn in it, a --world drawn in it, and\n"
   "otherwise an empty frame drawn into it each pass"},
  {"--benchmark", "", 0, [](HostOptions &ho, char **) { ho.bBenchmark = TRUE; return TRUE; }, NULL, FALSE,
   "with --window: after the first frame, the device report and its benchmark"},
  {"--game-id", "ID", 1, [](HostOptions &ho, char **astr) { return SetName(ho.strGameID, astr[0]); },
   "needs a plain name", TRUE,
   "the game's name, a plain name for its user directory; --world, --play,\n"
   "--client and --demo run the game " ZV_GAME_NAME " without it"},
  {"--log", "NAME", 1, [](HostOptions &, char **astr) { return SetName(_strLogFile, astr[0]); },
   "needs a plain name", TRUE,
   "the log's base name, a plain name in the user directory: NAME.log, or\n"
   "NAME-2.log, NAME-3.log... when another live run holds it"},
  {"--portable", "", 0, [](HostOptions &, char **) { _bPortableVersion = TRUE; return TRUE; }, NULL, FALSE,
   "the log and the persistent settings go beside Bin/, not to the user\n"
   "directory"},
  {"--exec", "TEXT", 1, [](HostOptions &ho, char **astr) { ho.asteps.Push() = {FALSE, astr[0]}; return TRUE; },
   NULL, FALSE, "text run in order through the shell, with the --script files"},
  {"--script", "FILE", 1, [](HostOptions &ho, char **astr) { ho.asteps.Push() = {TRUE, astr[0]}; return TRUE; },
   NULL, FALSE,
   "a script file (named relative to the installation) run in order through\n"
   "the shell; a script that cannot be read ends the run"},
  {"--seconds", "S", 1, [](HostOptions &ho, char **astr) -> BOOL {
     char *pchEnd = NULL;
     ho.dSeconds = strtod(astr[0], &pchEnd);
     ho.bSecondsGiven = TRUE;
     return pchEnd != astr[0] && *pchEnd == 0 && ho.dSeconds >= 0.0;
   },
   "needs a number of seconds", FALSE,
   "pumps the timer for S seconds (a window draws at least one frame), then\n"
   "ends the run; without it a game or a drawn world runs until it ends"},
  {"--no-persist", "", 0, [](HostOptions &ho, char **) { ho.bPersist = FALSE; return TRUE; }, NULL, FALSE,
   "the run ends without saving the persistent settings"},
  {"--world", "FILE", 1, [](HostOptions &ho, char **astr) { ho.hso.strWorld = astr[0]; return TRUE; }, NULL, FALSE,
   "with --dedicated: serves a session on the world FILE; with --window: draws\n"
   "the world FILE each frame, as a camera at the --view placement sees it"},
  {"--view", "x,y,z,h,p,b", 1, [](HostOptions &ho, char **astr) { return WorldView_ParsePlacement(ho.vo.strView = astr[0]); },
   "needs six numbers x,y,z,h,p,b", FALSE,
   "the camera's position and heading, pitch and banking in degrees,\nby default 0,1.7,0,0,0,0"},
  {"--grab", "N FILE.tga", 2, [](HostOptions &ho, char **astr) -> BOOL {
     char *pchEnd = NULL;
     const long lFrame = strtol(astr[0], &pchEnd, 10);
     if (pchEnd == astr[0] || *pchEnd != 0 || lFrame < 1 || lFrame > 1000000) {
       return FALSE;
     }
     ho.vo.iGrabFrame = (INDEX)lFrame;
     ho.vo.strGrabFile = astr[1];
     return TRUE;
   },
   "needs a frame number from 1", FALSE,
   "saves frame N of the world's view, or of a game's from the first that\n"
   "shows its player, as FILE.tga (named relative to the installation) and exits"},
  {"--play", "LEVEL", 1, [](HostOptions &ho, char **astr) { ho.hso.strPlay = astr[0]; return TRUE; }, NULL, FALSE,
   "plays a single-player game on the level LEVEL, one player moved by the\n"
   "keys and the mouse (Scripts/Controls.ini of the user directory binds the\n"
   "keys, Control+G frees the mouse) or by a script; headless without --window"},
  {"--difficulty", "N", 1, [](HostOptions &ho, char **astr) { return HostGame_ParseDifficulty(astr[0], ho.hso.iDifficulty); },
   "needs a number from -1 to 3", FALSE, "the game's difficulty, -1 (tourist) to 3; 1 when not given"},
  {"--cheats", "", 0, [](HostOptions &ho, char **) { ho.hso.bCheats = TRUE; return TRUE; }, NULL, FALSE,
   "with --play: the game's cheats act (cht_bGiveAll=1 gives every weapon)"},
  {"--mode", "coop|dm", 1, [](HostOptions &ho, char **astr) { return HostGame_ParseMode(astr[0], ho.hso.hgmServer); },
   "needs coop or dm", FALSE, "with --dedicated --world: the game the server runs, coop by default, or dm"},
  {"--stepped", "", 0, [](HostOptions &ho, char **) { ho.bStepped = TRUE; return TRUE; }, NULL, FALSE,
   "the game's clock moves a step each pass, a hundredth of a second headless\n"
   "and a sixtieth of a second in a window, instead of with real time: the game\n"
   "plays as fast as the machine steps it, the same on every machine; --seconds\n"
   "counts its time"},
  {"--client", "HOST", 1, [](HostOptions &ho, char **astr) { ho.hso.strServer = astr[0]; return TRUE; }, NULL, FALSE,
   "joins the server at HOST (port net_iPort) and adds one player, played\n"
   "in a window as --play's with --window"},
  {"--player", "NAME", 1, [](HostOptions &ho, char **astr) { ho.hso.strPlayer = astr[0]; return TRUE; }, NULL, FALSE,
   "with --client or --play: the player's name, \"Player\" when not given"},
  {"--help", "", 0, [](HostOptions &ho, char **) { ho.bHelp = TRUE; return TRUE; }, NULL, FALSE,
   "prints every option with what it takes and does"},
  {NULL, "", 0, NULL, NULL, FALSE,
   "       ZelkorVrem --dedicated --game-id ID [--portable] --mkworld SOURCE.zlv WORLD.wld [--csg]"},
  {"--mkworld", "", 2, [](HostOptions &ho, char **astr) {
     ho.strMakeSource = astr[0];
     ho.strMakeWorld = astr[1];
     return TRUE;
   },
   NULL, FALSE,
   "builds a level from a text source, SOURCE.zlv, into WORLD.wld and checks\n"
   "that it loads back"},
  {"--csg", "", 0, [](HostOptions &ho, char **) { ho.bMakeByCSG = TRUE; return TRUE; }, NULL, FALSE,
   "with --mkworld: the rooms are added by CSG, as an editor adds them"},
  {NULL, "", 0, NULL, NULL, FALSE, "       ZelkorVrem --dedicated --game-id ID [--portable] --mkmodel MODEL.mdl"},
  {"--mkmodel", "", 1, [](HostOptions &ho, char **astr) { ho.strMakeModel = astr[0]; return TRUE; }, NULL, FALSE,
   "writes the player's model, a box 1 wide, 2 high and 1 deep, as MODEL.mdl\n"
   "and checks that it loads back"},
  {NULL, "", 0, NULL, NULL, FALSE, "       ZelkorVrem --dedicated --game-id ID [--portable] --mktextures"},
  {"--mktextures", "", 0, [](HostOptions &ho, char **) { ho.bMakeTextures = TRUE; return TRUE; }, NULL, FALSE,
   "writes the level's textures and the default fonts (Textures/, Fonts/)\n"
   "and checks that they load back"},
  {NULL, "", 0, NULL, NULL, FALSE, "       ZelkorVrem --dedicated [--portable] --checkdata MANIFEST"},
  {"--checkdata", "", 1, [](HostOptions &ho, char **astr) { ho.strCheckData = astr[0]; return TRUE; }, NULL, FALSE,
   "loads every class file of the MANIFEST (the data generator's) with every\n"
   "component and looks for every other file it names"},
  {NULL, "", 0, NULL, NULL, FALSE,
   "       ZelkorVrem --demo FILE [--window WxH] [--stepped] [--grab N FILE.tga] [...]"},
  {"--demo", "FILE", 1, [](HostOptions &ho, char **astr) { ho.hso.strDemo = astr[0]; return TRUE; }, NULL, FALSE,
   "plays the demo FILE (named relative to the installation) to its end, the\n"
   "demo clock as dem_fSyncRate says, then exits; in a window, as its first\n"
   "player saw it"},
};

// The option and its arguments on one line, its help beside them and each further line of the
// help under the first.
static void Usage(FILE *f)
{
  for (const HostOption &o : _ahoOptions) {
    if (o.strName == NULL) {
      fprintf(f, "%s\n", o.strHelp);
      continue;
    }
    std::string strOption = std::string(o.strName) + (o.strArguments[0] != 0 ? " " : "") + o.strArguments;
    std::string strHelp = o.strHelp;
    for (size_t iLine = strHelp.find('\n'); iLine != std::string::npos; iLine = strHelp.find('\n', iLine + 1)) {
      strHelp.insert(iLine + 1, 17, ' ');
    }
    fprintf(f, "  %-13s  %s\n", strOption.c_str(), strHelp.c_str());
  }
}

// The row of an option whose arguments are all there, or NULL.
static const HostOption *FindOption(const char *strArgument, INDEX ctFollowing)
{
  for (const HostOption &o : _ahoOptions) {
    if (o.strName != NULL && strcmp(o.strName, strArgument) == 0 && o.ctArguments <= ctFollowing) {
      return &o;
    }
  }
  return NULL;
}

// -1 to go on, else the exit code: 0 after the usage asked for, 2 for a bad command line.
static int ParseOptions(int argc, char *argv[], HostOptions &ho)
{
  for (int iArg = 1; iArg < argc; iArg++) {
    const HostOption *pho = FindOption(argv[iArg], argc - iArg - 1);
    if (pho == NULL) {
      fprintf(stderr, "ZelkorVrem: unknown option '%s'\n", argv[iArg]);
      Usage(stderr);
      return 2;
    }
    if (!pho->pfnSet(ho, argv + iArg + 1)) {
      fprintf(stderr, "ZelkorVrem: '%s' %s, not '%s'\n", pho->strName, pho->strNeeds, argv[iArg + 1]);
      if (pho->bUsageOnRefusal) {
        Usage(stderr);
      }
      return 2;
    }
    if (ho.bHelp) {
      Usage(stdout);
      return 0;
    }
    iArg += pho->ctArguments;
  }
  return -1;
}

// The options that go together, and what they imply; NULL, or why they do not go together.
static const char *CheckOptions(HostOptions &ho)
{
  HostSessionOptions &hso = ho.hso;
  ViewOptions &vo = ho.vo;
  if (ho.bMakeByCSG && ho.strMakeSource == NULL) {
    return "'--csg' needs '--mkworld'";
  }
  // a level's entities are made in a game's world: without a game the engine has none to make them in
  if (ho.strMakeSource != NULL && ho.strGameID == "") {
    return "'--mkworld' needs '--game-id'";
  }
  if ((ho.bBenchmark && !ho.IsWindowed()) || (ho.IsWindowed() && _bDedicatedServer)) {
    return "'--benchmark' needs '--window', and a dedicated server has none";
  }
  // a world without a server is the window's to draw
  if (hso.strWorld != NULL && !_bDedicatedServer && ho.IsWindowed() && hso.strServer == NULL && hso.strDemo == NULL &&
      !ho.bBenchmark) {
    vo.strWorld = hso.strWorld;
    hso.strWorld = NULL;
  }
  if ((hso.strWorld != NULL && (!_bDedicatedServer || hso.strServer != NULL))
   || (hso.strServer != NULL && _bDedicatedServer)) {
    return "'--world' needs '--dedicated' or '--window', '--client' runs without them";
  }
  if (hso.strPlay != NULL && (_bDedicatedServer || hso.strWorld != NULL || hso.strServer != NULL || hso.strDemo != NULL)) {
    return "'--play' runs a game of its own, without '--dedicated', '--world', '--client' or '--demo'";
  }
  // every machine of a shared game would have to set the cheats alike
  if (hso.bCheats && hso.strPlay == NULL) {
    return "'--cheats' needs '--play'";
  }
  vo.bGame = (hso.strPlay != NULL || hso.strDemo != NULL || hso.strServer != NULL) && ho.IsWindowed();
  if (vo.strView != NULL && vo.strWorld == NULL) {
    return "'--view' needs '--window' and '--world'";
  }
  if (vo.iGrabFrame != 0 && vo.strWorld == NULL && !vo.bGame) {
    return "'--grab' needs '--window' and '--world', '--play', '--client' or '--demo'";
  }
  // the world is drawn until the user closes the window or the frame to grab is saved, a
  // session runs until the game ends it (a span the millisecond count can hold)
  const BOOL bSession = hso.strWorld != NULL || hso.strServer != NULL || hso.strDemo != NULL || hso.strPlay != NULL;
  if ((vo.strWorld != NULL || bSession) && !ho.bSecondsGiven) {
    ho.dSeconds = 1e9;
  }
  // a session runs a game, and the network library exists only for one; a world drawn without
  // a game needs the library too, for the entities' state it keeps
  if ((bSession || vo.strWorld != NULL) && ho.strGameID == "") {
    ho.strGameID = ZV_GAME_NAME;
  }
  if (hso.strDemo != NULL && (hso.strWorld != NULL || hso.strServer != NULL)) {
    return "'--demo' plays a game of its own, without '--world' or '--client'";
  }
  // a client keeps its server's time, a benchmark real time
  if (ho.bStepped && (hso.strServer != NULL || ho.bBenchmark)) {
    return "'--stepped' steps a game of this machine, not a client's or a benchmark's";
  }
  return NULL;
}

// A run that a fatal error ends at once lets its console's last lines out all the same: they
// tell why.
static void FlushConsoleAtExit(void)
{
  HostLoop_FlushConsole(Window());
}

// SDL and the engine; FALSE when SDL cannot start (printed).
static BOOL StartEngine(const char *strArgv0, const HostOptions &ho)
{
  // headless: no window, so no message box has a parent; a server has nobody to close one
  _hwndMain = NULL;
  if (_bDedicatedServer) {
    con_bNoWarnings = 1;
  }
  // a fatal error's box would hold a run nobody watches for ever
  _bUnattended = !ho.IsAttended();
  con_bCapture = ho.IsWindowed() || ho.hso.strServer != NULL || ho.hso.strDemo != NULL || ho.hso.strPlay != NULL;
  atexit(FlushConsoleAtExit);
  HostLoop_CatchTermination();
  if (SDL_Init(SDL_INIT_EVENTS | (ho.IsWindowed() ? SDL_INIT_VIDEO : 0)) != 0) {
    fprintf(stderr, "ZelkorVrem: SDL cannot start: %s\n", SDL_GetError());
    return FALSE;
  }
  SeedRandomNumbers();
  // without audio the engine runs silent: it reports the device it cannot open and goes on
  // a headless game is played by scripts: silent too
  if (!_bDedicatedServer && (ho.hso.strPlay == NULL || ho.IsWindowed())) {
    SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  CTStream::EnableStreamHandling();
  ZE_InitEngine(strArgv0, ho.strGameID);
  if (ho.bStepped) {
    HostLoop_StepClock(ho.IsWindowed());
  }
  return TRUE;
}

// The modes that write or check files end when they are done.
static int RunMaker(const HostOptions &ho)
{
  return ho.strMakeSource != NULL ? MakeWorld(ho.strMakeSource, ho.strMakeWorld, ho.bMakeByCSG)
       : ho.strMakeModel != NULL  ? MakeModel(ho.strMakeModel)
       : ho.strCheckData != NULL  ? CheckData(ho.strCheckData)
                                  : MakeTextures();
}

// How far the run got, for the shut-down.
struct HostRun {
  Window win;
  BOOL bDeclared = FALSE;   // the host's shell symbols and sound exist
  BOOL bRan = FALSE;        // the shell steps ran: the settings are kept
};

// The shell steps, then the game, the world or empty frames in the window (or the device's
// benchmark) for the time asked.
static int RunHost(HostOptions &ho, HostRun &hr)
{
  DeclareAgentSettings();
  _pShell->Execute("LoadCommands();");
  HostSession_Declare(ho.hso);
  HostSound_Declare();
  HostChecks_Declare();
  hr.bDeclared = TRUE;
  if (FileExists(EngineName(_strPersistentSymbols))) {
    _pShell->RestorePersistentSymbols(EngineName(_strPersistentSymbols));
  }
  Window &win = hr.win;
  if (ho.IsWindowed()) {
    win.pWindow = HostLoop_OpenWindow(ho.pixWidth, ho.pixHeight);
    if (win.pWindow == NULL) {
      fprintf(stderr, "ZelkorVrem: no window: %s\n", SDL_GetError());
      return 1;
    }
    _hwndMain = win.pWindow;
  }
  hr.bRan = TRUE;
  ViewOptions &vo = ho.vo;
  // a game played in a window takes the user's keys, bound before the steps, which may bind others
  if (vo.bGame && ho.hso.strDemo == NULL) {
    HostGame_ReadControls();
    HostLoop_FlushConsole(win);
  }
  for (INDEX iStep = 0; iStep < ho.asteps.Count(); iStep++) {
    if (ho.asteps[iStep].bScript) {
      // a script that cannot be read leaves the run without what it was to do: it ends here
      try {
        CTFileStream strmScript;
        strmScript.Open_t(EngineName(ho.asteps[iStep].strText));
      } catch (char *strError) {
        fprintf(stderr, "ZelkorVrem: %s\n", strError);
        return 1;
      }
      _pShell->Execute(CTString("include ") + QuotedFileName(ho.asteps[iStep].strText) + ";");
    } else {
      _pShell->Execute(ho.asteps[iStep].strText);
    }
    HostLoop_FlushConsole(win);
  }

  // a game in a window is heard from its start, as the user's saved settings and the steps say
  if (vo.bGame) {
    HostSound_Open();
  }
  int iExit = 0;
  HostGame_Start(ho.IsWindowed());
  if (!HostSession_Start(ho.hso)) {
    // a join that a signal ended ends the run as the signal asked
    return HostLoop_TerminationAsked() ? 0 : 1;
  }
  if (vo.strWorld != NULL && !WorldView_Start(vo.strWorld)) {
    return 1;
  }
  if (ho.IsWindowed() && !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "ZelkorVrem: the OpenGL display mode cannot be started\n");
    return 1;
  }
  if (ho.IsWindowed()) {
    _pGfx->CreateWindowCanvas(win.pWindow, win.pvp, win.pdp);
  }
  // the texts a game draws (its HUD, its messages) take the installation's fonts; a font that
  // does not load is a fatal error, which a run nobody watches reports on its standard error
  if (vo.bGame) {
    ZE_LoadDefaultFonts();
  }
  if (ho.bBenchmark) {
    HostLoop_RunFor(win, vo, 0.0, iExit);
    GAPInfo();
    _pGfx->Benchmark(win.pvp, win.pdp);
  } else {
    HostLoop_RunFor(win, vo, ho.dSeconds, iExit);
  }
  if (vo.iGrabFrame != 0 && vo.iFrame < vo.iGrabFrame && iExit == 0) {
    fprintf(stderr, "ZelkorVrem: the run ended before frame %d was grabbed\n", vo.iGrabFrame);
    iExit = 1;
  }
  return iExit;
}

// Every way out once the engine has started: what started stops, the settings are kept when
// the run got that far, and the console's last lines go out.
static int Shutdown(HostRun &hr, const HostOptions &ho, int iExit)
{
  WorldView_Stop();
  HostSession_Stop();
  if (hr.bDeclared) {
    HostSound_End();
    HostLoop_FlushConsole(hr.win);
  }
  if (hr.bRan && ho.bPersist) {
    _pShell->StorePersistentSymbols(EngineName(_strPersistentSymbols));
  }
  _pGfx->DestroyWindowCanvas(hr.win.pvp);
  ZE_EndEngine();
  if (hr.bRan) {
    HostLoop_FlushConsole(hr.win);
  }
  if (hr.win.pWindow != NULL) {
    _hwndMain = NULL;
    SDL_DestroyWindow(hr.win.pWindow);
  }
  SDL_Quit();
  // the flush at exit is for a run that a fatal error ends
  con_bCapture = 0;
  return HostChecks_End(iExit);
}

int main(int argc, char *argv[])
{
  HostOptions ho;
  const int iParsed = ParseOptions(argc, argv, ho);
  if (iParsed >= 0) {
    return iParsed;
  }
  if (const char *strError = CheckOptions(ho)) {
    fprintf(stderr, "ZelkorVrem: %s\n", strError);
    Usage(stderr);
    return 2;
  }
  if (!StartEngine(argv[0], ho)) {
    return 1;
  }
  HostRun hr;
  const int iExit = ho.IsMaking() ? RunMaker(ho) : RunHost(ho, hr);
  return Shutdown(hr, ho, iExit);
}
