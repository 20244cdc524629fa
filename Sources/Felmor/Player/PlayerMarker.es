404
%{
#include <Engine/Base/Shell.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>

#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Weapons/WeaponView.h>
#include <Felmor/World/Common/Properties.h>

// The level's music holder keeps the respawn point of a cooperative game.
#define PROPERTYID_MUSICHOLDER_RESPAWNMARKER 0xDE69

// Words of the session properties a trigger reads.
#define SESSION_SINGLEPLAYER 4
#define SESSION_GAME_MODE 6   // -1: no saving
%}

uses "Felmor/World/Marker";
uses "Felmor/World/Common/Common";

// Where a player starts: what it starts with, and the group whose name finds it. Triggered, it
// becomes the level's respawn point, and a single-player game may be saved there.
class CPlayerMarker : CMarker {
name "Player Marker";
thumbnail "Thumbnails\\PlayerMarker.tbn";
features "IsImportant";

properties:
  1 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = 100.0f,                      // 0x19401
  2 FLOAT m_fShield "Shield" 'S' COLOR(0x7F0000FF) = 0.0f,                        // 0x19402
  3 INDEX m_iGiveWeapons "Give Weapons" 'W' COLOR(0x7F0000FF) = 1,                // 0x19403
  4 INDEX m_iTakeWeapons "Take Weapons" COLOR(0x7F0000FF) = 0,                    // 0x19404
  5 CTString m_strGroup "Group" 'G' COLOR(0x7F0000FF) = "",                       // 0x19405
  6 BOOL m_bQuickStart "Quick start" 'Q' COLOR(0x7F0000FF) = FALSE,               // 0x19406
  7 BOOL m_bStartInComputer "Start in computer" 'C' COLOR(0x7F0000FF) = FALSE,    // 0x19407
  8 CEntityPointer m_penMessage "Message" 'M' COLOR(0x7F0000FF),                  // 0x19408
  9 FLOAT m_fMaxAmmoRatio "Max ammo ratio" 'A' COLOR(0x7F0000FF) = 0.0f,          // 0x19409
 10 FLOAT m_tmLastSpawned = -1000.0f,                                             // 0x1940A
 11 INDEX m_iTakeAmmo "Take Ammo" COLOR(0x7F0000FF) = 0,                          // 0x1940B
 12 BOOL m_bNoRespawnInPlace "No Respawn In Place" 'R' COLOR(0x7F0000FF) = FALSE, // 0x1940C

components:
  1 model   MODEL_MARKER     "Models\\Editor\\PlayerStart.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\PlayerStart.tex",

functions:
  // A trigger makes this marker the respawn point the music holder keeps; a new one asks a
  // single-player game whose player wants it for a quick save.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent != EVENTCODE_ETrigger) {
      return FALSE;
    }
    CEntity *penHolder = _pNetwork->GetEntityWithName("MusicHolder", 0);
    if (!IsOfClass(penHolder, "MusicHolder")) {
      return TRUE;
    }
    CEntityPointer *ppenRespawn =
        PropertyByID<CEntityPointer>(penHolder, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_MUSICHOLDER_RESPAWNMARKER);
    if (ppenRespawn == NULL || *ppenRespawn == this) {
      return TRUE;
    }
    *ppenRespawn = this;
    CEntity *penCaused = ((const ETrigger &)ee).penCaused;
    if (GetSessionWord(SESSION_SINGLEPLAYER) && GetSessionWord(SESSION_GAME_MODE) != -1 && IsOfClass(penCaused, "Player")) {
      const CPlayerSettings *pps = (const CPlayerSettings *)((CPlayerEntity *)penCaused)->en_pcCharacter.pc_aubAppearance;
      if (pps->ps_ulFlags & PSF_AUTOSAVE) {
        _pShell->Execute("gam_bQuickSave=1;");
      }
    }
    return TRUE;
  }

  // The first-person resources of the weapons it gives beyond the knife.
  void Precache(void)
  {
    if (m_iGiveWeapons >= 2) {
      CPlayerWeapons_Precache(m_iGiveWeapons);
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    if (m_bQuickStart) {
      m_strName = "Player Quick Start";
    } else {
      m_strName.PrintF("Player Start - %s", (const char *)m_strGroup);
    }
    return;
  }
};
