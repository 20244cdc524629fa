// Model data's own services: construction and clearing, the box queries, mip switch factors,
// the links between polygons, surfaces and texture vertices, and the records' defaults. The
// model file is ModelFile.cpp.

#include <Engine/Models/ModelData.h>
#include <Engine/Base/Stream.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/Stock_CModelData.h>

// Keeps the in-memory model consistent between reading, editing and rendering. Polygon corners
// point into the model's transformed vertices and their own mip's texture vertices; PtrsToIndices
// turns those pointers into array positions, IndicesToPtrs turns them back, and both walk the
// corners through ForEachPolygonVertex. LinkDataForSurfaces works by pointer differences, so it
// must run while the corners hold pointers, and it rebuilds the surfaces' lists from each
// polygon's surface number. The mip loops are bounded by md_MipCt, which Clear sets to 0 after
// emptying the mips it covers.
ModelTextureVertex::ModelTextureVertex(void)
  : mtv_aulTool{0, 0, 0}, mtv_iU(0), mtv_iV(0), mtv_iRenderVx(0), mtv_iTransformedVertex(0),
    mtv_vU(0.0f, 0.0f, 0.0f), mtv_vV(0.0f, 0.0f, 0.0f)
{
}

ModelPolygonVertex::ModelPolygonVertex(void)
  : mpv_ptvTransformedVertex(NULL), mpv_ptvTextureVertex(NULL)
{
}

ModelPolygon::ModelPolygon(void) : mp_RenderFlags(0), mp_ColorAndAlpha(0), mp_Surface(0), mp_aiRender{0, 0}
{
}

void ModelPolygon::operator=(const ModelPolygon &mpOther)
{
  // The corners' pointers are copied as they stand, so a polygon copied into another mip or model
  // still refers to the source's vertices until its corners are set anew.
  mp_PolygonVertices = mpOther.mp_PolygonVertices;
  mp_RenderFlags = mpOther.mp_RenderFlags;
  mp_ColorAndAlpha = mpOther.mp_ColorAndAlpha;
  mp_Surface = mpOther.mp_Surface;
  mp_aiRender[0] = mpOther.mp_aiRender[0];
  mp_aiRender[1] = mpOther.mp_aiRender[1];
}

void PolygonsPerPatch::operator=(const PolygonsPerPatch &pppOther)
{
  ppp_iPolygons = pppOther.ppp_iPolygons;
  ppp_auwElements = pppOther.ppp_auwElements;
}

MappingSurface::MappingSurface(void)
  : ms_colColor(0xFFFFFFFFUL), ms_vSurface2DOffset(0.0f, 0.0f, 0.0f), ms_HPB(0.0f, 0.0f, 0.0f), ms_Zoom(0.0f),
    ms_colDiffuse(0xFFFFFFFFUL), ms_colReflections(0xFFFFFFFFUL), ms_colSpecular(0xFFFFFFFFUL),
    ms_colBump(0xFFFFFFFFUL), ms_ulOnColor(0x40000000UL), ms_ulOffColor(0x80000000UL), ms_ulRenderingFlags(0),
    ms_sstShadingType(SST_MATTE), ms_sttTranslucencyType(STT_OPAQUE), ms_iSrfVx(0), ms_ctSrfVx(0), ms_ctSrfEl(0)
{
}

void MappingSurface::operator=(const MappingSurface &msOther)
{
  ms_Name = msOther.ms_Name;
  ms_colColor = msOther.ms_colColor;
  ms_vSurface2DOffset = msOther.ms_vSurface2DOffset;
  ms_HPB = msOther.ms_HPB;
  ms_Zoom = msOther.ms_Zoom;
  ms_colDiffuse = msOther.ms_colDiffuse;
  ms_colReflections = msOther.ms_colReflections;
  ms_colSpecular = msOther.ms_colSpecular;
  ms_colBump = msOther.ms_colBump;
  ms_ulOnColor = msOther.ms_ulOnColor;
  ms_ulOffColor = msOther.ms_ulOffColor;
  ms_ulRenderingFlags = msOther.ms_ulRenderingFlags;
  ms_sstShadingType = msOther.ms_sstShadingType;
  ms_sttTranslucencyType = msOther.ms_sttTranslucencyType;
  // Both lists hold indices into the source's mip, so they mean the same polygons and texture
  // vertices only where those arrays have the same order.
  ms_aiPolygons = msOther.ms_aiPolygons;
  ms_aiTextureVertices = msOther.ms_aiTextureVertices;
  ms_iSrfVx = msOther.ms_iSrfVx;
  ms_ctSrfVx = msOther.ms_ctSrfVx;
  ms_ctSrfEl = msOther.ms_ctSrfEl;
}

