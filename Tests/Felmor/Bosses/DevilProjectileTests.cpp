// The final boss's guided projectile (R2): its class and light, the turn it makes for a heading
// error, the way it moves toward its aim point, what it hits and flies through, and its end.

#include "BossTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Light/LightSource.h>
#include <Felmor/Bosses/DevilProjectile.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG D(INDEX n) { return (511UL << 8) + n; }
const ULONG DEVIL_DIRECTION = D(12);
const INDEX DMT_PROJECTILE_ = 2;
const FLOAT RADIANS = 3.14159265f / 180.0f;

class DevilProjectileTest : public BossTest {
protected:
  // Launched at vPos facing -z (turned by aHeading), on its first step.
  CDevilProjectile *Launch(const FLOAT3D &vPos, CEntity *penLauncher, CEntity *penTarget, FLOAT aHeading = 0.0f)
  {
    CEntity *pen = Held(Create("DevilProjectile", CPlacement3D(vPos, ANGLE3D(aHeading, 0, 0))));
    EDevilProjectile edp;
    edp.penLauncher = penLauncher;
    edp.penTarget = penTarget;
    pen->Initialize(edp);
    return (CDevilProjectile *)pen;
  }
  // A target that nothing passes through, at vPos, turned by those angles.
  CTestBody *Target(const FLOAT3D &vPos, const ANGLE3D &aAngles = ANGLE3D(0, 0, 0))
  {
    CTestBody *pen = Body(BK_TARGET, vPos, 100.0f);
    pen->SetPlacement(CPlacement3D(vPos, aAngles));
    pen->SetCollisionFlags(0);
    return pen;
  }
  static void ExpectLight(CDevilProjectile *pen)
  {
    const CLightSource *pls = pen->GetLightSource();
    ASSERT_NE(pls, nullptr);
    EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
    EXPECT_EQ(pls->ls_rHotSpot, 0.0f);
    EXPECT_EQ(pls->ls_rFallOff, 5.0f);
    EXPECT_EQ(pls->ls_colColor, 0x00808000UL);
    EXPECT_EQ(pls->ls_ubPolygonIllumination, 0);
    EXPECT_EQ(pls->ls_plftLensFlare, nullptr);
    EXPECT_EQ(pls->ls_paoAnimation, nullptr);
    EXPECT_EQ(pls->ls_penEntity, (CEntity *)pen);
  }
};

TEST_F(DevilProjectileTest, LaunchedWithItsLightWhichALoadBuildsAgain)
{
  EXPECT_EQ(EVENTCODE_EDevilProjectile, 0x1FF0000);
  EXPECT_EQ(STATE_CDevilProjectile_Fly, 0x1FF0001);
  const CEntityProperty::PropertyType E = CEntityProperty::EPT_ENTITYPTR, F = CEntityProperty::EPT_FLOAT;
  ExpectPropertyTable(Create("DevilProjectile"),
                      {{1, E, "", 0}, {2, E, "", 0}, {10, F, "", 0}, {11, F, "", 0},
                       {12, CEntityProperty::EPT_FLOAT3D, "", 0}, {13, CEntityProperty::EPT_BOOL, "", 0},
                       {20, CEntityProperty::EPT_SOUNDOBJECT, "", 0}});
  CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(40, 10, 40), 100.0f);
  CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 0), penLauncher, Target(FLOAT3D(0, 8, -200)));
  EXPECT_EQ(pen->GetPhysicsFlags(), 0xA0000204UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x238C04UL);
  EXPECT_TRUE(Property<BOOL>(pen, D(13)));
  ExpectLight(pen);
  pen->SetFlags(pen->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(pen->GetLightSource(), nullptr);
  pen->SetFlags(pen->GetFlags() & ~ENF_PREDICTOR);

  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CDevilProjectile *penLoaded = (CDevilProjectile *)Create("DevilProjectile");
  penLoaded->Read_t(&strm);
  ExpectLight(penLoaded);
  EXPECT_EQ(Property<FLOAT3D>(penLoaded, DEVIL_DIRECTION), Property<FLOAT3D>(pen, DEVIL_DIRECTION));
  penLoaded->Destroy();
}

