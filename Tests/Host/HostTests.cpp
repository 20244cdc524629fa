// The host as a user runs it: a copy of the laid-out installation in /tmp, the user directory
// in /tmp (XDG_DATA_HOME), SDL's dummy drivers; a window on Xvfb with Mesa's software OpenGL.
// Each run is a process of the test's own (HostProcessTestSupport.h): a failing test's log shows
// what it waited for and the last lines of every run.

#include "../Engine/Base/SDL/XvfbTestSupport.h"
#include "HostProcessTestSupport.h"
#include "../TextCount.h"
#include "../Engine/Sound/EncodedAudioFiles.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct HostRun {
  int iExit;
  std::string strOut;   // standard output only: the console of a dedicated server
};

class HostTest : public ::testing::Test {
protected:
  std::string m_strTop;    // the installation: Bin/ with the host, the data beside it
  std::string m_strHome;   // XDG_DATA_HOME
  std::string m_strRoot;   // holds both

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_host_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strRoot = strTemplate;
    m_strTop = std::string(strTemplate) + "/game/";
    m_strHome = std::string(strTemplate) + "/home";
    // the engine and the MPEG decoder plug-in lie beside the host, as in the laid-out installation
    std::string strCommand = "mkdir -p '" + m_strTop + "Bin' '" + m_strHome + "' && cp '" ZE_HOST_EXE "' '" ZE_QUORIX_LIB
                             "' '" + m_strTop + "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" + m_strTop + "Bin/' && cp -r '"
                             ZE_HOST_DATA "/Scripts' '" + m_strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  void TearDown() override
  {
    std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  hosttest::Processes m_procs;   // every run of the host; a failing test shows their last lines
  int m_ctRuns = 0;
  double m_dRunBound = hosttest::WAIT_BOUND;   // how long Run waits for the host's end

  // strErrors: where standard error goes, by default nowhere; strVideo: SDL's video driver;
  // strAudio: SDL's audio driver, and strAudioFile the file its disk driver writes
  HostRun Run(const std::string &strArgs, const char *strErrors = "2>/dev/null", const char *strVideo = "dummy",
              const std::string &strAudio = "dummy", const std::string &strAudioFile = "")
  {
    // a window's run loads Mesa's driver, which keeps memory the leak checker cannot place
    std::vector<std::string> astrEnv = {"XDG_DATA_HOME=" + m_strHome, std::string("SDL_VIDEODRIVER=") + strVideo,
                                        "SDL_AUDIODRIVER=" + strAudio};
    if (strAudioFile != "") {
      astrEnv.push_back("SDL_DISKAUDIOFILE=" + strAudioFile);
    }
    if (std::string(strVideo) != "dummy") {
      astrEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    hosttest::Process &prc = m_procs.Start("run " + std::to_string(++m_ctRuns), "/bin/sh",
                                           {"-c", "exec '" + m_strTop + "Bin/ZelkorVrem' " + strArgs + " " + strErrors},
                                           astrEnv, "/", true);
    HostRun run;
    run.iExit = prc.Exit(m_dRunBound);
    run.strOut = prc.Output();
    return run;
  }
  // The host of an installation (ours unless another is given) as a process of the test
  // named strName, with a user directory of its own under the test's root.
  hosttest::Process &StartHost(const std::string &strName, const std::vector<std::string> &astrArgs,
                               const std::string &strTop = "")
  {
    const std::string strExe = (strTop == "" ? m_strTop : strTop) + "Bin/ZelkorVrem";
    return m_procs.Start(strName, strExe, astrArgs,
                         {"XDG_DATA_HOME=" + m_strRoot + "/home_" + strName, "SDL_VIDEODRIVER=dummy",
                          "SDL_AUDIODRIVER=dummy"},
                         "/", true);
  }
  static std::string ReadFile(const std::string &strPath) { return hosttest::ReadFile(strPath); }
  static bool Exists(const std::string &strPath)
  {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
  }
  std::string UserDir(const std::string &strGame = "UnknownGame") { return m_strHome + "/Zelkor-Engine/" + strGame + "/"; }
};

TEST_F(HostTest, PersistentSettingSurvivesToTheNextRun)
{
  HostRun run1 = Run("--dedicated --exec 'con_iLastLines = 9;'");
  ASSERT_EQ(run1.iExit, 0) << run1.strOut;
  EXPECT_NE(ReadFile(UserDir() + "Scripts/PersistentSymbols.ini").find("con_iLastLines=(INDEX)9;"), std::string::npos);

  HostRun run2 = Run("--dedicated --exec 'con_iLastLines;'");
  ASSERT_EQ(run2.iExit, 0) << run2.strOut;
  EXPECT_NE(run2.strOut.find("\n9(0x00000009)\n"), std::string::npos) << run2.strOut;

  // a dedicated server's console is its standard output, and the log holds the same
  std::string strLog = ReadFile(UserDir() + "ZelkorVrem.log");
  EXPECT_EQ(strLog, run2.strOut);
  std::vector<std::string> astrLines = {
    "--- Zelkor Engine Startup ---\n", "  ZelkorEngine Build: 10000.10\n\n", "Running 64-bit version\n",
    "Executable: " + m_strTop + "Bin/\n", "Assumed engine data directory: " + m_strTop + "\n",
    "Assumed mods library directory: " + m_strTop + "\n", "Examining underlying OS...\n", "Detecting CPU...\n",
    "Current mod: <none>\n", "Loading group files...\n", "Detecting input devices...\n",
    "Dedicated server; not initializing sound.\n", "WARNING: Gamma, brightness and contrast are not adjustable!\n",
    "9(0x00000009)\n",
  };
  size_t iPos = 0;
  for (const std::string &strLine : astrLines) {
    size_t iFound = strLog.find(strLine, iPos);
    ASSERT_NE(iFound, std::string::npos) << "'" << strLine << "' in\n" << strLog;
    iPos = iFound + strLine.size();
  }
  struct stat st;
  ASSERT_EQ(stat((UserDir() + "ZelkorVrem.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostTest, ScriptsAndTextsRunInOrderWithTheCommandScripts)
{
  HostRun run = Run("--dedicated --no-persist --exec 'Echo(\"first\\n\");' --script Scripts/Demo.ini "
                    "--exec 'Echo(\"last\\n\");'");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  size_t iFirst = run.strOut.find("first\n");
  size_t iGreet = run.strOut.find("Greetings from a command script, running on Mac OS X.\n");
  size_t iSymbols = run.strOut.find("persistent INDEX con_iLastLines = 6 (0x00000006)");
  size_t iLast = run.strOut.find("last\n");
  ASSERT_NE(iFirst, std::string::npos) << run.strOut;
  ASSERT_NE(iGreet, std::string::npos) << run.strOut;
  ASSERT_NE(iSymbols, std::string::npos) << run.strOut;
  ASSERT_NE(iLast, std::string::npos) << run.strOut;
  EXPECT_LT(iFirst, iGreet);
  EXPECT_LT(iGreet, iSymbols);
  EXPECT_LT(iSymbols, iLast);
  EXPECT_FALSE(Exists(UserDir() + "Scripts/PersistentSymbols.ini"));
}

// A script that cannot be read, missing or a directory, ends the run with the reason before the
// steps after it.
TEST_F(HostTest, AScriptThatCannotBeReadEndsTheRun)
{
  for (const char *strScript : {"Scripts/Missing.ini", "Scripts"}) {
    HostRun run = Run(std::string("--dedicated --no-persist --script ") + strScript + " --exec 'Echo(\"after\\n\");'",
                      "2>&1");
    EXPECT_EQ(run.iExit, 1) << strScript << run.strOut;
    EXPECT_NE(run.strOut.find("ZelkorVrem: Cannot open file `" + m_strTop + strScript + "' ("), std::string::npos)
      << strScript << run.strOut;
    EXPECT_EQ(run.strOut.find("after\n"), std::string::npos) << strScript << run.strOut;
  }
}

TEST_F(HostTest, LogNamePortableAndGameID)
{
  HostRun run = Run("--dedicated --portable --log Server --no-persist --seconds 0.2");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_EQ(ReadFile(m_strTop + "Server.log"), run.strOut);
  EXPECT_FALSE(Exists(UserDir() + "ZelkorVrem.log"));

  // a game id brings the network library and a test load of the player class
  std::string strCommand = "mkdir -p '" + m_strTop + "Classes' && printf 'Package: TFNM Bin\\\\Game.dll\\nClass: CPlayer\\n' > '" +
                           m_strTop + "Classes/Player.ecl' && cp '" ZE_PROBE_LIB "' '" + m_strTop + "Bin/libGame.so'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  run = Run("--dedicated --game-id ZelkorTest --exec 'inp_ctJoysticksAllowed;'");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("\n8(0x00000008)\n"), std::string::npos) << run.strOut;
  EXPECT_TRUE(Exists(UserDir("ZelkorTest") + "ZelkorVrem.log"));
  EXPECT_NE(ReadFile(UserDir("ZelkorTest") + "Scripts/PersistentSymbols.ini").find("inp_ctJoysticksAllowed=(INDEX)8;"),
            std::string::npos);
}

TEST_F(HostTest, GameWithoutItsPlayerClassDoesNotStart)
{
  HostRun run = Run("--dedicated --game-id ZelkorTest --exec 'Echo(\"never\");'");
  EXPECT_EQ(run.iExit, 1);
  EXPECT_NE(run.strOut.find("FatalError:\nCannot initialize classes:\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("Player.ecl"), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("never"), std::string::npos) << run.strOut;

  // a class file naming a library outside the game is refused before anything is opened
  std::string strCommand = "mkdir -p '" + m_strTop + "Classes' && printf 'Package: TFNM ..\\\\..\\\\Game.dll\\nClass: CPlayer\\n' > '" +
                           m_strTop + "Classes/Player.ecl'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  run = Run("--dedicated --game-id ZelkorTest");
  EXPECT_EQ(run.iExit, 1);
  EXPECT_NE(run.strOut.find("FatalError:\nCannot initialize classes:\nCannot load DLL file '../../libGame.so':\n"
                            "the library lies outside the game's library directories"), std::string::npos) << run.strOut;
}

// SDL's disk driver records what the device plays: a second of silence at 44100 Hz here, as
// nothing plays; a dedicated server opens no device.
TEST_F(HostTest, SoundFormatOpensTheDeviceThatRecordsTheOutput)
{
  const std::string strRaw = m_strRoot + "/out.raw";
  HostRun run = Run("--no-persist --exec 'snd_iFormat=3;' --seconds 1", "2>/dev/null", "dummy", "disk", strRaw);
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const std::string strLog = ReadFile(UserDir() + "ZelkorVrem.log");
  size_t iPos = 0;
  for (const char *strLine : {"Initializing sound...\n", "Setting sound format ...\n", "SDL audio initialization ...\n",
                              "  opened device: SDL audio stream\n", "  44100Hz, 16bit, disk\n",
                              "  parameters: 44100 Hz, 16 bit, stereo, mix-ahead: 0.2s\n",
                              "  output buffers: 2 x 8192 bytes\n", "  mpx decode: 35840 bytes\n"}) {
    const size_t iFound = strLog.find(strLine, iPos);
    ASSERT_NE(iFound, std::string::npos) << "'" << strLine << "' in\n" << strLog;
    iPos = iFound;
  }
  ASSERT_TRUE(Exists(strRaw));
  const std::string strSamples = ReadFile(strRaw);
  EXPECT_EQ(strSamples.size() % 4, 0u);
  EXPECT_GT(strSamples.size(), 44100u * 4 / 2);   // about a second of frames, written in real time
  const std::string strStat = "sox -t raw -r 44100 -e signed -b 16 -c 2 -L '" + strRaw + "' -n stat 2>&1";
  const std::string strReport = hosttest::CommandOutput(strStat);
  EXPECT_NE(strReport.find("Maximum amplitude:     0.000000"), std::string::npos) << strReport;

  const std::string strRawServer = m_strRoot + "/server.raw";
  run = Run("--dedicated --no-persist --exec 'snd_iFormat=3;' --seconds 0.3", "2>/dev/null", "dummy", "disk",
            strRawServer);
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_FALSE(Exists(strRawServer));
  EXPECT_EQ(run.strOut.find("SDL audio initialization"), std::string::npos) << run.strOut;
}

TEST_F(HostTest, BadOptionsAreRefused)
{
  struct { const char *strArgs; } aCases[] = {{"--no-such-option"}, {"--seconds soon"}, {"--seconds -1"}, {"--exec"},
                                              {"--window 0x240"}, {"--window 320x"}, {"--window 320x240x"},
                                              {"--benchmark"}, {"--window 320x240"}, {"--csg"}, {"--demo"}};
  for (auto &c : aCases) {
    HostRun run = Run(std::string("--dedicated ") + c.strArgs);
    EXPECT_EQ(run.iExit, 2) << c.strArgs;
    EXPECT_EQ(run.strOut, "") << c.strArgs;
  }
  EXPECT_FALSE(Exists(UserDir()));
}

// The log's name and the game id are joined to the user directory: a name that would reach
// out of it is refused with the usage text, before anything is written.
TEST_F(HostTest, NamesJoinedToTheUserDirectoryStayInIt)
{
  const char *astrArgs[] = {"--log ../../escaped", "--log Logs/Server", "--game-id ..",
                            "--game-id '..\\Other'", "--game-id A/B", "--game-id .", "--log .",
                            "--game-id .hidden", "--log .hidden", "--game-id ''", "--log ''"};
  for (const char *strArgs : astrArgs) {
    HostRun run = Run(std::string("--dedicated ") + strArgs, "2>&1");
    EXPECT_EQ(run.iExit, 2) << strArgs;
    EXPECT_NE(run.strOut.find("needs a plain name"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("Usage: ZelkorVrem"), std::string::npos) << run.strOut;
  }
  EXPECT_FALSE(Exists(m_strHome + "/escaped.log"));
  EXPECT_FALSE(Exists(m_strHome + "/Zelkor-Engine"));

  HostRun run = Run("--help");
  EXPECT_NE(run.strOut.find("--script FILE  a script file (named relative to the installation) run in order through\n"),
            std::string::npos) << run.strOut;
  // the stepped clock's step as the host takes it (HostLoop: a hundredth headless, a sixtieth in a window)
  EXPECT_NE(run.strOut.find("a hundredth of a second headless\n"), std::string::npos) << run.strOut;
}

// A link planted under the log's name is not followed: the engine stops instead of writing
// through it.
TEST_F(HostTest, TheLogIsNeverWrittenThroughALink)
{
  ASSERT_EQ(system(("mkdir -p '" + UserDir() + "' && printf keep > '" + m_strRoot + "/victim' && ln -s '" + m_strRoot +
                    "/victim' '" + UserDir() + "ZelkorVrem.log'").c_str()), 0);
  HostRun run = Run("--dedicated --no-persist", "2>&1");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_EQ(ReadFile(m_strRoot + "/victim"), "keep");
}

// On a dedicated server a fatal error reaches the terminal once, after its heading, as it was
// given (here a stream's message: no line end is added), and a warning never waits for a box
// nobody can close.
TEST_F(HostTest, ADedicatedServerReportsOnceAndShowsNoWarningBoxes)
{
  HostRun run = Run("--dedicated --game-id ZelkorTest", "2>&1");
  EXPECT_EQ(run.iExit, 1);
  const size_t iFatal = run.strOut.find("FatalError:\n");
  ASSERT_NE(iFatal, std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("FatalError:", iFatal + 1), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.substr(run.strOut.size() - 3), " ()") << run.strOut;

  run = Run("--dedicated --no-persist --exec 'con_bNoWarnings;'");
  EXPECT_NE(run.strOut.find("\n1(0x00000001)\n"), std::string::npos) << run.strOut;
}

// What the driver on the test's display publishes, asked through a context of the test's own.
struct DriverAnswers {
  GLint iMaxTextureSize = 0;
  std::string strExtensions;
};

bool AskDriver(DriverAnswers &da)
{
  if (!xvfbtest::InitSDLVideo(1)) {
    return false;
  }
  SDL_Window *pWindow = SDL_CreateWindow("ask", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext pContext = pWindow != NULL ? SDL_GL_CreateContext(pWindow) : NULL;
  if (pContext != NULL) {
    auto pGetIntegerv = (void (APIENTRY *)(GLenum, GLint *))SDL_GL_GetProcAddress("glGetIntegerv");
    auto pGetString = (const GLubyte *(APIENTRY *)(GLenum))SDL_GL_GetProcAddress("glGetString");
    pGetIntegerv(GL_MAX_TEXTURE_SIZE, &da.iMaxTextureSize);
    da.strExtensions = (const char *)pGetString(GL_EXTENSIONS);
    SDL_GL_DeleteContext(pContext);
  }
  if (pWindow != NULL) {
    SDL_DestroyWindow(pWindow);
  }
  SDL_Quit();
  return pContext != NULL;
}

bool HasWord(const std::string &strWords, const std::string &strWord)
{
  std::istringstream iss(strWords);
  for (std::string str; iss >> str;) {
    if (str == strWord) {
      return true;
    }
  }
  return false;
}

class HostWindowTest : public HostTest {
protected:
  DriverAnswers m_da;
  void SetUp() override
  {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    XVFB_REQUIRE(xvfbtest::Connect([this](const std::string &) { return AskDriver(m_da); }));
    HostTest::SetUp();
  }
};

// The window mode without the benchmark: the shell steps first, then the display mode, whose
// context is made when the loop first locks the canvas; the console goes to standard output.
TEST_F(HostWindowTest, TheWindowLoopRunsAfterTheShellStepsAndEndsCleanly)
{
  HostRun run = Run("--window 160x120 --seconds 0.3 --no-persist --exec 'con_bNoWarnings=1; Echo(\"first\\n\");'",
                    "2>/dev/null", "x11");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const size_t iFirst = run.strOut.find("first\n");
  const size_t iContext = run.strOut.find("* OpenGL context created: *");
  ASSERT_NE(iFirst, std::string::npos) << run.strOut;
  ASSERT_NE(iContext, std::string::npos) << run.strOut;
  EXPECT_LT(iFirst, iContext);
  EXPECT_EQ(run.strOut.find("performance testing"), std::string::npos);
}

TEST_F(HostWindowTest, TheBenchmarkReportsTheDeviceAndPositiveFigures)
{
  // the benchmark's fixed work is half a minute of a processor on the software rasterizer, and
  // many minutes on a machine busy with other builds and tests
  m_dRunBound = 900;
  HostRun run = Run("--window 320x240 --benchmark --no-persist --exec 'con_bNoWarnings=1;'", "2>/dev/null", "x11");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const std::string &strOut = run.strOut;
  std::string strCompression;
  const struct {
    const char *strExtension, *strName;
  } aSystems[] = {{"GL_ARB_texture_compression", "ARB"}, {"GL_EXT_texture_compression_s3tc", "S3TC"},
                  {"GL_3DFX_texture_compression_FXT1", "FTX1"}, {"GL_S3_s3tc", "old S3TC"}};
  for (const auto &sys : aSystems) {
    if (HasWord(m_da.strExtensions, sys.strExtension)) {
      strCompression += (strCompression == "" ? "" : ", ") + std::string(sys.strName);
    }
  }
  const std::string astrLines[] = {
    "- Graphics API: OpenGL\n",
    "- Adapters found: 1\n",
    "- Max texture dimension: " + std::to_string(m_da.iMaxTextureSize) + " pixels\n",
    "- Multi-texturing: not supported\n",
    "- Supported texture compression system(s): " + (strCompression == "" ? "none" : strCompression) + "\n",
    "=====================================\nOpenGL performance testing ...\n",
  };
  for (const std::string &strLine : astrLines) {
    EXPECT_NE(strOut.find(strLine), std::string::npos) << strLine;
  }
  const size_t iRenderer = strOut.find("- Renderer: ");
  ASSERT_NE(iRenderer, std::string::npos);
  EXPECT_NE(strOut.substr(iRenderer, strOut.find('\n', iRenderer) - iRenderer).find("llvmpipe"), std::string::npos);

  // four upload lines of two figures, five fill lines and three geometry lines, each mean above 0
  std::map<std::string, int> mapFigures;
  std::istringstream iss(strOut);
  for (std::string strLine; std::getline(iss, strLine);) {
    for (size_t iPlusMinus = strLine.find(" +- "); iPlusMinus != std::string::npos;
         iPlusMinus = strLine.find(" +- ", iPlusMinus + 1)) {
      const size_t iMean = strLine.find_first_not_of(' ', strLine.find_last_of(":;", iPlusMinus) + 1);
      EXPECT_GT(atof(strLine.c_str() + iMean), 0.0) << strLine;
      mapFigures[strLine.substr(strLine.size() - 6)]++;
    }
  }
  EXPECT_EQ(mapFigures, (std::map<std::string, int>{{"Mtex/s", 8}, {"Mpix/s", 5}, {"Mtri/s", 3}}));
}

/*----------------------------------------------------------------- drawing a world */

// The installation with the repository's level, the test library's classes, the player's model
// and the textures, as the build lays them out: the host draws the level in a window on Xvfb.
class HostWorldViewTest : public HostWindowTest {
protected:
  void SetUp() override
  {
    HostWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // the same frame on every run: the software rasterizer's threads are fixed
    setenv("LP_NUM_THREADS", "2", 1);
    std::string strCommand = "mkdir -p '" + m_strTop + "Levels' '" + m_strTop + "Models' && cp '" ZE_ZTEST_LIB "' '" +
                             m_strTop + "Bin/' && cp -r '" ZE_HOST_DATA "/Classes' '" ZE_HOST_TEXTURES "' '" + m_strTop +
                             "' && cp '" ZE_HOST_LEVEL "' '" + m_strTop + "Levels/' && cp -r '" ZE_HOST_MODELS "' '" +
                             m_strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  // Mean red, green and blue (0 to 1) of a crop of a picture, the top row counted first whichever
  // corner the file starts from.
  std::vector<double> Mean(const std::string &strPicture, const std::string &strCrop = "")
  {
    const std::string strOut = hosttest::CommandOutput(
      "convert '" + m_strTop + strPicture + "' -auto-orient" + (strCrop == "" ? "" : " -crop " + strCrop + " +repage") +
      " -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:");
    std::istringstream iss(strOut);
    std::vector<double> adMean(3, -1.0);
    iss >> adMean[0] >> adMean[1] >> adMean[2];
    return adMean;
  }
  static double Brightness(const std::vector<double> &ad) { return ad[0] + ad[1] + ad[2]; }
  static double RedToBlue(const std::vector<double> &ad) { return ad[0] / std::max(ad[2], 1e-3); }
};

// From the hall, the lamp-side wall on the left, the far wall with the doorway on the right and
// the floor below: the room fills the frame, the lamp lights its wall, the corridor's lamp what
// the doorway shows, the bricks stay redder than the tiles, and the frame is the same on every
// run.
TEST_F(HostWorldViewTest, TheHostDrawsTheRepositoryLevelLitByItsLamp)
{
  const std::string strView = " --view -1.5,1.2,5.5,-45,-15,0";
  for (const char *strShot : {"Temp/Shot1.tga", "Temp/Shot2.tga"}) {
    HostRun run = Run("--window 320x240 --no-persist --world Levels/ZT_Room.wld" + strView + " --grab 3 " + strShot,
                      "2>&1", "x11");
    ASSERT_EQ(run.iExit, 0) << run.strOut;
  }
  EXPECT_EQ(hosttest::CommandOutput("convert '" + m_strTop + "Temp/Shot1.tga' -format '%wx%h' info:"), "320x240");
  // the world's background colour 0x203040 is nowhere: the rooms close the view
  EXPECT_EQ(hosttest::CommandOutput("convert '" + m_strTop + "Temp/Shot1.tga' -fill black +opaque '#203040' "
                                    "-fill white -opaque '#203040' -format '%[fx:int(mean*w*h)]' info:"),
            "0");
  // the wall inside the lamp's hot spot and the far wall beyond its fall-off
  const std::vector<double> adLit = Mean("Temp/Shot1.tga", "60x40+20+20");
  const std::vector<double> adUnlit = Mean("Temp/Shot1.tga", "30x60+282+20");
  EXPECT_GE(Brightness(adLit), 1.5 * Brightness(adUnlit));
  // beyond the lamp the room's ambient light still shows the bricks
  EXPECT_GT(Brightness(adUnlit), 0.2);
  // through the doorway, the corridor under its blue lamp: bluer than the far wall beside it
  const std::vector<double> adDoorway = Mean("Temp/Shot1.tga", "36x70+206+40");
  EXPECT_LT(RedToBlue(adDoorway), RedToBlue(adUnlit));
  // the wall and the floor under the lamp keep their textures' order of red to blue, the
  // textures' pictures written again as the build wrote them
  ASSERT_EQ(Run("--dedicated --game-id ZelkorEditor --mktextures").iExit, 0);
  const std::vector<double> adFloor = Mean("Temp/Shot1.tga", "80x30+10+170");
  const std::vector<double> adWallTexture = Mean("Temp/ZT_Wall.tga"), adFloorTexture = Mean("Temp/ZT_Floor.tga");
  ASSERT_GT(RedToBlue(adWallTexture), RedToBlue(adFloorTexture));
  EXPECT_GT(RedToBlue(adLit), RedToBlue(adFloor));
  EXPECT_EQ(hosttest::CommandOutput("compare -metric AE '" + m_strTop + "Temp/Shot1.tga' '" + m_strTop +
                                    "Temp/Shot2.tga' null: 2>&1"),
            "0");
}

// A world that does not load, a file that cannot be written and options without their world
// end the run with the reason.
TEST_F(HostWorldViewTest, FailuresToDrawOrToSaveEndTheRunWithAnError)
{
  HostRun run = Run("--window 160x120 --no-persist --world Levels/Missing.wld --grab 1 Temp/Shot.tga", "2>&1", "x11");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Levels/Missing.wld: "), std::string::npos) << run.strOut;
  EXPECT_FALSE(Exists(m_strTop + "Temp/Shot.tga"));

  std::ofstream(m_strTop + "Blocked") << "x";
  run = Run("--window 160x120 --no-persist --world Levels/ZT_Room.wld --grab 1 Blocked/Shot.tga", "2>&1", "x11");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Blocked/Shot.tga: "), std::string::npos) << run.strOut;

  for (const char *strArgs : {"--window 160x120 --world Levels/ZT_Room.wld --view 1,2,3", "--window 160x120 "
                              "--world Levels/ZT_Room.wld --grab 0 Temp/Shot.tga", "--grab 1 Temp/Shot.tga",
                              "--window 160x120 --view 0,1,0,0,0,0"}) {
    run = Run(std::string(strArgs) + " --no-persist", "2>&1", "x11");
    EXPECT_EQ(run.iExit, 2) << strArgs << run.strOut;
  }
}

// Damaged files of a level: a player model that is empty, cut short or missing is replaced by the
// default model without a line, the camera showing it; a wall texture of an unknown version is
// told by the preload, by name and the reader's message as it is, and fails the level with the
// world's message.
TEST_F(HostWorldViewTest, DamagedFilesFallBackOrFailTheLevel)
{
  const std::string strModel = ReadFile(m_strTop + "Models/Player.mdl");
  const std::string strTexture = ReadFile(m_strTop + "Textures/ZT_Wall.tex");
  const size_t iVersion = strTexture.find("TVER");
  ASSERT_NE(iVersion, std::string::npos);
  std::string strTextureV5 = strTexture;
  strTextureV5.replace(iVersion + 4, 4, std::string("\x05\0\0\0", 4));
  const std::string strModelPath = m_strTop + "Models/Player.mdl";
  struct Row {
    const char *strCase;
    const char *strFile;        // the damaged file, relative to the installation; NULL: removed
    std::string strBytes;
    int iExit;
    std::vector<std::string> astrLines;   // in the output: the console, then the failure on standard error
  };
  const Row arows[] = {
    {"empty player model", "Models/Player.mdl", "", 0, {}},
    {"cut player model", "Models/Player.mdl", strModel.substr(0, strModel.size() / 2), 0, {}},
    {"missing player model", NULL, "", 0, {}},
    {"wall texture of version 5", "Textures/ZT_Wall.tex", strTextureV5, 1,
     {"Cannot preload Textures/ZT_Wall.tex: Invalid texture format version.\n",
      "Unable to load world because texture \"Textures/ZT_Wall.tex\" can't be found.\n"}},
  };
  for (const Row &r : arows) {
    SCOPED_TRACE(r.strCase);
    if (r.strFile != NULL) {
      std::ofstream(m_strTop + r.strFile, std::ios::binary) << r.strBytes;
    } else {
      ASSERT_EQ(remove(strModelPath.c_str()), 0);
    }
    const HostRun run = Run("--window 160x120 --no-persist --world Levels/ZT_Room.wld --grab 1 Temp/Shot.tga", "2>&1",
                            "x11");
    EXPECT_EQ(run.iExit, r.iExit) << run.strOut;
    for (const std::string &strLine : r.astrLines) {
      EXPECT_NE(run.strOut.find(strLine), std::string::npos) << strLine << "\n" << run.strOut;
    }
    for (const char *strUntold : {"Models/Player.mdl", "Cannot load default"}) {
      EXPECT_EQ(run.strOut.find(strUntold), std::string::npos) << strUntold << "\n" << run.strOut;
    }
    std::ofstream(strModelPath, std::ios::binary) << strModel;
    std::ofstream(m_strTop + "Textures/ZT_Wall.tex", std::ios::binary) << strTexture;
  }
}

/*----------------------------------------------------------------- building worlds */

// The installation with the test library, its class files, the level sources and the textures
// they name.
class MakeWorldTest : public HostTest {
protected:
  void SetUp() override
  {
    HostTest::SetUp();
    std::string strCommand = "cp '" ZE_ZTEST_LIB "' '" + m_strTop + "Bin/' && cp -r '" ZE_HOST_DATA "/Classes' '" ZE_HOST_DATA
                             "/Levels' '" ZE_HOST_TEXTURES "' '" + m_strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  HostRun MakeWorld(const std::string &strSource, const std::string &strWorld, const std::string &strOptions = "")
  {
    return Run("--dedicated --game-id ZelkorEditor --portable --mkworld " + strSource + " " + strWorld + strOptions,
               "2>&1");
  }
};

// Built from sectors and built by CSG, as an editor would, the level has the same rooms joined
// by the same portals.
TEST_F(MakeWorldTest, TheRepositoryLevelSurvivesASaveAndALoad)
{
  for (const char *strOptions : {"", " --csg"}) {
    HostRun run = MakeWorld("Levels/ZT_Room.zlv", "Levels/Out.wld", strOptions);
    EXPECT_EQ(run.iExit, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("Levels/Out.wld: 2 sectors, 2 portal links, 10 entities, 2 lights, "), std::string::npos)
        << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("portal corridor -> hall\nportal hall -> corridor\n"), std::string::npos)
        << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("resave identical\n"), std::string::npos) << strOptions << run.strOut;
    EXPECT_EQ(ReadFile(m_strTop + "Levels/Out.wld").substr(0, 4), "BUIV");
  }
}

// A level's entities are made in a game's world: a world is built with any game id, and refused
// with the reason without one, where the engine has no game.
TEST_F(MakeWorldTest, AWorldIsBuiltForAGameOrRefused)
{
  const struct {
    const char *strGameID;
    int iExit;
    const char *strSays;
  } aCases[] = {
    {"", 2, "ZelkorVrem: '--mkworld' needs '--game-id'\n"},
    {"--game-id ZelkorTest ", 0, "resave identical\n"},
  };
  for (const auto &c : aCases) {
    HostRun run = Run(std::string("--dedicated ") + c.strGameID + "--portable --mkworld Levels/ZT_Room.zlv Levels/Out.wld",
                      "2>&1");
    EXPECT_EQ(run.iExit, c.iExit) << run.strOut;
    EXPECT_NE(run.strOut.find(c.strSays), std::string::npos) << run.strOut;
    EXPECT_EQ(Exists(m_strTop + "Levels/Out.wld"), c.iExit == 0);
  }
}

// A client that predicts its walking player, its predictors drawing synchronised random numbers
// at every predicted action, still agrees with the server at every synchronisation check, whose
// depth takes in the seed and every entity. The player class is the test library's walker,
// whose predictors get the actions.
TEST_F(MakeWorldTest, APredictingClientStaysInSyncWithTheServerFor30Seconds)
{
  ASSERT_EQ(MakeWorld("Levels/ZT_Room.zlv", "Levels/ZT_Room.wld").iExit, 0);
  std::ofstream(m_strTop + "Classes/Player.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZWalker\n";
  const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
  // the server serves until the client's 30 seconds are over, however long either takes to start
  hosttest::Process &prcServer =
    StartHost("server", {"--game-id", "ZelkorTest", "--no-persist", "--dedicated", "--exec",
                         strPort + " ser_bReportSyncOK=1; ser_iExtensiveSyncCheck=2;", "--world", "Levels/ZT_Room.wld"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prcClient =
    StartHost("client", {"--game-id", "ZelkorTest", "--no-persist", "--exec",
                         strPort + " cli_bPrediction=1; cli_bReportPredicted=1; zv_fMoveX=2; zv_fMoveZ=1;",
                         "--client", "127.0.0.1", "--seconds", "30"});
  EXPECT_EQ(prcClient.Exit(30 + hosttest::WAIT_BOUND), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  const std::string strServerOut = prcServer.Output();
  const std::string strClientOut = prcClient.Output();
  EXPECT_EQ(CountOf(strServerOut, "SYNCBAD"), 0);
  EXPECT_GE(CountOf(strServerOut, "SYNCOK: Client '127.0.0.1'"), 20);
  EXPECT_GE(CountOf(strClientOut, "Predicting 1 entities:\n  ZWalker:Player\n"), 20);
  EXPECT_EQ(CountOf(strClientOut, "Disconnected"), 0);
}

// The player's model, a box with two frames, is written with the engine's model writer and checked
// by loading it back; a place it cannot be written to leaves an error and exit code 1.
TEST_F(MakeWorldTest, ThePlayerModelIsWrittenAndLoadsBackWithItsCollisionBox)
{
  HostRun run = Run("--dedicated --game-id ZelkorEditor --portable --mkmodel Models/Player.mdl", "2>&1");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("Models/Player.mdl: 1 mips, 1 anims, 2 frames, 8 vtx, 24 svx, 12 tri, "
                            "collision box (-0.50,0.00,-0.50)-(0.50,2.00,0.50), "
                            "frames box (-0.50,0.00,-0.50)-(0.50,2.00,0.50)\n"),
            std::string::npos) << run.strOut;

  // a file where its directory would be
  std::ofstream(m_strTop + "Blocked") << "x";
  run = Run("--dedicated --game-id ZelkorEditor --portable --mkmodel Blocked/Player.mdl", "2>&1");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Blocked/Player.mdl: "), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("collision box"), std::string::npos) << run.strOut;
}

// A new user's first run in a fresh installation writes the level's textures and the default
// fonts with the engine's writers and loads each back; a place it cannot write to leaves
// "FILE: message" and exit code 1.
TEST_F(MakeWorldTest, TheTexturesAndFontsAreWrittenAndLoadBack)
{
  HostRun run = Run("--dedicated --game-id ZelkorEditor --mktextures", "2>&1");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  for (const char *strLine : {"Textures/ZT_Wall.tex: 2x2m(64x64) 7/7\n", "Textures/ZT_Floor.tex: 2x2m(64x64) 7/7\n",
                              "Textures/Editor/Default.TEX: 2x2m(64x64) 7/7\n",
                              "Fonts/Console1.tex: 0.12x0.06m(128x64) 1/7 A\n",
                              "Fonts/Console1.fnt: 8x8 cells, texture Fonts/Console1.tex\n",
                              "Fonts/Display3-narrow.tex: 0.12x0.12m(128x128) 1/8 A\n",
                              "Fonts/Display3-narrow.fnt: 8x16 cells, texture Fonts/Display3-narrow.tex\n"}) {
    EXPECT_NE(run.strOut.find(strLine), std::string::npos) << strLine << run.strOut;
  }
  // the pictures as drawn: the floor of two greys, the wall of bricks and grey mortar, the console
  // font's atlas white on transparent black
  auto colours = [&](const std::string &strPicture) {
    return hosttest::CommandOutput("convert '" + m_strTop + strPicture + "' -format '%k' info:");
  };
  EXPECT_EQ(colours("Temp/ZT_Floor.tga"), "2");
  EXPECT_GE(std::stoi(colours("Temp/ZT_Wall.tga")), 3);
  EXPECT_EQ(colours("Temp/Console1.tga"), "2");

  // a file where the fonts' directory would be: the walls are written, the first font is not
  ASSERT_EQ(system(("rm -rf '" + m_strTop + "Fonts' && echo x > '" + m_strTop + "Fonts'").c_str()), 0);
  run = Run("--dedicated --game-id ZelkorEditor --portable --mktextures", "2>&1");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Textures/ZT_Floor.tex: 2x2m(64x64) 7/7\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("\nFonts/Console1.tex: Cannot create file"), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("cells"), std::string::npos) << run.strOut;
}

// A demo that cannot be played ends the run with an error and the reason.
TEST_F(MakeWorldTest, ADemoThatCannotBePlayedEndsTheRun)
{
  HostRun run = Run("--dedicated --game-id ZelkorTest --portable --no-persist --demo Temp/Missing.dem", "2>&1");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Cannot play demo: "), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("Missing.dem"), std::string::npos) << run.strOut;
}

// CSG opens all the face area two rooms share: there a doorway must be that whole area.
TEST_F(MakeWorldTest, CSGRefusesDoorwaysSmallerThanTheSharedFace)
{
  const std::string strWorld = "world \"W\" RoomBase\nroom a 0 0 0 4 4 4\nroom b 4 0 0 8 4 4\n";
  std::ofstream(m_strTop + "Levels/Bad.zlv") << strWorld + "portal a b 4 1 1 4 2 2\n";
  HostRun run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld", " --csg");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Bad.zlv(4): the doorway is smaller than the face rooms 'a' and 'b' share, which CSG opens whole"),
            std::string::npos) << run.strOut;
  EXPECT_FALSE(Exists(m_strTop + "Levels/Bad.wld"));
  // built from sectors, the same level is good
  run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld");
  EXPECT_EQ(run.iExit, 0) << run.strOut;

  std::ofstream(m_strTop + "Levels/Whole.zlv") << strWorld + "portal b a 4 0 0 4 4 4\n";
  run = MakeWorld("Levels/Whole.zlv", "Levels/Whole.wld", " --csg");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("2 sectors, 2 portal links"), std::string::npos) << run.strOut;
}

// The test library's light and traveller come back from their file as they went in: a second
// save is the same file.
TEST_F(MakeWorldTest, ALevelWithTheTestLightAndATravellerResavesIdentically)
{
  std::ofstream(m_strTop + "Classes/Light.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZLight\n";
  std::ofstream(m_strTop + "Classes/Traveller.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZTraveller\n";
  std::ofstream(m_strTop + "Levels/Both.zlv") << "world \"W\" RoomBase\nroom a 0 0 0 4 4 4\n"
                                                 "light Light at 1 3 1 0 0 0 \"Flags\"=0x2\n"
                                                 "entity Traveller at 2 1 2 0 0 0 \"Value\"=7\n";
  for (const std::string strOptions : {"", " --csg"}) {
    HostRun run = MakeWorld("Levels/Both.zlv", "Levels/Both.wld", strOptions);
    EXPECT_EQ(run.iExit, 0) << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("1 lights"), std::string::npos) << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("resave identical\n"), std::string::npos) << strOptions << run.strOut;
  }
}

// A brush entity's box: a sector of its own beside the room's, its faces out, the entity at the
// middle of its floor; refused when its corners are the wrong way round.
TEST_F(MakeWorldTest, ABrushEntityGetsABoxOfItsOwn)
{
  std::ofstream(m_strTop + "Classes/Block.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZBlock\n";
  std::ofstream(m_strTop + "Levels/Door.zlv") << "world \"W\" RoomBase\nroom a 0 0 0 8 4 8\n"
                                                 "brush Block as door 3 0 1 5 3 2 texture Textures/ZT_Wall.tex \"Opacity\"=0.5\n";
  for (const std::string strOptions : {"", " --csg"}) {
    HostRun run = MakeWorld("Levels/Door.zlv", "Levels/Door.wld", strOptions);
    EXPECT_EQ(run.iExit, 0) << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("2 sectors, 0 portal links, 2 entities"), std::string::npos) << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("resave identical\n"), std::string::npos) << strOptions << run.strOut;
  }
  std::ofstream(m_strTop + "Levels/Bad.zlv") << "world \"W\" RoomBase\nroom a 0 0 0 8 4 8\nbrush Block 5 0 1 3 3 2\n"
                                                "brush Block 1 1 1 2 2 2 texture\n";
  HostRun run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld", "");
  EXPECT_EQ(run.iExit, 1);
  EXPECT_NE(run.strOut.find("Bad.zlv(3): a brush needs its lower corner first and some size on every axis"),
            std::string::npos) << run.strOut;
  std::ofstream(m_strTop + "Levels/Bad.zlv") << "world \"W\" RoomBase\nroom a 0 0 0 8 4 8\nbrush Block 1 1 1 2 2 2 texture\n";
  run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld", "");
  EXPECT_NE(run.strOut.find("Bad.zlv(3): usage: brush CLASS"), std::string::npos) << run.strOut;
}

// Rooms that would be built differently from sectors and by CSG, and numbers no world can
// hold, are refused the same way in both modes.
TEST_F(MakeWorldTest, LevelsBothModesWouldBuildDifferentlyAreRefused)
{
  const std::string strWorld = "world \"W\" RoomBase\nroom a 0 0 0 4 4 4\n";
  const std::pair<std::string, std::string> acase[] = {
    {strWorld + "room b 2 0 0 6 4 4\n", "Bad.zlv(3): room 'b' overlaps room 'a'"},
    {strWorld + "room b 1 1 1 2 2 2\n", "Bad.zlv(3): room 'b' overlaps room 'a'"},
    {strWorld + "room b 0 0 0 4 4 4\n", "Bad.zlv(3): room 'b' overlaps room 'a'"},
    {strWorld + "room b 4 0 0 8 4 4\n", "Bad.zlv(3): rooms 'a' and 'b' share face area without a portal"},
    {strWorld + "room b 4 0 0 8 4 inf\n", "Bad.zlv(3): 'inf' is not a number"},
    {strWorld + "room b 4 0 0 8 4 1e39\n", "Bad.zlv(3): '1e39' is not a number"},
    {strWorld + "room b 4 0 0 1e6 4 4\n", "Bad.zlv(3): '1e6' lies beyond the world's extent of 64000"},
    {strWorld + "entity Holder at 1 nan 1 0 0 0\n", "Bad.zlv(3): 'nan' is not a number"},
    {strWorld + "# " + std::string(1100, 'x') + "\n", "Bad.zlv(3): the line is longer than 1023 characters"},
  };
  for (const auto &c : acase) {
    for (const std::string strOptions : {"", " --csg"}) {
      std::ofstream(m_strTop + "Levels/Bad.zlv") << c.first;
      HostRun run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld", strOptions);
      EXPECT_EQ(run.iExit, 1) << c.first << strOptions;
      EXPECT_NE(run.strOut.find(c.second), std::string::npos) << c.first << strOptions << run.strOut;
      EXPECT_FALSE(Exists(m_strTop + "Levels/Bad.wld")) << c.first << strOptions;
    }
  }
  // a line of the longest length is read whole, and rooms that meet only at an edge are apart
  std::ofstream(m_strTop + "Levels/Edge.zlv") << strWorld + "room b 4 4 0 8 8 4 #" + std::string(1003, 'x') + "\n";
  for (const std::string strOptions : {"", " --csg"}) {
    HostRun run = MakeWorld("Levels/Edge.zlv", "Levels/Edge.wld", strOptions);
    EXPECT_EQ(run.iExit, 0) << strOptions << run.strOut;
    EXPECT_NE(run.strOut.find("2 sectors, 0 portal links"), std::string::npos) << strOptions << run.strOut;
  }
}

TEST_F(MakeWorldTest, BadLinesNameTheirPlaceAndWriteNothing)
{
  const std::string strWorld = "world \"W\" RoomBase\nroom a 0 0 0 4 4 4\nroom b 4 0 0 8 4 4\n";
  const std::string strJoined = strWorld + "portal a b 4 1 1 4 2 2\n";
  const std::pair<std::string, std::string> acase[] = {
    {"room a 0 0 0 1 1 1\n", "Bad.zlv(1): rooms come after the world"},
    {"world \"W\" Holder\n", "Bad.zlv(1): class 'Holder' is not a world base"},
    {"world \"W\" Missing\n", "Bad.zlv(1): "},
    {strWorld + "room c 1 1 1 0 2 2\n", "Bad.zlv(4): a room needs its lower corner first and some size on every axis"},
    {strWorld + "portal a b 4 1 1 4 2 2\nportal b a 4 2 2 4 3 3\n", "Bad.zlv(5): room 'b' has a doorway on that face already"},
    {strWorld + "portal a c 4 1 1 4 2 2\n", "Bad.zlv(4): unknown room 'c'"},
    {strWorld + "portal a b 3 1 1 3 2 2\n", "Bad.zlv(4): rooms 'a' and 'b' do not meet at the doorway"},
    {strWorld + "portal a b 4 1 1 4 2 9\n", "Bad.zlv(4): the doorway reaches beyond the rooms' faces"},
    {strWorld + "entity Holder at 1 1 1 0 0\n", "Bad.zlv(4): usage: entity CLASS [as LABEL] at x y z h p b"},
    {strJoined + "light Holder at 1 1 1 0 0 0\n", "Bad.zlv(5): class 'Holder' gives no light source"},
    {strWorld + "entity Holder at 1 1 1 0 0 0\n# note\nentity Holder at 1 x 1 0 0 0\n", "Bad.zlv(6): 'x' is not a number"},
    {strJoined + "entity Holder at 1 1 1 0 0 0 \"Target\"=@nobody\n", "Bad.zlv(5): '@nobody' names no labelled entity"},
    {strJoined + "entity Holder at 1 1 1 0 0 0 \"Weight\"=3\n", "Bad.zlv(5): class has no property 'Weight'"},
    {strJoined + "light Lamp at 1 1 1 0 0 0 \"Kind\"=Spot\n", "Bad.zlv(5): 'Spot' is no value of property 'Kind'"},
    {strWorld + "sky blue\n", "Bad.zlv(4): unknown directive 'sky'"},
    {strWorld + "world \"again\" RoomBase\n", "Bad.zlv(4): the world is declared already"},
    {strWorld + "room c 20 0 0 24 4 4 force 256\n", "Bad.zlv(4): a force index is 0 to 255"},
    {"world \"W\" RoomBase \"Weight\"=3\nroom a 0 0 0 4 4 4\n", "Bad.zlv(1): class has no property 'Weight'"},
    {"# nothing\n", "): the level declares no world"},
  };
  for (const auto &c : acase) {
    std::ofstream(m_strTop + "Levels/Bad.zlv") << c.first;
    HostRun run = MakeWorld("Levels/Bad.zlv", "Levels/Bad.wld");
    EXPECT_EQ(run.iExit, 1) << c.first;
    EXPECT_NE(run.strOut.find(c.second), std::string::npos) << c.first << run.strOut;
    EXPECT_FALSE(Exists(m_strTop + "Levels/Bad.wld")) << c.first;
  }
}

// A dedicated server given something else than a world names it and says what it is not, and
// fails: a directory, a saved game and a demo the host made, the level's text, random bytes.
TEST_F(MakeWorldTest, AServerGivenAFileThatIsNotAWorldNamesItAndFails)
{
  ASSERT_EQ(MakeWorld("Levels/ZT_Room.zlv", "Levels/ZT_Room.wld").iExit, 0);
  const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
  // a second into the game: a quick save, and the demo recorded from the start
  hosttest::Process &prcMaker = StartHost("maker", {"--dedicated", "--exec", strPort +
    "ZV_RecordDemo(\"Temp/Made.dem\"); extern INDEX zt_bSaved = 0; cmd_cmdOnTick = \"if (cmd_tmTick >= 1.0 && "
    "zt_bSaved == 0) { zt_bSaved = 1; gam_bQuickSave = 1; } if (cmd_tmTick >= 2.0) { ZV_Quit(0); }\";",
    "--world", "Levels/ZT_Room.wld", "--seconds", "60"});
  ASSERT_EQ(prcMaker.Exit(), 0) << prcMaker.Output();
  const std::string strSave = m_strRoot + "/home_maker/Zelkor-Engine/zelkorvremse/SaveGame/QuickSave.sav";
  ASSERT_EQ(ReadFile(strSave).substr(0, 4), "GAME");
  ASSERT_EQ(ReadFile(m_strTop + "Temp/Made.dem").substr(0, 4), "DEMO");
  std::ofstream(m_strTop + "Levels/Save.sav", std::ios::binary) << ReadFile(strSave);
  std::ofstream(m_strTop + "Levels/Demo.dem", std::ios::binary) << ReadFile(m_strTop + "Temp/Made.dem");
  std::mt19937 rng(5);
  std::string strRandom;
  for (int i = 0; i < 4096; i++) strRandom += char(rng() & 0xFF);
  std::ofstream(m_strTop + "Levels/Random.wld", std::ios::binary) << strRandom;
  ASSERT_EQ(mkdir((m_strTop + "Levels/Dir.wld").c_str(), 0755), 0);

  const struct {
    const char *strWorld;
    std::string strSays;
  } aCases[] = {
    {"Levels/Dir.wld", "Cannot start the session: Cannot open file `" + m_strTop + "Levels/Dir.wld' (Is a directory)"},
    {"Levels/Save.sav", "Cannot start the session: 'Levels/Save.sav' is not a world file\n"},
    {"Levels/Demo.dem", "Cannot start the session: 'Levels/Demo.dem' is not a world file\n"},
    {"Levels/ZT_Room.zlv", "Cannot start the session: 'Levels/ZT_Room.zlv' is not a world file\n"},
    {"Levels/Random.wld", "Cannot start the session: 'Levels/Random.wld' is not a world file\n"},
  };
  for (const auto &c : aCases) {
    const HostRun run = Run("--dedicated --exec '" + strPort + "' --world " + c.strWorld + " --seconds 60", "2>&1");
    EXPECT_EQ(run.iExit, 1) << c.strWorld << run.strOut;
    EXPECT_NE(run.strOut.find(c.strSays), std::string::npos) << c.strWorld << run.strOut;
    EXPECT_EQ(run.strOut.find("  started.\n"), std::string::npos) << c.strWorld << run.strOut;
  }
}

// A game across two host processes on loopback: a dedicated server on the repository's level
// and a headless client, each with its own user directory, on a port no one holds.
class HostGameTest : public HostTest {
protected:
  void SetUp() override
  {
    HostTest::SetUp();
    std::string strCommand = "mkdir -p '" + m_strTop + "Levels' '" + m_strTop + "Models' && cp -r '" ZE_HOST_DATA
                             "/Classes' '" ZE_HOST_TEXTURES "' '" + m_strTop + "' && cp '" ZE_HOST_LEVEL "' '" + m_strTop +
                             "Levels/' && cp '"
                             ZE_HOST_MODEL "' '" + m_strTop + "Models/' && cp '" ZE_ZTEST_LIB "' '" + m_strTop +
                             "Bin/libZTest.so'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  // The "ZV t=..." lines of a console by their tick.
  static std::map<std::string, std::string> Reports(const std::string &strOut)
  {
    std::map<std::string, std::string> mapReports;
    std::istringstream ss(strOut);
    std::string strLine;
    while (std::getline(ss, strLine)) {
      if (strLine.compare(0, 5, "ZV t=") == 0) mapReports[strLine.substr(0, strLine.find(' ', 5))] = strLine;
    }
    return mapReports;
  }
};

// A server and a demo need a game: without a game id they run the host's own game, not a
// crash for want of the network library. (A client without one runs in the README's test.)
TEST_F(HostGameTest, SessionsWithoutAGameIdRunTheHostsGame)
{
  HostRun run = Run("--dedicated --no-persist --exec 'net_iPort=" + std::to_string(hosttest::FreeUdpPort()) +
                    ";' --world Levels/ZT_Room.wld --seconds 0.5", "2>&1");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_TRUE(Exists(UserDir("zelkorvremse") + "ZelkorVrem.log"));
  run = Run("--no-persist --demo Temp/Missing.dem", "2>&1");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Cannot play demo: "), std::string::npos) << run.strOut;
}

TEST_F(HostGameTest, AClientJoinsADedicatedServerAndBothRunTheSameTicks)
{
  const std::string strPort = std::to_string(hosttest::FreeUdpPort());
  const std::string strOnTick = "cmd_cmdOnTick=\"ZV_ReportEachSecond();\";";
  hosttest::Process &prcServer =
    StartHost("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--exec",
                         "net_iPort=" + strPort + "; ser_bReportSyncOK=1; net_bDumpConnectionInfo=1; " + strOnTick,
                         "--world", "Levels/ZT_Room.wld"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));

  // the port is taken: a second server cannot start its session
  HostRun runSecond = Run("--dedicated --no-persist --game-id ZelkorSecond --exec 'net_iPort=" + strPort +
                          ";' --world Levels/ZT_Room.wld --seconds 1");
  EXPECT_EQ(runSecond.iExit, 1) << runSecond.strOut;

  // the client from an installation of its own: each machine keeps its default state there
  const std::string strClientTop = m_strRoot + "/client/";
  ASSERT_EQ(system(("cp -r '" + m_strTop + "' '" + strClientTop + "'").c_str()), 0);
  hosttest::Process &prcClient =
    StartHost("client", {"--no-persist", "--game-id", "ZelkorClient", "--player", "Walker", "--exec",
                         "net_iPort=" + strPort + "; zv_fMoveX=0.15; zv_fMoveZ=0.4; net_bDumpConnectionInfo=1; " + strOnTick,
                         "--client", "127.0.0.1", "--seconds", "31"},
              strClientTop);
  HostRun runClient;
  runClient.iExit = prcClient.Exit(31 + hosttest::WAIT_BOUND);
  runClient.strOut = prcClient.Output();
  EXPECT_EQ(runClient.iExit, 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strServerRun = prcServer.Output();

  EXPECT_NE(runClient.strOut.find("Sending statedelta request\n"), std::string::npos) << runClient.strOut;
  EXPECT_NE(runClient.strOut.find("Sending CRC request\n"), std::string::npos) << runClient.strOut;
  EXPECT_NE(runClient.strOut.find("  joined\n"), std::string::npos) << runClient.strOut;
  EXPECT_NE(strServerRun.find("Server: Client '127.0.0.1', CRC check OK\n"), std::string::npos) << strServerRun;
  EXPECT_NE(strServerRun.find("\n^oWalker^r joined\n"), std::string::npos) << strServerRun;
  // a check a second, from both machines, and all of them agree
  EXPECT_GE(CountOf(strServerRun, "SYNCOK: Client '127.0.0.1'"), 25) << strServerRun;
  EXPECT_EQ(CountOf(strServerRun + runClient.strOut, "SYNCBAD"), 0) << strServerRun;

  // the reports of a tick are the same on both machines
  const std::map<std::string, std::string> mapServer = Reports(strServerRun);
  const std::map<std::string, std::string> mapClient = Reports(runClient.strOut);
  int ctCommon = 0;
  for (const auto &itReport : mapClient) {
    const auto itServer = mapServer.find(itReport.first);
    if (itServer == mapServer.end()) continue;
    ctCommon++;
    EXPECT_EQ(itServer->second, itReport.second);
  }
  EXPECT_GE(ctCommon, 25) << runClient.strOut;

  // the player, started at the origin 1 m above the room's floor, drops onto it within a second
  // of joining, walks into the far wall (z 6, less its half-width) and slides along it, along x,
  // on both machines
  for (const auto *pmapReports : {&mapServer, &mapClient}) {
    std::vector<std::vector<float>> avPositions;
    for (const auto &itReport : *pmapReports) {
      const size_t iPlayer = itReport.second.find(" p0=(");
      float fX, fY, fZ;
      if (iPlayer != std::string::npos && sscanf(itReport.second.c_str() + iPlayer, " p0=(%f,%f,%f)", &fX, &fY, &fZ) == 3) {
        // the key is "ZV t=<seconds>": sorted by time, not by text
        avPositions.push_back({(float)atof(itReport.first.c_str() + 5), fX, fY, fZ});
      }
    }
    ASSERT_GE(avPositions.size(), 20u) << runClient.strOut;
    std::sort(avPositions.begin(), avPositions.end());
    const std::vector<float> &vFirst = avPositions.front(), &vLast = avPositions.back();
    EXPECT_GT(vLast[1] - vFirst[1], 2.0f) << strServerRun;
    EXPECT_NE(vLast[1], avPositions[avPositions.size() - 2][1]) << "still moving along x";
    EXPECT_NEAR(vLast[3], 5.5f, 0.0101f) << "at the wall";
    for (const std::vector<float> &v : avPositions) {
      if (v[0] >= vFirst[0] + 1.0f) {
        EXPECT_NEAR(v[2], -1.0f, 0.0101f) << strServerRun;
      }
      EXPECT_LE(v[3], 5.51f) << strServerRun;
    }
  }

  // both machines built the level's default state themselves, to the byte: "SESV", version 2,
  // the tick after the 20 warm-up ticks (0.05 added up 20 times: 0x3F800001), sequence 19,
  // level 0
  const std::string strServerState = ReadFile(m_strTop + "Temp/DefaultState.bin");
  const std::string strClientState = ReadFile(strClientTop + "Temp/DefaultState.bin");
  EXPECT_EQ(strServerState.substr(0, 20), std::string("SESV\x02\0\0\0\x01\0\x80\x3F\x13\0\0\0\0\0\0\0", 20));
  EXPECT_TRUE(strServerState == strClientState) << strServerState.size() << " " << strClientState.size();
}

// A client records the game it joined; its demo, played back headless, reports the same ticks
// with the same synchronised state and positions.
// A client that predicts the other players stays up and in step while a second player joins,
// leaves, joins again and leaves again: every game-stream block deletes the predictors before
// it acts, so no predictor outlives its player.
TEST_F(HostGameTest, APredictingClientStaysUpWhileAnotherPlayerComesAndGoes)
{
  const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
  hosttest::Process &prcServer = StartHost("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorTest", "--exec",
                                                      strPort + " ser_bReportSyncOK=1;", "--world", "Levels/ZT_Room.wld"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prcStayer =
    StartHost("stayer", {"--no-persist", "--game-id", "ZelkorTest", "--player", "Stayer", "--exec",
                         strPort + " cli_bPrediction=1; cli_bPredictRemotePlayers=1; zv_fMoveX=0.3;", "--client",
                         "127.0.0.1"});
  ASSERT_TRUE(prcServer.WaitForText("Stayer^r joined\n"));
  // the same person twice: one user directory, so one player character
  auto AwaitCount = [&](hosttest::Process &prc, const std::string &strLine, int ct) {
    for (int i = 0; i < hosttest::WAIT_BOUND * 10 && CountOf(prc.Output(), strLine) < ct; i++) usleep(100000);
    return CountOf(prc.Output(), strLine);
  };
  for (int iVisit = 1; iVisit <= 2; iVisit++) {
    hosttest::Process &prcVisitor = m_procs.Start(
      "visitor " + std::to_string(iVisit), m_strTop + "Bin/ZelkorVrem",
      {"--no-persist", "--game-id", "ZelkorTest", "--player", "Visitor", "--exec", strPort + " zv_fMoveZ=0.3;",
       "--client", "127.0.0.1", "--seconds", "4"},
      {"XDG_DATA_HOME=" + m_strRoot + "/home_visitor", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, "/", true);
    EXPECT_EQ(prcVisitor.Exit(4 + hosttest::WAIT_BOUND), 0);
    ASSERT_EQ(AwaitCount(prcStayer, "Visitor left\n", iVisit), iVisit);
  }
  // the stayer has played on through both visits
  EXPECT_TRUE(prcStayer.Running());
  EXPECT_EQ(prcStayer.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);

  const std::string strStayer = prcStayer.Output();
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(CountOf(strStayer, "Visitor joined\n"), 2) << strStayer;
  EXPECT_EQ(CountOf(strStayer, "Disconnected"), 0) << strStayer;
  EXPECT_EQ(CountOf(strServer, "SYNCBAD"), 0) << strServer;
  EXPECT_GE(CountOf(strServer, "SYNCOK: Client '127.0.0.1'"), 3) << strServer;
}

// A client behind a relay that drops 10 % of the datagrams each way (seeded) joins, walks and
// keeps up with the server for a minute: once it has caught up after joining, the ticks it
// reports come on average within half a second of the server's reports of them, and never
// later than a gap whose request or answer is lost five times over costs (the wait doubles
// from 0.1 s: the sixth request goes 6.3 s after the gap was found); both machines agree at
// every check. The relay is this test: it forwards between the client's port of its own and
// the server's.
TEST_F(HostGameTest, AClientOnALossyLinkKeepsUpWithTheServer)
{
  const int iServerPort = hosttest::FreeUdpPort();
  const int hFront = socket(AF_INET, SOCK_DGRAM, 0);
  const int hBack = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(hFront, (sockaddr *)&sin, sizeof(sin)), 0);
  ASSERT_EQ(bind(hBack, (sockaddr *)&sin, sizeof(sin)), 0);
  socklen_t slSize = sizeof(sin);
  getsockname(hFront, (sockaddr *)&sin, &slSize);
  const int iRelayPort = ntohs(sin.sin_port);

  const std::string strClientTop = m_strRoot + "/client/";
  ASSERT_EQ(system(("cp -r '" + m_strTop + "' '" + strClientTop + "'").c_str()), 0);
  hosttest::Process &prcServer =
    StartHost("server", {"--no-persist", "--dedicated", "--game-id", "ZelkorServer", "--exec",
                         "net_iPort=" + std::to_string(iServerPort) +
                           "; ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";",
                         "--world", "Levels/ZT_Room.wld"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prcClient =
    StartHost("client", {"--no-persist", "--game-id", "ZelkorClient", "--exec", "net_iPort=" + std::to_string(iRelayPort) + ";",
                         "--script", "Scripts/Walk.ini", "--client", "127.0.0.1", "--seconds", "60"},
              strClientTop);

  // the relay, and when each machine first reported each tick; every datagram may be lost,
  // the transport's hand-shake too
  std::mt19937 rng(15);
  std::uniform_real_distribution<double> dLoss(0.0, 1.0);
  sockaddr_in sinClient = {};
  bool bClientKnown = false;
  sockaddr_in sinServer = {};
  sinServer.sin_family = AF_INET;
  sinServer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sinServer.sin_port = htons(iServerPort);
  std::map<std::string, double> mapServerAt, mapClientAt;
  auto Note = [](const std::string &strOut, std::map<std::string, double> &mapAt, double dNow) {
    for (const auto &itReport : Reports(strOut)) mapAt.emplace(itReport.first, dNow);
  };
  const double dStart = hosttest::Now();
  auto Now = [&]() { return hosttest::Now() - dStart; };
  double dLastNote = -1.0;
  // the client's minute, and however long it takes to start and to join on a loaded machine
  while (Now() < 60.0 + hosttest::WAIT_BOUND) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(hFront, &fds);
    FD_SET(hBack, &fds);
    timeval tv = {0, 10000};
    if (select(std::max(hFront, hBack) + 1, &fds, NULL, NULL, &tv) > 0) {
      char ach[65536];
      if (FD_ISSET(hFront, &fds)) {
        socklen_t slFrom = sizeof(sinClient);
        const ssize_t sl = recvfrom(hFront, ach, sizeof(ach), 0, (sockaddr *)&sinClient, &slFrom);
        bClientKnown = true;
        if (sl >= 0 && dLoss(rng) >= 0.1) sendto(hBack, ach, sl, 0, (sockaddr *)&sinServer, sizeof(sinServer));
      }
      if (FD_ISSET(hBack, &fds)) {
        const ssize_t sl = recv(hBack, ach, sizeof(ach), 0);
        if (sl >= 0 && bClientKnown && dLoss(rng) >= 0.1) sendto(hFront, ach, sl, 0, (sockaddr *)&sinClient, sizeof(sinClient));
      }
    }
    if (Now() - dLastNote >= 0.05) {
      dLastNote = Now();
      Note(prcServer.Output(), mapServerAt, dLastNote);
      Note(prcClient.Output(), mapClientAt, dLastNote);
      if (!prcClient.Running()) {
        break;
      }
    }
  }
  const int iClientExit = prcClient.Exit(0.0);
  EXPECT_EQ(prcServer.Stop(), 0);
  close(hFront);
  close(hBack);

  const std::string strServer = prcServer.Output();
  const std::string strClient = prcClient.Output();
  EXPECT_EQ(iClientExit, 0);
  EXPECT_NE(strClient.find("  joined\n"), std::string::npos) << strClient;
  EXPECT_EQ(CountOf(strServer + strClient, "SYNCBAD"), 0) << strServer;
  // how far behind the server the client reported each tick, once it had caught up after joining
  // the map is ordered by text: the ticks' order is that of their numbers
  std::vector<std::pair<double, double>> aTickLag;
  for (const auto &itAt : mapClientAt) {
    const auto itServer = mapServerAt.find(itAt.first);
    if (itServer != mapServerAt.end()) aTickLag.emplace_back(atof(itAt.first.c_str() + 5), itAt.second - itServer->second);
  }
  std::sort(aTickLag.begin(), aTickLag.end());
  ASSERT_GE(aTickLag.size(), 40u) << strClient;
  // a client that falls behind on lost blocks lags ever more, so half its ticks lag long; a
  // loaded machine delays a tick here and there, which the median leaves out
  const size_t iSettled = 10;
  std::vector<double> aSettled;
  std::string strLags;
  for (size_t i = iSettled; i < aTickLag.size(); i++) {
    aSettled.push_back(aTickLag[i].second);
    strLags += std::to_string(int(aTickLag[i].first)) + ":" + std::to_string(aTickLag[i].second) + " ";
    EXPECT_LE(aTickLag[i].second, 6.5) << "tick " << aTickLag[i].first;
  }
  std::nth_element(aSettled.begin(), aSettled.begin() + aSettled.size() / 2, aSettled.end());
  EXPECT_LE(aSettled[aSettled.size() / 2], 0.5) << "lag of each tick: " << strLags;
}

TEST_F(HostGameTest, AClientsDemoPlaysBackTheSameReports)
{
  const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
  const std::string strOnTick = "cmd_cmdOnTick=\"ZV_ReportEachSecond();\";";
  hosttest::Process &prcServer = StartHost("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer",
                                                      "--exec", strPort, "--world", "Levels/ZT_Room.wld"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));

  const std::string strClientTop = m_strRoot + "/client/";
  ASSERT_EQ(system(("cp -r '" + m_strTop + "' '" + strClientTop + "'").c_str()), 0);
  hosttest::Process &prcClient =
    StartHost("client", {"--no-persist", "--game-id", "ZelkorClient", "--player", "Walker", "--exec",
                         strPort + " zv_fMoveX=1; " + strOnTick + " StartDemoRecording();", "--client", "127.0.0.1",
                         "--seconds", "8"},
              strClientTop);
  EXPECT_EQ(prcClient.Exit(8 + hosttest::WAIT_BOUND), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
  const std::string strClientOut = prcClient.Output();
  const std::string strDemo = ReadFile(strClientTop + "Temp/Recorded00.dem");
  ASSERT_GT(strDemo.size(), 8u);
  EXPECT_EQ(strDemo.substr(0, 4), "DEMO");
  EXPECT_EQ(strDemo.substr(strDemo.size() - 4), "DEND");

  hosttest::Process &prcDemo = StartHost("demo", {"--no-persist", "--game-id", "ZelkorClient", "--exec",
                                                  "dem_fSyncRate=20; " + strOnTick, "--demo", "Temp/Recorded00.dem"},
                                         strClientTop);
  EXPECT_EQ(prcDemo.Exit(), 0);
  const std::string strDemoOut = prcDemo.Output();

  // every tick the demo reports, the client reported the same way; the player is in most of
  // them (on a loaded machine it may join a tick or two after the first report)
  const std::map<std::string, std::string> mapClient = Reports(strClientOut);
  const std::map<std::string, std::string> mapDemo = Reports(strDemoOut);
  EXPECT_GE(mapDemo.size(), 4u);
  int ctWithPlayer = 0;
  for (const auto &itReport : mapDemo) {
    const auto itClient = mapClient.find(itReport.first);
    ASSERT_NE(itClient, mapClient.end()) << itReport.second;
    EXPECT_EQ(itReport.second, itClient->second);
    ctWithPlayer += itReport.second.find(" p0=(") != std::string::npos;
  }
  EXPECT_GE(ctWithPlayer, 4);

  // the same demo with the sequence number of its 60th block damaged: it plays the ticks before
  // that block as they were, then ends with the reason and exit code 1
  std::string strBroken = strDemo;
  size_t iBlock = 0;
  for (int iFound = 0; iFound < 60 && iBlock != std::string::npos; iFound++) {
    iBlock = strBroken.find("DTCK", iBlock + 1);
  }
  ASSERT_NE(iBlock, std::string::npos);
  strBroken[iBlock + 4] ^= 0x40;
  std::ofstream(strClientTop + "Temp/Broken.dem", std::ios::binary) << strBroken;
  hosttest::Process &prcBroken = StartHost("broken demo", {"--no-persist", "--game-id", "ZelkorClient", "--exec",
                                                           "dem_fSyncRate=20; " + strOnTick, "--demo", "Temp/Broken.dem"},
                                           strClientTop);
  EXPECT_EQ(prcBroken.Exit(), 1);
  const std::string strBrokenOut = prcBroken.Output();
  EXPECT_NE(strBrokenOut.find("Error while playing demo: Block "), std::string::npos) << strBrokenOut;
  const std::map<std::string, std::string> mapBroken = Reports(strBrokenOut);
  EXPECT_GE(mapBroken.size(), 1u);
  EXPECT_LT(mapBroken.size(), mapDemo.size());
  for (const auto &itReport : mapBroken) {
    const auto itDemo = mapDemo.find(itReport.first);
    ASSERT_NE(itDemo, mapDemo.end()) << itReport.second;
    EXPECT_EQ(itReport.second, itDemo->second);
  }
}

// SIGTERM ends a server whose tick is held up (here for two minutes, as a level's heavy work
// might hold it) 0.75 s later, as the signal's default action ends a process; a server in its
// loop ends cleanly with exit code 0, its persistent settings kept.
TEST_F(HostGameTest, SigtermEndsAStuckServerWithinASecond)
{
  std::ofstream(m_strTop + "Classes/Stall.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZStall\n";
  std::ofstream(m_strTop + "Levels/Stall.zlv") << "world \"Stall\" RoomBase\nroom hall -4 -1 -4 4 4 4\n"
                                                   "entity Stall at 0 1 0 0 0 0 \"At\"=0.5 \"Seconds\"=120\n";
  HostRun run = Run("--dedicated --game-id ZelkorEditor --portable --mkworld Levels/Stall.zlv Levels/Stall.wld", "2>&1");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const struct {
    const char *strLevel;
    const char *strWaitFor;
    int iExit;
  } aCases[] = {
    {"Levels/Stall.wld", "ZStall: holding the tick for 120 s\n", 128 + SIGTERM},
    {"Levels/ZT_Room.wld", "  started.\n", 0},
  };
  for (const auto &c : aCases) {
    const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
    hosttest::Process &prc = StartHost(std::string("server on ") + c.strLevel,
                                       {"--dedicated", "--exec", strPort, "--world", c.strLevel});
    ASSERT_TRUE(prc.WaitForText(c.strWaitFor));
    const double dSignal = hosttest::Now();
    kill(prc.Pid(), SIGTERM);
    EXPECT_EQ(prc.Exit(), c.iExit) << c.strLevel;
    // a clean shut-down takes what it takes
    if (c.iExit != 0) {
      EXPECT_LT(hosttest::Now() - dSignal, hosttest::SIGNAL_END_SECONDS) << c.strLevel;
    }
  }
  EXPECT_TRUE(Exists(m_strRoot + "/home_server on Levels/ZT_Room.wld/Zelkor-Engine/zelkorvremse/Scripts/PersistentSymbols.ini"));
}

// One value of a SoX "stat" report, such as "RMS     amplitude" or "Rough   frequency".
double SoxStat(const std::string &strInput, int iChannel, const char *strField)
{
  const std::string strCommand = "sox " + strInput + " -n remix " + std::to_string(iChannel) + " stat 2>&1";
  const std::string strReport = hosttest::CommandOutput(strCommand);
  const size_t iField = strReport.find(strField);
  EXPECT_NE(iField, std::string::npos) << strCommand << "\n" << strReport;
  return iField == std::string::npos ? -1.0 : atof(strReport.c_str() + strReport.find(':', iField) + 1);
}

// The disk driver's recording of a run, from its first frame that is not silent to its last
// (all of it when it is silent throughout): what the sound played, as a raw file for SoX.
// What the disk driver recorded of a sound, as SoX reads it: the sounding frames (stereo, 16 bits).
// Silence before and after is cut, and so is every gap of over 64 silent frames within: a mixer
// that a busy machine leaves unscheduled for a moment records such gaps, while a sine never holds
// more than a frame or two of silence.
std::string PlayedPart(const std::string &strRaw)
{
  std::ifstream f(strRaw, std::ios::binary);
  const std::string strAll((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const uint32_t *pul = (const uint32_t *)strAll.data();
  const size_t ctFrames = strAll.size() / 4;
  const size_t ctLongGap = 64;
  std::string strPart;
  size_t iFrame = 0;
  while (iFrame < ctFrames) {
    size_t iEnd = iFrame;
    while (iEnd < ctFrames && pul[iEnd] == 0) iEnd++;
    const bool bEdge = iFrame == 0 || iEnd == ctFrames;
    if (iEnd > iFrame && !bEdge && iEnd - iFrame <= ctLongGap) {
      strPart.append(strAll, iFrame * 4, (iEnd - iFrame) * 4);
    }
    iFrame = iEnd;
    while (iEnd < ctFrames && pul[iEnd] != 0) iEnd++;
    strPart.append(strAll, iFrame * 4, (iEnd - iFrame) * 4);
    iFrame = iEnd;
  }
  if (strPart.empty()) strPart = strAll;
  const std::string strPath = strRaw + ".played";
  std::ofstream(strPath, std::ios::binary) << strPart;
  return "-t raw -r 44100 -e signed -b 16 -c 2 -L '" + strPath + "'";
}

double Decibels(double fRatio)
{
  return 20.0 * log10(fRatio);
}

// The host's sound plays a SoX sine as it is, in 3D as the listener hears it, and not at all
// beyond its falloff; each run records into its own file through SDL's disk driver.
TEST_F(HostTest, ShellPlaysSoundsThroughTheListener)
{
  const std::string strSine = m_strTop + "Sounds/Sine.wav";
  std::string strCommand = "mkdir -p '" + m_strTop + "Sounds' && sox -D -r 44100 -n -b 16 -c 2 '" + strSine +
                           "' synth 1 sine 1000 vol 0.5";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  auto Play = [&](const std::string &strName, const std::string &strExec) {
    const std::string strRaw = m_strRoot + "/" + strName + ".raw";
    HostRun run = Run("--no-persist --exec 'snd_iFormat=3; snd_fLRFilter=0;' --exec '" + strExec + "' --seconds 2",
                      "2>/dev/null", "dummy", "disk", strRaw);
    EXPECT_EQ(run.iExit, 0) << run.strOut;
    return PlayedPart(strRaw);
  };

  const std::string strPlain = Play("plain", "ZV_PlaySound(\"Sounds/Sine.wav\", 0);");
  double afPlain[3];
  for (int iChannel : {1, 2}) {
    SCOPED_TRACE(iChannel);
    EXPECT_NEAR(SoxStat(strPlain, iChannel, "Rough   frequency"), 1000.0, 3.0);
    afPlain[iChannel] = SoxStat(strPlain, iChannel, "RMS     amplitude");
    EXPECT_NEAR(Decibels(afPlain[iChannel] / SoxStat("'" + strSine + "'", iChannel, "RMS     amplitude")), 0.0, 0.1);
  }

  // falloff 40, hot spot 10, the listener 20 to the right: fade 2/3, a quarter of it, and the
  // far (right) ear 0.9 of that at the pan strength 0.1
  const std::string str3D =
    Play("3d", "zv_fListenerX=20.0; ZV_Set3DSound(40.0, 10.0, 1.0, 1.0); ZV_PlaySound(\"Sounds/Sine.wav\", 2);");
  EXPECT_NEAR(Decibels(SoxStat(str3D, 1, "RMS     amplitude") / afPlain[1]), Decibels(1.0 / 6.0), 0.1);
  EXPECT_NEAR(Decibels(SoxStat(str3D, 2, "RMS     amplitude") / afPlain[2]), Decibels(0.15), 0.1);

  const std::string strFar =
    Play("far", "zv_fListenerX=50.0; ZV_Set3DSound(40.0, 10.0, 1.0, 1.0); ZV_PlaySound(\"Sounds/Sine.wav\", 3);");
  for (int iChannel : {1, 2}) {
    EXPECT_EQ(SoxStat(strFar, iChannel, "Maximum amplitude"), 0.0);
  }

  // a file that cannot be played says why
  Play("missing", "ZV_PlaySound(\"Sounds/Missing.wav\", 0); ZV_StopSound();");
  EXPECT_NE(ReadFile(UserDir() + "ZelkorVrem.log").find("Cannot open file"), std::string::npos);
}

// Ogg Vorbis and MPEG audio streams of one sine, each from disk and stored in a group archive,
// play as the WAV of the same sine does: the same tone at the same level, recorded by SDL's disk
// driver. The runs go one after another: the disk driver writes in real time, and a starved
// mixer would record gaps.
TEST_F(HostTest, ShellPlaysEncodedSoundsAsItPlaysWaves)
{
  ASSERT_TRUE(encodedtest::MakeEncodedAudio(m_strTop + "Sounds"));
  const std::string strZip = "cd '" + m_strTop + "' && python3 -c \"import zipfile\n"
                             "with zipfile.ZipFile('Sounds.gro', 'w') as z:\n"
                             "    z.write('Sounds/Sine.ogg', 'Zipped/Sine.ogg')\n"
                             "    z.write('Sounds/Sine.MP3', 'Zipped/Sine.mp3')\n\"";
  ASSERT_EQ(system(strZip.c_str()), 0);
  double afWave[3];
  for (const char *strSound : {"Sounds/Sine.wav", "Sounds/Sine.ogg", "Sounds/Sine.MP3", "Zipped/Sine.ogg",
                               "Zipped/Sine.mp3"}) {
    SCOPED_TRACE(strSound);
    const std::string strRaw = m_strRoot + "/played.raw";
    HostRun run = Run("--no-persist --exec 'snd_iFormat=3;' --exec 'ZV_PlaySound(\"" + std::string(strSound) +
                      "\", 0);' --seconds 1.5", "2>/dev/null", "dummy", "disk", strRaw);
    ASSERT_EQ(run.iExit, 0);
    const std::string strLog = ReadFile(UserDir() + "ZelkorVrem.log");
    EXPECT_NE(strLog.find("  vorbisfile shared library loaded, ogg playing enabled\n"
                          "  Quorix shared library loaded, mpx playing enabled\n"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("for streaming"), std::string::npos) << strLog;
    const std::string strPlayed = PlayedPart(strRaw);
    for (int iChannel : {1, 2}) {
      EXPECT_NEAR(SoxStat(strPlayed, iChannel, "Rough   frequency"), 1000.0, 5.0) << iChannel;
      const double fRms = SoxStat(strPlayed, iChannel, "RMS     amplitude");
      if (std::string(strSound) == "Sounds/Sine.wav") {
        afWave[iChannel] = fRms;
      } else {
        EXPECT_NEAR(Decibels(fRms / afWave[iChannel]), 0.0, 1.0) << iChannel;
      }
    }
  }
}

}  // namespace
