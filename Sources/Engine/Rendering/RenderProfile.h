#pragma once
// What the world renderer measures. Every moment of a render is charged to exactly one timer
// of the statistics form: the renderer switches between them through a small state machine
// of statistics modes. The render profile counts the work of the visibility renderer.

#include <Engine/Base/Profiling.h>
#include <Engine/Base/Statistics_internal.h>

class ENGINE_API CRenderProfile : public CProfileForm {
public:
  // counters that the renderer counts; the others are unnamed and unused
  enum {
    PCI_VERTICES = 2,       // sector vertices moved into view space
    PCI_PLANES = 3,         // sector planes moved into view space
    PCI_SCREENPOLYGONS = 5, // non-detail screen polygons made
    PCI_DETAILPOLYGONS = 6, // detail screen polygons made
    PCI_EDGETRANSITIONS = 7, // active edges crossed on scan lines
    PCI_SCANLINES = 9,      // scan lines scanned
    PCI_PORTALPASSES = 10,  // portals passed on a scan line
    PCI_COUNT = 14
  };
  enum { PTI_COUNT = 41 };  // timers, all unnamed

  CRenderProfile(void);     // "Rendering" per "frames"
};

ENGINE_API extern CRenderProfile rpRenderProfile;            // the one render profile
ENGINE_API extern CProfileForm *const _pfRenderProfile;      // the same, as the engine's forms are reached

ENGINE_API extern INDEX _stiLastStatsMode;                   // the _sfStats timer running for the renderer, -1 none
ENGINE_API void StopStatsMode(void);                         // stops the running timer, if any
ENGINE_API void StartStatsMode(CStatForm::StatTimerIndex sti); // starts one and remembers it
ENGINE_API void ChangeStatsMode(CStatForm::StatTimerIndex sti); // stop, then start
