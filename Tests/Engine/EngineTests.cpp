#include "Base/StreamTestSupport.h"

#include <Engine/Engine.h>
#include <Engine/Base/Memory.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/SDL/SDLEvents.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Sound/SoundProfile.h>
#include <Engine/World/WorldEditingProfile.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PacketBuffer.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CShader.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using streamtest::ReadFile;

namespace {

// The test programs' installation is the build directory: a player class is put there for a
// test and taken away after it, giving back the host's own class file that the build lays out
// there. The loader tests' library stands in for the game's.
struct PlayerClassFile {
  std::string strClasses = ZE_TEST_BINARY_DIR "/Classes";
  std::string strPlayer;
  std::string strSaved;
  bool bHadFile;
  bool bMadeClasses;
  explicit PlayerClassFile(const char *strName) : strPlayer(strClasses + "/" + strName)
  {
    bMadeClasses = mkdir(strClasses.c_str(), 0700) == 0;
    std::ifstream fOld(strPlayer, std::ios::binary);
    bHadFile = fOld.good();
    if (bHadFile) {
      strSaved.assign(std::istreambuf_iterator<char>(fOld), std::istreambuf_iterator<char>());
    }
    std::ofstream(strPlayer) << "Package: TFNM Tests\\LoaderProbe.dll\nClass: CPlayer\n";
  }
  ~PlayerClassFile()
  {
    if (bHadFile) {
      std::ofstream(strPlayer, std::ios::binary) << strSaved;
      return;
    }
    remove(strPlayer.c_str());
    if (bMadeClasses) {
      rmdir(strClasses.c_str());
    }
  }
};

// Each test starts the engine in its own process with the user directory in /tmp.
class EngineTest : public ::testing::Test {
protected:
  std::string m_strHome;

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_engine_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strHome = strTemplate;
    setenv("XDG_DATA_HOME", m_strHome.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _bDedicatedServer = TRUE;
    streamtest::EnableStreamsOnce();
  }
  void TearDown() override
  {
    ZE_EndEngine();
    std::string strCommand = "rm -rf '" + m_strHome + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }
};

TEST_F(EngineTest, StartsWithoutGameIDAndStopsInOrder)
{
  testing::internal::CaptureStdout();
  ZE_InitEngine("ZelkorVrem", "");
  std::string strOut = testing::internal::GetCapturedStdout();

  // the user directory is named after "UnknownGame", and the log lies in it
  std::string strUserDir = m_strHome + "/Zelkor-Engine/UnknownGame/";
  EXPECT_STREQ(_fnmUserDir.str_String, strUserDir.c_str());
  EXPECT_STREQ(_strLogFile.str_String, "ZelkorVrem");
  std::string strLog = ReadFile(strUserDir + "ZelkorVrem.log");
  EXPECT_EQ(strLog, strOut);

  std::vector<std::string> astrLines = {
    "--- Zelkor Engine Startup ---\n", "  ZelkorEngine Build: 10000.10\n\n", "Running 64-bit version\n",
    "Executable: ", "Assumed engine data directory: ", "Assumed mods library directory: ",
    "Examining underlying OS...\n  Type: Mac OS X\n  Version: 10.6.0\n\n", "Detecting CPU...\n  Vendor: ",
    "  MMX : Yes\n  CMOV: Yes\n  Clock: ", "Current mod: <none>\n", "Loading group files...\n",
    "Detecting input devices...\n  joysticks found: ", "Dedicated server; not initializing sound.\n",
    "\nWARNING: Gamma, brightness and contrast are not adjustable!\n\n",
  };
  size_t iPos = 0;
  for (const std::string &strLine : astrLines) {
    size_t iFound = strLog.find(strLine, iPos);
    ASSERT_NE(iFound, std::string::npos) << "'" << strLine << "' after " << iPos << " in\n" << strLog;
    iPos = iFound + strLine.size();
  }

  EXPECT_NE(_pFileSystem, nullptr);
  EXPECT_NE(_pEntityClassStock, nullptr);
  EXPECT_NE(_pShaderStock, nullptr);
  EXPECT_NE(_pConsole, nullptr);
  EXPECT_NE(_pShell, nullptr);
  EXPECT_NE(_pTimer, nullptr);
  EXPECT_NE(_pGfx, nullptr);
  EXPECT_NE(_pSound, nullptr);
  EXPECT_NE(_pInput, nullptr);
  EXPECT_EQ(_pNetwork, nullptr);       // no game id: no network library
  EXPECT_FALSE(_bWorldEditorApp);
  EXPECT_EQ(_pShell->GetINDEX("sys_iGameBits"), 64);
  EXPECT_EQ(_pShell->GetINDEX("sys_iSysPath"), 0);
  EXPECT_EQ(_pShell->GetINDEX("sys_bCPUHasMMX"), 1);
  // the clock reported is the timer's measured counter rate
  const DOUBLE dMHz = (DOUBLE)_pTimer->tm_llCounterFrequency / 1000000.0;
  char achClock[64];
  snprintf(achClock, sizeof(achClock), "  Clock: %.0fMHz\n", dMHz);
  EXPECT_NE(strLog.find(achClock), std::string::npos) << achClock;
  EXPECT_EQ(_pShell->GetINDEX("sys_iCPUMHz"), (INDEX)dMHz);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("fTickQuantum"), 0.05f);
  EXPECT_STREQ(_pShell->GetString("sys_strModName").str_String, "");

