// The checks a script makes of the game it runs. A script run on each tick (cmd_cmdOnTick) asks
// how many entities of a class live and states what it expects:
//
//   ZV_Expect(ZV_CountAlive("Marker") == 2, "both markers stand");
//
// Each expectation prints one line with the game time; the run ends with "N passed, N failed",
// and exits with 1 when one failed though the game ended well.

#include "HostChecks.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>

#include <cstdio>

static INDEX _ctPassed = 0;
static INDEX _ctFailed = 0;
static CShellDeclarations _sdsHostChecks;

static void ZV_Expect(INDEX bHolds, const CTString &strWhat)
{
  const FLOAT tmTick = _pNetwork != NULL ? _pNetwork->nl_psesState->sst_tmLastProcessedTick : 0.0f;
  (bHolds ? _ctPassed : _ctFailed)++;
  CPrintF("ZV t=%.2f %s: %s\n", tmTick, bHolds ? "passed" : "FAILED", strWhat.str_String);
}
SHELL_FUNCTION(_sdsHostChecks, "user ", void, ZV_Expect, (INDEX, CTString));

// The entities of the game's world whose class has that name and that are not destroyed.
static INDEX ZV_CountAlive(const CTString &strClass)
{
  if (_pNetwork == NULL) {
    return 0;
  }
  CDynamicContainer<CEntity> &cen = _pNetwork->nl_wldGame.wo_cenEntities;
  INDEX ct = 0;
  for (INDEX i = 0; i < cen.Count(); i++) {
    CEntity &en = cen[i];
    ct += !(en.en_ulFlags & ENF_DELETED) && IsOfClass(&en, strClass.str_String);
  }
  return ct;
}
SHELL_FUNCTION(_sdsHostChecks, "user ", INDEX, ZV_CountAlive, (CTString));

void HostChecks_Declare(void)
{
  _pShell->DeclareSymbols(_sdsHostChecks);
}

int HostChecks_End(int iExit)
{
  if (_ctPassed + _ctFailed == 0) {
    return iExit;
  }
  printf("%d passed, %d failed\n", _ctPassed, _ctFailed);
  fflush(stdout);
  return (_ctFailed > 0 && iExit == 0) ? 1 : iExit;
}
