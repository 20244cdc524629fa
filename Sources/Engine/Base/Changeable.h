#pragma once
// Change stamps: a cache is valid while its last update is newer than its source's last
// change. The plain pair stamps with the game tick, the RT pair with the real-time tick.

#include <Engine/Base/Types.h>

class CUpdateable;
class CUpdateableRT;

// A source that others cache.
class ENGINE_API CChangeable {
public:
  FLOAT ch_tmLastChangeTime;                                 // game time of the last change, -1 never

  CChangeable(void) : ch_tmLastChangeTime(-1.0f) {}
  void MarkChanged(void);                                    // stamp with the current game tick
  BOOL IsUpToDate(const CUpdateable &ud) const;              // updated strictly after the last change
};

// A cache of a changeable.
class ENGINE_API CUpdateable {
public:
  FLOAT ud_tmLastUpdateTime;                                 // game time of the last update, -1 never

  CUpdateable(void) : ud_tmLastUpdateTime(-1.0f) {}
  void MarkUpdated(void);                                    // stamp with the current game tick
  FLOAT LastUpdateTime(void) const { return ud_tmLastUpdateTime; }
  void Invalidate(void) { ud_tmLastUpdateTime = -1.0f; }     // rebuild at the next chance
};

// A source stamped in real time.
class ENGINE_API CChangeableRT {
public:
  FLOAT ch_tmLastChangeTime;                                 // real time of the last change, -1 never

  CChangeableRT(void) : ch_tmLastChangeTime(-1.0f) {}
  void MarkChanged(void);                                    // stamp with the real-time tick
  BOOL IsUpToDate(const CUpdateableRT &ud) const;            // updated strictly after the last change
};

// A cache stamped in real time.
class ENGINE_API CUpdateableRT {
public:
  FLOAT ud_tmLastUpdateTime;                                 // real time of the last update, -1 never

  CUpdateableRT(void) : ud_tmLastUpdateTime(-1.0f) {}
  void MarkUpdated(void);                                    // stamp with the real-time tick
  FLOAT LastUpdateTime(void) const { return ud_tmLastUpdateTime; }
  void Invalidate(void) { ud_tmLastUpdateTime = -1.0f; }
};
