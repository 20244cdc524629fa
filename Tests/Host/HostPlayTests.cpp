// The host playing the game: the game's installation as the build lays it out (the game library,
// its class files, its data and its levels) copied to /tmp, each run with a user directory of its
// own; a single-player tour headless and in a window on Xvfb, and a dedicated server on the
// game's level with four clients. A game of this machine alone plays on the stepped clock
// (--stepped), as fast as the machine steps it, but where a test holds it to real time.

#include "HostProcessTestSupport.h"
#include "../TextCount.h"
#include "../Engine/Base/SDL/XvfbTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hosttest::ReadFile;

class HostPlayTest : public ::testing::Test {
protected:
  std::string m_strRoot;   // the installation in game/, the user directories beside it
  std::string m_strTop;
  hosttest::Processes m_procs;
  int m_ctRuns = 0;

  void SetUp() override
  {
    char strTemplate[] = "/tmp/ze_hostplay_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strRoot = std::string(strTemplate) + "/";
    m_strTop = m_strRoot + "game/";
    const std::string strCommand = "mkdir -p '" + m_strTop + "Bin' && cp '" ZE_HOST_EXE "' '" ZE_GAME_INSTALL
                                   "/Bin/libFelmor.so' '" + m_strTop + "Bin/' && ln -s '" ZE_GAME_INSTALL
                                   "/Bin/libDrevna.so' '" + m_strTop + "Bin/' && cp -r '" ZE_GAME_INSTALL "/Classes' '"
                                   ZE_GAME_INSTALL "/Levels' '" ZE_GAME_INSTALL "/Scripts' '" ZE_GAME_INSTALL
                                   "/ZData.gro' '" + m_strTop + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  void TearDown() override
  {
    const std::string strCommand = "rm -rf '" + m_strRoot + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  // The host as a process of the test with its own user directory; errors merged into the output.
  // Further variables ("NAME=value") come after the test's own and so override them.
  hosttest::Process &Start(const std::string &strWho, const std::vector<std::string> &astrArgs,
                           const std::string &strVideo = "dummy", const std::vector<std::string> &astrMoreEnv = {})
  {
    std::vector<std::string> astrEnv = {"XDG_DATA_HOME=" + m_strRoot + "home_" + strWho,
                                        "SDL_VIDEODRIVER=" + strVideo, "SDL_AUDIODRIVER=dummy"};
    if (strVideo != "dummy") {
      // Mesa's driver keeps memory the leak checker cannot place
      astrEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    astrEnv.insert(astrEnv.end(), astrMoreEnv.begin(), astrMoreEnv.end());
    return m_procs.Start(strWho, m_strTop + "Bin/ZelkorVrem", astrArgs, astrEnv);
  }
  // The user directory of a run started as strWho.
  std::string UserDir(const std::string &strWho) const
  {
    return m_strRoot + "home_" + strWho + "/Zelkor-Engine/zelkorvremse/";
  }

  // A script of the test's own in the installation's Scripts/.
  void WriteScript(const std::string &strName, const std::string &strText)
  {
    std::ofstream(m_strTop + "Scripts/" + strName) << strText;
  }
  // The file of a quick save made a second into the first level by a run as strWho, for later
  // runs as strWho to load; its bytes go into strSave.
  std::string QuickSaveOfTheHall(const std::string &strWho, std::string &strSave)
  {
    WriteScript("Save.ini", R"(zv_bInput = 0;
ZV_At(1.0, "gam_bQuickSave = 1;");
ZV_At(1.2, "ZV_Quit(0);");
)");
    hosttest::Process &prc =
      Start(strWho, {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Save.ini"});
    EXPECT_EQ(prc.Exit(), 0) << prc.Output();
    const std::string strSaveFile = UserDir(strWho) + "SaveGame/QuickSave.sav";
    strSave = ReadFile(strSaveFile);
    return strSaveFile;
  }
  // The report line (ZV_Report) that follows the step line of that label, from its first player on.
  static std::string ReportAfter(const std::string &strOut, const std::string &strStep)
  {
    const size_t iStep = strOut.find("ZV " + strStep + ":");
    const size_t iReport = iStep == std::string::npos ? iStep : strOut.find("\nZV t=", iStep);
    const size_t iPlayer = iReport == std::string::npos ? iReport : strOut.find(" p0=", iReport);
    return iPlayer == std::string::npos ? "" : strOut.substr(iPlayer, strOut.find('\n', iPlayer) - iPlayer);
  }

  // The lines a tour prints at its steps ("ZV <step>: ...") and its expectations, in order.
  static std::vector<std::string> TourLines(const std::string &strOut)
  {
    std::vector<std::string> astr;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 3, "ZV ") == 0 && strLine.compare(0, 5, "ZV t=") != 0) {
        astr.push_back(strLine);
      } else if (strLine.compare(0, 5, "ZV t=") == 0 && strLine.find(" passed: ") != std::string::npos) {
        astr.push_back(strLine);
      }
    }
    return astr;
  }
  // A report line without its checksum, which holds the players' measured latency: no two runs
  // share it.
  static std::string Unchecked(const std::string &strLine)
  {
    return std::regex_replace(strLine, std::regex(" crc=0x[0-9A-F]+"), "");
  }
  // Builds Levels/<strName>.wld of the installation from that level text, as the build makes the
  // game's levels; the builder's output.
  std::string BuildLevel(const std::string &strName, const std::string &strText)
  {
    std::ofstream(m_strTop + "Levels/" + strName + ".zlv") << strText;
    hosttest::Process &prc = Start("build" + std::to_string(m_ctRuns++),
                                   {"--dedicated", "--game-id", "ZelkorEditor", "--portable", "--mkworld",
                                    "Levels/" + strName + ".zlv", "Levels/" + strName + ".wld"});
    EXPECT_EQ(prc.Exit(), 0) << prc.Output();
    return prc.Output();
  }
  // Levels/<strLevel>NoSave.wld: the shipped level whose world settings leave out the quick save of
  // the player's start, so that a run keeps the quick save the test put in the user directory.
  std::string WithoutStartSave(const std::string &strLevel)
  {
    std::string strText = ReadFile(m_strTop + "Levels/" + strLevel + ".zlv");
    const size_t iSettings = strText.find("entity WorldSettingsController as settings at ");
    EXPECT_NE(iSettings, std::string::npos) << strText;
    if (iSettings != std::string::npos) {
      strText.insert(strText.find('\n', iSettings), " \"No QuickSave on level start\"=1");
    }
    BuildLevel(strLevel + "NoSave", strText);
    return "Levels/" + strLevel + "NoSave.wld";
  }
  // The level of the test's own where the player holds the rocket launcher (weapon 8) and faces a
  // wall 6 m ahead: a hall of the game's textures, lit.
  static std::string RocketLevel(const std::string &strMore = "")
  {
    return "world \"Rocket\" WorldBase\n"
           "room hall -8 0 -6 8 4 8 floor Textures/ZGen/Floor.tex walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
           "light Light at 0 3.5 -2 0 0 0 \"Color\"=0xFFE0C000 \"Fall-off\"=14 \"Hot-spot\"=5\n"
           "entity PlayerMarker at 0 0 0 0 0 0 \"Give Weapons\"=131\n" + strMore;
  }
  // Selects the rocket launcher (the fifth group) at 0.5 s, fires at 2 s; its lines "armed" and
  // "fired".
  static constexpr const char *ROCKET_STEPS =
    "ZV_At(0.5, \"ctl_bSelectWeapon[5] = 1;\"); ZV_At(0.6, \"ctl_bSelectWeapon[5] = 0;\"); "
    "ZV_At(2.0, \"ZV_ReportPlayers(\\\"armed\\\"); ctl_bFire = 1;\"); ZV_At(2.1, \"ctl_bFire = 0;\"); "
    "ZV_At(4.0, \"ZV_ReportPlayers(\\\"fired\\\");\");";
  // The files the game's group archive holds, as the engine names them without regard to case.
  std::set<std::string> GroupEntries(void) const
  {
    std::set<std::string> aset;
    std::istringstream iss(hosttest::CommandOutput("unzip -Z1 '" + m_strTop + "ZData.gro'"));
    for (std::string strLine; std::getline(iss, strLine);) {
      std::transform(strLine.begin(), strLine.end(), strLine.begin(), ::tolower);
      aset.insert(strLine);
    }
    return aset;
  }
  // The files of the group that a run could not open ("Cannot open file `PATH' ..." in its output,
  // the path in the installation): one named otherwise than the group names it is looked for on
  // the disk alone.
  std::vector<std::string> GroupFilesNotOpened(const std::string &strOut, const std::set<std::string> &asetGroup) const
  {
    std::vector<std::string> astr;
    const std::regex reFailed("Cannot open file [`']([^`']*)'");
    for (std::sregex_iterator it(strOut.begin(), strOut.end(), reFailed), itEnd; it != itEnd; ++it) {
      std::string strFile = (*it)[1];
      if (strFile.compare(0, m_strTop.size(), m_strTop) == 0) {
        strFile.erase(0, m_strTop.size());
      }
      std::string strLower = strFile;
      std::transform(strLower.begin(), strLower.end(), strLower.begin(), ::tolower);
      if (asetGroup.count(strLower) != 0) {
        astr.push_back(strFile);
      }
    }
    return astr;
  }
  // The lines of a shipped level's text (Levels/<strLevel>.zlv) that make the things of those
  // labels ("... as <label> ..."), for a test's own level to hold them as the game's level has them.
  std::string LevelLines(const std::string &strLevel, const std::vector<std::string> &astrLabels) const
  {
    std::string strLines;
    std::istringstream iss(ReadFile(m_strTop + "Levels/" + strLevel + ".zlv"));
    for (std::string strLine; std::getline(iss, strLine);) {
      for (const std::string &strLabel : astrLabels) {
        if (strLine.find(" as " + strLabel + " ") != std::string::npos) {
          strLines += strLine + "\n";
        }
      }
    }
    return strLines;
  }
  // The first player's place at each report line ("ZV t=<time> ... p0=(x,y,z)"), by its time.
  static std::map<float, std::vector<float>> PlacesOfReports(const std::string &strOut)
  {
    std::map<float, std::vector<float>> mapPlaces;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      float t = 0, x = 0, y = 0, z = 0;
      const size_t iPlayer = strLine.find(" p0=(");
      if (strLine.compare(0, 5, "ZV t=") == 0 && iPlayer != std::string::npos && sscanf(strLine.c_str(), "ZV t=%f", &t) == 1 &&
          sscanf(strLine.c_str() + iPlayer, " p0=(%f,%f,%f)", &x, &y, &z) == 3) {
        mapPlaces[t] = {x, y, z};
      }
    }
    return mapPlaces;
  }
  // A number after "name=" in the step line of that label; -1 when there is none.
  static float Value(const std::vector<std::string> &astrLines, const std::string &strStep, const std::string &strName)
  {
    for (const std::string &strLine : astrLines) {
      if (strLine.compare(0, 4 + strStep.size(), "ZV " + strStep + ":") == 0) {
        const size_t i = strLine.find(" " + strName + "=");
        return i == std::string::npos ? -1.0f : std::stof(strLine.substr(i + strName.size() + 2));
      }
    }
    return -1.0f;
  }
};

// The scripted tour, headless: the player starts whole with its starting weapon, its shots hit
// the far wall, the lava burns it while it stands there and no more once it has left; and a
// second run prints the very same lines.
TEST_F(HostPlayTest, TheTourPlaysTheSameStepsOnEveryRun)
{
  std::vector<std::string> aastrRuns[2];
  for (int iRun = 0; iRun < 2; iRun++) {
    hosttest::Process &prc = Start("tour" + std::to_string(iRun),
                                   {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Tour.ini"});
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    aastrRuns[iRun] = TourLines(prc.Output());
  }
  const std::vector<std::string> &astr = aastrRuns[0];
  ASSERT_EQ(astr.size(), 7u) << ::testing::PrintToString(astr);
  EXPECT_EQ(aastrRuns[1], astr);
  EXPECT_EQ(Value(astr, "start", "health"), 100.0f);
  EXPECT_EQ(Value(astr, "start", "weapon"), 2.0f);   // the colt of the starting weapons
  // the single shotgun is chosen as it is taken, with the shells of its item and of the box
  const std::string strTook = "took the shotgun and the shells";
  EXPECT_EQ(Value(astr, strTook, "weapon"), 4.0f);
  const float fShells = Value(astr, strTook, "ammo");
  EXPECT_GT(fShells, 10.0f);
  EXPECT_NE(astr[2].find("passed: the shots hit the wall"), std::string::npos) << astr[2];
  EXPECT_EQ(Value(astr, "fired three shots", "ammo"), fShells - 3);
  // the lava burns by 2 points a time
  const float fBurnt = Value(astr, "stood in the lava", "health");
  EXPECT_LT(fBurnt, 100.0f);
  EXPECT_GT(fBurnt, 50.0f);
  EXPECT_EQ(int(100.0f - fBurnt) % 2, 0);
  // the medium health brings it back up to the limit, the small armour gives armour
  const std::string strHealed = "took the health and the armour";
  EXPECT_EQ(Value(astr, strHealed, "health"), 100.0f);
  EXPECT_GT(Value(astr, strHealed, "armor"), 0.0f);
  // out of the lava the health changes no more
  EXPECT_EQ(Value(astr, "stands", "health"), Value(astr, strHealed, "health"));
}

// The fight of Levels/Z1_Grunt.wld, headless, as Scripts/Grunt.ini plays it: the quick save of the
// level's start, no laser while the grunt cannot see the player; before the doorway its lasers take 10
// each; the colt kills it and the player has its score and the kill; its body is gone its fall
// (1.5 s) and 9 s after its death; and a second run prints the same lines.
TEST_F(HostPlayTest, TheGruntFightPlaysTheSameOnEveryRun)
{
  std::vector<std::string> aastrRuns[2];
  for (int iRun = 0; iRun < 2; iRun++) {
    hosttest::Process &prc = Start("grunt" + std::to_string(iRun),
                                   {"--no-persist", "--stepped", "--play", "Levels/Z1_Grunt.wld", "--script", "Scripts/Grunt.ini"});
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    EXPECT_NE(prc.Output().find("Quick save: SaveGame/QuickSave.sav\n"), std::string::npos) << prc.Output();
    std::istringstream iss(prc.Output());
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 3, "ZV ") == 0 || strLine.find(" passed, ") != std::string::npos) {
        aastrRuns[iRun].push_back(strLine);
      }
    }
  }
  // the player's keys act on the tick after their step's: the lines are the same, times and
  // places too, but for the checksums
  std::vector<std::string> aastrUnchecked[2];
  for (int iRun = 0; iRun < 2; iRun++) {
    for (const std::string &strLine : aastrRuns[iRun]) {
      aastrUnchecked[iRun].push_back(Unchecked(strLine));
    }
  }
  EXPECT_EQ(aastrUnchecked[1], aastrUnchecked[0]);
  const std::vector<std::string> &astr = aastrRuns[0];
  ASSERT_EQ(astr.size(), 12u) << ::testing::PrintToString(astr);
  EXPECT_EQ(astr.back(), "4 passed, 0 failed");
  EXPECT_EQ(Value(astr, "start", "health"), 100.0f);
  EXPECT_EQ(Value(astr, "start", "weapon"), 2.0f);
  const float fHit = Value(astr, "the lasers came", "health");
  EXPECT_LT(fHit, 100.0f);
  EXPECT_EQ(int(100.0f - fHit) % 10, 0);
  EXPECT_EQ(Value(astr, "killed the grunt", "health"), Value(astr, "the grunt is gone", "health"));
  const std::string strStats = astr[8];
  EXPECT_EQ(strStats.compare(0, 23, "ZV statistics: p0 Norma"), 0) << strStats;
  EXPECT_NE(strStats.find(" Score: 500 Kills: 1/1"), std::string::npos) << strStats;
  // "ZV t=<death> Grunt 0x136A9=<death>" as it falls, "ZV t=<gone> Grunt 0x136A9=none" once gone
  float tmDeath = -1.0f, tmFall = -1.0f, tmGone = -1.0f;
  ASSERT_EQ(sscanf(astr[6].c_str(), "ZV t=%f Grunt 0x136A9=%f", &tmDeath, &tmFall), 2) << astr[6];
  EXPECT_NEAR(tmFall, tmDeath, 0.01f);
  ASSERT_EQ(sscanf(astr[9].c_str(), "ZV t=%f Grunt 0x136A9=none", &tmGone), 1) << astr[9];
  EXPECT_NEAR(tmGone - tmDeath, 1.5f + 9.0f, 0.05f + 1e-3f);
}

// The fight recorded as a demo plays back headless with the very lines of the run that recorded
// it (the on-tick hook and the timed steps run on the demo's ticks), one game tick a pass.
TEST_F(HostPlayTest, TheRecordedGruntFightPlaysBackTheSame)
{
  auto Lines = [](const std::string &strOut) {
    std::vector<std::string> astr;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 3, "ZV ") == 0) {
        astr.push_back(strLine);
      }
    }
    return astr;
  };
  hosttest::Process &prcRecord = Start("record", {"--no-persist", "--stepped", "--play", "Levels/Z1_Grunt.wld", "--script",
                                                  "Scripts/Grunt.ini", "--exec", "StartDemoRecording();"});
  ASSERT_EQ(prcRecord.Exit(), 0) << prcRecord.Output();
  hosttest::Process &prcPlay = Start("playback", {"--no-persist", "--stepped", "--exec", "dem_fSyncRate=20;", "--script",
                                                  "Scripts/Grunt.ini", "--demo", "Temp/Recorded00.dem"});
  ASSERT_EQ(prcPlay.Exit(), 0) << prcPlay.Output();
  const std::vector<std::string> astrRecorded = Lines(prcRecord.Output());
  ASSERT_EQ(astrRecorded.size(), 11u) << prcRecord.Output();
  EXPECT_EQ(Lines(prcPlay.Output()), astrRecorded);
}

