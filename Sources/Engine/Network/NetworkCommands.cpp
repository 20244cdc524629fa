#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/Network.h>
#include <Engine/Engine.h>

#include <cstring>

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

// Lines are tried in order; an empty line is a mask that matches only an empty string.
BOOL MatchesBanMask(const CTString &strString, const CTString &strMask)
{
  CTString strRest = strMask;
  while (strRest != "") {
    CTString strLine = strRest;
    strLine.OnlyFirstLine();
    // the line and the "\n" after it; a last line without one empties the rest
    strRest.TrimLeft(INDEX(strlen(strRest)) - INDEX(strlen(strLine)) - 1);
    if (strString.Matches(strLine)) {
      return TRUE;
    }
  }
  return FALSE;
}
