#include <Engine/Graphics/GfxProfile.h>

CGfxProfile::CGfxProfile(void) : CProfileForm("Gfx", "frames", 13, 31)
{
}

static CGfxProfile gpGfxProfile;
CProfileForm *const _pfGfxProfile = &gpGfxProfile;
