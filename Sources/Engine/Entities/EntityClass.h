#pragma once
// An entity class as a stocked resource: the class file names the library and the class
// record in it. Loading the library and the class record join with the entity system.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class ENGINE_API CEntityClass : public CSerial {
public:
  CEntityClass(void) {}                          // empty
  void Read_t(CTStream *istr) override;          // the class file; nothing of it is kept yet
  void Write_t(CTStream *ostr) override;         // nothing yet
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused classes
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
};
