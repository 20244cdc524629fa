// The pyramid space ship: its markers, the loop check that starts a flight, the flight along the
// spline tick by tick, the doors, the light beam with its effects, damage and fade, the harmless
// last beam and the intro sequence.

#include "../Support/GameSession.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Quaternion.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Cinematics/PyramidSpaceShip.h>
#include <Felmor/Cinematics/PyramidSpaceShipMarker.h>
#include <Felmor/Effects/Effector.h>
#include <Felmor/Level/AnimationChanger.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

inline ULONG PSS(INDEX n) { return (609UL << 8) + n; }
inline ULONG PSM(INDEX n) { return (610UL << 8) + n; }
const ULONG MARKER_TARGET = 0xCA02;
const ULONG EFFECTOR_TYPE = 0x26001, EFFECTOR_DESTINATION = 0x26004, EFFECTOR_LIFE = 0x26005,
            EFFECTOR_SIZE = 0x26006, EFFECTOR_COUNT = 0x26008;

enum PssState { IDLE = 0, MOVING = 1, REACHED = 2, FIRING = 3, DEACTIVATED = 4, DOORS_CLOSED = 5 };

/*----------------------------------------------------------------------- the rig's own classes */

// A target under the beam: a model with collision that keeps the damage it takes, and the events.
struct TakenHit {
  FLOAT tm;
  INDEX iType;
  FLOAT fAmount;
  CEntity *penInflictor;
  FLOAT3D vDirection;
};

class CBeamTarget : public TProbe<CMovableEntity> {
public:
  std::vector<TakenHit> bt_ath;
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fAmount, const FLOAT3D &,
                     const FLOAT3D &vDirection) override
  {
    bt_ath.push_back({_pTimer->CurrentTick(), (INDEX)dmtType, fAmount, penInflictor, vDirection});
  }
};

// A child light of the ship: of class "Light", with a name, keeping the events it takes.
class CNamedLight : public TProbe<CEntity> {
public:
  CTString nl_strName;
  const CTString &GetName(void) const override { return nl_strName; }
};

CEntity *BeamTarget_New(void) { return new CBeamTarget; }
CEntity *NamedLight_New(void) { return new CNamedLight; }

