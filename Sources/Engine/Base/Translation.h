#pragma once
// Lookup of user-visible texts in the loaded translation table. Translatable literals carry
// the "ETRS" marker in front; the lookup skips the marker and returns the translation, or the
// text itself while no table is loaded.

#include <Engine/Base/Types.h>

class CTFileName;
class CTString;

ENGINE_API void InitTranslation(void);                       // empty the pairs and the table
ENGINE_API void AddTranslationTable_t(const CTFileName &fnmTable); // append the pairs of one table file
ENGINE_API void AddTranslationTablesDir_t(const CTFileName &fnmDir, const CTString &strPattern); // every matching table of a directory
ENGINE_API void FinishTranslationTable(void);                // make the appended pairs visible to lookups
ENGINE_API const char *TranslateConst(const char *str, INDEX iLength = 4); // translation or the text after its marker
ENGINE_API const char *Translate(const char *str, INDEX iLength = 4);      // same as TranslateConst

// A translatable literal carries the "ETRS" marker in front of it.
#define TRANS(str) TranslateConst("ETRS" str, 4)
