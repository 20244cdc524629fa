// The weapons' state machine: a player's weapons selected, fired, reloaded, idling and stopped
// through whole ticks, read as the procedures on their state stack, the weapon in hand and its
// models. Weapon animations of the game's data last 0.5 s (two frames of 0.25 s), ten ticks.

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "WeaponsRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <string>
#include <vector>

using namespace felmortest;

namespace {

const INDEX ANIM_TICKS = 10;   // a weapon animation of the game's data

// The procedures in the order of their state ids, Main last.
struct Procedure {
  SLONG slState;
  const char *strName;
};
const Procedure _aprocProcedures[] = {
    {STATE_CPlayerWeapons_ChangeWeapon, "ChangeWeapon"},
    {STATE_CPlayerWeapons_PutDown, "PutDown"},
    {STATE_CPlayerWeapons_BringUp, "BringUp"},
    {STATE_CPlayerWeapons_Fire, "Fire"},
    {STATE_CPlayerWeapons_SwingKnife, "SwingKnife"},
    {STATE_CPlayerWeapons_FireColt, "FireColt"},
    {STATE_CPlayerWeapons_ReloadColt, "ReloadColt"},
    {STATE_CPlayerWeapons_FireDoubleColt, "FireDoubleColt"},
    {STATE_CPlayerWeapons_ReloadDoubleColt, "ReloadDoubleColt"},
    {STATE_CPlayerWeapons_FireSingleShotgun, "FireSingleShotgun"},
    {STATE_CPlayerWeapons_FireDoubleShotgun, "FireDoubleShotgun"},
    {STATE_CPlayerWeapons_TommyGunStart, "TommyGunStart"},
    {STATE_CPlayerWeapons_TommyGunStop, "TommyGunStop"},
    {STATE_CPlayerWeapons_FireTommyGun, "FireTommyGun"},
    {STATE_CPlayerWeapons_FireSniper, "FireSniper"},
    {STATE_CPlayerWeapons_MiniGunSpinUp, "MiniGunSpinUp"},
    {STATE_CPlayerWeapons_MiniGunFire, "MiniGunFire"},
    {STATE_CPlayerWeapons_MiniGunSpinDown, "MiniGunSpinDown"},
    {STATE_CPlayerWeapons_FireRocketLauncher, "FireRocketLauncher"},
    {STATE_CPlayerWeapons_FireGrenadeLauncher, "FireGrenadeLauncher"},
    {STATE_CPlayerWeapons_FlamerStart, "FlamerStart"},
    {STATE_CPlayerWeapons_FlamerFire, "FlamerFire"},
    {STATE_CPlayerWeapons_FlamerStop, "FlamerStop"},
    {STATE_CPlayerWeapons_ChainsawFire, "ChainsawFire"},
    {STATE_CPlayerWeapons_ChainsawBringUp, "ChainsawBringUp"},
    {STATE_CPlayerWeapons_FireLaser, "FireLaser"},
    {STATE_CPlayerWeapons_CannonFireStart, "CannonFireStart"},
    {STATE_CPlayerWeapons_Reload, "Reload"},
    {STATE_CPlayerWeapons_ChangeKnifeStand, "ChangeKnifeStand"},
    {STATE_CPlayerWeapons_ChangeToIronCannon, "ChangeToIronCannon"},
    {STATE_CPlayerWeapons_BoringWeaponAnimation, "BoringWeaponAnimation"},
    {STATE_CPlayerWeapons_Idle, "Idle"},
    {STATE_CPlayerWeapons_Stopped, "Stopped"},
    {STATE_CPlayerWeapons_Main, "Main"},
};

typedef std::vector<std::string> Stack;

class WeaponStateTest : public PlayerWeaponsTest {
protected:
  void SetUp(void) override
  {
    PlayerWeaponsTest::SetUp();
    pwpn->CheatGiveAll();
  }
  // The procedure each state of the stack belongs to, bottom first: a continuation belongs to
  // the procedure its handler entry follows in the class's table.
  Stack StateStack(void)
  {
    const CDLLEntityClass &dec = *pwpn->en_pecClass->ecl_pdecDLLClass;
    Stack astr;
    for (INDEX i = 0; i < pwpn->en_stslStateStack.Count(); i++) {
      const SLONG slState = pwpn->en_stslStateStack[i];
      std::string strProcedure = "?";
      for (INDEX iEntry = 0; iEntry < dec.dec_ctHandlers; iEntry++) {
        for (const Procedure &proc : _aprocProcedures) {
          if (dec.dec_aeheHandlers[iEntry].ehe_slState == proc.slState) {
            strProcedure = proc.strName;
          }
        }
        if (dec.dec_aeheHandlers[iEntry].ehe_slState == slState) {
          break;
        }
      }
      astr.push_back(strProcedure);
    }
    return astr;
  }
  // The ticks until the weapon in hand is another than iWeapon, at most iMax.
  INDEX TicksUntilNotHolding(INDEX iWeapon, INDEX iMax)
  {
    for (INDEX ct = 1; ct <= iMax; ct++) {
      Tick();
      if (pwpn->m_iCurrentWeapon != iWeapon) {
        return ct;
      }
    }
    return -1;
  }
  // The next value of the session's synchronised generator, left undrawn.
  ULONG PeekIRnd(void)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    const ULONG ulSeed = ses.sst_ulRandomSeed;
    const ULONG ul = pwpn->IRnd();
    ses.sst_ulRandomSeed = ulSeed;
    return ul;
  }
};

