#pragma once
// The profiling form of model rendering, counted by the render pipeline and averaged over the
// frames the graphics profile counts.

#include <Engine/Base/Profiling.h>

class ENGINE_API CModelProfile : public CProfileForm {
public:
  CModelProfile(void);                          // "Model" per "frames": 15 unnamed counters, 48 unnamed timers
  INDEX GetAveragingCounter(void) override;     // the graphics profile's rendered frames
};

ENGINE_API extern CModelProfile mpModelProfile;          // the one model profile
ENGINE_API extern CProfileForm *const _pfModelProfile;   // the same, for the profile reports
