// The twister and its spinner: their records and states, the twister's start, wandering, catching
// and fade, and what a spinner does to what it was hung on.

#include "BossProjectileRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Weapons/Spinner.h>
#include <Felmor/Weapons/Twister.h>

#include <cmath>

using namespace felmortest;

namespace {

// Drives twisters and spinners through whole ticks and checks them from outside, mostly by reading
// their properties by number. A twister is created, started with its event and ticked to the state
// under test; then a body is passed through it, and the spinner that appears as that body's child
// carries the spin, the lift and the times to check. The simulation clock is shared by all of
// this, so durations are measured as differences of tick times. Spinners are also started
// directly, without a twister's catch, to test how they end.
ULONG TW(INDEX n) { return (507UL << 8) + n; }
// Property ids are the class id shifted by 8 bits plus the property's number, while state ids
// shift it by 16. With 348 = 0x15c, SN(4) is 0x15c04, but the spinner's fourth state is 0x15c0004.
ULONG SN(INDEX n) { return (348UL << 8) + n; }
const SLONG TWISTER_WANDERING = 0x1fb0005;
const INDEX DMT_IMPACT_TYPE = 6;

class TwisterTest : public BossProjectileTest {
protected:
  // Counted references to the twisters made here: the tests work with raw pointers and still ask
  // about a twister after it has ended, so something must keep the object in memory.
  std::vector<CEntityPointer> m_apenHeld;
  void TearDown(void) override
  {
    // The references go before the base class tears down, so that none of them outlives what it
    // cleans up.
    m_apenHeld.clear();
    BossProjectileTest::TearDown();
  }
  CTwister *Twister(CEntity *penOwner, FLOAT fSize, FLOAT fDuration, INDEX iSgnSpin = 1, BOOL bMovingAllowed = TRUE)
  {
    CTwister *pen = (CTwister *)Create("Twister", CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    // Held before it is started, so the raw pointer returned below stays valid however soon the
    // twister ends.
    m_apenHeld.push_back(pen);
    ETwister et;
    et.penOwner = penOwner;
    et.fSize = fSize;
    et.fDuration = fDuration;
    et.iSgnSpin = iSgnSpin;
    et.bGrow = TRUE;
    et.bMovingAllowed = bMovingAllowed;
    pen->Initialize(et);
    return pen;
  }
  // A twister of size 4 (up speed 2) wandering for 10 s.
  CTwister *Wandering(CEntity *penOwner, BOOL bMovingAllowed = TRUE)
  {
    CTwister *pen = Twister(penOwner, 4.0f, 10.0f, 1, bMovingAllowed);
    // A helper that returns a value cannot use ASSERT, so a twister that never gets to wander is
    // reported here and the test still runs on.
    EXPECT_TRUE(TickUntilState(pen, TWISTER_WANDERING));
    return pen;
  }
  // The entity passes through the twister; its spinner, if it got one.
  CEntity *PassThrough(CTwister *pen, CEntity *penPassing)
  {
    // The tick lets the pass take effect before the child is looked up. The result is null if
    // nothing was hung on the entity, but an entity that already had a spinner gives that old one,
    // so callers testing for a new catch must compare pointers.
    Pass(pen, penPassing);
    Tick();
    return penPassing->GetChildOfClass("Spinner");
  }
};

TEST_F(TwisterTest, Records)
{
  EXPECT_EQ(CTwister_DLLClass.dec_iID, 507);
  EXPECT_STREQ(CTwister_DLLClass.dec_strName, "Twister");
  EXPECT_EQ(CSpinner_DLLClass.dec_iID, 348);
  EXPECT_STREQ(CSpinner_DLLClass.dec_strName, "Spinner");
  EXPECT_EQ(CSpinner_DLLClass.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(CSpinner_DLLClass.dec_ctComponents, 0);
  EXPECT_EQ(EVENTCODE_ETwister, 0x1fb0000);
  EXPECT_EQ(EVENTCODE_ESpinnerInit, 0x15c0000);
  // Comparing vectors checks the order of the states as well as their ids.
  EXPECT_EQ(StateIDs(CTwister_DLLClass), (std::vector<SLONG>{1, 0x1fb0001, 0x1fb0002, 0x1fb0003, 0x1fb0004, 0x1fb0005,
                                                              0x1fb0006, 0x1fb0007, 0x1fb0008, 0x1fb0009, 0x1fb000a}));
  EXPECT_EQ(StateIDs(CSpinner_DLLClass), (std::vector<SLONG>{1, 0x15c0001, 0x15c0002, 0x15c0003, 0x15c0004, 0x15c0005,
                                                              0x15c0006, 0x15c0007}));
  using P = CEntityProperty;
  const P::PropertyType F = P::EPT_FLOAT, V = P::EPT_FLOAT3D, B = P::EPT_BOOL;
  CEntity *pen = Create("Twister");
  // The numbers are decimal here and hexadecimal in most reads: 20 and 21 are TW(0x14) and
  // TW(0x15), which FadesOut uses.
  ExpectPropertyTable(pen, {{1, P::EPT_ENTITYPTR, "", 0}, {2, F, "", 0}, {3, V, "", 0}, {4, P::EPT_INDEX, "", 0},
                            {5, B, "", 0}, {6, F, "", 0}, {7, V, "", 0}, {8, B, "", 0}, {9, B, "", 0}, {10, V, "", 0},
                            {11, V, "", 0}, {12, F, "", 0}, {13, F, "", 0}, {14, F, "", 0}, {15, F, "", 0},
                            {16, F, "", 0}, {20, B, "", 0}, {21, F, "", 0}, {22, F, "", 0}, {23, F, "", 0},
                            {50, P::EPT_SOUNDOBJECT, "", 0}});
  // The twister has only been created, not started, so this is the default: a time far beyond the
  // clock of these tests. FadesOut finds the real start of the fade in the same property.
  EXPECT_EQ(Property<FLOAT>(pen, TW(0x15)), 1000000.0f);
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  ASSERT_NE(pei, nullptr);
  EXPECT_EQ(pei->Eeibt, 5);
  EXPECT_EQ(pei->fMass, 0.0f);
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 0.75f, 0));
  ExpectPropertyTable(Create("Spinner"), {{1, P::EPT_ENTITYPTR, "", 0}, {2, V, "", 0}, {3, V, "", 0}, {4, F, "", 0},
                                          {5, V, "", 0}, {6, B, "", 0}, {7, F, "", 0}, {10, F, "", 0}, {11, V, "", 0}});
  ESpinnerInit esi;
  // SpinnerEnds sets no rotation of its own and so starts its spinners with this default.
  EXPECT_EQ(esi.aRotation, FLOAT3D(0, 1, 0));
  EXPECT_EQ(esi.penTarget, nullptr);
  EXPECT_EQ(esi.tmSpinTime, 0.0f);
}

// The spin sense and the values of the size; a size below 0 or not a number is taken as 0.
TEST_F(TwisterTest, StartBySize)
{
  const struct {
    INDEX iSgnSpin;
    FLOAT fSize;
    INDEX iSgnExpected;
    // The expected numbers fit the square root of the size for the up speed (8 gives 2.828) and
    // ten times its cube root for the factor (8 gives 20). NaN has to come out as 0 also because a
    // NaN never compares equal, not even to itself.
    FLOAT fSizeExpected, fUpSpeed, fFactor1;
  } aCases[] = {
    {0, 8.0f, 1, 8.0f, 2.828f, 20.0f},
    {-1, 1.0f, -1, 1.0f, 1.0f, 10.0f},
    {1, -1.0f, 1, 0.0f, 0.0f, 0.0f},
    {1, NAN, 1, 0.0f, 0.0f, 0.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fSize);
    CTwister *pen = Twister(NULL, c.fSize, 5.0f, c.iSgnSpin);
    EXPECT_EQ(Property<INDEX>(pen, TW(4)), c.iSgnExpected);
    EXPECT_EQ(Property<FLOAT>(pen, TW(2)), c.fSizeExpected);
    EXPECT_NEAR(Property<FLOAT>(pen, TW(0x0f)), c.fUpSpeed, 0.001f);
    EXPECT_NEAR(Property<FLOAT>(pen, TW(0x0d)), c.fFactor1, 0.01f);
    EXPECT_NEAR(Property<FLOAT>(pen, TW(0x10)), c.fFactor1 / 2.0f, 0.01f);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000223UL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x3E0FC02UL);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(c.fSizeExpected, c.fSizeExpected, c.fSizeExpected));
    // No tick has run since the start, so the flags, stretch and state above are those set by the
    // start itself.
    EXPECT_EQ(State(pen), 0x1fb0001);
    // the spin follows the sense
    ASSERT_TRUE(TickUntilState(pen, 0x1fb0003));
    // Multiplying by the sense lets one range serve both directions: with sense -1 a heading speed
    // of -70 becomes 70.
    const FLOAT fSpin = pen->GetDesiredRotation()(1) * c.iSgnExpected;
    EXPECT_TRUE(fSpin >= 50.0f && fSpin <= 100.0f) << fSpin;
    pen->Destroy();
  }
}

