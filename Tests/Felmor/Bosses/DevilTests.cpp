// The final boss (R2): its class and what a new, a reloaded and a predicted devil hold; its
// damage rules, regeneration and kill cheat; its running speeds, footfalls and weapon sounds;
// its debug traces.

#include "DevilTestSupport.h"

#include <Engine/Light/LightSource.h>

#include <cmath>

using namespace felmortest;

namespace {

// A devil that counts the regeneration impulses and deaths it is sent.
class CDevilLog : public CDevil {
public:
  // Plain members with initialisers, not entity properties: the class record below lists no table
  // for them, so a devil of this class still has exactly the properties of CDevil.
  INDEX dl_ctImpulses = 0;
  INDEX dl_ctDeaths = 0;
  // Counts an event before the base handles it, so it is counted whatever the current state makes
  // of it. Each comparison adds 1 or 0, and the base's answer is returned unchanged, so the devil
  // behaves as it would without the counters.
  BOOL HandleEvent(const CEntityEvent &ee) override
  {
    dl_ctImpulses += ee.ee_slEvent == EVENTCODE_ERegenerationImpuls;
    dl_ctDeaths += ee.ee_slEvent == EVENTCODE_EDeath;
    return CDevil::HandleEvent(ee);
  }
};

CEntity *DevilLog_New(void)
{
  return new CDevilLog;
}

// The three empty tables mean that the class adds no properties, handlers or components. Lookups
// go on to the base record, CDevil_DLLClass, which is why the tests can read DEVIL_STATE from a
// logging devil by the same id.
CDLLEntityClass _decDevilLog = {NULL, 0, NULL, 0, NULL, 0, "DevilLog", "", 31980, &CDevil_DLLClass,
                                &DevilLog_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class DevilLogTest : public DevilTest {
protected:
  // The counterpart of the fixture's Devil() for the counting class. It is made from the record
  // above rather than by class name, then initialised and given the same three ticks to start.
  CDevilLog *LoggingDevil(void)
  {
    CDevilLog *pen = (CDevilLog *)Held(CreateOfRecord(_decDevilLog, CPlacement3D(FLOAT3D(0, 0, -100), ANGLE3D(0, 0, 0))));
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
};

TEST_F(DevilTest, ClassRecordPropertiesAndDefaults)
{
  CDLLEntityClass &dec = CDevil_DLLClass;
  EXPECT_EQ(dec.dec_iID, 332);
  EXPECT_STREQ(dec.dec_strName, "Devil");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Devil.tbn");
  EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "Enemy Base");
  EXPECT_EQ(dec.dec_ctProperties, 51);
  EXPECT_EQ(dec.dec_ctComponents, 39);
  // Event codes carry the class id in their upper 16 bits: 332 is 0x14C, so the first event is
  // 0x14C0000. The states below continue the same numbering from 3, after the three events; Main
  // stands outside it with 1.
  EXPECT_EQ(EVENTCODE_EBrushDestroyedByDevil, 0x14C0000);
  EXPECT_EQ(EVENTCODE_ERegenerationImpuls, 0x14C0001);
  EXPECT_EQ(EVENTCODE_EDevilCommand, 0x14C0002);
  const struct {
    SLONG slState, slExpected;
  } aStates[] = {
    {STATE_CDevil_WalkTo, 0x14C0003}, {STATE_CDevil_DestroyCity, 0x14C000A},
    {STATE_CDevil_WaitCurrentAnimEnd, 0x14C0032}, {STATE_CDevil_WaitWalkToEnd, 0x14C0039},
    {STATE_CDevil_WaitWalkOrIdleToEnd, 0x14C0041}, {STATE_CDevil_Rise, 0x14C0051},
    {STATE_CDevil_Celebrate, 0x14C0054}, {STATE_CDevil_Angry, 0x14C0059},
    {STATE_CDevil_SubBeamDamage1, 0x14C0060}, {STATE_CDevil_SubBeamDamage2, 0x14C0063},
    {STATE_CDevil_SubBeamDamage3, 0x14C0068}, {STATE_CDevil_BeamDamage, 0x14C006B},
    {STATE_CDevil_Smash, 0x14C006E}, {STATE_CDevil_Punch, 0x14C0079},
    {STATE_CDevil_HitGround, 0x14C0084}, {STATE_CDevil_GrabLowerWeapons, 0x14C0089},
    {STATE_CDevil_GrabUpperWeapons, 0x14C0092}, {STATE_CDevil_GrabBothWeapons, 0x14C009B},
    {STATE_CDevil_Main, 1},
  };
  for (const auto &s : aStates) {
    EXPECT_EQ(s.slState, s.slExpected) << std::hex << s.slExpected;
  }
  // the two named properties, and the ids between the others' gaps
  CEntity *pen = Create("Devil");
  const CEntityProperty *pepAction = PropertyForID(pen, DevilID(0x06));
  ASSERT_NE(pepAction, nullptr);
  EXPECT_STREQ(pepAction->ep_strName, "Action");
  EXPECT_EQ(pepAction->ep_chShortcut, 'O');
  const CEntityProperty *pepIntro = PropertyForID(pen, DevilID(0x46));
  ASSERT_NE(pepIntro, nullptr);
  EXPECT_STREQ(pepIntro->ep_strName, "MP Intro");
  // Ids inside the range that belong to no property. A property added under one of them, or a
  // renumbering that closes a gap, fails here.
  for (INDEX n : {0x07, 0x0F, 0x2E, 0x35, 0x40, 0x47}) {
    EXPECT_EQ(PropertyForID(pen, DevilID(n)), nullptr) << std::hex << n;
  }
  // a new devil
  EXPECT_EQ(Property<INDEX>(pen, DEVIL_STATE), 0);
  // This number and the state's are the ones the played level test reads by decimal id: 332 * 256
  // + 0x12 = 85010 for the attack power, 85004 for the state.
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x12)), 1);   // attack power "Player hunt"
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x11)), 5);
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x13)), 5);
  EXPECT_EQ(Property<FLOAT>(pen, DevilID(0x1E)), 3e38f);
  EXPECT_EQ(Property<FLOAT>(pen, DevilID(0x1A)), -1.0f);
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x34)), 2);
  // These names are also the text of the debug traces and the dump, so the value and the wording
  // are both fixed. The state 5 named here is the one the regeneration and kill cheat tests set by
  // number.
  EXPECT_EQ(DevilState_enum.NameForValue(5), CTString("Regenerating with impulse"));
  EXPECT_EQ(DevilAttackPower_enum.NameForValue(3), CTString("Medium power attack"));
  EXPECT_EQ(DevilActionType_enum.NameForValue(4), CTString("Punch left - obsolete"));
  EXPECT_EQ(DevilCommandType_enum.NameForValue(7), CTString("Teleport into pyramid"));
  // a default command
  EDevilCommand edc;
  // An EDevilCommand sent with nothing filled in must therefore mean "grab lower weapons"; the
  // played level test sends the event in just that way.
  EXPECT_EQ(edc.dctType, DCT_GRAB_LOWER_WEAPONS);
  EXPECT_EQ(edc.penForcedAction, nullptr);
  EXPECT_EQ(edc.fAttackRadius, 0.0f);
  EXPECT_EQ(edc.vCenter, FLOAT3D(0, 1, 0));
  // its overrides
  CDevil *penDevil = (CDevil *)pen;
  EXPECT_EQ(penDevil->GetCrushHealth(), 1000.0f);
  EXPECT_TRUE(penDevil->ForcesCannonballToExplode());
  const std::vector<BOOL> abMarker = TargetAnswers(pen, _offsetof(CDevil, m_penAction), Probe(), "Devil Marker");
  EXPECT_EQ(abMarker, (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
}

TEST_F(DevilTest, ReloadedHasItsPropertiesAndALightPredictorNone)
{
  CDevil *penStarted = Devil(FLOAT3D(0, 0, -100));
  ASSERT_NE(penStarted->GetLightSource(), nullptr);
  EXPECT_EQ(penStarted->GetLightSource()->ls_ulFlags, 0xA0UL);
  // one that stands on nothing, so that its stream names no polygon of the hall
  CDevil *pen = (CDevil *)Create("Devil");
  // Written directly into a devil that was never initialised. The beam time differs from its
  // default of -1, so a field left out of the stream would show after loading.
  pen->m_tmHitBySpaceShipBeam = 12.5f;
  pen->m_bMPIntro = TRUE;
  pen->m_iAngerSound = 0x14C3D;
  pen->m_dsStateBeforeRegeneration = DS_PYRAMID_FIGHT;
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CDevil *penLoaded = (CDevil *)Create("Devil");
  try {
    // Read_t reports a failure by throwing a char pointer. Catching it here puts the engine's own
    // message into the test's failure.
    penLoaded->Read_t(&strm);
  } catch (char *strError) {
    FAIL() << strError;
  }
  EXPECT_EQ(penLoaded->m_tmHitBySpaceShipBeam, 12.5f);
  EXPECT_TRUE(penLoaded->m_bMPIntro);
  EXPECT_EQ(penLoaded->m_iAngerSound, 0x14C3D);
  EXPECT_EQ(penLoaded->m_dsStateBeforeRegeneration, DS_PYRAMID_FIGHT);
  // The loaded devil is not initialised either, so its light must come from the loading itself.
  const CLightSource *pls = penLoaded->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
  EXPECT_EQ(pls->ls_rHotSpot, 2.0f);
  EXPECT_EQ(pls->ls_rFallOff, 8.0f);
  EXPECT_EQ(pls->ls_colColor, 0x80808000UL);
  EXPECT_EQ(pls->ls_ubPolygonIllumination, 0);
  // The animation and the entity must be the loaded devil's own. A pointer carried over from the
  // written devil would tie the light to another entity's lifetime.
  EXPECT_EQ(pls->ls_paoAnimation, &penLoaded->m_aoLightAnimation);
  EXPECT_EQ(pls->ls_penEntity, (CEntity *)penLoaded);
  penLoaded->SetFlags(penLoaded->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(penLoaded->GetLightSource(), nullptr);
  penLoaded->SetFlags(penLoaded->GetFlags() & ~ENF_PREDICTOR);
}

TEST_F(DevilTest, DamageReachesTheBaseOnlyByItsRules)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, -100));
  CTestBody *penPlayer = Body(BK_TARGET, FLOAT3D(0, 0, 100), 100.0f);
  // In state 2 one hit takes at most half of the present health: 8000 against 10000 is cut to
  // 5000, while 3000 lands whole. State 4 has no such limit, so 30000 against 20000 leaves -10000.
  const struct {
    INDEX iState;
    FLOAT fHealth;
    INDEX iType;
    bool bSelf;
    FLOAT fHit;
    FLOAT fHealthAfter;
  } aCases[] = {
    {2, 10000, DMT_BULLET, false, 8000, 5000},   // at most half the health
    {2, 10000, DMT_BULLET, false, 3000, 7000},
    {2, 900, DMT_BULLET, false, 100, 900},       // below 1000 nothing lands
    {0, 10000, DMT_BULLET, false, 100, 10000},
    {1, 10000, DMT_BULLET, false, 100, 10000},
    {3, 10000, DMT_BULLET, false, 100, 10000},
    {5, 10000, DMT_BULLET, false, 100, 10000},
    {2, 10000, DMT_TELEPORT, false, 100, 10000},
    {4, 10000, DMT_TELEPORT, false, 100, 10000},
    {2, 10000, DMT_BULLET, true, 100, 10000},    // its own hooves
    {4, 10000, DMT_BULLET, false, 3000, 7000},   // the pyramid: unchanged
    {4, 20000, DMT_BULLET, false, 30000, -10000},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.iState << " health " << c.fHealth << " hit " << c.fHit);
    // State and health are set directly, without running the state machine, so one devil serves
    // all rows and no row depends on the one before it.
    Property<INDEX>(pen, DEVIL_STATE) = c.iState;
    pen->en_fHealth = c.fHealth;
    Damage(pen, c.bSelf ? (CEntity *)pen : (CEntity *)penPlayer, c.iType, c.fHit);
    EXPECT_FLOAT_EQ(pen->en_fHealth, c.fHealthAfter);
  }
  // The last row leaves the health at -10000. The devil goes back to its starting health and to
  // state 0 before the fixture is torn down.
  pen->en_fHealth = 40000.0f;
  Property<INDEX>(pen, DEVIL_STATE) = 0;
}

