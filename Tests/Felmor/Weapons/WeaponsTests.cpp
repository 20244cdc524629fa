// The player's weapons: the class as worlds and saved games store it, the start kit and the
// maxima, the ammunition a new weapon brings, every way of selecting a weapon, and what a
// dying player drops.

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"
#include "WeaponsRig.h"

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <cmath>
#include <limits>

using namespace felmortest;

extern INDEX wpn_iCurrent;

class CPlayerProbe : public TProbe<CPlayer> {};

namespace {

const INDEX SESSION_COOPERATIVE = 3, SESSION_INFINITE_AMMO = 21, SESSION_AMMO_FACTOR = 26;

class WeaponsTest : public PlayerWeaponsTest {
protected:
  // The weapons as a player that never started holds them: the knife only, nothing in hand.
  void Fresh(void)
  {
    pwpn->m_iAvailableWeapons = 0x1;
    pwpn->m_iCurrentWeapon = WEAPON_NONE;
    pwpn->m_iWantedWeapon = WEAPON_NONE;
    pwpn->m_bChangeWeapon = FALSE;
    pwpn->ClearWeapons();
    pwpn->m_iAvailableWeapons = 0x1;
    pplr->m_iMana = 0;
  }
  INDEX *Counts(void)
  {
    static INDEX ai[8];
    const INDEX aiNow[8] = {pwpn->m_iBullets, pwpn->m_iShells, pwpn->m_iRockets, pwpn->m_iGrenades,
                            pwpn->m_iNapalm, pwpn->m_iElectricity, pwpn->m_iIronBalls, pwpn->m_iSniperBullets};
    std::copy(aiNow, aiNow + 8, ai);
    return ai;
  }
  std::vector<INDEX> Maxima(void)
  {
    return {pwpn->m_iMaxBullets, pwpn->m_iMaxShells, pwpn->m_iMaxRockets, pwpn->m_iMaxGrenades,
            pwpn->m_iMaxNapalm, pwpn->m_iMaxElectricity, pwpn->m_iMaxIronBalls, pwpn->m_iMaxSniperBullets};
  }
};

/*-------------------------------------------------------------------------- the class */

TEST_F(WeaponsTest, ClassRecordPropertiesAndDefaults)
{
  const CDLLEntityClass *pdec = pwpn->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(pdec->dec_iID, 402);
  EXPECT_STREQ(pdec->dec_strName, "Player Weapons");
  const INDEX aiNumbers[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x17,
                             0x18, 0x1c, 0x12, 0x13, 0x14, 0x15, 0x16, 0x19, 0x1a, 0x1b, 0x1e, 0x1f, 0x20, 0x21,
                             0x22, 0x23, 0x24, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x31, 0x32,
                             0x33, 0x34, 0x35, 0x36, 0x37, 0xd2, 0xd7, 0xdc, 0xdd, 0xde, 0xe6, 0xe7, 0xe9, 0xea,
                             0xeb, 0xec, 0xed, 0xee, 0xf0, 0xf5, 0xfb, 0xfc, 0x104, 0x105, 0x106, 0x10e, 0x10f,
                             0x110, 0xff};
  ASSERT_EQ(pdec->dec_ctProperties, 71);
  for (INDEX i = 0; i < 71; i++) {
    EXPECT_EQ(pdec->dec_aepProperties[i].ep_ulID, ULONG(0x19200 + aiNumbers[i])) << i;
    EXPECT_STREQ(pdec->dec_aepProperties[i].ep_strName, "") << i;
  }
  // the components, ids (402 << 8) + n in table order
  ASSERT_EQ(pdec->dec_ctComponents, 124);
  EXPECT_EQ(pdec->dec_aecComponents[0].ec_slID, 0x19201);
  EXPECT_EQ(pdec->dec_aecComponents[2].ec_slID, 0x19203);
  EXPECT_EQ(pdec->dec_aecComponents[3].ec_slID, 0x19204);
  EXPECT_EQ(pdec->dec_aecComponents[4].ec_slID, 0x19206);
  EXPECT_EQ(pdec->dec_aecComponents[7].ec_slID, 0x1920A);
  EXPECT_EQ(pdec->dec_aecComponents[pdec->dec_ctComponents - 1].ec_slID, 0x19200 + 280);
  EXPECT_EQ(EVENTCODE_EWeaponsInit, 0x1920000);
  EXPECT_EQ(EVENTCODE_EWeaponChanged, 0x1920006);

  // the defaults of a new entity
  CPlayerWeapons *pwpnNew = (CPlayerWeapons *)Create("PlayerWeapons");
  EXPECT_EQ(pwpnNew->m_iPreviousWeapon, WEAPON_KNIFE);
  EXPECT_EQ(pwpnNew->m_iAvailableWeapons, 1);
  EXPECT_EQ(pwpnNew->m_fRayHitDistance, 100.0f);
  EXPECT_EQ(pwpnNew->m_iColtBullets, 6);
  EXPECT_EQ(pwpnNew->m_iMaxBullets, 500);
  EXPECT_EQ(pwpnNew->m_iMaxIronBalls, 30);
  EXPECT_EQ(pwpnNew->m_fSniperMinFOV, 14.2f);
  EXPECT_EQ(pwpnNew->m_fMinimumZoomFOV, 53.1f);
  EXPECT_EQ(pwpnNew->m_tmFlamerStart, 1000000.0f);
  EXPECT_EQ(pwpnNew->m_vLastHitPoint, FLOAT3D(32000.0f, 32000.0f, 32000.0f));
  EXPECT_EQ(pwpnNew->m_penPrediction, nullptr);
  EXPECT_EQ(aiWeaponsRemap[2], 10);
  EXPECT_EQ(aiWeaponsRemap[12], 13);
  EXPECT_EQ(aiWeaponsRemap[16], 16);
}

/*-------------------------------------------------------------------------- start kit and maxima */

TEST_F(WeaponsTest, StartKitGivesKnifeAndColtInHand)
{
  Fresh();
  pwpn->InitializeWeapons(1, 0, 0, 0.0f);
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x3);
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_COLT);
  EXPECT_EQ(wpn_iCurrent, 2);
  EXPECT_FALSE(pwpn->m_bChangeWeapon);
  // no bit above the iron cannon survives
  pwpn->InitializeWeapons(0x4000, 0, 0, 0.0f);
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x3);
  // taking and giving an owned weapon keeps it and grants nothing
  pwpn->InitializeWeapons(0x40, 0, 0, 0.0f);
  const INDEX iBullets = pwpn->m_iBullets, iMana = pplr->m_iMana;
  pwpn->InitializeWeapons(0x40, 0x40, 0, 0.0f);
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x43);
  EXPECT_EQ(pwpn->m_iBullets, iBullets);
  EXPECT_EQ(pplr->m_iMana, iMana);
}

