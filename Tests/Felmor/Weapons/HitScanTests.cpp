// The hit-scan weapons in a two-player room: the shooter at the origin looking along -z, the
// victim ahead of it; damage read as the victim's health, the weapons' state tick by tick.

#include "WeaponsRig.h"
#include "../Support/DrawPortRecorder.h"

#include <Felmor/Weapons/HitScan.h>
#include <Felmor/Weapons/WeaponView.h>
#include <Felmor/Player/PlayerSettings.h>

#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Projection.h>

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

class HitScanTest : public PlayerWeaponsTest {
protected:
  CPlayer *pplrVictim = NULL;

  void SetUp(void) override
  {
    PlayerWeaponsTest::SetUp();
    SetSessionWord(14, 1);   // friendly fire: cooperative players hurt each other
    Hall(FLOATaabbox3D(FLOAT3D(-60, 0, -120), FLOAT3D(60, 40, 60)));
    Place(pplr, FLOAT3D(0, 0, 30), 0.0f);   // away from where the victim starts
    pplrVictim = (CPlayer *)Create("Player", CPlacement3D(FLOAT3D(0, 0, -10), ANGLE3D(0, 0, 0)));
    pplrVictim->en_pcCharacter = CPlayerCharacter("Vic");
    PlacePlayer(1, pplrVictim);
    pplrVictim->Initialize(EVoid());
    Ticks(4);
    Place(pplr, FLOAT3D(0, 0, 0), 0.0f);
  }
  void Place(CEntity *pen, const FLOAT3D &v, FLOAT fHeading)
  {
    pen->SetPlacement(CPlacement3D(v, ANGLE3D(fHeading, 0, 0)));
  }
  // The victim at that distance ahead, its back to the shooter (0) or facing it (180).
  void PlaceVictim(FLOAT fDistance, FLOAT fHeading)
  {
    Place(pplr, FLOAT3D(0, 0, 0), 0.0f);
    Place(pplrVictim, FLOAT3D(0, 0, -fDistance), fHeading);
    pplrVictim->en_fHealth = 1000.0f;
    pplrVictim->m_fArmor = 0.0f;
  }
  FLOAT Lost(void) { return 1000.0f - pplrVictim->en_fHealth; }
  void Fire(void)
  {
    Send(pwpn, EFireWeapon());
    Tick();
  }
  void Release(void)
  {
    Send(pwpn, EReleaseWeapon());
    Tick();
  }
  void Deathmatch(BOOL bDeathmatch) { SetSessionWord(3, bDeathmatch ? 0 : 1); }
};

}  // namespace

// Damage of one shot by the game's kind: cooperative first, deathmatch second.
TEST_F(HitScanTest, DamageByGameKind)
{
  const struct {
    INDEX iWeapon;
    FLOAT fDistance;
    FLOAT fCoop;
    FLOAT fDeathmatch;
  } aCases[] = {
      {WEAPON_KNIFE, 2.0f, 100.0f, 50.0f},
      {WEAPON_COLT, 10.0f, 10.0f, 20.0f},
      {WEAPON_SINGLESHOTGUN, 1.5f, 70.0f, 70.0f},
      {WEAPON_DOUBLESHOTGUN, 1.5f, 140.0f, 140.0f},
  };
  for (const auto &c : aCases) {
    for (BOOL bDeathmatch : {FALSE, TRUE}) {
      SCOPED_TRACE(std::to_string(c.iWeapon) + (bDeathmatch ? " deathmatch" : " cooperative"));
      Deathmatch(bDeathmatch);
      pwpn->m_iShells = 10;
      Hold(c.iWeapon);
      PlaceVictim(c.fDistance, 180.0f);   // facing the shooter: no backstab
      Fire();
      Release();
      EXPECT_FLOAT_EQ(Lost(), bDeathmatch ? c.fDeathmatch : c.fCoop);
      Ticks(40);
    }
  }
}

