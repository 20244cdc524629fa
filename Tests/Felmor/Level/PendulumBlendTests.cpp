// The pendulum, swung by triggers and damage and damped tick by tick, and the blend
// controller, which stamps the world settings controller's blend timers.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Level/BlendController.h>
#include <Felmor/Level/Pendulum.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG PD(INDEX n) { return (106UL << 8) + n; }
ULONG BC(INDEX n) { return (612UL << 8) + n; }
ULONG WSC(INDEX n) { return (605UL << 8) + n; }

class PendulumTest : public GameTest {
protected:
  // A pendulum whose brush is a block 1 x 4 x 1 hanging below its origin.
  CEntity *Pendulum(const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    CEntity *pen = Create("Pendulum", CPlacement3D(FLOAT3D(0, 10, 0), a));
    AddBrushBox(pen, FLOAT3D(-0.5f, -4, -0.5f), FLOAT3D(0.5f, 0, 0.5f), FALSE);
    pen->Initialize(EVoid());
    return pen;
  }
  FLOAT &Swing(CEntity *pen) { return Property<FLOAT>(pen, PD(5)); }
  static FLOAT Banking(CEntity *pen) { return pen->GetPlacement().pl_aOrientation(3); }
  // Ticks, checking each swing step against the rule; heading and pitch stay as they were.
  void ExpectSwingSteps(CEntity *pen, INDEX ct, FLOAT fMaxAngle = 60.0f)
  {
    const ANGLE3D aStart = pen->GetPlacement().pl_aOrientation;
    for (INDEX i = 0; i < ct; i++) {
      const FLOAT fBefore = Swing(pen);
      Tick();
      const FLOAT b = Banking(pen);
      FLOAT fExpected = 0.9f * fBefore - 1.0f * b;
      if (std::fabs(b) > fMaxAngle && (fExpected > 0) == (b > 0)) {
        fExpected = 0.0f;
      }
      ASSERT_NEAR(Swing(pen), fExpected, 1e-4f) << i;
      ASSERT_FLOAT_EQ(pen->GetPlacement().pl_aOrientation(1), aStart(1)) << i;
      ASSERT_FLOAT_EQ(pen->GetPlacement().pl_aOrientation(2), aStart(2)) << i;
    }
  }
};

TEST_F(PendulumTest, StatesAndProperties)
{
  EXPECT_EQ(STATE_CPendulum_Main, 1);
  CEntity *pen = Create("Pendulum");
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_STRING, "Name", 'N'},
                            {2, CEntityProperty::EPT_BOOL, "Dynamic shadows", 0},
                            {3, CEntityProperty::EPT_FLOAT, "Maximum angle", 0},
                            {5, CEntityProperty::EPT_FLOAT, "", 0},
                            {6, CEntityProperty::EPT_FLOAT, "Damp factor", 0},
                            {7, CEntityProperty::EPT_FLOAT, "Pendulum factor", 0},
                            {8, CEntityProperty::EPT_FLOAT, "Damage impulse factor", 0},
                            {9, CEntityProperty::EPT_FLOAT, "Impulse on trigger", 0},
                            {10, CEntityProperty::EPT_BOOL, "Active", 'A'}});
  Property<BOOL>(pen, PD(2)) = TRUE;
  pen->InitAsBrush();
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x80000270UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801UL);
  EXPECT_TRUE(pen->GetFlags() & ENF_CASTSSHADOWS);
  EXPECT_FALSE(pen->GetFlags() & ENF_ZONING);
}

