// The launching weapons in a hall: the player at the origin looking along -z presses and
// releases fire at known ticks; what the weapons launched is gathered tick by tick, by class,
// and read by property id. Weapon animations of the game's data last 0.5 s, ten ticks.

#include "WeaponsRig.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/Projectile.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace launchertests {

using namespace felmortest;

namespace {

const INDEX ANIM_TICKS = 10;                    // a weapon animation of the game's data
const ULONG PROJECTILE_KIND = 0x1F502;
const ULONG PROJECTILE_SOURCE = 0x1F504;
const ULONG PROJECTILE_SPEED = 0x1F50A;
const ULONG CANNONBALL_POWER = (506UL << 8) + 2;
const ULONG CANNONBALL_SIZE = (506UL << 8) + 3;

class LauncherTest : public PlayerWeaponsTest {
protected:
  std::vector<CEntityPointer> m_apenLaunched;   // in the order they appeared, kept after they go
  std::vector<INDEX> m_aiLaunchTick;            // the tick each appeared in

  // The hall first, so that the player stands on its floor from the start.
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    SetSessionWord(21, 0);   // ammunition is counted
    Hall(FLOATaabbox3D(FLOAT3D(-60, 0, -300), FLOAT3D(60, 40, 60)));
    pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, pplr);
    pplr->Initialize(EVoid());
    Ticks(4);
    pwpn = (CPlayerWeapons *)(CEntity *)Property<CEntityPointer>(pplr, 0x19110);
    penAnimator = (CEntity *)Property<CEntityPointer>(pplr, 0x19111);
    ASSERT_NE(pwpn, nullptr);
  }
  void TearDown(void) override
  {
    m_apenLaunched.clear();
    PlayerWeaponsTest::TearDown();
  }
  void Press(void) { Send(pwpn, EFireWeapon()); }
  void Release(void) { Send(pwpn, EReleaseWeapon()); }
  // Ticks, gathering the projectiles and cannon balls that appeared in each.
  void Run(INDEX ct)
  {
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      for (const char *strClass : {"Projectile", "Cannon ball"}) {
        for (CEntity *pen : OfClass(strClass)) {
          if (std::find(m_apenLaunched.begin(), m_apenLaunched.end(), CEntityPointer(pen)) == m_apenLaunched.end()) {
            m_apenLaunched.push_back(pen);
            m_aiLaunchTick.push_back(m_ctTicks);
          }
        }
      }
    }
  }
  CEntity *Last(void) { return m_apenLaunched.empty() ? NULL : (CEntity *)m_apenLaunched.back(); }
  INDEX Launched(void) { return (INDEX)m_apenLaunched.size(); }
  CSoundData *Sound(const CSoundObject &so) { return so.so_psdData; }
};

}  // namespace