TEST_F(WeaponStateTest, ProceduresKeepTheirStateIdsInOrder)
{
  // the ids that saved games hold, in the order of the procedures
  const SLONG aslIds[34] = {0x1920007, 0x1920011, 0x1920017, 0x192001d, 0x192002e, 0x192003b, 0x192003e,
                            0x1920041, 0x1920046, 0x192004b, 0x1920052, 0x1920059, 0x192005a, 0x192005b,
                            0x1920060, 0x1920067, 0x192006c, 0x1920071, 0x192007b, 0x1920082, 0x1920092,
                            0x1920097, 0x192009c, 0x192009f, 0x19200a8, 0x19200ab, 0x19200b0, 0x19200bb,
                            0x19200c3, 0x19200c4, 0x19200c5, 0x19200c9, 0x19200cc, 1};
  for (INDEX i = 0; i < 34; i++) {
    EXPECT_EQ(_aprocProcedures[i].slState, aslIds[i]) << _aprocProcedures[i].strName;
  }
  // every procedure after the one before it, and Main's continuations last of all
  const CDLLEntityClass &dec = *pwpn->en_pecClass->ecl_pdecDLLClass;
  std::vector<SLONG> aslProcedures;
  for (INDEX iEntry = 0; iEntry < dec.dec_ctHandlers; iEntry++) {
    for (const Procedure &proc : _aprocProcedures) {
      if (dec.dec_aeheHandlers[iEntry].ehe_slState == proc.slState) {
        aslProcedures.push_back(proc.slState);
      }
    }
  }
  ASSERT_EQ(aslProcedures.size(), 34u);
  for (INDEX i = 0; i < 34; i++) {
    EXPECT_EQ(aslProcedures[i], _aprocProcedures[i].slState) << _aprocProcedures[i].strName;
  }
  for (INDEX i = 1; i < 33; i++) {
    EXPECT_GT(_aprocProcedures[i].slState, _aprocProcedures[i - 1].slState) << _aprocProcedures[i].strName;
  }
  // Main's two continuations come last of all
  EXPECT_EQ(dec.dec_aeheHandlers[dec.dec_ctHandlers - 2].ehe_slState, 0x19200cf);
  EXPECT_EQ(dec.dec_aeheHandlers[dec.dec_ctHandlers - 1].ehe_slState, 0x19200d0);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
}

