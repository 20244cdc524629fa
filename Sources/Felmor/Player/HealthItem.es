801
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum HealthItemType {
  0 HIT_PILL "Pill",
  1 HIT_SMALL "Small",
  2 HIT_MEDIUM "Medium",
  3 HIT_LARGE "Large",
  4 HIT_SUPER "Super",
};

// Health offered to a player, and whether it may go past the normal maximum.
event EHealth {   // 0x3210000
  FLOAT fHealth,
  BOOL bOverTopHealth,
};

%{
// What each type of health item is: its box, amount, delay, look and sound.
struct HealthItemRow {
  INDEX hir_iBox;
  FLOAT hir_fValue;
  BOOL hir_bOverTop;
  FLOAT hir_tmRespawn;
  const char *hir_strDescription;     // printed with the amount and the delay
  FLOAT hir_fFlareHeight;
  FLOAT3D hir_vFlareStretch;
  FLOAT hir_fStretch;
  const char *hir_strFeedback;
};
static const HealthItemRow _ahirHealthItems[] = {
  {0, 1.0f, TRUE, 10.0f, "Pill - H:%g  T:%g", 0.2f, FLOAT3D(1.0f, 1.0f, 0.3f), 0.75f, "PU_HealthPill"},
  {1, 10.0f, FALSE, 10.0f, "Small - H:%g  T:%g", 0.4f, FLOAT3D(2.0f, 2.0f, 0.4f), 0.75f, "PU_HealthSmall"},
  {1, 25.0f, FALSE, 25.0f, "Medium - H:%g  T:%g", 0.6f, FLOAT3D(2.5f, 2.5f, 0.5f), 1.125f, "PU_HealthMedium"},
  {1, 50.0f, FALSE, 60.0f, "Large - H:%g  T:%g", 0.8f, FLOAT3D(2.8f, 2.8f, 1.0f), 0.9f, "PU_HealthLarge"},
  {1, 100.0f, TRUE, 120.0f, "Super - H:%g  T:%g", 1.0f, FLOAT3D(3.0f, 3.0f, 1.0f), 0.75f, "PU_HealthSuper"},
};
// The row of a type, NULL for a type outside them.
static const HealthItemRow *HealthRow(INDEX iType)
{
  return iType >= 0 && iType <= 4 ? &_ahirHealthItems[iType] : NULL;
}

// The names of the kinds in the statistics, after "Health".
static const char *_astrHealthSuffixes[] = {" pill", " small", " medium", " large", " super"};
%}

// Health to pick up: a pill, a small, medium or large flask, or the super health that goes past
// the normal maximum.
class CHealthItem : CItem {
name "Health Item";
thumbnail "Thumbnails\\HealthItem.tbn";

properties:
  1 enum HealthItemType m_hitType "Type" = HIT_SMALL,   // 0x32101
  2 BOOL m_bOverTopHealth = FALSE,                      // 0x32102: may exceed the normal maximum
  3 INDEX m_iSoundComponent = 0,                        // 0x32103: the pick-up sound

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_PILL "Models\\Items\\Health\\Pill\\Pill.mdl",
  2 texture TEXTURE_PILL "Models\\Items\\Health\\Pill\\Pill.tex",
  3 texture TEXTURE_PILL_BUMP "Models\\Items\\Health\\Pill\\PillBump.tex",
 10 model MODEL_SMALL "Models\\Items\\Health\\Small\\Small.mdl",
 11 texture TEXTURE_SMALL "Models\\Items\\Health\\Small\\Small.tex",
 20 model MODEL_MEDIUM "Models\\Items\\Health\\Medium\\Medium.mdl",
 21 texture TEXTURE_MEDIUM "Models\\Items\\Health\\Medium\\Medium.tex",
 30 model MODEL_LARGE "Models\\Items\\Health\\Large\\Large.mdl",
 31 texture TEXTURE_LARGE "Models\\Items\\Health\\Large\\Large.tex",
 40 model MODEL_SUPER "Models\\Items\\Health\\Super\\Super.mdl",
 41 texture TEXTURE_SUPER "Models\\Items\\Health\\Super\\Super.tex",
 50 texture TEX_SPEC_STRONG "Models\\SpecularTextures\\Strong.tex",
 51 texture TEX_SPEC_MEDIUM "Models\\SpecularTextures\\Medium.tex",
 52 texture TEX_REFL_LIGHTMETAL01 "Models\\ReflectionTextures\\LightMetal01.tex",
 53 texture TEX_REFL_GOLD01 "Models\\ReflectionTextures\\Gold01.tex",
 54 texture TEX_REFL_PURPLE01 "Models\\ReflectionTextures\\Purple01.tex",
 55 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
 56 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
301 sound SOUND_PILL "Sounds\\Items\\HealthPill.wav",
302 sound SOUND_SMALL "Sounds\\Items\\HealthSmall.wav",
303 sound SOUND_MEDIUM "Sounds\\Items\\HealthMedium.wav",
304 sound SOUND_LARGE "Sounds\\Items\\HealthLarge.wav",
305 sound SOUND_SUPER "Sounds\\Items\\HealthSuper.wav",

functions:
  void Precache(void)
  {
    switch (m_hitType) {
      case HIT_PILL: PrecacheSound(SOUND_PILL); break;
      case HIT_SMALL: PrecacheSound(SOUND_SMALL); break;
      case HIT_MEDIUM: PrecacheSound(SOUND_MEDIUM); break;
      case HIT_LARGE: PrecacheSound(SOUND_LARGE); break;
      case HIT_SUPER: PrecacheSound(SOUND_SUPER); break;
      default: break;
    }
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = "Health";
    if (HealthRow(m_hitType) != NULL) {
      pes->es_strName += _astrHealthSuffixes[m_hitType];
    }
    pes->es_ctCount = 1;
    pes->es_ctAmmount = INDEX(m_fValue);
    pes->es_fValue = m_fValue;
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    switch (m_hitType) {
      case HIT_PILL: Particles_Stardust(this, 0.675f, 0.525f, PT_STAR08, 32); break;
      case HIT_SMALL:
      case HIT_MEDIUM: Particles_Stardust(this, 0.75f, 0.5625f, PT_STAR08, 128); break;
      case HIT_LARGE: Particles_Stardust(this, 1.5f, 0.75f, PT_STAR08, 192); break;
      case HIT_SUPER: Particles_Stardust(this, 1.725f, 1.125f, PT_STAR08, 320); break;
      default: break;
    }
  }

