#pragma once
// The effect sources' kinds, each an initializer and a tick's animation, with the stamps they
// draw with. They work on the texture the module state of TextureEffect_internal.h points at:
// water sources add to its 16-bit heights, fire sources to its heat bytes, saturating.

#include <Engine/Graphics/TextureEffect.h>

// stamps, centred on (u, v); every cell wraps with the buffer mask
ENGINE_API void PutPixel9UBYTE_FIRE(INDEX iU, INDEX iV, INDEX iAmplitude);   // 3 x 3 of the water weights, clamped
ENGINE_API void PutPixel25UBYTE_FIRE(INDEX iU, INDEX iV, INDEX iAmplitude);  // 5 x 5, clamped

// water kinds
ENGINE_API void InitializeRaindrops(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1, INDEX iHeightMask);
ENGINE_API void AnimateRaindrops(CTextureEffectSource *ptes, INDEX iHeightMask);
ENGINE_API void InitializeRaindropsStandard(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateRaindropsStandard(CTextureEffectSource *ptes);
ENGINE_API void InitializeRaindropsBig(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateRaindropsBig(CTextureEffectSource *ptes);
ENGINE_API void InitializeRaindropsSmall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateRaindropsSmall(CTextureEffectSource *ptes);
ENGINE_API void InitializeRandomSurfer(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateRandomSurfer(CTextureEffectSource *ptes);
ENGINE_API void InitializeOscilator(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateOscilator(CTextureEffectSource *ptes);
ENGINE_API void InitializeVertLine(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateVertLine(CTextureEffectSource *ptes);
ENGINE_API void InitializeHortLine(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateHortLine(CTextureEffectSource *ptes);

// fire kinds
ENGINE_API void InitializeFirePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFirePoint(CTextureEffectSource *ptes);
ENGINE_API void InitializeRandomFirePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateRandomFirePoint(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireShakePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireShakePoint(CTextureEffectSource *ptes);
ENGINE_API void InitializeFirePlace(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFirePlace(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireRoler(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireRoler(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireFall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireFall(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireFountain(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireFountain(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireSideFountain(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireSideFountain(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireLightning(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireLightning(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireLightningBall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireLightningBall(CTextureEffectSource *ptes);
ENGINE_API void InitializeFireSmoke(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1);
ENGINE_API void AnimateFireSmoke(CTextureEffectSource *ptes);

// Exported symbols named after the water renderer's 64-bit lane constants, kept for tools that
// look them up by name; their bodies are empty and nothing calls them.
extern "C" {
ENGINE_API void asm_force_mm1LO(void);
ENGINE_API void asm_force_mm1HI(void);
ENGINE_API void asm_force_mm2LO(void);
ENGINE_API void asm_force_mm2HI(void);
ENGINE_API void asm_force_mmBaseWidthMask(void);
ENGINE_API void asm_force_mmBaseHeightMask(void);
ENGINE_API void asm_force_mmBaseWidthShift(void);
ENGINE_API void asm_force_mmShift(void);
ENGINE_API void asm_force_mmEdgeWeight(void);
ENGINE_API void asm_force_mmCornerWeight(void);
ENGINE_API void asm_force_mmCellStep(void);
ENGINE_API void asm_force_mmRowStep(void);
}
