#pragma once
// What the shell's built-in vocabulary offers to the rest of the engine: the help file,
// the symbol listing and the string helpers that are also called from code.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

ENGINE_API extern FLOAT tmp_af[10];   // scratch storage of scripts, persistent
ENGINE_API extern INDEX tmp_ai[10];
ENGINE_API extern INDEX tmp_i;
ENGINE_API extern FLOAT tmp_fAdd;

ENGINE_API CTString ScriptEsc(const CTString &str);                      // escaped for a quoted literal
ENGINE_API CTString GetShellSymbolHelp_t(const CTString &strSymbol);     // first matching entry, "" when none
ENGINE_API BOOL CheckShellSymbolHelp(const CTString &strSymbol);         // has a non-empty help text
ENGINE_API void ListSymbolsByPattern(CTString strPattern);               // user symbols matching a wildcard
ENGINE_API CTString RemoveSubstring(const CTString &strFull, const CTString &strSub); // lower case, first one out
ENGINE_API CTString ToUpper(const CTString &str);                        // per character toupper
ENGINE_API CTString ToLower(const CTString &str);                        // per character tolower
ENGINE_API void ReportGlobalMemoryStatus(void);                          // nothing on this platform
