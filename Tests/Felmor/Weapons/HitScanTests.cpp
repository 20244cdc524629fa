// The hit-scan weapons in a two-player room: the shooter at the origin looking along -z, the
// victim ahead of it; damage read as the victim's health, the weapons' state tick by tick.

#include "WeaponsRig.h"

#include <Felmor/Weapons/HitScan.h>

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>

#include <gtest/gtest.h>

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
    pen->Teleport(CPlacement3D(v, ANGLE3D(fHeading, 0, 0)), FALSE);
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
