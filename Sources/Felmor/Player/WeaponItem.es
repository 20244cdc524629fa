802
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>

#include <Felmor/Weapons/WeaponView.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum WeaponItemType {
  1 WIT_COLT "Colt",
  2 WIT_SINGLESHOTGUN "Single shotgun",
  3 WIT_DOUBLESHOTGUN "Double shotgun",
  4 WIT_TOMMYGUN "Tommygun",
  5 WIT_MINIGUN "Minigun",
  6 WIT_ROCKETLAUNCHER "Rocket launcher",
  7 WIT_GRENADELAUNCHER "Grenade launcher",
  8 WIT_SNIPER "Sniper",
  9 WIT_FLAMER "Flamer",
  10 WIT_LASER "Laser",
  11 WIT_CHAINSAW "Chainsaw",
  12 WIT_CANNON "Cannon",
  13 WIT_OBSOLETE "obsolete",
};

// A weapon offered to a player: its type, the ammunition with it (-1 the weapon's default) and
// whether a dying player threw it.
event EWeaponItem {   // 0x3220000
  INDEX iWeapon,
  INDEX iAmmo,
  BOOL bDropped,
};

%{
// Each type's name, stretch and bit in the owned-weapons mask.
struct WeaponItemRow {
  const char *wir_strName;
  FLOAT wir_fStretch;
  INDEX wir_iWeaponBit;
};
static const WeaponItemRow _awirWeaponItems[] = {
  {"", 1.0f, -1},
  {"Colt", 4.5f, 1},
  {"Single Shotgun", 3.5f, 3},
  {"Double Shotgun", 3.0f, 4},
  {"Tommygun", 3.0f, 5},
  {"Minigun", 1.75f, 6},
  {"Rocket launcher", 2.5f, 7},
  {"Grenade launcher", 2.5f, 8},
  {"Sniper", 3.0f, 12},
  {"Flamer", 2.5f, 10},
  {"Laser", 2.5f, 11},
  {"Chainsaw", 2.0f, 9},
  {"Cannon", 3.0f, 13},
};
// The row of a type, NULL for a type outside them.
static const WeaponItemRow *WeaponRow(INDEX iType)
{
  return iType >= 1 && iType <= 12 ? &_awirWeaponItems[iType] : NULL;
}
%}

