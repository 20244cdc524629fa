// The camera: its tables and answers to the editor, the static play and who gets the view, the
// auto-rotation around a point and its end, and the camera's own clock.

#include "CameraTestSupport.h"

#include <cmath>

using namespace felmortest;

namespace {

// The camera's forward direction (it looks along -z of its rotation).
FLOAT3D Forward(const CPlacement3D &pl)
{
  FLOATmatrix3D m;
  MakeRotationMatrix(m, pl.pl_aOrientation);
  return FLOAT3D(-m(1, 3), -m(2, 3), -m(3, 3));
}

TEST_F(CameraTest, ClassesStatesAndEditorAnswers)
{
  EXPECT_EQ(STATE_CCamera_Main, 1);
  EXPECT_EQ(STATE_CCamera_PlayStaticCamera, 0xDC0000);
  EXPECT_EQ(STATE_CCamera_PlayAutoRotatingCamera, 0xDC0003);
  EXPECT_EQ(STATE_CCamera_PlayMovingCamera, 0xDC0006);
  EXPECT_EQ(STATE_CCamera_PlayCamera, 0xDC0009);
  EXPECT_EQ(STATE_CCameraMarker_Main, 1);

  using P = CEntityProperty;
  CEntity *pen = Create("Camera");
  ExpectPropertyTable(pen, {{1, P::EPT_FLOAT, "Time", 'E'},
                            {2, P::EPT_FLOAT, "FOV", 'F'},
                            {5, P::EPT_FLOAT, "", 0},
                            {3, P::EPT_ENTITYPTR, "Target", 'T'},
                            {4, P::EPT_STRING, "Name", 'N'},
                            {6, P::EPT_ENTITYPTR, "OnBreak", 'B'},
                            {7, P::EPT_BOOL, "WideScreen", 'W'},
                            {10, P::EPT_FLOAT, "", 0},
                            {11, P::EPT_FLOAT, "", 0},
                            {13, P::EPT_FLOAT3D, "", 0},
                            {14, P::EPT_FLOAT3D, "", 0},
                            {15, P::EPT_FLOAT3D, "", 0},
                            {16, P::EPT_FLOAT3D, "", 0},
                            {17, P::EPT_FLOAT, "", 0},
                            {18, P::EPT_FLOAT, "", 0},
                            {19, P::EPT_FLOAT, "", 0},
                            {20, P::EPT_FLOAT, "", 0},
                            {31, P::EPT_FLOATQUAT3D, "", 0},
                            {32, P::EPT_FLOATQUAT3D, "", 0},
                            {33, P::EPT_FLOATQUAT3D, "", 0},
                            {34, P::EPT_FLOATQUAT3D, "", 0},
                            {40, P::EPT_ENTITYPTR, "", 0},
                            {41, P::EPT_ENTITYPTR, "", 0},
                            {42, P::EPT_STRING, "", 0},
                            {43, P::EPT_BOOL, "", 0},
                            {50, P::EPT_COLOR, "", 0},
                            {51, P::EPT_COLOR, "", 0},
                            {52, P::EPT_BOOL, "", 0},
                            {53, P::EPT_ENTITYPTR, "", 0},
                            {54, P::EPT_ENTITYPTR, "", 0},
                            {55, P::EPT_FLOAT3D, "", 0},
                            {56, P::EPT_FLOAT3D, "", 0},
                            {60, P::EPT_FLOAT, "", 0},
                            {61, P::EPT_FLOAT, "", 0},
                            {62, P::EPT_BOOL, "Ignore time stretch", 0},
                            {63, P::EPT_BOOL, "Auto rotate (AR)", 'A'},
                            {64, P::EPT_FLOAT, "AR start heading", 'D'},
                            {65, P::EPT_FLOAT, "AR Rotate speed", 'S'},
                            {66, P::EPT_FLOAT, "AR Rotate time", 'I'},
                            {67, P::EPT_FLOAT, "AR Radius X", 'X'},
                            {68, P::EPT_FLOAT, "AR Height (controlls pitch)", 'H'},
                            {69, P::EPT_FLOAT, "AR Radius Z", 'Z'},
                            {70, P::EPT_ENTITYPTR, "Auto camera end target", 0},
                            {71, P::EPT_ENUM, "Auto camera end event", 0},
                            {72, P::EPT_FLOAT3D, "", 0}});
  EXPECT_EQ(PropertyForID(pen, CAM(3))->ep_colColor, 0x7F7FFFFFu);
  EXPECT_EQ(PropertyForID(pen, CAM(6))->ep_colColor, 0xFF7F7FFFu);
  for (INDEX n : {1, 2, 4, 7, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}) {
    EXPECT_EQ(PropertyForID(pen, CAM(n))->ep_colColor, 0x7F0000FFu) << n;
  }
  // the defaults the table gives
  EXPECT_EQ(Property<FLOAT>(pen, CAM(1)), 5.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(2)), 90.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(5)), 90.0f);
  EXPECT_STREQ(Property<CTString>(pen, CAM(4)).str_String, "Camera");
  EXPECT_TRUE(Property<BOOL>(pen, CAM(7)));
  EXPECT_EQ(Property<FLOAT>(pen, CAM(65)), 180.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(66)), 8.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(67)), 8.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(68)), 4.0f);
  EXPECT_EQ(Property<FLOAT>(pen, CAM(69)), 8.0f);
  EXPECT_EQ(Property<INDEX>(pen, CAM(71)), 1);
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 220);
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_EQ(dec.dec_aecComponents[0].ec_slID, 0xDC01);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/Camera.mdl");
  EXPECT_EQ(dec.dec_aecComponents[1].ec_slID, 0xDC02);
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/Camera.tex");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Camera.tbn");

  // the marker adds its own fourteen to the marker's three
  CEntity *penMarker = Create("CameraMarker");
  ExpectPropertyTable(penMarker, {{1, P::EPT_FLOAT, "Delta time", 'D'},
                                  {2, P::EPT_FLOAT, "Bias", 'B'},
                                  {3, P::EPT_FLOAT, "Tension", 'E'},
                                  {4, P::EPT_FLOAT, "Continuity", 'C'},
                                  {5, P::EPT_BOOL, "Stop moving", 'O'},
                                  {6, P::EPT_FLOAT, "FOV", 'F'},
                                  {7, P::EPT_BOOL, "Skip to next", 'S'},
                                  {8, P::EPT_COLOR, "Fade Color", 'C'},
                                  {9, P::EPT_ENTITYPTR, "Trigger", 'G'},
                                  {10, P::EPT_ENTITYPTR, "View Target", 'V'},
                                  {11, P::EPT_FLOAT3D, "", 0},
                                  {12, P::EPT_FLOAT, "View pos ratio X", 'X'},
                                  {13, P::EPT_FLOAT, "View pos ratio Y", 'Y'},
                                  {14, P::EPT_FLOAT, "View pos ratio Z", 'Z'}});
  for (INDEX n = 1; n <= 14; n++) {
    EXPECT_EQ(PropertyForID(penMarker, CM(n))->ep_colColor, n == 11 ? 0u : 0x7F0000FFu) << n;
  }
  EXPECT_NE(PropertyForID(penMarker, MARKER_TARGET), nullptr);
  EXPECT_EQ(Property<FLOAT>(penMarker, CM(1)), 5.0f);
  EXPECT_EQ(Property<FLOAT>(penMarker, CM(6)), 90.0f);
  EXPECT_EQ(Property<FLOAT>(penMarker, CM(12)), 0.5f);
  CDLLEntityClass &decMarker = *penMarker->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decMarker.dec_iID, 224);
  EXPECT_STREQ(decMarker.dec_strName, "Camera Marker");
  EXPECT_STREQ(decMarker.dec_strThumbnail, "Thumbnails\\CameraMarker.tbn");
  ASSERT_EQ(decMarker.dec_ctComponents, 2);
  EXPECT_STREQ(decMarker.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/CameraMarker.mdl");
  EXPECT_STREQ(decMarker.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/CameraMarker.tex");
  EXPECT_GT(penMarker->GetUsedMemory(), (SLONG)sizeof(CCameraMarker) - 1);

  // what the editor asks
  EXPECT_STREQ(pen->GetDescription().str_String, "-><none>");
  Property<CTString>(penMarker, MARKER_NAME) = "M1";
  Property<CEntityPointer>(pen, CAM(3)) = penMarker;
  EXPECT_STREQ(pen->GetDescription().str_String, "->M1");
  EXPECT_STREQ(pen->GetName().str_String, "Camera");
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_TRUE(pen->IsImportant());
  for (CEntity *penDropper : {pen, penMarker}) {
    CTFileName fnm;
    CTString strProperty;
    EXPECT_TRUE(penDropper->DropsMarker(fnm, strProperty));
    EXPECT_STREQ(fnm.str_String, CTString(CTFileName::convertFromWin32("Classes\\CameraMarker.ecl")).str_String);
    EXPECT_STREQ(strProperty.str_String, "Target");
  }
  CTString strRoute;
  EXPECT_TRUE(pen->MovesByTargetedRoute(strRoute));
  EXPECT_STREQ(strRoute.str_String, "Target");
  Property<CEntityPointer>(pen, CAM(3)) = NULL;
}

// "Time" seconds from the start to the stop, "Time" 0 at the next timer pass.
TEST_F(CameraTest, StaticPlayLastsItsTime)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 10));
  for (FLOAT tmTime : {5.0f, 0.0f}) {
    pplr->Forget();
    CCamera *penCamera = Camera([&](CEntity *pen) { Property<FLOAT>(pen, CAM(1)) = tmTime; });
    Trigger(penCamera, pplr);
    Tick();
    const FLOAT tmStart = TimeOfLast(pplr, EVENTCODE_ECameraStart);
    // "Time" 0: the timer pass that follows the start, in the same tick
    const INDEX ctTicks = tmTime == 0.0f ? 0 : 100;
    if (ctTicks > 0) {
      EXPECT_EQ(CameraEvents(pplr, penCamera), "S");
      Ticks(ctTicks - 1);
      EXPECT_EQ(CameraEvents(pplr, penCamera), "S") << tmTime;
      Tick();
    }
    ASSERT_EQ(CameraEvents(pplr, penCamera), "SE") << tmTime;
    EXPECT_NEAR(TimeOfLast(pplr, EVENTCODE_ECameraStop) - tmStart, ctTicks * CTimer::TickQuantum, 1e-4) << tmTime;
    EXPECT_FALSE(Property<BOOL>(penCamera, CAM(52)));
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(41)), pplr);
    Ticks(120);
    EXPECT_EQ(CameraEvents(pplr, penCamera), "SE") << "the camera waits for the next trigger";
  }
}

