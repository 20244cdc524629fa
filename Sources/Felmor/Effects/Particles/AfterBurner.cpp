// Afterburner flames behind flying objects and a burning rocket motor, from gradients that hold
// their colours and size curves; the meteor's streak; and the twister's and the wind blast's
// spirals.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Physics/Movable.h>

#include <algorithm>

namespace {

const INDEX AFTERBURNER_SLOTS = 32;
const INDEX GRADIENT_ENTRIES = 256;
const INDEX MAX_ROCKET_PARTICLES = 1024;   // the time offsets' table

// A gradient row read as 256 entries: entry c is the texel at floor(c x width / 256), so a
// gradient of any width fills the row and none is read past; a row the texture lacks reads 0.
void FetchGradientRow(CTextureObject &to, INDEX iRow, COLOR acol[GRADIENT_ENTRIES])
{
  CTextureData *ptd = to.GetData();
  ULONG *pul = ptd != NULL && iRow < ptd->GetPixHeight() ? ptd->GetRowPointer(iRow) : NULL;
  const INDEX pixWidth = ptd != NULL ? ptd->GetPixWidth() : 0;
  for (INDEX c = 0; c < GRADIENT_ENTRIES; c++) {
    acol[c] = pul != NULL ? __builtin_bswap32(pul[(SLONG)((int64_t)c * pixWidth / GRADIENT_ENTRIES)]) : 0;
  }
}

// An afterburner gradient: colours of the head, the flare and the smoke, and their size curves
// in the alpha of rows 4, 8 and 12, as alpha / 255.
struct AfterBurnerGradient {
  COLOR ag_acolHead[GRADIENT_ENTRIES], ag_acolFlare[GRADIENT_ENTRIES], ag_acolSmoke[GRADIENT_ENTRIES];
  FLOAT ag_afHead[GRADIENT_ENTRIES], ag_afFlare[GRADIENT_ENTRIES], ag_afSmoke[GRADIENT_ENTRIES];

