#pragma once
// The game's particle module: what it offers every game class's RenderParticles, each concern in
// a file of its own:
//   Frame.cpp   what every drawer shares: the particle textures, loaded with the world base class;
//               the random tables that give a particle the same values on every client and in
//               every frame; the model-vertex scratch array; the flamethrower queue; the blend
//               types; the texture of a ParticleTexture
//   (here)      the record of the player's ring of ejected shells, bubbles and smoke puffs
//   Trails.cpp, Explosions.cpp, DustSparksBeams.cpp, FlowsBulletSpray.cpp, BurstsEnergy.cpp
//               the stateless effect drawers: trails, explosions and fire, dust, sparks and
//               beams, flows and bullet hits, bursts and energy; with what they share (here)
//   Spray.cpp   what flies out of a hit body or object, and the leaves of a hit tree
//   AfterBurner.cpp  afterburner flames, a burning rocket motor, the meteor's streak, the
//               twister and the wind blast
//   ModelBound.cpp  particles on a model's vertices: death and appearing clouds, flames on a
//               body or a burning wall, power-up glows, the summoner's and air elemental's bodies
//   Items.cpp   the sparkle of pick-up items and particle holders
//   Shells.cpp  the player's ejected shells, bubbles and smoke puffs, drawn from its ring
//   Lightning.cpp  the lightning's branching bolt
//   Emitter.cpp the emitter: particles that fly on their own, moved once a tick, drawn
//               interpolated and saved with their owner
//   Weather.cpp the viewer's own particles: the rain, the snow and the growth of the
//               environment particles holders around it, and the flamethrower queue
//
// A drawer runs only inside an entity's RenderParticles, between InitParticles and
// CloseParticles, and ends every batch it opens with Particle_Flush.

#include <Engine/Base/Lists.h>
#include <Engine/Base/Types.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cmath>
#include <cstddef>

enum ParticleTexture : INDEX;       // a texture chosen in the editor
enum EffectParticlesType : INDEX;   // the kind of a bullet's spray

// ---------------------------------------------------------------------------------------------
// Loading (Frame.cpp)

void InitParticles(void);       // binds every particle texture and fills the tables; fatal when a texture fails
void CloseParticles(void);      // unbinds every particle texture; the tables keep their values
void InitParticleTables(void);  // draws the random tables from the C library's generator, never seeding it

