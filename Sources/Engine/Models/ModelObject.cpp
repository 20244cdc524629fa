#include <Engine/Models/ModelObject.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CModelData.h>

CModelObject::CModelObject(void)
  : mo_colBlendColor(0xFFFFFFFFUL), mo_PatchMask(0), mo_Stretch(1.0f, 1.0f, 1.0f), mo_ColorMask(0xFFFFFFFFUL)
{
}

CModelObject::~CModelObject(void)
{
  RemoveAllAttachmentModels();
}

void CModelObject::SetData(CModelData *pmd)
{
  RemoveAllAttachmentModels();
  CAnimObject::SetData(pmd);
}

void CModelObject::SetData_t(const CTFileName &fnmModel)
{
  if (fnmModel == "") {
    RemoveAllAttachmentModels();
    CAnimObject::SetData(NULL);
    return;
  }
  // obtained before anything changes, so a failure leaves the object as it was
  CModelData *pmd = _pModelStock->Obtain_t(fnmModel);
  SetData(pmd);
  _pModelStock->Release(pmd);
}

CAttachmentModelObject *CModelObject::AddAttachmentModel(INDEX iAttachedPosition)
{
  CModelData *pmd = GetData();
  if (pmd == NULL || pmd->md_aampAttachedPosition.Count() == 0) {
    return NULL;
  }
  const INDEX ctPositions = pmd->md_aampAttachedPosition.Count();
  if (iAttachedPosition < 0) {
    iAttachedPosition = 0;
  } else if (iAttachedPosition >= ctPositions) {
    iAttachedPosition = ctPositions - 1;
  }
  CAttachmentModelObject *pamo = new CAttachmentModelObject;
  mo_lhAttachments.AddTail(pamo->amo_lnInMain);
  pamo->amo_iAttachedPosition = iAttachedPosition;
  pamo->amo_plRelative = pmd->md_aampAttachedPosition[iAttachedPosition].amp_plRelativePlacement;
  return pamo;
}

CAttachmentModelObject *CModelObject::GetAttachmentModel(INDEX iAttachedPosition)
{
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    if (itamo->amo_iAttachedPosition == iAttachedPosition) {
      return itamo;
    }
  }
  return NULL;
}

void CModelObject::RemoveAttachmentModel(INDEX iAttachedPosition)
{
  CAttachmentModelObject *pamo = GetAttachmentModel(iAttachedPosition);
  if (pamo != NULL) {
    pamo->amo_lnInMain.Remove();
    delete pamo;
  }
}

void CModelObject::GetCurrentFrameBBox(FLOATaabbox3D &box)
{
  CModelData *pmd = GetData();
  const INDEX iFrame = GetFrame();
  if (pmd == NULL || iFrame < 0 || iFrame >= pmd->md_FrameInfos.Count()) {
    box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f));
    return;
  }
  box = pmd->md_FrameInfos[iFrame].mfi_Box;
}

void CModelObject::GetAllFramesBBox(FLOATaabbox3D &box)
{
  if (GetData() != NULL) {
    GetData()->GetAllFramesBBox(box);
  }
}

void CModelObject::GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                                    FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fMipFactor)
{
  // the frames' vertices join with the model format
  avVertices.PopAll();
}

FLOAT3D CModelObject::GetCollisionBoxMin(INDEX iBox) { return GetData()->GetCollisionBoxMin(iBox); }
FLOAT3D CModelObject::GetCollisionBoxMax(INDEX iBox) { return GetData()->GetCollisionBoxMax(iBox); }
INDEX CModelObject::GetCollisionBoxDimensionEquality(INDEX iBox) { return GetData()->GetCollisionBoxDimensionEquality(iBox); }

void CModelObject::RemoveAllAttachmentModels(void)
{
  while (!mo_lhAttachments.IsEmpty()) {
    CListNode &ln = mo_lhAttachments.RemHead();
    delete (CAttachmentModelObject *)((UBYTE *)&ln - offsetof(CAttachmentModelObject, amo_lnInMain));
  }
}

INDEX CModelObject::GetAttachmentsCount(void) const
{
  return mo_lhAttachments.Count();
}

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
  if (pstr->PeekID_t() == CChunkID("MODT")) {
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

// The ray enters the stretched frame box through the face it meets last of the three it
// crosses; a ray starting inside the box meets no face, as a closed mesh faces outwards.
CModelPolygon *CModelObject::PolygonHit(const CPlacement3D &plRay, const CPlacement3D &plObject, INDEX iCurrentMip,
                                        FLOAT &fHitDistance)
{
  static CModelPolygon ampFaces[6] = {{0}, {1}, {2}, {3}, {4}, {5}};
  fHitDistance = 100000.0f;
  FLOATaabbox3D box;
  GetCurrentFrameBBox(box);
  FLOATmatrix3D mInverse;
  MakeRotationMatrixFast(mInverse, plObject.pl_aOrientation);
  mInverse.Transpose();
  FLOAT3D vDirection;
  AnglesToDirectionVector(plRay.pl_aOrientation, vDirection);
  const FLOAT3D vStart = mInverse * (plRay.pl_vPosition - plObject.pl_vPosition);
  const FLOAT3D vDir = mInverse * vDirection;
  FLOAT tEnter = -1e30f, tExit = 1e30f;
  INDEX iFace = -1;
  for (INDEX i = 1; i <= 3; i++) {
    const FLOAT fMin = box.Min()(i) * fabsf(mo_Stretch(i)), fMax = box.Max()(i) * fabsf(mo_Stretch(i));
    if (vDir(i) == 0.0f) {
      if (vStart(i) < fMin || vStart(i) > fMax) {
        return NULL;
      }
      continue;
    }
    const FLOAT t0 = (fMin - vStart(i)) / vDir(i), t1 = (fMax - vStart(i)) / vDir(i);
    const FLOAT tNear = t0 < t1 ? t0 : t1, tFar = t0 < t1 ? t1 : t0;
    if (tNear > tEnter) {
      tEnter = tNear;
      iFace = (i - 1) * 2 + (t0 < t1 ? 0 : 1);
    }
    if (tFar < tExit) {
      tExit = tFar;
    }
  }
  if (iFace < 0 || tEnter < 0.0f || tEnter > tExit) {
    return NULL;
  }
  fHitDistance = tEnter;
  return &ampFaces[iFace];
}

void CModelObject::Copy(CModelObject &moOther)
{
  RemoveAllAttachmentModels();
  CAnimObject::Copy(moOther);
  mo_toTexture.Copy(moOther.mo_toTexture);
  mo_toReflection.Copy(moOther.mo_toReflection);
  mo_toSpecular.Copy(moOther.mo_toSpecular);
  mo_toBump.Copy(moOther.mo_toBump);
  mo_colBlendColor = moOther.mo_colBlendColor;
  mo_PatchMask = moOther.mo_PatchMask;
  mo_Stretch = moOther.mo_Stretch;
  mo_ColorMask = moOther.mo_ColorMask;
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, moOther.mo_lhAttachments, itamo) {
    CAttachmentModelObject *pamo = new CAttachmentModelObject;
    mo_lhAttachments.AddTail(pamo->amo_lnInMain);
    pamo->amo_iAttachedPosition = itamo->amo_iAttachedPosition;
    pamo->amo_plRelative = itamo->amo_plRelative;
    pamo->amo_moModelObject.Copy(itamo->amo_moModelObject);
  }
}
