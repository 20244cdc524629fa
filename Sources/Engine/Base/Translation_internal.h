#pragma once
// The translation table itself, for the code that fills it from table files.

#include <Engine/Base/Translation.h>
#include <Engine/Base/CTString.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/NameTable.h>

// One source text and its translation.
class ENGINE_API CTranslationPair {
public:
  CTString tp_strSrc;                                        // the text as the code writes it
  CTString tp_strDst;                                        // its translation

  inline void Clear(void) { tp_strSrc = ""; tp_strDst = ""; }
};

// Every pair read from the table files, in reading order; table files append blocks of pairs.
ENGINE_API extern CDynamicArray<CTranslationPair> _atpPairs;
// Finds a pair by its exact source text; filled when the table files are finished.
ENGINE_API extern CNameTable_CTranslationPair _nttpPairs;
