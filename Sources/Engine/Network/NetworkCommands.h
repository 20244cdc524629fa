#pragma once
// The network's console functions and the ban lists they keep. A ban list is a CTString of
// wildcard masks, one per line, every line ended by "\n".

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

ENGINE_API BOOL MatchesBanMask(const CTString &strString, const CTString &strMask); // some line of the list matches
