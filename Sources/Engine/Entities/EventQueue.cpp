// The queue of sent events. SendEvent only queues a copy; the game tick delivers the queue at
// its delivery points, in send order, including what handlers send while it is delivered.
// Each entry holds a reference on its receiver, so an entity destroyed during delivery stays
// in memory, skipped, until the delivery call ends.

#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>

CEntityEvent *CEntityEvent::MakeCopy(void)
{
  return new CEntityEvent(*this);
}

class CSentEvent {
public:
  CEntityPointer sev_penEntity;     // the receiver
  CEntityEvent *sev_peeEvent;       // the entry's own copy of the event

  CSentEvent(void) : sev_peeEvent(NULL) {}
};

// Only the used count is reset after delivery; the storage stays for the next tick.
static CStaticStackArray<CSentEvent> _aseSentEvents;

void CEntity::SendEvent(const CEntityEvent &ee)
{
  CSentEvent &sev = _aseSentEvents.Push();
  sev.sev_penEntity = this;
  sev.sev_peeEvent = ((CEntityEvent &)ee).MakeCopy();
}

void CEntity::HandleSentEvents(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  const BOOL bPredicting = _pNetwork->IsPredicting();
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
    penReceiver->HandleEvent(*peeEvent);
  }
  for (INDEX iEvent = 0; iEvent < _aseSentEvents.Count(); iEvent++) {
    CSentEvent &sev = _aseSentEvents[iEvent];
    sev.sev_penEntity = (CEntity *)NULL;
    delete sev.sev_peeEvent;
    sev.sev_peeEvent = NULL;
  }
  _aseSentEvents.PopAll();
}
