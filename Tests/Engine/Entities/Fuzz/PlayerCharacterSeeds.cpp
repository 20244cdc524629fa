// Writes the seed corpus of PlayerCharacterFuzz: characters saved by the engine.
//   PlayerCharacterSeeds <dir>

#include <Engine/Base/Stream.h>
#include <Engine/Entities/PlayerCharacter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes two characters into memory streams with Write_t and copies each stream's bytes unchanged
// into a file of its own, so a seed has the form the engine writes. The process exits with status
// 1 if a file cannot be opened, written in full or closed, while errors thrown by the engine end
// in main's catch.
static void Save(const std::string &strPath, CPlayerCharacter &pc)
{
  CTMemoryStream strm;
  pc.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  FILE *f = fopen(strPath.c_str(), "wb");
  if (f == NULL || fwrite(pv, 1, slSize, f) != (size_t)slSize || fclose(f) != 0) {
    perror(strPath.c_str());
    exit(1);
  }
  strm.UnlockBuffer();
}

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: PlayerCharacterSeeds <dir>\n");
    return 2;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  try {
    CPlayerCharacter pcInvalid;
    Save(strDir + "/invalid", pcInvalid);
    CPlayerCharacter pcNamed("^cff0000Red\nPlayer");
    pcNamed.SetTeam("Reds");
    for (INDEX i = 0; i < MAX_PLAYERAPPEARANCE; i++) {
      // Over 32 bytes the values run 0, 7, 14 up to 217, all different and none wrapping.
      pcNamed.pc_aubAppearance[i] = UBYTE(i * 7);
    }
    Save(strDir + "/named", pcNamed);
  } catch (char *strError) {
    fprintf(stderr, "PlayerCharacterSeeds: %s\n", strError);
    return 1;
  }
  return 0;
}
