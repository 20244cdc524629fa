#pragma once
// State differences: a joining client gets the server's session state as its difference from
// the level's default state, which both machines can build. Entity blocks ("ENT4", ID, length,
// data) are paired by ID, so an unchanged entity costs one 9-byte OLD block, a changed one is
// sent XOR-ed against its old bytes (mostly zeros, which pack well) and a new one whole.
//
// Stream: "DIFF", old size, new size, CRC-32 of the new data (all 4 bytes, little-endian), then
// blocks to the end, each led by its type byte:
//   0 OLD  offset, size                       the old bytes there
//   1 NEW  size, bytes                        the bytes as they stand
//   2 XOR  offset, old size, new size, bytes  the bytes, the first min(old, new) XOR-ed with the old
// Both operations read their inputs from the current position to the end, write at the output's
// position and throw a char* message on failure. They keep file-level state: one call at a time.

#include <Engine/Base/Types.h>

class CTStream;

ENGINE_API void DIFF_Diff_t(CTStream *pstrmOld, CTStream *pstrmNew, CTStream *pstrmDiff);   // old + new -> difference
ENGINE_API void DIFF_Undiff_t(CTStream *pstrmOld, CTStream *pstrmDiff, CTStream *pstrmNew); // old + difference -> new
