#pragma once
// Running CRC-32 of values: the reflected step of crc_aulCRCTable, byte by byte. A 32-bit
// value goes in from its most significant byte down, so every machine sums the same bytes
// whatever its own order; a FLOAT goes in by its bit pattern.

#include <Engine/Base/Types.h>
#include <Engine/Base/Stream.h>

#include <cstring>

inline void CRC_AddBYTE(ULONG &ulCRC, UBYTE ub)
{
  ulCRC = (ulCRC >> 8) ^ crc_aulCRCTable[(ulCRC ^ ub) & 0xFF];
}

inline void CRC_AddLONG(ULONG &ulCRC, ULONG ul)
{
  CRC_AddBYTE(ulCRC, UBYTE(ul >> 24));
  CRC_AddBYTE(ulCRC, UBYTE(ul >> 16));
  CRC_AddBYTE(ulCRC, UBYTE(ul >> 8));
  CRC_AddBYTE(ulCRC, UBYTE(ul));
}

inline void CRC_AddFLOAT(ULONG &ulCRC, FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  CRC_AddLONG(ulCRC, ul);
}