TEST_F(WeaponsTest, MaximaFollowTheSessionAmmoFactor)
{
  struct Case {
    FLOAT fFactor;
    std::vector<INDEX> aiMax;   // bullets, shells, rockets, grenades, napalm, electricity, iron balls, sniper
  } acases[] = {
      {2.5f, {999, 250, 125, 125, 999, 999, 75, 125}},
      {0.5f, {500, 100, 50, 50, 500, 400, 30, 50}},
      {std::numeric_limits<FLOAT>::quiet_NaN(), {500, 100, 50, 50, 500, 400, 30, 50}},
      {std::numeric_limits<FLOAT>::infinity(), {500, 100, 50, 50, 500, 400, 30, 50}},
      {1e30f, {999, 999, 999, 999, 999, 999, 999, 999}},
  };
  for (const Case &c : acases) {
    SetSessionFloat(SESSION_AMMO_FACTOR, c.fFactor);
    pwpn->InitializeWeapons(0, 0, 0, 0.0f);
    EXPECT_EQ(Maxima(), c.aiMax) << c.fFactor;
  }
  // take-ammo bit 0x80 empties the iron balls only
  pwpn->m_iIronBalls = 20;
  pwpn->m_iShells = 20;
  pwpn->InitializeWeapons(0, 0, 0x80, 0.0f);
  EXPECT_EQ(pwpn->m_iIronBalls, 0);
  EXPECT_EQ(pwpn->m_iShells, 20);
}