TEST_F(HitScanTest, KnifeBackstabOnlyInDeathmatch)
{
  Hold(WEAPON_KNIFE);
  const struct {
    BOOL bDeathmatch;
    FLOAT fHeading;
    FLOAT fLost;
  } aCases[] = {{TRUE, 180.0f, 50.0f}, {TRUE, 0.0f, 200.0f}, {TRUE, 50.5f, 50.0f}, {TRUE, 49.0f, 200.0f},
                {FALSE, 0.0f, 100.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fHeading);
    Deathmatch(c.bDeathmatch);
    PlaceVictim(2.0f, c.fHeading);
    Fire();
    Release();
    EXPECT_FLOAT_EQ(Lost(), c.fLost);
    Ticks(40);
  }
}

TEST_F(HitScanTest, SixColtShotsThenTheReloadEvenWhenReleased)
{
  Deathmatch(TRUE);
  Hold(WEAPON_COLT);
  PlaceVictim(10.0f, 0.0f);
  Fire();
  INDEX ctTicks = 0;
  while (pwpn->m_iColtBullets > 0 && ctTicks < 200) {
    Tick();
    ctTicks++;
  }
  EXPECT_EQ(pwpn->m_iColtBullets, 0);
  EXPECT_FLOAT_EQ(Lost(), 6 * 20.0f);
  Release();
  EXPECT_EQ(pwpn->GetPlayer(), pplr);
  Ticks(60);
  EXPECT_EQ(pwpn->m_iColtBullets, 6);
}

TEST_F(HitScanTest, InfiniteAmmunitionKeepsTheCounters)
{
  for (INDEX iInfinite : {0, 1}) {
    SetSessionWord(21, iInfinite);
    INDEX iAmmo = 10;
    DecAmmo(iAmmo, 2);
    EXPECT_EQ(iAmmo, iInfinite ? 10 : 8);
    pwpn->m_iShells = 10;
    Hold(WEAPON_SINGLESHOTGUN);
    Fire();
    Release();
    Ticks(40);
    EXPECT_EQ(pwpn->m_iShells, iInfinite ? 10 : 9);
  }
}

TEST_F(HitScanTest, DoubleShotgunWithOneShellChangesAtOnce)
{
  pwpn->m_iShells = 1;
  Hold(WEAPON_DOUBLESHOTGUN);
  Fire();
  EXPECT_NE(pwpn->m_iWantedWeapon, WEAPON_DOUBLESHOTGUN);
  EXPECT_EQ(pwpn->m_iShells, 1);
}

TEST_F(HitScanTest, MinigunSpinsUpFiresAndSpinsDown)
{
  pwpn->m_iBullets = 100;
  Hold(WEAPON_MINIGUN);
  pwpn->m_fMiniGunSpeed = 0.0f;
  Fire();
  EXPECT_FLOAT_EQ(pwpn->m_fMiniGunSpeed, 50.0f);
  Ticks(9);
  EXPECT_FLOAT_EQ(pwpn->m_fMiniGunSpeed, 500.0f);
  Tick();
  const INDEX iBullets = pwpn->m_iBullets;
  Tick();
  EXPECT_EQ(pwpn->m_iBullets, iBullets - 1);
  Tick();
  EXPECT_EQ(pwpn->m_iBullets, iBullets - 2);
  Release();
  Tick();
  const FLOAT fSpeed = pwpn->m_fMiniGunSpeed;
  EXPECT_LT(fSpeed, 500.0f);
  Tick();
  EXPECT_NEAR(pwpn->m_fMiniGunSpeed, fSpeed - 8.33333f, 0.001f);
  Ticks(60);
  EXPECT_EQ(pwpn->m_fMiniGunSpeed, 0.0f);
}

// Held, the tommygun fires a bullet every 0.1 s, each one of its magazine, until released.
TEST_F(HitScanTest, TommyGunFiresTenBulletsASecond)
{
  pwpn->m_iBullets = 100;
  Hold(WEAPON_TOMMYGUN);
  Fire();
  std::vector<INDEX> aiShots;   // the ticks of the shots, counted from the press
  for (INDEX iTick = 0; iTick < 40; iTick++) {
    const INDEX iBullets = pwpn->m_iBullets;
    Tick();
    ASSERT_GE(iBullets - pwpn->m_iBullets, 0);
    ASSERT_LE(iBullets - pwpn->m_iBullets, 1) << iTick;
    if (pwpn->m_iBullets != iBullets) {
      aiShots.push_back(iTick);
    }
  }
  ASSERT_EQ(aiShots.size(), 20u);
  for (size_t i = 1; i < aiShots.size(); i++) {
    EXPECT_EQ(aiShots[i] - aiShots[i - 1], 2) << i;
  }
  Release();
  const INDEX iBullets = pwpn->m_iBullets;
  Ticks(10);
  EXPECT_GE(pwpn->m_iBullets, iBullets - 1);
}

