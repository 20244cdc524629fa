/*
 * Packs and unpacks blocks of bytes in three ways, and wraps those block calls for whole streams.
 * The stream functions put the unpacked and packed sizes ahead of the data, so that the reading
 * side can check them and size its buffer before it calls Unpack. Packing starts with
 * NeededDestinationSize, whose result is both the allocation and the room passed to Pack; the same
 * variable then returns the size produced. Run-length coding and LZRW1 are worked out here and
 * keep nothing between calls, while zlib does its own coding under a shared lock.
 */
#include <Engine/Network/Compression.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Unzip.h>

#include <zlib.h>

#include <cstring>

// A stated unpacked size above this is taken for damage, not allocated.
static const SLONG MAX_UNPACKED_STREAM = 64 * 1024 * 1024;

void CCompressor::PackStream_t(CTMemoryStream &strmSrc, CTStream &strmDst)
{
  // callers place the source at its start; from anywhere else only the bytes left are taken
  const SLONG slPos = strmSrc.GetPos_t();
  const SLONG slSize = strmSrc.GetStreamSize() - slPos;
  SLONG slPacked = NeededDestinationSize(slSize);
  // An empty source still gets a one-byte buffer, so the allocation size is never zero.
  UBYTE *pubPacked = (UBYTE *)AllocMemory(slPacked > 0 ? slPacked : 1);
  try {
    if (!Pack(strmSrc.ms_pubBuffer + slPos, slSize, pubPacked, slPacked)) {
      ThrowF_t("%s", TRANS("Error while packing a stream."));
    }
    // slPacked now holds the size Pack produced, no longer the room. UnpackStream_t reads the two
    // sizes in this order.
    strmDst << slSize << slPacked;
    strmDst.Write_t(pubPacked, slPacked);
  } catch (char *) {
    // The buffer has no owner object, so an error thrown as char * is caught just to free it and
    // then goes on to the caller.
    FreeMemory(pubPacked);
    throw;
  }
  FreeMemory(pubPacked);
}

void CCompressor::UnpackStream_t(CTMemoryStream &strmSrc, CTStream &strmDst)
{
  SLONG slUnpacked;
  SLONG slPacked;
  strmSrc >> slUnpacked >> slPacked;
  // both sizes are outside input: checked before anything is allocated or read
  const SLONG slLeft = strmSrc.GetStreamSize() - strmSrc.GetPos_t();
  if (slUnpacked < 0 || slUnpacked > MAX_UNPACKED_STREAM || slPacked < 0 || slPacked > slLeft) {
    ThrowF_t("%s", TRANS("Error while unpacking a stream."));
  }
  UBYTE *pubUnpacked = (UBYTE *)AllocMemory(slUnpacked > 0 ? slUnpacked : 1);
  try {
    // The source position stands right behind the two sizes, where the packed data begins.
    // slUnpacked goes in as the room and comes back as the size produced, which is what gets
    // written.
    if (!Unpack(strmSrc.ms_pubBuffer + strmSrc.GetPos_t(), slPacked, pubUnpacked, slUnpacked)) {
      ThrowF_t("%s", TRANS("Error while unpacking a stream."));
    }
    strmDst.Write_t(pubUnpacked, slUnpacked);
    strmDst.SetPos_t(0);
  } catch (char *) {
    FreeMemory(pubUnpacked);
    throw;
  }
  FreeMemory(pubUnpacked);
}

// Run-length coding.

SLONG CRLEBBCompressor::NeededDestinationSize(SLONG slSourceSize)
{
  // The worst case is literals alone: each packet of up to 128 bytes costs one header byte more,
  // so 256 bytes need 258, plus the margin of 5.
  return slSourceSize * 129 / 128 + 5;
}