// Health a second by the health it has, measured over 20 ticks.
TEST_F(DevilTest, RegeneratesByItsHealthUnlessHeldBack)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, -100));
  const struct {
    INDEX iState;
    FLOAT fHealth;
    // Each lower bound belongs to its own band: 5000 up to 7500 gives 221.925, 7500 up to 10000
    // gives 135, 10000 up to 15000 gives 45, and from 15000 on nothing. No row crosses a bound
    // within its second: 7000 ends near 7222. A health of zero or less stays as it is, and so does
    // any in state 5.
    FLOAT fPerSecond;
  } aCases[] = {
    {2, 5000, 221.925f}, {2, 7000, 221.925f}, {2, 7500, 135.0f}, {2, 9000, 135.0f}, {2, 10000, 45.0f},
    {4, 14000, 45.0f}, {2, 15000, 0.0f}, {2, 20000, 0.0f}, {2, 0, 0.0f}, {2, -5, 0.0f}, {5, 6000, 0.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.iState << " health " << c.fHealth);
    Property<INDEX>(pen, DEVIL_STATE) = c.iState;
    pen->en_fHealth = c.fHealth;
    // Twenty ticks of 0.05 s make one second, so the gain in health is directly the rate per
    // second.
    Ticks(20);
    EXPECT_NEAR(pen->en_fHealth - c.fHealth, c.fPerSecond, 0.05f);
  }
  // none for half a second after a beam hit
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  pen->en_fHealth = 12000.0f;
  pen->m_tmHitBySpaceShipBeam = Now();
  // Nine ticks are 0.45 s, still inside the half second; two more reach 0.55 s. The tick at
  // exactly 0.5 s is left open.
  Ticks(9);
  EXPECT_EQ(pen->en_fHealth, 12000.0f);
  Ticks(2);
  EXPECT_GT(pen->en_fHealth, 12000.0f);
  pen->en_fHealth = 40000.0f;
}

