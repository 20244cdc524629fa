#include <Engine/Network/Diff.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cstring>

// One entity block of a state: "ENT4", ID, length L, then L bytes of the entity.
struct EntityBlockInfo {
  ULONG ebi_ulID;       // the entity's ID
  INDEX ebi_slOffset;   // where the block starts in the state
  INDEX ebi_slSize;     // L + 12, the head included
};

enum DiffBlockType { DIFF_OLD = 0, DIFF_NEW = 1, DIFF_XOR = 2 };

static const SLONG DIFF_HEAD_SIZE = 16;     // "DIFF", old size, new size, CRC
static const SLONG ENTITY_HEAD_SIZE = 12;   // "ENT4", ID, length

// The state of one call. The buffers live from the read to the end of the call; the block lists
// keep their storage between calls.
static UBYTE *_pubOld = NULL;
static SLONG _slSizeOld = 0;
static UBYTE *_pubNew = NULL;
static SLONG _slSizeNew = 0;
static ULONG _ulCRC = 0;
static CTStream *_pstrmOut = NULL;
static CStaticStackArray<EntityBlockInfo> _aebiOld;
static CStaticStackArray<EntityBlockInfo> _aebiNew;

static void Cleanup(void)
{
  FreeMemory(_pubOld);
  FreeMemory(_pubNew);
  _pubOld = NULL;
  _pubNew = NULL;
  _slSizeOld = 0;
  _slSizeNew = 0;
  _pstrmOut = NULL;
}

// The bytes from the stream's position to its end into a new buffer, kept in *ppub at once, so
// that the clean-up frees it when the read throws.
static void ReadRest_t(CTStream *pstrm, UBYTE **ppub, SLONG &slSize)
{
  slSize = pstrm->GetStreamSize() - pstrm->GetPos_t();
  *ppub = (UBYTE *)AllocMemory(slSize > 0 ? slSize : 1);
  if (slSize > 0) {
    pstrm->Read_t(*ppub, slSize);
  }
}

static void AddToCRC(const UBYTE *pub, SLONG slSize)
{
  for (SLONG i = 0; i < slSize; i++) {
    _ulCRC = (_ulCRC >> 8) ^ crc_aulCRCTable[(_ulCRC ^ pub[i]) & 0xFF];
  }
}

// An entity block head at the offset whose whole block lies inside the data; its length out.
static BOOL IsEntityBlock(const UBYTE *pub, SLONG slSize, SLONG slOffset, SLONG &slLength)
{
  if (slOffset < 0 || SQUAD(slOffset) + ENTITY_HEAD_SIZE > slSize || memcmp(pub + slOffset, "ENT4", 4) != 0) {
    return FALSE;
  }
  slLength = (SLONG)ReadLE32(pub + slOffset + 8);
  return slLength >= 0 && SQUAD(slOffset) + ENTITY_HEAD_SIZE + slLength <= slSize;
}

// The first offset where an entity block is followed by another "ENT4": a lone "ENT4" inside
// other data is passed over, and a state with one entity has none. -1 when there is none.
static SLONG FindFirstEntity(const UBYTE *pub, SLONG slSize)
{
  for (SLONG sl = 0; SQUAD(sl) + ENTITY_HEAD_SIZE <= slSize; sl++) {
    if (memcmp(pub + sl, "ENT4", 4) != 0) {
      continue;
    }
    const SLONG slLength = (SLONG)ReadLE32(pub + sl + 8);
    if (slLength < 0) {
      continue;
    }
    const SQUAD sqNext = SQUAD(sl) + ENTITY_HEAD_SIZE + slLength;
    if (sqNext + 4 <= slSize && memcmp(pub + sqNext, "ENT4", 4) == 0) {
      return sl;
    }
  }
  return -1;
}

// The run of whole entity blocks from the first one into the list; returns where the run ends.
static SLONG MakeInfos(CStaticStackArray<EntityBlockInfo> &aebi, const UBYTE *pub, SLONG slSize, SLONG slFirst)
{
  SLONG slPos = slFirst;
  SLONG slLength;
  while (IsEntityBlock(pub, slSize, slPos, slLength)) {
    EntityBlockInfo &ebi = aebi.Push();
    ebi.ebi_ulID = ReadLE32(pub + slPos + 4);
    ebi.ebi_slOffset = slPos;
    ebi.ebi_slSize = slLength + ENTITY_HEAD_SIZE;
    slPos += ebi.ebi_slSize;
  }
  return slPos;
}