TEST_F(HitScanTest, RangeSoundAtMostTwiceASecond)
{
  Ticks(20);
  const FLOAT tmFirst = _pTimer->CurrentTick();
  pwpn->SpawnRangeSound(40.0f);
  EXPECT_EQ(pwpn->m_tmRangeSoundSpawned, tmFirst);
  Ticks(6);   // 0.3 seconds: none
  pwpn->SpawnRangeSound(40.0f);
  EXPECT_EQ(pwpn->m_tmRangeSoundSpawned, tmFirst);
  Ticks(5);   // 0.55 seconds after the first: another
  pwpn->SpawnRangeSound(40.0f);
  EXPECT_EQ(pwpn->m_tmRangeSoundSpawned, _pTimer->CurrentTick());
}

TEST_F(HitScanTest, SniperShotIntoTheSkyEndsItsTrail500Ahead)
{
  Place(pplr, FLOAT3D(0, 0, 200), 180.0f);   // outside the hall, looking away from it
  pwpn->m_iSniperBullets = 5;
  Hold(WEAPON_SNIPER);
  pwpn->m_bSniping = TRUE;
  Fire();
  EXPECT_EQ(pwpn->m_tmLastSniperFire, _pTimer->CurrentTick());
  EXPECT_NEAR((pwpn->m_vBulletTarget - pwpn->m_vBulletSource).Length(), 500.0f, 0.01f);
  EXPECT_EQ(pwpn->m_iSniperBullets, 4);
}

TEST_F(HitScanTest, TommyGunSmokeAfterABurst)
{
  _pShell->SetINDEX("hud_bShowWeapon", 1);
  const struct {
    INDEX ctBullets;
    INDEX ctRecords;
  } aCases[] = {{7, 2}, {120, 17}};
  for (const auto &c : aCases) {
    pwpn->m_iBulletsOnFireStart = c.ctBullets;
    pwpn->m_iBullets = 0;
    const INDEX iBefore = pplr->m_iNextShell;
    pwpn->TommyGunSmoke();
    EXPECT_EQ((pplr->m_iNextShell - iBefore + MAX_FLYING_SHELLS) % MAX_FLYING_SHELLS, c.ctRecords);
  }
  _pShell->SetINDEX("hud_bShowWeapon", 0);
  const INDEX iBefore = pplr->m_iNextShell;
  pwpn->TommyGunSmoke();
  EXPECT_EQ(pplr->m_iNextShell, iBefore);
  _pShell->SetINDEX("hud_bShowWeapon", 1);
}

TEST_F(HitScanTest, CrosshairColourBandsAndSize)
{
  const struct {
    FLOAT fHealth;
    unsigned int col;
  } aColours[] = {{0.0f, 0xFFFFFF00}, {0.2f, 0xFF000000}, {0.25f, 0xFFFF0000}, {0.5f, 0xFFFF0000},
                  {0.6f, 0x00FF0000}, {1.0f, 0x00FF0000}};
  for (const auto &c : aColours) {
    EXPECT_EQ(CrosshairColor(c.fHealth), c.col) << c.fHealth;
  }
  // full size up to a metre, the ratio of it from 100 metres, halfway at 50.5
  const FLOAT fFull = 16.0f * 1.5f * 1280.0f / 640.0f;
  const struct {
    FLOAT fDistance;
    FLOAT fSize;
  } aSizes[] = {{0.5f, fFull}, {1.0f, fFull}, {50.5f, fFull * 0.75f}, {100.0f, fFull * 0.5f}, {300.0f, fFull * 0.5f}};
  for (const auto &c : aSizes) {
    EXPECT_NEAR(CrosshairSize(c.fDistance, 1280, 1.5f, 0.5f), c.fSize, 1e-4f) << c.fDistance;
  }
}