// Below 5000 it asks itself for an impulse on every tick, and adds nothing.
TEST_F(DevilLogTest, AsksForARegenerationImpulseEveryTickBelow5000)
{
  CDevilLog *pen = LoggingDevil();
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  pen->en_fHealth = 4999.0f;
  Ticks(2);
  // The first two ticks only have to bring one impulse. The exact count starts from here: four
  // ticks, four more impulses.
  const INDEX ct = pen->dl_ctImpulses;
  EXPECT_GE(ct, 1);
  Ticks(4);
  EXPECT_EQ(pen->dl_ctImpulses, ct + 4);
  EXPECT_EQ(pen->en_fHealth, 4999.0f);
  // not while the beam holds it back
  pen->m_tmHitBySpaceShipBeam = Now();
  // Four ticks are 0.2 s, well inside the half second in which a beam hit holds regeneration back.
  Ticks(4);
  EXPECT_EQ(pen->dl_ctImpulses, ct + 4);
  pen->en_fHealth = 40000.0f;
}

TEST_F(DevilLogTest, KillCheatWorksOnlyInSinglePlayer)
{
  CDevilLog *pen = LoggingDevil();
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  // Session word 4 decides whether the cheat may work: at 0 it is ignored, at 1 it is obeyed.
  SetSessionWord(4, 0);
  cht_bKillFinalBoss = 1;
  Ticks(3);
  // A refused cheat leaves its switch set, so the request stays pending and takes effect once the
  // conditions allow it.
  EXPECT_EQ(cht_bKillFinalBoss, 1);
  EXPECT_EQ(pen->en_fHealth, 40000.0f);
  // a regeneration impulse holds it back until it ends
  SetSessionWord(4, 1);
  Property<INDEX>(pen, DEVIL_STATE) = 5;
  Ticks(3);
  EXPECT_EQ(cht_bKillFinalBoss, 1);
  EXPECT_EQ(pen->en_fHealth, 40000.0f);
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  Ticks(4);
  // The switch clears itself when the cheat works. Were it left set, the remaining ticks could
  // kill the devil again, which the count of exactly one death rules out. The health stays at -1
  // because nothing regenerates at or below zero.
  EXPECT_EQ(cht_bKillFinalBoss, 0);
  EXPECT_EQ(pen->en_fHealth, -1.0f);
  EXPECT_EQ(pen->dl_ctDeaths, 1);
}

