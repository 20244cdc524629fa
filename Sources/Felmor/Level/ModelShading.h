#pragma once
// What the model holders share of their custom shading: the colour a light animation shows now,
// colours scaled by it, and the constant shading's ambient.

#include <Engine/Base/Anim.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Graphics/Color.h>

// The colour between the two frames the light animation shows now: frame numbers are colours,
// blended channel by channel; the first frame's colour at ratio 0, the second's at 1.
DECL_DLL COLOR LightAnimationShade(const CAnimObject &ao);

// Each colour channel multiplied by that channel of the shade / 255, truncated; alpha 0.
DECL_DLL COLOR ScaleByShade(COLOR col, COLOR colShade);

// Light and ambient added channel by channel, each at most 255; alpha 0.
DECL_DLL COLOR SaturatedColorSum(COLOR colLight, COLOR colAmbient);
