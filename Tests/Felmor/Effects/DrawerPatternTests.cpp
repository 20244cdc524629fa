// Every stateless drawer, the items' and the shells' with them, at the times, counts, sizes and
// places that entity data may give it: each batch it opens is flushed, no particle lies outside a
// batch, and, in the sanitizer build, no table or gradient is read outside its entries and no
// value is converted out of its range.

#include "ParticleTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Felmor/World/Global.h>

#include <algorithm>
#include <functional>

using namespace felmortest;

namespace {

class DrawerPatternTest : public DrawerTest {};

// What a case gives the drawers: the effect's start time (the view is set separately), a count
// (also a random base, a kind or a random offset), a second count for a drawer of two (beyond
// the tables where the first is within them, and within where it is beyond), a scalar (a size, a
// damage, a period, a divider, a life) and the place the entity stands at.
struct Inputs {
  FLOAT tmStart;
  INDEX ct;
  INDEX ctOther;
  FLOAT f;
  FLOAT3D vPlace;
};

struct Drawer {
  const char *strName;
  std::function<void(CEntity *, const Inputs &)> draw;
};

CPlacement3D At(const FLOAT3D &v)
{
  return CPlacement3D(v, ANGLE3D(30, -10, 5));
}

std::vector<Drawer> Drawers(void)
{
  const FLOATaabbox3D box(FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  return {
    {"romboid", [](CEntity *pen, const Inputs &) { Particles_RomboidTrail(pen); }},
    {"bomb", [](CEntity *pen, const Inputs &) { Particles_BombTrail(pen); }},
    {"firecracker", [](CEntity *pen, const Inputs &) { Particles_FirecrackerTrail(pen); }},
    {"spiral", [](CEntity *pen, const Inputs &) { Particles_SpiralTrail(pen); }},
    {"coloured stars", [](CEntity *pen, const Inputs &) { Particles_ColoredStarsTrail(pen); }},
    {"white line", [](CEntity *pen, const Inputs &) { Particles_WhiteLineTrail(pen); }},
    {"fireball", [](CEntity *pen, const Inputs &) { Particles_Fireball01Trail(pen); }},
    {"grenade", [](CEntity *pen, const Inputs &) { Particles_GrenadeTrail(pen); }},
    {"cannon ball", [](CEntity *pen, const Inputs &in) { Particles_CannonBall(pen, in.f); }},
    {"lava", [](CEntity *pen, const Inputs &) { Particles_LavaTrail(pen); }},
    {"lava bomb", [](CEntity *pen, const Inputs &in) { Particles_LavaBombTrail(pen, in.f); }},
    {"beast debris", [](CEntity *pen, const Inputs &in) { Particles_BeastProjectileDebrisTrail(pen, in.f); }},
    {"rocket", [](CEntity *pen, const Inputs &in) { Particles_RocketTrail(pen, in.f); }},
    {"beast", [](CEntity *pen, const Inputs &in) { Particles_BeastProjectileTrail(pen, in.f, 0.25f, in.ct); }},
    {"big beast", [](CEntity *pen, const Inputs &in) { Particles_BeastBigProjectileTrail(pen, in.f, 0.25f, in.f, in.ct); }},

    {"debris 1", [](CEntity *pen, const Inputs &in) { Particles_ExplosionDebris1(pen, in.tmStart, FLOAT3D(in.f, 1, 1), 0xFFFFFFFF); }},
    {"debris 2", [](CEntity *pen, const Inputs &in) { Particles_ExplosionDebris2(pen, in.tmStart, FLOAT3D(in.f, 1, 1), 0xFFFFFFFF); }},
    {"debris 3", [](CEntity *pen, const Inputs &in) { Particles_ExplosionDebris3(pen, in.tmStart, FLOAT3D(in.f, 1, 1), 0xFFFFFFFF); }},
    {"explosion smoke", [](CEntity *pen, const Inputs &in) { Particles_ExplosionSmoke(pen, in.tmStart, FLOAT3D(in.f, 1, 1), 0xFFFFFFFF); }},
    {"chimney", [](CEntity *pen, const Inputs &in) { Particles_ChimneySmoke(pen, in.ct, in.f, 8.0f); }},
    {"waterfall", [](CEntity *pen, const Inputs &in) { Particles_Waterfall(pen, in.ct, 1, 1, 1, 1, 0.5f, 8.0f, in.f); }},
    {"blood trail", [](CEntity *pen, const Inputs &) { Particles_BloodTrail(pen); }},
    {"fire breath", [](CEntity *pen, const Inputs &in) {
       Particles_FireBreath(pen, in.vPlace, in.vPlace + FLOAT3D(0, 0, -40), in.tmStart, in.tmStart + in.f);
     }},
    {"regeneration", [](CEntity *pen, const Inputs &in) {
       Particles_Regeneration(pen, in.tmStart, in.tmStart + in.f, in.f, in.ct & 1);
     }},
    {"flamethrower", [](CEntity *, const Inputs &in) {
       Particles_FlameThrower(At(in.vPlace), At(in.vPlace + FLOAT3D(0, 0, 3)), FLOAT3D(0, 0, -1), FLOAT3D(0, 0, -1), in.f,
                              0.05f, in.ct, 0);
       EXPECT_LE(_ctFlameThrowerParticles, MAX_FLAMETHROWER_PARTICLES);
       _ctFlameThrowerParticles = 0;
     }},
    {"muzzle fire", [](CEntity *, const Inputs &in) { Particles_FlameThrowerStart(At(in.vPlace), in.tmStart, in.tmStart + in.f); }},
    {"shooter flame", [](CEntity *, const Inputs &in) {
       Particles_ShooterFlame(At(in.vPlace), At(in.vPlace + FLOAT3D(0, 0, 3)), in.f, _pTimer->GetLerpedCurrentTick() - in.tmStart);
     }},

    {"damage smoke", [box](CEntity *pen, const Inputs &in) { Particles_DamageSmoke(pen, in.tmStart, box, in.f); }},
    {"metal parts", [box](CEntity *pen, const Inputs &in) { Particles_MetalParts(pen, in.tmStart, box, in.f); }},
    {"sparks", [](CEntity *pen, const Inputs &in) { Particles_ElectricitySparks(pen, in.tmStart, in.f, in.f, in.ct); }},
    {"running dust", [](CEntity *pen, const Inputs &) { Particles_RunningDust(pen); }},
    {"dust fall", [](CEntity *pen, const Inputs &in) { Particles_DustFall(pen, in.tmStart, FLOAT3D(in.f, 1, 1)); }},
    {"lava lump", [](CEntity *pen, const Inputs &in) { Particles_LavaErupting(pen, 1, in.f, 1, 1, 1, in.tmStart); }},
    {"ghostbuster", [](CEntity *, const Inputs &in) {
       Particles_Ghostbuster(in.vPlace, in.vPlace + FLOAT3D(in.f, 3, -in.f), 24, 2.0f, in.f, in.f);
     }},

    {"sand", [](CEntity *pen, const Inputs &in) { Particles_SandFlow(pen, 0.5f, 0.25f, in.f, in.tmStart, in.tmStart + 5, in.ct); }},
    {"water", [](CEntity *pen, const Inputs &in) { Particles_WaterFlow(pen, 0.5f, 0.25f, in.f, in.tmStart, in.tmStart + 5, in.ct); }},
    {"lava flow", [](CEntity *pen, const Inputs &in) { Particles_LavaFlow(pen, 0.5f, 0.25f, in.f, in.tmStart, in.tmStart + 5, in.ct); }},
    {"bullet spray", [](CEntity *, const Inputs &in) {
       Particles_BulletSpray(in.ct, in.vPlace, FLOAT3D(0, -1, 0), (EffectParticlesType)in.ct, in.tmStart, FLOAT3D(0, in.f, 0), 0.3f);
     }},

    {"obelisk", [](CEntity *pen, const Inputs &in) { Particles_DestroyingObelisk(pen, in.tmStart); }},
    {"pylon", [](CEntity *pen, const Inputs &in) { Particles_DestroyingPylon(pen, FLOAT3D(in.f, 0, 0), in.tmStart); }},
    {"hit ground", [](CEntity *pen, const Inputs &in) { Particles_HitGround(pen, in.tmStart, in.f); }},
    {"collect energy", [](CEntity *pen, const Inputs &in) { Particles_CollectEnergy(pen, in.tmStart, in.f); }},
    {"larva energy", [](CEntity *pen, const Inputs &in) { Particles_LarvaEnergy(pen, FLOAT3D(0, in.f, 0)); }},
    {"swirl", [](CEntity *pen, const Inputs &in) { Particles_GrowingSwirl(pen, in.f, in.tmStart); }},
    {"disappear dust", [](CEntity *pen, const Inputs &in) { Particles_DisappearDust(pen, in.f, in.tmStart); }},
    {"summoner", [](CEntity *pen, const Inputs &in) {
       Particles_SummonerExplode(pen, in.vPlace, in.f, 1.0f, in.tmStart, in.f);
     }},
    {"summoner projectile", [](CEntity *pen, const Inputs &in) {
       Particles_SummonerProjectileExplode(pen, in.f, in.tmStart, in.f, in.tmStart);
     }},
    {"battery smoke", [](CEntity *pen, const Inputs &in) { Particles_Smoke(pen, FLOAT3D(0, 0, in.f), in.ct, in.f, 0.4f, 2.5f, in.f); }},
    {"larva laser", [](CEntity *pen, const Inputs &in) { Particles_ExotechLarvaLaser(pen, in.vPlace, in.vPlace + FLOAT3D(0, 0, in.f)); }},
    {"sniper residue", [](CEntity *pen, const Inputs &in) { Particles_SniperResidue(pen, in.vPlace, in.vPlace + FLOAT3D(in.f, 0, 0)); }},

    {"stardust", [](CEntity *pen, const Inputs &in) { Particles_Stardust(pen, in.f, in.f, PT_STAR01, in.ct); }},
    {"rising", [](CEntity *pen, const Inputs &in) {
       Particles_Rising(pen, in.tmStart, in.tmStart + in.f, in.f, 1, in.f, 1, in.f, PT_STAR01, in.ct);
     }},
    {"item spiral", [](CEntity *pen, const Inputs &in) { Particles_Spiral(pen, in.f, in.f, PT_STAR01, in.ct); }},
    {"emanate", [](CEntity *pen, const Inputs &in) { Particles_Emanate(pen, in.f, 0.5f, PT_STAR01, in.ct, 8.0f); }},
    {"foam", [](CEntity *pen, const Inputs &in) { Particles_WaterfallFoam(pen, 1, 0, 1, 0.2f, in.f, in.f, in.f, in.ct); }},
    {"emanate plane", [](CEntity *pen, const Inputs &in) {
       Particles_EmanatePlane(pen, 1, 1, 1, 0.1f, in.f, in.f, PT_STAR01, in.ct, 8.0f);
     }},
    {"fountain", [](CEntity *pen, const Inputs &in) { Particles_Fountain(pen, in.f, 0.5f, PT_WATER01, in.ct); }},
    {"atomic", [](CEntity *pen, const Inputs &in) { Particles_Atomic(pen, in.f, 0.5f, PT_STAR01, in.ct); }},
    {"indicator", [](CEntity *pen, const Inputs &in) {
       Particles_PowerUpIndicator(pen, PT_STAR01, 0.1f, in.f, 0.5f, in.ct, in.ctOther);
     }},
    {"shells", [](CEntity *pen, const Inputs &in) {
       // a ring of every kind and one past them, launched one tick apart; but the smoke that
       // follows the weapon, which only a player's ring holds (its own tests draw it)
       static const INDEX aiKinds[] = {SLK_BULLET_SHELL, SLK_SHOTGUN_SHELL, SLK_BUBBLE, SLK_BARREL_SMOKE,
                                       SLK_MUZZLE_SMOKE, SLK_WEAPON_SMOKE + 1};
       ShellLaunchData asld[MAX_FLYING_SHELLS];
       for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
         asld[i].sld_iKind = aiKinds[i % 6];
         asld[i].sld_tmStart = in.tmStart + i * 0.05f;
         asld[i].sld_fScale = in.f;
         asld[i].sld_vPosition = in.vPlace;
         asld[i].sld_vVelocity = FLOAT3D(in.f, 1, 0);
         asld[i].sld_vUpDir = FLOAT3D(0, 1, 0);
       }
       Particles_EmptyShells(pen, asld);
     }},
  };
}

// Start times before and long into a game (the random bases of 5000 s overflow 32 bits), viewed
// before, at and after them; counts beyond the tables; sizes, periods and dividers of nothing,
// of almost nothing and beyond measure; a place near the origin and one far out at negative
// coordinates. Each entity has moved for 70 ticks, so that every ring is full. A drawer of two
// counts has one beyond its tables at a time, and both at once in one case of its own (the
// indicator: a trail of the table's length on each of the table's orbits).
TEST_F(DrawerPatternTest, EveryDrawerKeepsThePatternAtAnyTimeCountAndPlace)
{
  const std::vector<Drawer> aDrawers = Drawers();
  const FLOAT3D avPlaces[] = {FLOAT3D(0.3f, 2, -1.7f), FLOAT3D(-1e5f, -3.5f, -7e4f)};
  std::vector<CTrailMover *> apenMovers[2];
  for (INDEX iPlace = 0; iPlace < 2; iPlace++) {
    for (size_t i = 0; i < aDrawers.size(); i++) {
      apenMovers[iPlace].push_back(Mover(avPlaces[iPlace], FLOAT3D(1.3f, -0.7f, 0.4f)));
      apenMovers[iPlace].back()->en_fGravityAcceleration = 30.0f;
      apenMovers[iPlace].back()->en_vGravityDir = FLOAT3D(0, -1, 0);
    }
  }
  // the first call makes each entity's ring with its drawer's slots, or draws nothing
  SetSessionWord(34, 2);
  for (INDEX iPlace = 0; iPlace < 2; iPlace++) {
    for (size_t i = 0; i < aDrawers.size(); i++) {
      ParticleRecorder rec;
      ViewAtTick(rec);
      aDrawers[i].draw(apenMovers[iPlace][i], {0.0f, 16, 16, 1.0f, avPlaces[iPlace]});
    }
  }
  Ticks(70);

  const struct {
    FLOAT tmStart, tmNow;
  } aTimes[] = {{-5000.3f, -4997.1f}, {-0.7f, 0.2f}, {0.0f, 0.0f}, {500.0f, 503.0f}, {5000.0f, 5003.3f},
                {1e6f, 1e6f + 3.0f}, {10.0f, 9.0f}, {10.0f, 1e5f}};
  const INDEX actCounts[] = {-1, 0, 5000, 0x7FFFFFFF};
  const FLOAT afScalars[] = {-1.0f, 0.0f, 1e-40f, 2.5f, 1e30f};
  INDEX iCase = 0;
  for (const auto &tm : aTimes) {
    for (const FLOAT f : afScalars) {
      const INDEX iPlace = iCase % 2;
      const Inputs in = {tm.tmStart, actCounts[iCase % 4], actCounts[(iCase + 2) % 4], f, avPlaces[iPlace]};
      iCase++;
      for (size_t i = 0; i < aDrawers.size(); i++) {
        const std::string strCase = std::string(aDrawers[i].strName) + " started at " + std::to_string(tm.tmStart) +
                                    " seen at " + std::to_string(tm.tmNow) + ", counts " + std::to_string(in.ct) + " and " +
                                    std::to_string(in.ctOther) +
                                    ", scalar " + std::to_string(f) + ", place " + std::to_string(iPlace);
        ParticleRecorder rec;
        ViewAt(rec, tm.tmNow, 2.0f);
        aDrawers[i].draw(apenMovers[iPlace][i], in);
        ExpectPattern(rec, strCase);
        if (HasFailure()) {
          FAIL() << strCase;
        }
      }
    }
  }

  const auto itIndicator = std::find_if(aDrawers.begin(), aDrawers.end(),
                                        [](const Drawer &d) { return std::string(d.strName) == "indicator"; });
  ASSERT_NE(itIndicator, aDrawers.end());
  const INDEX iPlace = 1;
  ParticleRecorder rec;
  ViewAt(rec, 5003.3f, 2.0f);
  itIndicator->draw(apenMovers[iPlace][itIndicator - aDrawers.begin()],
                    {5000.0f, 0x7FFFFFFF, 0x7FFFFFFF, 2.5f, avPlaces[iPlace]});
  ExpectPattern(rec, "indicator with both counts beyond the tables");
}

}  // namespace
