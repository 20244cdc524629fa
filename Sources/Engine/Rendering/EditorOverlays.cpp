// What an editor sees drawn over the rendered view: the vertices and edges of the brush
// sectors the view added (feeding the vertex selection on render), the edges of field
// brushes, arrows from entities to what they point at, and the names of the queued models.
#include <Engine/Rendering/Renderer.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityPointer.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Rendering/SelectOnRender.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Ska/ModelInstance.h>

#include <math.h>

#define LINE_SOLID        0xFFFFFFFFUL   // polygons facing the viewer
#define LINE_DASHED       0xF0F0F0F0UL   // polygons facing away
#define COL_PARENTARROW   0x00007FFFUL   // from a child to its parent
#define COL_SELECTEDVERTEX 0x000000FFUL  // the larger marker of a selected vertex
#define ALPHA_OPAQUE      0x000000FFUL

// Names show up to this many times the model's size (plus one) in depth, fading over the last
// quarter of it.
static const FLOAT _fNameRange = 25.0f;

// The colour a fill type gives a polygon's edges or vertices; drawn opaque.
static COLOR FillTypeColor(INDEX ftFill, COLOR colPreference, const CBrushPolygon &bpo)
{
  switch (ftFill) {
    case FT_FLAT:         return colPreference | ALPHA_OPAQUE;
    case FT_POLYGONCOLOR: return bpo.bpo_colColor | ALPHA_OPAQUE;
    // the sector's colour is the word the editor keeps with it
    case FT_SECTORCOLOR:  return bpo.bpo_pbscSector->bsc_ulEditorValue | ALPHA_OPAQUE;
    default:              return ALPHA_OPAQUE;
  }
}

static ULONG LinePattern(const CBrushPolygon &bpo)
{
  return bpo.bpo_pbplPlane->bpl_prplRender->rpl_bVisible ? LINE_SOLID : LINE_DASHED;
}

static CProjection3D &ProjectionOfSector(const CBrushSector &bsc)
{
  return *bsc.bsc_pbmBrushMip->bm_pbrBrush->br_prProjection;
}

// A brush vertex where the render put it in view space.
static FLOAT3D ViewPosition(CRenderer &re, const CBrushSector &bsc, const CBrushVertex *pbvx)
{
  const CViewVertex &vvx = re.re_avvxViewVertices[bsc.bsc_ivvx0 + bsc.bsc_abvxVertices.Index(pbvx)];
  return FLOAT3D(vvx.vvx_fX, vvx.vvx_fY, vvx.vvx_fZ);
}

// A view-space segment clipped and put on the screen; 0 when nothing of it is seen, else the
// clip codes (0x80 the first end unmoved, 0x8000 the second).
static ULONG ClipAndProject(const CProjection3D &pr, FLOAT3D v0, FLOAT3D v1, FLOAT3D &vScreen0, FLOAT3D &vScreen1)
{
  const ULONG ulClip = pr.ClipLine(v0, v1);
  if (ulClip == 0) {
    return 0;
  }
  vScreen0 = vScreen1 = FLOAT3D(0.0f, 0.0f, 0.0f);
  pr.PostClip(v0, vScreen0);
  pr.PostClip(v1, vScreen1);
  return ulClip;
}

// Edges shorter than this in both directions would hide the markers of their vertices.
static BOOL SpansTwoPixels(const FLOAT3D &vScreen0, const FLOAT3D &vScreen1)
{
  return fabsf(vScreen1(1) - vScreen0(1)) >= 2.0f || fabsf(vScreen1(2) - vScreen0(2)) >= 2.0f;
}

static PIX2D Truncated(const FLOAT3D &vScreen)
{
  return PIX2D(INDEX(vScreen(1)), INDEX(vScreen(2)));
}

void CRenderer::RenderWireFrameBrushes(void)
{
  const CWorldRenderPrefs &wrp = _wrpWorldRenderPrefs;
  const BOOL bVerticesOrEdges = wrp.wrp_ftVertices != FT_NONE || wrp.wrp_ftEdges != FT_NONE;
  FOREACHINLIST(CBrushSector, bsc_lnInActiveSectors, re_lhActiveSectors, itbsc) {
    CBrushSector &bsc = *itbsc;
    if (bsc.bsc_ulFlags & BSCF_INVISIBLE) {
      continue;
    }
    if (bsc.bsc_pbmBrushMip->bm_pbrBrush->br_pfsFieldSettings != NULL) {
      if (wrp.wrp_bFieldBrushesOn) {
        DrawFieldBrushSectorEdges(bsc);
      }
    } else if (bVerticesOrEdges || wrp.wrp_stSelection == ST_VERTICES) {
      DrawBrushSectorVerticesAndEdges(bsc);
    }
  }
}

