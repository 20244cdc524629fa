// The mask shader: the surface's triangles seen through the mask pass's projection, clipped at
// the near and far planes in view space and at the mask's left and right edges on screen, and
// rasterised into the mask, only where the texture is solid when it has one. The rasteriser
// keeps its rows inside the mask, so the top and bottom need no clipping here.

#include <Engine/Ska/MaskShader.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TriangleMask.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel_internal.h> // the mask the pass draws into

// One vertex of the surface on its way to the rasteriser.
struct MaskClipVertex {
  PolyVertex2D mcv_pv2;     // column, row, divisor d, and u' = u d W, v' = v d H
  FLOAT3D mcv_vView;        // in the view space of the mask's projection
  FLOAT mcv_fU, mcv_fV;     // UV map 0, 0 without one
  BOOL mcv_bOutside;        // beyond the near or far plane or the left or right edge
};

// One record a surface vertex, kept between surfaces.
static CStaticStackArray<MaskClipVertex> _amcvVertices;
// A triangle gains at most one corner at each of the four boundaries.
static const INDEX CT_CLIPVERTICES = 32;
static MaskClipVertex atvdClipped1[CT_CLIPVERTICES];
static MaskClipVertex atvdClipped2[CT_CLIPVERTICES];

// The projection's values for the surface being drawn.
static BOOL _bPerspective;
static FLOAT _fCenterX, _fCenterY;
static FLOAT _fNear, _fFar;                 // both positive; a far of 0 or less is none
static FLOAT _fRatioX, _fRatioY;            // perspective
static FLOAT _fScaleX, _fScaleY;            // others: x and y to the screen
static FLOAT _fZToScreenX, _fZToScreenY;    //   and the shift per unit of z
static FLOAT _fTexWidth, _fTexHeight;       // of the alpha-tested texture, 0 without

static void TakeProjection(void)
{
  const CProjection3D &pr = *SkaPass::_aprProjection;
  _bPerspective = SkaPass::_aprProjection.IsPerspective();
  _fCenterX = pr.pr_vScreenCenter(1);
  _fCenterY = pr.pr_vScreenCenter(2);
  _fNear = pr.pr_fNearClipDistance;
  _fFar = pr.pr_fFarClipDistance;
  if (_bPerspective) {
    _fRatioX = SkaPass::_aprProjection.ap_Perspective.ppr_fRatioX;
    _fRatioY = SkaPass::_aprProjection.ap_Perspective.ppr_fRatioY;
  } else {
    const CParallelProjection3D &pap = SkaPass::_aprProjection.ap_Parallel;
    _fScaleX = pap.pap_fScaleX;
    _fScaleY = pap.pap_fScaleY;
    _fZToScreenX = pap.pap_fZToScreenX;
    _fZToScreenY = pap.pap_fZToScreenY;
  }
}

// The alpha test's texture: texture 0 over UV map 0, unless either is missing or the texture
// is an effect, whose pixels change every tick.
static void TakeTexture(void)
{
  CTextureObject *pto = shaGetTexture(0);
  CTextureData *ptd = pto != NULL ? pto->GetData() : NULL;
  if (shaGetUVMap(0) == NULL || ptd == NULL || ptd->td_ptegEffect != NULL) {
    SetTriangleTexture(NULL, 0, 0);
    _fTexWidth = _fTexHeight = 0.0f;
    return;
  }
  ptd->Force(TEX_STATIC);
  ULONG *pulFrame = NULL;
  if (ptd->td_pulFrames != NULL) {
    pulFrame = (ULONG *)((UBYTE *)ptd->td_pulFrames + (SQUAD)pto->GetFrame() * ptd->td_iFrameBytes);
  }
  const INDEX pixWidth = ptd->GetPixWidth(), pixHeight = ptd->GetPixHeight();
  SetTriangleTexture(pulFrame, pixWidth, pixHeight);
  _fTexWidth = (FLOAT)pixWidth;
  _fTexHeight = (FLOAT)pixHeight;
}

static inline void SetDivisor(MaskClipVertex &mcv, FLOAT fDiv)
{
  mcv.mcv_pv2.pv2_fDiv = fDiv;
  mcv.mcv_pv2.pv2_fU = mcv.mcv_fU * fDiv * _fTexWidth;
  mcv.mcv_pv2.pv2_fV = mcv.mcv_fV * fDiv * _fTexHeight;
}

