#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelVertices.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Math/Projection.h>

static const FLOAT HIT_NONE = 100000.0f;   // the distance of a ray that hit nothing
static const FLOAT PICK_RADIUS = 64.0f;    // pixels within which a vertex is picked

// A mip whose polygons and vertex masks exist; others have nothing to project or hit.
static BOOL ValidMip(INDEX iMip)
{
  return iMip >= 0 && iMip < MAX_MODELMIPS;
}

// The packed coordinates of a vertex in a frame.
static FLOAT3D PackedVertex(CModelData &md, INDEX iFrame, INDEX iVertex)
{
  const INDEX iFrameVertex = iFrame * md.md_VerticesCt + iVertex;
  if (md.md_ulFlags & MF_COMPRESSED_16BIT) {
    const ModelFrameVertex16 &mfv = md.md_FrameVertices16[iFrameVertex];
    return FLOAT3D(mfv.mfv_swX, mfv.mfv_swY, mfv.mfv_swZ);
  }
  const ModelFrameVertex8 &mfv = md.md_FrameVertices8[iFrameVertex];
  return FLOAT3D(mfv.mfv_sbX, mfv.mfv_sbY, mfv.mfv_sbZ);
}

// ---------------------------------------------------------------- projected vertices

// The projection places packed coordinates itself: the packed centre is the object's handle, and
// the stretch takes packed units to the stretched object's space.
void CModelObject::ProjectFrameVertices(CProjection3D &pr, INDEX iMip)
{
  CModelData *pmd = GetData();
  for (INDEX i = 1; i <= 3; i++) {
    pr.pr_vObjectStretch(i) = pmd->md_Stretch(i) * mo_Stretch(i);
  }
  pr.pr_vObjectHandle = pmd->md_vCompressedCenter;
  pr.pr_bFaceViewer = (pmd->md_ulFlags & (MF_FACE_FORWARD | MF_HALF_FACE_FORWARD)) != 0;
  pr.pr_bKeepUpAxis = (pmd->md_ulFlags & MF_HALF_FACE_FORWARD) != 0;
  pr.Prepare();
  if (!ValidMip(iMip)) {
    return;
  }
  const ULONG ulMipMask = 1UL << iMip;
  const INDEX iFrame = GetFrame();
  for (INDEX iVertex = 0; iVertex < pmd->md_VerticesCt; iVertex++) {
    if (pmd->md_VertexMipMask[iVertex] & ulMipMask) {
      pr.ProjectCoordinate(PackedVertex(*pmd, iFrame, iVertex), pmd->md_TransformedVertices[iVertex].tvd_vPosition);
    }
  }
}

// ---------------------------------------------------------------- polygon hits

// Whether an edge crosses the positive x half-axis: its ends lie on either side of y = 0 and it
// meets y = 0 at x >= 0.
static BOOL CrossesPositiveX(const FLOAT3D &v1, const FLOAT3D &v2)
{
  if ((v1(2) > 0.0f) == (v2(2) > 0.0f)) {
    return FALSE;
  }
  if (v1(1) > 0.0f && v2(1) > 0.0f) {
    return TRUE;
  }
  if (v1(1) <= 0.0f && v2(1) <= 0.0f) {
    return FALSE;
  }
  const FLOAT fSlope = (v2(2) - v1(2)) / (v2(1) - v1(1));
  return v1(1) - v1(2) / fSlope >= 0.0f;
}

// The ray runs along -z through x = y = 0: it passes inside a polygon when an odd number of the
// polygon's edges cross the positive x half-axis.
static BOOL RayInside(ModelPolygon &mp)
{
  const INDEX ctVertices = mp.mp_PolygonVertices.Count();
  INDEX ctCrossings = 0;
  for (INDEX i = 0; i < ctVertices; i++) {
    const FLOAT3D &v1 = mp.mp_PolygonVertices[i].mpv_ptvTransformedVertex->tvd_vPosition;
    const FLOAT3D &v2 = mp.mp_PolygonVertices[(i + 1) % ctVertices].mpv_ptvTransformedVertex->tvd_vPosition;
    ctCrossings += CrossesPositiveX(v1, v2);
  }
  return ctCrossings & 1;
}

