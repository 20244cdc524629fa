#include <Engine/Physics/CollisionGrid.h>

#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/World/World.h>

#include <cmath>

#define GRID_STEP 1024            // cells and entries added per growth
#define GRID_FREESTEP 256         // free-stack slots added per growth
#define GRID_LIMIT 32000          // farthest cell coordinate on either axis
#define GRID_MAXSPAN 4096         // most cells a box filed under cells may span on one axis
#define GRID_MAXCELLS 65536       // most cells a box filed under cells may cover in all
#define FREED_CELLKEY 0x12345678UL

/*----------------------------------------------------------------- keys and buckets */

// Keys and buckets are built on unsigned numbers: shifting a negative coordinate is not
// defined for signed ones, and the key keeps z's low 16 bits.
static inline ULONG CellKey(INDEX iX, INDEX iZ)
{
  return ((ULONG)iX << 16) | ((ULONG)iZ & 0xFFFFUL);
}

static inline INDEX CellBucket(INDEX iX, INDEX iZ)
{
  const ULONG ulX = (ULONG)std::abs(iX);
  const ULONG ulZ = (ULONG)std::abs(iZ);
  return (INDEX)((ulX ^ ((ulZ >> 6) | (ulZ << 6))) & (CG_BUCKETS - 1));
}

// The cells a box covers, both ends included.
struct CGridRange {
  INDEX gr_iMinX, gr_iMaxX, gr_iMinZ, gr_iMaxZ;

  BOOL Contains(INDEX iX, INDEX iZ) const
  {
    return iX >= gr_iMinX && iX <= gr_iMaxX && iZ >= gr_iMinZ && iZ <= gr_iMaxZ;
  }
};

// Calls f(x, z) for every cell of a range, x outer and z inner.
template<class F>
static inline void ForEachCell(const CGridRange &gr, F f)
{
  for (INDEX iX = gr.gr_iMinX; iX <= gr.gr_iMaxX; iX++) {
    for (INDEX iZ = gr.gr_iMinZ; iZ <= gr.gr_iMaxZ; iZ++) {
      f(iX, iZ);
    }
  }
}

static inline INDEX GridCoordinate(DOUBLE dCell)
{
  return (INDEX)std::max(std::min(dCell, (DOUBLE)GRID_LIMIT), (DOUBLE)-GRID_LIMIT);
}

static const CGridRange _grNone = {0, -1, 0, -1};

// Whether a range (empty for a search that looks at no cells) shares a cell with a whole entry.
static inline BOOL RangesMeet(const CGridRange &gr, const CGridWholeEntry &gw)
{
  return gr.gr_iMinX <= gr.gr_iMaxX && gr.gr_iMinZ <= gr.gr_iMaxZ && gr.gr_iMinX <= gw.gw_iMaxX && gw.gw_iMinX <= gr.gr_iMaxX && gr.gr_iMinZ <= gw.gw_iMaxZ && gw.gw_iMinZ <= gr.gr_iMaxZ;
}

// The cells a box covers; FALSE for a box with a corner that is no finite number, which covers
// none. Any finite end is clamped to the edge cells.
static BOOL CoveredCells(const FLOATaabbox3D &box, CGridRange &gr)
{
  const FLOAT3D &vMin = box.Min();
  const FLOAT3D &vMax = box.Max();
  if (!std::isfinite(vMin(1)) || !std::isfinite(vMin(3)) || !std::isfinite(vMax(1)) || !std::isfinite(vMax(3))) {
    return FALSE;
  }
  gr.gr_iMinX = GridCoordinate(std::floor((DOUBLE)vMin(1) * 0.5));
  gr.gr_iMaxX = GridCoordinate(std::ceil((DOUBLE)vMax(1) * 0.5));
  gr.gr_iMinZ = GridCoordinate(std::floor((DOUBLE)vMin(3) * 0.5));
  gr.gr_iMaxZ = GridCoordinate(std::ceil((DOUBLE)vMax(3) * 0.5));
  return TRUE;
}

