#pragma once
// The identity of one player: the name and team others see, a GUID that tells players apart
// and appearance bytes that only the game reads. Player settings files, saved games and the
// session's connect messages carry it; a level change finds a player's entity again by it.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>

class CTStream;
class CNetworkMessage;

#define PLAYERGUIDSIZE 16         // bytes of pc_aubGUID
#define MAX_PLAYERAPPEARANCE 32   // bytes of pc_aubAppearance

class ENGINE_API CPlayerCharacter {
public:
  UBYTE pc_aubGUID[PLAYERGUIDSIZE];               // the only thing compared
  CTString pc_strName;                            // may hold formatting codes
  CTString pc_strTeam;                            // "" for none
  UBYTE pc_aubAppearance[MAX_PLAYERAPPEARANCE];   // the game's; zero by default

  CPlayerCharacter(void);                         // "<invalid player>", zero GUID
  CPlayerCharacter(const CTString &strName);      // "<unnamed player>" for ""; a fresh GUID

  void Load_t(const CTFileName &fnFile);          // a "PLC4" file; unchanged when it throws
  void Save_t(const CTFileName &fnFile);          // a new "PLC4" file
  void Read_t(CTStream *pstr);                    // the "PLC4" chunk
  void Write_t(CTStream *pstr);

  const CTString &GetName(void) const { return pc_strName; }
  const CTString &GetTeam(void) const { return pc_strTeam; }
  void SetName(CTString strName) { pc_strName = strName; }
  void SetTeam(CTString strTeam) { pc_strTeam = strTeam; }
  CTString GetNameForPrinting(void) const;        // "^o" name without its first LF and CR "^r"
  CTString GetTeamForPrinting(void) const;        // "^o" team "^r"
  CTString GetNameForConsole(void) const;         // the printing form, its name shown as another machine's text
  CTString GetTeamForConsole(void) const;         // the same for the team

  CPlayerCharacter &operator=(const CPlayerCharacter &pcOther); // all four fields
  BOOL operator==(const CPlayerCharacter &pcOther) const;       // same GUID
};

ENGINE_API CTStream &operator<<(CTStream &strm, CPlayerCharacter &pc);            // "PLC4" chunk
ENGINE_API CTStream &operator>>(CTStream &strm, CPlayerCharacter &pc);
ENGINE_API CNetworkMessage &operator<<(CNetworkMessage &nm, const CPlayerCharacter &pc); // strings, raw bytes
ENGINE_API CNetworkMessage &operator>>(CNetworkMessage &nm, CPlayerCharacter &pc);