// A heading error wrapped to [-180, 180): within 20 degrees all of it in one 0.1 s step, beyond
// it 200 degrees a second its way.
TEST_F(DevilProjectileTest, TurnsForAHeadingError)
{
  CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 0), NULL, NULL);
  const struct {
    FLOAT aError, aSpeed;
  } aCases[] = {{0, 0},     {5, 50},     {-5, -50},   {20, 200},   {30, 200},    {-30, -200}, {180, -200},
                {-180, -200}, {190, -200}, {-190, 200}, {345, -150}, {-350, 100}, {725, 50}};
  for (const auto &c : aCases) {
    EXPECT_NEAR(pen->CalcHeadingRotation(c.aError), c.aSpeed, 1e-3f) << c.aError;
  }
}

// Each step aims two units above the target along the target's own up axis, turns its heading
// toward it and moves at 30 within its own vertical plane toward the aim point; with the aim
// point exactly beside it, straight ahead.
TEST_F(DevilProjectileTest, StepsTowardTheAimPoint)
{
  const struct {
    const char *strCase;
    FLOAT3D vTarget;        // the projectile at (0, 10, 0), facing -z
    ANGLE3D aTarget;
    FLOAT aTurn;
    FLOAT3D vSpeed;         // in its own frame
  } aCases[] = {
      {"5 degrees left, level", FLOAT3D(-50 * std::sin(5 * RADIANS), 8, -50 * std::cos(5 * RADIANS)), ANGLE3D(0, 0, 0),
       50.0f, FLOAT3D(0, 0, -30)},
      {"straight behind", FLOAT3D(0, 8, 50), ANGLE3D(0, 0, 0), -200.0f, FLOAT3D(0, 0, 30)},
      {"ahead and above", FLOAT3D(0, 28, -30), ANGLE3D(0, 0, 0), 0.0f,
       FLOAT3D(0, 30 * 20 / std::sqrt(1300.0f), -30 * 30 / std::sqrt(1300.0f))},
      {"exactly beside", FLOAT3D(30, 8, 0), ANGLE3D(0, 0, 0), -200.0f, FLOAT3D(0, 0, -30)},
      // banked 90 degrees: its up axis lies along -x, the aim point 2 to the left of it
      {"a banked target ahead", FLOAT3D(2, 10, -30), ANGLE3D(0, 0, 90), 0.0f, FLOAT3D(0, 0, -30)},
  };
  for (const auto &c : aCases) {
    CTestBody *penTarget = Target(c.vTarget, c.aTarget);
    CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 0), NULL, penTarget);
    const FLOATmatrix3D &m = penTarget->GetRotationMatrix();
    const FLOAT3D vAim = c.vTarget + FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * 2.0f;
    const FLOAT3D vDir = (vAim - FLOAT3D(0, 10, 0)).SafeNormalize();
    const FLOAT3D vGot = Property<FLOAT3D>(pen, DEVIL_DIRECTION);
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(vGot(i), vDir(i), 1e-5f) << c.strCase;
      EXPECT_NEAR(pen->en_vDesiredTranslation(i), c.vSpeed(i), 1e-3f) << c.strCase;
    }
    EXPECT_NEAR(pen->en_aDesiredRotation(1), c.aTurn, 1e-2f) << c.strCase;
    EXPECT_EQ(pen->en_aDesiredRotation(2), 0.0f) << c.strCase;
    EXPECT_EQ(pen->en_aDesiredRotation(3), 0.0f) << c.strCase;
    pen->Destroy();
    penTarget->Destroy();
  }

  // at the aim point itself the last direction stays and it goes straight ahead
  CTestBody *penTarget = Target(FLOAT3D(0, 8, -10));
  CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 0), NULL, penTarget);
  const FLOAT3D vLast = Property<FLOAT3D>(pen, DEVIL_DIRECTION);
  // the target kept two below it, whichever way it moved, through two steps
  for (INDEX i = 0; i < 4; i++) {
    penTarget->SetPlacement(CPlacement3D(pen->GetPlacement().pl_vPosition - FLOAT3D(0, 2, 0), ANGLE3D(0, 0, 0)));
    Tick();
  }
  EXPECT_EQ(Property<FLOAT3D>(pen, DEVIL_DIRECTION), vLast);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -30));
}

