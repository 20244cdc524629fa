// The moving camera: the markers' set-up, the check of the loop, the flight against a reference
// spline worked out here in double precision, the markers' triggers, skipped, short and stopping
// markers, view targets, and what the player's view reads.

#include "CameraTestSupport.h"
#include "../Support/DrawPortRecorder.h"

#include <Felmor/Cinematics/CameraPath.h>

#include <cmath>

using namespace felmortest;

namespace {

/*------------------------------------------------------------------- the reference, in double */

struct DQuat {
  double w, x, y, z;
  DQuat operator*(const DQuat &q) const
  {
    return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y - x * q.z + y * q.w + z * q.x, w * q.z + x * q.y - y * q.x + z * q.w};
  }
  DQuat operator+(const DQuat &q) const { return {w + q.w, x + q.x, y + q.y, z + q.z}; }
  DQuat operator-(const DQuat &q) const { return {w - q.w, x - q.x, y - q.y, z - q.z}; }
  DQuat operator*(double d) const { return {w * d, x * d, y * d, z * d}; }
  double Dot(const DQuat &q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
};

DQuat DAngles(const ANGLE3D &a)
{
  const double dH = a(1) * M_PI / 360.0, dP = a(2) * M_PI / 360.0, dB = a(3) * M_PI / 360.0;
  return DQuat{cos(dH), 0, sin(dH), 0} * DQuat{cos(dP), sin(dP), 0, 0} * DQuat{cos(dB), 0, 0, sin(dB)};
}
DQuat DInverse(const DQuat &q) { return DQuat{q.w, -q.x, -q.y, -q.z} * (1.0 / sqrt(q.Dot(q))); }
DQuat DLog(const DQuat &q)
{
  if (fabs(q.w) < 1.0) {
    const double dTheta = acos(q.w);
    if (fabs(sin(dTheta)) >= 0.001) {
      const double d = dTheta / sin(dTheta);
      return {0, q.x * d, q.y * d, q.z * d};
    }
  }
  return {0, q.x, q.y, q.z};
}
DQuat DExp(const DQuat &q)
{
  const double dTheta = sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  const double d = fabs(sin(dTheta)) >= 0.001 ? sin(dTheta) / dTheta : 1.0;
  return {cos(dTheta), q.x * d, q.y * d, q.z * d};
}
DQuat DSlerp(double t, const DQuat &q1, DQuat q2)
{
  double dDot = q1.Dot(q2);
  if (dDot < 0) {
    q2 = q2 * -1.0;
    dDot = -dDot;
  }
  if (1.0 - dDot > 0.001) {
    const double dTheta = acos(dDot);
    return (q1 * sin((1 - t) * dTheta) + q2 * sin(t * dTheta)) * (1.0 / sin(dTheta));
  }
  return q1 * (1 - t) + q2 * t;
}
// The rotation matrix of a unit quaternion, rows by columns from 0.
void DMatrix(const DQuat &q, double m[3][3])
{
  m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
  m[0][1] = 2 * (q.x * q.y - q.w * q.z);
  m[0][2] = 2 * (q.x * q.z + q.w * q.y);
  m[1][0] = 2 * (q.x * q.y + q.w * q.z);
  m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
  m[1][2] = 2 * (q.y * q.z - q.w * q.x);
  m[2][0] = 2 * (q.x * q.z - q.w * q.y);
  m[2][1] = 2 * (q.y * q.z + q.w * q.x);
  m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
}

// One marker of a reference loop.
struct RefMarker {
  FLOAT3D v;
  ANGLE3D a;
  double dFOV, dDelta, dT, dC, dB;
};

// The segment from cur to next of prev, cur, next, after, evaluated at t.
struct RefSegment {
  double avPos[4][3];        // from, to, tangent from, tangent to
  double adFOV[4];
  DQuat qFrom, qTo, qInnerFrom, qInnerTo;

