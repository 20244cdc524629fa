/*
 * Binds an animation object to shared model data and keeps what one instance adds to it: looks,
 * stretch, mip choice and an owned list of attached models. Since an attachment holds a whole
 * model object, copying, synchronizing, stretching, measuring memory and deleting all recurse down
 * the tree. Attachment positions are indices into the bound data, so data is bound before
 * attachments are added, and binding through SetData drops the old ones. Switch factors, colour
 * names and surface settings are written into the shared data and so show on each object bound to
 * it. Many queries read the data directly and need a bound model.
 */
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Base/Stream.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Templates/Stock_CModelData.h>

#include <cmath>
#include <cstdarg>

// An unbound object starts with no patches shown, bits 0 to 30 of the colour mask on and opaque
// white as its tint; a stretch of 1 on each axis leaves the data's own size unchanged.
CModelObject::CModelObject(void)
  : mo_PatchMask(0), mo_iManualMipLevel(0), mo_AutoMipModeling(TRUE), mo_Stretch(1.0f, 1.0f, 1.0f),
    mo_ColorMask(0x7FFFFFFFUL), mo_iLastRenderMipLevel(0), mo_colBlendColor(0xFFFFFFFFUL)
{
}

CModelObject::~CModelObject(void)
{
  // The list links attachments without owning their memory, so they have to be deleted here while
  // the list still exists.
  RemoveAllAttachmentModels();
}

// ---------------------------------------------------------------- binding

void CModelObject::SetData(CModelData *pmd)
{
  // Attachments go first because their positions and placements were taken from the old data. This
  // happens even when the same data is bound again.
  RemoveAllAttachmentModels();
  CAnimObject::SetData(pmd);
}

void CModelObject::SetData_t(const CTFileName &fnmModel)
{
  if (fnmModel == "") {
    SetData(NULL);
    return;
  }
  // obtained before anything changes, so a failure leaves the object as it was
  CModelData *pmd = _pModelStock->Obtain_t(fnmModel);
  SetData(pmd);
  // Gives back the reference taken by Obtain_t. It has to follow SetData, so that the data is
  // still held while it is being bound.
  _pModelStock->Release(pmd);
}

const CTFileName &CModelObject::GetName(void)
{
  // Static because the method returns a reference, which must outlive the call when no model is
  // bound.
  static const CTFileName fnmNone;
  return GetData() != NULL ? GetData()->GetName() : fnmNone;
}

void CModelObject::SetTextureData(CTextureData *ptd)
{
  mo_toTexture.SetData(ptd);
}

INDEX CModelObject::GetWidth(void) { return GetData()->md_Width; }
INDEX CModelObject::GetHeight(void) { return GetData()->md_Height; }

// ---------------------------------------------------------------- attachments

CAttachmentModelObject *CModelObject::AddAttachmentModel(INDEX iPosition)
{
  CModelData *pmd = GetData();
  // Without positions the clamp below would have an upper bound of -1, so there is nothing to
  // attach to.
  if (pmd == NULL || pmd->md_aampAttachedPosition.Count() == 0) {
    return NULL;
  }
  const INDEX ctPositions = pmd->md_aampAttachedPosition.Count();
  // An out-of-range position is moved to the nearest one: with 5 positions, 9 becomes 4 and -2
  // becomes 0. The attachment may therefore sit elsewhere than asked, and a lookup by the original
  // number won't find it there.
  iPosition = Clamp(iPosition, (INDEX)0, ctPositions - 1);
  CAttachmentModelObject *pamo = new CAttachmentModelObject;
  // Positions are not checked for being taken, so several attachments can share one. Lookups then
  // return the one added first. The new attachment has no model until the caller binds one to it.
  mo_lhAttachments.AddTail(pamo->amo_lnInMain);
  pamo->amo_iAttachedPosition = iPosition;
  pamo->amo_plRelative = pmd->md_aampAttachedPosition[iPosition].amp_plRelativePlacement;
  return pamo;
}

CAttachmentModelObject *CModelObject::GetAttachmentModel(INDEX iPosition)
{
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    if (itamo->amo_iAttachedPosition == iPosition) {
      return itamo;
    }
  }
  return NULL;
}

