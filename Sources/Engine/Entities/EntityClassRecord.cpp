#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/StateEvents.h>

#include <cstring>

// Records of the base classes the engine defines itself: nothing to look up, nothing to call.
#define ZE_EMPTY_CLASS_RECORD(classname, classid)                                            \
  extern "C" CDLLEntityClass classname##_DLLClass;                                         \
  CDLLEntityClass classname##_DLLClass = {NULL, 0, NULL, 0, NULL, 0, "", "", classid, NULL,  \
                                          NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL}
ZE_EMPTY_CLASS_RECORD(CEntity, 32000);
ZE_EMPTY_CLASS_RECORD(CLiveEntity, 32001);
ZE_EMPTY_CLASS_RECORD(CRationalEntity, 32002);

CEntityProperty *CDLLEntityClass::PropertyForName(const CTString &strPropertyName)
{
  for (CDLLEntityClass *pdec = this; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctProperties; i++) {
      CEntityProperty &ep = pdec->dec_aepProperties[i];
      if (strPropertyName == ep.ep_strName) {
        return &ep;
      }
    }
  }
  return NULL;
}

CEntityProperty *CDLLEntityClass::PropertyForTypeAndID(ULONG ulType, ULONG ulID)
{
  for (CDLLEntityClass *pdec = this; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctProperties; i++) {
      CEntityProperty &ep = pdec->dec_aepProperties[i];
      if (ep.ep_ulID == ulID) {
        // an id is one property: another type here means stored data of an older class
        return (ULONG)ep.ep_eptType == ulType ? &ep : NULL;
      }
    }
  }
  return NULL;
}

// The first entry of a state along the chain and the record holding it, or NULL.
static CEventHandlerEntry *EntryForState(CDLLEntityClass *pdecFirst, SLONG slState, CDLLEntityClass **ppdecHolder)
{
  for (CDLLEntityClass *pdec = pdecFirst; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctHandlers; i++) {
      if (pdec->dec_aeheHandlers[i].ehe_slState == slState) {
        *ppdecHolder = pdec;
        return &pdec->dec_aeheHandlers[i];
      }
    }
  }
  return NULL;
}

CEntity::pEventHandler CDLLEntityClass::HandlerForStateAndEvent(SLONG slState, SLONG slEvent)
{
  CDLLEntityClass *pdecHolder = NULL;
  CEventHandlerEntry *pehe = EntryForState(this, slState, &pdecHolder);
  if (pehe == NULL) {
    return NULL;
  }
  // the handler decides which events it takes, but for a state that reads its input as one event
  // type unasked (StateEvents.h): another event must not reach it
  const SLONG slTaken = EventTakenByState(pdecHolder, slState);
  if (slTaken != -1 && slTaken != slEvent) {
    return NULL;
  }
  return pehe->ehe_pEventHandler;
}

const char *CDLLEntityClass::HandlerNameForState(SLONG slState)
{
  CDLLEntityClass *pdecHolder = NULL;
  CEventHandlerEntry *pehe = EntryForState(this, slState, &pdecHolder);
  return pehe != NULL ? pehe->ehe_strName : "no handler!?";
}

SLONG CDLLEntityClass::GetOverridenState(SLONG slState)
{
  for (CDLLEntityClass *pdec = this; pdec != NULL; pdec = pdec->dec_pdecBase) {
    // a state overridden again within one table is followed to the end of that chain
    for (INDEX i = 0; i < pdec->dec_ctHandlers;) {
      const CEventHandlerEntry &ehe = pdec->dec_aeheHandlers[i];
      if (ehe.ehe_slBaseState >= 0 && ehe.ehe_slBaseState == slState && ehe.ehe_slState != slState) {
        slState = ehe.ehe_slState;
        i = 0;
      } else {
        i++;
      }
    }
  }
  return slState;
}

CEntityComponent *CDLLEntityClass::ComponentForTypeAndID(EntityComponentType ectType, SLONG slID)
{
  for (CDLLEntityClass *pdec = this; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
      CEntityComponent &ec = pdec->dec_aecComponents[i];
      if (ec.ec_slID == slID) {
        if (ec.ec_ectType != ectType) {
          return NULL;
        }
        ec.ObtainWithCheck();
        return &ec;
      }
    }
  }
  return NULL;
}

CEntityComponent *CDLLEntityClass::ComponentForPointer(void *pv)
{
  for (CDLLEntityClass *pdec = this; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
      CEntityComponent &ec = pdec->dec_aecComponents[i];
      if (ec.ec_pvData == pv) {
        ec.ObtainWithCheck();
        return &ec;
      }
    }
  }
  return NULL;
}

// Obtains a component of a type while precaching; the previous state comes back on every exit.
static CEntityComponent *Precache(CDLLEntityClass *pdec, EntityComponentType ect, SLONG slID)
{
  CPrecachingScope ps;
  // the lookup obtains what it finds; a class without the component has nothing to precache
  return pdec->ComponentForTypeAndID(ect, slID);
}

void CDLLEntityClass::PrecacheModel(SLONG slID)
{
  Precache(this, ECT_MODEL, slID);
}

void CDLLEntityClass::PrecacheTexture(SLONG slID)
{
  Precache(this, ECT_TEXTURE, slID);
}

void CDLLEntityClass::PrecacheSound(SLONG slID)
{
  Precache(this, ECT_SOUND, slID);
}

// The class's own precaching runs while precaching is on too.
void CDLLEntityClass::PrecacheClass(SLONG slID, INDEX iUser)
{
  CPrecachingScope ps;
  CEntityComponent *pec = Precache(this, ECT_CLASS, slID);
  if (pec != NULL) {
    CDLLEntityClass *pdecOther = ((CEntityClass *)pec->ec_pvData)->ecl_pdecDLLClass;
    pdecOther->dec_OnPrecache(pdecOther, iUser);
  }
}
