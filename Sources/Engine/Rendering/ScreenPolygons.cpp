// What a view makes of an added sector: its vertices and planes in view space, a screen
// polygon for each polygon that faces the viewer with what the scene renderer needs to draw
// it, and, for a sector only partly in view, its edges clipped to the frustum. The edges end
// as vertex-index pairs from which the scan makes screen edges; detail polygons skip the scan
// and go straight to the scene.

#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/FieldSettings.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Network/Network.h>
#include <Engine/World/World.h>
#include <Engine/World/WorldTypes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Polygon flags the renderer reads besides the named ones: a field brush's polygons are
// detail portals of the world that are drawn translucent, full bright.
#define FIELD_POLYGON_FLAGS (BPOF_PASSABLE | BPOF_DETAILPOLYGON | BPOF_TRANSPARENT | BPOF_NOSHADOWMAP | BPOF_RENDERASPORTAL)
#define EDGES_REVERSED 1   // vertex pairs against the polygon's own direction
#define EDGES_SWAPPED  2   // pairs swapped when the screen edges are made
#define EDGES_MADE     4   // the polygon is made

static BOOL IsFieldBrush(const CBrush3D &br)
{
  return br.br_pfsFieldSettings != NULL;
}

// The plane must already have its render plane attached, since the pointer is followed without a
// test.
static CRenderPlane &RenderPlaneOf(CBrushPolygon &bpo)
{
  return *bpo.bpo_pbplPlane->bpl_prplRender;
}

// One coordinate of view vertex 0, the base the vertex sort compares through.
static const FLOAT *_aVertices = NULL;
// Counted in floats, because _aVertices points at a single coordinate rather than at a vertex.
// Stepping by it reaches the same coordinate of the next vertex, which holds while a view vertex
// is a whole number of floats long.
static const INDEX _iVertexStride = sizeof(CViewVertex) / sizeof(FLOAT);

// The elements sorted are indices into the view vertices, not vertices. GenerateClipEdges has to
// aim _aVertices at the wanted coordinate before each sort.
int qsort_CompareVertices_plus(const void *p0, const void *p1)
{
  const FLOAT f0 = _aVertices[*(const INDEX *)p0 * _iVertexStride];
  const FLOAT f1 = _aVertices[*(const INDEX *)p1 * _iVertexStride];
  return f0 < f1 ? -1 : (f0 > f1 ? 1 : 0);
}

int qsort_CompareVertices_minus(const void *p0, const void *p1)
{
  return -qsort_CompareVertices_plus(p0, p1);
}

FLOAT RebaseMappingOffset(FLOAT fOffset, FLOAT fOnPlane, INDEX mexSize)
{
  const INDEX iFrac = FloatToInt(fOffset * 1024.0f) & (mexSize - 1);
  const FLOAT fFrac = iFrac / 1024.0f;
  return (FloatToInt((fOnPlane + fFrac) * 1024.0f) & -mexSize) / 1024.0f + fFrac;
}

// Whether the viewer stands in a hazy sector: in this one, or else in one of the sectors its
// entity stands in whose brush has haze there (the first of them decides).
static BOOL IsViewerInHaze(CRenderer &re, CBrushSector &bsc, const FLOAT3D &vViewDir)
{
  if (bsc.bsc_pbspBSPTree->TestSphere(re.re_vdViewSphere, 0.01) >= 0) {
    return TRUE;
  }
  if (re.re_penViewer == NULL) {
    return FALSE;
  }
  FOREACHINLIST(CRelationLnk, rl_lnDst, re.re_penViewer->en_rdSectors, itlnk) {
    CBrushSector &bscViewer = SectorOfLink(*itlnk);
    CEntity *penViewerBrush = bscViewer.GetEntity();
    CHazeParameters hp;
    FLOAT3D vDir = vViewDir;
    if (penViewerBrush->GetHaze((bscViewer.bsc_ulFlags >> BSCB_HAZE) & 0xF, hp, vDir)) {
      return bscViewer.bsc_pbspBSPTree->TestSphere(re.re_vdViewSphere, 0.01) >= 0;
    }
  }
  return FALSE;
}

// Works on the current brush and sector and leaves its answer in re_bCurrentSectorHasFog and
// re_bCurrentSectorHasHaze. MakeScreenPolygon copies these into the polygon flags, so this has to
// run before the sector's polygons are made.
void CRenderer::SetupFogAndHaze(void)
{
  if (_bMultiPlayer) {
    // This overwrites the setting itself, so it stays on until something else writes it.
    gfx_bRenderFog = 1;
  }
  // a mover's sectors take the fog and haze of the sector that was added before them
  CEntity *penBrush = re_pbrCurrent->br_penEntity;
  if (!(penBrush->en_ulFlags & ENF_ZONING)) {
    return;
  }
  CBrushSector &bsc = *re_pbscCurrent;
  const CProjection3D &pr = *re_pbrCurrent->br_prProjection;

  // Cleared only past the return for movers; clearing it earlier would take away the value they
  // inherit.
  re_bCurrentSectorHasFog = FALSE;
  if (_wrpWorldRenderPrefs.wrp_bFogOn && gfx_bRenderFog) {
    CFogParameters fp;
    // The sector keeps the number of its fog in four bits of its flags, so it ranges from 0 to 15;
    // haze is kept the same way at its own shift.
    if (penBrush->GetFog((bsc.bsc_ulFlags >> BSCB_FOG) & 0xF, fp)) {
      // The first foggy sector starts the fog with its parameters. Later ones are only marked as
      // foggy and share what is already active.
      if (!_fog_bActive) {
        StartFog(fp, pr.pr_vViewerPosition, pr.pr_mWorldToView);
      }
      re_bCurrentSectorHasFog = TRUE;
    }
  }

  re_bCurrentSectorHasHaze = FALSE;
  if (!_wrpWorldRenderPrefs.wrp_bHazeOn || !gfx_bRenderFog) {
    return;
  }
  // The view looks down its negative Z axis, so the third row of the world-to-view rotation,
  // negated, is the viewing direction in world space.
  FLOAT3D vViewDir = -pr.pr_mWorldToView.GetRow(3);
  CHazeParameters hp;
  if (!penBrush->GetHaze((bsc.bsc_ulFlags >> BSCB_HAZE) & 0xF, hp, vViewDir)) {
    return;
  }
  // Once found true the answer is kept, and later sectors skip the search. While it is false each
  // hazy sector asks again, because its own space is tested first.
  if (!re_bViewerInHaze) {
    re_bViewerInHaze = IsViewerInHaze(*this, bsc, vViewDir);
  }
  if (!re_bViewerInHaze && !(hp.hp_ulFlags & HPF_VISIBLEFROMOUTSIDE)) {
    return;
  }
  if (!_haze_bActive) {
    StartHaze(hp, pr.pr_vViewerPosition, pr.pr_mWorldToView);
  }
  re_bCurrentSectorHasHaze = TRUE;
}

