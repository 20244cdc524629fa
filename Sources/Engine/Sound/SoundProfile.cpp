/*
 * Creates the single sound profiling form, which other code reaches through a base-class pointer.
 */
#include <Engine/Sound/SoundProfile.h>

CSoundProfile::CSoundProfile(void) : CProfileForm("Sound", "updates", PCI_COUNT, PTI_COUNT)
{
}

static CSoundProfile spSoundProfile;
CProfileForm *const _pfSoundProfile = &spSoundProfile;