// The particle textures in the order they load: the object, its file, and whether it is a
// gradient that drawers read texel by texel, which stays in memory unchanged (static and
// constant) so that it may be read at any time.
#define PARTICLE_TEXTURES(TEXTURE) \
  TEXTURE(_toRomboidTrail, "Textures\\Effects\\Particles\\Romboid.tex", FALSE) \
  TEXTURE(_toBombTrail, "Textures\\Effects\\Particles\\WhiteBubble.tex", FALSE) \
  TEXTURE(_toFirecrackerTrail, "Textures\\Effects\\Particles\\FireCracker.tex", FALSE) \
  TEXTURE(_toSpiralTrail, "Textures\\Effects\\Particles\\Smoke01.tex", FALSE) \
  TEXTURE(_toColoredStarsTrail, "Textures\\Effects\\Particles\\Star01.tex", FALSE) \
  TEXTURE(_toFireball01Trail, "Textures\\Effects\\Particles\\Fireball01.tex", FALSE) \
  TEXTURE(_toGrenadeTrail, "Textures\\Effects\\Particles\\Smoke02.tex", FALSE) \
  TEXTURE(_toCannonBall, "Textures\\Effects\\Particles\\CannonBall.tex", FALSE) \
  TEXTURE(_toRocketTrail, "Textures\\Effects\\Particles\\Smoke06.tex", FALSE) \
  TEXTURE(_toVerticalGradient, "Textures\\Effects\\Particles\\VerticalGradient.tex", FALSE) \
  TEXTURE(_toVerticalGradientAlpha, "Textures\\Effects\\Particles\\VerticalGradientAlpha.tex", FALSE) \
  TEXTURE(_toBlood01Trail, "Textures\\Effects\\Particles\\Blood02.tex", FALSE) \
  TEXTURE(_toLavaTrailGradient, "Textures\\Effects\\Particles\\LavaTrailGradient.tex", TRUE) \
  TEXTURE(_toLavaTrailSmoke, "Textures\\Effects\\Particles\\LavaTrailSmoke.tex", FALSE) \
  TEXTURE(_toFlamethrowerTrail01, "Textures\\Effects\\Particles\\FlameThrower01.tex", FALSE) \
  TEXTURE(_toFlamethrowerTrail02, "TexturesMP\\Effects\\Particles\\FlameThrower02.tex", FALSE) \
  TEXTURE(_toFire, "TexturesMP\\Effects\\Particles\\Fire.tex", FALSE) \
  TEXTURE(_toBoubble01, "Models\\Items\\Particles\\Boubble01.tex", FALSE) \
  TEXTURE(_toBoubble02, "Models\\Items\\Particles\\Boubble02.tex", FALSE) \
  TEXTURE(_toBoubble03, "Models\\Items\\Particles\\Boubble03.tex", FALSE) \
  TEXTURE(_toStar01, "Models\\Items\\Particles\\Star01.tex", FALSE) \
  TEXTURE(_toStar02, "Models\\Items\\Particles\\Star02.tex", FALSE) \
  TEXTURE(_toStar03, "Models\\Items\\Particles\\Star03.tex", FALSE) \
  TEXTURE(_toStar04, "Models\\Items\\Particles\\Star04.tex", FALSE) \
  TEXTURE(_toStar05, "Models\\Items\\Particles\\Star05.tex", FALSE) \
  TEXTURE(_toStar06, "Models\\Items\\Particles\\Star06.tex", FALSE) \
  TEXTURE(_toStar07, "Models\\Items\\Particles\\Star07.tex", FALSE) \
  TEXTURE(_toStar08, "Models\\Items\\Particles\\Star08.tex", FALSE) \
  TEXTURE(_toWaterfallGradient, "Models\\Effects\\Heatmaps\\Waterfall08.tex", TRUE) \
  TEXTURE(_toGhostbusterBeam, "Models\\Weapons\\GhostBuster\\Projectile\\Ray.tex", FALSE) \
  TEXTURE(_toLightning, "Textures\\Effects\\Particles\\Lightning.tex", FALSE) \
  TEXTURE(_toSand, "Textures\\Effects\\Particles\\Sand.tex", FALSE) \
  TEXTURE(_toSandFlowGradient, "Models\\Effects\\Heatmaps\\SandFlow01.tex", TRUE) \
  TEXTURE(_toWater, "Textures\\Effects\\Particles\\Water.tex", FALSE) \
  TEXTURE(_toWaterFlowGradient, "Models\\Effects\\Heatmaps\\WaterFlow01.tex", TRUE) \
  TEXTURE(_toLava, "Textures\\Effects\\Particles\\Lava.tex", FALSE) \
  TEXTURE(_toLavaFlowGradient, "Models\\Effects\\Heatmaps\\LavaFlow01.tex", TRUE) \
  TEXTURE(_toBloodSprayTexture, "Textures\\Effects\\Particles\\Blood03.tex", FALSE) \
  TEXTURE(_toFlowerSprayTexture, "Textures\\Effects\\Particles\\Flowers.tex", FALSE) \
  TEXTURE(_toBonesSprayTexture, "Textures\\Effects\\Particles\\BonesSpill01.tex", FALSE) \
  TEXTURE(_toFeatherSprayTexture, "Textures\\Effects\\Particles\\FeatherSpill01.tex", FALSE) \
  TEXTURE(_toStonesSprayTexture, "Textures\\Effects\\Particles\\StonesSpill01.tex", FALSE) \
  TEXTURE(_toLavaSprayTexture, "Textures\\Effects\\Particles\\LavaSpill01.tex", FALSE) \
  TEXTURE(_toBeastProjectileSprayTexture, "Textures\\Effects\\Particles\\BeastProjectileSpill.tex", FALSE) \
  TEXTURE(_toLavaEruptingTexture, "Textures\\Effects\\Particles\\LavaErupting.tex", FALSE) \
  TEXTURE(_toWoodSprayTexture, "Textures\\Effects\\Particles\\WoodSpill01.tex", FALSE) \
  TEXTURE(_toTreeSprayTexture, "TexturesMP\\Effects\\Particles\\TreeSpill01.tex", FALSE) \
  TEXTURE(_toLavaBombTrailSmoke, "Textures\\Effects\\Particles\\LavaBomb.tex", FALSE) \
  TEXTURE(_toLavaBombTrailGradient, "Textures\\Effects\\Particles\\LavaBombGradient.tex", TRUE) \
  TEXTURE(_toBeastDebrisTrailGradient, "Textures\\Effects\\Particles\\BeastDebrisTrailGradient.tex", TRUE) \
  TEXTURE(_toBeastProjectileTrailTexture, "Textures\\Effects\\Particles\\BeastProjectileTrail.tex", FALSE) \
  TEXTURE(_toBeastProjectileTrailGradient, "Textures\\Effects\\Particles\\BeastProjectileTrailGradient.tex", TRUE) \
  TEXTURE(_toBeastBigProjectileTrailTexture, "Textures\\Effects\\Particles\\BeastBigProjectileTrail.tex", FALSE) \
  TEXTURE(_toBeastBigProjectileTrailGradient, "Textures\\Effects\\Particles\\BeastBigProjectileTrailGradient.tex", TRUE) \
  TEXTURE(_toBeastDebrisTrailTexture, "Textures\\Effects\\Particles\\BeastDebrisTrail.tex", FALSE) \
  TEXTURE(_toElectricitySparks, "Textures\\Effects\\Particles\\ElectricitySparks.tex", FALSE) \
  TEXTURE(_toRaindrop, "Textures\\Effects\\Particles\\Raindrop.tex", FALSE) \
  TEXTURE(_toSnowdrop, "Textures\\Effects\\Particles\\Snowdrop.tex", FALSE) \
  TEXTURE(_toBulletStone, "Textures\\Effects\\Particles\\BulletSpray.tex", FALSE) \
  TEXTURE(_toBulletWater, "Textures\\Effects\\Particles\\BulletSprayWater.tex", FALSE) \
  TEXTURE(_toBulletSand, "Textures\\Effects\\Particles\\BulletSpraySand.tex", FALSE) \
  TEXTURE(_toBulletSpark, "Textures\\Effects\\Particles\\BulletSpark.tex", FALSE) \
  TEXTURE(_toBulletSmoke, "Textures\\Effects\\Particles\\SmokeAnim01.tex", FALSE) \
  TEXTURE(_toPlayerParticles, "Textures\\Effects\\Particles\\PlayerParticles.tex", FALSE) \
  TEXTURE(_toWaterfallFoam, "Textures\\Effects\\Particles\\WaterfallFoam.tex", FALSE) \
  TEXTURE(_toMetalSprayTexture, "Textures\\Effects\\Particles\\MetalSpill.tex", FALSE) \
  TEXTURE(_toBulletGrass, "TexturesMP\\Effects\\Particles\\BulletSprayGrass.tex", FALSE) \
  TEXTURE(_toBulletWood, "TexturesMP\\Effects\\Particles\\BulletSprayWood.tex", FALSE) \
  TEXTURE(_toBulletSnow, "TexturesMP\\Effects\\Particles\\BulletSpraySnow.tex", FALSE) \
  TEXTURE(_toAirSprayTexture, "TexturesMP\\Effects\\Particles\\AirSpray.tex", FALSE) \
  TEXTURE(_toFlameThrowerGradient, "TexturesMP\\Effects\\Particles\\FlameThrowerGradient.tex", TRUE) \
  TEXTURE(_toFlameThrowerStartGradient, "TexturesMP\\Effects\\Particles\\FlameThrowerStartGradient.tex", TRUE) \
  TEXTURE(_toSpawnerProjectile, "TexturesMP\\Effects\\Particles\\SpawnerProjectile.tex", FALSE) \
  TEXTURE(_toExplosionDebris, "TexturesMP\\Effects\\Particles\\ExplosionDebris.tex", FALSE) \
  TEXTURE(_toExplosionDebrisGradient, "TexturesMP\\Effects\\Particles\\ExplosionDebrisGradient.tex", TRUE) \
  TEXTURE(_toExplosionSpark, "TexturesMP\\Effects\\Particles\\ExplosionSpark.tex", FALSE) \
  TEXTURE(_toChimneySmoke, "TexturesMP\\Effects\\Particles\\ChimneySmoke.tex", FALSE) \
  TEXTURE(_toTwister, "TexturesMP\\Effects\\Particles\\Twister.tex", FALSE) \
  TEXTURE(_toChimneySmokeGradient, "TexturesMP\\Effects\\Particles\\ChimneySmokeGradient.tex", TRUE) \
  TEXTURE(_toWaterfallGradient2, "TexturesMP\\Effects\\Particles\\WaterfallFoamGradient.tex", TRUE) \
  TEXTURE(_toAfterBurner, "TexturesMP\\Effects\\Particles\\AfterBurner.tex", FALSE) \
  TEXTURE(_toAfterBurnerHead, "TexturesMP\\Effects\\Particles\\AfterBurnerHead.tex", FALSE) \
  TEXTURE(_toAfterBurnerGradient, "TexturesMP\\Effects\\Particles\\AfterBurnerGradient.tex", TRUE) \
  TEXTURE(_toAfterBurnerGradientBlue, "TexturesMP\\Effects\\Particles\\AfterBurnerGradientBlue.tex", TRUE) \
  TEXTURE(_toAfterBurnerGradientMeteor, "TexturesMP\\Effects\\Particles\\AfterBurnerGradientMeteor.tex", TRUE) \
  TEXTURE(_toTwisterGradient, "TexturesMP\\Effects\\Particles\\TwisterGradient.tex", TRUE) \
  TEXTURE(_toWaterfallFoam2, "TexturesMP\\Effects\\Particles\\WaterfallFoam.tex", FALSE) \
  TEXTURE(_toLarvaLaser, "TexturesMP\\Effects\\Particles\\LarvaLaser.tex", FALSE) \
  TEXTURE(_toLarvaProjectileSpray, "TexturesMP\\Effects\\Particles\\PlasmaProjectileSpill.tex", FALSE) \
  TEXTURE(_toGrowingTwirl, "TexturesMP\\Effects\\Particles\\GrowingTwirl.tex", FALSE) \
  TEXTURE(_toSummonerDisappearGradient, "TexturesMP\\Effects\\Particles\\SummonerDisappearGradient.tex", TRUE) \
  TEXTURE(_toSummonerStaffGradient, "TexturesMP\\Effects\\Particles\\SummonerStaffGradient.tex", TRUE) \
  TEXTURE(_toFireworks01Gradient, "TexturesMP\\Effects\\Particles\\Fireworks01Gradient.tex", TRUE) \
  TEXTURE(_toZEStar01, "TexturesMP\\Effects\\Particles\\Star01.tex", FALSE) \
  TEXTURE(_toMeteorTrail, "TexturesMP\\Effects\\Particles\\MeteorTrail.tex", FALSE)