TEST_F(HitScanTest, TargetingFindsPlayersAndTheEmptyDistance)
{
  // a player ahead: its name, and its mana in a session that counts it
  SetSessionWord(6, 1);
  PlaceVictim(5.0f, 180.0f);
  pplrVictim->m_iMana = 37;
  pplrVictim->m_fTopHealth = 1000.0f;
  pplrVictim->en_fHealth = 200.0f;
  pwpn->UpdateTargetingInfo();
  EXPECT_EQ((CEntity *)pwpn->m_penRayHit, (CEntity *)pplrVictim);
  EXPECT_EQ(std::string(pwpn->m_strLastTarget), std::string(pplrVictim->GetPlayerName()) + " (37)");
  EXPECT_FLOAT_EQ(pwpn->m_fEnemyHealth, 0.2f);
  EXPECT_EQ(pwpn->m_tmLastTarget, _pTimer->CurrentTick() + 1.5f);
  // a top health of 0 gives no fraction: a white crosshair
  pplrVictim->m_fTopHealth = 0.0f;
  pwpn->UpdateTargetingInfo();
  EXPECT_EQ(pwpn->m_fEnemyHealth, 0.0f);
  // nothing ahead: the point 50 metres along the ray
  Place(pplr, FLOAT3D(0, 0, 200), 180.0f);
  pwpn->UpdateTargetingInfo();
  EXPECT_EQ((CEntity *)pwpn->m_penRayHit, (CEntity *)NULL);
  EXPECT_EQ(pwpn->m_tmTargetingStarted, 0.0f);
  EXPECT_NEAR(pwpn->m_vRayHit(3) - 200.0f, 50.0f, 0.5f);
}

// The snooping every machine keeps (the property) starts after the delay's default; this
// machine's own, which its HUD shows, after its own delay.
TEST_F(HitScanTest, RestingOnAPlayerStartsSnoopingAndFireRestartsTheCount)
{
  const struct {
    FLOAT tmDelay;
    INDEX ctTicksOwn;   // ticks of targeting before this machine snoops; -1 as the property
  } aCases[] = {{1.0f, -1}, {0.32f, 7}, {1.92f, 39}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.tmDelay);
    plr_tmSnoopingDelay = c.tmDelay;
    PlaceVictim(5.0f, 180.0f);
    pwpn->m_tmSnoopingStarted = -99.0f;
    pwpn->m_tmLocalSnooping = -99.0f;
    pwpn->m_tmTargetingStarted = 0.0f;   // as after a ray that hit no player
    pwpn->UpdateTargetingInfo();
    const FLOAT tmStarted = pwpn->m_tmTargetingStarted;
    EXPECT_EQ(tmStarted, _pTimer->CurrentTick());
    FLOAT tmShared = -1.0f, tmOwn = -1.0f;
    for (INDEX i = 1; i <= 45; i++) {
      Tick();
      PlaceVictim(5.0f, 180.0f);
      pwpn->UpdateTargetingInfo();
      if (tmShared < 0.0f && pwpn->m_tmSnoopingStarted != -99.0f) tmShared = _pTimer->CurrentTick() - tmStarted;
      if (tmOwn < 0.0f && pwpn->m_tmLocalSnooping != -99.0f) tmOwn = _pTimer->CurrentTick() - tmStarted;
    }
    // after a second, whatever this machine's delay (a tick more or less as the times round)
    EXPECT_GE(tmShared, 1.0f - 1e-3f);
    EXPECT_LE(tmShared, 1.05f + 1e-3f);
    if (c.ctTicksOwn < 0) {
      EXPECT_EQ(tmOwn, tmShared);
    } else {
      EXPECT_NEAR(tmOwn, c.ctTicksOwn * CTimer::TickQuantum, 1e-3f);
    }
    EXPECT_EQ(pwpn->m_tmSnoopingStarted, _pTimer->CurrentTick());
    EXPECT_EQ(pwpn->m_tmLocalSnooping, _pTimer->CurrentTick());
    Ticks(40);
  }
  plr_tmSnoopingDelay = 1.0f;
  // firing restarts the count
  pwpn->m_bFireWeapon = TRUE;
  pwpn->UpdateTargetingInfo();
  EXPECT_EQ(pwpn->m_tmTargetingStarted, 0.0f);
  pwpn->m_bFireWeapon = FALSE;
  pwpn->UpdateTargetingInfo();
  EXPECT_EQ(pwpn->m_tmTargetingStarted, _pTimer->CurrentTick());
}

