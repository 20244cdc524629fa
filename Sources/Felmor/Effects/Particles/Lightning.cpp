// The lightning's bolt: a zigzag of lines from the lightning to its target, grown knee by knee,
// each strong branch forking a weaker one towards its next knee.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Math/Functions.h>

#include <cmath>

// Beyond this many knees a branch stops wherever it is: a bolt reaches its target in a dozen.
static const INDEX MAX_LIGHTNING_KNEES = 64;
// How fast the bolt grows from its source, in units a second.
static const FLOAT LIGHTNING_GROWTH = 2000000.0f;

void Particles_Lightning(FLOAT3D vSource, FLOAT3D vTarget, FLOAT tmStart)
{
  PrepareWholeTexture(_toLightning, PBT_ADDITIVE_ALPHA);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  RenderOneLightningBranch(vSource, vTarget, 0.0f, tmStart, tmNow, 1.0f, ParticleModulo(100.0f * tmStart, PARTICLE_TABLE_SIZE));
  Particle_Flush();
}

void RenderOneLightningBranch(FLOAT3D vSource, FLOAT3D vTarget, FLOAT fPath, FLOAT tmStart, FLOAT tmNow,
                              FLOAT fPower, INDEX iRandom)
{
  const FLOAT fLength = (vTarget - vSource).Length();
  // without a way to go every direction would be 0 / 0
  if (!(fLength > 0.0f)) {
    return;
  }
  const FLOAT fKneeLength = fLength / 10.0f;
  const FLOAT tmPassed = tmNow - tmStart;
  // whole for 0.2 s, gone at 0.4 s
  const FLOAT fFade = Clamp(1.0f - 5.0f * (tmPassed - 0.2f), 0.0f, 1.0f);
  const COLOR col = ParticleGrey(255, ParticleByte(255.0f * fPower * fFade));
  const FLOAT fWidth = 2.0f * fPower;
  INDEX ctBranches = 0;
  FLOAT3D vCurrent = vSource;
  for (INDEX iKnee = 1; iKnee <= MAX_LIGHTNING_KNEES; iKnee++) {
    const FLOAT fDistance = (vTarget - vCurrent).Length();
    const BOOL bLast = fDistance < fKneeLength;
    FLOAT3D vEnd = vTarget;
    if (!bLast) {
      const FLOAT3D vDir = (vTarget - vCurrent) / fDistance;
      const FLOAT3D vSide = (std::fabs(vDir(2)) <= 0.5f ? FLOAT3D(0.0f, 1.0f, 0.0f) : FLOAT3D(1.0f, 0.0f, 0.0f)) * vDir;
      const FLOAT3D vSecond = vDir * vSide;
      // the zigzag is widest at the source and straightens with each knee
      const FLOAT3D &vZig = ParticleStar(iRandom);
      vEnd = vCurrent + vDir * fKneeLength + vSide * (vZig(1) * 4.0f / iKnee * fKneeLength) +
             vSecond * (vZig(2) * 4.0f / iKnee * fKneeLength);
      iRandom = ParticleTableIndex(iRandom + 1);
      // the first three knees of a strong branch fork, later ones ever more rarely
      if (fPower > 0.25f && (FLOAT)((1 - ctBranches / 3) * iKnee) * ParticleStar(iRandom)(1) < 2.0f) {
        ctBranches++;
        const FLOAT3D vFork = (vEnd - vCurrent).SafeNormalize();
        RenderOneLightningBranch(vCurrent, vCurrent + vFork * fDistance, fPath, tmStart, tmNow, fPower / 3.0f, iRandom);
      }
    }
    Particle_RenderLine(vCurrent, vEnd, fWidth, col);
    fPath += (vEnd - vCurrent).Length();
    vCurrent = vEnd;
    if (bLast || fPath / LIGHTNING_GROWTH > tmPassed) {
      return;
    }
  }
}
