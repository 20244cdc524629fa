// CompMessageID: an entry of the player's list of computer messages, its kind by the folder its
// file lies in, and its stream form inside the player's saved state; the file name of a message.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>

// The first pattern the file's path matches gives the kind; a backslash stands for either separator.
static const struct {
  const char *strPattern;
  CompMsgType cmtType;
} _aMessageFolders[] = {
  {"*messages\\information*", CMT_INFORMATION},
  {"*messages\\weapons*", CMT_WEAPONS},
  {"*messages\\enemies*", CMT_ENEMIES},
  {"*messages\\background*", CMT_BACKGROUND},
  {"*messages\\statistics*", CMT_STATISTICS},
};

CTFileName ComputerMessageFile(const char *strWin32Name)
{
  return CTString(CTFileName::convertFromWin32(strWin32Name));
}

void CCompMessageID::Clear(void)
{
  cmi_fnmFileName = CTString("");
  cmi_ulHash = 0;
}

void CCompMessageID::NewMessage(const CTFileName &fnm)
{
  cmi_fnmFileName = fnm;
  cmi_ulHash = fnm.GetHash();
  cmi_bRead = FALSE;
  for (const auto &mf : _aMessageFolders) {
    if (fnm.Matches(mf.strPattern)) {
      cmi_cmtType = mf.cmtType;
      return;
    }
  }
  CPrintF("Unknown message type: %s\n", fnm.str_String);
  cmi_cmtType = CMT_INFORMATION;
}

void CCompMessageID::Read_t(CTStream &strm)
{
  strm >> cmi_fnmFileName;
  INDEX iType, bRead;
  strm >> iType;
  strm >> bRead;
  // a saved game is outside data: the player's computer lists its messages by kind
  cmi_cmtType = (iType >= CMT_INFORMATION && iType <= CMT_STATISTICS) ? (CompMsgType)iType : CMT_INFORMATION;
  cmi_bRead = bRead;
  cmi_ulHash = cmi_fnmFileName.GetHash();
}

void CCompMessageID::Write_t(CTStream &strm)
{
  strm << cmi_fnmFileName;
  strm << (INDEX)cmi_cmtType;
  strm << cmi_bRead;
}
