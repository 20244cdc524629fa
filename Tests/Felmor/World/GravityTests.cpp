// Gravity markers and the gravity router: the field a marker derives at its start, the forces
// it gives a point, the router's switching, and a level whose gravity a trigger switches.

#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"

#include "../../Engine/Base/ResourceTestSupport.h"

#include <Felmor/World/GravityMarker.h>
#include <Felmor/World/GravityRouter.h>

#include <cmath>
#include <map>
#include <sstream>

using namespace felmortest;

namespace {

enum : ULONG {
  GRAVITY_TYPE = 0xD401, GRAVITY_STRENGTH = 0xD402, GRAVITY_FALLOFF = 0xD403, GRAVITY_HOTSPOT = 0xD404,
  GRAVITY_TORUS = 0xD405, GRAVITY_FULL = 0xD40A, GRAVITY_SIGN = 0xD40B, GRAVITY_STEP = 0xD40C,
  GRAVITY_FIELDANGLES = 0xD414, GRAVITY_FIELDACCELERATION = 0xD415, GRAVITY_FIELDVELOCITY = 0xD416,
  GRAVITY_FIELDDIRECTION = 0xD417, MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02,
};

class GravityTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  // A started gravity marker of that shape and strength, fall-off and hot spot.
  CEntity *Marker(INDEX iType, FLOAT fStrength, FLOAT fFallOff, FLOAT fHotSpot,
                  const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)))
  {
    CEntity *pen = Create("GravityMarker", pl);
    Property<INDEX>(pen, GRAVITY_TYPE) = iType;
    Property<FLOAT>(pen, GRAVITY_STRENGTH) = fStrength;
    Property<FLOAT>(pen, GRAVITY_FALLOFF) = fFallOff;
    Property<FLOAT>(pen, GRAVITY_HOTSPOT) = fHotSpot;
    Property<ANGLE3D>(pen, GRAVITY_FIELDANGLES) = ANGLE3D(0, 90, 0);   // up
    Property<FLOAT>(pen, GRAVITY_FIELDACCELERATION) = 5.0f;
    Property<FLOAT>(pen, GRAVITY_FIELDVELOCITY) = 7.0f;
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(GravityTest, MainDerivesTheFieldFromTheSettings)
{
  CEntity *pen = Create("GravityMarker");
  EXPECT_EQ(Property<INDEX>(pen, GRAVITY_TYPE), (INDEX)GT_PARALLEL);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_STRENGTH), 1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_TORUS), 100.0f);
  EXPECT_EQ(Property<FLOAT3D>(pen, GRAVITY_FIELDDIRECTION), FLOAT3D(1, 0, 0));
  EXPECT_STREQ(PropertyForID(pen, GRAVITY_FULL)->ep_strName, "");
  EXPECT_EQ(PropertyForID(pen, GRAVITY_FALLOFF)->ep_chShortcut, 'F');
  EXPECT_EQ(PropertyForID(pen, GRAVITY_FIELDANGLES)->ep_chShortcut, 'F');
  EXPECT_STREQ(PropertyForID(pen, GRAVITY_TYPE)->ep_pepetEnumType->epet_aepevValues[2].epev_strName, "Cylindirical");
  pen->Initialize(EVoid());
  // the defaults: a hot spot as far as the fall-off, an infinite step
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_FULL), 30.0f);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_SIGN), 1.0f);
  EXPECT_TRUE(std::isinf(Property<FLOAT>(pen, GRAVITY_STEP)));
  const FLOAT3D vForward = Property<FLOAT3D>(pen, GRAVITY_FIELDDIRECTION);
  EXPECT_NEAR((vForward - FLOAT3D(0, 0, -1)).Length(), 0.0f, 1e-6f);

  pen = Marker(GT_CENTRAL, -2.0f, 100.0f, 0.0f);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_FULL), 60.0f);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_SIGN), -1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_STEP), 0.6f);
  EXPECT_NEAR((Property<FLOAT3D>(pen, GRAVITY_FIELDDIRECTION) - FLOAT3D(0, 1, 0)).Length(), 0.0f, 1e-6f);
}

