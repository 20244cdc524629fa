/*
 * Owns the pairs and their name table, and looks texts up by what follows the marker.
 */
#include <Engine/Base/Translation_internal.h>

#include <cstring>

CDynamicArray<CTranslationPair> _atpPairs;
CNameTable_CTranslationPair _nttpPairs;

void InitTranslation(void)
{
  _atpPairs.Clear();
  _nttpPairs.Clear();
  _nttpPairs.SetAllocationParameters(100, 5, 5);
}

const char *TranslateConst(const char *str, INDEX iLength)
{
  // The marker itself is not compared: any prefix of that length is skipped.
  if ((INDEX)strlen(str) >= iLength) {
    // With length 4, "ETRSCancel" becomes "Cancel"; a shorter string stays whole.
    str += iLength;
  }
  if (_atpPairs.Count() == 0) {
    return str;
  }
  CTranslationPair *ptp = _nttpPairs.Find(str);
  if (ptp == NULL) {
    // Without a pair, the result points into the caller's own string.
    return str;
  }
  return ptp->tp_strDst.str_String;
}

const char *Translate(const char *str, INDEX iLength)
{
  return TranslateConst(str, iLength);
}
