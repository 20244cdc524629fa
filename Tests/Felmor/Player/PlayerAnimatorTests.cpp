// The player animator: the legs animations it chooses from the player's movement, the body's
// animations around weapons and shots, boredom, the view's sway and damped eyes, old demos, the
// weapon models it hangs on the body and mirrors into the appearance, the muzzle flares and the
// precache.

#include "../Support/GameSession.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/PlayerWeaponsEffects.h>
#include <Felmor/World/WorldBase.h>

#include <set>
#include <vector>

DECL_DLL extern FLOAT plr_fViewDampFactor;
DECL_DLL extern FLOAT plr_fViewDampLimitGroundUp;
DECL_DLL extern FLOAT plr_fViewDampLimitGroundDn;
DECL_DLL extern FLOAT plr_fViewDampLimitWater;

// This file's names, apart from those of the files compiled with it.
namespace playeranimatortests {

using namespace felmortest;

namespace {

// Property ids the tests read and write.
const ULONG PLR_WEAPONS = 0x19110, PLR_ANIMATOR = 0x19111, WPN_CURRENT = 0x19204, MOV_DESIRED = 0x101,
            MOV_ROTATION = 0x102, MOV_CURRENT = 0x103, MOV_REFERENCE = 0x106, MOV_JUMPED = 0x11E;
const ULONG AN_ONGROUND = 0x19605, AN_ACTIVITY = 0x19606, AN_WAITJUMP = 0x19608, AN_CROUCH = 0x19609,
            AN_CROUCHWAIT = 0x1960A, AN_RISEWAIT = 0x1960B, AN_CHANGEWEAPON = 0x1960C, AN_SWIM = 0x1960D,
            AN_FLARE = 0x1960E, AN_SECONDFLARE = 0x1960F, AN_ATTACKING = 0x19610, AN_ATTACKINGDUE = 0x19613,
            AN_FLAREADDED = 0x19611, AN_LASTPOSITION = 0x19614, AN_EYES = 0x19616, AN_WEAPONY = 0x1961C,
            AN_MOVING = 0x1961E, AN_BANKING = 0x19620, AN_WEAPONLAST = 0x19626, AN_BODYANIMTIME = 0x19627;

FLOAT3D V(FLOAT x, FLOAT y, FLOAT z)
{
  return FLOAT3D(x, y, z);
}

class PlayerAnimatorTest : public GameTest {
protected:
  CPlayer *m_pplr = nullptr;
  CPlayerAnimator *m_pan = nullptr;
  CPlayerAction m_pa;   // given every tick from Step on

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    m_pa = CPlayerAction();
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);   // the content and surface types
    // a player started standing in a room around the origin
    m_pplr = (CPlayer *)Create("Player");
    m_pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, m_pplr);
    _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction = CPlayerAction();
    m_pplr->Initialize(EVoid());
    Ticks(6);
    Hall(FLOATaabbox3D(V(-20, 0, -20), V(20, 10, 20)));
    m_pplr->Teleport(CPlacement3D(V(0, 0.1f, 0), ANGLE3D(0, 0, 0)), FALSE);
    m_pplr->en_boxNearCached = FLOATaabbox3D();
    m_pplr->FindSectorsAroundEntity();
    Steps(4);
    m_pan = (CPlayerAnimator *)(CEntity *)Property<CEntityPointer>(m_pplr, PLR_ANIMATOR);
    ASSERT_NE(m_pan, nullptr);
  }
  void TearDown(void) override
  {
    _pNetwork->nl_iGameVersion = 10;
    plr_fViewDampFactor = 0.4f;
    plr_fViewDampLimitGroundUp = 0.1f;
    plr_fViewDampLimitGroundDn = 0.4f;
    plr_fViewDampLimitWater = 0.1f;
    GameTest::TearDown();
  }
  void Step(void)
  {
    _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction = m_pa;
    Tick();
  }
  void Steps(INDEX ct)
  {
    for (INDEX i = 0; i < ct; i++) {
      Step();
    }
  }
  template<class Type>
  Type &An(ULONG ulID)
  {
    return Property<Type>(m_pan, ulID);
  }
  CPlayerWeapons *Weapons(void) { return (CPlayerWeapons *)(CEntity *)Property<CEntityPointer>(m_pplr, PLR_WEAPONS); }
  // The weapon in hand, as the animator reads it.
  void Hold(INDEX iWeapon) { Property<INDEX>(Weapons(), WPN_CURRENT) = iWeapon; }
  CModelObject &Legs(void) { return *m_pplr->en_pmoModelObject; }
  CModelObject *Body(void)
  {
    CAttachmentModelObject *pamo = Legs().GetAttachmentModel(0);
    return pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }
  CModelObject *BodyRen(void)
  {
    CAttachmentModelObject *pamo = m_pplr->m_moAppearance.GetAttachmentModel(0);
    return pamo != NULL ? &pamo->amo_moModelObject : NULL;
  }
  // The body positions 1 to 13 that carry an attachment.
  static std::set<INDEX> Carried(CModelObject *pmo)
  {
    std::set<INDEX> ai;
    for (INDEX i = 1; i <= 13; i++) {
      if (pmo->GetAttachmentModel(i) != NULL) {
        ai.insert(i);
      }
    }
    return ai;
  }
  // The player as the animator reads it after its tick: wanted and current speed, turning.
  void Moving(const FLOAT3D &vDesired, const FLOAT3D &vCurrent, FLOAT fHeading)
  {
    Property<FLOAT3D>(m_pplr, MOV_DESIRED) = vDesired;
    Property<FLOAT3D>(m_pplr, MOV_CURRENT) = vCurrent;
    Property<ANGLE3D>(m_pplr, MOV_ROTATION) = ANGLE3D(fHeading, 0, 0);
  }
  // Ticks until the animator's property drops, at most ctMax; how many it took.
  INDEX TicksUntilCleared(ULONG ulID, INDEX ctMax)
  {
    INDEX ct = 0;
    while (An<BOOL>(ulID) && ct < ctMax) {
      Step();
      ct++;
    }
    return ct;
  }
};

