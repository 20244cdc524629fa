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
                                 sh_strDir + "Bin/' && ln -s '" ZE_ZTEST_LIB "' '" + sh_strDir + "Bin/libZTest.so'";
  EXPECT_EQ(system(strCommand.c_str()), 0) << strCommand;
  WriteFile("Classes/ZTest/RoomBase.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZRoomBase\n");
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
  hosttest::Processes procs;
  hosttest::Process &prc =
      procs.Start("host", "/bin/sh", {"-c", "exec '" + sh_strDir + "Bin/ZelkorVrem' --dedicated --game-id Felmor --portable " + strArguments},
                  {"XDG_DATA_HOME=" + sh_strDir + "home", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, "/");
  ScriptRun run;
  run.iExit = prc.Exit(dBound);
  run.strOut = prc.Output();
  return run;
}

ScriptRun ScriptedHost::Run(const std::string &strEntities, const std::string &strTickScript, double dBound)
{
  WriteFile("Levels/Rig.zlv", "world \"Rig\" ZTest/RoomBase\nroom hall -16 -4 -16 16 12 16\n" + strEntities);
  WriteFile("Scripts/RigTick.ini", strTickScript + "\n");
  WriteFile("Scripts/Rig.ini", "cmd_cmdOnTick = \"include \\\"Scripts/RigTick.ini\\\";\";\n");
  ScriptRun runBuild = Host("--mkworld Levels/Rig.zlv Levels/Rig.wld", dBound);
  if (runBuild.iExit != 0) {
    return runBuild;
  }
  const int iPort = hosttest::FreeUdpPort();
  return Host("--no-persist --exec 'net_iPort=" + std::to_string(iPort) +
                  ";' --script Scripts/Rig.ini --world Levels/Rig.wld",
              dBound);
}

}  // namespace felmortest
