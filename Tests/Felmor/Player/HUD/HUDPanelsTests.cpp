// The status panels: health, armour, the weapon in hand, bombs, the ammunition list, power-ups,
// the weapon list, and the boss bar with the enemy counter.

#include "HUDTestSupport.h"

#include <Engine/Graphics/Color.h>

#include <cmath>

using namespace felmortest;
using namespace hud;

namespace {

const INDEX SESSION_INFINITE_AMMO = 21;
const COLOR ALPHA = 229;   // the default opacity's

class HUDPanelsTest : public HUDTest {
protected:
  void SetUp(void) override
  {
    HUDTest::SetUp();
    pwpn->m_iShells = pwpn->m_iBullets = pwpn->m_iRockets = pwpn->m_iGrenades = 0;
    pwpn->m_iNapalm = pwpn->m_iElectricity = pwpn->m_iIronBalls = pwpn->m_iSniperBullets = 0;
    pwpn->m_iAvailableWeapons = 0x3;   // knife and colt
    pwpn->m_tmWeaponChangeRequired = -100.0f;
    At(20.0f);
  }
  // The texts of the bottom row (health, and the ammunition of the weapon in hand).
  std::vector<DrawCall> BottomTexts(void)
  {
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : Calls("PutTextCXY")) {
      if (dc.pixY == 458) {
        adc.push_back(dc);
      }
    }
    return adc;
  }
};

}  // namespace

TEST_F(HUDPanelsTest, HealthIsShownUpTo300ThenAs999)
{
  const struct {
    FLOAT fHealth;
    const char *strText;
    COLOR col;
  } aCases[] = {{350, "999", 0x6CFF6C00}, {300, "300", 0x6CFF6C00}, {100, "100", 0xFFD70000},
                {40, "40", LerpColor(0xFFD70000, 0xFF000000, 0.5f) & 0xFFFFFF00}, {-5, "0", 0xFF000000}};
  for (const auto &c : aCases) {
    pplr->en_fHealth = c.fHealth;
    Settle();
    Draw();
    const std::vector<DrawCall> adc = BottomTexts();
    ASSERT_EQ(adc.size(), 1u);
    EXPECT_EQ(adc[0].strText, c.strText);
    EXPECT_EQ(adc[0].col, c.col | ALPHA) << c.fHealth;
    EXPECT_EQ(adc[0].pfd, &_fdNumbersFont);
  }
  // a changed value is white at first
  pplr->en_fHealth = 77;
  Draw();
  EXPECT_EQ(BottomTexts()[0].col, 0xFFFFFF00 | ALPHA);
}

TEST_F(HUDPanelsTest, ArmourTakesItsIconBySize)
{
  const struct {
    FLOAT fArmor;
    CTextureObject *pto;
  } aCases[] = {{0, NULL}, {50.5f, &_toArmorSmall}, {51, &_toArmorMedium}, {100.5f, &_toArmorMedium},
                {101, &_toArmorLarge}};
  for (const auto &c : aCases) {
    pplr->m_fArmor = c.fArmor;
    Settle();
    Draw();
    for (CTextureObject *pto : {&_toArmorSmall, &_toArmorMedium, &_toArmorLarge}) {
      EXPECT_EQ(Batches(*pto).size(), pto == c.pto ? 1u : 0u) << c.fArmor;
    }
  }
  // its row stands one and a half rows above the bottom: (40 + 16) × 1.5 above 474
  pplr->m_fArmor = 20;
  Settle();
  Draw();
  EXPECT_FLOAT_EQ(QuadY(Batches(_toArmorSmall)[0].aQuads[0]), 474 - 84);
}