// Settings and polygon lists play no part: two surfaces of one name are equal however differently
// they are drawn.
BOOL MappingSurface::operator==(const MappingSurface &msOther) const
{
  return ms_Name == msOther.ms_Name;
}

// Translucency and transparency are small fields compared whole, not single bits, and translucency
// is tested first. For example 0x1202 gives matte shading, translucent (0x1202 & 7 is 2), and
// reflections with double sides, flags 4 | 1 = 5.
void MappingSurface::SetRenderingParameters(ULONG ulOldFlags)
{
  ms_sstShadingType = (ulOldFlags & OPF_NOSHADING) ? SST_FULLBRIGHT : SST_MATTE;
  if ((ulOldFlags & OPF_TRANSLUCENCY) == 2) {
    ms_sttTranslucencyType = STT_TRANSLUCENT;
  } else if ((ulOldFlags & OPF_TRANSPARENCY) == 0x80) {
    ms_sttTranslucencyType = STT_TRANSPARENT;
  } else {
    ms_sttTranslucencyType = STT_OPAQUE;
  }
  // This assigns the flags rather than adding to them, so bits such as SRF_DIFFUSE or
  // SRF_NEWSETTINGS have to be set after this call.
  ms_ulRenderingFlags = ((ulOldFlags & OPF_REFLECTIONS) ? SRF_REFLECTIONS : 0) |
                        ((ulOldFlags & OPF_DOUBLESIDED) ? SRF_DOUBLESIDED : 0);
}

ModelMipInfo::ModelMipInfo(void)
  : mmpi_ctPolygons(0), mmpi_ulFlags(3), mmpi_ctMipVx(0), mmpi_ctSrfVx(0), mmpi_ulLayerFlags(0), mmpi_ctTriangles(0)
{
  mmpi_aiElements.SetAllocationStep(256);
}

ModelMipInfo::~ModelMipInfo(void)
{
  // Clear leaves the render arrays alone, so they are freed separately here.
  Clear();
  mmpi_auwMipToMdl.Clear();
  mmpi_auwSrfToMip.Clear();
  mmpi_afTexCoords.Clear();
  mmpi_avBumpU.Clear();
  mmpi_avBumpV.Clear();
  mmpi_aiElements.Clear();
}

// The render arrays and counts keep their last values, as does mmpi_ulFlags; a mip filled again
// needs its render data built again.
void ModelMipInfo::Clear(void)
{
  mmpi_ctPolygons = 0;
  mmpi_Polygons.Clear();
  mmpi_TextureVertices.Clear();
  mmpi_MappingSurfaces.Clear();
  mmpi_aPolygonsPerPatch.Clear();
}

CModelPatch::CModelPatch(void) : mp_mexPositionX(1024), mp_mexPositionY(1024), mp_fStretch(1.0f)
{
}

// The default box measures 1 by 2 by 1, so its equality of 1 agrees with what SetBox would work
// out.
CModelCollisionBox::CModelCollisionBox(void)
  : mcb_vCollisionBoxMin(-0.5f, 0.0f, -0.5f), mcb_vCollisionBoxMax(0.5f, 2.0f, 0.5f),
    mcb_iCollisionBoxDimensionEquality(1), mcb_strName("PART_NAME")
{
}