// Walks one level down the tree per argument: (0, 2, -1) finds this model's attachment at position
// 0, then the one at position 2 on that attached model. The negative end mark is required, as it
// is what stops the reading of arguments on a path that is found. A missing link ends the walk
// early with NULL.
CAttachmentModelObject *CModelObject::GetAttachmentModelList(INDEX iPosition, ...)
{
  if (iPosition < 0) {
    return NULL;
  }
  va_list args;
  va_start(args, iPosition);
  CAttachmentModelObject *pamo = GetAttachmentModel(iPosition);
  for (INDEX iNext = va_arg(args, INDEX); pamo != NULL && iNext >= 0; iNext = va_arg(args, INDEX)) {
    pamo = pamo->amo_moModelObject.GetAttachmentModel(iNext);
  }
  va_end(args);
  return pamo;
}

void CModelObject::RemoveAttachmentModel(INDEX iPosition)
{
  CAttachmentModelObject *pamo = GetAttachmentModel(iPosition);
  if (pamo != NULL) {
    // Unlinked before deletion so that the list doesn't keep a node in freed memory. Deleting it
    // also deletes the models attached to it, through the destructor of its model object.
    pamo->amo_lnInMain.Remove();
    delete pamo;
  }
}

void CModelObject::RemoveAllAttachmentModels(void)
{
  while (!mo_lhAttachments.IsEmpty()) {
    CListNode &ln = mo_lhAttachments.RemHead();
    // The list hands back the link node, not its owner, so the attachment's address is found by
    // stepping back by the node's offset inside it.
    delete (CAttachmentModelObject *)((UBYTE *)&ln - offsetof(CAttachmentModelObject, amo_lnInMain));
  }
}

void CModelObject::ResetAttachmentModelPosition(INDEX iPosition)
{
  CAttachmentModelObject *pamo = GetAttachmentModel(iPosition);
  // An attachment can have a position past the end of the data now bound, since Copy rebinds
  // without dropping attachments. Such an attachment keeps its placement.
  if (pamo != NULL && iPosition < GetData()->md_aampAttachedPosition.Count()) {
    pamo->amo_plRelative = GetData()->md_aampAttachedPosition[iPosition].amp_plRelativePlacement;
  }
}

INDEX CModelObject::GetAttachmentsCount(void) const
{
  return mo_lhAttachments.Count();
}

// ---------------------------------------------------------------- copying and saving

void CModelObject::Copy(CModelObject &moOther)
{
  // the animation object binds the same data without dropping the attachments this one has
  CAnimObject::Copy(moOther);
  mo_PatchMask = moOther.mo_PatchMask;
  mo_iManualMipLevel = moOther.mo_iManualMipLevel;
  mo_AutoMipModeling = moOther.mo_AutoMipModeling;
  mo_Stretch = moOther.mo_Stretch;
  mo_ColorMask = moOther.mo_ColorMask;
  mo_iLastRenderMipLevel = moOther.mo_iLastRenderMipLevel;
  mo_colBlendColor = moOther.mo_colBlendColor;
  mo_toTexture.Copy(moOther.mo_toTexture);
  mo_toReflection.Copy(moOther.mo_toReflection);
  mo_toSpecular.Copy(moOther.mo_toSpecular);
  mo_toBump.Copy(moOther.mo_toBump);
  // Attachments are appended to those already here, so copying twice into one object gives two
  // sets. Each new one starts with the data's default placement, which is then replaced by the
  // other's, and its own subtree is filled by the recursive call.
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, moOther.mo_lhAttachments, itamo) {
    CAttachmentModelObject *pamo = AddAttachmentModel(itamo->amo_iAttachedPosition);
    if (pamo != NULL) {
      pamo->amo_plRelative = itamo->amo_plRelative;
      pamo->amo_moModelObject.Copy(itamo->amo_moModelObject);
    }
  }
}

