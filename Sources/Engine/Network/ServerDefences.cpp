// The tables and budgets of the serving machine's defences (ServerDefences.h holds the list of
// bounds). Everything here runs on the engine's thread, but the query port's, which runs on the
// host's thread between the same frames.

#include <Engine/Network/ServerDefences.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <random>

// ---------------------------------------------------------------- allowances and tables

SQUAD Defence_Now(void)
{
  const CTimerValue tv = _pTimer->GetHighPrecisionTimer();
  return SQUAD(tv.GetSeconds() * 1000.0);
}

DOUBLE RefillAllowance(Allowance &al, DOUBLE dPerSecond, DOUBLE dMost, SQUAD llNow)
{
  if (al.al_llWhen < 0 || llNow < al.al_llWhen) {
    al.al_dLeft = dMost;
  } else {
    const DOUBLE dLeft = al.al_dLeft + DOUBLE(llNow - al.al_llWhen) * dPerSecond / 1000.0;
    al.al_dLeft = dLeft < dMost ? dLeft : dMost;
  }
  al.al_llWhen = llNow;
  return al.al_dLeft;
}

static void FullAllowance(Allowance &al)
{
  al.al_dLeft = 0.0;
  al.al_llWhen = -1;
}

// Whether a record holds what its owner waits for: a request waiting for a place.
template<class Record>
static BOOL Kept(const Record &)
{
  return FALSE;
}
static BOOL Kept(const ConnectionAsk &ca)
{
  return ca.ca_as != AS_SHAKEN;
}

// A table of records, each under a key (an address, or an address and a port). A key's record is
// found in a short run of entries from its hash; a new key takes a free entry of its run, else the
// one used longest ago, which starts afresh. The hash is salted anew for each run of the program,
// so that addresses cannot be picked to crowd one run.
template<class Record>
class CDefenceTable {
public:
  static const INDEX RUN = 16;
  struct Entry {
    SQUAD e_llKey;       // -1 free
    SQUAD e_llUsed;      // when it was last looked up
    Record e_rec;
  };
  Entry dt_aeEntries[DEFENCE_ADDRESSES];

  CDefenceTable(void) { Clear(); }
  void Clear(void)
  {
    for (Entry &e : dt_aeEntries) {
      e.e_llKey = -1;
      e.e_llUsed = 0;
      e.e_rec.Fresh();
    }
  }
  // The record of the key, or NULL when it has none.
  Record *Find(SQUAD llKey, SQUAD llNow)
  {
    const INDEX iFirst = FirstOfRun(llKey);
    for (INDEX i = 0; i < RUN; i++) {
      Entry &e = dt_aeEntries[(iFirst + i) & (DEFENCE_ADDRESSES - 1)];
      if (e.e_llKey == llKey) {
        e.e_llUsed = llNow;
        return &e.e_rec;
      }
    }
    return NULL;
  }
  // The record of the key, a fresh one when it had none.
  Record &Get(SQUAD llKey, SQUAD llNow)
  {
    Record *prec = Find(llKey, llNow);
    if (prec != NULL) {
      return *prec;
    }
    const INDEX iFirst = FirstOfRun(llKey);
    Entry *peTaken = NULL;
    for (INDEX i = 0; i < RUN; i++) {
      Entry &e = dt_aeEntries[(iFirst + i) & (DEFENCE_ADDRESSES - 1)];
      if (e.e_llKey < 0) {
        peTaken = &e;
        break;
      }
      // a record that holds what its owner waits for (a request waiting for a place) gives way
      // only to one of its kind
      const BOOL bBetter = peTaken == NULL || (Kept(peTaken->e_rec) && !Kept(e.e_rec))
                        || (Kept(peTaken->e_rec) == Kept(e.e_rec) && e.e_llUsed < peTaken->e_llUsed);
      if (bBetter) {
        peTaken = &e;
      }
    }
    peTaken->e_llKey = llKey;
    peTaken->e_llUsed = llNow;
    peTaken->e_rec.Fresh();
    return peTaken->e_rec;
  }
  // The entry of the key, or -1 when it has none.
  INDEX IndexOf(SQUAD llKey) const
  {
    const INDEX iFirst = FirstOfRun(llKey);
    for (INDEX i = 0; i < RUN; i++) {
      const INDEX iEntry = (iFirst + i) & (DEFENCE_ADDRESSES - 1);
      if (dt_aeEntries[iEntry].e_llKey == llKey) {
        return iEntry;
      }
    }
    return -1;
  }
  void Remove(SQUAD llKey)
  {
    const INDEX iFirst = FirstOfRun(llKey);
    for (INDEX i = 0; i < RUN; i++) {
      Entry &e = dt_aeEntries[(iFirst + i) & (DEFENCE_ADDRESSES - 1)];
      if (e.e_llKey == llKey) {
        e.e_llKey = -1;
        e.e_rec.Fresh();
      }
    }
  }

private:
  static INDEX FirstOfRun(SQUAD llKey)
  {
    static const ULONG ulSalt = ULONG(std::random_device()()) | 1;
    ULONG ulHash = ULONG(llKey) ^ ULONG(llKey >> 32) * 0x9E3779B1U;
    ulHash = (ulHash ^ ulSalt) * 0x85EBCA6BU;
    ulHash ^= ulHash >> 15;
    return INDEX(ulHash * 2654435761U >> 20) & (DEFENCE_ADDRESSES - 1);
  }
};

static SQUAD AddressKey(ULONG ulAddress)
{
  return SQUAD(ulAddress);
}

// ---------------------------------------------------------------- records

// Wrong passwords of one kind from one address within a minute.
struct Guesses {
  SQUAD gu_llFirst;     // the first wrong one of its minute
  INDEX gu_ctWrong;     // wrong ones in that minute
  INDEX gu_ctTold;      // of them, those before the last right one told
  BOOL gu_bRefusalTold; // the refusal was told
};
static const INDEX MAX_WRONG_GUESSES = 5;
static const SQUAD GUESS_WINDOW = 60000;   // milliseconds

// What an address that came through a hand-shake has done lately.
struct KnownAddress {
  Allowance ka_alLines[2];       // bytes of log lines: about its admitted and its other connections
  Allowance ka_alChat;           // chat lines
  Allowance ka_alChanges;        // character changes
  Allowance ka_alNewPlayers;     // players added
  Allowance ka_alAnswers;        // bytes of join answers
  Guesses ka_agu[2];             // wrong connect and administration passwords
  SQUAD ka_llPauseChanged;       // its last change of the pause; -1 never
  SQUAD ka_llPauseBegan;         // its last pause; -1 never
  SQUAD ka_llGhostJoin;          // its last join that held its place without a player until a player took it; -1 never
  void Fresh(void)
  {
    for (Allowance &al : ka_alLines) FullAllowance(al);
    FullAllowance(ka_alChat);
    FullAllowance(ka_alChanges);
    FullAllowance(ka_alNewPlayers);
    FullAllowance(ka_alAnswers);
    memset(ka_agu, 0, sizeof(ka_agu));
    ka_llPauseChanged = -1;
    ka_llPauseBegan = -1;
    ka_llGhostJoin = -1;
  }
};

// What a sender of "rcmd" datagrams and datagrams nobody expects has done lately.
struct Stranger {
  Allowance st_alLines;          // bytes of log lines about its datagrams
  Guesses st_guRcmd;             // wrong "rcmd" passwords
  void Fresh(void)
  {
    FullAllowance(st_alLines);
    memset(&st_guRcmd, 0, sizeof(st_guRcmd));
  }
};