TEST_F(WeaponStateTest, ChangePutsAwayThenBringsUp)
{
  // this machine shows the weapon list for a second only: its own setting
  hud_tmWeaponsOnScreen = 1.0f;
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_COLT);
  pplr->m_ulFlags |= PLF_ISZOOMING;
  pwpn->m_fSniperFOV = pwpn->m_fSniperFOVLast = 28.0f;
  pwpn->m_bSniping = TRUE;
  ESelectWeapon eSelect;
  eSelect.iWeapon = 3;   // the shotguns' group: the double shotgun, owned with shells
  Send(pwpn, eSelect);
  Tick();
  const FLOAT tmSelected = pwpn->m_tmWeaponChangeRequired;
  EXPECT_GT(tmSelected, 0.0f);
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "PutDown"}));
  EXPECT_EQ(pwpn->m_iWantedWeapon, WEAPON_DOUBLESHOTGUN);
  EXPECT_EQ(pwpn->m_iPreviousWeapon, WEAPON_COLT);
  EXPECT_EQ(pwpn->m_fSniperFOV, 90.0f);
  EXPECT_EQ(pwpn->m_fSniperFOVLast, 90.0f);
  EXPECT_FALSE(pwpn->m_bSniping);
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 6);
  // the player took the change: its zoom is off
  Tick();
  EXPECT_FALSE(pplr->m_ulFlags & PLF_ISZOOMING);
  // the weapon in hand changes exactly when the put-away animation has played
  EXPECT_EQ(TicksUntilNotHolding(WEAPON_COLT, 20), ANIM_TICKS - 1);
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_DOUBLESHOTGUN);
  EXPECT_EQ(wpn_iCurrent, WEAPON_DOUBLESHOTGUN);
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "BringUp"}));
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 7);
  Ticks(ANIM_TICKS - 1);
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "BringUp"}));
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  // the weapon list leaves the screen half its time earlier: the default time, as every machine
  // keeps the property alike
  EXPECT_FLOAT_EQ(pwpn->m_tmWeaponChangeRequired, tmSelected - 1.5f);
  // this machine's list by half its own time
  EXPECT_FLOAT_EQ(pwpn->LocalWeaponChangeRequired(), tmSelected - 0.5f);
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 3);   // the double shotgun's default
  // a new request starts both again
  Send(pwpn, eSelect);
  Tick();
  EXPECT_EQ(pwpn->LocalWeaponChangeRequired(), pwpn->m_tmWeaponChangeRequired);
  hud_tmWeaponsOnScreen = 3.0f;
}

TEST_F(WeaponStateTest, TheSameWeaponAgainPlaysNothing)
{
  // the knife: the weapon list goes, and the stand changes (at once)
  Hold(WEAPON_KNIFE);
  pwpn->m_iAnim = 42;
  pwpn->m_tmWeaponChangeRequired = 5.0f;
  pwpn->m_bChangeWeapon = TRUE;
  Send(pwpn, EBegin());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, 0.0f);
  EXPECT_FALSE(pwpn->m_bChangeWeapon);
  EXPECT_EQ(pwpn->m_iAnim, 42);
  // any other weapon: straight back to Idle
  Hold(WEAPON_TOMMYGUN);
  pwpn->m_tmWeaponChangeRequired = 5.0f;
  pwpn->m_bChangeWeapon = TRUE;
  Send(pwpn, EBegin());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, 5.0f);
  EXPECT_EQ(pwpn->m_iAnim, 42);
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_TOMMYGUN);
}

TEST_F(WeaponStateTest, ColtsChangeOnlyTheLeftOne)
{
  auto Change = [&](INDEX iWanted) {
    pwpn->m_iWantedWeapon = (WeaponType)iWanted;
    pwpn->m_bChangeWeapon = TRUE;
    Send(pwpn, EBegin());
  };
  pwpn->m_iColtBullets = 3;
  // colt to double colts: the right one stays, only the left one comes up
  Change(WEAPON_DOUBLECOLT);
  Tick();
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_DOUBLECOLT);
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "BringUp"}));
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetAnim(), 5);
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 4);
  Ticks(ANIM_TICKS);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_EQ(pwpn->m_iColtBullets, 3);
  // double colts to colt: only the left one goes, and nothing comes up
  Change(WEAPON_COLT);
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "PutDown"}));
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetAnim(), 6);
  EXPECT_NE(pwpn->m_moWeapon.GetAnim(), 6);
  EXPECT_EQ(TicksUntilNotHolding(WEAPON_DOUBLECOLT, 20), ANIM_TICKS);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_EQ(pwpn->m_iColtBullets, 3);
  // the colt for another weapon: the magazine is full again
  Change(WEAPON_KNIFE);
  Ticks(2 * ANIM_TICKS + 1);
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_KNIFE);
  EXPECT_EQ(pwpn->m_iColtBullets, 6);
}

