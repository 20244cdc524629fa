807
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

// The computer message a parchment gives.
event EMessageItem {   // 0x3270000
  CTFileName fnmMessage,
};

// A parchment that gives the player a computer message. It is taken once and never stays. Its own
// name and description stand beside the item's, which are what the world shows.
class CMessageItem : CItem {
name "MessageItem";
thumbnail "Thumbnails\\MessageItem.tbn";

properties:
  1 CTString m_strName "Name" = "MessageItem",   // 0x32701
  2 CTString m_strDescription = "",              // 0x32702: the message file's base name
  3 CTFileName m_fnmMessage "Message" = CTString(""),   // 0x32703: the message given
  4 INDEX m_iSoundComponent = 0,                 // 0x32704: the pick-up sound

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_ITEM "Models\\Items\\Pergament\\Pergament.mdl",
  2 texture TEXTURE_ITEM "Models\\Items\\Pergament\\Pergament.tex",
255 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
256 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
301 sound SOUND_KEY "Sounds\\Items\\Key.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_KEY);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = "Pergament";
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 1;
    pes->es_iScore = 0;
    return TRUE;
  }

  // A parchment sparkles in every kind of game and for every player.
  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL) {
      return;
    }
    Particles_Stardust(this, 0.9f, 0.7f, PT_STAR08, 32);
  }

  void SetProperties(void)
  {
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : 10.0f;
    m_strDescription = m_fnmMessage.FileName();
    AddItem(MODEL_ITEM, TEXTURE_ITEM, 0, 0, 0);
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.2f, 0.0f), FLOAT3D(1.0f, 1.0f, 0.3f));
    StretchItem(FLOAT3D(1.0f, 1.0f, 1.0f));
    m_iSoundComponent = SOUND_KEY;
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    EMessageItem eMessage;
    eMessage.fnmMessage = m_fnmMessage;
    if (!CollectItem(epass.penOther, FALSE, eMessage, NULL, m_iSoundComponent, 1.0f)) {
      return;
    }
    jump CItem::ItemReceived();
  }

  Main() {
    Initialize();
    StartModelAnim(1, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(0);
    SetProperties();
    jump CItem::ItemLoop();
  }
};
