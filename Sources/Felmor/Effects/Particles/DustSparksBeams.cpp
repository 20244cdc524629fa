// Damage and impact effects that are not explosions: smoke, metal parts and electric sparks
// from a hit entity, the dust of a running creature and of a fall, a lump of erupting lava, and
// the jagged energy beam.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Physics/Movable.h>

namespace {

const INDEX RUNNING_DUST_SLOTS = 60;
const INDEX MAX_GHOSTBUSTER_KNEES = 256;

// The height and the diagonal of a hit entity's box.
FLOAT BoxHeight(const FLOATaabbox3D &box) { return box.Max()(2) - box.Min()(2); }
FLOAT BoxDiagonal(const FLOATaabbox3D &box) { return box.Size().Length(); }

// Puffs or parts while o < fLimit, a damage's count limited to the tables.
INDEX DamageCount(FLOAT fLimit)
{
  return fLimit > 0.0f ? (INDEX)std::ceil(std::min(fLimit, (FLOAT)PARTICLE_TABLE_SIZE)) : 0;
}

FLOAT GravityAcceleration(CEntity *pen)
{
  const CMovableEntity *pmen = ParticleMovable(pen);
  return pmen != NULL ? pmen->en_fGravityAcceleration : 0.0f;
}

}  // namespace

// Dark smoke rising from the hit entity, more of it with more damage, each puff living 2 to 4 s.
void Particles_DamageSmoke(CEntity *pen, FLOAT tmStart, FLOATaabbox3D boxOwner, FLOAT fDamage)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOAT3D vOrigin = pen->GetLerpedPlacement().pl_vPosition;
  const FLOAT fHeight = BoxHeight(boxOwner), fDiagonal = BoxDiagonal(boxOwner);
  Particle_PrepareTexture(&_toBulletSmoke, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 512, ParticleModulo((FLOAT)pen->en_ulID + 1000.0f * tmStart, PARTICLE_TABLE_SIZE) % 3, 0);
  const INDEX ctPuffs = DamageCount(2.0f * fDamage + 2.0f);
  for (INDEX o = 0; o < ctPuffs; o++) {
    const INDEX k = ParticleModulo(o + tmStart * 12345.0f + 10.0f * fDamage, 512);
    const FLOAT3D &s = afStarsPositions[k];
    const FLOAT fLife = (s(1) + 0.5f) * 2.0f + 2.0f;
    const UBYTE ubAlpha = (UBYTE)(ParticleFade(t / fLife, 0.4f, 0.4f, 0.6f) * 64.0f);
    const FLOAT3D vPos = vOrigin + FLOAT3D(s(1) * fDiagonal * 0.125f,
                                           ((afStarsPositions[k + 4](2) + 0.5f) * 2.0f + 1.5f) * t + fHeight * 0.0025f,
                                           s(3) * fDiagonal * 0.125f);
    const FLOAT fSize = ((afStarsPositions[k + 2](2) + 0.5f) * 0.075f * fDiagonal + 0.15f) * t +
                        (afStarsPositions[k + 6](3) + 0.5f) * 0.075f + fDamage * 0.025f;
    const FLOAT fRotation = afStarsPositions[k + 3](1) * 200.0f * t + afStarsPositions[k + 5](1) * 360.0f;
    Particle_RenderSquare(vPos, fSize, fRotation, 0x3F3F3F00 | ubAlpha);
  }
  Particle_Flush();
}