// A usable switch close under the crosshair names itself by its message, and by "Use" without one.
TEST_F(HitScanTest, AUsableSwitchShowsItsMessage)
{
  const struct {
    const char *strMessage;
    FLOAT fDistance;
    const char *strShown;
  } aCases[] = {{"Open the gate", 1.5f, "Open the gate"}, {"", 1.5f, "Use"}, {"Open the gate", 2.5f, "-"}};
  for (const auto &c : aCases) {
    CEntity *penSwitch = Create("Switch");
    Property<CTString>(penSwitch, 0xD113) = c.strMessage;
    Property<BOOL>(penSwitch, 0xD116) = TRUE;
    pwpn->m_strLastTarget = "-";
    pwpn->m_fRayHitDistance = c.fDistance;
    pwpn->TargetUsable(penSwitch, _pTimer->CurrentTick());
    EXPECT_STREQ(pwpn->m_strLastTarget.str_String, c.strShown) << c.strMessage << " at " << c.fDistance;
  }
}

TEST_F(HitScanTest, CrosshairDrawsByTypeAndClampsItsSettings)
{
  CPlayerSettings *pps = pplr->GetSettings();
  CPerspectiveProjection3D pr;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  CPlacement3D plView = pplr->GetPlacement();
  pwpn->m_penRayHit = NULL;
  pwpn->m_strLastTarget = "Use";
  pwpn->m_tmLastTarget = _pTimer->CurrentTick() + 0.25f;   // half faded
  hud_fCrosshairOpacity = 1.0f;
  {
    // no crosshair, but the text
    pps->ps_iCrossHairType = 0xFF;
    DrawPortRecorder rec(640, 480);
    rec.Port()->Lock();   // as the view locks it
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    rec.Port()->Unlock();
    EXPECT_TRUE(rec.Pictures().empty());
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_EQ(rec.Texts()[0].strText, "Use");
    EXPECT_EQ(rec.Texts()[0].col, 0x5C7A9900u | 127u);
  }
  {
    // type 0 is the first crosshair, centred and white with nothing under it; the settings clamped
    pps->ps_iCrossHairType = 0;
    hud_fCrosshairScale = 5.0f;
    DrawPortRecorder rec(640, 480);
    rec.Port()->Lock();   // as the view locks it
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    EXPECT_EQ(hud_fCrosshairScale, 2.0f);
    EXPECT_EQ(std::string(_toCrosshair.GetName()), "Textures/Interface/Crosshairs/Crosshair1.tex");
    ASSERT_EQ(rec.Pictures().size(), 1u);
    const FLOAT fSize = CrosshairSize(100.0f, 640, 2.0f, hud_fCrosshairRatio);
    EXPECT_EQ(rec.Pictures()[0].pixX, INDEX(320 - fSize));
    EXPECT_EQ(rec.Pictures()[0].col, 0xFFFFFFFFu);
    hud_fCrosshairScale = 0.0f;
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    rec.Port()->Unlock();
    EXPECT_FLOAT_EQ(hud_fCrosshairScale, 0.1f);
    hud_fCrosshairScale = 1.0f;
  }
  {
    // a crosshair without its texture: nothing at all in this frame, not even the text; the load
    // is not tried again, and later frames draw the crosshair the texture still holds
    pps->ps_iCrossHairType = 40;
    DrawPortRecorder rec(640, 480);
    rec.Port()->Lock();   // as the view locks it
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    EXPECT_EQ(_iLastCrosshairType, 41);
    EXPECT_TRUE(rec.Pictures().empty());
    EXPECT_TRUE(rec.Texts().empty());
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    rec.Port()->Unlock();
    EXPECT_EQ(_iLastCrosshairType, 41);
    ASSERT_EQ(rec.Pictures().size(), 1u);
    EXPECT_EQ(std::string(_toCrosshair.GetName()), "Textures/Interface/Crosshairs/Crosshair1.tex");
  }
}