#define PARTICLE_DECLARE_TEXTURE(to, strFile, bGradient) extern CTextureObject to;
PARTICLE_TEXTURES(PARTICLE_DECLARE_TEXTURE)
#undef PARTICLE_DECLARE_TEXTURE


// ---------------------------------------------------------------------------------------------
// Shared random tables (Frame.cpp), filled when the module loads and only read afterwards.
// Drawers index them by particle number plus an offset of their own (the entity's ID, its
// position, the effect's start time), through ParticleTableIndex, so that every particle keeps
// its values from frame to frame and looks the same on every client.

#define PARTICLE_TABLE_SIZE 1024
extern FLOAT afTimeOffsets[PARTICLE_TABLE_SIZE];       // seconds, 0 <= v < 10
extern FLOAT3D afStarsPositions[PARTICLE_TABLE_SIZE];  // each component -0.5 <= v < 0.5
extern UBYTE auStarsColors[PARTICLE_TABLE_SIZE][3];    // red, green, blue, each 0 .. 254
extern COLOR _aColors[20];                             // constant colours, alpha 0

// Any integer, negatives included, to an index of the tables: its remainder modulo their size.
inline INDEX ParticleTableIndex(INDEX i)
{
  static_assert((PARTICLE_TABLE_SIZE & (PARTICLE_TABLE_SIZE - 1)) == 0, "a power of two");
  return i & (PARTICLE_TABLE_SIZE - 1);
}

// A result of rand() over 2^31, a fraction in [0, 1). It is computed in double and rounded down
// to a FLOAT: divided in FLOAT, the largest results round to 1, and the tables would reach the
// ends their ranges exclude.
FLOAT ParticleRandom(int iRand);

// ---------------------------------------------------------------------------------------------
// Shared buffers (Frame.cpp)

// Model vertices of the drawer that scatters particles over a model: filled, read and emptied
// (PopAll) within the drawer, so that it holds nothing between drawers.
extern CStaticStackArray<FLOAT3D> avVertices;

// One flamethrower particle, queued while the weapon's owner renders its particles and drawn
// once per view by the viewer's own particles, after everything else it draws.
struct FlameThrowerParticleRenderingData {
  INDEX ftprd_iFrameX;      // column of the particle's cell in a 256 x 256 atlas
  INDEX ftprd_iFrameY;      // row of that cell
  FLOAT3D ftprd_vPos;       // centre in world space
  FLOAT ftprd_fSize;        // radius
  FLOAT ftprd_fAngle;       // rotation in degrees
  COLOR ftprd_colColor;     // colour and opacity
};
#define MAX_FLAMETHROWER_PARTICLES 1024    // no drawer appends past it, none reads past it
extern FlameThrowerParticleRenderingData _aftprdFlame[MAX_FLAMETHROWER_PARTICLES];
extern INDEX _ctFlameThrowerParticles;    // records queued; 0 after each view's pass

// ---------------------------------------------------------------------------------------------
// Textures and blending (Frame.cpp)

