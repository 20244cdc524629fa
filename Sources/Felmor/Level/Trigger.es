205
%{
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

%{
// The count message; a translation that does not hold exactly one %d is not used as a format.
static const char *_strCountLeft = "%d more to go...";

// Whether a text formats exactly one INDEX and nothing else ("%%" stays a percent sign).
static BOOL FormatsOneInteger(const char *str)
{
  INDEX ctIntegers = 0;
  for (const char *pch = str; *pch != 0; pch++) {
    if (pch[0] != '%') {
      continue;
    }
    if (pch[1] == '%') {
      pch++;
    } else if (pch[1] == 'd') {
      ctIntegers++;
      pch++;
    } else {
      return FALSE;
    }
  }
  return ctIntegers == 1;
}

// The targets and the events they are sent, in turn.
static CEntityPointer CTrigger::*const _apenTargets[10] = {
  &CTrigger::m_penTarget1, &CTrigger::m_penTarget2, &CTrigger::m_penTarget3, &CTrigger::m_penTarget4,
  &CTrigger::m_penTarget5, &CTrigger::m_penTarget6, &CTrigger::m_penTarget7, &CTrigger::m_penTarget8,
  &CTrigger::m_penTarget9, &CTrigger::m_penTarget10};
static EventEType CTrigger::*const _aeetEvents[10] = {
  &CTrigger::m_eetEvent1, &CTrigger::m_eetEvent2, &CTrigger::m_eetEvent3, &CTrigger::m_eetEvent4,
  &CTrigger::m_eetEvent5, &CTrigger::m_eetEvent6, &CTrigger::m_eetEvent7, &CTrigger::m_eetEvent8,
  &CTrigger::m_eetEvent9, &CTrigger::m_eetEvent10};
%}

// The relay of a level's script: on a trigger it sends each of its ten targets the event chosen
// for it, and an event to every entity in a cube around it, after an optional wait; it can count
// triggers, show a message, give the player a score and a secret, and end after some firings.
class CTrigger : CRationalEntity {
name "Trigger";
thumbnail "Thumbnails\\Trigger.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Trigger",                            // 0xCD01
  3 CEntityPointer m_penTarget1 "Target 01" 'T' COLOR(0xFF0000FF),                          // 0xCD03
  4 CEntityPointer m_penTarget2 "Target 02" 'Y' COLOR(0xFF0000FF),                          // 0xCD04
  5 CEntityPointer m_penTarget3 "Target 03" 'U' COLOR(0xFF0000FF),                          // 0xCD05
  6 CEntityPointer m_penTarget4 "Target 04" 'I' COLOR(0xFF0000FF),                          // 0xCD06
  7 CEntityPointer m_penTarget5 "Target 05" 'O' COLOR(0xFF0000FF),                          // 0xCD07
  20 CEntityPointer m_penTarget6 "Target 06" COLOR(0xFF0000FF),                             // 0xCD14
  21 CEntityPointer m_penTarget7 "Target 07" COLOR(0xFF0000FF),                             // 0xCD15
  22 CEntityPointer m_penTarget8 "Target 08" COLOR(0xFF0000FF),                             // 0xCD16
  23 CEntityPointer m_penTarget9 "Target 09" COLOR(0xFF0000FF),                             // 0xCD17
  24 CEntityPointer m_penTarget10 "Target 10" COLOR(0xFF0000FF),                            // 0xCD18
  8 enum EventEType m_eetEvent1 "Event type Target 01" 'G' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,   // 0xCD08
  9 enum EventEType m_eetEvent2 "Event type Target 02" 'H' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,   // 0xCD09
  10 enum EventEType m_eetEvent3 "Event type Target 03" 'J' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,  // 0xCD0A
  11 enum EventEType m_eetEvent4 "Event type Target 04" 'K' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,  // 0xCD0B
  12 enum EventEType m_eetEvent5 "Event type Target 05" 'L' COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,  // 0xCD0C
  50 enum EventEType m_eetEvent6 "Event type Target 06" COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,      // 0xCD32
  51 enum EventEType m_eetEvent7 "Event type Target 07" COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,      // 0xCD33
  52 enum EventEType m_eetEvent8 "Event type Target 08" COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,      // 0xCD34
  53 enum EventEType m_eetEvent9 "Event type Target 09" COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,      // 0xCD35
  54 enum EventEType m_eetEvent10 "Event type Target 10" COLOR(0x7F0000FF) = EET_TRIGGER_EVENT,     // 0xCD36
  13 CTStringTrans m_strMessage "Message" 'M' COLOR(0x7F0000FF) = "",                        // 0xCD0D
  14 FLOAT m_fMessageTime "Message time" COLOR(0x7F0000FF) = 3.0f,                          // 0xCD0E
  15 enum MessageSound m_mssMessageSound "Message sound" COLOR(0x7F0000FF) = MS_NONE,       // 0xCD0F
  16 FLOAT m_fScore "Score" 'S' COLOR(0x7F0000FF) = 0.0f,                                   // 0xCD10
  30 FLOAT m_fWaitTime "Wait" 'W' COLOR(0x7F0000FF) = 0.0f,                                 // 0xCD1E
  31 BOOL m_bAutoStart "Auto start" 'A' COLOR(0x7F0000FF) = FALSE,                          // 0xCD1F
  32 INDEX m_ctCount "Count" 'C' COLOR(0x7F0000FF) = 1,                                     // 0xCD20
  33 BOOL m_bUseCount "Count use" COLOR(0x7F0000FF) = FALSE,                                // 0xCD21
  34 BOOL m_bReuseCount "Count reuse" COLOR(0x7F0000FF) = FALSE,                            // 0xCD22
  35 BOOL m_bTellCount "Count tell" COLOR(0x7F0000FF) = FALSE,                              // 0xCD23
  36 BOOL m_bActive "Active" 'V' COLOR(0x7F0000FF) = TRUE,                                  // 0xCD24
  37 RANGE m_fSendRange "Send Range" 'R' COLOR(0x7F0000FF) = 1.0f,                          // 0xCD25
  38 enum EventEType m_eetRange "Event type Range" COLOR(0x7F0000FF) = EET_DONT_SEND_EVENT, // 0xCD26
  40 INDEX m_ctTriggersLeft = 0,                                                            // 0xCD28
  41 CEntityPointer m_penCaused,                                                            // 0xCD29
  42 INDEX m_ctMaxTrigs "Max trigs" 'X' COLOR(0x7F0000FF) = -1,                             // 0xCD2A

components:
  1 model   MODEL_TRIGGER   "Models\\Editor\\Trigger.mdl",
  2 texture TEXTURE_TRIGGER "Models\\Editor\\Camera.tex",

functions:
  CEntity *GetTarget(void) const
  {
    return m_penTarget1;
  }

  // Each target in turn, with its own event; then every entity in the cube around the trigger.
  void SendToTargetsAndRange(void)
  {
    for (INDEX i = 0; i < 10; i++) {
      SendToTarget(MemberOf(this, _apenTargets[i]), MemberOf(this, _aeetEvents[i]), m_penCaused);
    }
    if (m_eetRange != EET_DONT_SEND_EVENT) {
      const FLOAT3D vPos = GetPlacement().pl_vPosition;
      const FLOAT3D vRange(m_fSendRange, m_fSendRange, m_fSendRange);
      SendInRange(this, m_eetRange, FLOATaabbox3D(vPos - vRange, vPos + vRange));
    }
  }

  // The score goes to the player responsible once, with a found secret; it is spent either way.
  void GiveScore(void)
  {
    if (!(m_fScore > 0.0f)) {
      return;
    }
    CEntity *penPlayer = FixupCausedToPlayer(this, m_penCaused, TRUE);
    if (penPlayer != NULL) {
      EReceiveScore eScore;
      eScore.iPoints = (INDEX)m_fScore;
      penPlayer->SendEvent(eScore);
      penPlayer->SendEvent(ESecretFound());
    }
    m_fScore = 0.0f;
  }

  // "2 more to go..." while counting.
  void TellCount(void)
  {
    const char *strFormat = TranslateConst(_strCountLeft, 0);
    if (!FormatsOneInteger(strFormat)) {
      strFormat = _strCountLeft;
    }
    CTString strMessage;
    strMessage.PrintF(strFormat, m_ctTriggersLeft);
    PrintCenterMessage(this, m_penCaused, strMessage, 3.0f, MS_INFO);
  }

procedures:
  // One firing, after the wait; a deactivation during the wait drops it.
  SendEventToTargets() {
    if (m_fWaitTime > 0.0f) {
      wait(m_fWaitTime) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        on (EDeactivate) : { pass; }
        otherwise () : { resume; }
      }
    }
    SendToTargetsAndRange();
    GiveScore();
    if (m_strMessage != "") {
      PrintCenterMessage(this, m_penCaused, TranslateConst(m_strMessage, 0), m_fMessageTime, m_mssMessageSound);
    }
    if (m_ctMaxTrigs > 0) {
      m_ctMaxTrigs--;
      if (m_ctMaxTrigs == 0) {
        Destroy();
      }
    }
    return;
  }

  // Reacting to triggers; each entry starts the count again, and fires at once with "Auto start".
  Active() {
    m_ctTriggersLeft = m_ctCount;
    wait() {
      on (EBegin) : {
        if (m_bAutoStart) {
          call SendEventToTargets();
        }
        resume;
      }
      on (EStart eStart) : {
        SendToTarget(this, EET_TRIGGER_EVENT, eStart.penCaused);
        resume;
      }
      on (EDeactivate) : {
        m_bActive = FALSE;
        jump Inactive();
      }
      on (ETrigger eTrigger) : {
        m_penCaused = eTrigger.penCaused;
        if (!m_bUseCount) {
          call SendEventToTargets();
        }
        if (m_ctTriggersLeft > 0) {
          m_ctTriggersLeft--;
          if (m_ctTriggersLeft == 0) {
            m_ctTriggersLeft = m_bReuseCount ? m_ctCount : 0;
            call SendEventToTargets();
          }
          if (m_bTellCount) {
            TellCount();
          }
        }
        resume;
      }
    }
  }

  // Deaf to everything but an activation.
  Inactive() {
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : {
        m_bActive = TRUE;
        jump Active();
      }
      otherwise () : { resume; }
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_TRIGGER);
    SetModelMainTexture(TEXTURE_TRIGGER);
    if (m_fSendRange < 0.01f) {
      m_fSendRange = 0.01f;
    }
    // what arrives meanwhile is lost
    autowait(0.1f);
    if (m_bActive) {
      jump Active();
    } else {
      jump Inactive();
    }
  }
};