// The player a trigger is for: none without players, the nearest for a non-player; a second
// trigger restarts the play, and one from another player first takes the view from the first.
TEST_F(CameraTest, StaticPlayGoesToThePlayerWhoTriggered)
{
  CCamera *penCamera = Camera([&](CEntity *pen) { Property<FLOAT>(pen, CAM(1)) = 1.0f; });
  CProbe *penOther = Probe(At(FLOAT3D(0, 0, 1)));
  Trigger(penCamera, penOther);
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(41)), nullptr) << "no player in the world";
  EXPECT_EQ(penCamera->en_stslStateStack.Count(), 1);

  CCameraPlayer *pplrNear = Player(0, FLOAT3D(0, 0, 5));
  CCameraPlayer *pplrFar = Player(1, FLOAT3D(0, 0, 50));
  Trigger(penCamera, penOther);
  Tick();
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "S") << "the nearest player";
  EXPECT_EQ(CameraEvents(pplrFar, penCamera), "");

  // the same player again: the play starts over, its second
  Ticks(10);
  Trigger(penCamera, pplrNear);
  Tick();
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "SS");
  Ticks(19);
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "SS") << "restarted: a full second from the second start";
  Tick();
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "SSE");

  // another player during the play: the first one's view is given back before the second's start
  pplrNear->Forget();
  Trigger(penCamera, pplrNear);
  Ticks(5);
  pplrFar->SetPlacement(At(FLOAT3D(0, 0, 2)));   // now the nearest, as its own class is no "Player"
  Trigger(penCamera, pplrFar);
  Tick();
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "SE");
  EXPECT_EQ(CameraEvents(pplrFar, penCamera), "S");
  EXPECT_LT(pplrNear->pr_aiDeliveries.back(), pplrFar->pr_aiDeliveries.back());
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(41)), pplrFar);
  Ticks(20);
  EXPECT_EQ(CameraEvents(pplrNear, penCamera), "SE");
  EXPECT_EQ(CameraEvents(pplrFar, penCamera), "SE");
}