// The blend types of Particle_PrepareTexture by the names the drawers use.
const ParticleBlendType PBT_ALPHA_BLEND = PBT_BLEND;         // 0: source alpha, one minus source alpha
const ParticleBlendType PBT_ADDITIVE = PBT_ADD;              // 1: one, one
const ParticleBlendType PBT_DARKENING = PBT_DARKEN;          // 2: zero, one minus source colour
const ParticleBlendType PBT_ADDITIVE_ALPHA = PBT_ADDALPHA;   // 3: source alpha, one
const ParticleBlendType PBT_PREMULTIPLIED = PBT_FLEX;        // 4: one, one minus source alpha
const ParticleBlendType PBT_OPAQUE = PBT_ALPHATEST;          // 5: no blending, alpha test, depth write
static_assert(PBT_ALPHA_BLEND == 0 && PBT_ADDITIVE == 1 && PBT_DARKENING == 2 && PBT_ADDITIVE_ALPHA == 3 &&
              PBT_PREMULTIPLIED == 4 && PBT_OPAQUE == 5, "the numbers the drawers are written with");

// The texture of a ParticleTexture chosen in the editor, whole: stars and the first two bubbles
// added, the rest alpha-blended. The value comes from a level and may lie outside the
// enumeration: such a value prepares no texture and returns FALSE, and the drawer then draws
// nothing, for a particle outside a batch is not allowed. Either way the whole texture is
// selected.
BOOL SetupParticleTexture(ParticleTexture pt);
BOOL SetupParticleTextureWithAddAlpha(ParticleTexture pt);   // stars and bubbles added by alpha

void SnapFloat(FLOAT &f, FLOAT fStep);   // f to the nearest multiple of fStep, halves upwards

// ---------------------------------------------------------------------------------------------
// The player's shells

// One launched shell, bubble or smoke puff: a record of the player's ring, drawn from the time
// since its launch until its lifetime is over, then written over when the ring comes round.
#define SHELL_EMPTY_TIME -100.0f   // the launch time of an empty record
struct ShellLaunchData {
  FLOAT sld_fScale = 0.0f;                 // a barrel-smoke puff's strength (kind 3 only)
  FLOAT3D sld_vPosition;                   // world position at launch (kind 5: relative to the weapon's view)
  FLOAT3D sld_vVelocity;                   // launch velocity, units per second
  FLOAT3D sld_vUpDir;                      // the way bubbles and smoke rise
  FLOAT sld_tmStart = SHELL_EMPTY_TIME;    // launch time in game time
  INDEX sld_iKind = 0;                     // a ShellLaunchKind
};
static_assert(sizeof(ShellLaunchData) == 48 && offsetof(ShellLaunchData, sld_vPosition) == 4 &&
              offsetof(ShellLaunchData, sld_vVelocity) == 16 && offsetof(ShellLaunchData, sld_vUpDir) == 28 &&
              offsetof(ShellLaunchData, sld_tmStart) == 40 && offsetof(ShellLaunchData, sld_iKind) == 44,
              "the record the player's ring holds");

enum ShellLaunchKind {
  SLK_BULLET_SHELL = 0,    // tommy gun, minigun and sniper shots
  SLK_SHOTGUN_SHELL = 1,   // the single-barrelled shotgun
  SLK_BUBBLE = 2,          // the player's breath, and every shot while diving
  SLK_BARREL_SMOKE = 3,    // the end of a tommy-gun or minigun burst
  SLK_MUZZLE_SMOKE = 4,    // shotgun shots
  SLK_WEAPON_SMOKE = 5,    // drawn attached to the weapon
};

#define MAX_FLYING_SHELLS 32   // records in the player's ring
typedef ShellLaunchData ShellLaunchRing[MAX_FLYING_SHELLS];

// ---------------------------------------------------------------------------------------------
// What the stateless drawers share

class CLastPositions;

const FLOAT PARTICLE_PI = 3.1415927f;

// int(d) modulo iModulus, from 0 to iModulus - 1, for any d: the drawers' random bases grow
// with the game time (start time x 5311234 passes 2^31 after 404 s) and may be negative, so
// they are never formed in a 32-bit integer. A value that is not finite gives 0.
inline INDEX ParticleModulo(DOUBLE d, INDEX iModulus)
{
  if (!std::isfinite(d)) {
    return 0;
  }
  const INDEX i = (INDEX)std::fmod(std::trunc(d), (DOUBLE)iModulus);   // exact, |i| < iModulus
  return i < 0 ? i + iModulus : i;
}
inline UBYTE ParticleByte(DOUBLE d) { return (UBYTE)ParticleModulo(d, 256); }   // the low byte of int(d)

// The shared tables at any index, wrapped.
inline const FLOAT3D &ParticleStar(INDEX i) { return afStarsPositions[ParticleTableIndex(i)]; }
inline FLOAT ParticleTimeOffset(INDEX i) { return afTimeOffsets[ParticleTableIndex(i)]; }

// f minus its integer part, negative below 0; 0 for a value that is not finite (a phase divided
// by a period of almost nothing), so that no age made from it is out of every range.
inline FLOAT ParticleFrac(FLOAT f) { return std::isfinite(f) ? f - std::trunc(f) : 0.0f; }

// A count given by a caller (a level's property, a damage), limited to the tables' length.
inline INDEX ParticleCount(INDEX ct) { return ct < 0 ? 0 : (ct > PARTICLE_TABLE_SIZE ? PARTICLE_TABLE_SIZE : ct); }

// Texel u of a gradient's first row, 0xRRGGBBAA; gradients stay in memory, so any may be read.
inline COLOR ParticleGradient(CTextureObject &to, INDEX u) { return to.GetData()->GetTexel(u, 0); }

inline COLOR ParticleRGBA(UBYTE ubR, UBYTE ubG, UBYTE ubB, UBYTE ubA)
{
  return (COLOR(ubR) << 24) | (COLOR(ubG) << 16) | (COLOR(ubB) << 8) | COLOR(ubA);
}
inline COLOR ParticleGrey(UBYTE ub, UBYTE ubAlpha) { return ParticleRGBA(ub, ub, ub, ubAlpha); }

// A batch of the whole of a texture (512 x 512 units, the part most drawers take).
inline void PrepareWholeTexture(CTextureObject &to, ParticleBlendType pbt)
{
  Particle_PrepareTexture(&to, pbt);
  Particle_SetTexturePart(512, 512, 0, 0);
}