TEST_F(DevilTest, RunsFasterTheFartherItsTargetIs)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, 0));
  const struct {
    FLOAT fDistance, fSpeed;
  } aCases[] = {{10, 6}, {75, 6}, {137.5f, 10}, {200, 14}, {280, 14}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fDistance);
    CTestBody *penTarget = Body(BK_TARGET, FLOAT3D(0, 0, -c.fDistance), 100.0f, false);
    pen->m_penEnemy = penTarget;
    pen->SetSpeedsToDesiredPosition(FLOAT3D(0, 0, -c.fDistance), c.fDistance, TRUE);
    EXPECT_NEAR(pen->m_fAttackRunSpeed, c.fSpeed, 1e-4f);
    EXPECT_NEAR(pen->m_fCloseRunSpeed, c.fSpeed, 1e-4f);
  }
  pen->m_penEnemy = NULL;
}

// Walking from 10 with a cycle of 3 s: the left foot at 0.4 s into each cycle, the right at 2.05.
TEST_F(DevilTest, EachFootfallHurtsShakesAndSoundsOnce)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, 0));
  // The devil stands at the origin with no heading, so these are also positions relative to it.
  // Each body must be reached by one foot alone, and 5000 health outlasts the two hits of 1000 it
  // takes.
  CTestBody *penLeft = Body(BK_TARGET, FLOAT3D(18.73625f, 3.883565f, 3.7712648f), 5000.0f, false);
  CTestBody *penRight = Body(BK_TARGET, FLOAT3D(-20.1153f, 4.322975f, 14.619849f), 5000.0f, false);
  // The margin of 0.01 keeps a clock that rounding left just short of 10 from costing one tick
  // more, which would shift the start of the cycle.
  while (Now() < 10.0f - 0.01f) {
    Tick();
  }
  pen->en_pmoModelObject->PlayAnim(21, 2);
  // All the expected times rest on this length, so the test stops here if the fixture's model was
  // not the one loaded.
  ASSERT_FLOAT_EQ(pen->en_pmoModelObject->GetAnimLength(21), 3.0f);
  std::vector<FLOAT> atmShakes;
  std::vector<std::pair<FLOAT, INDEX>> aFalls;
  FLOAT tmShake = Controller()->m_tmShakeStarted;
  // 110 ticks are 5.5 s, up to about 15.5: past the fourth footfall at 15.05 and before the fifth
  // at 16.4.
  for (INDEX i = 0; i < 110; i++) {
    const size_t ctLeft = penLeft->tb_log.bl_atd.size();
    const size_t ctRight = penRight->tb_log.bl_atd.size();
    Tick();
    // A footfall is recognised by a new start time of the shake, so a shake restarted on a second
    // tick would add an entry and break the count of four.
    if (Controller()->m_tmShakeStarted != tmShake) {
      tmShake = Controller()->m_tmShakeStarted;
      atmShakes.push_back(tmShake);
      EXPECT_NEAR(tmShake, Now(), 0.03f);
      EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityY, 0.1f);
      EXPECT_FLOAT_EQ(Controller()->m_fShakeIntensityB, 2.5f);
      EXPECT_EQ(Controller()->m_fShakeFalloff, 400.0f);
      // The left foot sounds on channel 1, the right on channel 2; the body that was hurt in this
      // tick tells which foot it was.
      EXPECT_TRUE(penLeft->tb_log.bl_atd.size() > ctLeft ? pen->m_soChannel1.IsPlaying() : pen->m_soChannel2.IsPlaying());
    }
    if (penLeft->tb_log.bl_atd.size() > ctLeft) {
      aFalls.push_back({Now(), 0});
    }
    if (penRight->tb_log.bl_atd.size() > ctRight) {
      aFalls.push_back({Now(), 1});
    }
  }
  ASSERT_EQ(atmShakes.size(), 4u);
  ASSERT_EQ(aFalls.size(), 4u);
  // The cycles start at 10 and 13: 10 + 0.4, 10 + 2.05, 13 + 0.4 and 13 + 2.05. Even entries are
  // the left foot, odd ones the right.
  const FLOAT atmExpected[] = {10.4f, 12.05f, 13.4f, 15.05f};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_NEAR(atmShakes[i], atmExpected[i], 0.01f);
    EXPECT_NEAR(aFalls[i].first, atmExpected[i], 0.01f);
    EXPECT_EQ(aFalls[i].second, i % 2);
  }
  for (const TakenDamage &td : penLeft->tb_log.bl_atd) {
    EXPECT_EQ(td.td_iType, DMT_IMPACT);
    EXPECT_FLOAT_EQ(td.td_fAmount, 1000.0f);
    EXPECT_EQ(td.td_penInflictor, (CEntity *)pen);
  }
  // no controller, no footfall
  CEntity *penViewer = OfClass("Background Viewer").at(0);
  // Clearing the viewer's pointer cuts the devil off from the controller, although the controller
  // itself still exists.
  Property<CEntityPointer>(penViewer, 0xD302) = NULL;
  // 80 ticks are 4 s, more than a whole cycle, so both feet would have come down again.
  Ticks(80);
  EXPECT_EQ(penLeft->tb_log.bl_atd.size() + penRight->tb_log.bl_atd.size(), 4u);
}

