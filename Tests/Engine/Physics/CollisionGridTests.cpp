#include "../Base/StreamTestSupport.h"
#include "PhysicsTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/World/World.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

typedef std::set<std::pair<INDEX, INDEX>> Cells;

class CollisionGrid : public ::testing::Test {
protected:
  CWorld m_wo;
  CCollisionGrid &Grid(void) { return *m_wo.wo_pcgCollisionGrid; }

  // Every cell in use, by its coordinates as the key gives them back.
  Cells CellsInUse(void)
  {
    Cells cells;
    for (INDEX iBucket = 0; iBucket < CG_BUCKETS; iBucket++) {
      for (INDEX iCell = Grid().cg_aiFirstCells[iBucket]; iCell != -1; iCell = Grid().cg_agcCells[iCell].gc_iNextCell) {
        const ULONG ulKey = Grid().cg_agcCells[iCell].gc_ulKey;
        cells.insert({(INDEX)ulKey >> 16, (int16_t)(ulKey & 0xFFFF)});
      }
    }
    return cells;
  }

  std::vector<CEntity *> Near(const FLOATaabbox3D &box) { return physicstest::Near(m_wo, box); }
};

Cells Range(INDEX iMinX, INDEX iMaxX, INDEX iMinZ, INDEX iMaxZ)
{
  Cells cells;
  for (INDEX iX = iMinX; iX <= iMaxX; iX++) {
    for (INDEX iZ = iMinZ; iZ <= iMaxZ; iZ++) {
      cells.insert({iX, iZ});
    }
  }
  return cells;
}

TEST_F(CollisionGrid, BoxesAreFiledUnderTheCellsTheyCover)
{
  const FLOAT fNaN = std::numeric_limits<float>::quiet_NaN();
  struct {
    const char *strWhat;
    FLOAT3D vMin, vMax;
    Cells cells;
  } aCases[] = {
    {"unit box", FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), Range(0, 1, 0, 1)},
    {"negative half cell", FLOAT3D(-1, 0, -1), FLOAT3D(-0.5f, 0, -0.5f), Range(-1, 0, -1, 0)},
    {"y plays no part", FLOAT3D(2.5f, -1e6f, 0), FLOAT3D(3, 1e6f, 0), Range(1, 2, 0, 0)},
    {"beyond 64000", FLOAT3D(64001, 0, -70000), FLOAT3D(65000, 0, -64001), Range(32000, 32000, -32000, -32000)},
    // the bit pattern 0xCDCDCDCD is a number like any other
    {"-431602080", FLOAT3D(-431602080.0f, 0, 0), FLOAT3D(-64001, 0, 1), Range(-32000, -32000, 0, 1)},
    {"4096 cells on an axis", FLOAT3D(0, 0, 0), FLOAT3D(8190, 0, 0), Range(0, 4095, 0, 0)},
    {"more than 4096 cells", FLOAT3D(0, 0, 0), FLOAT3D(8192, 0, 0), Cells()},
    {"65536 cells in all", FLOAT3D(0, 0, 0), FLOAT3D(510, 0, 510), Range(0, 255, 0, 255)},
    {"more than 65536 cells in all", FLOAT3D(0, 0, 0), FLOAT3D(510, 0, 512), Cells()},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CEntity en;
    const FLOATaabbox3D box(c.vMin, c.vMax);
    m_wo.AddEntityToCollisionGrid(&en, box);
    EXPECT_EQ(CellsInUse(), c.cells);
    // every box is found, under its cells or filed whole
    EXPECT_EQ(Near(FLOATaabbox3D(c.vMax)), std::vector<CEntity *>{&en});
    EXPECT_EQ(Grid().cg_agwWhole.Count(), c.cells.empty() ? 1 : 0);
    m_wo.RemoveEntityFromCollisionGrid(&en, box);
    EXPECT_EQ(CellsInUse(), Cells());
    EXPECT_EQ(Grid().cg_agwWhole.Count(), 0);
  }
  // a box around a broken centre has no cells
  CEntity en;
  m_wo.AddEntityToCollisionGrid(&en, FLOATaabbox3D(FLOAT3D(fNaN, 0, 0), 1.0f));
  EXPECT_EQ(CellsInUse(), Cells());
}