// Placements of the two attachments' positions differ by model; what the other attachment
// was moved away from its position moves this one away from its own.
void CModelObject::Synchronize(CModelObject &moOther)
{
  CAnimObject::Synchronize(moOther);
  mo_PatchMask = moOther.mo_PatchMask;
  mo_Stretch = moOther.mo_Stretch;
  mo_ColorMask = moOther.mo_ColorMask;
  mo_colBlendColor = moOther.mo_colBlendColor;
  CModelData *pmd = GetData();
  CModelData *pmdOther = moOther.GetData();
  // The looks above are taken over even without data; only the attachments need both models'
  // positions to compare.
  if (pmd == NULL || pmdOther == NULL) {
    return;
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, moOther.mo_lhAttachments, itamoOther) {
    // Attachments are matched by position and none is created or removed. If the other model has
    // several at one position, each is applied to the first one here, so the last decides its
    // placement.
    CAttachmentModelObject *pamo = GetAttachmentModel(itamoOther->amo_iAttachedPosition);
    if (pamo == NULL) {
      continue;
    }
    pamo->amo_moModelObject.Synchronize(itamoOther->amo_moModelObject);
    // a copy keeps attachments of the data it had, which may have more positions
    const INDEX iPosition = pamo->amo_iAttachedPosition;
    if (iPosition >= pmd->md_aampAttachedPosition.Count() || iPosition >= pmdOther->md_aampAttachedPosition.Count()) {
      continue;
    }
    const CPlacement3D &plThis = pmd->md_aampAttachedPosition[iPosition].amp_plRelativePlacement;
    const CPlacement3D &plOther = pmdOther->md_aampAttachedPosition[iPosition].amp_plRelativePlacement;
    for (INDEX i = 1; i <= 3; i++) {
      // For example, with this position at x = 2, the other's at x = 5 and the other attachment
      // now at x = 6, the offset of 1 puts this one at x = 3.
      pamo->amo_plRelative.pl_vPosition(i) =
        plThis.pl_vPosition(i) + (itamoOther->amo_plRelative.pl_vPosition(i) - plOther.pl_vPosition(i));
      pamo->amo_plRelative.pl_aOrientation(i) =
        plThis.pl_aOrientation(i) + (itamoOther->amo_plRelative.pl_aOrientation(i) - plOther.pl_aOrientation(i));
    }
  }
}

// The order of the fields is the stream format and has to match Read_t. This part of the record
// leaves out the textures, the attachments and the mip settings.
void CModelObject::Write_t(CTStream *pstr)
{
  CAnimObject::Write_t(pstr);
  pstr->WriteID_t(CChunkID("MODT"));
  *pstr << mo_colBlendColor;
  *pstr << mo_PatchMask;
  for (INDEX i = 0; i < 3; i++) {
    *pstr << mo_Stretch(i + 1);
  }
  *pstr << mo_ColorMask;
}

void CModelObject::Read_t(CTStream *pstr)
{
  CAnimObject::Read_t(pstr);
  // records written before the colour was stored lack "MODT" and the colour
  if (pstr->PeekID_t() == CChunkID("MODT")) {
    // Peeking left the identifier in the stream, so it is consumed here. In the older form the
    // same bytes already belong to the patch mask and must stay unread.
    pstr->ExpectID_t(CChunkID("MODT"));
    *pstr >> mo_colBlendColor;
  } else {
    mo_colBlendColor = 0xFFFFFFFFUL;
  }
  *pstr >> mo_PatchMask;
  for (INDEX i = 0; i < 3; i++) {
    *pstr >> mo_Stretch(i + 1);
  }
  *pstr >> mo_ColorMask;
}

// ---------------------------------------------------------------- mips and visibility

// Cached render state notices the object changed through its animation object's stamp.
void CModelObject::AutoMipModelingOn(void)
{
  mo_AutoMipModeling = TRUE;
  ao_Changeable.MarkChanged();
}

void CModelObject::AutoMipModelingOff(void)
{
  mo_AutoMipModeling = FALSE;
  ao_Changeable.MarkChanged();
}

void CModelObject::SetManualMipLevel(INDEX iMip)
{
  // Stored as given, without comparing it to the mip count. GetMipModel returns it unchanged while
  // automatic selection is off, so callers must pass a mip the data has.
  mo_iManualMipLevel = iMip;
  ao_Changeable.MarkChanged();
}

void CModelObject::NextManualMipLevel(void)
{
  // With 4 mips this stops at mip 3. Stepping down needs no such look at the data, because its
  // limit is 0.
  if (GetData() != NULL && mo_iManualMipLevel < GetData()->md_MipCt - 1) {
    mo_iManualMipLevel++;
    ao_Changeable.MarkChanged();
  }
}