// Does not look at the room in slDstSize, so the caller must provide NeededDestinationSize bytes.
BOOL CRLEBBCompressor::Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  const UBYTE *pubSrc = (const UBYTE *)pvSrc;
  UBYTE *pubDst = (UBYTE *)pvDst;
  // the length of the run that starts at each byte, at most 128 (one packet's worth)
  UBYTE *pubRun = (UBYTE *)AllocMemory(slSrcSize > 0 ? slSrcSize : 1);
  // Going backwards lets each byte build on the run length of its successor. A run of 200 equal
  // bytes is split from its end: the first byte gets 72, and the byte 72 further on gets 128.
  for (SLONG i = slSrcSize - 1; i >= 0; i--) {
    pubRun[i] = 1;
    if (i + 1 < slSrcSize && pubSrc[i] == pubSrc[i + 1] && pubRun[i + 1] < 128) {
      pubRun[i] = UBYTE(pubRun[i + 1] + 1);
    }
  }
  SLONG slOut = 0;
  for (SLONG i = 0; i < slSrcSize;) {
    if (pubRun[i] >= 2) {
      pubDst[slOut++] = UBYTE(1 - pubRun[i]);
      pubDst[slOut++] = pubSrc[i];
      i += pubRun[i];
      continue;
    }
    // a literal takes in short runs (up to 3 bytes) rather than break for them
    SLONG ctLiteral = 1;
    if (i + 1 < slSrcSize) {
      ctLiteral = 2;
      // The test looks at the last byte already taken, so a literal ends with the first byte of a
      // long run. For A B C C C C C it takes A B C under header 2, and the four C left follow as a
      // run under header -3.
      while (ctLiteral <= 127 && i + ctLiteral < slSrcSize && pubRun[i + ctLiteral - 1] < 4) {
        ctLiteral++;
      }
    }
    pubDst[slOut++] = UBYTE(ctLiteral - 1);
    memcpy(pubDst + slOut, pubSrc + i, ctLiteral);
    slOut += ctLiteral;
    i += ctLiteral;
  }
  FreeMemory(pubRun);
  slDstSize = slOut;
  return TRUE;
}

BOOL CRLEBBCompressor::Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  const UBYTE *pubSrc = (const UBYTE *)pvSrc;
  UBYTE *pubDst = (UBYTE *)pvDst;
  const SLONG slRoom = slDstSize;
  SLONG slIn = 0;
  SLONG slOut = 0;
  // The room is kept in slRoom, so a refusal leaves a produced size of 0.
  slDstSize = 0;
  while (slIn < slSrcSize) {
    const SBYTE sbHeader = SBYTE(pubSrc[slIn++]);
    if (sbHeader >= 0) {
      const SLONG ctLiteral = sbHeader + 1;
      // Comparing with what is left on each side keeps both the read and the write inside their
      // buffers.
      if (ctLiteral > slSrcSize - slIn || ctLiteral > slRoom - slOut) {
        return FALSE;
      }
      memcpy(pubDst + slOut, pubSrc + slIn, ctLiteral);
      slIn += ctLiteral;
      slOut += ctLiteral;
    } else {
      const SLONG ctRun = 1 - sbHeader;
      if (slIn >= slSrcSize || ctRun > slRoom - slOut) {
        return FALSE;
      }
      memset(pubDst + slOut, pubSrc[slIn++], ctRun);
      slOut += ctRun;
    }
  }
  slDstSize = slOut;
  return TRUE;
}

// LZRW1.

enum { LZ_FLAG_COMPRESS = 0, LZ_FLAG_COPY = 1 };

static ULONG LZHash(const UBYTE *pub)
{
  // Mixes the next three bytes, the shortest match worth coding, into an index from 0 to 4095 for
  // the table of positions.
  const ULONG ulKey = ((ULONG(pub[0]) << 4) ^ pub[1]) << 4 ^ pub[2];
  return ((40543UL * ulKey) >> 4) & 0xFFF;
}