// The first thing it passes takes 15 Projectile from the launcher and ends it; the launcher
// only after its first second or after any touch; a twister never.
TEST_F(DevilProjectileTest, HitsTheFirstThingItPasses)
{
  const struct {
    const char *strCase;
    INDEX iPasser;   // 0 the launcher, 1 a twister, 2 a body
    INDEX ctWait;
    bool bTouchFirst;
    bool bHits;
  } aCases[] = {
      {"the launcher at once", 0, 0, false, false},
      {"the launcher after 0.9 s", 0, 18, false, false},
      {"the launcher after 1.05 s", 0, 21, false, true},
      {"the launcher after a touch", 0, 0, true, true},
      {"a twister", 1, 0, false, false},
      {"a body", 2, 0, false, true},
  };
  for (const auto &c : aCases) {
    CTestBody *penLauncher = Body(BK_TARGET, FLOAT3D(40, 10, 40), 100.0f);
    CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 250), penLauncher, Target(FLOAT3D(0, 8, -250)));
    CTestBody *penPasser = c.iPasser == 0 ? penLauncher
                                          : Body(c.iPasser == 1 ? BK_TWISTER : BK_TARGET, FLOAT3D(-40, 10, 40), 100.0f);
    Ticks(c.ctWait);
    if (c.bTouchFirst) {
      ETouch eTouch;
      eTouch.penOther = Hearer(FLOAT3D(-40, 0, -40));
      Send(pen, eTouch);
      Tick();
    }
    Pass(pen, penPasser);
    Tick();
    EXPECT_EQ(Gone(pen), c.bHits) << c.strCase;
    ASSERT_EQ(penPasser->tb_log.bl_atd.size(), c.bHits ? 1u : 0u) << c.strCase;
    if (c.bHits) {
      EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_penInflictor, penLauncher) << c.strCase;
      EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_iType, DMT_PROJECTILE_) << c.strCase;
      EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_fAmount, 15.0f) << c.strCase;
      EXPECT_TRUE(EffectsInOrder().empty()) << c.strCase;
    } else {
      pen->Destroy();
    }
    Tick();
  }
}

// Launched by nobody, it is itself the inflictor of its damage: no receiver is handed none.
TEST_F(DevilProjectileTest, WithoutALauncherItInflictsItsOwnDamage)
{
  CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 250), NULL, Target(FLOAT3D(0, 8, -250)));
  CTestBody *penPasser = Body(BK_TARGET, FLOAT3D(-40, 10, 40), 100.0f);
  Pass(pen, penPasser);
  Tick();
  ASSERT_EQ(penPasser->tb_log.bl_atd.size(), 1u);
  EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_penInflictor, (CEntity *)pen);
  EXPECT_EQ(penPasser->tb_log.bl_atd[0].td_fAmount, 15.0f);
}

// With nothing hit it goes at the first step after 15 s, with a target or without one; without
// one it flies straight on at 30 and never turns.
TEST_F(DevilProjectileTest, EndsAfterFifteenSeconds)
{
  const bool abTarget[] = {true, false};
  for (bool bTarget : abTarget) {
    CTestBody *penTarget = bTarget ? Target(FLOAT3D(0, 8, -250)) : NULL;
    CDevilProjectile *pen = Launch(FLOAT3D(0, 10, 280), NULL, penTarget);
    if (!bTarget) {
      EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -30));
      EXPECT_EQ(pen->en_aDesiredRotation, ANGLE3D(0, 0, 0));
      Ticks(40);
      EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -30));
      EXPECT_EQ(pen->en_aDesiredRotation, ANGLE3D(0, 0, 0));
      EXPECT_NEAR(pen->GetPlacement().pl_vPosition(3), 280.0f - 60.0f, 1.5f);
      Ticks(259);
    } else {
      Ticks(299);
    }
    EXPECT_FALSE(Gone(pen)) << bTarget;
    EXPECT_GE(TicksUntilGone(pen, 4), 1) << bTarget;
  }
}

}  // namespace