// How a box is filed: a box with a broken corner covers no cells and is not filed (the grid
// stays sound); one so wide that filing it cell by cell would mean millions of cells is filed
// whole. Filing walks a bucket's chain for every cell, so the cost grows with the square of the
// cells: a box of 4000 by 4000 cells would hold the game for hours. Only the filing side reports
// a broken box; removing it again finds nothing to remove.
enum GridFiling { GF_NONE, GF_CELLS, GF_WHOLE };
static GridFiling Filing(const FLOATaabbox3D &box, CGridRange &gr, CEntity *penWarn)
{
  if (!CoveredCells(box, gr)) {
    if (penWarn != NULL) {
      CPrintF("Collision grid: entity %u has an invalid box; not filed\n", penWarn->en_ulID);
    }
    gr = _grNone;
    return GF_NONE;
  }
  if (gr.gr_iMaxX - gr.gr_iMinX >= GRID_MAXSPAN || gr.gr_iMaxZ - gr.gr_iMinZ >= GRID_MAXSPAN ||
      (gr.gr_iMaxX - gr.gr_iMinX + 1) * (gr.gr_iMaxZ - gr.gr_iMinZ + 1) > GRID_MAXCELLS) {
    return GF_WHOLE;
  }
  return GF_CELLS;
}

// A search looks at every cell of its box, however long; only a box huge on both axes, whose
// cells alone would hold the game for a long while, looks at none.
static CGridRange SearchRange(const FLOATaabbox3D &box)
{
  CGridRange gr;
  if (!CoveredCells(box, gr) ||
      SQUAD(gr.gr_iMaxX - gr.gr_iMinX + 1) * (gr.gr_iMaxZ - gr.gr_iMinZ + 1) > SQUAD(GRID_MAXSPAN) * GRID_MAXSPAN) {
    return _grNone;
  }
  return gr;
}

/*----------------------------------------------------------------- the grid */

CCollisionGrid::CCollisionGrid(void)
{
  Clear();
}

CCollisionGrid::~CCollisionGrid(void)
{
  Clear();
  cg_aiFirstCells.Clear();
  cg_agwWhole.Clear();
}

void CCollisionGrid::Clear(void)
{
  cg_agcCells.Clear();
  cg_ageEntries.Clear();
  cg_agwWhole.PopAll();
  cg_agcCells.aa_ctStep = GRID_STEP;
  cg_ageEntries.aa_ctStep = GRID_STEP;
  cg_agcCells.aa_aiFree.SetAllocationStep(GRID_FREESTEP);
  cg_ageEntries.aa_aiFree.SetAllocationStep(GRID_FREESTEP);
  cg_aiFirstCells.Clear();
  cg_aiFirstCells.New(CG_BUCKETS);
  for (INDEX iBucket = 0; iBucket < CG_BUCKETS; iBucket++) {
    cg_aiFirstCells[iBucket] = -1;
  }
}

INDEX CCollisionGrid::FindCell(INDEX iX, INDEX iZ, BOOL bCreate)
{
  const ULONG ulKey = CellKey(iX, iZ);
  const INDEX iBucket = CellBucket(iX, iZ);
  for (INDEX iCell = cg_aiFirstCells[iBucket]; iCell != -1; iCell = cg_agcCells[iCell].gc_iNextCell) {
    if (cg_agcCells[iCell].gc_ulKey == ulKey) {
      return iCell;
    }
  }
  return bCreate ? CreateCell(iBucket, ulKey) : -1;
}

INDEX CCollisionGrid::CreateCell(INDEX iBucket, ULONG ulKey)
{
  const INDEX iCell = cg_agcCells.AllocateIndex();
  CGridCell &gc = cg_agcCells[iCell];
  gc.gc_ulKey = ulKey;
  gc.gc_iFirstEntry = -1;
  gc.gc_iNextCell = cg_aiFirstCells[iBucket];
  cg_aiFirstCells[iBucket] = iCell;
  return iCell;
}

void CCollisionGrid::RemoveCell(INDEX iCell)
{
  CGridCell &gc = cg_agcCells[iCell];
  // x comes back with its sign through an arithmetic shift, z through its 16 bits
  const INDEX iX = (INDEX)gc.gc_ulKey >> 16;
  const INDEX iZ = (int16_t)(gc.gc_ulKey & 0xFFFFUL);
  INDEX *piLink = &cg_aiFirstCells[CellBucket(iX, iZ)];
  while (*piLink != iCell) {
    ASSERT(*piLink != -1);
    piLink = &cg_agcCells[*piLink].gc_iNextCell;
  }
  *piLink = gc.gc_iNextCell;
  gc.gc_ulKey = FREED_CELLKEY;
  gc.gc_iNextCell = -2;
  gc.gc_iFirstEntry = -1;
  cg_agcCells.FreeIndex(iCell);
}

