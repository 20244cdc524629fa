// Which brush sectors, brushes, terrains and models take part in a view. Visibility starts
// from the sectors around the viewer, found by a sphere flood through portals, and grows
// while the scan runs: a portal that shows on a scan line adds the sectors behind it. Each
// added sector is tested against the frustum, its polygons go to the screen and the entities
// standing in it are collected. Non-zoning brushes (doors, platforms and other movers) come
// in through the sectors they stand in.

#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Rendering/SelectOnRender.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/OBBox.h>
#include <Engine/Physics/ActiveSectors.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>

#include <algorithm>

// Visibility flags live in the low half of a sector's visibility word, the classes of the
// non-zoning brushes it hides in the high half; an entity's vis tweaks are laid out alike.
#define VIS_FLAGS    0x0000FFFFUL
#define VIS_CLASSES  0xFFFF0000UL

// Steps back from the list node embedded in a sector to the sector itself by the member's offset.
// It holds only for nodes of bsc_lnInActiveSectors, which serve both the flood's local queue and
// re_lhActiveSectors, so both kinds of list can be unpacked with it.
static CBrushSector &SectorOfNode(CListNode &ln)
{
  return *(CBrushSector *)((UBYTE *)&ln - offsetof(CBrushSector, bsc_lnInActiveSectors));
}

static BOOL IsFieldBrush(const CBrush3D &br)
{
  return br.br_pfsFieldSettings != NULL;
}

// Compares mip pointers: the sector counts only if its mip is the very one the brush returns as
// its first, whatever distance the brush is seen from.
static BOOL IsInFirstMip(CBrushSector &bsc)
{
  return bsc.bsc_pbmBrushMip == bsc.bsc_pbmBrushMip->bm_pbrBrush->GetFirstMip();
}

BOOL CRenderer::IsVisTweakSelection(void) const
{
  return _wrpWorldRenderPrefs.wrp_bUseVisTweaks && _pselbscVisTweaks != NULL && _pselbscVisTweaks->Count() > 0;
}

// The sectors a view starts from tell which visibility flags it shows.
void CRenderer::UpdateVisFlags(CBrushSector &bsc)
{
  // With a vis tweak selection AddInitialSectors has already fixed both flag words from the
  // selected sectors, so the sectors found around the viewer must not change them.
  if (IsVisTweakSelection()) {
    return;
  }
  // A show-only sector replaces the show-only word, so the last one entered wins. Other sectors
  // accumulate: entering one with 0x0001 and one with 0x0004 leaves 0x0005 in re_ulVisFlags, and a
  // brush tweaked with either bit is then left out by AddNonZoningBrush.
  if (bsc.bsc_ulFlags2 & BSCF2_SHOWONLY) {
    re_ulVisTweakFlags = bsc.bsc_ulFlags3 & VIS_FLAGS;
  } else {
    re_ulVisFlags |= bsc.bsc_ulFlags3 & VIS_FLAGS;
  }
}

// Reads the brush's own projection, so PrepareBrush has to have run for the brush in this view
// before its mip is chosen.
FLOAT CRenderer::MipFactorOf(CBrush3D &br) const
{
  return _wrpWorldRenderPrefs.GetCurrentMipBrushingFactor(br.br_prProjection->MipFactor());
}

// Entities flagged as background get the background projection only while the background is
// enabled; otherwise they fall back to the main one. PrepareBrush and IsSectorVisible both choose
// through here, so a brush is placed and tested against the same view.
CAnyProjection3D &CRenderer::ProjectionOf(CEntity &en)
{
  if (re_bBackgroundEnabled && (en.en_ulFlags & ENF_BACKGROUND)) {
    return re_prBackgroundProjection;
  }
  return re_prProjection;
}