// A weapon without ammunition, or any weapon with infinite ammunition, is one icon box at 205 + h
// without a value; infinite ammunition hides the ammunition list too.
TEST_F(HUDPanelsTest, AWeaponWithoutAmmunitionIsAnIconAlone)
{
  struct Case {
    INDEX iWeapon;
    bool bInfinite;
    CTextureObject *pto;
  } aCases[] = {{WEAPON_KNIFE, false, &_toWKnife}, {WEAPON_TOMMYGUN, true, &_toWTommygun},
                {WEAPON_COLT, false, &_toWColt}};
  for (const Case &c : aCases) {
    SetSessionWord(SESSION_INFINITE_AMMO, c.bInfinite);
    pwpn->m_iAvailableWeapons = 0x3 | (1 << (WEAPON_TOMMYGUN - 1));
    pwpn->m_iCurrentWeapon = (WeaponType)c.iWeapon;
    pwpn->m_iBullets = 50;
    Settle();
    Draw();
    ASSERT_EQ(Batches(*c.pto).size(), 1u) << c.iWeapon;
    EXPECT_FLOAT_EQ(QuadX(Batches(*c.pto)[0].aQuads[0]), 221.0f);
    EXPECT_EQ(Batches(*c.pto)[0].aQuads[0].dq_av[0].col, 0xFFFFFF00 | ALPHA);
    EXPECT_EQ(BottomTexts().size(), 1u) << c.iWeapon;
    EXPECT_EQ(Batches(_toABullets).size(), c.bInfinite ? 0u : 1u) << c.iWeapon;
  }
}

// At the largest scaling the ammunition box beside the weapon is left out, and the weapon's own
// icon blinks when its ammunition is low.
TEST_F(HUDPanelsTest, AtTheLargestScalingTheWeaponIconBlinksInPlaceOfTheAmmunitionBox)
{
  pwpn->m_iAvailableWeapons = 0x3 | (1 << (WEAPON_TOMMYGUN - 1));
  pwpn->m_iCurrentWeapon = WEAPON_TOMMYGUN;
  pwpn->m_iBullets = 1;
  At(20.25f);   // an odd quarter of a second
  for (FLOAT fScaling : {1.0f, 1.2f}) {
    hud_fScaling = fScaling;
    Settle();
    Draw();
    // the box beside the weapon, then the list's
    EXPECT_EQ(Batches(_toABullets).size(), fScaling > 1.0f ? 1u : 2u);
    ASSERT_EQ(Batches(_toWTommygun).size(), 1u);
    EXPECT_EQ(Batches(_toWTommygun)[0].aQuads[0].dq_av[0].col, (fScaling > 1.0f ? 0x1F1F1F00 : 0xFFFFFF00) | ALPHA);
    const std::vector<DrawCall> adc = Calls("PutTextCXY");
    ASSERT_GE(adc.size(), 2u);
    EXPECT_EQ(adc[1].strText, "1");
    EXPECT_EQ(adc[1].pixY, adc[0].pixY);
  }
}

// A fired bomb: the panel flashes for 1.5 s, showing one more bomb than is left (three at most),
// fading towards red.
TEST_F(HUDPanelsTest, AFiredBombFlashesOneMoreBombForOneAndAHalfSeconds)
{
  struct Case {
    INDEX ctLeft;
    FLOAT tmSince;
    bool bDrawn;
    INDEX pixBar;     // of 11
    COLOR colBar;
  } aCases[] = {{0, 0.75f, true, 3, 0xFF000000}, {2, 0.75f, true, 11, LerpColor(0xFFD70000, 0xFF000000, 0.5f)},
                {0, 1.6f, false, 0, 0}, {2, 1.6f, true, 7, 0xFFD70000}};
  for (const Case &c : aCases) {
    pplr->m_iZelkorBombCount = c.ctLeft;
    pplr->m_tmZelkorBombFired = 20.0f - c.tmSince;
    Settle();
    Draw();
    ASSERT_EQ(Batches(_toAZelkorBomb).size(), c.bDrawn ? 1u : 0u) << c.ctLeft << " " << c.tmSince;
    if (!c.bDrawn) {
      continue;
    }
    const COLOR colIcon = c.tmSince < 1.5f ? LerpColor(0xFFFFFF00, 0xFF000000, 0.5f) : 0xFFFFFF00;
    EXPECT_EQ(Batches(_toAZelkorBomb)[0].aQuads[0].dq_av[0].col, colIcon | ALPHA);
    const DrawCall dcBar = Calls("Fill")[0];
    EXPECT_EQ(dcBar.pixY1 - dcBar.pixY, c.pixBar);
    EXPECT_EQ(dcBar.col, (c.colBar & 0xFFFFFF00) | ALPHA);
  }
}

