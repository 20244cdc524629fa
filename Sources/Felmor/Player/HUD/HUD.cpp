// The HUD: what it loads with the player class and frees with it.

#include <Felmor/Player/PlayerGlobals.h>

void InitHUD(void)
{
}

void EndHUD(void)
{
}
