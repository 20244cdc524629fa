#pragma once
// Checks that a script makes of the game it runs, for the game's scripted tests: ZV_Expect counts
// and reports an expectation, ZV_CountAlive counts the live entities of a class, ZV_Log prints and
// ZV_GetProp reads a property of a named entity, ZV_SendEvent sends one an event of the game; the
// run ends with the line "N passed, N failed" and a failing exit code when any expectation failed.

#include <Engine/Base/Types.h>

class CEntity;

void HostChecks_Declare(void);        // the shell functions ZV_Expect, ZV_CountAlive, ZV_Log, ZV_GetProp,
                                      // ZV_ReportText and ZV_SendEvent
int HostChecks_End(int iExit);
// A number property of the entity's class chain by id, as a FLOAT; FALSE for no entity or property.
BOOL HostChecks_ReadNumber(CEntity *pen, INDEX iPropertyID, FLOAT &fValue);        // the closing line when a check was made; the exit code it calls for
