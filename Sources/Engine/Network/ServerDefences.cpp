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
      if (peTaken == NULL || e.e_llUsed < peTaken->e_llUsed) {
        peTaken = &e;
      }
    }
    peTaken->e_llKey = llKey;
    peTaken->e_llUsed = llNow;
    peTaken->e_rec.Fresh();
    return peTaken->e_rec;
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

// A hand-shake whose client has not asked for its session yet: the id its response gave, and the
// sequences of its request, acknowledged only once its client shows it reads what comes to its
// address, and of the response.
struct PendingHandShake {
  UWORD ph_uwID;
  SQUAD ph_llWhen;
  ULONG ph_ulRequest;
  ULONG ph_ulResponse;
  BOOL ph_bAcknowledged;
  void Fresh(void)
  {
    ph_uwID = 0;
    ph_llWhen = 0;
    ph_ulRequest = 0;
    ph_ulResponse = 0;
    ph_bAcknowledged = FALSE;
  }
};
// A client asks for its session within a round trip, and resends after half a second.
static const SQUAD PENDING_LIFE = 10000;   // milliseconds

static CDefenceTable<KnownAddress> _dtKnown;
static CDefenceTable<Stranger> _dtStrangers;
static CDefenceTable<Querier> _dtQueriers;
static CDefenceTable<PendingHandShake> _dtPending;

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

// Whether that many bytes fit both budgets; taken from them when they do.
static BOOL TakeLineBytes(ULONG ulAddress, LogKind lk, SLONG slBytes, SQUAD llNow)
{
  const LineBudget &lb = _albBudgets[lk];
  Allowance &alAddress = AddressLines(ulAddress, lk, llNow);
  Allowance &alAll = _aalAllLines[lk];
  if (!Fits(RefillAllowance(alAddress, lb.lb_dAddressPerSecond, lb.lb_dAddressMost, llNow), lb.lb_dAddressMost, slBytes)
   || !Fits(RefillAllowance(alAll, lb.lb_dAllPerSecond, lb.lb_dAllMost, llNow), lb.lb_dAllMost, slBytes)) {
    return FALSE;
  }
  alAddress.al_dLeft -= slBytes;
  alAll.al_dLeft -= slBytes;
  return TRUE;
}

// What the consoles will print of what a client of the address sent (a chat line, a player's
// name as it joins and leaves): when it fits the address's budget of lines about its admitted
// connections, it is taken from that budget and from the budget of all addresses, which it does
// not wait for: no other address's lines ever keep a client's chat or players back.
static BOOL TakeClientLines(ULONG ulAddress, SLONG slBytes, SQUAD llNow, BOOL bTake)
{
  const LineBudget &lb = _albBudgets[LK_ADMITTED];
  Allowance &alAddress = Known(ulAddress, llNow).ka_alLines[LK_ADMITTED];
  if (!Fits(RefillAllowance(alAddress, lb.lb_dAddressPerSecond, lb.lb_dAddressMost, llNow), lb.lb_dAddressMost, slBytes)) {
    return FALSE;
  }
  if (bTake) {
    RefillAllowance(_aalAllLines[LK_ADMITTED], lb.lb_dAllPerSecond, lb.lb_dAllMost, llNow);
    alAddress.al_dLeft -= slBytes;
    _aalAllLines[LK_ADMITTED].al_dLeft -= slBytes;
  }
  return TRUE;
}

BOOL Defence_MayPrint(ULONG ulAddress, LogKind lk, SLONG slBytes)
{
  AllSendersLines &asl = _aaslHeldBack[lk];
  if (!TakeLineBytes(ulAddress, lk, slBytes, Defence_Now())) {
    HoldBackLines(asl, ulAddress, 1);
    return FALSE;
  }
  if (asl.asl_ctUnprinted > 0) {
    CPrintF(TranslateConst(_albBudgets[lk].lb_strHeldBack, 0), asl.asl_ctUnprinted, asl.asl_bMoreSenders ? "over " : "",
            asl.asl_ctSenders);
    ForgetAllSendersLines(asl);
  }
  return TRUE;
}

