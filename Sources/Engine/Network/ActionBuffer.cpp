/*
 * Keeps copies of player actions in a linked list that owns its entries and runs from the lowest
 * time stamp to the highest. Insertion drops a repeated stamp and sorts again, so lookups can walk
 * from the head and rely on the order. Removal frees the entries.
 */
#include <Engine/Network/ActionBuffer.h>

// One queued action.
class CActionEntry {
public:
  CListNode ae_ln;
  CPlayerAction ae_pa;
};

// Steps back from the list node embedded in an entry to the entry itself.
#define ENTRY_OF(pln) ((CActionEntry *)((UBYTE *)(pln) - _offsetof(CActionEntry, ae_ln)))

// Stamps of one session lie well within 2^31 milliseconds of each other: their low 32 bits
// order them.
static int CompareStamps(const void *p0, const void *p1)
{
  const CActionEntry *pae0 = *(const CActionEntry *const *)p0;
  const CActionEntry *pae1 = *(const CActionEntry *const *)p1;
  // The signed difference survives a wrap of the low half: 0xFFFFFFF0 against 0x100000010 gives
  // -32, so the first still sorts as older.
  const SLONG slDelta = SLONG(ULONG(pae0->ae_pa.pa_llTimeStamp) - ULONG(pae1->ae_pa.pa_llTimeStamp));
  return slDelta < 0 ? -1 : (slDelta > 0 ? 1 : 0);
}

CActionBuffer::CActionBuffer(void)
{
}

CActionBuffer::~CActionBuffer(void)
{
  Clear();
}

void CActionBuffer::Clear(void)
{
  while (!ab_lhActions.IsEmpty()) {
    RemoveOldest();
  }
}

void CActionBuffer::AddAction(const CPlayerAction &pa)
{
  FOREACHINLIST(CActionEntry, ae_ln, ab_lhActions, itae) {
    if (itae->ae_pa.pa_llTimeStamp == pa.pa_llTimeStamp) {
      return;
    }
  }
  CActionEntry *pae = new CActionEntry;
  pae->ae_pa = pa;
  ab_lhActions.AddTail(pae->ae_ln);
  // a buffer holds a few actions: a full sort after each one is cheap
  ab_lhActions.Sort(CompareStamps, _offsetof(CActionEntry, ae_ln));
}

void CActionBuffer::RemoveOldest(void)
{
  if (!ab_lhActions.IsEmpty()) {
    delete ENTRY_OF(&ab_lhActions.RemHead());
  }
}

void CActionBuffer::FlushUntilTime(SQUAD llTime)
{
  CListNode *pln = &ab_lhActions.IterationHead();
  while (!pln->IsTailMarker()) {
    // The successor is fetched first because the node goes away with its entry.
    CListNode *plnNext = &pln->Succ();
    if (ENTRY_OF(pln)->ae_pa.pa_llTimeStamp <= llTime) {
      delete ENTRY_OF(pln);
    }
    pln = plnNext;
  }
}

INDEX CActionBuffer::GetCount(void)
{
  return ab_lhActions.Count();
}

void CActionBuffer::GetActionByIndex(INDEX iAction, CPlayerAction &pa)
{
  INDEX i = 0;
  FOREACHINLIST(CActionEntry, ae_ln, ab_lhActions, itae) {
    if (i++ == iAction) {
      pa = itae->ae_pa;
      return;
    }
  }
  pa.Clear();
}

// The result points into the queue, so it is valid only until that entry is removed.
CPlayerAction *CActionBuffer::GetLastOlderThan(SQUAD llTime)
{
  CPlayerAction *ppaLast = NULL;
  FOREACHINLIST(CActionEntry, ae_ln, ab_lhActions, itae) {
    if (itae->ae_pa.pa_llTimeStamp >= llTime) {
      break;
    }
    ppaLast = &itae->ae_pa;
  }
  return ppaLast;
}