// A walk cycle without length has no footfalls.
TEST_F(DevilTest, NoFootfallsWithoutACycleLength)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, 0));
  CModelObject *pmo = pen->en_pmoModelObject;
  CAnimData *pad = pmo->GetData();
  ASSERT_NE(pad, nullptr);
  // SetSpeed takes seconds per frame, so the length is divided by the two frames: 3 s gives 1.5.
  // It is kept to undo the change at the end.
  const FLOAT fFrame = pmo->GetAnimLength(21) / 2.0f;
  pad->SetSpeed(21, 0.0f);
  pmo->PlayAnim(21, 2);
  const FLOAT tmShake = Controller()->m_tmShakeStarted;
  Ticks(60);
  EXPECT_EQ(Controller()->m_tmShakeStarted, tmShake);
  // The animation data belongs to the loaded model and is shared by the objects that use it, so a
  // speed left at zero would reach other devils too.
  pad->SetSpeed(21, fFrame);
}

TEST_F(DevilTest, WeaponSoundsTakeTheChannelsInTurnAndWeaponsOutOfRangeAreNowhere)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, 0));
  // Channel 4 is the last of the five, so the next sound must wrap round to channel 0.
  pen->m_iNextWeaponSound = 4;
  pen->PlayWeaponSound(0x14C50);
  EXPECT_TRUE(pen->m_soWeapon4.IsPlaying());
  EXPECT_FALSE(pen->m_soWeapon0.IsPlaying());
  EXPECT_EQ(pen->m_iNextWeaponSound, 0);
  pen->PlayWeaponSound(0x14C50);
  EXPECT_TRUE(pen->m_soWeapon0.IsPlaying());
  EXPECT_EQ(pen->m_iNextWeaponSound, 1);
  pen->m_iCurrentWeapon = 2;
  EXPECT_EQ(pen->GetWeaponPositionRelative(), FLOAT3D(-38.2434f, 63.996f, -15.5542f));
  // The firing position is the weapon's position plus an offset of its own, here about (-38.46,
  // 62.91, -40.88).
  EXPECT_EQ(pen->GetFireingPositionRelative(),
            FLOAT3D(-38.2434f, 63.996f, -15.5542f) + FLOAT3D(-0.211808f, -1.083905f, -25.33065f));
  // Weapons are numbered 0 to 3; -1 and 4 lie just outside either end. For these both relative
  // positions are zero, so the absolute one falls back to the devil's own place.
  for (INDEX i : {-1, 4, 99}) {
    pen->m_iCurrentWeapon = i;
    EXPECT_EQ(pen->GetWeaponPositionRelative(), FLOAT3D(0, 0, 0)) << i;
    EXPECT_EQ(pen->GetFireingPositionRelative(), FLOAT3D(0, 0, 0)) << i;
    EXPECT_EQ(pen->GetWeaponPositionAbsolute(), pen->GetPlacement().pl_vPosition) << i;
  }
}

