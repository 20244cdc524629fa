// Trails behind projectiles and debris. The ring trails walk the entity's ring of last positions,
// P(0) the newest and P(ct - 1) the oldest held, which movement fills one position per tick; the
// placement trails follow the entity's lerped placement with sparks from the shared tables.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Graphics/Color.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The slots of each trail's ring: its preparer asks for them, and so does its drawer, in case
// the drawer comes first.
const INDEX ROMBOID_SLOTS = 16;
const INDEX BOMB_SLOTS = 8;
const INDEX FIRECRACKER_SLOTS = 16;
const INDEX SPIRAL_SLOTS = 16;
const INDEX COLORED_STARS_SLOTS = 16;
const INDEX WHITE_LINE_SLOTS = 8;
const INDEX FIREBALL_SLOTS = 8;
const INDEX GRENADE_SLOTS = 16;
const INDEX CANNON_BALL_SLOTS = 12;
const INDEX LAVA_SLOTS = 32;
const INDEX LAVA_BOMB_SLOTS = 16;
const INDEX BEAST_DEBRIS_SLOTS = 8;
const INDEX BEAST_PROJECTILE_SLOTS = 32;
const INDEX ROCKET_SLOTS = 16;

// The entity's ring, made with the drawer's slots on first use, and the positions it holds.
struct Ring {
  CLastPositions *r_plp;
  INDEX r_ct;
  Ring(CEntity *pen, INDEX ctSlots) : r_plp(pen->GetLastPositions(ctSlots)), r_ct(r_plp->lp_ctUsed) {}
  const FLOAT3D &P(INDEX i) const { return r_plp->GetPosition(i); }
};

// The point at fraction f of the way from A to B: A itself at f = 0.
FLOAT3D LerpPoint(const FLOAT3D &vA, const FLOAT3D &vB, FLOAT f)
{
  return vA + (vB - vA) * f;
}

// Smoke rises by the age fraction f and sways on three unrelated periods.
FLOAT3D SmokeSway(FLOAT f, FLOAT tmNow)
{
  const FLOAT fPhase = (tmNow + f) * PARTICLE_PI;
  return FLOAT3D(0.05f * std::sin(fPhase * 1.264f), f + 0.05f * std::sin(fPhase * 0.704f),
                 0.05f * std::sin(fPhase * 0.964f));
}

// Texel u of a gradient 8192 units wide at age fraction f.
COLOR TrailGradient(CTextureObject &to, FLOAT f)
{
  return ParticleGradient(to, (INDEX)(8192.0f * f));
}

}  // namespace

CLastPositions *Particles_BombTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(BOMB_SLOTS); }
CLastPositions *Particles_FirecrackerTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(FIRECRACKER_SLOTS); }
CLastPositions *Particles_Fireball01Trail_Prepare(CEntity *pen) { return pen->GetLastPositions(FIREBALL_SLOTS); }
CLastPositions *Particles_GrenadeTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(GRENADE_SLOTS); }
CLastPositions *Particles_CannonBall_Prepare(CEntity *pen) { return pen->GetLastPositions(CANNON_BALL_SLOTS); }
CLastPositions *Particles_LavaTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(LAVA_SLOTS); }
CLastPositions *Particles_LavaBombTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(LAVA_BOMB_SLOTS); }
CLastPositions *Particles_BeastProjectileDebrisTrail_Prepare(CEntity *pen)
{
  return pen->GetLastPositions(BEAST_DEBRIS_SLOTS);
}
CLastPositions *Particles_BeastProjectileTrail_Prepare(CEntity *pen)
{
  return pen->GetLastPositions(BEAST_PROJECTILE_SLOTS);
}
CLastPositions *Particles_BeastBigProjectileTrail_Prepare(CEntity *pen)
{
  return pen->GetLastPositions(BEAST_PROJECTILE_SLOTS);
}
CLastPositions *Particles_RocketTrail_Prepare(CEntity *pen) { return pen->GetLastPositions(ROCKET_SLOTS); }

