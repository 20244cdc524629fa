#include <Engine/Base/Translation.h>

#include <cstring>

// Until a translation table is loaded every text stands for itself, without its marker.
const char *TranslateConst(const char *str, INDEX iLength)
{
  if (str == NULL) {
    return "";
  }
  if ((INDEX)strlen(str) < iLength) {
    return str;
  }
  return str + iLength;
}

const char *Translate(const char *str, INDEX iLength)
{
  return TranslateConst(str, iLength);
}
