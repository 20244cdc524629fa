// Short effects around a point: stone bursts of collapsing buildings and heavy blows, energy
// streaming into a point, a growing swirl, the summoner's star explosions, battery smoke, the
// larva's laser and the sniper bullet's residue.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>

#include <algorithm>

namespace {

// Where a stone of a burst is at age T, and how big it is.
struct Stone {
  FLOAT3D st_vPos;
  FLOAT st_fSize;
};

// Stones of a collapse or a blow, opaque for 7.5 s and gone by 10 s; r1, r2 and r3 are table
// entries of bases that the start time gives.
template<class Place>
void DrawStoneBurst(FLOAT tmStart, INDEX ct, Place place)
{
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOAT k1 = 33.0f * tmStart, k2 = 100.0f * tmStart, k3 = 10.0f * tmStart;
  const INDEX iFirstCell = ParticleModulo(100.0f * tmStart, 8);
  const UBYTE ubAlpha = T < 7.5f ? 255 : (UBYTE)(Clamp((10.0f - T) * 0.4f, 0.0f, 1.0f) * 255.0f);
  Particle_PrepareTexture(&_toStonesSprayTexture, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < ct; i++) {
    const FLOAT3D &r1 = afStarsPositions[ParticleModulo((DOUBLE)k1 + i, PARTICLE_TABLE_SIZE)];
    const FLOAT3D &r2 = afStarsPositions[ParticleModulo((DOUBLE)k2 + i, PARTICLE_TABLE_SIZE)];
    const FLOAT3D &r3 = afStarsPositions[ParticleModulo((DOUBLE)k3 + i, PARTICLE_TABLE_SIZE)];
    Particle_SetTexturePart(256, 256, (i + iFirstCell) % 8, 0);
    const COLOR col = HSVToColor(ParticleByte(8.0f * r3(1) + 16.0f), ParticleByte(64.0f * (r3(2) + 0.5f) + 96.0f),
                                 ParticleByte(64.0f * r3(3) + 128.0f));
    const Stone st = place(r1, r2, T);
    Particle_RenderSquare(st.st_vPos, st.st_fSize, 200.0f * T, col | ubAlpha);
  }
  Particle_Flush();
}

}  // namespace

// A column up to 116 m high bursting outward at 50 m/s and falling.
void Particles_DestroyingObelisk(CEntity *pen, FLOAT tmStart)
{
  const FLOAT3D vBase = pen->GetPlacement().pl_vPosition;
  DrawStoneBurst(tmStart, 128, [&](const FLOAT3D &r1, const FLOAT3D &r2, FLOAT T) {
    const FLOAT3D vRise(0.0f, 0.25f * 50.0f * T - 20.0f * T * T + (r2(2) + 0.5f) * 116.0f, 0.0f);
    return Stone{vBase + r1 * (50.0f * T) + vRise, (r2(3) + 1.0f) * 1.5f};
  });
}

// A wall of the pylon's own axes thrown along the damage's direction.
void Particles_DestroyingPylon(CEntity *pen, FLOAT3D vDirection, FLOAT tmStart)
{
  const FLOAT3D vBase = pen->GetPlacement().pl_vPosition;
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  DrawStoneBurst(tmStart, 128, [&](const FLOAT3D &r1, const FLOAT3D &r2, FLOAT T) {
    const FLOAT3D vPos = vBase + m * ((r1 + vDirection) * (50.0f * T)) +
                         m * FLOAT3D(32.0f * r2(2), 56.0f * (r2(3) + 0.5f), 0.0f) + FLOAT3D(0.0f, -20.0f * T * T, 0.0f);
    return Stone{vPos, (r2(3) + 1.0f) * 1.5f};
  });
}

