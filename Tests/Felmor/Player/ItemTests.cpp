// Items and what the player makes of them: the item base's class, its waiting loop (walked
// through by players with the test item, whose row of the collection the test chooses), its
// flare and hiding, and the player's answers to every item, its computer messages and the level's
// music holder.

#include "../Support/GameSession.h"

#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/ArmorItem.h>
#include <Felmor/Player/HealthItem.h>
#include <Felmor/Player/Item.h>
#include <Felmor/Player/KeyItem.h>
#include <Felmor/Player/MessageItem.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PowerUpItem.h>
#include <Felmor/Player/WeaponItem.h>

#include <algorithm>
#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace itemtests {

using namespace felmortest;

namespace {

const ULONG ITEM_VALUE = 0x32005, ITEM_RESPAWNTIME = 0x32006, ITEM_CUSTOMRESPAWNTIME = 0x3201A, ITEM_RESPAWN = 0x32007,
            ITEM_TARGET = 0x32008, ITEM_PICKUPONCE = 0x32009, ITEM_PICKSOUNDLEN = 0x3200C,
            ITEM_PICKEDMASK = 0x3200F;
const ULONG TESTITEM_STAYWORD = 0x753201, TESTITEM_COLLECTED = 0x753203;
const ULONG PLR_ARMOR = 0x19103, PLR_KEYS = 0x19105, PLR_MANA = 0x19151, PLR_PICKEDNAME = 0x19179,
            PLR_PICKEDAMOUNT = 0x1917A, PLR_ARRIVALEND = 0x19131, PLR_BOMBS = 0x191BE;

class ItemTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CPlayer *Join(INDEX iSlot, const char *strName = "Bo")
  {
    return (CPlayer *)JoinPlayer(iSlot, strName);
  }
  // A started test item of 10 health that never stays, triggering the probe.
  CEntity *NewItem(CEntity *penTarget, BOOL bRespawn = FALSE, BOOL bOnce = FALSE, INDEX iStayWord = -1)
  {
    CEntity *pen = Create("Test/TestItem", CPlacement3D(FLOAT3D(0, 100, 0), ANGLE3D(0, 0, 0)));
    Property<FLOAT>(pen, ITEM_VALUE) = 10.0f;
    Property<FLOAT>(pen, ITEM_RESPAWNTIME) = 1.0f;
    Property<BOOL>(pen, ITEM_RESPAWN) = bRespawn;
    Property<BOOL>(pen, ITEM_PICKUPONCE) = bOnce;
    Property<CEntityPointer>(pen, ITEM_TARGET) = penTarget;
    Property<INDEX>(pen, TESTITEM_STAYWORD) = iStayWord;
    pen->Initialize(EVoid());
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
  INDEX Collected(CEntity *penItem) { return Property<INDEX>(penItem, TESTITEM_COLLECTED); }
};

/*-------------------------------------------------------------------------- the class */

TEST_F(ItemTest, ClassPropertiesAndDefaults)
{
  CItem *pitem = (CItem *)Create("Item");
  const CDLLEntityClass *pdec = pitem->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(pdec->dec_iID, 800);
  EXPECT_STREQ(pdec->dec_strName, "Item");
  EXPECT_STREQ(pdec->dec_pdecBase->dec_strName, "MovableModelEntity");
  using EP = CEntityProperty;
  ExpectPropertyTable(pitem, {{0x01, EP::EPT_STRING, "Name", 0},      {0x02, EP::EPT_STRING, "", 0},
                              {0x05, EP::EPT_FLOAT, "", 0},            {0x06, EP::EPT_FLOAT, "", 0},
                              {0x1A, EP::EPT_FLOAT, "Respawn Time", 0}, {0x07, EP::EPT_BOOL, "Respawn", 0},
                              {0x08, EP::EPT_ENTITYPTR, "Target", 0},  {0x09, EP::EPT_BOOL, "PickupOnce", 0},
                              {0x0A, EP::EPT_SOUNDOBJECT, "", 0},      {0x0C, EP::EPT_FLOAT, "", 0},
                              {0x0E, EP::EPT_BOOL, "", 0},             {0x0F, EP::EPT_INDEX, "", 0},
                              {0x10, EP::EPT_BOOL, "Floating", 0},     {0xFF, EP::EPT_ENTITYPTR, "", 0}});
  ASSERT_EQ(pdec->dec_ctComponents, 1);
  EXPECT_EQ(pdec->dec_aecComponents[0].ec_slID, 0x32001);
  EXPECT_STREQ(pdec->dec_aecComponents[0].ec_fnmComponent.str_String,
               CTFileName::convertFromWin32("Models\\Items\\ItemHolder\\ItemHolder.mdl"));
  EXPECT_EQ(STATE_CItem_ItemCollected, 0x3200000);
  EXPECT_EQ(STATE_CItem_ItemLoop, 0x3200001);
  EXPECT_EQ(STATE_CItem_ItemReceived, 0x3200008);
  EXPECT_STREQ(pitem->GetName().str_String, "Item");
  EXPECT_STREQ(pitem->GetDescription().str_String, "");
  EXPECT_TRUE(pitem->IsTargetable());
  EXPECT_EQ(pitem->GetPredictionRange(), 3.0f);
  pitem->m_strName = "Twelve chars";
  pitem->m_strDescription = "abc";
  EXPECT_EQ(pitem->GetUsedMemory(), pitem->CMovableModelEntity::GetUsedMemory() + 12 + 3 + 300);
  // the events the items send, with their final codes
  EXPECT_EQ(EVENTCODE_EHealth, 0x3210000);
  EXPECT_EQ(EVENTCODE_EWeaponItem, 0x3220000);
  EXPECT_EQ(EVENTCODE_EAmmoItem, 0x3230000);
  EXPECT_EQ(EVENTCODE_EArmor, 0x3240000);
  EXPECT_EQ(EVENTCODE_EKey, 0x3250000);
  EXPECT_EQ(EVENTCODE_EAmmoPackItem, 0x3260000);
  EXPECT_EQ(EVENTCODE_EMessageItem, 0x3270000);
  EXPECT_EQ(EVENTCODE_EPowerUp, 0x3280000);
  EXPECT_STREQ(GetKeyName(1), "Wooden cross");
  EXPECT_STREQ(GetKeyName(15), "Crystal Skull");
  EXPECT_STREQ(GetKeyName(16), "unknown item");
  EXPECT_STREQ(GetKeyName(-1), "unknown item");
}

/*-------------------------------------------------------------------------- the loop */

// A touch in the first 0.1 s is lost; an item that neither respawns nor goes once triggers its
// target on the first touch, refused or not, and never again; taken, it goes away when its sound
// and half a second have passed.
TEST_F(ItemTest, FirstTouchTriggersAndATakenItemGoes)
{
  CPlayer *pplr = Join(0);
  CProbe *pprTarget = Probe();
  CEntityPointer penItem = NewItem(pprTarget);   // looked at after it is destroyed
  Touch(penItem, pplr);
  EXPECT_EQ(Collected(penItem), 0);
  Tick();
  Touch(penItem, pplr);   // at full health: refused
  EXPECT_EQ(Collected(penItem), 1);
  Tick();
  ASSERT_EQ(pprTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(pprTarget->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, pplr);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penItem, ITEM_TARGET), nullptr);
  EXPECT_EQ(pplr->en_fHealth, 100.0f);
  // taken now
  pplr->en_fHealth = 50.0f;
  Touch(penItem, pplr);
  const FLOAT tmTaken = _pTimer->CurrentTick();
  EXPECT_EQ(pplr->en_fHealth, 60.0f);
  EXPECT_EQ(penItem->GetRenderType(), CEntity::RT_EDITORMODEL);
  Tick();
  EXPECT_EQ(pprTarget->Count(EVENTCODE_ETrigger), 1);
  const FLOAT tmGone = tmTaken + Property<FLOAT>(penItem, ITEM_PICKSOUNDLEN) + 0.5f;
  while (_pTimer->CurrentTick() < tmGone - 0.06f) {
    Tick();
  }
  EXPECT_FALSE(penItem->GetFlags() & ENF_DELETED);
  Ticks(3);
  EXPECT_TRUE(penItem->GetFlags() & ENF_DELETED);
}

