// The sparkle of pick-up items and particle holders: stardust, rising motes, spirals, emanating
// and fountain sprays, waterfall foam and atomic orbits. Every particle follows from the shared
// tables, the lerped time and the entity's placement, so a holder looks the same each time it is
// seen. Counts come from level files: a drawer draws at most one particle for each entry of the
// tables, and reads them only wrapped (ParticleStar, ParticleTimeOffset).

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>

#include <cmath>

namespace {

// Channels into 0xRRGGBBAA, each limited to 0 .. 255.
COLOR Rgba(INDEX iRed, INDEX iGreen, INDEX iBlue, INDEX iAlpha)
{
  auto channel = [](INDEX i) { return (UBYTE)Clamp(i, (INDEX)0, (INDEX)255); };
  return ParticleRGBA(channel(iRed), channel(iGreen), channel(iBlue), channel(iAlpha));
}

COLOR Warm(INDEX i, INDEX iAlpha = 255)
{
  return Rgba(i, i, i / 2, iAlpha);
}

COLOR Grey(INDEX i)
{
  return Rgba(i, i, i, 255);
}

// A brightness or fade of 0 .. 1 as a channel.
INDEX Channel(FLOAT f)
{
  return (INDEX)(Clamp(f, 0.0f, 1.0f) * 255.0f);
}

// Where an entity's particles gather: its lerped position raised along its up axis, and its axes
// (the columns of a rotation matrix: right, up, back).
struct ParticleBase {
  FLOAT3D pb_vCentre, pb_vRight, pb_vUp, pb_vBack;

  ParticleBase(const FLOAT3D &vPosition, const FLOATmatrix3D &m, FLOAT fHeight)
    : pb_vRight(m.GetColumn(1)), pb_vUp(m.GetColumn(2)), pb_vBack(m.GetColumn(3))
  {
    pb_vCentre = vPosition + pb_vUp * fHeight;
  }
  // by the entity's own rotation matrix
  ParticleBase(CEntity *pen, FLOAT fHeight)
    : ParticleBase(pen->GetLerpedPlacement().pl_vPosition, pen->GetRotationMatrix(), fHeight)
  {
  }
};

// The trail of a particle thins out with distance: the points it keeps of ctFull, and the time
// between them, which grows so that the trail keeps its length; then the texture is prepared.
// FALSE: nothing is drawn, at that distance or with no such texture. The factor 2.5 - 0.3 * mip
// is worked in tenths, 25 - 3 * mip: as a fraction, in FLOAT or in double alike, 10 points at mip
// factor 7 come to 3.99999... and so to 3 in place of 4.
BOOL ThinnedTrail(INDEX ctFull, FLOAT tmFullStep, ParticleTexture ptTexture, INDEX &ctPoints, FLOAT &tmStep)
{
  const DOUBLE dMip = Particle_GetMipFactor();
  if (!(dMip <= 7.0)) {
    return FALSE;
  }
  const DOUBLE dTenths = Clamp(25.0 - 3.0 * dMip, 0.0, 10.0);
  ctPoints = (INDEX)(ctFull * dTenths / 10.0);
  if (ctPoints < 1) {
    return FALSE;
  }
  tmStep = (FLOAT)(tmFullStep * 10.0 / dTenths);
  return SetupParticleTexture(ptTexture);
}

// The fade of an emanating effect with distance, and its texture prepared; FALSE beyond its
// disappear mip factor or with no such texture.
BOOL FadeWithDistance(FLOAT fDisappearMip, ParticleTexture ptTexture, FLOAT &fFade)
{
  return ParticleMipFade(fDisappearMip, fFade) && SetupParticleTexture(ptTexture);
}

// The brightness of an emanated particle over its flight t (0 .. 1): up over the first fifth,
// down over the last three fifths.
FLOAT EmanatedBrightness(FLOAT t)
{
  return t < 0.2f ? t * 5.0f : (t > 0.4f ? (1.0f - t) * 1.6666666f : 1.0f);
}

// Orbits around the base's centre, a third of a turn apart in phase, each tilted its own way,
// with trails of ctPoints points tmStep seconds apart; bGrey: grey, else dark blue.
void RenderOrbits(const ParticleBase &pb, INDEX ctOrbits, FLOAT fRadius, FLOAT fSize, INDEX ctPoints, FLOAT tmStep,
                  BOOL bGrey)
{
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  for (INDEX i = 0; i < ctOrbits; i++) {
    const FLOAT fPhase = 4.0f * tmNow + i * 2.0944f;
    const FLOAT fTilt1 = i * 2.0f * PARTICLE_PI / ctOrbits;
    const FLOAT fTilt2 = i * 2.0944f / ctOrbits;
    const FLOAT3D vAxis1 = pb.pb_vRight * std::sin(fTilt1) + pb.pb_vUp * std::cos(fTilt1);
    const FLOAT3D vAxis2 = pb.pb_vRight * std::sin(fTilt2) + pb.pb_vBack * std::cos(fTilt2);
    for (INDEX j = 0; j < ctPoints; j++) {
      const FLOAT fAngle = fPhase - j * tmStep;
      const FLOAT3D vPos = pb.pb_vCentre + vAxis1 * (std::cos(fAngle) * fRadius) + vAxis2 * (std::sin(fAngle) * fRadius);
      const INDEX g = (INDEX)((FLOAT)(ctPoints - j) / ctPoints * 255.0f);
      Particle_RenderSquare(vPos, fSize, 0.0f, bGrey ? Grey(g) : Rgba(g / 8, g / 8, g / 4, 255));
    }
  }
}

}  // namespace