/*-------------------------------------------------------------------------- the class */

TEST_F(PlayerAnimatorTest, ClassTablesAndEvents)
{
  const CDLLEntityClass &decAnimator = *m_pan->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decAnimator.dec_ctComponents, 85);
  std::vector<ULONG> aulIDs;
  for (INDEX i = 0; i < decAnimator.dec_ctProperties; i++) {
    aulIDs.push_back(decAnimator.dec_aepProperties[i].ep_ulID);
  }
  std::vector<ULONG> aulExpected = {0x19601, 0x19605, 0x19606, 0x19607, 0x19608, 0x19609, 0x1960A, 0x1960B, 0x1960C,
                                    0x1960D, 0x1960E, 0x1960F, 0x19610, 0x19613, 0x19611, 0x19612, 0x19614};
  for (ULONG ul : {0x19615, 0x19616, 0x19617, 0x1961B, 0x1961C, 0x1961D, 0x1961E, 0x1961F, 0x19620, 0x19621, 0x19622,
                   0x19623, 0x19624, 0x19625, 0x19626, 0x19627, 0x196FF}) {
    aulExpected.push_back(ul);
  }
  EXPECT_EQ(aulIDs, aulExpected);
  EXPECT_EQ(decAnimator.dec_aecComponents[0].ec_slID, 0x19601);
  EXPECT_EQ(decAnimator.dec_aecComponents[84].ec_slID, 0x196FB);
  EXPECT_EQ(CPlayerWeaponsEffects_DLLClass.dec_ctProperties, 3);
  EXPECT_EQ(CPlayerWeaponsEffects_DLLClass.dec_ctComponents, 4);
  EXPECT_EQ(EAnimatorInit().ee_slEvent, 0x1960000);
  EXPECT_EQ(EWeaponEffectInit().ee_slEvent, 0x1950000);
  // the copy holds the player
  EAnimatorInit eai;
  eai.penPlayer = m_pplr;
  CEntityEvent *peeCopy = eai.MakeCopy();
  EXPECT_EQ((CEntity *)((EAnimatorInit *)peeCopy)->penPlayer, m_pplr);
  delete peeCopy;
  // the defaults of a fresh animator
  EXPECT_EQ(An<INDEX>(AN_WEAPONLAST), (INDEX)Weapons()->m_iCurrentWeapon);   // set when the player started
  EXPECT_EQ(An<INDEX>(AN_FLARE), 1);
  EXPECT_EQ(An<INDEX>(AN_SECONDFLARE), 1);
  EXPECT_NE(m_pan->GetFlags() & ENF_CROSSESLEVELS, 0u);
  // its wait takes reminders and no event it does not name, and goes on waiting
  EReminder er;
  er.iValue = 3;
  An<BOOL>(AN_CHANGEWEAPON) = TRUE;
  EXPECT_TRUE(m_pan->HandleEvent(er));
  EXPECT_FALSE(An<BOOL>(AN_CHANGEWEAPON));
  EXPECT_FALSE(m_pan->HandleEvent(ETrigger()));
  EXPECT_FALSE(m_pan->HandleEvent(ETimer()));
  An<BOOL>(AN_CHANGEWEAPON) = TRUE;
  EXPECT_TRUE(m_pan->HandleEvent(er));
  EXPECT_FALSE(An<BOOL>(AN_CHANGEWEAPON));
}

/*-------------------------------------------------------------------------- the legs */

// Standing, crouched and swimming, by the wanted and the current speed (forward is -z) and the turn.
TEST_F(PlayerAnimatorTest, LegsFollowTheMovement)
{
  const struct {
    const char *strCase;
    BOOL bCrouch, bSwim;
    FLOAT3D vDesired, vCurrent;
    FLOAT fHeading;
    INDEX iLegs;
    bool bActivity;
  } acases[] = {
      {"run", FALSE, FALSE, V(0, 0, -8), V(0, 0, -6), 0, 8, true},
      {"run back", FALSE, FALSE, V(0, 0, 8), V(0, 0, 6), 0, 3, true},
      {"walk", FALSE, FALSE, V(0, 0, -3), V(0, 0, -3), 0, 9, true},
      {"walk back", FALSE, FALSE, V(0, 0, 3), V(0, 0, 3), 0, 2, true},
      {"held back by a wall", FALSE, FALSE, V(0, 0, -8), V(0, 0, -1), 0, 1, false},
      {"turn", FALSE, FALSE, V(0, 0, 0), V(0, 0, 0), 30, 6, true},
      {"turn the other way", FALSE, FALSE, V(0, 0, 0), V(0, 0, 0), -30, 7, true},
      {"idle", FALSE, FALSE, V(0, 0, 0), V(0, 0, 0), 0.4f, 1, false},
      {"crouched forward", TRUE, FALSE, V(0, 0, -3), V(0, 0, -3), 0, 15, true},
      {"crouched back", TRUE, FALSE, V(0, 0, 3), V(0, 0, 3), 0, 16, true},
      {"crouched turn", TRUE, FALSE, V(0, 0, 0), V(0, 0, 0), 30, 13, true},
      {"crouched turn the other way", TRUE, FALSE, V(0, 0, 0), V(0, 0, 0), -30, 14, true},
      {"crouched idle", TRUE, FALSE, V(0, 0, 0), V(0, 0, 0), 0, 12, false},
      {"swimming", FALSE, TRUE, V(0, 0, -2), V(0, 0, -2), 0, 17, false},
      {"floating", FALSE, TRUE, V(0, 0, -2), V(0, 0, -0.5f), 0, 18, false},
  };
  for (const auto &c : acases) {
    An<BOOL>(AN_CROUCH) = c.bCrouch;
    An<BOOL>(AN_SWIM) = c.bSwim;
    An<BOOL>(AN_ONGROUND) = TRUE;
    Legs().PlayAnim(0, 0);
    Moving(c.vDesired, c.vCurrent, c.fHeading);
    // the last activity only from the legs' choice, not from the wish to move
    An<FLOAT>(AN_ACTIVITY) = -1.0f;
    Property<FLOAT3D>(m_pplr, MOV_DESIRED) = c.vDesired;
    m_pan->AnimatePlayer();
    EXPECT_EQ(Legs().GetAnim(), c.iLegs) << c.strCase;
    if (c.vDesired.Length() < 0.01f && fabsf(c.fHeading) < 0.01f) {
      EXPECT_EQ(An<FLOAT>(AN_ACTIVITY) == _pTimer->CurrentTick(), c.bActivity) << c.strCase;
    }
  }
  // the movement animations loop without restarting one already playing
  EXPECT_NE(Legs().ao_ulPlayFlags & APF_LOOPING, 0u);
}

