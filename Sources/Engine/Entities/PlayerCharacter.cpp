// The player character and its file, stream and network forms.

#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/NetworkMessage.h>

#include <cstdlib>
#include <cstring>

CPlayerCharacter::CPlayerCharacter(void)
{
  pc_strName = "<invalid player>";
  memset(pc_aubGUID, 0, sizeof(pc_aubGUID));
  memset(pc_aubAppearance, 0, sizeof(pc_aubAppearance));
}

CPlayerCharacter::CPlayerCharacter(const CTString &strName)
{
  pc_strName = (strName == "") ? CTString("<unnamed player>") : strName;
  memset(pc_aubAppearance, 0, sizeof(pc_aubAppearance));
  // scaled by 2^-31 rather than RAND_MAX, so no byte reaches 255
  for (INDEX i = 0; i < PLAYERGUIDSIZE; i++) {
    pc_aubGUID[i] = UBYTE(rand() * 255.0 / 2147483648.0);
  }
}

void CPlayerCharacter::Load_t(const CTFileName &fnFile)
{
  CTFileStream strm;
  strm.Open_t(fnFile);
  // a broken file leaves the character as it was
  CPlayerCharacter pcRead;
  pcRead.Read_t(&strm);
  strm.Close();
  *this = pcRead;
}

void CPlayerCharacter::Save_t(const CTFileName &fnFile)
{
  CTFileStream strm;
  strm.Create_t(fnFile);
  Write_t(&strm);
  strm.Close();
}

void CPlayerCharacter::Read_t(CTStream *pstr)
{
  pstr->ExpectID_t("PLC4");
  *pstr >> pc_strName >> pc_strTeam;
  pstr->Read_t(pc_aubGUID, sizeof(pc_aubGUID));
  pstr->Read_t(pc_aubAppearance, sizeof(pc_aubAppearance));
}

void CPlayerCharacter::Write_t(CTStream *pstr)
{
  pstr->WriteID_t("PLC4");
  *pstr << pc_strName << pc_strTeam;
  pstr->Write_t(pc_aubGUID, sizeof(pc_aubGUID));
  pstr->Write_t(pc_aubAppearance, sizeof(pc_aubAppearance));
}

// Removes the first occurrence of a character, if any.
static CTString WithoutFirst(const CTString &str, char ch)
{
  const char *strAll = str.str_String;
  const char *pch = strchr(strAll, ch);
  if (pch == NULL) {
    return str;
  }
  CTString strOut = str;
  strOut.DeleteChar(INDEX(pch - strAll));
  return strOut;
}

CTString CPlayerCharacter::GetNameForPrinting(void) const
{
  return "^o" + WithoutFirst(WithoutFirst(pc_strName, '\n'), '\r') + "^r";
}

CTString CPlayerCharacter::GetTeamForPrinting(void) const
{
  return "^o" + pc_strTeam + "^r";
}

// A player's name and team come from the machine of the player, and reach every console and
// log: inside their decoration they show as any text of another machine does, without markup
// and with control characters as \xNN, so that a name cannot start a line of its own.
CTString CPlayerCharacter::GetNameForConsole(void) const
{
  return "^o" + RemoteText(WithoutFirst(WithoutFirst(pc_strName, '\n'), '\r')) + "^r";
}

CTString CPlayerCharacter::GetTeamForConsole(void) const
{
  return "^o" + RemoteText(pc_strTeam) + "^r";
}

CPlayerCharacter &CPlayerCharacter::operator=(const CPlayerCharacter &pcOther)
{
  memcpy(pc_aubGUID, pcOther.pc_aubGUID, sizeof(pc_aubGUID));
  pc_strName = pcOther.pc_strName;
  pc_strTeam = pcOther.pc_strTeam;
  memcpy(pc_aubAppearance, pcOther.pc_aubAppearance, sizeof(pc_aubAppearance));
  return *this;
}

BOOL CPlayerCharacter::operator==(const CPlayerCharacter &pcOther) const
{
  return memcmp(pc_aubGUID, pcOther.pc_aubGUID, sizeof(pc_aubGUID)) == 0;
}

CTStream &operator<<(CTStream &strm, CPlayerCharacter &pc)
{
  pc.Write_t(&strm);
  return strm;
}

CTStream &operator>>(CTStream &strm, CPlayerCharacter &pc)
{
  pc.Read_t(&strm);
  return strm;
}

CNetworkMessage &operator<<(CNetworkMessage &nm, const CPlayerCharacter &pc)
{
  nm << pc.pc_strName << pc.pc_strTeam;
  nm.Write(pc.pc_aubGUID, sizeof(pc.pc_aubGUID));
  nm.Write(pc.pc_aubAppearance, sizeof(pc.pc_aubAppearance));
  return nm;
}

CNetworkMessage &operator>>(CNetworkMessage &nm, CPlayerCharacter &pc)
{
  nm >> pc.pc_strName >> pc.pc_strTeam;
  nm.Read(pc.pc_aubGUID, sizeof(pc.pc_aubGUID));
  nm.Read(pc.pc_aubAppearance, sizeof(pc.pc_aubAppearance));
  return nm;
}