// The gravity at a point by the shape, its fall-off between HotSpot and FallOff; the second
// record always the force field.
TEST_F(GravityTest, EachShapePullsByItsDistance)
{
  const FLOAT fTorusAxis = sqrtf(20 * 20 + 100 * 100);
  const struct {
    const char *strCase;
    INDEX iType;
    FLOAT fStrength, fFallOff, fHotSpot;
    FLOAT3D vPoint;
    FLOAT3D vDirection;
    FLOAT fAcceleration;
  } aCases[] = {
    // defaults: full within the fall-off, nothing at it or past it
    {"parallel, d = 49", GT_PARALLEL, 1, 50, 50, FLOAT3D(3, -49, 0), FLOAT3D(0, -1, 0), 30},
    {"parallel, d = 50", GT_PARALLEL, 1, 50, 50, FLOAT3D(3, -50, 0), FLOAT3D(0, -1, 0), 0},
    {"parallel, d = 51", GT_PARALLEL, 1, 50, 50, FLOAT3D(3, -51, 0), FLOAT3D(0, -1, 0), 0},
    {"parallel, against the pull", GT_PARALLEL, 1, 50, 50, FLOAT3D(0, 500, 0), FLOAT3D(0, -1, 0), 30},
    {"parallel, pushing", GT_PARALLEL, -1, 50, 50, FLOAT3D(0, 10, 0), FLOAT3D(0, 1, 0), 30},
    {"parallel, fading", GT_PARALLEL, 1, 100, 0, FLOAT3D(0, -40, 0), FLOAT3D(0, -1, 0), 18},
    {"central, pulling", GT_CENTRAL, 1, 100, 0, FLOAT3D(0, 0, 40), FLOAT3D(0, 0, -1), 18},
    {"central, pushing outward", GT_CENTRAL, -2, 100, 0, FLOAT3D(50, 0, 0), FLOAT3D(1, 0, 0), 30},
    {"central, at the marker", GT_CENTRAL, -2, 100, 0, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 60},
    {"central, very near", GT_CENTRAL, -2, 100, 0, FLOAT3D(0.005f, 0, 0), FLOAT3D(0.005f, 0, 0), (100 - 0.005f) * 0.6f},
    {"cylinder, on the axis", GT_CYLINDIRICAL, -2, 100, 0, FLOAT3D(0, 30, 0), FLOAT3D(0, 0, 0), 60},
    {"cylinder, beside it", GT_CYLINDIRICAL, -2, 100, 0, FLOAT3D(10, 30, 0), FLOAT3D(1, 0, 0), 54},
    {"torus, on the circle", GT_TORUS, 1, 100, 0, FLOAT3D(100, 0, 0), FLOAT3D(0, 0, 0), 30},
    {"torus, outside it", GT_TORUS, 1, 100, 0, FLOAT3D(0, 0, 150), FLOAT3D(0, 0, 1), 15},
    {"torus, on the axis", GT_TORUS, 1, 200, 0, FLOAT3D(0, 20, 0), FLOAT3D(0, 20, 100) / fTorusAxis,
     (200 - fTorusAxis) * 0.15f},
    {"no shape", 7, -2, 100, 0, FLOAT3D(500, 500, 500), FLOAT3D(0, -1, 0), 60},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Marker(c.iType, c.fStrength, c.fFallOff, c.fHotSpot);
    CForceStrength fsGravity, fsField;
    pen->GetForce(3, c.vPoint, fsGravity, fsField);
    EXPECT_FALSE(std::isnan(fsGravity.fs_fAcceleration)) << c.strCase;
    EXPECT_NEAR(fsGravity.fs_fAcceleration, c.fAcceleration, 1e-3f) << c.strCase;
    EXPECT_NEAR((fsGravity.fs_vDirection - c.vDirection).Length(), 0.0f, 1e-5f) << c.strCase;
    EXPECT_EQ(fsGravity.fs_fVelocity, 70.0f) << c.strCase;
    EXPECT_NEAR((fsField.fs_vDirection - FLOAT3D(0, 1, 0)).Length(), 0.0f, 1e-6f) << c.strCase;
    EXPECT_EQ(fsField.fs_fAcceleration, 5.0f) << c.strCase;
    EXPECT_EQ(fsField.fs_fVelocity, 7.0f) << c.strCase;
  }
}

