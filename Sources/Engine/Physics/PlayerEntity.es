4
%{
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/Stream.h>
%}
uses "Engine/Physics/MovableModelEntity";

// The base of the game's player: the player's character, its view placement and ping, and the
// hooks the network library calls. Only the game's own player class is ever created.
class export CPlayerEntity : CMovableModelEntity {
name      "PlayerEntity";
thumbnail "";
features  "AbstractBaseClass";

properties:
  1 FLOAT en_tmPing = 0.0f,               // the player's ping in seconds, from the network
  {
    CPlayerCharacter en_pcCharacter;      // the player's identity
    CPlacement3D en_plViewpoint;          // view placement relative to the player, set by the game
    CPlacement3D en_plLastViewpoint;      // its value one tick earlier, for lerping
  }

components:

functions:
  // the game's player class fills these in
  export virtual void ApplyAction(const CPlayerAction &pa, FLOAT tmLatency) {}
  export virtual void Disconnect(void) {}
  export virtual void CharacterChanged(const CPlayerCharacter &pcNew) {
    en_pcCharacter = pcNew;
  }
  export virtual void GetGameAgentPlayerInfo(INDEX iPlayer, CTString &strOut) {}
  export virtual void GetMSLegacyPlayerInf(INDEX iPlayer, CTString &strOut) {}

  CTString GetPlayerName(void) {
    return en_pcCharacter.GetNameForPrinting();
  }
  const CTString &GetName(void) const {
    return en_pcCharacter.GetName();
  }

  // The player slot whose entity this is (a predictor's predicted entity); 15 when none.
  INDEX GetMyPlayerIndex(void) {
    CEntity *penMe = GetPredictedSafe(this);
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      if (GetPlayerEntity(iPlayer) == penMe) {
        return iPlayer;
      }
    }
    return 15;
  }

  void Copy(CEntity &enOther, ULONG ulFlags) {
    CMovableModelEntity::Copy(enOther, ulFlags);
    CPlayerEntity &penOther = (CPlayerEntity &)enOther;
    en_pcCharacter = penOther.en_pcCharacter;
    en_plViewpoint = penOther.en_plViewpoint;
    en_plLastViewpoint = penOther.en_plLastViewpoint;
  }

  void Write_t(CTStream *ostr) {
    CMovableModelEntity::Write_t(ostr);
    *ostr << en_pcCharacter << en_plViewpoint;
  }
  void Read_t(CTStream *istr) {
    CMovableModelEntity::Read_t(istr);
    *istr >> en_pcCharacter >> en_plViewpoint;
    en_plLastViewpoint = en_plViewpoint;
  }

  // The character's bytes count whatever the depth: a player must be the same one everywhere.
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck) {
    CMovableModelEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    for (INDEX i = 0; i < PLAYERGUIDSIZE; i++) {
      CRC_AddBYTE(ulCRC, en_pcCharacter.pc_aubGUID[i]);
    }
    for (INDEX i = 0; i < MAX_PLAYERAPPEARANCE; i++) {
      CRC_AddBYTE(ulCRC, en_pcCharacter.pc_aubAppearance[i]);
    }
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck) {
    CMovableModelEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    strm.FPrintF_t("player: %s\n", (const char *)en_pcCharacter.GetName().str_String);
    strm.FPrintF_t("GUID: ");
    for (INDEX i = 0; i < PLAYERGUIDSIZE; i++) {
      strm.FPrintF_t("%02X", en_pcCharacter.pc_aubGUID[i]);
    }
    strm.FPrintF_t("\n");
    strm.FPrintF_t("appearance: ");
    for (INDEX i = 0; i < MAX_PLAYERAPPEARANCE; i++) {
      strm.FPrintF_t("%02X", en_pcCharacter.pc_aubAppearance[i]);
    }
    strm.FPrintF_t("\n");
  }

procedures:
  Dummy() {}
};
