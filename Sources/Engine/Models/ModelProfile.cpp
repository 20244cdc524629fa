/*
 * Defines the model profile, which takes its averaging count from the graphics profile afresh at
 * each call.
 */
#include <Engine/Models/ModelProfile.h>
#include <Engine/Graphics/GfxProfile.h>

CModelProfile::CModelProfile(void) : CProfileForm("Model", "frames", 15, 48)
{
}

INDEX CModelProfile::GetAveragingCounter(void)
{
  return _pfGfxProfile->GetAveragingCounter();
}

CModelProfile mpModelProfile;
CProfileForm *const _pfModelProfile = &mpModelProfile;
