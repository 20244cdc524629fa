/*
 * Walks a name component by component and refuses a leading separator or a component of exactly
 * two dots.
 */
#include <Engine/Base/RelativeNames.h>

static inline BOOL IsSeparator(char ch)
{
  return ch == '/' || ch == '\\';
}

BOOL IsSafeRelativeName(const CTString &strName)
{
  const char *str = strName.str_String;
  if (IsSeparator(str[0])) return FALSE;
  const char *pchComponent = str;
  for (const char *pch = str;; pch++) {
    // The terminator closes a component too, so "a/.." is refused, while "a..b" passes.
    if (IsSeparator(*pch) || *pch == 0) {
      if (pch - pchComponent == 2 && pchComponent[0] == '.' && pchComponent[1] == '.') return FALSE;
      if (*pch == 0) break;
      pchComponent = pch + 1;
    }
  }
  return TRUE;
}
