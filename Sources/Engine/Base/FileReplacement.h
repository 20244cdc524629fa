#pragma once
// A disk file replaced whole or not at all. The new contents go to "<name>.tmp" beside the
// file; only when all of it is written and on the disk is the temporary renamed over the
// file. A failure, or a replacement dropped before Commit_t, removes the temporary and leaves
// the old file as it was: a full disk or a killed process never costs the old contents.

#include <Engine/Base/Stream.h>

class ENGINE_API CTFileReplacement : public CTFileStream {
public:
  CTString fr_strTarget;                   // full path of the file being replaced
  CTString fr_strTemp;                     // full path of the temporary; "" when none is open

  CTFileReplacement(void) {}
  ~CTFileReplacement(void);                // abandons a temporary not committed

  void CreateTemp_t(const CTFileName &fnmTarget, ULONG ulMode = 0644); // open the temporary for writing
  void Commit_t(void);                     // flush, sync, rename over the file, sync its directory
  void Abandon(void);                      // close and remove the temporary; never throws
};
