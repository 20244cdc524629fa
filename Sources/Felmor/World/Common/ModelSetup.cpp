// Model objects dressed from the components of an entity's class, and from files by name.

#include <Felmor/World/Common/Common.h>

#include <Engine/Models/ModelObject.h>

// Dresses model objects by two routes that end in the same data slots. One takes component ids and
// looks them up through the entity, which has to be non-null; the other loads files by name and
// can throw. Both attachment helpers first create the attachment on the parent, then dress the
// model object inside it, so the parent needs its own model data beforehand.
void SetComponents(CEntity *pen, CModelObject &mo, ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflectionTexture,
                   ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture)
{
  mo.SetData(pen->GetModelDataForComponent(ulIDModel));
  mo.mo_toTexture.SetData(pen->GetTextureDataForComponent(ulIDTexture));
  // id 0 names no component: the texture is taken away, not kept from before
  const struct {
    CTextureObject &to;
    ULONG ulID;
  } aExtras[] = {
    {mo.mo_toReflection, ulIDReflectionTexture},
    {mo.mo_toSpecular, ulIDSpecularTexture},
    {mo.mo_toBump, ulIDBumpTexture},
  };
  for (const auto &extra : aExtras) {
    // Only these three treat 0 as none; the ids of the model and the main texture are looked up
    // whatever their value.
    extra.to.SetData(extra.ulID != 0 ? pen->GetTextureDataForComponent(extra.ulID) : NULL);
  }
}

void AddAttachmentToModel(CEntity *pen, CModelObject &mo, INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture,
                          ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture)
{
  // a model without attachment positions takes none
  CAttachmentModelObject *pamo = mo.AddAttachmentModel(iAttachment);
  if (pamo == NULL) {
    return;
  }
  SetComponents(pen, pamo->amo_moModelObject, ulIDModel, ulIDTexture, ulIDReflectionTexture, ulIDSpecularTexture,
                ulIDBumpTexture);
}

void RemoveAttachmentFromModel(CModelObject &mo, INDEX iAttachment)
{
  mo.RemoveAttachmentModel(iAttachment);
}

void SetModelData_t(CModelObject *pmo, const CTFileName &fnmModel)
{
  ASSERT(pmo != NULL);
  pmo->SetData_t(fnmModel);
}

void SetTextureData_t(CModelObject *pmo, const CTFileName &fnmTexture)
{
  ASSERT(pmo != NULL);
  pmo->mo_toTexture.SetData_t(fnmTexture);
}

// Not all or nothing: if the texture fails to load, the error leaves with the new model already
// set.
void SetModel_t(CModelObject *pmo, const CTFileName &fnmModel, const CTFileName &fnmTexture)
{
  SetModelData_t(pmo, fnmModel);
  SetTextureData_t(pmo, fnmTexture);
}

void ModelAddAttachment_t(CModelObject *pmo, INDEX iAttachment, const CTFileName &fnmModel,
                          const CTFileName &fnmTexture)
{
  // An empty model name means no attachment, and the texture name is then ignored.
  if (pmo == NULL || fnmModel == "") {
    return;
  }
  CAttachmentModelObject *pamo = pmo->AddAttachmentModel(iAttachment);
  if (pamo == NULL) {
    return;
  }
  // An error thrown here leaves the attachment added above in place.
  SetModel_t(&pamo->amo_moModelObject, fnmModel, fnmTexture);
}
