// What flies out of a hit body or object: blood, bones, feathers, stones, splinters, sparks and
// the like, as the spray type says and the session's gore word allows; and the leaves that fall
// off a hit tree.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Network/Network.h>

namespace {

// How each spray type looks: its texture (NULL: the blood texture the gore word chooses), how
// strongly the damage throws it, how strongly it falls, its size and its spin in degrees a second.
struct SprayLook {
  CTextureObject *sl_pto;
  FLOAT sl_fPower, sl_fGravity;
  FLOAT sl_fSize;
  FLOAT sl_fSpin;
};

// By SprayParticlesType, 1 to 16; types 0 and 12 draw nothing.
const SprayLook _aslSprays[] = {
  {NULL, 0.0f, 0.0f, 0.0f, 0.0f},                                     // 0 none
  {NULL, 1.0f, 1.0f, 1.0f, 0.0f},                                     // 1 blood
  {&_toBonesSprayTexture, 1.0f, 1.0f, 1.0f / 1.5f, 0.0f},             // 2 bones
  {&_toFeatherSprayTexture, 2.0f, 1.0f, 0.5f, 200.0f},                // 3 feather, blood from particle 8
  {&_toStonesSprayTexture, 3.0f, 1.0f, 0.1f, 200.0f},                 // 4 stones
  {&_toWoodSprayTexture, 6.0f, 3.0f, 0.15f, 300.0f},                  // 5 wood
  {NULL, 1.0f, 1.0f, 1.0f, 0.0f},                                     // 6 slime
  {&_toLavaSprayTexture, 3.0f, 1.0f, 1.0f / 12.0f, 200.0f},           // 7 lava stones
  {&_toMetalSprayTexture, 1.0f, 1.0f, 1.0f / 32.0f, 200.0f},          // 8 electricity sparks
  {&_toBeastProjectileSprayTexture, 3.0f, 1.0f, 1.0f / 12.0f, 200.0f},  // 9 beast projectile spray
  {&_toLavaSprayTexture, 0.75f, 1.0f, 1.0f / 12.0f, 200.0f},          // 10 small lava stones
  {&_toAirSprayTexture, 1.0f, 1.0f, 1.0f, 0.0f},                      // 11 air
  {NULL, 0.0f, 0.0f, 0.0f, 0.0f},                                     // 12 electricity without blood
  {&_toLarvaProjectileSpray, 2.0f, 1.0f, 1.0f, 0.0f},                 // 13 plasma
  {NULL, 1.0f, 1.0f, 1.0f, 0.0f},                                     // 14 goo
  {&_toWoodSprayTexture, 1.0f, 4.0f, 0.2f, 1000.0f},                  // 15 tree
  {&_toStonesSprayTexture, 2.0f, 2.0f, 0.05f, 50.0f},                 // 16 coloured stone
};
const INDEX SPRAY_BLOOD = 1, SPRAY_FEATHER = 3, SPRAY_SLIME = 6, SPRAY_ELECTRICITY_WO_BLOOD = 12, SPRAY_GOO = 14,
            SPRAY_TREE = 15;

INDEX GoreWord(void) { return ((const INDEX *)_pNetwork->GetSessionProperties())[34]; }

CTextureObject &BloodTexture(INDEX iGore) { return iGore == 3 ? _toFlowerSprayTexture : _toBloodSprayTexture; }

// HSVToColor of three values, each truncated and taken modulo 256, with the alpha.
COLOR SprayHSV(FLOAT fH, FLOAT fS, FLOAT fV, UBYTE ubAlpha)
{
  return HSVToColor(ParticleByte(fH), ParticleByte(fS), ParticleByte(fV)) | ubAlpha;
}

// Blood as the gore word paints it: green, red, or white (flowers and anything else).
COLOR BloodColor(INDEX iGore, FLOAT x, UBYTE ubAlpha)
{
  const UBYTE ub = (UBYTE)(128.0f + 64.0f * x);
  return iGore == 1 ? ParticleRGBA(0, ub, 0, ubAlpha) : (iGore == 2 ? ParticleRGBA(ub, 0, 0, ubAlpha) : 0xFFFFFFFF);
}

// The colour of particle i of a spray; r is its random entry R(i + 10 x start).
COLOR SprayColor(INDEX iType, INDEX i, INDEX iGore, const FLOAT3D &r, UBYTE a, FLOAT tmStarted, COLOR colMultiply)
{
  const FLOAT x = r(1), y = r(2), z = r(3);
  switch (iType) {
    case 1: return BloodColor(iGore, x, a);
    case 2: return SprayHSV(16.0f * x + 8.0f, 64.0f * (y + 0.5f) + 96.0f, 64.0f * z + 64.0f, a);
    case 3: return i < 8 ? SprayHSV(16.0f * x + 32.0f, 0.0f, 192.0f * z + 159.0f, a) : BloodColor(iGore, x, a);
    case 4: return SprayHSV(16.0f * x + 24.0f, 64.0f * (y + 0.5f) + 32.0f, 128.0f * z + 196.0f, a);
    case 5:
    case 15: return SprayHSV(16.0f * x + 16.0f, 32.0f * (y + 0.5f) + 96.0f, 96.0f * z + 96.0f, a);
    case 6: return iGore == 3 ? 0xFFFFFFFF : ParticleRGBA(0, (UBYTE)(128.0f + 64.0f * x), 0, a);
    case 8: return SprayHSV(16.0f * x + 180.0f, 0.0f, 255.0f, a);
    case 11: return 0xFFFFFF00 | (a / 2);
    case 13: return 0xFFFFFFFF;
    case 14: return iGore == 3 ? 0xFFFFFFFF : ParticleRGBA((UBYTE)(128.0f + 64.0f * x), 0x80, 0x0C, a);
    case 16: {
      UBYTE ubH, ubS, ubV;
      ColorToHSV(colMultiply, ubH, ubS, ubV);
      // the multiply colour's hue, saturation and value, each moved by a random amount
      const auto Channel = [&](UBYTE ub, FLOAT fScale, FLOAT fTableBase, INDEX iAxis) {
        const FLOAT3D &rShift = ParticleStar(ParticleModulo(tmStarted * fTableBase + i, PARTICLE_TABLE_SIZE));
        return (UBYTE)Clamp(std::trunc(ub + fScale * rShift(iAxis)), 0.0f, 255.0f);
      };
      return HSVToColor(Channel(ubH, 16.0f, 6.0f, 1), Channel(ubS, 64.0f, 7.0f, 2), Channel(ubV, 64.0f, 8.0f, 3)) | a;
    }
    default: return 0xFFFFFF00 | a;   // 7, 9, 10: white
  }
}

}  // namespace