  RefSegment(const RefMarker &rPrev, const RefMarker &rCur, const RefMarker &rNext, const RefMarker &rAfter)
  {
    const double a = 0.5 * (1 - rCur.dT) * (1 - rCur.dC) * (1 - rCur.dB);
    const double b = 0.5 * (1 - rCur.dT) * (1 + rCur.dC) * (1 + rCur.dB);
    const double a2 = 0.5 * (1 - rNext.dT) * (1 + rNext.dC) * (1 - rNext.dB);
    const double b2 = 0.5 * (1 - rNext.dT) * (1 - rNext.dC) * (1 + rNext.dB);
    const double s = 2 * rCur.dDelta / (rPrev.dDelta + rCur.dDelta);
    const double s2 = 2 * rCur.dDelta / (rCur.dDelta + rNext.dDelta);
    for (INDEX i = 0; i < 3; i++) {
      const double p0 = rPrev.v(i + 1), p1 = rCur.v(i + 1), p2 = rNext.v(i + 1), p3 = rAfter.v(i + 1);
      avPos[0][i] = p1;
      avPos[1][i] = p2;
      avPos[2][i] = s * (b * (p1 - p0) + a * (p2 - p1));
      avPos[3][i] = s2 * (b2 * (p2 - p1) + a2 * (p3 - p2));
    }
    adFOV[0] = rCur.dFOV;
    adFOV[1] = rNext.dFOV;
    adFOV[2] = s * (b * (rCur.dFOV - rPrev.dFOV) + a * (rNext.dFOV - rCur.dFOV));
    adFOV[3] = s2 * (b2 * (rNext.dFOV - rCur.dFOV) + a2 * (rAfter.dFOV - rNext.dFOV));
    DQuat aq[4] = {DAngles(rPrev.a), DAngles(rCur.a), DAngles(rNext.a), DAngles(rAfter.a)};
    for (INDEX i = 1; i < 4; i++) {
      if (aq[i - 1].Dot(aq[i]) < 0) {
        aq[i] = aq[i] * -1.0;
      }
    }
    const DQuat g1 = DLog(DInverse(aq[0]) * aq[1]), g2 = DLog(DInverse(aq[1]) * aq[2]);
    const DQuat g3 = DLog(DInverse(aq[2]) * aq[3]);
    const DQuat qTS = (g1 * b + g2 * a) * s, qTD = (g2 * b2 + g3 * a2) * s2;
    qFrom = aq[1];
    qTo = aq[2];
    qInnerFrom = aq[1] * DExp((qTS - g2) * 0.5);
    qInnerTo = aq[2] * DExp((g2 - qTD) * 0.5);
  }
  static void Basis(double t, double h[4])
  {
    h[0] = 2 * t * t * t - 3 * t * t + 1;
    h[1] = -2 * t * t * t + 3 * t * t;
    h[2] = t * t * t - 2 * t * t + t;
    h[3] = t * t * t - t * t;
  }
  FLOAT3D Position(double t) const
  {
    double h[4];
    Basis(t, h);
    FLOAT3D v;
    for (INDEX i = 0; i < 3; i++) {
      v(i + 1) = FLOAT(h[0] * avPos[0][i] + h[1] * avPos[1][i] + h[2] * avPos[2][i] + h[3] * avPos[3][i]);
    }
    return v;
  }
  double FOV(double t) const
  {
    double h[4];
    Basis(t, h);
    return h[0] * adFOV[0] + h[1] * adFOV[1] + h[2] * adFOV[2] + h[3] * adFOV[3];
  }
  DQuat Rotation(double t) const
  {
    return DSlerp(2 * t * (1 - t), DSlerp(t, qFrom, qTo), DSlerp(t, qInnerFrom, qInnerTo));
  }
};

// The largest difference between the rotation of a placement's angles and a reference matrix.
double RotationError(const ANGLE3D &a, const double m[3][3])
{
  FLOATmatrix3D mCamera;
  MakeRotationMatrix(mCamera, a);
  double dMax = 0;
  for (INDEX i = 0; i < 3; i++) {
    for (INDEX j = 0; j < 3; j++) {
      dMax = std::max(dMax, fabs(mCamera(i + 1, j + 1) - m[i][j]));
    }
  }
  return dMax;
}

FLOAT3D Forward(const ANGLE3D &a)
{
  FLOATmatrix3D m;
  MakeRotationMatrix(m, a);
  return FLOAT3D(-m(1, 3), -m(2, 3), -m(3, 3));
}

/*------------------------------------------------------------------------------- the fixture */

class CameraPathTest : public CameraTest {
protected:
  // A started marker of a reference row.
  CEntity *Marker(const char *strName, const RefMarker &r, const std::function<void(CEntity *)> &fnSet = nullptr)
  {
    return CameraTest::Marker(strName, At(r.v, r.a), [&](CEntity *pen) {
      Property<FLOAT>(pen, CM(1)) = FLOAT(r.dDelta);
      Property<FLOAT>(pen, CM(2)) = FLOAT(r.dB);
      Property<FLOAT>(pen, CM(3)) = FLOAT(r.dT);
      Property<FLOAT>(pen, CM(4)) = FLOAT(r.dC);
      Property<FLOAT>(pen, CM(6)) = FLOAT(r.dFOV);
      if (fnSet) {
        fnSet(pen);
      }
    });
  }
  // A loop of markers of these rows, each with a probe of its own as its "Trigger".
  std::vector<CEntity *> LoopOf(const std::vector<RefMarker> &ar, std::vector<CProbe *> *papenTriggers = nullptr,
                                const std::function<void(INDEX, CEntity *)> &fnSet = nullptr)
  {
    std::vector<CEntity *> apen;
    for (size_t i = 0; i < ar.size(); i++) {
      const std::string strName = "M" + std::to_string(i);
      CEntity *pen = Marker(strName.c_str(), ar[i], [&](CEntity *penMarker) {
        if (papenTriggers != nullptr) {
          papenTriggers->push_back(Probe());
          Property<CEntityPointer>(penMarker, CM(9)) = papenTriggers->back();
        }
        if (fnSet) {
          fnSet((INDEX)i, penMarker);
        }
      });
      apen.push_back(pen);
    }
    Loop(apen);
    return apen;
  }
  // A moving camera whose loop starts at that marker.
  CCamera *Mover(CEntity *penFirst, BOOL bOwnClock = FALSE)
  {
    return Camera([&](CEntity *pen) {
      Property<CEntityPointer>(pen, CAM(3)) = penFirst;
      Property<BOOL>(pen, CAM(62)) = bOwnClock;
    });
  }
  CEntity *Last(CCamera *pen) { return Property<CEntityPointer>(pen, CAM(40)); }
  CEntity *Target(CCamera *pen) { return Property<CEntityPointer>(pen, CAM(3)); }
};

// A loop of four with every value of its own.
const std::vector<RefMarker> _arFour = {
  {FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), 90, 2.0, 0.2, -0.3, 0.4},
  {FLOAT3D(10, 2, 0), ANGLE3D(45, 10, 0), 60, 1.0, -0.5, 0.1, 0.2},
  {FLOAT3D(10, 4, 10), ANGLE3D(120, -20, 15), 100, 0.5, 0, 0, 0.5},
  {FLOAT3D(0, 1, 12), ANGLE3D(200, 5, -10), 75, 1.5, 0.3, 0.3, -0.3},
};

