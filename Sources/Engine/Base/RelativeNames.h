#pragma once
// Names that come from outside (scripts of mods, remote administration, a server's file list)
// may only name files inside the game's directories.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

// FALSE for an absolute name (a leading separator or a drive letter) and for a name with a
// ".." component, with either separator.
ENGINE_API BOOL IsSafeRelativeName(const CTString &strName);
