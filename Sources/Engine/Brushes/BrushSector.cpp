// Sectors and the small records they own: life cycle and memory accounting.

#include <Engine/Brushes/Brush.h>
#include <Engine/Base/Memory.h>

#include <new>

CBrushVertex::CBrushVertex(void)
  : bvx_pvRender(NULL), bvx_pvdPreciseAbsolute(NULL), bvx_ulFlags(0), bvx_pbscSector(NULL)
{
}

CBrushEdge::CBrushEdge(void)
  : bed_pbvxVertex0(NULL), bed_pbvxVertex1(NULL), bed_predRender(NULL)
{
}

CBrushEdge::CBrushEdge(CBrushVertex *pbvx0, CBrushVertex *pbvx1)
  : bed_pbvxVertex0(pbvx0), bed_pbvxVertex1(pbvx1), bed_predRender(NULL)
{
}

CBrushPlane::CBrushPlane(void)
  : bpl_prplRender(NULL), bpl_ppldPreciseAbsolute(NULL), bpl_iPlaneMajorAxis1(1), bpl_iPlaneMajorAxis2(2)
{
}

// Needs an empty object, so call Clear before making vertices a second time. A count of zero or
// less leaves it empty.
void CRenderVertices::New(INDEX ctVertices)
{
  ASSERT(rv_avVertices == NULL);
  if (ctVertices <= 0) {
    return;
  }
  rv_ctVertices = ctVertices;
  rv_avVertices = (FLOAT3D *)AllocMemoryAligned(ctVertices * (INDEX)sizeof(FLOAT3D), 32);
  for (INDEX i = 0; i < ctVertices; i++) {
    // The aligned block is raw memory, so each vertex is constructed in place.
    new (&rv_avVertices[i]) FLOAT3D;
  }
}

void CRenderVertices::Clear(void)
{
  if (rv_avVertices != NULL) {
    FreeMemoryAligned(rv_avVertices);
  }
  rv_avVertices = NULL;
  rv_ctVertices = 0;
}

CBrushSector::CBrushSector(void)
  : bsc_pbmBrushMip(NULL), bsc_ulEditorValue(0), bsc_colAmbient(0), bsc_ulFlags(0), bsc_ulFlags2(0),
    bsc_ulTempFlags(0), bsc_ulFlags3(0), bsc_ivvx0(0), bsc_ispo0(0), bsc_ctspo(0),
    bsc_pbspBSPTree(new BSPTree<DOUBLE, 3>), bsc_iInWorld(-1)
{
}

// A copied sector starts empty: only the default constructor runs, and nothing is taken from the
// other. Contents are carried over through ToObjectSector and FromObjectSector_t instead.
CBrushSector::CBrushSector(const CBrushSector &bscOther)
  : CBrushSector()
{
}

// Assignment likewise changes nothing in the target.
CBrushSector &CBrushSector::operator=(const CBrushSector &bscOther)
{
  return *this;
}

CBrushSector::~CBrushSector(void)
{
  delete bsc_pbspBSPTree;
  bsc_pbspBSPTree = NULL;
  bsc_rdOtherSidePortals.Clear();
  bsc_rsEntities.Clear();
  // A sector may be destroyed while it is still in the list of active sectors, which would
  // otherwise keep a link into freed memory.
  if (bsc_lnInActiveSectors.IsLinked()) {
    bsc_lnInActiveSectors.Remove();
  }
  bsc_aredRenderEdges.Clear();
  bsc_arplRenderPlanes.Clear();
  bsc_avRenderVertices.Clear();
  bsc_abpoPolygons.Clear();
  bsc_abplPlanes.Clear();
  bsc_abedEdges.Clear();
  bsc_abvxVertices.Clear();
}

// Empties the geometry, links and name, but keeps the flags, colours, BSP tree and mip pointer.
void CBrushSector::Clear(void)
{
  bsc_abvxVertices.Clear();
  bsc_avRenderVertices.Clear();
  bsc_abedEdges.Clear();
  bsc_aredRenderEdges.Clear();
  bsc_abplPlanes.Clear();
  bsc_arplRenderPlanes.Clear();
  bsc_abpoPolygons.Clear();
  bsc_rdOtherSidePortals.Clear();
  bsc_rsEntities.Clear();
  bsc_strName = CTString("");
}

void CBrushSector::UncacheLightMaps(void)
{
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    bsc_abpoPolygons[i].bpo_smShadowMap.Uncache();
  }
}

// Vertices, edges, planes and polygons are not included; polygons have a GetUsedMemory of their
// own.
SLONG CBrushSector::GetUsedMemory(void)
{
  const INDEX ctLinks = bsc_rdOtherSidePortals.Count() + bsc_rsEntities.Count();
  return (SLONG)(sizeof(CBrushSector) + strlen(bsc_strName.str_String) + ctLinks * sizeof(CRelationLnk));
}

// Gives NULL for a sector not yet in a mip or a mip not yet in a brush. The brush's own pointer is
// returned unchecked, so callers must be ready for NULL.
CEntity *CBrushSector::GetEntity(void)
{
  if (bsc_pbmBrushMip == NULL || bsc_pbmBrushMip->bm_pbrBrush == NULL) {
    return NULL;
  }
  return bsc_pbmBrushMip->bm_pbrBrush->br_penEntity;
}
