339
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Felmor/World/Common/Properties.h>

// the music holder's enemy counter, which the HUD's bar shows
#define PROPERTYID_MUSICHOLDER_COUNTER 0xDE66
%}

uses "Felmor/World/Global";

// Counts down the enemies of a fight: every trigger (the death targets of the fight's enemies)
// takes one off. While it counts, the level's music holder points at it and the HUD shows the
// remaining fraction as a bar.
class CEnemyCounter : CRationalEntity {
name "EnemyCounter";
thumbnail "Thumbnails\\Counter.tbn";
features "HasName", "IsTargetable";

properties:
  1 CEntityPointer m_penMainMusicHolder,               // 0x15301: found by name on first use
  2 CTString m_strName "Name" 'N' = "",                // 0x15302
  4 INDEX m_iCountStart "Count start" 'A' = 100,       // 0x15304
  5 INDEX m_iCount = -1,                               // 0x15305: -1 never started, 0 stopped

components:
  0 sound   SOUND_SELECT  "Sounds\\Menu\\Select.wav",  // 0x15300: never played
  1 model   MODEL_COUNTER "Models\\Editor\\Axis.mdl",  // 0x15301
  2 texture TEXTURE_COUNTER "Models\\Editor\\Vector.tex",  // 0x15302

functions:
  // The level's music holder, looked up once; NULL when the level has none.
  CEntity *GetMusicHolder(void)
  {
    if (m_penMainMusicHolder == NULL) {
      m_penMainMusicHolder = _pNetwork->GetEntityWithName("MusicHolder", 0);
    }
    return m_penMainMusicHolder;
  }

  // The holder's counter pointer; NULL without a holder or when it has no such property.
  CEntityPointer *HolderCounter(void)
  {
    return PropertyByID<CEntityPointer>(GetMusicHolder(), CEntityProperty::EPT_ENTITYPTR, PROPERTYID_MUSICHOLDER_COUNTER);
  }

  void StartCounting(void)
  {
    if (GetMusicHolder() == NULL) {
      return;
    }
    CEntityPointer *ppenCounter = HolderCounter();
    if (ppenCounter != NULL) {
      *ppenCounter = this;
    }
    m_iCount = m_iCountStart;
  }

  void CountOne(void)
  {
    if (m_iCount > 0) {
      m_iCount--;
    }
  }

  // The count ends, and the holder lets go of whichever counter it points at.
  void StopCounting(void)
  {
    if (GetMusicHolder() == NULL) {
      return;
    }
    m_iCount = 0;
    CEntityPointer *ppenCounter = HolderCounter();
    if (ppenCounter != NULL) {
      *ppenCounter = NULL;
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_COUNTER);
    SetModelMainTexture(TEXTURE_COUNTER);

    // the level's entities are all there after this
    autowait(0.1f);

    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        StartCounting();
        resume;
      }
      on (ETrigger) : {
        if (m_iCount == -1) {
          StartCounting();
        }
        CountOne();
        if (m_iCount == 0) {
          StopCounting();
        }
        resume;
      }
      on (EStop) : {
        StopCounting();
        resume;
      }
      otherwise () : { resume; }
    }
  }
};