CDLLEntityClass _decBeamTarget = {NULL, 0, NULL, 0, NULL, 0, "BeamTarget", "", 31970, &CMovableEntity_DLLClass,
                                  &BeamTarget_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decLight = {NULL, 0, NULL, 0, NULL, 0, "Light", "", 31971, &CEntity_DLLClass,
                             &NamedLight_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// One effector as the ship made it.
struct Spawned {
  FLOAT tm;            // the tick it was first seen at
  INDEX iType;
  FLOAT3D vPos;
  FLOAT3D vDestination;
  FLOAT tmLife;
  FLOAT fSize;
  INDEX ctCount;
};

// One marker of a loop.
struct MarkerSpec {
  FLOAT3D vPos;
  ANGLE3D aAngles = ANGLE3D(0, 0, 0);
  FLOAT fDelta = 1.0f;
  FLOAT fTension = 0.0f, fContinuity = 0.0f, fBias = 0.0f;
  FLOAT fSpin = 0.0f;
  BOOL bStop = FALSE;
};

// The Hermite curve of one segment at t, as the ship evaluates it.
FLOAT3D Hermite(FLOAT fT, const FLOAT3D &v0, const FLOAT3D &v1, const FLOAT3D &vT0, const FLOAT3D &vT1)
{
  const FLOAT t2 = fT * fT, t3 = t2 * fT;
  return v0 * (2 * t3 - 3 * t2 + 1) + v1 * (-2 * t3 + 3 * t2) + vT0 * (t3 - 2 * t2 + fT) + vT1 * (t3 - t2);
}

class PyramidShipTest : public GameTest {
protected:
  std::vector<CEntityPointer> m_apenHeld;
  ULONG m_ulLastEffector = 0;
  std::vector<Spawned> m_aSpawned;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    Console();
  }
  void TearDown(void) override
  {
    m_apenHeld.clear();
    GameTest::TearDown();
  }
  CEntity *Held(CEntity *pen)
  {
    m_apenHeld.push_back(pen);
    return pen;
  }

  // Markers linked in that order, the last to the first unless bClose is false, then started.
  std::vector<CEntity *> Loop(const std::vector<MarkerSpec> &ams, bool bClose = true)
  {
    std::vector<CEntity *> apen;
    for (const MarkerSpec &ms : ams) {
      CEntity *pen = Held(Create("PyramidSpaceShipMarker", CPlacement3D(ms.vPos, ms.aAngles)));
      Property<FLOAT>(pen, PSM(1)) = ms.fDelta;
      Property<FLOAT>(pen, PSM(2)) = ms.fBias;
      Property<FLOAT>(pen, PSM(3)) = ms.fTension;
      Property<FLOAT>(pen, PSM(4)) = ms.fContinuity;
      Property<BOOL>(pen, PSM(5)) = ms.bStop;
      Property<FLOAT>(pen, PSM(7)) = ms.fSpin;
      apen.push_back(pen);
    }
    for (size_t i = 0; i + 1 < apen.size(); i++) {
      Property<CEntityPointer>(apen[i], MARKER_TARGET) = apen[i + 1];
    }
    if (bClose && !apen.empty()) {
      Property<CEntityPointer>(apen.back(), MARKER_TARGET) = apen.front();
    }
    for (CEntity *pen : apen) {
      pen->Initialize(EVoid());
    }
    return apen;
  }

  // A started ship at that place, past its start-up wait.
  CPyramidSpaceShip *Ship(const FLOAT3D &vPos, CEntity *penFirst, FLOAT fStretch = 1.0f,
                          const std::function<void(CEntity *)> &fnSetUp = nullptr)
  {
    CEntity *pen = Held(Create("PyramidSpaceShip", CPlacement3D(vPos, ANGLE3D(0, 0, 0))));
    Property<CEntityPointer>(pen, PSS(21)) = penFirst;
    Property<FLOAT>(pen, PSS(14)) = fStretch;
    if (fnSetUp) {
      fnSetUp(pen);
    }
    pen->Initialize(EVoid());
    pen->FindSectorsAroundEntity();
    Ticks(6);
    return (CPyramidSpaceShip *)pen;
  }

  INDEX State(CEntity *pen) { return Property<INDEX>(pen, PSS(13)); }
  BOOL Moving(CEntity *pen) { return Property<BOOL>(pen, PSS(23)); }
  FLOAT3D Pos(CEntity *pen) { return pen->GetPlacement().pl_vPosition; }
  bool InMovers(CEntity *pen) { return ((CMovableEntity *)pen)->en_lnInMovers.IsLinked(); }

  // The effectors made since the last call, first seen at this tick.
  void CollectEffectors(void)
  {
    for (CEntity *pen : OfClass("Effector")) {
      if (pen->en_ulID <= m_ulLastEffector) {
        continue;
      }
      m_ulLastEffector = pen->en_ulID;
      m_aSpawned.push_back({_pTimer->CurrentTick(), Property<INDEX>(pen, EFFECTOR_TYPE), Pos(pen),
                            Property<FLOAT3D>(pen, EFFECTOR_DESTINATION), Property<FLOAT>(pen, EFFECTOR_LIFE),
                            Property<FLOAT>(pen, EFFECTOR_SIZE), Property<INDEX>(pen, EFFECTOR_COUNT)});
    }
  }
  // Ticks, collecting the effectors after each; fnEach is called after each tick too.
  void Run(INDEX ctTicks, const std::function<void(void)> &fnEach = nullptr)
  {
    for (INDEX i = 0; i < ctTicks; i++) {
      Tick();
      CollectEffectors();
      if (fnEach) {
        fnEach();
      }
    }
  }
  std::vector<Spawned> SpawnedOfType(INDEX iType)
  {
    std::vector<Spawned> as;
    for (const Spawned &s : m_aSpawned) {
      if (s.iType == iType) {
        as.push_back(s);
      }
    }
    return as;
  }

  FLOAT ProbeAnimLength(CEntity *pen, INDEX iAnim) { return pen->en_pmoModelObject->GetAnimLength(iAnim); }
  FLOAT DoorAnimLength(CEntity *pen, INDEX iAnim)
  {
    return pen->en_pmoModelObject->GetAttachmentModel(3)->amo_moModelObject.GetAnimLength(iAnim);
  }
  bool Attached(CEntity *pen, INDEX iPosition) { return pen->en_pmoModelObject->GetAttachmentModel(iPosition) != NULL; }

  // The beam scene: a hall, the ship above the target marker, a target under it, the beam and
  // flare holders aside, and the ship's two child lights; the doors already open unless said.
  struct BeamScene {
    CPyramidSpaceShip *penShip;
    CBeamTarget *penTarget;
    CEntity *penBeam;
    CEntity *penFlare;
    CNamedLight *penPulsating;
    CNamedLight *penMotors;
    CEntity *penFlyAway;
  };
  BeamScene Scene(bool bWithTargetMarker = true)
  {
    BeamScene bs;
    Hall(FLOATaabbox3D(FLOAT3D(-500, -10, -500), FLOAT3D(500, 700, 500)));
    CEntity *penMarker = Held(Create("Marker", CPlacement3D(FLOAT3D(0, 50, 0), ANGLE3D(0, 0, 0))));
    penMarker->Initialize(EVoid());
    bs.penTarget = (CBeamTarget *)Held(CreateOfRecord(_decBeamTarget, CPlacement3D(FLOAT3D(0, 50, 0), ANGLE3D(0, 0, 0))));
    bs.penTarget->InitAsModel();
    bs.penTarget->SetModel(CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")));
    bs.penTarget->SetPhysicsFlags(0);
    bs.penTarget->SetCollisionFlags(0x12C08);
    bs.penTarget->FindSectorsAroundEntity();
    bs.penBeam = Held(Create("ModelHolder2", CPlacement3D(FLOAT3D(200, 50, 0), ANGLE3D(0, 0, 0))));
    bs.penBeam->Initialize(EVoid());
    bs.penFlare = Held(Create("ModelHolder2", CPlacement3D(FLOAT3D(-200, 50, 0), ANGLE3D(0, 0, 0))));
    bs.penFlare->Initialize(EVoid());
    // the fly-away path, two markers far off
    std::vector<CEntity *> apenAway = Loop({{FLOAT3D(300, 400, 300)}, {FLOAT3D(-300, 400, 300)}});
    bs.penFlyAway = apenAway[0];
    bs.penShip = Ship(FLOAT3D(0, 400, 0), NULL, 1.0f, [&](CEntity *pen) {
      Property<CEntityPointer>(pen, PSS(5)) = bWithTargetMarker ? penMarker : NULL;
      Property<CEntityPointer>(pen, PSS(6)) = bs.penBeam;
      Property<CEntityPointer>(pen, PSS(8)) = bs.penFlare;
      Property<CEntityPointer>(pen, PSS(29)) = bs.penFlyAway;
    });
    bs.penPulsating = (CNamedLight *)Held(CreateOfRecord(_decLight));
    bs.penPulsating->nl_strName = "Pulsating";
    bs.penPulsating->SetParent(bs.penShip);
    bs.penMotors = (CNamedLight *)Held(CreateOfRecord(_decLight));
    bs.penMotors->nl_strName = "Motors";
    bs.penMotors->SetParent(bs.penShip);
    CollectEffectors();
    m_aSpawned.clear();
    return bs;
  }
  // The doors opened from a ship that reached its destination.
  void OpenDoors(CEntity *penShip)
  {
    Property<INDEX>(penShip, PSS(13)) = REACHED;
    Send(penShip, ETrigger());
    Run(1);
    ASSERT_EQ(State(penShip), FIRING);
  }
};

/*--------------------------------------------------------------------------------- the data model */

TEST_F(PyramidShipTest, DataModel)
{
  EXPECT_EQ(EVENTCODE_EForcePathMarker, 0x2610000);
  EXPECT_EQ(STATE_CPyramidSpaceShip_MPIntro, 0x2610001);
  EXPECT_EQ(STATE_CPyramidSpaceShip_OpenDoors, 0x261000C);
  EXPECT_EQ(STATE_CPyramidSpaceShip_CloseDoors, 0x261000D);
  EXPECT_EQ(STATE_CPyramidSpaceShip_FireLightBeam, 0x2610011);
  EXPECT_EQ(STATE_CPyramidSpaceShip_Main, 1);
  const std::vector<std::string> astrStates = {"Idle", "Moving", "Reached destination", "Killing beam fireing",
                                               "Killing beam deactivated", "Doors closed"};
  for (size_t i = 0; i < astrStates.size(); i++) {
    EXPECT_STREQ(PSSState_enum.NameForValue((INDEX)i), astrStates[i].c_str());
  }

  const CEntityProperty::PropertyType F = CEntityProperty::EPT_FLOAT, P = CEntityProperty::EPT_ENTITYPTR,
                                      B = CEntityProperty::EPT_BOOL, V = CEntityProperty::EPT_FLOAT3D,
                                      Q = CEntityProperty::EPT_FLOATQUAT3D, S = CEntityProperty::EPT_SOUNDOBJECT;
  CEntity *pen = Held(Create("PyramidSpaceShip"));
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_STRING, "Name", 'N'}, {3, F, "", 0},
                            {5, P, "Beam hit target marker", 'T'}, {6, P, "Beam model holder", 'B'}, {7, F, "", 0},
                            {8, P, "Hit place flare", 'H'}, {9, F, "", 0}, {10, F, "", 0}, {11, F, "", 0},
                            {12, CEntityProperty::EPT_STRING, "", 0}, {13, CEntityProperty::EPT_ENUM, "", 0},
                            {14, F, "Stretch", 'S'}, {20, B, "", 0}, {21, P, "Target", 'T'},
                            {29, P, "Fly away path marker", 0}, {22, P, "", 0}, {23, B, "", 0}, {24, F, "", 0},
                            {25, F, "", 0}, {26, F, "", 0}, {27, B, "", 0}, {28, F, "", 0}, {30, F, "", 0},
                            {31, F, "", 0}, {32, V, "", 0}, {33, V, "", 0}, {34, V, "", 0}, {35, V, "", 0},
                            {36, Q, "", 0}, {37, Q, "", 0}, {38, Q, "", 0}, {39, Q, "", 0}, {40, F, "", 0},
                            {41, F, "", 0}, {42, F, "", 0}, {43, F, "", 0}, {50, S, "", 0}, {51, S, "", 0},
                            {52, S, "", 0}, {53, S, "", 0}, {54, B, "", 0}, {55, B, "", 0},
                            {56, F, "Wait after auto killing beam", 'W'}, {60, B, "Invisible", 'I'}});
  EXPECT_EQ(PropertyForID(pen, PSS(21))->ep_colColor, 0x7F7FFFFFu);
  EXPECT_EQ(PropertyForID(pen, PSS(29))->ep_colColor, 0x7F7FFFFFu);
  EXPECT_EQ(PropertyForID(pen, PSS(14))->ep_colColor, 0x7F0000FFu);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSS(7)), -1.0f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSS(56)), 1.0f);
  EXPECT_STREQ(pen->GetName().str_String, "Pyramid Space Ship");
  EXPECT_STREQ(pen->GetDescription().str_String, "-><none>");

  CEntity *penMarker = Held(Create("PyramidSpaceShipMarker"));
  ExpectPropertyTable(penMarker, {{1, F, "Delta time", 'D'}, {2, F, "Bias", 'B'}, {3, F, "Tension", 'E'},
                                  {4, F, "Continuity", 'C'}, {5, B, "Stop moving", 'O'}, {6, P, "Trigger", 'G'},
                                  {7, F, "Rotation speed", 'R'}, {8, P, "Space ship", 'S'}});
  Property<CTString>(penMarker, 0xCA01) = "First";
  Property<CEntityPointer>(pen, PSS(21)) = penMarker;
  EXPECT_STREQ(pen->GetDescription().str_String, "->First");

  // the loops' links take markers only; the ship's other pointers take anything
  const SLONG slTarget = PropertyForID(pen, PSS(21))->ep_slOffset;
  const SLONG slFlyAway = PropertyForID(pen, PSS(29))->ep_slOffset;
  const SLONG slBeam = PropertyForID(pen, PSS(6))->ep_slOffset;
  EXPECT_EQ(TargetAnswers(pen, slTarget, Probe(), "Pyramid Space Ship Marker"), (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slFlyAway, Probe(), "Pyramid Space Ship Marker"), (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slBeam, Probe(), "Pyramid Space Ship Marker"), (std::vector<BOOL>{TRUE, TRUE, TRUE, FALSE}));
  const SLONG slMarkerTarget = PropertyForID(penMarker, MARKER_TARGET)->ep_slOffset;
  const SLONG slTrigger = PropertyForID(penMarker, PSM(6))->ep_slOffset;
  EXPECT_EQ(TargetAnswers(penMarker, slMarkerTarget, Probe(), "Pyramid Space Ship Marker"),
            (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(penMarker, slMarkerTarget, Probe(), "PyramidSpaceShip"), (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(penMarker, slTrigger, Probe(), "Pyramid Space Ship Marker"), (std::vector<BOOL>{TRUE, TRUE, TRUE, FALSE}));

  for (CEntity *penRouted : {pen, penMarker}) {
    CTFileName fnmClass;
    CTString strProperty;
    EXPECT_TRUE(penRouted->DropsMarker(fnmClass, strProperty));
    EXPECT_STREQ(fnmClass.str_String, CTFileName::convertFromWin32("Classes\\PyramidSpaceShipMarker.ecl"));
    EXPECT_STREQ(strProperty.str_String, "Target");
    strProperty = "";
    EXPECT_TRUE(penRouted->MovesByTargetedRoute(strProperty));
    EXPECT_STREQ(strProperty.str_String, "Target");
  }
}

/*----------------------------------------------------------------------------------- the marker */

TEST_F(PyramidShipTest, MarkerSetUpAndTrigger)
{
  // (delta, tension, continuity, bias) as set and as started
  const struct {
    FLOAT afSet[4];
    FLOAT afStarted[4];
  } aRows[] = {
    {{0.0f, 0.5f, -0.5f, 0.25f}, {0.001f, 0.5f, -0.5f, 0.25f}},
    {{-3.0f, 2.0f, -7.0f, 1.5f}, {0.001f, 1.0f, -1.0f, 1.0f}},
    {{0.0005f, -1.0f, 1.0f, -1.0f}, {0.001f, -1.0f, 1.0f, -1.0f}},
    {{2.5f, 0.0f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f, 0.0f}},
    {{NAN, 0.0f, 0.0f, 0.0f}, {0.001f, 0.0f, 0.0f, 0.0f}},   // a world's NaN
  };
  for (const auto &r : aRows) {
    CEntity *pen = Held(Create("PyramidSpaceShipMarker"));
    Property<FLOAT>(pen, PSM(1)) = r.afSet[0];
    Property<FLOAT>(pen, PSM(3)) = r.afSet[1];
    Property<FLOAT>(pen, PSM(4)) = r.afSet[2];
    Property<FLOAT>(pen, PSM(2)) = r.afSet[3];
    pen->Initialize(EVoid());
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSM(1)), r.afStarted[0]);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSM(3)), r.afStarted[1]);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSM(4)), r.afStarted[2]);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PSM(2)), r.afStarted[3]);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(4, 4, 4));
    EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  }

  // a "Target" of another class is cut, with a warning that names it
  CEntity *penOther = Held(Create("Marker"));
  Property<CTString>(penOther, 0xCA01) = "Elsewhere";
  penOther->Initialize(EVoid());
  CEntity *penCut = Held(Create("PyramidSpaceShipMarker"));
  Property<CEntityPointer>(penCut, MARKER_TARGET) = penOther;
  Console();
  penCut->Initialize(EVoid());
  EXPECT_NE(Console().find("Entity 'Elsewhere' is not of Pyramid Space Ship Marker class!"), std::string::npos);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penCut, MARKER_TARGET), nullptr);

  // a trigger sends the "Space ship" on from the marker's "Target", when both are set
  std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(10, 0, 0)}});
  CProbe *penShip = Probe();
  const struct {
    bool bShip;
    bool bTarget;
    BOOL bHandled;
  } aTriggers[] = {{true, true, TRUE}, {true, false, FALSE}, {false, true, FALSE}};
  for (const auto &t : aTriggers) {
    penShip->Forget();
    Property<CEntityPointer>(apen[0], PSM(8)) = t.bShip ? (CEntity *)penShip : NULL;
    Property<CEntityPointer>(apen[0], MARKER_TARGET) = t.bTarget ? apen[1] : NULL;
    EXPECT_EQ(apen[0]->HandleEvent(ETrigger()), t.bHandled);
    Tick();
    ASSERT_EQ(penShip->Count(EVENTCODE_EForcePathMarker), t.bHandled ? 1 : 0);
    if (t.bHandled) {
      EXPECT_EQ((CEntity *)penShip->Last<EForcePathMarker>(EVENTCODE_EForcePathMarker)->penForcedPathMarker, apen[1]);
    }
  }
  EXPECT_FALSE(apen[0]->HandleEvent(EStart()));
}