// Facing polygons first, so that a vertex they share with hidden ones is marked as seen.
void CRenderer::DrawBrushSectorVerticesAndEdges(CBrushSector &bsc)
{
  for (INDEX iVertex = 0; iVertex < bsc.bsc_abvxVertices.Count(); iVertex++) {
    bsc.bsc_abvxVertices[iVertex].bvx_ulFlags &= ~BVXF_DRAWN;
  }
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    if (bpo.bpo_pbplPlane->bpl_prplRender->rpl_bVisible) {
      DrawBrushPolygonVerticesAndEdges(bpo);
    }
  }
  if (!_wrpWorldRenderPrefs.wrp_bHiddenLinesOn) {
    return;
  }
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    if (!bpo.bpo_pbplPlane->bpl_prplRender->rpl_bVisible) {
      DrawBrushPolygonVerticesAndEdges(bpo);
    }
  }
}

void CRenderer::DrawBrushPolygonVerticesAndEdges(CBrushPolygon &bpo)
{
  const CWorldRenderPrefs &wrp = _wrpWorldRenderPrefs;
  CBrushSector &bsc = *bpo.bpo_pbscSector;
  const CProjection3D &pr = ProjectionOfSector(bsc);
  const COLOR colEdges = FillTypeColor(wrp.wrp_ftEdges, wrp.wrp_colEdges, bpo);
  const COLOR colVertices = FillTypeColor(wrp.wrp_ftVertices, wrp.wrp_colVertices, bpo);
  const ULONG ulPattern = LinePattern(bpo);
  FLOAT3D vScreen0, vScreen1;

  // a selected polygon shows how it is cut into triangles
  const INDEX ctElements = bpo.bpo_aiTriangleElements.Count();
  if ((bpo.bpo_ulFlags & BPOF_SELECTED) && ctElements >= 3) {
    static const INDEX aiCorners[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (INDEX iTriangle = 0; iTriangle + 2 < ctElements; iTriangle += 3) {
      for (const INDEX *piCorners : aiCorners) {
        const CBrushVertex *pbvx0 = bpo.bpo_apbvxTriangleVertices[bpo.bpo_aiTriangleElements[iTriangle + piCorners[0]]];
        const CBrushVertex *pbvx1 = bpo.bpo_apbvxTriangleVertices[bpo.bpo_aiTriangleElements[iTriangle + piCorners[1]]];
        if (ClipAndProject(pr, ViewPosition(*this, bsc, pbvx0), ViewPosition(*this, bsc, pbvx1), vScreen0, vScreen1) != 0 &&
            SpansTwoPixels(vScreen0, vScreen1)) {
          const PIX2D vpix0 = Truncated(vScreen0), vpix1 = Truncated(vScreen1);
          re_pdpDrawPort->DrawLine(vpix0(1), vpix0(2), vpix1(1), vpix1(2), colEdges, ulPattern);
        }
      }
    }
  }

  for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
    CBrushEdge &bed = *bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge;
    CBrushVertex *apbvx[2] = {bed.bed_pbvxVertex0, bed.bed_pbvxVertex1};
    const ULONG ulClip = ClipAndProject(pr, ViewPosition(*this, bsc, apbvx[0]), ViewPosition(*this, bsc, apbvx[1]),
                                        vScreen0, vScreen1);
    if (ulClip == 0 || !SpansTwoPixels(vScreen0, vScreen1)) {
      continue;
    }
    const PIX2D avpix[2] = {Truncated(vScreen0), Truncated(vScreen1)};
    // an end the clipping moved is not the vertex
    const BOOL abMark[2] = {(ulClip & 0x80) && !(apbvx[0]->bvx_ulFlags & BVXF_DRAWN),
                            (ulClip & 0x8000) && !(apbvx[1]->bvx_ulFlags & BVXF_DRAWN)};
    if (wrp.wrp_ftEdges != FT_NONE) {
      re_pdpDrawPort->DrawLine(avpix[0](1), avpix[0](2), avpix[1](1), avpix[1](2), colEdges, ulPattern);
    }
    if (wrp.wrp_stSelection == ST_VERTICES) {
      for (INDEX iEnd = 0; iEnd < 2; iEnd++) {
        if (!abMark[iEnd]) {
          continue;
        }
        SelectVertexOnRender(*apbvx[iEnd], avpix[iEnd]);
        if (apbvx[iEnd]->bvx_ulFlags & BVXF_SELECTED) {
          re_pdpDrawPort->Fill(avpix[iEnd](1) - 1, avpix[iEnd](2) - 1, 5, 5, COL_SELECTEDVERTEX);
        }
        apbvx[iEnd]->bvx_ulFlags |= BVXF_DRAWN;
      }
    }
    if (wrp.wrp_ftVertices != FT_NONE) {
      for (INDEX iEnd = 0; iEnd < 2; iEnd++) {
        if (abMark[iEnd]) {
          re_pdpDrawPort->Fill(avpix[iEnd](1) - 1, avpix[iEnd](2) - 1, 3, 3, colVertices);
          apbvx[iEnd]->bvx_ulFlags |= BVXF_DRAWN;
        }
      }
    }
  }
}