// The depth at which the ray meets the plane through the polygon's first three vertices; FALSE
// when the plane is edge-on to the ray.
static BOOL RayDepth(ModelPolygon &mp, FLOAT &fDepth)
{
  const FLOAT3D &v0 = mp.mp_PolygonVertices[0].mpv_ptvTransformedVertex->tvd_vPosition;
  const FLOAT3D &v1 = mp.mp_PolygonVertices[1].mpv_ptvTransformedVertex->tvd_vPosition;
  const FLOAT3D &v2 = mp.mp_PolygonVertices[2].mpv_ptvTransformedVertex->tvd_vPosition;
  const FLOAT3D vNormal = (v1 - v0) * (v2 - v0);
  if (vNormal(3) == 0.0f) {
    return FALSE;
  }
  fDepth = v0(3) + (vNormal(1) * v0(1) + vNormal(2) * v0(2)) / vNormal(3);
  return TRUE;
}

// The data's polygons are those of this object's bound data, projected with its stretch and frame.
ModelPolygon *CModelObject::PolygonHitModelData(CModelData *pmd, const CPlacement3D &plRay,
                                                const CPlacement3D &plObject, INDEX iMip, FLOAT &fHitDistance)
{
  fHitDistance = HIT_NONE;
  if (pmd == NULL || !ValidMip(iMip) || pmd->md_MipInfos[iMip].mmpi_Polygons.Count() == 0) {
    return NULL;
  }
  CSimpleProjection3D pr;
  pr.pr_plViewer = plRay;
  pr.pr_plObject = plObject;
  ProjectFrameVertices(pr, iMip);
  CStaticArray<ModelPolygon> &amp = pmd->md_MipInfos[iMip].mmpi_Polygons;
  ModelPolygon *pmpHit = NULL;
  FLOAT fBestDepth = -HIT_NONE;
  for (INDEX i = 0; i < amp.Count(); i++) {
    ModelPolygon &mp = amp[i];
    FLOAT fDepth;
    // behind the ray's start (depth above 0) nothing is hit
    if (mp.mp_PolygonVertices.Count() >= 3 && RayInside(mp) && RayDepth(mp, fDepth) && fDepth <= 0.0f &&
        fDepth > fBestDepth) {
      pmpHit = &mp;
      fBestDepth = fDepth;
    }
  }
  fHitDistance = -fBestDepth;
  return pmpHit;
}

// Attachments without a model, or past the data's positions, have no polygons.
ModelPolygon *CModelObject::PolygonHit(const CPlacement3D &plRay, const CPlacement3D &plObject, INDEX iMip,
                                       FLOAT &fHitDistance)
{
  fHitDistance = HIT_NONE;
  ModelPolygon *pmpBest = NULL;
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    CModelObject &moAttached = itamo->amo_moModelObject;
    if (moAttached.GetData() == NULL || !HasAttachmentPosition(GetData(), *itamo)) {
      continue;
    }
    CPlacement3D plAttached = GetAttachmentPlacement(itamo);
    plAttached.RelativeToAbsoluteSmooth(plObject);
    FLOAT fDistance;
    ModelPolygon *pmp = moAttached.PolygonHit(plRay, plAttached, iMip, fDistance);
    if (fDistance < fHitDistance) {
      fHitDistance = fDistance;
      pmpBest = pmp;
    }
  }
  FLOAT fDistance;
  ModelPolygon *pmp = PolygonHitModelData(GetData(), plRay, plObject, iMip, fDistance);
  if (fDistance < fHitDistance) {
    fHitDistance = fDistance;
    return pmp;
  }
  return pmpBest;
}