// A jump: 4 on the jump's tick, 5 on the first tick with ground below, then nothing new until
// the landing's reminder.
TEST_F(PlayerAnimatorTest, JumpAndLanding)
{
  m_pa.pa_vTranslation = V(0, 10, 0);
  INDEX ct = 0;
  const FLOAT tmBefore = m_pplr->en_tmJumped;
  while (m_pplr->en_tmJumped == tmBefore && ct < 10) {
    Step();
    ct++;
  }
  ASSERT_NE(m_pplr->en_tmJumped, tmBefore);
  m_pa.pa_vTranslation = V(0, 0, 0);
  // it took off in the tick's move: the next tick's actions see it
  Step();
  EXPECT_EQ(Legs().GetAnim(), 4);
  EXPECT_FALSE(An<BOOL>(AN_ONGROUND));
  EXPECT_EQ(m_pplr->en_penReference, nullptr);
  // in the air: nothing new
  INDEX ctAir = 0;
  while (m_pplr->en_penReference == NULL && ctAir < 60) {
    EXPECT_EQ(Legs().GetAnim(), 4) << ctAir;
    Step();
    ctAir++;
  }
  ASSERT_GT(ctAir, 1);
  // the ground found in the move: the next tick's actions land
  EXPECT_EQ(Legs().GetAnim(), 4);
  Step();
  EXPECT_EQ(Legs().GetAnim(), 5);
  EXPECT_TRUE(An<BOOL>(AN_ONGROUND));
  EXPECT_TRUE(An<BOOL>(AN_WAITJUMP));
  // the landing plays out although the player would walk; its reminder comes after its length
  const FLOAT tmLanded = _pTimer->CurrentTick();
  const FLOAT tmLength = Legs().GetAnimLength(5);
  m_pa.pa_vTranslation = V(0, 0, -10);
  while (An<BOOL>(AN_WAITJUMP) && _pTimer->CurrentTick() < tmLanded + 2.0f) {
    EXPECT_EQ(Legs().GetAnim(), 5);
    Step();
  }
  EXPECT_NEAR(_pTimer->CurrentTick() - tmLanded, tmLength, 0.051f);
  Steps(3);
  EXPECT_EQ(Legs().GetAnim(), 8);   // running forward
}

// Each crouch counts until its reminder; movement animations wait for all of them. A respawn in
// between leaves the counts at 0 when the reminders come.
TEST_F(PlayerAnimatorTest, CrouchesFreezeTheLegsUntilTheirReminders)
{
  const FLOAT tmLength = Legs().GetAnimLength(10);
  m_pan->Crouch();
  EXPECT_EQ(Legs().GetAnim(), 10);
  Step();
  m_pan->Crouch();
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 2);
  INDEX ct = 0;
  while (An<BOOL>(AN_CROUCHWAIT) == 2 && ct < 20) {
    Step();
    ct++;
  }
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 1);
  EXPECT_EQ(Legs().GetAnim(), 10);   // the second still plays
  ct = TicksUntilCleared(AN_CROUCHWAIT, 20);
  EXPECT_LE(ct, 2);
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 0);
  Step();
  EXPECT_EQ(Legs().GetAnim(), 12);   // crouched standing
  EXPECT_GT(tmLength, 0.0f);

  // rising, then a respawn before the reminders
  m_pan->Rise();
  m_pan->Crouch();
  m_pan->Initialize();
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 0);
  EXPECT_EQ(An<BOOL>(AN_RISEWAIT), 0);
  Steps((INDEX)(tmLength / _pTimer->TickQuantum) + 3);
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 0);
  EXPECT_EQ(An<BOOL>(AN_RISEWAIT), 0);
  EXPECT_EQ(Legs().GetAnim(), 1);   // standing idle: not frozen
}

