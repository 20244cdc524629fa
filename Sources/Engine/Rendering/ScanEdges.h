#pragma once
// The scan's records: screen edges in 16.16 fixed point, the per-line add lists that bring
// them into the active list, and the spans written into shadow masks.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>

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
};

class CAddEdge {
public:
  SLONG ade_xI;                            // column at its first line: the sort key
  CListNode ade_lnInAdd;                   // in that line's add list
  CScreenEdge *ade_psedEdge;
};

class CActiveEdge {
public:
  SLONG ace_xI;
  SLONG ace_xIStep;
  CScreenEdge *ace_psedEdge;
};

class CSpan {
public:
  CScreenEdge *sp_psedLeft, *sp_psedRight; // the edges that bound it
  CScreenPolygon *sp_pspoPolygon;
};
