#pragma once
// Lock types of the places that would need mutual exclusion. The engine is driven from one
// thread, so taking and releasing them does nothing.

#include <Engine/Base/Types.h>

#include <cstddef>

class ENGINE_API CTCriticalSection {
public:
  ULONG cs_ulReserved; // the first word, never used
  INDEX cs_iIndex;     // lock index some owners set (the second word); nothing reads it

  CTCriticalSection(void) {}                // nothing to set up
  ~CTCriticalSection(void) {}               // nothing to release
  INDEX Lock(void);                         // returns 1
  INDEX TryToLock(void);                    // returns 1
  INDEX Unlock(void);                       // returns 0
};

static_assert(offsetof(CTCriticalSection, cs_iIndex) == 4, "the lock index is the second 32-bit word");

class ENGINE_API CTSingleLock {
public:
  CTCriticalSection *sl_pcs;  // the section this lock stands for

  CTSingleLock(CTCriticalSection *pcs, BOOL bLock); // takes no lock, whatever the flag
  ~CTSingleLock(void) {}                    // nothing to release
  void Lock(void);                          // does nothing
  BOOL TryToLock(void);                     // TRUE
  BOOL IsLocked(void);                      // TRUE
  void Unlock(void);                        // does nothing
};