// A respawning item triggers at every pick-up with no cause, hides and ignores touches until its
// delay has passed, and can be taken again; it is never destroyed.
TEST_F(ItemTest, RespawningItemHidesAndComesBack)
{
  CPlayer *pplr = Join(0);
  CProbe *pprTarget = Probe();
  CEntity *penItem = NewItem(pprTarget, TRUE);
  Ticks(3);
  for (INDEX iRound = 0; iRound < 2; iRound++) {
    SCOPED_TRACE(iRound);
    pplr->en_fHealth = 50.0f;
    Touch(penItem, pplr);
    EXPECT_EQ(pplr->en_fHealth, 60.0f);
    EXPECT_EQ(penItem->GetRenderType(), CEntity::RT_EDITORMODEL);
    Tick();
    ASSERT_EQ(pprTarget->Count(EVENTCODE_ETrigger), iRound + 1);
    EXPECT_EQ(pprTarget->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, nullptr);
    EXPECT_NE((CEntity *)Property<CEntityPointer>(penItem, ITEM_TARGET), nullptr);
    const INDEX ctCollected = Collected(penItem);
    Touch(penItem, pplr);
    EXPECT_EQ(Collected(penItem), ctCollected);
    EXPECT_EQ(pplr->en_fHealth, 60.0f);
    Ticks(20);
    EXPECT_EQ(penItem->GetRenderType(), CEntity::RT_MODEL);
    EXPECT_FALSE(penItem->GetFlags() & ENF_DELETED);
  }
}

