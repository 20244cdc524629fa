// The final boss fights (R2): its start, its main loop's answers and debug lines, the choice of
// its ranged attacks and their bursts, the close blow, the regeneration impulse, the entries into
// the pyramid and its death.

#include "DevilTestSupport.h"
#include "../Support/GameInstall.h"

#include <Engine/Base/Anim.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Felmor/Enemies/EnemyBase.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

// This file's names, apart from those of the files compiled with it.
namespace devilfighttests {

using namespace felmortest;

namespace {

const ULONG PROJECTILE_KIND = 0x1F502;
const SLONG DEATH_END = 0x14C013B;   // the first of Main's continuations, after Death's

class DevilFightTest : public DevilTest {
protected:
  // A devil of the multiplayer intro before its start: it stands in its main loop, shown, and
  // every event goes straight to the loop.
  CDevil *Waiting(const FLOAT3D &vPos, ANGLE aHeading = 0.0f)
  {
    CDevil *pen = (CDevil *)Held(Create("Devil", CPlacement3D(vPos, ANGLE3D(aHeading, 0, 0))));
    pen->m_bMPIntro = TRUE;
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  // A still body the devil aims at, healthy enough for any burst.
  CTestBody *Target(const FLOAT3D &vPos, bool bMovable = false)
  {
    CTestBody *pen = Body(BK_TARGET, vPos, 1e6f, bMovable);
    // in the hall's sector, where rays look for it
    pen->FindSectorsAroundEntity();
    return pen;
  }
  static INDEX State(CDevil *pen) { return pen->m_dsDevilState; }
  static SLONG Top(CDevil *pen, INDEX iBelow = 0)
  {
    const INDEX ct = pen->en_stslStateStack.Count();
    return ct - 1 - iBelow < 0 ? 0 : pen->en_stslStateStack[ct - 1 - iBelow];
  }
  // Whether a state of the id or one of its continuations (up to the next state) is on the stack.
  static bool Runs(CDevil *pen, SLONG slState, SLONG slNext)
  {
    for (INDEX i = 0; i < pen->en_stslStateStack.Count(); i++) {
      if (pen->en_stslStateStack[i] >= slState && pen->en_stslStateStack[i] < slNext) {
        return true;
      }
    }
    return false;
  }
  // The main loop goes on in the base's behaviour once a state it called returns; a test that
  // calls the states one by one takes the devil back before the base starts.
  static void BackToMainLoop(CDevil *pen)
  {
    pen->en_stslStateStack.PopUntil(0);
    pen->UnsetTimer();
  }
  // Calls the state and ticks until it (or what it jumped to below the next id) ends; the ticks
  // it took, -1 when it still runs after ctMax. fnEachTick runs before every tick. The devil is
  // left in its main loop.
  INDEX RunState(CDevil *pen, SLONG slState, SLONG slNext, INDEX ctMax,
                 const std::function<void(void)> &fnEachTick = nullptr)
  {
    CallState(pen, slState);
    for (INDEX i = 0; i < ctMax; i++) {
      if (!Runs(pen, slState, slNext)) {
        BackToMainLoop(pen);
        return i;
      }
      if (fnEachTick) {
        fnEachTick();
      }
      Tick();
    }
    if (Runs(pen, slState, slNext)) {
      return -1;
    }
    BackToMainLoop(pen);
    return ctMax;
  }
  std::vector<CEntity *> Projectiles(INDEX iKind)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : OfClass("Projectile")) {
      if (Property<INDEX>(pen, PROJECTILE_KIND) == iKind) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  // The projectiles of a kind as they come: each one's time and placement when first seen.
  struct Shots {
    std::set<ULONG> sh_sulSeen;
    std::vector<FLOAT> sh_atm;
    std::vector<CPlacement3D> sh_apl;
  };
  void LookForShots(Shots &sh, INDEX iKind)
  {
    for (CEntity *pen : Projectiles(iKind)) {
      if (sh.sh_sulSeen.insert(pen->en_ulID).second) {
        sh.sh_atm.push_back(Now());
        sh.sh_apl.push_back(pen->GetPlacement());
      }
    }
  }
  static ANGLE3D WeaponAngles(CDevil *pen, INDEX iWeapon)
  {
    CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(iWeapon);
    return pamo == NULL ? ANGLE3D(-999, -999, -999) : pamo->amo_plRelative.pl_aOrientation;
  }
  void AllWeapons(CDevil *pen)
  {
    pen->AddLowerWeapons();
    pen->AddUpperWeapons();
    pen->m_bHasUpperWeapons = TRUE;
  }
};

// The ids saved games keep: the states of the fight in their order, and 321 handlers in all.
TEST_F(DevilFightTest, StateIdsAndHandlersOfTheFight)
{
  const struct {
    SLONG slState, slExpected;
  } aStates[] = {
    {STATE_CDevil_PreMainLoop, 0x14C00A8}, {STATE_CDevil_BeWounded, 0x14C00A9}, {STATE_CDevil_Hit, 0x14C00AC},
    {STATE_CDevil_InitializeAttack, 0x14C00B5}, {STATE_CDevil_Fire, 0x14C00B6},
    {STATE_CDevil_DevilLockOnEnemy, 0x14C00B7}, {STATE_CDevil_AdjustWeaponForFire, 0x14C00BC},
    {STATE_CDevil_StraightenUpWeapon, 0x14C00C1}, {STATE_CDevil_FireLaser, 0x14C00C6},
    {STATE_CDevil_FireRocketLauncher, 0x14C00D5}, {STATE_CDevil_FirePredictedProjectile, 0x14C00E4},
    {STATE_CDevil_FireElectricityGun, 0x14C00F3}, {STATE_CDevil_FireGuidedProjectile, 0x14C0106},
    {STATE_CDevil_JumpIntoPyramid, 0x14C0115}, {STATE_CDevil_TeleportIntoPyramid, 0x14C0122},
    {STATE_CDevil_RegenerationImpulse, 0x14C0127}, {STATE_CDevil_StopAttack, 0x14C012C},
    {STATE_CDevil_ContinueInMainLoop, 0x14C0130}, {STATE_CDevil_MPIntro, 0x14C0131}, {STATE_CDevil_Death, 0x14C0132},
    {STATE_CDevil_Main, 1},
  };
  for (const auto &s : aStates) {
    EXPECT_EQ(s.slState, s.slExpected) << std::hex << s.slExpected;
  }
  CDLLEntityClass &dec = CDevil_DLLClass;
  EXPECT_EQ(dec.dec_ctHandlers, 321);
  // every id from the first state to the last continuation, and Main
  std::vector<bool> abSeen(0x143, false);
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    const SLONG sl = dec.dec_aeheHandlers[i].ehe_slState;
    if (sl == 1) {
      abSeen[1] = true;
    } else if (sl >= 0x14C0003 && sl <= 0x14C0142) {
      abSeen[sl - 0x14C0000] = true;
    }
  }
  for (INDEX n = 3; n <= 0x142; n++) {
    EXPECT_TRUE(abSeen[n]) << std::hex << n;
  }
  // the overrides replace the base's own states
  const struct {
    SLONG slBase, slDevil;
  } aOverrides[] = {
    {STATE_CEnemyBase_PreMainLoop, STATE_CDevil_PreMainLoop}, {STATE_CEnemyBase_BeWounded, STATE_CDevil_BeWounded},
    {STATE_CEnemyBase_Hit, STATE_CDevil_Hit}, {STATE_CEnemyBase_InitializeAttack, STATE_CDevil_InitializeAttack},
    {STATE_CEnemyBase_Fire, STATE_CDevil_Fire}, {STATE_CEnemyBase_StopAttack, STATE_CDevil_StopAttack},
    {STATE_CEnemyBase_Death, STATE_CDevil_Death}, {STATE_CEnemyBase_Die, STATE_CEnemyBase_Die},
  };
  for (const auto &o : aOverrides) {
    EXPECT_EQ(dec.GetOverridenState(o.slBase), o.slDevil) << std::hex << o.slBase;
  }
}

// Hidden and inert until the level triggers it; then shown, on its tour.
TEST_F(DevilFightTest, StaysHiddenUntilTriggeredThenTours)
{
  CDevilMarker *penWait = Marker(FLOAT3D(0, 0, -50), DAT_WAIT);
  penWait->m_iWaitIdles = 3;
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penWait);
  EDevilCommand eGrab;
  EDevilCommand eJump;
  eJump.dctType = DCT_JUMP_INTO_PYRAMID;
  eJump.penForcedAction = penWait;
  const CEntityEvent *apee[] = {new EBegin, new EHitBySpaceShipBeam, new ERegenerationImpuls, new EReturn,
                                new EEnvironmentStart, &eGrab, &eJump};
  for (const CEntityEvent *pee : apee) {
    SCOPED_TRACE(pee->ee_slEvent);
    Send(pen, *pee);
    Ticks(10);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(State(pen), DS_NOT_EXISTING);
    EXPECT_EQ(pen->m_dapAttackPower, DAP_PLAYER_HUNT);
    EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 0));
    EXPECT_EQ(Anim(pen), 1);
  }
  for (INDEX i = 0; i < 5; i++) {
    delete apee[i];
  }
  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(State(pen), DS_DESTROYING_CITY);
  EXPECT_TRUE(Runs(pen, STATE_CDevil_DestroyCity, STATE_CDevil_WaitCurrentAnimEnd));
}

