302
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Marker";

// A waypoint of an enemy's route, which the editor drops along it: the enemy walks or runs to a
// point within its range, may patrol around it or wait there, and changes its senses by it.
class CEnemyMarker : CMarker {
name "Enemy Marker";
thumbnail "Thumbnails\\EnemyMarker.tbn";

properties:
  1 FLOAT m_fWaitTime = 0.0f,                                        // 0x12E01: stand that long
  3 RANGE m_fMarkerRange "Marker Range" 'M' = 0.0f,                  // 0x12E03
 11 RANGE m_fPatrolAreaInner "Patrol Area Inner" 'R' = 0.0f,         // 0x12E0B
 12 RANGE m_fPatrolAreaOuter "Patrol Area Outer" 'E' = 0.0f,         // 0x12E0C
 13 FLOAT m_fPatrolTime "Patrol Time" 'P' = 0.0f,                    // 0x12E0D
 14 enum BoolEType m_betRunToMarker "Run to marker" 'O' = BOOLE_IGNORE,  // 0x12E0E
 15 enum BoolEType m_betFly "Fly" 'F' = BOOLE_IGNORE,                // 0x12E0F: nothing reads it
 16 enum BoolEType m_betBlind "Blind" 'B' = BOOLE_IGNORE,            // 0x12E10
 17 enum BoolEType m_betDeaf "Deaf" 'D' = BOOLE_IGNORE,              // 0x12E11
 18 BOOL m_bStartTactics "Start Tactics" = FALSE,                    // 0x12E12

components:
  1 model   MODEL_MARKER     "Models\\Editor\\EnemyMarker.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\EnemyMarker.tex",

functions:
  // Routes of enemy markers follow "Target".
  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  // A route extended from an enemy marker goes on with enemy markers.
  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\EnemyMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // An enemy's route goes on only through enemy markers.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CMarker, m_penTarget)) {
      return IsOfClass(penTarget, "Enemy Marker");
    }
    return CMarker::IsTargetValid(slPropertyOffset, penTarget);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    if (m_strName == "Marker") {
      m_strName = "Enemy Marker";
    }
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    return;
  }
};
