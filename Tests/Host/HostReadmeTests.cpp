// The README's commands as a user types them: every fenced "sh" block runs as written, from a
// directory holding a copy of the built installation as "build/", with a user directory of its
// own and a free port in place of the default game port 25600. A block fails the test when it
// exits non-zero, is killed by a signal or outlasts its time. A block that an HTML comment
// "<!-- not run by HostReadmeTest: reason -->" precedes is left out, and the test says so; such
// a block may hold only the project's own scripts (Scripts/*.sh), which build and test the
// whole project and so cannot run inside a test.

#include "HostProcessTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Block {
  int iLine;              // of the opening fence
  std::string strText;
  std::string strSkipReason;   // why it is not run; empty when it runs
};

std::vector<Block> ShellBlocks(const std::string &strMarkdown)
{
  const std::string strMarker = "<!-- not run by HostReadmeTest:";
  std::vector<Block> ablocks;
  std::istringstream ss(strMarkdown);
  std::string strLine, strPrevious;
  int iLine = 0;
  while (std::getline(ss, strLine)) {
    iLine++;
    if (strLine.compare(0, 3, "```") != 0) {
      if (!strLine.empty()) strPrevious = strLine;
      continue;
    }
    Block block = {iLine, "", ""};
    const bool bShell = strLine.substr(3) == "sh";
    if (strPrevious.compare(0, strMarker.size(), strMarker) == 0) {
      block.strSkipReason = strPrevious.substr(strMarker.size(), strPrevious.find("-->") - strMarker.size());
    }
    while (std::getline(ss, strLine) && strLine.compare(0, 3, "```") != 0) {
      iLine++;
      block.strText += strLine + "\n";
    }
    iLine++;
    strPrevious.clear();
    if (bShell) ablocks.push_back(block);
  }
  return ablocks;
}

// Runs the script with bash -e in a process group of its own, which goes entirely once the
// script ends or its time is up (whatever it left running in the background goes with it).
// The exit code, -1 for a signal, -2 for a timeout.
int RunScript(const std::string &strDir, const std::string &strScript, const std::string &strOutput, int iSeconds,
              const std::vector<std::string> &astrEnvironment)
{
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(strDir.c_str()) != 0) _exit(126);
    for (const std::string &strVar : astrEnvironment) putenv(const_cast<char *>(strVar.c_str()));
    freopen(strOutput.c_str(), "w", stdout);
    dup2(fileno(stdout), 2);
    execl("/bin/bash", "bash", "-e", "-o", "pipefail", strScript.c_str(), (char *)NULL);
    _exit(127);
  }
  setpgid(pid, pid);
  int iStatus = 0;
  int iResult = -2;
  const auto tmEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
  while (std::chrono::steady_clock::now() < tmEnd) {
    if (waitpid(pid, &iStatus, WNOHANG) == pid) {
      iResult = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-pid, SIGKILL);
  if (iResult == -2) waitpid(pid, &iStatus, 0);
  return iResult;
}