void CModelObject::PrevManualMipLevel(void)
{
  if (mo_iManualMipLevel > 0) {
    mo_iManualMipLevel--;
    ao_Changeable.MarkChanged();
  }
}

void CModelObject::SetMipSwitchFactor(INDEX iMip, FLOAT fFactor)
{
  // The factor belongs to the shared data, so other objects bound to the same model switch at it
  // too.
  GetData()->md_MipSwitchFactors[iMip] = fFactor;
  ao_Changeable.MarkChanged();
}

// Takes the first mip whose switch factor lies above the given one, which relies on the factors
// rising with the mip. With factors 3, 5 and 8, a value of 4 gives mip 1, exactly 5 gives mip 2,
// and 9 stays at the last, mip 2. The stretch isn't applied here, unlike in IsModelVisible.
INDEX CModelObject::GetMipModel(FLOAT fMipFactor)
{
  if (!mo_AutoMipModeling) {
    return mo_iManualMipLevel;
  }
  CModelData *pmd = GetData();
  for (INDEX iMip = 0; iMip < pmd->md_MipCt; iMip++) {
    if (fMipFactor < pmd->md_MipSwitchFactors[iMip]) {
      return iMip;
    }
  }
  return pmd->md_MipCt - 1;
}

BOOL CModelObject::IsModelVisible(FLOAT fMipFactor)
{
  CModelData *pmd = GetData();
  if (pmd->md_MipCt == 0 || mdl_iLODDisappear == 0) {
    return TRUE;
  }
  // The stretch correction comes before the tuning, so the multiplier scales the corrected factor.
  // With a last switch factor of 8, a factor of 9 and a stretch of 4, the result is 9 - 2 = 7 and
  // the model still shows.
  fMipFactor = StretchedMipFactor(fMipFactor);
  if (mdl_iLODDisappear == 2) {
    fMipFactor = fMipFactor * mdl_fLODMul + mdl_fLODAdd;
  }
  return fMipFactor < pmd->md_MipSwitchFactors[pmd->md_MipCt - 1];
}

// A stretched model shows as a larger or smaller one would: each doubling of its size takes one
// off the mip factor. A negative stretch mirrors the model without changing its size.
FLOAT CModelObject::StretchedMipFactor(FLOAT fMipFactor) const
{
  // The logarithm of 1 is 0, so this shortcut gives the same result without computing it.
  if (mo_Stretch(1) == 1.0f && mo_Stretch(2) == 1.0f && mo_Stretch(3) == 1.0f) {
    return fMipFactor;
  }
  FLOAT fLargest = fabsf(mo_Stretch(1));
  fLargest = fabsf(mo_Stretch(2)) > fLargest ? fabsf(mo_Stretch(2)) : fLargest;
  fLargest = fabsf(mo_Stretch(3)) > fLargest ? fabsf(mo_Stretch(3)) : fLargest;
  // A stretch of (1, -4, 2) has 4 as its largest size and turns 10 into 8, while 0.5 on each axis
  // turns 10 into 11. If all axes are 0 the logarithm is minus infinity, and the result lies
  // beyond any finite switch factor.
  return fMipFactor - log2f(fLargest);
}

BOOL CModelObject::HasAlpha(void)
{
  return GetData()->md_bHasAlpha || (mo_colBlendColor & 0xFF) < 0xFF;
}

BOOL CModelObject::HasShadow(INDEX iMip)
{
  CModelData *pmd = GetData();
  // The three values add up, so higher quality numbers mean fewer mips with shadows. With 4 mips,
  // a preference of 1 and a model offset of 0, mips 0 to 2 have a shadow and mip 3 does not.
  return iMip + _mrpModelRenderPrefs.GetShadowQuality() + pmd->md_ShadowQuality < pmd->md_MipCt;
}

// ---------------------------------------------------------------- patches, colours and surfaces

void CModelObject::HidePatch(INDEX iPatch)
{
  if (GetData() != NULL) {
    // The index wraps into the 32 bits of the mask, so patch 33 uses bit 1. This also keeps the
    // shift within the range the language defines.
    mo_PatchMask &= ~(1UL << (iPatch & 31));
  }
}

