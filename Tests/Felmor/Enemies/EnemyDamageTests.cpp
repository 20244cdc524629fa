// An enemy's body: damage scaled and turned into a push that grows with the root of a burst of
// hits, blood sprays, the darkening of burning, blow-ups into flesh, fruit or stones, stains,
// the fade and the blinking of mental mode, sizing and the session's speed factor.

#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>
#include <string>

// This file's names, apart from those of the files compiled with it.
namespace enemydamagetests {

using namespace felmortest;

namespace {

const ULONG TEST_ENEMY_NO_INFO = (30000UL << 8) + 2;
const ULONG TEST_ENEMY_MASS = (30000UL << 8) + 3;
const ULONG TEST_ENEMY_BODY = (30000UL << 8) + 4;
const ULONG SPRAY_POWER = 0x25B06;
const ULONG EFFECT_TYPE = 0x25901;
const ULONG EFFECT_STRETCH = 0x25907;

class EnemyDamageTest : public GameTest {
protected:
  CEntity *m_penInflictor = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    // a level of its own: the game warns of a bad enemy speed factor once a level, and the
    // tests before left theirs unnamed too
    static INDEX iLevel = 0;
    m_wo.wo_fnmFileName = CTString(("Levels/EnemyDamageTest" + std::to_string(++iLevel) + ".wld").c_str());
    m_penInflictor = Probe();
    At(1.0f);
  }
  void TearDown(void) override
  {
    m_wo.wo_fnmFileName = CTString("");
    GameTest::TearDown();
  }
  // The tests' creature with a model, started and alive as a species' start leaves it; the test's
  // changes to its body before the start.
  CEnemyBase *Enemy(const FLOAT3D &v = FLOAT3D(0, 0, 0), INDEX iBody = 1, FLOAT fMass = 100.0f, BOOL bNoInfo = FALSE)
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test\\TestEnemy", CPlacement3D(v, ANGLE3D(0, 0, 0)));
    Property<INDEX>(pen, TEST_ENEMY_BODY) = iBody;
    Property<FLOAT>(pen, TEST_ENEMY_MASS) = fMass;
    Property<BOOL>(pen, TEST_ENEMY_NO_INFO) = bNoInfo;
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    pen->en_fGravityAcceleration = 10.0f;
    pen->Initialize(EVoid());
    pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
    pen->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
    pen->FindSectorsAroundEntity();
    return pen;
  }
  // Game time, without stepping the world: the hits' bookkeeping alone.
  void At(FLOAT tm) { _pTimer->SetCurrentTick(tm); }
  void Hit(CEntity *pen, DamageType dmt, FLOAT fAmount, const FLOAT3D &vDirection = FLOAT3D(1, 0, 0),
           const FLOAT3D &vHit = FLOAT3D(0, 1, -0.5f))
  {
    m_penInflictor->InflictDirectDamage(pen, m_penInflictor, dmt, fAmount, vHit, vDirection);
  }
  static FLOAT3D RootPush(const FLOAT3D &v) { return v / sqrtf(v.Length()); }
  static bool Finite(const FLOAT3D &v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }
};

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fEpsilon = 1e-3f)
{
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), fEpsilon) << "component " << i;
  }
}

