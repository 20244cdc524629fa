// Explosions, smoke, water and fire: the four layers an explosion stacks, the chimney smoke and
// the waterfall that fade with distance, the blood trail of flying body parts, the fire breath
// and regeneration lines, and the flames of projectiles, the flamethrower's going to its queue.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>

#include <algorithm>

BOOL ParticleMipFade(FLOAT fDisappearMip, FLOAT &fFade)
{
  const FLOAT fMip = Particle_GetMipFactor();
  if (fMip > fDisappearMip) {
    return FALSE;
  }
  fFade = (fMip <= 0.0f || fMip >= fDisappearMip) ? 0.0f : ParticleFade(fMip / fDisappearMip, 0.0f, 0.9f, 0.1f);
  return TRUE;
}

COLOR ParticleSmokeColor(CTextureObject &toGradient, FLOAT fShade, FLOAT fAge, FLOAT fFade)
{
  const COLOR colShade = ParticleGradient(toGradient, (INDEX)((fShade + 0.5f) * 1024.0f)) & 0xFFFFFF00;
  const UBYTE ubAge = ParticleGradient(toGradient, (INDEX)std::min(fAge * 1024.0f, 1023.0f)) & 0xFF;
  return colShade | (UBYTE)(ubAge * 0.75f * fFade);
}

namespace {

// The table index of an entity's ID plus a base and a particle number.
INDEX TableIndex(INDEX iBase, ULONG ulID, INDEX i)
{
  return ParticleTableIndex(iBase + (INDEX)(ulID & (PARTICLE_TABLE_SIZE - 1)) + i);
}

// int(tmStart * fScale) modulo the tables: the random base of an explosion started then.
INDEX StartBase(FLOAT tmStart, DOUBLE dScale)
{
  return ParticleModulo(tmStart * dScale, PARTICLE_TABLE_SIZE);
}

FLOAT3D Stretched(const FLOAT3D &v, const FLOAT3D &vStretch)
{
  return FLOAT3D(v(1) * vStretch(1), v(2) * vStretch(2), v(3) * vStretch(3));
}

// What every layer of an explosion starts from.
struct Explosion {
  FLOAT ex_t;             // age
  FLOAT3D ex_vCenter;     // above the entity along its up axis
  FLOAT3D ex_vUp;
  FLOAT ex_fAverage;      // the stretch's mean
  ULONG ex_ulID;
  Explosion(CEntity *pen, FLOAT tmStart, const FLOAT3D &vStretch, FLOAT fRise)
  {
    ex_t = _pTimer->GetLerpedCurrentTick() - tmStart;
    ex_vUp = pen->GetRotationMatrix().GetColumn(2);
    ex_vCenter = pen->GetLerpedPlacement().pl_vPosition + ex_vUp * fRise;
    ex_fAverage = (vStretch(1) + vStretch(2) + vStretch(3)) / 3.0f;
    ex_ulID = pen->en_ulID;
  }
};

UBYTE DebrisGradientAlpha(FLOAT fRatio)
{
  const INDEX u = std::min((INDEX)(Clamp(fRatio, 0.0f, 1.0f) * 1024.0f), (INDEX)1023);
  return ParticleGradient(_toExplosionDebrisGradient, u) & 0xFF;
}

// The speed of a piece thrown out along S, slowing to its least share over the first seconds.
FLOAT DebrisSpeed(const FLOAT3D &s, FLOAT fTop, FLOAT fLeast, FLOAT t)
{
  return (s(1) + s(2) + s(3) + 1.5f) / 3.0f * fTop * Clamp(1.0f - (t / 2.0f) * (t / 2.0f), fLeast, 1.0f);
}

// The two layers of falling pieces.
struct DebrisLayer {
  CTextureObject *dl_pto;
  ParticleBlendType dl_pbt;
  INDEX dl_ctPieces;
  DOUBLE dl_dBase, dl_dBase2;       // the random bases' scales
  INDEX dl_iCell, dl_ctColumns;     // cell size and the columns k runs through
  FLOAT dl_fTopSpeed;
  FLOAT dl_fSize, dl_fSizeAdd;      // size (S(k2).x * this + add) * mean stretch
  FLOAT dl_fSpin;                   // rotation S(k2).y * this * t
};

template<class Colour>
void DrawDebris(CEntity *pen, const DebrisLayer &dl, FLOAT tmStart, const FLOAT3D &vStretch, COLOR colMultiply,
                Colour colour)
{
  const Explosion ex(pen, tmStart, vStretch, 0.5f);
  const FLOAT t = ex.ex_t;
  const INDEX iBase = StartBase(tmStart, dl.dl_dBase), iBase2 = StartBase(tmStart, dl.dl_dBase2);
  Particle_PrepareTexture(dl.dl_pto, dl.dl_pbt);
  for (INDEX n = 0; n < dl.dl_ctPieces; n++) {
    const INDEX k = TableIndex(iBase, ex.ex_ulID, n);
    const FLOAT3D &s = afStarsPositions[k], &s2 = afStarsPositions[TableIndex(iBase2, ex.ex_ulID, n)];
    Particle_SetTexturePart(dl.dl_iCell, dl.dl_iCell, k % dl.dl_ctColumns, 0);
    const FLOAT fSpeed = DebrisSpeed(s, dl.dl_fTopSpeed, 0.5f, t);
    const FLOAT3D vPos = ex.ex_vCenter + Stretched(s * fSpeed * t - ex.ex_vUp * 5.0f * t * t, vStretch);
    Particle_RenderSquare(vPos, (s2(1) * dl.dl_fSize + dl.dl_fSizeAdd) * ex.ex_fAverage, s2(2) * dl.dl_fSpin * t,
                          MulColors(colour(s, t), colMultiply));
  }
  Particle_Flush();
}

}  // namespace

