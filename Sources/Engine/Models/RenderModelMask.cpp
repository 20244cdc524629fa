// Models darkening the 8-bit shadow mask of a light: the finest mip's polygons, seen from the
// light through the pass's projection, clipped at the near, far, left and right boundaries and
// rasterised into the mask, optionally only where the skin's texels are solid.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Graphics/TriangleMask.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>

#include <cstddef>

static_assert(offsetof(TransformedVertexData, tvd_fJ) - offsetof(TransformedVertexData, tvd_fI) == offsetof(PolyVertex2D, pv2_fJ) &&
              offsetof(TransformedVertexData, tvd_fW) - offsetof(TransformedVertexData, tvd_fI) == offsetof(PolyVertex2D, pv2_fDiv) &&
              offsetof(TransformedVertexData, tvd_fUW) - offsetof(TransformedVertexData, tvd_fI) == offsetof(PolyVertex2D, pv2_fU) &&
              offsetof(TransformedVertexData, tvd_fVW) - offsetof(TransformedVertexData, tvd_fI) == offsetof(PolyVertex2D, pv2_fV),
              "the mask fields of a transformed vertex form the rasteriser's screen vertex");

// Facing words of a polygon's render data.
#define MPR_FACING  0   // +1 front, -1 back of a double-sided surface, 0 not drawn
#define MPR_CLIPPED 1   // a corner lies outside what the rasteriser draws directly

// State of the model being drawn.
static INDEX pixWidth;
static BOOL bPerspective;
static BOOL b16BitCompression;
static INDEX iMipLevel;
static INDEX pixMipWidth, pixMipHeight;
static FLOAT fCenterI, fCenterJ, fRatioI, fRatioJ;   // perspective
static FLOAT fZoomI, fZoomJ, fStepI, fStepJ;          // parallel
static FLOAT fFrontClipDistance, fBackClipDistance;   // view-space z of the near and far planes
static FLOAT f1oFrontClipDistance, f1oBackClipDistance;
static FLOAT fDepthBufferFactor;

// The clip buffers, used in turn by the stages. They grow to what the largest stage so far could
// give and keep their storage: a stage gives at most two corners for each it takes (a convex
// polygon gains one corner, one whose corners zigzag across the boundary up to half as many again).
static CStaticStackArray<TransformedVertexData> atvdClipped1, atvdClipped2;

static inline PolyVertex2D *ScreenVertex(TransformedVertexData &tvd)
{
  return reinterpret_cast<PolyVertex2D *>(&tvd.tvd_fI);
}

static inline void DrawTriangle(TransformedVertexData &tvd0, TransformedVertexData &tvd1, TransformedVertexData &tvd2,
                                BOOL bTransparency)
{
  DrawTriangle_Mask(_pubMask, _slMaskWidth, _slMaskHeight, ScreenVertex(tvd0), ScreenVertex(tvd1), ScreenVertex(tvd2),
                    bTransparency);
}

// Column and row of a view-space position, the divisor left alone.
static inline void ProjectOnMask(TransformedVertexData &tvd)
{
  const FLOAT fX = tvd.tvd_vView(1), fY = tvd.tvd_vView(2), fZ = tvd.tvd_vView(3);
  if (bPerspective) {
    tvd.tvd_fI = fCenterI + fX * fRatioI / fZ;
    tvd.tvd_fJ = fCenterJ - fY * fRatioJ / fZ;
  } else {
    tvd.tvd_fI = fCenterI + fX * fZoomI + fZ * fStepI;
    tvd.tvd_fJ = fCenterJ - fY * fZoomJ - fZ * fStepJ;
  }
}

