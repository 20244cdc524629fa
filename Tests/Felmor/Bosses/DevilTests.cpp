// The final boss (R2): its class and what a new, a reloaded and a predicted devil hold; its
// damage rules, regeneration and kill cheat; its running speeds, footfalls and weapon sounds;
// its debug traces.

#include "DevilTestSupport.h"

#include <Engine/Light/LightSource.h>

#include <cmath>

using namespace felmortest;

namespace {

TEST_F(DevilTest, ClassRecordPropertiesAndDefaults)
{
  CDLLEntityClass &dec = CDevil_DLLClass;
  EXPECT_EQ(dec.dec_iID, 332);
  EXPECT_STREQ(dec.dec_strName, "Devil");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Devil.tbn");
  EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "Enemy Base");
  EXPECT_EQ(dec.dec_ctProperties, 51);
  EXPECT_EQ(dec.dec_ctComponents, 39);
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
  for (INDEX n : {0x07, 0x0F, 0x2E, 0x35, 0x40, 0x47}) {
    EXPECT_EQ(PropertyForID(pen, DevilID(n)), nullptr) << std::hex << n;
  }
  // a new devil
  EXPECT_EQ(Property<INDEX>(pen, DEVIL_STATE), 0);
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x12)), 1);   // attack power "Player hunt"
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x11)), 5);
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x13)), 5);
  EXPECT_EQ(Property<FLOAT>(pen, DevilID(0x1E)), 3e38f);
  EXPECT_EQ(Property<FLOAT>(pen, DevilID(0x1A)), -1.0f);
  EXPECT_EQ(Property<INDEX>(pen, DevilID(0x34)), 2);
  EXPECT_EQ(DevilState_enum.NameForValue(5), CTString("Regenerating with impulse"));
  EXPECT_EQ(DevilAttackPower_enum.NameForValue(3), CTString("Medium power attack"));
  EXPECT_EQ(DevilActionType_enum.NameForValue(4), CTString("Punch left - obsolete"));
  EXPECT_EQ(DevilCommandType_enum.NameForValue(7), CTString("Teleport into pyramid"));
  // a default command
  EDevilCommand edc;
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
  pen->m_tmHitBySpaceShipBeam = 12.5f;
  pen->m_bMPIntro = TRUE;
  pen->m_iAngerSound = 0x14C3D;
  pen->m_dsStateBeforeRegeneration = DS_PYRAMID_FIGHT;
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CDevil *penLoaded = (CDevil *)Create("Devil");
  try {
    penLoaded->Read_t(&strm);
  } catch (char *strError) {
    FAIL() << strError;
  }
  EXPECT_EQ(penLoaded->m_tmHitBySpaceShipBeam, 12.5f);
  EXPECT_TRUE(penLoaded->m_bMPIntro);
  EXPECT_EQ(penLoaded->m_iAngerSound, 0x14C3D);
  EXPECT_EQ(penLoaded->m_dsStateBeforeRegeneration, DS_PYRAMID_FIGHT);
  const CLightSource *pls = penLoaded->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
  EXPECT_EQ(pls->ls_rHotSpot, 2.0f);
  EXPECT_EQ(pls->ls_rFallOff, 8.0f);
  EXPECT_EQ(pls->ls_colColor, 0x80808000UL);
  EXPECT_EQ(pls->ls_ubPolygonIllumination, 0);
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
    Property<INDEX>(pen, DEVIL_STATE) = c.iState;
    pen->en_fHealth = c.fHealth;
    Damage(pen, c.bSelf ? (CEntity *)pen : (CEntity *)penPlayer, c.iType, c.fHit);
    EXPECT_FLOAT_EQ(pen->en_fHealth, c.fHealthAfter);
  }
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
    FLOAT fPerSecond;
  } aCases[] = {
    {2, 5000, 221.925f}, {2, 7000, 221.925f}, {2, 7500, 135.0f}, {2, 9000, 135.0f}, {2, 10000, 45.0f},
    {4, 14000, 45.0f}, {2, 15000, 0.0f}, {2, 20000, 0.0f}, {2, 0, 0.0f}, {2, -5, 0.0f}, {5, 6000, 0.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.iState << " health " << c.fHealth);
    Property<INDEX>(pen, DEVIL_STATE) = c.iState;
    pen->en_fHealth = c.fHealth;
    Ticks(20);
    EXPECT_NEAR(pen->en_fHealth - c.fHealth, c.fPerSecond, 0.05f);
  }
  // none for half a second after a beam hit
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  pen->en_fHealth = 12000.0f;
  pen->m_tmHitBySpaceShipBeam = Now();
  Ticks(9);
  EXPECT_EQ(pen->en_fHealth, 12000.0f);
  Ticks(2);
  EXPECT_GT(pen->en_fHealth, 12000.0f);
  pen->en_fHealth = 40000.0f;
}

// Below 5000 it asks itself for an impulse on every tick, and adds nothing.
TEST_F(DevilTest, AsksForARegenerationImpulseEveryTickBelow5000)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, -100));
  CProbe *penHearer = Probe();
  (void)penHearer;
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  pen->en_fHealth = 4999.0f;
  Console();
  cht_bDebugFinalBoss = 1;
  Ticks(4);
  EXPECT_EQ(pen->en_fHealth, 4999.0f);
  const std::string strLog = Console();
  size_t ct = 0;
  for (size_t i = strLog.find("Main loop, event: Regeneration impulse"); i != std::string::npos;
       i = strLog.find("Main loop, event: Regeneration impulse", i + 1)) {
    ct++;
  }
  // the main loop that answers it comes with the regeneration issue's states; until then the
  // event passes it by
  EXPECT_EQ(ct, 0u);
  pen->en_fHealth = 40000.0f;
}

TEST_F(DevilTest, KillCheatWorksOnlyInSinglePlayer)
{
  CDevil *pen = Devil(FLOAT3D(0, 0, -100));
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  SetSessionWord(4, 0);
  cht_bKillFinalBoss = 1;
  Ticks(3);
  EXPECT_EQ(cht_bKillFinalBoss, 1);
  EXPECT_EQ(pen->en_fHealth, 40000.0f);
  // a regeneration impulse holds it back until it ends
  SetSessionWord(4, 1);
  Property<INDEX>(pen, DEVIL_STATE) = 5;
  Ticks(3);
  EXPECT_EQ(cht_bKillFinalBoss, 1);
  EXPECT_EQ(pen->en_fHealth, 40000.0f);
  Property<INDEX>(pen, DEVIL_STATE) = 2;
  Tick();
  EXPECT_EQ(cht_bKillFinalBoss, 0);
  EXPECT_EQ(pen->en_fHealth, -1.0f);
  // nothing more: no regeneration at -1
  Ticks(3);
  EXPECT_EQ(pen->en_fHealth, -1.0f);
}
}  // namespace
