#pragma once
// The formulas of the player's view, free of entities: the world's glare and earthquake, the
// player's own shake, the red of a wound and the alpha of the player's model. The player's view
// members read their entities' values and call these; tests call them directly.

#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Placement.h>

// A screen glare of the world settings controller.
struct ViewGlare {
  FLOAT vg_tmStart;         // below 0: none
  FLOAT vg_tmEnd;
  FLOAT vg_fFadeInRatio;    // the parts of the glare spent fading in and out
  FLOAT vg_fFadeOutRatio;
  COLOR vg_col;             // its alpha is replaced by the glare's strength
};

// An earthquake of the world settings controller.
struct ViewEarthquake {
  FLOAT ve_tmStart;         // below 0: none
  FLOAT3D ve_vPos;          // its epicentre
  FLOAT ve_fFalloff;        // where it has faded to nothing
  FLOAT ve_fFade;           // how fast it decays
  FLOAT ve_fIntensityY, ve_fFrequencyY;
  FLOAT ve_fIntensityB, ve_fFrequencyB;   // degrees of banking
  FLOAT ve_fIntensityZ, ve_fFrequencyZ;
  BOOL ve_bFadeIn;          // it builds up before it decays
};

// The glare's colour at that time, its strength in the alpha byte; 0 without a glare.
DECL_DLL COLOR GlareColor(const ViewGlare &vg, FLOAT tmNow);
// The player's own shake at that time: the offsets of x and z, at most 0.03 × strength.
DECL_DLL void PlayerShakeOffsets(FLOAT fStrength, FLOAT fFrequency, FLOAT tmNow, FLOAT &fOffsetX, FLOAT &fOffsetZ);
// The earthquake added to a view placement: nothing before it starts, nothing beyond its falloff;
// a quake that builds up is still at its start.
DECL_DLL void ApplyEarthquake(const ViewEarthquake &ve, FLOAT tmNow, CPlacement3D &plView);
// The red of the damage blend: 5 for each point, halfway to 64 in the very tick of the wound,
// at most 224.
DECL_DLL INDEX DamageRed(FLOAT fDamageAmount, BOOL bWoundTick);
// The fade of the model: in over 5 s from its start (0 none); blinking between 0.5 and 1 while
// the spawn protection lasts (0 none).
DECL_DLL FLOAT AppearanceFade(FLOAT tmNow, FLOAT tmFadeStart, FLOAT tmSpawned, FLOAT tmSpawnProtection);
// The alpha of an invisible player with that many seconds of invisibility left: at least 85 in
// its own view, 17 in others' until its last 1.28 s, where it blinks back.
DECL_DLL UBYTE InvisibleAlpha(FLOAT tmLeft, BOOL bOwnView);