static void SetProjectionConstants(void)
{
  const CProjection3D &pr = *_aprProjection;
  fCenterI = pr.pr_vScreenCenter(1);
  fCenterJ = pr.pr_vScreenCenter(2);
  fFrontClipDistance = -pr.pr_fNearClipDistance;
  fBackClipDistance = -pr.pr_fFarClipDistance;
  if (bPerspective) {
    const CPerspectiveProjection3D &ppr = _aprProjection.ap_Perspective;
    fRatioI = ppr.ppr_fRatioX;
    fRatioJ = ppr.ppr_fRatioY;
    f1oFrontClipDistance = 1.0f / fFrontClipDistance;
    f1oBackClipDistance = 1.0f / fBackClipDistance;
    fDepthBufferFactor = pr.pr_fDepthBufferFactor;
  } else {
    const CParallelProjection3D &ppr = _aprProjection.ap_Parallel;
    fZoomI = ppr.pap_fScaleX;
    fZoomJ = ppr.pap_fScaleY;
    fStepI = ppr.pap_fZToScreenX;
    fStepJ = ppr.pap_fZToScreenY;
    f1oFrontClipDistance = 1.0f;
    f1oBackClipDistance = 1.0f;
    fDepthBufferFactor = 1.0f;
  }
}

// Every model vertex of frame A into view space and onto the mask, with its clip flag.
static void TransformVertices(CModelData &md, const CRenderModel &rm)
{
  for (INDEX iVertex = 0; iVertex < md.md_VerticesCt; iVertex++) {
    FLOAT3D vPacked;
    if (b16BitCompression) {
      const ModelFrameVertex16 &mfv = ((const ModelFrameVertex16 *)rm.rm_pvFrameA)[iVertex];
      vPacked = FLOAT3D(mfv.mfv_swX, mfv.mfv_swY, mfv.mfv_swZ);
    } else {
      const ModelFrameVertex8 &mfv = ((const ModelFrameVertex8 *)rm.rm_pvFrameA)[iVertex];
      vPacked = FLOAT3D(mfv.mfv_sbX, mfv.mfv_sbY, mfv.mfv_sbZ);
    }
    FLOAT3D vObject;
    for (INDEX i = 1; i <= 3; i++) {
      vObject(i) = (vPacked(i) - rm.rm_vPackedCentre(i)) * rm.rm_vScale(i);
    }
    TransformedVertexData &tvd = md.md_TransformedVertices[iVertex];
    tvd.tvd_vView = rm.rm_mViewRotation * vObject + rm.rm_vViewPosition;
    const FLOAT fZ = tvd.tvd_vView(3);
    tvd.tvd_fW = bPerspective ? fDepthBufferFactor / fZ : 1.0f;
    ProjectOnMask(tvd);
    tvd.tvd_bClip = tvd.tvd_fI < 0.0f || tvd.tvd_fI >= (FLOAT)pixWidth || fZ > fFrontClipDistance ||
                    (fBackClipDistance < 0.0f && fZ < fBackClipDistance);
  }
}

// Facing and clipped words of the finest mip's polygons. The double-sided flag comes from the
// surface whose list holds the polygon: the surface sort leaves polygons' surface indices behind.
static void SetFacing(CModelData &md, ModelMipInfo &mmi)
{
  for (INDEX iPolygon = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
    mmi.mmpi_Polygons[iPolygon].mp_aiRender[MPR_FACING] = 0;
    mmi.mmpi_Polygons[iPolygon].mp_aiRender[MPR_CLIPPED] = 0;
  }
  const FLOAT3D &vViewDirection = _aprProjection.ap_Parallel.pap_vViewDirection;
  for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    const BOOL bDoubleSided = (ms.ms_ulRenderingFlags & SRF_DOUBLESIDED) != 0;
    for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
      ModelPolygon &mp = mmi.mmpi_Polygons[ms.ms_aiPolygons[i]];
      const INDEX ctVertices = mp.mp_PolygonVertices.Count();
      if (ctVertices < 3) {
        continue;
      }
      const FLOAT3D &v0 = mp.mp_PolygonVertices[0].mpv_ptvTransformedVertex->tvd_vView;
      const FLOAT3D &v1 = mp.mp_PolygonVertices[1].mpv_ptvTransformedVertex->tvd_vView;
      const FLOAT3D &v2 = mp.mp_PolygonVertices[2].mpv_ptvTransformedVertex->tvd_vView;
      const FLOAT3D vNormal = (v0 - v1) * (v2 - v1);
      const FLOAT fSide = bPerspective ? v0 % vNormal : vNormal % vViewDirection;
      const INDEX iFacing = fSide >= 0.0f ? +1 : (bDoubleSided ? -1 : 0);
      mp.mp_aiRender[MPR_FACING] = iFacing;
      if (iFacing == 0) {
        continue;
      }
      for (INDEX k = 0; k < ctVertices; k++) {
        if (mp.mp_PolygonVertices[k].mpv_ptvTransformedVertex->tvd_bClip) {
          mp.mp_aiRender[MPR_CLIPPED] = 1;
          break;
        }
      }
    }
  }
}