// Wandering: a speed of 5 to 10 that turns; a twister that may not wander stands, yet catches.
TEST_F(TwisterTest, WanderingOrStanding)
{
  for (BOOL bMovingAllowed : {TRUE, FALSE}) {
    SCOPED_TRACE(bMovingAllowed);
    CTwister *pen = Wandering(NULL, bMovingAllowed);
    Ticks(10);
    EXPECT_EQ(Property<BOOL>(pen, TW(8)), bMovingAllowed);
    const FLOAT fSpeed = Property<FLOAT3D>(pen, TW(3)).Length();
    EXPECT_TRUE(fSpeed >= 5.0f && fSpeed <= 10.0f) << fSpeed;
    const FLOAT fTurn = Property<FLOAT3D>(pen, TW(7))(1);
    EXPECT_TRUE(fTurn >= 8.0f && fTurn <= 16.0f) << fTurn;
    // Speed and turn are chosen in both cases; only the drive differs, and it stays zero for a
    // twister that may not wander.
    EXPECT_EQ(pen->en_vDesiredTranslation, bMovingAllowed ? Property<FLOAT3D>(pen, TW(3)) : FLOAT3D(0, 0, 0));
    EXPECT_NE(PassThrough(pen, Body(HB_TARGET)), nullptr);
    pen->Destroy();
  }
}

