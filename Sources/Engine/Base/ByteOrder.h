#ifndef SE_INCL_BYTEORDER_H
#define SE_INCL_BYTEORDER_H

// Numbers in datagrams and packed buffers are little-endian: the byte order of the machines the
// protocol was made on, which peers rely on. These read and write them at any alignment, byte by
// byte, so a buffer is never cast to a wider type.

#include <Engine/Base/Types.h>

inline void  WriteLE16(UBYTE *pub, UWORD uw);     // two bytes, low first
inline void  WriteLE32(UBYTE *pub, ULONG ul);     // four bytes, low first
inline UWORD ReadLE16(const UBYTE *pub);          // two bytes, low first
inline ULONG ReadLE32(const UBYTE *pub);          // four bytes, low first

inline void WriteLE16(UBYTE *pub, UWORD uw)
{
  pub[0] = UBYTE(uw);
  pub[1] = UBYTE(uw >> 8);
}

inline void WriteLE32(UBYTE *pub, ULONG ul)
{
  pub[0] = UBYTE(ul);
  pub[1] = UBYTE(ul >> 8);
  pub[2] = UBYTE(ul >> 16);
  pub[3] = UBYTE(ul >> 24);
}

inline UWORD ReadLE16(const UBYTE *pub)
{
  return UWORD(pub[0] | (pub[1] << 8));
}

inline ULONG ReadLE32(const UBYTE *pub)
{
  return ULONG(pub[0]) | (ULONG(pub[1]) << 8) | (ULONG(pub[2]) << 16) | (ULONG(pub[3]) << 24);
}

#endif
