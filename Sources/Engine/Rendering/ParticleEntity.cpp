// What the world renderer tells the particle code before an entity draws its particles.

#include <Engine/Graphics/Particles.h>

void Particle_PrepareEntity(FLOAT fMipFactor, BOOL bHasFog, BOOL bHasHaze, CEntity *penViewer)
{
  _Particle_fCurrentMip = fMipFactor;
  _Particle_bHasFog = bHasFog;
  _Particle_bHasHaze = bHasHaze;
  _Particle_penCurrentViewer = penViewer;
}