// The corners are stored as given, not sorted, so vMin must hold the smaller coordinates. Sizes
// are compared exactly, and rounding in the corners can make two sizes meant to be equal differ.
void CModelCollisionBox::SetBox(const FLOAT3D &vMin, const FLOAT3D &vMax)
{
  mcb_vCollisionBoxMin = vMin;
  mcb_vCollisionBoxMax = vMax;
  const FLOAT3D vSize = vMax - vMin;
  // Components count from 1: width, height, length. Height against width comes first, so a cube
  // gets 0; a size of (1, 2, 1) gets 1 and (1, 2, 2) gets 2.
  if (vSize(2) == vSize(1)) {
    mcb_iCollisionBoxDimensionEquality = 0;
  } else if (vSize(3) == vSize(1)) {
    mcb_iCollisionBoxDimensionEquality = 1;
  } else if (vSize(3) == vSize(2)) {
    mcb_iCollisionBoxDimensionEquality = 2;
  } else {
    // With three different sizes no code fits, and the box is treated like one of equal width and
    // length.
    mcb_iCollisionBoxDimensionEquality = 1;
  }
}

CAttachedModelPosition::CAttachedModelPosition(void)
  : amp_iCenterVertex(0), amp_iFrontVertex(1), amp_iUpVertex(2)
{
  amp_plRelativePlacement.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  amp_plRelativePlacement.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
}

CModelData::CModelData(void)
  : md_VerticesCt(0), md_FramesCt(0), md_MipCt(0), md_Width(0), md_Height(0), md_ulFlags(0), md_ShadowQuality(0),
    md_Stretch(1.0f, 1.0f, 1.0f), md_vCenter(0.0f, 0.0f, 0.0f), md_vCompressedCenter(0.0f, 0.0f, 0.0f),
    md_bHasAlpha(FALSE), md_bCollideAsCube(0), md_bIsEdited(FALSE), md_colDiffuse(0xFFFFFFFFUL),
    md_colReflections(0xFFFFFFFFUL), md_colSpecular(0xFFFFFFFFUL), md_colBump(0xFFFFFFFFUL), md_pPrepared(NULL)
{
  // Unused slots need a defined value too, since files hold the factors as one block for all 32
  // mips.
  for (INDEX i = 0; i < MAX_MODELMIPS; i++) {
    md_MipSwitchFactors[i] = 0.0f;
  }
}

// Model data is a stocked resource: a copy would own arrays its polygon vertices do not point into.
CModelData::CModelData(const CModelData &) : CModelData()
{
}

// An assignment compiles and runs but transfers nothing, so callers must not count on it to
// duplicate a model.
CModelData &CModelData::operator=(const CModelData &)
{
  return *this;
}

CModelData::~CModelData(void)
{
  Clear();
}

void CModelData::Clear(void)
{
  // Nothing is freed through this pointer; NULL marks the model as not prepared.
  md_pPrepared = NULL;
  CAnimData::Clear();
  md_FrameVertices8.Clear();
  md_FrameVertices16.Clear();
  md_FrameInfos.Clear();
  md_MainMipVertices.Clear();
  md_TransformedVertices.Clear();
  md_VertexMipMask.Clear();
  md_aampAttachedPosition.Clear();
  md_acbCollisionBox.Clear();
  // This must come before md_MipCt is zeroed below, or no mip would be emptied.
  for (INDEX i = 0; i < md_MipCt; i++) {
    md_MipInfos[i].Clear();
  }
  for (INDEX i = 0; i < MAX_COLOR_NAMES; i++) {
    md_ColorNames[i] = "";
  }
  // Patches give up their textures but keep name, position and stretch. The mip switch factors,
  // texture size and collision mode also survive, so whoever refills the model must set them.
  for (INDEX i = 0; i < MAX_TEXTUREPATCHES; i++) {
    md_mpPatches[i].mp_toTexture.SetData(NULL);
  }
  md_VerticesCt = 0;
  md_FramesCt = 0;
  md_MipCt = 0;
}

