// The render data of a model, built once per model data. A mip is drawn as indexed triangles
// over surface vertices, one per texture vertex, laid out surface after surface in the order
// the passes draw them; the triangles of each surface are ordered along strips so that
// neighbours share an edge in strip winding.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <algorithm>

CStaticArray<Triangle> _atri;
CStaticArray<Triangle> _atriDone;

// ---------------------------------------------------------------- surface order

// Translucency types blended over what lies behind them.
static BOOL IsBlended(SurfaceTranslucencyType stt)
{
  return stt == STT_TRANSPARENT || stt == STT_ADD || stt == STT_MULTIPLY;
}

// Surfaces the passes never draw: they come last, in no particular order among themselves.
static BOOL IsDrawnLast(const MappingSurface &ms)
{
  return ms.ms_aiPolygons.Count() == 0 || (ms.ms_ulRenderingFlags & SRF_INVISIBLE) ||
         ms.ms_sttTranslucencyType == STT_TRANSLUCENT;
}

// Opaque surfaces first, so that the blended ones draw over them; types 0, 4, 1, any other
// value, 3, 5, then the surfaces not drawn. Among equal types specular surfaces come first,
// then reflective ones, so that consecutive surfaces share their layers' state.
static INDEX SurfaceRank(const MappingSurface &ms)
{
  if (IsDrawnLast(ms)) {
    return 1000;
  }
  INDEX iType;
  switch (ms.ms_sttTranslucencyType) {
    case STT_OPAQUE: iType = 0; break;
    case STT_ALPHAGOURAUD: iType = 1; break;
    case STT_TRANSPARENT: iType = 2; break;
    case STT_ADD: iType = 4; break;
    case STT_MULTIPLY: iType = 5; break;
    default: iType = 3; break;
  }
  const INDEX iSpecular = (ms.ms_ulRenderingFlags & SRF_SPECULAR) ? 0 : 2;
  const INDEX iReflection = (ms.ms_ulRenderingFlags & SRF_REFLECTIONS) ? 0 : 1;
  return iType * 4 + iSpecular + iReflection;
}

int qsort_CompareSurfaceDiffuseTypes(const void *pslSurface1, const void *pslSurface2)
{
  const INDEX iRank1 = SurfaceRank(*(const MappingSurface *)pslSurface1);
  const INDEX iRank2 = SurfaceRank(*(const MappingSurface *)pslSurface2);
  return iRank1 < iRank2 ? -1 : iRank1 > iRank2 ? +1 : 0;
}

// Surfaces are sorted through a permutation, as they own strings and arrays that must not be
// moved byte by byte; the polygons follow their surfaces to the new indices.
static void SortSurfaces(ModelMipInfo &mmi)
{
  const INDEX ctSurfaces = mmi.mmpi_MappingSurfaces.Count();
  if (ctSurfaces < 2) {
    return;
  }
  CStaticArray<INDEX> aiOrder;
  aiOrder.New(ctSurfaces);
  for (INDEX i = 0; i < ctSurfaces; i++) {
    aiOrder[i] = i;
  }
  std::stable_sort(&aiOrder[0], &aiOrder[0] + ctSurfaces, [&mmi](INDEX i1, INDEX i2) {
    return qsort_CompareSurfaceDiffuseTypes(&mmi.mmpi_MappingSurfaces[i1], &mmi.mmpi_MappingSurfaces[i2]) < 0;
  });
  CStaticArray<MappingSurface> aSorted;
  aSorted.New(ctSurfaces);
  CStaticArray<INDEX> aiNewIndex;
  aiNewIndex.New(ctSurfaces);
  for (INDEX i = 0; i < ctSurfaces; i++) {
    aSorted[i] = mmi.mmpi_MappingSurfaces[aiOrder[i]];
    aiNewIndex[aiOrder[i]] = i;
  }
  mmi.mmpi_MappingSurfaces.MoveArray(aSorted);
  for (INDEX iPolygon = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
    INDEX &iSurface = mmi.mmpi_Polygons[iPolygon].mp_Surface;
    if (iSurface >= 0 && iSurface < ctSurfaces) {
      iSurface = aiNewIndex[iSurface];
    }
  }
}

// ---------------------------------------------------------------- strips

