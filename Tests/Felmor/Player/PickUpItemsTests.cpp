// The pick-up items of the game: their class records, what each type is (delay, description,
// amount), the session words that remove them or make them stay, the events they hand a player,
// their particles and their lines in the world's statistics. A player walks through a world with
// an item of every class and type; single cases are handed to an item taker of the class name
// "Player" that records what it is offered.

#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/ArmorItem.h>
#include <Felmor/Player/HealthItem.h>
#include <Felmor/Player/KeyItem.h>
#include <Felmor/Player/MessageItem.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PowerUpItem.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <cmath>
#include <functional>
#include <string>

// This file's names, apart from those of the files compiled with it.
namespace pickupitemstests {

using namespace felmortest;

namespace {

const ULONG ITEM_DESCRIPTION = 0x32002, ITEM_VALUE = 0x32005, ITEM_RESPAWNTIME = 0x32006,
            ITEM_CUSTOMRESPAWNTIME = 0x3201A, ITEM_RESPAWN = 0x32007, ITEM_TARGET = 0x32008,
            ITEM_PICKSOUNDLEN = 0x3200C, ITEM_DROPPED = 0x3200E, ITEM_PICKEDMASK = 0x3200F;
const ULONG PLR_ARMOR = 0x19103, PLR_KEYS = 0x19105, PLR_BOMBS = 0x191BE;

// The type property of each item class, by its class file.
ULONG TypeProperty(const std::string &strClass)
{
  if (strClass == "HealthItem") return 0x32101;
  if (strClass == "WeaponItem") return 0x32201;
  if (strClass == "AmmoItem") return 0x32301;
  if (strClass == "ArmorItem") return 0x32401;
  if (strClass == "KeyItem") return 0x32501;
  if (strClass == "AmmoPack") return 0x32601;
  if (strClass == "PowerUpItem") return 0x32801;
  return 0;   // the parchment has none
}

// Stands in for a player: of the class name "Player", it keeps a copy of every item event it is
// offered and takes them all, or none.
class CItemTaker : public TProbe<CEntity> {
public:
  BOOL it_bTakes = TRUE;
  BOOL ReceiveItem(const CEntityEvent &ee) override
  {
    HandleEvent(ee);
    return it_bTakes;
  }
};
CDLLEntityClass _decItemTaker = {NULL, 0, NULL, 0, NULL, 0, "Player", "", 32090, &CEntity_DLLClass,
                                 [](void) -> CEntity * { return new CItemTaker; }, NULL, NULL, NULL, NULL, NULL, NULL,
                                 NULL};

class PickUpItemTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  bool m_bParticles = false;
  void TearDown(void) override
  {
    if (m_bParticles) {
      CloseParticles();
      m_bParticles = false;
    }
    _ulPlayerRenderingMask = 0;
    plr_bRenderPickedParticles = 0;
    GameTest::TearDown();
  }
  CPlayer *Join(INDEX iSlot, const char *strName = "Bo") { return (CPlayer *)JoinPlayer(iSlot, strName); }
  CItemTaker *Taker(void) { return (CItemTaker *)CreateOfRecord(_decItemTaker); }
  // An item of that class and type, set up further by the test before it starts; not started
  // when asked so.
  CEntity *NewItem(const std::string &strClass, INDEX iType, const std::function<void(CEntity *)> &fnSetUp = nullptr,
                   bool bStart = true)
  {
    // far from the players, who never walk into it
    CEntity *pen = Create(strClass, CPlacement3D(FLOAT3D(1000, 100, 0), ANGLE3D(0, 0, 0)));
    if (TypeProperty(strClass) != 0) {
      Property<INDEX>(pen, TypeProperty(strClass)) = iType;
    }
    if (fnSetUp) {
      fnSetUp(pen);
    }
    if (bStart) {
      pen->Initialize(EVoid());
    }
    return pen;
  }
  // The player walks through the item; the touch arrives in the next tick.
  void Touch(CEntity *penItem, CEntity *penPlayer)
  {
    EPass ePass;
    ePass.penOther = penPlayer;
    Send(penItem, ePass);
    Tick();
  }
  static bool Taken(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) || pen->GetRenderType() != CEntity::RT_MODEL; }
  std::string Description(CEntity *pen) { return Property<CTString>(pen, ITEM_DESCRIPTION).str_String; }
  static std::string SoundPlayed(CEntity *pen)
  {
    CSoundObject &so = ((CItem *)pen)->m_soPick;
    return so.so_psdData == NULL ? "" : so.so_psdData->GetName().str_String;
  }
};

std::string Win(const char *str) { return CTFileName::convertFromWin32(str); }

/*-------------------------------------------------------------------------- the classes */

