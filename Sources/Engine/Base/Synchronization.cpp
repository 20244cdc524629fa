/*
 * Lock calls return constants and record nothing, so nested or unbalanced calls never block.
 */
#include <Engine/Base/Synchronization.h>

INDEX CTCriticalSection::Lock(void) { return 1; }
INDEX CTCriticalSection::TryToLock(void) { return 1; }
INDEX CTCriticalSection::Unlock(void) { return 0; }

CTSingleLock::CTSingleLock(CTCriticalSection *pcs, BOOL bLock) : sl_pcs(pcs)
{
  (void)bLock;
}

void CTSingleLock::Lock(void) {}
BOOL CTSingleLock::TryToLock(void) { return TRUE; }
// Still TRUE after Unlock, so the result cannot prove ownership.
BOOL CTSingleLock::IsLocked(void) { return TRUE; }
void CTSingleLock::Unlock(void) {}
