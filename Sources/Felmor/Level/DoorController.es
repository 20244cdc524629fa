221
%{
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Properties.h>

#define PLAYER_KEYS 0x19105   // the player's key mask: bit k while it holds key k
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Player/KeyItem";

enum DoorType {
  0 DT_AUTO "Auto",
  1 DT_TRIGGERED "Triggered",
  2 DT_LOCKED "Locked",
  3 DT_TRIGGEREDAUTO "Triggered Auto",
};

// The volume in front of a door that decides when it opens: those passing through it open its
// doors at once, after the controller was triggered, or when they hold the key it asks for. A door
// that stays shut tells the passer so and triggers its "Locked target".
class CDoorController : CRationalEntity {
name "DoorController";
thumbnail "Thumbnails\\DoorController.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "DoorController",        // 0xDD01
  2 CTString m_strDescription = "",
  3 CEntityPointer m_penTarget1 "Target1" 'T' COLOR(0xFF00FFFF),
  4 CEntityPointer m_penTarget2 "Target2" COLOR(0xFF00FFFF),
  5 FLOAT m_fWidth "Width" 'W' COLOR(0x7F0000FF) = 2.0f,
  6 FLOAT m_fHeight "Height" 'H' COLOR(0x7F0000FF) = 3.0f,
  7 BOOL m_bPlayersOnly "Players Only" 'P' COLOR(0x7F0000FF) = TRUE,
  8 enum DoorType m_dtType "Type" 'Y' COLOR(0x7F0000FF) = DT_AUTO,
  9 CTStringTrans m_strLockedMessage "Locked message" 'L' COLOR(0x7F0000FF) = "",
 13 CEntityPointer m_penLockedTarget "Locked target" COLOR(0x7F007FFF),           // 0xDD0D
 12 enum KeyItemType m_kitKey "Key" 'K' COLOR(0x7F0000FF) = KIT_BOOKOFWISDOM,
 14 BOOL m_bTriggerOnAnything "Trigger on anything" COLOR(0x7F0000FF) = FALSE,
 15 BOOL m_bActive "Active" 'A' COLOR(0x7F0000FF) = TRUE,                          // 0xDD0F
 10 BOOL m_bLocked = FALSE,
 11 CEntityPointer m_penCaused,                                                     // 0xDD0B

components:
  1 model   MODEL_DOORCONTROLLER   "Models\\Editor\\DoorController.mdl",
  2 texture TEXTURE_DOORCONTROLLER "Models\\Editor\\DoorController.tex",

functions:
  CEntity *GetTarget(void) const
  {
    return m_penTarget1;
  }

  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CDoorController *)this)->m_strDescription;
    if (m_penTarget1 == NULL) {
      strDescription = "-><none>";
    } else if (m_penTarget2 == NULL) {
      strDescription.PrintF("->%s", m_penTarget1->GetName().str_String);
    } else {
      strDescription.PrintF("->%s,%s", m_penTarget1->GetName().str_String, m_penTarget2->GetName().str_String);
    }
    return m_strDescription;
  }

  // A stretched level has a volume of the same proportions; mirroring changes nothing.
  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_fWidth *= fStretch;
    m_fHeight *= fStretch;
  }

  // Who may open an auto door or be told that the door is shut.
  BOOL CanReactOnEntity(CEntity *pen)
  {
    if (pen == NULL || !(pen->GetFlags() & ENF_ALIVE)) {
      return FALSE;
    }
    return !m_bPlayersOnly || IsDerivedFromClass(pen, "Player");
  }

  // Both doors, each when set.
  void TriggerDoors(CEntity *penCaused)
  {
    m_penCaused = penCaused;
    SendToTarget(m_penTarget1, EET_TRIGGER_EVENT, penCaused);
    SendToTarget(m_penTarget2, EET_TRIGGER_EVENT, penCaused);
  }

  // A passer that finds the door shut: the message, when there is one, and the locked target.
  void TellLocked(CEntity *penPasser)
  {
    if (m_strLockedMessage != "") {
      PrintCenterMessage(this, penPasser, TranslateConst(m_strLockedMessage, 0), 3.0f, MS_INFO);
    }
    SendToTarget(m_penLockedTarget, EET_TRIGGER_EVENT, penPasser);
  }

  // The key of a locked door is used up by the player that holds it; a key outside the enum
  // matches none.
  BOOL TakeKey(CEntity *penPlayer)
  {
    const INDEX iKey = (INDEX)m_kitKey;
    INDEX *piKeys = PropertyByID<INDEX>(penPlayer, CEntityProperty::EPT_INDEX, PLAYER_KEYS);
    if (iKey < 0 || iKey > 15) {
      return FALSE;
    }
    const ULONG ulKey = (ULONG)1 << iKey;
    if (!((ULONG)*piKeys & ulKey)) {
      return FALSE;
    }
    *piKeys = (INDEX)((ULONG)*piKeys & ~ulKey);
    return TRUE;
  }