void Particles_ExplosionDebris1(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply)
{
  const DebrisLayer dl = {&_toLavaEruptingTexture, PBT_ADDITIVE_ALPHA, 128, 123456.234, 653542.129633, 512, 3,
                          40.0f, 0.2f, 0.2f, 720.0f};
  DrawDebris(pen, dl, tmStart, vStretch, colMultiply, [](const FLOAT3D &s, FLOAT t) {
    return ParticleRGBA(255, (UBYTE)(s(2) * 32.0f + 240.0f), (UBYTE)(s(3) * 32.0f + 240.0f),
                        DebrisGradientAlpha((s(3) + 1.0f) * t / 0.75f));
  });
}

void Particles_ExplosionDebris2(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply)
{
  const DebrisLayer dl = {&_toExplosionDebris, PBT_ALPHA_BLEND, 32, 432256.3, 631512.1, 256, 8,
                          60.0f, 0.1f, 0.15f, 2000.0f};
  DrawDebris(pen, dl, tmStart, vStretch, colMultiply,
             [](const FLOAT3D &, FLOAT t) { return ParticleGrey(255, DebrisGradientAlpha(t / 0.85f)); });
}

// Sparks: lines from where each was a moment ago to where it is, without gravity.
void Particles_ExplosionDebris3(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply)
{
  const Explosion ex(pen, tmStart, vStretch, 0.5f);
  const FLOAT t = ex.ex_t;
  const FLOAT c = Clamp(2.0f * t, 0.0f, 1.0f);
  const FLOAT tTail = t - 0.025f - 0.1f * c;
  const UBYTE ubAlpha = DebrisGradientAlpha(c);
  const INDEX iBase = StartBase(tmStart, 317309.16), iBase2 = StartBase(tmStart, 421852.47);
  Particle_PrepareTexture(&_toExplosionSpark, PBT_ADDITIVE_ALPHA);
  Particle_SetTexturePart(1024, 1024, 0, 0);
  for (INDEX n = 0; n < 64; n++) {
    const FLOAT3D &s = afStarsPositions[TableIndex(iBase, ex.ex_ulID, n)];
    const FLOAT3D &s2 = afStarsPositions[TableIndex(iBase2, ex.ex_ulID, n)];
    const FLOAT fSpeed = DebrisSpeed(s, 50.0f, 0.75f, t);
    const FLOAT3D vHead = ex.ex_vCenter + Stretched(s * 1.25f * fSpeed * t, vStretch);
    const FLOAT3D vTail = ex.ex_vCenter + Stretched(s * 1.25f * fSpeed * tTail, vStretch);
    if (vHead == vTail) {
      continue;
    }
    const COLOR col = ParticleRGBA(255, (UBYTE)(s(2) * 32.0f + 200.0f), (UBYTE)(s(3) * 32.0f + 150.0f), ubAlpha);
    Particle_RenderLine(vTail, vHead, (s2(1) * 0.15f + 0.1f) * ex.ex_fAverage, MulColors(col, colMultiply));
  }
  Particle_Flush();
}

