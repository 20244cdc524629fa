// Touch fields: which movable model lies inside a field brush's sector.

#include "../Physics/MoverTestSupport.h"

#include <Engine/Base/Console.h>

namespace {

using enttest::Create;
using movertest::MoverTest;

BOOL AcceptAll(CEntity *pen) { return TRUE; }
BOOL RejectAll(CEntity *pen) { return FALSE; }

// Two rooms side by side, 0..10 and 10..20 along x, and a field over x = 5..15, z = 1..3,
// linked to both.
class FieldTouch : public MoverTest {
protected:
  CEntity *m_penField = NULL;
  void SetUp() override
  {
    MoverTest::SetUp();
    Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10, 4, 4)), 0, 0},
           {FLOATaabbox3D(FLOAT3D(10, 0, 0), FLOAT3D(20, 4, 4)), 0, 0}});
    m_penField = Field({FLOATaabbox3D(FLOAT3D(5, 0, 1), FLOAT3D(15, 4, 3))});
  }
  void TearDown() override
  {
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity &en = m_wo.wo_cenEntities[i];
      if (en.en_RenderType == CEntity::RT_SKAMODEL) {
        en.en_RenderType = CEntity::RT_MODEL;
      }
    }
    MoverTest::TearDown();
  }
  CEntity *Field(const std::vector<FLOATaabbox3D> &aboxSectors)
  {
    CEntity *pen = Create(m_wo, "Field");
    pen->Initialize(EVoid());
    for (const FLOATaabbox3D &box : aboxSectors) {
      roomtest::AddBox(pen->en_pbrBrush, box.Min(), box.Max());
    }
    pen->en_pbrBrush->CalculateBoundingBoxes();
    pen->UpdateSpatialRange();
    pen->FindSectorsAroundEntity();
    return pen;
  }
  // The test on the field, with no mark left behind.
  CEntity *Touching(BOOL (*pFilter)(CEntity *) = AcceptAll, CEntity *penHint = NULL)
  {
    CEntity *pen = m_penField->TouchingEntity(pFilter, penHint);
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      EXPECT_EQ(m_wo.wo_cenEntities[i].en_ulFlags & ENF_TEMPMARK, 0UL);
    }
    return pen;
  }
};

TEST_F(FieldTouch, OnlyFieldsOfOneSectorAreTested)
{
  CEntity *penMover = Mover(1, FLOAT3D(8, 0, 2));
  const struct {
    CEntity *pen;
    const char *strPrinted;
  } aCases[] = {
    {penMover, ""},
    {Field({}), "Field doesn't have exactly one sector - ignoring!\n"},
    {Field({FLOATaabbox3D(FLOAT3D(5, 0, 1), FLOAT3D(6, 1, 2)), FLOATaabbox3D(FLOAT3D(7, 0, 1), FLOAT3D(8, 1, 2))}),
     "Field doesn't have exactly one sector - ignoring!\n"},
  };
  for (const auto &c : aCases) {
    streamtest::CaptureConsole();
    EXPECT_EQ(c.pen->TouchingEntity(AcceptAll, penMover), nullptr);
    EXPECT_EQ(std::string(con_strCapture), c.strPrinted);
  }
  EXPECT_EQ(Touching(), penMover);
  // a stored mip distance below 0 leaves no mip for distance 0: no sector either
  CEntity *penNoMip = Field({FLOATaabbox3D(FLOAT3D(5, 0, 1), FLOAT3D(6, 1, 2))});
  penNoMip->en_pbrBrush->GetFirstMip()->bm_fMaxDistance = -1.0f;
  ASSERT_EQ(penNoMip->en_pbrBrush->GetBrushMipByDistance(0.0f), nullptr);
  streamtest::CaptureConsole();
  EXPECT_EQ(penNoMip->TouchingEntity(AcceptAll, penMover), nullptr);
  EXPECT_EQ(std::string(con_strCapture), "Field doesn't have exactly one sector - ignoring!\n");
}

TEST_F(FieldTouch, SpheresDecideAndHintsWin)
{
  // turned by 45 degrees, the box's edge reaches into the field at x = 5, its spheres do not
  CEntity *penCorner = Mover(1, FLOAT3D(4.4f, 0, 2));
  penCorner->SetPlacement(CPlacement3D(FLOAT3D(4.4f, 0, 2), ANGLE3D(45, 0, 0)));
  CBrushSector &bscField = m_penField->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
  const DOUBLEobbox3D boxCorner{DOUBLEaabbox3D(penCorner->en_boxSpatialClassification), DOUBLE3D(4.4, 0, 2),
                                DOUBLEmatrix3D(penCorner->en_mRotation)};
  ASSERT_GE(bscField.bsc_pbspBSPTree->TestBox(boxCorner), 0.0f);
  EXPECT_EQ(Touching(), nullptr);
  EXPECT_EQ(Touching(AcceptAll, penCorner), nullptr);
  // a sphere touching the field's face is inside
  CEntity *penTouching = Mover(2, FLOAT3D(4.5f, 0, 2));
  EXPECT_EQ(Touching(), penTouching);
  EXPECT_EQ(Touching(RejectAll), nullptr);
  EXPECT_EQ(Touching(RejectAll, penTouching), penTouching);
}

TEST_F(FieldTouch, MovableModelsOfTheLastSector)
{
  // not movable, or skeletal: never found
  CEntity *penLive = Create(m_wo, "Live");
  penLive->SetPlacement(CPlacement3D(FLOAT3D(7, 0, 2), ANGLE3D(0, 0, 0)));
  penLive->Initialize(EVoid());
  physicstest::SetModelBox(penLive, streamtest::Fnm("Models/Body.mdl"),
                           FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
  penLive->FindSectorsAroundEntity();
  CEntity *penSkeletal = Mover(1, FLOAT3D(8, 0, 2));
  penSkeletal->en_RenderType = CEntity::RT_SKAMODEL;
  EXPECT_EQ(Touching(), nullptr);

  // one mover inside in each room, two in room A: the first of the last linked sector's list
  CEntity *penA1 = Mover(2, FLOAT3D(6, 0, 2));
  Mover(3, FLOAT3D(7, 0, 2));
  CEntity *penB = Mover(4, FLOAT3D(14, 0, 2));
  ASSERT_EQ(m_penField->en_rdSectors.Count(), 2);
  CBrushSector *pbscLast = NULL;
  FOREACHINLIST(CRelationLnk, rl_lnDst, m_penField->en_rdSectors, itlnk) {
    pbscLast = &SectorOfLink(*itlnk);
  }
  EXPECT_EQ(Touching(), pbscLast->bsc_boxBoundingBox.Min()(1) == 0.0f ? penA1 : penB);
}

}  // namespace
