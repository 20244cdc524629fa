// What every particle drawer shares: the textures, the random tables, the scratch array, the
// flamethrower queue and the texture of a ParticleTexture.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Global.h>

#include <cmath>
#include <cstdlib>

#define PARTICLE_DEFINE_TEXTURE(to, strFile, bGradient) CTextureObject to;
PARTICLE_TEXTURES(PARTICLE_DEFINE_TEXTURE)
#undef PARTICLE_DEFINE_TEXTURE

// The list as a table, in its order: what InitParticles binds, and what it keeps in memory.
struct ParticleTextureFile {
  CTextureObject *ptf_pto;
  const char *ptf_strFile;    // with backslashes, as the game writes names
  BOOL ptf_bGradient;
};
#define PARTICLE_TEXTURE_ROW(to, strFile, bGradient) {&to, strFile, bGradient},
static const ParticleTextureFile _aptfParticleTextures[] = {PARTICLE_TEXTURES(PARTICLE_TEXTURE_ROW)};
#undef PARTICLE_TEXTURE_ROW
static_assert(ARRAYCOUNT(_aptfParticleTextures) == 95, "every texture of the list");

FLOAT afTimeOffsets[PARTICLE_TABLE_SIZE];
FLOAT3D afStarsPositions[PARTICLE_TABLE_SIZE];
UBYTE auStarsColors[PARTICLE_TABLE_SIZE][3];
COLOR _aColors[20] = {
  0xFFFFFF00, 0x7F7F7F00, 0xFF000000, 0x00FF0000, 0x0000FF00, 0xFFFF0000, 0xFF00FF00,
  0x00FFFF00, 0xFF7F3F00, 0x8C271700, 0xC8787800, 0xFF7F7F00, 0x7FFF7F00, 0x7F7FFF00,
  0x7FFFFF00, 0xFF7FFF00, 0xFFFF7F00, 0xFFBF7F00, 0xBF7F1F00, 0xE68C8C00,
};

CStaticStackArray<FLOAT3D> avVertices;   // grows by 256 vertices

FlameThrowerParticleRenderingData _aftprdFlame[MAX_FLAMETHROWER_PARTICLES];
INDEX _ctFlameThrowerParticles = 0;

void InitParticles(void)
{
  for (const ParticleTextureFile &ptf : _aptfParticleTextures) {
    try {
      ptf.ptf_pto->SetData_t(CTString(CTFileName::convertFromWin32(ptf.ptf_strFile)));
    } catch (const char *strError) {
      FatalError(TRANS("Unable to obtain texture: %s"), strError);
    }
  }
  for (const ParticleTextureFile &ptf : _aptfParticleTextures) {
    if (ptf.ptf_bGradient) {
      ptf.ptf_pto->GetData()->Force(TEX_STATIC | TEX_CONSTANT);
    }
  }
  InitParticleTables();
}

void CloseParticles(void)
{
  for (const ParticleTextureFile &ptf : _aptfParticleTextures) {
    ptf.ptf_pto->SetData(NULL);
  }
}

CMovableEntity *ParticleMovable(CEntity *pen)
{
  return dynamic_cast<CMovableEntity *>(pen);
}

FLOAT ParticleRandom(int iRand)
{
  const DOUBLE dRandom = iRand / 2147483648.0;
  const FLOAT fRandom = (FLOAT)dRandom;
  return (DOUBLE)fRandom > dRandom ? std::nextafter(fRandom, 0.0f) : fRandom;
}

// Seven draws for each entry, in this order: time offset, position x, y, z, colour red, green, blue.
void InitParticleTables(void)
{
  for (INDEX i = 0; i < PARTICLE_TABLE_SIZE; i++) {
    afTimeOffsets[i] = 10.0f * ParticleRandom(rand());
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      afStarsPositions[i](iAxis) = ParticleRandom(rand()) - 0.5f;
    }
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      auStarsColors[i][iChannel] = (UBYTE)(ParticleRandom(rand()) * 255.0f);
    }
  }
}

// The texture of each ParticleTexture, from 1 on, and whether it is added rather than blended.
struct ParticleTextureChoice {
  CTextureObject *ptc_pto;
  BOOL ptc_bAdded;
};
static const ParticleTextureChoice _aptcChoices[] = {
  {&_toStar01, TRUE},    {&_toStar02, TRUE},    {&_toStar03, TRUE},   {&_toStar04, TRUE},
  {&_toStar05, TRUE},    {&_toStar06, TRUE},    {&_toStar07, TRUE},   {&_toStar08, TRUE},
  {&_toBoubble01, TRUE}, {&_toBoubble02, TRUE},                          // PT_BOUBBLE01, 02
  {&_toBoubble03, FALSE}, {&_toBoubble03, FALSE},                        // PT_WATER01, 02
  {&_toSand, FALSE},     {&_toWater, FALSE},    {&_toLava, FALSE},       // the flows
};
static_assert(ARRAYCOUNT(_aptcChoices) == PT_LAVA_FLOW, "a texture for every value");

static BOOL SetupChosenTexture(ParticleTexture pt, ParticleBlendType pbtAdded)
{
  BOOL bPrepared = FALSE;
  if (pt >= PT_STAR01 && pt <= PT_LAVA_FLOW) {
    const ParticleTextureChoice &ptc = _aptcChoices[pt - PT_STAR01];
    Particle_PrepareTexture(ptc.ptc_pto, ptc.ptc_bAdded ? pbtAdded : PBT_ALPHA_BLEND);
    bPrepared = TRUE;
  }
  Particle_SetTexturePart(512, 512, 0, 0);
  return bPrepared;
}

BOOL SetupParticleTexture(ParticleTexture pt)
{
  return SetupChosenTexture(pt, PBT_ADDITIVE);
}

BOOL SetupParticleTextureWithAddAlpha(ParticleTexture pt)
{
  return SetupChosenTexture(pt, PBT_ADDITIVE_ALPHA);
}

void SnapFloat(FLOAT &f, FLOAT fStep)
{
  f = std::floor(f / fStep + 0.5f) * fStep;
}
