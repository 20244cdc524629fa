#pragma once
// What the terrain readers ask of a stream before they give data from it any memory.

#include <Engine/Base/Stream.h>

// Bytes between the position and the end.
inline SQUAD BytesLeft(CTStream *pstrm)
{
  return (SQUAD)pstrm->GetStreamSize() - pstrm->GetPos_t();
}

// One INDEX of the stream.
inline INDEX ReadIndex_t(CTStream *pstrm)
{
  INDEX i;
  *pstrm >> i;
  return i;
}