// The world's background viewer sees the background brushes with the view's orientation
// from where it stands, behind everything else in the depth buffer.
void CRenderer::SetupBackground(void)
{
  // Cleared before the early return, so a view without a background does not keep the setting of
  // the view before it.
  re_bBackgroundEnabled = FALSE;
  CEntity *penBackground = re_pwoWorld->GetBackgroundViewer();
  if (re_bRenderingShadows || !_wrpWorldRenderPrefs.wrp_bBackgroundOn || penBackground == NULL) {
    return;
  }
  re_bBackgroundEnabled = TRUE;
  re_penBackgroundViewer = penBackground;
  re_prBackgroundProjection = re_prProjection;

  CPlacement3D plView = re_prProjection->pr_plViewer;
  // The view's position is dropped and only its orientation kept. RelativeToAbsoluteSmooth then
  // places that orientation at the background viewer, so walking through the world does not shift
  // the background, while turning does.
  plView.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  CPlacement3D plBackground = penBackground->GetLerpedPlacement();
  if (re_prProjection->pr_bMirror) {
    const FLOATplane3D &plMirror = re_prProjection->pr_plMirror;
    // Reflects the background viewer's position through the mirror plane by moving it back along
    // the normal by twice its distance. With the plane's normal (0, 1, 0) through the origin, a
    // viewer at height 3 moves by -6 to height -3.
    plBackground.pl_vPosition -= plMirror.Normal() * (2.0f * plMirror.PointDistance(plBackground.pl_vPosition));
  }
  plView.RelativeToAbsoluteSmooth(plBackground);

  CProjection3D &pr = *re_prBackgroundProjection;
  pr.pr_plViewer = plView;
  pr.pr_plObject = CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
  pr.pr_fFarClipDistance = -1.0f;
  // The background gets the last tenth of the depth range, 0.9 to 1.0. Prepare comes after all
  // these fields are set, since it works out the projection from them.
  pr.pr_fDepthBufferNear = 0.9f;
  pr.pr_fDepthBufferFar = 1.0f;
  pr.pr_bViewClipPlane = FALSE;
  pr.Prepare();
}

void CRenderer::AddInitialSectors(void)
{
  re_ulVisFlags = 0;
  re_ulVisTweakFlags = 0;
  re_bViewerInHaze = FALSE;
  if (IsVisTweakSelection()) {
    // Starts from all flags set and narrows with each selected sector, so only flags common to all
    // the selected sectors that are not show-only remain: 0x0003 and 0x0006 leave 0x0002.
    // UpdateVisFlags, by contrast, joins flags with OR.
    re_ulVisFlags = VIS_FLAGS;
    for (INDEX i = 0; i < _pselbscVisTweaks->Count(); i++) {
      CBrushSector &bsc = (*_pselbscVisTweaks)[i];
      if (bsc.bsc_ulFlags2 & BSCF2_SHOWONLY) {
        re_ulVisTweakFlags = bsc.bsc_ulFlags3 & VIS_FLAGS;
      } else {
        re_ulVisFlags &= bsc.bsc_ulFlags3 & VIS_FLAGS;
      }
    }
  }

  // Has to precede the adding of sectors and entities, because ProjectionOf reads the background
  // switch and projection set here as soon as the first brush is prepared.
  SetupBackground();

  const FLOAT3D vViewPosition = re_prProjection->pr_plViewer.pl_vPosition;
  if (re_penViewer != NULL) {
    AddZoningSectorsAroundEntity(re_penViewer, vViewPosition);
    if (re_penViewer->en_RenderType == CEntity::RT_MODEL || re_penViewer->en_RenderType == CEntity::RT_EDITORMODEL) {
      AddModelEntity(re_penViewer);
    }
  } else if (re_pcspoViewPolygons != NULL) {
    // a mirror view starts from the sectors of the mirror's polygons
    for (INDEX i = 0; i < re_pcspoViewPolygons->Count(); i++) {
      CBrushSector &bsc = *(*re_pcspoViewPolygons)[i].scp_pbpoBrushPolygon->bpo_pbscSector;
      CBrush3D &br = *bsc.bsc_pbmBrushMip->bm_pbrBrush;
      CEntity *pen = br.br_penEntity;
      // A polygon of a non-zoning brush has no zoning sector of its own to start from, so the
      // sectors its entity stands in are flooded instead. For a zoning brush the polygon's own
      // sector is enough and no flood is made.
      if (!(pen->en_ulFlags & ENF_ZONING)) {
        AddZoningSectorsAroundEntity(pen, pen->en_plPlacement.pl_vPosition);
      } else if (!IsFieldBrush(br)) {
        AddGivenZoningSector(&bsc);
      }
    }
  } else {
    // For shadows re_boxViewer is used as it already stands; for other views it is built here
    // around the view position, with the preference giving its half size.
    if (!re_bRenderingShadows) {
      re_boxViewer = FLOATaabbox3D(vViewPosition, _wrpWorldRenderPrefs.wrp_fViewBoxHalfSize);
    }
    AddZoningSectorsAroundBox(re_boxViewer);
    if (_wrpWorldRenderPrefs.wrp_bEditorModelsOn) {
      AddEntitiesInBox(re_boxViewer);
    }
  }

  // a viewer outside every sector sees the whole world
  if (wld_bAlwaysAddAll || (!re_bRenderingShadows && re_lhActiveSectors.IsEmpty())) {
    AddAllEntities();
  }
  // Comes after the emptiness test above. Were the background's sectors added first, the active
  // list would no longer be empty and a viewer outside every sector would not get the whole world.
  if (re_bBackgroundEnabled) {
    AddZoningSectorsAroundEntity(re_penBackgroundViewer, re_penBackgroundViewer->en_plPlacement.pl_vPosition);
  }
}