// A field brush has no vertices to pick; its edges show however short they are.
void CRenderer::DrawFieldBrushSectorEdges(CBrushSector &bsc)
{
  const CProjection3D &pr = ProjectionOfSector(bsc);
  const COLOR colEdges = _wrpWorldRenderPrefs.wrp_colEdges | ALPHA_OPAQUE;
  FLOAT3D vScreen0, vScreen1;
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    const ULONG ulPattern = LinePattern(bpo);
    for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
      const CBrushEdge &bed = *bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge;
      if (ClipAndProject(pr, ViewPosition(*this, bsc, bed.bed_pbvxVertex0), ViewPosition(*this, bsc, bed.bed_pbvxVertex1),
                         vScreen0, vScreen1) == 0) {
        continue;
      }
      const PIX2D vpix0 = Truncated(vScreen0), vpix1 = Truncated(vScreen1);
      re_pdpDrawPort->DrawLine(vpix0(1), vpix0(2), vpix1(1), vpix1(2), colEdges, ulPattern);
    }
  }
}

void CRenderer::RenderEntityTargets(void)
{
  for (INDEX iEntity = 0; iEntity < re_cenDrawn.Count(); iEntity++) {
    CEntity &en = *re_cenDrawn.Pointer(iEntity);
    const FLOAT3D vFrom = en.GetLerpedPlacement().pl_vPosition;
    if (en.en_penParent != NULL) {
      ProjectClipAndDrawArrow(vFrom, en.en_penParent->GetLerpedPlacement().pl_vPosition, COL_PARENTARROW);
    }
    if (en.en_pecClass == NULL) {
      continue;
    }
    // the properties of the class and of every base class, each in its own table
    for (CDLLEntityClass *pdec = en.en_pecClass->ecl_pdecDLLClass; pdec != NULL; pdec = pdec->dec_pdecBase) {
      for (INDEX iProperty = 0; iProperty < pdec->dec_ctProperties; iProperty++) {
        const CEntityProperty &ep = pdec->dec_aepProperties[iProperty];
        if (ep.ep_eptType != CEntityProperty::EPT_ENTITYPTR || ep.ep_strName == NULL || ep.ep_strName[0] == 0) {
          continue;
        }
        const CEntity *penTarget = ((const CEntityPointer *)((const UBYTE *)&en + ep.ep_slOffset))->ep_pen;
        if (penTarget != NULL) {
          ProjectClipAndDrawArrow(vFrom, penTarget->GetLerpedPlacement().pl_vPosition, ep.ep_colColor);
        }
      }
    }
  }
}

// The head's barbs stand 10 pixels back from the tip and 2 to each side of the shaft.
void CRenderer::ProjectClipAndDrawArrow(const FLOAT3D &v0, const FLOAT3D &v1, COLOR col)
{
  const CProjection3D &pr = *re_prProjection;
  FLOAT3D vView0, vView1, vScreen0, vScreen1;
  pr.PreClip(v0, vView0);
  pr.PreClip(v1, vView1);
  if (ClipAndProject(pr, vView0, vView1, vScreen0, vScreen1) == 0) {
    return;
  }
  const PIX2D vpix0 = Truncated(vScreen0), vpix1 = Truncated(vScreen1);
  re_pdpDrawPort->DrawLine(vpix0(1), vpix0(2), vpix1(1), vpix1(2), col);

  const FLOAT fDI = FLOAT(vpix1(1) - vpix0(1)), fDJ = FLOAT(vpix1(2) - vpix0(2));
  const FLOAT fLength = sqrtf(fDI * fDI + fDJ * fDJ);
  FLOAT fUnitI = 0.0f, fUnitJ = 0.0f;
  if (fLength > 0.01f) {
    fUnitI = fDI / fLength;
    fUnitJ = fDJ / fLength;
  }
  // across the shaft, so the head is symmetric at any angle
  const FLOAT fSideI = -fUnitJ, fSideJ = fUnitI;
  const FLOAT fBackI = vpix1(1) - 10.0f * fUnitI, fBackJ = vpix1(2) - 10.0f * fUnitJ;
  re_pdpDrawPort->DrawLine(INDEX(fBackI + 2.0f * fSideI), INDEX(fBackJ + 2.0f * fSideJ), vpix1(1), vpix1(2), col);
  re_pdpDrawPort->DrawLine(INDEX(fBackI - 2.0f * fSideI), INDEX(fBackJ - 2.0f * fSideJ), vpix1(1), vpix1(2), col);
}

