#include <Engine/Base/RelativeNames.h>

#include <cctype>

static inline BOOL IsSeparator(char ch)
{
  return ch == '/' || ch == '\\';
}

BOOL IsSafeRelativeName(const CTString &strName)
{
  const char *str = strName.str_String;
  if (IsSeparator(str[0])) return FALSE;
  if (isalpha((unsigned char)str[0]) && str[1] == ':') return FALSE;
  const char *pchComponent = str;
  for (const char *pch = str;; pch++) {
    if (IsSeparator(*pch) || *pch == 0) {
      const ptrdiff_t ctComponent = pch - pchComponent;
      if (ctComponent == 2 && pchComponent[0] == '.' && pchComponent[1] == '.') return FALSE;
      // an empty component between two separators; one at the end names a directory
      if (ctComponent == 0 && *pch != 0 && pch != str) return FALSE;
      if (*pch == 0) break;
      pchComponent = pch + 1;
    }
  }
  return TRUE;
}
