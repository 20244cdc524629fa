#include <Engine/Network/NetworkStream.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

#include <cstring>

#define BLOCK_OF(pln) ((CNetworkStreamBlock *)((UBYTE *)(pln) - _offsetof(CNetworkStreamBlock, nsb_lnStreamLink)))

CNetworkStreamBlock::CNetworkStreamBlock(void)
{
  nsb_iSeq = -1;
}

CNetworkStreamBlock::CNetworkStreamBlock(NetworkMessageType type, INDEX iSeq)
  : CNetworkMessage(type)
{
  nsb_iSeq = iSeq;
}

void CNetworkStreamBlock::WriteToMessage(CNetworkMessage &nm)
{
  nm << nsb_iSeq;
  nm.InsertSubMessage(*this);
}

BOOL CNetworkStreamBlock::ReadFromMessage(CNetworkMessage &nm)
{
  // Only a whole entry is read: a cut one would leave the reader's cursor where it was, and
  // whoever reads entries until the end of the message would never get there. An entry of no
  // content is whole, and reads as an empty block of type 0, with the over-reading warning.
  const SLONG slLeft = nm.GetBytesLeft();
  if (slLeft >= 8) {
    const SLONG slSize = SLONG(ReadLE32(nm.nm_pCursor + 4));
    if (slSize <= 0 || (slSize <= slLeft - 8 && slSize <= nm_slCapacity)) {
      nm >> nsb_iSeq;
      nm.ExtractSubMessage(*this);
      return TRUE;
    }
  }
  CPrintF("%s", TranslateConst("Warning: Message over-reading!\n", 0));
  nm.nm_pCursor = nm.nm_pBuffer + (nm.nm_slUsed > 0 ? nm.nm_slUsed : 0);
  nm.nm_iBitPos = 0;
  nsb_iSeq = 0;
  MakeEmpty();
  return FALSE;
}

void CNetworkStreamBlock::RemoveFromStream(void)
{
  nsb_lnStreamLink.Remove();
}

void CNetworkStreamBlock::Write_t(CTStream &strm)
{
  const SLONG slSize = nm_slUsed > 0 ? nm_slUsed : 0;
  strm << nsb_iSeq << slSize;
  strm.Write_t(nm_pBuffer, slSize);
}

void CNetworkStreamBlock::Read_t(CTStream &strm)
{
  INDEX iSeq;
  SLONG slSize;
  strm >> iSeq >> slSize;
  // a record without content is an empty block of type 0 (the warning comes with it)
  if (slSize < 1) {
    nsb_iSeq = iSeq;
    SetContent(0);
    return;
  }
  // a damaged demo file must not overrun the block, nor leave it half read
  if (slSize > nm_slCapacity) {
    ThrowF_t("Invalid block size");
  }
  UBYTE aubContent[MAX_NETWORKMESSAGE_SIZE];
  strm.Read_t(aubContent, slSize);
  memcpy(nm_pBuffer, aubContent, slSize);
  nsb_iSeq = iSeq;
  SetContent(slSize);
}

CNetworkStream::CNetworkStream(void)
{
}

CNetworkStream::~CNetworkStream(void)
{
  Clear();
}

void CNetworkStream::Clear(void)
{
  while (!ns_lhBlocks.IsEmpty()) {
    delete BLOCK_OF(&ns_lhBlocks.RemHead());
  }
}

void CNetworkStream::AddBlock(CNetworkStreamBlock &nsb)
{
  CNetworkStreamBlock *pnsbCopy = new CNetworkStreamBlock(nsb);
  pnsbCopy->Shrink();
  AddAllocatedBlock(pnsbCopy);
}

void CNetworkStream::AddAllocatedBlock(CNetworkStreamBlock *pnsb)
{
  // new blocks normally belong at or near the front
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns_lhBlocks, itnsb) {
    if (itnsb->nsb_iSeq == pnsb->nsb_iSeq) {
      delete pnsb;
      return;
    }
    if (itnsb->nsb_iSeq < pnsb->nsb_iSeq) {
      itnsb->nsb_lnStreamLink.AddBefore(pnsb->nsb_lnStreamLink);
      return;
    }
  }
  ns_lhBlocks.AddTail(pnsb->nsb_lnStreamLink);
}