// Stones thrown up from the ground, faster and bigger with the blow's size.
void Particles_HitGround(CEntity *pen, FLOAT tmStart, FLOAT fSize)
{
  const FLOAT3D vBase = pen->GetPlacement().pl_vPosition;
  const FLOAT fSpeed = ((fSize - 1.0f) * 0.5f / 0.975f + 1.0f) * 50.0f;
  DrawStoneBurst(tmStart, 64, [&](const FLOAT3D &r1, const FLOAT3D &r2, FLOAT T) {
    const FLOAT3D vPos = vBase + FLOAT3D(1.5f * r1(1) * fSpeed * T, 3.0f * (r1(2) + 0.5f) * fSpeed * T - 30.0f * T * T,
                                         1.5f * r1(3) * fSpeed * T);
    return Stone{vPos, (r2(3) + 1.0f) * 4.0f * fSize};
  });
}

namespace {

// Sparks streaming into Q from 40 m every half second, and stars circling it every 0.3 s.
void DrawEnergy(CEntity *pen, const FLOAT3D &vCenter, FLOAT tmZero)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  Particle_PrepareTexture(&_toElectricitySparks, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 1024, 0, 0);
  for (INDEX i = 0; i < 128; i++) {
    const FLOAT3D &r = afStarsPositions[i];
    const FLOAT3D vFar = vCenter + r * 40.0f, vNear = vCenter + r * 2.0f;
    const FLOAT h = ParticleFrac(2.0f * (tmNow - tmZero - i / 256.0f));
    const FLOAT3D vHead = vFar + (vNear - vFar) * Clamp(h, 0.0f, 1.0f);
    const FLOAT3D vTail = vFar + (vNear - vFar) * Clamp(h - 0.125f - 0.125f * h * h, 0.0f, 1.0f);
    const COLOR col = ParticleRGBA(255, ParticleByte((1.0f - h) * 128.0f + 128.0f),
                                   ParticleByte((1.0f - h) * 64.0f + 32.0f * r(3) + 16.0f),
                                   ParticleByte(255.0f * ParticleFade(h, 0.4f, 0.99f, 0.01f)));
    Particle_RenderLine(vTail, vHead, 0.125f, col);
  }
  Particle_Flush();

  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vX = m.GetColumn(1), vY = m.GetColumn(2), vZ = m.GetColumn(3);
  PrepareWholeTexture(_toStar03, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < 32; i++) {
    const FLOAT b = ParticleFrac((tmNow - tmZero - 0.025f * i) / 0.3f);
    const FLOAT fAngle = 360.0f * b;
    const FLOAT3D vPos = vCenter + vX * (2.0f * Sin(fAngle)) + vY * (2.0f * b) + vZ * (2.0f * Cos(fAngle));
    const FLOAT fAlpha = (std::sin(0.25f * b * b) + 1.0f) * 0.5f * ParticleFade(b, 0.4f, 0.99f, 0.01f) * 255.0f;
    Particle_RenderSquare(vPos, 2.0f, 0.0f, 0xFF7F3F00 | ParticleByte(fAlpha));
  }
  Particle_Flush();
}

}  // namespace

void Particles_CollectEnergy(CEntity *pen, FLOAT tmStart, FLOAT)
{
  DrawEnergy(pen, pen->GetLerpedPlacement().pl_vPosition, tmStart);
}

void Particles_LarvaEnergy(CEntity *pen, FLOAT3D vOffset)
{
  DrawEnergy(pen, pen->GetLerpedPlacement().pl_vPosition + vOffset, 0.0f);
}

// 80 particles spiralling out, each living 1 s, 0.05 s apart from 2 s before the start; the
// whole fades in and out over the 4 s from the start.
void Particles_GrowingSwirl(CEntity *pen, FLOAT fStretch, FLOAT tmStart)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT x = (tmNow - tmStart) / 4.0f;
  const FLOAT fEnvelope = x >= 0.0f && x < 1.0f ? (x < 0.1f ? x / 0.1f : (x > 0.8f ? (1.0f - x) / 0.2f : 1.0f)) : 0.0f;
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vX = m.GetColumn(1), vZ = m.GetColumn(3);
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition + m.GetColumn(2) * (4.0f * fStretch);
  PrepareWholeTexture(_toGrowingTwirl, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < 80; i++) {
    const FLOAT h = tmNow - tmStart + 2.0f - 0.05f * i;
    if (!(h > 0.0f && h < 1.0f)) {
      continue;
    }
    const FLOAT fRadius = 64.0f * h, fAngle = 600.0f * h;
    const FLOAT3D vPos = vCenter + vX * (fStretch * fRadius * Sin(fAngle)) + vZ * (fStretch * fRadius * Cos(fAngle));
    const UBYTE ubAlpha = ParticleByte(255.0f * ParticleFade(h, 0.1f, 0.8f, 0.2f) * fEnvelope);
    Particle_RenderSquare(vPos, (h + 1.0f) * 4.0f, 360.0f * (afTimeOffsets[i] + h), 0x1770AE00 | ubAlpha);
  }
  Particle_Flush();
}