void CCollisionGrid::AddEntry(INDEX iCell, CEntity *pen)
{
  const INDEX iEntry = cg_ageEntries.AllocateIndex();
  CGridEntry &ge = cg_ageEntries[iEntry];
  CGridCell &gc = cg_agcCells[iCell];
  ge.ge_penEntity = pen;
  ge.ge_iNextEntry = gc.gc_iFirstEntry;
  gc.gc_iFirstEntry = iEntry;
}

void CCollisionGrid::RemoveEntry(INDEX iCell, CEntity *pen)
{
  INDEX *piLink = &cg_agcCells[iCell].gc_iFirstEntry;
  while (*piLink != -1 && cg_ageEntries[*piLink].ge_penEntity != pen) {
    piLink = &cg_ageEntries[*piLink].ge_iNextEntry;
  }
  if (*piLink == -1) {
    return;
  }
  const INDEX iEntry = *piLink;
  CGridEntry &ge = cg_ageEntries[iEntry];
  *piLink = ge.ge_iNextEntry;
  ge.ge_penEntity = NULL;
  ge.ge_iNextEntry = -2;
  cg_ageEntries.FreeIndex(iEntry);
  if (cg_agcCells[iCell].gc_iFirstEntry == -1) {
    RemoveCell(iCell);
  }
}

void CCollisionGrid::AddWhole(CEntity *pen, INDEX iMinX, INDEX iMaxX, INDEX iMinZ, INDEX iMaxZ)
{
  CGridWholeEntry &gw = cg_agwWhole.Push();
  gw.gw_penEntity = pen;
  gw.gw_iMinX = iMinX;
  gw.gw_iMaxX = iMaxX;
  gw.gw_iMinZ = iMinZ;
  gw.gw_iMaxZ = iMaxZ;
}

void CCollisionGrid::RemoveWhole(CEntity *pen)
{
  const INDEX ct = cg_agwWhole.Count();
  for (INDEX i = 0; i < ct; i++) {
    if (cg_agwWhole[i].gw_penEntity == pen) {
      for (INDEX j = i + 1; j < ct; j++) {
        cg_agwWhole[j - 1] = cg_agwWhole[j];
      }
      cg_agwWhole.Pop();
      return;
    }
  }
}

INDEX GetCollisionGridMemory(CCollisionGrid *pcg)
{
  if (pcg == NULL) {
    return 0;
  }
  const INDEX ctCells = pcg->cg_agcCells.Count() - pcg->cg_agcCells.aa_aiFree.Count();
  const INDEX ctEntries = pcg->cg_ageEntries.Count() - pcg->cg_ageEntries.aa_aiFree.Count();
  const INDEX ctSlots = pcg->cg_aiFirstCells.Count() + pcg->cg_agcCells.aa_aiFree.CStaticArray<INDEX>::Count() +
                        pcg->cg_ageEntries.aa_aiFree.CStaticArray<INDEX>::Count();
  // counted as the 32-bit layout of the records, whatever a pointer takes here
  return ctCells * 12 + ctEntries * 8 + ctSlots * 4;
}

/*----------------------------------------------------------------- the world's side */

void CWorld::InitCollisionGrid(void)
{
  wo_pcgCollisionGrid = new CCollisionGrid;
}

void CWorld::DestroyCollisionGrid(void)
{
  delete wo_pcgCollisionGrid;
  wo_pcgCollisionGrid = NULL;
}

void CWorld::ClearCollisionGrid(void)
{
  wo_pcgCollisionGrid->Clear();
}

// Removes the entity from the cell at (x, z), when the cell exists.
static void RemoveFromCell(CCollisionGrid &cg, INDEX iX, INDEX iZ, CEntity *pen)
{
  const INDEX iCell = cg.FindCell(iX, iZ, FALSE);
  if (iCell != -1) {
    cg.RemoveEntry(iCell, pen);
  }
}

// Files the entity under the cells of a range, or whole.
static void File(CCollisionGrid &cg, CEntity *pen, GridFiling gf, const CGridRange &gr)
{
  if (gf == GF_CELLS) {
    ForEachCell(gr, [&](INDEX iX, INDEX iZ) { cg.AddEntry(cg.FindCell(iX, iZ, TRUE), pen); });
  } else if (gf == GF_WHOLE) {
    cg.AddWhole(pen, gr.gr_iMinX, gr.gr_iMaxX, gr.gr_iMinZ, gr.gr_iMaxZ);
  }
}

