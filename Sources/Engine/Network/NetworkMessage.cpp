/*
 * Builds and reads network messages in a buffer whose first byte is the type and whose rest is the
 * content. One cursor serves both directions: writes are bounded by the capacity, reads by the
 * used size, and a breach prints or counts a warning instead of throwing. Bit fields share bytes
 * until a byte-wise read or write ends them. For sending, PackDefault compresses or stores the
 * content and marks the method in the type's top two bits, which UnpackDefault goes by. The
 * client's buffering and rate settings travel as a small block of three values.
 */
#include <Engine/Network/NetworkMessage.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/Compression.h>

#include <cstring>

// Pairs each type code with its name as text, so that a code can be printed readably. A new
// message type needs its own row.
static const struct ErrorCode _aecMessageTypes[] = {
  ERRORCODE(MSG_REQ_ENUMSERVERS, "MSG_REQ_ENUMSERVERS"),
  ERRORCODE(MSG_SERVERINFO, "MSG_SERVERINFO"),
  ERRORCODE(MSG_INF_DISCONNECTED, "MSG_INF_DISCONNECTED"),
  ERRORCODE(MSG_REQ_CONNECTLOCALSESSIONSTATE, "MSG_REQ_CONNECTLOCALSESSIONSTATE"),
  ERRORCODE(MSG_REP_CONNECTLOCALSESSIONSTATE, "MSG_REP_CONNECTLOCALSESSIONSTATE"),
  ERRORCODE(MSG_REQ_CONNECTREMOTESESSIONSTATE, "MSG_REQ_CONNECTREMOTESESSIONSTATE"),
  ERRORCODE(MSG_REP_CONNECTREMOTESESSIONSTATE, "MSG_REP_CONNECTREMOTESESSIONSTATE"),
  ERRORCODE(MSG_REQ_STATEDELTA, "MSG_REQ_STATEDELTA"),
  ERRORCODE(MSG_REP_STATEDELTA, "MSG_REP_STATEDELTA"),
  ERRORCODE(MSG_REQ_CONNECTPLAYER, "MSG_REQ_CONNECTPLAYER"),
  ERRORCODE(MSG_REP_CONNECTPLAYER, "MSG_REP_CONNECTPLAYER"),
  ERRORCODE(MSG_ACTION, "MSG_ACTION"),
  ERRORCODE(MSG_ACTIONPREDICT, "MSG_ACTIONPREDICT"),
  ERRORCODE(MSG_SEQ_ALLACTIONS, "MSG_SEQ_ALLACTIONS"),
  ERRORCODE(MSG_SEQ_ADDPLAYER, "MSG_SEQ_ADDPLAYER"),
  ERRORCODE(MSG_SEQ_REMPLAYER, "MSG_SEQ_REMPLAYER"),
  ERRORCODE(MSG_GAMESTREAMBLOCKS, "MSG_GAMESTREAMBLOCKS"),
  ERRORCODE(MSG_REQUESTGAMESTREAMRESEND, "MSG_REQUESTGAMESTREAMRESEND"),
};
const struct ErrorTable MessageTypes = ERRORTABLE(_aecMessageTypes);

static void WarnOverWriting(void)
{
  CPrintF("%s", TranslateConst("Warning: Message over-writing!\n", 0));
}

// While this points at a counter, over-readings are added to it and not printed. Whoever sets it
// must set it back to NULL before the counter goes out of scope.
INDEX *_pctQuietOverReadings = NULL;

// The cursor's offset in the buffer.
static SLONG Offset(const CNetworkMessage &nm)
{
  return nm.nm_pCursor == NULL ? 0 : SLONG(nm.nm_pCursor - nm.nm_pBuffer);
}

static void WarnOverReading(void)
{
  if (_pctQuietOverReadings != NULL) {
    (*_pctQuietOverReadings)++;
    return;
  }
  CPrintF("%s", TranslateConst("Warning: Message over-reading!\n", 0));
}