/*------------------------------------------------------------------------------ the loop check */

// Each failure leaves the state "Moving" and a ship that was not flying where it was.
TEST_F(PyramidShipTest, LoopCheck)
{
  enum Shape { NO_FIRST, NO_SECOND, SELF, BROKEN, OPEN_500, NOT_A_MARKER, NOT_A_MARKER_ON_THE_WAY };
  const struct {
    Shape sh;
    const char *strWarning;   // "" none
  } aRows[] = {
    {NO_FIRST, ""},
    {NO_SECOND, "Space ship path requires at least 2 markers in order to work!"},
    {SELF, "Space ship path requires at least 2 markers in order to work!"},
    {BROKEN, "Space ship path - broken link!"},
    {OPEN_500, "Space ship path - invalid marker loop!"},
    // a stored world may hold another entity where the first marker belongs
    {NOT_A_MARKER, "Space ship path - broken link!"},
    {NOT_A_MARKER_ON_THE_WAY, "Space ship path - broken link!"},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.sh);
    CEntity *penFirst = NULL;
    switch (r.sh) {
    case NO_FIRST: break;
    case NO_SECOND: penFirst = Loop({{FLOAT3D(0, 0, 0)}}, false)[0]; break;
    case SELF: penFirst = Loop({{FLOAT3D(0, 0, 0)}})[0]; break;
    case BROKEN: penFirst = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(10, 0, 0)}, {FLOAT3D(20, 0, 0)}}, false)[0]; break;
    case OPEN_500: {
      std::vector<MarkerSpec> ams(500);
      for (INDEX i = 0; i < 500; i++) {
        ams[i].vPos = FLOAT3D(i, 0, 0);
      }
      std::vector<CEntity *> apen = Loop(ams, false);
      // the last leads back into the loop, but not to the first
      Property<CEntityPointer>(apen.back(), MARKER_TARGET) = apen[1];
      penFirst = apen[0];
      break;
    }
    case NOT_A_MARKER: penFirst = Probe(); break;
    case NOT_A_MARKER_ON_THE_WAY: {
      std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(10, 0, 0)}});
      Property<CEntityPointer>(apen[1], MARKER_TARGET) = Probe();
      penFirst = apen[0];
      break;
    }
    }
    CPyramidSpaceShip *pen = Ship(FLOAT3D(5, 5, 5), NULL);
    Console();
    Property<CEntityPointer>(pen, PSS(21)) = penFirst;
    Send(pen, EActivate());
    Ticks(3);
    const std::string strConsole = Console();
    if (r.strWarning[0] != 0) {
      EXPECT_NE(strConsole.find(r.strWarning), std::string::npos) << strConsole;
    } else {
      EXPECT_EQ(strConsole.find("Space ship path"), std::string::npos);
    }
    EXPECT_EQ(State(pen), MOVING);
    EXPECT_FALSE(Moving(pen));
    EXPECT_EQ(Pos(pen), FLOAT3D(5, 5, 5));
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, PSS(22)), nullptr);
    // later triggers find it "Moving" and do nothing
    Send(pen, ETrigger());
    Tick();
    EXPECT_EQ(State(pen), MOVING);
    EXPECT_FALSE(Attached(pen, 11));
  }

  // a good loop of 500 starts: the last marker is the one before the first, and the ship jumps
  // to the first in its first tick
  std::vector<MarkerSpec> ams(500);
  for (INDEX i = 0; i < 500; i++) {
    ams[i].vPos = FLOAT3D(i, 2, 0);
  }
  std::vector<CEntity *> apen = Loop(ams);
  CPyramidSpaceShip *pen = Ship(FLOAT3D(-50, 5, 5), apen[0]);
  Send(pen, EActivate());
  Tick();
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_TRUE(Moving(pen));
  EXPECT_EQ(State(pen), MOVING);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, PSS(22)), apen[0]);   // the first segment begins at it
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, PSS(21)), apen[1]);
  EXPECT_LT((Pos(pen) - FLOAT3D(0, 2, 0)).Length(), 1e-4f);
}

