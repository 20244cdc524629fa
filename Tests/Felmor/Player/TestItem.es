30002
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Player/HealthItem";

// An item whose row of the collection a test chooses: the session word that makes it stay, and
// whether it always goes when taken. It offers a player the health of its value, and counts the
// touches its collection was handed.
class export CTestItem : CItem {
name "TestItem";
thumbnail "";

properties:
  1 INDEX m_iStayWord = -1,         // 0x753201: the session word that makes it stay; -1 never
  2 BOOL m_bAlwaysGoes = FALSE,     // 0x753202: taken, it goes even where it stays
  3 INDEX m_ctCollected = 0,        // 0x753203

components:
  1 sound SOUND_PICK "Sounds\\Player\\Info.wav",
  2 texture TEXTURE_FLARE "Models\\Effects\\Debris\\Flesh\\FleshRed.tex",   // any texture of the game's data

functions:

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    m_ctCollected++;
    const BOOL bStays = m_iStayWord >= 0 && GetSessionWord(m_iStayWord) != 0;
    EHealth eHealth;
    eHealth.fHealth = m_fValue;
    eHealth.bOverTopHealth = FALSE;
    if (!CollectItem(epass.penOther, bStays, eHealth, "PU_Health", SOUND_PICK, 1.0f)) {
      return;
    }
    if (m_bAlwaysGoes || !bStays || m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    Initialize();
    jump CItem::ItemLoop();
  }
};
