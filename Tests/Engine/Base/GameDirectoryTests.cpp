// Finding the installation: the application directory derived from the executable's, the
// library directory, the data directory probes, the home search and its cache file.

#include <Engine/Base/Console.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Engine.h>

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A file system whose executable and user directories are whatever the test says.
class CFakeFileSystem : public CFileSystem {
public:
  // Set by a test before it calls the engine and read at each call, so one object can serve
  // several cases in turn.
  std::string strExe, strUser;
  // snprintf cuts a path that does not fit and still terminates it;
  // ExecutablePathOfFullBufferLength depends on that.
  void GetExecutablePath(char *buf, ULONG bufSize) override { snprintf(buf, bufSize, "%s", strExe.c_str()); }
  void GetUserDirectory(char *buf, ULONG bufSize) override { snprintf(buf, bufSize, "%s", strUser.c_str()); }
  // Finds nothing. Each call makes a new empty array and keeps no pointer to it, so it passes to
  // the caller.
  CDynamicArray<CTString> *FindFiles(const char *, const char *) override { return new CDynamicArray<CTString>; }
};

// The default content is a single x, for the tests that need a file of that name and do not look
// inside it.
void Touch(const std::string &strPath, const std::string &strData = "x")
{
  streamtest::WriteFile(strPath, strData);
}

// Gives each test a new directory under /tmp and replaces the engine's global file system with the
// fake one. What the tests compare is global state of the engine, so SetUp resets it and TearDown
// puts the file system back and removes the directory.
class GameDirectoryTest : public ::testing::Test {
protected:
  std::string strRoot, strUser;
  CFakeFileSystem *pfs = nullptr;
  CFileSystem *pfsOld = nullptr;

  void SetUp(void) override
  {
    char strTemplate[] = "/tmp/ze_gamedir_XXXXXX";
    strRoot = mkdtemp(strTemplate);
    strUser = strRoot + "/user/";
    mkdir(strUser.c_str(), 0700);
    // Neither this directory nor the next is created here; a test that searches the home makes its
    // own tree.
    setenv("HOME", (strRoot + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (strRoot + "/xdg").c_str(), 1);
    pfs = new CFakeFileSystem;
    pfs->strUser = strUser;
    pfsOld = _pFileSystem;
    _pFileSystem = pfs;
    streamtest::CaptureConsole();
    _fnmUserDir = CTString(strUser.c_str());
    _fnmMod = CTString("");
    _strLogFile = CTString("ZelkorVrem");   // as the engine sets it before stage two
    // _path is global and outlives a test, so a directory found by one would otherwise still be
    // there in the next.
    memset(_path, 0, sizeof(_path));
  }
  void TearDown(void) override
  {
    // The old file system goes back first, so the global does not point at a deleted object.
    _pFileSystem = pfsOld;
    delete pfs;
    con_bCapture = 0;
    std::string strCommand = "rm -rf '" + strRoot + "'";
    (void)system(strCommand.c_str());
  }
  std::string Printed(void) const { return con_strCapture.str_String; }
  std::string CacheFile(void) const { return strUser + "ZelkorVrem.cfg"; }
};

// Each case gives the executable's directory, the application directory expected from it and the
// rest of the path relative to that. From /opt/game/Bin/ the last directory is dropped, and from
// /opt/game/Bin/Debug/ the last two, also when spelled dEBUG. Debugger is an ordinary name, so
// only that one directory goes and Bin/ stays.
TEST_F(GameDirectoryTest, ApplicationPathFromExecutableDirectory)
{
  struct {
    const char *strExe, *strApp, *strExeRel;
  } acases[] = {
    {"/opt/game/Bin/", "/opt/game/", "Bin/"},
    {"/opt/game/Bin/Debug/", "/opt/game/", "Bin/Debug/"},
    {"/opt/game/Bin/dEBUG/", "/opt/game/", "Bin/dEBUG/"},
    {"/opt/game/Bin/Debugger/", "/opt/game/Bin/", "Debugger/"},
    {"/bin/", "/", "bin/"},
    {"nowhere", "/", "nowhere"},   // outside the application path: kept whole
    {"", "/", ""},                 // SDL could not name the directory
  };
  for (const auto &c : acases) {
    pfs->strExe = c.strExe;
    SetupApplicationDirectories();
    EXPECT_STREQ(strExePath, c.strExe);
    EXPECT_STREQ(strDirPath, c.strApp) << c.strExe;
    EXPECT_STREQ(_fnmApplicationPath.str_String, c.strApp) << c.strExe;
    EXPECT_STREQ(_fnmApplicationExe.str_String, c.strExeRel) << c.strExe;
    EXPECT_STREQ(_fnmUserDir.str_String, strUser.c_str());
  }
}

TEST_F(GameDirectoryTest, ExecutablePathOfFullBufferLength)
{
  // A slash, 1021 letters and a slash make 1023 characters, so the cut falls exactly before
  // "more/".
  std::string strLong = "/" + std::string(1021, 'a') + "/";
  pfs->strExe = strLong + "more/";   // cut by the file system to 1023 characters
  SetupApplicationDirectories();
  EXPECT_EQ(strlen(strExePath), 1023u);
  // The cut path still ends in a slash, and dropping its one long directory leaves the root.
  EXPECT_STREQ(strDirPath, "/");
}

TEST(StrRevTest, ReversesInPlace)
{
  struct {
    const char *strIn, *strOut;
  } acases[] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"/niB/", "/Bin/"}};
  for (const auto &c : acases) {
    // The reversal needs writable memory, so each literal is copied first; the longest has five
    // characters.
    char str[16];
    strcpy(str, c.strIn);
    EXPECT_STREQ(StrRev(str), c.strOut);
  }
}

