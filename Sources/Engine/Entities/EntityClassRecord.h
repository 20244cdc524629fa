#pragma once
// The class record: how a library describes an entity class to the engine. Each class's
// record is the data symbol "<Class>_DLLClass" of its library, with its own property,
// handler and component tables and a pointer to its base class's record; what a class
// inherits is found by walking that chain, the derived class first. The engine reaches a
// class only through its record and these lookups.

#include <Engine/Entities/Entity.h>

class CWorld;

// One state of a class's state machine.
struct CEventHandlerEntry {
  SLONG ehe_slState;                           // (class id << 16) + n; Main is 1
  SLONG ehe_slBaseState;                       // the state it overrides, or -1
  CEntity::pEventHandler ehe_pEventHandler;    // takes the event, TRUE when consumed
  const char *ehe_strName;                     // debug name; generated tables give ""
};

class ENGINE_API CDLLEntityClass {
public:
  CEntityProperty *dec_aepProperties;          // own properties
  INDEX dec_ctProperties;
  CEventHandlerEntry *dec_aeheHandlers;        // own states
  INDEX dec_ctHandlers;
  CEntityComponent *dec_aecComponents;         // own components
  INDEX dec_ctComponents;
  const char *dec_strName;                     // class name, as the class tests compare it
  const char *dec_strThumbnail;                // thumbnail file; "" for none
  INDEX dec_iID;                               // the entity source's id
  CDLLEntityClass *dec_pdecBase;               // the base class's record; NULL at the top
  CEntity *(*dec_New)(void);                   // a new entity of the class
  void (*dec_OnInitClass)(void);               // the class was loaded
  void (*dec_OnEndClass)(void);                // the class is freed
  void (*dec_OnPrecache)(CDLLEntityClass *pdec, INDEX iUser); // resources of a sub-type
  void (*dec_OnWorldInit)(CWorld *pwo);        // world hooks of the world-base class
  void (*dec_OnWorldTick)(CWorld *pwo);
  void (*dec_OnWorldRender)(CWorld *pwo);
  void (*dec_OnWorldEnd)(CWorld *pwo);

  CEntityProperty *PropertyForName(const CTString &strPropertyName);   // first of that name, any case
  CEntityProperty *PropertyForTypeAndID(ULONG ulType, ULONG ulID);     // first of that id; NULL for another type
  CEntity::pEventHandler HandlerForStateAndEvent(SLONG slState, SLONG slEvent); // first of that state
  SLONG GetOverridenState(SLONG slState);                              // the state overriding it
  CEntityComponent *ComponentForTypeAndID(EntityComponentType ectType, SLONG slID); // obtained; NULL for another type
  CEntityComponent *ComponentForPointer(void *pv);                     // obtained; holding that resource
  void PrecacheModel(SLONG slID);                                      // obtain a component on purpose
  void PrecacheTexture(SLONG slID);
  void PrecacheSound(SLONG slID);
  void PrecacheClass(SLONG slID, INDEX iUser);                         // and that class's own precache
  const char *HandlerNameForState(SLONG slState);                      // debug name; "no handler!?"
};

// The records of the engine's base classes: empty tables, no name, no base, no functions.
extern "C" ENGINE_API CDLLEntityClass CEntity_DLLClass;
extern "C" ENGINE_API CDLLEntityClass CLiveEntity_DLLClass;
extern "C" ENGINE_API CDLLEntityClass CRationalEntity_DLLClass;

// A class record as Morphel's tables close it.
#define ENTITY_CLASSDEFINITION(classname, basename, descriptivename, thumbnail, classid)      \
  extern "C" DECL_DLL CDLLEntityClass classname##_DLLClass;                                     \
  CDLLEntityClass classname##_DLLClass = {                                                      \
    classname##_properties, classname##_propertiesct, classname##_handlers,                     \
    classname##_handlersct, classname##_components, classname##_componentsct,                   \
    descriptivename, thumbnail, classid, &basename##_DLLClass, &classname##_New,                \
    &classname##_OnInitClass, &classname##_OnEndClass, &classname##_OnPrecache,                 \
    &classname##_OnWorldInit, &classname##_OnWorldTick, &classname##_OnWorldRender,             \
    &classname##_OnWorldEnd}

// A static file name of a generated table, written with backslashes.
#define DECLARE_CTFILENAME(name, string) static CTFileName name(CTString(CTFileName::convertFromWin32(string)))
