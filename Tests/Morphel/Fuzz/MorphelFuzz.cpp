// Entity sources from outside: each input is translated as one source, its outputs discarded.
// The translator runs in this process again and again: each source starts afresh, and its
// texts are freed before the next.

#include "Translator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  // joined texts grow with the square of a statement's length: a source stays short here
  if (ctSize == 0 || ctSize > 8192) {
    return 0;
  }
  if (_fImplementation == NULL) {
    _strFileNameBase = _strFileNameBaseIdentifier = "Fuzz";
    _strInputFileName = "Fuzz.es";
    _fImplementation = _fDeclaration = _fTables = fopen("/dev/null", "w");
    if (_fImplementation == NULL) {
      abort();
    }
  }
  FILE *fInput = fmemopen((void *)pData, ctSize, "r");
  if (fInput == NULL) {
    abort();
  }
  StartSource(fInput);
  yyparse();
  fclose(fInput);
  FreeTexts();
  return 0;
}
