// Remote administration of a serving machine: a type-47 datagram "rcmd <number> "<password>"
// <command>" runs the command in the shell when the password matches net_strAdminPassword,
// and the console output goes back to the sender line by line. The password travels in clear:
// remote administration belongs on trusted networks only.

#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>

#include <cstring>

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

  // the datagram may come from anywhere, its address forged: a server without an administration
  // password takes no command, and counts nothing; one with it refuses an address five wrong
  // passwords a minute, and only its datagrams
  const char *strWrong = TranslateConst("Server: Client '%s', Wrong password for remote administration.\n", 0);
  if (net_strAdminPassword == "") {
    Defence_PrintAbout(ulFrom, LK_ADMIN, strWrong);
    return;
  }
  if (Defence_GuessesUsedUp(ulFrom, GK_RCMD)) {
    return;
  }

  ULONG ulRequest = 0;
  char strPassword[81];
  memset(strPassword, 0, sizeof(strPassword));
  int iPasswordEnd = -1;
  const INDEX ctFields = strRequest.ScanF("%u \"%80[^\"]\"%n", &ulRequest, strPassword, &iPasswordEnd);

  if (ctFields < 2 || net_strAdminPassword != strPassword) {
    Defence_PrintAbout(ulFrom, LK_ADMIN, strWrong);
    Defence_WrongGuess(ulFrom, GK_RCMD);
    return;
  }
  // the right password: the operator's, whose address is named
  const CTString strAddress = _cmiComm.AddressToString(ulFrom);
  Defence_RightGuess(ulFrom, GK_RCMD);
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