void GetNeighbourTriangleVertices(Triangle *ptr, INDEX &iV0, INDEX &iV1)
{
  INDEX *piV = ptr->tr_aiVertices;
  for (INDEX iTriangle = 0; iTriangle < _atri.Count(); iTriangle++) {
    const Triangle &trOther = _atri[iTriangle];
    if (trOther.tr_bUsed) {
      continue;
    }
    const INDEX *piO = trOther.tr_aiVertices;
    for (INDEX iRotation = 0; iRotation < 3; iRotation++) {
      // the other triangle goes on over the edge from the third vertex back to the second
      for (INDEX iEdge = 0; iEdge < 3; iEdge++) {
        if (piO[iEdge] == piV[2] && piO[(iEdge + 1) % 3] == piV[1]) {
          iV0 = piV[1];
          iV1 = piV[2];
          return;
        }
      }
      const INDEX iFirst = piV[0];
      piV[0] = piV[1];
      piV[1] = piV[2];
      piV[2] = iFirst;
    }
  }
  iV0 = -1;
  iV1 = -1;
}

// Finds the first unused triangle that starts with the given edge in one of its rotations and
// leaves it in that rotation.
static Triangle *FindStripContinuation(INDEX iFirstUnused, INDEX iA, INDEX iB)
{
  for (INDEX iTriangle = iFirstUnused; iTriangle < _atri.Count(); iTriangle++) {
    Triangle &tr = _atri[iTriangle];
    if (tr.tr_bUsed) {
      continue;
    }
    INDEX *piV = tr.tr_aiVertices;
    for (INDEX iRotation = 0; iRotation < 3; iRotation++) {
      if (piV[iRotation] == iA && piV[(iRotation + 1) % 3] == iB) {
        const INDEX aiRotated[3] = {piV[iRotation], piV[(iRotation + 1) % 3], piV[(iRotation + 2) % 3]};
        piV[0] = aiRotated[0];
        piV[1] = aiRotated[1];
        piV[2] = aiRotated[2];
        return &tr;
      }
    }
  }
  return NULL;
}

// Orders the triangles of _atri along strips into _atriDone. At odd places of a strip a
// triangle starts with the last edge reversed, at even places with it as it is, which is the
// winding of a triangle strip.
static void OrderStrips(void)
{
  const INDEX ctTriangles = _atri.Count();
  _atriDone.Clear();
  _atriDone.New(ctTriangles);
  INDEX iFirstUnused = 0;   // every triangle before it is used
  INDEX iV0 = -1, iV1 = -1, iPlace = 0;
  for (INDEX iDone = 0; iDone < ctTriangles; iDone++) {
    Triangle *ptr = NULL;
    if (iDone > 0 && mdl_bCreateStrips) {
      ptr = (iPlace & 1) ? FindStripContinuation(iFirstUnused, iV1, iV0) : FindStripContinuation(iFirstUnused, iV0, iV1);
    }
    if (ptr != NULL) {
      iV0 = iV1;
      iV1 = ptr->tr_aiVertices[2];
      iPlace++;
    } else {
      // a new strip from the first triangle left
      while (iFirstUnused < ctTriangles - 1 && _atri[iFirstUnused].tr_bUsed) {
        iFirstUnused++;
      }
      ptr = &_atri[iFirstUnused];
      GetNeighbourTriangleVertices(ptr, iV0, iV1);
      iPlace = 1;
    }
    _atriDone[iDone] = *ptr;
    ptr->tr_bUsed = TRUE;
  }
}

// ---------------------------------------------------------------- triangles

// Triangles of a polygon's fan, from its first vertex.
static INDEX PolygonTriangles(const ModelPolygon &mp)
{
  const INDEX ctVertices = mp.mp_PolygonVertices.Count();
  return ctVertices >= 3 ? ctVertices - 2 : 0;
}

// The render index of a polygon's corner: its texture vertex's place among the surface vertices.
static INDEX CornerVertex(const ModelPolygon &mp, INDEX iCorner)
{
  return mp.mp_PolygonVertices[iCorner].mpv_ptvTextureVertex->mtv_iRenderVx;
}

// Fills _atri with the fans of a surface's polygons, in the order of its polygon list.
static void MakeSurfaceTriangles(const ModelMipInfo &mmi, const MappingSurface &ms)
{
  INDEX ctTriangles = 0;
  for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
    ctTriangles += PolygonTriangles(mmi.mmpi_Polygons[ms.ms_aiPolygons[i]]);
  }
  _atri.Clear();
  _atri.New(ctTriangles);
  INDEX iTriangle = 0;
  for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
    const ModelPolygon &mp = mmi.mmpi_Polygons[ms.ms_aiPolygons[i]];
    for (INDEX iCorner = 1; iCorner <= PolygonTriangles(mp); iCorner++) {
      Triangle &tr = _atri[iTriangle++];
      tr.tr_aiVertices[0] = CornerVertex(mp, 0);
      tr.tr_aiVertices[1] = CornerVertex(mp, iCorner);
      tr.tr_aiVertices[2] = CornerVertex(mp, iCorner + 1);
      tr.tr_bUsed = FALSE;
    }
  }
}