// What a sender of queries to the master-server agent's port has done lately.
struct Querier {
  Allowance qu_alLines;          // bytes of log lines about its queries
  SQUAD qu_llAnswered;           // the last answer to its query; -1 none
  Allowance qu_alAnswerBytes;    // bytes of answers it may be sent
  DOUBLE qu_dAsks;               // its queries, each forgotten over QUERY_MEMORY
  SQUAD qu_llAsked;              // its last query; -1 none
  void Fresh(void)
  {
    FullAllowance(qu_alLines);
    qu_llAnswered = -1;
    FullAllowance(qu_alAnswerBytes);
    qu_dAsks = 0.0;
    qu_llAsked = -1;
  }
};

// A hand-shake lives this long without its session request: a client asks for its session within
// a round trip, and asks again after half a second.
static const SQUAD PENDING_LIFE = 10000;   // milliseconds
// Packets from a hand-shake's address and port under other ids that make it go: an honest client
// sends under the id it was given, and a forger guessing ids gets this many guesses a hand-shake.
static const INDEX MAX_WRONG_IDS = 3;

void ConnectionAsk::Fresh(void)
{
  ca_ulAddress = 0;
  ca_uwPort = 0;
  ca_uwID = 0;
  ca_as = AS_SHAKEN;
  ca_llShaken = 0;
  ca_ulRequest = 0;
  ca_ulResponse = 0;
  ca_bAcknowledged = FALSE;
  ca_ctWrongIDs = 0;
  ca_ulAskedFirst = 0;
  ca_ulAsked = 0;
  memset(&ca_sr, 0, sizeof(ca_sr));
  ca_ssp.Clear();
  ca_llSince = 0;
  ca_ulTurn = 0;
}

static CDefenceTable<KnownAddress> _dtKnown;
static CDefenceTable<Stranger> _dtStrangers;
static CDefenceTable<Querier> _dtQueriers;
static CDefenceTable<ConnectionAsk> _dtPending;

static KnownAddress &Known(ULONG ulAddress, SQUAD llNow)
{
  return _dtKnown.Get(AddressKey(ulAddress), llNow);
}

static Stranger &StrangerAt(ULONG ulAddress, SQUAD llNow)
{
  return _dtStrangers.Get(AddressKey(ulAddress), llNow);
}

static Querier &QuerierAt(ULONG ulAddress, SQUAD llNow)
{
  return _dtQueriers.Get(AddressKey(ulAddress), llNow);
}

// ---------------------------------------------------------------- the log

// The budgets of one kind of line, in bytes: an address's, in a row and a second, and of all.
struct LineBudget {
  DOUBLE lb_dAddressMost;
  DOUBLE lb_dAddressPerSecond;
  DOUBLE lb_dAllMost;
  DOUBLE lb_dAllPerSecond;
  const char *lb_strHeldBack;   // the line telling of the lines held back: count, "over ", addresses
};
static const LineBudget _albBudgets[LK_COUNT] = {
  {4096.0, 256.0, 65536.0, 8192.0, "Server: \xE2\x80\xA6 and %d more lines about connections from %s%d addresses\n"},
  {2048.0, 64.0, 16384.0, 1024.0, "Server: \xE2\x80\xA6 and %d more lines about connections from %s%d addresses\n"},
  {1024.0, 32.0, 8192.0, 1024.0, "Server: \xE2\x80\xA6 and %d more lines about remote administration from %s%d addresses\n"},
  {1024.0, 32.0, 8192.0, 1024.0, "Server: \xE2\x80\xA6 and %d more queries from %s%d addresses\n"},
  {1024.0, 32.0, 8192.0, 1024.0, "Server: \xE2\x80\xA6 and %d more lines about datagrams from %s%d addresses\n"},
};
static Allowance _aalAllLines[LK_COUNT];
static AllSendersLines _aaslHeldBack[LK_COUNT];

// The address's own budget of the kind.
static Allowance &AddressLines(ULONG ulAddress, LogKind lk, SQUAD llNow)
{
  if (lk == LK_ADMITTED || lk == LK_CONNECTION) {
    return Known(ulAddress, llNow).ka_alLines[lk];
  }
  if (lk == LK_QUERY) {
    return QuerierAt(ulAddress, llNow).qu_alLines;
  }
  return StrangerAt(ulAddress, llNow).st_alLines;
}

// Whether that many bytes fit a budget: a line longer than the budget ever holds fits a full one,
// and leaves a debt that later lines wait for.
static BOOL Fits(DOUBLE dLeft, DOUBLE dMost, SLONG slBytes)
{
  return dLeft >= (slBytes < dMost ? DOUBLE(slBytes) : dMost);
}

// Whether a line of that many bytes fits its address's budget, and the line with the one telling
// of lines held back (slHeldBack bytes, printed before it) the budget of all; taken from them when
// they do.
static BOOL TakeLineBytes(ULONG ulAddress, LogKind lk, SLONG slBytes, SLONG slHeldBack, SQUAD llNow)
{
  const LineBudget &lb = _albBudgets[lk];
  Allowance &alAddress = AddressLines(ulAddress, lk, llNow);
  Allowance &alAll = _aalAllLines[lk];
  if (!Fits(RefillAllowance(alAddress, lb.lb_dAddressPerSecond, lb.lb_dAddressMost, llNow), lb.lb_dAddressMost, slBytes)
   || !Fits(RefillAllowance(alAll, lb.lb_dAllPerSecond, lb.lb_dAllMost, llNow), lb.lb_dAllMost, slBytes + slHeldBack)) {
    return FALSE;
  }
  alAddress.al_dLeft -= slBytes;
  alAll.al_dLeft -= slBytes + slHeldBack;
  return TRUE;
}

// What the consoles will print of what a client of the address sent (a chat line, a player's
// name as it joins and leaves): when it fits the address's budget of lines about its admitted
// connections, it is taken from that budget alone. It waits for no other address's lines and
// takes nothing from the budget of all addresses, so that it neither waits for nor hides another
// client's lines; its address's budget bounds it, and only admitted connections send it.
static BOOL TakeClientLines(ULONG ulAddress, SLONG slBytes, SQUAD llNow, BOOL bTake)
{
  const LineBudget &lb = _albBudgets[LK_ADMITTED];
  Allowance &alAddress = Known(ulAddress, llNow).ka_alLines[LK_ADMITTED];
  if (!Fits(RefillAllowance(alAddress, lb.lb_dAddressPerSecond, lb.lb_dAddressMost, llNow), lb.lb_dAddressMost, slBytes)) {
    return FALSE;
  }
  if (bTake) {
    alAddress.al_dLeft -= slBytes;
  }
  return TRUE;
}

// The line telling of the lines of a kind held back is about many addresses: it goes with the
// next line printed, and the two are charged to the kind's budget of all together, so that in a
// flood, where nearly every line printed comes with such a line, the log grows no faster than
// that budget lets it.
BOOL Defence_MayPrint(ULONG ulAddress, LogKind lk, SLONG slBytes)
{
  AllSendersLines &asl = _aaslHeldBack[lk];
  CTString strHeldBack;
  if (asl.asl_ctUnprinted > 0) {
    strHeldBack.PrintF(TranslateConst(_albBudgets[lk].lb_strHeldBack, 0), asl.asl_ctUnprinted,
                       asl.asl_bMoreSenders ? "over " : "", asl.asl_ctSenders);
  }
  if (!TakeLineBytes(ulAddress, lk, slBytes, SLONG(strlen(strHeldBack)), Defence_Now())) {
    HoldBackLines(asl, ulAddress, 1);
    return FALSE;
  }
  if (asl.asl_ctUnprinted > 0) {
    CPrintF("%s", (const char *)strHeldBack);
    ForgetAllSendersLines(asl);
  }
  return TRUE;
}

