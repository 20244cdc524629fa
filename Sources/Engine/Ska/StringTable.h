#pragma once
// The skeletal string table: every skeletal name (bone, animation, surface, map, box, instance,
// texture) becomes a small ID the first time it is seen, and from then on only IDs are stored
// and compared. An ID is the position of the name's entry; entries are never removed, so IDs
// stay valid for the life of the process. IDs depend on the order names were first seen, so
// files and streams always store the names. The empty name has no entry: it is ID -1.
//
// Lookups walk the table from the start and ignore letter case; the first entry that matches
// wins and keeps the spelling it was first given. That is linear on purpose: names are
// resolved once, when assets are read or entities built, never per frame.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Templates/StaticStackArray.h>

struct stTable {
  INDEX st_iNumber;     // the table's entry count once this entry was added (its ID + 1)
  CTString st_strName;  // the name as first given
};

ENGINE_API extern CStaticStackArray<stTable> _arStringTable;  // grows 256 entries at a time

ENGINE_API INDEX ska_GetIDFromStringTable(CTString strName);  // the name's ID, added when new; -1 for ""
ENGINE_API INDEX ska_FindStringInTable(CTString strName);     // the name's ID, or -1; never adds
ENGINE_API CTString ska_GetStringFromTable(INDEX iIndex);     // the ID's name; "" out of range
ENGINE_API INDEX AddIndexToTable(CTString strName);           // a new entry without searching
