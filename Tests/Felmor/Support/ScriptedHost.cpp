/*
 * Lays out a throwaway game installation in a temporary directory and runs the host program in it
 * as a child process, handing back its exit code and output. Run wraps entity lines into a level
 * for RunLevel, which builds the world with one process and leaves it to Serve to start a second
 * on the result. PlayLevels builds the same way but plays without --dedicated. These runs share
 * the one directory, so a file written earlier is there for later ones. The functions at the end
 * patch a built world file, so they belong between a build and a Serve.
 */
#include "ScriptedHost.h"
#include "GameInstall.h"

#include "../../Host/HostProcessTestSupport.h"

#include <Engine/Entities/EntityProperties.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace felmortest {

ScriptedHost::ScriptedHost(void)
{
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char strTemplate[] = "/tmp/ze_felmor_host_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    ADD_FAILURE() << "no directory for the scripted host";
    // The directory name stays empty here, which tells the destructor that there is nothing to
    // remove.
    return;
  }
  sh_strDir = std::string(strTemplate) + "/";
  EXPECT_TRUE(LayOutGame(sh_strDir));
  // The steps are chained with &&, so one that fails skips the rest and shows in the status
  // checked below. Bin has to exist already, as only Levels and Scripts are made here.
  const std::string strCommand = "mkdir -p '" + sh_strDir + "Levels' '" + sh_strDir + "Scripts' && cp '" ZE_HOST_EXE "' '" +
                                 sh_strDir + "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" + sh_strDir + "Bin/' && ln -s '"
                                 ZE_ZTEST_LIB "' '" + sh_strDir + "Bin/libZTest.so' && ln -s '" ZE_GAME_DIR "/ZData.gro' '" +
                                 sh_strDir + "ZData.gro'";
  EXPECT_EQ(system(strCommand.c_str()), 0) << strCommand;
}

void ScriptedHost::WriteTestClass(const std::string &strClass)
{
  // "TestEnemy" gives Classes/ZTest/TestEnemy.ecl with the class CZTestEnemy.
  WriteFile("Classes/ZTest/" + strClass + ".ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZ" + strClass + "\n");
}

ScriptedHost::~ScriptedHost(void)
{
  if (sh_strDir != "") {
    // This removes the links in the installation, not the libraries and data they point to.
    const std::string strCommand = "rm -rf '" + sh_strDir + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }
}

void ScriptedHost::WriteFile(const std::string &strFile, const std::string &strBytes)
{
  std::string strPath = sh_strDir + strFile;
  for (char &ch : strPath) {
    // Names may be given in the engine's backslash form: "Models\Editor\Axis.mdl" lands in
    // Models/Editor.
    ch = ch == '\\' ? '/' : ch;
  }
  // An output stream creates no directories, so the parents are made first.
  const std::string strCommand = "mkdir -p '" + strPath.substr(0, strPath.rfind('/')) + "'";
  EXPECT_EQ(system(strCommand.c_str()), 0);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // host is started on it.
  std::ofstream(strPath, std::ios::binary) << strBytes;
}

ScriptRun ScriptedHost::Host(const std::string &strArguments, double dBound)
{
  return Play("--dedicated " + strArguments, dBound);
}

