#include <Engine/Graphics/Adapter.h>
#include <Engine/Engine.h>

#include <SDL.h>

int (*_pSDL_GetNumDisplayModes)(int iDisplay) = SDL_GetNumDisplayModes;
int (*_pSDL_GetDisplayMode)(int iDisplay, int iMode, SDL_DisplayMode *pdm) = SDL_GetDisplayMode;

// emptied when the library loads and never filled
static CListHead lhCDSModes;

CListHead &CDS_GetModes(void)
{
  return lhCDSModes;
}

// A dedicated server has no display to set a mode on.
BOOL CDS_SetMode(INDEX /*pixSizeI*/, INDEX /*pixSizeJ*/, DisplayDepth /*dd*/)
{
  return !_bDedicatedServer;
}

void CDS_ResetMode(void)
{
}
