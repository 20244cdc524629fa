// The fish: its record and texts, its numbers, the zap (when it is tried, whom it hurts and how,
// the kick, the glow model and its lighting), the same attack in and out of water, its damage
// filter and its deaths.

#include "CreatureRig.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Enemies/EnemyDive.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Monsters/Fish.h>

#include <cmath>

using namespace felmortest;

namespace {

class FishTest : public UnwatchedCreatureTest {
protected:
  // A fish that starts in or out of liquid, floating where it is put.
  CFish *Fish(BOOL bInLiquid, const FLOAT3D &v = FLOAT3D(0, 1, 0))
  {
    CFish *pen = (CFish *)Creature("Fish", v, [&](CEnemyBase *pen) {
      ((CFish *)pen)->m_bInLiquid = bInLiquid;
      ((CFish *)pen)->m_edtType = EDT_DIVE_ONLY;
    });
    Ticks(3);
    pen->SetPhysicsFlags(pen->GetPhysicsFlags() & ~EPF_FOLLOWSGRAVITY);
    return pen;
  }
};

TEST_F(FishTest, RecordAndTexts)
{
  const CDLLEntityClass &dec = CFish_DLLClass;
  ExpectClassRecord({&dec, 337, 2, 13, 9, {}, "Enemy Dive"});
  EXPECT_STREQ(dec.dec_strName, "Fish");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Fish.tbn");
  EXPECT_EQ(STATE_CFish_DiveHit, 0x1510000);
  EXPECT_EQ(STATE_CFish_Hit, 0x1510007);
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    const CEventHandlerEntry &ehe = dec.dec_aeheHandlers[i];
    if (ehe.ehe_slState == STATE_CFish_DiveHit) {
      EXPECT_EQ(ehe.ehe_slBaseState, STATE_CEnemyDive_DiveHit);
    }
    if (ehe.ehe_slState == STATE_CFish_Hit) {
      EXPECT_EQ(ehe.ehe_slBaseState, STATE_CEnemyBase_Hit);
    }
  }
  CFish *pen = (CFish *)Create("Fish");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{0, P::EPT_BOOL, "", 0}, {1, P::EPT_FLOAT, "", 0}});
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->fMass, 100.0f);
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "Sam was electrocuted by a fish");
  EXPECT_EQ(pen->GetComputerMessageName(), CTString(CTFileName::convertFromWin32("Data\\Messages\\Enemies\\Fish.txt")));
}

// Health and score; whatever the editor chose it swims in liquid and walks out of it, starting
// as the editor said.
TEST_F(FishTest, Numbers)
{
  for (BOOL bInLiquid : {TRUE, FALSE}) {
    SCOPED_TRACE(bInLiquid);
    CFish *pen = Fish(bInLiquid);
    EXPECT_EQ(pen->en_fHealth, 30.0f);
    EXPECT_EQ(pen->m_iScore, 500.0f);
    EXPECT_EQ(pen->m_edtType, EDT_GROUND_DIVE);
    EXPECT_EQ(pen->m_bInLiquid, bInLiquid);
    EXPECT_EQ(pen->GetProp(pen->m_fCloseRunSpeed), bInLiquid ? 25.0f : 12.0f);
    EXPECT_EQ(pen->GetProp(pen->m_fCloseDistance), 15.0f);
    // the ranged attack is empty: it returns at once, with nothing shot
    CEntity *penTarget = Target(FLOAT3D(0, 1, -20));
    pen->m_penEnemy = penTarget;
    const INDEX ctStates = pen->en_stslStateStack.Count();
    Call(pen, STATE_CEnemyBase_Fire);
    EXPECT_EQ(pen->en_stslStateStack.Count(), ctStates);
    pen->m_penEnemy = nullptr;
    Ticks(5);
    EXPECT_TRUE(Alive("Projectile").empty());
    penTarget->Destroy();
    pen->Destroy();
    Tick();
  }
}

