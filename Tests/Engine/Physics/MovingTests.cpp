// Moving: movers walking, sliding, bouncing, climbing and falling in rooms through the
// session's tick, with the events and damage their contacts bring.

#include "ClipTestSupport.h"

#include <Engine/Network/SessionState.h>

#include <cstring>

namespace {

using cliptest::ClipTest;
using enttest::Property;

class MovingTest : public ClipTest {
protected:
  CEntity *m_penRoom = NULL;
  void SetUp() override
  {
    ClipTest::SetUp();
    m_penRoom = Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  }
  // A box that wants an absolute speed at once; with bGravity it falls and stands on floors.
  CMovableEntity *Walker(INDEX iLabel, const FLOAT3D &vPosition, ULONG ulReaction, const FLOAT3D &vSpeed,
                         BOOL bGravity = FALSE)
  {
    CMovableEntity *pen = Box(iLabel, vPosition);
    pen->en_ulPhysicsFlags = EPF_ISMOVABLE | EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED | ulReaction |
                             (bGravity ? EPF_FOLLOWSGRAVITY : 0);
    pen->SetDesiredTranslation(vSpeed);
    pen->en_fHealth = 1000.0f;
    pen->en_fCollisionSpeedLimit = 1000.0f;
    return pen;
  }
  void Ticks(INDEX ctTicks)
  {
    for (INDEX i = 0; i < ctTicks; i++) {
      _pTimer->SetCurrentTick(_pTimer->CurrentTick() + CTimer::TickQuantum);
      _pNetwork->nl_psesState->HandleMovers();
      CEntity::HandleSentEvents();
    }
  }
  static FLOAT3D Position(CEntity *pen) { return pen->en_plPlacement.pl_vPosition; }
  static std::string Log(CEntity *pen) { return Property<CTString>(pen, "Log").str_String; }
};

TEST_F(MovingTest, SlidesAlongWallsAndCorners)
{
  // 5 and 2.5 units a tick: the wall at x = 10 stops x at 9.5 within the tick, z goes on
  CMovableEntity *penWall = Walker(1, FLOAT3D(5, 1, 5), EPF_BLOCKREACT_SLIDE, FLOAT3D(100, 0, 50));
  Ticks(1);
  EXPECT_GT(Position(penWall)(1), 9.3f);
  EXPECT_LE(Position(penWall)(1), 9.5f);
  EXPECT_GT(Position(penWall)(3), 7.4f);
  EXPECT_EQ(Log(penWall), "T-1 ");
  penWall->Destroy();

  // into a corner: along the first wall until the second, then along their crease, which
  // runs upright and so takes the box nowhere further
  CMovableEntity *penCorner = Walker(2, FLOAT3D(7, 1, 7), EPF_BLOCKREACT_SLIDE, FLOAT3D(100, 0, 60));
  Ticks(1);
  EXPECT_GT(Position(penCorner)(1), 8.9f);
  EXPECT_LE(Position(penCorner)(1), 9.5f);
  EXPECT_GT(Position(penCorner)(3), 9.3f);
  EXPECT_LE(Position(penCorner)(3), 9.5f);
  EXPECT_FLOAT_EQ(Position(penCorner)(2), 1.0f);
  EXPECT_EQ(Log(penCorner), "T-1 T-1 ");
}

TEST_F(MovingTest, BouncesOffTheFloor)
{
  // 3 units from the floor at 5 a tick down: the reflected half of the normal part and half
  // of the part along the floor make the speed
  CMovableEntity *pen = Walker(1, FLOAT3D(5, 3, 2), EPF_BLOCKREACT_BOUNCE, FLOAT3D(0, -100, 60));
  Ticks(1);
  EXPECT_NEAR(pen->en_vCurrentTranslation(2), 50.0f, 1e-3f);
  EXPECT_NEAR(pen->en_vCurrentTranslation(3), 30.0f, 1e-3f);
  pen->Destroy();

  // a normal part damped to 0.1 a tick or less is no bounce: the box slides on
  CMovableEntity *penSlide = Walker(2, FLOAT3D(5, 0.1f, 2), EPF_BLOCKREACT_BOUNCE, FLOAT3D(0, -3, 60));
  Ticks(1);
  EXPECT_LE(penSlide->en_vCurrentTranslation(2), 0.0f);
  EXPECT_GT(penSlide->en_vCurrentTranslation(3), 55.0f);
}

TEST_F(MovingTest, ImpactDamageAboveTheSpeedLimit)
{
  // against the wall already: the whole move of 30 units a second is blocked
  CMovableEntity *pen = Walker(1, FLOAT3D(9.5f, 1, 5), EPF_BLOCKREACT_STOP, FLOAT3D(30, 0, 0));
  pen->en_fCollisionSpeedLimit = 20.0f;
  Ticks(1);
  EXPECT_EQ(Log(pen), "T-1 K-1 D6:10 ");
  EXPECT_FLOAT_EQ(Position(pen)(1), 9.5f);
  // below the limit nothing hurts
  pen->SetDesiredTranslation(FLOAT3D(20, 0, 0));
  Property<CTString>(pen, "Log") = "";
  Ticks(1);
  EXPECT_EQ(Log(pen), "T-1 K-1 ");
}

TEST_F(MovingTest, AFallingBoxLandsAndRests)
{
  CMovableEntity *pen = Walker(1, FLOAT3D(5, 2, 5), EPF_BLOCKREACT_SLIDE, FLOAT3D(0, 0, 0), TRUE);
  pen->en_ulPhysicsFlags &= ~(EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED);
  INDEX ctTicks = 0;
  while (pen->en_lnInMovers.IsLinked() && ctTicks < 100) {
    Ticks(1);
    ctTicks++;
  }
  EXPECT_LT(ctTicks, 100);
  EXPECT_NEAR(Position(pen)(2), 0.0f, 0.02f);
  EXPECT_EQ(pen->en_penReference, m_penRoom);
  EXPECT_EQ(pen->en_pbpoStandOn, Polygon(m_penRoom, 0, FLOAT3D(0, 1, 0)));
  // the floor is touched, never hard enough to hurt
  EXPECT_EQ(Log(pen).substr(0, 4), "T-1 ");
  EXPECT_EQ(Log(pen).find("D"), std::string::npos) << Log(pen);
}

TEST_F(MovingTest, ClimbsStepsUpToItsStepHeight)
{
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 5), FLOAT3D(10, 0.5f, 10)));
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 0), FLOAT3D(10, 1.5f, 4)));
  CMovableEntity *penLow = Walker(1, FLOAT3D(5, 0.05f, 7), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
  CMovableEntity *penHigh = Walker(2, FLOAT3D(5, 0.05f, 2), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
  Ticks(5);
  ASSERT_EQ(penLow->en_penReference, m_penRoom);
  penLow->SetDesiredTranslation(FLOAT3D(20, 0, 0));
  penHigh->SetDesiredTranslation(FLOAT3D(20, 0, 0));
  Ticks(10);
  EXPECT_GT(Position(penLow)(1), 7.0f);
  EXPECT_NEAR(Position(penLow)(2), 0.5f, 0.05f);
  EXPECT_LE(Position(penHigh)(1), 6.5f);
  EXPECT_NEAR(Position(penHigh)(2), 0.0f, 0.05f);
}

TEST_F(MovingTest, LedgesRefuseOrLetWalkOff)
{
  m_wo.Clear();
  m_penRoom = Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10)), FLOATaabbox3D(FLOAT3D(10, -3, 0), FLOAT3D(20, 5, 10))},
                   TRUE);
  CMovableEntity *penCareful = Walker(1, FLOAT3D(8, 0.05f, 3), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
  CMovableEntity *penBold = Walker(2, FLOAT3D(8, 0.05f, 7), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
  penCareful->en_fStepDnHeight = 1.0f;
  penBold->en_fStepDnHeight = -1.0f;
  Ticks(5);
  penCareful->SetDesiredTranslation(FLOAT3D(20, 0, 0));
  penBold->SetDesiredTranslation(FLOAT3D(20, 0, 0));
  Ticks(10);
  EXPECT_LE(Position(penCareful)(1), 10.0f);
  EXPECT_NE(Log(penCareful).find("F "), std::string::npos) << Log(penCareful);
  EXPECT_GT(Position(penBold)(1), 10.5f);
  EXPECT_LT(Position(penBold)(2), 0.0f);
  EXPECT_EQ(Log(penBold).find("F "), std::string::npos) << Log(penBold);
}

}  // namespace