// Without its light animation it warns and goes on.
TEST_F(DevilFightTest, WarnsWithoutItsLightAnimationAndGoesOn)
{
  _pAnimStock->FreeUnused();
  const std::string strAnim = InstallDir() + "Animations/BasicEffects.ani";
  ASSERT_EQ(std::rename(strAnim.c_str(), (strAnim + ".away").c_str()), 0);
  Console();
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, -50), DAT_STOP_DESTROYING);
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penStop, true);
  const std::string strConsole = Console();
  ASSERT_EQ(std::rename((strAnim + ".away").c_str(), strAnim.c_str()), 0);
  EXPECT_NE(strConsole.find("Cannot load Animations\\BasicEffects.ani: "), std::string::npos) << strConsole;
  EXPECT_EQ(pen->m_aoLightAnimation.GetData(), nullptr);
  Ticks(3);
  EXPECT_EQ(State(pen), DS_ENEMY);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
}

// The intro devil: 5000 of 40000 health, deaf to EBegin, fighting in the pyramid once the
// environment starts.
TEST_F(DevilFightTest, IntroDevilFightsInThePyramidOnlyOnceTheEnvironmentStarts)
{
  CDevil *pen = (CDevil *)Held(Create("Devil"));
  pen->m_bMPIntro = TRUE;
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->en_fHealth, 5000.0f);
  EXPECT_EQ(pen->m_fMaxHealth, 40000.0f);
  Ticks(3);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(Anim(pen), 0);
  Send(pen, EBegin());
  Ticks(5);
  EXPECT_EQ(State(pen), DS_NOT_EXISTING);
  EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
  Send(pen, EEnvironmentStart());
  Ticks(5);
  EXPECT_EQ(State(pen), DS_PYRAMID_FIGHT);
  EXPECT_TRUE(pen->m_bWasOnceInMainLoop);
  EXPECT_TRUE(Runs(pen, STATE_CEnemyBase_StandardBehavior, STATE_CEnemyBase_StandardBehavior + 3));
  // the base's start-up ran the devil's hook: all its channels heard from afar, physics on
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000207UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x37C02UL);
}

// Each event the loop answers prints its line while the debug switch is on.
TEST_F(DevilFightTest, MainLoopPrintsEachEventItAnswers)
{
  EDevilCommand eStop;
  eStop.dctType = DCT_STOP_MOVING;
  const struct {
    const CEntityEvent *pee;
    const char *strLine;
  } aRows[] = {
    {new ETrigger, "Main loop, event: Trigger\n"},
    {new EHitBySpaceShipBeam, "Main loop, event: Hit by space ship beam\n"},
    {new ERegenerationImpuls, "Main loop, event: Regeneration impulse\n"},
    {new EReturn, "Main loop, event: Return\n"},
    {new EDeath, "Main loop, event: Death\n"},
    {&eStop, "Main loop, event: Devil command: Stop moving\n"},
  };
  cht_bDebugFinalBoss = 1;
  FLOAT fX = -200.0f;
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strLine);
    CDevil *pen = Waiting(FLOAT3D(fX, 0, 0));
    fX += 100.0f;
    Console();
    Send(pen, *r.pee);
    Tick();
    const std::string str = Console();
    EXPECT_NE(str.find(r.strLine), std::string::npos) << str;
    if (r.pee != &eStop) {
      delete r.pee;
    }
  }
  // the loop's first event, on the trigger
  CDevilMarker *penStop = Marker(FLOAT3D(0, 0, -50), DAT_STOP_DESTROYING);
  Console();
  Devil(FLOAT3D(0, 0, 200), penStop, true);
  Tick();
  const std::string str = Console();
  const size_t iBegin = str.find("Main loop, event: Begin\n");
  EXPECT_NE(iBegin, std::string::npos) << str;
  EXPECT_NE(str.find("Main loop, event: Return\n", iBegin), std::string::npos) << str;
}

// What the devil commands do to a devil in its main loop.
TEST_F(DevilFightTest, CommandsOfTheMarkers)
{
  CTestBody *penBody = Target(FLOAT3D(0, 0, -100));
  {
    SCOPED_TRACE("grab the lower weapons");
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    Send(pen, EDevilCommand());
    Tick();
    EXPECT_EQ(pen->m_dapAttackPower, DAP_LOW_POWER);
    EXPECT_EQ(State(pen), DS_ENEMY);
    EXPECT_TRUE(TickUntil([&]() { return pen->en_pmoModelObject->GetAttachmentModel(1) != NULL; }, 120));
    EXPECT_NE(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(2), nullptr);
  }
  {
    SCOPED_TRACE("stop moving");
    CDevil *pen = Waiting(FLOAT3D(30, 0, 0));
    pen->m_fAttackRadius = 500.0f;
    EDevilCommand eStop;
    eStop.dctType = DCT_STOP_MOVING;
    Send(pen, eStop);
    Tick();
    EXPECT_EQ(pen->m_vStartPosition, FLOAT3D(30, 0, 0));
    EXPECT_EQ(pen->m_fAttackRadius, 0.0f);
    EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
  }
  {
    SCOPED_TRACE("stop attacking");
    CDevil *pen = Waiting(FLOAT3D(-30, 0, 0));
    pen->m_penEnemy = penBody;
    EDevilCommand eStop;
    eStop.dctType = DCT_STOP_ATTACKING;
    Send(pen, eStop);
    Tick();
    EXPECT_EQ(pen->m_penEnemy, nullptr);
  }
  // into the pyramid without the marker to go to: nothing at all
  for (INDEX iCommand : {DCT_JUMP_INTO_PYRAMID, DCT_TELEPORT_INTO_PYRAMID}) {
    SCOPED_TRACE(iCommand);
    CDevil *pen = Waiting(FLOAT3D(60, 0, 0));
    Property<INDEX>(pen, DEVIL_STATE) = DS_ENEMY;
    EDevilCommand eJump;
    eJump.dctType = (DevilCommandType)iCommand;
    Send(pen, eJump);
    Ticks(3);
    EXPECT_EQ(State(pen), DS_ENEMY);
    EXPECT_EQ(Anim(pen), 0);
    EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
    EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(60, 0, 0));
  }
  {
    SCOPED_TRACE("a death after the death");
    CDevil *pen = Waiting(FLOAT3D(-60, 0, 0));
    pen->SetFlags(pen->GetFlags() & ~ENF_ALIVE);
    cht_bDebugFinalBoss = 1;
    Console();
    Send(pen, EDeath());
    Ticks(3);
    EXPECT_EQ(Console().find("Main loop, event: Death"), std::string::npos);
    EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
    EXPECT_FALSE(Gone(pen));
    EXPECT_EQ(pen->m_tmDeathTime, -1.0f);
  }
}