// A charge counts the whole ticks fire was held, up to 15 for a grenade and 20 for an iron ball;
// a tap counts none. Each shot costs one, unless the ammunition is infinite.
TEST_F(LauncherTest, ChargesByTicksHeld)
{
  const struct {
    INDEX iWeapon;
    INDEX ctHeld;       // ticks from the press to the release; -1 held through the charge
    INDEX iInfinite;
    FLOAT fLaunched;    // the grenade's speed, the iron ball's power
  } aCases[] = {
      {WEAPON_GRENADELAUNCHER, 0, 0, 20.0f}, {WEAPON_GRENADELAUNCHER, 1, 0, 25.0f},
      {WEAPON_GRENADELAUNCHER, 7, 0, 55.0f}, {WEAPON_GRENADELAUNCHER, -1, 0, 95.0f},
      {WEAPON_GRENADELAUNCHER, 2, 1, 30.0f}, {WEAPON_IRONCANNON, 0, 0, 60.0f},
      {WEAPON_IRONCANNON, 1, 0, 64.0f},      {WEAPON_IRONCANNON, 9, 0, 96.0f},
      {WEAPON_IRONCANNON, -1, 0, 140.0f},    {WEAPON_IRONCANNON, 3, 1, 72.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::to_string(c.iWeapon) + " held " + std::to_string(c.ctHeld));
    SetSessionWord(21, c.iInfinite);
    pwpn->m_iGrenades = 10;
    pwpn->m_iIronBalls = 10;
    Hold(c.iWeapon);
    const INDEX ctBefore = Launched();
    Press();
    if (c.ctHeld == 0) {
      Release();
    }
    Run(std::max(c.ctHeld, (INDEX)1));
    if (c.ctHeld > 0) {
      Release();
    }
    Run(c.ctHeld < 0 ? 25 : 1);
    Release();
    ASSERT_EQ(Launched(), ctBefore + 1);
    if (c.iWeapon == WEAPON_GRENADELAUNCHER) {
      EXPECT_EQ(Property<INDEX>(Last(), PROJECTILE_KIND), PT_GRENADE);
      EXPECT_FLOAT_EQ(Property<FLOAT>(Last(), PROJECTILE_SPEED), c.fLaunched);
      EXPECT_EQ(pwpn->m_iGrenades, c.iInfinite ? 10 : 9);
    } else {
      EXPECT_FLOAT_EQ(Property<FLOAT>(Last(), CANNONBALL_POWER), c.fLaunched);
      EXPECT_FLOAT_EQ(Property<FLOAT>(Last(), CANNONBALL_SIZE), 3.0f);
      EXPECT_EQ(pwpn->m_iIronBalls, c.iInfinite ? 10 : 9);
      // the shot is louder the longer the charge: 2 + 0.05 a tick
      const CSoundObject &soFire = pplr->m_soWeapon3;   // an even count fires on channel 3
      EXPECT_FLOAT_EQ(soFire.so_fMaxVolume, 2.0f + 0.05f * (c.fLaunched - 60.0f) / 4.0f);
    }
    Run(3 * ANIM_TICKS);
    EXPECT_EQ(pwpn->m_fDrawPower, 0.0f);
    EXPECT_EQ(pwpn->m_tmDrawStart, 0.0f);
    EXPECT_EQ(pwpn->m_fMiniGunSpeed, 0.0f);   // the press time borrowed it, and gave it back
  }
}

// The iron balls' count chooses the channels: odd prepares on 0 and fires on 2, even on 1 and 3;
// the fire sound's range is wider in deathmatch.
TEST_F(LauncherTest, IronBallCountChoosesTheChannels)
{
  const struct {
    INDEX ctBalls;
    INDEX iPrepare;
    INDEX iFire;
    INDEX iCooperative;
    FLOAT fFalloff;
    FLOAT fHotSpot;
  } aCases[] = {{1, 0, 2, 1, 100.0f, 25.0f}, {2, 1, 3, 1, 100.0f, 25.0f}, {3, 0, 2, 0, 150.0f, 30.0f},
                {4, 1, 3, 0, 150.0f, 30.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.ctBalls);
    SetSessionWord(3, c.iCooperative);
    pwpn->m_iIronBalls = c.ctBalls;
    Hold(WEAPON_IRONCANNON);
    CSoundObject *apso[4] = {&pplr->m_soWeapon0, &pplr->m_soWeapon1, &pplr->m_soWeapon2, &pplr->m_soWeapon3};
    for (CSoundObject *pso : apso) {
      pso->Stop();
    }
    Press();
    Run(1);
    // the prepare sound loud on its channel; the other keeps the weapons' usual volume
    EXPECT_EQ(apso[c.iPrepare]->so_fMaxVolume, 3.0f);
    EXPECT_EQ(apso[1 - c.iPrepare]->so_fMaxVolume, 1.0f);
    EXPECT_NE(Sound(*apso[c.iPrepare]), nullptr);
    Release();
    Run(1);
    EXPECT_EQ(apso[c.iPrepare]->so_fMaxVolume, 0.0f);   // the prepare sound silenced
    EXPECT_NE(Sound(*apso[c.iFire]), nullptr);
    EXPECT_EQ(Sound(*apso[5 - c.iFire]), nullptr);
    EXPECT_EQ(apso[c.iFire]->so_fFalloff, c.fFalloff);
    EXPECT_EQ(apso[c.iFire]->so_fHotSpot, c.fHotSpot);
    EXPECT_EQ(apso[5 - c.iFire]->so_fFalloff, 50.0f);
    Run(3 * ANIM_TICKS);
  }
  // a ball picked up while charging changes the count, not the channel the charge silences
  pwpn->m_iIronBalls = 1;
  Hold(WEAPON_IRONCANNON);
  pplr->m_soWeapon0.Stop();
  pplr->m_soWeapon1.Stop();
  Press();
  Run(1);
  ASSERT_EQ(pplr->m_soWeapon0.so_fMaxVolume, 3.0f);
  pwpn->m_iIronBalls = 2;
  Release();
  Run(1);
  EXPECT_EQ(pplr->m_soWeapon0.so_fMaxVolume, 0.0f);
  Run(3 * ANIM_TICKS);
}

