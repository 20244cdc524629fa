// Brush sectors to and from CSG sectors. Every attribute a brush streams is carried, so nothing
// is lost by editing; polygon flags that depend on whether a polygon is a portal are fixed up on
// the way back. Elements are matched by index, and each kind is made in one block.

#include <Engine/Brushes/Brush.h>
#include <Engine/Math/Object3D.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/FileName.h>
#include <Engine/World/WorldEditingProfile.h>

// The bits a brush polygon's flags carry for the conversion alone.
#define BPOF_CSGKEEPWHOLE 0x00000002UL   // CSG side only: not cut when polygons are split
// FixPolygonFlags switches both bits together: on when a polygon becomes a portal, off when it
// stops being one.
#define BPOF_MASK_PORTALLOOK (BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE)

// A texture layer's parameters as the CSG polygon carries them: four bytes, then the colour.
static void PackTextureParameters(const CBrushPolygonTexture &bpt, UBYTE *pub)
{
  // The layout is fixed at eight bytes: 0 to 3 hold the single values and 4 to 7 the colour,
  // lowest byte first. UnpackTextureParameters must read the same places.
  pub[0] = bpt.bpt_ubScroll;
  pub[1] = bpt.bpt_ubBlend;
  pub[2] = bpt.bpt_ubFlags;
  pub[3] = bpt.bpt_ubReserved;
  WriteLE32(pub + 4, bpt.bpt_colColor);
}

static void UnpackTextureParameters(const UBYTE *pub, CBrushPolygonTexture &bpt)
{
  bpt.bpt_ubScroll = pub[0];
  bpt.bpt_ubBlend = pub[1];
  bpt.bpt_ubFlags = pub[2];
  bpt.bpt_ubReserved = pub[3];
  bpt.bpt_colColor = ReadLE32(pub + 4);
}

// Pointers inside the sector are turned into indices and then into pointers to the new CSG
// elements. A kind must therefore exist before the kind that points at it: vertices before edges,
// planes and edges before polygons.
void CBrushSector::ToObjectSector(CObjectSector &osc)
{
  osc.osc_ulEditorValue = bsc_ulEditorValue;
  osc.osc_colAmbient = bsc_colAmbient;
  osc.osc_ulFlags = bsc_ulFlags;
  osc.osc_ulFlags2 = bsc_ulFlags2;
  osc.osc_ulFlags3 = bsc_ulFlags3;
  osc.osc_strName = bsc_strName;
  osc.LockAll();
  LockAll();

  const INDEX ctVertices = bsc_abvxVertices.Count();
  CObjectVertex *aovx = osc.osc_aovxVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    aovx[i].ovx_vPosition = bsc_abvxVertices[i].bvx_vdRelative;
    aovx[i].ovx_povxRemap = NULL;
  }
  const INDEX ctPlanes = bsc_abplPlanes.Count();
  CObjectPlane *aopl = osc.osc_aoplPlanes.New(ctPlanes);
  for (INDEX i = 0; i < ctPlanes; i++) {
    aopl[i] = bsc_abplPlanes[i].bpl_pldRelative;
  }
  const INDEX ctEdges = bsc_abedEdges.Count();
  CObjectEdge *aoed = osc.osc_aoedEdges.New(ctEdges);
  for (INDEX i = 0; i < ctEdges; i++) {
    CBrushEdge &bed = bsc_abedEdges[i];
    // An edge between the brush vertices with index 4 and 7 gets the addresses of aovx[4] and
    // aovx[7], which works because both arrays have the same order.
    aoed[i] = CObjectEdge(&aovx[bsc_abvxVertices.Index(bed.bed_pbvxVertex0)],
                          &aovx[bsc_abvxVertices.Index(bed.bed_pbvxVertex1)]);
  }
  const INDEX ctPolygons = bsc_abpoPolygons.Count();
  CObjectPolygon *aopo = osc.osc_aopoPolygons.New(ctPolygons);
  // Each polygon gets a material of its own at its own index, even when several carry the same
  // textures.
  CObjectMaterial *aomt = osc.osc_aomtMaterials.New(ctPolygons);
  for (INDEX i = 0; i < ctPolygons; i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    CObjectPolygon &opo = aopo[i];
    opo.opo_poplPlane = &aopl[bsc_abplPlanes.Index(bpo.bpo_pbplPlane)];
    opo.opo_pomtMaterial = &aomt[i];
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[iLayer];
      aomt[i].omt_astrTextures[iLayer] = bpt.bpt_toTexture.GetName();
      opo.opo_amdMappings[iLayer] = bpt.bpt_mdMapping;
      PackTextureParameters(bpt, opo.opo_aubTextureParams[iLayer]);
    }
    opo.opo_colColor = bpo.bpo_colColor;
    opo.opo_mdShadow = bpo.bpo_mdShadow;
    opo.opo_colShadow = bpo.bpo_colShadow;
    // The properties travel as raw bytes. The way back copies by the size of the brush's
    // structure, so both sides must stay equally large.
    memcpy(opo.opo_bppProperties, &bpo.bpo_bppProperties, sizeof(opo.opo_bppProperties));
    // A mark left from an earlier conversion is dropped first, so that BPOF_WASPORTAL tells only
    // whether the polygon is a portal at this moment. FixPolygonFlags compares it with BPOF_PORTAL
    // on return.
    ULONG ulFlags = bpo.bpo_ulFlags & ~BPOF_WASPORTAL;
    if (ulFlags & BPOF_PORTAL) {
      ulFlags |= BPOF_WASPORTAL;
    }
    // Only selected polygons may be cut; all others are marked to stay whole.
    if (!(ulFlags & BPOF_SELECTED)) {
      ulFlags |= BPOF_CSGKEEPWHOLE;
    }
    opo.opo_ulFlags = ulFlags;
    const INDEX ctPolygonEdges = bpo.bpo_abpePolygonEdges.Count();
    CObjectPolygonEdge *aope = opo.opo_aopePolygonEdges.New(ctPolygonEdges);
    for (INDEX j = 0; j < ctPolygonEdges; j++) {
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[j];
      aope[j] = CObjectPolygonEdge(&aoed[bsc_abedEdges.Index(bpe.bpe_pbedEdge)], bpe.bpe_bReverse);
    }
  }
  osc.UnlockAll();
  UnlockAll();
}