// The vertex count, mips and collision boxes stay, so new frames must have the same number of
// vertices as before, in the same order.
void CModelData::ClearAnimations(void)
{
  CAnimData::Clear();
  md_FrameVertices8.Clear();
  md_FrameVertices16.Clear();
  md_FrameInfos.Clear();
  // Zeroed along with the frame boxes, so that GetAllFramesBBox does not index the freed array.
  md_FramesCt = 0;
}

CTString CModelData::GetDescription(void)
{
  // The slot of mip 0 exists even in an empty model. Its three counts come from the render data
  // and are 0 until that is first built.
  const ModelMipInfo &mmi = md_MipInfos[0];
  return CTString(0, "%d mips, %d anims, %d frames, %d vtx, %d svx, %d tri", md_MipCt, ad_ctAnims, md_FramesCt,
                  mmi.mmpi_ctMipVx, mmi.mmpi_ctSrfVx, mmi.mmpi_ctTriangles);
}

BOOL CModelData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CModelData::GetUsedMemory(void)
{
  // the animations' figure, which counts their base object, and then this whole object
  SQUAD sqBytes = (SQUAD)CAnimData::GetUsedMemory() + (SQUAD)sizeof(CModelData);
  sqBytes += (SQUAD)md_FrameVertices8.Count() * sizeof(ModelFrameVertex8);
  sqBytes += (SQUAD)md_FrameVertices16.Count() * sizeof(ModelFrameVertex16);
  sqBytes += (SQUAD)md_FrameInfos.Count() * sizeof(ModelFrameInfo);
  sqBytes += (SQUAD)md_MainMipVertices.Count() * sizeof(FLOAT3D);
  sqBytes += (SQUAD)md_TransformedVertices.Count() * sizeof(TransformedVertexData);
  sqBytes += (SQUAD)md_acbCollisionBox.Count() * sizeof(CModelCollisionBox);
  sqBytes += (SQUAD)md_VertexMipMask.Count() * sizeof(ULONG);
  sqBytes += (SQUAD)md_aampAttachedPosition.Count() * sizeof(CAttachedModelPosition);
  for (INDEX iMip = 0; iMip < md_MipCt; iMip++) {
    const ModelMipInfo &mmi = md_MipInfos[iMip];
    sqBytes += (SQUAD)mmi.mmpi_aPolygonsPerPatch.Count() * sizeof(PolygonsPerPatch);
    sqBytes += (SQUAD)mmi.mmpi_Polygons.Count() * sizeof(ModelPolygon);
    sqBytes += (SQUAD)mmi.mmpi_TextureVertices.Count() * sizeof(ModelTextureVertex);
    sqBytes += (SQUAD)mmi.mmpi_MappingSurfaces.Count() * sizeof(MappingSurface);
  }
  // The sum is kept in 64 bits and capped at the largest INDEX, so a 3 GB total reads as
  // 2147483647 instead of turning negative.
  return (INDEX)(sqBytes < 0x7FFFFFFF ? sqBytes : 0x7FFFFFFF);
}

void CModelData::RemReference_internal(void)
{
  // The stock does not own a detached model, so the release must not go through it.
  if (md_bIsEdited) {
    MarkUnused();
  } else {
    _pModelStock->Release(this);
  }
}

// The box is extended, not reset: the caller supplies the starting box, and with no frames it
// comes back unchanged.
void CModelData::GetAllFramesBBox(FLOATaabbox3D &box)
{
  for (INDEX iFrame = 0; iFrame < md_FramesCt; iFrame++) {
    box |= md_FrameInfos[iFrame].mfi_Box;
  }
}

CModelCollisionBox &CModelData::CollisionBox(INDEX iBox)
{
  // An empty array leaves no index to clamp to, so callers must make sure there is a box.
  ASSERT(md_acbCollisionBox.Count() > 0);
  // With two boxes, index 5 gives box 1 and index -1 gives box 0. The reference points into the
  // array, so it should not be kept while boxes are added or removed.
  return md_acbCollisionBox[Clamp(iBox, (INDEX)0, md_acbCollisionBox.Count() - 1)];
}