/*------------------------------------------------------------------------------------- tests */

TEST(CameraPathMath, ThresholdsAndSnapping)
{
  // the logarithm and the exponential keep the vector part where sin θ is below 0.001
  const FLOATquat3D qNear(0.9999999f, 0.0003f, 0.0f, 0.0f);
  EXPECT_EQ(CameraLog(qNear).q_x, 0.0003f);
  EXPECT_EQ(CameraLog(FLOATquat3D(1.0f, 0.0f, 0.0f, 0.0f)).q_w, 0.0f);
  const FLOATquat3D qTurn(cosf(0.5f), sinf(0.5f), 0.0f, 0.0f);
  EXPECT_NEAR(CameraLog(qTurn).q_x, 0.5f, 1e-6);
  const FLOATquat3D qBack = CameraExp(CameraLog(qTurn));
  EXPECT_NEAR(qBack.q_w, qTurn.q_w, 1e-6);
  EXPECT_NEAR(qBack.q_x, qTurn.q_x, 1e-6);
  EXPECT_EQ(CameraExp(FLOATquat3D(0.0f, 0.0005f, 0.0f, 0.0f)).q_x, 0.0005f);
  // the inverse divides the conjugate by the length
  const FLOATquat3D qInv = CameraInverse(FLOATquat3D(0.0f, 0.0f, 2.0f, 0.0f));
  EXPECT_EQ(qInv.q_y, -1.0f);
  // each quaternion turned toward the one before it, in order
  FLOATquat3D aq[4] = {FLOATquat3D(1, 0, 0, 0), FLOATquat3D(-1, 0, 0, 0), FLOATquat3D(0.8f, 0.6f, 0, 0),
                       FLOATquat3D(-0.8f, -0.6f, 0, 0)};
  CameraFixSigns(aq);
  EXPECT_EQ(aq[1].q_w, 1.0f);
  EXPECT_EQ(aq[2].q_w, 0.8f);
  EXPECT_EQ(aq[3].q_w, 0.8f);
  // diagonal elements within 0.00001 of 1 become 1, off-diagonal ones within 0.00001 of 0 become 0
  FLOATmatrix3D m;
  CameraQuaternionToMatrix(CameraAnglesToQuaternion(ANGLE3D(0.0005f, 0, 0)), m);
  EXPECT_EQ(m(1, 1), 1.0f);
  EXPECT_EQ(m(3, 3), 1.0f);
  EXPECT_EQ(m(1, 3), 0.0f);
  EXPECT_EQ(m(3, 1), 0.0f);
  CameraQuaternionToMatrix(CameraAnglesToQuaternion(ANGLE3D(1.0f, 0, 0)), m);
  EXPECT_LT(m(1, 1), 1.0f);
  EXPECT_GT(m(1, 3), 0.0f);
  CameraQuaternionToMatrix(CameraAnglesToQuaternion(ANGLE3D(90, 0, 0)), m);
  EXPECT_EQ(m(2, 2), 1.0f);
  EXPECT_EQ(m(2, 1), 0.0f);
  EXPECT_NE(m(1, 1), 1.0f);   // near 0, not snapped
  // the quadrangle's ends are the markers' orientations
  CameraRotationSegment crs = {CameraAnglesToQuaternion(ANGLE3D(10, 0, 0)), CameraAnglesToQuaternion(ANGLE3D(80, 0, 0)),
                               CameraAnglesToQuaternion(ANGLE3D(30, 5, 0)), CameraAnglesToQuaternion(ANGLE3D(60, -5, 0))};
  EXPECT_NEAR(CameraQuadrangle(0.0f, crs) % crs.crs_qRotFrom, 1.0f, 1e-6);
  EXPECT_NEAR(CameraQuadrangle(1.0f, crs) % crs.crs_qRotTo, 1.0f, 1e-6);
}

