// The host's game settings that the master-server agent reads by name: what a server reports
// in its status replies, and the game name that the server lists look for.

#include "AgentSettings.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/Shell.h>

static CTString gam_strSessionName = "ZelkorVrem game";
static INDEX gam_iStartDifficulty = 1;
static INDEX gam_bFriendlyFire = 0;
static INDEX gam_bWeaponsStay = 1;
static INDEX gam_bAmmoStays = 1;
static INDEX gam_bHealthArmorStays = 1;
static INDEX gam_bAllowHealth = 1;
static INDEX gam_bAllowArmor = 1;
static INDEX gam_bInfiniteAmmo = 0;
static INDEX gam_bRespawnInPlace = 1;
static CTString gam_strGameAgentExtras = "";
static CTString vrem_strGameName = ZV_GAME_NAME;

// The display name of a game mode index.
static CTString GetGameTypeNameZV(INDEX iGameMode)
{
  switch (iGameMode) {
  case -1: return "Flyover";
  case 0:  return "Cooperative";
  case 1:  return "Scorematch";
  case 2:  return "Fragmatch";
  default: return "";
  }
}

void DeclareAgentSettings(void)
{
  static const struct { const char *strDeclaration; void *pvValue; } asdSettings[] = {
    {"persistent user CTString gam_strSessionName;", &gam_strSessionName},
    {"persistent user INDEX gam_iStartDifficulty;", &gam_iStartDifficulty},
    {"persistent user INDEX gam_bFriendlyFire;", &gam_bFriendlyFire},
    {"persistent user INDEX gam_bWeaponsStay;", &gam_bWeaponsStay},
    {"persistent user INDEX gam_bAmmoStays;", &gam_bAmmoStays},
    {"persistent user INDEX gam_bHealthArmorStays;", &gam_bHealthArmorStays},
    {"persistent user INDEX gam_bAllowHealth;", &gam_bAllowHealth},
    {"persistent user INDEX gam_bAllowArmor;", &gam_bAllowArmor},
    {"persistent user INDEX gam_bInfiniteAmmo;", &gam_bInfiniteAmmo},
    {"persistent user INDEX gam_bRespawnInPlace;", &gam_bRespawnInPlace},
    {"persistent user CTString gam_strGameAgentExtras;", &gam_strGameAgentExtras},
    {"user CTString vrem_strGameName;", &vrem_strGameName},
    {"user CTString GetGameTypeNameZV(INDEX);", (void *)&GetGameTypeNameZV},
  };
  for (const auto &sd : asdSettings) {
    _pShell->DeclareSymbol(sd.strDeclaration, sd.pvValue);
  }
}
