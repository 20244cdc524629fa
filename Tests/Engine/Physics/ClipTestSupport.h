#pragma once
// Shared set-up of the collision tests: rooms the movers collide with, blocks standing in
// them, movable boxes in collision groups, and one clip move's results.

#include "MoverTestSupport.h"

#include <Engine/Physics/ClipMove.h>

namespace cliptest {

// Collision flags: rooms and blocks are group 0 and collide with group 1; boxes are group 1
// and collide with groups 0 and 1.
const ULONG ulRoomFlags = 0x801UL;
const ULONG ulBoxFlags = 0xC02UL;

// What one clip move found.
struct ClipResult {
  FLOAT cm_fMovementFraction;
  CEntity *cm_penHit;
  CBrushPolygon *cm_pbpoHit;
  FLOATplane3D cm_plContact;
};

class ClipTest : public movertest::MoverTest {
protected:
  // A zoning room of box sectors; with bJoin neighbouring boxes are joined by portals.
  CEntity *Room(const std::vector<FLOATaabbox3D> &aboxRooms, BOOL bJoin = FALSE)
  {
    std::vector<Sector> asSectors;
    for (const FLOATaabbox3D &box : aboxRooms) {
      asSectors.push_back({box, 0, 0});
    }
    CEntity *pen = Rooms(asSectors);
    pen->SetCollisionFlags(ulRoomFlags);
    CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
    for (INDEX i = 0; bJoin && i + 1 < pbm->bm_abscSectors.Count(); i++) {
      roomtest::JoinBoxes(pbm->bm_abscSectors[i], pbm->bm_abscSectors[i + 1]);
    }
    m_wo.wo_baBrushes->LinkPortalsAndSectors();
    return pen;
  }

  // A non-zoning brush or field brush holding one block, linked to the rooms it stands in.
  CEntity *Block(const FLOATaabbox3D &box, BOOL bField = FALSE)
  {
    CEntity *pen = roomtest::NewEntity(m_wo);
    CBrush3D *pbr = roomtest::AttachBrush(pen, bField);
    roomtest::AddBox(pbr, box.Min(), box.Max(), FALSE);
    pbr->CalculateBoundingBoxes();
    pen->UpdateSpatialRange();
    pen->SetCollisionFlags(ulRoomFlags);
    pen->SetPlacement(pen->en_plPlacement);
    return pen;
  }

  // A movable box in collision group 1, standing still.
  CMovableEntity *Box(INDEX iLabel, const FLOAT3D &vPosition, ULONG ulFlags = ulBoxFlags)
  {
    CMovableEntity *pen = Mover(iLabel, vPosition);
    pen->SetCollisionFlags(ulFlags);
    pen->FindSectorsAroundEntity();
    return pen;
  }

  // The polygon of a sector of the entity's first mip that faces along the normal.
  CBrushPolygon *Polygon(CEntity *pen, INDEX iSector, const FLOAT3D &vNormal)
  {
    CBrushSector &bsc = pen->en_pbrBrush->GetFirstMip()->bm_abscSectors[iSector];
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      if (bsc.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_plRelative.Normal() == vNormal) {
        return &bsc.bsc_abpoPolygons[i];
      }
    }
    return NULL;
  }

  // The entity's move to a next position, clipped against the world.
  ClipResult Clip(CMovableEntity *pen, const FLOAT3D &vNext)
  {
    pen->en_vNextPosition = vNext;
    pen->en_mNextRotation = pen->en_mRotation;
    CClipMove cm(pen);
    m_wo.ClipMove(cm);
    pen->en_vNextPosition = pen->en_plPlacement.pl_vPosition;
    return {cm.cm_fMovementFraction, cm.cm_penHit, cm.cm_pbpoHit, cm.cm_plContact};
  }
};

}  // namespace cliptest
