// The checks a script makes of the game it runs. A script run on each tick (cmd_cmdOnTick) asks
// how many entities of a class live and states what it expects:
//
//   ZV_Expect(ZV_CountAlive("Marker") == 2, "both markers stand");
//
// It may also log or read a property of a named entity each tick, and send an entity an event of
// the game (a start or a stop of an environment, say), as level logic would.
//
// Each expectation prints one line with the game time; the run ends with "N passed, N failed",
// and exits with 1 when one failed though the game ended well.

#include "HostChecks.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityEvent.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>

#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <initializer_list>
#include <string>
#include <typeinfo>

static INDEX _ctPassed = 0;
static INDEX _ctFailed = 0;
static CShellDeclarations _sdsHostChecks;

static void ZV_Expect(INDEX bHolds, const CTString &strWhat)
{
  const FLOAT tmTick = _pNetwork != NULL ? _pNetwork->nl_psesState->sst_tmLastProcessedTick : 0.0f;
  (bHolds ? _ctPassed : _ctFailed)++;
  CPrintF("ZV t=%.2f %s: %s\n", tmTick, bHolds ? "passed" : "FAILED", strWhat.str_String);
}
SHELL_FUNCTION(_sdsHostChecks, "user ", void, ZV_Expect, (INDEX, CTString));

// The entities of the game's world whose class has that name and that are not destroyed.
static INDEX ZV_CountAlive(const CTString &strClass)
{
  if (_pNetwork == NULL) {
    return 0;
  }
  CDynamicContainer<CEntity> &cen = _pNetwork->nl_wldGame.wo_cenEntities;
  INDEX ct = 0;
  for (INDEX i = 0; i < cen.Count(); i++) {
    CEntity &en = cen[i];
    ct += !(en.en_ulFlags & ENF_DELETED) && IsOfClass(&en, strClass.str_String);
  }
  return ct;
}
SHELL_FUNCTION(_sdsHostChecks, "user ", INDEX, ZV_CountAlive, (CTString));

// The first live entity of the game's world with that name, or NULL.
static CEntity *NamedEntity(const CTString &strName)
{
  if (_pNetwork == NULL) {
    return NULL;
  }
  CDynamicContainer<CEntity> &cen = _pNetwork->nl_wldGame.wo_cenEntities;
  for (INDEX i = 0; i < cen.Count(); i++) {
    CEntity &en = cen[i];
    if (!(en.en_ulFlags & ENF_DELETED) && en.GetName() == strName) {
      return &en;
    }
  }
  return NULL;
}

// The property of that id of the entity's class chain, when it is a number: a FLOAT (or a range
// or an angle), an INDEX (or an enum), a BOOL or a COLOR. NULL when there is none.
static const UBYTE *NumberProperty(CEntity *pen, INDEX iPropertyID, CEntityProperty::PropertyType &ept)
{
  for (CEntityProperty::PropertyType eptTry :
       {CEntityProperty::EPT_FLOAT, CEntityProperty::EPT_RANGE, CEntityProperty::EPT_ANGLE, CEntityProperty::EPT_INDEX,
        CEntityProperty::EPT_ENUM, CEntityProperty::EPT_BOOL, CEntityProperty::EPT_COLOR}) {
    CEntityProperty *pep = pen != NULL ? pen->PropertyForTypeAndID(eptTry, (ULONG)iPropertyID) : NULL;
    if (pep != NULL) {
      ept = eptTry;
      return (const UBYTE *)pen + pep->ep_slOffset;
    }
  }
  return NULL;
}

static bool IsFloatProperty(CEntityProperty::PropertyType ept)
{
  return ept == CEntityProperty::EPT_FLOAT || ept == CEntityProperty::EPT_RANGE || ept == CEntityProperty::EPT_ANGLE;
}

// The number as a FLOAT, whatever its type.
static FLOAT NumberValue(const UBYTE *pub, CEntityProperty::PropertyType ept)
{
  if (IsFloatProperty(ept)) {
    return *(const FLOAT *)pub;
  }
  if (ept == CEntityProperty::EPT_COLOR) {
    return (FLOAT)*(const ULONG *)pub;
  }
  return (FLOAT)*(const INDEX *)pub;
}

BOOL HostChecks_ReadNumber(CEntity *pen, INDEX iPropertyID, FLOAT &fValue)
{
  CEntityProperty::PropertyType ept = CEntityProperty::EPT_FLOAT;
  const UBYTE *pub = pen != NULL ? NumberProperty(pen, iPropertyID, ept) : NULL;
  if (pub == NULL) {
    return FALSE;
  }
  fValue = NumberValue(pub, ept);
  return TRUE;
}