// The look of a polygon that became or stopped being a portal, and of one without real values.
static void FixPolygonFlags(CBrushPolygon &bpo, ULONG ulFlags, BOOL bFieldBrush)
{
  // Both bits end here: the first has a meaning on the CSG side only, and a converted polygon
  // comes back unselected.
  ulFlags &= ~(BPOF_CSGKEEPWHOLE | BPOF_SELECTED);
  // Without real values the layers get defaults that overwrite what was just unpacked: blend 0 for
  // layer 0, blend 1 for layers 1 and 2, white for all. The flag set at the end makes the next
  // conversion keep them.
  if (!(ulFlags & BPOF_HASREALVALUES)) {
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[iLayer];
      bpt.bpt_ubScroll = 0;
      bpt.bpt_ubBlend = iLayer == 0 ? 0 : 1;
      bpt.bpt_ubFlags = 4;
      bpt.bpt_colColor = 0xFFFFFFFFUL;
    }
    bpo.bpo_colShadow = 0xFFFFFFFFUL;
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
    ulFlags |= BPOF_HASREALVALUES;
  }
  // Example: a portal leaves with BPOF_WASPORTAL set. If BPOF_PORTAL is gone when it returns, it
  // loses the portal look and layer 0 goes back to blend 0. A new portal takes the other branch
  // and gets blend 2. When both bits agree, the look stays as it was set.
  if ((ulFlags & BPOF_WASPORTAL) && !(ulFlags & BPOF_PORTAL)) {
    ulFlags &= ~BPOF_MASK_PORTALLOOK;
    bpo.bpo_abptTextures[0].bpt_ubBlend = 0;
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
  } else if ((ulFlags & BPOF_PORTAL) && !(ulFlags & BPOF_WASPORTAL)) {
    ulFlags |= BPOF_MASK_PORTALLOOK;
    bpo.bpo_abptTextures[0].bpt_ubBlend = 2;
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 3;
  }
  // This comes after the portal cases because it overrides them: a polygon of a field brush has
  // both bits even when it has just stopped being a portal.
  if (bFieldBrush) {
    ulFlags |= BPOF_MASK_PORTALLOOK;
  }
  bpo.bpo_ulFlags = ulFlags;
}

