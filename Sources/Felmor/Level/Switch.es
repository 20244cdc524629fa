209
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/ModelHolder2";

enum SwitchType {
  0 SWT_ONCE "Once",
  1 SWT_ONOFF "On/Off",
};

// A lever or a button that players use: it plays its on or off animation, sends an event to its
// target, and can be used once or toggled. Other entities set it on and off with EStart and EStop.
class CSwitch : CModelHolder2 {
name "Switch";
thumbnail "Thumbnails\\Switch.tbn";

properties:
  4 ANIMATION m_iModelONAnimation "Model ON animation" 'D' COLOR(0x7F0000FF) = 0,     // 0xD104
  5 ANIMATION m_iTextureONAnimation "Texture ON animation" COLOR(0x7F0000FF) = 0,
  6 ANIMATION m_iModelOFFAnimation "Model OFF animation" 'G' COLOR(0x7F0000FF) = 0,
  7 ANIMATION m_iTextureOFFAnimation "Texture OFF animation" COLOR(0x7F0000FF) = 0,
 10 CEntityPointer m_penTarget "ON-OFF Target" 'T' COLOR(0x00007FFF),
 11 enum EventEType m_eetEvent "ON  Event type" 'U' COLOR(0x7F0000FF) = EET_START_EVENT,
 12 enum EventEType m_eetOffEvent "OFF Event type" 'I' COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT,
 13 CEntityPointer m_penOffTarget "OFF Target" COLOR(0x00007FFF),
 18 enum SwitchType m_swtType "Type" 'Y' COLOR(0x7F0000FF) = SWT_ONOFF,
 19 CTString m_strMessage "Message" 'M' COLOR(0x7F0000FF) = "",   // 0xD113
 20 BOOL m_bSwitchON = FALSE,
 21 CEntityPointer m_penCaused,
 22 BOOL m_bUseable = FALSE,                                        // 0xD116
 23 BOOL m_bInvisible "Invisible" COLOR(0x7F0000FF) = FALSE,

components:

functions:
  CEntity *GetTarget(void) const
  {
    return m_penTarget;
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (slPropertyOffset == _offsetof(CSwitch, m_iModelONAnimation)
        || slPropertyOffset == _offsetof(CSwitch, m_iModelOFFAnimation)) {
      return pmo == NULL ? NULL : pmo->GetData();
    }
    if (slPropertyOffset == _offsetof(CSwitch, m_iTextureONAnimation)
        || slPropertyOffset == _offsetof(CSwitch, m_iTextureOFFAnimation)) {
      return pmo == NULL ? NULL : pmo->mo_toTexture.GetData();
    }
    return CModelHolder2::GetAnimData(slPropertyOffset);
  }

  // Only a living entity uses the switch.
  BOOL CanReactOnEntity(CEntity *pen)
  {
    return pen != NULL && (pen->GetFlags() & ENF_ALIVE);
  }

  // The model and its texture play those animations once; how long the model's takes.
  FLOAT PlaySwitchAnimations(INDEX iModelAnim, INDEX iTextureAnim)
  {
    CModelObject *pmo = en_pmoModelObject;
    pmo->PlayAnim(iModelAnim, 0);
    pmo->mo_toTexture.PlayAnim(iTextureAnim, 0);
    return pmo->GetAnimLength(iModelAnim);
  }

  // A use by a living entity while the switch is usable: it is switched, and is not usable
  // until the switching ends.
  BOOL AcceptUse(CEntity *penCaused)
  {
    if (!CanReactOnEntity(penCaused) || !m_bUseable) {
      return FALSE;
    }
    m_bUseable = FALSE;
    m_penCaused = penCaused;
    return TRUE;
  }

procedures:
  SwitchON() {
    if (m_bSwitchON) {
      return EVoid();
    }
    const FLOAT tmLength = PlaySwitchAnimations(m_iModelONAnimation, m_iTextureONAnimation);
    m_bSwitchON = TRUE;
    SendToTarget(m_penTarget, m_eetEvent, m_penCaused);
    wait(tmLength) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    return EReturn();
  }

  SwitchOFF() {
    if (!m_bSwitchON) {
      return EVoid();
    }
    const FLOAT tmLength = PlaySwitchAnimations(m_iModelOFFAnimation, m_iTextureOFFAnimation);
    m_bSwitchON = FALSE;
    if (m_penOffTarget != NULL) {
      SendToTarget(m_penOffTarget, m_eetOffEvent, m_penCaused);
    } else {
      SendToTarget(m_penTarget, m_eetOffEvent, m_penCaused);
    }
    wait(tmLength) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      on (EDeath) : { pass; }
      otherwise () : { resume; }
    }
    return EReturn();
  }

  MainLoop_Once() {
    m_bUseable = TRUE;
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        m_bUseable = FALSE;
        call SwitchON();
      }
      on (EStop) : {
        m_bUseable = FALSE;
        call SwitchOFF();
      }
      on (ETrigger eTrigger) : {
        if (AcceptUse(eTrigger.penCaused)) {
          call SwitchON();
        }
        resume;
      }
      on (EReturn) : {
        m_bUseable = !m_bSwitchON;
        resume;
      }
    }
  }

  MainLoop_OnOff() {
    m_bUseable = TRUE;
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        m_bUseable = FALSE;
        call SwitchON();
      }
      on (EStop) : {
        m_bUseable = FALSE;
        call SwitchOFF();
      }
      on (ETrigger eTrigger) : {
        if (AcceptUse(eTrigger.penCaused)) {
          if (m_bSwitchON) {
            call SwitchOFF();
          } else {
            call SwitchON();
          }
        }
        resume;
      }
      on (EReturn) : {
        m_bUseable = TRUE;
        resume;
      }
      on (EDeath) : {
        if (GetDestruction() != NULL) {
          jump CModelHolder2::Die();
        }
        resume;
      }
    }
  }

  Main() {
    InitModelHolder();
    if (m_bInvisible) {
      SwitchToEditorModel();
    }
    if (m_swtType == SWT_ONOFF) {
      jump MainLoop_OnOff();
    } else {
      jump MainLoop_Once();
    }
  }
};