// In and out of water alike: a target beyond 8 m is not tried (again in a quarter second); within
// it the fish zaps after 0.6 s with its glow four times its size, hurting everything near but
// fish, most within a metre, and kicking the target 30 along its heading. A target that got to
// 8 m or more meanwhile is neither hurt nor kicked.
TEST_F(FishTest, Zap)
{
  const struct {
    const char *strCase;
    BOOL bInLiquid;
    FLOAT fDistance;   // when the attack is tried
    FLOAT fAtZap;      // 0: where it was
    bool bTried, bHurt;
  } aRows[] = {
      {"in water", TRUE, 5.0f, 0.0f, true, true},
      {"on land", FALSE, 5.0f, 0.0f, true, true},
      {"beyond 8", TRUE, 8.5f, 0.0f, false, false},
      {"swam to 8", TRUE, 5.0f, 8.0f, true, false},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CFish *pen = Fish(r.bInLiquid);
    const FLOAT3D vFish = pen->GetPlacement().pl_vPosition;
    CEnemyBase *penTarget = Dummy(vFish + FLOAT3D(-r.fDistance, 0, 0));
    CEnemyBase *penNear = Dummy(vFish + FLOAT3D(0, 0, 0.5f));
    CEnemyBase *penFar = Dummy(vFish + FLOAT3D(0, 0, 12));
    CFish *penOther = Fish(TRUE, vFish + FLOAT3D(2, 0, 0));
    pen->m_penEnemy = penTarget;
    const FLOAT tmStart = Now();
    Call(pen, STATE_CEnemyBase_Hit);
    if (!r.bTried) {
      EXPECT_NEAR(pen->m_fShootTime, tmStart + 0.25f, 1e-4f);
      pen->m_penEnemy = nullptr;   // no second try
    }
    Ticks(11);
    EXPECT_FALSE(pen->m_bZapping);
    if (r.fAtZap > 0.0f) {
      penTarget->SetPlacement(At(vFish + FLOAT3D(-r.fAtZap, 0, 0)));
    }
    penTarget->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
    Tick();   // 0.6 s
    EXPECT_EQ(pen->m_bZapping, r.bTried);
    CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(0);
    EXPECT_EQ(pamo != nullptr, r.bTried);
    if (pamo != nullptr) {
      EXPECT_EQ(pamo->amo_moModelObject.mo_Stretch, FLOAT3D(4, 4, 4));
      EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);
      EXPECT_NEAR(pen->m_tmZapStart, tmStart + 0.6f, 1e-4f);
    }
    const FLOAT3D vKick = penTarget->en_vCurrentTranslation;
    Tick();
    if (r.bHurt) {
      EXPECT_LT(penTarget->en_fHealth, 100.0f);
      EXPECT_LT(penTarget->en_vCurrentTranslation(3), -20.0f) << "kicked along its heading";
      EXPECT_LT(std::fabs(vKick(1)), 1.0f);
      EXPECT_EQ(penNear->en_fHealth, 85.0f) << "full within a metre";
      EXPECT_GT(penTarget->en_fHealth, penNear->en_fHealth) << "the farther the less";
    } else {
      EXPECT_EQ(penTarget->en_fHealth, 100.0f);
      EXPECT_LT(penTarget->en_vCurrentTranslation.Length(), 1.0f);
      EXPECT_EQ(penNear->en_fHealth, 100.0f);
    }
    EXPECT_EQ(penFar->en_fHealth, 100.0f);
    EXPECT_EQ(penOther->en_fHealth, 30.0f) << "fish do not hurt fish";
    // the glow goes with the end of the zap, 0.5 s on, and the fish stands
    Ticks(10);
    EXPECT_FALSE(pen->m_bZapping);
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
    for (CEntity *penMade : std::vector<CEntity *>{pen, penTarget, penNear, penFar, penOther}) {
      penMade->Destroy();
    }
    Tick();
  }
}

// A zap cut short by a wound leaves its glow on; the next zap adds its own and stretches that
// one, and its end takes the older away, so the glow left is of the zap's size.
TEST_F(FishTest, TheGlowOfAZapAfterACutShortOneIsStretched)
{
  CFish *pen = Fish(TRUE);
  pen->AttachGlow();   // as the cut-short zap left it
  CEnemyBase *penTarget = Dummy(pen->GetPlacement().pl_vPosition + FLOAT3D(-5, 0, 0));
  pen->m_penEnemy = penTarget;
  Call(pen, STATE_CEnemyBase_Hit);
  Ticks(12);
  auto Glows = [&]() {
    std::vector<FLOAT3D> avStretch;
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, pen->en_pmoModelObject->mo_lhAttachments, itamo) {
      avStretch.push_back(itamo->amo_moModelObject.mo_Stretch);
    }
    return avStretch;
  };
  EXPECT_EQ(Glows(), std::vector<FLOAT3D>(2, FLOAT3D(4, 4, 4)));
  pen->m_penEnemy = nullptr;
  Ticks(11);
  EXPECT_FALSE(pen->m_bZapping);
  EXPECT_EQ(Glows(), std::vector<FLOAT3D>(1, FLOAT3D(4, 4, 4)));
}

