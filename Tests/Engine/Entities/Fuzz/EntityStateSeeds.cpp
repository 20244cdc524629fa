// Writes the seed corpus of EntityStateFuzz: rational entity states and an empty terrain
// archive, stored by the engine's own writers.
//   EntityStateSeeds <dir>

#include "../../FuzzSeedSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: EntityStateSeeds <dir>\n");
    return 1;
  }
  CTStream::EnableStreamHandling();
  CWorld wo;
  const struct { const char *strName; FLOAT fTimer; INDEX ctStates; } aSeeds[] = {
    {"idle", -1.0f, 1}, {"timed", 2.5f, 3}, {"empty", -1.0f, 0},
  };
  for (const auto &s : aSeeds) {
    CRationalEntity en;
    en.en_pwoWorld = &wo;
    en.en_fHealth = 100.0f;
    for (INDEX i = 0; i < s.ctStates; i++) {
      en.en_stslStateStack.Push() = 0x012D0000 + i;
    }
    if (s.fTimer != -1.0f) {
      en.SetTimerAt(s.fTimer);
    }
    CTMemoryStream strm;
    en.Write_t(&strm);
    SaveSeed(argv[1], s.strName, strm);
  }
  CTerrainArchive ta;
  CTMemoryStream strm;
  ta.Write_t(&strm);
  SaveSeed(argv[1], "terrains", strm);
  return 0;
}