// Appends the sector's vertices in their own order, so a brush vertex is found at bsc_ivvx0 plus
// its index in the sector. Clipping adds its vertices behind them, and later loops run from
// re_iViewVx0 to the end of the array, so a sector must be finished before the next one is begun.
void CRenderer::PreClipVertices(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  const CProjection3D &pr = *re_pbrCurrent->br_prProjection;
  re_iViewVx0 = re_avvxViewVertices.Count();
  bsc.bsc_ivvx0 = re_iViewVx0;
  const INDEX ctVertices = bsc.bsc_abvxVertices.Count();
  if (ctVertices == 0) {
    return;
  }
  CViewVertex *pvvx = &re_avvxViewVertices.Push(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    const FLOAT3D v = pr.pr_mObjectToView * bsc.bsc_abvxVertices[i].bvx_vRelative + pr.pr_vObjectToView;
    pvvx[i].vvx_fX = v(1);
    pvvx[i].vvx_fY = v(2);
    pvvx[i].vvx_fZ = v(3);
    // Each clip plane shifts one bit into these flags, so they have to start empty.
    pvvx[i].vvx_ulClipFlags = 0;
  }
  _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_VERTICES, ctVertices);
}

void CRenderer::PreClipPlanes(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  CAnyProjection3D &apr = re_pbrCurrent->br_prProjection;
  const CProjection3D &pr = *apr;
  const BOOL bPerspective = apr.IsPerspective();
  const FLOATmatrix3D &m = pr.pr_mObjectToViewRotation;
  for (INDEX i = 0; i < bsc.bsc_abplPlanes.Count(); i++) {
    CRenderPlane &rpl = *bsc.bsc_abplPlanes[i].bpl_prplRender;
    if (bPerspective) {
      const FLOAT3D vNormal = m * rpl.rpl_plRelative.Normal();
      // Rotating turns the normal, and moving by t adds normal % t to the distance. A floor with
      // its normal up at distance 0, moved to 2 below the viewer, gets distance -2.
      rpl.rpl_plView = FLOATplane3D(vNormal, vNormal % pr.pr_vObjectToView + rpl.rpl_plRelative.pl_distance);
      // The viewer is the origin of view space, so a negative distance means he is in front of the
      // plane. The margin of 0.01 also drops planes seen almost exactly edge on.
      rpl.rpl_bVisible = rpl.rpl_plView.pl_distance < -0.01f;
    } else {
      pr.Project(rpl.rpl_plRelative, rpl.rpl_plView);
      rpl.rpl_bVisible = pr.IsViewerPlaneVisible(rpl.rpl_plView);
    }
    // projections without depth leave the gradient as it is: flat, then
    rpl.rpl_pgOoK.pg_f00 = rpl.rpl_pgOoK.pg_fDOverDI = rpl.rpl_pgOoK.pg_fDOverDJ = 0.0f;
    pr.MakeOoKGradient(rpl.rpl_plView, rpl.rpl_pgOoK);
    // The origin is a point and is rotated and moved; the axes are directions and are only
    // rotated.
    rpl.rpl_mvView.mv_vOrigin = m * rpl.rpl_mvRelative.mv_vOrigin + pr.pr_vObjectToView;
    rpl.rpl_mvView.mv_vUAxis = m * rpl.rpl_mvRelative.mv_vUAxis;
    rpl.rpl_mvView.mv_vVAxis = m * rpl.rpl_mvRelative.mv_vVAxis;
  }
  _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_PLANES, bsc.bsc_abplPlanes.Count());
}

// Whether the polygon faces the viewer, and whether its plane was tested the other way round:
// a point light's own polygons are seen from behind, and a field brush from inside.
static BOOL FacesViewer(CRenderer &re, CBrushPolygon &bpo, BOOL &bFlipped)
{
  CRenderPlane &rpl = RenderPlaneOf(bpo);
  const BOOL bLightsOwn = re.re_bRenderingShadows && !re.re_bDirectionalShadows && re.re_ubLightIllum != 0 &&
                          bpo.bpo_bppProperties.bpp_ubIlluminationType == re.re_ubLightIllum;
  // A field brush is turned round only where its front is not visible, so either side of it can be
  // seen.
  bFlipped = bLightsOwn || (IsFieldBrush(*re.re_pbrCurrent) && !rpl.rpl_bVisible);
  if (!bFlipped) {
    return rpl.rpl_bVisible;
  }
  // Negating both normal and distance describes the same plane with its front on the other side.
  const FLOATplane3D plFlipped(-rpl.rpl_plView.Normal(), -rpl.rpl_plView.pl_distance);
  return re.re_pbrCurrent->br_prProjection->IsViewerPlaneVisible(plFlipped);
}

