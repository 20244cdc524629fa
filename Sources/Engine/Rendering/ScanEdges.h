#pragma once
// The scan's records: screen edges in 16.16 fixed point, the per-line add lists that bring
// them into the active list, and the spans written into shadow masks. The arrays of screen,
// add and active edges are aligned to 32 bytes.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Memory.h>
#include <Engine/Templates/StaticStackArray.h>

#include <utility>

class CScreenPolygon;

class CScreenEdge {
public:
  SLONG sed_xI;                            // 16.16 column on the current line
  SLONG sed_xIStep;                        // its change per line
  CScreenPolygon *sed_pspo;                // owner; the background polygon for the sentinels
  BOOL sed_bInAddList;                     // entered in an add list
  CScreenEdge *sed_psedNextRemove;         // next in the same remove list
  ULONG sed_ulDirection;                   // 1 down (polygon to its right), 0 up, 2 outside
  INDEX sed_iTop;                          // first line it covers
  INDEX sed_iBottom;                       // the line after its last

  static void *operator new[](size_t size) { return AllocMemoryAligned(INDEX(size), 32); }
  static void operator delete[](void *p) { FreeMemoryAligned(p); }
};

class CAddEdge {
public:
  SLONG ade_xI;                            // column at its first line: the sort key
  CListNode ade_lnInAdd;                   // in that line's add list
  CScreenEdge *ade_psedEdge;

  static void *operator new[](size_t size) { return AllocMemoryAligned(INDEX(size), 32); }
  static void operator delete[](void *p) { FreeMemoryAligned(p); }
};

// The active edges of a line, sorted by column; their arrays are aligned to 32 bytes.
class CActiveEdge {
public:
  SLONG ace_xI;
  SLONG ace_xIStep;
  CScreenEdge *ace_psedEdge;

  static void *operator new[](size_t size) { return AllocMemoryAligned(INDEX(size), 32); }
  static void operator delete[](void *p) { FreeMemoryAligned(p); }
};

class CSpan {
public:
  CScreenEdge *sp_psedLeft, *sp_psedRight; // the edges that bound it
  CScreenPolygon *sp_pspoPolygon;
};

// Two stacks trade their storage, so neither is copied.
template<class Type>
inline void SwapStackArrays(CStaticStackArray<Type> &sa0, CStaticStackArray<Type> &sa1)
{
  std::swap(sa0.sa_ctElements, sa1.sa_ctElements);
  std::swap(sa0.sa_pElements, sa1.sa_pElements);
  std::swap(sa0.ssa_ctUsed, sa1.ssa_ctUsed);
  std::swap(sa0.ssa_ctStep, sa1.ssa_ctStep);
}

// The most edges added to one line, and active on one line, so far (statistics only).
ENGINE_API extern INDEX _ctMaxAddEdges;
ENGINE_API extern INDEX _ctMaxActiveEdges;

// The pixel column at which something at the 16.16 column x begins: the ceiling, taken on
// the unsigned sum, so that the left sentinel just outside the box still gives column 0.
inline INDEX PixelColumn(SLONG x)
{
  return INDEX(ULONG(ULONG(x) + ULONG(0xFFFF)) >> 16);
}