// Makes a message without content: the cursor is NULL, so there is neither room to write nor
// anything to read. Reinit, MakeEmpty, SetContent or an assignment gives it a cursor.
CNetworkMessage::CNetworkMessage(void)
{
  nm_iType = MSG_REQ_ENUMSERVERS;
  nm_slCapacity = MAX_NETWORKMESSAGE_SIZE;
  nm_pBuffer = (UBYTE *)AllocMemory(nm_slCapacity);
  nm_pCursor = NULL;
  nm_slUsed = -1;
  nm_iBitPos = -1;
}

// Type, capacity and buffer must be set before Reinit, which compares the capacity and writes the
// type into the buffer.
CNetworkMessage::CNetworkMessage(NetworkMessageType type)
{
  nm_iType = type;
  nm_slCapacity = MAX_NETWORKMESSAGE_SIZE;
  nm_pBuffer = (UBYTE *)AllocMemory(nm_slCapacity);
  Reinit();
}

// Copies the used bytes and also the place in them: the cursor is moved to the same offset in the
// new buffer. Assignment differs, as it rewinds the target.
CNetworkMessage::CNetworkMessage(const CNetworkMessage &nmOriginal)
{
  nm_iType = nmOriginal.nm_iType;
  nm_slCapacity = nmOriginal.nm_slCapacity;
  nm_pBuffer = (UBYTE *)AllocMemory(nm_slCapacity > 0 ? nm_slCapacity : 1);
  nm_slUsed = nmOriginal.nm_slUsed;
  if (nm_slUsed > 0) {
    memcpy(nm_pBuffer, nmOriginal.nm_pBuffer, nm_slUsed);
  }
  nm_pCursor = nmOriginal.nm_pCursor == NULL ? NULL : nm_pBuffer + Offset(nmOriginal);
  nm_iBitPos = nmOriginal.nm_iBitPos;
}

CNetworkMessage &CNetworkMessage::operator=(const CNetworkMessage &nmOther)
{
  if (this == &nmOther) {
    return *this;
  }
  // Equal capacities reuse the buffer; otherwise it is replaced to match. At least one byte is
  // allocated even for a capacity of zero.
  if (nm_slCapacity != nmOther.nm_slCapacity) {
    FreeMemory(nm_pBuffer);
    nm_slCapacity = nmOther.nm_slCapacity;
    nm_pBuffer = (UBYTE *)AllocMemory(nm_slCapacity > 0 ? nm_slCapacity : 1);
  }
  nm_slUsed = nmOther.nm_slUsed;
  if (nm_slUsed > 0) {
    memcpy(nm_pBuffer, nmOther.nm_pBuffer, nm_slUsed);
  }
  nm_iType = nmOther.nm_iType;
  Rewind();
  return *this;
}

CNetworkMessage::~CNetworkMessage(void)
{
  FreeMemory(nm_pBuffer);
}

void CNetworkMessage::Reinit(void)
{
  // a shrunk message gets its whole buffer back, as the capacity says
  if (nm_slCapacity != MAX_NETWORKMESSAGE_SIZE) {
    FreeMemory(nm_pBuffer);
    nm_slCapacity = MAX_NETWORKMESSAGE_SIZE;
    nm_pBuffer = (UBYTE *)AllocMemory(nm_slCapacity);
  }
  nm_pBuffer[0] = UBYTE(nm_iType);
  nm_slUsed = 1;
  Rewind();
}

// Cuts the buffer down to the content and moves the cursor along. With 20 bytes used and the
// cursor at 5, the capacity becomes 20 and the cursor stays at 5. At the end of the content there
// is then no room to write until Reinit brings back the full buffer.
void CNetworkMessage::Shrink(void)
{
  const SLONG slSize = nm_slUsed > 0 ? nm_slUsed : 0;
  const SLONG slOffset = Offset(*this) < slSize ? Offset(*this) : slSize;
  UBYTE *pubNew = (UBYTE *)AllocMemory(slSize > 0 ? slSize : 1);
  memcpy(pubNew, nm_pBuffer, slSize);
  FreeMemory(nm_pBuffer);
  nm_pBuffer = pubNew;
  nm_slCapacity = slSize;
  if (nm_pCursor != NULL) {
    nm_pCursor = nm_pBuffer + slOffset;
  }
}