// 100 damage along the pendulum's own x axis adds 1 degree a second of swing; along its z axis
// nothing; the pendulum takes no damage.
TEST_F(PendulumTest, DamageAlongItsXAxisPushesIt)
{
  struct Case {
    FLOAT fHeading;
  } aCases[] = {{0.0f}, {90.0f}, {30.0f}};
  for (const Case &c : aCases) {
    CEntity *pen = Pendulum(ANGLE3D(c.fHeading, 0, 0));
    const FLOATmatrix3D &m = pen->GetRotationMatrix();
    const FLOAT3D vX(m(1, 1), m(2, 1), m(3, 1)), vZ(m(1, 3), m(2, 3), m(3, 3));
    pen->ReceiveDamage(NULL, DMT_EXPLOSION, 100.0f, FLOAT3D(0, 8, 0), vX);
    EXPECT_NEAR(Swing(pen), 1.0f, 1e-5f) << c.fHeading;
    pen->ReceiveDamage(NULL, DMT_EXPLOSION, 100.0f, FLOAT3D(0, 8, 0), vZ);
    EXPECT_NEAR(Swing(pen), 1.0f, 1e-5f) << c.fHeading;
    pen->ReceiveDamage(NULL, DMT_PROJECTILE, 50.0f, FLOAT3D(0, 8, 0), -vX);
    EXPECT_NEAR(Swing(pen), 0.5f, 1e-5f) << c.fHeading;
    EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
    pen->Destroy();
  }
}

// A trigger adds 10 degrees a second, and sets a pendulum at rest swinging; each tick the swing
// is damped by 0.9 and pulled back by the banking, and it swings back and forth about the
// vertical.
TEST_F(PendulumTest, SwingsDampedAboutItsBankingAxis)
{
  CEntity *pen = Pendulum();
  Tick();
  Send(pen, ETrigger());
  Tick();
  EXPECT_GT(Swing(pen), 0.0f);
  ExpectSwingSteps(pen, 60);
  // it has come back past the vertical and is slowing down
  FLOAT fMin = 0, fMax = 0;
  for (INDEX i = 0; i < 40; i++) {
    Tick();
    fMin = std::min(fMin, Banking(pen));
    fMax = std::max(fMax, Banking(pen));
  }
  EXPECT_LT(fMin, 0.0f);
  EXPECT_LT(std::fabs(Banking(pen)), 1.0f);

  // a trigger while it swings adds to its swing
  const FLOAT fBefore = Swing(pen);
  pen->HandleEvent(ETrigger());
  EXPECT_NEAR(Swing(pen), fBefore + 10.0f, 1e-4f);
}

// Outward past "Maximum angle" the swing is cut to 0 at once; the pull then brings it back.
TEST_F(PendulumTest, StopsOutwardPastTheMaximumAngle)
{
  CEntity *pen = Pendulum();
  Property<FLOAT>(pen, PD(3)) = 1.0f;
  Property<FLOAT>(pen, PD(7)) = 0.1f;   // a weak pull, so it swings out far
  Tick();
  Send(pen, ETrigger());
  Tick();
  FLOAT fMaxBanking = 0.0f;
  BOOL bCut = FALSE;
  const ANGLE3D aStart = pen->GetPlacement().pl_aOrientation;
  for (INDEX i = 0; i < 80; i++) {
    const FLOAT fBefore = Swing(pen);
    Tick();
    const FLOAT b = Banking(pen);
    fMaxBanking = std::max(fMaxBanking, b);
    FLOAT fExpected = 0.9f * fBefore - 0.1f * b;
    if (std::fabs(b) > 1.0f && (fExpected > 0) == (b > 0)) {
      fExpected = 0.0f;
      bCut = TRUE;
    }
    ASSERT_NEAR(Swing(pen), fExpected, 1e-4f) << i;
    ASSERT_FLOAT_EQ(pen->GetPlacement().pl_aOrientation(1), aStart(1));
  }
  EXPECT_TRUE(bCut);
  EXPECT_GT(fMaxBanking, 1.0f);
  EXPECT_LT(Banking(pen), fMaxBanking);
}

