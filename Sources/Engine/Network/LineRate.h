#pragma once
// Lines about what one sender does, printed at most once an interval, so that a sender cannot
// fill the log: the lines held back in between are counted, and the count is told before the
// sender's next line. A sender's record has llWhen, the millisecond of its last line (-1 before
// the first), and ctUnprinted, the lines held back since then.

#include <Engine/Base/Types.h>

#include <cstring>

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

// Lines about many senders held back: counted with their senders, both counts to be told before
// the next line printed. Senders are told apart up to ALL_SENDERS_KEPT; more make the count of
// senders a floor.
static const INDEX ALL_SENDERS_KEPT = 1024;   // a power of two
struct AllSendersLines {
  INDEX asl_ctUnprinted;                      // lines held back since the last printed
  INDEX asl_ctSenders;                        // their senders
  BOOL asl_bMoreSenders;                      // and more than could be told apart
  ULONG asl_aulSenders[ALL_SENDERS_KEPT];     // those senders, by hash
  UBYTE asl_aubKept[ALL_SENDERS_KEPT];        // which entries hold one
};

// As new.
inline void ForgetAllSendersLines(AllSendersLines &asl)
{
  memset(&asl, 0, sizeof(asl));
}

// Counts ctLines lines about a sender as held back, to be told with the next line printed.
inline void HoldBackLines(AllSendersLines &asl, ULONG ulSender, INDEX ctLines)
{
  asl.asl_ctUnprinted += ctLines;
  INDEX i = INDEX(ULONG(ulSender * 2654435761U) >> 22) & (ALL_SENDERS_KEPT - 1);
  for (INDEX ctProbes = 0;; ctProbes++, i = (i + 1) & (ALL_SENDERS_KEPT - 1)) {
    if (ctProbes == ALL_SENDERS_KEPT) {
      asl.asl_bMoreSenders = TRUE;
      return;
    }
    if (!asl.asl_aubKept[i]) {
      asl.asl_aubKept[i] = TRUE;
      asl.asl_aulSenders[i] = ulSender;
      asl.asl_ctSenders++;
      return;
    }
    if (asl.asl_aulSenders[i] == ulSender) {
      return;
    }
  }
}