// Column and row of the view-space position.
static inline void ProjectOnMask(MaskClipVertex &mcv)
{
  const FLOAT fX = mcv.mcv_vView(1), fY = mcv.mcv_vView(2), fZ = mcv.mcv_vView(3);
  if (_bPerspective) {
    mcv.mcv_pv2.pv2_fI = _fCenterX + fX * _fRatioX / fZ;
    mcv.mcv_pv2.pv2_fJ = _fCenterY - fY * _fRatioY / fZ;
  } else {
    mcv.mcv_pv2.pv2_fI = _fCenterX + fX * _fScaleX + fZ * _fZToScreenX;
    mcv.mcv_pv2.pv2_fJ = _fCenterY - fY * _fScaleY - fZ * _fZToScreenY;
  }
}

static void TransformVertices(const GFXVertex4 *pavtx, const GFXTexCoord *ptc, INDEX ctVertices)
{
  _amcvVertices.PopAll();
  MaskClipVertex *pmcv = &_amcvVertices.Push(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    MaskClipVertex &mcv = pmcv[i];
    mcv.mcv_vView = FLOAT3D(pavtx[i].x, pavtx[i].y, pavtx[i].z);
    mcv.mcv_fU = ptc != NULL ? ptc[i].u : 0.0f;
    mcv.mcv_fV = ptc != NULL ? ptc[i].v : 0.0f;
    const FLOAT fZ = mcv.mcv_vView(3);
    SetDivisor(mcv, _bPerspective ? -_fNear / fZ : 1.0f);
    ProjectOnMask(mcv);
    const FLOAT fI = mcv.mcv_pv2.pv2_fI;
    mcv.mcv_bOutside = fI < 0.0f || fI >= (FLOAT)_slMaskWidth || fZ > -_fNear || (_fFar > 0.0f && fZ < -_fFar);
  }
}

// One boundary of Sutherland-Hodgman from the source polygon into the destination: corners
// inside kept (fInside >= 0), a new corner where an edge crosses, made by fMake from the two
// ends and the fraction of the way from the first.
template<class Inside, class Make>
static INDEX ClipAtBoundary(const MaskClipVertex *pmcvSrc, INDEX ctvxSrc, MaskClipVertex *pmcvDst, Inside fInside,
                            Make fMake)
{
  INDEX ctvxDst = 0;
  for (INDEX i = 0; i < ctvxSrc; i++) {
    const MaskClipVertex &mcv0 = pmcvSrc[i];
    const MaskClipVertex &mcv1 = pmcvSrc[(i + 1) % ctvxSrc];
    const FLOAT f0 = fInside(mcv0), f1 = fInside(mcv1);
    if (f0 >= 0.0f) {
      pmcvDst[ctvxDst++] = mcv0;
    }
    if ((f0 >= 0.0f) != (f1 >= 0.0f)) {
      MaskClipVertex &mcvNew = pmcvDst[ctvxDst++];
      mcvNew = mcv0;
      fMake(mcvNew, mcv0, mcv1, f0 / (f0 - f1));
    }
  }
  return ctvxDst;
}

// A corner on a plane of constant depth: position and UV along the edge, the divisor given.
static void MakeOnDepth(MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT,
                        FLOAT fZ, FLOAT fDiv)
{
  mcv.mcv_vView = mcv0.mcv_vView + (mcv1.mcv_vView - mcv0.mcv_vView) * fT;
  mcv.mcv_vView(3) = fZ;
  mcv.mcv_fU = mcv0.mcv_fU + (mcv1.mcv_fU - mcv0.mcv_fU) * fT;
  mcv.mcv_fV = mcv0.mcv_fV + (mcv1.mcv_fV - mcv0.mcv_fV) * fT;
  SetDivisor(mcv, fDiv);
}

// A corner on a column: the row and the values the rasteriser interpolates, along the edge.
static void MakeOnColumn(MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT,
                         FLOAT fI)
{
  const PolyVertex2D &pv0 = mcv0.mcv_pv2, &pv1 = mcv1.mcv_pv2;
  mcv.mcv_pv2.pv2_fI = fI;
  mcv.mcv_pv2.pv2_fJ = pv0.pv2_fJ + (pv1.pv2_fJ - pv0.pv2_fJ) * fT;
  mcv.mcv_pv2.pv2_fDiv = pv0.pv2_fDiv + (pv1.pv2_fDiv - pv0.pv2_fDiv) * fT;
  mcv.mcv_pv2.pv2_fU = pv0.pv2_fU + (pv1.pv2_fU - pv0.pv2_fU) * fT;
  mcv.mcv_pv2.pv2_fV = pv0.pv2_fV + (pv1.pv2_fV - pv0.pv2_fV) * fT;
}

static inline void DrawMaskTriangle(MaskClipVertex &mcv0, MaskClipVertex &mcv1, MaskClipVertex &mcv2)
{
  DrawTriangle_Mask(_pubMask, _slMaskWidth, _slMaskHeight, &mcv0.mcv_pv2, &mcv1.mcv_pv2, &mcv2.mcv_pv2, TRUE);
}

