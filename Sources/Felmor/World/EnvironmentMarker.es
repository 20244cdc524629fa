901
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/ModelObject.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// A point of an environment base's route: the base waits here for the wait time (plus a random
// part) playing the animation, picks its next destination within the marker range of the next
// marker, and may take over the marker's speeds and animation. Target is the next marker.
class CEnvironmentMarker : CMarker {
name "Environment Marker";
thumbnail "Thumbnails\\EnvironmentMarker.tbn";

properties:
  1 FLOAT m_fWaitTime "Wait time" 'W' = 0.0f,                       // 0x38501
  2 FLOAT m_fRandomTime "Random time" 'E' = 0.0f,
  3 RANGE m_fMarkerRange "Marker range" 'R' = 5.0f,
  4 BOOL m_bFixedAnimLength "Fixed anim length" 'F' = FALSE,
  5 BOOL m_bChangeDefaultAnim "Change default anim" 'C' = FALSE,
  6 FLOAT m_fMoveSpeed "Move speed" 'V' = -1.0f,                    // 0 or less: the base's own
  7 FLOAT m_fRotateSpeed "Rotate speed" 'B' = -1.0f,
 20 CTFileName m_fnModel "Model" 'M' = CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")),  // 0x38514
 21 ANIMATION m_iAnim "Animation" 'A' = 0,
 22 CModelObject m_moAnimData,                                      // lists the animations of Model; never drawn

components:
  1 model   MODEL_ENVIRONMENTMARKER   "Models\\Editor\\EnvironmentMarker.mdl",
  2 texture TEXTURE_ENVIRONMENTMARKER "Models\\Editor\\EnvironmentMarker.tex",

functions:
  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\EnvironmentMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset == _offsetof(CEnvironmentMarker, m_iAnim)) {
      return m_moAnimData.GetData();
    }
    return CEntity::GetAnimData(slPropertyOffset);
  }

  // The animations come from Model, else from the axis model; without either the game cannot go on.
  void SetModelObject(void)
  {
    try {
      m_moAnimData.SetData_t(CTString(CTFileName::convertFromWin32(m_fnModel.str_String)));
      return;
    } catch (char *) {
    }
    const char *strDefault = "Models\\Editor\\Axis.mdl";
    try {
      m_moAnimData.SetData_t(CTString(CTFileName::convertFromWin32(strDefault)));
    } catch (char *strError) {
      FatalError(TRANS("Cannot load default model '%s':\n%s"), strDefault, strError);
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_ENVIRONMENTMARKER);
    SetModelMainTexture(TEXTURE_ENVIRONMENTMARKER);
    SetModelObject();
    return;
  }
};