// What is never caught, and takes no damage.
TEST_F(TwisterTest, WhatIsNeverCaught)
{
  CProbe *penOwner = Probe();
  CTwister *pen = Wandering(penOwner);
  CHitBody *penCaught = Body(HB_TARGET);
  // This first catch gives the "already caught" case its spinner and its single hit, on which the
  // checks below rest.
  ASSERT_NE(PassThrough(pen, penCaught), nullptr);
  CHitBody *penWindBlast = Body(HB_PROJECTILE);
  penWindBlast->hb_iKind = 75;
  CEntity *penElemental = Create("AirElemental");
  // This entity and the other twister are only created, not started, so they are made movable by
  // hand. Otherwise they might be refused for not moving, which is a case of its own below.
  penElemental->SetPhysicsFlags(EPF_ISMOVABLE);
  CEntity *penOtherTwister = Create("Twister");
  penOtherTwister->SetPhysicsFlags(EPF_ISMOVABLE);
  const struct {
    const char *strCase;
    CEntity *pen;
  } aCases[] = {
    {"already caught", penCaught},  {"air elemental", penElemental}, {"twister", penOtherTwister},
    {"item", Body(HB_ITEM)},        {"wind blast", penWindBlast},    {"not movable", Body(HB_TARGET, FLOAT3D(0, 0, 0), false)},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CEntity *penSpinnerBefore = c.pen->GetChildOfClass("Spinner");
    // For all but the body caught above, the spinner before is null, so equality means that none
    // was added; for that body it means that the old one was not replaced.
    EXPECT_EQ(PassThrough(pen, c.pen), penSpinnerBefore);
  }
  EXPECT_EQ(penCaught->hb_aHits.size(), 1u);
  EXPECT_TRUE(penWindBlast->hb_aHits.empty());
}