void Particles_DisappearDust(CEntity *, FLOAT, FLOAT)
{
}

// Every table entry a star, thrown into the upper half around the centre, slowing and sinking,
// each fading out between its own two times. It draws at any time but one second before the
// start, where the radius has no value.
void Particles_SummonerExplode(CEntity *pen, FLOAT3D vCenter, FLOAT fRadiusScale, FLOAT fParticleSize, FLOAT tmStart,
                               FLOAT fLife)
{
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  if (T == -1.0f) {
    return;
  }
  const FLOAT fRadius = (10.0f - 10.0f / (1.0f + T)) * fRadiusScale;
  const FLOAT fDrop = fRadiusScale / 30.0f * T * T;
  PrepareWholeTexture(_toStar07, PBT_ADDITIVE_ALPHA);
  for (INDEX k = 0; k < PARTICLE_TABLE_SIZE; k++) {
    const FLOAT3D &r = afStarsPositions[k];
    const FLOAT3D v = r(2) < 0.0f ? -r : r;
    const FLOAT3D vPos = vCenter + v * ((r(3) + 1.0f) * fRadius) - FLOAT3D(0.0f, fDrop, 0.0f);
    const FLOAT tmFadeStart = (0.1f * r(3) + 0.7f) * fLife, tmFadeEnd = (0.2f * r(2) + 0.9f) * fLife;
    UBYTE ubAlpha = 0;
    if (T < tmFadeStart) {
      ubAlpha = 255;
    } else if (T < tmFadeEnd) {
      ubAlpha = ParticleByte((tmFadeEnd - T) / (tmFadeEnd - tmFadeStart) * 255.0f);
    }
    const UBYTE *pubColour = auStarsColors[k];
    Particle_RenderSquare(vPos, fParticleSize, pubColour[0], ParticleRGBA(pubColour[0], pubColour[1], pubColour[2], ubAlpha));
  }
  Particle_Flush();
}

// 25 puffs blown out of the projectile, opaque for 70% of the life, gone after it. Before the
// start the puffs' rise has no value.
void Particles_SummonerProjectileExplode(CEntity *pen, FLOAT fSize, FLOAT tmStart, FLOAT fLife, FLOAT fSeed)
{
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStart;
  if (!(T >= 0.0f)) {
    return;
  }
  const INDEX k = ParticleModulo(10.0f * fSeed, 999);
  UBYTE ubAlpha = 0;
  if (T < 0.7f * fLife) {
    ubAlpha = 255;
  } else if (T < fLife) {
    ubAlpha = ParticleByte(255.0f - (T - 0.7f * fLife) / (0.3f * fLife) * 255.0f);
  }
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  const COLOR col = ParticleGradient(_toLavaBombTrailGradient, (INDEX)(1024.0f * T)) | ubAlpha;
  PrepareWholeTexture(_toRocketTrail, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < 25; i++) {
    const FLOAT3D &r = afStarsPositions[k + i];
    const FLOAT3D vPos = vCenter + FLOAT3D(2.0f * fSize * r(1) + (r(1) * T) * (r(1) * T),
                                           2.0f * fSize * r(2) + std::sqrt(4.0f * T * (r(2) + 0.5f)),
                                           2.0f * fSize * r(3) + (r(3) * T) * (r(3) * T));
    const FLOAT fTurn = std::fmod((afTimeOffsets[k + i] + T) * 5.0f + 180.0f, 360.0f);
    Particle_RenderSquare(vPos, 2.0f * fSize * T, (fTurn < 0.0f ? fTurn + 360.0f : fTurn) - 180.0f, col);
  }
  Particle_Flush();
}