void CModelObject::ShowPatch(INDEX iPatch)
{
  if (GetData() != NULL) {
    mo_PatchMask |= 1UL << (iPatch & 31);
  }
}

CTString CModelObject::GetColorName(INDEX iColor)
{
  return GetData()->md_ColorNames[iColor];
}

void CModelObject::SetColorName(INDEX iColor, CTString &strName)
{
  GetData()->md_ColorNames[iColor] = strName;
}

// The common range check for the surface accessors below: they treat NULL as nothing to read or
// change.
MappingSurface *CModelObject::Surface(INDEX iMip, INDEX iSurface)
{
  CModelData *pmd = GetData();
  if (pmd == NULL || iMip < 0 || iMip >= pmd->md_MipCt) {
    return NULL;
  }
  CStaticArray<MappingSurface> &ams = pmd->md_MipInfos[iMip].mmpi_MappingSurfaces;
  if (iSurface < 0 || iSurface >= ams.Count()) {
    return NULL;
  }
  return &ams[iSurface];
}

COLOR CModelObject::GetSurfaceColor(INDEX iMip, INDEX iSurface)
{
  if (Surface(iMip, iSurface) == NULL) {
    return 0xFFFFFFFFUL;
  }
  ModelMipInfo &mmi = GetData()->md_MipInfos[iMip];
  // The colour comes from a polygon instead of the surface's own field, because the on-screen
  // editing can recolour single polygons without touching the surface. Where polygons of one
  // surface differ, the first decides.
  for (INDEX i = 0; i < mmi.mmpi_Polygons.Count(); i++) {
    if (mmi.mmpi_Polygons[i].mp_Surface == iSurface) {
      return mmi.mmpi_Polygons[i].mp_ColorAndAlpha;
    }
  }
  return 0;
}

void CModelObject::SetSurfaceColor(INDEX iMip, INDEX iSurface, COLOR col)
{
  MappingSurface *pms = Surface(iMip, iSurface);
  if (pms == NULL) {
    return;
  }
  // Both copies of the colour are written, keeping the surface and its polygons in agreement.
  pms->ms_colColor = col;
  ModelMipInfo &mmi = GetData()->md_MipInfos[iMip];
  for (INDEX i = 0; i < mmi.mmpi_Polygons.Count(); i++) {
    if (mmi.mmpi_Polygons[i].mp_Surface == iSurface) {
      mmi.mmpi_Polygons[i].mp_ColorAndAlpha = col;
    }
  }
}

void CModelObject::GetSurfaceRenderFlags(INDEX iMip, INDEX iSurface, enum SurfaceShadingType &sst,
                                         enum SurfaceTranslucencyType &stt, ULONG &ulRenderFlags)
{
  MappingSurface *pms = Surface(iMip, iSurface);
  // For an unknown surface the three outputs keep the values the caller gave them.
  if (pms != NULL) {
    sst = pms->ms_sstShadingType;
    stt = pms->ms_sttTranslucencyType;
    ulRenderFlags = pms->ms_ulRenderingFlags;
  }
}

void CModelObject::SetSurfaceRenderFlags(INDEX iMip, INDEX iSurface, enum SurfaceShadingType sst,
                                         enum SurfaceTranslucencyType stt, ULONG ulRenderFlags)
{
  MappingSurface *pms = Surface(iMip, iSurface);
  if (pms != NULL) {
    pms->ms_sstShadingType = sst;
    pms->ms_sttTranslucencyType = stt;
    pms->ms_ulRenderingFlags = ulRenderFlags;
  }
}

// This and the next count index straight into the data, so they need a bound model and indices in
// range.
INDEX CModelObject::SurfacesCt(INDEX iMip)
{
  return GetData()->md_MipInfos[iMip].mmpi_MappingSurfaces.Count();
}

INDEX CModelObject::PolygonsInSurfaceCt(INDEX iMip, INDEX iSurface)
{
  return GetData()->md_MipInfos[iMip].mmpi_MappingSurfaces[iSurface].ms_aiPolygons.Count();
}

