// The engine's movable classes built on the movable entity: their records, the collision box
// switch of model entities, the player's base and the physics profile's counts.

#include "ClipTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/ClipTest.h>
#include <Engine/Physics/PhysicsProfile.h>

#include <algorithm>

#include <cstddef>

namespace {

TEST(MovableClasses, Records)
{
  const struct {
    const CDLLEntityClass *pdec;
    const char *strName;
    INDEX iID;
    const CDLLEntityClass *pdecBase;
    INDEX ctProperties;
    INDEX ctHandlers;
    BOOL bCreates;
  } aRecords[] = {
    {&CMovableModelEntity_DLLClass, "MovableModelEntity", 2, &CMovableEntity_DLLClass, 2, 5, TRUE},
    {&CMovableBrushEntity_DLLClass, "MovableBrushEntity", 3, &CMovableEntity_DLLClass, 0, 1, TRUE},
    {&CPlayerEntity_DLLClass, "PlayerEntity", 4, &CMovableModelEntity_DLLClass, 1, 1, FALSE},
  };
  for (const auto &r : aRecords) {
    SCOPED_TRACE(r.strName);
    EXPECT_STREQ(r.pdec->dec_strName, r.strName);
    EXPECT_STREQ(r.pdec->dec_strThumbnail, "");
    EXPECT_EQ(r.pdec->dec_iID, r.iID);
    EXPECT_EQ(r.pdec->dec_pdecBase, r.pdecBase);
    EXPECT_EQ(r.pdec->dec_ctProperties, r.ctProperties);
    EXPECT_EQ(r.pdec->dec_ctComponents, 0);
    ASSERT_EQ(r.pdec->dec_ctHandlers, r.ctHandlers);
    for (INDEX i = 0; i < r.ctHandlers; i++) {
      EXPECT_EQ(r.pdec->dec_aeheHandlers[i].ehe_slState, (r.iID << 16) + i);
      EXPECT_EQ(r.pdec->dec_aeheHandlers[i].ehe_slBaseState, -1);
    }
    CEntity *pen = r.pdec->dec_New();
    EXPECT_EQ(pen != NULL, r.bCreates);
    delete pen;
  }

  typedef CEntityProperty P;
  const struct { const CDLLEntityClass *pdec; INDEX i; ULONG ulID; P::PropertyType ept; size_t slOffset; } aProperties[] = {
    {&CMovableModelEntity_DLLClass, 0, 0x201, P::EPT_INDEX, offsetof(CMovableModelEntity, en_iCollisionBox)},
    {&CMovableModelEntity_DLLClass, 1, 0x202, P::EPT_INDEX, offsetof(CMovableModelEntity, en_iWantedCollisionBox)},
    {&CPlayerEntity_DLLClass, 0, 0x401, P::EPT_FLOAT, offsetof(CPlayerEntity, en_tmPing)},
  };
  for (const auto &p : aProperties) {
    const CEntityProperty &ep = p.pdec->dec_aepProperties[p.i];
    EXPECT_EQ(ep.ep_ulID, p.ulID);
    EXPECT_EQ(ep.ep_eptType, p.ept);
    EXPECT_EQ(ep.ep_slOffset, SLONG(p.slOffset));
    EXPECT_STREQ(ep.ep_strName, "");
  }
}

using cliptest::ClipTest;
using enttest::Property;

class MovableClassesTest : public ClipTest {
protected:
  CEntity *m_penRoom = NULL;
  void SetUp() override
  {
    ClipTest::SetUp();
    m_penRoom = Room({FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 5, 10))});
  }
  // Gives the box's model a second collision box of that height.
  static void SetSecondBox(CEntity *pen, FLOAT fHeight)
  {
    CModelData *pmd = pen->en_pmoModelObject->GetData();
    if (pmd->md_acbCollisionBox.Count() < 2) {
      pmd->md_acbCollisionBox.New(1);
    }
    pmd->md_acbCollisionBox[1].SetBox(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, fHeight, 0.5f));
  }
};