// Needs the view vertices and planes of the sector. Its screen polygons form one unbroken run,
// bsc_ispo0 and bsc_ctspo, which the clipping and MakeFinalPolygonEdges walk; detail polygons
// pushed after the count is taken stay out of that run.
void CRenderer::MakeNonDetailScreenPolygons(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  bsc.bsc_ispo0 = re_aspoScreenPolygons.Count();
  const BOOL bMirrored = re_pbrCurrent->br_prProjection->pr_bMirror;
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    const ULONG ulFlags = bpo.bpo_ulFlags;
    // These are left to MakeDetailScreenPolygons. That method does nothing while shadows are
    // rendered, so in that case they are taken here.
    if ((ulFlags & BPOF_DETAILPOLYGON) && !re_bRenderingShadows && !(ulFlags & BPOF_RENDERASPORTAL)) {
      continue;
    }
    // A polygon rejected below must not keep the pointer from an earlier view.
    bpo.bpo_pspoScreenPolygon = NULL;
    BOOL bFlipped;
    const BOOL bFacing = FacesViewer(*this, bpo, bFlipped);
    ULONG ulEdgeFlags = EDGES_MADE;
    if (!re_bRenderingShadows && (ulFlags & BPOF_DETAILPOLYGON) && (ulFlags & BPOF_DOUBLESIDED)) {
      // drawn from both sides
    } else if (!bFacing || (ulFlags & BPOF_INVISIBLE) || (re_bRenderingShadows && (ulFlags & BPOF_DOESNOTCASTSHADOW))) {
      // Mirroring turns an outline round, and so does looking at it from behind. One of them alone
      // needs a correction, reversed here or swapped later; both together cancel out and neither
      // flag is set.
      continue;
    } else if (bMirrored && !bFlipped) {
      ulEdgeFlags |= EDGES_REVERSED;
    } else if (bFlipped && !bMirrored) {
      ulEdgeFlags |= EDGES_SWAPPED;
    }
    _sfStats.IncrementCounter(CStatForm::SCI_POLYGONS);
    _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_SCREENPOLYGONS);
    CScreenPolygon &spo = *MakeScreenPolygon(bpo);
    MakeInitialPolygonEdges(bpo, spo, ulEdgeFlags);
  }
  bsc.bsc_ctspo = re_aspoScreenPolygons.Count() - bsc.bsc_ispo0;
}

// Writes two view vertex indices per edge into the clip source. Later stages work on indices
// alone, so the brush edges are not read again for clipping.
void CRenderer::MakeInitialPolygonEdges(CBrushPolygon &bpo, CScreenPolygon &spo, ULONG ulEdgeFlags)
{
  CBrushSector &bsc = *re_pbscCurrent;
  const INDEX ctEdges = bpo.bpo_abpePolygonEdges.Count();
  spo.scp_bSwapEdges = (ulEdgeFlags & EDGES_SWAPPED) != 0;
  spo.scp_ctEdgeVx = 2 * ctEdges;
  spo.scp_iEdgeVx0 = re_aiEdgeVxClipSrc.Count();
  if (ctEdges == 0) {
    return;
  }
  INDEX *piVx = &re_aiEdgeVxClipSrc.Push(2 * ctEdges);
  const BOOL bReversed = (ulEdgeFlags & EDGES_REVERSED) != 0;
  for (INDEX iEdge = 0; iEdge < ctEdges; iEdge++) {
    const CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[iEdge];
    const INDEX iVx0 = re_iViewVx0 + bsc.bsc_abvxVertices.Index(bpe.bpe_pbedEdge->bed_pbvxVertex0);
    const INDEX iVx1 = re_iViewVx0 + bsc.bsc_abvxVertices.Index(bpe.bpe_pbedEdge->bed_pbvxVertex1);
    // Two reversals cancel: the edge runs from its vertex 0 to its vertex 1 when neither the
    // polygon nor the edge asks for reversal, or when both do.
    const BOOL bOwnOrder = bReversed == (bpe.bpe_bReverse != 0);
    piVx[2 * iEdge] = bOwnOrder ? iVx0 : iVx1;
    piVx[2 * iEdge + 1] = bOwnOrder ? iVx1 : iVx0;
  }
}

// A brush selected by the editor's kind of selection.
static BOOL IsSelected(CRenderer &re, CBrushPolygon &bpo)
{
  switch (_wrpWorldRenderPrefs.wrp_stSelection) {
    case ST_ENTITIES: return (re.re_pbrCurrent->br_ulFlags & BRF_SELECTED) != 0;
    case ST_SECTORS:  return (re.re_pbscCurrent->bsc_ulFlags & BSCF_SELECTED) != 0;
    case ST_POLYGONS: return (bpo.bpo_ulFlags & BPOF_SELECTED) != 0;
    default:          return FALSE;
  }
}

// A field brush is drawn only in the editor: its polygons take the field's texture and are
// seen through.
static void DressAsField(CBrushPolygon &bpo, CFieldSettings &fs)
{
  // The changes go into the brush polygon itself, not into a copy for this view, so they last
  // beyond it.
  CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[0];
  bpt.bpt_toTexture.Copy(fs.fs_toTexture);
  bpt.bpt_colColor = fs.fs_colColor;
  bpt.bpt_ubScroll = 0;
  bpt.bpt_ubBlend = 2;
  bpt.bpt_ubFlags = 0;
  bpo.bpo_abptTextures[1].bpt_toTexture.SetData(NULL);
  bpo.bpo_abptTextures[2].bpt_toTexture.SetData(NULL);
  // The flags are replaced whole. From then on the polygon counts as a detail portal and is taken
  // by MakeNonDetailScreenPolygons.
  bpo.bpo_ulFlags = FIELD_POLYGON_FLAGS;
}

