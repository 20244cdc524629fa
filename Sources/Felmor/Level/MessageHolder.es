226
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

// Gives a player a computer message: the one who caused a trigger, the one who reads it with
// Use from close by, or one who starts at a player start marker that names a chain of holders
// (the last two are the player's own doing, from these properties).
class CMessageHolder : CRationalEntity {
name "MessageHolder";
thumbnail "Thumbnails\\MessageHolder.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "MessageHolder", // 0xE201
  3 CTString m_strDescription = "",                     // 0xE203
  2 CTFileName m_fnmMessage "Message" 'M' COLOR(0x7F0000FF) = CTString(""), // 0xE202
  4 FLOAT m_fDistance "Distance" 'D' COLOR(0x7F0000FF) = 2.0f,            // 0xE204
  5 BOOL m_bActive "Active" 'A' COLOR(0x7F0000FF) = TRUE,                 // 0xE205
  6 CEntityPointer m_penNext "Next" 'X' COLOR(0x7F0000FF),                // 0xE206

components:
  1 model   MODEL_MESSAGEHOLDER   "Models\\Editor\\MessageHolder.mdl",
  2 texture TEXTURE_MESSAGEHOLDER "Models\\Editor\\MessageHolder.tex",

functions:
  // The message file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CMessageHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmMessage.FileName().str_String);
    return m_strDescription;
  }

  // The message goes to the player to credit; with no player in the game nobody gets it.
  void GiveMessage(CEntity *penCaused)
  {
    CEntity *penPlayer = FixupCausedToPlayer(this, penCaused, TRUE);
    if (penPlayer == NULL) {
      return;
    }
    EComputerMessage eMessage;
    eMessage.fnmMessage = m_fnmMessage;
    penPlayer->SendEvent(eMessage);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MESSAGEHOLDER);
    SetModelMainTexture(TEXTURE_MESSAGEHOLDER);

    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : {
        m_bActive = TRUE;
        resume;
      }
      on (EDeactivate) : {
        m_bActive = FALSE;
        resume;
      }
      on (ETrigger eTrigger) : {
        if (m_bActive) {
          GiveMessage(eTrigger.penCaused);
        }
        resume;
      }
    }
  }
};
