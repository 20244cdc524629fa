#include <Engine/Rendering/SelectOnRender.h>

#include <Engine/Base/Memory.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Templates/StaticStackArray.h>

#include <math.h>
#include <string.h>

CSelection<CBrushVertex, BVXF_SELECTED> *_pselbvxtSelectOnRender = NULL;
CSelection<CEntity, ENF_SELECTED> *_pselenSelectOnRender = NULL;
CStaticStackArray<PIX2D> *_pavpixSelectLasso = NULL;
PIX2D _vpixSelectNearPoint(0, 0);
BOOL _bSelectAlternative = FALSE;
INDEX _pixDeltaAroundVertex = 10;
UBYTE *_pubLassoBuffer = NULL;

// The draw port the mask was made for.
static INDEX _pixSizeI = 0;
static INDEX _pixSizeJ = 0;

static BOOL IsOnPort(const PIX2D &vpix)
{
  return vpix(1) >= 0 && vpix(1) < _pixSizeI && vpix(2) >= 0 && vpix(2) < _pixSizeJ;
}

// Each lasso edge inverts one byte on every row it crosses, at the column where it crosses;
// rows take their upper end and not their lower one, so two edges meeting at a vertex toggle
// its row once, and an edge along a row toggles nothing.
static void InvertLassoEdges(const CStaticStackArray<PIX2D> &avpixLasso)
{
  const INDEX ctPoints = avpixLasso.Count();
  const SLONG slBufferSize = _pixSizeI * _pixSizeJ;
  for (INDEX iPoint = 0; iPoint < ctPoints; iPoint++) {
    PIX2D vpix0 = avpixLasso[iPoint];
    PIX2D vpix1 = avpixLasso[(iPoint + 1) % ctPoints];
    if (!IsOnPort(vpix0) || !IsOnPort(vpix1) || vpix0(2) == vpix1(2)) {
      continue;
    }
    if (vpix0(2) > vpix1(2)) {
      const PIX2D vpixUpper = vpix1;
      vpix1 = vpix0;
      vpix0 = vpixUpper;
    }
    const INDEX ctRows = vpix1(2) - vpix0(2);
    const SLONG xStep = SLONG(FLOAT(vpix1(1) - vpix0(1)) / FLOAT(ctRows) * 65536.0f);
    SLONG xColumn = SLONG(vpix0(1)) << 16;
    for (INDEX pixJ = vpix0(2); pixJ < vpix1(2); pixJ++) {
      const SLONG slOffset = pixJ * _pixSizeI + (xColumn >> 16);
      if (slOffset >= 0 && slOffset < slBufferSize) {
        _pubLassoBuffer[slOffset] = ~_pubLassoBuffer[slOffset];
      }
      xColumn += xStep;
    }
  }
}

// Between an odd and the next even crossing of a row the running parity is set.
static void FillBetweenCrossings(void)
{
  for (INDEX pixJ = 0; pixJ < _pixSizeJ; pixJ++) {
    UBYTE *pubRow = _pubLassoBuffer + pixJ * _pixSizeI;
    for (INDEX pixI = 1; pixI < _pixSizeI; pixI++) {
      pubRow[pixI] ^= pubRow[pixI - 1];
    }
  }
}

void InitSelectOnRender(INDEX pixSizeI, INDEX pixSizeJ)
{
  _pixSizeI = pixSizeI;
  _pixSizeJ = pixSizeJ;
  if (_pselenSelectOnRender == NULL && _pselbvxtSelectOnRender == NULL) {
    return;
  }
  // a click picks anew: what it does not reach is no longer selected
  if (_pselbvxtSelectOnRender != NULL && _pavpixSelectLasso == NULL && !_bSelectAlternative) {
    _pselbvxtSelectOnRender->Clear();
  }
  if (_pavpixSelectLasso == NULL || pixSizeI < 2 || pixSizeJ < 2 || _pavpixSelectLasso->Count() < 3) {
    return;
  }
  FreeMemory(_pubLassoBuffer);
  _pubLassoBuffer = (UBYTE *)AllocMemory(pixSizeI * pixSizeJ);
  memset(_pubLassoBuffer, 0, pixSizeI * pixSizeJ);
  InvertLassoEdges(*_pavpixSelectLasso);
  FillBetweenCrossings();
}

void EndSelectOnRender(void)
{
  FreeMemory(_pubLassoBuffer);
  _pubLassoBuffer = NULL;
}