void Defence_PrintAbout(ULONG ulAddress, LogKind lk, const char *strFormat)
{
  // measured with the dotted address, looked up only when it is printed; a name longer than the
  // dotted address leaves its difference as a debt of both budgets
  const CTString strDotted(0, "%u.%u.%u.%u", (ulAddress >> 24) & 0xFF, (ulAddress >> 16) & 0xFF, (ulAddress >> 8) & 0xFF,
                           ulAddress & 0xFF);
  const CTString strMeasured(0, strFormat, (const char *)strDotted);
  if (!Defence_MayPrint(ulAddress, lk, SLONG(strlen(strMeasured)))) {
    return;
  }
  const CTString strName = _cmiComm.AddressToString(ulAddress);
  const SLONG slLonger = SLONG(strlen(strName)) - SLONG(strlen(strDotted));
  if (slLonger > 0) {
    AddressLines(ulAddress, lk, Defence_Now()).al_dLeft -= slLonger;
    _aalAllLines[lk].al_dLeft -= slLonger;
  }
  CPrintF(strFormat, (const char *)strName);
}

void Defence_PrintF(ULONG ulAddress, LogKind lk, const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  CTString strLine;
  strLine.VPrintF(strFormat, arg);
  va_end(arg);
  if (Defence_MayPrint(ulAddress, lk, SLONG(strlen(strLine)))) {
    CPrintF("%s", (const char *)strLine);
  }
}

// ---------------------------------------------------------------- passwords

static Guesses &GuessesOf(ULONG ulAddress, GuessKind gk, SQUAD llNow)
{
  Guesses &gu = gk == GK_RCMD ? StrangerAt(ulAddress, llNow).st_guRcmd
                              : Known(ulAddress, llNow).ka_agu[gk == GK_CONNECT ? 0 : 1];
  // a minute over is forgotten
  if (gu.gu_ctWrong > 0 && (llNow < gu.gu_llFirst || llNow - gu.gu_llFirst >= GUESS_WINDOW)) {
    memset(&gu, 0, sizeof(gu));
  }
  return gu;
}

static LogKind GuessLines(GuessKind gk)
{
  return gk == GK_RCMD ? LK_ADMIN : gk == GK_CONNECT ? LK_CONNECTION : LK_ADMITTED;
}

BOOL Defence_GuessesUsedUp(ULONG ulAddress, GuessKind gk)
{
  Guesses &gu = GuessesOf(ulAddress, gk, Defence_Now());
  if (gu.gu_ctWrong < MAX_WRONG_GUESSES) {
    return FALSE;
  }
  if (!gu.gu_bRefusalTold) {
    gu.gu_bRefusalTold = TRUE;
    Defence_PrintAbout(ulAddress, GuessLines(gk), TRANS("Server: Client '%s', too many wrong passwords, ignored for a minute.\n"));
  }
  return TRUE;
}

void Defence_WrongGuess(ULONG ulAddress, GuessKind gk)
{
  const SQUAD llNow = Defence_Now();
  Guesses &gu = GuessesOf(ulAddress, gk, llNow);
  if (gu.gu_ctWrong == 0) {
    gu.gu_llFirst = llNow;
  }
  gu.gu_ctWrong++;
}

// A right password after wrong ones of the same minute is what a guess that found it looks like:
// the operator reads it, once for each run of wrong ones, never the password.
void Defence_RightGuess(ULONG ulAddress, GuessKind gk)
{
  Guesses &gu = GuessesOf(ulAddress, gk, Defence_Now());
  if (gu.gu_ctWrong <= gu.gu_ctTold) {
    return;
  }
  gu.gu_ctTold = gu.gu_ctWrong;
  // the count in place, the name looked up only if the line is printed
  const CTString strFormat(0, TRANS("Server: Client '%s', password accepted after %d wrong ones.\n"), "%s", gu.gu_ctWrong);
  Defence_PrintAbout(ulAddress, GuessLines(gk), strFormat);
}

// ---------------------------------------------------------------- a person's pace

// A person chats a line every few seconds, a few in a row at most.
static const DOUBLE CHAT_LINES_PER_SECOND = 2.0;
static const DOUBLE CHAT_LINES_IN_A_ROW = 5.0;
// Each character change is a block of up to a packet for every client.
static const DOUBLE CHARACTER_CHANGES_PER_SECOND = 0.2;
static const DOUBLE CHARACTER_CHANGES_IN_A_ROW = 3.0;
// Each new player is a block for every client, and a line on every console as it joins and
// another as it leaves: a game's four players in a row, then one each five seconds.
static const DOUBLE NEW_PLAYERS_PER_SECOND = 0.2;
static const DOUBLE NEW_PLAYERS_IN_A_ROW = 4.0;
// Each change of the pause is a block for every client and a line on every console; a remote
// pause holds the others' game (the server ends it after 10 s): an address changes the pause once
// a second and pauses once a minute, and the remote pauses of all addresses begin a minute apart.
static const SQUAD PAUSE_CHANGE_INTERVAL = 1000;    // milliseconds
static const SQUAD REMOTE_PAUSE_INTERVAL = 60000;   // milliseconds
static SQUAD _llRemotePauseBegan = -1;
// When a full server last said so; -1 not yet in this serving.
static SQUAD _llLastFullReport = -1;

// One of an allowance when one is left, and the lines it makes in the log.
static BOOL TakeOneWithLines(Allowance &al, DOUBLE dPerSecond, DOUBLE dMost, ULONG ulAddress, SLONG slPrinted)
{
  const SQUAD llNow = Defence_Now();
  if (RefillAllowance(al, dPerSecond, dMost, llNow) < 1.0 || !TakeClientLines(ulAddress, slPrinted, llNow, TRUE)) {
    return FALSE;
  }
  al.al_dLeft -= 1.0;
  return TRUE;
}

BOOL Defence_TakeChatLine(ULONG ulAddress, SLONG slPrinted)
{
  KnownAddress &ka = Known(ulAddress, Defence_Now());
  return TakeOneWithLines(ka.ka_alChat, CHAT_LINES_PER_SECOND, CHAT_LINES_IN_A_ROW, ulAddress, slPrinted);
}

BOOL Defence_TakeCharacterChange(ULONG ulAddress, SLONG slPrinted)
{
  KnownAddress &ka = Known(ulAddress, Defence_Now());
  return TakeOneWithLines(ka.ka_alChanges, CHARACTER_CHANGES_PER_SECOND, CHARACTER_CHANGES_IN_A_ROW, ulAddress, slPrinted);
}

BOOL Defence_MayAddPlayer(ULONG ulAddress, SLONG slPrinted)
{
  const SQUAD llNow = Defence_Now();
  KnownAddress &ka = Known(ulAddress, llNow);
  return RefillAllowance(ka.ka_alNewPlayers, NEW_PLAYERS_PER_SECOND, NEW_PLAYERS_IN_A_ROW, llNow) >= 1.0
      && TakeClientLines(ulAddress, slPrinted, llNow, FALSE);
}

void Defence_TakeNewPlayer(ULONG ulAddress, SLONG slPrinted)
{
  const SQUAD llNow = Defence_Now();
  KnownAddress &ka = Known(ulAddress, llNow);
  RefillAllowance(ka.ka_alNewPlayers, NEW_PLAYERS_PER_SECOND, NEW_PLAYERS_IN_A_ROW, llNow);
  ka.ka_alNewPlayers.al_dLeft -= 1.0;
  TakeClientLines(ulAddress, slPrinted, llNow, TRUE);
}

static BOOL Within(SQUAD llWhen, SQUAD llInterval, SQUAD llNow)
{
  return llWhen >= 0 && llNow >= llWhen && llNow - llWhen < llInterval;
}

BOOL Defence_MayPause(ULONG ulAddress, BOOL bPause)
{
  const SQUAD llNow = Defence_Now();
  const KnownAddress &ka = Known(ulAddress, llNow);
  if (Within(ka.ka_llPauseChanged, PAUSE_CHANGE_INTERVAL, llNow)) {
    return FALSE;
  }
  return !bPause || (!Within(ka.ka_llPauseBegan, REMOTE_PAUSE_INTERVAL, llNow)
                     && !Within(_llRemotePauseBegan, REMOTE_PAUSE_INTERVAL, llNow));
}

