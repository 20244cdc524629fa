214
%{
#include <Engine/Base/FileName.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Marker";

// How the players are placed in the next level: on its start marker, or where they stood
// relative to the link.
enum WorldLinkType {
  1 WLT_FIXED "Fixed",
  2 WLT_RELATIVE "Relative",
};

%{
// Where the players left the last level, read by each of them in the next one.
WorldChange _SwcWorldChange;
%}

// The exit of a level: triggered, it records its group, its placement and its type for the
// players and asks for the next level.
class CWorldLink : CMarker {
name "World link";
thumbnail "Thumbnails\\WorldLink.tbn";
features "IsImportant";

properties:
  1 CTString m_strGroup "Group" 'G' COLOR(0x7F0000FF) = "",                        // 0xD601
  2 CTFileNameNoDep m_fnmWorld "World" 'W' COLOR(0x7F0000FF) = "",                 // 0xD602: with backslashes
  3 BOOL m_bStoreWorld "Store world" 'S' COLOR(0x7F0000FF) = FALSE,                // 0xD603
  4 enum WorldLinkType m_EwltType "Type" 'Y' COLOR(0x7F0000FF) = WLT_RELATIVE,     // 0xD604

components:
  1 model   MODEL_WORLDLINK   "Models\\Editor\\WorldLink.mdl",
  2 texture TEXTURE_WORLDLINK "Models\\Editor\\WorldLink.tex",

functions:
  // A trigger, whenever it comes; the network library keeps only the first request of a tick,
  // the record the last link's data.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent != EVENTCODE_ETrigger) {
      return FALSE;
    }
    _SwcWorldChange.wc_strGroup = m_strGroup;
    _SwcWorldChange.wc_plLink = GetPlacement();
    _SwcWorldChange.wc_iType = (INDEX)m_EwltType;
    _pNetwork->ChangeLevel(CTString(CTFileName::convertFromWin32(m_fnmWorld)), m_bStoreWorld, 0);
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_WORLDLINK);
    SetModelMainTexture(TEXTURE_WORLDLINK);
    m_strName.PrintF("World link - %s", (const char *)m_strGroup);
    return;
  }
};