// The space ship's beam ends the tour: the devil fights after it, and does not stay idle.
TEST_F(DevilFightTest, BeamDuringTheTourEndsItInTheFight)
{
  CDevilMarker *penWait = Marker(FLOAT3D(0, 0, -50), DAT_WAIT);
  penWait->m_iWaitIdles = 20;
  CDevil *pen = Devil(FLOAT3D(0, 0, 0), penWait);
  pen->m_dapAttackPower = DAP_NOT_ATTACKING;
  Send(pen, ETrigger());
  Ticks(3);
  ASSERT_EQ(State(pen), DS_DESTROYING_CITY);
  Send(pen, EHitBySpaceShipBeam());
  Tick();
  EXPECT_FALSE(Runs(pen, STATE_CDevil_DestroyCity, STATE_CDevil_WaitCurrentAnimEnd));
  EXPECT_TRUE(Runs(pen, STATE_CDevil_SubBeamDamage1, STATE_CDevil_SubBeamDamage2 + 3));
  EXPECT_TRUE(TickUntil([&]() { return State(pen) == DS_ENEMY; }, 200));
  EXPECT_EQ(pen->m_dapAttackPower, DAP_PLAYER_HUNT);
  Ticks(3);
  EXPECT_TRUE(Runs(pen, STATE_CEnemyBase_StandardBehavior, STATE_CEnemyBase_StandardBehavior + 3));
}

// Fire by attack power: the burst it sets and the pause after the next attack, then a jump to
// one of the attacks.
TEST_F(DevilFightTest, FireSetsTheBurstByAttackPower)
{
  CTestBody *penBody = Target(FLOAT3D(0, 0, -200));
  const struct {
    INDEX iPower;
    INDEX ctToFire;
    FLOAT fFireTime, fStretcher;
  } aRows[] = {
    {DAP_LOW_POWER, 2, 5.0f, 1.0f},
    {DAP_MEDIUM_POWER, 3, 0.1f, 0.5f},
    {DAP_FULL_POWER, 4, 0.1f, 0.1f},
    {DAP_NOT_ATTACKING, 0, 10.0f, 1.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iPower);
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    pen->m_penEnemy = penBody;
    pen->m_dapAttackPower = (DevilAttackPower)r.iPower;
    // no break of the medium power for 6 s
    pen->m_fLastWalkTime = Now();
    CallState(pen, STATE_CDevil_Fire);
    EXPECT_EQ(pen->m_iToFireProjectiles, r.ctToFire);
    EXPECT_FLOAT_EQ(pen->m_fAttackFireTime, r.fFireTime);
    EXPECT_FLOAT_EQ(pen->m_fPauseStretcher, r.fStretcher);
    EXPECT_FALSE(Runs(pen, STATE_CDevil_Fire, STATE_CDevil_DevilLockOnEnemy));
    EXPECT_TRUE(Runs(pen, STATE_CDevil_FireLaser, STATE_CDevil_JumpIntoPyramid));
    pen->Destroy();
  }
}

// Without the upper weapons two numbers are drawn and only the first three weapons come; with
// them one number, and all five.
TEST_F(DevilFightTest, FireChoosesAmongItsWeapons)
{
  CTestBody *penBody = Target(FLOAT3D(0, 0, -200));
  // the attacks in the order of their ids, and the weapon Fire numbers each
  const SLONG aslByID[6] = {STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher,
                            STATE_CDevil_FirePredictedProjectile, STATE_CDevil_FireElectricityGun,
                            STATE_CDevil_FireGuidedProjectile, STATE_CDevil_JumpIntoPyramid};
  const INDEX aiWeapon[5] = {1, 3, 0, 4, 2};
  for (bool bUpper : {false, true}) {
    SCOPED_TRACE(bUpper);
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    pen->m_penEnemy = penBody;
    pen->m_dapAttackPower = DAP_LOW_POWER;
    pen->m_bHasUpperWeapons = bUpper;
    std::vector<INDEX> aiChosen(5, 0);
    for (INDEX i = 0; i < 60; i++) {
      const ULONG ulExpected = SeedAfter(bUpper ? 1 : 2);
      // the value the chosen draw gives
      CSessionState &ses = *_pNetwork->nl_psesState;
      const ULONG ulSeed = ses.sst_ulRandomSeed;
      ULONG ulDraw = (ses.Rnd() >> 15) & 0xFFFF;
      if (!bUpper) {
        ulDraw = (ses.Rnd() >> 15) & 0xFFFF;
      }
      ses.sst_ulRandomSeed = ulSeed;
      const INDEX iExpected = INDEX(ulDraw % (bUpper ? 5 : 3));
      CallState(pen, STATE_CDevil_Fire);
      EXPECT_EQ(Seed(), ulExpected);
      INDEX iChosen = -1;
      for (INDEX j = 0; j < 5; j++) {
        if (Runs(pen, aslByID[j], aslByID[j + 1])) {
          iChosen = aiWeapon[j];
        }
      }
      EXPECT_EQ(iChosen, iExpected);
      ASSERT_GE(iChosen, 0);
      aiChosen[iChosen]++;
      // back to the loop, the attack left unstarted
      pen->en_stslStateStack.PopUntil(0);
    }
    for (INDEX j = 0; j < 5; j++) {
      if (bUpper || j < 3) {
        EXPECT_GT(aiChosen[j], 0) << j;
      } else {
        EXPECT_EQ(aiChosen[j], 0) << j;
      }
    }
    pen->Destroy();
  }
}

