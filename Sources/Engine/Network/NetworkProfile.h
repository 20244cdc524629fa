#pragma once
// The network's profiling form and the net graph. The dispatcher, the server and the game
// tick count their work into the form; the net graph is a short history of network events,
// newest first, that a display can draw.

#include <Engine/Base/Profiling.h>

class ENGINE_API CNetworkProfile : public CProfileForm {
public:
  CNetworkProfile(void);   // "Network" per "ticks": 9 unnamed counters, 7 unnamed timers
};

ENGINE_API extern CNetworkProfile npNetworkProfile;        // the one network profile
ENGINE_API extern CProfileForm *const _pfNetworkProfile;   // the host reports it through this

// What one net graph entry records.
enum NetGraphEntryType : INDEX {
  NGET_ACTION = 0,           // a local action with a new time stamp: its latency
  NGET_NONACTION = 1,        // a processed block (1.0) or a keep-alive (0.5)
  NGET_MISSING = 2,          // blocks found missing
  NGET_SKIPPEDACTION = 3,    // the server skipped a local action
  NGET_REPLICATEDACTION = 4, // the server repeated a local action: its latency
};

struct NetGraphEntry {
  NetGraphEntryType nge_ngetType;
  FLOAT nge_fLatency;

  void Clear(void) { nge_ngetType = NGET_ACTION; nge_fLatency = 0.0f; }
};
static_assert(sizeof(NetGraphEntry) == 8, "two 32-bit fields");