// A box too wide for cells is filed whole: found by every search that shares a cell with it,
// moved, and taken out again, the others keeping their order; only a broken box is reported.
TEST_F(CollisionGrid, BoxesTooWideForCellsAreFiledWholeAndBrokenOnesReported)
{
  streamtest::CaptureConsole();
  CEntity enLong, enBroken, enWide, enSmall;
  const FLOATaabbox3D boxLong(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1e9f));
  const FLOATaabbox3D boxWide(FLOAT3D(-4000, 0, -4000), FLOAT3D(4000, 0, 4000));
  m_wo.AddEntityToCollisionGrid(&enLong, boxLong);
  m_wo.AddEntityToCollisionGrid(&enBroken, FLOATaabbox3D(FLOAT3D(0, 0, std::numeric_limits<float>::infinity()), 1.0f));
  m_wo.AddEntityToCollisionGrid(&enWide, boxWide);
  m_wo.AddEntityToCollisionGrid(&enSmall, FLOATaabbox3D(FLOAT3D(10, 0, 10)));
  con_bCapture = FALSE;
  EXPECT_NE(std::string(con_strCapture).find("invalid box"), std::string::npos) << con_strCapture;
  EXPECT_EQ(std::string(con_strCapture).find("cells"), std::string::npos) << con_strCapture;
  EXPECT_EQ(CellsInUse(), Range(5, 5, 5, 5));
  ASSERT_EQ(Grid().cg_agwWhole.Count(), 2);
  // the cells first, then the boxes filed whole in filing order
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(10, 0, 10))), (std::vector<CEntity *>{&enSmall, &enWide}));
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(0, 0, 100))), (std::vector<CEntity *>{&enLong, &enWide}));
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(5000, 0, 5000))), std::vector<CEntity *>{});
  // moved into cells and back out
  const FLOATaabbox3D boxNarrow(FLOAT3D(4990, 0, 4990), FLOAT3D(4992, 0, 4992));
  m_wo.MoveEntityInCollisionGrid(&enWide, boxWide, boxNarrow);
  EXPECT_EQ(Grid().cg_agwWhole.Count(), 1);
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(4991, 0, 4991))), std::vector<CEntity *>{&enWide});
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(10, 0, 10))), std::vector<CEntity *>{&enSmall});
  m_wo.MoveEntityInCollisionGrid(&enWide, boxNarrow, boxWide + FLOAT3D(1000, 0, 0));
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(4991, 0, 4991))), std::vector<CEntity *>{});
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(4991, 0, 0))), std::vector<CEntity *>{&enWide});
  EXPECT_EQ(CellsInUse(), Range(5, 5, 5, 5));
  m_wo.RemoveEntityFromCollisionGrid(&enLong, boxLong);
  ASSERT_EQ(Grid().cg_agwWhole.Count(), 1);
  EXPECT_EQ(Grid().cg_agwWhole[0].gw_penEntity, &enWide);
  m_wo.RemoveEntityFromCollisionGrid(&enWide, boxWide + FLOAT3D(1000, 0, 0));
  m_wo.RemoveEntityFromCollisionGrid(&enSmall, FLOATaabbox3D(FLOAT3D(10, 0, 10)));
  EXPECT_EQ(Grid().cg_agwWhole.Count(), 0);
  EXPECT_EQ(CellsInUse(), Cells());
}

// A search looks at every cell of its box, however far it reaches along one axis; a box huge on
// both axes looks at none.
TEST_F(CollisionGrid, ALongSearchFindsWhatItsCellsHold)
{
  CEntity en;
  const FLOATaabbox3D box(FLOAT3D(9000, 0, 1));
  m_wo.AddEntityToCollisionGrid(&en, box);
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10000, 0, 2))), std::vector<CEntity *>{&en});
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10000, 0, 10000))), std::vector<CEntity *>{});
  m_wo.RemoveEntityFromCollisionGrid(&en, box);
}

TEST_F(CollisionGrid, MirroredCellsShareABucketAndKeepTheirKeys)
{
  CEntity enRight, enLeft;
  m_wo.AddEntityToCollisionGrid(&enRight, FLOATaabbox3D(FLOAT3D(10.5f, 0, -6.5f)));
  m_wo.AddEntityToCollisionGrid(&enLeft, FLOATaabbox3D(FLOAT3D(-9.5f, 0, -6.5f)));
  const INDEX iRight = Grid().FindCell(6, -3, FALSE);
  const INDEX iLeft = Grid().FindCell(-5, -3, FALSE);
  ASSERT_NE(Grid().FindCell(5, -4, FALSE), -1);
  ASSERT_NE(Grid().FindCell(-5, -4, FALSE), -1);
  ASSERT_NE(iRight, -1);
  ASSERT_NE(iLeft, -1);
  // (5, z) and (-5, z) hash alike: both chains hold cells of both entities
  const INDEX iRight5 = Grid().FindCell(5, -3, FALSE);
  EXPECT_EQ(Grid().cg_agcCells[iRight5].gc_ulKey, 0x0005FFFDu);
  EXPECT_EQ(Grid().cg_agcCells[iLeft].gc_ulKey, 0xFFFBFFFDu);
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(10, 0, -6))), std::vector<CEntity *>{&enRight});
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(-10, 0, -6))), std::vector<CEntity *>{&enLeft});
  // removing the left cells finds their bucket from the negative keys
  m_wo.RemoveEntityFromCollisionGrid(&enLeft, FLOATaabbox3D(FLOAT3D(-9.5f, 0, -6.5f)));
  EXPECT_EQ(CellsInUse(), Range(5, 6, -4, -3));
}