void Defence_Paused(ULONG ulAddress, BOOL bPause)
{
  const SQUAD llNow = Defence_Now();
  KnownAddress &ka = Known(ulAddress, llNow);
  ka.ka_llPauseChanged = llNow;
  if (bPause) {
    ka.ka_llPauseBegan = llNow;
    _llRemotePauseBegan = llNow;
  }
}

// ---------------------------------------------------------------- join answers

FLOAT Defence_JoinSeconds(void)
{
  return net_tmConnectionTimeout / 2.0f;
}

INDEX Defence_JoinAnswerFloor(void)
{
  return ser_iMaxAllowedBPS > 0 ? ser_iMaxAllowedBPS / 2 : 0;
}

// An address's joins are answered within the server's cap for one client, ser_iMaxAllowedBPS, with
// this many seconds of it at once: an honest join's answers go at once, and a client that joins
// again and again waits for them as the share refills. A cap set below ANSWER_SHARE_LEAST (a
// server that sends its stream a block a pass) answers joins at that.
static const DOUBLE ANSWER_SECONDS_AT_ONCE = 16.0;
static const DOUBLE ANSWER_SHARE_LEAST = 2048.0;   // bytes a second

static DOUBLE AnswerShareLeft(KnownAddress &ka, SQUAD llNow)
{
  const DOUBLE dPerSecond = ser_iMaxAllowedBPS > ANSWER_SHARE_LEAST ? DOUBLE(ser_iMaxAllowedBPS) : ANSWER_SHARE_LEAST;
  return RefillAllowance(ka.ka_alAnswers, dPerSecond, dPerSecond * ANSWER_SECONDS_AT_ONCE, llNow);
}

BOOL Defence_MayAnswerJoin(ULONG ulAddress)
{
  const SQUAD llNow = Defence_Now();
  return AnswerShareLeft(Known(ulAddress, llNow), llNow) > 0.0;
}

void Defence_ChargeAnswer(ULONG ulAddress, SLONG slBytes)
{
  const SQUAD llNow = Defence_Now();
  KnownAddress &ka = Known(ulAddress, llNow);
  AnswerShareLeft(ka, llNow);
  ka.ka_alAnswers.al_dLeft -= slBytes;
}

// ---------------------------------------------------------------- hand-shakes and requests

static SQUAD PendingKey(ULONG ulAddress, UWORD uwPort)
{
  return (SQUAD(ulAddress) << 16) | uwPort;
}

// A client id that only a client reading at its address can know: drawn from the system's random
// source over all 16 bits, never 0 or the broadcast id, which are no client's.
static UWORD RandomClientID(void)
{
  static std::random_device rd;
  for (;;) {
    const UWORD uwID = UWORD(rd());
    if (uwID != 0 && uwID != 0x2F2F) {
      return uwID;
    }
  }
}

ConnectionAsk *Defence_FindAsk(ULONG ulAddress, UWORD uwPort)
{
  const SQUAD llNow = Defence_Now();
  ConnectionAsk *pca = _dtPending.Find(PendingKey(ulAddress, uwPort), llNow);
  if (pca == NULL || (pca->ca_as == AS_SHAKEN && !Within(pca->ca_llShaken, PENDING_LIFE, llNow))) {
    return NULL;
  }
  return pca;
}

// A hand-shake asked again (its response may have been lost) keeps its id, and a request that
// came under it stays as it is.
UWORD Defence_HandShake(ULONG ulAddress, UWORD uwPort, ULONG ulRequest, ULONG ulResponse)
{
  ConnectionAsk *pca = Defence_FindAsk(ulAddress, uwPort);
  if (pca != NULL && pca->ca_as != AS_SHAKEN) {
    return pca->ca_uwID;
  }
  const SQUAD llNow = Defence_Now();
  if (pca == NULL) {
    pca = &_dtPending.Get(PendingKey(ulAddress, uwPort), llNow);
    pca->Fresh();
    pca->ca_ulAddress = ulAddress;
    pca->ca_uwPort = uwPort;
    pca->ca_uwID = RandomClientID();
  }
  pca->ca_llShaken = llNow;
  pca->ca_ulRequest = ulRequest;
  pca->ca_ulResponse = ulResponse;
  return pca->ca_uwID;
}

BOOL Defence_ConfirmHandShake(ULONG ulAddress, UWORD uwPort, BOOL bByResponse, ULONG ulResponse, ULONG &ulRequest)
{
  ConnectionAsk *pca = Defence_FindAsk(ulAddress, uwPort);
  if (pca == NULL || pca->ca_bAcknowledged || (bByResponse && pca->ca_ulResponse != ulResponse)) {
    return FALSE;
  }
  pca->ca_bAcknowledged = TRUE;
  ulRequest = pca->ca_ulRequest;
  return TRUE;
}

void Defence_WrongID(ConnectionAsk &ca)
{
  if (++ca.ca_ctWrongIDs >= MAX_WRONG_IDS) {
    Defence_RemoveAsk(ca.ca_ulAddress, ca.ca_uwPort);
  }
}

void Defence_RemoveAsk(ULONG ulAddress, UWORD uwPort)
{
  _dtPending.Remove(PendingKey(ulAddress, uwPort));
}

// The turns of requests that wait: each a number higher than those before it in this serving.
static ULONG _ulLastTurn = 0;
// The entries of the requests that wait, with their turns, so that the server's pass walks them
// and not the whole table; an entry that no longer waits with that turn (decided, gone, or taken
// by another) is dropped from the list as it is walked.
struct WaitingEntry {
  INDEX we_iEntry;
  ULONG we_ulTurn;
};
static WaitingEntry _aweWaiting[DEFENCE_ADDRESSES];
static INDEX _ctWaiting = 0;

static BOOL StillWaits(const WaitingEntry &we)
{
  const CDefenceTable<ConnectionAsk>::Entry &e = _dtPending.dt_aeEntries[we.we_iEntry];
  return e.e_llKey >= 0 && e.e_rec.ca_as == AS_WAITING && e.e_rec.ca_ulTurn == we.we_ulTurn;
}

INDEX Defence_CountWaiting(void)
{
  INDEX ctKept = 0;
  for (INDEX i = 0; i < _ctWaiting; i++) {
    if (StillWaits(_aweWaiting[i])) {
      _aweWaiting[ctKept++] = _aweWaiting[i];
    }
  }
  _ctWaiting = ctKept;
  return _ctWaiting;
}

void Defence_AskWaits(ConnectionAsk &ca)
{
  ca.ca_as = AS_WAITING;
  ca.ca_llSince = Defence_Now();
  ca.ca_ulTurn = ++_ulLastTurn;
  // every entry waits once in the list at most: it holds room for all
  if (_ctWaiting == DEFENCE_ADDRESSES) {
    Defence_CountWaiting();
  }
  const INDEX iEntry = _dtPending.IndexOf(PendingKey(ca.ca_ulAddress, ca.ca_uwPort));
  if (iEntry >= 0 && _ctWaiting < DEFENCE_ADDRESSES) {
    _aweWaiting[_ctWaiting].we_iEntry = iEntry;
    _aweWaiting[_ctWaiting].we_ulTurn = ca.ca_ulTurn;
    _ctWaiting++;
  }
}

ConnectionAsk *Defence_WaitingAsk(INDEX i)
{
  return StillWaits(_aweWaiting[i]) ? &_dtPending.dt_aeEntries[_aweWaiting[i].we_iEntry].e_rec : NULL;
}

// An address whose join held its place without a player until a player took it has its requests
// wait behind others' this long: a join that never adds a player, asking again each time it is
// put out, would otherwise take every place that comes free in its turn.
static const SQUAD GHOST_JOIN_MEMORY = 60000;   // milliseconds