// The sector must already know its mip, and the mip its brush, because the field settings are read
// through them. It must also hold no render vertices yet, as CRenderVertices::New asserts.
void CBrushSector::FromObjectSector_t(CObjectSector &osc)
{
  bsc_ulEditorValue = osc.osc_ulEditorValue;
  bsc_colAmbient = osc.osc_colAmbient;
  // The new sector is in no selection, so the selection bits of its source must not come along.
  bsc_ulFlags = osc.osc_ulFlags & ~(BSCF_SELECTED | BSCF_SELECTEDFORCSG);
  bsc_ulFlags2 = osc.osc_ulFlags2;
  bsc_ulFlags3 = osc.osc_ulFlags3;
  bsc_strName = osc.osc_strName;
  osc.LockAll();
  LockAll();
  // This fills the iIndex members of vertices, planes and edges, which the loops below use to find
  // the matching brush elements.
  osc.CreateIndices();

  const INDEX ctVertices = osc.osc_aovxVertices.Count();
  bsc_abvxVertices.New(ctVertices);
  // Render vertices, planes and edges are made in the same number as the brush's own, so one index
  // serves both.
  bsc_avRenderVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    CBrushVertex &bvx = bsc_abvxVertices[i];
    bvx.bvx_vdRelative = osc.osc_aovxVertices[i].ovx_vPosition;
    bvx.bvx_pbscSector = this;
  }
  const INDEX ctPlanes = osc.osc_aoplPlanes.Count();
  bsc_abplPlanes.New(ctPlanes);
  bsc_arplRenderPlanes.New(ctPlanes);
  for (INDEX i = 0; i < ctPlanes; i++) {
    bsc_abplPlanes[i].bpl_pldRelative = osc.osc_aoplPlanes[i];
  }
  const INDEX ctEdges = osc.osc_aoedEdges.Count();
  bsc_abedEdges.New(ctEdges);
  bsc_aredRenderEdges.New(ctEdges);
  for (INDEX i = 0; i < ctEdges; i++) {
    CObjectEdge &oed = osc.osc_aoedEdges[i];
    CBrushEdge &bed = bsc_abedEdges[i];
    CRenderEdge &red = bsc_aredRenderEdges[i];
    red.red_iVx0 = oed.oed_povxVertex0->ovx_iIndex;
    red.red_iVx1 = oed.oed_povxVertex1->ovx_iIndex;
    // The assignment replaces the whole edge and its constructor sets bed_predRender to NULL, so
    // the link to the render edge has to be made afterwards.
    bed = CBrushEdge(&bsc_abvxVertices[red.red_iVx0], &bsc_abvxVertices[red.red_iVx1]);
    bed.bed_predRender = &red;
  }
  const BOOL bFieldBrush = bsc_pbmBrushMip->bm_pbrBrush->br_pfsFieldSettings != NULL;
  const INDEX ctPolygons = osc.osc_aopoPolygons.Count();
  bsc_abpoPolygons.New(ctPolygons);
  for (INDEX i = 0; i < ctPolygons; i++) {
    CObjectPolygon &opo = osc.osc_aopoPolygons[i];
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    bpo.bpo_pbplPlane = &bsc_abplPlanes[opo.opo_poplPlane->opl_iIndex];
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[iLayer];
      // A polygon may come without a material. It then gets no texture from here, but its mappings
      // and parameters are still taken.
      if (opo.opo_pomtMaterial != NULL) {
        const CTString &strTexture = opo.opo_pomtMaterial->omt_astrTextures[iLayer];
        bpt.bpt_toTexture.SetData_t(CTString(CTFileName::convertFromWin32(strTexture.str_String)));
      }
      bpt.bpt_mdMapping = opo.opo_amdMappings[iLayer];
      UnpackTextureParameters(opo.opo_aubTextureParams[iLayer], bpt);
    }
    bpo.bpo_colColor = opo.opo_colColor;
    bpo.bpo_mdShadow = opo.opo_mdShadow;
    bpo.bpo_colShadow = opo.opo_colShadow;
    memcpy(&bpo.bpo_bppProperties, opo.opo_bppProperties, sizeof(bpo.bpo_bppProperties));
    bpo.bpo_pbscSector = this;
    const INDEX ctPolygonEdges = opo.opo_aopePolygonEdges.Count();
    bpo.bpo_abpePolygonEdges.New(ctPolygonEdges);
    for (INDEX j = 0; j < ctPolygonEdges; j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      bpo.bpo_abpePolygonEdges[j].bpe_pbedEdge = &bsc_abedEdges[ope.ope_poedEdge->oed_iIndex];
      bpo.bpo_abpePolygonEdges[j].bpe_bReverse = ope.ope_bReverse;
    }
    // This has to follow the copying above, since it may overwrite the texture parameters, shadow
    // colour and shadow blend.
    FixPolygonFlags(bpo, opo.opo_ulFlags, bFieldBrush);
  }
  osc.UnlockAll();
  UnlockAll();
  UpdateSector();
}