TEST(HostReadmeTest, EveryCommandRunsAsWritten)
{
  char strTemplate[] = "/tmp/ze_readme_XXXXXX";
  ASSERT_NE(mkdtemp(strTemplate), nullptr);
  const std::string strRoot = strTemplate;
  const std::string strBuild = ZE_BUILD_DIR;
  // the installation as the build lays it out, without the build's own files
  ASSERT_EQ(system(("mkdir -p '" + strRoot + "/build/Bin' '" + strRoot + "/home' && cp '" ZE_HOST_EXE "' '" ZE_ZTEST_LIB
                    "' '" + strBuild + "/Bin/libDrevna.so' '" + strRoot + "/build/Bin/' && cp -r '" + strBuild + "/Classes' '" + strBuild + "/Levels' '" +
                    strBuild + "/Models' '" + strBuild + "/Textures' '" + strBuild + "/Fonts' '" + strBuild + "/Scripts' '" +
                    strRoot + "/build/'").c_str()), 0);
  // and the game's installation, with its own copy of the host
  ASSERT_EQ(system(("mkdir -p '" + strRoot + "/build/Game/Bin' && cp '" ZE_HOST_EXE "' '" + strBuild +
                    "/Game/Bin/libFelmor.so' '" + strBuild + "/Game/Bin/libDrevna.so' '" + strRoot +
                    "/build/Game/Bin/' && cp -r '" + strBuild + "/Game/Classes' '" +
                    strBuild + "/Game/Levels' '" + strBuild + "/Game/Scripts' '" + strBuild + "/Game/ZData.gro' '" + strRoot +
                    "/build/Game/'").c_str()), 0);

  const std::vector<Block> ablocks = ShellBlocks(hosttest::ReadFile(ZE_README));
  int ctRun = 0;
  for (const Block &block : ablocks) {
    if (!block.strSkipReason.empty()) {
      std::istringstream ss(block.strText);
      std::string strLine;
      while (std::getline(ss, strLine)) {
        EXPECT_TRUE(strLine.compare(0, 13, "bash Scripts/") == 0 || strLine.find_first_not_of(" ") == std::string::npos ||
                    strLine[strLine.find_first_not_of(" ")] == '#')
            << "README.md:" << block.iLine << " leaves out more than the project's scripts: " << strLine;
      }
      printf("README.md:%d not run:%s\n", block.iLine, block.strSkipReason.c_str());
      continue;
    }
    std::string strText = block.strText;
    const std::string strPort = std::to_string(hosttest::FreeUdpPort());
    for (size_t i = strText.find("25600"); i != std::string::npos; i = strText.find("25600", i)) {
      strText.replace(i, 5, strPort);
    }
    const std::string strScript = strRoot + "/block.sh", strOutput = strRoot + "/block.out";
    std::ofstream(strScript) << strText;
    std::vector<std::string> astrEnvironment = {"XDG_DATA_HOME=" + strRoot + "/home", "SDL_VIDEODRIVER=dummy",
                                                "SDL_AUDIODRIVER=dummy"};
    // a window's run loads Mesa's driver, which keeps memory the leak checker cannot place
    if (strText.find("xvfb-run") != std::string::npos) astrEnvironment.push_back("ASAN_OPTIONS=detect_leaks=0");
    const auto tmStart = std::chrono::steady_clock::now();
    const int iExit = RunScript(strRoot, strScript, strOutput, 300, astrEnvironment);
    printf("README.md:%d ran in %.1f s\n", block.iLine,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - tmStart).count());
    EXPECT_EQ(iExit, 0) << "README.md:" << block.iLine << (iExit == -2 ? " ran out of time" : " failed") << ":\n"
                        << strText << "--- its output:\n" << hosttest::ReadFile(strOutput);
    ctRun++;
  }
  EXPECT_GE(ctRun, 5);
  EXPECT_EQ(system(("rm -rf '" + strRoot + "'").c_str()), 0);
}

// Lower case, without quotes and backticks, each run of blanks and line ends one blank: the words
// as a reader takes them, however a text wraps and marks them.
std::string Words(const std::string &strText)
{
  std::string strWords;
  for (const char ch : strText) {
    if (ch == '`' || ch == '"') continue;
    const bool bBlank = ch == ' ' || ch == '\n';
    if (bBlank && (strWords.empty() || strWords.back() == ' ')) continue;
    strWords += bBlank ? ' ' : (char)tolower((unsigned char)ch);
  }
  return strWords;
}

