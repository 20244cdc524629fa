#pragma once
// Byte and block buffers of the transport: a growable first-in, first-out ring of bytes, and on
// top of it a ring of whole blocks, each readable only from the moment it would have arrived
// over a simulated link. The link arithmetic is shared with the packet buffers.

#include <Engine/Base/Types.h>
#include <Engine/Base/Timer.h>

class CTStream;

// When something of slSize bytes arrives over a link of fixed latency, random extra latency up
// to fVariation (seconds) and fBandwidth bits per second (0 or less: unlimited). Arrivals queue
// behind each other: one starts no earlier than tvLast, which becomes the new arrival. Draws
// rand() once per call when there is a latency or a variation.
CTimerValue SimulatedLinkArrival(FLOAT fLatency, FLOAT fVariation, FLOAT fBandwidth, CTimerValue &tvLast,
                                 SLONG slSize);

// A first-in, first-out ring of bytes that grows in whole allocation steps.
class ENGINE_API CBuffer {
public:
  SLONG bu_slAllocationStep;     // growth step in bytes
  SLONG bu_slWriteOffset;        // where the next written byte goes
  SLONG bu_slReadOffset;         // where the next byte is read
  SLONG bu_slFree;               // free bytes; waiting = size - free
  SLONG bu_slSize;               // ring size, 0 before the first write
  UBYTE *bu_pubBuffer;           // the ring, NULL while the size is 0

  CBuffer(void);                                         // empty, step 1024
  ~CBuffer(void);
  void Clear(void);                                      // frees the ring; the step stays
  void SetAllocationStep(INDEX iStep);                   // growth step for later writes
  void Expand(SLONG slNewSize);                          // grow to exactly this size, data kept in order

  void WriteBytes(const void *pv, SLONG slSize);         // append, growing as needed
  SLONG ReadBytes(void *pv, SLONG slSize);               // take up to slSize bytes; count taken
  SLONG ReadBytesToStream(CTStream &strm, SLONG slSize); // the same into a stream (may throw)
  SLONG SkipBytes(SLONG slSize);                         // drop up to slSize bytes; count dropped
  void UnreadBytes(SLONG slSize);                        // put back bytes just read (still in the ring)
  SLONG QueryReadBytes(void);                            // bytes waiting
  void MoveBuffer(CBuffer &buFrom);                      // take everything another buffer holds

protected:
  void Peek(void *pv, SLONG slSize) const;               // copy slSize waiting bytes, nothing consumed
private:
  void Grow(SLONG slExtra);                              // larger by slExtra, waiting bytes kept in order
  CBuffer(const CBuffer &);                              // owns its ring: never copied
  CBuffer &operator=(const CBuffer &);
};

// The simulated link of a block buffer.
class ENGINE_API CBlockBufferStats {
public:
  FLOAT bbs_fLatencyLimit;       // fixed latency, seconds
  FLOAT bbs_fLatencyVariation;   // upper bound of a random extra latency, seconds
  FLOAT bbs_fBandwidthLimit;     // bits per second; 0 or less is unlimited
  CTimerValue bbs_tvLastTime;    // the last arrival handed out

  void Clear(void);                                      // forgets the last arrival; limits stay
  CTimerValue GetBlockFinalTime(SLONG slSize);           // arrival of a block of slSize bytes
};

// A ring of whole blocks: each is a 12-byte header (size, arrival time, little-endian) and its
// data, and is read whole once it is complete and due.
class ENGINE_API CBlockBuffer : public CBuffer {
public:
  CBlockBufferStats *bb_pbbsStats; // the simulated link, not owned; NULL: blocks are due at once
  SLONG bb_slRawReadLeft;          // bytes of the block being handed out raw, header included
  SLONG bb_slRawWriteLeft;         // bytes of the block being taken in raw; <= 0: a header is next

  static const SLONG HEADER_SIZE = 12;

  CBlockBuffer(void);
  ~CBlockBuffer(void);
  void Clear(void);                                      // as CBuffer, and no link, no raw transfer

  void WriteBlock(const void *pv, SLONG slSize);         // one block, stamped by the link
  BOOL ReadBlock(void *pv, SLONG &slSize);               // one due block; too small: FALSE and its size
  BOOL ReadBlockToStream(CTStream &strm);                // one due block into a stream
  void UnreadBlock(SLONG slSize);                        // put back a block of slSize data bytes just read
  void PeekBlockSize(SLONG &slExpectedSize, SLONG &slReceivedSize); // next block's size and bytes present

  SLONG ReadRawBlock(void *pv, SLONG slSize);            // next due block with its header, piece by piece
  void WriteRawBlock(const void *pv, SLONG slSize);      // take raw pieces, restamping each header
  void UnreadRawBlock(SLONG slSize);                     // put back raw bytes just read
  void MoveBlockBuffer(CBlockBuffer &bbFrom);            // take the due blocks of another buffer

private:
  BOOL PeekCompleteBlock(SLONG &slBlockSize, CTimerValue &tvArrival); // next block is all in the ring
  BOOL IsDue(const CTimerValue &tvArrival);              // its arrival has come (always, without a link)
};
