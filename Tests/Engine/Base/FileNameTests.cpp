// File names: separator conversions, the parts of a name, installation-relative names and
// file names read from text files.

#include "StreamTestSupport.h"

#include <Engine/Base/FileName.h>

// This file's names, apart from those of the files compiled with it.
namespace filenametests {

using namespace streamtest;

TEST(FileNameTest, ConversionsBetweenBackslashAndPlatformForm)
{
  EXPECT_STREQ(CTFileName::convertFromWin32("Models\\Player\\Body.mdl"), "Models/Player/Body.mdl");
  EXPECT_STREQ(CTFileName::convertToWin32("Models/Player/Body.mdl"), "Models\\Player\\Body.mdl");
  EXPECT_STREQ(CTFileName::convertFromWin32(NULL), "");
  EXPECT_STREQ(Fnm("A/B.txt").Win32FmtString().str_String, "A\\B.txt");
  // names that do not fit the buffers are refused whole
  std::string strFits(1023, 'a'), strLong(1024, 'a');
  EXPECT_EQ(std::string(CTFileName::convertFromWin32(strFits.c_str())), strFits);
  EXPECT_STREQ(CTFileName::convertFromWin32(strLong.c_str()), "");
  EXPECT_STREQ(CTFileName::convertToWin32(strLong.c_str()), "");
}

TEST(FileNameTest, PartsOfAName)
{
  struct Case { const char *strName, *strDir, *strFile, *strExt, *strNoExt; } acases[] = {
    {"Models/Player/Body.mdl", "Models/Player/", "Body", ".mdl", "Models/Player/Body"},
    {"Data.old/readme", "Data.old/", "readme", ".old/readme", "Data.old/readme"},
    {"Body", "", "Body", "", "Body"},
    {"a/b.c.d", "a/", "b.c", ".d", "a/b.c"},
    {"Dir/", "Dir/", "", "", "Dir/"},
    // a name still in backslash form has no separator; its base name comes out in platform form
    {"Models\\Player\\Body.mdl", "", "Models/Player/Body", ".mdl", "Models/Player/Body"},
  };
  for (const Case &c : acases) {
    CTFileName fnm = Fnm(c.strName);
    EXPECT_STREQ(fnm.FileDir().str_String, c.strDir) << c.strName;
    EXPECT_STREQ(fnm.FileName().str_String, c.strFile) << c.strName;
    EXPECT_STREQ(fnm.FileExt().str_String, c.strExt) << c.strName;
    EXPECT_STREQ(fnm.NoExt().str_String, c.strNoExt) << c.strName;
  }
}

TEST(FileNameTest, AssigningACTextLeavesTheName)
{
  CTFileName fnm = Fnm("Old.txt");
  fnm = "New.txt";
  EXPECT_STREQ(fnm.str_String, "Old.txt");
  fnm = CTString("New.txt");
  EXPECT_STREQ(fnm.str_String, "New.txt");
}

TEST(FileNameTest, RemoveApplicationPath)
{
  CTFileName fnmOld = _fnmApplicationPath;
  _fnmApplicationPath = CTString("/opt/game/");
  CTFileName fnm = Fnm("/OPT/GAME/Levels/A.wld");
  fnm.RemoveApplicationPath_t();
  EXPECT_STREQ(fnm.str_String, "Levels/A.wld");
  CTFileName fnmOutside = Fnm("/tmp/A.wld");
  EXPECT_EQ(Thrown([&] { fnmOutside.RemoveApplicationPath_t(); }),
    "File '/tmp/A.wld' has got wrong path!\nAll files must reside in directory '/opt/game/'.");
  EXPECT_STREQ(fnmOutside.str_String, "/tmp/A.wld");
  _fnmApplicationPath = fnmOld;
}

TEST(FileNameTest, ReadFromText)
{
  InstallDir();
  std::string strText = "Package: TFNM Bin\\Game.dll\r\nClass: TFNX Player\r\n";
  CTMemoryStream strm((void *)strText.data(), (SLONG)strText.size(), CTStream::OPENMODE_READ);
  CTFileName fnm;
  fnm.ReadFromText_t(strm, "Package: ");
  EXPECT_STREQ(fnm.str_String, "Bin/Game.dll");
  EXPECT_EQ(fnm.fnm_pserPreloaded, nullptr);
  EXPECT_EQ(Thrown([&] { fnm.ReadFromText_t(strm, "Class: "); }), "Expected keyword TFNM  not found");
}

}  // namespace filenametests