// One clipping stage from the source buffer into the destination: inside corners kept, and a
// new corner where an edge crosses. fDistance tells how far inside a corner is (>= 0 inside);
// fMake fills a new corner from the two ends and the fraction of the way from the first.
template<class Distance, class Make>
static INDEX ClipStage(CStaticStackArray<TransformedVertexData> &atvdSrc, INDEX ctSrc,
                       CStaticStackArray<TransformedVertexData> &atvdDst, Distance fDistance, Make fMake)
{
  if (atvdDst.Count() < 2 * ctSrc) {
    atvdDst.Push(2 * ctSrc - atvdDst.Count());
  }
  const TransformedVertexData *ptvdSrc = ctSrc > 0 ? &atvdSrc[0] : NULL;
  TransformedVertexData *ptvdDst = ctSrc > 0 ? &atvdDst[0] : NULL;
  INDEX ctDst = 0;
  for (INDEX i = 0; i < ctSrc; i++) {
    const TransformedVertexData &tvd0 = ptvdSrc[i];
    const TransformedVertexData &tvd1 = ptvdSrc[(i + 1) % ctSrc];
    const FLOAT fD0 = fDistance(tvd0), fD1 = fDistance(tvd1);
    if (fD0 >= 0.0f) {
      ptvdDst[ctDst++] = tvd0;
    }
    if ((fD0 >= 0.0f) != (fD1 >= 0.0f)) {
      TransformedVertexData &tvdNew = ptvdDst[ctDst++];
      tvdNew = tvd0;
      fMake(tvdNew, tvd0, tvd1, fD0 / (fD0 - fD1));
    }
  }
  return ctDst;
}

// A view-space corner on a plane of constant z: position and texture interpolated, the divisor given.
static void MakeOnDepth(TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1,
                        FLOAT fT, FLOAT fZ, FLOAT fW)
{
  tvd.tvd_vView = tvd0.tvd_vView + (tvd1.tvd_vView - tvd0.tvd_vView) * fT;
  tvd.tvd_vView(3) = fZ;
  tvd.tvd_fU = tvd0.tvd_fU + (tvd1.tvd_fU - tvd0.tvd_fU) * fT;
  tvd.tvd_fV = tvd0.tvd_fV + (tvd1.tvd_fV - tvd0.tvd_fV) * fT;
  tvd.tvd_fW = fW;
  tvd.tvd_fUW = tvd.tvd_fU * fW;
  tvd.tvd_fVW = tvd.tvd_fV * fW;
}

// A screen corner on a column: row and the linear screen values interpolated.
static void MakeOnColumn(TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1,
                         FLOAT fT, FLOAT fI)
{
  tvd.tvd_fI = fI;
  tvd.tvd_fJ = tvd0.tvd_fJ + (tvd1.tvd_fJ - tvd0.tvd_fJ) * fT;
  tvd.tvd_fW = tvd0.tvd_fW + (tvd1.tvd_fW - tvd0.tvd_fW) * fT;
  tvd.tvd_fUW = tvd0.tvd_fUW + (tvd1.tvd_fUW - tvd0.tvd_fUW) * fT;
  tvd.tvd_fVW = tvd0.tvd_fVW + (tvd1.tvd_fVW - tvd0.tvd_fVW) * fT;
}

