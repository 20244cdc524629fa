#pragma once
// An entity class as a stocked resource: the class file names the package library and the
// class in it; loading opens the library through the dynamic loader, finds the class record,
// obtains the components the class needs and lets the class initialise itself. Entities are
// made through their class and hold one use of it while they exist.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Entities/Entity.h>

class CDynamicLoader;

class ENGINE_API CEntityClass : public CSerial {
public:
  CTFileName ecl_fnmLibrary;                     // the library's platform name; empty while not loaded
  CDynamicLoader *ecl_pdlLibrary;                // holds the opened library; NULL while not loaded
  CDLLEntityClass *ecl_pdecDLLClass;             // the class record in the library; NULL while not loaded

  CEntityClass(void);                            // empty
  CEntityClass(CDLLEntityClass *pdecDLLClass);   // a record without a library
  ~CEntityClass(void) override;                  // Clear
  void Clear(void) override;                     // ends the class, releases its components; the library stays open
  void Read_t(CTStream *istr) override;          // the class file: library, record, components, class start
  void Write_t(CTStream *ostr) override;         // nothing: class files are never written
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused classes
  INDEX GetUsedMemory(void) override;            // 0
  void AddToCRCTable(void) override;             // the class file and its library, once

  CEntity *New(void);                            // a new entity of the class, with its defaults
  void AddReference(void);                       // one use more
  void RemReference(void);                       // one use less, through the stock
  void ObtainComponents_t(void);                 // own components, as the precache policy asks
  void ReleaseComponents(void);                  // own components back to their stocks
  void CheckClassProperties(void);               // nothing

  // lookups of the record
  CEntityProperty *PropertyForName(const CTString &strPropertyName);
  CEntityProperty *PropertyForTypeAndID(ULONG ulType, ULONG ulID);
  CEntity::pEventHandler HandlerForStateAndEvent(SLONG slState, SLONG slEvent);
  CEntityComponent *ComponentForTypeAndID(EntityComponentType ectType, SLONG slID);
};