// Old demos keep the crouch through swimming and standing (before 3) and falling (before 7).
TEST_F(PlayerAnimatorTest, OldDemosKeepTheCrouch)
{
  const struct {
    INDEX iVersion;
    bool bSwimKeeps, bStandKeeps, bFallKeeps;
  } acases[] = {{2, true, true, true}, {6, false, false, true}, {10, false, false, false}};
  for (const auto &c : acases) {
    _pNetwork->nl_iGameVersion = c.iVersion;
    An<BOOL>(AN_CROUCH) = TRUE;
    m_pan->Swim();
    EXPECT_EQ(An<BOOL>(AN_CROUCH) != 0, c.bSwimKeeps) << c.iVersion;
    EXPECT_TRUE(An<BOOL>(AN_SWIM));
    An<BOOL>(AN_CROUCH) = TRUE;
    m_pan->Stand();
    EXPECT_EQ(An<BOOL>(AN_CROUCH) != 0, c.bStandKeeps) << c.iVersion;
    EXPECT_FALSE(An<BOOL>(AN_SWIM));
    An<BOOL>(AN_CROUCH) = TRUE;
    m_pan->Fall();
    EXPECT_EQ(An<BOOL>(AN_CROUCH) != 0, c.bFallKeeps) << c.iVersion;
    EXPECT_FALSE(An<BOOL>(AN_ONGROUND));
    EXPECT_EQ(Legs().GetAnim(), 4);
  }
  _pNetwork->nl_iGameVersion = 10;
  // with animating off nothing changes
  Property<BOOL>(m_pan, 0x19612) = TRUE;
  An<BOOL>(AN_CROUCH) = TRUE;
  m_pan->Stand();
  m_pan->Crouch();
  EXPECT_TRUE(An<BOOL>(AN_CROUCH));
  EXPECT_EQ(An<BOOL>(AN_CROUCHWAIT), 0);
  Property<BOOL>(m_pan, 0x19612) = FALSE;
}

/*-------------------------------------------------------------------------- the body */

// The templates by weapon group, swimming adding 6 to the light group and 5 to the others; no
// template past the last weapon.
TEST_F(PlayerAnimatorTest, BodyTemplatesByWeaponGroup)
{
  const struct {
    INDEX iWeapon;
    BOOL bSwim;
    INDEX iBody;   // -1: left as it was
  } acases[] = {
      {WEAPON_COLT, FALSE, 1},         {WEAPON_DOUBLECOLT, TRUE, 7},  {WEAPON_TOMMYGUN, FALSE, 13},
      {WEAPON_SNIPER, TRUE, 18},       {WEAPON_MINIGUN, FALSE, 23},   {WEAPON_IRONCANNON, TRUE, 28},
      {WEAPON_CHAINSAW, FALSE, 23},    {WEAPON_LAST, FALSE, -1},
  };
  for (const auto &c : acases) {
    Hold(c.iWeapon);
    An<BOOL>(AN_SWIM) = c.bSwim;
    Body()->PlayAnim(40, 0);
    m_pan->BodyStillAnimation();
    EXPECT_EQ(Body()->GetAnim(), c.iBody >= 0 ? c.iBody : 40) << c.iWeapon;
    if (c.iBody >= 0) {
      EXPECT_EQ(An<FLOAT>(AN_BODYANIMTIME), Body()->GetAnimLength(c.iBody));
    }
  }
  An<BOOL>(AN_SWIM) = FALSE;
  // a shot while swimming adds the same
  Hold(WEAPON_COLT);
  An<BOOL>(AN_SWIM) = TRUE;
  m_pan->FireAnimation(26, 0);
  EXPECT_EQ(Body()->GetAnim(), 32);
  Hold(WEAPON_ROCKETLAUNCHER);
  m_pan->FireAnimation(26, 0);
  EXPECT_EQ(Body()->GetAnim(), 31);
  An<BOOL>(AN_SWIM) = FALSE;
}

// While a shot's or a change's animation runs the templates change nothing; a one-shot shot ends
// by its reminder unless a later one moved its end on; a looping one holds until it is turned off.
TEST_F(PlayerAnimatorTest, FireAndChangeAnimationsGuardTheBody)
{
  Hold(WEAPON_TOMMYGUN);
  m_pan->FireAnimation(26, 0);
  EXPECT_TRUE(An<BOOL>(AN_ATTACKING));
  EXPECT_EQ(Body()->GetAnim(), 26);
  const FLOAT tmLength = Body()->GetAnimLength(26);
  EXPECT_FLOAT_EQ(An<FLOAT>(AN_ATTACKINGDUE), _pTimer->CurrentTick() + tmLength);
  m_pan->BodyStillAnimation();
  m_pan->BodyWalkAnimation();
  m_pan->SetBodyAnimation(3, 0);
  EXPECT_EQ(Body()->GetAnim(), 26);
  // a second shot a tick later: the first one's reminder leaves the attack on
  Step();
  EXPECT_EQ(Body()->GetAnim(), 26);
  m_pan->FireAnimation(27, 0);
  const FLOAT tmSecondDue = An<FLOAT>(AN_ATTACKINGDUE);
  while (_pTimer->CurrentTick() < tmSecondDue - 0.001f) {
    EXPECT_TRUE(An<BOOL>(AN_ATTACKING)) << _pTimer->CurrentTick();
    Step();
  }
  Step();
  EXPECT_FALSE(An<BOOL>(AN_ATTACKING));
  Step();
  EXPECT_EQ(Body()->GetAnim(), 13);   // the still animation again

  // looping: held past its length until turned off
  m_pan->FireAnimation(17, APF_LOOPING);
  Steps((INDEX)(Body()->GetAnimLength(17) / _pTimer->TickQuantum) * 3);
  EXPECT_TRUE(An<BOOL>(AN_ATTACKING));
  EXPECT_EQ(Body()->GetAnim(), 17);
  m_pan->FireAnimationOff();
  EXPECT_FALSE(An<BOOL>(AN_ATTACKING));

  // a change: lowered, then raised with a reminder that ends the guard
  m_pan->BodyPushAnimation();
  EXPECT_EQ(Body()->GetAnim(), 14);
  EXPECT_TRUE(An<BOOL>(AN_CHANGEWEAPON));
  m_pan->BodyStillAnimation();
  EXPECT_EQ(Body()->GetAnim(), 14);
  m_pan->BodyPullAnimation();
  EXPECT_EQ(Body()->GetAnim(), 15);
  EXPECT_TRUE(An<BOOL>(AN_CHANGEWEAPON));
  const INDEX ct = TicksUntilCleared(AN_CHANGEWEAPON, 40);
  EXPECT_NEAR(ct * _pTimer->TickQuantum, Body()->GetAnimLength(15), 0.051f);
  // the items' animations
  m_pan->BodyPullItemAnimation();
  EXPECT_EQ(Body()->GetAnim(), Body()->GetAnimsCt() > 46 ? 46 : 0);
  EXPECT_TRUE(An<BOOL>(AN_CHANGEWEAPON));
  EXPECT_TRUE(Carried(Body()).empty());
}