// One sphere of radius 0.5 near the floor of the room (y = 0, x and z from 0 to 10).
TEST_F(MovableClassesTest, ClipTestComparesStrictly)
{
  CBrushPolygon *pbpoFloor = Polygon(m_penRoom, 0, FLOAT3D(0, 1, 0));
  const struct { FLOAT3D vCenter; BOOL bTouches; } aCases[] = {
    {FLOAT3D(5, 0.5f, 5), TRUE},          // exactly the radius above, inside
    {FLOAT3D(5, 0.5001f, 5), FALSE},      // a hair farther
    {FLOAT3D(5, -0.5f, 5), TRUE},         // behind the plane counts the same
    {FLOAT3D(-0.3f, 0, -0.4f), FALSE},    // exactly the radius from a vertex
    {FLOAT3D(-0.29f, 0, -0.4f), TRUE},    // a hair nearer
    {FLOAT3D(5, 0.3f, -0.3f), TRUE},      // beside an edge
  };
  CClipTest ct;
  for (const auto &c : aCases) {
    CMovingSphere ms;
    ms.ms_fRadius = 0.5f;
    ms.ms_vRelativeCenter0 = c.vCenter;
    EXPECT_EQ(ct.SphereTouchesBrushPolygon(ms, pbpoFloor), c.bTouches) << c.vCenter(1) << " " << c.vCenter(2);
  }
  // the ends of an edge's axis count for the edge, past them nothing does
  EXPECT_TRUE(ct.PointTouchesCylinder(FLOAT3D(0, 0.3f, 0), FLOAT3D(0, 0, 0), FLOAT3D(10, 0, 0), 0.5f));
  EXPECT_TRUE(ct.PointTouchesCylinder(FLOAT3D(10, 0.3f, 0), FLOAT3D(0, 0, 0), FLOAT3D(10, 0, 0), 0.5f));
  EXPECT_FALSE(ct.PointTouchesCylinder(FLOAT3D(10.01f, 0.3f, 0), FLOAT3D(0, 0, 0), FLOAT3D(10, 0, 0), 0.5f));
  EXPECT_FALSE(ct.PointTouchesSphere(FLOAT3D(0.5f, 0, 0), FLOAT3D(0, 0, 0), 0.5f));
}

TEST_F(MovableClassesTest, CollisionBoxSwitchWaitsUntilTheBoxFits)
{
  CMovableEntity *pen = Box(1, FLOAT3D(5, 0.01f, 5));
  CMovableModelEntity *penModel = (CMovableModelEntity *)pen;
  // another box standing beside never prevents the switch
  Box(2, FLOAT3D(6, 0.01f, 5));
  SetSecondBox(pen, 6.0f);

  // standing a little above the floor: a sphere exactly touching it would collide
  CEntity *penObstacle = pen;
  EXPECT_FALSE(penModel->ChangeCollisionBoxIndexNow(1, &penObstacle));
  EXPECT_EQ(penObstacle, m_penRoom);
  penModel->ChangeCollisionBoxIndexWhenPossible(1);
  for (INDEX iTick = 0; iTick < 3; iTick++) {
    pen->AddToMovers();
    _pNetwork->nl_psesState->HandleMovers();
    EXPECT_EQ(penModel->en_iCollisionBox, 0);
    EXPECT_EQ(penModel->en_iWantedCollisionBox, 1);
  }
  SetSecondBox(pen, 3.0f);
  pen->AddToMovers();
  _pNetwork->nl_psesState->HandleMovers();
  EXPECT_EQ(penModel->en_iCollisionBox, 1);
  EXPECT_FLOAT_EQ(pen->en_pciCollisionInfo->ci_fMaxHeight, 3.0f);

  // the box in use needs no test, even where it does not fit
  SetSecondBox(pen, 6.0f);
  pen->ModelChangeNotify();
  EXPECT_TRUE(penModel->ChangeCollisionBoxIndexNow(1));
  EXPECT_TRUE(penModel->CheckForCollisionNow(0, &penObstacle));
  EXPECT_EQ(penObstacle, m_penRoom);
  // without a body the box can never change
  pen->SetCollisionFlags(0);
  EXPECT_FALSE(CanEntityChangeCollisionBox(pen, 0, &penObstacle));
  EXPECT_EQ(penObstacle, nullptr);
}

TEST_F(MovableClassesTest, FieldBrushesLeadOnInNewerMovementVersions)
{
  // a field brush standing in the room, and a block reached only through its sector
  CEntity *penField = Block(FLOATaabbox3D(FLOAT3D(4, 0, 4), FLOAT3D(7, 5, 7)), TRUE);
  CEntity *penBlock = Block(FLOATaabbox3D(FLOAT3D(5.8f, 0, 4), FLOAT3D(7, 1, 7)));
  penBlock->en_rdSectors.Clear();
  AddRelationPairHeadHead(penField->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].bsc_rsEntities, penBlock->en_rdSectors);
  CMovableEntity *pen = Box(1, FLOAT3D(5, 0.01f, 5));
  SetSecondBox(pen, 2.0f);
  pen->SetCollisionFlags(cliptest::ulBoxFlags);
  ((CMovableModelEntity *)pen)->ForceCollisionBoxIndexChange(0);
  // the wider box 1 of radius 1 reaches the block
  CModelData *pmd = pen->en_pmoModelObject->GetData();
  pmd->md_acbCollisionBox[1].SetBox(FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  const struct { INDEX iVersion; BOOL bFits; } aCases[] = {{2, TRUE}, {4, TRUE}, {5, FALSE}, {10, FALSE}};
  for (const auto &c : aCases) {
    _pNetwork->nl_iGameVersion = c.iVersion;
    CEntity *penObstacle;
    EXPECT_EQ(CanEntityChangeCollisionBox(pen, 1, &penObstacle), c.bFits) << c.iVersion;
    EXPECT_EQ(penObstacle, c.bFits ? nullptr : penBlock) << c.iVersion;
  }
}

