// Damage in a box and around an explosion, the range search behind it, events sent to a
// range, movers woken by a gravity change, and what needs rays: dropping to the floor and the
// telefrag of a teleport.

#include "../Physics/MoverTestSupport.h"

#include <Engine/Physics/PhysicsProfile.h>

namespace {

using enttest::Create;
using enttest::Log;
using enttest::Property;
using movertest::MoverTest;

// One room 0..20 along x, 10 high, 4 deep.
class RangeDamage : public MoverTest {
protected:
  CEntity *m_penRoom = NULL;
  void SetUp() override
  {
    MoverTest::SetUp();
    m_penRoom = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(20, 10, 4)), 0, 0}});
  }
  void TearDown() override
  {
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      m_wo.wo_cenEntities[i].en_ulFlags &= ~ENF_PREDICTOR;
    }
    MoverTest::TearDown();
  }
  // A block brush standing in the room, facing out, that rays cannot pass.
  CEntity *Block(const FLOAT3D &vMin, const FLOAT3D &vMax)
  {
    CEntity *pen = roomtest::NewEntity(m_wo);
    CBrush3D *pbr = roomtest::AttachBrush(pen);
    roomtest::AddBox(pbr, vMin, vMax, FALSE);
    pbr->CalculateBoundingBoxes();
    pen->UpdateSpatialRange();
    pen->FindSectorsAroundEntity();
    return pen;
  }
  // A started live model with a 1 x 2 x 1 box standing at a point.
  CEntity *Live(const FLOAT3D &vPosition, FLOAT fHealth)
  {
    CEntity *pen = Create(m_wo, "Live");
    pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"),
                             FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
    pen->FindSectorsAroundEntity();
    ((CLiveEntity *)pen)->en_fHealth = fHealth;
    return pen;
  }
  // A mover that survives what the tests inflict, so that its log shows no deaths.
  CEntity *Victim(INDEX iLabel, const FLOAT3D &vPosition)
  {
    CEntity *pen = Mover(iLabel, vPosition);
    ((CLiveEntity *)pen)->en_fHealth = 1e6f;
    return pen;
  }
  std::string Delivered(CEntity *pen)
  {
    CEntity::HandleSentEvents();
    const std::string str = Log(pen);
    Property<CTString>(pen, "Log") = "";
    return str;
  }
};

// The mover at x = 2 has spheres of radius 0.5 at heights 0.5, 1 and 1.5; the explosion at
// (10, 1, 2) is 7.5 from the nearest sphere's surface.
TEST_F(RangeDamage, WallsHotSpotAndFallOff)
{
  const struct {
    FLOAT fBlockHeight;   // of a block at x = 5..6; 0 none
    FLOAT fHotSpot, fFallOff;
    const char *strLog;
  } aCases[] = {
    {0.0f, 2.0f, 12.5f, "D1:47.619 "},
    {1.2f, 2.0f, 12.5f, "D1:47.619 "},   // only the ray from the last sphere is clear
    {3.0f, 2.0f, 12.5f, ""},             // all three rays are blocked
    {0.0f, 8.0f, 12.5f, "D1:100 "},      // inside the hot spot
    {0.0f, 2.0f, 7.5f, ""},              // exactly at the fall-off
    {0.0f, 8.0f, 8.0f, "D1:100 "},       // no fall-off band: inside the hot spot
    {0.0f, 7.5f, 7.5f, ""},              // and at its edge
    {0.0f, 9.0f, 7.0f, ""},              // beyond a fall-off shorter than the hot spot
  };
  for (const auto &c : aCases) {
    CEntity *penBlock = c.fBlockHeight > 0.0f ? Block(FLOAT3D(5, 0, 0), FLOAT3D(6, c.fBlockHeight, 4)) : NULL;
    CEntity *pen = Victim(1, FLOAT3D(2, 0, 2));
    pen->InflictRangeDamage(pen, DMT_EXPLOSION, 100.0f, FLOAT3D(10, 1, 2), c.fHotSpot, c.fFallOff);
    EXPECT_EQ(Delivered(pen), c.strLog) << c.fBlockHeight << " " << c.fHotSpot << " " << c.fFallOff;
    pen->Destroy();
    if (penBlock != NULL) {
      penBlock->Destroy();
    }
  }
}