TEST_F(PickUpItemTest, ClassRecords)
{
  const struct {
    const char *strFile, *strName, *strThumbnail;
    INDEX iID, ctProperties, ctComponents;
    BOOL bImportant;
  } aClasses[] = {
      {"HealthItem", "Health Item", "Thumbnails\\HealthItem.tbn", 801, 3, 24, FALSE},
      {"WeaponItem", "Weapon Item", "Thumbnails\\WeaponItem.tbn", 802, 1, 81, FALSE},
      {"AmmoItem", "Ammo Item", "Thumbnails\\AmmoItem.tbn", 803, 1, 41, FALSE},
      {"ArmorItem", "Armor Item", "Thumbnails\\ArmorItem.tbn", 804, 3, 23, FALSE},
      {"KeyItem", "KeyItem", "Thumbnails\\KeyItem.tbn", 805, 3, 35, TRUE},
      {"AmmoPack", "Ammo Pack", "Thumbnails\\AmmoPack.tbn", 806, 9, 8, FALSE},
      {"MessageItem", "MessageItem", "Thumbnails\\MessageItem.tbn", 807, 4, 6, FALSE},
      {"PowerUpItem", "PowerUp Item", "Thumbnails\\PowerUpItem.tbn", 808, 1, 18, FALSE},
  };
  for (const auto &c : aClasses) {
    SCOPED_TRACE(c.strFile);
    CEntity *pen = Create(c.strFile);
    const CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass;
    EXPECT_EQ(pdec->dec_iID, c.iID);
    EXPECT_STREQ(pdec->dec_strName, c.strName);
    EXPECT_STREQ(pdec->dec_strThumbnail, c.strThumbnail);
    EXPECT_STREQ(pdec->dec_pdecBase->dec_strName, "Item");
    EXPECT_EQ(pdec->dec_ctProperties, c.ctProperties);
    EXPECT_EQ(pdec->dec_ctComponents, c.ctComponents);
    EXPECT_EQ(pdec->dec_aecComponents[0].ec_slID, (c.iID << 8) + 0);
    EXPECT_EQ(std::string(pdec->dec_aecComponents[0].ec_fnmComponent.str_String), Win("Classes\\Item.ecl"));
    // the collection replaces the base's, Main follows
    ASSERT_GE(pdec->dec_ctHandlers, 2);
    EXPECT_EQ(pdec->dec_aeheHandlers[0].ehe_slState, (c.iID << 16) + 1);
    EXPECT_EQ(pdec->dec_aeheHandlers[0].ehe_slBaseState, 0x3200000);
    EXPECT_EQ(pdec->dec_aeheHandlers[1].ehe_slState, 1);
    EXPECT_EQ(pen->IsImportant(), c.bImportant);
  }
  // sounds past component number 255
  CEntity *penHealth = Create("HealthItem");
  for (INDEX i = 0; i < 5; i++) {
    const CEntityComponent *pec = penHealth->en_pecClass->ecl_pdecDLLClass->dec_aecComponents + 19 + i;
    EXPECT_EQ(pec->ec_slID, 0x3222d + i);
    EXPECT_EQ(pec->ec_ectType, ECT_SOUND);
  }
  CEntity *penMessage = Create("MessageItem");
  EXPECT_EQ(penMessage->en_pecClass->ecl_pdecDLLClass->dec_aecComponents[4].ec_slID, 0x32800);

  using EP = CEntityProperty;
  ExpectPropertyTable(Create("HealthItem"), {{1, EP::EPT_ENUM, "Type", 0}, {2, EP::EPT_BOOL, "", 0}, {3, EP::EPT_INDEX, "", 0}});
  ExpectPropertyTable(Create("KeyItem"), {{1, EP::EPT_ENUM, "Type", 0}, {3, EP::EPT_INDEX, "", 0}, {5, EP::EPT_FLOAT, "Size", 0}});
  ExpectPropertyTable(Create("MessageItem"), {{1, EP::EPT_STRING, "Name", 0}, {2, EP::EPT_STRING, "", 0},
                                              {3, EP::EPT_FILENAME, "Message", 0}, {4, EP::EPT_INDEX, "", 0}});
  ExpectPropertyTable(Create("AmmoPack"),
                      {{0x01, EP::EPT_ENUM, "Type", 0}, {0x0A, EP::EPT_INDEX, "Shells", 0}, {0x0B, EP::EPT_INDEX, "Bullets", 0},
                       {0x0C, EP::EPT_INDEX, "Rockets", 0}, {0x0D, EP::EPT_INDEX, "Grenades", 0},
                       {0x0E, EP::EPT_INDEX, "Napalm", 0}, {0x0F, EP::EPT_INDEX, "Electricity", 0},
                       {0x10, EP::EPT_INDEX, "Iron balls", 0}, {0x11, EP::EPT_INDEX, "Sniper bullets", 0}});
  EXPECT_STREQ(AmmoPackType_enum.NameForValue(2), "Zelkor pack");
  EXPECT_STREQ(AmmoItemType_enum.NameForValue(8), "ZelkorPack - don't use");
  EXPECT_STREQ(WeaponItemType_enum.NameForValue(13), "obsolete");
  EXPECT_STREQ(ArmorItemType_enum.NameForValue(5), "Helm");
  EXPECT_STREQ(PowerUpItemType_enum.NameForValue(4), "ZelkorBomb");
}

/*-------------------------------------------------------------------------- what each type is */

// Each type's delay (its default unless "Respawn Time" is above 0), its description and whether it
// goes over the top.
TEST_F(PickUpItemTest, DelaysDescriptionsAndOverTheTop)
{
  const struct {
    const char *strClass;
    INDEX iType;
    FLOAT fCustom;
    FLOAT fDelay;
    const char *strDescription;
    INDEX iOverTop;   // -1: the class has no such flag
  } aCases[] = {
      {"HealthItem", 0, 0, 10, "Pill - H:1  T:10", 1},
      {"HealthItem", 1, 0, 10, "Small - H:10  T:10", 0},
      {"HealthItem", 2, 0, 25, "Medium - H:25  T:25", 0},
      {"HealthItem", 2, 45, 45, "Medium - H:25  T:45", 0},
      {"HealthItem", 2, -5, 25, "Medium - H:25  T:25", 0},
      {"HealthItem", 3, 0, 60, "Large - H:50  T:60", 0},
      {"HealthItem", 4, 0, 120, "Super - H:100  T:120", 1},
      {"ArmorItem", 0, 0, 10, "Shard - H:1  T:10", 1},
      {"ArmorItem", 1, 0, 10, "Small - H:25  T:10", 0},
      {"ArmorItem", 2, 0, 25, "Medium - H:50  T:25", 0},
      {"ArmorItem", 3, 0, 60, "Strong - H:100  T:60", 0},
      {"ArmorItem", 4, 0, 120, "Super - H:200  T:120", 1},
      {"ArmorItem", 5, 0, 10, "Helm - H:5  T:10", 0},
      {"PowerUpItem", 0, 0, 40, "Invisibility", -1},
      {"PowerUpItem", 1, 0, 60, "Invulnerability", -1},
      {"PowerUpItem", 3, 0, 40, "ZelkorSpeed", -1},
      {"PowerUpItem", 4, 0, 40, "Zelkor Bomb!", -1},
      {"AmmoItem", 1, 0, 30, "Shells: 10", -1},
      {"AmmoItem", 11, 0, 30, "Sniper bullets: 5", -1},
      {"AmmoPack", 1, 0, 30,
       "Custom:: Shells (100): Bullets (500): Rockets (50): Grenades (50): Napalm (500): Electricity (400): "
       "Iron balls (30): Sniper bullets (50)",
       -1},
      {"WeaponItem", 1, 0, 10, "Colt", -1},
      {"WeaponItem", 2, 0, 10, "Single Shotgun", -1},
      {"WeaponItem", 12, 0, 30, "Cannon", -1},
      {"KeyItem", 3, 0, 10, "Gold cross", -1},
      {"MessageItem", 0, 0, 10, "", -1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.strClass << " " << c.iType << " " << c.fCustom);
    CEntity *pen = NewItem(c.strClass, c.iType, [&](CEntity *pen) { Property<FLOAT>(pen, ITEM_CUSTOMRESPAWNTIME) = c.fCustom; });
    EXPECT_EQ(Property<FLOAT>(pen, ITEM_RESPAWNTIME), c.fDelay);
    if (std::string(c.strClass) != "MessageItem") {
      EXPECT_EQ(Description(pen), c.strDescription);
    }
    if (c.iOverTop >= 0) {
      EXPECT_EQ(Property<BOOL>(pen, TypeProperty(c.strClass) + 1) != FALSE, c.iOverTop == 1);
    }
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  }
}

// The session's words, read when the loop starts, remove the items the level's logic does not
// need: health, armour, ammunition and packs; those with a target stay.
TEST_F(PickUpItemTest, SessionWordsRemoveItemsWithoutATarget)
{
  const struct {
    const char *strClass;
    INDEX iType, iWord, iRemoving, iKeeping;
  } aCases[] = {
      {"HealthItem", 2, 19, 0, 1}, {"ArmorItem", 1, 20, 0, 1}, {"AmmoItem", 1, 21, 1, 0}, {"AmmoPack", 1, 21, 1, 0},
      {"PowerUpItem", 1, 19, 0, 1}, {"WeaponItem", 1, 21, 1, 0},
  };
  for (const auto &c : aCases) {
    for (INDEX bRemoving = 0; bRemoving < 2; bRemoving++) {
      SCOPED_TRACE(testing::Message() << c.strClass << " word " << c.iWord << " removing " << bRemoving);
      SetSessionWord(c.iWord, bRemoving ? c.iRemoving : c.iKeeping);
      CProbe *pprTarget = Probe();
      CEntityPointer penAlone = NewItem(c.strClass, c.iType);   // looked at after it is destroyed
      CEntityPointer penTargeting = NewItem(c.strClass, c.iType, [&](CEntity *pen) { Property<CEntityPointer>(pen, ITEM_TARGET) = pprTarget; });
      Tick();
      EXPECT_FALSE(penAlone->GetFlags() & ENF_DELETED);   // not before the first wait is over
      Ticks(3);
      const bool bRemoved = bRemoving && std::string(c.strClass) != "PowerUpItem" && std::string(c.strClass) != "WeaponItem";
      EXPECT_EQ((penAlone->GetFlags() & ENF_DELETED) != 0, bRemoved);
      EXPECT_FALSE(penTargeting->GetFlags() & ENF_DELETED);
      SetSessionWord(c.iWord, c.iKeeping);
    }
  }
}

