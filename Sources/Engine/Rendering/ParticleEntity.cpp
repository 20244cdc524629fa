// What the world renderer tells the particle code before an entity draws its particles.

#include <Engine/Graphics/Particles.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Network/Network.h>
#include <Engine/Rendering/Renderer.h>

void Particle_PrepareEntity(FLOAT fMipFactor, BOOL bHasFog, BOOL bHasHaze, CEntity *penViewer)
{
  _Particle_fCurrentMip = fMipFactor;
  _Particle_bHasFog = bHasFog;
  _Particle_bHasHaze = bHasHaze;
  _Particle_penCurrentViewer = penViewer;
}

// Every queued model may emit particles, culled ones too: a particle cloud reaches beyond
// the box that culled its model.
void CRenderer::RenderParticles(BOOL bBackground)
{
  if (_bMultiPlayer) {
    gfx_bRenderParticles = 1;
  }
  if (re_bRenderingShadows || !gfx_bRenderParticles) {
    return;
  }
  Particle_PrepareSystem(re_pdpDrawPort, bBackground ? re_prBackgroundProjection : re_prProjection);
  for (INDEX iModel = 0; iModel < re_admDelayedModels.Count(); iModel++) {
    CDelayedModel &dm = re_admDelayedModels[iModel];
    CEntity &en = *dm.dm_penModel;
    if (re_bBackgroundEnabled) {
      if (((en.en_ulFlags & ENF_BACKGROUND) != 0) != (bBackground != FALSE)) {
        continue;
      }
    } else if (bBackground) {
      continue;
    }
    Particle_PrepareEntity(dm.dm_fMipFactor, dm.dm_ulFlags & DMF_FOG, dm.dm_ulFlags & DMF_HAZE, re_penViewer);
    en.RenderParticles();
    _Particle_penCurrentViewer = NULL;
  }
  Particle_EndSystem(FALSE);
}
