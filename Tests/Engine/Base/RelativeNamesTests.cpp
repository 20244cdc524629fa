// Which names from outside may name a file of the game.

#include <Engine/Base/RelativeNames.h>

#include <gtest/gtest.h>

TEST(RelativeNames, AbsoluteNamesAndParentComponentsAreRefused)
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
    {"C:\\boot.ini", FALSE},
    {"c:relative", FALSE},
    {"a//b", FALSE},                       // an empty component between separators
    {"a\\/b", FALSE},
    {"Scripts/Commands/", TRUE},           // a directory
  };
  for (const Case &c : acases) {
    EXPECT_EQ(IsSafeRelativeName(CTString(c.strName)), c.bSafe) << c.strName;
  }
}