void lzrw1_compress(const UBYTE *pubSrc, ULONG ulSrcLen, UBYTE *pubDst, ULONG *pulDstLen)
{
  UBYTE *pubOut = pubDst;
  *pubOut++ = LZ_FLAG_COMPRESS;
  // Two bytes are set aside for the control word, which can be filled in only when the 16 items
  // behind it are known.
  UBYTE *pubControl = pubOut;
  pubOut += 2;
  ULONG ulControl = 0;
  INDEX ctItems = 0;

  if (ulSrcLen >= 3) {
    // last position + 1 of each hash value; 0 is empty
    ULONG aulTable[4096];
    memset(aulTable, 0, sizeof(aulTable));
    ULONG ulPos = 0;
    while (ulPos < ulSrcLen) {
      // a group of 16 items cannot pass the end while 256 bytes are left
      const INDEX ctPass = (ulSrcLen >= 256 && ulPos <= ulSrcLen - 256) ? 16 : 1;
      for (INDEX iItem = 0; iItem < ctPass; iItem++) {
        ULONG ulLength = 0;
        // the last 15 bytes go out as literals: a match there could pass the end
        if (ulSrcLen >= 16 && ulPos <= ulSrcLen - 16) {
          const ULONG ulHash = LZHash(pubSrc + ulPos);
          const ULONG ulStored = aulTable[ulHash];
          aulTable[ulHash] = ulPos + 1;
          if (ulStored != 0) {
            const ULONG ulMatch = ulStored - 1;
            const ULONG ulOffset = ulPos - ulMatch;
            // Different bytes can share a hash value, so the three bytes are compared. The offset
            // must fit the 12 bits it has in a copy item.
            if (ulOffset >= 1 && ulOffset <= 4095 && memcmp(pubSrc + ulMatch, pubSrc + ulPos, 3) == 0) {
              ulLength = 3;
              while (ulLength < 16 && pubSrc[ulMatch + ulLength] == pubSrc[ulPos + ulLength]) {
                ulLength++;
              }
              *pubOut++ = UBYTE(((ulOffset >> 8) << 4) | (ulLength - 1));
              *pubOut++ = UBYTE(ulOffset);
            }
          }
        }
        if (ulLength == 0) {
          *pubOut++ = pubSrc[ulPos];
          ulLength = 1;
          // Each item's bit enters at the top and moves down, so after 16 items the first one is
          // at bit 0, where the unpacker looks first. A literal enters 0, a copy 1.
          ulControl >>= 1;
        } else {
          ulControl = (ulControl >> 1) | 0x8000;
        }
        ulPos += ulLength;
        if (++ctItems == 16) {
          WriteLE16(pubControl, UWORD(ulControl));
          pubControl = pubOut;
          pubOut += 2;
          ulControl = 0;
          ctItems = 0;
        }
      }
      // Checked once a pass: 16 items add at most 32 bytes and a control word 2, so the output
      // passes the source length by no more than 34 bytes, well within the 256 of margin.
      if (pubOut > pubDst + ulSrcLen) {
        break;
      }
    }
  }

  // Input that is very short or does not shrink is stored as it is, which limits the growth to the
  // flag byte.
  if (ulSrcLen < 3 || pubOut > pubDst + ulSrcLen) {
    pubDst[0] = LZ_FLAG_COPY;
    if (ulSrcLen > 0) {
      memcpy(pubDst + 1, pubSrc, ulSrcLen);
    }
    *pulDstLen = ulSrcLen + 1;
    return;
  }
  if (ctItems == 0) {
    // The last group was full, so the control word set aside after it has no items and is dropped.
    pubOut -= 2;
  } else {
    // A partial group has its bits still at the top: with 5 items they move down by 11 to start at
    // bit 0.
    WriteLE16(pubControl, UWORD(ulControl >> (16 - ctItems)));
  }
  *pulDstLen = ULONG(pubOut - pubDst);
}