void Particles_RomboidTrail(CEntity *pen)
{
  const Ring r(pen, ROMBOID_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toRomboidTrail, PBT_ADDITIVE);
  for (INDEX i = 0; i < r.r_ct; i++) {
    const FLOAT fAngle = i * 2.0f * PARTICLE_PI / 16.0f + 256.0f * tmNow;
    FLOAT3D vPos = r.P(i);
    vPos(1) += i * std::sin(fAngle) / 16.0f;
    const UBYTE ub = (UBYTE)((255 * i) >> 4);
    Particle_RenderSquare(vPos, (16 - i) / 32.0f + 0.1f, fAngle, ParticleRGBA(ub, 255 - ub, ub, 255 - ub));
  }
  Particle_Flush();
}

// Segments from the oldest position to P(1), the first a single point at the oldest.
void Particles_BombTrail(CEntity *pen)
{
  const Ring r(pen, BOMB_SLOTS);
  PrepareWholeTexture(_toBombTrail, PBT_ADDITIVE);
  FLOAT3D vStart = r.P(r.r_ct - 1);
  for (INDEX k = r.r_ct; k >= 2; k--) {
    const FLOAT3D vEnd = r.P(k - 1);
    const FLOAT fSize = (9 - k) * 0.05f / 8.0f;
    const UBYTE ub = (UBYTE)(255 - 32 * ((k - 1) % 8));
    for (INDEX j = 0; j < 4; j++) {
      const FLOAT fRotation = ParticleRandom(rand()) * 2.0f * PARTICLE_PI;
      Particle_RenderSquare(LerpPoint(vStart, vEnd, j / 4.0f), fSize, fRotation, ParticleGrey(ub, ub));
    }
    vStart = vEnd;
  }
  Particle_Flush();
}

namespace {

// The firecracker's and the fireball's walk: segments from P(s + 1) to P(s), oldest first, m
// counting them, each in 4 steps j; the square of each step as the trail draws it.
template<class Square>
void WalkOldestFirst(const Ring &r, Square square)
{
  INDEX m = 0;
  for (INDEX s = r.r_ct - 2; s >= 0; s--, m++) {
    for (INDEX j = 0; j < 4; j++) {
      square(LerpPoint(r.P(s + 1), r.P(s), j / 4.0f), m, j);
    }
  }
}

}  // namespace

void Particles_FirecrackerTrail(CEntity *pen)
{
  const Ring r(pen, FIRECRACKER_SLOTS);
  PrepareWholeTexture(_toFirecrackerTrail, PBT_ADDITIVE);
  const INDEX ct = r.r_ct;
  WalkOldestFirst(r, [ct](const FLOAT3D &vPos, INDEX m, INDEX j) {
    const UBYTE ub = (UBYTE)(255 - (((1020 * (ct - m) - 255 * j) / 64) % 256));
    Particle_RenderSquare(vPos, (64 - 4 * ct + 4 * m + j) / 512.0f, 0.0f, ParticleGrey(ub, 255));
  });
  Particle_Flush();
}

void Particles_SpiralTrail(CEntity *pen)
{
  const Ring r(pen, SPIRAL_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toSpiralTrail, PBT_ADDITIVE);
  for (INDEX i = 0; i < r.r_ct; i++) {
    const FLOAT fAngle = i * 2.0f * PARTICLE_PI / 16.0f + 32.0f * tmNow;
    const FLOAT3D vPos = r.P(i) + FLOAT3D(std::sin(fAngle), std::cos(fAngle), 0.0f) * (i / 16.0f);
    const UBYTE ub = (UBYTE)(16 * (i % 16));
    Particle_RenderSquare(vPos, 0.2f, fAngle, ParticleGrey(ub, ub));
  }
  Particle_Flush();
}