// The list after a weapon request: the owned weapons centred, in the cycle's order, the wanted
// one highlighted, an empty one dark.
TEST_F(HUDPanelsTest, TheWeaponListCentresTheOwnedWeapons)
{
  pwpn->m_iAvailableWeapons = 0x3FB;   // 9 weapons besides the double colts
  pwpn->m_iShells = pwpn->m_iBullets = pwpn->m_iGrenades = 10;
  pwpn->m_iCurrentWeapon = pwpn->m_iWantedWeapon = WEAPON_COLT;
  pwpn->m_tmWeaponChangeRequired = 19.0f;
  Settle();
  Draw();
  ASSERT_EQ(Batches(_toWKnife).size(), 1u);
  EXPECT_FLOAT_EQ(QuadX(Batches(_toWKnife)[0].aQuads[0]), 166.0f);
  EXPECT_FLOAT_EQ(QuadY(Batches(_toWKnife)[0].aQuads[0]), 458.0f - 120.0f);
  EXPECT_EQ(Batches(_toWKnife)[0].aQuads[0].dq_av[0].col, 0xCCDDFF00 | ALPHA);
  // the chainsaw comes next, then the colt: the wanted one
  EXPECT_FLOAT_EQ(QuadX(Batches(_toWChainsaw)[0].aQuads[0]), 166.0f + 36.0f);
  ASSERT_EQ(Batches(_toWColt).size(), 2u);   // in hand, and in the list
  EXPECT_FLOAT_EQ(QuadX(Batches(_toWColt)[1].aQuads[0]), 166.0f + 72.0f);
  EXPECT_EQ(Batches(_toWColt)[1].aQuads[0].dq_av[0].col, 0xFFCC0000 | ALPHA);
  EXPECT_EQ(Batches(_toWRocketLauncher)[0].aQuads[0].dq_av[0].col, 0x22334400 | ALPHA);
  EXPECT_TRUE(Batches(_toWLaser).empty());
  // gone when the time on screen has passed
  hud_tmWeaponsOnScreen = 0.5f;
  Draw();
  EXPECT_TRUE(Batches(_toWKnife).empty());
  hud_tmWeaponsOnScreen = 30.0f;
  Draw();
  EXPECT_FLOAT_EQ(hud_tmWeaponsOnScreen, 10.0f);
  // once the weapon is up the list has half of this machine's 10 s left
  for (FLOAT tmAgo : {4.9f, 5.1f}) {
    pwpn->SetWeaponChangeRequired(_pTimer->CurrentTick() - tmAgo);
    pwpn->HalveWeaponListTime();
    Draw();
    EXPECT_EQ(Batches(_toWKnife).size(), tmAgo < 5.0f ? 1u : 0u) << tmAgo;
  }
}

// A power-up's bar is its time left of its duration; below 16.5 % the beep is asked for each time
// the blink switches on, twice a second.
TEST_F(HUDPanelsTest, PowerUpsShowTheirTimeLeftAndBeepWhenLow)
{
  pplr->m_tmInvulnerability = 50.0f;
  pplr->m_tmInvulnerabilityMax = 30.0f;
  Settle();
  Draw();
  ASSERT_EQ(Batches(_atoPowerups[1]).size(), 1u);
  EXPECT_TRUE(Batches(_atoPowerups[0]).empty());
  const DrawCall dcBar = Calls("Fill")[0];
  EXPECT_EQ(dcBar.pixY1 - dcBar.pixY, 11);

  INDEX ctBeeps = 0;
  pplr->m_tmInvulnerability = 20.0f + 30.0f * 0.165f;
  for (INDEX i = 0; i < 40; i++) {
    At(20.0f + i * 0.05f);
    pplr->m_soPowerUpBeep.Stop();
    Draw();
    ctBeeps += pplr->m_soPowerUpBeep.IsPlaying();
  }
  EXPECT_EQ(ctBeeps, 4);
  // a duration of 0 is no bar and no number that is not one
  pplr->m_tmInvulnerabilityMax = 0.0f;
  Draw();
  EXPECT_EQ(Calls("Fill")[0].pixY1 - Calls("Fill")[0].pixY, 0);
}

