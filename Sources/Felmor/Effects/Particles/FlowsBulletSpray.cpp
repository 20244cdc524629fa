// Streams of sand, water and lava that leave an entity along its X axis and fall in a parabola,
// and what flies off a surface where a bullet hits it: chips, sparks and a puff of smoke.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>

#include <algorithm>

namespace {

// What sets the three flows apart.
struct Flow {
  CTextureObject *fl_pto;
  CTextureObject *fl_ptoGradient;
  INDEX fl_ctMembers;       // particles along each stream, J
  FLOAT fl_fSpacing;        // between members, in ages
  FLOAT fl_fGravity;
  BOOL fl_bLava;            // ages run at 0.8, the gradient is not wrapped
};

const Flow _flSand = {&_toSand, &_toSandFlowGradient, 3, 0.075f, -5.0f, FALSE};
const Flow _flWater = {&_toWater, &_toWaterFlowGradient, 10, 0.025f, -5.0f, FALSE};
const Flow _flLava = {&_toLava, &_toLavaFlowGradient, 8, 0.035f, -4.0f, TRUE};

// ct streams of J members each, the later members fainter; the power grows over 2 s from the
// start and falls over 2 s from the stop, and particles emitted up to 2 s after the stop run on.
void DrawFlow(const Flow &fl, CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop,
              INDEX ct)
{
  PrepareWholeTexture(*fl.fl_pto, PBT_ALPHA_BLEND);
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vOrigin = pen->GetLerpedPlacement().pl_vPosition;
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT fPower = Clamp((tmStop - tmNow) / 2.0f + 1.0f, 0.0f, 1.0f) * Clamp((tmNow - tmStart) / 2.0f, 0.0f, 1.0f);
  const INDEX ctStreams = (INDEX)(ParticleCount(ct) * fPower);
  const INDEX J = fl.fl_ctMembers;
  for (INDEX i = 0; i < ctStreams; i++) {
    const FLOAT3D &r = afStarsPositions[i];
    for (INDEX j = 0; j < J; j++) {
      const FLOAT tmPhase = tmNow + afTimeOffsets[i] / 10.0f - j * fl.fl_fSpacing;
      const FLOAT t = fl.fl_bLava ? ParticleFrac(tmPhase * 0.8f) : ParticleFrac(tmPhase);
      const FLOAT tmEmitted = tmNow - (fl.fl_bLava ? 1.25f * t : t);
      if (tmEmitted < tmStart || tmEmitted > tmStop + 2.0f) {
        continue;
      }
      const FLOAT fFade = t > 0.75f ? (1.0f - t) * 4.0f : 1.0f;
      const FLOAT fAlpha = fFade * (J - j) / J;
      const FLOAT3D vLocal(fLength * fPower * t + r(1) * fStretch * fPower, r(2) * fPower * 0.1f + fl.fl_fGravity * t * t,
                           r(3) * fPower * t * fStretch);
      INDEX u = (INDEX)std::lround(t * 2048.0f);
      if (fl.fl_bLava) {
        u = std::min(u, (INDEX)2047);
      }
      const COLOR colTexel = ParticleGradient(*fl.fl_ptoGradient, u);
      const COLOR col = (colTexel & 0xFFFFFF00) | (UBYTE)std::lround((colTexel & 0xFF) * fAlpha);
      Particle_RenderSquare(vOrigin + m * vLocal, fSize, 0.0f, col);
    }
  }
  Particle_Flush();
}

}  // namespace

void Particles_SandFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct)
{
  DrawFlow(_flSand, pen, fStretch, fSize, fLength, tmStart, tmStop, ct);
}

void Particles_WaterFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct)
{
  DrawFlow(_flWater, pen, fStretch, fSize, fLength, tmStart, tmStop, ct);
}

void Particles_LavaFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct)
{
  DrawFlow(_flLava, pen, fStretch, fSize, fLength, tmStart, tmStop, ct);
}

