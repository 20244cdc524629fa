// The heavy creatures played (R1, --play): on a small level each stands alone before the player,
// wakes when its watcher sees the player and hurts the player with its own shots: projectiles
// for the (big) beast, the demon and the walker, bullets for the scorpman.

#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"

#include <cstdio>
#include <string>

using namespace felmortest;

namespace {

// The health of player 0 in the report of that label; -1 when there is none.
float ReportedHealth(const std::string &strOut, const std::string &strLabel)
{
  const size_t i = strOut.find("ZV " + strLabel + ": p0");
  if (i == std::string::npos) {
    return -1.0f;
  }
  const size_t iHealth = strOut.find(" health=", i);
  float fHealth = -1.0f;
  if (iHealth == std::string::npos || iHealth > strOut.find('\n', i) || sscanf(strOut.c_str() + iHealth, " health=%f", &fHealth) != 1) {
    return -1.0f;
  }
  return fHealth;
}

TEST(HeavyFightTest, EachCreatureHurtsThePlayerItSees)
{
  const struct {
    const char *strClass, *strProperties;
    float fDistance;
    bool bProjectiles;
  } aRows[] = {{"Beast", " \"Character\"=\"Big\"", 40, true},
               {"Demon", "", 30, true},
               {"Scorpman", "", 20, false},
               {"Walker", "", 30, true}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strClass);
    StartGame();
    ScriptedHost host;
    const std::string strLevel = std::string("world \"Fight\" WorldBase \"Zoning\"=1\n") +
                                 "room hall -40 0 -60 40 30 20 floor Textures/ZGen/Floor.tex walls Textures/ZGen/Wall.tex ceiling Textures/ZGen/Ceiling.tex\n"
                                 "entity MusicHolder at 0 3 10 0 0 0\n"
                                 "entity PlayerMarker at 0 0 0 0 0 0 \"Name\"=\"Start\"\n"
                                 "entity " + r.strClass + " at 0 0 -" + std::to_string((int)r.fDistance) + " 180 0 0" + r.strProperties + "\n";
    const std::string strClass = r.strClass;
    const ScriptRun run = host.PlayLevels(
        {{"Levels/Fight", strLevel}},
        "zv_bInput = 0;\n"
        "extern INDEX zv_iProjectiles = 0;\n"
        "ZV_At(0.5, \"ZV_ReportPlayers(\\\"start\\\"); ZV_Expect(ZV_CountAlive(\\\"" + strClass + "\\\") == 1, \\\"one creature\\\");\");\n"
        "ZV_At(14.0, \"ZV_ReportPlayers(\\\"hurt\\\"); ZV_Quit(0);\");\n"
        "cmd_cmdOnTick = \"if (ZV_CountAlive(\\\"Projectile\\\") > 0) { zv_iProjectiles = 1; }\";\n"
        "ZV_At(13.9, \"ZV_Expect(zv_iProjectiles == " + std::string(r.bProjectiles ? "1" : "0") + ", \\\"its shots\\\");\");\n",
        120.0);
    ASSERT_EQ(run.iExit, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("2 passed, 0 failed"), std::string::npos) << run.strOut;
    const float fStart = ReportedHealth(run.strOut, "start");
    const float fHurt = ReportedHealth(run.strOut, "hurt");
    EXPECT_EQ(fStart, 100.0f) << run.strOut;
    EXPECT_GT(fHurt, -1000.0f) << run.strOut;   // reported
    EXPECT_LT(fHurt, fStart) << run.strOut;
  }
}

}  // namespace
