// The queue of sent events. SendEvent only queues a copy; the game tick delivers the queue at
// its delivery points, in send order, including what handlers send while it is delivered.
// Each entry holds a reference on its receiver, so an entity destroyed during delivery stays
// in memory, skipped, until the delivery call ends.
//
// What handlers send during one delivery is bounded: a level or a saved game can make entities
// that answer each other for ever (two triggers naming each other without a wait, an enemy
// watching itself), and the queue would then grow as fast as it is read, holding the tick for
// ever. A send that would make a chain of sends deeper than MAX_SEND_CHAIN, or that comes after
// MAX_SENDS_IN_DELIVERY sends of the same delivery, is dropped, and the cut is told on the
// console once, naming the entities of the chain. A send to a range that would be cut is cut
// before the range is searched, so the work of a delivery is bounded with its sends. The bound
// counts sends, never time, so every machine of a session cuts at the same send; normal play
// never comes near it.

#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/Network.h>

// The deepest chain of sends, each made while the one before was handled, that one delivery
// takes; and the most sends that handlers make during one delivery.
static const INDEX MAX_SEND_CHAIN = 4096;
static const INDEX MAX_SENDS_IN_DELIVERY = 65536;
// The entities a cut's line names at most, from the cut send back along its chain.
static const INDEX MAX_NAMED_IN_CUT = 8;

CEntityEvent *CEntityEvent::MakeCopy(void)
{
  return new CEntityEvent(*this);
}

class CSentEvent {
public:
  CEntityPointer sev_penEntity;     // the receiver
  CEntityEvent *sev_peeEvent;       // the entry's own copy of the event
  INDEX sev_iSentWhile;             // the entry whose handling sent it, -1 when sent outside delivery
  INDEX sev_iChain;                 // sends in its chain: 0 outside delivery, one more than the sender's

  CSentEvent(void) : sev_peeEvent(NULL), sev_iSentWhile(-1), sev_iChain(0) {}
};

// Only the used count is reset after delivery; the storage stays for the next tick.
static CStaticStackArray<CSentEvent> _aseSentEvents;
// The entry being handled, -1 outside delivery; the sends made in this delivery.
static INDEX _iHandledEvent = -1;
static INDEX _ctSendsInDelivery = 0;

// Each cut is told once: the cuts met lately are remembered, told or not, so a cycle that a
// level starts again at every tick, or a delivery that cuts a great many sends, is told at its
// first cut and not again while it goes on. A delivery tells a few cuts at most and looks at no
// more once it has met many; once its sends are spent, every later send of it is cut for that one
// reason, which is looked at once.
static const INDEX MAX_CUTS_TOLD = 4;
static const INDEX MAX_CUTS_LOOKED_AT = 64;
static const INDEX MAX_CUTS_REMEMBERED = 64;
static CTString _astrCutsMet[MAX_CUTS_REMEMBERED];
static INDEX _ctCutsMet = 0;
static INDEX _iNextCutMet = 0;
static INDEX _ctCutsTold = 0;
static INDEX _ctCutsLookedAt = 0;
static BOOL _bSpentCutLookedAt = FALSE;

// An entity as a cut names it: its class and its name, or its ID when it has none.
static CTString CutName(CEntity *pen)
{
  const char *strClass = pen->en_pecClass != NULL && pen->en_pecClass->ecl_pdecDLLClass != NULL
                           ? pen->en_pecClass->ecl_pdecDLLClass->dec_strName : "";
  const CTString &strName = pen->GetName();
  if (strName != "") {
    return CTString(0, "%s '%s'", strClass, (const char *)RemoteText(strName));
  }
  return CTString(0, "%s %u", strClass, pen->en_ulID);
}

// Whether the cut was met lately; it is remembered as met now either way.
static BOOL WasMet(const CTString &strLine)
{
  for (INDEX i = 0; i < _ctCutsMet; i++) {
    if (_astrCutsMet[i] == strLine) {
      return TRUE;
    }
  }
  _astrCutsMet[_iNextCutMet] = strLine;
  _iNextCutMet = (_iNextCutMet + 1) % MAX_CUTS_REMEMBERED;
  if (_ctCutsMet < MAX_CUTS_REMEMBERED) {
    _ctCutsMet++;
  }
  return FALSE;
}

