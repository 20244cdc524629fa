/*
 * Stores bytes in a growing ring and, on top of it, whole blocks that each carry a header with
 * their size and arrival time. Writing a block stamps it through the optional link statistics,
 * which simulate latency and bandwidth; reading hands it out only once it is complete and its time
 * has come. Raw reads and writes carry the same blocks, headers included, from one buffer to
 * another in pieces. Both levels share the ring's offsets and free count, and the raw calls also
 * keep how much of the current block is left.
 */
#include <Engine/Network/Buffer.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

#include <cstdlib>
#include <cstring>

// Latency delays the start of a transfer, bandwidth sets its length, and tvLast carries the end of
// one transfer into the next call. Two 1000-byte blocks sent together at 8000 bits per second with
// 0.1 s latency arrive after 1.1 s and 2.1 s. A limit of zero adds no delay.
CTimerValue SimulatedLinkArrival(FLOAT fLatency, FLOAT fVariation, FLOAT fBandwidth,
                                 CTimerValue &tvLast, SLONG slSize)
{
  const DOUBLE dFrequency = DOUBLE(_pTimer->tm_llCounterFrequency);
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();

  SQUAD llTransfer = 0;
  if (fBandwidth > 0) {
    // bits as an integer, seconds in single precision, counts in double precision
    const FLOAT fSeconds = FLOAT(SLONG(slSize * 8)) / fBandwidth;
    llTransfer = SQUAD(DOUBLE(fSeconds) * dFrequency);
  }
  SQUAD llLatency = 0;
  if (fLatency > 0 || fVariation > 0) {
    const FLOAT fRandom = FLOAT(DOUBLE(rand()) / 2147483648.0);
    const FLOAT fSeconds = fLatency + fVariation * fRandom;
    llLatency = SQUAD(DOUBLE(fSeconds) * dFrequency);
  }
  CTimerValue tvStart = tvNow + CTimerValue(llLatency);
  if (tvStart < tvLast) {
    tvStart = tvLast;  // the link is still busy with what went before
  }
  tvLast = tvStart + CTimerValue(llTransfer);
  return tvLast;
}

// ---- CBuffer ----

CBuffer::CBuffer(void)
{
  bu_slAllocationStep = 1024;
  bu_slWriteOffset = 0;
  bu_slReadOffset = 0;
  bu_slFree = 0;
  bu_slSize = 0;
  bu_pubBuffer = NULL;
}

CBuffer::~CBuffer(void)
{
  Clear();
}

void CBuffer::Clear(void)
{
  if (bu_slSize > 0) {
    FreeMemory(bu_pubBuffer);
  }
  bu_slWriteOffset = 0;
  bu_slReadOffset = 0;
  bu_slFree = 0;
  bu_slSize = 0;
  bu_pubBuffer = NULL;
}

void CBuffer::SetAllocationStep(INDEX iStep)
{
  bu_slAllocationStep = iStep;
}

// Adds slExtra bytes of room and keeps the stored data readable in order. With size 8, read offset
// 6 and write offset 2, growing by 4 moves bytes 6 and 7 to 10 and 11 and sets the read offset to
// 10; the write offset stays at 2.
void CBuffer::Grow(SLONG slExtra)
{
  if (bu_slSize == 0) {
    bu_pubBuffer = (UBYTE *)AllocMemory(slExtra);
    bu_slReadOffset = 0;
    bu_slWriteOffset = 0;
    bu_slFree = slExtra;
    bu_slSize = slExtra;
    return;
  }
  const SLONG slOldSize = bu_slSize;
  GrowMemory((void **)&bu_pubBuffer, slOldSize + slExtra);
  // data that wraps (or fills the ring) has its first part at the old end: move that part to
  // the new end so that the bytes still run from the read offset in order
  if (bu_slReadOffset > bu_slWriteOffset || bu_slFree == 0) {
    memmove(bu_pubBuffer + bu_slReadOffset + slExtra, bu_pubBuffer + bu_slReadOffset,
            slOldSize - bu_slReadOffset);
    bu_slReadOffset += slExtra;
  }
  bu_slFree += slExtra;
  bu_slSize = slOldSize + slExtra;
}

void CBuffer::Expand(SLONG slNewSize)
{
  if (slNewSize > bu_slSize) {
    Grow(slNewSize - bu_slSize);
  }
}