// 6 or 7 puffs started 0.4 s apart, each rising and fading over 4 s.
void Particles_ExplosionSmoke(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply)
{
  const Explosion ex(pen, tmStart, vStretch, 1.25f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const INDEX ctPuffs = (INDEX)((ParticleStar(StartBase(tmStart, 5311234.12531) + 2 * (INDEX)(ex.ex_ulID & 511))(1) + 0.5f) * 2.0f) + 6;
  const INDEX iBase = StartBase(tmStart, 317309.16), iBase2 = StartBase(tmStart, 125187.83754);
  Particle_PrepareTexture(&_toBulletSmoke, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < ctPuffs; i++) {
    const INDEX k = TableIndex(iBase, ex.ex_ulID, i);
    const FLOAT3D &s = afStarsPositions[k];
    const FLOAT a = tmNow - (tmStart + 0.4f * i + 0.2f * s(1));
    if (a <= 0.0f) {
      continue;
    }
    Particle_SetTexturePart(512, 512, ParticleModulo((DOUBLE)k * 324561 + ex.ex_ulID, 3), 0);
    const FLOAT d = 1.0f - (FLOAT)i / ctPuffs;
    const FLOAT fSpeed = (s(1) + 0.5f) * 0.5f + 1.5f + d;
    const FLOAT3D vPos = ex.ex_vCenter + FLOAT3D(s(1) * 0.15f * fSpeed * a * vStretch(1),
                                                 (s(2) * 0.2f + 1.0f) * fSpeed * a * vStretch(2),
                                                 s(3) * 0.15f * fSpeed * a * vStretch(3));
    const FLOAT fFade = ParticleFade(a / 4.0f, 0.1f, 0.6f, 0.4f);
    const UBYTE ubAlpha = (UBYTE)(((s(3) + 0.5f) * 32.0f + 64.0f) * std::min(d + 0.25f, 1.0f) * fFade);
    const COLOR col = HSVToColor(255, 0, (UBYTE)(s(1) * 64.0f + 96.0f)) | ubAlpha;
    // k2 = i * i + int(start * 125187.83754) + 2 * ID + int(start * 317309.16) + i
    const FLOAT3D &s2 = ParticleStar(i * i + iBase2 + 2 * (INDEX)(ex.ex_ulID & 511) + iBase + i);
    Particle_RenderSquare(vPos, ((s(2) + 0.5f) * a + 2.0f * (d + 0.125f)) * ex.ex_fAverage,
                          s2(2) * 90.0f * a + s2(1) * 360.0f, MulColors(col, colMultiply));
  }
  Particle_Flush();
}

// Puffs rising from the chimney on a 10 s cycle; how many is fixed by the place.
void Particles_ChimneySmoke(CEntity *pen, INDEX, FLOAT fSize, FLOAT fDisappearMip)
{
  FLOAT fFade;
  if (!ParticleMipFade(fDisappearMip, fFade)) {
    return;
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  const ULONG ulID = pen->en_ulID;
  const DOUBLE dPlace = std::trunc(vCenter(3) * 2761.6323 + vCenter(2) * 3251.16732 + vCenter(1) * 2343.1123) + ulID;
  const INDEX ctPuffs = (INDEX)((afStarsPositions[ParticleModulo(std::fabs(dPlace), PARTICLE_TABLE_SIZE)](1) + 0.5f) * 8.0f) + 22;
  Particle_PrepareTexture(&_toChimneySmoke, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(1024, 1024, 0, 0);
  for (INDEX i = 0; i < ctPuffs; i++) {
    const FLOAT t = ParticleFrac((afTimeOffsets[i] + tmNow) * 0.1f);
    const FLOAT3D &s = afStarsPositions[TableIndex(0, ulID, i)];
    const FLOAT fSpeed = (s(1) + 0.5f) * 2.0f + 25.0f;
    const FLOAT3D vPos = vCenter + FLOAT3D(s(1) * 0.15f * fSpeed * t * fSize,
                                           (s(2) * 0.1f + 0.8f) * (1.0f - 0.25f * t) * fSpeed * t * fSize,
                                           s(3) * 0.15f * fSpeed * t * fSize);
    Particle_RenderSquare(vPos, ((s(2) + 0.5f) * 4.0f * t + 0.75f) * fSize, s(1) * 360.0f + s(2) * 360.0f * t,
                          ParticleSmokeColor(_toChimneySmokeGradient, s(3), t, fFade));
  }
  Particle_Flush();
}

// Water leaving forward along the entity's -Z, spreading and falling; each drop repeats every
// period. A period of 0 has no drops to show (they divide by it).
void Particles_Waterfall(CEntity *pen, INDEX ct, FLOAT fStretchAll, FLOAT fStretchX, FLOAT fStretchY,
                         FLOAT fStretchZ, FLOAT fSize, FLOAT fDisappearMip, FLOAT fPeriod)
{
  FLOAT fFade;
  if (fPeriod == 0.0f || !ParticleMipFade(fDisappearMip, fFade)) {
    return;
  }
  ct = ParticleCount(ct);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vX = m.GetColumn(1) * (fStretchX * fStretchAll), vY = m.GetColumn(2) * (fStretchY * fStretchAll);
  const FLOAT3D vZ = m.GetColumn(3) * (fStretchZ * fStretchAll), vGravity = m.GetColumn(2) * 5.0f;
  const FLOAT3D vOrigin = pen->GetLerpedPlacement().pl_vPosition;
  const ULONG ulID = pen->en_ulID;
  Particle_PrepareTexture(&_toWaterfallFoam2, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < ct; i++) {
    const INDEX iCell = (INDEX)((ulID + i) % 4);
    Particle_SetTexturePart(256, 256, iCell, 0);
    const FLOAT t = ParticleFrac((afTimeOffsets[i] + tmNow) / fPeriod);
    const FLOAT3D &s = afStarsPositions[TableIndex(0, ulID, i)];
    const FLOAT f = s(1) * 0.25f;
    const FLOAT fSpeed = (s(1) + 0.5f) * 2.0f + 20.0f;
    const FLOAT fFall = t * fPeriod;
    const FLOAT3D vPos = vOrigin + ((vX + vY) * f - vZ * (f + 1.5f)) * fSpeed * t - vGravity * (fFall * fFall);
    const FLOAT fRotation = iCell < 2 ? s(2) * 360.0f * t * fPeriod * 0.5f + s(1) * 360.0f : 0.0f;
    Particle_RenderSquare(vPos, ((s(2) + 1.0f) * 2.0f * t + 3.5f) * fSize, fRotation,
                          ParticleSmokeColor(_toWaterfallGradient2, s(3), t, fFade));
  }
  Particle_Flush();
}

// Drops along the ring of the last 15 positions, falling with the entity's gravity; red, green
// or flowers as the session's gore word says, nothing at 0 or less.
void Particles_BloodTrail(CEntity *pen)
{
  const INDEX iGore = ((const INDEX *)_pNetwork->GetSessionProperties())[34];
  if (iGore <= 0) {
    return;
  }
  FLOAT3D vGravity(0.0f, 0.0f, 0.0f);
  if (const CMovableEntity *pmen = ParticleMovable(pen)) {
    vGravity = pmen->en_vGravityDir * pmen->en_fGravityAcceleration;
  }
  const CLastPositions &lp = *pen->GetLastPositions(15);
  PrepareWholeTexture(iGore == 3 ? _toFlowerSprayTexture : _toBloodSprayTexture, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < lp.lp_ctUsed; i++) {
    Particle_SetTexturePart(256, 256, i % 8, 0);
    const FLOAT t = i * 0.05f;
    const UBYTE ub = (UBYTE)((255 - 17 * i) & 0xFF);
    const COLOR col = iGore == 3 ? ParticleRGBA(255, 255, 255, ub)
                                 : (iGore == 2 ? ParticleRGBA(ub, 0x14, 0x14, ub) : ParticleRGBA(0, ub, 0, ub));
    Particle_RenderSquare(lp.GetPosition(i) + vGravity * (t * t * 0.125f), 0.2f - 0.15f * i / 15.0f,
                          2.0f * PARTICLE_PI * i / 15.0f, col);
  }
  Particle_Flush();
}

// 32 flames born a quarter second apart from the start, each flying 2 s towards a point a
// quarter of the way to the target; none born after the stop time.
INDEX Particles_FireBreath(CEntity *pen, FLOAT3D vSource, FLOAT3D vTarget, FLOAT tmStart, FLOAT tmStop)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vFocus = vSource + (vTarget - vSource) * 0.25f;
  PrepareWholeTexture(_toFlamethrowerTrail01, PBT_ADDITIVE);
  INDEX ctDrawn = 0;
  for (INDEX i = 0; i < 32; i++) {
    const FLOAT tmBorn = afStarsPositions[2 * i](1) * 0.25f + i * 0.25f + tmStart;
    const FLOAT a = tmNow - tmBorn;
    if (tmBorn > tmStop || a < 0.0f || a > 2.0f) {
      continue;
    }
    const FLOAT f = ParticleFrac(a * 0.5f);
    const FLOAT3D vPos = vSource + (vFocus + afStarsPositions[i] * 10.0f - vSource) * f;
    const UBYTE ub = (UBYTE)(ParticleFade(f, 0.1f, 0.8f, 0.2f) * 255.0f);
    Particle_RenderSquare(vPos, 5.0f * f + 5.0f, f * (afStarsPositions[3 * i](2) + 1.0f) * 360.0f, ParticleGrey(ub, 255));
    ctDrawn++;
  }
  Particle_Flush();
  return ctDrawn;
}

// 4096 lines of energy born a millisecond apart, streaming in from far away over 1.5 s (out,
// when reversed); none born after the stop time.
INDEX Particles_Regeneration(CEntity *pen, FLOAT tmStart, FLOAT tmStop, FLOAT fHeight, BOOL bReversed)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT3D vCenter = pen->GetLerpedPlacement().pl_vPosition;
  Particle_PrepareTexture(&_toElectricitySparks, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 1024, 0, 0);
  INDEX ctDrawn = 0;
  for (INDEX i = 0; i < 4096; i++) {
    const FLOAT tmBorn = tmStart + i * 0.001f;
    const FLOAT a = tmNow - tmBorn;
    if (tmBorn > tmStop || a < 0.0f || a > 1.5f) {
      continue;
    }
    const FLOAT f = ParticleFrac(a / 1.5f);
    const FLOAT3D &s = ParticleStar(i);
    const FLOAT3D vFar = vCenter + FLOAT3D(s(1) * 800.0f, (s(2) + 0.5f) * 400.0f, s(3) * 800.0f);
    const FLOAT3D vNear = vCenter + FLOAT3D(s(1) * 40.0f, (s(2) + 0.5f) * 400.0f * (0.125f * fHeight + 0.05f) + 40.0f * fHeight,
                                            s(3) * 40.0f);
    FLOAT fHead = f, fTail = Clamp(-0.025f * f * f + f - 0.025f, 0.0f, 1.0f);
    if (bReversed) {
      fHead = 1.0f - fHead;
      fTail = 1.0f - fTail;
    }
    const UBYTE ubAlpha = (UBYTE)(ParticleFade(f, 0.4f, 0.99f, 0.01f) * 255.0f);
    const COLOR col = ParticleRGBA((UBYTE)(s(1) * 64.0f + 192.0f), (UBYTE)(s(2) * 64.0f + 192.0f),
                                   (UBYTE)(s(3) * 64.0f + 192.0f), ubAlpha);
    Particle_RenderLine(vFar + (vNear - vFar) * fTail, vFar + (vNear - vFar) * fHead, 1.0f, col);
    ctDrawn++;
  }
  Particle_Flush();
  return ctDrawn;
}

// One record every 0.01 s of age from the oldest down to the youngest, on a curve from the
// source (youngest) to the flame piece (oldest); the records that do not fit the queue are
// dropped. V0 is the tangent at both ends; the start direction is not read.
void Particles_FlameThrower(const CPlacement3D &plEnd, const CPlacement3D &plStart, FLOAT3D vEndDir, FLOAT3D,
                            FLOAT fOldest, FLOAT fYoungest, INDEX iRndOffset, INDEX)
{
  INDEX &ctQueued = _ctFlameThrowerParticles;
  if (!(fYoungest <= fOldest) || ctQueued < 0 || ctQueued >= MAX_FLAMETHROWER_PARTICLES) {
    return;
  }
  const DOUBLE dSteps = std::floor((DOUBLE)(fOldest - fYoungest) / 0.01) + 1.0;
  const INDEX ctFree = MAX_FLAMETHROWER_PARTICLES - ctQueued;
  const INDEX ctNew = dSteps < ctFree ? (INDEX)dSteps : ctFree;
  const FLOAT3D &vS = plStart.pl_vPosition, &vE = plEnd.pl_vPosition, &vV = vEndDir;
  const INDEX iOffset = ParticleTableIndex(iRndOffset);
  for (INDEX n = 0; n < ctNew; n++) {
    const FLOAT t = fOldest - 0.01f * n;
    const FLOAT u = fOldest == fYoungest ? 1.0f : 1.0f - (fOldest - t) / (fOldest - fYoungest);
    const FLOAT3D vCurve = vS + vV * u + (vE - vS - vV) * (3.0f * u * u) + (vS - vE + vV) * (2.0f * u * u * u);
    const INDEX iFrame = (INDEX)Clamp(t * 16.0f, 0.0f, 15.0f);
    FlameThrowerParticleRenderingData &ftprd = _aftprdFlame[ctQueued + n];
    ftprd.ftprd_iFrameX = iFrame % 4;
    ftprd.ftprd_iFrameY = iFrame / 4;
    ftprd.ftprd_vPos = vCurve + ParticleStar(iOffset + n) * t + FLOAT3D(0.0f, 2.0f * t * t * t, 0.0f);
    ftprd.ftprd_fSize = (0.4f * t + 3.555f) * t + 0.075f;
    ftprd.ftprd_fAngle = t * 180.0f * afStarsPositions[n](1);
    ftprd.ftprd_colColor = ParticleGradient(_toFlameThrowerGradient, (INDEX)Clamp(t * 1024.0f, 0.0f, 1023.0f));
  }
  ctQueued += ctNew;
}

// The muzzle fire: up to 64 flames on a 0.2 s cycle, growing over 2 s from the start and
// shrinking over 2 s from the stop.
void Particles_FlameThrowerStart(const CPlacement3D &plMuzzle, FLOAT tmStart, FLOAT tmStop)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT fPower = Clamp((tmNow - tmStart) * 0.5f, 0.0f, 1.0f) * Clamp((tmStop - tmNow) * 0.5f + 1.0f, 0.0f, 1.0f);
  const INDEX ct = (INDEX)(fPower * 64.0f);
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, plMuzzle.pl_aOrientation);
  const FLOAT3D vRight = m.GetColumn(1), vUp = m.GetColumn(2), vBack = m.GetColumn(3);
  PrepareWholeTexture(_toLavaTrailSmoke, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < ct; i++) {
    const FLOAT t = ParticleFrac((afTimeOffsets[i] / 10.0f + tmNow) * 5.0f);
    const FLOAT tmBorn = tmNow - 0.2f * t;
    if (tmBorn < tmStart || tmBorn > tmStop + 2.0f) {
      continue;
    }
    const FLOAT3D &s = afStarsPositions[i];
    const FLOAT3D vPos = plMuzzle.pl_vPosition + vRight * (s(1) * 0.15f * t) + vUp * (s(2) * 0.15f * t) - vBack * (1.5f * t);
    Particle_RenderSquare(vPos, (afStarsPositions[i + 16](1) + 0.5f) * 0.04f, t * afStarsPositions[i + 8](1) * 360.0f,
                          ParticleGradient(_toFlameThrowerStartGradient, (INDEX)std::min(t * 1024.0f, 1023.0f)));
  }
  Particle_Flush();
}