// "Delta time" raised to 0.001, tension, continuity and bias clamped, the ratios copied; a
// "Target" of another class is cut with a warning, also the camera's, which then plays static.
TEST_F(CameraPathTest, MarkerSetUp)
{
  const struct {
    FLOAT fIn, fDelta, fClamped;
  } aRows[] = {{0.0f, 0.001f, 0.0f}, {-1.0f, 0.001f, -1.0f}, {0.002f, 0.002f, 0.002f}, {3.0f, 3.0f, 1.0f},
               {-3.0f, 0.001f, -1.0f}, {0.5f, 0.5f, 0.5f}};
  for (const auto &r : aRows) {
    CEntity *pen = CameraTest::Marker("M", At(FLOAT3D(0, 0, 0)), [&](CEntity *pen) {
      Property<FLOAT>(pen, CM(1)) = r.fIn;
      Property<FLOAT>(pen, CM(2)) = r.fIn;
      Property<FLOAT>(pen, CM(3)) = r.fIn;
      Property<FLOAT>(pen, CM(4)) = r.fIn;
      Property<FLOAT>(pen, CM(12)) = 0.1f;
      Property<FLOAT>(pen, CM(13)) = 0.2f;
      Property<FLOAT>(pen, CM(14)) = 0.3f;
    });
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<FLOAT>(pen, CM(1)), r.fDelta) << r.fIn;
    for (INDEX n : {2, 3, 4}) {
      EXPECT_EQ(Property<FLOAT>(pen, CM(n)), r.fClamped) << r.fIn << " " << n;
    }
    EXPECT_EQ(Property<FLOAT3D>(pen, CM(11)), FLOAT3D(0.1f, 0.2f, 0.3f));
  }
  EXPECT_EQ(Console().find("WARNING"), std::string::npos);

  CEntity *penMarker = CameraTest::Marker("M", At(FLOAT3D(0, 0, 0)), [&](CEntity *pen) {
    Property<CEntityPointer>(pen, MARKER_TARGET) = Create("Marker");
  });
  Property<CTString>(Property<CEntityPointer>(penMarker, MARKER_TARGET), MARKER_NAME) = "Plain";
  penMarker->Initialize(EVoid());
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penMarker, MARKER_TARGET), nullptr);
  EXPECT_NE(Console().find("Entity 'Plain' is not of Camera Marker class!"), std::string::npos);
  // the camera's own "Target": cut, and the camera plays static
  CEntity *penTarget = Create("Marker");
  Property<CTString>(penTarget, MARKER_NAME) = "NotACameraMarker";
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 5));
  CCamera *penCamera = Camera([&](CEntity *pen) {
    Property<CEntityPointer>(pen, CAM(3)) = penTarget;
    Property<FLOAT>(pen, CAM(1)) = 0.5f;
  });
  EXPECT_EQ(Target(penCamera), nullptr);
  EXPECT_NE(Console().find("Entity 'NotACameraMarker' is not of Camera Marker class!"), std::string::npos);
  Trigger(penCamera, pplr);
  Ticks(11);
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SE");
  EXPECT_NEAR(TimeOfLast(pplr, EVENTCODE_ECameraStop) - TimeOfLast(pplr, EVENTCODE_ECameraStart), 0.5f, 1e-4);
}

// The check of the loop, in its order of precedence: each failure warns, gives the view back and
// leaves the camera waiting for the next trigger.
TEST_F(CameraPathTest, LoopCheck)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, 5));
  const RefMarker r = {FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), 90, 1, 0, 0, 0};
  // (name, the links by index, -1 none; skipped markers; message)
  const struct {
    const char *strCase;
    std::vector<INDEX> aiTargets;
    std::vector<bool> abSkip;
    const char *strMessage;
  } aCases[] = {
    {"alone", {-1}, {false}, "Movable camera requires at least 2 markers in order to work!"},
    {"itself", {0}, {false}, "Movable camera requires at least 2 markers in order to work!"},
    {"broken", {1, 2, -1}, {false, false, false}, "Movable camera - broken link!"},
    {"back to the second", {1, 2, 1}, {false, false, false}, "Movable camera - invalid marker loop!"},
    {"all skipped", {1, 2, 0}, {true, true, true}, "Movable camera requires at least 1 non-skipped marker!"},
    {"broken before skipped", {1, -1}, {true, true}, "Movable camera - broken link!"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    std::vector<CEntity *> apen;
    for (size_t i = 0; i < c.aiTargets.size(); i++) {
      apen.push_back(Marker(("L" + std::to_string(i)).c_str(), r, [&](CEntity *pen) {
        Property<BOOL>(pen, CM(7)) = c.abSkip[i];
      }));
    }
    for (size_t i = 0; i < c.aiTargets.size(); i++) {
      Property<CEntityPointer>(apen[i], MARKER_TARGET) = c.aiTargets[i] < 0 ? NULL : apen[c.aiTargets[i]];
      apen[i]->Initialize(EVoid());
    }
    CCamera *penCamera = Mover(apen[0]);
    pplr->Forget();
    Console();
    Trigger(penCamera, pplr);
    Tick();
    EXPECT_EQ(CameraEvents(pplr, penCamera), "SE");
    const std::string strConsole = Console();
    EXPECT_NE(strConsole.find(c.strMessage), std::string::npos) << strConsole;
    EXPECT_EQ(strConsole.find("Movable camera", strConsole.find("Movable camera") + 1), std::string::npos);
    EXPECT_FALSE(Property<BOOL>(penCamera, CAM(52)));
    EXPECT_EQ(penCamera->en_stslStateStack.Count(), 1);
    Trigger(penCamera, pplr);
    Tick();
    EXPECT_EQ(CameraEvents(pplr, penCamera), "SESE") << "the next trigger checks again";
  }
}

