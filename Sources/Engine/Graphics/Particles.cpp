// The particle batches: culling, fog and haze, corners in view space, sorting and the flush
// with its fog or haze pass.

#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Particles_internal.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/DrawPort_internal.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Projection.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CEntity *_Particle_penCurrentViewer = NULL;
FLOAT _Particle_fCurrentMip = 0.0f;
BOOL _Particle_bHasFog = FALSE;
BOOL _Particle_bHasHaze = FALSE;

CStaticStackArray<GFXTexCoord> _atexFogHaze;

// The open system.
static CDrawPort *_pDP = NULL;
static CProjection3D *_pprProjection = NULL;
static FLOAT _fNearClipDistance = 0.0f;    // view-space z of the near plane
static FLOAT _fPerspectiveFactor = 1.0f;   // pixels of one unit at distance one (negative), 1 unless perspective
static BOOL _bPerspective = FALSE;         // sizes on the screen shrink with distance
static ULONG _Particle_iCurrentDrawPort = 0;
// The batch.
static CTextureData *_ptd = NULL;
static INDEX _iFrame = 0;
static FLOAT _fTextureCorrectionU = 0.0f, _fTextureCorrectionV = 0.0f; // one over the size in texture units
static GFXTexCoord _atex[4];               // (uL, vT), (uL, vB), (uR, vB), (uR, vT)
static COLOR _colAttMask = 0;              // bytes that fog and haze leave alone
static BOOL _bTransFogHaze = FALSE;        // opaque particles in fog or haze: a second pass
static UBYTE _bNeedsClipping = FALSE;      // some particle crosses the view frustum

// A particle whose remaining light is below this is not drawn at all.
static const INDEX PARTICLE_MIN_LIGHT = 4;

FLOAT Particle_GetMipFactor(void)
{
  return _Particle_fCurrentMip;
}

CEntity *Particle_GetViewer(void)
{
  return _Particle_penCurrentViewer;
}

CProjection3D *Particle_GetProjection(void)
{
  return _pprProjection;
}

ULONG Particle_GetDrawPortID(void)
{
  return _Particle_iCurrentDrawPort;
}

// ---------------------------------------------------------------------------------------------
// Fog and haze

// Haze of a view-space point, by its depth alone: its texture coordinates, the light left.
static INDEX HazeLight(const FLOAT3D &v, GFXTexCoord &tex)
{
  tex.u = (_haze_fAdd - v(3)) * _haze_fMul;
  tex.v = 0.0f;
  return HazeTableLight(tex.u);
}

// Fog of a view-space point: its texture coordinates, the light left. Row 0 lies at the
// table's top.
static INDEX FogLight(const FLOAT3D &v, GFXTexCoord &tex)
{
  const FLOAT3D &vH = _fog_vHDirView;
  tex.u = -v(3) * _fog_fMulZ;
  tex.v = (v(1) * vH(1) + v(2) * vH(2) + v(3) * vH(3) + _fog_fAddH) * _fog_fMulH;
  return FogTableLight(tex.u, tex.v);
}

// The colour with the bytes that the batch's mask leaves free scaled by light / 255.
static COLOR Attenuate(COLOR col, INDEX iLight)
{
  const ULONG ulLight = (ULONG)iLight * 0x01010101UL;
  return MulColors(col, _colAttMask | (ulLight & ~_colAttMask));
}