  // Where the session allows no health items, those the level's logic does not need go.
  void AdjustDifficulty(void)
  {
    if (!GetSessionWord(SESSION_HEALTH_ITEMS) && m_penTarget == NULL) {
      Destroy();
    }
  }

  void SetProperties(void)
  {
    const HealthItemRow *phir = HealthRow(m_hitType);
    if (phir == NULL) {
      return;
    }
    StartModelAnim(1, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(phir->hir_iBox);
    m_fValue = phir->hir_fValue;
    m_bOverTopHealth = phir->hir_bOverTop;
    m_iSoundComponent = SOUND_PILL + m_hitType;
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : phir->hir_tmRespawn;
    m_strDescription.PrintF(phir->hir_strDescription, m_fValue, m_fRespawnTime);
    switch (m_hitType) {
      case HIT_PILL: AddItem(MODEL_PILL, TEXTURE_PILL, 0, TEX_SPEC_STRONG, TEXTURE_PILL_BUMP); break;
      case HIT_SMALL: AddItem(MODEL_SMALL, TEXTURE_SMALL, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case HIT_MEDIUM: AddItem(MODEL_MEDIUM, TEXTURE_MEDIUM, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case HIT_LARGE: AddItem(MODEL_LARGE, TEXTURE_LARGE, TEX_REFL_GOLD01, TEX_SPEC_STRONG, 0); break;
      case HIT_SUPER: AddItem(MODEL_SUPER, TEXTURE_SUPER, 0, TEX_SPEC_MEDIUM, 0); break;
      default: break;
    }
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, phir->hir_fFlareHeight, 0.0f), phir->hir_vFlareStretch);
    StretchItem(FLOAT3D(phir->hir_fStretch, phir->hir_fStretch, phir->hir_fStretch));
    // the super health turns on its own
    if (m_hitType == HIT_SUPER && GetItemModel() != NULL) {
      GetItemModel()->PlayAnim(0, APF_LOOPING);
    }
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    const BOOL bStays = GetSessionWord(SESSION_HEALTH_STAYS) != 0;
    EHealth eHealth;
    eHealth.fHealth = m_fValue;
    eHealth.bOverTopHealth = m_bOverTopHealth;
    const HealthItemRow *phir = HealthRow(m_hitType);
    if (!CollectItem(epass.penOther, bStays, eHealth, phir != NULL ? phir->hir_strFeedback : NULL, m_iSoundComponent,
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
    SetProperties();
    jump CItem::ItemLoop();
  }
};