// The flood queues sectors through their own list node, so a linked node means queued or
// added, and the queue allocates nothing.
void CRenderer::AddZoningSectorsAroundEntity(CEntity *pen, const FLOAT3D &vEyesPos)
{
  re_vdViewSphere = DOUBLE3D(vEyesPos(1), vEyesPos(2), vEyesPos(3));
  // With a near clip distance of 0.25 the sphere's radius is 0.375. Sectors that this small sphere
  // reaches through a portal are taken at once, without waiting for the portal to show on a scan
  // line.
  re_dViewSphereR = 1.5 * re_prProjection->pr_fNearClipDistance;

  CListHead lhQueue;
  // The sectors linked to the entity are queued without a sphere test; only those reached later
  // through portals are tested against the sphere.
  FOREACHINLIST(CRelationLnk, rl_lnDst, pen->en_rdSectors, itlnk) {
    CBrushSector &bsc = SectorOfLink(*itlnk);
    if (!bsc.bsc_lnInActiveSectors.IsLinked()) {
      lhQueue.AddTail(bsc.bsc_lnInActiveSectors);
    }
  }

  while (!lhQueue.IsEmpty()) {
    // RemHead unlinks the node before the sector is handed on. AddActiveSector returns at once for
    // a linked node, so a sector still in the queue would never be added.
    CBrushSector &bsc = SectorOfNode(lhQueue.RemHead());
    AddGivenZoningSector(&bsc);
    // AddGivenZoningSector leaves the sector unlinked if it belongs to a field brush or is not in
    // the first mip, and the flood does not spread from it. A sector outside the frustum does stay
    // linked, so the flood still passes through it.
    if (!bsc.bsc_lnInActiveSectors.IsLinked()) {
      continue;
    }
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
      // Only passable polygons lead on to other sectors. Whether one is drawn as a portal or as
      // its pretender plays no part here.
      if (!(bpo.bpo_ulFlags & BPOF_PASSABLE)) {
        continue;
      }
      FOREACHINLIST(CRelationLnk, rl_lnSrc, bpo.bpo_rsOtherSideSectors, itlnk) {
        CBrushSector &bscOther = SectorBehindPortal(*itlnk);
        if (!bscOther.bsc_lnInActiveSectors.IsLinked() &&
            bscOther.bsc_pbspBSPTree->TestSphere(re_vdViewSphere, re_dViewSphereR) >= 0) {
          lhQueue.AddTail(bscOther.bsc_lnInActiveSectors);
        }
      }
    }
  }
}

void CRenderer::AddZoningSectorsAroundBox(const FLOATaabbox3D &boxNear)
{
  const FLOAT3D vCenter = boxNear.Center();
  re_vdViewSphere = DOUBLE3D(vCenter(1), vCenter(2), vCenter(3));
  re_dViewSphereR = 1.5 * re_prProjection->pr_fNearClipDistance;
  // Half the box's diagonal, the radius of the sphere that encloses the box. The BSP test below
  // uses it in place of the smaller flood radius.
  const DOUBLE dRadius = boxNear.Size().Length() / 2.0;

  CDynamicContainer<CEntity> &cenAll = re_pwoWorld->wo_cenAllEntities;
  for (INDEX iEntity = 0; iEntity < cenAll.Count(); iEntity++) {
    CEntity &en = cenAll[iEntity];
    const BOOL bBrush = en.en_RenderType == CEntity::RT_BRUSH ||
                        (en.en_RenderType == CEntity::RT_FIELDBRUSH && _wrpWorldRenderPrefs.wrp_bFieldBrushesOn);
    if (!bBrush || !(en.en_ulFlags & ENF_ZONING)) {
      continue;
    }
    // Every zoning brush of a kind that is shown is prepared, even if none of its sectors turns
    // out to be near, because the choice of its mip needs its projection.
    PrepareBrush(&en);
    CBrushMip *pbm = en.en_pbrBrush->GetBrushMipByDistance(MipFactorOf(*en.en_pbrBrush));
    if (pbm == NULL) {
      continue;
    }
    for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
      CBrushSector &bsc = pbm->bm_abscSectors[iSector];
      // The bounding box is a first, coarse test; the BSP tree then decides whether the sphere
      // really reaches into the sector. Hidden sectors still count when shadows are rendered.
      if (!bsc.bsc_boxBoundingBox.HasContactWith(boxNear) ||
          (!re_bRenderingShadows && (bsc.bsc_ulFlags & BSCF_HIDDEN))) {
        continue;
      }
      if (bsc.bsc_pbspBSPTree->TestSphere(re_vdViewSphere, dRadius) >= 0) {
        AddActiveSector(bsc);
        UpdateVisFlags(bsc);
      }
    }
  }
}

