#pragma once
// How the transport fuzz target cuts its input into datagrams: each one is a 2-byte
// little-endian prefix and the datagram. The prefix's low 15 bits, modulo 1400, are the
// datagram's size less 12 (so 12 to 1411 bytes); its top bit runs an update pass with
// hand-outs after the datagram is filed.

#include <Engine/Base/ByteOrder.h>
#include <Engine/Network/Packet.h>

#include <vector>

namespace transportfuzz {

const UWORD PASS_AFTER = 0x8000;

// Appends one datagram to a fuzz input.
inline void AppendDatagram(std::vector<UBYTE> &aubInput, const UBYTE *pubDatagram, SLONG slSize, bool bPass)
{
  UBYTE aubPrefix[2];
  WriteLE16(aubPrefix, UWORD((slSize - (MAX_HEADER_SIZE + 1)) | (bPass ? PASS_AFTER : 0)));
  aubInput.insert(aubInput.end(), aubPrefix, aubPrefix + 2);
  aubInput.insert(aubInput.end(), pubDatagram, pubDatagram + slSize);
}

// The next datagram of a fuzz input at iOffset, or false when the input is used up.
inline bool NextDatagram(const UBYTE *pubInput, size_t ctInput, size_t &iOffset,
                         const UBYTE *&pubDatagram, SLONG &slSize, bool &bPass)
{
  if (iOffset + 2 > ctInput) {
    return false;
  }
  const UWORD uwPrefix = ReadLE16(pubInput + iOffset);
  iOffset += 2;
  slSize = MAX_HEADER_SIZE + 1 + (uwPrefix & ~PASS_AFTER) % MAX_PACKET_SIZE;
  bPass = (uwPrefix & PASS_AFTER) != 0;
  if (slSize > SLONG(ctInput - iOffset)) {
    slSize = SLONG(ctInput - iOffset);   // the input's last bytes make a shorter datagram
  }
  if (slSize <= MAX_HEADER_SIZE) {
    return false;
  }
  pubDatagram = pubInput + iOffset;
  iOffset += slSize;
  return true;
}

}  // namespace transportfuzz