void Defence_PrintAbout(ULONG ulAddress, LogKind lk, const char *strFormat)
{
  // measured with the dotted address, looked up only when it is printed
  const CTString strDotted(0, "%u.%u.%u.%u", (ulAddress >> 24) & 0xFF, (ulAddress >> 16) & 0xFF, (ulAddress >> 8) & 0xFF,
                           ulAddress & 0xFF);
  const CTString strMeasured(0, strFormat, (const char *)strDotted);
  if (Defence_MayPrint(ulAddress, lk, SLONG(strlen(strMeasured)))) {
    CPrintF(strFormat, (const char *)_cmiComm.AddressToString(ulAddress));
  }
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
void Defence_RightGuess(ULONG ulAddress, GuessKind gk, const CTString &strClient)
{
  Guesses &gu = GuessesOf(ulAddress, gk, Defence_Now());
  if (gu.gu_ctWrong <= gu.gu_ctTold) {
    return;
  }
  gu.gu_ctTold = gu.gu_ctWrong;
  Defence_PrintF(ulAddress, GuessLines(gk), TRANS("Server: Client '%s', password accepted after %d wrong ones.\n"),
                 (const char *)strClient, gu.gu_ctWrong);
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

// ---------------------------------------------------------------- hand-shakes

static SQUAD PendingKey(ULONG ulAddress, UWORD uwPort)
{
  return (SQUAD(ulAddress) << 16) | uwPort;
}

// The hand-shake of an address and port, when one is pending.
static PendingHandShake *FindPending(ULONG ulAddress, UWORD uwPort, SQUAD llNow)
{
  PendingHandShake *pph = _dtPending.Find(PendingKey(ulAddress, uwPort), llNow);
  return pph != NULL && Within(pph->ph_llWhen, PENDING_LIFE, llNow) ? pph : NULL;
}

UWORD Defence_PendingID(ULONG ulAddress, UWORD uwPort)
{
  const PendingHandShake *pph = FindPending(ulAddress, uwPort, Defence_Now());
  return pph != NULL ? pph->ph_uwID : 0;
}

void Defence_AddPending(ULONG ulAddress, UWORD uwPort, UWORD uwID, ULONG ulRequest, ULONG ulResponse)
{
  const SQUAD llNow = Defence_Now();
  PendingHandShake &ph = _dtPending.Get(PendingKey(ulAddress, uwPort), llNow);
  if (ph.ph_uwID != uwID) {
    ph.Fresh();
  }
  ph.ph_uwID = uwID;
  ph.ph_llWhen = llNow;
  ph.ph_ulRequest = ulRequest;
  ph.ph_ulResponse = ulResponse;
}

BOOL Defence_ConfirmPending(ULONG ulAddress, UWORD uwPort, BOOL bByResponse, ULONG ulResponse, ULONG &ulRequest)
{
  PendingHandShake *pph = FindPending(ulAddress, uwPort, Defence_Now());
  if (pph == NULL || pph->ph_bAcknowledged || (bByResponse && pph->ph_ulResponse != ulResponse)) {
    return FALSE;
  }
  pph->ph_bAcknowledged = TRUE;
  ulRequest = pph->ph_ulRequest;
  return TRUE;
}

void Defence_RemovePending(ULONG ulAddress, UWORD uwPort)
{
  _dtPending.Remove(PendingKey(ulAddress, uwPort));
}

// ---------------------------------------------------------------- query answers

// Whoever sends the agent a query gets at most one answer each 100 ms, and answers of at most
// 8 kB a second (long player names make a reply of kilobytes for a query of eight bytes), so that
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
}

// ---------------------------------------------------------------- the server's own defences

ULONG CServer::AddressOf(INDEX iClient)
{
  return cm_aciClients[iClient].ci_adrAddress.adr_ulAddress;
}

// Lines about a connection admitted once are of admitted connections until its slot goes to
// another, ordered out or not: a flood of refused connections never hides them.
BOOL CServer::FitsTheLog(INDEX iClient, SLONG slBytes)
{
  const CSessionSocket &sso = srv_aSockets[iClient];
  const LogKind lk = (sso.sso_bInUse || sso.sso_bWasAdmitted) ? LK_ADMITTED : LK_CONNECTION;
  return iClient == 0 || Defence_MayPrint(AddressOf(iClient), lk, slBytes);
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

BOOL CServer::JoinHeldItsPlace(INDEX iClient)
{
  const CSessionSocket &sso = srv_aSockets[iClient];
  return sso.sso_bInUse && sso.sso_ctWantedPlayers > 0 && GetPlayersCountForClient(iClient) == 0
      && (_pTimer->GetHighPrecisionTimer() - sso.sso_tvAdmitted).GetSeconds() > Defence_JoinSeconds();
}

// Of the clients without a player of their own and no VIP, one that is an observer, was ordered
// out already (a client that stays all the same keeps no place), or is a join (a registration
// waiting its turn among them) that has held its place longer than an honest join needs: the one
// that has held its place longest. Whatever its address did before costs it nothing here.
INDEX CServer::PlaceForAPlayer(INDEX iClient)
{
  INDEX iPlace = -1;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (i == iClient || !sso.sso_bInUse || sso.sso_bVIPClient || GetPlayersCountForClient(i) > 0) {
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

BOOL CServer::PlaceMayComeFree(INDEX iClient)
{
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (i != iClient && sso.sso_bInUse && !sso.sso_bVIPClient && GetPlayersCountForClient(i) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

// A request not waiting yet comes after every one that waits.
BOOL CServer::RequestWaitsBefore(INDEX iClient)
{
  const CTimerValue tvSince = srv_aSockets[iClient].sso_tvWaitsSince;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv_aSockets[i];
    if (i != iClient && sso.sso_bWaitsForPlace && (tvSince.tv_llValue == 0 || sso.sso_tvWaitsSince < tvSince)) {
      return TRUE;
    }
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
