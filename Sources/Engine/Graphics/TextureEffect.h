#pragma once
// Effect textures: a texture whose picture a small simulation draws every tick. Rippling water
// displaces a base picture by its slopes; rising heat (plasma and fire) is coloured through a
// base picture used as a palette. The effect keeps one of eleven presets and the sources that
// disturb its simulation; making the texture current animates it at most once per game tick
// and renders it into the texture's frame. The simulation and the renderers are here, the
// sources in TextureEffectSource.cpp; both share the module state of TextureEffect_internal.h.
//
// The texture file stores each source's kind, its 64-byte parameter block and its 8-byte
// particle records as they are, so the block layouts in TextureEffectSource.cpp are a file format.

#include <Engine/Base/Types.h>
#include <Engine/Base/Changeable.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>

class CTextureData;
class CTextureEffectGlobal;
class CTextureEffectSource;

#define TEG_PRESETS      11   // global effects: 0..3 water, 4..10 plasma and fire
#define TEG_WATERKINDS    7   // source kinds of a water preset
#define TEG_FIREKINDS    11   // source kinds of a plasma or fire preset

// Particle records of the kinds that keep particles; none for the other kinds.
#define TES_FALLRECORDS       100   // "Fall": one record a particle
#define TES_FOUNTAINRECORDS   200   // "Fountain" and "Side Fountain": 100 particles of two records
#define TES_SMOKERECORDS      100   // "Smoke": 50 particles of two records

// One particle record of a falling, fountain or smoke source: 8 bytes as the file stores them.
struct TextureEffectParticle {
  UBYTE tep_aubData[8];
};
static_assert(sizeof(TextureEffectParticle) == 8, "stored as 8 bytes");

// One source kind: a row of atestWater or atestFire.
struct TextureEffectSourceType {
  const char *test_strName;
  void (*test_Initialize)(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
  void (*test_Animate)(CTextureEffectSource *ptes);
};

// One global effect: a row of _ategtTextureEffectGlobalPresets.
struct TextureEffectGlobalType {
  const char *tegt_strName;
  void (*tegt_Initialize)(void);
  void (*tegt_Animate)(void);
  INDEX tegt_ctSourceTypes;
  TextureEffectSourceType *tegt_atestSourceTypes;
};

ENGINE_API extern TextureEffectSourceType atestWater[TEG_WATERKINDS];
ENGINE_API extern TextureEffectSourceType atestFire[TEG_FIREKINDS];
ENGINE_API extern TextureEffectGlobalType _ategtTextureEffectGlobalPresets[TEG_PRESETS];
ENGINE_API extern INDEX _ctTextureEffectGlobalPresets;

class ENGINE_API CTextureEffectSource {
public:
  CTextureEffectGlobal *tes_ptegGlobal;                   // the owning effect
  ULONG tes_ulKind;                                       // row of the preset's source kinds
  UBYTE tes_aubParameters[64];                            // the kind's parameter block
  CStaticArray<TextureEffectParticle> tes_aParticles;     // particles of the kinds that have them

  CTextureEffectSource(void);                             // no global, kind 0, zero parameters
  void Initialize(CTextureEffectGlobal *ptegGlobal, ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1); // the kind's initializer
  void Animate(void);                                     // one tick of the kind's animation
};

class ENGINE_API CTextureEffectGlobal {
public:
  CTextureData *teg_ptdTexture;                           // the effect texture, not owned
  ULONG teg_ulPreset;                                     // index of the global effect
  CUpdateable teg_updAnimated;                            // tick of the last Animate
  CDynamicArray<CTextureEffectSource> teg_atesSources;    // owned, in the order they were added

  CTextureEffectGlobal(CTextureData *ptdTexture, ULONG ulPreset); // no sources; the preset's initializer; animates at first use
  BOOL IsWater(void) const;                               // presets initialized as water (0..3)
  INDEX SourceKinds(void) const;                          // source kinds of the preset
  void AddEffectSource(ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1); // a new source of that kind
  void Animate(void);                                     // one tick: sources, then the preset's step
  void Render(INDEX iMip, INDEX pixWidth, INDEX pixHeight); // the simulation into the texture's frame
  static DOUBLE GetRenderingTime(void);                   // seconds spent animating and rendering effects

private:
  BOOL HasBuffers(void);                                  // buffers present, of power-of-two sizes
};

// The presets' initializers: both seed the one random seed from the high-precision clock.
ENGINE_API void InitializeWater(void);
ENGINE_API void InitializeFire(void);

// The presets' steps, each on the texture the module state points at.
ENGINE_API void AWaterFast(void);
ENGINE_API void AWaterMedium(void);
ENGINE_API void AWaterSlow(void);
ENGINE_API void APlasma(void);
ENGINE_API void APlasmaUp(void);
ENGINE_API void APlasmaUpTile(void);
ENGINE_API void APlasmaDown(void);
ENGINE_API void APlasmaDownTile(void);
ENGINE_API void APlasmaUpSlow(void);
ENGINE_API void AFire(void);
