#pragma once
// What the particle batches keep beside the device's common arrays.

#include <Engine/Graphics/DrawingState.h>
#include <Engine/Templates/StaticStackArray.h>

// Fog or haze texture coordinates, one per vertex of the batch when opaque particles get a
// fog or haze pass, always followed by four scratch entries that the particle being added
// writes; the scratch exists only between Particle_PrepareTexture and Particle_Flush.
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexFogHaze;
