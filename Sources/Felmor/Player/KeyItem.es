805
%{
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/ItemSession.h>

#include <Felmor/Player/PlayerGlobals.h>
%}

uses "Felmor/Player/Item";
uses "Felmor/Effects/Particles/Particles";

enum KeyItemType {
  0 KIT_BOOKOFWISDOM "Book of wisdom",
  1 KIT_CROSSWOODEN "Wooden cross",
  2 KIT_CROSSMETAL "Silver cross",
  3 KIT_CROSSGOLD "Gold cross",
  4 KIT_JAGUARGOLDDUMMY "Gold jaguar",
  5 KIT_HAWKWINGS01DUMMY "Hawk wings - part 1",
  6 KIT_HAWKWINGS02DUMMY "Hawk wings - part 2",
  7 KIT_HOLYGRAIL "Holy grail",
  8 KIT_TABLESDUMMY "Tablet of wisdom",
  9 KIT_WINGEDLION "Winged lion",
  10 KIT_ELEPHANTGOLD "Gold elephant",
  11 KIT_STATUEHEAD01 "Zelkorly scary ceremonial mask",
  12 KIT_STATUEHEAD02 "Hilariously happy ceremonial mask",
  13 KIT_STATUEHEAD03 "Ix Chel mask",
  14 KIT_KINGSTATUE "Statue of King Tilmun",
  15 KIT_CRYSTALSKULL "Crystal Skull",
};

// The key a player is given.
event EKey {   // 0x3250000
  enum KeyItemType kitType,
};

%{
// The display name of a key, translated; "unknown item" for any other value.
const char *GetKeyName(INDEX iKey)
{
  const char *strName = KeyItemType_enum.NameForValue(iKey);
  if (iKey < 0 || iKey > 15 || strName == NULL || strName[0] == 0) {
    return TRANS("unknown item");
  }
  return Translate(strName, 0);
}

// Each key's model, texture, reflection and specular map (0: none).
struct KeyItemRow {
  INDEX kir_iModel, kir_iTexture, kir_iReflection, kir_iSpecular;   // component numbers
};
static const KeyItemRow _akirKeyItems[] = {
  {1, 2, 0, 0},         {5, 6, 0, 0},         {7, 8, 253, 254},     {10, 11, 252, 254},
  {15, 252, 252, 254},  {20, 22, 0, 0},       {21, 22, 0, 0},       {30, 31, 253, 254},
  {35, 36, 253, 254},   {40, 252, 252, 254},  {45, 252, 252, 254},  {50, 51, 0, 0},
  {52, 53, 0, 0},       {54, 55, 0, 0},       {58, 252, 252, 254},  {60, 61, 253, 254},
};
%}

