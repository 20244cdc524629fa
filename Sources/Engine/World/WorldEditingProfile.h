#pragma once
// The profile world-editing operations count their work into; reading a world counts one
// operation.

#include <Engine/Base/Profiling.h>

class ENGINE_API CWorldEditingProfile : public CProfileForm {
public:
  CWorldEditingProfile(void);       // "World editing" per "operations", 4 counters, 26 timers, no names
};

ENGINE_API extern CWorldEditingProfile wepWorldEditingProfile;
ENGINE_API extern CProfileForm *const _pfWorldEditingProfile;  // the same, for the profile reports