TEST_F(WeaponsTest, DefaultAmmunitionOfANewWeapon)
{
  // a minigun with ratio 0: its least amount and its value in mana
  Fresh();
  pwpn->InitializeWeapons(0x40, 0, 0, 0.0f);
  EXPECT_EQ(pwpn->m_iBullets, 100);
  EXPECT_EQ(pplr->m_iMana, 100);
  // ratio 1 gives the maximum
  Fresh();
  pwpn->InitializeWeapons(0x40, 0, 0, 1.0f);
  EXPECT_EQ(pwpn->m_iBullets, 500);
  // the grant uses the maximum before it is recomputed
  Fresh();
  SetSessionFloat(SESSION_AMMO_FACTOR, 2.0f);
  pwpn->m_iMaxBullets = 500;
  pwpn->InitializeWeapons(0x40, 0, 0, 1.0f);
  EXPECT_EQ(pwpn->m_iBullets, 500);
  EXPECT_EQ(pwpn->m_iMaxBullets, 999);
  // an iron cannon with ratio 0: one ball, 70 mana
  SetSessionFloat(SESSION_AMMO_FACTOR, 1.0f);
  Fresh();
  pwpn->InitializeWeapons(0x2000, 0, 0, 0.0f);
  EXPECT_EQ(pwpn->m_iIronBalls, 1);
  EXPECT_EQ(pplr->m_iMana, 70);
  // a ratio that is no number or negative gives the least amount; one above 1 credits the
  // mana of all it gives though the count stops at the maximum; however large, it credits a
  // positive count of mana
  const struct {
    FLOAT fRatio;
    INDEX iBullets, iMana;   // -1: any positive mana
  } aRatios[] = {{std::numeric_limits<FLOAT>::quiet_NaN(), 100, 100},
                 {-std::numeric_limits<FLOAT>::infinity(), 100, 100},
                 {-3.0f, 100, 100},
                 {7.0f, 500, 3500},
                 {1e30f, 500, -1},
                 {std::numeric_limits<FLOAT>::infinity(), 500, -1}};
  for (const auto &r : aRatios) {
    Fresh();
    pwpn->InitializeWeapons(0x40, 0, 0, r.fRatio);
    EXPECT_EQ(pwpn->m_iBullets, r.iBullets) << r.fRatio;
    if (r.iMana >= 0) {
      EXPECT_EQ(pplr->m_iMana, r.iMana) << r.fRatio;
    } else {
      EXPECT_GT(pplr->m_iMana, 3500) << r.fRatio;
    }
  }
}

/*-------------------------------------------------------------------------- selection */

TEST_F(WeaponsTest, SelectionRequests)
{
  struct Case {
    const char *strName;
    INDEX iOwned, iShells, iWanted, iSelect;
    INDEX iExpectWanted;
    BOOL bExpectChange;
  } acases[] = {
      {"group 3 with one shell: the single shotgun", 0x1B, 1, WEAPON_COLT, 3, WEAPON_SINGLESHOTGUN, TRUE},
      {"group 3 without shells: nothing", 0x1B, 0, WEAPON_COLT, 3, WEAPON_COLT, FALSE},
      {"group 2 with the colt wanted: the double colts", 0x7, 0, WEAPON_COLT, 2, WEAPON_DOUBLECOLT, TRUE},
      {"group 2 again: back to the colt", 0x7, 0, WEAPON_DOUBLECOLT, 2, WEAPON_COLT, TRUE},
      {"group 9: nothing", 0x3FFF, 100, WEAPON_COLT, 9, WEAPON_COLT, FALSE},
      {"next from the iron cannon: the knife", 0x2003, 0, WEAPON_IRONCANNON, -1, WEAPON_KNIFE, TRUE},
      {"previous from the knife: the iron cannon", 0x2003, 0, WEAPON_KNIFE, -2, WEAPON_IRONCANNON, TRUE},
      {"next after holstering: the knife", 0x3, 0, WEAPON_NONE, -1, WEAPON_KNIFE, TRUE},
      {"previous after holstering: the colt", 0x3, 0, WEAPON_NONE, -2, WEAPON_COLT, TRUE},
      {"group 7 with the laser wanted: the laser again", 0x803, 0, WEAPON_LASER, 7, WEAPON_LASER, TRUE},
      {"flip from the knife without the chainsaw: nothing", 0x3, 0, WEAPON_KNIFE, -3, WEAPON_KNIFE, FALSE},
      {"put away", 0x3, 0, WEAPON_COLT, 0, WEAPON_NONE, TRUE},
      {"group 1 without the chainsaw: the knife", 0x3, 0, WEAPON_COLT, 1, WEAPON_KNIFE, TRUE},
  };
  for (const Case &c : acases) {
    Fresh();
    pwpn->m_iAvailableWeapons = c.iOwned;
    pwpn->m_iShells = c.iShells;
    pwpn->m_iIronBalls = 1;
    pwpn->m_iElectricity = 1;
    pwpn->m_iWantedWeapon = (WeaponType)c.iWanted;
    pwpn->m_tmWeaponChangeRequired = -1.0f;
    pwpn->SelectWeaponChange(c.iSelect);
    EXPECT_EQ(pwpn->m_iWantedWeapon, c.iExpectWanted) << c.strName;
    EXPECT_EQ(pwpn->m_bChangeWeapon, c.bExpectChange) << c.strName;
    EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, _pTimer->CurrentTick()) << c.strName;
  }
  // next and previous skip what is not usable
  Fresh();
  pwpn->m_iAvailableWeapons = 0x2003;   // the iron cannon without balls
  pwpn->m_iWantedWeapon = WEAPON_KNIFE;
  EXPECT_EQ(pwpn->FindWeaponInDirection(-1), WEAPON_COLT);
  // with nothing usable the search ends after one round, also when it starts outside the cycle
  // (no weapon wanted, or one past it, which a save may hold)
  for (INDEX iWanted : {(INDEX)WEAPON_NONE, (INDEX)16}) {
    Fresh();
    pwpn->m_iAvailableWeapons = 0;
    pwpn->m_iWantedWeapon = (WeaponType)iWanted;
    EXPECT_EQ(pwpn->FindWeaponInDirection(+1), iWanted);
    EXPECT_EQ(pwpn->FindWeaponInDirection(-1), iWanted);
  }
}