  // six distinct message codes, registered in order
  std::vector<ULONG> aulCodes = {WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_PAINT};
  for (size_t i = 1; i < aulCodes.size(); i++) {
    EXPECT_GT(aulCodes[i], aulCodes[i - 1]);
    EXPECT_GE(aulCodes[i - 1], (ULONG)SDL_USEREVENT);
  }

  ZE_UpdateWindowHandle(reinterpret_cast<void *>(0x1234));
  _bNeedPretouch = TRUE;
  ZE_PretouchIfNeeded();
  EXPECT_FALSE(_bNeedPretouch);

  // entity classes stay in their stock without users until the shell's function frees them
  PlayerClassFile pcf("StockProbe.ecl");   // a name of its own: tests run side by side
  CEntityClass *pec = _pEntityClassStock->Obtain_t(CTString("Classes/StockProbe.ecl"));
  _pShell->Execute("FreeUnusedStock();");
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 1);
  _pEntityClassStock->Release(pec);
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 1);
  _pShell->Execute("FreeUnusedStock();");
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 0);

  ZE_EndEngine();
  EXPECT_EQ(_pEntityClassStock, nullptr);
  EXPECT_EQ(_pAnimStock, nullptr);
  EXPECT_EQ(_pShaderStock, nullptr);
  EXPECT_EQ(_pNetwork, nullptr);
  EXPECT_EQ(_pInput, nullptr);
  EXPECT_EQ(_pSound, nullptr);
  EXPECT_EQ(_pGfx, nullptr);
  EXPECT_EQ(_pTimer, nullptr);
  EXPECT_EQ(_pShell, nullptr);
  EXPECT_EQ(_pConsole, nullptr);
  EXPECT_EQ(_pFileSystem, nullptr);
  EXPECT_EQ(_pfdDisplayFont, nullptr);
  EXPECT_EQ(_pfdConsoleFont, nullptr);
  // every profiling form is emptied
  CProfileForm *appf[] = {_pfGfxProfile, _pfModelProfile, _pfSoundProfile, _pfNetworkProfile, _pfRenderProfile,
                          _pfWorldEditingProfile, _pfPhysicsProfile};
  for (size_t i = 0; i < sizeof(appf) / sizeof(appf[0]); i++) {
    EXPECT_EQ(appf[i]->pfm_aCounters.Count(), 0) << i;
    EXPECT_EQ(appf[i]->pfm_aTimers.Count(), 0) << i;
    EXPECT_STREQ(appf[i]->pfm_strTitle.str_String, "") << i;
  }
  // console output after shut-down is dropped, and a second shut-down deletes nothing
  CPrintF("after the end\n");
  ZE_EndEngine();
  EXPECT_EQ(ReadFile(strUserDir + "ZelkorVrem.log"), strLog);
}

