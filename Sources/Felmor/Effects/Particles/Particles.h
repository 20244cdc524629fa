#pragma once
// The game's particle module: what it offers every game class's RenderParticles, each concern in
// a file of its own:
//   Frame.cpp   what every drawer shares: the particle textures, loaded with the world base class;
//               the random tables that give a particle the same values on every client and in
//               every frame; the model-vertex scratch array; the flamethrower queue; the blend
//               types; the texture of a ParticleTexture
//   (here)      the record of the player's ring of ejected shells, bubbles and smoke puffs
//
// A drawer runs only inside an entity's RenderParticles, between InitParticles and
// CloseParticles, and ends every batch it opens with Particle_Flush.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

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

#define PARTICLE_TEXTURE_COUNT 95
struct ParticleTextureFile {
  CTextureObject *ptf_pto;
  const char *ptf_strFile;    // with backslashes, as the game writes names
  BOOL ptf_bGradient;
};
extern const ParticleTextureFile _aptfParticleTextures[PARTICLE_TEXTURE_COUNT];   // the list above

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
// enumeration, so it is taken as the integer the level holds (an enumeration outside its values
// is undefined). Such a value prepares no texture and returns FALSE, and the drawer then draws
// nothing: a particle outside a batch is not allowed. Either way the whole texture is selected.
BOOL SetupParticleTexture(INDEX pt);
BOOL SetupParticleTextureWithAddAlpha(INDEX pt);   // stars and bubbles added by alpha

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
static_assert(sizeof(ShellLaunchData) == 48, "the record the player's ring holds");

enum ShellLaunchKind {
  SLK_BULLET_SHELL = 0,    // tommy gun, minigun and sniper shots
  SLK_SHOTGUN_SHELL = 1,   // the single-barrelled shotgun
  SLK_BUBBLE = 2,          // the player's breath, and every shot while diving
  SLK_BARREL_SMOKE = 3,    // the end of a tommy-gun or minigun burst
  SLK_MUZZLE_SMOKE = 4,    // shotgun shots
  SLK_WEAPON_SMOKE = 5,    // drawn attached to the weapon
};

#define MAX_FLYING_SHELLS 32   // records in the player's ring
