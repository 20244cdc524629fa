#pragma once
// The per-frame statistics overlay, as the host drives it.

#include <Engine/Base/Types.h>

class CTString;

ENGINE_API void STAT_Enable(BOOL bEnabled);                  // timers measure only while enabled
ENGINE_API void STAT_Reset(void);                            // start a new frame's figures
ENGINE_API void STAT_Report(CTString &strReport);            // the coloured overlay text
