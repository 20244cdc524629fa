// Each rig of the game's tests, shown working once.

#include "GameSession.h"
#include "ParticleRecorder.h"
#include "ScriptedHost.h"

#include "../../Engine/Base/ResourceTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>

using namespace felmortest;

namespace {

class GameSessionTest : public GameTest {};

// R2: one step is one tick of exactly 0.05 s, and the quick save asked for in it is served.
TEST_F(GameSessionTest, ATickStepsTheGameTimeByOneQuantum)
{
  const INDEX *piWords = (const INDEX *)_pNetwork->GetSessionProperties();
  EXPECT_EQ(piWords[4], 1);                       // a single-player block by default
  EXPECT_EQ(((const FLOAT *)piWords)[25], 1.0f);
  Tick();
  EXPECT_EQ(_pTimer->CurrentTick(), CTimer::TickQuantum);
  _pShell->Execute("gam_bQuickSave=1;");
  Ticks(2);
  EXPECT_EQ(_pTimer->CurrentTick(), 3 * CTimer::TickQuantum);
  EXPECT_EQ(m_ctQuickSaves, 1);
  EXPECT_EQ(_pShell->GetINDEX("gam_bQuickSave"), 0);
}

// R3: a batch of two particles, recorded with its texture, blending and exact arguments, and
// the view the test set.
TEST(ParticleRecorderTest, RecordsABatchOfTwoParticles)
{
  StartGame();
  ParticleRecorder rec;
  rec.SetView(0.5f, NULL, 7, 10.0f, 0.25f);
  EXPECT_EQ(Particle_GetMipFactor(), 0.5f);
  EXPECT_EQ(Particle_GetDrawPortID(), 7u);
  EXPECT_EQ(_pTimer->GetLerpedCurrentTick(), 10.0f + 0.25f * CTimer::TickQuantum);
  CTextureObject *pto = (CTextureObject *)&rec;   // only its identity is recorded
  Particle_PrepareTexture(pto, PBT_ADD);
  Particle_SetTexturePart(256, 256, 1, 0);
  Particle_RenderSquare(FLOAT3D(1, 2, 3), 0.25f, 45.0f, 0xFF0000FF);
  Particle_RenderLine(FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0), 0.5f, 0x00FF0080);
  Particle_Flush();
  ASSERT_EQ(rec.Batches().size(), 1u);
  const ParticleBatch &bat = rec.Batches()[0];
  EXPECT_EQ(bat.pto, pto);
  EXPECT_EQ(bat.pbt, PBT_ADD);
  EXPECT_EQ(bat.strTexturePart, "256 256 1 0");
  EXPECT_EQ(bat.astrParticles, std::vector<std::string>({"square (1,2,3) 0.25 45 0xFF0000FF 1",
                                                          "line (0,0,0) (0,1,0) 0.5 0x00FF0080"}));
  EXPECT_TRUE(bat.bFlushed);
  EXPECT_FALSE(bat.bSorted);
}

// R1: a script that counts markers, one expectation met and one failed on purpose: the run
// reports both, closes with the count and fails.
TEST(ScriptedHostTest, AFailedExpectationFailsTheRun)
{
  StartGame();
  ScriptedHost host;
  host.WriteFile("Models/Editor/Axis.mdl", restest::ModelBytes({}));
  WriteTexture("Rig/Vector.tex");
  host.WriteFile("Models/Editor/Vector.tex", streamtest::ReadFile(InstallDir() + "Rig/Vector.tex"));
  const ScriptRun run = host.Run("entity Marker at 1 0 1 0 0 0 \"Name\"=First\n",
                                 "if (cmd_tmTick >= 0.5) {\n"
                                 "  ZV_Expect(ZV_CountAlive(\"Marker\") == 1, \"one marker stands\");\n"
                                 "  ZV_Expect(ZV_CountAlive(\"Marker\") == 2, \"two markers stand\");\n"
                                 "  ZV_Quit(0);\n"
                                 "}");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("passed: one marker stands\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("FAILED: two markers stand\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("\n1 passed, 1 failed\n"), std::string::npos) << run.strOut;
}

// R1 with the tests' own classes: a creature on the enemy base and a probe that prints each
// event it takes, loaded by the host from Classes/Test/.
TEST(ScriptedHostTest, TheTestClassesPlay)
{
  StartGame();
  ScriptedHost host;
  const ScriptRun run = host.Run("entity Test/TestEnemy at 0 0 0 0 0 0 \"Name\"=E\n"
                                 "entity Test/TestProbe at 4 0 0 0 0 0 \"Name\"=Bo\n",
                                 "if (cmd_tmTick >= 0.5) {\n"
                                 "  ZV_Expect(ZV_CountAlive(\"TestEnemy\") == 1, \"the enemy lives\");\n"
                                 "  ZV_Expect(ZV_GetProp(\"E\", 0x1368F) == 100.0, \"its full health\");\n"
                                 "  ZV_Expect(ZV_GetProp(\"E\", 0x13604) == 0.0, \"no target\");\n"
                                 "  ZV_SendEvent(\"Bo\", \"EReconsiderBehavior\");\n"
                                 "  ZV_Quit(0);\n"
                                 "}");
  EXPECT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("\n3 passed, 0 failed\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("PROBE Bo 0x01360001 t="), std::string::npos) << run.strOut;
}

}  // namespace