// More than 10 s without activity: one EBoringWeapon every 10 s.
TEST_F(PlayerAnimatorTest, BoredomEveryTenSeconds)
{
  CProbe *pprWeapons = Probe();
  Property<CEntityPointer>(m_pplr, PLR_WEAPONS) = pprWeapons;
  const FLOAT tmStart = An<FLOAT>(AN_ACTIVITY);
  Steps(430);
  ASSERT_EQ(pprWeapons->Count(0x1920002), 2);
  std::vector<FLOAT> atm;
  for (size_t i = 0; i < pprWeapons->pr_apeeEvents.size(); i++) {
    if (pprWeapons->pr_apeeEvents[i]->ee_slEvent == 0x1920002) {
      atm.push_back(pprWeapons->pr_atmTimes[i]);
    }
  }
  EXPECT_GT(atm[0] - tmStart, 10.0f);
  EXPECT_LE(atm[0] - tmStart, 10.11f);
  EXPECT_NEAR(atm[1] - atm[0], 10.05f, 0.06f);
}

/*-------------------------------------------------------------------------- the view */

// Walking sways in steps of 0.35 between -1 and 1; flag 0x40 removes the banking but not the
// swimming sway or the eye damping.
TEST_F(PlayerAnimatorTest, WalkingSwayAndNoBobbing)
{
  m_pa.pa_vTranslation = V(0, 0, -6);
  std::vector<FLOAT> afBanking;
  for (INDEX i = 0; i < 20; i++) {
    Step();
    afBanking.push_back(An<FLOAT>(AN_BANKING));
  }
  EXPECT_TRUE(An<BOOL>(AN_MOVING));
  FLOAT fMin = 1.0f, fMax = -1.0f;
  for (size_t i = 1; i < afBanking.size(); i++) {
    const FLOAT fStep = fabsf(afBanking[i] - afBanking[i - 1]);
    EXPECT_TRUE(fabsf(fStep - 0.35f) < 1e-4f || fabsf(afBanking[i]) == 1.0f) << i << " " << afBanking[i];
    fMin = std::min(fMin, afBanking[i]);
    fMax = std::max(fMax, afBanking[i]);
  }
  EXPECT_EQ(fMin, -1.0f);
  EXPECT_EQ(fMax, 1.0f);
  CPlacement3D plView(V(0, 0, 0), ANGLE3D(0, 0, 0));
  _pTimer->SetLerp(1.0f);
  m_pan->ChangeView(plView);
  EXPECT_NE(plView.pl_aOrientation(3), 0.0f);

  // no bobbing: the banking stays 0 and the view does not bank
  ((CPlayerSettings *)m_pplr->en_pcCharacter.pc_aubAppearance)->ps_ulFlags |= PSF_NOBOBBING;
  Steps(4);
  EXPECT_EQ(An<FLOAT>(AN_BANKING), 0.0f);
  plView = CPlacement3D(V(0, 0, 0), ANGLE3D(0, 0, 0));
  m_pan->ChangeView(plView);
  EXPECT_EQ(plView.pl_aOrientation(3), 0.0f);
  // but the swimming sway and the damped eyes stay
  An<BOOL>(AN_SWIM) = TRUE;
  An<FLOAT>(AN_EYES) = 0.05f;
  Property<FLOAT>(m_pan, 0x19615) = 0.05f;
  plView = CPlacement3D(V(0, 0, 0), ANGLE3D(0, 0, 0));
  m_pan->ChangeView(plView);
  const double t = _pTimer->GetLerpedCurrentTick();
  EXPECT_NEAR(plView.pl_aOrientation(1), 2.0 * sin(0.9 * t), 1e-4);
  EXPECT_NEAR(plView.pl_aOrientation(3), 2.0 * sin(2.5 * t), 1e-4);
  EXPECT_NEAR(plView.pl_vPosition(2), 0.05f, 1e-6f);
  An<BOOL>(AN_SWIM) = FALSE;
}

