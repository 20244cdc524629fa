// World editing helpers: an editor hides and shows entities and sectors, selects polygons by
// texture, keeps sectors consistent while their vertices are dragged and triangulates polygons.
//
// The brushes walked here are those of live brush entities; field brushes are triggers, not
// architecture, and keep their sectors out of these passes.

#include <Engine/World/World.h>
#include <Engine/World/WorldEditing_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Graphics/Texture.h>

// Every sector of every mip of every live brush entity, mip by mip and sector by sector.
template<class Action>
static void ForEachBrushSector(CWorld &wo, Action action)
{
  for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
    CEntity &en = wo.wo_cenEntities[i];
    if (en.en_RenderType != CEntity::RT_BRUSH) {
      continue;
    }
    FOREACHINLIST(CBrushMip, bm_lnInBrush, en.en_pbrBrush->br_lhBrushMips, itbm) {
      for (INDEX j = 0; j < itbm->bm_abscSectors.Count(); j++) {
        action(itbm->bm_abscSectors[j]);
      }
    }
  }
}

// A zoning brush holds the rooms the others are seen through: the editor never hides it.
static BOOL IsZoningBrush(CEntity &en)
{
  return en.en_RenderType == CEntity::RT_BRUSH && (en.en_ulFlags & ENF_ZONING);
}

void CWorld::HideSelectedEntities(CSelection<CEntity, ENF_SELECTED> &selenToHide)
{
  for (INDEX i = 0; i < selenToHide.Count(); i++) {
    CEntity &en = selenToHide[i];
    if ((en.en_ulFlags & ENF_SELECTED) && !IsZoningBrush(en)) {
      en.en_ulFlags |= ENF_HIDDEN;
    }
  }
}

void CWorld::HideUnselectedEntities(void)
{
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    CEntity &en = wo_cenEntities[i];
    if (!(en.en_ulFlags & ENF_SELECTED) && !IsZoningBrush(en)) {
      en.en_ulFlags |= ENF_HIDDEN;
    }
  }
}

void CWorld::ShowAllEntities(void)
{
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    wo_cenEntities[i].en_ulFlags &= ~ENF_HIDDEN;
  }
}

void CWorld::HideSelectedSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscToHide)
{
  for (INDEX i = 0; i < selbscToHide.Count(); i++) {
    selbscToHide[i].bsc_ulFlags |= BSCF_HIDDEN;
  }
}

void CWorld::HideUnselectedSectors(void)
{
  ForEachBrushSector(*this, [](CBrushSector &bsc) {
    if (!(bsc.bsc_ulFlags & BSCF_SELECTED)) {
      bsc.bsc_ulFlags |= BSCF_HIDDEN;
    }
  });
}

void CWorld::ShowAllSectors(void)
{
  ForEachBrushSector(*this, [](CBrushSector &bsc) { bsc.bsc_ulFlags &= ~BSCF_HIDDEN; });
}

// Polygons of a sector whose texture in one layer is the named file. Portals that are not
// drawn have no texture worth selecting.
static void SelectByTextureInSector(CBrushSector &bsc, const CTFileName &fnTexture,
                                    CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, INDEX iTexture)
{
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    if (IsNonDrawnPortal(bpo.bpo_ulFlags) || (bpo.bpo_ulFlags & BPOF_SELECTED)) {
      continue;
    }
    CTextureData *ptd = bpo.bpo_abptTextures[iTexture].bpt_toTexture.GetData();
    if (ptd != NULL && ptd->GetName() == fnTexture) {
      selbpo.Select(bpo);
    }
  }
}

void CWorld::SelectByTextureInSelectedSectors(CTFileName fnTexture, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar,
                                              INDEX iTexture)
{
  ForEachBrushSector(*this, [&](CBrushSector &bsc) {
    if (bsc.bsc_ulFlags & BSCF_SELECTED) {
      SelectByTextureInSector(bsc, fnTexture, selbpoSimilar, iTexture);
    }
  });
}

void CWorld::SelectByTextureInWorld(CTFileName fnTexture, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar,
                                    INDEX iTexture)
{
  ForEachBrushSector(*this, [&](CBrushSector &bsc) { SelectByTextureInSector(bsc, fnTexture, selbpoSimilar, iTexture); });
}

// The sectors of the selected vertices, each once, in the order they first appear.
static void GatherSectorsOfVertices(CSelection<CBrushVertex, BVXF_SELECTED> &selbvx, CDynamicContainer<CBrushSector> &cbsc)
{
  for (INDEX i = 0; i < selbvx.Count(); i++) {
    CBrushSector *pbsc = selbvx[i].bvx_pbscSector;
    if (!cbsc.IsMember(pbsc)) {
      cbsc.Add(pbsc);
    }
  }
}

void CWorld::UpdateSectorsDuringVertexChange(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex)
{
  CDynamicContainer<CBrushSector> cbsc;
  GatherSectorsOfVertices(selVertex, cbsc);
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    cbsc[i].MakePlanesFromVertices();
  }
}

void CWorld::UpdateSectorsAfterVertexChange(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex)
{
  CDynamicContainer<CBrushSector> cbsc;
  GatherSectorsOfVertices(selVertex, cbsc);
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    cbsc[i].UpdateVertexChanges();
  }
}

void CWorld::TriangularizeForVertices(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex)
{
  CDynamicContainer<CBrushSector> cbsc;
  GatherSectorsOfVertices(selVertex, cbsc);
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    cbsc[i].TriangularizeForVertices(selVertex);
  }
}

void CWorld::ClearMarkedForUseFlag(void)
{
  ForEachBrushSector(*this, [](CBrushSector &bsc) {
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      bsc.bsc_abpoPolygons[i].bpo_ulFlags &= ~BPOF_MARKED_FOR_USE;
    }
  });
}

void MarkPolygonsAndGatherSectors(CDynamicContainer<CBrushPolygon> &dcPolygons, CDynamicContainer<CBrushSector> &cbsc)
{
  for (INDEX i = 0; i < dcPolygons.Count(); i++) {
    CBrushPolygon &bpo = dcPolygons[i];
    bpo.bpo_ulFlags |= BPOF_MARKED_FOR_USE;
    if (!cbsc.IsMember(bpo.bpo_pbscSector)) {
      cbsc.Add(bpo.bpo_pbscSector);
    }
  }
}

void CWorld::TriangularizePolygons(CDynamicContainer<CBrushPolygon> &dcPolygons)
{
  ClearMarkedForUseFlag();
  CDynamicContainer<CBrushSector> cbsc;
  MarkPolygonsAndGatherSectors(dcPolygons, cbsc);
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    cbsc[i].TriangularizeMarkedPolygons();
    cbsc[i].UpdateVertexChanges();
  }
}
