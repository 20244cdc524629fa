#pragma once
// How the session fuzz target cuts its input: each piece is a 1-byte kind, a 2-byte
// little-endian size (cut to 2048 and to what is left) and that many bytes. The kinds are what
// the server sends during a game (unreliably or reliably) and datagrams from anyone to the
// broadcast interface; a kind with bit 2 set runs a main loop pass after the piece.

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Types.h>

#include <vector>

namespace sessionfuzz {

enum PieceKind : UBYTE {
  PK_UNRELIABLE = 0,    // a message from the server
  PK_RELIABLE = 1,      // a reliable message from the server
  PK_BROADCAST = 2,     // a datagram's payload from 127.0.0.1:4000
  PK_PASS = 4,          // then one main loop
};

const SLONG MAX_PIECE = 2048;

inline void AppendPiece(std::vector<UBYTE> &aubInput, UBYTE ubKind, const UBYTE *pub, SLONG slSize)
{
  UBYTE aubHead[3] = {ubKind, 0, 0};
  WriteLE16(aubHead + 1, UWORD(slSize));
  aubInput.insert(aubInput.end(), aubHead, aubHead + 3);
  aubInput.insert(aubInput.end(), pub, pub + slSize);
}

// The next piece at iOffset, or false when the input is used up.
inline bool NextPiece(const UBYTE *pubInput, size_t ctInput, size_t &iOffset, UBYTE &ubKind, const UBYTE *&pub,
                      SLONG &slSize)
{
  if (iOffset + 3 > ctInput) {
    return false;
  }
  ubKind = pubInput[iOffset];
  slSize = ReadLE16(pubInput + iOffset + 1);
  iOffset += 3;
  if (slSize > MAX_PIECE) {
    slSize = MAX_PIECE;
  }
  if (slSize > SLONG(ctInput - iOffset)) {
    slSize = SLONG(ctInput - iOffset);
  }
  pub = pubInput + iOffset;
  iOffset += slSize;
  return true;
}

}  // namespace sessionfuzz
