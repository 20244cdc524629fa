// Moving: movers walking, sliding, bouncing, climbing and falling in rooms through the
// session's tick, with the events and damage their contacts bring.

#include "ClipTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"

#include <Engine/Network/SessionState.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Terrain/Terrain.h>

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
  // Ticks until the mover leaves the movers' list, resting; 100 when it never does.
  INDEX TicksUntilRest(CMovableEntity *pen)
  {
    INDEX ctTicks = 0;
    while (pen->en_lnInMovers.IsLinked() && ctTicks < 100) {
      Ticks(1);
      ctTicks++;
    }
    return ctTicks;
  }
  static FLOAT3D Position(CEntity *pen) { return pen->en_plPlacement.pl_vPosition; }
  // Two walkers settle on the floor and walk along x into the steps at x = 7: the one at
  // z = 7 onto the step 0.5 high, the one at z = 2 against the other step.
  void WalkIntoStepsAndClimbOnlyTheFirst(void)
  {
    CMovableEntity *penClimbs = Walker(1, FLOAT3D(5, 0.05f, 7), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
    CMovableEntity *penStays = Walker(2, FLOAT3D(5, 0.05f, 2), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0), TRUE);
    Ticks(5);
    ASSERT_EQ(penClimbs->en_penReference, m_penRoom);
    penClimbs->SetDesiredTranslation(FLOAT3D(20, 0, 0));
    penStays->SetDesiredTranslation(FLOAT3D(20, 0, 0));
    Ticks(10);
    EXPECT_GT(Position(penClimbs)(1), 7.0f);
    EXPECT_NEAR(Position(penClimbs)(2), 0.5f, 0.05f);
    EXPECT_LE(Position(penStays)(1), 6.5f);
    EXPECT_NEAR(Position(penStays)(2), 0.0f, 0.05f);
  }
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
  // Six ticks of falling take it 1.575 down, so the seventh tick's 0.525 meets the floor after
  // 0.1: the slide after the hit stops 0.98 of that short, pushed off 0.005, which leaves the
  // box within the 0.01 its standing test allows. Landing from higher leaves more than 0.01,
  // the next pre-move loses the stand-on polygon and the box lands (and touches) once more.
  CMovableEntity *pen = Walker(1, FLOAT3D(5, 1.675f, 5), EPF_BLOCKREACT_SLIDE, FLOAT3D(0, 0, 0), TRUE);
  pen->en_ulPhysicsFlags &= ~(EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED);
  Ticks(6);
  EXPECT_EQ(pen->en_penReference, (CEntity *)NULL);
  Ticks(1);
  EXPECT_EQ(pen->en_penReference, m_penRoom);
  EXPECT_LT(TicksUntilRest(pen), 100);
  EXPECT_NEAR(Position(pen)(2), 0.0f, 0.01f);
  EXPECT_EQ(pen->en_penReference, m_penRoom);
  EXPECT_EQ(pen->en_pbpoStandOn, Polygon(m_penRoom, 0, FLOAT3D(0, 1, 0)));
  // one touch of the floor, never hard enough to hurt
  EXPECT_EQ(Log(pen), "T-1 ");
}

// A flat terrain a metre above the room's floor, reaching beyond the room on every side: the
// box falls through the room onto the terrain's own triangles and comes to rest on them.
TEST_F(MovingTest, AFallingBoxRestsOnATerrain)
{
  terraintest::InstallDefaultLayerTexture();
  CEntity *penTerrain = movertest::Create(m_wo, "Everything");
  penTerrain->InitAsTerrain();
  penTerrain->SetPlacement(CPlacement3D(FLOAT3D(-100, 1, -100), ANGLE3D(0, 0, 0)));
  penTerrain->SetCollisionFlags(cliptest::ulRoomFlags);
  penTerrain->FindSectorsAroundEntity();
  CMovableEntity *pen = Walker(1, FLOAT3D(5.3f, 2.675f, 4.6f), EPF_BLOCKREACT_SLIDE, FLOAT3D(0, 0, 0), TRUE);
  pen->en_ulPhysicsFlags &= ~(EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED);
  EXPECT_LT(TicksUntilRest(pen), 100);
  EXPECT_NEAR(Position(pen)(2), 1.0f, 0.01f);
  EXPECT_NEAR(Position(pen)(1), 5.3f, 0.01f);
  EXPECT_EQ(pen->en_penReference, penTerrain);
  EXPECT_EQ(pen->en_pbpoStandOn, nullptr);
}

TEST_F(MovingTest, ClimbsStepsUpToItsStepHeight)
{
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 5), FLOAT3D(10, 0.5f, 10)));
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 0), FLOAT3D(10, 1.5f, 4)));
  WalkIntoStepsAndClimbOnlyTheFirst();
}

TEST_F(MovingTest, ClimbsStairsPolygonsItWouldNotClimbAsWalls)
{
  // A climb slope of 90 degrees makes an upright face no steeper than ground, so only the
  // stairs flag of the near step's polygons gets a walker up.
  m_wo.wo_astSurfaceTypes[1].st_fClimbSlopeCos = 0.0f;
  CEntity *apenSteps[2] = {Block(FLOATaabbox3D(FLOAT3D(7, 0, 5), FLOAT3D(10, 0.5f, 10))),
                           Block(FLOATaabbox3D(FLOAT3D(7, 0, 0), FLOAT3D(10, 0.5f, 4)))};
  for (INDEX iStep = 0; iStep < 2; iStep++) {
    CBrushSector &bsc = apenSteps[iStep]->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      bsc.bsc_abpoPolygons[i].bpo_bppProperties.bpp_ubSurfaceType = 1;
      bsc.bsc_abpoPolygons[i].bpo_ulFlags |= iStep == 0 ? BPOF_STAIRS : 0;
    }
  }
  WalkIntoStepsAndClimbOnlyTheFirst();
}

