#pragma once
// The network library's console commands: reports on the network and on resource memory, the
// server's hand on its clients, remote administration and the ban lists. A ban list is a
// CTString of wildcard masks, one per line, every line ended by "\n". The commands run on the
// host's thread, from the shell or from the remote console.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CShellDeclarations;
ENGINE_API extern CShellDeclarations _sdsNetworkCommands;        // their declarations, in order

ENGINE_API void NetworkInfo(void);                                   // prints the network state
ENGINE_API void StockInfo(void);                                     // prints the stocks' memory use
ENGINE_API void StockDump(void);                                     // writes the stocks' memory use to a file
ENGINE_API void CacheShadows(void);                                  // caches the shadow maps of the shell's world
ENGINE_API void KickClient(INDEX iClient, const CTString &strReason); // drops a client by its slot
ENGINE_API void KickByName(const CTString &strName, const CTString &strReason); // drops players by name mask
ENGINE_API void ListPlayers(void);                                   // prints the server's players
ENGINE_API void Admin(const CTString &strCommand);                   // a remote administration command
ENGINE_API void AddIPMask(const CTString &strIP);                    // bans an address mask
ENGINE_API void RemIPMask(const CTString &strIP);                    // lifts an address mask
ENGINE_API void AddNameMask(const CTString &strName);                // bans a player name mask
ENGINE_API void RemNameMask(const CTString &strName);                // lifts a player name mask
ENGINE_API BOOL MatchesBanMask(const CTString &strString, const CTString &strMask); // some line of the list matches
