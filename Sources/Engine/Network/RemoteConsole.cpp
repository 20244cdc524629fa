// Remote administration of a serving machine: a type-47 datagram "rcmd <number> "<password>"
// <command>" runs the command in the shell when the password matches net_strAdminPassword,
// and the console output goes back to the sender line by line. The password travels in clear:
// remote administration belongs on trusted networks only.

#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/LineRate.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>

#include <cstring>

// Wrong passwords from one address, of every kind: remote administration in "rcmd" datagrams and
// in a joined client's Admin(), and the connect, VIP and observer passwords of connection
// requests. After five within a minute the address is ignored for the rest of that minute, so
// that no password can be guessed at the speed of the link. A record counts until its minute is
// over and is never given to another address before: when every record is counting, the
// addresses that have none share one record of their own, so that spreading guesses over many
// addresses buys one more count of five a minute for all of them, never a fresh one.
struct WrongAdminAttempts {
  ULONG waa_ulAddress;          // the sender, host order
  CTimerValue waa_tvFirst;      // the first wrong attempt of its minute
  INDEX waa_ctWrong;            // wrong attempts in that minute; 0 the record is free
  BOOL waa_bReported;           // the ignoring was printed
  INDEX waa_ctWrongTold;        // wrong attempts before the last accepted password printed
};
static const INDEX WRONG_ADMIN_RECORDS = 64;
static WrongAdminAttempts _awaaWrongAdmin[WRONG_ADMIN_RECORDS];
static WrongAdminAttempts _waaShared;   // of the addresses that found every record counting
static const INDEX MAX_WRONG_ADMIN_ATTEMPTS = 5;
static const DOUBLE WRONG_ADMIN_WINDOW = 60.0;

// Each address has its five lines a minute; many addresses have a budget of lines in all, and
// the lines held back are told with the next one printed.
static const INDEX ADMIN_LINES_PER_SECOND = 10;
static AllSendersLines _aslAdminLines;

BOOL MayPrintAdminLine(ULONG ulAddress)
{
  const SQUAD llNow = SQUAD(_pTimer->GetHighPrecisionTimer().GetSeconds() * 1000.0);
  INDEX ctHeldBack = 0, ctSenders = 0;
  BOOL bMoreSenders = FALSE;
  if (!MayPrintAnyLine(_aslAdminLines, ADMIN_LINES_PER_SECOND, ulAddress, 1, llNow, ctHeldBack, ctSenders, bMoreSenders)) {
    return FALSE;
  }
  if (ctHeldBack > 0) {
    CPrintF(TRANS("Server: \xE2\x80\xA6 and %d more lines about remote administration from %s%d addresses\n"), ctHeldBack,
            bMoreSenders ? "over " : "", ctSenders);
  }
  return TRUE;
}

// A record whose minute is over is free.
static void FreeIfOver(WrongAdminAttempts &waa, const CTimerValue &tvNow)
{
  if (waa.waa_ctWrong > 0 && (tvNow - waa.waa_tvFirst).GetSeconds() >= WRONG_ADMIN_WINDOW) {
    waa = WrongAdminAttempts();
  }
}

// The record that counts for the sender this minute: its own, or the shared one when every
// record counts for another address; NULL when none counts for it yet. With bMake, a free
// record becomes the sender's when it has none.
static WrongAdminAttempts *FindWrongAttempts(ULONG ulAddress, const CTimerValue &tvNow, BOOL bMake)
{
  FreeIfOver(_waaShared, tvNow);
  WrongAdminAttempts *pwaaFree = NULL;
  for (INDEX i = 0; i < WRONG_ADMIN_RECORDS; i++) {
    WrongAdminAttempts &waa = _awaaWrongAdmin[i];
    FreeIfOver(waa, tvNow);
    if (waa.waa_ctWrong > 0 && waa.waa_ulAddress == ulAddress) {
      return &waa;
    }
    if (waa.waa_ctWrong == 0 && pwaaFree == NULL) {
      pwaaFree = &waa;
    }
  }
  if (pwaaFree == NULL) {
    return (_waaShared.waa_ctWrong > 0 || bMake) ? &_waaShared : NULL;
  }
  if (!bMake) {
    return NULL;
  }
  pwaaFree->waa_ulAddress = ulAddress;
  return pwaaFree;
}

// Forgets every wrong attempt (for a new server, and for tests).
void ForgetWrongAdminAttempts(void)
{
  for (WrongAdminAttempts &waa : _awaaWrongAdmin) {
    waa = WrongAdminAttempts();
  }
  _waaShared = WrongAdminAttempts();
  ForgetAllSendersLines(_aslAdminLines);
}

BOOL AdminAttemptsUsedUp(ULONG ulAddress)
{
  WrongAdminAttempts *pwaa = FindWrongAttempts(ulAddress, _pTimer->GetHighPrecisionTimer(), FALSE);
  if (pwaa == NULL || pwaa->waa_ctWrong < MAX_WRONG_ADMIN_ATTEMPTS) {
    return FALSE;
  }
  if (!pwaa->waa_bReported) {
    pwaa->waa_bReported = TRUE;
    if (MayPrintAdminLine(ulAddress)) {
      CPrintF(TRANS("Server: Client '%s', too many wrong passwords, ignored for a minute.\n"),
              (const char *)_cmiComm.AddressToString(ulAddress));
    }
  }
  return TRUE;
}

void CountWrongAdminPassword(ULONG ulAddress)
{
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  WrongAdminAttempts *pwaa = FindWrongAttempts(ulAddress, tvNow, TRUE);
  if (pwaa->waa_ctWrong == 0) {
    pwaa->waa_tvFirst = tvNow;
  }
  pwaa->waa_ctWrong++;
}

