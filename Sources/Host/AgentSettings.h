#pragma once
// The host's game settings that the master-server agent reports to master servers and
// server browsers.

void DeclareAgentSettings(void);   // the gam_ settings, vrem_strGameName and GetGameTypeNameZV