// The loop check on its own: m_penLast is the marker before the first.
TEST_F(PyramidShipTest, LoopCheckFindsTheMarkerBeforeTheFirst)
{
  std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(10, 0, 0)}, {FLOAT3D(10, 0, 10)}});
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), NULL);
  pen->InitializePathMoving(apen[0]);
  EXPECT_EQ((CEntity *)pen->m_penLast, apen[2]);
  EXPECT_EQ((CEntity *)pen->m_penTarget, apen[0]);
  EXPECT_TRUE(pen->m_bMoving);
  EXPECT_EQ(pen->m_tmDelta, 0.0f);
  EXPECT_EQ(pen->m_tmStart, _pTimer->CurrentTick());
  EXPECT_TRUE(InMovers(pen));
}

/*---------------------------------------------------------------------------------- the flight */

// TCB 0 and equal deltas give Catmull-Rom tangents; the placement a quarter into a segment is
// the Hermite curve of its markers; the orientation starts at the marker's and stays about the
// vertical when the markers turn only about it.
TEST_F(PyramidShipTest, FlightFollowsTheSpline)
{
  const FLOAT3D av[4] = {FLOAT3D(0, 10, 0), FLOAT3D(40, 20, 0), FLOAT3D(40, 10, 40), FLOAT3D(0, 30, 40)};
  std::vector<CEntity *> apen = Loop({{av[0], ANGLE3D(0, 0, 0)},
                                      {av[1], ANGLE3D(90, 0, 0)},
                                      {av[2], ANGLE3D(120, 0, 0)},
                                      {av[3], ANGLE3D(-90, 0, 0)}});
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Tick();
  // at the first marker, turned as it is
  EXPECT_LT((Pos(pen) - av[0]).Length(), 1e-4f);
  EXPECT_LT((pen->m_vTangentFrom - (av[1] - av[3]) * 0.5f).Length(), 1e-4f);
  EXPECT_LT((pen->m_vTangentTo - (av[2] - av[0]) * 0.5f).Length(), 1e-4f);
  // five ticks of twenty: a quarter of the segment
  Ticks(5);
  const FLOAT3D vQuarter = Hermite(0.25f, av[0], av[1], (av[1] - av[3]) * 0.5f, (av[2] - av[0]) * 0.5f);
  EXPECT_LT((Pos(pen) - vQuarter).Length(), 1e-4f);
  // turns about one axis blend as their half angles do: with the markers' half angles -45, 0, 45
  // and 60, the inner control angles are 0 and 52.5, the outer curve is at 11.25 and the inner at
  // 13.125; those two lie within the blend's linear range (1 - cos 1.875 < 0.001), so the blend
  // by 2t(1 - t) = 0.375 is (w, y) = 0.625 (cos 11.25, sin 11.25) + 0.375 (cos 13.125, sin 13.125),
  // whose matrix turns by atan2(2wy, 1 - 2y^2) = 23.9004 degrees
  const ANGLE3D aQuarter = pen->GetPlacement().pl_aOrientation;
  EXPECT_NEAR(aQuarter(1), 23.9004f, 1e-3f);
  EXPECT_NEAR(aQuarter(2), 0.0f, 1e-3f);
  EXPECT_NEAR(aQuarter(3), 0.0f, 1e-3f);
  // at the second marker twenty ticks after the first, turned as it is
  Ticks(15);
  EXPECT_LT((Pos(pen) - av[1]).Length(), 1e-3f);
  EXPECT_NEAR(pen->GetPlacement().pl_aOrientation(1), 90.0f, 1e-2f);
  EXPECT_EQ((CEntity *)pen->m_penLast, apen[1]);
}

// Tension, continuity and bias and unequal deltas shape the tangents as the Kochanek-Bartels
// formulas say; the ship is on that curve a quarter into the segment.
TEST_F(PyramidShipTest, FlightWithTensionContinuityAndBias)
{
  const FLOAT3D av[3] = {FLOAT3D(0, 0, 0), FLOAT3D(30, 5, 0), FLOAT3D(10, 0, 30)};
  std::vector<MarkerSpec> ams = {{av[0]}, {av[1]}, {av[2]}};
  ams[0].fDelta = 2.0f;   // the first segment: 40 ticks
  ams[0].fTension = 0.3f;
  ams[0].fContinuity = -0.4f;
  ams[0].fBias = 0.5f;
  ams[1].fDelta = 1.0f;
  ams[1].fTension = -0.2f;
  ams[1].fContinuity = 0.6f;
  ams[1].fBias = -0.7f;
  ams[2].fDelta = 3.0f;
  std::vector<CEntity *> apen = Loop(ams);
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Tick();
  // prev = 2, cur = 0, next = 1, after = 2
  const FLOAT fA = 0.5f * (1 - 0.3f) * (1 + 0.4f) * (1 - 0.5f), fB = 0.5f * (1 - 0.3f) * (1 - 0.4f) * (1 + 0.5f);
  const FLOAT fS = 2 * 2.0f / (3.0f + 2.0f);
  const FLOAT fA2 = 0.5f * (1 + 0.2f) * (1 + 0.6f) * (1 + 0.7f), fB2 = 0.5f * (1 + 0.2f) * (1 - 0.6f) * (1 - 0.7f);
  const FLOAT fS2 = 2 * 2.0f / (2.0f + 1.0f);
  const FLOAT3D vT0 = ((av[0] - av[2]) * fB + (av[1] - av[0]) * fA) * fS;
  const FLOAT3D vT1 = ((av[1] - av[0]) * fB2 + (av[2] - av[1]) * fA2) * fS2;
  EXPECT_LT((pen->m_vTangentFrom - vT0).Length(), 1e-4f);
  EXPECT_LT((pen->m_vTangentTo - vT1).Length(), 1e-4f);
  Ticks(10);
  EXPECT_LT((Pos(pen) - Hermite(0.25f, av[0], av[1], vT0, vT1)).Length(), 1e-4f);
}