// Fog or haze over a particle's points (one, two or four of them, each with its own colour).
// FALSE when it leaves none of them enough light to be drawn. Batches with an attenuation
// mask take the light out of their colours; opaque ones keep their colours and, when asked,
// note the points' coordinates for the second pass in the particle's scratch entries.
static BOOL ApplyFogOrHaze(const FLOAT3D *av, INDEX ctPoints, COLOR *acol, BOOL bPassCoordinates,
                           INDEX (*pfnLight)(const FLOAT3D &v, GFXTexCoord &tex))
{
  GFXTexCoord atex[4];
  INDEX aiLight[4];
  BOOL bLit = FALSE;
  for (INDEX i = 0; i < ctPoints; i++) {
    aiLight[i] = pfnLight(av[i], atex[i]);
    bLit |= aiLight[i] >= PARTICLE_MIN_LIGHT;
  }
  if (!bLit) {
    return FALSE;
  }
  GFXTexCoord *ptexPass = &_atexFogHaze[_atexFogHaze.Count() - 4];
  for (INDEX i = 0; i < ctPoints; i++) {
    if (_colAttMask != 0) {
      acol[i] = Attenuate(acol[i], aiLight[i]);
    } else if (bPassCoordinates) {
      ptexPass[i] = atex[i];
    }
  }
  return TRUE;
}

// Haze, then fog. The second pass draws the haze when both are on, so it takes the haze's
// coordinates then.
static BOOL FogAndHaze(const FLOAT3D *av, INDEX ctPoints, COLOR *acol)
{
  if (_Particle_bHasHaze && !ApplyFogOrHaze(av, ctPoints, acol, TRUE, HazeLight)) {
    return FALSE;
  }
  if (_Particle_bHasFog && !ApplyFogOrHaze(av, ctPoints, acol, !_Particle_bHasHaze, FogLight)) {
    return FALSE;
  }
  return TRUE;
}

// Keeps the particle's four fog or haze coordinates for the second pass; new scratch follows.
static void KeepFogHaze(void)
{
  if (_bTransFogHaze) {
    _atexFogHaze.Push(4);
  }
}

// ---------------------------------------------------------------------------------------------
// System and batch

void Particle_PrepareSystem(CDrawPort *pdpDrawPort, CAnyProjection3D &prProjection)
{
  _pDP = pdpDrawPort;
  _pprProjection = prProjection.ap_CurrentProjection;
  _fNearClipDistance = -_pprProjection->pr_fNearClipDistance;
  _fPerspectiveFactor = 1.0f;
  _Particle_iCurrentDrawPort = pdpDrawPort->GetID();
  pdpDrawPort->SetProjection(prProjection);
  _bPerspective = prProjection.IsPerspective();
  if (_bPerspective) {
    _fPerspectiveFactor = prProjection.ap_Perspective.ppr_fRatioX;
  }
  gfxEnableDepthTest();
  gfxCullFace(GFX_FACE_NONE);
  gfxEnableTexture();
  gfxSetTextureWrapping(GFX_WRAP_REPEAT, GFX_WRAP_REPEAT);
  DP_EmptyCommonArrays();
}

void Particle_EndSystem(BOOL bRestoreOrtho)
{
  if (bRestoreOrtho) {
    _pDP->SetOrtho();
  }
  gfxEnableClipping();
}

// Blending of each type and the bytes of the colour that fog and haze leave alone.
struct ParticleBlending {
  GfxBlend eSrc, eDst;   // GFX_ZERO, GFX_ZERO: blending off, depth writes and alpha test on
  COLOR colMask;
};
static const ParticleBlending _apbBlending[] = {
  {GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, 0xFFFFFF00},
  {GFX_ONE, GFX_ONE, 0x000000FF},
  {GFX_ZERO, GFX_ONE_MINUS_SRC_COLOR, 0x000000FF},
  {GFX_SRC_ALPHA, GFX_ONE, 0xFFFFFF00},
  {GFX_ONE, GFX_ONE_MINUS_SRC_ALPHA, 0xFFFFFFFF},
  {GFX_ZERO, GFX_ZERO, 0},
};