// Pushes the screen polygon, fills the drawing record inside it and links that record into one of
// four lists. The lists and the brush polygon hold addresses of the pushed element, so it has to
// stay in place while they are in use. The caller still supplies the edges or the triangles.
CScreenPolygon *CRenderer::MakeScreenPolygon(CBrushPolygon &bpo)
{
  CScreenPolygon &spo = re_aspoScreenPolygons.Push();
  ScenePolygon &sppo = spo.scp_spoScenePolygon;
  bpo.bpo_pspoScreenPolygon = &spo;
  sppo.spo_pbpoPolygon = &bpo;
  spo.scp_pbpoBrushPolygon = &bpo;
  // The record has no geometry until AddPolygonToScene supplies it, so being in a list does not by
  // itself give the polygon any triangles.
  sppo.spo_iFirstVertex = 0;
  sppo.spo_ctVertices = 0;
  sppo.spo_piElements = NULL;
  sppo.spo_ctElements = 0;
  spo.scp_bActive = TRUE;
  spo.scp_bHasSpans = FALSE;
  spo.scp_ubIllumination = bpo.bpo_bppProperties.bpp_ubIlluminationType;

  CBrush3D &br = *re_pbrCurrent;
  // Must come first, because the shadow map, the layers and the choice of list below all depend on
  // the flags and textures it writes.
  if (IsFieldBrush(br)) {
    DressAsField(bpo, *br.br_pfsFieldSettings);
  }

  CRenderPlane &rpl = RenderPlaneOf(bpo);
  spo.scp_fOoK0 = rpl.rpl_pgOoK.pg_f00;
  spo.scp_fOoKdI = rpl.rpl_pgOoK.pg_fDOverDI;
  spo.scp_fOoKdJ = rpl.rpl_pgOoK.pg_fDOverDJ;
  switch (_wrpWorldRenderPrefs.wrp_ftPolygons) {
    case FT_FLAT:        sppo.spo_colFlat = _wrpWorldRenderPrefs.wrp_colPolygons; break;
    // the sector's colour is the word the editor keeps with it
    case FT_SECTORCOLOR: sppo.spo_colFlat = re_pbscCurrent->bsc_ulEditorValue; break;
    default:             sppo.spo_colFlat = bpo.bpo_colColor; break;
  }
  const BOOL bShadowMap = _wrpWorldRenderPrefs.wrp_shtShadows != 0 && !(bpo.bpo_ulFlags & BPOF_NOSHADOWMAP);
  sppo.spo_psmShadowMap = bShadowMap ? &bpo.bpo_smShadowMap : NULL;

  // the shadow map lies on the plane's own frame, moved to its first texel
  CMappingDefinition mdShadow;
  // The shadow map offsets count in 1/1024 of a mapping unit: an offset of 512 becomes a shift of
  // -0.5.
  mdShadow.md_fUShift = -bpo.bpo_smShadowMap.sm_slOffsetU / 1024.0f;
  mdShadow.md_fVShift = -bpo.bpo_smShadowMap.sm_slOffsetV / 1024.0f;
  // Made even when the polygon has no shadow map, because the selected portal case further down
  // borrows this mapping.
  mdShadow.MakeMappingVectors(rpl.rpl_mvView, sppo.spo_amvMapping[3]);
  const CTextureBlending &tbShadow = re_pwoWorld->wo_atbTextureBlendings[bpo.bpo_bppProperties.bpp_ubShadowBlend];
  sppo.spo_aubFlags[3] = tbShadow.tb_ubBlendingType | STXF_CLAMPU | STXF_CLAMPV;
  sppo.spo_acolColors[3] = MulColors(bpo.bpo_colShadow, tbShadow.tb_colMultiply);

  for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
    SetOneTextureParameters(bpo, sppo, iLayer);
  }

  sppo.spo_ulFlags = 0;
  // Has to follow the loop above, which fills these pointers. Without them the flat colour is what
  // remains.
  if (_wrpWorldRenderPrefs.wrp_ftPolygons != FT_TEXTURE) {
    sppo.spo_aptoTextures[0] = sppo.spo_aptoTextures[1] = sppo.spo_aptoTextures[2] = NULL;
  }
  if (re_bCurrentSectorHasFog) {
    sppo.spo_ulFlags |= SPOF_RENDERFOG;
  }
  if (re_bCurrentSectorHasHaze) {
    sppo.spo_ulFlags |= SPOF_RENDERHAZE;
  }
  const BOOL bSelected = IsSelected(*this, bpo);
  if (bSelected) {
    sppo.spo_ulFlags |= SPOF_SELECTED;
  }
  if (bpo.bpo_ulFlags & BPOF_TRANSLUCENT) {
    sppo.spo_ulFlags |= SPOF_TRANSPARENT;
  }

  // background polygons, and the light's own polygons in its mask, sink behind everything
  CEntity *penBrush = br.br_penEntity;
  const BOOL bBackground = re_bBackgroundEnabled && (penBrush->en_ulFlags & ENF_BACKGROUND);
  if (bBackground || (re_ubLightIllum != 0 && re_ubLightIllum == spo.scp_ubIllumination)) {
    sppo.spo_ulFlags |= SPOF_BACKGROUND;
    // Only the constant term changes, not the slopes, so the polygon sinks by the same amount all
    // over the screen and polygons sunk this way keep their order among themselves.
    spo.scp_fOoK0 -= 2.0f;
  }
  spo.scp_ctInStack = 0;
  spo.scp_psedSpanStart = NULL;

  // References to the list heads, so that linking a record below changes the renderer's own
  // member. Records go in at the front, which leaves a list in the reverse of the order they were
  // made.
  ScenePolygon *&pspoOpaque = bBackground ? re_pspoFirstBackground : re_pspoFirst;
  ScenePolygon *&pspoTranslucent = bBackground ? re_pspoFirstBackgroundTranslucent : re_pspoFirstTranslucent;
  const FLOAT fOpacity = penBrush->GetOpacity();
  if (fOpacity < 1.0f) {
    // Opacity 0.5 gives 127. An opaque layer turns into an alpha layer with alpha (255 * 127) >> 8
    // = 126, and an alpha layer of 128 drops to 63. Added and multiplied layers are left as they
    // are.
    const SLONG slAlpha = SLONG(fOpacity * 255.0f);
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      UBYTE &ubFlags = sppo.spo_aubFlags[iLayer];
      COLOR &col = sppo.spo_acolColors[iLayer];
      const UBYTE ubBlend = ubFlags & STXF_BLEND_MASK;
      if (ubBlend == STXF_BLEND_OPAQUE) {
        ubFlags = (ubFlags & ~STXF_BLEND_MASK) | STXF_BLEND_ALPHA;
        col = (col & 0xFFFFFF00UL) | ((255 * slAlpha) >> 8);
      } else if (ubBlend == STXF_BLEND_ALPHA) {
        col = (col & 0xFFFFFF00UL) | (((col & 0xFF) * slAlpha) >> 8);
      }
    }
    bpo.bpo_ulFlags &= ~BPOF_RENDERTRANSLUCENT;
    // A see-through polygon made for shadows is linked into no list; the caller still gets it for
    // its edges.
    if (re_bRenderingShadows) {
      return &spo;
    }
    bpo.bpo_ulFlags |= BPOF_RENDERTRANSLUCENT;
    sppo.spo_pspoNext = pspoTranslucent;
    pspoTranslucent = &sppo;
    return &spo;
  }

  bpo.bpo_ulFlags &= ~BPOF_RENDERTRANSLUCENT;
  // A portal that is neither selected nor transparent falls through to the opaque list.
  if ((bpo.bpo_ulFlags & BPOF_RENDERASPORTAL) && (bSelected || (bpo.bpo_ulFlags & BPOF_TRANSPARENT))) {
    if (re_bRenderingShadows) {
      return &spo;
    }
    bpo.bpo_ulFlags |= BPOF_RENDERTRANSLUCENT;
    sppo.spo_pspoNext = pspoTranslucent;
    pspoTranslucent = &sppo;
    CTextureObject *ptoSelected = _wrpWorldRenderPrefs.wrp_ptoSelectedPortal;
    if (!(bpo.bpo_ulFlags & BPOF_TRANSPARENT) && ptoSelected != NULL) {
      // a portal shown only because it is selected wears the editor's portal texture
      sppo.spo_aptoTextures[0] = ptoSelected;
      sppo.spo_acolColors[0] = 0xFFFFFFFFUL;
      sppo.spo_aubFlags[0] = STXF_BLEND_ALPHA;
      // The factor grows with the diagonal of the polygon's box: a diagonal of 500 gives 0.5 and
      // halves both axes, while the origin stays that of the shadow mapping.
      const FLOAT fScale = bpo.bpo_boxBoundingBox.Size().Length() / 1000.0f;
      sppo.spo_amvMapping[0] = sppo.spo_amvMapping[3];
      sppo.spo_amvMapping[0].mv_vUAxis *= fScale;
      sppo.spo_amvMapping[0].mv_vVAxis *= fScale;
    }
    return &spo;
  }
  sppo.spo_pspoNext = pspoOpaque;
  pspoOpaque = &sppo;
  return &spo;
}