// A loop of two flies: each segment's prev is its end marker and its after its start marker,
// so with TCB 0 both tangents vanish and the ship eases from one marker to the other and back.
TEST_F(PyramidShipTest, LoopOfTwoMarkers)
{
  std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(20, 0, 0)}});
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Tick();
  for (INDEX iSegment = 0; iSegment < 3; iSegment++) {
    SCOPED_TRACE(iSegment);
    const FLOAT3D vFrom = iSegment % 2 == 0 ? FLOAT3D(0, 0, 0) : FLOAT3D(20, 0, 0);
    const FLOAT3D vTo = iSegment % 2 == 0 ? FLOAT3D(20, 0, 0) : FLOAT3D(0, 0, 0);
    EXPECT_EQ(pen->m_vTangentFrom, FLOAT3D(0, 0, 0));
    EXPECT_EQ(pen->m_vTangentTo, FLOAT3D(0, 0, 0));
    EXPECT_LT((Pos(pen) - vFrom).Length(), 1e-3f);
    Ticks(10);
    EXPECT_LT((Pos(pen) - (vFrom + vTo) * 0.5f).Length(), 1e-3f);
    Ticks(10);
  }
}

// Segments shorter than a tick: one marker a tick, the schedule falls behind the clock and t
// runs past 1.
TEST_F(PyramidShipTest, SegmentsShorterThanATick)
{
  std::vector<MarkerSpec> ams;
  for (INDEX i = 0; i < 6; i++) {
    ams.push_back({FLOAT3D(10.0f * i, 0, 0)});
    ams.back().fDelta = 0.01f;
  }
  std::vector<CEntity *> apen = Loop(ams);
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Tick();
  const FLOAT tmFirst = pen->m_tmStart;
  for (INDEX i = 1; i <= 4; i++) {
    Tick();
    EXPECT_EQ((CEntity *)pen->m_penLast, apen[i]);
    EXPECT_NEAR(pen->m_tmStart, tmFirst + 0.01f * i, 1e-5f);
    const FLOAT fT = (_pTimer->CurrentTick() - pen->m_tmStart) / pen->m_tmDelta;
    EXPECT_GT(fT, 1.0f);
  }
}

// Each marker's "Trigger" is triggered when the ship reaches it, the stop marker's too; a stop
// marker holds the ship only when it comes without spin.
TEST_F(PyramidShipTest, TriggersAndStopMarkers)
{
  for (FLOAT fSpin : {0.0f, 2.0f}) {
    SCOPED_TRACE(fSpin);
    std::vector<MarkerSpec> ams = {{FLOAT3D(0, 0, 0)}, {FLOAT3D(20, 0, 0)}, {FLOAT3D(20, 0, 20)}};
    for (MarkerSpec &ms : ams) {
      ms.fSpin = fSpin;
    }
    ams[2].bStop = TRUE;
    std::vector<CEntity *> apen = Loop(ams);
    std::vector<CProbe *> apenTriggers;
    for (CEntity *penMarker : apen) {
      apenTriggers.push_back(Probe());
      Property<CEntityPointer>(penMarker, PSM(6)) = apenTriggers.back();
    }
    CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
    Send(pen, EActivate());
    Tick();   // at the first marker
    Tick();   // its trigger delivered
    EXPECT_EQ(apenTriggers[0]->Count(EVENTCODE_ETrigger), 1);
    EXPECT_EQ(apenTriggers[1]->Count(EVENTCODE_ETrigger), 0);
    Ticks(19);   // at the second
    EXPECT_EQ(apenTriggers[1]->Count(EVENTCODE_ETrigger), 1);
    Ticks(20);   // at the third, the stop marker
    EXPECT_EQ(apenTriggers[2]->Count(EVENTCODE_ETrigger), 1);
    if (fSpin == 0.0f) {
      EXPECT_FALSE(Moving(pen));
      EXPECT_EQ(State(pen), REACHED);
      EXPECT_FALSE(InMovers(pen));
      // the marker is reached a tick before the segment's end: the ship halts a tick short of it
      const FLOAT3D vStopped = Pos(pen);
      EXPECT_LT((vStopped - FLOAT3D(20, 0, 20)).Length(), 1.0f);
      Ticks(5);
      EXPECT_EQ(Pos(pen), vStopped);
    } else {
      EXPECT_TRUE(Moving(pen));
      EXPECT_EQ(State(pen), MOVING);
      Ticks(5);
      EXPECT_GT((Pos(pen) - FLOAT3D(20, 0, 20)).Length(), 0.1f);
      // the spin accumulates about the vertical, a marker's speed a tick
      EXPECT_NEAR(pen->m_fRotationSpeed, 2.0f, 1e-4f);
      EXPECT_NEAR(pen->m_fRotationAngle, 2.0f * 46, 1e-2f);
      // the markers face ahead: the heading is the spin before this tick's turn
      EXPECT_NEAR(pen->GetPlacement().pl_aOrientation(1), 2.0f * 45, 1e-2f);
    }
  }
}

// A ship written in the middle of a segment and read back, as a saved game is, flies on exactly
// as one that was not saved; its flight lies in its properties.
TEST_F(PyramidShipTest, SavedMidSegmentResumes)
{
  std::vector<MarkerSpec> ams = {{FLOAT3D(0, 0, 0)}, {FLOAT3D(40, 10, 0), ANGLE3D(45, 10, 0)},
                                 {FLOAT3D(40, 0, 40)}};
  for (MarkerSpec &ms : ams) {
    ms.fSpin = 1.5f;
  }
  std::vector<CEntity *> apen = Loop(ams);
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  CPyramidSpaceShip *penTwin = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Send(penTwin, EActivate());
  Ticks(7);
  CTMemoryStream strm;
  pen->Write_t(&strm);
  // what the flight keeps is all read back
  pen->m_tmStart = -100.0f;
  pen->m_vTangentFrom = FLOAT3D(1000, 0, 0);
  pen->m_qInnerTo = FLOATquat3D(0, 1, 0, 0);
  pen->m_fRotationAngle = 77.0f;
  pen->m_penTarget = NULL;
  strm.SetPos_t(0);
  // read as a fresh entity is, which has neither model nor collision yet
  pen->DiscardCollisionInfo();
  delete pen->en_pmoModelObject;
  pen->en_pmoModelObject = NULL;
  delete pen->en_psiShadingInfo;
  pen->en_psiShadingInfo = NULL;
  _bReadEntitiesByID = TRUE;
  pen->Read_t(&strm);
  _bReadEntitiesByID = FALSE;
  m_wo.LinkEntitiesToSectors();
  for (INDEX i = 0; i < 30; i++) {
    Tick();
    EXPECT_LT((Pos(pen) - Pos(penTwin)).Length(), 1e-5f) << i;
    EXPECT_EQ(pen->GetPlacement().pl_aOrientation, penTwin->GetPlacement().pl_aOrientation) << i;
  }
}