// A polygon with corners outside the drawable region: cut at the near, far, left and right
// boundaries in turn, then drawn as a fan.
static INDEX DrawClippedPolygon(const ModelPolygon &mp, BOOL bTransparency)
{
  const INDEX ctVertices = mp.mp_PolygonVertices.Count();
  if (atvdClipped1.Count() < ctVertices) {
    atvdClipped1.Push(ctVertices - atvdClipped1.Count());
  }
  CStaticStackArray<TransformedVertexData> *patvdSrc = &atvdClipped1;
  CStaticStackArray<TransformedVertexData> *patvdDst = &atvdClipped2;
  for (INDEX i = 0; i < ctVertices; i++) {
    (*patvdSrc)[i] = *mp.mp_PolygonVertices[i].mpv_ptvTransformedVertex;
  }
  INDEX ctvxSrc = ctVertices;
  auto Swap = [&](void) {
    CStaticStackArray<TransformedVertexData> *patvd = patvdSrc;
    patvdSrc = patvdDst;
    patvdDst = patvd;
  };

  ctvxSrc = ClipStage(*patvdSrc, ctvxSrc, *patvdDst,
                      [](const TransformedVertexData &tvd) { return fFrontClipDistance - tvd.tvd_vView(3); },
                      [](TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1, FLOAT fT) {
                        MakeOnDepth(tvd, tvd0, tvd1, fT, fFrontClipDistance, fDepthBufferFactor * f1oFrontClipDistance);
                      });
  Swap();
  if (fBackClipDistance < 0.0f) {
    ctvxSrc = ClipStage(*patvdSrc, ctvxSrc, *patvdDst,
                        [](const TransformedVertexData &tvd) { return tvd.tvd_vView(3) - fBackClipDistance; },
                        [](TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1, FLOAT fT) {
                          MakeOnDepth(tvd, tvd0, tvd1, fT, fBackClipDistance, fDepthBufferFactor * f1oBackClipDistance);
                        });
    Swap();
  }
  for (INDEX i = 0; i < ctvxSrc; i++) {
    ProjectOnMask((*patvdSrc)[i]);
  }
  ctvxSrc = ClipStage(*patvdSrc, ctvxSrc, *patvdDst, [](const TransformedVertexData &tvd) { return tvd.tvd_fI; },
                      [](TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1, FLOAT fT) {
                        MakeOnColumn(tvd, tvd0, tvd1, fT, 0.0f);
                      });
  Swap();
  ctvxSrc = ClipStage(*patvdSrc, ctvxSrc, *patvdDst, [](const TransformedVertexData &tvd) { return (FLOAT)pixWidth - tvd.tvd_fI; },
                      [](TransformedVertexData &tvd, const TransformedVertexData &tvd0, const TransformedVertexData &tvd1, FLOAT fT) {
                        MakeOnColumn(tvd, tvd0, tvd1, fT, (FLOAT)pixWidth);
                      });
  Swap();
  INDEX ctTriangles = 0;
  CStaticStackArray<TransformedVertexData> &atvd = *patvdSrc;
  for (INDEX i = 2; i < ctvxSrc; i++) {
    DrawTriangle(atvd[0], atvd[i - 1], atvd[i], bTransparency);
    ctTriangles++;
  }
  return ctTriangles;
}