// The shapes follow the marker's placement; a torus point on an axis along x takes the
// direction U x (0, 0, 1) to the circle.
TEST_F(GravityTest, ShapesFollowTheMarkersPlacement)
{
  const CPlacement3D plBanked(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 90));
  CEntity *pen = Marker(GT_PARALLEL, 1, 50, 50, plBanked);
  const FLOAT3D vUp = pen->en_mRotation.GetColumn(2);
  ASSERT_NEAR(fabsf(vUp(1)), 1.0f, 1e-6f);
  CForceStrength fsGravity, fsField;
  pen->GetForce(0, FLOAT3D(10, 0, 0) - vUp * 20.0f, fsGravity, fsField);
  EXPECT_NEAR((fsGravity.fs_vDirection + vUp).Length(), 0.0f, 1e-6f);
  EXPECT_EQ(fsGravity.fs_fAcceleration, 30.0f);

  pen = Marker(GT_TORUS, 1, 200, 0, plBanked);
  const FLOAT3D vOnAxis = FLOAT3D(10, 0, 0) + vUp * 20.0f;
  pen->GetForce(0, vOnAxis, fsGravity, fsField);
  FLOAT3D vRadial = vUp * FLOAT3D(0, 0, 1);
  const FLOAT3D vAway = (vOnAxis - (FLOAT3D(10, 0, 0) + vRadial.Normalize() * 100.0f));
  EXPECT_NEAR((fsGravity.fs_vDirection - vAway / vAway.Length()).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR(fsGravity.fs_fAcceleration, (200 - vAway.Length()) * 0.15f, 1e-3f);
}

// A router stands for the gravity marker it targets and controls its slot's forces; a Target of
// another class is dropped with a warning at its start.
TEST_F(GravityTest, RouterForwardsToItsGravityMarkerOnly)
{
  CEntity *penMarker = Marker(GT_PARALLEL, 1, 50, 50);
  CEntity *penRouter = Create("GravityRouter");
  Property<CTString>(penRouter, MARKER_NAME) = "Switch";
  Property<CEntityPointer>(penRouter, MARKER_TARGET) = penMarker;
  penRouter->Initialize(EVoid());
  EXPECT_EQ(Property<CEntityPointer>(penRouter, MARKER_TARGET), penMarker);
  CForceStrength fsGravity = {FLOAT3D(7, 8, 9), -1, -2}, fsField = fsGravity;
  penRouter->GetForce(0, FLOAT3D(0, 10, 0), fsGravity, fsField);
  EXPECT_EQ(fsGravity.fs_fAcceleration, 30.0f);
  EXPECT_EQ(fsField.fs_fAcceleration, 5.0f);
  EXPECT_STREQ(penRouter->GetForceName(4).str_String, "Switch");
  EXPECT_STREQ(penMarker->GetForceName(4).str_String, "Gravity Marker");
  EXPECT_EQ(penRouter->GetForceController(4), penRouter);
  EXPECT_EQ(penMarker->GetForceController(0), nullptr);
  EXPECT_EQ(Console().find("is not of"), std::string::npos);

  CEntity *penFog = Create("FogMarker");
  Property<CTString>(penFog, MARKER_NAME) = "Mist";
  penFog->Initialize(EVoid());
  CEntity *penWrong = Create("GravityRouter");
  Property<CEntityPointer>(penWrong, MARKER_TARGET) = penFog;
  penWrong->Initialize(EVoid());
  EXPECT_NE(Console().find("Entity 'Mist' is not of Gravity Marker class!"), std::string::npos);
  EXPECT_EQ(Property<CEntityPointer>(penWrong, MARKER_TARGET), nullptr);
  EXPECT_STREQ(penWrong->GetName().str_String, "Gravity Router");
}

