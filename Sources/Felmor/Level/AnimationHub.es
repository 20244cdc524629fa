228
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Level/AnimationChanger";

%{
#include <Felmor/World/Common/Properties.h>

// The targets and their delays, by number.
static CEntityPointer CAnimationHub::*const _apenTargets[10] = {
  &CAnimationHub::m_penTarget0, &CAnimationHub::m_penTarget1, &CAnimationHub::m_penTarget2,
  &CAnimationHub::m_penTarget3, &CAnimationHub::m_penTarget4, &CAnimationHub::m_penTarget5,
  &CAnimationHub::m_penTarget6, &CAnimationHub::m_penTarget7, &CAnimationHub::m_penTarget8,
  &CAnimationHub::m_penTarget9,
};
static FLOAT CAnimationHub::*const _atmDelays[10] = {
  &CAnimationHub::m_tmDelay0, &CAnimationHub::m_tmDelay1, &CAnimationHub::m_tmDelay2, &CAnimationHub::m_tmDelay3,
  &CAnimationHub::m_tmDelay4, &CAnimationHub::m_tmDelay5, &CAnimationHub::m_tmDelay6, &CAnimationHub::m_tmDelay7,
  &CAnimationHub::m_tmDelay8, &CAnimationHub::m_tmDelay9,
};
%}

// Relays the animations it receives to up to ten model holders or lights, one after another:
// before each target it waits "Delay each" and that target's own delay. The first empty target
// ends the relay; what arrives while it relays is lost.
class CAnimationHub : CRationalEntity {
name "AnimationHub";
thumbnail "Thumbnails\\AnimationHub.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Animation hub",   // 0xE401
  2 CTString m_strDescription = "",                                      // 0xE402
  3 FLOAT m_tmDelayEach "Delay each" 'D' COLOR(0x7F0000FF) = 0.0f,       // 0xE403

 10 CEntityPointer m_penTarget0 "Target0" 'T' COLOR(0x00FF00FF),         // 0xE40A
 11 CEntityPointer m_penTarget1 "Target1" COLOR(0x00FF00FF),
 12 CEntityPointer m_penTarget2 "Target2" COLOR(0x00FF00FF),
 13 CEntityPointer m_penTarget3 "Target3" COLOR(0x00FF00FF),
 14 CEntityPointer m_penTarget4 "Target4" COLOR(0x00FF00FF),
 15 CEntityPointer m_penTarget5 "Target5" COLOR(0x00FF00FF),
 16 CEntityPointer m_penTarget6 "Target6" COLOR(0x00FF00FF),
 17 CEntityPointer m_penTarget7 "Target7" COLOR(0x00FF00FF),
 18 CEntityPointer m_penTarget8 "Target8" COLOR(0x00FF00FF),
 19 CEntityPointer m_penTarget9 "Target9" COLOR(0x00FF00FF),

 20 FLOAT m_tmDelay0 "Delay0" COLOR(0x7F0000FF) = 0.0f,                  // 0xE414
 21 FLOAT m_tmDelay1 "Delay1" COLOR(0x7F0000FF) = 0.0f,
 22 FLOAT m_tmDelay2 "Delay2" COLOR(0x7F0000FF) = 0.0f,
 23 FLOAT m_tmDelay3 "Delay3" COLOR(0x7F0000FF) = 0.0f,
 24 FLOAT m_tmDelay4 "Delay4" COLOR(0x7F0000FF) = 0.0f,
 25 FLOAT m_tmDelay5 "Delay5" COLOR(0x7F0000FF) = 0.0f,
 26 FLOAT m_tmDelay6 "Delay6" COLOR(0x7F0000FF) = 0.0f,
 27 FLOAT m_tmDelay7 "Delay7" COLOR(0x7F0000FF) = 0.0f,
 28 FLOAT m_tmDelay8 "Delay8" COLOR(0x7F0000FF) = 0.0f,
 29 FLOAT m_tmDelay9 "Delay9" COLOR(0x7F0000FF) = 0.0f,