// Never negative: with 10 bytes used and the cursor at 4 it gives 6, and with the cursor at or
// past the end it gives 0.
SLONG CNetworkMessage::GetBytesLeft(void) const
{
  if (nm_pCursor == NULL || nm_slUsed <= Offset(*this)) {
    return 0;
  }
  return nm_slUsed - Offset(*this);
}

// Room for writing at the cursor.
static SLONG RoomLeft(const CNetworkMessage &nm)
{
  return nm.nm_pCursor == NULL ? 0 : nm.nm_slCapacity - Offset(nm);
}

// A write moved the cursor: content reaches at least that far. (Writing behind a rewound
// cursor must never make the content longer than the buffer.)
static void CoverCursor(CNetworkMessage &nm)
{
  if (nm.nm_slUsed < Offset(nm)) {
    nm.nm_slUsed = Offset(nm);
  }
}

// Writes all of the data or none of it. Clearing the bit position ends an open bit field, so the
// next WriteBits begins a new byte.
void CNetworkMessage::Write(const void *pvData, SLONG slSize)
{
  nm_iBitPos = 0;
  if (slSize < 0 || slSize > RoomLeft(*this)) {
    WarnOverWriting();
    return;
  }
  if (slSize > 0) {
    memcpy(nm_pCursor, pvData, slSize);
    nm_pCursor += slSize;
  }
  CoverCursor(*this);
}

// Reads all or nothing. When too little is left, the target is filled with zeros and the cursor
// stays, so callers get defined values from a short message.
void CNetworkMessage::Read(void *pvData, SLONG slSize)
{
  nm_iBitPos = 0;
  if (slSize <= 0) {
    return;
  }
  if (slSize > GetBytesLeft()) {
    memset(pvData, 0, slSize);
    WarnOverReading();
    return;
  }
  memcpy(pvData, nm_pCursor, slSize);
  nm_pCursor += slSize;
}

// Lowest byte first, whatever the machine's own order: 0x12345678 in 4 bytes goes out as 78 56 34
// 12. The local buffer limits ctBytes to 8.
void CNetworkMessage::WriteNumber(UQUAD uq, INDEX ctBytes)
{
  UBYTE aub[8];
  for (INDEX i = 0; i < ctBytes; i++) {
    aub[i] = UBYTE(uq >> (8 * i));
  }
  Write(aub, ctBytes);
}

// Puts the bytes together again in the order WriteNumber sends them. Past the end, Read supplies
// zeros and the result is 0.
UQUAD CNetworkMessage::ReadNumber(INDEX ctBytes)
{
  UBYTE aub[8];
  Read(aub, ctBytes);
  UQUAD uq = 0;
  for (INDEX i = 0; i < ctBytes; i++) {
    uq |= UQUAD(aub[i]) << (8 * i);
  }
  return uq;
}

// Sends the bit pattern as a number, so it gets the same byte order: 1.0f is 0x3F800000 and goes
// out as 00 00 80 3F.
CNetworkMessage &CNetworkMessage::operator<<(const FLOAT &f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  WriteNumber(ul, 4);
  return *this;
}

CNetworkMessage &CNetworkMessage::operator>>(FLOAT &f)
{
  const ULONG ul = ULONG(ReadNumber(4));
  memcpy(&f, &ul, sizeof(f));
  return *this;
}

CNetworkMessage &CNetworkMessage::operator<<(const CTString &str)
{
  nm_iBitPos = 0;
  // the terminating zero needs at least one byte
  if (RoomLeft(*this) < 1) {
    WarnOverWriting();
    return *this;
  }
  // the last byte of the buffer is only ever used for the zero of a string cut short
  for (const char *pch = str.str_String;; pch++) {
    // With a capacity of 10 and the cursor at 7, "abcd" puts a and b at 7 and 8, then the zero at
    // 9. The reader gets "ab", and what follows in the message is still found in its place.
    if (Offset(*this) >= nm_slCapacity - 1) {
      *nm_pCursor++ = 0;
      CoverCursor(*this);
      WarnOverWriting();
      break;
    }
    *nm_pCursor++ = UBYTE(*pch);
    if (*pch == 0) {
      CoverCursor(*this);
      break;
    }
  }
  return *this;
}