// Every option of the host's usage has a line of its own in --help, which says what it takes and
// does as the README says it: each row's words stand in the option's help and in the README.
TEST(HostReadmeTest, EveryOptionsHelpMatchesTheReadme)
{
  // (the option with what it takes, as --help shows it; words its help and the README share)
  const struct {
    const char *strOption, *strWords;
  } aOptions[] = {
    {"--dedicated", "serves a session"},
    {"--window WxH", "opens an sdl opengl window"},
    {"--benchmark", "after the first frame"},
    {"--game-id ID", "run the game zelkorvremse"},
    {"--log NAME", "name-2.log"},
    {"--portable", "beside bin/"},
    {"--exec TEXT", "in order through the shell"},
    {"--script FILE", "a script that cannot be read ends the run"},
    {"--seconds S", "pumps the timer for"},
    {"--no-persist", "persistent settings"},
    {"--world FILE", "serves a session on the world file"},
    {"--view x,y,z,h,p,b", "by default 0,1.7,0,0,0,0"},
    {"--grab N FILE.tga", "saves frame n"},
    {"--play LEVEL", "a single-player game on the level"},
    {"--difficulty N", "-1 (tourist) to 3"},
    {"--cheats", "the game's cheats"},
    {"--mode coop|dm", "coop by default"},
    {"--stepped", "instead of with real time"},
    {"--client HOST", "joins the server at host"},
    {"--player NAME", "player when not given"},
    {"--help", "prints every option"},
    {"--mkworld", "builds a level from a text source"},
    {"--csg", "as an editor adds them"},
    {"--mkmodel", "a box 1 wide, 2 high and 1 deep"},
    {"--mktextures", "textures and the default fonts"},
    {"--checkdata", "loads every class file of the manifest"},
    {"--demo FILE", "as its first player saw it"},
  };
  const std::string strHelp = hosttest::CommandOutput("'" ZE_HOST_EXE "' --help");
  const std::string strReadme = Words(hosttest::ReadFile(ZE_README));
  // the help of each option: its line and the lines under it, indented further
  std::map<std::string, std::string> mapHelp;
  std::set<std::string> asetUsed;
  std::istringstream iss(strHelp);
  std::string strOption;
  for (std::string strLine; std::getline(iss, strLine);) {
    if (strLine.compare(0, 4, "  --") == 0) {
      const size_t iHelp = strLine.find("  ", 2);
      strOption = strLine.substr(2, iHelp - 2);
      mapHelp[strOption] = strLine.substr(iHelp);
    } else if (strLine.compare(0, 17, std::string(17, ' ')) == 0 && strLine[17] != ' ' && strOption != "") {
      mapHelp[strOption] += "\n" + strLine;
    } else {
      strOption = "";
      // an option the usage's forms name
      for (size_t i = strLine.find("--"); i != std::string::npos; i = strLine.find("--", i + 2)) {
        asetUsed.insert(strLine.substr(i, strLine.find_first_of(" ]|", i) - i));
      }
    }
  }
  std::set<std::string> asetRows;
  for (const auto &o : aOptions) {
    const std::string strName = std::string(o.strOption).substr(0, std::string(o.strOption).find(' '));
    asetRows.insert(strName);
    ASSERT_EQ(mapHelp.count(o.strOption), 1u) << o.strOption << " has no line of its own:\n" << strHelp;
    EXPECT_NE(Words(mapHelp[o.strOption]).find(o.strWords), std::string::npos) << o.strOption << ":" << mapHelp[o.strOption];
    EXPECT_NE(strReadme.find(o.strWords), std::string::npos) << o.strOption << ": " << o.strWords;
  }
  EXPECT_EQ(mapHelp.size(), asetRows.size()) << strHelp;
  for (const std::string &strUsed : asetUsed) {
    EXPECT_EQ(asetRows.count(strUsed), 1u) << strUsed << " has no row here";
  }
}


// The options of a command line, in order: the words that begin with "--" after the program's
// name, the quoted texts left out.
std::vector<std::string> OptionsOf(const std::string &strLine)
{
  std::string strBare;
  bool bQuoted = false;
  for (size_t i = 0; i < strLine.size(); i++) {
    if (strLine[i] == '\\' && i + 1 < strLine.size()) {
      i++;
    } else if (strLine[i] == '"') {
      bQuoted = !bQuoted;
    } else if (!bQuoted) {
      strBare += strLine[i];
    }
  }
  std::vector<std::string> astrOptions;
  const size_t iProgram = strBare.find("ZelkorVrem ");
  std::istringstream ss(iProgram == std::string::npos ? "" : strBare.substr(iProgram));
  for (std::string strWord; ss >> strWord;) {
    const size_t iStart = strWord.find("--");
    if (iStart == std::string::npos) continue;
    strWord = strWord.substr(iStart);
    strWord = strWord.substr(0, strWord.find_first_of("]|"));
    if (strWord.size() > 2) astrOptions.push_back(strWord);
  }
  return astrOptions;
}