// One console line for the send cut while entry iSentWhile was handled: to penReceiver, or to
// what is in a range of the sender when NULL. It names the receivers of the chain back to where
// the chain meets the cut receiver again (a cycle), or the last few of them.
static void TellCut(CEntity *penReceiver, INDEX iSentWhile, BOOL bTooDeep)
{
  if (_ctCutsTold >= MAX_CUTS_TOLD || _ctCutsLookedAt >= MAX_CUTS_LOOKED_AT || _pNetwork->IsPredicting()) {
    return;
  }
  if (!bTooDeep) {
    if (_bSpentCutLookedAt) {
      return;
    }
    _bSpentCutLookedAt = TRUE;
  }
  _ctCutsLookedAt++;
  CTString strChain = penReceiver != NULL ? CutName(penReceiver) : CTString("all in range");
  INDEX ctNamed = 1;
  for (INDEX i = iSentWhile; i >= 0; i = _aseSentEvents[i].sev_iSentWhile) {
    CEntity *pen = _aseSentEvents[i].sev_penEntity;
    if (ctNamed == MAX_NAMED_IN_CUT) {
      strChain = "... -> " + strChain;
      break;
    }
    strChain = CutName(pen) + " -> " + strChain;
    ctNamed++;
    if (pen == penReceiver) {
      break;
    }
  }
  CTString strLine;
  if (bTooDeep) {
    strLine.PrintF(TRANS("Events cut after a chain of %d sends: %s\n"), MAX_SEND_CHAIN, (const char *)strChain);
  } else {
    strLine.PrintF(TRANS("Events cut after %d sends in one delivery: %s\n"), MAX_SENDS_IN_DELIVERY,
                   (const char *)strChain);
  }
  if (WasMet(strLine)) {
    return;
  }
  _ctCutsTold++;
  CPutString(strLine);
}

// Whether a send made now is cut: it would make a chain too deep, or come after the sends of
// this delivery are spent. The cut is told.
static BOOL IsCut(CEntity *penReceiver, INDEX iSentWhile, INDEX iChain)
{
  const BOOL bTooDeep = iChain > MAX_SEND_CHAIN;
  if (!bTooDeep && _ctSendsInDelivery < MAX_SENDS_IN_DELIVERY) {
    return FALSE;
  }
  TellCut(penReceiver, iSentWhile, bTooDeep);
  return TRUE;
}

void CEntity::SendEvent(const CEntityEvent &ee)
{
  const INDEX iSentWhile = _iHandledEvent;
  INDEX iChain = 0;
  if (iSentWhile >= 0) {
    iChain = _aseSentEvents[iSentWhile].sev_iChain + 1;
    if (IsCut(this, iSentWhile, iChain)) {
      return;
    }
    _ctSendsInDelivery++;
  }
  CSentEvent &sev = _aseSentEvents.Push();
  sev.sev_penEntity = this;
  sev.sev_peeEvent = ((CEntityEvent &)ee).MakeCopy();
  sev.sev_iSentWhile = iSentWhile;
  sev.sev_iChain = iChain;
}

// A send to a range that would be cut whole is cut before the range is searched: the search
// is the costly part, and a delivery whose sends are spent would otherwise still search once
// for every event it delivers.
BOOL CEntity::IsRangeSendCut(void)
{
  const INDEX iSentWhile = _iHandledEvent;
  return iSentWhile >= 0 && IsCut(NULL, iSentWhile, _aseSentEvents[iSentWhile].sev_iChain + 1);
}

void CEntity::HandleSentEvents(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  const BOOL bPredicting = _pNetwork->IsPredicting();
  _ctSendsInDelivery = 0;
  _ctCutsLookedAt = 0;
  _ctCutsTold = 0;
  _bSpentCutLookedAt = FALSE;
  // the count is read anew: entries sent meanwhile are delivered in this call
  for (INDEX iEvent = 0; iEvent < _aseSentEvents.Count(); iEvent++) {
    // a handler's sends may move the storage: nothing of the entry is held across the call
    CEntity *penReceiver = _aseSentEvents[iEvent].sev_penEntity;
    CEntityEvent *peeEvent = _aseSentEvents[iEvent].sev_peeEvent;
    if (bPredicting && !penReceiver->IsPredictor()) {
      continue;
    }
    if (penReceiver->en_ulFlags & ENF_DELETED) {
      continue;
    }
    _iHandledEvent = iEvent;
    penReceiver->HandleEvent(*peeEvent);
    _iHandledEvent = -1;
  }
  for (INDEX iEvent = 0; iEvent < _aseSentEvents.Count(); iEvent++) {
    CSentEvent &sev = _aseSentEvents[iEvent];
    sev.sev_penEntity = (CEntity *)NULL;
    delete sev.sev_peeEvent;
    sev.sev_peeEvent = NULL;
  }
  _aseSentEvents.PopAll();
}