// At player hunt it roars at most once in 10 s and fires nothing; at medium power it takes a
// break every 6 s. A step that fires nothing leaves the base's attack loop to go on.
TEST_F(DevilFightTest, FireRoarsAtPlayerHuntAndBreaksAtMediumPower)
{
  CTestBody *penBody = Target(FLOAT3D(0, 0, -200));
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  pen->m_penEnemy = penBody;
  while (Now() < 12.0f) {
    Tick();
  }
  CallState(pen, STATE_CDevil_Fire);
  EXPECT_TRUE(Runs(pen, STATE_CDevil_Angry, STATE_CDevil_SubBeamDamage1));
  EXPECT_EQ(pen->m_tmLastAngry, Now());
  EXPECT_GE(pen->m_fAttackFireTime, 7.5f);
  EXPECT_LE(pen->m_fAttackFireTime, 12.5f);
  pen->en_stslStateStack.PopUntil(0);
  const FLOAT tmAngry = Now();
  Ticks(20);
  CallState(pen, STATE_CDevil_Fire);
  EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
  EXPECT_EQ(pen->m_tmLastAngry, tmAngry);
  EXPECT_EQ(pen->m_iToFireProjectiles, 0);
  EXPECT_TRUE(Projectiles(PT_DEVIL_LASER).empty());

  pen->m_dapAttackPower = DAP_MEDIUM_POWER;
  pen->m_fLastWalkTime = Now() - 6.05f;
  CallState(pen, STATE_CDevil_Fire);
  EXPECT_EQ(pen->en_stslStateStack.Count(), 1);
  EXPECT_EQ(pen->m_fAttackFireTime, 6.0f);
  EXPECT_FLOAT_EQ(pen->m_fLastWalkTime, Now() + 6.0f);
  // at once after a break it fires
  CallState(pen, STATE_CDevil_Fire);
  EXPECT_TRUE(Runs(pen, STATE_CDevil_FireLaser, STATE_CDevil_JumpIntoPyramid));
  EXPECT_EQ(pen->m_iToFireProjectiles, 3);
  pen->en_stslStateStack.PopUntil(0);
}

// The close blow: the shake at 1.4 s into it, the direct blow only to a target within 50, the
// hoof's range damage always.
TEST_F(DevilFightTest, HitShakesAndHurtsWithinTheCloseDistance)
{
  for (FLOAT fDistance : {30.0f, 60.0f}) {
    SCOPED_TRACE(fDistance);
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    CTestBody *penTarget = Target(FLOAT3D(0, 0, -fDistance));
    CTestBody *penHoof = Target(FLOAT3D(-7.45105f, 4.22315f, -14.72125f));
    pen->m_penEnemy = penTarget;
    FLOAT tmBlow = -1.0f;
    const FLOAT tmShake = Controller()->m_tmShakeStarted;
    const INDEX ct = RunState(pen, STATE_CDevil_Hit, STATE_CDevil_InitializeAttack, 200, [&]() {
      // smoothly started: the blow begins when the animation does
      if (tmBlow < 0.0f && Anim(pen) == 16) {
        tmBlow = pen->en_pmoModelObject->ao_tmStart;
      }
    });
    ASSERT_GT(ct, 0);
    ASSERT_GT(tmBlow, 0.0f);
    EXPECT_NE(Controller()->m_tmShakeStarted, tmShake);
    EXPECT_NEAR(Controller()->m_tmShakeStarted - tmBlow, 1.4f, 0.051f);
    EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityY, 0.5f);
    EXPECT_EQ(Controller()->m_fShakeFalloff, 400.0f);
    const std::vector<TakenDamage> &atd = penTarget->tb_log.bl_atd;
    if (fDistance < 50.0f) {
      ASSERT_EQ(atd.size(), 1u);
      EXPECT_EQ(atd[0].td_iType, DMT_IMPACT);
      EXPECT_EQ(atd[0].td_fAmount, 1000.0f);
      EXPECT_EQ(atd[0].td_penInflictor, (CEntity *)pen);
      EXPECT_NEAR(atd[0].td_tmTick, Controller()->m_tmShakeStarted, 0.01f);
    } else {
      EXPECT_TRUE(atd.empty());
    }
    ASSERT_EQ(penHoof->tb_log.bl_atd.size(), 1u);
    EXPECT_EQ(penHoof->tb_log.bl_atd[0].td_iType, DMT_IMPACT);
    EXPECT_EQ(penHoof->tb_log.bl_atd[0].td_fAmount, 1000.0f);
    pen->Destroy();
    penTarget->Destroy();
    penHoof->Destroy();
  }
}

// Without a target the blow falls on the hoof's spot alone.
TEST_F(DevilFightTest, HitWithoutATargetHurtsOnlyAtTheHoof)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  CTestBody *penHoof = Target(FLOAT3D(-7.45105f, 4.22315f, -14.72125f));
  ASSERT_GT(RunState(pen, STATE_CDevil_Hit, STATE_CDevil_InitializeAttack, 200), 0);
  EXPECT_EQ(penHoof->tb_log.bl_atd.size(), 1u);
}

// Bursts by their weapon: the shots, the time between two, and the weapon straight again after.
// A laser cycle is a lock check of a tick and 0.1 s (times the stretcher); a rocket cycle the
// check and 0.5 + 0.3 x the stretcher.
TEST_F(DevilFightTest, BurstsFireTheirShotsInTime)
{
  const struct {
    SLONG slState, slNext;
    INDEX iKind;
    INDEX ctToFire;
    FLOAT fStretcher;
    INDEX ctShots;
    FLOAT fApart;
    INDEX iWeapon;
  } aRows[] = {
    {STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher, PT_DEVIL_LASER, 2, 1.0f, 20, 0.15f, 0},
    {STATE_CDevil_FireRocketLauncher, STATE_CDevil_FirePredictedProjectile, PT_DEVIL_ROCKET, 3, 0.5f, 3, 0.7f, 3},
    {STATE_CDevil_FirePredictedProjectile, STATE_CDevil_FireElectricityGun, PT_LAVAMAN_BIG_BOMB, 2, 1.0f, 2, 0.8f, 1},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iKind);
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    AllWeapons(pen);
    pen->m_penEnemy = Target(FLOAT3D(20, 0, -200));
    pen->m_iToFireProjectiles = r.ctToFire;
    pen->m_fPauseStretcher = r.fStretcher;
    Shots sh;
    const INDEX ct = RunState(pen, r.slState, r.slNext, 400, [&]() { LookForShots(sh, r.iKind); });
    ASSERT_GT(ct, 0);
    LookForShots(sh, r.iKind);
    const std::vector<FLOAT> &atmShots = sh.sh_atm;
    ASSERT_EQ(atmShots.size(), size_t(r.ctShots));
    for (size_t i = 1; i < atmShots.size(); i++) {
      EXPECT_NEAR(atmShots[i] - atmShots[i - 1], r.fApart, 0.01f) << i;
    }
    EXPECT_EQ(pen->m_iFiredProjectiles, r.ctShots);
    const ANGLE3D aWeapon = WeaponAngles(pen, r.iWeapon);
    EXPECT_NEAR(aWeapon(1), 0.0f, 1e-3f);
    EXPECT_NEAR(aWeapon(2), 0.0f, 1e-3f);
    for (CEntity *penShot : OfClass("Projectile")) {
      penShot->Destroy();
    }
    pen->Destroy();
  }
}

// A devil holding nothing (a space-ship beam discarded the grab of its weapons) aims no weapon
// and fires its whole burst from the bare muzzle offset.
TEST_F(DevilFightTest, ABurstWithoutItsWeaponFiresFromTheBareMuzzle)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  ASSERT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  pen->m_penEnemy = Target(FLOAT3D(20, 0, -200));
  pen->m_iToFireProjectiles = 2;
  pen->m_fPauseStretcher = 1.0f;
  pen->m_iCurrentWeapon = 0;
  const FLOAT3D vMuzzle = pen->GetPlacement().pl_vPosition +
                          pen->GetRotationMatrix() * (pen->GetWeaponPositionRelative() + pen->GetMuzzleOffset());
  Shots sh;
  const INDEX ct = RunState(pen, STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher, 400,
                            [&]() { LookForShots(sh, PT_DEVIL_LASER); });
  ASSERT_GT(ct, 0);
  LookForShots(sh, PT_DEVIL_LASER);
  ASSERT_EQ(sh.sh_apl.size(), 20u);
  EXPECT_EQ(pen->GetFireingPositionRelative(), pen->GetWeaponPositionRelative() + pen->GetMuzzleOffset());
  // seen at most a tick after it left
  EXPECT_LT((sh.sh_apl[0].pl_vPosition - vMuzzle).Length(), 10.0f);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
}

