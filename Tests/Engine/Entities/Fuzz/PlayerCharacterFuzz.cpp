// libFuzzer target: a player settings file from outside, read from a memory stream as the
// "PLC4" chunk; what a character read writes must read back into the same character.

#include <Engine/Base/Stream.h>
#include <Engine/Entities/PlayerCharacter.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
  CPlayerCharacter pc;
  try {
    pc.Read_t(&strm);
  } catch (char *) {
    return 0;
  }
  CTMemoryStream strmOut;
  pc.Write_t(&strmOut);
  strmOut.SetPos_t(0);
  CPlayerCharacter pcAgain;
  pcAgain.Read_t(&strmOut);
  if (!(pcAgain == pc) || pcAgain.GetName() != pc.GetName() || pcAgain.GetTeam() != pc.GetTeam() ||
      memcmp(pcAgain.pc_aubAppearance, pc.pc_aubAppearance, sizeof(pc.pc_aubAppearance)) != 0) {
    abort();
  }
  return 0;
}