// The finest mip's polygons of one facing: -1 the back faces of double-sided surfaces, +1 the front faces.
static void RenderOneSide(CRenderModel &rm, INDEX iSide)
{
  CModelData &md = *rm.rm_pmdModel;
  ModelMipInfo &mmi = md.md_MipInfos[0];
  INDEX ctTriangles = 0;
  for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    if ((ms.ms_ulRenderingFlags & SRF_INVISIBLE) || ms.ms_ctSrfVx == 0) {
      continue;
    }
    if (iSide < 0 && !(ms.ms_ulRenderingFlags & SRF_DOUBLESIDED)) {
      continue;
    }
    const BOOL bTransparency = ms.ms_sttTranslucencyType != STT_OPAQUE;
    for (INDEX i = 0; i < ms.ms_aiTextureVertices.Count(); i++) {
      const ModelTextureVertex &mtv = mmi.mmpi_TextureVertices[ms.ms_aiTextureVertices[i]];
      TransformedVertexData &tvd = md.md_TransformedVertices[mtv.mtv_iTransformedVertex];
      tvd.tvd_fU = (FLOAT)(mtv.mtv_iU >> iMipLevel);
      tvd.tvd_fV = (FLOAT)(mtv.mtv_iV >> iMipLevel);
      tvd.tvd_fUW = tvd.tvd_fU * tvd.tvd_fW;
      tvd.tvd_fVW = tvd.tvd_fV * tvd.tvd_fW;
    }
    for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
      const ModelPolygon &mp = mmi.mmpi_Polygons[ms.ms_aiPolygons[i]];
      if (mp.mp_aiRender[MPR_FACING] != iSide) {
        continue;
      }
      if (mp.mp_aiRender[MPR_CLIPPED]) {
        ctTriangles += DrawClippedPolygon(mp, bTransparency);
        continue;
      }
      const INDEX ctVertices = mp.mp_PolygonVertices.Count();
      TransformedVertexData &tvd0 = *mp.mp_PolygonVertices[0].mpv_ptvTransformedVertex;
      for (INDEX k = 2; k < ctVertices; k++) {
        DrawTriangle(tvd0, *mp.mp_PolygonVertices[k - 1].mpv_ptvTransformedVertex,
                     *mp.mp_PolygonVertices[k].mpv_ptvTransformedVertex, bTransparency);
        ctTriangles++;
      }
    }
  }
  mpModelProfile.IncrementCounter(MPC_MASKTRIANGLES, ctTriangles);
}

void CModelObject::RenderModel_Mask(CRenderModel &rm)
{
  CModelData &md = *rm.rm_pmdModel;
  CTextureData *ptd = (CTextureData *)mo_toTexture.GetData();
  if (ptd != NULL && ptd->td_ptegEffect != NULL) {
    CPrintF(Translate("ETRSWARNING: model '%s' cast cluster shadows but has an effect texture.\n"),
            (const char *)md.GetName());
    return;
  }
  pixWidth = _slMaskWidth;
  bPerspective = _aprProjection.IsPerspective();
  b16BitCompression = (md.md_ulFlags & MF_COMPRESSED_16BIT) != 0;

  if (ptd == NULL) {
    rm.rm_ulRenderType = (rm.rm_ulRenderType & ~RT_TEXTURE_MASK) | 0x08;
  }
  if (rm.rm_ulRenderType & 0x80) {
    // only set with a texture: the mode without one is 0x08
    ptd->Force(TEX_STATIC);
    iMipLevel = ptd->td_iFirstMip;
    pixMipWidth = ptd->td_mexWidth >> iMipLevel;
    pixMipHeight = ptd->td_mexHeight >> iMipLevel;
    // a texture file of no frames gives no texels to test: the model is drawn as without one
    ULONG *pulFrame = NULL;
    if (ptd->td_pulFrames != NULL) {
      pulFrame = ptd->td_pulFrames + (SQUAD)mo_toTexture.GetFrame() * (ptd->td_iFrameBytes / 4);
    }
    SetTriangleTexture(pulFrame, pixMipWidth, pixMipHeight);
  } else {
    iMipLevel = 31;
    SetTriangleTexture(NULL, pixMipWidth, pixMipHeight);
  }
  SetProjectionConstants();
  TransformVertices(md, rm);
  SetFacing(md, md.md_MipInfos[0]);
  RenderOneSide(rm, -1);
  RenderOneSide(rm, +1);
}