void Defence_GhostJoin(ULONG ulAddress)
{
  const SQUAD llNow = Defence_Now();
  Known(ulAddress, llNow).ka_llGhostJoin = llNow;
}

BOOL Defence_HadGhostJoin(ULONG ulAddress)
{
  const SQUAD llNow = Defence_Now();
  const KnownAddress *pka = _dtKnown.Find(AddressKey(ulAddress), llNow);
  return pka != NULL && Within(pka->ka_llGhostJoin, GHOST_JOIN_MEMORY, llNow);
}

// ---------------------------------------------------------------- query answers

// Whoever sends the agent a query gets at most one answer each 100 ms, and answers of at most
// 8 kB a second (an answer is one datagram of up to 1 kB for a query of eight bytes), so that
// the agent cannot be used to flood a third party with replies larger than the queries. The
// answers of all have budgets too, 32 answers and 64 kB a second: an address that asks now and
// then (a server browser asks once when it lists the servers, a few times while it shows them)
// is answered while any bytes of all are left, one asking faster only while more than half of
// both are left. So addresses asking as fast as they may, however many, leave answers for those
// that ask as a browser does.
static const SQUAD ANSWER_INTERVAL = 100;   // milliseconds
static const DOUBLE ANSWER_BYTES_PER_SECOND = 8192.0;
static const DOUBLE ANSWERS_PER_SECOND = 32.0;
static const DOUBLE ALL_ANSWER_BYTES_PER_SECOND = 65536.0;
// An address asks now and then while it has asked no more than once a second over the last
// QUERY_MEMORY seconds.
static const DOUBLE QUERY_MEMORY = 5.0;   // seconds
static Allowance _alAllAnswers;
static Allowance _alAllAnswerBytes;

BOOL Defence_MayAnswerQuery(ULONG ulAddress)
{
  const SQUAD llNow = Defence_Now();
  Querier &qu = QuerierAt(ulAddress, llNow);
  // its asking, each query forgotten over a few seconds
  const DOUBLE dSince = qu.qu_llAsked >= 0 && llNow >= qu.qu_llAsked ? DOUBLE(llNow - qu.qu_llAsked) / 1000.0 : 1e9;
  qu.qu_dAsks = qu.qu_dAsks * exp(-dSince / QUERY_MEMORY) + 1.0;
  qu.qu_llAsked = llNow;
  const BOOL bNowAndThen = qu.qu_dAsks <= QUERY_MEMORY + 1.0;

  const DOUBLE dAnswers = RefillAllowance(_alAllAnswers, ANSWERS_PER_SECOND, ANSWERS_PER_SECOND, llNow);
  const DOUBLE dAllBytes = RefillAllowance(_alAllAnswerBytes, ALL_ANSWER_BYTES_PER_SECOND, ALL_ANSWER_BYTES_PER_SECOND, llNow);
  if (Within(qu.qu_llAnswered, ANSWER_INTERVAL, llNow)
   || RefillAllowance(qu.qu_alAnswerBytes, ANSWER_BYTES_PER_SECOND, ANSWER_BYTES_PER_SECOND, llNow) <= 0.0) {
    return FALSE;
  }
  if (bNowAndThen ? dAllBytes <= 0.0
                  : (dAllBytes <= ALL_ANSWER_BYTES_PER_SECOND / 2.0 || dAnswers < 1.0 + ANSWERS_PER_SECOND / 2.0)) {
    return FALSE;
  }
  qu.qu_llAnswered = llNow;
  _alAllAnswers.al_dLeft -= 1.0;
  return TRUE;
}

void Defence_ChargeQuery(ULONG ulAddress, SLONG slBytes)
{
  Querier &qu = QuerierAt(ulAddress, Defence_Now());
  qu.qu_alAnswerBytes.al_dLeft -= slBytes;
  _alAllAnswerBytes.al_dLeft -= slBytes;
}

// ---------------------------------------------------------------- a new server

void Defence_Forget(void)
{
  _dtKnown.Clear();
  _dtStrangers.Clear();
  _dtQueriers.Clear();
  _dtPending.Clear();
  for (INDEX lk = 0; lk < LK_COUNT; lk++) {
    FullAllowance(_aalAllLines[lk]);
    ForgetAllSendersLines(_aaslHeldBack[lk]);
  }
  FullAllowance(_alAllAnswers);
  FullAllowance(_alAllAnswerBytes);
  _llRemotePauseBegan = -1;
  _llLastFullReport = -1;
  _ulLastTurn = 0;
  _ctWaiting = 0;
}

// ---------------------------------------------------------------- the server's own defences

ULONG CServer::AddressOf(INDEX iClient)
{
  return cm_aciClients[iClient].ci_adrAddress.adr_ulAddress;
}

// Lines about a connection admitted once are of admitted connections until its slot goes to
// another, ordered out or not: a flood of refused connections never hides them.
LogKind CServer::LinesOf(INDEX iClient)
{
  const CSessionSocket &sso = srv_aSockets[iClient];
  return (sso.sso_bInUse || sso.sso_bWasAdmitted) ? LK_ADMITTED : LK_CONNECTION;
}

BOOL CServer::FitsTheLog(INDEX iClient, SLONG slBytes)
{
  return iClient == 0 || Defence_MayPrint(AddressOf(iClient), LinesOf(iClient), slBytes);
}

void CServer::TellOfClient(INDEX iClient, const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  CTString strLine;
  strLine.VPrintF(strFormat, arg);
  va_end(arg);
  if (FitsTheLog(iClient, SLONG(strlen(strLine)))) {
    CPrintF("%s", (const char *)strLine);
  }
}

// ---------------------------------------------------------------- places

BOOL CServer::JoinHeldItsPlace(INDEX iClient)
{
  const CSessionSocket &sso = srv_aSockets[iClient];
  return sso.sso_bInUse && sso.sso_ctWantedPlayers > 0 && GetPlayersCountForClient(iClient) == 0
      && (_pTimer->GetHighPrecisionTimer() - sso.sso_tvAdmitted).GetSeconds() > Defence_JoinSeconds();
}

// A playing client is heard every tick (20 a second). One of the request's own address with
// players that has said nothing for SILENT_SECONDS has stopped (its game crashed, or its machine
// went): its place goes to the request, which is most likely its own game started again; one
// silent for QUIET_SECONDS, a few ticks, may be stopping, and the request waits to see.
static const DOUBLE SILENT_SECONDS = 3.0;
static const DOUBLE QUIET_SECONDS = 0.25;

INDEX CServer::SilentPlaceOf(ULONG ulAddress, DOUBLE dSeconds)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  INDEX iSilent = -1;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (!sso.sso_bInUse || sso.sso_iLeaveState != 0 || AddressOf(i) != ulAddress || GetPlayersCountForClient(i) == 0
     || sso.sso_tvLastHeard.tv_llValue <= 0 || (tvNow - sso.sso_tvLastHeard).GetSeconds() < dSeconds) {
      continue;
    }
    if (iSilent < 0 || sso.sso_tvLastHeard < srv_aSockets[iSilent].sso_tvLastHeard) {
      iSilent = i;
    }
  }
  return iSilent;
}

// Of the clients without a player of their own and no VIP, one that is an observer, was ordered
// out already (a client that stays all the same keeps no place), or is a join (a registration
// waiting its turn among them) that has held its place longer than an honest join needs: the one
// that has held its place longest. Whatever its address did before costs it nothing here.
INDEX CServer::PlaceForAPlayer(void)
{
  INDEX iPlace = -1;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (!sso.sso_bInUse || sso.sso_bVIPClient || GetPlayersCountForClient(i) > 0) {
      continue;
    }
    if (sso.sso_ctWantedPlayers != 0 && sso.sso_iLeaveState == 0 && !JoinHeldItsPlace(i)) {
      continue;
    }
    if (iPlace < 0 || sso.sso_tvAdmitted < srv_aSockets[iPlace].sso_tvAdmitted) {
      iPlace = i;
    }
  }
  return iPlace;
}