void CBuffer::WriteBytes(const void *pv, SLONG slSize)
{
  // Returning here also keeps the modulo below from dividing by zero when no memory has been
  // allocated yet.
  if (slSize == 0) {
    return;
  }
  if (slSize < 0) {
    CPrintF("WARNING: WriteBytes(): slSize<0\n!");
    return;
  }
  if (bu_slFree < slSize) {
    const SLONG slShortfall = slSize - bu_slFree;
    // Rounds the shortfall up to whole allocation steps: with a step of 1024, 1 missing byte grows
    // the ring by 1024 and 1025 bytes grow it by 2048.
    Grow((slShortfall + bu_slAllocationStep - 1) / bu_slAllocationStep * bu_slAllocationStep);
  }
  const UBYTE *pub = (const UBYTE *)pv;
  // The part that fits before the end of the ring; the rest, possibly nothing, continues at its
  // start.
  const SLONG slFirst = slSize < bu_slSize - bu_slWriteOffset ? slSize : bu_slSize - bu_slWriteOffset;
  memcpy(bu_pubBuffer + bu_slWriteOffset, pub, slFirst);
  memcpy(bu_pubBuffer, pub + slFirst, slSize - slFirst);
  bu_slWriteOffset = (bu_slWriteOffset + slSize) % bu_slSize;
  bu_slFree -= slSize;
}

// Copies without consuming. The caller must have checked that slSize bytes are stored, since
// nothing here limits the copy.
void CBuffer::Peek(void *pv, SLONG slSize) const
{
  UBYTE *pub = (UBYTE *)pv;
  const SLONG slFirst = slSize < bu_slSize - bu_slReadOffset ? slSize : bu_slSize - bu_slReadOffset;
  memcpy(pub, bu_pubBuffer + bu_slReadOffset, slFirst);
  memcpy(pub + slFirst, bu_pubBuffer, slSize - slFirst);
}

SLONG CBuffer::ReadBytes(void *pv, SLONG slSize)
{
  SLONG slRead = slSize < QueryReadBytes() ? slSize : QueryReadBytes();
  if (slRead <= 0) {
    return 0;
  }
  Peek(pv, slRead);
  return SkipBytes(slRead);
}

SLONG CBuffer::ReadBytesToStream(CTStream &strm, SLONG slSize)
{
  SLONG slRead = slSize < QueryReadBytes() ? slSize : QueryReadBytes();
  if (slRead <= 0) {
    return 0;
  }
  const SLONG slFirst = slRead < bu_slSize - bu_slReadOffset ? slRead : bu_slSize - bu_slReadOffset;
  strm.Write_t(bu_pubBuffer + bu_slReadOffset, slFirst);
  if (slRead > slFirst) {
    strm.Write_t(bu_pubBuffer, slRead - slFirst);
  }
  // consumed only once the stream took it all: a failed write leaves the bytes in the ring
  return SkipBytes(slRead);
}

SLONG CBuffer::SkipBytes(SLONG slSize)
{
  SLONG slSkipped = slSize < QueryReadBytes() ? slSize : QueryReadBytes();
  if (slSkipped <= 0) {
    return 0;
  }
  bu_slReadOffset = (bu_slReadOffset + slSkipped) % bu_slSize;
  bu_slFree += slSkipped;
  return slSkipped;
}

// Takes back bytes just consumed, which works because reading leaves them in memory. It must come
// before any write that could reuse their space.
void CBuffer::UnreadBytes(SLONG slSize)
{
  if (slSize == 0 || bu_slSize == 0) {
    return;
  }
  // A C++ remainder can be negative, hence the second modulo: offset 3 minus 5 in a ring of 8
  // gives -2, then 6.
  bu_slReadOffset = ((bu_slReadOffset - slSize) % bu_slSize + bu_slSize) % bu_slSize;
  bu_slFree -= slSize;
}

SLONG CBuffer::QueryReadBytes(void)
{
  return bu_slSize - bu_slFree;
}

void CBuffer::MoveBuffer(CBuffer &buFrom)
{
  UBYTE aub[256];
  SLONG slRead;
  while ((slRead = buFrom.ReadBytes(aub, sizeof(aub))) > 0) {
    WriteBytes(aub, slRead);
  }
}

// ---- CBlockBufferStats ----

