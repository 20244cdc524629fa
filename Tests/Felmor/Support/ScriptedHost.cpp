#include "ScriptedHost.h"
#include "GameInstall.h"

#include "../../Host/HostProcessTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace felmortest {

ScriptedHost::ScriptedHost(void)
{
  char strTemplate[] = "/tmp/ze_felmor_host_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    ADD_FAILURE() << "no directory for the scripted host";
    return;
  }
  sh_strDir = std::string(strTemplate) + "/";
  EXPECT_TRUE(LayOutGame(sh_strDir));
  const std::string strCommand = "mkdir -p '" + sh_strDir + "Levels' '" + sh_strDir + "Scripts' && cp '" ZE_HOST_EXE "' '" +
                                 sh_strDir + "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" + sh_strDir + "Bin/' && ln -s '"
                                 ZE_ZTEST_LIB "' '" + sh_strDir + "Bin/libZTest.so' && ln -s '" ZE_GAME_DIR "/ZData.gro' '" +
                                 sh_strDir + "ZData.gro'";
  EXPECT_EQ(system(strCommand.c_str()), 0) << strCommand;
}

void ScriptedHost::WriteTestClass(const std::string &strClass)
{
  WriteFile("Classes/ZTest/" + strClass + ".ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZ" + strClass + "\n");
}

ScriptedHost::~ScriptedHost(void)
{
  if (sh_strDir != "") {
    const std::string strCommand = "rm -rf '" + sh_strDir + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }
}

void ScriptedHost::WriteFile(const std::string &strFile, const std::string &strBytes)
{
  std::string strPath = sh_strDir + strFile;
  for (char &ch : strPath) {
    ch = ch == '\\' ? '/' : ch;
  }
  const std::string strCommand = "mkdir -p '" + strPath.substr(0, strPath.rfind('/')) + "'";
  EXPECT_EQ(system(strCommand.c_str()), 0);
  std::ofstream(strPath, std::ios::binary) << strBytes;
}

ScriptRun ScriptedHost::Host(const std::string &strArguments, double dBound)
{
  return Play("--dedicated " + strArguments, dBound);
}

ScriptRun ScriptedHost::Play(const std::string &strArguments, double dBound)
{
  hosttest::Processes procs;
  hosttest::Process &prc =
      procs.Start("host", "/bin/sh", {"-c", "exec '" + sh_strDir + "Bin/ZelkorVrem' --game-id Felmor --portable --stepped " + strArguments},
                  {"XDG_DATA_HOME=" + sh_strDir + "home", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, "/");
  ScriptRun run;
  run.iExit = prc.Exit(dBound);
  run.strOut = prc.Output();
  return run;
}

ScriptRun ScriptedHost::Run(const std::string &strEntities, const std::string &strTickScript, double dBound)
{
  return RunLevel("world \"Rig\" WorldBase\nroom hall -16 -4 -16 16 12 16\n" + strEntities, strTickScript, dBound);
}

ScriptRun ScriptedHost::RunLevel(const std::string &strLevel, const std::string &strTickScript, double dBound)
{
  WriteFile("Levels/Rig.zlv", strLevel);
  ScriptRun runBuild = Host("--mkworld Levels/Rig.zlv Levels/Rig.wld", dBound);
  if (runBuild.iExit != 0) {
    return runBuild;
  }
  return Serve(strTickScript, dBound);
}

ScriptRun ScriptedHost::Serve(const std::string &strTickScript, double dBound)
{
  WriteFile("Scripts/RigTick.ini", strTickScript + "\n");
  WriteFile("Scripts/Rig.ini", "cmd_cmdOnTick = \"include \\\"Scripts/RigTick.ini\\\";\";\n");
  const int iPort = hosttest::FreeUdpPort();
  return Host("--no-persist --exec 'net_iPort=" + std::to_string(iPort) +
                  ";' --script Scripts/Rig.ini --world Levels/Rig.wld",
              dBound);
}

ScriptRun ScriptedHost::PlayLevels(const std::vector<std::pair<std::string, std::string>> &aLevels,
                                   const std::string &strScript, double dBound)
{
  for (const auto &level : aLevels) {
    WriteFile(level.first + ".zlv", level.second);
    ScriptRun runBuild = Host("--mkworld " + level.first + ".zlv " + level.first + ".wld", dBound);
    if (runBuild.iExit != 0) {
      return runBuild;
    }
  }
  WriteFile("Scripts/Play.ini", strScript + "\n");
  return Play("--no-persist --play " + aLevels[0].first + ".wld --script Scripts/Play.ini", dBound);
}

ScriptRun ScriptedHost::PlayOneRoom(void)
{
  return PlayLevels({{"Levels/Start", "world \"Rig\" WorldBase\nroom hall -16 -4 -16 16 12 16\n"
                                      "entity PlayerMarker at 0 0 0 0 0 0 \"Name\"=Start\n"}},
                    "zv_bInput = 0;\n"
                    "ZV_At(1.5, \"ZV_ReportPlayers(\\\"on\\\"); ZV_Quit(0);\");\n");
}

}  // namespace felmortest