// Shared by both kinds of selection. CSG sector i is made from the selection's sector i, and an
// empty selection leaves the object as it was.
template<class Selection>
static void SelectedToObject3D(CObject3D &ob, Selection &selbsc)
{
  if (selbsc.Count() == 0) {
    return;
  }
  CObjectSector *aosc = ob.ob_aoscSectors.New(selbsc.Count());
  for (INDEX i = 0; i < selbsc.Count(); i++) {
    selbsc[i].ToObjectSector(aosc[i]);
  }
}

void CBrushMip::ToObject3D(CObject3D &ob, CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscToCopy)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  SelectedToObject3D(ob, selbscToCopy);
}

void CBrushMip::ToObject3D(CObject3D &ob, CSelection<CBrushSector, BSCF_SELECTED> &selbscToCopy)
{
  SelectedToObject3D(ob, selbscToCopy);
}

// Adds to the sectors the mip already has and returns the first new one, or NULL when there are
// none. The object passed in is itself optimised. If a sector throws, those added before it stay
// in the mip.
CBrushSector *CBrushMip::AddFromObject3D_t(CObject3D &ob)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  CBrush3D::OptimizeObject3D(ob);
  const INDEX ctSectors = ob.ob_aoscSectors.Count();
  if (ctSectors == 0) {
    return NULL;
  }
  CBrushSector *absc = bm_abscSectors.New(ctSectors);
  for (INDEX i = 0; i < ctSectors; i++) {
    // The mip must be set first, because the conversion follows it to the brush's field settings.
    absc[i].bsc_pbmBrushMip = this;
    absc[i].FromObjectSector_t(ob.ob_aoscSectors[i]);
  }
  return &absc[0];
}

void CBrush3D::OptimizeObject3D(CObject3D &ob)
{
  _pfWorldEditingProfile->IncrementCounter(0, ob.ob_aoscSectors.Count());
  ob.Optimize();
}

// A new mip at the least detailed end of the brush.
static CBrushMip *AppendMip(CBrush3D &br)
{
  CBrushMip *pbm = new CBrushMip;
  pbm->bm_pbrBrush = &br;
  br.br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
  return pbm;
}

// Replaces everything the brush had with a single mip. An object without sectors still leaves that
// mip, empty, and gives NULL.
CBrushSector *CBrush3D::FromObject3D_t(CObject3D &ob)
{
  Clear();
  return AppendMip(*this)->AddFromObject3D_t(ob);
}

CBrushSector *CBrush3D::AddMipBrushFromObject3D_t(CObject3D &ob, FLOAT fMaxDistance)
{
  CBrushMip *pbm = AppendMip(*this);
  // Set before the conversion, so the mip has its distance even when adding the sectors throws.
  pbm->bm_fMaxDistance = fMaxDistance;
  return pbm->AddFromObject3D_t(ob);
}