TEST_F(WeaponsTest, BestUsableWeapon)
{
  struct Case {
    const char *strName;
    INDEX iOwned, iInHand, iRockets, iGrenades, iBullets;
    INDEX iExpectWanted;
  } acases[] = {
      {"launchers: grenades when no rockets", 0x183, WEAPON_ROCKETLAUNCHER, 0, 5, 0, WEAPON_GRENADELAUNCHER},
      {"the cannon never picks itself", 0x2043, WEAPON_IRONCANNON, 0, 0, 10, WEAPON_MINIGUN},
      {"chainsaw and sniper never picked", 0x1203, WEAPON_NONE, 0, 0, 0, WEAPON_COLT},
  };
  for (const Case &c : acases) {
    Fresh();
    pwpn->m_iAvailableWeapons = c.iOwned;
    pwpn->m_iCurrentWeapon = (WeaponType)c.iInHand;
    pwpn->m_iRockets = c.iRockets;
    pwpn->m_iGrenades = c.iGrenades;
    pwpn->m_iBullets = c.iBullets;
    pwpn->m_iIronBalls = 5;
    pwpn->m_iSniperBullets = 5;
    pwpn->SelectNewWeapon();
    EXPECT_EQ(pwpn->m_iWantedWeapon, c.iExpectWanted) << c.strName;
    EXPECT_TRUE(pwpn->m_bChangeWeapon) << c.strName;
  }
  // nothing usable: nothing changes
  Fresh();
  pwpn->m_iAvailableWeapons = 0;
  pwpn->m_iCurrentWeapon = WEAPON_COLT;
  pwpn->m_iWantedWeapon = WEAPON_COLT;
  pwpn->SelectNewWeapon();
  EXPECT_EQ(pwpn->m_iWantedWeapon, WEAPON_COLT);
  EXPECT_FALSE(pwpn->m_bChangeWeapon);
}

/*-------------------------------------------------------------------------- clearing, cheats, drops */

TEST_F(WeaponsTest, ClearGiveAllAndAmmoOfTheWeaponInHand)
{
  pwpn->CheatGiveAll();
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x3FFF);
  const std::vector<INDEX> aiMax = Maxima();
  EXPECT_EQ(std::vector<INDEX>(Counts(), Counts() + 8), aiMax);

  struct Case {
    INDEX iWeapon, iAmmo, iMaxAmmo;
  } acases[] = {
      {WEAPON_NONE, 0, 0},           {WEAPON_KNIFE, 0, 0},          {WEAPON_COLT, 6, 6},
      {WEAPON_DOUBLECOLT, 6, 6},     {WEAPON_SINGLESHOTGUN, 100, 100}, {WEAPON_MINIGUN, 500, 500},
      {WEAPON_CHAINSAW, 0, 500},     {WEAPON_LASER, 400, 400},      {WEAPON_IRONCANNON, 30, 30},
      {WEAPON_LAST, 0, 0},
  };
  for (const Case &c : acases) {
    pwpn->m_iCurrentWeapon = (WeaponType)c.iWeapon;
    EXPECT_EQ(pwpn->GetAmmo(), c.iAmmo) << c.iWeapon;
    EXPECT_EQ(pwpn->GetMaxAmmo(), c.iMaxAmmo) << c.iWeapon;
  }

  pwpn->m_iCurrentWeapon = WEAPON_MINIGUN;
  pwpn->m_iColtBullets = 2;
  pwpn->ClearWeapons();
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x3);
  EXPECT_EQ(pwpn->m_iColtBullets, 6);
  EXPECT_EQ(std::vector<INDEX>(Counts(), Counts() + 8), std::vector<INDEX>(8, 0));
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_MINIGUN);
  EXPECT_EQ(Maxima(), aiMax);

  // the lookups are 0 outside their tables
  EXPECT_EQ(pwpn->FindRemapedPos(0), 0);
  EXPECT_EQ(pwpn->FindRemapedPos(17), 17);
  EXPECT_EQ(pwpn->FindRemapedPos(WEAPON_CHAINSAW), 2);
  EXPECT_EQ(pwpn->FindRemapedPos(18), 0);
  EXPECT_EQ(pwpn->GetStrongerWeapon(9), 0);
  EXPECT_EQ(pwpn->GetAltWeapon(15), 0);
  EXPECT_EQ(pwpn->GetSelectedWeapon(-1), 0);
  EXPECT_FALSE(pwpn->HasAmmo(WEAPON_LAST));
}