// A triggered marker makes its router take it at the next delivery point; the router takes any
// entity so sent, and then writes nothing while that is no gravity marker.
TEST_F(GravityTest, ATriggeredMarkerSwitchesItsRouter)
{
  CEntity *penFirst = Marker(GT_PARALLEL, 1, 50, 50);
  CEntity *penRouter = Create("GravityRouter");
  Property<CEntityPointer>(penRouter, MARKER_TARGET) = penFirst;
  penRouter->Initialize(EVoid());
  CEntity *penSecond = Create("GravityMarker");
  Property<CEntityPointer>(penSecond, MARKER_TARGET) = penRouter;
  Property<FLOAT>(penSecond, GRAVITY_STRENGTH) = -1.0f;
  penSecond->Initialize(EVoid());

  EXPECT_TRUE(penSecond->HandleEvent(ETrigger()));
  EXPECT_EQ(Property<CEntityPointer>(penRouter, MARKER_TARGET), penFirst);   // queued, not taken
  EXPECT_FALSE(penSecond->HandleEvent(EStart()));
  Tick();
  EXPECT_EQ(Property<CEntityPointer>(penRouter, MARKER_TARGET), penSecond);
  CForceStrength fsGravity, fsField;
  penRouter->GetForce(0, FLOAT3D(0, 10, 0), fsGravity, fsField);
  EXPECT_EQ(fsGravity.fs_vDirection, FLOAT3D(0, 1, 0));

  // a marker without a Target sends nothing, a router takes no other event
  CProbe *penProbe = Probe();
  CEntity *penLone = Marker(GT_PARALLEL, 1, 50, 50);
  Send(penLone, ETrigger());
  Tick();
  EXPECT_EQ(Property<CEntityPointer>(penRouter, MARKER_TARGET), penSecond);
  EXPECT_FALSE(penRouter->HandleEvent(ETrigger()));

  EChangeGravity eChange;
  eChange.penNewGravity = penProbe;
  Send(penRouter, eChange);
  Tick();
  EXPECT_EQ(Property<CEntityPointer>(penRouter, MARKER_TARGET), penProbe);
  const CForceStrength fsUntouched = {FLOAT3D(7, 8, 9), -1, -2};
  fsGravity = fsUntouched;
  fsField = fsUntouched;
  penRouter->GetForce(0, FLOAT3D(0, 10, 0), fsGravity, fsField);
  EXPECT_EQ(fsGravity.fs_vDirection, fsUntouched.fs_vDirection);
  EXPECT_EQ(fsGravity.fs_fAcceleration, -1.0f);
  EXPECT_EQ(fsField.fs_fVelocity, -2.0f);
  EXPECT_EQ(penRouter->GetForceController(0), penRouter);
}

// The event copies its marker with a reference, as every event does.
TEST_F(GravityTest, ChangeGravityHoldsItsMarker)
{
  CEntity *pen = Marker(GT_PARALLEL, 1, 50, 50);
  EChangeGravity eChange;
  EXPECT_EQ(eChange.ee_slEvent, 0xE30000);
  EXPECT_EQ(eChange.penNewGravity, nullptr);
  const INDEX ctReferences = pen->en_ctReferences;
  eChange.penNewGravity = pen;
  CEntityEvent *peeCopy = eChange.MakeCopy();
  EXPECT_EQ(pen->en_ctReferences, ctReferences + 2);
  EXPECT_EQ(((EChangeGravity *)peeCopy)->penNewGravity, pen);
  delete peeCopy;
  EXPECT_EQ(pen->en_ctReferences, ctReferences + 1);
}

/*-------------------------------------------------------------------------- a played level */

// Where the faller of that name was at each tick, by its reports.
std::map<INDEX, FLOAT3D> FallerTrack(const std::string &strOut, const std::string &strName)
{
  std::map<INDEX, FLOAT3D> mapTrack;
  std::istringstream ss(strOut);
  std::string strLine;
  while (std::getline(ss, strLine)) {
    float t, x, y, z;
    if (sscanf(strLine.c_str(), ("ZFaller " + strName + " t=%f %f %f %f").c_str(), &t, &x, &y, &z) == 4) {
      mapTrack[(INDEX)lroundf(t / 0.05f)] = FLOAT3D(x, y, z);
    }
  }
  return mapTrack;
}