  explicit AfterBurnerGradient(CTextureObject &to)
  {
    COLOR acol[GRADIENT_ENTRIES];
    FetchGradientRow(to, 0, ag_acolHead);
    FetchGradientRow(to, 1, ag_acolFlare);
    FetchGradientRow(to, 2, ag_acolSmoke);
    const struct {
      INDEX iRow;
      FLOAT *af;
    } aCurves[] = {{4, ag_afHead}, {8, ag_afFlare}, {12, ag_afSmoke}};
    for (const auto &cv : aCurves) {
      FetchGradientRow(to, cv.iRow, acol);
      for (INDEX c = 0; c < GRADIENT_ENTRIES; c++) {
        cv.af[c] = (acol[c] & 0xFF) / 255.0f;
      }
    }
  }
};

CTextureObject &AfterBurnerGradientOf(INDEX iKind)
{
  return iKind == 2 ? _toAfterBurnerGradientMeteor : (iKind == 1 ? _toAfterBurnerGradientBlue : _toAfterBurnerGradient);
}

FLOAT3D HalfGravity(CEntity *pen)
{
  const CMovableEntity *pmen = ParticleMovable(pen);
  if (pmen == NULL) {
    return FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  return pmen->en_vGravityDir * (pmen->en_fGravityAcceleration * 0.5f);
}

// The trail's smoke and flares from the ring (every colour's alpha scaled by ubAlpha / 255) and
// the glowing head over its four newest positions: the gradient's colours tinted, or (the run
// afterburner's) one colour.
void DrawAfterBurner(CEntity *pen, FLOAT fSize, INDEX iKind, UBYTE ubAlpha, BOOL bGradientHead, COLOR colHead)
{
  const CLastPositions &lp = *pen->GetLastPositions(AFTERBURNER_SLOTS);
  const INDEX ct = lp.lp_ctUsed;
  const AfterBurnerGradient ag(AfterBurnerGradientOf(iKind));
  const FLOAT fLerp = _pTimer->tm_fLerp;
  const FLOAT3D vG = HalfGravity(pen);
  const auto Faded = [ubAlpha](COLOR col) {
    return ubAlpha == 255 ? col : (col & 0xFFFFFF00) | (UBYTE)((col & 0xFF) * ubAlpha / 255);
  };

  Particle_PrepareTexture(&_toAfterBurner, PBT_ALPHA_BLEND);
  for (INDEX j = ct - 1; j >= 2; j--) {
    const FLOAT3D &vP = lp.GetPosition(j), &vNext = lp.GetPosition(j - 1);
    if (vP == vNext) {
      continue;
    }
    const FLOAT a = (j - 1 + fLerp) * 0.05f;
    const INDEX c = (INDEX)(a / 1.6f * 255.0f);
    // the slot that holds the position, fixed while the position stays in the ring
    const INDEX iSlot = ((lp.lp_iLast - j) % lp.lp_ctPositions + lp.lp_ctPositions) % lp.lp_ctPositions;
    const FLOAT3D &r = ParticleStar(iSlot);
    const FLOAT3D vFall = vG * (a * a / 32.0f);
    Particle_SetTexturePart(512, 512, 1, 0);
    Particle_RenderSquare(vP + FLOAT3D(r(2), r(3), r(1)) * 5.0f * a + vFall, (ag.ag_afSmoke[c] * 2.5f + 0.5f) * fSize,
                          120.0f * a * r(3) + 360.0f * r(2), Faded(ag.ag_acolSmoke[c]));
    Particle_SetTexturePart(512, 512, 0, 0);
    Particle_RenderSquare((vP + vNext) * 0.5f + r * 3.0f * a + vFall, (ag.ag_afFlare[c] * 2.0f + 0.5f) * fSize,
                          360.0f * r(1), Faded(ag.ag_acolFlare[c]));
  }
  Particle_Flush();
  if (IsOfClass(pen, "PyramidSpaceShip")) {
    return;
  }

  Particle_PrepareTexture(&_toAfterBurnerHead, PBT_ADDITIVE_ALPHA);
  Particle_SetTexturePart(1024, 1024, 0, 0);
  FLOAT3D vPrevious = lp.GetPosition(4);
  for (INDEX g = 3; g >= 0; g--) {
    const FLOAT3D &vP = lp.GetPosition(g);
    if (vP != vPrevious) {
      for (INDEX n = 3; n >= 0; n--) {
        const FLOAT w = (fLerp + g + 0.25f * n) / 5.0f;
        const INDEX c = (INDEX)(255.0f * w);
        Particle_RenderSquare(vP + (vPrevious - vP) * (0.25f * n), ag.ag_afHead[c] * 2.0f * fSize,
                              360.0f * (w + ParticleStar(n)(1)),
                              bGradientHead ? MulColors(ag.ag_acolHead[c], colHead) : colHead);
      }
    }
    vPrevious = vP;
  }
  Particle_Flush();
}

// A spiral of particles and short lines rising through a gradient's colours: the twister and
// the wind blast.
struct Spiral {
  INDEX sp_ct;
  FLOAT3D sp_vBase, sp_vAlong, sp_vSide, sp_vSide2;   // the spiral runs along sp_vAlong
  FLOAT sp_fRate;                                      // passes a second
  FLOAT sp_fFade;
  BOOL sp_bBlast;
  FLOAT sp_fGrowth, sp_fSize;
};

void DrawSpiral(CEntity *pen, const Spiral &sp)
{
  COLOR acolRadius[GRADIENT_ENTRIES], acolSize[GRADIENT_ENTRIES];
  FetchGradientRow(_toTwisterGradient, 1, acolRadius);
  FetchGradientRow(_toTwisterGradient, 2, acolSize);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  Particle_PrepareTexture(&_toTwister, PBT_ALPHA_BLEND);
  for (INDEX v = 0; v < sp.sp_ct; v++) {
    const INDEX k = ParticleTableIndex(v + (INDEX)(pen->en_ulID & (PARTICLE_TABLE_SIZE - 1)));
    const FLOAT3D &r = ParticleStar(k);
    const FLOAT b = ParticleFrac((ParticleTimeOffset(v) + tmNow) * sp.sp_fRate);
    const INDEX c = (INDEX)(255.0f * b);
    const FLOAT fRadius = sp.sp_bBlast ? 3.0f : (acolRadius[c] & 0xFF) / 255.0f * 8.0f;
    const FLOAT fLength = (r(1) + 0.5f) * 2.0f + 25.0f;
    const auto Point = [&](FLOAT x) {
      const FLOAT fAngle = 5760.0f * x * PARTICLE_PI / 180.0f;
      return sp.sp_vBase + sp.sp_vAlong * fLength * x + sp.sp_vSide * fRadius * std::sin(fAngle) +
             sp.sp_vSide2 * fRadius * std::cos(fAngle);
    };
    const FLOAT3D vA = Point(b), vB = Point(b + (b + 0.5f) * 0.05f);
    FLOAT fSize;
    if (sp.sp_bBlast) {
      fSize = k % 7 <= 2 ? 3.0f : 0.375f;
    } else {
      fSize = (r(2) * 0.125f + 1.0f) * ((acolSize[c] & 0xFF) / 255.0f) * 8.0f * sp.sp_fGrowth * sp.sp_fSize;
      if (k % 7 >= 3) {
        fSize /= 8.0f;
      }
    }
    const COLOR colTexel = ParticleGradient(_toTwisterGradient, (INDEX)((r(3) + 0.5f) * 1024.0f));
    const COLOR colAlpha = ParticleGradient(_toTwisterGradient, std::min((INDEX)(1024.0f * b), (INDEX)1023));
    const COLOR col = (colTexel & 0xFFFFFF00) | (UBYTE)((colAlpha & 0xFF) * 0.75f * sp.sp_fFade);
    Particle_SetTexturePart(128, 128, k % 7 + 1, 0);
    Particle_RenderSquare(vA, fSize, (r(2) + 1.0f) * 360.0f * b * 32.0f + 360.0f * r(1), col);
    Particle_SetTexturePart(128, 128, 0, 0);
    Particle_RenderLine(vA, vB, (2.0f * b + 0.25f) * (sp.sp_bBlast ? 1.0f : sp.sp_fSize), col);
  }
  Particle_Flush();
}

// 1 before the fade start, falling to 0 over two seconds.
FLOAT SpiralFade(FLOAT tmNow, FLOAT tmFade) { return Clamp(1.0f - (tmNow - tmFade) / 2.0f, 0.0f, 1.0f); }

}  // namespace

CLastPositions *Particles_AfterBurner_Prepare(CEntity *pen) { return pen->GetLastPositions(AFTERBURNER_SLOTS); }

// The head fades in over half a second from the start time.
void Particles_AfterBurner(CEntity *pen, FLOAT tmStart, FLOAT fSize, INDEX iKind)
{
  const FLOAT e = _pTimer->GetLerpedCurrentTick() - tmStart;
  const FLOAT f = e <= 0.0f ? 0.0f : (e < 0.5f ? 2.0f * e : 1.0f);
  const UBYTE ub = (UBYTE)(255.0f * f);
  DrawAfterBurner(pen, fSize, iKind, 255, TRUE, ParticleGrey(ub, ub));
}

// Opaque until six seconds before the end, then fading to nothing; the head white.
void Particles_RunAfterBurner(CEntity *pen, FLOAT tmEnd, FLOAT fSize, INDEX iKind)
{
  const FLOAT fLeft = tmEnd - _pTimer->GetLerpedCurrentTick();
  const UBYTE ubAlpha = fLeft < 6.0f ? ParticleByte(fLeft / 6.0f * 255.0f) : 255;
  DrawAfterBurner(pen, fSize, iKind, ubAlpha, FALSE, ParticleGrey(255, ubAlpha));
}

// Flames and a hot core rising along the entity's up axis, ct of each (at most 1024).
void Particles_RocketMotorBurning(CEntity *pen, FLOAT fTimeFactor, FLOAT3D vStretch, FLOAT fSize, FLOAT fCount)
{
  (void)fTimeFactor;
  if (Particle_GetMipFactor() > 13.0f) {
    return;
  }
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
  const FLOAT3D vCentre = pen->GetLerpedPlacement().pl_vPosition;
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const AfterBurnerGradient ag(_toAfterBurnerGradient);
  const FLOAT n = fCount;
  const INDEX ct = n > 0.0f ? (n < MAX_ROCKET_PARTICLES ? (INDEX)std::ceil(n) : MAX_ROCKET_PARTICLES) : 0;
  const INDEX iID = (INDEX)(pen->en_ulID & (PARTICLE_TABLE_SIZE - 1));
  // a smoke square and a flare just below it, of phase h
  const auto Pair = [&](const FLOAT3D &vPos, const FLOAT3D &r, FLOAT fSmokeSize, FLOAT fFlareSize, FLOAT h, INDEX c) {
    Particle_SetTexturePart(512, 512, 1, 0);
    Particle_RenderSquare(vPos, fSmokeSize, 120.0f * h * r(3) + 360.0f * r(2), ag.ag_acolSmoke[c]);
    Particle_SetTexturePart(512, 512, 0, 0);
    Particle_RenderSquare(vPos - vUp * 0.1f, fFlareSize, 360.0f * r(1), ag.ag_acolFlare[c]);
  };

  Particle_PrepareTexture(&_toAfterBurner, PBT_ALPHA_BLEND);
  for (INDEX i = 0; i < ct; i++) {
    const FLOAT h = ParticleFrac((afTimeOffsets[i] * 0.15f / n + i * 1.5f / n + tmNow) * 2.0f / 3.0f);
    const FLOAT3D &r = ParticleStar(iID + i);
    const FLOAT3D vSpread(0.75f * r(1) * vStretch(1) * vStretch(3), 0.5f * r(2) * vStretch(2) * vStretch(3),
                          0.75f * r(3) * vStretch(3));
    const FLOAT fHeight = (std::log(h + 0.01f) * 0.202f + 0.926f + 0.2f) * 60.0f;
    const FLOAT fDistance = (r(1) + 0.5f) * 10.0f + 25.0f;
    const INDEX c = (INDEX)(255.0f * h);
    Pair(vCentre + vUp * fHeight + vSpread * fDistance * h, r, (4.5f * h + 3.0f) * fSize, (4.0f * h + 2.5f) * fSize, h, c);
  }
  Particle_Flush();

  Particle_PrepareTexture(&_toAfterBurner, PBT_ADDITIVE_ALPHA);
  for (INDEX i = 0; i < ct; i++) {
    const FLOAT h = ParticleFrac(afTimeOffsets[i] * 0.1f / n + i / n + tmNow);
    const FLOAT3D &r = ParticleStar(iID + i + 3);
    const FLOAT3D vSpread(0.15f * r(1), 0.01f * r(2), 0.15f * r(3));
    const FLOAT fHeight = (std::log(h + 0.01f) * 0.202f + 0.926f) * 60.0f / 1.75f;
    const FLOAT fDistance = (r(1) + 0.5f) * 2.0f + 25.0f;
    const INDEX c = (INDEX)(255.0f * h);
    Pair(vCentre + vUp * fHeight + vSpread * fDistance * h, r,
         (ag.ag_afSmoke[c] * 2.5f + 1.5f) * fSize * 0.6f, (ag.ag_afFlare[c] * 2.0f + 1.5f) * fSize * 0.6f, h, c);
  }
  Particle_Flush();
}

// A bright streak along the meteor's velocity.
void Particles_MeteorTrail(CEntity *pen, FLOAT fStretch, FLOAT fLength, FLOAT3D vSpeed)
{
  (void)fStretch;
  (void)fLength;
  const FLOAT3D vCentre = pen->GetLerpedPlacement().pl_vPosition;
  Particle_PrepareTexture(&_toMeteorTrail, PBT_ADDITIVE);
  Particle_SetTexturePart(1024, 2048, 0, 0);
  Particle_RenderLine(vCentre - vSpeed * 0.075f, vCentre + vSpeed * 0.05f, 3.0f, 0xFFFFFFFF);
  Particle_Flush();
}

// 128 particles spiralling up around the entity's up axis; grown a second after the grow start,
// widening and fading over two seconds from the fade start.
void Particles_Twister(CEntity *pen, FLOAT fStretch, FLOAT tmGrowStart, FLOAT tmFadeStart, FLOAT fParticleSize)
{
  const FLOAT fMip = Particle_GetMipFactor();
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT e = Clamp(tmNow - tmGrowStart, 0.0f, 1.0f);
  const FLOAT f = SpiralFade(tmNow, tmFadeStart);
  const FLOAT W = (2.0f - f) * (2.0f - f) * (2.0f - f);
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vX(m(1, 1), m(2, 1), m(3, 1)), vY(m(1, 2), m(2, 2), m(3, 2)), vZ(m(1, 3), m(2, 3), m(3, 3));
  Spiral sp;
  sp.sp_ct = 128;
  sp.sp_vBase = pen->GetLerpedPlacement().pl_vPosition;
  sp.sp_vAlong = vY * fStretch * e;
  sp.sp_vSide = vX * fStretch * e * W;
  sp.sp_vSide2 = vZ * fStretch * e * W;
  sp.sp_fRate = 0.1f;
  sp.sp_fFade = f;
  sp.sp_bBlast = FALSE;
  sp.sp_fGrowth = e;
  sp.sp_fSize = fParticleSize / (std::max(7.0f - fMip, 0.0f) * 0.5f + 1.0f);
  DrawSpiral(pen, sp);
}

// 16 particles spiralling along the entity's X axis, widening and fading from the fade start.
void Particles_Windblast(CEntity *pen, FLOAT fStretch, FLOAT tmFadeStart)
{
  const FLOAT f = SpiralFade(_pTimer->GetLerpedCurrentTick(), tmFadeStart);
  const FLOAT W = (2.0f - f) * (2.0f - f) * (2.0f - f);
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vX(m(1, 1), m(2, 1), m(3, 1)), vY(m(1, 2), m(2, 2), m(3, 2)), vZ(m(1, 3), m(2, 3), m(3, 3));
  Spiral sp;
  sp.sp_ct = 16;
  sp.sp_vBase = pen->GetLerpedPlacement().pl_vPosition - vX * fStretch * W * 12.0f;
  sp.sp_vAlong = vX * fStretch * W * 0.75f;
  sp.sp_vSide = vY * fStretch;
  sp.sp_vSide2 = vZ * fStretch * W;
  sp.sp_fRate = 0.5f;
  sp.sp_fFade = f;
  sp.sp_bBlast = TRUE;
  sp.sp_fGrowth = 1.0f;
  sp.sp_fSize = 1.0f;
  DrawSpiral(pen, sp);
}
