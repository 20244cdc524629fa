#include <Engine/Network/NetworkCommands.h>

#include <cstring>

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
