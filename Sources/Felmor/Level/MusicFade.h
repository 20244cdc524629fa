#pragma once
// The music holder's fade factors: by how much a channel's level grows or falls each tick so that
// it goes between 0.02 and 0.98 in a fade time of that many seconds.

#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityProperties.h>

DECL_DLL FLOAT FadeInFactor(FLOAT fFadeTime);    // (0.98 / 0.02) to the power tick / fade time
DECL_DLL FLOAT FadeOutFactor(FLOAT fFadeTime);   // (0.02 / 0.98) to the power tick / fade time
