#include <Engine/Network/NetworkCommands.h>

#include <gtest/gtest.h>

TEST(NetworkCommands, MatchesBanMaskTriesEveryLine)
{
  const struct {
    const char *strString;
    const char *strMasks;
    BOOL bMatches;
  } aCases[] = {
    {"127.0.0.5", "10.0.0.*\n127.0.0.*\n", TRUE},   // the second line matches
    {"127.0.0.5", "10.0.0.*\n192.168.?.1\n", FALSE},
    {"127.0.0.5", "", FALSE},                        // an empty list bans nobody
    {"", "x\n\n", TRUE},                             // an empty line matches only ""
    {"a", "x\n\n", FALSE},
    {"Player", "pl*er", TRUE},                       // a last line without its "\n" counts too
    {"Player", "pl*er\n", TRUE},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::string(c.strString) + " against " + c.strMasks);
    EXPECT_EQ(MatchesBanMask(c.strString, c.strMasks), c.bMatches);
  }
}
