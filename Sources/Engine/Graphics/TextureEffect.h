#pragma once
// Effect textures: a texture whose picture a small simulation draws every tick, disturbed by
// effect sources. Here the effect keeps its preset, its sources and their records, as the
// texture file stores them; the simulation and its drawing join with the effects themselves.

#include <Engine/Base/Types.h>
#include <Engine/Base/Changeable.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>

class CTextureData;
class CTextureEffectGlobal;

#define TEG_PRESETS      11   // global effects: 0..3 water, 4..10 plasma and fire
#define TEG_WATERKINDS    7   // source kinds of a water preset
#define TEG_FIREKINDS    11   // source kinds of a plasma or fire preset

// One particle of a falling, fountain or smoke source: 8 bytes as the file stores them.
struct TextureEffectParticle {
  UBYTE tep_aubData[8];
};
static_assert(sizeof(TextureEffectParticle) == 8, "stored as 8 bytes");

class ENGINE_API CTextureEffectSource {
public:
  CTextureEffectGlobal *tes_ptegGlobal;                   // the owning effect
  ULONG tes_ulKind;                                       // row of the preset's source kinds
  UBYTE tes_aubParameters[64];                            // the kind's parameter block
  CStaticArray<TextureEffectParticle> tes_aParticles;     // particles of the kinds that have them

  CTextureEffectSource(void);                             // no global, kind 0, zero parameters
  void Clear(void);                                       // drops the particles
  void Initialize(CTextureEffectGlobal *ptegGlobal, ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1); // global and kind
  void Animate(void);                                     // one tick of the source: nothing yet
};

class ENGINE_API CTextureEffectGlobal {
public:
  CTextureData *teg_ptdTexture;                           // the effect texture, not owned
  ULONG teg_ulPreset;                                     // index of the global effect
  CUpdateable teg_updAnimated;                            // tick of the last Animate
  CDynamicArray<CTextureEffectSource> teg_atesSources;    // owned

  CTextureEffectGlobal(CTextureData *ptdTexture, ULONG ulPreset); // no sources; animates at first use
  BOOL IsWater(void) const;                               // presets 0..3
  INDEX SourceKinds(void) const;                          // source kinds of the preset
  void AddEffectSource(ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1); // a new source of that kind
  void Animate(void);                                     // one tick of the simulation: nothing yet
  void Render(INDEX iMip, INDEX pixWidth, INDEX pixHeight); // draws into the texture: nothing yet
};