ScriptRun ScriptedHost::Play(const std::string &strArguments, double dBound)
{
  hosttest::Processes procs;
  // With exec the host replaces the shell, so the exit code is the host's own. The data home lies
  // inside the installation and goes away with it, and the dummy drivers spare the run a display
  // and a sound device.
  hosttest::Process &prc =
      procs.Start("host", "/bin/sh", {"-c", "exec '" + sh_strDir + "Bin/ZelkorVrem' --game-id Felmor --portable --stepped " + strArguments},
                  {"XDG_DATA_HOME=" + sh_strDir + "home", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, "/");
  ScriptRun run;
  // The wait comes before the output is read, or lines printed later in the run could be missed.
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
  // A failed build is returned as the result, so the caller sees the builder's exit code and
  // output, and no older Rig.wld is served by mistake.
  if (runBuild.iExit != 0) {
    return runBuild;
  }
  return Serve(strTickScript, dBound);
}

ScriptRun ScriptedHost::Serve(const std::string &strTickScript, double dBound)
{
  WriteFile("Scripts/RigTick.ini", strTickScript + "\n");
  // The tick command only includes the other file, so the test's script can hold quotes without
  // being escaped into this string.
  WriteFile("Scripts/Rig.ini", "cmd_cmdOnTick = \"include \\\"Scripts/RigTick.ini\\\";\";\n");
  const int iPort = hosttest::FreeUdpPort();
  return Host("--no-persist --exec 'net_iPort=" + std::to_string(iPort) +
                  ";' --script Scripts/Rig.ini --world Levels/Rig.wld",
              dBound);
}

ScriptRun ScriptedHost::PlayLevels(const std::vector<std::pair<std::string, std::string>> &aLevels,
                                   const std::string &strScript, double dBound)
{
  // Every level is built before play starts, and the first failure ends the call. The list must
  // not be empty, since its first entry is the one played.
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

// The index of a file name in a world file's names block (the last "DICT": a count, then each
// name as "DFNM" and a string), -1 when the block does not hold it.
static INDEX WorldFileNameIndex(const std::string &strWorld, const std::string &strName)
{
  size_t iAt = strWorld.rfind("DICT");
  if (iAt == std::string::npos) {
    return -1;
  }
  // Copying the bytes avoids an unaligned read, as names of any length leave the counts at odd
  // offsets.
  auto Int = [&](size_t i) {
    INDEX iValue = 0;
    memcpy(&iValue, strWorld.data() + i, 4);
    return iValue;
  };
  const INDEX ctNames = Int(iAt + 4);
  iAt += 8;
  for (INDEX i = 0; i < ctNames && iAt + 12 <= strWorld.size(); i++) {
    const INDEX ctChars = Int(iAt + 4);
    if (strWorld.compare(iAt + 8, ctChars, strName) == 0 && (size_t)ctChars == strName.size()) {
      return i;
    }
    // A record is a 4-byte tag, a 4-byte length and the characters with no terminator, so a name
    // of 22 characters moves on by 30 bytes.
    iAt += 8 + ctChars;
  }
  return -1;
}

void RenameInWorldFile(const std::string &strPath, ULONG ulPropertyID, const std::string &strName)
{
  std::ifstream strmIn(strPath, std::ios::binary);
  std::stringstream strmRead;
  strmRead << strmIn.rdbuf();
  std::string strWorld = strmRead.str();
  const INDEX iName = WorldFileNameIndex(strWorld, strName);
  ASSERT_GE(iName, 0) << strName;
  // The key has the property's id above an 8-bit type: id 0x38415 gives 0x3841500 with the type in
  // the low byte.
  const ULONG ulKey = (ulPropertyID << 8) | CEntityProperty::EPT_FILENAME;
  const std::string strKey((const char *)&ulKey, 4);
  const size_t iAt = strWorld.find(strKey);
  ASSERT_NE(iAt, std::string::npos);
  // The search runs over raw bytes, so a second match would leave it open which one is the
  // property. A failed check returns before anything is written back.
  ASSERT_EQ(strWorld.find(strKey, iAt + 1), std::string::npos);
  // The index has the same size as the one it replaces, so nothing else in the file moves.
  memcpy(&strWorld[iAt + 4], &iName, 4);
  std::ofstream(strPath, std::ios::binary) << strWorld;
}

void BuildWorldWithABirdThatCannotStart(ScriptedHost &host, const std::string &strEntities)
{
  // The texture property names Vector.tex when the world is built and Axis.mdl after the patch, so
  // both have to be in the installation.
  for (const char *strFile : {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex"}) {
    ASSERT_TRUE(CopyGameData(strFile, host.Dir())) << strFile;
  }
  host.WriteFile("Levels/Rig.zlv", "world \"Rig\" WorldBase\nroom hall -16 -4 -16 16 12 16\n"
                                   "entity EnvironmentBase as bird at 8 0 8 0 0 0 \"Name\"=Bird "
                                   "\"Texture\"=Models/Editor/Vector.tex\n" + strEntities);
  const ScriptRun runBuild = host.Host("--mkworld Levels/Rig.zlv Levels/Rig.wld");
  ASSERT_EQ(runBuild.iExit, 0) << runBuild.strOut;
  // the skin named becomes the bird's model
  RenameInWorldFile(host.Dir() + "Levels/Rig.wld", (900UL << 8) + 21, "Models\\Editor\\Axis.mdl");
}

}  // namespace felmortest