// A player under the crosshair is named for as long on every machine; whether the name is drawn
// is this machine's setting. A switch's text is drawn whatever it says.
TEST_F(HitScanTest, APlayersNameUnderTheCrosshairFollowsThisMachinesSetting)
{
  CPerspectiveProjection3D pr;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  pplr->GetSettings()->ps_iCrossHairType = 0xFF;   // the text alone
  auto Texts = [&](void) {
    DrawPortRecorder rec(640, 480);
    rec.Port()->Lock();   // as the view locks it
    CPlacement3D plView = pplr->GetPlacement();
    pwpn->RenderCrosshair(pr, rec.Port(), plView);
    rec.Port()->Unlock();
    std::vector<std::string> astr;
    for (const auto &dc : rec.Texts()) astr.push_back(dc.strText);
    return astr;
  };
  for (const INDEX bShowName : {1, 0}) {
    SCOPED_TRACE(bShowName);
    hud_bShowPlayerName = bShowName;
    PlaceVictim(5.0f, 180.0f);
    pwpn->UpdateTargetingInfo();
    EXPECT_EQ(pwpn->m_tmLastTarget, _pTimer->CurrentTick() + 1.5f);
    EXPECT_EQ(Texts(), bShowName ? std::vector<std::string>{pplrVictim->GetPlayerName().str_String}
                                 : std::vector<std::string>{});
    pwpn->m_strLastTarget = "Use";
    pwpn->m_tmLastTarget = _pTimer->CurrentTick() + 0.5f;
    pwpn->m_bLastTargetIsName = FALSE;
    EXPECT_EQ(Texts(), std::vector<std::string>{"Use"});
  }
  hud_bShowPlayerName = 1;
}

// The chainsaw cuts every tick once running; gore at most every 0.2 seconds; a model hit shakes
// the view hardest, nothing hit least.
TEST_F(HitScanTest, ChainsawCutsTwentyTimesASecondWithGoreFiveTimes)
{
  for (BOOL bDeathmatch : {FALSE, TRUE}) {
    SCOPED_TRACE(bDeathmatch);
    Deathmatch(bDeathmatch);
    Hold(WEAPON_CHAINSAW);
    PlaceVictim(1.5f, 180.0f);
    Fire();
    INDEX ctTicks = 0;
    while (Lost() == 0.0f && ctTicks < 40) {
      Tick();
      ctTicks++;
    }
    const FLOAT fCut = bDeathmatch ? 12.5f : 10.0f;
    ASSERT_FLOAT_EQ(Lost(), fCut);
    EXPECT_FLOAT_EQ(pplr->m_fShakeStrength, 1.1f);
    EXPECT_EQ(pplr->m_tmShakeEnd, _pTimer->CurrentTick() + 0.075f);
    const INDEX iGore = pplr->m_iNextGoreSpray;
    Ticks(20);   // a second: twenty cuts, five sprays
    EXPECT_FLOAT_EQ(Lost(), fCut * 21.0f);
    EXPECT_EQ(pplr->m_iNextGoreSpray - iGore, 5);
    // the victim gone: the weak shake
    Place(pplrVictim, FLOAT3D(20, 0, -20), 0.0f);
    Tick();
    EXPECT_FLOAT_EQ(pplr->m_fShakeStrength, 0.1f);
    Release();
    Ticks(40);
  }
}

// The damage power-up makes the knife four times as strong, not the chainsaw.
TEST_F(HitScanTest, DamagePowerUpScalesTheKnifeOnly)
{
  Deathmatch(FALSE);
  Property<FLOAT>(pplr, 0x191A2) = 1000.0f;
  Hold(WEAPON_KNIFE);
  PlaceVictim(2.0f, 180.0f);
  Fire();
  Release();
  EXPECT_FLOAT_EQ(Lost(), 400.0f);
  Ticks(40);
  Hold(WEAPON_CHAINSAW);
  PlaceVictim(1.5f, 180.0f);
  Fire();
  INDEX ctTicks = 0;
  while (Lost() == 0.0f && ctTicks < 40) {
    Tick();
    ctTicks++;
  }
  EXPECT_FLOAT_EQ(Lost(), 10.0f);
  Release();
}