// A layer without a texture, or one switched off in the preferences, gets a NULL pointer and
// nothing else, so that pointer is what tells whether the layer exists.
void CRenderer::SetOneTextureParameters(CBrushPolygon &bpo, ScenePolygon &spo, INDEX iLayer)
{
  spo.spo_aptoTextures[iLayer] = NULL;
  CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[iLayer];
  CTextureData *ptd = bpt.bpt_toTexture.GetData();
  if (ptd == NULL || !_wrpWorldRenderPrefs.wrp_abTextureLayerOn[iLayer]) {
    return;
  }
  spo.spo_aptoTextures[iLayer] = &bpt.bpt_toTexture;
  const CTextureBlending &tb = re_pwoWorld->wo_atbTextureBlendings[bpt.bpt_ubBlend];
  UBYTE ubFlags = (bpt.bpt_ubFlags & (STXF_CLAMPU | STXF_CLAMPV | STXF_AFTERSHADOW)) | tb.tb_ubBlendingType;
  // The brush texture marks reflection with 0x10, which among the layer flags is a blending bit.
  // It is therefore translated here and left out of the mask above.
  if (bpt.bpt_ubFlags & 0x10) {
    ubFlags |= STXF_REFLECTIVE;
  }
  spo.spo_aubFlags[iLayer] = ubFlags;
  spo.spo_acolColors[iLayer] = MulColors(bpt.bpt_colColor, tb.tb_colMultiply);

  CRenderPlane &rpl = RenderPlaneOf(bpo);
  // Transformation 0 stands for none. For others the layer is mapped first and the mapping then
  // transformed, with the offsets left as stored.
  if (bpt.bpt_ubScroll != 0) {
    CMappingVectors mvLayer;
    bpt.bpt_mdMapping.MakeMappingVectors(rpl.rpl_mvView, mvLayer);
    re_pwoWorld->wo_attTextureTransformations[bpt.bpt_ubScroll].tt_mdTransformation.TransformMappingVectors(
      mvLayer, spo.spo_amvMapping[iLayer]);
    return;
  }
  // A clamped texture has just one image, and a shift by whole tiles would move it off its place.
  // Clamping in one direction is enough to keep both offsets.
  if (bpt.bpt_ubFlags & (STXF_CLAMPU | STXF_CLAMPV)) {
    bpt.bpt_mdMapping.MakeMappingVectors(rpl.rpl_mvView, spo.spo_amvMapping[iLayer]);
    return;
  }
  // A repeated texture may be shifted by whole tiles: keeping the offsets near the plane's own
  // reference point keeps the coordinates small, and precise, wherever the polygon lies.
  const FLOATplane3D &pl = rpl.rpl_plRelative;
  const CMappingVectors &mv = rpl.rpl_mvRelative;
  // Normal times distance is the point of the plane nearest the brush origin, taken here relative
  // to the mapping origin. The dot products below turn it into plane coordinates.
  const FLOAT3D vReference = pl.Normal() * pl.pl_distance - mv.mv_vOrigin;
  const FLOAT fU = vReference % mv.mv_vUAxis, fV = vReference % mv.mv_vVAxis;
  CMappingDefinition md = bpt.bpt_mdMapping;
  md.md_fUShift = RebaseMappingOffset(md.md_fUShift, md.md_fUFromS * fU + md.md_fUFromT * fV, ptd->td_mexWidth);
  md.md_fVShift = RebaseMappingOffset(md.md_fVShift, md.md_fVFromS * fU + md.md_fVFromT * fV, ptd->td_mexHeight);
  md.MakeMappingVectors(rpl.rpl_mvView, spo.spo_amvMapping[iLayer]);
}

