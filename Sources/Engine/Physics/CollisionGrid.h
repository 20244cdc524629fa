#pragma once
// The world's spatial hash of entity boxes: which entities may be near a box, without walking
// every entity. Cells are 2 units wide on x and z and unbounded on y; each entity with collision
// information, brushes excepted, is filed under every cell its current box covers. Cells and
// entries live in allocation arrays and are addressed by index. A box too wide for cells (more
// than 4096 on an axis or 65536 in all: filing it cell by cell would hold the game for hours) is
// filed whole, with the cells it covers, and every search looks at it.

#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/AllocationArray.h>
#include <Engine/Templates/StaticStackArray.h>

class CEntity;

#define CG_BUCKETS 4096   // hash buckets; the hash keeps 12 bits

class ENGINE_API CGridCell {
public:
  ULONG gc_ulKey;         // (x << 16) | (z & 0xFFFF)
  INDEX gc_iNextCell;     // next cell of the bucket, -1 at the end
  INDEX gc_iFirstEntry;   // first entry of the cell, -1 when none
};

class ENGINE_API CGridEntry {
public:
  CEntity *ge_penEntity;  // no reference held
  INDEX ge_iNextEntry;    // next entry of the cell, -1 at the end
};

class ENGINE_API CGridWholeEntry {
public:
  CEntity *gw_penEntity;  // no reference held
  INDEX gw_iMinX, gw_iMaxX, gw_iMinZ, gw_iMaxZ; // the cells its box covers, ends included
};

class ENGINE_API CCollisionGrid {
public:
  CStaticArray<INDEX> cg_aiFirstCells;    // first cell of each bucket, -1 when empty
  CAllocationArray<CGridCell> cg_agcCells;
  CAllocationArray<CGridEntry> cg_ageEntries;
  CStaticStackArray<CGridWholeEntry> cg_agwWhole; // boxes too wide for cells, in filing order

  CCollisionGrid(void);                   // cleared
  ~CCollisionGrid(void);                  // cleared, then everything freed

  void Clear(void);                       // no cells or entries; empty buckets; steps of 1024
  INDEX FindCell(INDEX iX, INDEX iZ, BOOL bCreate); // the cell at (x, z), made when asked; else -1
  INDEX CreateCell(INDEX iBucket, ULONG ulKey); // a new empty cell at the head of the bucket
  void RemoveCell(INDEX iCell);           // out of its bucket and freed
  void AddEntry(INDEX iCell, CEntity *pen); // at the head of the cell's entries, unchecked
  void RemoveEntry(INDEX iCell, CEntity *pen); // the first entry of the entity; an empty cell goes too
  void AddWhole(CEntity *pen, INDEX iMinX, INDEX iMaxX, INDEX iMinZ, INDEX iMaxZ); // a box filed whole
  void RemoveWhole(CEntity *pen);         // the entity's first whole entry, the others keeping their order
};

ENGINE_API INDEX GetCollisionGridMemory(CCollisionGrid *pcg); // bytes in use; 0 without a grid