// Takes characters up to a zero or the end of the content, whichever comes first. With nothing
// left the string comes out empty, without a warning.
CNetworkMessage &CNetworkMessage::operator>>(CTString &str)
{
  nm_iBitPos = 0;
  const SLONG slLeft = GetBytesLeft();
  const INDEX ctChars = slLeft > 0 ? FindZero(nm_pCursor, slLeft) : 0;
  // The content may end without a zero, so the characters are copied out and given one of their
  // own.
  char *strChars = (char *)AllocMemory(ctChars + 1);
  if (ctChars > 0) {
    memcpy(strChars, nm_pCursor, ctChars);
    nm_pCursor += ctChars;
  }
  strChars[ctChars] = 0;
  str = strChars;
  FreeMemory(strChars);
  // past the zero, when the content had one
  if (ctChars < slLeft) {
    nm_pCursor++;
  }
  return *this;
}

// The size goes first, then the used bytes from the very start of the buffer, so the inner type
// byte travels along and ExtractSubMessage can restore it.
void CNetworkMessage::InsertSubMessage(const CNetworkMessage &nmSub)
{
  *this << SLONG(nmSub.nm_slUsed);
  Write(nmSub.nm_pBuffer, nmSub.nm_slUsed);
}

void CNetworkMessage::ExtractSubMessage(CNetworkMessage &nmSub)
{
  SLONG slSize;
  *this >> slSize;
  // a stated size is outside input: never copied beyond the target's buffer
  if (slSize < 0 || slSize > nmSub.nm_slCapacity) {
    WarnOverReading();
    nmSub.MakeEmpty();
    return;
  }
  // A size that fits the target but is more than this message has left yields that many zero bytes
  // and a warning from Read.
  Read(nmSub.nm_pBuffer, slSize);
  nmSub.SetContent(slSize);
}

// Unlike a newly constructed message, an emptied one has a cursor, at the start of the buffer, so
// its whole capacity can be written.
void CNetworkMessage::MakeEmpty(void)
{
  nm_iType = MSG_REQ_ENUMSERVERS;
  nm_slUsed = 0;
  nm_pCursor = nm_pBuffer;
  nm_iBitPos = 0;
}

// Takes over bytes already placed in the buffer: the type is read from the first one and the
// cursor is left behind it. The caller must keep slUsed within the capacity.
void CNetworkMessage::SetContent(SLONG slUsed)
{
  nm_slUsed = slUsed;
  nm_pCursor = nm_pBuffer;
  nm_iBitPos = 0;
  if (nm_slUsed < 1) {
    WarnOverReading();
    nm_iType = MSG_REQ_ENUMSERVERS;
    return;
  }
  nm_iType = NetworkMessageType(nm_pBuffer[0]);
  nm_pCursor++;
}

// Goes back to just behind the type byte and leaves the used size alone, so writing from here
// replaces content without shortening it.
void CNetworkMessage::Rewind(void)
{
  nm_pCursor = nm_pBuffer + 1;
  nm_iBitPos = 0;
}

// The cursor steps over a bit-field byte when its first bit is read, so this can be TRUE while
// bits of the last byte are still unread.
BOOL CNetworkMessage::EndOfMessage(void) const
{
  return nm_pCursor == NULL || Offset(*this) >= nm_slUsed;
}

// A message without content has no bit position yet: its first bit starts a byte.
static void NoBitFieldYet(CNetworkMessage &nm)
{
  if (nm.nm_iBitPos < 0) {
    nm.nm_iBitPos = 0;
  }
}

// Fills bytes from the lowest bit up; nm_iBitPos is the next free bit of the byte just before the
// cursor, and 0 means a new byte is due. Writing 3 bits of value 5 gives 0x05; 2 more bits of
// value 3 land in bits 3 and 4 and make it 0x1D.
void CNetworkMessage::WriteBits(const void *pvSrc, INDEX ctBits)
{
  const UBYTE *pubSrc = (const UBYTE *)pvSrc;
  NoBitFieldYet(*this);
  for (INDEX iBit = 0; iBit < ctBits; iBit++) {
    if (nm_iBitPos == 0) {
      if (RoomLeft(*this) < 1) {
        WarnOverWriting();
        return;
      }
      // a fresh bit-field byte: its unused bits go out as zeros
      *nm_pCursor++ = 0;
      CoverCursor(*this);
    }
    const UBYTE ubMask = UBYTE(1 << nm_iBitPos);
    if ((pubSrc[iBit >> 3] >> (iBit & 7)) & 1) {
      nm_pCursor[-1] |= ubMask;
    } else {
      nm_pCursor[-1] &= UBYTE(~ubMask);
    }
    nm_iBitPos = (nm_iBitPos + 1) & 7;
  }
}

