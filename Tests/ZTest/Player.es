311
%{
#include <Engine/Physics/Movable.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Network/Network.h>
#include <Engine/World/World.h>
#include <math.h>

// Every player writes the network's calls here, so that a test sees their order across
// players: A<label>:<latency> for an applied action, Q<label> for a disconnection,
// L<label>:<flags> and l<label>:<flags> for the level-change events before and after.
static CTString _strPlayerLog;
extern "C" DECL_DLL CTString *ZTest_PlayerLog(void)
{
  return &_strPlayerLog;
}
%}
uses "Engine/Physics/PlayerEntity";

// The game's player as the tests need it: a movable box with a character, driven through its
// actions. The action's translation is the speed it wants, each action draws a synchronised
// random number, and its health counts in its synchronisation checksum.
class CZPlayer : CPlayerEntity {
name "ZPlayer";
thumbnail "";

properties:
  1 INDEX m_ctActions "Actions" = 0,
  2 INDEX m_iLabel "Label" = 0,
  3 INDEX m_iRandom "Random" = 0,      // drawn at every action, as the game's players do
  4 INDEX m_iKills "Kills" = 0,
  5 INDEX m_iScore "Score" = 0,

components:

functions:
  void ApplyAction(const CPlayerAction &pa, FLOAT tmLatency) {
    m_ctActions++;
    m_iRandom = IRnd();
    _strPlayerLog += CTString(0, "A%d:%g ", m_iLabel, tmLatency);
    SetDesiredTranslation(pa.pa_vTranslation);
  }
  void Disconnect(void) {
    _strPlayerLog += CTString(0, "Q%d ", m_iLabel);
    Destroy();
  }
  void CharacterChanged(const CPlayerCharacter &pcNew) {
    en_pcCharacter = pcNew;
  }
  CTString GetPlayerName(void) {
    return en_pcCharacter.GetNameForPrinting();
  }
  // the server's status replies: kills count as frags when word 5 of the session properties
  // is set, else the score; the ping in whole milliseconds, rounded up
  INDEX GetFrags(void) {
    const UBYTE *pub = (const UBYTE *)_pNetwork->GetSessionProperties() + 20;
    const BOOL bKills = (pub[0] | pub[1] | pub[2] | pub[3]) != 0;
    return bKills ? m_iKills : m_iScore;
  }
  INDEX GetPingMs(void) {
    return INDEX(ceil(en_tmPing * 1000.0f));
  }
  void GetMSLegacyPlayerInf(INDEX iPlayer, CTString &strOut) {
    // a backslash in the name would end its pair early
    CTString strName = en_pcCharacter.GetName();
    for (char *pch = strName.str_String; *pch != 0; pch++) {
      if (*pch == '\\') {
        *pch = '/';
      }
    }
    strOut += CTString(0, "\\player_%d\\%s", iPlayer, (const char *)strName);
    strOut += CTString(0, "\\frags_%d\\%d", iPlayer, GetFrags());
    strOut += CTString(0, "\\ping_%d\\%d", iPlayer, GetPingMs());
  }
  void GetGameAgentPlayerInfo(INDEX iPlayer, CTString &strOut) {
    // a name the browsers cannot show goes as one marker byte
    CTString strName = en_pcCharacter.GetName();
    BOOL bLineBreak = FALSE, bOdd = FALSE;
    for (const char *pch = strName.str_String; *pch != 0; pch++) {
      const UBYTE ub = UBYTE(*pch);
      if (ub == '\r' || ub == '\n') {
        bLineBreak = TRUE;
      } else if (ub < 0x20 || ub > 0x7F) {
        bOdd = TRUE;
      }
    }
    if (bLineBreak) {
      strName = "\x11";
    } else if (bOdd) {
      strName = "\x12";
    }
    strOut += CTString(0, "player_%d\x02%s\x03", iPlayer, (const char *)strName);
    strOut += CTString(0, "frags_%d\x02%d\x03", iPlayer, GetFrags());
    strOut += CTString(0, "ping_%d\x02%d\x03", iPlayer, GetPingMs());
  }
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EPreLevelChange) {
      _strPlayerLog += CTString(0, "L%d:%d ", m_iLabel, ((const EPreLevelChange &)ee).iUserData);
    } else if (ee.ee_slEvent == EVENTCODE_EPostLevelChange) {
      _strPlayerLog += CTString(0, "l%d:%d ", m_iLabel, ((const EPostLevelChange &)ee).iUserData);
    }
    return CPlayerEntity::HandleEvent(ee);
  }
  // Whether another player stands within a body's width of the place.
  BOOL SomeoneStandsAt(const FLOAT3D &vPlace) {
    CWorld &wo = *GetWorld();
    for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
      CEntity *pen = &wo.wo_cenEntities[i];
      if (pen == this || !IsOfClass(pen, "ZPlayer") || (pen->GetFlags() & (ENF_DELETED | ENF_PREDICTOR))) {
        continue;
      }
      if ((pen->GetPlacement().pl_vPosition - vPlace).Length() < 1.0f) {
        return TRUE;
      }
    }
    return FALSE;
  }
  // The start of this player's slot, or of the next slot that nobody stands on; NULL in a
  // level without starts.
  CEntity *ChooseStart(void) {
    CWorld &wo = *GetWorld();
    const INDEX iMine = GetMyPlayerIndex();
    for (INDEX iStep = 0; iStep < 16; iStep++) {
      const INDEX iSlot = (iMine + iStep) % 16;
      for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
        CEntity *pen = &wo.wo_cenEntities[i];
        if (!IsOfClass(pen, "ZPlayerStart") || (pen->GetFlags() & ENF_DELETED)) {
          continue;
        }
        const INDEX iStartSlot = *(INDEX *)((UBYTE *)pen + pen->PropertyForName("Slot")->ep_slOffset);
        if (iStartSlot == iSlot && !SomeoneStandsAt(pen->GetPlacement().pl_vPosition)) {
          return pen;
        }
      }
    }
    return NULL;
  }
  // health is no part of the engine's checksums: a spoiled one shows only here
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck) {
    CPlayerEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    CRC_AddFLOAT(ulCRC, en_fHealth);
  }

procedures:
  Main() {
    InitAsModel();
    // it goes along to the next level, where the change finds it again by its character
    en_ulFlags |= ENF_CROSSESLEVELS;
    CEntity *penStart = ChooseStart();
    if (penStart != NULL) {
      Teleport(penStart->GetPlacement(), FALSE);
    }
    // the body it collides with comes from the installation's player model; an installation
    // without one gets a player that stands where it is put, on every machine alike
    const CTFileName fnmModel = CTString(CTFileName::convertFromWin32("Models\\Player.mdl"));
    if (FileExists(fnmModel)) {
      SetModel(fnmModel);
    }
    // it slides along the walls it walks into, as the game's players do
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY | EPF_BLOCKREACT_CLIMBORSLIDE);
    SetCollisionFlags(0xC02);
    return;
  }
};