TEST_F(EngineTest, StartupDeclarationsInOrder)
{
  ZE_InitEngine("ZelkorVrem", "");
  const char *astrNames[] = {
    "con_bNoWarnings", "wld_bFastObjectOptimization", "mth_fCSGEpsilon", "fil_bPreferZips", "sys_strOS",
    "sys_iOSMajor", "sys_iOSMinor", "sys_iOSBuild", "sys_strOSMisc", "sys_strCPUVendor", "sys_iCPUType",
    "sys_iCPUFamily", "sys_iCPUModel", "sys_iCPUStepping", "sys_bCPUHasMMX", "sys_bCPUHasCMOV", "sys_iCPUMHz",
    "sys_iRAMPhys", "sys_iRAMSwap", "sys_iHDDSize", "sys_iHDDFree", "sys_strModName", "sys_strModExt",
    "sys_iGameBits", "sys_iSysPath", "FreeUnusedStock", "fTickQuantum",
  };
  INDEX iLast = -1;
  for (const char *strName : astrNames) {
    CShellSymbol *pss = _pShell->GetSymbol(strName, TRUE);
    ASSERT_NE(pss, nullptr) << strName;
    EXPECT_TRUE(pss->IsDeclared()) << strName;
    INDEX iSymbol = _pShell->sh_assSymbols.Index(pss);
    EXPECT_GT(iSymbol, iLast) << strName;
    iLast = iSymbol;
  }
  struct { const char *strName; ULONG ulFlags; } aFlags[] = {
    {"con_bNoWarnings", SSF_USER}, {"fil_bPreferZips", SSF_USER | SSF_PERSISTENT},
    {"sys_iCPUMHz", SSF_USER | SSF_CONSTANT}, {"fTickQuantum", SSF_USER | SSF_CONSTANT},
  };
  for (auto &c : aFlags) {
    EXPECT_EQ(_pShell->GetSymbol(c.strName, TRUE)->ss_ulFlags, c.ulFlags) << c.strName;
  }
  // the processor constants cannot be changed from shell text
  _pShell->Execute("sys_iCPUMHz = 1;");
  EXPECT_NE(_pShell->GetINDEX("sys_iCPUMHz"), 1);
}

TEST_F(EngineTest, GameIDNamesTheUserDirectoryAndDeclaresTheNetworkSettings)
{
  PlayerClassFile pcf("Player.ecl");
  _strLogFile = "Custom";
  ZE_InitEngine("ZelkorVrem", "ZelkorEditor");
  EXPECT_TRUE(_bWorldEditorApp);
  std::string strUserDir = m_strHome + "/Zelkor-Engine/ZelkorEditor/";
  EXPECT_STREQ(_fnmUserDir.str_String, strUserDir.c_str());
  EXPECT_STREQ(_strLogFile.str_String, "Custom");
  EXPECT_NE(ReadFile(strUserDir + "Custom.log").find("--- Zelkor Engine Startup ---"), std::string::npos);
  ASSERT_NE(_pNetwork, nullptr);
  EXPECT_EQ(_pShell->GetINDEX("inp_ctJoysticksAllowed"), 8);
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("inp_fMouseSensitivity"), 1.0f);
  EXPECT_EQ(_pShell->GetINDEX("net_bReportCRC"), 0);
  EXPECT_EQ(_pShell->GetINDEX("net_iPort"), 25600);
  EXPECT_EQ(_pShell->GetINDEX("net_iMaxSendRetries"), 10);
  // the link settings are the fields of the transport's shared links
  _pShell->SetFLOAT("net_fLimitBandwidthSend", 8000.0f);
  EXPECT_EQ(_pbsSend.pbs_fBandwidthLimit, 8000.0f);
  _pShell->SetFLOAT("net_fLimitBandwidthSend", 0.0f);
  EXPECT_EQ(_pShell->GetINDEX("net_iCompression"), 1);
  EXPECT_EQ(_pShell->GetSymbol("net_iCompression", TRUE)->ss_ulFlags, SSF_USER | SSF_PERSISTENT);
  EXPECT_EQ(_pShell->GetINDEX("cli_iMaxBPS"), 4000);
  ZE_EndEngine();
  EXPECT_EQ(_pNetwork, nullptr);
  _strLogFile = "";
  _bWorldEditorApp = FALSE;
}