// The boss bar: the boss's health of its maximum, or the enemy counter's count of its start while
// it has enemies.
namespace {
class CCounterProbe : public CProbe {
public:
  INDEX m_ctStart = 0, m_ctCount = 0;
};
CEntityProperty _aepCounter[] = {
  CEntityProperty(CEntityProperty::EPT_INDEX, NULL, 0x15304, offsetof(CCounterProbe, m_ctStart), "Count start", 0, 0, 0),
  CEntityProperty(CEntityProperty::EPT_INDEX, NULL, 0x15305, offsetof(CCounterProbe, m_ctCount), "", 0, 0, 0),
};
CDLLEntityClass _decCounter = {_aepCounter, 2, NULL, 0, NULL, 0, "EnemyCounter", "", 32122, &CEntity_DLLClass,
                               [](void) -> CEntity * { return new CCounterProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
}  // namespace

TEST_F(HUDPanelsTest, TheBossBarTakesTheCounterWhileItHasEnemies)
{
  CEntity *penHolder = Create("MusicHolder");
  CEntity *penBoss = Create("Test\\TestEnemy");
  CCounterProbe *penCounter = (CCounterProbe *)CreateOfRecord(_decCounter);
  pplr->m_penMusicHolder = penHolder;
  penBoss->en_ulFlags |= ENF_ALIVE;
  ((CLiveEntity *)penBoss)->en_fHealth = 50.0f;
  Property<FLOAT>(penBoss, 0x1368F) = 200.0f;
  const INDEX pixFull = (INDEX)((INDEX)(16 * 16.0f * 0.995f) * 1.0f);
  struct Case {
    CEntity *penBoss;
    CEntity *penCounter;
    INDEX ctCount, ctStart;
    INDEX pixBar;   // -1 no bar
  } aCases[] = {{penBoss, NULL, 0, 0, (INDEX)(0.25f * pixFull)}, {penBoss, penCounter, 3, 4, (INDEX)(0.75f * pixFull)},
                {penBoss, penCounter, 0, 4, (INDEX)(0.25f * pixFull)}, {NULL, penCounter, 2, 0, -1},
                {NULL, NULL, 0, 0, -1}};
  for (const Case &c : aCases) {
    Property<CEntityPointer>(penHolder, 0xDE64) = c.penBoss;
    Property<CEntityPointer>(penHolder, 0xDE66) = c.penCounter;
    penCounter->m_ctCount = c.ctCount;
    penCounter->m_ctStart = c.ctStart;
    Settle();
    Draw();
    const std::vector<DrawCall> adc = Calls("Fill");
    EXPECT_EQ(Batches(_toHealth).size(), c.pixBar < 0 ? 1u : 2u);
    if (c.pixBar >= 0) {
      ASSERT_FALSE(adc.empty());
      EXPECT_EQ(adc.back().pixX1 - adc.back().pixX, c.pixBar) << c.ctCount;
    }
  }
  Property<CEntityPointer>(penHolder, 0xDE64) = NULL;
  Property<CEntityPointer>(penHolder, 0xDE66) = NULL;
  pplr->m_penMusicHolder = NULL;
}

// The oxygen bar: shown while fewer than 30 s of breath are left, filled by what is left of 30 s
// from the left of its box; a dead player has none. The boss bar then moves one row down.
TEST_F(HUDPanelsTest, TheOxygenBarShowsTheLastThirtySecondsOfBreath)
{
  // at scaling 1 the upper panels are at half size: s'' 16, e'' 20, a'' 18, h'' 8; the row is at
  // 6 + 16 + 20 = 42 and the bar's box centred at 280 + 32 + 18 - 8 = 322
  const INDEX pixFull = (INDEX)(INDEX)(4 * 16.0f * 0.975f);   // 62
  const INDEX pixHigh = (INDEX)(16.0f * 0.9375f);              // 15
  const struct {
    FLOAT tmLeft;
    BOOL bAlive;
    INDEX pixBar;   // -1 no bar
    COLOR col;
  } aCases[] = {{30.0f, TRUE, -1, 0},
                {24.0f, TRUE, (INDEX)(0.8f * pixFull), 0xFFD70000},
                {6.0f, TRUE, (INDEX)(0.2f * pixFull), 0xFF000000},
                {-5.0f, TRUE, 0, 0xFF000000},
                {6.0f, FALSE, -1, 0}};
  pplr->en_tmMaxHoldBreath = 60.0f;
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.tmLeft);
    pplr->en_tmLastBreathed = _pTimer->CurrentTick() - (60.0f - c.tmLeft);
    pplr->en_ulFlags = c.bAlive ? pplr->en_ulFlags | ENF_ALIVE : pplr->en_ulFlags & ~ENF_ALIVE;
    Settle();
    Draw();
    std::vector<DrawCall> adcBars;
    for (const DrawCall &dc : Calls("Fill")) {
      if (dc.pixY == 42 - pixHigh / 2) {
        adcBars.push_back(dc);
      }
    }
    if (c.pixBar < 0) {
      EXPECT_TRUE(adcBars.empty());
      EXPECT_TRUE(Batches(_toOxygen).empty());
      continue;
    }
    ASSERT_EQ(adcBars.size(), 1u);
    EXPECT_EQ(adcBars[0].pixX, 322 - pixFull / 2);
    EXPECT_EQ(adcBars[0].pixX1 - adcBars[0].pixX, c.pixBar);
    EXPECT_EQ(adcBars[0].pixY1 - adcBars[0].pixY, pixHigh);
    EXPECT_EQ(adcBars[0].col, c.col | ALPHA);
    ASSERT_EQ(Batches(_toOxygen).size(), 1u);
    EXPECT_FLOAT_EQ(QuadX(Batches(_toOxygen)[0].aQuads[0]), 280.0f);
    EXPECT_FLOAT_EQ(QuadY(Batches(_toOxygen)[0].aQuads[0]), 42.0f);
  }