// Pale metal pieces thrown out of the hit entity and pulled down.
void Particles_MetalParts(CEntity *pen, FLOAT tmStart, FLOATaabbox3D boxOwner, FLOAT fDamage)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOAT3D vOrigin = pen->GetLerpedPlacement().pl_vPosition;
  const FLOAT fHeight = BoxHeight(boxOwner), fDiagonal = BoxDiagonal(boxOwner);
  const INDEX iFirstCell = ParticleModulo(tmStart * 100.0f, 8), iColourBase = ParticleModulo(tmStart * 10.0f, 1024);
  Particle_PrepareTexture(&_toMetalSprayTexture, PBT_ALPHA_BLEND);
  const INDEX ctParts = DamageCount(3.0f * fDamage + 6.0f);
  for (INDEX o = 0; o < ctParts; o++) {
    const FLOAT3D &s = afStarsPositions[ParticleModulo(tmStart * 12345.0f + o, PARTICLE_TABLE_SIZE)];
    const FLOAT3D &s2 = ParticleStar(o + iColourBase);
    Particle_SetTexturePart(256, 256, (iFirstCell + o) % 8, 0);
    const FLOAT fLife = (s(1) + 0.5f) * 2.0f + 2.0f;
    const UBYTE ubAlpha = (UBYTE)(ParticleFade(t / fLife, 0.1f, 0.9f, 0.1f) * 255.0f);
    const FLOAT3D vPos = vOrigin + FLOAT3D(s(1) * t * 15.0f, s(2) * t * 15.0f - 15.0f * t * t + fHeight * 0.25f, s(3) * t * 15.0f);
    const COLOR col = HSVToColor((UBYTE)(s2(1) * 16.0f + 180.0f), (UBYTE)(s2(2) * 8.0f + 12.0f), 255) | ubAlpha;
    Particle_RenderSquare(vPos, s(2) * 0.025f + fDiagonal * 0.005f + 0.125f, s(1) * 400.0f * t, col);
  }
  Particle_Flush();
}

// Yellow sparks flying out of the hit entity and falling, gone 1 s after the start.
void Particles_ElectricitySparks(CEntity *pen, FLOAT tmStart, FLOAT fSpread, FLOAT fHeight, INDEX ct)
{
  ct = ParticleCount(ct);
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vRight = m.GetColumn(1), vUp = m.GetColumn(2), vBack = m.GetColumn(3);
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition + vUp * fHeight;
  const FLOAT fFade = t <= 0.4f ? 1.0f : (t <= 1.0f ? (1.0f - t) * 1.6666666f : 0.0f);
  const UBYTE ubAlpha = (UBYTE)std::lround(Clamp(fFade, 0.0f, 1.0f) * 255.0f);
  Particle_PrepareTexture(&_toElectricitySparks, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 1024, 0, 0);
  for (INDEX i = 0; i < ct; i++) {
    const FLOAT3D &s = afStarsPositions[i];
    const FLOAT fFall = ParticleStar(2 * i)(2) * 15.0f + 15.0f;
    const auto offset = [&](FLOAT a) {
      return vRight * (s(1) * a * fSpread * 3.0f) + vUp * (s(2) * 10.0f * a - fFall * a * a) + vBack * (s(3) * a * fSpread * 3.0f);
    };
    const UBYTE ubYellow = (UBYTE)((s(3) + 0.5f) * 32.0f + 224.0f);
    Particle_RenderLine(vCenter + offset(t - 0.05f), vCenter + offset(t), 0.075f,
                        ParticleRGBA(ubYellow, ubYellow, 0xA0, ubAlpha));
  }
  Particle_Flush();
}

CLastPositions *Particles_RunningDust_Prepare(CEntity *pen)
{
  return pen->GetLastPositions(RUNNING_DUST_SLOTS);
}