// The flight of the first segment against the reference at t 0 .. 1: t 0 on the game's clock in
// the tick of the start, the others on the own clock whose first step the session's speed makes
// t × "Delta time" long.
TEST_F(CameraPathTest, FlightMatchesTheReferenceSpline)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  const std::vector<CEntity *> apen = LoopOf(_arFour);
  // the first segment: prev the loop's last marker, cur the first
  const RefSegment ref(_arFour[3], _arFour[0], _arFour[1], _arFour[2]);
  for (FLOAT fT : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE(fT);
    const BOOL bOwnClock = fT > 0.0f;
    CCamera *penCamera = Mover(apen[0], bOwnClock);
    if (bOwnClock) {
      _pNetwork->SetRealTimeFactor(CTimer::TickQuantum / (fT * FLOAT(_arFour[0].dDelta)));
    }
    const CPlacement3D plBefore = penCamera->GetPlacement();
    Trigger(penCamera, pplr);
    Tick();
    _pNetwork->SetRealTimeFactor(1.0f);
    const FLOAT tmNow = bOwnClock ? Property<FLOAT>(penCamera, CAM(60)) : _pTimer->CurrentTick();
    const FLOAT fCameraT = (tmNow - Property<FLOAT>(penCamera, CAM(10))) / Property<FLOAT>(penCamera, CAM(11));
    ASSERT_NEAR(fCameraT, fT, 1e-6);
    EXPECT_EQ(Last(penCamera), apen[0]);
    EXPECT_EQ(Target(penCamera), apen[1]);

    _pTimer->SetLerp(1.0f);
    const CPlacement3D pl = penCamera->GetLerpedPlacement();
    EXPECT_NEAR((pl.pl_vPosition - ref.Position(fT)).Length(), 0.0f, 1e-4);
    EXPECT_NEAR(Property<FLOAT>(penCamera, CAM(2)), ref.FOV(fT), 1e-4);
    EXPECT_EQ(Property<FLOAT>(penCamera, CAM(5)), 90.0f) << "the field of view before";
    double m[3][3];
    DMatrix(ref.Rotation(fT), m);
    EXPECT_LT(RotationError(pl.pl_aOrientation, m), 1e-4);
    // lerp 0: where the camera stood before the tick
    _pTimer->SetLerp(0.0f);
    EXPECT_EQ(penCamera->GetLerpedPlacement().pl_vPosition, plBefore.pl_vPosition);
  }
  // the spline's values kept for the view
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, pplr);
  Tick();
  EXPECT_NEAR((Property<FLOAT3D>(penCamera, CAM(15)) - FLOAT3D(ref.avPos[2][0], ref.avPos[2][1], ref.avPos[2][2])).Length(),
              0.0f, 1e-4);
  EXPECT_NEAR((Property<FLOAT3D>(penCamera, CAM(16)) - FLOAT3D(ref.avPos[3][0], ref.avPos[3][1], ref.avPos[3][2])).Length(),
              0.0f, 1e-4);
  EXPECT_NEAR(Property<FLOAT>(penCamera, CAM(19)), ref.adFOV[2], 1e-4);
  EXPECT_NEAR(Property<FLOAT>(penCamera, CAM(20)), ref.adFOV[3], 1e-4);
}