TEST_F(MovableClassesTest, TeleportStartsAMoverAfresh)
{
  CMovableEntity *pen = Box(1, FLOAT3D(5, 0.01f, 5));
  pen->en_vCurrentTranslation = FLOAT3D(10, 0, 0);
  pen->en_penReference = m_penRoom;
  pen->en_plLastPlacement = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  streamtest::CaptureConsole();
  ent_bReportSpawnInWall = 1;
  const CPlacement3D plTurned(FLOAT3D(3, 0.01f, 3), ANGLE3D(90, 0, 0));
  pen->Teleport(plTurned, FALSE);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Property<CTString>(pen, "Log"), CTString("J "));
  EXPECT_EQ(pen->en_plLastPlacement.pl_vPosition, FLOAT3D(3, 0.01f, 3));
  EXPECT_EQ(pen->en_penReference, nullptr);
  EXPECT_TRUE(pen->en_lnInMovers.IsLinked());
  // the speed turned with the entity: a quarter turn to the left
  EXPECT_NEAR(pen->en_vCurrentTranslation(1), 0.0f, 1e-4f);
  EXPECT_NEAR(pen->en_vCurrentTranslation(3), -10.0f, 1e-4f);
  EXPECT_EQ(std::string(con_strCapture.str_String).find("teleported"), std::string::npos);

  pen->Teleport(CPlacement3D(FLOAT3D(9.8f, 0.01f, 5), ANGLE3D(0, 0, 0)), FALSE);
  CEntity::HandleSentEvents();
  EXPECT_NE(std::string(con_strCapture.str_String).find("Entity '' was teleported inside a wall at (9.8,0.01,5)!\n"),
            std::string::npos) << con_strCapture.str_String;
  ent_bReportSpawnInWall = 0;
}

// The procedure called from a state that takes what comes back: an animation that started
// returns at once without a timer, a later one after a timer that fires a tick past its start.
TEST_F(MovableClassesTest, WaitUntilScheduledAnimStarts)
{
  CMovableEntity *pen = Box(1, FLOAT3D(5, 0.01f, 5));
  // a caller state no class has: the wait's return reaches no procedure that expects other input
  const SLONG slCaller = 0x7FFF0000;
  const SLONG slWait = STATE_CMovableModelEntity_WaitUntilScheduledAnimStarts;
  pen->en_stslStateStack.PopAll();
  pen->en_stslStateStack.Push() = slCaller;
  pen->en_pmoModelObject->ao_tmStart = _pTimer->CurrentTick();
  pen->Call(slCaller, slWait, FALSE, EVoid());
  EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
  EXPECT_EQ(pen->en_timeTimer, THINKTIME_NEVER);

  pen->en_pmoModelObject->ao_tmStart = _pTimer->CurrentTick() + 1.0f;
  pen->Call(slCaller, slWait, FALSE, EVoid());
  ASSERT_EQ(pen->en_stslStateStack.Count(), 2);
  EXPECT_EQ(pen->en_stslStateStack[1], slWait + 1);
  EXPECT_FLOAT_EQ(pen->en_timeTimer, _pTimer->CurrentTick() + 1.0f + CTimer::TickQuantum);
  pen->HandleEvent(ETimer());
  EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
}

TEST(PlayerEntity, PlayerIndexAndSyncDump)
{
  movertest::GameWorld();
  CPlayerEntity *pen = new CPlayerEntity;
  pen->SetDefaultProperties();
  EXPECT_EQ(pen->GetMyPlayerIndex(), 15);
  CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[3];
  pt.pt_bActive = TRUE;
  pt.pt_penPlayerEntity = pen;
  EXPECT_EQ(pen->GetMyPlayerIndex(), 3);
  pt.pt_bActive = FALSE;
  pt.pt_penPlayerEntity = NULL;

  pen->en_pcCharacter.pc_aubGUID[0] = 0xAB;
  pen->en_pcCharacter.pc_aubAppearance[31] = 0x01;
  CTMemoryStream strm;
  pen->DumpSync_t(strm, 1);
  std::string strDump = streamtest::MemoryStreamData(strm);
  strDump.erase(std::remove(strDump.begin(), strDump.end(), '\r'), strDump.end());
  EXPECT_NE(strDump.find("collision box: 0(0)\n"), std::string::npos) << strDump;
  EXPECT_NE(strDump.find("player: <invalid player>\nGUID: AB" + std::string(30, '0') + "\nappearance: " +
                         std::string(62, '0') + "01\n"), std::string::npos) << strDump;
  EXPECT_EQ(pen->GetPlayerName(), CTString("^o<invalid player>^r"));
  delete pen;
}

}  // namespace