// EEnvironmentStop halts the ship where it is; EForcePathMarker is ignored while Idle, and
// otherwise restarts the flight from its marker.
TEST_F(PyramidShipTest, StopAndForcedMarkers)
{
  std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(20, 0, 0)}, {FLOAT3D(20, 0, 20)}});
  CPyramidSpaceShip *pen = Ship(FLOAT3D(5, 5, 5), apen[0]);
  EForcePathMarker eForce;
  eForce.penForcedPathMarker = apen[1];
  Send(pen, eForce);
  Ticks(3);
  EXPECT_EQ(State(pen), IDLE);
  EXPECT_FALSE(Moving(pen));
  EXPECT_EQ(Pos(pen), FLOAT3D(5, 5, 5));

  Send(pen, EActivate());
  Ticks(8);
  Send(pen, EEnvironmentStop());
  Tick();
  const FLOAT3D vHalted = Pos(pen);
  EXPECT_FALSE(Moving(pen));
  Ticks(5);
  EXPECT_EQ(Pos(pen), vHalted);

  Send(pen, eForce);
  Tick();
  EXPECT_TRUE(Moving(pen));
  EXPECT_LT((Pos(pen) - FLOAT3D(20, 0, 0)).Length(), 1e-4f);
  EXPECT_EQ((CEntity *)pen->m_penTarget, apen[2]);
}

// A forced marker whose loop check fails leaves a flying ship with a "Target" that leads
// nowhere; at its next marker the ship stops where it is instead of following the broken link.
TEST_F(PyramidShipTest, ForcedBrokenPathStopsTheShip)
{
  std::vector<CEntity *> apen = Loop({{FLOAT3D(0, 0, 0)}, {FLOAT3D(20, 0, 0)}});
  std::vector<CEntity *> apenLone = Loop({{FLOAT3D(0, 0, 30)}}, false);
  CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 0, 0), apen[0]);
  Send(pen, EActivate());
  Ticks(5);
  EForcePathMarker eForce;
  eForce.penForcedPathMarker = apenLone[0];
  Send(pen, eForce);
  Console();
  Tick();
  EXPECT_NE(Console().find("Space ship path requires at least 2 markers in order to work!"), std::string::npos);
  EXPECT_TRUE(Moving(pen));
  EXPECT_EQ((CEntity *)pen->m_penTarget, apenLone[0]);
  // the segment runs out, and the next advance finds no marker after the lone one
  Ticks(30);
  EXPECT_NE(Console().find("Space ship path - broken link!"), std::string::npos);
  EXPECT_FALSE(Moving(pen));
  EXPECT_FALSE(InMovers(pen));
  EXPECT_EQ(State(pen), MOVING);
  const FLOAT3D vStopped = Pos(pen);
  Ticks(5);
  EXPECT_EQ(Pos(pen), vStopped);
}

/*------------------------------------------------------------------------------------ the doors */

TEST_F(PyramidShipTest, DoorsOpenOnlyAtTheDestination)
{
  BeamScene bs = Scene();
  CPyramidSpaceShip *pen = bs.penShip;
  // states 0, 1 and 5 ignore a trigger
  for (INDEX iState : {IDLE, MOVING, DOORS_CLOSED}) {
    Property<INDEX>(pen, PSS(13)) = iState;
    Send(pen, ETrigger());
    Run(3);
    EXPECT_EQ(State(pen), iState);
    EXPECT_FALSE(Attached(pen, 11));
    EXPECT_TRUE(m_aSpawned.empty());
  }

  OpenDoors(pen);
  for (INDEX iPosition : {11, 2, 1, 0, 3, 10}) {
    EXPECT_TRUE(Attached(pen, iPosition)) << iPosition;
  }
  for (INDEX iDoor = 3; iDoor <= 10; iDoor++) {
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(iDoor)->amo_moModelObject.GetAnim(), 1);
  }
  EXPECT_TRUE(pen->m_soPlates.IsPlaying());
  Tick();
  const struct {
    CNamedLight *pen;
    INDEX iAnim;
  } aLights[] = {{bs.penPulsating, 3}, {bs.penMotors, 4}};
  for (const auto &l : aLights) {
    ASSERT_EQ(l.pen->Count(EVENTCODE_EChangeAnim), 1);
    const EChangeAnim *pe = l.pen->Last<EChangeAnim>(EVENTCODE_EChangeAnim);
    EXPECT_EQ(pe->iDiffuseLightAnim, l.iAnim);
    EXPECT_TRUE(pe->bDiffuseLightLoop);
    EXPECT_EQ(pe->iModelAnim, 0);
    EXPECT_FALSE(pe->bModelLoop);
  }
  EXPECT_TRUE(m_aSpawned.empty());
}

// The intro opens the doors again on a ship whose doors are open: the beam machine and its rim
// are not attached a second time, so closing the doors takes them away.
TEST_F(PyramidShipTest, DoorsOpenedTwiceKeepOneMachine)
{
  BeamScene bs = Scene();
  CPyramidSpaceShip *pen = bs.penShip;
  OpenDoors(pen);
  Send(pen, EEnvironmentStart());
  Run(1);
  auto Count = [pen](INDEX iPosition) {
    INDEX ct = 0;
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, pen->en_pmoModelObject->mo_lhAttachments, itamo) {
      ct += itamo->amo_iAttachedPosition == iPosition;
    }
    return ct;
  };
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Count(2), 1);
  EXPECT_EQ(Count(11), 1);
  pen->HideBeamMachine();
  EXPECT_FALSE(Attached(pen, 1));
  EXPECT_FALSE(Attached(pen, 2));
}

/*------------------------------------------------------------------------------------ the beam */

// The sequence: probe, warm-up flares, lightnings, main flare, then eight seconds of hits, a
// ring every half second, the fade and the retraction. Without a target point nothing is hurt
// and neither rings nor the main lightning come.
struct BeamRow {
  bool bTargetMarker;
  INDEX iDifficulty;
  FLOAT fHit;
};

class KillingBeamTest : public PyramidShipTest, public ::testing::WithParamInterface<BeamRow> {};

