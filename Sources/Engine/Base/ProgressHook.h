#pragma once
// Progress of long operations (loading worlds, preloading, joining a game), reported to the
// host's loading screen. Reporting also keeps the network transport exchanging datagrams, so
// that a peer does not give up on this machine while it is busy loading.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

// The record handed to the host's callback.
class ENGINE_API CProgressHookInfo {
public:
  CTString phk_strDescription;   // what is being done
  FLOAT phk_fCompleted;          // completed fraction, 0 to 1
  CProgressHookInfo(void) : phk_fCompleted(0.0f) {}
};

ENGINE_API extern CProgressHookInfo _phiLoadingInfo;           // the one record, reused by every report

ENGINE_API void SetProgressHook(void (*pHook)(CProgressHookInfo *pphi)); // NULL switches reporting off
ENGINE_API void SetProgressDescription(const CTString &strDescription);  // shown until the next call
ENGINE_API void CallProgressHook_t(FLOAT fCompleted);                    // report, exchange at intervals
