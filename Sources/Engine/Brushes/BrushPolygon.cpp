// Polygons: life cycle, assignment and memory accounting.

#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>

// These are the values FixPolygonFlags gives layer 0 of a polygon without real values.
CBrushPolygonTexture::CBrushPolygonTexture(void)
  : bpt_ubScroll(0), bpt_ubBlend(0), bpt_ubFlags(4), bpt_ubReserved(0), bpt_colColor(0xFFFFFFFFUL)
{
}

// Leaves the mapping and the texture itself alone; a caller that wants the mapping too copies it
// separately, as the polygon's assignment does.
void CBrushPolygonTexture::CopyParameters(const CBrushPolygonTexture &bptOther)
{
  bpt_ubScroll = bptOther.bpt_ubScroll;
  bpt_ubBlend = bptOther.bpt_ubBlend;
  bpt_ubFlags = bptOther.bpt_ubFlags;
  bpt_ubReserved = bptOther.bpt_ubReserved;
  bpt_colColor = bptOther.bpt_colColor;
}

// Gives the edge's ends in the direction this polygon runs along it. For an edge from A to B, a
// reversed polygon edge gives B as start and A as end.
void CBrushPolygonEdge::GetVertices(CBrushVertex *&pbvxStart, CBrushVertex *&pbvxEnd) const
{
  if (bpe_bReverse) {
    pbvxStart = bpe_pbedEdge->bed_pbvxVertex1;
    pbvxEnd = bpe_pbedEdge->bed_pbvxVertex0;
  } else {
    pbvxStart = bpe_pbedEdge->bed_pbvxVertex0;
    pbvxEnd = bpe_pbedEdge->bed_pbvxVertex1;
  }
}

CBrushPolygon::CBrushPolygon(void)
  : bpo_ulFlags(0), bpo_pbplPlane(NULL), bpo_colColor(0), bpo_colShadow(0), bpo_pspoScreenPolygon(NULL),
    bpo_pbscSector(NULL), bpo_iInWorld(-1)
{
}

CBrushPolygon::~CBrushPolygon(void)
{
  Clear();
}

void CBrushPolygon::Clear(void)
{
  bpo_abpePolygonEdges.Clear();
  bpo_smShadowMap.Clear();
  for (INDEX i = 0; i < 3; i++) {
    bpo_abptTextures[i].bpt_toTexture.SetData(NULL);
  }
  DiscardShadingInfos();
}

// The infos are not deleted, only cut loose: each entity is told that its shading is no longer
// valid, and the info forgets the polygon. Removing the info from the list is also what ends the
// loop.
void CBrushPolygon::DiscardShadingInfos(void)
{
  while (!bpo_lhShadingInfos.IsEmpty()) {
    CShadingInfo &si = *LISTITER(CShadingInfo, shi_lnInShadingList)(bpo_lhShadingInfos);
    si.shi_penEntity->en_ulFlags &= ~ENF_SHADINGVALID;
    si.shi_lnInShadingList.Remove();
    si.shi_pbpoPolygon = NULL;
  }
}

// The arrays' assignment starts by freeing its own block, so a polygon assigned to itself
// keeps everything as it is.
CBrushPolygon &CBrushPolygon::operator=(const CBrushPolygon &bpoOther)
{
  if (&bpoOther == this) {
    return *this;
  }
  bpo_boxBoundingBox = bpoOther.bpo_boxBoundingBox;
  bpo_ulFlags = bpoOther.bpo_ulFlags;
  // Pointers are copied as they are, so the plane and the sector remain those of the other
  // polygon.
  bpo_pbplPlane = bpoOther.bpo_pbplPlane;
  bpo_abpePolygonEdges = bpoOther.bpo_abpePolygonEdges;
  bpo_apbvxTriangleVertices = bpoOther.bpo_apbvxTriangleVertices;
  bpo_aiTriangleElements = bpoOther.bpo_aiTriangleElements;
  for (INDEX i = 0; i < 3; i++) {
    bpo_abptTextures[i].bpt_mdMapping = bpoOther.bpo_abptTextures[i].bpt_mdMapping;
    bpo_abptTextures[i].CopyParameters(bpoOther.bpo_abptTextures[i]);
  }
  bpo_colColor = bpoOther.bpo_colColor;
  bpo_colShadow = bpoOther.bpo_colShadow;
  // The map's assignment takes only its levels, offsets and sizes. The shadow layers stay with the
  // other polygon.
  bpo_smShadowMap = bpoOther.bpo_smShadowMap;
  bpo_mdShadow = bpoOther.bpo_mdShadow;
  bpo_bppProperties = bpoOther.bpo_bppProperties;
  bpo_pspoScreenPolygon = bpoOther.bpo_pspoScreenPolygon;
  bpo_pbscSector = bpoOther.bpo_pbscSector;
  bpo_iInWorld = bpoOther.bpo_iInWorld;
  return *this;
}

// Counts the polygon and its arrays. Layers and masks are counted by
// CBrushShadowMap::GetUsedMemory.
SLONG CBrushPolygon::GetUsedMemory(void)
{
  return (SLONG)(sizeof(CBrushPolygon) + bpo_rsOtherSideSectors.Count() * sizeof(CListHead) +
                 bpo_abpePolygonEdges.Count() * sizeof(CBrushPolygonEdge) +
                 bpo_apbvxTriangleVertices.Count() * sizeof(CBrushVertex *) +
                 bpo_aiTriangleElements.Count() * sizeof(INDEX));
}