// A game saved during a charge and loaded silences the prepare sound on the channel it plays on:
// what the weapons read back knows the charge's channel as a fresh entity does not.
TEST_F(LauncherTest, AChargeGoesOnAfterALoadOnItsChannel)
{
  for (INDEX ctBalls : {1, 2}) {
    SCOPED_TRACE(ctBalls);
    const INDEX iPrepare = ctBalls & 1 ? 0 : 1;
    pwpn->m_iIronBalls = ctBalls;
    Hold(WEAPON_IRONCANNON);
    CSoundObject *apso[2] = {&pplr->m_soWeapon0, &pplr->m_soWeapon1};
    apso[0]->Stop();
    apso[1]->Stop();
    Press();
    Run(2);
    ASSERT_EQ(apso[iPrepare]->so_fMaxVolume, 3.0f);
    CTMemoryStream strm;
    pwpn->Write_t(&strm);
    strm.SetPos_t(0);
    // read back as a loaded game does, into what a fresh entity holds
    pwpn->en_stslStateStack.PopAll();
    pwpn->m_iCannonChargeChannel = 0;
    _bReadEntitiesByID = TRUE;
    pwpn->Read_t(&strm);
    _bReadEntitiesByID = FALSE;
    Release();
    Run(1);
    EXPECT_EQ(apso[iPrepare]->so_fMaxVolume, 0.0f);   // the prepare sound silenced
    EXPECT_EQ(apso[1 - iPrepare]->so_fMaxVolume, 1.0f);
    EXPECT_EQ(Launched(), ctBalls);
    Run(3 * ANIM_TICKS);
  }
}

// A rocket a shot at the kind's own speed; the loaded rocket is hidden from 0.05 s after the
// shot until the animation ends; a shot while channel 0 sounds goes to channel 1; the last
// rocket changes the weapon.
TEST_F(LauncherTest, RocketsOneAShot)
{
  pwpn->m_iRockets = 2;
  Hold(WEAPON_ROCKETLAUNCHER);
  CAttachmentModelObject *pamoRocket = pwpn->m_moWeapon.GetAttachmentModel(2);
  ASSERT_NE(pamoRocket, nullptr);
  Press();
  Run(1);
  ASSERT_EQ(Launched(), 1);
  EXPECT_EQ(Property<INDEX>(Last(), PROJECTILE_KIND), PT_ROCKET);
  EXPECT_EQ(Property<FLOAT>(Last(), PROJECTILE_SPEED), 0.0f);
  EXPECT_EQ(pwpn->m_iRockets, 1);
  EXPECT_EQ(pamoRocket->amo_moModelObject.mo_Stretch, FLOAT3D(1, 1, 1));
  Run(1);
  EXPECT_EQ(pamoRocket->amo_moModelObject.mo_Stretch, FLOAT3D(0, 0, 0));
  Run(ANIM_TICKS - 2);
  EXPECT_EQ(pamoRocket->amo_moModelObject.mo_Stretch, FLOAT3D(0, 0, 0));
  // channel 0 still sounding when the next shot comes
  pwpn->WeaponSound(0, (402 << 8) + 136, SPF_LOOP | SPF_3D);
  CSoundData *psdLoop = Sound(pplr->m_soWeapon0);
  pplr->m_soWeapon1.Stop();
  Run(1);
  EXPECT_EQ(pamoRocket->amo_moModelObject.mo_Stretch, FLOAT3D(1, 1, 1));
  ASSERT_EQ(Launched(), 2);
  EXPECT_EQ(Sound(pplr->m_soWeapon0), psdLoop);
  EXPECT_NE(Sound(pplr->m_soWeapon1), nullptr);
  EXPECT_EQ(pwpn->m_iRockets, 0);
  Run(ANIM_TICKS);
  EXPECT_NE(pwpn->m_iWantedWeapon, WEAPON_ROCKETLAUNCHER);
  Release();
  Run(4 * ANIM_TICKS);
  EXPECT_EQ(Launched(), 2);
}

