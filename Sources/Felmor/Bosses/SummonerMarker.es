350
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Marker";

// A place of the summoner boss: chained through "Target", the markers around which it reappears,
// or the one it teleports to when it dies. It reappears within "Marker Range" of the marker.
class CSummonerMarker : CMarker {
name "SummonerMarker";
thumbnail "Thumbnails\\EnemyMarker.tbn";

properties:
  1 CTString m_strMarkerName "Name" = "SummonerMarker",               // 0x15E01: its name, in place of the marker's
  2 CTString m_strMarkerDescription = "SummonerMarker",               // 0x15E02: nothing reads it
  3 RANGE m_fMarkerRange "Marker Range" = 0.0f,                       // 0x15E03: the disc it reappears in

components:
  1 model   MODEL_MARKER     "Models\\Editor\\EnemyMarker.mdl",       // 0x15E01
  2 texture TEXTURE_MARKER   "Models\\Editor\\BoundingBox.tex",       // 0x15E02

functions:
  const CTString &GetName(void) const
  {
    return m_strMarkerName;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // A chain extended from a summoner marker goes on with summoner markers.
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\SummonerMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // The chain links summoner markers only, of exactly this class.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CMarker, m_penTarget)) {
      return IsOfClass(penTarget, "SummonerMarker");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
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