// The first old block of the ID, searched from the front: an ID named twice pairs with its
// first block.
static const EntityBlockInfo *FindOldBlock(ULONG ulID)
{
  for (INDEX iOld = 0; iOld < _aebiOld.Count(); iOld++) {
    if (_aebiOld[iOld].ebi_ulID == ulID) {
      return &_aebiOld[iOld];
    }
  }
  return NULL;
}

static void EmitOld_t(SLONG slOffsetOld, SLONG slSizeOld)
{
  UBYTE aub[9];
  aub[0] = DIFF_OLD;
  WriteLE32(aub + 1, ULONG(slOffsetOld));
  WriteLE32(aub + 5, ULONG(slSizeOld));
  _pstrmOut->Write_t(aub, sizeof(aub));
}

static void EmitNew_t(SLONG slOffsetNew, SLONG slSizeNew)
{
  UBYTE aub[5];
  aub[0] = DIFF_NEW;
  WriteLE32(aub + 1, ULONG(slSizeNew));
  _pstrmOut->Write_t(aub, sizeof(aub));
  _pstrmOut->Write_t(_pubNew + slOffsetNew, slSizeNew);
}

// The new bytes are XOR-ed in place: blocks never overlap, so each is written only once.
static void EmitXor_t(SLONG slOffsetOld, SLONG slSizeOld, SLONG slOffsetNew, SLONG slSizeNew)
{
  UBYTE aub[13];
  aub[0] = DIFF_XOR;
  WriteLE32(aub + 1, ULONG(slOffsetOld));
  WriteLE32(aub + 5, ULONG(slSizeOld));
  WriteLE32(aub + 9, ULONG(slSizeNew));
  _pstrmOut->Write_t(aub, sizeof(aub));
  UBYTE *pubNew = _pubNew + slOffsetNew;
  const UBYTE *pubOld = _pubOld + slOffsetOld;
  const SLONG slCommon = slSizeOld < slSizeNew ? slSizeOld : slSizeNew;
  for (SLONG i = 0; i < slCommon; i++) {
    pubNew[i] ^= pubOld[i];
  }
  _pstrmOut->Write_t(pubNew, slSizeNew);
}

static void MakeDiff_t(void)
{
  _ulCRC = 0xFFFFFFFF;
  AddToCRC(_pubNew, _slSizeNew);
  _ulCRC = ~_ulCRC;

  UBYTE aubHead[12];
  WriteLE32(aubHead + 0, ULONG(_slSizeOld));
  WriteLE32(aubHead + 4, ULONG(_slSizeNew));
  WriteLE32(aubHead + 8, _ulCRC);
  _pstrmOut->WriteID_t("DIFF");
  _pstrmOut->Write_t(aubHead, sizeof(aubHead));

  const SLONG slFirstOld = FindFirstEntity(_pubOld, _slSizeOld);
  const SLONG slFirstNew = FindFirstEntity(_pubNew, _slSizeNew);
  if (_slSizeNew == 0 || slFirstOld < 0 || slFirstNew < 0) {
    ThrowF_t("%s", TRANS("Invalid stream for Diff!"));
  }
  _aebiOld.PopAll();
  _aebiNew.PopAll();
  const SLONG slEndOld = MakeInfos(_aebiOld, _pubOld, _slSizeOld, slFirstOld);
  const SLONG slEndNew = MakeInfos(_aebiNew, _pubNew, _slSizeNew, slFirstNew);

  // what precedes the entities
  EmitXor_t(0, slFirstOld, 0, slFirstNew);

  for (INDEX iNew = 0; iNew < _aebiNew.Count(); iNew++) {
    const EntityBlockInfo &ebiNew = _aebiNew[iNew];
    const EntityBlockInfo *pebiOld = FindOldBlock(ebiNew.ebi_ulID);
    if (pebiOld == NULL) {
      EmitNew_t(ebiNew.ebi_slOffset, ebiNew.ebi_slSize);
    } else if (pebiOld->ebi_slSize == ebiNew.ebi_slSize &&
               memcmp(_pubOld + pebiOld->ebi_slOffset, _pubNew + ebiNew.ebi_slOffset, ebiNew.ebi_slSize) == 0) {
      EmitOld_t(pebiOld->ebi_slOffset, pebiOld->ebi_slSize);
    } else {
      EmitXor_t(pebiOld->ebi_slOffset, pebiOld->ebi_slSize, ebiNew.ebi_slOffset, ebiNew.ebi_slSize);
    }
  }

  // what follows them
  EmitXor_t(slEndOld, _slSizeOld - slEndOld, slEndNew, _slSizeNew - slEndNew);
}

