#pragma once
// Listing the engine files below a directory across every layer of the virtual file system:
// the user directory, the installation, the CD path, the mod's directories and the mounted
// archives, as one sorted list without duplicates.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>
#include <Engine/Templates/DynamicStackArray.h>

// MakeDirList flags
#define DIRLIST_RECURSIVE 1UL   // every subdirectory too, at any depth
#define DIRLIST_CDPATH    2UL   // the CD path's directory too (not its mod directory)

ENGINE_API void MakeDirList(CDynamicStackArray<CTFileName> &afnmDir, const CTFileName &fnmDir,
  const CTString &strPattern, ULONG ulFlags);                            // sorted names below a directory
ENGINE_API void FillDirList_internal(const CTFileName &fnmBasePath, CDynamicStackArray<CTFileName> &afnm,
  const CTFileName &fnmDir, const CTString &strPattern, BOOL bRecursive,
  CDynamicStackArray<CTFileName> *pafnmInclude, CDynamicStackArray<CTFileName> *pafnmExclude); // one base directory
ENGINE_API int qsort_CompareCTFileName(const void *elem1, const void *elem2); // byte order of two names
