231
%{
#include <Engine/Entities/Entity.h>
%}

uses "Engine/Entities/AutoPrecache";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

// Gives the player who caused a trigger a voice message to play, a set number of times at most.
class CVoiceHolder : CRationalEntity {
name "VoiceHolder";
thumbnail "Thumbnails\\VoiceHolder.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7f0000ff) = "VoiceHolder",       // 0xE701
  3 CTString m_strDescription = "",                                        // 0xE703
  2 CTFileName m_fnmMessage "Message" 'M' COLOR(0x7f0000ff) = CTString(""), // 0xE702
  5 BOOL m_bActive "Active" 'A' COLOR(0x7f0000ff) = TRUE,                  // 0xE705
  6 INDEX m_ctMaxTrigs "Max trigs" 'X' COLOR(0x7f0000ff) = 1,             // 0xE706: 0 or less, no limit

{
  CAutoPrecacheSound m_aps;
}

components:
  1 model   MODEL_VOICEHOLDER   "Models\\Editor\\VoiceHolder.mdl",
  2 texture TEXTURE_VOICEHOLDER "Models\\Editor\\VoiceHolder.tex",

functions:
  // The message file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CVoiceHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmMessage.FileName().str_String);
    return m_strDescription;
  }

  void Precache(void)
  {
    m_aps.Precache(m_fnmMessage);
  }

  // With no player in the game nobody hears it; the trigger counts all the same.
  void GiveMessage(CEntity *penCaused)
  {
    CEntity *penPlayer = FixupCausedToPlayer(this, penCaused, TRUE);
    if (penPlayer != NULL) {
      EVoiceMessage eMessage;
      eMessage.fnmMessage = m_fnmMessage;
      penPlayer->SendEvent(eMessage);
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_VOICEHOLDER);
    SetModelMainTexture(TEXTURE_VOICEHOLDER);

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
        if (!m_bActive) {
          resume;
        }
        GiveMessage(eTrigger.penCaused);
        if (m_ctMaxTrigs > 0) {
          m_ctMaxTrigs--;
          if (m_ctMaxTrigs == 0) {
            Destroy();
            stop;
          }
        }
        resume;
      }
    }
    return;
  }
};
