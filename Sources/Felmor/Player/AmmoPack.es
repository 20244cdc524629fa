806
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum AmmoPackType {
  1 APT_CUSTOM "Custom pack",
  2 APT_ZELKOR "Zelkor pack",
};

// A back pack's ammunition of every kind.
event EAmmoPackItem {   // 0x3260000
  INDEX iShells,
  INDEX iBullets,
  INDEX iRockets,
  INDEX iGrenades,
  INDEX iNapalm,
  INDEX iElectricity,
  INDEX iIronBalls,
  INDEX iSniperBullets,
};

// A back pack with a count of every kind of ammunition, each at most what a full pack holds.
class CAmmoPack : CItem {
name "Ammo Pack";
thumbnail "Thumbnails\\AmmoPack.tbn";

properties:
  1 enum AmmoPackType m_aptType "Type" = APT_CUSTOM,         // 0x32601
 10 INDEX m_iShells "Shells" = 100,                          // 0x3260A
 11 INDEX m_iBullets "Bullets" = 500,                        // 0x3260B
 12 INDEX m_iRockets "Rockets" = 50,                         // 0x3260C
 13 INDEX m_iGrenades "Grenades" = 50,                       // 0x3260D
 14 INDEX m_iNapalm "Napalm" = 500,                          // 0x3260E
 15 INDEX m_iElectricity "Electricity" = 400,                // 0x3260F
 16 INDEX m_iIronBalls "Iron balls" = 30,                    // 0x32610
 17 INDEX m_iSniperBullets "Sniper bullets" = 50,            // 0x32611

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
 60 model MODEL_BACKPACK "Models\\Items\\PowerUps\\BackPack\\BackPack.mdl",
 61 texture TEXTURE_BACKPACK "Models\\Items\\PowerUps\\BackPack\\BackPack.tex",
 70 model MODEL_ZELKORPACK "Models\\Items\\PowerUps\\ZelkorPack\\ZelkorPack.mdl",
 71 texture TEXTURE_ZELKORPACK "Models\\Items\\PowerUps\\ZelkorPack\\ZelkorPack.tex",
100 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
101 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
213 sound SOUND_PICK "Sounds\\Items\\Ammo.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_PICK);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName.PrintF("Back pack: %d Shells, %d Bullets, %d Rockets, %d Grenades, %d Napalm, %d Electricity, "
                           "%d Iron balls, %d Sniper bullets",
                           m_iShells, m_iBullets, m_iRockets, m_iGrenades, m_iNapalm, m_iElectricity, m_iIronBalls,
                           m_iSniperBullets);
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 70.0f * m_iShells + 10.0f * m_iBullets + 150.0f * (m_iRockets + m_iGrenades) +
                     250.0f * m_iElectricity + 700.0f * m_iIronBalls + 200.0f * (m_iNapalm + m_iSniperBullets);
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    Particles_Spiral(this, 1.5f, 1.25f, PT_STAR04, 10);
  }

  // With infinite ammunition the packs the level's logic does not need go.
  void AdjustDifficulty(void)
  {
    if (GetSessionWord(SESSION_ITEM_INFINITE_AMMO) && m_penTarget == NULL) {
      Destroy();
    }
  }

  // The description names every kind the pack holds.
  void AddToDescription(const char *strFormat, INDEX iCount)
  {
    if (iCount != 0) {
      const CTString strSoFar = m_strDescription;
      m_strDescription.PrintF(strFormat, (const char *)strSoFar, iCount);
    }
  }

  void SetProperties(void)
  {
    if (m_aptType == APT_CUSTOM || m_aptType == APT_ZELKOR) {
      if (m_aptType == APT_CUSTOM) {
        m_strDescription = "Custom:";
        AddItem(MODEL_BACKPACK, TEXTURE_BACKPACK, 0, 0, 0);
      } else {
        m_strDescription = "Zelkor:";
        AddItem(MODEL_ZELKORPACK, TEXTURE_ZELKORPACK, 0, 0, 0);
      }
      AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.75f, 0.0f), FLOAT3D(2.0f, 2.0f, 1.3f));
      StretchItem(FLOAT3D(0.5f, 0.5f, 0.5f));
    }
    m_fValue = 1.0f;
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : 30.0f;
    AddToDescription("%s: Shells (%d)", m_iShells);
    AddToDescription("%s: Bullets (%d)", m_iBullets);
    AddToDescription("%s: Rockets (%d)", m_iRockets);
    AddToDescription("%s: Grenades (%d)", m_iGrenades);
    AddToDescription("%s: Napalm (%d)", m_iNapalm);
    AddToDescription("%s: Electricity (%d)", m_iElectricity);
    AddToDescription("%s: Iron balls (%d)", m_iIronBalls);
    AddToDescription("%s: Sniper bullets (%d)", m_iSniperBullets);
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    const BOOL bStays = GetSessionWord(SESSION_AMMO_STAYS) != 0;
    EAmmoPackItem ePack;
    ePack.iShells = m_iShells;
    ePack.iBullets = m_iBullets;
    ePack.iRockets = m_iRockets;
    ePack.iGrenades = m_iGrenades;
    ePack.iNapalm = m_iNapalm;
    ePack.iElectricity = m_iElectricity;
    ePack.iIronBalls = m_iIronBalls;
    ePack.iSniperBullets = m_iSniperBullets;
    if (!CollectItem(epass.penOther, bStays, ePack, NULL, SOUND_PICK, 1.0f)) {
      return;
    }
    if (!bStays || m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    // no kind beyond what a full pack holds
    m_iShells = Clamp(m_iShells, INDEX(0), INDEX(100));
    m_iBullets = Clamp(m_iBullets, INDEX(0), INDEX(500));
    m_iRockets = Clamp(m_iRockets, INDEX(0), INDEX(50));
    m_iGrenades = Clamp(m_iGrenades, INDEX(0), INDEX(50));
    m_iNapalm = Clamp(m_iNapalm, INDEX(0), INDEX(500));
    m_iElectricity = Clamp(m_iElectricity, INDEX(0), INDEX(400));
    m_iIronBalls = Clamp(m_iIronBalls, INDEX(0), INDEX(30));
    m_iSniperBullets = Clamp(m_iSniperBullets, INDEX(0), INDEX(50));
    Initialize();
    StartModelAnim(2, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(1);
    SetProperties();
    jump CItem::ItemLoop();
  }
};
