// The player's library globals and the difficulty's limits.

#include <Felmor/Player/PlayerGlobals.h>

#include <Engine/Network/Network.h>

#include <cstring>

INDEX plr_iHiScore = 0;
CPlayer *cmp_ppenPlayer = NULL;
CPlayer *cmp_ppenDHPlayer = NULL;
BOOL cmp_bUpdateInBackground = FALSE;
BOOL cmp_bInitialStart = FALSE;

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