// Cuts the sector's polygons by one plane after another, each working on what the last one left.
// The order also fixes which bit of the vertex clip flags belongs to which plane.
void CRenderer::ClipToAllPlanes(CAnyProjection3D &prProjection)
{
  const CProjection3D &pr = *prProjection;
  // a little inside the side planes, so that edges on them stay in the box
  const FLOATplane3D *applSides[4] = {&pr.pr_plClipTop, &pr.pr_plClipBottom, &pr.pr_plClipLeft, &pr.pr_plClipRight};
  for (const FLOATplane3D *ppl : applSides) {
    // Lowering the distance gives a point exactly on the side plane the value 0.001, and
    // ClipOnePolygon keeps only values above zero.
    ClipToOnePlane(FLOATplane3D(ppl->Normal(), ppl->pl_distance - 0.001f));
  }
  // The value tested becomes -z - near: with near 0.5, depth z = -2 gives 1.5 and is kept, while z
  // = -0.25 gives -0.25 and is cut.
  ClipToOnePlane(FLOATplane3D(FLOAT3D(0.0f, 0.0f, -1.0f), pr.pr_fNearClipDistance));
  // A far distance of zero or less means the view has no far plane.
  if (pr.pr_fFarClipDistance > 0.0f) {
    ClipToOnePlane(FLOATplane3D(FLOAT3D(0.0f, 0.0f, 1.0f), -pr.pr_fFarClipDistance));
  }
  if (pr.pr_bMirror || pr.pr_bViewClipPlane) {
    ClipToOnePlane(pr.pr_plMirrorView);
  }
}

// Measures the sector's vertices against the plane, those made by earlier planes included. If none
// is outside, the edge lists stay untouched; otherwise they are rewritten for all the sector's
// polygons, and the source again holds the current state.
void CRenderer::ClipToOnePlane(const FLOATplane3D &plView)
{
  re_plClipPlane = plView;
  const FLOAT3D &vN = plView.Normal();
  ULONG ulAnyOutside = 0;
  for (INDEX i = re_iViewVx0; i < re_avvxViewVertices.Count(); i++) {
    CViewVertex &vvx = re_avvxViewVertices[i];
    vvx.vvx_fD = vN(1) * vvx.vvx_fX + vN(2) * vvx.vvx_fY + vN(3) * vvx.vvx_fZ - plView.pl_distance;
    const ULONG ulOutside = std::signbit(vvx.vvx_fD) ? 0x80000000UL : 0;
    // The newest plane takes the top bit and older ones move down. A vertex outside the first
    // plane but inside the second goes from 0x80000000 to 0x40000000.
    vvx.vvx_ulClipFlags = (vvx.vvx_ulClipFlags >> 1) | ulOutside;
    ulAnyOutside |= ulOutside;
  }
  if (ulAnyOutside == 0) {
    return;
  }
  CBrushSector &bsc = *re_pbscCurrent;
  // Even polygons the plane does not touch must be copied across, because after the swap their old
  // indices are gone.
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    ClipOnePolygon(re_aspoScreenPolygons[bsc.bsc_ispo0 + i]);
  }
  SwapStackArrays(re_aiEdgeVxClipSrc, re_aiEdgeVxClipDst);
  re_aiEdgeVxClipDst.PopAll();
}

// A new view vertex on the clip plane between two; pushing may move the array, so the caller
// holds indices.
static INDEX NewVertexBetween(CStaticStackArray<CViewVertex> &avvx, INDEX iA, INDEX iB, INDEX iFrom, FLOAT fFactor)
{
  CViewVertex &vvxNew = avvx.Push();
  // Taken only after the push, since references from before it could point into the old array.
  const CViewVertex &vvxA = avvx[iA], &vvxB = avvx[iB], &vvxFrom = avvx[iFrom];
  vvxNew.vvx_fX = vvxFrom.vvx_fX - (vvxA.vvx_fX - vvxB.vvx_fX) * fFactor;
  vvxNew.vvx_fY = vvxFrom.vvx_fY - (vvxA.vvx_fY - vvxB.vvx_fY) * fFactor;
  vvxNew.vvx_fZ = vvxFrom.vvx_fZ - (vvxA.vvx_fZ - vvxB.vvx_fZ) * fFactor;
  vvxNew.vvx_fD = 0.0f;
  vvxNew.vvx_ulClipFlags = 0;
  return avvx.Count() - 1;
}

