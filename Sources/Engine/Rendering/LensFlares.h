#pragma once
// The renderers' records of the lens flares they draw for lights. No renderer keeps any yet,
// so forgetting a light's flare has nothing to do.

#include <Engine/Base/Types.h>

class CLightSource;

ENGINE_API void DeleteLensFlare(CLightSource *pls);   // the light leaves both renderers' records