// Odd laser shots lead a moving target by its whole motion, even ones by an eighth of it at most.
TEST_F(DevilFightTest, OddLaserShotsLeadAMovingTarget)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  AllWeapons(pen);
  CTestBody *penTarget = Target(FLOAT3D(0, 0, -200), true);
  pen->m_penEnemy = penTarget;
  pen->m_iToFireProjectiles = 1;
  pen->m_fPauseStretcher = 1.0f;
  // the target runs sideways at 40 units a second; the shot's heading shows how far it led
  std::vector<FLOAT> aHeadings;
  Shots sh;
  RunState(pen, STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher, 200, [&]() {
    const size_t ctBefore = sh.sh_apl.size();
    LookForShots(sh, PT_DEVIL_LASER);
    for (size_t i = ctBefore; i < sh.sh_apl.size(); i++) {
      const FLOAT3D vTarget = penTarget->GetPlacement().pl_vPosition;
      const FLOAT3D vShot = sh.sh_apl[i].pl_vPosition;
      FLOATmatrix3D m;
      MakeRotationMatrixFast(m, sh.sh_apl[i].pl_aOrientation);
      const FLOAT3D vAhead(-m(1, 3), -m(2, 3), -m(3, 3));
      // where the shot's line crosses the target's depth, against the target
      const FLOAT fT = (vTarget(3) - vShot(3)) / vAhead(3);
      aHeadings.push_back(vShot(1) + vAhead(1) * fT - vTarget(1));
    }
    penTarget->en_vCurrentTranslation = FLOAT3D(40, 0, 0);
  });
  ASSERT_EQ(aHeadings.size(), 10u);
  for (size_t i = 0; i < aHeadings.size(); i++) {
    SCOPED_TRACE(i);
    if (i % 2 == 1) {
      EXPECT_GT(aHeadings[i], 40.0f);
    } else {
      EXPECT_LT(std::fabs(aHeadings[i]), 0.125f * 40.0f * 3.0f);
    }
  }
}

// The projectile gun lobs higher the farther its target is.
TEST_F(DevilFightTest, ProjectileGunAimsByTheDistance)
{
  const struct {
    FLOAT fDistance, aPitch;
  } aRows[] = {{0.0f, -30.0f}, {125.0f, -5.0f}, {250.0f, 20.0f}, {400.0f, 20.0f}};
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  AllWeapons(pen);
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fDistance);
    CTestBody *penTarget = Target(FLOAT3D(0, 0, -r.fDistance));
    pen->m_penEnemy = penTarget;
    pen->m_iCurrentWeapon = 1;
    pen->m_fAdjustWeaponTime = 0.5f;
    ASSERT_EQ(RunState(pen, STATE_CDevil_AdjustWeaponForFire, STATE_CDevil_StraightenUpWeapon, 40), 10);
    EXPECT_NEAR(WeaponAngles(pen, 1)(2), r.aPitch, 1e-3f);
    penTarget->Destroy();
    pen->en_stslStateStack.PopUntil(0);
  }
}

// An aiming turn: equal steps, the first at once, ending at the target's direction; none when
// the target is gone. Straightening brings it back to 0.
TEST_F(DevilFightTest, AimingTurnsTheWeaponInEqualSteps)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  AllWeapons(pen);
  CTestBody *penTarget = Target(FLOAT3D(150, 0, -150));
  pen->m_penEnemy = penTarget;
  pen->m_iCurrentWeapon = 0;
  // the direction from the weapon's pivot, against the devil
  FLOAT3D vDirection = penTarget->GetPlacement().pl_vPosition - pen->GetWeaponPositionAbsolute();
  vDirection.SafeNormalize();
  ANGLE3D aDirection;
  DirectionVectorToAngles(vDirection, aDirection);
  ASSERT_LT(aDirection(1), -30.0f);
  ASSERT_LT(aDirection(2), -10.0f);
  std::vector<FLOAT> aHeadings;
  pen->m_fAdjustWeaponTime = 0.25f;
  CallState(pen, STATE_CDevil_AdjustWeaponForFire);
  for (INDEX i = 0; i < 5; i++) {
    aHeadings.push_back(WeaponAngles(pen, 0)(1));
    Tick();
  }
  ASSERT_FALSE(Runs(pen, STATE_CDevil_AdjustWeaponForFire, STATE_CDevil_StraightenUpWeapon));
  BackToMainLoop(pen);
  const FLOAT aStep = aDirection(1) / 5.0f;
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_NEAR(aHeadings[i], aStep * (i + 1), 1e-3f) << i;
  }
  EXPECT_NEAR(WeaponAngles(pen, 0)(1), aDirection(1), 1e-3f);
  EXPECT_NEAR(WeaponAngles(pen, 0)(2), aDirection(2), 1e-3f);
  // the target gone: the weapon keeps its angles
  pen->m_penEnemy = NULL;
  pen->m_fAdjustWeaponTime = 0.25f;
  ASSERT_EQ(RunState(pen, STATE_CDevil_AdjustWeaponForFire, STATE_CDevil_StraightenUpWeapon, 20), 5);
  EXPECT_NEAR(WeaponAngles(pen, 0)(1), aDirection(1), 1e-3f);
  ASSERT_EQ(RunState(pen, STATE_CDevil_StraightenUpWeapon, STATE_CDevil_FireLaser, 20), 5);
  EXPECT_NEAR(WeaponAngles(pen, 0)(1), 0.0f, 1e-3f);
  EXPECT_NEAR(WeaponAngles(pen, 0)(2), 0.0f, 1e-3f);
}