// k = 300 / mass: a hit lifts the body too; a second hit within three ticks takes back the
// first push and gives the push of the sum; 0.15 s after the last hit a new burst begins.
TEST_F(EnemyDamageTest, PushGrowsWithTheRootOfABurst)
{
  EXPECT_EQ(GetGameDamageMultiplier(), 1.0f);
  CEnemyBase *pen = Enemy();
  const FLOAT3D vHit(10, 5, 0);
  Hit(pen, DMT_BULLET, 10.0f);
  EXPECT_EQ(pen->m_vDamage, vHit);
  ExpectNear(pen->en_vCurrentTranslation, RootPush(vHit) * 3.0f);
  EXPECT_EQ(pen->en_fHealth, 90.0f);
  At(1.1f);
  Hit(pen, DMT_BULLET, 10.0f);
  EXPECT_EQ(pen->m_vDamage, vHit * 2.0f);
  ExpectNear(pen->en_vCurrentTranslation, RootPush(vHit * 2.0f) * 3.0f);
  At(1.25f);
  Hit(pen, DMT_BULLET, 10.0f);
  EXPECT_EQ(pen->m_vDamage, vHit);
  ExpectNear(pen->en_vCurrentTranslation, (RootPush(vHit * 2.0f) + RootPush(vHit)) * 3.0f);

  // a corpse a third as much; a hit without a direction lifts straight up; a body whose health
  // has run out but whose death is not yet handled (another pellet of the killing shot) still
  // takes the whole push
  const struct {
    const char *strCase;
    BOOL bAlive;
    FLOAT fKick;
  } aRows[] = {{"corpse", FALSE, 2.0f}, {"dying", TRUE, 6.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEnemyBase *penCorpse = Enemy(FLOAT3D(5, 0, 0), 1, 50.0f);
    penCorpse->en_fHealth = 0.0f;
    if (!r.bAlive) {
      penCorpse->SetFlags(penCorpse->GetFlags() & ~ENF_ALIVE);
    }
    Hit(penCorpse, DMT_BULLET, 10.0f, FLOAT3D(0.2f, 0, 0.2f));
    EXPECT_EQ(penCorpse->m_vDamage, FLOAT3D(0, 15, 0));
    ExpectNear(penCorpse->en_vCurrentTranslation, RootPush(FLOAT3D(0, 15, 0)) * r.fKick);
  }
}

// Only a zero damage vector gives no push: the slightest burn, a few millionths, pushes by its
// root.
TEST_F(EnemyDamageTest, TheSlightestHitPushes)
{
  CEnemyBase *pen = Enemy();
  Hit(pen, DMT_BURNING, 0.01f, FLOAT3D(0, 0, -1));
  ASSERT_LT(pen->m_vDamage.Length(), 1e-6f);
  ASSERT_GT(pen->m_vDamage.Length(), 0.0f);
  ExpectNear(pen->en_vCurrentTranslation, RootPush(pen->m_vDamage) * 3.0f, 1e-7f);
  EXPECT_GT(pen->en_vCurrentTranslation.Length(), 0.0f);
}

TEST_F(EnemyDamageTest, PushStrengthByDamageType)
{
  const struct {
    DamageType dmt;
    FLOAT fFactor;
  } acase[] = {
    {DMT_EXPLOSION, 1.5f},  {DMT_IMPACT, 1.5f},   {DMT_CANNONBALL_EXPLOSION, 1.5f}, {DMT_CLOSERANGE, 0.1f},
    {DMT_DROWNING, 0.1f},   {DMT_CHAINSAW, 0.1f}, {DMT_BURNING, 1e-5f},             {DMT_BULLET, 1.0f},
    {DMT_CANNONBALL, 1.0f}, {DMT_PROJECTILE, 1.0f},
  };
  for (const auto &c : acase) {
    SCOPED_TRACE((INDEX)c.dmt);
    CEnemyBase *pen = Enemy();
    Hit(pen, c.dmt, 10.0f, FLOAT3D(0, 0, -1));
    EXPECT_NEAR(pen->m_vDamage.Length(), FLOAT3D(0, 5, -10).Length() * c.fFactor, 1e-4f * c.fFactor);
    EXPECT_EQ(pen->en_fHealth, 90.0f);
  }
}

// Red 255 loses damage / max health x 255, truncated, down to 32; damage a body is immune to
// changes nothing at all.
TEST_F(EnemyDamageTest, BurningDarkensDownToAFloor)
{
  CEnemyBase *pen = Enemy();
  pen->en_fHealth = 10000.0f;
  Hit(pen, DMT_BURNING, 10.0f);
  EXPECT_EQ(pen->m_colBurning, 0xE5E5E5FFu);
  Hit(pen, DMT_BURNING, 10.0f);
  EXPECT_EQ(pen->m_colBurning, 0xCBCBCBFFu);
  Hit(pen, DMT_BURNING, 1000.0f);
  EXPECT_EQ(pen->m_colBurning, 0x202020FFu);

  CEnemyBase *penFire = Enemy(FLOAT3D(5, 0, 0), 4);
  Hit(penFire, DMT_BURNING, 50.0f);
  EXPECT_EQ(penFire->en_fHealth, 100.0f);
  EXPECT_EQ(penFire->m_colBurning, 0xFFFFFFFFu);
  EXPECT_EQ(penFire->m_vDamage, FLOAT3D(0, 0, 0));
  EXPECT_EQ(penFire->en_vCurrentTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ(penFire->m_tmSpraySpawned, 0.0f);
  EXPECT_EQ(penFire->m_fSprayDamage, 0.0f);
  EXPECT_EQ(OfClass("Blood Spray").size(), 2u);   // the flesh body's first burn and its large one
}

// At the first hit, then after 0.4 s or once the damage since the last spray passes 50; power by
// the largest raw hit and the sum. A chain saw pushes but never sprays; sparks stay unparented.
TEST_F(EnemyDamageTest, SpraysByTimeAndDamage)
{
  CEnemyBase *pen = Enemy();
  pen->en_fHealth = 10000.0f;
  auto Sprays = [&](void) { return OfClass("Blood Spray"); };
  Hit(pen, DMT_BULLET, 5.0f);
  ASSERT_EQ(Sprays().size(), 1u);
  EXPECT_EQ(Sprays()[0]->GetParent(), pen);
  EXPECT_EQ((CEntity *)pen->m_penSpray, Sprays()[0]);
  EXPECT_EQ(Property<FLOAT>(Sprays()[0], SPRAY_POWER), 1.0f);
  At(1.35f);
  Hit(pen, DMT_BULLET, 5.0f);
  EXPECT_EQ(Sprays().size(), 1u);
  At(1.4f);
  Hit(pen, DMT_BULLET, 5.0f);
  ASSERT_EQ(Sprays().size(), 2u);
  EXPECT_EQ(Property<FLOAT>(Sprays()[1], SPRAY_POWER), 1.0f);
  At(1.45f);
  Hit(pen, DMT_BULLET, 60.0f);
  ASSERT_EQ(Sprays().size(), 3u);
  EXPECT_EQ(Property<FLOAT>(Sprays()[2], SPRAY_POWER), 3.0f);
  // the 60 counts towards the next: past 50 with a hit of 10
  At(1.5f);
  Hit(pen, DMT_BULLET, 10.0f);
  ASSERT_EQ(Sprays().size(), 4u);
  EXPECT_EQ(Property<FLOAT>(Sprays()[3], SPRAY_POWER), 2.0f);
  for (INDEX i = 1; i <= 4; i++) {
    At(1.5f + i * 0.05f);
    Hit(pen, DMT_BULLET, 10.0f);
  }
  EXPECT_EQ(Sprays().size(), 4u);
  At(1.75f);
  Hit(pen, DMT_BULLET, 10.0f);
  ASSERT_EQ(Sprays().size(), 5u);
  EXPECT_EQ(Property<FLOAT>(Sprays()[4], SPRAY_POWER), 2.0f);

  CEnemyBase *penSawn = Enemy(FLOAT3D(5, 0, 0));
  Hit(penSawn, DMT_CHAINSAW, 100.0f);
  EXPECT_EQ(Sprays().size(), 5u);
  EXPECT_NE(penSawn->m_vDamage, FLOAT3D(0, 0, 0));

  CEnemyBase *penSparks = Enemy(FLOAT3D(-5, 0, 0));
  penSparks->m_sptType = SPT_ELECTRICITY_SPARKS;
  Hit(penSparks, DMT_BULLET, 5.0f);
  ASSERT_EQ(Sprays().size(), 6u);
  EXPECT_EQ(Sprays()[5]->GetParent(), nullptr);
}

// Word 35 lets corpses blow up, word 34 picks the gore; robots give stones and a bomb. The body
// becomes an editor model that neither moves nor collides.
TEST_F(EnemyDamageTest, BlowUpByGoreAndBody)
{
  const struct {
    INDEX iBlowUp, iGore;
    BOOL bRobot;
    const char *strTexture;   // of every piece; "" any fruit
  } acase[] = {
    {0, 2, FALSE, nullptr}, {1, 3, FALSE, ""}, {1, 2, FALSE, "FleshRed.tex"},
    {1, 0, FALSE, "FleshGreen.tex"}, {1, 1, TRUE, "Stone.tex"},
  };
  for (const auto &c : acase) {
    SCOPED_TRACE(c.iGore + 10 * c.iBlowUp + 100 * c.bRobot);
    m_wo.Clear();
    m_penInflictor = Probe();
    SetSessionWord(35, c.iBlowUp);
    SetSessionWord(34, c.iGore);
    CEnemyBase *pen = Enemy();
    pen->m_bRobotBlowup = c.bRobot;
    pen->m_fBlowUpAmount = 50.0f;
    pen->m_iBodyParts = 6;
    Hit(pen, DMT_EXPLOSION, 500.0f);
    EXPECT_EQ(pen->ShouldBlowUp(), c.iBlowUp != 0);
    pen->BlowUpBase();
    EXPECT_EQ(pen->en_RenderType, CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0u);
    const std::vector<CEntity *> apenDebris = OfClass("Debris");
    if (c.strTexture == nullptr) {
      EXPECT_TRUE(apenDebris.empty());
      continue;
    }
    ASSERT_EQ(apenDebris.size(), 6u);
    for (CEntity *penPiece : apenDebris) {
      const std::string strTexture = penPiece->en_pmoModelObject->mo_toTexture.GetName().str_String;
      if (c.strTexture[0] == 0) {
        EXPECT_NE(strTexture.find("Fruits"), std::string::npos) << strTexture;
      } else {
        EXPECT_NE(strTexture.find(c.strTexture), std::string::npos) << strTexture;
      }
    }
    const std::vector<CEntity *> apenBombs = OfClass("BasicEffect");
    if (c.bRobot) {
      ASSERT_EQ(apenBombs.size(), 1u);
      EXPECT_EQ(Property<INDEX>(apenBombs[0], EFFECT_TYPE), 18);
      ExpectNear(Property<FLOAT3D>(apenBombs[0], EFFECT_STRETCH), FLOAT3D(0.6f, 0.6f, 0.6f));
    }
  }
  // a saved game's count of parts far above any creature's makes the debris ceiling's, told
  m_wo.Clear();
  SetSessionWord(35, 1);
  SetSessionWord(34, 2);
  CEnemyBase *penHuge = Enemy();
  penHuge->m_iBodyParts = 100000000;
  Console();
  penHuge->BlowUpBase();
  EXPECT_EQ((INDEX)OfClass("Debris").size(), DEBRIS_MAX_COUNT);
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("\"body parts\" 100000000 is more than 100, 100 are made\n"), std::string::npos)
      << strConsole;
  // a larva always blows up, but without word 35 spawns nothing
  m_wo.Clear();
  SetSessionWord(35, 0);
  CEnemyBase *pen = Enemy();
  EXPECT_FALSE(pen->ShouldBlowUp());
  // the larva is told by its class name alone
  CEnemyBase *penLarva = Enemy();
  const char *strName = penLarva->GetClass()->ecl_pdecDLLClass->dec_strName;
  penLarva->GetClass()->ecl_pdecDLLClass->dec_strName = "ExotechLarva";
  EXPECT_TRUE(penLarva->ShouldBlowUp());
  penLarva->GetClass()->ecl_pdecDLLClass->dec_strName = strName;
  penLarva->m_vDamage = FLOAT3D(0, 1000, 0);
  penLarva->BlowUp();
  EXPECT_TRUE(OfClass("Debris").empty());
  EXPECT_EQ(penLarva->en_RenderType, CEntity::RT_EDITORMODEL);
}

// On the floor below, a metre from the last one: a growing stain is twice as large.
TEST_F(EnemyDamageTest, StainsOnTheFloorApart)
{
  Hall(FLOATaabbox3D(FLOAT3D(-20, 0, -20), FLOAT3D(20, 10, 20)));
  CEnemyBase *pen = Enemy(FLOAT3D(3, 0.1f, 3));
  FLOATaabbox3D box;
  pen->GetBoundingBox(box);
  const FLOAT fDiagonal = box.Size().Length();
  pen->LeaveStain(FALSE);
  std::vector<CEntity *> apen = OfClass("BasicEffect");
  ASSERT_EQ(apen.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apen[0], EFFECT_TYPE), 11);
  ExpectNear(Property<FLOAT3D>(apen[0], EFFECT_STRETCH), FLOAT3D(fDiagonal * 0.75f, fDiagonal * 0.75f, 1));
  const FLOAT fLift = apen[0]->GetPlacement().pl_vPosition(2);
  EXPECT_TRUE(fLift >= 0.01f - 1e-5f && fLift <= 0.03f + 1e-5f) << fLift;
  pen->LeaveStain(TRUE);
  EXPECT_EQ(OfClass("BasicEffect").size(), 1u);
  pen->Teleport(CPlacement3D(FLOAT3D(5, 0.1f, 3), ANGLE3D(0, 0, 0)), FALSE);
  pen->LeaveStain(TRUE);
  apen = OfClass("BasicEffect");
  ASSERT_EQ(apen.size(), 2u);
  EXPECT_EQ(Property<INDEX>(apen[1], EFFECT_TYPE), 19);
  ExpectNear(Property<FLOAT3D>(apen[1], EFFECT_STRETCH), FLOAT3D(fDiagonal * 1.5f, fDiagonal * 1.5f, 1));
  // in the air: none
  pen->Teleport(CPlacement3D(FLOAT3D(8, 0.5f, 3), ANGLE3D(0, 0, 0)), FALSE);
  pen->LeaveStain(FALSE);
  EXPECT_EQ(OfClass("BasicEffect").size(), 2u);
}

