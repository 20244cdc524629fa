#pragma once
// Names that come from outside (scripts of mods, remote administration, a server's file list)
// may only name files inside the game's directories.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

// The one rule for every name from outside (script file names, archive entries, names sent by
// a server, engine names expanded to paths): FALSE for an absolute name (a leading separator
// or a drive letter), for a name with a ".." component and for one with two separators in a
// row, with either separator. A separator at the end (a directory) is allowed.
ENGINE_API BOOL IsSafeRelativeName(const CTString &strName);
