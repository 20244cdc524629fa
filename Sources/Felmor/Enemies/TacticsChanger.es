236
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Enemies/TacticsHolder";

// Writes its tactic and parameters into a tactics holder and activates it when triggered, so
// that a level switches the tactic of a whole group of enemies at one moment.
class CTacticsChanger : CRationalEntity {
name "TacticsChanger";
thumbnail "Thumbnails\\TacticsChanger.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "TacticsChanger",            // 0xEC01
  2 CTString m_strDescription = "",                              // 0xEC02
 10 enum TacticType m_tctType "Type" 'Y' = TCT_NONE,             // 0xEC0A
 11 FLOAT m_fParam1 "Parameter 1" 'D' = 0.0f,                     // 0xEC0B
 12 FLOAT m_fParam2 "Parameter 2" 'F' = 0.0f,                     // 0xEC0C
 13 FLOAT m_fParam3 "Parameter 3" 'G' = 0.0f,                     // 0xEC0D
 14 FLOAT m_fParam4 "Parameter 4" 'H' = 0.0f,                     // 0xEC0E
 15 FLOAT m_fParam5 "Parameter 5" 'J' = 0.0f,                     // 0xEC0F
 18 CEntityPointer m_penTacticsHolder "Tactics holder" 'H',       // 0xEC12

components:
  1 model   MODEL_TACTICSCHANGER   "ModelsMP\\Editor\\TacticsChanger.mdl",
  2 texture TEXTURE_TACTICSCHANGER "ModelsMP\\Editor\\TacticsChanger.tex",

functions:
  const CTString &GetDescription(void) const
  {
    return m_strDescription;
  }

  // Only a tactics holder takes a changer's values.
  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (slPropertyOffset == _offsetof(CTacticsChanger, m_penTacticsHolder)) {
      return penTarget != NULL && IsOfClass(penTarget, "TacticsHolder");
    }
    return CEntity::IsTargetValid(slPropertyOffset, penTarget);
  }

  // The holder takes the tactic and its parameters together and is activated, even when nothing
  // changes; a target of another class is left alone.
  void ChangeHolder(void)
  {
    if (m_penTacticsHolder == NULL || !IsOfClass(m_penTacticsHolder, "TacticsHolder")) {
      return;
    }
    CTacticsHolder &th = (CTacticsHolder &)*m_penTacticsHolder;
    th.m_tctType = m_tctType;
    th.m_fParam1 = m_fParam1;
    th.m_fParam2 = m_fParam2;
    th.m_fParam3 = m_fParam3;
    th.m_fParam4 = m_fParam4;
    th.m_fParam5 = m_fParam5;
    th.Activate();
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_TACTICSCHANGER);
    SetModelMainTexture(TEXTURE_TACTICSCHANGER);

    // the level's entities settle first; a trigger meanwhile is lost
    wait(0.1f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { resume; }
    }
    while (TRUE) {
      wait() {
        on (EBegin) : { resume; }
        on (ETrigger) : {
          ChangeHolder();
          stop;
        }
        otherwise () : { resume; }
      }
      wait(0.1f) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { resume; }
      }
    }
  }
};