// A client without a player holds a place that may go later.
BOOL CServer::PlaceMayComeFree(void)
{
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (sso.sso_bInUse && !sso.sso_bVIPClient && GetPlayersCountForClient(i) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

// Of two requests with players, whether the waiting one has its turn before the other (waiting or
// just come): one of an address whose join held its place without a player until a player took it
// lately comes after every other, then the one that came first. So that joins that never add a
// player, asking again as they are put out, never stand before another address's newcomer; the
// members of a household that join one after another wait behind nobody for the places the others
// hold while they join.
BOOL CServer::ServedBefore(const ConnectionAsk &caWaiting, const ConnectionAsk &caOther)
{
  const BOOL bWaitingGhost = Defence_HadGhostJoin(caWaiting.ca_ulAddress);
  if (bWaitingGhost != Defence_HadGhostJoin(caOther.ca_ulAddress)) {
    return !bWaitingGhost;
  }
  return caOther.ca_as != AS_WAITING || caWaiting.ca_ulTurn < caOther.ca_ulTurn;
}

BOOL CServer::RequestWaitsBefore(const ConnectionAsk &ca)
{
  const INDEX ctWaiting = Defence_CountWaiting();
  for (INDEX i = 0; i < ctWaiting; i++) {
    const ConnectionAsk *pca = Defence_WaitingAsk(i);
    if (pca != NULL && pca != &ca && ServedBefore(*pca, ca)) {
      return TRUE;
    }
  }
  return FALSE;
}

// The places of the session: net_iMaxClients when set (16 at most), else its players.
static INDEX ClientLimit(void)
{
  const INDEX ctMaxPlayers = _pNetwork->nl_psesState->sst_ctMaxPlayers;
  return net_iMaxClients > 0 ? (net_iMaxClients < SERVER_CLIENTS ? net_iMaxClients : INDEX(SERVER_CLIENTS)) : ctMaxPlayers;
}

static INDEX AtLeastZero(INDEX i)
{
  return i > 0 ? i : 0;
}

// The capacity of the session for a request, a silent client counted as gone when one is given:
// "" when it comes in, or waits (bWaits), with the place of iGivesPlace or a free one.
CTString CServer::CapacityRefusal(const ConnectionAsk &ca, const SessionRequest &sr, INDEX iGone, INDEX &iGivesPlace,
                                  BOOL &bWaits)
{
  iGivesPlace = -1;
  bWaits = FALSE;
  CSessionState &ses = *_pNetwork->nl_psesState;
  const INDEX ctGone = iGone >= 0 ? 1 : 0;
  const INDEX ctPlayers = GetPlayersCount() - (iGone >= 0 ? GetPlayersCountForClient(iGone) : 0);
  const INDEX ctClients = GetClientsCount() - ctGone;
  const INDEX ctMaxPlayers = ses.sst_ctMaxPlayers;
  const INDEX ctClientLimit = ClientLimit();
  INDEX ctReservedPlayers = 0;
  INDEX ctReservedClients = 0;
  if (net_iVIPReserve > 0 && net_strVIPPassword != "") {
    ctReservedPlayers = AtLeastZero(net_iVIPReserve - GetVIPPlayersCount());
    ctReservedClients = AtLeastZero(net_iVIPReserve - GetVIPClientsCount());
  }
  const INDEX ctAllowedClients = sr.sr_bVIP ? ctClientLimit : AtLeastZero(ctClientLimit - ctReservedClients);
  const INDEX ctAllowedPlayers = sr.sr_bVIP ? ctMaxPlayers : AtLeastZero(ctMaxPlayers - ctReservedPlayers);
  const INDEX ctWanted = sr.sr_ctWanted;
  // no place: the server is full, unless a client of the request's address that may be stopping
  // holds one, for which it waits
  const BOOL bQuietPlace = ctWanted > 0 && iGone < 0 && SilentPlaceOf(ca.ca_ulAddress, QUIET_SECONDS) >= 0;
  auto NoPlace = [&](void) -> CTString {
    bWaits = bQuietPlace;
    return bQuietPlace ? CTString("") : CTString(TRANS("Server full!"));
  };

  if (ctClients >= ctAllowedClients) {
    if (ctWanted == 0 || ctClients > ctAllowedClients || SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
      return NoPlace();
    }
    iGivesPlace = PlaceForAPlayer();
    if (iGivesPlace < 0 && !PlaceMayComeFree()) {
      return NoPlace();
    }
    bWaits = iGivesPlace < 0;
  } else if (ctWanted > 0 && RequestWaitsBefore(ca)) {
    // the requests that wait have their turn first
    bWaits = TRUE;
  }
  if (SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
    iGivesPlace = -1;
    return NoPlace();
  }
  return "";
}

// A full server takes a player all the same when a client without one can give its place up, and
// one whose places are all held, some by such clients, lets it wait for the first of them: so
// connections without players never keep a player out for long. A client of the request's own
// address with players that has fallen silent gives its place up to a request with players (a
// game that crashed, started again). The checks and texts are those of a connection request's
// capacity and passwords, in their order.
CTString CServer::PlaceRefusal(const ConnectionAsk &ca, const SessionRequest &sr, INDEX &iGivesPlace, BOOL &bWaits)
{
  CTString strRefusal = CapacityRefusal(ca, sr, -1, iGivesPlace, bWaits);
  if ((strRefusal != "" || bWaits) && sr.sr_ctWanted > 0) {
    const INDEX iSilent = SilentPlaceOf(ca.ca_ulAddress, SILENT_SECONDS);
    if (iSilent >= 0) {
      INDEX iOther = -1;
      BOOL bOtherWaits = FALSE;
      const CTString strOther = CapacityRefusal(ca, sr, iSilent, iOther, bOtherWaits);
      if (strOther == "" && !bOtherWaits) {
        strRefusal = "";
        bWaits = FALSE;
        iGivesPlace = iOther >= 0 ? iOther : iSilent;
      }
    }
  }
  if (strRefusal != "") {
    return strRefusal;
  }

  if (sr.sr_ctWanted == 0) {
    if (GetObserversCount() >= net_iMaxObservers && !sr.sr_bVIP) {
      return TRANS("Too many observers!");
    }
    if (!sr.sr_bObserverOK) {
      return !sr.sr_bPasswordGiven ? TRANS("This server requires password for observers!")
                                   : TRANS("Wrong observer password!");
    }
  } else if (!sr.sr_bPasswordOK) {
    return !sr.sr_bPasswordGiven ? TRANS("This server requires password to connect!") : TRANS("Wrong password!");
  }
  return "";
}

// A character registered while another slot's client holds it: when that client is of the same
// address and has fallen silent, its game crashed and has come back, and the silent client goes
// (TRUE: the character is free); silent a moment, the registration waits to see (bWaits). From
// another address, or from one that is heard, the character is another's.
BOOL CServer::FreeSilentCharacter(INDEX iClient, const CPlayerCharacter &pc, BOOL &bWaits)
{
  bWaits = FALSE;
  INDEX iHolder = -1;
  for (INDEX i = 0; i < SERVER_CLIENTS; i++) {
    const CPlayerBuffer &plb = srv_aPlayerBuffers[i];
    if (plb.pbf_bActive && plb.pbf_pcCharacter == pc) {
      iHolder = plb.pbf_iClient;
    }
  }
  if (iClient == 0 || iHolder <= 0 || iHolder == iClient || AddressOf(iHolder) != AddressOf(iClient)) {
    return FALSE;
  }
  const CSessionSocket &sso = srv_aSockets[iHolder];
  const DOUBLE dSilent = sso.sso_tvLastHeard.tv_llValue > 0
                       ? (_pTimer->GetHighPrecisionTimer() - sso.sso_tvLastHeard).GetSeconds() : 0.0;
  if (dSilent < QUIET_SECONDS) {
    return FALSE;
  }
  if (dSilent < SILENT_SECONDS) {
    bWaits = TRUE;
    return FALSE;
  }
  DropSilentClient(iHolder);
  return TRUE;
}

// A client that fell silent, gone at once: its players leave the game.
void CServer::DropSilentClient(INDEX iClient)
{
  TellOfClient(iClient, TranslateConst("Server: Client '%s' disconnected.\n", 0),
               (const char *)_cmiComm.Server_GetClientName(iClient));
  _cmiComm.Server_ClearClient(iClient);
  HandleClientDisconected(iClient);
  srv_aSockets[iClient].Clear();
}

// ---------------------------------------------------------------- slots

// A slot that holds no place: its connection was refused, ordered out, or lost what it was
// admitted to.
static BOOL HoldsNothing(const CServer &srv, INDEX iClient)
{
  const CSessionSocket &sso = srv.srv_aSockets[iClient];
  return !sso.sso_bInUse || sso.sso_iLeaveState != 0 || sso.sso_bRefused;
}

// The slot a decided request takes: a free one; else one that holds no place, the one opened
// longest ago; else the slot of the client whose place it takes (so that places, not slots,
// decide: a server of 16 places has 15 slots for them). Whoever had it is told, once, and
// forgotten. -1: none.
INDEX CServer::SlotForRequest(INDEX iGivesPlace)
{
  INDEX iTaken = -1;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    if (!cm_aciClients[i].ci_bUsed) {
      return i;
    }
    if (HoldsNothing(*this, i) && (iTaken < 0 || cm_aciClients[i].ci_tvOpened < cm_aciClients[iTaken].ci_tvOpened)) {
      iTaken = i;
    }
  }
  iTaken = iTaken >= 0 ? iTaken : iGivesPlace;
  if (iTaken < 0) {
    return -1;
  }
  // a connection admitted once is gone from the session, as one that leaves is, and the log says
  // so among the lines about it; one in its place is ordered out first, as it is told
  CSessionSocket &sso = srv_aSockets[iTaken];
  const BOOL bTold = HoldsNothing(*this, iTaken);
  const CTString strClient = _cmiComm.Server_GetClientName(iTaken);
  if (!bTold) {
    TellOfClient(iTaken, TranslateConst("Client '%s' ordered to disconnect: %s\n", 0), (const char *)strClient,
                 TRANS("Server full!"));
  }
  if (sso.sso_bWasAdmitted) {
    TellOfClient(iTaken, TranslateConst("Server: Client '%s' disconnected.\n", 0), (const char *)strClient);
  }
  _cmiComm.Server_TellSlotTaken(iTaken, bTold);
  _cmiComm.Server_ClearClient(iTaken);
  HandleClientDisconected(iTaken);
  sso.Clear();
  return iTaken;
}

// The slot takes the request's connection: the server's record of it starts afresh.
static void OpenSlot(CServer &srv, INDEX iClient, const ConnectionAsk &ca)
{
  CAddress adr;
  adr.adr_ulAddress = ca.ca_ulAddress;
  adr.adr_uwPort = ca.ca_uwPort;
  adr.adr_uwID = ca.ca_uwID;
  _cmiComm.Server_OpenSlot(iClient, adr, ca.ca_ulAsked);
  srv.srv_aSockets[iClient].Clear();
}

// A refused request takes a slot that holds no place, so that its refusal goes reliably; with none
// left it is told once, under its id, and the log says the slots are all used once a second.
void CServer::RefuseAsk(ConnectionAsk &caAsk, const CTString &strRefusal)
{
  const INDEX iSlot = SlotForRequest(-1);
  const ConnectionAsk ca = caAsk;
  if (iSlot >= 0) {
    OpenSlot(*this, iSlot, ca);
    RefuseRequest(iSlot, strRefusal);
    return;
  }
  Defence_RemoveAsk(ca.ca_ulAddress, ca.ca_uwPort);
  CAddress adr;
  adr.adr_ulAddress = ca.ca_ulAddress;
  adr.adr_uwPort = ca.ca_uwPort;
  adr.adr_uwID = ca.ca_uwID;
  _cmiComm.Server_TellOnce(adr, strRefusal);
  const SQUAD llNow = Defence_Now();
  if (_llLastFullReport < 0 || llNow < _llLastFullReport || llNow - _llLastFullReport >= 1000) {
    _llLastFullReport = llNow;
    Defence_PrintF(ca.ca_ulAddress, LK_DATAGRAM, "%s", TRANS("Server: Cannot accept new clients, all slots used!\n"));
  }
}

// An admitted request takes a free slot, or that of the client whose place it takes.
void CServer::AdmitAsk(ConnectionAsk &caAsk, INDEX iGivesPlace)
{
  // a join that held its place without a player until now costs its address its turn for a while
  if (iGivesPlace >= 0 && JoinHeldItsPlace(iGivesPlace)) {
    Defence_GhostJoin(AddressOf(iGivesPlace));
  }
  const INDEX iSlot = SlotForRequest(iGivesPlace);
  if (iSlot < 0) {
    RefuseAsk(caAsk, TRANS("Server full!"));
    return;
  }
  const ConnectionAsk ca = caAsk;
  OpenSlot(*this, iSlot, ca);
  AdmitRequest(iSlot, ca.ca_sr.sr_ctWanted, ca.ca_sr.sr_bVIP, ca.ca_ssp, iSlot == iGivesPlace ? -1 : iGivesPlace);
}

// A refused connection holds no place: its slot goes to the next request that finds every slot
// used, and is freed once the refusal has reached its client.
void CServer::RefuseRequest(INDEX iClient, const CTString &strRefusal)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  SendDisconnectMessage(iClient, strRefusal, TRUE);
  AnswerSent(iClient, CR_CONNECT);
  sso.sso_bRefused = TRUE;
}