TEST_P(KillingBeamTest, Sequence)
{
  const BeamRow &r = GetParam();
  {
    SetSessionWord(7, r.iDifficulty);
    BeamScene bs = Scene(r.bTargetMarker);
    CPyramidSpaceShip *pen = bs.penShip;
    OpenDoors(pen);
    Send(pen, ETrigger());
    Run(1);
    const FLOAT tm0 = _pTimer->CurrentTick();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);
    // everything up to the fade's end, and the retraction
    Run(ProbeAnimLength(pen, 1) / 0.05f + 4.5f / 0.05f + 12.0f / 0.05f + 4);

    std::vector<Spawned> asFlares = SpawnedOfType(6);
    ASSERT_EQ(asFlares.size(), 4u);
    const FLOAT tmFlares = asFlares[0].tm;
    EXPECT_NEAR(tmFlares - tm0, ProbeAnimLength(pen, 1), 0.051f);
    for (const Spawned &s : asFlares) {
      EXPECT_EQ(s.tm, tmFlares);
      EXPECT_FLOAT_EQ(s.tmLife, 10.5f);
    }
    std::vector<Spawned> asLightnings = SpawnedOfType(4);
    ASSERT_EQ(asLightnings.size(), r.bTargetMarker ? 5u : 4u);
    const FLOAT tmLightnings = asLightnings[0].tm;
    EXPECT_NEAR(tmLightnings - tmFlares, 2.0f, 0.051f);
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(asLightnings[i].tm, tmLightnings);
      EXPECT_FLOAT_EQ(asLightnings[i].tmLife, 11.5f);
      EXPECT_FLOAT_EQ(asLightnings[i].fSize, 16.0f);
      EXPECT_EQ(asLightnings[i].ctCount, 16);
      EXPECT_LT((asLightnings[i].vDestination - FLOAT3D(0, 400 - 176.648f, 0)).Length(), 1e-3f);
    }
    std::vector<Spawned> asMainFlare = SpawnedOfType(5);
    ASSERT_EQ(asMainFlare.size(), 1u);
    EXPECT_NEAR(asMainFlare[0].tm - tmLightnings, 1.5f, 0.051f);
    EXPECT_FLOAT_EQ(asMainFlare[0].tmLife, 20.0f);
    EXPECT_FLOAT_EQ(asMainFlare[0].fSize, 1.0f);
    const FLOAT tmBeam = asMainFlare[0].tm + 1.0f;

    std::vector<Spawned> asRings = SpawnedOfType(7);
    if (!r.bTargetMarker) {
      EXPECT_TRUE(asRings.empty());
      EXPECT_TRUE(bs.penTarget->bt_ath.empty());
      EXPECT_EQ(bs.penTarget->Count(EVENTCODE_EHitBySpaceShipBeam), 0);
      return;
    }
    // the main lightning runs from the target point up to the beam's origin
    EXPECT_NEAR(asLightnings[4].tm, tmBeam, 0.051f);
    EXPECT_LT((asLightnings[4].vPos - FLOAT3D(0, 50, 0)).Length(), 1e-3f);
    EXPECT_LT((asLightnings[4].vDestination - FLOAT3D(0, 400 - 176.648f, 0)).Length(), 1e-3f);
    EXPECT_FLOAT_EQ(asLightnings[4].fSize, 32.0f);
    EXPECT_EQ(asLightnings[4].ctCount, 32);
    ASSERT_EQ(asRings.size(), 16u);
    for (size_t i = 0; i < asRings.size(); i++) {
      EXPECT_NEAR(asRings[i].tm - asLightnings[4].tm, 0.5f * i, 0.051f) << i;
      EXPECT_LT((asRings[i].vDestination - FLOAT3D(0, 50, 0)).Length(), 1e-3f);
      EXPECT_FLOAT_EQ(asRings[i].fSize, 16.0f);
      EXPECT_EQ(asRings[i].ctCount, 2);
    }
    // a hit a tick for eight seconds, each told with the event
    const std::vector<TakenHit> &ath = bs.penTarget->bt_ath;
    ASSERT_EQ(ath.size(), 160u);
    EXPECT_EQ(bs.penTarget->Count(EVENTCODE_EHitBySpaceShipBeam), 160);
    for (size_t i = 0; i < ath.size(); i++) {
      EXPECT_FLOAT_EQ(ath[i].fAmount, r.fHit);
      EXPECT_EQ(ath[i].iType, (INDEX)DMT_BULLET);
      EXPECT_EQ(ath[i].penInflictor, (CEntity *)pen);
      EXPECT_NEAR(ath[i].tm - ath[0].tm, 0.05f * i, 1e-3f);
      EXPECT_EQ(bs.penTarget->pr_atmTimes[i], ath[i].tm);
    }
    EXPECT_NEAR(ath[0].tm - asRings[0].tm, 0.05f, 1e-3f);
    EXPECT_LT((ath[0].vDirection - FLOAT3D(0, 1, 0)).Length(), 1e-5f);
    // retracted: a killing beam leaves the doors open
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 2);
    EXPECT_EQ(State(pen), FIRING);
    EXPECT_TRUE(Attached(pen, 11));
    EXPECT_EQ(pen->m_tmHitFlareStart, -1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, KillingBeamTest,
                         ::testing::Values(BeamRow{true, 2, 62.5f}, BeamRow{true, -1, 31.25f},
                                           BeamRow{false, 2, 0.0f}));

