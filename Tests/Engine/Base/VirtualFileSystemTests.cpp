// Name resolution over one installation with a mod, a user directory and a CD path, mounted
// once by InitStreams: the reading order, the writing rules and the file queries.

#include "VfsTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Unzip.h>

#include <zlib.h>

// This file's names, apart from those of the files compiled with it.
namespace virtualfilesystemtests {

using namespace vfstest;
using streamtest::Thrown;

namespace {

struct Tree {
  std::string strInstall, strUser, strCD, strLib;
  std::string strInitOutput;
};

// The tree and the output of the one InitStreams of this program.
const Tree &TheTree(void)
{
  static Tree tree;
  if (!tree.strInstall.empty()) {
    return tree;
  }
  std::string strRoot = MakeTempDir();
  tree.strInstall = strRoot + "install/";
  tree.strUser = strRoot + "user/";
  tree.strCD = strRoot + "cd/";
  tree.strLib = strRoot + "lib/";
  const std::string &I = tree.strInstall;
  const std::string strMod = I + "Mods/MyMod/";

  WriteFile(I + "DefaultMod.txt", "Mods/MyMod/");
  WriteFile(strMod + "BaseWriteInclude.lst", "  Levels\\  \r\n\r\n*.cfg\r\n");
  WriteFile(strMod + "BaseWriteExclude.lst", "Levels/Secret\r\n");
  WriteFile(strMod + "BaseBrowseInclude.lst", "Levels/\n");
  WriteFile(strMod + "ModEXT.txt", "_mm");
  WriteFile(I + "Data/NoCRC.lst", "Data\\Cache\\\r\n\r\n   *.log  \r\n");
  WriteFile(I + "Loose.txt", "base loose");
  WriteFile(I + "Both.txt", "base loose");
  WriteFile(I + "ModArch.txt", "base loose");
  WriteFile(strMod + "Both.txt", "mod loose");
  WriteFile(I + "Music/Track.ogg", "ogg");
  WriteFile(I + "Textures/\xD0\x90.tex", "cyrillic");
  MakeZips({{I + "Base.gro", {{"Loose.txt", "base archive"}, {"OnlyArchive.txt", "base archive"},
              {"Music/Zip.ogg", "z"}, {"Both.txt", "base archive"}}},
            {strMod + "Mod.gro", {{"Both.txt", "mod archive"}, {"ModArch.txt", "mod archive"}}},
            {tree.strCD + "Cd.gro", {{"CdArch.txt", "cd archive"}}},
            {tree.strCD + "Mods/MyMod/CdMod.gro", {{"CdModArch.txt", "cd mod archive"}}}});
  WriteFile(tree.strCD + "CDOnly.txt", "cd");
  WriteFile(tree.strCD + "Mods/MyMod/CDOnly.txt", "cd mod");
  WriteFile(tree.strLib + "libGame.so", "elf");
  MakeDirs(tree.strUser);

  UseTree(tree.strInstall, tree.strUser, tree.strCD);
  CaptureConsole();
  InitStreams();
  tree.strInitOutput = Printed();
  return tree;
}

class VirtualFileSystemTest : public ::testing::Test {
protected:
  const Tree &t = TheTree();
  void SetUp(void) override
  {
    ResetSettings();
    _fnmModLibPath = Fnm(t.strLib);
    // what an earlier test of this program wrote does not show in the next one
    streamtest::RemoveDir(t.strUser);
    MakeDirs(t.strUser);
    CaptureConsole();
  }
  void TearDown(void) override { ResetSettings(); }
  // The settings tests change, back to the tree's own.
  static void ResetSettings(void)
  {
    _fnmMod = Fnm("Mods/MyMod/");
    fil_bPreferZips = 0;
    _bPortableVersion = FALSE;
    sys_iSysPath = 0;
  }
};

std::vector<std::string> Names(CDynamicStackArray<CTFileName> &afnm)
{
  std::vector<std::string> astr;
  for (INDEX i = 0; i < afnm.Count(); i++) {
    astr.push_back(afnm[i].str_String);
  }
  return astr;
}

TEST_F(VirtualFileSystemTest, InitStreamsSelectsTheModAndLoadsItsLists)
{
  const std::string &strOut = t.strInitOutput;
  EXPECT_NE(strOut.find("Current mod: Mods/MyMod/\nLoading mod include/exclude lists...\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("Loading group files...\n"), std::string::npos) << strOut;
  EXPECT_EQ(strOut.substr(strOut.size() - 8), " files\n\n") << strOut;
  EXPECT_EQ(strOut.find("Error: MOD not found!"), std::string::npos);
  EXPECT_EQ(strOut.find("There were group file errors"), std::string::npos);
  EXPECT_STREQ(_strModName.str_String, "MyMod");
  EXPECT_STREQ(_strModExt.str_String, "_mm");
  EXPECT_EQ(_ulPageSize, 4096u);

  // padded lines, empty lines and carriage returns leave exactly the trimmed names
  EXPECT_EQ(Names(_afnmBaseWriteInc), (std::vector<std::string>{"Levels/", "*.cfg"}));
  EXPECT_EQ(Names(_afnmBaseWriteExc), (std::vector<std::string>{"Levels/Secret"}));
  EXPECT_EQ(Names(_afnmBaseBrowseInc), (std::vector<std::string>{"Levels/"}));
  EXPECT_TRUE(Names(_afnmBaseBrowseExc).empty());   // no such list: reported, left empty
  EXPECT_EQ(Names(_afnmNoCRC), (std::vector<std::string>{"Data/Cache/", "*.log"}));

  EXPECT_TRUE(FileMatchesList(_afnmNoCRC, Fnm("Data/Cache/x.bin")));
  EXPECT_TRUE(FileMatchesList(_afnmNoCRC, Fnm("DATA/cache/x.bin")));
  EXPECT_TRUE(FileMatchesList(_afnmNoCRC, Fnm("Temp/a.log")));
  EXPECT_FALSE(FileMatchesList(_afnmNoCRC, Fnm("Data/Other.bin")));
}

TEST_F(VirtualFileSystemTest, ReadingOrder)
{
  const std::string I = t.strInstall, M = t.strInstall + "Mods/MyMod/", C = t.strCD;
  struct {
    BOOL bMod;
    INDEX iPreferZips;
    ULONG ulFlags;
    const char *strName;
    INDEX iResult;
    std::string strExpanded;
  } acases[] = {
    // mod loose file, mod archive, base loose file, any archive, CD mod file, CD file
    {TRUE, 0, EXPAND_READ, "Both.txt", EXPANDED_FILE, M + "Both.txt"},
    {TRUE, 0, EXPAND_READ, "ModArch.txt", EXPANDED_MODARCHIVE, "ModArch.txt"},
    {TRUE, 0, EXPAND_READ, "Loose.txt", EXPANDED_FILE, I + "Loose.txt"},
    {TRUE, 0, EXPAND_READ, "OnlyArchive.txt", EXPANDED_ARCHIVE, "OnlyArchive.txt"},
    {TRUE, 0, EXPAND_READ, "CDOnly.txt", EXPANDED_FILE, C + "Mods/MyMod/CDOnly.txt"},
    {TRUE, 0, EXPAND_READ, "CdArch.txt", EXPANDED_ARCHIVE, "CdArch.txt"},
    {TRUE, 0, EXPAND_READ, "CdModArch.txt", EXPANDED_MODARCHIVE, "CdModArch.txt"},
    {TRUE, 0, EXPAND_READ, "Missing.txt", EXPANDED_NONE, I + "Missing.txt"},
    {TRUE, 0, EXPAND_READ, "Textures\\\xC0.tex", EXPANDED_FILE, I + "Textures/\xD0\x90.tex"},
    // archives first: mod archive, mod loose file, any archive, base loose file
    {TRUE, 1, EXPAND_READ, "Both.txt", EXPANDED_MODARCHIVE, "Both.txt"},
    {TRUE, 1, EXPAND_READ, "ModArch.txt", EXPANDED_MODARCHIVE, "ModArch.txt"},
    {TRUE, 1, EXPAND_READ, "Loose.txt", EXPANDED_ARCHIVE, "Loose.txt"},
    // archive entries do not count
    {TRUE, 1, EXPAND_READ | EXPAND_NOARCHIVES, "Both.txt", EXPANDED_FILE, M + "Both.txt"},
    {TRUE, 0, EXPAND_READ | EXPAND_NOARCHIVES, "OnlyArchive.txt", EXPANDED_NONE, I + "OnlyArchive.txt"},
    // music in the other format stands in
    {TRUE, 0, EXPAND_READ, "Music/Track.mp3", EXPANDED_FILE, I + "Music/Track.ogg"},
    {TRUE, 0, EXPAND_READ, "Music/Zip.mp3", EXPANDED_ARCHIVE, "Music/Zip.ogg"},
    {TRUE, 0, EXPAND_READ, "Music/None.mp3", EXPANDED_NONE, I + "Music/None.mp3"},
    // without a mod its directories are not searched, its archives count as any other
    {FALSE, 0, EXPAND_READ, "Both.txt", EXPANDED_FILE, I + "Both.txt"},
    {FALSE, 0, EXPAND_READ, "ModArch.txt", EXPANDED_FILE, I + "ModArch.txt"},
    {FALSE, 1, EXPAND_READ, "ModArch.txt", EXPANDED_ARCHIVE, "ModArch.txt"},
    {FALSE, 1, EXPAND_READ, "Loose.txt", EXPANDED_ARCHIVE, "Loose.txt"},
    {FALSE, 0, EXPAND_READ, "CDOnly.txt", EXPANDED_FILE, C + "CDOnly.txt"},
    // neither flag: the installation's path
    {TRUE, 0, 0, "Both.txt", EXPANDED_FILE, I + "Both.txt"},
  };
  for (const auto &c : acases) {
    _fnmMod = Fnm(c.bMod ? "Mods/MyMod/" : "");
    fil_bPreferZips = c.iPreferZips;
    CTFileName fnmExpanded;
    CTFileName fnmName = Fnm(CTFileName::convertFromWin32(c.strName));
    if (std::string(c.strName).find('\\') != std::string::npos) {
      fnmName = Fnm(c.strName);   // code page 1251 and backslashes are converted for the disk
    }
    EXPECT_EQ(ExpandFilePath(c.ulFlags, fnmName, fnmExpanded), c.iResult)
      << c.strName << " mod " << c.bMod << " zips " << c.iPreferZips;
    EXPECT_EQ(std::string(fnmExpanded.str_String), c.strExpanded) << c.strName;
  }
}

TEST_F(VirtualFileSystemTest, ResolvedNamesOpenAsStreams)
{
  struct {
    const char *strName;
    const char *strContent;
  } acases[] = {
    {"Both.txt", "mod loose"}, {"ModArch.txt", "mod archive"}, {"OnlyArchive.txt", "base archive"},
    {"CDOnly.txt", "cd mod"}, {"Music/Zip.mp3", "z"},
  };
  for (const auto &c : acases) {
    CTString str;
    str.Load_t(Fnm(c.strName));
    EXPECT_STREQ(str.str_String, c.strContent) << c.strName;
  }
}

TEST_F(VirtualFileSystemTest, WritingRules)
{
  const std::string I = t.strInstall, U = t.strUser;
  struct {
    BOOL bMod;
    BOOL bPortable;
    const char *strName;
    std::string strExpanded;
  } acases[] = {
    {FALSE, FALSE, "SaveGame/Quick.sav", U + "SaveGame/Quick.sav"},
    {FALSE, FALSE, "SaveGameList.txt", U + "SaveGameList.txt"},
    {FALSE, FALSE, "Scripts/PersistentSymbols.ini", U + "Scripts/PersistentSymbols.ini"},
    {FALSE, FALSE, "Data/ZelkorVrem.gms", U + "Data/ZelkorVrem.gms"},
    {FALSE, FALSE, "Temp/ConsoleHistory.txt", U + "Temp/ConsoleHistory.txt"},
    {FALSE, FALSE, "Demos/Demo0001.dem", U + "Demos/Demo0001.dem"},
    {FALSE, FALSE, "Players/Player0.plr", U + "Players/Player0.plr"},
    {FALSE, FALSE, "ScreenShots/Shot.tga", U + "ScreenShots/Shot.tga"},
    {FALSE, FALSE, "Levels/X.vis", U + "Levels/X.vis"},
    {FALSE, FALSE, "Levels/X.wld", I + "Levels/X.wld"},
    {FALSE, FALSE, "Data/Keys/Controls3.ctl", U + "Data/Keys/Controls3.ctl"},
    {FALSE, FALSE, "Temp/Other.txt", I + "Temp/Other.txt"},
    {FALSE, FALSE, "savegame/lower.sav", I + "savegame/lower.sav"},   // the prefixes compare exactly
    {FALSE, TRUE, "SaveGame/Quick.sav", I + "SaveGame/Quick.sav"},
    {FALSE, TRUE, "Data/Keys/Controls3.ctl", I + "Data/Keys/Controls3.ctl"},
    // with a mod: into the mod's directory, unless the write lists send the name to the base
    {TRUE, FALSE, "SaveGame/Quick.sav", U + "Mods/MyMod/SaveGame/Quick.sav"},
    {TRUE, FALSE, "Other.txt", I + "Mods/MyMod/Other.txt"},
    {TRUE, FALSE, "Levels/New.wld", I + "Levels/New.wld"},
    {TRUE, FALSE, "Levels/Secret.wld", I + "Mods/MyMod/Levels/Secret.wld"},
    {TRUE, FALSE, "Settings.cfg", I + "Settings.cfg"},
    {TRUE, TRUE, "SaveGame/Quick.sav", I + "Mods/MyMod/SaveGame/Quick.sav"},
  };
  for (const auto &c : acases) {
    _fnmMod = Fnm(c.bMod ? "Mods/MyMod/" : "");
    _bPortableVersion = c.bPortable;
    CTFileName fnmExpanded;
    EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm(c.strName), fnmExpanded), EXPANDED_FILE) << c.strName;
    EXPECT_EQ(std::string(fnmExpanded.str_String), c.strExpanded) << c.strName << " mod " << c.bMod;
    // reading and writing at once is writing
    EXPECT_EQ(ExpandFilePath(EXPAND_READ | EXPAND_WRITE, Fnm(c.strName), fnmExpanded), EXPANDED_FILE);
    EXPECT_EQ(std::string(fnmExpanded.str_String), c.strExpanded) << c.strName;
  }
}

TEST_F(VirtualFileSystemTest, WritingCreatesTheDirectoriesForTheOwnerOnly)
{
  _fnmMod = Fnm("");
  const std::string U = t.strUser;
  CTFileName fnmExpanded;
  ASSERT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm("ScreenShots/New/Deep/Shot.tga"), fnmExpanded), EXPANDED_FILE);
  EXPECT_EQ(Printed(), "Creating directory " + U + "ScreenShots ...\n"
    "Creating directory " + U + "ScreenShots/New ...\nCreating directory " + U + "ScreenShots/New/Deep ...\n");
  struct stat st;
  ASSERT_EQ(stat((U + "ScreenShots/New/Deep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // existing levels are passed silently; a file in the way stops the creation
  CaptureConsole();
  WriteFile(U + "ScreenShots/Blocker", "");
  ExpandFilePath(EXPAND_WRITE, Fnm("ScreenShots/Blocker/Shot.tga"), fnmExpanded);
  EXPECT_EQ(Printed(), "Expected " + U + "ScreenShots/Blocker to be a directory, but it's a file!\n");
}

TEST_F(VirtualFileSystemTest, LibrariesOfASystemInstallation)
{
  CTFileName fnmExpanded;
  // the setting is read through the shell: undeclared, it is no system installation
  _pShell = new CShell;
  sys_iSysPath = 1;
  EXPECT_EQ(ExpandFilePath(EXPAND_READ | EXPAND_NOARCHIVES, Fnm("Bin/Any/libGame.so"), fnmExpanded), EXPANDED_NONE);
  _pShell->DeclareSymbol("user const INDEX sys_iSysPath    ;", &sys_iSysPath);
  EXPECT_EQ(ExpandFilePath(EXPAND_READ | EXPAND_NOARCHIVES, Fnm("Bin/Any/libGame.so"), fnmExpanded), EXPANDED_FILE);
  EXPECT_EQ(std::string(fnmExpanded.str_String), t.strLib + "libGame.so");
  EXPECT_STREQ(_fnmApplicationPathTMP.str_String, t.strLib.c_str());
  sys_iSysPath = 0;
  EXPECT_EQ(ExpandFilePath(EXPAND_READ | EXPAND_NOARCHIVES, Fnm("Bin/Any/libGame.so"), fnmExpanded), EXPANDED_NONE);
  EXPECT_STREQ(_fnmApplicationPathTMP.str_String, t.strInstall.c_str());
  delete _pShell;
  _pShell = NULL;
}

// Only a ".." component leads out of the base directory: such a name expands to nothing, for
// writing too. A name that starts with a separator is joined below the base directory, unless
// it is a full path inside it, which is taken as it is.
TEST_F(VirtualFileSystemTest, NamesLeadingOutOfTheDirectoriesAreRefused)
{
  _fnmMod = Fnm("");
  const std::string strRoot = t.strInstall.substr(0, t.strInstall.size() - 8);
  WriteFile(strRoot + "outside.txt", "secret");
  for (const std::string strName : {"../outside.txt", "Levels/../../outside.txt", "..\\outside.txt",
                                    "SaveGame/../../../outside.txt", "..", "/../outside.txt"}) {
    CTFileName fnmName = Fnm(CTFileName::convertFromWin32(strName.c_str()));
    CTFileName fnmExpanded;
    EXPECT_EQ(ExpandFilePath(EXPAND_READ, fnmName, fnmExpanded), EXPANDED_NONE) << strName;
    EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, fnmName, fnmExpanded), EXPANDED_NONE) << strName;
    EXPECT_STREQ(fnmExpanded.str_String, "") << strName;
    EXPECT_FALSE(FileExists(fnmName)) << strName;
    EXPECT_FALSE(RemoveFile(fnmName));
    EXPECT_FALSE(FileExistsForWriting(fnmName));
  }
  EXPECT_EQ(Thrown([] { CTFileStream().Create_t(Fnm("../created.txt")); }),
            "Cannot create file `../created.txt' (Permission denied) ()");
  EXPECT_FALSE(CFileSystem::Exists((strRoot + "created.txt").c_str()));
  EXPECT_TRUE(CFileSystem::Exists((strRoot + "outside.txt").c_str()));
  // dots inside a component are plain names
  CTFileName fnmExpanded;
  EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm("Temp/a..b/..c"), fnmExpanded), EXPANDED_FILE);

  // full paths elsewhere, or inside in other letters, are names below the base directory
  MakeDirs(strRoot + "INSTALL/");
  WriteFile(strRoot + "INSTALL/Loose.txt", "outside");
  const std::string astrElsewhere[] = {"/etc/passwd", strRoot + "outside.txt", strRoot + "INSTALL/Loose.txt"};
  for (const std::string &strName : astrElsewhere) {
    EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(strName), fnmExpanded), EXPANDED_NONE) << strName;
    EXPECT_EQ(std::string(fnmExpanded.str_String), t.strInstall + strName);
    EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm(strName), fnmExpanded), EXPANDED_FILE) << strName;
    EXPECT_EQ(std::string(fnmExpanded.str_String), t.strInstall + strName);
  }
  EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(t.strInstall + "Loose.txt"), fnmExpanded), EXPANDED_FILE);
  EXPECT_EQ(std::string(fnmExpanded.str_String), t.strInstall + "Loose.txt");

  // full paths are the point of ignoring the application path
  IgnoreApplicationPath();
  EXPECT_STREQ(_fnmApplicationPath.str_String, "");
  EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(strRoot + "outside.txt"), fnmExpanded), EXPANDED_FILE);
  EXPECT_EQ(std::string(fnmExpanded.str_String), strRoot + "outside.txt");
  UseApplicationPath();
  EXPECT_STREQ(_fnmApplicationPath.str_String, t.strInstall.c_str());
}