void Particle_PrepareTexture(CTextureObject *pto, enum ParticleBlendType pbt)
{
  if ((INDEX)pbt >= 0 && (INDEX)pbt < (INDEX)ARRAYCOUNT(_apbBlending)) {
    const ParticleBlending &pb = _apbBlending[pbt];
    if (pb.eSrc == GFX_ZERO && pb.eDst == GFX_ZERO) {
      gfxEnableDepthWrite();
      gfxEnableAlphaTest();
      gfxDisableBlend();
    } else {
      gfxDisableDepthWrite();
      gfxDisableAlphaTest();
      gfxEnableBlend();
      gfxBlendFunc(pb.eSrc, pb.eDst);
    }
    _colAttMask = pb.colMask;
  }
  _ptd = pto->GetData();
  _iFrame = pto->GetFrame();
  _atexFogHaze.Push(4);
  // an object a level left empty draws nothing, as the shader interface does with one
  if (_ptd == NULL) {
    _fTextureCorrectionU = _fTextureCorrectionV = 0.0f;
    _bTransFogHaze = FALSE;
    _bNeedsClipping = FALSE;
    return;
  }
  _ptd->SetAsCurrent(_iFrame);
  _fTextureCorrectionU = 1.0f / pto->GetWidth();
  _fTextureCorrectionV = 1.0f / pto->GetHeight();
  _bTransFogHaze = _colAttMask == 0 && (_Particle_bHasHaze || _Particle_bHasFog);
  _bNeedsClipping = FALSE;
}

void Particle_SetTexturePart(INDEX mexWidth, INDEX mexHeight, INDEX iCol, INDEX iRow)
{
  const FLOAT fU0 = (FLOAT)mexWidth * iCol, fU1 = (FLOAT)mexWidth * (iCol + 1);
  const FLOAT fV0 = (FLOAT)mexHeight * iRow, fV1 = (FLOAT)mexHeight * (iRow + 1);
  const FLOAT fUL = std::min(fU0, fU1) * _fTextureCorrectionU, fUR = std::max(fU0, fU1) * _fTextureCorrectionU;
  const FLOAT fVT = std::min(fV0, fV1) * _fTextureCorrectionV, fVB = std::max(fV0, fV1) * _fTextureCorrectionV;
  _atex[0] = {fUL, fVT};
  _atex[1] = {fUL, fVB};
  _atex[2] = {fUR, fVB};
  _atex[3] = {fUR, fVT};
}

// ---------------------------------------------------------------------------------------------
// Particles

// Under half a pixel on the screen at that view-space depth. Only a perspective view shrinks
// things with distance; in the others every particle keeps its size.
static inline BOOL TooSmall(FLOAT fSize, FLOAT fZ)
{
  return _bPerspective && _fPerspectiveFactor * fSize / fZ < 0.5f;
}

// One quad of corners (x, y, z), texture coordinates from _atex in the given order, and a
// colour per corner adjusted as textures are.
static void PushQuad(const FLOAT (&afCorners)[4][3], const INDEX (&aiTex)[4], const COLOR (&acol)[4])
{
  if (_ptd == NULL) {
    return;
  }
  GFXVertex4 *pvtx = &_avtxCommon.Push(4);
  GFXTexCoord *ptex = &_atexCommon.Push(4);
  GFXColor *pcol = &_acolCommon.Push(4);
  for (INDEX i = 0; i < 4; i++) {
    pvtx[i].x = afCorners[i][0];
    pvtx[i].y = afCorners[i][1];
    pvtx[i].z = afCorners[i][2];
    ptex[i] = _atex[aiTex[i]];
    pcol[i] = DP_ToGFXColor(DP_AdjustColor(acol[i]));
  }
}

