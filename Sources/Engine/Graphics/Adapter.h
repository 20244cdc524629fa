#pragma once
// Display adapters and desktop modes. The desktop resolution is never changed on this
// platform: the host's window decides what is shown, so the functions that would change it
// are stubs. The display modes themselves come from SDL, through the two queries below.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <SDL_video.h>

ENGINE_API CListHead &CDS_GetModes(void);                                     // the desktop modes: always none
ENGINE_API BOOL CDS_SetMode(INDEX pixSizeI, INDEX pixSizeJ, DisplayDepth dd); // changes nothing; FALSE on a dedicated server
ENGINE_API void CDS_ResetMode(void);                                          // back to the desktop mode: nothing to do

// SDL's mode queries of a display, SDL_GetNumDisplayModes and SDL_GetDisplayMode unless a
// test stands in for the display.
ENGINE_API extern int (*_pSDL_GetNumDisplayModes)(int iDisplay);
ENGINE_API extern int (*_pSDL_GetDisplayMode)(int iDisplay, int iMode, SDL_DisplayMode *pdm);