// Reads in the order WriteBits uses: from 0x1D, 3 bits give 5 and the next 2 give 3. Only ctBits
// bits of the target change, so a caller reading into a wider variable must clear it first.
void CNetworkMessage::ReadBits(void *pvDst, INDEX ctBits)
{
  UBYTE *pubDst = (UBYTE *)pvDst;
  NoBitFieldYet(*this);
  for (INDEX iBit = 0; iBit < ctBits; iBit++) {
    if (nm_iBitPos == 0 && GetBytesLeft() < 1) {
      // past the content every bit reads as zero and the cursor stays
      WarnOverReading();
      // Goes on from the bit that failed; the bits read before it keep their values.
      for (; iBit < ctBits; iBit++) {
        pubDst[iBit >> 3] &= UBYTE(~(1 << (iBit & 7)));
      }
      return;
    }
    if (nm_iBitPos == 0) {
      nm_pCursor++;
    }
    const UBYTE ubMask = UBYTE(1 << (iBit & 7));
    if ((nm_pCursor[-1] >> nm_iBitPos) & 1) {
      pubDst[iBit >> 3] |= ubMask;
    } else {
      pubDst[iBit >> 3] &= UBYTE(~ubMask);
    }
    nm_iBitPos = (nm_iBitPos + 1) & 7;
  }
}

// Compresses the content without its type byte, which the caller has to set. slPacked goes in as
// the room available and comes back as the size produced: 30 packed bytes give a used size of 31.
BOOL CNetworkMessage::Pack(CNetworkMessage &nmPacked, CCompressor &comp)
{
  SLONG slPacked = nmPacked.nm_slCapacity - 1;
  if (slPacked < 0 || !comp.Pack(nm_pBuffer + 1, nm_slUsed > 1 ? nm_slUsed - 1 : 0,
                                 nmPacked.nm_pBuffer + 1, slPacked)) {
    nmPacked.MakeEmpty();
    return FALSE;
  }
  nmPacked.nm_slUsed = slPacked + 1;
  return TRUE;
}

// The reverse of Pack. On success the target's type and cursor are left as they were; on failure
// the target is emptied.
BOOL CNetworkMessage::Unpack(CNetworkMessage &nmUnpacked, CCompressor &comp)
{
  SLONG slUnpacked = nmUnpacked.nm_slCapacity - 1;
  if (slUnpacked < 0 || !comp.Unpack(nm_pBuffer + 1, nm_slUsed > 1 ? nm_slUsed - 1 : 0,
                                     nmUnpacked.nm_pBuffer + 1, slUnpacked)) {
    nmUnpacked.MakeEmpty();
    return FALSE;
  }
  nmUnpacked.nm_slUsed = slUnpacked + 1;
  return TRUE;
}

// The stored form: the content as it is, flagged by bit 7 of the type.
static BOOL CopyStored(const CNetworkMessage &nmFrom, CNetworkMessage &nmTo)
{
  if (nmFrom.nm_slUsed < 1 || nmFrom.nm_slUsed > nmTo.nm_slCapacity) {
    return FALSE;
  }
  memcpy(nmTo.nm_pBuffer + 1, nmFrom.nm_pBuffer + 1, nmFrom.nm_slUsed - 1);
  nmTo.nm_slUsed = nmFrom.nm_slUsed;
  return TRUE;
}

