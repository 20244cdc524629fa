/*
 * Creates the one graphics profile and the constant pointer to it.
 */
#include <Engine/Graphics/GfxProfile.h>

CGfxProfile::CGfxProfile(void) : CProfileForm("Gfx", "frames", 13, 31)
{
}

CGfxProfile gpGfxProfile;
CProfileForm *const _pfGfxProfile = &gpGfxProfile;
