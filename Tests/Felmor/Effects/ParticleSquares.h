#pragma once
// The squares of a batch the particle recorder took, read back from its lines, for the drawers'
// tests that check where, how large and in what colour particles are drawn.

#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Global.h>

#include <cstdio>
#include <string>
#include <vector>

namespace felmortest {

struct ParticleSquare {
  FLOAT3D vPos;
  FLOAT fSize = 0.0f;
  FLOAT fAngle = 0.0f;
  COLOR col = 0;
};

// Every particle of the batch must be a square.
inline std::vector<ParticleSquare> Squares(const ParticleBatch &bat)
{
  std::vector<ParticleSquare> asq;
  for (const std::string &strLine : bat.astrParticles) {
    ParticleSquare sq;
    FLOAT fRatio;
    unsigned int uColor;
    if (sscanf(strLine.c_str(), "square (%f,%f,%f) %f %f 0x%X %f", &sq.vPos(1), &sq.vPos(2), &sq.vPos(3), &sq.fSize,
               &sq.fAngle, &uColor, &fRatio) != 7) {
      ADD_FAILURE() << "not a square: " << strLine;
      continue;
    }
    sq.col = uColor;
    asq.push_back(sq);
  }
  return asq;
}

}  // namespace felmortest
