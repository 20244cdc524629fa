808
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>

#include <Felmor/World/Common/Properties.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum PowerUpItemType {
  0 PUIT_INVISIB "Invisibility",
  1 PUIT_INVULNER "Invulnerability",
  2 PUIT_DAMAGE "ZelkorDamage",
  3 PUIT_SPEED "ZelkorSpeed",
  4 PUIT_BOMB "ZelkorBomb",
};

// The power-up a player is given.
event EPowerUp {   // 0x3280000
  enum PowerUpItemType puitType,
};

%{
// A player carries at most this many bombs.
#define POWERUP_MAX_BOMBS 3
#define PLAYER_BOMBS_PROPERTY 0x191BE   // the player's bombs, an INDEX

// What each type of power-up is: its delay, name, stretch and feedback.
struct PowerUpItemRow {
  FLOAT puir_tmRespawn;
  const char *puir_strDescription;
  FLOAT puir_fStretch;
  const char *puir_strFeedback;
  const char *puir_strStatistics;     // its line in the world's statistics
};
static const PowerUpItemRow _apuirPowerUps[] = {
  {40.0f, "Invisibility", 0.75f, "PU_Invulnerability", "PowerUp invisibility"},
  {60.0f, "Invulnerability", 0.75f, "PU_Invulnerability", "PowerUp invulnerability"},
  {40.0f, "ZelkorDamage", 0.75f, "PU_Invulnerability", "PowerUp zelkor damage"},
  {40.0f, "ZelkorSpeed", 0.75f, "PU_FastShoes", "PowerUp zelkor speed"},
  {40.0f, "Zelkor Bomb!", 3.0f, "PU_ZelkorBomb", "Zelkor Bomb!"},
};
// The row of a type, NULL for a type outside them.
static const PowerUpItemRow *PowerUpRow(INDEX iType)
{
  return iType >= 0 && iType <= 4 ? &_apuirPowerUps[iType] : NULL;
}
%}

// A power-up to pick up: invisibility, invulnerability, extra damage, extra speed or a bomb. It
// stays for every player, each of whom may take it once.
class CPowerUpItem : CItem {
name "PowerUp Item";
thumbnail "Thumbnails\\PowerUpItem.tbn";

properties:
  1 enum PowerUpItemType m_puitType "Type" = PUIT_INVULNER,   // 0x32801

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_INVISIB "ModelsMP\\Items\\PowerUps\\Invisibility\\Invisibility.mdl",
 10 model MODEL_INVULNER "ModelsMP\\Items\\PowerUps\\Invulnerability\\Invulnerability.mdl",
 20 model MODEL_DAMAGE "ModelsMP\\Items\\PowerUps\\ZelkorDamage\\ZelkorDamage.mdl",
 21 texture TEXTURE_DAMAGE "ModelsMP\\Items\\PowerUps\\ZelkorDamage\\ZelkorDamage.tex",
 30 model MODEL_SPEED "ModelsMP\\Items\\PowerUps\\ZelkorSpeed\\ZelkorSpeed.mdl",
 31 texture TEXTURE_SPEED "ModelsMP\\Items\\PowerUps\\ZelkorSpeed\\ZelkorSpeed.tex",
 40 model MODEL_BOMB "ModelsMP\\Items\\PowerUps\\ZelkorBomb\\ZelkorBomb.mdl",
 41 texture TEXTURE_BOMB "ModelsMP\\Items\\PowerUps\\ZelkorBomb\\ZelkorBomb.tex",
 50 texture TEX_SPEC_STRONG "ModelsMP\\SpecularTextures\\Strong.tex",
 51 texture TEX_SPEC_MEDIUM "ModelsMP\\SpecularTextures\\Medium.tex",
 52 texture TEX_REFL_LIGHTMETAL01 "ModelsMP\\ReflectionTextures\\LightMetal01.tex",
 53 texture TEX_REFL_GOLD01 "ModelsMP\\ReflectionTextures\\Gold01.tex",
 54 texture TEX_REFL_PURPLE01 "ModelsMP\\ReflectionTextures\\Purple01.tex",
 55 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
 56 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
301 sound SOUND_PICKUP "SoundsMP\\Items\\PowerUp.wav",
305 sound SOUND_BOMB "SoundsMP\\Items\\ZelkorBomb.wav",

functions:
  // The pick-up sound of the item's type, 0 for none.
  SLONG PickSound(void)
  {
    const INDEX iType = m_puitType;
    return iType >= 0 && iType <= 3 ? SOUND_PICKUP : iType == PUIT_BOMB ? SOUND_BOMB : 0;
  }

  void Precache(void)
  {
    if (PickSound() != 0) {
      PrecacheSound(PickSound());
    }
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = PowerUpRow(m_puitType) != NULL ? PowerUpRow(m_puitType)->puir_strStatistics : "PowerUp";
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 0;
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    switch (m_puitType) {
      case PUIT_INVISIB: Particles_Stardust(this, 1.5f, 0.75f, PT_STAR08, 320); break;
      case PUIT_INVULNER: Particles_Stardust(this, 1.5f, 0.75f, PT_STAR08, 192); break;
      case PUIT_DAMAGE:
      case PUIT_SPEED: Particles_Stardust(this, 0.75f, 0.5625f, PT_STAR08, 128); break;
      case PUIT_BOMB: Particles_Atomic(this, 1.5f, 1.9f, PT_STAR05, 12); break;
      default: break;
    }
  }

  void SetProperties(void)
  {
    const PowerUpItemRow *ppuir = PowerUpRow(m_puitType);
    if (ppuir == NULL) {
      return;
    }
    StartModelAnim(1, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(2);
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : ppuir->puir_tmRespawn;
    m_strDescription = ppuir->puir_strDescription;
    switch (m_puitType) {
      case PUIT_INVISIB: AddItem(MODEL_INVISIB, TEX_REFL_LIGHTMETAL01, 0, TEX_SPEC_STRONG, 0); break;
      case PUIT_INVULNER: AddItem(MODEL_INVULNER, TEX_REFL_GOLD01, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case PUIT_DAMAGE: AddItem(MODEL_DAMAGE, TEXTURE_DAMAGE, 0, TEX_SPEC_STRONG, 0); break;
      case PUIT_SPEED: AddItem(MODEL_SPEED, TEXTURE_SPEED, 0, 0, 0); break;
      case PUIT_BOMB: AddItem(MODEL_BOMB, TEXTURE_BOMB, 0, 0, 0); break;
      default: break;
    }
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.2f, 0.0f), FLOAT3D(1.0f, 1.0f, 0.3f));
    StretchItem(FLOAT3D(ppuir->puir_fStretch, ppuir->puir_fStretch, ppuir->puir_fStretch));
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    // a player who carries all the bombs he may leaves the bomb where it is, not marked
    if (m_puitType == PUIT_BOMB && IsOfClass(epass.penOther, "Player")) {
      const INDEX *piBombs = PropertyByID<INDEX>(epass.penOther, CEntityProperty::EPT_INDEX, PLAYER_BOMBS_PROPERTY);
      if (piBombs != NULL && *piBombs >= POWERUP_MAX_BOMBS) {
        return;
      }
    }
    EPowerUp ePowerUp;
    ePowerUp.puitType = m_puitType;
    const PowerUpItemRow *ppuir = PowerUpRow(m_puitType);
    if (!CollectItem(epass.penOther, TRUE, ePowerUp, ppuir != NULL ? ppuir->puir_strFeedback : NULL, PickSound(),
                     2.0f)) {
      return;
    }
    if (m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    Initialize();
    SetProperties();
    jump CItem::ItemLoop();
  }
};