void CRenderer::AddGivenZoningSector(CBrushSector *pbsc)
{
  CBrush3D &br = *pbsc->bsc_pbmBrushMip->bm_pbrBrush;
  if (IsFieldBrush(br)) {
    return;
  }
  PrepareBrush(br.br_penEntity);
  // Set after PrepareBrush, which clears the flag the first time it meets a brush in a view.
  // PassPortal reads it later to keep such a brush in its nearest mip.
  br.br_ulFlags |= BRF_ZONINGENTERED;
  if (IsInFirstMip(*pbsc)) {
    AddActiveSector(*pbsc);
    UpdateVisFlags(*pbsc);
  }
}

void CRenderer::AddActiveSector(CBrushSector &bscSector)
{
  if (bscSector.bsc_lnInActiveSectors.IsLinked()) {
    return;
  }
  // Linked before any visibility test, so a rejected sector stays in the list marked invisible and
  // is not tested again in this view. The link also ends the recursion when brushes and sectors
  // lead back to each other.
  re_lhActiveSectors.AddTail(bscSector.bsc_lnInActiveSectors);

  CBrush3D &br = *bscSector.bsc_pbmBrushMip->bm_pbrBrush;
  if (IsFieldBrush(br) && !_wrpWorldRenderPrefs.wrp_bFieldBrushesOn) {
    bscSector.bsc_ulFlags |= BSCF_INVISIBLE;
    return;
  }
  const INDEX iVisible = IsSectorVisible(br, bscSector);
  if (iVisible < 0) {
    bscSector.bsc_ulFlags |= BSCF_INVISIBLE;
    return;
  } else if (iVisible > 0) {
    // A sector wholly inside the frustum needs no clipping, so ClipToAllPlanes is skipped for it
    // below. One that crosses the frustum gets the clipping flag, and either result clears a stale
    // invisible mark.
    bscSector.bsc_ulFlags &= ~(BSCF_NEEDSCLIPPING | BSCF_INVISIBLE);
  } else {
    bscSector.bsc_ulFlags = (bscSector.bsc_ulFlags | BSCF_NEEDSCLIPPING) & ~BSCF_INVISIBLE;
  }

  // The steps below take their sector and brush from these two members rather than from arguments,
  // so nothing may add another sector until they are done.
  re_pbscCurrent = &bscSector;
  re_pbrCurrent = &br;
  _sfStats.IncrementCounter(CStatForm::SCI_SECTORS);

  if (br.br_prProjection.IsPerspective()) {
    SetupFogAndHaze();
  }
  // The order matters: FindPretenders measures distances on view-space vertices, and clipping
  // comes before PostClipVertices and the making of the final edges.
  PreClipVertices();
  PreClipPlanes();
  if (_wrpWorldRenderPrefs.wrp_ftPolygons != FT_NONE || re_bRenderingShadows) {
    FindPretenders();
    MakeNonDetailScreenPolygons();
    if (bscSector.bsc_ulFlags & BSCF_NEEDSCLIPPING) {
      ClipToAllPlanes(br.br_prProjection);
    }
    PostClipVertices();
    MakeFinalPolygonEdges();
    AddScreenEdges();
    MakeDetailScreenPolygons();
  }
  if (br.br_penEntity != NULL) {
    // Has to stay last. A non-zoning brush found in this sector calls AddActiveSector again, which
    // overwrites re_pbscCurrent and re_pbrCurrent.
    AddEntitiesInSector(&bscSector);
  }
}