// The level's one room has force index 10, which the world base's "Gravity 0" serves through a
// router. The router first targets a central marker to the side of the faller, which falls
// towards it, sideways; at 0.5 s a trigger sets off a parallel marker that makes the router take
// it, and the faller turns to fall down, keeping its sideways speed. A second faller, at rest
// where the central marker cannot reach, is woken by the switch and falls too.
TEST(GravityLevelTest, ATriggerSwitchesTheGravityOfTheRoutersSectors)
{
  StartGame();
  ScriptedHost host;
  host.WriteTestClass("Faller");
  host.WriteTestClass("Signal");
  host.WriteFile("Models/ZTest/Faller.mdl", restest::ModelBytes({}));
  const ScriptRun run = host.RunLevel(
    "world \"Rig\" WorldBase \"Gravity 0\"=@router\n"
    "room hall -16 -4 -70 16 12 16 force 10\n"
    "entity GravityRouter as router at 0 8 8 0 0 0 \"Target\"=@central\n"
    "entity GravityMarker as central at 8 4 0 0 0 0 \"Name\"=Central \"Type\"=Central\n"
    "entity GravityMarker as down at 0 8 -8 0 0 0 \"Name\"=Down \"Target\"=@router\n"
    "entity ZTest/Signal at 0 8 0 0 0 0 \"Target\"=@down \"Event\"=7 \"At\"=0.5\n"
    "entity ZTest/Faller at -8 4 0 0 0 0\n"
    "entity ZTest/Faller at -8 4 -60 0 0 0 \"Name\"=Sleeper \"Awake\"=0\n",
    "if (cmd_tmTick >= 1.1) {\n"
    "  ZV_Expect(ZV_CountAlive(\"ZFaller\") == 2, \"the fallers are there\");\n"
    "  ZV_Quit(0);\n"
    "}");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  const std::map<INDEX, FLOAT3D> mapTrack = FallerTrack(run.strOut, "Faller");
  auto Step = [&](INDEX iTick) {
    EXPECT_TRUE(mapTrack.count(iTick) && mapTrack.count(iTick - 1)) << iTick << run.strOut;
    return mapTrack.count(iTick) && mapTrack.count(iTick - 1) ? mapTrack.at(iTick) - mapTrack.at(iTick - 1) : FLOAT3D(0, 0, 0);
  };
  // towards the central marker: along +x faster and faster, at its height
  for (INDEX iTick = 3; iTick <= 9; iTick++) {
    const FLOAT3D vStep = Step(iTick), vBefore = Step(iTick - 1);
    EXPECT_GT(vStep(1), vBefore(1) + 0.01f) << iTick << run.strOut;
    EXPECT_NEAR(vStep(2), 0.0f, 1e-4f) << iTick;
    EXPECT_NEAR(vStep(3), 0.0f, 1e-4f) << iTick;
  }
  // then down faster and faster, the sideways speed kept
  for (INDEX iTick = 14; iTick <= 21; iTick++) {
    const FLOAT3D vStep = Step(iTick), vBefore = Step(iTick - 1);
    EXPECT_LT(vStep(2), vBefore(2) - 0.01f) << iTick << run.strOut;
    EXPECT_NEAR(vStep(1), vBefore(1), 1e-3f) << iTick;
    EXPECT_GT(vStep(1), 0.1f) << iTick;
    EXPECT_NEAR(vStep(3), 0.0f, 1e-4f) << iTick;
  }
  // the sleeper stays where it is until the switch wakes it
  const std::map<INDEX, FLOAT3D> mapSleeper = FallerTrack(run.strOut, "Sleeper");
  ASSERT_TRUE(mapSleeper.count(10) && mapSleeper.count(20)) << run.strOut;
  EXPECT_EQ(mapSleeper.at(10), FLOAT3D(-8, 4, -60));
  EXPECT_LT(mapSleeper.at(20)(2), 3.0f);
  EXPECT_EQ(mapSleeper.at(20)(1), -8.0f);
  EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
}

}  // namespace