// The damped offsets stay within their limits: -0.4 .. 0.1 on the ground, +-0.1 in water; the
// weapon follows only downward moves; tunables out of range are clamped in place.
TEST_F(PlayerAnimatorTest, DampedEyesStayWithinTheirLimits)
{
  const struct {
    BOOL bSwim;
    FLOAT fRise;   // the player's rise since the tick before
    FLOAT fEyes, fWeapon;
  } acases[] = {
      {FALSE, 5.0f, -0.4f, 0.0f}, {FALSE, -5.0f, 0.1f, 0.1f},
      {TRUE, 5.0f, -0.1f, 0.0f},  {TRUE, -5.0f, 0.1f, 0.1f},
  };
  const FLOAT3D vPlayer = m_pplr->GetPlacement().pl_vPosition;
  for (const auto &c : acases) {
    An<BOOL>(AN_SWIM) = c.bSwim;
    An<FLOAT>(AN_EYES) = An<FLOAT>(AN_WEAPONY) = 0.0f;
    Property<FLOAT>(m_pan, 0x19617) = Property<FLOAT>(m_pan, 0x1961D) = 0.0f;
    An<FLOAT3D>(AN_LASTPOSITION) = vPlayer - V(0, c.fRise, 0);
    m_pan->AnimateSoftEyes();
    EXPECT_FLOAT_EQ(An<FLOAT>(AN_EYES), c.fEyes) << c.bSwim << " " << c.fRise;
    EXPECT_FLOAT_EQ(An<FLOAT>(AN_WEAPONY), c.fWeapon) << c.bSwim << " " << c.fRise;
  }
  An<BOOL>(AN_SWIM) = FALSE;
  // a small step down settles back toward 0
  An<FLOAT>(AN_EYES) = 0.0f;
  Property<FLOAT>(m_pan, 0x19617) = 0.0f;
  An<FLOAT3D>(AN_LASTPOSITION) = vPlayer + V(0, 0.05f, 0);
  m_pan->AnimateSoftEyes();
  const FLOAT fFirst = An<FLOAT>(AN_EYES);
  EXPECT_GT(fFirst, 0.0f);
  EXPECT_LT(fFirst, 0.05f);
  // the tunables
  plr_fViewDampFactor = 1.5f;
  plr_fViewDampLimitGroundUp = -1.0f;
  plr_fViewDampLimitGroundDn = 3.0f;
  plr_fViewDampLimitWater = -0.5f;
  m_pan->AnimateSoftEyes();
  EXPECT_EQ(plr_fViewDampFactor, 1.0f);
  EXPECT_EQ(plr_fViewDampLimitGroundUp, 0.0f);
  EXPECT_EQ(plr_fViewDampLimitGroundDn, 2.0f);
  EXPECT_EQ(plr_fViewDampLimitWater, 0.0f);
}

// The living player's body turns with the view and banks four times as much, the head banks with
// it, both within 5 degrees; a dead player's stand straight.
TEST_F(PlayerAnimatorTest, BodyAndHeadFollowTheView)
{
  CAttachmentModelObject *pamoBody = Legs().GetAttachmentModel(0);
  ASSERT_NE(pamoBody, nullptr);
  CAttachmentModelObject *pamoHead = pamoBody->amo_moModelObject.GetAttachmentModel(0);
  ASSERT_NE(pamoHead, nullptr);
  const struct {
    ANGLE3D aView, aBody, aHead;
  } acases[] = {
      {ANGLE3D(30, 10, 1), ANGLE3D(30, 10, 4), ANGLE3D(0, 0, 4)},
      {ANGLE3D(-20, -5, 3), ANGLE3D(-20, -5, 5), ANGLE3D(0, 0, 5)},
      {ANGLE3D(0, 0, -2), ANGLE3D(0, 0, -5), ANGLE3D(0, 0, -5)},
  };
  for (const auto &c : acases) {
    CPlacement3D plView(V(0, 0, 0), c.aView);
    m_pan->BodyAndHeadOrientation(plView);
    EXPECT_EQ(pamoBody->amo_plRelative.pl_aOrientation, c.aBody) << c.aView(1);
    EXPECT_EQ(pamoHead->amo_plRelative.pl_aOrientation, c.aHead) << c.aView(1);
  }
  m_pplr->SetFlags(m_pplr->GetFlags() & ~ENF_ALIVE);
  CPlacement3D plView(V(0, 0, 0), ANGLE3D(30, 10, 1));
  m_pan->BodyAndHeadOrientation(plView);
  EXPECT_EQ(pamoBody->amo_plRelative.pl_aOrientation, ANGLE3D(0, 0, 0));
  EXPECT_EQ(pamoHead->amo_plRelative.pl_aOrientation, ANGLE3D(0, 0, 0));
  m_pplr->SetFlags(m_pplr->GetFlags() | ENF_ALIVE);
}

/*-------------------------------------------------------------------------- weapon models */