// Where items stay, a player is marked on touching, even when refusing; the same player's second
// touch does nothing, another player still takes the item, and it stays.
TEST_F(ItemTest, StayingItemGivesEachPlayerOnce)
{
  SetSessionWord(17, 1);
  CPlayer *pplrA = Join(0, "A");
  CPlayer *pplrB = Join(1, "B");
  CEntity *penItem = NewItem(NULL, FALSE, FALSE, 17);
  Ticks(3);
  Touch(penItem, pplrA);   // full health: refused, marked
  EXPECT_EQ(Property<INDEX>(penItem, ITEM_PICKEDMASK), 1);
  pplrA->en_fHealth = 50.0f;
  Touch(penItem, pplrA);
  EXPECT_EQ(pplrA->en_fHealth, 50.0f);
  pplrB->en_fHealth = 50.0f;
  Touch(penItem, pplrB);
  EXPECT_EQ(pplrB->en_fHealth, 60.0f);
  EXPECT_EQ(Property<INDEX>(penItem, ITEM_PICKEDMASK), 3);
  Ticks(30);
  EXPECT_FALSE(penItem->GetFlags() & ENF_DELETED);
  EXPECT_EQ(penItem->GetRenderType(), CEntity::RT_MODEL);
}

// A started item: its flags, physics, collision and deceleration, standing or floating; its light.
TEST_F(ItemTest, StartedItemMovesAndIsLitAsItemsDo)
{
  for (BOOL bFloating : {FALSE, TRUE}) {
    CItem *pitem = (CItem *)Create("Test/TestItem");
    pitem->m_bFloating = bFloating;
    ((CEntity *)pitem)->Initialize(EVoid());
    EXPECT_TRUE(pitem->GetFlags() & 0x40);
    EXPECT_EQ(pitem->GetPhysicsFlags(), bFloating ? 0x20000205UL : 0x20000207UL);
    EXPECT_EQ(pitem->GetCollisionFlags(), 0x200C10UL);
    EXPECT_EQ(pitem->en_fDeceleration, 60.0f);
    EXPECT_EQ(pitem->GetRenderType(), CEntity::RT_MODEL);
  }
  CItem *pitem = (CItem *)Create("Test/TestItem");
  FLOAT3D vLight(0, 0, 0);
  COLOR colLight = 0, colAmbient = 0;
  EXPECT_FALSE(pitem->AdjustShadingParameters(vLight, colLight, colAmbient));
  EXPECT_EQ(colLight, 0x40404040UL);
  EXPECT_EQ(colAmbient, 0x60606060UL);
  EXPECT_NEAR(vLight(1), -1.0f / sqrtf(3.0f), 1e-6f);
  EXPECT_NEAR(vLight(2), -1.0f / sqrtf(3.0f), 1e-6f);
  EXPECT_NEAR(vLight(3), -1.0f / sqrtf(3.0f), 1e-6f);
}

// A negative or not-a-number "Respawn Time" reads 0 once the loop has begun.
TEST_F(ItemTest, BadRespawnTimeReadsZero)
{
  for (FLOAT f : {-3.0f, NAN, 4.0f}) {
    CEntity *pen = Create("Test/TestItem");
    Property<FLOAT>(pen, ITEM_CUSTOMRESPAWNTIME) = f;
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<FLOAT>(pen, ITEM_CUSTOMRESPAWNTIME), f > 0.0f ? f : 0.0f) << f;
  }
}