TEST_F(WeaponStateTest, FireChecksAmmunitionAndLoops)
{
  // a tommygun without bullets selects another weapon and changes to it from Idle
  Hold(WEAPON_TOMMYGUN);
  pwpn->m_iBullets = 0;
  pwpn->m_tmWeaponChangeRequired = 5.0f;
  Send(pwpn, EFireWeapon());
  Tick();
  EXPECT_FALSE(pwpn->m_bHasAmmo);
  EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, 0.0f);
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "PutDown"}));
  EXPECT_EQ(pwpn->m_iWantedWeapon, WEAPON_DOUBLESHOTGUN);   // the best with ammunition
  // a colt's shot: the channels set up, the player's activity noted, back in Idle once released
  Send(pwpn, EReleaseWeapon());
  Ticks(2 * ANIM_TICKS + 1);
  ASSERT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  Hold(WEAPON_COLT);
  pwpn->m_vLastHitPoint = FLOAT3D(1.0f, 2.0f, 3.0f);
  Send(pwpn, EFireWeapon());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Fire", "FireColt"}));
  EXPECT_EQ(pwpn->m_vLastHitPoint, FLOAT3D(32000.0f, 32000.0f, 32000.0f));
  EXPECT_EQ(pplr->m_soWeapon2.so_fFalloff, 50.0f);
  EXPECT_EQ(pplr->m_soWeapon2.so_fHotSpot, 5.0f);
  EXPECT_EQ(pplr->m_soWeaponAmbient.so_fMaxVolume, 0.0f);
  EXPECT_EQ(pplr->m_soWeaponAmbient.so_fFalloff, 30.0f);
  EXPECT_EQ(Property<FLOAT>(penAnimator, 0x19606), _pTimer->CurrentTick());
  Send(pwpn, EReleaseWeapon());
  Ticks(ANIM_TICKS);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  // the weapons with a loop of their own leave before the common loop
  pwpn->m_iBullets = 100;
  const struct {
    INDEX iWeapon;
    const char *strState;
  } aLoops[] = {{WEAPON_MINIGUN, "MiniGunSpinUp"}, {WEAPON_FLAMER, "FlamerStart"}, {WEAPON_CHAINSAW, "ChainsawFire"},
                {WEAPON_IRONCANNON, "CannonFireStart"}};
  for (const auto &loop : aLoops) {
    Hold(loop.iWeapon);
    pwpn->m_vLastHitPoint = FLOAT3D(1.0f, 2.0f, 3.0f);
    Send(pwpn, EFireWeapon());
    Tick();
    EXPECT_EQ(StateStack(), (Stack{"Main", loop.strState})) << loop.iWeapon;
    if (loop.iWeapon != WEAPON_MINIGUN) {
      EXPECT_EQ(pwpn->m_vLastHitPoint, FLOAT3D(1.0f, 2.0f, 3.0f)) << loop.iWeapon;
    }
    Send(pwpn, EReleaseWeapon());
    Ticks(4 * ANIM_TICKS);
    EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"})) << loop.iWeapon;
  }
}

// Weapons whose owner a world, a demo or a saved game names as the world base or as the weapons
// themselves have no player: each weapon fires, is released and idles without one, and the game
// goes on (the owner was taken for a player, the animator reached through it).
TEST_F(WeaponStateTest, WeaponsOwnedByNoPlayerFireOn)
{
  for (bool bThemselves : {false, true}) {
    SCOPED_TRACE(bThemselves);
    SetUp();
    CEntity *penBase = Create("WorldBase");
    Property<CEntityPointer>(pwpn, 0x19201) = bThemselves ? (CEntity *)pwpn : penBase;
    ReadBack(pwpn);
    EXPECT_EQ(pwpn->GetPlayer(), nullptr);
    for (INDEX iWeapon = WEAPON_KNIFE; iWeapon <= WEAPON_IRONCANNON; iWeapon++) {
      SCOPED_TRACE(iWeapon);
      Hold(iWeapon);
      Send(pwpn, EFireWeapon());
      Ticks(ANIM_TICKS);
      Send(pwpn, EReleaseWeapon());
      Ticks(4 * ANIM_TICKS);
    }
    EXPECT_TRUE(pplr->GetFlags() & ENF_ALIVE);
  }
}

TEST_F(WeaponStateTest, IdlePrefersChangeToFireAndFireToReload)
{
  pwpn->m_iWantedWeapon = WEAPON_KNIFE;
  pwpn->m_bChangeWeapon = TRUE;
  pwpn->m_bFireWeapon = TRUE;
  pwpn->m_bReloadWeapon = TRUE;
  Send(pwpn, EBegin());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "PutDown"}));
  EXPECT_TRUE(pwpn->m_bFireWeapon);
  EXPECT_TRUE(pwpn->m_bReloadWeapon);
  // after the change the knife swings until fire is released, then the reload
  Ticks(2 * ANIM_TICKS + 1);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Fire", "SwingKnife"}));
  Send(pwpn, EReleaseWeapon());
  Ticks(ANIM_TICKS);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_FALSE(pwpn->m_bFireWeapon);
  EXPECT_FALSE(pwpn->m_bReloadWeapon);
  EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, 0.0f);
}