// "ZV t=<tick> <name> 0x<id>=<value>" for a number property of the named entity; "none" when
// there is no such entity or property.
static void ZV_Log(const CTString &strEntity, INDEX iPropertyID)
{
  const FLOAT tmTick = _pNetwork != NULL ? _pNetwork->nl_psesState->sst_tmLastProcessedTick : 0.0f;
  CEntityProperty::PropertyType ept = CEntityProperty::EPT_FLOAT;
  CEntity *pen = NamedEntity(strEntity);
  const UBYTE *pub = pen != NULL ? NumberProperty(pen, iPropertyID, ept) : NULL;
  CTString strValue = "none";
  if (pub == NULL) {
  } else if (IsFloatProperty(ept)) {
    strValue.PrintF("%g", *(const FLOAT *)pub);
  } else if (ept == CEntityProperty::EPT_COLOR) {
    strValue.PrintF("0x%08X", *(const ULONG *)pub);
  } else {
    strValue.PrintF("%d", *(const INDEX *)pub);
  }
  CPrintF("ZV t=%.2f %s 0x%X=%s\n", tmTick, strEntity.str_String, iPropertyID, strValue.str_String);
}
SHELL_FUNCTION(_sdsHostChecks, "user ", void, ZV_Log, (CTString, INDEX));

// The value of a number property of the named entity, for an expectation to compare; 0, with a
// line saying so, when there is no such entity or property.
static FLOAT ZV_GetProp(const CTString &strEntity, INDEX iPropertyID)
{
  FLOAT fValue = 0.0f;
  if (!HostChecks_ReadNumber(NamedEntity(strEntity), iPropertyID, fValue)) {
    CPrintF("ZV_GetProp: no entity '%s' or no property 0x%X\n", strEntity.str_String, iPropertyID);
  }
  return fValue;
}
SHELL_FUNCTION(_sdsHostChecks, "user ", FLOAT, ZV_GetProp, (CTString, INDEX));

// "ZV <label>: "<text>"" for a text property of the named entity (a message a player was
// shown, say); "none" when there is no such entity or property.
static void ZV_ReportText(const CTString &strLabel, const CTString &strEntity, INDEX iPropertyID)
{
  CEntity *pen = NamedEntity(strEntity);
  CTString strValue = "none";
  for (CEntityProperty::PropertyType ept : {CEntityProperty::EPT_STRING, CEntityProperty::EPT_STRINGTRANS}) {
    CEntityProperty *pep = pen != NULL ? pen->PropertyForTypeAndID(ept, (ULONG)iPropertyID) : NULL;
    if (pep != NULL) {
      strValue.PrintF("\"%s\"", ((const CTString *)((const UBYTE *)pen + pep->ep_slOffset))->str_String);
      break;
    }
  }
  CPrintF("ZV %s: %s\n", strLabel.str_String, strValue.str_String);
}
SHELL_FUNCTION(_sdsHostChecks, "user ", void, ZV_ReportText, (CTString, CTString, INDEX));

// Queued for the named entity as level logic would send it: an event class of the game (by its
// name, "EEnvironmentStart" say) with its fields at their defaults. The host knows no game class,
// so the event is made by its own constructor, found among the symbols of the game's library
// (loaded with global binding); the copy the entity gets is the event's own.
static void ZV_SendEvent(const CTString &strEntity, const CTString &strEvent)
{
  CEntity *pen = NamedEntity(strEntity);
  const std::string strName = std::to_string(strlen(strEvent.str_String)) + strEvent.str_String;
  typedef void (*Constructor)(void *pvThis);
  Constructor pConstructor = (Constructor)dlsym(RTLD_DEFAULT, ("_ZN" + strName + "C1Ev").c_str());
  // only a class derived straight from the engine's event: its type information says so
  const abi::__si_class_type_info *pti = dynamic_cast<const abi::__si_class_type_info *>(
    (const std::type_info *)dlsym(RTLD_DEFAULT, ("_ZTI" + strName).c_str()));
  const BOOL bEvent = pti != NULL && strcmp(pti->__base_type->name(), typeid(CEntityEvent).name()) == 0;
  if (pen == NULL || pConstructor == NULL || !bEvent) {
    CPrintF("ZV_SendEvent: no entity '%s' or no event '%s'\n", strEntity.str_String, strEvent.str_String);
    return;
  }
  // room for any event of the game
  alignas(16) UBYTE aubEvent[1024];
  pConstructor(aubEvent);
  CEntityEvent &ee = *(CEntityEvent *)aubEvent;
  pen->SendEvent(ee);
  ee.~CEntityEvent();
}
SHELL_FUNCTION(_sdsHostChecks, "user ", void, ZV_SendEvent, (CTString, CTString));

void HostChecks_Declare(void)
{
  _pShell->DeclareSymbols(_sdsHostChecks);
}

int HostChecks_End(int iExit)
{
  if (_ctPassed + _ctFailed == 0) {
    return iExit;
  }
  printf("%d passed, %d failed\n", _ctPassed, _ctFailed);
  fflush(stdout);
  return (_ctFailed > 0 && iExit == 0) ? 1 : iExit;
}
