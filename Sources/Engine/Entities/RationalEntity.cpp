// Live entities with their health, and rational entities with their state machine and timer.
// A rational entity's state is a stack of state ids: an event is offered to the handlers from
// the top of the stack down; Jump replaces the top, Call pushes, Return pops, and each hands
// an event to the new top.

#include <Engine/Entities/Entity.h>

#include <Engine/Base/CRC.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/World/World.h>

#include <cstring>

/*----------------------------------------------------------------- live entity */

CLiveEntity::CLiveEntity(void) : en_fHealth(0.0f) {}

CLiveEntity::~CLiveEntity(void) {}

void CLiveEntity::Copy(CEntity &enOther, ULONG ulFlags)
{
  CEntity::Copy(enOther, ulFlags);
  en_fHealth = ((CLiveEntity &)enOther).en_fHealth;
}

void CLiveEntity::Read_t(CTStream *istr)
{
  CEntity::Read_t(istr);
  *istr >> en_fHealth;
}

void CLiveEntity::Write_t(CTStream *ostr)
{
  CEntity::Write_t(ostr);
  *ostr << en_fHealth;
}

SLONG CLiveEntity::GetUsedMemory(void)
{
  return CEntity::GetUsedMemory() + sizeof(en_fHealth);
}

/*----------------------------------------------------------------- rational entity */

// States are pushed a few at a time once the entity runs: its machines are shallow.
static const INDEX ctStateStackStep = 5;

CRationalEntity::CRationalEntity(void) {}

CRationalEntity::~CRationalEntity(void)
{
  en_stslStateStack.Clear();
  if (en_lnInTimers.IsLinked()) {
    en_lnInTimers.Remove();
  }
}

void CRationalEntity::ClearMovingTemp(void) {}
void CRationalEntity::PreMoving(void) {}
void CRationalEntity::DoMoving(void) {}
void CRationalEntity::PostMoving(void) {}

void CRationalEntity::Copy(CEntity &enOther, ULONG ulFlags)
{
  CLiveEntity::Copy(enOther, ulFlags);
  // copy mode 2 leaves the state behind
  if (ulFlags & 2) {
    return;
  }
  CRationalEntity &enRational = (CRationalEntity &)enOther;
  en_timeTimer = enRational.en_timeTimer;
  en_stslStateStack = enRational.en_stslStateStack;
  if (enRational.en_lnInTimers.IsLinked()) {
    en_pwoWorld->AddTimer(this);
  }
}

void CRationalEntity::Read_t(CTStream *istr)
{
  CLiveEntity::Read_t(istr);
  FLOAT timeTimer;
  *istr >> timeTimer;
  // into the timer list or out of it, whatever the entity had before
  SetTimerAt(timeTimer);
  INDEX ctStates;
  *istr >> ctStates;
  // every state is four bytes of the stream: a count the stream cannot hold is damaged data
  const SLONG slLeft = istr->GetStreamSize() - istr->GetPos_t();
  if (ctStates < 0 || ctStates > slLeft / 4) {
    ThrowF_t(Translate("ETRSInvalid number of entity states: %d"), (int)ctStates);
  }
  en_stslStateStack.Clear();
  en_stslStateStack.SetAllocationStep(ctStateStackStep);
  for (INDEX iState = 0; iState < ctStates; iState++) {
    *istr >> en_stslStateStack.Push();
  }
}

void CRationalEntity::Write_t(CTStream *ostr)
{
  CLiveEntity::Write_t(ostr);
  if (!en_lnInTimers.IsLinked()) {
    en_timeTimer = THINKTIME_NEVER;
  }
  *ostr << en_timeTimer;
  *ostr << (INDEX)en_stslStateStack.Count();
  for (INDEX iState = 0; iState < en_stslStateStack.Count(); iState++) {
    *ostr << en_stslStateStack[iState];
  }
}

void CRationalEntity::ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  CLiveEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
  if (iExtensiveSyncCheck >= 1) {
    CRC_AddFLOAT(ulCRC, en_timeTimer);
    CRC_AddLONG(ulCRC, en_stslStateStack.Count());
  }
}

static ULONG FloatBits(FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

void CRationalEntity::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  CLiveEntity::DumpSync_t(strm, iExtensiveSyncCheck);
  if (iExtensiveSyncCheck > 0) {
    strm.FPrintF_t("en_timeTimer:  %g(%08x)\n", en_timeTimer, FloatBits(en_timeTimer));
    strm.FPrintF_t("en_stslStateStack.Count(): %d\n", en_stslStateStack.Count());
  }
  strm.FPrintF_t("en_fHealth:    %g(%08x)\n", en_fHealth, FloatBits(en_fHealth));
}