procedures:
  DoorAuto() {
    if (m_bActive) {
      jump DoorAutoActive();
    } else {
      jump DoorAutoInactive();
    }
  }

  DoorAutoActive() {
    wait() {
      on (EPass ePass) : {
        if (CanReactOnEntity(ePass.penOther)) {
          TriggerDoors(ePass.penOther);
        }
        resume;
      }
      on (EDeactivate) : {
        m_bActive = FALSE;
        jump DoorAutoInactive();
      }
      otherwise () : {
        resume;
      }
    }
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
    autowait(0.0f);
  }

  DoorAutoInactive() {
    wait() {
      on (EActivate) : {
        m_bActive = TRUE;
        jump DoorAutoActive();
      }
      otherwise () : {
        resume;
      }
    }
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
    autowait(0.0f);
  }

  DoorDummy() {
    wait() {
      otherwise () : {
        resume;
      }
    }
  }

  DoorTriggered() {
    wait() {
      on (ETrigger eTrigger) : {
        TriggerDoors(eTrigger.penCaused);
        jump DoorDummy();
      }
      on (EPass ePass) : {
        if (CanReactOnEntity(ePass.penOther)) {
          TellLocked(ePass.penOther);
        }
        resume;
      }
      otherwise () : {
        resume;
      }
    }
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
    autowait(0.0f);
  }

  DoorLocked() {
    wait() {
      on (EPass ePass) : {
        if (!IsDerivedFromClass(ePass.penOther, "Player")) {
          resume;
        }
        if (TakeKey(ePass.penOther)) {
          TriggerDoors(ePass.penOther);
          jump DoorAuto();
        }
        SendToTarget(m_penLockedTarget, EET_TRIGGER_EVENT, ePass.penOther);
        resume;
      }
      otherwise () : {
        resume;
      }
    }
    // never reached: the ids the state's continuations keep in saved games
    autowait(0.0f);
    autowait(0.0f);
  }

  DoorTriggeredAuto() {
    wait() {
      on (EPass ePass) : {
        if (CanReactOnEntity(ePass.penOther)) {
          TellLocked(ePass.penOther);
        }
        resume;
      }
      on (ETrigger) : {
        jump DoorAuto();
      }
      otherwise () : {
        resume;
      }
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0x00200810);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fWidth, m_fHeight, m_fWidth));
    SetModel(MODEL_DOORCONTROLLER);
    SetModelMainTexture(TEXTURE_DOORCONTROLLER);
    ModelChangeNotify();

    autowait(0.1f);

    switch (m_dtType) {
      case DT_TRIGGERED: jump DoorTriggered();
      case DT_LOCKED: jump DoorLocked();
      case DT_TRIGGEREDAUTO: jump DoorTriggeredAuto();
      case DT_AUTO: jump DoorAuto();
    }
    return;
  }
};