// A burst of bolts: the first 0.1 s after the press, one every 0.1 s, from barrels 0, 1, 2 and 3
// (attachments 1 to 4, channels 0, 2, 3, 1); a new press starts again from barrel 0. The shot
// whose wait had begun when fire was let go still comes.
TEST_F(LauncherTest, LaserBurstGoesRoundTheBarrels)
{
  pwpn->m_iElectricity = 100;
  Hold(WEAPON_LASER);
  // the animator's eyes settle after the start, so that a barrel's place a tick after its shot
  // is where the shot left it
  Run(40);
  CSoundObject *apso[4] = {&pplr->m_soWeapon0, &pplr->m_soWeapon1, &pplr->m_soWeapon2, &pplr->m_soWeapon3};
  const INDEX aiChannel[4] = {0, 2, 3, 1};
  const FLOAT afX[4] = {0.0f, -0.1f, 0.8f, 0.9f};
  const FLOAT afY[4] = {0.0f, -0.3f, 0.0f, -0.3f};
  for (INDEX iPress = 0; iPress < 2; iPress++) {
    SCOPED_TRACE(iPress);
    const INDEX ctBefore = Launched();
    const INDEX iPressTick = m_ctTicks + 1;
    Press();
    Run(1);
    for (INDEX iShot = 0; iShot < (iPress == 0 ? 4 : 2); iShot++) {
      for (CSoundObject *pso : apso) {
        pso->Stop();
      }
      Run(2);
      ASSERT_EQ(Launched(), ctBefore + iShot + 1) << iShot;
      EXPECT_EQ(m_aiLaunchTick.back(), iPressTick + 2 * (iShot + 1)) << iShot;
      EXPECT_EQ(Property<INDEX>(Last(), PROJECTILE_KIND), PT_LASER);
      // it flies along -z: across, it stays where its barrel launched it
      CPlacement3D plBarrel;
      pwpn->CalcWeaponPosition(FLOAT3D(wpn_fFX[WEAPON_LASER] + afX[iShot], wpn_fFY[WEAPON_LASER] + afY[iShot], 0.0f),
                               plBarrel, TRUE);
      EXPECT_NEAR(Last()->GetPlacement().pl_vPosition(1), plBarrel.pl_vPosition(1), 0.001f) << iShot;
      EXPECT_NEAR(Last()->GetPlacement().pl_vPosition(2), plBarrel.pl_vPosition(2), 0.001f) << iShot;
      for (INDEX i = 0; i < 4; i++) {
        EXPECT_EQ(Sound(*apso[i]) != NULL, i == aiChannel[iShot]) << iShot << " channel " << i;
      }
      CAttachmentModelObject *pamo = pwpn->m_moWeapon.GetAttachmentModel(iShot + 1);
      ASSERT_NE(pamo, nullptr);
      EXPECT_EQ(pamo->amo_moModelObject.GetAnim(), 1);
    }
    Release();
    Run(2 * ANIM_TICKS);
  }
  EXPECT_EQ(pwpn->m_iElectricity, 100 - 5 - 3);
}