void CRationalEntity::OnInitialize(const CEntityEvent &eeInput)
{
  // Main may destroy the entity: it lives until the end of this call
  CEntityPointer penThis = this;
  UnsetTimer();
  en_stslStateStack.Clear();
  en_stslStateStack.SetAllocationStep(ctStateStackStep);
  en_stslStateStack.Push() = 1;
  HandleEvent(eeInput);
}

void CRationalEntity::OnEnd(void)
{
  UnsetTimer();
}

const char *CRationalEntity::PrintStackDebug(void)
{
  _RPT_do("Stack", "-- stack of '%s'@%gs\n", GetName().str_String, _pTimer->CurrentTick());
  for (INDEX iState = en_stslStateStack.Count() - 1; iState >= 0; iState--) {
    const SLONG slState = en_stslStateStack[iState];
    _RPT_do("Stack", "0x%08x %s\n", (unsigned)slState,
            en_pecClass->ecl_pdecDLLClass->HandlerNameForState(slState));
  }
  _RPT_do("Stack", "----\n");
  return "ok";
}

SLONG CRationalEntity::GetUsedMemory(void)
{
  return CLiveEntity::GetUsedMemory() + sizeof(en_lnInTimers) + sizeof(en_timeTimer) + sizeof(en_stslStateStack) +
         en_stslStateStack.sa_ctElements * sizeof(SLONG);
}

BOOL CRationalEntity::HandleEvent(const CEntityEvent &ee)
{
  for (INDEX iState = en_stslStateStack.Count() - 1; iState >= 0; iState--) {
    pEventHandler pHandler = HandlerForStateAndEvent(en_stslStateStack[iState], ee.ee_slEvent);
    if (pHandler != NULL && (this->*pHandler)(ee)) {
      return TRUE;
    }
  }
  return FALSE;
}

void CRationalEntity::UnwindStack(SLONG slThisState)
{
  for (INDEX iState = en_stslStateStack.Count() - 1; iState >= 0; iState--) {
    if (en_stslStateStack[iState] == slThisState) {
      en_stslStateStack.PopUntil(iState);
      return;
    }
  }
}

// The state a jump or call goes to: the most derived override when asked for.
static SLONG TargetState(CRationalEntity &en, SLONG slTargetState, BOOL bOverride)
{
  return bOverride ? en.en_pecClass->ecl_pdecDLLClass->GetOverridenState(slTargetState) : slTargetState;
}

BOOL CRationalEntity::Jump(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &eeInput)
{
  UnwindStack(slThisState);
  const SLONG slTarget = TargetState(*this, slTargetState, bOverride);
  // with nothing to replace, the target simply becomes the state
  if (en_stslStateStack.Count() == 0) {
    en_stslStateStack.Push() = slTarget;
  } else {
    en_stslStateStack[en_stslStateStack.Count() - 1] = slTarget;
  }
  return HandleEvent(eeInput);
}

BOOL CRationalEntity::Call(SLONG slThisState, SLONG slTargetState, BOOL bOverride, const CEntityEvent &eeInput)
{
  UnwindStack(slThisState);
  en_stslStateStack.Push() = TargetState(*this, slTargetState, bOverride);
  return HandleEvent(eeInput);
}

BOOL CRationalEntity::Return(SLONG slThisState, const CEntityEvent &eeReturn)
{
  // nothing to return from: no state takes the event
  if (en_stslStateStack.Count() == 0) {
    return FALSE;
  }
  UnwindStack(slThisState);
  en_stslStateStack.Pop();
  return HandleEvent(eeReturn);
}

void CRationalEntity::SetTimerAt(FLOAT timeAbsolute)
{
  en_timeTimer = timeAbsolute;
  if (timeAbsolute != THINKTIME_NEVER) {
    en_pwoWorld->AddTimer(this);
  } else if (en_lnInTimers.IsLinked()) {
    en_lnInTimers.Remove();
  }
}

void CRationalEntity::SetTimerAfter(FLOAT timeDelay)
{
  SetTimerAt(_pTimer->CurrentTick() + timeDelay);
}

void CRationalEntity::UnsetTimer(void)
{
  SetTimerAt(THINKTIME_NEVER);
}
