// The HUD: what it loads with the player class and frees with it.

#include <Felmor/Player/PlayerGlobals.h>

void InitHUD(void)
{
}

void EndHUD(void)
{
}

// The whole HUD of a player drawn over its view; so far nothing.
void DrawHUD(const CPlayer *penPlayerCurrent, CDrawPort *pdpCurrent, BOOL bSnooping, const CPlayer *penPlayerOwner)
{
}

// Kept only while its display names it; the display hands NULL when it goes.
static CRationalEntity *_penStackDisplay = NULL;

void HUD_SetEntityForStackDisplay(CRationalEntity *pen)
{
  _penStackDisplay = pen;
}

CRationalEntity *HUD_GetEntityForStackDisplay(void)
{
  return _penStackDisplay;
}