// Barrels 1 and 3 sit lower standing (-0.3) than crouching (-0.1); 0 and 2 do not move.
TEST_F(LauncherTest, LaserBarrelsByStance)
{
  Hold(WEAPON_LASER);
  const FLOAT afX[4] = {0.0f, -0.1f, 0.8f, 0.9f};
  for (BOOL bCrouch : {FALSE, TRUE}) {
    for (INDEX iBarrel = 0; iBarrel < 4; iBarrel++) {
      SCOPED_TRACE(std::to_string(iBarrel) + (bCrouch ? " crouching" : " standing"));
      pplr->m_psState = bCrouch ? PS_CROUCH : PS_STAND;
      pwpn->m_iLaserBarrel = iBarrel;
      const FLOAT fY = iBarrel % 2 == 0 ? 0.0f : bCrouch ? -0.1f : -0.3f;
      CPlacement3D plBarrel;
      pwpn->CalcWeaponPosition(FLOAT3D(wpn_fFX[WEAPON_LASER] + afX[iBarrel], wpn_fFY[WEAPON_LASER] + fY, 0.0f),
                               plBarrel, TRUE);
      pwpn->FireLaserRay();
      Run(0);
      std::vector<CEntity *> apen = OfClass("Projectile");
      ASSERT_FALSE(apen.empty());
      EXPECT_LT((apen.back()->GetPlacement().pl_vPosition - plBarrel.pl_vPosition).Length(), 0.001f);
      apen.back()->Destroy();
    }
  }
}

// A launcher model whose shot animation lasts a tick or less, or whose frame time is not a
// number (a foreign or damaged model, or a saved game's weapon model that names one): the loaded
// rocket still stays hidden for a tick, and held fire shoots a rocket every other tick. A wait
// that is not a number would be filed after every other timer of the world and hold the
// launcher back.
TEST_F(LauncherTest, AShortShotAnimationStillHidesTheRocketForATick)
{
  for (const FLOAT tmFrame : {0.001f, std::nanf("")}) {
    SCOPED_TRACE(tmFrame);
    const INDEX ct0 = Launched();
    pwpn->m_iRockets = 10;
    Hold(WEAPON_ROCKETLAUNCHER);
    CAnimData *pad = pwpn->m_moWeapon.GetData();
    ASSERT_NE(pad, nullptr);
    ASSERT_GT(pad->ad_ctAnims, 3);
    // the model's data is shared: its frame time goes back however the case ends
    struct FrameTime {
      COneAnim &ft_oa;
      const FLOAT ft_tmWas;
      ~FrameTime(void) { ft_oa.oa_tmFrame = ft_tmWas; }
    } ft{pad->ad_aAnims[3], pad->ad_aAnims[3].oa_tmFrame};
    ft.ft_oa.oa_tmFrame = tmFrame;
    ASSERT_FALSE(pwpn->m_moWeapon.GetAnimLength(3) > 0.05f);
    CAttachmentModelObject *pamoRocket = pwpn->m_moWeapon.GetAttachmentModel(2);
    ASSERT_NE(pamoRocket, nullptr);
    Press();
    Run(1);
    EXPECT_EQ(Launched(), ct0 + 1);
    Run(1);
    EXPECT_EQ(pamoRocket->amo_moModelObject.mo_Stretch, FLOAT3D(0, 0, 0));
    Run(6);
    Release();
    ASSERT_EQ(Launched(), ct0 + 4);
    for (INDEX i = ct0 + 1; i < Launched(); i++) {
      EXPECT_EQ(m_aiLaunchTick[i] - m_aiLaunchTick[i - 1], 2) << i;
    }
    Run(2 * ANIM_TICKS);
  }
}

