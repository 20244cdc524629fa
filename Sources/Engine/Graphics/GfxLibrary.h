#pragma once
// The graphics library front end. Until the graphics device is built it is constructed and
// initialised at start-up with no graphics API and no display mode.

#include <Engine/Base/Types.h>
#include <Engine/Base/Profiling.h>

class ENGINE_API CGfxLibrary {
public:
  INDEX gl_eCurrentAPI;       // the graphics API in use; GAT_NONE
  BOOL gl_bInitialized;       // Init has run

  CGfxLibrary(void);          // no graphics API, no display mode
  ~CGfxLibrary(void);         // stops any display mode
  void Init(void);            // declares the settings, resets the profile, detects the APIs
};

#define GAT_NONE (-1)         // no graphics API

ENGINE_API extern CGfxLibrary *_pGfx;          // the graphics library, made at start-up
ENGINE_API extern CProfileForm _pfGfxProfile;  // the graphics module's profile: "Gfx" per "frames"
ENGINE_API extern INDEX wed_bIgnoreTJunctions; // brush edges touch only at shared ends

ENGINE_API void CDS_ResetMode(void);  // back to the desktop display mode; nothing to do here