// Returns a negative value for a sector outside the frustum, a positive one for a sector wholly
// inside and zero for one that crosses it. The cheap sphere test settles clear cases: a box of 4
// by 4 by 2 has a diagonal of 6 and so a sphere of radius 3.
INDEX CRenderer::IsSectorVisible(CBrush3D &brBrush, CBrushSector &bscSector)
{
  CProjection3D &pr = *ProjectionOf(*brBrush.br_penEntity);
  const FLOATaabbox3D &box = bscSector.bsc_boxBoundingBox;
  FLOAT3D vCenter;
  pr.PreClip(box.Center(), vCenter);
  const INDEX iSphere = pr.TestSphereToFrustum(vCenter, box.Size().Length() / 2.0f);
  if (iSphere != 0) {
    return iSphere;
  }
  // the sphere crosses the frustum: the box itself may still lie outside
  FLOATobbox3D boxView;
  boxView.box_vO = vCenter;
  for (INDEX i = 0; i < 3; i++) {
    // The columns of the world-to-view rotation are the world axes seen in view space, and the
    // sector's box is aligned to those axes. GetColumn counts from 1, hence i + 1; the size stored
    // below is half the box's, measured from its centre.
    boxView.box_avAxis[i] = pr.pr_mWorldToView.GetColumn(i + 1);
  }
  boxView.box_vSize = box.Size() / 2.0f;
  return pr.TestBoxToFrustum(boxView);
}

// A portal with a pretender distance is a portal only near the viewer; farther away it is
// drawn as the solid polygon it pretends to be.
void CRenderer::FindPretenders(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  bsc.bsc_ispo0 = re_aspoScreenPolygons.Count();
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    // Decided anew each time the sector is added, since the answer depends on where the viewer
    // stands.
    bpo.bpo_ulFlags &= ~BPOF_RENDERASPORTAL;
    if (!(bpo.bpo_ulFlags & BPOF_PASSABLE)) {
      continue;
    }
    bpo.bpo_ulFlags |= BPOF_RENDERASPORTAL;
    const FLOAT fDistance = bpo.bpo_bppProperties.bpp_uwReserved;
    // Zero means no pretender distance: the passable polygon stays a portal from any distance.
    if (fDistance == 0.0f) {
      continue;
    }
    BOOL bNear = FALSE;
    for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count() && !bNear; iEdge++) {
      CBrushVertex *pbvx0, *pbvx1;
      bpo.bpo_abpePolygonEdges[iEdge].GetVertices(pbvx0, pbvx1);
      const CViewVertex &vvx = re_avvxViewVertices[re_iViewVx0 + bsc.bsc_abvxVertices.Index(pbvx0)];
      // The viewer is the origin of view space, so the squared length of a vertex is its squared
      // distance. For a distance of 20, a vertex at (12, 9, 0) gives 225 against 400 and keeps the
      // portal. One near vertex is enough; exactly at the distance does not count as near.
      bNear = vvx.vvx_fX * vvx.vvx_fX + vvx.vvx_fY * vvx.vvx_fY + vvx.vvx_fZ * vvx.vvx_fZ < fDistance * fDistance;
    }
    if (!bNear) {
      bpo.bpo_ulFlags &= ~BPOF_RENDERASPORTAL;
    }
  }
}

// Takes the portal out of the scan and adds the sectors behind it. The portal must have a brush
// polygon, so the background polygon cannot be passed here.
void CRenderer::PassPortal(CScreenPolygon &spoPortal)
{
  ChangeStatsMode(CStatForm::STI_WORLDTRANSFORM);
  spoPortal.scp_bActive = FALSE;
  CBrushPolygon &bpo = *spoPortal.scp_pbpoBrushPolygon;
  // A translucent portal has a surface to be seen as well as an opening, so it goes to the scene
  // in addition to letting the view through.
  if (bpo.bpo_ulFlags & (BPOF_TRANSLUCENT | BPOF_RENDERTRANSLUCENT)) {
    AddPolygonToScene(&spoPortal);
  }
  if (spoPortal.scp_lnInStack.IsLinked()) {
    spoPortal.scp_ctInStack--;
    if (spoPortal.scp_ctInStack == 0) {
      spoPortal.scp_lnInStack.Remove();
    }
    spoPortal.scp_ctInStack = 0;
  }

  FOREACHINLIST(CRelationLnk, rl_lnSrc, bpo.bpo_rsOtherSideSectors, itlnk) {
    CBrushSector &bsc = SectorBehindPortal(*itlnk);
    if ((bsc.bsc_ulFlags & BSCF_HIDDEN) && !re_bRenderingShadows) {
      continue;
    }
    CBrush3D &br = *bsc.bsc_pbmBrushMip->bm_pbrBrush;
    PrepareBrush(br.br_penEntity);
    // a brush entered through the zoning sectors is seen from inside: its nearest mip
    const FLOAT fMipFactor = (br.br_ulFlags & BRF_ZONINGENTERED) ? 0.0f : br.br_prProjection->MipFactor();
    // A portal can be linked to sectors of several mips of a brush. Only a sector of the mip
    // chosen for this view is added, so two levels of detail are not shown together.
    if (br.GetBrushMipByDistance(_wrpWorldRenderPrefs.GetCurrentMipBrushingFactor(fMipFactor)) == bsc.bsc_pbmBrushMip) {
      AddActiveSector(bsc);
    }
  }
  ChangeStatsMode(CStatForm::STI_WORLDVISIBILITY);
}

