404
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Marker";

// Where a player starts: what it starts with, and the group whose name finds it. So far the
// marker names itself; starting at it comes with the player's start.
class CPlayerMarker : CMarker {
name "Player Marker";
thumbnail "Thumbnails\\PlayerMarker.tbn";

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