// From a0 to a1 by f, exactly a0 at f 0 and a1 at f 1 (a0 + (a1 - a0) f may miss a1).
template<class Type>
inline Type LerpWithEnds(const Type &a0, const Type &a1, FLOAT f)
{
  return a0 * (1.0f - f) + a1 * f;
}

// A life's fade at ratio r of it: 0 outside (0, 1), rising as r / rIn below rIn, 1 up to rOut,
// falling as (1 - r) / fOutSpan above. The span is the drawer's own constant (0.2 after 0.8),
// not 1 - rOut, which in FLOAT is another number.
inline FLOAT ParticleFade(FLOAT r, FLOAT rIn, FLOAT rOut, FLOAT fOutSpan)
{
  if (!(r > 0.0f && r < 1.0f)) {
    return 0.0f;
  }
  const FLOAT f = r < rIn ? r / rIn : (r > rOut ? (1.0f - r) / fOutSpan : 1.0f);
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// The fade of an effect that vanishes with distance: FALSE (draw nothing) beyond the disappear
// mip factor; else the fade is 0 at a mip factor of 0 or less and over the last tenth below it.
BOOL ParticleMipFade(FLOAT fDisappearMip, FLOAT &fFade);

// The entity as a movable one, whose gravity a drawer reads, known by its class: a movable
// entity that physics does not move (a particles holder) keeps its gravity too. NULL for an
// entity of any other class, which has none.
class CMovableEntity;
CMovableEntity *ParticleMovable(CEntity *pen);

// A smoke puff's colour from its gradient: a fixed shade, the texel at (fShade + 0.5) * 1024
// (fShade in [-0.5, 0.5)), with 0.75 x fFade of the alpha at fAge x 1024, fAge in [0, 1).
COLOR ParticleSmokeColor(CTextureObject &toGradient, FLOAT fShade, FLOAT fAge, FLOAT fFade);

// ---------------------------------------------------------------------------------------------
// Trails (Trails.cpp): projectiles and debris, built from the ring of the entity's last
// positions, one per tick, which the preparer makes with the trail's slot count when the
// projectile is launched (the first request fixes it); and two built from the placement.

CLastPositions *Particles_BombTrail_Prepare(CEntity *pen);                      // 8 slots
CLastPositions *Particles_FirecrackerTrail_Prepare(CEntity *pen);               // 16
CLastPositions *Particles_Fireball01Trail_Prepare(CEntity *pen);                // 8
CLastPositions *Particles_GrenadeTrail_Prepare(CEntity *pen);                   // 16
CLastPositions *Particles_CannonBall_Prepare(CEntity *pen);                     // 12
CLastPositions *Particles_LavaTrail_Prepare(CEntity *pen);                      // 32
CLastPositions *Particles_LavaBombTrail_Prepare(CEntity *pen);                  // 16
CLastPositions *Particles_BeastProjectileDebrisTrail_Prepare(CEntity *pen);     // 8
CLastPositions *Particles_BeastProjectileTrail_Prepare(CEntity *pen);           // 32
CLastPositions *Particles_BeastBigProjectileTrail_Prepare(CEntity *pen);        // 32
CLastPositions *Particles_RocketTrail_Prepare(CEntity *pen);                    // 16

void Particles_RomboidTrail(CEntity *pen);                 // turning romboids, green to purple
void Particles_BombTrail(CEntity *pen);                    // bubbles, fainter with age
void Particles_FirecrackerTrail(CEntity *pen);             // sparks growing towards the head
void Particles_SpiralTrail(CEntity *pen);                  // smoke puffs on a spiral
void Particles_ColoredStarsTrail(CEntity *pen);            // stars of random colours
void Particles_WhiteLineTrail(CEntity *pen);               // a wavy line
void Particles_Fireball01Trail(CEntity *pen);              // fire growing towards the head
void Particles_GrenadeTrail(CEntity *pen);                 // darkening smoke that rises and sways
void Particles_CannonBall(CEntity *pen, FLOAT fSpeedRatio); // streaks, brighter with speed / 140
void Particles_LavaTrail(CEntity *pen);                    // lava smoke from its gradient
void Particles_LavaBombTrail(CEntity *pen, FLOAT fSize);   // lava smoke where the bomb moved
void Particles_BeastProjectileDebrisTrail(CEntity *pen, FLOAT fSize);
void Particles_RocketTrail(CEntity *pen, FLOAT fSize);     // smoke, then streak lines
// sparks shot forward from the projectile that fall back behind it; ct at most 1024
void Particles_BeastProjectileTrail(CEntity *pen, FLOAT fSize, FLOAT fForward, INDEX ct);
void Particles_BeastBigProjectileTrail(CEntity *pen, FLOAT fSize, FLOAT fForward, FLOAT fUp, INDEX ct);

// ---------------------------------------------------------------------------------------------
// Explosions, smoke and fire (Explosions.cpp)

// The layers of an explosion started at tmStart, stretched per axis, every colour multiplied.
void Particles_ExplosionDebris1(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply);
void Particles_ExplosionDebris2(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply);
void Particles_ExplosionDebris3(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply);
void Particles_ExplosionSmoke(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch, COLOR colMultiply);
// 22 to 29 puffs, fixed by place; ct is not used
void Particles_ChimneySmoke(CEntity *pen, INDEX ct, FLOAT fSize, FLOAT fDisappearMip);
void Particles_Waterfall(CEntity *pen, INDEX ct, FLOAT fStretchAll, FLOAT fStretchX, FLOAT fStretchY,
                         FLOAT fStretchZ, FLOAT fSize, FLOAT fDisappearMip, FLOAT fPeriod);
void Particles_BloodTrail(CEntity *pen);                   // as the session's gore word says
// both return how many particles they drew
INDEX Particles_FireBreath(CEntity *pen, FLOAT3D vSource, FLOAT3D vTarget, FLOAT tmStart, FLOAT tmStop);
INDEX Particles_Regeneration(CEntity *pen, FLOAT tmStart, FLOAT tmStop, FLOAT fHeight, BOOL bReversed);
// Queues a flame piece's particles for the viewer's pass (the flamethrower queue), drawing none.
void Particles_FlameThrower(const CPlacement3D &plEnd, const CPlacement3D &plStart, FLOAT3D vEndDir,
                            FLOAT3D vStartDir, FLOAT fOldestAge, FLOAT fYoungestAge, INDEX iRndOffset, INDEX iUnused);
void Particles_FlameThrowerStart(const CPlacement3D &plMuzzle, FLOAT tmStart, FLOAT tmStop);
void Particles_ShooterFlame(const CPlacement3D &plEnd, const CPlacement3D &plStart, FLOAT fEndAge, FLOAT fStartAge);

// ---------------------------------------------------------------------------------------------
// Dust, sparks and beams (DustSparksBeams.cpp)

void Particles_DamageSmoke(CEntity *pen, FLOAT tmStart, FLOATaabbox3D boxOwner, FLOAT fDamage);
void Particles_MetalParts(CEntity *pen, FLOAT tmStart, FLOATaabbox3D boxOwner, FLOAT fDamage);
void Particles_ElectricitySparks(CEntity *pen, FLOAT tmStart, FLOAT fSpread, FLOAT fHeight, INDEX ct);
CLastPositions *Particles_RunningDust_Prepare(CEntity *pen);                    // 60 slots
void Particles_RunningDust(CEntity *pen);
void Particles_DustFall(CEntity *pen, FLOAT tmStart, FLOAT3D vStretch);
void Particles_LavaErupting(CEntity *pen, FLOAT fStretchAll, FLOAT fSize, FLOAT fStretchX, FLOAT fStretchY,
                            FLOAT fStretchZ, FLOAT tmActivated);
// ctRays jagged rays from source to target, a knee every length / fKneeDivider
void Particles_Ghostbuster(const FLOAT3D &vSource, const FLOAT3D &vTarget, INDEX ctRays, FLOAT fSize,
                           FLOAT fPower, FLOAT fKneeDivider);

// ---------------------------------------------------------------------------------------------
// Sprays (Spray.cpp)

// Sixteen particles of the matter iType names (a SprayParticlesType, taken as the integer it is
// stored as: a value outside the types draws nothing), blood only as the session's gore word
// allows; the box's size and the damage power scale them, every colour multiplied.
void Particles_BloodSpray(INDEX iType, FLOAT3D vSource, FLOAT3D vGDir, FLOAT fGA, FLOATaabbox3D boxOwner,
                          FLOAT3D vSpilDirection, FLOAT tmStarted, FLOAT fDamagePower, COLOR colMultiply);
// 32 to 128 leaves of the tree's box (relative to its lerped position), for five seconds.
void Particles_Leaves(CEntity *penTree, FLOATaabbox3D boxSize, FLOAT3D vSource, FLOAT fDamagePower, FLOAT fLaunchPower,
                      FLOAT3D vGDir, FLOAT fGA, FLOAT tmStarted, COLOR colMax);

// ---------------------------------------------------------------------------------------------
// Afterburners and twisters (AfterBurner.cpp); iKind chooses the gradient: 1 blue, 2 meteor,
// any other the plain one.

CLastPositions *Particles_AfterBurner_Prepare(CEntity *pen);                    // 32 slots
void Particles_AfterBurner(CEntity *pen, FLOAT tmStart, FLOAT fSize, INDEX iKind);
void Particles_RunAfterBurner(CEntity *pen, FLOAT tmEnd, FLOAT fSize, INDEX iKind);
// fCount flames and as many core particles, at most 1024 of each; the time factor is not used
void Particles_RocketMotorBurning(CEntity *pen, FLOAT fTimeFactor, FLOAT3D vStretch, FLOAT fSize, FLOAT fCount);
void Particles_MeteorTrail(CEntity *pen, FLOAT fStretch, FLOAT fLength, FLOAT3D vSpeed);   // only the speed is used
void Particles_Twister(CEntity *pen, FLOAT fStretch, FLOAT tmGrowStart, FLOAT tmFadeStart, FLOAT fParticleSize);
void Particles_Windblast(CEntity *pen, FLOAT fStretch, FLOAT tmFadeStart);

// ---------------------------------------------------------------------------------------------
// Flows and bullet sprays (FlowsBulletSpray.cpp)

// A stream along the entity's X axis, faded in over 2 s from tmStart and out over 2 s from
// tmStop; ct streams at most 1024.
void Particles_SandFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct);
void Particles_WaterFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct);
void Particles_LavaFlow(CEntity *pen, FLOAT fStretch, FLOAT fSize, FLOAT fLength, FLOAT tmStart, FLOAT tmStop, INDEX ct);
// Chips, sparks and smoke of a bullet's hit; a kind outside the enumeration (a saved game's) is
// drawn as stone.
void Particles_BulletSpray(INDEX iRndBase, FLOAT3D vSource, FLOAT3D vGravity, EffectParticlesType iKind, FLOAT tmSpawn,
                           FLOAT3D vSpilDirection, FLOAT fSizeStretch);