TEST_F(HitScanTest, DoubleColtsFireTwelveBulletsAMagazine)
{
  Deathmatch(TRUE);
  Hold(WEAPON_DOUBLECOLT);
  PlaceVictim(10.0f, 180.0f);
  Fire();
  INDEX ctTicks = 0;
  while (pwpn->m_iColtBullets > 0 && ctTicks < 400) {
    Tick();
    ctTicks++;
  }
  Release();   // the last pair still completes, then the reload
  Ticks(60);
  EXPECT_FLOAT_EQ(Lost(), 12 * 10.0f);
  EXPECT_EQ(pwpn->m_iColtBullets, 6);
}

TEST_F(HitScanTest, SingleShotgunLeavesAShellAndSmoke)
{
  _pShell->SetINDEX("hud_bShowWeapon", 1);
  pwpn->m_iShells = 10;
  Hold(WEAPON_SINGLESHOTGUN);
  const INDEX iFirst = pplr->m_iNextShell;
  Fire();
  Release();
  Ticks(40);
  ASSERT_EQ((pplr->m_iNextShell - iFirst + MAX_FLYING_SHELLS) % MAX_FLYING_SHELLS, 2);
  EXPECT_EQ(pplr->m_asldShells[iFirst].sld_iKind, SLK_MUZZLE_SMOKE);
  EXPECT_EQ(pplr->m_asldShells[(iFirst + 1) % MAX_FLYING_SHELLS].sld_iKind, SLK_SHOTGUN_SHELL);
}

// Whether this machine shows the weapons' cases and smoke is its own choice: the records follow
// it, the session's random numbers do not. A case draws its three numbers and the minigun's
// smoke one for each puff, shown or hidden, so that every machine goes on with the same numbers.
TEST_F(HitScanTest, HiddenCasesAndSmokeDrawTheSameRandomNumbers)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  const struct {
    const char *strCase;
    std::function<void(void)> fnRecord;
    INDEX ctDraws;
    INDEX ctRecords;
  } aCases[] = {
    {"a shotgun's case", [this] { pwpn->AddEmptyShell(SLK_SHOTGUN_SHELL, FLOAT3D(0.2f, 0.0f, -0.31f)); }, 3, 1},
    {"a case seen from behind", [this] { pwpn->AddEmptyShell3rdPerson(FLOAT3D(0.2f, 0.2f, -0.31f)); }, 3, 1},
    {"the minigun's smoke", [this] {
       pwpn->m_iBulletsOnFireStart = 455;
       pwpn->m_iBullets = 400;
       pwpn->MinigunSmoke();
     }, 5, 5},
  };
  for (const auto &c : aCases) {
    for (const INDEX bShown : {1, 0}) {
      SCOPED_TRACE(std::string(c.strCase) + (bShown ? " shown" : " hidden"));
      _pShell->SetINDEX("hud_bShowWeapon", bShown);
      const ULONG ulSeed = 0x2468ACE1UL;
      ses.sst_ulRandomSeed = ulSeed;
      const INDEX iBefore = pplr->m_iNextShell;
      c.fnRecord();
      ULONG ulExpected = ulSeed;
      for (INDEX i = 0; i < c.ctDraws; i++) {
        ulExpected *= 0x40003UL;
      }
      EXPECT_EQ(ses.sst_ulRandomSeed, ulExpected);
      EXPECT_EQ((pplr->m_iNextShell - iBefore + MAX_FLYING_SHELLS) % MAX_FLYING_SHELLS, bShown ? c.ctRecords : 0);
    }
  }
  _pShell->SetINDEX("hud_bShowWeapon", 1);
}

TEST_F(HitScanTest, MinigunSmokeByBulletsFired)
{
  _pShell->SetINDEX("hud_bShowWeapon", 1);
  const struct {
    INDEX ctBullets;
    INDEX ctRecords;
  } aCases[] = {{9, 0}, {10, 1}, {55, 5}, {300, 20}};
  for (const auto &c : aCases) {
    pwpn->m_iBulletsOnFireStart = 400 + c.ctBullets;
    pwpn->m_iBullets = 400;
    const INDEX iBefore = pplr->m_iNextShell;
    pwpn->MinigunSmoke();
    EXPECT_EQ((pplr->m_iNextShell - iBefore + MAX_FLYING_SHELLS) % MAX_FLYING_SHELLS, c.ctRecords % MAX_FLYING_SHELLS)
        << c.ctBullets;
  }
}

