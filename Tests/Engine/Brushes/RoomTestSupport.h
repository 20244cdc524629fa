#pragma once
// The room builder of the brush tests: box sectors of 8 vertices, 12 edges and 6 polygons,
// facing in (a room) or out (a block), in brushes attached to test entities the way a brush
// entity's start attaches them, and joined to their neighbours through portals.

#include "../Entities/EntityTestSupport.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>

#include <vector>

namespace roomtest {

// Flags of a portal between two rooms: a portal, passable for movement and for rays.
const ULONG ulPortalFlags = BPOF_PORTAL | BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE;

// Corner i of a box has the maximum on x, y, z where bit 0, 1, 2 of i is set.
inline DOUBLE3D Corner(const FLOAT3D &vMin, const FLOAT3D &vMax, INDEX i)
{
  return DOUBLE3D(i & 1 ? vMax(1) : vMin(1), i & 2 ? vMax(2) : vMin(2), i & 4 ? vMax(3) : vMin(3));
}

// Fills an empty sector with a box: the polygons' corners counter-clockwise seen from outside
// (facing out), or the other way round (facing in). Planes are not made.
inline void MakeBoxSector(CBrushSector &bsc, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn)
{
  static const INDEX aaiFaces[6][4] = {
    {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
  };
  bsc.bsc_abvxVertices.New(8);
  for (INDEX i = 0; i < 8; i++) {
    bsc.bsc_abvxVertices[i].bvx_vdRelative = Corner(vMin, vMax, i);
    bsc.bsc_abvxVertices[i].bvx_vRelative = FLOAT3D(bsc.bsc_abvxVertices[i].bvx_vdRelative);
    bsc.bsc_abvxVertices[i].bvx_pbscSector = &bsc;
  }
  // every edge once, from its lower to its higher corner
  std::vector<std::pair<INDEX, INDEX>> aEdges;
  auto edgeIndex = [&](INDEX i0, INDEX i1) {
    const std::pair<INDEX, INDEX> e(std::min(i0, i1), std::max(i0, i1));
    for (size_t i = 0; i < aEdges.size(); i++) {
      if (aEdges[i] == e) {
        return (INDEX)i;
      }
    }
    aEdges.push_back(e);
    return (INDEX)aEdges.size() - 1;
  };
  std::vector<INDEX> aiPolygonEdges;
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    for (INDEX i = 0; i < 4; i++) {
      aiPolygonEdges.push_back(edgeIndex(aaiFaces[iFace][i], aaiFaces[iFace][(i + 1) % 4]));
    }
  }
  bsc.bsc_abedEdges.New((INDEX)aEdges.size());
  bsc.bsc_aredRenderEdges.New((INDEX)aEdges.size());
  for (size_t i = 0; i < aEdges.size(); i++) {
    CBrushEdge &bed = bsc.bsc_abedEdges[(INDEX)i];
    bed = CBrushEdge(&bsc.bsc_abvxVertices[aEdges[i].first], &bsc.bsc_abvxVertices[aEdges[i].second]);
    bed.bed_predRender = &bsc.bsc_aredRenderEdges[(INDEX)i];
    bed.bed_predRender->red_iVx0 = aEdges[i].first;
    bed.bed_predRender->red_iVx1 = aEdges[i].second;
  }
  bsc.bsc_abpoPolygons.New(6);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iFace];
    bpo.bpo_pbscSector = &bsc;
    bpo.bpo_colColor = 0xFFFFFFFFUL;
    bpo.bpo_abpePolygonEdges.New(4);
    for (INDEX i = 0; i < 4; i++) {
      // facing in runs the loop backwards
      const INDEX iEdge = bFacingIn ? 3 - i : i;
      const INDEX iStart = aaiFaces[iFace][bFacingIn ? (iEdge + 1) % 4 : iEdge];
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[i];
      bpe.bpe_pbedEdge = &bsc.bsc_abedEdges[aiPolygonEdges[iFace * 4 + iEdge]];
      bpe.bpe_bReverse = bpe.bpe_pbedEdge->bed_pbvxVertex0 != &bsc.bsc_abvxVertices[iStart];
    }
  }
}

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
  CBrushSector &bsc = *pbm->bm_abscSectors.New();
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

}  // namespace roomtest
