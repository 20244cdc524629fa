#pragma once
// Entities talk only through events: a 32-bit code and the fields of the event's class. The
// sender keeps its own object; the engine queues a copy made by the virtual MakeCopy and
// deletes it through the virtual destructor after delivery, so every event class (the
// generated ones included) copies itself with its own most derived type.

#include <Engine/Base/Types.h>

class ENGINE_API CEntityEvent {
public:
  SLONG ee_slEvent;                              // (source id << 16) + number in that source

  CEntityEvent(SLONG slEventCode) : ee_slEvent(slEventCode) {}
  virtual ~CEntityEvent(void) {}
  virtual CEntityEvent *MakeCopy(void);          // a heap copy of the most derived class
};
