803
%{
#include <Engine/Base/Console.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>

#include <cmath>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum AmmoItemType {
  1 AIT_SHELLS "Shells",
  2 AIT_BULLETS "Bullets",
  3 AIT_ROCKETS "Rockets",
  4 AIT_GRENADES "Grenades",
  5 AIT_ELECTRICITY "Electricity",
  6 AIT_NUKEBALL "obsolete",
  7 AIT_IRONBALLS "IronBalls",
  8 AIT_ZELKORPACK "ZelkorPack - don't use",
  9 AIT_BACKPACK "BackPack - don't use",
  10 AIT_NAPALM "Napalm",
  11 AIT_SNIPERBULLETS "Sniper bullets",
};

// The kind and amount of ammunition a player is given.
event EAmmoItem {   // 0x3230000
  enum AmmoItemType aitType,
  INDEX iQuantity,
};

%{
// What each type of ammunition item is: its count, look, sparkle and worth. The delay is 30 s
// for all of them.
struct AmmoItemRow {
  FLOAT air_fValue;
  const char *air_strDescription;     // printed with the count
  FLOAT air_fFlareHeight;
  FLOAT3D air_vFlareStretch;
  FLOAT air_fStretch;
  FLOAT air_fParticleSize, air_fParticleHeight;
  INDEX air_ctParticles;
  const char *air_strStatistics;      // its line in the world's statistics
  FLOAT air_fUnitValue;               // the worth of one unit
};
static const AmmoItemRow _aairAmmoItems[] = {
  {0.0f, NULL, 0.0f, FLOAT3D(0, 0, 0), 0.0f, 0.0f, 0.0f, 0, NULL, 0.0f},   // no type 0
  {10.0f, "Shells: %d", 0.25f, FLOAT3D(1.5f, 1.5f, 0.75f), 0.75f, 0.75f, 0.75f, 4, "Shells", 70.0f},
  {50.0f, "Bullets: %d", 0.6f, FLOAT3D(3.0f, 3.0f, 1.0f), 0.75f, 1.125f, 0.75f, 6, "Bullets", 10.0f},
  {5.0f, "Rockets: %d", 0.6f, FLOAT3D(2.0f, 2.0f, 0.75f), 0.75f, 1.125f, 0.9375f, 6, "Rockets", 150.0f},
  {5.0f, "Grenades: %d", 0.6f, FLOAT3D(4.0f, 4.0f, 1.0f), 0.75f, 1.5f, 0.9375f, 6, "Grenades", 150.0f},
  {50.0f, "Electricity: %d", 0.6f, FLOAT3D(3.0f, 3.0f, 0.8f), 0.75f, 1.125f, 0.84375f, 6, "Electricity", 250.0f},
  {0.0f, NULL, 0.0f, FLOAT3D(0, 0, 0), 0.0f, 0.0f, 0.0f, 0, NULL, 0.0f},   // obsolete: shells
  {4.0f, "Iron balls: %d", 0.75f, FLOAT3D(5.0f, 5.0f, 1.3f), 0.75f, 1.5f, 0.9375f, 8, "Ironballs", 700.0f},
  {1.0f, "ZelkorPack: %d", 0.75f, FLOAT3D(2.0f, 2.0f, 1.3f), 0.5f, 1.5f, 1.25f, 10, "ZelkorPack", 100000.0f},
  {1.0f, "BackPack: %d", 0.75f, FLOAT3D(2.0f, 2.0f, 1.3f), 0.5f, 1.5f, 1.25f, 10, "BackPack", 100000.0f},
  {100.0f, "Napalm: %d", 0.75f, FLOAT3D(3.0f, 3.0f, 1.0f), 1.25f, 1.5f, 1.25f, 10, "Napalm", 200.0f},
  {5.0f, "Sniper bullets: %d", 0.75f, FLOAT3D(3.0f, 3.0f, 1.0f), 1.25f, 1.125f, 0.9375f, 6, "Sniper bullets", 200.0f},
};
// The row of a type, NULL for a type outside them.
static const AmmoItemRow *AmmoRow(INDEX iType)
{
  if (iType < 1 || iType > 11 || _aairAmmoItems[iType].air_strDescription == NULL) {
    return NULL;
  }
  return &_aairAmmoItems[iType];
}
%}