// What an item shows: its own model on the holder with the type's attachments, stretched; the
// super health turns; a chainsaw's teeth run on its blade.
TEST_F(PickUpItemTest, ItemModelsAndAttachments)
{
  const struct {
    const char *strClass;
    INDEX iType;
    std::vector<INDEX> aiAttachments;   // positions taken on the item's own model
    FLOAT fStretch;
    INDEX iBox;
  } aCases[] = {
      {"HealthItem", 0, {}, 0.75f, 0},      {"HealthItem", 4, {}, 0.75f, 1},       {"ArmorItem", 5, {}, 0.65625f, 0},
      {"AmmoItem", 3, {0, 1, 2, 3, 4}, 0.75f, 1}, {"AmmoItem", 5, {0, 1, 2}, 0.75f, 1}, {"AmmoPack", 2, {}, 0.5f, 1},
      {"WeaponItem", 1, {0, 1, 2}, 4.5f, 2}, {"WeaponItem", 6, {0, 1, 2, 3, 4, 5}, 2.5f, 2},
      {"WeaponItem", 11, {0, 1}, 2.0f, 2},   {"PowerUpItem", 4, {}, 3.0f, 2},       {"MessageItem", 0, {}, 1.0f, 0},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.strClass << " " << c.iType);
    CEntity *pen = NewItem(c.strClass, c.iType);
    EXPECT_EQ(pen->GetCollisionBoxIndex(), c.iBox);
    CAttachmentModelObject *pamoItem = pen->en_pmoModelObject->GetAttachmentModel(0);
    ASSERT_NE(pamoItem, nullptr);
    CModelObject &moItem = pamoItem->amo_moModelObject;
    EXPECT_EQ(moItem.mo_Stretch, FLOAT3D(c.fStretch, c.fStretch, c.fStretch));
    std::vector<INDEX> aiTaken;
    for (INDEX i = 0; i < 16; i++) {
      if (moItem.GetAttachmentModel(i) != NULL) {
        aiTaken.push_back(i);
      }
    }
    EXPECT_EQ(aiTaken, c.aiAttachments);
  }
  CEntity *penSaw = NewItem("WeaponItem", WIT_CHAINSAW);
  CModelObject &moBlade = penSaw->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject.GetAttachmentModel(1)->amo_moModelObject;
  EXPECT_NE(moBlade.GetAttachmentModel(0), nullptr);
  // the holders turn, looping; a health item or power-up of a type its class does not know keeps
  // the holder's first animation (the armour turns its holder before it looks at the type)
  const struct {
    const char *strClass;
    INDEX iType, iAnim;
  } aHolders[] = {{"HealthItem", 1, 1}, {"ArmorItem", 1, 1},   {"AmmoItem", 1, 2},    {"AmmoPack", 1, 2},
                  {"WeaponItem", 1, 3}, {"KeyItem", 1, 1},     {"PowerUpItem", 1, 1}, {"HealthItem", 9, 0},
                  {"PowerUpItem", 9, 0}, {"ArmorItem", 9, 1}};
  for (const auto &h : aHolders) {
    SCOPED_TRACE(testing::Message() << h.strClass << " " << h.iType);
    CEntity *pen = NewItem(h.strClass, h.iType);
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), h.iAnim);
    EXPECT_TRUE(pen->en_pmoModelObject->ao_ulPlayFlags & APF_LOOPING);
  }
}

// Each class stays by its own word: taken by one player, the item stays for the others, once each;
// without the word it goes with the first.
TEST_F(PickUpItemTest, StayWordsKeepItemsForEveryPlayer)
{
  const struct {
    const char *strClass;
    INDEX iType, iWord;
  } aCases[] = {{"HealthItem", 2, 17}, {"ArmorItem", 1, 17}, {"AmmoItem", 2, 16}, {"AmmoPack", 1, 16}, {"WeaponItem", 4, 15}};
  CPlayer *pplrA = Join(0, "A");
  CPlayer *pplrB = Join(1, "B");
  for (const auto &c : aCases) {
    for (INDEX bStays = 0; bStays < 2; bStays++) {
      SCOPED_TRACE(testing::Message() << c.strClass << " stays " << bStays);
      SetSessionWord(c.iWord, bStays);
      CEntityPointer pen = NewItem(c.strClass, c.iType);
      Ticks(3);
      for (CPlayer *pplr : {pplrA, pplrB}) {
        pplr->en_fHealth = 50.0f;
        Property<FLOAT>(pplr, PLR_ARMOR) = 0.0f;
        pplr->GetPlayerWeapons()->m_iBullets = 0;
        pplr->GetPlayerWeapons()->m_iAvailableWeapons &= ~(1 << (WEAPON_TOMMYGUN - 1));
      }
      Touch(pen, pplrA);
      EXPECT_TRUE(SoundPlayed(pen) != "");
      EXPECT_EQ(Taken(pen), !bStays);
      if (bStays) {
        EXPECT_EQ(Property<INDEX>(pen, ITEM_PICKEDMASK), 1);
        ((CItem *)(CEntity *)pen)->m_soPick.Stop();
        Touch(pen, pplrA);
        EXPECT_EQ(SoundPlayed(pen), "");
        Touch(pen, pplrB);
        EXPECT_NE(SoundPlayed(pen), "");
        EXPECT_EQ(Property<INDEX>(pen, ITEM_PICKEDMASK), 3);
        EXPECT_FALSE(Taken(pen));
      }
      SetSessionWord(c.iWord, 0);
    }
  }
}

/*-------------------------------------------------------------------------- the events */

