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
}

// ---------------------------------------------------------------- client slots

// The slots of an address.
static INDEX SlotsOf(ULONG ulAddress)
{
  INDEX ct = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    ct += (cm_aciClients[i].ci_bUsed && cm_aciClients[i].ci_adrAddress.adr_ulAddress == ulAddress) ? 1 : 0;
  }
  return ct;
}

// Whether the server has read what the client of a slot not yet admitted sent first: it took the
// slot before the server's last pass began to read. A transport without a server (tests of the
// transport alone) reads nothing, and a slot counts as read UNJOINED_SLOT_GRACE after it was taken.
static const DOUBLE UNJOINED_SLOT_GRACE = 2.0;   // seconds

static BOOL RequestRead(const CClientInterface &ci, const CTimerValue &tvNow)
{
  const CServer *psrv = _pNetwork != NULL ? _pNetwork->nl_psrvServer : NULL;
  return (psrv != NULL && psrv->srv_tvRead.tv_llValue != 0 && ci.ci_tvAdmitted < psrv->srv_tvRead)
      || (tvNow - ci.ci_tvAdmitted).GetSeconds() > UNJOINED_SLOT_GRACE;
}

static const CSessionSocket *SocketOf(INDEX iClient)
{
  const CServer *psrv = _pNetwork != NULL ? _pNetwork->nl_psrvServer : NULL;
  return psrv != NULL ? &psrv->srv_aSockets[iClient] : NULL;
}

// First a slot whose connection was refused or ordered out, which holds nothing; then one whose
// client sent nothing the server could admit or refuse, once the server has read it; each time the
// one taken longest ago. Then one not admitted yet (a request that waits for a place, or one the
// server has not read), the newest, of an address that holds more slots than the new request's
// would: so that no address keeps every other out with slots it takes again and again, and a
// request keeps its slot against an address that has no more slots than its own.
INDEX Defence_SlotThatMayGo(ULONG ulAddress, BOOL &bHeldNothing)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  const INDEX ctOwn = SlotsOf(ulAddress) + 1;
  INDEX iTaken = -1;
  INDEX iTakenRank = 0;
  for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
    const CClientInterface &ci = cm_aciClients[iClient];
    if (!ci.ci_bUsed) {
      continue;
    }
    const CSessionSocket *psso = SocketOf(iClient);
    INDEX iRank = 0;
    if (psso != NULL && (psso->sso_bRefused || psso->sso_iLeaveState != 0)) {
      iRank = 3;
    } else if (ci.ci_tvAdmitted.tv_llValue == 0) {
      continue;
    } else if ((psso == NULL || !psso->sso_bWaitsForPlace) && RequestRead(ci, tvNow)) {
      iRank = 2;
    } else if (SlotsOf(ci.ci_adrAddress.adr_ulAddress) > ctOwn) {
      iRank = 1;
    }
    if (iRank == 0) {
      continue;
    }
    // the oldest of those holding nothing, the newest of those not admitted yet
    const CTimerValue &tvTaken = iTaken >= 0 ? cm_aciClients[iTaken].ci_tvAdmitted : ci.ci_tvAdmitted;
    const BOOL bBetter = iRank > iTakenRank
                      || (iRank == iTakenRank && (iRank == 1 ? tvTaken < ci.ci_tvAdmitted : ci.ci_tvAdmitted < tvTaken));
    if (bBetter) {
      iTaken = iClient;
      iTakenRank = iRank;
    }
  }
  bHeldNothing = iTakenRank == 3;
  return iTaken;
}

BOOL Defence_UnreadRequests(void)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  for (INDEX iClient = 1; iClient < SERVER_CLIENTS; iClient++) {
    const CClientInterface &ci = cm_aciClients[iClient];
    if (!ci.ci_bUsed || ci.ci_tvAdmitted.tv_llValue == 0 || RequestRead(ci, tvNow)) {
      continue;
    }
    const CSessionSocket *psso = SocketOf(iClient);
    if (psso == NULL || (!psso->sso_bRefused && psso->sso_iLeaveState == 0 && !psso->sso_bWaitsForPlace)) {
      return TRUE;
    }
  }
  return FALSE;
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

// Whether another connection of the client's address holds a place without a player of its own
// and no VIP (a join, a registration waiting its turn, an observer).
static BOOL AddressHoldsAPlace(CServer &srv, INDEX iClient)
{
  const ULONG ulAddress = srv.AddressOf(iClient);
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    const CSessionSocket &sso = srv.srv_aSockets[i];
    if (i != iClient && sso.sso_bInUse && !sso.sso_bVIPClient && srv.GetPlayersCountForClient(i) == 0
     && srv.AddressOf(i) == ulAddress) {
      return TRUE;
    }
  }
  return FALSE;
}

