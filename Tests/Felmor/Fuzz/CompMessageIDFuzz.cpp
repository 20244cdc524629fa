// libFuzzer target: the player's list of computer messages from a saved game, entries read one
// after another until the stream ends or fails, as the player reads them. Every entry read must
// be of a kind the player's computer lists.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"

#include <Engine/Base/Stream.h>
#include <Felmor/World/Common/Common.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger: the input's size is enough
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
  try {
    while (!strm.AtEOF()) {
      CCompMessageID cmi;
      cmi.Read_t(strm);
      if (cmi.cmi_cmtType < CMT_INFORMATION || cmi.cmi_cmtType > CMT_STATISTICS ||
          cmi.cmi_ulHash != cmi.cmi_fnmFileName.GetHash()) {
        abort();
      }
    }
  } catch (char *) {
  }
  return 0;
}