void Particles_Stardust(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles)
{
  if (!(Particle_GetMipFactor() <= 7.0f) || !SetupParticleTexture(ptTexture)) {
    return;
  }
  const ParticleBase pb(pen, fHeight);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  // neighbouring items show different stars
  const FLOAT3D vPosition = pen->GetLerpedPlacement().pl_vPosition;
  const INDEX iOffset = ParticleModulo((DOUBLE)(vPosition(1) + vPosition(3)), 128);
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    // a star shows for half a second of every 3.33
    const FLOAT t = ParticleFrac((ParticleTimeOffset(i) + tmNow) * 0.3f);
    if (t > 0.15f) {
      continue;
    }
    const FLOAT fBrightness = Clamp(1.0f - 2.0f * std::fabs(t * 6.6666665f - 0.5f), 0.0f, 1.0f);
    const UBYTE *pubColor = auStarsColors[ParticleTableIndex(iOffset + i)];
    Particle_RenderSquare(pb.pb_vCentre + ParticleStar(iOffset + i) * fSize, 0.15f, 0.0f,
                          Rgba((INDEX)(pubColor[0] * fBrightness), (INDEX)(pubColor[1] * fBrightness),
                               (INDEX)(pubColor[2] * fBrightness), 255));
  }
  Particle_Flush();
}

void Particles_Rising(CEntity *pen, FLOAT tmStart, FLOAT tmStop, FLOAT fStretchAll, FLOAT fStretchX, FLOAT fStretchY,
                      FLOAT fStretchZ, FLOAT fSize, ParticleTexture ptTexture, INDEX ctParticles)
{
  if (!(Particle_GetMipFactor() <= 7.0f) || !SetupParticleTexture(ptTexture)) {
    return;
  }
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  // fades in over 5 s from the start time and out over 5 s from the stop time
  const FLOAT fPower = Clamp((tmStop - tmNow) / 5.0f + 1.0f, 0.0f, 1.0f) * Clamp((tmNow - tmStart) / 5.0f, 0.0f, 1.0f);
  const ParticleBase pb(pen, fStretchY);
  const FLOAT fParticleSize = fSize * fPower;
  const INDEX iAlpha = Channel(fPower);
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    // 3 s of every 5 shown
    const FLOAT t = ParticleFrac((ParticleTimeOffset(i) + tmNow) * 0.2f) * 1.6666666f;
    if (t > 1.0f) {
      continue;
    }
    // brighter over the first 0.3 * power of its rise, darker over the last 0.3
    const FLOAT fBrightness = t < 0.3f * fPower ? t / (0.3f * fPower) : (t > 0.7f ? (1.0f - t) * 3.3333333f : 1.0f);
    const FLOAT3D &vStar = ParticleStar(i);
    FLOAT3D vPos = pb.pb_vCentre + pb.pb_vUp * (t * fStretchAll * 0.5f) +
                   FLOAT3D(vStar(1) * fStretchX, vStar(2) * fStretchY, vStar(3) * fStretchZ) * fStretchAll;
    // it wobbles as it rises
    vPos(1) += 0.05f * fStretchAll * std::sin(4.0f * t);
    vPos(3) += 0.05f * fStretchAll * std::cos(4.0f * t);
    Particle_RenderSquare(vPos, fParticleSize, 0.0f, Warm(Channel(fBrightness), iAlpha));
  }
  Particle_Flush();
}

