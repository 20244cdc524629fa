#pragma once
// An entity class as a stocked resource: the class file names the package library and the
// class in it; loading opens the library through the dynamic loader and finds the class
// record. What the record holds joins with the entity system.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class CDynamicLoader;
class CDLLEntityClass;

class ENGINE_API CEntityClass : public CSerial {
public:
  CTFileName ecl_fnmLibrary;                     // the library's platform name; empty while not loaded
  CDynamicLoader *ecl_pdlLibrary;                // holds the opened library; NULL while not loaded
  CDLLEntityClass *ecl_pdecDLLClass;             // the class record in the library; NULL while not loaded

  CEntityClass(void);                            // empty
  ~CEntityClass(void) override;                  // Clear
  void Clear(void) override;                     // forgets the class; the library stays open
  void Read_t(CTStream *istr) override;          // the class file: opens its library, finds its record
  void Write_t(CTStream *ostr) override;         // nothing: class files are never written
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused classes
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
};