// How long and how fast each kind spins, the lift it gets, and the 2 points of impact damage
// for the twister's owner.
TEST_F(TwisterTest, CatchesByKind)
{
  CProbe *penOwner = Probe();
  CTwister *pen = Wandering(penOwner);
  // The up speed of the size 4 twister that Wandering makes. The lifts below are shares of it: 1.5
  // for a grenade, 0.4 for a rocket, 6 for a cannon ball.
  const FLOAT fUp = 2.0f;
  const struct {
    const char *strCase;
    HitBodyKind hbk;
    INDEX iKind;
    FLOAT tmSpin, fRotation, fUpSpeed;
  } aCases[] = {
    {"grenade", HB_PROJECTILE, 1, 2.5f, 250.0f, fUp * 0.75f},
    {"shooter fireball", HB_PROJECTILE, 71, 2.5f, 250.0f, fUp * 0.75f},
    {"rocket", HB_PROJECTILE, 0, 1.5f, 180.0f, fUp / 5.0f},
    {"cannon ball", HB_CANNON_BALL, 0, 0.2f, 500.0f, fUp * 3.0f},
    {"anything else", HB_TARGET, 0, 0.5f, 180.0f, fUp},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CHitBody *penBody = Body(c.hbk);
    // Set before the pass, because the kind is what tells a grenade from a rocket when both are
    // HB_PROJECTILE.
    penBody->hb_iKind = c.iKind;
    CEntity *penSpinner = PassThrough(pen, penBody);
    ASSERT_NE(penSpinner, nullptr);
    // The end of the spin less its start, so the result does not depend on when in the test the
    // catch happened.
    EXPECT_NEAR(Property<FLOAT>(penSpinner, SN(4)) - Property<FLOAT>(penSpinner, SN(0x0a)), c.tmSpin, 0.0001f);
    // The twister's sense is +1 here, yet the heading speed is negative: a caught body turns
    // against the twister's own spin, which StartBySize finds positive for that sense.
    EXPECT_EQ(Property<FLOAT3D>(penSpinner, SN(2)), FLOAT3D(-c.fRotation, 0, 0));
    EXPECT_FALSE(Property<BOOL>(penSpinner, SN(6)));
    const FLOAT3D vLift = Property<FLOAT3D>(penSpinner, SN(3));
    EXPECT_NEAR(vLift.Length(), c.fUpSpeed, 0.001f);
    // Component 2 is the vertical one and 0.866 is the cosine of 30 degrees: a lift of 2 must keep
    // at least 1.731 upwards.
    EXPECT_GE(vLift(2), c.fUpSpeed * 0.866f - 0.001f);   // leant at most 30 degrees
    ASSERT_EQ(penBody->hb_aHits.size(), 1u);
    EXPECT_EQ(penBody->hb_aHits[0].bh_penInflictor, (CEntity *)penOwner);
    EXPECT_EQ(penBody->hb_aHits[0].bh_iType, DMT_IMPACT_TYPE);
    EXPECT_EQ(penBody->hb_aHits[0].bh_fAmount, 2.0f);
    // turned while it lasts, then let go
    Tick();
    EXPECT_EQ(penBody->en_aDesiredRotation, ANGLE3D(-c.fRotation, 0, 0));
    // Keeps the spinner in memory, as the loop goes on asking about it after it has ended. Its 60
    // ticks of 0.05 s make 3 s, more than the longest spin of 2.5 s.
    CEntityPointer penHeld = penSpinner;
    for (INDEX i = 0; i < 60 && !Gone(penSpinner); i++) {
      Tick();
    }
    EXPECT_TRUE(Gone(penSpinner));
    EXPECT_EQ(penBody->en_aDesiredRotation, ANGLE3D(0, 0, 0));
  }
}