// Word 23 speeds attacks and closing in and shortens fire times; walking stays. Sizing stretches
// the model once more each call; a random stretch is picked once.
TEST_F(EnemyDamageTest, SpeedFactorAndSizing)
{
  SetSessionFloat(23, 2.0f);
  CEnemyBase *pen = Enemy();
  pen->AdjustDifficulty();
  EXPECT_EQ(pen->m_fAttackRunSpeed, 12.0f);
  EXPECT_EQ(pen->m_aAttackRotateSpeed, 360.0f);
  EXPECT_EQ(pen->m_fCloseRunSpeed, 12.0f);
  EXPECT_EQ(pen->m_aCloseRotateSpeed, 360.0f);
  EXPECT_EQ(pen->m_fAttackFireTime, 1.0f);
  EXPECT_EQ(pen->m_fCloseFireTime, 0.5f);
  EXPECT_EQ(pen->m_fWalkSpeed, 2.0f);
  EXPECT_EQ(pen->m_aWalkRotateSpeed, 90.0f);

  pen->en_pmoModelObject->mo_Stretch = FLOAT3D(2, 2, 2);
  pen->m_fStretchMultiplier = 1.5f;
  pen->SizeModel();
  EXPECT_EQ(pen->GetModelStretch(), FLOAT3D(3, 3, 3));
  pen->m_fStretchMultiplier = 1.0f;
  pen->m_bApplyRandomStretch = TRUE;
  pen->m_fRandomStretchFactor = 0.5f;
  pen->SizeModel();
  const FLOAT fRandom = pen->m_fRandomStretchMultiplier;
  EXPECT_FALSE(pen->m_bApplyRandomStretch);
  EXPECT_TRUE(fRandom >= 0.75f && fRandom <= 1.25f) << fRandom;
  EXPECT_NEAR(pen->GetModelStretch()(1), 3.0f * fRandom, 1e-5f);
  pen->SizeModel();
  EXPECT_EQ(pen->m_fRandomStretchMultiplier, fRandom);
  EXPECT_NEAR(pen->GetModelStretch()(2), 3.0f * fRandom * fRandom, 1e-5f);
}

