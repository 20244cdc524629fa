/*
 * Links and unlinks nodes embedded in their elements by rewriting the neighbours' pointers. The
 * three pointers of a CListHead are read as two overlapping nodes, (lh_Head, lh_NULL) and
 * (lh_NULL, lh_Tail), so adding at either end is an ordinary node insertion beside a sentinel. A
 * node must be unlinked before it is added elsewhere, because adding overwrites its links without
 * looking at them.
 */
#include <Engine/Base/Lists.h>
#include <Engine/Base/Memory.h>

#include <cstdlib>

CListNode::~CListNode(void)
{
  if (IsLinked()) {
    Remove();
  }
}

BOOL CListNode::IsValid(void) const
{
  if (ln_Succ == NULL && ln_Pred == NULL) {
    return TRUE;
  }
  return ln_Pred->ln_Succ == this && ln_Succ->ln_Pred == this;
}

void CListNode::Remove(void)
{
  ln_Succ->ln_Pred = ln_Pred;
  ln_Pred->ln_Succ = ln_Succ;
  // NULL links mark the node as free; IsLinked and the destructor rely on that.
  ln_Succ = NULL;
  ln_Pred = NULL;
}

void CListNode::AddAfter(CListNode &lnToAdd)
{
  CListNode *plnNext = ln_Succ;
  lnToAdd.ln_Succ = plnNext;
  lnToAdd.ln_Pred = this;
  plnNext->ln_Pred = &lnToAdd;
  ln_Succ = &lnToAdd;
}

void CListNode::AddBefore(CListNode &lnToAdd)
{
  CListNode *plnPrev = ln_Pred;
  lnToAdd.ln_Succ = this;
  lnToAdd.ln_Pred = plnPrev;
  plnPrev->ln_Succ = &lnToAdd;
  ln_Pred = &lnToAdd;
}

CListHead &CListNode::GetHead(void)
{
  CListNode *pln = this;
  while (pln->ln_Pred != NULL) {
    pln = pln->ln_Pred;
  }
  // the head sentinel is the head's own address
  return *(CListHead *)pln;
}

void CListHead::Clear(void)
{
  lh_Head = &TailMarker();
  lh_NULL = NULL;
  lh_Tail = &HeadMarker();
}

BOOL CListHead::IsEmpty(void) const
{
  return lh_Head == (const CListNode *)&lh_NULL;
}

void CListHead::AddHead(CListNode &lnNew)
{
  HeadMarker().AddAfter(lnNew);
}

void CListHead::AddTail(CListNode &lnNew)
{
  TailMarker().AddBefore(lnNew);
}

CListNode &CListHead::RemHead(void)
{
  CListNode &ln = *lh_Head;
  ln.Remove();
  return ln;
}

CListNode &CListHead::RemTail(void)
{
  CListNode &ln = *lh_Tail;
  ln.Remove();
  return ln;
}

void CListHead::RemAll(void)
{
  while (!IsEmpty()) {
    RemHead();
  }
}

void CListHead::MoveList(CListHead &lhOther)
{
  if (lhOther.IsEmpty()) {
    return;
  }
  CListNode *plnFirst = lhOther.lh_Head;
  CListNode *plnLast = lhOther.lh_Tail;
  // splice the other chain in front of our tail sentinel
  CListNode *plnOurLast = lh_Tail;
  // When this list is empty, plnOurLast is the head sentinel and this write sets lh_Head.
  plnOurLast->ln_Succ = plnFirst;
  plnFirst->ln_Pred = plnOurLast;
  // plnLast still points at the tail sentinel inside lhOther, where walks would otherwise end.
  plnLast->ln_Succ = &TailMarker();
  lh_Tail = plnLast;
  lhOther.Clear();
}

INDEX CListHead::Count(void) const
{
  INDEX ct = 0;
  // In an empty list lh_Head is the tail sentinel, whose NULL successor ends the loop at 0.
  for (CListNode *pln = lh_Head; pln->ln_Succ != NULL; pln = pln->ln_Succ) {
    ct++;
  }
  return ct;
}

void CListHead::Sort(int (*pCompare)(const void *p0, const void *p1), size_t iNodeOffset)
{
  INDEX ctNodes = Count();
  // qsort sees element pointers, so the compare function gets addresses of elements, not nodes
  void **apElements = (void **)AllocMemory(ctNodes * (INDEX)sizeof(void *));
  INDEX iNode = 0;
  for (CListNode *pln = lh_Head; pln->ln_Succ != NULL; pln = pln->ln_Succ) {
    apElements[iNode++] = (UBYTE *)pln - iNodeOffset;
  }
  qsort(apElements, ctNodes, sizeof(void *), pCompare);

  CListHead lhSorted;
  for (iNode = 0; iNode < ctNodes; iNode++) {
    CListNode *pln = (CListNode *)((UBYTE *)apElements[iNode] + iNodeOffset);
    // Unlinking first keeps the old list consistent; it is empty after the last pass, so MoveList
    // leaves just the sorted order.
    pln->Remove();
    lhSorted.AddTail(*pln);
  }
  FreeMemory(apElements);
  MoveList(lhSorted);
}