void CNetworkMessage::PackDefault(CNetworkMessage &nmPacked)
{
  // Read before packing, because a failed Pack empties nmPacked and resets its type. Six bits
  // remain for the type and two for the method: type 5 goes out as 69 with CLZCompressor, 5 with
  // CzlibCompressor and 133 stored.
  const INDEX iType = nmPacked.nm_iType & 0x3F;
  BOOL bPacked = FALSE;
  if (net_iCompression == 1) {
    CLZCompressor comp;
    bPacked = Pack(nmPacked, comp);
    nmPacked.nm_iType = NetworkMessageType(iType | 0x40);
  } else if (net_iCompression == 2) {
    CzlibCompressor comp;
    bPacked = Pack(nmPacked, comp);
    nmPacked.nm_iType = NetworkMessageType(iType);
  }
  // a pack that does not fit (or no packing at all) sends the content stored
  if (!bPacked) {
    if (!CopyStored(*this, nmPacked)) {
      WarnOverWriting();
      nmPacked.MakeEmpty();
      return;
    }
    nmPacked.nm_iType = NetworkMessageType(iType | 0x80);
  }
  // Written last, when the method is settled, since neither Pack nor CopyStored fills the first
  // byte.
  nmPacked.nm_pBuffer[0] = UBYTE(nmPacked.nm_iType);
}

// Chooses by the type's top bits and not by net_iCompression, so both sides may have different
// settings: 69 >> 6 is 1 and means CLZCompressor, 133 is above 63 and means stored, 5 means
// CzlibCompressor. A failure shows as an emptied target.
void CNetworkMessage::UnpackDefault(CNetworkMessage &nmUnpacked)
{
  if ((nm_iType >> 6) == 1) {
    CLZCompressor comp;
    Unpack(nmUnpacked, comp);
  } else if (nm_iType > 63) {
    if (!CopyStored(*this, nmUnpacked)) {
      WarnOverReading();
      nmUnpacked.MakeEmpty();
    }
  } else {
    CzlibCompressor comp;
    Unpack(nmUnpacked, comp);
  }
}

void CNetworkMessage::Dump(void)
{
  CPrintF(TranslateConst("Message size: %d\n", 0), nm_slUsed);
  CPrintF("%s", TranslateConst("Message contents:", 0));
  for (SLONG i = 0; i < nm_slUsed; i++) {
    if (i % 16 == 0) {
      CPrintF("%s", TranslateConst("\n", 0));
    }
    CPrintF(TranslateConst("%02x", 0), nm_pBuffer[i]);
  }
  CPrintF("%s", TranslateConst("\n--\n", 0));
}

CSessionSocketParams::CSessionSocketParams(void)
{
  Clear();
}

void CSessionSocketParams::Clear(void)
{
  ssp_ctActions = 2;
  ssp_iMaxRate = 4000;
  ssp_iMinRate = 1000;
}

static INDEX Clamp(INDEX i, INDEX iMin, INDEX iMax)
{
  return i < iMin ? iMin : (i > iMax ? iMax : i);
}

// The client's settings are kept in range where they are used.
static void ClampSettings(void)
{
  cli_iBufferActions = Clamp(cli_iBufferActions, 1, 20);
  cli_iMaxBPS = Clamp(cli_iMaxBPS, 100, 1000000);
  cli_iMinBPS = Clamp(cli_iMinBPS, 100, 1000000);
}

// Limits the settings before comparing: an out-of-range 50 would otherwise never equal the 20 that
// Update stored, and the parameters would look outdated each time.
BOOL CSessionSocketParams::IsUpToDate(void)
{
  ClampSettings();
  return cli_iBufferActions == ssp_ctActions && cli_iMaxBPS == ssp_iMaxRate
      && cli_iMinBPS == ssp_iMinRate;
}

void CSessionSocketParams::Update(void)
{
  ClampSettings();
  ssp_ctActions = cli_iBufferActions;
  ssp_iMaxRate = cli_iMaxBPS;
  ssp_iMinRate = cli_iMinBPS;
}

// The order of the three values is the format; the reading operator below must take them in the
// same order.
CNetworkMessage &operator<<(CNetworkMessage &nm, const CSessionSocketParams &ssp)
{
  nm << ssp.ssp_ctActions << ssp.ssp_iMaxRate << ssp.ssp_iMinRate;
  return nm;
}

CNetworkMessage &operator>>(CNetworkMessage &nm, CSessionSocketParams &ssp)
{
  nm >> ssp.ssp_ctActions >> ssp.ssp_iMaxRate >> ssp.ssp_iMinRate;
  return nm;
}