// Deactivated it ignores triggers and damage but swings out what it has; activated again it
// takes them.
TEST_F(PendulumTest, DeactivatedItOnlySwingsOut)
{
  CEntity *pen = Pendulum();
  Tick();
  Send(pen, ETrigger());
  Tick();
  Send(pen, EDeactivate());
  Tick();
  EXPECT_FALSE(Property<BOOL>(pen, PD(10)));
  Send(pen, ETrigger());
  pen->ReceiveDamage(NULL, DMT_EXPLOSION, 1000.0f, FLOAT3D(0, 8, 0), FLOAT3D(1, 0, 0));
  ExpectSwingSteps(pen, 30);
  Send(pen, EActivate());
  Tick();
  EXPECT_TRUE(Property<BOOL>(pen, PD(10)));
  const FLOAT fBefore = Swing(pen);
  pen->HandleEvent(ETrigger());
  EXPECT_NEAR(Swing(pen), fBefore + 10.0f, 1e-4f);
}

class BlendControllerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\BlendController.mdl");
    WriteTexture("Models\\Editor\\BlendController.tex");
  }
  CEntity *Controller(INDEX iType)
  {
    CEntity *pen = Create("BlendController");
    Property<INDEX>(pen, BC(1)) = iType;
    pen->Initialize(EVoid());
    return pen;
  }
};

// By "Blend type", the timers an activation and a deactivation stamp (0 none); the answer is
// always "not handled".
TEST_F(BlendControllerTest, StampsTheBlendTimersByType)
{
  EXPECT_EQ(STATE_CBlendController_Main, 1);
  CEntity *penWSC = StartController();
  struct Case {
    INDEX iType, iOn, iOff;
    bool bPlate;
  } aCases[] = {{0, 0, 0, false}, {1, 6, 0, false},  {2, 7, 8, true},  {3, 9, 10, true},
                {4, 11, 12, true}, {5, 13, 14, true}, {6, 15, 0, false}};
  for (const Case &c : aCases) {
    for (INDEX n = 6; n <= 15; n++) {
      Property<FLOAT>(penWSC, WSC(n)) = -5.0f;
    }
    CEntity *pen = Controller(c.iType);
    Ticks(3);
    const FLOAT tOn = _pTimer->CurrentTick();
    EXPECT_FALSE(pen->HandleEvent(EActivate())) << c.iType;
    for (INDEX n = 6; n <= 15; n++) {
      const FLOAT fExpected = n == c.iOn ? tOn : (c.bPlate && n == c.iOff) ? 1000000.0f : -5.0f;
      EXPECT_FLOAT_EQ(Property<FLOAT>(penWSC, WSC(n)), fExpected) << c.iType << " " << n;
    }
    Ticks(4);
    const FLOAT tOff = _pTimer->CurrentTick();
    EXPECT_FALSE(pen->HandleEvent(EDeactivate())) << c.iType;
    for (INDEX n = 6; n <= 15; n++) {
      const FLOAT fExpected = n == c.iOn ? tOn : (c.bPlate && n == c.iOff) ? tOff : -5.0f;
      EXPECT_FLOAT_EQ(Property<FLOAT>(penWSC, WSC(n)), fExpected) << c.iType << " " << n;
    }
    EXPECT_FALSE(pen->HandleEvent(ETrigger()));
  }
}

// Activating plate 2 again restarts its on time and puts its off time far away again.
TEST_F(BlendControllerTest, ActivatingAgainRestartsThePlate)
{
  CEntity *penWSC = StartController();
  CEntity *pen = Controller(3);
  Tick();
  Send(pen, EActivate());
  Tick();
  Send(pen, EDeactivate());
  Ticks(2);
  EXPECT_LT(Property<FLOAT>(penWSC, WSC(10)), 1000.0f);
  Ticks(3);
  Send(pen, EActivate());
  Tick();
  const FLOAT t = _pTimer->CurrentTick();
  EXPECT_FLOAT_EQ(Property<FLOAT>(penWSC, WSC(9)), t);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penWSC, WSC(10)), 1000000.0f);
}

// Without a world settings controller every event is ignored.
TEST_F(BlendControllerTest, NothingWithoutAController)
{
  CEntity *pen = Controller(2);
  EXPECT_FALSE(pen->HandleEvent(EActivate()));
  EXPECT_FALSE(pen->HandleEvent(EDeactivate()));
  Send(pen, EActivate());
  Ticks(2);
  EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
}

}  // namespace
