#pragma once
// The CSG engine: every polygon of object A is cut by the BSP tree of every sector of B (and
// B's by A's); each piece is inside a sector of the other object, outside all of them, or on
// its boundary facing in or out, and the operation's table says what the piece becomes. The
// result is a soup of pieces for the optimisation to clean.
//
// Orientation comes from the sector trees: a polygon's normal points into its sector, so a
// sector facing in is a room, and one facing out (a solid block) holds everything but the
// block.

#include <Engine/Math/Object3D.h>

// What happens to one set of cut edges. The own sector is the result sector of the polygon's
// object; the other sector the result sector of the cutting sector.
enum CSGAction : INDEX {
  CSGA_OWNWALL1 = 0,                                     // wall piece 1 in the own sector
  CSGA_OWNWALL2 = 1,                                     // wall piece 2, a polygon apart from piece 1
  CSGA_OWNPORTAL1 = 2,                                   // portal piece 1 in the own sector
  CSGA_OWNPORTAL2 = 3,                                   // portal piece 2
  CSGA_PORTALPAIR = 4,                                   // a portal here and, reversed, in the other sector
  CSGA_OTHERWALL = 5,                                    // a wall piece in the other sector
  CSGA_OTHERPORTAL = 6,                                  // a portal piece in the other sector
  CSGA_DROP = 7,                                         // discarded
  CSGA_PASSON = 8,                                       // cut again by the next sector, as if outside this one
};

// Slot 4 × (1 for a portal) + class: 0 inside the other sector, 1 outside every sector of the
// other object, 2 on its boundary facing into it, 3 on its boundary facing out of it.
struct CSGOperationTable {
  CSGAction ot_acsga[8];
};

ENGINE_API extern const CSGOperationTable csgotAddRoomsA, csgotAddRoomsB;
ENGINE_API extern const CSGOperationTable csgotAddMaterialA, csgotAddMaterialB;
ENGINE_API extern const CSGOperationTable csgotAddMaterialReverseA, csgotAddMaterialReverseB;
ENGINE_API extern const CSGOperationTable csgotSplitSectorsA, csgotSplitSectorsB;
ENGINE_API extern const CSGOperationTable csgotJoinSectorsA, csgotJoinSectorsB;
ENGINE_API extern const CSGOperationTable csgotSplitPolygonsA, csgotSplitPolygonsB;

// The state of one operation; piece caches hold the polygon each action adds to.
class ENGINE_API CObjectCSG {
public:
  CObjectSector *oc_poscOwn;                             // result sector of the sector being cut
  CObjectSector *oc_poscOther;                           // result sector of the cutting sector
  CObjectPolygon *oc_popoCurrent;                        // the polygon being cut
  CObjectPolygon *oc_popoOwnWall1;                       // pieces of actions 0-3, per polygon
  CObjectPolygon *oc_popoOwnWall2;
  CObjectPolygon *oc_popoOwnPortal1;
  CObjectPolygon *oc_popoOwnPortal2;
  CObjectPolygon *oc_popoPairOwn;                        // own half of action 4, per other sector
  CObjectPolygon *oc_popoOtherWall;                      // piece of action 5, per other sector
  CObjectPolygon *oc_popoPairOther;                      // reversed half of action 4, per other sector
  CObjectPolygon *oc_popoOtherPortal;                    // piece of action 6, per other sector
  BOOL oc_bSplitPolygons;                                // keep-whole polygons pass uncut
  BOOL oc_bSkipSecondPass;                               // B's polygons are not processed
  CDynamicArray<BSPEdge<DOUBLE, 3>> oc_abedPassOn;       // edges the current other sector passed on

  CObjectCSG(BOOL bSplitPolygons = FALSE, BOOL bSkipSecondPass = FALSE);

  void DoCSGOperation(CObject3D &obResult, CObject3D &obA, CObject3D &obB, const CSGOperationTable &otA,
                      const CSGOperationTable &otB); // both passes into the emptied result
  void DoCSGSplitting(CObject3D &obResult, CObject3D &obOwn, INDEX iOwnStart, const CSGOperationTable &ot,
                      CObject3D &obOther, INDEX iOtherStart); // the own polygons cut by the other sectors
  void AddEdgeArrayAccordingToAction(CDynamicArray<BSPEdge<DOUBLE, 3>> &abed, CSGAction csga); // one action
  void PolygonEdgesToBSPEdges(CDynamicArray<CObjectPolygonEdge> &aope,
                              CDynamicArray<BSPEdge<DOUBLE, 3>> &abed); // start to end, tagged with the edge
};
