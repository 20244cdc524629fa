#pragma once
// Rooms of the brush tests: the engine's box sectors (8 vertices, 12 edges and 6 polygons,
// facing in or out) in brushes attached to test entities the way a brush entity's start
// attaches them, and joined to their neighbours through portals.

#include "../Entities/EntityTestSupport.h"
#include "../Math/CSGTestSupport.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/Network.h>

#include <vector>

namespace roomtest {

// Flags of a portal between two rooms: a portal, passable for movement and for rays.
const ULONG ulPortalFlags = BPOF_PORTAL | BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE;
// The face of a box sector at minimum y.
const INDEX iFloor = 2;

// A brush with one mip in the entity's world, from the entity's start.
inline CBrush3D *AttachBrush(CEntity *pen, BOOL bField = FALSE, BOOL bZoning = FALSE)
{
  if (bZoning) {
    pen->en_ulFlags |= ENF_ZONING;
  }
  if (bField) {
    pen->InitAsFieldBrush();
  } else {
    pen->InitAsBrush();
  }
  return pen->en_pbrBrush;
}

// A box sector added to the brush's first mip, with its planes and upkeep done.
inline CBrushSector &AddBox(CBrush3D *pbr, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn = TRUE)
{
  CBrushMip *pbm = pbr->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeBoxSector(bsc, vMin, vMax, bFacingIn);
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  return bsc;
}

// Marks the faces two boxes share as portals on both sides: facing each other on one plane.
// Linking portals to the sectors behind them is the brush archive's.
inline INDEX JoinBoxes(CBrushSector &bsc0, CBrushSector &bsc1)
{
  INDEX ctJoined = 0;
  for (INDEX i = 0; i < bsc0.bsc_abpoPolygons.Count(); i++) {
    for (INDEX j = 0; j < bsc1.bsc_abpoPolygons.Count(); j++) {
      CBrushPolygon &bpo0 = bsc0.bsc_abpoPolygons[i], &bpo1 = bsc1.bsc_abpoPolygons[j];
      const DOUBLEplane3D &pl0 = bpo0.bpo_pbplPlane->bpl_pldRelative, &pl1 = bpo1.bpo_pbplPlane->bpl_pldRelative;
      if (pl0.Normal() == -pl1.Normal() && pl0.pl_distance == -pl1.pl_distance &&
          bpo0.bpo_boxBoundingBox.HasContactWith(bpo1.bpo_boxBoundingBox)) {
        bpo0.bpo_ulFlags |= ulPortalFlags;
        bpo1.bpo_ulFlags |= ulPortalFlags;
        ctJoined++;
      }
    }
  }
  return ctJoined;
}

// A test entity in the world at a placement, not started.
inline CEntity *NewEntity(CWorld &wo, const FLOAT3D &vPosition = FLOAT3D(0.0f, 0.0f, 0.0f))
{
  CEntity *pen = enttest::Create(wo, "Base");
  pen->en_plPlacement = CPlacement3D(vPosition, ANGLE3D(0.0f, 0.0f, 0.0f));
  MakeRotationMatrixFast(pen->en_mRotation, pen->en_plPlacement.pl_aOrientation);
  return pen;
}

// A template world's brush entity whose brush is one box made through CSG: a room (a closed
// sector) or a block (the brush's open sector, solid to add).
inline CEntity *MakeBoxTemplate(CWorld &wo, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bRoom,
                                const char *strName = "")
{
  CEntity *pen = NewEntity(wo);
  ::MakeBoxTemplate(*AttachBrush(pen), DOUBLE3D(vMin), DOUBLE3D(vMax), bRoom, strName, 0);
  return pen;
}

// A world saved as a world file in memory and loaded into another.
inline void SaveAndLoad(CWorld &woFrom, CWorld &woTo)
{
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  woFrom.Write_t(&strm);
  strm.SetPos_t(0);
  BOOL bNeedsReSave;
  CNetworkLibrary::CheckVersion_t(strm, TRUE, bNeedsReSave);
  woTo.Read_t(&strm);
}

// A box equals the one from vMin to vMax, to rounding.
inline void ExpectBox(const FLOATaabbox3D &box, const FLOAT3D &vMin, const FLOAT3D &vMax)
{
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(box.Min()(i), vMin(i), 1e-5) << "min " << i;
    EXPECT_NEAR(box.Max()(i), vMax(i), 1e-5) << "max " << i;
  }
}

}  // namespace roomtest
