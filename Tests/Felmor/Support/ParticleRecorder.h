#pragma once
// R3, the particle recorder: a test program built with it draws no particles; every call the
// game makes of the engine's particle drawing interface (Particle_PrepareTexture ... Particle_Flush)
// is recorded instead, batch by batch, with the texture, the blending and each particle's exact
// arguments. The program's own definitions of those functions take the place of the engine's for
// every library in it (the program exports them). What the renderer would set before an entity
// draws, the test sets: the mip factor, the viewer, the draw port, the current tick and the lerp
// factor.
//
//   felmortest::ParticleRecorder rec;               // records from here on, until it ends
//   rec.SetView(0.5f, penViewer, 7, 10.0f, 0.25f);
//   pen->RenderParticles();
//   ASSERT_EQ(rec.Batches().size(), 1u);
//   EXPECT_EQ(rec.Batches()[0].astrParticles[0], "square (1,2,3) 0.25 0 0xFF0000FF 1");

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Particles.h>

#include <string>
#include <vector>

class CEntity;
class CTextureObject;

namespace felmortest {

struct ParticleBatch {
  CTextureObject *pto = nullptr;              // the texture of Particle_PrepareTexture
  ParticleBlendType pbt = PBT_BLEND;
  std::string strTexturePart;                 // "w h col row" of the last Particle_SetTexturePart, "" for none
  std::vector<std::string> astrParticles;     // one line each: "square ...", "line ...", "quad ..."
  bool bSorted = false;                       // Particle_Sort was called
  bool bFlushed = false;                      // Particle_Flush ended it
};

class ParticleRecorder {
public:
  ParticleRecorder(void);                     // the current recorder
  ~ParticleRecorder(void);
  // what the renderer would have set: the entity's mip factor, the viewer, the port's id, and the
  // timer's current tick and lerp factor
  void SetView(FLOAT fMipFactor, CEntity *penViewer, ULONG ulDrawPortID, FLOAT tmCurrentTick, FLOAT fLerp);
  const std::vector<ParticleBatch> &Batches(void) const { return pr_abatBatches; }
  std::vector<std::string> Calls(void) const { return pr_astrCalls; }  // every call's name, in order
  // "w h col row" of the last Particle_SetTexturePart, in a batch or not (a part may be selected
  // outside a batch); "" for none
  const std::string &TexturePart(void) const { return pr_strTexturePart; }

  // for the recording functions
  static ParticleRecorder *Current(void);
  std::vector<ParticleBatch> pr_abatBatches;
  std::vector<std::string> pr_astrCalls;
  std::string pr_strTexturePart;
  FLOAT pr_fMipFactor = 0.0f;
  CEntity *pr_penViewer = nullptr;
  ULONG pr_ulDrawPortID = 0;
};

}  // namespace felmortest