// A saved game keeps the weapons' model with its attachments, and the player they name: weapons
// whose model has lost its attachments fire their rockets and bolts all the same, with no loaded
// rocket to hide and no barrel to play; weapons that name no player fire the rocket's whole
// procedure and a bolt of any barrel, with no channel to sound on.
TEST_F(LauncherTest, ShotsWithoutTheModelsAttachmentsOrAPlayer)
{
  pwpn->m_iRockets = 3;
  pwpn->m_iElectricity = 10;
  for (INDEX iWeapon : {WEAPON_ROCKETLAUNCHER, WEAPON_LASER}) {
    SCOPED_TRACE(iWeapon);
    Hold(iWeapon);
    pwpn->m_moWeapon.RemoveAllAttachmentModels();
    const INDEX ctBefore = Launched();
    Press();
    Run(ANIM_TICKS / 2);
    Release();
    Run(2 * ANIM_TICKS);
    EXPECT_GT(Launched(), ctBefore);
    EXPECT_EQ(pwpn->m_moWeapon.GetAttachmentModel(2), nullptr);
  }

  // without a player the shots start near the world's origin, in the hall's floor, and burst at
  // once: what was made is told by the world's next entity id
  const auto Made = [&](void) { return (INDEX)m_wo.wo_ulNextEntityID; };
  Hold(WEAPON_ROCKETLAUNCHER);
  pplr->m_soWeapon0.Stop();
  pplr->m_soWeapon1.Stop();
  const INDEX ctRockets = pwpn->m_iRockets;
  pwpn->m_penPlayer = NULL;
  INDEX ctBefore = Made();
  ((CRationalEntity *)pwpn)->Call(0, STATE_CPlayerWeapons_FireRocketLauncher, TRUE, EVoid());
  EXPECT_GT(Made(), ctBefore);
  Run(ANIM_TICKS + 2);
  EXPECT_LT(pwpn->m_iRockets, ctRockets);
  EXPECT_FALSE(pplr->m_soWeapon0.IsPlaying() || pplr->m_soWeapon1.IsPlaying());
  for (INDEX iBarrel = 0; iBarrel < 4; iBarrel++) {
    ctBefore = Made();
    pwpn->m_iLaserBarrel = iBarrel;
    pwpn->FireLaserRay();
    EXPECT_GT(Made(), ctBefore) << iBarrel;
    Run(1);
  }
  pwpn->m_penPlayer = pplr;
}

namespace {

// The flames of the stream that have not gone, each with the entity it draws to.
struct Link {
  CEntity *penFlame;
  CEntity *penSource;
};

}  // namespace

// The first flame after the start animation, the next a tick later, then one every 0.1 s while
// fire is held, each newest pointing to the weapons and each older to the next newer; the
// release sends one flame more, for free, and lets go of the stream.
TEST_F(LauncherTest, FlamerStreamIsChained)
{
  pwpn->m_iNapalm = 100;
  Hold(WEAPON_FLAMER);
  const INDEX iPressTick = m_ctTicks + 1;
  Press();
  Run(ANIM_TICKS);
  EXPECT_EQ(Launched(), 0);
  Run(1);
  ASSERT_EQ(Launched(), 1);
  EXPECT_EQ(m_aiLaunchTick[0], iPressTick + ANIM_TICKS);
  Run(7);
  // at the end of the animation, a tick later, then every other tick
  const std::vector<INDEX> aiTicks = {0, 1, 3, 5, 7};
  ASSERT_EQ(Launched(), (INDEX)aiTicks.size());
  for (size_t i = 0; i < aiTicks.size(); i++) {
    EXPECT_EQ(m_aiLaunchTick[i], iPressTick + ANIM_TICKS + aiTicks[i]) << i;
    EXPECT_EQ(Property<INDEX>(m_apenLaunched[i], PROJECTILE_KIND), PT_FLAME);
  }
  EXPECT_EQ(pwpn->m_iNapalm, 100 - (INDEX)aiTicks.size());
  EXPECT_EQ((CEntity *)pwpn->m_penFlame, Last());
  for (size_t i = 0; i < m_apenLaunched.size(); i++) {
    CEntity *pen = m_apenLaunched[i];
    if (pen->GetFlags() & ENF_DELETED) {
      continue;
    }
    CEntity *penExpected = i + 1 < m_apenLaunched.size() ? (CEntity *)m_apenLaunched[i + 1] : (CEntity *)pwpn;
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, PROJECTILE_SOURCE), penExpected) << i;
  }
  const INDEX ctHeld = Launched();
  Release();
  Run(2);   // the last wait of 0.1 s runs out first
  ASSERT_EQ(Launched(), ctHeld + 1);
  EXPECT_EQ(m_aiLaunchTick.back(), iPressTick + ANIM_TICKS + 9);
  EXPECT_EQ(pwpn->m_iNapalm, 100 - ctHeld);   // the last one costs nothing
  EXPECT_EQ(pwpn->m_penFlame, nullptr);
  EXPECT_EQ(Property<CEntityPointer>(Last(), PROJECTILE_SOURCE), nullptr);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(m_apenLaunched[ctHeld - 1], PROJECTILE_SOURCE), Last());
  EXPECT_EQ(pwpn->m_tmFlamerStop, _pTimer->CurrentTick());
  Run(4 * ANIM_TICKS);
  // a flame lets go of the stream as it goes: nothing holds another
  for (CEntityPointer &pen : m_apenLaunched) {
    EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
    EXPECT_EQ(Property<CEntityPointer>(pen, PROJECTILE_SOURCE), nullptr);
  }
}

