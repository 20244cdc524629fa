804
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum ArmorItemType {
  0 ARIT_SHARD "Shard",
  1 ARIT_SMALL "Small",
  2 ARIT_MEDIUM "Medium",
  3 ARIT_STRONG "Strong",
  4 ARIT_SUPER "Super",
  5 ARIT_HELM "Helm",
};

// Armour offered to a player, and whether it may go past the normal maximum.
event EArmor {   // 0x3240000
  FLOAT fArmor,
  BOOL bOverTopArmor,
};

%{
// What each type of armour item is: its box, amount, delay, look, sound and sparkle.
struct ArmorItemRow {
  INDEX arir_iBox;
  FLOAT arir_fValue;
  BOOL arir_bOverTop;
  FLOAT arir_tmRespawn;
  const char *arir_strDescription;    // printed with the amount and the delay
  FLOAT arir_fFlareHeight;
  FLOAT3D arir_vFlareStretch;
  FLOAT arir_fStretch;
  const char *arir_strFeedback;
  const char *arir_strStatistics;     // after "Armor" in the world's statistics
  FLOAT arir_fParticleSize, arir_fParticleHeight;
  INDEX arir_ctParticles;
};
static const ArmorItemRow _aarirArmorItems[] = {
  {0, 1.0f, TRUE, 10.0f, "Shard - H:%g  T:%g", 0.4f, FLOAT3D(1.0f, 1.0f, 0.3f), 0.5625f, "PU_ArmourShard", " shard",
   0.5625f, 0.5625f, 8},
  {1, 25.0f, FALSE, 10.0f, "Small - H:%g  T:%g", 0.6f, FLOAT3D(2.0f, 2.0f, 0.5f), 2.0f, "PU_ArmourSmall", " small",
   0.75f, 0.75f, 32},
  {1, 50.0f, FALSE, 25.0f, "Medium - H:%g  T:%g", 1.0f, FLOAT3D(3.0f, 3.0f, 0.5f), 2.0f, "PU_ArmourMedium", " medium",
   1.125f, 1.125f, 64},
  {1, 100.0f, FALSE, 60.0f, "Strong - H:%g  T:%g", 0.75f, FLOAT3D(3.5f, 3.5f, 1.0f), 2.5f, "PU_ArmourStrong", " strong",
   1.5f, 0.9375f, 96},
  {1, 200.0f, TRUE, 120.0f, "Super - H:%g  T:%g", 0.75f, FLOAT3D(3.0f, 3.0f, 1.0f), 2.5f, "PU_ArmourSuper", " super",
   1.875f, 1.125f, 128},
  {0, 5.0f, FALSE, 10.0f, "Helm - H:%g  T:%g", 0.5f, FLOAT3D(1.5f, 1.5f, 0.4f), 0.65625f, "PU_ArmourHelm", " helm",
   0.65625f, 0.65625f, 16},
};
// The row of a type, NULL for a type outside them.
static const ArmorItemRow *ArmorRow(INDEX iType)
{
  return iType >= 0 && iType <= 5 ? &_aarirArmorItems[iType] : NULL;
}
%}