// A span of the buffer named by outside data: it must lie inside.
static void CheckSpan_t(SLONG slOffset, SLONG slSize, SLONG slBufferSize)
{
  if (slOffset < 0 || slSize < 0 || SQUAD(slOffset) + slSize > slBufferSize) {
    ThrowF_t("%s", TRANS("Invalid DIFF stream!"));
  }
}

// The blocks of the difference (held in _pubNew), each checked to lie inside both buffers,
// written to the output as it is read and summed into the CRC. A damaged block stops the walk
// after the blocks before it were written, and a wrong CRC shows only once everything was: a
// caller takes the output as invalid whenever this throws.
static void UnDiff_t(void)
{
  SLONG slPos = DIFF_HEAD_SIZE;
  while (slPos < _slSizeNew) {
    const UBYTE ubType = _pubNew[slPos];
    const UBYTE *pubHead = _pubNew + slPos + 1;
    const UBYTE *pubSource = NULL;   // the bytes this block produces
    SLONG slSize = 0;
    switch (ubType) {
    case DIFF_OLD: {
      CheckSpan_t(slPos, 9, _slSizeNew);
      const SLONG slOffsetOld = (SLONG)ReadLE32(pubHead);
      slSize = (SLONG)ReadLE32(pubHead + 4);
      CheckSpan_t(slOffsetOld, slSize, _slSizeOld);
      pubSource = _pubOld + slOffsetOld;
      slPos += 9;
      break;
    }
    case DIFF_NEW: {
      CheckSpan_t(slPos, 5, _slSizeNew);
      slSize = (SLONG)ReadLE32(pubHead);
      CheckSpan_t(slPos + 5, slSize, _slSizeNew);
      pubSource = _pubNew + slPos + 5;
      slPos += 5 + slSize;
      break;
    }
    case DIFF_XOR: {
      CheckSpan_t(slPos, 13, _slSizeNew);
      const SLONG slOffsetOld = (SLONG)ReadLE32(pubHead);
      const SLONG slSizeOld = (SLONG)ReadLE32(pubHead + 4);
      slSize = (SLONG)ReadLE32(pubHead + 8);
      CheckSpan_t(slOffsetOld, slSizeOld, _slSizeOld);
      CheckSpan_t(slPos + 13, slSize, _slSizeNew);
      UBYTE *pubBytes = _pubNew + slPos + 13;
      const SLONG slCommon = slSizeOld < slSize ? slSizeOld : slSize;
      for (SLONG i = 0; i < slCommon; i++) {
        pubBytes[i] ^= _pubOld[slOffsetOld + i];
      }
      pubSource = pubBytes;
      slPos += 13 + slSize;
      break;
    }
    default:
      ThrowF_t("%s", TRANS("Invalid DIFF block type!"));
    }
    _pstrmOut->Write_t(pubSource, slSize);
    AddToCRC(pubSource, slSize);
  }
}

void DIFF_Diff_t(CTStream *pstrmOld, CTStream *pstrmNew, CTStream *pstrmDiff)
{
  try {
    ReadRest_t(pstrmOld, &_pubOld, _slSizeOld);
    ReadRest_t(pstrmNew, &_pubNew, _slSizeNew);
    _pstrmOut = pstrmDiff;
    MakeDiff_t();
  } catch (char *) {
    Cleanup();
    throw;
  }
  Cleanup();
}

void DIFF_Undiff_t(CTStream *pstrmOld, CTStream *pstrmDiff, CTStream *pstrmNew)
{
  try {
    ReadRest_t(pstrmOld, &_pubOld, _slSizeOld);
    ReadRest_t(pstrmDiff, &_pubNew, _slSizeNew);
    _pstrmOut = pstrmNew;
    if (_slSizeNew < 4 || memcmp(_pubNew, "DIFF", 4) != 0) {
      ThrowF_t("%s", TRANS("Not a DIFF stream!"));
    }
    if (_slSizeNew < DIFF_HEAD_SIZE || (SLONG)ReadLE32(_pubNew + 4) != _slSizeOld) {
      ThrowF_t("%s", TRANS("Invalid DIFF stream!"));
    }
    _ulCRC = 0xFFFFFFFF;
    UnDiff_t();
    if (~_ulCRC != ReadLE32(_pubNew + 12)) {
      ThrowF_t("%s", TRANS("CRC error in DIFF!"));
    }
  } catch (char *) {
    Cleanup();
    throw;
  }
  Cleanup();
}
