#pragma once
// The layout of the statistics pages: rows of a fixed number of characters, a label flush left
// and its value flush right. Lengths are naked: the draw port's colour codes take no room.

#include <Engine/Base/CTString.h>
#include <Engine/Base/Types.h>
#include <Engine/Entities/EntityProperties.h>

DECL_DLL void SetStatsAlignWidth(INDEX ctChars);                  // characters per row of the pages
DECL_DLL INDEX GetStatsAlignWidth(void);
DECL_DLL CTString AlignString(const CTString &str);              // "label\nvalue": one row, the value flush right
DECL_DLL CTString PadStringRight(const CTString &str, INDEX ct); // blanks after, up to ct
DECL_DLL CTString PadStringLeft(const CTString &str, INDEX ct);  // blanks before, up to ct
DECL_DLL CTString CenterString(const CTString &str);             // blanks before, to centre it in the row
DECL_DLL CTString StatsRow(const char *strFormat, ...);          // the aligned row of the formatted text, "\n" after

// The kinds of statistics the host asks a player for.
enum CompStatType {
  CST_SHORT = 1,    // one line
  CST_DETAIL = 2,   // the pages (any kind but the short one)
};
