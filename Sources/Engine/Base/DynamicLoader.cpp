#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/RelativeNames.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

// Class and shader definitions are data: the library they name must be one of the game's. A
// name that is absolute or climbs out with ".." is refused before anything is opened; an
// archive entry (where the expansion may find one) cannot be opened as a library, and an empty
// expansion would send the loader through the system's library paths.
const char *CDynamicLoader::ExpandGameLibrary(const CTFileName &fnmLibrary, ULONG ulExpandType,
                                              CTFileName &fnmExpanded)
{
  fnmExpanded = CTString("");
  if (fnmLibrary == "" || !IsSafeRelativeName(fnmLibrary)) {
    return Translate("ETRSthe library lies outside the game's library directories");
  }
  const INDEX iExpanded = ExpandFilePath(ulExpandType, fnmLibrary, fnmExpanded);
  if (iExpanded == EXPANDED_ARCHIVE || iExpanded == EXPANDED_MODARCHIVE || fnmExpanded == "") {
    fnmExpanded = CTString("");
    return Translate("ETRSthe library must be a file of the game's library directories");
  }
  return NULL;
}