void CBlockBufferStats::Clear(void)
{
  // With the last time at zero the next block does not queue behind earlier ones; the limits stay
  // as set.
  bbs_tvLastTime = CTimerValue(0LL);
}

// Each call books the link for this block by moving the last time forward, so it should be made
// once per block.
CTimerValue CBlockBufferStats::GetBlockFinalTime(SLONG slSize)
{
  return SimulatedLinkArrival(bbs_fLatencyLimit, bbs_fLatencyVariation, bbs_fBandwidthLimit,
                              bbs_tvLastTime, slSize);
}

// ---- CBlockBuffer ----

// The arrival time in a block header: a 64-bit counter value, low half first.
static void WriteArrival(UBYTE *pub, const CTimerValue &tv)
{
  WriteLE32(pub, ULONG(UQUAD(tv.tv_llValue)));
  WriteLE32(pub + 4, ULONG(UQUAD(tv.tv_llValue) >> 32));
}

static CTimerValue ReadArrival(const UBYTE *pub)
{
  return CTimerValue(SQUAD(UQUAD(ReadLE32(pub)) | (UQUAD(ReadLE32(pub + 4)) << 32)));
}

CBlockBuffer::CBlockBuffer(void)
{
  bb_pbbsStats = NULL;
  bb_slRawReadLeft = 0;
  bb_slRawWriteLeft = 0;
}

CBlockBuffer::~CBlockBuffer(void)
{
}

void CBlockBuffer::Clear(void)
{
  CBuffer::Clear();
  // The statistics are detached too, so blocks written afterwards are stamped zero until they are
  // set again.
  bb_pbbsStats = NULL;
  bb_slRawReadLeft = 0;
  bb_slRawWriteLeft = 0;
}

void CBlockBuffer::WriteBlock(const void *pv, SLONG slSize)
{
  if (slSize < 0) {
    WriteBytes(pv, slSize);  // refused with the ring's warning
    return;
  }
  UBYTE aubHeader[HEADER_SIZE];
  WriteLE32(aubHeader, ULONG(slSize));
  WriteArrival(aubHeader + 4, bb_pbbsStats != NULL ? bb_pbbsStats->GetBlockFinalTime(slSize) : CTimerValue(0LL));
  WriteBytes(aubHeader, HEADER_SIZE);
  WriteBytes(pv, slSize);
}

// Consumes nothing. The size and time are filled in as soon as the header is there, even when the
// result is FALSE because the body is still short.
BOOL CBlockBuffer::PeekCompleteBlock(SLONG &slBlockSize, CTimerValue &tvArrival)
{
  if (QueryReadBytes() < HEADER_SIZE) {
    return FALSE;
  }
  UBYTE aubHeader[HEADER_SIZE];
  Peek(aubHeader, HEADER_SIZE);
  slBlockSize = SLONG(ReadLE32(aubHeader));
  tvArrival = ReadArrival(aubHeader + 4);
  return QueryReadBytes() - HEADER_SIZE >= slBlockSize;
}

BOOL CBlockBuffer::IsDue(const CTimerValue &tvArrival)
{
  return bb_pbbsStats == NULL || !(_pTimer->GetHighPrecisionTimer() < tvArrival);
}

// On entry slSize is the room at pv, on success the block's size. With room for 100 and a block of
// 300 it returns FALSE with slSize 300 and the block stays queued; any other FALSE leaves slSize
// alone.
BOOL CBlockBuffer::ReadBlock(void *pv, SLONG &slSize)
{
  SLONG slBlockSize;
  CTimerValue tvArrival;
  if (!PeekCompleteBlock(slBlockSize, tvArrival)) {
    return FALSE;
  }
  if (slBlockSize > slSize) {
    slSize = slBlockSize;  // so that the caller can make room, even before the block is due
    return FALSE;
  }
  if (!IsDue(tvArrival)) {
    return FALSE;
  }
  SkipBytes(HEADER_SIZE);
  slSize = ReadBytes(pv, slBlockSize);
  return TRUE;
}

BOOL CBlockBuffer::ReadBlockToStream(CTStream &strm)
{
  SLONG slBlockSize;
  CTimerValue tvArrival;
  if (!PeekCompleteBlock(slBlockSize, tvArrival) || !IsDue(tvArrival)) {
    return FALSE;
  }
  SkipBytes(HEADER_SIZE);
  try {
    ReadBytesToStream(strm, slBlockSize);
  } catch (char *strError) {
    // Only the header has to be put back, since the body is consumed after a complete write.
    UnreadBytes(HEADER_SIZE);
    CPrintF(TRANS("Buffer error reading to stream: %s\n"), strError);
    return FALSE;
  }
  return TRUE;
}

