#pragma once
// A counted reference to an entity: while a CEntityPointer holds an entity, the entity is not
// deleted. Properties, events and the engine's own holders keep entities this way; the
// entity is deleted by the release of its last reference. Bodies are in Entity.h, where the
// reference count is known.

#include <Engine/Base/Types.h>

class CEntity;

class ENGINE_API CEntityPointer {
public:
  CEntity *ep_pen;                                         // the entity held, or NULL

  inline CEntityPointer(void);                             // NULL
  inline CEntityPointer(CEntity *pen);                     // holds the entity
  inline CEntityPointer(const CEntityPointer &penOther);   // holds the same entity
  inline ~CEntityPointer(void);                            // releases it
  inline const CEntityPointer &operator=(CEntity *pen);    // holds the new one, then releases the old
  inline const CEntityPointer &operator=(const CEntityPointer &penOther);
  inline CEntity *operator->(void) const { return ep_pen; }
  inline CEntity &operator*(void) const { return *ep_pen; }
  inline operator CEntity *(void) const { return ep_pen; }
};