// A portable installation keeps its log beside the game data, not in the user directory. The
// log's name is the test's own: other programs of the build may be running from the same place.
TEST_F(EngineTest, PortableVersionLogsInTheApplicationDirectory)
{
  _bPortableVersion = TRUE;
  _strLogFile = "PortableLogProbe";
  ZE_InitEngine("ZelkorVrem", "");
  std::string strLog = std::string(_fnmApplicationPath.str_String) + "PortableLogProbe.log";
  std::string strUserLog = std::string(_fnmUserDir.str_String) + "PortableLogProbe.log";
  ZE_EndEngine();
  _bPortableVersion = FALSE;
  _strLogFile = "";
  EXPECT_NE(ReadFile(strLog).find("--- Zelkor Engine Startup ---"), std::string::npos);
  EXPECT_NE(access(strUserLog.c_str(), F_OK), 0);
  remove(strLog.c_str());
}

// The test programs' installation is the build directory, where the build's host wrote the two
// default fonts.
TEST_F(EngineTest, DefaultFontsLoadWithTheirSpacing)
{
  ZE_InitEngine("ZelkorVrem", "");

  // without the font files start-up cannot go on (an installation without them, in the child only)
  char strEmpty[] = "/tmp/ze_nofonts_XXXXXX";
  ASSERT_NE(mkdtemp(strEmpty), nullptr);
  EXPECT_EXIT(
    {
      _fnmApplicationPath = CTString((std::string(strEmpty) + "/").c_str());
      ZE_LoadDefaultFonts();
    },
    testing::ExitedWithCode(1), "");
  rmdir(strEmpty);
  EXPECT_NE(ReadFile(std::string(_fnmUserDir.str_String) + "ZelkorVrem.log")
              .find("FatalError:\nError loading font: "), std::string::npos);

  ZE_LoadDefaultFonts();
  ASSERT_NE(_pfdDisplayFont, nullptr);
  ASSERT_NE(_pfdConsoleFont, nullptr);
  EXPECT_EQ(_pfdDisplayFont->fd_pixCharSpacing, 0);
  EXPECT_EQ(_pfdDisplayFont->fd_pixLineSpacing, 1);
  EXPECT_FALSE(_pfdDisplayFont->fd_bFixedWidth);
  EXPECT_EQ(_pfdConsoleFont->fd_pixCharSpacing, -1);
  EXPECT_EQ(_pfdConsoleFont->fd_pixLineSpacing, 1);
  EXPECT_TRUE(_pfdConsoleFont->fd_bFixedWidth);
  struct { CFontData *pfd; const char *strTexture; INDEX pixCellHeight, pixAtlasHeight; } afonts[] = {
    {_pfdConsoleFont, "Fonts/Console1.tex", 8, 64},
    {_pfdDisplayFont, "Fonts/Display3-narrow.tex", 16, 128},
  };
  for (const auto &f : afonts) {
    SCOPED_TRACE(f.strTexture);
    const CFontData &fd = *f.pfd;
    ASSERT_NE(fd.fd_ptdTexture, nullptr);
    EXPECT_EQ(std::string(fd.fd_ptdTexture->GetName()), f.strTexture);
    EXPECT_EQ(fd.fd_ptdTexture->GetPixWidth(), 128);
    EXPECT_EQ(fd.fd_ptdTexture->GetPixHeight(), f.pixAtlasHeight);
    EXPECT_TRUE(fd.fd_ptdTexture->td_ulFlags & TEX_CONSTANT);
    EXPECT_EQ(fd.fd_pixCharWidth, 8);
    EXPECT_EQ(fd.fd_pixCharHeight, f.pixCellHeight);
    // 'A' is the 34th printable character: row 2, column 1; its glyph fills columns 1 to 5
    EXPECT_EQ(fd.fd_afcdChars['A'].fcd_pixX, 8);
    EXPECT_EQ(fd.fd_afcdChars['A'].fcd_pixY, 2 * f.pixCellHeight);
    EXPECT_EQ(fd.fd_afcdChars['A'].fcd_pixStart, 1);
    EXPECT_EQ(fd.fd_afcdChars['A'].fcd_pixEnd, 6);
    EXPECT_EQ(fd.fd_afcdChars[' '].fcd_pixStart, 0);
    EXPECT_EQ(fd.fd_afcdChars[' '].fcd_pixEnd, 4);
  }

  // the fonts go after the stocks and the timer: their textures must still be freed, and the
  // sanitizer build's leak check sees whether they are
  ZE_EndEngine();
  EXPECT_EQ(_pfdDisplayFont, nullptr);
  EXPECT_EQ(_pfdConsoleFont, nullptr);
}

}  // namespace
