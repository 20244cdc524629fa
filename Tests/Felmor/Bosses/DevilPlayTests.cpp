// Played (R1): the final boss against a player on a generated level, followed through its main
// loop's debug lines, the projectiles, its properties and the controller's glare.

#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace felmortest;

namespace {

// A hall of 600 x 200 x 600: the player at its south end facing north, the devil 250 ahead on
// the marker that ends its tour at once, facing it, and the marker that teleports it into the "pyramid" at
// the hall's north end.
const char *const DEVIL_LEVEL =
  "world \"Devil\" WorldBase \"Zoning\"=1\n"
  "room hall -300 0 -300 300 200 300 ambient 0x40404000\n"
  "entity WorldSettingsController as settings at 0 150 0 0 0 0 \"Name\"=\"Settings\" \"No QuickSave on level start\"=1\n"
  "entity BackgroundViewer at 5 150 0 0 0 0 \"World settings controller\"=@settings\n"
  "entity MusicHolder at 10 150 0 0 0 0\n"
  "entity PlayerMarker at 0 0 200 0 0 0 \"Name\"=\"Start\"\n"
  "entity DevilMarker as stop at 0 0 -50 0 0 0 \"Name\"=\"Stop\" \"Action\"=\"Stop destroying\"\n"
  "entity Devil as devil at 0 0 -50 180 0 0 \"Name\"=\"Devil\" \"Action\"=@stop\n"
  "entity DevilMarker at 0 0 -200 0 0 0 \"Name\"=\"Pyramid\" \"Action\"=\"Teleport into pyramid\" \"Devil\"=@devil\n";

// The devil's state, attack power and time of death (property ids), and the controller's glare.
// Each ZV_At line runs once at its time; the tick script counts the ticks projectiles fly in.
const char *const DEVIL_SCRIPT =
  "zv_bInput = 0;\n"
  "cht_bDebugFinalBoss = 1;\n"
  "extern INDEX zv_ctShotTicks = 0;\n"
  "extern INDEX zv_ctShotTicksLow = 0;\n"
  "ZV_At(1.0, \"ZV_ReportPlayers(\\\"start\\\"); ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85004) == 0.0, \\\"hidden, not existing\\\"); "
  "ZV_SendEvent(\\\"Devil\\\", \\\"ETrigger\\\");\");\n"
  "ZV_At(3.0, \"ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85004) == 2.0, \\\"after its tour an enemy\\\"); "
  "ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85010) == 1.0, \\\"hunting the player\\\"); "
  "ZV_SendEvent(\\\"Devil\\\", \\\"EDevilCommand\\\");\");\n"
  "ZV_At(4.0, \"ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85010) == 2.0, \\\"low power with the lower weapons\\\");\");\n"
  "ZV_At(25.0, \"ZV_ReportPlayers(\\\"low power\\\"); zv_ctShotTicksLow = zv_ctShotTicks; ZV_SendEvent(\\\"Teleport into pyramid\\\", \\\"ETrigger\\\");\");\n"
  "ZV_At(33.0, \"ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85004) == 4.0, \\\"in the pyramid\\\"); "
  "ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85010) == 3.0, \\\"at medium power\\\"); "
  "ZV_Expect(zv_ctShotTicksLow > 0, \\\"shots at low power\\\"); cht_bKillFinalBoss = 1;\");\n"
  "ZV_At(45.0, \"ZV_Expect(ZV_GetProp(\\\"Devil\\\", 85037) > 33.0, \\\"the death particles\\\"); "
  "ZV_Expect(ZV_GetProp(\\\"Settings\\\", 154921) - ZV_GetProp(\\\"Devil\\\", 85037) > 1.49, \\\"the glare 1.5 s after them\\\"); "
  "ZV_Expect(ZV_GetProp(\\\"Settings\\\", 154921) - ZV_GetProp(\\\"Devil\\\", 85037) < 1.51, \\\"not later\\\"); "
  "ZV_Log(\\\"Settings\\\", 154925); ZV_Quit(0);\");\n"
  "cmd_cmdOnTick = \"if (ZV_CountAlive(\\\"Projectile\\\") > 0) { zv_ctShotTicks = zv_ctShotTicks + 1; }\";\n";

TEST(DevilPlayTest, FightsAPlayerFromItsTourToItsDeath)
{
  StartGame();
  ScriptedHost host;
  const ScriptRun run = host.PlayLevels({{"Levels/Devil", DEVIL_LEVEL}}, DEVIL_SCRIPT, 300.0);
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("10 passed, 0 failed"), std::string::npos) << run.strOut;
  // the main loop's lines in their order
  size_t i = 0;
  for (const char *strLine :
       {"Main loop, event: Begin\n", "Main loop, event: Return\n", "Main loop, event: Devil command: Grab lower weapons\n",
        "Main loop, event: Return\n", "Main loop, event: Devil command: Teleport into pyramid\n",
        "Main loop, event: Return\n"}) {
    i = run.strOut.find(strLine, i);
    ASSERT_NE(i, std::string::npos) << strLine << run.strOut;
    i++;
  }
  EXPECT_NE(run.strOut.find("Settings 0x25D2D=0xFFFFFF00"), std::string::npos) << run.strOut;
  // the shots hurt the player, who does not live through the low power
  float fStart = 0.0f, fLow = 0.0f;
  const size_t iStart = run.strOut.find("ZV start: p0 health=");
  const size_t iLow = run.strOut.find("ZV low power: p0 health=");
  ASSERT_NE(iStart, std::string::npos) << run.strOut;
  ASSERT_NE(iLow, std::string::npos) << run.strOut;
  ASSERT_EQ(sscanf(run.strOut.c_str() + iStart, "ZV start: p0 health=%f", &fStart), 1);
  ASSERT_EQ(sscanf(run.strOut.c_str() + iLow, "ZV low power: p0 health=%f", &fLow), 1);
  EXPECT_LT(fLow, fStart);
}

}  // namespace