TEST_F(WeaponStateTest, BoringAnimationOnlyInIdle)
{
  struct Case {
    INDEX iWeapon;
    INDEX iAnim;
    INDEX iDefault;
  } acases[] = {{WEAPON_ROCKETLAUNCHER, 5, 4}, {WEAPON_SNIPER, 4, 4}, {WEAPON_COLT, -1, 4}};
  for (const Case &c : acases) {
    Hold(c.iWeapon);
    const INDEX iAnim = c.iAnim >= 0 ? c.iAnim : (PeekIRnd() % 2 == 0 ? 7 : 8);
    Send(pwpn, EBoringWeapon());
    Tick();
    EXPECT_EQ(StateStack(), (Stack{"Main", "Idle", "BoringWeaponAnimation"})) << c.iWeapon;
    EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), iAnim) << c.iWeapon;
    Ticks(ANIM_TICKS);
    EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"})) << c.iWeapon;
    EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), c.iDefault) << c.iWeapon;
  }
  // a fire event cuts the idle animation short
  Send(pwpn, EBoringWeapon());
  Tick();
  Send(pwpn, EFireWeapon());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Fire", "FireColt"}));
  EXPECT_EQ(pwpn->m_tmWeaponChangeRequired, 0.0f);
  Send(pwpn, EReleaseWeapon());
  Ticks(ANIM_TICKS);
  // while changing it does nothing
  pwpn->m_iWantedWeapon = WEAPON_KNIFE;
  pwpn->m_bChangeWeapon = TRUE;
  Send(pwpn, EBegin());
  Tick();
  Send(pwpn, EBoringWeapon());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "ChangeWeapon", "PutDown"}));
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 6);
}

TEST_F(WeaponStateTest, StoppedLosesEventsAndResumesInIdle)
{
  // stopped in the middle of a change
  pwpn->m_iWantedWeapon = WEAPON_KNIFE;
  pwpn->m_bChangeWeapon = TRUE;
  pwpn->m_fDrawPower = pwpn->m_fDrawPowerLast = pwpn->m_tmDrawStart = 1.0f;
  Send(pwpn, EBegin());
  Tick();
  Send(pwpn, EStop());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Stopped"}));
  EXPECT_EQ(pwpn->m_fDrawPower, 0.0f);
  EXPECT_EQ(pwpn->m_fDrawPowerLast, 0.0f);
  EXPECT_EQ(pwpn->m_tmDrawStart, 0.0f);
  if (pplr->m_aoLightAnimation.GetData() != NULL) {
    EXPECT_EQ(pplr->m_aoLightAnimation.GetAnim(), 5);
  }
  ESelectWeapon eSelect;
  eSelect.iWeapon = 3;
  Send(pwpn, EFireWeapon());
  Send(pwpn, EReloadWeapon());
  Send(pwpn, eSelect);
  Tick();
  EXPECT_FALSE(pwpn->m_bFireWeapon);
  EXPECT_FALSE(pwpn->m_bReloadWeapon);
  EXPECT_FALSE(pwpn->m_bChangeWeapon);
  Send(pwpn, EStart());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_COLT);
  // a level change lets go of fire and waits for its end
  pwpn->m_bFireWeapon = TRUE;
  Send(pwpn, EPreLevelChange());
  Tick();
  EXPECT_FALSE(pwpn->m_bFireWeapon);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Stopped"}));
  Send(pwpn, EPostLevelChange());
  Tick();
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  // an end that reaches Main ends the weapons
  Send(pwpn, EEnd());
  Tick();
  EXPECT_TRUE(pwpn->GetFlags() & ENF_DELETED);
}

TEST_F(WeaponStateTest, ChainsawIdlesOnTheAmbientChannel)
{
  pwpn->m_iWantedWeapon = WEAPON_CHAINSAW;
  pwpn->m_bChangeWeapon = TRUE;
  Send(pwpn, EBegin());
  Ticks(2 * ANIM_TICKS + 1);
  EXPECT_EQ(pwpn->m_iCurrentWeapon, WEAPON_CHAINSAW);
  EXPECT_EQ(StateStack(), (Stack{"Main", "Idle"}));
  const CSoundObject &so = pplr->m_soWeaponAmbient;
  ASSERT_NE(so.so_psdData, nullptr);
  EXPECT_STREQ(so.so_psdData->GetName().str_String,
               CTFileName::convertFromWin32("ModelsMP\\Weapons\\Chainsaw\\Sounds\\Idle.wav"));
  EXPECT_EQ(so.so_slFlags & 0xFF, 0x27u);
  EXPECT_EQ(so.so_fFalloff, 30.0f);
  EXPECT_EQ(so.so_fMaxVolume, 1.0f);
}

}  // namespace
