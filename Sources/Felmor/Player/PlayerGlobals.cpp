// The player's library globals and the difficulty's limits.

#include <Felmor/Player/PlayerGlobals.h>

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Network/Network.h>

#include <cstring>

INDEX plr_iHiScore = 0;
CPlayer *cmp_ppenPlayer = NULL;
CPlayer *cmp_ppenDHPlayer = NULL;
BOOL cmp_bUpdateInBackground = FALSE;
BOOL cmp_bInitialStart = FALSE;

static CShellDeclarations _sdsPlayerGlobals;
SHELL_SETTING(_sdsPlayerGlobals, "persistent user ", FLOAT, cli_fPredictPlayersRange, 0.0f);
SHELL_SETTING(_sdsPlayerGlobals, "persistent user ", FLOAT, hud_tmLatencySnapshot, 1.0f);
SHELL_SETTING(_sdsPlayerGlobals, "user const ", FLOAT, net_tmLatencyAvg, 0.0f);

void DeclarePlayerGlobals(void)
{
  _pShell->DeclareSymbols(_sdsPlayerGlobals);
}

// The session's difficulty: -1 tourist, 0 easy, 1 normal, 2 hard, 3 the hardest.
static INDEX Difficulty(void)
{
  INDEX i;
  memcpy(&i, (const UBYTE *)_pNetwork->GetSessionProperties() + 7 * 4, sizeof(i));
  return i;
}

FLOAT TopHealth(void) { return Difficulty() <= 0 ? 200.0f : 100.0f; }
FLOAT MaxHealth(void) { return Difficulty() <= 0 ? 300.0f : 200.0f; }
FLOAT TopArmor(void) { return Difficulty() <= 0 ? 200.0f : 100.0f; }
FLOAT MaxArmor(void) { return Difficulty() <= 0 ? 300.0f : 200.0f; }
