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

// A number of things allowed each second in all, whoever asks: llSecond is the millisecond the
// current second began (-1 before the first), ctUsed what it has used.
struct SecondBudget {
  SQUAD llSecond;
  INDEX ctUsed;
};

// Whether one more fits in the current second; if it does, it is counted.
inline BOOL WithinBudget(SecondBudget &sb, INDEX ctPerSecond, SQUAD llNow)
{
  if (sb.llSecond < 0 || llNow < sb.llSecond || llNow - sb.llSecond >= 1000) {
    sb.llSecond = llNow;
    sb.ctUsed = 0;
  }
  if (sb.ctUsed >= ctPerSecond) {
    return FALSE;
  }
  sb.ctUsed++;
  return TRUE;
}

// Lines about many senders, each within its own interval, printed within a budget of lines a
// second in all, so that many addresses cannot fill the log either. The lines held back are
// counted with their senders, and both counts are told before the next line printed. Senders
// are told apart up to ALL_SENDERS_KEPT; more make the count of senders a floor.
static const INDEX ALL_SENDERS_KEPT = 1024;   // a power of two
struct AllSendersLines {
  SecondBudget asl_sbLines;                   // lines printed this second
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
  asl.asl_sbLines.llSecond = -1;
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

// Whether ctLines lines about a sender may be printed now; when they may not, they are counted
// with their sender. ctHeldBack and ctSenders get the lines held back before these and their
// senders, to be told first (ctHeldBack 0 when none), bMoreSenders whether ctSenders is a floor.
inline BOOL MayPrintAnyLine(AllSendersLines &asl, INDEX ctPerSecond, ULONG ulSender, INDEX ctLines, SQUAD llNow,
                            INDEX &ctHeldBack, INDEX &ctSenders, BOOL &bMoreSenders)
{
  ctHeldBack = 0;
  ctSenders = 0;
  bMoreSenders = FALSE;
  if (!WithinBudget(asl.asl_sbLines, ctPerSecond, llNow)) {
    HoldBackLines(asl, ulSender, ctLines);
    return FALSE;
  }
  ctHeldBack = asl.asl_ctUnprinted;
  ctSenders = asl.asl_ctSenders;
  bMoreSenders = asl.asl_bMoreSenders;
  if (ctHeldBack > 0) {
    const SecondBudget sb = asl.asl_sbLines;
    ForgetAllSendersLines(asl);
    asl.asl_sbLines = sb;
  }
  return TRUE;
}