// A triangle with a corner outside: cut at each boundary in turn, then drawn as a fan.
static void DrawClippedTriangle(const MaskClipVertex &mcvA, const MaskClipVertex &mcvB, const MaskClipVertex &mcvC)
{
  MaskClipVertex *ptvdSrc = atvdClipped1;
  MaskClipVertex *ptvdDst = atvdClipped2;
  ptvdSrc[0] = mcvA;
  ptvdSrc[1] = mcvB;
  ptvdSrc[2] = mcvC;
  INDEX ctvxSrc = 3;
  auto Swap = [&](void) {
    MaskClipVertex *pmcv = ptvdSrc;
    ptvdSrc = ptvdDst;
    ptvdDst = pmcv;
  };

  const FLOAT fNearDiv = 1.0f;
  ctvxSrc = ClipAtBoundary(ptvdSrc, ctvxSrc, ptvdDst, [](const MaskClipVertex &mcv) { return -_fNear - mcv.mcv_vView(3); },
                           [&](MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT) {
                             MakeOnDepth(mcv, mcv0, mcv1, fT, -_fNear, fNearDiv);
                           });
  Swap();
  if (_fFar > 0.0f) {
    const FLOAT fFarDiv = _bPerspective ? _fNear / _fFar : 1.0f;
    ctvxSrc = ClipAtBoundary(ptvdSrc, ctvxSrc, ptvdDst, [](const MaskClipVertex &mcv) { return mcv.mcv_vView(3) + _fFar; },
                             [&](MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT) {
                               MakeOnDepth(mcv, mcv0, mcv1, fT, -_fFar, fFarDiv);
                             });
    Swap();
  }
  for (INDEX i = 0; i < ctvxSrc; i++) {
    ProjectOnMask(ptvdSrc[i]);
  }
  ctvxSrc = ClipAtBoundary(ptvdSrc, ctvxSrc, ptvdDst, [](const MaskClipVertex &mcv) { return mcv.mcv_pv2.pv2_fI; },
                           [](MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT) {
                             MakeOnColumn(mcv, mcv0, mcv1, fT, 0.0f);
                           });
  Swap();
  const FLOAT fRight = (FLOAT)_slMaskWidth;
  ctvxSrc = ClipAtBoundary(ptvdSrc, ctvxSrc, ptvdDst, [&](const MaskClipVertex &mcv) { return fRight - mcv.mcv_pv2.pv2_fI; },
                           [&](MaskClipVertex &mcv, const MaskClipVertex &mcv0, const MaskClipVertex &mcv1, FLOAT fT) {
                             MakeOnColumn(mcv, mcv0, mcv1, fT, fRight);
                           });
  Swap();
  for (INDEX i = 2; i < ctvxSrc; i++) {
    DrawMaskTriangle(ptvdSrc[0], ptvdSrc[i - 1], ptvdSrc[i]);
  }
}

void InternalShader_Mask(void)
{
  const INDEX ctIndices = shaGetIndexCount();
  const INDEX ctVertices = shaGetVertexCount();
  const INDEX *paiIndices = shaGetIndexArray();
  const GFXVertex4 *pavtx = shaGetVertexArray();
  if (ctIndices <= 0 || ctVertices <= 0 || paiIndices == NULL || pavtx == NULL) {
    return;
  }
  TakeTexture();
  TakeProjection();
  TransformVertices(pavtx, shaGetUVMap(0), ctVertices);
  MaskClipVertex *pmcv = &_amcvVertices[0];
  for (INDEX i = 0; i + 2 < ctIndices; i += 3) {
    MaskClipVertex &mcv0 = pmcv[paiIndices[i]];
    MaskClipVertex &mcv1 = pmcv[paiIndices[i + 1]];
    MaskClipVertex &mcv2 = pmcv[paiIndices[i + 2]];
    if (!mcv0.mcv_bOutside && !mcv1.mcv_bOutside && !mcv2.mcv_bOutside) {
      DrawMaskTriangle(mcv0, mcv1, mcv2);
    } else {
      DrawClippedTriangle(mcv0, mcv1, mcv2);
    }
  }
}

static void OneName(CStaticArray<CTString> &astr, const char *strName)
{
  astr.Clear();
  astr.New(1);
  astr[0] = CTString(strName);
}

void InternalShaderDesc_Mask(ShaderDesc &shDesc)
{
  OneName(shDesc.sd_astrTextureNames, "Mask texture");
  OneName(shDesc.sd_astrTexCoordNames, "Mask uvmap");
  shDesc.sd_astrColorNames.Clear();
  shDesc.sd_astrFloatNames.Clear();
  shDesc.sd_astrFlagNames.Clear();
  shDesc.sd_strShaderInfo = CTString("Mask shader for shadowmaps");
}