// A right password after wrong ones of the same minute is what a guess that found it looks like:
// the operator reads it, once for each run of wrong ones (for addresses that share a record,
// those of all of them), never the password.
void TellPasswordAccepted(ULONG ulAddress, const CTString &strClient)
{
  WrongAdminAttempts *pwaa = FindWrongAttempts(ulAddress, _pTimer->GetHighPrecisionTimer(), FALSE);
  if (pwaa == NULL || pwaa->waa_ctWrong <= pwaa->waa_ctWrongTold) {
    return;
  }
  pwaa->waa_ctWrongTold = pwaa->waa_ctWrong;
  if (MayPrintAdminLine(ulAddress)) {
    CPrintF(TRANS("Server: Client '%s', password accepted after %d wrong ones.\n"), (const char *)strClient,
            pwaa->waa_ctWrong);
  }
}

CTString RunAdminCommand(const CTString &strCommand)
{
  // the host may be capturing the console itself: its capture goes on with the output added
  const BOOL bCapturing = con_bCapture;
  const CTString strCaptured = con_strCapture;
  con_bCapture = TRUE;
  con_strCapture = "";
  // the shell quotes a command it cannot read in its messages: a control character in the
  // command would reach the console there; to the shell it is only white space
  CTString strClean = strCommand;
  for (char *pch = strClean.str_String; *pch != 0; pch++) {
    if (UBYTE(*pch) < 0x20 || UBYTE(*pch) == 0x7F) {
      *pch = ' ';
    }
  }
  _pShell->Execute(strClean + ";");
  const CTString strOutput = con_strCapture;
  con_bCapture = bCapturing;
  con_strCapture = bCapturing ? strCaptured + strOutput : CTString("");
  return strOutput;
}

// The longest command a datagram may carry, counted without the blanks after the password.
static const INDEX MAX_REMOTE_COMMAND = 256;

// Sends the reply text to the sender, one "log" datagram per non-empty line.
static void SendAdminReply(CNetworkLibrary &nl, ULONG ulRequest, const CTString &strReply, ULONG ulFrom, UWORD uwPort)
{
  INDEX iLine = 0;
  const char *strRest = strReply;
  while (*strRest != 0) {
    const char *strEnd = strchr(strRest, '\n');
    const size_t ctChars = strEnd != NULL ? size_t(strEnd - strRest) : strlen(strRest);
    if (ctChars > 0) {
      CTString strLine(strRest);
      strLine.TrimRight(INDEX(ctChars));
      CNetworkMessage nmLine(MSG_INF_CONSOLELOG);
      nmLine << CTString(0, "log %u %d %s\n", ulRequest, iLine, (const char *)strLine);
      nl.SendBroadcast(nmLine, ulFrom, uwPort);
      iLine++;
    }
    strRest += ctChars;
    if (*strRest == '\n') {
      strRest++;
    }
  }
}

void CNetworkLibrary::HandleRemoteConsole(CNetworkMessage &nmRequest, ULONG ulFrom, UWORD uwPort)
{
  CTString strRequest;
  nmRequest >> strRequest;
  if (!nl_bServing || !strRequest.RemovePrefix("rcmd ")) {
    return;
  }

  const CTString strAddress = _cmiComm.AddressToString(ulFrom);
  if (AdminAttemptsUsedUp(ulFrom)) {
    return;
  }

  ULONG ulRequest = 0;
  char strPassword[81];
  memset(strPassword, 0, sizeof(strPassword));
  int iPasswordEnd = -1;
  const INDEX ctFields = strRequest.ScanF("%u \"%80[^\"]\"%n", &ulRequest, strPassword, &iPasswordEnd);

  if (ctFields < 2 || net_strAdminPassword == "" || net_strAdminPassword != strPassword) {
    if (MayPrintAdminLine(ulFrom)) {
      CPrintF(TranslateConst("Server: Client '%s', Wrong password for remote administration.\n", 0), (const char *)strAddress);
    }
    CountWrongAdminPassword(ulFrom);
    return;
  }
  TellPasswordAccepted(ulFrom, strAddress);
  // the command is the rest of its line (none without the closing quote)
  CTString strCommand = iPasswordEnd >= 0 ? CTString(strRequest.str_String + iPasswordEnd) : CTString("");
  const char *pchLineEnd = strchr(strCommand.str_String, '\n');
  if (pchLineEnd != NULL) {
    strCommand.TrimRight(INDEX(pchLineEnd - strCommand.str_String));
  }
  // a command cut at the limit would run what it did not say: the whole of it is refused
  if (INDEX(strlen(strCommand.str_String + strspn(strCommand.str_String, " \t"))) > MAX_REMOTE_COMMAND) {
    CPrintF(TRANS("Server: Client '%s', Admin cmd longer than %d characters, not run.\n"), (const char *)strAddress,
            MAX_REMOTE_COMMAND);
    SendAdminReply(*this, ulRequest, CTString(0, TRANS("Command longer than %d characters, not run.\n"), MAX_REMOTE_COMMAND),
                   ulFrom, uwPort);
    return;
  }
  CPrintF(TranslateConst("Server: Client '%s', Admin cmd: %s\n", 0), (const char *)strAddress, (const char *)RemoteText(strCommand));
  const CTString strReply = CTString(">") + strCommand + "\n" + RunAdminCommand(strCommand);
  SendAdminReply(*this, ulRequest, strReply, ulFrom, uwPort);
}