// The keep as Scripts/Keep.ini plays it through, twice, each run recording Temp/Keep.dem: the
// same step lines each time, with the player's places (but for the checksums, which hold the
// measured latency): the camera, the courtyard's flyers shot down, the door's message, the
// secret's score, message, health and armour, the fight music's start and end, the rooms
// cleared, the lift up, the keep's statistics with every kill and secret of the level, the level
// change and the grunt killed; and the second run's demo played back headless prints the lines
// of the run that recorded it.
TEST_F(HostPlayTest, TheKeepPlaysThroughTheSameOnEveryRunAndAsItsDemo)
{
  auto Lines = [](const std::string &strOut) {
    std::vector<std::string> astr;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 3, "ZV ") == 0 || strLine.find(" passed, ") != std::string::npos) {
        astr.push_back(std::regex_replace(strLine, std::regex("t=[0-9.]+|0x136A9=[0-9.]+|[0-9]{2}:[0-9]{2}:[0-9]{2}"), "*"));
      }
    }
    return astr;
  };
  auto Steps = [](const std::vector<std::string> &astrLines) {
    std::vector<std::string> astr;
    for (const std::string &strLine : astrLines) {
      astr.push_back(Unchecked(strLine));
    }
    return astr;
  };
  std::vector<std::string> aastrRuns[2];
  for (int iRun = 0; iRun < 2; iRun++) {
    hosttest::Process &prc = Start("keep" + std::to_string(iRun),
                                   {"--no-persist", "--stepped", "--play", "Levels/Z2_Keep.wld", "--script", "Scripts/Keep.ini"});
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    EXPECT_NE(prc.Output().find("Recording demo: Temp/Keep.dem\n"), std::string::npos) << prc.Output();
    aastrRuns[iRun] = Lines(prc.Output());
    // the crypt's lift carries the player 2 m up, over the floor's 0
    float fX = 0, fY = -1, fZ = 0;
    const std::string strLift = ReportAfter(prc.Output(), "lift up");
    ASSERT_EQ(sscanf(strLift.c_str(), " p0=(%f,%f,%f)", &fX, &fY, &fZ), 3) << prc.Output();
    EXPECT_GT(fY, 1.5f) << strLift;
  }
  const std::vector<std::string> astr = Steps(aastrRuns[0]);
  EXPECT_EQ(Steps(aastrRuns[1]), astr);
  ASSERT_FALSE(astr.empty());
  EXPECT_EQ(astr.back(), "7 passed, 0 failed") << ::testing::PrintToString(astr);
  auto Has = [&astr](const std::string &strLine) {
    return std::find(astr.begin(), astr.end(), strLine) != astr.end();
  };
  // the two eyemen the camera wakes come down at the player, who shoots them with the shotgun
  // it took on its way
  EXPECT_TRUE(Has("ZV flyers shot down: p0 Normal * Score: 1000 Kills: 2/7 Secrets: 0/1"))
    << ::testing::PrintToString(astr);
  EXPECT_TRUE(Has("ZV door message: \"The keep's door opens from the button\"")) << ::testing::PrintToString(astr);
  EXPECT_TRUE(Has("ZV secret message: \"A secret nook!\"")) << ::testing::PrintToString(astr);
  EXPECT_EQ(Value(astr, "switch pressed", "health"), 100.0f);
  EXPECT_EQ(Value(astr, "switch pressed", "weapon"), 4.0f);
  // the nook's pill goes over the top, its armour is the small one's
  EXPECT_EQ(Value(astr, "secret found", "health"), 101.0f);
  EXPECT_EQ(Value(astr, "secret found", "armor"), 25.0f);
  EXPECT_TRUE(Has("ZV secret found: p0 Normal * Score: 1010 Kills: 2/7 Secrets: 1/1")) << ::testing::PrintToString(astr);
  // the fight's music starts and ends, the headmen and then the crypt's creatures die; leaving
  // the keep, its statistics count every kill and secret the level holds
  EXPECT_GT(Value(astr, "fight music started", "health"), 0.0f);
  EXPECT_GT(Value(astr, "fight music ended", "health"), 0.0f);
  EXPECT_TRUE(Has("ZV crypt cleared: p0 Normal * Score: 3410 Kills: 7/7 Secrets: 1/1")) << ::testing::PrintToString(astr);
  EXPECT_TRUE(Has("ZV leaving the keep: p0 Normal * Score: 3410 Kills: 7/7 Secrets: 1/1"))
    << ::testing::PrintToString(astr);
  // the hall after the level change, where the grunt is the level's one kill
  EXPECT_GT(Value(astr, "in the hall", "health"), 0.0f);
  EXPECT_TRUE(Has("ZV statistics: p0 Normal * Score: 500 Kills: 1/1 Secrets: 0/0")) << ::testing::PrintToString(astr);
  EXPECT_GT(Value(astr, "the grunt is gone", "health"), 0.0f);

  // the recording of the second run, played back by the script's own steps: the very lines
  hosttest::Process &prcPlay = Start("keep1", {"--no-persist", "--stepped", "--exec", "dem_fSyncRate=20;", "--script",
                                               "Scripts/Keep.ini", "--demo", "Temp/Keep.dem"});
  ASSERT_EQ(prcPlay.Exit(), 0) << prcPlay.Output();
  EXPECT_EQ(prcPlay.Output().find("Recording demo"), std::string::npos);
  EXPECT_EQ(Lines(prcPlay.Output()), aastrRuns[1]);
}