  // with the oxygen bar drawn the boss bar is one row lower
  CEntity *penHolder = Create("MusicHolder");
  CEntity *penBoss = Create("Test\\TestEnemy");
  pplr->m_penMusicHolder = penHolder;
  Property<CEntityPointer>(penHolder, 0xDE64) = penBoss;
  penBoss->en_ulFlags |= ENF_ALIVE;
  ((CLiveEntity *)penBoss)->en_fHealth = 50.0f;
  Property<FLOAT>(penBoss, 0x1368F) = 200.0f;
  pplr->en_ulFlags |= ENF_ALIVE;
  for (FLOAT tmLeft : {60.0f, 10.0f}) {
    pplr->en_tmLastBreathed = _pTimer->CurrentTick() - (60.0f - tmLeft);
    Draw();
    const std::vector<DrawCall> adcHealth = Batches(_toHealth);
    ASSERT_EQ(adcHealth.size(), 2u);
    EXPECT_FLOAT_EQ(QuadX(adcHealth[1].aQuads[0]), 184.0f);
    EXPECT_FLOAT_EQ(QuadY(adcHealth[1].aQuads[0]), tmLeft < 30.0f ? 62.0f : 42.0f) << tmLeft;
  }
  Property<CEntityPointer>(penHolder, 0xDE64) = NULL;
  pplr->m_penMusicHolder = NULL;
}
