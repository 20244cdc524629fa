#pragma once
// Names that come from outside (scripts of mods, remote administration, a server's file list)
// may only name files inside the game's directories.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

// The one rule for every name from outside (script file names, archive entries, names sent by
// a server, engine names expanded to paths): FALSE for an absolute name (a leading separator)
// and for a name with a ".." component, with either separator. Anything else stays below the
// directory it is joined to: two separators in a row name one directory, and a drive letter
// ("C:x", "C:\x") is an ordinary first component on this platform.
ENGINE_API BOOL IsSafeRelativeName(const CTString &strName);
