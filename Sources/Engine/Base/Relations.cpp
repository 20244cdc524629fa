/*
 * Relates ends through heap-allocated links, each with one node in a source's list and one in a
 * destination's. Clearing or destroying either end deletes its links, and a link's destructor also
 * takes it out of the opposite list, so the two ends may go in either order.
 */
#include <Engine/Base/Relations.h>

#include <cstddef>

CRelationLnk *CRelationLnk::FromSrcNode(CListNode *pln)
{
  return (CRelationLnk *)((UBYTE *)pln - offsetof(CRelationLnk, rl_lnSrc));
}

CRelationLnk *CRelationLnk::FromDstNode(CListNode *pln)
{
  // With 8-byte pointers rl_lnSrc lies at byte 16 and rl_lnDst at 32, so a node from the wrong
  // list gives an address 16 bytes off.
  return (CRelationLnk *)((UBYTE *)pln - offsetof(CRelationLnk, rl_lnDst));
}

CRelationLnk::CRelationLnk(void) : rl_prsSrc(NULL), rl_prdDst(NULL)
{
}

CRelationLnk::~CRelationLnk(void)
{
  if (rl_lnSrc.IsLinked()) {
    rl_lnSrc.Remove();
  }
  if (rl_lnDst.IsLinked()) {
    rl_lnDst.Remove();
  }
}

// Deleting a link takes it out of the other end's list as well; the successor is read first
// so that the walk survives the deletion.
template <class EndNode>
static void DeleteAllLinks(CListHead &lh, EndNode fromNode)
{
  CListNode *plnNext;
  for (CListNode *pln = &lh.IterationHead(); !pln->IsTailMarker(); pln = plnNext) {
    plnNext = &pln->Succ();
    delete fromNode(pln);
  }
}

CRelationSrc::CRelationSrc(void)
{
}

CRelationSrc::~CRelationSrc(void)
{
  Clear();
}

void CRelationSrc::Clear(void)
{
  DeleteAllLinks(*this, &CRelationLnk::FromSrcNode);
}

CRelationDst::CRelationDst(void)
{
}

CRelationDst::~CRelationDst(void)
{
  Clear();
}

void CRelationDst::Clear(void)
{
  DeleteAllLinks(*this, &CRelationLnk::FromDstNode);
}

static CRelationLnk *NewLink(CRelationSrc &rsSrc, CRelationDst &rdDst)
{
  // The link is in no list yet; until the caller adds its nodes, neither end can delete it.
  CRelationLnk *prl = new CRelationLnk;
  prl->rl_prsSrc = &rsSrc;
  prl->rl_prdDst = &rdDst;
  return prl;
}

void AddRelationPair(CRelationSrc &rsSrc, CRelationDst &rdDst)
{
  // Existing links are not searched, so relating the same ends twice makes two links.
  CRelationLnk *prl = NewLink(rsSrc, rdDst);
  rsSrc.AddTail(prl->rl_lnSrc);
  rdDst.AddTail(prl->rl_lnDst);
}

void AddRelationPairTailTail(CRelationSrc &rsSrc, CRelationDst &rdDst)
{
  AddRelationPair(rsSrc, rdDst);
}

void AddRelationPairHeadHead(CRelationSrc &rsSrc, CRelationDst &rdDst)
{
  CRelationLnk *prl = NewLink(rsSrc, rdDst);
  rsSrc.AddHead(prl->rl_lnSrc);
  rdDst.AddHead(prl->rl_lnDst);
}
