// Which names from outside may name a file of the game.

#include <Engine/Base/RelativeNames.h>

#include <gtest/gtest.h>

TEST(RelativeNames, OnlyAbsoluteNamesAndParentComponentsAreRefused)
{
  struct Case { const char *strName; BOOL bSafe; };
  const Case acases[] = {
    {"Scripts/Commands/Greet.ini", TRUE},
    {"Scripts\\Commands\\Greet.ini", TRUE},
    {"..hidden/a..b/c..", TRUE},           // dots inside a component are a name
    {"", TRUE},
    {"..", FALSE},
    {"../x", FALSE},
    {"a/../b", FALSE},
    {"a\\..\\b", FALSE},
    {"a/..", FALSE},
    {"a/..\\", FALSE},
    {"/etc/passwd", FALSE},
    {"\\etc\\passwd", FALSE},
    {"C:\\boot.ini", TRUE},               // a drive letter is a name of a directory here
    {"c:relative", TRUE},
    {"a//b", TRUE},                        // two separators in a row name one directory
    {"a\\/b", TRUE},
    {"Scripts/Commands/", TRUE},           // a directory
  };
  for (const Case &c : acases) {
    EXPECT_EQ(IsSafeRelativeName(CTString(c.strName)), c.bSafe) << c.strName;
  }
}