/*-------------------------------------------------------------------------- the flare and hiding */

// The flare greys from mip factor 5 to 7; a respawning or dropped item has none; a player who took
// the item where items stay does not see it, unless told to.
TEST_F(ItemTest, FlareGreyAndPickedItemsHidden)
{
  for (INDEX iKind = 0; iKind < 3; iKind++) {
    CItem *pitem = (CItem *)Create("Test/TestItem");
    pitem->m_bRespawn = iKind == 1;
    pitem->m_bDropped = iKind == 2;
    ((CEntity *)pitem)->Initialize(EVoid());
    pitem->AddFlare(0x32001, 0x753202, FLOAT3D(0, 0.5f, 0), FLOAT3D(2, 2, 2));
    CAttachmentModelObject *pamo = pitem->en_pmoModelObject->GetAttachmentModel(2);
    EXPECT_EQ(pamo != NULL, iKind == 0) << iKind;
    if (pamo == NULL) {
      continue;
    }
    EXPECT_EQ(pamo->amo_plRelative.pl_vPosition, FLOAT3D(0, 0.5f, 0));
    const struct {
      FLOAT fMip;
      UBYTE ubGrey;
    } aGreys[] = {{4.9f, 0}, {NAN, 0}, {5.0f, 0}, {6.0f, 127}, {7.0f, 255}, {12.0f, 255}};
    for (const auto &g : aGreys) {
      FLOAT fMip = g.fMip;
      pitem->AdjustMipFactor(fMip);
      const COLOR col = pamo->amo_moModelObject.mo_colBlendColor;
      EXPECT_EQ(col, (COLOR(g.ubGrey) << 24) | (COLOR(g.ubGrey) << 16) | (COLOR(g.ubGrey) << 8) | 0xFF) << g.fMip;
      EXPECT_TRUE(std::isnan(g.fMip) || fMip == g.fMip);
    }
    pitem->m_ulPickedMask = 0x4;
    const struct {
      ULONG ulRendering;
      INDEX bRenderPicked;
      bool bHidden;
    } aHides[] = {{0x4, 0, true}, {0x4, 1, false}, {0x2, 0, false}, {0, 0, false}};
    for (const auto &h : aHides) {
      _ulPlayerRenderingMask = h.ulRendering;
      plr_bRenderPicked = h.bRenderPicked;
      FLOAT fMip = 6.0f;
      pitem->AdjustMipFactor(fMip);
      EXPECT_EQ(fMip == 3e38f, h.bHidden) << h.ulRendering << " " << h.bRenderPicked;
      EXPECT_EQ(pitem->ShowItemParticles() != FALSE, (h.ulRendering & 0x4) == 0);
    }
    _ulPlayerRenderingMask = 0;
    plr_bRenderPicked = 0;
  }
}

/*-------------------------------------------------------------------------- what the player takes */

TEST_F(ItemTest, HealthAndArmourUpToTheirLimits)
{
  const struct {
    INDEX iDifficulty;
    bool bArmour, bOverTop;
    FLOAT fBefore, fAmount, fAfter;
    bool bTaken;
  } aCases[] = {
      {1, false, false, 90, 25, 100, true},   {1, false, false, 100, 25, 100, false},
      {1, false, false, 99.5f, 25, 100, true}, {1, false, true, 190, 25, 200, true},
      {0, false, true, 290, 25, 300, true},   {0, false, false, 190, 25, 200, true},
      {1, true, false, 90, 25, 100, true},    {1, true, true, 200, 25, 200, false},
      {1, false, false, 50, NAN, 50, false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.iDifficulty << c.bArmour << c.bOverTop << " " << c.fBefore);
    SetUp();
    SetSessionWord(7, c.iDifficulty);
    CPlayer *pplr = Join(0);
    FLOAT &fValue = c.bArmour ? Property<FLOAT>(pplr, PLR_ARMOR) : pplr->en_fHealth;
    fValue = c.fBefore;
    Property<INDEX>(pplr, PLR_MANA) = 0;
    BOOL bTaken;
    if (c.bArmour) {
      EArmor eArmor;
      eArmor.fArmor = c.fAmount;
      eArmor.bOverTopArmor = c.bOverTop;
      bTaken = pplr->ReceiveItem(eArmor);
    } else {
      EHealth eHealth;
      eHealth.fHealth = c.fAmount;
      eHealth.bOverTopHealth = c.bOverTop;
      bTaken = pplr->ReceiveItem(eHealth);
    }
    EXPECT_EQ(bTaken != FALSE, c.bTaken);
    EXPECT_EQ(fValue, c.fAfter);
    EXPECT_EQ(Property<INDEX>(pplr, PLR_MANA), c.bTaken ? 25 : 0);
    if (c.bTaken) {
      EXPECT_STREQ(Property<CTString>(pplr, PLR_PICKEDNAME).str_String, c.bArmour ? "Armor" : "Health");
      EXPECT_EQ(Property<FLOAT>(pplr, PLR_PICKEDAMOUNT), 25.0f);
    }
    TearDown();
  }
}

