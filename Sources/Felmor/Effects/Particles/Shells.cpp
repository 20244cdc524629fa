// The player's ejected shells, breath bubbles and smoke puffs: the 32 records of its ring, each
// drawn from the time since its launch until its kind's lifetime is over. A record needs no
// update: its launch time (q) and its place in the ring (e) pick its values in the shared
// tables, so a shell tumbles and a puff turns the same way in every frame.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/Player.h>

#include <cmath>

void MakeBaseFromVector(const FLOAT3D &vY, FLOAT3D &vX, FLOAT3D &vZ)
{
  const FLOAT3D vAxis = std::fabs(vY(2)) > 0.5f ? FLOAT3D(1.0f, 0.0f, 0.0f) : FLOAT3D(0.0f, 1.0f, 0.0f);
  vX = vAxis * vY;
  vX.Normalize();
  vZ = vX * vY;
  vZ.Normalize();
}

namespace {

// The shared table of positions at any index, by the short name the formulas below use.
const FLOAT3D &R(INDEX i)
{
  return ParticleStar(i);
}

// White with an alpha of 0 .. 1, limited to it.
COLOR WhiteWithAlpha(FLOAT fAlpha)
{
  return 0xFFFFFF00UL | (COLOR)(Clamp(fAlpha, 0.0f, 1.0f) * 255.0f);
}

// The drift a launch velocity gives smoke and bubbles: fast at first, slowing to a stop.
FLOAT3D Drift(const ShellLaunchData &sld, FLOAT tmAge)
{
  return sld.sld_vVelocity * (tmAge / (tmAge * tmAge + 1.0f));
}

// What the shells need of the player whose ring they are: its gravity, and where its weapon is
// this frame.
struct ShellOwner {
  CEntity *so_pen;
  FLOAT3D so_vGravityDir;
  FLOAT so_fGravityAcceleration;

