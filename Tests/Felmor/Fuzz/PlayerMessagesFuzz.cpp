// libFuzzer target: the computer's messages of a saved player, the count and the entries, read as
// the player reads its save chunk. A count the input cannot hold must fail before anything is
// allocated; every message read must be of a kind the computer lists.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Player/PlayerSettings.h>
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
  CDynamicStackArray<CCompMessageID> acmi;
  try {
    const INDEX ctUnread = ReadComputerMessages_t(strm, acmi);
    if (ctUnread < 0 || ctUnread > acmi.Count() || SLONG(acmi.Count()) * 12 > SLONG(ctSize)) {
      abort();
    }
    for (INDEX i = 0; i < acmi.Count(); i++) {
      if (acmi[i].cmi_cmtType < CMT_INFORMATION || acmi[i].cmi_cmtType > CMT_STATISTICS) {
        abort();
      }
    }
  } catch (char *) {
  }
  return 0;
}