void CNetworkStream::Copy(CNetworkStream &nsOther)
{
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, nsOther.ns_lhBlocks, itnsb) {
    AddBlock(*itnsb);
  }
}

void CNetworkStream::ReadBlock(CNetworkMessage &nm)
{
  CNetworkStreamBlock *pnsb = new CNetworkStreamBlock;
  if (!pnsb->ReadFromMessage(nm)) {
    delete pnsb;
    return;
  }
  pnsb->Shrink();
  AddAllocatedBlock(pnsb);
}

INDEX CNetworkStream::GetBlockBySequence(INDEX iSeq, CNetworkStreamBlock *&pnsbBlock)
{
  pnsbBlock = NULL;
  BOOL bNewest = TRUE;
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns_lhBlocks, itnsb) {
    if (itnsb->nsb_iSeq == iSeq) {
      pnsbBlock = itnsb;
      return 1;
    }
    if (itnsb->nsb_iSeq < iSeq) {
      break;
    }
    bNewest = FALSE;
  }
  // nothing at or above the sequence yet (3), or newer blocks came without it (2)
  return bNewest ? 3 : 2;
}

INDEX CNetworkStream::GetOldestSequenceAfter(INDEX iSeq)
{
  INDEX iOldest = iSeq;
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns_lhBlocks, itnsb) {
    if (itnsb->nsb_iSeq < iSeq) {
      break;
    }
    iOldest = itnsb->nsb_iSeq;
  }
  return iOldest;
}

INDEX CNetworkStream::GetNewestSequence(void)
{
  if (ns_lhBlocks.IsEmpty()) {
    return -1;
  }
  return BLOCK_OF(&ns_lhBlocks.IterationHead())->nsb_iSeq;
}

CNetworkStreamBlock *CNetworkStream::GetOldestBlockFrom(INDEX iSeq)
{
  // from the oldest end: the blocks passed over are older than the sequence
  for (CListNode *pln = &ns_lhBlocks.IterationTail(); !pln->IsHeadMarker(); pln = &pln->Pred()) {
    if (BLOCK_OF(pln)->nsb_iSeq >= iSeq) {
      return BLOCK_OF(pln);
    }
  }
  return NULL;
}

CNetworkStreamBlock *CNetworkStream::GetNextNewerBlock(CNetworkStreamBlock &nsb)
{
  CListNode &lnNewer = nsb.nsb_lnStreamLink.Pred();
  return lnNewer.IsHeadMarker() ? NULL : BLOCK_OF(&lnNewer);
}

void CNetworkStream::RemoveOlderBlocksBySequence(INDEX iSeq)
{
  while (!ns_lhBlocks.IsEmpty() && BLOCK_OF(&ns_lhBlocks.IterationTail())->nsb_iSeq < iSeq) {
    delete BLOCK_OF(&ns_lhBlocks.RemTail());
  }
}

void CNetworkStream::RemoveOlderBlocks(INDEX ctKeep)
{
  INDEX ctBlocks = GetUsedBlocks();
  while (ctBlocks > ctKeep && ctBlocks > 0) {
    delete BLOCK_OF(&ns_lhBlocks.RemTail());
    ctBlocks--;
  }
}

INDEX CNetworkStream::WriteBlocksToMessage(CNetworkMessage &nm, INDEX ctBlocks)
{
  INDEX ctWritten = 0;
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns_lhBlocks, itnsb) {
    if (ctWritten >= ctBlocks) {
      break;
    }
    itnsb->WriteToMessage(nm);
    ctWritten++;
  }
  return ctWritten;
}

INDEX CNetworkStream::GetUsedBlocks(void)
{
  return ns_lhBlocks.Count();
}

SLONG CNetworkStream::GetUsedMemory(void)
{
  SLONG slMemory = 0;
  FOREACHINLIST(CNetworkStreamBlock, nsb_lnStreamLink, ns_lhBlocks, itnsb) {
    slMemory += itnsb->nm_slCapacity + SLONG(sizeof(CNetworkStreamBlock));
  }
  return slMemory;
}
