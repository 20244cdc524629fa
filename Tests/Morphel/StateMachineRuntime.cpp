// A small run time for generated state machines: the state stack, Jump, Call and Return, and
// one timer per entity, as the entity system provides them. Events are handed over at once.

#include <EntityStub.h>

#include <string>
#include <vector>

// Events travel down the state stack through HandleEvent. Jump, Call and Return first change the
// stack and then send their event straight back into HandleEvent, so a chain of transitions runs
// nested inside the outermost call. The log and the clock are plain globals that the tests empty
// and set.
std::vector<std::string> _astrMachineLog;
FLOAT _tmNow = 0.0f;

void MachineLog(const char *strNote)
{
  _astrMachineLog.push_back(strNote);
}

CDLLEntityClass CEntity_DLLClass = {};
CDLLEntityClass CRationalEntity_DLLClass = {NULL, 0, NULL, 0, NULL, 0, "", "", 32002, &CEntity_DLLClass};

// Searches the class's own table before its bases, so a derived entry wins over a base entry for
// the same state. NULL means that no class in the chain has the state, and HandleEvent then tries
// the next state down.
static CEntity::pEventHandler HandlerForState(CDLLEntityClass *pdec, SLONG slState)
{
  for (; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctHandlers; i++) {
      if (pdec->dec_aeheHandlers[i].ehe_slState == slState) {
        return pdec->dec_aeheHandlers[i].ehe_pEventHandler;
      }
    }
  }
  return NULL;
}

// The state that overrides the given one in the most derived class that overrides it.
static SLONG GetOverridenState(CDLLEntityClass *pdec, SLONG slState)
{
  for (; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctHandlers; i++) {
      const CEventHandlerEntry &ehe = pdec->dec_aeheHandlers[i];
      // A negative base state marks an entry that overrides nothing.
      if (ehe.ehe_slBaseState >= 0 && ehe.ehe_slBaseState == slState) {
        slState = ehe.ehe_slState;
        // Starts this table again with the new state, so an override of an override is followed
        // too.
        i = -1;
      }
    }
  }
  return slState;
}

void CRationalEntity::Initialize(CDLLEntityClass *pdecClass, const CEntityEvent &ee)
{
  en_pdecClass = pdecClass;
  SetDefaultProperties();
  // The stack must hold state 1 and the class must be set before the first event, as HandleEvent
  // looks handlers up through both.
  en_stslStateStack.assign(1, 1);
  HandleEvent(ee);
}

BOOL CRationalEntity::HandleEvent(const CEntityEvent &ee)
{
  // The cast comes before the subtraction, so an empty stack gives -1 and the loop is skipped.
  for (INDEX i = (INDEX)en_stslStateStack.size() - 1; i >= 0; i--) {
    CEntity::pEventHandler pHandler = HandlerForState(en_pdecClass, en_stslStateStack[i]);
    if (pHandler != NULL && (this->*pHandler)(ee)) {
      return TRUE;
    }
  }
  return FALSE;
}

// Drops the states above the topmost entry of the given state and keeps that entry; a state that
// is not found leaves the stack as it is.
void CRationalEntity::UnwindStack(SLONG slThisState)
{
  for (size_t i = en_stslStateStack.size(); i > 0; i--) {
    if (en_stslStateStack[i - 1] == slThisState) {
      en_stslStateStack.resize(i);
      return;
    }
  }
}

BOOL CRationalEntity::Jump(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &ee)
{
  UnwindStack(slThisState);
  en_stslStateStack.back() = bOverride ? GetOverridenState(en_pdecClass, slTargetState) : slTargetState;
  return HandleEvent(ee);
}

BOOL CRationalEntity::Call(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &ee)
{
  UnwindStack(slThisState);
  // The caller stays underneath, where Return finds it again.
  en_stslStateStack.push_back(bOverride ? GetOverridenState(en_pdecClass, slTargetState) : slTargetState);
  return HandleEvent(ee);
}

BOOL CRationalEntity::Return(SLONG slThisState, const CEntityEvent &ee)
{
  UnwindStack(slThisState);
  // The returning state goes as well, so the event reaches its caller.
  en_stslStateStack.pop_back();
  return HandleEvent(ee);
}

void CRationalEntity::SetTimerAt(FLOAT tmAbsolute)
{
  en_timeTimer = tmAbsolute;
}

void CRationalEntity::SetTimerAfter(FLOAT tmDelay)
{
  SetTimerAt(_tmNow + tmDelay);
}

void CRationalEntity::UnsetTimer(void)
{
  en_timeTimer = THINKTIME_NEVER;
}