void Particle_RenderSquare(const FLOAT3D &vPos, FLOAT fSize, FLOAT fAngle, COLOR col, FLOAT fYRatio)
{
  if (fSize < 0.0001f || (col & 0xFF) < 2) {
    return;
  }
  FLOAT3D v;
  _pprProjection->PreClip(vPos, v);
  const INDEX iTest = _pprProjection->TestSphereToFrustum(v, fSize);
  if (iTest < 0 || TooSmall(fSize, v(3))) {
    return;
  }
  if (iTest == 0) {
    _bNeedsClipping = TRUE;
  }
  if (_Particle_bHasHaze || _Particle_bHasFog) {
    if (!FogAndHaze(&v, 1, &col)) {
      return;
    }
    // the four corners share the fog or haze of the centre
    if (_bTransFogHaze) {
      GFXTexCoord *ptex = &_atexFogHaze[_atexFogHaze.Count() - 4];
      ptex[1] = ptex[2] = ptex[3] = ptex[0];
    }
  }
  KeepFogHaze();

  const FLOAT fX = v(1), fY = v(2), fZ = v(3), fR = fSize, fH = fSize * fYRatio;
  const COLOR acol[4] = {col, col, col, col};
  if (fAngle == 0.0f) {
    // upright: the first corner, bottom left, shows the texture's bottom left
    const FLOAT afCorners[4][3] = {{fX - fR, fY - fH, fZ}, {fX - fR, fY + fH, fZ}, {fX + fR, fY + fH, fZ},
                                   {fX + fR, fY - fH, fZ}};
    PushQuad(afCorners, {1, 0, 3, 2}, acol);
  } else {
    // the tables hold the negated sine and cosine of 256 steps of the full turn
    const INDEX iStep = (INDEX)(lrintf(fAngle * 0.7111f) & 255);
    const FLOAT fSin = pfSinTable[iStep], fCos = pfCosTable[iStep];
    const FLOAT fA = fR * fCos + fH * fSin, fB = fR * fSin - fH * fCos;
    const FLOAT afCorners[4][3] = {{fX - fA, fY - fB, fZ}, {fX + fB, fY - fA, fZ}, {fX + fA, fY + fB, fZ},
                                   {fX - fB, fY + fA, fZ}};
    PushQuad(afCorners, {1, 0, 3, 2}, acol);
  }
}

void Particle_RenderLine(const FLOAT3D &vPos0, const FLOAT3D &vPos1, FLOAT fWidth, COLOR col)
{
  if (fWidth < 0.0f || (col & 0xFF) < 2) {
    return;
  }
  FLOAT3D av[2];
  _pprProjection->PreClip(vPos0, av[0]);
  _pprProjection->PreClip(vPos1, av[1]);
  if (av[0](3) > _fNearClipDistance || av[1](3) > _fNearClipDistance) {
    return;
  }
  if (TooSmall(fWidth, av[0](3)) && TooSmall(fWidth, av[1](3))) {
    return;
  }
  // the direction on the screen plane; ends that meet there give none, and nothing is drawn
  const FLOAT fDX = av[1](1) / av[1](3) - av[0](1) / av[0](3);
  const FLOAT fDY = av[1](2) / av[1](3) - av[0](2) / av[0](3);
  const FLOAT fLength = std::sqrt(fDX * fDX + fDY * fDY);
  if (!(fLength > 0.0f)) {
    return;
  }
  // lines are left to the device's clipping
  _bNeedsClipping = TRUE;
  COLOR acolEnds[2] = {col, col};
  if (_Particle_bHasHaze || _Particle_bHasFog) {
    if (!FogAndHaze(av, 2, acolEnds)) {
      return;
    }
    // corners a, b, b, a
    if (_bTransFogHaze) {
      GFXTexCoord *ptex = &_atexFogHaze[_atexFogHaze.Count() - 4];
      ptex[2] = ptex[1];
      ptex[3] = ptex[0];
    }
  }
  KeepFogHaze();

  const FLOAT fK = fWidth / fLength, fOX = fDY * fK, fOY = fDX * fK;
  const FLOAT afCorners[4][3] = {{av[0](1) + fOX, av[0](2) - fOY, av[0](3)},
                                 {av[1](1) + fOX, av[1](2) - fOY, av[1](3)},
                                 {av[1](1) - fOX, av[1](2) + fOY, av[1](3)},
                                 {av[0](1) - fOX, av[0](2) + fOY, av[0](3)}};
  PushQuad(afCorners, {0, 1, 2, 3}, {acolEnds[0], acolEnds[1], acolEnds[1], acolEnds[0]});
}