TEST_F(DevilTest, DebugTracesPrintChangesOnceAndTheDumpOnce)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, 0));
  FLOAT3D vDir;
  COLOR colLight, colAmbient;
  // Reading the console also empties it, so this call drops what the start printed and each later
  // one returns only the text since the last.
  Console();
  // The traces and the dump are printed from this call, so the test needs no ticks. With the
  // switches off it prints nothing and just gives the light's direction and colours.
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(vDir, FLOAT3D(0, 270, 0));
  EXPECT_EQ(colLight, 0xFFEB9100UL);
  EXPECT_EQ(colAmbient, 0x20202000UL);
  cht_bDebugFinalBoss = 1;
  Property<INDEX>(pen, DEVIL_STATE) = 1;
  // Called twice with the same state: the second call must find nothing new to report.
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  const std::string strTrace = Console();
  const std::string strState = "New devil state: Destroying city\n";
  const size_t iState = strTrace.find(strState);
  EXPECT_NE(iState, std::string::npos) << strTrace;
  EXPECT_EQ(strTrace.find(strState, iState + 1), std::string::npos) << strTrace;
  // The attack power is reported although the test never changed it: with tracing just switched
  // on, its present value counts as new.
  EXPECT_NE(strTrace.find("New attack power: Player hunt\n"), std::string::npos) << strTrace;
  cht_bDebugFinalBoss = 0;

  cht_bDumpFinalBossData = 1;
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  // The dump clears its own switch, which is why the further call below prints nothing.
  EXPECT_EQ(cht_bDumpFinalBossData, 0);
  const std::string strDump = Console();
  for (const char *strLine : {"\n\n\n\n\n\n\nDevil class data ...................\n\n\nAttack power: Player hunt\nDevil state: Destroying city\n",
                              "m_tmHitBySpaceShipBeam = -1\n", "Health = 40000\n", "m_penEnemy 0, enemy name: Null ptr, no name\n",
                              "m_dtDestination: \n", "m_fMaxDamageAmmount  = 0\n"}) {
    EXPECT_NE(strDump.find(strLine), std::string::npos) << strLine;
  }
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(Console(), "");
  Property<INDEX>(pen, DEVIL_STATE) = 0;
}
}  // namespace