// The circled point's expected placement at a clock time.
struct Circle {
  FLOAT fRadX, fHeight, fRadZ, fSpeed, fHeading;
  FLOAT3D Offset(FLOAT tmNow) const
  {
    const double dAngle = (double(tmNow) * fSpeed + fHeading) * 0.017453292;
    return FLOAT3D(FLOAT(fRadX * sin(dAngle)), -fHeight, FLOAT(fRadZ * cos(dAngle)));
  }
};

// Where the camera stands and where it looks at the ticks of its play, around the origin and
// around a marker's view target that moves; the end after the rotation time with the end event.
TEST_F(CameraTest, AutoRotationCirclesThePointAndEnds)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 10));
  CProbe *penEnd = Probe();
  const Circle c = {6.0f, 3.0f, 4.0f, 90.0f, 30.0f};
  // (view target, ratio): none circles the origin; a target circles its ratio point
  for (bool bTarget : {false, true}) {
    SCOPED_TRACE(bTarget ? "view target" : "origin");
    pplr->Forget();
    penEnd->Forget();
    CEntity *penLooked = NULL;
    CEntity *penMarker = NULL;
    if (bTarget) {
      penLooked = Camera(nullptr, At(FLOAT3D(20, 1, -5)));   // a model of a known box
      penMarker = Marker("AR", At(FLOAT3D(0, 0, 0)), [&](CEntity *pen) {
        Property<CEntityPointer>(pen, CM(10)) = penLooked;
        Property<FLOAT>(pen, CM(12)) = 1.0f;
        Property<FLOAT>(pen, CM(13)) = 0.0f;
      });
      penMarker->Initialize(EVoid());
    }
    const FLOAT tmRotate = _pTimer->CurrentTick() + 1.0f;
    CCamera *penCamera = Camera([&](CEntity *pen) {
      Property<BOOL>(pen, CAM(63)) = TRUE;
      Property<FLOAT>(pen, CAM(67)) = c.fRadX;
      Property<FLOAT>(pen, CAM(68)) = c.fHeight;
      Property<FLOAT>(pen, CAM(69)) = c.fRadZ;
      Property<FLOAT>(pen, CAM(65)) = c.fSpeed;
      Property<FLOAT>(pen, CAM(64)) = c.fHeading;
      Property<FLOAT>(pen, CAM(66)) = tmRotate;
      Property<CEntityPointer>(pen, CAM(70)) = penEnd;
      Property<CEntityPointer>(pen, CAM(3)) = penMarker;
    });
    FLOAT3D vCentre(0, 0, 0);
    if (bTarget) {
      FLOAT3D vPoint;
      penLooked->GetEntityPointRatio(FLOAT3D(1.0f, 0.0f, 0.5f), vPoint, FALSE);
      const FLOAT3D vOffset = vPoint - penLooked->GetPlacement().pl_vPosition;
      EXPECT_NE(vOffset.Length(), 0.0f);
      EXPECT_NEAR((Property<FLOAT3D>(penCamera, CAM(72)) - vOffset).Length(), 0.0f, 1e-5);
      // the target moves after the start: the circle goes with it
      penLooked->SetPlacement(At(FLOAT3D(25, 2, -5)));
      vCentre = FLOAT3D(25, 2, -5) + vOffset;
    }
    Trigger(penCamera, pplr);
    Tick();
    EXPECT_EQ(CameraEvents(pplr, penCamera), "S");
    INDEX ctChecked = 0;
    for (INDEX iTick = 0; iTick < 40 && CameraEvents(pplr, penCamera) == "S"; iTick++) {
      Tick();
      const FLOAT tmNow = _pTimer->CurrentTick();
      if (tmNow > tmRotate) {
        continue;
      }
      // position = point - (RX sin a, -H, RZ cos a), looking at the point
      const CPlacement3D pl = penCamera->GetPlacement();
      EXPECT_NEAR((pl.pl_vPosition - (vCentre - c.Offset(tmNow))).Length(), 0.0f, 1e-4) << tmNow;
      FLOAT3D vLook = vCentre - pl.pl_vPosition;
      vLook.Normalize();
      EXPECT_GT(Forward(pl) % vLook, 0.9999f) << tmNow;   // within the angles' quarter-degree snapping
      ctChecked++;
    }
    EXPECT_GE(ctChecked, 15);
    // past the rotation time: the camera stops itself, the player's view and the end target
    EXPECT_EQ(CameraEvents(pplr, penCamera), "SE");
    EXPECT_GT(TimeOfLast(pplr, EVENTCODE_ECameraStop), tmRotate);
    EXPECT_LT(TimeOfLast(pplr, EVENTCODE_ECameraStop), tmRotate + 3 * CTimer::TickQuantum);
    ASSERT_EQ(penEnd->Count(EVENTCODE_EStop), 1);
    EXPECT_EQ(penEnd->pr_apeeEvents.size(), 1u);
    EXPECT_FALSE(Property<BOOL>(penCamera, CAM(52)));
    EXPECT_EQ(penCamera->en_stslStateStack.Count(), 1);
  }
}