// Tension, continuity and bias 0 and equal times give (P_next - P_prev) / 2; a loop of two flies
// with the segment's end marker before it and its start marker after it.
TEST_F(CameraPathTest, TangentsOfPlainAndTwoMarkerLoops)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  std::vector<RefMarker> arPlain = _arFour;
  for (RefMarker &r : arPlain) {
    r.dDelta = 1.0;
    r.dT = r.dC = r.dB = 0.0;
  }
  const std::vector<CEntity *> apen = LoopOf(arPlain);
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, pplr);
  Tick();
  EXPECT_NEAR((Property<FLOAT3D>(penCamera, CAM(15)) - (arPlain[1].v - arPlain[3].v) / 2.0f).Length(), 0.0f, 1e-5);
  EXPECT_NEAR((Property<FLOAT3D>(penCamera, CAM(16)) - (arPlain[2].v - arPlain[0].v) / 2.0f).Length(), 0.0f, 1e-5);
  EXPECT_NEAR(Property<FLOAT>(penCamera, CAM(19)), FLOAT(arPlain[1].dFOV - arPlain[3].dFOV) / 2.0f, 1e-5);

  // two markers: each segment's prev is its end, after its start
  const std::vector<RefMarker> arTwo = {{FLOAT3D(0, 0, 0), ANGLE3D(10, 0, 0), 70, 1.0, 0.1, 0.2, 0.5},
                                        {FLOAT3D(8, 3, -4), ANGLE3D(100, 20, 5), 110, 0.5, -0.2, 0.3, -0.4}};
  const std::vector<CEntity *> apenTwo = LoopOf(arTwo);
  CCamera *penTwo = Mover(apenTwo[0]);
  Trigger(penTwo, pplr);
  Tick();
  for (INDEX iSegment = 0; iSegment < 2; iSegment++) {
    SCOPED_TRACE(iSegment);
    const RefMarker &rCur = arTwo[iSegment], &rNext = arTwo[1 - iSegment];
    const RefSegment ref(rNext, rCur, rNext, rCur);
    EXPECT_EQ(Last(penTwo), apenTwo[iSegment]);
    EXPECT_NEAR((Property<FLOAT3D>(penTwo, CAM(15)) - FLOAT3D(ref.avPos[2][0], ref.avPos[2][1], ref.avPos[2][2])).Length(),
                0.0f, 1e-4);
    EXPECT_NEAR((Property<FLOAT3D>(penTwo, CAM(16)) - FLOAT3D(ref.avPos[3][0], ref.avPos[3][1], ref.avPos[3][2])).Length(),
                0.0f, 1e-4);
    EXPECT_NEAR(Property<FLOAT>(penTwo, CAM(20)), ref.adFOV[3], 1e-4);
    const FLOATquat3D &qInnerFrom = Property<FLOATquat3D>(penTwo, CAM(33));
    const FLOATquat3D &qInnerTo = Property<FLOATquat3D>(penTwo, CAM(34));
    EXPECT_NEAR(fabs(qInnerFrom.q_w * ref.qInnerFrom.w + qInnerFrom.q_x * ref.qInnerFrom.x +
                     qInnerFrom.q_y * ref.qInnerFrom.y + qInnerFrom.q_z * ref.qInnerFrom.z), 1.0, 1e-5);
    EXPECT_NEAR(fabs(qInnerTo.q_w * ref.qInnerTo.w + qInnerTo.q_x * ref.qInnerTo.x + qInnerTo.q_y * ref.qInnerTo.y +
                     qInnerTo.q_z * ref.qInnerTo.z), 1.0, 1e-5);
    // on to the next segment
    while (Last(penTwo) == apenTwo[iSegment]) {
      Tick();
    }
  }
}

// Each marker reached fires its "Trigger" for the player, one marker a tick at most: segments of
// 0.001 s advance one marker each tick.
TEST_F(CameraPathTest, MarkersFireTheirTriggersAsTheyAreReached)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  std::vector<CProbe *> apenTriggers;
  std::vector<RefMarker> arShort = _arFour;
  for (RefMarker &r : arShort) {
    r.dDelta = 0.0;
  }
  const std::vector<CEntity *> apen = LoopOf(arShort, &apenTriggers);
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, pplr);
  for (INDEX iTick = 0; iTick < 9; iTick++) {
    Tick();
    EXPECT_EQ(Last(penCamera), apen[iTick % 4]) << iTick;
    EXPECT_EQ(Property<FLOAT>(penCamera, CAM(11)), 0.001f);
  }
  for (INDEX i = 0; i < 4; i++) {
    ASSERT_EQ(apenTriggers[i]->Count(EVENTCODE_ETrigger), i == 0 ? 3 : 2) << i;
    EXPECT_EQ((CEntity *)apenTriggers[i]->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, pplr);
  }
  // the schedule falls behind the clock: t runs past 1
  const FLOAT fT = (_pTimer->CurrentTick() - Property<FLOAT>(penCamera, CAM(10))) / Property<FLOAT>(penCamera, CAM(11));
  EXPECT_GT(fT, 1.0f);
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_TRUE(std::isfinite(penCamera->GetPlacement().pl_vPosition(i)));
  }
  EXPECT_EQ(CameraEvents(pplr, penCamera), "S");
}