void CRenderer::PrepareBrush(CEntity *penBrush)
{
  CBrush3D &br = *penBrush->en_pbrBrush;
  // Being in the list means the brush is already prepared for this view, so callers may call this
  // freely. Later calls leave the projection and BRF_ZONINGENTERED alone.
  if (br.br_lnInRenderedBrushes.IsLinked()) {
    return;
  }
  br.br_ulFlags &= ~BRF_ZONINGENTERED;
  // A brush without sectors has no polygons to show, so the editor can have its entity drawn as a
  // model instead.
  if (br.GetFirstMip()->bm_abscSectors.Count() == 0 && _wrpWorldRenderPrefs.wrp_bEditorModelsOn &&
      wld_bRenderEmptyBrushes) {
    AddModelEntity(penBrush);
  }
  re_lhActiveBrushes.AddTail(br.br_lnInRenderedBrushes);
  re_cenDrawn.Add(penBrush);

  br.br_prProjection = ProjectionOf(*penBrush);
  CProjection3D &pr = *br.br_prProjection;
  if (penBrush->en_ulPhysicsFlags & EPF_ISMOVABLE) {
    // A movable brush is drawn at its interpolated placement, which is why it needs the full
    // Prepare.
    pr.pr_plObject = penBrush->GetLerpedPlacement();
    pr.pr_vObjectStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
    pr.Prepare();
  } else {
    // a brush that does not move is where its entity stands: no need for the whole Prepare
    pr.pr_plObject = penBrush->en_plPlacement;
    pr.pr_mObjectToViewRotation = pr.pr_mWorldToView * penBrush->en_mRotation;
    pr.pr_mObjectToView = pr.pr_mObjectToViewRotation;
    // The brush's origin in view space: its offset from the viewer, turned by the view rotation. A
    // brush at (10, 0, 0) with the viewer at (4, 0, 0) has (6, 0, 0) rotated. As Prepare is not
    // called in this branch, the prepared mark is set by hand.
    pr.pr_vObjectToView = pr.pr_mWorldToView * (penBrush->en_plPlacement.pl_vPosition - pr.pr_vViewerPosition);
    pr.pr_bPrepared = TRUE;
  }
  br.br_ulFlags = (br.br_ulFlags & ~BRF_SELECTED) | ((penBrush->en_ulFlags & ENF_SELECTED) ? BRF_SELECTED : 0);
}

// One entity by its kind; editor models only when asked for.
void CRenderer::AddEntityOfAnyKind(CEntity &en, CBrushSector *pbscThatAdds, BOOL bEditorModels)
{
  switch (en.en_RenderType) {
    case CEntity::RT_EDITORMODEL:
      if (bEditorModels) {
        AddModelEntity(&en);
      }
      break;
    case CEntity::RT_MODEL:
      AddModelEntity(&en);
      break;
    case CEntity::RT_FIELDBRUSH:
      if (_wrpWorldRenderPrefs.wrp_bFieldBrushesOn) {
        AddNonZoningBrush(&en, pbscThatAdds);
      }
      break;
    case CEntity::RT_BRUSH:
      AddNonZoningBrush(&en, pbscThatAdds);
      break;
    case CEntity::RT_SKAEDITORMODEL:
      if (bEditorModels) {
        AddSkaModelEntity(&en);
      }
      break;
    case CEntity::RT_SKAMODEL:
      AddSkaModelEntity(&en);
      break;
    case CEntity::RT_TERRAIN:
      AddTerrainEntity(&en);
      break;
    default:
      break;
  }
}