TEST_F(RangeDamage, LiveEntitiesDieAgainAndDirectionsStayFinite)
{
  CEntity *pen = Live(FLOAT3D(2, 0, 2), 10.0f);
  pen->InflictRangeDamage(pen, DMT_EXPLOSION, 10.0f, FLOAT3D(5, 1, 2), 4.0f, 6.0f);
  EXPECT_EQ(Delivered(pen), "D10(-1,0,0) X ");
  pen->InflictRangeDamage(pen, DMT_EXPLOSION, 5.0f, FLOAT3D(5, 1, 2), 4.0f, 6.0f);
  EXPECT_EQ(Delivered(pen), "D5(-1,0,0) X ");
  EXPECT_EQ(((CLiveEntity *)pen)->en_fHealth, -5.0f);
  // an explosion at a sphere's centre and a box centred on the entity have no direction
  pen->InflictRangeDamage(pen, DMT_EXPLOSION, 1.0f, FLOAT3D(2, 1, 2), 4.0f, 6.0f);
  pen->InflictBoxDamage(pen, DMT_EXPLOSION, 1.0f, FLOATaabbox3D(FLOAT3D(1, -1, 1), FLOAT3D(3, 1, 3)));
  EXPECT_EQ(Delivered(pen), "D1(0,0,0) X D1(0,0,0) X ");
}

TEST_F(RangeDamage, RangesFindEachEntityOnce)
{
  // a second sector beside the room's: a mover on the border stands in both
  CBrushSector &bsc = roomtest::AddBox(m_penRoom->en_pbrBrush, FLOAT3D(20, 0, 0), FLOAT3D(30, 10, 4));
  roomtest::JoinBoxes(m_penRoom->en_pbrBrush->GetFirstMip()->bm_abscSectors[0], bsc);
  m_penRoom->en_pbrBrush->CalculateBoundingBoxes();
  m_wo.wo_baBrushes->LinkPortalsAndSectors();
  CEntity *penBorder = Victim(1, FLOAT3D(20.2f, 0, 2));
  ASSERT_EQ(penBorder->en_rdSectors.Count(), 2);
  CEntity *penBare = Victim(2, FLOAT3D(18, 0, 2));
  penBare->SetCollisionFlags(0);
  ASSERT_EQ(penBare->en_pciCollisionInfo, nullptr);
  const FLOATaabbox3D box(FLOAT3D(15, 0, 0), FLOAT3D(25, 5, 4));

  CDynamicContainer<CEntity> cen;
  penBorder->FindEntitiesInRange(box, cen, FALSE);
  EXPECT_EQ(cen.Count(), 2);
  // a result that comes with members takes none of them again, in one sector or two
  CDynamicContainer<CEntity> cenHeld;
  cenHeld.Add(penBare);
  cenHeld.Add(penBorder);
  penBorder->FindEntitiesInRange(box, cenHeld, FALSE);
  EXPECT_EQ(cenHeld.Count(), 2);
  EDamage eDamage;
  eDamage.dmtType = DMT_BULLET;
  eDamage.fAmount = 3.0f;
  penBorder->SendEventInRange(eDamage, box);
  EXPECT_EQ(Delivered(penBorder), "D4:3 ");
  EXPECT_EQ(Delivered(penBare), "D4:3 ");
  penBorder->InflictBoxDamage(penBorder, DMT_BULLET, 2.0f, box);
  EXPECT_EQ(Delivered(penBorder), "D4:2 ");
  EXPECT_EQ(Delivered(penBare), "");

  // while predicting only predictors hurt and are hurt
  CEntity *penInflictor = Mover(3, FLOAT3D(10, 0, 2));
  _pNetwork->nl_psesState->sst_bPredicting = TRUE;
  penBorder->InflictBoxDamage(penInflictor, DMT_BULLET, 2.0f, box);
  EXPECT_EQ(Delivered(penBorder), "");
  penInflictor->en_ulFlags |= ENF_PREDICTOR;
  penBorder->en_ulFlags |= ENF_PREDICTOR;
  penInflictor->InflictBoxDamage(penInflictor, DMT_BULLET, 2.0f, box);
  penInflictor->InflictRangeDamage(penInflictor, DMT_BULLET, 2.0f, FLOAT3D(17, 1, 2), 3.0f, 4.0f);
  EXPECT_EQ(Delivered(penBorder), "D4:2 D4:2 ");
}

