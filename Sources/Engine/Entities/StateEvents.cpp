#include <Engine/Entities/StateEvents.h>

#include <cstdlib>

// The registered tables. Libraries register while their statics are made, the engine's own among
// them, so the list is made on first use.
static CListHead &Tables(void)
{
  static CListHead lhTables;
  return lhTables;
}

// Rows in the order of class record, then state.
static BOOL Before(const CStateEvent &se, const CDLLEntityClass *pdecClass, SLONG slState)
{
  const size_t iRow = (size_t)se.se_pdecClass;
  const size_t iClass = (size_t)pdecClass;
  return iRow < iClass || (iRow == iClass && se.se_slState < slState);
}

static int CompareRows(const void *pv0, const void *pv1)
{
  const CStateEvent &se0 = *(const CStateEvent *)pv0;
  const CStateEvent &se1 = *(const CStateEvent *)pv1;
  if (Before(se0, se1.se_pdecClass, se1.se_slState)) {
    return -1;
  }
  return Before(se1, se0.se_pdecClass, se0.se_slState) ? 1 : 0;
}

CStateEvents::CStateEvents(const CStateEvent *ase, INDEX ct)
{
  // a record's address is known only once the library is loaded: the rows are sorted here
  if (ct > 0) {
    ses_ase.New(ct);
    for (INDEX i = 0; i < ct; i++) {
      ses_ase[i] = ase[i];
    }
    qsort(&ses_ase[0], ct, sizeof(CStateEvent), CompareRows);
  }
  Tables().AddTail(ses_lnInTables);
}

CStateEvents::~CStateEvents(void)
{
  ses_lnInTables.Remove();
}

SLONG EventTakenByState(const CDLLEntityClass *pdecClass, SLONG slState)
{
  FOREACHINLIST(CStateEvents, ses_lnInTables, Tables(), itses) {
    const CStaticArray<CStateEvent> &ase = itses->ses_ase;
    // the first row not before the state
    INDEX iLow = 0;
    INDEX iHigh = ase.Count();
    while (iLow < iHigh) {
      const INDEX iMiddle = (iLow + iHigh) / 2;
      if (Before(ase[iMiddle], pdecClass, slState)) {
        iLow = iMiddle + 1;
      } else {
        iHigh = iMiddle;
      }
    }
    if (iLow < ase.Count() && ase[iLow].se_pdecClass == pdecClass && ase[iLow].se_slState == slState) {
      return ase[iLow].se_slEvent;
    }
  }
  return -1;
}
