#pragma once
// A time-ordered queue of player actions, oldest first, each time stamp once: the server
// keeps a client's actions here until a tick hands them out, a client its own until the
// server's copies come back.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Network/PlayerAction.h>

class ENGINE_API CActionBuffer {
public:
  CListHead ab_lhActions;       // owned entries, ascending time stamp

  CActionBuffer(void);                              // empty
  ~CActionBuffer(void);                             // frees every entry
  void Clear(void);                                 // frees every entry
  void AddAction(const CPlayerAction &pa);          // a copy in stamp order, unless the stamp is queued
  void RemoveOldest(void);                          // drops the first entry, if any
  void FlushUntilTime(SQUAD llTime);                // drops every action stamped at or before the time
  INDEX GetCount(void);                             // queued actions
  void GetActionByIndex(INDEX iAction, CPlayerAction &pa); // copy of the i-th oldest, cleared past the end
  CPlayerAction *GetLastOlderThan(SQUAD llTime);    // newest action stamped before the time, or NULL
};