// The open-doors cheat triggers a moving brush under the crosshair, and nothing else.
TEST_F(WeaponsTest, CheatOpenTriggersMovingBrushes)
{
  static CDLLEntityClass _decBrushProbe = {NULL, 0, NULL, 0, NULL, 0, "Moving Brush", "", 32004, &CEntity_DLLClass,
                                           [](void) -> CEntity * { return new CProbe; },
                                           NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  CProbe *pprobeBrush = (CProbe *)CreateOfRecord(_decBrushProbe);
  CProbe *pprobeOther = Probe();
  for (CProbe *pprobe : {pprobeBrush, pprobeOther, (CProbe *)NULL}) {
    pwpn->m_penRayHit = pprobe;
    pwpn->CheatOpen();
  }
  Tick();
  EXPECT_EQ(pprobeBrush->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(pprobeOther->Count(EVENTCODE_ETrigger), 0);
}

TEST_F(WeaponsTest, DroppedWeaponFliesRightUpAndForward)
{
  struct Case {
    INDEX iInHand, iItemType;
  } acases[] = {{WEAPON_ROCKETLAUNCHER, 6}, {WEAPON_KNIFE, 1}, {WEAPON_DOUBLECOLT, 1}, {WEAPON_CHAINSAW, 11}};
  for (const Case &c : acases) {
    const size_t ctBefore = OfClass("Weapon Item").size();
    pwpn->m_iCurrentWeapon = (WeaponType)c.iInHand;
    pwpn->DropWeapon();
    const std::vector<CEntity *> apen = OfClass("Weapon Item");
    ASSERT_EQ(apen.size(), ctBefore + 1);
    CEntity *penItem = apen.back();
    EXPECT_EQ(Property<INDEX>(penItem, 0x32201), c.iItemType) << c.iInHand;
    EXPECT_EQ(Property<BOOL>(penItem, 0x3200E), TRUE) << c.iInHand;
    const FLOAT3D v = ((CMovableEntity *)penItem)->en_vCurrentTranslation;
    const FLOAT3D vExpect = pplr->GetRotationMatrix() * FLOAT3D(5.0f, 10.0f, -7.5f);
    EXPECT_NEAR(v(1), vExpect(1), 1e-4f);
    EXPECT_NEAR(v(2), vExpect(2), 1e-4f);
    EXPECT_NEAR(v(3), vExpect(3), 1e-4f);
  }
}

/*-------------------------------------------------------------------------- pick-ups */

static EWeaponItem WeaponItem(INDEX iType)
{
  EWeaponItem e;
  e.iWeapon = iType;
  e.iAmmo = -1;
  e.bDropped = FALSE;
  return e;
}

TEST_F(WeaponsTest, WeaponItemsGiveNameAndSelect)
{
  // a first colt item gives the colt, a second the double colts; both are named
  Fresh();
  pplr->m_strPickedName = "";
  EXPECT_TRUE(pwpn->ReceiveWeapon(WeaponItem(1)));
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x3);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "Shofield .45 w/ TMAR");
  pplr->m_strPickedName = "";
  EXPECT_TRUE(pwpn->ReceiveWeapon(WeaponItem(1)));
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x7);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "Shofield .45 w/ TMAR");
  EXPECT_EQ(pplr->m_fPickedAmount, 0.0f);
  // the same item within two seconds adds up; later it starts again
  pplr->ItemPicked("Shells", 5.0f);
  pplr->ItemPicked("Shells", 10.0f);
  EXPECT_EQ(pplr->m_fPickedAmount, 15.0f);
  Ticks(41);
  pplr->ItemPicked("Shells", 10.0f);
  EXPECT_EQ(pplr->m_fPickedAmount, 10.0f);

  // the weapon's message only in cooperative play, to a player that keeps what it is sent
  static CDLLEntityClass _decPlayerProbe = {NULL, 0, NULL, 0, NULL, 0, "PlayerProbe", "", 32003, &CPlayer_DLLClass,
                                            [](void) -> CEntity * { return new CPlayerProbe; },
                                            NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  CPlayerProbe *pprobe = (CPlayerProbe *)CreateOfRecord(_decPlayerProbe);
  pwpn->m_penPlayer = pprobe;
  for (INDEX iCoop : {0, 1}) {
    SetSessionWord(SESSION_COOPERATIVE, iCoop);
    pwpn->ReceiveWeapon(WeaponItem(4));
    Tick();
    EXPECT_EQ(pprobe->Count(EVENTCODE_EComputerMessage), iCoop) << iCoop;
  }
  const EComputerMessage *pem = pprobe->Last<EComputerMessage>(EVENTCODE_EComputerMessage);
  ASSERT_NE(pem, nullptr);
  EXPECT_EQ(pem->fnmMessage, CTString(CTFileName::convertFromWin32("Data\\Messages\\Weapons\\tommygun.txt")));
  pwpn->ReceiveWeapon(WeaponItem(13));   // no name and no message file of its own
  Tick();
  ASSERT_EQ(pprobe->Count(EVENTCODE_EComputerMessage), 2);
  EXPECT_EQ((pprobe->Last<EComputerMessage>(EVENTCODE_EComputerMessage))->fnmMessage, CTString(""));
  SetSessionWord(SESSION_COOPERATIVE, 0);
  pwpn->m_penPlayer = pplr;

  struct Case {
    const char *strName;
    INDEX iMode, iOwned, iInHand, iType;
    INDEX iExpectWanted;
  } acases[] = {
      {"mode 0, a new minigun", 0, 0x3, WEAPON_COLT, 5, WEAPON_MINIGUN},
      {"mode 0, an owned minigun", 0, 0x43, WEAPON_COLT, 5, WEAPON_COLT},
      {"mode 1 never", 1, 0x3, WEAPON_COLT, 5, WEAPON_COLT},
      {"mode 2 always, also an owned one", 2, 0x43, WEAPON_COLT, 5, WEAPON_MINIGUN},
      {"mode 3, the cannon after the rocket launcher", 3, 0x83, WEAPON_ROCKETLAUNCHER, 12, WEAPON_IRONCANNON},
      {"mode 3, the minigun before it", 3, 0x83, WEAPON_ROCKETLAUNCHER, 5, WEAPON_ROCKETLAUNCHER},
      {"mode 7 never", 7, 0x3, WEAPON_COLT, 5, WEAPON_COLT},
  };
  for (const Case &c : acases) {
    Fresh();
    pplr->GetSettings()->ps_iWeaponAutoSelect = c.iMode;
    pwpn->m_iAvailableWeapons = c.iOwned;
    pwpn->m_iBullets = 0;
    pwpn->m_iRockets = 5;
    pwpn->m_iCurrentWeapon = pwpn->m_iWantedWeapon = (WeaponType)c.iInHand;
    EXPECT_TRUE(pwpn->ReceiveWeapon(WeaponItem(c.iType))) << c.strName;
    EXPECT_EQ(pwpn->m_iWantedWeapon, c.iExpectWanted) << c.strName;
  }

  // an unknown type 13 is the sniper, unnamed; type 0 and types past the last weapon are taken
  // and give nothing
  Fresh();
  pplr->m_strPickedName = "";
  EXPECT_TRUE(pwpn->ReceiveWeapon(WeaponItem(13)));
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x1001);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "");
  for (INDEX iType : {0, -1, 15, 32, 40}) {
    const INDEX iMana = pplr->m_iMana;
    EXPECT_TRUE(pwpn->ReceiveWeapon(WeaponItem(iType))) << iType;
    EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x1001) << iType;
    EXPECT_EQ(pplr->m_iMana, iMana) << iType;
  }
}