TEST_F(GameDirectoryTest, LibrariesOfAnInstallationInPlace)
{
  // This directory is never created, so the result rests on the path alone.
  pfs->strExe = strRoot + "/game/Bin/";
  SetupApplicationDirectories();
  SetupGameDirectories(CTString("felmor"));
  EXPECT_EQ(sys_iSysPath, 0);
  EXPECT_STREQ(_fnmModLibPath.str_String, (strRoot + "/game/").c_str());
  EXPECT_STREQ(_fnmApplicationPath.str_String, (strRoot + "/game/").c_str());
  EXPECT_NE(Printed().find("Running 64-bit version\n"), std::string::npos);
  EXPECT_EQ(Printed().find("Testing"), std::string::npos);   // no data probe
}

TEST_F(GameDirectoryTest, SystemInstallationWithoutLibrariesStops)
{
  pfs->strExe = "/usr/bin/";
  SetupApplicationDirectories();
  // The call ends the process, so it runs in a child whose exit code must be 1 and whose error
  // output must match the text. The text is taken as a regular expression.
  EXPECT_EXIT(FindGameLibraries(CTString("no-such-game-ze-test")), ::testing::ExitedWithCode(1),
    "Failed to search game libraries installed!\nPlease reinstall the game.\nSee the log for more details.\n"
    "Game log is here: ~/.local/share/Zelkor-Engine/no-such-game-ze-test/ZelkorVrem.log");
}

TEST_F(GameDirectoryTest, CacheNamingTheDataDirectoryIsTakenFirst)
{
  std::string strData = strRoot + "/data";
  mkdir(strData.c_str(), 0700);
  Touch(strData + "/1_00_music.gro");
  Touch(strUser + "1_00_music.gro");   // a local copy too: never probed
  std::string strCache = strData;
  // A cache file is a block of 2048 bytes: the path, without a closing slash, and zeros up to the
  // end.
  strCache.resize(2048, '\0');
  Touch(CacheFile(), strCache);

  FindGameDataDirectory(CTString("felmor"));
  EXPECT_STREQ(_fnmApplicationPath.str_String, (strData + "/").c_str());
  // Comparing the whole output also shows that the system and local probes did not run.
  EXPECT_EQ(Printed(), "Testing home path: " + strData + "/\nTesting file: 1_00_music.gro\n"
    "Found path: " + strData + "/\n");
}

