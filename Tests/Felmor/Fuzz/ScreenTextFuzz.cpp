// libFuzzer target: the text files of the screen-text holders, which levels name. The input is
// read as the scroll and the text effect read their lines, and as a credits file. Every line read
// must fit the reader's buffer, and a credits read that fails keeps no entry of its own.

#include "../../Engine/Base/Fuzz/FuzzSandbox.h"

#include <Engine/Base/Stream.h>
#include <Felmor/Cinematics/CreditsFile.h>
#include <Felmor/Level/TextLines.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger: the input's size is enough
  _ulMaxLenghtOfSavingFile = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  {
    CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
    CStaticStackArray<CTString> astrLines;
    try {
      ReadTextLines_t(strm, astrLines);
    } catch (char *) {
    }
    for (INDEX i = 0; i < astrLines.Count(); i++) {
      if (strlen(astrLines[i].str_String) > 1023) {
        abort();
      }
    }
  }
  {
    CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
    CStaticStackArray<CCreditEntry> acceEntries;
    acceEntries.Push().cce_strTitle = "kept";
    try {
      if (!ReadCredits_t(strm, acceEntries) && acceEntries.Count() != 1) {
        abort();
      }
    } catch (char *) {
    }
    if (acceEntries.Count() < 1 || acceEntries[0].cce_strTitle != "kept") {
      abort();
    }
  }
  return 0;
}