// Each class hands its event with its fields; a taken item that does not stay is hidden, sounds,
// and goes once the sound and half a second are over.
TEST_F(PickUpItemTest, EachItemHandsItsEvent)
{
  CItemTaker *ptk = Taker();
  const CTFileName fnmMessage = CTString("Data/Messages/Information/Pyramid.txt");
  struct Case {
    const char *strClass;
    INDEX iType;
    std::function<void(CEntity *)> fnSetUp;
    SLONG slEvent;
    std::function<void(const CEntityEvent *)> fnExpect;
    const char *strSound;
  };
  const Case aCases[] = {
      {"HealthItem", 2, nullptr, EVENTCODE_EHealth,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EHealth *)pee)->fHealth, 25.0f);
         EXPECT_FALSE(((const EHealth *)pee)->bOverTopHealth);
       },
       "Sounds\\Items\\HealthMedium.wav"},
      {"HealthItem", 4, nullptr, EVENTCODE_EHealth,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EHealth *)pee)->fHealth, 100.0f);
         EXPECT_TRUE(((const EHealth *)pee)->bOverTopHealth);
       },
       "Sounds\\Items\\HealthSuper.wav"},
      {"ArmorItem", 0, nullptr, EVENTCODE_EArmor,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EArmor *)pee)->fArmor, 1.0f);
         EXPECT_TRUE(((const EArmor *)pee)->bOverTopArmor);
       },
       "Sounds\\Items\\ArmourShard.wav"},
      {"ArmorItem", 5, nullptr, EVENTCODE_EArmor,
       [](const CEntityEvent *pee) { EXPECT_EQ(((const EArmor *)pee)->fArmor, 5.0f); },
       "SoundsMP\\Items\\ArmourHelm.wav"},
      {"PowerUpItem", 3, [](CEntity *pen) { ((CItem *)pen)->m_bPickupOnce = TRUE; }, EVENTCODE_EPowerUp,
       [](const CEntityEvent *pee) { EXPECT_EQ(((const EPowerUp *)pee)->puitType, PUIT_SPEED); },
       "SoundsMP\\Items\\PowerUp.wav"},
      {"AmmoItem", 3, nullptr, EVENTCODE_EAmmoItem,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EAmmoItem *)pee)->aitType, AIT_ROCKETS);
         EXPECT_EQ(((const EAmmoItem *)pee)->iQuantity, 5);
       },
       "Sounds\\Items\\Ammo.wav"},
      {"AmmoPack", 2, [](CEntity *pen) { ((CAmmoPack *)pen)->m_iRockets = 7; }, EVENTCODE_EAmmoPackItem,
       [](const CEntityEvent *pee) {
         const EAmmoPackItem &e = *(const EAmmoPackItem *)pee;
         EXPECT_EQ(std::vector<INDEX>({e.iShells, e.iBullets, e.iRockets, e.iGrenades, e.iNapalm, e.iElectricity,
                                       e.iIronBalls, e.iSniperBullets}),
                   std::vector<INDEX>({100, 500, 7, 50, 500, 400, 30, 50}));
       },
       "Sounds\\Items\\Ammo.wav"},
      {"WeaponItem", 5, nullptr, EVENTCODE_EWeaponItem,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EWeaponItem *)pee)->iWeapon, WIT_MINIGUN);
         EXPECT_EQ(((const EWeaponItem *)pee)->iAmmo, -1);
         EXPECT_FALSE(((const EWeaponItem *)pee)->bDropped);
       },
       "Sounds\\Items\\Weapon.wav"},
      {"WeaponItem", 13, [](CEntity *pen) { ((CItem *)pen)->m_bDropped = TRUE; }, EVENTCODE_EWeaponItem,
       [](const CEntityEvent *pee) {
         EXPECT_EQ(((const EWeaponItem *)pee)->iWeapon, WIT_LASER);
         EXPECT_EQ(((const EWeaponItem *)pee)->iAmmo, -1);
         EXPECT_TRUE(((const EWeaponItem *)pee)->bDropped);
       },
       "Sounds\\Items\\Weapon.wav"},
      {"KeyItem", 9, nullptr, EVENTCODE_EKey,
       [](const CEntityEvent *pee) { EXPECT_EQ(((const EKey *)pee)->kitType, KIT_WINGEDLION); },
       "Sounds\\Items\\Key.wav"},
      {"MessageItem", 0, [&](CEntity *pen) { ((CMessageItem *)pen)->m_fnmMessage = fnmMessage; }, EVENTCODE_EMessageItem,
       [&](const CEntityEvent *pee) { EXPECT_EQ(((const EMessageItem *)pee)->fnmMessage, fnmMessage); },
       "Sounds\\Items\\Key.wav"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.strClass << " " << c.iType);
    CEntityPointer penItem = NewItem(c.strClass, c.iType, c.fnSetUp);
    Ticks(3);
    ptk->Forget();
    Touch(penItem, ptk);
    ASSERT_EQ(ptk->pr_apeeEvents.size(), 1u);
    EXPECT_EQ(ptk->pr_apeeEvents[0]->ee_slEvent, c.slEvent);
    c.fnExpect(ptk->pr_apeeEvents[0]);
    EXPECT_EQ(SoundPlayed(penItem), Win(c.strSound));
    EXPECT_TRUE(Taken(penItem));
    const FLOAT fSoundLen = Property<FLOAT>(penItem, ITEM_PICKSOUNDLEN);
    EXPECT_GT(fSoundLen, 0.0f);
    Ticks(INDEX(std::ceil((fSoundLen + 0.5f) / CTimer::TickQuantum)) + 1);
    EXPECT_TRUE(penItem->GetFlags() & ENF_DELETED);
  }
}

// A player who refuses leaves the item where it is, silent.
TEST_F(PickUpItemTest, RefusedItemStaysSilent)
{
  CItemTaker *ptk = Taker();
  ptk->it_bTakes = FALSE;
  for (const char *strClass : {"HealthItem", "KeyItem", "MessageItem", "AmmoPack"}) {
    SCOPED_TRACE(strClass);
    CEntity *penItem = NewItem(strClass, 1);
    Ticks(3);
    Touch(penItem, ptk);
    EXPECT_EQ(SoundPlayed(penItem), "");
    EXPECT_FALSE(Taken(penItem));
  }
}

// An item of a type its class does not know offers what it has and, taken, plays no sound it does
// not hold: a key of type 16 is taken by the player, silently.
TEST_F(PickUpItemTest, UnknownTypeIsTakenSilently)
{
  CPlayer *pplr = Join(0);
  CEntity *penKey = NewItem("KeyItem", 16);
  Ticks(3);
  Touch(penKey, pplr);
  EXPECT_TRUE(Taken(penKey));
  EXPECT_EQ(SoundPlayed(penKey), "");
  EXPECT_EQ(Property<FLOAT>(penKey, ITEM_PICKSOUNDLEN), 0.0f);
  EXPECT_STREQ(Property<CTString>(penKey, ITEM_DESCRIPTION).str_String, "unknown item");
}

/*-------------------------------------------------------------------------- a walk through every item */

