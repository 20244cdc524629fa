#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/Network.h>
#include <Engine/Engine.h>

void NetworkInfo(void) {}
void StockInfo(void) {}
void StockDump(void) {}
void KickClient(INDEX, const CTString &) {}
void KickByName(const CTString &, const CTString &) {}
void ListPlayers(void) {}
void Admin(const CTString &) {}
void AddIPMask(const CTString &) {}
void RemIPMask(const CTString &) {}
void AddNameMask(const CTString &) {}
void RemNameMask(const CTString &) {}

// Until worlds carry shadow maps there is nothing to cache; memory is touched anew all the same.
void CacheShadows(void)
{
  _bNeedPretouch = TRUE;
}
