#include <Engine/Models/ModelObject.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CModelData.h>

CModelObject::CModelObject(void)
  : mo_colBlendColor(0xFFFFFFFFUL), mo_PatchMask(0), mo_ColorMask(0xFFFFFFFFUL)
{
  for (INDEX i = 0; i < 3; i++) {
    mo_Stretch[i] = 1.0f;
  }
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
    *pstr << mo_Stretch[i];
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
    *pstr >> mo_Stretch[i];
  }
  *pstr >> mo_ColorMask;
}