// Armour to pick up: a shard, a small, medium or strong piece, a helm, or the super armour that
// goes past the normal maximum.
class CArmorItem : CItem {
name "Armor Item";
thumbnail "Thumbnails\\ArmorItem.tbn";

properties:
  1 enum ArmorItemType m_aritType "Type" = ARIT_SHARD,   // 0x32401
  2 BOOL m_bOverTopArmor = FALSE,                        // 0x32402: may exceed the normal maximum
  3 INDEX m_iSoundComponent = 0,                         // 0x32403: the pick-up sound

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_1 "Models\\Items\\Armor\\Armor_1.mdl",
  2 texture TEXTURE_1 "Models\\Items\\Armor\\Armor_1.tex",
 10 model MODEL_25 "Models\\Items\\Armor\\Armor_25.mdl",
 11 texture TEXTURE_25 "Models\\Items\\Armor\\Armor_25.tex",
 20 model MODEL_50 "Models\\Items\\Armor\\Armor_50.mdl",
 21 texture TEXTURE_50 "Models\\Items\\Armor\\Armor_50.tex",
 22 model MODEL_100 "Models\\Items\\Armor\\Armor_100.mdl",
 23 texture TEXTURE_100 "Models\\Items\\Armor\\Armor_100.tex",
 40 model MODEL_200 "Models\\Items\\Armor\\Armor_200.mdl",
 41 texture TEXTURE_200 "Models\\Items\\Armor\\Armor_200.tex",
 50 model MODEL_5 "ModelsMP\\Items\\Armor\\Armor_5.mdl",
 51 texture TEXTURE_5 "ModelsMP\\Items\\Armor\\Armor_5.tex",
100 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
101 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
200 texture TEX_REFL_LIGHTMETAL01 "Models\\ReflectionTextures\\LightMetal01.tex",
210 texture TEX_SPEC_MEDIUM "Models\\SpecularTextures\\Medium.tex",
301 sound SOUND_SHARD "Sounds\\Items\\ArmourShard.wav",
302 sound SOUND_SMALL "Sounds\\Items\\ArmourSmall.wav",
303 sound SOUND_MEDIUM "Sounds\\Items\\ArmourMedium.wav",
304 sound SOUND_STRONG "Sounds\\Items\\ArmourStrong.wav",
305 sound SOUND_SUPER "Sounds\\Items\\ArmourSuper.wav",
306 sound SOUND_HELM "SoundsMP\\Items\\ArmourHelm.wav",

functions:
  void Precache(void)
  {
    if (ArmorRow(m_aritType) != NULL) {
      PrecacheSound(SOUND_SHARD + m_aritType);
    }
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = "Armor";
    if (ArmorRow(m_aritType) != NULL) {
      pes->es_strName += ArmorRow(m_aritType)->arir_strStatistics;
    }
    pes->es_ctCount = 1;
    pes->es_ctAmmount = INDEX(m_fValue);
    pes->es_fValue = m_fValue * 2;
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    const ArmorItemRow *parir = ArmorRow(m_aritType);
    if (parir != NULL) {
      Particles_Emanate(this, parir->arir_fParticleSize, parir->arir_fParticleHeight, PT_STAR04, parir->arir_ctParticles,
                        7.0f);
    }
  }

  // Where the session allows no armour items, those the level's logic does not need go.
  void AdjustDifficulty(void)
  {
    if (!GetSessionWord(SESSION_ARMOR_ITEMS) && m_penTarget == NULL) {
      Destroy();
    }
  }

  void SetProperties(void)
  {
    const ArmorItemRow *parir = ArmorRow(m_aritType);
    if (parir == NULL) {
      return;
    }
    ForceCollisionBoxIndexChange(parir->arir_iBox);
    m_fValue = parir->arir_fValue;
    m_bOverTopArmor = parir->arir_bOverTop;
    m_iSoundComponent = SOUND_SHARD + m_aritType;
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : parir->arir_tmRespawn;
    m_strDescription.PrintF(parir->arir_strDescription, m_fValue, m_fRespawnTime);
    switch (m_aritType) {
      case ARIT_SHARD: AddItem(MODEL_1, TEXTURE_1, 0, TEX_SPEC_MEDIUM, 0); break;
      case ARIT_SMALL: AddItem(MODEL_25, TEXTURE_25, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case ARIT_MEDIUM: AddItem(MODEL_50, TEXTURE_50, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case ARIT_STRONG: AddItem(MODEL_100, TEXTURE_100, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case ARIT_SUPER: AddItem(MODEL_200, TEXTURE_200, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case ARIT_HELM: AddItem(MODEL_5, TEXTURE_5, 0, TEX_SPEC_MEDIUM, 0); break;
      default: break;
    }
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, parir->arir_fFlareHeight, 0.0f), parir->arir_vFlareStretch);
    StretchItem(FLOAT3D(parir->arir_fStretch, parir->arir_fStretch, parir->arir_fStretch));
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    const BOOL bStays = GetSessionWord(SESSION_HEALTH_STAYS) != 0;
    EArmor eArmor;
    eArmor.fArmor = m_fValue;
    eArmor.bOverTopArmor = m_bOverTopArmor;
    const ArmorItemRow *parir = ArmorRow(m_aritType);
    if (!CollectItem(epass.penOther, bStays, eArmor, parir != NULL ? parir->arir_strFeedback : NULL, m_iSoundComponent,
                     1.0f)) {
      return;
    }
    if (!bStays || m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    Initialize();
    StartModelAnim(1, APF_LOOPING | APF_NORESTART);
    SetProperties();
    jump CItem::ItemLoop();
  }
};