// The glow lighting: white light and a flickering ambient glow at full strength for a quarter
// second, then fading to half when the zap ends at 0.5 s and to nothing at 0.75 s; in the zap's
// first tick the model is lit as it would be.
TEST_F(FishTest, GlowLighting)
{
  CFish *pen = Fish(TRUE);
  const struct {
    FLOAT t;
    bool bLit;
    FLOAT a;
  } aRows[] = {{0.0f, false, 0}, {0.1f, true, 1.0f}, {0.25f, true, 1.0f}, {0.5f, true, 0.5f}, {0.75f, true, 0.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.t);
    pen->m_bZapping = TRUE;
    pen->m_tmZapStart = _pTimer->GetLerpedCurrentTick() - r.t;
    for (INDEX iTry = 0; iTry < 20; iTry++) {
      FLOAT3D vLight(0, -1, 0);
      COLOR colLight = 0x80808000, colAmbient = 0x20202000;
      pen->AdjustShadingParameters(vLight, colLight, colAmbient);
      if (!r.bLit) {
        EXPECT_EQ(colLight, 0x80808000UL);
        EXPECT_EQ(colAmbient, 0x20202000UL);
        continue;
      }
      EXPECT_EQ(colLight, 0xFFFFFF00UL);
      const FLOAT fRed = (colAmbient >> 24) & 0xFF, fGreen = (colAmbient >> 16) & 0xFF, fBlue = (colAmbient >> 8) & 0xFF;
      EXPECT_EQ(colAmbient & 0xFF, 0UL);
      EXPECT_GE(fRed, std::floor(0.7f * 128 * r.a) - 1);
      EXPECT_LE(fRed, 0.8f * 128 * r.a);
      EXPECT_GE(fGreen, std::floor(0.7f * 128 * r.a) - 1);
      EXPECT_LE(fGreen, 0.9f * 128 * r.a);
      EXPECT_GE(fBlue, std::floor(0.7f * 128 * r.a) - 1);
      EXPECT_LE(fBlue, 1.0f * 128 * r.a);
    }
  }
  pen->m_bZapping = FALSE;
}

// While it zaps at a target it draws five bolts: one to the target and four short sparks; without
// a zap or a target, none.
TEST_F(FishTest, LightningWhileZapping)
{
  CFish *pen = Fish(TRUE);
  CEntity *penTarget = Target(FLOAT3D(-5, 1, 0));
  size_t ctOneBolt = 0;
  {
    ParticleRecorder rec;
    Particles_Ghostbuster(FLOAT3D(0, 1, 0), FLOAT3D(-5, 1, 0), 32, 1.0f, 1.0f, 33.333332f);
    ctOneBolt = rec.Calls().size();
  }
  ASSERT_GT(ctOneBolt, 0u);
  const struct {
    BOOL bZapping;
    bool bTarget;
    size_t ctBolts;
  } aRows[] = {{TRUE, true, 5}, {FALSE, true, 0}, {TRUE, false, 0}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.ctBolts);
    pen->m_bZapping = r.bZapping;
    pen->m_penEnemy = r.bTarget ? penTarget : nullptr;
    ParticleRecorder rec;
    pen->RenderParticles();
    EXPECT_EQ(rec.Calls().size(), r.ctBolts * ctOneBolt);
  }
  pen->m_bZapping = FALSE;
  pen->m_penEnemy = nullptr;
}

// Drowning counts half; fish do not hurt fish, not even themselves; out of liquid a fish dies
// flopping (4), in it by one of 2, 6 and 7; a wound or a death ends a zap's lightning.
TEST_F(FishTest, DamageAndDeaths)
{
  CFish *pen = Fish(TRUE);
  CProbe *penProbe = Probe();
  pen->InflictDirectDamage(pen, penProbe, DMT_DROWNING, 10.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, -1, 0));
  EXPECT_EQ(pen->en_fHealth, 25.0f);
  pen->InflictDirectDamage(pen, pen, DMT_CLOSERANGE, 10.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, -1, 0));
  EXPECT_EQ(pen->en_fHealth, 25.0f);
  pen->InflictDirectDamage(pen, penProbe, DMT_CLOSERANGE, 10.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, -1, 0));
  EXPECT_EQ(pen->en_fHealth, 15.0f);

  pen->m_bZapping = TRUE;
  EXPECT_EQ(pen->AnimForDamage(1.0f), 4);
  EXPECT_FALSE(pen->m_bZapping);
  pen->m_bInLiquid = FALSE;
  EXPECT_EQ(pen->AnimForDeath(), 4);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 4);
  pen->m_bInLiquid = TRUE;
  for (INDEX i = 0; i < 12; i++) {
    const INDEX iAnim = pen->AnimForDeath();
    EXPECT_TRUE(iAnim == 2 || iAnim == 6 || iAnim == 7) << iAnim;
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), iAnim);
  }
  pen->m_bZapping = TRUE;
  pen->DeathNotify();
  EXPECT_FALSE(pen->m_bZapping);
  EXPECT_EQ(pen->en_fDensity, 500.0f);
}

}  // namespace