// The requests that wait for a place, each decided again in its turn: it comes in, takes the place
// of a client without a player, waits on (and those after it), or, once it has waited longer than
// a join may hold a place, finds the server full.
void CServer::ServeWaitingRequests(void)
{
  for (;;) {
    ConnectionAsk *pcaFirst = NULL;
    const INDEX ctWaiting = Defence_CountWaiting();
    for (INDEX i = 0; i < ctWaiting; i++) {
      ConnectionAsk *pca = Defence_WaitingAsk(i);
      if (pca != NULL && (pcaFirst == NULL || ServedBefore(*pca, *pcaFirst))) {
        pcaFirst = pca;
      }
    }
    if (pcaFirst == NULL) {
      return;
    }
    ConnectionAsk &ca = *pcaFirst;
    SessionRequest sr = ca.ca_sr;
    sr.sr_bPasswordOK = TRUE;
    sr.sr_bObserverOK = TRUE;
    INDEX iGivesPlace = -1;
    BOOL bWaits = FALSE;
    CTString strRefusal = PlaceRefusal(ca, sr, iGivesPlace, bWaits);
    if (strRefusal == "" && bWaits) {
      if (DOUBLE(Defence_Now() - ca.ca_llSince) / 1000.0 <= Defence_JoinSeconds()) {
        return;
      }
      strRefusal = TRANS("Server full!");
    }
    if (strRefusal != "") {
      RefuseAsk(ca, strRefusal);
      continue;
    }
    AdmitAsk(ca, iGivesPlace);
  }
}

// ---------------------------------------------------------------- registrations, pauses, chat

SLONG Defence_PrintedOfPlayer(const CPlayerCharacter &pc)
{
  return 2 * SLONG(strlen(pc.GetNameForConsole())) + 16;
}