// A patch's elements: the fans of its polygons, without strip order.
static void PreparePatch(const ModelMipInfo &mmi, PolygonsPerPatch &ppp)
{
  INDEX ctTriangles = 0;
  for (INDEX i = 0; i < ppp.ppp_iPolygons.Count(); i++) {
    ctTriangles += PolygonTriangles(mmi.mmpi_Polygons[ppp.ppp_iPolygons[i]]);
  }
  ppp.ppp_auwElements.Clear();
  ppp.ppp_auwElements.New(ctTriangles * 3);
  INDEX iElement = 0;
  for (INDEX i = 0; i < ppp.ppp_iPolygons.Count(); i++) {
    const ModelPolygon &mp = mmi.mmpi_Polygons[ppp.ppp_iPolygons[i]];
    for (INDEX iCorner = 1; iCorner <= PolygonTriangles(mp); iCorner++) {
      ppp.ppp_auwElements[iElement++] = (UWORD)CornerVertex(mp, 0);
      ppp.ppp_auwElements[iElement++] = (UWORD)CornerVertex(mp, iCorner);
      ppp.ppp_auwElements[iElement++] = (UWORD)CornerVertex(mp, iCorner + 1);
    }
  }
}

// ---------------------------------------------------------------- mips

// The mip's model vertices in increasing order, and for every model vertex its mip vertex
// (0 for one the mip does not use, so that damaged data still indexes within the mip).
static void PrepareMipVertices(CModelData &md, ModelMipInfo &mmi, INDEX iMip, CStaticArray<INDEX> &aiMdlToMip)
{
  const ULONG ulBit = 1UL << iMip;
  INDEX ctMipVx = 0;
  for (INDEX iVertex = 0; iVertex < md.md_VerticesCt; iVertex++) {
    ctMipVx += (md.md_VertexMipMask[iVertex] & ulBit) != 0;
  }
  mmi.mmpi_ctMipVx = ctMipVx;
  mmi.mmpi_auwMipToMdl.Clear();
  mmi.mmpi_auwMipToMdl.New(ctMipVx);
  aiMdlToMip.New(md.md_VerticesCt);
  INDEX iMipVx = 0;
  for (INDEX iVertex = 0; iVertex < md.md_VerticesCt; iVertex++) {
    aiMdlToMip[iVertex] = 0;
    if (md.md_VertexMipMask[iVertex] & ulBit) {
      aiMdlToMip[iVertex] = iMipVx;
      mmi.mmpi_auwMipToMdl[iMipVx++] = (UWORD)iVertex;
    }
  }
}

// Lays a surface's texture vertices out from surface vertex iSrfVx on; returns how many. A
// damaged file whose surfaces share texture vertices gets no more than the mip has.
static INDEX LayOutSurfaceVertices(ModelMipInfo &mmi, MappingSurface &ms, INDEX iSrfVx,
                                   const CStaticArray<INDEX> &aiMdlToMip)
{
  const INDEX ctSrfVx = std::min(ms.ms_aiTextureVertices.Count(), mmi.mmpi_ctSrfVx - iSrfVx);
  const BOOL bBump = (ms.ms_ulRenderingFlags & SRF_BUMP) != 0;
  for (INDEX i = 0; i < ctSrfVx; i++) {
    ModelTextureVertex &mtv = mmi.mmpi_TextureVertices[ms.ms_aiTextureVertices[i]];
    const INDEX iVx = iSrfVx + i;
    mtv.mtv_iRenderVx = iVx;
    const INDEX iModelVx = mtv.mtv_iTransformedVertex;
    mmi.mmpi_auwSrfToMip[iVx] = (UWORD)aiMdlToMip[iModelVx];
    mmi.mmpi_afTexCoords[iVx * 2 + 0] = (FLOAT)mtv.mtv_iU;
    mmi.mmpi_afTexCoords[iVx * 2 + 1] = (FLOAT)mtv.mtv_iV;
    if (bBump) {
      mmi.mmpi_avBumpU[iVx] = mtv.mtv_vU;
      mmi.mmpi_avBumpV[iVx] = mtv.mtv_vV;
    }
  }
  return ctSrfVx;
}

