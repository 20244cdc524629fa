// The host's game settings that the master-server agent reads by name: what a server reports
// in its status replies, and the game name that the server lists look for.

#include "AgentSettings.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/ShellDeclarations.h>

static CShellDeclarations _sdsAgent;
static SHELL_SETTING(_sdsAgent, "persistent user ", CTString, gam_strSessionName, "ZelkorVrem game");
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_iStartDifficulty, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bFriendlyFire, 0);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bWeaponsStay, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bAmmoStays, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bHealthArmorStays, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bAllowHealth, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bAllowArmor, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bInfiniteAmmo, 0);
static SHELL_SETTING(_sdsAgent, "persistent user ", INDEX, gam_bRespawnInPlace, 1);
static SHELL_SETTING(_sdsAgent, "persistent user ", CTString, gam_strGameAgentExtras, "");
static SHELL_SETTING(_sdsAgent, "user ", CTString, vrem_strGameName, ZV_GAME_NAME);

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
SHELL_FUNCTION(_sdsAgent, "user ", CTString, GetGameTypeNameZV, (INDEX));

void DeclareAgentSettings(void)
{
  _pShell->DeclareSymbols(_sdsAgent);
}
