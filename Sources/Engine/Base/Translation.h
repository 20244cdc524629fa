#pragma once
// Lookup of user-visible texts in the loaded translation table. Translatable literals carry
// the "ETRS" marker in front; the lookup skips the marker and returns the translation, or the
// text itself while no table is loaded.

#include <Engine/Base/Types.h>

ENGINE_API void InitTranslation(void);                       // empty the pairs and the table
ENGINE_API const char *TranslateConst(const char *str, INDEX iLength = 4); // translation or the text after its marker
ENGINE_API const char *Translate(const char *str, INDEX iLength = 4);      // same as TranslateConst

// A translatable literal carries the "ETRS" marker in front of it.
#define TRANS(str) TranslateConst("ETRS" str, 4)