static void PrepareSurface(ModelMipInfo &mmi, MappingSurface &ms, INDEX &iSrfVx, const CStaticArray<INDEX> &aiMdlToMip)
{
  if (ms.ms_aiPolygons.Count() == 0) {
    ms.ms_iSrfVx = 0x7FFFFFFF;
    ms.ms_ctSrfVx = 0;
    ms.ms_ctSrfEl = 0;
    return;
  }
  // fog and haze go over opaque diffuse surfaces as layers; blended ones carry them in their colours
  if ((ms.ms_ulRenderingFlags & SRF_DIFFUSE) && !IsBlended(ms.ms_sttTranslucencyType)) {
    ms.ms_ulRenderingFlags |= SRF_LAYERFOG;
    mmi.mmpi_ulLayerFlags &= ~MLF_NOLAYERFOG;
  } else {
    ms.ms_ulRenderingFlags &= ~SRF_LAYERFOG;
    mmi.mmpi_ulLayerFlags &= ~MLF_ALLLAYERFOG;
  }
  mmi.mmpi_ulLayerFlags |= ms.ms_ulRenderingFlags;
  if ((ms.ms_ulRenderingFlags & SRF_BUMP) && mmi.mmpi_avBumpU.Count() == 0) {
    mmi.mmpi_avBumpU.New(mmi.mmpi_ctSrfVx);
    mmi.mmpi_avBumpV.New(mmi.mmpi_ctSrfVx);
  }
  ms.ms_iSrfVx = iSrfVx;
  ms.ms_ctSrfVx = LayOutSurfaceVertices(mmi, ms, iSrfVx, aiMdlToMip);
  iSrfVx += ms.ms_ctSrfVx;

  MakeSurfaceTriangles(mmi, ms);
  const INDEX ctTriangles = _atri.Count();
  if (ctTriangles > 0) {
    OrderStrips();
    INDEX *piElements = &mmi.mmpi_aiElements.Push(ctTriangles * 3);
    for (INDEX iTriangle = 0; iTriangle < ctTriangles; iTriangle++) {
      for (INDEX i = 0; i < 3; i++) {
        piElements[iTriangle * 3 + i] = _atriDone[iTriangle].tr_aiVertices[i];
      }
    }
  }
  ms.ms_ctSrfEl = ctTriangles * 3;
  mmi.mmpi_ctTriangles += ctTriangles;
  _atri.Clear();
  _atriDone.Clear();
}

static void PrepareMip(CModelData &md, INDEX iMip)
{
  ModelMipInfo &mmi = md.md_MipInfos[iMip];
  mmi.mmpi_ulLayerFlags = MLF_ALLLAYERFOG | MLF_NOLAYERFOG;
  mmi.mmpi_ctTriangles = 0;
  CStaticArray<INDEX> aiMdlToMip;
  PrepareMipVertices(md, mmi, iMip, aiMdlToMip);

  const INDEX ctSrfVx = mmi.mmpi_TextureVertices.Count();
  mmi.mmpi_ctSrfVx = ctSrfVx;
  mmi.mmpi_auwSrfToMip.Clear();
  mmi.mmpi_auwSrfToMip.New(ctSrfVx);
  mmi.mmpi_afTexCoords.Clear();
  mmi.mmpi_afTexCoords.New(ctSrfVx * 2);
  mmi.mmpi_avBumpU.Clear();
  mmi.mmpi_avBumpV.Clear();
  // texture vertices no surface lists keep a defined place
  for (INDEX i = 0; i < ctSrfVx; i++) {
    mmi.mmpi_TextureVertices[i].mtv_iRenderVx = 0;
    mmi.mmpi_auwSrfToMip[i] = 0;
    mmi.mmpi_afTexCoords[i * 2] = mmi.mmpi_afTexCoords[i * 2 + 1] = 0.0f;
  }

  SortSurfaces(mmi);
  mmi.mmpi_aiElements.PopAll();
  INDEX iSrfVx = 0;
  for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
    PrepareSurface(mmi, mmi.mmpi_MappingSurfaces[iSurface], iSrfVx, aiMdlToMip);
  }
  for (INDEX iPatch = 0; iPatch < mmi.mmpi_aPolygonsPerPatch.Count(); iPatch++) {
    PreparePatch(mmi, mmi.mmpi_aPolygonsPerPatch[iPatch]);
  }
}

void PrepareModelForRendering(CModelData &md)
{
  if (md.md_pPrepared != NULL) {
    return;
  }
  for (INDEX iMip = 0; iMip < md.md_MipCt; iMip++) {
    PrepareMip(md, iMip);
  }
  md.md_pPrepared = &md;
}