// ---------------------------------------------------------------------------------------------
// Bursts, energy and beams (BurstsEnergy.cpp)

void Particles_DestroyingObelisk(CEntity *pen, FLOAT tmStart);
void Particles_DestroyingPylon(CEntity *pen, FLOAT3D vDirection, FLOAT tmStart);
void Particles_HitGround(CEntity *pen, FLOAT tmStart, FLOAT fSize);
void Particles_CollectEnergy(CEntity *pen, FLOAT tmStart, FLOAT tmUnused);
void Particles_LarvaEnergy(CEntity *pen, FLOAT3D vOffset);
void Particles_GrowingSwirl(CEntity *pen, FLOAT fStretch, FLOAT tmStart);
void Particles_DisappearDust(CEntity *pen, FLOAT fUnused1, FLOAT fUnused2);   // draws nothing
void Particles_SummonerExplode(CEntity *pen, FLOAT3D vCenter, FLOAT fRadiusScale, FLOAT fParticleSize,
                               FLOAT tmStart, FLOAT fLife);
void Particles_SummonerProjectileExplode(CEntity *pen, FLOAT fSize, FLOAT tmStart, FLOAT fLife, FLOAT fSeed);
// 22 to 29 puffs, fixed by the emitter's place; ct is not used
void Particles_Smoke(CEntity *pen, FLOAT3D vOffset, INDEX ct, FLOAT fLife, FLOAT fSpread, FLOAT fSize, FLOAT fRise);
void Particles_ExotechLarvaLaser(CEntity *pen, FLOAT3D vSource, FLOAT3D vTarget);
void Particles_SniperResidue(CEntity *pen, FLOAT3D vSource, FLOAT3D vTarget);