static EAmmoItem AmmoItem(INDEX iType, INDEX iQuantity)
{
  EAmmoItem e;
  e.aitType = (AmmoItemType)iType;
  e.iQuantity = iQuantity;
  return e;
}

TEST_F(WeaponsTest, AmmunitionItems)
{
  // 10 shells at 95 of 100
  Fresh();
  pwpn->m_iShells = 95;
  EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(AIT_SHELLS, 10)));
  EXPECT_EQ(pwpn->m_iShells, 100);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "Shells");
  EXPECT_EQ(pplr->m_fPickedAmount, 10.0f);
  EXPECT_EQ(pplr->m_iMana, 70);
  // full: left lying, nothing changes
  pplr->m_strPickedName = "";
  EXPECT_FALSE(pwpn->ReceiveAmmo(AmmoItem(AIT_SHELLS, 10)));
  EXPECT_EQ(pwpn->m_iShells, 100);
  EXPECT_EQ(pplr->m_iMana, 70);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "");
  // the names of the kinds
  struct Case {
    INDEX iType;
    const char *strName;
    INDEX iMana;   // for 10 units
  } acases[] = {{AIT_BULLETS, "Bullets", 10},        {AIT_ROCKETS, "Rockets", 150},  {AIT_GRENADES, "Grenades", 150},
                {AIT_ELECTRICITY, "Cells", 250},     {AIT_IRONBALLS, "Cannonballs", 700},
                {AIT_NAPALM, "Napalm", 200},         {AIT_SNIPERBULLETS, "Sniper bullets", 200}};
  for (const Case &c : acases) {
    Fresh();
    EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(c.iType, 10))) << c.strName;
    EXPECT_STREQ(pplr->m_strPickedName.str_String, c.strName);
    EXPECT_EQ(pplr->m_iMana, c.iMana) << c.strName;
  }
  // the obsolete type 6 and types outside the list are taken and add nothing, no name, no mana;
  // the counts are clamped
  for (INDEX iType : {6, 0, 12, -3}) {
    Fresh();
    pplr->m_strPickedName = "";
    pwpn->m_iBullets = 600;
    EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(iType, 10))) << iType;
    std::vector<INDEX> aiExpected(8, 0);
    aiExpected[0] = pwpn->m_iMaxBullets;
    EXPECT_EQ(std::vector<INDEX>(Counts(), Counts() + 8), aiExpected) << iType;
    EXPECT_STREQ(pplr->m_strPickedName.str_String, "") << iType;
    EXPECT_EQ(pplr->m_iMana, 0) << iType;
  }
  // infinite ammunition: taken, nothing added
  Fresh();
  SetSessionWord(SESSION_INFINITE_AMMO, 1);
  EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(AIT_SHELLS, 10)));
  EXPECT_EQ(pwpn->m_iShells, 0);
  SetSessionWord(SESSION_INFINITE_AMMO, 0);

  // the obsolete pack with the sniper bullets full is left lying, and what it added stays
  // unclamped until the next clamp
  Fresh();
  pwpn->m_iSniperBullets = pwpn->m_iMaxSniperBullets;
  pwpn->m_iShells = 50;
  SetSessionFloat(SESSION_AMMO_FACTOR, 2.0f);
  EXPECT_FALSE(pwpn->ReceiveAmmo(AmmoItem(AIT_ZELKORPACK, 10)));
  EXPECT_EQ(pwpn->m_iShells, 250);
  EXPECT_EQ(pwpn->m_iBullets, 1000);
  EXPECT_EQ(pplr->m_iMana, 0);
  pwpn->ClampAllAmmo();
  EXPECT_EQ(pwpn->m_iShells, pwpn->m_iMaxShells);
  EXPECT_EQ(pwpn->m_iBullets, pwpn->m_iMaxBullets);
  // a factor that is no number counts as 1
  Fresh();
  SetSessionFloat(SESSION_AMMO_FACTOR, std::numeric_limits<FLOAT>::quiet_NaN());
  EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(AIT_BACKPACK, 0)));
  EXPECT_EQ(pwpn->m_iShells, 20);
  EXPECT_EQ(pwpn->m_iBullets, 200);
  EXPECT_EQ(pwpn->m_iRockets, 5);
  // the back pack's mana stops at the largest INDEX
  pplr->m_iMana = 2140000000;
  EXPECT_TRUE(pwpn->ReceiveAmmo(AmmoItem(AIT_BACKPACK, 0)));
  EXPECT_EQ(pplr->m_iMana, 2147483647);
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "Ammo pack");
}