// A rotation time already past on the game's clock ends the play in its first tick; the stop
// flag stays set from one play to the next; a trigger during the play changes nothing; a circle of
// no size stands on the point, finite.
TEST_F(CameraTest, AutoRotationEdges)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 10));
  CProbe *penEnd = Probe();
  Ticks(200 - m_ctTicks);   // level time 10
  CCamera *penCamera = Camera([&](CEntity *pen) {
    Property<BOOL>(pen, CAM(63)) = TRUE;
    Property<FLOAT>(pen, CAM(66)) = 8.0f;
    Property<CEntityPointer>(pen, CAM(70)) = penEnd;
    Property<INDEX>(pen, CAM(71)) = 2;   // the trigger event
  });
  ASSERT_GT(_pTimer->CurrentTick(), 8.0f);
  Trigger(penCamera, pplr);
  Tick();
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SE") << "ends in its first tick";
  EXPECT_EQ(TimeOfLast(pplr, EVENTCODE_ECameraStop), TimeOfLast(pplr, EVENTCODE_ECameraStart));
  ASSERT_EQ(penEnd->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ((CEntity *)penEnd->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, pplr);
  EXPECT_TRUE(Property<BOOL>(penCamera, CAM(43)));

  // the stop flag is not cleared by the next play: even a rotation time far ahead ends at once
  Property<FLOAT>(penCamera, CAM(66)) = 1000.0f;
  pplr->Forget();
  Trigger(penCamera, pplr);
  Ticks(3);
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SE");

  // a camera that circles for long: a second trigger changes nothing; no radii and no height
  // leave it on the point with the orientation it has
  CCamera *penStill = Camera([&](CEntity *pen) {
    Property<BOOL>(pen, CAM(63)) = TRUE;
    Property<FLOAT>(pen, CAM(66)) = 1000.0f;
    Property<FLOAT>(pen, CAM(67)) = 0.0f;
    Property<FLOAT>(pen, CAM(68)) = 0.0f;
    Property<FLOAT>(pen, CAM(69)) = 0.0f;
  }, At(FLOAT3D(3, 4, 5), ANGLE3D(30, 10, 0)));
  pplr->Forget();
  Trigger(penStill, pplr);
  Ticks(3);
  Trigger(penStill, pplr);
  Ticks(3);
  EXPECT_EQ(CameraEvents(pplr, penStill), "S");
  EXPECT_EQ(penStill->en_stslStateStack.Count(), 2);
  EXPECT_TRUE(Property<BOOL>(penStill, CAM(52)));
  for (INDEX iLerp : {0, 1}) {
    _pTimer->SetLerp(FLOAT(iLerp));
    const CPlacement3D pl = iLerp ? penStill->GetLerpedPlacement() : penStill->GetPlacement();
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_TRUE(std::isfinite(pl.pl_vPosition(i)) && std::isfinite(pl.pl_aOrientation(i)));
    }
    EXPECT_EQ(pl.pl_vPosition, FLOAT3D(0, 0, 0));
    EXPECT_NEAR(pl.pl_aOrientation(1), 30.0f, 1e-3);
    EXPECT_NEAR(pl.pl_aOrientation(2), 10.0f, 1e-3);
  }
}