namespace {

// The chips, sparks and smoke of each kind of surface.
struct SprayKind {
  CTextureObject *sk_ptoChips;
  FLOAT sk_fBaseSize, sk_fBaseSpeed;
  FLOAT sk_fSpread;            // sideways, w
  COLOR sk_colChips;
  BOOL sk_bSparksAndSmoke;
  COLOR sk_colSmoke;
  BOOL sk_bAboveOnly;          // water: no chip below the hit
};

// By EffectParticlesType; any other value is drawn as stone.
const SprayKind _askKinds[] = {
  {&_toBulletStone, 0.05f, 1.5f, 1.0f, 0xFFFFFF00, TRUE, 0xFFFFFF00, FALSE},      // 0 none, drawn as stone
  {&_toBulletStone, 0.05f, 1.5f, 1.0f, 0xFFFFFF00, TRUE, 0xFFFFFF00, FALSE},      // 1 stone
  {&_toBulletSand, 0.15f, 0.75f, 1.0f, 0xFFFFFF00, TRUE, 0xFFE8C000, FALSE},      // 2 sand
  {&_toBulletWater, 0.08f, 1.75f, 0.125f, 0xFFFFFF00, FALSE, 0, TRUE},            // 3 water
  {&_toBulletStone, 0.05f, 1.5f, 1.0f, 0xFFFFFF00, FALSE, 0, FALSE},              // 4 under water
  {&_toBulletSand, 0.15f, 0.75f, 1.0f, 0x80503000, TRUE, 0xA0402000, FALSE},      // 5 red sand
  {&_toBulletGrass, 0.15f, 1.75f, 1.0f, 0xFFFFFF00, TRUE, 0xFFE8C000, FALSE},     // 6 grass
  {&_toBulletWood, 0.15f, 1.25f, 1.0f, 0xFFFFFF00, TRUE, 0xFFE8C000, FALSE},      // 7 wood
  {&_toBulletSnow, 0.15f, 1.25f, 1.0f, 0xFFFFFF00, TRUE, 0xFFE8C000, FALSE},      // 8 snow
};
const INDEX SPRAY_STONE = 1;

}  // namespace

// Drawn for 1.25 s after the spawn time, thinning out from mip factor 6 to nothing at 8.
void Particles_BulletSpray(INDEX iRndBase, FLOAT3D vSource, FLOAT3D vGravity, EffectParticlesType iKind, FLOAT tmSpawn,
                           FLOAT3D vSpilDirection, FLOAT fSizeStretch)
{
  const FLOAT fMip = Particle_GetMipFactor();
  if (fMip > 8.0f) {
    return;
  }
  const FLOAT fDensity = fMip > 6.0f ? 1.0f - (fMip - 6.0f) * 0.5f : 1.0f;
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmSpawn;
  if (T > 1.25f) {
    return;
  }
  const SprayKind &sk = _askKinds[iKind >= 0 && iKind < (INDEX)ARRAYCOUNT(_askKinds) ? iKind : SPRAY_STONE];
  const INDEX q = ParticleModulo((DOUBLE)iRndBase + tmSpawn * 1000.0f, 64);
  const FLOAT3D &vDir = vSpilDirection;

  Particle_PrepareTexture(sk.sk_ptoChips, PBT_ALPHA_BLEND);
  const UBYTE ubChipAlpha = T < 0.5f ? 255 : ParticleByte(((T - 0.5f) * -0.75f + 1.0f) * 255.0f);
  for (INDEX i = 0; i < 12.0f * fDensity; i++) {
    Particle_SetTexturePart(512, 512, i % 4, 0);
    const FLOAT3D &r = afStarsPositions[q + i];
    const FLOAT3D vSpeed((r(1) * 3.0f * sk.sk_fSpread + vDir(1)), (r(2) + 1.0f) * 3.0f + vDir(2),
                         r(3) * 3.0f * sk.sk_fSpread + vDir(3));
    const FLOAT fSpeed = (afStarsPositions[2 * q + i](3) + sk.sk_fBaseSpeed) * T;
    const FLOAT3D vPos = vSource + vSpeed * fSpeed + vGravity * (10.0f * T * T);
    if (sk.sk_bAboveOnly && vPos(2) < vSource(2)) {
      continue;
    }
    const FLOAT fSize = (afStarsPositions[3 * q + 2 * i](1) / 20.0f + sk.sk_fBaseSize) * fSizeStretch;
    Particle_RenderSquare(vPos, fSize, 500.0f * T, sk.sk_colChips | ubChipAlpha);
  }
  Particle_Flush();
  if (!sk.sk_bSparksAndSmoke) {
    return;
  }

  if (T < 0.125f) {
    Particle_PrepareTexture(&_toBulletSpark, PBT_ADDITIVE);
    const UBYTE ub = T < 0.05f ? 255 : ParticleByte(((T - 0.05f) * -0.075f + 1.0f) * 255.0f);
    for (INDEX i = 0; i < 8.0f * fDensity; i++) {
      const FLOAT3D vSpark = afStarsPositions[q + i] * 0.75f + vDir;
      Particle_RenderLine(vSource + vSpark * T * 12.0f, vSource + vSpark * (T + 0.05f) * 12.0f, 0.05f,
                          ParticleGrey(ub, 255));
    }
    Particle_Flush();
  }

  const FLOAT3D &r = afStarsPositions[q];
  Particle_PrepareTexture(&_toBulletSmoke, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 512, q % 3, 0);
  const UBYTE ubSmokeAlpha = ParticleByte(fDensity * (1.5f - T) / 1.5f / (afStarsPositions[q + 1](1) * 2.0f + 4.0f) * 255.0f);
  Particle_RenderSquare(vSource - vGravity * (r(1) * 2.0f + 1.5f) * T, (r(3) + 0.5f) * T + 0.25f, r(2) * 300.0f * T,
                        sk.sk_colSmoke | ubSmokeAlpha);
  Particle_Flush();
}