// ---------------------------------------------------------------- editing on screen

// The model data in this tree whose polygons of the mip hold the polygon.
static CModelData *PolygonOwner(CModelObject &mo, ModelPolygon *pmp, INDEX iMip)
{
  CModelData *pmd = mo.GetData();
  if (pmd == NULL) {
    return NULL;
  }
  CStaticArray<ModelPolygon> &amp = pmd->md_MipInfos[iMip].mmpi_Polygons;
  if (amp.Count() > 0 && pmp >= &amp[0] && pmp <= &amp[amp.Count() - 1]) {
    return pmd;
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    CModelData *pmdOwner = PolygonOwner(itamo->amo_moModelObject, pmp, iMip);
    if (pmdOwner != NULL) {
      return pmdOwner;
    }
  }
  return NULL;
}

// The surface of a polygon in its own model's mip, or NULL.
static MappingSurface *PolygonSurface(CModelObject &mo, ModelPolygon *pmp, INDEX iMip)
{
  CModelData *pmd = pmp != NULL ? PolygonOwner(mo, pmp, iMip) : NULL;
  if (pmd == NULL) {
    return NULL;
  }
  CStaticArray<MappingSurface> &ams = pmd->md_MipInfos[iMip].mmpi_MappingSurfaces;
  return pmp->mp_Surface >= 0 && pmp->mp_Surface < ams.Count() ? &ams[pmp->mp_Surface] : NULL;
}

ModelPolygon *CModelObject::HitAtScreenPoint(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY)
{
  if (GetData() == NULL || !ValidMip(mo_iLastRenderMipLevel)) {
    return NULL;
  }
  CPlacement3D plRay;
  pr.RayThroughPoint(FLOAT3D((FLOAT)iX, (FLOAT)(pdp->dp_pixHeight - iY), 0.0f), plRay);
  FLOAT fDistance;
  return PolygonHit(plRay, pr.pr_plObject, mo_iLastRenderMipLevel, fDistance);
}

// Each polygon of the last mip with a projected corner inside the box, corners counted in whole
// pixels from the draw port's top.
template<class Action>
static void ForPolygonsInRegion(CModelObject &mo, CDrawPort *pdp, CProjection3D &pr, const PIXaabbox2D &box,
                                Action action)
{
  CModelData *pmd = mo.GetData();
  const INDEX iMip = mo.mo_iLastRenderMipLevel;
  if (pmd == NULL || !ValidMip(iMip)) {
    return;
  }
  mo.ProjectFrameVertices(pr, iMip);
  CStaticArray<ModelPolygon> &amp = pmd->md_MipInfos[iMip].mmpi_Polygons;
  for (INDEX i = 0; i < amp.Count(); i++) {
    ModelPolygon &mp = amp[i];
    for (INDEX j = 0; j < mp.mp_PolygonVertices.Count(); j++) {
      const FLOAT3D &v = mp.mp_PolygonVertices[j].mpv_ptvTransformedVertex->tvd_vPosition;
      const INDEX iX = (SWORD)(INDEX)v(1);
      const INDEX iY = pdp->dp_pixHeight - (SWORD)(INDEX)v(2);
      if (iX >= box.Min()(1) && iX <= box.Max()(1) && iY >= box.Min()(2) && iY <= box.Max()(2)) {
        action(mp);
        break;
      }
    }
  }
}

static void SetColorMask(MappingSurface &ms, INDEX iColorBit, BOOL bOnColor)
{
  (bOnColor ? ms.ms_ulOnColor : ms.ms_ulOffColor) = 1UL << (iColorBit & 31);
}