TEST_F(GameDirectoryTest, LocalDataDirectoryAfterAStaleCache)
{
  // Nothing exists at this path, so the cached directory fails and the search goes on to the
  // system path and then the user directory. The test needs a machine without the game's data
  // under /usr/share.
  std::string strCache = strRoot + "/gone";
  strCache.resize(2048, '\0');
  Touch(CacheFile(), strCache);
  Touch(strUser + "ZE1_00_Levels.gro");

  FindGameDataDirectory(CTString("zelkorvremse"));
  EXPECT_STREQ(_fnmApplicationPath.str_String, strUser.c_str());
  EXPECT_EQ(Printed(), "Testing home path: " + strRoot + "/gone/\nTesting file: ZE1_00_Levels.gro\n"
    "Testing system path: /usr/share/zelkorvremse/ZE1_00_Levels.gro\n"
    "Testing local  path: " + strUser + "ZE1_00_Levels.gro\n"
    "Found local path: " + strUser + "\n");
  EXPECT_EQ(streamtest::ReadFile(CacheFile()), strCache);   // only a home search writes it
}

TEST_F(GameDirectoryTest, TestFileInTheWorkingDirectoryWithoutCache)
{
  char strOld[4096];
  ASSERT_NE(getcwd(strOld, sizeof(strOld)), nullptr);
  // The working directory belongs to the whole process, so it is changed only around the call and
  // restored before the results are checked.
  ASSERT_EQ(chdir(strRoot.c_str()), 0);
  Touch(strRoot + "/1_00_music.gro");
  FindGameDataDirectory(CTString("felmor"));
  ASSERT_EQ(chdir(strOld), 0);
  // With no cache the path is empty, and the test file is found by its bare name relative to the
  // working directory.
  EXPECT_STREQ(_fnmApplicationPath.str_String, "");
  EXPECT_EQ(Printed(), "Testing file: 1_00_music.gro\nFound path: \n");
}

TEST_F(GameDirectoryTest, OverlongCacheIsCutAndTerminated)
{
  // There is no zero among the 3000 characters: 2047 are kept and a terminator follows. The
  // resulting name leads nowhere, so the user directory is taken.
  Touch(CacheFile(), std::string(3000, 'x'));
  Touch(strUser + "1_00_music.gro");
  FindGameDataDirectory(CTString("felmor"));
  EXPECT_EQ(strlen(_path), 2047u);
  EXPECT_STREQ(_fnmApplicationPath.str_String, strUser.c_str());
}