  explicit ShellOwner(CEntity *pen)
    : so_pen(pen), so_vGravityDir(((CMovableEntity *)pen)->en_vGravityDir),
      so_fGravityAcceleration(((CMovableEntity *)pen)->en_fGravityAcceleration)
  {
  }
  // the placement of a point of the weapon's view
  void WeaponPlacement(const FLOAT3D &vRelative, CPlacement3D &pl) const
  {
    ((CPlayer *)so_pen)->GetLerpedWeaponPosition(vRelative, pl);
  }
};

// One record at its age, e its place in the ring; nothing when its kind does not show at that age.
void RenderShell(const ShellOwner &so, const ShellLaunchData &sld, INDEX e, FLOAT tmAge)
{
  // an empty record's launch time, -100, gives a negative base, which the tables take wrapped
  const INDEX q = ParticleModulo(sld.sld_tmStart * 1234.0f, PARTICLE_TABLE_SIZE);
  const FLOAT3D &vUp = sld.sld_vUpDir;
  // smoke puffs take one of four cells of the atlas' third row by their place in the ring
  const INDEX iSmokeColumn = (e & 3) + 4;
  switch (sld.sld_iKind) {
    case SLK_BULLET_SHELL:
    case SLK_SHOTGUN_SHELL: {
      if (tmAge > 1.5f) {
        return;
      }
      // sixteen frames of tumbling, eight times over; the shotgun's four rows lower
      const INDEX iFrame = ParticleModulo(tmAge / 1.5f * 16.0f * 8.0f, 16);
      Particle_SetTexturePart(256, 256, iFrame & 3, iFrame / 4 + (sld.sld_iKind == SLK_SHOTGUN_SHELL ? 4 : 0));
      const FLOAT3D vPos = sld.sld_vPosition + sld.sld_vVelocity * tmAge +
                           so.so_vGravityDir * (so.so_fGravityAcceleration * tmAge * tmAge * 0.5f);
      Particle_RenderSquare(vPos, 0.05f, 0.0f, 0xFFFFFFFFUL);
      return;
    }
    case SLK_BUBBLE: {
      if (tmAge > 4.0f) {
        return;
      }
      Particle_SetTexturePart(512, 512, 2, 0);
      FLOAT3D vX, vZ;
      MakeBaseFromVector(vUp, vX, vZ);
      // it wobbles in the plane across its way up
      const FLOAT fWobbleAngle = R(q + 2)(1) * PARTICLE_PI;
      const FLOAT fWobble = std::min(R(q + 1)(2) + tmAge + 0.5f, 2.0f) / 64.0f * std::sin(R(q)(3) * tmAge * 2.0f + R(q)(2));
      const FLOAT3D vPos = sld.sld_vPosition + vX * (fWobble * std::cos(fWobbleAngle)) +
                           vZ * (fWobble * std::sin(fWobbleAngle)) + vUp * (tmAge * 0.25f * (R(q)(2) * 0.125f + 0.8f)) +
                           Drift(sld, tmAge);
      Particle_RenderSquare(vPos, R(q + 3)(2) * 0.01f + 0.02f, 0.0f, 0xFFFFFFFFUL);
      return;
    }
    case SLK_BARREL_SMOKE: {
      // puffs of one burst start one after another
      if (!(tmAge > 0.0f && tmAge < 1.0f)) {
        return;
      }
      Particle_SetTexturePart(256, 256, iSmokeColumn, 2);
      const FLOAT3D vPos = sld.sld_vPosition + vUp * ((R(q)(1) * 0.5f + 0.5f) * tmAge) + Drift(sld, tmAge);
      const FLOAT fSize = (tmAge / (R(q + 1)(1) * 2.0f + 5.0f) + 0.0125f) * sld.sld_fScale;
      const FLOAT fAlpha = std::min((1.0f - tmAge) / (R(q + 1)(1) * 2.0f + 4.0f) * sld.sld_fScale, 1.0f);
      Particle_RenderSquare(vPos, fSize, R(e)(2) * 200.0f * tmAge, WhiteWithAlpha(fAlpha));
      return;
    }
    case SLK_MUZZLE_SMOKE: {
      if (!(tmAge < 1.0f)) {
        return;
      }
      Particle_SetTexturePart(256, 256, iSmokeColumn, 2);
      const FLOAT3D vPos = sld.sld_vPosition + vUp * ((R(q)(1) * 2.0f + 1.5f) * tmAge) + Drift(sld, tmAge);
      Particle_RenderSquare(vPos, tmAge + 0.25f, R(e)(2) * 300.0f * tmAge,
                            WhiteWithAlpha((1.0f - tmAge) / (R(q + 1)(1) * 2.0f + 4.0f)));
      return;
    }
    case SLK_WEAPON_SMOKE: {
      // follows the weapon: its position is one of the weapon's view
      if (!(tmAge > 0.0f && tmAge < 1.0f)) {
        return;
      }
      CPlacement3D plWeapon;
      so.WeaponPlacement(sld.sld_vPosition, plWeapon);
      FLOATmatrix3D mWeapon;
      MakeRotationMatrixFast(mWeapon, plWeapon.pl_aOrientation);
      Particle_SetTexturePart(256, 256, iSmokeColumn, 2);
      const FLOAT3D vPos = plWeapon.pl_vPosition + mWeapon.GetColumn(2) * ((R(q)(1) * 0.25f + 0.3f) * tmAge);
      const FLOAT fSize = tmAge / ((R(q + 1)(1) + 0.5f) * 10.0f + 10.0f) + 0.0025f;
      Particle_RenderSquare(vPos, fSize, R(e)(2) * 500.0f * tmAge,
                            WhiteWithAlpha((1.0f - tmAge) / (R(q + 1)(1) * 2.0f + 4.0f)));
      return;
    }
    default:
      return;
  }
}

}  // namespace

void Particles_EmptyShells(CEntity *penPlayer, const ShellLaunchData *asldData)
{
  const ShellOwner so(penPlayer);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  Particle_PrepareTexture(&_toPlayerParticles, PBT_ALPHA_BLEND);
  for (INDEX e = 0; e < MAX_FLYING_SHELLS; e++) {
    RenderShell(so, asldData[e], e, tmNow - asldData[e].sld_tmStart);
  }
  Particle_Flush();
}