void Particle_RenderQuad3D(const FLOAT3D &vPos0, const FLOAT3D &vPos1, const FLOAT3D &vPos2, const FLOAT3D &vPos3,
                           COLOR col)
{
  if ((col & 0xFF) < 2) {
    return;
  }
  FLOAT3D av[4];
  _pprProjection->PreClip(vPos0, av[0]);
  _pprProjection->PreClip(vPos1, av[1]);
  _pprProjection->PreClip(vPos2, av[2]);
  _pprProjection->PreClip(vPos3, av[3]);
  // a sphere around the corners at the depth of the farthest one
  INDEX iFar = 0;
  for (INDEX i = 1; i < 4; i++) {
    if (av[i](3) < av[iFar](3)) {
      iFar = i;
    }
  }
  const FLOAT fAvgX = (av[0](1) + av[1](1) + av[2](1) + av[3](1)) * 0.25f;
  const FLOAT fAvgY = (av[0](2) + av[1](2) + av[2](2) + av[3](2)) * 0.25f;
  const FLOAT fRadius = 0.7f * std::max(std::fabs(fAvgX - av[iFar](1)), std::fabs(fAvgY - av[iFar](2)));
  const INDEX iTest = _pprProjection->TestSphereToFrustum(FLOAT3D(fAvgX, fAvgY, av[iFar](3)), fRadius);
  if (iTest < 0) {
    return;
  }
  if (iTest == 0) {
    _bNeedsClipping = TRUE;
  }
  COLOR acol[4] = {col, col, col, col};
  if ((_Particle_bHasHaze || _Particle_bHasFog) && !FogAndHaze(av, 4, acol)) {
    return;
  }
  KeepFogHaze();

  const FLOAT afCorners[4][3] = {{av[0](1), av[0](2), av[0](3)}, {av[1](1), av[1](2), av[1](3)},
                                 {av[2](1), av[2](2), av[2](3)}, {av[3](1), av[3](2), av[3](3)}};
  PushQuad(afCorners, {0, 1, 2, 3}, acol);
}

// ---------------------------------------------------------------------------------------------
// Sort and flush

struct ParticleSortKey {
  FLOAT psk_fZ;      // depth key; greater is nearer
  INDEX psk_iQuad;   // the quad that has it; after sorting, the quad that goes here
};
static CStaticStackArray<ParticleSortKey> _apskKeys;

static int CompareSortKeys(const void *pv0, const void *pv1)
{
  const FLOAT f0 = ((const ParticleSortKey *)pv0)->psk_fZ, f1 = ((const ParticleSortKey *)pv1)->psk_fZ;
  return f0 < f1 ? 1 : f0 > f1 ? -1 : 0;
}

// One quad's four vertices with everything drawn with them.
struct ParticleQuad {
  GFXVertex4 pq_avtx[4];
  GFXTexCoord pq_atex[4];
  GFXColor pq_acol[4];
  GFXTexCoord pq_atexFogHaze[4];
};

static void CopyQuad(INDEX iFrom, ParticleQuad &pq)
{
  for (INDEX i = 0; i < 4; i++) {
    pq.pq_avtx[i] = _avtxCommon[iFrom * 4 + i];
    pq.pq_atex[i] = _atexCommon[iFrom * 4 + i];
    pq.pq_acol[i] = _acolCommon[iFrom * 4 + i];
    if (_bTransFogHaze) {
      pq.pq_atexFogHaze[i] = _atexFogHaze[iFrom * 4 + i];
    }
  }
}

static void PlaceQuad(const ParticleQuad &pq, INDEX iTo)
{
  for (INDEX i = 0; i < 4; i++) {
    _avtxCommon[iTo * 4 + i] = pq.pq_avtx[i];
    _atexCommon[iTo * 4 + i] = pq.pq_atex[i];
    _acolCommon[iTo * 4 + i] = pq.pq_acol[i];
    if (_bTransFogHaze) {
      _atexFogHaze[iTo * 4 + i] = pq.pq_atexFogHaze[i];
    }
  }
}