void CRenderer::AddEntitiesInSector(CBrushSector *pbscSectorInside)
{
  if (pbscSectorInside == NULL || pbscSectorInside->bsc_pbspBSPTree->bt_abnNodes.Count() == 0 ||
      pbscSectorInside->bsc_rsEntities.IsEmpty()) {
    return;
  }
  FOREACHINLIST(CRelationLnk, rl_lnSrc, pbscSectorInside->bsc_rsEntities, itlnk) {
    AddEntityOfAnyKind(EntityOfLink(*itlnk), pbscSectorInside, TRUE);
  }
}

// Whether no polygon of the brush's first mip is visible; so it is for an empty brush.
static BOOL HasOnlyInvisiblePolygons(CBrush3D &br)
{
  CBrushMip &bm = *br.GetFirstMip();
  for (INDEX iSector = 0; iSector < bm.bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = bm.bm_abscSectors[iSector];
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      if (!(bsc.bsc_abpoPolygons[iPolygon].bpo_ulFlags & BPOF_INVISIBLE)) {
        return FALSE;
      }
    }
  }
  return TRUE;
}

void CRenderer::AddNonZoningBrush(CEntity *penBrush, CBrushSector *pbscThatAdds)
{
  CBrush3D &br = *penBrush->en_pbrBrush;
  // A brush may stand in several sectors and be offered by each of them; the link in the rendered
  // list lets it through once.
  if ((penBrush->en_ulFlags & ENF_HIDDEN) || br.br_lnInRenderedBrushes.IsLinked()) {
    return;
  }
  if (!_wrpWorldRenderPrefs.wrp_bDisableVisTweaks) {
    const ULONG ulTweaks = penBrush->GetVisTweaks();
    // The first test concerns only the sector that offers the brush: a class bit such as
    // 0x00020000 set in both words hides it there, though another sector may still add it. With no
    // offering sector the test is skipped.
    if (pbscThatAdds != NULL && (ulTweaks & pbscThatAdds->bsc_ulFlags3 & VIS_CLASSES)) {
      return;
    }
    if (ulTweaks & re_ulVisFlags & VIS_FLAGS) {
      return;
    }
    // When a show-only word is in force, a brush must share a bit with it. With 0x0004 in force, a
    // brush tweaked 0x0006 passes, while one without tweaks is left out.
    if (re_ulVisTweakFlags != 0 && !(ulTweaks & re_ulVisTweakFlags & VIS_FLAGS)) {
      return;
    }
  }
  // an invisible brush is there to be edited: shown only while its vertices or edges are
  if (_wrpWorldRenderPrefs.wrp_ftVertices == FT_NONE && _wrpWorldRenderPrefs.wrp_ftEdges == FT_NONE &&
      !(penBrush->en_ulFlags & ENF_ZONING) && HasOnlyInvisiblePolygons(br)) {
    return;
  }

  PrepareBrush(penBrush);
  CBrushMip *pbm = br.GetBrushMipByDistance(MipFactorOf(br));
  if (pbm == NULL) {
    return;
  }
  if (_pselenSelectOnRender != NULL) {
    SelectEntityOnRender(*re_prProjection, *penBrush);
  }
  for (INDEX iSector = 0; iSector < pbm->bm_abscSectors.Count(); iSector++) {
    CBrushSector &bsc = pbm->bm_abscSectors[iSector];
    if (re_bRenderingShadows || !(bsc.bsc_ulFlags & BSCF_HIDDEN)) {
      AddActiveSector(bsc);
    }
  }
}

void CRenderer::AddTerrainEntity(CEntity *penTerrain)
{
  if (penTerrain->en_ulFlags & ENF_HIDDEN) {
    return;
  }
  CTerrain &tr = *penTerrain->en_ptrTerrain;
  // Done before the list check, so a terrain already listed through one sector still gains fog or
  // haze from a later one.
  if (re_bCurrentSectorHasFog) {
    tr.te_ulFlags |= TR_HAS_FOG;
  }
  if (re_bCurrentSectorHasHaze) {
    tr.te_ulFlags |= TR_HAS_HAZE;
  }
  if (!tr.te_lnInRenderList.IsLinked()) {
    re_lhActiveTerrains.AddTail(tr.te_lnInRenderList);
    re_cenDrawn.Add(penTerrain);
  }
}