// ---------------------------------------------------------------------------------------------
// Model-bound particles (ModelBound.cpp): each fills avVertices with the model's vertices and
// empties it again. A glow's texture outside the enumeration draws nothing.

class CModelObject;
void Particles_Death(CEntity *pen, FLOAT tmStart);              // 3.25 s from tmStart
void Particles_Appearing(CEntity *pen, FLOAT tmStart);          // 10 s from tmStart
void Particles_Burning(CEntity *pen, FLOAT fPower, FLOAT fBrightness);
void Particles_Burning_Comp(CModelObject *pmo, FLOAT fSize, CPlacement3D plPlacement);
// avPoints in the flame's parent's frame; nothing on a surface that faces along gravity
void Particles_BrushBurning(CEntity *pen, FLOAT3D avPoints[], INDEX ctPoints, FLOAT3D vPlaneNormal, FLOAT fPower,
                            FLOAT fBrightness);
void Particles_ModelGlow(CEntity *pen, FLOAT tmEnd, ParticleTexture ptTexture, FLOAT fSize, FLOAT fVertexStep,
                         FLOAT fNormalOffset, COLOR col);       // blinking through its last 5 s
void Particles_ModelGlow2(CModelObject *pmo, CPlacement3D plPlacement, FLOAT tmEnd, ParticleTexture ptTexture, FLOAT fSize,
                          FLOAT fVertexStep, FLOAT fNormalOffset, COLOR col);
void Particles_SummonerDisappear(CEntity *pen, FLOAT tmStart);  // 4 s from tmStart
void Particles_AirElemental(CEntity *pen, FLOAT fSize, FLOAT fUnused, FLOAT tmGrowStart, COLOR col);
void Particles_AirElemental_Comp(CModelObject *pmo, FLOAT fSize, FLOAT fUnused, CPlacement3D plPlacement);

// ---------------------------------------------------------------------------------------------
// Holder and item particles (Items.cpp), drawn by pick-up items and particle holders
//
// A texture choice outside the enumeration draws nothing (see SetupParticleTexture). Counts above the tables' 1024 entries draw 1024. The
// spiral, atomic and indicator thin their trails beyond mip factor 5 and draw nothing beyond 7;
// the emanating ones fade out towards their disappear mip factor and draw nothing beyond it.

void Particles_Stardust(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles);
void Particles_Rising(CEntity *pen, FLOAT tmStart, FLOAT tmStop, FLOAT fStretchAll, FLOAT fStretchX, FLOAT fStretchY,
                      FLOAT fStretchZ, FLOAT fSize, ParticleTexture ptTexture, INDEX ctParticles);   // fading in and out over 5 s
void Particles_Spiral(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles);
void Particles_Emanate(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles,
                       FLOAT fDisappearMip);
void Particles_WaterfallFoam(CEntity *pen, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ, FLOAT fParticleSize,
                             FLOAT fSpeed, FLOAT fRiseSpeed, FLOAT fLife, INDEX ctParticles);   // fSizeY unused
void Particles_EmanatePlane(CEntity *pen, FLOAT fSizeX, FLOAT fHeight, FLOAT fSizeZ, FLOAT fParticleSize,
                            FLOAT fSpread, FLOAT fPeriod, ParticleTexture ptTexture, INDEX ctParticles,
                            FLOAT fDisappearMip);   // nothing for a period of 0
void Particles_Fountain(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctParticles);
void Particles_Atomic(CEntity *pen, FLOAT fSize, FLOAT fHeight, ParticleTexture ptTexture, INDEX ctOrbits);
void Particles_PowerUpIndicator(CEntity *pen, ParticleTexture ptTexture, FLOAT fParticleSize, FLOAT fRadius, FLOAT fHeight,
                                INDEX ctOrbits, INDEX ctTrailLength);

// ---------------------------------------------------------------------------------------------
// The player's shells (Shells.cpp)

// Every record of a player's ring (MAX_FLYING_SHELLS of them, from asldData on) that is live at
// the lerped time, in one batch.
void Particles_EmptyShells(CEntity *penPlayer, const ShellLaunchData *asldData);
// The unit directions across vY: X from the world's X axis where vY is steep (|y| > 0.5), else
// from its Y axis, and Z across both.
void MakeBaseFromVector(const FLOAT3D &vY, FLOAT3D &vX, FLOAT3D &vZ);

// ---------------------------------------------------------------------------------------------
// Lightning (Lightning.cpp)

// A bolt from the source to the target, struck at tmStart: it grows from the source at
// 2,000,000 units a second, zigzags less with each knee, branches while strong enough, shows in
// full for 0.2 s and fades out by 0.4 s.
void Particles_Lightning(FLOAT3D vSource, FLOAT3D vTarget, FLOAT tmStart);
// One branch of it, of that power, whose zigzag starts at table entry iRandom; fPath is the
// length drawn on the way to it. Nothing for a source at its target; at most 64 knees.
void RenderOneLightningBranch(FLOAT3D vSource, FLOAT3D vTarget, FLOAT fPath, FLOAT tmStart, FLOAT tmNow,
                              FLOAT fPower, INDEX iRandom);

// ---------------------------------------------------------------------------------------------
// The emitter (Emitter.cpp): particles that fly on their own once emitted. The owner adds them,
// animates them once a game tick (its gravity, the expired ones removed) and draws them every
// frame between the last two ticks with the drawer of its type; the emitter is saved with its
// owner, after the owner's own data, as the chunk "EMT0".

class CTStream;