FLOAT3D CModelData::GetCollisionBoxMin(INDEX iBox) { return CollisionBox(iBox).mcb_vCollisionBoxMin; }
FLOAT3D CModelData::GetCollisionBoxMax(INDEX iBox) { return CollisionBox(iBox).mcb_vCollisionBoxMax; }
INDEX CModelData::GetCollisionBoxDimensionEquality(INDEX iBox) { return CollisionBox(iBox).mcb_iCollisionBoxDimensionEquality; }

// The first mip changed gets fStart plus one step, not fStart itself. With 4 mips, iFirst 1 and
// fStart 2, the step is (8 - 2) / 3 = 2 and mips 1 to 3 get 4, 6 and 8; mip 0 keeps its factor.
void CModelData::SpreadMipSwitchFactors(INDEX iFirst, FLOAT fStart)
{
  const INDEX ctLeft = md_MipCt - iFirst;
  // A start above 8 would give a negative step, so the factors then rise by 1.2 each: from 10 come
  // 11.2, 12.4 and so on. Testing ctLeft also avoids a division by zero when no mips are left.
  const FLOAT fStep = (fStart > 8.0f || ctLeft <= 0) ? 1.2f : (8.0f - fStart) / ctLeft;
  for (INDEX iMip = iFirst, k = 1; iMip < md_MipCt; iMip++, k++) {
    md_MipSwitchFactors[iMip] = fStart + k * fStep;
  }
}

void CModelData::LinkDataForSurfaces(BOOL bFirstMip)
{
  // TRUE includes mip 0; FALSE leaves it as it is and links from mip 1 on.
  for (INDEX iMip = bFirstMip ? 0 : 1; iMip < md_MipCt; iMip++) {
    ModelMipInfo &mmi = md_MipInfos[iMip];
    const INDEX ctSurfaces = mmi.mmpi_MappingSurfaces.Count();
    // each texture vertex learns its model vertex
    for (INDEX iPolygon = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
      ModelPolygon &mp = mmi.mmpi_Polygons[iPolygon];
      for (INDEX iVertex = 0; iVertex < mp.mp_PolygonVertices.Count(); iVertex++) {
        ModelPolygonVertex &mpv = mp.mp_PolygonVertices[iVertex];
        // If corners with different model vertices share a texture vertex, the last corner visited
        // wins. Texture vertices that no polygon uses keep their old value.
        mpv.mpv_ptvTextureVertex->mtv_iTransformedVertex =
          (INDEX)(mpv.mpv_ptvTransformedVertex - &md_TransformedVertices[0]);
      }
    }
    // each surface lists its polygons in polygon order
    for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
      MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
      // Counted first because the list is allocated at its exact size. With 6 polygons dealt in
      // turn over 4 surfaces, surface 0 lists 0 and 4, surface 1 lists 1 and 5, and surfaces 2 and
      // 3 list one each.
      INDEX ctPolygons = 0;
      for (INDEX iPolygon = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
        ctPolygons += mmi.mmpi_Polygons[iPolygon].mp_Surface == iSurface;
      }
      // Dropping the old list first lets the links be rebuilt after an edit.
      ms.ms_aiPolygons.Clear();
      ms.ms_aiPolygons.New(ctPolygons);
      for (INDEX iPolygon = 0, i = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
        if (mmi.mmpi_Polygons[iPolygon].mp_Surface == iSurface) {
          ms.ms_aiPolygons[i++] = iPolygon;
        }
      }
    }
    // and the texture vertices its polygons use, in order of first use
    CStaticArray<BOOL> abListed;
    abListed.New(mmi.mmpi_TextureVertices.Count());
    for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
      MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
      // The marks start afresh for each surface, so a texture vertex shared by two surfaces is
      // listed in both.
      for (INDEX i = 0; i < abListed.Count(); i++) {
        abListed[i] = FALSE;
      }
      CStaticStackArray<INDEX> aiUsed;
      aiUsed.SetAllocationStep(256);
      for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
        ModelPolygon &mp = mmi.mmpi_Polygons[ms.ms_aiPolygons[i]];
        for (INDEX iVertex = 0; iVertex < mp.mp_PolygonVertices.Count(); iVertex++) {
          const ModelTextureVertex *pmtv = mp.mp_PolygonVertices[iVertex].mpv_ptvTextureVertex;
          const INDEX iTextureVertex = (INDEX)(pmtv - &mmi.mmpi_TextureVertices[0]);
          // The mark keeps repeats out: quads with texture vertices 0 1 2 3 and 2 3 4 5 give the
          // list 0 1 2 3 4 5.
          if (!abListed[iTextureVertex]) {
            abListed[iTextureVertex] = TRUE;
            aiUsed.Push() = iTextureVertex;
          }
        }
      }
      // The number of texture vertices is known only now, so the growing stack is copied into an
      // array of exact size.
      ms.ms_aiTextureVertices.Clear();
      ms.ms_aiTextureVertices.New(aiUsed.Count());
      for (INDEX i = 0; i < aiUsed.Count(); i++) {
        ms.ms_aiTextureVertices[i] = aiUsed[i];
      }
    }
  }
}

