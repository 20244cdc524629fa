// Directory lists over a user directory, an installation with a mod, and their archives,
// mounted once by InitStreams.

#include "VfsTestSupport.h"

#include <Engine/Base/DirectoryList.h>

#include <csignal>
#include <unistd.h>

// This file's names, apart from those of the files compiled with it.
namespace directorylisttests {

using namespace vfstest;

namespace {

void BuildTree(void)
{
  static BOOL bDone = FALSE;
  if (bDone) {
    return;
  }
  bDone = TRUE;
  std::string strRoot = MakeTempDir();
  std::string I = strRoot + "install/", U = strRoot + "user/";
  for (const char *strFile : {"Levels/L1.wld", "Levels/Sub/L2.wld", "Levels/Both.wld", "Models/M.mdl", "Top.txt",
         "Cases/Ab.txt", "Cases/B.txt", "Cases/aB.txt", "Near/Q.txt", "Near/q.txt", "Loop/f.txt", "Loop/Inner/g.txt",
         "Mods/M/BaseBrowseInclude.lst", "Mods/M/Models/ModM.mdl"}) {
    WriteFile(I + strFile, strcmp(strFile, "Mods/M/BaseBrowseInclude.lst") == 0 ? "Levels/\r\n" : "x");
  }
  for (const char *strFile : {"Levels/User.wld", "Levels/L1.wld", "Mods/M/Levels/UserMod.wld"}) {
    WriteFile(U + strFile, "x");
  }
  // a link back to its own directory, and one from a subdirectory to its parent
  if (symlink(".", (I + "Loop/self").c_str()) != 0 || symlink("..", (I + "Loop/Inner/back").c_str()) != 0) {
    abort();
  }
  MakeZips({{I + "Base.gro", {{"Levels/Both.wld", "a"}, {"Levels/ArcOnly.wld", "a"}, {"Levels/Sub/ArcSub.wld", "a"},
                              {"Models/BaseArc.mdl", "a"}, {"TopArc.txt", "a"}}},
            {I + "Mods/M/Mod.gro", {{"Models/ModArc.mdl", "a"}, {"Levels/ModLevel.wld", "a"}}}});
  UseTree(I, U);
  _fnmMod = Fnm("Mods/M/");
  CaptureConsole();
  InitStreams();
}

// A listing that never ends (a directory reached again and again through links) fails the
// program within a bound instead of hanging it.
const unsigned int _ctListSeconds = 20;

void ListDidNotEnd(int)
{
  const char strMessage[] = "MakeDirList did not end within its bound\n";
  if (write(STDERR_FILENO, strMessage, sizeof(strMessage) - 1) < 0) {
    _exit(2);
  }
  _exit(1);
}

std::vector<std::string> List(const char *strDir, const char *strPattern, ULONG ulFlags)
{
  CDynamicStackArray<CTFileName> afnm;
  afnm.Push() = Fnm("left over");
  void (*pfnOld)(int) = signal(SIGALRM, ListDidNotEnd);
  alarm(_ctListSeconds);
  MakeDirList(afnm, Fnm(strDir), CTString(strPattern), ulFlags);
  alarm(0);
  signal(SIGALRM, pfnOld);
  std::vector<std::string> astr;
  for (INDEX i = 0; i < afnm.Count(); i++) {
    astr.push_back(afnm[i].str_String);
  }
  return astr;
}

typedef std::vector<std::string> Names;

TEST(DirectoryListTest, LayersWithoutAMod)
{
  BuildTree();
  _fnmMod = Fnm("");
  struct {
    const char *strDir, *strPattern;
    ULONG ulFlags;
    Names astrExpected;
  } acases[] = {
    // loose and archived, user and installation: each name once
    {"Levels/", "", 0, {"Levels/ArcOnly.wld", "Levels/Both.wld", "Levels/L1.wld", "Levels/ModLevel.wld", "Levels/User.wld"}},
    {"Levels/", "", DIRLIST_RECURSIVE, {"Levels/ArcOnly.wld", "Levels/Both.wld", "Levels/L1.wld", "Levels/ModLevel.wld",
      "Levels/Sub/ArcSub.wld", "Levels/Sub/L2.wld", "Levels/User.wld"}},
    // the pattern is matched against the whole name
    {"Levels/", "Levels/A*", DIRLIST_RECURSIVE, {"Levels/ArcOnly.wld"}},
    {"Levels/", "*2.wld", DIRLIST_RECURSIVE, {"Levels/Sub/L2.wld"}},
    {"Levels/", "L1*", DIRLIST_RECURSIVE, {}},
    // names differing in case: only neighbours in byte order fold into one
    {"Cases/", "", 0, {"Cases/Ab.txt", "Cases/B.txt", "Cases/aB.txt"}},
    {"Near/", "", 0, {"Near/Q.txt"}},
    // each directory once, whatever links lead back to it
    {"Loop/", "", DIRLIST_RECURSIVE, {"Loop/Inner/g.txt", "Loop/f.txt"}},
    {"Nowhere/", "", DIRLIST_RECURSIVE, {}},
  };
  for (const auto &c : acases) {
    EXPECT_EQ(List(c.strDir, c.strPattern, c.ulFlags), c.astrExpected) << c.strDir << " " << c.strPattern;
  }
}

TEST(DirectoryListTest, ModBrowseListsLimitTheBase)
{
  BuildTree();
  _fnmMod = Fnm("Mods/M/");
  ASSERT_EQ(_afnmBaseBrowseInc.Count(), 1);
  struct {
    const char *strDir;
    Names astrExpected;
  } acases[] = {
    {"Levels/", {"Levels/ArcOnly.wld", "Levels/Both.wld", "Levels/L1.wld", "Levels/ModLevel.wld",
      "Levels/Sub/ArcSub.wld", "Levels/Sub/L2.wld", "Levels/User.wld", "Levels/UserMod.wld"}},
    {"Models/", {"Models/ModArc.mdl", "Models/ModM.mdl"}},
    // the top directory itself is not in the browse list: no base file from disk
    {"", {"BaseBrowseInclude.lst", "Levels/ArcOnly.wld", "Levels/Both.wld", "Levels/ModLevel.wld",
      "Levels/Sub/ArcSub.wld", "Levels/UserMod.wld", "Mod.gro", "Models/ModArc.mdl", "Models/ModM.mdl"}},
  };
  for (const auto &c : acases) {
    EXPECT_EQ(List(c.strDir, "", DIRLIST_RECURSIVE), c.astrExpected) << c.strDir;
  }
  _fnmMod = Fnm("");
}

}  // namespace

}  // namespace directorylisttests