TEST_F(RangeDamage, GravityChangesWakeTheMoversTheControllerPulls)
{
  CEntity *penController = Create(m_wo, "Holder");
  CEntity *penRooms = Rooms({{FLOATaabbox3D(FLOAT3D(30, 0, 0), FLOAT3D(40, 10, 4)), 0, 1}});
  Property<CEntityPointer>(penRooms, "Controller") = penController;
  Mover(1, FLOAT3D(2, 0, 2));
  Mover(2, FLOAT3D(35, 0, 2));
  for (const auto &c : {std::make_pair(10, "2 "), std::make_pair(2, "1 2 ")}) {
    while (!m_wo.wo_lhMovers.IsEmpty()) {
      m_wo.wo_lhMovers.RemHead();
    }
    _pNetwork->nl_iGameVersion = c.first;
    penController->NotifyGravityChanged();
    EXPECT_EQ(MoversList(), c.second) << c.first;
  }
}

TEST_F(RangeDamage, FallingToTheFloorAndTelefragging)
{
  // over a block 1 high at x = 5..6, a mover whose corner is over the block lands on it
  Block(FLOAT3D(5, 0, 0), FLOAT3D(6, 1, 4));
  const struct {
    FLOAT fX;
    FLOAT fY;
  } aCases[] = {{2, 0.01f}, {4.8f, 1.01f}, {10, 0.01f}};
  for (const auto &c : aCases) {
    CEntity *pen = Mover(1, FLOAT3D(c.fX, 5, 2));
    pen->FallDownToFloor();
    EXPECT_NEAR(pen->en_plPlacement.pl_vPosition(2), c.fY, 1e-5f) << c.fX;
    pen->Destroy();
  }
  // over empty space the height stays, and the entity is placed again where it is
  CEntity *penOut = Mover(1, FLOAT3D(50, 5, 50));
  penOut->en_ulFlags |= ENF_SHADINGVALID;
  penOut->FallDownToFloor();
  EXPECT_EQ(penOut->en_plPlacement.pl_vPosition(2), 5.0f);
  EXPECT_EQ(penOut->en_ulFlags & ENF_SHADINGVALID, 0u);

  // a telefrag kills what stands at the destination, moving or not
  CEntity *penStill = Live(FLOAT3D(12, 0, 2), 100.0f);
  CEntity *penMover = Victim(2, FLOAT3D(12.5f, 0, 2));
  CEntity *penAside = Mover(3, FLOAT3D(16, 0, 2));
  CEntity *penJumper = Mover(4, FLOAT3D(2, 0, 2));
  penJumper->Teleport(CPlacement3D(FLOAT3D(12, 0, 2), ANGLE3D(0, 0, 0)), TRUE);
  EXPECT_EQ(Delivered(penStill), "D100000(0,1,0) X ");
  EXPECT_EQ(Delivered(penMover), "D10:100000 ");
  EXPECT_EQ(Delivered(penAside), "");
  EXPECT_TRUE(penJumper->en_plPlacement.pl_vPosition == FLOAT3D(12, 0, 2));
  // a short hop, into a box the jumper itself still stands in, hurts nobody
  CEntity *penHopper = Victim(5, FLOAT3D(30, 0, 2));
  penHopper->Teleport(CPlacement3D(FLOAT3D(30.2f, 0, 2), ANGLE3D(0, 0, 0)), TRUE);
  EXPECT_EQ(Delivered(penHopper), "J ");   // its jump, no damage
}

}  // namespace
