// Writes the seed corpus of EmitterFuzz: emitter chunks as the emitter writes them, empty and
// with particles, and a stream where no chunk follows.
//   EmitterSeeds <dir>

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"
#include "../../Engine/FuzzSeedSupport.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <cstdio>
#include <string>

static void SaveEmitter(const std::string &strDir, const char *strName, CEmiter &em)
{
  CTMemoryStream strm;
  em.Write_t(strm);
  SaveSeed(strDir, strName, strm);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: EmitterSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  fuzz::EnableStreamsInSandbox();
  CEmiter em;
  em.em_bInitialized = TRUE;
  em.em_iType = ET_FIREWORKS01;
  SaveEmitter(strDir, "Empty.emt", em);
  for (INDEX i = 0; i < 3; i++) {
    em.AddParticle(FLOAT3D(i, 2, 3), FLOAT3D(0, 32, 0), 10.0f * i, 90.0f, 1.0f + i, 4.0f, 2.5f, 0xFF8040FF);
  }
  SaveEmitter(strDir, "Sparks.emt", em);
  const std::string strOther = "ENT4 and what follows";
  SaveSeed(strDir, "NoChunk.emt", std::vector<UBYTE>(strOther.begin(), strOther.end()));
  return 0;
}