// Dust clouds laid along the way a creature ran, one place in four, each at least 1 m from the
// last one laid.
void Particles_RunningDust(CEntity *pen)
{
  const CLastPositions &lp = *pen->GetLastPositions(RUNNING_DUST_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick(), tmTick = _pTimer->CurrentTick();
  const ULONG ulID = pen->en_ulID;
  Particle_PrepareTexture(&_toBulletSmoke, PBT_ALPHA_BLEND);
  FLOAT3D vLast = lp.GetPosition(1);
  for (INDEX i = 2; i < lp.lp_ctUsed; i++) {
    const FLOAT3D &vPlace = lp.GetPosition(i);
    if ((vPlace - vLast).Length() < 1.0f) {
      continue;
    }
    const FLOAT fHash = std::fabs((FLOAT)ulID + vPlace(3) * 543.532f + vPlace(1) * 1234.234f + vPlace(2) * 9834.123f);
    const INDEX k = ParticleModulo(fHash, 512);
    if (k % 4 != 0) {
      continue;
    }
    const FLOAT3D &s = afStarsPositions[k];
    const FLOAT a = tmNow - (tmTick - i * CTimer::TickQuantum);
    const FLOAT fLife = 2.8f - (s(2) + 0.5f);
    const FLOAT fFade = ParticleFade(a / fLife, 0.1f, 0.75f, 0.25f);
    Particle_SetTexturePart(512, 512, ParticleModulo((DOUBLE)k * 324561 + ulID, 3), 0);
    const FLOAT3D vPos = vPlace + FLOAT3D(s(1), ((s(2) + 0.5f) * 0.5f + 0.5f) * a, s(3));
    const FLOAT fSize = ((afStarsPositions[k + 2](2) + 0.5f) * 0.4f + 0.4f) * a + (afStarsPositions[k + 6](3) + 0.5f) * 0.25f + 0.75f;
    const FLOAT fRotation = a * 50.0f * afStarsPositions[k + 3](1) + afStarsPositions[k + 5](1) * 360.0f;
    const COLOR col = HSVToColor((UBYTE)((s(1) + 0.5f) * 64.0f), (UBYTE)((s(2) + 0.5f) * 32.0f), (UBYTE)(s(1) * 64.0f + 128.0f));
    const UBYTE ubAlpha = (UBYTE)(((afStarsPositions[2 * k](2) + 0.5f) * 64.0f + 8.0f) * fFade);
    Particle_RenderSquare(vPos, fSize, fRotation, col | ubAlpha);
    vLast = vPos;
  }
  Particle_Flush();
}

// A cloud of dust spreading from a fall for 1.5 s, smaller close by.
void Particles_DustFall(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOAT r = t / 1.5f;
  Particle_PrepareTexture(&_toBulletSmoke, PBT_ALPHA_BLEND);
  // before the start the puffs have no fade (the interface drops them, alpha 0) and the cloud's
  // growth no logarithm; after the end there are none
  if (!(t > 0.0f) || r > 1.0f) {
    Particle_Flush();
    return;
  }
  const FLOAT fMip = Clamp(Particle_GetMipFactor(), 2.0f, 6.0f);
  const FLOAT fNear = (fMip > 2.0f && fMip < 6.0f) ? 1.0f - (fMip - 2.0f) / 4.0f : 0.0f;
  const FLOAT fSizeFactor = (1.0f - fNear) * 0.875f + 0.125f;
  const FLOAT fGrowth = std::log(r + 0.001f) * 0.0506f + 0.351f;
  const FLOAT3D vRise = pen->GetRotationMatrix().GetColumn(2) * (std::max(0.0f, r - 0.5f) * 0.25f);
  const FLOAT fFade = ParticleFade(r, 0.1f, 0.6f, 0.4f);
  const FLOAT fStretch = vStretch.Length();
  const FLOAT3D vOrigin = pen->GetLerpedPlacement().pl_vPosition;
  for (INDEX i = 0; i < 32; i++) {
    const INDEX k = ParticleTableIndex((INDEX)((pen->en_ulID * 12345u) & (PARTICLE_TABLE_SIZE - 1)) + i);
    const FLOAT3D &s = afStarsPositions[k];
    Particle_SetTexturePart(512, 512, k % 3, 0);
    FLOAT3D vDirection(s(1), 0.0f, s(3));
    vDirection.SafeNormalize();
    const FLOAT3D vPos = vOrigin + vRise + vDirection * (fGrowth * 3.0f * fStretch);
    const COLOR col = HSVToColor((UBYTE)((s(1) + 0.5f) * 64.0f), (UBYTE)((s(2) + 0.5f) * 32.0f), (UBYTE)(s(3) * 64.0f + 128.0f));
    const UBYTE ubAlpha = (UBYTE)(((s(3) + 0.5f) * 64.0f + 8.0f) * fFade);
    const FLOAT fSize = ((s(3) + 0.5f) * 0.25f + 0.75f + t * ((s(2) + 0.5f) * 0.4f + 0.4f)) * fSizeFactor * fStretch * 0.2f;
    Particle_RenderSquare(vPos, fSize, 360.0f * t * s(1) * fGrowth + s(1) * 360.0f, col | ubAlpha);
  }
  Particle_Flush();
}

// One lump thrown up from the activation time and falling with the entity's gravity; gone
// after 10 s.
void Particles_LavaErupting(CEntity *pen, FLOAT fStretchAll, FLOAT fSize, FLOAT fStretchX, FLOAT fStretchY,
                            FLOAT fStretchZ, FLOAT tmActivated)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - tmActivated;
  if (t > 10.0f) {
    return;
  }
  const INDEX j = ParticleModulo(tmActivated, PARTICLE_TABLE_SIZE);
  const FLOAT3D &q = afStarsPositions[j], &p = afStarsPositions[PARTICLE_TABLE_SIZE - 1 - j];
  const FLOAT fHalfGravity = GravityAcceleration(pen) * 0.5f;
  Particle_PrepareTexture(&_toLavaEruptingTexture, PBT_ADDITIVE);
  Particle_SetTexturePart(512, 512, ParticleModulo(tmActivated, 3), 0);
  const FLOAT3D vPos = pen->GetLerpedPlacement().pl_vPosition +
                       FLOAT3D(q(1) * t * fStretchX * 10.0f + p(1) * fStretchAll,
                               (0.25f * fStretchY * q(2) + fStretchY) * t - fHalfGravity * t * t,
                               q(3) * t * fStretchZ * 10.0f + p(2) * fStretchAll);
  Particle_RenderSquare(vPos, p(3) * fSize * 0.5f + fSize, p(3) * 300.0f * t, 0xFFFFFFFF);
  Particle_Flush();
}