// The picked text adds up the same item within 2 s and starts again after; mana saturates.
TEST_F(ItemTest, PickedTextAddsUpAndManaSaturates)
{
  CPlayer *pplr = Join(0);
  EArmor eArmor;
  eArmor.fArmor = 5.0f;
  EXPECT_TRUE(pplr->ReceiveItem(eArmor));
  Ticks(39);
  EXPECT_TRUE(pplr->ReceiveItem(eArmor));
  EXPECT_EQ(Property<FLOAT>(pplr, PLR_PICKEDAMOUNT), 10.0f);
  Ticks(41);
  EXPECT_TRUE(pplr->ReceiveItem(eArmor));
  EXPECT_EQ(Property<FLOAT>(pplr, PLR_PICKEDAMOUNT), 5.0f);

  Property<INDEX>(pplr, PLR_MANA) = 2147483000;
  pplr->en_fHealth = 1.0f;
  EHealth eHealth;
  eHealth.fHealth = 1e12f;
  EXPECT_TRUE(pplr->ReceiveItem(eHealth));
  EXPECT_EQ(pplr->en_fHealth, 100.0f);
  EXPECT_EQ(Property<INDEX>(pplr, PLR_MANA), 2147483647);
}

// Keys 4, 5, 6 and 8 open nothing: taken again and again; a held key is refused; in a cooperative
// game of several players the key is named on the console; never during an auto action.
TEST_F(ItemTest, Keys)
{
  SetSessionWord(4, 0);
  CPlayer *pplr = Join(0, "Bo");
  for (INDEX iKey : {4, 5, 6, 8, 4}) {
    EKey eKey;
    eKey.kitType = (KeyItemType)iKey;
    EXPECT_TRUE(pplr->ReceiveItem(eKey)) << iKey;
    EXPECT_EQ(Property<INDEX>(pplr, PLR_KEYS), 0);
  }
  Console();
  EKey eKey;
  eKey.kitType = KIT_CROSSWOODEN;
  EXPECT_TRUE(pplr->ReceiveItem(eKey));
  EXPECT_EQ(Property<INDEX>(pplr, PLR_KEYS), 0x2);
  EXPECT_STREQ(Property<CTString>(pplr, PLR_PICKEDNAME).str_String, "Wooden cross");
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Bo^r - Wooden cross"), std::string::npos) << strConsole;
  EXPECT_FALSE(pplr->ReceiveItem(eKey));
  pplr->m_penActionMarker = pplr;
  eKey.kitType = KIT_HOLYGRAIL;
  EXPECT_FALSE(pplr->ReceiveItem(eKey));
  pplr->m_penActionMarker = NULL;
  SetSessionWord(4, 1);
  EXPECT_TRUE(pplr->ReceiveItem(eKey));
  EXPECT_EQ(Console().find("Holy grail"), std::string::npos);
  // a kind no key has is held by its bit all the same; one past the 32 bits holds nothing
  const INDEX iKeys = Property<INDEX>(pplr, PLR_KEYS);
  eKey.kitType = (KeyItemType)20;
  EXPECT_TRUE(pplr->ReceiveItem(eKey));
  EXPECT_FALSE(pplr->ReceiveItem(eKey));
  eKey.kitType = (KeyItemType)40;
  EXPECT_TRUE(pplr->ReceiveItem(eKey));
  EXPECT_EQ(Property<INDEX>(pplr, PLR_KEYS), iKeys | (1 << 20));
}