// A player walks through a world that holds an item of every class and type, and gains health,
// armour, power-ups, ammunition, weapons, keys and a message; the items go.
TEST_F(PickUpItemTest, PlayerWalksThroughEveryItem)
{
  CPlayer *pplr = Join(0);
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  ASSERT_NE(pwpn, nullptr);
  pplr->en_fHealth = 1.0f;
  Property<FLOAT>(pplr, PLR_ARMOR) = 0.0f;
  const ULONG ulWeaponsBefore = pwpn->m_iAvailableWeapons;
  std::vector<CEntityPointer> apenItems;
  const struct {
    const char *strClass;
    INDEX iFirst, iLast;
  } aClasses[] = {{"HealthItem", 0, 4}, {"ArmorItem", 0, 5}, {"PowerUpItem", 0, 4}, {"AmmoItem", 1, 11},
                  {"AmmoPack", 1, 2}, {"WeaponItem", 1, 13}, {"KeyItem", 0, 15}, {"MessageItem", 0, 0}};
  for (const auto &c : aClasses) {
    for (INDEX iType = c.iFirst; iType <= c.iLast; iType++) {
      const std::string strClass = c.strClass;
      // the helm comes first, before the armour is at its top
      const INDEX iPlaced = strClass == "ArmorItem" ? (iType + 5) % 6 : iType;
      apenItems.push_back(NewItem(c.strClass, iPlaced, [&](CEntity *pen) {
        if (strClass == "MessageItem") {
          ((CMessageItem *)pen)->m_fnmMessage = CTString("Data/Messages/Information/Walk.txt");
        } else if (strClass == "AmmoPack" && iType == 1) {
          ((CAmmoPack *)pen)->m_iShells = 10;
        }
      }));
    }
  }
  Ticks(3);
  for (CEntity *pen : apenItems) {
    // the player has fired everything between two items: each finds room
    pwpn->m_iShells = pwpn->m_iBullets = pwpn->m_iRockets = pwpn->m_iGrenades = 0;
    pwpn->m_iNapalm = pwpn->m_iElectricity = pwpn->m_iIronBalls = pwpn->m_iSniperBullets = 0;
    Touch(pen, pplr);
    if (IsOfClass(pen, "Ammo Pack")) {
      EXPECT_EQ(pwpn->m_iShells, ((CAmmoPack *)pen)->m_iShells);
      EXPECT_EQ(pwpn->m_iIronBalls, 30);
    } else if (IsOfClass(pen, "Ammo Item") && ((CAmmoItem *)pen)->m_aitType == AIT_SNIPERBULLETS) {
      EXPECT_EQ(pwpn->m_iSniperBullets, 5);
    }
  }
  for (CEntity *pen : apenItems) {
    const CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass;
    // every item is taken, the power-ups stay for the other players
    EXPECT_EQ(pen->GetRenderType() == CEntity::RT_MODEL, pdec->dec_iID == 808) << pdec->dec_strName;
  }
  EXPECT_GT(pplr->en_fHealth, 100.0f);
  EXPECT_GT(Property<FLOAT>(pplr, PLR_ARMOR), 100.0f);
  EXPECT_GT(pplr->m_tmInvulnerability, _pTimer->CurrentTick());
  EXPECT_GT(pplr->m_tmInvisibility, _pTimer->CurrentTick());
  EXPECT_EQ(Property<INDEX>(pplr, PLR_BOMBS), 1);

  EXPECT_NE(ULONG(pwpn->m_iAvailableWeapons), ulWeaponsBefore);
  EXPECT_TRUE(pwpn->m_iAvailableWeapons & (1 << (WEAPON_LASER - 1)));
  EXPECT_TRUE(pwpn->m_iAvailableWeapons & (1 << (WEAPON_IRONCANNON - 1)));
  // the keys that open something are held
  EXPECT_EQ(ULONG(Property<INDEX>(pplr, PLR_KEYS)), 0xFE8FUL);
  EXPECT_TRUE(pplr->HasMessage(CTString("Data/Messages/Information/Walk.txt")));
  Ticks(100);
  cmp_bUpdateInBackground = FALSE;
}

/*-------------------------------------------------------------------------- power-ups */

// A bomb is left to a player who carries 3, unmarked; at 2 it is taken. Power-ups sound louder.
// A power-up stays for every player, who each take it once.
TEST_F(PickUpItemTest, PowerUpsStayForEveryPlayerOnce)
{
  CPlayer *pplrA = Join(0, "A");
  CPlayer *pplrB = Join(1, "B");
  CEntity *penBomb = NewItem("PowerUpItem", PUIT_BOMB);
  Ticks(3);
  Property<INDEX>(pplrA, PLR_BOMBS) = 3;
  Touch(penBomb, pplrA);
  EXPECT_EQ(Property<INDEX>(pplrA, PLR_BOMBS), 3);
  EXPECT_EQ(Property<INDEX>(penBomb, ITEM_PICKEDMASK), 0);
  EXPECT_EQ(SoundPlayed(penBomb), "");
  Property<INDEX>(pplrA, PLR_BOMBS) = 2;
  Touch(penBomb, pplrA);
  EXPECT_EQ(Property<INDEX>(pplrA, PLR_BOMBS), 3);
  EXPECT_EQ(Property<INDEX>(penBomb, ITEM_PICKEDMASK), 1);
  EXPECT_EQ(SoundPlayed(penBomb), Win("SoundsMP\\Items\\ZelkorBomb.wav"));
  EXPECT_EQ(((CItem *)penBomb)->m_soPick.so_fMaxVolume, 2.0f);

  for (INDEX bCoop = 0; bCoop < 2; bCoop++) {
    SCOPED_TRACE(bCoop);
    SetSessionWord(3, bCoop);
    CEntity *penPowerUp = NewItem("PowerUpItem", PUIT_INVULNER);
    Ticks(3);
    pplrA->m_tmInvulnerability = 0.0f;
    pplrB->m_tmInvulnerability = 0.0f;
    Touch(penPowerUp, pplrA);
    EXPECT_GT(pplrA->m_tmInvulnerability, 0.0f);
    pplrA->m_tmInvulnerability = 0.0f;
    Touch(penPowerUp, pplrA);
    EXPECT_EQ(pplrA->m_tmInvulnerability, 0.0f);
    Touch(penPowerUp, pplrB);
    EXPECT_GT(pplrB->m_tmInvulnerability, 0.0f);
    EXPECT_EQ(Property<INDEX>(penPowerUp, ITEM_PICKEDMASK), 3);
    Ticks(40);
    EXPECT_EQ(penPowerUp->GetRenderType(), CEntity::RT_MODEL);
    EXPECT_FALSE(penPowerUp->GetFlags() & ENF_DELETED);
  }
  SetSessionWord(3, 1);
}

/*-------------------------------------------------------------------------- ammunition */

// The session's factor scales an item's count, rounded up, and leaves its description.
TEST_F(PickUpItemTest, AmmunitionFactor)
{
  const struct {
    FLOAT fFactor;
    INDEX iShells, iRockets;
  } aCases[] = {{1.5f, 15, 8},  {1.0f, 10, 5},   {NAN, 10, 5},
                 {INFINITY, 10, 5}, {-INFINITY, 10, 5}, {-2.0f, 0, 0}, {1e30f, 1000, 500}};   // held at 100
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fFactor);
    SetSessionFloat(26, c.fFactor);
    CItemTaker *ptk = Taker();
    CEntity *penShells = NewItem("AmmoItem", AIT_SHELLS);
    CEntity *penRockets = NewItem("AmmoItem", AIT_ROCKETS);
    Ticks(3);
    Touch(penShells, ptk);
    Touch(penRockets, ptk);
    ASSERT_EQ(ptk->pr_apeeEvents.size(), 2u);
    const INDEX iShells = ((const EAmmoItem *)ptk->pr_apeeEvents[0])->iQuantity;
    const INDEX iRockets = ((const EAmmoItem *)ptk->pr_apeeEvents[1])->iQuantity;
    EXPECT_EQ(iShells, c.iShells);
    EXPECT_EQ(iRockets, c.iRockets);
    EXPECT_EQ(Description(penShells), "Shells: 10");
  }
  SetSessionFloat(26, 1.0f);
  // and the player's weapons take what the event says
  SetSessionFloat(26, 1.5f);
  CPlayer *pplr = Join(0);
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  pwpn->m_iShells = 0;
  pwpn->m_iRockets = 0;
  CEntity *penShells = NewItem("AmmoItem", AIT_SHELLS);
  CEntity *penRockets = NewItem("AmmoItem", AIT_ROCKETS);
  Ticks(3);
  Touch(penShells, pplr);
  Touch(penRockets, pplr);
  EXPECT_EQ(pwpn->m_iShells, 15);
  EXPECT_EQ(pwpn->m_iRockets, 8);
  SetSessionFloat(26, 1.0f);
}

