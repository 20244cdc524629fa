#pragma once
// Resolution of engine file names to files on disk or entries of mounted group archives.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

// ExpandFilePath flags
#define EXPAND_READ        1UL
#define EXPAND_WRITE       2UL
#define EXPAND_NOARCHIVES  0x80000000UL
// ExpandFilePath results
#define EXPANDED_NONE       0
#define EXPANDED_FILE       1
#define EXPANDED_ARCHIVE    2
#define EXPANDED_MODARCHIVE 3

ENGINE_API extern CTFileName _fnmApplicationPath;     // the installation, ending in a separator
ENGINE_API extern CTFileName _fnmApplicationPathTMP;  // base directory of the last resolution
ENGINE_API extern CTFileName _fnmMod;                 // active mod directory, or empty
ENGINE_API extern CTFileName _fnmCDPath;              // second installation, or empty
ENGINE_API extern INDEX fil_bPreferZips;              // archives before loose files

ENGINE_API INDEX ExpandFilePath(ULONG ulType, const CTFileName &fnmFile, CTFileName &fnmExpanded); // name to path or entry
ENGINE_API void VerifyDirsExist(const CTFileName &fnmPath);  // creates the missing directories of a path