// Smoke of a damaged battery: 22 to 29 puffs, fixed by the emitter's place, rising and
// spreading over their life.
void Particles_Smoke(CEntity *pen, FLOAT3D vOffset, INDEX, FLOAT fLife, FLOAT fSpread, FLOAT fSize, FLOAT fRise)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vTurned = m * vOffset;
  const FLOAT3D vSource = pen->GetLerpedPlacement().pl_vPosition + vTurned;
  const ULONG ulID = pen->en_ulID;
  const DOUBLE dPlace = std::trunc(2343.1123 * vSource(1) + 3251.16732 * vSource(2) + 2761.6323 * vSource(3)) + ulID;
  const INDEX ctPuffs = 22 + (INDEX)((afStarsPositions[ParticleModulo(dPlace, PARTICLE_TABLE_SIZE)](1) + 0.5f) * 8.0f);
  Particle_PrepareTexture(&_toChimneySmoke, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(1024, 1024, 0, 0);
  for (INDEX j = 0; j < ctPuffs; j++) {
    const FLOAT3D &r = afStarsPositions[ParticleTableIndex((INDEX)(ulID & (PARTICLE_TABLE_SIZE - 1)) + j)];
    const FLOAT e = ParticleFrac((afTimeOffsets[j] + tmNow) / fLife);
    const FLOAT fSpeed = (r(1) + 0.5f) * fRise + 25.0f;
    // the turned offset is added a second time, as the emitter has always drawn it
    const FLOAT3D vPos = vSource + vTurned + FLOAT3D(r(1) * fSpread * fSpeed * e,
                                                     (0.1f * r(2) + 0.8f) * (1.0f - 0.25f * e) * fSpeed * e,
                                                     r(3) * fSpread * fSpeed * e);
    Particle_RenderSquare(vPos, (r(2) + 0.5f) * fSize * e + 0.25f * fSize, 360.0f * (r(2) * e + r(1)),
                          ParticleSmokeColor(_toChimneySmokeGradient, r(3), e, 1.0f));
  }
  Particle_Flush();
}

// A red beam with a kink 2.5 m before the target, and glows at both ends.
void Particles_ExotechLarvaLaser(CEntity *, FLOAT3D vSource, FLOAT3D vTarget)
{
  const COLOR col = 0xFF0000FF;
  FLOAT3D vBack = vSource - vTarget;
  vBack.Normalize();
  const FLOAT3D vKnee = vTarget + vBack * 2.5f;
  PrepareWholeTexture(_toLarvaLaser, PBT_ADDITIVE);
  Particle_RenderLine(vSource, vKnee, 0.5f, col);
  Particle_RenderLine(vKnee, vTarget, 0.5f, col);
  Particle_Flush();
  PrepareWholeTexture(_toWater, PBT_ADDITIVE_ALPHA);
  Particle_RenderSquare(vSource, 0.5f, 0.0f, col);
  Particle_RenderSquare(vTarget, 0.5f, 0.0f, col);
  Particle_Flush();
}

// Yellow lines along the shot, each drawn twice: source to target, then back through points
// at whole 255ths of the way.
void Particles_SniperResidue(CEntity *, FLOAT3D vSource, FLOAT3D vTarget)
{
  const COLOR col = 0xFFFF00FF;
  const auto point = [&](INDEX k) { return vSource + (vTarget - vSource) * ((FLOAT)(255 * k / 24) / 255.0f); };
  const auto pair = [&](const FLOAT3D &vFrom, const FLOAT3D &vTo) {
    Particle_RenderLine(vFrom, vTo, 0.05f, col);
    Particle_RenderLine(vFrom, vTo, 0.05f, col);
  };
  PrepareWholeTexture(_toLightning, PBT_ADDITIVE_ALPHA);
  pair(vSource, vTarget);
  pair(vTarget, point(1));
  for (INDEX k = 1; k <= 21; k++) {
    pair(point(k), point(k + 1));
  }
  Particle_Flush();
}