void Particles_Spiral(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles)
{
  INDEX ctPoints;
  FLOAT tmStep;
  if (!ThinnedTrail(10, 0.1f, ptTexture, ctPoints, tmStep)) {
    return;
  }
  const ParticleBase pb(pen, fHeight);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    const FLOAT tmBase = ParticleTimeOffset(i) + tmNow;
    const FLOAT3D &vStar = ParticleStar(i);
    // each particle runs its own Lissajous figure, its trail behind it
    for (INDEX j = 0; j < ctPoints; j++) {
      const FLOAT r = (tmBase - j * tmStep) * 4.0f;
      const FLOAT3D vOffset(std::sin(vStar(1) * 3.0f * r + 0.3f), std::sin(vStar(2) * 3.0f * r + 0.9f),
                            std::sin(vStar(3) * 3.0f * r + 0.1f));
      Particle_RenderSquare(pb.pb_vCentre + vOffset * (0.5f * fSize), 0.2f, 0.0f,
                            Warm((INDEX)((FLOAT)(ctPoints - j) / ctPoints * 255.0f)));
    }
  }
  Particle_Flush();
}

void Particles_Emanate(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles,
                       FLOAT fDisappearMip)
{
  FLOAT fFade;
  if (!FadeWithDistance(fDisappearMip, ptTexture, fFade)) {
    return;
  }
  const ParticleBase pb(pen, fHeight);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    // flies out from the centre for half a second of every one
    const FLOAT t = ParticleFrac(ParticleTimeOffset(i) + tmNow) * 2.0f;
    if (t > 1.0f) {
      continue;
    }
    Particle_RenderSquare(pb.pb_vCentre + ParticleStar(i) * (fSize * (t + 0.4f)), 0.1f, 0.0f,
                          Warm(Channel(EmanatedBrightness(t) * fFade)));
  }
  Particle_Flush();
}

void Particles_WaterfallFoam(CEntity *pen, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ, FLOAT fParticleSize,
                             FLOAT fSpeed, FLOAT fRiseSpeed, FLOAT fLife, INDEX ctParticles)
{
  (void)fSizeY;
  if (!(fLife > 0.0f)) {
    return;
  }
  PrepareWholeTexture(_toWaterfallFoam, PBT_ADDITIVE);
  const ParticleBase pb(pen, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    const FLOAT3D &vStar = ParticleStar(i);
    // each particle lives its own share of the life, spreading and slowing down as it rises
    const FLOAT fLifeShare = ParticleStar(2 * i)(1) * 0.25f + 1.0f;
    const FLOAT t = ParticleFrac((ParticleTimeOffset(i) * fLife + tmNow) / (fLifeShare * fLife));
    const FLOAT fSlowing = 1.0f - 0.5f * t * t;
    const FLOAT fX = vStar(1) * t * fSpeed * fSlowing + (vStar(1) + 0.5f) * fSizeX;
    const FLOAT fY = t * fRiseSpeed - 1.0f;
    const FLOAT fZ = vStar(3) * t * fSpeed * fSlowing + (vStar(3) + 0.5f) * fSizeZ;
    const FLOAT3D vPos = pb.pb_vCentre + pb.pb_vRight * fX + pb.pb_vUp * fY + pb.pb_vBack * fZ;
    const FLOAT fRotation = t * ParticleStar(3 * i)(2) * 300.0f;
    Particle_RenderSquare(vPos, (vStar(2) * 0.25f + 1.0f) * fParticleSize, fRotation,
                          Grey(Channel(ParticleFade(t, 0.1f, 0.6f, 0.4f))));
  }
  Particle_Flush();
}