// One of the sixteen keys that locked doors and the level's logic ask for. It is taken once and
// never stays; "Size" scales the whole item, its flare included.
class CKeyItem : CItem {
name "KeyItem";
thumbnail "Thumbnails\\KeyItem.tbn";
features "IsImportant";

properties:
  1 enum KeyItemType m_kitType "Type" = KIT_BOOKOFWISDOM,   // 0x32501
  3 INDEX m_iSoundComponent = 0,                            // 0x32503: the pick-up sound
  5 FLOAT m_fSize "Size" = 1.0f,                            // 0x32505: the scale of the whole item

components:
  0 class CLASS_BASE "Classes\\Item.ecl",
  1 model MODEL_BOOKOFWISDOM "ModelsMP\\Items\\Keys\\BookOfWisdom\\Book.mdl",
  2 texture TEXTURE_BOOKOFWISDOM "ModelsMP\\Items\\Keys\\BookOfWisdom\\Book.tex",
  5 model MODEL_CROSSWOODEN "ModelsMP\\Items\\Keys\\Cross\\Cross.mdl",
  6 texture TEXTURE_CROSSWOODEN "ModelsMP\\Items\\Keys\\Cross\\CrossWooden.tex",
  7 model MODEL_CROSSMETAL "ModelsMP\\Items\\Keys\\Cross\\Cross.mdl",
  8 texture TEXTURE_CROSSMETAL "ModelsMP\\Items\\Keys\\Cross\\CrossMetal.tex",
 10 model MODEL_CROSSGOLD "ModelsMP\\Items\\Keys\\GoldCross\\Cross.mdl",
 11 texture TEXTURE_CROSSGOLD "ModelsMP\\Items\\Keys\\GoldCross\\Cross.tex",
 15 model MODEL_JAGUARGOLDDUMMY "ModelsMP\\Items\\Keys\\GoldJaguar\\Jaguar.mdl",
 20 model MODEL_HAWKWINGS01DUMMY "ModelsMP\\Items\\Keys\\HawkWings\\WingRight.mdl",
 21 model MODEL_HAWKWINGS02DUMMY "ModelsMP\\Items\\Keys\\HawkWings\\WingLeft.mdl",
 22 texture TEXTURE_HAWKWINGS "ModelsMP\\Items\\Keys\\HawkWings\\Wings.tex",
 30 model MODEL_HOLYGRAIL "ModelsMP\\Items\\Keys\\HolyGrail\\Grail.mdl",
 31 texture TEXTURE_HOLYGRAIL "ModelsMP\\Items\\Keys\\HolyGrail\\Grail.tex",
 35 model MODEL_TABLESOFWISDOM "ModelsMP\\Items\\Keys\\TablesOfWisdom\\Tables.mdl",
 36 texture TEXTURE_TABLESOFWISDOM "ModelsMP\\Items\\Keys\\TablesOfWisdom\\Tables.tex",
 40 model MODEL_WINGEDLION "ModelsMP\\Items\\Keys\\WingLion\\WingLion.mdl",
 45 model MODEL_ELEPHANTGOLD "ModelsMP\\Items\\Keys\\GoldElephant\\Elephant.mdl",
 50 model MODEL_STATUEHEAD01 "ModelsMP\\Items\\Keys\\Statue01\\Statue.mdl",
 51 texture TEXTURE_STATUEHEAD01 "ModelsMP\\Items\\Keys\\Statue01\\Statue.tex",
 52 model MODEL_STATUEHEAD02 "ModelsMP\\Items\\Keys\\Statue02\\Statue.mdl",
 53 texture TEXTURE_STATUEHEAD02 "ModelsMP\\Items\\Keys\\Statue02\\Statue.tex",
 54 model MODEL_STATUEHEAD03 "ModelsMP\\Items\\Keys\\Statue03\\Statue.mdl",
 55 texture TEXTURE_STATUEHEAD03 "ModelsMP\\Items\\Keys\\Statue03\\Statue.tex",
 58 model MODEL_KINGSTATUE "ModelsMP\\Items\\Keys\\ManStatue\\Statue.mdl",
 60 model MODEL_CRYSTALSKULL "ModelsMP\\Items\\Keys\\CrystalSkull\\Skull.mdl",
 61 texture TEXTURE_CRYSTALSKULL "ModelsMP\\Items\\Keys\\CrystalSkull\\Skull.tex",
250 texture TEXTURE_FLARE "ModelsMP\\Items\\Flares\\Flare.tex",
251 model MODEL_FLARE "ModelsMP\\Items\\Flares\\Flare.mdl",
252 texture TEX_REFL_GOLD01 "ModelsMP\\ReflectionTextures\\Gold01.tex",
253 texture TEX_REFL_METAL01 "ModelsMP\\ReflectionTextures\\LightMetal01.tex",
254 texture TEX_SPEC_MEDIUM "ModelsMP\\SpecularTextures\\Medium.tex",
255 texture TEX_SPEC_STRONG "ModelsMP\\SpecularTextures\\Strong.tex",
300 sound SOUND_KEY "Sounds\\Items\\Key.wav",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_KEY);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = GetKeyName(m_kitType);
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 1;
    pes->es_iScore = 0;
    return TRUE;
  }

  // Keys sparkle in every kind of game.
  void RenderParticles(void)
  {
    if (GetRenderType() != RT_MODEL || !ShowItemParticles()) {
      return;
    }
    switch (m_kitType) {
      case KIT_BOOKOFWISDOM:
      case KIT_HOLYGRAIL:
      case KIT_CRYSTALSKULL: Particles_Stardust(this, 1.0f, 0.5f, PT_STAR08, 64); break;
      case KIT_JAGUARGOLDDUMMY: Particles_Stardust(this, 2.0f, 2.0f, PT_STAR08, 64); break;
      default: Particles_Stardust(this, 1.5f, 1.1f, PT_STAR08, 64); break;
    }
  }

  // A component of this class by its number.
  static ULONG KeyComponent(INDEX iNumber)
  {
    return iNumber == 0 ? 0 : ULONG((0x325 << 8) + iNumber);
  }

  void SetProperties(void)
  {
    m_fRespawnTime = m_fCustomRespawnTime > 0.0f ? m_fCustomRespawnTime : 10.0f;
    m_strDescription = GetKeyName(m_kitType);
    const INDEX iKey = m_kitType;
    if (iKey >= 0 && iKey <= 15) {
      const KeyItemRow &kir = _akirKeyItems[iKey];
      AddItem(KeyComponent(kir.kir_iModel), KeyComponent(kir.kir_iTexture), KeyComponent(kir.kir_iReflection),
              KeyComponent(kir.kir_iSpecular), 0);
      if (iKey == KIT_JAGUARGOLDDUMMY || iKey == KIT_ELEPHANTGOLD) {
        AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.5f, 0.0f), FLOAT3D(2.0f, 2.0f, 0.3f));
      } else {
        AddFlare(MODEL_FLARE, TEXTURE_FLARE, FLOAT3D(0.0f, 0.2f, 0.0f), FLOAT3D(1.0f, 1.0f, 0.3f));
      }
      StretchItem(FLOAT3D(1.0f, 1.0f, 1.0f));
      m_iSoundComponent = SOUND_KEY;
    }
    // the whole holder, the key and its flare with it
    en_pmoModelObject->StretchModel(FLOAT3D(m_fSize, m_fSize, m_fSize));
  }

procedures:
  ItemCollected(EPass epass) : CItem::ItemCollected {
    EKey eKey;
    eKey.kitType = m_kitType;
    if (!CollectItem(epass.penOther, FALSE, eKey, "PU_Key", m_iSoundComponent, 1.0f)) {
      return;
    }
    jump CItem::ItemReceived();
  }

  Main() {
    Initialize();
    StartModelAnim(1, APF_LOOPING | APF_NORESTART);
    ForceCollisionBoxIndexChange(2);
    SetProperties();
    jump CItem::ItemLoop();
  }
};
