202
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>

#include <cstring>
%}

uses "Felmor/World/Global";

// The base of every marker of the game: an editor-only entity that marks a place, carries a name
// and a description, and points to the next entity of a route through "Target".
class CMarker : CEntity {
name "Marker";
thumbnail "Thumbnails\\Marker.tbn";
features "HasName", "HasTarget", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "Marker",        // 0xCA01
  3 CTString m_strDescription = "",                   // 0xCA03, hidden
  2 CEntityPointer m_penTarget "Target" 'T' COLOR(0x007F00FF),   // 0xCA02

components:
  1 model   MODEL_MARKER   "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\Vector.tex",

functions:
  // Refreshed on every call: the target may have been renamed or removed since.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    strDescription.PrintF("-><none>");
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", (const char *)m_penTarget->GetName());
    }
    return m_strDescription;
  }

  BOOL IsMarker(void) const
  {
    return TRUE;
  }

  // Routes of markers follow "Target".
  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // The editor may drop a new marker at the end of a route and link it through "Target".
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\Marker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CEntity::GetUsedMemory();
    slUsedMemory += sizeof(m_strName) + sizeof(m_strDescription) + sizeof(m_penTarget);
    slUsedMemory += (SLONG)(strlen(m_strName) + strlen(m_strDescription));
    return slUsedMemory;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    return;
  }
};
