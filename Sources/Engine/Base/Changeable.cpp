#include <Engine/Base/Changeable.h>
#include <Engine/Base/Timer.h>

void CChangeable::MarkChanged(void)
{
  ch_tmLastChangeTime = _pTimer->CurrentTick();
}

// A change and an update in the same tick leave the cache stale, so it is rebuilt next tick.
BOOL CChangeable::IsUpToDate(const CUpdateable &ud) const
{
  return ud.LastUpdateTime() > ch_tmLastChangeTime;
}

void CUpdateable::MarkUpdated(void)
{
  ud_tmLastUpdateTime = _pTimer->CurrentTick();
}

void CChangeableRT::MarkChanged(void)
{
  ch_tmLastChangeTime = _pTimer->GetRealTimeTick();
}

BOOL CChangeableRT::IsUpToDate(const CUpdateableRT &ud) const
{
  return ud.LastUpdateTime() > ch_tmLastChangeTime;
}

void CUpdateableRT::MarkUpdated(void)
{
  ud_tmLastUpdateTime = _pTimer->GetRealTimeTick();
}