// Power-ups 0 to 4 set their ends or add a bomb; others give nothing, and one above 4 is
// refused; the bomb's message comes only in a cooperative game.
TEST_F(ItemTest, PowerUps)
{
  for (INDEX bCoop = 0; bCoop < 2; bCoop++) {
    SetUp();
    SetSessionWord(3, bCoop);
    SetSessionWord(4, 0);
    CPlayer *pplr = Join(0);
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT atmBefore[4] = {pplr->m_tmInvisibility, pplr->m_tmInvulnerability, pplr->m_tmZelkorDamage,
                                pplr->m_tmZelkorSpeed};
    for (INDEX iType : {-1, 5}) {
      EPowerUp ePowerUp;
      ePowerUp.puitType = (PowerUpItemType)iType;
      EXPECT_EQ(pplr->ReceiveItem(ePowerUp), iType < 0) << iType;
    }
    const FLOAT atmAfter[4] = {pplr->m_tmInvisibility, pplr->m_tmInvulnerability, pplr->m_tmZelkorDamage,
                               pplr->m_tmZelkorSpeed};
    EXPECT_TRUE(std::equal(atmBefore, atmBefore + 4, atmAfter));
    EXPECT_EQ(Property<INDEX>(pplr, PLR_BOMBS), 0);
    for (INDEX iType = 0; iType <= 4; iType++) {
      EPowerUp ePowerUp;
      ePowerUp.puitType = (PowerUpItemType)iType;
      EXPECT_TRUE(pplr->ReceiveItem(ePowerUp)) << iType;
    }
    EXPECT_EQ(pplr->m_tmInvisibility, tmNow + 30.0f);
    EXPECT_EQ(pplr->m_tmInvulnerability, tmNow + 30.0f);
    EXPECT_EQ(pplr->m_tmZelkorDamage, tmNow + 40.0f);
    EXPECT_EQ(pplr->m_tmZelkorSpeed, tmNow + 20.0f);
    EXPECT_EQ(Property<INDEX>(pplr, PLR_BOMBS), 1);
    Ticks(2);
    const CTFileName fnmBomb = CTString(CTFileName::convertFromWin32("DataMP\\Messages\\Weapons\\zelkorbomb.txt"));
    EXPECT_EQ(pplr->HasMessage(fnmBomb) != FALSE, bCoop == 1);
    TearDown();
  }
}

// A message comes once; one that arrives read is not counted and says nothing; an announced one
// shows for 2 s and tells the computer.
TEST_F(ItemTest, ComputerMessages)
{
  CPlayer *pplr = Join(0);
  const INDEX ctBefore = pplr->m_acmiMessages.Count();
  const INDEX ctUnreadBefore = pplr->m_ctUnreadMessages;
  const CTFileName fnmRead = CTString("Data/Messages/information/read.txt");
  const CTFileName fnmNew = CTString("Data/Messages/information/new.txt");
  cmp_bUpdateInBackground = FALSE;
  pplr->ReceiveComputerMessage(fnmRead, 0x01);
  EXPECT_EQ(pplr->m_acmiMessages.Count(), ctBefore + 1);
  EXPECT_EQ(pplr->m_ctUnreadMessages, ctUnreadBefore);
  EXPECT_FALSE(cmp_bUpdateInBackground);
  EXPECT_EQ(pplr->m_soMessage.so_psdData, nullptr);
  pplr->ReceiveComputerMessage(fnmNew, 0x02);
  EXPECT_EQ(pplr->m_ctUnreadMessages, ctUnreadBefore + 1);
  EXPECT_TRUE(cmp_bUpdateInBackground);
  EXPECT_EQ(Property<FLOAT>(pplr, PLR_ARRIVALEND), _pTimer->CurrentTick() + 2.0f);
  ASSERT_NE(pplr->m_soMessage.so_psdData, nullptr);
  EXPECT_STREQ(pplr->m_soMessage.so_psdData->GetName().str_String, CTFileName::convertFromWin32("Sounds\\Player\\Info.wav"));
  pplr->ReceiveComputerMessage(fnmNew, 0x02);
  pplr->ReceiveComputerMessage(fnmRead, 0x02);
  EXPECT_EQ(pplr->m_acmiMessages.Count(), ctBefore + 2);
  EXPECT_EQ(pplr->m_ctUnreadMessages, ctUnreadBefore + 1);
  EXPECT_TRUE(pplr->HasMessage(fnmNew));
  cmp_bUpdateInBackground = FALSE;
  // a parchment's message is announced and named
  EMessageItem eMessage;
  eMessage.fnmMessage = CTString("Data/Messages/information/parchment.txt");
  EXPECT_TRUE(pplr->ReceiveItem(eMessage));
  EXPECT_TRUE(pplr->HasMessage(eMessage.fnmMessage));
  EXPECT_STREQ(Property<CTString>(pplr, PLR_PICKEDNAME).str_String, "Ancient papyrus");
  cmp_bUpdateInBackground = FALSE;
}