// Up a step 0.5 high right ahead; a walker wading out of water (deep in content 1, whose
// flag 8 lets it climb higher, with air at its top) climbs by more than the step and
// keeps its place ahead instead. Contents a stored game names outside the table read as
// the default one.
TEST_F(MovingTest, ClimbsOutOfWaterHigherAndReadsStrayContentsAsTheDefault)
{
  Block(FLOATaabbox3D(FLOAT3D(7, 0, 0), FLOAT3D(10, 0.5f, 10)));
  m_wo.wo_actContentTypes[1].ct_ulFlags = 8;
  const struct {
    INDEX iDn, iUp;
    FLOAT fApplied;   // across gravity, as the climb adds it
  } aCases[] = {
    {0, 0, 0.3f},
    {1, 0, 0.0f},
    {0x40000000, -7, 0.3f},
  };
  for (const auto &c : aCases) {
    CMovableEntity *pen = Walker(1, FLOAT3D(6.45f, 0.01f, 5), EPF_BLOCKREACT_CLIMBORSLIDE, FLOAT3D(0, 0, 0));
    pen->en_iDnContent = c.iDn;
    pen->en_iUpContent = c.iUp;
    pen->en_fImmersionFactor = 0.5f;
    pen->en_vAppliedTranslation = FLOAT3D(0, 0, 0);
    EXPECT_TRUE(pen->TryToGoUpstairs(FLOAT3D(0.3f, 0, 0), m_wo.wo_astSurfaceTypes[0], FALSE)) << c.iDn;
    EXPECT_GT(Position(pen)(2), 0.5f) << c.iDn;
    EXPECT_FLOAT_EQ(pen->en_vAppliedTranslation(1), c.fApplied) << c.iDn;
    pen->Destroy();
  }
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

// A moving brush 2 units a tick along x carries a pushable box out of its way; once the box
// is stuck against the wall the brush is blocked and stays, while walls never stop it.
TEST_F(MovingTest, PushingBrushCarriesAndIsBlocked)
{
  CEntity *penPusher = enttest::Create(m_wo, "Pusher");
  penPusher->Initialize(_eVoidEvent);
  CBrush3D *pbr = penPusher->en_pbrBrush;
  roomtest::AddBox(pbr, FLOAT3D(2, 0.5f, 3), FLOAT3D(3, 3, 7), FALSE);
  pbr->CalculateBoundingBoxes();
  penPusher->UpdateSpatialRange();
  penPusher->SetCollisionFlags(cliptest::ulRoomFlags);
  penPusher->SetPlacement(penPusher->en_plPlacement);
  CMovableEntity *penMover = (CMovableEntity *)penPusher;
  penMover->en_ulPhysicsFlags |= EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED;
  penMover->SetDesiredTranslation(FLOAT3D(40, 0, 0));
  CMovableEntity *penBox = Walker(1, FLOAT3D(4, 1, 5), EPF_BLOCKREACT_SLIDE, FLOAT3D(0, 0, 0));
  penBox->en_ulPhysicsFlags |= EPF_CANBEPUSHED;

  Ticks(1);
  EXPECT_FLOAT_EQ(Position(penPusher)(1), 2.0f);
  EXPECT_GT(Position(penBox)(1), 5.4f);
  EXPECT_EQ(Property<CTString>(penPusher, "Log"), CTString(""));
  Ticks(6);
  EXPECT_LE(Position(penBox)(1), 9.5f);
  EXPECT_NE(std::string(Property<CTString>(penPusher, "Log").str_String).find("K1 "), std::string::npos);
  const FLOAT fStuck = Position(penPusher)(1);
  Ticks(1);
  EXPECT_FLOAT_EQ(Position(penPusher)(1), fStuck);
  EXPECT_LT(fStuck, 6.0f);
  // a moving brush clips only against models: without the box it goes through the wall
  penBox->Destroy();
  Ticks(5);
  EXPECT_FLOAT_EQ(Position(penPusher)(1), fStuck + 10.0f);
}

// One box flying 6 units a tick at another 6 ahead of it, with nothing else near: the air try
// is blocked and ends its small budget, the translation try is blocked again and slides
// (nothing is left but the free part) into a third, free try.
TEST_F(MovingTest, ProfileCountersOfOneTick)
{
  CMovableEntity *pen = Walker(1, FLOAT3D(2, 1, 5), EPF_BLOCKREACT_SLIDE, FLOAT3D(120, 0, 0));
  Box(2, FLOAT3D(8, 1, 5));
  ppPhysicsProfile.Reset();
  Ticks(1);
  const struct { INDEX iCounter, ctExpected; } aCounts[] = {
    {2, 3},     // three clip moves
    {3, 6},     // each finds the two boxes near its path
    {4, 3},     // and clips against the other one
    {6, 2},     // whose box the first two paths reach
    {7, 0},
    {8, 0},     // no wall near
    {9, 18},    // three by three spheres, twice
    {10, 2},    // the nearest pair, once each time
    {11, 1}, {12, 0}, {13, 1}, {14, 1}, {15, 0}, {16, 1}, {17, 0},
    {18, 3}, {19, 0}, {20, 1}, {21, 2},
  };
  for (const auto &c : aCounts) {
    EXPECT_EQ(ppPhysicsProfile.GetCounterCount(c.iCounter), c.ctExpected) << c.iCounter;
  }
  EXPECT_NEAR(Position(pen)(1), 2.0f + 6.0f * (5.0f / 6.0f) * 0.98f - 0.005f, 1e-4f);
}

}  // namespace