// While the beam holds, the flare flickers between 200 and 255; the fade takes the beam's colour
// down from 255 to 0 and the beam sound's volume from 2 to 0 over two seconds.
TEST_F(PyramidShipTest, BeamFade)
{
  BeamScene bs = Scene();
  CPyramidSpaceShip *pen = bs.penShip;
  OpenDoors(pen);
  pen->m_bSkipWaits = TRUE;   // straight to the beam
  Send(pen, ETrigger());
  Run(1);
  EXPECT_EQ(bs.penBeam->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(bs.penFlare->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(bs.penBeam->en_pmoModelObject->mo_colBlendColor, 0xFFFFFFFFu);
  FLOAT3D vLight;
  COLOR colLight, colAmbient;
  std::vector<ULONG> aulFlare;
  for (INDEX i = 0; i < 160 && pen->m_tmBeamFadeStart < 0; i++) {
    EXPECT_FALSE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
    const ULONG ulFlare = bs.penFlare->en_pmoModelObject->mo_colBlendColor;
    const ULONG ulByte = ulFlare & 0xFF;
    EXPECT_GE(ulByte, 200u);
    EXPECT_LE(ulByte, 255u);
    EXPECT_EQ(ulFlare, ulByte * 0x01010101u);
    aulFlare.push_back(ulByte);
    Tick();
  }
  EXPECT_NE(*std::min_element(aulFlare.begin(), aulFlare.end()), *std::max_element(aulFlare.begin(), aulFlare.end()));
  ASSERT_GT(pen->m_tmBeamFadeStart, 0.0f);
  EXPECT_FLOAT_EQ(pen->m_soBeam.so_fMaxVolume, 2.0f);
  const FLOAT tmFade = pen->m_tmBeamFadeStart;
  for (INDEX i = 0; i < 40; i++) {
    const FLOAT tmNow = _pTimer->CurrentTick();
    ASSERT_EQ(pen->m_tmBeamFadeStart, tmFade);
    const FLOAT f = 1.0f - std::min((tmNow - tmFade) * 0.5f, 1.0f);
    EXPECT_NEAR(f, 1.0f - i / 40.0f, 1e-4f);
    pen->AdjustShadingParameters(vLight, colLight, colAmbient);
    const ULONG ulByte = (ULONG)(INDEX)(255.0f * f) & 0xFF;
    EXPECT_EQ(bs.penBeam->en_pmoModelObject->mo_colBlendColor, ulByte * 0x01010101u) << i;
    EXPECT_LE(bs.penFlare->en_pmoModelObject->mo_colBlendColor & 0xFF, (ULONG)(255 * f) + 1) << i;
    if (i > 0) {
      EXPECT_NEAR(pen->m_soBeam.so_fMaxVolume, 2.0f * f, 1e-4f) << i;
    }
    Tick();
  }
  EXPECT_FLOAT_EQ(pen->m_soBeam.so_fMaxVolume, 0.0f);
  // off: the holders show their editor models again
  EXPECT_EQ(pen->m_tmBeamFadeStart, -1.0f);
  EXPECT_EQ(bs.penBeam->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(bs.penFlare->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(bs.penFlare->en_pmoModelObject->mo_colBlendColor, 0xFFFFFFFFu);
}

// A trigger while the beam holds abandons that sequence and starts it again from the probe.
TEST_F(PyramidShipTest, TriggerDuringTheBeamStartsAgain)
{
  BeamScene bs = Scene();
  CPyramidSpaceShip *pen = bs.penShip;
  OpenDoors(pen);
  Send(pen, ETrigger());
  Run(1);
  Run(ProbeAnimLength(pen, 1) / 0.05f + 4.5f / 0.05f + 40);
  ASSERT_EQ(SpawnedOfType(7).size(), 5u);
  const size_t ctHits = bs.penTarget->bt_ath.size();
  ASSERT_GT(ctHits, 0u);
  m_aSpawned.clear();
  Send(pen, ETrigger());
  Run(1);
  const FLOAT tmRestart = _pTimer->CurrentTick();
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);
  // the probe again: no hits, and the flares after it
  Run(ProbeAnimLength(pen, 1) / 0.05f + 2);
  EXPECT_EQ(bs.penTarget->bt_ath.size(), ctHits);
  std::vector<Spawned> asFlares = SpawnedOfType(6);
  ASSERT_EQ(asFlares.size(), 4u);
  EXPECT_NEAR(asFlares[0].tm - tmRestart, ProbeAnimLength(pen, 1), 0.051f);
  EXPECT_TRUE(SpawnedOfType(7).empty());
  EXPECT_EQ(State(pen), FIRING);
}

/*---------------------------------------------------------------------------- the harmless beam */

// EDeactivate makes the next beam harmless: no hits, no main lightning, then the doors close and
// the ship flies off; every later beam is harmless too. Before the doors open, the harmless
// beam's closing only starts the path.
class HarmlessBeamTest : public PyramidShipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HarmlessBeamTest, ClosesTheDoors)
{
  const bool bDoorsOpen = GetParam();
  {
    BeamScene bs = Scene();
    CPyramidSpaceShip *pen = bs.penShip;
    if (bDoorsOpen) {
      OpenDoors(pen);
    }
    Send(pen, EDeactivate());
    Run(1);
    EXPECT_EQ(State(pen), DEACTIVATED);
    Send(pen, ETrigger());
    Run(1);
    EXPECT_TRUE(pen->m_bHarmlessBeam);
    // the whole beam and its retraction
    Run(ProbeAnimLength(pen, 1) / 0.05f + 4.5f / 0.05f + 12.0f / 0.05f + ProbeAnimLength(pen, 2) / 0.05f + 2);
    EXPECT_TRUE(bs.penTarget->bt_ath.empty());
    EXPECT_EQ(SpawnedOfType(4).size(), 4u);   // the four warm-up lightnings only
    EXPECT_EQ(SpawnedOfType(7).size(), 16u);
    if (bDoorsOpen) {
      EXPECT_EQ(State(pen), DOORS_CLOSED);
      // the doors close: animation 2, then the fill-in and the machine go
      EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(3)->amo_moModelObject.GetAnim(), 2);
      EXPECT_TRUE(Attached(pen, 11));
      Run(DoorAnimLength(pen, 2) / 0.05f + 1);
    }
    EXPECT_FALSE(Attached(pen, 11));
    EXPECT_FALSE(Attached(pen, 2));
    EXPECT_FALSE(Attached(pen, 1));
    EXPECT_TRUE(Attached(pen, 3));
    EXPECT_EQ(State(pen), MOVING);
    EXPECT_TRUE(Moving(pen));
    Run(1);
    EXPECT_EQ((CEntity *)pen->m_penLast, bs.penFlyAway);

    // a later beam stays harmless, and closes again
    m_aSpawned.clear();
    Property<INDEX>(pen, PSS(13)) = REACHED;
    Send(pen, ETrigger());
    Run(1);
    Send(pen, ETrigger());
    Run(ProbeAnimLength(pen, 1) / 0.05f + 4.5f / 0.05f + 12.0f / 0.05f + ProbeAnimLength(pen, 2) / 0.05f +
        DoorAnimLength(pen, 2) / 0.05f + 4);
    EXPECT_TRUE(bs.penTarget->bt_ath.empty());
    EXPECT_EQ(SpawnedOfType(4).size(), 4u);
    EXPECT_FALSE(Attached(pen, 11));
    EXPECT_EQ(State(pen), MOVING);
  }
}

INSTANTIATE_TEST_SUITE_P(DoorsOpenOrNot, HarmlessBeamTest, ::testing::Bool());

/*------------------------------------------------------------------------------------ the intro */

// EEnvironmentStart: the doors open at once (animation 3, silently), a killing beam without the
// warm-up's waits, "Wait after auto killing beam", a harmless beam that closes the doors, and a
// second closing that only starts the fly-away path again.
TEST_F(PyramidShipTest, IntroSequence)
{
  BeamScene bs = Scene();
  CPyramidSpaceShip *pen = bs.penShip;
  pen->m_fWaitAfterKillingBeam = 1.5f;
  Send(pen, EEnvironmentStart());
  Run(1);
  const FLOAT tm0 = _pTimer->CurrentTick();
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_TRUE(Attached(pen, 11));
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(3)->amo_moModelObject.GetAnim(), 3);
  EXPECT_FALSE(pen->m_soPlates.IsPlaying());
  EXPECT_FALSE(pen->m_soProbe.IsPlaying());
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 3);
  // all the warm-up at once, the beam with it
  EXPECT_EQ(SpawnedOfType(6).size(), 4u);
  EXPECT_EQ(SpawnedOfType(4).size(), 5u);
  EXPECT_EQ(SpawnedOfType(5).size(), 1u);
  EXPECT_EQ(SpawnedOfType(7).size(), 1u);
  EXPECT_EQ(pen->m_tmHitFlareStart, tm0);

  // the killing beam: 8 s, the fade 2 s, 2 s, the retraction; then the wait
  const FLOAT tmKilled = tm0 + 12.0f + ProbeAnimLength(pen, 2);
  std::vector<FLOAT> atmFlares;
  while (_pTimer->CurrentTick() < tmKilled + 5.0f) {
    Run(1);
  }
  EXPECT_EQ(bs.penTarget->bt_ath.size(), 160u);
  std::vector<Spawned> asFlares = SpawnedOfType(6);
  ASSERT_EQ(asFlares.size(), 8u);
  EXPECT_NEAR(asFlares[4].tm - tmKilled, 1.5f, 0.051f);
  EXPECT_TRUE(pen->m_bHarmlessBeam);
  EXPECT_EQ(SpawnedOfType(4).size(), 9u);   // no main lightning the second time
  // the harmless beam, its closing and the second closing
  const FLOAT tmHarmless = asFlares[4].tm + 12.0f + ProbeAnimLength(pen, 2) + DoorAnimLength(pen, 2);
  while (_pTimer->CurrentTick() < tmHarmless + 0.2f) {
    Run(1);
  }
  EXPECT_EQ(bs.penTarget->bt_ath.size(), 160u);
  EXPECT_FALSE(Attached(pen, 11));
  EXPECT_EQ(State(pen), MOVING);
  EXPECT_TRUE(Moving(pen));
  EXPECT_FALSE(pen->m_bSkipWaits);
}

/*--------------------------------------------------------------------------------- the stretch */

TEST_F(PyramidShipTest, StretchScalesModelsAndEffects)
{
  FLOAT3D avFlares[2][4];
  for (INDEX iStretch = 0; iStretch < 2; iStretch++) {
    const FLOAT fStretch = iStretch + 1.0f;
    CPyramidSpaceShip *pen = Ship(FLOAT3D(0, 500, 0), NULL, fStretch);
    const FLOAT3D vStretch(200 * fStretch * fStretch, 100 * fStretch * fStretch, 200 * fStretch * fStretch);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, vStretch);
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject.mo_Stretch, vStretch);
    Property<INDEX>(pen, PSS(13)) = REACHED;
    Send(pen, ETrigger());
    Tick();
    for (INDEX iPosition : {11, 2, 1, 5}) {
      EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(iPosition)->amo_moModelObject.mo_Stretch, vStretch);
    }
    m_aSpawned.clear();
    CollectEffectors();
    m_aSpawned.clear();
    pen->SpawnBeamMachineFlares();
    CollectEffectors();
    std::vector<Spawned> as = SpawnedOfType(6);
    ASSERT_EQ(as.size(), 4u);
    for (INDEX i = 0; i < 4; i++) {
      avFlares[iStretch][i] = as[i].vPos - FLOAT3D(0, 500, 0);
    }
    EXPECT_LT((pen->BeamOrigin() - FLOAT3D(0, 500 - 176.648f * fStretch, 0)).Length(), 1e-3f);
  }
  // (+x), (-z), (-x), (+z), twice as far with "Stretch" 2
  const FLOAT3D avExpected[4] = {FLOAT3D(82.9314f, -197.731f, 0), FLOAT3D(0, -197.731f, -82.9314f),
                                 FLOAT3D(-82.9314f, -197.731f, 0), FLOAT3D(0, -197.731f, 82.9314f)};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_LT((avFlares[0][i] - avExpected[i]).Length(), 1e-2f) << i;
    EXPECT_LT((avFlares[1][i] - avExpected[i] * 2.0f).Length(), 1e-2f) << i;
  }
}

}  // namespace