// Rays flashing in turn, each for the first quarter of its 1.5 s cycle, jagged at knees a
// length / divider apart up to the target. A beam of no length has no direction to draw along;
// a divider below a half has no knees.
void Particles_Ghostbuster(const FLOAT3D &vSource, const FLOAT3D &vTarget, INDEX ctRays, FLOAT fSize, FLOAT fPower,
                           FLOAT fKneeDivider)
{
  FLOAT3D vDirection = vTarget - vSource;
  const FLOAT fLength = vDirection.Length();
  if (!(fLength > 0.0f)) {
    return;
  }
  ctRays = ParticleCount(ctRays);
  vDirection /= fLength;
  const FLOAT3D vSide = (std::fabs(vDirection(2)) <= 0.5f ? FLOAT3D(0, 1, 0) : FLOAT3D(1, 0, 0)) * vDirection;
  const FLOAT3D vSecond = vDirection * vSide;
  const FLOAT fSpacing = fLength / fKneeDivider;
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toGhostbusterBeam, PBT_ADDITIVE);
  for (INDEX j = 0; j < ctRays; j++) {
    const FLOAT fBrightness = 1.0f - 4.0f * ParticleFrac((FLOAT)j / ctRays + tmNow / 1.5f);
    if (!(fBrightness > 0.0f && fBrightness <= 1.0f)) {
      continue;
    }
    const COLOR col = ParticleGrey(ParticleByte(fBrightness * fPower * 255.0f), 255);
    FLOAT3D vLast = vSource;
    for (INDEX iKnee = 1; iKnee < fKneeDivider + 0.5f && iKnee <= MAX_GHOSTBUSTER_KNEES; iKnee++) {
      const FLOAT x = iKnee * fSpacing;
      const FLOAT3D &s = afStarsPositions[ParticleModulo(x * 1234.5677f + 103 * j, 32)];
      const FLOAT3D vKnee = vSource + vDirection * x + vSide * (s(1) * 0.5f * fSize) + vSecond * (s(2) * 0.5f * fSize);
      Particle_RenderLine(vLast, vKnee, fSize * 0.125f, col);
      vLast = vKnee;
    }
  }
  Particle_Flush();
}