// A target that steps out of the frontal cone, or goes, ends a burst after its cycle, and the
// weapon is straightened; the breath fires on.
TEST_F(DevilFightTest, ATargetOutOfTheConeEndsTheBurstAfterItsCycle)
{
  const struct {
    SLONG slState, slNext;
    INDEX iKind;
    INDEX iWeapon;
    bool bGone;
    INDEX ctShots, ctFired;
  } aRows[] = {
    // the laser's and the rockets' cycles end with their shot: the third cycle runs
    {STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher, PT_DEVIL_LASER, 0, false, 3, 10000},
    {STATE_CDevil_FireRocketLauncher, STATE_CDevil_FirePredictedProjectile, PT_DEVIL_ROCKET, 3, false, 3, 10000},
    // the gun's second cycle still waits after its shot
    {STATE_CDevil_FirePredictedProjectile, STATE_CDevil_FireElectricityGun, PT_LAVAMAN_BIG_BOMB, 1, false, 2, 10000},
    // without a target the third cycle has nothing to shoot at
    {STATE_CDevil_FireLaser, STATE_CDevil_FireRocketLauncher, PT_DEVIL_LASER, 0, true, 2, 10000},
    {STATE_CDevil_FireGuidedProjectile, STATE_CDevil_JumpIntoPyramid, PT_DEVIL_GUIDED_PROJECTILE, 0, false, 4, 4},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.iKind << (r.bGone ? " gone" : " aside"));
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    AllWeapons(pen);
    CTestBody *penTarget = Target(FLOAT3D(0, 0, -200));
    pen->m_penEnemy = penTarget;
    pen->m_iToFireProjectiles = 4;
    pen->m_fPauseStretcher = 1.0f;
    INDEX ctAtMove = -1;
    Shots sh;
    RunState(pen, r.slState, r.slNext, 600, [&]() {
      LookForShots(sh, r.iKind);
      if (ctAtMove < 0 && sh.sh_atm.size() == 2) {
        ctAtMove = 2;
        if (r.bGone) {
          pen->m_penEnemy = NULL;
        } else {
          penTarget->SetPlacement(CPlacement3D(FLOAT3D(200, 0, 0), ANGLE3D(0, 0, 0)));
        }
      }
    });
    ASSERT_EQ(ctAtMove, 2);
    LookForShots(sh, r.iKind);
    EXPECT_EQ(sh.sh_atm.size(), size_t(r.ctShots));
    EXPECT_EQ(pen->m_iFiredProjectiles, r.ctFired);
    EXPECT_NEAR(WeaponAngles(pen, r.iWeapon)(1), 0.0f, 1e-3f);
    for (CEntity *penShot : OfClass("Projectile")) {
      penShot->Destroy();
    }
    pen->Destroy();
    penTarget->Destroy();
  }
}

// The breath: its shots fan out by their number.
TEST_F(DevilFightTest, BreathFansItsShotsOut)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  // straight ahead of the mouth, so that the fan's angles are the shots' own
  CTestBody *penTarget = Target(FLOAT3D(1.7933f, 70.0f, -300.0f));
  pen->m_penEnemy = penTarget;
  pen->m_iToFireProjectiles = 4;
  Shots sh;
  FLOAT tmBreath = -1.0f;
  const INDEX ct = RunState(pen, STATE_CDevil_FireGuidedProjectile, STATE_CDevil_JumpIntoPyramid, 400, [&]() {
    LookForShots(sh, PT_DEVIL_GUIDED_PROJECTILE);
    if (tmBreath < 0.0f && pen->m_tmFireBreathStop > 1e30f) {
      tmBreath = Now();
      EXPECT_EQ(pen->m_vFireBreathTarget, FLOAT3D(1.7933f, 50.0f, -300.0f));
      EXPECT_EQ(pen->m_vFireBreathSource, FLOAT3D(1.7933f, 70.0f, -39.6132f));
      EXPECT_TRUE(pen->m_soChannel2.IsPlaying());
    }
  });
  ASSERT_GT(ct, 0);
  ASSERT_EQ(sh.sh_atm.size(), 4u);
  for (size_t i = 1; i < 4; i++) {
    EXPECT_NEAR(sh.sh_atm[i] - sh.sh_atm[i - 1], 0.8f, 0.01f);
  }
  // each shot as it leaves the mouth, before its guidance turns it
  std::vector<ANGLE3D> aShots;
  for (INDEX i = 0; i < 4; i++) {
    LookForShots(sh, PT_DEVIL_GUIDED_PROJECTILE);
    pen->m_iFiredProjectiles = i;
    pen->FireBreathProjectile();
    const size_t ctBefore = sh.sh_apl.size();
    LookForShots(sh, PT_DEVIL_GUIDED_PROJECTILE);
    ASSERT_EQ(sh.sh_apl.size(), ctBefore + 1);
    aShots.push_back(sh.sh_apl.back().pl_aOrientation);
  }
  EXPECT_GT(tmBreath, 0.0f);
  EXPECT_LT(pen->m_tmFireBreathStop, 1e30f);
  EXPECT_FALSE(pen->m_soChannel2.IsPlaying());
  EXPECT_EQ(Anim(pen), 19);
  // against the first shot, whose fan angles are (10, 0)
  const FLOAT aFan[4][2] = {{10.0f, 0.0f}, {5.0f, -10.0f}, {-5.0f, -17.320508f}, {-10.0f, -20.0f}};
  for (INDEX i = 1; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(aShots[i](1) - aShots[0](1), aFan[i][0] - aFan[0][0], 0.01f);
    EXPECT_NEAR(aShots[i](2) - aShots[0](2), aFan[i][1] - aFan[0][1], 0.01f);
  }
}

// The electricity beam: it lights where the target was 0.4 s before, trails it at 10 units a
// second, hurts what it meets 5 a tick for 0.75 s and leaves an effect every 0.125 to 0.25 s.
TEST_F(DevilFightTest, ElectricityBeamTrailsItsTarget)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  AllWeapons(pen);
  // aloft, so that the beam's end lies in it and not on the floor below
  CTestBody *penTarget = Target(FLOAT3D(0, 30, -100));
  pen->m_penEnemy = penTarget;
  pen->m_iToFireProjectiles = 2;
  const INDEX ctEffectors = (INDEX)OfClass("Effector").size();
  FLOAT3D vAimed(0, 0, 0);
  FLOAT tmAimed = -1.0f, tmLit = -1.0f;
  std::vector<FLOAT3D> avTrail;
  const INDEX ct = RunState(pen, STATE_CDevil_FireElectricityGun, STATE_CDevil_FireGuidedProjectile, 400, [&]() {
    if (tmAimed < 0.0f && pen->m_vElectricityTarget != FLOAT3D(0, 0, 0)) {
      tmAimed = Now();
      vAimed = pen->m_vElectricityTarget;
      // the target steps aside before the beam lights
      penTarget->SetPlacement(CPlacement3D(FLOAT3D(3, 30, -100), ANGLE3D(0, 0, 0)));
      penTarget->FindSectorsAroundEntity();
    }
    if (pen->m_bRenderElectricity && pen->m_iFiredProjectiles == 0) {
      if (tmLit < 0.0f) {
        tmLit = Now();
      }
      avTrail.push_back(pen->m_vElectricityTarget);
    }
  });
  ASSERT_GT(ct, 0);
  EXPECT_EQ(vAimed, FLOAT3D(0, 30, -100));
  EXPECT_NEAR(tmLit - tmAimed, 0.4f, 0.06f);
  ASSERT_GE(avTrail.size(), 8u);
  // 0.5 a tick towards the target, until within a unit of it
  EXPECT_NEAR(avTrail[0](1), 0.5f, 1e-3f);
  for (size_t i = 1; i < 4; i++) {
    EXPECT_NEAR(avTrail[i](1) - avTrail[i - 1](1), 0.5f, 1e-3f) << i;
  }
  EXPECT_NEAR(avTrail.back()(1), 2.0f, 1e-3f);
  // the first beam ended a unit short of the body, the second, aimed at it where it stands, hit
  // it 15 ticks with 5
  const std::vector<TakenDamage> &atd = penTarget->tb_log.bl_atd;
  ASSERT_EQ(atd.size(), 15u);
  for (const TakenDamage &td : atd) {
    EXPECT_EQ(td.td_iType, DMT_BULLET);
    EXPECT_FLOAT_EQ(td.td_fAmount, 5.0f);
    EXPECT_EQ(td.td_penInflictor, (CEntity *)pen);
  }
  EXPECT_NEAR(atd.back().td_tmTick - atd.front().td_tmTick, 0.7f, 0.01f);
  // an effect every 0.125 to 0.25 s of each beam's 0.75
  const INDEX ctNew = (INDEX)OfClass("Effector").size() - ctEffectors;
  EXPECT_GE(ctNew, 2 * 3);
  EXPECT_LE(ctNew, 2 * 7);
  EXPECT_FALSE(pen->m_bRenderElectricity);
  EXPECT_EQ(pen->m_iFiredProjectiles, 2);
  EXPECT_NEAR(WeaponAngles(pen, 2)(1), 0.0f, 1e-3f);
}