// A player killed while flaming: its weapons stop holding the newest flame, and no flame points
// to the weapons, so neither keeps the other.
TEST_F(LauncherTest, DeathWhileFlamingLetsGoOfTheStream)
{
  pwpn->m_iNapalm = 100;
  Hold(WEAPON_FLAMER);
  Press();
  Run(ANIM_TICKS + 4);
  ASSERT_NE(pwpn->m_penFlame, nullptr);
  ASSERT_EQ((CEntity *)Property<CEntityPointer>(pwpn->m_penFlame, PROJECTILE_SOURCE), (CEntity *)pwpn);
  pplr->ReceiveDamage(pplr, DMT_EXPLOSION, 10000.0f, pplr->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 0));
  Run(1);
  ASSERT_FALSE(pplr->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(pwpn->m_penFlame, nullptr);
  for (CEntity *pen : OfClass("Projectile")) {
    EXPECT_NE((CEntity *)Property<CEntityPointer>(pen, PROJECTILE_SOURCE), (CEntity *)pwpn);
  }
}

namespace {

// What a drawing made: the recorder's calls and particles, and the flame pieces it queued.
std::string Drawn(const std::function<void(void)> &fnDraw)
{
  ParticleRecorder rec;
  rec.SetView(0.0f, NULL, 0, _pTimer->CurrentTick(), 0.0f);
  _ctFlameThrowerParticles = 0;
  fnDraw();
  std::string str;
  for (const std::string &strCall : rec.Calls()) {
    str += strCall + "\n";
  }
  for (const ParticleBatch &pb : rec.Batches()) {
    for (const std::string &strParticle : pb.astrParticles) {
      str += strParticle + "\n";
    }
  }
  for (INDEX i = 0; i < _ctFlameThrowerParticles; i++) {
    const FlameThrowerParticleRenderingData &d = _aftprdFlame[i];
    char ach[200];
    snprintf(ach, sizeof(ach), "flame %d %d (%g,%g,%g) %g %g 0x%08X\n", d.ftprd_iFrameX, d.ftprd_iFrameY,
             d.ftprd_vPos(1), d.ftprd_vPos(2), d.ftprd_vPos(3), d.ftprd_fSize, d.ftprd_fAngle, (unsigned)d.ftprd_colColor);
    str += ach;
  }
  _ctFlameThrowerParticles = 0;
  return str;
}

FLOAT3D Normalised(const FLOAT3D &v)
{
  return v.Length() > 0.0f ? v / v.Length() : v;
}

FLOAT3D DirectionOf(const CPlacement3D &pl)
{
  FLOAT3D v;
  AnglesToDirectionVector(pl.pl_aOrientation, v);
  return v;
}

}  // namespace