void CRenderer::AddAllEntities(void)
{
  CDynamicContainer<CEntity> &cenAll = re_pwoWorld->wo_cenAllEntities;
  for (INDEX iEntity = 0; iEntity < cenAll.Count(); iEntity++) {
    AddEntityOfAnyKind(cenAll[iEntity], NULL, _wrpWorldRenderPrefs.wrp_bEditorModelsOn);
  }
}

// Whether the sphere touches the box on every axis.
static BOOL SphereTouchesBox(const FLOAT3D &vCenter, FLOAT fRadius, const FLOATaabbox3D &box)
{
  // The sphere is replaced by its bounding cube, so the test can accept a near miss at a corner:
  // with gaps of 0.9 on two axes and radius 1 it reports contact, though the true distance is
  // about 1.27.
  return box.HasContactWith(FLOATaabbox3D(vCenter, fRadius));
}

void CRenderer::AddEntitiesInBox(const FLOATaabbox3D &boxNear)
{
  CDynamicContainer<CEntity> &cenAll = re_pwoWorld->wo_cenAllEntities;
  for (INDEX iEntity = 0; iEntity < cenAll.Count(); iEntity++) {
    CEntity &en = cenAll[iEntity];
    switch (en.en_RenderType) {
      case CEntity::RT_MODEL:
      case CEntity::RT_EDITORMODEL: {
        CModelObject *pmo = en.GetModelForRendering();
        if (pmo == NULL) {
          break;
        }
        FLOATaabbox3D boxModel;
        pmo->GetCurrentFrameBBox(boxModel);
        // The radius is the longer of the distances from the model's origin to its two extreme
        // corners, so the entity's rotation plays no part. Min (-1, -2, -2) and Max (2, 3, 6) have
        // lengths 3 and 7 and give 7.
        const FLOAT fRadius = std::max(boxModel.Min().Length(), boxModel.Max().Length());
        if (SphereTouchesBox(en.en_plPlacement.pl_vPosition, fRadius, boxNear)) {
          AddModelEntity(&en);
        }
        break;
      }
      case CEntity::RT_SKAMODEL:
      case CEntity::RT_SKAEDITORMODEL:
        AddSkaModelEntity(&en);
        break;
      case CEntity::RT_FIELDBRUSH:
      case CEntity::RT_BRUSH:
        // Zoning brushes are left to AddZoningSectorsAroundBox, which picks their sectors one by
        // one. The brushes added here come with no offering sector, so class tweaks do not apply
        // to them.
        if ((en.en_RenderType == CEntity::RT_BRUSH || _wrpWorldRenderPrefs.wrp_bFieldBrushesOn) &&
            !(en.en_ulFlags & ENF_ZONING) &&
            en.en_pbrBrush->GetFirstMip()->bm_boxBoundingBox.HasContactWith(boxNear)) {
          AddNonZoningBrush(&en, NULL);
        }
        break;
      case CEntity::RT_TERRAIN:
        AddTerrainEntity(&en);
        break;
      default:
        break;
    }
  }
}

void CRenderer::ScanForOtherSectors(void)
{
  ChangeStatsMode(CStatForm::STI_WORLDVISIBILITY);
  if (_wrpWorldRenderPrefs.wrp_ftPolygons != FT_NONE || re_bRenderingShadows) {
    ScanEdges();
  }
  // The marks come off only after the scan, since the scan can still add sectors and the models in
  // them. The list of delayed models itself is kept.
  for (INDEX i = 0; i < re_admDelayedModels.Count(); i++) {
    re_admDelayedModels[i].dm_penModel->en_ulFlags &= ~ENF_DELAYEDMODEL;
  }
  ChangeStatsMode(CStatForm::STI_WORLDTRANSFORM);
}

void CRenderer::CleanupScanning(void)
{
  // Undoes the linking that stands for "already added". A node left linked would make the next
  // view skip its sector, brush or terrain. The polygons' pointers to screen polygons are cleared
  // too, as those belong to this view alone.
  while (!re_lhActiveSectors.IsEmpty()) {
    CBrushSector &bsc = SectorOfNode(re_lhActiveSectors.RemHead());
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      bsc.bsc_abpoPolygons[iPolygon].bpo_pspoScreenPolygon = NULL;
    }
  }
  re_lhActiveBrushes.RemAll();
  re_lhActiveTerrains.RemAll();
}
