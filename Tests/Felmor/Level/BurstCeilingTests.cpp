// The counts of debris and dust a level sets for what bursts in it (R1): a destroyable moving
// brush, destroyable architecture and a model holder's destruction, each set far above what any
// level needs, break in one tick on a played level that goes on to its end.

#include "../Support/ScriptedHost.h"

#include <Felmor/World/Common/Common.h>

#include <string>

using namespace felmortest;

namespace {

// A trigger at the start sets off three damagers, one at each of the three; each bursts into
// the ceiling's worth of stone, the destruction into as many dust clouds too.
TEST(BurstCeiling, HugeCountsBreakIntoTheCeilingAndTheLevelPlaysOn)
{
  ScriptedHost host;
  const std::string strHuge = "100000000";
  const std::string strLevel =
      "brush MovingBrush as mb -6 0 -6 -4 2 -4 \"Name\"=Brush \"Health\"=10 \"Debris count\"=" + strHuge + "\n"
      "brush DestroyableArchitecture as da 4 0 4 6 2 6 \"Name\"=Architecture \"Health\"=10 \"Debris count\"=" +
      strHuge + "\n"
      "entity ModelDestruction as md at 0 0 8 0 0 0 \"Name\"=Destruction \"Health\"=10 \"Debris Count\"=" + strHuge +
      " \"Dusts Count\"=" + strHuge + "\n"
      "entity ModelHolder2 as mh at 0 0 6 0 0 0 \"Name\"=Holder \"Destruction\"=@md\n"
      "entity Damager as d1 at 0 1 0 0 0 0 \"Type\"=Explosion \"Entity to Damage\"=@mb\n"
      "entity Damager as d2 at 0 1 0 0 0 0 \"Type\"=Explosion \"Entity to Damage\"=@da\n"
      "entity Damager as d3 at 0 1 0 0 0 0 \"Type\"=Explosion \"Entity to Damage\"=@mh\n"
      "entity Trigger at 0 1 0 0 0 0 \"Auto start\"=1 \"Target 01\"=@d1 \"Target 02\"=@d2 \"Target 03\"=@d3\n";
  const std::string strPieces = std::to_string(3 * DEBRIS_MAX_COUNT);
  const std::string strDust = std::to_string(DEBRIS_MAX_COUNT);
  const ScriptRun run = host.Run(
      strLevel, "if (cmd_tmTick >= 1.0) {\n"
                "  ZV_Expect(ZV_CountAlive(\"Debris\") == " + strPieces + ", \"the ceiling's pieces of each\");\n"
                "  ZV_Expect(ZV_CountAlive(\"BasicEffect\") >= " + strDust + ", \"the ceiling's dust clouds\");\n"
                "  ZV_Quit(0);\n"
                "}",
      60.0);
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("2 passed, 0 failed"), std::string::npos) << run.strOut;
  const std::string strMade = " is more than 100, 100 are made\n";
  for (const char *strLine : {"Moving Brush 'Brush': \"Debris count\" 100000000",
                              "DestroyableArchitecture 'Architecture': \"Debris count\" 100000000",
                              "ModelDestruction 'Destruction': \"Debris Count\" 100000000",
                              "ModelDestruction 'Destruction': \"Dusts Count\" 100000000"}) {
    EXPECT_NE(run.strOut.find(strLine + strMade), std::string::npos) << strLine << "\n" << run.strOut;
  }
}

}  // namespace