// Skipped markers fire their triggers in the tick they are passed, add no time and make the tick
// a cut: a skipped first marker, and two skipped markers in a row.
TEST_F(CameraPathTest, SkippedMarkersCut)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  // (skipped markers, the marker the flight starts at)
  for (INDEX iCase = 0; iCase < 2; iCase++) {
    SCOPED_TRACE(iCase == 0 ? "first skipped" : "two in a row");
    std::vector<CProbe *> apenTriggers;
    const std::vector<CEntity *> apen = LoopOf(_arFour, &apenTriggers, [&](INDEX i, CEntity *pen) {
      Property<BOOL>(pen, CM(7)) = iCase == 0 ? i == 0 : (i == 1 || i == 2);
    });
    CCamera *penCamera = Mover(apen[0]);
    Trigger(penCamera, pplr);
    Tick();
    const FLOAT tmStart = Property<FLOAT>(penCamera, CAM(10));
    if (iCase == 0) {
      // M0 skipped: the flight starts at M1, both fired in the first tick
      EXPECT_EQ(Last(penCamera), apen[1]);
      EXPECT_EQ(Target(penCamera), apen[2]);
      EXPECT_EQ(apenTriggers[0]->Count(EVENTCODE_ETrigger), 1);
      EXPECT_EQ(apenTriggers[1]->Count(EVENTCODE_ETrigger), 1);
      EXPECT_EQ(apenTriggers[1]->pr_atmTimes[0], apenTriggers[0]->pr_atmTimes[0]);
      EXPECT_EQ(Property<FLOAT>(penCamera, CAM(11)), FLOAT(_arFour[1].dDelta));
      EXPECT_EQ(penCamera->en_plLastPlacement.pl_vPosition, penCamera->GetPlacement().pl_vPosition);
      EXPECT_EQ(penCamera->en_plLastPlacement.pl_aOrientation, penCamera->GetPlacement().pl_aOrientation);
      EXPECT_EQ(penCamera->GetPlacement().pl_vPosition, _arFour[1].v);
      continue;
    }
    // M1 and M2 skipped: from M0 straight to M3, in one tick, M0's time only
    EXPECT_EQ(Last(penCamera), apen[0]);
    while (Last(penCamera) == apen[0]) {
      Tick();
    }
    EXPECT_EQ(Last(penCamera), apen[3]);
    EXPECT_EQ(Target(penCamera), apen[0]);
    EXPECT_EQ(Property<FLOAT>(penCamera, CAM(10)), tmStart + FLOAT(_arFour[0].dDelta));
    EXPECT_EQ(Property<FLOAT>(penCamera, CAM(11)), FLOAT(_arFour[3].dDelta));
    for (INDEX i : {1, 2, 3}) {
      ASSERT_EQ(apenTriggers[i]->Count(EVENTCODE_ETrigger), 1) << i;
      EXPECT_EQ(apenTriggers[i]->pr_atmTimes[0], _pTimer->CurrentTick()) << i;
    }
    EXPECT_EQ(penCamera->en_plLastPlacement.pl_vPosition, penCamera->GetPlacement().pl_vPosition);
    // the next tick slides again
    Tick();
    EXPECT_NE(penCamera->en_plLastPlacement.pl_vPosition, penCamera->GetPlacement().pl_vPosition);
  }
}

// A marker marked "Stop moving" ends the play in the tick it is reached; the next trigger goes
// on from the marker after it. A marker of the loop that is gone ends the play the same way.
TEST_F(CameraPathTest, StopMarkersAndLostMarkers)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  std::vector<RefMarker> ar = _arFour;
  for (RefMarker &r : ar) {
    r.dDelta = 0.2;
  }
  const std::vector<CEntity *> apen = LoopOf(ar, nullptr, [&](INDEX i, CEntity *pen) {
    Property<BOOL>(pen, CM(5)) = i == 2;
  });
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, pplr);
  Tick();
  while (Last(penCamera) != apen[2]) {
    Tick();
    ASSERT_LT(m_ctTicks, 100);
  }
  const FLOAT tmReached = _pTimer->CurrentTick();
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SE");
  EXPECT_EQ(TimeOfLast(pplr, EVENTCODE_ECameraStop), tmReached);
  EXPECT_FALSE(Property<BOOL>(penCamera, CAM(52)));
  Ticks(5);
  EXPECT_EQ(Last(penCamera), apen[2]) << "still";
  EXPECT_EQ(Target(penCamera), apen[3]);
  // the next trigger: on from M3, with M2 before it
  Trigger(penCamera, pplr);
  Tick();
  EXPECT_EQ(Last(penCamera), apen[3]);
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SES");

  // M1 destroyed during the flight: the play ends when the flight would read it
  apen[1]->Destroy();
  for (INDEX i = 0; i < 20 && CameraEvents(pplr, penCamera) == "SES"; i++) {
    Tick();
  }
  EXPECT_EQ(CameraEvents(pplr, penCamera), "SESE");
  EXPECT_FALSE(Property<BOOL>(penCamera, CAM(52)));
  EXPECT_EQ(penCamera->en_stslStateStack.Count(), 1);
}

