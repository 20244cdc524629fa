#pragma once
// A disk file replaced whole or not at all. The new contents go to a temporary beside the
// file, "<name>.tmp" with a suffix of its own, made new so that nothing already there under
// any name can stand in its way; only when all of it is written and on the disk is the
// temporary renamed over the file, and temporaries of the file that a killed process left
// go with it (one that another live process is still writing stays: its writer locks it). A
// failure, or a replacement dropped before Commit_t, removes the temporary and leaves the old
// file as it was: a full disk or a killed process never costs the old contents.

#include <Engine/Base/Stream.h>

class ENGINE_API CTFileReplacement : public CTFileStream {
public:
  CTString fr_strTarget;                   // full path of the file being replaced
  CTString fr_strTemp;                     // full path of the temporary; "" when none is open
  int fr_fdLock = -1;                      // holds the temporary's lock until it is renamed or removed

  CTFileReplacement(void) {}
  ~CTFileReplacement(void);                // abandons a temporary not committed

  void CreateTemp_t(const CTFileName &fnmTarget); // open the temporary for writing
  void Commit_t(void);                     // flush, sync, rename over the file, sync its directory
  void Abandon(void);                      // close and remove the temporary; never throws
private:
  void UnlockTemporary(void);
};