// Sixteen particles that burst out along the spill, spread over a cone, fall and fade; they live
// 0.6 s and a second more for every unit of power.
void Particles_BloodSpray(INDEX iType, FLOAT3D vSource, FLOAT3D vGDir, FLOAT fGA, FLOATaabbox3D boxOwner,
                          FLOAT3D vSpilDirection, FLOAT tmStarted, FLOAT fDamagePower, COLOR colMultiply)
{
  if (iType <= 0 || iType >= (INDEX)ARRAYCOUNT(_aslSprays) || iType == SPRAY_ELECTRICITY_WO_BLOOD) {
    return;
  }
  const INDEX iGore = GoreWord();
  const BOOL bBlood = iType == SPRAY_BLOOD || iType == SPRAY_SLIME || iType == SPRAY_GOO;
  if (bBlood && iGore <= 0) {
    return;
  }
  const SprayLook &sl = _aslSprays[iType];
  Particle_PrepareTexture(sl.sl_pto != NULL ? sl.sl_pto : &BloodTexture(iGore), PBT_ALPHA_BLEND);

  // a negative power counts as none, so that every particle lives 0.6 s at least
  FLOAT fPower = (fDamagePower > 0.0f ? fDamagePower : 0.0f) * sl.sl_fPower;
  const FLOAT fGravity = fGA * sl.sl_fGravity;
  const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStarted;
  const FLOAT fBox = 0.8f + 0.1f * boxOwner.Size().Length();
  const INDEX iCell0 = ParticleModulo(tmStarted * 100.0f, 8);
  const INDEX iBase = ParticleModulo(tmStarted * 123.456f, PARTICLE_TABLE_SIZE);
  const FLOAT fSpill = vSpilDirection.Length();
  const FLOAT3D vFall = vGDir * (T * T * fGravity * 0.25f);
  const FLOAT fDistance = Clamp(Particle_GetMipFactor() * 0.25f, 0.05f, 1.0f);
  FLOAT fAccumulated = iType == SPRAY_TREE ? 20.0f : 0.0f;
  FLOAT fSizeFactor = sl.sl_fSize;

  for (INDEX i = 0; i < 16; i++) {
    if (iType == SPRAY_FEATHER && i == 8) {
      Particle_Flush();
      Particle_PrepareTexture(&BloodTexture(iGore), PBT_ALPHA_BLEND);
      fPower *= 0.5f;
      fSizeFactor = 1.0f;
    }
    Particle_SetTexturePart(256, 256, (iCell0 + i) % 8, 0);
    const FLOAT fLife = fPower + 0.6f;
    FLOAT fFade, fAlpha;
    if (T < 0.1f) {
      fFade = T / 0.1f;
      fAlpha = 1.0f;
    } else if (T <= 0.2f) {
      fFade = fAlpha = fLife < T ? 0.0f : 1.0f;
    } else {
      fFade = fAlpha = (fLife - T) / (fLife - 0.2f);
    }
    const FLOAT fSize = fDistance * fPower * fBox * fFade;

    const FLOAT3D &r = ParticleStar(iBase + i);
    FLOAT3D vDir(r(1) * 1.75f, r(2) + 1.0f, r(3) * 1.75f);
    vDir.SafeNormalize();
    fAccumulated += ParticleStar(16 + i)(1) * 0.5f;
    const FLOAT t = ((fLife - T) / fLife + fPower + fAccumulated) * T;
    const FLOAT3D vPos = vSource + (vDir * fSpill + vSpilDirection) * t + vFall;

    const UBYTE a = ParticleByte(fAlpha * 255.0f);
    const FLOAT3D &rLook = ParticleStar(ParticleModulo(i + tmStarted * 10.0f, PARTICLE_TABLE_SIZE));
    const COLOR col = SprayColor(iType, i, iGore, rLook, a, tmStarted, colMultiply);
    const FLOAT3D &rSize = ParticleStar(ParticleModulo(i + tmStarted * 50.0f, PARTICLE_TABLE_SIZE));
    const FLOAT fFinalSize = fSize * fSizeFactor * 0.25f * (rSize(2) * 0.5f + 1.0f);
    Particle_RenderSquare(vPos, fFinalSize, sl.sl_fSpin * T, MulColors(col, colMultiply));
  }
  Particle_Flush();
}

