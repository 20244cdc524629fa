#pragma once
// Lines about what one sender does, printed at most once an interval, so that a sender cannot
// fill the log: the lines held back in between are counted, and the count is told before the
// sender's next line. A sender's record has llWhen, the millisecond of its last line (-1 before
// the first), and ctUnprinted, the lines held back since then.

#include <Engine/Base/Types.h>

// A record for a sender known otherwise than by an address table.
struct SenderLines {
  SQUAD llWhen;        // milliseconds; -1 before the first line
  INDEX ctUnprinted;   // lines held back since
};

// Whether the time since a record's last time is below the interval; if not, it becomes now.
template<class Record>
inline BOOL TooSoon(Record &rec, SQUAD llInterval, SQUAD llNow)
{
  if (rec.llWhen >= 0 && llNow >= rec.llWhen && llNow - rec.llWhen < llInterval) {
    return TRUE;
  }
  rec.llWhen = llNow;
  return FALSE;
}

// Whether a line about the record's sender may be printed now; one that may not is counted.
// ctHeldBack gets the lines held back before this one, to be told first (0 when none).
template<class Record>
inline BOOL MayPrintLine(Record &rec, SQUAD llInterval, SQUAD llNow, INDEX &ctHeldBack)
{
  ctHeldBack = 0;
  if (TooSoon(rec, llInterval, llNow)) {
    rec.ctUnprinted++;
    return FALSE;
  }
  ctHeldBack = rec.ctUnprinted;
  rec.ctUnprinted = 0;
  return TRUE;
}