void CModelObject::GetModelInfo(CModelInfo &mi)
{
  CModelData *pmd = GetData();
  mi.mi_ctVertices = pmd->md_VerticesCt;
  mi.mi_ctFrames = pmd->md_FramesCt;
  mi.mi_ctMips = pmd->md_MipCt;
  for (INDEX iMip = 0; iMip < MAX_MODELMIPS; iMip++) {
    CModelInfo::MipInfo &mip = mi.mi_aMips[iMip];
    // Zeroed for mips past the model's count as well, so the whole array is defined on return.
    mip.mi_ctTriangles = mip.mi_ctPolygons = mip.mi_ctVertices = 0;
    if (iMip >= pmd->md_MipCt) {
      continue;
    }
    ModelMipInfo &mmi = pmd->md_MipInfos[iMip];
    mip.mi_ctPolygons = mmi.mmpi_Polygons.Count();
    for (INDEX i = 0; i < mmi.mmpi_Polygons.Count(); i++) {
      // A polygon with n corners splits into n - 2 triangles, so a quad adds 2.
      mip.mi_ctTriangles += mmi.mmpi_Polygons[i].mp_PolygonVertices.Count() - 2;
    }
    for (INDEX i = 0; i < pmd->md_VertexMipMask.Count(); i++) {
      // The comparison yields 0 or 1. A vertex with mask 5 (bits 0 and 2) is counted in mips 0 and
      // 2.
      mip.mi_ctVertices += (pmd->md_VertexMipMask[i] & (1UL << iMip)) != 0;
    }
  }
  mi.mi_iWidth = pmd->md_Width;
  mi.mi_iHeight = pmd->md_Height;
  mi.mi_ulFlags = pmd->md_ulFlags;
  mi.mi_iShadowQuality = pmd->md_ShadowQuality;
  mi.mi_vStretch = pmd->md_Stretch;
}

// ---------------------------------------------------------------- boxes and stretch

FLOATaabbox3D CModelObject::GetFrameBBox(INDEX iFrame)
{
  return GetData()->md_FrameInfos[iFrame].mfi_Box;
}

void CModelObject::GetCurrentFrameBBox(FLOATaabbox3D &box)
{
  CModelData *pmd = GetData();
  const INDEX iFrame = GetFrame();
  if (pmd == NULL || iFrame < 0 || iFrame >= pmd->md_FrameInfos.Count()) {
    // With no frame to show, the box shrinks to a single point at the origin.
    box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f));
    return;
  }
  box = pmd->md_FrameInfos[iFrame].mfi_Box;
}

void CModelObject::GetAllFramesBBox(FLOATaabbox3D &box)
{
  // When unbound, the box is left as the caller passed it.
  if (GetData() != NULL) {
    GetData()->GetAllFramesBBox(box);
  }
}

FLOAT3D CModelObject::GetCollisionBoxMin(INDEX iBox) { return GetData()->GetCollisionBoxMin(iBox); }
FLOAT3D CModelObject::GetCollisionBoxMax(INDEX iBox) { return GetData()->GetCollisionBoxMax(iBox); }
INDEX CModelObject::GetCollisionBoxDimensionEquality(INDEX iBox) { return GetData()->GetCollisionBoxDimensionEquality(iBox); }

void CModelObject::StretchModel(const FLOAT3D &vStretch)
{
  mo_Stretch = vStretch;
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    // Attachments receive the same absolute stretch, which overwrites any sizes of their own.
    itamo->amo_moModelObject.StretchModel(vStretch);
  }
}

void CModelObject::StretchModelRelative(const FLOAT3D &vStretch)
{
  for (INDEX i = 1; i <= 3; i++) {
    mo_Stretch(i) *= vStretch(i);
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    // Multiplying keeps the proportions in the tree: a factor of 3 takes an attachment stretched
    // by 2 to 6, where StretchModel would set it to 3.
    itamo->amo_moModelObject.StretchModelRelative(vStretch);
  }
}

void CModelObject::StretchSingleModel(const FLOAT3D &vStretch)
{
  mo_Stretch = vStretch;
}

SLONG CModelObject::GetUsedMemory(void)
{
  SLONG slUsed = sizeof(*this);
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    // The nested call already counts the attached model object, so its size is subtracted from
    // that of the attachment to avoid counting it twice. Shared model data and texture data are
    // not included.
    slUsed += sizeof(CAttachmentModelObject) - sizeof(CModelObject) + itamo->amo_moModelObject.GetUsedMemory();
  }
  return slUsed;
}
