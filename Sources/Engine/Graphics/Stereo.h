#pragma once
// Red-cyan stereo: the game draws its view once per eye into different colour channels of the
// same frame, each eye's viewer moved sideways and its image shifted. Eyes are 0 and 1; eye 2
// is both, the normal view.

#include <Engine/Base/Types.h>

class CProjection3D;

ENGINE_API BOOL Stereo_IsEnabled(void);                                    // gfx_iStereo is on
ENGINE_API void Stereo_SetBuffer(INDEX iEye);                              // that eye's colour channels; 2 all of them
ENGINE_API void Stereo_AdjustProjection(CProjection3D &pr, INDEX iEye, FLOAT fFactor); // that eye's viewer and centre