BOOL lzrw1_decompress(const UBYTE *pubSrc, ULONG ulSrcLen, UBYTE *pubDst, ULONG *pulDstLen)
{
  const ULONG ulRoom = *pulDstLen;
  *pulDstLen = 0;
  if (ulSrcLen < 1) {
    return FALSE;
  }
  if (pubSrc[0] == LZ_FLAG_COPY) {
    if (ulSrcLen - 1 > ulRoom) {
      return FALSE;
    }
    memcpy(pubDst, pubSrc + 1, ulSrcLen - 1);
    *pulDstLen = ulSrcLen - 1;
    return TRUE;
  }
  ULONG ulIn = 1;
  ULONG ulOut = 0;
  ULONG ulControl = 0;
  INDEX ctControlBits = 0;
  while (ulIn < ulSrcLen) {
    // A new control word is due before the first item and after every 16. The loop condition is
    // tested again before an item is read.
    if (ctControlBits == 0) {
      if (ulSrcLen - ulIn < 2) {
        return FALSE;
      }
      ulControl = ReadLE16(pubSrc + ulIn);
      ulIn += 2;
      ctControlBits = 16;
      continue;
    }
    if (ulControl & 1) {
      if (ulSrcLen - ulIn < 2) {
        return FALSE;
      }
      // The low four bits hold the length less 1, the high four the top of the offset. Bytes 0x14
      // 0x2C mean 5 bytes from 0x12C, or 300, back.
      const ULONG ulLength = (pubSrc[ulIn] & 0x0F) + 1;
      const ULONG ulOffset = ((pubSrc[ulIn] & 0xF0) << 4) | pubSrc[ulIn + 1];
      ulIn += 2;
      // a copy comes from bytes already produced, into room that is left
      if (ulOffset == 0 || ulOffset > ulOut || ulLength > ulRoom - ulOut) {
        return FALSE;
      }
      // byte by byte: the source may overlap the bytes being produced
      for (ULONG i = 0; i < ulLength; i++, ulOut++) {
        pubDst[ulOut] = pubDst[ulOut - ulOffset];
      }
    } else {
      if (ulOut >= ulRoom) {
        return FALSE;
      }
      pubDst[ulOut++] = pubSrc[ulIn++];
    }
    ulControl >>= 1;
    ctControlBits--;
  }
  *pulDstLen = ulOut;
  return TRUE;
}

SLONG CLZCompressor::NeededDestinationSize(SLONG slSourceSize)
{
  return slSourceSize + 256;
}

BOOL CLZCompressor::Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  const SLONG slRoom = slDstSize;
  slDstSize = 0;
  // the coder needs its full margin; with less room it works in a scratch buffer
  const SLONG slNeeded = NeededDestinationSize(slSrcSize);
  UBYTE *pubOut = slRoom >= slNeeded ? (UBYTE *)pvDst : (UBYTE *)AllocMemory(slNeeded);
  ULONG ulPacked = 0;
  lzrw1_compress((const UBYTE *)pvSrc, ULONG(slSrcSize), pubOut, &ulPacked);
  // Whether the result fits is known only after coding, so a destination smaller than the margin
  // still succeeds if the packed data fits it.
  BOOL bFits = SLONG(ulPacked) <= slRoom;
  if (pubOut != pvDst) {
    if (bFits) {
      memcpy(pvDst, pubOut, ulPacked);
    }
    FreeMemory(pubOut);
  }
  if (bFits) {
    slDstSize = SLONG(ulPacked);
  }
  return bFits;
}

BOOL CLZCompressor::Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  // A negative room counts as none, since it would turn into a huge unsigned value.
  ULONG ulOut = slDstSize > 0 ? ULONG(slDstSize) : 0;
  const BOOL bOK = slSrcSize >= 0
                && lzrw1_decompress((const UBYTE *)pvSrc, ULONG(slSrcSize), (UBYTE *)pvDst, &ulOut);
  slDstSize = SLONG(ulOut);
  return bOK;
}

// zlib.

SLONG CzlibCompressor::NeededDestinationSize(SLONG slSourceSize)
{
  return SLONG(FLOAT(slSourceSize) * 1.1f) + 32;
}

// compress and uncompress share their form: destination, room in and size out, source, size.
typedef int ZlibCall(Bytef *pubDst, uLongf *pulDst, const Bytef *pubSrc, uLong ulSrc);

// Both directions run through here, so one lock covers them until the return. The size goes
// through a local because zlib's type may differ in width from SLONG.
static BOOL CallZlib(ZlibCall *pfn, const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  CTSingleLock slZip(&zip_csLock, TRUE);
  uLongf ulDst = uLongf(slDstSize);
  const int iResult = pfn((Bytef *)pvDst, &ulDst, (const Bytef *)pvSrc, uLong(slSrcSize));
  slDstSize = SLONG(ulDst);
  // Too little room, damaged data and lack of memory all come back as FALSE; the size is
  // meaningful only with TRUE.
  return iResult == Z_OK;
}

BOOL CzlibCompressor::Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  return CallZlib(compress, pvSrc, slSrcSize, pvDst, slDstSize);
}

BOOL CzlibCompressor::Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize)
{
  return CallZlib(uncompress, pvSrc, slSrcSize, pvDst, slDstSize);
}