// One kind of ammunition to pick up. The old packs of every kind (types 8 and 9) still give their
// event, but sound the default sound and ask for the back pack that replaced them.
class CAmmoItem : CItem {
name "Ammo Item";
thumbnail "Thumbnails\\AmmoItem.tbn";

properties:
  1 enum AmmoItemType m_aitType "Type" = AIT_SHELLS,   // 0x32301

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_SHELLS "Models\\Items\\Ammo\\Shells\\Shells.mdl",
  2 texture TEXTURE_SHELLS "Models\\Items\\Ammo\\Shells\\Shells.tex",
 10 model MODEL_BULLETS "Models\\Items\\Ammo\\Bullets\\Bullets.mdl",
 11 texture TEXTURE_BULLETS "Models\\Items\\Ammo\\Bullets\\Bullets.tex",
 20 model MODEL_ROCKETS "Models\\Items\\Ammo\\Rockets\\Rockets.mdl",
 21 model MODEL_ROCKET "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.mdl",
 22 texture TEXTURE_ROCKET "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.tex",
 30 model MODEL_GRENADES "Models\\Items\\Ammo\\Grenades\\Grenades.mdl",
 31 model MODEL_GRENADE "Models\\Items\\Ammo\\Grenades\\Grenade.mdl",
 32 texture TEXTURE_GRENADES "Models\\Items\\Ammo\\Grenades\\Grenades.tex",
 33 texture TEXTURE_GRENADE "Models\\Weapons\\GrenadeLauncher\\Grenade\\Grenade.tex",
 40 model MODEL_ELECTRICITY "Models\\Items\\Ammo\\Electricity\\Electricity.mdl",
 41 model MODEL_EL_EFFECT "Models\\Items\\Ammo\\Electricity\\Effect.mdl",
 42 model MODEL_EL_EFFECT2 "Models\\Items\\Ammo\\Electricity\\Effect2.mdl",
 43 texture TEXTURE_ELECTRICITY "Models\\Items\\Ammo\\Electricity\\Electricity.tex",
 44 texture TEXTURE_EL_EFFECT "Models\\Items\\Ammo\\Electricity\\Effect.tex",
 50 model MODEL_CANNONBALL "Models\\Items\\Ammo\\Cannonball\\Cannonball.mdl",
 51 model MODEL_CANNONBALLS "Models\\Items\\Ammo\\Cannonball\\CannonballQuad.mdl",
 52 texture TEXTURE_IRONBALL "Models\\Weapons\\Cannon\\Projectile\\IronBall.tex",
 60 model MODEL_BACKPACK "Models\\Items\\PowerUps\\BackPack\\BackPack.mdl",
 61 texture TEXTURE_BACKPACK "Models\\Items\\PowerUps\\BackPack\\BackPack.tex",
 70 model MODEL_ZELKORPACK "Models\\Items\\PowerUps\\ZelkorPack\\ZelkorPack.mdl",
 71 texture TEXTURE_ZELKORPACK "Models\\Items\\PowerUps\\ZelkorPack\\ZelkorPack.tex",
 80 model MODEL_NAPALM "ModelsMP\\Items\\Ammo\\Napalm\\Napalm.mdl",
 81 texture TEXTURE_NAPALM "ModelsMP\\Weapons\\Flamer\\FuelReservoir.tex",
 90 model MODEL_SNIPERBULLETS "ModelsMP\\Items\\Ammo\\SniperBullets\\SniperBullets.mdl",
 91 texture TEXTURE_SNIPERBULLETS "ModelsMP\\Items\\Ammo\\SniperBullets\\SniperBullets.tex",
100 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
101 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
200 texture TEX_REFL_BWRIPLES01 "Models\\ReflectionTextures\\BWRiples01.tex",
201 texture TEX_REFL_BWRIPLES02 "Models\\ReflectionTextures\\BWRiples02.tex",
202 texture TEX_REFL_LIGHTMETAL01 "Models\\ReflectionTextures\\LightMetal01.tex",
203 texture TEX_REFL_LIGHTBLUEMETAL01 "Models\\ReflectionTextures\\LightBlueMetal01.tex",
204 texture TEX_REFL_DARKMETAL "Models\\ReflectionTextures\\DarkMetal.tex",
205 texture TEX_REFL_PURPLE01 "Models\\ReflectionTextures\\Purple01.tex",
210 texture TEX_SPEC_WEAK "Models\\SpecularTextures\\Weak.tex",
211 texture TEX_SPEC_MEDIUM "Models\\SpecularTextures\\Medium.tex",
212 texture TEX_SPEC_STRONG "Models\\SpecularTextures\\Strong.tex",
213 sound SOUND_PICK "Sounds\\Items\\Ammo.wav",
214 sound SOUND_DEFAULT "Sounds\\Default.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_PICK);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_ctCount = 1;
    pes->es_ctAmmount = INDEX(m_fValue);
    const AmmoItemRow *pair = AmmoRow(m_aitType);
    if (pair != NULL) {
      pes->es_strName = pair->air_strStatistics;
      pes->es_fValue = pair->air_fUnitValue * m_fValue;
    }
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    const AmmoItemRow *pair = AmmoRow(m_aitType);
    if (pair != NULL) {
      Particles_Spiral(this, pair->air_fParticleSize, pair->air_fParticleHeight, PT_STAR04, pair->air_ctParticles);
    }
  }

  // The session's ammunition factor scales the count (the description keeps the placed count);
  // with infinite ammunition the items the level's logic does not need go.
  void AdjustDifficulty(void)
  {
    // a factor that is no number counts as none, and a huge one is held where the count stays
    // an INDEX
    FLOAT fFactor = GetSessionFloat(SESSION_ITEM_AMMO_FACTOR);
    if (!std::isfinite(fFactor)) {
      fFactor = 1.0f;
    }
    fFactor = Clamp(fFactor, 0.0f, 100.0f);
    m_fValue = ceilf(m_fValue * fFactor);
    if (GetSessionWord(SESSION_ITEM_INFINITE_AMMO) && m_penTarget == NULL) {
      Destroy();
    }
  }

  void SetProperties(void)
  {
    const AmmoItemRow *pair = AmmoRow(m_aitType);
    if (pair == NULL) {
      return;
    }
    m_fValue = pair->air_fValue;
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : 30.0f;
    m_strDescription.PrintF(pair->air_strDescription, INDEX(m_fValue));
    switch (m_aitType) {
      case AIT_SHELLS: AddItem(MODEL_SHELLS, TEXTURE_SHELLS, 0, 0, 0); break;
      case AIT_BULLETS: AddItem(MODEL_BULLETS, TEXTURE_BULLETS, 0, 0, 0); break;
      case AIT_ROCKETS:
        AddItem(MODEL_ROCKETS, TEXTURE_ROCKET, 0, 0, 0);
        for (INDEX iRocket = 0; iRocket <= 4; iRocket++) {
          AddItemAttachment(iRocket, MODEL_ROCKET, TEXTURE_ROCKET, 0, 0, 0);
          SetItemAttachmentAnim(iRocket, 1);
        }
        break;
      case AIT_GRENADES: AddItem(MODEL_GRENADES, TEXTURE_GRENADES, 0, 0, 0); break;
      case AIT_ELECTRICITY:
        AddItem(MODEL_ELECTRICITY, TEXTURE_ELECTRICITY, TEXTURE_EL_EFFECT, TEXTURE_EL_EFFECT, 0);
        AddItemAttachment(0, MODEL_EL_EFFECT, TEXTURE_EL_EFFECT, 0, 0, 0);
        AddItemAttachment(1, MODEL_EL_EFFECT, TEXTURE_EL_EFFECT, 0, 0, 0);
        AddItemAttachment(2, MODEL_EL_EFFECT2, TEXTURE_EL_EFFECT, 0, 0, 0);
        break;
      case AIT_IRONBALLS: AddItem(MODEL_CANNONBALLS, TEXTURE_IRONBALL, TEX_REFL_DARKMETAL, TEX_SPEC_WEAK, 0); break;
      case AIT_ZELKORPACK: AddItem(MODEL_ZELKORPACK, TEXTURE_ZELKORPACK, 0, 0, 0); break;
      case AIT_BACKPACK: AddItem(MODEL_BACKPACK, TEXTURE_BACKPACK, 0, 0, 0); break;
      case AIT_NAPALM: AddItem(MODEL_NAPALM, TEXTURE_NAPALM, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0); break;
      case AIT_SNIPERBULLETS:
        AddItem(MODEL_SNIPERBULLETS, TEXTURE_SNIPERBULLETS, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0);
        break;
      default: break;
    }
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, pair->air_fFlareHeight, 0.0f), pair->air_vFlareStretch);
    StretchItem(FLOAT3D(pair->air_fStretch, pair->air_fStretch, pair->air_fStretch));
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    const BOOL bStays = GetSessionWord(SESSION_AMMO_STAYS) != 0;
    const BOOL bOldPack = m_aitType == AIT_ZELKORPACK || m_aitType == AIT_BACKPACK;
    EAmmoItem eAmmo;
    eAmmo.aitType = m_aitType;
    eAmmo.iQuantity = INDEX(m_fValue);
    if (!CollectItem(epass.penOther, bStays, eAmmo, "PU_Ammo", bOldPack ? SOUND_DEFAULT : SOUND_PICK, 1.0f)) {
      return;
    }
    if (bOldPack) {
      CPrintF("^cFF0000^f5Warning!!! Replace old zelkor pack with new, BackPack entity!^r\n");
      m_fPickSoundLen = GetSoundLength(SOUND_PICK);
    }
    if (!bStays || m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    // the obsolete type is shells
    if (m_aitType == AIT_NUKEBALL) {
      m_aitType = AIT_SHELLS;
    }
    Initialize();
    StartModelAnim(2, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(1);
    SetProperties();
    jump CItem::ItemLoop();
  }
};