// With "Ignore time stretch" the camera's clock grows by a tick over the session's speed, a
// speed that is no positive number counting as 1; the view's clock between two ticks is exactly
// the last at lerp 0 and the current at lerp 1.
TEST_F(CameraTest, OwnClock)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 10));
  const struct {
    FLOAT fFactor;
    FLOAT fStep;
  } aCases[] = {{0.5f, 0.1f}, {1.0f, 0.05f}, {2.0f, 0.025f}, {0.0f, 0.05f}, {-1.0f, 0.05f}, {NAN, 0.05f}, {INFINITY, 0.05f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.fFactor);
    CCamera *penCamera = Camera([&](CEntity *pen) {
      Property<BOOL>(pen, CAM(63)) = TRUE;
      Property<BOOL>(pen, CAM(62)) = TRUE;
      Property<FLOAT>(pen, CAM(66)) = 1000.0f;
    });
    Trigger(penCamera, pplr);
    Ticks(2);
    _pNetwork->SetRealTimeFactor(c.fFactor);
    for (INDEX i = 0; i < 3; i++) {
      const FLOAT tmBefore = Property<FLOAT>(penCamera, CAM(60));
      Tick();
      EXPECT_FLOAT_EQ(Property<FLOAT>(penCamera, CAM(60)) - tmBefore, c.fStep);
      EXPECT_EQ(Property<FLOAT>(penCamera, CAM(61)), tmBefore);
    }
    _pNetwork->SetRealTimeFactor(1.0f);
    // lerp 0 and 1: the placements of the last and of the current clock reading
    const FLOAT tmLast = Property<FLOAT>(penCamera, CAM(61)), tmNow = Property<FLOAT>(penCamera, CAM(60));
    for (INDEX iLerp : {0, 1}) {
      _pTimer->SetLerp(FLOAT(iLerp));
      FLOAT3D vOffset;
      FLOATmatrix3D m;
      CPlacement3D plExpected;
      penCamera->GetAutoRotatePlacement(iLerp ? tmNow : tmLast, vOffset, m, plExpected, FLOAT3D(0, 0, 0));
      const CPlacement3D pl = penCamera->GetLerpedPlacement();
      EXPECT_EQ(pl.pl_vPosition, plExpected.pl_vPosition) << iLerp;
      EXPECT_EQ(pl.pl_aOrientation, plExpected.pl_aOrientation) << iLerp;
    }
    _pTimer->SetLerp(0.0f);
  }
}

}  // namespace
