#pragma once
// How the datagram fuzz target cuts its input into datagrams: each one is a 3-byte prefix and
// the datagram. The prefix's first two bytes, little-endian, modulo 1501 are the datagram's size
// (0 to 1500 bytes, so that short and over-long datagrams come too); its third byte says where
// the datagram comes from (the connection's peer, another port, another address, or port 0)
// and, in its top bit, that update passes and receives run after it. A datagram to the server under
// PENDING_ID goes under the id of its sender's pending hand-shake.

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Types.h>

#include <vector>

namespace datagramfuzz {

const SLONG MAX_DATAGRAM = 1500;
const UBYTE PASS_AFTER = 0x80;
// A datagram to the server under this client id goes under the id its sender's pending hand-shake
// was given, which is drawn at random: so that the input reaches what such a connection sends.
const UWORD PENDING_ID = 0xA5A5;

enum Source : UBYTE {
  FROM_PEER = 0,            // the connection's peer: its address and port
  FROM_OTHER_PORT = 1,      // the peer's address, another port
  FROM_OTHER_ADDRESS = 2,   // another address, the peer's port
  FROM_PORT_ZERO = 3,       // the peer's address, port 0
};

// Appends one datagram to a fuzz input.
inline void AppendDatagram(std::vector<UBYTE> &aubInput, const UBYTE *pubDatagram, SLONG slSize, Source src, bool bPass)
{
  UBYTE aubPrefix[3];
  WriteLE16(aubPrefix, UWORD(slSize));
  aubPrefix[2] = UBYTE(src | (bPass ? PASS_AFTER : 0));
  aubInput.insert(aubInput.end(), aubPrefix, aubPrefix + 3);
  aubInput.insert(aubInput.end(), pubDatagram, pubDatagram + slSize);
}

// The next datagram of a fuzz input at iOffset, or false when the input is used up.
inline bool NextDatagram(const UBYTE *pubInput, size_t ctInput, size_t &iOffset,
                         const UBYTE *&pubDatagram, SLONG &slSize, Source &src, bool &bPass)
{
  if (iOffset + 3 > ctInput) {
    return false;
  }
  slSize = ReadLE16(pubInput + iOffset) % (MAX_DATAGRAM + 1);
  src = Source(pubInput[iOffset + 2] & 3);
  bPass = (pubInput[iOffset + 2] & PASS_AFTER) != 0;
  iOffset += 3;
  if (slSize > SLONG(ctInput - iOffset)) {
    slSize = SLONG(ctInput - iOffset);   // the input's last bytes make a shorter datagram
  }
  pubDatagram = pubInput + iOffset;
  iOffset += slSize;
  return true;
}

}  // namespace datagramfuzz
