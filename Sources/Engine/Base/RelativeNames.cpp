#include <Engine/Base/RelativeNames.h>

#include <cctype>

BOOL IsSafeRelativeName(const CTString &strName)
{
  const char *str = strName.str_String;
  if (str[0] == '/' || str[0] == '\\') return FALSE;
  if (isalpha((unsigned char)str[0]) && str[1] == ':') return FALSE;
  const char *pchComponent = str;
  for (const char *pch = str;; pch++) {
    if (*pch == '/' || *pch == '\\' || *pch == 0) {
      if (pch - pchComponent == 2 && pchComponent[0] == '.' && pchComponent[1] == '.') return FALSE;
      if (*pch == 0) break;
      pchComponent = pch + 1;
    }
  }
  return TRUE;
}
