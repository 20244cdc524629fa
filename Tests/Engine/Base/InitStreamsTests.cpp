// Mounting the virtual file system: mod selection from "DefaultMod.txt", the mod's lists and
// extension, and group archives that fail. Archives stay mounted for a process's life, so
// every scenario runs InitStreams in a child process of its own.

#include "VfsTestSupport.h"

#include <Engine/Base/Unzip.h>

// This file's names, apart from those of the files compiled with it.
namespace initstreamstests {

using namespace vfstest;

namespace {

struct Install {
  std::string strInstall, strUser;
};

Install NewInstall(void)
{
  std::string strRoot = MakeTempDir();
  Install inst = {strRoot + "install/", strRoot + "user/"};
  MakeDirs(inst.strInstall);
  MakeDirs(inst.strUser);
  return inst;
}

// InitStreams in a child; returns what it printed, then "|mod=<_fnmMod>|name=<_strModName>|ext=<_strModExt>".
std::string RunInit(const Install &inst, const std::string &strPresetMod = "")
{
  return InChild([&]() {
    UseTree(inst.strInstall, inst.strUser);
    _fnmMod = Fnm(strPresetMod);
    CaptureConsole();
    InitStreams();
    return Printed() + "|mod=" + _fnmMod.str_String + "|name=" + _strModName.str_String +
      "|ext=" + _strModExt.str_String;
  });
}

TEST(InitStreamsTest, WithoutAMod)
{
  Install inst = NewInstall();
  MakeZips({{inst.strInstall + "Base.gro", {{"A.txt", "a"}}}});
  std::string strOut = RunInit(inst);
  EXPECT_EQ(strOut.find("Cannot load variable from 'DefaultMod.txt'"), 0u) << strOut;
  EXPECT_NE(strOut.find("Current mod: <none>\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("Loading group files...\n  " + inst.strInstall + "Base.gro: 1 files\n\n"),
    std::string::npos) << strOut;
  EXPECT_EQ(strOut.find("Loading mod include/exclude lists"), std::string::npos);
  EXPECT_EQ(strOut.substr(strOut.find('|')), "|mod=|name=|ext=");
}

// "DefaultMod.txt" names a directory inside the installation with its whole text: one that leads
// out is refused at once; any other is the mod when its lists can be read, and is dropped when
// they cannot.
TEST(InitStreamsTest, DefaultModNamesADirectoryInsideTheInstallation)
{
  Install inst = NewInstall();
  WriteFile(inst.strInstall + "Mods/Good/BaseWriteInclude.lst", "Levels/\n");
  WriteFile(inst.strInstall + "Mods/Good/ModExt.txt", "_g");
  WriteFile(inst.strInstall + "Other/BaseWriteInclude.lst", "Levels/\n");
  const std::string strDropped = "|mod=|name=|ext=";
  struct {
    const char *strDefaultMod;
    const char *strCurrent;   // the mod InitStreams reports; NULL: refused before
    std::string strResult;
  } acases[] = {
    {"Mods/Good/", "Mods/Good/", "|mod=Mods/Good/|name=Good|ext=_g"},
    // the whole text is the name: the loader drops carriage returns, nothing else
    {"Mods/Good/\r", "Mods/Good/", "|mod=Mods/Good/|name=Good|ext=_g"},
    {"Mods/Good/\r\n", "Mods/Good/\n", strDropped},
    {" Mods/Good/", " Mods/Good/", strDropped},
    {"Mods\\Good\\", "Mods\\Good\\", strDropped},
    {"Other/", "Other/", "|mod=Other/|name=Other|ext="},
    {"Mods/Good/Sub/", "Mods/Good/Sub/", strDropped},
    {"Mods/Good", "Mods/Good", strDropped},
    {"Mods/", "Mods/", strDropped},
    {"Mods//", "Mods//", strDropped},
    {"Mods/./", "Mods/./", strDropped},
    {"Mods/../", NULL, strDropped},
    {"Mods/../Other/", NULL, strDropped},
    {"../Mods/Good/", NULL, strDropped},
    {"/tmp/Mods/Good/", NULL, strDropped},
  };
  for (const auto &c : acases) {
    WriteFile(inst.strInstall + "DefaultMod.txt", c.strDefaultMod);
    std::string strOut = RunInit(inst);
    EXPECT_EQ(strOut.substr(strOut.find('|')), c.strResult) << c.strDefaultMod;
    if (c.strCurrent == NULL) {
      EXPECT_EQ(strOut.find("Error: MOD not found!\nCurrent mod: <none>\n"), 0u)
        << c.strDefaultMod << "\n" << strOut;
      continue;
    }
    const std::string strLoading = "Current mod: " + std::string(c.strCurrent) + "\nLoading mod include/exclude lists...\n";
    EXPECT_EQ(strOut.find(strLoading), 0u) << c.strDefaultMod << "\n" << strOut;
    EXPECT_EQ(strOut.find("Error: MOD not found!\n") != std::string::npos, c.strResult == strDropped) << strOut;
  }
}

TEST(InitStreamsTest, ModWithoutAnyListIsDropped)
{
  Install inst = NewInstall();
  WriteFile(inst.strInstall + "DefaultMod.txt", "Mods/Empty/");
  MakeZips({{inst.strInstall + "Mods/Empty/Empty.gro", {{"E.txt", "e"}}}});
  std::string strOut = RunInit(inst);
  EXPECT_EQ(strOut.find("Current mod: Mods/Empty/\nLoading mod include/exclude lists...\n"), 0u) << strOut;
  EXPECT_NE(strOut.find("BaseBrowseExclude.lst' (No such file or directory) ()\nError: MOD not found!\n"),
    std::string::npos) << strOut;
  // without the mod its archives are not mounted
  EXPECT_EQ(strOut.find("Empty.gro"), std::string::npos) << strOut;
  EXPECT_EQ(strOut.substr(strOut.find('|')), "|mod=|name=|ext=");

  // a mod set by the host is checked by its lists the same way
  strOut = RunInit(inst, "Mods/Empty/");
  EXPECT_NE(strOut.find("Error: MOD not found!\n"), std::string::npos) << strOut;
}

TEST(InitStreamsTest, BrokenArchivesAreListedAndTheOthersMount)
{
  Install inst = NewInstall();
  MakeZips({{inst.strInstall + "Good.gro", {{"Good.txt", "good"}}}});
  WriteFile(inst.strInstall + "Broken.gro", "this is no zip archive");
  WriteFile(inst.strInstall + "Sub/Deeper.gro", "subdirectories are not searched");
  std::string strOut = InChild([&]() {
    UseTree(inst.strInstall, inst.strUser);
    CaptureConsole();
    InitStreams();
    CTFileName fnmExpanded;
    INDEX iResult = ExpandFilePath(EXPAND_READ, Fnm("Good.txt"), fnmExpanded);
    return Printed() + "|" + std::to_string(iResult) + "|" + std::to_string(UNZIPGetFileCount());
  });
  EXPECT_NE(strOut.find("Loading group files...\n"), std::string::npos) << strOut;
  size_t iErrors = strOut.find("There were group file errors:\n");
  ASSERT_NE(iErrors, std::string::npos) << strOut;
  EXPECT_NE(strOut.find(inst.strInstall + "Broken.gro: Cannot find 'end of central directory'\n\n", iErrors),
    std::string::npos) << strOut;
  EXPECT_EQ(strOut.find("Deeper.gro"), std::string::npos) << strOut;
  EXPECT_EQ(strOut.substr(strOut.size() - 4), "|2|1") << strOut;
}

}  // namespace

}  // namespace initstreamstests
