235
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// How a group of enemies bends its approach to the target.
enum TacticType {
  0 TCT_NONE "None",
  1 TCT_DAMP_ANGLE_STRAFE "Damp angle strafe",
  2 TCT_PARALLEL_RANDOM_DISTANCE "Parallel random distance",
  3 TCT_STATIC_RANDOM_V_DISTANCE "Static random V distance",
};

// Holds one tactic with its five parameters for the enemies that point at it. A trigger
// activates it: every enemy that uses it starts the tactic afresh on its next step.
class CTacticsHolder : CRationalEntity {
name "TacticsHolder";
thumbnail "Thumbnails\\TacticsHolder.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "TacticsHolder",             // 0xEB01
  2 CTString m_strDescription = "",                              // 0xEB02
 10 enum TacticType m_tctType "Type" 'Y' = TCT_NONE,             // 0xEB0A
 11 FLOAT m_fParam1 "Parameter 1" 'D' = 0.0f,                     // 0xEB0B
 12 FLOAT m_fParam2 "Parameter 2" 'F' = 0.0f,                     // 0xEB0C
 13 FLOAT m_fParam3 "Parameter 3" 'G' = 0.0f,                     // 0xEB0D
 14 FLOAT m_fParam4 "Parameter 4" 'H' = 0.0f,                     // 0xEB0E
 15 FLOAT m_fParam5 "Parameter 5" 'J' = 0.0f,                     // 0xEB0F
 20 FLOAT m_tmLastActivation = 0.0f,                             // 0xEB14: 0 until first activated

components:
  1 model   MODEL_TACTICSHOLDER   "ModelsMP\\Editor\\TacticsHolder.mdl",
  2 texture TEXTURE_TACTICSHOLDER "ModelsMP\\Editor\\TacticsHolder.tex",

functions:
  const CTString &GetDescription(void) const
  {
    return m_strDescription;
  }

  // The enemies that use it start its tactic anew.
  void Activate(void)
  {
    m_tmLastActivation = _pTimer->CurrentTick();
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_TACTICSHOLDER);
    SetModelMainTexture(TEXTURE_TACTICSHOLDER);

    while (TRUE) {
      wait() {
        on (EBegin) : { resume; }
        on (ETrigger) : {
          Activate();
          stop;
        }
        otherwise () : { resume; }
      }
      // what arrives meanwhile is dropped
      wait(0.1f) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { resume; }
      }
    }
  }
};