// The stream drawn: the newest flame from the flamer's muzzle to the point in front of it, with
// the flamer's start; the second newest from itself to that point; older ones to the next newer
// flame. Nothing near the flamer while the player is dead or gone, nothing for a flame whose
// newer neighbour went; once let go, the last links are ordinary ones.
TEST_F(LauncherTest, FlameStreamDrawsSegmentBySegment)
{
  pwpn->m_iNapalm = 100;
  Hold(WEAPON_FLAMER);
  Press();
  Run(ANIM_TICKS + 8);
  ASSERT_GE(Launched(), 4);
  CProjectile *penNewest = (CProjectile *)Last();
  CProjectile *penSecond = (CProjectile *)(CEntity *)m_apenLaunched[Launched() - 2];
  CProjectile *penThird = (CProjectile *)(CEntity *)m_apenLaunched[Launched() - 3];
  ASSERT_EQ((CEntity *)penNewest->m_penParticleSource, (CEntity *)pwpn);
  ASSERT_EQ((CEntity *)penSecond->m_penParticleSource, (CEntity *)penNewest);
  const FLOAT t = _pTimer->CurrentTick();
  auto Segment = [&](CProjectile *pen, CProjectile *penTo) {
    Particles_FlameThrower(pen->GetLerpedPlacement(), penTo->GetLerpedPlacement(), Normalised(pen->en_vCurrentTranslation),
                           Normalised(penTo->en_vCurrentTranslation), t - pen->m_tmStart, t - penTo->m_tmStart,
                           pen->en_ulID, 0);
  };
  CPlacement3D plMuzzle, plInFront;
  pwpn->GetFlamerSourcePlacement(plMuzzle, plInFront);
  EXPECT_NEAR((plInFront.pl_vPosition - plMuzzle.pl_vPosition).Length(), 1.0f, 0.0001f);
  const std::string strNewest = Drawn([&]() {
    Particles_FlameThrower(plInFront, plMuzzle, DirectionOf(plInFront), Normalised(DirectionOf(plMuzzle)), 0.05f, 0.0f,
                           penNewest->en_ulID, 1);
    Particles_FlameThrowerStart(plMuzzle, pwpn->m_tmFlamerStart, pwpn->m_tmFlamerStop);
  });
  const std::string strSecond = Drawn([&]() {
    Particles_FlameThrower(penSecond->GetLerpedPlacement(), plInFront, Normalised(penSecond->en_vCurrentTranslation),
                           Normalised(DirectionOf(plInFront)), t - penSecond->m_tmStart, 0.05f, penSecond->en_ulID, 0);
  });
  const std::string strThird = Drawn([&]() { Segment(penThird, penSecond); });
  ASSERT_NE(strNewest, "");
  ASSERT_NE(strSecond, "");
  ASSERT_NE(strThird, "");
  EXPECT_EQ(Drawn([&]() { penNewest->RenderParticles(); }), strNewest);
  EXPECT_EQ(Drawn([&]() { penSecond->RenderParticles(); }), strSecond);
  EXPECT_EQ(Drawn([&]() { penThird->RenderParticles(); }), strThird);

  // a dead player's flamer draws nothing near it; farther on the stream still shows
  pplr->SetFlags(pplr->GetFlags() & ~ENF_ALIVE);
  EXPECT_EQ(Drawn([&]() { penNewest->RenderParticles(); }), "");
  EXPECT_EQ(Drawn([&]() { penSecond->RenderParticles(); }), "");
  EXPECT_EQ(Drawn([&]() { penThird->RenderParticles(); }), strThird);
  pplr->SetFlags(pplr->GetFlags() | ENF_ALIVE);
  // nor do weapons without a player
  pwpn->m_penPlayer = NULL;
  EXPECT_EQ(Drawn([&]() { penNewest->RenderParticles(); }), "");
  EXPECT_EQ(Drawn([&]() { penSecond->RenderParticles(); }), "");
  pwpn->m_penPlayer = pplr;

  // the newer neighbour gone: nothing more
  penSecond->Destroy();
  EXPECT_EQ(Drawn([&]() { penThird->RenderParticles(); }), "");

  // let go: the last flame points nowhere and draws nothing, the one before it is an ordinary link
  Release();
  Run(2);
  CProjectile *penLast = (CProjectile *)Last();
  CProjectile *penBefore = (CProjectile *)(CEntity *)m_apenLaunched[Launched() - 2];
  ASSERT_EQ(penLast->m_penParticleSource, nullptr);
  ASSERT_EQ((CEntity *)penBefore->m_penParticleSource, (CEntity *)penLast);
  EXPECT_EQ(Drawn([&]() { penLast->RenderParticles(); }), "");
  const FLOAT tNow = _pTimer->CurrentTick();
  const std::string strBefore = Drawn([&]() {
    Particles_FlameThrower(penBefore->GetLerpedPlacement(), penLast->GetLerpedPlacement(),
                           Normalised(penBefore->en_vCurrentTranslation), Normalised(penLast->en_vCurrentTranslation),
                           tNow - penBefore->m_tmStart, tNow - penLast->m_tmStart, penBefore->en_ulID, 0);
  });
  EXPECT_NE(strBefore, "");
  EXPECT_EQ(Drawn([&]() { penBefore->RenderParticles(); }), strBefore);
}

}  // namespace launchertests