TEST_F(CollisionGrid, NearEntitiesComeOnceInCellOrderAndUnmarked)
{
  CEntity enWide, enSmall, enFar;
  m_wo.AddEntityToCollisionGrid(&enWide, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 1, 4)));
  m_wo.AddEntityToCollisionGrid(&enSmall, FLOATaabbox3D(FLOAT3D(3, 0, 3)));
  m_wo.AddEntityToCollisionGrid(&enFar, FLOATaabbox3D(FLOAT3D(100, 0, 100)));
  INDEX actBefore[26];
  for (INDEX i = 22; i <= 25; i++) {
    actBefore[i] = ppPhysicsProfile.GetCounterCount(i);
  }

  CStaticStackArray<CEntity *> apen;
  apen.Push() = &enFar;   // a stale result goes
  m_wo.FindEntitiesNearBox(FLOATaabbox3D(FLOAT3D(1, 0, 1), FLOAT3D(3, 0, 3)), apen);
  ASSERT_EQ(apen.Count(), 2);
  EXPECT_EQ(apen[0], &enWide);
  EXPECT_EQ(apen[1], &enSmall);
  EXPECT_EQ(enWide.en_ulFlags & ENF_TEMPMARK, 0u);
  EXPECT_EQ(enSmall.en_ulFlags & ENF_TEMPMARK, 0u);

  // cells 0..2 by 0..2: nine tested, all filed under enWide, counted in the physics profile
  EXPECT_EQ(_pfPhysicsProfile, &ppPhysicsProfile);
  EXPECT_STREQ(ppPhysicsProfile.pfm_strTitle.str_String, "Physics");
  EXPECT_STREQ(ppPhysicsProfile.pfm_strAveragingUnit.str_String, "frames");
  EXPECT_EQ(ppPhysicsProfile.pfm_aCounters.Count(), 26);
  EXPECT_EQ(ppPhysicsProfile.pfm_aTimers.Count(), 50);
  EXPECT_EQ(ppPhysicsProfile.GetCounterCount(22) - actBefore[22], 1);
  EXPECT_EQ(ppPhysicsProfile.GetCounterCount(23) - actBefore[23], 9);
  EXPECT_EQ(ppPhysicsProfile.GetCounterCount(24) - actBefore[24], 9);
  EXPECT_EQ(ppPhysicsProfile.GetCounterCount(25) - actBefore[25], 2);
}

TEST_F(CollisionGrid, CellsComeAndGoWithTheirEntries)
{
  CEntity enA, enB;
  const FLOATaabbox3D boxA(FLOAT3D(0.5f, 0, 0.5f));
  m_wo.AddEntityToCollisionGrid(&enA, boxA);
  EXPECT_EQ(Grid().cg_agcCells.Count(), 1024);
  EXPECT_EQ(Grid().cg_ageEntries.Count(), 1024);
  m_wo.AddEntityToCollisionGrid(&enB, boxA);
  const Cells cellsA = CellsInUse();
  const INDEX iCell = Grid().FindCell(0, 0, FALSE);

  // a move inside the same cells touches nothing
  const INDEX iFirstEntry = Grid().cg_agcCells[iCell].gc_iFirstEntry;
  m_wo.MoveEntityInCollisionGrid(&enA, boxA, FLOATaabbox3D(FLOAT3D(0.7f, 5, 0.2f)));
  EXPECT_EQ(CellsInUse(), cellsA);
  EXPECT_EQ(Grid().cg_agcCells[iCell].gc_iFirstEntry, iFirstEntry);
  EXPECT_EQ(Grid().cg_ageEntries.aa_aiFree.Count(), 1024 - 8);

  // a move by one cell leaves the shared column and adds the new one
  m_wo.MoveEntityInCollisionGrid(&enA, boxA, FLOATaabbox3D(FLOAT3D(2.5f, 0, 0.5f)));
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(0, 0, 0))), std::vector<CEntity *>{&enB});
  EXPECT_EQ(Near(FLOATaabbox3D(FLOAT3D(4, 0, 0))), std::vector<CEntity *>{&enA});

  // the last entry of a cell takes the cell with it
  m_wo.RemoveEntityFromCollisionGrid(&enB, boxA);
  EXPECT_EQ(Grid().FindCell(0, 0, FALSE), -1);
  EXPECT_EQ(Grid().cg_agcCells[iCell].gc_ulKey, 0x12345678u);
  EXPECT_EQ(Grid().cg_agcCells[iCell].gc_iNextCell, -2);
  EXPECT_EQ(CellsInUse(), Range(1, 2, 0, 1));
  // removing an entity that is not there is harmless
  m_wo.RemoveEntityFromCollisionGrid(&enB, FLOATaabbox3D(FLOAT3D(2.5f, 0, 0.5f)));
  EXPECT_EQ(CellsInUse(), Range(1, 2, 0, 1));
}