// A pack's counts are held to 0 .. a full pack's; a kind it lacks is left out of its description.
// The obsolete ammunition type is shells.
TEST_F(PickUpItemTest, PackCountsAndObsoleteType)
{
  CItemTaker *ptk = Taker();
  CEntity *penPack = NewItem("AmmoPack", 1, [](CEntity *pen) {
    CAmmoPack *pap = (CAmmoPack *)pen;
    pap->m_iShells = 900;
    pap->m_iBullets = -5;
    pap->m_iRockets = 0;
    pap->m_iGrenades = 51;
    pap->m_iNapalm = 12;
    pap->m_iElectricity = 401;
    pap->m_iIronBalls = -1;
    pap->m_iSniperBullets = 2147483647;
  });
  EXPECT_EQ(Description(penPack), "Custom:: Shells (100): Grenades (50): Napalm (12): Electricity (400): Sniper bullets (50)");
  CEntity *penOld = NewItem("AmmoItem", 6);
  EXPECT_EQ(Property<INDEX>(penOld, 0x32301), 1);
  EXPECT_EQ(Description(penOld), "Shells: 10");
  Ticks(3);
  Touch(penPack, ptk);
  ASSERT_EQ(ptk->pr_apeeEvents.size(), 1u);
  const EAmmoPackItem &e = *(const EAmmoPackItem *)ptk->pr_apeeEvents[0];
  EXPECT_EQ(std::vector<INDEX>({e.iShells, e.iBullets, e.iRockets, e.iGrenades, e.iNapalm, e.iElectricity, e.iIronBalls,
                                e.iSniperBullets}),
            std::vector<INDEX>({100, 0, 0, 50, 12, 400, 0, 50}));
  // a real player's weapons take the shells
  CPlayer *pplr = Join(0);
  pplr->GetPlayerWeapons()->m_iShells = 0;
  CEntity *penFull = NewItem("AmmoPack", 1, [](CEntity *pen) { ((CAmmoPack *)pen)->m_iShells = 900; });
  Ticks(3);
  Touch(penFull, pplr);
  EXPECT_EQ(pplr->GetPlayerWeapons()->m_iShells, 100);
}

// The old packs (types 8 and 9) still hand their event, sound the default sound and warn on every
// pick-up; the item waits as long as the ammunition sound lasts.
TEST_F(PickUpItemTest, OldPacksWarnOnEveryPickUp)
{
  // the default sound made longer than the ammunition's, as long as the test runs
  CEntity *penSounds = Create("AmmoItem");
  struct LongerSound {
    CSoundData *ls_psd;
    DOUBLE ls_dLength;
    ~LongerSound() { ls_psd->sd_dSecondsLength = ls_dLength; }
  } ls = {(CSoundData *)penSounds->ComponentForTypeAndID(ECT_SOUND, (803 << 8) + 214)->ec_pvData, 0.0};
  ls.ls_dLength = ls.ls_psd->sd_dSecondsLength;
  ls.ls_psd->sd_dSecondsLength = 1.0;
  ASSERT_NE(penSounds->GetSoundLength((803 << 8) + 213), 1.0f);
  CItemTaker *ptk = Taker();
  for (INDEX iType : {8, 9}) {
    SCOPED_TRACE(iType);
    CEntity *pen = NewItem("AmmoItem", iType, [](CEntity *pen) {
      ((CItem *)pen)->m_bRespawn = TRUE;
      ((CItem *)pen)->m_fCustomRespawnTime = 0.2f;
    });
    Ticks(3);
    Console();
    for (INDEX iRound = 0; iRound < 2; iRound++) {
      ptk->Forget();
      Touch(pen, ptk);
      ASSERT_EQ(ptk->pr_apeeEvents.size(), 1u);
      EXPECT_EQ(((const EAmmoItem *)ptk->pr_apeeEvents[0])->aitType, iType);
      EXPECT_EQ(Console(), "^cFF0000^f5Warning!!! Replace old zelkor pack with new, BackPack entity!^r\n");
      EXPECT_EQ(SoundPlayed(pen), Win("Sounds\\Default.wav"));
      EXPECT_EQ(Property<FLOAT>(pen, ITEM_PICKSOUNDLEN), pen->GetSoundLength((803 << 8) + 213));
      Ticks(6);
    }
  }
}

/*-------------------------------------------------------------------------- weapons */

// Where weapons stay, a placed weapon is taken once by each player and stays; a dropped one goes
// with the first who takes it.
TEST_F(PickUpItemTest, WeaponsStayButDroppedOnesGo)
{
  SetSessionWord(15, 1);
  CPlayer *pplrA = Join(0, "A");
  CPlayer *pplrB = Join(1, "B");
  CEntityPointer penPlaced = NewItem("WeaponItem", WIT_TOMMYGUN);
  CEntityPointer penDropped = NewItem("WeaponItem", WIT_MINIGUN, [](CEntity *pen) { ((CItem *)pen)->m_bDropped = TRUE; });
  Ticks(3);
  const ULONG ulTommy = 1 << (WEAPON_TOMMYGUN - 1), ulMini = 1 << (WEAPON_MINIGUN - 1);
  Touch(penPlaced, pplrA);
  EXPECT_TRUE(pplrA->GetPlayerWeapons()->m_iAvailableWeapons & ulTommy);
  pplrA->GetPlayerWeapons()->m_iAvailableWeapons &= ~ulTommy;
  Touch(penPlaced, pplrA);
  EXPECT_FALSE(pplrA->GetPlayerWeapons()->m_iAvailableWeapons & ulTommy);
  Touch(penPlaced, pplrB);
  EXPECT_TRUE(pplrB->GetPlayerWeapons()->m_iAvailableWeapons & ulTommy);
  EXPECT_EQ(penPlaced->GetRenderType(), CEntity::RT_MODEL);

  Touch(penDropped, pplrA);
  EXPECT_TRUE(pplrA->GetPlayerWeapons()->m_iAvailableWeapons & ulMini);
  EXPECT_TRUE(Taken(penDropped));
  Touch(penDropped, pplrB);
  EXPECT_FALSE(pplrB->GetPlayerWeapons()->m_iAvailableWeapons & ulMini);
  Ticks(30);
  EXPECT_TRUE(penDropped->GetFlags() & ENF_DELETED);
  EXPECT_FALSE(penPlaced->GetFlags() & ENF_DELETED);
  SetSessionWord(15, 0);
}