// A weapon lying in the world, placed there or thrown by a dying player. A thrown one has no
// flare, goes to the first player who takes it, and is gone after its delay if nobody does.
class export CWeaponItem : CItem {
name "Weapon Item";
thumbnail "Thumbnails\\WeaponItem.tbn";

properties:
  1 enum WeaponItemType m_witType "Type" = WIT_COLT,   // 0x32201

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
 30 model MODEL_COLT "Models\\Weapons\\Colt\\ColtItem.mdl",
 31 model MODEL_COLTCOCK "Models\\Weapons\\Colt\\ColtCock.mdl",
 32 model MODEL_COLTMAIN "Models\\Weapons\\Colt\\ColtMain.mdl",
 33 model MODEL_COLTBULLETS "Models\\Weapons\\Colt\\ColtBullets.mdl",
 34 texture TEXTURE_COLTMAIN "Models\\Weapons\\Colt\\ColtMain.tex",
 35 texture TEXTURE_COLTCOCK "Models\\Weapons\\Colt\\ColtCock.tex",
 36 texture TEXTURE_COLTBULLETS "Models\\Weapons\\Colt\\ColtBullets.tex",
 40 model MODEL_SINGLESHOTGUN "Models\\Weapons\\SingleShotgun\\SingleShotgunItem.mdl",
 41 model MODEL_SS_SLIDER "Models\\Weapons\\SingleShotgun\\Slider.mdl",
 42 model MODEL_SS_HANDLE "Models\\Weapons\\SingleShotgun\\Handle.mdl",
 43 model MODEL_SS_BARRELS "Models\\Weapons\\SingleShotgun\\Barrels.mdl",
 44 texture TEXTURE_SS_HANDLE "Models\\Weapons\\SingleShotgun\\Handle.tex",
 45 texture TEXTURE_SS_BARRELS "Models\\Weapons\\SingleShotgun\\Barrels.tex",
 50 model MODEL_DOUBLESHOTGUN "Models\\Weapons\\DoubleShotgun\\DoubleShotgunItem.mdl",
 51 model MODEL_DS_HANDLE "Models\\Weapons\\DoubleShotgun\\Dshotgunhandle.mdl",
 52 model MODEL_DS_BARRELS "Models\\Weapons\\DoubleShotgun\\Dshotgunbarrels.mdl",
 54 model MODEL_DS_SWITCH "Models\\Weapons\\DoubleShotgun\\Switch.mdl",
 56 texture TEXTURE_DS_HANDLE "Models\\Weapons\\DoubleShotgun\\Handle.tex",
 57 texture TEXTURE_DS_BARRELS "Models\\Weapons\\DoubleShotgun\\Barrels.tex",
 58 texture TEXTURE_DS_SWITCH "Models\\Weapons\\DoubleShotgun\\Switch.tex",
 70 model MODEL_TOMMYGUN "Models\\Weapons\\TommyGun\\TommyGunItem.mdl",
 71 model MODEL_TG_BODY "Models\\Weapons\\TommyGun\\Body.mdl",
 72 model MODEL_TG_SLIDER "Models\\Weapons\\TommyGun\\Slider.mdl",
 73 texture TEXTURE_TG_BODY "Models\\Weapons\\TommyGun\\Body.tex",
 80 model MODEL_MINIGUN "Models\\Weapons\\MiniGun\\MiniGunItem.mdl",
 81 model MODEL_MG_BARRELS "Models\\Weapons\\MiniGun\\Barrels.mdl",
 82 model MODEL_MG_BODY "Models\\Weapons\\MiniGun\\Body.mdl",
 83 model MODEL_MG_ENGINE "Models\\Weapons\\MiniGun\\Engine.mdl",
 84 texture TEXTURE_MG_BODY "Models\\Weapons\\MiniGun\\Body.tex",
 99 texture TEXTURE_MG_BARRELS "Models\\Weapons\\MiniGun\\Barrels.tex",
 90 model MODEL_ROCKETLAUNCHER "Models\\Weapons\\RocketLauncher\\RocketLauncherItem.mdl",
 91 model MODEL_RL_BODY "Models\\Weapons\\RocketLauncher\\Body.mdl",
 92 texture TEXTURE_RL_BODY "Models\\Weapons\\RocketLauncher\\Body.tex",
 93 model MODEL_RL_ROTATINGPART "Models\\Weapons\\RocketLauncher\\RotatingPart.mdl",
 94 texture TEXTURE_RL_ROTATINGPART "Models\\Weapons\\RocketLauncher\\RotatingPart.tex",
 95 model MODEL_RL_ROCKET "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.mdl",
 96 texture TEXTURE_RL_ROCKET "Models\\Weapons\\RocketLauncher\\Projectile\\Rocket.tex",
100 model MODEL_GRENADELAUNCHER "Models\\Weapons\\GrenadeLauncher\\GrenadeLauncherItem.mdl",
101 model MODEL_GL_BODY "Models\\Weapons\\GrenadeLauncher\\Body.mdl",
102 model MODEL_GL_MOVINGPART "Models\\Weapons\\GrenadeLauncher\\MovingPipe.mdl",
103 model MODEL_GL_GRENADE "Models\\Weapons\\GrenadeLauncher\\GrenadeBack.mdl",
104 texture TEXTURE_GL_BODY "Models\\Weapons\\GrenadeLauncher\\Body.tex",
105 texture TEXTURE_GL_MOVINGPART "Models\\Weapons\\GrenadeLauncher\\MovingPipe.tex",
110 model MODEL_SNIPER "ModelsMP\\Weapons\\Sniper\\Sniper.mdl",
111 model MODEL_SNIPER_BODY "ModelsMP\\Weapons\\Sniper\\Body.mdl",
112 texture TEXTURE_SNIPER_BODY "ModelsMP\\Weapons\\Sniper\\Body.tex",
130 model MODEL_FLAMER "ModelsMP\\Weapons\\Flamer\\FlamerItem.mdl",
131 model MODEL_FL_BODY "ModelsMP\\Weapons\\Flamer\\Body.mdl",
132 model MODEL_FL_RESERVOIR "ModelsMP\\Weapons\\Flamer\\FuelReservoir.mdl",
133 model MODEL_FL_FLAME "ModelsMP\\Weapons\\Flamer\\Flame.mdl",
134 texture TEXTURE_FL_BODY "ModelsMP\\Weapons\\Flamer\\Body.tex",
135 texture TEXTURE_FL_FLAME "ModelsMP\\Effects\\Flame\\Flame.tex",
136 texture TEXTURE_FL_FUELRESERVOIR "ModelsMP\\Weapons\\Flamer\\FuelReservoir.tex",
140 model MODEL_LASER "Models\\Weapons\\Laser\\LaserItem.mdl",
141 model MODEL_LS_BODY "Models\\Weapons\\Laser\\Body.mdl",
142 model MODEL_LS_BARREL "Models\\Weapons\\Laser\\Barrel.mdl",
143 texture TEXTURE_LS_BODY "Models\\Weapons\\Laser\\Body.tex",
144 texture TEXTURE_LS_BARREL "Models\\Weapons\\Laser\\Barrel.tex",
150 model MODEL_CHAINSAW "ModelsMP\\Weapons\\Chainsaw\\ChainsawItem.mdl",
151 model MODEL_CS_BODY "ModelsMP\\Weapons\\Chainsaw\\Body.mdl",
152 model MODEL_CS_BLADE "ModelsMP\\Weapons\\Chainsaw\\Blade.mdl",
153 model MODEL_CS_TEETH "ModelsMP\\Weapons\\Chainsaw\\Teeth.mdl",
154 texture TEXTURE_CS_BODY "ModelsMP\\Weapons\\Chainsaw\\Body.tex",
155 texture TEXTURE_CS_BLADE "ModelsMP\\Weapons\\Chainsaw\\Blade.tex",
156 texture TEXTURE_CS_TEETH "ModelsMP\\Weapons\\Chainsaw\\Teeth.tex",
170 model MODEL_CANNON "Models\\Weapons\\Cannon\\Cannon.mdl",
171 model MODEL_CN_BODY "Models\\Weapons\\Cannon\\Body.mdl",
173 texture TEXTURE_CANNON "Models\\Weapons\\Cannon\\Body.tex",
190 texture TEXTURE_FLARE "Models\\Items\\Flares\\Flare.tex",
191 model MODEL_FLARE "Models\\Items\\Flares\\Flare.mdl",
200 texture TEX_REFL_BWRIPLES01 "Models\\ReflectionTextures\\BWRiples01.tex",
201 texture TEX_REFL_BWRIPLES02 "Models\\ReflectionTextures\\BWRiples02.tex",
202 texture TEX_REFL_LIGHTMETAL01 "Models\\ReflectionTextures\\LightMetal01.tex",
203 texture TEX_REFL_LIGHTBLUEMETAL01 "Models\\ReflectionTextures\\LightBlueMetal01.tex",
204 texture TEX_REFL_DARKMETAL "Models\\ReflectionTextures\\DarkMetal.tex",
205 texture TEX_REFL_PURPLE01 "Models\\ReflectionTextures\\Purple01.tex",
210 texture TEX_SPEC_WEAK "Models\\SpecularTextures\\Weak.tex",
211 texture TEX_SPEC_MEDIUM "Models\\SpecularTextures\\Medium.tex",
212 texture TEX_SPEC_STRONG "Models\\SpecularTextures\\Strong.tex",
213 sound SOUND_PICK "Sounds\\Items\\Weapon.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_PICK);
    if (WeaponRow(m_witType) != NULL) {
      CPlayerWeapons_Precache(ULONG(1) << WeaponRow(m_witType)->wir_iWeaponBit);
    }
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = m_strDescription;
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 1;
    pes->es_iScore = 0;
    return TRUE;
  }

  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || GetSessionWord(SESSION_ITEM_GAME_MODE) > 0 || !ShowItemParticles()) {
      return;
    }
    if (m_witType >= WIT_COLT && m_witType <= WIT_OBSOLETE) {
      Particles_Atomic(this, 1.5f, 1.5f, PT_STAR07, 12);
    }
  }

  // An attachment of the weapon's model, lit by the weapons' usual reflection and specular maps.
  void AddWeaponPart(INDEX iPos, ULONG ulModel, ULONG ulTexture)
  {
    AddItemAttachment(iPos, ulModel, ulTexture, TEX_REFL_LIGHTMETAL01, TEX_SPEC_MEDIUM, 0);
  }

  void SetProperties(void)
  {
    const WeaponItemRow *pwir = WeaponRow(m_witType);
    if (pwir != NULL) {
      m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : m_witType == WIT_CANNON ? 30.0f : 10.0f;
      m_strDescription = pwir->wir_strName;
    }
    switch (m_witType) {
      case WIT_COLT:
        AddItem(MODEL_COLT, TEXTURE_COLTMAIN, 0, 0, 0);
        AddItemAttachment(1, MODEL_COLTBULLETS, TEXTURE_COLTBULLETS, TEX_REFL_LIGHTBLUEMETAL01, TEX_SPEC_MEDIUM, 0);
        AddItemAttachment(2, MODEL_COLTCOCK, TEXTURE_COLTCOCK, TEX_REFL_LIGHTBLUEMETAL01, TEX_SPEC_MEDIUM, 0);
        AddItemAttachment(0, MODEL_COLTMAIN, TEXTURE_COLTMAIN, TEX_REFL_LIGHTBLUEMETAL01, TEX_SPEC_MEDIUM, 0);
        break;
      case WIT_SINGLESHOTGUN:
        AddItem(MODEL_SINGLESHOTGUN, TEXTURE_SS_HANDLE, 0, 0, 0);
        AddItemAttachment(1, MODEL_SS_BARRELS, TEXTURE_SS_BARRELS, TEX_REFL_DARKMETAL, TEX_SPEC_WEAK, 0);
        AddItemAttachment(0, MODEL_SS_HANDLE, TEXTURE_SS_HANDLE, TEX_REFL_DARKMETAL, TEX_SPEC_MEDIUM, 0);
        AddItemAttachment(2, MODEL_SS_SLIDER, TEXTURE_SS_BARRELS, TEX_REFL_DARKMETAL, TEX_SPEC_MEDIUM, 0);
        break;
      case WIT_DOUBLESHOTGUN:
        AddItem(MODEL_DOUBLESHOTGUN, TEXTURE_DS_HANDLE, 0, 0, 0);
        AddItemAttachment(1, MODEL_DS_BARRELS, TEXTURE_DS_BARRELS, TEX_REFL_BWRIPLES01, TEX_SPEC_MEDIUM, 0);
        AddWeaponPart(0, MODEL_DS_HANDLE, TEXTURE_DS_HANDLE);
        AddWeaponPart(2, MODEL_DS_SWITCH, TEXTURE_DS_SWITCH);
        break;
      case WIT_TOMMYGUN:
        AddItem(MODEL_TOMMYGUN, TEXTURE_TG_BODY, 0, 0, 0);
        AddWeaponPart(0, MODEL_TG_BODY, TEXTURE_TG_BODY);
        AddWeaponPart(1, MODEL_TG_SLIDER, TEXTURE_TG_BODY);
        break;
      case WIT_MINIGUN:
        AddItem(MODEL_MINIGUN, TEXTURE_MG_BODY, 0, 0, 0);
        AddWeaponPart(1, MODEL_MG_BARRELS, TEXTURE_MG_BARRELS);
        AddWeaponPart(0, MODEL_MG_BODY, TEXTURE_MG_BODY);
        AddWeaponPart(2, MODEL_MG_ENGINE, TEXTURE_MG_BARRELS);
        break;
      case WIT_ROCKETLAUNCHER:
        AddItem(MODEL_ROCKETLAUNCHER, TEXTURE_RL_BODY, 0, 0, 0);
        AddWeaponPart(0, MODEL_RL_BODY, TEXTURE_RL_BODY);
        AddWeaponPart(1, MODEL_RL_ROTATINGPART, TEXTURE_RL_ROTATINGPART);
        for (INDEX iRocket = 2; iRocket <= 5; iRocket++) {
          AddWeaponPart(iRocket, MODEL_RL_ROCKET, TEXTURE_RL_ROCKET);
        }
        break;
      case WIT_GRENADELAUNCHER:
        AddItem(MODEL_GRENADELAUNCHER, TEXTURE_GL_BODY, 0, 0, 0);
        AddWeaponPart(1, MODEL_GL_BODY, TEXTURE_GL_BODY);
        AddWeaponPart(2, MODEL_GL_MOVINGPART, TEXTURE_GL_MOVINGPART);
        AddWeaponPart(0, MODEL_GL_GRENADE, TEXTURE_GL_MOVINGPART);
        break;
      case WIT_SNIPER:
        AddItem(MODEL_SNIPER, TEXTURE_SNIPER_BODY, 0, 0, 0);
        AddWeaponPart(0, MODEL_SNIPER_BODY, TEXTURE_SNIPER_BODY);
        SetItemAttachmentAnim(0, 1);
        break;
      case WIT_FLAMER:
        AddItem(MODEL_FLAMER, TEXTURE_FL_BODY, 0, 0, 0);
        AddItemAttachment(0, MODEL_FL_BODY, TEXTURE_FL_BODY, TEX_REFL_BWRIPLES02, TEX_SPEC_MEDIUM, 0);
        AddWeaponPart(1, MODEL_FL_RESERVOIR, TEXTURE_FL_FUELRESERVOIR);
        AddItemAttachment(2, MODEL_FL_FLAME, TEXTURE_FL_FLAME, 0, 0, 0);
        break;
      case WIT_LASER:
        AddItem(MODEL_LASER, TEXTURE_LS_BODY, 0, 0, 0);
        AddWeaponPart(0, MODEL_LS_BODY, TEXTURE_LS_BODY);
        for (INDEX iBarrel = 1; iBarrel <= 4; iBarrel++) {
          AddWeaponPart(iBarrel, MODEL_LS_BARREL, TEXTURE_LS_BARREL);
        }
        break;
      case WIT_CHAINSAW: {
        AddItem(MODEL_CHAINSAW, TEXTURE_CS_BODY, 0, 0, 0);
        AddWeaponPart(0, MODEL_CS_BODY, TEXTURE_CS_BODY);
        AddWeaponPart(1, MODEL_CS_BLADE, TEXTURE_CS_BLADE);
        // the teeth run on the blade, which a model without attachment positions lacks
        CModelObject *pmoItem = GetItemModel();
        CAttachmentModelObject *pamoBlade = pmoItem == NULL ? NULL : pmoItem->GetAttachmentModel(1);
        if (pamoBlade != NULL) {
          AddAttachmentToModel(this, pamoBlade->amo_moModelObject, 0, MODEL_CS_TEETH, TEXTURE_CS_TEETH, 0, 0, 0);
        }
        break;
      }
      case WIT_CANNON:
        AddItem(MODEL_CANNON, TEXTURE_CANNON, 0, 0, 0);
        AddWeaponPart(0, MODEL_CN_BODY, TEXTURE_CANNON);
        break;
      default: break;
    }
    if (pwir != NULL) {
      StretchItem(FLOAT3D(pwir->wir_fStretch, pwir->wir_fStretch, pwir->wir_fStretch));
    }
    AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.6f, 0.0f), FLOAT3D(3.0f, 3.0f, 0.3f));
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    const BOOL bStays = GetSessionWord(SESSION_WEAPONS_STAY) != 0;
    EWeaponItem eWeapon;
    eWeapon.iWeapon = m_witType;
    eWeapon.iAmmo = -1;
    eWeapon.bDropped = m_bDropped;
    if (!CollectItem(epass.penOther, bStays, eWeapon, "PU_Weapon", SOUND_PICK, 1.0f)) {
      return;
    }
    if (!bStays || m_bDropped || m_bPickupOnce || m_bRespawn) {
      jump CItem::ItemReceived();
    }
    return;
  }

  Main() {
    // the obsolete type is the laser
    if (m_witType == WIT_OBSOLETE) {
      m_witType = WIT_LASER;
    }
    Initialize();
    StartModelAnim(3, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(2);
    SetProperties();
    // a placed weapon lies in the item loop for good
    if (!m_bDropped) {
      jump CItem::ItemLoop();
    } else if (TRUE) {
      // a thrown weapon lies for its delay, then goes unless somebody took it; the wait stands
      // in a branch of its own, which gives Main the five continuation states saved games name
      wait() {
        on (EBegin) : {
          SpawnReminder(this, m_fRespawnTime, 0);
          call CItem::ItemLoop();
        }
        on (EReminder) : {
          SendEvent(EEnd());
          resume;
        }
      }
    }
  }
};