// The messages cheat takes every message file below the seven folders, in their order, unread.
TEST_F(ItemTest, AllMessagesCheat)
{
  // the directory lister reads the disk through the engine's file system, which the rig's
  // engine does not start
  if (_pFileSystem == NULL) {
    _pFileSystem = CFileSystem::GetInstance("", "FelmorTests");
  }
  CPlayer *pplr = Join(0);
  WriteData("DataMP\\Messages\\background\\deep\\last.txt", "last\n");
  WriteData("Data\\Messages\\weapons\\first.txt", "first\n");
  WriteData("Data\\Messages\\elsewhere.txt", "never\n");
  const INDEX ctUnread = pplr->m_ctUnreadMessages;
  pplr->CheatAllMessages();
  INDEX iFirst = -1, iLast = -1;
  for (INDEX i = 0; i < pplr->m_acmiMessages.Count(); i++) {
    const std::string strName = pplr->m_acmiMessages[i].cmi_fnmFileName.str_String;
    iFirst = strName.find("first.txt") != std::string::npos ? i : iFirst;
    iLast = strName.find("deep/last.txt") != std::string::npos ? i : iLast;
    EXPECT_EQ(strName.find("elsewhere"), std::string::npos);
  }
  ASSERT_GE(iFirst, 0);
  EXPECT_GT(iLast, iFirst);
  EXPECT_GE(pplr->m_ctUnreadMessages, ctUnread + 2);
  cmp_bUpdateInBackground = FALSE;
}

// The level's totals from its music holder, added to the game's; without one, or with an entity of
// another class so named, only the level's statistics are cleared, and there is no fuss.
TEST_F(ItemTest, LevelStatisticsFromTheMusicHolder)
{
  CPlayer *pplr = Join(0);
  pplr->m_penMusicHolder = NULL;
  pplr->m_stLevel.ps_iKills = 4;
  pplr->m_stLevelTotal.ps_iKills = 7;
  pplr->m_stGameTotal.ps_iKills = 20;
  pplr->m_stGameTotal.ps_iSecrets = 1;
  pplr->UpdateLevelStats();
  EXPECT_EQ(pplr->m_stLevel.ps_iKills, 0);
  EXPECT_EQ(pplr->m_stLevelTotal.ps_iKills, 7);
  EXPECT_FALSE(pplr->IsFuss());

  // an entity of another class named so, from a world file or a saved game, counts as none
  CEntity *penNamed = Create("Marker");
  Property<CTString>(penNamed, 0xCA01) = "MusicHolder";
  pplr->FindMusicHolder();
  ASSERT_EQ((CEntity *)pplr->m_penMusicHolder, penNamed);
  pplr->m_stLevel.ps_iKills = 4;
  pplr->UpdateLevelStats();
  EXPECT_EQ(pplr->m_stLevel.ps_iKills, 0);
  EXPECT_EQ(pplr->m_stLevelTotal.ps_iKills, 7);
  EXPECT_EQ(pplr->m_stGameTotal.ps_iKills, 20);
  EXPECT_FALSE(pplr->IsFuss());
  Property<CTString>(penNamed, 0xCA01) = "Marker";
  pplr->m_penMusicHolder = NULL;

  CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
  pmh->Initialize(EVoid());
  Property<INDEX>(pmh, 0xDE68) = 12;
  Property<INDEX>(pmh, 0xDE6A) = 3;
  pplr->FindMusicHolder();
  ASSERT_EQ((CEntity *)pplr->m_penMusicHolder, pmh);
  pplr->UpdateLevelStats();
  EXPECT_EQ(pplr->m_stLevelTotal.ps_iKills, 12);
  EXPECT_EQ(pplr->m_stLevelTotal.ps_iSecrets, 3);
  EXPECT_EQ(pplr->m_stGameTotal.ps_iKills, 32);
  EXPECT_EQ(pplr->m_stGameTotal.ps_iSecrets, 4);
  EXPECT_FALSE(pplr->IsFuss());
  pmh->m_cenFightingEnemies.Add(pplr);
  EXPECT_TRUE(pplr->IsFuss());
  pmh->m_cenFightingEnemies.Clear();
}

}  // namespace

}  // namespace itemtests