// Copies the edges that remain from source to destination in their own direction, shortening those
// that cross the plane, and collects the new vertices so that the gap can be closed.
void CRenderer::ClipOnePolygon(CScreenPolygon &spo)
{
  const INDEX iEdgeVx0 = spo.scp_iEdgeVx0, ctEdgeVx = spo.scp_ctEdgeVx;
  const INDEX iDst0 = re_aiEdgeVxClipDst.Count();
  for (INDEX i = 0; i < ctEdgeVx; i += 2) {
    const INDEX iA = re_aiEdgeVxClipSrc[iEdgeVx0 + i], iB = re_aiEdgeVxClipSrc[iEdgeVx0 + i + 1];
    const FLOAT fK = re_avvxViewVertices[iA].vvx_fD, fL = re_avvxViewVertices[iB].vvx_fD;
    const BOOL bAInside = fK > 0.0f, bBInside = fL > 0.0f;
    // An edge lying on the plane counts as outside. Where the outline is cut open,
    // GenerateClipEdges supplies the edge along the plane.
    if (!bAInside && !bBInside) {
      continue;
    }
    INDEX iFrom = iA, iTo = iB;
    if (!bAInside) {
      // With distances -1 at A and 3 at B the factor is 0.25; for X going from 0 to 8 the new X is
      // 0 - (0 - 8) * 0.25 = 2. The divisor cannot be zero, because one distance is above zero and
      // the other is not.
      iFrom = NewVertexBetween(re_avvxViewVertices, iA, iB, iA, fK / (fK - fL));
      re_aiClipBuffer.Push() = iFrom;
    } else if (!bBInside) {
      // Here the step starts from B. With distances 3 and -1 the factor is -0.25; for X going from
      // 8 to 0 the new X is 0 - (8 - 0) * -0.25 = 2.
      iTo = NewVertexBetween(re_avvxViewVertices, iA, iB, iB, fL / (fK - fL));
      re_aiClipBuffer.Push() = iTo;
    }
    INDEX *piDst = &re_aiEdgeVxClipDst.Push(2);
    piDst[0] = iFrom;
    piDst[1] = iTo;
  }
  if (re_aiClipBuffer.Count() > 0) {
    GenerateClipEdges(spo);
  }
  // Set even if no edge is left; a count of zero then makes MakeFinalPolygonEdges pass the polygon
  // by.
  spo.scp_iEdgeVx0 = iDst0;
  spo.scp_ctEdgeVx = re_aiEdgeVxClipDst.Count() - iDst0;
}

// Closes an outline cut open by the clip plane. The new vertices all lie on the line where the two
// planes meet, whose direction is the cross product of the normals; sorted along it, they pair up
// into the missing edges.
void CRenderer::GenerateClipEdges(CScreenPolygon &spo)
{
  const FLOAT3D vDirection = re_plClipPlane.Normal() * RenderPlaneOf(*spo.scp_pbpoBrushPolygon).rpl_plView.Normal();
  const FLOAT fX = std::fabs(vDirection(1)), fY = std::fabs(vDirection(2)), fZ = std::fabs(vDirection(3));
  INDEX iAxis;
  // The largest component is the axis along which the vertices lie furthest apart, which makes the
  // comparison most reliable.
  if (fZ > fX && fZ > fY) {
    iAxis = 3;
  } else if (fY > fX) {
    iAxis = 2;
  } else {
    iAxis = 1;
  }
  // Set only now, after the last new vertex of this polygon was pushed, because a push may move
  // the array. X, Y and Z follow one another, so the axis number picks the coordinate.
  _aVertices = &re_avvxViewVertices[0].vvx_fX + (iAxis - 1);
  const INDEX ctClip = re_aiClipBuffer.Count();
  // Sorting follows the sign of the direction, so that each pair runs along it. For direction (0,
  // -3, 1) the axis is Y and the order is descending.
  qsort(&re_aiClipBuffer[0], ctClip, sizeof(INDEX),
        vDirection(iAxis) >= 0.0f ? qsort_CompareVertices_plus : qsort_CompareVertices_minus);
  // An outline with a notch can cross the plane four times: vertices 0-1 and 2-3 become edges, and
  // the stretch from 1 to 2 stays open because it is outside the polygon.
  for (INDEX i = 0; i + 1 < ctClip; i += 2) {
    INDEX *piDst = &re_aiEdgeVxClipDst.Push(2);
    piDst[0] = re_aiClipBuffer[i];
    piDst[1] = re_aiClipBuffer[i + 1];
  }
  // ClipOnePolygon takes a filled buffer as the sign of a cut, so it must be empty for the next
  // polygon.
  re_aiClipBuffer.PopAll();
}

// Runs after clipping, so that vertices made by the clip planes get screen positions as well.
void CRenderer::PostClipVertices(void)
{
  CAnyProjection3D &apr = re_pbrCurrent->br_prProjection;
  if (apr.IsPerspective()) {
    const CPerspectiveProjection3D &ppr = (const CPerspectiveProjection3D &)*apr;
    const FLOAT fRatioI = ppr.ppr_fRatioX, fRatioJ = ppr.ppr_fRatioY;
    const FLOAT fCenterI = ppr.pr_vScreenCenter(1), fCenterJ = ppr.pr_vScreenCenter(2);
    for (INDEX i = re_iViewVx0; i < re_avvxViewVertices.Count(); i++) {
      CViewVertex &vvx = re_avvxViewVertices[i];
      // Depth is negative in front of the viewer, which turns the sign of the quotient: a vertex
      // at (3, 3, -6) lands at I = centre - ratio / 2 and J = centre + ratio / 2.
      vvx.vvx_fI = vvx.vvx_fX * fRatioI / vvx.vvx_fZ + fCenterI;
      vvx.vvx_fJ = fCenterJ - vvx.vvx_fY * fRatioJ / vvx.vvx_fZ;
    }
    return;
  }
  for (INDEX i = re_iViewVx0; i < re_avvxViewVertices.Count(); i++) {
    CViewVertex &vvx = re_avvxViewVertices[i];
    FLOAT3D vScreen(0.0f, 0.0f, 0.0f);
    apr->PostClip(FLOAT3D(vvx.vvx_fX, vvx.vvx_fY, vvx.vvx_fZ), vScreen);
    vvx.vvx_fI = vScreen(1);
    vvx.vvx_fJ = vScreen(2);
  }
}