TEST_F(GameDirectoryTest, HomeSearchFindsTheDataAndCachesIt)
{
  std::string strHome = strRoot + "/home";
  std::string strData = strHome + "/games/a/b";
  // The empty directory gives the search a branch that ends without a match.
  ASSERT_EQ(system(("mkdir -p '" + strData + "' '" + strHome + "/empty'").c_str()), 0);
  Touch(strData + "/1_00_music.gro");

  ASSERT_TRUE(SearchHomeForGameData(strHome.c_str(), CTString("felmor")));
  EXPECT_STREQ(_path, strData.c_str());
  EXPECT_STREQ(_fnmApplicationPath.str_String, (strData + "/").c_str());
  EXPECT_NE(Printed().find("Found: " + strData + "/1_00_music.gro\n"), std::string::npos);
  EXPECT_NE(Printed().find("Found home path: " + strData + "/1_00_music.gro\n"), std::string::npos);

  std::string strCache = streamtest::ReadFile(CacheFile());
  // The whole block is written, not just the path; c_str() in the next check stops at the first
  // zero.
  ASSERT_EQ(strCache.size(), 2048u);
  EXPECT_EQ(std::string(strCache.c_str()), strData);
  struct stat st;
  ASSERT_EQ(stat(CacheFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // the next start finds the directory through the cache
  memset(_path, 0, sizeof(_path));
  // With the captured text and the application path emptied too, the checks below can be met only
  // by this second call.
  con_strCapture = "";
  _fnmApplicationPath = CTString("");
  FindGameDataDirectory(CTString("felmor"));
  EXPECT_STREQ(_fnmApplicationPath.str_String, (strData + "/").c_str());
  EXPECT_NE(Printed().find("Found path: " + strData + "/\n"), std::string::npos);
}

TEST_F(GameDirectoryTest, HomeSearchMatchesThePrefixOfTheTestFile)
{
  std::string strHome = strRoot + "/home";
  ASSERT_EQ(system(("mkdir -p '" + strHome + "/x'").c_str()), 0);
  Touch(strHome + "/x/ZE1_00_Levels_backup.zip");
  // the search accepts the name, but the data directory must hold the archive itself
  EXPECT_FALSE(SearchHomeForGameData(strHome.c_str(), CTString("zelkorvremse")));
  // _path keeps the directory whose file matched by name although the call returns false, so the
  // return value is what tells whether the data was found.
  EXPECT_STREQ(_path, (strHome + "/x").c_str());
  EXPECT_NE(Printed().find("Found: " + strHome + "/x/ZE1_00_Levels_backup.zip\n"), std::string::npos);
}

TEST_F(GameDirectoryTest, HomeSearchFollowsNoLinksAndGoesAnyDepth)
{
  std::string strHome = strRoot + "/home";
  std::string strElsewhere = strRoot + "/elsewhere";
  ASSERT_EQ(system(("mkdir -p '" + strHome + "' '" + strElsewhere + "'").c_str()), 0);
  Touch(strElsewhere + "/1_00_music.gro");
  // This link leads to a directory with a real match, so following it would make the search
  // succeed; the next one leads back to the home itself and would send the search round in
  // circles.
  ASSERT_EQ(symlink(strElsewhere.c_str(), (strHome + "/link").c_str()), 0);
  ASSERT_EQ(symlink(strHome.c_str(), (strHome + "/loop").c_str()), 0);
  EXPECT_FALSE(SearchHomeForGameData(strHome.c_str(), CTString("felmor")));
  EXPECT_FALSE(_testfiledone);

  // no depth bounds the search: only the length of the path does
  std::string strTree = strRoot + "/deep";
  std::string strDeep = strTree;
  // 300 levels of two characters add 600 to the path, which is deep but still far below the 2048
  // bytes of a cached path.
  for (int i = 0; i < 300; i++) {
    strDeep += "/d";
  }
  ASSERT_EQ(system(("mkdir -p '" + strDeep + "'").c_str()), 0);
  Touch(strDeep + "/1_00_music.gro");
  // _list_dir is called directly here, without SearchHomeForGameData, so the test clears the flag
  // itself.
  _testfiledone = 0;
  _list_dir(strTree.c_str(), 0, CTString("felmor"));
  EXPECT_TRUE(_testfiledone);
  EXPECT_STREQ(_path, strDeep.c_str());
}

TEST_F(GameDirectoryTest, HomeSearchSkipsPathsBeyondItsBuffers)
{
  std::string strHome = strRoot + "/home";
  std::string strDeep = strHome;
  // Eleven names of 200 letters, each with a slash, add 11 * 201 = 2211 characters, which is more
  // than 2048, while each name alone is short enough for the file system.
  for (int i = 0; i < 11; i++) {
    strDeep += "/" + std::string(200, 'a' + i);
  }
  ASSERT_EQ(system(("mkdir -p '" + strDeep + "'").c_str()), 0);
  Touch(strDeep + "/1_00_music.gro");
  // The file does exist at the bottom of the tree, so a false result means that its path was
  // skipped.
  EXPECT_FALSE(SearchHomeForGameData(strHome.c_str(), CTString("felmor")));
  EXPECT_FALSE(_testfiledone);
}

}  // namespace