// The model's colour: a corpse fades out over its fade time; in mental mode the living blink by
// their ID and the dead are unseen; burning darkens the light; the own colour is added.
TEST_F(EnemyDamageTest, ShadingFadesBlinksAndBurns)
{
  CEnemyBase *pen = Enemy();
  auto Shade = [&](COLOR &colLight, COLOR &colAmbient) {
    FLOAT3D vLight(0, -1, 0);
    pen->AdjustShadingParameters(vLight, colLight, colAmbient);
    return pen->en_pmoModelObject->mo_colBlendColor;
  };
  COLOR colLight = 0x80808000, colAmbient = 0x10101000;
  pen->m_colColor = 0x20000000;
  pen->m_colBurning = 0x808080FF;
  Shade(colLight, colAmbient);
  EXPECT_EQ(colAmbient, MulColors(0x30101000, 0x808080FF));
  EXPECT_EQ(colLight, MulColors(0x80808000, 0x808080FF));
  pen->m_colColor = 0;
  pen->m_colBurning = 0xFFFFFFFF;

  pen->m_bFadeOut = TRUE;
  pen->m_fFadeStartTime = 0.0f;
  pen->m_fFadeTime = 2.0f;
  EXPECT_EQ(Shade(colLight, colAmbient) & 0xFF, 127u);
  At(3.0f);
  EXPECT_EQ(Shade(colLight, colAmbient) & 0xFF, 0u);
  pen->m_fFadeTime = 0.0f;
  EXPECT_EQ(Shade(colLight, colAmbient) & 0xFF, 0u);
  pen->m_bFadeOut = FALSE;

  SetSessionWord(9, 1);
  pen->en_ulID = 0;
  const struct {
    FLOAT tmLerped;
    COLOR col;
  } acase[] = {
    {0.05f, 0xFFFFFFFF}, {0.25f, 0xFFFFFF7F}, {0.9f, 0xFFFFFFFF}, {2.0f, 0xFFFFFF00},
  };
  for (const auto &c : acase) {
    At(c.tmLerped - 0.05f);
    _pTimer->SetLerp(1.0f);
    EXPECT_EQ(Shade(colLight, colAmbient), c.col) << c.tmLerped;
  }
  pen->en_fHealth = 0.0f;
  EXPECT_EQ(Shade(colLight, colAmbient), 0u);
  _pTimer->SetLerp(0.0f);
}

