// The data check end to end, as the build runs it: the generator's manifest, class and assets
// steps on an installation of the test library, then the host loading every class file with
// every component. With one asset taken out of the archive, the check fails naming the file
// and the class that names it.

#include <Assets.h>
#include <Manifest.h>

#include "DataGenTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace datagen;

namespace {

using datagentest::Ran;
using datagentest::RunCommand;

// The test library's installation: the host and the library in Bin/, the host's class files
// and three more, for the class with components, the class its component names and the class
// whose class hook loads a file, and the generator's steps run on it.
class DataCheckTest : public ::testing::Test {
protected:
  static std::string s_strRoot, s_strTop, s_strStage, s_strManifest;

  // The installation is made once for all the tests; each fails when it could not be made.
  void SetUp() override
  {
    static const std::string strFailure = MakeInstallation();
    ASSERT_EQ(strFailure, "");
  }
  // "" when the installation and the generator's files are there, else what went wrong.
  static std::string MakeInstallation()
  {
    char strTemplate[] = "/tmp/ze_datacheck_XXXXXX";
    if (mkdtemp(strTemplate) == nullptr) {
      return "no temporary directory";
    }
    s_strRoot = strTemplate;
    s_strTop = s_strRoot + "/game/";
    s_strStage = s_strRoot + "/stage/";
    s_strManifest = s_strRoot + "/manifest.tsv";
    if (system(("mkdir -p '" + s_strTop + "Bin' '" + s_strTop + "Classes/ZTest' '" + s_strStage + "' && cp '" ZE_HOST_EXE "' '"
                ZE_ZTEST_LIB "' '" + s_strTop + "Bin/' && ln -s '" ZE_DREVNA_LIB "' '" + s_strTop + "Bin/' && cp '" ZE_HOST_DATA "'/Classes/*.ecl '" + s_strTop + "Classes/'")
                   .c_str()) != 0) {
      return "the installation cannot be laid out";
    }
    std::ofstream(s_strTop + "Classes/Everything.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZEverything\n";
    std::ofstream(s_strTop + "Classes/Flash.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZFlash\n";
    std::ofstream(s_strTop + "Classes/ZTest/Holder.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZHolder\n";

    const std::string strDataGen = "'" ZE_DATAGEN_EXE "' ";
    for (const std::string &strStep :
         {"manifest --out '" + s_strManifest + "' --tables '" ZE_ZTEST_TABLES "' --install '" + s_strTop + "'",
          "classes --manifest '" + s_strManifest + "' --tables '" ZE_ZTEST_TABLES "' --install '" + s_strTop + "'",
          "assets --manifest '" + s_strManifest + "' --sizes '" ZE_DATAGEN_SIZES "' --out '" + s_strStage +
              "' --archive '" + s_strTop + "ZData.gro'"}) {
      const Ran ran = RunCommand(strDataGen + strStep);
      if (ran.iExit != 0) {
        return strStep + "\n" + ran.strOut;
      }
    }
    return "";
  }
  static void TearDownTestSuite() { EXPECT_EQ(system(("rm -rf '" + s_strRoot + "'").c_str()), 0); }

  static Ran Check()
  {
    return RunCommand("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + s_strTop + "Bin/ZelkorVrem' --portable --checkdata '" +
                      s_strManifest + "'");
  }
  // The archive without one of its files.
  static void PackWithout(const std::string &strPath)
  {
    std::vector<ManifestEntry> ame;
    for (const ManifestEntry &me : ReadManifest(s_strManifest)) {
      if (me.me_strPath != strPath) {
        ame.push_back(me);
      }
    }
    PackAssets(ame, s_strStage, s_strTop + "ZData.gro");
  }
};
std::string DataCheckTest::s_strRoot, DataCheckTest::s_strTop, DataCheckTest::s_strStage, DataCheckTest::s_strManifest;

}  // namespace

// Every class of the installation loads with every component it names.
TEST_F(DataCheckTest, EveryClassLoadsWithEveryComponent)
{
  PackWithout("");
  const Ran ran = Check();
  EXPECT_EQ(ran.iExit, 0) << ran.strOut;
  EXPECT_NE(ran.strOut.find("\n11 classes, 4 components, 0 missing\n"), std::string::npos) << ran.strOut;
}

// Whatever kind of file is missing, the check names it and the class that names it.
TEST_F(DataCheckTest, AMissingFileIsNamedWithItsClass)
{
  const struct {
    const char *strPath;
    std::vector<const char *> astrReport;
  } aCases[] = {
    {"Models/ZTest/Box.tex", {"Models/ZTest/Box.tex' (No such file or directory) ()\n"
                              "  'Models/ZTest/Box.tex' is named by CZEverything\n"
                              "Missing 'Models/ZTest/Box.tex' (texture), named by CZEverything\n"
                              "10 classes, 0 components, 1 missing, 1 failed to load\n"}},
    {"Models/ZTest/Box.mdl", {"  'Models/ZTest/Box.mdl' is named by CZEverything\n"}},
    {"Sounds/ZTest/Hum.wav", {"  'Sounds/ZTest/Hum.wav' is named by CZEverything\n"}},
    {"Models/Player.mdl", {"Missing 'Models/Player.mdl' (model), named by Camera.es\n"}},
    // a class hook that cannot do without its file ends the program
    {"Animations/ZTest/Flash.ani", {"FatalError:\nCannot load the flash: Cannot open file `",
                                    "Animations/ZTest/Flash.ani' (No such file or directory)",
                                    "Classes/Flash.ecl (named by CZFlash): the program ended while its class loaded\n"}},
  };
  for (const auto &c : aCases) {
    PackWithout(c.strPath);
    const Ran ran = Check();
    EXPECT_EQ(ran.iExit, 1) << c.strPath << "\n" << ran.strOut;
    for (const char *strReport : c.astrReport) {
      EXPECT_NE(ran.strOut.find(strReport), std::string::npos) << c.strPath << "\n" << ran.strOut;
    }
    EXPECT_EQ(ran.strOut.find(" 0 missing"), std::string::npos) << c.strPath;
  }
}