void CModelObject::ColorizeRegion(CDrawPort *pdp, CProjection3D &pr, const PIXaabbox2D &box, INDEX iColorBit,
                                  BOOL bOnColor)
{
  CModelData *pmd = GetData();
  ForPolygonsInRegion(*this, pdp, pr, box, [&](ModelPolygon &mp) {
    CStaticArray<MappingSurface> &ams = pmd->md_MipInfos[mo_iLastRenderMipLevel].mmpi_MappingSurfaces;
    if (mp.mp_Surface >= 0 && mp.mp_Surface < ams.Count()) {
      SetColorMask(ams[mp.mp_Surface], iColorBit, bOnColor);
    }
  });
}

void CModelObject::ApplySurfaceToPolygonsInRegion(CDrawPort *pdp, CProjection3D &pr, const PIXaabbox2D &box,
                                                  INDEX iSurface, COLOR col)
{
  ForPolygonsInRegion(*this, pdp, pr, box, [&](ModelPolygon &mp) {
    mp.mp_Surface = iSurface;
    mp.mp_ColorAndAlpha = col;
  });
}

void CModelObject::ColorizePolygon(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX iColorBit,
                                   BOOL bOnColor)
{
  MappingSurface *pms = PolygonSurface(*this, HitAtScreenPoint(pdp, pr, iX, iY), mo_iLastRenderMipLevel);
  if (pms != NULL) {
    SetColorMask(*pms, iColorBit, bOnColor);
  }
}

void CModelObject::ApplySurfaceToPolygon(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX iSurface,
                                         COLOR col)
{
  ModelPolygon *pmp = HitAtScreenPoint(pdp, pr, iX, iY);
  if (pmp != NULL) {
    pmp->mp_Surface = iSurface;
    pmp->mp_ColorAndAlpha = col;
  }
}

void CModelObject::PickPolyColor(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, INDEX &iColorBit,
                                 BOOL bOnColor)
{
  MappingSurface *pms = PolygonSurface(*this, HitAtScreenPoint(pdp, pr, iX, iY), mo_iLastRenderMipLevel);
  if (pms != NULL) {
    iColorBit = GetBit(bOnColor ? pms->ms_ulOnColor : pms->ms_ulOffColor);
  }
}

INDEX CModelObject::PickPolySurface(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY)
{
  ModelPolygon *pmp = HitAtScreenPoint(pdp, pr, iX, iY);
  return pmp != NULL ? pmp->mp_Surface : -1;
}

// The position is in packed units times the data's stretch, as the modelling tool keeps its
// vertices: without the packed centre and the object's stretch.
INDEX CModelObject::PickVertexIndex(CDrawPort *pdp, CProjection3D &pr, INDEX iX, INDEX iY, FLOAT3D &vPosition)
{
  CModelData *pmd = GetData();
  const INDEX iMip = mo_iLastRenderMipLevel;
  if (pmd == NULL || !ValidMip(iMip)) {
    return -1;
  }
  ProjectFrameVertices(pr, iMip);
  const FLOAT fX = (FLOAT)iX, fY = (FLOAT)(pdp->dp_pixHeight - iY);
  INDEX iNearest = -1;
  FLOAT fNearest = PICK_RADIUS;
  for (INDEX iVertex = 0; iVertex < pmd->md_VerticesCt; iVertex++) {
    if (!(pmd->md_VertexMipMask[iVertex] & (1UL << iMip))) {
      continue;
    }
    const FLOAT3D &v = pmd->md_TransformedVertices[iVertex].tvd_vPosition;
    const FLOAT fDistance = sqrtf((v(1) - fX) * (v(1) - fX) + (v(2) - fY) * (v(2) - fY));
    if (fDistance < fNearest) {
      fNearest = fDistance;
      iNearest = iVertex;
    }
  }
  if (iNearest < 0) {
    return -1;
  }
  const FLOAT3D vPacked = PackedVertex(*pmd, GetFrame(), iNearest);
  for (INDEX i = 1; i <= 3; i++) {
    vPosition(i) = vPacked(i) * pmd->md_Stretch(i);
  }
  return iNearest;
}