// The death particles draw over the model once the corpse begins to fade, never before and never
// for a body gone to its editor model.
TEST_F(EnemyDamageTest, DeathParticlesOnceTheSpiritLeaves)
{
  CEnemyBase *pen = Enemy();
  ParticleRecorder rec;
  rec.SetView(1.0f, pen, 1, 2.0f, 0.0f);
  pen->RenderParticles();
  EXPECT_TRUE(rec.Calls().empty());
  pen->m_fSpiritStartTime = 1.5f;
  pen->RenderParticles();
  EXPECT_FALSE(rec.Calls().empty());
  rec.pr_astrCalls.clear();
  pen->SwitchToEditorModel();
  pen->RenderParticles();
  EXPECT_TRUE(rec.Calls().empty());
}

// What the game's rules leave undefined is taken safely: no record, no speed factor, burning
// without a max health, mental settings of 0, a blow-up without a damage vector.
TEST_F(EnemyDamageTest, DegenerateBodiesStaySafe)
{
  CEnemyBase *penNoInfo = Enemy(FLOAT3D(0, 0, 0), 1, 100.0f, TRUE);
  Hit(penNoInfo, DMT_BULLET, 10.0f);
  EXPECT_EQ(penNoInfo->en_fHealth, 90.0f);
  EXPECT_EQ(penNoInfo->en_vCurrentTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ(OfClass("Blood Spray").size(), 1u);   // a spray needs no record

  CEnemyBase *penBurning = Enemy(FLOAT3D(-5, 0, 0));
  penBurning->m_fMaxHealth = -1.0f;
  Hit(penBurning, DMT_BURNING, 10.0f);
  EXPECT_EQ(penBurning->m_colBurning, 0xFFFFFFFFu);

  // one warning for the level, however many enemies start
  SetSessionFloat(23, 0.0f);
  Console();
  penNoInfo->AdjustDifficulty();
  penBurning->AdjustDifficulty();
  EXPECT_EQ(penNoInfo->m_fAttackFireTime, 2.0f);
  EXPECT_EQ(penNoInfo->m_fAttackRunSpeed, 6.0f);
  const std::string strConsole = Console();
  const size_t iFirst = strConsole.find("Enemy speed factor");
  EXPECT_NE(iFirst, std::string::npos) << strConsole;
  EXPECT_EQ(strConsole.find("Enemy speed factor", iFirst + 1), std::string::npos) << strConsole;

  const FLOAT tmIn = ent_tmMentalIn, tmOut = ent_tmMentalOut, tmFade = ent_tmMentalFade;
  ent_tmMentalIn = ent_tmMentalOut = ent_tmMentalFade = 0.0f;
  SetSessionWord(9, 1);
  FLOAT3D vLight(0, -1, 0);
  COLOR colLight = 0, colAmbient = 0;
  penBurning->AdjustShadingParameters(vLight, colLight, colAmbient);
  EXPECT_EQ(penBurning->en_pmoModelObject->mo_colBlendColor, 0xFFFFFFFFu);
  ent_tmMentalIn = tmIn;
  ent_tmMentalOut = tmOut;
  ent_tmMentalFade = tmFade;

  SetSessionWord(35, 1);
  SetSessionWord(34, 2);
  for (BOOL bRobot : {FALSE, TRUE}) {
    CEnemyBase *pen = Enemy(FLOAT3D(0, 0, 5));
    pen->m_bRobotBlowup = bRobot;
    pen->BlowUp();
    for (CEntity *penPiece : OfClass("Debris")) {
      EXPECT_TRUE(Finite(penPiece->GetPlacement().pl_vPosition));
      EXPECT_TRUE(Finite(((CMovableEntity *)penPiece)->en_vCurrentTranslation));
    }
  }
  EXPECT_EQ(OfClass("Debris").size(), 8u);
}

}  // namespace

}  // namespace enemydamagetests