// A dropped weapon nobody takes is gone half a second after its delay: 10 s, 30 s for the cannon.
// It has no flare; a placed one has.
TEST_F(PickUpItemTest, DroppedWeaponGoesAfterItsDelay)
{
  for (INDEX iType : {WIT_COLT, WIT_CANNON}) {
    SCOPED_TRACE(iType);
    SetUp();
    CEntityPointer penDropped = NewItem("WeaponItem", iType, [](CEntity *pen) { ((CItem *)pen)->m_bDropped = TRUE; });
    CEntityPointer penPlaced = NewItem("WeaponItem", iType);
    EXPECT_EQ(penDropped->en_pmoModelObject->GetAttachmentModel(2), nullptr);
    EXPECT_NE(penPlaced->en_pmoModelObject->GetAttachmentModel(2), nullptr);
    const FLOAT tmGone = (iType == WIT_CANNON ? 30.0f : 10.0f) + 0.5f;
    while (_pTimer->CurrentTick() < tmGone - 0.1f) {
      Tick();
    }
    EXPECT_FALSE(penDropped->GetFlags() & ENF_DELETED);
    Ticks(4);
    EXPECT_TRUE(penDropped->GetFlags() & ENF_DELETED);
    EXPECT_FALSE(penPlaced->GetFlags() & ENF_DELETED);
    TearDown();
  }
}

/*-------------------------------------------------------------------------- keys and parchments */

// "Size" stretches the holder, the key and the flare alike; the big keys' flares sit higher.
TEST_F(PickUpItemTest, KeySizeAndFlares)
{
  const struct {
    INDEX iKey;
    FLOAT fSize;
    FLOAT3D vFlarePos, vFlareStretch;
  } aCases[] = {
      {0, 2.0f, FLOAT3D(0, 0.2f, 0), FLOAT3D(2, 2, 2)},
      {4, 1.0f, FLOAT3D(0, 0.5f, 0), FLOAT3D(1, 1, 1)},
      {10, 0.5f, FLOAT3D(0, 0.5f, 0), FLOAT3D(0.5f, 0.5f, 0.5f)},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iKey);
    CEntity *pen = NewItem("KeyItem", c.iKey, [&](CEntity *pen) { Property<FLOAT>(pen, 0x32505) = c.fSize; });
    CModelObject *pmo = pen->en_pmoModelObject;
    const FLOAT3D vAll(c.fSize, c.fSize, c.fSize);
    EXPECT_EQ(pmo->mo_Stretch, vAll);
    ASSERT_NE(pmo->GetAttachmentModel(0), nullptr);
    EXPECT_EQ(pmo->GetAttachmentModel(0)->amo_moModelObject.mo_Stretch, vAll);
    ASSERT_NE(pmo->GetAttachmentModel(2), nullptr);
    EXPECT_EQ(pmo->GetAttachmentModel(2)->amo_moModelObject.mo_Stretch, c.vFlareStretch);
    EXPECT_EQ(pmo->GetAttachmentModel(2)->amo_plRelative.pl_vPosition, c.vFlarePos);
  }
}

// Keys and parchments go when taken, also where everything stays; with "Respawn" they come back
// after 10 s. A parchment's own description is its message's base name; the item's stays "".
TEST_F(PickUpItemTest, KeysAndParchmentsGoEvenWhereItemsStay)
{
  for (INDEX iWord : {15, 16, 17}) {
    SetSessionWord(iWord, 1);
  }
  CPlayer *pplrA = Join(0, "A");
  CEntityPointer penKey = NewItem("KeyItem", KIT_CROSSGOLD);
  CEntityPointer penParchment = NewItem("MessageItem", 0, [](CEntity *pen) {
    ((CMessageItem *)pen)->m_fnmMessage = CTString("Data/Messages/Information/Ancient Scroll.txt");
  });
  CEntity *penRespawning = NewItem("KeyItem", KIT_CRYSTALSKULL, [](CEntity *pen) { ((CItem *)pen)->m_bRespawn = TRUE; });
  EXPECT_STREQ(((CMessageItem *)(CEntity *)penParchment)->m_strDescription.str_String, "Ancient Scroll");
  EXPECT_STREQ(penParchment->GetDescription().str_String, "");
  EXPECT_STREQ(penParchment->GetName().str_String, "Item");
  Ticks(3);
  Touch(penKey, pplrA);
  Touch(penParchment, pplrA);
  Touch(penRespawning, pplrA);
  EXPECT_TRUE(Taken(penKey));
  EXPECT_TRUE(Taken(penParchment));
  EXPECT_TRUE(Taken(penRespawning));
  const FLOAT tmTaken = _pTimer->CurrentTick();
  while (_pTimer->CurrentTick() < tmTaken + 9.8f) {
    Tick();
  }
  EXPECT_TRUE(Taken(penRespawning));
  Ticks(8);
  EXPECT_TRUE(penKey->GetFlags() & ENF_DELETED);
  EXPECT_TRUE(penParchment->GetFlags() & ENF_DELETED);
  EXPECT_EQ(penRespawning->GetRenderType(), CEntity::RT_MODEL);
  for (INDEX iWord : {15, 16, 17}) {
    SetSessionWord(iWord, 0);
  }
  cmp_bUpdateInBackground = FALSE;
}

/*-------------------------------------------------------------------------- particles */