// Every command the README gives, and every form of one it shows, uses only options that a usage
// form of --help lists with the options the command needs: the form whose options out of
// brackets the command all holds (the most of them), whose "[...]" stands for the options of the
// first form; a command that needs none of them goes by the first form.
TEST(HostReadmeTest, EveryCommandsOptionsStandInItsUsageForm)
{
  // the usage forms: each begins with the program's name, and goes on in the lines under it that
  // begin with a bracket
  std::vector<std::string> astrForms;
  std::istringstream issHelp(hosttest::CommandOutput("'" ZE_HOST_EXE "' --help"));
  for (std::string strLine; std::getline(issHelp, strLine);) {
    const size_t iText = strLine.find_first_not_of(' ');
    if (iText == std::string::npos) continue;
    if (strLine.compare(iText, 11, "ZelkorVrem ") == 0 || strLine.compare(iText, 18, "Usage: ZelkorVrem ") == 0) {
      astrForms.push_back(strLine);
    } else if (strLine[iText] == '[' && !astrForms.empty()) {
      astrForms.back() += " " + strLine;
    }
  }
  ASSERT_GE(astrForms.size(), 5u);
  // the options each form needs: those out of brackets
  auto Needed = [](const std::string &strForm) {
    std::vector<std::string> astrNeeded;
    int iDepth = 0;
    std::string strWord;
    for (const char ch : strForm + " ") {
      iDepth += ch == '[' ? 1 : (ch == ']' ? -1 : 0);
      if (ch == ' ') {
        if (strWord.compare(0, 2, "--") == 0) astrNeeded.push_back(strWord);
        strWord.clear();
      } else if (iDepth == 0 && ch != ']') {
        strWord += ch;
      }
    }
    return astrNeeded;
  };
  const std::vector<std::string> astrGeneral = OptionsOf(astrForms[0]);
  auto Has = [](const std::vector<std::string> &astr, const std::string &str) {
    return std::find(astr.begin(), astr.end(), str) != astr.end();
  };

  // the README's command lines, their continued lines joined
  std::vector<std::string> astrCommands;
  std::istringstream issReadme(hosttest::ReadFile(ZE_README));
  bool bBlock = false;
  std::string strCommand;
  for (std::string strLine; std::getline(issReadme, strLine);) {
    if (strLine.compare(0, 3, "```") == 0) {
      bBlock = !bBlock;
      continue;
    }
    if (!bBlock) continue;
    const size_t iComment = strLine.find("  #");
    strCommand += strLine.substr(0, iComment);
    if (!strCommand.empty() && strCommand.back() == '\\') {
      strCommand.pop_back();
      continue;
    }
    if (strCommand.find("Bin/ZelkorVrem ") != std::string::npos) astrCommands.push_back(strCommand);
    strCommand.clear();
  }
  ASSERT_GE(astrCommands.size(), 20u);

  for (const std::string &strCommandLine : astrCommands) {
    const std::vector<std::string> astrUsed = OptionsOf(strCommandLine);
    size_t iForm = 0, ctNeeded = 0;
    for (size_t i = 1; i < astrForms.size(); i++) {
      const std::vector<std::string> astrNeeded = Needed(astrForms[i]);
      const bool bFits = std::all_of(astrNeeded.begin(), astrNeeded.end(),
                                     [&](const std::string &str) { return Has(astrUsed, str); });
      if (bFits && astrNeeded.size() > ctNeeded) {
        iForm = i;
        ctNeeded = astrNeeded.size();
      }
    }
    std::vector<std::string> astrAllowed = OptionsOf(astrForms[iForm]);
    if (iForm != 0 && astrForms[iForm].find("[...]") != std::string::npos) {
      astrAllowed.insert(astrAllowed.end(), astrGeneral.begin(), astrGeneral.end());
    }
    for (const std::string &strOption : astrUsed) {
      EXPECT_TRUE(Has(astrAllowed, strOption)) << strOption << " of the README's\n  " << strCommandLine
                                               << "\nis not in --help's\n  " << astrForms[iForm];
    }
  }
}

}  // namespace
