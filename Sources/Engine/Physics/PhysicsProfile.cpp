/*
 * Defines the global physics profile and a base-class pointer to that same object.
 */
#include <Engine/Physics/PhysicsProfile.h>

CPhysicsProfile::CPhysicsProfile(void)
  : CProfileForm("Physics", "frames", 26, 50)
{
}

CPhysicsProfile ppPhysicsProfile;
CProfileForm *_pfPhysicsProfile = &ppPhysicsProfile;
