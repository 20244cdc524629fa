#pragma once
// The profile the movement code counts its work into, by counter index; it uses no timers.

#include <Engine/Base/Profiling.h>

class ENGINE_API CPhysicsProfile : public CProfileForm {
public:
  CPhysicsProfile(void);            // "Physics" per "frames", 26 counters, 50 timers, no names
};

ENGINE_API extern CPhysicsProfile ppPhysicsProfile;
ENGINE_API extern CProfileForm *_pfPhysicsProfile;   // the same, for the profile reports
