#pragma once
// The graphics benchmark (CGfxLibrary::Benchmark): texture upload, fill rate and geometry
// throughput measured through the drawing-state table and printed to the console.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

ENGINE_API CTString FillRateString(void);   // label of the state combination under test, ending in a blank
ENGINE_API extern BOOL _bStarted;           // a timed section runs
