#pragma once
// CAnimSet as a stocked resource: a set of skeletal animations, loaded from one file and deleted by its stock
// at its last release. The skeletal animation subsystem brings its content and format.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class ENGINE_API CAnimSet : public CSerial {
public:
  CAnimSet(void) {}                                   // empty
  void Read_t(CTStream *istrFile) override;      // the file; nothing of it is kept yet
  void Write_t(CTStream *ostrFile) override;     // nothing yet
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
};