// The regeneration impulse: 125 a tick for 80 ticks, deaf to damage, commands and the beam; the
// state comes back after it.
TEST_F(DevilFightTest, RegenerationImpulseHealsAndIgnoresAllMeanwhile)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  CTestBody *penPlayer = Target(FLOAT3D(0, 0, -100));
  Property<INDEX>(pen, DEVIL_STATE) = DS_ENEMY;
  pen->en_fHealth = 4000.0f;
  // the tick's regeneration asks for the impulse itself
  ASSERT_TRUE(TickUntil([&]() { return State(pen) == DS_REGENERATION_IMPULSE; }, 3));
  const FLOAT tmStart = Now();
  EXPECT_EQ(Anim(pen), 28);
  EXPECT_EQ(pen->m_tmRegenerationStart, tmStart);
  EXPECT_FLOAT_EQ(pen->m_tmRegenerationStop, tmStart + 2.5f);
  EXPECT_EQ(pen->m_tmFireBreathStop, tmStart);
  EXPECT_EQ(pen->m_dsStateBeforeRegeneration, DS_ENEMY);
  const FLOAT tmBeam = pen->m_tmHitBySpaceShipBeam;
  Ticks(10);
  Damage(pen, penPlayer, DMT_BULLET, 3000.0f);
  Send(pen, EHitBySpaceShipBeam());
  Send(pen, EDevilCommand());
  const FLOAT fHealth = pen->en_fHealth;
  Tick();
  EXPECT_FLOAT_EQ(pen->en_fHealth, fHealth + 125.0f);
  EXPECT_TRUE(TickUntil([&]() { return State(pen) != DS_REGENERATION_IMPULSE; }, 100));
  EXPECT_NEAR(Now() - tmStart, 4.0f, 0.01f);
  // and the tick's own regeneration of 45 a second in the last tick
  EXPECT_FLOAT_EQ(pen->en_fHealth, 14000.0f + 45.0f * 0.05f);
  EXPECT_EQ(State(pen), DS_ENEMY);
  EXPECT_EQ(pen->m_tmHitBySpaceShipBeam, tmBeam);
  EXPECT_EQ(pen->m_dapAttackPower, DAP_PLAYER_HUNT);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
}

// Into the pyramid by the jump: 7 s in the air, a turn of 14 ticks, a far shake, a roar and all
// four weapons; by the teleport only the roar and the weapons. Both end in the pyramid fight.
TEST_F(DevilFightTest, EntersThePyramidByAJumpOrATeleport)
{
  FLOAT atmTaken[2];
  for (INDEX iCommand : {DCT_JUMP_INTO_PYRAMID, DCT_TELEPORT_INTO_PYRAMID}) {
    const bool bJump = iCommand == DCT_JUMP_INTO_PYRAMID;
    SCOPED_TRACE(bJump ? "jump" : "teleport");
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    Property<INDEX>(pen, DEVIL_STATE) = DS_ENEMY;
    pen->m_penEnemy = Target(FLOAT3D(0, 0, -100));
    pen->m_fAttackRunSpeed = 14.0f;
    CDevilMarker *penPyramid = Marker(FLOAT3D(100, 0, -150), DAT_JUMP_INTO_PYRAMID);
    penPyramid->SetPlacement(CPlacement3D(FLOAT3D(100, 0, -150), ANGLE3D(90, 0, 0)));
    EDevilCommand eJump;
    eJump.dctType = (DevilCommandType)iCommand;
    eJump.penForcedAction = penPyramid;
    Send(pen, eJump);
    Tick();
    const FLOAT tmCommand = Now();
    EXPECT_EQ(State(pen), DS_JUMPING_INTO_PYRAMID);
    EXPECT_EQ(pen->m_plPyramid.pl_vPosition, FLOAT3D(100, 0, -150));
    EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(100, 0, -150));
    EXPECT_EQ(pen->m_penEnemy, nullptr);
    std::vector<FLOAT> aHeadings;
    FLOAT tmShake = -1.0f;
    const FLOAT tmShakeBefore = Controller()->m_tmShakeStarted;
    ASSERT_TRUE(TickUntil(
      [&]() {
        aHeadings.push_back(pen->GetPlacement().pl_aOrientation(1));
        if (tmShake < 0.0f && Controller()->m_tmShakeStarted != tmShakeBefore) {
          tmShake = Now();
          EXPECT_EQ(Controller()->m_fShakeFalloff, 2048.0f);
          EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityY, 0.15f);
        }
        return State(pen) == DS_PYRAMID_FIGHT;
      },
      600));
    atmTaken[bJump ? 0 : 1] = Now() - tmCommand;
    if (bJump) {
      // the heading, 90 from the marker, 2.5 lower each tick from 7 s on
      INDEX ctTurns = 0;
      for (size_t i = 1; i < aHeadings.size(); i++) {
        const FLOAT aStep = aHeadings[i] - aHeadings[i - 1];
        if (std::fabs(aStep) > 1e-3f) {
          EXPECT_NEAR(aStep, -2.5f, 1e-3f) << i;
          ctTurns++;
        }
      }
      EXPECT_EQ(ctTurns, 14);
      EXPECT_NEAR(aHeadings.back(), 90.0f - 35.0f, 1e-3f);
      EXPECT_NEAR(tmShake - tmCommand, 7.7f, 0.06f);
    } else {
      EXPECT_LT(tmShake, 0.0f);
      EXPECT_NEAR(pen->GetPlacement().pl_aOrientation(1), 90.0f, 1e-3f);
    }
    EXPECT_EQ(pen->m_dapAttackPower, DAP_MEDIUM_POWER);
    EXPECT_EQ(pen->m_fAttackRadius, 1000000.0f);
    EXPECT_EQ(pen->m_fAttackRunSpeed, 8.0f);
    EXPECT_TRUE(pen->m_bHasUpperWeapons);
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_NE(pen->en_pmoModelObject->GetAttachmentModel(i), nullptr) << i;
    }
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000207UL);
    pen->Destroy();
  }
  // the jump's 7 s, its turn and the rest of its animation come before the same roar and grab
  EXPECT_NEAR(atmTaken[0] - atmTaken[1], 7.0f + 0.7f + 0.05f, 0.11f);
}

