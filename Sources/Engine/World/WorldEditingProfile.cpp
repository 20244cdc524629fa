/*
 * Creates the single world-editing profile at start-up, also reachable through a constant
 * base-class pointer.
 */
#include <Engine/World/WorldEditingProfile.h>

CWorldEditingProfile::CWorldEditingProfile(void)
  : CProfileForm("World editing", "operations", 4, 26)
{
}

CWorldEditingProfile wepWorldEditingProfile;
CProfileForm *const _pfWorldEditingProfile = &wepWorldEditingProfile;
