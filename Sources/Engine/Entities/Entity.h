#pragma once
// The entity, as far as the engine's containers reach into it so far: its flags word, whose
// bit ENF_SELECTED marks membership of an entity selection. The rest of the class joins
// when the entity system is built.

#include <Engine/Base/Types.h>

#define ENF_SELECTED (1UL << 0)   // member of a CSelection<CEntity, ENF_SELECTED>

class ENGINE_API CEntity {
public:
  ULONG en_ulFlags;   // entity flags

  CEntity(void) : en_ulFlags(0) {}
};

// Where an entity selection keeps its bit.
inline ULONG &SelectionFlags(CEntity &en) { return en.en_ulFlags; }