static void Unfile(CCollisionGrid &cg, CEntity *pen, GridFiling gf, const CGridRange &gr)
{
  if (gf == GF_CELLS) {
    ForEachCell(gr, [&](INDEX iX, INDEX iZ) { RemoveFromCell(cg, iX, iZ, pen); });
  } else if (gf == GF_WHOLE) {
    cg.RemoveWhole(pen);
  }
}

void CWorld::AddEntityToCollisionGrid(CEntity *pen, const FLOATaabbox3D &box)
{
  CGridRange gr;
  const GridFiling gf = Filing(box, gr, pen);
  File(*wo_pcgCollisionGrid, pen, gf, gr);
}

void CWorld::RemoveEntityFromCollisionGrid(CEntity *pen, const FLOATaabbox3D &box)
{
  CGridRange gr;
  const GridFiling gf = Filing(box, gr, NULL);
  Unfile(*wo_pcgCollisionGrid, pen, gf, gr);
}

void CWorld::MoveEntityInCollisionGrid(CEntity *pen, const FLOATaabbox3D &boxOld, const FLOATaabbox3D &boxNew)
{
  CCollisionGrid &cg = *wo_pcgCollisionGrid;
  CGridRange grOld, grNew;
  const GridFiling gfOld = Filing(boxOld, grOld, NULL);
  const GridFiling gfNew = Filing(boxNew, grNew, pen);
  // a box filed whole on either side is taken out and filed again
  if (gfOld == GF_WHOLE || gfNew == GF_WHOLE) {
    Unfile(cg, pen, gfOld, grOld);
    File(cg, pen, gfNew, grNew);
    return;
  }
  ForEachCell(grOld, [&](INDEX iX, INDEX iZ) {
    if (!grNew.Contains(iX, iZ)) {
      RemoveFromCell(cg, iX, iZ, pen);
    }
  });
  ForEachCell(grNew, [&](INDEX iX, INDEX iZ) {
    if (!grOld.Contains(iX, iZ)) {
      cg.AddEntry(cg.FindCell(iX, iZ, TRUE), pen);
    }
  });
}

void CWorld::FindEntitiesNearBox(const FLOATaabbox3D &box, CStaticStackArray<CEntity *> &apenNearEntities)
{
  ppPhysicsProfile.IncrementCounter(22);   // searches
  apenNearEntities.PopAll();
  CCollisionGrid &cg = *wo_pcgCollisionGrid;
  const CGridRange grSearch = SearchRange(box);
  ForEachCell(grSearch, [&](INDEX iX, INDEX iZ) {
    ppPhysicsProfile.IncrementCounter(23);   // cells looked at
    const INDEX iCell = cg.FindCell(iX, iZ, FALSE);
    if (iCell == -1) {
      return;
    }
    ppPhysicsProfile.IncrementCounter(24);   // cells that exist
    for (INDEX iEntry = cg.cg_agcCells[iCell].gc_iFirstEntry; iEntry != -1; iEntry = cg.cg_ageEntries[iEntry].ge_iNextEntry) {
      CEntity *pen = cg.cg_ageEntries[iEntry].ge_penEntity;
      if (!(pen->en_ulFlags & ENF_TEMPMARK)) {
        pen->en_ulFlags |= ENF_TEMPMARK;
        apenNearEntities.Push() = pen;
      }
    }
  });
  // then the boxes filed whole, met after every cell
  for (INDEX iWhole = 0; iWhole < cg.cg_agwWhole.Count(); iWhole++) {
    CEntity *pen = cg.cg_agwWhole[iWhole].gw_penEntity;
    if (RangesMeet(grSearch, cg.cg_agwWhole[iWhole]) && !(pen->en_ulFlags & ENF_TEMPMARK)) {
      pen->en_ulFlags |= ENF_TEMPMARK;
      apenNearEntities.Push() = pen;
    }
  }
  ppPhysicsProfile.IncrementCounter(25, apenNearEntities.Count());   // entities found
  for (INDEX iEntity = 0; iEntity < apenNearEntities.Count(); iEntity++) {
    apenNearEntities[iEntity]->en_ulFlags &= ~ENF_TEMPMARK;
  }
}