// A person new to the keep looks round from its start, left and back, and stands there for 20 s
// with its whole health: nothing comes at it. A step forward wakes the courtyard's eyemen, which
// come down at it and bite.
TEST_F(HostPlayTest, TheKeepsStartLeavesAPlayerAMomentToLookRoundAndMove)
{
  WriteScript("Start.ini", R"(zv_bInput = 0;
ZV_At(1.5, "ctl_bTurnLeft = 1;");
ZV_At(3.0, "ctl_bTurnLeft = 0; ctl_bTurnRight = 1;");
ZV_At(4.5, "ctl_bTurnRight = 0;");
ZV_At(20.0, "ZV_ReportPlayers(\"stood\"); ctl_bMoveForward = 1;");
ZV_At(20.5, "ctl_bMoveForward = 0;");
ZV_At(35.0, "ZV_ReportPlayers(\"met the flyers\"); ZV_Quit(0);");
)");
  hosttest::Process &prc =
    Start("start", {"--no-persist", "--stepped", "--play", "Levels/Z2_Keep.wld", "--script", "Scripts/Start.ini"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::vector<std::string> astr = TourLines(prc.Output());
  EXPECT_EQ(Value(astr, "stood", "health"), 100.0f) << prc.Output();
  EXPECT_LT(Value(astr, "met the flyers", "health"), 100.0f) << prc.Output();
}

// The keep's lift as its level has it, in a room of the test's own: the player walks onto the
// plate, which carries it 2 m up within a few seconds and stays there with it, the player standing
// on it, for the ten seconds after.
TEST_F(HostPlayTest, TheKeepsLiftCarriesAPlayerUpAndStaysThere)
{
  const std::string strLift = LevelLines("Z2_Keep", {"lift", "liftdown", "liftup"});
  ASSERT_EQ(std::count(strLift.begin(), strLift.end(), '\n'), 3) << strLift;
  BuildLevel("Lift", "world \"Lift\" WorldBase\n"
                     "room crypt -6 0 -64 6 5 -44 floor Textures/ZGen/Floor.tex walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
                     "entity PlayerMarker at 0 0 -45 0 0 0\n" + strLift);
  WriteScript("Lift.ini", R"(zv_bInput = 0;
cmd_cmdOnTick = "ZV_ReportEachSecond();";
ZV_At(0.5, "ctl_bMoveForward = 1;");
ZV_At(0.85, "ctl_bMoveForward = 0;");
ZV_At(15.0, "ZV_Quit(0);");
)");
  hosttest::Process &prc = Start("lift", {"--no-persist", "--stepped", "--play", "Levels/Lift.wld", "--script", "Scripts/Lift.ini"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::map<float, std::vector<float>> mapPlaces = PlacesOfReports(prc.Output());
  ASSERT_EQ(mapPlaces.size(), 15u) << prc.Output();
  for (const auto &itPlace : mapPlaces) {
    const float t = itPlace.first, z = itPlace.second[2], y = itPlace.second[1];
    EXPECT_NEAR(z, -49.0f, 1.0f) << "t=" << t;   // on the plate
    if (t >= 4.0f) {
      EXPECT_NEAR(y, 2.2f, 0.1f) << "t=" << t;    // on its top, 2 m up
    }
  }
}

// The keep's button as its level has it, on a wall of the test's own room: the player walks up to
// it and uses it, then, still walking into the wall, strafes left past it and back right past it
// again: it slides along the wall and the button, and is not held at the button's side.
TEST_F(HostPlayTest, APlayerSlidesAlongTheKeepsWallPastItsButton)
{
  const std::string strButton =
    std::regex_replace(LevelLines("Z2_Keep", {"switch", "button"}), std::regex(" \"ON-OFF Target\"=@door"), "");
  ASSERT_EQ(std::count(strButton.begin(), strButton.end(), '\n'), 2) << strButton;
  BuildLevel("Button", "world \"Button\" WorldBase\n"
                       "room courtyard -10 0 -20 10 8 10 floor Textures/ZGen/Floor.tex walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
                       "entity PlayerMarker at 4 0 -17 0 0 0\n" + strButton);
  WriteScript("Slide.ini", R"(zv_bInput = 0;
ZV_At(0.5, "ctl_bMoveForward = 1;");
ZV_At(1.0, "ctl_bUse = 1;");
ZV_At(1.1, "ctl_bUse = 0; ZV_Expect(ZV_GetProp(\"Switch\", 53524) == 1.0, \"the button is used\"); ZV_Report(); ctl_bMoveLeft = 1;");
ZV_At(2.0, "ctl_bMoveLeft = 0; ZV_Report(); ctl_bMoveRight = 1;");
ZV_At(3.5, "ctl_bMoveRight = 0; ctl_bMoveForward = 0; ZV_Report(); ZV_Quit(0);");
)");
  hosttest::Process &prc = Start("slide", {"--no-persist", "--stepped", "--play", "Levels/Button.wld", "--script", "Scripts/Slide.ini"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  EXPECT_NE(prc.Output().find("passed: the button is used"), std::string::npos) << prc.Output();
  const std::map<float, std::vector<float>> mapPlaces = PlacesOfReports(prc.Output());
  ASSERT_EQ(mapPlaces.size(), 3u) << prc.Output();
  auto itPlace = mapPlaces.begin();
  EXPECT_NEAR(itPlace->second[0], 4.0f, 0.01f);     // before the button
  EXPECT_LT(itPlace->second[2], -19.5f);            // against it
  ++itPlace;
  EXPECT_LT(itPlace->second[0], 3.5f - 0.4f);       // past its left side
  EXPECT_LT(itPlace->second[2], -19.5f);            // along the wall
  ++itPlace;
  EXPECT_GT(itPlace->second[0], 4.5f + 0.4f);       // past its right side
  EXPECT_LT(itPlace->second[2], -19.5f);
}

// The launchers that throw what bounces, in an open room 100 m long, the player at its near end
// with every weapon: the iron ball fired straight ahead lands, rolls on down the room and back
// off its far wall, and explodes where it comes to rest; the grenade bounces ahead until its 3 s
// are over. Neither comes near enough to hurt the shooter (the ball's explosion would hurt it to
// 16 m). A grenade fired at the shooter's feet bounces off the floor, which ends its grace for
// its launcher, and hits the shooter, as a grenade hits anything it passes.
TEST_F(HostPlayTest, TheCannonAndTheGrenadeSpareTheirShooterInAnOpenRoom)
{
  BuildLevel("Open", "world \"Open\" WorldBase\n"
                     "room hall -8 0 -100 8 6 8 floor Textures/ZGen/Floor.tex walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
                     "entity PlayerMarker at 0 0 0 0 0 0\n");
  // the fifth weapon key takes the rocket launcher, then the grenade launcher
  const std::string strCannon = "ZV_At(0.5, \"ctl_bSelectWeapon[8] = 1;\"); ZV_At(0.6, \"ctl_bSelectWeapon[8] = 0;\");\n";
  const std::string strGrenade = "ZV_At(0.5, \"ctl_bSelectWeapon[5] = 1;\"); ZV_At(0.6, \"ctl_bSelectWeapon[5] = 0;\");\n"
                                 "ZV_At(1.0, \"ctl_bSelectWeapon[5] = 1;\"); ZV_At(1.1, \"ctl_bSelectWeapon[5] = 0;\");\n";
  // looking down as far as the view goes: 150 degrees a second for a second
  const std::string strLookDown = "ZV_At(1.5, \"ctl_bTurnDown = 1;\"); ZV_At(2.5, \"ctl_bTurnDown = 0;\");\n";
  const struct {
    const char *strName;
    std::string strSteps;
    const char *strClass;
    int iWeapon;
    bool bSpared;
  } aCases[] = {
    {"cannon", strCannon, "Cannon ball", 14, true},
    {"grenade", strGrenade, "Projectile", 9, true},
    {"grenade at the feet", strGrenade + strLookDown, "Projectile", 9, false},
  };
  for (const auto &c : aCases) {
    const std::string strClass = std::string("\\\"") + c.strClass + "\\\"";
    WriteScript("Open.ini", "zv_bInput = 0;\ncmd_cmdOnTick = \"ZV_ReportEachSecond();\";\n" + c.strSteps +
                              "ZV_At(3.0, \"ctl_bFire = 1;\"); ZV_At(3.05, \"ctl_bFire = 0;\");\n"
                              "ZV_At(4.0, \"ZV_Expect(ZV_CountAlive(" + strClass + ") == " +
                              (c.bSpared ? "1" : "0") + ", \\\"a second after the shot\\\");\");\n"
                              "ZV_At(14.0, \"ZV_Expect(ZV_CountAlive(" + strClass + ") == 0, \\\"exploded\\\"); ZV_Quit(0);\");\n");
    hosttest::Process &prc = Start("open" + std::to_string(m_ctRuns++),
                                   {"--no-persist", "--stepped", "--play", "Levels/Open.wld", "--cheats", "--exec", "cht_bGiveAll=1;",
                                    "--script", "Scripts/Open.ini"});
    ASSERT_EQ(prc.Exit(), 0) << c.strName << "\n" << prc.Output();
    EXPECT_NE(prc.Output().find("passed: a second after the shot"), std::string::npos) << c.strName << "\n" << prc.Output();
    EXPECT_NE(prc.Output().find("passed: exploded"), std::string::npos) << c.strName << "\n" << prc.Output();
    // the report of each second: the weapon in hand at the shot, the health from then on
    std::istringstream iss(prc.Output());
    float fLowest = 100.0f;
    int ctReports = 0;
    for (std::string strLine; std::getline(iss, strLine);) {
      float t = 0, fHealth = 0;
      int iWeapon = 0;
      const size_t iHealth = strLine.find(" health=");
      if (strLine.compare(0, 5, "ZV t=") != 0 || iHealth == std::string::npos || sscanf(strLine.c_str(), "ZV t=%f", &t) != 1 ||
          sscanf(strLine.c_str() + iHealth, " health=%f armor=%*f weapon=%d", &fHealth, &iWeapon) != 2) {
        continue;
      }
      ctReports++;
      if (t == 3.0f) {
        EXPECT_EQ(iWeapon, c.iWeapon) << c.strName;
      }
      fLowest = std::min(fLowest, fHealth);
    }
    EXPECT_EQ(ctReports, 14) << c.strName << "\n" << prc.Output();
    if (c.bSpared) {
      EXPECT_EQ(fLowest, 100.0f) << c.strName << "\n" << prc.Output();
    } else {
      EXPECT_LT(fLowest, 100.0f) << c.strName << "\n" << prc.Output();
    }
  }
}

// A script's control words act from the tick after their step however late the frames come: a
// host held still for most of each tenth of a second of real time, as on a loaded machine, walks
// its zigzag to the very place of one on the stepped clock, whose frames come as on a machine
// that is never late.
TEST_F(HostPlayTest, AScriptsStepsActAtTheirTicksOnASlowMachine)
{
  std::string strScript = "zv_bInput = 0;\n";
  for (int iStep = 0; iStep < 20; iStep++) {
    char achStep[160];
    snprintf(achStep, sizeof(achStep),
             "ZV_At(%.2f, \"ctl_bMoveForward = %d; ctl_bMoveBackward = %d; "
             "ctl_bMoveLeft = %d; ctl_bMoveRight = %d;\");\n",
             0.5 + 0.15 * iStep, iStep % 2 == 0, iStep % 2 == 1, iStep % 4 == 0, iStep % 4 == 2);
    strScript += achStep;
  }
  strScript += "ZV_At(4.0, \"ZV_Report(); ZV_Quit(0);\");\n";
  WriteScript("Zigzag.ini", strScript);
  std::string astrReports[2];
  for (int iRun = 0; iRun < 2; iRun++) {
    std::vector<std::string> astrArgs = {"--no-persist", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Zigzag.ini"};
    if (iRun == 0) {
      astrArgs.push_back("--stepped");
    }
    hosttest::Process &prc = Start("zigzag" + std::to_string(iRun), astrArgs);
    while (iRun == 1 && prc.Running()) {
      kill(prc.Pid(), SIGSTOP);
      usleep(70000);
      kill(prc.Pid(), SIGCONT);
      usleep(30000);
    }
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    const size_t iReport = prc.Output().find("ZV t=");
    ASSERT_NE(iReport, std::string::npos) << prc.Output();
    astrReports[iRun] = Unchecked(prc.Output().substr(iReport, prc.Output().find('\n', iReport) - iReport));
  }
  EXPECT_EQ(astrReports[1], astrReports[0]);
}

// The game asks for a quick save, the player takes the shotgun and fires, the game asks for a
// quick load: the player stands where it stood with the numbers it had, and plays on from there
// (the shotgun lies where it lay). On a level whose world settings leave out the start's quick
// save, a quick load is refused and the game goes on.
TEST_F(HostPlayTest, AQuickLoadGoesBackToTheQuickSave)
{
  WriteScript("QuickLoad.ini", R"(zv_bInput = 0;
ZV_At(1.0, "gam_bQuickSave = 1; ZV_ReportPlayers(\"saved\"); ZV_Report(); ctl_bWalk = 1; ctl_bMoveForward = 1;");
ZV_At(2.1, "ctl_bMoveForward = 0; ctl_bFire = 1;");
ZV_At(2.2, "ctl_bFire = 0;");
ZV_At(3.0, "ZV_ReportPlayers(\"changed\"); ZV_Report(); gam_bQuickLoad = 1;");
ZV_At(3.1, "ZV_ReportPlayers(\"loaded\"); ZV_Report(); ctl_bMoveForward = 1;");
ZV_At(4.2, "ctl_bMoveForward = 0;");
ZV_At(4.5, "ZV_ReportPlayers(\"walked again\"); ZV_Quit(0);");
)");
  hosttest::Process &prc =
    Start("quickload", {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/QuickLoad.ini"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::string strOut = prc.Output();
  EXPECT_NE(strOut.find("Quick load: SaveGame/QuickSave.sav\n"), std::string::npos) << strOut;
  const std::vector<std::string> astr = TourLines(strOut);
  EXPECT_EQ(Value(astr, "saved", "weapon"), 2.0f);
  EXPECT_EQ(Value(astr, "changed", "weapon"), 4.0f);
  EXPECT_GT(Value(astr, "changed", "ammo"), 0.0f);
  // place, health, armour, weapon and ammunition as saved
  const std::string strSaved = ReportAfter(strOut, "saved");
  ASSERT_NE(strSaved, "") << strOut;
  EXPECT_NE(ReportAfter(strOut, "changed"), strSaved);
  EXPECT_EQ(ReportAfter(strOut, "loaded"), strSaved);
  EXPECT_EQ(Value(astr, "walked again", "weapon"), 4.0f);

  WriteScript("NoSave.ini", R"(zv_bInput = 0;
ZV_At(1.0, "gam_bQuickLoad = 1;");
ZV_At(2.0, "ZV_ReportPlayers(\"goes on\"); ZV_Quit(0);");
)");
  const std::string strNoSave = WithoutStartSave("Z9_HudPicture");
  ASSERT_FALSE(HasFailure());
  hosttest::Process &prcNoSave =
    Start("nosave", {"--no-persist", "--stepped", "--play", strNoSave, "--script", "Scripts/NoSave.ini"});
  ASSERT_EQ(prcNoSave.Exit(), 0) << prcNoSave.Output();
  const std::string strOutNoSave = prcNoSave.Output();
  EXPECT_EQ(strOutNoSave.find("Quick save:"), std::string::npos) << strOutNoSave;
  EXPECT_NE(strOutNoSave.find("Cannot quick load: no game was quick saved\n"), std::string::npos) << strOutNoSave;
  EXPECT_EQ(Value(TourLines(strOutNoSave), "goes on", "health"), 100.0f) << strOutNoSave;
}

// The first level played as a person plays it: its start saves the game; the player walks into the
// lava and burns to death; once it has fallen, a click of fire takes the game back to the start,
// where it stands whole, and it walks on from there.
TEST_F(HostPlayTest, ADeadPlayersFireGoesBackToTheLevelsStart)
{
  // each tick: the dead player ready to go back (respawn stage 2, 0x19162) clicks fire, a tick
  // down and a tick up; back at the start (stage 0 again) it reports and walks on
  WriteScript("Lava.ini", R"(zv_bInput = 0;
extern INDEX zv_iDied = 0;
ZV_At(0.5, "ZV_ReportPlayers(\"start\"); ZV_Report(); ctl_bWalk = 1; ctl_bMoveForward = 1;");
ZV_At(1.9, "ctl_bMoveForward = 0;");
ZV_At(2.5, "ZV_ReportPlayers(\"in the lava\");");
cmd_cmdOnTick = "if (zv_iDied == 0 && ZV_GetProp(\"Player\", 102754) == 2.0) { zv_iDied = 1; ZV_ReportPlayers(\"dead\"); } if (zv_iDied == 1) { ctl_bFire = 1 - ctl_bFire; } if (zv_iDied == 1 && ZV_GetProp(\"Player\", 102754) == 0.0) { zv_iDied = 2; ctl_bFire = 0; ZV_ReportPlayers(\"back\"); ZV_Report(); ctl_bMoveForward = 1; ZV_At(1.5, \"ZV_ReportPlayers(\\\"walked on\\\"); ZV_Report(); ZV_Quit(0);\"); }";
)");
  // bounded in game time: a player that never comes back ends the run all the same
  hosttest::Process &prc =
    Start("lava", {"--stepped", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Lava.ini", "--seconds", "120"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::string strOut = prc.Output();
  EXPECT_NE(strOut.find("Quick save: SaveGame/QuickSave.sav\n"), std::string::npos) << strOut;
  EXPECT_FALSE(ReadFile(UserDir("lava") + "SaveGame/QuickSave.sav").empty());
  EXPECT_NE(strOut.find("Quick load: SaveGame/QuickSave.sav\n"), std::string::npos) << strOut;
  EXPECT_EQ(strOut.find("Cannot quick load"), std::string::npos) << strOut;
  const std::vector<std::string> astr = TourLines(strOut);
  EXPECT_LT(Value(astr, "in the lava", "health"), 100.0f) << strOut;
  EXPECT_LE(Value(astr, "dead", "health"), 0.0f) << strOut;
  // whole at the start as it stood there, and walking on from it
  EXPECT_EQ(Value(astr, "back", "health"), 100.0f) << strOut;
  float afStart[3] = {}, afBack[3] = {}, afOn[3] = {};
  ASSERT_EQ(sscanf(ReportAfter(strOut, "start").c_str(), " p0=(%f,%f,%f)", &afStart[0], &afStart[1], &afStart[2]), 3);
  ASSERT_EQ(sscanf(ReportAfter(strOut, "back").c_str(), " p0=(%f,%f,%f)", &afBack[0], &afBack[1], &afBack[2]), 3);
  ASSERT_EQ(sscanf(ReportAfter(strOut, "walked on").c_str(), " p0=(%f,%f,%f)", &afOn[0], &afOn[1], &afOn[2]), 3);
  EXPECT_NEAR(afBack[0], afStart[0], 0.01f);
  EXPECT_NEAR(afBack[2], afStart[2], 0.01f);
  EXPECT_LT(afOn[2], afBack[2] - 1.0f);   // down the hall, along -z
  EXPECT_EQ(Value(astr, "walked on", "health"), 100.0f) << strOut;
}

// Two games of one user at once, as a person starts them side by side: each saves its own start,
// the second under a name of its own (and says so), and the first, sent back to its quick save,
// plays on in its own level, not in the second's. Once both have ended the first name is free.
TEST_F(HostPlayTest, TwoGamesOfOneUserEachGoBackToTheirOwnStart)
{
  // the hall's game, in real time, loads its quick save once the test says so and, when its
  // clock has gone back, checks that it is back in the hall, which has no switch (the button's
  // room has one)
  WriteScript("Back.ini", R"(zv_bInput = 0;
extern INDEX zt_bAsked = 0;
extern FLOAT zt_tmAsked = 0.0;
cmd_cmdOnTick = "if (zt_bAsked == 1 && cmd_tmTick < zt_tmAsked) { zt_bAsked = 2; ZV_Expect(ZV_CountAlive(\"Switch\") == 0, \"back in its own level\"); ZV_Quit(0); } if (zt_bAsked == 0 && Matches(LoadString(\"Temp/Load.txt\"), \"load*\")) { zt_bAsked = 1; zt_tmAsked = cmd_tmTick; gam_bQuickLoad = 1; }";
)");
  ASSERT_EQ(system(("mkdir -p '" + m_strTop + "Temp'").c_str()), 0);
  hosttest::Process &prcHall =
    Start("user", {"--no-persist", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Back.ini", "--seconds", "600"});
  ASSERT_TRUE(prcHall.WaitForText("Quick save: SaveGame/QuickSave.sav\n"));
  const std::vector<std::string> astrButton = {"--no-persist", "--stepped", "--play", "Levels/Z9_Button.wld", "--exec",
                                               "zv_bInput=0; ZV_At(1.0, \"ZV_Quit(0);\");"};
  hosttest::Process &prcButton = Start("user", astrButton);
  ASSERT_EQ(prcButton.Exit(), 0) << prcButton.Output();
  EXPECT_NE(prcButton.Output().find("SaveGame/QuickSave.sav is another run's quick save; this run's is "
                                    "SaveGame/QuickSave-2.sav\nQuick save: SaveGame/QuickSave-2.sav\n"),
            std::string::npos) << prcButton.Output();

  std::ofstream(m_strTop + "Temp/Load.txt") << "load";
  ASSERT_EQ(prcHall.Exit(), 0) << prcHall.Output();
  EXPECT_NE(prcHall.Output().find("Quick load: SaveGame/QuickSave.sav\n"), std::string::npos) << prcHall.Output();
  EXPECT_NE(prcHall.Output().find(" passed: back in its own level\n"), std::string::npos) << prcHall.Output();

  hosttest::Process &prcLater = Start("user", astrButton);
  ASSERT_EQ(prcLater.Exit(), 0) << prcLater.Output();
  EXPECT_NE(prcLater.Output().find("Quick save: SaveGame/QuickSave.sav\n"), std::string::npos) << prcLater.Output();
  EXPECT_EQ(prcLater.Output().find("another run's quick save"), std::string::npos) << prcLater.Output();
}

// A name keeps its character from run to run, however long: one of 90 letters outside ASCII
// (540 bytes as the file writes them) and one of 300 ASCII letters each have a file whose name
// fits, different from each other's; the empty name's file is no hidden one. A character that
// cannot be kept (Players/ is a file) says why, the reason whole.
TEST_F(HostPlayTest, ANameOfAnyLengthKeepsItsCharacter)
{
  std::string strCyrillic;
  for (int i = 0; i < 90; i++) {
    strCyrillic += "\xD0\x96";
  }
  const std::string strLong(300, 'a');
  const struct {
    std::string strWho, strName, strShown;   // the user, --player, the character's name
  } aCases[] = {
    {"cyrillic", strCyrillic, strCyrillic},
    {"long", strLong, strLong},
    {"longer", strLong + "b", strLong + "b"},
    {"empty", "", "<unnamed player>"},
  };
  std::set<std::string> asetFiles;
  for (const auto &c : aCases) {
    std::string astrFiles[2], astrBytes[2];
    for (int iRun = 0; iRun < 2; iRun++) {
      hosttest::Process &prc = Start(c.strWho, {"--no-persist", "--stepped", "--play", "Levels/Z9_Button.wld",
                                                "--player", c.strName, "--exec", "ZV_At(0.2, \"ZV_Quit(0);\");"});
      ASSERT_EQ(prc.Exit(), 0) << prc.Output();
      EXPECT_EQ(prc.Output().find("Cannot keep the player character"), std::string::npos) << prc.Output();
      astrFiles[iRun] = hosttest::CommandOutput("ls -A '" + UserDir(c.strWho) + "Players'");
      astrBytes[iRun] = ReadFile(UserDir(c.strWho) + "Players/" + astrFiles[iRun].substr(0, astrFiles[iRun].find('\n')));
    }
    // one file, the same one holding the same GUID on the second run
    const std::string strFile = astrFiles[0].substr(0, astrFiles[0].find('\n'));
    EXPECT_EQ(astrFiles[0], strFile + "\n") << c.strWho;
    EXPECT_EQ(astrFiles[1], astrFiles[0]) << c.strWho;
    EXPECT_EQ(astrBytes[1], astrBytes[0]) << c.strWho;
    EXPECT_NE(strFile[0], '.') << c.strWho;
    EXPECT_LE(strFile.size(), 100u) << c.strWho;
    EXPECT_NE(astrBytes[0].find(c.strShown), std::string::npos) << c.strWho;
    asetFiles.insert(strFile);
  }
  EXPECT_EQ(asetFiles.size(), 4u);

  ASSERT_EQ(system(("mkdir -p '" + UserDir("blocked") + "' && touch '" + UserDir("blocked") + "Players'").c_str()), 0);
  hosttest::Process &prc = Start("blocked", {"--no-persist", "--stepped", "--play", "Levels/Z9_Button.wld", "--player",
                                             strCyrillic, "--exec", "ZV_At(0.2, \"ZV_Quit(0);\");"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::regex reKept("Cannot keep the player character: Cannot create file `" + UserDir("blocked") +
                          "Players/[^']*' \\(Not a directory\\)");
  EXPECT_TRUE(std::regex_search(prc.Output(), reKept)) << prc.Output();
}

// Every file the group archive holds opens wherever the game names it, however its sources write the
// name: the shipped levels played through their scripts (the keep's headmen fire rockets that
// light their explosions) and for a while (the button, the HUD picture), and a level of the test's
// own: a triggered voice holder without its own message (the engine's default sound), the player's
// rocket fired at a wall (the explosion's light), and a model holder whose model is damaged on
// disk (the level's build falls back to the editor's box). Each run ends well and no output names
// a file of the group that could not be opened.
TEST_F(HostPlayTest, EveryFileTheGroupHoldsOpensInThePlayedGame)
{
  const std::set<std::string> asetGroup = GroupEntries();
  ASSERT_GT(asetGroup.count("models/editor/axis.mdl"), 0u);
  ASSERT_EQ(system(("mkdir -p '" + m_strTop + "Models'").c_str()), 0);
  std::ofstream(m_strTop + "Models/Damaged.mdl") << "MDATV010" << std::string(200, '\x5A');
  const std::string strBuild = BuildLevel("Classes", RocketLevel("entity VoiceHolder at 2 1 0 0 0 0 \"Name\"=Voice\n"
                                                                 "entity ModelHolder at -2 0 -4 0 0 0 \"Model\"=Models/Damaged.mdl\n"));
  WriteScript("Classes.ini", std::string("zv_bInput = 0; ZV_At(0.5, \"ZV_SendEvent(\\\"Voice\\\", \\\"ETrigger\\\");\");\n") +
                               ROCKET_STEPS + "\nZV_At(4.1, \"ZV_Quit(0);\");\n");
  const struct {
    const char *strWho;
    std::vector<std::string> astrArgs;
  } aRuns[] = {
    {"hall", {"--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Tour.ini"}},
    {"grunt", {"--play", "Levels/Z1_Grunt.wld", "--script", "Scripts/Grunt.ini"}},
    {"keep", {"--play", "Levels/Z2_Keep.wld", "--script", "Scripts/Keep.ini"}},
    {"button", {"--play", "Levels/Z9_Button.wld", "--seconds", "3"}},
    {"picture", {"--play", "Levels/Z9_HudPicture.wld", "--seconds", "10"}},
    {"classes", {"--play", "Levels/Classes.wld", "--script", "Scripts/Classes.ini"}},
  };
  std::vector<hosttest::Process *> aprc;
  for (const auto &r : aRuns) {
    std::vector<std::string> astrArgs = {"--no-persist", "--stepped"};
    astrArgs.insert(astrArgs.end(), r.astrArgs.begin(), r.astrArgs.end());
    aprc.push_back(&Start(r.strWho, astrArgs));
  }
  for (size_t i = 0; i < aprc.size(); i++) {
    SCOPED_TRACE(aRuns[i].strWho);
    EXPECT_EQ(aprc[i]->Exit(), 0) << aprc[i]->Output();
    EXPECT_EQ(GroupFilesNotOpened(aprc[i]->Output(), asetGroup), std::vector<std::string>()) << aprc[i]->Output();
  }
  // the build names the damaged model, then goes on with the box
  EXPECT_NE(strBuild.find("Damaged.mdl"), std::string::npos) << strBuild;
  EXPECT_EQ(GroupFilesNotOpened(strBuild, asetGroup), std::vector<std::string>()) << strBuild;
  const std::vector<std::string> astrClasses = TourLines(aprc.back()->Output());
  EXPECT_EQ(Value(astrClasses, "armed", "weapon"), 8.0f) << aprc.back()->Output();
  EXPECT_LT(Value(astrClasses, "fired", "ammo"), Value(astrClasses, "armed", "ammo")) << aprc.back()->Output();
}

// The game's installation runs wherever it is copied: the copy's host takes the engine beside it,
// and its run path names no folder but its own, so the build tree may go; the copy plays a level.
TEST_F(HostPlayTest, TheGamesFolderPlaysWhereverItIsCopied)
{
  const std::string strCopy = m_strRoot + "moved/Game/";
  ASSERT_EQ(system(("mkdir -p '" + m_strRoot + "moved' && cp -r '" ZE_GAME_INSTALL "' '" + m_strRoot + "moved/'").c_str()), 0);
  const std::string strRunPath = hosttest::CommandOutput("readelf -d '" + strCopy + "Bin/ZelkorVrem' | grep -E 'RUNPATH|RPATH'");
  // a sanitizer build puts its compiler's runtime folder ahead; the game's own entry is $ORIGIN
  const size_t iOpen = strRunPath.find('[');
  const size_t iClose = strRunPath.find(']', iOpen);
  ASSERT_NE(iClose, std::string::npos) << strRunPath;
  std::vector<std::string> astrEntries;
  std::istringstream strmEntries(strRunPath.substr(iOpen + 1, iClose - iOpen - 1));
  for (std::string strEntry; std::getline(strmEntries, strEntry, ':');) astrEntries.push_back(strEntry);
  EXPECT_NE(std::find(astrEntries.begin(), astrEntries.end(), "$ORIGIN"), astrEntries.end()) << strRunPath;
  EXPECT_EQ(strRunPath.find(ZE_BUILD_DIR), std::string::npos) << strRunPath;
  // the libraries the loader takes for the copy's host
  const std::string strLibraries =
    hosttest::CommandOutput("LD_TRACE_LOADED_OBJECTS=1 '" + strCopy + "Bin/ZelkorVrem' 2>&1 | grep libDrevna");
  EXPECT_NE(strLibraries.find("=> " + strCopy + "Bin/libDrevna.so"), std::string::npos) << strLibraries;
  hosttest::Processes procs;
  hosttest::Process &prc = procs.Start("moved", strCopy + "Bin/ZelkorVrem",
                                       {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld", "--seconds", "2",
                                        "--exec", "ZV_At(1.5, \"ZV_ReportPlayers(\\\"moved\\\");\");"},
                                       {"XDG_DATA_HOME=" + m_strRoot + "home_moved", "SDL_VIDEODRIVER=dummy",
                                        "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  EXPECT_NE(prc.Output().find("ZV moved: p0 health=100"), std::string::npos) << prc.Output();
}

// A quick save damaged on disk past the point where the level is read: the quick load is refused
// with the reason, and the game that was running goes on, the player where it was (on a level
// that makes no quick save of its own at the start, which would take the damaged one's place).
TEST_F(HostPlayTest, ADamagedQuickSaveIsRefusedAndTheGameGoesOn)
{
  WriteScript("Load.ini", R"(zv_bInput = 0;
ZV_At(0.2, "ctl_bMoveForward = 1;");
ZV_At(0.6, "ctl_bMoveForward = 0;");
ZV_At(1.0, "ZV_Report(); gam_bQuickLoad = 1;");
ZV_At(1.1, "ZV_Report();");
ZV_At(2.0, "ZV_ReportPlayers(\"goes on\"); ZV_Quit(0);");
)");
  std::string strSave;
  const std::string strSaveFile = QuickSaveOfTheHall("damaged", strSave);
  ASSERT_GT(strSave.size(), 1000u);
  // the last dictionary of the save is its state's, read after the level's brushes
  auto Damaged = [&](const char *strFind, size_t iAfter, const std::string &strPut) {
    std::string strDamaged = strSave;
    const size_t iAt = strDamaged.rfind(strFind);
    EXPECT_NE(iAt, std::string::npos) << strFind;
    if (iAt != std::string::npos) {
      strDamaged.replace(iAt + iAfter, strPut.size(), strPut);
    }
    return strDamaged;
  };
  const struct {
    std::string strSave;
    const char *strReason;
  } aCases[] = {
    {Damaged("DPOS", 4, std::string("\xF0\xFF\xFF\x7F", 4)), "Cannot read 4 bytes at position 2147483632"},
    {Damaged("TMRS", 0, "TMRX"), "Chunk ID validation failed."},
  };
  const std::string strNoSave = WithoutStartSave("Z1_Hall");
  ASSERT_FALSE(HasFailure());
  for (const auto &c : aCases) {
    std::ofstream(strSaveFile, std::ios::binary) << c.strSave;
    hosttest::Process &prc = Start("damaged", {"--no-persist", "--play", strNoSave, "--script", "Scripts/Load.ini"});
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    const std::string strOut = prc.Output();
    EXPECT_NE(strOut.find(std::string("Cannot quick load: ") + c.strReason), std::string::npos) << strOut;
    EXPECT_EQ(strOut.find("Quick load: SaveGame"), std::string::npos) << strOut;
    // the player stands where it walked to, not where the save has it, and plays on to the end
    std::vector<std::string> astrReports;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 5, "ZV t=") == 0 && strLine.find(" p0=") != std::string::npos) {
        astrReports.push_back(Unchecked(strLine.substr(strLine.find(" p0="))));
      }
    }
    ASSERT_EQ(astrReports.size(), 2u) << strOut;
    EXPECT_EQ(astrReports[0], astrReports[1]) << strOut;
    EXPECT_EQ(Value(TourLines(strOut), "goes on", "health"), 100.0f) << strOut;
  }
}

// A game whose clock comes near 2^20 s (twelve days), where a tick no longer moves a float of
// seconds: a quick save whose time is set 1.5 s before the restart a minute ahead of that end.
// The ticks there step 0.0625 s, which is told once; then the level starts again, with a line
// saying why, and the player plays on in it from 0 s.
TEST_F(HostPlayTest, AGameNearTheEndOfItsClockStartsItsLevelAgain)
{
  std::string strSave;
  const std::string strSaveFile = QuickSaveOfTheHall("clock", strSave);
  // "GAME", "SESV", the version, then the time of the last tick
  ASSERT_EQ(strSave.compare(0, 8, "GAMESESV"), 0);
  const float tmSaved = 1048576.0f - 60.0f - 1.5f;
  strSave.replace(12, 4, (const char *)&tmSaved, 4);
  std::ofstream(strSaveFile, std::ios::binary) << strSave;

  // the steps wait for the game's time to come back from the end of its clock
  WriteScript("Clock.ini", R"(zv_bInput = 0;
gam_bQuickLoad = 1;
extern INDEX zt_bLate = 0;
cmd_cmdOnTick = "if (cmd_tmTick > 1000000.0) { zt_bLate = 1; } if (zt_bLate == 1 && cmd_tmTick >= 2.0 && cmd_tmTick < 1000.0) { ZV_Report(); ZV_Quit(0); }";
)");
  hosttest::Process &prc =
    Start("clock", {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld", "--script", "Scripts/Clock.ini",
                    "--seconds", "30"});
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  const std::string strOut = prc.Output();
  EXPECT_NE(strOut.find("Quick load: SaveGame/QuickSave.sav\n"), std::string::npos) << strOut;
  EXPECT_EQ(CountOf(strOut, "Session state: Mistimed MSG_ALLACTIONS: "), 1) << strOut;
  EXPECT_EQ(CountOf(strOut, "The game's clock is at 1048516 s, near the 1048576 s it can count: Levels/Z1_Hall.wld "
                            "starts again\n"),
            1) << strOut;
  EXPECT_NE(strOut.find("ZV t=2.00 crc="), std::string::npos) << strOut;
  EXPECT_NE(strOut.find(" p0=("), std::string::npos) << strOut;
}

// Options that do not go with a game, and a level that is not there.
TEST_F(HostPlayTest, BadGamesEndWithTheirReason)
{
  const std::string strPort = "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";";
  const struct {
    std::vector<std::string> astrArgs;
    int iExit;
    std::string strSays;
  } aCases[] = {
    {{"--play", "Levels/Z1_Hall.wld", "--dedicated"}, 2, "'--play' runs a game of its own"},
    {{"--play", "Levels/Z1_Hall.wld", "--difficulty", "4"}, 2, "'--difficulty' needs a number from -1 to 3, not '4'"},
    {{"--dedicated", "--world", "Levels/Z1_Hall.wld", "--mode", "ffa"}, 2, "'--mode' needs coop or dm, not 'ffa'"},
    {{"--play", "Levels/Missing.wld", "--seconds", "1"}, 1, "Cannot start the game: "},
    {{"--dedicated", "--world", "Levels/Z1_Hall.wld", "--cheats"}, 2, "'--cheats' needs '--play'"},
    // a level by its full path: one missing inside the installation is missing there, one outside
    // it is refused, as the installation names its files relative to it
    {{"--play", m_strTop + "Levels/Missing.wld", "--seconds", "1"}, 1,
     "Cannot start the game: Cannot open file `" + m_strTop + "Levels/Missing.wld'"},
    {{"--play", m_strRoot + "Z1_Hall.wld", "--seconds", "1"}, 1,
     "Cannot start the game: " + m_strRoot + "Z1_Hall.wld lies outside the installation " + m_strTop + ", where"},
    // a server's level alike
    {{"--dedicated", "--world", m_strTop + "Levels/Missing.wld", "--seconds", "1", "--exec", strPort}, 1,
     "Cannot start the session: Cannot open file `" + m_strTop + "Levels/Missing.wld'"},
    {{"--dedicated", "--world", m_strRoot + "Z1_Hall.wld", "--seconds", "1", "--exec", strPort}, 1,
     "Cannot start the session: " + m_strRoot + "Z1_Hall.wld lies outside the installation " + m_strTop + ", where"},
  };
  ASSERT_EQ(system(("cp '" + m_strTop + "Levels/Z1_Hall.wld' '" + m_strRoot + "'").c_str()), 0);
  for (const auto &c : aCases) {
    std::vector<std::string> astrArgs = {"--no-persist"};
    astrArgs.insert(astrArgs.end(), c.astrArgs.begin(), c.astrArgs.end());
    hosttest::Process &prc = Start("bad" + std::to_string(++m_ctRuns), astrArgs);
    EXPECT_EQ(prc.Exit(), c.iExit) << c.strSays << prc.Output();
    EXPECT_NE(prc.Output().find(c.strSays), std::string::npos) << prc.Output();
  }
}

// A level given by its full path inside the installation, directly or through a link to it, is
// played as its name there: the game starts on it, and its quick save and reports are the level's.
TEST_F(HostPlayTest, ALevelByItsFullPathInTheInstallationPlays)
{
  ASSERT_EQ(symlink(m_strTop.c_str(), (m_strRoot + "link").c_str()), 0);
  WriteScript("Start.ini", "zv_bInput = 0; ZV_At(1.0, \"ZV_ReportPlayers(\\\"started\\\"); ZV_Quit(0);\");\n");
  for (const std::string &strLevel : {m_strTop + "Levels/Z1_Hall.wld", m_strRoot + "link/Levels/Z1_Hall.wld"}) {
    hosttest::Process &prc = Start("path" + std::to_string(++m_ctRuns),
                                   {"--no-persist", "--stepped", "--play", strLevel, "--script", "Scripts/Start.ini"});
    ASSERT_EQ(prc.Exit(), 0) << strLevel << "\n" << prc.Output();
    EXPECT_EQ(Value(TourLines(prc.Output()), "started", "health"), 100.0f) << prc.Output();
    EXPECT_NE(prc.Output().find("Quick save: SaveGame/QuickSave.sav\n"), std::string::npos) << prc.Output();
  }
  // a dedicated server's level alike
  hosttest::Process &prcServer =
    Start("server", {"--no-persist", "--dedicated", "--world", m_strRoot + "link/Levels/Z1_Hall.wld", "--seconds", "1",
                     "--exec", "net_iPort=" + std::to_string(hosttest::FreeUdpPort()) + ";"});
  EXPECT_EQ(prcServer.Exit(), 0) << prcServer.Output();
  EXPECT_NE(prcServer.Output().find("  started.\n"), std::string::npos) << prcServer.Output();
}

// The game's cheats act in a game started with --cheats: cht_bGiveAll, given on the command line,
// hands the player every weapon, among them the rocket and the grenade launcher that no level
// holds, which the fifth weapon key then takes in turn. Without the option the same command
// gives nothing and the player keeps its colt.
TEST_F(HostPlayTest, CheatsGiveEveryWeaponInAGameStartedWithThem)
{
  WriteScript("Launchers.ini", R"(zv_bInput = 0;
ZV_At(1.0, "ctl_bSelectWeapon[5] = 1;");
ZV_At(1.1, "ctl_bSelectWeapon[5] = 0;");
ZV_At(3.0, "ZV_ReportPlayers(\"first\"); ctl_bSelectWeapon[5] = 1;");
ZV_At(3.1, "ctl_bSelectWeapon[5] = 0;");
ZV_At(5.0, "ZV_ReportPlayers(\"second\"); ZV_Quit(0);");
)");
  const struct {
    const char *strName;
    std::vector<std::string> astrOption;
    float fFirst, fSecond;
  } aCases[] = {
    {"cheats", {"--cheats"}, 8.0f, 9.0f},
    {"plain", {}, 2.0f, 2.0f},
  };
  for (const auto &c : aCases) {
    std::vector<std::string> astrArgs = {"--no-persist", "--stepped", "--play", "Levels/Z1_Hall.wld"};
    astrArgs.insert(astrArgs.end(), c.astrOption.begin(), c.astrOption.end());
    astrArgs.insert(astrArgs.end(), {"--exec", "cht_bGiveAll=1;", "--script", "Scripts/Launchers.ini"});
    hosttest::Process &prc = Start(c.strName, astrArgs);
    ASSERT_EQ(prc.Exit(), 0) << c.strName << "\n" << prc.Output();
    const std::vector<std::string> astr = TourLines(prc.Output());
    EXPECT_EQ(Value(astr, "first", "weapon"), c.fFirst) << c.strName << "\n" << prc.Output();
    EXPECT_EQ(Value(astr, "second", "weapon"), c.fSecond) << c.strName << "\n" << prc.Output();
    EXPECT_GT(Value(astr, "second", "ammo"), 0.0f) << c.strName;
  }
}

// The kill-all cheat kills, at the tick it is set, the creatures that hunt a player by then: given
// at the start, before the grunt has seen the player, it kills nothing; given once the grunt
// fires at the player, who walked into its sight, it kills the grunt.
TEST_F(HostPlayTest, KillAllKillsTheCreaturesThatHuntAPlayerByThen)
{
  WriteScript("Sighted.ini", R"(zv_bInput = 0;
ZV_At(1.0, "ctl_bWalk = 1; ctl_bMoveLeft = 1;");
ZV_At(3.4, "ctl_bMoveLeft = 0;");
ZV_At(5.6, "ZV_Log(\"Grunt\", 79529); ZV_Quit(0);");
)");
  // (how the cheat is given, whether the grunt has fallen by 5.6 s: its fall's time, property
  // 79529, is set)
  const struct {
    const char *strName, *strCheat;
    bool bFallen;
  } aCases[] = {
    {"at the start", "cht_bKillAll=1;", false},
    {"at 1 s", "ZV_At(1.0, \"cht_bKillAll=1;\");", false},
    {"at 5.5 s", "ZV_At(5.5, \"cht_bKillAll=1;\");", true},
  };
  for (const auto &c : aCases) {
    hosttest::Process &prc = Start("kill" + std::to_string(m_ctRuns++),
                                   {"--no-persist", "--stepped", "--play", "Levels/Z1_Grunt.wld", "--cheats", "--script",
                                    "Scripts/Sighted.ini", "--exec", c.strCheat});
    ASSERT_EQ(prc.Exit(), 0) << c.strName << "\n" << prc.Output();
    float fFall = -1.0f;
    const size_t iLine = prc.Output().find("ZV t=5.60 Grunt 0x136A9=");
    ASSERT_NE(iLine, std::string::npos) << c.strName << "\n" << prc.Output();
    sscanf(prc.Output().c_str() + iLine, "ZV t=5.60 Grunt 0x136A9=%f", &fFall);
    EXPECT_EQ(fFall > 0.0f, c.bFallen) << c.strName << ": " << fFall;
  }
}

// A dedicated server on the game's level and four clients of the game's player, each of them
// walking and firing: every client joins, the machines' checks agree, and each machine reports
// each player as the server does.
TEST_F(HostPlayTest, FourClientsPlayTheLevelOnADedicatedServer)
{
  const int iPort = hosttest::FreeUdpPort();
  ASSERT_GT(iPort, 0);
  const std::string strPort = "net_iPort=" + std::to_string(iPort) + ";";
  hosttest::Process &prcServer =
    Start("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--world", "Levels/Z1_Hall.wld",
                     "--mode", "coop", "--exec",
                     strPort + " ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  std::vector<hosttest::Process *> aprcClients;
  for (int iClient = 0; iClient < 4; iClient++) {
    const std::string strName = "Player" + std::to_string(iClient);
    // each walks its own way and fires now and then
    const std::string strWalk = "zv_fMoveX=" + std::to_string(0.1 * (iClient - 1.5)) + "; zv_fMoveZ=-0.2; "
                                "ctl_bFire=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";";
    aprcClients.push_back(&Start(strName, {"--no-persist", "--game-id", "ZelkorClient", "--client", "127.0.0.1",
                                           "--player", strName, "--seconds", "22", "--exec", strPort + strWalk}));
  }
  for (hosttest::Process *pprc : aprcClients) {
    EXPECT_EQ(pprc->Exit(), 0) << pprc->Output();
  }
  // the server serves until the last client has played its time
  EXPECT_EQ(prcServer.Stop(), 0) << prcServer.Output();
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(strServer.find("SYNCBAD"), std::string::npos);
  std::map<std::string, std::string> mapServer;
  {
    std::istringstream iss(strServer);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 5, "ZV t=") == 0) mapServer[strLine.substr(0, strLine.find(' ', 5))] = strLine;
    }
  }
  for (hosttest::Process *pprc : aprcClients) {
    const std::string strOut = pprc->Output();
    EXPECT_NE(strOut.find("  joined"), std::string::npos) << strOut;
    EXPECT_EQ(strOut.find("SYNCBAD"), std::string::npos) << strOut;
    // the reports a client and the server both made, of every player, are the same
    std::istringstream iss(strOut);
    int ctSame = 0;
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 5, "ZV t=") != 0) {
        continue;
      }
      auto it = mapServer.find(strLine.substr(0, strLine.find(' ', 5)));
      if (it != mapServer.end() && strLine.find(" p3=") != std::string::npos) {
        EXPECT_EQ(strLine, it->second);
        ctSame++;
      }
    }
    EXPECT_GE(ctSame, 5) << strOut;
  }
  // every player of the game is reported with its health and weapon: the server's last report
  // before the first player left, in the order printed, which is the order of the game's time
  std::string strLast;
  {
    std::istringstream iss(strServer.substr(0, strServer.find(" left\n")));
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 5, "ZV t=") == 0) strLast = strLine;
    }
  }
  for (int iSlot = 0; iSlot < 4; iSlot++) {
    EXPECT_NE(strLast.find(" p" + std::to_string(iSlot) + "=("), std::string::npos) << strLast;
  }
  EXPECT_NE(strLast.find(" health="), std::string::npos) << strLast;
}

// One game on every machine, whatever each machine's user prefers: a dedicated server of a score
// match with the strictest synchronisation checks, and two clients, the second with its
// first-person weapon hidden and its other user settings away from their defaults. Both players
// start in a lava pit with a tenth of their health and the single shotgun, fire it on and off,
// burn, and respawn at a start the session's random numbers pick: no check disagrees, and every
// machine reports the same ticks alike, the respawns among them. Each client records its game;
// each demo plays back with the very lines of its recording under the other client's settings.
TEST_F(HostPlayTest, UserSettingsLeaveTheSharedGameAlone)
{
  // the pit: the players' starts stand in the lava, a metre apart from the walls
  std::ofstream(m_strTop + "Levels/Pit.zlv")
      << "world \"Pit\" WorldBase \"Zoning\"=1\n"
         "room pit -2 0 -10 16 4 -4 ambient 0x40201000 surface 8 floor Textures/ZGen/Trim.tex "
         "walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
         "entity WorldSettingsController as settings at 6 3 -5 0 0 0 \"No QuickSave on level start\"=1\n"
         "entity BackgroundViewer at 7 3 -5 0 0 0 \"World settings controller\"=@settings\n"
         "light Light at 6 3.5 -7 0 0 0 \"Color\"=0xFFE0C000 \"Fall-off\"=14 \"Hot-spot\"=5\n";
  for (int iStart = 0; iStart < 5; iStart++) {
    std::ofstream(m_strTop + "Levels/Pit.zlv", std::ios::app)
        << "entity PlayerMarker at " << 3 * iStart << " 0 -7 0 0 0 \"Health\"=10 \"Give Weapons\"=8 "
           "\"Max ammo ratio\"=0.5\n";
  }
  hosttest::Process &prcBuild = Start("builder", {"--dedicated", "--game-id", "ZelkorEditor", "--portable", "--mkworld",
                                                  "Levels/Pit.zlv", "Levels/Pit.wld"});
  ASSERT_EQ(prcBuild.Exit(), 0) << prcBuild.Output();
  // fire pressed and released every quarter of a second: shots while alive, the respawn once dead
  WriteScript("Pit.ini", "zv_bInput = 0;\n"
                         "extern INDEX zv_iTicks = 0;\n"
                         "cmd_cmdOnTick = \"ZV_ReportEachSecond(); zv_iTicks = zv_iTicks + 1; "
                         "if (zv_iTicks == 5) { zv_iTicks = 0; ctl_bFire = 1 - ctl_bFire; }\";\n");
  const std::string strOwnSettings = "hud_bShowWeapon=0; hud_bShowPlayerName=0; hud_tmWeaponsOnScreen=0.5; "
                                     "hud_tmLatencySnapshot=3.0; plr_fRunSoundDelay=0.15; plr_fWalkSoundDelay=0.9; "
                                     "plr_fSwimSoundDelay=0.2; plr_fDiveSoundDelay=0.4; plr_tmSnoopingDelay=0.1; "
                                     "plr_tmSnoopingTime=3.0; cli_tmPredictFoe=0.0; cli_fPredictItemsRange=0.0;";

  const int iPort = hosttest::FreeUdpPort();
  ASSERT_GT(iPort, 0);
  const std::string strPort = "net_iPort=" + std::to_string(iPort) + ";";
  // twice the game's speed: the game's seconds pass in half the time
  hosttest::Process &prcServer =
    Start("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--world", "Levels/Pit.wld", "--mode",
                     "dm", "--exec",
                     strPort + " ser_bReportSyncOK=1; ser_iExtensiveSyncCheck=2; ser_tmSyncCheckFrequency=0.5; "
                               "gam_fRealTimeFactor=2.0; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";"});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  const std::string astrSettings[2] = {"", strOwnSettings};
  std::vector<hosttest::Process *> aprcClients;
  for (int iClient = 0; iClient < 2; iClient++) {
    const std::string strName = "Player" + std::to_string(iClient);
    aprcClients.push_back(&Start(strName, {"--no-persist", "--game-id", "ZelkorClient", "--client", "127.0.0.1",
                                           "--player", strName, "--seconds", "16", "--exec", strPort + astrSettings[iClient],
                                           "--script", "Scripts/Pit.ini", "--exec",
                                           "ZV_RecordDemo(\"Temp/Pit" + std::to_string(iClient) + ".dem\");"}));
  }
  for (hosttest::Process *pprc : aprcClients) {
    EXPECT_EQ(pprc->Exit(), 0) << pprc->Output();
  }
  EXPECT_EQ(prcServer.Stop(), 0) << prcServer.Output();

  auto Reports = [](const std::string &strOut) {
    std::map<std::string, std::string> map;
    std::istringstream iss(strOut);
    for (std::string strLine; std::getline(iss, strLine);) {
      if (strLine.compare(0, 5, "ZV t=") == 0) map[strLine.substr(0, strLine.find(' ', 5))] = strLine;
    }
    return map;
  };
  const std::string strServer = prcServer.Output();
  EXPECT_EQ(strServer.find("SYNCBAD"), std::string::npos) << strServer;
  const std::map<std::string, std::string> mapServer = Reports(strServer);
  // both players burn to death and come back at a start, again and again
  for (int iSlot = 0; iSlot < 2; iSlot++) {
    int ctRespawns = 0;
    bool bDead = false;
    for (const auto &tl : mapServer) {
      const size_t iPlayer = tl.second.find(" p" + std::to_string(iSlot) + "=(");
      const size_t iHealth = iPlayer == std::string::npos ? iPlayer : tl.second.find(" health=", iPlayer);
      if (iHealth == std::string::npos) continue;
      const float fHealth = std::stof(tl.second.substr(iHealth + 8));
      ctRespawns += bDead && fHealth > 0.0f;
      bDead = fHealth <= 0.0f;
    }
    EXPECT_GE(ctRespawns, 2) << "p" << iSlot << "\n" << strServer;
  }
  std::map<std::string, std::string> amapClients[2];
  for (int iClient = 0; iClient < 2; iClient++) {
    const std::string strOut = aprcClients[iClient]->Output();
    EXPECT_EQ(strOut.find("SYNCBAD"), std::string::npos) << strOut;
    amapClients[iClient] = Reports(strOut);
    // every second both played, alike on the server and on this client: places, health, checksums
    int ctSame = 0;
    for (const auto &tl : amapClients[iClient]) {
      const auto it = mapServer.find(tl.first);
      if (it == mapServer.end() || tl.second.find(" p1=") == std::string::npos) continue;
      EXPECT_EQ(tl.second, it->second) << "client " << iClient;
      ctSame++;
    }
    EXPECT_GE(ctSame, 10) << strOut;
  }
  // the server checked the clients' states, and found them good, many times
  EXPECT_GE(CountOf(strServer, "SYNCOK"), 20) << strServer;

  // each demo played back under the other client's settings: the lines of its recording
  for (int iClient = 0; iClient < 2; iClient++) {
    const std::string strDemo = "Temp/Pit" + std::to_string(iClient) + ".dem";
    hosttest::Process &prcPlay = Start("playback" + std::to_string(iClient),
                                       {"--no-persist", "--game-id", "ZelkorClient", "--exec", astrSettings[1 - iClient],
                                        "--exec", "dem_fSyncRate=20; cmd_cmdOnTick=\"ZV_ReportEachSecond();\";",
                                        "--demo", strDemo});
    ASSERT_EQ(prcPlay.Exit(), 0) << prcPlay.Output();
    const std::map<std::string, std::string> mapPlayed = Reports(prcPlay.Output());
    EXPECT_GE(mapPlayed.size(), 10u) << prcPlay.Output();
    for (const auto &tl : mapPlayed) {
      const auto it = amapClients[iClient].find(tl.first);
      ASSERT_NE(it, amapClients[iClient].end()) << tl.second;
      EXPECT_EQ(tl.second, it->second) << strDemo;
    }
  }
}

// In a window on Xvfb, with Mesa's software OpenGL: a frame of the game shows the level, the
// first-person weapon and the HUD; a person plays with the keys and the mouse through real X input
// events (XTEST, by xdotool) and hears the game.
class HostPlayWindowTest : public HostPlayTest {
protected:
  void SetUp() override
  {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    XVFB_REQUIRE(xvfbtest::Connect([](const std::string &) {
      if (!xvfbtest::InitSDLVideo(1)) {
        return false;
      }
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return true;
    }));
    HostPlayTest::SetUp();
  }
  // Where no window is open SDL shows a message box through zenity: this stand-in notes that it
  // was asked and waits, as a box waits for its OK. The variable that puts it first on the PATH.
  std::string WaitingBoxOnPath(void)
  {
    const std::string strBin = m_strRoot + "box/";
    EXPECT_EQ(system(("mkdir -p '" + strBin + "'").c_str()), 0);
    std::ofstream(strBin + "zenity") << "#!/bin/sh\necho \"$@\" >>'" << m_strRoot << "box-shown'\nexec sleep 30\n";
    chmod((strBin + "zenity").c_str(), 0755);
    return "PATH=" + strBin + ":" + getenv("PATH");
  }
  std::string BoxesShown(void) { return ReadFile(m_strRoot + "box-shown"); }
  // Mean red, green and blue (0 to 1) of a crop of the picture, the top row counted first
  // whichever corner the file starts from.
  std::vector<double> Mean(const std::string &strPicture, const std::string &strCrop)
  {
    const std::string strOut = hosttest::CommandOutput("convert '" + m_strTop + strPicture + "' -auto-orient -crop " + strCrop +
                                                       " +repage -format '%[fx:mean.r] %[fx:mean.g] "
                                                       "%[fx:mean.b] %[fx:standard_deviation]' info:");
    std::istringstream iss(strOut);
    std::vector<double> ad(4, -1.0);
    iss >> ad[0] >> ad[1] >> ad[2] >> ad[3];
    return ad;
  }
  // xdotool on the test's X server, as a person's keyboard and mouse: XTEST input events.
  static bool Xdo(const std::string &strArgs)
  {
    return system(("xdotool " + strArgs + " >/dev/null 2>&1").c_str()) == 0;
  }
  // The game's window, found by its name (and the process that shows it, when given); "" when it
  // does not come.
  static std::string GameWindow(pid_t pid = 0)
  {
    const std::string strPid = pid != 0 ? "--all --pid " + std::to_string(pid) + " " : "";
    std::string strID = hosttest::CommandOutput("timeout 60 xdotool search --sync --onlyvisible " + strPid +
                                                "--name '^ZelkorVrem$' 2>/dev/null | head -n 1");
    while (!strID.empty() && (strID.back() == '\n' || strID.back() == ' ')) {
      strID.pop_back();
    }
    return strID;
  }

  // What the last report line (ZV_Report() on every tick) says of the one player, and the last
  // line of the switch's state (ZV_Log of its 0xD114).
  struct Report {
    float tm = -1.0f, fX = 0.0f, fY = 0.0f, fZ = 0.0f, fHeading = 0.0f, fViewHeading = 0.0f, fPitch = 0.0f;
    float fHealth = 0.0f;
    int iWeapon = -1, iAmmo = -1;
    float fSwitch = -1.0f;
    float Facing(void) const { return fHeading + fViewHeading; }   // where the player looks, and walks
  };
  // The player's part of a report line, when the line is one.
  static bool PlayerReport(const std::string &strLine, Report &r)
  {
    return sscanf(strLine.c_str(), "ZV t=%f crc=0x%*x p0=(%f,%f,%f) h=%f view=%f,%f health=%f armor=%*f weapon=%d ammo=%d",
                  &r.tm, &r.fX, &r.fY, &r.fZ, &r.fHeading, &r.fViewHeading, &r.fPitch, &r.fHealth, &r.iWeapon,
                  &r.iAmmo) == 10;
  }
  static Report LastReport(const std::string &strOut)
  {
    Report r;
    bool bPlayer = false, bSwitch = false;
    for (size_t iEnd = strOut.size(); iEnd > 0 && !(bPlayer && bSwitch);) {
      const size_t iStart = strOut.rfind('\n', iEnd - 1);
      const size_t iLine = iStart == std::string::npos ? 0 : iStart + 1;
      const std::string strLine = strOut.substr(iLine, iEnd - iLine);
      iEnd = iStart == std::string::npos ? 0 : iStart;
      float tm = 0.0f;
      if (!bPlayer && PlayerReport(strLine, r)) {
        bPlayer = true;
      } else if (!bSwitch && sscanf(strLine.c_str(), "ZV t=%f Switch 0xD114=%f", &tm, &r.fSwitch) == 2) {
        bSwitch = true;
      }
    }
    return r;
  }
  // Waits until the last report holds what the step should bring about; fails with the last
  // report when the game ends first or the wait's bound passes.
  ::testing::AssertionResult WaitForReport(hosttest::Process &prc, const std::string &strWhat,
                                           const std::function<bool(const Report &)> &fnDone, double dBound = 60.0)
  {
    const double dStart = hosttest::Now();
    for (;;) {
      const bool bRunning = prc.Running();
      const Report r = LastReport(prc.Output());
      if (fnDone(r)) {
        m_procs.Note(strWhat + ": came after " + hosttest::Seconds(hosttest::Now() - dStart));
        return ::testing::AssertionSuccess();
      }
      if (!bRunning || hosttest::Now() - dStart > dBound) {
        m_procs.Note(strWhat + ": not so after " + hosttest::Seconds(hosttest::Now() - dStart));
        return ::testing::AssertionFailure()
               << strWhat << ": not so " << (bRunning ? "within " + hosttest::Seconds(dBound) : "before the game ended")
               << "; the last report: t="
               << r.tm << " at (" << r.fX << "," << r.fY << "," << r.fZ << ") h=" << r.fHeading << " view=" << r.fViewHeading
               << "," << r.fPitch
               << " weapon=" << r.iWeapon << " ammo=" << r.iAmmo << " switch=" << r.fSwitch;
      }
      usleep(20000);
    }
  }
  // Waits until a report after the first iFrom bytes of the output holds what the step should
  // bring about, however briefly: on a loaded machine the test may read the output only after
  // several more ticks have been reported. iFrom moves past the reports looked at, and past the
  // one that held it.
  ::testing::AssertionResult WaitForAnyReport(hosttest::Process &prc, const std::string &strWhat,
                                              const std::function<bool(const Report &)> &fnDone, size_t &iFrom,
                                              double dBound = 60.0)
  {
    return WaitForReport(prc, strWhat, [&](const Report &) {
      const std::string strOut = prc.Output();
      for (size_t iEnd = strOut.find('\n', iFrom); iEnd != std::string::npos; iEnd = strOut.find('\n', iFrom)) {
        Report r;
        const bool bDone = PlayerReport(strOut.substr(iFrom, iEnd - iFrom), r) && fnDone(r);
        iFrom = iEnd + 1;
        if (bDone) {
          return true;
        }
      }
      return false;
    }, dBound);
  }
  // Waits until the player stands still: the same place over a quarter of a second of reports.
  ::testing::AssertionResult WaitUntilStill(hosttest::Process &prc, Report &r)
  {
    Report rLast = LastReport(prc.Output());
    float tmSince = rLast.tm;
    return WaitForReport(prc, "the player stands still", [&](const Report &rNow) {
      if (fabsf(rNow.fX - rLast.fX) > 0.005f || fabsf(rNow.fY - rLast.fY) > 0.005f || fabsf(rNow.fZ - rLast.fZ) > 0.005f) {
        rLast = rNow;
        tmSince = rNow.tm;
      }
      r = rNow;
      return rNow.tm - tmSince >= 0.25f;
    });
  }
};

// A person at the window, with a keyboard and a mouse (XTEST events through xdotool; SDL's mouse
// under Xvfb reads the pointer's motion only in its warp mode), in a room whose start looks at a
// button within reach: the first game copies the default controls into the user directory; E
// uses the button; 1 takes the knife, 2 the colt, and a click of button 1 fires it (its magazine
// falls); the wheel takes the previous and the next weapon; the mouse turns the player and raises
// its view; held W, A and D walk it forward, left and right of where it faces, held Space lifts
// it. Each press is far shorter than a frame. The game opens the sound device at its start with
// no setting given, and SDL's disk driver records the shot and the rest.
TEST_F(HostPlayWindowTest, APersonPlaysWithTheKeysAndTheMouseAndHearsTheGame)
{
  const std::string strRaw = m_strRoot + "person.raw";
  hosttest::Process &prc =
    Start("person", {"--no-persist", "--window", "640x480", "--play", "Levels/Z9_Button.wld", "--exec",
                     "cmd_cmdOnTick=\"ZV_Report(); ZV_Log(\\\"Switch\\\", 53524);\";"},
          "x11", {"SDL_MOUSE_RELATIVE_MODE_WARP=1", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + strRaw});
  // the player has come into the game and holds the colt
  ASSERT_TRUE(WaitForReport(prc, "the player holds the colt", [](const Report &r) { return r.tm >= 1.5f && r.iWeapon == 2; }));
  const std::string strWindow = GameWindow();
  ASSERT_NE(strWindow, "");
  ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
  ASSERT_TRUE(Xdo("mousemove --window " + strWindow + " 320 240"));
  EXPECT_NE(prc.Output().find("Controls: the defaults copied to " + UserDir("person") + "Scripts/Controls.ini\n"),
            std::string::npos) << prc.Output();
  EXPECT_EQ(ReadFile(UserDir("person") + "Scripts/Controls.ini"), ReadFile(m_strTop + "Scripts/DefaultControls.ini"));

  // (what xdotool does, after how long a wait in game time (a weapon taken is raised, a shot
  // fired, before the next acts), what it brings about)
  const struct {
    const char *strInput;
    float fAfter;
    const char *strWhat;
    std::function<bool(const Report &)> fnDone;
  } aPresses[] = {
    {"key e", 0.0f, "E used the button", [](const Report &r) { return r.fSwitch == 1.0f; }},
    {"key 1", 0.0f, "1 took the knife", [](const Report &r) { return r.iWeapon == 1; }},
    {"key 2", 1.0f, "2 took the colt", [](const Report &r) { return r.iWeapon == 2 && r.iAmmo == 6; }},
    {"click 1", 1.0f, "button 1 fired the colt", [](const Report &r) { return r.iAmmo == 5; }},
    {"click 5", 1.0f, "the wheel down took the knife", [](const Report &r) { return r.iWeapon == 1; }},
    {"click 4", 1.0f, "the wheel up took the colt again", [](const Report &r) { return r.iWeapon == 2; }},
  };
  for (const auto &press : aPresses) {
    const float tmFrom = LastReport(prc.Output()).tm;
    ASSERT_TRUE(WaitForReport(prc, "a wait", [&](const Report &r) { return r.tm >= tmFrom + press.fAfter; }));
    ASSERT_TRUE(Xdo(press.strInput));
    ASSERT_TRUE(WaitForReport(prc, press.strWhat, press.fnDone));
  }

  // the mouse to the left turns the player's view left (its heading grows) by 0.15 degrees a pixel,
  // up raises it; SDL takes the first motion after it took the mouse as where the pointer is, so
  // the mouse moves until the view has turned three times. The player then faces along -x, the
  // room open before it and to its left.
  const Report rStart = LastReport(prc.Output());
  float fFacing = rStart.Facing();
  int ctTurns = 0;
  for (int iMove = 0; iMove < 8 && ctTurns < 3; iMove++) {
    ASSERT_TRUE(Xdo("mousemove_relative -- -200 0"));
    if (WaitForReport(prc, "the mouse turned the view left", [&](const Report &r) { return r.Facing() > fFacing; }, 5.0)) {
      const float fNow = LastReport(prc.Output()).Facing();
      EXPECT_NEAR(fNow - fFacing, 30.0f, 0.01f);
      fFacing = fNow;
      ctTurns++;
    }
  }
  ASSERT_EQ(ctTurns, 3);
  ASSERT_TRUE(Xdo("mousemove_relative -- 0 -100"));
  ASSERT_TRUE(WaitForReport(prc, "the mouse raised the view", [&](const Report &r) { return r.fPitch > rStart.fPitch; }));
  EXPECT_NEAR(LastReport(prc.Output()).fPitch, rStart.fPitch + 15.0f, 0.01f);

  // (key, metres to walk, the way as an angle from the heading, counter-clockwise seen from above)
  const struct {
    const char *strKey;
    float fMetres, fAngle;
  } aWalks[] = {{"w", 1.0f, 0.0f}, {"a", 0.5f, 90.0f}, {"d", 0.5f, -90.0f}};
  for (const auto &walk : aWalks) {
    Report rFrom;
    ASSERT_TRUE(WaitUntilStill(prc, rFrom));
    ASSERT_TRUE(Xdo(std::string("keydown ") + walk.strKey));
    const bool bWalked = WaitForReport(prc, std::string("held ") + walk.strKey + " walked", [&](const Report &rNow) {
      return hypotf(rNow.fX - rFrom.fX, rNow.fZ - rFrom.fZ) >= walk.fMetres;
    });
    ASSERT_TRUE(Xdo(std::string("keyup ") + walk.strKey));
    ASSERT_TRUE(bWalked) << walk.strKey;
    // forward along the heading h is (-sin h, -cos h) in x and z
    const Report rTo = LastReport(prc.Output());
    const float fRadians = (rFrom.Facing() + walk.fAngle) * 3.14159265f / 180.0f;
    const float fDX = rTo.fX - rFrom.fX, fDZ = rTo.fZ - rFrom.fZ;
    const float fAlong = (-sinf(fRadians) * fDX - cosf(fRadians) * fDZ) / hypotf(fDX, fDZ);
    EXPECT_GT(fAlong, 0.95f) << walk.strKey << " from (" << rFrom.fX << "," << rFrom.fZ << ") facing " << rFrom.Facing()
                             << " to (" << rTo.fX << "," << rTo.fZ << ")";
  }
  Report rStand;
  ASSERT_TRUE(WaitUntilStill(prc, rStand));
  ASSERT_TRUE(Xdo("keydown space"));
  const bool bLifted = WaitForReport(prc, "held Space lifted the player", [&](const Report &rNow) {
    return rNow.fY > rStand.fY + 0.3f;
  });
  ASSERT_TRUE(Xdo("keyup space"));
  EXPECT_TRUE(bLifted);
  EXPECT_EQ(prc.Stop(), 0);

  // the device opened as the defaults say, and the shots and the rest were heard
  const std::string strOut = prc.Output();
  EXPECT_NE(strOut.find("SDL audio initialization ...\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("  44100Hz, 16bit, disk\n"), std::string::npos) << strOut;
  const std::string strStat = hosttest::CommandOutput("sox -t raw -r 44100 -e signed -b 16 -c 2 -L '" + strRaw +
                                                      "' -n stat 2>&1");
  float fPeak = -1.0f;
  const size_t iPeak = strStat.find("Maximum amplitude:");
  ASSERT_NE(iPeak, std::string::npos) << strStat;
  sscanf(strStat.c_str() + iPeak, "Maximum amplitude: %f", &fPeak);
  EXPECT_GT(fPeak, 0.05f) << strStat;
}

// The arrow keys as a person aims with them, in the first level's hall: held, Right turns the
// player 120 degrees a second and Up raises its view 90 (as the default controls set them), on
// the stepped clock, whose frames come three a tick; a tap of either (a real key held 20 ms)
// turns it a few degrees, on the real clock.
TEST_F(HostPlayWindowTest, ArrowKeysTurnAtAPaceToAimBy)
{
  // (the key, the degrees a second it turns, a measure of that from a report)
  const struct {
    const char *strKey;
    float fPerSecond;
    std::function<float(const Report &)> fnAngle;
  } aKeys[] = {
    {"Right", -120.0f, [](const Report &r) { return r.Facing(); }},
    {"Up", 90.0f, [](const Report &r) { return r.fPitch; }},
  };
  for (const bool bStepped : {true, false}) {
    std::vector<std::string> astrArgs = {"--no-persist", "--window", "320x240", "--play", "Levels/Z1_Hall.wld", "--exec",
                                         "cmd_cmdOnTick=\"ZV_Report();\";"};
    if (bStepped) {
      astrArgs.push_back("--stepped");
    }
    hosttest::Process &prc = Start(bStepped ? "held" : "tapped", astrArgs, "x11");
    ASSERT_TRUE(WaitForReport(prc, "the player has come into the game", [](const Report &r) { return r.tm >= 1.0f; }));
    const std::string strWindow = GameWindow(prc.Pid());
    ASSERT_NE(strWindow, "");
    ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
    for (const auto &k : aKeys) {
      Report rStill;
      ASSERT_TRUE(WaitUntilStill(prc, rStill));
      if (bStepped) {
        // held: the pace in the game's time from a report a quarter of a second into the turn to
        // one half a second later
        ASSERT_TRUE(Xdo(std::string("keydown ") + k.strKey));
        Report rFrom, rTo;
        const bool bFrom = WaitForReport(prc, std::string("held ") + k.strKey + " turned", [&](const Report &r) {
          rFrom = r;
          return r.tm >= rStill.tm + 0.25f && k.fnAngle(r) != k.fnAngle(rStill);
        });
        const bool bTo = bFrom && WaitForReport(prc, std::string("held ") + k.strKey + " half a second on",
                                                [&](const Report &r) {
                                                  rTo = r;
                                                  return r.tm >= rFrom.tm + 0.5f;
                                                });
        ASSERT_TRUE(Xdo(std::string("keyup ") + k.strKey));
        ASSERT_TRUE(bTo);
        const float fPace = (k.fnAngle(rTo) - k.fnAngle(rFrom)) / (rTo.tm - rFrom.tm);
        EXPECT_NEAR(fPace, k.fPerSecond, 0.1f * fabsf(k.fPerSecond)) << k.strKey << " from t=" << rFrom.tm << " to t=" << rTo.tm;
      } else {
        ASSERT_TRUE(Xdo(std::string("keydown ") + k.strKey + " sleep 0.02 keyup " + k.strKey));
        ASSERT_TRUE(WaitForReport(prc, std::string("a tap of ") + k.strKey + " turned",
                                  [&](const Report &r) { return k.fnAngle(r) != k.fnAngle(rStill); }));
        ASSERT_TRUE(WaitForReport(prc, "a moment after", [&](const Report &r) { return r.tm >= rStill.tm + 1.0f; }));
        const float fTurned = fabsf(k.fnAngle(LastReport(prc.Output())) - k.fnAngle(rStill));
        EXPECT_GT(fTurned, 0.1f) << k.strKey;
        EXPECT_LT(fTurned, 10.0f) << k.strKey;
      }
    }
    EXPECT_EQ(prc.Stop(), 0);
  }
}

// The longest wait, in milliseconds, between two of the client's actions (its unreliable packets,
// as net_bReportPackets prints them: "T: Sent sequence: S to ID: I, reliable flag: 0", T in ms)
// from the first iFrom bytes of its output on, up to the first one after iUntil: a client that
// draws 20 frames a second or more sends one each tick (50 ms), at most a frame late.
static long LongestWaitBetweenActions(const std::string &strOut, size_t iFrom, size_t iUntil)
{
  long lLongest = 0;
  long lLast = -1;
  std::istringstream iss(strOut.substr(iFrom));
  for (std::string strLine; std::getline(iss, strLine);) {
    unsigned long ulMs = 0;
    int iSequence = 0, iID = 0, iFlags = -1;
    if (sscanf(strLine.c_str(), "%lu: Sent sequence: %d to ID: %d, reliable flag: %d", &ulMs, &iSequence, &iID,
               &iFlags) != 4 || iFlags != 0) {
      continue;
    }
    lLongest = lLast >= 0 ? std::max(lLongest, long(ulMs) - lLast) : 0;
    lLast = long(ulMs);
    if (size_t(iss.tellg()) + iFrom > iUntil) {
      break;
    }
  }
  return lLongest;
}

// A tap of W as a person taps it (30 ms), in a client's window on a dedicated server, whose
// answer comes back ticks after the action went: a tap steps the player once (0.35 m).
// The server holds a client's actions for a tick at most and plays the last one again when the
// next has not come: a client whose frames fall 48 and 64 ms apart (a 60 Hz display) misses
// about one tick in ten that way, and the pressed action played twice steps 1.35 m. A client that
// draws fewer than 20 frames a second (a loaded machine) sends its actions later still. So a tap
// is judged only when no two of the client's actions from the press until the step showed went
// more than a tick and a half apart, and the taps go on until three judged taps stepped once: a
// client that sent the press in more than one action never gets there, and one that lost the
// release never stands still.
TEST_F(HostPlayWindowTest, ATapOfWStepsOnceOnAServer)
{
  const int iPort = hosttest::FreeUdpPort();
  ASSERT_GT(iPort, 0);
  const std::string strPort = "net_iPort=" + std::to_string(iPort) + ";";
  hosttest::Process &prcServer = Start("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--world",
                                                  "Levels/Z1_Hall.wld", "--exec", strPort});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prc = Start("client", {"--no-persist", "--window", "64x48", "--client", "127.0.0.1", "--exec",
                                            strPort + " cmd_cmdOnTick=\"ZV_Report();\"; net_bReportPackets=1;"},
                                 "x11");
  ASSERT_TRUE(WaitForReport(prc, "the player has come into the game", [](const Report &r) { return r.tm >= 1.0f; }));
  const std::string strWindow = GameWindow(prc.Pid());
  ASSERT_NE(strWindow, "");
  ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
  int ctOnce = 0;
  for (int iTap = 0; iTap < 12 && ctOnce < 3; iTap++) {
    Report rStand, rStepped;
    ASSERT_TRUE(WaitUntilStill(prc, rStand));
    const size_t iFrom = prc.Output().size();
    size_t iMoved = iFrom;
    ASSERT_TRUE(Xdo("keydown w sleep 0.03 keyup w"));
    ASSERT_TRUE(WaitForAnyReport(prc, "a tap of W moved the player", [&](const Report &r) {
      return hypotf(r.fX - rStand.fX, r.fZ - rStand.fZ) > 0.05f;
    }, iMoved));
    ASSERT_TRUE(WaitUntilStill(prc, rStepped));
    // one step of a tick (0.35 m)
    const float fStep = hypotf(rStepped.fX - rStand.fX, rStepped.fZ - rStand.fZ);
    const long lWait = LongestWaitBetweenActions(prc.Output(), iFrom, iMoved);
    const bool bJudged = lWait <= 75;
    ctOnce += bJudged && fStep < 0.8f;
    m_procs.Note("tap " + std::to_string(iTap) + ": " + std::to_string(fStep) + " m, actions at most " +
                 std::to_string(lWait) + " ms apart" + (bJudged ? "" : ": not judged"));
  }
  EXPECT_EQ(ctOnce, 3) << "judged taps that stepped once, of 12 taps at most";
  EXPECT_EQ(prc.Stop(), 0);
  EXPECT_EQ(prcServer.Stop(), 0);
}

// The cannon as a person fires it in the first level's hall with the cheats' weapons: 8 takes it,
// one click of button 1 fires a ball down the hall at the far wall 16 m off. The ball comes back
// off the wall and rolls through its shooter, which its burst hurts no more than 25 of its 100
// health; the shooter lives on.
TEST_F(HostPlayWindowTest, TheCannonsBallSparesItsShooterInTheHall)
{
  hosttest::Process &prc =
    Start("cannon", {"--no-persist", "--window", "320x240", "--play", "Levels/Z1_Hall.wld", "--cheats", "--exec",
                     "cht_bGiveAll=1;", "--exec", "cmd_cmdOnTick=\"ZV_Report();\";"},
          "x11");
  ASSERT_TRUE(WaitForReport(prc, "the player has come into the game", [](const Report &r) { return r.tm >= 1.0f; }));
  const std::string strWindow = GameWindow();
  ASSERT_NE(strWindow, "");
  ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
  ASSERT_TRUE(Xdo("mousemove --window " + strWindow + " 160 120"));
  ASSERT_TRUE(Xdo("key 8"));
  ASSERT_TRUE(WaitForReport(prc, "8 took the cannon", [](const Report &r) { return r.iWeapon == 14 && r.iAmmo > 0; }));
  const Report rArmed = LastReport(prc.Output());
  ASSERT_TRUE(WaitForReport(prc, "the cannon raised", [&](const Report &r) { return r.tm >= rArmed.tm + 1.5f; }));
  ASSERT_TRUE(Xdo("click 1"));
  ASSERT_TRUE(WaitForReport(prc, "button 1 fired the cannon", [&](const Report &r) { return r.iAmmo == rArmed.iAmmo - 1; }));
  const Report rShot = LastReport(prc.Output());
  // every report of the six seconds after the shot
  size_t iFrom = prc.Output().size();
  float fLowest = rShot.fHealth;
  ASSERT_TRUE(WaitForAnyReport(prc, "six seconds after the shot", [&](const Report &r) {
    fLowest = std::min(fLowest, r.fHealth);
    return r.tm >= rShot.tm + 6.0f;
  }, iFrom));
  EXPECT_EQ(rShot.fHealth, 100.0f);
  EXPECT_GE(fLowest, 75.0f);
  EXPECT_EQ(prc.Stop(), 0);
}

// The user's controls as the user wrote them stay; a line that binds nothing, or that the shell
// cannot read, says so with its file and line (the line that lacks its end, and the line that
// holds a zero byte, too), and the others bind: W, bound after them all, walks the player. An
// installation without the defaults, for a user without controls, says that the keys do nothing.
TEST_F(HostPlayWindowTest, ControlsThatCannotBeReadOrBoundSayWhy)
{
  const std::string strControls = "ZV_BindKey(\"Nokey\", \"ctl_bFire\");\n"
                                  "ZV_BindKey(\"F\", \"zv_bInput\");\n"
                                  "ZV_BindKey(\"G\", \"ctl_bSelectWeapon[100]\");\n"
                                  "ZV_BindKey(\"H\", \"ctl_bNoSuchControl\");\n"
                                  "ZV_BindKey(\"K\" \"ctl_bFire\");\n"
                                  "ZV_BindKey(\"L\", \"ctl_bFire\"\n"
                                  "ZV_BindKey(\"N\"" + std::string(1, '\0') + ", \"ctl_bReload\");\n"
                                  "ZV_BindKey(\"J\", \"ctl_bSelectWeapon[30]\");\n"
                                  "ZV_BindKey(\"W\", \"ctl_bMoveForward\");\n";
  ASSERT_EQ(system(("mkdir -p '" + UserDir("own") + "Scripts'").c_str()), 0);
  std::ofstream(UserDir("own") + "Scripts/Controls.ini") << strControls;
  hosttest::Process &prcOwn =
    Start("own", {"--no-persist", "--window", "320x240", "--play", "Levels/Z9_Button.wld", "--exec",
                  "cmd_cmdOnTick=\"ZV_Report();\";"}, "x11");
  Report rStart;
  ASSERT_TRUE(WaitForReport(prcOwn, "the player has come into the game", [&](const Report &r) {
    rStart = r;
    return r.tm >= 1.0f;
  }));
  const std::string strWindow = GameWindow();
  ASSERT_NE(strWindow, "");
  ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
  ASSERT_TRUE(Xdo("keydown w"));
  const bool bWalked = WaitForReport(prcOwn, "held W walked", [&](const Report &r) {
    return hypotf(r.fX - rStart.fX, r.fZ - rStart.fZ) >= 0.5f;
  });
  ASSERT_TRUE(Xdo("keyup w"));
  EXPECT_TRUE(bWalked);
  EXPECT_EQ(prcOwn.Stop(), 0);
  const std::string strOwn = prcOwn.Output();
  EXPECT_EQ(ReadFile(UserDir("own") + "Scripts/Controls.ini"), strControls);
  EXPECT_EQ(strOwn.find("Controls: the defaults"), std::string::npos) << strOwn;
  // (line, what it says)
  const struct {
    int iLine;
    const char *strSays;
  } aLines[] = {
    {1, "ZV_BindKey: no key 'Nokey'"},
    {2, "ZV_BindKey: 'zv_bInput' is not a control of the game"},
    // controls of the right form that the game does not have, beside the weapon selection's last
    {3, "ZV_BindKey: 'ctl_bSelectWeapon[100]' is not a control of the game"},
    {4, "ZV_BindKey: 'ctl_bNoSuchControl' is not a control of the game"},
    {5, "syntax error, unexpected c_string, expecting ')'"},
    {6, "syntax error, unexpected $end, expecting ')'"},
    {7, "the line holds a zero byte, so it binds nothing"},
  };
  for (const auto &l : aLines) {
    EXPECT_NE(strOwn.find("Scripts/Controls.ini(" + std::to_string(l.iLine) + "): " + l.strSays + "\n"),
              std::string::npos) << strOwn;
  }
  EXPECT_EQ(strOwn.find("Scripts/Controls.ini(8)"), std::string::npos) << strOwn;
  EXPECT_EQ(strOwn.find("Scripts/Controls.ini(9)"), std::string::npos) << strOwn;

  ASSERT_EQ(remove((m_strTop + "Scripts/DefaultControls.ini").c_str()), 0);
  hosttest::Process &prcNone =
    Start("none", {"--no-persist", "--window", "320x240", "--play", "Levels/Z9_Button.wld", "--seconds", "0.5"}, "x11");
  ASSERT_EQ(prcNone.Exit(), 0) << prcNone.Output();
  EXPECT_NE(prcNone.Output().find("No controls: neither the user's Scripts/Controls.ini nor the installation's "
                                  "Scripts/DefaultControls.ini can be read, so the keys and the mouse's buttons do "
                                  "nothing"),
            std::string::npos) << prcNone.Output();
}

// A game is heard only in a window, and not there when the user turned the sound off: neither run
// opens a device, so SDL's disk driver writes nothing.
TEST_F(HostPlayWindowTest, SoundOffOrHeadlessGamesOpenNoDevice)
{
  const struct {
    const char *strName;
    std::vector<std::string> astrArgs;
  } aCases[] = {
    {"off", {"--window", "320x240", "--exec", "snd_iFormat=0;"}},
    {"headless", {}},
  };
  for (const auto &c : aCases) {
    const std::string strRaw = m_strRoot + c.strName + ".raw";
    std::vector<std::string> astrArgs = {"--no-persist", "--play", "Levels/Z9_Button.wld", "--seconds", "0.5"};
    astrArgs.insert(astrArgs.end(), c.astrArgs.begin(), c.astrArgs.end());
    hosttest::Process &prc = Start(c.strName, astrArgs, c.astrArgs.empty() ? "dummy" : "x11",
                                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + strRaw});
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    EXPECT_EQ(prc.Output().find("SDL audio initialization"), std::string::npos) << c.strName << prc.Output();
    EXPECT_NE(access(strRaw.c_str(), F_OK), 0) << c.strName;
  }
}

// The runs of one user, on a machine with a display: a server stopped under four headless clients,
// six times. The clients save their settings at once as the server goes: each save lands whole
// (it holds the trial's own value, and no temporary is left), each client ends by itself, and
// each of the five runs at a time writes a log of its own, whole.
TEST_F(HostPlayWindowTest, GamesOfOneUserThatEndTogetherEachSaveWholeAndEnd)
{
  const std::vector<std::string> astrUser = {"XDG_DATA_HOME=" + m_strRoot + "home_user", WaitingBoxOnPath()};
  const std::string strDir = UserDir("user");
  for (int iTrial = 1; iTrial <= 6; iTrial++) {
    const int iPort = hosttest::FreeUdpPort();
    ASSERT_GT(iPort, 0);
    const std::string strSettings = "net_iPort=" + std::to_string(iPort) + "; con_iLastLines=" + std::to_string(iTrial) + ";";
    const std::string strTrial = std::to_string(iTrial);
    hosttest::Process &prcServer = Start("server " + strTrial, {"--dedicated", "--world", "Levels/Z9_Button.wld",
                                                                "--mode", "coop", "--exec", strSettings},
                                         "x11", astrUser);
    ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
    std::vector<hosttest::Process *> aprcClients;
    for (int iClient = 0; iClient < 4; iClient++) {
      const std::string strName = "Player" + std::to_string(iClient);
      aprcClients.push_back(&Start(strName + " " + strTrial, {"--client", "127.0.0.1", "--player", strName, "--seconds",
                                                              "600", "--exec", strSettings},
                                   "x11", astrUser));
    }
    for (hosttest::Process *pprc : aprcClients) {
      ASSERT_TRUE(pprc->WaitForText("  joined\n"));
    }
    EXPECT_EQ(prcServer.Stop(), 0);
    for (hosttest::Process *pprc : aprcClients) {
      EXPECT_EQ(pprc->Exit(), 3) << pprc->Name();
      EXPECT_EQ(pprc->Output().find("Cannot save"), std::string::npos) << pprc->Output();
    }
    const std::string strSaved = ReadFile(strDir + "Scripts/PersistentSymbols.ini");
    EXPECT_NE(strSaved.find("con_iLastLines=(INDEX)" + strTrial + ";"), std::string::npos) << strSaved;
    EXPECT_EQ(hosttest::CommandOutput("ls -a '" + strDir + "Scripts' | grep -c tmp"), "0\n");
    // ZelkorVrem.log and four more, each one run's, the others saying whose name they took
    for (const std::string strLog : {"ZelkorVrem", "ZelkorVrem-2", "ZelkorVrem-3", "ZelkorVrem-4", "ZelkorVrem-5"}) {
      const std::string strText = ReadFile(strDir + strLog + ".log");
      EXPECT_EQ(strText.find('\0'), std::string::npos) << strLog;
      EXPECT_EQ(CountOf(strText, "--- Zelkor Engine Startup ---\n"), 1) << strLog << ": " << strText.substr(0, 300);
      EXPECT_EQ(strLog == "ZelkorVrem" ? 0 : 1,
                CountOf(strText, "\n" + strDir + "ZelkorVrem.log is another run's log; this run's is " + strDir + strLog + ".log\n"))
        << strLog << ": " << strText.substr(0, 300);
    }
  }
  EXPECT_EQ(BoxesShown(), "");
}

// A run that nobody watches never waits on a box: a headless game whose settings cannot be saved
// says why on its console and ends, though a display is there and a box could be shown.
TEST_F(HostPlayWindowTest, AnUnwatchedRunWarnsOnItsConsoleAndEnds)
{
  ASSERT_EQ(system(("mkdir -p '" + UserDir("alone") + "Scripts/PersistentSymbols.ini'").c_str()), 0);
  hosttest::Process &prc = Start("alone", {"--play", "Levels/Z9_Button.wld", "--seconds", "0.5"}, "x11",
                                 {WaitingBoxOnPath()});
  EXPECT_EQ(prc.Exit(), 0) << prc.Output();
  EXPECT_NE(ReadFile(UserDir("alone") + "ZelkorVrem.log").find("Cannot save persistent symbols:\nCannot rename"),
            std::string::npos);
  EXPECT_EQ(BoxesShown(), "");
}

// A client in a window is played as a game in a window is: it takes the user's controls, opens
// the sound device and draws its player's view with the HUD, here saved as its 30th frame.
TEST_F(HostPlayWindowTest, AClientInAWindowShowsItsPlayer)
{
  const int iPort = hosttest::FreeUdpPort();
  ASSERT_GT(iPort, 0);
  const std::string strPort = "net_iPort=" + std::to_string(iPort) + ";";
  hosttest::Process &prcServer = Start("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--world",
                                                  "Levels/Z9_Button.wld", "--exec", strPort});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prc = Start("client", {"--no-persist", "--window", "640x480", "--client", "127.0.0.1", "--exec",
                                            strPort, "--grab", "30", "Temp/Client.tga"},
                                 "x11");
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  EXPECT_EQ(prcServer.Stop(), 0) << prcServer.Output();
  EXPECT_NE(prc.Output().find("Controls: the defaults copied to "), std::string::npos) << prc.Output();
  EXPECT_NE(prc.Output().find("SDL audio initialization ...\n"), std::string::npos) << prc.Output();
  EXPECT_GT(Mean("Temp/Client.tga", "120x30+5+445")[3], 0.05);
  const std::vector<double> adView = Mean("Temp/Client.tga", "400x240+120+120");
  EXPECT_GT(adView[0] + adView[1] + adView[2], 0.3);
}

// A grabbed frame is the frame the window shows: the host is held still as soon as its picture is
// written, and an X screenshot of the window then shows that frame, or the one before it while the
// buffers swap; the player stands still, so the two agree but for a few pixels, and the picture
// turned upside down agrees with nothing. The HUD's health row lies at the bottom left.
TEST_F(HostPlayWindowTest, AGrabbedFrameIsWhatTheWindowShows)
{
  hosttest::Process &prc = Start("grab", {"--no-persist", "--window", "640x480", "--play", "Levels/Z9_HudPicture.wld",
                                          "--exec", "zv_bInput=0;", "--grab", "150", "Temp/Frame.tga"},
                                 "x11");
  const std::string strWindow = GameWindow();
  ASSERT_NE(strWindow, "");
  const size_t ctBytes = 18 + 640 * 480 * 3;
  const double dStart = hosttest::Now();
  while (prc.Running() && ReadFile(m_strTop + "Temp/Frame.tga").size() < ctBytes && hosttest::Now() - dStart < 180.0) {
    usleep(2000);
  }
  ASSERT_EQ(ReadFile(m_strTop + "Temp/Frame.tga").size(), ctBytes);
  kill(prc.Pid(), SIGSTOP);
  const int iShot = system(("import -window " + strWindow + " '" + m_strTop + "Temp/Shot.png'").c_str());
  kill(prc.Pid(), SIGCONT);
  ASSERT_EQ(iShot, 0);
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  ASSERT_EQ(system(("convert '" + m_strTop + "Temp/Shot.png' -flip '" + m_strTop + "Temp/Flipped.png'").c_str()), 0);
  // the grab upright, as its file's origin says
  ASSERT_EQ(system(("convert '" + m_strTop + "Temp/Frame.tga' -auto-orient '" + m_strTop + "Temp/Frame.png'").c_str()), 0);
  auto Differing = [&](const std::string &strShot) {
    const std::string strOut = hosttest::CommandOutput("compare -metric AE -fuzz 10% '" + m_strTop + "Temp/Frame.png' '" +
                                                       m_strTop + strShot + "' null: 2>&1");
    return atof(strOut.c_str());
  };
  EXPECT_LT(Differing("Temp/Shot.png"), 640 * 480 * 0.01);
  EXPECT_GT(Differing("Temp/Flipped.png"), 640 * 480 * 0.2);
  // the health row at the bottom left stands out of the view in the HUD's colours
  EXPECT_GT(Mean("Temp/Frame.tga", "120x30+5+445")[3], 0.05);
}

// The player stands at its start, so that the frame shows the same moment however fast the
// machine draws (a frame's game time follows the real time): the level, the weapon, the HUD and
// the crosshair.
TEST_F(HostPlayWindowTest, TheGameInAWindowShowsTheLevelTheWeaponAndTheHud)
{
  hosttest::Process &prc = Start("window", {"--no-persist", "--stepped", "--window", "640x480", "--play", "Levels/Z1_Hall.wld",
                                            "--exec", "zv_bInput=0;", "--grab", "200", "Temp/Tour.tga"},
                                 "x11");
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  EXPECT_EQ(hosttest::CommandOutput("convert '" + m_strTop + "Temp/Tour.tga' -format '%wx%h' info:"), "640x480");
  // the hall fills the middle of the frame with its textures: not one flat colour
  const std::vector<double> adHall = Mean("Temp/Tour.tga", "200x120+100+150");
  EXPECT_GT(adHall[3], 0.05);
  EXPECT_GT(adHall[0] + adHall[1] + adHall[2], 0.3);
  // the HUD's health in the bottom left and the weapon's ammunition beside it along the bottom
  // stand out of the view in the HUD's colours, the weapon low on the right fills its corner
  const std::vector<double> adHealth = Mean("Temp/Tour.tga", "120x30+5+445");
  const std::vector<double> adAmmo = Mean("Temp/Tour.tga", "160x30+220+448");
  EXPECT_GT(adHealth[3], 0.05);
  EXPECT_GT(adAmmo[3], 0.05);
  // the placeholder weapon's red and yellow hold far less blue than the hall's walls
  const std::vector<double> adWeapon = Mean("Temp/Tour.tga", "80x200+440+250");
  EXPECT_LT(adWeapon[2], adHall[2] - 0.2);
  // the crosshair, the data's grey framed letter, stands out darker in the middle of the bright
  // hall that lies beside it on either side
  EXPECT_EQ(prc.Output().find("Crosshair"), std::string::npos) << prc.Output();
  auto Brightness = [&](const std::string &strCrop) {
    const std::vector<double> ad = Mean("Temp/Tour.tga", strCrop);
    return ad[0] + ad[1] + ad[2];
  };
  const double dCrosshair = Brightness("16x16+312+232");
  EXPECT_LT(dCrosshair, Brightness("16x16+284+232") - 0.5);
  EXPECT_LT(dCrosshair, Brightness("16x16+340+232") - 0.5);
}

// A rocket fired at the wall in a window: its explosion lights the hall with the basic effects'
// light animation, and the game plays on to the end of its script, with no box waiting for a click.
TEST_F(HostPlayWindowTest, ARocketExplosionInAWindowPlaysOn)
{
  BuildLevel("Rocket", RocketLevel());
  ASSERT_FALSE(HasFailure());
  hosttest::Process &prc =
    Start("rocket", {"--no-persist", "--stepped", "--window", "320x240", "--play", "Levels/Rocket.wld", "--exec",
                     std::string("zv_bInput = 0; ") + ROCKET_STEPS + " ZV_At(4.1, \"ZV_Quit(0);\");"},
          "x11");
  ASSERT_EQ(prc.Exit(120.0), 0) << prc.Output();
  const std::vector<std::string> astr = TourLines(prc.Output());
  EXPECT_EQ(Value(astr, "armed", "weapon"), 8.0f) << prc.Output();
  EXPECT_LT(Value(astr, "fired", "ammo"), Value(astr, "armed", "ammo")) << prc.Output();
  EXPECT_EQ(prc.Output().find("Cannot load Animations"), std::string::npos) << prc.Output();
}

// The player steps before the doorway and stands there: its frame shows the grunt come out of
// the corridor at it, beyond the player's colt (the crosshair over the grunt kept faint).
TEST_F(HostPlayWindowTest, TheGruntStandsBeforeThePlayersColt)
{
  hosttest::Process &prc =
    Start("gruntwindow", {"--no-persist", "--stepped", "--window", "640x480", "--play", "Levels/Z1_Grunt.wld", "--exec",
                          "zv_bInput = 0; hud_fCrosshairOpacity = 0.1; ZV_At(1.0, \"ctl_bWalk = 1; ctl_bMoveLeft = 1;\"); "
                          "ZV_At(3.4, \"ctl_bMoveLeft = 0;\");",
                          "--grab", "420", "Temp/Grunt.tga"},
          "x11");
  ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  // the doorway, dark with the corridor behind it, is filled by the grunt's pale skin, whether
  // it still comes through it or already stands before it
  const std::vector<double> adGrunt = Mean("Temp/Grunt.tga", "20x40+313+210");
  EXPECT_GT(adGrunt[0] + adGrunt[1] + adGrunt[2], 1.2);
  // the colt on the right: its red and yellow hold far less blue than the grunt
  const std::vector<double> adColt = Mean("Temp/Grunt.tga", "80x200+440+250");
  EXPECT_LT(adColt[2], adGrunt[2] - 0.2);
}

// A recorded fight played in a window: it is drawn to the demo's end through its player's eyes,
// and a frame in the middle of the fight shows the lit level.
TEST_F(HostPlayWindowTest, ARecordedFightPlaysToItsEndInAWindow)
{
  hosttest::Process &prcRecord = Start("record", {"--no-persist", "--stepped", "--play", "Levels/Z1_Grunt.wld", "--script",
                                                  "Scripts/Grunt.ini", "--exec", "StartDemoRecording();"});
  ASSERT_EQ(prcRecord.Exit(), 0) << prcRecord.Output();
  hosttest::Process &prcPlay = Start("playback", {"--no-persist", "--stepped", "--window", "640x480", "--exec",
                                                  "dem_fSyncRate=20;", "--demo", "Temp/Recorded00.dem"},
                                     "x11");
  ASSERT_EQ(prcPlay.Exit(), 0) << prcPlay.Output();
  hosttest::Process &prcGrab = Start("grab", {"--no-persist", "--stepped", "--window", "640x480", "--exec", "dem_fSyncRate=20;",
                                              "--demo", "Temp/Recorded00.dem", "--grab", "120", "Temp/Demo.tga"},
                                     "x11");
  ASSERT_EQ(prcGrab.Exit(), 0) << prcGrab.Output();
  const std::vector<double> adView = Mean("Temp/Demo.tga", "400x240+120+120");
  EXPECT_GT(adView[3], 0.05);
  EXPECT_GT(adView[0] + adView[1] + adView[2], 0.3);
}

// The keep's recorded run, played in a window, is drawn to its end through the level change.
// Its frames, one game tick each: at 9.2 s the player stands at the keep's door and sees its
// button and the door's message with its weapon and the HUD; at 16.4 s it stands in the hall and
// the headmen, the gizmos and the boneman come at it out of the crypt.
TEST_F(HostPlayWindowTest, TheKeepsDemoPlaysToItsEndInAWindow)
{
  hosttest::Process &prcRecord =
    Start("keep", {"--no-persist", "--stepped", "--play", "Levels/Z2_Keep.wld", "--script", "Scripts/Keep.ini"});
  ASSERT_EQ(prcRecord.Exit(), 0) << prcRecord.Output();
  hosttest::Process &prcPlay = Start("keep", {"--no-persist", "--stepped", "--window", "640x480", "--exec", "dem_fSyncRate=20;",
                                              "--demo", "Temp/Keep.dem"},
                                     "x11");
  ASSERT_EQ(prcPlay.Exit(), 0) << prcPlay.Output();
  for (const std::string strFrame : {"184", "328"}) {
    hosttest::Process &prc = Start("keep", {"--no-persist", "--stepped", "--window", "640x480", "--exec", "dem_fSyncRate=20;",
                                            "--demo", "Temp/Keep.dem", "--grab", strFrame, "Temp/Keep" + strFrame + ".tga"},
                                   "x11");
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
    // the HUD's bars along the top and its health in the bottom left stand out of the view
    EXPECT_GT(Mean("Temp/Keep" + strFrame + ".tga", "120x30+5+5")[3], 0.05) << strFrame;
    EXPECT_GT(Mean("Temp/Keep" + strFrame + ".tga", "120x30+5+445")[3], 0.05) << strFrame;
    // the shotgun's placeholder box, held low on the right, is far darker than the lit walls
    const std::vector<double> adWeapon = Mean("Temp/Keep" + strFrame + ".tga", "100x80+400+310");
    const std::vector<double> adWall = Mean("Temp/Keep" + strFrame + ".tga", "60x100+20+230");
    EXPECT_LT(adWeapon[0] + adWeapon[1] + adWeapon[2], adWall[0] + adWall[1] + adWall[2] - 0.4) << strFrame;
  }
  // the button's checks and the wall fill the middle of the view: not one flat colour
  const std::vector<double> adDoor = Mean("Temp/Keep184.tga", "200x120+130+150");
  EXPECT_GT(adDoor[3], 0.05);
  // a headman's olive before the crypt holds far less blue than the hall's pale walls
  const std::vector<double> adEnemies = Mean("Temp/Keep328.tga", "40x120+295+180");
  const std::vector<double> adWall = Mean("Temp/Keep328.tga", "60x100+20+180");
  EXPECT_LT(adEnemies[2], adWall[2] - 0.1);
}

// A HUD picture that a trigger starts 8 s into the game shows over the view: a square picture
// at stretch 1 on a port 480 high is 128 pixels a side about the centre, x 256-384 and y 176-304.
// The player stands still, so a frame before the start and one after it differ there alone.
TEST_F(HostPlayWindowTest, AStartedHudPictureShowsOverTheView)
{
  for (const std::string strFrame : {"60", "540"}) {
    hosttest::Process &prc = Start("picture" + strFrame, {"--no-persist", "--stepped", "--window", "640x480", "--play",
                                                          "Levels/Z9_HudPicture.wld", "--exec", "zv_bInput=0;",
                                                          "--grab", strFrame, "Temp/Picture" + strFrame + ".tga"},
                                   "x11");
    ASSERT_EQ(prc.Exit(), 0) << prc.Output();
  }
  // (crop, share of its pixels that changed by more than a tenth: at least, at most)
  const struct {
    const char *strCrop;
    double dAtLeast, dAtMost;
  } aCrops[] = {
    {"120x120+260+180", 0.5, 1.0},  // inside the picture
    {"40x128+210+176", 0.0, 0.01},  // left of it
    {"30x128+388+176", 0.0, 0.01},  // right of it, before the weapon
    {"128x40+256+130", 0.0, 0.01},  // above it
    {"128x10+256+308", 0.0, 0.01},  // below it
  };
  for (const auto &c : aCrops) {
    const std::string strChanged = hosttest::CommandOutput(
      "convert '" + m_strTop + "Temp/Picture60.tga' '" + m_strTop + "Temp/Picture540.tga' -auto-orient -crop " +
      c.strCrop + " +repage -compose difference -composite -colorspace gray -threshold 10% -format '%[fx:mean]' info:");
    const double dChanged = std::stod(strChanged.empty() ? "-1" : strChanged);
    EXPECT_GE(dChanged, c.dAtLeast) << c.strCrop;
    EXPECT_LE(dChanged, c.dAtMost) << c.strCrop;
  }
}

// A damaged font beside the data's archive, in a window where nobody may be to answer a box: the
// run ends with the fatal error's reason on its standard error and exit code 1, without the box,
// which would wait for ever.
TEST_F(HostPlayWindowTest, ADamagedFontEndsTheRunWithTheReason)
{
  ASSERT_EQ(system(("mkdir -p '" + m_strTop + "Fonts'").c_str()), 0);
  std::ofstream(m_strTop + "Fonts/Display3-narrow.fnt", std::ios::binary) << "FTTF damaged";
  hosttest::Process &prc = Start("font", {"--no-persist", "--window", "320x240", "--play", "Levels/Z9_HudPicture.wld",
                                          "--seconds", "30"},
                                 "x11", {WaitingBoxOnPath()});
  EXPECT_EQ(prc.Exit(), 1) << prc.Output();
  EXPECT_NE(prc.Output().find("FatalError:\nError loading font: "), std::string::npos) << prc.Output();
  EXPECT_EQ(BoxesShown(), "");
}

// The game's default appearance cut short beside the data's archive, in a window a run of set
// length plays: the player cannot be shown, and the run ends with the file, its line and the
// reason, then the fatal error and exit code 1, without the fatal error's box, which would wait
// for an answer nobody gives (SDL shows it through the desktop's dialog tool, here one that
// notes that it was opened).
TEST_F(HostPlayWindowTest, ADamagedDefaultAppearanceEndsTheRunWithTheReason)
{
  ASSERT_EQ(system(("mkdir -p '" + m_strTop + "ModelsMP/Player' '" + m_strRoot + "dialogs'").c_str()), 0);
  std::ofstream(m_strTop + "ModelsMP/Player/ZelkorVrem.amc", std::ios::binary) << "Name: ZelkorVrem\n{\n";
  const std::string strOpened = m_strRoot + "dialogs/opened";
  std::ofstream(m_strRoot + "dialogs/zenity") << "#!/bin/sh\ntouch '" + strOpened + "'\n";
  ASSERT_EQ(chmod((m_strRoot + "dialogs/zenity").c_str(), 0755), 0);
  const char *strPath = getenv("PATH");
  hosttest::Process &prc = Start("appearance", {"--no-persist", "--window", "320x240", "--play",
                                                "Levels/Z9_HudPicture.wld", "--seconds", "30"},
                                 "x11", {"PATH=" + m_strRoot + "dialogs:" + (strPath != NULL ? strPath : "/usr/bin:/bin")});
  EXPECT_EQ(prc.Exit(), 1) << prc.Output();
  EXPECT_NE(prc.Output().find("Cannot load player model:\nModelsMP/Player/ZelkorVrem.amc (2) : Unexpected end of file\n"),
            std::string::npos) << prc.Output();
  EXPECT_NE(prc.Output().find("FatalError:\nCannot load default player model!\n"), std::string::npos) << prc.Output();
  EXPECT_NE(access(strOpened.c_str(), F_OK), 0) << "a box was shown";
}

// A dedicated server runs a cooperative game (its default) whose credits have no end: a client's
// player in a window burns to death in a lava pit, and a person's click of fire brings it back
// into the game, where it plays on and burns again.
TEST_F(HostPlayWindowTest, ADeadClientsFireOnACooperativeServerBringsItBack)
{
  BuildLevel("CoopPit", "world \"CoopPit\" WorldBase \"Zoning\"=1\n"
                        "room pit -4 0 -4 4 4 4 ambient 0x40201000 surface 8 floor Textures/ZGen/Trim.tex "
                        "walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
                        "entity WorldSettingsController as settings at 0 3 0 0 0 0 \"No QuickSave on level start\"=1\n"
                        "entity BackgroundViewer at 1 3 0 0 0 0 \"World settings controller\"=@settings\n"
                        "light Light at 0 3.5 0 0 0 0 \"Color\"=0xFFE0C000 \"Fall-off\"=14 \"Hot-spot\"=5\n"
                        "entity PlayerMarker at 0 0 0 0 0 0 \"Health\"=10\n");
  ASSERT_FALSE(HasFailure());
  const int iPort = hosttest::FreeUdpPort();
  ASSERT_GT(iPort, 0);
  const std::string strPort = "net_iPort=" + std::to_string(iPort) + ";";
  hosttest::Process &prcServer = Start("server", {"--dedicated", "--no-persist", "--game-id", "ZelkorServer", "--world",
                                                  "Levels/CoopPit.wld", "--exec", strPort});
  ASSERT_TRUE(prcServer.WaitForText("  started.\n"));
  hosttest::Process &prc = Start("client", {"--no-persist", "--window", "320x240", "--client", "127.0.0.1", "--exec",
                                            strPort + " cmd_cmdOnTick=\"ZV_Report();\";"},
                                 "x11", {"SDL_MOUSE_RELATIVE_MODE_WARP=1"});
  // each state is looked for in the reports after the one before: the player's life is short
  size_t iReport = 0;
  ASSERT_TRUE(WaitForAnyReport(prc, "the player came into the game", [](const Report &r) { return r.fHealth > 0.0f; },
                               iReport));
  ASSERT_TRUE(WaitForAnyReport(prc, "the player burned to death", [](const Report &r) { return r.fHealth <= 0.0f; },
                               iReport));
  const std::string strWindow = GameWindow(prc.Pid());
  ASSERT_NE(strWindow, "");
  ASSERT_TRUE(Xdo("windowfocus --sync " + strWindow));
  ASSERT_TRUE(Xdo("mousemove --window " + strWindow + " 160 120"));
  // the fallen player may come back a little after its death: a click now and then until it does
  bool bBack = false;
  for (int iClick = 0; iClick < 10 && !bBack; iClick++) {
    ASSERT_TRUE(Xdo("click 1"));
    bBack = WaitForAnyReport(prc, "a click of fire brought the player back",
                             [](const Report &r) { return r.fHealth > 0.0f; }, iReport, 1.5);
  }
  ASSERT_TRUE(bBack);
  EXPECT_TRUE(prc.WaitForText("Player is riding the gun again\n")) << prc.Output();
  EXPECT_TRUE(WaitForAnyReport(prc, "the player played on and burned again",
                               [](const Report &r) { return r.fHealth <= 0.0f; }, iReport));
  EXPECT_EQ(prc.Stop(), 0) << prc.Output();
  EXPECT_EQ(prcServer.Stop(), 0) << prcServer.Output();
}

// Two games in two windows side by side, each with its player: moving the input focus and then
// the pointer from one window to the other turns neither player (the pointer's jump is no motion
// of the person's mouse), and the mouse turns the player of the focused window only.
// No key pauses a game: Escape, Pause and P leave its clock running.
TEST_F(HostPlayWindowTest, OnlyTheFocusedOfTwoWindowsTurnsItsPlayer)
{
  hosttest::Process *aprc[2] = {};
  std::string astrWindow[2];
  for (int iWindow = 0; iWindow < 2; iWindow++) {
    aprc[iWindow] = &Start("window" + std::to_string(iWindow),
                           {"--no-persist", "--window", "320x240", "--play", "Levels/Z9_Button.wld", "--exec",
                            "cmd_cmdOnTick=\"ZV_Report();\";"},
                           "x11", {"SDL_MOUSE_RELATIVE_MODE_WARP=1"});
    ASSERT_TRUE(WaitForReport(*aprc[iWindow], "the player came into the game", [](const Report &r) { return r.tm >= 1.0f; }));
    astrWindow[iWindow] = GameWindow(aprc[iWindow]->Pid());
    ASSERT_NE(astrWindow[iWindow], "");
    ASSERT_TRUE(Xdo("windowmove --sync " + astrWindow[iWindow] + " " + std::to_string(320 * iWindow) + " 0"));
  }
  // a second of both games
  auto Wait = [&](const std::string &strWhat) {
    for (hosttest::Process *pprc : aprc) {
      const float tmFrom = LastReport(pprc->Output()).tm;
      if (!WaitForReport(*pprc, strWhat, [&](const Report &r) { return r.tm >= tmFrom + 1.0f; })) {
        return false;
      }
    }
    return true;
  };
  // the focus goes to a window and the pointer follows to its middle at once, before the window
  // that held the mouse has let it go: back and forth
  for (int iTo : {0, 1, 0, 1}) {
    const float afFacing[2] = {LastReport(aprc[0]->Output()).Facing(), LastReport(aprc[1]->Output()).Facing()};
    ASSERT_TRUE(Xdo("windowfocus --sync " + astrWindow[iTo] + " mousemove --window " + astrWindow[iTo] + " 160 120"));
    ASSERT_TRUE(Wait("the games played on"));
    for (int iWindow = 0; iWindow < 2; iWindow++) {
      EXPECT_NEAR(LastReport(aprc[iWindow]->Output()).Facing(), afFacing[iWindow], 0.01f)
        << "window " << iWindow << " as window " << iTo << " took the focus and the pointer";
    }
  }

  // the mouse turns the focused window's player (SDL takes the first motion after the pointer came
  // as where it is, so the mouse moves until the view has turned), and not the other
  const float afFacing[2] = {LastReport(aprc[0]->Output()).Facing(), LastReport(aprc[1]->Output()).Facing()};
  bool bTurned = false;
  for (int iMove = 0; iMove < 8 && !bTurned; iMove++) {
    ASSERT_TRUE(Xdo("mousemove_relative -- 0 -60"));
    bTurned = WaitForReport(*aprc[1], "the mouse raised the focused window's view",
                            [&](const Report &r) { return r.fPitch > 0.0f; }, 5.0);
  }
  EXPECT_TRUE(bTurned);
  EXPECT_NEAR(LastReport(aprc[1]->Output()).Facing(), afFacing[1], 0.01f);
  EXPECT_NEAR(LastReport(aprc[0]->Output()).Facing(), afFacing[0], 0.01f);
  EXPECT_EQ(LastReport(aprc[0]->Output()).fPitch, 0.0f);

  ASSERT_TRUE(Xdo("key Escape Pause p"));
  EXPECT_TRUE(Wait("the games played on after Escape, Pause and P"));
  for (hosttest::Process *pprc : aprc) {
    EXPECT_EQ(pprc->Stop(), 0) << pprc->Output();
  }
}

// A game in a window whose tick is held up (here for two minutes by an entity of the test
// library, as a level's heavy work might hold it): no frame comes, and SIGTERM ends the run
// 0.75 s later all the same.
TEST_F(HostPlayWindowTest, SigtermEndsAGameStuckInATickWithinASecond)
{
  const std::string strCommand = "cp '" ZE_ZTEST_LIB "' '" + m_strTop + "Bin/libZTest.so' && mkdir -p '" + m_strTop +
                                 "Classes/ZTest'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  std::ofstream(m_strTop + "Classes/ZTest/Stall.ecl") << "Package: TFNM Bin\\ZTest.dll\nClass: CZStall\n";
  BuildLevel("Stall", ReadFile(m_strTop + "Levels/Z9_HudPicture.zlv") +
                          "entity ZTest/Stall at 0 1 0 0 0 0 \"At\"=1 \"Seconds\"=120\n");
  ASSERT_FALSE(HasFailure());
  hosttest::Process &prc =
    Start("stuck", {"--no-persist", "--window", "320x240", "--play", "Levels/Stall.wld"}, "x11");
  ASSERT_TRUE(prc.WaitForText("ZStall: holding the tick for 120 s\n"));
  const double dSignal = hosttest::Now();
  kill(prc.Pid(), SIGTERM);
  EXPECT_EQ(prc.Exit(), 128 + SIGTERM);
  EXPECT_LT(hosttest::Now() - dSignal, hosttest::SIGNAL_END_SECONDS);
}

}  // namespace