// A player is lifted for 1.4 to 1.9 s without being turned, then held (its desired translation
// zeroed once) until 3 s after the catch; only then can it be caught again.
TEST_F(TwisterTest, APlayerIsLiftedAndHeld)
{
  CTwister *pen = Wandering(Probe());
  CHitBody *penPlayer = Body(HB_PLAYER);
  // Taken before PassThrough, which itself runs a tick; the total time is therefore checked below
  // with a tolerance of about two ticks.
  const FLOAT tmCatch = _pTimer->CurrentTick();
  CEntityPointer penSpinner = PassThrough(pen, penPlayer);
  ASSERT_NE(penSpinner, nullptr);
  EXPECT_TRUE(Property<BOOL>(penSpinner, SN(6)));
  const FLOAT tmActive = Property<FLOAT>(penSpinner, SN(4)) - Property<FLOAT>(penSpinner, SN(0x0a));
  EXPECT_TRUE(tmActive >= 1.4f && tmActive <= 1.9f) << tmActive;
  // The hold fills up what the lift leaves of the 3 s: a lift of 1.6 s is followed by a hold of
  // 1.4 s.
  EXPECT_NEAR(Property<FLOAT>(penSpinner, SN(7)), 3.0f - tmActive, 0.001f);
  EXPECT_GT(penPlayer->en_vCurrentTranslation(2), 0.0f);
  while (_pTimer->CurrentTick() < Property<FLOAT>(penSpinner, SN(4))) {
    EXPECT_EQ(penPlayer->en_aDesiredRotation, ANGLE3D(0, 0, 0));
    Tick();
  }
  Tick();
  EXPECT_EQ(penPlayer->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  // zeroed once: a drive of its own after that stays
  penPlayer->en_vDesiredTranslation = FLOAT3D(0, 0, -3);
  Tick();
  EXPECT_EQ(penPlayer->en_vDesiredTranslation, FLOAT3D(0, 0, -3));
  EXPECT_EQ(PassThrough(pen, penPlayer), (CEntity *)penSpinner);
  // The limit of 4 s keeps the test from running forever if the spinner never ends.
  while (!Gone(penSpinner) && _pTimer->CurrentTick() < tmCatch + 4.0f) {
    Tick();
  }
  EXPECT_NEAR(_pTimer->CurrentTick() - tmCatch, 3.0f, 0.11f);
  EXPECT_EQ(penPlayer->hb_aHits.size(), 1u);
  CEntity *penAgain = PassThrough(pen, penPlayer);
  EXPECT_NE(penAgain, nullptr);
  // penSpinner still holds the ended spinner, so its address cannot have been used again and a
  // different pointer really means a new spinner.
  EXPECT_NE(penAgain, (CEntity *)penSpinner);
  EXPECT_EQ(penPlayer->hb_aHits.size(), 2u);
}

// A spinner ends on the tick after its target is destroyed, and at once without a movable target;
// without a twister it lifts along the world's up axis.
TEST_F(TwisterTest, SpinnerEnds)
{
  const struct {
    const char *strCase;
    bool bMovable, bDestroy;
    // Ticks to wait before the spinner must be gone; 0 means that it has already ended within its
    // own start.
    INDEX ctTicks;
    bool bSavedOther;   // a saved game names an entity that does not move as its target
  } aCases[] = {{"target destroyed", true, true, 1, false},
                {"not movable", false, false, 0, false},
                {"a saved target that does not move", true, false, 1, true}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CHitBody *penTarget = Body(HB_TARGET, FLOAT3D(0, 0, 0), c.bMovable);
    CEntityPointer penSpinner = Create("Spinner");
    ESpinnerInit esi;
    esi.penTarget = penTarget;
    esi.penTwister = Probe();   // upright
    esi.tmSpinTime = 5.0f;
    esi.fUpSpeed = 3.0f;
    penSpinner->Initialize(esi);
    if (c.bMovable) {
      const FLOAT3D vLift = Property<FLOAT3D>(penSpinner, SN(3));
      EXPECT_NEAR(vLift.Length(), 3.0f, 0.001f);
      EXPECT_GE(vLift(2), 3.0f * 0.866f - 0.001f);
      // With a live, movable target and 5 s to spin, the spinner must survive a tick; this shows
      // that the end checked below comes from what is done to the target.
      Tick();
      EXPECT_FALSE(Gone(penSpinner));
    }
    if (c.bDestroy) {
      penTarget->Destroy();
    }
    if (c.bSavedOther) {
      // Property 1 is the target. It is exchanged only after the start has accepted a movable one,
      // so the refusal at the start, tested by the case before, cannot be what ends this spinner.
      Property<CEntityPointer>(penSpinner, SN(1)) = Probe();
      ReadBack(penSpinner);
    }
    Ticks(c.ctTicks);
    EXPECT_TRUE(Gone(penSpinner));
  }
}

// Half-way through the fade the model is half transparent; the twister is gone after it.
TEST_F(TwisterTest, FadesOut)
{
  CTwister *pen = Twister(NULL, 1.0f, 0.5f);
  ASSERT_TRUE(TickUntilState(pen, 0x1fb0009));
  EXPECT_TRUE(Property<BOOL>(pen, TW(0x14)));
  const FLOAT tmFade = Property<FLOAT>(pen, TW(0x15));
  // Only the clock is moved and no tick runs, so the twister stays in its fade while its shading
  // is worked out for a later time. One second of the two leaves half of 255, cut to 127.
  _pTimer->SetCurrentTick(tmFade + 1.0f);
  FLOAT3D vLight(0, -1, 0);
  COLOR colLight = 0, colAmbient = 0;
  // Has to come before the colour is read, since the alpha for the current time is put into the
  // model colour here.
  pen->AdjustShadingParameters(vLight, colLight, colAmbient);
  EXPECT_EQ(pen->GetModelColor() & 0xFF, 127UL);
  // Put back so that the ticks below count from the start of the fade; otherwise the measured 2 s
  // would include the second skipped above.
  _pTimer->SetCurrentTick(tmFade);
  CEntityPointer penHeld = pen;
  for (INDEX i = 0; i < 60 && !Gone(pen); i++) {
    Tick();
  }
  EXPECT_TRUE(Gone(pen));
  EXPECT_NEAR(_pTimer->CurrentTick() - tmFade, 2.0f, 0.051f);
}

}  // namespace