// One particle: 17 four-byte words, streamed in member order.
class CEmittedParticle {
public:
  FLOAT3D ep_vLastPos = FLOAT3D(0, 0, 0);   // at the previous tick
  FLOAT3D ep_vPos = FLOAT3D(0, 0, 0);       // at the current tick
  FLOAT ep_fLastRot = 0.0f;                 // degrees
  FLOAT ep_fRot = 0.0f;
  FLOAT ep_fRotSpeed = 0.0f;                // degrees a second
  FLOAT3D ep_vSpeed = FLOAT3D(0, 0, 0);     // units a second
  COLOR ep_colLastColor = 0;
  COLOR ep_colColor = 0xFFFFFFFF;
  FLOAT ep_tmBirth = -1.0f;                 // negative: a free slot, neither moved nor drawn
  FLOAT ep_tmLife = 1.0f;                   // seconds
  FLOAT ep_fStretch = 1.0f;                 // the radius its drawer scales

  void Read_t(CTStream &strm);
  void Write_t(CTStream &strm);
};

// The emitter's drawers, by em_iType.
enum EmitterType {
  ET_AIR_ELEMENTAL_BLOW = 1,
  ET_SUMMONER_STAFF = 2,
  ET_FIREWORKS01 = 3,
};

#define EMITTER_ALLOCATION_STEP 256
#define MAX_EMITTED_PARTICLES 65536    // the most a stored emitter may hold

class CEmiter {
public:
  INDEX em_iType = ET_AIR_ELEMENTAL_BLOW;
  BOOL em_bInitialized = FALSE;             // only an initialised emitter is written
  FLOAT em_tmStart = -1.0f;                 // game time of Initialize
  FLOAT em_fReserved = 0.0f;                // stored, not used
  FLOAT3D em_vG = FLOAT3D(0, 1, 0);         // gravity on the particles, units a second squared
  COLOR em_colGlobal = 0xFFFFFFFF;          // multiplied into every particle by the fireworks drawer
  INDEX em_iGradientRow = 0;                // row of the fireworks gradient
  CStaticStackArray<CEmittedParticle> em_aepParticles;

  CEmiter(void);
  // initialised now, with the owner's gravity and gradient row 0; the particles held stay
  void Initialize(CEntity *penOwner);
  // a movable entity's gravity; (0, -10, 0) for any other
  static FLOAT3D GetGravity(CEntity *pen);
  void AddParticle(FLOAT3D vPos, FLOAT3D vSpeed, FLOAT fRot, FLOAT fRotSpeed, FLOAT tmBirth, FLOAT tmLife,
                   FLOAT fStretch, COLOR colColor);
  // one game tick: the expired removed (the last particle takes the slot), the rest moved
  void AnimateParticles(void);
  void RenderParticles(void);               // the drawer of the type; nothing for another type
  // an uninitialised emitter writes nothing; reading where no "EMT0" follows changes nothing,
  // and a stored count outside 0 .. MAX_EMITTED_PARTICLES throws before anything changes
  void Read_t(CTStream &strm);
  void Write_t(CTStream &strm);
};

void Particles_AirElementalBlow(CEmiter &em);   // twister cells coloured from the twister gradient
void Particles_SummonerStaff(CEmiter &em);      // stars through the summoner staff's gradient
void Particles_Fireworks01(CEmiter &em);        // stars through a row of the fireworks gradient, twice a life
// Weather and growth (Weather.cpp), drawn by the entity the view is rendered from
//
// Height maps are read texel by texel, 0xRRGGBBAA: the blue byte the ground's height (0 to 255)
// for rain and a growth map that is not of high resolution, the green and blue bytes (0 to 65535)
// for snow and a high-resolution growth map; a growth map's red byte picks the plant's cell of
// the atlas and its alpha is the plant's opacity (0 none). A map whose box has no size across
// (x or z) counts as no map.

// One plant of a growth cache.
struct CGrowth {
  FLOAT3D cg_vPos;          // centre in world space
  FLOAT cg_fDistance;       // depth in front of the camera, each frame
  FLOAT cg_fSize;           // half its width and height
  INDEX cg_iFrameX;         // atlas column
  INDEX cg_iFrameY;         // atlas row
  UBYTE cg_ubOpacity;       // the map's alpha there, also its grey level
  UBYTE cg_ubFade;          // fade with distance, 0 to 255, each frame
};

// The plants of one holder for one draw port, linked into the holder's list of caches; built for
// the camera's cell and the density, rebuilt when either changes.
class CGrowthCache {
public:
  INDEX gc_iDrawPortID;                   // the draw port it serves
  FLOAT3D gc_vCenter;                     // the camera's cell centre when built (y 0)
  FLOAT gc_fInvDensity;                   // 1 / density when built, 0 for none
  CListNode gc_lnInHolder;                // in the holder's m_lhCache
  CStaticStackArray<CGrowth> gc_acgPlants;
  CGrowthCache(void) : gc_iDrawPortID(0), gc_vCenter(0.0f, 0.0f, 0.0f), gc_fInvDensity(0.0f)
  {
    gc_acgPlants.SetAllocationStep(256);
  }
};

void FreeGrowthCaches(CListHead &lhCaches);                       // every cache of a holder, unlinked and freed
void FreeGrowthCaches(CListHead &lhCaches, INDEX iDrawPortID);    // those of one draw port

// The weather of the holders the viewer is in, then the flamethrower queue, emptied.
void Particles_ViewerLocal(CEntity *penView);
// A grid of ctGrids x ctGrids cells of fGridSize around the viewer, with a map or NULL.
void Particles_Rain(CEntity *pen, FLOAT fGridSize, INDEX ctGrids, FLOAT fFactor, CTextureData *ptdRainMap,
                    const FLOATaabbox3D &boxRainMap);
void Particles_Snow(CEntity *pen, FLOAT fGridSize, INDEX ctGrids, FLOAT fFactor, CTextureData *ptdSnowMap,
                    const FLOATaabbox3D &boxSnowMap, FLOAT fSnowStart);
// The growth of that holder for that draw port, around the camera of prPlayerProjection.
void Particles_Growth(CEntity *pen, CTextureData *ptdGrowthMap, const FLOATaabbox3D &boxGrowthMap, CEntity *penEPH,
                      INDEX iDrawPortID);
BOOL UpdateGrowthCache(CEntity *pen, CTextureData *ptdGrowthMap, const FLOATaabbox3D &boxGrowthMap, CEntity *penEPH,
                       INDEX iDrawPortID);   // TRUE when the cache may be drawn
int qsort_CompareGrowth(const void *ppgr0, const void *ppgr1);   // farthest first
