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

using namespace felmortest;

namespace {

const ULONG PROJECTILE_KIND = 0x1F502;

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
    return Body(BK_TARGET, vPos, 1e6f, bMovable);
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
  // Calls the state and ticks until it (or what it jumped to below the next id) ends; the ticks
  // it took, -1 when it still runs after ctMax. fnEachTick runs before every tick.
  INDEX RunState(CDevil *pen, SLONG slState, SLONG slNext, INDEX ctMax,
                 const std::function<void(void)> &fnEachTick = nullptr)
  {
    CallState(pen, slState);
    for (INDEX i = 0; i < ctMax; i++) {
      if (!Runs(pen, slState, slNext)) {
        return i;
      }
      if (fnEachTick) {
        fnEachTick();
      }
      Tick();
    }
    return Runs(pen, slState, slNext) ? -1 : ctMax;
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

}  // namespace