// Each item draws its sparkle, the one its function draws with its settings; none when it is
// taken, in a game mode above 0 (keys and parchments sparkle there too) or for a player who took
// it, unless asked to (a parchment sparkles for him too).
TEST_F(PickUpItemTest, Particles)
{
  InitParticles();
  m_bParticles = true;
  using Draw = std::function<void(CEntity *)>;
  const struct {
    const char *strClass;
    INDEX iType;
    Draw fnDraw;
    bool bInEveryMode, bForPickers;
  } aCases[] = {
      {"HealthItem", 0, [](CEntity *pen) { Particles_Stardust(pen, 0.675f, 0.525f, (ParticleTexture)8, 32); }, false, false},
      {"HealthItem", 2, [](CEntity *pen) { Particles_Stardust(pen, 0.75f, 0.5625f, (ParticleTexture)8, 128); }, false, false},
      {"HealthItem", 4, [](CEntity *pen) { Particles_Stardust(pen, 1.725f, 1.125f, (ParticleTexture)8, 320); }, false, false},
      {"ArmorItem", 0, [](CEntity *pen) { Particles_Emanate(pen, 0.5625f, 0.5625f, (ParticleTexture)4, 8, 7.0f); }, false, false},
      {"ArmorItem", 3, [](CEntity *pen) { Particles_Emanate(pen, 1.5f, 0.9375f, (ParticleTexture)4, 96, 7.0f); }, false, false},
      {"ArmorItem", 5, [](CEntity *pen) { Particles_Emanate(pen, 0.65625f, 0.65625f, (ParticleTexture)4, 16, 7.0f); }, false, false},
      {"PowerUpItem", 0, [](CEntity *pen) { Particles_Stardust(pen, 1.5f, 0.75f, (ParticleTexture)8, 320); }, false, false},
      {"PowerUpItem", 4, [](CEntity *pen) { Particles_Atomic(pen, 1.5f, 1.9f, (ParticleTexture)5, 12); }, false, false},
      {"AmmoItem", 1, [](CEntity *pen) { Particles_Spiral(pen, 0.75f, 0.75f, (ParticleTexture)4, 4); }, false, false},
      {"AmmoItem", 5, [](CEntity *pen) { Particles_Spiral(pen, 1.125f, 0.84375f, (ParticleTexture)4, 6); }, false, false},
      {"AmmoItem", 10, [](CEntity *pen) { Particles_Spiral(pen, 1.5f, 1.25f, (ParticleTexture)4, 10); }, false, false},
      {"AmmoPack", 1, [](CEntity *pen) { Particles_Spiral(pen, 1.5f, 1.25f, (ParticleTexture)4, 10); }, false, false},
      {"WeaponItem", 12, [](CEntity *pen) { Particles_Atomic(pen, 1.5f, 1.5f, (ParticleTexture)7, 12); }, false, false},
      {"KeyItem", 0, [](CEntity *pen) { Particles_Stardust(pen, 1.0f, 0.5f, (ParticleTexture)8, 64); }, true, false},
      {"KeyItem", 4, [](CEntity *pen) { Particles_Stardust(pen, 2.0f, 2.0f, (ParticleTexture)8, 64); }, true, false},
      {"KeyItem", 9, [](CEntity *pen) { Particles_Stardust(pen, 1.5f, 1.1f, (ParticleTexture)8, 64); }, true, false},
      {"MessageItem", 0, [](CEntity *pen) { Particles_Stardust(pen, 0.9f, 0.7f, (ParticleTexture)8, 32); }, true, true},
  };
  // what one call draws, as recorded
  auto Drawn = [&](const Draw &fn, CEntity *pen) {
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, 1.0f, 0.0f);
    fn(pen);
    std::vector<std::string> astr;
    for (const ParticleBatch &bat : rec.Batches()) {
      astr.insert(astr.end(), bat.astrParticles.begin(), bat.astrParticles.end());
    }
    return astr;
  };
  const Draw fnItem = [](CEntity *pen) { pen->RenderParticles(); };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.strClass << " " << c.iType);
    CEntity *pen = NewItem(c.strClass, c.iType);
    const std::vector<std::string> astrExpected = Drawn(c.fnDraw, pen);
    ASSERT_FALSE(astrExpected.empty());
    EXPECT_EQ(Drawn(fnItem, pen), astrExpected);
    // another game mode
    SetSessionWord(6, 1);
    EXPECT_EQ(Drawn(fnItem, pen).empty(), !c.bInEveryMode);
    SetSessionWord(6, 0);
    // the player who took it views it
    ((CItem *)pen)->m_ulPickedMask = 0x2;
    _ulPlayerRenderingMask = 0x2;
    EXPECT_EQ(Drawn(fnItem, pen).empty(), !c.bForPickers);
    plr_bRenderPickedParticles = 1;
    EXPECT_EQ(Drawn(fnItem, pen), astrExpected);
    plr_bRenderPickedParticles = 0;
    _ulPlayerRenderingMask = 0x1;
    EXPECT_EQ(Drawn(fnItem, pen), astrExpected);
    _ulPlayerRenderingMask = 0;
    // taken
    pen->SwitchToEditorModel();
    EXPECT_TRUE(Drawn(fnItem, pen).empty());
  }
}

/*-------------------------------------------------------------------------- world statistics */

TEST_F(PickUpItemTest, WorldStatistics)
{
  const struct {
    const char *strClass;
    INDEX iType;
    const char *strName;
    INDEX ctAmount;
    FLOAT fValue;
  } aCases[] = {
      {"HealthItem", 2, "Health medium", 25, 25},
      {"HealthItem", 0, "Health pill", 1, 1},
      {"HealthItem", 9, "Health", 0, 0},
      {"ArmorItem", 0, "Armor shard", 1, 2},
      {"ArmorItem", 5, "Armor helm", 5, 10},
      {"PowerUpItem", 1, "PowerUp invulnerability", 1, 0},
      {"PowerUpItem", 2, "PowerUp zelkor damage", 1, 0},
      {"PowerUpItem", 4, "Zelkor Bomb!", 1, 0},
      {"AmmoItem", 1, "Shells", 10, 700},
      {"AmmoItem", 7, "Ironballs", 4, 2800},
      {"AmmoItem", 9, "BackPack", 1, 100000},
      {"AmmoPack", 1, "Back pack: 100 Shells, 500 Bullets, 50 Rockets, 50 Grenades, 500 Napalm, 400 Electricity, "
                      "30 Iron balls, 50 Sniper bullets", 1, 258000},
      {"WeaponItem", 7, "Grenade launcher", 1, 1},
      {"KeyItem", 14, "Statue of King Tilmun", 1, 1},
      {"MessageItem", 0, "Pergament", 1, 1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.strClass << " " << c.iType);
    CEntity *pen = NewItem(c.strClass, c.iType);
    EntityStats es;
    es.es_iScore = 99;
    EXPECT_TRUE(pen->FillEntityStatistics(&es));
    EXPECT_STREQ(es.es_strName.str_String, c.strName);
    EXPECT_EQ(es.es_ctCount, 1);
    EXPECT_EQ(es.es_ctAmmount, c.ctAmount);
    EXPECT_EQ(es.es_fValue, c.fValue);
    EXPECT_EQ(es.es_iScore, 0);
  }
}

// The item holder's model, then the chainsaw's, replaced on disk by the engine's own box model
// (the host's --mkmodel), which has no attachment positions: the holder has no item model to
// dress and animate, the chainsaw no blade for its teeth. Every item starts without those parts
// and lies there to be taken.
TEST(ItemModels, ModelsWithoutAttachmentPositionsLeaveTheItemsBare)
{
  const std::string strLevel = "entity WeaponItem at 2 0 2 0 0 0 \"Type\"=Chainsaw\n"
                               "entity WeaponItem at -2 0 2 0 0 0 \"Type\"=Colt\n"
                               "entity AmmoItem at 2 0 -2 0 0 0 \"Type\"=Rockets\n"
                               "entity AmmoItem at -2 0 -2 0 0 0 \"Type\"=Electricity\n"
                               "entity HealthItem at 0 0 4 0 0 0 \"Type\"=Super\n";
  for (const char *strModel : {"Models/Items/ItemHolder/ItemHolder.mdl", "ModelsMP/Weapons/Chainsaw/ChainsawItem.mdl"}) {
    SCOPED_TRACE(strModel);
    ScriptedHost host;
    const ScriptRun runModel = host.Host(std::string("--mkmodel ") + strModel);
    ASSERT_EQ(runModel.iExit, 0) << runModel.strOut;
    const ScriptRun run = host.Run(strLevel, "if (cmd_tmTick >= 1.0) {\n"
                                             "  ZV_Expect(ZV_CountAlive(\"Weapon Item\") == 2, \"the weapons\");\n"
                                             "  ZV_Expect(ZV_CountAlive(\"Ammo Item\") == 2, \"the ammunition\");\n"
                                             "  ZV_Expect(ZV_CountAlive(\"Health Item\") == 1, \"the health\");\n"
                                             "  ZV_Quit(0);\n"
                                             "}");
    EXPECT_EQ(run.iExit, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("3 passed, 0 failed"), std::string::npos) << run.strOut;
  }
}

}  // namespace

}  // namespace pickupitemstests