static EAmmoPackItem Pack(std::vector<INDEX> ai)
{
  EAmmoPackItem e;
  e.iShells = ai[0];
  e.iBullets = ai[1];
  e.iRockets = ai[2];
  e.iGrenades = ai[3];
  e.iNapalm = ai[4];
  e.iElectricity = ai[5];
  e.iIronBalls = ai[6];
  e.iSniperBullets = ai[7];
  return e;
}

TEST_F(WeaponsTest, AmmunitionPacks)
{
  Fresh();
  EXPECT_TRUE(pwpn->ReceivePackAmmo(Pack({5, 50, 0, 0, 0, 0, 0, 0})));
  EXPECT_STREQ(pplr->m_strPickedName.str_String, " 5 Shells, 50 Bullets");
  EXPECT_EQ(pplr->m_iMana, 0);
  EXPECT_EQ(pwpn->m_iShells, 5);
  EXPECT_EQ(pwpn->m_iBullets, 50);
  // four kinds are named, five make an ammo pack
  Fresh();
  EXPECT_TRUE(pwpn->ReceivePackAmmo(Pack({1, 1, 1, 1, 0, 0, 0, 0})));
  EXPECT_STREQ(pplr->m_strPickedName.str_String, " 1 Shells, 1 Bullets, 1 Rockets, 1 Grenades");
  Fresh();
  EXPECT_TRUE(pwpn->ReceivePackAmmo(Pack({1, 1, 1, 1, 1, 0, 0, 0})));
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "Ammo pack");
  // full kinds only: left lying
  Fresh();
  pwpn->m_iShells = pwpn->m_iMaxShells;
  pplr->m_strPickedName = "";
  EXPECT_FALSE(pwpn->ReceivePackAmmo(Pack({10, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_STREQ(pplr->m_strPickedName.str_String, "");
  // mixed: taken, every count at or below its maximum
  EXPECT_TRUE(pwpn->ReceivePackAmmo(Pack({10, 900, 0, 0, 0, 0, 0, 7})));
  EXPECT_EQ(pwpn->m_iShells, pwpn->m_iMaxShells);
  EXPECT_EQ(pwpn->m_iBullets, pwpn->m_iMaxBullets);
  EXPECT_EQ(pwpn->m_iSniperBullets, 7);
  // the player hands items to its weapons
  Fresh();
  EXPECT_TRUE(pplr->ReceiveItem(Pack({0, 0, 3, 0, 0, 0, 0, 0})));
  EXPECT_EQ(pwpn->m_iRockets, 3);
  EXPECT_TRUE(pplr->ReceiveItem(AmmoItem(AIT_ROCKETS, 2)));
  EXPECT_EQ(pwpn->m_iRockets, 5);
  EXPECT_TRUE(pplr->ReceiveItem(WeaponItem(6)));
  EXPECT_EQ(pwpn->m_iAvailableWeapons, 0x81);
  Tick();   // the weapon's message delivered
  // infinite ammunition: taken, nothing added
  Fresh();
  SetSessionWord(SESSION_INFINITE_AMMO, 1);
  EXPECT_TRUE(pwpn->ReceivePackAmmo(Pack({10, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_EQ(pwpn->m_iShells, 0);
}

/*-------------------------------------------------------------------------- damaged data */

// The colt's first- and third-person models and a texture cut short on disk: the weapon cannot be
// shown, and the game stops as it readies the colt, with the reader's reason naming the file and
// exit code 1 (R1, a short single-player game).
TEST(WeaponData, ADamagedWeaponFileStopsTheGame)
{
  const std::string strModelCut = "MDATV010" + std::string(2, '\x01');
  const std::string strTextureCut = "TVER" + std::string("\x04\0\0\0", 4) + "TDAT" + std::string(2, '\x01');
  const struct {
    const char *strFile;
    std::string strBytes;
    const char *strReason;
  } aCases[] = {
      {"Models/Weapons/Colt/Colt.mdl", strModelCut, "Cannot read 4 bytes at position 8 of 10 ("},
      {"Models/Weapons/Colt/ColtMain.mdl", strModelCut, "Cannot read 4 bytes at position 8 of 10 ("},
      {"Models/Weapons/Colt/ColtMain.tex", strTextureCut, "Cannot read 4 bytes at position 12 of 14 ("},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strFile);
    ScriptedHost host;
    host.WriteFile(c.strFile, c.strBytes);
    const ScriptRun run = host.PlayOneRoom();
    EXPECT_EQ(run.iExit, 1) << run.strOut;
    EXPECT_NE(run.strOut.find(std::string("FatalError:\n") + c.strReason + host.Dir() + c.strFile + ")"),
              std::string::npos) << run.strOut;
    EXPECT_EQ(run.strOut.find("ZV on:"), std::string::npos) << run.strOut;
  }
}

}  // namespace
