206
%{
#include <Engine/Entities/Entity.h>
#include <Felmor/World/Common/Properties.h>

#define PROJECTILE_LAUNCHER 0x1F501   // the projectile's launcher

// Filters for the entity found inside the field.
static BOOL ConsiderAll(CEntity *pen)
{
  return TRUE;
}

static BOOL ConsiderPlayers(CEntity *pen)
{
  return IsDerivedFromClass(pen, "Player");
}
%}

uses "Engine/Entities/FieldSettings";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

// An invisible volume that sends an event when a player (or anything, if asked) enters it, and,
// with an exit check time, another once nothing that counts is inside any more. It may also be a
// wall only players pass, on which the creatures' projectiles burst.
class CTouchField : CRationalEntity {
name "Touch Field";
thumbnail "Thumbnails\\TouchField.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7f0000ff) = "Touch Field",            // 0xCE01
  2 CEntityPointer m_penEnter "Enter Target" 'T' COLOR(0x8c2717ff),
  3 enum EventEType m_eetEnter "Enter Event" 'E' COLOR(0x7f0000ff) = EET_TRIGGER_EVENT,
  7 CEntityPointer m_penExit "Exit Target" COLOR(0x7f0000ff),
  8 enum EventEType m_eetExit "Exit Event" COLOR(0x7f0000ff) = EET_TRIGGER_EVENT,
  4 BOOL m_bActive "Active" 'A' COLOR(0x7f0000ff) = TRUE,
  5 BOOL m_bPlayersOnly "Players only" 'P' COLOR(0x7f0000ff) = TRUE,
  6 FLOAT m_tmExitCheck "Exit check time" 'X' COLOR(0x7f0000ff) = 0.0f,
  9 BOOL m_bBlockNonPlayers "Block non-players" 'B' COLOR(0x7f0000ff) = FALSE,
100 CEntityPointer m_penLastIn,                                                    // 0xCE64

{
  CFieldSettings m_fsField;   // how the editor shows the field; made when first asked for
}

components:
  1 texture TEXTURE_FIELD "Models\\Editor\\CollisionBox.tex",

functions:
  void SetupFieldSettings(void)
  {
    m_fsField.fs_toTexture.SetData(GetTextureDataForComponent(TEXTURE_FIELD));
    m_fsField.fs_colColor = 0xFFFFFFFF;
  }

  CFieldSettings *GetFieldSettings(void)
  {
    if (m_fsField.fs_toTexture.GetData() == NULL) {
      SetupFieldSettings();
    }
    return &m_fsField;
  }

  // A creature's projectile meets the field as a wall: it is told it touched it.
  void StopProjectile(CEntity *pen)
  {
    if (!m_bBlockNonPlayers || !IsOfClass(pen, "Projectile")) {
      return;
    }
    CEntityPointer *ppenLauncher = PropertyByID<CEntityPointer>(pen, CEntityProperty::EPT_ENTITYPTR, PROJECTILE_LAUNCHER);
    CEntity *penLauncher = ppenLauncher == NULL ? NULL : (CEntity *)*ppenLauncher;
    if (penLauncher != NULL && IsOfClass(penLauncher, "Player")) {
      return;
    }
    EPass ePass;
    ePass.penOther = this;
    pen->SendEvent(ePass);
  }

procedures:
  WaitingEntry() {
    m_bActive = TRUE;
    wait() {
      on (EBegin) : {
        resume;
      }
      on (EDeactivate) : {
        jump Frozen();
      }
      on (EPass ePass) : {
        CEntity *penOther = ePass.penOther;
        StopProjectile(penOther);
        if (m_bPlayersOnly && !IsDerivedFromClass(penOther, "Player")) {
          resume;
        }
        SendToTarget(m_penEnter, m_eetEnter, penOther);
        if (m_tmExitCheck > 0.0f) {
          m_penLastIn = penOther;
          jump WaitingExit();
        }
        resume;
      }
    }
  }

  WaitingExit() {
    while (TRUE) {
      wait(m_tmExitCheck) {
        on (EBegin) : {
          resume;
        }
        on (EDeactivate) : {
          jump Frozen();
        }
        on (ETimer) : {
          stop;
        }
      }
      CEntity *penIn = TouchingEntity(m_bPlayersOnly ? ConsiderPlayers : ConsiderAll, m_penLastIn);
      if (penIn == NULL) {
        SendToTarget(m_penExit, m_eetExit, m_penLastIn);
        jump WaitingEntry();
      }
      m_penLastIn = penIn;
    }
  }

  Frozen() {
    m_bActive = FALSE;
    wait() {
      on (EBegin) : {
        resume;
      }
      on (EActivate) : {
        jump WaitingEntry();
      }
    }
  }

  Main() {
    InitAsFieldBrush();
    SetPhysicsFlags(0);
    if (m_bBlockNonPlayers) {
      SetCollisionFlags(0x10C43801);
    } else {
      SetCollisionFlags(0x00200801);
    }
    if (m_bActive) {
      jump WaitingEntry();
    } else {
      jump Frozen();
    }
  }
};