// Calls fn(mip, polygon vertex) for every polygon vertex of every used mip.
template<class Function>
static void ForEachPolygonVertex(CModelData &md, Function fn)
{
  for (INDEX iMip = 0; iMip < md.md_MipCt; iMip++) {
    ModelMipInfo &mmi = md.md_MipInfos[iMip];
    for (INDEX iPolygon = 0; iPolygon < mmi.mmpi_Polygons.Count(); iPolygon++) {
      ModelPolygon &mp = mmi.mmpi_Polygons[iPolygon];
      for (INDEX iVertex = 0; iVertex < mp.mp_PolygonVertices.Count(); iVertex++) {
        // The corner is passed by reference so that fn can rewrite it in place, and the mip goes
        // with it because texture vertex indices count within one mip.
        fn(mmi, mp.mp_PolygonVertices[iVertex]);
      }
    }
  }
}

// The position of an element in an array, or the array's count for a pointer outside it;
// compared as addresses, so that a pointer from elsewhere is only not found.
template<class Type>
static INDEX PositionIn(const CStaticArray<Type> &a, const Type *pt)
{
  const INDEX ct = a.Count();
  // An empty array has no first element to take the address of; 0 is also its count, so it still
  // means not found.
  if (ct == 0) {
    return 0;
  }
  const uintptr_t u = (uintptr_t)pt, u0 = (uintptr_t)&a[0];
  if (u < u0 || u >= u0 + ct * sizeof(Type)) {
    // The count is one past the last valid index, so a NULL or foreign pointer yields a value that
    // a check against the count rejects.
    return ct;
  }
  return (INDEX)((u - u0) / sizeof(Type));
}

// Afterwards the corners must not be dereferenced until IndicesToPtrs has run. A second call in a
// row would take the small indices for addresses outside the arrays and replace them with the
// counts.
void CModelData::PtrsToIndices(void)
{
  ForEachPolygonVertex(*this, [&](ModelMipInfo &mmi, ModelPolygonVertex &mpv) {
    mpv.mpv_ptvTransformedVertex =
      IndexAsPointer<TransformedVertexData>(PositionIn(md_TransformedVertices, mpv.mpv_ptvTransformedVertex));
    mpv.mpv_ptvTextureVertex =
      IndexAsPointer<ModelTextureVertex>(PositionIn(mmi.mmpi_TextureVertices, mpv.mpv_ptvTextureVertex));
  });
}

// Both arrays must already have their final size, as reallocating either one later leaves the
// corners pointing at freed memory. Each index must be below its array's count, which the
// not-found value of PtrsToIndices is not.
void CModelData::IndicesToPtrs(void)
{
  ForEachPolygonVertex(*this, [&](ModelMipInfo &mmi, ModelPolygonVertex &mpv) {
    mpv.mpv_ptvTransformedVertex = &md_TransformedVertices[PointerAsIndex(mpv.mpv_ptvTransformedVertex)];
    mpv.mpv_ptvTextureVertex = &mmi.mmpi_TextureVertices[PointerAsIndex(mpv.mpv_ptvTextureVertex)];
  });
}