// Whether a registration of another client of the same address waits from before that turn.
BOOL CServer::RegistrationWaitsBefore(INDEX iClient, INDEX iTurn)
{
  const ULONG ulAddress = AddressOf(iClient);
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (i != iClient && sso.sso_bInUse && sso.sso_bPlayerWaiting && sso.sso_iWaitingTurn < iTurn
     && AddressOf(i) == ulAddress) {
      return TRUE;
    }
  }
  return FALSE;
}

// A new registration of an address waits behind those of its address already waiting, and while
// its address may add no player (its turn, its lines); one that goes takes its address's turn.
BOOL CServer::RegistrationWaits(INDEX iClient, const CPlayerCharacter &pcCharacter, INDEX iWaitedTurn)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  const ULONG ulAddress = AddressOf(iClient);
  INDEX iTurn = iWaitedTurn;
  if (iTurn == 0) {
    // the turns start again whenever nothing waits, so that they never run out
    BOOL bAnyWaits = FALSE;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      bAnyWaits |= srv_aSockets[i].sso_bInUse && srv_aSockets[i].sso_bPlayerWaiting;
    }
    srv_ctWaitingTurns = bAnyWaits ? srv_ctWaitingTurns : 0;
    iTurn = srv_ctWaitingTurns + 1;
  }
  if (!Defence_MayAddPlayer(ulAddress, Defence_PrintedOfPlayer(pcCharacter)) || RegistrationWaitsBefore(iClient, iTurn)) {
    srv_ctWaitingTurns = iTurn > srv_ctWaitingTurns ? iTurn : srv_ctWaitingTurns;
    sso.sso_iWaitingTurn = iTurn;
    sso.sso_bPlayerWaiting = TRUE;
    sso.sso_pcWaiting = pcCharacter;
    return TRUE;
  }
  Defence_TakeNewPlayer(ulAddress, Defence_PrintedOfPlayer(pcCharacter));
  return FALSE;
}

// The waiting registrations of an address are served in the order they came, whichever slots
// their clients have: connections that join, register and leave again at once would otherwise
// always have one waiting before a client in a later slot.
void CServer::AddWaitingPlayer(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (!sso.sso_bPlayerWaiting || !sso.sso_bInUse
   || !Defence_MayAddPlayer(AddressOf(iClient), Defence_PrintedOfPlayer(sso.sso_pcWaiting))
   || RegistrationWaitsBefore(iClient, sso.sso_iWaitingTurn)) {
    return;
  }
  sso.sso_bPlayerWaiting = FALSE;
  CPlayerCharacter pcCharacter = sso.sso_pcWaiting;
  AddPlayer(iClient, pcCharacter);
}

// The game's clients have no key to end a pause: a pause a remote client asked for holds the
// others' game this long at most (Defence_MayPause bounds how often one begins).
static const DOUBLE REMOTE_PAUSE_SECONDS = 10.0;

void CServer::EndLongPause(void)
{
  if (srv_bPaused && srv_iPausedBy > 0
   && (_pTimer->GetHighPrecisionTimer() - srv_tvPausedAt).GetSeconds() >= REMOTE_PAUSE_SECONDS) {
    SetPause(FALSE, srv_strPausedBy);
  }
}

// A client that chats faster than its address may is told so once a second.
static const SQUAD CHAT_DROPPED_INTERVAL = 1000;   // milliseconds

BOOL CServer::MayChat(INDEX iClient, SLONG slPrinted)
{
  // the serving machine's own lines are its operator's
  if (iClient == 0) {
    return TRUE;
  }
  // counted for the address: a client that joins again has no new lines
  if (Defence_TakeChatLine(AddressOf(iClient), slPrinted)) {
    return TRUE;
  }
  CSessionSocket &sso = srv_aSockets[iClient];
  INDEX ctHeldBack = 0;
  if (MayPrintLine(sso.sso_slChatDropped, CHAT_DROPPED_INTERVAL, Defence_Now(), ctHeldBack)) {
    CNetworkMessage nmTold(MSG_INF_CHATLINE);
    nmTold << ULONG(0) << CTString(TRANS("Server"));
    nmTold << CTString(0, TRANS("Too many chat lines: %d dropped."), ctHeldBack + 1);
    SendIfRoom(iClient, nmTold);
  }
  return FALSE;
}

// A client asks for each costly answer once a join; more than this many in a second is a flood.
static const INDEX MAX_COSTLY_REQUESTS_PER_SECOND = 4;
// A client asks again for a gap in its game stream each time it has waited twice as long as the
// time before, from a tenth of a second on, and the stream brings it one message a pass at most:
// more resend requests in a second than the server's passes of a second ask for more than the
// client could have lost.
static const INDEX MAX_RESEND_REQUESTS_PER_SECOND = 20;

BOOL CServer::MayAnswer(INDEX iClient, CostlyRequest cr)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  if ((tvNow - sso.sso_tvRequestsSince).GetSeconds() > 1.0) {
    sso.sso_tvRequestsSince = tvNow;
    for (INDEX i = 0; i < CR_COUNT; i++) {
      sso.sso_actRequests[i] = 0;
    }
  }
  const INDEX ctMost = cr == CR_RESEND ? MAX_RESEND_REQUESTS_PER_SECOND : MAX_COSTLY_REQUESTS_PER_SECOND;
  if (++sso.sso_actRequests[cr] > ctMost) {
    // ordered once for each second of flooding: the second order drops it
    if (sso.sso_actRequests[cr] == ctMost + 1) {
      SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
    }
    return FALSE;
  }
  return !cm_aciClients[iClient].IsSequenceOutstanding(sso.sso_aulAnswerTail[cr]);
}

void CServer::AnswerSent(INDEX iClient, CostlyRequest cr)
{
  srv_aSockets[iClient].sso_aulAnswerTail[cr] = cm_aciClients[iClient].ci_ulSequence;
}

BOOL CServer::JoinAnswerWaits(INDEX iClient)
{
  return iClient != 0 && !Defence_MayAnswerJoin(AddressOf(iClient));
}

void CServer::JoinAnswerSent(INDEX iClient, SLONG slBytes)
{
  if (iClient != 0) {
    Defence_ChargeAnswer(AddressOf(iClient), slBytes);
  }
}

void CServer::SendDueAnswers(INDEX iClient)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  if (!sso.sso_bInUse) {
    sso.sso_bReplyDue = sso.sso_bStateDue = sso.sso_bListDue = FALSE;
    return;
  }
  if (sso.sso_bReplyDue && !JoinAnswerWaits(iClient)) {
    SendConnectionReply(iClient);
  }
  if (sso.sso_bStateDue && _lphCurrent == 0 && !JoinAnswerWaits(iClient)) {
    AnswerStateRequest(iClient);
  }
  if (sso.sso_bListDue && !JoinAnswerWaits(iClient)) {
    SendFileList(iClient);
  }
}

// A client's malformed messages are told once a second; an honest client sends none, and one
// that sends more than this many within that second is ordered out.
static const SQUAD MALFORMED_LINE_INTERVAL = 1000;   // milliseconds
static const INDEX MAX_MALFORMED_PER_SECOND = 4;

void CServer::TellMalformed(INDEX iClient, const char *strFault)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  INDEX ctHeldBack = 0;
  if (MayPrintLine(sso.sso_slMalformed, MALFORMED_LINE_INTERVAL, Defence_Now(), ctHeldBack)) {
    TellOfClient(iClient, "%s", TranslateConst(strFault, 0));
  } else if (sso.sso_slMalformed.ctUnprinted == MAX_MALFORMED_PER_SECOND && iClient != 0) {
    // the one told and those held back since then pass the limit: ordered once for each such
    // second, and the second order drops it
    SendDisconnectMessage(iClient, TranslateConst("Protocol violation", 0));
  }
}