// Of two requests with players, whether the waiting one has its turn before the other (waiting or
// not): one of an address that holds a place without a player (it has a place to bring its
// players into) comes after every other, then the one of an address that holds fewer slots, then
// the one that came first. So that connections of one address that leave and ask again at once, or
// keep requests waiting, never stand in the way of another address's newcomer.
BOOL CServer::ServedBefore(INDEX iWaiting, INDEX iClient)
{
  const BOOL bWaitingHolds = AddressHoldsAPlace(*this, iWaiting);
  if (bWaitingHolds != AddressHoldsAPlace(*this, iClient)) {
    return !bWaitingHolds;
  }
  const INDEX ctWaiting = SlotsOf(AddressOf(iWaiting));
  const INDEX ctClient = SlotsOf(AddressOf(iClient));
  if (ctWaiting != ctClient) {
    return ctWaiting < ctClient;
  }
  const CTimerValue tvSince = srv_aSockets[iClient].sso_tvWaitsSince;
  return tvSince.tv_llValue == 0 || srv_aSockets[iWaiting].sso_tvWaitsSince < tvSince;
}

BOOL CServer::RequestWaitsBefore(INDEX iClient)
{
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    if (i != iClient && srv_aSockets[i].sso_bWaitsForPlace && ServedBefore(i, iClient)) {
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

// A full server takes a player all the same when a client without one can give its place up, and
// one whose places are all held, some by such clients, lets it wait for the first of them: so
// connections without players never keep a player out for long. The checks and texts are those of
// a connection request's capacity and passwords, in their order.
CTString CServer::PlaceRefusal(INDEX iClient, const SessionRequest &sr, INDEX &iGivesPlace, BOOL &bWaits)
{
  iGivesPlace = -1;
  bWaits = FALSE;
  CSessionState &ses = *_pNetwork->nl_psesState;
  const INDEX ctPlayers = GetPlayersCount();
  const INDEX ctClients = GetClientsCount();
  const INDEX ctObservers = GetObserversCount();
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

  if (ctClients >= ctAllowedClients) {
    if (ctWanted == 0 || ctClients > ctAllowedClients || SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
      return TRANS("Server full!");
    }
    iGivesPlace = PlaceForAPlayer(iClient);
    if (iGivesPlace < 0 && !PlaceMayComeFree(iClient)) {
      return TRANS("Server full!");
    }
    bWaits = iGivesPlace < 0;
  } else if (ctWanted > 0 && RequestWaitsBefore(iClient)) {
    // the requests that wait have their turn first
    bWaits = TRUE;
  }
  if (SQUAD(ctPlayers) + ctWanted > ctAllowedPlayers) {
    return TRANS("Server full!");
  }

  if (ctWanted == 0) {
    if (ctObservers >= net_iMaxObservers && !sr.sr_bVIP) {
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

// A refused connection holds no place: its slot goes to the next request that finds every slot
// used, and is freed once the refusal has reached its client.
void CServer::RefuseRequest(INDEX iClient, const CTString &strRefusal)
{
  CSessionSocket &sso = srv_aSockets[iClient];
  sso.sso_bWaitsForPlace = FALSE;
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
    INDEX iFirst = -1;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      if (srv_aSockets[i].sso_bWaitsForPlace && (iFirst < 0 || ServedBefore(i, iFirst))) {
        iFirst = i;
      }
    }
    if (iFirst < 0) {
      return;
    }
    CSessionSocket &sso = srv_aSockets[iFirst];
    SessionRequest sr;
    memset(&sr, 0, sizeof(sr));
    sr.sr_ctWanted = sso.sso_ctWantedPlayers;
    sr.sr_bVIP = sso.sso_bRequestVIP;
    sr.sr_bPasswordOK = TRUE;
    sr.sr_bObserverOK = TRUE;
    // it is served now, as if it had no turn
    sso.sso_bWaitsForPlace = FALSE;
    INDEX iGivesPlace = -1;
    BOOL bWaits = FALSE;
    CTString strRefusal = PlaceRefusal(iFirst, sr, iGivesPlace, bWaits);
    if (strRefusal == "" && bWaits) {
      if ((_pTimer->GetHighPrecisionTimer() - sso.sso_tvWaitsSince).GetSeconds() <= Defence_JoinSeconds()) {
        sso.sso_bWaitsForPlace = TRUE;
        return;
      }
      strRefusal = TRANS("Server full!");
    }
    if (strRefusal != "") {
      RefuseRequest(iFirst, strRefusal);
      continue;
    }
    AdmitRequest(iFirst, sr.sr_ctWanted, sr.sr_bVIP, iGivesPlace);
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