TEST_F(VirtualFileSystemTest, DirectoriesAndNamesOutgrowingTheirPathAreNoFiles)
{
  _fnmMod = Fnm("");
  MakeDirs(t.strInstall + "Levels/Dir.lst/");
  CTFileName fnmExpanded;
  for (const char *strName : {"Levels/Dir.lst", "Levels/", ""}) {
    EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(strName), fnmExpanded), EXPANDED_NONE) << strName;
  }
  std::string strError = Thrown([] { CTFileStream().Open_t(Fnm("Levels/Dir.lst")); });
  EXPECT_EQ(strError.substr(0, 16), "Cannot open file");
  // a list that is a directory is reported, not read without end
  CDynamicStackArray<CTFileName> afnm;
  EXPECT_FALSE(LoadFileList(afnm, Fnm("Levels/Dir.lst")));

  // 600 letters of code page 1251 fit a name but not its UTF-8 path: never the base directory
  const std::string strLong = "Temp/" + std::string(600, '\xC0');
  EXPECT_EQ(ExpandFilePath(EXPAND_READ, Fnm(strLong), fnmExpanded), EXPANDED_NONE);
  EXPECT_EQ(ExpandFilePath(EXPAND_WRITE, Fnm(strLong), fnmExpanded), EXPANDED_NONE);
  strError = Thrown([&] { CTFileStream().Create_t(Fnm(strLong)); });
  EXPECT_EQ(strError.substr(0, 18), "Cannot create file");
}

