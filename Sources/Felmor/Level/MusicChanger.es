225
%{
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Level/MusicHolder";

// Gives the level's music holder a new track or volume for a music type when triggered.
class CMusicChanger : CRationalEntity {
name "MusicChanger";
thumbnail "Thumbnails\\MusicChanger.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",                     // 0xE101
  2 CTString m_strDescription = "",                                            // 0xE102
  3 CTFileName m_fnMusic "Music" 'M' COLOR(0x7F0000FF) = CTString(""),        // 0xE103
  4 FLOAT m_fVolume "Volume" 'V' COLOR(0x7F0000FF) = 1.0f,                    // 0xE104
  5 enum MusicType m_mtType "Type" 'Y' COLOR(0x7F0000FF) = MT_EVENT,          // 0xE105
  6 BOOL m_bForceStart "Force start" 'F' COLOR(0x7F0000FF) = TRUE,            // 0xE106

components:
  1 model   MODEL_MUSICCHANGER   "Models\\Editor\\MusicChanger.mdl",
  2 texture TEXTURE_MUSICCHANGER "Models\\Editor\\MusicChanger.tex",

functions:
  const CTString &GetDescription(void) const
  {
    return m_strDescription;
  }

  void ChangeMusic(void)
  {
    CEntity *penHolder = _pNetwork->GetEntityWithName("MusicHolder", 0);
    if (penHolder == NULL) {
      CPrintF("No MusicHolder on this level, cannot change music!\n");
      return;
    }
    EChangeMusic eChange;
    eChange.mtType = m_mtType;
    eChange.fnMusic = m_fnMusic;
    eChange.fVolume = m_fVolume;
    eChange.bForceStart = m_bForceStart;
    penHolder->SendEvent(eChange);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MUSICCHANGER);
    SetModelMainTexture(TEXTURE_MUSICCHANGER);
    m_strDescription.PrintF("%s: %s (%g)", MusicType_enum.NameForValue(INDEX(m_mtType)),
                            m_fnMusic.FileName().str_String, m_fVolume);

    // the holder starts first
    autowait(0.1f);

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : {
        ChangeMusic();
        resume;
      }
    }
  }
};
