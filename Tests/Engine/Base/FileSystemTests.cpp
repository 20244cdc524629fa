// The platform file system: directory listings, path tests and the directories from SDL.

#include <Engine/Base/FileSystem.h>

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace filesystemtests {

namespace {

std::vector<std::string> Names(CDynamicArray<CTString> *pda)
{
  std::vector<std::string> astr;
  for (INDEX i = 0; i < pda->Count(); i++) {
    astr.push_back((*pda)[i].str_String);
  }
  delete pda;
  std::sort(astr.begin(), astr.end());
  return astr;
}

}  // namespace

TEST(FileSystemTest, ListingsAndPathTests)
{
  std::string strDir = streamtest::MakeTempDir("ze_fs_");
  strDir.pop_back();
  std::ofstream(strDir + "/A.gro") << "a";
  std::ofstream(strDir + "/b.GRO") << "b";
  std::ofstream(strDir + "/c.txt") << "c";

  // wildcards ignore letter case
  setenv("XDG_DATA_HOME", strDir.c_str(), 1);
  CFileSystem *pfsys = CFileSystem::GetInstance("ignored", "TestGame");
  EXPECT_EQ(Names(pfsys->FindFiles(strDir.c_str(), "*.gro")), (std::vector<std::string>{"A.gro", "b.GRO"}));
  EXPECT_EQ(Names(pfsys->FindFiles(strDir.c_str(), "*")),
    (std::vector<std::string>{".", "..", "A.gro", "Zelkor-Engine", "b.GRO", "c.txt"}));
  EXPECT_TRUE(Names(pfsys->FindFiles((strDir + "/missing").c_str(), "*")).empty());

  EXPECT_TRUE(CFileSystem::Exists((strDir + "/c.txt").c_str()));
  EXPECT_FALSE(CFileSystem::IsDirectory((strDir + "/c.txt").c_str()));
  EXPECT_TRUE(CFileSystem::IsDirectory(strDir.c_str()));
  EXPECT_FALSE(CFileSystem::Exists((strDir + "/none").c_str()));
  EXPECT_FALSE(CFileSystem::IsDirectory((strDir + "/none").c_str()));
  EXPECT_TRUE(CFileSystem::IsDummyFile("."));
  EXPECT_TRUE(CFileSystem::IsDummyFile(".."));
  EXPECT_FALSE(CFileSystem::IsDummyFile("..."));
  EXPECT_STREQ(CFileSystem::GetDirSeparator(), "/");

  // the user directory is made under the preference path of the organisation
  char strUser[1024];
  pfsys->GetUserDirectory(strUser, sizeof(strUser));
  EXPECT_EQ(std::string(strUser), strDir + "/Zelkor-Engine/TestGame/");
  EXPECT_TRUE(CFileSystem::IsDirectory(strUser));
  char strExe[1024];
  pfsys->GetExecutablePath(strExe, sizeof(strExe));
  EXPECT_EQ(std::string(strExe).back(), '/');
  // a buffer of one byte gets only the terminator
  char ach[2] = {'x', 'x'};
  pfsys->GetExecutablePath(ach, 1);
  EXPECT_EQ(ach[0], 0);
  EXPECT_EQ(ach[1], 'x');
  delete pfsys;
}

}  // namespace filesystemtests