// After any move the entity is filed once in every cell its new box covers and nowhere else:
// a shrinking move keeps the cells at the new box's edges, a growing one adds no second entry.
TEST_F(CollisionGrid, MovesFileTheEntityOnceInExactlyTheNewCells)
{
  const struct {
    const char *strWhat;
    FLOAT3D vOldMin, vOldMax, vNewMin, vNewMax;
    Cells cells;
  } aCases[] = {
    {"shrinks at both ends", FLOAT3D(0, 0, 0), FLOAT3D(8, 0, 8), FLOAT3D(2, 0, 2), FLOAT3D(4, 0, 4), Range(1, 2, 1, 2)},
    {"shrinks at its far end", FLOAT3D(0, 0, 0), FLOAT3D(8, 0, 8), FLOAT3D(0, 0, 0), FLOAT3D(3, 0, 3), Range(0, 2, 0, 2)},
    {"grows at both ends", FLOAT3D(2, 0, 2), FLOAT3D(4, 0, 4), FLOAT3D(0, 0, 0), FLOAT3D(8, 0, 8), Range(0, 4, 0, 4)},
    {"grows at its far end", FLOAT3D(0, 0, 0), FLOAT3D(3, 0, 3), FLOAT3D(0, 0, 0), FLOAT3D(8, 0, 8), Range(0, 4, 0, 4)},
    {"moves by a cell", FLOAT3D(0, 0, 0), FLOAT3D(2, 0, 2), FLOAT3D(2, 0, 0), FLOAT3D(4, 0, 2), Range(1, 2, 0, 1)},
    {"moves back", FLOAT3D(2, 0, 2), FLOAT3D(4, 0, 4), FLOAT3D(0, 0, 2), FLOAT3D(2, 0, 4), Range(0, 1, 1, 2)},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CEntity en;
    const FLOATaabbox3D boxOld(c.vOldMin, c.vOldMax), boxNew(c.vNewMin, c.vNewMax);
    m_wo.AddEntityToCollisionGrid(&en, boxOld);
    m_wo.MoveEntityInCollisionGrid(&en, boxOld, boxNew);
    EXPECT_EQ(CellsInUse(), c.cells);
    for (const auto &xz : CellsInUse()) {
      INDEX ctEntries = 0;
      for (INDEX iEntry = Grid().cg_agcCells[Grid().FindCell(xz.first, xz.second, FALSE)].gc_iFirstEntry;
           iEntry != -1; iEntry = Grid().cg_ageEntries[iEntry].ge_iNextEntry) {
        ctEntries += Grid().cg_ageEntries[iEntry].ge_penEntity == &en;
      }
      EXPECT_EQ(ctEntries, 1) << xz.first << "," << xz.second;
    }
    m_wo.RemoveEntityFromCollisionGrid(&en, boxNew);
    EXPECT_EQ(CellsInUse(), Cells());
  }
}

TEST_F(CollisionGrid, MemoryCountsWhatIsInUse)
{
  EXPECT_EQ(GetCollisionGridMemory(NULL), 0);
  const INDEX ctEmpty = GetCollisionGridMemory(&Grid());
  EXPECT_EQ(ctEmpty, CG_BUCKETS * 4);
  CEntity en;
  m_wo.AddEntityToCollisionGrid(&en, FLOATaabbox3D(FLOAT3D(0.5f, 0, 0.5f)));
  const INDEX ctFreeSlots = Grid().cg_agcCells.aa_aiFree.CStaticArray<INDEX>::Count() +
                            Grid().cg_ageEntries.aa_aiFree.CStaticArray<INDEX>::Count();
  // 12 bytes a cell, 8 an entry and 4 a slot, as the 32-bit records take
  const INDEX ctInUse = ctEmpty + 4 * 12 + 4 * 8 + ctFreeSlots * 4;
  EXPECT_EQ(GetCollisionGridMemory(&Grid()), ctInUse);
  // the list of boxes filed whole is not counted
  CEntity enWide;
  m_wo.AddEntityToCollisionGrid(&enWide, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(10000, 0, 1)));
  ASSERT_EQ(Grid().cg_agwWhole.Count(), 1);
  EXPECT_EQ(GetCollisionGridMemory(&Grid()), ctInUse);
  m_wo.ClearCollisionGrid();
  EXPECT_EQ(CellsInUse(), Cells());
  EXPECT_EQ(Grid().cg_agcCells.aa_ctStep, 1024);
}

}  // namespace