  // the event being relayed; the ambient animation is not relayed
100 INDEX m_iModelAnim = 0,                    // 0xE464
101 BOOL m_bModelLoop = FALSE,
102 INDEX m_iTextureAnim = 0,
103 BOOL m_bTextureLoop = FALSE,
104 INDEX m_iLightAnim = 0,
105 BOOL m_bLightLoop = FALSE,
106 COLOR m_colAmbient = 0x00000000,
107 COLOR m_colDiffuse = 0x00000000,

110 INDEX m_iRelayTarget = 0,                  // 0xE46E: the number of the target being served

components:
  1 model   MODEL_HUB   "Models\\Editor\\AnimationHub.mdl",
  2 texture TEXTURE_HUB "Models\\Editor\\AnimationHub.tex",

functions:
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CAnimationHub *)this)->m_strDescription;
    if (m_penTarget0 == NULL) {
      strDescription = "-><none>";
    } else {
      strDescription.PrintF("->%s...", m_penTarget0->GetName().str_String);
    }
    return m_strDescription;
  }

  // The target and the delay of that number, 0 to 9.
  CEntityPointer &Target(INDEX iTarget)
  {
    return MemberOf(this, _apenTargets[iTarget]);
  }
  FLOAT Delay(INDEX iTarget)
  {
    return MemberOf(this, _atmDelays[iTarget]);
  }

  // Only model holders and lights take the relayed events; the others are warned about and cleared.
  void ClearWrongTargets(void)
  {
    for (INDEX iTarget = 0; iTarget < 10; iTarget++) {
      CEntityPointer &penTarget = Target(iTarget);
      if (penTarget != NULL && !IsOfClass(penTarget, "ModelHolder2") && !IsOfClass(penTarget, "Light")) {
        WarningMessage("All targets must be ModelHolder2 or Light!");
        penTarget = NULL;
      }
    }
  }

procedures:
  RelayEvents() {
    m_iRelayTarget = 0;
    while (m_iRelayTarget >= 0 && m_iRelayTarget <= 9) {
      if (m_tmDelayEach + Delay(m_iRelayTarget) > 0.0f) {
        wait(m_tmDelayEach + Delay(m_iRelayTarget)) {
          on (EBegin) : { resume; }
          on (ETimer) : { stop; }
        }
      }
      // a saved game resumes here: its number is checked again
      if (m_iRelayTarget < 0 || m_iRelayTarget > 9 || Target(m_iRelayTarget) == NULL) {
        jump WaitChange();
      }
      EChangeAnim eChange;
      eChange.iModelAnim = m_iModelAnim;
      eChange.bModelLoop = m_bModelLoop;
      eChange.iTextureAnim = m_iTextureAnim;
      eChange.bTextureLoop = m_bTextureLoop;
      eChange.iDiffuseLightAnim = m_iLightAnim;
      eChange.iAmbientLightAnim = 0;
      eChange.bDiffuseLightLoop = m_bLightLoop;
      eChange.bAmbientLightLoop = FALSE;
      eChange.colAmbientLight = m_colAmbient;
      eChange.colDiffuseLight = m_colDiffuse;
      Target(m_iRelayTarget)->SendEvent(eChange);
      m_iRelayTarget++;
    }
    jump WaitChange();
  }

  WaitChange() {
    wait() {
      on (EBegin) : { resume; }
      on (EChangeAnim eChange) : {
        m_iModelAnim = eChange.iModelAnim;
        m_bModelLoop = eChange.bModelLoop;
        m_iTextureAnim = eChange.iTextureAnim;
        m_bTextureLoop = eChange.bTextureLoop;
        m_iLightAnim = eChange.iDiffuseLightAnim;
        m_bLightLoop = eChange.bDiffuseLightLoop;
        m_colAmbient = eChange.colAmbientLight;
        m_colDiffuse = eChange.colDiffuseLight;
        jump RelayEvents();
      }
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_HUB);
    SetModelMainTexture(TEXTURE_HUB);

    ClearWrongTargets();
    jump WaitChange();
  }
};