// The box a model's name stands on, stretched as the model is; FALSE for what shows no name.
static BOOL NameBoxOf(CEntity &en, CModelObject *pmo, FLOATaabbox3D &box)
{
  const BOOL bHasCollision = en.en_pciCollisionInfo != NULL;
  FLOAT3D vStretch;
  if (IsModelRenderType(en.en_RenderType)) {
    if (pmo == NULL) {
      return FALSE;
    }
    pmo->GetCurrentFrameBBox(box);
    if (bHasCollision) {
      const INDEX iBox = en.GetCollisionBoxIndex();
      box |= FLOATaabbox3D(pmo->GetCollisionBoxMin(iBox), pmo->GetCollisionBoxMax(iBox));
    }
    vStretch = pmo->mo_Stretch;
  } else if (IsSkaModelRenderType(en.en_RenderType)) {
    CModelInstance *pmi = en.GetModelInstanceForRendering();
    if (pmi == NULL) {
      return FALSE;
    }
    pmi->GetAllFramesBBox(box);
    if (bHasCollision) {
      FLOATaabbox3D boxCollision;
      box |= pmi->GetCurrentColisionBox(boxCollision);
    }
    vStretch = pmi->mi_vStretch;
  } else {
    return FALSE;
  }
  const FLOAT3D vScale(fabsf(vStretch(1)), fabsf(vStretch(2)), fabsf(vStretch(3)));
  FLOAT3D vMin = box.Min(), vMax = box.Max();
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    vMin(iAxis) *= vScale(iAxis);
    vMax(iAxis) *= vScale(iAxis);
  }
  box = FLOATaabbox3D(vMin, vMax);
  return TRUE;
}

void CRenderer::RenderEntityNames(void)
{
  const CWorldRenderPrefs &wrp = _wrpWorldRenderPrefs;
  for (INDEX iModel = 0; iModel < re_admDelayedModels.Count(); iModel++) {
    CDelayedModel &dm = re_admDelayedModels[iModel];
    CEntity &en = *dm.dm_penModel;
    const CTString &strName = en.GetName();
    if (strName == "") {
      continue;
    }
    const CEntity::RenderType rt = en.en_RenderType;
    if ((rt == CEntity::RT_EDITORMODEL || rt == CEntity::RT_SKAEDITORMODEL) && !wrp.wrp_bEditorModelsOn) {
      continue;
    }
    FLOATaabbox3D box;
    if (!NameBoxOf(en, dm.dm_pmoModel, box)) {
      continue;
    }
    const FLOAT fSize = 0.3f * box.Size().Length();
    if (wrp.wrp_pmoSelectedEntity != NULL) {
      wrp.wrp_pmoSelectedEntity->mo_Stretch = FLOAT3D(fSize, fSize, fSize);
    }

    // over the top of the box
    CPlacement3D plName = en.GetLerpedPlacement();
    plName.Translate_OwnSystem(FLOAT3D(0.0f, box.Max()(2), 0.0f));
    FLOAT3D vProjected;
    re_prProjection->ProjectCoordinate(plName.pl_vPosition, vProjected);
    if (vProjected(3) > 0.0f) {
      continue;
    }
    const FLOAT fRange = -vProjected(3) / (fSize + 1.0f);
    if (!(fRange > 0.0f && fRange < _fNameRange)) {
      continue;
    }
    const FLOAT fFar = fRange / _fNameRange;
    const FLOAT fAlpha = fFar <= 0.75f ? 1.0f : Clamp((1.0f - fFar) * 4.0f, 0.0f, 1.0f);
    if (fAlpha == 0.0f) {
      continue;
    }
    re_pdpDrawPort->SetFont(_pfdConsoleFont);
    re_pdpDrawPort->PutTextC(strName, INDEX(vProjected(1)), INDEX(re_pdpDrawPort->dp_pixHeight - vProjected(2)),
                             0xFF000000UL | ULONG(INDEX(fAlpha * 255.0f)));
  }
}