void CBlockBuffer::UnreadBlock(SLONG slSize)
{
  UnreadBytes(slSize + HEADER_SIZE);
}

// Reports the block at the front whether or not it is due. The received count covers everything
// behind the header, so it can exceed the expected size when more blocks follow.
void CBlockBuffer::PeekBlockSize(SLONG &slExpectedSize, SLONG &slReceivedSize)
{
  slExpectedSize = 0;
  slReceivedSize = 0;
  // In the middle of a raw read the ring starts inside a block, and its first bytes are no header.
  if (bb_slRawReadLeft > 0 || QueryReadBytes() < HEADER_SIZE) {
    return;
  }
  UBYTE aubHeader[HEADER_SIZE];
  Peek(aubHeader, HEADER_SIZE);
  slExpectedSize = SLONG(ReadLE32(aubHeader));
  slReceivedSize = QueryReadBytes() - HEADER_SIZE;
}

// One call never goes past the end of a block. Completeness and arrival are checked only when a
// block is begun; its remaining pieces follow unconditionally.
SLONG CBlockBuffer::ReadRawBlock(void *pv, SLONG slSize)
{
  if (bb_slRawReadLeft <= 0) {
    SLONG slBlockSize;
    CTimerValue tvArrival;
    if (!PeekCompleteBlock(slBlockSize, tvArrival) || !IsDue(tvArrival)) {
      return 0;
    }
    bb_slRawReadLeft = slBlockSize + HEADER_SIZE;  // the header goes out as the first raw bytes
  }
  const SLONG slRead = ReadBytes(pv, slSize < bb_slRawReadLeft ? slSize : bb_slRawReadLeft);
  bb_slRawReadLeft -= slRead;
  return slRead;
}

// A piece may end one block and begin the next, so the loop alternates between headers and bodies,
// and the count left carries an unfinished body over to the next call.
void CBlockBuffer::WriteRawBlock(const void *pv, SLONG slSize)
{
  const UBYTE *pub = (const UBYTE *)pv;
  while (slSize > 0) {
    if (bb_slRawWriteLeft <= 0) {
      // a header comes whole (a raw read hands out the header before anything else); the
      // caller's bytes are left alone, the restamped copy goes into the ring
      if (slSize < HEADER_SIZE) {
        return;
      }
      UBYTE aubHeader[HEADER_SIZE];
      memcpy(aubHeader, pub, HEADER_SIZE);
      const SLONG slBlockSize = SLONG(ReadLE32(aubHeader));
      // this link is charged for the header bytes too, unlike WriteBlock
      WriteArrival(aubHeader + 4, bb_pbbsStats != NULL ? bb_pbbsStats->GetBlockFinalTime(slBlockSize + HEADER_SIZE)
                                                      : CTimerValue(0LL));
      WriteBytes(aubHeader, HEADER_SIZE);
      bb_slRawWriteLeft = slBlockSize;
      pub += HEADER_SIZE;
      slSize -= HEADER_SIZE;
      continue;
    }
    const SLONG slWrite = slSize < bb_slRawWriteLeft ? slSize : bb_slRawWriteLeft;
    WriteBytes(pub, slWrite);
    bb_slRawWriteLeft -= slWrite;
    pub += slWrite;
    slSize -= slWrite;
  }
}

void CBlockBuffer::UnreadRawBlock(SLONG slSize)
{
  // Raising the count makes the next raw read go on inside this block instead of looking for a
  // header.
  bb_slRawReadLeft += slSize;
  UnreadBytes(slSize);
}

void CBlockBuffer::MoveBlockBuffer(CBlockBuffer &bbFrom)
{
  UBYTE aub[256];
  SLONG slRead;
  // Because raw reads stop at block ends, each header starts a new piece and reaches the writer
  // whole. The move ends at the first block that is incomplete or not yet due.
  while ((slRead = bbFrom.ReadRawBlock(aub, sizeof(aub))) > 0) {
    WriteRawBlock(aub, slRead);
  }
}