// With only the next marker's view target the orientation turns from the spline's at t 0 to
// looking at the target at t 1.
TEST_F(CameraPathTest, ViewTargetOfTheNextMarker)
{
  CCameraPlayer *pplr = Player(0, FLOAT3D(0, 0, -5));
  CEntity *penLooked = Camera(nullptr, At(FLOAT3D(30, -5, 20)));
  const FLOAT3D vRatio(0.25f, 1.0f, 0.5f);
  const std::vector<CEntity *> apen = LoopOf(_arFour, nullptr, [&](INDEX i, CEntity *pen) {
    if (i == 1) {
      Property<CEntityPointer>(pen, CM(10)) = penLooked;
      Property<FLOAT>(pen, CM(12)) = vRatio(1);
      Property<FLOAT>(pen, CM(13)) = vRatio(2);
      Property<FLOAT>(pen, CM(14)) = vRatio(3);
    }
  });
  FLOAT3D vPoint;
  penLooked->GetEntityPointRatio(vRatio, vPoint, FALSE);
  const RefSegment ref(_arFour[3], _arFour[0], _arFour[1], _arFour[2]);
  for (FLOAT fT : {0.0f, 1.0f}) {
    SCOPED_TRACE(fT);
    CCamera *penCamera = Mover(apen[0], fT > 0.0f);
    if (fT > 0.0f) {
      _pNetwork->SetRealTimeFactor(CTimer::TickQuantum / (fT * FLOAT(_arFour[0].dDelta)));
    }
    Trigger(penCamera, pplr);
    Tick();
    _pNetwork->SetRealTimeFactor(1.0f);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(53)), nullptr);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(54)), penLooked);
    EXPECT_EQ(Property<FLOAT3D>(penCamera, CAM(56)), vRatio);
    const CPlacement3D pl = penCamera->GetPlacement();
    if (fT == 0.0f) {
      double m[3][3];
      DMatrix(ref.Rotation(0.0), m);
      EXPECT_LT(RotationError(pl.pl_aOrientation, m), 1e-4);
    } else {
      FLOAT3D vLook = vPoint - pl.pl_vPosition;
      vLook.Normalize();
      EXPECT_GT(Forward(pl.pl_aOrientation) % vLook, 1.0f - 1e-5f);
    }
  }
  // in the segment from that marker the view between two ticks looks at the target from the
  // lerped position
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, pplr);
  while (Last(penCamera) != apen[1]) {
    Tick();
    ASSERT_LT(m_ctTicks, 200);
  }
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCamera, CAM(53)), penLooked);
  _pTimer->SetLerp(0.5f);
  const CPlacement3D pl = penCamera->GetLerpedPlacement();
  const FLOAT3D vMid = (penCamera->en_plLastPlacement.pl_vPosition + penCamera->GetPlacement().pl_vPosition) / 2.0f;
  EXPECT_NEAR((pl.pl_vPosition - vMid).Length(), 0.0f, 1e-4);
  FLOAT3D vLook = vPoint - pl.pl_vPosition;
  vLook.Normalize();
  EXPECT_GT(Forward(pl.pl_aOrientation) % vLook, 1.0f - 1e-5f);
  _pTimer->SetLerp(0.0f);
}

// What a real player's view reads of the camera it holds mid-segment: the fade between the two
// markers' colours, and the field of view between the last tick's and this one's.
TEST_F(CameraPathTest, ThePlayersViewThroughTheCamera)
{
  CEntity *penPlayer = JoinPlayer(0, "Bo");
  std::vector<RefMarker> ar = _arFour;
  ar[0].dDelta = 1.0;
  const std::vector<CEntity *> apen = LoopOf(ar, nullptr, [&](INDEX i, CEntity *pen) {
    Property<COLOR>(pen, CM(8)) = i == 0 ? 0x000000FF : 0xFF0000FF;
  });
  CCamera *penCamera = Mover(apen[0]);
  Trigger(penCamera, penPlayer);
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penPlayer, PLAYER_CAMERA), penCamera);
  const FLOAT tmStart = Property<FLOAT>(penCamera, CAM(10));
  while (_pTimer->CurrentTick() + CTimer::TickQuantum < tmStart + 0.5f - 1e-4f) {
    Tick();
  }
  CPlayer *pplr = (CPlayer *)penPlayer;
  DrawPortRecorder rec(640, 480);
  CAnyProjection3D apr;
  CEntity *penViewer = NULL;
  CPlacement3D plViewer;
  COLOR colBlend = 0;
  _pTimer->SetLerp(1.0f);
  ASSERT_NEAR(_pTimer->GetLerpedCurrentTick() - tmStart, 0.5f, 1e-4);
  pplr->SetupView(rec.Port(), apr, penViewer, plViewer, colBlend, TRUE);
  EXPECT_EQ(penViewer, penCamera);
  EXPECT_EQ(colBlend, LerpColor(0x000000FF, 0xFF0000FF, 0.5f));
  EXPECT_EQ(apr.ap_Perspective.ppr_fFOVWidth, Property<FLOAT>(penCamera, CAM(2)));
  _pTimer->SetLerp(0.0f);
  pplr->SetupView(rec.Port(), apr, penViewer, plViewer, colBlend, TRUE);
  EXPECT_EQ(apr.ap_Perspective.ppr_fFOVWidth, Property<FLOAT>(penCamera, CAM(5)));
  EXPECT_NE(Property<FLOAT>(penCamera, CAM(5)), Property<FLOAT>(penCamera, CAM(2)));
}

}  // namespace
