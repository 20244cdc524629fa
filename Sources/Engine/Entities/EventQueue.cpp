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
// console once, naming the entities of the chain. The bound counts sends, never time, so every
// machine of a session cuts at the same send; normal play never comes near it.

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

// The cuts told in this delivery, and in the last delivery that cut: a cut is told once, and
// a cycle that a level starts again and again is not told at every start. A delivery tells a
// few different cuts at most, and looks at no more once it has met many.
static const INDEX MAX_CUTS_TOLD = 4;
static const INDEX MAX_CUTS_LOOKED_AT = 64;
static CTString _astrCutsTold[MAX_CUTS_TOLD];
static CTString _astrCutsBefore[MAX_CUTS_TOLD];
static INDEX _ctCutsTold = 0;
static INDEX _ctCutsBefore = 0;
static INDEX _ctCutsLookedAt = 0;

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

static BOOL IsAmong(const CTString &str, const CTString *astr, INDEX ct)
{
  for (INDEX i = 0; i < ct; i++) {
    if (astr[i] == str) {
      return TRUE;
    }
  }
  return FALSE;
}

// One console line for the send to penReceiver cut while entry iSentWhile was handled: the
// receivers of its chain back to where the chain meets the cut receiver again (a cycle), or
// the last few of them.
static void TellCut(CEntity *penReceiver, INDEX iSentWhile, BOOL bTooDeep)
{
  if (_ctCutsTold >= MAX_CUTS_TOLD || _ctCutsLookedAt >= MAX_CUTS_LOOKED_AT || _pNetwork->IsPredicting()) {
    return;
  }
  _ctCutsLookedAt++;
  CTString strChain = CutName(penReceiver);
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
  if (IsAmong(strLine, _astrCutsTold, _ctCutsTold) || IsAmong(strLine, _astrCutsBefore, _ctCutsBefore)) {
    return;
  }
  _astrCutsTold[_ctCutsTold++] = strLine;
  CPutString(strLine);
}

void CEntity::SendEvent(const CEntityEvent &ee)
{
  const INDEX iSentWhile = _iHandledEvent;
  INDEX iChain = 0;
  if (iSentWhile >= 0) {
    iChain = _aseSentEvents[iSentWhile].sev_iChain + 1;
    const BOOL bTooDeep = iChain > MAX_SEND_CHAIN;
    if (bTooDeep || _ctSendsInDelivery >= MAX_SENDS_IN_DELIVERY) {
      TellCut(this, iSentWhile, bTooDeep);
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

void CEntity::HandleSentEvents(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  const BOOL bPredicting = _pNetwork->IsPredicting();
  _ctSendsInDelivery = 0;
  _ctCutsLookedAt = 0;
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
  if (_ctCutsTold > 0) {
    for (INDEX i = 0; i < _ctCutsTold; i++) {
      _astrCutsBefore[i] = _astrCutsTold[i];
    }
    _ctCutsBefore = _ctCutsTold;
    _ctCutsTold = 0;
  }
}