TEST_F(PlayerAnimatorTest, WeaponTreesOnTheBody)
{
  auto Switch = [&](INDEX iWeapon) {
    m_pan->RemoveWeapon();
    Hold(iWeapon);
    m_pan->SetWeapon();
  };
  const struct {
    INDEX iWeapon;
    std::set<INDEX> aiPositions;
  } acases[] = {
      {WEAPON_KNIFE, {2}},     {WEAPON_COLT, {1}},          {WEAPON_DOUBLECOLT, {1, 12}}, {WEAPON_SINGLESHOTGUN, {3}},
      {WEAPON_DOUBLESHOTGUN, {4}}, {WEAPON_TOMMYGUN, {6}},  {WEAPON_MINIGUN, {10}},      {WEAPON_ROCKETLAUNCHER, {11}},
      {WEAPON_GRENADELAUNCHER, {8}}, {WEAPON_CHAINSAW, {10}}, {WEAPON_FLAMER, {5}},      {WEAPON_LASER, {9}},
      {WEAPON_SNIPER, {5}},    {WEAPON_IRONCANNON, {7}},    {WEAPON_NONE, {}},           {WEAPON_LAST, {}},
  };
  CAttachmentModelObject *pamoHead = BodyRen()->GetAttachmentModel(0);
  for (const auto &c : acases) {
    Switch(c.iWeapon);
    EXPECT_EQ(Carried(Body()), c.aiPositions) << c.iWeapon;
    EXPECT_EQ(Carried(BodyRen()), c.aiPositions) << c.iWeapon;
    EXPECT_EQ(An<INDEX>(AN_WEAPONLAST), c.iWeapon);
  }
  // the head of the rendered appearance stays as it was
  EXPECT_EQ(BodyRen()->GetAttachmentModel(0), pamoHead);
  // the trees below: the colt's flare, the minigun's barrels
  Switch(WEAPON_DOUBLECOLT);
  EXPECT_NE(Legs().GetAttachmentModelList(0, 12, 0, 0, -1), nullptr);
  EXPECT_NE(Legs().GetAttachmentModelList(0, 1, 2, -1), nullptr);
  EXPECT_NE(m_pplr->m_moAppearance.GetAttachmentModelList(0, 12, 0, 0, -1), nullptr);
  Switch(WEAPON_TOMMYGUN);
  Switch(WEAPON_MINIGUN);
  CAttachmentModelObject *pamoBarrels = Legs().GetAttachmentModelList(0, 10, 1, -1);
  ASSERT_NE(pamoBarrels, nullptr);
  EXPECT_NE(pamoBarrels->amo_moModelObject.mo_toReflection.GetData(), nullptr);
  EXPECT_NE(pamoBarrels->amo_moModelObject.mo_toSpecular.GetData(), nullptr);
  EXPECT_EQ(pamoBarrels->amo_moModelObject.mo_toBump.GetData(), nullptr);
  // its barrels turn with the weapons' lerped angle
  Weapons()->m_fMiniGunAngleLast = 10.0f;
  Weapons()->m_fMiniGunAngle = 30.0f;
  _pTimer->SetLerp(0.5f);
  m_pan->OnPreRender();
  EXPECT_FLOAT_EQ(pamoBarrels->amo_plRelative.pl_aOrientation(3), 20.0f);
  _pTimer->SetLerp(1.0f);

  // an attachment both have follows the body's placement and animation
  CAttachmentModelObject *pamoGun = Body()->GetAttachmentModel(10);
  pamoGun->amo_plRelative.pl_vPosition = V(0.1f, 0.2f, 0.3f);
  pamoGun->amo_moModelObject.PlayAnim(3, 0);
  m_pan->SyncWeapon();
  CAttachmentModelObject *pamoGunRen = BodyRen()->GetAttachmentModel(10);
  EXPECT_EQ(pamoGunRen->amo_plRelative.pl_vPosition, V(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(pamoGunRen->amo_moModelObject.GetAnim(), 3);
  // the held item at 13, and away again
  m_pan->SetItem(NULL);
  EXPECT_EQ(Carried(Body()), (std::set<INDEX>{10, 13}));
  EXPECT_EQ(Carried(BodyRen()), (std::set<INDEX>{10, 13}));
  m_pan->BodyRemoveItem();
  EXPECT_EQ(Carried(BodyRen()), (std::set<INDEX>{10}));
  // a given item: its copy, unstretched and in place
  CModelObject moItem;
  moItem.Copy(pamoBarrels->amo_moModelObject);
  moItem.mo_Stretch = V(3, 3, 3);
  m_pan->SetItem(&moItem);
  CAttachmentModelObject *pamoItem = Body()->GetAttachmentModel(13);
  ASSERT_NE(pamoItem, nullptr);
  EXPECT_EQ(pamoItem->amo_moModelObject.GetData(), moItem.GetData());
  EXPECT_EQ(pamoItem->amo_moModelObject.mo_Stretch, V(1, 1, 1));
  EXPECT_EQ(pamoItem->amo_plRelative.pl_vPosition, V(0, 0, 0));
  m_pan->BodyRemoveItem();
}

// An appearance without a body: every body and attachment operation is skipped.
TEST_F(PlayerAnimatorTest, NoBodyNoOperation)
{
  Legs().RemoveAttachmentModel(0);
  ASSERT_EQ(Body(), nullptr);
  const INDEX ctRen = (INDEX)Carried(BodyRen()).size();
  Hold(WEAPON_DOUBLECOLT);
  m_pan->RemoveWeapon();
  m_pan->SetWeapon();
  m_pan->SyncWeapon();
  m_pan->SetItem(NULL);
  m_pan->BodyRemoveItem();
  m_pan->BodyStillAnimation();
  m_pan->FireAnimation(26, 0);
  m_pan->BodyPushAnimation();
  m_pan->BodyPullAnimation();
  m_pan->BodyPickItemAnimation();
  An<INDEX>(AN_FLARE) = 2;
  m_pan->OnPreRender();
  CPlacement3D plView(V(0, 0, 0), ANGLE3D(10, 0, 0));
  m_pan->BodyAndHeadOrientation(plView);
  m_pan->Initialize();
  EXPECT_FALSE(An<BOOL>(AN_ATTACKING));
  EXPECT_EQ((INDEX)Carried(BodyRen()).size(), ctRen);
  Steps(10);
}

// An animator whose player is gone from it, or of another class, and a player without weapons
// (as a saved game may hold them): every step runs, reading no player and no weapons.
TEST_F(PlayerAnimatorTest, NoPlayerOrWeaponsNoOperation)
{
  const ULONG AN_PLAYER = 0x19601;
  CEntity *penBase = Create("WorldBase");
  for (CEntity *penOwner : {(CEntity *)NULL, penBase}) {
    SCOPED_TRACE(penOwner == NULL ? "no player" : "another class");
    An<CEntityPointer>(AN_PLAYER) = penOwner;
    m_pan->AnimatePlayer();
    m_pan->SetWeapon();
    m_pan->SyncWeapon();
    m_pan->FireAnimation(26, 0);
    m_pan->FireAnimationOff();
    An<INDEX>(AN_FLARE) = 2;
    m_pan->OnPreRender();
    CPlacement3D plView(V(0, 0, 0), ANGLE3D(10, 0, 0));
    m_pan->BodyAndHeadOrientation(plView);
    m_pan->Precache();
  }
  An<CEntityPointer>(AN_PLAYER) = m_pplr;
  Property<CEntityPointer>(m_pplr, PLR_WEAPONS) = NULL;
  m_pan->SetWeapon();
  m_pan->SyncWeapon();
  m_pan->FireAnimation(26, 0);
  m_pan->OnPreRender();
  m_pan->Precache();
  Steps(10);
  EXPECT_FALSE(m_pplr->GetFlags() & ENF_DELETED);
}

/*-------------------------------------------------------------------------- flares */

// A shot's flare shows for at least a tick on the weapon's position; the left colt's hides on the
// render after the one that showed it.
TEST_F(PlayerAnimatorTest, FlaresShowAndHide)
{
  const struct {
    INDEX iWeapon;
    INDEX ai[3];
  } acases[] = {
      {WEAPON_COLT, {1, 0, 0}},     {WEAPON_SINGLESHOTGUN, {3, 1, 0}}, {WEAPON_DOUBLESHOTGUN, {4, 1, 0}},
      {WEAPON_TOMMYGUN, {6, 0, 0}}, {WEAPON_MINIGUN, {10, 0, 0}},      {WEAPON_SNIPER, {5, 0, 0}},
  };
  for (const auto &c : acases) {
    m_pan->RemoveWeapon();
    Hold(c.iWeapon);
    m_pan->SetWeapon();
    // the weapons may rebuild the tree in their tick: the flare is looked up each time
    auto Flare = [&]() { return Legs().GetAttachmentModelList(0, c.ai[0], c.ai[1], c.ai[2], -1); };
    ASSERT_NE(Flare(), nullptr) << c.iWeapon;
    Flare()->amo_moModelObject.StretchModel(V(0, 0, 0));
    An<INDEX>(AN_FLARE) = 2;
    m_pan->OnPreRender();
    EXPECT_EQ(An<INDEX>(AN_FLARE), 1);
    EXPECT_EQ(An<FLOAT>(AN_FLAREADDED), _pTimer->CurrentTick());
    EXPECT_EQ(Flare()->amo_moModelObject.mo_Stretch, V(1, 1, 1)) << c.iWeapon;
    // shown through the tick after, hidden in the one after that
    Step();
    m_pan->OnPreRender();
    ASSERT_NE(Flare(), nullptr) << c.iWeapon;
    EXPECT_EQ(Flare()->amo_moModelObject.mo_Stretch, V(1, 1, 1)) << c.iWeapon;
    Step();
    m_pan->OnPreRender();
    ASSERT_NE(Flare(), nullptr) << c.iWeapon;
    EXPECT_EQ(Flare()->amo_moModelObject.mo_Stretch, V(0, 0, 0)) << c.iWeapon;
  }
  // the left colt
  m_pan->RemoveWeapon();
  Hold(WEAPON_DOUBLECOLT);
  m_pan->SetWeapon();
  CAttachmentModelObject *pamoLeft = Legs().GetAttachmentModelList(0, 12, 0, 0, -1);
  ASSERT_NE(pamoLeft, nullptr);
  An<INDEX>(AN_SECONDFLARE) = 2;
  m_pan->OnPreRender();
  EXPECT_EQ(An<INDEX>(AN_SECONDFLARE), 1);
  EXPECT_EQ(pamoLeft->amo_moModelObject.mo_Stretch, V(1, 1, 1));
  m_pan->OnPreRender();
  EXPECT_EQ(pamoLeft->amo_moModelObject.mo_Stretch, V(0, 0, 0));
}

/*-------------------------------------------------------------------------- precache */

TEST_F(PlayerAnimatorTest, PrecacheByOwnedWeapons)
{
  CDLLEntityClass &dec = *m_pan->en_pecClass->ecl_pdecDLLClass;
  CPlayerAnimator_Precache(0x3FFF);
  auto Obtained = [&](ULONG ulMask) {
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      if (dec.dec_aecComponents[i].ec_ectType != ECT_CLASS) {
        dec.dec_aecComponents[i].Release();
      }
    }
    CPlayerAnimator_Precache(ulMask);
    std::set<INDEX> aiObtained;
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      const CEntityComponent &ec = dec.dec_aecComponents[i];
      if (ec.ec_ectType != ECT_CLASS && ec.ec_pvData != NULL) {
        aiObtained.insert(ec.ec_slID - (406 << 8));
      }
    }
    return aiObtained;
  };
  const std::set<INDEX> aiCommon = {0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD2, 0xD3, 0xD4, 0xFA, 0xFB, 0xB4, 0xB5};
  auto With = [&](std::initializer_list<INDEX> ai) {
    std::set<INDEX> aiAll = aiCommon;
    aiAll.insert(ai.begin(), ai.end());
    return aiAll;
  };
  const struct {
    ULONG ulMask;
    std::set<INDEX> aiExpected;
  } acases[] = {
      {0x0, aiCommon},
      {0x2, With({0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24})},
      {0x4, aiCommon},
      {0x2000, With({0xAA, 0xAB, 0xAD})},
      {0x400, With({0x82, 0x83, 0x84, 0x85, 0x86, 0x87})},
      {0x40, With({0x50, 0x51, 0x52, 0x53, 0x54, 0x63})},
  };
  for (const auto &c : acases) {
    EXPECT_EQ(Obtained(c.ulMask), c.aiExpected) << std::hex << c.ulMask;
  }
  // the shells come with it
  CDLLEntityClass &decShells = CPlayerWeaponsEffects_DLLClass;
  for (INDEX i = 0; i < decShells.dec_ctComponents; i++) {
    EXPECT_NE(decShells.dec_aecComponents[i].ec_pvData, nullptr) << i;
  }
}

}  // namespace

}  // namespace playeranimatortests
