// The player's library globals and the difficulty's limits.

#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/World/Common/Common.h>

#include <Engine/Base/CTString.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/Network.h>

#include <cstring>

// Holds the variables shared between player and host, and works out limits and display texts from
// the session's words. Nothing is cached: the limits and the difficulty's name read word 7 through
// Difficulty() on each call, so they follow the current session.
INDEX plr_iHiScore = 0;
CPlayer *cmp_ppenPlayer = NULL;
CPlayer *cmp_ppenDHPlayer = NULL;
BOOL cmp_bUpdateInBackground = FALSE;
BOOL cmp_bInitialStart = FALSE;

// The session's difficulty: -1 tourist, 0 easy, 1 normal, 2 hard, 3 the hardest.
static INDEX Difficulty(void)
{
  return GetSessionWord(7);
}

FLOAT TopHealth(void) { return Difficulty() <= 0 ? 200.0f : 100.0f; }
FLOAT MaxHealth(void) { return Difficulty() <= 0 ? 300.0f : 200.0f; }
FLOAT TopArmor(void) { return Difficulty() <= 0 ? 200.0f : 100.0f; }
FLOAT MaxArmor(void) { return Difficulty() <= 0 ? 300.0f : 200.0f; }

CTString GetDifficultyString(void)
{
  static const char *const astrDifficulties[] = {"ETRSTourist", "ETRSEasy", "ETRSNormal", "ETRSHard", "ETRSZelkor"};
  const char *strKey = "ETRSNormal";
  if (GetSessionWord(9)) {   // mental mode
    strKey = "ETRSMental";
  } else if (Difficulty() >= -1 && Difficulty() <= 3) {
    // Adding 1 moves -1 to 3 onto the table's 0 to 4. Any other difficulty keeps the normal name,
    // and mental mode wins over all of them.
    strKey = astrDifficulties[Difficulty() + 1];
  }
  return Translate(strKey, 4);
}

const char *NameForState(PlayerState ps)
{
  static const char *const astrStates[] = {"stand", "crouch", "swim", "dive", "fall"};
  const INDEX iState = ps;
  return (iState >= 0 && iState < 5) ? astrStates[iState] : "???";
}

CTString MakeEmptyString(INDEX ct, char ch)
{
  // The closing 0 makes the single character a string that += can append.
  const char achOne[2] = {ch, 0};
  CTString str;
  for (INDEX i = 0; i < ct; i++) {
    str += achOne;
  }
  return str;
}