TEST_F(VirtualFileSystemTest, WritingBesideTheWorkingDirectoryCreatesItsFirstDirectory)
{
  // with the application path ignored, names are relative to the working directory
  _fnmMod = Fnm("");
  char strOldDir[4096];
  ASSERT_NE(getcwd(strOldDir, sizeof(strOldDir)), nullptr);
  const std::string strWork = MakeTempDir();
  ASSERT_EQ(chdir(strWork.c_str()), 0);
  IgnoreApplicationPath();
  const std::string strError = Thrown([] { CTFileStream().Create_t(Fnm("Fresh/Sub/x.txt")); });
  UseApplicationPath();
  EXPECT_EQ(chdir(strOldDir), 0);
  EXPECT_EQ(strError, "");
  EXPECT_EQ(Printed(), "Creating directory Fresh ...\nCreating directory Fresh/Sub ...\n");
  EXPECT_TRUE(CFileSystem::Exists((strWork + "Fresh/Sub/x.txt").c_str()));
}

TEST_F(VirtualFileSystemTest, FileQueries)
{
  const std::string I = t.strInstall;
  EXPECT_FALSE(FileExists(Fnm("")));
  EXPECT_FALSE(FileExistsForWriting(Fnm("")));
  EXPECT_TRUE(FileExists(Fnm("OnlyArchive.txt")));
  EXPECT_TRUE(FileExists(Fnm("Loose.txt")));
  EXPECT_FALSE(FileExists(Fnm("Missing.txt")));

  // archive entries have no time stamp and no permissions
  EXPECT_EQ(GetFileTimeStamp_t(Fnm("OnlyArchive.txt")), 0);
  EXPECT_FALSE(IsFileReadOnly(Fnm("OnlyArchive.txt")));
  EXPECT_EQ(GetFileTimeStamp_t(Fnm("Missing.txt")), 0);
  struct stat st;
  ASSERT_EQ(stat((I + "Loose.txt").c_str(), &st), 0);
  EXPECT_EQ(GetFileTimeStamp_t(Fnm("Loose.txt")), (INDEX)st.st_mtime);

  WriteFile(I + "ReadOnly.txt", "r");
  chmod((I + "ReadOnly.txt").c_str(), 0444);
  EXPECT_TRUE(IsFileReadOnly(Fnm("ReadOnly.txt")));
  EXPECT_FALSE(IsFileReadOnly(Fnm("Loose.txt")));

  const char *strText = "base archive";
  EXPECT_EQ(GetFileCRC32_t(Fnm("OnlyArchive.txt")), (ULONG)crc32(0, (const Bytef *)strText, strlen(strText)));
  EXPECT_THROW(GetFileCRC32_t(Fnm("Missing.txt")), char *);

  // the file that writing would go to: the mod's own copy
  WriteFile(I + "Mods/MyMod/Written.txt", "w");
  EXPECT_TRUE(FileExistsForWriting(Fnm("Written.txt")));
  EXPECT_TRUE(RemoveFile(Fnm("Written.txt")));
  EXPECT_FALSE(FileExistsForWriting(Fnm("Written.txt")));
  EXPECT_FALSE(RemoveFile(Fnm("Written.txt")));
}

}  // namespace

}  // namespace virtualfilesystemtests