// The quads' fog or haze coordinates move with them, so that each keeps its own fog.
void Particle_Sort(BOOL b3D)
{
  const INDEX ctQuads = _avtxCommon.Count() / 4;
  if (ctQuads < 1) {
    return;
  }
  _apskKeys.PopAll();
  ParticleSortKey *apsk = &_apskKeys.Push(ctQuads);
  for (INDEX iQuad = 0; iQuad < ctQuads; iQuad++) {
    const GFXVertex4 *pvtx = &_avtxCommon[iQuad * 4];
    apsk[iQuad].psk_fZ = b3D ? (pvtx[0].z + pvtx[1].z + pvtx[2].z + pvtx[3].z) * 0.25f : pvtx[0].z;
    apsk[iQuad].psk_iQuad = iQuad;
  }
  qsort(apsk, ctQuads, sizeof(ParticleSortKey), CompareSortKeys);

  // each cycle of the permutation: the first quad aside, the others moved up, it into the gap
  ParticleQuad pq, pqFirst;
  for (INDEX iStart = 0; iStart < ctQuads; iStart++) {
    if (apsk[iStart].psk_iQuad == iStart) {
      continue;
    }
    CopyQuad(iStart, pqFirst);
    INDEX iTo = iStart;
    for (;;) {
      const INDEX iFrom = apsk[iTo].psk_iQuad;
      apsk[iTo].psk_iQuad = iTo;
      if (iFrom == iStart) {
        PlaceQuad(pqFirst, iTo);
        break;
      }
      CopyQuad(iFrom, pq);
      PlaceQuad(pq, iTo);
      iTo = iFrom;
    }
  }
}

// The second pass of opaque particles in fog or haze: the fog or haze texture in its colour
// over exactly the particles' pixels. Haze wins when both are on.
static void DrawFogHazePass(INDEX ctQuads)
{
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  COLOR colPass;
  if (_Particle_bHasHaze) {
    gfxSetTexture(_haze_ulTexture, _haze_tpLocal);
    colPass = _haze_hp.hp_colHaze;
  } else {
    gfxSetTexture(_fog_ulTexture, _fog_tpLocal);
    colPass = _fog_fp.fp_colFog;
  }
  const GFXColor gcol = DP_ToGFXColor(DP_AdjustColor(colPass));
  gfxDisableAlphaTest();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxDisableDepthWrite();
  gfxDepthFunc(GFX_EQUAL);
  const INDEX ctTexCoords = std::min(_atexCommon.Count(), _atexFogHaze.Count());
  for (INDEX i = 0; i < ctTexCoords; i++) {
    _atexCommon[i] = _atexFogHaze[i];
  }
  for (INDEX i = 0; i < _acolCommon.Count(); i++) {
    _acolCommon[i] = gcol;
  }
  gfxFlushQuads();
  gfxEnableAlphaTest();
  gfxDisableBlend();
  gfxDepthFunc(GFX_LESS_EQUAL);
  _ptd->SetAsCurrent(_iFrame);
  _pGfx->gl_ctParticleTriangles += 2 * ctQuads;
}

void Particle_Flush(void)
{
  const INDEX ctQuads = _avtxCommon.Count() / 4;
  _sfStats.IncrementCounter(CStatForm::SCI_PARTICLES, (FLOAT)ctQuads);
  _pGfx->gl_ctParticleTriangles += 2 * ctQuads;
  if (_bNeedsClipping) {
    gfxEnableClipping();
  } else {
    gfxDisableClipping();
  }
  gfxFlushQuads();
  if (_bTransFogHaze) {
    DrawFogHazePass(ctQuads);
  }
  DP_EmptyCommonArrays();
  _atexFogHaze.PopAll();
  _bNeedsClipping = FALSE;
}
