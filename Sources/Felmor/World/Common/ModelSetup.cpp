// Model objects dressed from the components of an entity's class, and from files by name.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Console.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>

// The component of that id in the class or its bases, not obtained; NULL for none.
static CEntityComponent *FindComponent(CDLLEntityClass *pdec, SLONG slID)
{
  for (; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
      if (pdec->dec_aecComponents[i].ec_slID == slID) {
        return &pdec->dec_aecComponents[i];
      }
    }
  }
  return NULL;
}

CEntityComponent *ObtainComponent(CDLLEntityClass *pdec, EntityComponentType ect, SLONG slID)
{
  CEntityComponent *pec = FindComponent(pdec, slID);
  if (pec == NULL || pec->ec_ectType != ect) {
    return NULL;
  }
  try {
    pec->Obtain_t();
  } catch (char *strError) {
    CPrintF("Cannot load '%s': %s\n", pec->ec_fnmComponent.str_String, strError);
    return NULL;
  }
  return pec;
}

void PrecacheComponent(CDLLEntityClass *pdec, EntityComponentType ect, SLONG slID)
{
  CPrecachingScope ps;
  ObtainComponent(pdec, ect, slID);
}

// The resource a component of the entity's class holds; NULL for none and for one that does not load.
static void *ComponentData(CEntity *pen, EntityComponentType ect, ULONG ulID)
{
  CEntityComponent *pec = ObtainComponent(pen->en_pecClass->ecl_pdecDLLClass, ect, (SLONG)ulID);
  return pec != NULL ? pec->ec_pvData : NULL;
}

// The model of a component; a model component that does not load leaves the editor's box in its
// place, as an entity's own model does, so that what draws or measures the model finds one.
static void SetModelComponent(CEntity *pen, CModelObject &mo, ULONG ulIDModel)
{
  CModelData *pmd = (CModelData *)ComponentData(pen, ECT_MODEL, ulIDModel);
  CEntityComponent *pec = FindComponent(pen->en_pecClass->ecl_pdecDLLClass, (SLONG)ulIDModel);
  if (pmd != NULL || pec == NULL || pec->ec_ectType != ECT_MODEL) {
    mo.SetData(pmd);
    return;
  }
  try {
    mo.SetData_t(CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")));
  } catch (char *strError) {
    CPrintF("%s\n", strError);
    mo.SetData(NULL);
  }
}

void SetComponents(CEntity *pen, CModelObject &mo, ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflectionTexture,
                   ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture)
{
  SetModelComponent(pen, mo, ulIDModel);
  mo.mo_toTexture.SetData((CTextureData *)ComponentData(pen, ECT_TEXTURE, ulIDTexture));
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
    extra.to.SetData(extra.ulID != 0 ? (CTextureData *)ComponentData(pen, ECT_TEXTURE, extra.ulID) : NULL);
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

void SetModel_t(CModelObject *pmo, const CTFileName &fnmModel, const CTFileName &fnmTexture)
{
  SetModelData_t(pmo, fnmModel);
  SetTextureData_t(pmo, fnmTexture);
}

void ModelAddAttachment_t(CModelObject *pmo, INDEX iAttachment, const CTFileName &fnmModel,
                          const CTFileName &fnmTexture)
{
  if (pmo == NULL || fnmModel == "") {
    return;
  }
  CAttachmentModelObject *pamo = pmo->AddAttachmentModel(iAttachment);
  if (pamo == NULL) {
    return;
  }
  SetModel_t(&pamo->amo_moModelObject, fnmModel, fnmTexture);
}