// Moves the finished index pairs into the main array, where they outlast the sector, and points
// each polygon at its new place.
void CRenderer::MakeFinalPolygonEdges(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  for (INDEX i = 0; i < bsc.bsc_ctspo; i++) {
    CScreenPolygon &spo = re_aspoScreenPolygons[bsc.bsc_ispo0 + i];
    if (spo.scp_ctEdgeVx == 0) {
      continue;
    }
    const INDEX iMain0 = re_aiEdgeVxMain.Count();
    INDEX *piMain = &re_aiEdgeVxMain.Push(spo.scp_ctEdgeVx);
    for (INDEX j = 0; j < spo.scp_ctEdgeVx; j++) {
      piMain[j] = re_aiEdgeVxClipSrc[spo.scp_iEdgeVx0 + j];
    }
    spo.scp_iEdgeVx0 = iMain0;
  }
  // Emptied for the next sector, whose edges start again from the front of the source.
  re_aiEdgeVxClipSrc.PopAll();
  re_aiEdgeVxClipDst.PopAll();
}

// Detail polygons are not cut: they are either left out or sent to the scene whole. The test for
// that reads the clip flags of the vertices, so for a sector partly in view it must come after the
// clipping.
void CRenderer::MakeDetailScreenPolygons(void)
{
  if (re_bRenderingShadows || !wld_bRenderDetailPolygons) {
    return;
  }
  CBrushSector &bsc = *re_pbscCurrent;
  const BOOL bPartly = (bsc.bsc_ulFlags & BSCF_NEEDSCLIPPING) != 0;
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    // a detail portal beyond its pretender distance is drawn here as the solid polygon it is
    if (!(bpo.bpo_ulFlags & BPOF_DETAILPOLYGON) || (bpo.bpo_ulFlags & BPOF_RENDERASPORTAL)) {
      continue;
    }
    bpo.bpo_pspoScreenPolygon = NULL;
    BOOL bFlipped;
    const BOOL bFacing = FacesViewer(*this, bpo, bFlipped);
    if (!(bpo.bpo_ulFlags & BPOF_DOUBLESIDED) && (!bFacing || (bpo.bpo_ulFlags & BPOF_INVISIBLE))) {
      continue;
    }
    if (bPartly) {
      // wholly outside one of the planes
      ULONG ulAllOutside = 0xFFFFFFFFUL;
      for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
        const INDEX iVx = re_iViewVx0 + bsc.bsc_abvxVertices.Index(bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge->bed_pbvxVertex0);
        const INDEX iVx1 = re_iViewVx0 + bsc.bsc_abvxVertices.Index(bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge->bed_pbvxVertex1);
        ulAllOutside &= re_avvxViewVertices[iVx].vvx_ulClipFlags & re_avvxViewVertices[iVx1].vvx_ulClipFlags;
      }
      if (ulAllOutside != 0) {
        continue;
      }
    }
    _sfStats.IncrementCounter(CStatForm::SCI_DETAILPOLYGONS);
    _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_DETAILPOLYGONS);
    CScreenPolygon &spo = *MakeScreenPolygon(bpo);
    // Portals were passed over above, but MakeScreenPolygon turns a field brush's polygon into
    // one, so the flag has to be read again here.
    if (bpo.bpo_ulFlags & BPOF_RENDERASPORTAL) {
      PassPortal(spo);
    } else {
      AddPolygonToScene(&spo);
    }
  }
}

// Gives the polygon's record its triangles. It copies the whole polygon's view vertices, not the
// clipped outline, which serves only the scan.
void CRenderer::AddPolygonToScene(CScreenPolygon *pspo)
{
  CBrushPolygon *pbpo = pspo->scp_pbpoBrushPolygon;
  if (pbpo == NULL) {
    return;
  }
  CBrushPolygon &bpo = *pbpo;
  // A hidden polygon is shown only while it is selected and the editor is selecting polygons.
  if ((bpo.bpo_ulFlags & BPOF_HIDDEN) &&
      !((bpo.bpo_ulFlags & BPOF_SELECTED) && _wrpWorldRenderPrefs.wrp_stSelection == ST_POLYGONS)) {
    return;
  }
  ScenePolygon &sppo = pspo->scp_spoScenePolygon;
  const CBrushSector &bsc = *bpo.bpo_pbscSector;
  const INDEX ctVertices = bpo.bpo_apbvxTriangleVertices.Count();
  // Kept as an index, since the vertex array may move as it grows.
  sppo.spo_iFirstVertex = _avtxScene.Count();
  sppo.spo_ctVertices = ctVertices;
  FLOAT fNearestZ = 123456790.0f;
  if (ctVertices > 0) {
    GFXVertex3 *pvtx = &_avtxScene.Push(ctVertices);
    // The start comes from the polygon's own sector, not from re_iViewVx0, so this also works when
    // another sector is current.
    const INDEX iViewVx0 = bsc.bsc_ivvx0;
    for (INDEX i = 0; i < ctVertices; i++) {
      const CViewVertex &vvx = re_avvxViewVertices[iViewVx0 + bsc.bsc_abvxVertices.Index(bpo.bpo_apbvxTriangleVertices[i])];
      pvtx[i].x = vvx.vvx_fX;
      pvtx[i].y = vvx.vvx_fY;
      pvtx[i].z = vvx.vvx_fZ;
      fNearestZ = std::min(fNearestZ, -vvx.vvx_fZ);
    }
  }
  // No point of a plane is nearer than the plane itself, so the plane's distance is a lower limit
  // when vertices lie beside or behind the viewer. With plane distance -3 and a vertex at z = 1,
  // the vertices give -1 and the result is 3.
  sppo.spo_fNearestDepth = std::max(-RenderPlaneOf(bpo).rpl_plView.pl_distance, fNearestZ);
  sppo.spo_ctElements = bpo.bpo_aiTriangleElements.Count();
  sppo.spo_piElements = sppo.spo_ctElements > 0 ? &bpo.bpo_aiTriangleElements[0] : NULL;
  _sfStats.IncrementCounter(CStatForm::SCI_SCENE_TRIANGLES, sppo.spo_ctElements / 3);
}
