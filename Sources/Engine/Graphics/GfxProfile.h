#pragma once
// The graphics device's profiling form: texture uploads and shadow maps are counted into it,
// and every swap of a view port is one of its frames.

#include <Engine/Base/Profiling.h>

class ENGINE_API CGfxProfile : public CProfileForm {
public:
  CGfxProfile(void);   // "Gfx" per "frames": 13 unnamed counters, 31 unnamed timers
};

extern CGfxProfile gpGfxProfile;                       // the one graphics profile
ENGINE_API extern CProfileForm *const _pfGfxProfile;   // points at it

// The scene renderer's counters in it: the groups of polygons drawn with one mask, and the
// triangles their draws took.
enum { GPC_SCENEGROUPS = 11, GPC_SCENETRIANGLES = 12 };