// The colours have alpha 0, which is never drawn; the stars are added, so alpha 255 only lets
// them show.
void Particles_ColoredStarsTrail(CEntity *pen)
{
  const Ring r(pen, COLORED_STARS_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toColoredStarsTrail, PBT_ADDITIVE);
  for (INDEX i = 0; i < r.r_ct; i++) {
    const FLOAT fAngle = i * 2.0f * PARTICLE_PI / 16.0f + 64.0f * tmNow;
    FLOAT3D vPos = r.P(i);
    vPos(1) += 0.5f * std::sin(fAngle);
    const COLOR col = _aColors[(INDEX)(20.0f * ParticleRandom(rand()))] | 0xFF;
    Particle_RenderSquare(vPos, 0.4f, fAngle, col);
  }
  Particle_Flush();
}

// A line through the positions, each pushed out on a turning circle; alpha 255 as the stars'.
void Particles_WhiteLineTrail(CEntity *pen)
{
  const Ring r(pen, WHITE_LINE_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  Particle_PrepareTexture(&_toSpiralTrail, PBT_ADDITIVE);
  Particle_SetTexturePart(1, 1, 256, 256);
  FLOAT3D vLast = r.P(0);
  for (INDEX i = 1; i < r.r_ct; i++) {
    const FLOAT fAngle = i * PARTICLE_PI / 8.0f + 4.0f * tmNow;
    const FLOAT3D vEnd = r.P(i) + FLOAT3D(std::sin(fAngle), std::cos(fAngle), 0.0f) * (i / 8.0f);
    const COLOR col = LerpColor(0xFFFF0000, 0x7F000000, i / 8.0f) | 0xFF;
    Particle_RenderLine(vEnd, vLast, 0.05f, col);
    vLast = vEnd;
  }
  Particle_Flush();
}

void Particles_Fireball01Trail(CEntity *pen)
{
  const Ring r(pen, FIREBALL_SLOTS);
  PrepareWholeTexture(_toFireball01Trail, PBT_ADDITIVE);
  const INDEX ct = r.r_ct;
  WalkOldestFirst(r, [ct](const FLOAT3D &vPos, INDEX m, INDEX j) {
    const UBYTE ub = (UBYTE)((255 * (4 * m + j) / (4 * ct)) % 256);
    Particle_RenderSquare(vPos, (4 * m + j) * 0.3f / (4 * ct), 0.0f, ParticleGrey(ub, 255));
  });
  Particle_Flush();
}

// Darkening smoke, newest first, two steps a segment.
void Particles_GrenadeTrail(CEntity *pen)
{
  const Ring r(pen, GRENADE_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toGrenadeTrail, PBT_DARKENING);
  for (INDEX k = 1; k < r.r_ct; k++) {
    for (INDEX j = 0; j < 2; j++) {
      const INDEX h = 2 * (k - 1) + j;
      const FLOAT f = h / (2.0f * r.r_ct);
      const FLOAT3D vPos = LerpPoint(r.P(k - 1), r.P(k), j / 2.0f) + SmokeSway(f, tmNow);
      const UBYTE ub = (UBYTE)(255 - ((255 * h / (2 * r.r_ct)) % 256));
      Particle_RenderSquare(vPos, 0.3f * f + 0.1f, 720.0f * f, ParticleGrey(ub, ub));
    }
  }
  Particle_Flush();
}

// Streaks from P(2) back; the brightness is the low byte of the product, so it wraps once the
// speed ratio passes 1.
void Particles_CannonBall(CEntity *pen, FLOAT fSpeedRatio)
{
  const Ring r(pen, CANNON_BALL_SLOTS);
  PrepareWholeTexture(_toCannonBall, PBT_ALPHA_BLEND);
  FLOAT3D vLast = r.P(1);
  for (INDEX i = 2; i < r.r_ct; i++) {
    const UBYTE ub = ParticleByte((255 - (256 * i) / r.r_ct) * fSpeedRatio);
    Particle_RenderLine(r.P(i), vLast, 0.04f * (13 - i), ParticleGrey(ub, ub));
    vLast = r.P(i);
  }
  Particle_Flush();
}

void Particles_LavaTrail(CEntity *pen)
{
  const Ring r(pen, LAVA_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toLavaTrailSmoke, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < r.r_ct - 1; i++) {
    const FLOAT f = (FLOAT)i / r.r_ct;
    Particle_RenderSquare(r.P(i) + SmokeSway(f, tmNow), 3.0f * f + 0.5f, 720.0f * f,
                          TrailGradient(_toLavaTrailGradient, f));
  }
  Particle_Flush();
}

// Smoke only where the bomb moved between two ticks: a standing bomb leaves none.
void Particles_LavaBombTrail(CEntity *pen, FLOAT fSize)
{
  const Ring r(pen, LAVA_BOMB_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const INDEX iSecond = ParticleModulo(tmNow, PARTICLE_TABLE_SIZE);
  PrepareWholeTexture(_toLavaBombTrailSmoke, PBT_ALPHA_BLEND);
  INDEX ctDrawn = 0;
  for (INDEX i = 1; i < r.r_ct; i++) {
    if (r.P(i - 1) == r.P(i)) {
      continue;
    }
    const FLOAT f = (FLOAT)ctDrawn / r.r_ct;
    const FLOAT fRandom = ParticleStar(i + iSecond)(1);
    Particle_RenderSquare(r.P(i - 1) + SmokeSway(f, tmNow), fSize * (0.75f * fRandom + f + 1.0f), 720.0f * f,
                          TrailGradient(_toLavaBombTrailGradient, f));
    ctDrawn++;
  }
  Particle_Flush();
}

void Particles_BeastProjectileDebrisTrail(CEntity *pen, FLOAT fSize)
{
  const Ring r(pen, BEAST_DEBRIS_SLOTS);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  PrepareWholeTexture(_toBeastDebrisTrailTexture, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < r.r_ct - 1; i++) {
    const FLOAT f = (FLOAT)i / r.r_ct;
    Particle_RenderSquare(r.P(i) + SmokeSway(f, tmNow), fSize * ((FLOAT)(i * i + 1) / r.r_ct + 2.0f), 720.0f * f,
                          TrailGradient(_toBeastDebrisTrailGradient, f));
  }
  Particle_Flush();
}

// Smoke in 3-step segments between positions that differ, then streak lines between them.
void Particles_RocketTrail(CEntity *pen, FLOAT fSize)
{
  const Ring r(pen, ROCKET_SLOTS);
  const INDEX ct = r.r_ct;
  PrepareWholeTexture(_toRocketTrail, PBT_ADDITIVE);
  FLOAT3D vLast = r.P(1);
  INDEX ctSegments = 0;
  for (INDEX i = 2; i < ct; i++) {
    if ((r.P(i) - vLast).Length() != 0.0f) {
      const INDEX k = 3 * ctSegments;
      const COLOR colShade = LerpColor(0xFFFFFF00, 0x00000000, i / 16.0f) & 0xFFFFFF00;
      for (INDEX j = 0; j < 3; j++) {
        const UBYTE ubAlpha = (UBYTE)(255 - ((255 * (k + j) / (3 * ct)) % 256));
        Particle_RenderSquare(LerpPoint(vLast, r.P(i), j / 3.0f), 0.5f * (k + j) / (3 * ct) * fSize + 0.25f, 0.0f,
                              colShade | ubAlpha);
      }
      ctSegments++;
    }
    vLast = r.P(i);
  }
  Particle_Flush();

  PrepareWholeTexture(_toVerticalGradient, PBT_ADDITIVE);
  vLast = r.P(1);
  for (INDEX i = 2; i < ct; i++) {
    if ((r.P(i) - vLast).Length() != 0.0f) {
      const UBYTE ub = (UBYTE)(255 - ((256 * i / ct) % 256));
      Particle_RenderLine(r.P(i), vLast, 0.01f * i * fSize + 0.005f, ParticleGrey(ub, ub));
      vLast = r.P(i);
    }
  }
  Particle_Flush();
}

namespace {

// What sets the beast projectiles' two trails apart.
struct BeastTrail {
  CTextureObject *bt_ptoTexture;
  CTextureObject *bt_ptoGradient;
  FLOAT bt_fSpeedAdd;       // forward speed (2 sy + this) * 1.2
  FLOAT bt_fBrake;          // the fall back: this * t^2
  FLOAT bt_fLineAge;        // a line runs from the position this much younger
  FLOAT bt_fLineWidth;
  BOOL bt_bThinning;        // the line thins from age 0.6 on
};

// Sparks shot forward from the centre that slow and fall back behind the projectile, each
// repeating every 0.6 s from its own phase: squares while young, lines after.
void DrawBeastTrail(CEntity *pen, const BeastTrail &bt, FLOAT fSize, FLOAT fForward, FLOAT fUp, INDEX ct)
{
  ct = ParticleCount(ct);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const CPlacement3D pl = pen->GetLerpedPlacement();
  FLOATmatrix3D m;
  MakeRotationMatrixFast(m, pl.pl_aOrientation);
  const FLOAT3D vRight = m.GetColumn(1), vUp = m.GetColumn(2), vForward = -m.GetColumn(3);
  const FLOAT3D vCenter = pl.pl_vPosition + vForward * fForward + vUp * fUp;

  Particle_PrepareTexture(bt.bt_ptoTexture, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 2048, 0, 0);
  for (INDEX n = 0; n < ct; n++) {
    const FLOAT3D &s = afStarsPositions[n];
    const auto position = [&](FLOAT t) {
      const FLOAT fAlong = (2.0f * s(2) + bt.bt_fSpeedAdd) * 1.2f * t - bt.bt_fBrake * t * t;
      return vCenter + vRight * (s(1) * t * fSize * 1.5f) + vUp * (s(3) * t * fSize * 1.5f) + vForward * fAlong;
    };
    const FLOAT t = ParticleFrac((afTimeOffsets[n] + tmNow) / 0.6f);
    const INDEX u = std::min((INDEX)std::lround(t * 8192.0f), (INDEX)8191);
    const COLOR col = ParticleGradient(*bt.bt_ptoGradient, u);
    if (t <= 0.4f) {
      Particle_RenderSquare(position(t), 0.5f, 360.0f * t, col);
    } else {
      const FLOAT fWidth = bt.bt_bThinning && t > 0.6f ? (1.0f - t) * 2.5f * bt.bt_fLineWidth : bt.bt_fLineWidth;
      Particle_RenderLine(position(t - bt.bt_fLineAge), position(t), fWidth, col);
    }
  }
  Particle_Flush();
}

}  // namespace

void Particles_BeastProjectileTrail(CEntity *pen, FLOAT fSize, FLOAT fForward, INDEX ct)
{
  const BeastTrail bt = {&_toBeastProjectileTrailTexture, &_toBeastProjectileTrailGradient, 2.0f, 10.0f, 0.25f, 0.4f, FALSE};
  DrawBeastTrail(pen, bt, fSize, fForward, 0.0f, ct);
}

void Particles_BeastBigProjectileTrail(CEntity *pen, FLOAT fSize, FLOAT fForward, FLOAT fUp, INDEX ct)
{
  const BeastTrail bt = {&_toBeastBigProjectileTrailTexture, &_toBeastBigProjectileTrailGradient, 3.0f, 15.0f, 0.125f, 0.6f, TRUE};
  DrawBeastTrail(pen, bt, fSize, fForward, fUp, ct);
}