// Ten flames between the trap's mouth and the flame's head, aged between the two ages.
void Particles_ShooterFlame(const CPlacement3D &plEnd, const CPlacement3D &plStart, FLOAT fEndAge, FLOAT fStartAge)
{
  const FLOAT3D &vS = plStart.pl_vPosition, &vE = plEnd.pl_vPosition;
  PrepareWholeTexture(_toFlamethrowerTrail02, PBT_ADDITIVE_ALPHA);
  for (INDEX j = 0; j < 10; j++) {
    const FLOAT u = j / 10.0f;
    const FLOAT t = u * (fEndAge - fStartAge) + fStartAge;
    const FLOAT3D &s = afStarsPositions[ParticleModulo(std::floor(t * 8.0 + 0.5) * 2 * j + 2, PARTICLE_TABLE_SIZE)];
    const FLOAT3D vPos = vS + (vE - vS) * u + s * t + FLOAT3D(0.0f, 0.25f * t * t, 0.0f);
    const UBYTE ubAlpha = t <= 0.6f ? 255 : (t <= 1.0f ? (UBYTE)((1.0f - t) * 2.5f * 255.0f) : 0);
    COLOR col;
    if (t <= 0.4f) {
      col = ParticleGrey(0xC0, ubAlpha);
    } else if (t <= 0.95f) {
      col = ParticleRGBA(0xC0, (UBYTE)((1.0f - t) * 1.6666666f * 100.0f + 92.0f),
                         (UBYTE)((1.0f - t) * 1.6666666f * 112.0f + 80.0f), ubAlpha);
    } else {
      col = ParticleRGBA(0xC0, 0, 0, ubAlpha);
    }
    Particle_RenderSquare(vPos, t + 0.05f, t * 180.0f * s(1), col);
  }
  Particle_Flush();
}