// The death: a far shake at 4.66 s, the death particles, the white glare 1.5 s after them for a
// second, then gone from sight, and EEnd to the base's death sequence.
TEST_F(DevilFightTest, DiesInAWhiteGlare)
{
  for (bool bController : {true, false}) {
    SCOPED_TRACE(bController);
    CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
    Property<INDEX>(pen, DEVIL_STATE) = DS_PYRAMID_FIGHT;
    CWorldSettingsController *pwsc = Controller();
    pwsc->m_tmGlaringStarted = -1.0f;
    pwsc->m_tmShakeStarted = -1.0f;
    if (!bController) {
      Property<CEntityPointer>(OfClass("Background Viewer").at(0), 0xD302) = NULL;
    }
    Send(pen, EDeath());
    Tick();
    const FLOAT tmDeath = Now();
    EXPECT_FALSE(pen->GetFlags() & ENF_ALIVE);
    EXPECT_TRUE(Runs(pen, STATE_CDevil_Death, DEATH_END));
    EXPECT_EQ(Anim(pen), 29);
    EXPECT_EQ(pen->m_tmFireBreathStop, tmDeath);
    FLOAT tmShake = -1.0f;
    ASSERT_TRUE(TickUntil(
      [&]() {
        if (tmShake < 0.0f && pwsc->m_tmShakeStarted > 0.0f) {
          tmShake = pwsc->m_tmShakeStarted;
        }
        return pen->m_tmDeathTime > 0.0f;
      },
      200));
    const FLOAT tmParticles = pen->m_tmDeathTime;
    // the animation of 1 s is over by then: the wait after the shake is none
    EXPECT_NEAR(tmParticles - tmDeath, 4.7f, 0.06f);
    if (bController) {
      EXPECT_NEAR(tmShake - tmDeath, 4.66f, 0.06f);
      EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityY, 0.5f);
      EXPECT_EQ(pwsc->m_fShakeFalloff, 2048.0f);
      EXPECT_EQ(pwsc->m_colGlare, 0xFFFFFF00UL);
      EXPECT_FLOAT_EQ(pwsc->m_tmGlaringStarted, tmParticles + 1.5f);
      EXPECT_FLOAT_EQ(pwsc->m_tmGlaringEnded, tmParticles + 2.5f);
      EXPECT_FLOAT_EQ(pwsc->m_fGlaringFadeInRatio, 0.2f);
      EXPECT_FLOAT_EQ(pwsc->m_fGlaringFadeOutRatio, 0.7f);
    } else {
      EXPECT_LT(tmShake, 0.0f);
      EXPECT_EQ(pwsc->m_tmGlaringStarted, -1.0f);
    }
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
    ASSERT_TRUE(TickUntil([&]() { return pen->GetRenderType() == CEntity::RT_EDITORMODEL; }, 60));
    EXPECT_NEAR(Now() - tmParticles, 1.75f, 0.06f);
    // EEnd went to the death sequence, which lays the corpse and fades it
    EXPECT_FALSE(Runs(pen, STATE_CDevil_Death, DEATH_END));
    EXPECT_TRUE(Runs(pen, STATE_CEnemyBase_DeathSequence, STATE_CEnemyBase_Active));
    EXPECT_TRUE(TickUntil([&]() { return Gone(pen); }, 400));
    if (!bController) {
      Property<CEntityPointer>(OfClass("Background Viewer").at(0), 0xD302) = m_penController;
    }
  }
}

// In a single-player game the kill cheat runs the same death.
TEST_F(DevilFightTest, KillCheatRunsTheDeath)
{
  SetSessionWord(4, 1);
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  Property<INDEX>(pen, DEVIL_STATE) = DS_ENEMY;
  cht_bKillFinalBoss = 1;
  Ticks(2);
  EXPECT_EQ(cht_bKillFinalBoss, 0);
  EXPECT_TRUE(Runs(pen, STATE_CDevil_Death, DEATH_END));
  EXPECT_TRUE(TickUntil([&]() { return pen->GetRenderType() == CEntity::RT_EDITORMODEL; }, 200));
  EXPECT_GT(pen->m_tmDeathTime, 0.0f);
  SetSessionWord(4, 0);
}

// The fight as the base drives it: woken by a player in the pyramid fight at medium power, the
// devil fires bursts, takes a break every 6 s and fires again after each.
TEST_F(DevilFightTest, FightsOnAfterEachBreakOfTheMediumPower)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  CTestBody *penPlayer = Body(BK_PLAYER, FLOAT3D(0, 0, -150), 1e6f, false);
  penPlayer->SetFlags(penPlayer->GetFlags() | ENF_ALIVE);
  penPlayer->FindSectorsAroundEntity();
  AllWeapons(pen);
  Send(pen, EEnvironmentStart());
  Ticks(5);
  ASSERT_EQ(State(pen), DS_PYRAMID_FIGHT);
  pen->m_dapAttackPower = DAP_MEDIUM_POWER;
  ETrigger eTrigger;
  eTrigger.penCaused = penPlayer;
  Send(pen, eTrigger);
  Tick();
  ASSERT_EQ(pen->m_penEnemy, (CEntity *)penPlayer);
  std::vector<FLOAT> atmBreaks;
  FLOAT tmLastWalk = pen->m_fLastWalkTime;
  Shots shLaser, shRocket, shBomb, shBreath;
  std::vector<FLOAT> atmBeams;
  bool bBeam = false;
  for (INDEX i = 0; i < 40 * 20; i++) {
    Tick();
    if (pen->m_fLastWalkTime != tmLastWalk) {
      tmLastWalk = pen->m_fLastWalkTime;
      atmBreaks.push_back(Now());
    }
    LookForShots(shLaser, PT_DEVIL_LASER);
    LookForShots(shRocket, PT_DEVIL_ROCKET);
    LookForShots(shBomb, PT_LAVAMAN_BIG_BOMB);
    LookForShots(shBreath, PT_DEVIL_GUIDED_PROJECTILE);
    if (pen->m_bRenderElectricity && !bBeam) {
      atmBeams.push_back(Now());
    }
    bBeam = pen->m_bRenderElectricity;
  }
  ASSERT_GE(atmBreaks.size(), 3u);
  // each break at least 12 s after the one before
  for (size_t i = 1; i < atmBreaks.size(); i++) {
    EXPECT_GE(atmBreaks[i] - atmBreaks[i - 1], 12.0f - 0.01f);
  }
  std::vector<FLOAT> atmAttacks;
  for (const Shots *psh : {&shLaser, &shRocket, &shBomb, &shBreath}) {
    atmAttacks.insert(atmAttacks.end(), psh->sh_atm.begin(), psh->sh_atm.end());
  }
  atmAttacks.insert(atmAttacks.end(), atmBeams.begin(), atmBeams.end());
  // shots come after the last break, not only before the first
  INDEX ctAfterLast = 0;
  for (FLOAT tm : atmAttacks) {
    ctAfterLast += tm > atmBreaks.back();
  }
  EXPECT_GT(ctAfterLast, 0);
  EXPECT_GT(atmAttacks.size(), 10u);
}

// A wound stops it for the length of its wound animation, 26.
TEST_F(DevilFightTest, AWoundStopsItForItsWoundAnimation)
{
  CDevil *pen = Waiting(FLOAT3D(0, 0, 0));
  EDamage eDamage;
  eDamage.fAmount = 100.0f;
  const INDEX ct = pen->en_stslStateStack.Count();
  pen->Call(pen->en_stslStateStack[ct - 1], STATE_CEnemyBase_BeWounded, TRUE, eDamage);
  EXPECT_TRUE(Runs(pen, STATE_CDevil_BeWounded, STATE_CDevil_Hit));
  EXPECT_EQ(Anim(pen), 26);
  INDEX ctTicks = 0;
  while (Runs(pen, STATE_CDevil_BeWounded, STATE_CDevil_Hit) && ctTicks < 100) {
    Tick();
    ctTicks++;
  }
  // the fixture's animation lasts 1 s
  EXPECT_EQ(ctTicks, 20);
  BackToMainLoop(pen);
}

}  // namespace

}  // namespace devilfighttests
