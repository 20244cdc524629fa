311
%{
#include <Engine/Physics/Movable.h>
#include <Engine/Base/CRC.h>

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
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EPreLevelChange) {
      _strPlayerLog += CTString(0, "L%d:%d ", m_iLabel, ((const EPreLevelChange &)ee).iUserData);
    } else if (ee.ee_slEvent == EVENTCODE_EPostLevelChange) {
      _strPlayerLog += CTString(0, "l%d:%d ", m_iLabel, ((const EPostLevelChange &)ee).iUserData);
    }
    return CPlayerEntity::HandleEvent(ee);
  }
  // health is no part of the engine's checksums: a spoiled one shows only here
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck) {
    CPlayerEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    CRC_AddFLOAT(ulCRC, en_fHealth);
  }

procedures:
  Main() {
    InitAsModel();
    SetPhysicsFlags(EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY);
    SetCollisionFlags(0xC02);
    return;
  }
};