void Particles_EmanatePlane(CEntity *pen, FLOAT fSizeX, FLOAT fHeight, FLOAT fSizeZ, FLOAT fParticleSize,
                            FLOAT fSpread, FLOAT fPeriod, ParticleTexture ptTexture, INDEX ctParticles, FLOAT fDisappearMip)
{
  // the period is a holder's property, and its cycle is divided by it
  FLOAT fFade;
  if (fPeriod == 0.0f || !FadeWithDistance(fDisappearMip, ptTexture, fFade)) {
    return;
  }
  const ParticleBase pb(pen, 0.0f);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    const FLOAT t = ParticleFrac((ParticleTimeOffset(i) + tmNow) / fPeriod) * 2.0f;
    if (t > 1.0f) {
      continue;
    }
    // rising from the rectangle, wider as it goes
    const FLOAT3D &vStar = ParticleStar(i);
    const FLOAT fWidening = t * fSpread + 1.0f;
    const FLOAT3D vPos = pb.pb_vCentre + pb.pb_vRight * ((vStar(1) + 0.5f) * fSizeX * fWidening) +
                         pb.pb_vUp * (t * fHeight) + pb.pb_vBack * ((vStar(3) + 0.5f) * fSizeZ * fWidening);
    Particle_RenderSquare(vPos, fParticleSize, 0.0f, Grey(Channel(EmanatedBrightness(t) * fFade)));
  }
  Particle_Flush();
}

void Particles_Fountain(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles)
{
  if (!SetupParticleTexture(ptTexture)) {
    return;
  }
  const ParticleBase pb(pen, fHeight);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  ctParticles = ParticleCount(ctParticles);
  for (INDEX i = 0; i < ctParticles; i++) {
    const FLOAT3D &vStar = ParticleStar(i);
    // three drops thrown up one after another, each smaller, fading as they fall back
    for (INDEX j = 0; j < 3; j++) {
      const FLOAT t = ParticleFrac((ParticleTimeOffset(i) - 0.075f * j + tmNow) * 1.6666666f);
      const FLOAT fRatio = (3 - j) / 3.0f * (t > 0.6f ? (1.0f - t) * 2.5f : 1.0f);
      const FLOAT3D vPos = pb.pb_vCentre + pb.pb_vRight * (vStar(1) * t * fSize) +
                           pb.pb_vUp * ((vStar(2) * 2.0f + 4.0f) * 1.2f * t - 5.0f * t * t) +
                           pb.pb_vBack * (t * vStar(3) * fSize);
      const COLOR colTexel = ParticleGradient(_toWaterfallGradient, (INDEX)std::lround(fRatio * 2048.0f));
      const COLOR colDrop = (colTexel & 0xFFFFFF00UL) | (COLOR)std::lround((colTexel & 0xFF) * fRatio);
      Particle_RenderSquare(vPos, 0.05f, 0.0f, colDrop);
    }
  }
  Particle_Flush();
}

void Particles_Atomic(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctOrbits)
{
  INDEX ctPoints;
  FLOAT tmStep;
  if (!ThinnedTrail(32, 0.075f, ptTexture, ctPoints, tmStep)) {
    return;
  }
  RenderOrbits(ParticleBase(pen, fHeight), ParticleCount(ctOrbits), fSize, 0.2f, ctPoints, tmStep, FALSE);
  Particle_Flush();
}

void Particles_PowerUpIndicator(CEntity *pen, ParticleTexture ptTexture, FLOAT fParticleSize, FLOAT fRadius, FLOAT fHeight,
                                INDEX ctOrbits, INDEX ctTrailLength)
{
  INDEX ctPoints;
  FLOAT tmStep;
  if (!ThinnedTrail(ParticleCount(ctTrailLength), 0.075f, ptTexture, ctPoints, tmStep)) {
    return;
  }
  // oriented by the lerped angles, as the item turns
  const CPlacement3D pl = pen->GetLerpedPlacement();
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, pl.pl_aOrientation);
  RenderOrbits(ParticleBase(pl.pl_vPosition, m, fHeight), ParticleCount(ctOrbits), fRadius, fParticleSize,
               ctPoints, tmStep, TRUE);
  Particle_Flush();
}