void SelectVertexOnRender(CBrushVertex &bvx, const PIX2D &vpix)
{
  if (_pselbvxtSelectOnRender == NULL || !IsOnPort(vpix)) {
    return;
  }
  CSelection<CBrushVertex, BVXF_SELECTED> &selbvx = *_pselbvxtSelectOnRender;
  // a lasso without a mask (too few points, too small a port) takes nothing
  if (_pavpixSelectLasso != NULL) {
    if (_pubLassoBuffer == NULL || _pubLassoBuffer[vpix(2) * _pixSizeI + vpix(1)] == 0) {
      return;
    }
    if (_bSelectAlternative) {
      selbvx.Deselect(bvx);
    } else {
      selbvx.Select(bvx);
    }
    return;
  }
  const FLOAT fDI = FLOAT(vpix(1) - _vpixSelectNearPoint(1));
  const FLOAT fDJ = FLOAT(vpix(2) - _vpixSelectNearPoint(2));
  if (INDEX(sqrtf(fDI * fDI + fDJ * fDJ)) >= _pixDeltaAroundVertex) {
    return;
  }
  if (selbvx.IsSelected(bvx)) {
    selbvx.Deselect(bvx);
  } else {
    selbvx.Select(bvx);
  }
}

BOOL IsVertexInLasso(CProjection3D &pr, const FLOAT3D &v, const FLOATmatrix3D *pm, const FLOAT3D &vOffset)
{
  if (_pubLassoBuffer == NULL) {
    return FALSE;
  }
  const FLOAT3D vAbsolute = (pm != NULL ? *pm * v : v) + vOffset;
  FLOAT3D vProjected;
  pr.ProjectCoordinate(vAbsolute, vProjected);
  // the projection counts y upwards from the bottom of the port
  const PIX2D vpix(INDEX(vProjected(1)), INDEX(_pixSizeJ - vProjected(2)));
  if (!IsOnPort(vpix)) {
    return FALSE;
  }
  return _pubLassoBuffer[vpix(2) * _pixSizeI + vpix(1)] != 0;
}

BOOL IsBoundingBoxInLasso(CProjection3D &pr, const FLOATaabbox3D &box, const FLOATmatrix3D *pm, const FLOAT3D &vOffset)
{
  const FLOAT3D &vMin = box.Min(), &vMax = box.Max();
  for (INDEX iCorner = 0; iCorner < 8; iCorner++) {
    const FLOAT3D vCorner((iCorner & 4) ? vMax(1) : vMin(1), (iCorner & 2) ? vMax(2) : vMin(2),
                          (iCorner & 1) ? vMax(3) : vMin(3));
    if (!IsVertexInLasso(pr, vCorner, pm, vOffset)) {
      return FALSE;
    }
  }
  return TRUE;
}

// The box an entity is selected by, in its own space, with the placement that takes it out.
static BOOL SelectionBoxOf(CEntity &en, FLOATaabbox3D &box, FLOATmatrix3D &m, FLOAT3D &vOffset)
{
  m = en.en_mRotation;
  vOffset = en.en_plPlacement.pl_vPosition;
  if (IsSkaModelRenderType(en.en_RenderType)) {
    if (en.en_pmiModelInstance == NULL) {
      return FALSE;
    }
    en.en_pmiModelInstance->GetCurrentColisionBox(box);
    return TRUE;
  }
  if (IsModelRenderType(en.en_RenderType)) {
    if (en.en_pmoModelObject == NULL) {
      return FALSE;
    }
    en.en_pmoModelObject->GetCurrentFrameBBox(box);
    return TRUE;
  }
  if (IsBrushRenderType(en.en_RenderType) && en.en_pbrBrush != NULL) {
    // a brush's box is absolute already
    box = en.en_pbrBrush->GetFirstMip()->bm_boxBoundingBox;
    m.Identity();
    vOffset = FLOAT3D(0.0f, 0.0f, 0.0f);
    return TRUE;
  }
  return FALSE;
}

void SelectEntityOnRender(CProjection3D &prProjection, CEntity &en)
{
  if (_pselenSelectOnRender == NULL) {
    return;
  }
  FLOATaabbox3D box;
  FLOATmatrix3D m;
  FLOAT3D vOffset;
  if (!SelectionBoxOf(en, box, m, vOffset) || !IsBoundingBoxInLasso(prProjection, box, &m, vOffset)) {
    return;
  }
  if (_bSelectAlternative) {
    _pselenSelectOnRender->Deselect(en);
  } else {
    _pselenSelectOnRender->Select(en);
  }
}