// 32 leaves at no damage, 32 more for every unit, 128 from 3 on; they start inside the tree's
// box, fly out, fall, and fade over the last of their five seconds. The source is not used.
void Particles_Leaves(CEntity *penTree, FLOATaabbox3D boxSize, FLOAT3D vSource, FLOAT fDamagePower, FLOAT fLaunchPower,
                      FLOAT3D vGDir, FLOAT fGA, FLOAT tmStarted, COLOR colMax)
{
  (void)vSource;
  const FLOAT fMissing = 3.0f - fDamagePower;
  const INDEX ct = fMissing >= 0.0f ? (INDEX)(128.0f - 32.0f * (fMissing < 3.0f ? fMissing : 3.0f)) : 128;
  Particle_PrepareTexture(&_toTreeSprayTexture, PBT_ALPHA_BLEND);
  const FLOAT3D vCentre = penTree->GetLerpedPlacement().pl_vPosition;
  const FLOAT3D vBox = boxSize.Size();
  if (ct > 0) {
    const FLOAT T = _pTimer->GetLerpedCurrentTick() - tmStarted;
    const FLOAT v = T / 5.0f;
    const UBYTE ubAlpha = (v <= 0.0f || v >= 1.0f) ? 0 : (v <= 0.8f ? 255 : ParticleByte((1.0f - v) / 0.2f * 255.0f));
    const INDEX iCell0 = ParticleModulo(tmStarted * 100.0f, 8);
    const FLOAT3D vFall = vGDir * fGA * T * T;
    const FLOAT k1 = tmStarted * 12356.789f, k2 = tmStarted * 21341.79f, k3 = tmStarted * 52672.79f,
                k4 = tmStarted * 83652.46f;
    UBYTE ubH, ubS, ubV;
    ColorToHSV(colMax, ubH, ubS, ubV);
    const auto Byte = [](FLOAT f) { return (UBYTE)Clamp(f, 0.0f, 255.0f); };
    for (INDEX i = 0; i < ct; i++) {
      const auto R = [i](FLOAT fBase) -> const FLOAT3D & {
        return ParticleStar(ParticleModulo((DOUBLE)fBase + i, PARTICLE_TABLE_SIZE));
      };
      const FLOAT3D &r1 = R(k1), &r2 = R(k2), &r3 = R(k3), &r4 = R(k4);
      Particle_SetTexturePart(256, 256, (iCell0 + i) % 8, 0);
      FLOAT3D vDir(2.0f * r1(1), 3.0f * (r1(2) + 1.0f), 2.0f * r1(3));
      vDir.SafeNormalize();
      const FLOAT fSpeed = r3(1) * 0.25f + 1.0f;
      const FLOAT3D vStart = vCentre + FLOAT3D(0.6f * r2(1) * vBox(1), (0.4f * r2(2) + 0.6f) * vBox(2), 0.6f * r2(3) * vBox(3));
      const FLOAT3D vPos = vStart + vDir * (fSpeed * fLaunchPower * T) + vFall;
      const COLOR col = HSVToColor(Byte((r4(2) * 0.125f + 1.0f) * ubH), Byte((r4(3) * 0.125f + 1.0f) * ubS),
                                   Byte((1.0f - (r4(3) + 0.5f) * 0.25f) * ubV)) | ubAlpha;
      Particle_RenderSquare(vPos, (r3(1) + 1.0f) * 0.5f, r3(2) * T * 600.0f, col);
    }
  }
  Particle_Flush();
}
